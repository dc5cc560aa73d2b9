// album/album_document.cpp
//
// CAlbumDoc: where stored item paths live, removing items with their order positions,
// categories from folder names, checking items against their files, the album's settings and
// title, and linking records of another window into an album file. Adding items is in
// album_document_adding.cpp.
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

// Keeps an open album's items in a map keyed by path, with the storage, the saved item order and
// the keyword index following each change to it. LoadContents reads the album and reports trouble,
// Rescan then loads the items, checks their files and starts the folder watch and the index, and
// CloseContents saves the keywords before the base class closes. Maintenance runs that change
// items go through InBatch, which holds back view updates and tells the index once at the end.
// Paths are used as stored in a writable album, but are moved to the album's present root in a
// read-only one. Where two locks are needed, the document lock is taken before an item's own lock.
IMPLEMENT_DYNCREATE(CAlbumDoc, CMosaicDoc)

BEGIN_MESSAGE_MAP(CAlbumDoc, CMosaicDoc)
ON_UPDATE_COMMAND_UI(kCommandAddFiles, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandAlbumSetup, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandTwainBatch, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandTwain, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandFromClipboard, OnUpdateFromClipboard)
ON_UPDATE_COMMAND_UI(kCommandFromCamera, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandChangeImagePath, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandSendAlbum, OnUpdateSendAlbum)
ON_UPDATE_COMMAND_UI(kCommandDetectBrokenLinks, OnUpdateDetectBrokenLinks)
ON_UPDATE_COMMAND_UI(kCommandNewLink, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandRestore, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandMerge, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandImport, OnUpdateWhenWritable)
ON_UPDATE_COMMAND_UI(kCommandSynchronize, OnUpdateWhenWritable)
ON_COMMAND(kCommandImport, OnImportCommand)
ON_COMMAND(kCommandAddFiles, OnAddFilesCommand)
ON_COMMAND(kCommandChangeImagePath, OnChangeImagePathCommand)
ON_UPDATE_COMMAND_UI(kCommandBackup, OnUpdateWhenStored)
ON_UPDATE_COMMAND_UI(kCommandPrepareCD, OnUpdateWhenStored)
ON_COMMAND(kCommandAlbumSetup, OnSetupCommand)
ON_COMMAND(kCommandSynchronize, OnSynchronizeCommand)
ON_COMMAND(kCommandDetectBrokenLinks, OnDetectBrokenLinksCommand)
ON_COMMAND(kCommandNewLink, OnNewLinkCommand)
ON_COMMAND(kCommandSendAlbum, OnSendAlbumCommand)
ON_COMMAND(kCommandBackup, OnBackupCommand)
ON_COMMAND(kCommandPrepareCD, OnPrepareCDCommand)
ON_COMMAND(kCommandRestore, OnRestoreCommand)
ON_COMMAND(kCommandMerge, OnMergeCommand)
ON_UPDATE_COMMAND_UI(kCommandRepairAlbum, OnUpdateRepair)
ON_COMMAND(kCommandRepairAlbum, OnRepairCommand)
END_MESSAGE_MAP()

namespace {

// The path moved from one root to another when it lies under the first; FALSE otherwise.
// Roots are compared as the file system compares names (case kept).
BOOL MovePathToRoot(
    const CString& path, const CString& fromRoot, const CString& toRoot, CString& out)
{
    // The result is written only on success, so a caller may preset it and rely on it after FALSE,
    // as FindItem does. With "/media/disc/" as the first root and "/mnt/cd" as the second,
    // "/media/disc/a/1.jpg" leaves the rest "/a/1.jpg" and the tail "a/1.jpg", which is then
    // combined with "/mnt/cd".
    if (fromRoot.IsEmpty() || toRoot.IsEmpty() || path.IsEmpty())
        return FALSE;
    CString root = fromRoot;
    if (root.GetLength() > 1 && root[root.GetLength() - 1] == '/')
        root = root.Left(root.GetLength() - 1);
    if (path.Left(root.GetLength()) != root)
        return FALSE;
    const CString rest = path.Mid(root.GetLength());
    // The root "/" is exempt because it keeps its slash: for "/a.jpg" the rest is "a.jpg", which
    // has no leading slash though it does lie under the root. An empty rest means the path is the
    // root itself and passes too.
    if (root != "/" && !rest.IsEmpty() && rest[0] != '/')
        return FALSE; // "/media/disc2/..." is not under "/media/disc"
    CString tail = rest;
    while (!tail.IsEmpty() && tail[0] == '/')
        tail = tail.Mid(1);
    out = CombinePath(toRoot, tail);
    return TRUE;
}

// The category map holds the id itself in its pointer-sized value, not the address of anything, so
// the value must never be dereferenced or freed. AddCategoriesFromFolders does the opposite cast
// when it stores an id.
DWORD CategoryIdOf(void* value)
{
    return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(value));
}

CString JoinNames(const CStringArray& names)
{
    CString joined;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // Empty names are passed over before the separator is added, so "a", "", "b" gives "a;b"
        // with no doubled or trailing semicolon.
        if (names[i].IsEmpty())
            continue;
        if (!joined.IsEmpty())
            joined += ";";
        joined += names[i];
    }
    return joined;
}

} // namespace

