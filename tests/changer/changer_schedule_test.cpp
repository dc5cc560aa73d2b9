// tests/changer/changer_schedule_test.cpp
//
// The changer as its host runs it, on a desktop of its own (a private Xvfb, the wallpaper on
// the root window): a profile of twenty photos is shown picture after picture as the periodic
// event comes due on a test clock (the clock moves, the workers are woken as by a change of the
// system time; nothing sleeps); stopping and restoring brings back the wallpaper the changer
// found. An album without one readable picture leaves the desktop as it was.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "changer/internal/engine.h"
#include "changer/internal/producers.h"
#include "changer/internal/stream_io.h"
#include "changer/internal/wallpaper.h"
#include "core/settings.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"
#include "tests/support/gif_writer.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace corvace;
using glimmora::test::HomePath;

namespace {

constexpr int kPhotos = 20;
constexpr UINT kNtfMessage = WM_APP + 1;
constexpr UINT kStateMessage = WM_APP + 2;

// The test clock: file-time ticks (UTC) the workers read.
std::atomic<ULONGLONG> g_now { 0 };

void TestClock(SYSTEMTIME* now)
{
    const ULONGLONG ticks = g_now.load();
    FILETIME ft { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    FileTimeToSystemTime(&ft, now);
}

void SetClock(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    FILETIME ft {};
    SystemTimeToFileTime(&t, &ft);
    g_now = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void AdvanceClockMinutes(ULONGLONG minutes)
{
    g_now += minutes * 60ull * 10000000ull;
}

// Photo i: a one-colour GIF whose colour tells it apart.
uint32_t PhotoColour(int i)
{
    return static_cast<uint32_t>(((i * 12 + 10) << 16) | ((250 - i * 11) << 8) | (i * 7 + 30));
}

std::string WritePhoto(int i)
{
    glimmora::test::GifSpec gif;
    gif.width = 8;
    gif.height = 6;
    const uint32_t c = PhotoColour(i);
    gif.globalTable = { static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
        static_cast<uint8_t>(c), 0, 0, 0 };
    gif.frames = { glimmora::test::MakeGifFrame(0, 0, 8, 6, 1) };
    char name[32];
    std::snprintf(name, sizeof name, "photo %02d.gif", i);
    const std::string path = HomePath(name);
    glimmora::test::WriteFileBytes(path, glimmora::test::WriteGif(gif));
    return path;
}

// A profile of the files shown by name, made the current one.
std::string MakeProfile(const std::string& name, const std::vector<std::string>& files)
{
    const std::string path = HomePath(name);
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    auto* album = new CAlbumStorage;
    EXPECT_TRUE(album->Open(path.c_str(), TRUE, FALSE, FALSE));
    CDWordArray ids;
    for (const std::string& file : files) {
        ItemRef<CAlbumItem> item(new CAlbumItem);
        item->m_path = CString(file.c_str());
        EXPECT_TRUE(album->StoreItem(item.get()));
        ids.Add(item->m_id);
    }
    EXPECT_TRUE(album->SaveItemIds(ids));
    DocumentSettings settings(1);
    settings.lastSortKey = kSortName; // the album shows its pictures by name
    EXPECT_TRUE(album->SaveSettings(settings));
    CString ignored;
    album->Release(ignored);
    WriteSettingString("Wallpaper Changer", "CurWPCFile", path.c_str());
    return path;
}

// A 2 x 2 BMP of one colour: the user's own wallpaper before the changer.
void WriteUserWallpaper(const std::string& path)
{
    std::string bmp(54 + 16, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    for (size_t row = 0; row < 2; ++row)
        for (size_t x = 0; x < 2; ++x) {
            const size_t at = 54 + row * 8 + x * 3;
            bmp[at] = static_cast<char>(0x80); // blue, green, red: 0x204080
            bmp[at + 1] = 0x40;
            bmp[at + 2] = 0x20;
        }
    glimmora::test::WriteFileBytes(path, bmp);
}

std::string DesktopWallpaper()
{
    char text[MAX_PATH + 1] = {};
    SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0);
    return text;
}

// The host's notification window: the engine's event and state messages arrive here and are
// handed to the engine, as the tray program does.
KdxChanger* g_engine = nullptr;
std::vector<HRESULT> g_handled;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNtfMessage && g_engine) {
        g_handled.push_back(
            g_engine->ProcessNtfMessage(static_cast<UINT>(wParam), static_cast<LONG_PTR>(lParam)));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class ChangerOnTheClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_server.Running())
            GTEST_SKIP() << m_server.Why();
        m_display = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(m_display, nullptr);
        glimmora::shell::UseDesktopWallpaperBackend(
            glimmora::shell::MakeRootWindowWallpaperBackend(m_server.Name().c_str()));
        WNDCLASS wc {};
        wc.lpfnWndProc = &HostProc;
        wc.lpszClassName = "ChangerTestHost";
        RegisterClass(&wc);
        m_host = CreateWindow("ChangerTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
        SetClock(2026, 3, 2, 9, 0);
        SetChangerClock(&TestClock);
        m_engine = ComPtr<KdxChanger>::Adopt(new KdxChanger());
        g_engine = m_engine.Get();
        g_handled.clear();
        // The user's own wallpaper, set before the changer runs.
        m_userWallpaper = HomePath("sea.bmp");
        WriteUserWallpaper(m_userWallpaper);
        std::string text = m_userWallpaper;
        ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, text.data(), 0));
    }
    void TearDown() override
    {
        if (m_engine) {
            m_engine->SetNtfWindow(nullptr, 0, 0);
            m_engine->Action(1);
        }
        g_engine = nullptr;
        m_engine.Reset();
        SetChangerClock(nullptr);
        if (m_host)
            DestroyWindow(m_host);
        glimmora::user::SetDeskWallpaperHandler(nullptr);
        if (m_display)
            XCloseDisplay(m_display);
    }
    // The engine started as the tray program starts it.
    void Start()
    {
        ASSERT_EQ(m_engine->Action(0), S_OK);
        ASSERT_EQ(m_engine->SetNtfWindow(m_host, kNtfMessage, kStateMessage), S_OK);
        ASSERT_EQ(m_engine->Load(nullptr), S_OK);
        ASSERT_EQ(m_engine->SetState(1), S_OK);
    }
    // Events handled so far reach count.
    bool WaitForEvents(size_t count)
    {
        return glimmora::test::PumpUntil([&] { return g_handled.size() >= count; });
    }
    // The root window's colour in the middle of the screen, where a centred photo lies.
    uint32_t RootColour()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Pixmap pixmap = 0;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                XInternAtom(m_display, "_XROOTPMAP_ID", False), 0, 1, False, XA_PIXMAP, &type,
                &format, &count, &after, &data)
                == Success
            && data && count == 1)
            pixmap = *reinterpret_cast<Pixmap*>(data);
        if (data)
            XFree(data);
        if (!pixmap)
            return 0xdeadbeef;
        XImage* image = XGetImage(m_display, pixmap, 160, 100, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xdeadbeef;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<uint32_t>(pixel & 0xffffff);
    }

    glimmora::test::PrivateXvfb m_server;
    Display* m_display = nullptr;
    HWND m_host = nullptr;
    ComPtr<KdxChanger> m_engine;
    std::string m_userWallpaper;
};

} // namespace

