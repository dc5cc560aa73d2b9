// platform/win32/user/local_dispatch.cpp
//
// Local dispatch, within the calling thread's queue: posts, the quit flag, retrieval in the
// platform's order (sent, posted, quit, paint, timer) with filters, nested loops (a loop
// inside a window procedure takes from the same queue), dispatch, key state, and waits that
// wake on input. Sends are remote_dispatch.cpp's; Take serves them first.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace glimmora::user {

namespace {

bool LocalDispatchMatches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (m.message != WM_QUIT && (lo != 0 || hi != 0) && (m.message < lo || m.message > hi))
        return false;
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return m.hwnd == nullptr;
    if (m.hwnd == filter)
        return true;
    return m.hwnd && IsChild(filter, m.hwnd);
}

bool InRange(UINT msg, UINT lo, UINT hi)
{
    return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi);
}

// The window with a pending paint among w and its descendants, parents first.
std::shared_ptr<Window> FindPaintLocked(const std::shared_ptr<Window>& w, HWND filter)
{
    if (!IsVisibleLocked(*w))
        return nullptr;
    if ((w->updatePending || w->internalPaint)
        && (!filter || w->hwnd == filter || IsChildLocked(filter, w->hwnd)))
        return w;
    for (HWND c : w->children) {
        auto child = FindLocked(c);
        if (!child || child->threadId != w->threadId)
            continue;
        if (auto found = FindPaintLocked(child, filter))
            return found;
    }
    return nullptr;
}

std::shared_ptr<Window> PaintCandidateLocked(const ThreadQueue& q, HWND filter)
{
    for (HWND h : UserState().topLevel) {
        auto w = FindLocked(h);
        if (w && w->threadId == q.threadId) {
            if (auto found = FindPaintLocked(w, filter))
                return found;
        }
    }
    // Message-only and hidden top-level windows are not in the Z order list.
    for (const auto& [value, w] : UserState().windows) {
        if (w->threadId == q.threadId && !w->parent && w->messageOnly) {
            if (auto found = FindPaintLocked(w, filter))
                return found;
        }
    }
    return nullptr;
}

// Keeps the key state GetKeyState reports (queue lock held).
void TrackKeys(ThreadQueue& q, const MSG& m)
{
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        BYTE& k = q.keys[m.wParam & 0xFF];
        if (!(k & 0x80))
            k ^= 0x01; // toggle on each press
        k |= 0x80;
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        q.keys[m.wParam & 0xFF] &= static_cast<BYTE>(~0x80);
    }
}

// Serves what was sent to the calling thread, then moves what was posted into its own
// list: after this, the posts can be searched without the lock.
void ServeAndTakePosted(ThreadQueue& q)
{
    std::unique_lock<std::mutex> lock(q.mutex);
    while (!q.sent.empty())
        ServeOne(lock, q);
    if (q.posted.empty())
        return;
    q.pendingBits |= PostedBits(q.posted); // the status stays as it was
    if (q.pending.empty()) {
        q.pending.swap(q.posted);
    } else {
        std::move(q.posted.begin(), q.posted.end(), std::back_inserter(q.pending));
        q.posted.clear();
    }
    AssertQueueState(q);
    GLIMMORA_ASSERT(q.pendingBits == PostedBits(q.pending));
}

// A due timer matching the filter, rescheduled when taken (no lock held: the filter may ask
// the window table whether a window is a child).
bool TakeTimer(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    for (;;) {
        std::vector<Timer> due;
        Clock::time_point now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            for (const Timer& t : q.timers) {
                if (t.due <= now)
                    due.push_back(t);
            }
        }
        const Timer* chosen = nullptr;
        MSG m {};
        for (const Timer& t : due) {
            m = MSG { t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(),
                {} };
            if (LocalDispatchMatches(m, filter, lo, hi)) {
                chosen = &t;
                break;
            }
        }
        if (!chosen)
            return false;
        std::lock_guard<std::mutex> lock(q.mutex);
        auto it = std::find_if(q.timers.begin(), q.timers.end(),
            [&](const Timer& t) { return t.hwnd == chosen->hwnd && t.id == chosen->id; });
        if (it == q.timers.end() || it->due > now)
            continue; // killed or set again meanwhile: look once more
        m.lParam = reinterpret_cast<LPARAM>(it->proc);
        *out = m;
        if (remove)
            it->due = now + std::chrono::milliseconds(it->interval);
        return true;
    }
}

