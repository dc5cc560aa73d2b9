// platform/atl/atl_window.h
//
// The window templates: CWindow (a window handle with its common calls), CWindowImpl (a
// window class of our own whose messages go through the derived class's message map),
// the message-map macros, the thread's message loop with its message filters and idle
// handlers, and CUpdateUI (command states that follow the program into menus).
//
// A CWindowImpl object finds its window through the class's one extra window word (offset
// 0): CreateWindowEx hands the object over through the thread's creating slot, the first
// message the window gets stores it there. The object outlives its window: WM_NCDESTROY
// clears m_hWnd and calls OnFinalMessage, the place where an object that owns itself ends.
#pragma once

#include "platform/win32/user/user.h"

#include <atomic>
#include <map>
#include <vector>

// --- A window handle -------------------------------------------------------------------------

class CWindow {
public:
    HWND m_hWnd = nullptr;

    CWindow(HWND hWnd = nullptr)
        : m_hWnd(hWnd)
    {
    }
    operator HWND() const { return m_hWnd; }

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach()
    {
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        return hWnd;
    }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    // Removes, then adds; with flags the frame is recomputed through SetWindowPos. FALSE
    // when the style was already so.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    BOOL GetClientRect(LPRECT rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(LPRECT rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE)
    {
        return ::MoveWindow(
            m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    BOOL SetWindowText(LPCSTR text) { return ::SetWindowText(m_hWnd, text); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
};

// --- Message maps ----------------------------------------------------------------------------

class CMessageMap {
public:
    // TRUE when the map handled the message (result set); map id 0 is the window's own map.
    virtual BOOL ProcessWindowMessage(
        HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD dwMsgMapID)
        = 0;

protected:
    ~CMessageMap() = default;
};

// Handlers: LRESULT OnMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) and
// LRESULT OnCommand(WORD code, WORD id, HWND control, BOOL& bHandled); bHandled comes in TRUE
// and a handler that lets the message go on clears it.
#define BEGIN_MSG_MAP(theClass)                                                                    \
public:                                                                                            \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,                  \
        LRESULT& lResult, DWORD dwMsgMapID = 0) override                                           \
    {                                                                                              \
        (void)hWnd;                                                                                \
        BOOL bHandled = TRUE;                                                                      \
        (void)bHandled;                                                                            \
        switch (dwMsgMapID) {                                                                      \
        case 0:

#define MESSAGE_HANDLER(msg, func)                                                                 \
    if (uMsg == (msg)) {                                                                           \
        bHandled = TRUE;                                                                           \
        lResult = func(uMsg, wParam, lParam, bHandled);                                            \
        if (bHandled)                                                                              \
            return TRUE;                                                                           \
    }

#define COMMAND_ID_HANDLER(id, func)                                                               \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                            \
        bHandled = TRUE;                                                                           \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);  \
        if (bHandled)                                                                              \
            return TRUE;                                                                           \
    }

#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                               \
    if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) {         \
        bHandled = TRUE;                                                                           \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);  \
        if (bHandled)                                                                              \
            return TRUE;                                                                           \
    }

#define CHAIN_MSG_MAP(theChainClass)                                                               \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))                  \
        return TRUE;

#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                                       \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))                \
        return TRUE;

#define END_MSG_MAP()                                                                              \
    break;                                                                                         \
    default:                                                                                       \
        break;                                                                                     \
        }                                                                                          \
        return FALSE;                                                                              \
        }

// --- Window classes and windows --------------------------------------------------------------

// A window class of our own: registered on first use in the process, its procedure the
// shared one that routes to the object's message map. Threads that make their first windows
// of one class at once register it once.
struct CWndClassInfo {
    LPCSTR name;
    UINT style;
    HBRUSH background; // a brush or COLOR_* + 1; null paints nothing
    LPCSTR cursor; // IDC_* or null
    std::atomic<ATOM> atom; // 0 until registered

    ATOM Register(WNDPROC procedure);
};

#define DECLARE_WND_CLASS_EX(className, classStyle, background)                                    \
    static CWndClassInfo& GetWndClassInfo()                                                        \
    {                                                                                              \
        static CWndClassInfo info { className, classStyle,                                         \
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background)), IDC_ARROW, 0 };            \
        return info;                                                                               \
    }

class CWindowImplRoot : public CWindow, public CMessageMap {
public:
    // The message being handled (null outside a handler).
    const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }
    // The default handling of the current message.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return ::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
    }
    LRESULT DefWindowProc()
    {
        return m_pCurrentMsg
            ? DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam)
            : 0;
    }
    // After the window's last message; the object may delete itself here.
    virtual void OnFinalMessage(HWND) { }

protected:
    CWindowImplRoot() = default;
    virtual ~CWindowImplRoot();

    HWND CreateImpl(CWndClassInfo& info, HWND parent, const RECT* rect, LPCSTR name, DWORD style,
        DWORD exStyle, HMENU menuOrId, LPVOID param);
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    const MSG* m_pCurrentMsg = nullptr;
};

template <class T, class TBase = CWindow> class CWindowImpl : public CWindowImplRoot {
public:
    HWND Create(HWND parent, const RECT* rect = nullptr, LPCSTR name = nullptr, DWORD style = 0,
        DWORD exStyle = 0, UINT_PTR idOrMenu = 0, LPVOID param = nullptr)
    {
        return CreateImpl(T::GetWndClassInfo(), parent, rect, name, style, exStyle,
            reinterpret_cast<HMENU>(idOrMenu), param);
    }
};

// --- The message loop ------------------------------------------------------------------------

class CMessageFilter {
public:
    // TRUE when the message was taken (translated as an accelerator, say).
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

// One thread's loop: filters are asked newest first; when the queue is empty every idle
// handler runs once, and again only after a message other than mouse movement, paint or the
// system timer's.
class CMessageLoop {
public:
    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    // Runs until WM_QUIT; the quit code.
    int Run();
    // One message through the filters, else translated and dispatched.
    void Dispatch(MSG& msg);
    BOOL OnIdle();
    static BOOL IsIdleMessage(const MSG& msg);

private:
    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idle;
};

// --- Update-UI -------------------------------------------------------------------------------

#define UPDUI_MENUPOPUP 0x0001u
#define UPDUI_TOOLBAR 0x0002u

// Command states (enabled, checked) kept by id and pushed into menus and tool bars on
// request; a state that changed is marked dirty until it is pushed.
class CUpdateUIBase {
public:
    struct State {
        UINT kinds = 0; // UPDUI_*: where the command is shown
        BOOL enabled = TRUE;
        int check = 0;
        bool dirty = false;
    };

    void UIAddCommand(UINT id, UINT kinds);
    BOOL UIEnable(UINT id, BOOL enable);
    BOOL UISetCheck(UINT id, int check);
    // TRUE when the command is known and enabled (an unknown one counts as enabled).
    BOOL UIIsEnabled(UINT id) const;
    int UIGetCheck(UINT id) const;
    BOOL UIIsDirty(UINT id) const;
    // A pop-up's items take their commands' states.
    void UIUpdateMenu(HMENU menu);
    // Tool-bar buttons (TB_ENABLEBUTTON / TB_CHECKBUTTON) take the dirty states.
    void UIAddToolBar(HWND toolBar) { m_toolBars.push_back(toolBar); }
    void UIUpdateToolBar();

private:
    std::map<UINT, State> m_states;
    std::vector<HWND> m_toolBars;
};

template <class T> class CUpdateUI : public CUpdateUIBase {
};
