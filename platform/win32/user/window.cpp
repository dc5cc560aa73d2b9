// platform/win32/user/window.cpp
//
// Windows: the table of this process's windows, creation and destruction with their
// messages, the long values, text, relations, lookup and enumeration (across processes),
// enabling, focus and activation, properties, and the creation hook.
#include "platform/win32/user/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <strings.h>

namespace glimmora::user {

namespace {

// The desktop: a fixed handle outside every process's range, parent of the top-level windows.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFF0));

int g_cascade = 0; // guarded by the state lock: next default position step

// Class names compare without regard to case. A null b never matches, so the caller need not test
// for it first.
bool SameText(const std::string& a, const char* b)
{
    return b && strcasecmp(a.c_str(), b) == 0;
}

// Closes the gap and keeps the order of the rest, which matters because these lists also hold the
// stacking order. A handle that isn't in the list leaves it unchanged.
void RemoveFrom(std::vector<HWND>& list, HWND h)
{
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

} // namespace

// The base of every local lookup here. The caller holds the state lock. A null handle and a handle
// not in the table both give null without setting an error, so callers can go on to ask other
// processes. The returned reference keeps the Window object alive even if it is forgotten
// meanwhile.
std::shared_ptr<Window> FindLocked(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = S().windows.find(HandleToDword(hwnd));
    return it == S().windows.end() ? nullptr : it->second;
}

// For entry points that work on local windows only: a miss sets the thread's last error, so the
// caller just returns its failure value.
std::shared_ptr<Window> FindOrFailLocked(HWND hwnd)
{
    auto w = FindLocked(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A window counts as visible only when it and every ancestor carry WS_VISIBLE. A visible button in
// a hidden dialog is therefore not visible. A parent handle that no longer resolves also gives
// false.
bool IsVisibleLocked(const Window& w)
{
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE))
            return false;
        if (!p->parent)
            return true;
        // The shared pointer ends with this turn of the loop. The raw pointer stays good because
        // the table holds its own reference and the lock keeps the table from changing.
        auto parent = FindLocked(p->parent);
        p = parent.get();
    }
    return false;
}

// Looks at the window's own style bit only; unlike visibility, a disabled parent isn't taken into
// account.
bool IsEnabledLocked(const Window& w)
{
    return !(w.style & WS_DISABLED);
}

// Follows parent links, not owner links, up to the window without a parent. For a non-null
// argument the result is non-null: if a parent can't be found, the last window reached is
// returned.
std::shared_ptr<Window> RootLocked(const std::shared_ptr<Window>& w)
{
    std::shared_ptr<Window> p = w;
    while (p && p->parent) {
        auto parent = FindLocked(p->parent);
        if (!parent)
            break;
        p = parent;
    }
    return p;
}

// Adds up the rectangles of the window and its ancestors but leaves out the root's own place, so
// the result is relative to the root. A grandchild at (5,5) in a child at (10,20) gives (15,25); a
// top-level window gives (0,0).
POINT OffsetInRootLocked(const Window& w)
{
    POINT offset { 0, 0 };
    const Window* p = &w;
    while (p && p->parent) {
        offset.x += p->rect.left;
        offset.y += p->rect.top;
        auto parent = FindLocked(p->parent);
        p = parent.get();
    }
    return offset;
}

// Merges a rectangle, in the window's own coordinates, into its pending update area and does the
// same for the children underneath. A null rect means the whole window. Requires the state lock.
void InvalidateLocked(Window& w, const RECT* rect, bool erase)
{
    RECT client { 0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top };
    RECT add = client;
    if (rect) {
        add = RECT { std::max(rect->left, client.left), std::max(rect->top, client.top),
            std::min(rect->right, client.right), std::min(rect->bottom, client.bottom) };
    }
    // Nothing is left after clipping, so neither this window nor its children need painting. This
    // also ends the recursion for children outside the area.
    if (add.right <= add.left || add.bottom <= add.top)
        return;
    // The pending area is a single bounding box, not a region: (0,0,10,10) joined with
    // (50,50,60,60) becomes (0,0,60,60), including the part between them.
    if (w.updatePending) {
        w.update = RECT { std::min(w.update.left, add.left), std::min(w.update.top, add.top),
            std::max(w.update.right, add.right), std::max(w.update.bottom, add.bottom) };
    } else {
        w.update = add;
        w.updatePending = true;
    }
    // Once some caller has asked for erasing, a later call without it must not cancel that request
    // while the area is pending.
    w.erase = w.erase || erase;
    // Children paint over their parent on the one surface: what the parent repaints under
    // them must be painted again by them.
    for (HWND c : w.children) {
        auto child = FindLocked(c);
        if (!child)
            continue;
        // Shifts the area into the child's coordinates. With the area (0,0,100,100) and a child at
        // (30,40), the child gets (-30,-40,70,60), and its own call clips that to its size.
        RECT inChild { add.left - child->rect.left, add.top - child->rect.top,
            add.right - child->rect.left, add.bottom - child->rect.top };
        InvalidateLocked(*child, &inChild, erase);
    }
    // Signals the change to the window's queue, if it has one, after the update area is in place.
    if (auto q = QueueOfLocked(w))
        QueueChangedLocked(*q);
}

// Builds a handle from the process slot in the high word and a running number in the low word, so
// handles of processes with different slots differ. Slot 2 and number 5 give 0x00020005. Numbers
// wrap from 0xFFFF to 1, and values still in the table are skipped.
HWND NewWindowHandleLocked()
{
    DWORD slot = ProcessSlot();
    // 0x10000 tries are enough to pass every low word once. If all of them are taken, the result
    // is null and window creation fails.
    for (int tries = 0; tries < 0x10000; ++tries) {
        DWORD local = S().nextLocal;
        S().nextLocal = S().nextLocal >= 0xFFFF ? 1 : S().nextLocal + 1;
        DWORD value = (slot << 16) | local;
        if (!S().windows.count(value))
            return DwordToHandle<HWND>(value);
    }
    return nullptr;
}

// Removes every trace of a window from the shared state: table, class count, parent's children,
// stacking list, timers, hot keys, foreground and its thread's queue. It sends no messages, so the
// caller must have sent them already. The caller's shared pointer keeps the object alive during
// the work.
void ForgetWindowLocked(const std::shared_ptr<Window>& w)
{
    HWND h = w->hwnd;
    // The erase doubles as the guard: a second call for the same window stops here, so the class's
    // live count is lowered only once.
    if (!S().windows.erase(HandleToDword(h)))
        return;
    if (w->cls)
        --w->cls->liveWindows;
    if (w->parent) {
        if (auto parent = FindLocked(w->parent))
            RemoveFrom(parent->children, h);
    }
    RemoveFrom(S().topLevel, h);
    KillWindowTimersLocked(h);
    DropWindowHotKeysLocked(h);
    if (S().foreground == h)
        S().foreground = nullptr;
    // The window holds its queue weakly, so a queue that is already gone is simply skipped.
    if (auto q = w->queue.lock()) {
        auto& posted = q->posted;
        // Messages still waiting for the window are dropped, since there is no longer a window to
        // deliver them to. Those for other windows keep their order.
        posted.erase(
            std::remove_if(posted.begin(), posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
            posted.end());
        if (q->focus == h)
            q->focus = nullptr;
        if (q->active == h)
            q->active = nullptr;
        if (q->capture == h)
            q->capture = nullptr;
        QueueChangedLocked(*q);
    }
}

// Runs the current thread's newest CBT hook; older ones run only if that hook passes the call on
// through CallNextHookEx. Zero, also the answer when there is no queue or no hook, lets the
// operation proceed, while the callers treat any other value as a refusal.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam)
{
    auto q = CurrentQueueIfAny();
    if (!q)
        return 0;
    HOOKPROC first = nullptr;
    {
        // The lock covers only reading the procedure. The hook itself runs without it, because it
        // is foreign code that may call back into these functions.
        auto lock = Lock();
        if (q->cbtHooks.empty())
            return 0;
        first = q->cbtHooks.front().proc;
    }
    return first(code, wParam, lParam);
}

// Sets up the fork handlers and the display's input exactly once per process, however many threads
// call it at the same time.
void EnsureDisplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A forked child must not inherit a lock held by another thread at the fork, nor
        // windows whose threads did not come along.
        pthread_atfork(
            [] {
                // Takes the state lock first and the endpoint lock second. Parent and child
                // release them in the reverse order after the fork.
                S().mutex.lock();
                LockEndpointForFork();
            },
            [] {
                UnlockEndpointAfterFork();
                S().mutex.unlock();
            },
            [] {
                // The child clears the inherited state while it still holds both locks, so nothing
                // in it can use the old windows in between.
                ResetAfterForkLocked();
                UnlockEndpointAfterFork();
                S().mutex.unlock();
            });
        display::InputSink sink;
        sink.keyPressed = [](unsigned modifiers, unsigned vk) {
            auto lock = Lock();
            // The loop doesn't stop at the first match: every registration with this key and these
            // modifiers gets its own WM_HOTKEY.
            for (const HotKey& k : S().hotKeys) {
                // MOD_NOREPEAT describes how a key press is reported and isn't a key, so it is
                // masked out of the incoming modifiers before they are compared.
                if (k.modifiers != (modifiers & ~MOD_NOREPEAT) || k.vk != vk)
                    continue;
                LPARAM lp = MAKELPARAM(k.modifiers, k.vk);
                if (k.hwnd) {
                    if (auto w = FindLocked(k.hwnd))
                        PostLocked(*w, WM_HOTKEY, static_cast<WPARAM>(k.id), lp);
                } else {
                    // A hot key registered without a window belongs to a thread. Its message goes
                    // straight into that thread's queue with a null window handle, or nowhere if
                    // the thread has no queue.
                    auto it = S().queues.find(k.threadId);
                    if (it != S().queues.end()) {
                        it->second->posted.push_back(MSG { nullptr, WM_HOTKEY,
                            static_cast<WPARAM>(k.id), lp, GetTickCount(), {} });
                        QueueChangedLocked(*it->second);
                    }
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
    // Each turn looks the window up afresh, because the handler called in the turn before may have
    // destroyed or moved it. The climb ends at a top-level window, at a missing one, or at one
    // with WS_EX_NOPARENTNOTIFY.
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
    // The lookup makes this harmless when the window has already removed itself during its
    // creation messages.
    auto lock = Lock();
    if (auto w = FindLocked(hwnd))
        ForgetWindowLocked(w);
}

} // namespace

// Works in two stages. Under the lock it checks the arguments, fills in the Window and enters it
// in the table. Then, without the lock, it runs the CBT hook and the creation messages, any of
// which can call the creation off. The handle is valid from the first message on, so handlers can
// already use it.
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
    LPVOID lpParam)
{
    auto queue = CurrentQueue();
    EnsureReachable();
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
        // HWND_MESSAGE isn't a real window but a marker. Such a window gets no parent and stays
        // out of the stacking list, so enumeration doesn't find it. Combined with WS_CHILD it is
        // refused.
        if (hWndParent == HWND_MESSAGE) {
            if (child) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            w->messageOnly = true;
        } else if (hWndParent && hWndParent != kDesktop) {
            // Only windows of this process can be parent or owner, since the search covers the
            // local table alone.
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
        // Ties the window to the creating thread's queue; DestroyWindow later accepts calls from
        // that thread only.
        w->queue = queue;
        w->cls = cls;
        // The procedure is copied from the class, so replacing it later with GWLP_WNDPROC affects
        // this one window.
        w->proc = cls->wc.lpfnWndProc;
        w->style = dwStyle & ~WS_VISIBLE; // shown after WM_CREATE
        w->exStyle = dwExStyle;
        w->instance = hInstance;
        // The extra bytes start as zero, so GetWindowLongPtr reads 0 from a slot that was never
        // written.
        w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        // hMenu has two meanings: for a child it carries the control id that GetDlgItem searches
        // for.
        if (child) {
            w->parent = parent->hwnd;
            w->id = reinterpret_cast<LONG_PTR>(hMenu);
        } else if (parent) {
            // The owner is the top-level window above the given one. Passing a button as
            // hWndParent of a popup makes the button's dialog the owner.
            w->owner = RootLocked(parent)->hwnd;
        }
        // Default places step down and right from the top left; default sizes are three
        // quarters of the screen.
        auto& display = glimmora::display::CurrentDisplay();
        // The default applies to both coordinates, so Y is ignored when X is CW_USEDEFAULT.
        // Successive windows start at 0, 26, 52 and so on to 234; the eleventh is back at 0.
        if (!child && X == CW_USEDEFAULT) {
            X = Y = 26 * (g_cascade % 10);
            ++g_cascade;
        } else if (X == CW_USEDEFAULT) {
            X = Y = 0;
        }
        // A default width also sets the height, whatever nHeight says. On a 1600 by 1200 screen a
        // top-level window becomes 1200 by 900, while a child becomes empty.
        if (nWidth == CW_USEDEFAULT) {
            nWidth = child ? 0 : display.ScreenWidth() * 3 / 4;
            nHeight = child ? 0 : display.ScreenHeight() * 3 / 4;
        }
        // Negative sizes become zero, so the rectangle never has its right edge left of its left
        // edge.
        nWidth = std::max(nWidth, 0);
        nHeight = std::max(nHeight, 0);
        w->rect = RECT { X, Y, X + nWidth, Y + nHeight };
        w->normal = w->rect;
        // Balanced by the decrement in ForgetWindowLocked, which also covers creations that fail
        // from here on.
        ++cls->liveWindows;
        S().windows.emplace(HandleToDword(w->hwnd), w);
        if (parent)
            parent->children.push_back(w->hwnd); // children keep creation order
        else if (!w->messageOnly)
            S().topLevel.insert(S().topLevel.begin(), w->hwnd);

        cs.lpCreateParams = lpParam;
        cs.hInstance = hInstance;
        cs.hMenu = hMenu;
        cs.hwndParent = parent ? parent->hwnd : nullptr;
        cs.cx = nWidth;
        cs.cy = nHeight;
        cs.x = X;
        cs.y = Y;
        // The handlers see the style as requested, including WS_VISIBLE, although the window's own
        // style doesn't have that bit yet.
        cs.style = static_cast<LONG>(dwStyle);
        cs.lpszName = lpWindowName;
        cs.lpszClass = lpClassName;
        cs.dwExStyle = dwExStyle;
    }
    HWND hwnd = w->hwnd;

    CBT_CREATEWND cbt { &cs, HWND_TOP };
    // The hook runs before the window has received any message, so a refusal removes it silently,
    // without WM_NCDESTROY.
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))
        != 0) {
        DiscardWindow(hwnd);
        return nullptr;
    }
    // A zero answer to WM_NCCREATE cancels the creation. The window gets WM_NCDESTROY, to release
    // what it set up in that message, but no WM_DESTROY, because it never reached WM_CREATE.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        SendMessage(hwnd, WM_NCDESTROY, 0, 0);
        DiscardWindow(hwnd);
        return nullptr;
    }
    // By now the window may have made children and other resources in its handler, so the full
    // destruction sequence is used here.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Handlers can destroy the window without reporting failure. That is why its existence is
    // checked here, before it is shown and again before the handle is returned.
    if (!IsWindow(hwnd))
        return nullptr; // destroyed by its own creation messages
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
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
            // Must be worked out before the window is forgotten. Only top-level windows that
            // aren't message-only are reported to the display.
            announce = !w->parent && !w->messageOnly;
            ForgetWindowLocked(w);
        }
    }
    // The display is told after the lock has been released and the handle has left the table.
    if (announce)
        glimmora::display::CurrentDisplay().WindowGone(HandleToDword(hwnd));
}

