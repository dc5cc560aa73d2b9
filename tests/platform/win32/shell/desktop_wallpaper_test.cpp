// tests/platform/win32/shell/desktop_wallpaper_test.cpp
//
// SystemParametersInfo's wallpaper actions: through a stand-in desktop (the placement read
// from HKCU\Control Panel\Desktop, the picture read back), and through a real GSettings store
// in memory when the GNOME background schema is installed. The way to the desktop follows the
// session (its name, else the settings daemon on a private session bus), never the schemas
// that happen to be installed; a way that fails hands the picture to the next; a GSettings
// whose dconf cannot be reached is a way that failed.
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "shell_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include <csignal>
#include <cstring>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using glimmora::shell::DesktopWallpaper;
using glimmora::shell::DesktopWallpaperBackend;

namespace {

struct FakeDesktop {
    std::string picture;
    std::vector<DesktopWallpaper> writes;
    bool failWrites = false;
    DWORD failure = ERROR_NOT_SUPPORTED; // the last error a failed write leaves
};

class FakeBackend final : public DesktopWallpaperBackend {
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
    bool Write(const DesktopWallpaper& wallpaper) override
    {
        if (m_desktop.failWrites) {
            SetLastError(m_desktop.failure);
            return false;
        }
        m_desktop.writes.push_back(wallpaper);
        m_desktop.picture = wallpaper.picture;
        return true;
    }

private:
    FakeDesktop& m_desktop;
};

void SetDesktopValue(const char* name, const char* text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
        static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

std::string CurrentWallpaper()
{
    char text[MAX_PATH] = "unchanged";
    if (!SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0))
        return "<failed>";
    return text;
}

class DesktopWallpaperTest : public ::testing::Test {
protected:
    // The next test starts without a desktop, and no backend points at a finished test's one.
    void TearDown() override
    {
        static FakeDesktop idle;
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeBackend>(idle));
        glimmora::user::SetDeskWallpaperHandler(nullptr);
    }
};

} // namespace

TEST_F(DesktopWallpaperTest, WithoutADesktopTheActionsFailAsUnsupported)
{
    glimmora::user::SetDeskWallpaperHandler(nullptr);
    char text[MAX_PATH];
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("/a.bmp"), 0));
}

TEST_F(DesktopWallpaperTest, SetTakesThePlacementFromTheDesktopKeyAndReadsBack)
{
    FakeDesktop desktop;
    desktop.picture = "/home/me/sea.jpg";
    glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeBackend>(desktop));
    EXPECT_EQ(CurrentWallpaper(), "/home/me/sea.jpg");

    SetDesktopValue("TileWallpaper", "1");
    SetDesktopValue("WallpaperStyle", "2");
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0,
        const_cast<char*>("/tmp/GlimmoraChanger.bmp"), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
    ASSERT_EQ(desktop.writes.size(), 1u);
    EXPECT_EQ(desktop.writes[0].tile, 1u);
    EXPECT_EQ(desktop.writes[0].style, 2u);
    EXPECT_EQ(CurrentWallpaper(), "/tmp/GlimmoraChanger.bmp");

    // A null or empty picture clears the wallpaper.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, nullptr, SPIF_UPDATEINIFILE));
    EXPECT_EQ(CurrentWallpaper(), "");

    // A buffer too small for the path is filled and terminated, never overrun.
    desktop.picture = "/a/long/path.bmp";
    char small[5] = { 'x', 'x', 'x', 'x', 'x' };
    ASSERT_TRUE(SystemParametersInfo(SPI_GETDESKWALLPAPER, 4, small, 0));
    EXPECT_STREQ(small, "/a/");
    EXPECT_EQ(small[4], 'x');

    desktop.failWrites = true;
    EXPECT_FALSE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("/b.bmp"), 0));
}

