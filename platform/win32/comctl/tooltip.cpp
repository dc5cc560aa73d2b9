// platform/win32/comctl/tooltip.cpp
//
// The tooltip control. It keeps a list of tools and follows the pointer through the mouse
// messages relayed to it: resting on a tool for the initial delay shows the tip next to the
// pointer, the autopop delay hides it again, and moving from one tool to another while a tip
// shows brings the next tip after the shorter reshow delay. A button press hides the tip
// until the pointer leaves that tool. Tools added with TTF_SUBCLASS have their window's
// procedure replaced by one that relays its mouse messages here before passing them on.
#include "platform/win32/comctl/tooltip.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace glimmora::comctl {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
// While a tip shows it looks this often whether its tool is still what the pointer is over: a
// window opened or raised over the tool (a double click that opens a picture) sends the tool
// no mouse message to relay, and the tip would float over the new window.
constexpr UINT kCoverCheckMs = 100;
constexpr UINT_PTR kCoverTimer = 3;
constexpr int kTooltipMargin = 3; // between the frame and the text
constexpr int kBelowPointer = 20; // a tip shows this far below the pointer

// --- Subclassing the windows of TTF_SUBCLASS tools ---------------------------------------------
// A window may be watched by several tooltips; its procedure is replaced once and put back
// when the last of them lets go of it.
struct Watched {
    WNDPROC previous = nullptr;
    std::vector<HWND> tips;
};
std::mutex g_watchMutex;
std::map<HWND, Watched> g_watched;

LRESULT WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard lock(g_watchMutex);
        auto it = g_watched.find(hwnd);
        if (it == g_watched.end())
            return DefWindowProc(hwnd, msg, wParam, lParam);
        previous = it->second.previous;
        tips = it->second.tips;
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            g_watched.erase(it);
        }
    }
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE) {
        MSG relayed { hwnd, msg, wParam, lParam, GetTickCount(), {} };
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

void Watch(HWND window, HWND tip)
{
    if (!IsWindow(window))
        return;
    std::lock_guard lock(g_watchMutex);
    auto it = g_watched.find(window);
    if (it == g_watched.end()) {
        Watched w;
        w.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc)));
        if (!w.previous)
            return;
        it = g_watched.emplace(window, std::move(w)).first;
    }
    it->second.tips.push_back(tip);
}

void Unwatch(HWND window, HWND tip)
{
    std::lock_guard lock(g_watchMutex);
    auto it = g_watched.find(window);
    if (it == g_watched.end())
        return;
    auto& tips = it->second.tips;
    if (auto at = std::find(tips.begin(), tips.end(), tip); at != tips.end())
        tips.erase(at);
    // Put the old procedure back only when nobody subclassed the window after us; otherwise
    // our procedure stays in the chain and passes everything on.
    if (tips.empty()
        && GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WatchProc)) {
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
        g_watched.erase(it);
    }
}

// --- The control --------------------------------------------------------------------------------

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect {};
    HINSTANCE hinst = nullptr;
    bool callback = false; // LPSTR_TEXTCALLBACK
    std::string text;
    LPARAM lParam = 0;

    HWND window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

bool ValidInfo(const TTTOOLINFOA* ti)
{
    return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE;
}

