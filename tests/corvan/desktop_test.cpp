// tests/corvan/desktop_test.cpp
//
// The product on a person's desktop: the main library started as the host starts it, on a
// private Xvfb managed by openbox, with xdotool as the person's mouse and keys. The image
// window of a photo larger than the screen shows its title bar and, at its actual size, scroll
// bars that scroll; keys for the pictures work after a menu closed with Esc; a tool-bar button
// shows its tip and its status-bar line. Every wait is bounded.
#include "core/start_entry.h"
#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// After the test framework, whose names X's macros would otherwise replace.
#include "tests/support/desktop_frames.h"

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// The image window's picture: its view, the frame's first pane.
HWND PictureView(HWND frame)
{
    constexpr int kFirstPane = 0xE900;
    return automation::FindWindowByControlId(frame, kFirstPane);
}

class ProductOnDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_photos = fs::canonical(HomePath("")).string() + "/Photos";
    }
    std::string m_photos;
};

} // namespace

// A photo of 1600 x 1200 on a screen of 1280 x 1024: the window made to fit it keeps its title
// bar on the screen; at its actual size the picture is larger than the view, which shows scroll
// bars, and a click on the vertical bar's lower arrow scrolls the picture.
TEST_F(ProductOnDesktopTest, TheImageWindowOfALargePhotoFitsTheScreenAndScrolls)
{
    MakePhotos(m_photos, 1, 1600, 1200);
    Product product("corva -nologo \"" + m_photos + "/photo 0.jpg\"");
    const unsigned long xid = OnScreen("photo 0.jpg");
    ASSERT_NE(xid, 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = ShownWindowTitled("photo 0.jpg")) != nullptr; },
        kWaitLimit));
    DesktopFrames frames(Desk().Name());
    ScreenFrame outer {};
    ASSERT_TRUE(WaitUntil([&] { return frames.FrameOf(xid, &outer); }, kWaitLimit));
    EXPECT_GE(outer.top, 0) << "the title bar is above the screen";
    EXPECT_GE(outer.left, 0);
    EXPECT_LE(outer.bottom, Desk().Height());

    // View > Actual Size, once the picture is there to be shown so.
    constexpr UINT kActualSize = 36547;
    ASSERT_TRUE(WaitUntil(
        [&] { return automation::ChooseMenuCommand(frame, kActualSize); }, kWaitLimit));
    HWND view = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            view = PictureView(frame);
            return view
                && (GetWindowLong(view, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))
                == (WS_HSCROLL | WS_VSCROLL);
        },
        kWaitLimit))
        << "no scroll bars at the actual size";
    // The lower arrow of the vertical bar: the bar's bottom square, above the corner.
    RECT viewRect {};
    GetWindowRect(view, &viewRect);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int before = GetScrollPos(view, SB_VERT);
    ASSERT_TRUE(Desk().Click(viewRect.right - bar / 2, viewRect.bottom - bar - bar / 2));
    EXPECT_TRUE(WaitUntil([&] { return GetScrollPos(view, SB_VERT) > before; }, kWaitLimit))
        << "the picture did not scroll";
}

// A person opens the View menu with a click, closes it with Esc and presses End for the last
// picture of the folder.
TEST_F(ProductOnDesktopTest, AfterAMenuClosedWithEscEndShowsTheLastPicture)
{
    MakePhotos(m_photos, 3, 320, 240);
    Product product("corva -nologo \"" + m_photos + "/photo 0.jpg\"");
    ASSERT_NE(OnScreen("photo 0.jpg"), 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = ShownWindowTitled("photo 0.jpg")) != nullptr; },
        kWaitLimit));
    RECT view {};
    ASSERT_TRUE(GetMenuItemRect(frame, GetMenu(frame), 3, &view)); // File Edit Image View
    ASSERT_TRUE(Desk().Click((view.left + view.right) / 2, (view.top + view.bottom) / 2));
    ASSERT_TRUE(WaitUntil(
        [] { return automation::FindWindowByClass("#32768") != nullptr; }, kWaitLimit));
    ASSERT_TRUE(Desk().Key("Escape"));
    ASSERT_TRUE(WaitUntil(
        [] { return automation::FindWindowByClass("#32768") == nullptr; }, kWaitLimit));
    ASSERT_TRUE(Desk().Key("End"));
    EXPECT_TRUE(
        WaitUntil([&] { return automation::WindowText(frame).find("photo 2") != std::string::npos; },
            kWaitLimit))
        << automation::WindowText(frame);
}

