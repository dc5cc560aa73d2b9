// mosaic/drop_target.cpp
//
// The drag-over rules of the mosaic views, the views' drop-target operations (which bring
// dropped files in through the same insertion as Paste) and the selection snapshot. See
// drop_target.h.
#include "mosaic/drop_target.h"

#include "core/clipboard_formats.h"
#include "core/settings.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <vector>

namespace {

constexpr DWORD kSortCustomOrder = 1;

} // namespace

DWORD SourceKindOfDrag(BOOL carriesKind, DWORD carriedKind)
{
    return carriesKind && carriedKind <= kDropSourceParking ? carriedKind : kDropSourceBase;
}

DWORD ComputeDropEffect(const DropContext& c, DWORD keyState)
{
    const BOOL ctrl = (keyState & MK_CONTROL) != 0;
    const BOOL shift = (keyState & MK_SHIFT) != 0;
    // Inside one view a drag reorders, which only the custom order keeps.
    if (c.fromThisView) {
        if (ctrl || shift)
            return kDropEffectCopy;
        return c.sortKey == kSortCustomOrder ? kDropEffectMove : kDropEffectNone;
    }
    // Two panes of one document show the same items: nothing to move between them.
    if (c.fromOtherView)
        return kDropEffectNone;
    const BOOL takingAlbum = c.album && c.acceptsItems;
    if (c.sourceKind == kDropSourceParking) {
        if (takingAlbum)
            return (ctrl || shift) ? kDropEffectCopy : kDropEffectMove;
    } else {
        if (c.virtualFilesOnly)
            return kDropEffectCopy;
        if (takingAlbum && c.storageReadOnly)
            return (ctrl || shift) ? kDropEffectCopy : kDropEffectLink;
        if (takingAlbum && !c.parking) {
            if (ctrl)
                return kDropEffectCopy;
            return shift ? kDropEffectMove : kDropEffectLink;
        }
        if (takingAlbum) {
            switch (c.sourceKind) {
            case kDropSourceAlbum:
                if (c.moveLinkToParking)
                    return ctrl ? kDropEffectCopy : kDropEffectMove;
                return ctrl ? kDropEffectMove : kDropEffectCopy;
            default:
                return kDropEffectLink;
            }
        }
    }
    if (c.storageWritable)
        return ctrl ? kDropEffectCopy : kDropEffectMove;
    return kDropEffectNone;
}

// ---- the view as a drop target -----------------------------------------------------------------

