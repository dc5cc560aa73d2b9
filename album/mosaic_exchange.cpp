// album/mosaic_exchange.cpp
//
// CMosaicDoc: items that changed outside the document (a new file name or link, a bookmark,
// data carried along with copied or moved files), the category and custom-field vocabulary
// that travels with items, collecting items for other windows, and the small queries of the
// views and frames.
#include "album/document_helpers.h"
#include "album/mosaic_document.h"

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/afx/frame_wnd.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <set>
#include <string>

// ---- items changed elsewhere
// ----------------------------------------------------------------------

void CMosaicDoc::OnItemPathChanged(CImageItem* item)
{
    // The item's m_path already holds the new path here, while the map still files it under the
    // old one. The steps below therefore clear the new key first, then find the item's stale key,
    // refile it and bring its state in line with the file it now names.
    if (!item)
        return;
    // Another item already under the new path gives way.
    if (auto other = ComPtr<CImageItem>::Adopt(FindItem(item->m_path));
        other && other.Get() != item) {
        // The reference held in other keeps the displaced item alive after UnmapItem, so the views
        // still get a valid pointer in the removal hint.
        SetLayoutModified();
        UnmapItem(other->m_path);
        Notify(nullptr, kHintItemRemoved, reinterpret_cast<DWORD_PTR>(other.Get()));
    }
    // The old key can't be worked out from the item any more, so the map is searched for the
    // pointer itself. An item that isn't in this document ends the call.
    CString oldKey;
    BOOL found = FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        for (POSITION pos = m_items.GetStartPosition(); pos && !found;) {
            CString key;
            ComPtr<CImageItem> value;
            m_items.GetNextAssoc(pos, key, value);
            if (value == item) {
                oldKey = key;
                found = TRUE;
            }
        }
    }
    if (!found)
        return;
    const ComPtr<CImageItem> keep(item); // while the item is out of the map
    {
        // The lock was given up after the search, so the key is looked up again and removed only
        // if it still leads to this item.
        std::lock_guard<std::recursive_mutex> lock(m_docLock);
        ComPtr<CImageItem> value;
        if (m_items.Lookup(oldKey, value) && value == item)
            m_items.RemoveKey(oldKey);
    }
    // MapItem has to come after the old key is gone, or the same item would be filed under two
    // paths.
    MapItem(item);
    CString resolved;
    ResolveItemPath(resolved, item->m_path);
    const BOOL exists = IsExistingFile(resolved);
    if (exists) {
        DWORD serial = 0;
        CString label;
        // Serial and label are replaced only when the volume query succeeds; otherwise the item
        // keeps the ones it had.
        if (GetRemovableVolumeInfo(resolved, &serial, &label)) {
            item->SetVolumeSerial(serial);
            item->SetVolumeLabel(label);
        }
    }
    WriteItem(static_cast<CBaseItem*>(item));
    BOOL remake = FALSE;
    {
        std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
        item->m_brokenLink = exists ? 0 : 1;
        // Only an item whose file exists and that has no thumbnail is reset, so one that failed
        // under the old path gets another try. An existing thumbnail is kept. The width, height
        // and stamp become 0xFFFFFFFF, so nothing from the earlier attempt remains.
        if (exists && !item->HasThumbnail()) {
            item->m_madeThumbnail = 0;
            item->m_thumbFailed = 0;
            item->m_thumbWidth = static_cast<DWORD>(-1);
            item->m_thumbHeight = static_cast<DWORD>(-1);
            item->m_albumStamp = static_cast<DWORD>(-1);
            remake = TRUE;
        }
    }
    // The item's lock ends with the block above, so the views handle these hints without this
    // function holding it.
    Notify(nullptr, kHintItemRelinked, reinterpret_cast<DWORD_PTR>(item));
    if (remake)
        EndUpdate(); // the views start their thumbnail work again
    Notify(nullptr, kHintCurrentItem, reinterpret_cast<DWORD_PTR>(item));
}

