// tests/core/screen_pick_test.cpp
//
// Picking a colour from the screen on a real X server (a private Xvfb, chosen as this
// process's display before anything shows): a click on another program's window picks that
// window's colour, and the other program hears nothing of it; Escape ends the pick with the
// colour kept. Every wait is bounded: a pick that never sees its click is ended by Escape.
#include "core/color_functions.h"
#include "platform/display/display.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/screen_picture.h"
#include "platform/win32/user/user.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr COLORREF kOurs = RGB(200, 50, 100);
constexpr unsigned long kTheirs = 0x3C7A1E; // the other program's window, as X pixels
constexpr int kTheirX = 400;
constexpr int kTheirY = 300;

// The process's X server, started before the display is first chosen.
glimmora::test::PrivateXvfb& ScreenPickServer()
{
    static glimmora::test::PrivateXvfb server(640, 480);
    return server;
}

std::string ScreenPickCursorName(::Display* x)
{
    std::string name;
    if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
        name = image->name ? image->name : "";
        XFree(image);
    }
    return name;
}

class ScreenPickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenPickServer().Running())
            GTEST_SKIP() << "no X server for the screen pick: " << ScreenPickServer().Why();
        m_xdotool = glimmora::test::FindTool("xdotool");
        if (m_xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh installs it)";
        setenv("DISPLAY", ScreenPickServer().Name().c_str(), 1);
        setenv("GLIMMORA_DISPLAY", "x11", 1);
        ASSERT_STREQ(glimmora::display::CurrentDisplay().Name(), "x11");
        m_x = XOpenDisplay(ScreenPickServer().Name().c_str());
        ASSERT_NE(m_x, nullptr);
    }
    void TearDown() override
    {
        if (m_x)
            XCloseDisplay(m_x);
    }

    // Runs the pick on this thread while another one waits for the picker's cursor over the
    // other program's window (the mouse is the picker's then) and does what a person does.
    BOOL PickWhile(HWND window, COLORREF* color, std::vector<std::string> action)
    {
        std::thread person([&] {
            ::Display* x = XOpenDisplay(ScreenPickServer().Name().c_str());
            const bool held = x && glimmora::test::WaitUntil([&] {
                const std::string shown = ScreenPickCursorName(x);
                return shown == "crosshair" || shown == "cross";
            });
            if (x)
                XCloseDisplay(x);
            action.insert(action.begin(), m_xdotool);
            if (!held || glimmora::test::RunTool(action) != 0) {
                ADD_FAILURE() << "the picker never held the mouse";
                PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        });
        const BOOL picked = PickScreenColor(window, LoadCursor(nullptr, IDC_CROSS), color);
        person.join();
        return picked;
    }

    ::Display* m_x = nullptr;
    std::string m_xdotool;
};

TEST_F(ScreenPickTest, AClickOnAnotherProgramsWindowPicksItsColour)
{
    // The other program's window, where it was put, and listening for clicks.
    ::Window theirs = XCreateSimpleWindow(
        m_x, DefaultRootWindow(m_x), kTheirX, kTheirY, 100, 80, 0, 0, kTheirs);
    XSetWindowAttributes a {};
    a.override_redirect = True;
    XChangeWindowAttributes(m_x, theirs, CWOverrideRedirect, &a);
    XSelectInput(m_x, theirs, ButtonPressMask);
    XMapRaised(m_x, theirs);
    XSync(m_x, False);

    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(kOurs);
    wc.lpszClassName = "ScreenPickTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND ours = CreateWindowEx(0, "ScreenPickTest", "picker", WS_POPUP | WS_VISIBLE, 40, 40, 160,
        120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(ours, nullptr);
    SetForegroundWindow(ours);
    ASSERT_TRUE(glimmora::test::PumpUntil([&] {
        return glimmora::user::ScreenPixel(POINT { 60, 60 }) == kOurs
            && glimmora::user::ScreenPixel(POINT { kTheirX + 5, kTheirY + 5 })
            == RGB(0x3C, 0x7A, 0x1E);
    }));
    const std::string there[] = { std::to_string(kTheirX + 30), std::to_string(kTheirY + 40) };
    ASSERT_EQ(glimmora::test::RunTool({ m_xdotool, "mousemove", "--sync", there[0], there[1] }), 0);

    COLORREF color = RGB(1, 2, 3);
    EXPECT_TRUE(PickWhile(ours, &color, { "click", "1" }));
    EXPECT_EQ(color, RGB(0x3C, 0x7A, 0x1E));
    XSync(m_x, False);
    XEvent ev;
    EXPECT_FALSE(XCheckTypedWindowEvent(m_x, theirs, ButtonPress, &ev)) << "the click was ours";
    EXPECT_EQ(GetCapture(), nullptr);

    // Escape: nothing picked, and the mouse is the screen's again.
    color = RGB(1, 2, 3);
    EXPECT_FALSE(PickWhile(ours, &color, { "key", "Escape" }));
    EXPECT_EQ(color, RGB(1, 2, 3));
    ASSERT_EQ(glimmora::test::RunTool({ m_xdotool, "click", "1" }), 0);
    EXPECT_TRUE(glimmora::test::WaitUntil([&] {
        XSync(m_x, False);
        return XCheckTypedWindowEvent(m_x, theirs, ButtonPress, &ev) != False;
    })) << "the other program has its clicks again";

    DestroyWindow(ours);
    XDestroyWindow(m_x, theirs);
    XSync(m_x, False);
}

} // namespace
