// tests/platform/win32/gdi/gdi_test.cpp
//
// GDI on memory DCs: stock and created objects, selection, filling, framing, pixels,
// copies between DCs, the viewport origin and clipping, and text through FreeType.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A system colour given in place of a brush: (HBRUSH)(COLOR_WINDOWTEXT + 1).
const HBRUSH kWindowTextBrush = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(8 + 1));

// Gives each test a 64 by 32 bitmap selected into a memory DC, and fails any test that ends with
// more or fewer live GDI objects than it began with.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the fixture makes its own DC and bitmap, so the count matches again only
        // once those and the test's own objects are gone.
        m_baseline = glimmora::gdi::LiveObjectCount();
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 64, 32);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    void TearDown() override
    {
        // The bitmap must be deselected before it can be deleted. A test has to delete what it
        // created before it returns, or the count below is off.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        EXPECT_EQ(glimmora::gdi::LiveObjectCount(), m_baseline); // nothing leaked
    }
    size_t m_baseline = 0;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(GdiTest, StockObjectsAreFixedAndNeverDeleted)
{
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
    // Deleting a stock object reports success yet does nothing, so the handle must still name a
    // brush afterwards.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    // This handle value did not come from any create call, and deleting it has to fail cleanly.
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(0x7777770))));
}

