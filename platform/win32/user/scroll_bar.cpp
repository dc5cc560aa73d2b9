// platform/win32/user/scroll_bar.cpp
//
// Scroll bars: the "ScrollBar" control (SB_CTL), the scroll values windows keep for their
// own bars (SB_HORZ, SB_VERT; a top-level window's frame shows them, nonclient.cpp, and a
// child that shows bars draws them itself, as the list box does), and the drawing and hit testing
// both share. A bar never moves itself on a click: it tells its parent WM_HSCROLL / WM_VSCROLL, and
// the parent sets the position, as on the platform.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include <algorithm>

namespace glimmora::user {
namespace {

// Turns a scroll range, page and position into pixels and back, for the bar control and for the
// bars a window keeps itself. ScrollBarMeasure lays a bar out from its rectangle and SCROLLINFO,
// and drawing, hit testing and dragging go through it, so they agree on where the thumb is.
// ScrollBarProc keeps its values in a BarState attached at WM_NCCREATE. The set and get functions
// at the end send SBM_ messages to a control (SB_CTL) or work on the window's own scroll array
// under the lock. Both routes of setting end in ClampScrollInfo, which keeps page and position
// inside the range.
struct Geometry {
    int start; // along the bar: first pixel
    int length; // pixels along the bar
    int thickness;
    int arrow; // length of each arrow button
    int trackStart;
    int track; // pixels between the arrows
    int thumb; // thumb length
    int thumbStart; // offset of the thumb from the bar's start
};

// Both ends count: 0 to 99 holds 100 positions, and 0 to 0 still holds one.
int Range(const SCROLLINFO& si)
{
    return std::max(0, si.nMax - si.nMin + 1);
}

// The highest position the bar can rest at, where the last page ends on nMax: range 0 to 99 with
// page 10 gives 90. A page of 0 or 1 takes nothing off. The result is not below nMin, which the
// clamps in ClampScrollInfo need, since their upper bound must not lie under the lower.
int LastPos(const SCROLLINFO& si)
{
    int page = si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0;
    return std::max(si.nMin, si.nMax - page);
}

// Offsets in the result count from the bar's own start, not from the window. Example: a vertical
// bar 17 wide and 200 tall, range 0 to 99, page 10, position 45. The arrows take 17 each, the
// track is 166, the thumb 166 * 10 / 100 = 16, and it starts at 17 + 150 * 45 / 90 = 92.
Geometry ScrollBarMeasure(const RECT& r, bool vertical, const SCROLLINFO& si)
{
    Geometry g {};
    g.start = vertical ? r.top : r.left;
    g.length = vertical ? r.bottom - r.top : r.right - r.left;
    g.thickness = vertical ? r.right - r.left : r.bottom - r.top;
    // Arrows are square until the bar is too short for two of them, then they share its length: 20
    // long and 17 thick gives 10 each and no track.
    g.arrow = std::min(g.thickness, g.length / 2);
    g.trackStart = g.arrow;
    g.track = std::max(0, g.length - 2 * g.arrow);
    const int range = Range(si);
    // With a page the thumb shows the page's share of the range; without one it is square. The
    // product is taken in 64 bits because a large page would overflow an int.
    if (si.nPage > 0 && range > 0)
        g.thumb = static_cast<int>(static_cast<long long>(g.track) * si.nPage / range);
    else
        g.thumb = g.thickness;
    // The thumb keeps at least 8 pixels to be grabbed by, except on a shorter track. The inner min
    // holds the lower bound at or below the upper, as clamp requires: a track of 5 gives a thumb
    // of 5.
    g.thumb = std::clamp(g.thumb, std::min(8, g.track), g.track);
    const int span = LastPos(si) - si.nMin;
    const int room = g.track - g.thumb;
    // A span of 0 means there is nowhere to scroll; the thumb then stays at the start of the track
    // and the division is skipped.
    g.thumbStart = g.trackStart
        + (span > 0 ? static_cast<int>(static_cast<long long>(room) * (si.nPos - si.nMin) / span)
                    : 0);
    return g;
}

// Takes offsets from the bar's start, as Geometry holds them, and gives a rectangle in r's
// coordinates across the full thickness.
RECT Along(const RECT& r, bool vertical, int from, int to)
{
    return vertical ? RECT { r.left, r.top + from, r.right, r.top + to }
                    : RECT { r.left + from, r.top, r.left + to, r.bottom };
}

// Lives from WM_NCCREATE to WM_NCDESTROY. tracking is set by a button press and cleared by its
// release; grab has a meaning only while tracking is SB_THUMBTRACK.
struct BarState {
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 }; // a control's range starts empty
    int tracking = -1; // the SB_* code held down by the mouse, -1 none
    int grab = 0; // where on the thumb the mouse took it
    bool focused = false;
};

bool IsVertical(HWND hwnd)
{
    return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

// The position travels in 16 bits, so a larger one arrives cut off. A parent with a long range
// reads the full value during a drag through SIF_TRACKPOS, which is why nTrackPos is stored before
// this is called.
void Tell(HWND bar, int code, int pos)
{
    HWND parent = GetParent(bar);
    if (parent) {
        SendMessage(parent, IsVertical(bar) ? WM_VSCROLL : WM_HSCROLL,
            MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
            reinterpret_cast<LPARAM>(bar));
    }
}

// Changes the parts named in fMask, then fits the others to them: with no page and position 80, a
// new range of 0 to 50 moves the position to 50. Returns the position after clamping, not the one
// asked for. nTrackPos cannot be set from outside.
int SetInfo(SCROLLINFO& si, const SCROLLINFO& in)
{
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        si.nMax = std::max(in.nMin, in.nMax);
    }
    if (in.fMask & SIF_PAGE)
        si.nPage = in.nPage;
    if (in.fMask & SIF_POS)
        si.nPos = in.nPos;
    ClampScrollInfo(si);
    return si.nPos;
}

// The mask is read from out, where the caller says what it wants; fields it did not ask for keep
// what they held.
void GetInfo(const SCROLLINFO& si, SCROLLINFO& out)
{
    if (out.fMask & SIF_RANGE) {
        out.nMin = si.nMin;
        out.nMax = si.nMax;
    }
    if (out.fMask & SIF_PAGE)
        out.nPage = si.nPage;
    if (out.fMask & SIF_POS)
        out.nPos = si.nPos;
    if (out.fMask & SIF_TRACKPOS)
        out.nTrackPos = si.nTrackPos;
}

} // namespace

