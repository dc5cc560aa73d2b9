// tests/core/splash_test.cpp
//
// The logo window and the About box through messages and the automation interface: a
// top-most borderless logo centred on the screen or its owner, one at a time, ended by its
// timer, a key, a click or the loss of the capture; the About box's texts, its focus on OK,
// its picture that shows the logo over it until a key is pressed, and Enter that closes it.
#include "core/frame/splash.h"

#include "core/dialogs/dialog_functions.h"

#include "core/internet/update_check.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>

namespace automation = glimmora::automation;

namespace {

class SplashTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        HideSplashWindow();
        EXPECT_EQ(GetSplashWindow(), nullptr);
        CWnd::DeleteTempMap();
    }
    static RECT WindowRect(HWND h)
    {
        RECT r {};
        ::GetWindowRect(h, &r);
        return r;
    }
};

TEST_F(SplashTest, StartUpLogoIsATopMostPictureInTheMiddleOfTheScreen)
{
    ShowSplashWindow();
    CSplashWnd* logo = GetSplashWindow();
    ASSERT_NE(logo, nullptr);
    const HWND h = logo->GetSafeHwnd();
    EXPECT_TRUE(logo->AutoHides());
    EXPECT_TRUE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(::GetWindowLong(h, GWL_STYLE) & (WS_CAPTION | WS_POPUP), WS_POPUP);
    EXPECT_TRUE(automation::IsVisible(h));
    EXPECT_EQ(::GetCapture(), h);
    const RECT r = WindowRect(h);
    EXPECT_EQ(r.right - r.left, logo->Width());
    EXPECT_EQ(r.left, (::GetSystemMetrics(SM_CXSCREEN) - logo->Width()) / 2);
    EXPECT_EQ(r.top, (::GetSystemMetrics(SM_CYSCREEN) - logo->Height()) / 2);

    // A second show while it is up changes nothing.
    ShowSplashWindow();
    EXPECT_EQ(GetSplashWindow(), logo);

    // The three seconds are over.
    ::SendMessage(h, WM_TIMER, 1, 0);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(GetSplashWindow(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SplashTest, KeysClicksAndTheLostCaptureEndTheLogo)
{
    const std::function<void(HWND)> enders[] = {
        [](HWND h) { automation::PressKey(h, VK_SPACE); },
        [](HWND h) { ::SendMessage(h, WM_SYSKEYDOWN, VK_MENU, 0); },
        [](HWND h) { automation::Click(h); },
        [](HWND h) { ::SendMessage(h, WM_RBUTTONDOWN, 0, 0); },
        [](HWND h) { ::SendMessage(h, WM_MBUTTONDOWN, 0, 0); },
        [](HWND) { ::ReleaseCapture(); },
    };
    int index = 0;
    for (const auto& end : enders) {
        ShowSplashWindow();
        ASSERT_NE(GetSplashWindow(), nullptr) << index;
        const HWND h = GetSplashWindow()->GetSafeHwnd();
        // Another timer is none of its business.
        ::SendMessage(h, WM_TIMER, 2, 0);
        ASSERT_TRUE(::IsWindow(h)) << index;
        end(h);
        PumpMessages();
        EXPECT_FALSE(::IsWindow(h)) << index;
        EXPECT_EQ(GetSplashWindow(), nullptr) << index;
        ++index;
    }
}

TEST_F(SplashTest, LogoPictureIsDrawnAtTheSizeAsked)
{
    EXPECT_EQ(MakeLogoBitmap(0, 10), nullptr);
    HBITMAP bitmap = MakeLogoBitmap(120, 80);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info {};
    ASSERT_GT(::GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 120);
    EXPECT_EQ(info.bmHeight, 80);
    // Not a blank picture: the corner is the dark background.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF corner = ::GetPixel(dc, 1, 1);
    EXPECT_LT(GetRValue(corner) + GetGValue(corner) + GetBValue(corner), 300);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
}

TEST_F(SplashTest, AboutBoxShowsTheProductAndItsPictureShowsTheLogoOverIt)
{
    bool answered = false;
    auto check = [&](HWND dialog) {
        EXPECT_EQ(automation::WindowText(dialog), "About Glimmora");
        EXPECT_EQ(automation::WindowText(::GetDlgItem(dialog, IDC_ABOUT_PRODUCT)),
            "Glimmora " + std::to_string(kProgramMajorVersion) + "."
                + std::to_string(kProgramMinorVersion));
        // The day the library was built, not a date of the past kept as text: within the
        // weeks before the test runs.
        const std::string build
            = automation::WindowText(::GetDlgItem(dialog, IDC_ABOUT_BUILD_DATE));
        ASSERT_EQ(build.rfind("Build date: ", 0), 0u) << build;
        std::tm built {};
        const std::string date = build.substr(std::strlen("Build date: "));
        ASSERT_NE(strptime(date.c_str(), "%b %e %Y", &built), nullptr) << date;
        const double age = std::difftime(std::time(nullptr), std::mktime(&built));
        EXPECT_GE(age, -2 * 86400.0) << date;
        EXPECT_LE(age, 60 * 86400.0) << date;
        EXPECT_EQ(automation::WindowText(::GetDlgItem(dialog, IDC_ABOUT_CONTACT)),
            std::string("Web site:\t") + kMakerWebSite + "\r\nEmail address:\t" + kMakerEmail);
        const HWND ok = ::GetDlgItem(dialog, IDOK);
        EXPECT_EQ(automation::FocusedWindow(), ok);
        EXPECT_NE(
            ::SendMessage(::GetDlgItem(dialog, IDC_ABOUT_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0),
            0);

        // The picture shows the logo over the box, and it stays.
        automation::Click(::GetDlgItem(dialog, IDC_ABOUT_PICTURE));
        PumpMessages();
        CSplashWnd* logo = GetSplashWindow();
        ASSERT_NE(logo, nullptr);
        EXPECT_FALSE(logo->AutoHides());
        EXPECT_EQ(::GetParent(logo->GetSafeHwnd()), dialog);
        const RECT box = WindowRect(dialog);
        const RECT r = WindowRect(logo->GetSafeHwnd());
        EXPECT_EQ(r.left, box.left + (box.right - box.left - logo->Width()) / 2);
        ::SendMessage(logo->GetSafeHwnd(), WM_TIMER, 2, 0);
        PumpMessages();
        ASSERT_EQ(GetSplashWindow(), logo); // no timer ends it
        automation::PressKey(logo->GetSafeHwnd(), VK_ESCAPE);
        PumpMessages();
        EXPECT_EQ(GetSplashWindow(), nullptr);
        EXPECT_TRUE(::IsWindow(dialog));
    };
    automation::PushDialogResponder([&](HWND dialog) {
        answered = true;
        check(dialog);
        // Enter presses the default OK, whatever the checks found.
        automation::PressKey(::GetDlgItem(dialog, IDOK), VK_RETURN);
    });
    EXPECT_EQ(ShowAboutBox(nullptr), 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
}

} // namespace
