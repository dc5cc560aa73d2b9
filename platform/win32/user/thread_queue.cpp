// platform/win32/user/thread_queue.cpp
//
// Each thread's queue: made on the thread's first call into the layer, its status bits
// (what MsgWaitForMultipleObjects and GetQueueStatus see), and its end with the thread:
// every send still waiting for it is released with 0 and its windows are forgotten. A
// forked child keeps only the forking thread's queue, emptied.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"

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

void QueueChangedLocked(ThreadQueue& q)
{
    DWORD bits = StatusBitsLocked(q);
    q.status.store(bits);
    q.cv.notify_all();
    // Lock order: this layer's lock, then the kernel's state lock (never the other way: the
    // queue's kernel object reads only the atomic bits).
    if (g_msgWaiters.load() > 0)
        KernelStateChanged();
}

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
    return q && q->alive ? q : nullptr;
}

} // namespace glimmora::user