// Marks the whole subtree before the first message. A handler that calls DestroyWindow on any
// window in it then gets TRUE at once instead of starting a second, nested destruction. Requires
// the state lock.
void MarkDestroying(const std::shared_ptr<Window>& w)
{
    w->destroying = true;
    for (HWND c : w->children) {
        if (auto child = FindLocked(c))
            MarkDestroying(child);
    }
}

} // namespace

// The order is: checks, CBT hook, owned windows, notice to the parents, marking, WM_DESTROY
// downwards, WM_NCDESTROY upwards. Everything needed later is read in the first locked block,
// because each step after it runs foreign code.
BOOL DestroyWindow(HWND hWnd)
{
    std::vector<HWND> owned;
    bool child = false;
    bool wasVisible = false;
    HWND parent = nullptr;
    RECT rect {};
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return FALSE;
        // A window can be destroyed only by the thread that created it. Other threads get
        // ERROR_ACCESS_DENIED.
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying)
            return TRUE; // already on its way (a WM_DESTROY handler destroying again)
        child = w->parent != nullptr;
        parent = w->parent;
        rect = w->rect;
        wasVisible = IsVisibleLocked(*w);
        // Windows owned by this one go with it. Those of other threads are left out, since the
        // call for them would be refused by the thread check. Handles are collected first because
        // destroying changes the table being walked.
        for (const auto& [value, other] : S().windows) {
            if (other->owner == hWnd && other->threadId == w->threadId)
                owned.push_back(other->hwnd);
        }
    }
    // A refusal here leaves everything untouched: nothing is marked yet and no owned window has
    // been destroyed.
    if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0) != 0)
        return FALSE;
    for (HWND o : owned)
        DestroyWindow(o);
    // The parents are told while the link to them still exists; later the climb would find no
    // window to start from.
    if (child)
        NotifyParents(hWnd, WM_DESTROY);
    {
        auto lock = Lock();
        // The hook, the owned windows' handlers or the parents may have destroyed the window
        // already, and then the job is done.
        auto w = FindLocked(hWnd);
        if (!w)
            return TRUE;
        MarkDestroying(w);
        w->style &= ~WS_VISIBLE;
        // The rectangle is in the parent's coordinates, so the parent can repaint the spot the
        // child leaves. The visibility was read earlier because WS_VISIBLE has just been cleared.
        if (wasVisible && child) {
            if (auto p = FindLocked(parent))
                InvalidateLocked(*p, &rect, true);
        }
    }
    SendDestroy(hWnd);
    FreeWindow(hWnd);
    return TRUE;
}