BOOL CMosaicDoc::ConfirmReplaceLink(LPCTSTR path, CImageItem* item)
{
    // The user is asked only if a different item already holds the path. A free path, or the
    // item's own, gives TRUE at once; otherwise anything but Yes gives FALSE.
    auto other = ComPtr<CImageItem>::Adopt(FindItem(path));
    if (!other || other.Get() == item)
        return TRUE;
    return AppMessageBox(GetFrameWindow(), FormatResString(59706, path ? path : ""),
               MB_YESNO | MB_ICONEXCLAMATION)
        == IDYES;
}

void CMosaicDoc::SetItemMark(LPCTSTR path, DWORD value)
{
    // A path with no item in this document is ignored. The reference that FindItem hands over is
    // released when the function ends.
    auto item = ComPtr<CImageItem>::Adopt(FindItem(path));
    if (!item)
        return;
    item->m_bookmark = value;
    NotifyItemMark(value, item.Get());
    WriteItem(static_cast<CBaseItem*>(item.Get()));
}

void CMosaicDoc::NotifyItemMark(DWORD value, CImageItem* item)
{
    // The mark lives on the stack and the hint carries its address, so a receiver must copy what
    // it needs and not keep the pointer.
    ItemMark mark { value, item };
    Notify(nullptr, kHintItemMark, reinterpret_cast<DWORD_PTR>(&mark));
}

void CMosaicDoc::TransferItemData(
    const CPtrArray& items, LPCTSTR targetPath, BOOL targetIsAlbum, DWORD what, BOOL skipSelf)
{
    // The list's references are the transfer's: each goes after its item is done, all of
    // them on an early way out.
    std::vector<ComPtr<CImageItem>> sources;
    // Entry i here matches entry i of items. From this point the caller must not release the
    // pointers in its list again.
    sources.reserve(static_cast<size_t>(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        sources.push_back(ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i])));
    CMosaicDoc* found = nullptr;
    // A TRUE result obliges this function to call ReleaseStorage on the target, which each later
    // way out does.
    const BOOL background = GetFolderDocument(found, targetPath, targetIsAlbum, FALSE, IsBrowser());
    const auto target = ComPtr<CMosaicDoc>::Adopt(found);
    if (!target)
        return;
    // With skipSelf set, a transfer into this same document changes nothing; only the references
    // and, where due, the storage are given back.
    if (skipSelf && target == this) {
        sources.clear();
        if (background)
            target->ReleaseStorage();
        return;
    }
    BOOL needsMarker = FALSE;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // Moving the pointer out of the vector makes the source's reference end with this pass of
        // the loop instead of with the whole transfer.
        const auto source = std::move(sources[static_cast<size_t>(i)]);
        // Albums file items by full path, folder documents by bare name. Taking C:\A\x.jpg to D:\B
        // looks for D:\B\x.jpg in an album, but for x.jpg in a folder.
        CString moved = CombinePath(targetPath, GetFileName(source->m_path));
        auto existing = ComPtr<CImageItem>::Adopt(
            target->FindItem(targetIsAlbum ? moved : GetFileName(moved)));
        ComPtr<CImageItem> record;
        BOOL fresh = FALSE;
        if (existing) {
            // The flags in what matter only for an item the target already has: the parts not
            // named keep the target's values. A new record takes over everything from the source,
            // whatever the flags say.
            if (what & kUpdateAdjustments)
                existing->m_adjust.Copy(source->m_adjust);
            if (what & kUpdateFields)
                existing->m_fields.Copy(source->m_fields);
            existing->m_dirty = 1;
            if (what & kUpdateAdjustments) {
                // The stored copy first, outside the item's lock (the storage takes item locks
                // under its own), so that no worker takes it up again once the shown one goes.
                if (target->GetStorage() && existing->m_id)
                    target->GetStorage()->DeleteThumbnail(existing->m_id);
                std::lock_guard<std::recursive_mutex> itemLock(existing->m_lock);
                existing->SetThumbnailBitmap(nullptr);
                existing->m_encodedThumb.clear();
                existing->m_madeThumbnail = 0;
            }
            record = std::move(existing);
        } else {
            // The source's record goes in as a new one under the target's own path form.
            record.Attach(target->CreateItem());
            record->CopyFrom(*source);
            // The copied id belongs to the source's record, so it is cleared before the new record
            // is stored in the target.
            record->m_id = 0;
            record->m_path = targetIsAlbum ? moved : GetFileName(moved);
            fresh = TRUE;
        }
        target->StoreItem(static_cast<CBaseItem*>(record.Get()));
        // One record with adjustments, a thumbnail label or comments is enough; later records
        // never turn the flag off again.
        if (!record->m_adjust.IsEmpty() || !record->m_fields.thumbLabel.IsEmpty()
            || !record->m_fields.comments.IsEmpty())
            needsMarker = TRUE;
        if (fresh)
            target->MapItem(record.Get());
    }
    // The order is saved once, after the loop, when all new records are in the map.
    target->SaveItemOrder();
    if (needsMarker && !targetIsAlbum && target->GetStorage())
        target->GetStorage()->EnsureFolderMarker();
    if (background)
        target->ReleaseStorage();
    else if (!targetIsAlbum)
        Broadcast(kBroadcastFolderReload, targetPath);
}

