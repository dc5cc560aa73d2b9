// platform/win32/user/message_queue.cpp
//
// Per-thread queues: sends within and across threads, posts, the quit flag, retrieval in
// the platform's order (sent, posted, quit, paint, timer), dispatch, and waits that wake on
// input. A thread's queue lives from its first call into the layer until the thread ends;
// then every send still waiting for it is released with 0 and its windows are forgotten.
#include "platform/win32/user/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"

#include <algorithm>
#include <unistd.h>

namespace glimmora::user {

namespace {

// QueueChangedLocked tells the kernel layer of a change only while this count is above zero, so
// ordinary posts skip that call when no thread is in such a wait.
std::atomic<int> g_msgWaiters { 0 }; // threads inside MsgWaitForMultipleObjects

// Ends the thread's queue when the thread ends (thread_local destructor).
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder();
};
thread_local QueueHolder t_holder;

// Works out the QS_ bits afresh from the queue's contents and the thread's windows, with the lock
// held. Due timers are left out because they depend on the clock and not on a change;
// GetQueueStatus and the waits check them separately.
DWORD StatusBitsLocked(const ThreadQueue& q)
{
    DWORD bits = 0;
    if (!q.sent.empty())
        bits |= QS_SENDMESSAGE;
    for (const MSG& m : q.posted) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
            bits |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            bits |= QS_MOUSEBUTTON;
        else if (m.message == WM_HOTKEY)
            bits |= QS_HOTKEY;
        else
            bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (q.quit)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const auto& [value, w] : S().windows) {
        if (w->threadId == q.threadId && (w->updatePending || w->internalPaint)
            && IsVisibleLocked(*w)) {
            bits |= QS_PAINT;
            break;
        }
    }
    return bits;
}

// A message passes if its number lies in lo..hi, where 0, 0 means no limit, and its window fits
// the filter. A null filter takes all windows, -1 only messages without a window, and a handle
// takes that window and its descendants. WM_QUIT skips the range but not the window test.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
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

// Completes a send (lock held) and wakes whoever waits for it.
void CompleteLocked(SentMessage& sm, LRESULT result)
{
    // The first answer wins: once ReplyMessage has set done, the value the window procedure
    // returns later is dropped here.
    if (sm.done)
        return;
    sm.result = result;
    sm.done = true;
    // The sender sleeps on its own queue's condition variable inside WaitServing, so that is the
    // one to notify. A notify send, or one given up after a timeout, has no sender.
    if (sm.sender)
        sm.sender->cv.notify_all();
}

// Serves one sent message of the calling thread (lock held on entry and return).
void ServeOneLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& self)
{
    std::shared_ptr<SentMessage> sm = self.sent.front();
    self.sent.pop_front();
    QueueChangedLocked(self);
    // The innermost message being served is at the back: a procedure that waits can serve another
    // send before it returns, and InSendMessageEx and ReplyMessage look at the back.
    self.receiving.push_back(sm);
    // The window procedure runs unlocked, because CallProc takes the same non-recursive mutex.
    // Anything read from the queue before this point may have changed when the lock is back.
    lock.unlock();
    LRESULT result = CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    lock.lock();
    self.receiving.erase(std::find(self.receiving.begin(), self.receiving.end(), sm));
    // If ReplyMessage has answered already, it has also taken and run onDone, so the callback must
    // not run again here.
    bool wasDone = sm->done;
    CompleteLocked(*sm, result);
    if (!wasDone && sm->onDone) {
        auto onDone = std::move(sm->onDone);
        LRESULT answer = sm->result;
        lock.unlock();
        onDone(answer);
        lock.lock();
    }
}

// The window with a pending paint among w and its descendants, parents first.
std::shared_ptr<Window> FindPaintLocked(const std::shared_ptr<Window>& w, HWND filter)
{
    if (!IsVisibleLocked(*w))
        return nullptr;
    if ((w->updatePending || w->internalPaint)
        && (!filter || w->hwnd == filter || IsChild(filter, w->hwnd)))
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
    for (HWND h : S().topLevel) {
        auto w = FindLocked(h);
        if (w && w->threadId == q.threadId) {
            if (auto found = FindPaintLocked(w, filter))
                return found;
        }
    }
    // Message-only and hidden top-level windows are not in the Z order list.
    for (const auto& [value, w] : S().windows) {
        if (w->threadId == q.threadId && !w->parent && w->messageOnly) {
            if (auto found = FindPaintLocked(w, filter))
                return found;
        }
    }
    return nullptr;
}

