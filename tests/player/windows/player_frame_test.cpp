// tests/player/windows/player_frame_test.cpp
//
// The player's window on the headless display, over shows written by the slideshow export's
// writer: the frame plays a show from its first slide, the keys of the keyboard table and
// the mouse wheel move through it, pause it and close the window; the status bar names the
// slide; a transition is drawn into the view step by step; full screen comes and goes with
// the window's placement; a slide's spoken annotation holds the slide until the media
// layer's end notice reaches the frame's window; and the window as a person sees it is
// compared with a picture kept in tests/data.
#include "player/windows/player_frame.h"

#include "player/windows/about_dialog.h"
#include "tests/player/windows/test_shows.h"

#include "player/engine/image_decoders.h"
#include "player/engine/image_loader.h"
#include "player/engine/player_helpers.h"
#include "player/engine/player_settings.h"
#include "player/engine/transition_manager.h"

#include "show/show_password.h"

#include "tests/support/build_folders.h"
#include "tests/support/movie_clips.h"
#include "tests/support/picture_compare.h"
#include "tests/support/pump_until.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/media/media.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

constexpr ULONGLONG kCreated = kTestShowCreated;

// The frame tests' show, "harbour.kds" in the test's home.
std::string PlayerFrameWriteShow(int slides, const std::vector<BYTE>& sound = {},
    bool thumbnails = false, const BYTE* password = nullptr,
    const std::vector<std::vector<BYTE>>& music = {})
{
    TestShow show;
    show.slides = slides;
    show.sound = sound;
    show.thumbnails = thumbnails;
    show.password = password;
    show.music = music;
    return WriteTestShow(HomePath("harbour.kds"), show);
}

// The show's options as the player finds them remembered: captions and transitions as
// asked, the slide time long enough that no timer fires unless a test waits for it.
void Remember(bool transitions, DWORD delay = 60, DWORD audio = 0, DWORD show = 0)
{
    ShowSettings s;
    s.Reset();
    s.created = kCreated;
    s.options.onend = 1;
    s.options.delay = delay;
    s.options.show &= ~(kShowManual | kShowRandom | kShowTransitions | kShowCaptions | kShowTexture
        | kShowThumbnails | kShowHideCursor);
    s.options.show |= show;
    if (transitions) {
        // Every change the catalogue's first transition, in eight steps.
        std::vector<TransitionInfo> list;
        CTransitionCatalog::Enumerate(list);
        EXPECT_FALSE(list.empty());
        s.options.show |= kShowTransitions;
        s.options.transforms.words[1] = kOrderChosen;
        if (!list.empty())
            SetChosenTransition(s.options.transforms, TransitionEntry { 0, list[0].clsid, 0, 8 });
    }
    s.options.bkcolor = 0x202020;
    s.options.audio = audio;
    SavePlayerSettings(s, FALSE);
}

// Sound goes to a fake sink at the clock's pace, decided (and COM started, for the filter
// graphs) before the frame makes its sound players; the decoders are the program's.
struct PlayerRuntime {
    PlayerRuntime()
    {
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        RegisterImageDecoders();
        com = CoInitialize(nullptr);
    }
    ~PlayerRuntime()
    {
        GetDecoderList().Clear();
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    HRESULT com = E_FAIL;
};

class PlayerFrameTest : public ::testing::Test {
protected:
    // Opens the show in a frame of 480 x 360 and lets the first slide arrive.
    void Open(const std::string& path, BOOL fullScreen = FALSE)
    {
        ASSERT_EQ(CreateShowSource(m_source.GetAddressOf()), S_OK);
        m_source->SetPath(path.c_str());
        const RECT rect { 40, 30, 520, 390 };
        ASSERT_TRUE(m_frame.Open(m_source.Get(), path.c_str(), fullScreen, &rect));
        Pump();
    }

    // Every message waiting, through the frame's loop (its keyboard table included).
    void Pump()
    {
        MSG msg {};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                m_quit = true;
                break;
            }
            m_frame.Loop().Dispatch(msg);
        }
        m_frame.Loop().OnIdle();
    }

    // Pumps through the frame's loop until done() or the time is up; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
    {
        return glimmora::test::WaitUntil(done, ms, [this](std::chrono::milliseconds slice) {
            glimmora::test::AwaitMessage(slice);
            Pump();
        });
    }

    void Key(UINT key, UINT modifiers = 0)
    {
        automation::PressKeys(m_frame.View().m_hWnd, modifiers, key);
        Pump();
    }

    LONG Shown() const { return m_frame.Player()->GetShownItem(); }
    std::string Status() const
    {
        char text[512] = {};
        SendMessage(m_frame.StatusBar(), SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }

    PlayerRuntime m_runtime;
    ComPtr<IShowSource> m_source;
    CPlayerFrame m_frame;
    bool m_quit = false;
};

