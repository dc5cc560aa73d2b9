// tests/core/bar_pictures_test.cpp
//
// The pictures of the frames' tool-bar buttons and of the presentation pad's: every button of
// every bar has one, a person can tell the buttons of one bar apart (their pixels differ, not
// just a shade), and so it stays when no icon theme is installed and every picture is drawn in
// code.
#include "platform/afx/tool_bar.h"
#include "resources/corvan/frame_bars.h"
#include "resources/corvan/image_window_resources.h"
#include "resources/corvan/presentation_bars.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kClear = 0x00FF00FFu;
constexpr int kSide = kBarPictureSide;

struct Bar {
    UINT id;
    std::vector<UINT> commands; // without the gaps
    const UINT* items;
    size_t count;
    BarPictureSet set; // the pictures' side and the commands' icon names
};

std::vector<Bar> AllBars()
{
    std::vector<Bar> bars;
    size_t n = 0;
    const UINT* ids = GetFrameBarIds(&n);
    for (size_t i = 0; i < n; ++i) {
        const UINT id = ids[i];
        size_t count = 0;
        const UINT* items = FindImageBarButtons(id, &count);
        if (!items) {
            const auto* res = glimmora::afx::FindToolBarResource(nullptr, id);
            if (!res)
                continue;
            items = res->items;
            count = res->count;
        }
        bars.push_back({ id, {}, items, count, FrameBarPictureSet() });
    }
    // The pad's two bars.
    RegisterPresentationBars(nullptr);
    for (const UINT id : { UINT(IDR_PRESENT_VIEW_BAR), UINT(IDR_PRESENT_SLIDESHOW_BAR) })
        if (const auto* res = glimmora::afx::FindToolBarResource(nullptr, id))
            bars.push_back({ id, {}, res->items, res->count, PresentationBarPictureSet() });
    for (Bar& bar : bars)
        for (size_t k = 0; k < bar.count; ++k)
            if (bar.items[k] != 0)
                bar.commands.push_back(bar.items[k]);
    return bars;
}

DWORD At(const std::vector<DWORD>& strip, int side, size_t pictures, size_t index, int x, int y)
{
    return strip[static_cast<size_t>(y) * pictures * side + index * side + x];
}

// Pixels that differ: one clear and the other not, or a channel apart by more than a shade.
// Eight of them make a stroke a person sees at this size (the plus of Zoom In over Zoom Out).
constexpr int kSeenDifference = 8;

int DifferingPixels(const std::vector<DWORD>& strip, int side, size_t pictures, size_t a, size_t b)
{
    int differ = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const DWORD p = At(strip, side, pictures, a, x, y);
            const DWORD q = At(strip, side, pictures, b, x, y);
            if ((p == kClear) != (q == kClear)) {
                ++differ;
                continue;
            }
            for (int shift = 0; shift <= 16; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 48) {
                    ++differ;
                    break;
                }
        }
    return differ;
}

// A picture that shows something: enough visible pixels making a shape (a flat square of one
// colour shows nothing).
void ExpectShowsSomething(const std::vector<DWORD>& strip, int side, size_t pictures, size_t index,
    const std::string& what)
{
    int visible = 0;
    std::set<DWORD> colours;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const DWORD p = At(strip, side, pictures, index, x, y);
            if (p != kClear) {
                ++visible;
                colours.insert(p);
            }
        }
    EXPECT_GE(visible, side * side / 10) << what << ": next to nothing to see";
    EXPECT_TRUE(colours.size() >= 2 || visible < side * side * 3 / 4)
        << what << ": a square of one colour";
}

