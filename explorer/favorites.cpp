// explorer/favorites.cpp
//
// The favourites file and the operations on its list.
#include "explorer/favorites.h"

#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/path_functions.h"

#include <vector>

namespace {

// Reads and rewrites the favourites file as a whole. Adding or updating loads all entries into a
// list of pointers, changes the list, saves it and frees it again. Favourites are addressed by
// their position in the file, so an index is good only as long as the order stays the same.
// Resolving, path and text work on an entry the caller already holds and do not touch the file; a
// link changed by resolving is stored only through UpdateFavorite.
constexpr const char* kMainStream = "Main";

// Puts the low byte first whatever the machine's own order: 0xC2AA is written as AA C2 00 00. A
// short write counts as failure.
HRESULT WriteDword(IStream* stream, DWORD v)
{
    BYTE b[4] = { static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
        static_cast<BYTE>(v >> 24) };
    return WriteStorageStream(stream, b, 4) == 4 ? S_OK : E_FAIL;
}

// Reads the low byte first, matching WriteDword. There is no range check here, so the caller must
// know that four bytes are left at this position.
DWORD Dword(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<DWORD>(bytes[at]) | (static_cast<DWORD>(bytes[at + 1]) << 8)
        | (static_cast<DWORD>(bytes[at + 2]) << 16) | (static_cast<DWORD>(bytes[at + 3]) << 24);
}

} // namespace

CString GetFavoritesFilePath()
{
    return CombinePath(GetConfigFolder(), "Fav.dat");
}

void ReleaseFavoriteEntry(FavoriteEntry* entry)
{
    if (entry)
        entry->link = nullptr;
}

void ClearFavoriteList(FavoriteList* list)
{
    if (!list)
        return;
    // The array holds plain pointers and would not free them itself. Deleting an entry also
    // releases its reference to the link; the list object stays the caller's.
    for (INT_PTR i = 0; i < list->GetSize(); ++i)
        delete static_cast<FavoriteEntry*>((*list)[i]);
    list->RemoveAll();
}

// Entries are appended to the list. Those read before a failure stay in it and belong to the
// caller.
HRESULT LoadFavorites(FavoriteList* list)
{
    if (!list)
        return E_INVALIDARG;
    const CString path = GetFavoritesFilePath();
    // No file simply means no favourites yet, and so does a file without the stream: success with
    // nothing added.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return S_OK;
    ComPtr<IStorage> file;
    file.Attach(OpenStorageFileEx(path, STG_MODE_READONLY | STG_MODE_DENYWRITE));
    if (!file)
        return E_FAIL;
    ComPtr<IStream> stream;
    stream.Attach(
        OpenStorageStreamEx(file.Get(), kMainStream, STG_MODE_READONLY | STG_MODE_EXCLUSIVE));
    if (!stream)
        return S_OK;
    const DWORD length = GetStreamLength(stream.Get());
    if (length == static_cast<DWORD>(-1))
        return E_FAIL;
    std::vector<BYTE> bytes(length);
    if (length && ReadStorageStream(stream.Get(), bytes.data(), length) != length)
        return E_FAIL;
    // The header is three DWORDs. An empty stream skips the read above and fails here.
    if (bytes.size() < 12)
        return E_FAIL;
    if (Dword(bytes, 0) != kFavoritesMagic)
        return E_INVALIDARG;
    const DWORD count = Dword(bytes, 8);
    size_t at = 12;
    // Each entry is a kind followed by a link of varying length. If the first link uses 100 bytes,
    // its kind is at 12, the link at 16 and the next entry at 116. A count larger than the data
    // ends in E_FAIL.
    for (DWORD i = 0; i < count; ++i) {
        // The subtraction is unsigned and relies on the position never passing the end; Load is
        // therefore given just the bytes that remain and reports how many it used.
        if (bytes.size() - at < 4)
            return E_FAIL;
        auto* entry = new FavoriteEntry;
        entry->kind = Dword(bytes, at);
        at += 4;
        HRESULT hr = CShellLink::Create(entry->link.GetAddressOf());
        size_t used = 0;
        if (SUCCEEDED(hr))
            hr = entry->link->Load(bytes.data() + at, bytes.size() - at, &used);
        if (FAILED(hr)) {
            // The entry is not in the list yet, so clearing the list would not free it.
            delete entry;
            return hr;
        }
        at += used;
        list->Add(entry);
    }
    return S_OK;
}

HRESULT SaveFavorites(FavoriteList* list)
{
    if (!list)
        return E_INVALIDARG;
    const CString path = GetFavoritesFilePath();
    const CString temp = path + ".new";
    // Removes what an interrupted save may have left under this name.
    DeleteFile(temp);
    HRESULT hr = S_OK;
    {
        // The inner block closes the stream and storage before the move below, since Windows does
        // not normally rename a file that is still open.
        ComPtr<IStorage> file;
        file.Attach(CreateStorageFile(temp));
        if (!file)
            return E_FAIL;
        ComPtr<IStream> stream;
        stream.Attach(CreateStorageStream(file.Get(), kMainStream));
        if (!stream)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            hr = WriteDword(stream.Get(), kFavoritesMagic);
        if (SUCCEEDED(hr))
            hr = WriteDword(stream.Get(), kFavoritesVersion);
        if (SUCCEEDED(hr))
            hr = WriteDword(stream.Get(), static_cast<DWORD>(list->GetSize()));
        for (INT_PTR i = 0; SUCCEEDED(hr) && i < list->GetSize(); ++i) {
            auto* entry = static_cast<FavoriteEntry*>((*list)[i]);
            // One entry without a link stops the whole save, leaving the old file in place rather
            // than writing a shorter list.
            if (!entry || !entry->link) {
                hr = E_POINTER;
                break;
            }
            hr = WriteDword(stream.Get(), entry->kind);
            std::vector<BYTE> link;
            if (SUCCEEDED(hr))
                hr = entry->link->Save(link, TRUE);
            if (SUCCEEDED(hr)
                && WriteStorageStream(stream.Get(), link.data(), static_cast<DWORD>(link.size()))
                    != link.size())
                hr = E_FAIL;
        }
        // The stream is committed before the storage that contains it.
        if (SUCCEEDED(hr) && (!CommitStorageStream(stream.Get()) || !CommitStorage(file.Get())))
            hr = E_FAIL;
    }
    // Without the replace flag the move would fail whenever a favourites file already exists.
    if (SUCCEEDED(hr) && !MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING))
        hr = E_FAIL;
    if (FAILED(hr))
        DeleteFile(temp);
    return hr;
}

