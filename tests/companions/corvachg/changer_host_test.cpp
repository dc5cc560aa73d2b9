// tests/companions/corvachg/changer_host_test.cpp
//
// The changer host as a person and the album program meet it: it runs the engine and shows
// its state on the notification icon, its menu starts and stops the engine, the changer
// window's broadcast takes the engine away (saved, mutex let go) and gives it back (loaded
// again), a changer window that holds the mutex keeps the host without an engine, and closing
// saves the engine. A second host ends at once. The end of a picture's music reaches the
// engine through the host's window, which closes the sound device. A desktop that takes none
// of the pictures, or an album whose files are gone, is told once by the icon and to the
// program's windows, not at every event, and told again after a picture showed.
#include "companions/corvachg/changer_host.h"
#include "platform/media/media.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/changer/changer_profile.h"
#include "tests/support/pump_until.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace automation = glimmora::automation;

namespace {

std::atomic<int> g_loads { 0 };
std::atomic<int> g_saves { 0 };

HRESULT CountingStorage(int load, IUnknown* engine)
{
    if (!engine)
        return E_INVALIDARG;
    (load ? g_loads : g_saves)++;
    return S_OK;
}

std::string Tip(HWND host)
{
    for (const auto& icon : automation::NotifyIcons())
        if (icon.owner == host && icon.id == kChangerIconId)
            return icon.tip;
    return "<no icon>";
}

bool HasEngine()
{
    const auto engine = ComPtr<IKdxChanger>::Adopt(ChangerHostEngine());
    return engine != nullptr;
}

// What the menu showed when it opened, and the command chosen.
struct MenuLook {
    std::string startStop;
    bool nextEnabled = false;
    bool shown = false;
};
void ChooseFromMenu(HWND host, UINT command, MenuLook& look)
{
    look.shown = false;
    automation::PushMenuResponder([&look, command](HMENU menu) {
        look.shown = true;
        char text[64] = {};
        GetMenuString(menu, ID_CHG_START_STOP, text, sizeof text, MF_BYCOMMAND);
        look.startStop = text;
        look.nextEnabled = !(GetMenuState(menu, ID_CHG_NEXT, MF_BYCOMMAND) & MF_GRAYED);
        return command;
    });
    ASSERT_TRUE(automation::ClickNotifyIcon(host, kChangerIconId));
    // The command's effect is waited for by the caller, on the icon's tip.
    ASSERT_TRUE(glimmora::test::PumpUntil([&] { return look.shown; }));
}

// The changer window of another program holding the mutex until told to let go.
class MutexHolder {
public:
    MutexHolder()
    {
        m_thread = std::thread([this] {
            HANDLE mutex = CreateMutex(nullptr, FALSE, "KDX_CHANGER_SYNC_MUTEX");
            m_held = WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0;
            m_ready = true;
            while (!m_release)
                std::this_thread::yield();
            if (m_held)
                ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        while (!m_ready)
            std::this_thread::yield();
    }
    ~MutexHolder()
    {
        m_release = true;
        m_thread.join();
    }
    bool Held() const { return m_held; }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_release { false };
    bool m_held = false;
};

} // namespace

TEST(ChangerHost, RunsTheEngineShowsItsStateAndHandsItToTheChangerWindow)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetChangerStorageEntry(&CountingStorage);
    const HWND host = CreateChangerHostWindow();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(HasEngine());
    EXPECT_EQ(g_loads, 1) << "the saved state is loaded with the engine";
    glimmora::test::PumpUntil([&] { return Tip(host).find("[Running]") != std::string::npos; });
    EXPECT_EQ(Tip(host), "Glimmora Wallpaper Changer [Running]");
    EXPECT_EQ(RunChangerHost(), 0) << "a second host ends at once";

    // The menu stops the engine and keeps it; "Next" waits until it runs again.
    MenuLook look;
    ChooseFromMenu(host, ID_CHG_START_STOP, look);
    EXPECT_EQ(look.startStop, "S&top");
    EXPECT_TRUE(look.nextEnabled);
    glimmora::test::PumpUntil([&] { return Tip(host).find("[Stopped]") != std::string::npos; });
    EXPECT_EQ(Tip(host), "Glimmora Wallpaper Changer [Stopped]");
    EXPECT_TRUE(HasEngine());
    ChooseFromMenu(host, 0, look);
    EXPECT_EQ(look.startStop, "&Start");
    EXPECT_FALSE(look.nextEnabled);
    ChooseFromMenu(host, ID_CHG_START_STOP, look);
    glimmora::test::PumpUntil([&] { return Tip(host).find("[Running]") != std::string::npos; });

