// tests/core/instances_test.cpp
//
// One instance per user, with real `corva` processes sharing the test's GLIMMORA_HOME: a
// second start hands its command line to the first through WM_COPYDATA and returns 0; the
// first opens the requested windows and ends, with its settings saved, when its last window
// is closed. Windows of another process cannot announce themselves to the test, so their
// appearance is awaited by looking again whenever a short wait on the process's end runs out
// (the process ending early fails the wait at once). An interrupt ends the first instance as
// the closing of its last window does.
#include "core/open_request.h"
#include "core/settings.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kInstancesGuardMs = 120000;

std::string BinFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/')) + "/../bin";
}

PROCESS_INFORMATION StartCorva(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { BinFolder() + "/corva" };
    argv.insert(argv.end(), args.begin(), args.end());
    PROCESS_INFORMATION pi {};
    EXPECT_TRUE(glimmora::CreateProcessArgv(argv, &pi));
    return pi;
}

DWORD WaitForExit(const PROCESS_INFORMATION& pi)
{
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kInstancesGuardMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// The top-level window with this title, owned by the process, once it exists.
HWND AwaitWindow(const PROCESS_INFORMATION& pi, const std::string& title)
{
    HWND found = nullptr;
    bool ended = false; // it ended instead
    glimmora::test::WaitUntil(
        [&] {
            HWND h = FindWindow(nullptr, title.c_str());
            DWORD pid = 0;
            if (h && GetWindowThreadProcessId(h, &pid) && pid == pi.dwProcessId)
                found = h;
            return found || ended;
        },
        kInstancesGuardMs,
        [&](std::chrono::milliseconds slice) {
            ended = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(slice.count()))
                == WAIT_OBJECT_0;
        });
    return found;
}

// The title of the window a folder on the command line opens: the explorer at the folder's
// canonical path.
std::string FolderWindowTitle(const std::string& folder)
{
    return "Glimmora Explorer - " + std::filesystem::canonical(folder).string();
}

// A stand-in master window on the test thread that keeps the requests it receives.
std::vector<COpenRequest*> g_received;

LRESULT StandInProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
        if (cds && cds->dwData == kOpenRequestCopyData && cds->lpData) {
            auto* r = new COpenRequest;
            r->LoadFromBytes(static_cast<const BYTE*>(cds->lpData), cds->cbData);
            g_received.push_back(r);
        }
    }
    return DefWindowProc(h, msg, w, l);
}

} // namespace

TEST(Instances, SecondStartHandsItsRequestToTheFirst)
{
    const std::string folder = HomePath("Pics");
    std::filesystem::create_directories(folder);
    const std::string album = HomePath("Pics/Trip.kda");
    WriteFileBytes(album, "x");

    PROCESS_INFORMATION first = StartCorva({ folder });
    HWND explorer = AwaitWindow(first, FolderWindowTitle(folder));
    ASSERT_NE(explorer, nullptr);
    ASSERT_NE(FindWindow("CorvaMasterWindow", nullptr), nullptr);

    PROCESS_INFORMATION second = StartCorva({ "-album:" + album });
    EXPECT_EQ(WaitForExit(second), 0u);
    // The album window opens; its file holds no album, so it shows none, read-only.
    HWND albumWindow = AwaitWindow(first, "Glimmora Album - Trip.kda (Read only)");
    ASSERT_NE(albumWindow, nullptr);

    // The first instance ends when its last window has gone.
    PostMessage(explorer, WM_CLOSE, 0, 0);
    PostMessage(albumWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(first), 0u);
    EXPECT_EQ(FindWindow("CorvaMasterWindow", nullptr), nullptr);
    EXPECT_EQ(ReadSettingString("General", "Path", ""),
        CString(std::filesystem::canonical(BinFolder()).string()));
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 100u);
}

TEST(Instances, AnInterruptClosesEveryWindowAndSavesTheSettings)
{
    const std::string folder = HomePath("Pics");
    std::filesystem::create_directories(folder);
    PROCESS_INFORMATION first = StartCorva({ folder });
    ASSERT_NE(AwaitWindow(first, FolderWindowTitle(folder)), nullptr);

    ASSERT_EQ(kill(static_cast<pid_t>(first.dwProcessId), SIGINT), 0);
    EXPECT_EQ(WaitForExit(first), 0u);
    EXPECT_EQ(FindWindow("CorvaMasterWindow", nullptr), nullptr);
    EXPECT_EQ(ReadSettingString("General", "Path", ""),
        CString(std::filesystem::canonical(BinFolder()).string()));
}

TEST(Instances, SecondStartWaitsForAMasterWindowStillToCome)
{
    const std::string album = HomePath("Trip.kda");
    WriteFileBytes(album, "x");
    // This test is the first instance, still starting: it holds the event but has no
    // master window yet.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
    ASSERT_NE(event, nullptr);
    PROCESS_INFORMATION second = StartCorva({ "-album:" + album, "-search" });

    WNDCLASS wc {};
    wc.lpfnWndProc = &StandInProc;
    wc.lpszClassName = "CorvaMasterWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND master = CreateWindowEx(0, "CorvaMasterWindow", nullptr, WS_THICKFRAME, 0, 0, 10, 10,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(master, nullptr);

    // Serve the hand-over (it arrives as a message sent to this thread) until the second ends.
    bool ended = false;
    ASSERT_TRUE(glimmora::test::WaitUntil([&] { return ended; }, kInstancesGuardMs,
        [&](std::chrono::milliseconds slice) {
            ended = MsgWaitForMultipleObjects(
                        1, &second.hProcess, FALSE, static_cast<DWORD>(slice.count()), QS_ALLINPUT)
                == WAIT_OBJECT_0;
            MSG m;
            while (!ended && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
        }));
    EXPECT_EQ(WaitForExit(second), 0u);
    ASSERT_EQ(g_received.size(), 1u);
    ASSERT_EQ(g_received[0]->m_albumPaths.GetSize(), 1);
    EXPECT_EQ(g_received[0]->m_albumPaths[0], CString(album.c_str()));
    EXPECT_EQ(g_received[0]->m_search, 1u);
    for (COpenRequest* r : g_received)
        delete r;
    g_received.clear();
    DestroyWindow(master);
    UnregisterClass("CorvaMasterWindow", nullptr);
    CloseHandle(event);
}

TEST(Instances, RequestThatReachesNobodyIsReportedAsAFailure)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
    ASSERT_NE(event, nullptr);
    PROCESS_INFORMATION second = StartCorva({ "-search" });
    // About 5 s of looking for a master window that never comes.
    EXPECT_EQ(static_cast<int>(WaitForExit(second)), -3 & 0xFF);
    CloseHandle(event);
}
