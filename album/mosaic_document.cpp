// album/mosaic_document.cpp
//
// CMosaicDoc: loading and saving the stored items and streams through its storage, the
// thumbnail saver, update batches, reloads, the settings of section "Mosaic" and the item
// operations shared by the mosaic family. The item map is mosaic_item_map.cpp's, the storage
// binding mosaic_storage_binding.cpp's; the found lists, saved results and orders are in
// mosaic_found_lists.cpp, the panes' settings in mosaic_pane_settings.cpp.
#include "album/mosaic_document.h"

#include "album/album_storage_sharing.h"
#include "album/document_helpers.h"
#include "album/mosaic_find.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "album/thumbnails/thumbnail_saver.h"
#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CMosaicDoc, CCorvaDoc)

BEGIN_MESSAGE_MAP(CMosaicDoc, CCorvaDoc)
ON_COMMAND(kCommandTwain, OnAcquireOne)
ON_UPDATE_COMMAND_UI(kCommandTwain, OnUpdateAcquire)
ON_COMMAND(kCommandTwainSource, OnSelectTwainSource)
ON_UPDATE_COMMAND_UI(kCommandTwainSource, OnUpdateAcquire)
ON_COMMAND(kCommandTwainBatch, OnAcquireBatch)
ON_UPDATE_COMMAND_UI(kCommandTwainBatch, OnUpdateAcquireWizard)
ON_COMMAND(kCommandFromCamera, OnAcquireCamera)
ON_UPDATE_COMMAND_UI(kCommandFromCamera, OnUpdateAcquireWizard)
ON_COMMAND(kCommandFromClipboard, OnAcquireClipboard)
ON_UPDATE_COMMAND_UI(kCommandFromClipboard, OnUpdateAcquireClipboard)
ON_COMMAND(kCommandCustomizeMosaic, OnCustomize)
ON_UPDATE_COMMAND_UI(kCommandCustomizeMosaic, OnUpdateCustomize)
ON_COMMAND(ID_FIND_NEW, OnFindNew)
ON_COMMAND(ID_FIND_CURRENT, OnFindCurrent)
ON_UPDATE_COMMAND_UI(ID_FIND_NEW, OnUpdateFind)
ON_UPDATE_COMMAND_UI(ID_FIND_CURRENT, OnUpdateFind)
END_MESSAGE_MAP()

namespace {

std::atomic<const MosaicAcquireHooks*> g_acquireHooks { nullptr };
std::atomic<const MosaicAcquireWizardHooks*> g_wizardHooks { nullptr };

} // namespace

void SetMosaicAcquireWizardHooks(const MosaicAcquireWizardHooks* hooks)
{
    g_wizardHooks = hooks;
}

const MosaicAcquireWizardHooks* GetMosaicAcquireWizardHooks()
{
    return g_wizardHooks;
}

void SetMosaicAcquireHooks(const MosaicAcquireHooks* hooks)
{
    g_acquireHooks = hooks;
}

const MosaicAcquireHooks* GetMosaicAcquireHooks()
{
    return g_acquireHooks;
}

void CMosaicDoc::OnAcquireOne()
{
    const MosaicAcquireHooks* hooks = g_acquireHooks;
    if (!hooks || !hooks->acquireOne)
        return;
    // An album's pictures go beside the album file; a folder mosaic's into its folder.
    hooks->acquireOne(FirstViewFrame(*this),
        IsAlbumDocument() ? GetFileFolder(m_strPathName) : GetDocumentFolder());
}

void CMosaicDoc::OnSelectTwainSource()
{
    const MosaicAcquireHooks* hooks = g_acquireHooks;
    if (hooks && hooks->selectSource)
        hooks->selectSource(FirstViewFrame(*this));
}

void CMosaicDoc::RunAcquireWizard(
    void (*wizard)(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run))
{
    if (!wizard)
        return;
    AcquireWizardRun run;
    GetDefaultFolder(run.folder);
    // An album's new items start with its fields empty and no category; the wizard's
    // destination page lets the person set them.
    ItemInitialValues initial;
    if (IsAlbumDocument()) {
        ExportFieldVocabulary(initial);
        run.initialValues = &initial;
    }
    BeginUpdate();
    StopMonitoring();
    wizard(FirstViewFrame(*this), this, &run);
    if (run.initialValues)
        ResolveCategoryIds(initial);
    AddAcquiredFiles(run);
    StartMonitoring();
    EndUpdate();
    if (run.pictures.GetSize() > 0)
        RequestRescan();
}

void CMosaicDoc::OnAcquireBatch()
{
    const MosaicAcquireWizardHooks* hooks = g_wizardHooks;
    if (hooks)
        RunAcquireWizard(hooks->twainBatch);
}

void CMosaicDoc::OnAcquireCamera()
{
    const MosaicAcquireWizardHooks* hooks = g_wizardHooks;
    if (hooks)
        RunAcquireWizard(hooks->camera);
}

void CMosaicDoc::OnUpdateAcquireWizard(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(g_wizardHooks.load() != nullptr);
}

void CMosaicDoc::OnUpdateAcquire(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(g_acquireHooks.load() != nullptr);
}

