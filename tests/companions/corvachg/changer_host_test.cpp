// tests/companions/corvachg/changer_host_test.cpp
//
// The changer host as a person and the album program meet it: it runs the engine and shows
// its state on the notification icon, its menu starts and stops the engine, the changer
// window's broadcast takes the engine away (saved, mutex let go) and gives it back (loaded
// again), a changer window that holds the mutex keeps the host without an engine, and closing
// saves the engine. A second host ends at once. The end of a picture's music reaches the
// engine through the host's window, which closes the sound device. A desktop that takes none
// of the pictures is told once, not at every event, and told again after it took one.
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

} // namespace

// A suite of its own: a new host in a new process. "Next" from the icon's menu makes an event,
// which the host hands to the engine as it does every minute.
TEST(ChangerHostDesktop, ADesktopThatTakesNoPictureIsToldOnceUntilItTakesOne)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetChangerStorageEntry(&CountingStorage);
    glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<SwitchedDesktop>());
    changer_test::MakeProfile("Photos.kdw", { changer_test::WritePhoto(0) });
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    automation::PushMessageBoxAnswer(IDOK);
    const HWND host = CreateChangerHostWindow();
    ASSERT_NE(host, nullptr);
    // The engine's first look fires the periodic event at once.
    ASSERT_TRUE(glimmora::test::PumpUntil([] { return SwitchedDesktop::asked >= 1; }));

    // Each row: whether the desktop refuses, and the messages shown so far after the event.
    struct Step {
        const char* what;
        bool refuse;
        size_t told;
    };
    const Step steps[] = {
        { "refused again", true, 1 },
        { "and again", true, 1 },
        { "taken", false, 1 },
        { "refused after one was taken", true, 2 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        SwitchedDesktop::refuse = step.refuse;
        const int before = SwitchedDesktop::asked;
        MenuLook look;
        ChooseFromMenu(host, ID_CHG_NEXT, look);
        ASSERT_TRUE(glimmora::test::PumpUntil([&] { return SwitchedDesktop::asked > before; }));
        glimmora::test::DispatchQueued();
        const auto told = automation::ShownMessageBoxes();
        EXPECT_EQ(told.size(), step.told);
    }
    const auto told = automation::ShownMessageBoxes();
    ASSERT_EQ(told.size(), 2u);
    for (const auto& box : told) {
        EXPECT_EQ(box.caption, "Glimmora Wallpaper Changer");
        EXPECT_NE(box.text.find("cannot set the desktop's wallpaper"), std::string::npos)
            << box.text;
    }

    PostMessage(host, WM_CLOSE, 0, 0);
    glimmora::test::PumpUntil([&] { return !IsWindow(host); });
    SetChangerStorageEntry(nullptr);
    CoUninitialize();
}
