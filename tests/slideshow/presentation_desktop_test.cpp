// tests/slideshow/presentation_desktop_test.cpp
//
// The presentation on a desktop as a person has it (a private Xvfb with openbox, xdotool as
// the mouse and the keys): a folder window's Slideshow button brings the show up over the
// screen; the pointer goes from the screen while the show plays, comes back when the mouse
// moves and goes again when it rests; Esc ends the show at once, also in the middle of a
// slide's transition; the full-screen view shows the hand while a picture is dragged and the
// magnifier over a zoom rectangle. What the X server shows is read from it: the cursor
// through XFixes, the pixels through ImageMagick's import.
#include "slideshow/presentation/present_frame.h"
#include "slideshow/presentation/present_pad.h"
#include "slideshow/presentation/presentation_services.h"

#include "core/options.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/setup/slideshow_setup_services.h"

#include "platform/afx/win_thread.h"
#include "platform/display/display.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/core/master_test_support.h"
#include "tests/slideshow/presentation_test_support.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"
#include "tests/support/tool_bar_buttons.h"

#include <gtest/gtest.h>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr COLORREF kRed = RGB(220, 30, 30);
constexpr COLORREF kBlue = RGB(30, 30, 220);

struct Photo {
    LONG width, height;
    COLORREF colour;
};

// The folder window of the photos ("photo 0.jpg" ...), once it lists them all; null when it
// never comes.
HWND OpenPhotos(MasterOnTestThread& app, const std::vector<Photo>& photos)
{
    const std::string folder = HomePath("Photos");
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < photos.size(); ++i)
        WriteFlatPhoto(folder + "/photo " + std::to_string(i) + ".jpg", photos[i].colour,
            photos[i].width, photos[i].height);
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == 1; }))
        return nullptr;
    app.Barrier();
    const HWND frame = app.Frames().back();
    const HWND grid = GridWindow(frame);
    const auto rows = static_cast<LRESULT>(photos.size());
    return app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == rows; })
        ? frame
        : nullptr;
}

// The person's click on the frame's tool bar button of command.
bool ClickToolBarButton(HWND frame, UINT command)
{
    POINT centre {};
    HWND bar = ButtonCentre(frame, command, &centre);
    if (!bar)
        return false;
    ClientToScreen(bar, &centre);
    return DesktopSession::Get().Click(centre.x, centre.y);
}

// The name of the cursor the X server shows now: "none" for the empty one, the theme's name
// of a system cursor, "glimmora-" and the handle of one of the library's own.
std::string CursorName(::Display* x)
{
    std::string name;
    if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
        name = image->name ? image->name : "";
        XFree(image);
    }
    return name;
}

std::string LibraryCursorName(UINT id)
{
    return "glimmora-"
        + std::to_string(reinterpret_cast<ULONG_PTR>(
            ::LoadCursor(AfxGetApp()->m_hInstance, MAKEINTRESOURCE(id))));
}

// The title of the window that has the screen's keyboard focus.
std::string ActiveTitle(const DesktopSession& desktop)
{
    std::string title;
    if (desktop.Xdotool({ "getactivewindow", "getwindowname" }, &title) != 0)
        return {};
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
        title.pop_back();
    return title;
}

bool IsRed(std::uint32_t pixel)
{
    return pixel != 0xFFFFFFFFu && ((pixel >> 16) & 0xFF) > 150 && ((pixel >> 8) & 0xFF) < 90;
}

bool IsBlue(std::uint32_t pixel)
{
    return pixel != 0xFFFFFFFFu && (pixel & 0xFF) > 150 && ((pixel >> 16) & 0xFF) < 90;
}

// The pixels of a part of the screen as the server shows it; empty when it cannot be read.
std::string ScreenArea(::Display* x, const RECT& r)
{
    std::string pixels;
    XImage* image = XGetImage(x, DefaultRootWindow(x), r.left, r.top,
        static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top), AllPlanes,
        ZPixmap);
    if (!image)
        return pixels;
    for (int row = 0; row < image->height; ++row)
        for (int col = 0; col < image->width; ++col)
            pixels += std::to_string(XGetPixel(image, col, row)) + ",";
    XDestroyImage(image);
    return pixels;
}

class PresentationOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopSession& desktop = DesktopSession::Get();
        if (!desktop.Running())
            GTEST_SKIP() << desktop.Why();
        ASSERT_STREQ(glimmora::display::CurrentDisplay().Name(), "x11");
        m_x = XOpenDisplay(desktop.Name().c_str());
        ASSERT_NE(m_x, nullptr);
        RegisterMosaicWindowKinds();
        LoadImageFileSettings();
        InstallPresentationHooks(nullptr);
        m_saved = SlideShowDefaultProfile;
        m_savedZoom = g_ZoomMode;
        SlideShowDefaultProfile.playMusic = 0;
        SlideShowDefaultProfile.playItemSounds = 0;
        SlideShowDefaultProfile.sequentialOrder = 1;
        SlideShowDefaultProfile.loop = 0;
        // Slides wait for the hand.
        SlideShowDefaultProfile.delayMs = 60000;
    }
    void TearDown() override
    {
        if (!m_x)
            return;
        SlideShowDefaultProfile = m_saved;
        g_ZoomMode = m_savedZoom;
        SetMosaicPresentationHooks(nullptr);
        UnloadImageFileSettings();
        XCloseDisplay(m_x);
    }
    static bool ShowRuns() { return CPresentFrame::GetActiveWindow() != nullptr; }
    // The cursor the server shows is name, looked at while the test's thread serves.
    bool CursorBecomes(MasterOnTestThread& app, const std::string& name)
    {
        return app.PumpUntil([&] { return CursorName(m_x) == name; });
    }
    bool CursorLeaves(MasterOnTestThread& app, const std::string& name)
    {
        return app.PumpUntil([&] {
            const std::string now = CursorName(m_x);
            return !now.empty() && now != name;
        });
    }

    ::Display* m_x = nullptr;
    CSlideShowProfile m_saved { FALSE };
    DWORD m_savedZoom = 0;
};

} // namespace

// The profile hides the pointer (as it does unless told not to): it goes with the first
// slide, comes back when the mouse moves, over the slides and over the pad alike, goes again
// after the mouse rested for two seconds over the slides, and is back when the show ends.
TEST_F(PresentationOnDesktop, ThePointerGoesWhileTheMouseRestsOverASlideshow)
{
    DesktopSession& desktop = DesktopSession::Get();
    ASSERT_TRUE(SlideShowDefaultProfile.settings.hideCursor);
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 320, 240, kRed }, { 320, 240, kRed } });
    ASSERT_NE(frame, nullptr);

    ASSERT_TRUE(ClickToolBarButton(frame, ID_SLIDESHOW));
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    EXPECT_TRUE(CursorBecomes(app, "none")) << CursorName(m_x);

    // Over the slides.
    const int x = desktop.Width() / 2, y = desktop.Height() / 3;
    ASSERT_TRUE(desktop.MoveTo(x, y));
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_TRUE(CursorLeaves(app, "none")) << "the pointer came back with the move";
    EXPECT_TRUE(CursorBecomes(app, "none")) << "and went when the mouse rested";
    EXPECT_GE(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(1500))
        << "it stayed while the mouse rested less than two seconds";
    // A small move is a move.
    ASSERT_TRUE(desktop.MoveTo(x + 3, y + 1));
    EXPECT_TRUE(CursorLeaves(app, "none"));
    EXPECT_TRUE(CursorBecomes(app, "none"));

    // Over the pad at the bottom edge.
    ASSERT_TRUE(desktop.MoveTo(x, desktop.Height() - 8));
    EXPECT_TRUE(CursorLeaves(app, "none")) << "the pointer came back over the pad";

    // Over the slides again, and the show ends with the pointer at rest: it is back.
    ASSERT_TRUE(desktop.MoveTo(x, y));
    EXPECT_TRUE(CursorBecomes(app, "none"));
    ASSERT_TRUE(desktop.Key("Escape"));
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); }));
    EXPECT_TRUE(CursorLeaves(app, "none")) << "the pointer is back after the show";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A profile that keeps the pointer keeps it over the whole show.
