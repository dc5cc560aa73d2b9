// platform/afx/wnd.cpp
//
// CWnd: attaching objects to windows, the framework's window procedure, message-map dispatch
// with default processing, and the thin wrappers over the window layer.
#include "platform/afx/wnd.h"

#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/internal/thread_state.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"

#include <mutex>
#include <set>
#include <string>

// Joins C++ objects to window handles and routes the windows' messages to them. Each thread has
// one map of permanent objects, filled by Attach, and one of temporary wrappers, which FromHandle
// makes on demand and DeleteTempMap clears. CreateEx sets a hook so that the object is attached
// while its window is being created; AfxWndProc then finds the object and calls WindowProc, which
// tries the message map and falls back to DefWindowProc. The message in progress is recorded in
// the thread state so that Default can pass it on. OnNcDestroy ends the tie by detaching the
// handle and then calling PostNcDestroy.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BOOL afxContextIsDLL = FALSE;
const char afxWndFrameOrView[] = "AfxFrameOrView";
const char afxWnd[] = "AfxWnd";

namespace {

void DeleteTemporaryWindows(std::unordered_map<HWND, CWnd*>& temp)
{
    for (auto& [hWnd, p] : temp) {
        p->m_hWnd = nullptr; // a temporary object never destroys the window
        delete p;
    }
    temp.clear();
}

} // namespace

AFX_THREAD_STATE::~AFX_THREAD_STATE()
{
    DeleteTemporaryWindows(m_temporaryMap);
}

AFX_THREAD_STATE* AfxGetThreadState()
{
    // Made on a thread's first use and destroyed when the thread ends, which also frees leftover
    // temporary objects. Because the maps are per thread they need no lock, but an object attached
    // on one thread is not found from another.
    static thread_local AFX_THREAD_STATE state;
    return &state;
}

// Only WM_NCDESTROY is mapped at this level. The other handlers at the end of the file take part
// when a derived class lists their messages in its own map.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd(HWND hWnd)
    : m_hWnd(hWnd)
{
}

CWnd::~CWnd()
{
    // Only the object registered in the permanent map owns the window; temporary wrappers and the
    // stack objects used further down fail this test. The derived parts are already gone here, so
    // the WM_NCDESTROY that follows runs CWnd's own PostNcDestroy and not an override that would
    // delete the object again.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // The window outlives no object: destroy it, and forget it if that fails.
        HWND hWnd = m_hWnd;
        ::DestroyWindow(hWnd);
        // After a normal destruction OnNcDestroy has already cleared m_hWnd. If it has not, the
        // map entry must go, or it would point to a freed object.
        if (m_hWnd == hWnd)
            Detach();
    }
}

// ---- the object behind a handle ---------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    // Null means that no object is attached on this thread, not that the window does not exist.
    if (!hWnd)
        return nullptr;
    auto& map = AfxGetThreadState()->m_permanentMap;
    auto it = map.find(hWnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    auto& temp = AfxGetThreadState()->m_temporaryMap;
    auto it = temp.find(hWnd);
    if (it != temp.end())
        return it->second;
    // The same handle gives the same wrapper until the next DeleteTempMap, which comes with idle
    // time. Callers may use it for the work at hand but must not store it.
    CWnd* p = new CWnd;
    p->m_hWnd = hWnd;
    temp[hWnd] = p;
    return p;
}

void CWnd::DeleteTempMap()
{
    CMenu::DeleteTempMap();
    DeleteTemporaryWindows(AfxGetThreadState()->m_temporaryMap);
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // An object holds one handle at a time, so a second Attach without a Detach is refused. A
    // handle that is already mapped to another object is taken over by this one.
    if (!hWndNew || m_hWnd)
        return FALSE;
    m_hWnd = hWndNew;
    AfxGetThreadState()->m_permanentMap[hWndNew] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd) {
        auto& map = AfxGetThreadState()->m_permanentMap;
        auto it = map.find(hWnd);
        // If another object has since attached the same handle, the entry belongs to that object
        // and stays.
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Attach has to come before this, since AfxWndProc finds the object through the map; a message
    // arriving in between would otherwise get the system default instead of the control's own
    // processing.
    WNDPROC old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window whose class already uses AfxWndProc has no earlier procedure to keep. Storing
    // AfxWndProc as m_pfnSuper would send unhandled messages back into it without end. For a
    // control such as an edit box the old procedure is kept and receives what the message map
    // leaves unhandled.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure goes back while m_hWnd is still set, because Detach clears it.
    if (m_pfnSuper)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---- the creation hook ---------------------------------------------------------------------

namespace {

LRESULT CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    // HCBT_CREATEWND comes before WM_NCCREATE and WM_CREATE, so an object attached at this point
    // receives both through its own message map. Other events, and windows made with no object
    // waiting, are only passed along the hook chain.
    if (code != HCBT_CREATEWND || !state->m_pWndInit)
        return CallNextHookEx(state->m_hHookOldCbtFilter, code, wParam, lParam);
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    CWnd* pWnd = state->m_pWndInit;
    state->m_pWndInit = nullptr; // only the first window made: children come later
    pWnd->SubclassWindow(hWnd);
    return CallNextHookEx(state->m_hHookOldCbtFilter, code, wParam, lParam);
}

} // namespace

