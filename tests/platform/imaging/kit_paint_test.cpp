// tests/platform/imaging/kit_paint_test.cpp
//
// The kit's display role on a window of the headless display: bitmaps of every depth, row
// order and byte order painted 1:1 and scaled, with source and destination clips, read back
// from the window's surface; the display gamma; the painting palette; refusals.
#include "tests/platform/imaging/kit_test_util.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

namespace {

using glimmora::test::Bitmap;
using glimmora::test::MakePattern;
using glimmora::test::PatternColor;

// White looks the same in COLORREF and surface layout. The top byte is zero, so the comparisons
// also require that Pixel returns nothing in that byte.
constexpr std::uint32_t kKitPaintWhite = 0x00FFFFFFu;

// COLORREF keeps red in its lowest byte, while a surface pixel keeps it in bits 16 to 23, so the
// outer channels swap. RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF0000.
std::uint32_t ToSurfacePixel(COLORREF c)
{
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// A borderless top-level window whose DC draws on its own surface from (0, 0).
class KitPaintTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts on a new white window. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "KitPaintWindow";
        // The result is not checked because the class name may already be registered by an earlier
        // test in the same process. The check on the window below covers a real failure.
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "KitPaintWindow", "paint", WS_POPUP, 0, 0, 64, 48, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_dc = GetDC(m_window);
        ASSERT_NE(m_dc, nullptr);
        m_surface = glimmora::gdi::DCSurface(m_dc);
        ASSERT_NE(m_surface, nullptr);
        Clear();
    }
    void TearDown() override
    {
        // The gamma setter takes no window or DC, so a changed value would outlast the test. It
        // goes back to 100, the value the gamma test expects to find at its start.
        KitSetDisplayGamma(100);
        ReleaseDC(m_window, m_dc);
        DestroyWindow(m_window);
    }
    void Clear()
    {
        // The same size as the window created in SetUp; the two must change together. The stock
        // brush is not ours to delete.
        RECT all { 0, 0, 64, 48 };
        FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    std::uint32_t At(int x, int y) const
    {
        // The lock has a name so that it is held until the pixel has been read; an unnamed
        // temporary would end with its own statement.
        auto lock = m_surface->Lock();
        return m_surface->Pixel(x, y);
    }

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    std::shared_ptr<glimmora::display::Surface> m_surface;
};

struct PaintCase {
    int bits;
    int view;
    int order;
};

class KitPaintDepthTest : public KitPaintTest, public ::testing::WithParamInterface<PaintCase> { };

TEST_P(KitPaintDepthTest, PaintsEveryPixelAtItsPlace)
{
    const PaintCase c = GetParam();
    Bitmap b;
    MakePattern(b.get(), 7, 5, c.bits, c.order, c.view);
    // Right and bottom are exclusive, so this is 7 by 5, the bitmap's own size, and nothing is
    // scaled.
    RECT dst { 3, 2, 10, 7 };
    ASSERT_EQ(KitPaintDC(m_dc, b.get(), nullptr, nullptr, &dst, nullptr, SRCCOPY), KIT_SUCCESS);
    // The expected colour is read from the bitmap itself, so a depth that cannot hold the
    // pattern's exact colours is compared with what it really stores. KitGetPixelColor takes the
    // row first, At takes x first.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(At(3 + x, 2 + y), ToSurfacePixel(KitGetPixelColor(b.get(), y, x)))
                << x << "," << y;
    // One pixel just left of, right of and below the destination, to catch painting that spills
    // over by one.
    EXPECT_EQ(At(2, 2), kKitPaintWhite);
    EXPECT_EQ(At(10, 6), kKitPaintWhite);
    EXPECT_EQ(At(3, 7), kKitPaintWhite);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndOrders, KitPaintDepthTest,
    ::testing::Values(PaintCase { 1, KIT_VIEW_TOP_LEFT, KIT_ORDER_BGR },
        PaintCase { 1, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 4, KIT_VIEW_TOP_LEFT, KIT_ORDER_BGR },
        PaintCase { 4, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 8, KIT_VIEW_TOP_LEFT, KIT_ORDER_BGR },
        PaintCase { 8, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 16, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 24, KIT_VIEW_TOP_LEFT, KIT_ORDER_BGR },
        PaintCase { 24, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 24, KIT_VIEW_TOP_LEFT, KIT_ORDER_RGB },
        PaintCase { 24, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_RGB },
        PaintCase { 32, KIT_VIEW_TOP_LEFT, KIT_ORDER_BGR },
        PaintCase { 32, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_BGR },
        PaintCase { 32, KIT_VIEW_BOTTOM_LEFT, KIT_ORDER_RGB }));

TEST_F(KitPaintTest, ScaledPartsAndClips)
{
    for (int view : { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT }) {
        Bitmap b;
        MakePattern(b.get(), 8, 6, 24, KIT_ORDER_BGR, view);
        // The whole picture doubled.
        Clear();
        RECT twice { 0, 0, 16, 12 };
        ASSERT_EQ(
            KitPaintDC(m_dc, b.get(), nullptr, nullptr, &twice, nullptr, SRCCOPY), KIT_SUCCESS);
        // Scaling repeats pixels and does not blend them: every source pixel fills a 2 by 2 block,
        // so x = 5 shows column 2. PatternColor counts rows from the top in both views, so the
        // same expectation serves both passes.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(At(x, y), ToSurfacePixel(PatternColor(24, x / 2, y / 2)))
                    << x << "," << y;
        // Part (2, 1)-(6, 4) of the picture tripled at (20, 20).
        Clear();
        RECT part { 2, 1, 6, 4 };
        RECT dst { 20, 20, 32, 29 };
        ASSERT_EQ(KitPaintDC(m_dc, b.get(), &part, nullptr, &dst, nullptr, SRCCOPY), KIT_SUCCESS);
        // The 4 by 3 part fills 12 by 9 pixels, a factor of 3. The last pixel, x = 11 and y = 8,
        // shows column 2 + 3 = 5 and row 1 + 2 = 3, the part's last corner.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(
                    At(20 + x, 20 + y), ToSurfacePixel(PatternColor(24, 2 + x / 3, 1 + y / 3)))
                    << view << ": " << x << "," << y;
        EXPECT_EQ(At(19, 20), kKitPaintWhite);
        EXPECT_EQ(At(32, 28), kKitPaintWhite);
        // A source clip of the picture's right half and a destination clip of the top rows.
        Clear();
        // The source clip is in bitmap coordinates and the destination clip in window coordinates.
        // Neither changes the mapping: column 4 still lands at x = 8, and the area of columns 0 to
        // 3 stays white. Pixel (15, 3) shows column 7, row 1.
        RECT rightHalf { 4, 0, 8, 6 };
        RECT topRows { 0, 0, 64, 4 };
        ASSERT_EQ(
            KitPaintDC(m_dc, b.get(), nullptr, &rightHalf, &twice, &topRows, SRCCOPY), KIT_SUCCESS);
        EXPECT_EQ(At(7, 0), kKitPaintWhite);
        EXPECT_EQ(At(8, 0), ToSurfacePixel(PatternColor(24, 4, 0)));
        EXPECT_EQ(At(15, 3), ToSurfacePixel(PatternColor(24, 7, 1)));
        EXPECT_EQ(At(15, 4), kKitPaintWhite);
        // The DC's own clip is as it was.
        RECT box;
        GetClipBox(m_dc, &box);
        // Had the clip to the top rows stayed on the DC, the bottom would be 4, and Clear in the
        // next pass would miss most of the window.
        EXPECT_EQ(box.bottom, 48);
    }
}