TEST_F(PlayerFrameTest, KeysMoveThroughTheShowAndEscapeCloses)
{
    Remember(false);
    Open(PlayerFrameWriteShow(3));
    ASSERT_TRUE(m_frame.IsWindow());
    EXPECT_EQ(automation::WindowClassName(m_frame.m_hWnd), "KdxPlayerBrowser");
    EXPECT_EQ(automation::WindowClassName(m_frame.View().m_hWnd), "KdxPlayerImageView");
    EXPECT_EQ(automation::WindowText(m_frame.m_hWnd).rfind("Harbour", 0), 0u);
    ASSERT_EQ(Shown(), 0);
    EXPECT_NE(m_frame.View().GetPicture(), nullptr);
    EXPECT_NE(Status().find("[1 of 3]"), std::string::npos) << Status();
    EXPECT_NE(Status().find("160x120"), std::string::npos) << Status();

    // Each row: a key (with modifiers), then the slide on screen and whether it is paused.
    struct Step {
        UINT key;
        UINT modifiers;
        LONG shown;
        bool paused;
    };
    const Step steps[] = {
        { VK_RIGHT, 0, 1, false }, { VK_LEFT, 0, 0, false }, { VK_SPACE, 0, 1, false },
        { VK_RETURN, 0, 2, false }, { VK_DOWN, 0, 1, false }, { VK_UP, 0, 2, false },
        { VK_HOME, 0, 0, false }, { VK_PAUSE, 0, 0, true },
        { VK_RIGHT, 0, 1, true }, // going on by hand keeps the pause
        { VK_PAUSE, 0, 2, false }, // going on again goes on at once
        { 'S', MOD_CONTROL, 0, false }, // restart
    };
    for (const Step& step : steps) {
        Key(step.key, step.modifiers);
        EXPECT_EQ(Shown(), step.shown) << "key " << step.key;
        EXPECT_EQ(m_frame.Player()->IsPaused() != FALSE, step.paused) << "key " << step.key;
    }
    EXPECT_NE(Status().find("[1 of 3]"), std::string::npos) << Status();
    // Previous on the first slide is off: its key changes nothing.
    Key(VK_LEFT);
    EXPECT_EQ(Shown(), 0);

    // The mouse wheel: away from the user goes on, towards goes back.
    SendMessage(m_frame.View().m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    Pump();
    EXPECT_EQ(Shown(), 1);
    SendMessage(m_frame.View().m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    Pump();
    EXPECT_EQ(Shown(), 0);

    Key(VK_ESCAPE);
    EXPECT_FALSE(m_frame.IsWindow());
    EXPECT_TRUE(m_quit);
    EXPECT_FALSE(m_frame.Player()->IsRunning());
}

TEST_F(PlayerFrameTest, MenuStatesFollowTheShow)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    m_frame.UpdateCommandStates();
    EXPECT_FALSE(m_frame.UIIsEnabled(ID_PLAYER_PREVIOUS)); // on the first slide
    EXPECT_TRUE(m_frame.UIIsEnabled(ID_PLAYER_NEXT));
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_PAUSE), 0);
    EXPECT_TRUE(automation::ChooseMenuCommand(m_frame.m_hWnd, ID_PLAYER_NEXT));
    Pump();
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(m_frame.UIIsEnabled(ID_PLAYER_PREVIOUS));
    EXPECT_FALSE(m_frame.UIIsEnabled(ID_PLAYER_NEXT)); // the last slide
    EXPECT_TRUE(automation::ChooseMenuCommand(m_frame.m_hWnd, ID_PLAYER_PAUSE));
    Pump();
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_PAUSE), 1);
    // A greyed item cannot be chosen.
    EXPECT_FALSE(automation::ChooseMenuCommand(m_frame.m_hWnd, ID_PLAYER_NEXT));
    // Captions go on and off; the view expands the slide's caption.
    EXPECT_TRUE(m_frame.View().GetCaptionText().IsEmpty());
    Key('C', MOD_CONTROL);
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_CAPTIONS), 1);
    EXPECT_EQ(std::string(m_frame.View().GetCaptionText()), "Boat 1");
    Key('C', MOD_CONTROL);
    EXPECT_TRUE(m_frame.View().GetCaptionText().IsEmpty());
    // The screen saver does not start over a playing show; a log-off is refused, a shut
    // down is not.
    EXPECT_EQ(SendMessage(m_frame.m_hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    EXPECT_EQ(SendMessage(m_frame.m_hWnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, MuteSwitchesTheSpeakersAndFollowsThem)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    HWND bar = m_frame.ToolBar();
    ASSERT_NE(bar, nullptr);
    m_frame.UpdateCommandStates();
    m_frame.UIUpdateToolBar();
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONENABLED, ID_PLAYER_MUTE, 0), FALSE);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, ID_PLAYER_MUTE, 0), FALSE);
    Key('M', MOD_CONTROL);
    Pump();
    EXPECT_TRUE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_MUTE), 1);
    m_frame.UIUpdateToolBar();
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONCHECKED, ID_PLAYER_MUTE, 0), FALSE);
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR"))
        automation::SaveWindowPng(m_frame.m_hWnd, std::string(keep) + "/player_muted.png");
    // Switched back elsewhere: the view's window hears of it and the check follows.
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, FALSE);
    Pump();
    m_frame.UpdateCommandStates();
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_MUTE), 0);
    // The menu item switches it too.
    EXPECT_TRUE(automation::ChooseMenuCommand(m_frame.m_hWnd, ID_PLAYER_MUTE));
    Pump();
    EXPECT_TRUE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    m_frame.DestroyWindow();
    Pump();
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, FALSE);
}

