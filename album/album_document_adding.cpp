// album/album_document_adding.cpp
//
// CAlbumDoc's adding of items: files and folders made items with their order positions and
// initial values, each stored as it is made, and the album's windows told of the change.
#include "album/album_document.h"

#include "album/maintenance/followed_renames.h"
#include "album/maintenance/maintenance_dialogs.h"

#include "album/album_storage_sharing.h"
#include "album/maintenance/path_repair.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "core/volume_lookup.h"
#include "platform/afx/frame_wnd.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

namespace {

void SortNames(CStringArray& names)
{
    std::vector<CString> sorted;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        sorted.push_back(names[i]);
    std::sort(sorted.begin(), sorted.end(),
        [](const CString& a, const CString& b) { return strcmp(a, b) < 0; });
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        names[i] = sorted[static_cast<size_t>(i)];
}

// SortNames over names that carry a value along.
template <class T> void SortListedNames(std::vector<std::pair<CString, T>>& named)
{
    std::sort(named.begin(), named.end(),
        [](const auto& a, const auto& b) { return strcmp(a.first, b.first) < 0; });
}

// Whether no id but 0 occurs twice in the list.
BOOL EachIdOnce(const CDWordArray& ids)
{
    const DWORD* begin = ids.GetData();
    const DWORD* end = begin + ids.GetSize();
    if (begin == end)
        return TRUE;
    const DWORD highest = *std::max_element(begin, end);
    // Ids are handed out counting up: a bit for each one up to the highest, unless a damaged
    // album names one far beyond the others.
    if (highest / 64 <= static_cast<DWORD>(ids.GetSize())) {
        std::vector<bool> seen(static_cast<size_t>(highest) + 1, false);
        for (const DWORD* id = begin; id != end; ++id) {
            if (*id == 0)
                continue;
            if (seen[*id])
                return FALSE;
            seen[*id] = true;
        }
        return TRUE;
    }
    std::vector<DWORD> sorted;
    std::copy_if(begin, end, std::back_inserter(sorted), [](DWORD id) { return id != 0; });
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

// ---- adding -------------------------------------------------------------------------------------

BOOL CAlbumDoc::AddFiles(
    const CStringArray& paths, const ItemInitialValues* initial, CDWordArray* listed)
{
    return AddListedFiles(paths, nullptr, initial, listed, nullptr);
}

BOOL CAlbumDoc::AddListedFiles(const CStringArray& paths,
    const std::vector<ListedFile>* listedFiles, const ItemInitialValues* initial,
    CDWordArray* listed, LPCTSTR categoryBase)
{
    if (listed)
        listed->RemoveAll();
    // Nothing is added where it could not be kept: an album without a storage, or one
    // opened read-only, takes no edits.
    if (IsStorageReadOnly())
        return FALSE;
    CDWordArray ids;
    // Whether every mapped item stands at its position in ids, the new ones too.
    BOOL inStep = FALSE;
    const LONG highest = BuildItemDirectory(ids, listed ? &inStep : nullptr);
    DWORD next = static_cast<DWORD>(highest + 1);
    // The initial custom values in the order of the album's custom fields.
    CStringArray values;
    const CStringArray* fieldValues = nullptr;
    if (initial) {
        values.SetSize(m_settings.customFieldNames.GetSize());
        for (POSITION pos = initial->fieldValues.GetStartPosition(); pos;) {
            CString field, value;
            initial->fieldValues.GetNextAssoc(pos, field, value);
            for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i) {
                if (m_settings.customFieldNames[i].CompareNoCase(field) == 0)
                    values[i] = value;
            }
        }
        fieldValues = &values;
    }
    BOOL added = FALSE;
    BOOL categoriesChanged = FALSE;
    // The files of a batch mostly share a volume or two: each is looked at once.
    CRemovableVolumeLookup volumes;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        const CString& path = paths[i];
        if (path.IsEmpty())
            continue;
        auto present = ComPtr<CBaseItem>::Adopt(FindItem(path));
        if (!present) {
            auto item = ComPtr<CImageItem>::Adopt(CreateItem());
            item->SetDateAdded(LocalFileTimeNow());
            item->m_path = path;
            item->m_orderPosition = next++;
            item->m_dirty = 1;
            if (initial)
                initial->ApplyToItem(item.Get(), fieldValues);
            FillFromFile(item.Get(),
                listedFiles && static_cast<size_t>(i) < listedFiles->size()
                    ? &(*listedFiles)[static_cast<size_t>(i)]
                    : nullptr,
                &volumes);
            if (m_settings.categoriesFromFolders
                && AddCategoriesFromFolders(item.Get(), categoryBase))
                categoriesChanged = TRUE;
            if (m_pStorage && CMosaicDoc::StoreItem(item.Get())) {
                ids.Add(item->m_id);
                item->m_dirty = 0;
            } else {
                inStep = FALSE; // mapped at a position the list does not give it
            }
            MapItem(item.Get());
            if (item->m_id != 0)
                item->m_dirty = 0; // stored already; MapItem marks every item
            added = TRUE;
        }
        if (m_settings.cancel)
            break;
    }
    if (m_settings.categoriesFromFolders && added)
        FinishCategoriesFromFolders(categoriesChanged);
    if (added && m_pStorage && m_pStorage->SaveItemIds(ids) && inStep && listed && EachIdOnce(ids))
        listed->Copy(ids);
    return added;
}