CString DisplayablePath(LPCTSTR path)
{
    if (!path)
        return CString();
    return CString(glimmora::os::Utf8FromWide(glimmora::os::WideFromUtf8(path)).c_str());
}

CAlbumDoc::CAlbumDoc()
    : CAlbumDoc(1)
{
}

CAlbumDoc::CAlbumDoc(int mode)
    : CMosaicDoc(mode)
{
    // Synchronise returns 0 at once and Rescan skips its start-up run while this pointer is null,
    // so an album needs the object from the moment it is constructed.
    if (!m_settings.sync)
        m_settings.sync = std::make_unique<SyncSettings>();
    // The same value that GetKindSettings gives for this kind of document; the two have to be
    // changed together.
    m_layout.layoutMosaic = 0x30000;
}

CAlbumDoc::~CAlbumDoc() = default;

CAlbumDoc* NewAlbumDoc()
{
    return new CAlbumDoc;
}

// ---- path name and title ----------------------------------------------------------------------

CString CAlbumDoc::GetTitleName()
{
    // An album whose settings could not be read is named by its file.
    CString name = m_settings.albumName.IsEmpty() && !m_strPathName.IsEmpty()
        ? GetFileName(m_strPathName)
        : m_settings.albumName;
    if (IsStorageReadOnly())
        name += " (Read only)";
    return name;
}

void CAlbumDoc::UpdateTitle(LPCTSTR name)
{
    CString title = LoadResString(59709);
    if (name && *name) {
        title += " - ";
        title += name;
    }
    SetTitle(title);
}

BOOL CAlbumDoc::GetStoragePath(CString& out)
{
    out = m_strPathName;
    return TRUE;
}

// ---- opening, rescanning, closing ---------------------------------------------------------------

BOOL CAlbumDoc::LoadContents()
{
    const BOOL got = CMosaicDoc::LoadContents();
    // A failure is reported only when m_noStoredContents is not set; with it set, FALSE goes back
    // to the caller without a message.
    if (!got && !m_noStoredContents)
        ReportOpenFailure();
    if (got && m_pStorage && m_pStorage->GetDamage() != 0)
        ReportDamage();
    // Emptied before the load, so that neither a failed open nor an album without a stored slide
    // show keeps the settings of the contents held before.
    m_slideShow = CStoredBlob();
    if (got && m_pStorage)
        m_pStorage->LoadSlideshowSettings(m_slideShow);
    return got;
}

void CAlbumDoc::ReportOpenFailure()
{
    CString text = FormatResString(59539, DisplayablePath(m_strPathName));
    // A damaged file is named so: the person learns it is not held elsewhere or unreadable
    // for a while, and that it was left as it is.
    if (GetStorageOpenResult() == STG_E_DOCFILECORRUPT)
        text += "\nThe album file is damaged: its parts do not hold together, and reading it"
                " could show items that are not what was saved. It was left as it is.";
    AppMessageBox(GetFrameWindow(), text, MB_OK | MB_ICONEXCLAMATION);
}

void CAlbumDoc::ReportDamage()
{
    const DWORD damage = m_pStorage ? m_pStorage->GetDamage() : 0;
    CString what;
    // Damage is a set of bits and several can be set at once, so the parts are joined with "; "
    // and the message names each one found.
    const auto add = [&what](LPCTSTR part) {
        if (!what.IsEmpty())
            what += "; ";
        what += part;
    };
    if (damage & kAlbumDamageChains)
        add("the data of a part of the file runs on into other data");
    if (damage & kAlbumDamageNames)
        add("two of its records have the same name");
    if (damage & kAlbumDamageIds)
        add("its list of items holds item numbers that cannot be right");
    CString text;
    text.Format("This album is damaged: %s. It was opened read-only, so that nothing is written"
                " through the damage. Choose File > Repair to write the album anew with every"
                " record that can still be read.",
        LPCTSTR(what));
    AppMessageBox(GetFrameWindow(), text, MB_OK | MB_ICONEXCLAMATION);
}

void CAlbumDoc::OnUpdateRepair(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pStorage && m_pStorage->GetDamage() != 0 && !m_pStorage->IsFileReadOnly());
}

void CAlbumDoc::OnRepairCommand()
{
    // The conditions are those of OnUpdateRepair, tested again because a command can arrive
    // without its menu state having been refreshed. The question is whether the file itself can be
    // written: a damaged album is opened read-only, so IsStorageReadOnly would not tell the two
    // cases apart.
    if (!m_pStorage || m_pStorage->GetDamage() == 0 || m_pStorage->IsFileReadOnly())
        return;
    const HWND frame = GetFrameWindow();
    DWORD kept = 0, lost = 0;
    BeginWaitCursor();
    // Both counts start at 0 and are filled by Repair. The wait cursor ends before either message
    // box is shown.
    const BOOL repaired = m_pStorage->Repair(&kept, &lost);
    EndWaitCursor();
    if (!repaired) {
        AppMessageBox(frame,
            "The album could not be repaired. It was left as it was, and stays open read-only.",
            MB_OK | MB_ICONSTOP);
        return;
    }
    // The items, the title and the commands follow the album as it now is.
    Reload(FALSE, 0, TRUE);
    UpdateTitle(GetTitleName());
    CString text;
    text.Format("The album was repaired.\nItem records kept: %lu.\nItem records that could not be"
                " kept: %lu.",
        static_cast<unsigned long>(kept), static_cast<unsigned long>(lost));
    AppMessageBox(frame, text, MB_OK | MB_ICONINFORMATION);
}

