// mosaic/drop_target.cpp
//
// The drag-over rules of the mosaic views and the selection snapshot. See drop_target.h.
#include "mosaic/drop_target.h"

#include "mosaic/mosaic_base_view.h"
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
