// tests/platform/win32/kernel/sync_test.cpp
//
// Handles, events, mutexes (recursion, ownership, abandonment), critical sections and the
// interlocked operations.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks handles, waits and locks through their Win32 calls, with std::thread supplying the
// contention. Each test makes its own objects, so none depends on another having run. A wait with
// a timeout of 0 serves as a probe of an object's state, but on an auto-reset event or a mutex a
// successful probe also takes the signal or the ownership, so the order of probes matters. Plain
// locals written by another thread are read only after that thread has been joined.
constexpr DWORD kSyncSafety = 10000; // ms; only a net against a hang

TEST(HandleTable, HandlesAreSmallNumbersNeverReusedAndClosedOnce)
{
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(first, nullptr);
    // Handle values are multiples of four and fit in 32 bits, which is why the round trip through
    // a DWORD below loses nothing.
    UINT_PTR value = reinterpret_cast<UINT_PTR>(first);
    EXPECT_EQ(value % 4, 0u);
    EXPECT_LE(value, 0xFFFFFFFFu);
    EXPECT_EQ(DwordToHandle(HandleToDword(first)), first);

    ASSERT_TRUE(CloseHandle(first));
    // Cleared so that the code read below can only come from the failed close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // If the closed value came back here, a stale copy of first would silently act on the new
    // event.
    HANDLE second = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // 6 is not a multiple of four, so it cannot be a handle under the rule checked above.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(6))));
    CloseHandle(second);
}

TEST(HandleTable, DuplicateOutlivesTheOriginalAndReachesTheSameObject)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(
        GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    ASSERT_NE(copy, event);
    ASSERT_TRUE(SetEvent(event));
    // The event is manual-reset, so this probe leaves it set, and the timeout further down can
    // only come from the reset.
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);

    HANDLE moved = nullptr;
    ASSERT_TRUE(DuplicateHandle(
        GetCurrentProcess(), event, GetCurrentProcess(), &moved, 0, FALSE, DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(ResetEvent(event)); // the source is gone
    EXPECT_TRUE(ResetEvent(moved));
    // The reset made through moved shows through copy: both still reach one object, which survived
    // the closing of its first handle.
    EXPECT_EQ(WaitForSingleObject(copy, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(copy);
    CloseHandle(moved);
}

TEST(HandleTable, WrongKindIsAnInvalidHandle)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // Both handles are open, so only the mismatch of kind can make these calls fail.
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    CloseHandle(mutex);
}

// Script letters: S = SetEvent, R = ResetEvent, W = a wait succeeds at once, T = it times out.
struct EventCase {
    const char* what;
    BOOL manualReset;
    BOOL initialState;
    // Run from left to right on one event. "TSWT" times out, sets, passes one wait, then times out
    // again because that wait used up the signal.
    const char* script;
};

TEST(Event, AutoAndManualReset)
{
    const EventCase kCases[] = {
        { "auto, starts set: one wait passes", FALSE, TRUE, "WT" },
        { "auto, set then waited", FALSE, FALSE, "TSWT" },
        { "auto, two sets are one signal", FALSE, FALSE, "SSWT" },
        { "auto, reset cancels", FALSE, TRUE, "RT" },
        { "manual, stays set", TRUE, TRUE, "WWW" },
        { "manual, until reset", TRUE, FALSE, "TSWWRTSW" },
    };
    for (const EventCase& c : kCases) {
        SCOPED_TRACE(c.what);
        HANDLE h = CreateEvent(nullptr, c.manualReset, c.initialState, nullptr);
        ASSERT_NE(h, nullptr);
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
            case 'S':
                EXPECT_TRUE(SetEvent(h));
                break;
            case 'R':
                EXPECT_TRUE(ResetEvent(h));
                break;
            case 'W':
                // The streamed offset tells which letter of the script failed, as the same letter
                // can occur several times.
                EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << (p - c.script);
                break;
            case 'T':
                EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT))
                    << (p - c.script);
                break;
            }
        }
        CloseHandle(h);
    }
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> passed { 0 };
    std::vector<std::thread> waiters;
    // A thread need not be waiting yet when the event is set, because the signal stays until some
    // wait takes it.
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, kSyncSafety) == WAIT_OBJECT_0)
                ++passed;
        });
    }
    // Each set is confirmed before the next one. An auto-reset event holds at most one signal, so
    // two sets in a row could merge and leave a waiter to run into its timeout.
    for (int sets = 1; sets <= 3; ++sets) {
        SetEvent(event);
        glimmora::test::WaitUntil([&] { return passed.load() >= sets; });
        // WaitUntil is satisfied by sets or more; the exact comparison also fails if one set has
        // let two waiters through by now.
        EXPECT_EQ(passed.load(), sets);
    }
    for (auto& t : waiters)
        t.join();
    CloseHandle(event);
}

TEST(Mutex, RecursiveOwnershipAndReleaseByOwnerOnly)
{
    // Created already owned, which counts as the first level, so together with the wait below it
    // takes two releases to free it.
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // second level

    // Ownership belongs to a thread, so the probe needs another one; a wait on this thread would
    // only add a level. A probe that gets the mutex gives it back, and released then keeps its
    // initial TRUE.
    auto tryFromOtherThread = [&] {
        DWORD result = 0;
        BOOL released = TRUE;
        std::thread([&] {
            result = WaitForSingleObject(mutex, 0);
            if (result == WAIT_OBJECT_0)
                ReleaseMutex(mutex);
            else
                released = ReleaseMutex(mutex);
        }).join();
        return std::make_pair(result, released);
    };
    auto busy = tryFromOtherThread();
    EXPECT_EQ(busy.first, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(busy.second); // a thread that does not own it cannot release it

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread().first, static_cast<DWORD>(WAIT_TIMEOUT)); // one level left
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread().first, WAIT_OBJECT_0);

    SetLastError(0);
    // Both levels are gone, so even the former owner is refused now.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

