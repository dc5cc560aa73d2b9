// core/frame/scrolling_wnd.cpp
//
// CScrollingWnd: sizes in device units, the bars (or kept positions), scrolling by codes and
// by the wheel, and the device context prepared for the drawing.
#include "core/frame/scrolling_wnd.h"

#include "platform/win32/user/user.h"

#include <algorithm>
#include <climits>

// Keeps a drawing area that may be larger than its window and moves it behind the client area.
// SetScrollSizes or SetScaleToFitSize fixes the mapping mode and sizes, and UpdateBars fits the
// scroll bars to them. Scroll messages, the wheel and the ScrollTo methods turn their request into
// a movement in device units for OnScrollBy, which limits it, stores the new position and
// invalidates. Painting reads the position back: OnPrepareDC makes it the viewport origin before
// OnDraw runs. Without bars the positions live in m_pos; otherwise the window's scroll bars hold
// them.
IMPLEMENT_DYNAMIC(CScrollingWnd, CWnd)

namespace {

// A size in the mapping mode, in device units and positive.
SIZE ToDevice(int mapMode, SIZE size)
{
    HDC screen = ::GetDC(nullptr);
    POINT pts[2] = { { 0, 0 }, { size.cx, size.cy } };
    if (screen) {
        ::SetMapMode(screen, mapMode);
        ::LPtoDP(screen, pts, 2);
        ::ReleaseDC(nullptr, screen);
    }
    // The metric and English modes count y upwards, so a converted height comes out negative; the
    // absolute difference keeps sizes positive. Without a screen device context the size comes
    // back unconverted.
    return SIZE { std::abs(pts[1].x - pts[0].x), std::abs(pts[1].y - pts[0].y) };
}

SIZE FromDevice(int mapMode, POINT device)
{
    HDC screen = ::GetDC(nullptr);
    POINT pts[2] = { { 0, 0 }, device };
    if (screen) {
        ::SetMapMode(screen, mapMode);
        ::DPtoLP(screen, pts, 2);
        ::ReleaseDC(nullptr, screen);
    }
    return SIZE { pts[1].x - pts[0].x, pts[1].y - pts[0].y };
}

} // namespace

CScrollingWnd::CScrollingWnd(BOOL noScrollBars)
    : m_noScrollBars(noScrollBars)
{
}

SIZE CScrollingWnd::ClientSize() const
{
    RECT client {};
    if (m_hWnd)
        GetClientRect(&client);
    return SIZE { client.right - client.left, client.bottom - client.top };
}

BOOL CScrollingWnd::HasBar(int bar) const
{
    if (m_noScrollBars || !m_hWnd)
        return FALSE;
    // The system changes these style bits as SetScrollInfo shows or hides a bar, so they tell
    // which bars are there now.
    return (GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

void CScrollingWnd::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    const int previous = m_mapMode;
    m_mapMode = mapMode;
    m_total = total;
    m_totalDev = ToDevice(mapMode, total);
    m_page = ToDevice(mapMode, page);
    m_line = ToDevice(mapMode, line);
    // A total 1000 pixels wide with no page or line given gets a page of 100 and a line of 10. The
    // page comes first because the line is derived from it.
    if (m_page.cx == 0)
        m_page.cx = m_totalDev.cx / 10;
    if (m_page.cy == 0)
        m_page.cy = m_totalDev.cy / 10;
    if (m_line.cx == 0)
        m_line.cx = m_page.cx / 10;
    if (m_line.cy == 0)
        m_line.cy = m_page.cy / 10;
    if (!m_hWnd)
        return;
    UpdateBars();
    // Kept positions go back to the origin for new sizes, whereas real bars stay where they are as
    // far as UpdateBars finds that in range.
    if (m_noScrollBars)
        ScrollToDevicePosition(POINT { 0, 0 });
    else if (previous != mapMode)
        Invalidate(TRUE);
}

void CScrollingWnd::SetScaleToFitSize(SIZE size)
{
    // Mode and size are set first: taking the bars away below enlarges the client area, and the
    // WM_SIZE this sends calls back into this method with m_total. The bars must be gone before
    // ClientSize is measured.
    m_mapMode = kScaleToFit;
    m_total = size;
    if (!m_noScrollBars && m_hWnd && (GetStyle() & (WS_HSCROLL | WS_VSCROLL))) {
        SCROLLINFO none { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0 };
        ::SetScrollInfo(m_hWnd, SB_HORZ, &none, TRUE);
        ::SetScrollInfo(m_hWnd, SB_VERT, &none, TRUE);
    }
    m_pos[0] = m_pos[1] = 0;
    m_totalDev = ClientSize();
    if (m_hWnd) {
        UpdateBars();
        Invalidate(TRUE);
    }
}

int CScrollingWnd::GetScrollPos(int bar) const
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    if (m_noScrollBars)
        return m_pos[bar];
    return m_hWnd ? CWnd::GetScrollPos(bar) : 0;
}

int CScrollingWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    if (!m_noScrollBars) {
        if (bar == SB_BOTH) {
            CWnd::SetScrollPos(SB_HORZ, pos, redraw);
            return CWnd::SetScrollPos(SB_VERT, pos, redraw);
        }
        return m_hWnd ? CWnd::SetScrollPos(bar, pos, redraw) : 0;
    }
    // With SB_BOTH the vertical step overwrites this, so the answer is the old vertical position.
    int previous = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) {
        previous = m_pos[0];
        m_pos[0] = pos;
    }
    if (bar == SB_VERT || bar == SB_BOTH) {
        previous = m_pos[1];
        m_pos[1] = pos;
    }
    if (redraw && m_hWnd)
        Invalidate(TRUE);
    return previous;
}

int CScrollingWnd::GetScrollLimit(int bar) const
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    if (m_noScrollBars) {
        const SIZE client = ClientSize();
        const LONG limit = bar == SB_HORZ ? m_totalDev.cx - client.cx : m_totalDev.cy - client.cy;
        return static_cast<int>(std::max<LONG>(limit, 0));
    }
    if (!m_hWnd)
        return 0;
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0 };
    if (!::GetScrollInfo(m_hWnd, bar, &info))
        return 0;
    // The range is inclusive and a bar stops where its page touches the end: a total of 500 with a
    // page of 200 has nMax 499 and gives 499 - 199 = 300.
    return std::max(info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0), 0);
}

POINT CScrollingWnd::GetDeviceScrollPosition() const
{
    POINT pt { GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT) };
    // Content 100 wide in a client area 300 wide gives -(300 - 100) / 2 = -100, which OnPrepareDC
    // turns into an origin 100 pixels in. A direction where the content is not smaller keeps its
    // scroll position.
    if (m_centre) {
        const SIZE client = ClientSize();
        if (m_totalDev.cx < client.cx)
            pt.x = -(client.cx - m_totalDev.cx) / 2;
        if (m_totalDev.cy < client.cy)
            pt.y = -(client.cy - m_totalDev.cy) / 2;
    }
    return pt;
}

POINT CScrollingWnd::GetScrollPosition() const
{
    if (m_mapMode == kScaleToFit)
        return POINT { 0, 0 };
    const POINT device = GetDeviceScrollPosition();
    if (m_mapMode == MM_TEXT)
        return device;
    const SIZE logical = FromDevice(m_mapMode, device);
    return POINT { logical.cx, logical.cy };
}

void CScrollingWnd::ScrollToPosition(POINT logical)
{
    POINT device = logical;
    // ToDevice drops the sign, so the negative y that GetScrollPosition answers in a mode counting
    // upwards becomes a positive device offset again.
    if (m_mapMode != MM_TEXT && m_mapMode != kScaleToFit) {
        const SIZE converted = ToDevice(m_mapMode, SIZE { logical.x, logical.y });
        device = POINT { converted.cx, converted.cy };
    }
    ScrollToDevicePosition(device);
}

void CScrollingWnd::ScrollToDevicePosition(POINT device)
{
    // The raw positions are used because the centring offset in GetDeviceScrollPosition is no
    // scroll position and would falsify the difference.
    const POINT now { GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT) };
    OnScrollBy(SIZE { device.x - now.x, device.y - now.y }, TRUE);
}

void CScrollingWnd::OnPrepareDC(HDC hdc, BOOL printing)
{
    // The anisotropic mode has to be set before the extents, which the system ignores in the fixed
    // modes. m_total logical units then cover m_totalDev pixels.
    if (m_mapMode == kScaleToFit) {
        ::SetMapMode(hdc, MM_ANISOTROPIC);
        ::SetWindowExtEx(hdc, m_total.cx, m_total.cy, nullptr);
        ::SetViewportExtEx(hdc, m_totalDev.cx, m_totalDev.cy, nullptr);
    } else {
        ::SetMapMode(hdc, m_mapMode);
    }
    if (printing)
        return;
    // The device position is already negative where centring shifts the content.
    const POINT pos = GetDeviceScrollPosition();
    ::SetViewportOrgEx(hdc, -pos.x, -pos.y, nullptr);
}

