// album/mosaic_document.h
//
// CMosaicDoc: the document of every thumbnail collection window, a folder shown as a mosaic
// or (through CAlbumDoc) an album. It keeps the collection's items in a map, borrows the one
// shared CAlbumStorage of its folder or album from the master window, loads and saves the
// stored items, their order and the document's streams, and tells its views about changes
// through view hints only.
//
// Item keys keep the case of the path (the file system tells names apart by case): a folder
// mosaic maps each item under its file name, an album under its full path.
//
// Locks: the document lock guards the item map; it may be held while an item's lock is taken,
// never the reverse. The storage is called outside it except where noted.
//
// The folder listing, the folder watch, the thumbnail maker and the thumbnail saver are
// engines of their own; the document calls them through the virtual hooks marked "engine
// hook" below and answers the rescans as their IMosaicFolderDocument.
//
// The document's state is held by collaborators that own it: the items, their lock and the
// current item by a CMosaicItemMap (mosaic_item_map.h), the storage and how it came by a
// CMosaicStorageBinding (mosaic_storage_binding.h), the category vocabulary by a
// CMosaicCategories (mosaic_categories.h). The members m_items, m_docLock, m_pStorage,
// m_categoryMap and m_categoryNames name their parts as the album family's documents read
// them. The operations live in files by job: mosaic_document.cpp (loading, saving, thumbnails,
// reloads, settings), mosaic_exchange.cpp (items changed elsewhere, the vocabulary that
// travels with items, collecting), mosaic_found_lists.cpp, mosaic_pane_settings.cpp,
// mosaic_customize.cpp, mosaic_find.cpp.
#pragma once

#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/field_document.h"
#include "album/folder_watch.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "album/mosaic_categories.h"
#include "album/mosaic_item_map.h"
#include "album/mosaic_storage_binding.h"
#include "core/broadcast_codes.h"
#include "core/corva_doc.h"
#include "core/view_hints.h"
#include "platform/ole/com_ptr.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CThumbnailSaver;
struct AcquireWizardRun;
struct FolderBatchEntry;

// What the hints about one path carry (kHintAlbumRenamed: a new name; kHintAlbumCoverChanged and
// kHintFocusPath: a value).
struct PathText {
    LPCTSTR path;
    LPCTSTR text;
};
struct PathValue {
    LPCTSTR path;
    DWORD value;
};

// What kHintItemMark carries: an item's new bookmark value.
struct ItemMark {
    DWORD value;
    CImageItem* item;
};
// UpdateItem and TransferItemData: bit 1 the image adjustments, bit 2 the field block
// (UpdateItem: bit 0 the raw development).

// Commands of the menus the document fills.
constexpr UINT kCommandSortFieldFirst = 36648;
constexpr UINT kCommandNoSavedResults = 36904;
constexpr UINT kCommandSavedResultsFirst = 36905;
constexpr UINT kCommandNoSavedOrder = 37007;
constexpr UINT kCommandSavedOrderFirst = 37008;

// UpdateItem: what to take over from the changed item.
constexpr DWORD kUpdateRawSettings = 1; // bit 0: the MRW and CRW development, as they stand
constexpr DWORD kUpdateAdjustments = 2; // bit 1
constexpr DWORD kUpdateFields = 4; // bit 2

// "From Sca&nner..." and "&Select Scanner..." of the mosaic and album documents.
constexpr UINT kCommandTwain = 36443;
constexpr UINT kCommandTwainBatch = 33439;
constexpr UINT kCommandFromCamera = 37137;
constexpr UINT kCommandTwainSource = 33441;
// "From &Clipboard" of the same.
constexpr UINT kCommandFromClipboard = 36880;

// What the Customize dialog shows and edits of a document and its window layout. The
// colours are in the dialog's order: background, text, numbers, grid, selected text.
struct CustomizeValues {
    struct Pane {
        DWORD viewStyle = 0;
        DWORD showName = 1;
        DWORD showNumber = 1;
        DWORD thumbStyle = 5;
        DWORD drawGrid = 1;
        DWORD showStates = 1;
    };
    DWORD windowKind = 2;
    DWORD activePane = 1;
    DWORD layoutCode = 0x10000;
    UINT thumbWidth = 80;
    UINT thumbHeight = 80;
    DWORD compression = 0;
    BOOL setDefault = FALSE;
    BOOL sync = FALSE;
    COLORREF colors[5] = {};
    Pane panes[4];
};

