// tests/platform/win32/user/message_queue_test.cpp
//
// Queues: the order of retrieval, sends within and across threads (crossing each other,
// released when the receiver ends), notifications, nested loops, the quit message, timers,
// waits that wake on input, and registered messages.
#include "tests/platform/win32/user/test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace glimmora::test;

namespace {

// Numbers from WM_APP upwards are left to applications, so these cannot be mistaken for system
// messages in the log.
constexpr UINT kAppA = WM_APP + 1;
constexpr UINT kAppB = WM_APP + 2;
constexpr UINT kAppC = WM_APP + 3;

// Reduces the log to its message numbers, in logged order, so that a test can compare a whole
// sequence with one vector.
std::vector<UINT> Kinds(const std::vector<LoggedMessage>& log)
{
    std::vector<UINT> out;
    for (const auto& m : log)
        out.push_back(m.message);
    return out;
}

// A thread that owns one window and runs a message loop until WM_QUIT.
class WindowThread {
public:
    // Returns once the worker has made its window, or after ten seconds, so Window() and Id() can
    // be used straight away. The behaviour object is used from the worker thread and has to
    // outlive this object; the tests declare it first for that reason.
    explicit WindowThread(TestWindow* behaviour = nullptr)
    {
        m_ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, behaviour] {
            m_id = GetCurrentThreadId();
            // A window belongs to the thread that creates it, so it is made here and not in the
            // constructor's own thread. That also gives the thread a message queue before m_ready
            // is signalled.
            m_hwnd = CreateTestWindow(
                "WorkerWindow", "worker", 0, 0, 0, 10, 10, nullptr, 0, behaviour);
            SetEvent(m_ready);
            MSG msg;
            // Comparing with 0 ends the loop on WM_QUIT, which gives 0, and also on an error,
            // which gives -1.
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
        });
        WaitForSingleObject(m_ready, 10000);
    }
    // The quit message ends the loop, and the join has to follow it, because the thread uses the
    // members of this object. Only then can the event be closed.
    ~WindowThread()
    {
        PostThreadMessage(m_id, WM_QUIT, 0, 0);
        m_thread.join();
        CloseHandle(m_ready);
    }
    HWND Window() const { return m_hwnd; }
    DWORD Id() const { return m_id; }

private:
    HANDLE m_ready = nullptr;
    std::thread m_thread;
    // Written by the worker and read by the test's thread, hence atomic.
    std::atomic<DWORD> m_id { 0 };
    std::atomic<HWND> m_hwnd { nullptr };
};

class MessageQueueTest : public ::testing::Test {
protected:
    // The log is one object shared by all tests, so each starts by emptying it.
    void SetUp() override { MessageLog::Get().Clear(); }
};

TEST_F(MessageQueueTest, SentBeforePostedInOrderThenPaintThenTimer)
{
    HWND w = CreateTestWindow("OrderWindow", "order", WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_NE(w, nullptr);
    // Creating a visible window logs messages of its own; they are dropped before the sequence
    // under test begins.
    MessageLog::Get().Clear();
    PostMessage(w, kAppA, 1, 0);
    PostMessage(w, kAppB, 2, 0);
    SetTimer(w, 7, 10, nullptr);
    // The send has to come from another thread: a send to a window of the calling thread would
    // call its procedure directly and never be queued.
    std::thread sender([w] { SendMessage(w, kAppC, 3, 0); });
    // Both the send and the timer are in the queue before anything is taken out of it.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_SENDMESSAGE), WAIT_OBJECT_0);
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_TIMER), WAIT_OBJECT_0);
    MSG msg;
    // Four rounds serve five messages. The sent kAppC is run inside PeekMessage and never returned
    // by it, so the first round logs kAppC and then dispatches kAppA. kAppB, the paint and the
    // timer take the other three.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        DispatchMessage(&msg);
    }
    // The sender comes back only after its message was handled, so joining before the loop would
    // hang.
    sender.join();
    KillTimer(w, 7);
    EXPECT_EQ(Kinds(MessageLog::Get().Only({ kAppA, kAppB, kAppC, WM_PAINT, WM_TIMER }, w)),
        (std::vector<UINT> { kAppC, kAppA, kAppB, WM_PAINT, WM_TIMER }));
    DestroyWindow(w);
}

