// tests/platform/win32/user/cross_process_test.cpp
//
// Windows of two processes: lookup by class, WM_COPYDATA with its data, sends that are
// answered while the sender serves its own thread, a sender released when the other
// process ends, broadcasts to the top-level windows of both, registered messages and hot
// keys shared by all processes of the user. The second process is the test program started
// again in a child role.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace glimmora::test;

namespace {

// Starts the test program a second time in a named role and lets windows of the two processes work
// on each other. The parent's window handle travels to the role as text, and the role reports
// through its exit code, where 0 is success except for the role that returns a message number. The
// parent has to keep pumping while the child runs, because the child's sends are answered on the
// parent's thread; Child::Wait does that. Roles whose windows the parent must reach post kReady
// once those exist. The message numbers agree because both processes run the same program.
constexpr UINT kReady = WM_APP + 50; // child -> parent: wParam the child's window
constexpr UINT kPing = WM_APP + 51;
constexpr UINT kPong = WM_APP + 52;
constexpr UINT kBroadcast = WM_APP + 53;
constexpr UINT kSentBroadcast = WM_APP + 54;

// A child process playing a role while the calling thread keeps its message loop going; a
// helper thread only waits for the child's end and wakes the loop.
class Child {
public:
    Child(const std::string& role, const std::string& arg)
    {
        DWORD parent = GetCurrentThreadId();
        MSG msg;
        // Peeking gives this thread a message queue before the helper thread can post to it;
        // PM_NOREMOVE leaves waiting messages in place.
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        int pid = StartChildRole(role, arg);
        m_thread = std::thread([this, parent, pid] {
            // A negative pid means that the child did not start, so there is nothing to wait for
            // and the result is -1.
            m_result = pid < 0 ? -1 : WaitForChild(pid);
            // Set after the result, so whoever sees m_done also reads the final exit code.
            m_done = true;
            // WM_NULL does nothing in itself. It wakes the parent's loop, which then tests m_done
            // again.
            PostThreadMessage(parent, WM_NULL, 0, 0);
        });
    }
    ~Child()
    {
        // A failed ASSERT can leave the test without a call to Wait. Destroying a thread that has
        // not been joined would end the whole program.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Pumps the caller's messages until the child has ended; its exit code.
    int Wait()
    {
        // Longer than the 20 seconds a role waits, so a role that gives up ends first and its exit
        // code still gets here.
        PumpUntil([this] { return m_done.load(); }, 30000);
        // Waits for the helper even if the pumping ran out of time, so the result is final and the
        // destructor has nothing left to join.
        m_thread.join();
        return m_result;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done { false };
    std::atomic<int> m_result { -1 };
};

std::string Arg(HWND hwnd, DWORD extra = 0)
{
    // The handle is written as a 32-bit number, then a space and the extra value: window 65538
    // with extra 4321 gives "65538 4321".
    return std::to_string(HandleToDword(hwnd)) + " " + std::to_string(extra);
}

HWND ArgWindow(const std::string& arg)
{
    // stoul stops at the space, so this reads the first number only.
    return DwordToHandle<HWND>(static_cast<DWORD>(std::stoul(arg)));
}

DWORD ArgExtra(const std::string& arg)
{
    return static_cast<DWORD>(std::stoul(arg.substr(arg.find(' ') + 1)));
}

std::string Payload()
{
    // Both processes build the same bytes, so the expected data needs no second way across. The
    // pattern runs 3, 10, 17 and so on and passes through all 256 byte values, zero included,
    // which would show up a copy that stops at a terminator.
    std::string payload(100000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + 3);
    return payload;
}

// In a child: pumps until pred holds (false after the guard time).
bool ChildPump(const std::function<bool()>& pred)
{
    return PumpUntil(pred, 20000);
}

// --- The child's roles -----------------------------------------------------------------------

int CopyDataRole(const std::string& arg)
{
    HWND m = ArgWindow(arg);
    HWND found = FindWindow("CorvaMasterWindow", nullptr);
    if (found != m)
        return 2; // the handle names the same window in both processes
    // The parent passed its own process id as the extra value, so the owner reported for the
    // window can be compared with it. The window was created without WS_VISIBLE and must be seen
    // as hidden from here too.
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    if (pid != ArgExtra(arg) || !IsWindow(found) || IsWindowVisible(found))
        return 3;
    // The length returned leaves out the terminator: "CorvaMasterWindow" has 17 characters.
    char cls[64];
    if (GetClassName(found, cls, sizeof cls) != 17)
        return 4;
    std::string payload = Payload();
    // The pointer means something only in this process, so the bytes themselves have to be carried
    // over. SendMessage returns after the receiver has answered, which keeps the payload alive
    // long enough; 1234 is the answer of the parent's handler.
    COPYDATASTRUCT cds { 147, static_cast<DWORD>(payload.size()), payload.data() };
    if (SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 1234)
        return 5;
    return 0;
}
GLIMMORA_CHILD_ROLE(copy_data, CopyDataRole);

int PingRole(const std::string& arg)
{
    HWND m = ArgWindow(arg);
    TestWindow behaviour;
    // The parent is still waiting for the answer to kPing when kPong is sent to it. Unless a
    // waiting sender handles incoming sends, both sides would wait for each other.
    behaviour.handler = [m](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == kPing)
            return SendMessage(m, kPong, 0, 0) + 1; // back to the waiting sender
        return std::nullopt;
    };
    HWND mine = CreateTestWindow("PingChild", "child", 0, 0, 0, 10, 10, nullptr, 0, &behaviour);
    // Posted rather than sent, so the child goes straight on to the loop that will answer kPing.
    // That loop ends when the parent has the window closed.
    PostMessage(m, kReady, reinterpret_cast<WPARAM>(mine), 0);
    return ChildPump([mine] { return !IsWindow(mine); }) ? 0 : 1;
}
GLIMMORA_CHILD_ROLE(ping, PingRole);

int DyingRole(const std::string& arg)
{
    HWND mine = CreateTestWindow("DyingChild", "child", 0, 0, 0, 10, 10);
    // The wait that follows has no handles, so WAIT_OBJECT_0 means that a sent message is there.
    // Waiting does not run the message, and returning then ends the process with the send
    // unanswered.
    PostMessage(ArgWindow(arg), kReady, reinterpret_cast<WPARAM>(mine), 0);
    // End as soon as the send has arrived, without answering it.
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_SENDMESSAGE) == WAIT_OBJECT_0 ? 0
                                                                                                : 1;
}
GLIMMORA_CHILD_ROLE(dying, DyingRole);

int BroadcastRole(const std::string& arg)
{
    HWND b1 = CreateTestWindow("BroadcastB", "b1", 0, 0, 0, 10, 10);
    HWND b2 = CreateTestWindow("BroadcastB", "b2", 0, 0, 0, 10, 10);
    PostMessage(ArgWindow(arg), kReady, 0, 0);
    auto& log = MessageLog::Get();
    // The counts must be exactly one at the same time. A window reached twice, or not at all,
    // keeps the condition false until the time runs out.
    bool all = ChildPump([&] {
        return log.Count(b1, kBroadcast) == 1 && log.Count(b2, kBroadcast) == 1
            && log.Count(b1, kSentBroadcast) == 1 && log.Count(b2, kSentBroadcast) == 1;
    });
    return all ? 0 : 1;
}
GLIMMORA_CHILD_ROLE(broadcast, BroadcastRole);

// Sends what another process must not be able to make this one act on.
int HostileRole(const std::string& arg)
{
    HWND m = ArgWindow(arg);
    // The lParam of WM_NOTIFY is a pointer, and one from this process means nothing in the other.
    // A refused send returns 0.
    if (SendMessage(m, WM_NOTIFY, 1, 0x1234) != 0)
        return 1;
    // A refused post returns FALSE, so success of either one is a failure of the test.
    if (PostMessage(m, WM_TIMER, 1, 0x1234) || PostMessage(m, WM_DRAWITEM, 1, 0x1234))
        return 2;
    // The counterpart: a private message with plain numbers gets through, 3 * 10 + 4 = 34. The
    // refusals above therefore concern the messages, not the sender.
    if (SendMessage(m, WM_USER + 7, 3, 4) != 34)
        return 3;
    return 0;
}
GLIMMORA_CHILD_ROLE(hostile, HostileRole);

// Becomes another user and asks about the parent's window: a process of another user is not
// answered, even when the folders on the way let it reach the socket.
int OtherUserRole(const std::string& arg)
{
    HWND m = ArgWindow(arg);
    if (SendMessage(m, WM_USER + 7, 1, 2) != 12)
        return 1; // as the same user the window answers
    // The group is changed first, because after giving up root the process may no longer change
    // it.
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return 2;
    // Changing the user clears the dumpable flag, and without it the process cannot be traced.
    prctl(PR_SET_DUMPABLE, 1); // the leak checker traces its own process at exit
    // The window would answer 34, so 0 means that the message was not served.
    if (SendMessage(m, WM_USER + 7, 3, 4) != 0)
        return 3;
    return 0;
}
GLIMMORA_CHILD_ROLE(other_user, OtherUserRole);

int RegisterRole(const std::string&)
{
    // An exit code has room for 0 to 255 only, so the role returns the distance from the first
    // registered number; 255 stands for failure.
    UINT n = RegisterWindowMessage("KDX_CHANGER_SYNC_MESSAGE");
    return n >= FIRST_REGISTERED_MESSAGE ? static_cast<int>(n - FIRST_REGISTERED_MESSAGE) : 255;
}
GLIMMORA_CHILD_ROLE(register_message, RegisterRole);

int HotKeyRole(const std::string& arg)
{
    HWND mine = CreateTestWindow("HotKeyOther", "other", 0, 0, 0, 10, 10);
    // Nothing is unregistered here: the process ends right after, and its hot key goes with it.
    // For "taken" the failure must also carry the right error, so that a refusal for another
    // reason does not pass.
    bool registered = RegisterHotKey(mine, 1, MOD_CONTROL, VK_F12) != FALSE;
    if (arg == "taken")
        return !registered && GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? 0 : 1;
    return registered ? 0 : 1;
}
GLIMMORA_CHILD_ROLE(hot_key, HotKeyRole);

// The log belongs to this process, and the child fills its own. Counts read in these tests
// therefore tell what reached the parent's windows.
class CrossProcessTest : public ::testing::Test {
protected:
    void SetUp() override { MessageLog::Get().Clear(); }
};

TEST_F(CrossProcessTest, FindWindowAndCopyDataReachTheOtherProcessIntact)
{
    std::string received;
    ULONG_PTR receivedTag = 0;
    TestWindow master;
    master.handler = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m != WM_COPYDATA)
            return std::nullopt;
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        receivedTag = cds->dwData;
        // The data is copied while the message is being handled, since the pointer is good only
        // until the handler returns. The explicit length keeps the zero bytes inside the payload.
        received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return 1234;
    };
    HWND m = CreateTestWindow(
        "CorvaMasterWindow", nullptr, WS_THICKFRAME, 0, 0, 10, 10, nullptr, 0, &master);
    ASSERT_NE(m, nullptr);
    Child child("copy_data", Arg(m, GetCurrentProcessId()));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(receivedTag, 147u);
    EXPECT_EQ(received, Payload());
    DestroyWindow(m);
}

