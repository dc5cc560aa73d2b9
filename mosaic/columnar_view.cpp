// mosaic/columnar_view.cpp
//
// The list abstraction over the owner-drawn list box, the rows painted by the cell painter,
// the mouse rules a list box lacks, and the columnar view's cell size, sideways scrolling and
// drop position. See columnar_view.h.
#include "mosaic/columnar_view.h"

#include "mosaic/drag_source.h"

#include "core/registered_messages.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CColumnarView, CThumbnailView)

BEGIN_MESSAGE_MAP(CColumnarView, CThumbnailView)
ON_REGISTERED_MESSAGE(WM_CORVA_GET_CTLCOLOR, OnGetCtlColor)
END_MESSAGE_MAP()

CColumnarView::CColumnarView(LPCTSTR lpszClass, DWORD dwStyle)
    : CThumbnailView(lpszClass, dwStyle)
{
}

// ---- the list abstraction over the list box -------------------------------------------------

int CColumnarView::GetTopIndex()
{
    return static_cast<int>(SendMessage(LB_GETTOPINDEX, 0, 0));
}

int CColumnarView::GetLastVisibleIndex()
{
    const int count = GetItemCount();
    RECT client {};
    GetClientRect(&client);
    for (int i = std::max(0, GetTopIndex()); i < count; ++i) {
        RECT r {}, meet {};
        if (!GetItemRect(i, &r) || !IntersectRect(&meet, &r, &client))
            return i - 1;
    }
    return count - 1;
}

void CColumnarView::ScrollIntoView(int index)
{
    const int top = GetTopIndex();
    const int last = GetLastVisibleIndex();
    if (top <= index && index <= last)
        return;
    SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void CColumnarView::FocusItem(CImageItem* item)
{
    if (!item || GetItemCount() == 0)
        return;
    const int index = FindItemIndex(item);
    if (index < 0)
        return;
    SetFocusedItem(index, TRUE);
    ScrollIntoView(index);
}

int CColumnarView::FindItemIndex(const CImageItem* item)
{
    if (!item)
        return -1;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (GetItemData(i) == item)
            return i;
    return -1;
}

// The operations are asked for before the list box exists too (the cell metrics, the pane's
// record): without a window there are no rows.
int CColumnarView::GetItemCount()
{
    if (!m_hWnd)
        return 0;
    return std::max(0, static_cast<int>(SendMessage(LB_GETCOUNT, 0, 0)));
}

int CColumnarView::InsertItem(CImageItem* item)
{
    if (!item)
        return -1;
    ComPtr<CImageItem> rowReference(item);
    ++m_nRowsChanged;
    const int index
        = static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)));
    if (index >= 0)
        (void)rowReference.Detach(); // the row keeps it until the list box deletes the row
    return index;
}

int CColumnarView::InsertItemAt(int index, CImageItem* item)
{
    if (!item)
        return -1;
    // A position past the rows (a drop index gone stale) appends, so the item is not lost.
    const int count = GetItemCount();
    if (index < 0 || index > count)
        index = count;
    ComPtr<CImageItem> rowReference(item);
    ++m_nRowsChanged;
    const int at = static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    if (at >= 0)
        (void)rowReference.Detach(); // the row keeps it until the list box deletes the row
    return at;
}

CImageItem* CColumnarView::GetItemData(int index)
{
    if (index < 0 || !m_hWnd)
        return nullptr;
    const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<CImageItem*>(data);
}

int CColumnarView::SetItemData(int index, CImageItem* item)
{
    CImageItem* old = GetItemData(index);
    ComPtr<CImageItem> rowReference(item);
    ++m_nRowsChanged;
    if (SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item))
        == LB_ERR)
        return -1;
    (void)rowReference.Detach(); // the row keeps it
    // The row held one reference on the item it showed; the list box tells of rows that go,
    // not of data replaced.
    if (old)
        ReleaseRowItem(old);
    return 0;
}

int CColumnarView::GetFocusedItem()
{
    if (!m_hWnd)
        return -1;
    return static_cast<int>(SendMessage(LB_GETCARETINDEX, 0, 0));
}

int CColumnarView::SelectOnly(int index)
{
    SendMessage(LB_SETSEL, FALSE, -1);
    if (SendMessage(LB_SETSEL, TRUE, index) == LB_ERR)
        return -1;
    // The row becomes the caret and where a Shift-click stretches the selection from.
    SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
    SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(index), 0);
    return 0;
}

