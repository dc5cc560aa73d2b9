// platform/afx/splitter.cpp
//
// Static splitters: sharing out the client area among the grid's panes, painting the bars
// and dragging them with the mouse.
#include "platform/afx/splitter.h"

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>

// Lays out a grid of child panes inside one window and lets the mouse move the bars between them.
// Two vectors of slots, columns and rows, hold the sizes; RecalcLayout turns the ideal sizes into
// current ones and moves the panes to match. Panes are not stored here but looked up by a control
// id that encodes row and column, so the ids and the vectors have to change together. A drag
// starts in WindowProc and ends in EndTracking, which writes a new ideal size or, in a dynamic
// splitter, removes a slot. CreateStatic or Create must run before CreateView can fill a cell.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

namespace {

// Also the row stride of the pane ids: with a 17th column, (0, 16) would have the same id as (1,
// 0).
constexpr int kMaxPanes = 16;

// Sizes each slot along one axis: the ideal sizes in order, the last slot the rest, nothing
// below zero; gap between slots.
void Share(int total, int gap, auto& slots)
{
    // With total 300, gap 6 and ideals 100 and 100 before the last slot, the sizes come out as
    // 100, 100 and 88. With total 120 they are 100, 14 and 0, so a shortage falls on the later
    // slots.
    int left = total;
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool last = i + 1 == slots.size();
        int size = last ? left : std::min(slots[i].nIdealSize, left);
        size = std::max(0, size);
        slots[i].nCurSize = size;
        left -= size;
        if (!last)
            left = std::max(0, left - gap);
    }
}

} // namespace

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The m_hWnd test keeps a second call from resetting the slots under panes that already exist.
    if (!pParentWnd || m_hWnd || nRows < 1 || nCols < 1 || nRows > kMaxPanes || nCols > kMaxPanes)
        return FALSE;
    // The slots are set up before the window, so a WM_SIZE sent during creation already finds the
    // grid's shape.
    m_rows.assign(static_cast<size_t>(nRows), CRowColInfo {});
    m_cols.assign(static_cast<size_t>(nCols), CRowColInfo {});
    RECT client {};
    pParentWnd->GetClientRect(&client);
    // WS_CLIPCHILDREN keeps OnPaintBars, which fills the whole client area, from painting over the
    // panes.
    return CWnd::Create(
        nullptr, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, client, pParentWnd, nID);
}

BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
    CCreateContext* pContext, DWORD dwStyle, UINT nID)
{
    // At least one direction must have room for a second slot: 1 by 2, 2 by 1 and 2 by 2 pass, 1
    // by 1 does not.
    if (!pContext || !pContext->m_pNewViewClass || nMaxRows < 1 || nMaxRows > 2 || nMaxCols < 1
        || nMaxCols > 2 || (nMaxRows == 1 && nMaxCols == 1))
        return FALSE;
    if (!CreateStatic(pParentWnd, 1, 1, dwStyle, nID))
        return FALSE;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    // From here on IsDynamic() is TRUE, which is what lets the split and delete methods work.
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    m_rows[0].nMinSize = std::max<LONG>(0, sizeMin.cy);
    m_cols[0].nMinSize = std::max<LONG>(0, sizeMin.cx);
    // An ideal size of zero does no harm: the single slot is also the last one, so Share gives it
    // all the room.
    return CreateView(0, 0, m_pDynamicViewClass, SIZE { 0, 0 }, pContext);
}

BOOL CSplitterWnd::CreateDynamicPane(int row, int col)
{
    CCreateContext context;
    context.m_pNewViewClass = m_pDynamicViewClass;
    auto* first = dynamic_cast<CView*>(GetPane(0, 0));
    context.m_pCurrentDoc = first ? first->GetDocument() : nullptr;
    context.m_pLastView = first;
    context.m_pCurrentFrame = GetParentFrame();
    // CreateView records sizeInit as the pane's ideal size: hand it the sizes it has.
    const SIZE keep { m_cols[static_cast<size_t>(col)].nIdealSize,
        m_rows[static_cast<size_t>(row)].nIdealSize };
    if (!CreateView(row, col, m_pDynamicViewClass, keep, &context))
        return FALSE;
    CWnd* pane = GetPane(row, col);
    // Sent after CreateView has run the layout, so the view already has its place when it gets its
    // first update.
    pane->SendMessage(WM_INITIALUPDATE);
    return TRUE;
}

BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
    if (!IsDynamic() || GetColumnCount() >= m_nMaxCols || cxBefore < 0)
        return FALSE;
    // Until now this column was the last and its ideal size was ignored. With cxBefore 120, a
    // client width of 400 and a 6 pixel bar, the columns become 120 and 274.
    m_cols.back().nIdealSize = cxBefore;
    // The new slot takes over the minimum of its neighbour, so the sizeMin given to Create holds
    // for it too.
    m_cols.push_back(CRowColInfo { m_cols.back().nMinSize, 0, 0 });
    const int col = GetColumnCount() - 1;
    for (int row = 0; row < GetRowCount(); ++row) {
        if (!CreateDynamicPane(row, col)) {
            // Undoes a partial split: panes already made in the new column are destroyed and its
            // slot goes, so the old column is last again and takes the rest.
            DeleteSlot(TRUE, col);
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    if (!IsDynamic() || GetRowCount() >= m_nMaxRows || cyBefore < 0)
        return FALSE;
    // The same steps as SplitColumn with the axes exchanged; a new row needs a pane in every
    // existing column.
    m_rows.back().nIdealSize = cyBefore;
    m_rows.push_back(CRowColInfo { m_rows.back().nMinSize, 0, 0 });
    const int row = GetRowCount() - 1;
    for (int col = 0; col < GetColumnCount(); ++col) {
        if (!CreateDynamicPane(row, col)) {
            DeleteSlot(FALSE, row);
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (IsDynamic() && GetColumnCount() > 1 && colDelete >= 0 && colDelete < GetColumnCount())
        DeleteSlot(TRUE, colDelete);
}

void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (IsDynamic() && GetRowCount() > 1 && rowDelete >= 0 && rowDelete < GetRowCount())
        DeleteSlot(FALSE, rowDelete);
}

// Needs at least two slots on the axis, because slots.back() is read after the erase. DeleteColumn
// and DeleteRow test for this, and a dragged bar implies it.
void CSplitterWnd::DeleteSlot(BOOL bColumn, int index)
{
    const int rows = GetRowCount();
    const int cols = GetColumnCount();
    CFrameWnd* frame = GetParentFrame();
    // The views of the slot go (each deletes itself), the frame's active view with them.
    for (int i = 0; i < (bColumn ? rows : cols); ++i) {
        CWnd* pane = bColumn ? GetPane(i, index) : GetPane(index, i);
        if (!pane)
            continue;
        // Cleared before the window is destroyed, so the frame is not left pointing at a view that
        // has deleted itself.
        if (frame && frame->GetActiveView() == pane)
            frame->SetActiveView(nullptr, FALSE);
        pane->DestroyWindow();
    }
    // Later panes move up one place, taking the ids that name their new places.
    for (int row = 0; row < rows; ++row) {
        // Going upwards, a pane moves into an id that was just freed, so no two panes share one.
        // Deleting column 0 of a 2 by 2 grid turns offset 1 into 0 and offset 17 into 16.
        for (int col = 0; col < cols; ++col) {
            const bool after = bColumn ? col > index : row > index;
            if (!after)
                continue;
            HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
            if (pane)
                ::SetWindowLong(
                    pane, GWL_ID, IdFromRowCol(bColumn ? row : row - 1, bColumn ? col - 1 : col));
        }
    }
    auto& slots = bColumn ? m_cols : m_rows;
    slots.erase(slots.begin() + index);
    slots.back().nIdealSize = std::max(slots.back().nIdealSize, 0);
    // If the active view went with the slot, the pane now at (0, 0) takes over; this has to follow
    // the renumbering to find a surviving pane there.
    if (frame && !frame->GetActiveView())
        if (auto* first = dynamic_cast<CView*>(GetPane(0, 0)))
            frame->SetActiveView(first, FALSE);
    RecalcLayout();
}

int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    // Row 1, column 2 gives the first pane id plus 18; IsChildPane reverses this.
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * kMaxPanes + col;
}

BOOL CSplitterWnd::CreateView(
    int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // A cell that already holds a pane is refused, since two children with one id could not be
    // told apart.
    if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount()
        || !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    auto* pWnd = dynamic_cast<CWnd*>(object);
    if (!pWnd) {
        delete object;
        return FALSE;
    }
    // These sizes belong to the whole column and row, so the view created last in a row decides
    // the height of that row.
    m_cols[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    m_rows[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    const RECT zero { 0, 0, 0, 0 };
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, zero, this,
            static_cast<UINT>(IdFromRowCol(row, col)), pContext))
        return FALSE; // the view deleted itself
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    // The range test matters because a column past the end could otherwise produce the id of a
    // pane in the next row.
    if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return nullptr;
    return FromHandlePermanent(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const
{
    // Direct children only: a control inside a pane has the pane as its parent and is refused.
    if (!pWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    // Offset 18 splits into row 1 and column 2. A child with an id below the first pane's gives a
    // negative offset and is turned away before the results are used.
    const int offset = pWnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    const int row = offset / kMaxPanes;
    const int col = offset % kMaxPanes;
    if (offset < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    // Set first, so a row out of range reports zeros instead of leaving the caller's variables
    // untouched.
    cyCur = cyMin = 0;
    if (row < 0 || row >= GetRowCount())
        return;
    cyCur = m_rows[static_cast<size_t>(row)].nCurSize;
    cyMin = m_rows[static_cast<size_t>(row)].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // Stores the sizes without moving anything; the panes follow at the next RecalcLayout.
    m_rows[static_cast<size_t>(row)].nIdealSize = std::max(0, cyIdeal);
    m_rows[static_cast<size_t>(row)].nMinSize = std::max(0, cyMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col < 0 || col >= GetColumnCount())
        return;
    cxCur = m_cols[static_cast<size_t>(col)].nCurSize;
    cxMin = m_cols[static_cast<size_t>(col)].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= GetColumnCount())
        return;
    // As with SetRowInfo, negative sizes become zero and RecalcLayout has to be called for the
    // change to show.
    m_cols[static_cast<size_t>(col)].nIdealSize = std::max(0, cxIdeal);
    m_cols[static_cast<size_t>(col)].nMinSize = std::max(0, cxMin);
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    Share(client.right - client.left, m_cxSplitter, m_cols);
    Share(client.bottom - client.top, m_cySplitter, m_rows);
    int y = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
        const int cy = m_rows[static_cast<size_t>(row)].nCurSize;
        int x = 0;
        for (int col = 0; col < GetColumnCount(); ++col) {
            const int cx = m_cols[static_cast<size_t>(col)].nCurSize;
            // An empty cell is skipped, but its space is still counted, so the other panes keep
            // their places.
            if (CWnd* pane = GetPane(row, col))
                pane->MoveWindow(x, y, cx, cy, TRUE);
            // A window too small for every pane leaves the later ones at its edge.
            x = std::min<int>(x + cx + m_cxSplitter, client.right);
        }
        y = std::min<int>(y + cy + m_cySplitter, client.bottom);
    }
    Invalidate(TRUE);
}

// Column bars are tried first, so a point where two bars cross counts as the column bar. With a
// first column of 120 and a 6 pixel bar, x from 120 to 125 hits and 126 does not.
int CSplitterWnd::HitTestBar(POINT pt, BOOL& bColumn) const
{
    int x = 0;
    for (int col = 0; col + 1 < GetColumnCount(); ++col) {
        x += m_cols[static_cast<size_t>(col)].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitter) {
            bColumn = TRUE;
            return col;
        }
        x += m_cxSplitter;
    }
    int y = 0;
    for (int row = 0; row + 1 < GetRowCount(); ++row) {
        y += m_rows[static_cast<size_t>(row)].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitter) {
            bColumn = FALSE;
            return row;
        }
        y += m_cySplitter;
    }
    return -1;
}

void CSplitterWnd::EndTracking(POINT pt, BOOL bApply)
{
    const int bar = m_nTrackBar;
    // Reset before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the index still
    // set, WindowProc would enter this method again as a cancel.
    m_nTrackBar = -1;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!bApply || bar < 0)
        return;
    // The slot before the bar ends where the bar now starts (half the bar under the mouse).
    auto& slots = m_bTrackColumn ? m_cols : m_rows;
    const int gap = m_bTrackColumn ? m_cxSplitter : m_cySplitter;
    int start = 0;
    for (int i = 0; i < bar; ++i)
        start += slots[static_cast<size_t>(i)].nCurSize + gap;
    // With a 6 pixel bar and the mouse released at 153, the bar starts at 150, and a first slot
    // becomes 150 wide.
    const int at = (m_bTrackColumn ? pt.x : pt.y) - gap / 2;
    int size = std::max(0, at - start);
    // Below its minimum the slot closes instead of showing a sliver; a dynamic splitter
    // removes the pane instead.
    RECT client {};
    GetClientRect(&client);
    const int extent = m_bTrackColumn ? client.right : client.bottom;
    // In a client 400 wide, a first slot of 150 and a 6 pixel bar leave 244.
    const int after = extent - start - size - gap; // what the next slot would keep
    if (IsDynamic() && size < slots[static_cast<size_t>(bar)].nMinSize) {
        DeleteSlot(m_bTrackColumn, bar);
        return;
    }
    // Checked only when the next slot is the last one, since that is the slot whose size is
    // whatever remains.
    if (IsDynamic() && bar + 1 == static_cast<int>(slots.size()) - 1
        && after < slots[static_cast<size_t>(bar + 1)].nMinSize) {
        DeleteSlot(m_bTrackColumn, bar + 1);
        return;
    }
    // Only a static splitter gets here with a size below the minimum; its slot closes to zero but
    // keeps its panes.
    if (size < slots[static_cast<size_t>(bar)].nMinSize)
        size = 0;
    // Other ideal sizes stay as they are, so in a wider grid the later bars shift along and the
    // last slot absorbs the difference.
    slots[static_cast<size_t>(bar)].nIdealSize = size;
    RecalcLayout();
}

