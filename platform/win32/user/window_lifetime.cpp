// platform/win32/user/window_lifetime.cpp
//
// Window creation and destruction with their messages, in the platform's order: the
// creation hook, WM_NCCREATE, WM_CREATE, then WM_DESTROY parent first and WM_NCDESTROY
// children first. A window leaves the table in ForgetWindowLocked, which also drops what
// refers to it (timers, hot keys, queued messages, focus). The process's first window sets
// up the display, its input sink and the fork handlers.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <pthread.h>

namespace glimmora::user {

namespace {

int g_cascade = 0; // guarded by the state lock: next default position step

} // namespace

void ForgetWindowLocked(const std::shared_ptr<Window>& w)
{
    HWND h = w->hwnd;
    if (!UserState().windows.erase(HandleToDword(h)))
        return;
    if (w->cls)
        --w->cls->liveWindows;
    if (w->parent) {
        if (auto parent = FindLocked(w->parent))
            RemoveFrom(parent->children, h);
    }
    RemoveFrom(UserState().topLevel, h);
    KillWindowTimersLocked(h);
    DropWindowHotKeysLocked(h);
    DropWindowNotifyIcons(h);
    if (UserState().foreground == h)
        UserState().foreground = nullptr;
    if (w->menu)
        DestroyWindowMenu(std::exchange(w->menu, nullptr)); // the menu lock is a leaf
    auto q = w->queue.lock();
    if (!q)
        return;
    auto forget = [h](std::deque<MSG>& list) {
        list.erase(
            std::remove_if(list.begin(), list.end(), [h](const MSG& m) { return m.hwnd == h; }),
            list.end());
    };
    {
        // Marked gone under the queue's lock: a poster that found the window before it left
        // the table sees the mark when it comes to append.
        std::lock_guard<std::mutex> queueLock(q->mutex);
        w->gone = true;
        forget(q->posted);
        QueueChanged(*q); // the status bits must not count what was just dropped
    }
    // Only the owning thread destroys its windows (or ends), so its own list is safe here.
    GLIMMORA_ASSERT(!q->alive || w->threadId == GetCurrentThreadId());
    forget(q->pending);
    SetPendingBits(*q);
    if (q->focus == h)
        q->focus = nullptr;
    if (q->active == h)
        q->active = nullptr;
    if (q->capture == h)
        q->capture = nullptr;
    PaintChangedLocked(*q);
}

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam)
{
    auto q = CurrentQueueIfAny();
    if (!q)
        return 0;
    HOOKPROC first = nullptr;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (q->cbtHooks.empty())
            return 0;
        first = q->cbtHooks.front().proc;
    }
    return first(code, wParam, lParam);
}

void EnsureDisplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A forked child must not inherit a lock held by another thread at the fork, nor
        // windows whose threads did not come along.
        pthread_atfork(
            [] {
                UserState().mutex.lock();
                LockQueuesForFork();
                LockEndpointForFork();
            },
            [] {
                UnlockEndpointAfterFork();
                UnlockQueuesAfterFork();
                UserState().mutex.unlock();
            },
            [] {
                ResetAfterForkLocked();
                UnlockEndpointAfterFork();
                UnlockQueuesAfterFork();
                UserState().mutex.unlock();
            });
        display::InputSink sink;
        sink.keyPressed = [](unsigned modifiers, unsigned vk) {
            auto lock = Lock();
            for (const HotKey& k : UserState().hotKeys) {
                if (k.modifiers != (modifiers & ~MOD_NOREPEAT) || k.vk != vk)
                    continue;
                LPARAM lp = MAKELPARAM(k.modifiers, k.vk);
                if (k.hwnd) {
                    if (auto w = FindLocked(k.hwnd))
                        PostLocked(*w, WM_HOTKEY, static_cast<WPARAM>(k.id), lp);
                } else {
                    auto it = UserState().queues.find(k.threadId);
                    if (it != UserState().queues.end())
                        PostToQueue(*it->second,
                            MSG { nullptr, WM_HOTKEY, static_cast<WPARAM>(k.id), lp, GetTickCount(),
                                {} },
                            nullptr);
                }
            }
        };
        InstallDisplayInput(sink);
        display::CurrentDisplay().SetInputSink(std::move(sink));
    });
}

} // namespace glimmora::user

using namespace glimmora::user;