void CScrollingWnd::UpdateBars()
{
    if (!m_hWnd)
        return;
    if (m_noScrollBars || m_mapMode == kScaleToFit) {
        SCROLLINFO none { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0 };
        if (!m_noScrollBars)
            for (int bar : { SB_HORZ, SB_VERT })
                ::SetScrollInfo(m_hWnd, bar, &none, TRUE);
        return;
    }
    // SetScrollInfo can show or hide a bar, which resizes the client area and sends WM_SIZE, and
    // that calls this method again. The flag ends the nested call at once, so every way out below
    // must clear it.
    if (m_updating)
        return;
    m_updating = TRUE;
    SIZE available = ClientSize();
    // A frame laying out its children knows the rectangle this window is about to get.
    if (CWnd* parent = GetParent()) {
        RECT layout {};
        if (parent->SendMessage(WM_RECALCPARENT, 0, reinterpret_cast<LPARAM>(&layout)))
            available = SIZE { layout.right - layout.left, layout.bottom - layout.top };
    }
    const int barW = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barH = ::GetSystemMetrics(SM_CYHSCROLL);
    if (available.cx <= barW && available.cy <= barH) {
        m_updating = FALSE;
        return;
    }
    // A bar takes room from the other direction, which may then need its bar too.
    BOOL needH = m_totalDev.cx > available.cx;
    BOOL needV = m_totalDev.cy > available.cy;
    if (needH && !needV && m_totalDev.cy > available.cy - barH)
        needV = TRUE;
    // With bars 17 thick, content of 295 by 400 in an area of 300 by 300 first needs only the
    // vertical bar. That leaves 283 for the width, less than 295, so the horizontal bar is needed
    // as well.
    if (needV && !needH && m_totalDev.cx > available.cx - barW)
        needH = TRUE;
    const SIZE view { available.cx, available.cy };
    // Never scrolled past the end.
    POINT now { GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT) };
    POINT target { std::clamp<LONG>(now.x, 0, std::max<LONG>(m_totalDev.cx - view.cx, 0)),
        std::clamp<LONG>(now.y, 0, std::max<LONG>(m_totalDev.cy - view.cy, 0)) };
    if (!needH)
        target.x = 0;
    if (!needV)
        target.y = 0;
    // SB_HORZ is 0 and SB_VERT is 1, so the bar serves as the index here, as it does for m_pos.
    const BOOL needs[2] = { needH, needV };
    const LONG totals[2] = { m_totalDev.cx, m_totalDev.cy };
    const LONG pages[2] = { view.cx, view.cy };
    const LONG targets[2] = { target.x, target.y };
    for (int bar : { SB_HORZ, SB_VERT }) {
        SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0 };
        // nMax is the last unit and not the count, hence the minus one. A bar that is not needed
        // keeps an empty range, on which the system hides it.
        if (needs[bar]) {
            info.nMax = static_cast<int>(totals[bar]) - 1;
            info.nPage = static_cast<UINT>(pages[bar]);
            info.nPos = static_cast<int>(targets[bar]);
        }
        ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
    }
    if (target.x != now.x || target.y != now.y)
        Invalidate(TRUE);
    m_updating = FALSE;
}

BOOL CScrollingWnd::OnScrollBy(SIZE by, BOOL doScroll)
{
    if (!m_noScrollBars) {
        if (!HasBar(SB_HORZ))
            by.cx = 0;
        if (!HasBar(SB_VERT))
            by.cy = 0;
    }
    const int x0 = GetScrollPos(SB_HORZ);
    const int y0 = GetScrollPos(SB_VERT);
    // Wide arithmetic: SB_BOTTOM asks for the largest integer.
    const long long x
        = std::clamp<long long>(static_cast<long long>(x0) + by.cx, 0, GetScrollLimit(SB_HORZ));
    const long long y
        = std::clamp<long long>(static_cast<long long>(y0) + by.cy, 0, GetScrollLimit(SB_VERT));
    // At either end the limited position equals the present one and the answer is FALSE. With
    // doScroll FALSE a caller learns whether a movement is possible without making it.
    if (x == x0 && y == y0)
        return FALSE;
    if (doScroll) {
        if (x != x0)
            SetScrollPos(SB_HORZ, static_cast<int>(x), FALSE);
        if (y != y0)
            SetScrollPos(SB_VERT, static_cast<int>(y), FALSE);
        // The content moves with its origin; the window is drawn again.
        Invalidate(TRUE);
        if (RedrawAfterScroll())
            UpdateWindow();
    }
    return TRUE;
}

