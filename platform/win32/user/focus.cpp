// platform/win32/user/focus.cpp
//
// Visibility and enabled state as the product asks for them, keyboard focus, activation,
// the foreground window and mouse capture. Focus, activation and capture are each thread's
// own; the foreground window is the process's.
#include "platform/win32/user/internal/foreign.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

using namespace glimmora::user;

BOOL IsWindowVisible(HWND hWnd)
{
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd))
            return IsVisibleLocked(*w) ? TRUE : FALSE;
    }
    if (IsForeignHandle(hWnd)) {
        glimmora::display::ForeignWindow foreign;
        return QueryForeignWindow(hWnd, &foreign) && foreign.visible ? TRUE : FALSE;
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info))
        return (info.style & WS_VISIBLE) ? TRUE : FALSE;
    return FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd))
            return IsEnabledLocked(*w) ? TRUE : FALSE;
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info))
        return (info.style & WS_DISABLED) ? FALSE : TRUE;
    return FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool wasDisabled = false;
    bool changed = false;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        changed = wasDisabled == (bEnable != FALSE);
        if (changed) {
            if (bEnable)
                w->style &= ~WS_DISABLED;
            else
                w->style |= WS_DISABLED;
        }
        if (!bEnable) {
            if (auto q = QueueOfLocked(*w)) {
                if (q->focus == hWnd || (q->focus && IsChildLocked(hWnd, q->focus)))
                    q->focus = nullptr;
                if (q->capture == hWnd)
                    q->capture = nullptr;
            }
        }
    }
    if (changed)
        SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

HWND SetFocus(HWND hWnd)
{
    auto q = CurrentQueue();
    HWND old = nullptr;
    {
        auto lock = Lock();
        old = q->focus;
        if (hWnd) {
            auto w = FindLocked(hWnd);
            if (!w || w->threadId != q->threadId) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (!IsEnabledLocked(*w))
                return nullptr;
        }
        if (old == hWnd)
            return old;
        q->focus = hWnd;
    }
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && IsWindow(hWnd))
        SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    auto q = CurrentQueue();
    auto lock = Lock();
    return q->focus;
}

namespace {

// Makes a top-level window the foreground one: first among the top-level windows (under the
// top-most ones) and the one the screen gives the keyboard to.
void BringForwardLocked(const std::shared_ptr<Window>& w)
{
    HWND hWnd = w->hwnd;
    UserState().foreground = hWnd;
    ++UserState().foregroundChanges;
    RemoveFrom(UserState().topLevel, hWnd);
    if (!w->messageOnly)
        UserState().topLevel.insert(UserState().topLevel.begin(), hWnd);
    // Top-most windows stay above the rest.
    std::stable_partition(UserState().topLevel.begin(), UserState().topLevel.end(), [](HWND h) {
        auto t = FindLocked(h);
        return t && (t->exStyle & WS_EX_TOPMOST);
    });
    glimmora::display::CurrentDisplay().WindowActivated(HandleToDword(hWnd));
}

} // namespace

HWND SetActiveWindow(HWND hWnd)
{
    auto q = CurrentQueue();
    HWND old = nullptr;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w || w->threadId != q->threadId) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto root = RootLocked(w);
        hWnd = root->hwnd;
        old = q->active;
        if (old == hWnd)
            return old;
        q->active = hWnd;
        // The thread that has the foreground (or takes it while nobody has it, as when a
        // dialog closes) keeps it for the window it activates, so the keyboard follows on the
        // screen.
        auto foreground = FindLocked(UserState().foreground);
        if ((root->style & WS_VISIBLE) && (!foreground || foreground->threadId == q->threadId))
            BringForwardLocked(root);
    }
    // The captions show the change first (WM_NCACTIVATE), then the windows hear of it.
    if (old && IsWindow(old))
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(hWnd, WM_NCACTIVATE, TRUE, 0);
    if (old && IsWindow(old))
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
    SendMessage(hWnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetActiveWindow()
{
    auto q = CurrentQueue();
    auto lock = Lock();
    return q->active;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    DWORD thread = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w) {
            lock.unlock();
            // Another program's window: its window manager brings it forward.
            if (IsForeignHandle(hWnd))
                return ActivateForeignWindow(hWnd) ? TRUE : FALSE;
            // A window of another process: it is that process's to bring forward; the
            // headless display has no foreground to hand over.
            return IsRemoteHandle(hWnd) && IsWindow(hWnd) ? TRUE : FALSE;
        }
        w = RootLocked(w);
        hWnd = w->hwnd;
        BringForwardLocked(w);
        thread = w->threadId;
    }
    if (thread == GetCurrentThreadId())
        SetActiveWindow(hWnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto lock = Lock();
    return UserState().foreground;
}

BOOL BringWindowToTop(HWND hWnd)
{
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND SetCapture(HWND hWnd)
{
    auto q = CurrentQueue();
    auto lock = Lock();
    HWND old = q->capture;
    q->capture = FindLocked(hWnd) ? hWnd : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = nullptr;
    {
        auto q = CurrentQueue();
        auto lock = Lock();
        old = std::exchange(q->capture, nullptr);
    }
    if (old && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto q = CurrentQueue();
    auto lock = Lock();
    return q->capture;
}

bool glimmora::user::MouseActivate(const MSG& press)
{
    // A window that has the mouse captured takes its presses as they come, as on the
    // platform: a drag or a menu is not interrupted by activation.
    if (GetCapture() || !IsWindow(press.hwnd))
        return true;
    const bool nonClient = press.message >= WM_NCLBUTTONDOWN && press.message <= WM_NCMBUTTONDBLCLK;
    const WORD hit = nonClient ? static_cast<WORD>(press.wParam) : static_cast<WORD>(HTCLIENT);
    HWND root = GetAncestor(press.hwnd, GA_ROOT);
    LRESULT answer = SendMessage(press.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
        MAKELPARAM(hit, static_cast<WORD>(press.message)));
    if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && root && IsWindow(root)
        && IsWindowEnabled(root) && (GetActiveWindow() != root || GetForegroundWindow() != root))
        SetForegroundWindow(root);
    return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}
