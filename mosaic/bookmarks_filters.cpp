// mosaic/bookmarks_filters.cpp
//
// Bookmarks (a flag the user toggles on items and jumps between, the row reached blinking
// for a moment) and filtered panes (only the rows that were selected, kept as the document's
// subset list), and the rescan command that reloads the document keeping the selection.
//
// The pane record's first display filter is the subset flag, the second the found-only
// flag; either makes Refill keep only the items of the document's subset list.
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/ole/com_ptr.h"

#include <set>
#include <strings.h>
#include <vector>

namespace {

struct FlagItem {
    DWORD flag;
    CImageItem* item;
};

} // namespace

BOOL CMosaicBaseView::IsShowingSubset()
{
    PaneRecord* pane = GetPaneRecord();
    return pane && pane->foundFilterA;
}

BOOL CMosaicBaseView::IsFilteredView()
{
    PaneRecord* pane = GetPaneRecord();
    return pane && (pane->foundFilterA || pane->foundFilterB);
}

void CMosaicBaseView::FilterItems(CPtrArray& items)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !IsFilteredView())
        return;
    const CDWordArray& ids = doc->GetSettings().foundItems;
    std::set<DWORD> kept;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        kept.insert(ids[i]);
    INT_PTR out = 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        if (item && kept.count(item->m_id))
            items[out++] = item.Detach();
    }
    items.SetSize(out);
}

// ---- bookmarks --------------------------------------------------------------------------------

void CMosaicBaseView::SetBookmark(int index, DWORD flag)
{
    CImageItem* item = GetItemData(index);
    CMosaicDoc* doc = GetMosaicDoc();
    if (!item || !doc)
        return;
    item->m_bookmark = flag;
    item->m_dirty = 1;
    InvalidateItem(index);
    FlagItem hint { flag, item };
    doc->Notify(this, kHintItemMark, reinterpret_cast<DWORD_PTR>(&hint));
    doc->WriteItem(item);
}

void CMosaicBaseView::StopBookmarkBlink()
{
    if (m_nBlinkIndex < 0)
        return;
    // A blink ended early leaves the mark shown, not half-way.
    if (CImageItem* item = GetItemData(m_nBlinkIndex))
        item->m_bookmark = 1;
    KillTimer(kBlinkTimer);
    InvalidateItem(m_nBlinkIndex);
    m_nBlinkTicks = 0;
    m_nBlinkIndex = -1;
}

void CMosaicBaseView::OnBookmarkToggle()
{
    StopBookmarkBlink();
    const int count = GetSelectedCount();
    std::vector<int> rows(static_cast<size_t>(std::max(count, 0)));
    const int n = GetSelectedItems(count, rows.data());
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(rows[static_cast<size_t>(i)]))
            SetBookmark(rows[static_cast<size_t>(i)], item->m_bookmark ? 0 : 1);
}

void CMosaicBaseView::OnUpdateBookmarkToggle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetCaretIndex() >= 0 && GetItemCount() > 0);
}

void CMosaicBaseView::OnUpdateNeedsRows(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetItemCount() > 0);
}

void CMosaicBaseView::FindBookmark(BOOL forward)
{
    StopBookmarkBlink();
    const int caret = GetCaretIndex();
    const int n = GetItemCount();
    if (caret < 0 || caret >= n)
        return;
    auto marked = [&](int i) {
        CImageItem* item = GetItemData(i);
        return item && item->m_bookmark;
    };
    int found = -1;
    if (forward) {
        for (int i = caret + 1; i < n && found < 0; ++i)
            if (marked(i))
                found = i;
        for (int i = 0; i < caret && found < 0; ++i)
            if (marked(i))
                found = i;
    } else {
        for (int i = caret - 1; i >= 0 && found < 0; --i)
            if (marked(i))
                found = i;
        for (int i = n - 1; i > caret && found < 0; --i)
            if (marked(i))
                found = i;
    }
    if (found < 0)
        return;
    InvalidateItem(caret);
    SetFocusedItem(found, FALSE);
    SetItemSelected(-1, FALSE);
    SetItemSelected(found, TRUE);
    if (forward)
        OnSelectionChanged(TRUE);
    m_nBlinkIndex = found;
    m_nBlinkTicks = 0;
    SetTimer(kBlinkTimer, 125, nullptr);
}