    // The changer window takes the engine: saved, dropped, the mutex free for it.
    const UINT sync = RegisterWindowMessage("KDX_CHANGER_SYNC_MESSAGE");
    SendMessage(host, sync, 1, 0);
    EXPECT_FALSE(HasEngine());
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(Tip(host), "Glimmora Wallpaper Changer [Stopped]");
    {
        MutexHolder window;
        ASSERT_TRUE(window.Held()) << "the host let the mutex go";
        // While the window holds it the host cannot start: no engine, the stopped icon.
        SendMessage(host, sync, 0, 0);
        EXPECT_FALSE(HasEngine());
        EXPECT_EQ(g_loads, 1);
        SendMessage(host, sync, 1, 0); // no engine: only the icon is shown again
        EXPECT_EQ(g_saves, 1);
    }
    // The window gave the engine back: the host runs it again with the state it saved.
    SendMessage(host, sync, 0, 0);
    EXPECT_TRUE(HasEngine());
    EXPECT_EQ(g_loads, 2);

    // Closing saves the engine and takes the icon away.
    PostMessage(host, WM_CLOSE, 0, 0);
    glimmora::test::PumpUntil([&] { return !IsWindow(host); });
    EXPECT_FALSE(HasEngine());
    EXPECT_EQ(g_saves, 2);
    EXPECT_EQ(Tip(host), "<no icon>");
    SetChangerStorageEntry(nullptr);
    CoUninitialize();
}

// A suite of its own: the host keeps its state in the process, and this test needs a new one.
TEST(ChangerHostShutdown, AnEventPostedJustBeforeTheEngineGoesIsLetGoWithIt)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetChangerStorageEntry(&CountingStorage);
    const HWND host = CreateChangerHostWindow();
    ASSERT_NE(host, nullptr);
    const UINT event = RegisterWindowMessage("WM_CORVACHG_NOTIFY_MSG");
    // "Next" makes the periodic producer post an event, with a reference to itself, to the
    // host; the host does not serve its queue before the changer window takes the engine.
    auto engine = ComPtr<IKdxChanger>::Adopt(ChangerHostEngine());
    ASSERT_NE(engine.Get(), nullptr);
    engine->Action(kChangerNextPicture);
    engine.Reset();
    MSG waiting {};
    ASSERT_TRUE(glimmora::test::WaitUntil(
        [&] { return PeekMessage(&waiting, host, event, event, PM_NOREMOVE) != FALSE; }));
    SendMessage(host, RegisterWindowMessage("KDX_CHANGER_SYNC_MESSAGE"), 1, 0);
    EXPECT_FALSE(HasEngine());
    // The event went with the engine: no reference is left behind in the queue (the leak
    // check at the end of the process would name the producer).
    EXPECT_FALSE(PeekMessage(&waiting, host, event, event, PM_NOREMOVE));
    PostMessage(host, WM_CLOSE, 0, 0);
    glimmora::test::PumpUntil([&] { return !IsWindow(host); });
    SetChangerStorageEntry(nullptr);
    CoUninitialize();
}

// A suite of its own: the host's loop makes its own window in a new process.
TEST(ChangerHostLoop, AQuitTheWindowDidNotPostStillSavesAndLetsTheEngineGo)
{
    SetChangerStorageEntry(&CountingStorage);
    const int saved = g_saves;
    // A quit already waiting, as another part of the program or a logout of the desktop posts it:
    // the loop ends before the window was closed.
    PostQuitMessage(7);
    EXPECT_EQ(RunChangerHost(), 7);
    EXPECT_EQ(FindWindow(kChangerHostClass, nullptr), nullptr) << "the window closed";
    EXPECT_FALSE(HasEngine()) << "the engine was let go";
    EXPECT_EQ(g_saves, saved + 1) << "its state was saved";
    // The mutex is free for the changer window of another program.
    MutexHolder window;
    EXPECT_TRUE(window.Held()) << "the host let the mutex go";
    SetChangerStorageEntry(nullptr);
}

namespace {

// A desktop that takes every wallpaper and shows none.
class SilentDesktop final : public glimmora::shell::DesktopWallpaperBackend {
public:
    const char* Name() const override { return "silent"; }
    bool Read(std::string& picture) override
    {
        picture.clear();
        return true;
    }
    bool Write(const glimmora::shell::DesktopWallpaper&) override { return true; }
};

} // namespace

