// tests/platform/win32/kernel/fork_wait_test.cpp
//
// Waits in a forked child. All waits of the kernel layer sleep on one condition variable; a
// child forked while other threads of the parent slept on it inherited a copy that still
// counted them, and its first wake-up blocked for ever. The child now starts with its own,
// so it can signal and wait on events, mutexes and named objects as any process can.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What the child does; each step that fails gives its own exit code.
int WaitAndSignalInChild()
{
    alarm(10); // a hang ends the child instead of the test run
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!event || !SetEvent(event) || WaitForSingleObject(event, 2000) != WAIT_OBJECT_0)
        return 10;
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    if (!mutex || WaitForSingleObject(mutex, 2000) != WAIT_OBJECT_0 || !ReleaseMutex(mutex))
        return 11;
    HANDLE named = CreateEvent(nullptr, TRUE, FALSE, "Local\\AfterFork");
    if (!named)
        return 12;
    // A thread of the child signals while the child's main thread sleeps in the wait: the
    // wake-up of a sleeper is what blocked on the copy of the parent's sleepers.
    std::thread signaller([named] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(named);
    });
    const DWORD woke = WaitForSingleObject(named, 5000);
    signaller.join();
    if (woke != WAIT_OBJECT_0)
        return 13;
    HANDLE both[] = { event, mutex };
    SetEvent(event);
    if (WaitForMultipleObjects(2, both, TRUE, 2000) != WAIT_OBJECT_0)
        return 14;
    CloseHandle(named);
    CloseHandle(mutex);
    CloseHandle(event);
    return 0;
}

// The child's exit code, or -1 when it had not ended after `seconds` (it is then killed).
int ReapWithin(pid_t pid, int seconds)
{
    for (int tenths = 0; tenths < seconds * 10; ++tenths) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

#if defined(__SANITIZE_THREAD__)
#define GLIMMORA_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GLIMMORA_UNDER_TSAN 1
#endif
#endif

TEST(ForkWait, ChildWaitsWhileParentThreadsSleptInWaitsAtTheFork)
{
#ifdef GLIMMORA_UNDER_TSAN
    GTEST_SKIP() << "ThreadSanitizer ends a child of a threaded process that starts a thread";
#endif
    // Parent threads asleep in waits (single and multiple) when the fork happens.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE never = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    ASSERT_NE(never, nullptr);
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 4; ++i) {
        sleepers.emplace_back([&, i] {
            if (i % 2)
                WaitForSingleObject(release, INFINITE);
            else {
                HANDLE pair[] = { never, release };
                WaitForMultipleObjects(2, pair, FALSE, INFINITE);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let them fall asleep

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(WaitAndSignalInChild());
        EXPECT_EQ(ReapWithin(pid, 20), 0);
    }

    // The parent's own waits are unharmed by the children.
    SetEvent(release);
    for (std::thread& t : sleepers)
        t.join();
    CloseHandle(never);
    CloseHandle(release);
}

} // namespace