// Serves as the entry point for CreateThread and as the callable for std::thread, so both starters
// run the same body.
DWORD TakeMutexAndQuit(LPVOID mutex)
{
    WaitForSingleObject(static_cast<HANDLE>(mutex), kSyncSafety);
    return 0; // ends still owning it
}

TEST(Mutex, OwnerThreadEndingAbandonsIt)
{
    // Threads started here and threads started by anyone else must both be noticed.
    const char* kStarters[] = { "CreateThread", "std::thread" };
    for (const char* starter : kStarters) {
        SCOPED_TRACE(starter);
        HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
        if (std::string(starter) == "CreateThread") {
            HANDLE t = CreateThread(nullptr, 0, TakeMutexAndQuit, mutex, 0, nullptr);
            ASSERT_EQ(WaitForSingleObject(t, kSyncSafety), WAIT_OBJECT_0);
            CloseHandle(t);
        } else {
            std::thread(TakeMutexAndQuit, mutex).join();
        }
        // WAIT_ABANDONED also grants ownership, hence the release that follows. The timeout is not
        // 0, so the test tolerates an abandonment noticed slightly after the thread was joined.
        EXPECT_EQ(WaitForSingleObject(mutex, kSyncSafety), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(mutex)); // the abandoned mutex was taken normally
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // and reported only once
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

TEST(CriticalSection, RecursiveUnderContention)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0; // guarded by cs only
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSection(&cs);
                // With the try below, the depth reaches three, and each level needs its own leave
                // before another thread can enter.
                EnterCriticalSection(&cs);
                // The read and the write stand apart on purpose: if two threads were ever inside
                // together, both could read the same value and one increment would be lost.
                long seen = counter;
                if (TryEnterCriticalSection(&cs)) { // the owner always gets in again
                    counter = seen + 1;
                    LeaveCriticalSection(&cs);
                }
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // 4 threads of 5000 rounds make 20000. A lost increment or a refused recursive try would leave
    // the total short.
    EXPECT_EQ(counter, kThreads * kRounds);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, TryEnterFailsWhileAnotherThreadOwnsAndStrayLeaveIsIgnored)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    BOOL got = TRUE;
    std::thread([&] {
        got = TryEnterCriticalSection(&cs);
        LeaveCriticalSection(&cs); // not the owner: must not unlock it
    }).join();
    EXPECT_FALSE(got);
    BOOL gotAfterStrayLeave = TRUE;
    // Tried from a new thread, because this one owns the section and would simply enter again.
    std::thread([&] { gotAfterStrayLeave = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(gotAfterStrayLeave);
    // A single leave must match the single enter: the stray one may neither unlock the section nor
    // disturb its count.
    LeaveCriticalSection(&cs);
    std::thread([&] {
        got = TryEnterCriticalSection(&cs);
        if (got)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(got);
    DeleteCriticalSection(&cs);
}

// One row: op runs on a variable holding start, must return returned and must leave after behind.
// Increment and decrement return the new value, while the exchange operations return the old one:
// adding -3 to 10 returns 10 and leaves 7.
struct InterlockedCase {
    const char* what;
    LONG start;
    // A plain function pointer is enough because the lambdas capture nothing; the operands are
    // written inside each one.
    LONG (*op)(volatile LONG*);
    LONG returned;
    LONG after;
};

TEST(Interlocked, ResultsAndWrapAround)
{
    const InterlockedCase kCases[] = {
        { "increment", 0, [](volatile LONG* p) { return InterlockedIncrement(p); }, 1, 1 },
        { "increment wraps", INT32_MAX, [](volatile LONG* p) { return InterlockedIncrement(p); },
            INT32_MIN, INT32_MIN },
        { "decrement", 1, [](volatile LONG* p) { return InterlockedDecrement(p); }, 0, 0 },
        { "exchange", 5, [](volatile LONG* p) { return InterlockedExchange(p, 9); }, 5, 9 },
        { "compare-exchange hit", 5,
            [](volatile LONG* p) { return InterlockedCompareExchange(p, 9, 5); }, 5, 9 },
        { "compare-exchange miss", 4,
            [](volatile LONG* p) { return InterlockedCompareExchange(p, 9, 5); }, 4, 4 },
        { "exchange-add", 10, [](volatile LONG* p) { return InterlockedExchangeAdd(p, -3); }, 10,
            7 },
    };
    for (const InterlockedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        volatile LONG value = c.start;
        EXPECT_EQ(c.op(&value), c.returned);
        EXPECT_EQ(value, c.after);
    }
}

TEST(Interlocked, NoLostUpdates)
{
    volatile LONG value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Each round adds 1 + 2 - 1 = 2, so every thread contributes 20000 and the total
                // is 160000. Mixing three operations shows that they are atomic towards each
                // other, not only towards themselves.
                InterlockedIncrement(&value);
                InterlockedExchangeAdd(&value, 2);
                InterlockedDecrement(&value);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(value, 8 * 10000 * 2);
}

} // namespace
