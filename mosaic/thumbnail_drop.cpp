// mosaic/thumbnail_drop.cpp
//
// What a view does with rows dragged inside its document and with the item records of a
// "GlimmoraThumbnailFormat" block dropped or pasted on it. Rows dragged within a view move to
// the drop position: the custom order is what the user arranges, so it is renumbered, stored
// and shown by the other views. Records from another window become items of this document
// with the data they carry (fields, adjustments, categories, custom fields), their files
// first copied or moved into the document's folder when the effect asks for it; a record of a
// link whose file is gone brings its stored thumbnail along from the album it came from.
//
// The block comes from another window or program: one that cannot be read whole is refused
// before anything changes.
#include "album/album_document.h"
#include "album/album_storage_sharing.h"
#include "album/document_helpers.h"
#include "album/thumbnails/thumbnail_format.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "mosaic/drop_target.h"
#include "mosaic/mosaic_base_view.h"

#include <algorithm>

namespace {

// Tells the windows of an album that its cut items were pasted elsewhere.

// The first row whose rectangle holds the point; the row count when none does.
int RowAtPoint(CMosaicBaseView* view, int x, int y)
{
    const POINT pt { x, y };
    const int count = view->GetItemCount();
    for (int i = std::max(0, view->GetTopIndex()); i < count; ++i) {
        RECT r {};
        if (view->GetItemRect(i, &r) && PtInRect(&r, pt))
            return i;
    }
    return count;
}

// The last-write time and size of an existing file into the item; FALSE when it is not there.
BOOL TakeFileTimeAndSize(CImageItem* item, LPCTSTR path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    item->m_fileTime = data.ftLastWriteTime;
    item->m_fileSize = data.nFileSizeLow;
    return TRUE;
}

// The item's stored thumbnail from the album it came from, borrowed for the call.
BOOL LoadThumbnailFromAlbum(CImageItem* item, const CString& albumPath)
{
    if (albumPath.IsEmpty() || item->m_id == 0)
        return FALSE;
    CAlbumStorage* storage = OpenSharedStorage(albumPath, TRUE, FALSE, nullptr, TRUE);
    if (!storage)
        return FALSE;
    const BOOL loaded = storage->LoadThumbnail(item);
    ReleaseSharedStorage(storage, nullptr);
    return loaded;
}

// The highest custom position among the document's items.
DWORD HighestOrderPosition(CMosaicDoc* doc)
{
    CPtrArray all;
    doc->GetAllItems(all);
    DWORD highest = 0;
    for (INT_PTR i = 0; i < all.GetSize(); ++i)
        highest = std::max(highest, static_cast<CImageItem*>(all[i])->m_orderPosition);
    ReleaseItems(all);
    all.RemoveAll();
    return highest;
}

} // namespace

// ---- reordering the rows of a view ---------------------------------------------------------

void CMosaicBaseView::HitTestDropPosition(BOOL dragSource, int x, int y)
{
    m_bInsertBefore = TRUE;
    if (dragSource)
        m_nDropIndex = RowAtPoint(this, x, y);
}

int CMosaicBaseView::FindItemIndexByPath(LPCTSTR path)
{
    // Keys keep their case, as the file system tells names apart by case.
    int found = -1;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i); item && item->m_path == path)
            found = i;
    return found;
}

void CMosaicBaseView::MoveItemToDropPosition(LPCTSTR path, BOOL last)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !path)
        return;
    const CString key = doc->IsAlbum() ? CString(path) : GetFileName(path);
    const int from = FindItemIndexByPath(key);
    const int n = GetItemCount();
    int to = -1;
    if (from >= 0 && from != m_nDropIndex) {
        if (from > m_nDropIndex)
            to = std::max(m_nDropIndex, 0);
        else
            to = m_nDropIndex <= 1 ? 0 : m_nDropIndex - 1;
        to = std::min(to, n - 1);
        const ComPtr<CImageItem> item(GetItemData(from)); // the row's reference goes with the row
        DeleteItem(from);
        to = InsertItemAt(to, item.Get());
        if (from > m_nDropIndex)
            ++m_nDropIndex;
    } else if (from >= 0) {
        to = from;
        ++m_nDropIndex;
    }
    if (to >= 0) {
        SetItemSelected(to, TRUE);
        if (last)
            SetFocusedItem(to, TRUE);
    }
    // The rows no longer stand in an order saved under a name.
    if (!doc->GetCurrentOrderName().IsEmpty())
        doc->SetCurrentOrderName("");
    m_bCustomOrderChanged = TRUE;
}