// One attempt to take a message (no lock held), in the platform's order: sent messages are
// served first, then posted ones, the quit, a paint and a timer are looked for in turn.
bool TakeOne(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    AssertOwnerState(q);
    ServeAndTakePosted(q);
    for (auto it = q.pending.begin(); it != q.pending.end(); ++it) {
        if (!LocalDispatchMatches(*it, filter, lo, hi))
            continue;
        *out = *it;
        if (remove) {
            q.pending.erase(it);
            SetPendingBits(q);
            {
                std::lock_guard<std::mutex> lock(q.mutex);
                TrackKeys(q, *out);
            }
            glimmora::user::NoteMouseMessage(*out);
        }
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.quit) {
            *out = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {} };
            if (remove) {
                q.quit = false;
                QueueChanged(q);
            }
            return true;
        }
    }
    const bool threadOnly = filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    if (InRange(WM_PAINT, lo, hi) && !threadOnly) {
        auto lock = Lock();
        if (auto w = PaintCandidateLocked(q, filter)) {
            // WM_PAINT stays until the window is validated; an internal paint goes once taken.
            if (remove && !w->updatePending)
                w->internalPaint = false;
            *out = MSG { w->hwnd, WM_PAINT, 0, 0, GetTickCount(), {} };
            return true;
        }
        // Nothing of the thread's to paint: a paint bit left by a window hidden since goes.
        if (!filter) {
            std::lock_guard<std::mutex> queueLock(q.mutex);
            if (q.paintPending) {
                q.paintPending = false;
                QueueChanged(q);
            }
        }
    }
    return InRange(WM_TIMER, lo, hi) && TakeTimer(q, out, filter, lo, hi, remove);
}

bool IsButtonPress(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

// As TakeOne; a press the mouse made activates as it is taken, and one the activation eats
// is passed over for the next message.
bool Take(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    for (;;) {
        if (!TakeOne(q, out, filter, lo, hi, remove))
            return false;
        if (!remove || !(out->lPrivate & kMsgFromMouse) || !IsButtonPress(out->message))
            return true;
        out->lPrivate &= ~kMsgFromMouse; // the caller gets a plain press
        if (MouseActivate(*out))
            return true;
    }
}

// When the next timer is due (queue lock held).
Clock::time_point NextTimer(const ThreadQueue& q)
{
    Clock::time_point next = Clock::time_point::max();
    for (const Timer& t : q.timers)
        next = std::min(next, t.due);
    return next;
}

// A kernel object that is signalled while the thread's queue holds input of a mask.
class QueueInput final : public KernelObject {
public:
    QueueInput(std::shared_ptr<ThreadQueue> q, DWORD mask)
        : m_queue(std::move(q))
        , m_mask(mask)
    {
    }
    const char* KindName() const override { return "message queue"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) override { return (m_queue->status.load() & m_mask) != 0; }

private:
    std::shared_ptr<ThreadQueue> m_queue;
    DWORD m_mask;
};

} // namespace

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

bool PostToQueue(ThreadQueue& q, const MSG& m, const Window* w)
{
    return PostToQueue(q, &m, 1, w);
}

bool PostToQueue(ThreadQueue& q, const MSG* messages, size_t count, const Window* w)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.alive || (w && w->gone))
        return false; // CLOSED, or the window left the table: nothing is appended
    q.posted.insert(q.posted.end(), messages, messages + count);
    QueueChanged(q);
    return true;
}

namespace {

// A window of this process and the queue of its thread (null while the thread has none);
// null when the window is not ours.
std::shared_ptr<Window> FindPostTarget(HWND hwnd, std::shared_ptr<ThreadQueue>* queue)
{
    auto lock = Lock();
    std::shared_ptr<Window> w = FindLocked(hwnd);
    *queue = w ? QueueOfLocked(*w) : nullptr;
    return w;
}

} // namespace

bool PostTogether(HWND hwnd, const std::vector<MSG>& messages)
{
    std::shared_ptr<ThreadQueue> q;
    std::shared_ptr<Window> w = FindPostTarget(hwnd, &q);
    return q && PostToQueue(*q, messages.data(), messages.size(), w.get());
}

bool PostLocked(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto q = QueueOfLocked(w);
    return q && PostToQueue(*q, MSG { w.hwnd, msg, wParam, lParam, GetTickCount(), {} }, &w);
}

} // namespace glimmora::user

using namespace glimmora::user;

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        {
            auto lock = Lock();
            for (HWND h : UserState().topLevel) {
                if (auto w = FindLocked(h))
                    PostLocked(*w, Msg, wParam, lParam);
            }
        }
        RemotePost(HWND_BROADCAST, Msg, wParam, lParam, false);
        return TRUE;
    }
    std::shared_ptr<ThreadQueue> q;
    std::shared_ptr<Window> w = FindPostTarget(hWnd, &q);
    if (!w)
        return PostToOtherProcess(hWnd, Msg, wParam, lParam, false);
    // Only the queue's lock is held to append; a window destroyed since it was found is
    // marked gone under that lock, so nothing is left behind for it.
    if (q && PostToQueue(*q, MSG { hWnd, Msg, wParam, lParam, GetTickCount(), {} }, w.get()))
        return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (idThread == GetCurrentThreadId())
        CurrentQueue();
    std::shared_ptr<ThreadQueue> q;
    {
        auto lock = Lock();
        auto it = UserState().queues.find(idThread);
        if (it != UserState().queues.end())
            q = it->second;
    }
    if (q && PostToQueue(*q, MSG { nullptr, Msg, wParam, lParam, GetTickCount(), {} }, nullptr))
        return TRUE;
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