TEST_F(PlayerFrameTest, TheNextPictureIsDecodedAheadAndShownFromTheLoader)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    ASSERT_EQ(Shown(), 0);
    // While the first slide is shown the loader's worker decodes the second; the view files
    // the result in the loader's cache.
    const ShowItem& next = m_frame.Player()->GetContent().items[1];
    EntityFileInfo file = next.entity.file;
    file.path = next.itemPath;
    ComPtr<IPlayerImage> ahead;
    ASSERT_TRUE(PumpUntil(
        [&] { return GetImageLoader()->TakeCachedImage(file, ahead.GetAddressOf()) == S_OK; }));
    GetImageLoader()->UnlockImage(file);
    Key(VK_RIGHT);
    Pump();
    ASSERT_EQ(Shown(), 1);
    EXPECT_EQ(m_frame.View().GetPicture(), ahead.Get()); // not decoded again
    EXPECT_NE(Status().find("160x120"), std::string::npos) << Status();
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, TransitionsAreDrawnStepByStep)
{
    Remember(true);
    Open(PlayerFrameWriteShow(3));
    ASSERT_EQ(Shown(), 0);
    Key(VK_RIGHT);
    ASSERT_EQ(Shown(), 1);
    EXPECT_GT(m_frame.View().TransitionStepsDrawn(), 1);
    // Once it has run, the view shows the new picture alone: its centre is slide 1's colour
    // (the band), not a mix with slide 0's.
    const std::string shot = HomePath("after.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame.View().m_hWnd, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    const uint32_t centre = picture->Pixel(picture->Width() / 2, picture->Height() / 2);
    const int green = static_cast<int>((centre >> 8) & 0xFF);
    const int red = static_cast<int>((centre >> 16) & 0xFF);
    EXPECT_GT(green, red) << std::hex << centre;
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, FullScreenComesAndGoesWithThePlacement)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    RECT before {};
    m_frame.GetWindowRect(&before);
    ASSERT_NE(GetMenu(m_frame.m_hWnd), nullptr);
    Key(VK_RETURN, MOD_ALT);
    EXPECT_TRUE(m_frame.IsFullScreen());
    RECT full {};
    m_frame.GetWindowRect(&full);
    EXPECT_EQ(full.right - full.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.bottom - full.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(m_frame.GetStyle() & WS_CAPTION, 0u);
    EXPECT_NE(m_frame.GetExStyle() & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(GetMenu(m_frame.m_hWnd), nullptr);
    // No status bar, no menu: the view fills the screen but for the tool bar, which sits at
    // the bottom by default.
    RECT view {}, bar {};
    m_frame.View().GetClientRect(&view);
    GetWindowRect(m_frame.ToolBar(), &bar);
    EXPECT_FALSE(automation::IsVisible(m_frame.StatusBar()));
    EXPECT_EQ(view.right, full.right - full.left);
    EXPECT_EQ(view.bottom + (bar.bottom - bar.top), full.bottom - full.top);
    EXPECT_EQ(bar.bottom, full.bottom);
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_FULLSCREEN), 1);

    Key(VK_RETURN, MOD_ALT);
    EXPECT_FALSE(m_frame.IsFullScreen());
    RECT after {};
    m_frame.GetWindowRect(&after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_NE(m_frame.GetStyle() & WS_CAPTION, 0u);
    EXPECT_EQ(m_frame.GetExStyle() & WS_EX_TOPMOST, 0u);
    EXPECT_NE(GetMenu(m_frame.m_hWnd), nullptr);
    // Closing from full screen leaves nothing behind (the menu taken off goes too).
    Key(VK_RETURN, MOD_ALT);
    Key(VK_F4, MOD_ALT);
    EXPECT_FALSE(m_frame.IsWindow());
}

TEST_F(PlayerFrameTest, StartsInFullScreenWhenAsked)
{
    Remember(false);
    Open(PlayerFrameWriteShow(1), TRUE);
    EXPECT_TRUE(m_frame.IsFullScreen());
    EXPECT_TRUE(automation::IsVisible(m_frame.m_hWnd));
    EXPECT_EQ(Shown(), 0);
    // Never shown as a window, it leaves full screen for three quarters of the screen, in
    // the middle.
    Key(VK_RETURN, MOD_ALT);
    RECT window {}, screen {};
    m_frame.GetWindowRect(&window);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
    const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
    EXPECT_EQ(window.left, screen.left + w / 8);
    EXPECT_EQ(window.right - window.left, 6 * w / 8);
    EXPECT_EQ(window.top, screen.top + h / 8);
    EXPECT_EQ(window.bottom - window.top, 6 * h / 8);
    m_frame.DestroyWindow();
}

// The tool bar follows the commands' states, and in full screen sits where its mode says:
// the top, the bottom, or the top only while the mouse is near it.
TEST_F(PlayerFrameTest, ToolBarFollowsStatesAndItsFullScreenMode)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    HWND bar = m_frame.ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONENABLED, ID_PLAYER_PREVIOUS, 0), FALSE);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONENABLED, ID_PLAYER_NEXT, 0), FALSE);
    // Its Next button moves the show, as the key does.
    const LRESULT index = SendMessage(bar, TB_COMMANDTOINDEX, ID_PLAYER_NEXT, 0);
    RECT button {};
    SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    ASSERT_TRUE(automation::ClickAt(
        bar, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
    Pump();
    EXPECT_EQ(Shown(), 1);
    EXPECT_NE(SendMessage(bar, TB_ISBUTTONENABLED, ID_PLAYER_PREVIOUS, 0), FALSE);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONENABLED, ID_PLAYER_NEXT, 0), FALSE);

    Key(VK_RETURN, MOD_ALT);
    RECT full {};
    m_frame.GetWindowRect(&full);
    const auto barRect = [&] {
        RECT r {};
        GetWindowRect(bar, &r);
        return r;
    };
    m_frame.SetToolbarMode(1, 255, TRUE);
    EXPECT_EQ(barRect().top, full.top);
    RECT view {};
    m_frame.View().GetWindowRect(&view);
    EXPECT_EQ(view.top, barRect().bottom);
    m_frame.SetToolbarMode(2, 255, TRUE);
    EXPECT_EQ(barRect().bottom, full.bottom);
    // On demand: hidden, the picture has the whole screen; the mouse at the top edge brings
    // the bar over it, and away from it the bar goes.
    m_frame.SetToolbarMode(3, 200, TRUE);
    EXPECT_FALSE(automation::IsVisible(bar));
    m_frame.View().GetWindowRect(&view);
    EXPECT_TRUE(EqualRect(&view, &full));
    SetCursorPos(full.left + 50, full.top + 2);
    SendMessage(m_frame.View().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 2));
    EXPECT_TRUE(automation::IsVisible(bar));
    EXPECT_EQ(barRect().top, full.top);
    m_frame.View().GetWindowRect(&view);
    EXPECT_TRUE(EqualRect(&view, &full)); // over the picture, not beside it
    SetCursorPos(full.left + 50, full.top + 300);
    SendMessage(m_frame.View().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 300));
    EXPECT_FALSE(automation::IsVisible(bar));
    // Back in a window the bar is under the menu again.
    Key(VK_RETURN, MOD_ALT);
    EXPECT_TRUE(automation::IsVisible(bar));
    m_frame.DestroyWindow();
}

