// tests/platform/win32/gdi/dc_state_test.cpp
//
// The state of a DC: mapping modes, origins and extents through LPtoDP and DPtoLP and
// through drawing, and saved states restored nested, by negative index and after errors.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a new memory DC with a 40 x 40 bitmap selected into it. The size matters, as the
// clip box numbers in the tests are worked out from it.
class DcStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 40, 40);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    void TearDown() override
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // Converts a copy of the point and returns it. A failed conversion is reported but does not
    // stop the test, so the comparison by the caller still runs.
    POINT ToDevice(int x, int y)
    {
        POINT p { x, y };
        EXPECT_TRUE(LPtoDP(m_dc, &p, 1));
        return p;
    }
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(DcStateTest, MappingModesMapPointsBothWays)
{
    EXPECT_EQ(GetMapMode(m_dc), MM_TEXT);
    SetWindowOrgEx(m_dc, 5, 6, nullptr);
    SetViewportOrgEx(m_dc, 1, 2, nullptr);
    // x is 10 - 5 + 1 = 6 and y is 10 - 6 + 2 = 6: the window origin is taken off, the viewport
    // origin added.
    EXPECT_EQ(ToDevice(10, 10).x, 6);
    EXPECT_EQ(ToDevice(10, 10).y, 6);
    // MM_TEXT takes no extents.
    EXPECT_TRUE(SetWindowExtEx(m_dc, 10, 10, nullptr));
    SIZE ext {};
    GetWindowExtEx(m_dc, &ext);
    EXPECT_EQ(ext.cx, 1);

    // A tenth of a millimetre, y up: 254 units are an inch, 96 pixels.
    SetWindowOrgEx(m_dc, 0, 0, nullptr);
    SetViewportOrgEx(m_dc, 0, 0, nullptr);
    // SetMapMode returns the mode it replaces, so these calls check the previous mode as well.
    EXPECT_EQ(SetMapMode(m_dc, MM_LOMETRIC), MM_TEXT);
    EXPECT_EQ(ToDevice(254, 254).x, 96);
    EXPECT_EQ(ToDevice(254, 254).y, -96);
    EXPECT_EQ(SetMapMode(m_dc, MM_TWIPS), MM_LOMETRIC);
    EXPECT_EQ(ToDevice(1440, 0).x, 96);

    // Anisotropic: any scale; isotropic: the longer side shrinks to keep units square.
    SetMapMode(m_dc, MM_ANISOTROPIC);
    SetWindowExtEx(m_dc, 100, 100, nullptr);
    SetViewportExtEx(m_dc, 200, 50, nullptr);
    EXPECT_EQ(ToDevice(10, 10).x, 20);
    EXPECT_EQ(ToDevice(10, 10).y, 5);
    SetMapMode(m_dc, MM_ISOTROPIC);
    // The longer side, 200, is cut to 50 to match the shorter one. The minus sign of y is kept.
    SetViewportExtEx(m_dc, 200, -50, nullptr);
    GetViewportExtEx(m_dc, &ext);
    EXPECT_EQ(ext.cx, 50);
    EXPECT_EQ(ext.cy, -50);
    // DPtoLP undoes LPtoDP.
    POINT pts[3] = { { 7, -9 }, { 0, 0 }, { -300, 41 } };
    // Both conversions overwrite the array they are given, so they work on a copy and pts keeps
    // the originals.
    POINT back[3] = { pts[0], pts[1], pts[2] };
    ASSERT_TRUE(LPtoDP(m_dc, back, 3));
    ASSERT_TRUE(DPtoLP(m_dc, back, 3));
    for (int i = 0; i < 3; ++i) {
        // Device points are whole pixels, so rounding may bring a point back one unit off.
        EXPECT_NEAR(back[i].x, pts[i].x, 1);
        EXPECT_NEAR(back[i].y, pts[i].y, 1);
    }
    // The valid modes run from MM_TEXT, 1, to MM_ANISOTROPIC, 8; these two lie just outside, and 0
    // is the failure result.
    EXPECT_EQ(SetMapMode(m_dc, 0), 0);
    EXPECT_EQ(SetMapMode(m_dc, 9), 0);
    EXPECT_FALSE(SetViewportExtEx(m_dc, 0, 5, nullptr));
    EXPECT_FALSE(LPtoDP(nullptr, pts, 1));
    EXPECT_FALSE(DPtoLP(m_dc, nullptr, 1));
}