void PostQuitMessage(int nExitCode)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    q->quit = true;
    q->quitCode = nExitCode;
    QueueChanged(*q);
}

namespace {

// Validates a window filter; false (ERROR_INVALID_WINDOW_HANDLE) for a window that is gone.
bool FilterValid(HWND hWnd)
{
    if (!hWnd || hWnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return true;
    auto lock = Lock();
    return FindLocked(hWnd) != nullptr;
}

// Whether a filter looks for input (a range that holds keyboard or mouse messages) without
// taking the display's reports, which become such messages only when they are dispatched.
bool SeeksInput(UINT lo, UINT hi)
{
    if ((lo == 0 && hi == 0) || InRange(kDisplayReportMessage, lo, hi))
        return false;
    const auto overlaps = [lo, hi](UINT first, UINT last) { return lo <= last && hi >= first; };
    return overlaps(WM_KEYFIRST, WM_KEYLAST) || overlaps(WM_MOUSEFIRST, WM_MOUSELAST)
        || overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK);
}

// The platform turns what the keyboard and the mouse did into messages when the thread looks
// for them, so that a loop asking only for a key or a press (an effect that stops at one)
// sees them as they come. Here the display's reports waiting in the queue become their
// messages, in the order they came; those that arrive meanwhile wait for the next look.
void TranslateDisplayReports(ThreadQueue& q)
{
    ServeAndTakePosted(q);
    const auto isReport = [](const MSG& m) { return m.message == kDisplayReportMessage; };
    for (auto left = std::count_if(q.pending.begin(), q.pending.end(), isReport); left > 0;
         --left) {
        const auto it = std::find_if(q.pending.begin(), q.pending.end(), isReport);
        if (it == q.pending.end())
            break;
        const MSG report = *it;
        q.pending.erase(it);
        SetPendingBits(q);
        DispatchDisplayReport(report);
    }
}

BOOL Retrieve(LPMSG lpMsg, HWND hWnd, UINT lo, UINT hi, bool remove, bool wait)
{
    auto q = CurrentQueue();
    const bool seeksInput = SeeksInput(lo, hi);
    for (;;) {
        if (seeksInput)
            TranslateDisplayReports(*q);
        std::uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            seen = q->changes;
        }
        MSG m {};
        if (Take(*q, &m, hWnd, lo, hi, remove)) {
            if (remove || m.message != WM_PAINT) {
                std::lock_guard<std::mutex> lock(q->mutex);
                q->last = m;
            }
            if (lpMsg)
                *lpMsg = m;
            return TRUE;
        }
        if (!wait)
            return FALSE;
        if (!FilterValid(hWnd))
            return -1;
        // Sleep only when nothing arrived while the attempt looked, with its lock released.
        std::unique_lock<std::mutex> lock(q->mutex);
        if (q->changes != seen || !q->sent.empty())
            continue;
        AssertQueueState(*q); // OPEN -> ASLEEP
        Clock::time_point next = NextTimer(*q);
        if (next == Clock::time_point::max())
            q->cv.wait(lock);
        else
            q->cv.wait_until(lock, next);
    }
}

} // namespace

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!FilterValid(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    BOOL got = Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
    if (got != TRUE)
        return got;
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!FilterValid(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return Retrieve(
        lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, false);
}

BOOL WaitMessage()
{
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lock(q->mutex);
    for (;;) {
        // Messages sent to the thread are served here; they end the wait as well.
        if (!q->sent.empty()) {
            glimmora::user::WaitServing(
                lock, *q, [&] { return q->sent.empty(); }, Clock::time_point::max());
            return TRUE;
        }
        if (q->status.load() != 0)
            return TRUE;
        Clock::time_point next = NextTimer(*q);
        if (next <= Clock::now())
            return TRUE;
        if (next == Clock::time_point::max())
            q->cv.wait(lock);
        else
            q->cv.wait_until(lock, next);
    }
}

BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Key presses made by automation carry their WM_CHAR already (bit 25 of lParam).
    if (lpMsg->lParam & (1 << 25))
        return FALSE;
    UINT vk = static_cast<UINT>(lpMsg->wParam);
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    UINT ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = vk;
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = vk;
    if (!ch)
        return FALSE;
    UINT charMsg = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character keeps its key's time, which type-ahead and double keys are judged by.
    const MSG character { lpMsg->hwnd, charMsg, ch, lpMsg->lParam, lpMsg->time, lpMsg->pt };
    return glimmora::user::PostTogether(lpMsg->hwnd, { character })
        || PostMessage(lpMsg->hwnd, charMsg, ch, lpMsg->lParam);
}

