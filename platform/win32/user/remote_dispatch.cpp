// platform/win32/user/remote_dispatch.cpp
//
// Remote dispatch: sends to a window of another thread (queued to its owner, the sender
// waiting and serving the sends addressed to its own thread meanwhile), notifications,
// InSendMessage and ReplyMessage, and the hand-over of sends and posts for windows of other
// processes to remote.cpp.
#include "platform/win32/user/internal/foreign.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace glimmora::user {

namespace {

// The lock that guards a send's state: its sender's queue lock. A notification has no
// sender; only the receiving thread touches its state, so it needs none.
std::unique_lock<std::mutex> SendLock(const SentMessage& sm)
{
    return sm.sender ? std::unique_lock<std::mutex>(sm.sender->mutex)
                     : std::unique_lock<std::mutex>();
}

// The answer reaches the sender (no lock held); false when it was given already or nobody
// waits for it any more.
bool Answer(SentMessage& sm, LRESULT result)
{
    auto lock = SendLock(sm);
    if (sm.state != SendState::Serving)
        return false;
    sm.result = result;
    SetSendState(sm, SendState::Replied);
    if (sm.sender)
        sm.sender->cv.notify_all();
    return true;
}

} // namespace

void AbandonSend(SentMessage& sm)
{
    auto lock = SendLock(sm);
    if (IsSettled(sm.state))
        return;
    sm.result = 0;
    SetSendState(sm, SendState::Abandoned);
    if (sm.sender)
        sm.sender->cv.notify_all();
}

void ServeOne(std::unique_lock<std::mutex>& selfLock, ThreadQueue& self)
{
    GLIMMORA_ASSERT(selfLock.owns_lock() && !self.sent.empty());
    std::shared_ptr<SentMessage> sm = self.sent.front();
    self.sent.pop_front();
    QueueChanged(self);
    selfLock.unlock();
    {
        auto lock = SendLock(*sm);
        // A sender that gave up while the message was queued leaves it abandoned: it is
        // still served, its answer goes nowhere.
        if (sm->state == SendState::Queued)
            SetSendState(*sm, SendState::Serving);
    }
    self.receiving.push_back(sm);
    AssertOwnerState(self);
    LRESULT result = CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    // Nested loops inside the procedure serve and finish their own sends first.
    GLIMMORA_ASSERT(!self.receiving.empty() && self.receiving.back() == sm);
    self.receiving.pop_back();
    Answer(*sm, result);
    selfLock.lock();
}

bool WaitServing(std::unique_lock<std::mutex>& selfLock, ThreadQueue& self,
    const std::function<bool()>& done, Clock::time_point deadline)
{
    for (;;) {
        if (done())
            return true;
        if (!self.sent.empty()) {
            ServeOne(selfLock, self);
            continue;
        }
        if (deadline == Clock::time_point::max())
            self.cv.wait(selfLock);
        else if (self.cv.wait_until(selfLock, deadline) == std::cv_status::timeout && !done()
            && self.sent.empty())
            return false;
    }
}

LRESULT SendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wParam,
    LPARAM lParam, DWORD timeout, bool* timedOut)
{
    auto self = CurrentQueue();
    GLIMMORA_ASSERT(self != target); // a thread's own windows are called, never queued to
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->message = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->sender = self;
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (!target->alive)
            return 0; // the thread ended since its window was found
        target->sent.push_back(sm);
        QueueChanged(*target);
    }
    Clock::time_point deadline = timeout == INFINITE
        ? Clock::time_point::max()
        : Clock::now() + std::chrono::milliseconds(timeout);
    std::unique_lock<std::mutex> selfLock(self->mutex);
    if (!WaitServing(
            selfLock, *self, [&] { return IsSettled(sm->state); }, deadline)) {
        GLIMMORA_ASSERT(!IsSettled(sm->state));
        // Given up: the receiver still gets the message, but nobody waits for its answer.
        SetSendState(*sm, SendState::Abandoned);
        if (timedOut)
            *timedOut = true;
        return 0;
    }
    return sm->result;
}

namespace {

bool IsTextMessage(UINT msg)
{
    return msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT;
}

} // namespace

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
            targets = UserState().topLevel;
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
        // Another program's window answers what the display knows of it.
        if (IsForeignHandle(hWnd))
            return ForeignWindowAnswer(hWnd, Msg, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->threadId == GetCurrentThreadId()) {
        lock.unlock();
        return CallProc(hWnd, Msg, wParam, lParam);
    }
    auto target = QueueOfLocked(*w);
    lock.unlock();
    return target ? SendToThread(target, hWnd, Msg, wParam, lParam, timeout, timedOut) : 0;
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
            targets = UserState().topLevel;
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
    lock.unlock();
    if (target) {
        auto sm = std::make_shared<SentMessage>();
        sm->hwnd = hWnd;
        sm->message = Msg;
        sm->wParam = wParam;
        sm->lParam = lParam;
        sm->notify = true;
        std::lock_guard<std::mutex> targetLock(target->mutex);
        if (target->alive) {
            target->sent.push_back(sm);
            QueueChanged(*target);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL InSendMessage()
{
    return (InSendMessageEx(nullptr) & ISMEX_SEND) ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID lpReserved)
{
    (void)lpReserved;
    auto q = CurrentQueueIfAny();
    if (!q || q->receiving.empty())
        return ISMEX_NOSEND;
    const SentMessage& sm = *q->receiving.back();
    DWORD flags = sm.notify ? ISMEX_NOTIFY : ISMEX_SEND;
    auto lock = SendLock(sm);
    if (sm.state == SendState::Replied)
        flags |= ISMEX_REPLIED;
    return flags;
}

BOOL ReplyMessage(LRESULT lResult)
{
    auto q = CurrentQueueIfAny();
    if (!q || q->receiving.empty())
        return FALSE;
    SentMessage& sm = *q->receiving.back();
    if (sm.notify)
        return FALSE;
    if (Answer(sm, lResult))
        return TRUE;
    // A sender that gave up has nobody to answer; only a second reply fails.
    auto lock = SendLock(sm);
    return sm.state == SendState::Abandoned ? TRUE : FALSE;
}