TEST_F(ChangerOnTheClock, PhotosFollowOneAnotherOnTheClockAndStoppingRestoresTheUsersWallpaper)
{
    std::vector<std::string> photos;
    for (int i = 0; i < kPhotos; ++i)
        photos.push_back(WritePhoto(i));
    MakeProfile("Photos.kdw", photos);
    const uint32_t userColour = RootColour();
    EXPECT_EQ(userColour, 0x204080u);

    // The periodic event (every 60 minutes) has never fired: it fires at the first look.
    Start();
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(g_handled[0], S_OK);
    EXPECT_EQ(DesktopWallpaper(), ChangerBitmapPath());
    EXPECT_EQ(RootColour(), PhotoColour(0));

    // Each hour on the clock brings the next photo of the album, in the album's order.
    for (int hour = 1; hour < 4; ++hour) {
        AdvanceClockMinutes(30); // not yet due: nothing changes
        ASSERT_EQ(m_engine->Action(6), S_OK);
        AdvanceClockMinutes(30);
        ASSERT_EQ(m_engine->Action(6), S_OK);
        ASSERT_TRUE(WaitForEvents(static_cast<size_t>(hour) + 1));
        EXPECT_EQ(g_handled.size(), static_cast<size_t>(hour) + 1) << "one event an hour";
        EXPECT_EQ(g_handled.back(), S_OK);
        EXPECT_EQ(RootColour(), PhotoColour(hour)) << "hour " << hour;
    }

    // Stopped: the clock moves on and nothing comes; the user's wallpaper is restored.
    ASSERT_EQ(m_engine->SetState(0), S_OK);
    AdvanceClockMinutes(600);
    ASSERT_EQ(m_engine->Action(6), S_OK);
    glimmora::test::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(g_handled.size(), 4u);
    ASSERT_EQ(m_engine->Action(5), S_OK);
    EXPECT_EQ(DesktopWallpaper(), m_userWallpaper);
    EXPECT_EQ(RootColour(), userColour);
}

TEST_F(ChangerOnTheClock, AnAlbumWithoutAReadablePictureLeavesTheDesktopAsItWas)
{
    glimmora::test::WriteFileBytes(HomePath("broken.gif"), "GIF89a not really");
    MakeProfile("Broken.kdw", { HomePath("broken.gif"), HomePath("missing.jpg") });
    const uint32_t userColour = RootColour();
    Start();
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_TRUE(FAILED(g_handled[0]));
    // The host has a message to show for it.
    ComPtr<IErrorInfo> info;
    BSTR text = nullptr;
    ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    ASSERT_EQ(info->GetDescription(&text), S_OK);
    EXPECT_NE(Utf8FromText(TextFromBstr(text)).find("No picture"), std::string::npos);
    SysFreeString(text);
    EXPECT_EQ(DesktopWallpaper(), m_userWallpaper);
    EXPECT_EQ(RootColour(), userColour);

    // The next hour tries the next entry: still nothing to show, still the user's wallpaper.
    AdvanceClockMinutes(60);
    ASSERT_EQ(m_engine->Action(6), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_TRUE(FAILED(g_handled[1]));
    EXPECT_EQ(RootColour(), userColour);
}
