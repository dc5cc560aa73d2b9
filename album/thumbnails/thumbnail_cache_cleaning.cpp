// album/thumbnails/thumbnail_cache_cleaning.cpp
//
// The cleaning runs in five steps over the Data folder: prune the mosaic map of folders that
// are gone, list the mosaic files, decide for each whether the user put work into it (kept,
// thumbnails dropped, compacted) or not (deleted), drop the map entries and folder markers of
// the deleted files, and write the map back. Every step works through what it can open: a
// missing map skips the map steps, a damaged mosaic file is deleted (an album file never is),
// and a file that cannot be opened for another reason (a grid holds it) is left as it is.
// A damaged album file that found its way there is never deleted.
#include "album/thumbnails/thumbnail_cache_cleaning.h"

#include "album/document_settings.h"
#include "album/internal/archive_helpers.h"
#include "album/item_records.h"
#include "album/mosaic_files.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/dialogs/options_dialog.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"

namespace {

constexpr UINT kMosaicPatterns = 59527; // "*.kdm"
constexpr const char* kThumbnailCacheCleaningThumbs = "THUMBS";
constexpr const char* kThumbnailCacheCleaningCustomOrders = "CustomOrders";
constexpr const char* kSettings = "Settings";
constexpr DWORD kSortBySequence = 1;

BOOL FolderExists(const CString& path)
{
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A key is "<folder>|<serial in hexadecimal>".
void SplitKey(const CString& key, CString& folder, DWORD& serial)
{
    const int bar = key.ReverseFind('|');
    folder = bar < 0 ? key : key.Left(bar);
    serial = bar < 0 ? 0 : static_cast<DWORD>(strtoul(key.Mid(bar + 1), nullptr, 16));
}

// A network folder ("//server/share", "\\server\share") may only be out of reach for now,
// so its entry is never pruned for being missing.
BOOL IsNetworkFolder(const CString& folder)
{
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    return folder.GetLength() >= 2 && separator(folder[0]) && separator(folder[1]);
}

BOOL AnotherExistingFolderUses(
    const CMapStringToString& map, const CString& key, const CString& file)
{
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString otherKey, value;
        map.GetNextAssoc(pos, otherKey, value);
        if (otherKey == key || value.CompareNoCase(file) != 0)
            continue;
        CString folder;
        DWORD serial = 0;
        SplitKey(otherKey, folder, serial);
        if (FolderExists(folder))
            return TRUE;
    }
    return FALSE;
}

// Step 2: entries without a folder, and entries of a local folder that is gone (serial 0),
// go; their mosaic files too, unless a folder that still exists shares the file.
void PruneMap(CMapStringToString& map, const CString& data, ThumbnailCacheCleaning& done)
{
    CStringArray doomed;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        CString folder;
        DWORD serial = 0;
        SplitKey(key, folder, serial);
        if (folder.IsEmpty() || (serial == 0 && !IsNetworkFolder(folder) && !FolderExists(folder)))
            doomed.Add(key);
    }
    for (const CString& key : doomed) {
        CString file;
        map.Lookup(key, file);
        CString folder;
        DWORD serial = 0;
        SplitKey(key, folder, serial);
        if (folder.IsEmpty() || !AnotherExistingFolderUses(map, key, file))
            if (!file.IsEmpty() && DeleteFile(CombinePath(data, file)))
                ++done.deleted;
        map.RemoveKey(key);
        ++done.entriesRemoved;
    }
}

// Step 3: the files (not folders) of the Data folder matching the ';'-separated patterns.
void ListMosaicFiles(const CString& data, CStringArray& names)
{
    const CString patterns = LoadResString(kMosaicPatterns);
    int start = 0;
    while (start <= patterns.GetLength()) {
        int end = patterns.Find(';', start);
        if (end < 0)
            end = patterns.GetLength();
        const CString pattern = patterns.Mid(start, end - start).Trim();
        start = end + 1;
        if (pattern.IsEmpty())
            continue;
        WIN32_FIND_DATA found {};
        HANDLE find = FindFirstFile(CombinePath(data, pattern), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.Add(found.cFileName);
        } while (FindNextFile(find, &found));
        FindClose(find);
    }
}

BOOL HasChildStorage(IStorage* root, LPCTSTR name)
{
    return ComPtr<IStorage>::Adopt(OpenSubStorageEx(root, name, STG_MODE_READONLY)) != nullptr;
}

