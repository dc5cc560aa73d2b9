// tests/platform/win32/kernel/thread_test.cpp
//
// Threads: suspended start, exit codes (returned and ExitThread), priorities, ids, the
// current-thread pseudo handle, and the small system facts (affinity, version, ticks).
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/win32/kernel/child_role.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define GLIMMORA_TEST_LEAK_CHECK 1
#endif
#endif

namespace {

constexpr DWORD kThreadSafety = 10000; // ms; only a net against a hang

std::atomic<bool> g_ran { false };

DWORD RunAndReturn(LPVOID param)
{
    g_ran = true;
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(param));
}

TEST(Thread, CreatedSuspendedRunsOnlyWhenResumed)
{
    g_ran = false;
    DWORD id = 0;
    HANDLE t = CreateThread(
        nullptr, 0, RunAndReturn, reinterpret_cast<LPVOID>(UINT_PTR { 77 }), CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(t), id);

    EXPECT_EQ(WaitForSingleObject(t, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(g_ran.load());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_EQ(ResumeThread(t), 1u);
    ASSERT_EQ(WaitForSingleObject(t, kThreadSafety), WAIT_OBJECT_0);
    EXPECT_TRUE(g_ran.load());
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(ResumeThread(t), 0u); // not suspended any more
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0); // stays signalled
    CloseHandle(t);
}

struct Guard {
    std::atomic<bool>* flag;
    ~Guard() { *flag = true; }
};
std::atomic<bool> g_unwound { false };

void LeaveFromDeepInside(DWORD code)
{
    Guard guard { &g_unwound };
    ExitThread(code);
}

DWORD CallsExitThread(LPVOID)
{
    LeaveFromDeepInside(42);
    return 1; // never reached
}

TEST(Thread, ExitThreadSetsTheCodeAndUnwinds)
{
    g_unwound = false;
    HANDLE t = CreateThread(nullptr, 0, CallsExitThread, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, kThreadSafety), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(g_unwound.load());
    CloseHandle(t);
}

TEST(Thread, HandleOutlivesThreadAndThreadOutlivesHandle)
{
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID e) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(e), kThreadSafety);
            return 5;
        },
        started, 0, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(
        GetCurrentProcess(), t, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(t); // the thread keeps running
    SetEvent(started);
    ASSERT_EQ(WaitForSingleObject(copy, kThreadSafety), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(copy, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(copy);
    CloseHandle(started);
}

// A library's per-thread state, kept under a pthread key: its destructor notes whether the
// ending thread's object was signalled before it ran.
pthread_key_t g_libraryKey;
HANDLE g_ending = nullptr;
std::atomic<int> g_libraryCleanUps { 0 };
std::atomic<bool> g_signalledBeforeCleanUp { false };

void LibraryCleanUp(void*)
{
    g_signalledBeforeCleanUp = WaitForSingleObject(g_ending, 0) == WAIT_OBJECT_0;
    ++g_libraryCleanUps;
}

DWORD UsesTheLibrary(LPVOID leave)
{
    pthread_setspecific(g_libraryKey, &g_libraryKey);
    if (leave)
        ExitThread(3);
    return 3;
}

// A waiter woken before the libraries freed what they keep for the thread could end the
// process first, and that would never be freed.
TEST(Thread, ItsObjectIsSignalledOnlyAfterTheLibrariesPerThreadCleanUp)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "under ThreadSanitizer a thread's end is published before the key "
                    "destructors, which run after its record of the thread has ended";
#endif
#endif
    // A thread ended first makes the layer's own key before the library's, as a library
    // loaded later would: within each round its destructor then comes first.
    HANDLE first = CreateThread(nullptr, 0, RunAndReturn, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(first, kThreadSafety), WAIT_OBJECT_0);
    CloseHandle(first);
    ASSERT_EQ(pthread_key_create(&g_libraryKey, LibraryCleanUp), 0);
    for (bool leave : { false, true }) {
        g_libraryCleanUps = 0;
        g_signalledBeforeCleanUp = false;
        HANDLE t = CreateThread(nullptr, 0, UsesTheLibrary,
            leave ? reinterpret_cast<LPVOID>(UINT_PTR { 1 }) : nullptr, CREATE_SUSPENDED, nullptr);
        ASSERT_NE(t, nullptr);
        g_ending = t;
        ResumeThread(t);
        ASSERT_EQ(WaitForSingleObject(t, kThreadSafety), WAIT_OBJECT_0);
        EXPECT_EQ(g_libraryCleanUps.load(), 1) << (leave ? "ExitThread" : "returned");
        EXPECT_FALSE(g_signalledBeforeCleanUp.load()) << (leave ? "ExitThread" : "returned");
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, 3u);
        CloseHandle(t);
    }
    pthread_key_delete(g_libraryKey);
}

#ifdef GLIMMORA_TEST_LEAK_CHECK
// A library's key whose clean-up holds the thread in the last round of key destructors, after
// the sanitizer's own destructor has ended its record of the thread.
pthread_key_t g_lateKey;
sem_t g_inLastRound;
sem_t g_letGo;

