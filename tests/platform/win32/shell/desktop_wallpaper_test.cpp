// tests/platform/win32/shell/desktop_wallpaper_test.cpp
//
// SystemParametersInfo's wallpaper actions: through a stand-in desktop (the placement read
// from HKCU\Control Panel\Desktop, the picture read back), and through a real GSettings store
// in memory when the GNOME background schema is installed.
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "shell_test_env.h"

#include <cstring>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using glimmora::shell::DesktopWallpaper;
using glimmora::shell::DesktopWallpaperBackend;

namespace {

struct FakeDesktop {
    std::string picture;
    std::vector<DesktopWallpaper> writes;
    bool failWrites = false;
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
        if (m_desktop.failWrites)
            return false;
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
