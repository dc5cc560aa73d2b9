// tests/player/windows/player_on_screen_test.cpp
//
// The real kdplayer on a private X server, as a person starts it on a show: the player's
// window comes up and stays while the show plays (or, for a show it cannot play, says so in
// a message box and stays without one), and closing it (what a window manager's close
// button asks for) ends the program with exit code 0 once the window's thread has been
// joined. The screen saver kdplayss, whose hidden master only serves the image loader,
// shows its one window and ends on input; its preview plays its show inside a window of the
// test's, as a desktop's settings offer one, and ends with that window. Skipped where Xvfb is
// missing.
#include "tests/player/windows/test_shows.h"

#include "slideshow/export/show_export_options.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/support/build_folders.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::WaitUntil;

namespace {

class PlayerOnScreen : public ::testing::Test {
protected:
    // One server for the suite: each test's windows and programs are gone when it ends, and a
    // server's start is dearer than most of these tests' checks.
    static void SetUpTestSuite()
    {
        s_xvfb = std::make_unique<glimmora::test::PrivateXvfb>(640, 480);
    }
    static void TearDownTestSuite() { s_xvfb.reset(); }
    void SetUp() override
    {
        if (!m_xvfb.Running())
            GTEST_SKIP() << m_xvfb.Why();
        m_dpy = XOpenDisplay(m_xvfb.Name().c_str());
        ASSERT_NE(m_dpy, nullptr);
        // A window that goes between the listing and the look (a message box closing) is
        // simply no longer there.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    // The top-level windows of process pid that are on screen.
    std::vector<Window> ShownWindowsOf(pid_t pid)
    {
        std::vector<Window> shown;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count))
            return shown;
        const Atom pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a {};
            if (!XGetWindowAttributes(m_dpy, children[i], &a) || a.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                    &format, &items, &after, &data)
                    == Success
                && data && items == 1 && format == 32
                && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
                shown.push_back(children[i]);
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
        return shown;
    }

    // What a window manager's close button sends.
    void AskToClose(Window window)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_dpy, window, False, NoEventMask, &e);
        XFlush(m_dpy);
    }

    // The window of the shown ones that is not the screen-filling player: a message box.
    Window SmallerOf(const std::vector<Window>& shown)
    {
        for (Window w : shown) {
            XWindowAttributes a {};
            if (XGetWindowAttributes(m_dpy, w, &a) && a.width < WidthOfScreen(a.screen))
                return w;
        }
        return 0;
    }

    static inline std::unique_ptr<glimmora::test::PrivateXvfb> s_xvfb;
    glimmora::test::PrivateXvfb& m_xvfb = *s_xvfb;
    Display* m_dpy = nullptr;
};

TEST_F(PlayerOnScreen, ClosingThePlayersWindowEndsTheProgram)
{
    RememberStillShows();
    TestShow show;
    show.slides = 2;
    const std::string good = WriteTestShow(HomePath("harbour.kds"), show);
    const std::string refused = HomePath("garbage.kds");
    glimmora::test::WriteFileBytes(refused, std::string(10000, '\x5A'));

    // Each row: the show named, and whether the player's window says first that it cannot
    // play it. Either way the program ends with 0 when the window is closed.
    struct Case {
        std::string path;
        bool refusedFirst;
    };
    for (const Case& c : { Case { good, false }, Case { refused, true } }) {
        SCOPED_TRACE(c.path);
        glimmora::test::ProgramOnDisplay player(glimmora::test::BuiltFile("kdplayer"),
            m_xvfb.Name(), { c.path }, HomePath("player.err"));
        std::vector<Window> shown;
        const size_t windows = c.refusedFirst ? 2 : 1;
        ASSERT_TRUE(WaitUntil([&] {
            shown = ShownWindowsOf(player.Pid());
            return player.Ended() || shown.size() >= windows;
        })) << player.Errors();
        ASSERT_FALSE(player.Ended()) << player.Errors();
        // The hidden master window never shows.
        ASSERT_EQ(shown.size(), windows);
        if (c.refusedFirst) {
            const Window box = SmallerOf(shown);
            ASSERT_NE(box, 0u);
            AskToClose(box);
            ASSERT_TRUE(WaitUntil([&] {
                shown = ShownWindowsOf(player.Pid());
                return player.Ended() || shown.size() == 1;
            })) << player.Errors();
            ASSERT_FALSE(player.Ended()) << "the player's window stays without a show";
        }
        AskToClose(shown[0]);
        ASSERT_TRUE(WaitUntil([&] { return player.Ended(); })) << player.Errors();
        EXPECT_EQ(player.Code(), 0) << player.Errors();
    }
}

// A second player started while one runs says so on the screen (a person who started it
// from a desktop sees why nothing plays) and ends with ERROR_ALREADY_EXISTS's code once the
// message is closed.
TEST_F(PlayerOnScreen, ASecondPlayerSaysOnScreenThatOneIsRunning)
{
    TestShow show;
    const std::string path = WriteTestShow(HomePath("harbour.kds"), show);
    // The running player's lock, held here.
    HANDLE running = CreateMutex(nullptr, FALSE, "GlimmoraPlayer");
    ASSERT_TRUE(running);
    glimmora::test::ProgramOnDisplay player(
        glimmora::test::BuiltFile("kdplayer"), m_xvfb.Name(), { path }, HomePath("player.err"));
    std::vector<Window> shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = ShownWindowsOf(player.Pid());
        return player.Ended() || !shown.empty();
    })) << player.Errors();
    EXPECT_FALSE(player.Ended()) << "it ended with nothing on screen: " << player.Errors();
    ASSERT_EQ(shown.size(), 1u) << "one message, no player's window";
    EXPECT_NE(SmallerOf(shown), 0u) << "a message box, not a full-screen player";
    AskToClose(shown[0]);
    ASSERT_TRUE(WaitUntil([&] { return player.Ended(); })) << player.Errors();
    EXPECT_EQ(player.Code(), 0xB7); // the low byte of HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
    EXPECT_NE(player.Errors().find("another player is running"), std::string::npos);
    CloseHandle(running);
}

