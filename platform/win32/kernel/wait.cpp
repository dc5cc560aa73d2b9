// platform/win32/kernel/wait.cpp
//
// The wait functions. All objects' signalled states are guarded by the one kernel state lock,
// so a wait tests its whole set under that lock and, for a wait-all, takes every object in
// the same critical section; otherwise it sleeps on the state condition variable until some
// object changes (KernelStateChanged) or, when one of its objects can change behind our back
// (a named mutex freed by another process), until the next poll.
#include "platform/win32/kernel/wait.h"

#include "platform/win32/kernel/system.h"
#include "platform/win32/kernel/thread.h"

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kPollMilliseconds = 5; // how often objects owned elsewhere are re-tried

// One pass over the set under the state lock; WAIT_TIMEOUT when nothing could be taken.
DWORD TryTake(
    std::vector<std::shared_ptr<glimmora::KernelObject>>& objects, bool waitAll, DWORD self)
{
    if (!waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->IsSignalledFor(self)) {
                bool abandoned = objects[i]->AcquireAfterWait(self);
                return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
            }
        }
        return WAIT_TIMEOUT;
    }
    size_t ready = 0;
    while (ready < objects.size() && objects[ready]->IsSignalledFor(self))
        ++ready;
    if (ready < objects.size()) {
        for (size_t i = 0; i < ready; ++i)
            objects[i]->CancelProbe(self);
        return WAIT_TIMEOUT;
    }
    DWORD result = WAIT_OBJECT_0;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->AcquireAfterWait(self) && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return result;
}

} // namespace

DWORD WaitForMultipleObjects(
    DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<glimmora::KernelObject>> objects;
    objects.reserve(nCount);
    bool poll = false;
    for (DWORD i = 0; i < nCount; ++i) {
        std::shared_ptr<glimmora::KernelObject> obj = glimmora::LookupHandle(lpHandles[i]);
        if (!obj || !obj->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (bWaitAll) {
            for (const auto& earlier : objects) {
                if (earlier == obj) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
        poll = poll || obj->NeedsPolling();
        objects.push_back(std::move(obj));
    }

    const DWORD self = GetCurrentThreadId();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    DWORD result;
    {
        auto lock = glimmora::KernelStateLock();
        for (;;) {
            result = TryTake(objects, bWaitAll != FALSE, self);
            if (result != WAIT_TIMEOUT || dwMilliseconds == 0)
                break;
            DWORD sleep = INFINITE;
            if (dwMilliseconds != INFINITE) {
                Clock::time_point now = Clock::now();
                if (now >= deadline)
                    break;
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
                sleep = static_cast<DWORD>(left);
            }
            if (poll && (sleep == INFINITE || sleep > kPollMilliseconds))
                sleep = kPollMilliseconds;
            glimmora::KernelStateWait(lock, sleep);
        }
    }
    objects.clear(); // may end an object's life: outside the state lock
    return result;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}