// Runs the Customize dialog over the values for the frame; IDOK when the user took them. The
// layer of the dialog installs it; without one the Customize command is disabled.
using CustomizeDialogHook = INT_PTR (*)(CWnd* parent, CustomizeValues& values);
void SetCustomizeDialogHook(CustomizeDialogHook hook);
CustomizeDialogHook GetCustomizeDialogHook();

// The Customize command of the mosaic documents.
constexpr UINT kCommandCustomizeMosaic = 32811;

// The document is also the maker of its own item kind for every reader of item records (its
// storage, dropped or pasted records).
class CMosaicDoc : public CCorvaDoc,
                   public IFieldDocument,
                   public IMosaicFolderDocument,
                   public IItemCreator {
    DECLARE_DYNCREATE(CMosaicDoc)
    DECLARE_MESSAGE_MAP()
public:
    CMosaicDoc();
    // mode 0 a folder mosaic, 1 the album family (selects the field masks of the settings).
    explicit CMosaicDoc(int mode);
    ~CMosaicDoc() override;

    // ---- the item map ---------------------------------------------------------------------
    // The map takes one reference; an item already mapped under the key is released and
    // replaced, the same item mapped again is left as it is. The item is marked dirty.
    void MapItem(CImageItem* item) override;
    void UnmapItem(LPCTSTR path) override;
    // The key of an item path: the file name (folder mosaic) or the full path (album).
    virtual CString ItemKey(LPCTSTR path);
    // Every item, AddRef'ed (the caller releases them), in map order.
    void GetAllItems(CPtrArray& items) override;
    int GetItemCount() override;
    void ReleaseAllItems();
    CImageItem* GetCurrentItem() const { return m_itemMap.GetCurrentItem(); }
    void SetCurrentItem(CImageItem* item) { m_itemMap.SetCurrentItem(item); }

    // ---- storage --------------------------------------------------------------------------
    // Gives back the storage held, then borrows the path's; FALSE when none came.
    BOOL OpenStorage(LPCTSTR path, BOOL readOnly);
    // Gives back the storage held, then opens the path's as the document's own, lent to no
    // other document: for a process that has no master window to borrow from (the screen
    // saver's settings). FALSE when it cannot be opened (GetStorageOpenResult says why).
    BOOL OpenOwnStorage(LPCTSTR path, BOOL readOnly);
    CAlbumStorage* GetStorage() const { return m_pStorage; }
    CAlbumStorage* GetStorage() override { return m_pStorage; }
    // LoadContents then borrows the storage for reading only.
    void SetOpenReadOnly(BOOL readOnly) { m_storageBinding.SetOpenReadOnly(readOnly); }
    // Why the last OpenStorage got nothing (S_OK after one that worked).
    HRESULT GetStorageOpenResult() const { return m_storageBinding.GetOpenResult(); }
    BOOL LoadDocData();
    // Reads the stored items into the map. keepUnchanged: the views first store the edits they
    // hold; a mapped item whose record was read or written by the last load and is unchanged
    // since (neither written nor deleted since) stays as it is, with any unsaved changes, only
    // put at its place in the stored list: a reload after adding a few items to a large album
    // reads those few. listed (with keepUnchanged): the item list the map stands for, each
    // mapped item that has an id at its order position there and no id listed twice, as a
    // batch that built and saved the list knows; when the stored list is that one, only the
    // records changed since the last load are looked at, not every mapped item.
    BOOL LoadStoredItems(BOOL keepUnchanged = FALSE, const CDWordArray* listed = nullptr);
    // How many mapped or read items the last LoadStoredItems looked at (what it cost beside
    // reading the list).
    INT_PTR ItemsLookedAtByLastLoad() const { return m_lastLoadLooked; }
    // How many ids of the stored list the last whole LoadStoredItems found no record of (a
    // damaged file): those items are not in the document, and the list it saves next leaves
    // them out.
    INT_PTR ItemsMissingAtLastLoad() const { return m_lastLoadMissing; }
    // Each FALSE when a write failed: the caller tells the person or puts it in its result.
    BOOL SaveItemOrder() override;
    BOOL SaveDocData();
    BOOL SaveAllItems();

    // ---- batches and reloads ----------------------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    BOOL IsUpdateEnabled() const { return m_updateEnabled != 0; }
    void Reload(BOOL reset, DWORD rescanFlag, BOOL notifyMore);
    BOOL IsReloading() const { return m_reloading != 0; }

    // ---- settings -------------------------------------------------------------------------
    DocumentSettings& GetSettings() { return m_settings; }
    CWindowLayout& GetWindowLayout() { return m_layout; }
    DWORD GetColor(int index) const; // 0 ColorBk .. 4 ColorGrid
    void SetColor(int index, DWORD color);
    CMapStringToPtr& GetCategoryMap() { return m_categoryMap; }
    CStringArray& GetCategoryNames() { return m_categoryNames; }
    void SetWriteCategories(BOOL on) { m_writeCategories = on; }
    void SetWriteFoundList(BOOL on) { m_writeFoundList = on; }
    void SetDisplayName(LPCTSTR name) { m_displayName = name; }
    // Takes over another document's current root, custom field names, categories and field
    // masks (item records then read the same in both).
    void CopyDescriptorsFrom(const CMosaicDoc& source);
    const CString& GetGivenPath() const { return m_givenPath; }

    // ---- CDocument and CCorvaDoc operations -------------------------------------------------
    // Keeps the given path (its case too); registers the window in the open-window list.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    // The name SetPathName shows in the title: the display name, else the given path.
    virtual CString GetTitleName() { return m_displayName.IsEmpty() ? m_givenPath : m_displayName; }
    void UpdateItem(CBaseItem* item, LPCTSTR albumPath, DWORD what) override;
    void ReleaseStorage() override;
    // The base's answer, then, when the thumbnail quality option changed (or force), every
    // thumbnail is to be made again: kBroadcastThumbnailsReset, the engine hook,
    // kHintDisplayChanged.
    void OnOptionsChanged(DWORD force) override;
    // Offers the paste to the views (kHintQueryPaste) until one takes it.
    void Paste() override;
    void SaveThumbnailSettings() override;
    void GetFieldMasks(FieldMaskSet** out) override { *out = &m_settings.fieldMasks; }
    CImageItem* CreateItem() override { return new CImageItem; }
    // The same item kind for the engines, which hold the document as const.
    CImageItem* CreateItem() const override { return const_cast<CMosaicDoc*>(this)->CreateItem(); }
    DWORD GetKindFamily() override { return 1; }
    DWORD GetDocumentKind() override { return 2; }
    DWORD GetDefaultDropEffect(DWORD keyState) override;
    void CloseContents() override;
    void CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths) override;
    DWORD IsBrowser() override { return m_browser; }
    // A stored file name joined to the document's folder; a path with a '/' unchanged.
    void ResolveItemPath(CString& out, LPCTSTR path) override;
    BOOL IsEditField(DWORD fieldId) override;
    void LoadSettings() override;
    void SaveSettings() override;
    // The item mapped under the path's key, AddRef'ed, or null.
    CImageItem* FindItem(LPCTSTR path) override;

    // ---- IMosaicFolderDocument --------------------------------------------------------------
    const CString& GetPathName() const override { return CDocument::GetPathName(); }
    void SetLayoutModified() override { m_layout.layoutChanged = 1; }
    BOOL IsLayoutModified() const { return m_layout.layoutChanged != 0; }
    // A new item (no id yet) is given one as it is written.
    BOOL WriteItem(CImageItem* item) override { return StoreItem(item); }
    // What another open document of the file's folder keeps of it, AddRef'ed, or null.
    CImageItem* GetItemForFile(LPCTSTR path) override;

    // ---- the mosaic family's own operations ---------------------------------------------------
    // Engine hook (folder watch): starts watching the document's folder; notices go to the
    // frame's window (nothing starts for a document without a frame).
    virtual void StartMonitoring();
    // Engine hook (folder watch): stops the watch and waits for its thread.
    virtual void StopMonitoring();
    BOOL IsMonitoring() const { return m_folderWatch.IsMonitoring(); }
    // The views clear it while they copy or move files into the folder themselves.
    void SetMonitorNotify(BOOL on);
    // Engine hook (folder listing and rescan): lists the folder and brings the item map in
    // line with it (new files mapped, gone files dropped, the order saved unless
    // keepOrder). Answers FALSE, changing nothing, when the folder cannot be listed (as
    // distinct from an empty folder), so that stored item data is never dropped for a
    // folder that is only out of reach.
    virtual BOOL RefillFromFolder(DWORD rescanFlag, BOOL keepOrder);
    // The frame's answer to the folder watch's notice: with the document not busy, the live
    // refresh inside a batch of item changes, and kHintFolderContentsChanged when it changed
    // anything. A notice that arrives while one is handled does nothing. TRUE when items
    // changed.
    virtual BOOL OnFolderChangeNotice();
    // Engine hook (thumbnails): every thumbnail is to be made again (size, compression or
    // quality changed); the pictures stay shown until then.
    virtual void MarkThumbnailsForRemaking();
    // New thumbnail settings took effect: kBroadcastThumbnailsReset, the saver started, the batch
    // ended.
    virtual void OnThumbnailSettingsApplied();
    // Engine hook (thumbnails): starts the thumbnail saver thread (a document with a storage
    // that is not a browser's).
    virtual void StartThumbnailSaver();
    // Engine hook (thumbnails): stops the saver's thread and writes its queue, then the
    // thumbnails that still wait (items marked thumbnail-dirty).
    virtual void StopThumbnailSaver();
    // Hands an item's new thumbnail to the saver thread; without one running it is written at
    // once.
    void QueueThumbnailSave(CImageItem* item);
    // Makes sure the item has a thumbnail of at most cx x cy: the stored copy when it was made
    // with the document's settings, else the item's file (mustExist: an album item's picture
    // only when its file is there). stopEvent (may be null) ends loading early; allowPreview
    // lets an embedded preview serve. The movie arguments are the movie frame grabber's.
    // TRUE when the item has a bitmap afterwards.
    virtual BOOL MakeThumbnail(CImageItem* item, DWORD cx, DWORD cy, BOOL mustExist,
        HANDLE stopEvent, BOOL allowPreview, DWORD movieArg1 = 0, DWORD movieArg2 = 0);
    virtual BOOL IsStorageReadOnly();
    BOOL ContainsItem(CBaseItem* item);
    virtual BOOL WriteItem(CBaseItem* item);
    virtual BOOL LoadContents();
    virtual void ClearFoundItems();
    virtual void SaveFieldMasks();
    virtual BOOL GetStoragePath(CString& out);
    virtual BOOL StoreItem(CBaseItem* item);
    virtual void LoadFieldMasks();
    virtual void UpdateTitle(LPCTSTR name);
    virtual void ReloadItem(CImageItem* item);
    virtual LPCTSTR GetSoundFolder() { return nullptr; }
    virtual void SetExtraValue(DWORD value) { m_extraValue = value; }
    virtual void ReloadCategories();
    virtual void RemoveItem(LPCTSTR path) { (void)path; }
    virtual void GetPath(CString& out) { out = m_strPathName; }
    virtual void Rescan(DWORD flags, BOOL keepStopped);
    virtual void SaveContents();
    // FALSE in the album family: an album keeps its file when it has no items.
    virtual BOOL DeletesEmptyStorage() { return TRUE; }
    // Whether items may be dropped or pasted into the document (the album manager without an
    // album shown takes none).
    virtual BOOL AcceptsItems() { return TRUE; }

    // ---- items changed elsewhere ----------------------------------------------------------------
    // The item (mapped here, already carrying its new path) got another file: another item of
    // that path is dropped (kHintItemRemoved), the item is mapped under its new key, written, and
    // its thumbnail remade when its file is there (else it is marked missing); kHintItemRelinked
    // and kHintCurrentItem.
    void OnItemPathChanged(CImageItem* item);
    // TRUE when no other item is mapped under path, or the user agreed to replace its link.
    BOOL ConfirmReplaceLink(LPCTSTR path, CImageItem* item);
    // The bookmark of the item of path (kBroadcastItemMark); kHintItemMark; the item written.
    void SetItemMark(LPCTSTR path, DWORD value);
    void NotifyItemMark(DWORD value, CImageItem* item);
    // Carries the items' data (what: bit 1 adjustments, bit 2 fields) to the document of the
    // folder or album their files were copied or moved into; consumes one reference of each.
    void TransferItemData(
        const CPtrArray& items, LPCTSTR targetPath, BOOL targetIsAlbum, DWORD what, BOOL skipSelf);

    // ---- categories and custom fields that travel with items ------------------------------------
    // Appends the parts of the default category names ("Date|Location").
    static void LoadDefaultCategoryNames(CStringArray& names);
    // The map and names rebuilt in the list's order; stream "Cats" written.
    void SetCategories(const CStringArray& names, const CDWordArray& ids);
    DWORD GetMaxCategoryId() const;
    // The record's category ids from its chosen category names (unknown names skipped).
    void ResolveCategoryIds(ItemInitialValues& record) const;
    // Appends the names of the item's category ids (nothing in the parking document).
    void ExportCategoryNames(const CImageItem* item, CStringArray& names);
    // The items carry their own category and custom field names (they come from many albums,
    // as in the parking album or a search result), not this document's.
    virtual BOOL ItemsCarryNames() { return IsParkingDocument(); }
    INT_PTR GetCustomFieldCount() const { return m_settings.customFieldNames.GetSize(); }
    BOOL GetCustomFieldName(CString& out, INT_PTR index) const;
    // The item carries the document's custom field names, so a receiver maps values by name.
    void ExportFieldNames(CImageItem* item) const;
    // Custom field names (when the record has none) and the document's categories.
    void ExportFieldVocabulary(ItemInitialValues& record) const;
    // Each value goes to every custom field of its name (case ignored).
    void ImportCustomFieldValues(CStringArray& out, const CMapStringToString& values) const;
    // The names of the fields of a use (the caller deletes the array).
    virtual CStringArray* GetFieldNames(int use);

    // ---- collecting
    // ------------------------------------------------------------------------------ The resolved
    // paths of the items that are not album files, filtered and sorted as the document shows them.
    void GetSortedFileList(CStringArray& out);
    // A batch run over the folder tree: the files of every subfolder at any depth (each with
    // the document of its own folder: the window's that shows it, else one read for the call),
    // then the folder's own; album files are left out, and so is every file whose name the
    // wildcard ("*.*" when empty) does not match. A folder reached twice (through a link) is
    // taken once. Nothing for an album.
    void CollectBatchItems(std::vector<FolderBatchEntry>& out, LPCTSTR wildcard);
    // A new item for a file: its time, size and file information read, added now.
    static CImageItem* NewItemForFile(LPCTSTR path, BOOL album);

    // ---- small queries
    // ----------------------------------------------------------------------------- The frame's
    // active view when it is a mosaic view, else the first view that answers kHintQueryViewStyle
    // with 0 to 3; null without one.
    CView* GetMosaicView();
    // An album: the file name of path; a folder mosaic: path.
    void GetItemName(CString& out, LPCTSTR path);
    // The folder files are copied into: a folder mosaic's path, nothing for an album.
    void GetFolderForTransfer(CString& out);
    virtual void GetDefaultFolder(CString& out);
    SIZE GetThumbnailSize() const;
    SIZE GetCellSize(); // 0 x 0 without a view of pane 1
    DWORD_PTR AskViewsAny(DWORD_PTR param);
    void NotifySelectionMark(DWORD_PTR param, BOOL on);
    // The focused item of the mosaic view, AddRef'ed, or null.
    CImageItem* GetFocusedItem();
    BOOL IsDragSource() const { return m_dragSource != 0; }
    void SetDragSource(BOOL on) { m_dragSource = on ? 1 : 0; }
    BOOL GetStorageFileInfo(CString& workingPath, CString& path, DWORD& serial);

    // ---- found items, saved results and orders ------------------------------------------------
    // The "&Rescan" command: the views rescan (kHintRescan).
    void RequestRescan() { Notify(nullptr, kHintRescan, 0); }
    // Takes the list and marks it to be written.
    void SetFoundList(const CDWordArray& ids);
    const CDWordArray& GetFoundList() const { return m_settings.foundItems; }
    // Under the current saved-results name when there is one (not in a browser), else stream
    // "FOUND"; nothing without a writable storage.
    void SaveFoundList();
    struct FoundFilter {
        DWORD mode = 0; // the document's filter: 0; a pane's: its flag A
        DWORD restrict = 0; // the document's: flag A or B; a pane's: its flag B
        const CDWordArray* list = nullptr; // the found list while it restricts
    };
    void GetFoundItemsFilter(FoundFilter& out);
    // pane: 1, 2, 4 or 8.
    virtual void GetPaneFoundFilter(DWORD pane, FoundFilter& out);
    // The storage's CustomFilters and CustomOrders; without a storage nothing is listed or read
    // and nothing is written. criteria is the search criteria record kept with saved results.
    void ListSavedResults(CStringArray& names);
    BOOL LoadSavedResults(LPCTSTR name, CDWordArray& ids, CObject& criteria);
    BOOL SaveSavedResults(LPCTSTR name, const CDWordArray& ids, CObject& criteria);
    BOOL DeleteSavedResults(LPCTSTR name);
    void ListSavedOrders(CStringArray& names);
    BOOL LoadSavedOrder(LPCTSTR name, CDWordArray& ids);
    BOOL SaveSavedOrder(LPCTSTR name, const CDWordArray& ids);
    BOOL DeleteSavedOrder(LPCTSTR name);
    // The setters also mark the settings changed.
    void SetCurrentOrderName(LPCTSTR name);
    const CString& GetCurrentOrderName() const { return m_settings.currentOrderName; }
    void SetCurrentResultsName(LPCTSTR name);
    const CString& GetCurrentResultsName() const { return m_settings.currentResultsName; }

    // ---- Customize ------------------------------------------------------------------------------
    // The dialog over the document's thumbnails, panes and colours; what it changed is applied:
    // a new layout rebuilds the panes, a pane whose style changed gets a view of that style.
    void OnCustomize();
    // Enabled with the dialog there, for a browser always, else while the window is not docked
    // and not for an album that cannot be written.
    void OnUpdateCustomize(CCmdUI* pCmdUI);
    // Takes the dialog's values; the part of OnCustomize after the dialog's OK.
    void ApplyCustomize(const CustomizeValues& values);

    // ---- Find (mosaic_find.cpp) -----------------------------------------------------------------
    // The search dialog over the document's items, from fresh or from the current criteria;
    // enabled when the search layer is installed and the window shows thumbnails.
    void OnFindNew();
    void OnFindCurrent();
    void OnUpdateFind(CCmdUI* pCmdUI);

    // ---- menus the frame fills when a popup opens ---------------------------------------------
    // One item per field of the sort use with a name (ids from kCommandSortFieldFirst), the
    // field checked that GetMosaicView's view sorts by.
    void BuildSortMenu(HMENU menu) override;
    void BuildSavedResultsMenu(HMENU menu) override;
    void BuildSavedOrdersMenu(HMENU menu) override;

    // ---- pane properties (pane 1, 2, 4 or 8; any other gives 0 and takes nothing) ------------
    // Every setter marks the layout changed; sort field, direction and the found-filter flags
    // are also copied into the settings that filter and sort.
    DWORD GetPaneSortField(DWORD pane);
    void SetPaneSortField(DWORD pane, DWORD value);
    DWORD GetPaneSortDescending(DWORD pane);
    void SetPaneSortDescending(DWORD pane, DWORD value);
    DWORD GetPaneFoundFilterA(DWORD pane);
    void SetPaneFoundFilterA(DWORD pane, DWORD value);
    DWORD GetPaneFoundFilterB(DWORD pane);
    void SetPaneFoundFilterB(DWORD pane, DWORD value);
    DWORD GetPaneTopItem(DWORD pane);
    void SetPaneTopItem(DWORD pane, DWORD value);
    DWORD GetPaneShowThumbNumber(DWORD pane);
    void SetPaneShowThumbNumber(DWORD pane, DWORD value);
    DWORD GetPaneShowThumbName(DWORD pane);
    void SetPaneShowThumbName(DWORD pane, DWORD value);
    DWORD GetPaneDrawGrid(DWORD pane);
    void SetPaneDrawGrid(DWORD pane, DWORD value);
    DWORD GetPaneShowStates(DWORD pane);
    void SetPaneShowStates(DWORD pane, DWORD value);
    DWORD GetPaneThumbStyle(DWORD pane); // 2 without such a pane
    void SetPaneThumbStyle(DWORD pane, DWORD value);
    void SetPaneViewStyle(DWORD pane, DWORD value);

    // The label and data widths of the data-entry kinds (0 all custom fields, 1 all EXIF
    // fields, 2 custom, 3 EXIF), section "DlgItemData"; FALSE for another kind.
    virtual BOOL GetDataEntryLayout(DWORD kind, DWORD& labelWidth, DWORD& dataWidth);
    virtual void SetDataEntryLayout(DWORD kind, DWORD labelWidth, DWORD dataWidth);

    // ---- IFieldDocument ---------------------------------------------------------------------
    BOOL IsAlbumDocument() const override { return m_mode != 0; }
    const CStringArray& GetCustomFieldNames() const override { return m_settings.customFieldNames; }
    BOOL GetCategoryName(DWORD id, CString& name) const override;
    // The folder the items of a folder mosaic live in (the path name).
    CString GetDocumentFolder() const override { return m_strPathName; }

