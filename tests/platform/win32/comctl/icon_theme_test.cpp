// tests/platform/win32/comctl/icon_theme_test.cpp
//
// The icon theme lookup over themes made by the test: a name found at the size asked for, the
// closest size when none matches, SVG drawn at the size, a parent theme's picture, the user's
// configured theme before the others, and a missing name that finds
// nothing (its caller draws instead).
#include "platform/win32/comctl/comctl.h"

#include "tests/support/temp_home.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

using glimmora::comctl::IconLookup;
using glimmora::comctl::IconThemePaths;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

void MakeFolders(const std::string& path)
{
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

// A side x side PNG of one opaque colour (0xRRGGBB).
void WritePng(const std::string& path, int side, std::uint32_t rgb)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(
        cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// An SVG of a 48 x 48 canvas whose left half is blue and right half clear.
void WriteSvg(const std::string& path)
{
    WriteFileBytes(path,
        "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
        "<rect x='0' y='0' width='24' height='48' fill='#0000ff'/></svg>");
}

// base/<theme>/index.theme with a 16, a 32 and a scalable folder of actions.
void WriteTheme(const std::string& base, const std::string& theme, const char* inherits)
{
    MakeFolders(base + "/" + theme + "/16x16/actions");
    MakeFolders(base + "/" + theme + "/32x32/actions");
    MakeFolders(base + "/" + theme + "/scalable/actions");
    std::string index = "[Icon Theme]\nName=" + theme + "\n";
    if (inherits)
        index += std::string("Inherits=") + inherits + "\n";
    index += "Directories=16x16/actions,32x32/actions,scalable/actions\n\n"
             "[16x16/actions]\nSize=16\nType=Fixed\n\n"
             "[32x32/actions]\nSize=32\nType=Fixed\n\n"
             "[scalable/actions]\nSize=48\nMinSize=8\nMaxSize=256\nType=Scalable\n";
    WriteFileBytes(base + "/" + theme + "/index.theme", index);
}

class IconThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = HomePath("icons");
        WriteTheme(base, "Fake", "Parent");
        WriteTheme(base, "Parent", nullptr);
        WritePng(base + "/Fake/16x16/actions/sized.png", 16, 0x00FF00); // green at 16
        WritePng(base + "/Fake/32x32/actions/sized.png", 32, 0xFF0000); // red at 32
        WritePng(base + "/Fake/32x32/actions/big-only.png", 32, 0xFFFF00);
        WriteSvg(base + "/Fake/scalable/actions/drawn.svg");
        WriteSvg(base + "/Fake/scalable/actions/thing-symbolic.svg");
        WritePng(base + "/Parent/16x16/actions/inherited.png", 16, 0x808080);
        WritePng(base + "/Parent/16x16/actions/sized.png", 16, 0x000080); // hidden by Fake's
        WriteFileBytes(base + "/Fake/16x16/actions/broken.png", "not a png");
    }
    // The desktop's folders a test points elsewhere are the process's: they are given back,
    // so that the suites after it in the process (the shell's content types) see the real ones.
    void TearDown() override
    {
        for (const auto& [name, value] : kept) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    void SetDesktopFolder(const char* name, const std::string& value)
    {
        if (!kept.count(name)) {
            const char* was = std::getenv(name);
            kept[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        ASSERT_EQ(setenv(name, value.c_str(), 1), 0);
    }
    IconThemePaths Paths() const { return IconThemePaths { { base }, { "Fake" } }; }

    std::string base;
    std::map<const char*, std::optional<std::string>> kept;
};

TEST_F(IconThemeTest, FindsByNameAndSize)
{
    IconLookup icons(Paths());
    struct Case {
        const char* name;
        int size;
        const char* file; // below base; empty: nothing found
    };
    const Case cases[] = {
        { "sized", 16, "/Fake/16x16/actions/sized.png" },
        { "sized", 32, "/Fake/32x32/actions/sized.png" },
        { "sized", 20, "/Fake/16x16/actions/sized.png" }, // the closest size
        { "big-only", 16, "/Fake/32x32/actions/big-only.png" },
        { "drawn", 16, "/Fake/scalable/actions/drawn.svg" },
        { "inherited", 16, "/Parent/16x16/actions/inherited.png" },
        { "thing-symbolic", 16, "/Fake/scalable/actions/thing-symbolic.svg" },
        { "thing", 16, "" }, // the monochrome form is another name
        { "missing", 16, "" },
        { "../Parent/16x16/actions/inherited", 16, "" },
    };
    for (const Case& c : cases) {
        const std::string expected = *c.file ? base + c.file : std::string();
        EXPECT_EQ(icons.Find(c.name, c.size), expected) << c.name << " at " << c.size;
    }
    // Asked for pictures drawn for the size only, the 32-pixel one is not taken at 16.
    EXPECT_EQ(icons.Find("big-only", 16, IconLookup::Sizes::MatchingOnly), "");
    EXPECT_EQ(icons.Find("sized", 16, IconLookup::Sizes::MatchingOnly),
        base + "/Fake/16x16/actions/sized.png");
    EXPECT_EQ(icons.Find("drawn", 16, IconLookup::Sizes::MatchingOnly),
        base + "/Fake/scalable/actions/drawn.svg");
}

TEST_F(IconThemeTest, LoadsPngAndSvgAtTheSizeAndAMissingNameLoadsNothing)
{
    IconLookup icons(Paths());
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(icons.Load("sized", 16, &px));
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[8 * 16 + 8], 0xFF00FF00u);
    // A 32-pixel picture scaled down to 16, all of it yellow.
    ASSERT_TRUE(icons.Load("big-only", 16, &px));
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[0], 0xFFFFFF00u);
    EXPECT_EQ(px[15 * 16 + 15], 0xFFFFFF00u);
    // The SVG drawn at 16: left half blue, right half clear.
    ASSERT_TRUE(icons.Load("drawn", 16, &px));
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[8 * 16 + 3], 0xFF0000FFu);
    EXPECT_EQ(px[8 * 16 + 12] >> 24, 0u);
    ASSERT_TRUE(icons.Load("drawn", 32, &px));
    EXPECT_EQ(px.size(), 32u * 32u);

    px.assign(3, 7);
    EXPECT_FALSE(icons.Load("missing", 16, &px));
    // A file that is no picture loads nothing either.
    EXPECT_FALSE(icons.Load("broken", 16, &px));
    // Without any theme nothing is found.
    IconLookup none(IconThemePaths {});
    EXPECT_TRUE(none.Find("sized", 16).empty());
}