// The slide's description: in a window on the status bar; in full screen, where the status
// bar is gone, on the information line beside the tool bar, which comes and goes with the
// bar as its mode says: always at the top or the bottom, or on demand at the edge the mouse
// comes near (within the bar's height and 20 pixels) until it leaves that strip.
TEST_F(PlayerFrameTest, TheInformationLineGoesWithTheBarsInFullScreen)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    const HWND info = m_frame.InfoLine();
    const HWND bar = m_frame.ToolBar();
    ASSERT_NE(info, nullptr);
    ASSERT_FALSE(Status().empty());
    EXPECT_FALSE(automation::IsVisible(info));
    Key(VK_RETURN, MOD_ALT);
    ASSERT_TRUE(m_frame.IsFullScreen());
    EXPECT_FALSE(automation::IsVisible(m_frame.StatusBar()));
    EXPECT_EQ(automation::WindowText(info), Status());
    RECT full {};
    m_frame.GetWindowRect(&full);
    const auto rectOf = [](HWND window) {
        RECT r {};
        GetWindowRect(window, &r);
        return r;
    };
    // Always there, in the bar's row.
    for (DWORD mode : { 1u, 2u }) {
        SCOPED_TRACE(mode);
        m_frame.SetToolbarMode(mode, 255, TRUE);
        EXPECT_TRUE(automation::IsVisible(info));
        EXPECT_EQ(rectOf(info).top, rectOf(bar).top);
        EXPECT_EQ(
            mode == 1 ? rectOf(info).top : rectOf(info).bottom, mode == 1 ? full.top : full.bottom);
        EXPECT_LE(rectOf(info).right, rectOf(bar).left);
        EXPECT_GT(rectOf(info).right - rectOf(info).left, 0);
    }
    // The next slide's description follows.
    const std::string first = automation::WindowText(info);
    Key(VK_RIGHT);
    EXPECT_EQ(automation::WindowText(info), Status());
    EXPECT_NE(automation::WindowText(info), first);

    m_frame.SetToolbarMode(3, 255, TRUE);
    EXPECT_FALSE(automation::IsVisible(info));
    const LONG reach = rectOf(bar).bottom - rectOf(bar).top + 20;
    const auto mouseAt = [&](LONG y) {
        SetCursorPos(full.left + 50, y);
        SendMessage(m_frame.View().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, y - full.top));
    };
    const struct {
        LONG y;
        bool shown;
        bool atBottom;
    } moves[] = {
        { full.top + reach + 1, false, false }, // just beyond the top strip
        { full.top + reach, true, false }, // its last row
        { full.top + reach + 1, false, false }, // and out again
        { full.bottom - reach - 1, false, false }, // just beyond the bottom strip
        { full.bottom - reach, true, true },
        { full.top + reach, false, true }, // gone from the bottom, not yet at the top again
        { full.top + 1, true, false },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.y);
        mouseAt(move.y);
        EXPECT_EQ(automation::IsVisible(info), move.shown);
        EXPECT_EQ(automation::IsVisible(bar), move.shown);
        if (move.shown)
            EXPECT_EQ(move.atBottom ? rectOf(info).bottom : rectOf(info).top,
                move.atBottom ? full.bottom : full.top);
    }
    Key(VK_RETURN, MOD_ALT);
    EXPECT_FALSE(automation::IsVisible(info));
    EXPECT_TRUE(automation::IsVisible(m_frame.StatusBar()));
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, AnnotationHoldsTheSlideUntilItsEndReachesTheWindow)
{
    const std::string wav = HomePath("voice.wav");
    glimmora::test::WriteWavFile(wav, 1600);
    const std::string bytes = glimmora::test::ReadFileBytes(wav);
    Remember(false, 1, kAudioAnnotations);
    Open(PlayerFrameWriteShow(3, std::vector<BYTE>(bytes.begin(), bytes.end())));
    ASSERT_EQ(Shown(), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return Shown() == 1; }));
    const auto spoken = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_frame.Sound()->IsFinished());
    // The slide timer (1 s) fires while the sound (1.6 s) still plays: the slide waits.
    ASSERT_TRUE(PumpUntil([&] { return Shown() == 2; }));
    const auto left = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_frame.Sound()->IsFinished());
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(left - spoken).count(), 1500);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(spoken - start).count(), 900);
    m_frame.DestroyWindow();
}

