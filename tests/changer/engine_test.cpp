// tests/changer/engine_test.cpp
//
// The engine as a host drives it, against a stand-in desktop: default bindings, the persisted
// state byte for byte and damaged, an event turned into the desktop's wallpaper with the
// user's own wallpaper captured and restored, clearing, a failed copy, and a picture's music
// played once to its end or cut off by the next picture or the stop.
#include "changer/internal/album_producer.h"
#include "changer/internal/changer_dialogs.h"
#include "changer/internal/engine.h"
#include "changer/internal/producers.h"
#include "changer/internal/stream_io.h"
#include "changer/internal/wallpaper.h"
#include "core/settings.h"
#include "platform/media/media.h"
#include "platform/ole/class_factory.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "tests/changer/changer_test_util.h"
#include "tests/support/control_help_popups.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <unistd.h>

using namespace corvace;
using changer_test::Bytes;
using changer_test::BytesOf;
using changer_test::StreamOf;

namespace {

struct FakeDesktop {
    std::string picture;
    std::vector<glimmora::shell::DesktopWallpaper> writes;
    DWORD refusal = ERROR_SUCCESS; // a write's failure as the shell gives it
};

class FakeBackend final : public glimmora::shell::DesktopWallpaperBackend {
public:
    explicit FakeBackend(FakeDesktop& desktop)
        : m_desktop(desktop)
    {
    }
    const char* Name() const override { return "fake"; }
    bool Read(std::string& picture) override
    {
        picture = m_desktop.picture;
        return true;
    }
    bool Write(const glimmora::shell::DesktopWallpaper& wallpaper) override
    {
        if (m_desktop.refusal != ERROR_SUCCESS) {
            SetLastError(m_desktop.refusal);
            return false;
        }
        m_desktop.writes.push_back(wallpaper);
        m_desktop.picture = wallpaper.picture;
        return true;
    }

private:
    FakeDesktop& m_desktop;
};

// The engine's error info for the calling thread, as a host reads it.
std::string ErrorDescription()
{
    ComPtr<IErrorInfo> info;
    BSTR text = nullptr;
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info
        || FAILED(info->GetDescription(&text)))
        return "<none>";
    const std::string description = Utf8FromText(TextFromBstr(text));
    SysFreeString(text);
    return description;
}

// The changer album as a list of files in the test's home; a bitmap is a copy of its picture.
class FixturePictures final : public AlbumPictureSource {
public:
    explicit FixturePictures(std::vector<AlbumPicture> pictures)
        : m_pictures(std::move(pictures))
    {
    }
    HRESULT Pictures(std::vector<AlbumPicture>& pictures) override
    {
        pictures = m_pictures;
        return S_OK;
    }
    HRESULT ToBitmap(const std::string& source, const std::string& destination) override
    {
        return CopyFile(source.c_str(), destination.c_str(), FALSE) ? S_OK : E_FAIL;
    }

private:
    std::vector<AlbumPicture> m_pictures;
};

std::string WriteFile(const std::string& name, const std::string& content)
{
    const std::string path = glimmora::DataHome() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string DesktopEntry(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return "<no key>";
    char text[MAX_PATH] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LSTATUS status
        = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(text) : "<none>";
}

void SetDesktopEntry(const char* name, const char* text)
{
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
        nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
        static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

class ChangerEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stand-in desktop goes in before any engine, so no real desktop is touched.
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeBackend>(m_desktop));
        m_engine = ComPtr<KdxChanger>::Adopt(new KdxChanger());
    }
    void TearDown() override
    {
        m_engine->Action(1);
        m_engine.Reset();
        SetAlbumPictureSource(nullptr);
        static FakeDesktop idle;
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeBackend>(idle));
    }
    // What EventOccurred posts and the host hands back: the producer with a reference.
    HRESULT Deliver(ULONG producerIndex, ULONG eventId)
    {
        ComPtr<IKdxChangerEventProducer> producer;
        EXPECT_EQ(m_engine->GetProducer(producerIndex, producer.GetAddressOf()), S_OK);
        return m_engine->ProcessNtfMessage(eventId, reinterpret_cast<LONG_PTR>(producer.Detach()));
    }
    FakeDesktop m_desktop;
    ComPtr<KdxChanger> m_engine;
};

} // namespace