namespace {

constexpr const char* kColorNames[]
    = { "ColorBk", "ColorText", "ColorSelText", "ColorNumber", "ColorGrid" };

// The window layout keeps the five colours in this order.
DWORD* ColorSlot(CWindowLayout& layout, int index)
{
    switch (index) {
    case 0:
        return &layout.colorBk;
    case 1:
        return &layout.colorText;
    case 2:
        return &layout.colorSelText;
    case 3:
        return &layout.colorNumber;
    case 4:
        return &layout.colorGrid;
    default:
        return nullptr;
    }
}

} // namespace

CMosaicDoc::CMosaicDoc()
    : CMosaicDoc(0)
{
}

CMosaicDoc::CMosaicDoc(int mode)
    : m_mode(mode)
    , m_settings(mode)
{
    // Shared documents are released, never deleted by their last view.
    m_bAutoDelete = FALSE;
    m_hqThumbs = g_HQThumbs;
    // An item changed in any window is written back through the documents of this layer.
    SetItemUpdateRouter(&UpdateItemWhereItLives);
    m_layout.layoutMosaic = 0x10000;
}

CMosaicDoc::~CMosaicDoc()
{
    m_folderWatch.StopMonitoring();
    if (m_thumbnailSaver)
        m_thumbnailSaver->StopThumbnailSaver();
    m_thumbnailSaver.reset();
    m_storageBinding.GiveBack(nullptr);
    ReleaseAllItems();
}

// ---- the item map -----------------------------------------------------------------------------

CString CMosaicDoc::ItemKey(LPCTSTR path)
{
    return GetFileName(path);
}

void CMosaicDoc::MapItem(CImageItem* item)
{
    if (!item)
        return;
    const CString key = ItemKey(item->m_path);
    std::lock_guard<std::recursive_mutex> lock(m_docLock);
    // The item this one replaces goes at the end of the lock.
    const ComPtr<CImageItem> old = m_itemMap.Put(key, item);
    ItemEnteredMap(item, old.Get());
    // A view's thumbnail worker marks the record changed too, under the item's lock.
    std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
    item->m_dirty = 1;
}

void CMosaicDoc::GrowItemMap(INT_PTR count)
{
    m_itemMap.Grow(count);
}

void CMosaicDoc::UnmapItem(LPCTSTR path)
{
    m_itemMap.Remove(ItemKey(path));
}

void CMosaicDoc::GetAllItems(CPtrArray& items)
{
    // The list hands the caller a reference to each item.
    ForEachItem([&](CImageItem* item) { items.Add(ComPtr<CImageItem>(item).Detach()); });
}

int CMosaicDoc::GetItemCount()
{
    return static_cast<int>(m_itemMap.Count());
}

void CMosaicDoc::ReleaseAllItems()
{
    // The items go under the document lock, which the subclass's hook needs too.
    std::lock_guard<std::recursive_mutex> lock(m_docLock);
    m_itemMap.Clear();
    ItemMapEmptied();
}

CImageItem* CMosaicDoc::FindItem(LPCTSTR path)
{
    if (!path)
        return nullptr;
    return m_itemMap.Find(ItemKey(path)); // the caller's reference
}

BOOL CMosaicDoc::ContainsItem(CBaseItem* item)
{
    BOOL contains = FALSE;
    ForEachItem([&](CImageItem* mapped) { contains = contains || mapped == item; });
    return contains;
}

void CMosaicDoc::CopyDescriptorsFrom(const CMosaicDoc& source)
{
    m_currentRoot = source.m_currentRoot;
    m_settings.customFieldNames.Copy(source.m_settings.customFieldNames);
    m_categories.CopyFrom(source.m_categories);
    m_settings.fieldMasks.Copy(source.m_settings.fieldMasks);
}

BOOL CMosaicDoc::GetCategoryName(DWORD id, CString& name) const
{
    return m_categories.NameOf(id, name);
}

// ---- storage ----------------------------------------------------------------------------------

BOOL CMosaicDoc::OpenStorage(LPCTSTR path, BOOL readOnly)
{
    ReleaseStorage();
    return m_storageBinding.Borrow(path, IsAlbum(), m_viewValue, this, readOnly);
}

BOOL CMosaicDoc::OpenOwnStorage(LPCTSTR path, BOOL readOnly)
{
    ReleaseStorage();
    return m_storageBinding.OpenOwn(path, IsAlbum(), m_viewValue, readOnly);
}

void CMosaicDoc::ReleaseStorage()
{
    if (!m_pStorage)
        return;
    StopThumbnailSaver();
    GiveBackStorage();
}

void CMosaicDoc::GiveBackStorage()
{
    if (!m_pStorage)
        return;
    if (m_thumbnailSaver)
        m_thumbnailSaver->StopThumbnailSaver();
    // The saver writes to this storage only: the next storage gets a saver of its own.
    m_thumbnailSaver.reset();
    m_storageBinding.GiveBack(this);
}

BOOL CMosaicDoc::IsStorageReadOnly()
{
    return !m_pStorage || m_pStorage->IsReadOnly();
}

