// tests/support/wait_until.h
//
// The one bounded wait of the tests. What another thread or process does is waited for on a
// condition, looked at again and again until it holds or a limit passes; two threads' order is
// never taken for granted. The limit only guards against a hang: CI may run on a busy 2-core
// machine where a step takes seconds, so no test reads speed into it. Serving the calling
// thread's message queue between the looks is pump_until.h's.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace glimmora::test {

// How long a wait may last: milliseconds as the tree counts them (a DWORD), or a duration.
struct WaitLimit {
    template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
    constexpr WaitLimit(Int milliseconds)
        : ms(static_cast<std::chrono::milliseconds::rep>(milliseconds))
    {
    }
    template <class Rep, class Period>
    constexpr WaitLimit(std::chrono::duration<Rep, Period> d)
        : ms(std::chrono::duration_cast<std::chrono::milliseconds>(d))
    {
    }
    std::chrono::milliseconds ms;
};

inline constexpr std::chrono::milliseconds kWaitLimit { 120000 }; // only against a hang, on a loaded machine too
// The longest a serving step runs before done() is looked at again: a condition that changes
// without a message or an event to wake the waiter is still seen soon.
inline constexpr std::chrono::milliseconds kWaitSlice { 10 };
// Between two looks of the plain wait, which has nothing to serve.
inline constexpr std::chrono::milliseconds kWaitNap { 2 };

// Looks at done() until it holds; between two looks serve(slice) waits for whatever arrives
// and handles it, for at most slice (never past the limit). True once done() held; false when
// the limit passed first. done() is looked at before the first serve and after the last one.
inline bool WaitUntil(const std::function<bool()>& done, WaitLimit limit,
    const std::function<void(std::chrono::milliseconds slice)>& serve)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit.ms;
    for (;;) {
        if (done())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        serve(std::min(kWaitSlice, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    }
}

// A look that costs much (a window drawn and saved as a picture, a file read whole) taken at
// most once every interval: a wait looks again whenever a message or a slice has passed, and
// while another thread works that is every few milliseconds, most of them spent looking. What
// the wait waits for comes in its own time; seeing it a little later costs nothing.
inline std::function<bool()> Sparingly(
    std::function<bool()> look, std::chrono::milliseconds interval = std::chrono::milliseconds(100))
{
    using Clock = std::chrono::steady_clock;
    auto next = std::make_shared<Clock::time_point>(Clock::time_point::min());
    return [look = std::move(look), next, interval] {
        const Clock::time_point now = Clock::now();
        if (now < *next)
            return false;
        *next = now + interval;
        return look();
    };
}

// Looks at done() until it holds, sleeping briefly between looks; false when the limit passed
// first.
inline bool WaitUntil(const std::function<bool()>& done, WaitLimit limit = kWaitLimit)
{
    return WaitUntil(done, limit, [](std::chrono::milliseconds slice) {
        std::this_thread::sleep_for(std::min(slice, kWaitNap));
    });
}

} // namespace glimmora::test