TEST(DesktopWallpaperOptions, PlacementsMapToGnomePictureOptions)
{
    struct Case {
        const char* picture;
        UINT tile;
        UINT style;
        const char* options;
    };
    const Case cases[] = {
        { "", 1, 2, "none" },
        { "/p.bmp", 1, 2, "wallpaper" },
        { "/p.bmp", 0, 0, "centered" },
        { "/p.bmp", 0, 2, "stretched" },
        { "/p.bmp", 0, 6, "scaled" },
        { "/p.bmp", 0, 10, "zoom" },
        { "/p.bmp", 0, 22, "spanned" },
    };
    for (const auto& c : cases) {
        DesktopWallpaper wallpaper { c.picture, c.tile, c.style };
        EXPECT_STREQ(glimmora::shell::GnomePictureOptions(wallpaper), c.options)
            << c.picture << " tile " << c.tile << " style " << c.style;
    }
}

TEST_F(DesktopWallpaperTest, GSettingsInMemoryKeepsWhatWasSet)
{
    glimmora::test::ScopedEnv env;
    env.Set("GSETTINGS_BACKEND", "memory");
    auto backend = glimmora::shell::MakeGSettingsWallpaperBackend();
    if (!backend)
        GTEST_SKIP() << "the org.gnome.desktop.background schema is not installed "
                        "(gsettings-desktop-schemas)";
    glimmora::shell::UseDesktopWallpaperBackend(std::move(backend));

    SetDesktopValue("TileWallpaper", "0");
    SetDesktopValue("WallpaperStyle", "6");
    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0,
        const_cast<char*>("/home/me/Pictures/sea view.bmp"), SPIF_UPDATEINIFILE));
    EXPECT_EQ(CurrentWallpaper(), "/home/me/Pictures/sea view.bmp");

    GSettings* settings = g_settings_new("org.gnome.desktop.background");
    gchar* uri = g_settings_get_string(settings, "picture-uri");
    gchar* options = g_settings_get_string(settings, "picture-options");
    EXPECT_STREQ(uri, "file:///home/me/Pictures/sea%20view.bmp");
    EXPECT_STREQ(options, "scaled");
    g_free(uri);
    g_free(options);

    // A relative path names nothing the desktop could find: refused, the setting kept.
    EXPECT_FALSE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>("rel.bmp"), 0));
    EXPECT_EQ(CurrentWallpaper(), "/home/me/Pictures/sea view.bmp");

    ASSERT_TRUE(SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(""), 0));
    EXPECT_EQ(CurrentWallpaper(), "");
    options = g_settings_get_string(settings, "picture-options");
    EXPECT_STREQ(options, "none");
    g_free(options);
    g_object_unref(settings);
}

namespace {

// A session as the detection reads it: its desktop's names, an X display or none, headless or
// not, and no session bus unless a test starts one.
void LeaveSession(
    glimmora::test::ScopedEnv& env, const char* names, const char* display, bool headless)
{
    env.Set("XDG_CURRENT_DESKTOP", names ? std::optional<std::string>(names) : std::nullopt);
    env.Set("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    env.Set("GLIMMORA_DISPLAY", headless ? std::optional<std::string>("headless") : "x11");
    env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    env.Set("XDG_RUNTIME_DIR", glimmora::test::HomePath(""));
    env.Set("GSETTINGS_BACKEND", "memory");
}

std::string DetectedWay()
{
    const auto backend = glimmora::shell::DetectDesktopWallpaperBackend();
    return backend ? backend->Name() : "<none>";
}

} // namespace

TEST(DesktopWallpaperWay, TheSessionsOwnDesktopChoosesNotWhatIsInstalled)
{
    const bool gnomeSchema = glimmora::shell::MakeGSettingsWallpaperBackend() != nullptr;
    const bool xfconf = glimmora::shell::MakeXfconfWallpaperBackend() != nullptr;
    const std::string gsettings = gnomeSchema ? "gsettings+" : "";
    const std::string xfce = xfconf ? "xfconf+" : "";
    struct Case {
        const char* names; // XDG_CURRENT_DESKTOP
        const char* display;
        bool headless;
        std::string way;
    };
    const Case cases[] = {
        // openbox and its like, unnamed or named: the root window, whatever is installed.
        { nullptr, ":42", false, "root-window" },
        { "openbox", ":42", false, "root-window" },
        { "LXDE", ":42", false, "root-window" },
        { "openbox", nullptr, false, "<none>" },
        { "openbox", ":42", true, "<none>" },
        // GNOME and its relatives keep it in GSettings, the root window behind them.
        { "GNOME", ":42", false, gsettings + "root-window" },
        { "ubuntu:GNOME", ":42", false, gsettings + "root-window" },
        { "Budgie:GNOME", nullptr, false, gnomeSchema ? "gsettings" : "<none>" },
        { "gnome", ":42", true, gnomeSchema ? "gsettings" : "<none>" },
        // XFCE in xfconf.
        { "XFCE", ":42", false, xfce + "root-window" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names ? c.names : "(unnamed)") + " display "
            + (c.display ? c.display : "none") + (c.headless ? " headless" : ""));
        glimmora::test::ScopedEnv env;
        LeaveSession(env, c.names, c.display, c.headless);
        EXPECT_EQ(DetectedWay(), c.way);
    }
}

