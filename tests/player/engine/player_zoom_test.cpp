// tests/player/engine/player_zoom_test.cpp
//
// The player's zoom geometry: best fit never enlarges and centres, the fit modes scroll
// along one side, an empty picture maps nothing, and the paint rectangles of a best-fit
// view put the fitted picture where the update rectangle shows it.
#include "player/engine/player_zoom.h"

#include <gtest/gtest.h>

namespace {

// Checks how CPlayerZoom turns a picture size, a zoom mode and a client rectangle into mapped
// rectangles, scroll extents and paint rectangles. Each test gets its object from Zoom, which sets
// size and mode, and compares whole rectangles through Same. Where a call must leave its output
// alone, the output is first filled with values that the call could not produce by chance.
ComPtr<CPlayerZoom> Zoom(LONG w, LONG h, int mode = 0)
{
    ComPtr<CPlayerZoom> zoom;
    EXPECT_EQ(CreatePlayerZoom(zoom.GetAddressOf()), S_OK);
    SIZE size { w, h };
    zoom->SetImageSize(&size);
    zoom->SetZoom(mode);
    return zoom;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PlayerZoom, PicturesAreMappedIntoTheClient)
{
    struct Case {
        LONG w, h;
        int mode;
        RECT client;
        RECT mapped;
        int zoom;
    };
    // In the first case the sides allow 25 and 40 percent; the smaller wins, giving 500 x 250 with
    // (400 - 250) / 2 = 75 above it. The second would fit at 166 percent but stays at 100.
    const Case cases[] = {
        { 2000, 1000, 0, { 0, 0, 500, 400 }, { 0, 75, 500, 325 }, 25 },
        { 300, 200, 0, { 0, 0, 500, 400 }, { 100, 100, 400, 300 }, 100 },
        { 1000, 500, -1, { 0, 0, 400, 300 }, { 0, 50, 400, 250 }, 40 },
        { 200, 100, 50, { 0, 0, 400, 300 }, { 150, 125, 250, 175 }, 50 },
    };
    for (const Case& c : cases) {
        ComPtr<CPlayerZoom> zoom = Zoom(c.w, c.h, c.mode);
        RECT rc { 0, 0, c.w, c.h };
        zoom->MapRect(TRUE, &rc, c.client);
        EXPECT_TRUE(Same(rc, c.mapped))
            << c.w << "x" << c.h << " mode " << c.mode << ": " << rc.left << "," << rc.top << ","
            << rc.right << "," << rc.bottom;
        EXPECT_EQ(zoom->GetEffectiveZoom(c.client), c.zoom);
        zoom->MapRect(FALSE, &rc, c.client);
        // At 25 percent one client pixel covers four picture pixels, so the way back is compared
        // within 2 and not exactly.
        EXPECT_NEAR(rc.right, c.w, 2);
        EXPECT_NEAR(rc.bottom, c.h, 2);
    }
}

TEST(PlayerZoom, ScrollExtentsAndModes)
{
    const RECT client { 0, 0, 400, 300 };
    SIZE size { -1, -1 };
    ComPtr<CPlayerZoom> width = Zoom(1000, 500, -1);
    ASSERT_TRUE(width->GetFitScrollSize(&size, client));
    EXPECT_EQ(size.cx, 0);
    // The width fits at 40 percent, so the extent is the whole scaled height, 500 * 0.4 = 200,
    // even though the client is 300 high.
    EXPECT_EQ(size.cy, 200);

    ComPtr<CPlayerZoom> fit = Zoom(1000, 500, 0);
    size = SIZE { -1, -1 };
    EXPECT_FALSE(fit->GetFitScrollSize(&size, client));
    // Best fit has no fit scrolling: the call returns FALSE and leaves the -1 in place.
    EXPECT_EQ(size.cx, -1);
    fit->GetScrollSize(&size, client);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    fit->SetZoom(150);
    fit->GetScrollSize(&size, client);
    EXPECT_EQ(size.cx, 1500);
    fit->SetZoom(-3);
    // An unknown mode is ignored and the last good one kept.
    EXPECT_EQ(fit->GetZoom(), 150);
    fit->SetZoom(0);
    EXPECT_EQ(fit->GetZoom(), 0);
}

TEST(PlayerZoom, EmptyPictureMapsNothing)
{
    ComPtr<CPlayerZoom> zoom = Zoom(0, 0);
    EXPECT_TRUE(zoom->IsEmpty());
    RECT rc { 1, 2, 3, 4 };
    zoom->MapRect(TRUE, &rc, RECT { 0, 0, 100, 100 });
    EXPECT_TRUE(Same(rc, RECT { 1, 2, 3, 4 }));
    EXPECT_EQ(zoom->GetEffectiveZoom(RECT { 0, 0, 100, 100 }), 0);
    EXPECT_EQ(CreatePlayerZoom(nullptr), E_INVALIDARG);
}

TEST(PlayerZoom, PaintRectanglesOfABestFitView)
{
    ComPtr<CPlayerZoom> zoom = Zoom(2000, 1000);
    const RECT area { 10, 20, 510, 420 }; // 500 x 400 at (10, 20)
    RECT dest, source, picture;
    ASSERT_EQ(zoom->GetPaintRects(area, area, POINT { 0, 0 }, &dest, &source, &picture), S_OK);
    // The fitted picture is 500 x 250; its 75 of centring is added to the area's own top, 20 + 75
    // = 95.
    EXPECT_TRUE(Same(picture, RECT { 10, 95, 510, 345 }));
    EXPECT_TRUE(Same(source, RECT { 0, 0, 2000, 1000 }));
    EXPECT_TRUE(Same(dest, picture));

    // The left half of the area shows the left half of the picture.
    ASSERT_EQ(zoom->GetPaintRects(
                  RECT { 10, 20, 260, 420 }, area, POINT { 0, 0 }, &dest, &source, &picture),
        S_OK);
    EXPECT_TRUE(Same(source, RECT { 0, 0, 1000, 1000 }));
    // The update rectangle is 250 wide, which is 1000 picture pixels at 25 percent, and dest is
    // cut to the picture's rows.
    EXPECT_TRUE(Same(dest, RECT { 10, 95, 260, 345 }));
}

} // namespace