void AfxHookWindowCreate(CWnd* pWnd)
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    // A window created inside another one's OnCreate may find the hook still set and then only
    // fills m_pWndInit. The inner AfxUnhookWindowCreate removes the hook, and the outer call finds
    // neither a hook nor a waiting object and still answers TRUE.
    if (!state->m_hHookOldCbtFilter)
        state->m_hHookOldCbtFilter
            = SetWindowsHookEx(WH_CBT, &CbtFilterHook, nullptr, GetCurrentThreadId());
    state->m_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate()
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    if (state->m_hHookOldCbtFilter) {
        UnhookWindowsHookEx(state->m_hHookOldCbtFilter);
        state->m_hHookOldCbtFilter = nullptr;
    }
    // The hook clears m_pWndInit when it attaches, so a value still here means that creation
    // failed before a window was begun. It must be cleared, or the next window made would be
    // attached to this object.
    if (state->m_pWndInit) {
        state->m_pWndInit = nullptr;
        return FALSE; // the hook never saw the window
    }
    return TRUE;
}

BOOL AfxHasWindowCreateHook()
{
    return AfxGetThreadState()->m_hHookOldCbtFilter != nullptr;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    static std::set<std::string> names; // names handed out stay valid for the process
    char name[96];
    // Equal arguments build the same name and so share one class: style 8 with three null handles
    // gives "Afx:8:0:0:0". With 64-bit longs the longest name is 4 + 8 + 3 * 17 = 63 characters,
    // which fits the buffer.
    snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", nClassStyle,
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hCursor)),
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hbrBackground)),
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hIcon)));
    std::lock_guard guard(lock);
    // A std::set does not move its elements as it grows, so the pointer returned below stays good
    // after later insertions. The lock is held through registration, so no other thread gets the
    // name before RegisterClass has been called for it.
    auto [it, added] = names.insert(name);
    if (added) {
        WNDCLASS wc {};
        wc.style = nClassStyle;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = it->c_str();
        RegisterClass(&wc);
    }
    return it->c_str();
}

BOOL AfxEndDeferRegisterClass()
{
    static std::once_flag once;
    // Whichever thread asks first registers both shared classes; a thread that arrives meanwhile
    // waits until that is done.
    std::call_once(once, [] {
        // The loop variable points to these same two arrays, so comparing addresses is enough to
        // tell the names apart.
        for (const char* name : { afxWnd, afxWndFrameOrView }) {
            WNDCLASS wc {};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &AfxWndProc;
            wc.lpszClassName = name;
            // Views show the window colour where they draw nothing.
            if (name == afxWndFrameOrView)
                wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            RegisterClass(&wc);
        }
    });
    return TRUE;
}