// Has to run after a direct write to the range, page or position. The page comes first because
// LastPos depends on it: range 0 to 9 with page 50 becomes page 10, and the position can then only
// be 0.
void ClampScrollInfo(SCROLLINFO& si)
{
    si.nPage = std::min<UINT>(si.nPage, static_cast<UINT>(Range(si)));
    si.nPos = std::clamp(si.nPos, si.nMin, LastPos(si));
    si.nTrackPos = std::clamp(si.nTrackPos, si.nMin, LastPos(si));
}

void DrawScrollBar(HDC hdc, const RECT& r, bool vertical, const SCROLLINFO& si, bool enabled)
{
    Geometry g = ScrollBarMeasure(r, vertical, si);
    FillSolid(hdc, r, GetSysColor(COLOR_SCROLLBAR));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF edge = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    RECT first = Along(r, vertical, 0, g.arrow);
    RECT last = Along(r, vertical, g.length - g.arrow, g.length);
    for (const RECT* a : { &first, &last }) {
        FillSolid(hdc, *a, face);
        FrameSolid(hdc, *a, edge);
    }
    Arrow(hdc, first, vertical ? 0 : 2, ink);
    Arrow(hdc, last, vertical ? 1 : 3, ink);
    // A range that fits on one page, such as 0 to 9 with page 10, leaves no thumb to draw; the
    // arrows stay.
    const bool scrolls = enabled && LastPos(si) > si.nMin;
    if (scrolls && g.track > 0) {
        RECT thumb = Along(r, vertical, g.thumbStart, g.thumbStart + g.thumb);
        FillSolid(hdc, thumb, face);
        FrameSolid(hdc, thumb, edge);
    }
}

