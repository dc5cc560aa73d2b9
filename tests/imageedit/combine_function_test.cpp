// tests/imageedit/combine_function_test.cpp
//
// Combine and underlay: each combine operation's levels on a small rectangle, sizes of 0
// taken from the smaller picture, the source read once and kept by copies, a new path read
// again, unreadable files and bad flags refused without change; underlay tiled and stretched
// and embossed on a fresh copy each time.
#include "imageedit/combine_functions.h"
#include "imageedit/filter_functions.h"
#include "tests/imageedit/function_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace function_test;

namespace {

using CombineFunctions = FilesTest;

// 2 x 2 source levels and a 4 x 3 destination.
Bitmap Source()
{
    // All four pixels differ, so a picture that is flipped or shifted gives wrong levels. The 0
    // and 255 among them push the add and subtract operations to their limits.
    Bitmap bm(2, 2);
    bm.Put(0, 0, RGB(0, 100, 255));
    bm.Put(1, 0, RGB(200, 50, 10));
    bm.Put(0, 1, RGB(60, 60, 60));
    bm.Put(1, 1, RGB(255, 255, 0));
    return bm;
}

Bitmap Destination()
{
    Bitmap bm(4, 3);
    // Red rises by 40 per column and green by 70 per row, so no two pixels are alike and a
    // rectangle placed one pixel off is noticed.
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 4; ++x)
            bm.Put(x, y, RGB(40 * x + 10, 70 * y + 20, 90));
    return bm;
}

// Gives the expected colour by applying f to red, green and blue separately, source level first.
// The order matters for subtraction and for the inverted source.
COLORREF PerChannel(COLORREF s, COLORREF d, int (*f)(int, int))
{
    return RGB(f(GetRValue(s), GetRValue(d)), f(GetGValue(s), GetGValue(d)),
        f(GetBValue(s), GetBValue(d)));
}

TEST_F(CombineFunctions, EachOperationCombinesTheLevelsInsideTheRectangle)
{
    const std::string path = Write(Source(), "source.png");
    struct Case {
        const char* what;
        DWORD source, destination, operation, result;
        int (*level)(int s, int d);
    };
    // Each lambda is the expected level for one set of flags. For source (0, 100, 255) over
    // destination (50, 90, 90), average gives (25, 95, 172), add gives (50, 190, 255) with blue
    // cut from 345, and subtraction gives (50, 0, 0) with negative levels raised to 0. Forcing one
    // operand makes a plain copy: 0 OR s is s, and so is the minimum of s and 255.
    const Case cases[] = {
        { "average", 0, 0, KIT_CB_OP_AVERAGE, 0, [](int s, int d) { return (s + d) / 2; } },
        { "copy", 0, KIT_CB_DST_0, KIT_CB_OP_OR, 0, [](int s, int) { return s; } },
        { "add", 0, 0, KIT_CB_OP_ADD, 0, [](int s, int d) { return std::min(s + d, 255); } },
        { "destination less source", 0, 0, KIT_CB_OP_SUBSRC, 0,
            [](int s, int d) { return std::max(d - s, 0); } },
        { "multiply", 0, 0, KIT_CB_OP_MULTIPLY, 0, [](int s, int d) { return s * d / 255; } },
        { "inverted source and", KIT_CB_SRC_NOT, 0, KIT_CB_OP_AND, 0,
            [](int s, int d) { return (255 - s) & d; } },
        { "maximum inverted", 0, 0, KIT_CB_OP_MAX, KIT_CB_RES_NOT,
            [](int s, int d) { return 255 - std::max(s, d); } },
        { "destination white, minimum", 0, KIT_CB_DST_1, KIT_CB_OP_MIN, 0,
            [](int s, int) { return s; } },
    };
    const Bitmap source = Source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bm = Destination();
        // ApplyTo changes bm in place, so the expected levels are worked out from this copy.
        const Bitmap before = bm;
        auto f = Make(1100,
            { Text(PID_COMBINE_FILE, path), { PID_COMBINE_X, 1 }, { PID_COMBINE_Y, 1 },
                { PID_COMBINE_SOURCE, c.source }, { PID_COMBINE_DESTINATION, c.destination },
                { PID_COMBINE_OPERATION, c.operation }, { PID_COMBINE_RESULT, c.result } });
        ASSERT_EQ(ApplyTo(f.Get(), bm), S_OK);
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        // Width and height 0: the smaller of the bitmap's and the picture's, so 2 x 2 at (1, 1).
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 4; ++x) {
                // The rectangle starts at (1, 1) and is 2 x 2, covering columns 1 and 2 and rows 1
                // and 2. Source coordinates are therefore one less than those of the bitmap, and
                // the pixels around it must not change.
                const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
                const COLORREF want = inside
                    ? PerChannel(source.At(x - 1, y - 1), before.At(x, y), c.level)
                    : before.At(x, y);
                EXPECT_EQ(bm.At(x, y), want) << x << "," << y;
            }
    }
}