namespace {

// Sends WM_PARENTNOTIFY up the parent chain of a child, as the platform does.
void NotifyParents(HWND child, UINT event)
{
    HWND current = child;
    for (;;) {
        HWND parent = nullptr;
        LONG_PTR id = 0;
        {
            auto lock = Lock();
            auto w = FindLocked(current);
            if (!w || !w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY))
                return;
            parent = w->parent;
            id = w->id;
        }
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(id)),
            reinterpret_cast<LPARAM>(child));
        current = parent;
    }
}

// Removes a window whose creation failed before it was ever announced.
void DiscardWindow(HWND hwnd)
{
    auto lock = Lock();
    if (auto w = FindLocked(hwnd))
        ForgetWindowLocked(w);
}

} // namespace

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
    LPVOID lpParam)
{
    auto queue = CurrentQueue();
    EnsureReachable();
    RegisterSystemClasses();
    auto w = std::make_shared<Window>();
    CREATESTRUCT cs {};
    {
        auto lock = Lock();
        auto cls = FindClassLocked(lpClassName);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        const bool child = (dwStyle & WS_CHILD) != 0;
        std::shared_ptr<Window> parent;
        if (hWndParent == HWND_MESSAGE) {
            if (child) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            w->messageOnly = true;
        } else if (hWndParent && hWndParent != kDesktop) {
            parent = FindLocked(hWndParent);
            if (!parent) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        } else if (child) {
            SetLastError(ERROR_INVALID_PARAMETER); // a child needs a parent
            return nullptr;
        }
        w->hwnd = NewWindowHandleLocked();
        if (!w->hwnd) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->threadId = queue->threadId;
        w->queue = queue;
        w->cls = cls;
        w->proc = cls->wc.lpfnWndProc;
        w->style = dwStyle & ~WS_VISIBLE; // shown after WM_CREATE
        w->exStyle = dwExStyle;
        w->instance = hInstance;
        w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        if (child) {
            w->parent = parent->hwnd;
            w->id = reinterpret_cast<LONG_PTR>(hMenu);
        } else {
            w->menu = hMenu;
            if (parent)
                w->owner = RootLocked(parent)->hwnd;
        }
        // Default places step down and right from the work area's top left, where a window
        // manager's title bar above the window still stays on the screen; default sizes are
        // three quarters of the screen, kept inside the work area.
        auto& display = glimmora::display::CurrentDisplay();
        RECT work { 0, 0, display.ScreenWidth(), display.ScreenHeight() };
        if (!child)
            SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        if (!child && X == CW_USEDEFAULT) {
            X = work.left + 26 * (g_cascade % 10);
            Y = work.top + 26 * (g_cascade % 10);
            ++g_cascade;
        } else if (X == CW_USEDEFAULT) {
            X = Y = 0;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = child ? 0 : std::min<int>(display.ScreenWidth() * 3 / 4, work.right - X);
            nHeight = child ? 0 : std::min<int>(display.ScreenHeight() * 3 / 4, work.bottom - Y);
        }
        nWidth = std::max(nWidth, 0);
        nHeight = std::max(nHeight, 0);
        w->rect = RECT { X, Y, X + nWidth, Y + nHeight };
        w->normal = w->rect;
        ++cls->liveWindows;
        UserState().windows.emplace(HandleToDword(w->hwnd), w);
        // An owned pop-up (a menu, a tip) is a top-level window: in its owner's child list it
        // would outlive its destruction there (only the parent's list is cleaned) and cut every
        // walk over the owner's children short.
        if (child)
            parent->children.push_back(w->hwnd); // children keep creation order
        else if (!w->messageOnly)
            UserState().topLevel.insert(UserState().topLevel.begin(), w->hwnd);

        cs.lpCreateParams = lpParam;
        cs.hInstance = hInstance;
        cs.hMenu = hMenu;
        cs.hwndParent = parent ? parent->hwnd : nullptr;
        cs.cx = nWidth;
        cs.cy = nHeight;
        cs.x = X;
        cs.y = Y;
        cs.style = static_cast<LONG>(dwStyle);
        cs.lpszName = lpWindowName;
        cs.lpszClass = lpClassName;
        cs.dwExStyle = dwExStyle;
    }
    HWND hwnd = w->hwnd;

    CBT_CREATEWND cbt { &cs, HWND_TOP };
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))
        != 0) {
        DiscardWindow(hwnd);
        return nullptr;
    }
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        SendMessage(hwnd, WM_NCDESTROY, 0, 0);
        DiscardWindow(hwnd);
        return nullptr;
    }
    RecalcNonClient(hwnd);
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr; // destroyed by its own creation messages
    RECT client {};
    GetClientRect(hwnd, &client);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    NotifyParents(hwnd, WM_CREATE);
    if (IsWindow(hwnd) && (dwStyle & WS_VISIBLE))
        ShowWindow(hwnd, (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// WM_DESTROY to the window, then to its children (parent first).
void SendDestroy(HWND hwnd)
{
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        auto lock = Lock();
        if (auto w = FindLocked(hwnd))
            children = w->children;
    }
    for (HWND c : children)
        SendDestroy(c);
}

// WM_NCDESTROY to the children (innermost first), then to the window; then it is gone.
void FreeWindow(HWND hwnd)
{
    std::vector<HWND> children;
    {
        auto lock = Lock();
        if (auto w = FindLocked(hwnd))
            children = w->children;
    }
    for (HWND c : children)
        FreeWindow(c);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    bool announce = false;
    {
        auto lock = Lock();
        if (auto w = FindLocked(hwnd)) {
            announce = !w->parent && !w->messageOnly;
            ForgetWindowLocked(w);
        }
    }
    if (announce)
        glimmora::display::CurrentDisplay().WindowGone(HandleToDword(hwnd));
}

void MarkDestroying(const std::shared_ptr<Window>& w)
{
    w->destroying = true;
    for (HWND c : w->children) {
        if (auto child = FindLocked(c))
            MarkDestroying(child);
    }
}

} // namespace

