// tests/core/picture_frame_test.cpp
//
// Fitting a picture into a frame, filling the ring around it, and mirroring bitmaps.
#include "core/picture_frame.h"

#include "platform/imaging/kit.h"
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks rectangle fitting, ring filling and bitmap mirroring against exact expected results.
// Fitting runs from a table: a FitCase row holds the input and the four edges that must come back.
// Filling and mirroring work on small bitmaps that are then read back pixel by pixel. The helpers
// report through their return value, and the bad arguments tried at the end of each test must give
// -2.
struct FitCase {
    RECT frame;
    int width;
    int height;
    DWORD flags;
    RECT expected;
};

TEST(PictureFrame, FitRectToFrame)
{
    // The odd sizes pin the rounding. 51 wide in a frame of 100 leaves 49, half is 24, so left is
    // 10 + 24 = 34. For 100 x 400 the height becomes 100 and the width 25; of the 75 left over, 37
    // go to the left side.
    const FitCase cases[] = {
        // Enlarged to the frame's width, centred vertically.
        { { 0, 0, 200, 200 }, 100, 50, FIT_ENLARGE | FIT_HCENTER | FIT_VCENTER,
            { 0, 50, 200, 150 } },
        // Fits: keeps its size, at the top left without alignment flags.
        { { 0, 0, 100, 100 }, 50, 50, 0, { 0, 0, 50, 50 } },
        { { 10, 20, 110, 120 }, 50, 40, FIT_RIGHT | FIT_BOTTOM, { 60, 80, 110, 120 } },
        { { 10, 20, 110, 120 }, 51, 41, FIT_HCENTER | FIT_VCENTER, { 34, 49, 85, 90 } },
        // Too tall: the height fills, the width follows.
        { { 0, 0, 100, 100 }, 100, 400, FIT_HCENTER, { 37, 0, 62, 100 } },
        // Too wide: the width fills.
        { { 0, 0, 100, 100 }, 400, 100, FIT_VCENTER, { 0, 37, 100, 62 } },
        // Same proportions as the frame.
        { { 0, 0, 100, 50 }, 200, 100, 0, { 0, 0, 100, 50 } },
        // Empty pictures.
        { { 0, 0, 100, 50 }, 0, 10, FIT_ENLARGE, { 0, 0, 0, 50 } },
        { { 0, 0, 100, 50 }, 10, 0, FIT_ENLARGE, { 0, 0, 100, 0 } },
        // The frame itself.
        { { 5, 6, 7, 8 }, 500, 500, FIT_FRAME | FIT_HCENTER, { 5, 6, 7, 8 } },
    };
    for (const FitCase& c : cases) {
        RECT out {};
        ASSERT_EQ(FitRectToFrame(&out, &c.frame, c.width, c.height, c.flags), 1);
        EXPECT_EQ(out.left, c.expected.left) << c.width << "x" << c.height;
        EXPECT_EQ(out.top, c.expected.top) << c.width << "x" << c.height;
        EXPECT_EQ(out.right, c.expected.right) << c.width << "x" << c.height;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.width << "x" << c.height;
    }
    RECT frame { 0, 0, 10, 10 }, out;
    EXPECT_EQ(FitRectToFrame(nullptr, &frame, 1, 1, 0), -2);
    EXPECT_EQ(FitRectToFrame(&out, nullptr, 1, 1, 0), -2);
    // A negative size is refused, while a zero size in the table above is accepted and gives a
    // rectangle with no area.
    EXPECT_EQ(FitRectToFrame(&out, &frame, -1, 1, 0), -2);
    // Right lies left of left here, so the frame has a negative width.
    RECT inverted { 10, 0, 0, 10 };
    EXPECT_EQ(FitRectToFrame(&out, &inverted, 1, 1, 0), -2);
}

TEST(PictureFrame, FillRectFrameFillsOnlyTheRing)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // FillRectFrame takes no brush argument; the ring gets its colour from the brush selected into
    // the DC.
    HGDIOBJ oldBrush = SelectObject(dc, red);
    // The margins are 4 left, 6 right, 6 above and 8 below, so mixing up opposite sides would
    // colour wrong pixels.
    RECT outer { 2, 2, 18, 18 }, inner { 6, 8, 12, 10 };
    EXPECT_EQ(FillRectFrame(dc, &outer, &inner), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Right and bottom edges are exclusive: x = 17 is still red, x = 18 is not.
            bool inOuter = x >= 2 && x < 18 && y >= 2 && y < 18;
            bool inInner = x >= 6 && x < 12 && y >= 8 && y < 10;
            EXPECT_EQ(GetPixel(dc, x, y), inOuter && !inInner ? RGB(255, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
        }
    EXPECT_EQ(FillRectFrame(nullptr, &outer, &inner), -2);
    EXPECT_EQ(FillRectFrame(dc, nullptr, &inner), -2);
    EXPECT_EQ(FillRectFrame(dc, &outer, nullptr), -2);
    // GDI objects must be deselected before they are deleted, so the old brush and bitmap go back
    // in first.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    DeleteObject(red);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(PictureFrame, MirrorBitmap)
{
    // 2 x 2: a, b / c, d.
    const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
    struct {
        BOOL horizontal, vertical;
        int result;
        COLORREF topLeft, topRight, bottomLeft;
    } cases[] = {
        { TRUE, FALSE, KIT_SUCCESS, b, a, d },
        { FALSE, TRUE, KIT_SUCCESS, c, d, a },
        { TRUE, TRUE, KIT_SUCCESS, d, c, b },
        { FALSE, FALSE, 0, a, b, c },
    };
    for (const auto& k : cases) {
        // The mirroring changes the bitmap in place, so each case fills a new one.
        KitBitmap bm;
        std::memset(&bm, 0, sizeof bm);
        ASSERT_EQ(KitCreateBitmap(&bm, KIT_MEMORY_CONVENTIONAL, 2, 2, 24, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitPutPixelColor(&bm, 0, 0, a);
        // Kit pixel calls take the row first, then the column: 0, 1 is the top right pixel.
        KitPutPixelColor(&bm, 0, 1, b);
        KitPutPixelColor(&bm, 1, 0, c);
        KitPutPixelColor(&bm, 1, 1, d);
        EXPECT_EQ(MirrorBitmap(&bm, k.horizontal, k.vertical), k.result);
        EXPECT_EQ(KitGetPixelColor(&bm, 0, 0), k.topLeft);
        EXPECT_EQ(KitGetPixelColor(&bm, 0, 1), k.topRight);
        EXPECT_EQ(KitGetPixelColor(&bm, 1, 0), k.bottomLeft);
        KitFreeBitmap(&bm);
    }
    EXPECT_EQ(MirrorBitmap(nullptr, TRUE, FALSE), -2);
}

} // namespace
