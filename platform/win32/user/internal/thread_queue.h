// platform/win32/user/internal/thread_queue.h
//
// Each thread's message queue, private to the layer: what is sent to the thread and not yet
// answered, what is posted to it, its quit flag, timers, hooks and key state, and the
// functions that queue, serve and wait.
//
// Locks. Each queue has its own lock, ThreadQueue::mutex, and its own condition variable,
// waited on with that lock; the process-wide state lock (UserState().mutex, window_table.h) guards
// only the window table and what hangs on it. The order is
//
//     state lock  ->  one queue lock  ->  the kernel's state lock (KernelStateChanged)
//                                    \->  the endpoint lock of remote.cpp
//
// A thread holds at most one queue lock at a time (the fork handlers excepted: they hold the
// state lock first, which keeps everyone else from holding two), and never takes the state
// lock while it holds a queue lock. None of them is held while a window procedure, hook or
// timer procedure runs, nor while a kernel wait or a socket call blocks.
//
// Posting takes the state lock only to find the window's queue, then the queue's lock to
// append. The owning thread moves what was posted into its own list (pending) under its
// lock and then searches, takes and dispatches without it. A send to another thread's
// window appends to the target's queue under the target's lock; the sender waits on its own
// queue with its own lock, and the answer is given under the sender's lock. So two threads
// that send to each other never hold each other's locks.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/internal/window_table.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glimmora::user {

using Clock = std::chrono::steady_clock;

// A message sent to another thread goes through these states (SetSendState checks every
// step):
//
//                 receiver takes it            procedure returns, or ReplyMessage
//     QUEUED -------------------------> SERVING ----------------------------------> REPLIED
//       |                                  |
//       | receiver's thread ends,          | sender gives up (timeout)
//       | or sender gives up (timeout)     |
//       +-----------------> ABANDONED <----+
//
//   QUEUED     in the receiver's sent list (and nowhere else); the sender waits.
//   SERVING    off the list, on the receiver's receiving stack while its procedure runs.
//   REPLIED    result holds the answer; the sender has been woken and goes on with it.
//   ABANDONED  the sender goes on (or went on) with 0 and reads result no more. A message
//              abandoned while queued is still served when its receiver takes it; the answer
//              goes nowhere. The sender cannot end first: it waits until the message is
//              REPLIED or ABANDONED.
//
// REPLIED and ABANDONED are final. Every step is taken with the sender's queue lock held,
// and wakes the sender; a notification has no sender, and only its receiver takes steps.
enum class SendState {
    Queued, // in the receiver's sent list
    Serving, // taken by the receiver, its window procedure runs
    Replied, // answered: result holds the answer, the sender goes on
    Abandoned, // the sender went on without an answer (it gave up, or the receiver ended)
};

// One message sent to another thread. state and result are written with the sender's queue
// lock held (a notification has no sender: only the receiving thread touches them).
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    SendState state = SendState::Queued;
    bool notify = false; // SendNotifyMessage: nobody waits
    std::shared_ptr<ThreadQueue> sender; // woken when answered; null when nobody waits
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

// A thread's queue goes through these states:
//
//      CurrentQueue()                                    the thread ends (QueueHolder)
//     ----------------> OPEN ------------------------------------------------------> CLOSED
//                       |  ^
//     the owner found   |  |  a post, send, quit, paint or status change (QueueChanged:
//     nothing, and      |  |  changes + 1, the condition variable woken)
//     nothing changed   v  |
//     since it looked   ASLEEP
//
//   OPEN     alive; in UserState().queues under its thread id. Any thread appends posts and sends
//            under the lock; only the owner takes from it. status always equals
//            StatusBits() when the lock is free.
//   ASLEEP   OPEN, with the owner blocked on cv: its sent list was empty when it slept.
//   CLOSED   alive false; out of UserState().queues; sent, posted, pending and timers are empty and
//            stay so: PostToQueue and SendToThread check alive under the lock and refuse.
//
// AssertQueueState checks these at each transition.
struct ThreadQueue {
    const DWORD threadId;
    explicit ThreadQueue(DWORD thread)
        : threadId(thread)
    {
    }

    std::mutex mutex; // the queue lock: guards the fields below up to the owner's own ones
    std::condition_variable cv; // woken on every change that could end a wait of this thread
    bool alive = true; // written with the state lock and this lock held; read with either
    std::deque<std::shared_ptr<SentMessage>> sent; // Queued, oldest first
    std::deque<MSG> posted; // appended by any thread; moved into pending by the owner
    DWORD pendingBits = 0; // QS_* bits of pending, kept by the owner
    bool paintPending = false; // a window of the thread waits for WM_PAINT (see PaintChangedLocked)
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;
    std::atomic<DWORD> status { 0 }; // QS_* bits of what is queued (timers excepted)
    std::uint64_t changes = 0; // counts QueueChanged calls: a retrieval that found nothing
                               // sleeps only if nothing changed since it began
    DWORD seenStatus = 0; // what GetQueueStatus reported last
    std::vector<Hook> cbtHooks; // most recent first
    HCURSOR cursor = nullptr;
    int cursorCount = 0;
    MSG last {}; // the message retrieved last (GetMessagePos, GetMessageTime)
    BYTE keys[256] {};