// Answers for every process: the desktop first, then the local table, and only then a query to the
// other processes, made with the lock released.
BOOL IsWindow(HWND hWnd)
{
    if (!hWnd)
        return FALSE;
    if (hWnd == kDesktop)
        return TRUE;
    {
        auto lock = Lock();
        if (FindLocked(hWnd))
            return TRUE;
    }
    RemoteWindow info;
    return QueryRemoteWindow(hWnd, &info) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null procedure acts as a handler that answers 0 to everything.
    if (!lpPrevWndFunc)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// The default answers for messages a window procedure doesn't handle. Text lives here: the title
// is stored and read through these messages, so a procedure that handles them itself can replace
// the storage. Cases that send further messages do so without holding the lock.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The name may be a small resource number in place of a pointer; reading that as a string
        // would access an invalid address.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            auto lock = Lock();
            if (auto w = FindLocked(hWnd)) {
                w->text = cs->lpszName;
                AnnounceTitleLocked(*w);
            }
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending a paint without drawing clears the pending update area. Without
        // this, WM_PAINT would keep coming back for a window that ignores it.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        {
            auto lock = Lock();
            auto w = FindLocked(hWnd);
            if (!w)
                return 0;
            brush = w->cls->wc.hbrBackground;
        }
        // Zero tells the sender that the background wasn't erased; 1 below tells it that it was.
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(hWnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_SETTEXT: {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w)
            return FALSE;
        // A null string clears the title.
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        AnnounceTitleLocked(*w);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        char* out = reinterpret_cast<char*>(lParam);
        if (!w) {
            out[0] = '\0';
            return 0;
        }
        // wParam is the buffer size including the terminator, and it is at least 1 here. The text
        // "Hello" with wParam 4 copies "Hel", puts the terminator at index 3 and returns 3.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        w->text.copy(out, n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_WINDOWPOSCHANGED: {
        // The size and place messages follow from here, as the platform does it.
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        // A procedure that handles WM_WINDOWPOSCHANGED itself and doesn't pass it on therefore
        // gets no WM_MOVE or WM_SIZE from this route.
        if (!(pos->flags & SWP_NOMOVE)) {
            SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            WPARAM kind = IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(hWnd, WM_SIZE, kind, MAKELPARAM(pos->cx, pos->cy));
        }
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_SETCURSOR:
        return FALSE;
    case WM_SYSCOMMAND:
        // The low four bits of the command are used by the system and must be masked off: 0xF063
        // becomes 0xF060, which is SC_CLOSE. Closing goes through WM_CLOSE, so the window can
        // still decline.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hWnd, WM_CLOSE, 0, 0);
        else if ((wParam & 0xFFF0) == SC_MINIMIZE)
            ShowWindow(hWnd, SW_MINIMIZE);
        else if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            ShowWindow(hWnd, SW_MAXIMIZE);
        else if ((wParam & 0xFFF0) == SC_RESTORE)
            ShowWindow(hWnd, SW_RESTORE);
        return 0;
    default:
        return 0;
    }
}

