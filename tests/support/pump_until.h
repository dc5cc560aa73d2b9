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

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace glimmora::test {

// What a thread's loop does with a message it took. WM_QUIT ends the thread's own loop, which
// a test's pump is not: it goes back to the queue for that loop, as the product's pumps put it
// back (dropped, the thread would never end).
inline void TranslateAndDispatch(MSG& m)
{
    if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
}

// Waits at most slice for the calling thread's queue to hold something.
inline void AwaitMessage(std::chrono::milliseconds slice)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(slice.count()), QS_ALLINPUT);
}

// Hands every message the calling thread's queue holds now to deliver, without waiting: what
// a test runs after a step whose messages were posted to its own thread. It stops at WM_QUIT,
// which deliver gets too (the default one puts it back; a test whose loop ends at WM_QUIT
// takes it): true when it stopped there.
inline bool DispatchQueued(const std::function<void(MSG&)>& deliver = TranslateAndDispatch)
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        const bool quit = m.message == WM_QUIT;
        deliver(m);
        if (quit)
            return true;
    }
    return false;
}

// One turn of the loop: waits at most slice for a message, then hands every message the
// queue holds to deliver. After a WM_QUIT the rest of the slice is slept rather than waited
// on the queue: a quit put back would wake the wait at once, again and again.
inline void ServeMessages(std::chrono::milliseconds slice,
    const std::function<void(MSG&)>& deliver = TranslateAndDispatch)
{
    AwaitMessage(slice);
    if (DispatchQueued(deliver))
        std::this_thread::sleep_for(slice);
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

// A frame made on the test's thread ends the thread's loop as it goes (it posts WM_QUIT). A
// test that goes on with another window on the same thread takes that quit, as the loop of a
// new window's own thread would start without one: left queued, every pump stops at it and
// paints and timers never come. True when there was one.
inline bool TakeQuit()
{
    MSG m;
    bool taken = false;
    while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT)
        taken = true;
    return taken;
}

namespace detail {

// A test is its thread's loop, and ends with it: a WM_QUIT the pumps put back for that loop (a
// frame of the test's thread closed) is taken when the test ends, so that the next test's
// modal loops in the same process do not end at once. Installed by every program that pumps
// through this header.
class TakeLeftQuit : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { TakeQuit(); }
};

inline const bool kTakeLeftQuit = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TakeLeftQuit);
    return true;
}();

} // namespace detail

} // namespace glimmora::test