void CAlbumDoc::RepairItemList(INT_PTR missing)
{
    // The items keep their order without the gaps, and the list is saved so at once: the file
    // holds together again before anything is added (NewItemId hands out no id in use).
    BOOL saved = TRUE;
    // The items are collected, renumbered and saved under one hold of the document lock, so no
    // other thread that takes it sees half-renumbered positions. Positions 0, 3 and 7 become 0, 1
    // and 2; items that share a position stay in map order because the sort is stable. The lock
    // ends with this block, before the message box waits for an answer.
    if (!IsStorageReadOnly()) {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        std::vector<CImageItem*> items;
        ForEachItem([&](CImageItem* item) { items.push_back(item); });
        std::stable_sort(items.begin(), items.end(), [](const CImageItem* a, const CImageItem* b) {
            return a->m_orderPosition < b->m_orderPosition;
        });
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->m_orderPosition = static_cast<DWORD>(i);
        saved = SaveItemOrder();
    }
    CString text;
    text.Format(missing == 1 ? "The album \"%s\" was damaged: 1 item it lists has no record in "
                               "the file and was removed from the album."
                             : "The album \"%s\" was damaged: %ld items it lists have no record "
                               "in the file and were removed from the album.",
        LPCTSTR(DisplayablePath(m_strPathName)), static_cast<long>(missing));
    // A read-only album skips the block above and keeps saved at TRUE, so this sentence appears
    // only when a save was tried and failed.
    if (!saved)
        text += " The mended list could not be written: File > Repair mends the file.";
    AppMessageBox(GetFrameWindow(), text, MB_OK | MB_ICONEXCLAMATION);
}

void CAlbumDoc::Rescan(DWORD checkFiles, BOOL noRestart)
{
    // Set before any stored path is resolved or looked up: ResolveItemPath and FindItem both move
    // paths between this root and the item root, and CheckItemFiles below depends on that.
    m_currentRoot = GetPathRoot(m_strPathName);
    LoadStoredItems();
    // A damaged album says so once at its open, and File > Repair mends its list.
    if (ItemsMissingAtLastLoad() > 0 && !(m_pStorage && m_pStorage->GetDamage() != 0))
        RepairItemList(ItemsMissingAtLastLoad());
    // Files the program moved while the album was closed: before the files are checked, so
    // that their items are not taken for missing.
    FollowRecordedFileRenames();
    // With noRestart set, the file check and the folder watch are left out, but following renames,
    // the start-up synchronisation and the keyword index still run.
    if (!noRestart)
        CheckItemFiles(checkFiles);
    if (m_settings.sync && m_settings.sync->onAlbumStart)
        SynchronizeOnStart();
    if (!noRestart)
        StartMonitoring();
    // The keyword pick lists are filled from the index, which follows the items from here on.
    // The items were just read, each one's words entered as it was mapped: the set is the
    // items' own unless something else changed them meanwhile.
    if (m_pStorage)
        m_keywordIndex.StartKeywordIndex(TRUE);
}

void CAlbumDoc::CloseContents()
{
    // Stops the keyword thread and writes the list while the storage is still held; the
    // mosaic close then stops the watch through StopMonitoring.
    m_keywordIndex.SaveKeywords();
    m_keywordIndex.Forget();
    CMosaicDoc::CloseContents();
}

BOOL CAlbumDoc::WriteItem(CBaseItem* item)
{
    const BOOL written = CMosaicDoc::WriteItem(item);
    // The index is told only after a successful write, so a failed one does not make it read the
    // items again for nothing.
    if (written)
        m_keywordIndex.ItemsChanged();
    return written;
}

BOOL CAlbumDoc::StoreItem(CBaseItem* item)
{
    const BOOL stored = CMosaicDoc::StoreItem(item);
    if (stored)
        m_keywordIndex.ItemsChanged();
    return stored;
}

// ---- the maintenance engines --------------------------------------------------------------------

namespace {
ImportFilterOpener& InstalledImportOpener()
{
    // A static inside the function is built on first use, so an opener can be installed from
    // another file's start-up code without depending on the order in which globals are
    // constructed. The setter and the getter both reach the same object through this reference.
    static ImportFilterOpener opener;
    return opener;
}

// Set once when the library starts, read by every album window's thread.
std::atomic<ISlideShowMedia*> g_slideShowMedia { nullptr };
} // namespace

void SetAlbumSlideShowMedia(ISlideShowMedia* media)
{
    // Only the pointer is kept and nothing here releases it, so the object has to outlive every
    // album window that may ask for it.
    g_slideShowMedia.store(media);
}

ISlideShowMedia* CAlbumDoc::GetSlideShowMedia()
{
    return g_slideShowMedia.load();
}

void SetImportFilterOpener(ImportFilterOpener opener)
{
    InstalledImportOpener() = std::move(opener);
}

void CAlbumDoc::StartMonitoring()
{
    if (m_pStorage && !m_strPathName.IsEmpty())
        m_albumSync.StartMonitoring(GetFrameWindow());
}

void CAlbumDoc::StopMonitoring()
{
    m_albumSync.StopMonitoring();
}