namespace {

// A session bus of the test's own: a dbus-daemon on its session configuration, and this
// process's connection to it, through which it owns the names a desktop's daemons own.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        int out = -1;
        const gchar* argv[]
            = { "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr };
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                static_cast<GSpawnFlags>(
                    G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, &m_pid, nullptr, &out, nullptr, nullptr))
            return;
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n')
            m_address += c;
        close(out);
        if (m_address.empty())
            return;
        m_bus = g_dbus_connection_new_for_address_sync(m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~PrivateSessionBus()
    {
        if (m_bus) {
            g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
            g_object_unref(m_bus);
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            g_spawn_close_pid(m_pid);
        }
    }
    bool Running() const { return m_bus != nullptr; }
    const std::string& Address() const { return m_address; }
    // True when the name is this connection's (RequestName) or no longer is (ReleaseName).
    bool Own(const char* name, bool own)
    {
        GVariant* reply = g_dbus_connection_call_sync(m_bus, "org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus", own ? "RequestName" : "ReleaseName",
            own ? g_variant_new("(su)", name, 4u) : g_variant_new("(s)", name),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply)
            return false;
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        return answer == 1; // primary owner; released
    }

private:
    GPid m_pid = 0;
    std::string m_address;
    GDBusConnection* m_bus = nullptr;
};

} // namespace

// A session that names no desktop is known by the daemon that runs on its bus.
TEST(DesktopWallpaperWay, ASessionThatNamesNoDesktopIsKnownByItsSettingsDaemon)
{
    PrivateSessionBus bus;
    if (!bus.Running())
        GTEST_SKIP() << "no private session bus (dbus-daemon)";
    glimmora::test::ScopedEnv env;
    LeaveSession(env, nullptr, ":42", false);
    env.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    using glimmora::shell::WallpaperDesktop;
    EXPECT_EQ(glimmora::shell::DesktopFromSessionBus(), WallpaperDesktop::Unknown);
    EXPECT_EQ(DetectedWay(), "root-window");

    struct Case {
        const char* daemon;
        WallpaperDesktop desktop;
    };
    const Case cases[] = {
        { "org.gnome.SettingsDaemon.XSettings", WallpaperDesktop::Gnome },
        { "org.gnome.Shell", WallpaperDesktop::Gnome },
        { "org.xfce.SettingsDaemon", WallpaperDesktop::Xfce },
        { "org.xfce.xfdesktop", WallpaperDesktop::Xfce },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.daemon);
        ASSERT_TRUE(bus.Own(c.daemon, true));
        EXPECT_EQ(glimmora::shell::DesktopFromSessionBus(), c.desktop);
        ASSERT_TRUE(bus.Own(c.daemon, false));
    }
    // A session that names its desktop is taken at its word.
    ASSERT_TRUE(bus.Own("org.gnome.SettingsDaemon.XSettings", true));
    env.Set("XDG_CURRENT_DESKTOP", "openbox");
    EXPECT_EQ(DetectedWay(), "root-window");
}