BOOL DestroyWindow(HWND hWnd)
{
    std::vector<HWND> owned;
    bool child = false;
    bool wasVisible = false;
    HWND parent = nullptr;
    RECT rect {};
    HWND layerRoot = nullptr; // a layered child's: the area it covered is composed again
    RECT layerArea {};
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying)
            return TRUE; // already on its way (a WM_DESTROY handler destroying again)
        LayerPlaceLocked(w, &layerRoot, &layerArea);
        child = w->parent != nullptr;
        parent = w->parent;
        rect = w->rect;
        wasVisible = IsVisibleLocked(*w);
        for (const auto& [value, other] : UserState().windows) {
            if (other->owner == hWnd && other->threadId == w->threadId)
                owned.push_back(other->hwnd);
        }
    }
    if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0) != 0)
        return FALSE;
    for (HWND o : owned)
        DestroyWindow(o);
    if (child)
        NotifyParents(hWnd, WM_DESTROY);
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w)
            return TRUE;
        MarkDestroying(w);
        w->style &= ~WS_VISIBLE;
        if (wasVisible && child) {
            if (auto p = FindLocked(parent))
                InvalidateLocked(*p, &rect, true);
        }
    }
    SendDestroy(hWnd);
    FreeWindow(hWnd);
    if (layerRoot)
        LayerAreaChanged(layerRoot, layerArea);
    return TRUE;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId)
{
    (void)hmod;
    if (idHook != WH_CBT || !lpfn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwThreadId != 0 && dwThreadId != GetCurrentThreadId()) {
        // Hooks on other threads are not needed by anyone yet.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto q = CurrentQueue();
    auto lock = Lock();
    HHOOK h = DwordToHandle<HHOOK>(UserState().nextHook);
    UserState().nextHook += 4;
    UserState().hookOwners.emplace_back(h, q->threadId);
    std::lock_guard<std::mutex> queueLock(q->mutex);
    q->cbtHooks.insert(q->cbtHooks.begin(), Hook { h, lpfn });
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto lock = Lock();
    auto owner = std::find_if(UserState().hookOwners.begin(), UserState().hookOwners.end(),
        [hhk](const auto& entry) { return entry.first == hhk; });
    if (owner == UserState().hookOwners.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    auto it = UserState().queues.find(owner->second);
    if (it != UserState().queues.end()) {
        std::lock_guard<std::mutex> queueLock(it->second->mutex);
        auto& hooks = it->second->cbtHooks;
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                        [hhk](const Hook& hook) { return hook.handle == hhk; }),
            hooks.end());
    }
    UserState().hookOwners.erase(owner);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        auto q = CurrentQueueIfAny();
        if (!q)
            return 0;
        std::lock_guard<std::mutex> lock(q->mutex);
        auto& hooks = q->cbtHooks;
        auto it = std::find_if(
            hooks.begin(), hooks.end(), [hhk](const Hook& hook) { return hook.handle == hhk; });
        if (it != hooks.end() && it + 1 != hooks.end())
            next = (it + 1)->proc;
    }
    return next ? next(nCode, wParam, lParam) : 0;
}