// ---- categories and custom fields
// -----------------------------------------------------------------

void CMosaicDoc::LoadDefaultCategoryNames(CStringArray& names)
{
    CMosaicCategories::LoadDefaultNames(names);
}

void CMosaicDoc::SetCategories(const CStringArray& names, const CDWordArray& ids)
{
    m_categories.Set(names, ids);
    // Without a storage the new categories are held in memory only.
    if (m_pStorage)
        m_pStorage->SaveCategories(m_categoryMap, m_categoryNames);
}

DWORD CMosaicDoc::GetMaxCategoryId() const
{
    return m_categories.GetMaxId();
}

void CMosaicDoc::ResolveCategoryIds(ItemInitialValues& record) const
{
    m_categories.ResolveIds(record);
}

void CMosaicDoc::ExportCategoryNames(const CImageItem* item, CStringArray& names)
{
    if (!item || IsParkingDocument())
        return;
    // Names are appended to whatever the caller's array holds. An id without a name in this
    // document is skipped, so the result can be shorter than the id list.
    for (INT_PTR i = 0; i < item->m_fields.categoryIds.GetSize(); ++i) {
        CString name;
        if (GetCategoryName(item->m_fields.categoryIds[i], name))
            names.Add(name);
    }
}

BOOL CMosaicDoc::GetCustomFieldName(CString& out, INT_PTR index) const
{
    // On FALSE, out is left as it was.
    if (index < 0 || index >= m_settings.customFieldNames.GetSize())
        return FALSE;
    out = m_settings.customFieldNames[index];
    return TRUE;
}

void CMosaicDoc::ExportFieldNames(CImageItem* item) const
{
    // Custom values are kept by position, so the names go along to let another document match them
    // by name.
    if (item)
        item->m_fields.carriedCustomFieldNames.Copy(m_settings.customFieldNames);
}

void CMosaicDoc::ExportFieldVocabulary(ItemInitialValues& record) const
{
    // Names with empty values are added only to a record that has no fields yet, so values already
    // present are not overwritten. The categories are exported in both cases.
    if (record.fieldValues.GetCount() == 0) {
        for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i)
            record.fieldValues.SetAt(m_settings.customFieldNames[i], "");
    }
    m_categories.ExportTo(record);
}

void CMosaicDoc::ImportCustomFieldValues(CStringArray& out, const CMapStringToString& values) const
{
    const CStringArray& names = m_settings.customFieldNames;
    // The array is only ever grown, so every index of names is valid below and extra entries stay.
    if (out.GetSize() < names.GetSize())
        out.SetSize(names.GetSize());
    for (POSITION pos = values.GetStartPosition(); pos;) {
        CString name, value;
        values.GetNextAssoc(pos, name, value);
        // Values are matched by name without regard to case and stored by position. With the names
        // Place and Lens, a value for "lens" goes to out[1] and out[0] is unchanged. A name this
        // document doesn't have is dropped.
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (names[i].CompareNoCase(name) == 0)
                out[i] = value;
        }
    }
}

CStringArray* CMosaicDoc::GetFieldNames(int use)
{
    // The caller owns the returned array and must delete it. Fields without a name are left out,
    // so positions need not match the field list.
    auto* names = new CStringArray;
    CDWordArray fields;
    m_settings.fieldMasks.GetFieldList(use, fields, this);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        CString name;
        GetFieldName(static_cast<int>(fields[i]), this, name);
        if (!name.IsEmpty())
            names->Add(name);
    }
    return names;
}

