// tests/platform/win32/kernel/console_test.cpp
//
// SetConsoleCtrlHandler: the interrupt and terminate signals reach the handlers on the
// layer's own thread, last installed first, until one takes the event; removing the last
// handler gives the signals back their old actions; when no handler takes an event the
// signal's default action ends the process.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/wait_until.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex g_seen_lock;
std::string g_seen; // one letter per handler call, in call order
std::atomic<DWORD> g_last_event { 99 };
std::atomic<int> g_calls { 0 };
std::thread::id g_handler_thread;

BOOL Record(char who, DWORD event, BOOL result)
{
    {
        std::lock_guard guard(g_seen_lock);
        g_seen += who;
        g_handler_thread = std::this_thread::get_id();
    }
    g_last_event = event;
    ++g_calls;
    return result;
}

BOOL Takes(DWORD event)
{
    return Record('t', event, TRUE);
}
BOOL Passes(DWORD event)
{
    return Record('p', event, FALSE);
}

std::string Seen()
{
    std::lock_guard guard(g_seen_lock);
    return g_seen;
}

bool WaitForCalls(int n)
{
    return glimmora::test::WaitUntil([n] { return g_calls >= n; });
}

TEST(Console, HandlersRunLastFirstUntilOneTakesTheEvent)
{
    ASSERT_TRUE(SetConsoleCtrlHandler(&Takes, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&Passes, TRUE));
    raise(SIGINT);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(Seen(), "pt");
    EXPECT_EQ(g_last_event.load(), static_cast<DWORD>(CTRL_C_EVENT));
    EXPECT_NE(g_handler_thread, std::this_thread::get_id());

    raise(SIGTERM);
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(Seen(), "ptpt");
    EXPECT_EQ(g_last_event.load(), static_cast<DWORD>(CTRL_SHUTDOWN_EVENT));

    EXPECT_TRUE(SetConsoleCtrlHandler(&Passes, FALSE));
    EXPECT_TRUE(SetConsoleCtrlHandler(&Takes, FALSE));
}

TEST(Console, RemovingTheLastHandlerRestoresTheOldActions)
{
    struct sigaction mine { };
    mine.sa_handler = SIG_IGN;
    sigemptyset(&mine.sa_mask);
    struct sigaction before { };
    ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);

    ASSERT_TRUE(SetConsoleCtrlHandler(&Takes, TRUE));
    struct sigaction during { };
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_IGN);
    ASSERT_TRUE(SetConsoleCtrlHandler(&Takes, FALSE));
    struct sigaction after { };
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGINT, &before, nullptr);

    // A null handler, and the removal of one that is not installed, change nothing.
    EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetConsoleCtrlHandler(&Takes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ConsoleDeathTest, AnEventNoHandlerTakesEndsTheProcessByItsSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(&Passes, TRUE);
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
