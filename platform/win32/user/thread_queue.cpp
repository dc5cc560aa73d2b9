// platform/win32/user/thread_queue.cpp
//
// Each thread's queue: made on the thread's first call into the layer, its status bits
// (what MsgWaitForMultipleObjects and GetQueueStatus see), and its end with the thread:
// every send still waiting for it is released with 0 and its windows are forgotten. A
// forked child keeps only the forking thread's queue, emptied.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <unistd.h>

namespace glimmora::user {

std::atomic<int> g_msgWaiters { 0 }; // threads inside MsgWaitForMultipleObjects

namespace {

// Ends the thread's queue when the thread ends (thread_local destructor).
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder();
};
thread_local QueueHolder t_holder;

// The queues whose locks the fork handlers hold (state lock held).
std::vector<std::shared_ptr<ThreadQueue>>& ForkHeld()
{
    static auto* held = new std::vector<std::shared_ptr<ThreadQueue>>;
    return *held;
}

QueueHolder::~QueueHolder()
{
    if (!queue)
        return;
    std::deque<std::shared_ptr<SentMessage>> orphans;
    std::vector<std::shared_ptr<Window>> windows;
    {
        auto lock = Lock();
        {
            std::lock_guard<std::mutex> queueLock(queue->mutex);
            queue->alive = false;
            orphans.swap(queue->sent);
            queue->posted.clear();
            queue->pending.clear(); // the owner's own: this is the owning thread, ending
            queue->pendingBits = 0;
            queue->timers.clear();
            queue->quit = false;
            QueueChanged(*queue);
            AssertQueueState(*queue);
        }
        for (const auto& [value, w] : UserState().windows) {
            if (w->threadId == queue->threadId)
                windows.push_back(w);
        }
        // The thread's windows go without messages: nobody is left to answer them.
        for (auto& w : windows)
            ForgetWindowLocked(w);
        // So do the hot keys it registered without a window.
        auto& keys = UserState().hotKeys;
        for (auto it = keys.begin(); it != keys.end();) {
            if (!it->hwnd && it->threadId == queue->threadId) {
                if (it->lockFd >= 0)
                    close(it->lockFd);
                it = keys.erase(it);
            } else {
                ++it;
            }
        }
        auto it = UserState().queues.find(queue->threadId);
        if (it != UserState().queues.end() && it->second == queue)
            UserState().queues.erase(it);
        PaintChangedLocked(*queue);
    }
    // Every send still waiting for this thread goes on with 0.
    for (auto& sm : orphans)
        AbandonSend(*sm);
    for (auto& w : windows) {
        if (!w->parent && !w->messageOnly)
            display::CurrentDisplay().WindowGone(HandleToDword(w->hwnd));
    }
    queue.reset();
}

} // namespace

DWORD PostedBits(const std::deque<MSG>& posted)
{
    DWORD bits = 0;
    for (const MSG& m : posted) {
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
    return bits;
}

void AssertQueueState(const ThreadQueue& q)
{
#if GLIMMORA_ASSERTIONS
    GLIMMORA_ASSERT(q.status.load() == StatusBits(q));
    if (!q.alive) {
        GLIMMORA_ASSERT(q.sent.empty());
        GLIMMORA_ASSERT(q.posted.empty() && q.pendingBits == 0);
        GLIMMORA_ASSERT(q.timers.empty());
        GLIMMORA_ASSERT(!q.quit);
    }
#else
    (void)q;
#endif
}

void AssertOwnerState(const ThreadQueue& q)
{
#if GLIMMORA_ASSERTIONS
    GLIMMORA_ASSERT(q.threadId == GetCurrentThreadId());
    GLIMMORA_ASSERT(q.alive || q.pending.empty());
    for (const auto& sm : q.receiving)
        GLIMMORA_ASSERT(sm && sm->sender.get() != &q); // a thread never waits for itself
#else
    (void)q;
#endif
}

void SetSendState(SentMessage& sm, SendState to)
{
#if GLIMMORA_ASSERTIONS
    const SendState from = sm.state;
    const bool step
        = (from == SendState::Queued && (to == SendState::Serving || to == SendState::Abandoned))
        || (from == SendState::Serving && (to == SendState::Replied || to == SendState::Abandoned));
    GLIMMORA_ASSERT(step);
    GLIMMORA_ASSERT(sm.notify == !sm.sender); // a notification alone has nobody waiting
#endif
    sm.state = to;
}

DWORD StatusBits(const ThreadQueue& q)
{
    DWORD bits = PostedBits(q.posted) | q.pendingBits;
    if (!q.sent.empty())
        bits |= QS_SENDMESSAGE;
    if (q.quit)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (q.paintPending)
        bits |= QS_PAINT;
    return bits;
}

void QueueChanged(ThreadQueue& q)
{
    q.status.store(StatusBits(q));
    ++q.changes;
    AssertQueueState(q);
    q.cv.notify_all();
    // The queue's kernel object reads only the atomic bits, so the kernel's state lock is
    // taken after this queue's lock and never the other way.
    if (g_msgWaiters.load() > 0)
        KernelStateChanged();
}

void PaintChangedLocked(ThreadQueue& q)
{
    bool paint = false;
    for (const auto& [value, w] : UserState().windows) {
        if (w->threadId == q.threadId && (w->updatePending || w->internalPaint)
            && IsVisibleLocked(*w)) {
            paint = true;
            break;
        }
    }
    std::lock_guard<std::mutex> lock(q.mutex);
    q.paintPending = paint;
    QueueChanged(q);
}

void PaintPendingLocked(ThreadQueue& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    q.paintPending = true;
    QueueChanged(q);
}

void SetPendingBits(ThreadQueue& q)
{
    DWORD bits = PostedBits(q.pending);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (bits != q.pendingBits) {
        q.pendingBits = bits;
        QueueChanged(q);
    }
    AssertQueueState(q);
}

void LockQueuesForFork()
{
    auto& held = ForkHeld();
    for (const auto& [id, q] : UserState().queues) {
        q->mutex.lock();
        held.push_back(q);
    }
}

void UnlockQueuesAfterFork()
{
    auto& held = ForkHeld();
    for (auto& q : held)
        q->mutex.unlock();
    held.clear();
}

void ResetAfterForkLocked()
{
    State& s = UserState();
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
        // Its lock is held by the fork handler.
        q->sent.clear();
        q->posted.clear();
        q->pending.clear();
        q->pendingBits = 0;
        q->paintPending = false;
        q->timers.clear();
        q->receiving.clear();
        q->quit = false;
        q->cbtHooks.clear();
        q->focus = q->active = q->capture = nullptr;
        q->status.store(0);
        AssertQueueState(*q);
        s.queues[q->threadId] = q;
    }
}

std::shared_ptr<ThreadQueue> CurrentQueueIfAny()
{
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (t_holder.queue)
        return t_holder.queue;
    EnsureDisplay();
    auto q = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    {
        auto lock = Lock();
        UserState().queues[q->threadId] = q;
    }
    t_holder.queue = q;
    return q;
}

std::shared_ptr<ThreadQueue> QueueOfLocked(const Window& w)
{
    auto q = w.queue.lock();
    return q && q->alive ? q : nullptr;
}

} // namespace glimmora::user
