// platform/afx/dock_drag.cpp
//
// CDockContext: moving a bar with the mouse, by its gripper or by the caption of the window
// it floats in, to a side of its frame or into a window of its own; and the double click
// that floats a docked bar or docks a floating one back where it was.
//
// The drag is a loop of its own over the thread's messages, with the mouse captured by the
// window pressed: the loop reads the mouse and Escape before anyone else, and the frame is
// changed once, when the button comes up. Until then only the outline moves: four thin
// windows of their own above everything (the screen itself cannot be drawn on here).
#include "platform/afx/control_bars.h"

#include "platform/afx/internal/dock_sides.h"
#include "platform/afx/tool_bar.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

using glimmora::afx::DockBarIdOf;
using glimmora::afx::kDockSides;

constexpr int kOutline = 2; // the outline's thickness

// How far outside a side, and inside past the rows already on it, the pointer docks there.
constexpr int kDockReach = 16;

bool IsHorizontalSide(DWORD side)
{
    return (side & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
}

// The outline: four strips round a rectangle of the screen.
class DragOutline {
public:
    ~DragOutline()
    {
        for (HWND strip : m_strips)
            if (strip)
                ::DestroyWindow(strip);
    }

    void Show(const RECT& r)
    {
        if (m_shown && ::EqualRect(&r, &m_rect))
            return;
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        const RECT parts[4] = { { r.left, r.top, r.right, r.top + kOutline },
            { r.left, r.bottom - kOutline, r.right, r.bottom },
            { r.left, r.top + kOutline, r.left + kOutline, r.bottom - kOutline },
            { r.right - kOutline, r.top + kOutline, r.right, r.bottom - kOutline } };
        for (size_t i = 0; i < m_strips.size(); ++i) {
            if (!m_strips[i])
                m_strips[i] = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ClassName(), "",
                    WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            if (!m_strips[i])
                continue;
            const RECT& p = parts[i];
            const bool empty = w <= 0 || h <= 0 || p.right <= p.left || p.bottom <= p.top;
            ::SetWindowPos(m_strips[i], HWND_TOPMOST, p.left, p.top,
                std::max<LONG>(0, p.right - p.left), std::max<LONG>(0, p.bottom - p.top),
                SWP_NOACTIVATE | (empty ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
        }
        m_rect = r;
        m_shown = true;
    }

private:
    static LPCTSTR ClassName()
    {
        static const LPCTSTR name = [] {
            WNDCLASS wc {};
            wc.lpfnWndProc = ::DefWindowProc;
            wc.hbrBackground = ::GetSysColorBrush(COLOR_3DDKSHADOW);
            wc.lpszClassName = "AfxDockOutline";
            ::RegisterClass(&wc);
            return wc.lpszClassName;
        }();
        return name;
    }

    std::array<HWND, 4> m_strips {};
    RECT m_rect {};
    bool m_shown = false;
};

// Where a drop at a point would put the bar.
struct DropPlace {
    DWORD side = 0; // CBRS_ALIGN_* of the side it docks on; 0: it floats
    RECT rect {}; // the outline (screen)
    CControlBar* beside = nullptr; // the docked bar under the pointer on that side
    LONG depth = 0; // of the bars already on that side: a new row stands inside them
};

class DockDrag {
public:
    DockDrag(CControlBar* bar, CFrameWnd* frame, POINT start)
        : m_bar(bar)
        , m_frame(frame)
        , m_start(start)
    {
        // The shapes the bar can take: a row, a column, and floating (a row in a window of
        // its own). Measuring lays the bar out, so it is laid out as it was afterwards.
        const DWORD style = bar->m_dwStyle;
        const BOOL horzNow = (style & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
        if (!(style & CBRS_ALIGN_ANY))
            bar->m_dwStyle |= CBRS_ALIGN_TOP; // a floating bar measured as if it were docked
        m_row = bar->CalcFixedLayout(FALSE, TRUE);
        m_column = bar->CalcFixedLayout(FALSE, FALSE);
        bar->m_dwStyle &= ~CBRS_ALIGN_ANY;
        m_floating = glimmora::afx::FloatWindowSize(bar->CalcFixedLayout(FALSE, TRUE));
        bar->m_dwStyle = style;
        bar->CalcFixedLayout(FALSE, horzNow);

        // Where the pointer holds the bar: its offset in the shape it has now.
        RECT now {};
        const HWND shown = bar->IsFloating() ? bar->GetFloatingFrame()->m_hWnd : bar->m_hWnd;
        ::GetWindowRect(shown, &now);
        m_offset = POINT { start.x - now.left, start.y - now.top };
        m_shape = SIZE { now.right - now.left, now.bottom - now.top };
    }

    // Follows the mouse; TRUE when the button came up (the drop), FALSE when cancelled.
    BOOL Track(HWND capture)
    {
        const bool headless = std::strcmp(glimmora::user::DisplayName(), "headless") == 0;
        ::SetCapture(capture);
        BOOL dropped = FALSE;
        for (;;) {
            MSG msg {};
            // On the headless display nobody holds the button: what is queued is the drag.
            if (headless && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                dropped = TRUE;
                break;
            }
            if (::GetCapture() != capture)
                break; // the capture was taken away: cancelled
            if (!::GetMessage(&msg, nullptr, 0, 0)) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (msg.hwnd == capture
                && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
                POINT at { static_cast<short>(LOWORD(msg.lParam)),
                    static_cast<short>(HIWORD(msg.lParam)) };
                ::ClientToScreen(capture, &at);
                Follow(at);
                if (msg.message == WM_LBUTTONUP) {
                    dropped = TRUE;
                    break;
                }
                continue;
            }
            if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                || msg.message == WM_RBUTTONDOWN || msg.message == WM_CANCELMODE)
                break;
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR
                || msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK)
                continue; // the drag keeps the keys and presses to itself
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (::GetCapture() == capture)
            ::ReleaseCapture();
        return dropped && m_moved;
    }

    // Puts the bar where the last point said.
    void Drop()
    {
        const DropPlace& place = m_place;
        if (place.side) {
            const DWORD sideNow = m_bar->m_dwStyle & CBRS_ALIGN_ANY;
            if (!m_bar->IsFloating() && sideNow == place.side
                && (place.beside == nullptr || place.beside == m_bar) && m_overSelf)
                return; // let go over itself: it stays where it stands
            if (place.beside && place.beside != m_bar) {
                RECT corner { m_point.x, m_point.y, m_point.x + 1, m_point.y + 1 };
                m_frame->DockControlBar(m_bar, DockBarIdOf(place.side), &corner);
            } else {
                m_frame->DockControlBar(m_bar, DockBarIdOf(place.side));
            }
            return;
        }
        m_frame->FloatControlBar(m_bar, POINT { place.rect.left, place.rect.top }, CBRS_ALIGN_TOP);
    }

private:
    void Follow(POINT at)
    {
        if (!m_moved) {
            // A press released where it was (or a click's jitter) moves nothing.
            if (std::abs(at.x - m_start.x) <= ::GetSystemMetrics(SM_CXDRAG)
                && std::abs(at.y - m_start.y) <= ::GetSystemMetrics(SM_CYDRAG))
                return;
            m_moved = true;
        }
        m_point = at;
        m_place = PlaceFor(at);
        m_outline.Show(m_place.rect);
    }

    // The rectangle of a shape held at the pointer, keeping the pointer inside it.
    RECT HeldAt(POINT at, SIZE size) const
    {
        const LONG dx = std::clamp<LONG>(m_offset.x, 0, std::max<LONG>(0, size.cx - 1));
        const LONG dy = std::clamp<LONG>(m_offset.y, 0, std::max<LONG>(0, size.cy - 1));
        return RECT { at.x - dx, at.y - dy, at.x - dx + size.cx, at.y - dy + size.cy };
    }

    DropPlace PlaceFor(POINT at)
    {
        DropPlace place;
        RECT client {};
        m_frame->GetClientRect(&client);
        m_frame->ClientToScreen(&client);
        const DWORD allowed = m_bar->m_dwDockStyle & m_frame->m_dwDockStyle;
        m_overSelf = false;
        LONG best = 0;
        for (const auto& side : kDockSides) {
            if (!(allowed & side.align))
                continue;
            const bool horz = IsHorizontalSide(side.align);
            // The depth the side's rows take now, without the bar itself.
            LONG depth = 0;
            CControlBar* under = nullptr;
            for (HWND child = ::GetWindow(m_frame->m_hWnd, GW_CHILD); child;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                CControlBar* other = glimmora::afx::ControlBarOf(child);
                if (!other || (other->m_dwStyle & CBRS_ALIGN_ANY) != side.align
                    || !(other->GetStyle() & WS_VISIBLE))
                    continue;
                RECT r {};
                other->GetWindowRect(&r);
                if (::PtInRect(&r, at)) {
                    if (other == m_bar)
                        m_overSelf = true;
                    else if (other->IsKindOf(RUNTIME_CLASS(CToolBar)))
                        under = other;
                }
                if (other == m_bar)
                    continue;
                const LONG reach = side.align == CBRS_ALIGN_TOP ? r.bottom - client.top
                    : side.align == CBRS_ALIGN_BOTTOM           ? client.bottom - r.top
                    : side.align == CBRS_ALIGN_LEFT             ? r.right - client.left
                                                                : client.right - r.left;
                depth = std::max(depth, reach);
            }
            // How far the pointer is inside the client area from that side.
            const LONG inside = side.align == CBRS_ALIGN_TOP ? at.y - client.top
                : side.align == CBRS_ALIGN_BOTTOM            ? client.bottom - at.y
                : side.align == CBRS_ALIGN_LEFT              ? at.x - client.left
                                                             : client.right - at.x;
            const bool along = horz
                ? at.x >= client.left - kDockReach && at.x < client.right + kDockReach
                : at.y >= client.top - kDockReach && at.y < client.bottom + kDockReach;
            if (!along || inside < -kDockReach || inside >= depth + kDockReach)
                continue;
            // The nearest side wins where two meet (a corner).
            const LONG score = inside - depth;
            if (place.side && score >= best)
                continue;
            best = score;
            place.side = side.align;
            place.beside = under;
            place.depth = depth;
        }
        if (!place.side) {
            place.rect = HeldAt(at, m_floating);
            return place;
        }
        const bool horz = IsHorizontalSide(place.side);
        RECT r = HeldAt(at, horz ? m_row : m_column);
        // The docked shape lies along the side, inside the frame.
        if (horz) {
            const LONG h = r.bottom - r.top;
            if (place.beside) {
                RECT row {};
                place.beside->GetWindowRect(&row);
                r.top = row.top;
            } else {
                r.top = place.side == CBRS_ALIGN_TOP ? client.top + place.depth
                                                     : client.bottom - place.depth - h;
            }
            r.bottom = r.top + h;
        } else {
            const LONG w = r.right - r.left;
            if (place.beside) {
                RECT column {};
                place.beside->GetWindowRect(&column);
                r.left = column.left;
            } else {
                r.left = place.side == CBRS_ALIGN_LEFT ? client.left + place.depth
                                                       : client.right - place.depth - w;
            }
            r.right = r.left + w;
        }
        place.rect = r;
        return place;
    }

    CControlBar* m_bar;
    CFrameWnd* m_frame;
    POINT m_start;
    POINT m_offset {};
    SIZE m_shape {};
    SIZE m_row {};
    SIZE m_column {};
    SIZE m_floating {};
    bool m_moved = false;
    bool m_overSelf = false;
    POINT m_point {};
    DropPlace m_place;
    DragOutline m_outline;
};

// The visible tool bar docked on side under a point (screen), other than bar; null for none.
CControlBar* DockedAt(CFrameWnd* frame, DWORD side, POINT at, CControlBar* bar)
{
    for (HWND child = ::GetWindow(frame->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CControlBar* other = glimmora::afx::ControlBarOf(child);
        if (!other || other == bar || (other->m_dwStyle & CBRS_ALIGN_ANY) != side
            || !(other->GetStyle() & WS_VISIBLE) || !other->IsKindOf(RUNTIME_CLASS(CToolBar)))
            continue;
        RECT r {};
        other->GetWindowRect(&r);
        if (::PtInRect(&r, at))
            return other;
    }
    return nullptr;
}

// The frame a bar moves in, when the bar may move at all.
CFrameWnd* MovableIn(CControlBar* bar)
{
    if (!bar || !bar->m_hWnd || !(bar->m_dwDockStyle & CBRS_ALIGN_ANY))
        return nullptr;
    CFrameWnd* frame = bar->GetDockingFrame();
    return frame && frame->m_hWnd && (frame->m_dwDockStyle & CBRS_ALIGN_ANY) ? frame : nullptr;
}

} // namespace

void CDockContext::StartDrag(POINT pt)
{
    CFrameWnd* frame = MovableIn(m_pBar);
    if (!frame)
        return;
    // The capture stays with the window pressed (the bar, or the window it floats in), which
    // the drop may destroy: nothing of it is used after the loop.
    const HWND pressed = m_pBar->IsFloating() ? m_pBar->GetFloatingFrame()->m_hWnd : m_pBar->m_hWnd;
    DockDrag drag(m_pBar, frame, pt);
    if (drag.Track(pressed))
        drag.Drop();
}

void CDockContext::ToggleDocking()
{
    CFrameWnd* frame = MovableIn(m_pBar);
    if (!frame)
        return;
    CControlBar* bar = m_pBar;
    if (bar->IsFloating()) {
        // Back to the side it came from, beside the bar it stood after (the one just before
        // its old place), or on the first side both allow when that one is no longer allowed.
        const DWORD allowed = bar->m_dwDockStyle & frame->m_dwDockStyle;
        const DWORD side = bar->m_dwMRUDockStyle & allowed;
        if (!side) {
            frame->DockControlBar(bar);
            return;
        }
        RECT was = bar->m_rectMRUDockPos;
        frame->ClientToScreen(&was);
        const POINT before = IsHorizontalSide(side) ? POINT { was.left - 1, was.top + 1 }
                                                    : POINT { was.left + 1, was.top - 1 };
        const POINT start { was.left + 1, was.top + 1 };
        CControlBar* previous = DockedAt(frame, side, before, bar);
        CControlBar* follower = previous ? nullptr : DockedAt(frame, side, start, bar);
        RECT corner { before.x, before.y, before.x + 1, before.y + 1 };
        frame->DockControlBar(bar, DockBarIdOf(side), previous ? &corner : nullptr);
        if (follower && !follower->m_pDockAfter) {
            // It started its row: it does again, in the row's place among the frame's rows.
            follower->m_pDockAfter = bar;
            const HWND above = ::GetWindow(follower->m_hWnd, GW_HWNDPREV);
            ::SetWindowPos(bar->m_hWnd, above ? above : HWND_TOP, 0, 0, 0, 0,
                SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            frame->RecalcLayout();
        }
        return;
    }
    // Floating where it floated last, or just below where it stands now.
    POINT at = bar->m_pointMRUFloatPos;
    if (!bar->m_bMRUFloat) {
        RECT now {};
        bar->GetWindowRect(&now);
        at = POINT { now.left + 20, now.top + 20 };
    }
    frame->FloatControlBar(bar, at, CBRS_ALIGN_TOP);
}
