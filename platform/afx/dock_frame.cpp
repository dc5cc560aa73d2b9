// platform/afx/dock_frame.cpp
//
// Docking a frame's bars: on a side in a row of their own or beside another bar, floating in
// a small window of their own (destroyed with the frame), shown and hidden with that window.
#include "platform/afx/frame_wnd.h"

#include "platform/afx/control_bars.h"
#include "platform/afx/internal/dock_sides.h"
#include "platform/afx/tool_bar.h"

#include <algorithm>

namespace {

using glimmora::afx::DockSide;
using glimmora::afx::kDockSides;

using glimmora::afx::kFloatCaption;
using glimmora::afx::kFloatExStyle;
using glimmora::afx::kFloatStyle;

CControlBar* BarOf(HWND hwnd)
{
    return glimmora::afx::ControlBarOf(hwnd);
}

// The small window a floating bar lives in. Its bar's commands and notices go on to the
// frame, where the routing is; closing it hides the bar. Its caption strip carries the
// bar's name and a close box: pressing the strip moves the bar (CDockContext), a double
// click docks it back.
class CMiniDockFrameWnd : public CWnd {
public:
    CMiniDockFrameWnd(CFrameWnd* site, CControlBar* bar)
        : m_pSite(site)
        , m_pBar(bar)
    {
    }

    // The close box at the caption's right end (client coordinates).
    RECT CloseBox() const
    {
        RECT client {};
        ::GetClientRect(m_hWnd, &client);
        return RECT { client.right - kFloatCaption, 0, client.right, kFloatCaption };
    }

    void PaintCaption()
    {
        PAINTSTRUCT ps {};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (!dc)
            return;
        RECT client {};
        ::GetClientRect(m_hWnd, &client);
        RECT strip { 0, 0, client.right, kFloatCaption };
        ::FillRect(dc, &strip, ::GetSysColorBrush(COLOR_ACTIVECAPTION));
        CString title;
        if (m_pBar && m_pBar->m_hWnd)
            m_pBar->GetWindowText(title);
        RECT text = strip;
        text.left += 3;
        text.right -= kFloatCaption;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_CAPTIONTEXT));
        HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawText(dc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
        ::SelectObject(dc, oldFont);
        // The close box: a cross of two diagonals.
        const RECT box = CloseBox();
        const HBRUSH ink = ::GetSysColorBrush(COLOR_CAPTIONTEXT);
        for (int i = 0; i < kFloatCaption - 8; ++i) {
            RECT a { box.left + 4 + i, box.top + 4 + i, box.left + 5 + i, box.top + 5 + i };
            RECT b { box.right - 5 - i, box.top + 4 + i, box.right - 4 - i, box.top + 5 + i };
            ::FillRect(dc, &a, ink);
            ::FillRect(dc, &b, ink);
        }
        ::EndPaint(m_hWnd, &ps);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_PAINT:
            PaintCaption();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
            if (at.y >= kFloatCaption || !m_pBar)
                return 0;
            const RECT box = CloseBox();
            if (::PtInRect(&box, at)) {
                if (message == WM_LBUTTONDOWN)
                    PostMessage(WM_CLOSE);
                return 0;
            }
            // Either may dock the bar and destroy this window: nothing of it is used after.
            CDockContext context(m_pBar);
            if (message == WM_LBUTTONDBLCLK) {
                context.ToggleDocking();
            } else {
                ::ClientToScreen(m_hWnd, &at);
                context.StartDrag(at);
            }
            return 0;
        }
        case WM_COMMAND:
            if (m_pSite && m_pSite->m_hWnd)
                return m_pSite->SendMessage(WM_COMMAND, wParam, lParam);
            break;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            if (!hdr)
                break;
            if (CWnd* child = CWnd::FromHandlePermanent(hdr->hwndFrom)) {
                LRESULT result = 0;
                if (child->OnChildNotify(message, wParam, lParam, &result))
                    return result;
            }
            if (m_pSite && m_pSite->m_hWnd)
                return m_pSite->SendMessage(WM_NOTIFY, wParam, lParam);
            break;
        }
        case WM_MOUSEACTIVATE:
            // A press on a floating bar leaves the frame active, with its active view and
            // its focus: the bar's commands are meant for them.
            return MA_NOACTIVATE;
        case WM_CLOSE:
            if (m_pSite && m_pSite->m_hWnd && m_pBar)
                m_pSite->ShowControlBar(m_pBar, FALSE, FALSE);
            return 0;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    void PostNcDestroy() override { delete this; }

private:
    CFrameWnd* m_pSite;
    CControlBar* m_pBar;
};

} // namespace