TEST_F(CrossProcessTest, ASenderWaitingOnAnotherProcessServesItsOwnThread)
{
    std::atomic<HWND> childWindow { nullptr };
    TestWindow master;
    master.handler = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == kReady)
            childWindow = reinterpret_cast<HWND>(wp);
        if (m == kPong)
            return 10;
        return std::nullopt;
    };
    HWND m = CreateTestWindow("PingMaster", "master", 0, 0, 0, 10, 10, nullptr, 0, &master);
    Child child("ping", Arg(m));
    // The child's window handle is known only once kReady has been dispatched here, so sending
    // must wait for it.
    ASSERT_TRUE(PumpUntil([&] { return childWindow.load() != nullptr; }));
    EXPECT_TRUE(IsWindow(childWindow));
    // While this send waits, the parent's handler answers kPong with 10 and the child adds 1,
    // giving 11.
    EXPECT_EQ(SendMessage(childWindow, kPing, 0, 0), 11);
    char title[16];
    EXPECT_EQ(GetWindowText(childWindow, title, sizeof title), 5);
    EXPECT_STREQ(title, "child");
    // Text travels both ways with the text messages.
    EXPECT_TRUE(SetWindowText(childWindow, "renamed by the parent"));
    char got[8];
    // The buffer has room for eight, so seven characters and the terminator come back: "renamed".
    // The stored text keeps its full length of 21.
    EXPECT_EQ(SendMessage(childWindow, WM_GETTEXT, sizeof got, reinterpret_cast<LPARAM>(got)), 7);
    EXPECT_STREQ(got, "renamed");
    EXPECT_EQ(GetWindowTextLength(childWindow), 21);
    // A posted message is handled after the call has returned, when the text pointer may be gone,
    // so messages that carry such pointers can only be sent.
    EXPECT_FALSE(PostMessage(childWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    // Closing destroys the child's window, which is what its loop waits for, and the process ends
    // with 0.
    EXPECT_TRUE(PostMessage(childWindow, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(IsWindow(childWindow));
    EXPECT_EQ(SendMessage(childWindow, kPing, 0, 0), 0);
    DestroyWindow(m);
}

TEST_F(CrossProcessTest, AProcessThatEndsReleasesItsWaitingSender)
{
    std::atomic<HWND> childWindow { nullptr };
    TestWindow master;
    master.handler = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == kReady)
            childWindow = reinterpret_cast<HWND>(wp);
        return std::nullopt;
    };
    HWND m = CreateTestWindow("DyingMaster", "master", 0, 0, 0, 10, 10, nullptr, 0, &master);
    Child child("dying", Arg(m));
    ASSERT_TRUE(PumpUntil([&] { return childWindow.load() != nullptr; }));
    // The child ends without answering. The send must then return 0 instead of waiting on.
    EXPECT_EQ(SendMessage(childWindow, kPing, 0, 0), 0);
    // An exit code of 0 shows that the send did arrive before the child ended.
    EXPECT_EQ(child.Wait(), 0);
    DestroyWindow(m);
}

TEST_F(CrossProcessTest, BroadcastsReachEveryTopLevelWindowOfBothProcesses)
{
    std::atomic<bool> ready { false };
    TestWindow master;
    master.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kReady)
            ready = true;
        return std::nullopt;
    };
    HWND m = CreateTestWindow("BroadcastMaster", "master", 0, 0, 0, 10, 10, nullptr, 0, &master);
    // One hidden and one visible top-level window, and below them a child window: visibility makes
    // no difference to a broadcast, but having a parent does.
    HWND a1 = CreateTestWindow("BroadcastA", "a1", 0, 0, 0, 10, 10);
    HWND a2 = CreateTestWindow("BroadcastA", "a2", WS_VISIBLE, 0, 0, 10, 10);
    HWND aChild = CreateTestWindow("BroadcastA", "a-child", WS_CHILD, 0, 0, 5, 5, a1, 1);
    Child child("broadcast", Arg(m));
    ASSERT_TRUE(PumpUntil([&] { return ready.load(); }));
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, kBroadcast, 7, 9));
    SendMessage(HWND_BROADCAST, kSentBroadcast, 0, 0);
    EXPECT_EQ(child.Wait(), 0);
    MSG msg;
    // Runs what is still queued, because a posted broadcast is logged only when it is dispatched.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto& log = MessageLog::Get();
    for (HWND h : { m, a1, a2 }) {
        EXPECT_EQ(log.Count(h, kBroadcast), 1u);
        EXPECT_EQ(log.Count(h, kSentBroadcast), 1u);
    }
    EXPECT_EQ(log.Count(aChild, kBroadcast), 0u); // children are not reached
    auto posted = log.Only({ kBroadcast }, a1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 7u);
    EXPECT_EQ(posted[0].lParam, 9);
    DestroyWindow(m);
    DestroyWindow(a1);
    DestroyWindow(a2);
}