// Negative indexes name fixed fields; indexes from 0 up are byte offsets into the window's extra
// bytes. For a window of another process only style, extended style, id and parent or owner can be
// read.
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        // The lock is given up before another process is asked, so the local table isn't blocked
        // for the length of the query.
        lock.unlock();
        RemoteWindow info;
        if (QueryRemoteWindow(hWnd, &info)) {
            switch (nIndex) {
            case GWL_STYLE:
                return static_cast<LONG_PTR>(info.style);
            case GWL_EXSTYLE:
                return static_cast<LONG_PTR>(info.exStyle);
            case GWLP_ID:
                return info.id;
            case GWLP_HWNDPARENT:
                return reinterpret_cast<LONG_PTR>(info.parent ? info.parent : info.owner);
            default:
                break;
            }
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Going through LONG extends the sign: with a 64-bit LONG_PTR, style 0x80000000 comes back
        // as 0xFFFFFFFF80000000, the same value a widened GetWindowLong result has.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > w->extra.size()) {
        // A LONG-sized slot at the end of the extra bytes is read as a LONG.
        if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size()) {
            LONG v = 0;
            std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG_PTR v = 0;
    // Copied bytewise because an offset chosen by the caller needn't be aligned for a LONG_PTR.
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
}

// Returns the value from before the call. Most indexes are written and answered under one lock;
// the two style indexes go on to the second half, since their change is announced with messages
// that can't be sent while the lock is held.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    DWORD oldStyle = 0;
    DWORD newStyle = 0;
    LONG_PTR old = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w) {
            // Tells a window of another process, which exists but can't be changed from here, from
            // a handle that means nothing.
            SetLastError(IsRemoteHandle(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
            if (!w->parent)
                w->owner = reinterpret_cast<HWND>(dwNewLong);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = dwNewLong;
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = dwNewLong;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // Only reads the old style for now. The new one is stored after WM_STYLECHANGING,
            // because the handler may still change it.
            DWORD& field = nIndex == GWL_STYLE ? w->style : w->exStyle;
            oldStyle = field;
            newStyle = static_cast<DWORD>(dwNewLong);
            break;
        }
        default:
            if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
                std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
                std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
                return old;
            }
            if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size()) {
                LONG o = 0;
                LONG n = static_cast<LONG>(dwNewLong);
                std::memcpy(&o, w->extra.data() + nIndex, sizeof o);
                std::memcpy(w->extra.data() + nIndex, &n, sizeof n);
                return o;
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    // Style changes are announced before and after, as on the platform.
    struct STYLESTRUCT {
        DWORD styleOld;
        DWORD styleNew;
    } ss { oldStyle, newStyle };
    SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    {
        // The lookup is repeated because the WM_STYLECHANGING handler ran without the lock and may
        // have destroyed the window.
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w)
            return 0;
        DWORD& field = nIndex == GWL_STYLE ? w->style : w->exStyle;
        // Takes the value from the structure and not from the argument, so changes made by the
        // handler count.
        field = ss.styleNew;
        // The exclusive or leaves just the bits that changed, so the window is repainted only when
        // its visibility flips in either direction.
        if (nIndex == GWL_STYLE && ((oldStyle ^ field) & WS_VISIBLE))
            InvalidateLocked(*w, nullptr, true);
    }
    SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(static_cast<LONG>(oldStyle));
}

