// album/album_storage_sharing.cpp
//
// The senders of WM_CORVA_STORAGE_OPER and the album-name operations built on them; the
// storage operations the master window calls on CAlbumStorage objects.
#include "album/album_storage_sharing.h"

#include "core/album_list.h"
#include "core/corva_doc.h"
#include "core/registered_messages.h"
#include "platform/win32/user/user.h"

namespace {

// Lends out shared album storages through the master window. The senders fill a StorageRequest and
// pass it to SendStorageOper, which installs the operations table and sends the message; the
// table's functions open, count, close and compact the CAlbumStorage objects. The album-name and
// keyword operations at the end hold a BorrowedAlbum, which acquires the storage for one call and
// releases it on return. A storage that was acquired must be released once with the same document.
void* OpenStorageObject(LPCTSTR path, BOOL album, BOOL noMarker, BOOL readOnly, HRESULT* result)
{
    auto* storage = new CAlbumStorage;
    if (storage->Open(path, album, noMarker, readOnly)) {
        if (result)
            *result = S_OK;
        return storage;
    }
    // A failed open must not report success: if the storage holds a failure code, that code is
    // passed on, and if it holds S_OK, the caller gets E_FAIL.
    if (result)
        *result = FAILED(storage->GetOpenResult()) ? storage->GetOpenResult() : E_FAIL;
    // The object ends through its own release (its own count, which no ComPtr holds).
    storage->AddRef();
    CString ignored;
    storage->Release(ignored);
    return nullptr;
}

// The entries are matched by position, so their order has to follow SharedStorageOps. The table
// hands storages around as void*, and each entry casts back to CAlbumStorage, so only pointers
// that came from OpenStorageObject may be given to it.
const SharedStorageOps kOps = {
    &OpenStorageObject,
    [](void* s) { static_cast<CAlbumStorage*>(s)->AddRef(); }, // the table's add-reference
    [](void* s, CString& path) { return static_cast<CAlbumStorage*>(s)->Release(path); },
    [](void* s) { static_cast<CAlbumStorage*>(s)->Close(); },
    [](void* s) { static_cast<CAlbumStorage*>(s)->Reopen(); },
    // Compacted and open again: a compaction that failed is no success, even though the
    // album is open again as it was.
    [](void* s) -> LRESULT {
        BOOL compacted = FALSE;
        const BOOL reopened = static_cast<CAlbumStorage*>(s)->Compact(nullptr, &compacted);
        return compacted && reopened;
    },
};

LRESULT SendStorageOper(StorageOper code, StorageRequest& request)
{
    // The table goes in before the message, since the master window needs it to carry the request
    // out. SendMessage returns only when the message was handled, so a request on the caller's
    // stack lives long enough and can carry results back.
    InstallSharedStorageOps();
    HWND master = GetMasterWindow();
    if (!master)
        return 0;
    return ::SendMessage(master, WM_CORVA_STORAGE_OPER, code, reinterpret_cast<LPARAM>(&request));
}

// Borrows an album for one operation and gives it back on every way out.
class BorrowedAlbum {
public:
    // No document is named, so the borrowing counts only on the storage. The release in the
    // destructor passes null to match.
    BorrowedAlbum(LPCTSTR path, BOOL readOnly)
        : m_storage(OpenSharedStorage(path, TRUE, FALSE, nullptr, readOnly))
    {
    }
    ~BorrowedAlbum()
    {
        if (m_storage)
            ReleaseSharedStorage(m_storage, nullptr);
    }
    // A copy would release the same single reference a second time.
    BorrowedAlbum(const BorrowedAlbum&) = delete;
    BorrowedAlbum& operator=(const BorrowedAlbum&) = delete;
    CAlbumStorage* Get() const { return m_storage; }

private:
    CAlbumStorage* m_storage;
};

} // namespace

// Calling this again is harmless: it sets the same two pointers, and the table is static.
void InstallSharedStorageOps()
{
    SetSharedStorageOps(&kOps);
    SetAlbumNameReader(&ReadAlbumName);
}