TEST_F(KitPaintTest, ARectangleReachingPastThePictureShrinksWithIt)
{
    Bitmap b;
    MakePattern(b.get(), 4, 4, 24);
    RECT src { 2, 0, 6, 4 }; // half of it outside
    RECT dst { 0, 0, 8, 8 };
    // Only columns 2 and 3 exist, so the destination loses its right half and the factor stays 2.
    // Pixel (3, 7) shows column 2 + 1 = 3, row 3, and x = 4 is already outside. Stretching the
    // remaining columns over all 8 pixels would fail here.
    ASSERT_EQ(KitPaintDC(m_dc, b.get(), &src, nullptr, &dst, nullptr, SRCCOPY), KIT_SUCCESS);
    EXPECT_EQ(At(0, 0), ToSurfacePixel(PatternColor(24, 2, 0)));
    EXPECT_EQ(At(3, 7), ToSurfacePixel(PatternColor(24, 3, 3)));
    EXPECT_EQ(At(4, 0), kKitPaintWhite);
}

TEST_F(KitPaintTest, DisplayGammaIsAppliedWhenPainting)
{
    EXPECT_EQ(KitGetDisplayGamma(), 100u);
    Bitmap b;
    ASSERT_EQ(KitCreateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL, 2, 1, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitPutPixelColor(b.get(), 0, 0, RGB(64, 64, 64));
    KitPutPixelColor(b.get(), 0, 1, RGB(255, 0, 255));
    // Gamma is given in hundredths, and the values follow 255 * (v / 255) ^ (100 / gamma). For 64,
    // gamma 200 takes the square root of 0.251, about 0.501, giving 128 or 0x80; gamma 50 squares
    // it to 0.063, giving 16 or 0x10.
    struct {
        UINT gamma;
        std::uint32_t grey64;
    } cases[] = { { 100, 0x404040 }, { 200, 0x808080 }, { 50, 0x101010 } };
    for (auto c : cases) {
        ASSERT_EQ(KitSetDisplayGamma(c.gamma), KIT_SUCCESS);
        ASSERT_EQ(
            KitPaintDC(m_dc, b.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY), KIT_SUCCESS);
        EXPECT_EQ(At(0, 0), c.grey64) << c.gamma;
        EXPECT_EQ(At(1, 0), 0xFF00FFu) << c.gamma; // the ends of the scale stay
    }
    EXPECT_EQ(KitSetDisplayGamma(0), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitSetDisplayGamma(10001), KIT_ERROR_INV_PARAMETER);
    // A refused value leaves the setting alone, so the last case's 50 is still in force.
    EXPECT_EQ(KitGetDisplayGamma(), 50u);
}

TEST_F(KitPaintTest, PaintingPaletteCarriesTheBitmapsColours)
{
    Bitmap indexed, rgb;
    MakePattern(indexed.get(), 4, 4, 8);
    MakePattern(rgb.get(), 4, 4, 24);
    HPALETTE pal = KitCreatePaintPalette(m_dc, indexed.get());
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, entries), 256u);
    EXPECT_EQ(entries[5].peRed, indexed->Palette[5].rgbRed);
    EXPECT_EQ(entries[5].peBlue, indexed->Palette[5].rgbBlue);
    // The old palette is kept so it can be selected again before the delete below; a palette
    // should not be deleted while a DC still holds it.
    HPALETTE old = SelectPalette(m_dc, pal, FALSE);
    RealizePalette(m_dc);
    EXPECT_EQ(
        KitPaintDC(m_dc, indexed.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY), KIT_SUCCESS);
    EXPECT_EQ(At(1, 2), ToSurfacePixel(PatternColor(8, 1, 2)));
    SelectPalette(m_dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    // A 24-bit bitmap has no colour table to build a palette from, so the result is null, as it is
    // for a null bitmap.
    EXPECT_EQ(KitCreatePaintPalette(m_dc, rgb.get()), nullptr);
    EXPECT_EQ(KitCreatePaintPalette(m_dc, nullptr), nullptr);
}