TEST_F(ChangerEngine, DefaultBindingsAndTheirPersistedLayout)
{
    ASSERT_EQ(m_engine->Action(0), S_OK);
    const auto bindings = m_engine->Bindings();
    ASSERT_EQ(bindings.size(), 1u); // the periodic event; the calendar has none yet
    EXPECT_EQ(bindings[0].eventProducer, CLSID_KdxChangerPeriodicProducer);
    EXPECT_EQ(bindings[0].imageProducer, CLSID_KdxChangerAlbumProducer);
    EXPECT_EQ(bindings[0].eventId, 1u);

    auto stream = StreamOf({});
    ASSERT_EQ(m_engine->Save(stream.Get(), TRUE), S_OK);
    const auto bytes = BytesOf(stream.Get());

    // The same producers' own streams, to know the tail.
    ComPtr<IKdxChangerEventProducer> periodic;
    ComPtr<IKdxChangerEventProducer> calendar;
    m_engine->GetProducer(0, periodic.GetAddressOf());
    m_engine->GetProducer(1, calendar.GetAddressOf());
    auto periodicStream = StreamOf({});
    auto calendarStream = StreamOf({});
    periodic.As<IPersistStream>()->Save(periodicStream.Get(), FALSE);
    calendar.As<IPersistStream>()->Save(calendarStream.Get(), FALSE);

    Bytes expected;
    expected.Dword(0x00010009).Dword(1);
    expected.Raw(&CLSID_KdxChangerPeriodicProducer, 16).Raw(&CLSID_KdxChangerAlbumProducer, 16);
    expected.Dword(1).Dword(0).Dword(0);
    expected.Dword(2);
    expected.Raw(&CLSID_KdxChangerPeriodicProducer, 16);
    const auto p = BytesOf(periodicStream.Get());
    expected.Raw(p.data(), p.size());
    expected.Raw(&CLSID_KdxChangerCalendarProducer, 16);
    const auto c = BytesOf(calendarStream.Get());
    expected.Raw(c.data(), c.size());
    EXPECT_EQ(bytes, expected.v);

    // Action(0) again keeps what is there; a load of the saved bytes gives the same again.
    m_engine->Action(0);
    EXPECT_EQ(m_engine->Bindings().size(), 1u);
    auto reread = StreamOf(bytes);
    ASSERT_EQ(m_engine->Load(reread.Get()), S_OK);
    EXPECT_EQ(m_engine->IsDirty(), S_FALSE);
    auto again = StreamOf({});
    ASSERT_EQ(m_engine->Save(again.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(again.Get()), bytes);
}

TEST_F(ChangerEngine, DamagedStateGivesTheDefaultBindingsAndAMessage)
{
    m_engine->Action(0);
    auto stream = StreamOf({});
    ASSERT_EQ(m_engine->Save(stream.Get(), TRUE), S_OK);
    const auto bytes = BytesOf(stream.Get());
    // Cut inside the bindings, and a binding count far beyond anything written.
    std::vector<std::vector<BYTE>> damaged = { std::vector<BYTE>(bytes.begin(), bytes.begin() + 20),
        Bytes().Dword(0x00010009).Dword(0xFFFFFFF0u).v };
    for (const auto& d : damaged) {
        auto in = StreamOf(d);
        EXPECT_TRUE(FAILED(m_engine->Load(in.Get())));
        ASSERT_EQ(m_engine->Bindings().size(), 1u);
        EXPECT_EQ(m_engine->Bindings()[0].eventProducer, CLSID_KdxChangerPeriodicProducer);
        ComPtr<IErrorInfo> info;
        ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
        BSTR text = nullptr;
        info->GetDescription(&text);
        EXPECT_NE(Utf8FromText(TextFromBstr(text)).find("damaged"), std::string::npos);
        SysFreeString(text);
    }

    // A producer record of a class no longer there ends the load with what came before it.
    Bytes stale;
    stale.Dword(0x00010009).Dword(0).Dword(1);
    const GUID unknown = { 0x12345678, 1, 2, { 3, 4, 5, 6, 7, 8, 9, 10 } };
    stale.Raw(&unknown, 16).Dword(0xDEADBEEF);
    auto in = StreamOf(stale.v);
    EXPECT_EQ(m_engine->Load(in.Get()), S_OK);
    EXPECT_TRUE(m_engine->Bindings().empty());
    EXPECT_EQ(m_engine->IsDirty(), S_OK);
}

TEST_F(ChangerEngine, DamagedOptionsStreamGivesDefaults)
{
    SKdxChangerOptions options {};
    options.dwStyle = 6;
    options.clrCaptions = 5;
    m_engine->SetOptions(&options);
    auto in = StreamOf(Bytes().Dword(0).Dword(1).Dword(2).v);
    EXPECT_TRUE(FAILED(m_engine->SetOptionsStream(in.Get())));
    SKdxChangerOptions got {};
    ASSERT_EQ(m_engine->GetOptions(&got), S_OK);
    EXPECT_EQ(got.dwStyle, 0u);
    EXPECT_EQ(got.clrCaptions, 0xFFFFFFFFu);
    EXPECT_EQ(got.bstrWallpaper, nullptr);
    SysFreeString(got.bstrWallpaper);
    SysFreeString(got.bstrPattern);

    auto out = StreamOf({});
    ASSERT_EQ(m_engine->GetOptionsStream(out.Get()), S_OK);
    auto back = StreamOf(BytesOf(out.Get()));
    EXPECT_EQ(m_engine->SetOptionsStream(back.Get()), S_OK);
}

TEST_F(ChangerEngine, AnEventShowsTheNextPictureAndRestoreBringsBackTheUsersOwn)
{
    const std::string first = WriteFile("one.bmp", "first picture");
    const std::string second = WriteFile("two.bmp", "second picture");
    SetAlbumPictureSource(std::make_unique<FixturePictures>(
        std::vector<AlbumPicture> { { first, "" }, { second, "" } }));
    m_desktop.picture = "/home/me/sea.bmp";
    SetDesktopEntry("TileWallpaper", "1");
    SetDesktopEntry("WallpaperStyle", "0");
    SetDesktopEntry("WallpaperOriginX", "4");
    SetDesktopEntry("Pattern", "1 2 3");
    m_engine->Action(0);
    // The changer's pictures are shown centred, as the person chose; the user's own wallpaper
    // is tiled.
    SKdxChangerOptions chosen {};
    m_engine->GetOptions(&chosen);
    chosen.dwTile = 0;
    chosen.dwStyle = 0;
    ASSERT_EQ(m_engine->SetOptions(&chosen), S_OK);
    SysFreeString(chosen.bstrWallpaper);
    SysFreeString(chosen.bstrPattern);

    ASSERT_EQ(Deliver(0, 1), S_OK);
    const std::string bitmap = ChangerBitmapPath();
    EXPECT_EQ(m_desktop.picture, bitmap);
    EXPECT_EQ(ReadFileText(bitmap), "first picture");
    SKdxChangerOptions captured {};
    m_engine->GetOptions(&captured);
    EXPECT_EQ(Utf8FromText(TextFromBstr(captured.bstrWallpaper)), "/home/me/sea.bmp");
    EXPECT_EQ(Utf8FromText(TextFromBstr(captured.bstrPattern)), "1 2 3");
    EXPECT_EQ(captured.ptOrigin.x, 4);
    // The capture keeps the user's tiling to itself: the person's choice stands.
    EXPECT_EQ(captured.dwTile, 0u);
    EXPECT_EQ(captured.dwStyle, 0u);
    SysFreeString(captured.bstrWallpaper);
    SysFreeString(captured.bstrPattern);

    // The next event walks on; the album producer's url went into the binding's state. Every
    // picture is centred, the first and those after the capture alike.
    ASSERT_EQ(Deliver(0, 1), S_OK);
    EXPECT_EQ(ReadFileText(bitmap), "second picture");
    ASSERT_EQ(Deliver(0, 1), S_OK);
    EXPECT_EQ(ReadFileText(bitmap), "first picture");
    ASSERT_EQ(m_desktop.writes.size(), 3u);
    for (const auto& write : m_desktop.writes) {
        EXPECT_EQ(write.tile, 0u);
        EXPECT_EQ(write.style, 0u);
    }

    // The changer's own bitmap is never captured; a wallpaper spelled in other case is.
    SKdxChangerOptions still {};
    m_engine->GetOptions(&still);
    EXPECT_EQ(Utf8FromText(TextFromBstr(still.bstrWallpaper)), "/home/me/sea.bmp");
    SysFreeString(still.bstrWallpaper);
    SysFreeString(still.bstrPattern);

    // Kept with the options: another engine loads the user's tiling with them.
    auto saved = StreamOf({});
    ASSERT_EQ(m_engine->GetOptionsStream(saved.Get()), S_OK);
    auto reread = StreamOf(BytesOf(saved.Get()));
    ASSERT_EQ(m_engine->SetOptionsStream(reread.Get()), S_OK);

    ASSERT_EQ(m_engine->Action(5), S_OK);
    EXPECT_EQ(m_desktop.picture, "/home/me/sea.bmp");
    EXPECT_EQ(DesktopEntry("TileWallpaper"), "1");
    EXPECT_EQ(DesktopEntry("Pattern"), "1 2 3");
    EXPECT_EQ(m_desktop.writes.back().tile, 1u);

    ASSERT_EQ(m_engine->Action(4), S_OK);
    EXPECT_EQ(m_desktop.picture, "");
    EXPECT_EQ(DesktopEntry("Pattern"), "<none>");
    EXPECT_EQ(DesktopEntry("TileWallpaper"), "0");
    EXPECT_EQ(DesktopEntry("WallpaperOriginX"), "0");
}

// A desktop that takes no picture: the event, restore and clear fail as such, with why, and
// the changer keeps that for its window and the tray until a picture shows again; a success
// is never reported for a wallpaper the desktop did not take.
TEST_F(ChangerEngine, ADesktopThatTakesNoPictureIsReportedWithWhyUntilOneShows)
{
    const std::string picture = WriteFile("one.bmp", "first picture");
    SetAlbumPictureSource(
        std::make_unique<FixturePictures>(std::vector<AlbumPicture> { { picture, "" } }));
    m_engine->Action(0);
    EXPECT_EQ(ChangerWallpaperProblem(), "");

    struct Case {
        const char* what;
        DWORD refusal;
        std::function<HRESULT()> run;
        const char* says; // part of the message
    };
    const Case cases[] = {
        { "an event, no way to the desktop", ERROR_NOT_SUPPORTED, [&] { return Deliver(0, 1); },
            "neither the desktop's own settings" },
        { "restore, no way", ERROR_NOT_SUPPORTED, [&] { return m_engine->Action(5); },
            "neither the desktop's own settings" },
        { "clear, no way", ERROR_NOT_SUPPORTED, [&] { return m_engine->Action(4); },
            "neither the desktop's own settings" },
        { "an event, a picture refused", ERROR_INVALID_DATA, [&] { return Deliver(0, 1); },
            "did not take the picture" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_desktop.refusal = c.refusal;
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.run(), KDX_E_WALLPAPER_NOT_SET);
        EXPECT_NE(ErrorDescription().find(c.says), std::string::npos) << ErrorDescription();
        EXPECT_NE(ChangerWallpaperProblem().find(c.says), std::string::npos);
        EXPECT_TRUE(m_desktop.writes.empty());

        // The desktop takes the next one: shown, and nothing stands in the way any more.
        m_desktop.refusal = ERROR_SUCCESS;
        EXPECT_EQ(c.run(), S_OK);
        EXPECT_EQ(ChangerWallpaperProblem(), "");
        m_desktop.writes.clear();
    }
}

TEST_F(ChangerEngine, CaptureMatchesTheChangerNameByCase)
{
    struct Case {
        const char* current;
        bool captured;
    };
    const Case cases[] = { { "/x/MyGlimmoraChanger.bmp.old", false },
        { "/x/glimmorachanger.bmp", true }, { "", false } };
    for (const auto& c : cases) {
        ChangerOptions options;
        options.wallpaper = u"/earlier.bmp";
        m_desktop.picture = c.current;
        ApplyWallpaperSettings(ChangerOptions {}, options);
        EXPECT_EQ(Utf8FromText(options.wallpaper), c.captured ? c.current : "/earlier.bmp")
            << c.current;
    }
}

TEST_F(ChangerEngine, AFailedCopyShowsNothingAndStillDeletesTheTemporaryPicture)
{
    m_desktop.picture = "/home/me/sea.bmp";
    const std::string temporary = WriteFile("kdx-temp.bmp", "picture");
    // The changer bitmap's place is taken by a folder, so the copy fails.
    const std::string bitmap = ChangerBitmapPath();
    DeleteFile(bitmap.c_str());
    ASSERT_TRUE(CreateDirectory(bitmap.c_str(), nullptr));
    SKdxChangerImage image {};
    image.dwFlags = KDX_IMAGE_TEMPORARY;
    const std::u16string path = TextFromUtf8(temporary);
    image.bstrPath = BstrFromText(path);
    const HRESULT hr
        = m_engine->ImageArrived(static_cast<IKdxChangerImageConsumer*>(m_engine.Get()), &image);
    SysFreeString(image.bstrPath);
    RemoveDirectory(bitmap.c_str());
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(m_desktop.picture, "/home/me/sea.bmp");
    EXPECT_TRUE(m_desktop.writes.empty());
    EXPECT_EQ(GetFileAttributes(temporary.c_str()), INVALID_FILE_ATTRIBUTES);

    SKdxChangerImage none {};
    EXPECT_EQ(m_engine->ImageArrived(static_cast<IKdxChangerImageConsumer*>(m_engine.Get()), &none),
        E_INVALIDARG);
}

TEST_F(ChangerEngine, APicturesMusicPlaysOnceAndEndsWithTheNextPictureOrTheStop)
{
    glimmora::SetMediaAudioOutput("fakesink sync=true"); // the sound at the clock's pace
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ChangerMusicHost";
    RegisterClass(&wc);
    const HWND host = CreateWindow("ChangerMusicHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(m_engine->SetNtfWindow(host, WM_APP + 1, WM_APP + 2), S_OK);
    const std::string picture = WriteFile("sea.bmp", "picture");
    const std::string shortSong = glimmora::DataHome() + "/short.wav";
    const std::string longSong = glimmora::DataHome() + "/long.wav";
    glimmora::test::WriteWavFile(shortSong, 150);
    glimmora::test::WriteWavFile(longSong, 60000);

    const auto arrive = [&](const std::string& music) {
        SKdxChangerImage image {};
        image.bstrPath = BstrFromText(TextFromUtf8(picture));
        image.bstrMusic = music.empty() ? nullptr : BstrFromText(TextFromUtf8(music));
        const HRESULT hr = m_engine->ImageArrived(
            static_cast<IKdxChangerImageConsumer*>(m_engine.Get()), &image);
        SysFreeString(image.bstrPath);
        SysFreeString(image.bstrMusic);
        return hr;
    };
    MSG notice {};
    const auto nextNotice = [&] {
        return glimmora::test::WaitUntil(
            [&] { return PeekMessage(&notice, host, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE) != 0; });
    };
    const auto isOpen = [](LPARAM device) {
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_MODE;
        return mciSendCommand(static_cast<MCIDEVICEID>(device), MCI_STATUS,
                   MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status))
            == 0;
    };

    // Played to its end; the end handed back by the host closes the device.
    ASSERT_EQ(arrive(shortSong), S_OK);
    EXPECT_EQ(m_desktop.picture, ChangerBitmapPath());
    ASSERT_TRUE(nextNotice());
    EXPECT_EQ(notice.wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_TRUE(isOpen(notice.lParam));
    ASSERT_EQ(m_engine->ProcessMCIMessage(static_cast<UINT>(notice.wParam), notice.lParam), S_OK);
    EXPECT_FALSE(isOpen(notice.lParam));

    // A long song ends with the next picture, even one without music, and with the stop.
    for (const bool byStop : { false, true }) {
        SCOPED_TRACE(byStop ? "the stop" : "the next picture");
        ASSERT_EQ(m_engine->SetState(1), S_OK);
        ASSERT_EQ(arrive(longSong), S_OK);
        if (byStop)
            ASSERT_EQ(m_engine->SetState(0), S_OK);
        else
            ASSERT_EQ(arrive(""), S_OK);
        ASSERT_TRUE(nextNotice());
        EXPECT_EQ(notice.wParam, static_cast<WPARAM>(MCI_NOTIFY_ABORTED));
        EXPECT_FALSE(isOpen(notice.lParam));
        EXPECT_EQ(
            m_engine->ProcessMCIMessage(static_cast<UINT>(notice.wParam), notice.lParam), S_OK);
    }

    // Music that cannot be played still shows the picture and leaves the next one free.
    m_desktop.picture.clear();
    ASSERT_EQ(arrive(glimmora::DataHome() + "/missing.wav"), S_OK);
    EXPECT_EQ(m_desktop.picture, ChangerBitmapPath());
    ASSERT_EQ(arrive(shortSong), S_OK);
    ASSERT_TRUE(nextNotice());
    EXPECT_EQ(notice.wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
    m_engine->ProcessMCIMessage(static_cast<UINT>(notice.wParam), notice.lParam);
    m_engine->SetNtfWindow(nullptr, 0, 0);
    DestroyWindow(host);
}

TEST_F(ChangerEngine, EventsWithoutAWindowOrBindingAndTheAutostartValue)
{
    m_engine->Action(0);
    ComPtr<IKdxChangerEventProducer> producer;
    m_engine->GetProducer(0, producer.GetAddressOf());
    EXPECT_EQ(m_engine->EventOccurred(producer.Get(), 1), E_FAIL);
    EXPECT_EQ(m_engine->EventOccurred(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(Deliver(0, 7), E_INVALIDARG); // no binding: the reference is still released
    EXPECT_EQ(m_engine->ProcessNtfMessage(1, 0), E_INVALIDARG);
    ComPtr<IKdxChangerEventProducer> beyond;
    EXPECT_EQ(m_engine->GetProducer(2, beyond.GetAddressOf()), E_FAIL);

    // Next picture goes to the periodic producer (the calendar refuses it).
    EXPECT_EQ(m_engine->Action(2), S_OK);

    // The desktop's autostart entry goes beside the Run value, in a config folder of the test's.
    const std::string config = glimmora::test::HomePath("xdg-config");
    struct ConfigHome {
        explicit ConfigHome(const std::string& folder)
        {
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        }
        ~ConfigHome() { unsetenv("XDG_CONFIG_HOME"); }
    } configHome(config);
    const std::string entry = config + "/autostart/glimmora-changer.desktop";
    SKdxChangerOptions options {};
    options.dwOptions = 1;
    ASSERT_EQ(m_engine->SetOptions(&options), S_OK);
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  0, KEY_READ, &run),
        ERROR_SUCCESS);
    char text[MAX_PATH] = {};
    DWORD size = sizeof text - 1;
    ASSERT_EQ(
        RegQueryValueEx(run, "CorvaChg", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    // The changer program by its own name, as it lies beside the library.
    const std::string program(text);
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "Corvachg");
    EXPECT_EQ(access(entry.c_str(), F_OK), 0) << entry;
    options.dwOptions = 0;
    ASSERT_EQ(m_engine->SetOptions(&options), S_OK);
    EXPECT_NE(RegQueryValueEx(run, "CorvaChg", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_NE(access(entry.c_str(), F_OK), 0) << entry;
    ASSERT_EQ(m_engine->SetOptions(&options), S_OK); // nothing to delete: still fine
    RegCloseKey(run);
}

TEST_F(ChangerEngine, AProducerReportsWhileTheHostHoldsTheEngine)
{
    // A producer's worker reports an event while the host thread is inside the engine (here:
    // making the image producer, under the engine's lock). The report must not wait for the
    // host, who may be waiting for that very worker to end.
    m_engine->Action(0);
    m_engine->SetNtfWindow(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFF0001)), 0x8001, 0);
    ComPtr<IKdxChangerEventProducer> producer;
    ASSERT_EQ(m_engine->GetProducer(0, producer.GetAddressOf()), S_OK);
    std::future<HRESULT> reported;
    bool inTime = false;
    m_engine->SetImageProducerFactory([&](REFCLSID, ComPtr<IKdxChangerImageProducer>&) {
        reported = std::async(
            std::launch::async, [&] { return m_engine->EventOccurred(producer.Get(), 1); });
        inTime = reported.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return E_FAIL;
    });
    EXPECT_EQ(Deliver(0, 1), E_FAIL);
    EXPECT_TRUE(inTime);
    reported.get();
    m_engine->SetNtfWindow(nullptr, 0, 0);
}

namespace {

// A plug-in event producer that throws from the calls it is told to, as a careless plug-in or
// a full heap would: nothing of that may reach the host as success.
enum class Throw { Nothing, Failure, NoMemory };
Throw g_throwFromAction = Throw::Nothing;
Throw g_throwFromSetState = Throw::Nothing;

void ThrowAs(Throw what)
{
    if (what == Throw::Failure)
        throw std::runtime_error("plug-in failure");
    if (what == Throw::NoMemory)
        throw std::bad_alloc();
}

class ThrowingProducer final
    : public CRefCounted<Implements<IKdxChangerEventProducer, IID_IKdxChangerEventProducer>> {
public:
    STDMETHODIMP SetConsumer(IUnknown*) override { return S_OK; }
    STDMETHODIMP SetState(ULONG) override
    {
        ThrowAs(g_throwFromSetState);
        return S_OK;
    }
    STDMETHODIMP GetState(ULONG* state) override
    {
        *state = 0;
        return S_OK;
    }
    STDMETHODIMP Action(ULONG) override
    {
        ThrowAs(g_throwFromAction);
        return S_OK;
    }
    STDMETHODIMP GetProperties(SKdxChangerProducerProperties*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumEvents(ULONG*, ULONG**) override { return E_NOTIMPL; }
    STDMETHODIMP GetEventDesc(ULONG, SKdxChangerEvent*) override { return E_NOTIMPL; }
    STDMETHODIMP Configure(HWND, ULONG*, ULONG) override { return E_NOTIMPL; }
};

// {5E1A0C11-7B2D-4C3E-9F10-2A3B4C5D6E7F}
const CLSID kThrowingProducer
    = { 0x5e1a0c11, 0x7b2d, 0x4c3e, { 0x9f, 0x10, 0x2a, 0x3b, 0x4c, 0x5d, 0x6e, 0x7f } };

} // namespace

TEST_F(ChangerEngine, AStepThatThrowsIsReportedAsAFailureNotSuccess)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    DWORD cookie = 0;
    auto factory = ComPtr<IClassFactory>::Adopt(new glimmora::CClassFactory<ThrowingProducer>());
    ASSERT_EQ(CoRegisterClassObject(kThrowingProducer, factory.Get(), CLSCTX_INPROC_SERVER,
                  REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    HKEY plugin = OpenSettingsKey("Plugins\\ChangerEventProducers\\"
                                  "{5E1A0C11-7B2D-4C3E-9F10-2A3B4C5D6E7F}");
    ASSERT_NE(plugin, nullptr);
    RegCloseKey(plugin);
    ASSERT_EQ(m_engine->Action(0), S_OK);
    ComPtr<IKdxChangerEventProducer> third;
    ASSERT_EQ(m_engine->GetProducer(2, third.GetAddressOf()), S_OK) << "the plug-in is listed";

    struct Case {
        const char* what;
        Throw fromAction;
        Throw fromSetState;
        std::function<HRESULT(KdxChanger&)> call;
        HRESULT expected;
    };
    const Case cases[] = {
        { "time change, plug-in fails", Throw::Failure, Throw::Nothing,
            [](KdxChanger& e) { return e.Action(6); }, E_FAIL },
        { "time change, heap is full", Throw::NoMemory, Throw::Nothing,
            [](KdxChanger& e) { return e.Action(6); }, E_OUTOFMEMORY },
        { "time change, all well", Throw::Nothing, Throw::Nothing,
            [](KdxChanger& e) { return e.Action(6); }, S_OK },
        { "start, plug-in fails", Throw::Nothing, Throw::Failure,
            [](KdxChanger& e) { return e.SetState(1); }, E_FAIL },
        { "stop, heap is full", Throw::Nothing, Throw::NoMemory,
            [](KdxChanger& e) { return e.SetState(0); }, E_OUTOFMEMORY },
        { "end, plug-in fails on the stop", Throw::Nothing, Throw::Failure,
            [](KdxChanger& e) {
                e.SetState(1);
                return e.Action(1);
            },
            E_FAIL },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_throwFromAction = c.fromAction;
        g_throwFromSetState = c.fromSetState;
        EXPECT_EQ(c.call(*m_engine), c.expected);
        g_throwFromAction = Throw::Nothing;
        g_throwFromSetState = Throw::Nothing;
    }
    // The last case ended the engine whatever the plug-in did: no producer is left running.
    ComPtr<IKdxChangerEventProducer> none;
    EXPECT_EQ(m_engine->GetProducer(0, none.GetAddressOf()), E_FAIL);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    CoUninitialize();
}

// Shift+F1 on the controls of the settings page, in the window that holds it, tells what each
// does.
TEST_F(ChangerEngine, ShiftF1OnTheSettingsPagesControlsShowsTheirTexts)
{
    const DLGTEMPLATE host = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, "Host", 8,
        "Sans", 0, 0, 320, 170, nullptr, 0 };
    const std::vector<int> ids = { IDC_PAGE_EVENTS, IDC_PAGE_ADD, IDC_PAGE_CONFIGURE,
        IDC_PAGE_ACTION, IDC_PAGE_IMAGE_SET };
    std::map<int, std::string> shown;
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        HWND page = nullptr;
        if (m_engine->CreatePage(dialog, &page) == S_OK && page)
            shown = glimmora::test::AskControlHelp(page, ids);
        EndDialog(dialog, IDCANCEL);
    });
    DialogBoxIndirectParam(
        nullptr, &host, nullptr,
        [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    glimmora::automation::ClearDialogResponders();
    for (int id : ids) {
        SCOPED_TRACE(id);
        const char* expected = ChangerPageHelpText(id);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(shown[id], expected);
    }
}
