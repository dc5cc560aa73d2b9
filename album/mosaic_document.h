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
// The folder listing, the folder watch and the thumbnail saver are engines of their own; the
// document calls them through the virtual hooks marked "engine hook" below, which do the
// least that keeps the document whole until those engines are wired in.
#pragma once

#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/field_document.h"
#include "core/corva_doc.h"

#include <mutex>

// View hints of the mosaic family (ViewHint codes; the views' answers are theirs).
constexpr DWORD kHintAlbumGone = 2; // param 0: the album file disappeared
constexpr DWORD kHintRescan = 4;
constexpr DWORD kHintDisplayChanged = 5; // also: items were added
constexpr DWORD kHintReloadFinished = 6;
constexpr DWORD kHintCategoriesChanged = 10;
constexpr DWORD kHintCustomFieldsChanged = 11;
constexpr DWORD kHintSetupOpening = 17;
constexpr DWORD kHintReloadStarts = 20;
constexpr DWORD kHintEndUpdate = 21;
constexpr DWORD kHintBeginUpdate = 22;
constexpr DWORD kHintAlbumSettingsChanged = 23;
constexpr DWORD kHintCollectChosenItems = 25; // param: CPtrArray* the views fill, AddRef'ed
constexpr DWORD kHintAlbumRenamed = 30;
constexpr DWORD kHintItemAdded = 33;
constexpr DWORD kHintItemRemoved = 46;
constexpr DWORD kHintStopViewWork = 51;
constexpr DWORD kHintReloadMore = 60;
constexpr DWORD kHintContentsClosing = 64;
constexpr DWORD kHintQueryPaste = 48; // a view answers non-zero when it took the paste

// Broadcast codes the mosaic family sends through the master window.
constexpr DWORD kBroadcastAlbumRenamed = 10;
constexpr DWORD kBroadcastItemsAdded = 19;
constexpr DWORD kBroadcastCategoriesChanged = 23;
constexpr DWORD kBroadcastFieldMasksChanged = 26;
constexpr DWORD kBroadcastThumbnailsReset = 27;
constexpr DWORD kBroadcastCustomFieldsChanged = 29;

// UpdateItem: what to take over from the changed item.
constexpr DWORD kUpdateAdjustments = 2; // bit 1
constexpr DWORD kUpdateFields = 4; // bit 2

class CMosaicDoc : public CCorvaDoc, public IFieldDocument {
    DECLARE_DYNCREATE(CMosaicDoc)
public:
    CMosaicDoc();
    // mode 0 a folder mosaic, 1 the album family (selects the field masks of the settings).
    explicit CMosaicDoc(int mode);
    ~CMosaicDoc() override;

    // ---- the item map ---------------------------------------------------------------------
    // The map takes one reference; an item already mapped under the key is released and
    // replaced, the same item mapped again is left as it is. The item is marked dirty.
    void MapItem(CImageItem* item);
    void UnmapItem(LPCTSTR path);
    // The key of an item path: the file name (folder mosaic) or the full path (album).
    virtual CString ItemKey(LPCTSTR path);
    // Every item, AddRef'ed (the caller releases them), in map order.
    void GetAllItems(CPtrArray& items);
    INT_PTR GetItemCount();
    void ReleaseAllItems();
    CImageItem* GetCurrentItem() const { return m_pCurrentItem; }
    void SetCurrentItem(CImageItem* item) { m_pCurrentItem = item; }

    // ---- storage --------------------------------------------------------------------------
    // Gives back the storage held, then borrows the path's; FALSE when none came.
    BOOL OpenStorage(LPCTSTR path, BOOL readOnly);
    CAlbumStorage* GetStorage() const { return m_pStorage; }
    // LoadContents then borrows the storage for reading only.
    void SetOpenReadOnly(BOOL readOnly) { m_openReadOnly = readOnly; }
    // Why the last OpenStorage got nothing (S_OK after one that worked).
    HRESULT GetStorageOpenResult() const { return m_storageOpenResult; }
    BOOL LoadDocData();
    BOOL LoadStoredItems();
    void SaveItemOrder();
    void SaveDocData();
    void SaveAllItems();

    // ---- batches and reloads ----------------------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    BOOL IsUpdateEnabled() const { return m_updateEnabled != 0; }
    void Reload(BOOL reset, DWORD rescanFlag, BOOL notifyMore);
    BOOL IsReloading() const { return m_reloading != 0; }

    // ---- settings -------------------------------------------------------------------------
    DocumentSettings& GetSettings() { return m_settings; }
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
    // thumbnail is to be made again: broadcast 27, the engine hook, hint 5.
    void OnOptionsChanged(DWORD force) override;
    // Offers the paste to the views (query 48) until one takes it.
    void Paste() override;
    void SaveThumbnailSettings() override;
    void GetFieldMasks(FieldMaskSet** out) override { *out = &m_settings.fieldMasks; }
    CImageItem* CreateItem() override { return new CImageItem; }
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
    CBaseItem* FindItem(LPCTSTR path) override;