BOOL CMosaicBaseView::IsReorderDrop(DWORD effect)
{
    CMosaicDoc* doc = GetMosaicDoc();
    return doc && doc->IsDragSource() && (!m_bDragging || effect != kDropEffectCopy);
}

void CMosaicBaseView::ReorderRows(const CStringArray& paths)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    SuspendThumbnailWorker();
    SetItemSelected(-1, FALSE);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        MoveItemToDropPosition(paths[i], i + 1 == paths.GetSize());
    RenumberAfterInsert();
    // Whatever the pane shows, the document's stored order is that of these rows now.
    doc->SaveItemOrder();
    doc->Notify(this, kHintCustomOrderChanged, 0);
    StartThumbnailWorker();
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::RenumberAfterInsert()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    doc->SetLayoutModified();
    if (GetSortKey() == 1 && !IsFilteredView())
        RenumberCustomPositions();
}

void CMosaicBaseView::RenumberCustomPositions()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i))
            item->m_orderPosition = static_cast<DWORD>(i + 1);
}

// ---- records dropped or pasted ---------------------------------------------------------------

void CMosaicBaseView::ResolveDroppedCategories(CImageItem* item)
{
    auto* album = dynamic_cast<CAlbumDoc*>(GetMosaicDoc());
    if (!album || !item)
        return;
    if (album->GetSettings().categoriesFromFolders) {
        if (album->AddCategoriesFromFolders(item))
            album->FinishCategoriesFromFolders(TRUE);
        return;
    }
    item->ResolveCategoryNames(album->GetCategoryMap());
}