void CMosaicBaseView::OnBookmarkNext()
{
    FindBookmark(TRUE);
}

void CMosaicBaseView::OnBookmarkPrevious()
{
    FindBookmark(FALSE);
}

void CMosaicBaseView::OnBookmarkClearAll()
{
    StopBookmarkBlink();
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (item && item->m_bookmark)
            SetBookmark(i, 0);
    }
}

// ---- filtered panes ---------------------------------------------------------------------------

void CMosaicBaseView::OnShowSelectedOnly()
{
    CMosaicDoc* doc = GetMosaicDoc();
    PaneRecord* pane = GetPaneRecord();
    if (!doc || !pane || GetSelectedCount() == 0)
        return;
    SuspendThumbnailWorker();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    CDWordArray ids;
    const BOOL custom = pane->sortKey == 1;
    // Each row's place on screen, counted before any row goes: the hidden rows come back there
    // when the filter is taken off.
    int row = 0;
    for (int i = 0; i < GetItemCount(); ++row) {
        CImageItem* item = GetItemData(i);
        if (item && custom)
            item->m_orderPosition = static_cast<DWORD>(row + 1);
        if (!IsItemSelected(i)) {
            DeleteItem(i);
            continue;
        }
        if (item)
            ids.Add(item->m_id);
        ++i;
    }
    doc->GetSettings().foundItems.Copy(ids);
    doc->SetWriteFoundList(TRUE);
    pane->foundFilterA = 1;
    doc->GetSettings().foundFilterA = 1;
    SendMessage(WM_SETREDRAW, TRUE, 0);
    OnSelectionChanged(TRUE);
    StartThumbnailWorker();
}

void CMosaicBaseView::OnUpdateShowSelectedOnly(CCmdUI* pCmdUI)
{
    const int selected = GetSelectedCount();
    pCmdUI->Enable(selected > 0 && selected < GetItemCount());
}

void CMosaicBaseView::OnShowFoundOnly()
{
    // Showing only what a search found needs the document's search, which the explorer
    // family brings; here the command turns a filtered pane back to every item.
    CMosaicDoc* doc = GetMosaicDoc();
    PaneRecord* pane = GetPaneRecord();
    if (!doc || !pane || !IsFilteredView())
        return;
    if (pane->sortKey == 1 && doc->GetSettings().currentOrderName.IsEmpty()) {
        const int n = GetItemCount();
        for (int i = 0; i < n; ++i)
            if (CImageItem* item = GetItemData(i))
                item->m_orderPosition = static_cast<DWORD>(i + 1);
    }
    pane->foundFilterA = pane->foundFilterB = 0;
    Refill(TRUE);
    doc->GetSettings().foundFilterA = 0;
    UpdateStatusBar();
}

void CMosaicBaseView::OnUpdateShowFoundOnly(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsFilteredView());
    pCmdUI->SetCheck(IsFilteredView() ? 1 : 0);
}

void CMosaicBaseView::OnRescan()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    // The reload makes new items: the selection and the focus are kept by path.
    std::vector<CString> selected;
    CString focused;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        if (IsItemSelected(i))
            selected.push_back(item->m_path);
        if (GetFocusedItem() == i)
            focused = item->m_path;
        if (GetSortKey() == 1 && doc->GetSettings().currentOrderName.IsEmpty())
            item->m_orderPosition = static_cast<DWORD>(i + 1);
    }
    CString path;
    doc->GetPath(path);
    if (path.IsEmpty())
        Refill(TRUE);
    else
        doc->Reload(TRUE, 1, FALSE);
    SetItemSelected(-1, FALSE);
    const int now = GetItemCount();
    for (int i = 0; i < now; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        for (const CString& p : selected)
            if (strcasecmp(p, item->m_path) == 0)
                SetItemSelected(i, TRUE);
        if (!focused.IsEmpty() && strcasecmp(focused, item->m_path) == 0)
            SetFocusedItem(i, TRUE);
    }
    OnSelectionChanged(TRUE);
}

void CMosaicBaseView::OnUpdateRescan(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}
