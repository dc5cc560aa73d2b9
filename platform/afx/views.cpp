// platform/afx/views.cpp
//
// Scrolling views, form views and control views.
#include "platform/afx/views.h"

#include "platform/afx/dialog.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>

// A scroll view keeps its content, page and line sizes in members, but its position only in the
// window's scroll bars. Bar messages pass through OnScroll, which turns a code into a distance, to
// OnScrollBy, which clamps and stores the new position; OnPrepareDC then shifts the drawing by it.
// A form view builds its window from a dialog template and takes the scroll size from it. A
// control view puts the view object on a common control's window and leaves painting to that
// control.
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)
IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)

const SIZE CScrollView::sizeDefault = { 0, 0 };

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL CScrollView::SetScrollSizes(
    int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    // Only MM_TEXT is accepted, where one logical unit is one pixel, so the logical and device
    // totals are equal. The test comes before any assignment: a refused call leaves the former
    // sizes in force.
    if (nMapMode != MM_TEXT || sizeTotal.cx < 0 || sizeTotal.cy < 0 || sizePage.cx < 0
        || sizePage.cy < 0 || sizeLine.cx < 0 || sizeLine.cy < 0)
        return FALSE;
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    // A zero page becomes a tenth of the total and a zero line a tenth of the page: a total of
    // 1000 gives a page of 100 and a line of 10. The pages must be settled before the lines that
    // derive from them.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd) {
        UpdateBars();
        Invalidate(TRUE);
    }
    return TRUE;
}

void CScrollView::GetDeviceScrollSizes(
    int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

POINT CScrollView::GetDeviceScrollPosition() const
{
    return POINT { GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT) };
}

