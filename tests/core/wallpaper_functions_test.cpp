// tests/core/wallpaper_functions_test.cpp
//
// The desktop wallpaper as the image view sets it: the placement written to the user's
// desktop settings, the picture handed to the desktop, removal, and a desktop that cannot
// be told.
#include "core/wallpaper_functions.h"

#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using glimmora::shell::DesktopWallpaper;

// What the fake desktop was told, and whether it should refuse. It is kept outside FakeDesktop
// because the backend object is handed over with its ownership, and the tests have no pointer to
// it afterwards.
struct Desktop {
    std::vector<DesktopWallpaper> written;
    bool fail = false;
};
Desktop g_desktop;

class FakeDesktop : public glimmora::shell::DesktopWallpaperBackend {
public:
    const char* Name() const override { return "test"; }
    bool Read(std::string& picture) override
    {
        picture = g_desktop.written.empty() ? "" : g_desktop.written.back().picture;
        return true;
    }
    bool Write(const DesktopWallpaper& wallpaper) override
    {
        // A refused write is not recorded, so the list holds only pictures the desktop took.
        if (g_desktop.fail)
            return false;
        g_desktop.written.push_back(wallpaper);
        return true;
    }
};

// Reads the value back from the registry. The texts in brackets stand for a missing key or value,
// so an empty result means a value that is there and empty, as after removal.
std::string DesktopValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return "(no key)";
    char text[256] = {};
    DWORD size = sizeof text, type = 0;
    const LSTATUS status
        = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "(none)";
}

class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test with no writes and no refusal left over from the one before.
        g_desktop = Desktop {};
        glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeDesktop>());
    }
    void TearDown() override { glimmora::user::SetDeskWallpaperHandler(nullptr); }
};

TEST_F(Wallpaper, EachPlacementReachesTheDesktopAndItsSettings)
{
    struct Case {
        int style;
        const char* tile;
        const char* wallpaperStyle;
    };
    // Tiling and stretching are kept in two separate values: tile sets "1" and "0", stretch sets
    // "0" and "2", and centre leaves both at "0".
    const Case kCases[] = {
        { kWallpaperCenter, "0", "0" },
        { kWallpaperTile, "1", "0" },
        { kWallpaperStretch, "0", "2" },
    };
    for (const Case& c : kCases) {
        ASSERT_TRUE(SetDesktopWallpaper(c.style, "/pictures/Glimmora.bmp")) << c.style;
        EXPECT_EQ(DesktopValue("TileWallpaper"), c.tile) << c.style;
        EXPECT_EQ(DesktopValue("WallpaperStyle"), c.wallpaperStyle) << c.style;
        EXPECT_EQ(DesktopValue("Wallpaper"), "/pictures/Glimmora.bmp") << c.style;
        ASSERT_FALSE(g_desktop.written.empty());
        EXPECT_EQ(g_desktop.written.back().picture, "/pictures/Glimmora.bmp");
        // The desktop gets numbers where the settings hold text, so the expected number is taken
        // from the first character.
        EXPECT_EQ(g_desktop.written.back().tile, c.tile[0] == '1' ? 1u : 0u);
        EXPECT_EQ(g_desktop.written.back().style, c.wallpaperStyle[0] == '2' ? 2u : 0u);
    }
}

TEST_F(Wallpaper, RemovingClearsThePictureAndAFailingDesktopSaysSo)
{
    // Stretch first, so that WallpaperStyle is "2" and the "0" expected below must come from the
    // removal.
    ASSERT_TRUE(SetDesktopWallpaper(kWallpaperStretch, "/pictures/a.bmp"));
    ASSERT_TRUE(SetDesktopWallpaper(kWallpaperCenter, nullptr));
    EXPECT_EQ(g_desktop.written.back().picture, "");
    EXPECT_EQ(DesktopValue("Wallpaper"), "");
    EXPECT_EQ(DesktopValue("WallpaperStyle"), "0");

    g_desktop.fail = true;
    // Cleared, so that an error found afterwards was set by the failing call.
    SetLastError(0);
    // The removal above left TileWallpaper at "0", so the "1" checked below was written by this
    // call although it failed.
    EXPECT_FALSE(SetDesktopWallpaper(kWallpaperTile, "/pictures/b.bmp"));
    EXPECT_NE(GetLastError(), 0u);
    // The placement is the user's choice all the same.
    EXPECT_EQ(DesktopValue("TileWallpaper"), "1");
}

} // namespace