void CAlbumDoc::ListFolderFiles(LPCTSTR folder, BOOL recurse, LPCTSTR filter, CStringArray& files,
    std::vector<ListedFile>* listedFiles)
{
    // The album file itself is never one of its items (a name that merely occurs in the
    // album's path is another file). Its canonical path is found once; a file's own only
    // when the file has the album's size and time, which the album file itself always has.
    const CString albumKey = SharedStorageKey(m_strPathName);
    WIN32_FILE_ATTRIBUTE_DATA album {};
    const BOOL albumKnown = GetFileAttributesEx(m_strPathName, GetFileExInfoStandard, &album);
    auto isAlbum = [&](const CString& path, const WIN32_FIND_DATA& data) {
        if (path == m_strPathName)
            return true;
        if (albumKnown
            && (data.nFileSizeLow != album.nFileSizeLow || data.nFileSizeHigh != album.nFileSizeHigh
                || CompareFileTime(&data.ftLastWriteTime, &album.ftLastWriteTime) != 0))
            return false;
        return SharedStorageKey(path) == albumKey;
    };
    const CString pattern = CombinePath(folder, filter && *filter ? filter : "*");
    // The names with what the listing read of each, sorted together.
    std::vector<std::pair<CString, ListedFile>> found;
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile(pattern, &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const CString name = data.cFileName;
            const CString path = CombinePath(folder, name);
            if (isAlbum(path, data))
                continue;
            if (GetFileTypeName(path, nullptr) == -1)
                continue;
            found.emplace_back(path, ListedFile { data.ftLastWriteTime, data.nFileSizeLow });
        } while (!m_settings.cancel && FindNextFile(find, &data));
        FindClose(find);
    }
    SortListedNames(found);
    for (const auto& [path, listed] : found) {
        files.Add(path);
        if (listedFiles)
            listedFiles->push_back(listed);
    }
    if (!recurse || m_settings.cancel)
        return;
    CStringArray subfolders;
    GetSubfolders(folder, subfolders);
    SortNames(subfolders);
    for (INT_PTR i = 0; i < subfolders.GetSize() && !m_settings.cancel; ++i)
        ListFolderFiles(subfolders[i], TRUE, filter, files, listedFiles);
}

BOOL CAlbumDoc::ScanFolder(LPCTSTR folder, BOOL recurse, LPCTSTR filter,
    const ItemInitialValues* initial, CDWordArray* listed)
{
    if (listed)
        listed->RemoveAll();
    if (!folder || !*folder || IsStorageReadOnly())
        return FALSE;
    // The whole tree is one batch: the item directory is rebuilt and written once.
    CStringArray files;
    std::vector<ListedFile> listedFiles;
    ListFolderFiles(folder, recurse, filter, files, &listedFiles);
    return files.GetSize() > 0 && AddListedFiles(files, &listedFiles, initial, listed, folder);
}

BOOL CAlbumDoc::ScanFolderWithProgress(
    HWND owner, LPCTSTR folder, BOOL recurse, LPCTSTR filter, const ItemInitialValues* initial)
{
    if (owner)
        EnableWindow(owner, FALSE);
    m_settings.cancel = 0;
    BeginUpdate();
    // The list the batch saved lets the reload read the records that changed, not look at
    // every item of the album.
    CDWordArray listed;
    const BOOL added = ScanFolder(folder, recurse, filter, initial, &listed);
    m_currentRoot = GetPathRoot(m_strPathName);
    LoadStoredItems(TRUE, listed.GetSize() > 0 ? &listed : nullptr);
    if (added) {
        ResetFoundItems(TRUE);
        Notify(nullptr, kHintDisplayChanged, 0);
        Broadcast(kBroadcastAlbumChanged, m_strPathName);
    }
    if (owner)
        EnableWindow(owner, TRUE);
    return added;
}

BOOL CAlbumDoc::AddFileItem(LPCTSTR path, const ItemInitialValues* initial,
    const CStringArray* fieldValues, LPCTSTR soundPath, BOOL bookmark)
{
    return AddFileItemAt(static_cast<DWORD>(HighestOrderPosition() + 1), path, initial, fieldValues,
        soundPath, bookmark);
}