void ExpectBarsReadable(glimmora::comctl::IconLookup* icons, const char* how)
{
    const std::vector<Bar> bars = AllBars();
    ASSERT_FALSE(bars.empty());
    for (const Bar& bar : bars) {
        const std::vector<DWORD> strip = MakeToolBarPictures(bar.items, bar.count, icons, bar.set);
        const size_t n = bar.commands.size();
        const int side = bar.set.side;
        ASSERT_EQ(strip.size(), n * side * side) << "bar " << bar.id;
        for (size_t i = 0; i < n; ++i) {
            const std::string what = std::string(how) + ", bar " + std::to_string(bar.id)
                + ", command " + std::to_string(bar.commands[i]);
            ExpectShowsSomething(strip, side, n, i, what);
            for (size_t j = i + 1; j < n; ++j)
                if (bar.commands[i] != bar.commands[j])
                    EXPECT_GE(DifferingPixels(strip, side, n, i, j), kSeenDifference)
                        << what << " looks like command " << bar.commands[j];
        }
    }
}

TEST(BarPictures, EveryButtonOfEveryBarHasAPictureOfItsOwn)
{
    ASSERT_TRUE(RegisterFrameBarResources(nullptr));
    // As a person's desktop shows them (the icon themes scripts/deps.sh installs)...
    glimmora::comctl::IconLookup desktop(
        glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    ExpectBarsReadable(&desktop, "desktop themes");
    // ... and with no theme at all, every picture drawn in code.
    glimmora::comctl::IconLookup none(glimmora::comctl::IconThemePaths {});
    ExpectBarsReadable(&none, "no theme");
    ExpectBarsReadable(nullptr, "no lookup");
}

TEST(BarPictures, TheRegisteredBarsCarryTheThemesPictures)
{
    ASSERT_TRUE(RegisterFrameBarResources(nullptr));
    glimmora::comctl::IconLookup desktop(
        glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    if (desktop.Find("edit-copy", kSide).empty())
        GTEST_SKIP() << "no icon theme installed";
    // The File list bar's Copy button shows the theme's edit-copy, not a drawing.
    const auto* res = glimmora::afx::FindToolBarResource(nullptr, IDR_FILE_LIST_BAR);
    ASSERT_NE(res, nullptr);
    const std::vector<DWORD> expected = MakeToolBarPictures(res->items, res->count, &desktop);
    const std::vector<DWORD> drawn = MakeToolBarPictures(res->items, res->count, nullptr);
    std::vector<DWORD> registered(res->pixels, res->pixels + expected.size());
    EXPECT_EQ(registered, expected);
    EXPECT_NE(registered, drawn);
    // So do the image window's Image bars.
    int cx = 0, cy = 0, count = 0;
    const DWORD* image = FindImageBarPictures(IDR_IMAGE_BAR, &cx, &cy, &count);
    ASSERT_NE(image, nullptr);
    size_t n = 0;
    const UINT* items = FindImageBarButtons(IDR_IMAGE_BAR, &n);
    const std::vector<DWORD> themed = MakeToolBarPictures(items, n, &desktop);
    ASSERT_EQ(themed.size(), static_cast<size_t>(cx * cy * count));
    EXPECT_EQ(std::vector<DWORD>(image, image + themed.size()), themed);
    // And the presentation pad's, at their own size.
    ASSERT_TRUE(RegisterPresentationBars(nullptr));
    for (const UINT id : { UINT(IDR_PRESENT_VIEW_BAR), UINT(IDR_PRESENT_SLIDESHOW_BAR) }) {
        const auto* pad = glimmora::afx::FindToolBarResource(nullptr, id);
        ASSERT_NE(pad, nullptr) << id;
        EXPECT_EQ(pad->cx, kPadPictureSide);
        EXPECT_EQ(pad->cy, kPadPictureSide);
        const std::vector<DWORD> padThemed
            = MakeToolBarPictures(pad->items, pad->count, &desktop, PresentationBarPictureSet());
        const std::vector<DWORD> padDrawn
            = MakeToolBarPictures(pad->items, pad->count, nullptr, PresentationBarPictureSet());
        std::vector<DWORD> padRegistered(pad->pixels, pad->pixels + padThemed.size());
        EXPECT_EQ(padRegistered, padThemed) << id;
        EXPECT_NE(padRegistered, padDrawn) << id;
    }
}

} // namespace