// Updates the thread's key table as key messages are removed from the queue, so GetKeyState
// follows the messages taken so far. Bit 0x80 means down, bit 0x01 is the toggle.
void TrackKeys(ThreadQueue& q, const MSG& m)
{
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        BYTE& k = q.keys[m.wParam & 0xFF];
        // Only a change from up to down flips the toggle, so auto-repeat leaves it alone: 0x00
        // becomes 0x81 on the press, stays 0x81 on repeats, turns 0x01 on release and 0x80 on the
        // next press.
        if (!(k & 0x80))
            k ^= 0x01; // toggle on each press
        k |= 0x80;
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        q.keys[m.wParam & 0xFF] &= static_cast<BYTE>(~0x80);
    }
}

// One attempt to take a message (lock held). Sent messages are served first.
bool TakeLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q, MSG* out, HWND filter, UINT lo,
    UINT hi, bool remove)
{
    // Each pass drops the lock while a procedure runs, so this has to finish before posted is
    // walked; an iterator held across it could be left dangling. It happens even for a peek that
    // removes nothing.
    while (!q.sent.empty())
        ServeOneLocked(lock, q);

    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter, lo, hi))
            continue;
        *out = *it;
        if (remove) {
            q.posted.erase(it);
            QueueChangedLocked(q);
            TrackKeys(q, *out);
        }
        return true;
    }
    // Quit comes after the posted messages, so those that match the filter are delivered first.
    // The filter is not applied to it, and a peek without removal leaves the flag set for the next
    // call.
    if (q.quit) {
        *out = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {} };
        if (remove) {
            q.quit = false;
            QueueChangedLocked(q);
        }
        return true;
    }
    const bool threadOnly = filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    if (InRange(WM_PAINT, lo, hi) && !threadOnly) {
        if (auto w = PaintCandidateLocked(q, filter)) {
            // WM_PAINT stays until the window is validated; an internal paint goes once taken.
            if (remove && !w->updatePending)
                w->internalPaint = false;
            *out = MSG { w->hwnd, WM_PAINT, 0, 0, GetTickCount(), {} };
            return true;
        }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        Clock::time_point now = Clock::now();
        for (Timer& t : q.timers) {
            if (t.due > now)
                continue;
            MSG m { t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), GetTickCount(), {} };
            if (!Matches(m, filter, lo, hi))
                continue;
            *out = m;
            // The next tick counts from now, so missed ticks collapse into one: a 100 ms timer
            // taken 350 ms late gives a single message, and the next is due 100 ms after that.
            if (remove)
                t.due = now + std::chrono::milliseconds(t.interval);
            return true;
        }
    }
    return false;
}

// Returns time_point::max() when there are no timers, which the callers read as a wait without a
// limit.
Clock::time_point NextTimerLocked(const ThreadQueue& q)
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

// Runs on the ending thread. Under the lock it closes the queue to new messages, answers the
// senders still queued and drops windows and timers. Completion callbacks and display calls follow
// after the lock is released, so that they do not run with the mutex held.
QueueHolder::~QueueHolder()
{
    if (!queue)
        return;
    std::vector<std::shared_ptr<SentMessage>> orphans;
    std::vector<std::shared_ptr<Window>> windows;
    {
        auto lock = Lock();
        queue->alive = false;
        orphans.assign(queue->sent.begin(), queue->sent.end());
        queue->sent.clear();
        queue->posted.clear();
        queue->timers.clear();
        for (auto& sm : orphans)
            CompleteLocked(*sm, 0);
        for (const auto& [value, w] : S().windows) {
            // The windows are only collected here and forgotten in a loop of their own, so the map
            // cannot change under the iterator.
            if (w->threadId == queue->threadId)
                windows.push_back(w);
        }
        // The thread's windows go without messages: nobody is left to answer them.
        for (auto& w : windows)
            ForgetWindowLocked(w);
        // So do the hot keys it registered without a window.
        auto& keys = S().hotKeys;
        for (auto it = keys.begin(); it != keys.end();) {
            if (!it->hwnd && it->threadId == queue->threadId) {
                if (it->lockFd >= 0)
                    close(it->lockFd);
                it = keys.erase(it);
            } else {
                ++it;
            }
        }
        auto it = S().queues.find(queue->threadId);
        if (it != S().queues.end() && it->second == queue)
            S().queues.erase(it);
        QueueChangedLocked(*queue);
    }
    for (auto& sm : orphans) {
        if (sm->onDone)
            sm->onDone(0);
    }
    for (auto& w : windows) {
        if (!w->parent && !w->messageOnly)
            display::CurrentDisplay().WindowGone(HandleToDword(w->hwnd));
    }
    queue.reset();
}

} // namespace