TEST_F(CombineFunctions, TheSourceIsReadOnceAndCopiesKeepIt)
{
    const std::string path = Write(Source(), "once.png");
    auto f = Make(1100, { Text(PID_COMBINE_FILE, path) });
    Bitmap first = Destination();
    ASSERT_EQ(ApplyTo(f.Get(), first), S_OK);
    // With the file removed, the next runs can succeed only from the picture the function holds.
    std::remove(path.c_str());
    // The file is gone: the function and its clone use the picture already read.
    Bitmap second = Destination();
    ASSERT_EQ(ApplyTo(f.Get(), second), S_OK);
    EXPECT_TRUE(second.Same(first));
    IImageFunction* raw = nullptr;
    // The clone is made after the first run and the removal, so it has to receive the picture
    // along with the parameters; it could not load the file itself.
    ASSERT_EQ(f->Clone(&raw), S_OK);
    auto clone = ComPtr<IImageFunction>::Adopt(raw);
    Bitmap third = Destination();
    ASSERT_EQ(ApplyTo(clone.Get(), third), S_OK);
    EXPECT_TRUE(third.Same(first));
    // A new path is read anew: that file does not exist either.
    Load(f.Get(), { Text(PID_COMBINE_FILE, m_folder + "/other.png") });
    Bitmap fourth = Destination();
    const Bitmap before = fourth;
    // Were the old picture still in use after the path changed, this call would succeed. The
    // failure shows that the new path was tried, and the bitmap must come through it unchanged.
    EXPECT_EQ(ApplyTo(f.Get(), fourth), E_FAIL);
    EXPECT_TRUE(fourth.Same(before));
}

TEST_F(CombineFunctions, RefusalsLeaveTheBitmapAsItWas)
{
    const std::string path = Write(Source(), "refusals.png");
    struct Case {
        const char* what;
        std::vector<Param> params;
        int kitResult; // 0: not checked
    };
    // The first two cases fail for want of a picture. The last two name a readable file, so it is
    // the flags that are refused, and there the kit's own error code must be kept for
    // GetLastKitResult.
    const Case cases[] = {
        { "no file", {}, 0 },
        { "a missing file", { Text(PID_COMBINE_FILE, m_folder + "/missing.png") }, 0 },
        { "an operation past the list",
            { Text(PID_COMBINE_FILE, path), { PID_COMBINE_OPERATION, 0x0C00 } },
            KIT_ERROR_FEATURE_NOT_SUPPORTED },
        { "a stray flag bit", { Text(PID_COMBINE_FILE, path), { PID_COMBINE_RESULT, 0x4000 } },
            KIT_ERROR_FEATURE_NOT_SUPPORTED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bm = Destination();
        const Bitmap before = bm;
        auto f = Make(1100, c.params);
        EXPECT_EQ(ApplyTo(f.Get(), bm), E_FAIL);
        // The whole bitmap is compared, so a refusal after part of the work was done would show up
        // as well.
        EXPECT_TRUE(bm.Same(before));
        if (c.kitResult)
            EXPECT_EQ(f->GetLastKitResult(), c.kitResult);
    }
}

TEST_F(CombineFunctions, InsideAnEllipseOnlyTheSelectedPixelsChange)
{
    // The level is 250 so that the default operation, average, over black gives (250 + 0) / 2 =
    // 125, which can't be mistaken for either input.
    Bitmap big(12, 10, 24, RGB(250, 250, 250));
    const std::string path = Write(big, "white.png");
    Bitmap bm(12, 10, 24, RGB(0, 0, 0));
    // The box leaves a margin of one pixel on every side, so there are unselected pixels beyond
    // the corners of the ellipse too.
    const RECT box { 1, 1, 11, 9 };
    auto region = Region([&](ISelectionRegion* r) { r->AddEllipse(&box, 0); });
    ASSERT_EQ(ApplyTo(Make(1100, { Text(PID_COMBINE_FILE, path) }).Get(), bm, region.Get()), S_OK);
    CBitmapRegion mask;
    // The expected shape comes from the same region turned into a mask for this bitmap, which
    // avoids a second ellipse formula that could round differently at the edge.
    region->AddToBitmap(&bm.b, &mask);
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 12; ++x)
            EXPECT_EQ(bm.At(x, y), mask.Contains(x, y) ? RGB(125, 125, 125) : RGB(0, 0, 0))
                << x << "," << y;
}

TEST_F(CombineFunctions, UnderlayTilesOrStretchesThePictureUnderTheBitmap)
{
    const std::string tile = Write(Source(), "tile.png");
    // The underlay multiplies the levels and divides by 255, so white lets the picture through
    // exactly as it is and the tiling can be read off directly.
    Bitmap white(5, 3, 24, RGB(255, 255, 255));
    // Embossing has to be switched off by name, because it happens when the parameter is left out.
    auto tiled = Make(1110, { Text(PID_UNDERLAY_FILE, tile), Bool(PID_UNDERLAY_EMBOSS, false) });
    ASSERT_EQ(ApplyTo(tiled.Get(), white), S_OK);
    const Bitmap source = Source();
    // Five columns and three rows are no multiple of the 2 x 2 tile, so the last tiles are cut:
    // column 4 shows tile column 0 again, and row 2 shows tile row 0.
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 5; ++x)
            EXPECT_EQ(white.At(x, y), source.At(x % 2, y % 2)) << x << "," << y;

    const std::string one = Write(Bitmap(1, 1, 24, RGB(255, 102, 0)), "one.png");
    Bitmap grey(4, 4, 24, RGB(100, 100, 100));
    auto stretched = Make(1110,
        { Text(PID_UNDERLAY_FILE, one), { PID_UNDERLAY_TYPE, 1 },
            Bool(PID_UNDERLAY_EMBOSS, false) });
    ASSERT_EQ(ApplyTo(stretched.Get(), grey), S_OK);
    // Over grey 100 the levels are 255 * 100 / 255 = 100, 102 * 100 / 255 = 40 and 0.
    EXPECT_EQ(grey.At(3, 3), RGB(100, 40, 0));

    Bitmap bad(4, 4);
    const Bitmap before = bad;
    // A type that is neither tiling nor stretching is refused, even though the picture can be
    // read, and the bitmap stays as it was.
    auto unknown = Make(1110,
        { Text(PID_UNDERLAY_FILE, one), { PID_UNDERLAY_TYPE, 7 },
            Bool(PID_UNDERLAY_EMBOSS, false) });
    EXPECT_EQ(ApplyTo(unknown.Get(), bad), E_FAIL);
    EXPECT_TRUE(bad.Same(before));
}

TEST_F(CombineFunctions, UnderlayEmbossesAFreshCopyEachTime)
{
    // The levels change from pixel to pixel in both directions, which gives the embossing
    // differences to work on.
    Bitmap pattern(6, 6);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x)
            pattern.Put(x, y, RGB(x * 40, y * 40, 200));
    const std::string path = Write(pattern, "pattern.png");
    auto f = Make(1110, { Text(PID_UNDERLAY_FILE, path), { PID_EMBOSS_DEPTH, 800 } });
    // Two equal white bitmaps go through the same function object, so any difference between the
    // results must come from what the object kept after the first run.
    Bitmap first(6, 6, 24, RGB(255, 255, 255)), second(6, 6, 24, RGB(255, 255, 255));
    ASSERT_EQ(ApplyTo(f.Get(), first), S_OK);
    ASSERT_EQ(ApplyTo(f.Get(), second), S_OK);
    EXPECT_TRUE(second.Same(first)); // an embossed cache would be embossed twice
    Bitmap plain(6, 6, 24, RGB(255, 255, 255));
    ASSERT_EQ(
        ApplyTo(
            Make(1110, { Text(PID_UNDERLAY_FILE, path), Bool(PID_UNDERLAY_EMBOSS, false) }).Get(),
            plain),
        S_OK);
    // Without this check the comparison above would also pass if nothing were embossed at all.
    EXPECT_FALSE(plain.Same(first));
}

} // namespace