LONG GetWindowLong(HWND hWnd, int nIndex)
{
    return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}

// Always goes through WM_SETTEXT, so the window's own procedure decides what to do with the text.
// The locked part only makes sure that the window exists, here or in another process.
BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    {
        auto lock = Lock();
        if (!FindLocked(hWnd)) {
            lock.unlock();
            if (IsRemoteHandle(hWnd) && IsWindow(hWnd))
                return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE
                                                                                            : FALSE;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

// Asks the window by message only when it belongs to the calling thread. For other threads and
// processes the stored title is copied, so the call doesn't depend on their handling messages, but
// text that a procedure keeps for itself isn't seen.
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Leaves an empty string in the buffer on every later failure.
    lpString[0] = '\0';
    std::string text;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (w && w->threadId == GetCurrentThreadId()) {
            lock.unlock();
            return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                reinterpret_cast<LPARAM>(lpString)));
        }
        if (w)
            text = w->text;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info))
        text = info.title;
    // One place is kept for the terminator: with nMaxCount 4, "Hello" is cut to "Hel" and 3 is
    // returned.
    size_t n = std::min(text.size(), static_cast<size_t>(nMaxCount - 1));
    text.copy(lpString, n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

// Makes the same split as GetWindowText: a message within the calling thread, the stored title
// otherwise. The count excludes the terminator.
int GetWindowTextLength(HWND hWnd)
{
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (w && w->threadId == GetCurrentThreadId()) {
            lock.unlock();
            return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
        }
        if (w)
            return static_cast<int>(w->text.size());
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info))
        return static_cast<int>(info.title.size());
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