State& S()
{
    // Never destroyed: detached threads may still post while the process exits.
    static State* state = new State;
    return *state;
}

std::unique_lock<std::mutex> Lock()
{
    return std::unique_lock<std::mutex>(S().mutex);
}

// Call it with the lock held after a change that can alter the bits. Without it the status stays
// stale, and a thread asleep in Retrieve, WaitMessage or WaitServing does not notice the new work.
void QueueChangedLocked(ThreadQueue& q)
{
    DWORD bits = StatusBitsLocked(q);
    // The bits are stored before the waiter count is read, while a waiter raises the count before
    // it looks at the bits. One side therefore sees the other, and no change slips past a wait.
    q.status.store(bits);
    q.cv.notify_all();
    // Lock order: this layer's lock, then the kernel's state lock (never the other way: the
    // queue's kernel object reads only the atomic bits).
    if (g_msgWaiters.load() > 0)
        KernelStateChanged();
}

// Brings the layer back to an empty state in a forked child; the caller holds the lock. Only the
// forking thread lives on in the child, so all queues are dropped and its own is put back,
// emptied.
void ResetAfterForkLocked()
{
    State& s = S();
    for (auto& k : s.hotKeys) {
        if (k.lockFd >= 0)
            close(k.lockFd); // the parent still holds its combination
    }
    s.hotKeys.clear();
    s.windows.clear();
    s.topLevel.clear();
    s.foreground = nullptr;
    s.hookOwners.clear();
    for (auto& [name, cls] : s.classes)
        cls->liveWindows = 0;
    s.queues.clear();
    if (auto q = t_holder.queue) {
        q->sent.clear();
        q->posted.clear();
        q->timers.clear();
        q->receiving.clear();
        q->quit = false;
        q->cbtHooks.clear();
        q->focus = q->active = q->capture = nullptr;
        q->status.store(0);
        s.queues[q->threadId] = q;
    }
}

std::shared_ptr<ThreadQueue> CurrentQueueIfAny()
{
    return t_holder.queue;
}

// Returns the calling thread's queue and creates it on first use. Do not call it with the lock
// held: creation takes the same non-recursive mutex, so the thread would block on itself.
std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (t_holder.queue)
        return t_holder.queue;
    EnsureDisplay();
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    {
        auto lock = Lock();
        S().queues[q->threadId] = q;
    }
    t_holder.queue = q;
    return q;
}

std::shared_ptr<ThreadQueue> QueueOfLocked(const Window& w)
{
    auto q = w.queue.lock();
    // A shared pointer elsewhere can keep the queue object after its thread has ended, so a
    // successful lock() is not enough; alive tells whether the thread still serves it.
    return q && q->alive ? q : nullptr;
}

// Looks up the procedure under the lock and calls it without, so it must be entered unlocked. A
// window that is gone by now yields 0, and one without a procedure falls to DefWindowProc.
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

// Waits until done() holds and meanwhile serves sends to this thread. That keeps two threads that
// send to each other from deadlocking: A waits for B, B's procedure sends to A, A serves it here
// and B can finish. done() is called with the lock held; false means the deadline passed.
bool WaitServing(std::unique_lock<std::mutex>& lock, ThreadQueue& self,
    const std::function<bool()>& done, Clock::time_point deadline)
{
    for (;;) {
        if (done())
            return true;
        if (!self.sent.empty()) {
            ServeOneLocked(lock, self);
            continue;
        }
        // A timeout counts only if done() is still false and no send is waiting. Otherwise the
        // loop goes round again, so an answer that arrives at the last moment is not lost.
        if (deadline == Clock::time_point::max())
            self.cv.wait(lock);
        else if (self.cv.wait_until(lock, deadline) == std::cv_status::timeout && !done()
            && self.sent.empty())
            return false;
    }
}