void CSplitterWnd::OnPaintBars()
{
    PAINTSTRUCT ps {};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (hdc) {
        RECT client {};
        GetClientRect(&client);
        // System colour brushes belong to Windows and must not be deleted here.
        HBRUSH face = ::GetSysColorBrush(COLOR_3DFACE);
        HBRUSH shadow = ::GetSysColorBrush(COLOR_3DSHADOW);
        // Everything the panes do not cover is bar; each bar gets a shadow line on both
        // sides so the panes read as separate.
        ::FillRect(hdc, &client, face);
        int x = 0;
        for (int col = 0; col + 1 < GetColumnCount(); ++col) {
            x += m_cols[static_cast<size_t>(col)].nCurSize;
            const RECT left { x, client.top, x + 1, client.bottom };
            const RECT right { x + m_cxSplitter - 1, client.top, x + m_cxSplitter, client.bottom };
            ::FillRect(hdc, &left, shadow);
            ::FillRect(hdc, &right, shadow);
            x += m_cxSplitter;
        }
        int y = 0;
        for (int row = 0; row + 1 < GetRowCount(); ++row) {
            y += m_rows[static_cast<size_t>(row)].nCurSize;
            const RECT top { client.left, y, client.right, y + 1 };
            const RECT bottom { client.left, y + m_cySplitter - 1, client.right, y + m_cySplitter };
            ::FillRect(hdc, &top, shadow);
            ::FillRect(hdc, &bottom, shadow);
            y += m_cySplitter;
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Signed coordinates, because a captured mouse can be left of or above the window; EndTracking
    // then clamps the size to zero. For WM_CAPTURECHANGED lParam is a window handle, and the
    // cancel path does not use pt.
    const POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    switch (message) {
    case WM_SIZE:
        CWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        return 0;
    case WM_PAINT:
        OnPaintBars();
        return 0;
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills it all
    case WM_LBUTTONDOWN: {
        BOOL column = FALSE;
        const int bar = HitTestBar(pt, column);
        // Nothing moves during the drag; the bar's index is kept until the button comes up.
        if (bar >= 0) {
            m_nTrackBar = bar;
            m_bTrackColumn = column;
            ::SetCapture(m_hWnd);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (m_nTrackBar >= 0)
            EndTracking(pt, TRUE);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window taking the capture ends the drag without applying it.
        if (m_nTrackBar >= 0 && reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndTracking(pt, FALSE);
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // Panes' controls talk to the frame, as they would without a splitter.
        if (CFrameWnd* frame = GetParentFrame())
            return ::SendMessage(frame->m_hWnd, message, wParam, lParam);
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