CAlbumStorage* OpenSharedStorage(LPCTSTR path, BOOL album, BOOL noMarker, CCorvaDoc* document,
    BOOL readOnly, HRESULT* openResult)
{
    StorageRequest request;
    request.path = path;
    request.isAlbum = album;
    request.noMarker = noMarker;
    request.document = document;
    request.readOnly = readOnly;
    request.openResult = E_FAIL; // stays when no master window answers
    auto* storage = reinterpret_cast<CAlbumStorage*>(SendStorageOper(kStorageAcquire, request));
    // Success is judged by the pointer. Without one, the code the receiver left in the request is
    // given, or the E_FAIL set above if nobody answered.
    if (openResult)
        *openResult = storage ? S_OK : request.openResult;
    return storage;
}

void ReleaseSharedStorage(CAlbumStorage* storage, CCorvaDoc* document)
{
    StorageRequest request;
    request.storage = storage;
    request.document = document;
    SendStorageOper(kStorageRelease, request);
}

CCorvaDoc* FindOpenAlbumDocument(LPCTSTR path, DWORD kind)
{
    StorageRequest request;
    request.path = path;
    request.kind = kind;
    return reinterpret_cast<CCorvaDoc*>(SendStorageOper(kStorageFind, request));
}

LRESULT CompactSharedStorage(LPCTSTR path)
{
    StorageRequest request;
    request.path = path;
    request.isAlbum = TRUE;
    return SendStorageOper(kStorageCompact, request);
}

// Answers 0 when there is no master window, the same as for a storage without users.
DWORD CountStorageUsers(CAlbumStorage* storage)
{
    StorageRequest request;
    request.storage = storage;
    return static_cast<DWORD>(SendStorageOper(kStorageCount, request));
}

DWORD GetStorageAlbumInfo(CAlbumStorage* storage, CString& name)
{
    if (!storage)
        return static_cast<DWORD>(-1);
    DocumentSettings settings(1);
    storage->LoadSettings(settings);
    name = settings.albumName;
    return settings.pictureItem;
}

void GetItemPathById(CString& out, CAlbumStorage* storage, DWORD id)
{
    out.Empty();
    if (!storage)
        return;
    // The loaded item belongs to the ComPtr and is released on return, so its path is copied out
    // first.
    auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(id, nullptr));
    if (item)
        out = item->m_path;
}

BOOL SetAlbumNameInFile(LPCTSTR albumPath, LPCTSTR name)
{
    BorrowedAlbum album(albumPath, FALSE);
    // Write access was asked for, but the storage that came back may still be read-only; then
    // nothing is loaded or changed.
    if (!album.Get() || album.Get()->IsReadOnly())
        return FALSE;
    DocumentSettings settings(1);
    // SaveSettings writes the whole settings record, so the present one is read first and only the
    // name is replaced. A null name is stored as an empty one.
    album.Get()->LoadSettings(settings);
    settings.albumName = name ? name : "";
    return album.Get()->SaveSettings(settings);
}

BOOL RefreshKeywordItems(LPCTSTR albumPath)
{
    BorrowedAlbum album(albumPath, FALSE);
    return album.Get() && !album.Get()->IsReadOnly() && album.Get()->LearnAllKeywordItems();
}

BOOL ReadAlbumName(LPCTSTR albumPath, CString& name)
{
    BorrowedAlbum album(albumPath, TRUE);
    if (!album.Get())
        return FALSE;
    GetStorageAlbumInfo(album.Get(), name);
    return TRUE;
}

// Any other value of which gives the album's name alone, with list unchanged and still TRUE.
BOOL ReadAlbumNameList(LPCTSTR albumPath, int which, CString& name, CStringArray& list)
{
    BorrowedAlbum album(albumPath, TRUE);
    if (!album.Get())
        return FALSE;
    GetStorageAlbumInfo(album.Get(), name);
    if (which == 0) {
        // Loading an array replaces its contents, so the fields are read into a local one and then
        // appended; entries already in the caller's list survive.
        CStringArray fields;
        album.Get()->LoadFieldNames(fields);
        list.Append(fields);
    } else if (which == 1) {
        CMapStringToPtr ids;
        CStringArray names;
        // The ids are needed only to get past them in the stream. Streams older than version
        // 0x10008 have no separate name list, so they add nothing here.
        album.Get()->LoadCategories(ids, names);
        list.Append(names);
    }
    return TRUE;
}