// Queues a send to a window of another thread and waits for the answer. It returns 0 at once if
// that thread has no live queue, and 0 with *timedOut set if the deadline passes.
LRESULT SendToThreadLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& w,
    UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut)
{
    auto target = QueueOfLocked(*w);
    if (!target)
        return 0;
    // CurrentQueue locks the mutex itself when it has to create the queue.
    lock.unlock();
    auto self = CurrentQueue();
    lock.lock();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = w->hwnd;
    sm->message = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = self;
    target->sent.push_back(sm);
    QueueChangedLocked(*target);
    Clock::time_point deadline = timeout == INFINITE
        ? Clock::time_point::max()
        : Clock::now() + std::chrono::milliseconds(timeout);
    if (!WaitServing(
            lock, *self, [&] { return sm->done; }, deadline)) {
        // Given up: the receiver still gets the message, but nobody waits for its answer.
        sm->sender = nullptr;
        if (timedOut)
            *timedOut = true;
        return 0;
    }
    return sm->result;
}

bool PostLocked(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto q = QueueOfLocked(w);
    if (!q)
        return false;
    q->posted.push_back(MSG { w.hwnd, msg, wParam, lParam, GetTickCount(), {} });
    QueueChangedLocked(*q);
    return true;
}

} // namespace glimmora::user

using namespace glimmora::user;

namespace {

bool IsTextMessage(UINT msg)
{
    return msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT;
}

// Posts (notify: sends without waiting) to a window of another process. Text messages carry
// pointers that mean nothing there; a handle of no other process's window fails.
BOOL PostToOtherProcess(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool notify)
{
    if (IsRemoteHandle(hWnd)) {
        if (IsTextMessage(Msg)) {
            SetLastError(ERROR_MESSAGE_SYNC_ONLY);
            return FALSE;
        }
        if (RemotePost(hWnd, Msg, wParam, lParam, notify))
            return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// Routes a send by where the window lives: to another process through RemoteSend, to the calling
// thread by a direct call, to another thread through its queue. HWND_BROADCAST goes to the
// top-level windows in turn and then to other processes; it returns 0 and reports no timeout.
LRESULT SendImpl(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut)
{
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            auto lock = Lock();
            // The list is copied because the sends run unlocked, and a procedure may create or
            // destroy top-level windows meanwhile.
            targets = S().topLevel;
        }
        // The timeout applies to each window separately: with 1000 ms, three silent windows on
        // other threads take about 3000 ms.
        for (HWND h : targets)
            SendImpl(h, Msg, wParam, lParam, timeout, nullptr);
        LRESULT ignored = 0;
        RemoteSend(HWND_BROADCAST, Msg, wParam, lParam, timeout, &ignored, nullptr);
        return 0;
    }
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        lock.unlock();
        LRESULT result = 0;
        if (IsRemoteHandle(hWnd)
            && RemoteSend(hWnd, Msg, wParam, lParam, timeout, &result, timedOut))
            return result;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A direct call uses no queue, so the timeout has no effect here and InSendMessage does not
    // count the call as a send.
    if (w->threadId == GetCurrentThreadId()) {
        lock.unlock();
        return CallProc(hWnd, Msg, wParam, lParam);
    }
    return SendToThreadLocked(lock, w, Msg, wParam, lParam, timeout, timedOut);
}

} // namespace

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return SendImpl(hWnd, Msg, wParam, lParam, INFINITE, nullptr);
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
    UINT uTimeout, PDWORD_PTR lpdwResult)
{
    (void)fuFlags;
    bool timedOut = false;
    LRESULT result = SendImpl(hWnd, Msg, wParam, lParam, uTimeout, &timedOut);
    if (timedOut) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (lpdwResult)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return 1;
}

BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            auto lock = Lock();
            targets = S().topLevel;
        }
        for (HWND h : targets)
            SendNotifyMessage(h, Msg, wParam, lParam);
        RemotePost(HWND_BROADCAST, Msg, wParam, lParam, true);
        return TRUE;
    }
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        lock.unlock();
        return PostToOtherProcess(hWnd, Msg, wParam, lParam, true);
    }
    if (w->threadId == GetCurrentThreadId()) {
        lock.unlock();
        CallProc(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    auto target = QueueOfLocked(*w);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hWnd;
    sm->message = Msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    // With no sender set, completion wakes nobody. The mark makes InSendMessageEx report
    // ISMEX_NOTIFY and ReplyMessage refuse.
    sm->notify = true;
    target->sent.push_back(sm);
    QueueChangedLocked(*target);
    return TRUE;
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        {
            auto lock = Lock();
            for (HWND h : S().topLevel) {
                if (auto w = FindLocked(h))
                    PostLocked(*w, Msg, wParam, lParam);
            }
        }
        RemotePost(HWND_BROADCAST, Msg, wParam, lParam, false);
        return TRUE;
    }
    {
        auto lock = Lock();
        // A window of this process is settled here, whether the post succeeds or fails; only a
        // handle not found here is tried with other processes.
        if (auto w = FindLocked(hWnd)) {
            if (PostLocked(*w, Msg, wParam, lParam))
                return TRUE;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    return PostToOtherProcess(hWnd, Msg, wParam, lParam, false);
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The caller's own queue is created if need be. Another thread must have made its queue
    // already, or the post fails with ERROR_INVALID_THREAD_ID.
    if (idThread == GetCurrentThreadId())
        CurrentQueue();
    auto lock = Lock();
    auto it = S().queues.find(idThread);
    if (it == S().queues.end() || !it->second->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    it->second->posted.push_back(MSG { nullptr, Msg, wParam, lParam, GetTickCount(), {} });
    QueueChangedLocked(*it->second);
    return TRUE;
}

// Sets a flag instead of queuing a message, so posted messages still come first, and a second call
// before the quit is taken only replaces the exit code.
void PostQuitMessage(int nExitCode)
{
    auto q = CurrentQueue();
    auto lock = Lock();
    q->quit = true;
    q->quitCode = nExitCode;
    QueueChangedLocked(*q);
}

BOOL InSendMessage()
{
    return (InSendMessageEx(nullptr) & ISMEX_SEND) ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID lpReserved)
{
    (void)lpReserved;
    auto q = CurrentQueueIfAny();
    if (!q)
        return ISMEX_NOSEND;
    auto lock = Lock();
    if (q->receiving.empty())
        return ISMEX_NOSEND;
    const SentMessage& sm = *q->receiving.back();
    DWORD flags = sm.notify ? ISMEX_NOTIFY : ISMEX_SEND;
    if (sm.done)
        flags |= ISMEX_REPLIED;
    return flags;
}

// Answers the message being served before its procedure returns, which frees the sender to go on.
// It fails when nothing is being served, when an answer was given already, and for a notify send,
// which expects none.
BOOL ReplyMessage(LRESULT lResult)
{
    auto q = CurrentQueueIfAny();
    if (!q)
        return FALSE;
    std::function<void(LRESULT)> onDone;
    {
        auto lock = Lock();
        if (q->receiving.empty())
            return FALSE;
        SentMessage& sm = *q->receiving.back();
        if (sm.done || sm.notify)
            return FALSE;
        sm.result = lResult;
        sm.done = true;
        if (sm.sender)
            sm.sender->cv.notify_all();
        // Moved out under the lock and called without it; ServeOneLocked then finds done set and
        // leaves the callback alone.
        onDone = std::move(sm.onDone);
    }
    if (onDone)
        onDone(lResult);
    return TRUE;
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

// The common loop of GetMessage and PeekMessage: an attempt by TakeLocked, then, if wait is set, a
// sleep until the queue changes or the next timer is due. The lock is not released between the
// failed attempt and the sleep, so no change is missed.
BOOL Retrieve(LPMSG lpMsg, HWND hWnd, UINT lo, UINT hi, bool remove, bool wait)
{
    auto q = CurrentQueue();
    auto lock = Lock();
    for (;;) {
        MSG m {};
        if (TakeLocked(lock, *q, &m, hWnd, lo, hi, remove)) {
            if (remove || m.message != WM_PAINT)
                q->last = m;
            if (lpMsg)
                *lpMsg = m;
            return TRUE;
        }
        if (!wait)
            return FALSE;
        // A procedure run by TakeLocked may have destroyed the filter window; without this test
        // the thread could go on waiting for messages of a window that no longer exists.
        if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !FindLocked(hWnd))
            return -1;
        Clock::time_point next = NextTimerLocked(*q);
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
    // What passes through here is -1, for a filter window that disappeared during the wait. It is
    // not zero, so a loop that tests only for nonzero goes on.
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

// Removes no posted message. Work that was already queued ends the wait at once, as does a timer
// that is due.
BOOL WaitMessage()
{
    auto q = CurrentQueue();
    auto lock = Lock();
    for (;;) {
        // Messages sent to the thread are served here; they end the wait as well.
        if (!q->sent.empty()) {
            glimmora::user::WaitServing(
                lock, *q, [&] { return q->sent.empty(); }, Clock::time_point::max());
            return TRUE;
        }
        if (q->status.load() != 0)
            return TRUE;
        Clock::time_point next = NextTimerLocked(*q);
        if (next <= Clock::now())
            return TRUE;
        if (next == Clock::time_point::max())
            q->cv.wait(lock);
        else
            q->cv.wait_until(lock, next);
    }
}

// Turns a key press into a character message, posted behind what is already queued. Letters,
// unshifted digits, space, Enter, Backspace, Tab and Escape give one; other keys return FALSE. For
// 'A' (0x41) with Shift up, 0x41 - 0x41 + 0x61 gives 0x61, 'a'.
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
    return PostMessage(lpMsg->hwnd, charMsg, ch, lpMsg->lParam);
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
            auto lock = Lock();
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
    // This comes after the timer case because a timer with a procedure needs no window; other
    // messages without one have no procedure to go to.
    if (!lpMsg->hwnd)
        return 0;
    if (lpMsg->message == kDisplayReportMessage)
        return DispatchDisplayReport(*lpMsg);
    // A posted show request is carried out here, on the thread that owns the window, and is not
    // passed to the window procedure.
    if (lpMsg->message == kShowWindowAsyncMessage) {
        if (GetWindowThreadProcessId(lpMsg->hwnd, nullptr) == GetCurrentThreadId())
            ShowWindow(lpMsg->hwnd, static_cast<int>(lpMsg->wParam));
        return 0;
    }
    {
        auto lock = Lock();
        // CallProc would return 0 for a vanished window too, but without setting the error.
        if (!FindLocked(lpMsg->hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// The high word holds the kinds of input that appeared since the last call, the low word those
// present now, both cut to flags. A waiting key (QS_KEY, 0x0001) gives 0x00010001 on the first
// call and 0x00000001 on the next if it is still there.
DWORD GetQueueStatus(UINT flags)
{
    auto q = CurrentQueue();
    auto lock = Lock();
    DWORD now = StatusBitsLocked(*q);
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
    auto lock = Lock();
    return static_cast<DWORD>(MAKELONG(q->last.pt.x, q->last.pt.y));
}

LONG GetMessageTime()
{
    auto q = CurrentQueue();
    auto lock = Lock();
    return static_cast<LONG>(q->last.time);
}

// A key that is down with its toggle on gives 0x8001, which is negative as a SHORT; callers can
// test the sign for down and bit 0 for the toggle.
SHORT GetKeyState(int nVirtKey)
{
    auto q = CurrentQueue();
    auto lock = Lock();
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

// Adds the queue as one more handle after the caller's own, so without MWMO_WAITALL input is
// reported as WAIT_OBJECT_0 + nCount. A due timer gives the same result if the mask asks for
// timers.
DWORD MsgWaitForMultipleObjectsEx(
    DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask, DWORD dwFlags)
{
    // The queue's own handle needs one of the MAXIMUM_WAIT_OBJECTS slots, so nCount has to stay
    // below that limit.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount > 0 && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = CurrentQueue();
    HANDLE input = glimmora::InsertHandle(std::make_shared<QueueInput>(q, dwWakeMask & ~QS_TIMER));
    std::vector<HANDLE> handles(pHandles, pHandles + nCount);
    handles.push_back(input);
    // With no objects there is nothing to wait for in full, so the call becomes a plain wait for
    // input.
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
            // The lock is dropped again before the wait; held across it, it would keep other
            // threads from posting the very input awaited.
            auto lock = Lock();
            wake = std::min(wake, NextTimerLocked(*q));
        }
        Clock::time_point now = Clock::now();
        // Rounded up to whole milliseconds: 0.4 ms left becomes 1 and not 0, which would spin the
        // loop until the time came. A moment already past is held to 0, so the wait only polls.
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
            auto lock = Lock();
            // The wait may have been cut short for a timer. A due one counts as input, although
            // the queue's handle does not signal it.
            if (NextTimerLocked(*q) <= Clock::now()) {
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
