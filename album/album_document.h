// album/album_document.h
//
// CAlbumDoc: the document of an album window. An album is one album file that lists items
// anywhere on the user's disks; each stored item keeps the path it had when it was stored.
// The album adds to the mosaic document the rule by which those paths follow an album
// opened read-only from another root, adding files (by path list, by folder scan, one
// acquired file, records of another document), categories made from folder names, removing
// items, checking items against their files, and the settings of section "Album".
//
// A root here is a mount point (the place of a drive letter): the settings' item root is the
// root the items were recorded under, the current root that of the album file's own path.
//
// Folder watch and synchronisation, the keyword index, path repair, backup, restore and merge
// are engines of their own; the album answers them as their IAlbumMaintenanceDoc, calls them
// through the hooks marked "engine hook" and wraps the runs that change many items in its
// batch of item changes.
#pragma once

#include "album/keyword_index.h"
#include "album/maintenance/album_backup.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "album/maintenance/album_restore.h"
#include "album/maintenance/album_sync.h"
#include "album/maintenance/path_repair.h"
#include "album/mosaic_document.h"
#include "core/album_list.h"

#include <functional>
#include <vector>

class CRemovableVolumeLookup;

// How the import reaches a filter's data source: the opener calls import with the source and
// answers its result (FALSE when the user cancelled or no filter could be made). Without one
// installed, the album's own opener runs (OpenChosenImportFilter: the person picks the filter
// and its file); a chooser of another layer, or a test, installs its own.
using ImportFilterOpener
    = std::function<BOOL(HWND owner, const std::function<BOOL(IImportDataSource&)>& import)>;
void SetImportFilterOpener(ImportFilterOpener opener);
// The installed opener; empty when none is.
const ImportFilterOpener& GetImportFilterOpener();

// What the album's maintenance runs see inside its slideshow settings (texture, music,
// playlists): the slideshow layer, which reads its profiles, installs it when the library
// starts. Until then an album answers none and its settings travel whole.
void SetAlbumSlideShowMedia(ISlideShowMedia* media);

class CAlbumDoc : public CMosaicDoc, public IAlbumMaintenanceDoc {
    DECLARE_DYNCREATE(CAlbumDoc)
public:
    CAlbumDoc();
    explicit CAlbumDoc(int mode); // the wallpaper changer's document passes its mode on
    ~CAlbumDoc() override;