    // The owning thread's own, touched by it alone and so without a lock.
    std::deque<MSG> pending; // posted messages moved out of posted, oldest first
    std::vector<std::shared_ptr<SentMessage>> receiving; // sends being served, innermost last

    // Guarded by the state lock: they name windows, which live in the table.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
};

// Checks the invariants of q's state (queue lock held); nothing in a build without
// assertions.
void AssertQueueState(const ThreadQueue& q);
// Checks what the owner keeps without the lock (called on the owning thread).
void AssertOwnerState(const ThreadQueue& q);
// Moves a send to its next state; GLIMMORA_ASSERT refuses a step the diagram does not have
// (sender's queue lock held, or on the receiving thread for a notification).
void SetSendState(SentMessage& sm, SendState to);
// REPLIED or ABANDONED: the sender no longer waits.
inline bool IsSettled(SendState state)
{
    return state == SendState::Replied || state == SendState::Abandoned;
}

// Threads inside MsgWaitForMultipleObjects: while there are any, a queue change also wakes
// kernel waits.
extern std::atomic<int> g_msgWaiters;

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of the calling thread if it has one.
std::shared_ptr<ThreadQueue> CurrentQueueIfAny();

// The queue of a window's thread while that thread lives (state lock held).
std::shared_ptr<ThreadQueue> QueueOfLocked(const Window& w);

// The QS_* bits of a list of posted messages.
DWORD PostedBits(const std::deque<MSG>& posted);
// The QS_* bits of what the queue holds, timers excepted (queue lock held).
DWORD StatusBits(const ThreadQueue& q);
// Recomputes the status bits and wakes the thread, and kernel waits in
// MsgWaitForMultipleObjects (queue lock held).
void QueueChanged(ThreadQueue& q);
// Brings pendingBits up to date after the owner changed pending (no lock held).
void SetPendingBits(ThreadQueue& q);
// Recomputes whether a window of q's thread waits for WM_PAINT and wakes the thread (state
// lock held, q's lock not held: it is taken inside).
void PaintChangedLocked(ThreadQueue& q);
// What PaintChangedLocked finds when a visible window of q's thread has just been given
// something to paint, without looking at every window (state lock held, q's lock not held).
void PaintPendingLocked(ThreadQueue& q);

// Posted by ShowWindowAsync to a window of another thread and carried out by DispatchMessage
// on the owning thread (wParam: the show command), never reaching the window procedure. The
// number lies in the range the platform keeps for itself, where no message of ours lives.
constexpr UINT kShowWindowAsyncMessage = 0x03F1;

// Calls the window's procedure (no lock held); 0 when the window is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Serves one sent message of the calling thread: self's lock held on entry and return,
// given up while the window procedure runs.
void ServeOne(std::unique_lock<std::mutex>& selfLock, ThreadQueue& self);
// Releases a send whose receiver ended before it answered: the sender goes on with 0 (no
// lock held).
void AbandonSend(SentMessage& sm);

// Waits (self's lock held on entry and return) until done() or the deadline, serving the
// messages sent to the calling thread meanwhile. Returns false at the deadline.
bool WaitServing(std::unique_lock<std::mutex>& selfLock, ThreadQueue& self,
    const std::function<bool()>& done, Clock::time_point deadline);

// Sends to a window (hwnd) of another thread of this process, whose queue is target, and
// waits (no lock held).
LRESULT SendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wParam,
    LPARAM lParam, DWORD timeout, bool* timedOut);

// Appends a posted message to q (no queue lock held; the state lock may be). False when
// q's thread has ended or the window the message is for (if any) has gone.
bool PostToQueue(ThreadQueue& q, const MSG& m, const Window* w);
// Appends count posted messages to q in one step: the owner takes none of them before all
// are there.
bool PostToQueue(ThreadQueue& q, const MSG* messages, size_t count, const Window* w);
// Posts messages to a window of this process in one step (no lock held; their hwnd is
// the caller's to set). False when the window has gone or its thread has ended.
bool PostTogether(HWND hwnd, const std::vector<MSG>& messages);
// MSG::lPrivate: a button press the mouse made (the display's report or automation's
// click), as opposed to one a program posted. Only such a press activates as it leaves the
// queue (MouseActivate).
constexpr DWORD kMsgFromMouse = 0x1;
// A press the mouse made, about to leave the queue (no lock held): unless a window has the
// capture, the window under the pointer gets WM_MOUSEACTIVATE (its top-level window, the
// hit-test code and the press), and the answer decides whether its top-level window is
// activated and whether the press is delivered (false: eaten).
bool MouseActivate(const MSG& press);
// Posts to a window of this process (state lock held).
bool PostLocked(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam);

// Posts (notify: sends without waiting) to a window of another process (no lock held).
BOOL PostToOtherProcess(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, bool notify);

// Fork handlers: every queue lock is taken (after the state lock) before fork() and given
// up after it in both processes. A forked child starts with no windows, queues or hot keys
// of its parent; only the forking thread's queue goes on, emptied (ResetAfterForkLocked).
void LockQueuesForFork();
void UnlockQueuesAfterFork();
void ResetAfterForkLocked();

} // namespace glimmora::user