// A suite of its own: a new host in a new process.
TEST(ChangerHostMusic, TheEndOfAPicturesMusicReachesTheEngineThroughTheHost)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetChangerStorageEntry(&CountingStorage);
    glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<SilentDesktop>());
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const HWND host = CreateChangerHostWindow();
    ASSERT_NE(host, nullptr);
    auto engine = ComPtr<IKdxChanger>::Adopt(ChangerHostEngine());
    ASSERT_NE(engine.Get(), nullptr);
    ComPtr<IKdxChangerImageConsumer> consumer;
    ASSERT_EQ(engine->QueryInterface(
                  IID_IKdxChangerImageConsumer, reinterpret_cast<void**>(consumer.GetAddressOf())),
        S_OK);

    // A picture with its music, as the album producer hands one over.
    const std::string picture = glimmora::test::HomePath("sea.bmp");
    const std::string song = glimmora::test::HomePath("song.wav");
    glimmora::test::WriteFileBytes(picture, "picture");
    glimmora::test::WriteWavFile(song, 150);
    SKdxChangerImage image {};
    image.bstrPath = SysAllocString(std::u16string(picture.begin(), picture.end()).c_str());
    image.bstrMusic = SysAllocString(std::u16string(song.begin(), song.end()).c_str());
    EXPECT_EQ(consumer->ImageArrived(engine.Get(), &image), S_OK);
    SysFreeString(image.bstrPath);
    SysFreeString(image.bstrMusic);

    // Its end comes to the host's window, which hands it to the engine: the device goes.
    MSG notice {};
    ASSERT_TRUE(glimmora::test::WaitUntil(
        [&] { return PeekMessage(&notice, host, MM_MCINOTIFY, MM_MCINOTIFY, PM_NOREMOVE) != 0; }));
    const auto device = static_cast<MCIDEVICEID>(notice.lParam);
    const auto isOpen = [device] {
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_MODE;
        return mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                   reinterpret_cast<DWORD_PTR>(&status))
            == 0;
    };
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(glimmora::test::PumpUntil([&] { return !isOpen(); }));

    consumer.Reset();
    engine.Reset();
    PostMessage(host, WM_CLOSE, 0, 0);
    glimmora::test::PumpUntil([&] { return !IsWindow(host); });
    SetChangerStorageEntry(nullptr);
    CoUninitialize();
}

namespace {

// A desktop that takes the changer's pictures or refuses them all, as one that cannot be
// reached does; it counts what it was asked.
class SwitchedDesktop final : public glimmora::shell::DesktopWallpaperBackend {
public:
    const char* Name() const override { return "switched"; }
    bool Read(std::string& picture) override
    {
        picture.clear();
        return true;
    }
    bool Write(const glimmora::shell::DesktopWallpaper&) override
    {
        ++asked;
        if (refuse)
            SetLastError(ERROR_NOT_SUPPORTED);
        return !refuse;
    }
    static inline std::atomic<int> asked { 0 };
    static inline std::atomic<bool> refuse { true };
};

// What the host told: the balloons by its icon, and the broadcasts that reach the program's
// top-level windows (a changer window among them would tell the person too).
std::vector<std::string> Balloons(HWND host)
{
    for (const auto& icon : automation::NotifyIcons())
        if (icon.owner == host && icon.id == kChangerIconId)
            return icon.balloons;
    return {};
}
std::atomic<int> g_problemsHeard { 0 };
LRESULT CALLBACK ListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RegisterWindowMessage(kChangerProblemMessage))
        ++g_problemsHeard;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Each step: the desktop refuses or takes; whether a picture is had (true) or the event finds
// none (false); the notices told after it.
struct ToldStep {
    bool refuse;
    bool shown;
    size_t told;
};

// The events the host's window handed to the engine, counted as the window returns from each.
WNDPROC g_hostProc = nullptr;
int g_eventsTaken = 0;
LRESULT CALLBACK CountingHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProc(g_hostProc, hwnd, message, wParam, lParam);
    if (message == RegisterWindowMessage("WM_CORVACHG_NOTIFY_MSG"))
        ++g_eventsTaken;
    return result;
}

// The host goes on every way out of a run, a failed step's too: its engine is saved and let
// go, and nothing of it is left for the end of the process (its producers' state streams
// would be named by the leak check, hiding the failure that left it).
class ClosedAtEnd {
public:
    explicit ClosedAtEnd(HWND listener)
        : m_listener(listener)
    {
    }
    ~ClosedAtEnd()
    {
        if (m_host && IsWindow(m_host)) {
            PostMessage(m_host, WM_CLOSE, 0, 0);
            glimmora::test::PumpUntil([&] { return !IsWindow(m_host); });
        }
        DestroyWindow(m_listener);
        SetChangerStorageEntry(nullptr);
        CoUninitialize();
    }
    void Host(HWND host) { m_host = host; }

private:
    HWND m_listener;
    HWND m_host = nullptr;
};

