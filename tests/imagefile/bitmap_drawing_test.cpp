// tests/imagefile/bitmap_drawing_test.cpp
//
// A bitmap painted fitted into a frame of a window's surface: the placed rectangle, the
// painted pixels, the ring filled with the brush (or not), and the refusals.
#include "imagefile/bitmap_drawing.h"

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 4 x 2 red bitmap is painted into frames on a white 40 x 40 window, and the pixels are read
// back from the surface behind the window's DC. SetUp whitens the surface first, so a white pixel
// later means nobody painted it, while blue means the ring was filled with the brush. The tests
// compare both the reported rectangle and the pixels, and TearDown checks that painting left no
// GDI object behind. These colours are 0xRRGGBB as the surface returns them, the reverse of a
// COLORREF, where RGB(255, 0, 0) is 0x0000FF.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class BitmapDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "DrawingWindow";
        // The result is not tested: registering a class name again fails in Win32, and
        // CreateWindowEx then uses the class already there.
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "DrawingWindow", "drawing", WS_POPUP, 0, 0, 40, 40, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_dc = GetDC(m_window);
        m_surface = glimmora::gdi::DCSurface(m_dc);
        ASSERT_NE(m_surface, nullptr);
        RECT all { 0, 0, 40, 40 };
        FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        std::memset(&m_bitmap, 0, sizeof m_bitmap);
        ASSERT_EQ(KitCreateBitmap(&m_bitmap, KIT_MEMORY_CONVENTIONAL, 4, 2, 8, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_BOTTOM_LEFT),
            KIT_SUCCESS);
        // RGBQUAD runs blue, green, red, so the third value makes this red.
        RGBQUAD red { 0, 0, 255, 0 };
        // An 8-bit pixel is a palette index, so entry 0 becomes red before the fill asks for red.
        KitPutBitmapColors(&m_bitmap, 0, 1, &red);
        KitFillBitmap(&m_bitmap, RGB(255, 0, 0));
        m_brush = CreateSolidBrush(RGB(0, 0, 255));
        // Counted last, with the brush already made. TearDown compares before it deletes the
        // brush; in another order the counts would differ by one.
        m_objects = glimmora::gdi::LiveObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(glimmora::gdi::LiveObjectCount(), m_objects); // the palette was deleted
        DeleteObject(m_brush);
        KitFreeBitmap(&m_bitmap);
        ReleaseDC(m_window, m_dc);
        DestroyWindow(m_window);
    }
    std::uint32_t At(int x, int y) const
    {
        // The lock is held until the function returns, so it covers the read of the pixel.
        auto lock = m_surface->Lock();
        return m_surface->Pixel(x, y);
    }
    // Every pixel of frame is red inside placed and `ring` outside it.
    void ExpectPainted(const RECT& frame, const RECT& placed, std::uint32_t ring)
    {
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x) {
                // Right and bottom are exclusive: a rectangle from 8 to 12 covers columns 8 to 11.
                bool inside
                    = x >= placed.left && x < placed.right && y >= placed.top && y < placed.bottom;
                EXPECT_EQ(At(x, y), inside ? kRed : ring) << x << "," << y;
            }
    }

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    std::shared_ptr<glimmora::display::Surface> m_surface;
    KitBitmap m_bitmap;
    HBRUSH m_brush = nullptr;
    // Number of live GDI objects at the end of SetUp, the baseline for TearDown.
    size_t m_objects = 0;
};

TEST_F(BitmapDrawingTest, CentredPictureWithTheRingFilled)
{
    RECT frame { 0, 0, 20, 20 }, placed {};
    ASSERT_EQ(
        DrawBitmapFitted(&m_bitmap, m_dc, &frame, &placed, FIT_HCENTER | FIT_VCENTER, m_brush), 1);
    // Without FIT_ENLARGE the picture keeps its 4 x 2 pixels: left is (20 - 4) / 2 = 8 and top is
    // (20 - 2) / 2 = 9.
    EXPECT_EQ(placed.left, 8);
    EXPECT_EQ(placed.top, 9);
    EXPECT_EQ(placed.right, 12);
    EXPECT_EQ(placed.bottom, 11);
    ExpectPainted(frame, placed, kBlue);
    EXPECT_EQ(At(20, 0), kWhite); // nothing outside the frame
    // The DC keeps its own brush.
    EXPECT_EQ(GetCurrentObject(m_dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST_F(BitmapDrawingTest, EnlargedPictureFillsTheFramesWidth)
{
    RECT frame { 10, 10, 30, 30 }, placed {};
    ASSERT_EQ(DrawBitmapFitted(&m_bitmap, m_dc, &frame, &placed,
                  FIT_ENLARGE | FIT_HCENTER | FIT_VCENTER, m_brush),
        1);
    // The 2:1 picture is limited by the frame's width and becomes 20 x 10, so top is 10 + (20 -
    // 10) / 2 = 15 and bottom is 25.
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 15);
    EXPECT_EQ(placed.right, 30);
    EXPECT_EQ(placed.bottom, 25);
    ExpectPainted(frame, placed, kBlue);
}

TEST_F(BitmapDrawingTest, FrameFlagAndNoBrushLeaveTheRingAlone)
{
    RECT frame { 0, 0, 20, 20 }, placed {};
    // The picture stretched over the whole frame: there is no ring to fill.
    ASSERT_EQ(
        DrawBitmapFitted(&m_bitmap, m_dc, &frame, &placed, FIT_FRAME | FIT_HCENTER, m_brush), 1);
    // The frame is passed as the placed rectangle too, so red is expected everywhere and the blue
    // is never used.
    ExpectPainted(frame, frame, kBlue);
    RECT all { 0, 0, 40, 40 };
    // Wipes the red of the first drawing, which would otherwise hide whether the second one leaves
    // the ring alone.
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(DrawBitmapInRect(&m_bitmap, m_dc, &frame, nullptr, FIT_HCENTER | FIT_VCENTER), 1);
    // The same centred place as with a brush, but the ring keeps the white from before.
    ExpectPainted(frame, RECT { 8, 9, 12, 11 }, kWhite);
}

TEST_F(BitmapDrawingTest, Refusals)
{
    RECT frame { 0, 0, 20, 20 }, placed {};
    // Each required argument is left out alone, so each one is shown to give -2 by itself.
    EXPECT_EQ(DrawBitmapFitted(nullptr, m_dc, &frame, &placed, 5, m_brush), -2);
    EXPECT_EQ(DrawBitmapFitted(&m_bitmap, nullptr, &frame, &placed, 5, m_brush), -2);
    EXPECT_EQ(DrawBitmapFitted(&m_bitmap, m_dc, nullptr, &placed, 5, m_brush), -2);
    // A bitmap without pixels cannot be painted: -1, and no fill.
    KitBitmap empty;
    std::memset(&empty, 0, sizeof empty);
    // A size without pixel data: enough to work out the placing, nothing to paint.
    empty.Width = 4;
    empty.Height = 2;
    EXPECT_EQ(DrawBitmapFitted(&empty, m_dc, &frame, &placed, 5, m_brush), -1);
    // The rectangle is reported even though painting fails, (20 - 4) / 2 = 8; the corner pixel
    // lies in the ring and shows that the brush was not used.
    EXPECT_EQ(placed.left, 8);
    EXPECT_EQ(At(0, 0), kWhite);
}

} // namespace
