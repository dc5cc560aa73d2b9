// tests/core/start_entry_test.cpp
//
// The start entry point in this process: a first instance records where the library lives,
// opens the default explorer window with the logo unless it is asked not to, and, once that
// window is closed, saves the options and returns 0; while another holder has the single-instance
// event and no master window comes, a start writes nothing and reports that its request reached
// nobody.
#include "core/frame/splash.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include "tests/support/wait_until.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The window of the application's thread with the title, or null when the application ended
// first (done is signalled) or the guard ran out. The window announces itself to nobody: it is
// looked for again whenever a short wait for the application's end runs out.
HWND AwaitWindow(HANDLE done, const std::string& title)
{
    HWND found = nullptr;
    bool ended = false;
    glimmora::test::WaitUntil(
        [&] { return ended || (found = FindWindow(nullptr, title.c_str())) != nullptr; }, 30000,
        [&](std::chrono::milliseconds slice) {
            ended = WaitForSingleObject(done, static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0;
        });
    return found;
}

} // namespace

TEST(StartEntry, FirstInstanceWritesPathAndSavesOptions)
{
    const char* home = getenv("HOME");
    std::string folder = home && *home ? home : "/";
    const std::string title = "Glimmora " + folder.substr(folder.rfind('/') + 1);

    int result = 99;
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread app([&] {
        result = kdxStartCorvan("corva -nologo");
        SetEvent(done);
    });
    HWND explorer = AwaitWindow(done, title);
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(GetSplashWindow(), nullptr); // "nologo"
    PostMessage(explorer, WM_CLOSE, 0, 0);
    app.join();
    CloseHandle(done);
    EXPECT_EQ(result, 0);

    CString libraryFolder = GetLibraryFolder();
    EXPECT_FALSE(libraryFolder.IsEmpty());
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), libraryFolder);
    // SaveOptions ran: an option that only exists once saved is there with its default.
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 100u);
}

TEST(StartEntry, LogoShowsUnlessTheOptionIsOff)
{
    const char* home = getenv("HOME");
    std::string folder = home && *home ? home : "/";
    const std::string title = "Glimmora " + folder.substr(folder.rfind('/') + 1);
    for (DWORD showLogo : { 1u, 0u }) {
        WriteSettingDword("General", "ShowLogo", showLogo);
        HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        int result = 99;
        std::thread app([&] {
            result = kdxStartCorvan("corva");
            SetEvent(done);
        });
        HWND explorer = AwaitWindow(done, title);
        ASSERT_NE(explorer, nullptr) << showLogo;
        // The logo comes before the request's windows; it is gone with the application.
        EXPECT_EQ(GetSplashWindow() != nullptr, showLogo != 0);
        PostMessage(explorer, WM_CLOSE, 0, 0);
        app.join();
        CloseHandle(done);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(GetSplashWindow(), nullptr);
    }
    WriteSettingDword("General", "ShowLogo", 1);
}

TEST(StartEntry, RunningInstanceKeepsTheStartFromWriting)
{
    HANDLE running = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
    ASSERT_NE(running, nullptr);

    // No master window appears within the 5 s a start waits for one.
    EXPECT_EQ(kdxStartCorvan("corva /album:x.kda"), kStartRequestNotDelivered);
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), CString("(none)"));
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 0u);

    CloseHandle(running);
}

namespace {
std::vector<int> g_loaded;
void FirstLoader()
{
    g_loaded.push_back(1);
}
void SecondLoader()
{
    g_loaded.push_back(2);
}
} // namespace

TEST(StartEntry, LoadAllSettingsRunsTheLoadersOfOtherLayersAfterTheOptions)
{
    // A null loader is ignored; the others run on every load, in the order they were added.
    AddSettingsLoader(nullptr);
    AddSettingsLoader(&FirstLoader);
    AddSettingsLoader(&SecondLoader);
    g_loaded.clear();
    EXPECT_TRUE(LoadAllSettings());
    EXPECT_EQ(g_loaded, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(LoadAllSettings());
    EXPECT_EQ(g_loaded, (std::vector<int> { 1, 2, 1, 2 }));
}

TEST(StartEntry, SaveAllSettingsRunsTheUnloadersLastAddedFirst)
{
    AddSettingsUnloader(nullptr);
    AddSettingsUnloader(&FirstLoader);
    AddSettingsUnloader(&SecondLoader);
    g_loaded.clear();
    SaveAllSettings();
    EXPECT_EQ(g_loaded, (std::vector<int> { 2, 1 }));
}