    // ---- operations answered by the album ---------------------------------------------------
    // The album's name, marked " (Read only)" when the album takes no edits.
    CString GetTitleName() override;
    BOOL IsAlbum() override { return TRUE; }
    CImageItem* CreateItem() override { return new CAlbumItem; }
    CImageItem* CreateItem() const override { return new CAlbumItem; }
    DWORD GetKindFamily() override { return 2; }
    DWORD GetDocumentKind() override { return 3; }
    void GetSourcePath(CString& out) override { out = m_strPathName; }
    DWORD GetDefaultDropEffect(DWORD keyState) override;
    void CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths) override;
    void CloseContents() override;
    // The stored path; in an album opened read-only, a path under the item root moves to the
    // current root.
    void ResolveItemPath(CString& out, LPCTSTR path) override;
    CString ItemKey(LPCTSTR path) override { return path ? CString(path) : CString(); }
    // The item of the path; failing that, the item of the path moved to the item root.
    CImageItem* FindItem(LPCTSTR path) override;
    // An item leaving the map leaves the keyword index to a rebuild.
    void UnmapItem(LPCTSTR path) override;
    // Engine hook (album folder watch and periodic synchronisation): with the synchronisation
    // settings' Monitoring set and a frame, the watch of the synchronised folders, and the
    // periodic timer on the frame.
    void StartMonitoring() override;
    // Engine hook (album folder watch): stops the watch and the timer.
    void StopMonitoring() override;
    // The frame's answer to the album watch's notice: the silent synchronisation of the
    // folders that changed.
    BOOL OnFolderChangeNotice() override;
    BOOL GetStoragePath(CString& out) override;
    void LoadFieldMasks() override;
    void UpdateTitle(LPCTSTR name) override;
    LPCTSTR GetSoundFolder() override { return m_settings.soundFolder; }
    void RemoveItem(LPCTSTR path) override;
    void GetPath(CString& out) override { out = m_settings.albumName; }
    void Rescan(DWORD checkFiles, BOOL noRestart) override;
    BOOL DeletesEmptyStorage() override { return FALSE; }
    // Borrows the album (read-only when asked with SetOpenReadOnly) and loads it; an album
    // that cannot be opened is reported to the user ("Cannot open the album ...") and left
    // without a storage, never shown as an empty album that takes edits.
    BOOL LoadContents() override;

    // ---- the album's own virtual operations -------------------------------------------------
    virtual void ResetFoundItems(BOOL keepIds);
    virtual BOOL IsAlbumManagerDocument() { return FALSE; }
    // Engine hook (synchronisation): a silent synchronisation of all folders, run by Rescan
    // when the settings ask for one on album start.
    virtual void SynchronizeOnStart();
    // One synchronisation run inside a batch of item changes (command "Synchronize" and the
    // watch's notices); 1 when a run was already in progress, else 0.
    int Synchronise(BOOL silent, BOOL allFolders, IMaintenanceProgress* progress = nullptr);
    // Engine hook (keyword index): stops the keyword thread.
    virtual void StopKeywordIndex();
    // Engine hook (keyword index): starts the keyword thread on demand (it loads the stored
    // list first and then rebuilds the set from the items).
    virtual void StartKeywordIndex();
    void FillKeywordList(HWND listBox) { m_keywordIndex.FillKeywordList(listBox); }
    void GetKeywords(CStringArray& out) { m_keywordIndex.GetKeywords(out); }
    // Waits until the keyword thread finished a rebuild (FALSE after timeoutMs).
    BOOL WaitForKeywords(DWORD timeoutMs) { return m_keywordIndex.WaitForRebuild(timeoutMs); }
    // Whether the keyword set holds exactly the mapped items' words, so that the close writes
    // it without a rebuild (tests).
    BOOL KeywordSetIsWhole() { return m_keywordIndex.IsWhole(); }
    // Engine hook (restore, merge and import): the album's import, run by the command
    // "I&mport...": the opener picks the filter and its file and hands its source to
    // ImportFrom, with the fields mapping and conflict dialogs and the "Import data" progress.
    virtual void Import();
    // Records of an import filter's source, inside a batch of item changes.
    BOOL ImportFrom(IImportDataSource& source, IFieldsMapper* mapper = nullptr,
        IDataConflictResolver* resolver = nullptr, IMaintenanceProgress* progress = nullptr);

    // ---- backup, restore, merge and path repair -----------------------------------------------
    // Each runs on the window's thread with the frame (when there is one) as owner of its
    // messages; the runs that change items are wrapped in a batch of item changes.
    BOOL Backup(const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options,
        IMaintenanceProgress* progress = nullptr);
    BOOL PrepareForCD(const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options,
        IMaintenanceProgress* progress = nullptr);
    BOOL Restore(const CRestoreOptions& options, BOOL restoreSettings,
        IMaintenanceProgress* progress = nullptr, IFieldsMapper* mapper = nullptr,
        IDataConflictResolver* resolver = nullptr);
    BOOL Merge(const CRestoreOptions& options, IMaintenanceProgress* progress = nullptr,
        IFieldsMapper* mapper = nullptr, IDataConflictResolver* resolver = nullptr);
    // The merge dialog preset with the album file sourcePath (the last merged one for the
    // command, a dropped album in the album manager), then the merge it asks for.
    void MergeAlbumFile(LPCTSTR sourcePath);
    // "Change Image Path" on the given items (all of them when null); how many changed.
    int ChangeImagePath(const CRelinkOptions& options,
        const CArray<CImageItem*, CImageItem*>* items, LPCTSTR initialRoot, LPCTSTR newRoot);
    // "Detect Broken Links": the number of items flagged.
    int DetectBrokenLinks(IMaintenanceProgress* progress = nullptr);
    // "New Link": the placeholder item with a reference for the caller, or null.
    CImageItem* NewLink();
    // Opens an explorer window at the item's file (asking for its disc when needed).
    virtual BOOL ShowItemInFolder(CImageItem* item);

    // ---- IAlbumMaintenanceDoc -----------------------------------------------------------------
    CAlbumStorage* GetAlbumStorage() override { return m_pStorage; }
    const CString& GetPathName() const override { return CDocument::GetPathName(); }
    DocumentSettings& GetDocumentSettings() override { return m_settings; }
    CWindowLayout& GetWindowLayout() override { return m_layout; }
    CMapStringToPtr& GetCategoryMap() override { return m_categoryMap; }
    CStringArray& GetCategoryNames() override { return m_categoryNames; }
    CStoredBlob& GetSlideShowSettings() override { return m_slideShow; }
    // The installed reading of the album's slideshow settings (SetAlbumSlideShowMedia).
    ISlideShowMedia* GetSlideShowMedia() override;
    void GetAllItems(CArray<CImageItem*, CImageItem*>& items) override;
    void ForEachItemKeywords(const std::function<void(const CString&)>& f) override;
    using CMosaicDoc::GetAllItems;
    void ResolveItemPath(LPCTSTR storedPath, CString& resolved) override
    {
        ResolveItemPath(resolved, storedPath);
    }
    // Each write and store of an item also tells the keyword index.
    BOOL WriteItem(CBaseItem* item) override;
    BOOL StoreItem(CBaseItem* item) override;
    // Gives a new item its id, writes it and maps it.
    BOOL StoreItem(CImageItem* item) override;
    using CMosaicDoc::StoreItem;
    BOOL WriteItem(CImageItem* item) override { return CMosaicDoc::WriteItem(item); }
    using CMosaicDoc::WriteItem;
    void RemapItem(CImageItem* item, LPCTSTR oldPath) override;
    // The path changes as a relink from the views does (OnItemPathChanged): re-keyed, written,
    // its mark and thumbnail brought up to date and shown again.
    void RelinkItem(CImageItem* item, LPCTSTR newPath) override;
    // The renames the program made since this album last looked (FollowRecordedRenames), when
    // the album takes edits; how many items changed.
    int FollowRecordedFileRenames();
    BOOL SaveItemOrder() override { return CMosaicDoc::SaveItemOrder(); }
    void Notify(CView* sender, DWORD code, DWORD_PTR param) override
    {
        CCorvaDoc::Notify(sender, code, param);
    }
    void PostBroadcast(DWORD code, LPCTSTR path) override { Broadcast(code, path); }
    BOOL ScanFolder(
        LPCTSTR folder, BOOL recurse, LPCTSTR filter, ItemInitialValues& initialValues) override
    {
        return ScanFolder(folder, recurse, filter, &initialValues);
    }
    void ReloadItems() override;
    BOOL MakeThumbnail(CImageItem* item, DWORD cx, DWORD cy) override
    {
        return CMosaicDoc::MakeThumbnail(item, cx, cy, FALSE, nullptr, FALSE);
    }
    using CMosaicDoc::MakeThumbnail;

    // ---- commands: each is enabled while the album takes edits --------------------------------
    void OnUpdateWhenWritable(CCmdUI* pCmdUI);
    void OnUpdateFromClipboard(CCmdUI* pCmdUI);
    void OnUpdateDetectBrokenLinks(CCmdUI* pCmdUI);
    void OnUpdateSendAlbum(CCmdUI* pCmdUI);
    void OnImportCommand();
    void OnAddFilesCommand();
    void OnChangeImagePathCommand();
    void OnUpdateWhenStored(CCmdUI* pCmdUI);
    void OnSetupCommand();
    void OnSynchronizeCommand();
    void OnDetectBrokenLinksCommand();
    void OnNewLinkCommand();
    void OnSendAlbumCommand();
    void OnBackupCommand();
    void OnPrepareCDCommand();
    void OnRestoreCommand();
    void OnMergeCommand();
    // File > Repair: enabled while the album is open read-only for damage (CAlbumStorage::
    // GetDamage); writes it anew and says how many records it kept and could not keep.
    void OnUpdateRepair(CCmdUI* pCmdUI);
    void OnRepairCommand();

    // ---- the new-album wizard ---------------------------------------------------------------
    // The wizard on this document (its categories and custom fields are the wizard's); on
    // Finish the settings take its values and albumPath the new album file's path. The short
    // form has the location page alone; scan, when given, presets and receives the folder to
    // fill the album from. TRUE only for Finish.
    BOOL RunNewAlbumWizard(
        HWND owner, BOOL shortForm, LPCTSTR name, CString& albumPath, struct NewAlbumScan* scan);

    // ---- adding, removing, checking ---------------------------------------------------------
    // Each path not yet in the album becomes an item after the highest order position in
    // use; TRUE when anything was added. listed, when given, receives the item list saved
    // when the map stands for it (see LoadStoredItems), and is left empty otherwise.
    BOOL AddFiles(
        const CStringArray& paths, const ItemInitialValues* initial, CDWordArray* listed = nullptr);
    // The files of the folder matching filter whose type is known (album files count),
    // then, with recurse, those of every subfolder; TRUE when anything was added. listed as
    // AddFiles gives it. Categories from folders come from the subfolders under folder only.
    BOOL ScanFolder(LPCTSTR folder, BOOL recurse, LPCTSTR filter, const ItemInitialValues* initial,
        CDWordArray* listed = nullptr);
    // The folder scan as the "Add Files" command runs it: the owner disabled, a batch of item
    // changes, the stored items reloaded, and when anything came kHintDisplayChanged and
    // kBroadcastAlbumChanged.
    BOOL ScanFolderWithProgress(
        HWND owner, LPCTSTR folder, BOOL recurse, LPCTSTR filter, const ItemInitialValues* initial);
    // One acquired file, mapped but not stored (the next SaveContents writes it); kHintItemAdded.
    // FALSE when the path is already in the album.
    BOOL AddFileItem(LPCTSTR path, const ItemInitialValues* initial,
        const CStringArray* fieldValues, LPCTSTR soundPath, BOOL bookmark);
    void AddAcquiredFiles(const AcquireWizardRun& run) override;
    // Records of another document stored into this album (not mapped); folder, when given,
    // is joined before each source path.
    void AddItemRecords(const CPtrArray& items, LPCTSTR folder);
    // FALSE when the shortened item order could not be written.
    BOOL RemoveFiles(const CStringArray& paths);
    void CheckItemFiles(BOOL check);
    // Categories made from the folder names of the item's path (below, when given: only from
    // those of its folders that lie under below); TRUE when a category was new.
    BOOL AddCategoriesFromFolders(CImageItem* item, LPCTSTR below = nullptr);
    // The categories stream, kHintCategoriesChanged and kBroadcastCategoriesChanged after
    // categories from folders.
    void FinishCategoriesFromFolders(BOOL changed);

    CString JoinCategoryNames();
    CString JoinCustomFieldNames();
    BOOL HasCustomField(LPCTSTR name);
    // The album keeps the widths with its window layout, in the album file.
    BOOL GetDataEntryLayout(DWORD kind, DWORD& labelWidth, DWORD& dataWidth) override;
    void SetDataEntryLayout(DWORD kind, DWORD labelWidth, DWORD dataWidth) override;

    const CString& GetCurrentRoot() const { return m_currentRoot; }
    void SetCancel(BOOL cancel) { m_settings.cancel = cancel ? 1 : 0; }

    static BOOL GetAlbumNameFromFile(LPCTSTR albumPath, CString& name);
    static BOOL SetAlbumNameInFile(LPCTSTR albumPath, LPCTSTR name);