TEST_F(IconThemeTest, TheUsersThemeComesFirst)
{
    WriteTheme(base, "Mine", nullptr);
    WritePng(base + "/Mine/16x16/actions/sized.png", 16, 0x0000FF);
    MakeFolders(HomePath("config/gtk-3.0"));
    WriteFileBytes(HomePath("config/gtk-3.0/settings.ini"),
        "[Settings]\ngtk-theme-name=Whatever\ngtk-icon-theme-name = Mine\n");
    SetDesktopFolder("XDG_CONFIG_HOME", HomePath("config"));
    SetDesktopFolder("XDG_DATA_DIRS", glimmora::test::TempHome());

    IconThemePaths paths = glimmora::comctl::DesktopIconThemePaths({ "Fake" });
    ASSERT_GE(paths.themes.size(), 2u);
    EXPECT_EQ(paths.themes[0], "Mine");
    EXPECT_EQ(paths.themes[1], "Fake");
    IconLookup icons(paths);
    EXPECT_EQ(icons.Find("sized", 16), base + "/Mine/16x16/actions/sized.png");
    // What the user's theme lacks comes from the next one.
    EXPECT_EQ(icons.Find("drawn", 16), base + "/Fake/scalable/actions/drawn.svg");

    // Without a configured theme the fallbacks lead.
    SetDesktopFolder("XDG_CONFIG_HOME", HomePath("nowhere"));
    paths = glimmora::comctl::DesktopIconThemePaths({ "Fake" });
    ASSERT_FALSE(paths.themes.empty());
    EXPECT_EQ(paths.themes[0], "Fake");
}

} // namespace