// ---- collecting ---------------------------------------------------------------------------------

void CMosaicDoc::GetSortedFileList(CStringArray& out)
{
    CPtrArray items;
    GetAllItems(items);
    FoundFilter filter;
    GetFoundItemsFilter(filter);
    // The document's last sort key and direction are applied together with the current filter, so
    // the list follows the same settings.
    FilterAndSortItems(items, m_settings.lastSortKey, FALSE, m_settings.lastDescending,
        filter.restrict, filter.list, this);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        // Items that are album files are left out; the rest are given as resolved paths.
        if (!item->m_albumFile) {
            CString resolved;
            ResolveItemPath(resolved, item->m_path);
            out.Add(resolved);
        }
    }
    // The list holds plain pointers, so the references must be given back by hand.
    ReleaseItems(items);
}

namespace {

// The folder as the file system knows it, so that a folder reached by a link is known again.
std::string RealFolder(const CString& folder)
{
    char real[4096] = {}; // deeper than MAX_PATH: folder trees may be
    const DWORD length = GetLongPathName(folder, real, sizeof real);
    // GetLongPathName returns 0 on failure and the needed size when the buffer is too small. In
    // both cases the folder is used as given.
    return length > 0 && length < sizeof real ? std::string(real) : std::string(folder);
}

void CollectFolderTree(CMosaicDoc* doc, const CString& wildcard, std::set<std::string>& visited,
    std::vector<FolderBatchEntry>& out)
{
    const CString folder = doc->GetPathName();
    CStringArray subfolders;
    WIN32_FIND_DATA found {};
    // All subfolders are listed and the search handle closed before going deeper, so open handles
    // don't pile up with the depth of the tree.
    HANDLE search = FindFirstFile(CombinePath(folder, "*.*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const CString name = found.cFileName;
            // Without leaving out "." and ".." the walk would go into the folder itself and its
            // parent.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                subfolders.Add(CombinePath(folder, name));
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    for (INT_PTR i = 0; i < subfolders.GetSize(); ++i) {
        if (!visited.insert(RealFolder(subfolders[i])).second)
            continue; // a link back up the tree, or to a folder taken already
        CMosaicDoc* made = nullptr;
        const BOOL isNew = GetFolderDocument(made, subfolders[i], FALSE, TRUE, 0);
        const auto sub = ComPtr<CMosaicDoc>::Adopt(made);
        if (!sub)
            continue;
        // Subfolders are handled before the folder's own items, so the deepest entries come first
        // in out.
        CollectFolderTree(sub.Get(), wildcard, visited, out);
        // The entries keep the document; the folder's storage goes back at once.
        if (isNew)
            sub->ReleaseStorage();
    }
    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // Each reference from GetAllItems is adopted at once, so an item skipped below is released
        // as well.
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        if (item->m_albumFile || !glimmora::MatchesFileMask(GetFileName(item->m_path), wildcard))
            continue;
        out.push_back({ std::move(item), ComPtr<CMosaicDoc>(doc) });
    }
}

} // namespace

void CMosaicDoc::CollectBatchItems(std::vector<FolderBatchEntry>& out, LPCTSTR wildcard)
{
    // Only a document with a folder path can be walked; for albums and documents without a path,
    // out stays as it is.
    if (IsAlbum() || GetPathName().IsEmpty())
        return;
    const CString mask = wildcard && *wildcard ? wildcard : "*.*";
    // The starting folder counts as visited from the outset, so coming upon it again further down
    // doesn't collect it twice.
    std::set<std::string> visited { RealFolder(GetPathName()) };
    CollectFolderTree(this, mask, visited, out);
}

CImageItem* CMosaicDoc::NewItemForFile(LPCTSTR path, BOOL album)
{
    // The album flag only picks the class. Whether the item is itself an album file is decided
    // from its path below. The item is neither mapped nor stored here; that is left to the caller.
    CImageItem* item = album ? new CAlbumItem : new CImageItem;
    item->m_path = path ? path : "";
    item->m_albumFile = IsAlbumFile(item->m_path) ? 1 : 0;
    WIN32_FIND_DATA data {};
    // If the file can't be found, time and size keep the values the constructor gave them.
    if (FindFileData(item->m_path, &data)) {
        item->m_fileTime = data.ftLastWriteTime;
        item->m_fileSize = data.nFileSizeLow;
    }
    item->ReadFileInfo(item->m_path);
    item->SetDateAdded(LocalFileTimeNow());
    return item;
}

// ---- small queries
// ----------------------------------------------------------------------------------

CView* CMosaicDoc::GetMosaicView()
{
    // The active view is preferred, but the frame may be showing a view of another document, hence
    // the check. A style answer of 3 or less qualifies; failing that, the first such view of this
    // document is taken, or null if there is none.
    if (CFrameWnd* frame = GetFrame()) {
        CView* active = frame->GetActiveView();
        if (active && active->GetDocument() == this
            && QueryView(active, kHintQueryViewStyle, 0) <= 3)
            return active;
    }
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (QueryView(view, kHintQueryViewStyle, 0) <= 3)
            return view;
    }
    return nullptr;
}