// The queue starts as A, B, C. Taking C by its number leaves A and B, taking the thread message
// leaves A, and A is then seen once without removal and once with it.
TEST_F(MessageQueueTest, FiltersTakeOnlyTheirMessagesAndKeepTheRestInOrder)
{
    HWND w = CreateTestWindow("FilterWindow", "filter", 0, 0, 0, 10, 10);
    PostMessage(w, kAppA, 0, 0);
    PostMessage(nullptr, kAppB, 0, 0); // a thread message
    PostMessage(w, kAppC, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, kAppC, kAppC, PM_REMOVE));
    EXPECT_EQ(msg.message, kAppC);
    // A window handle of -1 selects only messages that belong to no window, so B is returned
    // although A is older.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kAppB);
    EXPECT_EQ(msg.hwnd, nullptr);
    // PM_NOREMOVE leaves the message in place, which is why the next call returns A again.
    ASSERT_TRUE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kAppA);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kAppA);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w);
}

TEST_F(MessageQueueTest, PostQuitMessageEndsTheLoopAfterThePostedMessages)
{
    HWND w = CreateTestWindow("QuitWindow", "quit", 0, 0, 0, 10, 10);
    PostMessage(w, kAppA, 0, 0);
    PostQuitMessage(42);
    PostMessage(w, kAppB, 0, 0); // posted after the quit, still delivered before it
    MSG msg;
    std::vector<UINT> got;
    BOOL result;
    // The messages are collected without being dispatched. GetMessage gives 0 for WM_QUIT and -1
    // for an error, so the check on the result below tells a proper quit from a failure.
    while ((result = GetMessage(&msg, nullptr, 0, 0)) > 0)
        got.push_back(msg.message);
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code given to PostQuitMessage travels in wParam.
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_EQ(got, (std::vector<UINT> { kAppA, kAppB }));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)); // the quit was taken once
    DestroyWindow(w);
}

TEST_F(MessageQueueTest, NestedLoopServesMessagesAndEndsOnItsOwnQuit)
{
    std::vector<std::string> trace;
    TestWindow behaviour;
    behaviour.handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kAppA) {
            trace.push_back("A begins");
            MSG msg;
            // This loop runs inside the handler for A, while the outer loop is still within
            // DispatchMessage. It takes B, C and the last B from the same queue.
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
            trace.push_back("A ends");
            return 0;
        }
        if (m == kAppB) {
            trace.push_back("B");
            return 0;
        }
        if (m == kAppC) {
            trace.push_back("C");
            // The quit is taken by the nested loop, the innermost one running, so it ends that
            // loop and the handler for A can finish.
            PostQuitMessage(0);
            return 0;
        }
        (void)h;
        return std::nullopt;
    };
    HWND w = CreateTestWindow("NestedWindow", "nested", 0, 0, 0, 10, 10, nullptr, 0, &behaviour);
    PostMessage(w, kAppA, 0, 0);
    PostMessage(w, kAppB, 0, 0);
    PostMessage(w, kAppC, 0, 0);
    PostMessage(w, kAppB, 0, 0);
    MSG msg;
    // PeekMessage does not wait, so the outer loop stops by itself when the queue is empty and
    // needs no quit of its own.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    // The quit waits for every posted message, so the nested loop also serves the last B.
    EXPECT_EQ(trace, (std::vector<std::string> { "A begins", "B", "C", "B", "A ends" }));
    DestroyWindow(w);
}