SIZE CScrollView::GetRoomWithoutBars() const
{
    RECT client {};
    GetClientRect(&client);
    // The client area excludes bars now showing, so their thickness is added back. A client width
    // of 283 beside a 17 pixel vertical bar gives 300, and the result does not depend on which
    // bars are visible at the moment.
    const DWORD style = GetStyle();
    return SIZE { client.right + ((style & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0),
        client.bottom + ((style & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0) };
}

SIZE CScrollView::GetViewSizeFor(SIZE total) const
{
    const SIZE room = GetRoomWithoutBars();
    const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    BOOL needH = total.cx > room.cx;
    BOOL needV = total.cy > room.cy;
    // One bar takes room from the other direction and can make the second bar necessary. With room
    // 300 x 200, bars of 17 and a total of 290 x 250, the height needs a vertical bar; 290 then
    // exceeds the remaining 283, so both appear and the view is 283 x 183.
    if (needH && !needV)
        needV = total.cy > room.cy - barHeight;
    if (needV && !needH)
        needH = total.cx > room.cx - barWidth;
    return SIZE { room.cx - (needV ? barWidth : 0), room.cy - (needH ? barHeight : 0) };
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar resizes the client area and sends WM_SIZE, which calls this method
    // again through OnSize; m_updatingBars stops that recursion. SetScrollSizes never stores mode
    // 0, so 0 means no sizes have been accepted yet.
    if (!m_hWnd || m_nMapMode == 0 || m_updatingBars)
        return;
    m_updatingBars = TRUE;
    const SIZE room = GetRoomWithoutBars();
    // The axes cross below: lost height means a horizontal bar is needed, lost width a vertical
    // one.
    const SIZE view = GetViewSizeFor(m_totalDev);
    ::ShowScrollBar(m_hWnd, SB_HORZ, view.cy < room.cy);
    ::ShowScrollBar(m_hWnd, SB_VERT, view.cx < room.cx);
    const int bars[] = { SB_HORZ, SB_VERT };
    const LONG totals[] = { m_totalDev.cx, m_totalDev.cy };
    const LONG pages[] = { view.cx, view.cy };
    for (int i = 0; i < 2; ++i) {
        SCROLLINFO info {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        // The range includes its last value, and Windows limits the position to nMax - nPage + 1.
        // A total of 1000 and a page of 300 give nMax 999 and a last position of 700, the same
        // limit OnScrollBy computes. A tiny window can make the page negative, hence the floor of
        // 0 before the unsigned cast.
        if (totals[i] > pages[i]) {
            info.nMax = static_cast<int>(totals[i]) - 1;
            info.nPage = static_cast<UINT>(std::max<LONG>(pages[i], 0));
        } else {
            // Everything fits: no range, back to the start.
            info.fMask |= SIF_POS;
            info.nMax = 0;
            info.nPage = 0;
            info.nPos = 0;
        }
        ::SetScrollInfo(m_hWnd, bars[i], &info, TRUE);
    }
    m_updatingBars = FALSE;
}

void CScrollView::ScrollToPosition(POINT pt)
{
    const POINT now = GetDeviceScrollPosition();
    // Going through OnScrollBy clamps a point outside the content to the nearest valid position.
    OnScrollBy(SIZE { pt.x - now.x, pt.y - now.y }, TRUE);
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    RECT client {};
    GetClientRect(&client);
    const POINT now = GetDeviceScrollPosition();
    // Each code becomes a distance from the current position. SB_BOTTOM may overshoot: from 200 in
    // a total of 1000 it asks for 800 more, and OnScrollBy cuts the target to the last position
    // that still fills the view.
    auto step = [&](UINT code, LONG line, LONG page, LONG total, LONG current) -> LONG {
        switch (code) {
        case SB_LINEUP:
            return -line;
        case SB_LINEDOWN:
            return line;
        case SB_PAGEUP:
            return -page;
        case SB_PAGEDOWN:
            return page;
        case SB_TOP:
            return -current;
        case SB_BOTTOM:
            return total - current;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return static_cast<LONG>(nPos) - current;
        default:
            return 0;
        }
    };
    // The low byte of nScrollCode holds the horizontal code and the high byte the vertical one, so
    // one call can move both ways.
    SIZE by {};
    by.cx = step(LOBYTE(nScrollCode), m_lineDev.cx, m_pageDev.cx, m_totalDev.cx, now.x);
    by.cy = step(HIBYTE(nScrollCode), m_lineDev.cy, m_pageDev.cy, m_totalDev.cy, now.y);
    return OnScrollBy(by, bDoScroll);
}

BOOL CScrollView::OnScrollBy(SIZE sizeScroll, BOOL bDoScroll)
{
    RECT client {};
    GetClientRect(&client);
    const POINT now = GetDeviceScrollPosition();
    const LONG maxX = std::max<LONG>(0, m_totalDev.cx - (client.right - client.left));
    const LONG maxY = std::max<LONG>(0, m_totalDev.cy - (client.bottom - client.top));
    const LONG x = std::clamp<LONG>(now.x + sizeScroll.cx, 0, maxX);
    const LONG y = std::clamp<LONG>(now.y + sizeScroll.cy, 0, maxY);
    // FALSE tells the caller that nothing would move, as at either end. With bDoScroll FALSE the
    // method only answers whether a move is possible.
    if (x == now.x && y == now.y)
        return FALSE;
    if (bDoScroll) {
        SetScrollPos(SB_HORZ, static_cast<int>(x));
        SetScrollPos(SB_VERT, static_cast<int>(y));
        // The content moves with its origin; the whole view is drawn again.
        Invalidate(TRUE);
    }
    return TRUE;
}

void CScrollView::OnPrepareDC(HDC hDC)
{
    // The origin moves opposite to the position: scrolled down by 120, a point at y = 150 in the
    // content lands at 30 in the window.
    const POINT pos = GetDeviceScrollPosition();
    ::SetViewportOrgEx(hDC, -pos.x, -pos.y, nullptr);
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The bars are settled first because showing or hiding them changes the client size that the
    // clamping measures.
    UpdateBars();
    // A larger window may show past the end: keep the position in range.
    OnScrollBy(SIZE { 0, 0 }, TRUE);
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // 0xFF marks the direction that does not scroll and yields a distance of 0 in OnScroll. Zero
    // would not do, since it is SB_LINEUP.
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

// ---- CFormView --------------------------------------------------------------------------------

CFormView::CFormView(UINT nIDTemplate)
    : m_nIDTemplate(nIDTemplate)
{
}

CFormView::CFormView(LPCDLGTEMPLATE lpTemplate)
    : m_lpTemplate(lpTemplate)
{
}

BOOL CFormView::Create(
    LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // A template given by pointer takes precedence over a resource id.
    LPCDLGTEMPLATE source = m_lpTemplate;
    if (!source && m_nIDTemplate) {
        CWinApp* app = AfxGetApp();
        source = glimmora::user::FindDialogResource(
            app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(m_nIDTemplate));
    }
    if (!source || !pParentWnd || m_hWnd) {
        // CView's PostNcDestroy deletes the object, so after FALSE the caller must not touch the
        // view again.
        PostNcDestroy(); // as a failed Create of any view: the object goes
        return FALSE;
    }
    DLGTEMPLATE tmpl = *source;
    // The styles are changed in a local copy, leaving the source template as it was. Popup,
    // caption and modal frame would conflict with a child window; from dwStyle only visibility and
    // border are taken.
    tmpl.style = (tmpl.style & ~(WS_POPUP | WS_CAPTION | DS_MODALFRAME)) | WS_CHILD
        | (dwStyle & (WS_VISIBLE | WS_BORDER));
    InitCommonControls();
    // The hook ties the window being created to this object, and has to be removed straight after
    // the call so that no later window is caught by it.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(nullptr, &tmpl, pParentWnd->m_hWnd, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd) {
        // The hook may have attached a window that was destroyed when creation failed; its dead
        // handle is dropped before the object goes.
        if (m_hWnd && !::IsWindow(m_hWnd))
            Detach();
        PostNcDestroy();
        return FALSE;
    }
    ::SetWindowLong(hWnd, GWL_ID, static_cast<LONG>(nID));
    MoveWindow(rect, FALSE);
    // The template's size is the form's: it scrolls when the frame is smaller.
    RECT size { 0, 0, source->cx, source->cy };
    ::MapDialogRect(hWnd, &size);
    // This comes after MoveWindow so that the bars are worked out for the form's final size.
    SetScrollSizes(MM_TEXT, SIZE { size.right, size.bottom });
    // The dialog call above receives 0 and not the context, so the form joins its document here
    // instead of through CView::OnCreate.
    auto* context = static_cast<CCreateContext*>(lpParam);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNA);
    return TRUE;
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hWnd)
        return FALSE;
    // The dialog keys take every key they are given, so the frames' accelerators go first.
    for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
        if (frame->PreTranslateMessage(pMsg))
            return TRUE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

void CFormView::OnInitialUpdate()
{
    // The controls receive the members' values before the update that the base class starts.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::OnDraw(HDC) { }

// ---- control views ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCtrlView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCTSTR lpszClass, DWORD dwStyle)
    : m_strClass(lpszClass)
    , m_dwDefaultStyle(dwStyle)
{
}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs)
{
    InitCommonControls();
    // The control's class replaces whatever the caller asked for. The pointer refers to
    // m_strClass, which must stay unchanged until the window is created.
    cs.lpszClass = m_strClass;
    cs.style |= static_cast<LONG>(m_dwDefaultStyle);
    return TRUE;
}

void CCtrlView::OnDraw(HDC) { }

void CCtrlView::OnPaint()
{
    // WM_PAINT goes on to the control's own window procedure. CView::OnPaint would validate the
    // window with BeginPaint and leave the control undrawn; OnDraw is therefore not reached from
    // here.
    Default();
}

CListView::CListView()
    : CCtrlView(WC_LISTVIEW, AFX_WS_DEFAULT_VIEW)
{
}

CListView::~CListView()
{
    // m_ctrl only borrows the view's handle; clearing it keeps its destructor from acting on a
    // window it does not own.
    m_ctrl.m_hWnd = nullptr;
}

CListCtrl& CListView::GetListCtrl() const
{
    // The handle is copied on each call, so a reference fetched before the window was created
    // needs another call afterwards. The reference is valid only as long as the view lives.
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

CTreeView::CTreeView()
    : CCtrlView(WC_TREEVIEW, AFX_WS_DEFAULT_VIEW)
{
}

CTreeView::~CTreeView()
{
    // The handle is borrowed here as in CListView and is given up before m_ctrl is destroyed.
    m_ctrl.m_hWnd = nullptr;
}

CTreeCtrl& CTreeView::GetTreeCtrl() const
{
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}
