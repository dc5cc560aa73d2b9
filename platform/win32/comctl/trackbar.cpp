// platform/win32/comctl/trackbar.cpp
//
// The trackbar. Geometry: the channel runs along the long side, inset by half a thumb at
// each end, so the thumb's centre sits over the position; ticks go below (or right of) it.
// A key or a click beside the thumb moves and reports at once, TB_ENDTRACK follows on the
// key or button going up; a drag reports TB_THUMBTRACK for each move and TB_THUMBPOSITION
// when it ends.
#include "platform/win32/comctl/trackbar.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <vector>

namespace glimmora::comctl {
namespace {

// Keeps an integer position within a range and lets the user move it by keyboard or mouse, drawing
// a channel, ticks and a thumb for it. Messages enter through OnMessage: program messages read or
// set the fields directly, while keys and mouse input go through MoveBy or OnDrag, which clamp the
// position with SetPos and then tell the parent with ScrollNotify. No pixel coordinate is stored;
// hit testing, dragging and painting each work it out from the current client rectangle, range and
// position, so a resize or range change needs no recalculation step.
constexpr int kThumbLong = 20; // across the channel
constexpr int kThumbShort = 10; // along the channel

// Holds the state of one trackbar window. The rule to keep is m_min <= m_pos <= m_max, so changes
// to these three go through SetRange and SetPos, which clamp; the conversions between pixels and
// positions rely on it.
class Trackbar final : public Control {
public:
    using Control::Control;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case TBM_GETPOS:
            return m_pos;
        case TBM_GETRANGEMIN:
            return m_min;
        case TBM_GETRANGEMAX:
            return m_max;
        case TBM_SETPOS:
            // A position set by the program is not reported to the parent: SetPos only stores and
            // repaints, and its result is dropped here. Notifications come from user input alone.
            SetPos(static_cast<int>(lParam), wParam != 0);
            return 0;
        case TBM_SETRANGE:
            // Both limits are packed into one lParam as 16-bit halves, and the cast to short
            // restores the sign: a low word of 0xFFCE becomes -50. Limits outside the 16-bit range
            // need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            SetRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                wParam != 0);
            return 0;
        case TBM_SETRANGEMIN:
            SetRange(static_cast<int>(lParam), m_max, wParam != 0);
            return 0;
        case TBM_SETRANGEMAX:
            SetRange(m_min, static_cast<int>(lParam), wParam != 0);
            return 0;
        case TBM_SETTIC:
            return SetTic(static_cast<int>(lParam));
        case TBM_CLEARTICS:
            m_tics.clear();
            if (wParam)
                InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        case TBM_GETTIC:
            // The index covers only ticks added with TBM_SETTIC. wParam is unsigned, so an index
            // passed as -1 becomes huge and also fails the size test.
            return wParam < m_tics.size() ? m_tics[wParam] : -1;
        case TBM_GETTICPOS:
            return wParam < m_tics.size() ? PixelOf(m_tics[wParam]) : -1;
        case TBM_GETNUMTICS:
            return NumTics();
        case TBM_SETTICFREQ:
            // Must stay at least 1: NumTics divides by it, and the tick loop in OnPaint steps by
            // it and would never end with 0.
            m_ticFreq = std::max(1, static_cast<int>(wParam));
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        case TBM_SETPAGESIZE:
            return Exchange(&m_page, static_cast<int>(lParam));
        case TBM_GETPAGESIZE:
            return m_page;
        case TBM_SETLINESIZE:
            return Exchange(&m_line, static_cast<int>(lParam));
        case TBM_GETLINESIZE:
            return m_line;
        case TBM_SETSEL:
            m_selStart = static_cast<short>(LOWORD(lParam));
            m_selEnd = static_cast<short>(HIWORD(lParam));
            if (wParam)
                InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        case TBM_SETSELSTART:
            m_selStart = static_cast<int>(lParam);
            return 0;
        case TBM_SETSELEND:
            m_selEnd = static_cast<int>(lParam);
            return 0;
        case TBM_GETSELSTART:
            return m_selStart;
        case TBM_GETSELEND:
            return m_selEnd;
        case TBM_CLEARSEL:
            // -1 marks "no selection"; OnPaint skips the highlight while the start is negative.
            m_selStart = m_selEnd = -1;
            return 0;
        case TBM_GETTHUMBRECT:
            if (auto* r = reinterpret_cast<RECT*>(lParam))
                *r = ThumbRect();
            return 0;
        case TBM_GETCHANNELRECT:
            if (auto* r = reinterpret_cast<RECT*>(lParam))
                *r = ChannelRect();
            return 0;
        case WM_GETDLGCODE:
            // Asks a dialog to pass the arrow keys here instead of using them to move the focus
            // between controls.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_KEYUP:
            // Auto-repeat sends many key-down messages but one key-up, so a held arrow key gives a
            // run of line reports closed by a single TB_ENDTRACK.
            if (IsMoveKey(static_cast<UINT>(wParam)))
                ScrollNotify(vertical(), TB_ENDTRACK, 0);
            return 0;
        case WM_LBUTTONDOWN:
            // The signed macros matter: during a captured drag the pointer can be left of or above
            // the window, where coordinates are negative.
            OnButtonDown(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_MOUSEMOVE:
            if (m_dragging)
                OnDrag(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp();
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The thumb's frame colour depends on the focus, so both gaining and losing it need a
            // repaint.
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    bool vertical() const { return (style() & TBS_VERT) != 0; }

    static int Exchange(int* field, int value)
    {
        int old = *field;
        *field = value;
        return old;
    }

    // Counts the ticks that are drawn: the added ones, the two at the ends, and the automatic ones
    // strictly between. For 0 to 100 with a frequency of 10, (100 - 0 - 1) / 10 gives 9, for 10 to
    // 90; without the -1 the tick at 100 would be counted twice.
    int NumTics() const
    {
        if (style() & TBS_NOTICKS)
            return 0;
        int autoTics = (style() & TBS_AUTOTICKS) ? std::max(0, (m_max - m_min - 1) / m_ticFreq) : 0;
        return static_cast<int>(m_tics.size()) + 2 + autoTics;
    }

    // Refuses the ends and anything beyond them, as OnPaint draws the end ticks itself. A position
    // already in the list still returns TRUE but is not stored again.
    BOOL SetTic(int pos)
    {
        if (pos <= m_min || pos >= m_max)
            return FALSE;
        if (std::find(m_tics.begin(), m_tics.end(), pos) == m_tics.end()) {
            // Inserting at the upper bound keeps the list ascending without a sort: adding 20 to
            // 10, 30 puts it at index 1.
            m_tics.insert(std::upper_bound(m_tics.begin(), m_tics.end(), pos), pos);
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return TRUE;
    }

    // When the limits cross, the low one wins and the range collapses to it. With 0 to 100,
    // setting the minimum to 200 gives 200 to 200 and moves the position to 200; a later maximum
    // of 300 then opens it to 200 to 300.
    void SetRange(int lo, int hi, bool redraw)
    {
        m_min = lo;
        m_max = std::max(lo, hi);
        // Has to follow both assignments, as clamping needs the new limits in order.
        m_pos = std::clamp(m_pos, m_min, m_max);
        if (redraw)
            InvalidateRect(m_hwnd, nullptr, FALSE);
    }

    // Clamps, repaints when asked; true when the position changed.
    bool SetPos(int pos, bool redraw)
    {
        int old = m_pos;
        m_pos = std::clamp(pos, m_min, m_max);
        if (redraw && m_pos != old)
            InvalidateRect(m_hwnd, nullptr, FALSE);
        return m_pos != old;
    }

    // Moves and reports with code; the report goes out even at an end, as the parent
    // may count key presses.
    void MoveBy(int code, int target)
    {
        SetPos(target, true);
        ScrollNotify(vertical(), code, 0);
    }

    static bool IsMoveKey(UINT vk)
    {
        return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR
            || vk == VK_NEXT || vk == VK_HOME || vk == VK_END;
    }

    void OnKey(UINT vk)
    {
        switch (vk) {
        case VK_LEFT:
        case VK_UP:
            MoveBy(TB_LINEUP, m_pos - m_line);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            MoveBy(TB_LINEDOWN, m_pos + m_line);
            break;
        case VK_PRIOR:
            MoveBy(TB_PAGEUP, m_pos - m_page);
            break;
        case VK_NEXT:
            MoveBy(TB_PAGEDOWN, m_pos + m_page);
            break;
        case VK_HOME:
            MoveBy(TB_TOP, m_min);
            break;
        case VK_END:
            MoveBy(TB_BOTTOM, m_max);
            break;
        default:
            break;
        }
    }

    void OnButtonDown(POINT pt)
    {
        SetFocus(m_hwnd);
        RECT thumb = ThumbRect();
        if (PtInRect(&thumb, pt)) {
            m_dragging = true;
            // Capture keeps moves and the button-up coming when the pointer leaves the window;
            // without it a release outside would be missed and m_dragging would stay set.
            SetCapture(m_hwnd);
            return;
        }
        int along = vertical() ? pt.y : pt.x;
        int centre = PixelOf(m_pos);
        // Only the coordinate along the channel decides the direction, so a click above or below
        // the thumb also pages; one level with its centre pages down.
        if (along < centre)
            MoveBy(TB_PAGEUP, m_pos - m_page);
        else
            MoveBy(TB_PAGEDOWN, m_pos + m_page);
        m_paged = true;
    }

    // Reports only when the position really changes, so pointer moves that round to the same
    // position stay silent.
    void OnDrag(POINT pt)
    {
        if (SetPos(PosOf(vertical() ? pt.y : pt.x), true))
            ScrollNotify(vertical(), TB_THUMBTRACK, m_pos);
    }

    void OnButtonUp()
    {
        if (m_dragging) {
            // Cleared before the parent is notified, so a handler that causes a repaint sees the
            // thumb as released.
            m_dragging = false;
            ReleaseCapture();
            ScrollNotify(vertical(), TB_THUMBPOSITION, m_pos);
            ScrollNotify(vertical(), TB_ENDTRACK, 0);
        } else if (m_paged) {
            m_paged = false;
            ScrollNotify(vertical(), TB_ENDTRACK, 0);
        }
    }

    // --- Geometry ----------------------------------------------------------------------------
    RECT ChannelRect() const
    {
        RECT c;
        GetClientRect(m_hwnd, &c);
        // Half a thumb plus a 4-pixel margin, 9 in all: at either end of the range the thumb still
        // stops 4 pixels short of the window's edge.
        int inset = kThumbShort / 2 + 4;
        if (vertical()) {
            int x = std::min(c.right / 2, kThumbLong / 2 + 4);
            return RECT { x - 2, c.top + inset, x + 2, c.bottom - inset };
        }
        // Centred in a low control, but at most 14 pixels down in a taller one, which leaves the
        // rest for ticks. At a height of 30 the channel spans 12 to 16 and the thumb 4 to 24.
        int y = std::min(c.bottom / 2, kThumbLong / 2 + 4);
        return RECT { c.left + inset, y - 2, c.right - inset, y + 2 };
    }

    // Maps a position linearly onto the channel: with a channel from 9 to 209 and a range of 0 to
    // 100, position 25 lands at 9 + 200 * 25 / 100 = 59. The product is taken in 64 bits, since a
    // large range times the length can exceed an int.
    int PixelOf(int pos) const
    {
        RECT ch = ChannelRect();
        int from = vertical() ? ch.top : ch.left;
        int length = vertical() ? ch.bottom - ch.top : ch.right - ch.left;
        // An empty range would divide by zero below; its one position sits at the channel's start.
        if (m_max == m_min)
            return from;
        return from
            + static_cast<int>(static_cast<long long>(length) * (pos - m_min) / (m_max - m_min));
    }

    // The inverse of PixelOf. With the channel from 9 to 209 and a range of 0 to 100, pixel 60 has
    // offset 51, and (5100 + 100) / 200 gives 26. Pixels beyond the channel give the nearest end.
    int PosOf(int pixel) const
    {
        RECT ch = ChannelRect();
        int from = vertical() ? ch.top : ch.left;
        // At least 1, so that the division is valid and the clamp's bounds stay in order in a
        // window too small for a channel.
        int length = std::max(1, vertical() ? ch.bottom - ch.top : ch.right - ch.left);
        long long offset = std::clamp(pixel - from, 0, length);
        // Rounded to the nearest position.
        return m_min + static_cast<int>((offset * (m_max - m_min) + length / 2) / length);
    }

    RECT ThumbRect() const
    {
        RECT ch = ChannelRect();
        int at = PixelOf(m_pos);
        if (vertical()) {
            int x = (ch.left + ch.right) / 2;
            return RECT { x - kThumbLong / 2, at - kThumbShort / 2, x + kThumbLong / 2,
                at + kThumbShort / 2 };
        }
        int y = (ch.top + ch.bottom) / 2;
        return RECT { at - kThumbShort / 2, y - kThumbLong / 2, at + kThumbShort / 2,
            y + kThumbLong / 2 };
    }

    // Starts 2 pixels clear of the thumb, which reaches 8 pixels past the channel's edge: for a
    // channel ending at 16 the thumb ends at 24 and the tick runs from 26 to 30.
    void PaintTic(HDC dc, int pos, COLORREF colour)
    {
        RECT ch = ChannelRect();
        int at = PixelOf(pos);
        if (vertical())
            HLine(dc, ch.right + kThumbLong / 2, ch.right + kThumbLong / 2 + 4, at, colour);
        else
            VLine(dc, at, ch.bottom + kThumbLong / 2, ch.bottom + kThumbLong / 2 + 4, colour);
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT c;
        GetClientRect(m_hwnd, &c);
        // The whole client area is filled first because the repaint requests here pass FALSE for
        // erasing; otherwise the thumb's old place would remain visible.
        FillRect(
            dc, &c, ParentBrush(dc, WM_CTLCOLORSTATIC)); // a trackbar sits on its parent's colour
        RECT ch = ChannelRect();
        FillSys(dc, ch, COLOR_3DLIGHT);
        FrameSys(dc, ch, COLOR_BTNSHADOW);
        if ((style() & TBS_ENABLESELRANGE) && m_selStart >= 0 && m_selEnd > m_selStart) {
            RECT sel = ch;
            if (vertical()) {
                sel.top = PixelOf(m_selStart);
                sel.bottom = PixelOf(m_selEnd);
            } else {
                sel.left = PixelOf(m_selStart);
                sel.right = PixelOf(m_selEnd);
            }
            FillSys(dc, sel, COLOR_HIGHLIGHT);
        }
        if (!(style() & TBS_NOTICKS)) {
            COLORREF tic = GetSysColor(COLOR_BTNSHADOW);
            PaintTic(dc, m_min, tic);
            PaintTic(dc, m_max, tic);
            for (int t : m_tics)
                PaintTic(dc, t, tic);
            if (style() & TBS_AUTOTICKS)
                for (int p = m_min + m_ticFreq; p < m_max; p += m_ticFreq)
                    PaintTic(dc, p, tic);
        }
        // Drawn last so that it covers the channel and the selection.
        if (!(style() & TBS_NOTHUMB)) {
            RECT thumb = ThumbRect();
            FillSys(dc, thumb, m_dragging ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            FrameSys(dc, thumb, GetFocus() == m_hwnd ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
        }
        EndPaint(m_hwnd, &ps);
    }

    int m_min = 0;
    int m_max = 100; // never below m_min
    int m_pos = 0; // within [m_min, m_max]
    int m_line = 1;
    int m_page = 20;
    int m_ticFreq = 1;
    std::vector<int> m_tics; // TBM_SETTIC positions, ascending, strictly inside the range
    int m_selStart = -1;
    int m_selEnd = -1;
    bool m_dragging = false; // the thumb is held (capture taken)
    bool m_paged = false; // a click beside the thumb paged; TB_ENDTRACK due on button up
};

} // namespace

bool RegisterTrackbarClass()
{
    // Windows finds a class by name at creation, so this has to succeed before a window of
    // TRACKBAR_CLASS is created.
    return RegisterControlClass(TRACKBAR_CLASS, ControlProc<Trackbar>, -1);
}

} // namespace glimmora::comctl
