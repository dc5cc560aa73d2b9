// tests/changer/changer_schedule_test.cpp
//
// The changer as its host runs it, on a desktop of its own (a private Xvfb, the wallpaper on
// the root window): a profile of twenty photos is shown picture after picture as the periodic
// event comes due on a test clock (the clock moves, the workers are woken as by a change of the
// system time; nothing sleeps); stopping and restoring brings back the wallpaper the changer
// found. An album without one readable picture leaves the desktop as it was. The same runs on
// a desktop that keeps its wallpaper in GSettings over dconf: a private session bus and dconf
// database, the changer in a process of its own (GSettings picks its backend once a process),
// and gsettings, a program no one here wrote, reading back what the changer set.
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
#include "tests/changer/changer_profile.h"
#include "tests/support/child_process.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace corvace;
using changer_test::MakeProfile;
using changer_test::PhotoColour;
using changer_test::WritePhoto;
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

// The tray program's part, on the calling thread: its window, the engine on the test clock,
// started as the tray program starts it. One at a time.
class ChangerHostStandIn {
public:
    ChangerHostStandIn()
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = &HostProc;
        wc.lpszClassName = "ChangerTestHost";
        RegisterClass(&wc);
        m_window = CreateWindow("ChangerTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
            nullptr, nullptr, nullptr, nullptr);
        SetClock(2026, 3, 2, 9, 0);
        SetChangerClock(&TestClock);
        m_engine = ComPtr<KdxChanger>::Adopt(new KdxChanger());
        g_engine = m_engine.Get();
        g_handled.clear();
    }
    ~ChangerHostStandIn()
    {
        m_engine->SetNtfWindow(nullptr, 0, 0);
        m_engine->Action(kChangerDropProducers);
        g_engine = nullptr;
        m_engine.Reset();
        SetChangerClock(nullptr);
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND Window() const { return m_window; }
    KdxChanger* Engine() const { return m_engine.Get(); }
    // Made, given the window, loaded from the current profile and running: S_OK or the
    // first step's failure.
    HRESULT Start()
    {
        HRESULT hr = m_engine->Action(kChangerCreateProducers);
        if (SUCCEEDED(hr))
            hr = m_engine->SetNtfWindow(m_window, kNtfMessage, kStateMessage);
        if (SUCCEEDED(hr))
            hr = m_engine->Load(nullptr);
        if (SUCCEEDED(hr))
            hr = m_engine->SetState(1);
        return hr;
    }
    // Events handled so far reach count.
    bool WaitForEvents(size_t count)
    {
        return glimmora::test::PumpUntil([&] { return g_handled.size() >= count; });
    }
    // The clock moves on by minutes and the workers look again, as after a change of the time.
    HRESULT Advance(ULONGLONG minutes)
    {
        AdvanceClockMinutes(minutes);
        return m_engine->Action(kChangerTimeChanged);
    }

private:
    HWND m_window = nullptr;
    ComPtr<KdxChanger> m_engine;
};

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
        m_host = std::make_unique<ChangerHostStandIn>();
        ASSERT_NE(m_host->Window(), nullptr);
        // The user's own wallpaper, set before the changer runs.
        m_userWallpaper = HomePath("sea.bmp");
        WriteUserWallpaper(m_userWallpaper);
        std::string text = m_userWallpaper;
        ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, text.data(), 0));
    }
    void TearDown() override
    {
        m_host.reset();
        glimmora::user::SetDeskWallpaperHandler(nullptr);
        if (m_display)
            XCloseDisplay(m_display);
    }
    void Start() { ASSERT_EQ(m_host->Start(), S_OK); }
    bool WaitForEvents(size_t count) { return m_host->WaitForEvents(count); }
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
    std::unique_ptr<ChangerHostStandIn> m_host;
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
        ASSERT_EQ(m_host->Advance(30), S_OK); // not yet due: nothing changes
        ASSERT_EQ(m_host->Advance(30), S_OK);
        ASSERT_TRUE(WaitForEvents(static_cast<size_t>(hour) + 1));
        EXPECT_EQ(g_handled.size(), static_cast<size_t>(hour) + 1) << "one event an hour";
        EXPECT_EQ(g_handled.back(), S_OK);
        EXPECT_EQ(RootColour(), PhotoColour(hour)) << "hour " << hour;
    }

    // Stopped: the clock moves on and nothing comes; the user's wallpaper is restored.
    ASSERT_EQ(m_host->Engine()->SetState(0), S_OK);
    ASSERT_EQ(m_host->Advance(600), S_OK);
    glimmora::test::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(g_handled.size(), 4u);
    ASSERT_EQ(m_host->Engine()->Action(kChangerRestoreWallpaper), S_OK);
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
    ASSERT_EQ(m_host->Advance(60), S_OK);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_TRUE(FAILED(g_handled[1]));
    EXPECT_EQ(RootColour(), userColour);
}

