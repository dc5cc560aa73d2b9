// platform/afx/wnd.h
//
// CWnd: the framework's object behind a window. A CWnd is attached to its window before the
// window sees WM_NCCREATE (through the thread's creation hook), or later by Attach or
// SubclassWindow; from then on every message of the window goes through AfxWndProc to
// CWnd::WindowProc, which looks the message up in the object's message maps and falls back to
// the window procedure the object replaced. Handlers that want the default processing call
// Default(), which runs that procedure on the message being handled.
//
// The handle-to-object map is per thread, as a window belongs to one thread.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/win32/user/user.h"

// Private messages of the framework.
#define WM_QUERYAFXWNDPROC 0x0360u
#define WM_SIZEPARENT 0x0361u
#define WM_SETMESSAGESTRING 0x0362u
#define WM_IDLEUPDATECMDUI 0x0363u
#define WM_INITIALUPDATE 0x0364u
#define WM_COMMANDHELP 0x0365u
#define WM_HELPHITTEST 0x0366u
#define WM_EXITHELPMODE 0x0367u
#define WM_RECALCPARENT 0x0368u

// Help: the command of F1 and a Help button, the topic of a dialog made from template id n
// (HID_BASE_RESOURCE + n), and what CWinApp::WinHelp is asked to show.
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr DWORD HID_BASE_RESOURCE = 0x20000;
#define HELP_CONTEXT 0x0001u // the topic dwData
#define HELP_CONTEXTPOPUP 0x0008u // the pop-up text of context id dwData
#define HELP_FINDER 0x000Bu // the contents

// Child ids the frames give their parts.
#define AFX_IDW_PANE_FIRST 0xE900u
#define AFX_IDW_PANE_LAST 0xE9FFu

class CWinThread;
class CFrameWnd;
class CScrollBar;

// ---- window rows of message maps ----------------------------------------------------------
// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE()                                                                             \
    {                                                                                              \
        WM_CREATE, 0, 0, 0, nullptr,                                                               \
            AFX_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam));)       \
    }                                                                                              \
    ,
#define ON_WM_DESTROY()                                                                            \
    {                                                                                              \
        WM_DESTROY, 0, 0, 0, nullptr, AFX_THUNK(self->OnDestroy(); return 0;)                      \
    }                                                                                              \
    ,
#define ON_WM_NCDESTROY()                                                                          \
    {                                                                                              \
        WM_NCDESTROY, 0, 0, 0, nullptr, AFX_THUNK(self->OnNcDestroy(); return 0;)                  \
    }                                                                                              \
    ,
#define ON_WM_CLOSE()                                                                              \
    {                                                                                              \
        WM_CLOSE, 0, 0, 0, nullptr, AFX_THUNK(self->OnClose(); return 0;)                          \
    }                                                                                              \
    ,
// void OnTimer(UINT_PTR)
#define ON_WM_TIMER()                                                                              \
    {                                                                                              \
        WM_TIMER, 0, 0, 0, nullptr, AFX_THUNK(self->OnTimer(call.wParam); return 0;)               \
    }                                                                                              \
    ,
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE()                                                                               \
    {                                                                                              \
        WM_SIZE, 0, 0, 0, nullptr,                                                                 \
            AFX_THUNK(self->OnSize(                                                                \
                static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam));         \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT*)
#define ON_WM_COPYDATA()                                                                           \
    {                                                                                              \
        WM_COPYDATA, 0, 0, 0, nullptr,                                                             \
            AFX_THUNK(                                                                             \
                return self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)),     \
                    reinterpret_cast<COPYDATASTRUCT*>(call.lParam));)                              \
    }                                                                                              \
    ,
// void OnEndSession(BOOL bEnding)
#define ON_WM_ENDSESSION()                                                                         \
    {                                                                                              \
        WM_ENDSESSION, 0, 0, 0, nullptr,                                                           \
            AFX_THUNK(self->OnEndSession(static_cast<BOOL>(call.wParam)); return 0;)               \
    }                                                                                              \
    ,
// BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
#define ON_WM_DEVICECHANGE()                                                                       \
    {                                                                                              \
        WM_DEVICECHANGE, 0, 0, 0, nullptr,                                                         \
            AFX_THUNK(return self->OnDeviceChange(                                                 \
                static_cast<UINT>(call.wParam), static_cast<DWORD_PTR>(call.lParam));)             \
    }                                                                                              \
    ,