LRESULT DispatchMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only a procedure given to SetTimer for that very timer is called: a WM_TIMER posted
        // by anyone with an address in lParam goes to the window like any other message.
        TIMERPROC proc = nullptr;
        if (auto q = CurrentQueueIfAny()) {
            std::lock_guard<std::mutex> lock(q->mutex);
            for (const Timer& t : q->timers) {
                if (t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam
                    && reinterpret_cast<LPARAM>(t.proc) == lpMsg->lParam)
                    proc = t.proc;
            }
        }
        if (proc) {
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
            return 0;
        }
    }
    if (!lpMsg->hwnd)
        return 0;
    if (lpMsg->message == kDisplayReportMessage)
        return DispatchDisplayReport(*lpMsg);
    if (lpMsg->message == kShowWindowAsyncMessage) {
        if (GetWindowThreadProcessId(lpMsg->hwnd, nullptr) == GetCurrentThreadId())
            ShowWindow(lpMsg->hwnd, static_cast<int>(lpMsg->wParam));
        return 0;
    }
    {
        auto lock = Lock();
        if (!FindLocked(lpMsg->hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD GetQueueStatus(UINT flags)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    DWORD now = StatusBits(*q);
    for (const Timer& t : q->timers) {
        if (t.due <= Clock::now())
            now |= QS_TIMER;
    }
    DWORD arrived = now & ~q->seenStatus;
    q->seenStatus = now;
    return ((arrived & flags) << 16) | (now & flags);
}

BOOL GetInputState()
{
    return (GetQueueStatus(QS_INPUT) & QS_INPUT) ? TRUE : FALSE;
}

DWORD GetMessagePos()
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    return static_cast<DWORD>(MAKELONG(q->last.pt.x, q->last.pt.y));
}

LONG GetMessageTime()
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    return static_cast<LONG>(q->last.time);
}

SHORT GetKeyState(int nVirtKey)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    BYTE k = q->keys[nVirtKey & 0xFF];
    SHORT state = 0;
    if (k & 0x80)
        state |= static_cast<SHORT>(0x8000);
    if (k & 0x01)
        state |= 1;
    return state;
}

SHORT GetAsyncKeyState(int vKey)
{
    return static_cast<SHORT>(GetKeyState(vKey) & 0x8000);
}

DWORD MsgWaitForMultipleObjectsEx(
    DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask, DWORD dwFlags)
{
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount > 0 && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = CurrentQueue();
    HANDLE input = glimmora::InsertHandle(std::make_shared<QueueInput>(q, dwWakeMask & ~QS_TIMER));
    std::vector<HANDLE> handles(pHandles, pHandles + nCount);
    handles.push_back(input);
    const bool waitAll = (dwFlags & MWMO_WAITALL) != 0 && nCount > 0;
    const Clock::time_point deadline = dwMilliseconds == INFINITE
        ? Clock::time_point::max()
        : Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    g_msgWaiters.fetch_add(1);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // Timers are due by the clock, not by a change: wait no longer than the next one.
        Clock::time_point wake = deadline;
        if (dwWakeMask & QS_TIMER) {
            std::lock_guard<std::mutex> lock(q->mutex);
            wake = std::min(wake, NextTimer(*q));
        }
        Clock::time_point now = Clock::now();
        DWORD slice = wake == Clock::time_point::max()
            ? INFINITE
            : static_cast<DWORD>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
        if (waitAll) {
            // All objects, then (or together with) input: wait for the objects first.
            result = WaitForMultipleObjects(nCount, handles.data(), TRUE, slice);
            if (result != WAIT_TIMEOUT)
                break;
        } else {
            result = WaitForMultipleObjects(nCount + 1, handles.data(), FALSE, slice);
            if (result != WAIT_TIMEOUT)
                break;
        }
        if (result == WAIT_FAILED)
            break;
        if (dwWakeMask & QS_TIMER) {
            std::lock_guard<std::mutex> lock(q->mutex);
            if (NextTimer(*q) <= Clock::now()) {
                result = WAIT_OBJECT_0 + nCount;
                break;
            }
        }
        if (Clock::now() >= deadline) {
            result = WAIT_TIMEOUT;
            break;
        }
    }
    g_msgWaiters.fetch_sub(1);
    CloseHandle(input);
    return result;
}

DWORD MsgWaitForMultipleObjects(
    DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds, DWORD dwWakeMask)
{
    return MsgWaitForMultipleObjectsEx(
        nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}