namespace {

constexpr int kScrollEdge = 2; // pixels from the top or bottom edge that scroll a line

CLIPFORMAT Format(UINT registered)
{
    return static_cast<CLIPFORMAT>(registered);
}

// Only file descriptors, no files: the files have to be asked for one by one.
BOOL IsVirtualFileDrop(COleDataObject* data)
{
    return data && g_cfFileGroupDescriptor && data->IsDataAvailable(Format(g_cfFileGroupDescriptor))
        && !data->IsDataAvailable(CF_HDROP)
        && !(g_cfThumbnailFormat && data->IsDataAvailable(Format(g_cfThumbnailFormat)))
        && !(g_cfFileName && data->IsDataAvailable(Format(g_cfFileName)));
}

// Whether files can be written into the folder: a folder that is there and not read-only.
BOOL IsFolderWritable(const CString& folder)
{
    if (folder.IsEmpty())
        return FALSE;
    const DWORD attributes = GetFileAttributes(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !(attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace

void CMosaicBaseView::RegisterDropTarget()
{
    if (m_pDropTarget || !m_hWnd)
        return;
    auto target = std::make_unique<COleDropTarget>();
    if (target->Register(this))
        m_pDropTarget = std::move(target);
}

DWORD CMosaicBaseView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    if (pDataObject) {
        // Every drag says where it comes from, or is taken to come from the neutral kind.
        const BOOL carries
            = g_cfDataSourceType && pDataObject->IsDataAvailable(Format(g_cfDataSourceType));
        DWORD kind = kDropSourceBase;
        if (carries) {
            HGLOBAL block = pDataObject->GetGlobalData(Format(g_cfDataSourceType));
            kind = block ? ReadDataSourceTypeData(block) : kDropSourceBase;
            if (block)
                GlobalFree(block);
        }
        m_nSourceKind = SourceKindOfDrag(carries, kind);
    }
    return OnDragOver(pDataObject, dwKeyState, point);
}

DWORD CMosaicBaseView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point)
{
    (void)point;
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return kDropEffectNone;
    DropContext context;
    context.fromThisView = m_bDragging;
    context.fromOtherView = !m_bDragging && doc->IsDragSource();
    context.sourceKind = m_nSourceKind;
    context.sortKey = GetSortKey();
    context.virtualFilesOnly = IsVirtualFileDrop(pDataObject);
    context.album = doc->IsAlbum();
    context.acceptsItems = doc->IsAlbum() && doc->AcceptsItems();
    context.storageReadOnly = !doc->GetStorage() || doc->IsStorageReadOnly();
    context.parking = doc->IsParkingDocument();
    CString folder;
    doc->GetDefaultFolder(folder);
    context.storageWritable = IsFolderWritable(folder);
    context.moveLinkToParking = ReadSettingDword("General", "MoveLinkToParking", 0) != 0;
    return ComputeDropEffect(context, dwKeyState);
}

DWORD CMosaicBaseView::OnDragScroll(DWORD dwKeyState, POINT point)
{
    RECT client {};
    GetClientRect(&client);
    int line = -1;
    if (point.y - client.top <= kScrollEdge)
        line = SB_LINEUP;
    else if (client.bottom - point.y <= kScrollEdge)
        line = SB_LINEDOWN;
    if (line >= 0) {
        SendMessage(WM_VSCROLL, MAKEWPARAM(line, 0), 0);
        SendMessage(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
    return OnDragEnter(nullptr, dwKeyState, point);
}

BOOL CMosaicBaseView::OnDrop(COleDataObject* pDataObject, DWORD dropEffect, POINT point)
{
    if (!pDataObject)
        return TRUE;
    // Dropped where it came from: the rows move here, and the source must not take them out
    // after the move.
    if (m_bDragging)
        m_bDroppedHere = TRUE;
    // The data object stays referenced while the data comes in (a move may take a while).
    const auto held = ComPtr<IDataObject>::Adopt(pDataObject->GetIDataObject(TRUE));
    BOOL result = FALSE;
    HGLOBAL records
        = g_cfThumbnailFormat ? pDataObject->GetGlobalData(Format(g_cfThumbnailFormat)) : nullptr;
    const BOOL fileList = pDataObject->IsDataAvailable(CF_HDROP);
    if (records) {
        EnterCriticalSection(&FileDropLock());
        result = InsertThumbnailData(records, point.x, point.y, dropEffect, !fileList);
        LeaveCriticalSection(&FileDropLock());
        GlobalFree(records);
    } else {
        CStringArray paths;
        if (HGLOBAL files = pDataObject->GetGlobalData(CF_HDROP)) {
            CollectFilesFromHDrop(files, paths);
            GlobalFree(files);
        } else if (g_cfFileName) {
            if (HGLOBAL name = pDataObject->GetGlobalData(Format(g_cfFileName))) {
                CollectFilesFromFileName(name, paths);
                GlobalFree(name);
            }
        }
        if (paths.GetSize() > 0) {
            HitTestDropPosition(m_bDragging, point.x, point.y);
            if (IsReorderDrop(dropEffect)) {
                ReorderRows(paths);
                result = TRUE;
            } else {
                result = InsertDroppedFiles(paths, dropEffect);
            }
        }
    }
    UpdateStatusBar();
    return result;
}

// ---- the selection snapshot
// ----------------------------------------------------------------------

namespace {

// The item's record id; an item without one is stored first so that it has one.
DWORD RecordIdOf(CMosaicBaseView* view, int row)
{
    CImageItem* item = row >= 0 ? view->GetItemData(row) : nullptr;
    if (!item)
        return static_cast<DWORD>(-1);
    if (item->m_id == 0)
        if (CMosaicDoc* doc = view->GetMosaicDoc())
            doc->StoreItem(item);
    return item->m_id;
}

} // namespace

void SelectionSnapshot::Save(CMosaicBaseView* view)
{
    selectedIds.RemoveAll();
    focusIndex = view->GetCaretIndex();
    focusId = RecordIdOf(view, focusIndex);
    topIndex = view->GetTopIndex();
    topId = RecordIdOf(view, topIndex);
    const int count = view->GetSelectedCount();
    std::vector<int> rows(static_cast<size_t>(count));
    if (count > 0 && view->GetSelectedItems(count, rows.data()) == count)
        for (int row : rows)
            selectedIds.Add(RecordIdOf(view, row));
}

void SelectionSnapshot::Restore(CMosaicBaseView* view)
{
    const int n = view->GetItemCount();
    int focusRow = -1, topRow = -1;
    for (int i = 0; i < n; ++i) {
        CImageItem* item = view->GetItemData(i);
        if (!item)
            continue;
        const DWORD id = item->m_id;
        for (INT_PTR k = 0; k < selectedIds.GetSize(); ++k)
            if (selectedIds[k] == id) {
                view->SetItemSelected(i, TRUE);
                break;
            }
        if (id == focusId)
            focusRow = i;
        if (id == topId)
            topRow = i;
    }
    if (topRow >= 0)
        view->EnsureVisible(topRow);
    else if (topIndex >= 0 && n > 0)
        view->EnsureVisible(topIndex < n ? topIndex : n - 1);
    int row = focusRow;
    if (row < 0 && focusIndex >= 0 && n > 0)
        row = focusIndex < n ? focusIndex : n - 1;
    if (row >= 0) {
        if (!view->IsItemSelected(row))
            view->SetItemSelected(row, TRUE);
        view->SetFocusedItem(row, TRUE);
        view->ScrollIntoView(row);
    }
    view->OnSelectionChanged(TRUE);
}