// void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2)
#define ON_WM_HOTKEY()                                                                             \
    {                                                                                              \
        WM_HOTKEY, 0, 0, 0, nullptr,                                                               \
            AFX_THUNK(self->OnHotKey(                                                              \
                static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam));         \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// The scroll-bar control object of a WM_HSCROLL/WM_VSCROLL: null for a window's own bars
// and for a control without a CScrollBar attached.
CScrollBar* AfxScrollBarFromHandle(HWND hWnd);
// void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
#define ON_WM_HSCROLL()                                                                            \
    {                                                                                              \
        WM_HSCROLL, 0, 0, 0, nullptr,                                                              \
            AFX_THUNK(self->OnHScroll(LOWORD(call.wParam), HIWORD(call.wParam),                    \
                AfxScrollBarFromHandle(reinterpret_cast<HWND>(call.lParam)));                      \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
#define ON_WM_VSCROLL()                                                                            \
    {                                                                                              \
        WM_VSCROLL, 0, 0, 0, nullptr,                                                              \
            AFX_THUNK(self->OnVScroll(LOWORD(call.wParam), HIWORD(call.wParam),                    \
                AfxScrollBarFromHandle(reinterpret_cast<HWND>(call.lParam)));                      \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// void OnPaint()
#define ON_WM_PAINT()                                                                              \
    {                                                                                              \
        WM_PAINT, 0, 0, 0, nullptr, AFX_THUNK(self->OnPaint(); return 0;)                          \
    }                                                                                              \
    ,
// void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
#define ON_WM_ACTIVATE()                                                                           \
    {                                                                                              \
        WM_ACTIVATE, 0, 0, 0, nullptr,                                                             \
            AFX_THUNK(self->OnActivate(LOWORD(call.wParam),                                        \
                CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)), HIWORD(call.wParam));       \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message): MA_* answer
#define ON_WM_MOUSEACTIVATE()                                                                      \
    {                                                                                              \
        WM_MOUSEACTIVATE, 0, 0, 0, nullptr,                                                        \
            AFX_THUNK(return static_cast<LRESULT>(                                                 \
                self->OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)),       \
                    LOWORD(call.lParam), HIWORD(call.lParam)));)                                   \
    }                                                                                              \
    ,
// void OnSetFocus(CWnd* pOldWnd)
#define ON_WM_SETFOCUS()                                                                           \
    {                                                                                              \
        WM_SETFOCUS, 0, 0, 0, nullptr,                                                             \
            AFX_THUNK(self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)));     \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// void OnShowWindow(BOOL bShow, UINT nStatus)