// A movie's slide plays its clip, stored in the package, in the view: the clip's frames are
// on screen while it plays, and its end moves the show on to the photo after it, in a show
// timed far longer than the clip and in one that waits for the hand alike.
TEST_F(PlayerFrameTest, AMoviesClipPlaysInTheViewAndItsEndMovesTheShowOn)
{
    const bool h264 = glimmora::test::HaveClipEncoder("libx264");
    if (!h264 && !glimmora::test::HaveClipEncoder("libvpx-vp9"))
        GTEST_SKIP() << "ffmpeg is not there to make the clip";
    const std::string name = h264 ? "clip.mp4" : "clip.webm";
    const std::string clip = HomePath(name);
    ASSERT_TRUE(glimmora::test::MakeMovieClip(clip, h264 ? "libx264" : "libvpx-vp9", 1.5));
    const std::string bytes = glimmora::test::ReadFileBytes(clip);
    struct Case {
        const char* what;
        DWORD show;
    };
    for (const Case& c : { Case { "timed", 0u }, Case { "by hand", DWORD(kShowManual) } }) {
        SCOPED_TRACE(c.what);
        Remember(false, 60, 0, c.show);
        TestShow show;
        show.slides = 2;
        show.movie.assign(bytes.begin(), bytes.end());
        show.movieName = name;
        m_source.Reset();
        Open(WriteTestShow(
            HomePath(std::string("reel-") + (c.show ? "hand" : "timed") + ".kds"), show));
        ASSERT_EQ(Shown(), 0);
        const HWND view = m_frame.View().m_hWnd;
        const HWND movie = m_frame.View().GetMovieControl();
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(GetParent(movie), view);
        EXPECT_TRUE(m_frame.View().IsMoviePlaying());
        EXPECT_NE(Status().find("160x120"), std::string::npos) << Status();
        // The clip's frames: its picture (blue well above green from start to end, see
        // movie_clips.h; the show's background is grey, an unpainted surface white) fills
        // the control's place in the view.
        RECT viewRect {}, movieRect {};
        GetWindowRect(view, &viewRect);
        GetWindowRect(movie, &movieRect);
        // Kept where GLIMMORA_KEEP_PLAYER_PNG names a folder, to be looked at.
        const char* keep = getenv("GLIMMORA_KEEP_PLAYER_PNG");
        const std::string shot = keep ? std::string(keep) + "/movie.png" : HomePath("movie.png");
        double blueOverGreen = 0;
        EXPECT_TRUE(PumpUntil([&] {
            Pump();
            if (!automation::SaveWindowPng(view, shot))
                return false;
            auto picture = glimmora::display::LoadPng(shot);
            if (!picture)
                return false;
            double sum = 0;
            int count = 0;
            for (LONG y = movieRect.top; y < movieRect.bottom; y += 4)
                for (LONG x = movieRect.left; x < movieRect.right; x += 4, ++count) {
                    const uint32_t pixel = picture->Pixel(x - viewRect.left, y - viewRect.top);
                    sum += static_cast<double>(pixel & 0xFF) - ((pixel >> 8) & 0xFF);
                }
            blueOverGreen = count ? sum / count : 0;
            return blueOverGreen > 30;
        })) << "blue over green "
            << blueOverGreen;
        // Its end moves the show on, though the slide's time is a minute (or never comes).
        ASSERT_TRUE(PumpUntil([&] { return Shown() == 1; }));
        EXPECT_EQ(m_frame.View().GetMovieControl(), nullptr);
        EXPECT_FALSE(IsWindow(movie));
        EXPECT_NE(m_frame.View().GetPicture(), nullptr);
        EXPECT_NE(Status().find("[2 of 2]"), std::string::npos) << Status();
        EXPECT_TRUE(glimmora::test::FilesIn(glimmora::RuntimeHome() + "/KdxShowMovies").empty())
            << "the written-out clip goes with it";
        m_frame.DestroyWindow();
    }
}

TEST_F(PlayerFrameTest, FilmStripFollowsTheShowAndMovesIt)
{
    Remember(false);
    Open(PlayerFrameWriteShow(3, {}, true));
    CPlayerListView& list = m_frame.List();
    EXPECT_EQ(automation::WindowClassName(list.m_hWnd), "KdxPlayerListView");
    EXPECT_FALSE(automation::IsVisible(list.m_hWnd)); // not asked for
    RECT full {};
    m_frame.View().GetClientRect(&full);
    Key('T', MOD_CONTROL);
    ASSERT_TRUE(automation::IsVisible(list.m_hWnd));
    EXPECT_EQ(m_frame.UIGetCheck(ID_PLAYER_THUMBNAILS), 1);
    RECT strip {}, view {};
    list.GetClientRect(&strip);
    m_frame.View().GetClientRect(&view);
    EXPECT_EQ(strip.bottom, list.GetPreferredHeight());
    EXPECT_GE(strip.bottom, 30);
    EXPECT_EQ(view.bottom, full.bottom - strip.bottom); // the view gave the strip its room
    EXPECT_EQ(list.GetCurrent(), 0);

    // A click on the third thumbnail shows the third slide; the strip frames it.
    const RECT third = list.GetItemRect(2);
    ASSERT_TRUE(automation::ClickAt(list.m_hWnd, (third.left + third.right) / 2, strip.bottom / 2));
    Pump();
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(list.GetCurrent(), 2);
    // The strip shows each slide's own thumbnail: the third cell's middle is its colour.
    UpdateWindow(m_frame.m_hWnd);
    const std::string shot = HomePath("strip.png");
    ASSERT_TRUE(automation::SaveWindowPng(list.m_hWnd, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    const uint32_t middle = picture->Pixel((third.left + third.right) / 2, strip.bottom / 2 - 8);
    EXPECT_GT(static_cast<int>(middle & 0xFF), static_cast<int>((middle >> 16) & 0xFF))
        << std::hex << middle; // blue over red
    // The show moving on by itself (here by key) moves the frame.
    Key(VK_LEFT);
    EXPECT_EQ(list.GetCurrent(), 1);
    Key('T', MOD_CONTROL);
    EXPECT_FALSE(automation::IsVisible(list.m_hWnd));
    m_frame.View().GetClientRect(&view);
    EXPECT_EQ(view.bottom, full.bottom);
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, NoFilmStripForAShowWithoutThumbnails)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    m_frame.UpdateCommandStates();
    EXPECT_FALSE(m_frame.UIIsEnabled(ID_PLAYER_THUMBNAILS));
    Key('T', MOD_CONTROL);
    EXPECT_FALSE(automation::IsVisible(m_frame.List().m_hWnd));
    m_frame.DestroyWindow();
}

// A locked show asks for its password once per opening: the right one plays it; a wrong one
// or Cancel leaves the window without a show and says why.
TEST_F(PlayerFrameTest, LockedShowAsksForItsPassword)
{
    BYTE psw[128];
    ASSERT_TRUE(BuildShowPasswordBlock("secret", DefaultShowPasswordParameters(), psw));
    Remember(false);
    const std::string path = PlayerFrameWriteShow(2, {}, false, psw);
    struct Case {
        const char* typed; // null: Cancel
        bool opens;
    };
    const Case cases[] = { { "secret", true }, { "Secret", false }, { nullptr, false } };
    for (const Case& c : cases) {
        automation::ClearShownDialogs();
        automation::ClearShownMessageBoxes();
        std::string title;
        automation::PushDialogResponder([&](HWND dialog) {
            title = automation::WindowText(dialog);
            HWND edit = automation::FindWindowByControlId(dialog, kPasswordEditId);
            // The edit takes no more than a password can hold.
            EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), kPasswordMaxLength);
            if (c.typed) {
                automation::SetText(edit, c.typed);
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
            } else {
                SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        });
        CPlayerFrame frame;
        ComPtr<IShowSource> source;
        ASSERT_EQ(CreateShowSource(source.GetAddressOf()), S_OK);
        source->SetPath(path.c_str());
        const RECT rect { 0, 0, 320, 240 };
        ASSERT_TRUE(frame.Open(source.Get(), path.c_str(), FALSE, &rect));
        EXPECT_EQ(title, "Please enter password");
        ASSERT_EQ(automation::ShownDialogs().size(), 1u);
        EXPECT_EQ(frame.Player()->IsRunning() != FALSE, c.opens) << (c.typed ? c.typed : "cancel");
        const auto boxes = automation::ShownMessageBoxes();
        if (c.opens) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind("Unable to start the slideshow!", 0), 0u)
                << boxes[0].text;
        }
        frame.DestroyWindow();
    }
}