BOOL CMosaicBaseView::InsertThumbnailData(
    HGLOBAL payload, int x, int y, DWORD effect, BOOL noFileList)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !payload)
        return FALSE;
    auto* albumDoc = dynamic_cast<CAlbumDoc*>(doc);
    const BOOL album = doc->IsAlbum();
    CPtrArray items;
    CStringArray paths;
    CString sourceFolder, itemRoot, sourceAlbum;
    BOOL whole = FALSE;
    const DWORD fromAlbum = ReadThumbnailFormatData(payload, items, paths, sourceFolder, itemRoot,
        *doc, albumDoc ? albumDoc->GetCurrentRoot().GetString() : nullptr, sourceAlbum, &whole);
    if (!whole || items.GetSize() == 0) {
        ReleaseItems(items);
        items.RemoveAll();
        return FALSE;
    }
    HitTestDropPosition(m_bDragging, x, y);
    if (IsReorderDrop(effect)) {
        ReleaseItems(items);
        items.RemoveAll();
        ReorderRows(paths);
        return TRUE;
    }

    doc->SetMonitorNotify(FALSE);
    CString folder;
    doc->GetDefaultFolder(folder);
    doc->BeginUpdate();

    const BOOL moved = effect == kDropEffectMove;
    // The effect settled: records moved into an album without their files are linked there
    // (the source lets go of them); the parking album only ever links.
    if (effect == kDropEffectMove && noFileList && album)
        effect = kDropEffectLink;
    if (doc->IsParkingDocument())
        effect = kDropEffectLink;
    BOOL keptPaths = TRUE;
    const BOOL fileOperation = (effect & (kDropEffectCopy | kDropEffectMove)) != 0
        && !(m_nSourceKind == kDropSourceParking && album);
    if (fileOperation) {
        CMapStringToString renames;
        const UINT operation = (effect & kDropEffectCopy) ? kFileOpCopy : kFileOpMove;
        // Copies made inside the view they were dragged from take new names; elsewhere the
        // collision option decides.
        const int done = PerformFileOperation(
            GetOwnerWindow(), operation, paths, folder, &renames, m_bDragging ? 1 : 0);
        // The items carry their source paths: the renames made in the folder follow them.
        ApplyRenamesToItems<CImageItem>(renames, items, TRUE);
        if (done == 2) {
            keptPaths = FALSE;
            KeepTransferredItems<CImageItem>(items, folder, TRUE);
        }
    }

    int at = RowAtPoint(this, x, y);
    if (!m_bInsertBefore && at < GetItemCount())
        ++at;
    SetItemSelected(-1, FALSE);
    int focus = -1;
    int inserted = 0;
    DWORD next = HighestOrderPosition(doc) + 1; // behind every item (a custom pane renumbers)
    const BOOL ownNames = album && !doc->ItemsCarryNames();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        items[i] = nullptr;
        if (!item)
            continue;
        if (album) {
            // A link keeps the path where the file is; a copy or move names it in the folder.
            if (effect != kDropEffectLink && !(m_nSourceKind == kDropSourceParking))
                item->m_path = CombinePath(folder, GetFileName(item->m_path));
            if (ownNames) {
                ResolveDroppedCategories(item.Get());
                item->MapCustomFields(doc->GetCustomFieldNames());
            }
        } else {
            // A folder keeps bare names; a removable disc of the source album is no longer
            // where the item lives.
            item->m_path = GetFileName(item->m_path);
            if (fromAlbum) {
                item->SetVolumeSerial(0);
                item->SetVolumeLabel("");
            }
        }
        item->m_albumFile = IsAlbumFile(item->m_path) ? 1 : 0;
        CString resolved;
        doc->ResolveItemPath(resolved, item->m_path);
        const BOOL exists = IsExistingFile(resolved);
        if (!exists && effect != kDropEffectLink)
            continue;
        if (auto existing = ComPtr<CImageItem>::Adopt(doc->FindItem(item->m_path)); existing) {
            // The same item dropped again: the record already here takes the new values, and
            // keeps its place in this document's order.
            const DWORD position = existing->m_orderPosition;
            existing->CopyFrom(*item);
            existing->m_orderPosition = position;
            doc->WriteItem(static_cast<CBaseItem*>(existing.Get()));
            int row = FindItemIndex(existing.Get());
            if (row >= 0) {
                SetItemSelected(row, TRUE);
                focus = row;
            }
            CPtrArray changed;
            changed.Add(existing.Get());
            doc->Notify(this, kHintItemsChanged, reinterpret_cast<DWORD_PTR>(&changed));
            continue;
        }
        BOOL thumbnailFromAlbum = FALSE;
        if (exists) {
            TakeFileTimeAndSize(item.Get(), resolved);
        } else if (LoadThumbnailFromAlbum(item.Get(), sourceAlbum)) {
            thumbnailFromAlbum = TRUE;
            item->m_brokenLink = 1;
        }
        const int row = InsertItemAt(at + inserted, item.Get());
        if (row < 0)
            continue;
        SetItemSelected(row, TRUE);
        focus = row;
        ++inserted;
        item->m_id = 0;
        item->m_orderPosition = next++;
        doc->MapItem(item.Get());
        doc->StoreItem(item.Get());
        if (thumbnailFromAlbum && doc->GetStorage())
            doc->GetStorage()->SaveThumbnail(item.Get(), TRUE);
        doc->Notify(this, kHintItemAdded, reinterpret_cast<DWORD_PTR>(item.Get()));
    }
    items.RemoveAll();

    if (focus >= 0)
        SetFocusedItem(focus, FALSE);
    if (inserted > 0) {
        RenumberAfterInsert();
        doc->SaveItemOrder();
    }
    StartThumbnailWorker();
    doc->EndUpdate();
    if (albumDoc && !doc->IsParkingDocument())
        albumDoc->PostBroadcast(kBroadcastAlbumChanged, doc->GetPathName());
    doc->SetMonitorNotify(TRUE);
    OnSelectionChanged(TRUE);
    // Items moved here out of another album leave it: its file loses their records and its
    // windows drop the rows that were cut.
    if (keptPaths && moved && !sourceAlbum.IsEmpty() && sourceAlbum != doc->GetPathName()) {
        auto* record = new BroadcastRecord;
        record->strings.Add(sourceAlbum);
        if (!::PostBroadcast(kBroadcastCutPasted, GetOwnerWindow(), record))
            delete record;
        RemoveItemsFromAlbumFile(sourceAlbum, paths);
    }
    return keptPaths;
}