protected:
    // Calls f(CImageItem*) for every mapped item, in map order, under the document lock; f may
    // take item locks (document lock first) but must not change the map.
    template <class F> void ForEachItem(F f) { m_itemMap.ForEach(f); }
    // The registry section of the window kind and its defaults.
    struct KindSettings {
        LPCTSTR section;
        DWORD layoutMosaic;
        DWORD viewStyles[4];
    };
    virtual const KindSettings& GetKindSettings() const;
    // The record of pane bit 1, 2, 4 or 8, or null.
    PaneRecord* PaneOf(DWORD pane);
    // The streams written only while their flags say so: custom fields and music (and, with
    // search, the criteria) after a settings change, the found list, the categories.
    void SaveFlaggedStreams(BOOL withSearch);
    // The frame's window, or null for a document without one.
    HWND GetFrameWindow();
    // Posts a broadcast from the frame; nothing for a document without a frame.
    void Broadcast(DWORD code, LPCTSTR path1 = nullptr, LPCTSTR path2 = nullptr);

    // Told under the document lock, from MapItem and ReleaseAllItems: item entered the map
    // in place of replaced (null when its key was free; the item itself when it was mapped
    // already), and the map was emptied. For what a subclass keeps of its items.
    virtual void ItemEnteredMap(CImageItem* item, CImageItem* replaced) { }
    virtual void ItemMapEmptied() { }
    // Gives the item map at least count buckets (its bucket count only grows).
    void GrowItemMap(INT_PTR count);
    // The mapped items whose records are unchanged since stamp, by ascending id; an id that
    // two mapped items carry is left out.
    std::vector<std::pair<DWORD, CImageItem*>> ItemsUnchangedSince(std::uint64_t stamp);
    // ReleaseStorage without its walk for thumbnails left unwritten: the saver stopped and
    // the storage given back.
    void GiveBackStorage();

    int m_mode = 0;
    // The items by key, their lock and the current item.
    CMosaicItemMap m_itemMap;
    // key -> item; the map holds one reference to each (m_itemMap's entries).
    CMosaicItemMap::Map& m_items = m_itemMap.Entries();
    std::recursive_mutex& m_docLock = m_itemMap.Lock(); // the item map (m_itemMap's lock)
    // The categories that item records are read in and that travel with exported items.
    CMosaicCategories m_categories;
    CMapStringToPtr& m_categoryMap = m_categories.Map(); // name -> id (m_categories')
    CStringArray& m_categoryNames = m_categories.Names(); // the album's order (m_categories')
    DWORD m_writeCategories = 0;
    DWORD m_writeFoundList = 0;
    DWORD m_noStoredContents = 0;
    DWORD m_browser = 0;
    DWORD m_monitorNotify = 1;
    DWORD m_handlingNotice = 0; // the frame's re-entrancy flag of the folder notice
    DWORD m_dragSource = 0;
    DWORD m_updateEnabled = 0;
    DWORD m_viewValue = 0;
    DWORD m_reloading = 0;
    BOOL m_savingAtClose = FALSE; // CloseContents's SaveContents: thumbnails written in its walk
    BOOL m_thumbnailsSavedAtClose = FALSE; // that walk ran: no thumbnail waits any more
    DWORD m_slideshowChanged = 0;
    // The storage worked on, borrowed or the document's own.
    CMosaicStorageBinding m_storageBinding;
    CAlbumStorage*& m_pStorage = m_storageBinding.Pointer(); // null without a storage
    CString m_displayName;
    CString m_givenPath;
    DocumentSettings m_settings;
    DWORD m_extraValue = 0;
    DWORD m_hqThumbs = 0; // the option HQThumbs as the thumbnails were made
    // The album family: the root of the album file's own path, refreshed at every Rescan.
    CString m_currentRoot;
    std::uint64_t m_itemsStamp = 0; // taken as the stored items were last read (0: never)
    INT_PTR m_lastLoadLooked = 0; // see ItemsLookedAtByLastLoad
    INT_PTR m_lastLoadMissing = 0; // see ItemsMissingAtLastLoad
    CFolderWatch m_folderWatch;
    std::unique_ptr<CThumbnailSaver> m_thumbnailSaver; // while the storage is held

    // "From Scanner...": one scanned picture offered to the save dialog in the document folder.
    void OnAcquireOne();
    void OnSelectTwainSource();
    // Both scanner commands wait for the layer that scans.
    void OnUpdateAcquire(CCmdUI* pCmdUI);
    void OnAcquireBatch();
    void OnAcquireCamera();
    void RunAcquireWizard(void (*wizard)(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run));
    void OnUpdateAcquireWizard(CCmdUI* pCmdUI);
    // Makes items of the files an acquisition wizard wrote, with the values and the bookmark
    // it was given; a folder's window finds them when it scans the folder again.
    virtual void AddAcquiredFiles(const AcquireWizardRun& run) { }
    // "From Clipboard": the clipboard's picture offered to the save dialog in the document
    // folder; enabled while the clipboard holds a picture.
    void OnAcquireClipboard();
    void OnUpdateAcquireClipboard(CCmdUI* pCmdUI);
};