BOOL CMosaicDoc::LoadContents()
{
    if (m_noStoredContents)
        return TRUE;
    if (CFrameWnd* frame = GetFrame())
        frame->UpdateWindow();
    const BOOL got = OpenStorage(m_strPathName, m_storageBinding.GetOpenReadOnly());
    if (got) {
        if (!IsAlbum())
            LoadSettings();
        const BOOL hadSettings = LoadDocData();
        if (!hadSettings) {
            if (IsBrowser() || IsAlbum())
                LoadSettings();
            else
                CMosaicDoc::LoadSettings();
        }
    }
    StartThumbnailSaver();
    return got;
}

BOOL CMosaicDoc::LoadDocData()
{
    if (!m_pStorage)
        return FALSE;
    const BOOL settingsRead = m_pStorage->LoadSettings(m_settings);
    if (!IsBrowser())
        m_pStorage->LoadWindowLayout(m_layout);
    if (!IsAlbum())
        m_settings.fieldMasks.Load();
    if (m_settings.customFieldNames.GetSize() == 0)
        m_pStorage->LoadFieldNames(m_settings.customFieldNames);
    m_pStorage->LoadCategories(m_categoryMap, m_categoryNames);
    return settingsRead;
}

std::vector<std::pair<DWORD, CImageItem*>> CMosaicDoc::ItemsUnchangedSince(std::uint64_t stamp)
{
    // A sorted array, not a hash map: an album of 100,000 items would otherwise allocate a
    // node for each of them on every reload.
    std::vector<std::pair<DWORD, CImageItem*>> kept;
    if (stamp == 0)
        return kept;
    kept.reserve(static_cast<size_t>(m_items.GetCount()));
    // An item with unsaved changes is kept too: read again, it would lose them; they reach
    // its record at the next save.
    ForEachItem([&](CImageItem* item) {
        ++m_lastLoadLooked;
        if (item->m_id != 0 && m_pStorage->RecordUnchangedSince(item->m_id, stamp))
            kept.emplace_back(item->m_id, item);
    });
    std::sort(
        kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Two mapped items of one id: which of them the record is, only reading it tells.
    size_t out = 0;
    for (size_t i = 0; i < kept.size();) {
        size_t next = i + 1;
        while (next < kept.size() && kept[next].first == kept[i].first)
            ++next;
        if (next == i + 1)
            kept[out++] = kept[i];
        i = next;
    }
    kept.resize(out);
    return kept;
}

BOOL CMosaicDoc::LoadStoredItems(BOOL keepUnchanged, const CDWordArray* listed)
{
    if (!m_pStorage || m_noStoredContents)
        return TRUE;
    if (!IsBrowser())
        m_pStorage->LoadSearch(m_settings.searchCriteria);
    m_pStorage->LoadMusicList(m_settings.midiList);
    if (!IsBrowser())
        m_pStorage->LoadFoundItems(m_settings.foundItems);

    // A reload replaces the items whose records changed: what the views hold unsaved for
    // them (a value typed into the data form) goes into the records first.
    if (keepUnchanged)
        Notify(nullptr, kHintStoreEdits, 0);
    CDWordArray ids;
    if (!m_pStorage->LoadItemIds(ids) && IsAlbum())
        m_pStorage->ListItemIds(ids);
    const std::uint64_t keptSince = m_itemsStamp;
    m_itemsStamp = CAlbumStorage::TakeRecordStamp();
    m_lastLoadLooked = 0;
    m_lastLoadMissing = 0;
    INT_PTR missing = 0;
    // The record of the id at position i of the list, read and mapped in place of what the
    // map held for its path.
    auto readListed = [&](INT_PTR i, DWORD id) {
        ++m_lastLoadLooked;
        const auto item = ComPtr<CImageItem>::Adopt(m_pStorage->LoadItem(id, this));
        if (!item) {
            ++missing;
            return;
        }
        const BOOL idChanged = item->m_id != id;
        item->m_id = id;
        item->m_orderPosition = static_cast<DWORD>(i);
        MapItem(item.Get());
        // MapItem marks every item dirty; only a repaired record needs writing.
        item->m_dirty = idChanged ? 1 : 0;
    };

    // The list the map stands for, stored as it is: every other mapped item with an id is
    // already the one the list names at its place, and kept as the whole reload below keeps
    // it; only the records changed since are read.
    std::vector<DWORD> changed;
    if (keepUnchanged && listed && keptSince != 0 && listed->GetSize() == ids.GetSize()
        && std::equal(ids.GetData(), ids.GetData() + ids.GetSize(), listed->GetData())
        && m_pStorage->RecordsChangedSince(keptSince, changed)) {
        std::sort(changed.begin(), changed.end());
        for (INT_PTR i = 0; i < ids.GetSize() && !changed.empty(); ++i) {
            const DWORD id = ids[i];
            if (id != 0 && std::binary_search(changed.begin(), changed.end(), id))
                readListed(i, id);
        }
        return TRUE;
    }

    const std::vector<std::pair<DWORD, CImageItem*>> kept = keepUnchanged
        ? ItemsUnchangedSince(keptSince)
        : std::vector<std::pair<DWORD, CImageItem*>>();
    auto keptItem = [&](DWORD id) -> CImageItem* {
        const auto at = std::lower_bound(kept.begin(), kept.end(), id,
            [](const std::pair<DWORD, CImageItem*>& entry, DWORD value) {
                return entry.first < value;
            });
        return at != kept.end() && at->first == id ? at->second : nullptr;
    };
    // The stream an item was read from is its id: a record that names another id (a damaged
    // or hand-made album) would otherwise be written over that other item's record at the
    // next save. A directory that lists an id twice maps it once; such ids are found by
    // sorting a copy, so that the usual directory costs no set of every id.
    std::vector<DWORD> sorted(ids.GetData(), ids.GetData() + ids.GetSize());
    std::sort(sorted.begin(), sorted.end());
    std::set<DWORD> repeated;
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1])
            repeated.insert(sorted[i]);
    std::set<DWORD> seen; // of the repeated ids
    // The listed items are mostly the mapped ones again: room for the larger of the two, the
    // rest grows as it is mapped (room for both made a reload after adding a few items to an
    // album of 100,000 re-enter all of them in a table twice the size).
    GrowItemMap(std::max(m_items.GetCount(), ids.GetSize()));
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const DWORD id = ids[i];
        if (id == 0 || (repeated.count(id) != 0 && !seen.insert(id).second))
            continue;
        if (CImageItem* same = keptItem(id)) {
            // Mapped already: only put at its place.
            same->m_id = id;
            same->m_orderPosition = static_cast<DWORD>(i);
            continue;
        }
        readListed(i, id);
    }
    m_lastLoadMissing = missing;
    return TRUE;
}