BOOL CAlbumDoc::OnFolderChangeNotice()
{
    // The flag turns away a notice that arrives while an earlier one is still being handled, so
    // synchronisations do not nest. FALSE comes back when the notice is refused or when the run's
    // result is not 0; only a run that gives 0 counts as handled.
    if (m_handlingNotice || IsBusy() || !m_pStorage)
        return FALSE;
    m_handlingNotice = 1;
    const int result = Synchronise(TRUE, FALSE);
    m_handlingNotice = 0;
    return result == 0;
}

void CAlbumDoc::SynchronizeOnStart()
{
    Synchronise(TRUE, TRUE);
}

int CAlbumDoc::Synchronise(BOOL silent, BOOL allFolders, IMaintenanceProgress* progress)
{
    if (!m_pStorage || !m_settings.sync)
        return 0;
    int result = 0;
    // The result travels out through the captured variable because InBatch carries only a BOOL,
    // and that BOOL decides whether the views get the general display hint.
    InBatch([&] {
        result = m_albumSync.Synchronise(
            GetFrameWindow(), m_settings.sync->initialValues, silent, allFolders, progress);
        return FALSE; // the run tells the views itself
    });
    return result;
}

void CAlbumDoc::StartKeywordIndex()
{
    m_keywordIndex.StartKeywordIndex();
}

void CAlbumDoc::StopKeywordIndex()
{
    m_keywordIndex.StopKeywordIndex();
}

const ImportFilterOpener& GetImportFilterOpener()
{
    return InstalledImportOpener();
}

BOOL CAlbumDoc::ImportFrom(IImportDataSource& source, IFieldsMapper* mapper,
    IDataConflictResolver* resolver, IMaintenanceProgress* progress)
{
    // Checked before the batch starts, so a refused import neither disturbs the views nor makes
    // the keyword index read the items again. Restore and Merge begin with the same test.
    if (!m_pStorage || IsStorageReadOnly())
        return FALSE;
    return InBatch([&] {
        CAlbumRestore restore(*this, GetFrameWindow(), progress, mapper, resolver);
        return restore.Import(source);
    });
}

BOOL CAlbumDoc::Backup(const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options,
    IMaintenanceProgress* progress)
{
    // There is no test for a writable album here, unlike in Restore and Merge, so a read-only
    // album is not turned away.
    CAlbumBackup backup(*this, GetFrameWindow(), progress);
    return backup.Backup(items, options);
}

BOOL CAlbumDoc::PrepareForCD(const CArray<CImageItem*, CImageItem*>& items,
    const CBackupOptions& options, IMaintenanceProgress* progress)
{
    CAlbumBackup backup(*this, GetFrameWindow(), progress);
    return backup.PrepareForCD(items, options);
}

BOOL CAlbumDoc::Restore(const CRestoreOptions& options, BOOL restoreSettings,
    IMaintenanceProgress* progress, IFieldsMapper* mapper, IDataConflictResolver* resolver)
{
    if (!m_pStorage || IsStorageReadOnly())
        return FALSE;
    return InBatch([&] {
        CAlbumRestore restore(*this, GetFrameWindow(), progress, mapper, resolver);
        return restore.Restore(options, restoreSettings);
    });
}

BOOL CAlbumDoc::Merge(const CRestoreOptions& options, IMaintenanceProgress* progress,
    IFieldsMapper* mapper, IDataConflictResolver* resolver)
{
    if (!m_pStorage || IsStorageReadOnly())
        return FALSE;
    return InBatch([&] {
        CAlbumRestore restore(*this, GetFrameWindow(), progress, mapper, resolver);
        return restore.Merge(options);
    });
}

int CAlbumDoc::ChangeImagePath(const CRelinkOptions& options,
    const CArray<CImageItem*, CImageItem*>* items, LPCTSTR initialRoot, LPCTSTR newRoot)
{
    if (!m_pStorage || IsStorageReadOnly())
        return 0;
    int changed = 0;
    InBatch([&] {
        // The leading :: reaches the free function that the member of the same name hides. The
        // command passes a null list unless the dialog's scope is 1, and null stands for all
        // items. Returning changed > 0 makes InBatch refresh the views only when at least one path
        // was altered.
        changed = ::ChangeImagePath(*this, options, items, initialRoot, newRoot);
        return changed > 0;
    });
    return changed;
}

int CAlbumDoc::DetectBrokenLinks(IMaintenanceProgress* progress)
{
    if (!m_pStorage)
        return 0;
    return ::DetectBrokenLinks(*this, GetFrameWindow(), progress);
}

CImageItem* CAlbumDoc::NewLink()
{
    if (!m_pStorage || IsStorageReadOnly())
        return nullptr;
    return ::NewLink(*this);
}

BOOL CAlbumDoc::ShowItemInFolder(CImageItem* item)
{
    if (!item)
        return FALSE;
    CString resolved;
    // The dialog-free helper gets the path where the file is now, which in a read-only album can
    // differ from the stored one in m_path.
    ResolveItemPath(resolved, LPCTSTR(item->m_path));
    return ::ShowItemInFolder(item, GetFrameWindow(), resolved);
}