    // ---- the mosaic family's own operations ---------------------------------------------------
    // Engine hook (folder watch): starts watching the document's folder. Does nothing yet.
    virtual void StartMonitoring() { }
    // Engine hook (folder watch): stops the watch and waits for its thread. Does nothing yet.
    virtual void StopMonitoring() { }
    // Engine hook (folder listing and rescan): lists the folder and brings the item map in
    // line with it (new files mapped, gone files dropped, the order saved unless
    // keepOrder). Must answer FALSE, changing nothing, when the folder cannot be listed (as
    // distinct from an empty folder), so that stored item data is never dropped for a
    // folder that is only out of reach. Today: answers TRUE and changes nothing.
    virtual BOOL RefillFromFolder(DWORD rescanFlag, BOOL keepOrder);
    // Engine hook (thumbnails): drops every item's thumbnail so that the views make it again
    // (options or sizes changed). Today: frees the bitmaps in memory.
    virtual void MarkThumbnailsForRemaking();
    // New thumbnail settings took effect: broadcast 27, the saver started, the batch ended.
    virtual void OnThumbnailSettingsApplied();
    // Engine hook (thumbnails): starts the thumbnail saver thread. Does nothing yet.
    virtual void StartThumbnailSaver() { }
    // Engine hook (thumbnails): writes the saver's queue and stops its thread. Today it
    // writes the thumbnails that wait (items marked thumbnail-dirty) directly.
    virtual void StopThumbnailSaver();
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

    // ---- IFieldDocument ---------------------------------------------------------------------
    BOOL IsAlbumDocument() const override { return m_mode != 0; }
    const CStringArray& GetCustomFieldNames() const override { return m_settings.customFieldNames; }
    BOOL GetCategoryName(DWORD id, CString& name) const override;
    // The folder the items of a folder mosaic live in (the path name).
    CString GetDocumentFolder() const override { return m_strPathName; }

protected:
    // Calls f(CImageItem*) for every mapped item, in map order, under the document lock; f may
    // take item locks (document lock first) but must not change the map.
    template <class F> void ForEachItem(F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        for (POSITION pos = m_items.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            m_items.GetNextAssoc(pos, key, value);
            f(static_cast<CImageItem*>(value));
        }
    }
    // The registry section of the window kind and its defaults.
    struct KindSettings {
        LPCTSTR section;
        DWORD layoutMosaic;
        DWORD viewStyles[4];
    };
    virtual const KindSettings& GetKindSettings() const;
    // The streams written only while their flags say so: custom fields and music (and, with
    // search, the criteria) after a settings change, the found list, the categories.
    void SaveFlaggedStreams(BOOL withSearch);
    // The frame's window, or null for a document without one.
    HWND GetFrameWindow();
    // Posts a broadcast from the frame; nothing for a document without a frame.
    void Broadcast(DWORD code, LPCTSTR path1 = nullptr, LPCTSTR path2 = nullptr);
    // Makes items of the document's kind for the storage's reader.
    class ItemMaker : public IItemCreator {
    public:
        explicit ItemMaker(CMosaicDoc* doc)
            : m_doc(doc)
        {
        }
        CImageItem* CreateItem() const override { return m_doc->CreateItem(); }

    private:
        CMosaicDoc* m_doc;
    };

    int m_mode = 0;
    CMapStringToPtr m_items; // key -> CImageItem*, one reference each
    CMapStringToPtr m_categoryMap; // name -> id
    CStringArray m_categoryNames;
    DWORD m_writeCategories = 0;
    DWORD m_writeFoundList = 0;
    DWORD m_noStoredContents = 0;
    DWORD m_browser = 0;
    DWORD m_monitorNotify = 1;
    DWORD m_dragSource = 0;
    DWORD m_updateEnabled = 0;
    DWORD m_viewValue = 0;
    DWORD m_reloading = 0;
    DWORD m_slideshowChanged = 0;
    CAlbumStorage* m_pStorage = nullptr;
    BOOL m_openReadOnly = FALSE;
    HRESULT m_storageOpenResult = S_OK;
    CString m_displayName;
    CString m_givenPath;
    DocumentSettings m_settings;
    CImageItem* m_pCurrentItem = nullptr; // no reference
    std::recursive_mutex m_docLock; // the item map
    DWORD m_extraValue = 0;
    DWORD m_hqThumbs = 0; // the option HQThumbs as the thumbnails were made
    // The album family: the root of the album file's own path, refreshed at every Rescan.
    CString m_currentRoot;
};
