// tests/platform/win32/user/pump_until_test.cpp
//
// The tests' one bounded wait (tests/support): what another thread does ends it whether or not
// a message comes with it, a limit that passes ends it with false, no serving step is handed
// time beyond the limit, and the pump gives each message of the calling thread's queue to the
// loop's own step (TranslateMessage and DispatchMessage, or the caller's), a WM_QUIT included,
// which the default step puts back for the thread's own loop. Here because the pump is the
// user layer's queue seen from a test.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace glimmora::test;
using namespace std::chrono_literals;

namespace {

constexpr UINT kNudge = WM_APP + 21;

TEST(WaitUntil, EndsWhenAnotherThreadMakesTheConditionHold)
{
    std::atomic<bool> set { false };
    std::thread setter([&] { set = true; });
    EXPECT_TRUE(WaitUntil([&] { return set.load(); }));
    setter.join();

    // Already holding: true without a single serving step.
    int served = 0;
    EXPECT_TRUE(WaitUntil([] { return true; }, 0, [&](std::chrono::milliseconds) { ++served; }));
    EXPECT_EQ(served, 0);
}

TEST(WaitUntil, ALimitThatPassesEndsItWithFalseAndNoStepRunsBeyondIt)
{
    struct Case {
        const char* what;
        WaitLimit limit;
    };
    const Case kCases[] = {
        { "none at all", 0 },
        { "milliseconds", DWORD { 25 } },
        { "a duration", 30ms },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int looks = 0;
        std::vector<std::chrono::milliseconds> slices;
        EXPECT_FALSE(WaitUntil([&] { return ++looks < 0; }, c.limit,
            [&](std::chrono::milliseconds slice) {
                slices.push_back(slice);
                std::this_thread::sleep_for(slice);
            }));
        // Looked at before the first step and after the last one.
        EXPECT_EQ(looks, static_cast<int>(slices.size()) + 1);
        for (std::chrono::milliseconds slice : slices) {
            EXPECT_GT(slice.count(), 0);
            EXPECT_LE(slice, kWaitSlice);
            EXPECT_LE(slice, c.limit.ms);
        }
    }
}

TEST(PumpUntil, AMessageFromAnotherThreadIsDispatchedHereAndEndsTheWait)
{
    std::atomic<DWORD> handledOn { 0 };
    TestWindow behaviour;
    behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == kNudge)
            handledOn = GetCurrentThreadId();
        return std::nullopt;
    };
    HWND hwnd = CreateTestWindow("PumpUntilTarget", "", 0, 0, 0, 10, 10, nullptr, 0, &behaviour);
    ASSERT_NE(hwnd, nullptr);
    std::thread poster([hwnd] { PostMessage(hwnd, kNudge, 0, 0); });
    EXPECT_TRUE(PumpUntil([&] { return handledOn.load() != 0; }));
    poster.join();
    EXPECT_EQ(handledOn.load(), GetCurrentThreadId());
    DestroyWindow(hwnd);
}

TEST(PumpUntil, AConditionThatChangesWithoutAMessageIsSeen)
{
    // Nothing is posted: the pump looks at the condition again between short waits. The
    // condition changes once the pump has waited on the empty queue at least once.
    std::atomic<int> looks { 0 };
    std::atomic<bool> set { false };
    std::thread setter([&] {
        WaitUntil([&] { return looks.load() >= 2; });
        set = true;
    });
    EXPECT_TRUE(PumpUntil([&] {
        ++looks;
        return set.load();
    }));
    setter.join();
    EXPECT_GE(looks.load(), 3);
    EXPECT_FALSE(PumpUntil([] { return false; }, 20ms));
}

TEST(PumpUntil, EachMessageGoesToTheLoopsOwnStep)
{
    MessageLog::Get().Clear();
    HWND hwnd = CreateTestWindow("PumpUntilSteps", "", 0, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);

    // The caller's step takes the messages in place of dispatching them.
    PostMessage(hwnd, kNudge, 1, 0);
    std::vector<MSG> taken;
    EXPECT_TRUE(
        PumpUntil([&] { return !taken.empty(); }, kWaitLimit, [&](MSG& m) { taken.push_back(m); }));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, kNudge);
    EXPECT_EQ(MessageLog::Get().Count(hwnd, kNudge), 0u);

    // The default step is a thread's loop: a key press is translated, then dispatched.
    PostMessage(hwnd, WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(PumpUntil([&] { return MessageLog::Get().Count(hwnd, WM_CHAR) == 1; }));
    EXPECT_EQ(MessageLog::Get().Count(hwnd, WM_KEYDOWN), 1u);
    DestroyWindow(hwnd);
}

TEST(PumpUntil, AQuitTakenGoesBackForTheThreadsLoopAndEndsTheTurn)
{
    MessageLog::Get().Clear();
    HWND hwnd = CreateTestWindow("PumpUntilQuit", "", 0, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    MSG m;

    // What was posted runs; the quit, which comes after it, stops the turn and stays queued.
    PostMessage(hwnd, kNudge, 1, 0);
    PostQuitMessage(7);
    PostMessage(hwnd, kNudge, 2, 0);
    EXPECT_TRUE(DispatchQueued());
    EXPECT_EQ(MessageLog::Get().Count(hwnd, kNudge), 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(DispatchQueued()) << "nothing queued, no quit";

    // A loop that ends at WM_QUIT gets it in its own step and takes it.
    PostQuitMessage(3);
    std::vector<UINT> taken;
    EXPECT_TRUE(DispatchQueued([&](MSG& msg) { taken.push_back(msg.message); }));
    EXPECT_EQ(taken, std::vector<UINT> { WM_QUIT });
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // A wait that meets the quit goes on to its limit, the quit kept for the loop.
    PostQuitMessage(5);
    EXPECT_FALSE(PumpUntil([] { return false; }, 30ms));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    DestroyWindow(hwnd);
}

} // namespace
