// tests/support/pump_until.h
//
// The bounded wait of a test thread that owns windows: while it waits it serves its own
// message queue as the thread's loop would, so what other threads send or post to it is
// answered meanwhile. Built on WaitUntil (wait_until.h). A test whose loop differs (a frame
// that sees keys first, a loop that ends at WM_QUIT) passes its own delivery or stop
// condition to these, never a loop of its own. Its own target (glimmora_test_pump), as only
// tests of windows may reach the user layer through it.
#pragma once

#include "platform/win32/user/user.h"
#include "tests/support/wait_until.h"

#include <chrono>
#include <functional>

namespace glimmora::test {

// What a thread's loop does with a message it took.
inline void TranslateAndDispatch(MSG& m)
{
    TranslateMessage(&m);
    DispatchMessage(&m);
}

// Waits at most slice for the calling thread's queue to hold something.
inline void AwaitMessage(std::chrono::milliseconds slice)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(slice.count()), QS_ALLINPUT);
}

// Hands every message the calling thread's queue holds now to deliver, without waiting: what
// a test runs after a step whose messages were posted to its own thread.
inline void DispatchQueued(const std::function<void(MSG&)>& deliver = TranslateAndDispatch)
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        deliver(m);
}

// One turn of the loop: waits at most slice for a message, then hands every message the
// queue holds to deliver.
inline void ServeMessages(std::chrono::milliseconds slice,
    const std::function<void(MSG&)>& deliver = TranslateAndDispatch)
{
    AwaitMessage(slice);
    DispatchQueued(deliver);
}

// Serves the calling thread's queue until done() holds; false when the limit passed first.
// deliver takes each message in place of TranslateMessage and DispatchMessage.
inline bool PumpUntil(
    const std::function<bool()>& done, WaitLimit limit, const std::function<void(MSG&)>& deliver)
{
    return WaitUntil(
        done, limit, [&](std::chrono::milliseconds slice) { ServeMessages(slice, deliver); });
}

inline bool PumpUntil(const std::function<bool()>& done, WaitLimit limit = kWaitLimit)
{
    return PumpUntil(done, limit, TranslateAndDispatch);
}

} // namespace glimmora::test