TEST_F(MessageQueueTest, SendAcrossThreadsRunsInTheOwningThreadAndReturnsItsResult)
{
    TestWindow behaviour;
    behaviour.handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == kAppA)
            return static_cast<LRESULT>(wp * 2);
        return std::nullopt;
    };
    WindowThread worker(&behaviour);
    // The handler doubles wParam in the worker thread, so 21 comes back as 42. The thread ids in
    // the log then show where it ran.
    EXPECT_EQ(SendMessage(worker.Window(), kAppA, 21, 0), 42);
    auto log = MessageLog::Get().Only({ kAppA }, worker.Window());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].threadId, worker.Id());
    EXPECT_NE(log[0].threadId, GetCurrentThreadId());
}

// The test thread sends A to the worker, whose handler sends B back to a window of the waiting
// test thread. Unless that thread serves B inside its own SendMessage, each waits for the other. B
// answers 100 and the worker adds 1, which gives 101.
TEST_F(MessageQueueTest, AWaitingSenderServesSendsAddressedToItsOwnThread)
{
    HWND mine = CreateTestWindow("MineWindow", "mine", 0, 0, 0, 10, 10);
    TestWindow behaviour;
    behaviour.handler = [mine](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kAppA)
            return SendMessage(mine, kAppB, 0, 0) + 1; // back into the waiting thread
        return std::nullopt;
    };
    TestWindow answer;
    answer.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return m == kAppB ? std::optional<LRESULT>(100) : std::nullopt;
    };
    // The window was made without a behaviour, so one is attached here through its user data. This
    // has to happen before A is sent, or B would not answer 100.
    SetWindowLongPtr(mine, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));
    WindowThread worker(&behaviour);
    EXPECT_EQ(SendMessage(worker.Window(), kAppA, 0, 0), 101);
    auto log = MessageLog::Get().Only({ kAppB }, mine);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
    DestroyWindow(mine);
}

// A window of another thread is shown by its owner: the caller returns at once even while the
// owner is busy (a synchronous WM_SIZE would wait for it), and the change follows in order.
TEST_F(MessageQueueTest, ShowWindowAsyncQueuesTheChangeToTheOwningThread)
{
    // The events mark three stages: busy says the worker is inside the handler for A, release lets
    // it go on, and done says the later message C arrived.
    HANDLE busy = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    TestWindow behaviour;
    behaviour.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kAppA) {
            SetEvent(busy);
            // The worker retrieves no messages during this wait, which makes it the busy owner the
            // test needs.
            WaitForSingleObject(release, 10000);
            return 0;
        }
        if (m == kAppC) {
            SetEvent(done);
            return 0;
        }
        return std::nullopt;
    };
    WindowThread worker(&behaviour);
    PostMessage(worker.Window(), kAppA, 0, 0);
    ASSERT_EQ(WaitForSingleObject(busy, 10000), WAIT_OBJECT_0);

    EXPECT_TRUE(ShowWindowAsync(worker.Window(), SW_SHOWMINIMIZED));
    // The worker is still held in its handler, so the call above has returned without the window
    // having changed.
    EXPECT_FALSE(IsIconic(worker.Window()));
    // C is posted after the show request and so acts as a marker: when it arrives, the request
    // before it has been carried out.
    PostMessage(worker.Window(), kAppC, 0, 0);
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsIconic(worker.Window()));
    auto sizes = MessageLog::Get().Only({ WM_SIZE }, worker.Window());
    ASSERT_FALSE(sizes.empty());
    // WM_SIZE logged under the worker's id shows that the owner made the change and not the
    // caller.
    EXPECT_EQ(sizes.back().threadId, worker.Id());
    EXPECT_EQ(sizes.back().wParam, static_cast<WPARAM>(SIZE_MINIMIZED));

    EXPECT_FALSE(ShowWindowAsync(nullptr, SW_SHOW));
    for (HANDLE h : { busy, release, done })
        CloseHandle(h);
}