TEST_F(PlayerOnScreen, TheScreenSaverEndsOnAMoveWithItsMasterNeverShown)
{
    // A saver without a show of its own: an empty screen until the mouse moves.
    glimmora::test::ProgramOnDisplay saver(
        glimmora::test::BuiltFile("kdplayss"), m_xvfb.Name(), { "/s" }, HomePath("saver.err"));
    std::vector<Window> shown;
    ASSERT_TRUE(WaitUntil([&] {
        shown = ShownWindowsOf(saver.Pid());
        return saver.Ended() || !shown.empty();
    })) << saver.Errors();
    ASSERT_FALSE(saver.Ended()) << saver.Errors();
    EXPECT_EQ(shown.size(), 1u) << "the saver's window only";

    // The first move only says where the mouse rests; the next one, further away, ends it.
    const Window root = DefaultRootWindow(m_dpy);
    int step = 0;
    ASSERT_TRUE(WaitUntil([&] {
        XWarpPointer(m_dpy, None, root, 0, 0, 0, 0, 100 + 40 * (step % 2), 100);
        XFlush(m_dpy);
        ++step;
        return WaitUntil([&] { return saver.Ended(); }, 200);
    })) << saver.Errors();
    EXPECT_EQ(saver.Code(), 0) << saver.Errors();
}

TEST_F(PlayerOnScreen, TheScreenSaversPreviewPlaysItsShowInsideTheGivenWindowUntilItGoes)
{
    RememberStillShows();
    TestShow show;
    show.slides = 2;
    const std::string copy = HomePath("harbour-saver");
    ASSERT_TRUE(MakePlayerCopy(glimmora::test::BuiltFile("kdplayss").c_str(),
        WriteTestShow(HomePath("harbour.kds"), show).c_str(), copy.c_str(), 41));
    chmod(copy.c_str(), 0700);

    // A window of the test's own, as the desktop's settings would offer for a preview.
    XSetWindowAttributes attributes {};
    attributes.background_pixel = WhitePixel(m_dpy, DefaultScreen(m_dpy));
    const Window host = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), 30, 30, 240, 180, 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(m_dpy, host);
    XSync(m_dpy, False);

    // The first slide's colour, outside its darker band, shows inside the window.
    auto pixelAt = [&](int x, int y) {
        XImage* image = XGetImage(m_dpy, host, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    };
    auto nearFirstSlide = [&](unsigned long pixel) {
        const long want[]
            = { (kColours[0] >> 16) & 0xFF, (kColours[0] >> 8) & 0xFF, kColours[0] & 0xFF };
        const long got[] = { static_cast<long>((pixel >> 16) & 0xFF),
            static_cast<long>((pixel >> 8) & 0xFF), static_cast<long>(pixel & 0xFF) };
        for (int i = 0; i < 3; ++i)
            if (std::labs(want[i] - got[i]) > 30)
                return false;
        return true;
    };
    glimmora::test::ProgramOnDisplay saver(
        copy, m_xvfb.Name(), { "/p", std::to_string(host) }, HomePath("saver.err"));
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || nearFirstSlide(pixelAt(120, 45)); }))
        << saver.Errors();
    ASSERT_FALSE(saver.Ended()) << saver.Errors();

    // The saver's window is the test window's child and fills it; no window of its own shows
    // on the screen.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(m_dpy, host, &root, &parent, &children, &count));
    ASSERT_EQ(count, 1u);
    XWindowAttributes a {};
    ASSERT_TRUE(XGetWindowAttributes(m_dpy, children[0], &a));
    XFree(children);
    EXPECT_EQ(a.width, 240);
    EXPECT_EQ(a.height, 180);
    EXPECT_TRUE(ShownWindowsOf(saver.Pid()).empty());

    // Input does not end a preview; the window going does.
    XWarpPointer(m_dpy, None, host, 0, 0, 0, 0, 10, 10);
    XWarpPointer(m_dpy, None, host, 0, 0, 0, 0, 150, 100);
    XSync(m_dpy, False);
    EXPECT_FALSE(WaitUntil([&] { return saver.Ended(); }, 300));
    XDestroyWindow(m_dpy, host);
    XSync(m_dpy, False);
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended(); })) << saver.Errors();
    EXPECT_EQ(saver.Code(), 0) << saver.Errors();

    // A window the server never gave out is refused with its reason.
    glimmora::test::ProgramOnDisplay lost(
        copy, m_xvfb.Name(), { "/p", "0x7ffffff0" }, HomePath("lost.err"));
    ASSERT_TRUE(WaitUntil([&] { return lost.Ended(); }));
    EXPECT_EQ(lost.Code(), 1);
    EXPECT_NE(lost.Errors().find("there is no window 0x7ffffff0 to show the preview in"),
        std::string::npos)
        << lost.Errors();
}

} // namespace