// One file of a folder tree's batch run: its item and the document of its folder.
struct FolderBatchEntry {
    ComPtr<CImageItem> item;
    ComPtr<CMosaicDoc> document;
};

// The one-image acquisition behind "From Scanner..." of the mosaic and album documents; the
// image-file layer, which this layer cannot name, installs it at start.
struct MosaicAcquireHooks {
    // Scans one picture for owner and, when one came, runs the save dialog on it starting in
    // folder.
    void (*acquireOne)(HWND owner, LPCTSTR folder);
    // The scanner chooser for owner.
    void (*selectSource)(HWND owner);
    // Takes the clipboard's picture and runs the save dialog on it starting in folder.
    void (*acquireClipboard)(HWND owner, LPCTSTR folder) = nullptr;
    // Whether the clipboard holds a picture that can be taken.
    BOOL (*clipboardReady)() = nullptr;
};
// The hooks installed, or null.
const MosaicAcquireHooks* GetMosaicAcquireHooks();
void SetMosaicAcquireHooks(const MosaicAcquireHooks* hooks);

// One run of an acquisition wizard: what it starts from and what it hands back.
struct AcquireWizardRun {
    CString folder; // where the pictures go
    // An album's values for the items it adds (the wizard's "Set values..." edits them);
    // null for a folder.
    ItemInitialValues* initialValues = nullptr;
    CStringArray pictures; // the files the wizard wrote
    CStringArray sounds; // beside each picture its sound file, empty when none
    BOOL bookmark = FALSE; // the destination page's "Bookmark newly added images"
};

// The acquisition wizards, which batch processing (above this layer) installs.
struct MosaicAcquireWizardHooks {
    // The scanner's batch wizard for doc.
    void (*twainBatch)(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run);
    // The camera wizard.
    void (*camera)(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run);
};
const MosaicAcquireWizardHooks* GetMosaicAcquireWizardHooks();
void SetMosaicAcquireWizardHooks(const MosaicAcquireWizardHooks* hooks);
