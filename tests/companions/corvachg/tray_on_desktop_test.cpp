// tests/companions/corvachg/tray_on_desktop_test.cpp
//
// The tray program as it runs on a person's desktop that is not GNOME: a private Xvfb with
// openbox, the GNOME settings' schema installed as on many such machines, no session bus. The
// changer must put its picture on the root window there, where the person sees it; it must not
// write it into GNOME's settings, which no program of this desktop reads (the dconf writes
// failed, said so on stderr alone, and the screen never changed).
#include "tests/changer/changer_profile.h"
#include "tests/support/build_folders.h"
#include "tests/support/desktop_session.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using glimmora::test::DesktopSession;
using glimmora::test::HomePath;

// A session as openbox's own start leaves it, in the test's home.
void LeaveSessionAsOpenboxDoes(const char* desktopNames)
{
    if (desktopNames)
        setenv("XDG_CURRENT_DESKTOP", desktopNames, 1);
    else
        unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("GSETTINGS_BACKEND");
    const std::string runtime = HomePath("runtime");
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

} // namespace

TEST(TrayOnOpenbox, ThePhotoReachesTheRootWindowNotSettingsNoOneReads)
{
    const DesktopSession& desktop = DesktopSession::Get();
    if (!desktop.Running())
        GTEST_SKIP() << desktop.Why();
    const std::string program = glimmora::test::BuiltFile("Corvachg");
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << "the tray program is not built: " << program;

    // Each row: what the session calls its desktop (openbox's own start names none).
    const char* const sessions[] = { nullptr, "openbox" };
    int photo = 0;
    for (const char* names : sessions) {
        SCOPED_TRACE(names ? names : "(unnamed)");
        LeaveSessionAsOpenboxDoes(names);
        changer_test::MakeProfile(
            "Openbox " + std::to_string(photo) + ".kdw", { changer_test::WritePhoto(photo) });
        const int centreX = desktop.Width() / 2, centreY = desktop.Height() / 2;
        ASSERT_NE(desktop.ScreenPixel(centreX, centreY), changer_test::PhotoColour(photo));

        // The periodic event has never fired: it fires as the engine starts.
        glimmora::test::ProgramOnDisplay tray(program, desktop.Name(), {}, HomePath("tray.err"));
        EXPECT_TRUE(glimmora::test::WaitUntil([&] {
            return desktop.ScreenPixel(centreX, centreY) == changer_test::PhotoColour(photo)
                || tray.Ended();
        })) << "the root window shows the photo";
        EXPECT_EQ(desktop.ScreenPixel(centreX, centreY), changer_test::PhotoColour(photo));
        EXPECT_FALSE(tray.Ended()) << "the tray program ended with " << tray.Code();
        EXPECT_EQ(tray.Errors().find("dconf"), std::string::npos) << tray.Errors();
        ++photo;
    }
}