#define ON_WM_SHOWWINDOW()                                                                         \
    {                                                                                              \
        WM_SHOWWINDOW, 0, 0, 0, nullptr,                                                           \
            AFX_THUNK(self->OnShowWindow(                                                          \
                static_cast<BOOL>(call.wParam), static_cast<UINT>(call.lParam));                   \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// void OnEnable(BOOL bEnable)
#define ON_WM_ENABLE()                                                                             \
    {                                                                                              \
        WM_ENABLE, 0, 0, 0, nullptr,                                                               \
            AFX_THUNK(self->OnEnable(static_cast<BOOL>(call.wParam)); return 0;)                   \
    }                                                                                              \
    ,
// BOOL OnQueryEndSession()
#define ON_WM_QUERYENDSESSION()                                                                    \
    {                                                                                              \
        WM_QUERYENDSESSION, 0, 0, 0, nullptr, AFX_THUNK(return self->OnQueryEndSession();)         \
    }                                                                                              \
    ,

// A row of a window's notifications (WM_NOTIFY) from the control with id: the row's message
// is outside the range of real messages, so only OnNotify finds it.
#define AFX_NOTIFY_ROW 0x1004Eu
// void memberFxn(NMHDR* pNotifyStruct, LRESULT* pResult)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                      \
    {                                                                                              \
        AFX_NOTIFY_ROW, static_cast<int>(wNotifyCode), static_cast<UINT>(id),                      \
            static_cast<UINT>(id), nullptr,                                                        \
            AFX_THUNK(self->memberFxn(                                                             \
                static_cast<NMHDR*>(call.pExtra), reinterpret_cast<LRESULT*>(call.lParam));        \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// void memberFxn(UINT id, NMHDR* pNotifyStruct, LRESULT* pResult)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
    {                                                                                              \
        AFX_NOTIFY_ROW, static_cast<int>(wNotifyCode), static_cast<UINT>(id),                      \
            static_cast<UINT>(idLast), nullptr,                                                    \
            AFX_THUNK(self->memberFxn(call.nID, static_cast<NMHDR*>(call.pExtra),                  \
                reinterpret_cast<LRESULT*>(call.lParam));                                          \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// A row of the notifications a control's own object takes back from its parent's WM_NOTIFY
// (reflection): the control's object answers before the parent's ON_NOTIFY rows.
#define AFX_NOTIFY_REFLECT_ROW 0x2004Eu
// void memberFxn(NMHDR* pNotifyStruct, LRESULT* pResult)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                  \
    {                                                                                              \
        AFX_NOTIFY_REFLECT_ROW, static_cast<int>(wNotifyCode), 0, 0, nullptr,                      \
            AFX_THUNK(self->memberFxn(                                                             \
                static_cast<NMHDR*>(call.pExtra), reinterpret_cast<LRESULT*>(call.lParam));        \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// Control notifications through WM_COMMAND.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)

class CDataExchange;
struct NMHDR;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd);
    ~CWnd() override; // destroys a window still attached

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // ---- the object behind a handle -----------------------------------------------------
    // The attached object of a window of the calling thread; null when none.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // The attached object, or a temporary one (deleted at the thread's next idle time).
    static CWnd* FromHandle(HWND hWnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attach and route the window's messages through this object; the old procedure becomes
    // the default processing.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // ---- creation -----------------------------------------------------------------------
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
        DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
        LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // Called after the last message (WM_NCDESTROY); frames and views delete themselves here.
    virtual void PostNcDestroy();

    // ---- messages -----------------------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: the ON_NOTIFY rows of this object's tables for the sender's id and code.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A control's own object may take what it sends its parent (reflection): the WM_COMMAND,
    // WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM and WM_CTLCOLOR* a derived class looks at, and
    // the WM_NOTIFY its ON_NOTIFY_REFLECT rows take (the base). TRUE when it handled the message,
    // which then stops there.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The default processing of the message being handled.
    LRESULT Default();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Sends to every descendant (bDeep) or every child; bOnlyPerm: only attached ones.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
        BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);

    // ---- dialog data and items -------------------------------------------------------------
    // Moves data between the controls and the object's members through DoDataExchange:
    // bSaveAndValidate TRUE reads and checks the controls; FALSE fills them. FALSE when a
    // check failed (the user has been told and the focus is on the failing control).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void ScreenToClient(LPPOINT lpPoint) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;

    // ---- state --------------------------------------------------------------------------
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    BOOL SetForegroundWindow();
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    CWnd* GetParent() const;
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    int GetDlgCtrlID() const;
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    DWORD GetStyle() const;
    BOOL IsFrameWnd() const;
    // Tool tips of the window's tools; the flag is all there is until tool tips exist.
    BOOL EnableToolTips(BOOL bEnable = TRUE)
    {
        m_bToolTipsEnabled = bEnable;
        return TRUE;
    }
    BOOL m_bToolTipsEnabled = FALSE;
    virtual BOOL IsFrameWndKind() const { return FALSE; }

    // Routing through a window: the window's own table (views and frames add their partners).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    // ---- handlers with default processing --------------------------------------------------
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    void OnEndSession(BOOL bEnding);
    BOOL OnQueryEndSession();
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    void OnHotKey(UINT nHotKeyId, UINT nKey1, UINT nKey2);
    void OnPaint();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSetFocus(CWnd* pOldWnd);
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnEnable(BOOL bEnable);

    WNDPROC m_pfnSuper = nullptr; // the procedure the object replaced (default processing)

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
};

// The procedure of every framework window.
LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// The creation hook: pWnd is attached to the next window the calling thread creates.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();
// TRUE while the calling thread still holds the creation hook.
BOOL AfxHasWindowCreateHook();

// Registers (once per process) a class with the framework's procedure and returns its name:
// "AfxWnd" style classes named after the values.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
    HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// The class frames and views are made with.
extern const char afxWndFrameOrView[];
extern const char afxWnd[];
BOOL AfxEndDeferRegisterClass();

// The library runs inside another program's process: destroying a thread's main window does
// not end the thread's loop by itself (the windows that should do that say so).
extern BOOL afxContextIsDLL;