HWND GetParent(HWND hWnd)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        lock.unlock();
        RemoteWindow info;
        if (QueryRemoteWindow(hWnd, &info))
            return info.parent ? info.parent : info.owner;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The style bit decides which link is reported, not whether a parent is set. SetParent doesn't
    // touch that bit, so a window moved under a parent without WS_CHILD still reports its owner
    // here.
    if (w->style & WS_CHILD)
        return w->parent;
    return w->owner;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWndChild);
    if (!w)
        return nullptr;
    std::shared_ptr<Window> parent;
    if (hWndNewParent && hWndNewParent != kDesktop) {
        parent = FindLocked(hWndNewParent);
        if (!parent || parent == w) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // No cycles: the new parent may not be a descendant of the window.
        for (auto p = parent; p; p = FindLocked(p->parent)) {
            if (p == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (!p->parent)
                break;
        }
    }
    // Top-level windows are reported as children of the desktop, so null is left to mean failure.
    HWND old = w->parent ? w->parent : kDesktop;
    if (w->parent) {
        if (auto p = FindLocked(w->parent))
            RemoveFrom(p->children, w->hwnd);
    } else {
        RemoveFrom(S().topLevel, w->hwnd);
    }
    if (parent) {
        w->parent = parent->hwnd;
        // A window moved in goes to the front of the list, whereas CreateWindowEx appends new
        // children at the end.
        parent->children.insert(parent->children.begin(), w->hwnd);
        // Children are painted on their root's surface, so one of its own is no longer needed.
        w->surface.reset();
    } else {
        w->parent = nullptr;
        if (!w->messageOnly)
            S().topLevel.insert(S().topLevel.begin(), w->hwnd);
    }
    return old;
}

HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    auto lock = Lock();
    auto w = FindLocked(hwnd);
    if (!w)
        return nullptr;
    switch (gaFlags) {
    case GA_PARENT:
        return w->parent ? w->parent : kDesktop;
    case GA_ROOT:
        return RootLocked(w)->hwnd;
    case GA_ROOTOWNER: {
        auto root = RootLocked(w);
        // Alternates between owner and root: from a control in an owned dialog it goes to the
        // dialog, to the dialog's owner, and on until a window has no owner or the owner can't be
        // found.
        while (root->owner) {
            auto owner = FindLocked(root->owner);
            if (!owner)
                break;
            root = RootLocked(owner);
        }
        return root->hwnd;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return w->parent ? nullptr : w->owner;
    if (uCmd == GW_ENABLEDPOPUP)
        return nullptr;
    // Siblings are the parent's children or, without a parent, this process's top-level windows in
    // stacking order. The pointer refers into shared state and is good only while the lock is
    // held.
    const std::vector<HWND>* siblings = &S().topLevel;
    std::shared_ptr<Window> parent;
    if (w->parent) {
        parent = FindLocked(w->parent);
        if (!parent)
            return nullptr;
        siblings = &parent->children;
    }
    if (siblings->empty())
        return nullptr;
    // A message-only window is in no list, so the search can reach the end; next and previous then
    // give null.
    auto it = std::find(siblings->begin(), siblings->end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return it == siblings->end() || it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings->end() || it == siblings->begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// Null and the desktop both mean the top-level windows, of which the frontmost in this process is
// returned.
HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd || hWnd == kDesktop) {
        auto lock = Lock();
        return S().topLevel.empty() ? nullptr : S().topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    // Compares the handle with each ancestor in turn, so grandchildren count as well. A window
    // isn't a child of itself.
    while (w && w->parent) {
        if (w->parent == hWndParent)
            return TRUE;
        w = FindLocked(w->parent);
    }
    return FALSE;
}

HWND GetDesktopWindow()
{
    return kDesktop;
}

// The process id is written only on success and only if a pointer was given. The thread id is the
// return value, with 0 for an unknown handle.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd)) {
            if (lpdwProcessId)
                *lpdwProcessId = GetCurrentProcessId();
            return w->threadId;
        }
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info)) {
        if (lpdwProcessId)
            *lpdwProcessId = info.processId;
        return info.threadId;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hDlg);
    if (!w)
        return nullptr;
    // Searches direct children only. If several share an id, the first in the list is returned.
    for (HWND c : w->children) {
        auto child = FindLocked(c);
        if (child && static_cast<int>(child->id) == nIDDlgItem)
            return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return 0;
    return w->parent ? static_cast<int>(w->id) : 0;
}