BOOL SortedBySequence(IStorage* root)
{
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(root, kSettings, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    DocumentSettings settings;
    const BOOL read = album_archive::RunArchive(
        stream.Get(), CArchive::load, [&](CArchive& ar) { settings.Serialize(ar, FALSE); });
    return read && settings.lastSortKey == kSortBySequence;
}

// An item whose URL or comments the user wrote: those exist nowhere else.
BOOL HasWrittenItemFields(IStorage* root)
{
    CDWordArray ids;
    ElementEnum e;
    if (!BeginEnumElements(root, &e))
        return FALSE;
    while (NextStorageElement(&e)) {
        DWORD id = 0;
        if (e.isStream && ElementNameToId(e.name, &id))
            ids.Add(id);
    }
    EndEnumElements(&e);
    for (DWORD id : ids) {
        auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamById(root, id, STG_MODE_READONLY));
        if (!stream)
            continue;
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        album_archive::RunArchive(
            stream.Get(), CArchive::load, [&](CArchive& ar) { item->Serialize(ar); });
        if (!item->m_fields.url.IsEmpty() || !item->m_fields.comments.IsEmpty())
            return TRUE;
    }
    return FALSE;
}

enum class Verdict { Kept, NotKept, LeftAlone };

// Step 4 for one file.
Verdict CheckMosaicFile(const CString& path)
{
    HRESULT hr = S_OK;
    auto root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path, 0, &hr));
    if (!root) {
        // A file that is not a compound file at all is as useless as a damaged one.
        if (hr != STG_E_DOCFILECORRUPT && hr != STG_E_FILEALREADYEXISTS)
            return Verdict::LeftAlone;
        if (!IsAlbumFile(path))
            DeleteFile(path);
        return Verdict::NotKept;
    }
    const BOOL keep = HasChildStorage(root.Get(), kThumbnailCacheCleaningCustomOrders)
        || SortedBySequence(root.Get()) || HasWrittenItemFields(root.Get());
    if (!keep) {
        root.Reset();
        DeleteFile(path);
        return Verdict::NotKept;
    }
    DeleteStorageElement(root.Get(), kThumbnailCacheCleaningThumbs);
    CommitStorage(root.Get());
    root.Reset();
    CompactStorageFile(path);
    return Verdict::Kept;
}

// Step 5: the first entry naming a file that went loses its folder's marker and is removed.
void ForgetDeletedFile(CMapStringToString& map, const CString& name, ThumbnailCacheCleaning& done)
{
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        if (value.CompareNoCase(name) != 0)
            continue;
        CString folder;
        DWORD serial = 0;
        SplitKey(key, folder, serial);
        DeleteFile(CombinePath(folder, GetFileName(name, TRUE) + ".kdl"));
        map.RemoveKey(key);
        ++done.entriesRemoved;
        return;
    }
}

} // namespace

void CleanThumbnailCache(ThumbnailCacheCleaning* result)
{
    ThumbnailCacheCleaning done;
    const CString data = GetDataFolder();
    CMapStringToString map;
    // ReadMosaicMap makes the map a normal file again; a missing map skips the map steps.
    const BOOL haveMap = ReadMosaicMap(map, FALSE, nullptr);
    if (haveMap)
        PruneMap(map, data, done);

    CStringArray names;
    ListMosaicFiles(data, names);
    for (const CString& name : names) {
        switch (CheckMosaicFile(CombinePath(data, name))) {
        case Verdict::Kept:
            ++done.kept;
            break;
        case Verdict::LeftAlone:
            ++done.leftAlone;
            break;
        case Verdict::NotKept:
            if (!IsExistingFile(CombinePath(data, name)))
                ++done.deleted;
            if (haveMap)
                ForgetDeletedFile(map, name, done);
            break;
        }
    }
    if (haveMap)
        WriteMosaicMap(map); // version 0x10009, then hidden and system again
    if (result)
        *result = done;
}

void CleanThumbnailCacheFromOptions(HWND)
{
    CleanThumbnailCache(nullptr);
}

namespace {

void InstallThumbnailCacheCleaning()
{
    OptionsDialogHooks hooks;
    hooks.cleanThumbnailCache = &CleanThumbnailCacheFromOptions;
    InstallOptionsDialogHooks(&hooks);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&InstallThumbnailCacheCleaning), true);

} // namespace