// The host on a profile of the files, through the steps: the first is the engine's first look
// (the periodic event fires as the engine starts), each after it "Next" from the icon's menu,
// which makes an event the host hands to the engine as it does every minute. A failure is
// told once, as a notice by the icon and a broadcast to the program's windows (a changer
// window among them tells the person too), not at every event, and told again after a
// picture was shown; no message box waits for an answer.
void RunToldSteps(
    const std::vector<std::string>& album, const std::vector<ToldStep>& steps, const char* says)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetChangerStorageEntry(&CountingStorage);
    glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<SwitchedDesktop>());
    WNDCLASS wc {};
    wc.lpfnWndProc = &ListenerProc;
    wc.lpszClassName = "ChangerProblemListener";
    RegisterClass(&wc);
    const HWND listener = CreateWindow("ChangerProblemListener", "listener", WS_OVERLAPPEDWINDOW, 0,
        0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ClosedAtEnd closed(listener);
    ASSERT_NE(listener, nullptr);
    changer_test::MakeProfile("Told.kdw", album);
    automation::ClearShownMessageBoxes();
    SwitchedDesktop::refuse = steps[0].refuse;
    int asked = SwitchedDesktop::asked;
    g_eventsTaken = 0;
    const HWND host = CreateChangerHostWindow();
    ASSERT_NE(host, nullptr);
    closed.Host(host);
    // Counted from the first event on: the engine's first look waits in the queue until the
    // steps serve it.
    g_hostProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingHostProc)));
    for (size_t i = 0; i < steps.size(); ++i) {
        const ToldStep& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        SwitchedDesktop::refuse = step.refuse;
        if (i > 0) {
            // Next is offered while the engine runs; on a busy machine the menu may open
            // while the last event is still being handled, as a person might find it, and
            // then the person opens it again.
            MenuLook look;
            for (int tries = 0; tries < 100; ++tries) {
                ChooseFromMenu(host, ID_CHG_NEXT, look);
                if (look.nextEnabled)
                    break;
                glimmora::test::PumpUntil([] { return false; }, 50);
            }
            ASSERT_TRUE(look.nextEnabled) << "Next stayed greyed";
        }
        // Each step's event reaches the engine before the next "Next" is chosen, whatever it
        // shows or tells: the producer keeps one "fire at the next check" mark, so a Next
        // chosen before its worker looked at the last one makes a single event with it, and
        // the step between would never be seen.
        const int taken = static_cast<int>(i) + 1;
        ASSERT_TRUE(glimmora::test::PumpUntil([&] { return g_eventsTaken >= taken; }));
        glimmora::test::DispatchQueued();
        EXPECT_EQ(g_eventsTaken, taken);
        const bool asks = step.shown || step.refuse;
        EXPECT_EQ(SwitchedDesktop::asked > asked, asks);
        asked = SwitchedDesktop::asked;
        EXPECT_EQ(Balloons(host).size(), step.told);
    }
    const auto told = Balloons(host);
    ASSERT_EQ(told.size(), steps.back().told);
    for (const auto& balloon : told)
        EXPECT_NE(balloon.find(says), std::string::npos) << balloon;
    EXPECT_EQ(g_problemsHeard.load(), static_cast<int>(told.size()));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "nothing waits for an answer";

    PostMessage(host, WM_CLOSE, 0, 0);
    glimmora::test::PumpUntil([&] { return !IsWindow(host); });
    EXPECT_FALSE(HasEngine());
}

} // namespace

// A suite of its own: a new host in a new process. The desktop refuses every picture, then
// takes one, then refuses again.
TEST(ChangerHostDesktop, ARefusingDesktopIsToldOnceByTheIconUntilItTakesAPicture)
{
    RunToldSteps({ changer_test::WritePhoto(0) },
        { { true, false, 1 }, { true, false, 1 }, { true, false, 1 }, { false, true, 1 },
            { true, false, 2 } },
        "cannot set the desktop's wallpaper");
}

// A suite of its own, for the same reason. The album's two files between its photos are gone.
TEST(ChangerHostAlbum, MissingFilesAreToldOnceByTheIconUntilAPictureShows)
{
    // The album shows its pictures by name: the two gone ones come between the photos.
    RunToldSteps({ changer_test::WritePhoto(1), glimmora::test::HomePath("photo 01x.jpg"),
                     glimmora::test::HomePath("photo 01y.jpg"), changer_test::WritePhoto(2) },
        { { false, true, 0 }, { false, false, 1 }, { false, false, 1 }, { false, true, 1 },
            { false, true, 1 }, { false, false, 2 } },
        "No picture of the wallpaper changer's album could be shown");
}