void CMosaicDoc::GetItemName(CString& out, LPCTSTR path)
{
    // This follows the way items are named: an album item shows just its file name, a folder item
    // the path as passed, with null giving an empty string.
    out = IsAlbum() ? GetFileName(path) : CString(path ? path : "");
}

void CMosaicDoc::GetFolderForTransfer(CString& out)
{
    // An album's items need not share one folder, so an empty string is returned for it.
    out = IsAlbum() ? CString() : m_strPathName;
}

void CMosaicDoc::GetDefaultFolder(CString& out)
{
    // A folder document's path is the folder itself. An album uses the folder from its settings if
    // one is set, and otherwise the folder its own file lies in.
    if (!IsAlbum())
        out = m_strPathName;
    else if (!m_settings.defaultFolder.IsEmpty())
        out = m_settings.defaultFolder;
    else
        out = GetFileFolder(m_strPathName);
}

SIZE CMosaicDoc::GetThumbnailSize() const
{
    return SIZE { static_cast<LONG>(m_settings.sizeCX), static_cast<LONG>(m_settings.sizeCY) };
}

SIZE CMosaicDoc::GetCellSize()
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        // Only the first view that answers 1 is asked for its size; if none does, the result is 0
        // by 0.
        if (QueryView(view, kHintQueryPane, 0) != 1)
            continue;
        const DWORD_PTR size = QueryView(view, kHintQueryCellSize, 0);
        // The answer packs the width in the low 16 bits and the height in the next 16: 0x00780064
        // gives 100 wide and 120 high.
        return SIZE { static_cast<LONG>(size & 0xFFFF), static_cast<LONG>((size >> 16) & 0xFFFF) };
    }
    return SIZE { 0, 0 };
}

DWORD_PTR CMosaicDoc::AskViewsAny(DWORD_PTR param)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        // The first answer other than zero wins and the remaining views are not asked, so zero can
        // only mean that no view had an answer.
        if (const DWORD_PTR answer = QueryView(GetNextView(pos), kHintQueryAny, param))
            return answer;
    }
    return 0;
}

void CMosaicDoc::NotifySelectionMark(DWORD_PTR param, BOOL on)
{
    Notify(nullptr, on ? kHintSelectionMarkOn : kHintSelectionMarkOff, param);
}

CImageItem* CMosaicDoc::GetFocusedItem()
{
    // The view passes the item's pointer as an integer. No reference is added here, and the result
    // is null without a suitable view.
    CView* view = GetMosaicView();
    return view ? reinterpret_cast<CImageItem*>(QueryView(view, kHintQueryFocusItem, 0)) : nullptr;
}

BOOL CMosaicDoc::GetStorageFileInfo(CString& workingPath, CString& path, DWORD& serial)
{
    // Without a storage the three outputs are left untouched, so they may be used only after TRUE.
    if (!m_pStorage)
        return FALSE;
    m_pStorage->GetStorageFileInfo(workingPath, path, serial);
    return TRUE;
}