namespace {

// The stored item list built from the items' order positions, one item at a time in map
// order: each id at its item's position, an item whose position is taken or lies past the
// end after the others; the places no item took hold 0.
class ItemOrderList {
public:
    ItemOrderList(CDWordArray& ids, INT_PTR count)
        : m_ids(ids)
        , m_count(count)
    {
        m_ids.SetSize(count + 1);
        for (INT_PTR i = 0; i <= count; ++i)
            m_ids[i] = 0;
    }
    void Place(const CImageItem* item)
    {
        const INT_PTR p = static_cast<INT_PTR>(item->m_orderPosition);
        if (p <= m_count && m_ids[p] == 0)
            m_ids[p] = item->m_id;
        else
            m_ids.Add(item->m_id);
    }

private:
    CDWordArray& m_ids;
    INT_PTR m_count;
};

} // namespace

BOOL CMosaicDoc::SaveItemOrder()
{
    if (!m_pStorage)
        return TRUE; // nothing is kept anywhere to be written
    CDWordArray ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        ItemOrderList order(ids, m_items.GetCount());
        ForEachItem([&](CImageItem* item) { order.Place(item); });
    }
    return m_pStorage->SaveItemIds(ids);
}

BOOL CMosaicDoc::SaveAllItems()
{
    if (m_noStoredContents || !m_pStorage)
        return TRUE;
    if (DeletesEmptyStorage()) {
        const BOOL empty = GetItemCount() == 0;
        m_pStorage->SetDeleteOnRelease(empty);
        if (empty)
            return TRUE;
    }
    BOOL written = TRUE;
    CDWordArray ids;
    ForEachItem([&](CImageItem* item) {
        if (item->m_id == 0) {
            const DWORD id = m_pStorage->NewItemId();
            if (id == 0 || id == static_cast<DWORD>(-1)) {
                written = FALSE; // stays in memory, dirty, until a storage takes it
                return;
            }
            item->m_id = id;
            item->m_dirty = 1;
            item->m_thumbDirty = 1;
        }
        if (item->m_dirty) {
            if (m_pStorage->WriteItem(item, TRUE))
                item->m_dirty = 0;
            else
                written = FALSE;
        }
        // A thumbnail left unwritten is made again from the file: no loss to report.
        if (item->m_thumbDirty && !IsBrowser() && m_pStorage->SaveThumbnail(item, TRUE))
            item->m_thumbDirty = 0;
        ids.Add(item->m_id);
    });
    return m_pStorage->SaveItemIds(ids) && written;
}

BOOL CMosaicDoc::SaveDocData()
{
    if (!m_pStorage)
        return TRUE;
    const BOOL items = SaveAllItems();
    const BOOL settings = m_pStorage->SaveSettings(m_settings);
    SaveFlaggedStreams(TRUE);
    return items && settings;
}

void CMosaicDoc::SaveFlaggedStreams(BOOL withSearch)
{
    if (m_settings.settingsChanged) {
        m_pStorage->SaveFieldNames(m_settings.customFieldNames);
        m_pStorage->SaveMusicList(m_settings.midiList);
        if (withSearch)
            m_pStorage->SaveSearch(m_settings.searchCriteria);
    }
    if (m_writeFoundList)
        m_pStorage->SaveFoundItems(m_settings.foundItems);
    if (m_writeCategories)
        m_pStorage->SaveCategories(m_categoryMap, m_categoryNames);
}