namespace {

// ---- the changer on a desktop that keeps its wallpaper in dconf ---------------------------

constexpr int kNoDconfBackend = 77; // the role's exit when GSettings has no dconf backend

// The launcher of a private desktop session in home: dconf's database and runtime folder in
// the test's home, a session bus of its own for the program it runs (dconf-service is started
// on that bus as a desktop starts it), GSettings told to keep its settings in dconf, and no X
// display to fall back on.
std::vector<std::string> DconfSessionLauncher(const std::string& home)
{
    return { "env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY",
        "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home + "/runtime",
        "XDG_CURRENT_DESKTOP=GNOME", "GSETTINGS_BACKEND=dconf", "dbus-run-session", "--" };
}

// What gsettings prints for the wallpaper's picture-uri ("'file:///...'"): its last line, as a
// session bus started for it may say something first; what it printed when it failed, in
// angle brackets.
std::string DesktopPictureUri(const std::vector<std::string>& launcher = {})
{
    std::vector<std::string> argv = launcher;
    for (const char* word : { "gsettings", "get", "org.gnome.desktop.background", "picture-uri" })
        argv.push_back(word);
    std::string out;
    const int code = glimmora::test::RunTool(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    if (code != 0)
        return "<" + out + ">";
    const size_t lineStart = out.rfind('\n');
    return lineStart == std::string::npos ? out : out.substr(lineStart + 1);
}

std::string FileUri(const std::string& path)
{
    gchar* made = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    const std::string uri = made ? made : "";
    g_free(made);
    return uri;
}

// How gsettings prints a string: quoted.
std::string QuotedUri(const std::string& path)
{
    return "'" + FileUri(path) + "'";
}

// The changer's part, in the private session: the host's steps on the current profile, with
// what the desktop said after each written to the report ("name=value" lines). The argument
// is the mode ("photos": two hours of photos, then stopped and restored; "broken": one event
// of an album with nothing to show) and the report's path.
int RunChangerOnDconf(const std::string& arg)
{
    std::istringstream words(arg);
    std::string mode, reportPath;
    words >> mode >> reportPath;
    std::map<std::string, std::string> report;
    auto writeReport = [&] {
        std::ofstream out(reportPath);
        for (const auto& [name, value] : report)
            out << name << '=' << value << '\n';
    };

    // GSettings falls back to keeping settings in memory, with a warning, when dconf's module
    // is missing: then this process would show nothing of what the desktop keeps.
    GSettingsBackend* backend = g_settings_backend_get_default();
    report["backend"] = G_OBJECT_TYPE_NAME(backend);
    g_object_unref(backend);
    GIOExtensionPoint* point = g_io_extension_point_lookup(G_SETTINGS_BACKEND_EXTENSION_POINT_NAME);
    if (!point || !g_io_extension_point_get_extension_by_name(point, "dconf")) {
        writeReport();
        return kNoDconfBackend;
    }

    report["before"] = DesktopPictureUri();
    ChangerHostStandIn host;
    report["start"] = std::to_string(host.Start());
    const bool first = host.WaitForEvents(1);
    report["first"] = first ? std::to_string(g_handled[0]) : "<none>";
    report["shown"] = DesktopPictureUri();
    if (mode == "photos") {
        const std::string firstPhoto = glimmora::test::ReadFileBytes(ChangerBitmapPath());
        host.Advance(60);
        const bool second = host.WaitForEvents(2);
        report["second"] = second ? std::to_string(g_handled[1]) : "<none>";
        report["second-is-another-photo"]
            = glimmora::test::ReadFileBytes(ChangerBitmapPath()) != firstPhoto ? "yes" : "no";
        report["stop"] = std::to_string(host.Engine()->SetState(0));
        report["restore"] = std::to_string(host.Engine()->Action(kChangerRestoreWallpaper));
        report["restored"] = DesktopPictureUri();
    }
    writeReport();
    return 0;
}
GLIMMORA_CHILD_ROLE(changer_on_dconf, &RunChangerOnDconf);

std::map<std::string, std::string> ReadReport(const std::string& path)
{
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return report;
}

} // namespace

TEST(ChangerOnDconf, TheDesktopsSettingsShowThePhotosAndGetTheUsersWallpaperBack)
{
    using glimmora::test::HaveTool;
    for (const char* tool : { "dbus-run-session", "gsettings" })
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed (dbus-daemon, libglib2.0-bin)";
    struct stat st;
    if (stat("/usr/share/dbus-1/services/ca.desrt.dconf.service", &st) != 0)
        GTEST_SKIP() << "dconf-service is not installed";
    if (!glimmora::shell::MakeGSettingsWallpaperBackend())
        GTEST_SKIP() << "the org.gnome.desktop.background schema is not installed "
                        "(gsettings-desktop-schemas)";

    const std::string home = glimmora::test::TempHome();
    ASSERT_EQ(mkdir(HomePath("runtime").c_str(), 0700), 0);
    const auto session = DconfSessionLauncher(home);
    const std::string userWallpaper = HomePath("sea.bmp");
    WriteUserWallpaper(userWallpaper);

    std::vector<std::string> photos;
    for (int i = 0; i < 3; ++i)
        photos.push_back(WritePhoto(i));
    glimmora::test::WriteFileBytes(HomePath("broken.gif"), "GIF89a not really");

    struct Case {
        const char* mode;
        std::vector<std::string> album;
    };
    const Case cases[] = {
        { "photos", photos },
        { "broken", { HomePath("broken.gif"), HomePath("missing.jpg") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The user's own wallpaper, as the desktop keeps it.
        std::vector<std::string> set = session;
        for (const char* word :
            { "gsettings", "set", "org.gnome.desktop.background", "picture-uri" })
            set.push_back(word);
        set.push_back(FileUri(userWallpaper));
        std::string said;
        ASSERT_EQ(glimmora::test::RunTool(set, &said), 0) << said;
        MakeProfile(std::string(c.mode) + ".kdw", c.album);

        const std::string reportPath = HomePath(std::string(c.mode) + ".report");
        const int pid = glimmora::test::StartChildRoleUnder(
            session, "changer_on_dconf", std::string(c.mode) + " " + reportPath);
        ASSERT_GT(pid, 0);
        const int code = glimmora::test::WaitForChild(pid);
        auto report = ReadReport(reportPath);
        if (code == kNoDconfBackend)
            GTEST_SKIP() << "GSettings has no dconf backend (dconf-gsettings-backend); it used "
                         << report["backend"];
        ASSERT_EQ(code, 0);

        EXPECT_EQ(report["backend"], "DConfSettingsBackend");
        EXPECT_EQ(report["before"], QuotedUri(userWallpaper));
        EXPECT_EQ(report["start"], "0");
        if (std::string(c.mode) == "photos") {
            // The photo went to the desktop's settings, where other programs read it.
            EXPECT_EQ(report["first"], "0");
            EXPECT_EQ(report["shown"], QuotedUri(ChangerBitmapPath()));
            EXPECT_EQ(report["second"], "0");
            EXPECT_EQ(report["second-is-another-photo"], "yes");
            EXPECT_EQ(report["stop"], "0");
            EXPECT_EQ(report["restore"], "0");
            EXPECT_EQ(report["restored"], QuotedUri(userWallpaper));
        } else {
            EXPECT_NE(report["first"], "0");
            EXPECT_NE(report["first"], "<none>");
            EXPECT_EQ(report["shown"], QuotedUri(userWallpaper));
        }
        // Kept in the dconf database: a later session reads the user's wallpaper.
        EXPECT_EQ(DesktopPictureUri(session), QuotedUri(userWallpaper));
        EXPECT_EQ(stat((home + "/config/dconf/user").c_str(), &st), 0);
    }
}