// ---- the window procedure ---------------------------------------------------------------------

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* state = AfxGetThreadState();
    // Dispatch nests when a handler sends another message. The outer record is saved and put back
    // afterwards, so that a later Default call in the outer handler still passes on the outer
    // message.
    const MSG saved = state->m_lastSentMsg;
    state->m_lastSentMsg.hwnd = hWnd;
    state->m_lastSentMsg.message = nMsg;
    state->m_lastSentMsg.wParam = wParam;
    state->m_lastSentMsg.lParam = lParam;
    LRESULT result = 0;
    // No exception leaves a message dispatch: a handler that throws answers as unhandled.
    try {
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    // Touches only the thread state, since pWnd may have been deleted by its PostNcDestroy during
    // the call.
    state->m_lastSentMsg = saved;
    return result;
}

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Answered before the lookup, so a window using this procedure says 1 even while no object is
    // attached to it.
    if (nMsg == WM_QUERYAFXWNDPROC)
        return 1;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // This covers a window whose object has been detached, for instance messages arriving after
    // OnNcDestroy.
    if (!pWnd)
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---- creation and destruction -----------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // An override may change cs before the window exists, or return FALSE to cancel the creation.
    // A null class name gets the plain shared class, which has to be registered before
    // CreateWindowEx looks it up.
    if (!cs.lpszClass) {
        AfxEndDeferRegisterClass();
        cs.lpszClass = afxWnd;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // No window was made, so no WM_NCDESTROY will come to do this. The object may be gone
        // afterwards and no member is read again.
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd
        = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
            cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // A window the hook attached and that then failed has been through WM_NCDESTROY, which
    // ran PostNcDestroy; one the hook never saw gets it here, so a failed Create always
    // leaves a self-deleting object deleted.
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();
    // Reads only the local handle, because after a failure this object may already have been
    // deleted.
    return hWnd != nullptr;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle's corners become a position and a size: {10, 20, 110, 70} gives 100 by 50 at
    // (10, 20). WS_CHILD is added whatever the caller passed, and for a child window the menu
    // argument carries the control's id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // The destruction runs OnNcDestroy before this returns, so an object that deletes itself in
    // PostNcDestroy is gone by then.
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() { }

void CWnd::OnNcDestroy()
{
    CWinThread* pThread = AfxGetThread();
    // Losing the main window ends the thread's message loop, except when afxContextIsDLL is set.
    // Both thread pointers are cleared so that GetMainWnd does not hand out a dead window.
    if (pThread && pThread->m_pMainWnd == this) {
        if (!afxContextIsDLL)
            PostQuitMessage(0);
        pThread->m_pMainWnd = nullptr;
    }
    if (pThread && pThread->m_pActiveWnd == this)
        pThread->m_pActiveWnd = nullptr;
    // The order matters: Default needs m_hWnd and m_pfnSuper, which UnsubclassWindow clears, and
    // PostNcDestroy comes last because an override may delete the object.
    Default();
    UnsubclassWindow();
    PostNcDestroy();
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // These messages reach the parent although they concern a control, and source becomes the
    // handle of that control. WM_MEASUREITEM carries no handle, so the control is looked up by the
    // id in wParam. Owner-drawn menu items have no control window and are left out.
    HWND source = nullptr;
    if (message == WM_COMMAND && lParam)
        source = reinterpret_cast<HWND>(lParam);
    else if (message == WM_DRAWITEM && lParam
        && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
        source = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    else if (message == WM_NOTIFY && lParam)
        source = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    else if (message == WM_MEASUREITEM && lParam
        && reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
        source = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
    else if (message == WM_DELETEITEM && lParam)
        source = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
    else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && lParam)
        source = reinterpret_cast<HWND>(lParam);
    // The control's own object answers first (a control view paints its items itself).
    if (CWnd* child = source ? FromHandlePermanent(source) : nullptr; child && child != this) {
        LRESULT result = 0;
        // When the control's object answers, the parent's own handlers are not asked.
        if (child->OnChildNotify(message, wParam, lParam, &result)) {
            *pResult = result;
            return TRUE;
        }
    }
    // Commands are routed by id through OnCommand and do not reach the message rows below. A FALSE
    // from it lets WindowProc give the message to the default processing.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY && lParam) {
        LRESULT result = 0;
        // A notification without a matching row goes on to the plain message rows.
        if (OnNotify(wParam, lParam, &result)) {
            *pResult = result;
            return TRUE;
        }
    }
    return DispatchMessageRow(message, wParam, lParam, pResult);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const UINT nID = static_cast<UINT>(header->idFrom);
    const int nCode = static_cast<int>(header->code);
    // The class's own map is searched before its bases', so a derived row wins over a base row for
    // the same control and code. A row covers the ids from nID to nLastID: with 100 to 105,
    // control 103 matches and 106 does not. An entry with a null function ends each table.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != AFX_NOTIFY_ROW || e->nCode != nCode || nID < e->nID
                || nID > e->nLastID)
                continue;
            // The lParam slot carries the address of the result here, not the original lParam; the
            // notification header travels as the last member.
            AFX_MSGCALL call { WM_NOTIFY, 0, reinterpret_cast<LPARAM>(pResult), nID, nCode,
                header };
            e->pfn(this, call);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult)
{
    // Only notifications are reflected at this level. Owner-draw and colour messages answer FALSE
    // and go on to the parent, unless a derived class overrides this method.
    if (message != WM_NOTIFY || !lParam)
        return FALSE;
    auto* pNotify = reinterpret_cast<NMHDR*>(lParam);
    const int nCode = static_cast<int>(pNotify->code);
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // No id is compared, since OnWndMsg has already picked this object as the sender.
            if (e->nMessage != AFX_NOTIFY_REFLECT_ROW || e->nCode != nCode)
                continue;
            AFX_MSGCALL call { WM_NOTIFY, 0, reinterpret_cast<LPARAM>(pResult),
                static_cast<UINT>(pNotify->idFrom), nCode, pNotify };
            e->pfn(this, call);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // The high word is 0 for a menu and 1 for an accelerator; without a control handle both become
    // CN_COMMAND, so one handler serves them.
    if (lParam == 0)
        nCode = CN_COMMAND; // a menu or an accelerator
    // A command whose update says "disabled" does not run.
    if (nCode == CN_COMMAND) {
        // The update handler is asked again at the moment of the command, because an accelerator
        // can arrive without any menu or button having been refreshed. m_bEnableChanged must be
        // set as well, so a command whose update never touched the enabled state still runs. A
        // disabled command counts as handled and goes no further.
        CCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (state.m_bEnableChanged && !state.m_bEnabled)
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control has to reach its old procedure, which does its painting and key
    // handling; the system default would leave those out.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Meaningful only while AfxCallWndProc is dispatching, since that is what fills the record.
    const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg)
{
    (void)pMsg;
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(
    UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // With bOnlyPerm the object is called directly, without SendMessage. A child that has no
        // object on this thread is passed over, but its own children are still visited when bDeep
        // is set.
        if (bOnlyPerm) {
            if (CWnd* p = FromHandlePermanent(child))
                AfxCallWndProc(p, child, message, wParam, lParam);
        } else {
            ::SendMessage(child, message, wParam, lParam);
        }
        if (bDeep) {
            // The stack object borrows the child's handle for the recursion. It is never in the
            // permanent map, and clearing the handle afterwards gives it up without touching the
            // window.
            CWnd tmp;
            tmp.m_hWnd = child;
            tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            tmp.m_hWnd = nullptr;
        }
    }
}

// ---- dialog data and items ------------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // An exception ends the exchange at the failing item, so the items after it are not moved.
    // CUserException must be caught before its base CException, or the user would see a second
    // message.
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete(); // the user has been told already
    } catch (CException* e) {
        AfxMessageBox(e->GetErrorMessage(), MB_ICONEXCLAMATION);
        e->Delete();
    }
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) { }