void CMosaicDoc::SaveContents()
{
    if (!m_pStorage)
        return;
    if (GetItemCount() == 0 && DeletesEmptyStorage()) {
        // The storage itself keeps a folder's file when the folder cannot be read now.
        m_pStorage->SetDeleteOnRelease(TRUE);
        SaveSettings();
        return;
    }
    m_pStorage->SetDeleteOnRelease(FALSE);
    // One walk over the items (an album of 100,000 was walked four times at each close):
    // each item added or changed in memory only is written, so that closing never loses it;
    // at the close its thumbnail made and not written yet too (after the record, which gives
    // a new item its id); and its place in the order is noted, the order written after as
    // SaveItemOrder writes it.
    const BOOL withThumbnails = m_savingAtClose && !IsBrowser();
    CDWordArray ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        ItemOrderList order(ids, m_items.GetCount());
        ForEachItem([&](CImageItem* item) {
            if ((item->m_dirty || item->m_id == 0) && StoreItem(item))
                item->m_dirty = 0;
            if (withThumbnails && item->m_thumbDirty && item->m_id != 0
                && m_pStorage->SaveThumbnail(item, TRUE))
                item->m_thumbDirty = 0;
            order.Place(item);
        });
    }
    m_pStorage->SaveItemIds(ids);
    m_thumbnailsSavedAtClose = withThumbnails;
    m_pStorage->SaveSettings(m_settings);
    if (!IsBrowser())
        m_pStorage->SaveWindowLayout(m_layout);
    if (!IsAlbum())
        m_settings.fieldMasks.Save();
    SaveFlaggedStreams(FALSE);
}

BOOL CMosaicDoc::WriteItem(CBaseItem* item)
{
    return m_pStorage && item && m_pStorage->WriteItem(item, TRUE);
}

BOOL CMosaicDoc::StoreItem(CBaseItem* item)
{
    return m_pStorage && item && m_pStorage->StoreItem(item);
}

void CMosaicDoc::ReloadItem(CImageItem* item)
{
    if (!m_pStorage || !item || item->m_id == 0)
        return;
    auto stored = ComPtr<CImageItem>::Adopt(m_pStorage->LoadItem(item->m_id, this));
    if (stored)
        item->CopyFrom(*stored);
}

void CMosaicDoc::StartThumbnailSaver()
{
    if (!m_pStorage || IsBrowser())
        return;
    if (!m_thumbnailSaver) {
        m_thumbnailSaver = std::make_unique<CThumbnailSaver>(
            m_pStorage, [this](CDWordArray& ids, HANDLE stopEvent) {
                if (IsStorageReadOnly())
                    return FALSE;
                BOOL whole = TRUE;
                ForEachItem([&](CImageItem* item) {
                    if (!whole || (stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0))
                        whole = FALSE;
                    else if (item->m_id != 0)
                        ids.Add(item->m_id);
                });
                return whole;
            });
    }
    m_thumbnailSaver->StartThumbnailSaver();
}

void CMosaicDoc::QueueThumbnailSave(CImageItem* item)
{
    if (!item || !m_pStorage || IsBrowser())
        return;
    if (m_thumbnailSaver && m_thumbnailSaver->IsRunning()) {
        m_thumbnailSaver->QueueThumbnailSave(item);
        return;
    }
    if (!item->m_fromPreview && item->m_id != 0 && m_pStorage->SaveThumbnail(item, TRUE))
        item->m_thumbDirty = 0;
}

BOOL CMosaicDoc::MakeThumbnail(CImageItem* item, DWORD cx, DWORD cy, BOOL mustExist,
    HANDLE stopEvent, BOOL allowPreview, DWORD movieArg1, DWORD movieArg2)
{
    (void)mustExist;
    (void)movieArg2;
    if (!item)
        return FALSE;
    CThumbnailMaker::Settings settings;
    settings.cx = static_cast<LONG>(cx);
    settings.cy = static_cast<LONG>(cy);
    settings.compression = m_settings.compression;
    settings.quality = g_HQThumbs;
    settings.allowPreview = allowPreview && g_InternalThumbs;
    settings.sharedCache = g_SharedThumbnails && !IsAlbumDocument();
    settings.moviePosition = movieArg1; // Set Frame as Thumbnail: where the movie stands
    // The maker writes a new thumbnail into the storage itself; a browser keeps none.
    CThumbnailMaker maker(IsBrowser() ? nullptr : m_pStorage, settings);
    CString path;
    ResolveItemPath(path, item->m_path);
    if (!maker.MakeThumbnail(item, path, stopEvent))
        return FALSE;
    std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
    return item->HasThumbnail();
}

void CMosaicDoc::StopThumbnailSaver()
{
    if (m_thumbnailSaver)
        m_thumbnailSaver->StopThumbnailSaver();
    if (!m_pStorage || IsBrowser())
        return;
    ForEachItem([&](CImageItem* item) {
        if (item->m_thumbDirty && item->m_id != 0 && m_pStorage->SaveThumbnail(item, TRUE))
            item->m_thumbDirty = 0;
    });
}

void CMosaicDoc::OnOptionsChanged(DWORD force)
{
    CCorvaDoc::OnOptionsChanged(force);
    if (m_hqThumbs == g_HQThumbs && !force)
        return;
    m_hqThumbs = g_HQThumbs;
    Broadcast(kBroadcastThumbnailsReset, m_strPathName);
    MarkThumbnailsForRemaking();
    Notify(nullptr, kHintDisplayChanged, 0);
}

void CMosaicDoc::MarkThumbnailsForRemaking()
{
    std::lock_guard<std::recursive_mutex> lock(m_docLock);
    CPtrArray items;
    ForEachItem([&](CImageItem* item) { items.Add(item); });
    ResetThumbnails(items);
}