// The bars that stood after pBar in its row stand after its predecessor from now on.
static void LeaveRow(CFrameWnd* frame, CControlBar* pBar)
{
    auto relink = [pBar](HWND child) {
        if (CControlBar* bar = BarOf(child); bar && bar->m_pDockAfter == pBar)
            bar->m_pDockAfter = pBar->m_pDockAfter;
    };
    for (HWND child = ::GetWindow(frame->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
        relink(child);
    for (HWND floating : frame->m_floatFrames)
        relink(::GetWindow(floating, GW_CHILD));
    pBar->m_pDockAfter = nullptr;
}

// A floating bar comes back into the frame; its window goes.
static void EndFloating(CFrameWnd* frame, CControlBar* pBar)
{
    CWnd* mini = pBar->m_pFloatFrame;
    if (!mini)
        return;
    RECT place {};
    mini->GetWindowRect(&place);
    pBar->m_pointMRUFloatPos = POINT { place.left, place.top };
    pBar->m_bMRUFloat = TRUE;
    pBar->m_pFloatFrame = nullptr;
    const HWND h = mini->m_hWnd;
    std::erase(frame->m_floatFrames, h);
    // Out from under its window's caption first: brought in at that offset, the bar would
    // cover the panes below the frame's rows until the layout moves it, and leave them a
    // strip they do not paint again.
    ::SetWindowPos(pBar->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetParent(pBar->m_hWnd, frame->m_hWnd);
    if (::IsWindow(h))
        ::DestroyWindow(h);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    const DWORD allowed = pBar->m_dwDockStyle & m_dwDockStyle;
    DWORD side = 0;
    for (const DockSide& s : kDockSides) {
        if ((nDockBarID == 0 || nDockBarID == s.dockBarId) && (allowed & s.align)) {
            side = s.align;
            break;
        }
    }
    if (!side)
        return; // the frame or the bar does not allow that side: the bar stays where it is
    EndFloating(this, pBar);
    LeaveRow(this, pBar);
    pBar->m_pDockSite = this;
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | side;
    pBar->m_dwMRUDockStyle = side;
    // A new row stands inside the rows already on that side (the frame lays its bars out in
    // their order among its children): a bar docked at the bottom sits above the status bar.
    ::SetWindowPos(pBar->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (lpRect) {
        // The docked bar under the rectangle's corner is the one it stands after.
        const POINT corner { lpRect->left, lpRect->top };
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            CControlBar* bar = BarOf(child);
            if (!bar || bar == pBar || (bar->m_dwStyle & CBRS_ALIGN_ANY) != side
                || !(bar->GetStyle() & WS_VISIBLE))
                continue;
            RECT r {};
            bar->GetWindowRect(&r);
            if (!::PtInRect(&r, corner))
                continue;
            for (HWND other = ::GetWindow(m_hWnd, GW_CHILD); other;
                 other = ::GetWindow(other, GW_HWNDNEXT))
                if (CControlBar* next = BarOf(other); next && next->m_pDockAfter == bar)
                    next->m_pDockAfter = pBar;
            pBar->m_pDockAfter = bar;
            break;
        }
    }
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, POINT point, DWORD dwStyle)
{
    if (!pBar || !pBar->m_hWnd || !m_hWnd)
        return;
    DWORD align = dwStyle & CBRS_ALIGN_ANY;
    if (!align)
        align = CBRS_ALIGN_TOP;
    if (const DWORD side = pBar->m_dwStyle & CBRS_ALIGN_ANY) {
        pBar->m_dwMRUDockStyle = side;
        if (!pBar->IsFloating()) {
            // Where it stood, to come back to on a double click.
            ::GetWindowRect(pBar->m_hWnd, &pBar->m_rectMRUDockPos);
            ScreenToClient(&pBar->m_rectMRUDockPos);
        }
    }
    LeaveRow(this, pBar);
    pBar->m_pDockSite = this;
    const BOOL horz = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    pBar->m_dwFloatStyle = horz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    // Floating, the bar is no longer on a side: it lays itself out without its gripper.
    pBar->m_dwStyle &= ~CBRS_ALIGN_ANY;
    const SIZE size = pBar->CalcFixedLayout(FALSE, horz);
    const SIZE outer = glimmora::afx::FloatWindowSize(size);
    const int cx = outer.cx;
    const int cy = outer.cy;

    CWnd* mini = pBar->m_pFloatFrame;
    if (!mini) {
        CString title;
        pBar->GetWindowText(title);
        auto* made = new CMiniDockFrameWnd(this, pBar);
        // Made without an owner: the window layer would list an owned pop-up among the
        // frame's children, where it cuts short every walk over the frame's bars. The frame
        // destroys it itself.
        if (!made->CreateEx(kFloatExStyle, AfxRegisterWndClass(CS_DBLCLKS), title, kFloatStyle,
                point.x, point.y, cx, cy, nullptr, nullptr))
            return; // the failed window deleted its object; the bar stays where it was
        mini = made;
        m_floatFrames.push_back(mini->m_hWnd);
        pBar->m_pFloatFrame = mini;
        ::SetParent(pBar->m_hWnd, mini->m_hWnd);
    } else {
        mini->SetWindowPos(nullptr, point.x, point.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    pBar->MoveWindow(0, kFloatCaption, size.cx, size.cy, TRUE);
    mini->Invalidate();
    mini->ShowWindow((pBar->GetStyle() & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    (void)bDelay;
    if (!pBar || !pBar->m_hWnd)
        return;
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (CWnd* mini = pBar->m_pFloatFrame)
        mini->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    if (!m_hWnd)
        return nullptr;
    if (CControlBar* bar = BarOf(::GetDlgItem(m_hWnd, static_cast<int>(nID))))
        return bar;
    for (HWND floating : m_floatFrames)
        if (CControlBar* bar = BarOf(::GetDlgItem(floating, static_cast<int>(nID))))
            return bar;
    return nullptr;
}