TEST_F(KitPaintTest, RefusalsPaintNothing)
{
    Bitmap b, empty;
    MakePattern(b.get(), 4, 4, 24);
    // Zero width with a real height; it serves once as the source and once as the destination.
    RECT flat { 0, 0, 0, 4 };
    EXPECT_EQ(KitPaintDC(m_dc, nullptr, nullptr, nullptr, nullptr, nullptr, SRCCOPY),
        KIT_ERROR_INV_BITMAP);
    EXPECT_EQ(KitPaintDC(m_dc, empty.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY),
        KIT_ERROR_INV_BITMAP);
    EXPECT_EQ(KitPaintDC(nullptr, b.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY),
        KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintDC(m_dc, b.get(), nullptr, nullptr, nullptr, nullptr, PATCOPY),
        KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintDC(m_dc, b.get(), &flat, nullptr, nullptr, nullptr, SRCCOPY),
        KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintDC(m_dc, b.get(), nullptr, nullptr, &flat, nullptr, SRCCOPY),
        KIT_ERROR_INV_PARAMETER);
    // Nothing clears the window between the calls, so this one check at the end covers all the
    // refusals above.
    EXPECT_EQ(At(0, 0), kKitPaintWhite);
}

TEST_F(KitPaintTest, SavedWindowShowsThePainting)
{
    Bitmap b;
    MakePattern(b.get(), 16, 12, 24, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT);
    RECT dst { 0, 0, 64, 48 };
    ASSERT_EQ(KitPaintDC(m_dc, b.get(), nullptr, nullptr, &dst, nullptr, SRCCOPY), KIT_SUCCESS);
    std::string path = glimmora::test::HomePath("painted.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_window, path));
    auto saved = glimmora::display::LoadPng(path);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->Width(), 64);
    ASSERT_EQ(saved->Height(), 48);
    // The picture is enlarged 4 times. Steps of 5 and 7 are not multiples of 4, so the samples
    // fall at varying offsets inside the enlarged pixels.
    for (int y = 0; y < 48; y += 5)
        for (int x = 0; x < 64; x += 7)
            EXPECT_EQ(saved->Pixel(x, y), ToSurfacePixel(PatternColor(24, x / 4, y / 4)));
    // When the variable is set, its value is the path for an extra copy of the picture to look at
    // by eye.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG"))
        saved->SavePng(keep);
}