TEST_F(CrossProcessTest, SystemMessagesCarryingPointersAreRefusedFromOtherProcesses)
{
    TestWindow master;
    master.handler = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 7)
            return static_cast<LRESULT>(wp * 10 + lp);
        return std::nullopt;
    };
    HWND m = CreateTestWindow("TargetMaster", "master", 0, 0, 0, 10, 10, nullptr, 0, &master);
    Child child("hostile", Arg(m));
    EXPECT_EQ(child.Wait(), 0);
    MSG msg;
    // A message that had slipped into the queue would be missing from the log until dispatched, so
    // the queue is run before counting.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto& log = MessageLog::Get();
    EXPECT_EQ(log.Count(m, WM_NOTIFY), 0u);
    EXPECT_EQ(log.Count(m, WM_TIMER), 0u);
    EXPECT_EQ(log.Count(m, WM_DRAWITEM), 0u);
    EXPECT_EQ(log.Count(m, WM_USER + 7), 1u);
    DestroyWindow(m);
}

TEST_F(CrossProcessTest, ProcessesOfAnotherUserAreNotAnswered)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    TestWindow master;
    master.handler = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_USER + 7)
            return static_cast<LRESULT>(wp * 10 + lp);
        return std::nullopt;
    };
    HWND m = CreateTestWindow("TargetMaster", "master", 0, 0, 0, 10, 10, nullptr, 0, &master);
    // Open the way to the socket for everybody: only the peer check is left to refuse.
    const std::string run = glimmora::RuntimeHome();
    // Walks up from the windows folder, cutting one name at a time, and stops when the path is
    // shorter than the temporary home. With a home of /t/h and a run folder of /t/h/run it opens
    // /t/h/run/windows, /t/h/run and /t/h.
    for (std::string dir = run + "/windows"; dir.size() >= TempHome().size();
         dir = dir.substr(0, dir.rfind('/')))
        chmod(dir.c_str(), 0755);
    // Connecting to a socket needs write permission on its file, so the entries are opened further
    // than the folders.
    for (const auto& entry : std::filesystem::directory_iterator(run + "/windows"))
        chmod(entry.path().c_str(), 0777);
    Child child("other_user", Arg(m));
    EXPECT_EQ(child.Wait(), 0);
    // The one message is the child's first, sent as the same user; the second never reached the
    // window.
    EXPECT_EQ(MessageLog::Get().Count(m, WM_USER + 7), 1u);
    DestroyWindow(m);
}

TEST_F(CrossProcessTest, RegisteredMessagesAndHotKeysAreSharedByAllProcesses)
{
    // The child registers first; the parent has never seen the name.
    Child first("register_message", "");
    // The child has ended before the parent registers the name, so the number must outlive the
    // process that first asked for it.
    int offset = first.Wait();
    ASSERT_LT(offset, 255);
    // The child used capitals and this is lower case: the names match regardless of case, so the
    // number must be the same.
    EXPECT_EQ(RegisterWindowMessage("kdx_changer_sync_message"),
        FIRST_REGISTERED_MESSAGE + static_cast<UINT>(offset));

    HWND w = CreateTestWindow("HotKeyOwner", "owner", 0, 0, 0, 10, 10);
    ASSERT_TRUE(RegisterHotKey(w, 2066, MOD_CONTROL, VK_F12));
    Child taken("hot_key", "taken");
    // The child must have finished before the key is given back, or it could find the key free and
    // report the wrong outcome.
    EXPECT_EQ(taken.Wait(), 0);
    ASSERT_TRUE(UnregisterHotKey(w, 2066));
    Child free("hot_key", "free");
    EXPECT_EQ(free.Wait(), 0);
    DestroyWindow(w);
}

} // namespace