CWnd* CWnd::GetDlgItem(int nID) const
{
    // Null when there is no such control. The result may be a temporary wrapper, which must not be
    // stored.
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemText(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so that a missing control leaves an empty string and not the caller's old
    // text.
    rString.Empty();
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (!item)
        return 0;
    CWnd tmp;
    tmp.m_hWnd = item;
    tmp.GetWindowText(rString);
    tmp.m_hWnd = nullptr;
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

CWnd* CWnd::SetFocus()
{
    // Returns the window that had the focus before, or null when there was none.
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // A null pWndInsertAfter becomes handle 0, which is HWND_TOP, so the window is raised unless
    // nFlags contains SWP_NOZORDER.
    return ::SetWindowPos(
        m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

// A RECT has the layout of two POINTs, so one call with a count of 2 maps both corners.
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd)
{
    // Removal comes before adding, so a bit named in both ends up set: style 0x5 with 0x4 removed
    // and 0x6 added gives 0x7.
    const DWORD style = GetStyle();
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~dwRemove) | dwAdd));
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

int CWnd::GetScrollPos(int nBar) const
{
    return ::GetScrollPos(m_hWnd, nBar);
}

// ---- state ------------------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowText(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The length leaves out the terminating null, hence the extra byte: "Open" gives 4 and a
    // buffer of 5. The count actually copied sets the final size, as the reported length may be
    // larger than the text, and a failure gives an empty string.
    const int n = ::GetWindowTextLength(m_hWnd);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = ::GetWindowText(m_hWnd, text.data(), n + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    rString = CString(std::move(text));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    // Searches depth first: a child, then everything below it, then its next sibling, so the first
    // match in that order wins when ids repeat. With bOnlyPerm a match without an object does not
    // end the search.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == nID) {
            CWnd* p = bOnlyPerm ? FromHandlePermanent(child) : FromHandle(child);
            if (p)
                return p;
        }
        CWnd tmp;
        tmp.m_hWnd = child;
        CWnd* found = tmp.GetDescendantWindow(nID, bOnlyPerm);
        tmp.m_hWnd = nullptr;
        if (found)
            return found;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, so a frame does not find itself. The IsFrameWndKind test is what makes
    // the static_cast valid.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->IsFrameWndKind())
            return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* frame
        = IsFrameWndKind() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
    // Climbs until a frame has no frame above it; the result is null when the window is in no
    // frame at all.
    while (frame) {
        CFrameWnd* up = frame->GetParentFrame();
        if (!up)
            break;
        frame = up;
    }
    return frame;
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

BOOL CWnd::IsFrameWnd() const
{
    return IsFrameWndKind();
}

// ---- handlers: the default processing ---------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // Like the handlers below, this forwards the message recorded by AfxCallWndProc and ignores
    // its own arguments, so an override that calls the base with changed values still passes on
    // the original ones.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnClose()
{
    // The system's default for WM_CLOSE destroys the window, so an override that wants to keep it
    // open does not call this.
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnEndSession(BOOL)
{
    Default();
}
BOOL CWnd::OnQueryEndSession()
{
    return static_cast<BOOL>(Default());
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnHotKey(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnPaint()
{
    // For a subclassed control the old procedure paints here. For a plain window the default
    // processing validates the update region, without which WM_PAINT would keep coming.
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