BOOL CAlbumDoc::InBatch(const std::function<BOOL()>& run)
{
    // When updates are off already, both BeginUpdate and EndUpdate are left out, so a run started
    // inside another batch does not end the outer one early. The display hint goes out after
    // EndUpdate, once the views accept updates again.
    const BOOL batch = IsUpdateEnabled();
    if (batch)
        BeginUpdate();
    const BOOL result = run();
    if (batch)
        EndUpdate();
    // Once the run's items are all in the map, the keyword index reads them again.
    m_keywordIndex.ItemsChanged();
    if (result)
        Notify(nullptr, kHintDisplayChanged, 0);
    return result;
}

void CAlbumDoc::GetAllItems(CArray<CImageItem*, CImageItem*>& items)
{
    // The album's order: by order position, ties in map order.
    CPtrArray all;
    // The list passed in is added to, not emptied first. With map order A at 5, B at 2 and C at 5,
    // the items are appended as B, A, C.
    CMosaicDoc::GetAllItems(all);
    std::vector<CImageItem*> sorted;
    for (INT_PTR i = 0; i < all.GetSize(); ++i)
        sorted.push_back(static_cast<CImageItem*>(all[i]));
    std::stable_sort(sorted.begin(), sorted.end(),
        [](CImageItem* a, CImageItem* b) { return a->m_orderPosition < b->m_orderPosition; });
    for (CImageItem* item : sorted)
        items.Add(item);
}

void CAlbumDoc::ForEachItemKeywords(const std::function<void(const CString&)>& f)
{
    // The map's order, under the document lock (document lock first, then the item's).
    ForEachItem([&](CImageItem* item) {
        CString text;
        {
            // The item's lock covers only the copying of the text; it is released before the
            // callback runs, so the callback works on its own copy. The document lock is still
            // held during the callback, which therefore should be short.
            std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
            text = item->m_fields.keywords;
        }
        f(text);
    });
}

BOOL CAlbumDoc::StoreItem(CImageItem* item)
{
    // The cast and the class name pick the base version directly, past the override above, which
    // would tell the index before the item is in the map. The index is told once at the end
    // instead.
    if (!item || !CMosaicDoc::StoreItem(static_cast<CBaseItem*>(item)))
        return FALSE;
    // FindItem hands over a reference, and Adopt takes it without adding another, so it is
    // released when this function returns.
    auto mapped = ComPtr<CImageItem>::Adopt(CMosaicDoc::FindItem(item->m_path));
    BOOL listed = TRUE;
    // True both when the path is not mapped yet and when another object holds it; either way the
    // item just written takes the place and the order is saved. An item that was already mapped
    // skips this and gives TRUE.
    if (mapped.Get() != item) {
        MapItem(item);
        item->m_dirty = 0; // just written
        // A record the item order does not name is not in the album when it next opens: the
        // caller counts such an item as not stored.
        listed = SaveItemOrder();
    }
    // Told once the item is in the map, where the keyword index looks for it.
    m_keywordIndex.ItemsChanged();
    return listed;
}

void CAlbumDoc::RemapItem(CImageItem* item, LPCTSTR oldPath)
{
    if (!item)
        return;
    // Held from the lookup to the new mapping, so no thread that takes the lock finds the item
    // absent in between.
    std::lock_guard<std::recursive_mutex> lock(m_docLock);
    const ComPtr<CImageItem> keep(item); // while it is out of the map
    ComPtr<CImageItem> mapped;
    // The old key is removed only if it still leads to this very item. If another item has taken
    // that path meanwhile, its entry has to stay.
    if (oldPath && m_items.Lookup(ItemKey(oldPath), mapped) && mapped == item)
        UnmapItem(oldPath);
    // Mapping can change the mark, and moving an item to another key is no reason to write it or
    // to forget a pending write, so the earlier value is put back.
    const BOOL wasDirty = item->m_dirty;
    MapItem(item);
    item->m_dirty = wasDirty;
}

void CAlbumDoc::RelinkItem(CImageItem* item, LPCTSTR newPath)
{
    if (!item || !newPath || !*newPath)
        return;
    // The path has to be set first, since OnItemPathChanged receives only the item and can learn
    // the new path from nowhere else. A null or empty path leaves the item as it was.
    item->SetPath(newPath);
    OnItemPathChanged(item);
}

int CAlbumDoc::FollowRecordedFileRenames()
{
    if (!m_pStorage || IsStorageReadOnly() || IsAlbumManagerDocument())
        return 0;
    return FollowRecordedRenames(*this);
}

void CAlbumDoc::ReloadItems()
{
    // The short form of Rescan: the root and the items are read again, but files are not checked
    // and neither the synchronisation nor the folder watch is started.
    m_currentRoot = GetPathRoot(m_strPathName);
    LoadStoredItems(TRUE);
    m_keywordIndex.ItemsChanged();
}

// ---- where items live ---------------------------------------------------------------------------

void CAlbumDoc::ResolveItemPath(CString& out, LPCTSTR path)
{
    // A writable album gives the stored path back unchanged. In a read-only one with item root
    // "/media/a" and current root "/mnt/cd", "/media/a/p/1.jpg" resolves to "/mnt/cd/p/1.jpg",
    // while a path outside the item root comes back as stored.
    out = path ? path : "";
    if (!out.IsEmpty() && IsStorageReadOnly())
        out = ResolveReadOnlyItemPath(path, m_settings.itemRoot, m_currentRoot);
}

CString ResolveReadOnlyItemPath(LPCTSTR stored, LPCTSTR itemRoot, LPCTSTR currentRoot)
{
    CString moved;
    const CString path = stored ? stored : "";
    if (MovePathToRoot(path, itemRoot ? itemRoot : "", currentRoot ? currentRoot : "", moved))
        return moved;
    return path;
}