void CMosaicDoc::OnThumbnailSettingsApplied()
{
    Broadcast(kBroadcastThumbnailsReset, m_strPathName);
    StartThumbnailSaver();
    EndUpdate();
}

void CMosaicDoc::Paste()
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        if (QueryView(GetNextView(pos), kHintQueryPaste, 0) != 0)
            return;
    }
}

BOOL CMosaicDoc::RefillFromFolder(DWORD rescanFlag, BOOL keepOrder)
{
    (void)rescanFlag;
    if (m_strPathName.IsEmpty())
        return FALSE;
    return ::RefillFromFolder(*this, keepOrder);
}

BOOL CMosaicDoc::OnFolderChangeNotice()
{
    if (m_handlingNotice || IsBusy() || m_strPathName.IsEmpty())
        return FALSE;
    m_handlingNotice = 1;
    const BOOL batch = IsUpdateEnabled();
    if (batch)
        BeginUpdate();
    const BOOL changed = RefreshFromFolder(*this);
    if (changed)
        Notify(nullptr, kHintFolderContentsChanged, 0);
    if (batch)
        EndUpdate();
    m_handlingNotice = 0;
    return changed;
}

void CMosaicDoc::StartMonitoring()
{
    // A browser watches the folder it shows like any folder window: files deleted, pasted or
    // made there by others come and go in its grid. One that shows a single file (the data
    // window's record) has no folder to watch.
    if (m_strPathName.IsEmpty())
        return;
    const DWORD attributes = GetFileAttributes(m_strPathName);
    if (IsBrowser()
        && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return;
    m_folderWatch.SetMonitorNotify(m_monitorNotify != 0);
    m_folderWatch.StartMonitoring(m_strPathName, GetFrameWindow());
}

void CMosaicDoc::StopMonitoring()
{
    m_folderWatch.StopMonitoring();
}

void CMosaicDoc::SetMonitorNotify(BOOL on)
{
    m_monitorNotify = on ? 1 : 0;
    m_folderWatch.SetMonitorNotify(on);
}

CImageItem* CMosaicDoc::GetItemForFile(LPCTSTR path)
{
    // Only a document already open elsewhere is asked: opening one here would borrow this
    // folder's own storage a second time.
    if (!path || !*path)
        return nullptr;
    const auto open = ComPtr<CCorvaDoc>::Adopt(FindOpenAlbumDocument(GetFileFolder(path), 0));
    if (!open)
        return nullptr;
    CImageItem* result = nullptr;
    auto* other = dynamic_cast<CMosaicDoc*>(open.Get());
    if (other && other != this) {
        auto listed = ComPtr<CImageItem>::Adopt(other->FindItem(path));
        if (listed) {
            result = CreateItem();
            result->CopyFrom(*listed);
        }
    }
    return result;
}

// ---- life -------------------------------------------------------------------------------------

void CMosaicDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    const CString old = m_strPathName;
    m_givenPath = lpszPathName ? lpszPathName : "";
    m_strPathName = m_givenPath;
    // A browser (the explorer) shows whatever folder it is taken to and is never reused for
    // one: listed, it would stand in for the folder's own mosaic window, which then never
    // opened, and it would stay listed after it closed.
    if (bAddToMRU && !IsBrowser()) {
        if (!old.IsEmpty())
            RemoveOpenDocument(kOpenKindMosaic, old);
        AddOpenDocument(kOpenKindMosaic, m_strPathName, GetFrameWindow());
    }
    if (GetFrame())
        UpdateTitle(GetTitleName());
}

void CMosaicDoc::CloseContents()
{
    Notify(nullptr, kHintStoreEdits, 0);
    StopMonitoring();
    // The saver's thread and its queue only: the thumbnails the items still hold unwritten
    // are written in SaveContents's walk over the items, once the views' workers stopped
    // making them, and not looked for again as the storage is given back.
    if (m_thumbnailSaver)
        m_thumbnailSaver->StopThumbnailSaver();
    Notify(nullptr, kHintStopViewWork, 0);
    m_savingAtClose = TRUE;
    m_thumbnailsSavedAtClose = FALSE;
    SaveContents(); // a subclass's may not walk the items: then ReleaseStorage does
    m_savingAtClose = FALSE;
    if (std::exchange(m_thumbnailsSavedAtClose, FALSE))
        GiveBackStorage();
    else
        ReleaseStorage();
    if (!IsBrowser() && !m_strPathName.IsEmpty())
        RemoveOpenDocument(kOpenKindMosaic, m_strPathName);
}

void CMosaicDoc::Rescan(DWORD flags, BOOL keepStopped)
{
    LoadStoredItems();
    // The watch starts before the folder is read: a file that goes or comes while it is read
    // still brings a notice, where a watch started afterwards would never learn of it.
    if (!keepStopped)
        StartMonitoring();
    RefillFromFolder(flags, keepStopped);
}

void CMosaicDoc::BeginUpdate()
{
    Notify(nullptr, kHintBeginUpdate, 0);
    m_updateEnabled = 0;
}

void CMosaicDoc::EndUpdate()
{
    m_updateEnabled = 1;
    Notify(nullptr, kHintEndUpdate, 0);
}