// Drawing onto a bitmap through a device context over it: what nothing is drawn on comes
// back as it was, in either row order and byte order; what is drawn lands at its place at
// the bitmap's own depth.
TEST(KitBitmapDC, DrawnPixelsComeBackAtTheirPlaces)
{
    struct Case {
        int bits, order, view;
    };
    for (const Case& c : { Case { 24, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
             Case { 24, KIT_ORDER_RGB, KIT_VIEW_BOTTOM_LEFT },
             Case { 32, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
             Case { 8, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT } }) {
        SCOPED_TRACE(c.bits);
        Bitmap bm, before;
        MakePattern(&bm.b, 12, 9, c.bits, c.order, c.view);
        // A second, identical bitmap that is never drawn on, kept as the reference for pixels
        // outside the square.
        MakePattern(&before.b, 12, 9, c.bits, c.order, c.view);
        HDC dc = KitGetBitmapDC(&bm.b);
        ASSERT_NE(dc, nullptr);
        const RECT square { 2, 3, 5, 6 };
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &square, brush);
        DeleteObject(brush);
        // The DC is released before any pixel is read back; the comparisons below look at the
        // bitmap only after that.
        ASSERT_EQ(KitReleaseBitmapDC(&bm.b, dc), KIT_SUCCESS);
        EXPECT_EQ(bm->BitsPerPixel, c.bits);
        // An indexed picture takes its palette's entry nearest white.
        COLORREF white = RGB(255, 255, 255);
        if (c.bits == 8) {
            // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the
            // first entry is always taken. The strict comparison below keeps the earlier of two
            // equally near entries.
            int best = 1 << 30;
            for (int i = 0; i < bm->Colors; ++i) {
                const RGBQUAD& q = bm->Palette[i];
                const int d = (255 - q.rgbRed) * (255 - q.rgbRed)
                    + (255 - q.rgbGreen) * (255 - q.rgbGreen)
                    + (255 - q.rgbBlue) * (255 - q.rgbBlue);
                if (d < best) {
                    best = d;
                    white = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
                }
            }
        }
        for (LONG y = 0; y < 9; ++y)
            for (LONG x = 0; x < 12; ++x) {
                const POINT p { x, y };
                const COLORREF want
                    = PtInRect(&square, p) ? white : KitGetPixelColor(&before.b, y, x);
                EXPECT_EQ(KitGetPixelColor(&bm.b, y, x), want) << x << "," << y;
            }
    }
    Bitmap empty;
    EXPECT_EQ(KitGetBitmapDC(&empty.b), nullptr);
    EXPECT_EQ(KitReleaseBitmapDC(&empty.b, nullptr), KIT_ERROR_INV_PARAMETER);
}

} // namespace