BOOL CAlbumDoc::AddFileItemAt(DWORD position, LPCTSTR path, const ItemInitialValues* initial,
    const CStringArray* fieldValues, LPCTSTR soundPath, BOOL bookmark)
{
    if (!path || !*path || IsStorageReadOnly())
        return FALSE;
    auto present = ComPtr<CBaseItem>::Adopt(FindItem(path));
    if (present)
        return FALSE;
    auto item = ComPtr<CImageItem>::Adopt(CreateItem());
    item->SetDateAdded(LocalFileTimeNow());
    item->m_bookmark = bookmark ? 1 : 0;
    item->m_path = path;
    item->m_orderPosition = position;
    item->m_dirty = 1;
    FillFromFile(item.Get());
    if (initial)
        initial->ApplyToItem(item.Get(), fieldValues);
    if (soundPath && *soundPath)
        item->m_fields.sound = soundPath;
    MapItem(item.Get());
    Notify(nullptr, kHintItemAdded, reinterpret_cast<DWORD_PTR>(item.Get()));
    return TRUE;
}

void CAlbumDoc::AddAcquiredFiles(const AcquireWizardRun& run)
{
    // The custom values in the order of the album's fields.
    CStringArray values;
    if (run.initialValues)
        ImportCustomFieldValues(values, run.initialValues->fieldValues);
    // The files follow the highest position in use, found once for the whole run.
    DWORD next = static_cast<DWORD>(HighestOrderPosition() + 1);
    BOOL added = FALSE;
    for (INT_PTR i = 0; i < run.pictures.GetSize(); ++i) {
        const CString sound = i < run.sounds.GetSize() ? run.sounds[i] : CString();
        if (AddFileItemAt(next, run.pictures[i], run.initialValues,
                run.initialValues ? &values : nullptr, sound, run.bookmark)) {
            ++next;
            added = TRUE;
        }
    }
    if (added)
        SaveContents();
}

void CAlbumDoc::AddItemRecords(const CPtrArray& items, LPCTSTR folder)
{
    if (IsStorageReadOnly())
        return;
    CDWordArray ids;
    DWORD next = static_cast<DWORD>(BuildItemDirectory(ids) + 1);
    BOOL categoriesChanged = FALSE;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* source = static_cast<CImageItem*>(items[i]);
        if (!source)
            continue;
        auto item = ComPtr<CImageItem>::Adopt(CreateItem());
        item->SetDateAdded(LocalFileTimeNow());
        item->m_path
            = folder && *folder ? CombinePath(folder, source->m_path) : CString(source->m_path);
        item->m_orderPosition = next++;
        item->m_dirty = 1;
        FillFromFile(item.Get());
        item->m_adjust.Copy(source->m_adjust);
        item->m_fields.Copy(source->m_fields);
        if (!IsParkingDocument()) {
            if (m_settings.categoriesFromFolders) {
                item->m_fields.categoryIds.RemoveAll();
                if (AddCategoriesFromFolders(item.Get()))
                    categoriesChanged = TRUE;
            } else {
                item->ResolveCategoryNames(m_categoryMap);
            }
            item->MapCustomFields(m_settings.customFieldNames);
        }
        if (m_pStorage && CMosaicDoc::StoreItem(item.Get()))
            ids.Add(item->m_id);
    }
    if (categoriesChanged && m_pStorage)
        m_pStorage->SaveCategories(m_categoryMap, m_categoryNames);
    if (m_pStorage)
        m_pStorage->SaveItemIds(ids);
}

BOOL LinkItemsToAlbumFile(LPCTSTR albumPath, const CPtrArray& items, HWND owner, LPCTSTR folder)
{
    if (!albumPath || !*albumPath)
        return FALSE;
    const BOOL parking = IsParkingAlbumPath(albumPath);
    if (parking && !IsExistingFile(albumPath) && !CreateAlbumFile(owner, albumPath))
        return FALSE;
    const auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->SetPathName(albumPath, FALSE);
    BOOL opened = doc->OpenStorage(albumPath, FALSE);
    while (!opened && !parking) {
        const int answer = AppMessageBox(owner, FormatResString(59539, DisplayablePath(albumPath)),
            MB_RETRYCANCEL | MB_ICONEXCLAMATION);
        // Nobody there to fix what is wrong: asking again would never end.
        if (answer != IDRETRY || glimmora::user::LastMessageBoxWasUnanswered())
            break;
        opened = doc->OpenStorage(albumPath, FALSE);
    }
    if (opened) {
        doc->LoadDocData();
        doc->LoadStoredItems();
        doc->AddItemRecords(items, folder);
        doc->ReleaseStorage();
    }
    return opened;
}

void LinkItemsToAlbum(HWND owner, LPCTSTR folder, const AlbumCommandMap& commands,
    const CPtrArray& items, DWORD commandId)
{
    const CString album = commandId == kCommandLinkToParking
        ? CombinePath(GetConfigFolder(), "parking.kdr")
        : GetAlbumPathForCommand(commands, commandId);
    if (album.IsEmpty() || !LinkItemsToAlbumFile(album, items, owner, folder))
        return;
    auto* record = new BroadcastRecord;
    record->strings.Add(album);
    if (!::PostBroadcast(kBroadcastAlbumChanged, owner, record))
        delete record;
}