TEST_F(GdiTest, FillFrameAndPixelsHonourTheBrushAndRectangle)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all { 0, 0, 64, 32 };
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Covers x 10 to 19 and y 5 to 14, so (19, 14) is the last red pixel and (20, 14) and (19, 15)
    // keep the white laid down before.
    RECT r { 10, 5, 20, 15 };
    EXPECT_EQ(FillRect(m_dc, &r, red), 1);
    EXPECT_EQ(GetPixel(m_dc, 10, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 19, 14), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 20, 14), RGB(255, 255, 255)); // right and bottom are outside
    EXPECT_EQ(GetPixel(m_dc, 19, 15), RGB(255, 255, 255));
    RECT frame { 30, 2, 40, 12 };
    // The frame is one pixel thick and drawn inside the rectangle: the corners (30, 2) and (39,
    // 11) turn black while (35, 7) stays white.
    EXPECT_EQ(FrameRect(m_dc, &frame, kWindowTextBrush), 1);
    EXPECT_EQ(GetPixel(m_dc, 30, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 39, 11), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 35, 7), RGB(255, 255, 255));
    // The last pixel of the 64 by 32 bitmap; x = 64 below is the first column outside it, where
    // GetPixel gives CLR_INVALID.
    EXPECT_EQ(SetPixel(m_dc, 63, 31, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(m_dc, 63, 31), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(m_dc, 64, 0), CLR_INVALID);
    EXPECT_EQ(FillRect(m_dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_TRUE(DeleteObject(red));
    // The first delete ended the handle's life, so the second finds no object and fails.
    EXPECT_FALSE(DeleteObject(red));
}

TEST_F(GdiTest, RectangleUsesThePenOutsideAndTheBrushInside)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(m_dc, pen);
    HGDIOBJ oldBrush = SelectObject(m_dc, brush);
    EXPECT_EQ(GetCurrentObject(m_dc, OBJ_PEN), reinterpret_cast<HGDIOBJ>(pen));
    // Right and bottom are exclusive, so the one-pixel border runs from 2 to 11 and the brush
    // fills what lies between.
    EXPECT_TRUE(Rectangle(m_dc, 2, 2, 12, 12));
    EXPECT_EQ(GetPixel(m_dc, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m_dc, 11, 11), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m_dc, 6, 6), RGB(0, 255, 0));
    // SelectObject returns the object it displaces, which shows the pen stayed selected
    // throughout. Both objects must be out of the DC before they are deleted.
    EXPECT_EQ(SelectObject(m_dc, oldPen), reinterpret_cast<HGDIOBJ>(pen));
    SelectObject(m_dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(GdiTest, ViewportOriginAndClipMoveAndCutDrawing)
{
    RECT all { 0, 0, 64, 32 };
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Saves the origin and the clip together, so that the single RestoreDC below undoes both.
    SaveDC(m_dc);
    SetViewportOrgEx(m_dc, 10, 10, nullptr);
    // The clip is given in logical units after the origin has moved, so (0, 0)-(5, 5) lands on
    // device pixels 10 to 14.
    IntersectClipRect(m_dc, 0, 0, 5, 5);
    // With the origin at 10 this spans device pixels 0 to 109, more than the whole bitmap, so only
    // the clip limits the fill.
    RECT r { -10, -10, 100, 100 };
    FillRect(m_dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT box;
    // The box comes back in logical units, 0 to 5 rather than 10 to 15, so it has to be read
    // before the origin is restored.
    EXPECT_EQ(GetClipBox(m_dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 5);
    RestoreDC(m_dc, -1);
    EXPECT_EQ(GetPixel(m_dc, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m_dc, 14, 14), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m_dc, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m_dc, 9, 9), RGB(0, 0, 0));
}

TEST_F(GdiTest, BitBltCopiesAndCombinesBetweenDCs)
{
    HDC source = CreateCompatibleDC(m_dc);
    HBITMAP bits = CreateCompatibleBitmap(source, 4, 4);
    HGDIOBJ old = SelectObject(source, bits);
    SetPixel(source, 0, 0, RGB(10, 20, 30));
    SetPixel(source, 3, 3, RGB(0xF0, 0x0F, 0xFF));
    // The block moves by (5, 6), so the source's (3, 3) lands on (8, 9).
    ASSERT_TRUE(BitBlt(m_dc, 5, 6, 4, 4, source, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(m_dc, 5, 6), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(m_dc, 8, 9), RGB(0xF0, 0x0F, 0xFF));
    // The target already holds the same colour as the source pixel, and a value XORed with itself
    // is 0, hence black.
    ASSERT_TRUE(BitBlt(m_dc, 8, 9, 1, 1, source, 3, 3, SRCINVERT));
    EXPECT_EQ(GetPixel(m_dc, 8, 9), RGB(0, 0, 0));
    // A raster operation code that is not supported makes the call fail instead of falling back to
    // a plain copy.
    EXPECT_FALSE(BitBlt(m_dc, 0, 0, 1, 1, source, 0, 0, 0x12345678));
    BITMAP bm {};
    EXPECT_EQ(GetObject(bits, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    SelectObject(source, old);
    DeleteObject(bits);
    DeleteDC(source);
}

TEST_F(GdiTest, TextIsDrawnWithTheSelectedFontAndColour)
{
    RECT all { 0, 0, 64, 32 };
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    LOGFONT lf {};
    // A negative height asks for a character height of 16 pixels, not a cell height. The cell also
    // holds the internal leading, so the measured height may be more than 16.
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "No Such Face At All"); // falls back to DejaVu
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(m_dc, font);
    SIZE wide {};
    SIZE narrow {};
    ASSERT_TRUE(GetTextExtentPoint32(m_dc, "WWW", 3, &wide));
    ASSERT_TRUE(GetTextExtentPoint32(m_dc, "iii", 3, &narrow));
    EXPECT_GT(wide.cx, narrow.cx);
    EXPECT_GE(wide.cy, 16);
    TEXTMETRIC tm {};
    ASSERT_TRUE(GetTextMetrics(m_dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);

    SetTextColor(m_dc, RGB(255, 0, 0));
    SetBkMode(m_dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(m_dc, 2, 2, "Hi", 2));
    int red = 0;
    int other = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            COLORREF c = GetPixel(m_dc, x, y);
            // Smoothed edges mix red with the white behind, which lowers green and blue equally:
            // half coverage gives about (255, 128, 128). Unequal green and blue would mean some
            // other colour got in.
            if (c == RGB(255, 0, 0))
                ++red;
            else if (c != RGB(255, 255, 255) && GetGValue(c) != GetBValue(c))
                ++other; // only shades between white and red may appear
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);
    // Nothing lands outside the text's cell.
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(GetPixel(m_dc, x, 2 + wide.cy + 1), RGB(255, 255, 255));
    SelectObject(m_dc, old);
    DeleteObject(font);
}

TEST_F(GdiTest, OpaqueTextFillsItsCellWithTheBackgroundColour)
{
    SetBkMode(m_dc, OPAQUE);
    SetBkColor(m_dc, RGB(0, 0, 128));
    SetTextColor(m_dc, RGB(255, 255, 255));
    // The displaced font is not kept because a stock font needs no deleting and may stay selected
    // when the DC goes.
    SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
    // A space has no ink of its own, so the colour at (1, 1) can only come from the background
    // fill of its cell.
    ASSERT_TRUE(TextOut(m_dc, 0, 0, " ", 1));
    EXPECT_EQ(GetPixel(m_dc, 1, 1), RGB(0, 0, 128));
    // Text that is not valid UTF-8 is drawn as replacement characters, not read past.
    const char bad[] = { 'a', static_cast<char>(0xE2), static_cast<char>(0x82) };
    // The last two bytes begin a three-byte sequence that never ends, and no zero follows them, so
    // the count of 3 alone bounds the read.
    EXPECT_TRUE(TextOut(m_dc, 0, 0, bad, 3));
}

} // namespace