namespace {

// Tests a window against the optional class and title; a null argument matches anything. The class
// may be an atom or a name compared without case, while the title must match exactly, including
// case.
bool MatchesNames(const std::string& cls, const std::string& title, LPCSTR lpClassName,
    LPCSTR lpWindowName, ATOM atom)
{
    if (lpClassName) {
        if (IS_INTRESOURCE(lpClassName)) {
            if (static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpClassName)) != atom)
                return false;
        } else if (!SameText(cls, lpClassName)) {
            return false;
        }
    }
    return !lpWindowName || title == lpWindowName;
}

} // namespace

// Under a given parent it searches that window's direct children. Otherwise it searches the
// top-level windows of this process and then those of the others.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow)
{
    if (hWndParent && hWndParent != kDesktop) {
        auto lock = Lock();
        auto parent = FindOrFailLocked(hWndParent);
        if (!parent)
            return nullptr;
        // Starts true when there is no window to resume after. Otherwise entries are skipped up to
        // and including that one, so passing the last result gives the next match. If the window
        // isn't in the list, nothing is found.
        bool after = hWndChildAfter == nullptr;
        for (HWND c : parent->children) {
            if (!after) {
                after = c == hWndChildAfter;
                continue;
            }
            auto child = FindLocked(c);
            if (child
                && MatchesNames(
                    child->cls->name, child->text, lpszClass, lpszWindow, child->cls->atom))
                return c;
        }
        return nullptr;
    }
    bool after = hWndChildAfter == nullptr;
    {
        auto lock = Lock();
        for (HWND h : S().topLevel) {
            if (!after) {
                after = h == hWndChildAfter;
                continue;
            }
            auto w = FindLocked(h);
            if (w && MatchesNames(w->cls->name, w->text, lpszClass, lpszWindow, w->cls->atom))
                return h;
        }
    }
    // Atoms are per process: another process's windows are found by class name only.
    if (lpszClass && IS_INTRESOURCE(lpszClass))
        return nullptr;
    // The flag carries over from the local search: when the window to resume after belongs to
    // another process, all local ones have been skipped and the search goes on behind it here.
    for (const RemoteWindow& r : ListRemoteWindows()) {
        if (r.parent)
            continue;
        if (!after) {
            after = r.hwnd == hWndChildAfter;
            continue;
        }
        if (MatchesNames(r.className, r.title, lpszClass, lpszWindow, 0))
            return r.hwnd;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    return FindWindowEx(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> all;
    {
        auto lock = Lock();
        // Works on a copy so that the callback runs without the lock and can create or destroy
        // windows without upsetting the walk.
        all = S().topLevel;
    }
    for (const RemoteWindow& r : ListRemoteWindows()) {
        if (!r.parent)
            all.push_back(r.hwnd);
    }
    for (HWND h : all) {
        if (!lpEnumFunc(h, lParam))
            return TRUE;
    }
    return TRUE;
}

namespace {

// Lists each child followed directly by its own descendants. For A containing A1, and then B, the
// order is A, A1, B. Requires the state lock.
void CollectDescendants(const std::shared_ptr<Window>& w, std::vector<HWND>& out)
{
    for (HWND c : w->children) {
        out.push_back(c);
        if (auto child = FindLocked(c))
            CollectDescendants(child, out);
    }
}

} // namespace

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc)
        return FALSE;
    if (!hWndParent || hWndParent == kDesktop)
        return EnumWindows(lpEnumFunc, lParam);
    std::vector<HWND> all;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWndParent);
        if (!w)
            return FALSE;
        CollectDescendants(w, all);
    }
    for (HWND h : all) {
        // The list was taken beforehand, so an earlier callback may have destroyed a window in it;
        // such handles are passed over.
        if (IsWindow(h) && !lpEnumFunc(h, lParam))
            break;
    }
    return TRUE;
}

// Covers this process's top-level windows only. FALSE means that the thread has none or that the
// callback stopped the walk.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam)
{
    if (!lpfn)
        return FALSE;
    std::vector<HWND> all;
    {
        auto lock = Lock();
        for (HWND h : S().topLevel) {
            auto w = FindLocked(h);
            if (w && w->threadId == dwThreadId)
                all.push_back(h);
        }
    }
    for (HWND h : all) {
        if (!lpfn(h, lParam))
            return FALSE;
    }
    return all.empty() ? FALSE : TRUE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd))
            return IsVisibleLocked(*w) ? TRUE : FALSE;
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

// Returns whether the window was disabled before the call, not whether the call succeeded.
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
        // True when the state really flips. Enabling a disabled window compares true with true, so
        // it changes; enabling an enabled one compares false with true, so no WM_ENABLE is sent.
        changed = wasDisabled == (bEnable != FALSE);
        if (changed) {
            if (bEnable)
                w->style &= ~WS_DISABLED;
            else
                w->style |= WS_DISABLED;
        }
        if (!bEnable) {
            if (auto q = QueueOfLocked(*w)) {
                if (q->focus == hWnd || (q->focus && IsChild(hWnd, q->focus)))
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

// Focus belongs to the calling thread's queue, so only that thread's enabled windows can receive
// it. A null handle takes the focus away from all of them. Returns the previous focus.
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
        // Stored before the messages go out, so a handler that calls GetFocus already sees the new
        // window.
        q->focus = hWnd;
    }
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window, so it is checked again.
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
        // Activation applies to whole top-level windows: naming a control activates the window it
        // sits in.
        hWnd = RootLocked(w)->hwnd;
        old = q->active;
        if (old == hWnd)
            return old;
        q->active = hWnd;
    }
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