void CMosaicDoc::Reload(BOOL reset, DWORD rescanFlag, BOOL notifyMore)
{
    Notify(nullptr, kHintStopViewWork, 0);
    StopMonitoring();
    m_reloading = 1;
    if (reset)
        SaveContents();
    Notify(nullptr, kHintReloadStarts, 0);
    const ComPtr<CMosaicDoc> keep(this); // the document outlives its reload
    ReleaseStorage();
    ReleaseAllItems();
    ClearFoundItems();
    if (reset) {
        m_categoryMap.RemoveAll();
        m_categoryNames.RemoveAll();
    }
    if (!m_strPathName.IsEmpty()) {
        if (IsAlbum() && !IsExistingFile(m_strPathName)) {
            SetPathName("", FALSE);
            Notify(nullptr, kHintCurrentItem, 0);
        } else {
            m_settings.customFieldNames.RemoveAll();
            LoadContents();
            if (notifyMore) {
                Notify(nullptr, kHintReloadMore, 0);
                Notify(nullptr, kHintCustomFieldsChanged, 0);
                Notify(nullptr, kHintCategoriesChanged, 0);
            }
            Rescan(rescanFlag, FALSE);
            Notify(nullptr, kHintReloadFinished, 0);
        }
    }
    m_reloading = 0;
}

void CMosaicDoc::ClearFoundItems()
{
    m_settings.foundItems.RemoveAll();
    if (!IsBrowser()) {
        for (auto& pane : m_layout.panes)
            pane.foundFilterB = 0;
    }
}

void CMosaicDoc::ReloadCategories()
{
    if (!IsAlbum() || !m_pStorage)
        return;
    m_categoryMap.RemoveAll();
    m_categoryNames.RemoveAll();
    m_pStorage->LoadCategories(m_categoryMap, m_categoryNames);
    Notify(nullptr, kHintCategoriesChanged, 0);
}

// ---- settings ---------------------------------------------------------------------------------

const CMosaicDoc::KindSettings& CMosaicDoc::GetKindSettings() const
{
    static const KindSettings kMosaic { "Mosaic", 0x10000, { 0, 0, 0, 0 } };
    return kMosaic;
}

void CMosaicDoc::LoadSettings()
{
    const KindSettings& kind = GetKindSettings();
    LoadWindowLayout(kind.section);
    LoadFieldMasks();
    const DWORD oldSize = ReadSettingDword(kind.section, "Size", 0);
    if (oldSize != 0) {
        DeleteSetting(kind.section, "Size");
        const DWORD pixels = oldSize < 10 ? OldThumbnailSize(static_cast<WORD>(oldSize)) : oldSize;
        m_settings.sizeCX = m_settings.sizeCY = pixels;
    } else {
        m_settings.sizeCX = ReadSettingDword(kind.section, "SizeCX", 80);
        m_settings.sizeCY = ReadSettingDword(kind.section, "SizeCY", 80);
    }
    m_settings.viewSizeCX = m_settings.sizeCX;
    m_settings.viewSizeCY = m_settings.sizeCY;
    m_settings.compression = ReadSettingDword(kind.section, "Compression", 0);
    m_settings.compressionCopy = m_settings.compression;
    m_settings.saveThumbs = ReadSettingDword(kind.section, "SaveThumbs", 1);
    m_layout.layoutMosaic = ReadSettingDword(kind.section, "LayoutMosaic", kind.layoutMosaic);
    for (int i = 0; i < 4; ++i) {
        CString name;
        name.Format("ViewStyle%d", i + 1);
        m_layout.panes[i].viewStyle = ReadSettingDword(kind.section, name, kind.viewStyles[i]);
    }
    for (int i = 0; i < 5; ++i)
        *ColorSlot(m_layout, i) = ReadSettingDword(kind.section, kColorNames[i], 0xFFFFFFFF);
}

void CMosaicDoc::SaveSettings()
{
    const KindSettings& kind = GetKindSettings();
    SaveWindowLayout(kind.section);
    if (!IsAlbum())
        m_settings.fieldMasks.Save();
    SaveThumbnailSettings();
    for (int i = 0; i < 4; ++i) {
        CString name;
        name.Format("ViewStyle%d", i + 1);
        WriteSettingDword(kind.section, name, m_layout.panes[i].viewStyle);
    }
    for (int i = 0; i < 5; ++i)
        WriteSettingDword(kind.section, kColorNames[i], *ColorSlot(m_layout, i));
}

void CMosaicDoc::SaveThumbnailSettings()
{
    const LPCTSTR section = GetKindSettings().section;
    WriteSettingDword(section, "SizeCX", m_settings.sizeCX);
    WriteSettingDword(section, "SizeCY", m_settings.sizeCY);
    WriteSettingDword(section, "SaveThumbs", m_settings.saveThumbs);
    WriteSettingDword(section, "Compression", m_settings.compression);
}

DWORD CMosaicDoc::GetColor(int index) const
{
    const DWORD* slot = ColorSlot(const_cast<CWindowLayout&>(m_layout), index);
    return slot ? *slot : 0xFFFFFFFF;
}

void CMosaicDoc::SetColor(int index, DWORD color)
{
    if (DWORD* slot = ColorSlot(m_layout, index))
        *slot = color;
}