CImageItem* CAlbumDoc::FindItem(LPCTSTR path)
{
    if (!path || !*path)
        return nullptr;
    // The path as given is tried first, so an exact match wins over one found by moving roots. The
    // item found carries a reference that the caller must take over, as RemoveFiles and RemoveItem
    // do with Adopt.
    if (CImageItem* found = CMosaicDoc::FindItem(path))
        return found;
    // A path on the album's current root names the item stored under the item root.
    CString moved = path;
    if (!MovePathToRoot(path, m_currentRoot, m_settings.itemRoot, moved))
        ReplacePathRoot(moved, m_settings.itemRoot);
    // When neither way of moving the path altered it, a second lookup would only repeat the first,
    // so the answer is null straight away.
    return moved == path ? nullptr : CMosaicDoc::FindItem(moved);
}

// ---- the item directory -------------------------------------------------------------------------

LONG CAlbumDoc::BuildItemDirectory(CDWordArray& ids, BOOL* oneToOne)
{
    // Fills the list so that an item's id stands at its order position, with 0 for a gap. Ids 7 at
    // position 0 and 9 at position 2 give 7, 0, 9; a further id 5 at position 2 is inserted before
    // the 9, giving 7, 0, 5, 9. The return value is the highest position, here 2, or -1 for an
    // album without items, and not the length of the list.
    ids.RemoveAll();
    LONG highest = -1;
    BOOL alone = TRUE;
    // An item at a position taken already: the place of one of them is not its position.
    std::vector<bool> taken;
    if (oneToOne)
        taken.reserve(static_cast<size_t>(GetItemCount()));
    ForEachItem([&](CImageItem* item) {
        const INT_PTR p = static_cast<INT_PTR>(item->m_orderPosition);
        if (oneToOne) {
            if (static_cast<size_t>(p) >= taken.size())
                taken.resize(static_cast<size_t>(p) + 1, false);
            // Positions are tracked apart from the ids because an insertion shifts the later ones:
            // in 7, 0, 5, 9 slot 3 is filled though no item has position 3. One repeat is enough
            // to make the answer FALSE for good.
            alone = alone && !taken[static_cast<size_t>(p)];
            taken[static_cast<size_t>(p)] = true;
        }
        if (p < ids.GetSize()) {
            if (ids[p] != 0)
                ids.InsertAt(p, item->m_id);
            else
                ids[p] = item->m_id;
        } else {
            const INT_PTR old = ids.GetSize();
            ids.SetSize(p + 1);
            // The slots skipped over must hold 0, because the test above takes anything else for
            // an id and would insert instead of filling the gap.
            for (INT_PTR i = old; i < p; ++i)
                ids[i] = 0;
            ids[p] = item->m_id;
        }
        highest = std::max<LONG>(highest, static_cast<LONG>(p));
    });
    if (oneToOne)
        *oneToOne = alone;
    return highest;
}

LONG CAlbumDoc::HighestOrderPosition()
{
    LONG highest = -1;
    ForEachItem([&](CImageItem* item) {
        highest = std::max<LONG>(highest, static_cast<LONG>(item->m_orderPosition));
    });
    return highest;
}

void CAlbumDoc::FillFromFile(
    CImageItem* item, const ListedFile* listed, CRemovableVolumeLookup* volumes)
{
    CString resolved;
    ResolveItemPath(resolved, LPCTSTR(item->m_path));
    WIN32_FIND_DATA data {};
    // A scan that has already listed the folder passes what it read, which saves looking the file
    // up again. If there is no listing and the file is not found, the item keeps the time and size
    // it had.
    if (listed) {
        item->m_fileTime = listed->writeTime;
        item->m_fileSize = listed->size;
    } else if (FindFileData(resolved, &data)) {
        item->m_fileTime = data.ftLastWriteTime;
        item->m_fileSize = data.nFileSizeLow;
    }
    DWORD serial = 0;
    CString label;
    // A lookup object passed in is asked in place of the free function, so a caller with many
    // files can share one. Without an answer the serial and label stay as they were.
    if (volumes ? volumes->GetRemovableVolumeInfo(resolved, &serial, &label)
                : GetRemovableVolumeInfo(resolved, &serial, &label)) {
        item->SetVolumeSerial(serial);
        item->SetVolumeLabel(label);
    }
    item->m_albumFile = IsAlbumFile(item->m_path) ? 1 : 0;
}

// ---- categories from folder names ---------------------------------------------------------------