int CColumnarView::SetFocusedItem(int index, BOOL flag)
{
    return SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), LOWORD(flag)) == LB_ERR ? -1
                                                                                             : 0;
}

BOOL CColumnarView::GetItemRect(int index, RECT* rect)
{
    if (!m_hWnd || index < 0 || index >= GetItemCount())
        return FALSE;
    return SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))
        != LB_ERR;
}

int CColumnarView::GetSelectedCount()
{
    if (!m_hWnd)
        return 0;
    return std::max(0, static_cast<int>(SendMessage(LB_GETSELCOUNT, 0, 0)));
}

int CColumnarView::GetSelectedItems(int max, int* indexes)
{
    if (max <= 0 || !indexes)
        return 0;
    return std::max(0,
        static_cast<int>(SendMessage(
            LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(indexes))));
}

int CColumnarView::DeleteItem(int index)
{
    ++m_nRowsChanged;
    const LRESULT left = SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    return left == LB_ERR ? -1 : static_cast<int>(left);
}

BOOL CColumnarView::IsItemSelected(int index)
{
    return SendMessage(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

BOOL CColumnarView::SetItemSelected(int index, BOOL select)
{
    return SendMessage(LB_SETSEL, select ? TRUE : FALSE, index) != LB_ERR;
}

BOOL CColumnarView::DeleteAllItems()
{
    if (!m_hWnd)
        return FALSE;
    ++m_nRowsChanged;
    SendMessage(LB_RESETCONTENT, 0, 0);
    return TRUE;
}

int CColumnarView::SetItemHeight(int index, int height)
{
    return static_cast<int>(
        SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), LOWORD(height)));
}

void CColumnarView::SetColumnWidth(int width)
{
    SendMessage(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width), 0);
}

int CColumnarView::EnsureVisible(int index)
{
    return SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0) == LB_ERR ? -1 : index;
}

void CColumnarView::RedrawItem(int index, BOOL notifyOthers)
{
    RECT r {};
    if (m_hWnd && GetItemRect(index, &r))
        ::InvalidateRect(m_hWnd, &r, FALSE);
    if (notifyOthers)
        NotifyItemRedrawn(index);
    if (m_hWnd)
        ::UpdateWindow(m_hWnd);
}

CImageItem* CColumnarView::ItemFromPoint(POINT pt, int* index)
{
    const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    // A point past the rows names no row.
    const int i = HIWORD(hit) ? -1 : static_cast<int>(LOWORD(hit));
    if (index)
        *index = i;
    return i >= 0 ? GetItemData(i) : nullptr;
}

// ---- messages -------------------------------------------------------------------------------

HBRUSH CColumnarView::BackgroundBrush()
{
    if (!m_hbrBk)
        ApplyColors();
    return m_hbrBk;
}

LRESULT CColumnarView::OnGetCtlColor(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(BackgroundBrush());
}

BOOL CColumnarView::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM) {
        const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis.itemAction & ODA_DRAWENTIRE)
            FillRect(dis.hDC, &dis.rcItem, BackgroundBrush());
        PaintCell(dis);
        *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_DELETEITEM) {
        const auto& dis = *reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        if (auto* item = reinterpret_cast<CImageItem*>(dis.itemData))
            ReleaseRowItem(item);
        *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // A person changed the selection: reported at once, no timer as for the list view.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            OnSelectionChanged(TRUE);
        *pResult = 0;
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        *pResult = reinterpret_cast<LRESULT>(BackgroundBrush());
        return TRUE;
    }
    return CThumbnailView::OnChildNotify(message, wParam, lParam, pResult);
}

void CColumnarView::OnLButtonDown(WPARAM keys, POINT pt)
{
    const LPARAM at = MAKELPARAM(pt.x, pt.y);
    const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, at);
    if (HIWORD(hit)) {
        DefWindowProc(WM_LBUTTONDOWN, keys, at);
        return;
    }
    const int index = LOWORD(hit);
    const BOOL wasSelected = IsItemSelected(index);
    auto clickListBox = [&] {
        DefWindowProc(WM_LBUTTONDOWN, keys, at);
        DefWindowProc(WM_LBUTTONUP, keys & ~static_cast<WPARAM>(MK_LBUTTON), at);
    };
    // A row not yet selected is selected before anything else, by the list box's own rules,
    // so that a drag takes it.
    if (!wasSelected)
        clickListBox();
    const int count = GetSelectedCount();
    std::vector<int> rows(static_cast<size_t>(count));
    if (count == 0 || GetSelectedItems(count, rows.data()) != count)
        return;
    // The mouse moving away with the button held drags the selected rows out.
    POINT screen = pt;
    ::ClientToScreen(m_hWnd, &screen);
    if (::DragDetect(m_hWnd, screen)) {
        StartThumbnailDrag(this);
        return;
    }
    // Let go where it was pressed, the press is a click: on a row that was selected already,
    // the list box now takes it, and a plain click leaves that row selected alone.
    if (wasSelected)
        clickListBox();
}