TEST_F(DcStateTest, DrawingAndTheClipBoxFollowTheMapping)
{
    RECT all { 0, 0, 40, 40 };
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Twice as large, origin moved: logical (0,0)-(5,5) is device (10,10)-(20,20).
    SetMapMode(m_dc, MM_ANISOTROPIC);
    SetWindowExtEx(m_dc, 1, 1, nullptr);
    SetViewportExtEx(m_dc, 2, 2, nullptr);
    SetViewportOrgEx(m_dc, 10, 10, nullptr);
    RECT r { 0, 0, 5, 5 };
    FillRect(m_dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT box {};
    GetClipBox(m_dc, &box);
    // The clip box comes back in logical units: (0 - 10) / 2 = -5 on the left and (40 - 10) / 2 =
    // 15 on the right.
    EXPECT_EQ(box.left, -5);
    EXPECT_EQ(box.right, 15);
    // GetPixel takes logical coordinates too, so the mapping is undone before device pixels are
    // read.
    SetMapMode(m_dc, MM_TEXT);
    SetViewportOrgEx(m_dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(m_dc, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 19, 19), RGB(0, 0, 0));
    // The right edge is exclusive: 5 * 2 + 10 = 20 is the first column left white.
    EXPECT_EQ(GetPixel(m_dc, 20, 19), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m_dc, 9, 10), RGB(255, 255, 255));
}

TEST_F(DcStateTest, SavedStatesComeBackNestedAndByNegativeIndex)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const int first = SaveDC(m_dc);
    EXPECT_EQ(first, 1);
    SetMapMode(m_dc, MM_LOMETRIC);
    SetROP2(m_dc, R2_XORPEN);
    SelectObject(m_dc, red);
    // y points up in this mode, so -100 reaches down the bitmap. 100 units are about 38 pixels,
    // less than the 40 expected once the clip is gone.
    IntersectClipRect(m_dc, 0, 0, 100, -100);
    const int second = SaveDC(m_dc);
    EXPECT_EQ(second, 2);
    SetMapMode(m_dc, MM_TEXT);
    SetTextColor(m_dc, RGB(1, 2, 3));
    SetWindowOrgEx(m_dc, 3, 3, nullptr);
    EXPECT_EQ(SaveDC(m_dc), 3);
    // -1 is the last saved, and restoring drops every later one.
    ASSERT_TRUE(RestoreDC(m_dc, -1));
    EXPECT_EQ(GetTextColor(m_dc), RGB(1, 2, 3));
    // The third state was dropped by the restore above, so -1 now means the second, saved before
    // the text colour was changed.
    ASSERT_TRUE(RestoreDC(m_dc, -1));
    EXPECT_EQ(GetMapMode(m_dc), MM_LOMETRIC);
    EXPECT_EQ(GetROP2(m_dc), R2_XORPEN);
    EXPECT_EQ(GetTextColor(m_dc), RGB(0, 0, 0));
    RECT box {};
    EXPECT_EQ(GetClipBox(m_dc, &box), SIMPLEREGION);
    EXPECT_FALSE(RestoreDC(m_dc, 2)); // already gone
    // Only the first state is left, so -5 reaches past the bottom of the stack.
    EXPECT_FALSE(RestoreDC(m_dc, -5));
    EXPECT_FALSE(RestoreDC(m_dc, 0));
    // A positive number names a state by the value SaveDC returned. This one was saved before any
    // change, so the defaults return and the stack is empty afterwards.
    ASSERT_TRUE(RestoreDC(m_dc, first));
    EXPECT_EQ(GetMapMode(m_dc), MM_TEXT);
    EXPECT_EQ(GetROP2(m_dc), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(m_dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetClipBox(m_dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 40);
    EXPECT_FALSE(RestoreDC(m_dc, -1));
    EXPECT_EQ(SaveDC(nullptr), 0);
    // The restore put the stock brush back, so red is no longer selected and can be deleted.
    DeleteObject(red);
}

} // namespace