// Records the foreground window, raises it and tells the display. Like activation, it works on the
// root of the window given.
BOOL SetForegroundWindow(HWND hWnd)
{
    DWORD thread = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w) {
            lock.unlock();
            // A window of another process: it is that process's to bring forward; the
            // headless display has no foreground to hand over.
            return IsRemoteHandle(hWnd) && IsWindow(hWnd) ? TRUE : FALSE;
        }
        w = RootLocked(w);
        hWnd = w->hwnd;
        S().foreground = hWnd;
        // Raising is a move to the front followed by a stable split. With top-most T and the order
        // T, A, B, raising B gives B, T, A and then T, B, A.
        RemoveFrom(S().topLevel, hWnd);
        if (!w->messageOnly)
            S().topLevel.insert(S().topLevel.begin(), hWnd);
        // Top-most windows stay above the rest.
        std::stable_partition(S().topLevel.begin(), S().topLevel.end(), [](HWND h) {
            auto t = FindLocked(h);
            return t && (t->exStyle & WS_EX_TOPMOST);
        });
        thread = w->threadId;
        glimmora::display::CurrentDisplay().WindowActivated(HandleToDword(hWnd));
    }
    // SetActiveWindow works on the caller's queue and refuses windows of other threads, so it is
    // called only when the threads match.
    if (thread == GetCurrentThreadId())
        SetActiveWindow(hWnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto lock = Lock();
    return S().foreground;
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
    // A handle that isn't in this process's table clears the capture instead of being stored.
    q->capture = FindLocked(hWnd) ? hWnd : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = nullptr;
    {
        auto q = CurrentQueue();
        auto lock = Lock();
        // Reads and clears in one step under the lock, so the handler of WM_CAPTURECHANGED finds
        // the capture already released.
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

namespace {

// A property's key: its name, or "#" and the number of a MAKEINTATOM atom.
std::string PropKey(LPCSTR lpString)
{
    // An atom numbered 5 becomes "#5", so it names the same property as the string "#5". The test
    // has to come first, because an atom isn't a pointer that can be read.
    return IS_INTRESOURCE(lpString) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(lpString))
                                    : std::string(lpString);
}

} // namespace

BOOL SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData)
{
    if (!lpString)
        return FALSE;
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    // Setting a name again replaces the old handle. The window only stores the value, so whatever
    // it refers to stays the caller's to release.
    w->props[PropKey(lpString)] = hData;
    return TRUE;
}

HANDLE GetProp(HWND hWnd, LPCSTR lpString)
{
    if (!lpString)
        return nullptr;
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    auto it = w->props.find(PropKey(lpString));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hWnd, LPCSTR lpString)
{
    if (!lpString)
        return nullptr;
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    auto it = w->props.find(PropKey(lpString));
    if (it == w->props.end())
        return nullptr;
    // The stored handle goes back to the caller, who can then release what it refers to.
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// Accepts CBT hooks for the calling thread only; a thread id of 0 is also taken as that thread.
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
    HHOOK h = DwordToHandle<HHOOK>(S().nextHook);
    S().nextHook += 4;
    // The newest hook goes to the front, which makes it the first one CallCbtHooks runs. The owner
    // entry below lets UnhookWindowsHookEx find the right queue from the handle alone.
    q->cbtHooks.insert(q->cbtHooks.begin(), Hook { h, lpfn });
    S().hookOwners.emplace_back(h, q->threadId);
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto lock = Lock();
    auto owner = std::find_if(S().hookOwners.begin(), S().hookOwners.end(),
        [hhk](const auto& entry) { return entry.first == hhk; });
    if (owner == S().hookOwners.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    // The owning thread's queue may be gone already. The owner entry is removed in either case, so
    // using the handle again fails as invalid.
    auto it = S().queues.find(owner->second);
    if (it != S().queues.end()) {
        auto& hooks = it->second->cbtHooks;
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                        [hhk](const Hook& hook) { return hook.handle == hhk; }),
            hooks.end());
    }
    S().hookOwners.erase(owner);
    return TRUE;
}

// Called by a hook to pass the event on to the one installed before it. The end of the chain
// answers 0, which lets the operation proceed.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        auto q = CurrentQueueIfAny();
        if (!q)
            return 0;
        auto lock = Lock();
        auto& hooks = q->cbtHooks;
        auto it = std::find_if(
            hooks.begin(), hooks.end(), [hhk](const Hook& hook) { return hook.handle == hhk; });
        // If the calling hook has been removed meanwhile, its place in the chain is unknown and no
        // further hook runs.
        if (it != hooks.end() && it + 1 != hooks.end())
            next = (it + 1)->proc;
    }
    return next ? next(nCode, wParam, lParam) : 0;
}