class Tooltip final : public Control {
public:
    using Control::Control;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        switch (msg) {
        case WM_CREATE:
            // A tip is a tool window whatever its maker asked for: it floats over its owner
            // and never takes the focus (on a screen with a window manager, a plain pop-up
            // would be handed the focus when it appears, and its owner shown inactive).
            SetWindowLong(
                m_hwnd, GWL_EXSTYLE, GetWindowLong(m_hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        case TTM_ACTIVATE:
            m_active = wParam != 0;
            if (!m_active)
                Cancel();
            return 0;
        case TTM_SETDELAYTIME:
            SetDelay(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case TTM_GETDELAYTIME:
            switch (static_cast<int>(wParam)) {
            case TTDT_RESHOW:
                return m_reshow;
            case TTDT_AUTOPOP:
                return m_autopop;
            default:
                return m_initial;
            }
        case TTM_ADDTOOL:
            return AddTool(ti);
        case TTM_DELTOOL:
            if (ValidInfo(ti))
                DelTool(Find(ti->hwnd, ti->uId));
            return 0;
        case TTM_NEWTOOLRECT:
            if (ValidInfo(ti))
                if (Tool* t = At(Find(ti->hwnd, ti->uId)))
                    t->rect = ti->rect;
            return 0;
        case TTM_GETTOOLINFO:
            return ValidInfo(ti) ? GetInfo(Find(ti->hwnd, ti->uId), ti) : FALSE;
        case TTM_ENUMTOOLS:
            return ValidInfo(ti) ? GetInfo(static_cast<int>(wParam), ti) : FALSE;
        case TTM_GETCURRENTTOOL:
            if (!ti)
                return m_shown ? TRUE : FALSE;
            return m_shown && ValidInfo(ti) ? GetInfo(m_current, ti) : FALSE;
        case TTM_SETTOOLINFO:
            if (ValidInfo(ti))
                if (Tool* t = At(Find(ti->hwnd, ti->uId))) {
                    t->flags = (t->flags & TTF_SUBCLASS) | (ti->uFlags & ~TTF_SUBCLASS);
                    t->rect = ti->rect;
                    SetText(*t, ti);
                    if (ti->cbSize >= sizeof(TTTOOLINFOA))
                        t->lParam = ti->lParam;
                }
            return 0;
        case TTM_UPDATETIPTEXT:
            if (ValidInfo(ti)) {
                int index = Find(ti->hwnd, ti->uId);
                if (Tool* t = At(index)) {
                    SetText(*t, ti);
                    if (m_shown && index == m_current)
                        Layout(false);
                }
            }
            return 0;
        case TTM_GETTEXT:
            if (ValidInfo(ti) && ti->lpszText && wParam > 0) {
                int index = Find(ti->hwnd, ti->uId);
                ti->lpszText[0] = '\0';
                if (index >= 0)
                    CopyText(TextOf(index), ti->lpszText, static_cast<int>(wParam));
            }
            return 0;
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(m_tools.size());
        case TTM_HITTEST: {
            auto* hit = reinterpret_cast<TTHITTESTINFOA*>(lParam);
            if (!hit)
                return FALSE;
            int index = ToolAt(hit->hwnd, hit->pt);
            if (index < 0)
                return FALSE;
            if (hit->ti.cbSize >= TTTOOLINFOA_V1_SIZE)
                GetInfo(index, &hit->ti);
            return TRUE;
        }
        case TTM_WINDOWFROMPOINT: {
            auto* pt = reinterpret_cast<POINT*>(lParam);
            return pt ? reinterpret_cast<LRESULT>(WindowFromPoint(*pt)) : 0;
        }
        case TTM_RELAYEVENT:
            if (auto* m = reinterpret_cast<const MSG*>(lParam))
                Relay(*m);
            return 0;
        case TTM_SETMAXTIPWIDTH: {
            int old = m_maxWidth;
            m_maxWidth = static_cast<int>(lParam);
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return m_maxWidth;
        case TTM_SETTIPBKCOLOR:
            m_back = static_cast<COLORREF>(wParam);
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return 0;
        case TTM_GETTIPBKCOLOR:
            return m_back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : m_back;
        case TTM_SETTIPTEXTCOLOR:
            m_fore = static_cast<COLORREF>(wParam);
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return 0;
        case TTM_GETTIPTEXTCOLOR:
            return m_fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : m_fore;
        case TTM_SETMARGIN:
            if (auto* r = reinterpret_cast<const RECT*>(lParam))
                m_margin = *r;
            return 0;
        case TTM_GETMARGIN:
            if (auto* r = reinterpret_cast<RECT*>(lParam))
                *r = m_margin;
            return 0;
        case TTM_POP:
            Hide();
            return 0;
        case TTM_POPUP:
            if (m_current < 0 && !m_tools.empty())
                m_current = 0;
            Show();
            return 0;
        case TTM_UPDATE:
            if (m_shown)
                Layout(false);
            return 0;
        case WM_TIMER:
            if (wParam == kShowTimer) {
                KillTimer(m_hwnd, kShowTimer);
                Show();
                if (m_shown)
                    SetTimer(m_hwnd, kCoverTimer, kCoverCheckMs, nullptr);
            } else if (wParam == kPopTimer) {
                Hide();
            } else if (wParam == kCoverTimer) {
                if (!PointerOnTool())
                    Cancel();
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            // The tip never stays under the pointer: touching it hides it.
            Hide();
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE; // a tip never takes the activation from its owner
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_DESTROY:
            while (!m_tools.empty())
                DelTool(static_cast<int>(m_tools.size()) - 1);
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        default:
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        }
    }

private:
    Tool* At(int index)
    {
        return index >= 0 && index < static_cast<int>(m_tools.size()) ? &m_tools[index] : nullptr;
    }
    const Tool* At(int index) const { return const_cast<Tooltip*>(this)->At(index); }

    int Find(HWND hwnd, UINT_PTR id) const
    {
        for (size_t i = 0; i < m_tools.size(); ++i)
            if (m_tools[i].hwnd == hwnd && m_tools[i].id == id)
                return static_cast<int>(i);
        return -1;
    }

    // The tool under pt, a point in window's client coordinates; -1 for none. Rectangles
    // win over whole windows so that a window can be a tool and hold smaller ones.
    int ToolAt(HWND window, POINT pt) const
    {
        int whole = -1;
        for (size_t i = 0; i < m_tools.size(); ++i) {
            const Tool& t = m_tools[i];
            if (t.flags & TTF_IDISHWND) {
                if (reinterpret_cast<HWND>(t.id) == window && whole < 0)
                    whole = static_cast<int>(i);
            } else if (t.hwnd == window && PtInRect(&t.rect, pt)) {
                return static_cast<int>(i);
            }
        }
        return whole;
    }

    static void SetText(Tool& t, const TTTOOLINFOA* ti)
    {
        t.hinst = ti->hinst;
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
        if (t.callback || !ti->lpszText)
            t.text.clear();
        else if (IS_INTRESOURCE(ti->lpszText))
            t.text.clear(); // string resources are not loaded by this layer
        else
            t.text = ti->lpszText;
    }

    LRESULT AddTool(const TTTOOLINFOA* ti)
    {
        if (!ValidInfo(ti))
            return FALSE;
        if (Find(ti->hwnd, ti->uId) >= 0)
            return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        SetText(t, ti);
        if (ti->cbSize >= sizeof(TTTOOLINFOA))
            t.lParam = ti->lParam;
        m_tools.push_back(std::move(t));
        if (ti->uFlags & TTF_SUBCLASS)
            Watch(m_tools.back().window(), m_hwnd);
        return TRUE;
    }

    void DelTool(int index)
    {
        Tool* t = At(index);
        if (!t)
            return;
        if (index == m_current)
            Cancel();
        if (t->flags & TTF_SUBCLASS)
            Unwatch(t->window(), m_hwnd);
        m_tools.erase(m_tools.begin() + index);
        if (m_current > index)
            --m_current;
        if (m_pressed > index)
            --m_pressed;
        else if (m_pressed == index)
            m_pressed = -1;
    }

    BOOL GetInfo(int index, TTTOOLINFOA* ti) const
    {
        if (index < 0 || index >= static_cast<int>(m_tools.size()))
            return FALSE;
        const Tool& t = m_tools[index];
        ti->uFlags = t.flags;
        ti->hwnd = t.hwnd;
        ti->uId = t.id;
        ti->rect = t.rect;
        ti->hinst = t.hinst;
        // The text itself only through TTM_GETTEXT: the caller's lpszText may be no buffer.
        if (t.callback)
            ti->lpszText = LPSTR_TEXTCALLBACK;
        if (ti->cbSize >= sizeof(TTTOOLINFOA))
            ti->lParam = t.lParam;
        return TRUE;
    }

    void SetDelay(int which, int ms)
    {
        if (which == TTDT_AUTOMATIC || ms < 0) {
            int base = ms < 0 ? static_cast<int>(GetDoubleClickTime()) : ms;
            if (which == TTDT_AUTOMATIC || which == TTDT_INITIAL)
                m_initial = base;
            if (which == TTDT_AUTOMATIC || which == TTDT_AUTOPOP)
                m_autopop = base * 10;
            if (which == TTDT_AUTOMATIC || which == TTDT_RESHOW)
                m_reshow = base / 5;
            return;
        }
        if (which == TTDT_INITIAL)
            m_initial = ms;
        else if (which == TTDT_AUTOPOP)
            m_autopop = ms;
        else if (which == TTDT_RESHOW)
            m_reshow = ms;
    }

    // The text a tool shows now, asking its window for it when the tool has none of its own.
    std::string TextOf(int index)
    {
        Tool* t = At(index);
        if (!t)
            return {};
        if (!t->callback)
            return t->text;
        NMTTDISPINFOA info {};
        info.hdr.hwndFrom = m_hwnd;
        info.hdr.idFrom = t->id;
        info.hdr.code = TTN_GETDISPINFO;
        info.uFlags = t->flags;
        info.lParam = t->lParam;
        HWND to = t->hwnd;
        SendMessage(to, WM_NOTIFY, t->id, reinterpret_cast<LPARAM>(&info));
        t = At(index); // the receiver may have removed tools
        if (!t)
            return {};
        std::string text;
        if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
            if (!IS_INTRESOURCE(info.lpszText)) // string resources are not loaded here
                text = info.lpszText;
        } else {
            info.szText[sizeof info.szText - 1] = '\0';
            text = info.szText;
        }
        if (info.uFlags & TTF_DI_SETITEM) {
            t->callback = false;
            t->text = text;
        }
        return text;
    }

    void Relay(const MSG& m)
    {
        switch (m.message) {
        case WM_MOUSEMOVE: {
            POINT pt { static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam)) };
            m_pointer = pt;
            ClientToScreen(m.hwnd, &m_pointer);
            int index = m_active ? ToolAt(m.hwnd, pt) : -1;
            if (index == m_pressed && index >= 0)
                return; // pressed on: no tip until the pointer leaves the tool
            m_pressed = -1;
            if (index == m_current)
                return;
            bool wasShown = m_shown;
            Hide();
            m_current = index;
            if (index >= 0)
                SetTimer(m_hwnd, kShowTimer, static_cast<UINT>(wasShown ? m_reshow : m_initial),
                    nullptr);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
            if (m_current >= 0)
                m_pressed = m_current;
            Cancel();
            return;
        case WM_MOUSELEAVE:
            Cancel();
            return;
        default:
            return;
        }
    }

    // Forgets the tool under the pointer: no tip shows and none is waiting to.
    void Cancel()
    {
        Hide();
        KillTimer(m_hwnd, kShowTimer);
        m_current = -1;
    }

    void Show()
    {
        if (!m_active || m_current < 0 || m_current >= static_cast<int>(m_tools.size()))
            return;
        m_text = TextOf(m_current);
        if (m_text.empty() || m_current < 0)
            return; // a tool with no text has no tip
        Layout(true);
    }

    // Sizes the tip to its text and, when place is set, puts it next to the pointer (or
    // centred below the tool) and shows it, unless the tool's window placed it on TTN_SHOW.
    void Layout(bool place)
    {
        if (!place && m_current >= 0)
            m_text = TextOf(m_current);
        Tool* t = At(m_current);
        if (!t)
            return;
        HDC dc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(dc, font());
        RECT text { 0, 0, m_maxWidth > 0 ? m_maxWidth : 32767, 0 };
        UINT format = DT_CALCRECT | DT_LEFT | DT_NOPREFIX;
        if (m_maxWidth > 0)
            format |= DT_WORDBREAK;
        DrawText(dc, m_text.c_str(), -1, &text, format);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        int w = text.right - text.left + 2 * kTooltipMargin + 2 + m_margin.left + m_margin.right;
        int h = text.bottom - text.top + 2 * kTooltipMargin + 2 + m_margin.top + m_margin.bottom;
        RECT now {};
        GetWindowRect(m_hwnd, &now);
        POINT at { now.left, now.top };
        if (place) {
            at = POINT { m_pointer.x, m_pointer.y + kBelowPointer };
            if (t->flags & TTF_CENTERTIP) {
                RECT tool = t->rect;
                if (t->flags & TTF_IDISHWND)
                    GetClientRect(t->window(), &tool);
                POINT corners[2] { { tool.left, tool.top }, { tool.right, tool.bottom } };
                ClientToScreen(t->window(), &corners[0]);
                ClientToScreen(t->window(), &corners[1]);
                at = POINT { (corners[0].x + corners[1].x - w) / 2, corners[1].y + 2 };
            }
            // Kept on the screen.
            int screenW = GetSystemMetrics(SM_CXSCREEN);
            int screenH = GetSystemMetrics(SM_CYSCREEN);
            if (at.x + w > screenW)
                at.x = screenW - w;
            if (at.y + h > screenH)
                at.y = m_pointer.y - h - 2;
            at.x = std::max(0, static_cast<int>(at.x));
            at.y = std::max(0, static_cast<int>(at.y));
        }
        SetWindowPos(m_hwnd, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE);
        InvalidateRect(m_hwnd, nullptr, TRUE);
        if (!place)
            return;
        NMHDR hdr {};
        HWND to = t->hwnd;
        UINT_PTR id = t->id;
        hdr.hwndFrom = m_hwnd;
        hdr.idFrom = id;
        hdr.code = TTN_SHOW;
        SendMessage(to, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&hdr));
        m_shown = true;
        ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
        KillTimer(m_hwnd, kPopTimer);
        SetTimer(m_hwnd, kPopTimer, static_cast<UINT>(std::max(1, m_autopop)), nullptr);
    }

    // Whether the window at the last relayed pointer position is still the current tool's
    // window (or one inside it).
    bool PointerOnTool() const
    {
        const Tool* t = At(m_current);
        if (!t)
            return false;
        HWND under = WindowFromPoint(m_pointer);
        HWND tool = t->window();
        return under == m_hwnd || under == tool || (under && IsChild(tool, under));
    }

    void Hide()
    {
        KillTimer(m_hwnd, kPopTimer);
        KillTimer(m_hwnd, kCoverTimer);
        if (!m_shown)
            return;
        m_shown = false;
        ShowWindow(m_hwnd, SW_HIDE);
        if (Tool* t = At(m_current)) {
            NMHDR hdr {};
            hdr.hwndFrom = m_hwnd;
            hdr.idFrom = t->id;
            hdr.code = TTN_POP;
            SendMessage(t->hwnd, WM_NOTIFY, t->id, reinterpret_cast<LPARAM>(&hdr));
        }
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT r;
        GetClientRect(m_hwnd, &r);
        FillSolid(dc, r, m_back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : m_back);
        FrameSys(dc, r, COLOR_WINDOWFRAME);
        RECT text { r.left + 1 + kTooltipMargin + m_margin.left,
            r.top + 1 + kTooltipMargin + m_margin.top,
            r.right - 1 - kTooltipMargin - m_margin.right,
            r.bottom - 1 - kTooltipMargin - m_margin.bottom };
        HGDIOBJ old = SelectObject(dc, font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, m_fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : m_fore);
        UINT format = DT_LEFT | DT_NOPREFIX;
        if (m_maxWidth > 0)
            format |= DT_WORDBREAK;
        DrawText(dc, m_text.c_str(), -1, &text, format);
        SelectObject(dc, old);
        EndPaint(m_hwnd, &ps);
    }

    std::vector<Tool> m_tools;
    bool m_active = true;
    bool m_shown = false;
    int m_current = -1; // the tool under the pointer (shown, or waiting to be)
    int m_pressed = -1; // the tool a button was pressed on: silent until the pointer leaves
    POINT m_pointer {}; // the last relayed pointer position, screen coordinates
    std::string m_text; // the text of the tip showing
    int m_initial = static_cast<int>(GetDoubleClickTime());
    int m_autopop = static_cast<int>(GetDoubleClickTime()) * 10;
    int m_reshow = static_cast<int>(GetDoubleClickTime()) / 5;
    int m_maxWidth = -1;
    RECT m_margin {};
    COLORREF m_back = CLR_DEFAULT;
    COLORREF m_fore = CLR_DEFAULT;
};

} // namespace

bool RegisterTooltipClass()
{
    return RegisterControlClass(TOOLTIPS_CLASS, ControlProc<Tooltip>, -1);
}

} // namespace glimmora::comctl
