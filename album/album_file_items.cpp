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
            // CAlbumStorage keeps its own count (its last Release hands back the path), so no
            // ComPtr holds it: a storage that never opened ends through that Release.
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

// The stored thumbnail of item id, taken out of a temporary item; null when none.
KitBitmap* ReadThumbnailOf(CAlbumStorage* album, DWORD id)
{
    auto temporary = ComPtr<CImageItem>::Adopt(new CImageItem);
    temporary->m_id = id;
    if (!album->LoadThumbnail(temporary.Get()))
        return nullptr;
    KitBitmap* bitmap = temporary->m_pThumbnail;
    temporary->m_pThumbnail = nullptr;
    return bitmap;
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

KitBitmap* LoadAlbumCoverThumbnail(LPCTSTR albumPath)
{
    AlbumForReading album(albumPath);
    if (!album.get())
        return nullptr;
    DocumentSettings settings(1);
    album.get()->LoadSettings(settings);
    return ReadThumbnailOf(album.get(), settings.pictureItem);
}

BOOL CImageItem::LoadThumbnailFromAlbum(LPCTSTR albumPath)
{
    AlbumForReading album(albumPath);
    KitBitmap* bitmap = album.get() ? ReadThumbnailOf(album.get(), m_id) : nullptr;
    if (!bitmap)
        return FALSE;
    SetThumbnailBitmap(bitmap);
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
    auto cover = ComPtr<CImageItem>::Adopt(album.get()->LoadItem(m_albumStamp, nullptr));
    if (!cover)
        return;
    CString path = cover->m_path;
    if (GetPathRoot(path).CompareNoCase(settings.itemRoot) == 0)
        ReplacePathRoot(path, GetPathRoot(albumPath));
    out = path;
}