// Gives the SB_ code for a point, or -1 outside the bar and on the track of a bar that cannot
// scroll. The arrows are tested first, so they answer even then. The vertical names serve both
// directions, as the horizontal codes have the same values.
int ScrollBarHit(const RECT& r, bool vertical, const SCROLLINFO& si, POINT p)
{
    if (!PtInRect(&r, p))
        return -1;
    Geometry g = ScrollBarMeasure(r, vertical, si);
    int at = (vertical ? p.y : p.x) - g.start;
    if (at < g.arrow)
        return SB_LINEUP;
    if (at >= g.length - g.arrow)
        return SB_LINEDOWN;
    if (LastPos(si) <= si.nMin)
        return -1;
    // With the thumb at 92 and 16 long, offset 91 pages up, 92 to 107 take the thumb and 108 pages
    // down.
    if (at < g.thumbStart)
        return SB_PAGEUP;
    if (at >= g.thumbStart + g.thumb)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The inverse of ScrollBarMeasure: at is where the thumb's start would lie, counted from the bar's
// start, so the caller first takes off the point at which the thumb was grabbed.
int ScrollBarPosAt(const RECT& r, bool vertical, const SCROLLINFO& si, int at)
{
    Geometry g = ScrollBarMeasure(r, vertical, si);
    const int room = g.track - g.thumb;
    const int span = LastPos(si) - si.nMin;
    if (room <= 0 || span <= 0)
        return si.nMin;
    int offset = std::clamp(at - g.trackStart, 0, room);
    // Adding room / 2 rounds to the nearest position. With room 150 and span 90, offset 75 gives
    // 45 and offset 76 gives 46.
    return si.nMin + static_cast<int>((static_cast<long long>(offset) * span + room / 2) / room);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<BarState>(hwnd);
    // Messages that come before the state is attached or after it is detached go to the default
    // procedure, so the cases below can use s unchecked.
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachControlState<BarState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        DetachControlState<BarState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    // WM_PAINT fills the whole bar, so erasing first would just flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc) {
            RECT r {};
            GetClientRect(hwnd, &r);
            ControlColour(hwnd, hdc, WM_CTLCOLORSCROLLBAR);
            DrawScrollBar(hdc, r, IsVertical(hwnd), s->si, IsWindowEnabled(hwnd) != FALSE);
            if (s->focused) {
                InflateRect(&r, -2, -2);
                FocusFrame(hdc, r);
            }
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    // The second of two quick presses arrives as a double click; it counts as a press, or fast
    // clicking on an arrow would lose steps.
    case WM_LBUTTONDBLCLK: {
        RECT r {};
        GetClientRect(hwnd, &r);
        POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        int code = ScrollBarHit(r, IsVertical(hwnd), s->si, p);
        if (code < 0)
            return 0;
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP)
            SetFocus(hwnd);
        // With the mouse captured, a release outside the bar still arrives here and ends the
        // tracking.
        SetCapture(hwnd);
        s->tracking = code;
        if (code == SB_THUMBTRACK) {
            Geometry g = ScrollBarMeasure(r, IsVertical(hwnd), s->si);
            // Keeps the thumb from jumping under the pointer: taken at 97 with its start at 92,
            // grab is 5, and later moves subtract it.
            s->grab = (IsVertical(hwnd) ? p.y : p.x) - g.start - g.thumbStart;
            // A release without a move then reports the present position, and a move that stays on
            // that position sends nothing.
            s->si.nTrackPos = s->si.nPos;
        } else {
            Tell(hwnd, code, 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking == SB_THUMBTRACK) {
            RECT r {};
            GetClientRect(hwnd, &r);
            int along = IsVertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            // A drag changes nTrackPos alone. The thumb is drawn from nPos, so it moves when the
            // parent answers by setting the position.
            int pos = ScrollBarPosAt(r, IsVertical(hwnd), s->si, along - s->grab);
            if (pos != s->si.nTrackPos) {
                s->si.nTrackPos = pos;
                Tell(hwnd, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking < 0)
            return 0;
        // The parent hears the final position before SB_ENDSCROLL. tracking is cleared before the
        // capture is given up, so a message caused by that finds no drag under way.
        if (s->tracking == SB_THUMBTRACK)
            Tell(hwnd, SB_THUMBPOSITION, s->si.nTrackPos);
        s->tracking = -1;
        ReleaseCapture();
        Tell(hwnd, SB_ENDSCROLL, 0);
        return 0;
    case WM_KEYDOWN: {
        const bool vertical = IsVertical(hwnd);
        int code = -1;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            break;
        }
        (void)vertical;
        // A key press is a complete scroll in itself, so SB_ENDSCROLL follows at once. Left and
        // right act like up and down whichever way the bar lies.
        if (code >= 0) {
            Tell(hwnd, code, 0);
            Tell(hwnd, SB_ENDSCROLL, 0);
        }
        return 0;
    }
    case SBM_SETSCROLLINFO: {
        auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!in)
            return s->si.nPos;
        int pos = SetInfo(s->si, *in);
        if (wParam)
            InvalidateRect(hwnd, nullptr, FALSE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out)
            return FALSE;
        GetInfo(s->si, *out);
        return TRUE;
    }
    // Returns the position from before the change, unlike SBM_SETSCROLLINFO, which returns the new
    // one.
    case SBM_SETPOS: {
        int old = s->si.nPos;
        s->si.nPos = static_cast<int>(wParam);
        ClampScrollInfo(s->si);
        if (lParam)
            InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS:
        return s->si.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s->si.nPos;
        s->si.nMin = static_cast<int>(wParam);
        // An upper end below the lower one collapses the range to a single position. The page is
        // kept as far as it still fits.
        s->si.nMax = std::max(s->si.nMin, static_cast<int>(lParam));
        ClampScrollInfo(s->si);
        if (msg == SBM_SETRANGEREDRAW)
            InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s->si.nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s->si.nMax;
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user

using namespace glimmora::user;

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi)
        return 0;
    if (nBar == SB_CTL)
        return static_cast<int>(
            SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_HORZ && nBar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = 0;
    bool framed = false;
    {
        // The lock covers just the update. WM_NCPAINT is sent after it is released, because the
        // window procedure it runs may call back into functions that take the lock themselves.
        auto lock = Lock();
        auto w = FindOrFailLocked(hwnd);
        if (!w)
            return 0;
        pos = SetInfo(w->scroll[nBar], *lpsi);
        // A child without frameBars draws its own bars, so its frame has nothing to repaint.
        framed = (!w->parent || w->frameBars) && IsVisibleLocked(*w)
            && (w->style & (nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL));
    }
    // The frame shows the bar: it is drawn again with its new values.
    if (framed && redraw)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return pos;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    if (wBar == SB_CTL)
        return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    DWORD bits = 0;
    switch (wBar) {
    case SB_HORZ:
        bits = WS_HSCROLL;
        break;
    case SB_VERT:
        bits = WS_VSCROLL;
        break;
    case SB_BOTH:
        bits = WS_HSCROLL | WS_VSCROLL;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SIZE before {};
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        const DWORD style = bShow ? (w->style | bits) : (w->style & ~bits);
        // An unchanged style is not enough to stop when showing: a child that already has
        // WS_VSCROLL but not frameBars must still go on to have its frame take over the bar.
        if (style == w->style && (!bShow || w->frameBars || !w->parent))
            return TRUE;
        w->style = style;
        if (bShow)
            w->frameBars = true;
        before = ClientSizeLocked(*w);
    }
    // The client area gives the bars their room (or takes it back): the window hears of its
    // new size.
    RedrawFrame(hWnd, before);
    return TRUE;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi)
        return FALSE;
    if (nBar == SB_CTL)
        return static_cast<BOOL>(
            SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_HORZ && nBar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = Lock();
    auto w = FindOrFailLocked(hwnd);
    if (!w)
        return FALSE;
    GetInfo(w->scroll[nBar], *lpsi);
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    // The old position is read first, because SetScrollInfo returns the new one.
    SCROLLINFO old { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    if (!GetScrollInfo(hWnd, nBar, &old))
        return 0;
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0 };
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old.nPos;
}

// A result of 0 can be a real position or a failure; GetScrollInfo tells the two apart.
int GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0 };
    // SetScrollInfo returns a position, and 0 is a valid one, so a bad window has to be caught
    // here.
    if (!IsWindow(hWnd))
        return FALSE;
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos)
{
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0 };
    if (!GetScrollInfo(hWnd, nBar, &si))
        return FALSE;
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
    return TRUE;
}
