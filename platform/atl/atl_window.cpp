// platform/atl/atl_window.cpp
//
// The window templates' shared procedure, class registration, the message loop and the
// update-UI states (see atl_window.h).
#include "platform/atl/atl_window.h"

#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <mutex>

namespace {

// The object whose window the calling thread is creating: the window's first message
// takes it into the window's extra word.
thread_local CWindowImplRoot* t_creating = nullptr;

} // namespace

// Returns FALSE for a null handle or a window already gone. m_hWnd is not touched here: for a
// CWindowImplRoot it is WindowProc that clears it, on WM_NCDESTROY, while a plain CWindow keeps
// the old value.
BOOL CWindow::DestroyWindow()
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Shared by ModifyStyle and ModifyStyleEx, which differ only in the index they pass.
static BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLong(hWnd, index));
    // Removal comes first, so a bit named in both masks ends up set: style 0x5 with remove 0x1 and
    // add 0x3 gives 0x4, then 0x7.
    const DWORD next = (style & ~remove) | add;
    if (next == style)
        return FALSE;
    ::SetWindowLong(hWnd, index, static_cast<LONG>(next));
    // Position, size, z-order and activation are masked out, so the call only applies the caller's
    // own flags, such as SWP_FRAMECHANGED. With flags 0 the new style is stored without this call.
    if (flags != 0)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
            SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWindow::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWindow::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

// Returns 0 on failure. That 0 is also what gets stored, so a later call tries the registration
// again.
ATOM CWndClassInfo::Register(WNDPROC procedure)
{
    // The fast path takes no lock; acquire pairs with the release store below.
    if (const ATOM known = atom.load(std::memory_order_acquire))
        return known;
    static std::mutex registering; // one registration at a time, for every class
    std::lock_guard<std::mutex> hold(registering);
    // Another thread may have registered the class while this one waited for the mutex, so the
    // atom is read again under it.
    if (const ATOM known = atom.load(std::memory_order_relaxed))
        return known;
    WNDCLASS wc {};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    // Room for the object pointer that WindowProc reads and writes at offset 0. Without these
    // extra bytes there would be nowhere to keep it.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = cursor ? LoadCursor(nullptr, cursor) : nullptr;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    ATOM registered = RegisterClass(&wc);
    // A class of this name that is there already (registered by the same template in a
    // test's earlier fixture, say) serves as well: only "registered" is remembered.
    if (registered == 0 && GetClassInfo(nullptr, name, &wc))
        registered = 1;
    atom.store(registered, std::memory_order_release);
    return registered;
}

// The extra word is zeroed before the window is destroyed because the derived part of the object
// is already gone here. The destroy messages then find no object and take the default handling, so
// OnFinalMessage is not called on this path.
CWindowImplRoot::~CWindowImplRoot()
{
    // A window that outlives its object would route to freed memory: it goes first.
    if (::IsWindow(m_hWnd)) {
        ::SetWindowLongPtr(m_hWnd, 0, 0);
        ::DestroyWindow(m_hWnd);
    }
}

HWND CWindowImplRoot::CreateImpl(CWndClassInfo& info, HWND parent, const RECT* rect, LPCSTR name,
    DWORD style, DWORD exStyle, HMENU menuOrId, LPVOID param)
{
    // An object holds one window at a time, so a second create is refused while m_hWnd is set.
    if (m_hWnd != nullptr || info.Register(&CWindowImplRoot::WindowProc) == 0)
        return nullptr;
    RECT r = rect ? *rect : RECT { CW_USEDEFAULT, CW_USEDEFAULT, 0, 0 };
    // CreateWindowEx wants a size, not edges: a rect of 10, 20, 110, 70 becomes position 10, 20
    // with width 100 and height 50.
    const int width = rect ? r.right - r.left : CW_USEDEFAULT;
    const int height = rect ? r.bottom - r.top : CW_USEDEFAULT;
    CWindowImplRoot* outer = t_creating;
    // Must be set before CreateWindowEx, which sends the window's first messages before it
    // returns.
    t_creating = this;
    HWND hWnd = ::CreateWindowEx(exStyle, info.name, name, style, r.left, r.top, width, height,
        parent, menuOrId, nullptr, param);
    // Puts back whatever creation was pending. It also empties the slot when creation failed
    // before any message arrived; otherwise the next new window would be bound to this object.
    t_creating = outer;
    if (!hWnd)
        m_hWnd = nullptr;
    return hWnd;
}

LRESULT CALLBACK CWindowImplRoot::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CWindowImplRoot*>(::GetWindowLongPtr(hWnd, 0));
    // Only a window with an empty extra word takes the pending object, so messages to windows that
    // are already bound pass by while a creation is under way.
    if (!self && t_creating) {
        self = t_creating;
        // Emptied at once, so that a child window created from one of this window's handlers
        // cannot claim the same object.
        t_creating = nullptr;
        self->m_hWnd = hWnd;
        ::SetWindowLongPtr(hWnd, 0, reinterpret_cast<LONG_PTR>(self));
    }
    // Reached when no object is bound, for example after the destructor has zeroed the word.
    if (!self)
        return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    MSG msg { hWnd, uMsg, wParam, lParam, 0, {} };
    // A handler can send its own window another message and re-enter this procedure. Saving the
    // outer message and restoring it afterwards keeps GetCurrentMessage right for the rest of the
    // outer handler.
    const MSG* outer = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &msg;
    LRESULT result = 0;
    if (!self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0))
        result = ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    self->m_pCurrentMsg = outer;
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtr(hWnd, 0, 0);
        // Cleared before OnFinalMessage, so an object that deletes itself there reaches its
        // destructor with no window left to destroy. The call comes last for the same reason:
        // after it only the local result is used.
        self->m_hWnd = nullptr;
        self->OnFinalMessage(hWnd);
    }
    return result;
}

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter)
{
    if (!filter)
        return FALSE;
    m_filters.push_back(filter);
    return TRUE;
}

