// platform/win32/user/remote_dispatch.cpp
//
// Remote dispatch: sends to a window of another thread (queued to its owner, the sender
// waiting and serving the sends addressed to its own thread meanwhile), notifications,
// InSendMessage and ReplyMessage, and the hand-over of sends and posts for windows of other
// processes to remote.cpp.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <algorithm>

namespace glimmora::user {

void CompleteLocked(SentMessage& sm, LRESULT result)
{
    if (sm.done)
        return;
    sm.result = result;
    sm.done = true;
    if (sm.sender)
        sm.sender->cv.notify_all();
}

// Serves one sent message of the calling thread (lock held on entry and return).
void ServeOneLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& self)
{
    std::shared_ptr<SentMessage> sm = self.sent.front();
    self.sent.pop_front();
    QueueChangedLocked(self);
    self.receiving.push_back(sm);
    lock.unlock();
    LRESULT result = CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    lock.lock();
    self.receiving.erase(std::find(self.receiving.begin(), self.receiving.end(), sm));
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
        if (deadline == Clock::time_point::max())
            self.cv.wait(lock);
        else if (self.cv.wait_until(lock, deadline) == std::cv_status::timeout && !done()
            && self.sent.empty())
            return false;
    }
}

LRESULT SendToThreadLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Window>& w,
    UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut)
{
    auto target = QueueOfLocked(*w);
    if (!target)
        return 0;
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

} // namespace glimmora::user

using namespace glimmora::user;

namespace {

LRESULT SendImpl(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool* timedOut)
{
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            auto lock = Lock();
            targets = S().topLevel;
        }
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
    sm->notify = true;
    target->sent.push_back(sm);
    QueueChangedLocked(*target);
    return TRUE;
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
        onDone = std::move(sm.onDone);
    }
    if (onDone)
        onDone(lResult);
    return TRUE;
}
