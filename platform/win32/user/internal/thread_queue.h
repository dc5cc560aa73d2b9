// platform/win32/user/internal/thread_queue.h
//
// Each thread's message queue, private to the layer: what is sent to the thread and not yet
// answered, what is posted to it, its quit flag, timers, hooks, focus and key state, and the
// functions that queue, serve and wait. The state lock (window_table.h) guards every queue;
// each queue has its own condition variable, waited on with that lock.
#pragma once

#include "platform/win32/user/internal/window_table.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glimmora::user {

using Clock = std::chrono::steady_clock;

// One message sent to a thread and not yet answered.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false; // answered (or given up): the sender may go on
    bool notify = false; // SendNotifyMessage: nobody waits
    std::shared_ptr<ThreadQueue> sender; // woken when done; null when nobody waits
    std::function<void(LRESULT)> onDone; // runs (unlocked) once answered, for remote senders
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

struct Hook {
    HHOOK handle = nullptr;
    HOOKPROC proc = nullptr;
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    std::condition_variable cv; // woken on every change that could end a wait of this thread
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;
    std::vector<std::shared_ptr<SentMessage>> receiving; // sends being served, innermost last
    std::atomic<DWORD> status { 0 }; // QS_* bits of what is queued (timers excepted)
    DWORD seenStatus = 0; // what GetQueueStatus reported last
    std::vector<Hook> cbtHooks; // most recent first
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;
    int cursorCount = 0;
    MSG last {}; // the message retrieved last (GetMessagePos, GetMessageTime)
    BYTE keys[256] {};
};

// Threads inside MsgWaitForMultipleObjects: while there are any, a queue change also wakes
// kernel waits.
extern std::atomic<int> g_msgWaiters;

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of the calling thread if it has one.
std::shared_ptr<ThreadQueue> CurrentQueueIfAny();

// Lock held for these.
std::shared_ptr<ThreadQueue> QueueOfLocked(const Window& w);
// The QS_* bits of what the queue holds (timers excepted).
DWORD StatusBitsLocked(const ThreadQueue& q);
// Wakes the thread and recomputes its status bits (and wakes kernel waits in
// MsgWaitForMultipleObjects once the lock is given up).
void QueueChangedLocked(ThreadQueue& q);

// Posted by ShowWindowAsync to a window of another thread and carried out by DispatchMessage
// on the owning thread (wParam: the show command), never reaching the window procedure. The
// number lies in the range the platform keeps for itself, where no message of ours lives.
constexpr UINT kShowWindowAsyncMessage = 0x03F1;

// Calls the window's procedure (unlocked); 0 when the window is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Completes a send (lock held) and wakes whoever waits for it.
void CompleteLocked(SentMessage& sm, LRESULT result);
// Serves one sent message of the calling thread (lock held on entry and return).
void ServeOneLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& self);

// Waits (lock held on entry and return) until done() or the deadline, serving the messages
// sent to the calling thread meanwhile. Returns false at the deadline.
bool WaitServing(std::unique_lock<std::mutex>& lock, ThreadQueue& self,
    const std::function<bool()>& done, Clock::time_point deadline);

// Sends across threads of this process (lock held; released while waiting).
LRESULT SendToThreadLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& w,
    UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut);

// Posts to a window of this process (lock held).
bool PostLocked(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam);

// Posts (notify: sends without waiting) to a window of another process (unlocked).
BOOL PostToOtherProcess(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool notify);

// A forked child starts with no windows, queues or hot keys of its parent; only the forking
// thread's queue goes on, emptied. Lock held (the fork handlers take it around fork()).
void ResetAfterForkLocked();

} // namespace glimmora::user
