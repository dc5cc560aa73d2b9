// platform/win32/comctl/progress.cpp
//
// The progress bar. The position always lies inside the range: setting a range or a
// position clamps it, and a step past the high end starts over from the low end.
#include "platform/win32/comctl/progress.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>

namespace glimmora::comctl {
namespace {

// Keeps a range, a position, a step and two colours for one bar window, changes them by PBM_
// messages and draws them in OnPaint. PBM_SETPOS, PBM_DELTAPOS and PBM_STEPIT end in SetPos, and
// SetRange clamps the position again, so the position fits the range whenever the bar is painted.
// The setters only invalidate; the drawing waits for the next paint. With PBS_MARQUEE the picture
// comes from m_sweep, which a timer moves on, and the position is not drawn.
class Progress final : public Control {
public:
    using Control::Control;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case PBM_SETRANGE:
            return SetRange(static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
        case PBM_SETRANGE32:
            return SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        case PBM_GETRANGE:
            if (auto* r = reinterpret_cast<PBRANGE*>(lParam))
                *r = PBRANGE { m_low, m_high };
            return wParam ? m_low : m_high;
        case PBM_SETPOS:
            return SetPos(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPos(m_pos + static_cast<int>(wParam));
        case PBM_GETPOS:
            return m_pos;
        case PBM_SETSTEP: {
            int old = m_step;
            m_step = static_cast<int>(wParam);
            return old;
        }
        case PBM_GETSTEP:
            return m_step;
        // With range 0..100 and step 10, 95 gives 105, which is 5 past the end, so the bar goes to
        // 5; 90 lands on 100 and stays there until the next step. A negative step wraps the other
        // way: 5 with step -10 goes to 95.
        case PBM_STEPIT: {
            int next = m_pos + m_step;
            if (next > m_high)
                next = m_low + (next - m_high) % std::max(1, m_high - m_low);
            else if (next < m_low)
                next = m_high - (m_low - next) % std::max(1, m_high - m_low);
            return SetPos(next);
        }
        case PBM_SETBARCOLOR:
            return Recolour(&m_bar, static_cast<COLORREF>(lParam));
        case PBM_GETBARCOLOR:
            return m_bar;
        case PBM_SETBKCOLOR:
            return Recolour(&m_back, static_cast<COLORREF>(lParam));
        case PBM_GETBKCOLOR:
            return m_back;
        case PBM_SETMARQUEE:
            if (!(style() & PBS_MARQUEE))
                return FALSE;
            m_marquee = wParam != 0;
            // Starting again with another interval replaces the running timer, since the window
            // and the id are the same.
            if (m_marquee)
                SetTimer(m_hwnd, 1, lParam > 0 ? static_cast<UINT>(lParam) : 30u, nullptr);
            else
                KillTimer(m_hwnd, 1);
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return TRUE;
        case WM_TIMER:
            // A WM_TIMER queued before KillTimer can still arrive; the flag keeps it from moving a
            // stopped block. A full pass takes 250 ticks, 7.5 seconds at 30 ms.
            if (m_marquee) {
                m_sweep = (m_sweep + 4) % 1000;
                InvalidateRect(m_hwnd, nullptr, FALSE);
            }
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    // The previous range, low in the low word, high in the high word.
    LRESULT SetRange(int low, int high)
    {
        // Each end is cut to 16 bits here; PBM_GETRANGE gives the full values.
        LRESULT old = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
        m_low = low;
        // An empty or reversed range is widened to one unit, 5..5 becoming 5..6, so that OnPaint
        // never divides by zero.
        m_high = high > low ? high : low + 1;
        m_pos = std::clamp(m_pos, m_low, m_high);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return old;
    }

    LRESULT SetPos(int pos)
    {
        int old = m_pos;
        m_pos = std::clamp(pos, m_low, m_high);
        if (m_pos != old)
            InvalidateRect(m_hwnd, nullptr, FALSE);
        return old;
    }

    // CLR_DEFAULT is stored as it comes and becomes a system colour only in OnPaint.
    LRESULT Recolour(COLORREF* which, COLORREF colour)
    {
        COLORREF old = *which;
        *which = colour;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return old;
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT r;
        GetClientRect(m_hwnd, &r);
        FrameSys(dc, r, COLOR_BTNSHADOW);
        InflateRect(&r, -1, -1);
        FillSolid(dc, r, m_back == CLR_DEFAULT ? GetSysColor(COLOR_3DLIGHT) : m_back);
        InflateRect(&r, -1, -1);
        long long span = m_high - m_low;
        RECT bar = r;
        if (style() & PBS_MARQUEE) {
            // A block a quarter of the bar long, entering at one end and leaving at the other.
            bool vertical = (style() & PBS_VERTICAL) != 0;
            int length = vertical ? r.bottom - r.top : r.right - r.left;
            int block = std::max(4, length / 4);
            // With a length of 200 the block is 50 and travels 250: sweep 0 gives -50, fully
            // outside, 500 gives 75 and 996 gives 199. The min and max below cut off what lies
            // outside the bar.
            int at
                = static_cast<int>(static_cast<long long>(length + block) * m_sweep / 1000) - block;
            if (vertical) {
                bar.bottom = std::min(r.bottom, r.bottom - at);
                bar.top = std::max(r.top, r.bottom - at - block);
            } else {
                bar.left = std::max(r.left, r.left + at);
                bar.right = std::min(r.right, r.left + at + block);
            }
            if (m_marquee)
                FillSolid(dc, bar, m_bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : m_bar);
            EndPaint(m_hwnd, &ps);
            return;
        }
        // At position 25 of 0..100, a bar 200 pixels wide is filled for 50. A vertical bar grows
        // upwards from the bottom.
        if (style() & PBS_VERTICAL)
            bar.top = r.bottom - static_cast<int>((r.bottom - r.top) * (m_pos - m_low) / span);
        else
            bar.right = r.left + static_cast<int>((r.right - r.left) * (m_pos - m_low) / span);
        FillSolid(dc, bar, m_bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : m_bar);
        EndPaint(m_hwnd, &ps);
    }

    int m_low = 0;
    int m_high = 100; // always above m_low
    int m_pos = 0; // always within [m_low, m_high]
    int m_step = 10;
    COLORREF m_bar = CLR_DEFAULT;
    COLORREF m_back = CLR_DEFAULT;
    bool m_marquee = false; // PBS_MARQUEE: sweeping (PBM_SETMARQUEE)
    int m_sweep = 0; // where the sweep is, 0 .. 999 of its way
};

} // namespace

bool RegisterProgressClass()
{
    return RegisterControlClass(PROGRESS_CLASS, ControlProc<Progress>, -1);
}

} // namespace glimmora::comctl