protected:
    // The item directory rebuilt from the mapped items by their order positions; the
    // highest position in use comes back (-1 when there are no items). oneToOne, when given:
    // TRUE when each item stands at its own position (none shares one).
    LONG BuildItemDirectory(CDWordArray& ids, BOOL* oneToOne = nullptr);
    // The highest order position in use (-1 when there are no items), without the directory.
    LONG HighestOrderPosition();
    // AddFileItem with the new item's order position given: a batch of acquired files finds
    // the highest position once.
    BOOL AddFileItemAt(DWORD position, LPCTSTR path, const ItemInitialValues* initial,
        const CStringArray* fieldValues, LPCTSTR soundPath, BOOL bookmark);
    // What the folder listing read of a file (through a link, of the file it leads to): Add
    // Files gives the item these rather than asking the file system again.
    struct ListedFile {
        FILETIME writeTime {};
        DWORD size = 0; // the low 32 bits, as the item keeps it
    };
    // The paths ScanFolder adds: the folder's known files by name, then with recurse each
    // subfolder's by name, until the run is cancelled. listedFiles, when given, receives
    // what the listing read of each, in the order of the paths.
    void ListFolderFiles(LPCTSTR folder, BOOL recurse, LPCTSTR filter, CStringArray& files,
        std::vector<ListedFile>* listedFiles = nullptr);
    // The item's file time and size (listed: what a listing read of its file, taken as it
    // stands), its volume when removable (volumes: a lookup kept for a run of files) and
    // whether it is an album.
    void FillFromFile(CImageItem* item, const ListedFile* listed = nullptr,
        CRemovableVolumeLookup* volumes = nullptr);
    // AddFiles with what a listing read of each path (listedFiles, in the order of the paths)
    // when it gives it; categoryBase, when given, is the scanned folder whose subfolders
    // alone name the categories from folders.
    BOOL AddListedFiles(const CStringArray& paths, const std::vector<ListedFile>* listedFiles,
        const ItemInitialValues* initial, CDWordArray* listed, LPCTSTR categoryBase);
    void ReportOpenFailure();
    // After an open that found the album damaged: says what, and that it is read-only.
    void ReportDamage();
    // After a load that found ids of the stored list without a record: the list is saved
    // without them (unless the album is read-only) and the person told how many were lost.
    void RepairItemList(INT_PTR missing);
    // Section "Album", pane layout 0x30000, view styles 0, 4, 5, 0.
    const KindSettings& GetKindSettings() const override;
    // The keyword index follows the map.
    void ItemEnteredMap(CImageItem* item, CImageItem* replaced) override
    {
        m_keywordIndex.ItemMapped(item, replaced);
    }
    void ItemMapEmptied() override { m_keywordIndex.MapEmptied(); }
    // The album's item changes of a maintenance run: batch begun before, ended after, and
    // the views told the items changed when the run answered TRUE.
    BOOL InBatch(const std::function<BOOL()>& run);
    // The views' chosen items, each once, with a reference the caller releases.
    void CollectChosenItems(CArray<CImageItem*, CImageItem*>& chosen);
    void RunBackupCommand(BOOL cd);

    CStoredBlob m_slideShow; // the SLIDESHOW stream as loaded
    CKeywordIndex m_keywordIndex { *this };
    CAlbumSync m_albumSync { *this };

    DECLARE_MESSAGE_MAP()
};