// New entries go to the end of the list, so the existing ones keep their index.
HRESULT AddFavorites(const CArray<NewFavorite>& favorites)
{
    FavoriteList list;
    HRESULT hr = LoadFavorites(&list);
    if (FAILED(hr)) {
        // A damaged file is left as it is: nothing is added to it.
        ClearFavoriteList(&list);
        return hr;
    }
    for (INT_PTR i = 0; i < favorites.GetSize(); ++i) {
        const NewFavorite& f = favorites[i];
        ComPtr<CShellLink> link;
        hr = CShellLink::Create(link.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = link->SetPath(f.path);
        // Without a description the link's text stays unset, and GetFavoriteText falls back to the
        // path.
        if (SUCCEEDED(hr) && !f.description.IsEmpty())
            hr = link->SetDescription(f.description);
        if (FAILED(hr))
            continue;
        list.Add(new FavoriteEntry { f.kind, std::move(link) });
    }
    if (SUCCEEDED(hr))
        hr = SaveFavorites(&list);
    ClearFavoriteList(&list);
    return hr;
}

HRESULT GetFavorite(INT_PTR index, FavoriteEntry* out)
{
    if (!out)
        return E_INVALIDARG;
    FavoriteList list;
    HRESULT hr = LoadFavorites(&list);
    if (SUCCEEDED(hr)) {
        if (index < 0 || index >= list.GetSize()) {
            hr = E_INVALIDARG;
        } else {
            auto* entry = static_cast<FavoriteEntry*>(list[index]);
            if (!entry || !entry->link) {
                // Kept apart from the other errors because the frames' menu handler reports a
                // missing link as a failure but passes over an entry it cannot read.
                hr = E_POINTER;
            } else {
                out->kind = entry->kind;
                // The caller's record takes its own reference, so the link outlives the list
                // cleared below.
                out->link = entry->link;
                hr = S_OK;
            }
        }
    }
    ClearFavoriteList(&list);
    return hr;
}

HRESULT UpdateFavorite(INT_PTR index, FavoriteEntry* in)
{
    // A null record gives E_INVALIDARG, a record without a link E_POINTER.
    if (!in || !in->link)
        return in ? E_POINTER : E_INVALIDARG;
    FavoriteList list;
    HRESULT hr = LoadFavorites(&list);
    if (SUCCEEDED(hr)) {
        if (index < 0 || index >= list.GetSize()) {
            hr = E_INVALIDARG;
        } else {
            auto* entry = static_cast<FavoriteEntry*>(list[index]);
            entry->kind = in->kind;
            entry->link = in->link;
            hr = SaveFavorites(&list);
        }
    }
    ClearFavoriteList(&list);
    return hr;
}

HRESULT ResolveFavorite(HWND owner, FavoriteEntry* entry, CString* path, BYTE* changed)
{
    if (!entry || !path)
        return E_INVALIDARG;
    if (!entry->link)
        return E_POINTER;
    HRESULT hr = entry->link->Resolve(owner, 0);
    // Compares with S_OK instead of using FAILED, so that S_FALSE also ends here. Path and changed
    // are then left untouched, which is why a caller sets changed to 0 beforehand.
    if (hr != S_OK)
        return hr;
    hr = GetFavoritePath(entry, path);
    // IsDirty answers S_OK when the link differs from its stored form, which tells the caller to
    // write it back.
    if (changed)
        *changed = entry->link->IsDirty() == S_OK ? 1 : 0;
    return hr;
}

HRESULT GetFavoritePath(FavoriteEntry* entry, CString* path)
{
    if (!entry || !path)
        return E_INVALIDARG;
    if (!entry->link)
        return E_POINTER;
    // Zeroed and one byte longer than the size passed on, so the text always ends; a call that
    // writes nothing gives an empty path.
    char buffer[MAX_PATH + 1] = {};
    const HRESULT hr = entry->link->GetPath(buffer, MAX_PATH);
    *path = buffer;
    return hr;
}

HRESULT GetFavoriteText(FavoriteEntry* entry, CString* text)
{
    if (!entry || !text)
        return E_INVALIDARG;
    if (!entry->link)
        return E_POINTER;
    char buffer[MAX_PATH + 1] = {};
    entry->link->GetDescription(buffer, MAX_PATH);
    // The first character decides, not the call's result: an empty description leads to the path
    // instead.
    if (buffer[0]) {
        *text = buffer;
        return S_OK;
    }
    return GetFavoritePath(entry, text);
}
