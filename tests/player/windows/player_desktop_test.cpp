// tests/player/windows/player_desktop_test.cpp
//
// The real kdplayer on a desktop as a person has it (a private Xvfb with openbox, xdotool as
// the keys), its transitions read off the X server's own pixels: a fade from one slide to the
// next shows its steps on the screen, not the old slide and then at once the new one; a key
// pressed during a long fade ends it at the new slide. Skipped where Xvfb, openbox or
// xdotool is missing.
#include "tests/player/windows/test_shows.h"

#include "player/engine/transition_manager.h"

#include "show/transitions.h"

#include "tests/support/build_folders.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using glimmora::test::DesktopSession;
using glimmora::test::HomePath;
using glimmora::test::WaitUntil;

namespace {

// How far the farthest of a pixel's channels lies from the colour's (both 0xRRGGBB).
int PlayerDesktopDistance(unsigned long pixel, DWORD colour)
{
    int most = 0;
    for (int shift : { 16, 8, 0 })
        most = std::max(most,
            std::abs(static_cast<int>((pixel >> shift) & 0xFF)
                - static_cast<int>((colour >> shift) & 0xFF)));
    return most;
}

// A step of a fade lies this far from the slides' colours; a slide's own pixels (one colour,
// kept whole by the JPEG) come back within kExact.
constexpr int kNear = 24;
constexpr int kExact = 4;

class PlayerDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopSession& desktop = DesktopSession::Get(640, 480);
        if (!desktop.Running())
            GTEST_SKIP() << desktop.Why();
        m_dpy = XOpenDisplay(desktop.Name().c_str());
        ASSERT_NE(m_dpy, nullptr);
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    // Remembers for the test show a first slide of a second, then a fade of the given steps
    // to every next slide.
    static void RememberFade(DWORD steps)
    {
        std::vector<TransitionInfo> list;
        CTransitionCatalog::Enumerate(list);
        const auto fade = std::find_if(
            list.begin(), list.end(), [](const TransitionInfo& i) { return i.name == "Fade"; });
        ASSERT_NE(fade, list.end());
        ShowSettings remembered;
        remembered.Reset();
        remembered.created = kTestShowCreated;
        remembered.options.delay = 1;
        remembered.options.onend = 1;
        remembered.options.show &= ~(kShowThumbnails | kShowHideCursor | kShowCaptions);
        remembered.options.show |= kShowTransitions;
        remembered.options.transforms.words[1] = kOrderChosen;
        SetChosenTransition(
            remembered.options.transforms, TransitionEntry { 0, fade->clsid, 0, steps });
        SavePlayerSettings(remembered, FALSE);
    }