// Over a full-screen show that asks for it, the cursor hides when it rests and comes back
// when the mouse moves; in a window it stays.
TEST_F(PlayerFrameTest, CursorHidesWhenItRestsOverAFullScreenShow)
{
    Remember(false, 60, 0, kShowHideCursor);
    Open(PlayerFrameWriteShow(2), TRUE);
    HWND view = m_frame.View().m_hWnd;
    SetCursorPos(200, 200);
    const auto mouse = [&](UINT message) {
        SendMessage(view, message, 0, MAKELPARAM(200, 200));
        Pump();
    };
    EXPECT_TRUE(m_frame.IsCursorShown());
    mouse(WM_MOUSEHOVER); // rested
    EXPECT_FALSE(m_frame.IsCursorShown());
    mouse(WM_MOUSEMOVE); // reported where it rests: still hidden
    EXPECT_FALSE(m_frame.IsCursorShown());
    SetCursorPos(220, 210);
    mouse(WM_MOUSEMOVE);
    EXPECT_TRUE(m_frame.IsCursorShown());
    mouse(WM_MOUSEHOVER);
    EXPECT_FALSE(m_frame.IsCursorShown());
    mouse(WM_LBUTTONDOWN); // any button brings it back
    EXPECT_TRUE(m_frame.IsCursorShown());
    mouse(WM_MOUSEHOVER);
    Key(VK_RETURN, MOD_ALT); // out of full screen: back
    EXPECT_TRUE(m_frame.IsCursorShown());
    mouse(WM_MOUSEHOVER);
    EXPECT_TRUE(m_frame.IsCursorShown());
    m_frame.DestroyWindow();
}

TEST_F(PlayerFrameTest, CursorStaysWhenTheShowDoesNotAskToHideIt)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2), TRUE);
    SendMessage(m_frame.View().m_hWnd, WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(m_frame.IsCursorShown());
    m_frame.DestroyWindow();
}

// A show whose files lie beside it plays its slide's sound from where it is: nothing is
// written out for it.
TEST_F(PlayerFrameTest, SoundsOnDiskPlayWhereTheyAre)
{
    const std::string wav = HomePath("voice.wav");
    glimmora::test::WriteWavFile(wav, 1200);
    const std::string bytes = glimmora::test::ReadFileBytes(wav);
    Remember(false, 60, kAudioAnnotations);
    TestShow show;
    show.slides = 2;
    show.sound.assign(bytes.begin(), bytes.end());
    show.onDisk = true;
    Open(WriteTestShow(HomePath("harbour.kds"), show));
    ASSERT_EQ(Shown(), 0);
    ASSERT_NE(m_frame.View().GetPicture(), nullptr); // read from images/
    Key(VK_RIGHT);
    ASSERT_EQ(Shown(), 1);
    EXPECT_FALSE(m_frame.Sound()->IsFinished()); // playing sounds/voice.wav
    EXPECT_NE(access(HomePath("run/KdxShowSounds/KdxSingle.wav").c_str(), F_OK), 0);
    m_frame.DestroyWindow();
}

// The show's music is read from the package and played track after track as each one's end
// reaches the frame's window; after the last the music is over.
TEST_F(PlayerFrameTest, MusicPlaysTheShowsTracksInTurn)
{
    std::vector<std::vector<BYTE>> music;
    for (int n = 0; n < 2; ++n) {
        const std::string wav = HomePath("t" + std::to_string(n) + ".wav");
        glimmora::test::WriteWavFile(wav, 400 + 100 * n);
        const std::string bytes = glimmora::test::ReadFileBytes(wav);
        music.emplace_back(bytes.begin(), bytes.end());
    }
    Remember(false, 60, kAudioMusic);
    Open(PlayerFrameWriteShow(1, {}, false, nullptr, music));
    CPlayerSoundSide* sound = m_frame.Sound();
    ASSERT_TRUE(sound->IsMusicOn());
    CSoundPlaylist& playlist = sound->Players().Playlist();
    ASSERT_EQ(playlist.GetCount(), 2);
    CString first, second, file;
    ASSERT_TRUE(playlist.GetItem(0, first));
    ASSERT_TRUE(playlist.GetItem(1, second));
    ASSERT_TRUE(playlist.FindExtractedFile(first, file));
    // The extracted track is the stored one, byte for byte.
    EXPECT_EQ(glimmora::test::ReadFileBytes(std::string(file)),
        std::string(music[0].begin(), music[0].end()));
    EXPECT_FALSE(playlist.FindExtractedFile(second, file)); // not yet played
    m_frame.UpdateCommandStates();
    EXPECT_TRUE(m_frame.UIIsEnabled(ID_PLAYER_NEXTTRACK));
    ASSERT_TRUE(PumpUntil([&] { return playlist.FindExtractedFile(second, file) != FALSE; }));
    EXPECT_TRUE(sound->IsMusicOn());
    ASSERT_TRUE(PumpUntil([&] { return !sound->IsMusicOn(); }));
    m_frame.UpdateCommandStates();
    EXPECT_FALSE(m_frame.UIIsEnabled(ID_PLAYER_NEXTTRACK));
    m_frame.DestroyWindow();
}

