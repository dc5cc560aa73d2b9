// tests/show/image_zoom_test.cpp
//
// CImageZoom: where an image lands in a client rectangle for each zoom setting, the way
// back to image coordinates, and the rectangles a scrolling view paints.
#include "show/image_zoom.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a CImageZoom by value with the image size set before the zoom. Positive zooms are
// percentages; 0, -1 and -2 select best fit, fit to width and fit to height.
CImageZoom Zoom(LONG w, LONG h, int zoom)
{
    CImageZoom z;
    z.SetImageSize(SIZE { w, h });
    z.SetZoom(zoom);
    return z;
}

// GetImageRect rewrites its rectangle in place, so rc is taken by value and the caller's copy
// survives. Direction 1 goes from image to window, 0 from window back to image.
RECT Mapped(const CImageZoom& z, RECT rc, const RECT& client, int direction = 1)
{
    z.GetImageRect(direction, rc, client.left, client.top, client.right, client.bottom);
    return rc;
}

// EXPECT rather than ASSERT lets a failing case report all four edges, and what tells which case
// it was.
void ExpectRect(const RECT& got, const RECT& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(ImageZoom, WhereTheWholeImageLands)
{
    const RECT client { 0, 0, 400, 300 };
    struct Case {
        const char* what;
        LONG w, h;
        int zoom;
        RECT want;
        int percent;
    };
    // Fit to height scales by 300 / 50 = 6, giving a width of 600; that exceeds the 400 of the
    // client, so the left edge stays at 0 instead of centring at -100. The tall image halves to
    // 150 x 300 and is centred at (400 - 150) / 2 = 125.
    const Case cases[] = {
        { "small at best fit: actual size, centred", 100, 50, 0, { 150, 125, 250, 175 }, 100 },
        { "large at best fit: shrunk to fit", 800, 600, 0, { 0, 0, 400, 300 }, 50 },
        { "tall at best fit", 300, 600, 0, { 125, 0, 275, 300 }, 50 },
        { "fit to width", 100, 50, -1, { 0, 50, 400, 250 }, 400 },
        { "fit to height, wider than the client: from the left", 100, 50, -2, { 0, 0, 600, 300 },
            600 },
        { "200 percent", 100, 50, 200, { 100, 100, 300, 200 }, 200 },
        { "larger than the client at 100 percent", 800, 600, 100, { 0, 0, 800, 600 }, 100 },
    };
    for (const Case& c : cases) {
        const CImageZoom z = Zoom(c.w, c.h, c.zoom);
        ExpectRect(Mapped(z, RECT { 0, 0, c.w, c.h }, client), c.want, c.what);
        EXPECT_EQ(z.GetZoomPercent(0, 0, 400, 300), c.percent) << c.what;
    }
}

TEST(ImageZoom, SettingsAndEmptyImages)
{
    CImageZoom z = Zoom(100, 50, 150);
    // A setting below -2 is ignored and leaves the earlier 150 in force.
    z.SetZoom(-3);
    EXPECT_EQ(z.GetZoom(), 150);
    z.SetZoom(0);
    EXPECT_EQ(z.GetZoom(), 0);

    SIZE size;
    // An axis that is fitted to the client reports 0; the other reports its scaled length, here 50
    // * 400 / 100 = 200.
    Zoom(100, 50, -1).GetScaledSize(size, 0, 0, 400, 300);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 200);
    Zoom(100, 50, 0).GetScaledSize(size, 0, 0, 400, 300);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    const CImageZoom empty;
    RECT rc { 1, 2, 3, 4 };
    ExpectRect(Mapped(empty, rc, RECT { 0, 0, 400, 300 }), rc, "no image: untouched");
    EXPECT_EQ(empty.GetZoomPercent(0, 0, 400, 300), 0);
    // A client of no width has no way back.
    ExpectRect(Mapped(Zoom(100, 50, -1), rc, RECT { 0, 0, 0, 300 }, 0), rc, "zero scale");
}

TEST(ImageZoom, ToTheWindowAndBackIsTheSameUpToRounding)
{
    // The fixed seed makes every run draw the same 500 cases.
    std::minstd_rand engine(5);
    for (int i = 0; i < 500; ++i) {
        const LONG w = 1 + engine() % 3000, h = 1 + engine() % 3000;
        const int zooms[] = { 0, -1, -2, static_cast<int>(1 + engine() % 400) };
        const CImageZoom z = Zoom(w, h, zooms[i % 4]);
        // The origin is away from (0, 0), so a mapping that forgot the client offset in one
        // direction would fail.
        const RECT client { 10, 20, 10 + static_cast<LONG>(50 + engine() % 1500),
            20 + static_cast<LONG>(50 + engine() % 1000) };
        const RECT start { static_cast<LONG>(engine() % w), static_cast<LONG>(engine() % h), w, h };
        const RECT back = Mapped(z, Mapped(z, start, client), client, 0);
        // One window pixel is at most den/num image pixels.
        const RECT window = Mapped(z, RECT { 0, 0, w, h }, client);
        // An image 3000 wide shown 300 wide gives 1 + 10 = 11. The divisor falls back to 1 when
        // the image shrinks to no width at all.
        const LONG slack
            = 1 + w / (window.right - window.left > 0 ? window.right - window.left : 1);
        EXPECT_NEAR(back.left, start.left, slack) << w << "x" << h << " zoom " << z.GetZoom();
        // slack comes from the widths alone, so the vertical edges get a further hundredth of the
        // height.
        EXPECT_NEAR(back.top, start.top, slack + h / 100);
        EXPECT_NEAR(back.right, start.right, slack);
        EXPECT_NEAR(back.bottom, start.bottom, slack + h / 100);
    }
}

TEST(ImageZoom, PaintRectsCoverTheVisiblePartOfTheImage)
{
    // A 1000 x 800 image at 100 % in a 400 x 300 client scrolled to (200, 100).
    const CImageZoom z = Zoom(1000, 800, 100);
    const RECT client { 0, 0, 400, 300 };
    RECT dest, source, image;
    z.GetPaintRects(client, client, POINT { 200, 100 }, dest, source, image);
    // The visible part is 200..600 by 100..400; the expected source reaches 3 pixels before it and
    // 1 past it, and dest grows by the same amounts.
    ExpectRect(source, RECT { 197, 97, 601, 401 }, "visible part plus a seam pixel");
    ExpectRect(dest, RECT { -3, -3, 401, 301 }, "drawn over the whole client");
    ExpectRect(image, RECT { -200, -100, 800, 700 }, "the whole image, scrolled");

    // Best fit inside an image area offset in the window: the source is the whole image.
    const CImageZoom fit = Zoom(800, 600, 0);
    const RECT area { 50, 40, 450, 340 };
    z.GetPaintRects(client, client, POINT { 0, 0 }, dest, source, image);
    fit.GetPaintRects(RECT { 0, 0, 500, 400 }, area, POINT { 0, 0 }, dest, source, image);
    // At half size 800 x 600 exactly fills the 400 x 300 area, so no margin is left outside the
    // image.
    ExpectRect(source, RECT { 0, 0, 800, 600 }, "clipped to the image");
    ExpectRect(image, area, "the image fills the area");
    ExpectRect(dest, area, "drawn into the area");
}

} // namespace