// Command ids of the album document.
constexpr UINT kCommandAddFiles = 32898;
constexpr UINT kCommandAlbumSetup = 32809;
constexpr UINT kCommandChangeImagePath = 36430;
constexpr UINT kCommandSendAlbum = 36438;
constexpr UINT kCommandDetectBrokenLinks = 36544;
constexpr UINT kCommandNewLink = 36545;
constexpr UINT kCommandRestore = 36642;
constexpr UINT kCommandMerge = 36645;
constexpr UINT kCommandImport = 36647;
constexpr UINT kCommandSynchronize = 37145;
constexpr UINT kCommandBackup = 36641;
constexpr UINT kCommandPrepareCD = 36643;
constexpr UINT kCommandNewAlbum = 32874;
constexpr UINT kCommandRepairAlbum = 37190;

// An album document outside any window (reference count 1; release it).
CAlbumDoc* NewAlbumDoc();

// Where an item of an album opened read-only lives when the album is reached under another
// root than the one its items were recorded under (a disc read in another drive): a stored
// path under itemRoot moved to currentRoot; any other path as stored.
CString ResolveReadOnlyItemPath(LPCTSTR stored, LPCTSTR itemRoot, LPCTSTR currentRoot);

// Stores the records into the album file through a document made for this alone; an album
// that cannot be opened is reported with Retry and Cancel. FALSE when nothing was stored.
BOOL LinkItemsToAlbumFile(LPCTSTR albumPath, const CPtrArray& items, HWND owner, LPCTSTR folder);
// The album file as the one attachment of a new message in the desktop's mail program; a
// missing file is told to the owner instead. TRUE when the mail program took it.
BOOL SendAlbumByMail(HWND owner, LPCTSTR albumPath);

// Removes the records of the paths (the album's stored item paths) from the album file; FALSE
// when the album could not be opened.
BOOL RemoveItemsFromAlbumFile(LPCTSTR albumPath, const CStringArray& paths);

// The link-to-album command of a view: the items go to the parking album (command 37117,
// its file made when missing) or to the album the command map names, and every window is
// told (kBroadcastAlbumChanged). folder: the folder mosaic the items come from (their paths are
// names in it), null or empty for items that carry full paths.
void LinkItemsToAlbum(HWND owner, LPCTSTR folder, const AlbumCommandMap& commands,
    const CPtrArray& items, DWORD commandId);

// Text of a path fit to show: bytes that are not UTF-8 become U+FFFD (the path itself is
// never changed).
CString DisplayablePath(LPCTSTR path);
