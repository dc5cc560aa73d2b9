// platform/win32/user/timer.cpp
//
// Timers live in the queue of the thread that owns their window (or that made them).
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace glimmora::user {

void KillWindowTimersLocked(HWND hwnd)
{
    for (auto& [id, q] : UserState().queues) {
        std::lock_guard<std::mutex> queueLock(q->mutex);
        auto& timers = q->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                         [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
            timers.end());
    }
}

} // namespace glimmora::user

using namespace glimmora::user;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<ThreadQueue> q;
    if (!hWnd)
        q = CurrentQueue();
    auto lock = Lock();
    if (hWnd) {
        auto w = FindOrFailLocked(hWnd);
        if (!w)
            return 0;
        q = QueueOfLocked(*w);
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    // The state lock stays held: a window destroyed meanwhile would leave a timer behind.
    std::lock_guard<std::mutex> queueLock(q->mutex);
    UINT_PTR id = nIDEvent;
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
        [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (!hWnd && it == q->timers.end()) {
        // A new thread timer gets an id no other thread timer of the thread has.
        for (;;) {
            id = q->nextThreadTimer++;
            if (id == 0)
                continue;
            bool used = std::any_of(q->timers.begin(), q->timers.end(),
                [id](const Timer& t) { return !t.hwnd && t.id == id; });
            if (!used)
                break;
        }
    }
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(uElapse);
    if (it != q->timers.end()) {
        it->interval = uElapse;
        it->proc = lpTimerFunc;
        it->due = due;
    } else {
        q->timers.push_back(Timer { hWnd, id, uElapse, lpTimerFunc, due });
    }
    QueueChanged(*q);
    return hWnd ? (id == 0 ? 1 : id) : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    std::shared_ptr<ThreadQueue> q;
    if (!hWnd)
        q = CurrentQueue();
    auto lock = Lock();
    if (hWnd) {
        auto w = FindLocked(hWnd);
        q = w ? QueueOfLocked(*w) : nullptr;
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    std::lock_guard<std::mutex> queueLock(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
        [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == q->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->timers.erase(it);
    // A WM_TIMER already taken into the posted list would not exist: timers are produced
    // at retrieval, so nothing of this timer is left to deliver.
    QueueChanged(*q);
    return TRUE;
}