void CMosaicDoc::LoadFieldMasks()
{
    m_settings.fieldMasks.Load();
}

void CMosaicDoc::SaveFieldMasks()
{
    if (IsAlbum()) {
        if (m_pStorage)
            m_pStorage->SaveSettings(m_settings);
    } else {
        m_settings.fieldMasks.Save();
    }
    Broadcast(kBroadcastFieldMasksChanged, m_strPathName);
}

BOOL CMosaicDoc::IsEditField(DWORD fieldId)
{
    return m_settings.fieldMasks.IsEditField(static_cast<int>(fieldId));
}

// ---- item operations --------------------------------------------------------------------------

void CMosaicDoc::ResolveItemPath(CString& out, LPCTSTR path)
{
    const CString stored = path ? path : "";
    if (stored.IsEmpty() || stored.Find('/') >= 0)
        out = stored;
    else
        out = CombinePath(GetDocumentFolder(), stored);
}

DWORD CMosaicDoc::GetDefaultDropEffect(DWORD keyState)
{
    return (keyState & MK_CONTROL) ? 1 : 2;
}

BOOL CMosaicDoc::GetStoragePath(CString& out)
{
    out = m_strPathName;
    return !out.IsEmpty();
}

void CMosaicDoc::UpdateTitle(LPCTSTR name)
{
    CString title = LoadResString(IsBrowser() ? 59712 : 59713);
    if (name && *name) {
        title += " - ";
        title += name;
    }
    SetTitle(title);
}

void CMosaicDoc::CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths)
{
    if (ownPaths && !IsAlbum() && !m_strPathName.IsEmpty())
        ownPaths->Add(m_strPathName);
    if (!items && !itemPaths)
        return;
    CPtrArray chosen;
    Notify(nullptr, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&chosen));
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(chosen[i]));
        if (itemPaths && !item->m_path.IsEmpty()) {
            CString resolved;
            ResolveItemPath(resolved, item->m_path);
            itemPaths->Add(resolved);
        }
        if (items)
            items->Add(item.Detach()); // the view's reference goes to the caller
    }
}

void CMosaicDoc::UpdateItem(CBaseItem* source, LPCTSTR albumPath, DWORD what)
{
    (void)albumPath;
    auto* changed = dynamic_cast<CImageItem*>(source);
    if (!changed)
        return;
    CString resolved;
    ResolveItemPath(resolved, changed->m_path);
    auto found = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(FindItem(resolved)));
    if (found) {
        if (what & kUpdateAdjustments)
            found->m_adjust.Copy(changed->m_adjust);
        if (what & kUpdateRawSettings) {
            // A record that follows the program's settings again drops its own.
            found->m_mrw = changed->m_mrw;
            found->m_pCrw = changed->m_pCrw ? std::make_unique<CrwDevelopSettings>(*changed->m_pCrw)
                                            : nullptr;
        }
        if (what & kUpdateFields) {
            found->m_fields.Copy(changed->m_fields);
            found->m_bookmark = changed->m_bookmark;
            found->m_slideShow = changed->m_slideShow;
            found->m_ownSlideShow = changed->m_ownSlideShow;
            found->m_mrw = changed->m_mrw;
            if (changed->m_pCrw)
                found->m_pCrw = std::make_unique<CrwDevelopSettings>(*changed->m_pCrw);
        }
        found->m_dirty = 1;
        StoreItem(found.Get());
        if (what & kUpdateAdjustments) {
            // The stored copy first, outside the item's lock (the storage takes item locks
            // under its own), so that no worker takes it up again once the shown one goes.
            if (m_pStorage && found->m_id)
                m_pStorage->DeleteThumbnail(found->m_id);
            std::lock_guard<std::recursive_mutex> itemLock(found->m_lock);
            found->SetThumbnailBitmap(nullptr);
            found->m_encodedThumb.clear();
            found->m_madeThumbnail = 0;
        }
        found->m_thumbFailed = 0;
    } else {
        auto fresh = ComPtr<CImageItem>::Adopt(CreateItem());
        fresh->CopyFrom(*changed);
        fresh->m_id = 0;
        if (IsAlbum())
            fresh->m_path = resolved;
        else
            fresh->m_path = GetFileName(changed->m_path);
        StoreItem(fresh.Get());
        MapItem(fresh.Get());
        SaveItemOrder();
    }
    if ((!changed->m_adjust.IsEmpty() || !changed->m_fields.thumbLabel.IsEmpty()
            || !changed->m_fields.comments.IsEmpty())
        && m_pStorage && !IsAlbum())
        m_pStorage->EnsureFolderMarker();
}

// ---- frames and broadcasts ------------------------------------------------------------------

HWND CMosaicDoc::GetFrameWindow()
{
    CFrameWnd* frame = GetFrame();
    return frame ? frame->m_hWnd : nullptr;
}

void CMosaicDoc::Broadcast(DWORD code, LPCTSTR path1, LPCTSTR path2)
{
    HWND frame = GetFrameWindow();
    if (!frame)
        return;
    auto* record = new BroadcastRecord;
    if (path1)
        record->strings.Add(path1);
    if (path2)
        record->strings.Add(path2);
    if (!PostBroadcast(code, frame, record))
        delete record;
}