TEST_F(DesktopWallpaperTest, AWayThatFailsHandsThePictureToTheNext)
{
    FakeDesktop settings, root;
    settings.picture = "/home/me/sea.jpg";
    std::vector<std::unique_ptr<DesktopWallpaperBackend>> ways;
    ways.push_back(std::make_unique<FakeBackend>(settings));
    ways.push_back(std::make_unique<FakeBackend>(root));
    glimmora::shell::UseDesktopWallpaperBackend(
        glimmora::shell::MakeFallbackWallpaperBackend(std::move(ways)));
    EXPECT_EQ(CurrentWallpaper(), "/home/me/sea.jpg") << "the desktop's own settings first";

    // Each row: which ways refuse, what SystemParametersInfo answers and its last error, and
    // where the picture went.
    struct Case {
        const char* what;
        bool settingsFail;
        bool rootFails;
        DWORD rootFailure;
        BOOL set;
        DWORD error;
        const char* read; // SPI_GETDESKWALLPAPER afterwards
    };
    const Case cases[] = {
        { "both take it", false, false, 0, TRUE, 0, "/p/one.bmp" },
        { "settings refuse", true, false, 0, TRUE, 0, "/p/two.bmp" },
        { "both refuse", true, true, ERROR_INVALID_DATA, FALSE, ERROR_INVALID_DATA, "/p/two.bmp" },
        { "settings take it again", false, true, ERROR_NOT_SUPPORTED, TRUE, 0, "/p/four.bmp" },
    };
    const char* const pictures[] = { "/p/one.bmp", "/p/two.bmp", "/p/three.bmp", "/p/four.bmp" };
    size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.failWrites = c.settingsFail;
        root.failWrites = c.rootFails;
        root.failure = c.rootFailure;
        SetLastError(0);
        EXPECT_EQ(
            SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(pictures[next++]), 0),
            c.set);
        if (!c.set)
            EXPECT_EQ(GetLastError(), c.error) << "the last way's word";
        EXPECT_EQ(CurrentWallpaper(), c.read) << "read from the way that took the last picture";
    }
    EXPECT_EQ(settings.writes.size(), 2u);
    EXPECT_EQ(root.writes.size(), 1u) << "the root window only when the settings refused";
    EXPECT_EQ(glimmora::shell::MakeFallbackWallpaperBackend({}), nullptr);
}

namespace {

constexpr int kNoDconf = 77; // the role's exit when GSettings has no dconf module

// GSettings over a dconf whose bus cannot be reached, in a process of its own (GSettings
// takes its backend once a process): the write must fail, not pass for done.
int WriteThroughUnreachableDconf(const std::string&)
{
    GSettingsBackend* chosen = g_settings_backend_get_default();
    const bool dconf = std::strcmp(G_OBJECT_TYPE_NAME(chosen), "DConfSettingsBackend") == 0;
    g_object_unref(chosen);
    if (!dconf)
        return kNoDconf;
    auto backend = glimmora::shell::MakeGSettingsWallpaperBackend();
    if (!backend)
        return kNoDconf;
    SetLastError(0);
    DesktopWallpaper wallpaper { "/home/me/sea.bmp", 0, 0 };
    if (backend->Write(wallpaper))
        return 1;
    return GetLastError() == ERROR_NOT_SUPPORTED ? 0 : 2;
}
GLIMMORA_CHILD_ROLE(write_through_unreachable_dconf, &WriteThroughUnreachableDconf);

} // namespace

TEST(DesktopWallpaperWay, GSettingsThatCannotKeepThePictureFails)
{
    const std::string home = glimmora::test::HomePath("");
    const int pid = glimmora::test::StartChildRoleUnder(
        { "env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY", "GSETTINGS_BACKEND=dconf",
            "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_HOME=" + home + "/config" },
        "write_through_unreachable_dconf", "");
    ASSERT_GT(pid, 0);
    const int code = glimmora::test::WaitForChild(pid);
    if (code == kNoDconf)
        GTEST_SKIP() << "GSettings has no dconf module or no GNOME schema here";
    EXPECT_EQ(code, 0) << "1: the write passed for done; 2: without its reason";
}