// Ctrl+O stops the show and plays the one chosen in the file chooser; Cancel leaves the
// window without a show.
TEST_F(PlayerFrameTest, OpenPlaysAnotherShowOrNone)
{
    Remember(false);
    const std::string first = PlayerFrameWriteShow(2);
    const std::string second = HomePath("second.kds");
    ASSERT_EQ(rename(first.c_str(), second.c_str()), 0);
    Open(PlayerFrameWriteShow(3));
    ASSERT_EQ(m_frame.Player()->GetCount(), 3);
    m_frame.UpdateCommandStates();
    EXPECT_TRUE(m_frame.UIIsEnabled(ID_PLAYER_OPEN)); // this program carries no show

    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(GetDlgItem(dialog, edt1), second);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Key('O', MOD_CONTROL);
    Pump();
    EXPECT_TRUE(m_frame.Player()->IsRunning());
    EXPECT_EQ(m_frame.Player()->GetCount(), 2);
    EXPECT_EQ(Shown(), 0);

    automation::PushDialogResponder(
        [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    Key('O', MOD_CONTROL);
    Pump();
    EXPECT_FALSE(m_frame.Player()->IsRunning());
    EXPECT_EQ(m_frame.View().GetPicture(), nullptr);
    EXPECT_EQ(automation::WindowText(m_frame.m_hWnd), kPlayerTitle);
    // Without a show, its commands are off.
    m_frame.UpdateCommandStates();
    EXPECT_FALSE(m_frame.UIIsEnabled(ID_PLAYER_NEXT));
    Key(VK_RIGHT);
    EXPECT_EQ(m_frame.View().GetPicture(), nullptr);
    m_frame.DestroyWindow();
}

// The About box tells of the playing show, or with none of what the player is for.
TEST_F(PlayerFrameTest, AboutTellsOfTheShow)
{
    Remember(false);
    Open(PlayerFrameWriteShow(1));
    std::string text, build, webTarget, mailTarget;
    std::vector<std::string> linkTexts;
    const auto read = [&](HWND dialog) {
        text = automation::WindowText(automation::FindWindowByControlId(dialog, kAboutShowTextId));
        build
            = automation::WindowText(automation::FindWindowByControlId(dialog, kAboutBuildLineId));
        for (auto [id, target] : { std::pair { kAboutWebSiteId, &webTarget },
                 std::pair { kAboutMailId, &mailTarget } }) {
            HWND control = GetDlgItem(dialog, id);
            const CHyperLink* link = CHyperLink::FromWindow(control);
            *target = link ? std::string(link->GetTarget()) : "";
            // The tip over the link tells the same target.
            char tip[256] = {};
            TOOLINFO tool {};
            tool.cbSize = sizeof tool;
            tool.hwnd = dialog;
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            tool.lpszText = tip;
            if (link && link->GetToolTip())
                SendMessage(
                    link->GetToolTip(), TTM_GETTEXT, sizeof tip, reinterpret_cast<LPARAM>(&tool));
            EXPECT_EQ(std::string(tip), *target);
            linkTexts.push_back(automation::WindowText(control));
        }
        EXPECT_TRUE(automation::SaveWindowPng(dialog, HomePath("about.png")));
        if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR"))
            automation::SaveWindowPng(dialog, std::string(keep) + "/about.png");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    };
    automation::PushDialogResponder(read);
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame.m_hWnd, ID_PLAYER_ABOUT));
    Pump();
    const ShowSettings& s = m_frame.Player()->GetSettings();
    CString version;
    version.Format("%u.%u", s.ver >> 16, s.ver & 0xFFFFu);
    EXPECT_EQ(text,
        "\r\nHarbour\r\n" + std::string(ShowCreationText(s)) + "\r\nProduced by Glimmora "
            + std::string(version));
    EXPECT_EQ(build.rfind("Build date: ", 0), 0u);
    EXPECT_EQ(build.size(), std::string("Build date: Mar 12 2007").size());
    // The maker's pages are links: the web address to itself, the mail address by "mailto:".
    ASSERT_EQ(linkTexts.size(), 2u);
    EXPECT_EQ(webTarget, linkTexts[0]);
    EXPECT_EQ(webTarget.rfind("https://", 0), 0u);
    EXPECT_EQ(mailTarget, "mailto:" + linkTexts[1]);
    m_frame.DestroyWindow();

    // No title, no show.
    ShowSettings untitled;
    untitled.Reset();
    untitled.ver = 0x00010009;
    EXPECT_EQ(std::string(AboutShowText(&untitled)).rfind("\r\n<Unknown>\r\nCreated at ", 0), 0u);
    const std::string withVersion = std::string(AboutShowText(&untitled));
    EXPECT_EQ(withVersion.substr(withVersion.size() - 26), "\r\nProduced by Glimmora 1.9");
    EXPECT_EQ(std::string(AboutShowText(nullptr))
                  .rfind("\r\nThis application plays slideshows created by Glimmora\r\n", 0),
        0u);
}

