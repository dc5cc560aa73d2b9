// tests/platform/win32/kernel/wait_test.cpp
//
// WaitForSingleObject / WaitForMultipleObjects: argument errors, wait-any order, wait-all
// atomicity over mixed kinds up to 64 handles, abandoned mutexes in both modes.
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Each test builds its own kernel objects, waits on them with a zero, short or kWaitSafety
// timeout, and where it matters waits on them again, because what a wait consumed shows only in
// the next one. Zero timeouts poll, so their results do not hang on thread timing. Helper threads
// try or own a mutex where the test's own thread cannot stand in, since the owner of a mutex can
// take it again. Tests share no objects and close the handles they made.
constexpr DWORD kWaitSafety = 10000; // ms; only a net against a hang

void CloseAll(const std::vector<HANDLE>& handles)
{
    for (HANDLE h : handles)
        CloseHandle(h);
}

TEST(Wait, BadArgumentsFail)
{
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HMODULE program = GetModuleHandle(nullptr);
    // One entry above the limit of 64. The entries are valid handles and a repeat is fine for
    // wait-any, so the count alone makes this array fail.
    std::vector<HANDLE> many(65, event);
    HANDLE twice[] = { event, event };
    // The signalled event stands first on purpose: a wait-any that stopped at the first ready
    // handle would return WAIT_OBJECT_0 and never notice the bad second one.
    HANDLE withClosed[] = { event, closed };
    HANDLE withModule[] = { event, reinterpret_cast<HANDLE>(program) };
    HANDLE withJunk[] = { event, reinterpret_cast<HANDLE>(UINT_PTR { 0x7FFFFF00 }) };

    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    const Case kCases[] = {
        { "no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER },
        { "65 handles", 65, many.data(), FALSE, ERROR_INVALID_PARAMETER },
        { "null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER },
        { "same object twice in wait-all", 2, twice, TRUE, ERROR_INVALID_PARAMETER },
        { "closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE },
        { "module handle", 2, withModule, FALSE, ERROR_INVALID_HANDLE },
        { "never issued", 2, withJunk, TRUE, ERROR_INVALID_HANDLE },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears the code left by the row before, so a call that fails without setting its own
        // error is caught.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0); // fine for wait-any
    CloseHandle(event);
}

TEST(Wait, AnyReturnsTheLowestSignalledIndexOf64)
{
    std::vector<HANDLE> events;
    for (int i = 0; i < MAXIMUM_WAIT_OBJECTS; ++i)
        events.push_back(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    // Signalled from the highest index down, so answering in signalling order would give 63, 17, 5
    // instead of 5, 17, 63. The events are auto-reset: each wait uses up the one it reports, which
    // uncovers the next and leaves nothing for the wait after the loop.
    SetEvent(events[63]);
    SetEvent(events[17]);
    SetEvent(events[5]);
    const DWORD kExpected[] = { 5, 17, 63 };
    for (DWORD index : kExpected)
        EXPECT_EQ(WaitForMultipleObjects(64, events.data(), FALSE, 0), WAIT_OBJECT_0 + index);
    EXPECT_EQ(
        WaitForMultipleObjects(64, events.data(), FALSE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseAll(events);
}

TEST(Wait, AnyWakesWhenAnotherThreadSignals)
{
    HANDLE events[3];
    for (HANDLE& e : events)
        e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The delay lets the main thread block first in the usual case. If it is late, the event
    // simply stays set until the wait takes it, so the result is the same.
    std::thread setter([&] {
        Sleep(20);
        SetEvent(events[2]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, kWaitSafety), WAIT_OBJECT_0 + 2);
    setter.join();
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST(Wait, AllOverMixedKindsTakesNothingUntilEverythingIsReady)
{
    // 60 manual events, an auto-reset event, a mutex, a finished thread and a held event.
    std::vector<HANDLE> handles;
    // Set manual-reset events stay set through a wait, so these 60 only fill the array: with the
    // four handles below it reaches the limit of 64.
    for (int i = 0; i < 60; ++i)
        handles.push_back(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    HANDLE last = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    handles.insert(handles.end(), { autoEvent, mutex, thread, last });
    ASSERT_EQ(handles.size(), 64u);
    // Once the thread has ended its handle stays signalled, so `last` is the only reason left for
    // the timeouts below.
    ASSERT_EQ(WaitForSingleObject(thread, kWaitSafety), WAIT_OBJECT_0);

    EXPECT_EQ(
        WaitForMultipleObjects(64, handles.data(), TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(
        WaitForMultipleObjects(64, handles.data(), TRUE, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // Nothing was consumed by the failed waits: the auto event is still set, the mutex free.
    DWORD mutexFromOther = 0;
    // Another thread must try the mutex: had the failed waits taken it, this thread would own it
    // and simply get it again. The helper releases it before ending, or the mutex would count as
    // abandoned in the wait that follows.
    std::thread([&] {
        mutexFromOther = WaitForSingleObject(mutex, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(mutexFromOther, WAIT_OBJECT_0);

    std::thread setter([&] {
        Sleep(20);
        SetEvent(last);
    });
    EXPECT_EQ(WaitForMultipleObjects(64, handles.data(), TRUE, kWaitSafety), WAIT_OBJECT_0);
    setter.join();
    // Now everything was taken together: the auto event is reset, the mutex is ours.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread([&] { mutexFromOther = WaitForSingleObject(mutex, 0); }).join();
    EXPECT_EQ(mutexFromOther, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseAll(handles);
}

TEST(Wait, AbandonedMutexIsReportedAtItsIndex)
{
    // `waitAll` is also the initial state of both events. For wait-any they are unset, so only
    // index 2 can answer; for wait-all they are set, so the wait can finish, and its result still
    // names index 2. The ReleaseMutex that follows succeeds only if the wait made this thread the
    // owner.
    for (BOOL waitAll : { FALSE, TRUE }) {
        SCOPED_TRACE(waitAll ? "wait-all" : "wait-any");
        HANDLE quiet = CreateEvent(nullptr, TRUE, waitAll, nullptr); // set only for wait-all
        HANDLE other = CreateEvent(nullptr, TRUE, waitAll, nullptr);
        HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
        std::thread([&] { WaitForSingleObject(mutex, 0); }).join(); // ends owning it
        HANDLE handles[] = { quiet, other, mutex };
        EXPECT_EQ(WaitForMultipleObjects(3, handles, waitAll, kWaitSafety), WAIT_ABANDONED_0 + 2);
        EXPECT_TRUE(ReleaseMutex(mutex));
        for (HANDLE h : handles)
            CloseHandle(h);
    }
}

TEST(Wait, FiniteTimeoutEnds)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Nobody sets the event, so the timeout is the only way out of both waits.
    EXPECT_EQ(WaitForSingleObject(event, 1), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(event, 40), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

} // namespace
