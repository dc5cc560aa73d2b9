// tests/platform/win32/kernel/named_object_test.cpp
//
// Named events and mutexes: one object per name inside a process, existence seen by other
// processes of the user, holds released when a holder exits or is killed, and mutex
// ownership handed between processes.
#include "platform/win32/kernel/kernel.h"
#include "tests/platform/win32/kernel/child_role.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr DWORD kSafety = 10000; // ms; only a net against a hang

// Role "mutex-state": opens the named mutex given as argument and tries to take it within
// 100 ms. Exit 0 = took it, 1 = timed out, 2 = could not open, 3 = anything else.
int MutexStateRole()
{
    HANDLE h = OpenMutex(SYNCHRONIZE, FALSE, glimmora::test::RoleArgument().c_str());
    if (!h)
        return 2;
    DWORD result = WaitForSingleObject(h, 100);
    return result == WAIT_OBJECT_0 ? 0 : result == WAIT_TIMEOUT ? 1 : 3;
}

[[maybe_unused]] const int g_namedObjectRole = [] {
    const char* role = glimmora::test::RequestedRole();
    if (role && std::string(role) == "mutex-state")
        _exit(MutexStateRole());
    return 0;
}();

// A forked process that makes a named object, reports GetLastError() after making it, then
// waits for orders: 'r' releases the mutex it made, end of input makes it exit.
class Holder {
public:
    enum Kind { kEvent, kOwnedMutex };

    Holder(Kind kind, const char* name)
    {
        int ready[2], orders[2];
        if (pipe(ready) != 0 || pipe(orders) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(orders[1]);
            HANDLE h = kind == kEvent ? CreateEvent(nullptr, FALSE, FALSE, name)
                                      : CreateMutex(nullptr, TRUE, name);
            DWORD error = h ? GetLastError() : 0xFFFFu;
            (void)!write(ready[1], &error, sizeof error);
            char order;
            while (read(orders[0], &order, 1) == 1) {
                if (order == 'r') {
                    BOOL ok = ReleaseMutex(h);
                    (void)!write(ready[1], &ok, sizeof ok);
                }
            }
            _exit(0);
        }
        close(ready[1]);
        close(orders[0]);
        m_ready = ready[0];
        m_orders = orders[1];
        if (read(m_ready, &m_error, sizeof m_error) != sizeof m_error)
            m_error = 0xDEADu;
    }
    ~Holder() { End(false); }

    DWORD ErrorAfterCreate() const { return m_error; }

    bool Release()
    {
        char order = 'r';
        BOOL ok = FALSE;
        return write(m_orders, &order, 1) == 1 && read(m_ready, &ok, sizeof ok) == sizeof ok && ok;
    }

    // Ends the holder, by closing its orders (it exits) or with SIGKILL; true once reaped.
    bool End(bool kill)
    {
        if (m_pid <= 0)
            return false;
        if (kill)
            ::kill(m_pid, SIGKILL);
        close(m_orders);
        close(m_ready);
        int status = 0;
        bool reaped = waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return reaped;
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
    int m_orders = -1;
    DWORD m_error = 0xDEADu;
};

TEST(NamedObject, OneObjectPerNameInAProcess)
{
    SetLastError(1234);
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "Local\\SameName");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEvent(nullptr, FALSE, TRUE, "SameName"); // the prefix is dropped
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(second, first);
    // The existing manual-reset, unset object was returned, not a new one.
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);

    HANDLE opened = OpenEvent(EVENT_MODIFY_STATE, FALSE, "SameName");
    ASSERT_NE(opened, nullptr);
    ResetEvent(opened);
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    SetLastError(0);
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "SameName"), nullptr); // the name is an event's
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, "SameName"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE again = CreateEvent(nullptr, FALSE, FALSE, "SameName");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)); // made afresh
    CloseHandle(again);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, nullptr), nullptr);
}

TEST(NamedObject, SingleInstanceEventAcrossProcesses)
{
    // The first process makes the event, a second finds it existing; once the first is gone
    // (ended or killed) a third makes it afresh.
    for (bool killed : { false, true }) {
        SCOPED_TRACE(killed ? "first killed" : "first exits");
        Holder first(Holder::kEvent, "CorvaWorldWideEvent");
        ASSERT_EQ(first.ErrorAfterCreate(), static_cast<DWORD>(ERROR_SUCCESS));

        EXPECT_EQ(glimmora::test::RunInChild([] {
            HANDLE h = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
            return h && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
        }),
            0);
        EXPECT_EQ(glimmora::test::RunInChild(
                      [] { return OpenEvent(SYNCHRONIZE, FALSE, "CorvaWorldWideEvent") ? 0 : 1; }),
            0);

        ASSERT_TRUE(first.End(killed));
        EXPECT_EQ(glimmora::test::RunInChild([] {
            HANDLE h = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
            return h && GetLastError() == ERROR_SUCCESS ? 0 : 1;
        }),
            0);
        EXPECT_EQ(glimmora::test::RunInChild([] {
            HANDLE h = OpenEvent(SYNCHRONIZE, FALSE, "CorvaWorldWideEvent");
            return !h && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
        }),
            0);
    }
}

TEST(NamedObject, MutexOwnershipPassesBetweenProcesses)
{
    const char* kName = "KDX_CHANGER_SYNC_MUTEX";
    for (bool killed : { false, true }) {
        SCOPED_TRACE(killed ? "owner killed" : "owner releases");
        Holder owner(Holder::kOwnedMutex, kName);
        ASSERT_EQ(owner.ErrorAfterCreate(), static_cast<DWORD>(ERROR_SUCCESS));

        HANDLE mine = CreateMutex(nullptr, FALSE, kName);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(WaitForSingleObject(mine, 100), static_cast<DWORD>(WAIT_TIMEOUT));

        if (killed)
            ASSERT_TRUE(owner.End(true));
        else
            ASSERT_TRUE(owner.Release());
        EXPECT_EQ(WaitForSingleObject(mine, kSafety), WAIT_OBJECT_0);

        // Held here now: another process cannot take it until it is released.
        EXPECT_EQ(glimmora::test::RunRole("mutex-state", kName), 1);
        EXPECT_TRUE(ReleaseMutex(mine));
        EXPECT_EQ(glimmora::test::RunRole("mutex-state", kName), 0);
        CloseHandle(mine);
        owner.End(false);
    }
}

TEST(NamedObject, WaitAnyPollsANamedMutexBesideAnEvent)
{
    const char* kName = "PolledMutex";
    Holder owner(Holder::kOwnedMutex, kName);
    HANDLE mutex = CreateMutex(nullptr, FALSE, kName);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = { event, mutex };
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(owner.Release());
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kSafety), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    CloseHandle(event);
}

} // namespace