BOOL CScrollingWnd::OnScroll(UINT code, UINT pos, BOOL doScroll)
{
    // Gives each code as a movement from the present position, so that OnScrollBy can limit them
    // all alike; a thumb dragged from 100 to 250 gives 150. The left and right codes share the
    // values of the up and down ones, so one switch serves both directions.
    auto step = [&](UINT part, LONG line, LONG page, int current) -> long long {
        switch (part) {
        case SB_LINEUP:
            return -line;
        case SB_LINEDOWN:
            return line;
        case SB_PAGEUP:
            return -page;
        case SB_PAGEDOWN:
            return page;
        case SB_THUMBTRACK:
            return static_cast<long long>(static_cast<int>(pos)) - current;
        case SB_TOP:
            return -static_cast<long long>(current);
        case SB_BOTTOM:
            return static_cast<long long>(INT_MAX) - current;
        default: // the end of a drag and every other code change nothing
            return 0;
        }
    };
    const long long dx = step(LOBYTE(code), m_line.cx, m_page.cx, GetScrollPos(SB_HORZ));
    const long long dy = step(HIBYTE(code), m_line.cy, m_page.cy, GetScrollPos(SB_VERT));
    const SIZE by { static_cast<LONG>(std::clamp<long long>(dx, INT_MIN, INT_MAX)),
        static_cast<LONG>(std::clamp<long long>(dy, INT_MIN, INT_MAX)) };
    const BOOL moved = OnScrollBy(by, doScroll);
    if (moved && doScroll)
        UpdateWindow();
    return moved;
}

UINT CScrollingWnd::GetMouseScrollLines()
{
    // Found at the first call and kept, so a wheel setting changed later is not seen until the
    // program starts again.
    static const UINT lines = [] {
        const UINT message = ::RegisterWindowMessage("MSH_SCROLL_LINES_MSG");
        if (message) {
            // A wheel-mouse driver that keeps its own setting answers this message.
            if (HWND driver = ::FindWindow("MouseZ", "Magellan MSWHEEL"))
                return static_cast<UINT>(::SendMessage(driver, message, 0, 0));
        }
        UINT setting = 3;
        if (!::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &setting, 0))
            setting = 3;
        return setting;
    }();
    return lines;
}

BOOL CScrollingWnd::OnMouseWheel(UINT keys, short delta, POINT screenPoint)
{
    BOOL horizontal = FALSE;
    if (!m_noScrollBars) {
        if (keys & (MK_CONTROL | MK_SHIFT))
            return FALSE;
        const BOOL hasH = HasBar(SB_HORZ);
        const BOOL hasV = HasBar(SB_VERT);
        if (!hasH && !hasV)
            return FALSE;
        if (hasH && hasV) {
            // Over the bottom strip where the horizontal bar lies, the wheel moves sideways.
            POINT pt = screenPoint;
            ScreenToClient(&pt);
            horizontal = pt.y >= ClientSize().cy - ::GetSystemMetrics(SM_CYHSCROLL);
        } else {
            horizontal = hasH;
        }
    } else {
        if (keys & MK_CONTROL)
            return FALSE;
        horizontal = (keys & MK_SHIFT) != 0;
    }
    const UINT lines = GetMouseScrollLines();
    const LONG page = horizontal ? m_page.cx : m_page.cy;
    const LONG line = horizontal ? m_line.cx : m_line.cy;
    // A notch is 120 units, positive when rolled away from the user, so the sign is turned round:
    // a delta of 120 at 3 lines gives -3, three lines up, and a delta of -240 gives 6.
    const int n = ::MulDiv(-delta, static_cast<int>(lines), 120);
    LONG amount = 0;
    if (n == -1 || lines == 0xFFFFFFFFu) {
        amount = delta > 0 ? -page : page;
    } else {
        amount = n * line;
        // Downward or rightward a notch never scrolls more than a page.
        if (amount >= page)
            amount = page;
    }
    const SIZE by = horizontal ? SIZE { amount, 0 } : SIZE { 0, amount };
    if (OnScrollBy(by, TRUE))
        UpdateWindow();
    return TRUE;
}

void CScrollingWnd::OnPaint()
{
    PAINTSTRUCT ps {};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    // OnDraw relies on the mapping mode and origin being set already, which lets it draw in
    // logical coordinates without knowing the scroll position.
    OnPrepareDC(hdc);
    OnDraw(hdc);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CScrollingWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (m_mapMode == kScaleToFit)
            SetScaleToFitSize(m_total);
        else
            UpdateBars();
        return result;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A scroll-bar control that is not this window's own is none of its business.
        if (lParam)
            return 0;
        // The other direction gets 0xFF, which falls to the default case in OnScroll and moves
        // nothing.
        OnScroll(
            message == WM_HSCROLL ? MAKEWORD(LOWORD(wParam), 0xFF) : MAKEWORD(0xFF, LOWORD(wParam)),
            HIWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // The casts to short keep the sign, as screen coordinates are negative on a monitor left
        // of or above the main one.
        const POINT pt { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        if (OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt))
            return 1;
        return 0;
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