TEST_F(MessageQueueTest, SendsThatCrossEachOtherBothComplete)
{
    // Two threads send to each other's window at the same moment, many times over.
    constexpr int kRounds = 50;
    TestWindow echo;
    // Answers with wParam plus one, so each round has its own expected result: a send of 7 must
    // return 8.
    echo.handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        return m == kAppA ? std::optional<LRESULT>(static_cast<LRESULT>(wp) + 1) : std::nullopt;
    };
    HWND a = CreateTestWindow("CrossA", "a", 0, 0, 0, 10, 10, nullptr, 0, &echo);
    std::atomic<HWND> b { nullptr };
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // go and back reset themselves when a wait takes them, so each signal starts or ends one
    // round. ready and finished stay signalled, as they happen once.
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE back = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> bOk { 0 };
    // Waits for an event while serving the sends addressed to the calling thread.
    auto waitServing = [](HANDLE event) {
        // With one handle, WAIT_OBJECT_0 + 1 means that a send has arrived and the loop goes on.
        // The event itself or a timeout gives another value and ends it.
        while (MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_SENDMESSAGE)
            == WAIT_OBJECT_0 + 1) {
            MSG msg;
            // The peek is there for its side effect: pending sends are run inside it. PM_NOREMOVE
            // leaves posted messages in the queue.
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
    };
    std::thread other([&] {
        b = CreateTestWindow("CrossB", "b", 0, 0, 0, 10, 10, nullptr, 0, &echo);
        SetEvent(ready);
        for (int i = 0; i < kRounds; ++i) {
            waitServing(go);
            if (SendMessage(a, kAppA, static_cast<WPARAM>(i), 0) == i + 1)
                ++bOk;
            SetEvent(back);
        }
        waitServing(finished); // the other thread's last send may still be on its way here
        DestroyWindow(b);
    });
    WaitForSingleObject(ready, 10000);
    int aOk = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Signalled just before this thread's own send, so that both threads are likely to be
        // sending at once. Waiting for back first would stop the two sends from crossing.
        SetEvent(go);
        if (SendMessage(b, kAppA, static_cast<WPARAM>(i), 0) == i + 1)
            ++aOk;
        waitServing(back);
    }
    // Set only after this thread's last send has returned, because the other thread destroys its
    // window as soon as it sees the event.
    SetEvent(finished);
    other.join();
    EXPECT_EQ(aOk, kRounds);
    EXPECT_EQ(bOk.load(), kRounds);
    DestroyWindow(a);
    CloseHandle(ready);
    CloseHandle(go);
    CloseHandle(back);
    CloseHandle(finished);
}

// Threads without windows post to one window while its owner waits in GetMessage: each
// post wakes it, and every poster's messages arrive, each poster's in its order.
TEST_F(MessageQueueTest, PostsFromManyThreadsWakeTheOwnerAndKeepEachPostersOrder)
{
    constexpr int kPosters = 4;
    constexpr int kEach = 200;
    HWND w = CreateTestWindow("PostedTo", "p", 0, 0, 0, 10, 10);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([w, p] {
            // wParam names the poster and lParam counts its messages, which lets the receiver
            // check each poster's order on its own.
            for (int i = 0; i < kEach; ++i)
                PostMessage(w, kAppA, static_cast<WPARAM>(p), i);
        });
    }
    // Holds, for each poster, the number its next message should carry. If poster 2 has delivered
    // 0 and 1, next[2] is 2.
    std::vector<int> next(kPosters, 0);
    int inOrder = 0;
    MSG msg;
    // got grows only for kAppA, so an unrelated message does not use up one of the 800 expected.
    // GetMessage waits whenever the posters fall behind.
    for (int got = 0; got < kPosters * kEach && GetMessage(&msg, nullptr, 0, 0) > 0;) {
        if (msg.message != kAppA)
            continue;
        ++got;
        if (msg.lParam == next[msg.wParam]++)
            ++inOrder;
    }
    for (auto& t : posters)
        t.join();
    EXPECT_EQ(inOrder, kPosters * kEach);
    DestroyWindow(w);
}