// Removes the first matching entry only; a filter added twice needs two removals.
BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* filter)
{
    auto it = std::find(m_filters.begin(), m_filters.end(), filter);
    if (it == m_filters.end())
        return FALSE;
    m_filters.erase(it);
    return TRUE;
}

BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler)
{
    if (!handler)
        return FALSE;
    m_idle.push_back(handler);
    return TRUE;
}

// As with filters, one call takes out one registration.
BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* handler)
{
    auto it = std::find(m_idle.begin(), m_idle.end(), handler);
    if (it == m_idle.end())
        return FALSE;
    m_idle.erase(it);
    return TRUE;
}

// Works on a copy and looks each handler up again in the live list, so one removed during the pass
// is skipped and one added waits for the next pass. The handlers' return values are not used, and
// the result is FALSE regardless.
BOOL CMessageLoop::OnIdle()
{
    // A handler may remove itself while it runs.
    const std::vector<CIdleHandler*> handlers = m_idle;
    for (CIdleHandler* handler : handlers)
        if (std::find(m_idle.begin(), m_idle.end(), handler) != m_idle.end())
            handler->OnIdle();
    return FALSE;
}

BOOL CMessageLoop::IsIdleMessage(const MSG& msg)
{
    return msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE && msg.message != WM_PAINT
        && msg.message != 0x0118;
}

void CMessageLoop::Dispatch(MSG& msg)
{
    // The copy keeps the iterators valid when a filter adds or removes filters while it runs.
    const std::vector<CMessageFilter*> filters = m_filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
        if ((*it)->PreTranslateMessage(&msg))
            return;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
}

int CMessageLoop::Run()
{
    // Starts true so that the idle handlers get a pass before the first wait if the queue is
    // empty.
    bool idle = true;
    MSG msg {};
    for (;;) {
        // PM_NOREMOVE leaves a found message for GetMessage below. The body runs at most once per
        // round, since it clears idle; the loop then blocks in GetMessage.
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            OnIdle();
            idle = false;
        }
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == -1)
            continue;
        if (!got)
            break;
        Dispatch(msg);
        if (IsIdleMessage(msg))
            idle = true;
    }
    // GetMessage returned 0, so msg holds WM_QUIT and wParam is the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

// Adding a known id again merges the kinds and keeps its enabled and checked state. A new command
// starts clean, so UIUpdateToolBar sends nothing for it until a state changes.
void CUpdateUIBase::UIAddCommand(UINT id, UINT kinds)
{
    m_states[id].kinds |= kinds;
}

BOOL CUpdateUIBase::UIEnable(UINT id, BOOL enable)
{
    auto it = m_states.find(id);
    if (it == m_states.end())
        return FALSE;
    // Both sides are negated to compare truth values: enable 5 against a stored TRUE is no change
    // and does not mark the command dirty.
    if (!it->second.enabled != !enable) {
        it->second.enabled = enable ? TRUE : FALSE;
        it->second.dirty = true;
    }
    return TRUE;
}

BOOL CUpdateUIBase::UISetCheck(UINT id, int check)
{
    auto it = m_states.find(id);
    if (it == m_states.end())
        return FALSE;
    // Compares the exact number, so going from 1 to 2 marks the command dirty although menus and
    // tool bars show both as checked.
    if (it->second.check != check) {
        it->second.check = check;
        it->second.dirty = true;
    }
    return TRUE;
}

BOOL CUpdateUIBase::UIIsEnabled(UINT id) const
{
    auto it = m_states.find(id);
    return it == m_states.end() || it->second.enabled;
}

int CUpdateUIBase::UIGetCheck(UINT id) const
{
    auto it = m_states.find(id);
    return it == m_states.end() ? 0 : it->second.check;
}

BOOL CUpdateUIBase::UIIsDirty(UINT id) const
{
    auto it = m_states.find(id);
    return it != m_states.end() && it->second.dirty;
}

// Writes the state whether dirty or not and leaves the flag alone, as it belongs to the tool bars'
// update.
void CUpdateUIBase::UIUpdateMenu(HMENU menu)
{
    if (!menu)
        return;
    for (const auto& [id, state] : m_states) {
        if (!(state.kinds & UPDUI_MENUPOPUP))
            continue;
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (state.check ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CUpdateUIBase::UIUpdateToolBar()
{
    for (auto& [id, state] : m_states) {
        if (!(state.kinds & UPDUI_TOOLBAR) || !state.dirty)
            continue;
        for (HWND toolBar : m_toolBars) {
            if (!::IsWindow(toolBar))
                continue;
            ::SendMessage(toolBar, TB_ENABLEBUTTON, id, MAKELPARAM(state.enabled ? 1 : 0, 0));
            ::SendMessage(toolBar, TB_CHECKBUTTON, id, MAKELPARAM(state.check ? 1 : 0, 0));
        }
        // Cleared only after the loop over the bars, so that each live one gets the change.
        state.dirty = false;
    }
}