void LateCleanUp(void* value)
{
    auto round = reinterpret_cast<uintptr_t>(value);
    if (round < PTHREAD_DESTRUCTOR_ITERATIONS) {
        pthread_setspecific(g_lateKey, reinterpret_cast<void*>(round + 1));
        return;
    }
    sem_post(&g_inLastRound);
    while (sem_wait(&g_letGo) != 0) { }
}

DWORD UsesTheLateLibrary(LPVOID)
{
    pthread_setspecific(g_lateKey, reinterpret_cast<void*>(uintptr_t { 1 }));
    return 0;
}

// Role "ending-thread": the process checks for leaks while a thread of its own, nobody
// waiting for it (as a window's thread left to end on its own), is in its last round of
// clean-up. Played before main(), before any thread of the layer has ended, so that the
// library's key comes before the layer's own and in the last round runs between the
// sanitizer's destructor and the layer's. Exit 0 = nothing leaked.
int EndingThreadRole()
{
    sem_init(&g_inLastRound, 0, 0);
    sem_init(&g_letGo, 0, 0);
    if (pthread_key_create(&g_lateKey, LateCleanUp) != 0)
        return 2;
    // Made from a thread that is gone by the check, so no stale copy of the thread object's
    // address left on a live stack hides what the check should find.
    bool made = false;
    std::thread([&made] {
        HANDLE t = CreateThread(nullptr, 0, UsesTheLateLibrary, nullptr, 0, nullptr);
        made = t != nullptr;
        CloseHandle(t);
    }).join();
    if (!made)
        return 2;
    while (sem_wait(&g_inLastRound) != 0) { }
    int leaked = __lsan_do_recoverable_leak_check();
    sem_post(&g_letGo);
    return leaked ? 1 : 0;
}

[[maybe_unused]] const int g_endingThreadRole = [] {
    const char* role = glimmora::test::RequestedRole();
    if (role && std::string(role) == "ending-thread")
        _exit(EndingThreadRole());
    return 0;
}();
#endif

// The process may end while a thread of its own is still in its last round of clean-up, where
// the leak checker no longer looks at the thread's own storage: what the thread's end still
// holds must be found from elsewhere, not reported as leaked.
TEST(Thread, AProcessEndingWhileAThreadEndsFindsNothingLeaked)
{
#ifndef GLIMMORA_TEST_LEAK_CHECK
    GTEST_SKIP() << "the leak checker runs only with AddressSanitizer";
#else
    EXPECT_EQ(glimmora::test::RunRole("ending-thread", ""), 0);
#endif
}

TEST(Thread, PrioritiesAreKept)
{
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
    const int kValid[] = { THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST,
        THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
        THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL };
    for (int p : kValid) {
        EXPECT_TRUE(SetThreadPriority(t, p)) << p;
        EXPECT_EQ(GetThreadPriority(t), p);
    }
    SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL);
    for (int bad : { 3, -3, 16, 1000 }) {
        EXPECT_FALSE(SetThreadPriority(t, bad)) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_FALSE(GetExitCodeThread(event, nullptr));
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ResumeThread(t);
    WaitForSingleObject(t, kThreadSafety);
    CloseHandle(t);
    CloseHandle(event);
}

// Below normal, a thread gets a smaller share of the processor: its own nice value, set
// before it first runs when it was made suspended, and at once when it already runs.
TEST(Thread, PrioritiesBelowNormalLowerTheThreadsShare)
{
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (base >= 19)
        GTEST_SKIP() << "the process already runs at the lowest share";
    struct Seen {
        HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> first { -100 }, second { -100 };
    } seen;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Seen*>(p);
            s->first = getpriority(PRIO_PROCESS, 0);
            WaitForSingleObject(s->go, INFINITE);
            s->second = getpriority(PRIO_PROCESS, 0);
            return 0;
        },
        &seen, CREATE_SUSPENDED, nullptr);
    ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    ResumeThread(t);
    ASSERT_TRUE(glimmora::test::WaitUntil([&] { return seen.first != -100; }));
    EXPECT_GT(seen.first.load(), base);
    ASSERT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
    SetEvent(seen.go);
    ASSERT_EQ(WaitForSingleObject(t, kThreadSafety), WAIT_OBJECT_0);
    EXPECT_EQ(seen.second.load(), 19);
    // The caller's own share is left as it was.
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);
    CloseHandle(t);
    CloseHandle(seen.go);
}

TEST(Thread, IdsAreSmallStableAndDistinct)
{
    DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::set<DWORD> ids { mine };
    for (int i = 0; i < 8; ++i) {
        DWORD other = 0;
        std::thread([&] { other = GetCurrentThreadId(); }).join();
        EXPECT_LT(other, 1u << 20);
        EXPECT_TRUE(ids.insert(other).second) << other;
    }
}