TEST_F(PresentationOnDesktop, AProfileThatKeepsThePointerKeepsIt)
{
    DesktopSession& desktop = DesktopSession::Get();
    SlideShowDefaultProfile.settings.hideCursor = 0;
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 320, 240, kRed }, { 320, 240, kRed } });
    ASSERT_NE(frame, nullptr);

    ASSERT_TRUE(ClickToolBarButton(frame, ID_SLIDESHOW));
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    // The first slide is painted (its picture on the screen), and the mouse moved and rested.
    ASSERT_TRUE(app.PumpUntil(
        [&] { return IsRed(desktop.ScreenPixel(desktop.Width() / 2, desktop.Height() / 2)); }));
    ASSERT_TRUE(desktop.MoveTo(desktop.Width() / 2, desktop.Height() / 3));
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_FALSE(app.PumpUntil([&] { return CursorName(m_x) == "none"; }, 3000))
        << "the pointer went " << (std::chrono::steady_clock::now() - moved).count() << " ns later";
    ASSERT_TRUE(desktop.Key("Escape"));
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Each slide is wiped on from the left over seconds; Esc in the middle of the wipe ends the
// show there: the wipe never reaches the picture's right edge.
TEST_F(PresentationOnDesktop, EscEndsTheShowInTheMiddleOfATransition)
{
    DesktopSession& desktop = DesktopSession::Get();
    UseSlowWipe(SlideShowDefaultProfile);
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 320, 240, kRed }, { 320, 240, kRed } });
    ASSERT_NE(frame, nullptr);

    // Started by a click, as a person does: the show has the screen's focus.
    ASSERT_TRUE(ClickToolBarButton(frame, ID_SLIDESHOW));
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    // The picture lies in the middle of the screen; the wipe has reached its left part.
    const int y = desktop.Height() / 2;
    const int left = desktop.Width() / 2 - 140, right = desktop.Width() / 2 + 150;
    ASSERT_TRUE(app.PumpUntil([&] { return IsRed(desktop.ScreenPixel(left, y)); }));
    ASSERT_FALSE(IsRed(desktop.ScreenPixel(right, y))) << "the wipe came on at once";
    ASSERT_TRUE(desktop.Key("Escape"));
    bool wiped = false;
    EXPECT_TRUE(app.PumpUntil([&] {
        // The pixel read first: a show still on screen after it showed the wipe's end.
        wiped = IsRed(desktop.ScreenPixel(right, y)) && ShowRuns();
        return wiped || !ShowRuns();
    }));
    EXPECT_FALSE(wiped) << "the show went on to the end of the wipe";
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The pad's line names the slide that comes on: while the next slide is wiped on over the
// last one, the line on the screen already names the next, as the slide's own caption does.
TEST_F(PresentationOnDesktop, ThePadNamesTheSlideBeingWipedOn)
{
    DesktopSession& desktop = DesktopSession::Get();
    UseSlowWipe(SlideShowDefaultProfile);
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 320, 240, kRed }, { 320, 240, kBlue } });
    ASSERT_NE(frame, nullptr);

    ASSERT_TRUE(ClickToolBarButton(frame, ID_SLIDESHOW));
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    const int y = desktop.Height() / 2;
    const int left = desktop.Width() / 2 - 140, right = desktop.Width() / 2 + 150;
    ASSERT_TRUE(app.PumpUntil([&] { return IsRed(desktop.ScreenPixel(right, y)); }))
        << "the first slide is wiped on whole";
    const HWND show = CPresentFrame::GetActiveWindow();
    const HWND info = automation::FindWindowByControlId(show, IDC_PAD_INFO);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return automation::WindowText(info).find("photo 0") == 0; }));
    RECT line {};
    GetWindowRect(info, &line);
    std::string first;
    // The line as the screen shows it once it has settled.
    ASSERT_TRUE(app.PumpUntil([&] {
        const std::string now = ScreenArea(m_x, line);
        return !now.empty() && std::exchange(first, now) == now;
    }));

    PostMessage(show, WM_COMMAND, ID_PRESENT_NEXT, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return IsBlue(desktop.ScreenPixel(left, y)); }));
    ASSERT_TRUE(IsRed(desktop.ScreenPixel(right, y))) << "the wipe came on at once";
    EXPECT_TRUE(ScreenArea(m_x, line) != first) << "the pad still names the slide going off";
    ASSERT_TRUE(desktop.Key("Escape"));
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The setup dialog's Start, clicked with the mouse: the dialog closes, its owner gets the
// screen's focus back for a moment and the show comes up over it. The show keeps the
// keyboard, and Esc ends it.
TEST_F(PresentationOnDesktop, AShowStartedFromTheSetupDialogTakesTheKeys)
{
    DesktopSession& desktop = DesktopSession::Get();
    InstallSlideshowSetupHook();
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 320, 240, kRed }, { 320, 240, kRed } });
    ASSERT_NE(frame, nullptr);

    bool clicked = false;
    automation::PushDialogResponder([&](HWND dialog) {
        // The person clicks once the dialog is on the screen with the keyboard.
        if (!app.PumpUntil([&] { return ActiveTitle(desktop) == "Slideshow setup"; }))
            return;
        RECT start {};
        GetWindowRect(GetDlgItem(dialog, IDC_SETUP_START), &start);
        clicked = desktop.Click((start.left + start.right) / 2, (start.top + start.bottom) / 2);
    });
    PostMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(app.PumpUntil([&] { return ActiveTitle(desktop) == "Slideshow"; }));
    // The focus the dialog's owner got back for a moment must not take the keys from the show.
    EXPECT_FALSE(app.PumpUntil([&] { return ActiveTitle(desktop) != "Slideshow"; }, 1500))
        << "the screen's focus went to " << ActiveTitle(desktop);
    ASSERT_TRUE(desktop.Key("Escape"));
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); })) << "Esc did not end the show";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The full-screen view keeps the pointer; it is the hand while a picture larger than the
// screen is dragged, and the magnifier over a zoom rectangle drawn over a smaller one.
TEST_F(PresentationOnDesktop, TheViewsPointerIsTheHandWhilePanningAndTheMagnifierOverAZoomRect)
{
    DesktopSession& desktop = DesktopSession::Get();
    ASSERT_TRUE(RegisterCorvanCursors(AfxGetApp()->m_hInstance));
    g_ZoomMode = 100; // the view opens at actual size
    MasterOnTestThread app;
    const HWND frame = OpenPhotos(app, { { 2000, 1600, kRed }, { 320, 240, kRed } });
    ASSERT_NE(frame, nullptr);

    // The grid's Full Screen (a menu command), and the view's commands as its pad sends them:
    // what is looked at here is the mouse's.
    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    ASSERT_TRUE(app.PumpUntil([] { return ShowRuns(); }));
    const int cx = desktop.Width() / 2, cy = desktop.Height() / 2;
    ASSERT_TRUE(app.PumpUntil([&] { return IsRed(desktop.ScreenPixel(20, 20)); }))
        << "the large picture fills the screen";
    ASSERT_TRUE(desktop.MoveTo(cx, cy));
    EXPECT_FALSE(app.PumpUntil([&] { return CursorName(m_x) == "none"; }, 3000))
        << "the view hid the pointer";

    const std::string hand = LibraryCursorName(kCursorHand);
    ASSERT_EQ(desktop.Xdotool({ "mousedown", "1" }), 0);
    EXPECT_TRUE(CursorBecomes(app, hand)) << CursorName(m_x);
    ASSERT_TRUE(desktop.MoveTo(cx - 60, cy - 40));
    EXPECT_EQ(CursorName(m_x), hand);
    ASSERT_EQ(desktop.Xdotool({ "mouseup", "1" }), 0);
    EXPECT_TRUE(CursorLeaves(app, hand)) << "the hand went with the button";

    // The small picture, at actual size in the middle of the screen.
    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_NEXT, 0);
    ASSERT_TRUE(app.PumpUntil(
        [&] { return !IsRed(desktop.ScreenPixel(20, 20)) && IsRed(desktop.ScreenPixel(cx, cy)); }));
    const std::string zoom = LibraryCursorName(kCursorZoom);
    ASSERT_TRUE(desktop.MoveTo(cx - 100, cy - 80));
    ASSERT_EQ(desktop.Xdotool({ "mousedown", "1" }), 0);
    ASSERT_TRUE(desktop.MoveTo(cx - 20, cy - 20));
    ASSERT_TRUE(desktop.MoveTo(cx + 60, cy + 50));
    ASSERT_EQ(desktop.Xdotool({ "mouseup", "1" }), 0);
    ASSERT_TRUE(desktop.MoveTo(cx, cy));
    EXPECT_TRUE(CursorBecomes(app, zoom)) << CursorName(m_x);
    ASSERT_TRUE(desktop.MoveTo(cx + 300, cy + 200));
    EXPECT_TRUE(CursorLeaves(app, zoom)) << "beside the rectangle the window's own cursor";

    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_EXIT, 0);
    EXPECT_TRUE(app.PumpUntil([] { return !ShowRuns(); }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