    // The screen's pixel at (x, y) as 0xRRGGBB; ~0 when it cannot be read.
    unsigned long ScreenPixel(int x, int y)
    {
        XImage* image = XGetImage(m_dpy, DefaultRootWindow(m_dpy), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // A point of the screen inside the first slide's picture, above its darker band, once the
    // picture is there in full (its own fade in from the background over); false when it
    // never comes.
    bool FindFirstSlide(glimmora::test::ProgramOnDisplay& player, int* x, int* y)
    {
        const Screen* screen = DefaultScreenOfDisplay(m_dpy);
        const int width = WidthOfScreen(screen), height = HeightOfScreen(screen);
        bool found = false;
        WaitUntil([&] {
            if (player.Ended())
                return true;
            XImage* image = XGetImage(
                m_dpy, DefaultRootWindow(m_dpy), 0, 0, width, height, AllPlanes, ZPixmap);
            if (!image)
                return false;
            // The picture (160 x 120, never enlarged) from its top-left corner.
            for (int row = 0; row + 30 < height && !found; row += 2)
                for (int column = 0; column + 100 < width && !found; column += 2)
                    if (PlayerDesktopDistance(XGetPixel(image, column, row) & 0xFFFFFF, kColours[0])
                            <= kExact
                        && PlayerDesktopDistance(
                               XGetPixel(image, column + 80, row + 20) & 0xFFFFFF, kColours[0])
                            <= kExact) {
                        *x = column + 80;
                        *y = row + 20;
                        found = true;
                    }
            XDestroyImage(image);
            return found;
        });
        return found;
    }

    Display* m_dpy = nullptr;
};

// The colours a point of the screen shows from the first slide until the second is there.
struct SeenOnTheWay {
    bool reached = false;
    std::vector<unsigned long> between;
};

TEST_F(PlayerDesktop, AFadeShowsItsStepsOnTheScreen)
{
    RememberFade(150);
    TestShow show;
    show.slides = 2;
    glimmora::test::ProgramOnDisplay player(glimmora::test::BuiltFile("kdplayer"),
        DesktopSession::Get().Name(), { WriteTestShow(HomePath("fade.kds"), show) },
        HomePath("fade.err"));
    int x = 0, y = 0;
    ASSERT_TRUE(FindFirstSlide(player, &x, &y)) << player.Errors();
    std::vector<unsigned long> between;
    unsigned long pixel = 0;
    ASSERT_TRUE(WaitUntil([&] {
        pixel = ScreenPixel(x, y);
        if (PlayerDesktopDistance(pixel, kColours[0]) >= kNear
            && PlayerDesktopDistance(pixel, kColours[1]) >= kNear) {
            between.push_back(pixel);
        }
        return player.Ended() || PlayerDesktopDistance(pixel, kColours[1]) < kNear;
    })) << player.Errors();
    ASSERT_FALSE(player.Ended()) << player.Errors();
    EXPECT_FALSE(between.empty()) << "the second slide came at once";
    // What showed on the way mixes the two slides: each channel lies between theirs.
    for (unsigned long seen : between)
        for (int shift : { 16, 8, 0 }) {
            const int low = static_cast<int>(
                std::min((kColours[0] >> shift) & 0xFF, (kColours[1] >> shift) & 0xFF));
            const int high = static_cast<int>(
                std::max((kColours[0] >> shift) & 0xFF, (kColours[1] >> shift) & 0xFF));
            const int channel = static_cast<int>((seen >> shift) & 0xFF);
            EXPECT_TRUE(channel >= low - kNear && channel <= high + kNear) << std::hex << seen;
        }
    ASSERT_TRUE(DesktopSession::Get().Key("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return player.Ended(); })) << player.Errors();
}

// A fade that would take many minutes (the first slide's, in from the background): a key
// pressed or a click once it has begun ends it, and the slide is on the screen at once.
TEST_F(PlayerDesktop, AKeyOrAClickDuringAFadeEndsItAtTheNewSlide)
{
    RememberFade(200000);
    TestShow show;
    show.slides = 2;
    const std::string path = WriteTestShow(HomePath("long.kds"), show);
    // The picture (160 x 120) sits in the middle of the screen-filling view, which leaves
    // a bar's height at one edge: this point lies in its upper part, above the darker band.
    const Screen* screen = DefaultScreenOfDisplay(m_dpy);
    const int x = WidthOfScreen(screen) / 2, y = HeightOfScreen(screen) / 2 - 45;
    const DesktopSession& desktop = DesktopSession::Get();
    const struct {
        const char* what;
        std::function<bool()> act;
    } inputs[] = {
        { "Pause", [&] { return desktop.Key("Pause"); } },
        { "a click", [&] { return desktop.Click(x, y); } },
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        glimmora::test::ProgramOnDisplay player(
            glimmora::test::BuiltFile("kdplayer"), desktop.Name(), { path }, HomePath("long.err"));
        unsigned long pixel = 0;
        ASSERT_TRUE(WaitUntil([&] {
            pixel = ScreenPixel(x, y);
            return player.Ended() || (pixel != ~0ul && PlayerDesktopDistance(pixel, 0) >= 4);
        })) << player.Errors();
        ASSERT_FALSE(player.Ended()) << player.Errors();
        ASSERT_GE(PlayerDesktopDistance(pixel, kColours[0]), kNear) << "the fade is still early";
        ASSERT_TRUE(input.act());
        EXPECT_TRUE(WaitUntil([&] {
            pixel = ScreenPixel(x, y);
            return player.Ended() || PlayerDesktopDistance(pixel, kColours[0]) < kNear;
        })) << std::hex
            << pixel;
        ASSERT_FALSE(player.Ended()) << player.Errors();
        ASSERT_TRUE(desktop.Key("Escape"));
        EXPECT_TRUE(WaitUntil([&] { return player.Ended(); })) << player.Errors();
    }
}

} // namespace

// A second player started while one plays full screen says so over the running player, with
// the keyboard: the person sees why nothing more plays and closes the message with Enter;
// the first plays on.
TEST_F(PlayerDesktop, ASecondPlayerSaysOverTheRunningOneThatItRuns)
{
    DesktopSession& desktop = DesktopSession::Get();
    TestShow show;
    const std::string path = WriteTestShow(HomePath("harbour.kds"), show);
    glimmora::test::ProgramOnDisplay first(
        glimmora::test::BuiltFile("kdplayer"), desktop.Name(), { path }, HomePath("first.err"));
    int x = 0, y = 0;
    ASSERT_TRUE(FindFirstSlide(first, &x, &y)) << first.Errors();

    glimmora::test::ProgramOnDisplay second(
        glimmora::test::BuiltFile("kdplayer"), desktop.Name(), { path }, HomePath("second.err"));
    std::string box;
    EXPECT_TRUE(WaitUntil([&] {
        box.clear();
        return second.Ended()
            || desktop.Xdotool({ "search", "--onlyvisible", "--pid", std::to_string(second.Pid()) },
                   &box)
            == 0;
    })) << second.Errors();
    ASSERT_FALSE(second.Ended()) << "it ended with nothing on screen: " << second.Errors();
    const unsigned long boxWindow = std::strtoul(box.c_str(), nullptr, 10);
    ASSERT_NE(boxWindow, 0ul);
    // The message has the keyboard and lies over the player: its face is on the screen.
    EXPECT_TRUE(WaitUntil([&] {
        std::string active;
        return desktop.Xdotool({ "getactivewindow" }, &active) == 0
            && std::strtoul(active.c_str(), nullptr, 10) == boxWindow;
    })) << "the running player kept the keyboard";
    XWindowAttributes a {};
    ASSERT_TRUE(XGetWindowAttributes(m_dpy, boxWindow, &a));
    Window child = 0;
    int left = 0, top = 0;
    XTranslateCoordinates(
        m_dpy, boxWindow, DefaultRootWindow(m_dpy), 0, 0, &left, &top, &child);
    EXPECT_EQ(ScreenPixel(left + a.width / 2, top + a.height - 4), 0xF0F0F0ul)
        << "the message lies under the player";
    ASSERT_TRUE(desktop.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return second.Ended(); })) << second.Errors();
    EXPECT_EQ(second.Code(), 0xB7); // the low byte of HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)

    EXPECT_FALSE(first.Ended()) << first.Errors();
    ASSERT_TRUE(desktop.Key("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return first.Ended(); })) << first.Errors();
}