// A window destroyed while other threads post to it leaves nothing behind in the queue: a
// post either arrives before the destruction (and goes with the window) or fails.
TEST_F(MessageQueueTest, NoPostOutlivesItsDestroyedWindow)
{
    HWND w = CreateTestWindow("PostedWhileDestroyed", "d", 0, 0, 0, 10, 10);
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p) {
        posters.emplace_back([w] {
            // Each poster goes on until a post is refused, and here that happens only when the
            // window is gone.
            while (PostMessage(w, kAppB, 0, 0)) { }
        });
    }
    MSG msg;
    // Handling up to 100 messages first lets the posters get going, so the destruction falls among
    // live posts.
    for (int i = 0; i < 100 && GetMessage(&msg, nullptr, 0, 0) > 0; ++i)
        DispatchMessage(&msg);
    // Must come before the joins: while the window exists the posts keep succeeding and the
    // threads would not end.
    DestroyWindow(w);
    for (auto& t : posters)
        t.join(); // each ends at its first refused post
    int left = 0;
    // Counts only messages for the destroyed window, so an unrelated one in the queue does not
    // fail the test.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        left += msg.hwnd == w ? 1 : 0;
    EXPECT_EQ(left, 0);
}

TEST_F(MessageQueueTest, DestroyingAWindowDropsItsPostsFromTheQueueStatus)
{
    // Posted and not yet looked at: the posts sit in the queue's shared list when the window
    // goes, and the status bits must forget them with it.
    HWND w = CreateTestWindow("PostedThenDestroyed", "d", 0, 0, 0, 10, 10);
    ASSERT_TRUE(PostMessage(w, kAppB, 0, 0));
    EXPECT_TRUE(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE);
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE, 0u);
    MSG msg;
    // Checks the queue itself as well as its status bits: no message may come out once the window
    // is gone.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AThreadThatEndsReleasesItsWaitingSenders)
{
    std::atomic<HWND> w { nullptr };
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread doomed([&] {
        w = CreateTestWindow("DoomedWindow", "doomed", 0, 0, 0, 10, 10);
        SetEvent(ready);
        // Wait until the send is queued, then end without answering it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_SENDMESSAGE);
    });
    // The handle is written before the event is set, so w can be used from here on.
    WaitForSingleObject(ready, 10000);
    SetLastError(0);
    // The doomed thread never runs the handler. The send returns 0 because the thread ended, and
    // the count of zero below confirms that nothing was handled.
    EXPECT_EQ(SendMessage(w, kAppA, 0, 0), 0);
    // The window goes with its thread, so IsWindow is asked only after the join.
    doomed.join();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(MessageLog::Get().Count(w, kAppA), 0u);
    EXPECT_EQ(SendMessage(w, kAppA, 0, 0), 0); // a window that is gone answers 0 at once
    CloseHandle(ready);
}

TEST_F(MessageQueueTest, SendMessageTimeoutGivesUpOnABusyThread)
{
    std::atomic<HWND> w { nullptr };
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread busy([&] {
        w = CreateTestWindow("BusyWindow", "busy", 0, 0, 0, 10, 10);
        SetEvent(ready);
        WaitForSingleObject(release, 10000); // does not pump
        MSG msg;
        // The send that timed out is still queued for this thread. PeekMessage runs it here,
        // before the window is destroyed.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        DestroyWindow(w);
    });
    WaitForSingleObject(ready, 10000);
    DWORD_PTR result = 7;
    // The busy thread stays blocked until release is set further down, so the 20 milliseconds run
    // out and the call returns 0.
    EXPECT_EQ(SendMessageTimeout(w, kAppA, 0, 0, SMTO_NORMAL, 20, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    SetEvent(release);
    busy.join();
    // Read after the join, when the worker has finished its loop and the log can no longer change
    // for this window.
    EXPECT_EQ(MessageLog::Get().Count(w, kAppA), 1u); // still delivered, nobody waited
    CloseHandle(ready);
    CloseHandle(release);
}

TEST_F(MessageQueueTest, SendNotifyMessageCallsOwnThreadAtOnceAndQueuesForOthers)
{
    HWND mine = CreateTestWindow("NotifyMine", "mine", 0, 0, 0, 10, 10);
    EXPECT_TRUE(SendNotifyMessage(mine, kAppA, 0, 0));
    // No message has been retrieved since the call, so a count of one means the procedure was run
    // directly.
    EXPECT_EQ(MessageLog::Get().Count(mine, kAppA), 1u);

    HANDLE handled = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    TestWindow behaviour;
    behaviour.handler = [handled](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kAppB)
            SetEvent(handled);
        return std::nullopt;
    };
    WindowThread worker(&behaviour);
    EXPECT_TRUE(SendNotifyMessage(worker.Window(), kAppB, 0, 0));
    // For another thread's window the call does not report when the message is handled, so the
    // handler signals an event instead.
    EXPECT_EQ(WaitForSingleObject(handled, 10000), WAIT_OBJECT_0);
    DestroyWindow(mine);
    CloseHandle(handled);
}

TEST_F(MessageQueueTest, WindowsThatAreGoneOrNeverWereRefuseMessages)
{
    HWND gone = CreateTestWindow("GoneWindow", "gone", 0, 0, 0, 10, 10);
    DestroyWindow(gone);
    // Covers a handle that was valid once and two made from numbers that no window was given.
    const HWND bad[] = {
        gone,
        reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x12345)), // a slot nobody holds
        reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7)),
    };
    for (HWND h : bad) {
        // Cleared in every pass, so the error checked below must come from this SendMessage and
        // not from the handle before it.
        SetLastError(0);
        EXPECT_EQ(SendMessage(h, kAppA, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(PostMessage(h, kAppA, 0, 0));
        EXPECT_FALSE(SendNotifyMessage(h, kAppA, 0, 0));
        EXPECT_FALSE(IsWindow(h));
        MSG msg;
        // A bad window handle gives -1 and not 0. A loop that only tests for non-zero would take
        // that for a message.
        EXPECT_EQ(GetMessage(&msg, h, 0, 0), -1);
    }
    EXPECT_EQ(MessageLog::Get().Count(gone, kAppA), 0u);
}

TEST_F(MessageQueueTest, PostThreadMessageReachesAThreadWithAQueueOnly)
{
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes this thread's queue
    EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), kAppA, 5, 6));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A thread message has no window, so DispatchMessage would have no procedure to call for it.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, kAppA);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.lParam, 6);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFF, kAppA, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageQueueTest, TimersFireUntilKilledAndThreadTimersCallTheirProcedure)
{
    HWND w = CreateTestWindow("TimerWindow", "timer", 0, 0, 0, 10, 10);
    EXPECT_EQ(SetTimer(w, 3, 10, nullptr), 3u);
    EXPECT_EQ(SetTimer(w, 4, 30, nullptr), 4u);
    // Timer 3 is killed before any message is retrieved. The second call fails because the timer
    // no longer exists.
    EXPECT_TRUE(KillTimer(w, 3));
    EXPECT_FALSE(KillTimer(w, 3));
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 4u); // the killed timer never fires
    DispatchMessage(&msg);
    // This second WM_TIMER is retrieved but not dispatched, so the window's log holds one timer
    // message, as checked at the end of the test.
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 4u); // it fires again
    KillTimer(w, 4);

    // The callback cannot capture, so the counter is static, and it is reset for repeated runs in
    // one process.
    static std::atomic<int> calls { 0 };
    calls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    // The procedure runs from DispatchMessage, once for each timer message. The condition is
    // tested after every dispatch, so the loop stops at exactly two calls.
    while (calls.load() < 2 && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(KillTimer(nullptr, id));
    // The thread timer went to its procedure, so it added nothing to the window's count.
    EXPECT_EQ(MessageLog::Get().Count(w, WM_TIMER), 1u);
    DestroyWindow(w);
}