// The pointer rests on the explorer's Global Search button: its tip shows, and the status bar
// says what the button does until the pointer leaves it.
TEST_F(ProductOnDesktopTest, AToolBarButtonShowsItsTipAndItsStatusLine)
{
    MakePhotos(m_photos, 1, 320, 240);
    WriteSettingString("Explorer", "LVDir", m_photos.c_str());
    Product product("corva -nologo");
    ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; }, kWaitLimit));
    constexpr UINT kGlobalSearch = 32914;
    HWND bar = nullptr;
    for (HWND h = automation::FindWindowByClass(TOOLBARCLASSNAME, frame); h && !bar;
         h = GetWindow(h, GW_HWNDNEXT))
        if (SendMessage(h, TB_COMMANDTOINDEX, kGlobalSearch, 0) >= 0)
            bar = h;
    ASSERT_NE(bar, nullptr);
    RECT button {};
    SendMessage(bar, TB_GETITEMRECT, SendMessage(bar, TB_COMMANDTOINDEX, kGlobalSearch, 0),
        reinterpret_cast<LPARAM>(&button));
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&button), 2);
    const int x = (button.left + button.right) / 2;
    const int y = (button.top + button.bottom) / 2;
    ASSERT_TRUE(Desk().MoveTo(x - 2, y));
    ASSERT_TRUE(Desk().MoveTo(x, y));
    const HWND status = automation::FindWindowByClass(STATUSCLASSNAME, frame);
    ASSERT_NE(status, nullptr);
    auto statusLine = [&] {
        char text[256] = {};
        SendMessage(status, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    EXPECT_TRUE(WaitUntil(
        [&] { return statusLine() == "Searches folders and albums for pictures"; }, kWaitLimit))
        << statusLine();
    // A tool without a text shows no tip at all: one showing has the button's.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HWND h : AllTopWindows())
                if (IsWindowVisible(h) && automation::WindowClassName(h) == TOOLTIPS_CLASS)
                    return true;
            return false;
        },
        kWaitLimit))
        << "no tip";
    ASSERT_TRUE(Desk().MoveTo(x, y + 300));
    EXPECT_TRUE(WaitUntil([&] { return statusLine() != "Searches folders and albums for pictures"; },
        kWaitLimit));
}

// The session ends (a terminate signal) while a question waits on the screen: nobody is left
// to answer it, so it is answered as it would be without a person, by its default button (here
// "No": the folder stays), the windows close and the product ends on its own way out, which
// saves the settings.
TEST_F(ProductOnDesktopTest, ATerminateRequestWhileAQuestionWaitsEndsTheProduct)
{
    const std::string folder = m_photos + "/Trip";
    MakePhotos(folder, 1, 64, 48);
    Product product("corva -nologo \"" + folder + "\"");
    ASSERT_NE(OnScreen("Glimmora Explorer"), 0u);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; }, kWaitLimit));
    const HWND tree = automation::FindWindowByClass(WC_TREEVIEW, frame);
    ASSERT_NE(tree, nullptr);
    // The folder tree's Delete on the folder shown, which holds a photo: a question.
    constexpr UINT kDeleteFolder = 32783;
    PostMessage(tree, WM_COMMAND, kDeleteFolder, 0);
    HWND question = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND h : ShownTopWindows())
                if (GetWindow(h, GW_OWNER) == frame && automation::WindowClassName(h) == "#32770")
                    question = h;
            return question != nullptr;
        },
        kWaitLimit));
    WriteSettingDword("General", "Gamma", 0); // written again on the way out

    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(product.Ended()) << "the product did not end at the terminate request";
    EXPECT_FALSE(IsWindow(question));
    if (IsWindow(question)) // answered, so that the product can be closed after the test
        PostMessage(question, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    EXPECT_EQ(product.Result(), 0);
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 100u) << "the settings were not saved";
    EXPECT_TRUE(fs::exists(folder + "/photo 0.jpg")) << "the question was answered Yes";
}
