// album/album_file_items.cpp
//
// Items whose file is itself an album: the album's name and picture item, and thumbnails
// taken from it (search results show the thumbnails of the album where they were found).
#include "album/album_storage.h"
#include "album/item_records.h"

#include "core/path_functions.h"

namespace {

// A private, read-only open of an album for one short task.
class AlbumForReading {
public:
    explicit AlbumForReading(LPCTSTR path)
        : m_storage(new CAlbumStorage)
    {
        if (!m_storage->Open(path, TRUE, TRUE, TRUE) || !m_storage->HasStorage()) {
            if (m_storage->GetRefCount() == 0)
                m_storage->AddRef();
            Drop();
        }
    }
    ~AlbumForReading() { Drop(); }
    AlbumForReading(const AlbumForReading&) = delete;
    AlbumForReading& operator=(const AlbumForReading&) = delete;

    CAlbumStorage* get() const { return m_storage; }

private:
    void Drop()
    {
        if (!m_storage)
            return;
        CString path;
        m_storage->Release(path);
        m_storage = nullptr;
    }
    CAlbumStorage* m_storage;
};

BOOL ReadThumbnailOf(CAlbumStorage* album, DWORD id, std::vector<BYTE>& out)
{
    ItemRef<CImageItem> temporary(new CImageItem);
    temporary->m_id = id;
    if (!album->LoadThumbnail(temporary.get()))
        return FALSE;
    out = std::move(temporary->m_encodedThumb);
    return TRUE;
}

} // namespace

DWORD GetAlbumCoverId(LPCTSTR albumPath, CString& name)
{
    AlbumForReading album(albumPath);
    if (!album.get())
        return static_cast<DWORD>(-1);
    DocumentSettings settings(1);
    album.get()->LoadSettings(settings);
    name = settings.albumName;
    return settings.pictureItem;
}

std::vector<BYTE> LoadAlbumCoverThumbnail(LPCTSTR albumPath)
{
    std::vector<BYTE> thumbnail;
    AlbumForReading album(albumPath);
    if (!album.get())
        return thumbnail;
    DocumentSettings settings(1);
    album.get()->LoadSettings(settings);
    ReadThumbnailOf(album.get(), settings.pictureItem, thumbnail);
    return thumbnail;
}

BOOL CImageItem::LoadThumbnailFromAlbum(LPCTSTR albumPath)
{
    AlbumForReading album(albumPath);
    std::vector<BYTE> thumbnail;
    if (!album.get() || !ReadThumbnailOf(album.get(), m_id, thumbnail))
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_encodedThumb = std::move(thumbnail);
    m_encodedSize = static_cast<DWORD>(m_encodedThumb.size() + 4);
    return TRUE;
}

void CImageItem::GetAlbumCoverPath(CString& out, LPCTSTR albumPath)
{
    out.Empty();
    if (m_albumStamp == static_cast<DWORD>(-1)) {
        CString name;
        m_albumStamp = GetAlbumCoverId(albumPath, name);
        if (m_albumStamp == static_cast<DWORD>(-1))
            return;
    }
    AlbumForReading album(albumPath);
    if (!album.get())
        return;
    DocumentSettings settings(1);
    if (!album.get()->LoadSettings(settings))
        return;
    ItemRef<CImageItem> cover(album.get()->LoadItem(m_albumStamp, nullptr));
    if (!cover)
        return;
    CString path = cover->m_path;
    if (GetPathRoot(path).CompareNoCase(settings.itemRoot) == 0)
        ReplacePathRoot(path, GetPathRoot(albumPath));
    out = path;
}