BOOL CAlbumDoc::AddCategoriesFromFolders(CImageItem* item, LPCTSTR below)
{
    CString rest;
    const CString folder = GetFileFolder(item->m_path);
    if (below && *below) {
        // A scan's "category for each subfolder": the folders the person picked the scan
        // from (and every folder above it) are where the pictures were looked for, not what
        // they show; only the subfolders under it name categories.
        CString base = below;
        while (base.GetLength() > 1 && base[base.GetLength() - 1] == '/')
            base = base.Left(base.GetLength() - 1);
        // The slash at the end keeps "/photos2" from counting as below "/photos". A picture
        // directly in "/photos" gets no category, since its folder is not longer than the prefix.
        const CString prefix = base == "/" ? base : base + "/";
        if (folder.GetLength() > prefix.GetLength() && folder.Left(prefix.GetLength()) == prefix)
            rest = folder.Mid(prefix.GetLength());
    } else {
        GetPathWithoutRoot(folder, rest);
        if (folder == GetPathRoot(folder))
            rest.Empty();
    }
    DWORD highest = 0;
    for (POSITION pos = m_categoryMap.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        m_categoryMap.GetNextAssoc(pos, key, value);
        // New ids continue from the highest one in use, so a number freed in the middle is not
        // given out again here.
        highest = std::max(highest, CategoryIdOf(value));
    }
    BOOL created = FALSE;
    CString name;
    int start = 0;
    // The name grows with each level: for the rest "2020/Rome" the item gets "_2020" and then
    // "_2020_Rome", so a "Rome" under another year is a category of its own. The last field sets
    // start to the length plus 1, which ends the loop, and an empty rest ends after one pass
    // without a category.
    while (start <= rest.GetLength()) {
        int end = rest.Find('/', start);
        if (end < 0)
            end = rest.GetLength();
        const CString field = rest.Mid(start, end - start);
        start = end + 1;
        if (field.IsEmpty())
            continue;
        name += "_";
        name += field;
        void* value = nullptr;
        DWORD id = 0;
        if (m_categoryMap.Lookup(name, value)) {
            id = CategoryIdOf(value);
        } else {
            id = ++highest;
            m_categoryMap.SetAt(name, reinterpret_cast<void*>(static_cast<DWORD_PTR>(id)));
            m_categoryNames.Add(name);
            created = TRUE;
        }
        // An item scanned again may hold the category already, and its list of ids is to name each
        // one once.
        BOOL has = FALSE;
        for (INT_PTR i = 0; i < item->m_fields.categoryIds.GetSize() && !has; ++i)
            has = item->m_fields.categoryIds[i] == id;
        if (!has)
            item->m_fields.categoryIds.Add(id);
        m_layout.layoutChanged = 1;
        m_writeCategories = 1;
    }
    return created;
}

void CAlbumDoc::FinishCategoriesFromFolders(BOOL changed)
{
    // AddCategoriesFromFolders changes only the map and the names in memory and returns whether it
    // created any, so a caller can add categories for many items and have them saved here once.
    // The views and other listeners are told either way.
    if (changed && m_pStorage)
        m_pStorage->SaveCategories(m_categoryMap, m_categoryNames);
    Notify(nullptr, kHintCategoriesChanged, 0);
    Broadcast(kBroadcastCategoriesChanged);
}

// ---- removing and checking ----------------------------------------------------------------------

BOOL CAlbumDoc::RemoveFiles(const CStringArray& paths)
{
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(FindItem(paths[i])));
        if (!item)
            continue;
        // An id of 0 marks an item without a record in the storage, so there is nothing to delete
        // and it only leaves the map.
        if (m_pStorage && item->m_id != 0) {
            m_pStorage->DeleteItem(item->m_id);
            m_pStorage->DeleteThumbnail(item->m_id);
        }
        // The item's own path is the map key; the path asked for may differ, since FindItem also
        // matches a path on the current root. The reference held in item keeps that string alive
        // while the map lets go of it.
        UnmapItem(item->m_path);
    }
    return SaveItemOrder();
}

void CAlbumDoc::UnmapItem(LPCTSTR path)
{
    CMosaicDoc::UnmapItem(path);
    m_keywordIndex.ItemsChanged();
}

void CAlbumDoc::RemoveItem(LPCTSTR path)
{
    auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(FindItem(path)));
    if (!item)
        return;
    // Sent while the item is still mapped and referenced, so that a view can use the pointer to
    // drop it from its display. Afterwards the order is saved without it.
    Notify(nullptr, kHintItemRemoved, reinterpret_cast<DWORD_PTR>(item.Get()));
    UnmapItem(item->m_path);
    SaveItemOrder();
    m_keywordIndex.ItemsChanged();
}

void CAlbumDoc::CheckItemFiles(BOOL check)
{
    if (!check)
        return;
    ForEachItem([&](CImageItem* item) {
        CString path;
        ResolveItemPath(path, LPCTSTR(item->m_path));
        std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
        WIN32_FIND_DATA data {};
        if (!FindFileData(path, &data)) {
            // The item stays: its file may come back (a disc, a share).
            item->m_dirty = 1;
            item->SetThumbnailBitmap(nullptr);
            // All bits set serves as a stamp meaning no known cover, so that an album file which
            // comes back is compared as changed and gets a new thumbnail.
            item->m_albumStamp = static_cast<DWORD>(-1);
            item->m_madeThumbnail = 0;
            item->m_thumbFailed = 0;
            // Leaves only the function called for this item; the walk goes on with the next one.
            return;
        }
        BOOL changed = FALSE;
        // An item that is itself an album is judged by its cover, not by time and size, so writing
        // to that album without changing its cover leaves the thumbnail alone.
        if (item->m_albumFile) {
            CString name;
            const DWORD cover = GetAlbumCoverId(path, name);
            if (cover != item->m_albumStamp) {
                item->m_dirty = 1;
                item->SetThumbnailBitmap(nullptr);
                item->m_albumStamp = cover;
                changed = TRUE;
            }
        } else if (!FileMatchesTimeAndSize(path, item->m_fileSize, item->m_fileTime)) {
            item->m_dirty = 1;
            m_layout.layoutChanged = 1;
            item->ClearMetadata();
            item->SetThumbnailBitmap(nullptr);
            // The new time and size are kept so that the next check finds the file matching and
            // does not clear the metadata again.
            item->m_fileTime = data.ftLastWriteTime;
            item->m_fileSize = data.nFileSizeLow;
            changed = TRUE;
        }
        if (changed) {
            // Both flags are cleared together: the thumbnail no longer counts as made, and an
            // earlier failure does not stop a new try with the changed file.
            item->m_madeThumbnail = 0;
            item->m_thumbFailed = 0;
        }
    });
}