TEST(Thread, PseudoHandleDuplicatesIntoARealOneSignalledAtTheEnd)
{
    HANDLE real = nullptr;
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        // Published with one atomic store: the main thread polls for it.
        HANDLE mine = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mine, 0,
            FALSE, DUPLICATE_SAME_ACCESS);
        __atomic_store_n(&real, mine, __ATOMIC_RELEASE);
        WaitForSingleObject(go, kThreadSafety);
    });
    while (!__atomic_load_n(&real, __ATOMIC_ACQUIRE))
        Sleep(1);
    EXPECT_EQ(WaitForSingleObject(real, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(go);
    worker.join();
    EXPECT_EQ(WaitForSingleObject(real, kThreadSafety), WAIT_OBJECT_0);
    CloseHandle(real);
    CloseHandle(go);
}

TEST(System, AffinityPinsTheCallerAndLaterThreads)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (first < 64 && !CPU_ISSET(first, &allowed))
        ++first;
    ASSERT_LT(first, 64);

    // Done on a thread of its own so the test's main thread keeps all its CPUs.
    std::thread([&] {
        EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // A process started on some CPUs (taskset -c 2-7) is never moved onto another, not
        // even by a program that asks for the first processor of the machine.
        DWORD_PTR process = 0, system = 0;
        ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
        EXPECT_EQ(system & (DWORD_PTR { 1 } << first), DWORD_PTR { 1 } << first);
        if (first > 0) {
            EXPECT_EQ(system & 1, DWORD_PTR { 0 });
            EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 1));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            cpu_set_t still;
            sched_getaffinity(0, sizeof still, &still);
            EXPECT_TRUE(CPU_EQUAL(&still, &allowed));
        }
        ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR { 1 } << first));
        int count = -1;
        std::thread([&] {
            cpu_set_t now;
            sched_getaffinity(0, sizeof now, &now);
            count = CPU_COUNT(&now);
            EXPECT_TRUE(CPU_ISSET(first, &now));
        }).join();
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
        EXPECT_EQ(process, DWORD_PTR { 1 } << first);
    }).join();
}

TEST(System, VersionTicksAndProcess)
{
    OSVERSIONINFO info {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    info.dwOSVersionInfoSize = 4;
    EXPECT_FALSE(GetVersionEx(&info));

    DWORD before = GetTickCount();
    Sleep(20);
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - before), 20u); // modular: survives a wrap

    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    EXPECT_FALSE(SetProcessAffinityMask(reinterpret_cast<HANDLE>(UINT_PTR { 8 }), 1));
}

TEST(System, MemoryStatusMeasuresThePhysicalMemory)
{
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    // The record's size is the caller's promise of its layout.
    MEMORYSTATUSEX wrong {};
    wrong.dwLength = sizeof(wrong) - 8;
    EXPECT_FALSE(GlobalMemoryStatusEx(&wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

TEST(System, EnvironmentVariablesAreReadWithTheirSize)
{
    ASSERT_EQ(setenv("GLIMMORA_TEST_VALUE", "pictures", 1), 0);
    char buf[16] = "";
    EXPECT_EQ(GetEnvironmentVariable("GLIMMORA_TEST_VALUE", buf, sizeof buf), 8u);
    EXPECT_STREQ(buf, "pictures");
    // Too small or no buffer: the size needed with the terminator, the buffer untouched.
    char small[8] = "x";
    EXPECT_EQ(GetEnvironmentVariable("GLIMMORA_TEST_VALUE", small, sizeof small), 9u);
    EXPECT_STREQ(small, "x");
    EXPECT_EQ(GetEnvironmentVariable("GLIMMORA_TEST_VALUE", nullptr, 0), 9u);
    ASSERT_EQ(setenv("GLIMMORA_TEST_VALUE", "", 1), 0);
    EXPECT_EQ(GetEnvironmentVariable("GLIMMORA_TEST_VALUE", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");

    unsetenv("GLIMMORA_TEST_VALUE");
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariable("GLIMMORA_TEST_VALUE", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_EQ(GetEnvironmentVariable("", buf, sizeof buf), 0u);
    EXPECT_EQ(GetEnvironmentVariable(nullptr, buf, sizeof buf), 0u);
}

TEST(System, LastErrorIsPerThread)
{
    SetLastError(1234);
    DWORD seen = 0;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(99);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(System, MulDivRoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit)
{
    struct Case {
        int number, numerator, denominator, want;
    };
    const Case cases[] = {
        { 10, 3, 4, 8 }, // 7.5 -> 8
        { -10, 3, 4, -8 },
        { 10, -3, 4, -8 },
        { 10, 3, -4, -8 },
        { -10, -3, -4, -8 },
        { 7, 1, 3, 2 },
        { 100, 200, 100, 200 },
        { 0x40000000, 4, 2, -1 }, // 2^31 does not fit
        { -0x40000000, 4, 2, INT32_MIN },
        { 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF },
        { 5, 5, 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.want)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace
