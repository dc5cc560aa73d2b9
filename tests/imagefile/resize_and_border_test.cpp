// Resize to a target, 3D borders and canvas padding.
#include "imagefile/resize_and_border.h"

#include "core/imaging_progress.h"
#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace glimmora::test;

// Runs each source size through ResizeBitmapToFit, which changes the bitmap in place, and checks
// only the resulting size, not the pixels.
TEST(ResizeBitmapToFit, Cases)
{
    // w and h are the source size, W and H the target, ew and eh the size expected afterwards.
    struct Case {
        const char* what;
        LONG w, h;
        DWORD W, H, fitSide, keepAspect, allowGrow;
        LONG ew, eh;
    };
    // A fitSide of 1 lets the width decide, 2 the height, and 0 keeps the picture inside the
    // target. A deciding side may push the other past the target: 50 x 40 by height grows 2.5
    // times to 125 x 100. Results are rounded: 400 x 50 shrinks to a quarter, and 12.5 rows become
    // 13. Without allowGrow a picture smaller than the target keeps its size, even with the
    // proportions off.
    const Case kCases[] = {
        { "shrink wide", 400, 200, 100, 100, 0, 1, 0, 100, 50 },
        { "shrink tall", 200, 400, 100, 100, 0, 1, 0, 50, 100 },
        { "small, width decides, no growing", 50, 40, 100, 100, 1, 1, 0, 50, 40 },
        { "small, width decides, growing", 50, 40, 100, 100, 1, 1, 1, 100, 80 },
        { "small, height decides, growing", 50, 40, 100, 100, 2, 1, 1, 125, 100 },
        { "small, no side, growing", 50, 40, 100, 100, 0, 1, 1, 100, 80 },
        { "large, width decides", 400, 300, 100, 100, 1, 1, 0, 100, 75 },
        { "large, height decides", 400, 300, 100, 100, 2, 1, 0, 133, 100 },
        { "exact size, proportions off", 400, 200, 100, 100, 0, 0, 0, 100, 100 },
        { "small, proportions off, no growing", 50, 40, 100, 100, 0, 0, 0, 50, 40 },
        { "small, proportions off, growing", 50, 40, 100, 100, 0, 0, 1, 100, 100 },
        { "mixed, no side", 400, 50, 100, 100, 0, 1, 0, 100, 13 },
    };
    for (const Case& c : kCases) {
        BitmapPtr bitmap = MakeBitmap(c.w, c.h, RGB(100, 100, 100));
        ResizeParams params;
        params.width = c.W;
        params.height = c.H;
        params.fitSide = c.fitSide;
        params.keepAspect = c.keepAspect;
        params.allowGrow = c.allowGrow;
        ResizeBitmapToFit(bitmap.get(), params);
        EXPECT_EQ(bitmap->Width, c.ew) << c.what;
        EXPECT_EQ(bitmap->Height, c.eh) << c.what;
    }
}

TEST(Border, EdgeShadeAndCorners)
{
    // The last argument is the border kind, as in Draw3DBorder. At depth 3 of 10, kind 4 keeps the
    // whole shade, while kinds 5 and 7 keep 500 - 500 * 3 / 10 = 350. Kind 6 falls off faster and
    // has reached 0 at depth 8.
    EXPECT_EQ(EdgeShade(500, 10, 3, 4), 500);
    EXPECT_EQ(EdgeShade(500, 10, 3, 5), 350);
    EXPECT_EQ(EdgeShade(-500, 10, 3, 7), -350);
    EXPECT_EQ(EdgeShade(-500, 10, 3, 6), -300);
    EXPECT_EQ(EdgeShade(-500, 10, 8, 6), 0);
    // A border of size 0 returns the shade as it is, where the fading would have to divide by the
    // size.
    EXPECT_EQ(EdgeShade(300, 0, 3, 5), 300);
    // In a bottom-up bitmap the corners swap, 0 with 3 and 1 with 2, so the light falls from the
    // same side on screen. Top-down bitmaps need no change.
    EXPECT_EQ(RemapLightCorner(KIT_VIEW_BOTTOM_LEFT, 0), 3);
    EXPECT_EQ(RemapLightCorner(KIT_VIEW_BOTTOM_LEFT, 1), 2);
    EXPECT_EQ(RemapLightCorner(KIT_VIEW_TOP_LEFT, 1), 1);
}

// The expected channel for a shade in thousandths: a positive one goes that part of the way to
// 255, others go towards 0. From 100, a shade of 500 gives 100 + 77 = 177 and -250 gives 75; the
// division drops the fraction.
int Lit(int X, int s)
{
    return s > 0 ? X + (255 - X) * s / 1000 : X - X * (-s) / 1000;
}

TEST(Border, FlatBorderLightsTopLeftOnBothRowOrders)
{
    for (int view : { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT }) {
        BitmapPtr bitmap = MakeBitmap(40, 40, RGB(100, 100, 100), view);
        ResizeParams p;
        // The shades are the defaults of ResizeParams, which the checks below fix at 500 on the
        // left, 250 at the top, -500 on the right and -250 at the bottom.
        EXPECT_EQ(Draw3DBorder(bitmap.get(), 4, 4, 0, p.shadowVertical, p.shadowHorizontal,
                      p.litVertical, p.litHorizontal, 0, FALSE, FALSE),
            0);
        const auto gray = [](int v) { return RGB(v, v, v); };
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 20, 0), gray(Lit(100, 500))) << view;
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 20, 3), gray(Lit(100, 500))) << view;
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 0, 20), gray(Lit(100, 250))) << view;
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 20, 39), gray(Lit(100, -500))) << view;
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 39, 20), gray(Lit(100, -250))) << view;
        EXPECT_EQ(KitGetPixelColor(bitmap.get(), 20, 20), gray(100)) << view;
    }
}

// Shades past the whole way to white or black (a damaged stored setting) are the whole way,
// for every border kind, and never overflow on the way there.
TEST(Border, ShadesPastTheWholeWayAreTheWholeWay)
{
    for (int kind : { 4, 5, 6, 7 }) {
        BitmapPtr absurd = MakeBitmap(40, 40, RGB(100, 100, 100));
        BitmapPtr whole = MakeBitmap(40, 40, RGB(100, 100, 100));
        // Multiplied by a channel distance such as 155, these shades leave the range of 32 bits,
        // and INT32_MIN cannot even be negated there, so they have to be limited before any
        // arithmetic.
        Draw3DBorder(absurd.get(), kind, 4, 0, -0x7FFFFF00, INT32_MIN, 0x7FFFFF00, INT32_MAX, 0,
            FALSE, FALSE);
        Draw3DBorder(whole.get(), kind, 4, 0, -1000, -1000, 1000, 1000, 0, FALSE, FALSE);
        // 0 to 3 are the four pixels of the border, and 20 lies inside the picture.
        for (LONG at : { 0, 1, 2, 3, 20 }) {
            EXPECT_EQ(KitGetPixelColor(absurd.get(), 20, at), KitGetPixelColor(whole.get(), 20, at))
                << kind << " top " << at;
            EXPECT_EQ(KitGetPixelColor(absurd.get(), 39 - at, 20),
                KitGetPixelColor(whole.get(), 39 - at, 20))
                << kind << " right " << at;
        }
    }
    // The loop only compares two borders with each other; this one pins the real colours, full
    // white on the left and full black on the right.
    BitmapPtr flat = MakeBitmap(40, 40, RGB(100, 100, 100));
    Draw3DBorder(flat.get(), 4, 4, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, FALSE, FALSE);
    EXPECT_EQ(KitGetPixelColor(flat.get(), 20, 0), RGB(255, 255, 255));
    EXPECT_EQ(KitGetPixelColor(flat.get(), 20, 39), RGB(0, 0, 0));
}

TEST(Border, FadedBorderFadesInward)
{
    BitmapPtr bitmap = MakeBitmap(40, 40, RGB(100, 100, 100));
    Draw3DBorder(bitmap.get(), 5, 4, 0, -500, -250, 500, 250, 0, FALSE, FALSE);
    EXPECT_EQ(GetRValue(KitGetPixelColor(bitmap.get(), 20, 0)), Lit(100, 500));
    // At depth 3 of 4 a quarter of the shade is left, 500 - 375 = 125, which makes 100 + 19 = 119.
    EXPECT_EQ(GetRValue(KitGetPixelColor(bitmap.get(), 20, 3)), Lit(100, 500 - 500 * 3 / 4));
    // Column 4 is the first one past the border and must be untouched.
    EXPECT_EQ(GetRValue(KitGetPixelColor(bitmap.get(), 20, 4)), 100);
}

TEST(Border, FrameWithSoftShadow)
{
    BitmapPtr bitmap = MakeBitmap(40, 30, RGB(100, 100, 100));
    const COLORREF fill = RGB(255, 255, 255);
    // Here the frame is added around the full picture, 6 pixels to the right and 6 below, so 40 x
    // 30 becomes 46 x 36. The size is asserted because the pixels read below lie in the new bands.
    ASSERT_EQ(Draw3DBorder(bitmap.get(), 6, 6, 0, -500, -250, 500, 250, fill, FALSE, TRUE), 1);
    ASSERT_EQ(bitmap->Width, 46);
    ASSERT_EQ(bitmap->Height, 36);
    EXPECT_EQ(KitGetPixelColor(bitmap.get(), 0, 0), RGB(100, 100, 100)); // picture at top left
    const COLORREF shadow = KitGetPixelColor(bitmap.get(), 20, 41); // right band, next to it
    EXPECT_LT(GetRValue(shadow), 255);
    EXPECT_EQ(KitGetPixelColor(bitmap.get(), 20, 45), fill); // fades out at the outside
    EXPECT_LT(GetRValue(KitGetPixelColor(bitmap.get(), 31, 20)), 255); // bottom band

    // A picture smaller than the frame size of 6 is left at its size, yet the call still returns
    // 1.
    BitmapPtr small = MakeBitmap(5, 5, RGB(1, 2, 3));
    EXPECT_EQ(Draw3DBorder(small.get(), 6, 6, 0, -500, -250, 500, 250, fill, FALSE, TRUE), 1);
    EXPECT_EQ(small->Width, 5);
}

TEST(Border, ApplyWithProgressOnAThreadWithoutRegistrationStillDraws)
{
    // The call below asks for progress, so it only tests the unregistered case if no earlier test
    // left a callback behind on this thread.
    ASSERT_FALSE(HasImagingProgress());
    BitmapPtr bitmap = MakeBitmap(40, 40, RGB(100, 100, 100));
    ResizeParams p;
    p.borderKind = 4;
    Apply3DBorder(bitmap.get(), p, TRUE);
    EXPECT_NE(KitGetPixelColor(bitmap.get(), 39, 20), RGB(100, 100, 100));

    BitmapPtr framed = MakeBitmap(100, 50, RGB(100, 100, 100));
    p.borderKind = 6; // 5 % of 50 pixels: the picture shrinks by 5, the frame adds 5
    p.borderSize = 10;
    Apply3DBorder(framed.get(), p, FALSE);
    // The direct Draw3DBorder call above made its picture larger; through Apply3DBorder the framed
    // picture ends at the size it started with.
    EXPECT_EQ(framed->Width, 100);
    EXPECT_EQ(framed->Height, 50);
}

TEST(Canvas, PadsToTheTarget)
{
    BitmapPtr bitmap = MakeBitmap(100, 50, RGB(10, 20, 30));
    ResizeParams p;
    p.padToSize = 1;
    p.fillColor = RGB(200, 0, 0);
    ExpandCanvas(bitmap.get(), p);
    ASSERT_EQ(bitmap->Width, 100);
    ASSERT_EQ(bitmap->Height, 100);
    // The 50 added rows are split above and below the picture: rows 10 and 90 are fill, and row 50
    // still shows the picture.
    EXPECT_EQ(KitGetPixelColor(bitmap.get(), 10, 50), RGB(200, 0, 0));
    EXPECT_EQ(KitGetPixelColor(bitmap.get(), 50, 50), RGB(10, 20, 30));
    EXPECT_EQ(KitGetPixelColor(bitmap.get(), 90, 50), RGB(200, 0, 0));

    BitmapPtr untouched = MakeBitmap(100, 50, RGB(10, 20, 30));
    // With keepAspect off the canvas is not padded, although padToSize is still set in p.
    p.keepAspect = 0;
    ExpandCanvas(untouched.get(), p);
    EXPECT_EQ(untouched->Height, 50);
}

} // namespace