// Each command tells what it does: its prompt in the status bar while its menu item is
// highlighted (the slide's text comes back when the menu closes, even a slide shown meanwhile),
// and its tool tip over its button, which shows a picture and no label.
TEST_F(PlayerFrameTest, CommandsExplainThemselvesInTheStatusBarAndTheirTips)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    const std::string slide = Status();
    ASSERT_NE(slide.find("[1 of 2]"), std::string::npos) << slide;
    HMENU popup = GetSubMenu(GetMenu(m_frame.m_hWnd), 0);
    ASSERT_NE(popup, nullptr);
    const struct {
        UINT id;
        const char* prompt;
        const char* tip;
    } kCases[] = {
        { ID_PLAYER_OPEN, "Opens a slideshow", "Open (Ctrl+O)" },
        { ID_PLAYER_NEXT, "Go to the next image", "Next (Space)" },
        { ID_PLAYER_PAUSE, "Pauses or continues the slideshow", "Pause (Pause)" },
        { ID_PLAYER_PREVIOUS, "Go to the previous image", "Previous (Left Arrow)" },
        { ID_PLAYER_RESTART, "Starts the slideshow from the beginning", "Restart (Ctrl+S)" },
        { ID_PLAYER_FULLSCREEN, "Toggles full screen mode", "Full screen (Alt+Enter)" },
        { ID_PLAYER_CAPTIONS, "Shows or hides captions", "Captions (Ctrl+C)" },
        { ID_PLAYER_THUMBNAILS, "Shows or hides list of thumbnails", "Thumbnails (Ctrl+T)" },
        { ID_PLAYER_MUTE, "Enables or disables audio", "Mute (Ctrl+M)" },
        { ID_PLAYER_NEXTTRACK, "Plays the next sound track", "Next track (Ctrl+F)" },
        { ID_PLAYER_SETUP, "Displays the Setup dialog", "Setup" },
        { ID_PLAYER_ABOUT, "Displays information about the slideshow and program", "About" },
        { ID_APP_EXIT, "Exits the application", "Exit (Esc)" },
    };
    const HWND bar = m_frame.ToolBar();
    ASSERT_NE(bar, nullptr);
    const HWND tips = reinterpret_cast<HWND>(SendMessage(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tip);
        // What the menu loop sends as the item is highlighted.
        SendMessage(m_frame.m_hWnd, WM_MENUSELECT, MAKEWPARAM(c.id, MF_HILITE),
            reinterpret_cast<LPARAM>(popup));
        EXPECT_EQ(Status(), c.prompt);
        // What a button's tip asks its bar, which asks the frame.
        NMTTDISPINFO info {};
        info.hdr.hwndFrom = tips;
        info.hdr.idFrom = c.id;
        info.hdr.code = TTN_GETDISPINFO;
        SendMessage(bar, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(info.lpszText ? info.lpszText : "", c.tip);
    }
    // A slide shown under the open menu waits for its end.
    Key(VK_RIGHT);
    EXPECT_EQ(Status(), "Exits the application");
    SendMessage(m_frame.m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_NE(Status(), slide);
    EXPECT_NE(Status().find("[2 of 2]"), std::string::npos) << Status();

    // Every button a picture of its own, none a label.
    const auto images = reinterpret_cast<HIMAGELIST>(SendMessage(bar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 9);
    std::vector<int> pictures;
    for (int i = 0; i < static_cast<int>(SendMessage(bar, TB_BUTTONCOUNT, 0, 0)); ++i) {
        TBBUTTON button {};
        ASSERT_TRUE(SendMessage(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        if (button.fsStyle & BTNS_SEP)
            continue;
        EXPECT_LE(SendMessage(bar, TB_GETBUTTONTEXT, button.idCommand, 0), 0) << button.idCommand;
        pictures.push_back(button.iBitmap);
    }
    EXPECT_EQ(pictures, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    m_frame.DestroyWindow();
}

// The window as a person sees it: caption, menu bar, the slide fitted into the view on the
// show's background with its caption, the status bar naming the slide.
TEST_F(PlayerFrameTest, FrameWithASlideLooksAsKept)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    Key('C', MOD_CONTROL);
    Pump();
    UpdateWindow(m_frame.m_hWnd);
    Pump();
    const std::string shot = HomePath("player_frame.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame.m_hWnd, shot));
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PLAYER_PNG"))
        picture->SavePng(keep); // how the expectation in tests/data is made again
    auto expected
        = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/player_frame.png");
    ASSERT_NE(expected, nullptr) << "tests/data/player_frame.png is missing";
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    EXPECT_LT(glimmora::test::DifferentShare(*picture, *expected), 0.01);
    m_frame.DestroyWindow();
}

} // namespace

namespace {

// The Setup command opens the sheet over the playing show; OK stores the change under the
// show's settings id (a later opening finds it), Cancel stores nothing.
TEST_F(PlayerFrameTest, SetupStoresTheShowsOptionsOnOkOnly)
{
    Remember(false);
    Open(PlayerFrameWriteShow(2));
    ASSERT_EQ(Shown(), 0);
    struct Case {
        const char* delay;
        UINT button;
        DWORD stored;
    };
    const Case cases[] = { { "9", PSBTN_CANCEL, 60 }, { "9", PSBTN_OK, 9 } };
    for (const Case& c : cases) {
        automation::ClearDialogResponders();
        automation::PushDialogResponder([&](HWND sheet) {
            SendMessage(sheet, PSM_SETCURSEL, 0, 0); // the Show page
            HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            SetDlgItemText(page, 1005, c.delay);
            SendMessage(sheet, PSM_PRESSBUTTON, c.button, 0);
        });
        m_frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PLAYER_SETUP, 0), 0);
        Pump();
        ShowSettings stored;
        stored.Reset();
        stored.created = kCreated;
        LoadPlayerSettings(stored, FALSE);
        EXPECT_EQ(stored.options.delay, c.stored) << c.button;
        EXPECT_EQ(m_frame.Player()->GetSettings().options.delay, c.stored) << c.button;
    }
    EXPECT_TRUE(m_frame.Player()->IsTimerRunning());
}

} // namespace