// A timer belongs to its window's queue whoever sets it: it fires on the owning thread, and
// the thread that set it can kill it.
TEST_F(MessageQueueTest, ATimerSetFromAnotherThreadFiresOnTheOwningThread)
{
    HANDLE fired = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    TestWindow behaviour;
    behaviour.handler = [fired](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER && wp == 5)
            SetEvent(fired);
        return std::nullopt;
    };
    WindowThread worker(&behaviour);
    // Called from the test's thread for a window of the worker. The event and the logged thread id
    // show that the message went to the worker's loop.
    EXPECT_EQ(SetTimer(worker.Window(), 5, 10, nullptr), 5u);
    ASSERT_EQ(WaitForSingleObject(fired, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(KillTimer(worker.Window(), 5));
    // The second call fails, which confirms that the first one removed the timer although it ran
    // outside the owning thread.
    EXPECT_FALSE(KillTimer(worker.Window(), 5));
    auto log = MessageLog::Get().Only({ WM_TIMER }, worker.Window());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].threadId, worker.Id());
    CloseHandle(fired);
}

TEST_F(MessageQueueTest, APostedTimerMessageNeverCallsAnAddressItCarries)
{
    static std::atomic<int> calls { 0 };
    calls = 0;
    TIMERPROC planted = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
    HWND w = CreateTestWindow("PlantedTimer", "t", 0, 0, 0, 10, 10);
    // WM_TIMER carries a callback address in lParam, but this one was never registered through
    // SetTimer. Dispatching must therefore pass the message to the window procedure and leave the
    // counter at 0.
    PostMessage(w, WM_TIMER, 9, reinterpret_cast<LPARAM>(planted));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(MessageLog::Get().Count(w, WM_TIMER), 1u); // the window got it instead
    DestroyWindow(w);
}

TEST_F(MessageQueueTest, MsgWaitWakesOnObjectsAndOnInput)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A timeout of 0 only polls: the event is not set and no input is waiting, so the call reports
    // a timeout.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT),
        static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread setter([event] { SetEvent(event); });
    // With one handle, the event is reported as WAIT_OBJECT_0 and input as WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    // The event is manual-reset and would stay signalled, so the waits below would return for it
    // instead of for input.
    ResetEvent(event);

    MSG msg;
    // Makes sure this thread has a message queue before the other thread posts to it.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessage(self, kAppA, 0, 0); });
    EXPECT_EQ(
        MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    poster.join();
    // Input of a kind the mask leaves out does not end the wait.
    EXPECT_EQ(
        MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_KEY), static_cast<DWORD>(WAIT_TIMEOUT));
    // The message is still there to be taken: the waits only reported it.
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(event);
}

TEST_F(MessageQueueTest, RegisteredMessagesAreSharedByNameWithoutRegardToCase)
{
    UINT a = RegisterWindowMessage("WM_CORVA_NOTIFICATOR");
    UINT b = RegisterWindowMessage("wm_corva_notificator");
    UINT c = RegisterWindowMessage("WM_CORVA_BOSSKEY");
    // Registered numbers start at this bound, which keeps them apart from the WM_APP range used by
    // the other tests.
    EXPECT_GE(a, FIRST_REGISTERED_MESSAGE);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(MessageQueueTest, InSendMessageAndReplyMessage)
{
    std::atomic<bool> inSend { false };
    HANDLE replied = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    TestWindow behaviour;
    behaviour.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != kAppA)
            return std::nullopt;
        inSend = InSendMessage() != FALSE;
        ReplyMessage(77); // the sender goes on while this handler still runs
        // The handler is held here until the test sets finish. The sender can thus get its answer
        // only from ReplyMessage, not from the handler's return.
        WaitForSingleObject(finish, 10000);
        // The sender already has 77, so this value reaches nobody.
        return 5;
    };
    WindowThread worker(&behaviour);
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessage(worker.Window(), kAppA, 0, 0), 77);
    // The flag is written before ReplyMessage, so it is already set when the send returns.
    EXPECT_TRUE(inSend.load());
    // Lets the handler return, so that the worker can reach its quit message and be joined when
    // the test ends.
    SetEvent(finish);
    CloseHandle(replied);
    CloseHandle(finish);
}

} // namespace