// ---- commands ---------------------------------------------------------------------------------

void CAlbumDoc::OnUpdateWhenWritable(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsStorageReadOnly());
}

void CAlbumDoc::OnUpdateFromClipboard(CCmdUI* pCmdUI)
{
    // The read-only test comes first because the clipboard handler looks at what can be acquired,
    // not at whether this album may be written.
    if (IsStorageReadOnly())
        pCmdUI->Enable(FALSE);
    else
        OnUpdateAcquireClipboard(pCmdUI);
}

void CAlbumDoc::OnUpdateDetectBrokenLinks(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemCount() > 0);
}

void CAlbumDoc::OnUpdateSendAlbum(CCmdUI* pCmdUI)
{
    // The album manager's own handler answers for it.
    if (IsAlbumManagerDocument())
        pCmdUI->ContinueRouting();
    else
        pCmdUI->Enable(TRUE);
}

void CAlbumDoc::OnImportCommand()
{
    Import();
}

// ---- settings and small answers -----------------------------------------------------------------

const CMosaicDoc::KindSettings& CAlbumDoc::GetKindSettings() const
{
    static const KindSettings kAlbum { "Album", 0x30000, { 0, 4, 5, 0 } };
    return kAlbum;
}

void CAlbumDoc::LoadFieldMasks()
{
    if (!m_pStorage)
        return;
    // Read into a scratch object so that only the field masks are taken over; the other settings
    // in memory, which may hold unsaved changes, stay as they are.
    DocumentSettings stored(1);
    if (m_pStorage->LoadSettings(stored))
        m_settings.fieldMasks.Copy(stored.fieldMasks);
}

DWORD CAlbumDoc::GetDefaultDropEffect(DWORD keyState)
{
    // The values are the OLE drop effects copy (1), move (2) and link (4). Control is tested
    // first, so with Control and Shift both held the drop copies, and with neither it links.
    if (keyState & MK_CONTROL)
        return 1;
    return (keyState & MK_SHIFT) ? 2 : 4;
}

void CAlbumDoc::CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths)
{
    CMosaicDoc::CollectPaths(ownPaths, items, itemPaths);
    if (ownPaths && !m_strPathName.IsEmpty())
        ownPaths->Add(m_strPathName);
}

void CAlbumDoc::ResetFoundItems(BOOL keepIds)
{
    // The panes' found filter is always cleared; keepIds only decides whether the list of found
    // items survives for a later use.
    for (auto& pane : m_layout.panes)
        pane.foundFilterB = 0;
    if (!keepIds)
        m_settings.foundItems.RemoveAll();
}

CString CAlbumDoc::JoinCategoryNames()
{
    return JoinNames(m_categoryNames);
}

CString CAlbumDoc::JoinCustomFieldNames()
{
    return JoinNames(m_settings.customFieldNames);
}

BOOL CAlbumDoc::HasCustomField(LPCTSTR name)
{
    if (!name)
        return FALSE;
    for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i) {
        if (m_settings.customFieldNames[i].CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

namespace {
// The two spare layout words of a data-entry kind (2, 3, 0, 1 in word order); -1 for others.
int DataEntryWord(DWORD kind)
{
    // Each kind owns two neighbouring words, the label width first and the data width after it:
    // kind 1 gives 6, so its widths are in words 6 and 7. The kind is unsigned, so the one test
    // against 3 keeps the index within the table.
    static constexpr int kFirstWord[4] = { 4, 6, 0, 2 };
    return kind > 3 ? -1 : kFirstWord[kind];
}
} // namespace

BOOL CAlbumDoc::GetDataEntryLayout(DWORD kind, DWORD& labelWidth, DWORD& dataWidth)
{
    const int word = DataEntryWord(kind);
    // An unknown kind returns before the widths are touched, so the caller's preset values remain
    // valid as defaults.
    if (word < 0)
        return FALSE;
    labelWidth = m_layout.spare[word];
    dataWidth = m_layout.spare[word + 1];
    return TRUE;
}

void CAlbumDoc::SetDataEntryLayout(DWORD kind, DWORD labelWidth, DWORD dataWidth)
{
    const int word = DataEntryWord(kind);
    if (word < 0)
        return;
    m_layout.spare[word] = labelWidth;
    m_layout.spare[word + 1] = dataWidth;
}

BOOL CAlbumDoc::GetAlbumNameFromFile(LPCTSTR albumPath, CString& name)
{
    return ReadAlbumName(albumPath, name);
}

BOOL CAlbumDoc::SetAlbumNameInFile(LPCTSTR albumPath, LPCTSTR name)
{
    return ::SetAlbumNameInFile(albumPath, name);
}