void CColumnarView::OnRButtonDown(WPARAM keys, POINT pt)
{
    int index = -1;
    const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    index = LOWORD(hit);
    const int caret = GetCaretIndex();
    if (!HIWORD(hit)) {
        // Inside a selection the click only moves the caret, so the menu acts on all of it.
        if (IsItemSelected(index)) {
            if (index != caret)
                SetFocusedItem(index, TRUE);
        } else {
            SetItemSelected(-1, FALSE);
            SetItemSelected(index, TRUE);
        }
    }
    DefWindowProc(WM_RBUTTONDOWN, keys, MAKELPARAM(pt.x, pt.y));
    if (index != caret)
        OnSelectionChanged(TRUE);
}

LRESULT CColumnarView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, pt);
        return 0;
    case WM_LBUTTONDBLCLK:
        OpenSelectedItems();
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(wParam, pt);
        return 0;
    case WM_RBUTTONUP: {
        const LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        ShowContextMenu(pt);
        return r;
    }
    case WM_MOUSEWHEEL: {
        if (WheelBrowsesImages(wParam))
            return 0;
        const int top = GetTopIndex();
        const LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        FollowScroll(top);
        return r;
    }
    case WM_KEYDOWN: {
        // Keys that move the caret may scroll: the cells now in sight come first.
        const int top = GetTopIndex();
        const LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        FollowScroll(top);
        return r;
    }
    default:
        return CThumbnailView::WindowProc(message, wParam, lParam);
    }
}

// ---- CMosaicColumnar ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMosaicColumnar, CColumnarView)

CMosaicColumnar::CMosaicColumnar()
    : CColumnarView("ListBox",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED
            | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_EXTENDEDSEL)
{
}

void CMosaicColumnar::SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid)
{
    CThumbnailView::SetCellMetrics(cx, cy, showNumber, showName, drawGrid);
    if (!m_hWnd)
        return;
    SetItemHeight(0, m_cyCell);
    SetColumnWidth(m_cxCell);
}

LRESULT CMosaicColumnar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_HSCROLL)
        return CColumnarView::WindowProc(message, wParam, lParam);
    const LRESULT r = CColumnarView::WindowProc(message, wParam, lParam);
    RememberTopIndex();
    if (LOWORD(wParam) == SB_ENDSCROLL)
        StartThumbnailWorker();
    return r;
}

BOOL CMosaicColumnar::DragScroll(DWORD keyState, POINT pt)
{
    (void)keyState;
    RECT client {};
    GetClientRect(&client);
    WPARAM code = 0;
    if (pt.x - client.left <= 2)
        code = SB_LINELEFT;
    else if (client.right - 1 - pt.x <= 2)
        code = SB_LINERIGHT;
    else
        return FALSE;
    const int before = GetTopIndex();
    RECT was {}, now {};
    GetItemRect(before, &was);
    SendMessage(WM_HSCROLL, code, 0);
    SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    // Columns scrolled: how far a row moved sideways, in columns (leftwards is forward).
    GetItemRect(before, &now);
    m_nDragScrollColumns += static_cast<int>(was.left - now.left) / std::max(1, m_cxCell);
    return GetTopIndex() != before;
}

void CMosaicColumnar::HitTestDropPosition(BOOL dragSource, int x, int y)
{
    m_bInsertBefore = TRUE;
    if (!dragSource) {
        m_nDragScrollColumns = 0;
        return;
    }
    const POINT pt { x, y };
    const int count = GetItemCount();
    m_nDropIndex = count;
    for (int i = std::max(0, GetTopIndex()); i < count; ++i) {
        RECT r {};
        if (GetItemRect(i, &r) && PtInRect(&r, pt)) {
            m_nDropIndex = i;
            break;
        }
    }
    // The rows' rectangles follow the scrolling already: the row under the point is where
    // the drop goes, however many columns the drag scrolled on the way.
    m_nDragScrollColumns = 0;
}
