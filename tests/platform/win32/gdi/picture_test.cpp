// tests/platform/win32/gdi/picture_test.cpp
//
// Turned and struck-out text, and one picture with a bit of everything (figures, hatches, a
// gradient, turned text, a blended picture under a clip region) saved as PNG and read back,
// for a person to look at (gdi_picture.png in the test's temporary folder).
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Draws text and figures on small memory bitmaps through GDI calls and checks the pixels that
// result. A font helper builds turned or struck-out fonts, a pixel scan measures where ink landed,
// and a canvas struct owns the device context and bitmap that each test draws on. The canvas must
// be cleared to white before drawing, since the scan takes whatever is not white for ink. The last
// test also saves its canvas as a PNG, loads it and compares the two pixel by pixel.
HFONT MakeFont(LONG height, LONG escapement, BYTE strikeOut = 0)
{
    LOGFONT lf {};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfStrikeOut = strikeOut;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    return CreateFontIndirect(&lf);
}

// The box around every pixel that is not white; empty when there is none.
RECT Ink(HDC dc, int w, int h)
{
    // Starts inside out, so the first inked pixel sets all four sides: one at (3, 4) gives { 3, 4,
    // 4, 5 }, right and bottom exclusive. With no ink, left stays at w and right at 0.
    RECT box { w, h, 0, 0 };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// Keeps the previously selected object so that the destructor can put it back before deleting the
// bitmap. A test must likewise deselect its own fonts, pens and brushes before deleting them.
struct PictureCanvas {
    PictureCanvas(int w, int h)
        : w(w)
        , h(h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    ~PictureCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Clear()
    {
        RECT all { 0, 0, w, h };
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    int w, h;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(Picture, TurnedTextRunsAlongItsEscapement)
{
    PictureCanvas c(120, 120);
    HFONT flat = MakeFont(-16, 0);
    // Escapement counts tenths of a degree counterclockwise, so 900 is a quarter turn.
    HFONT up = MakeFont(-16, 900);
    HGDIOBJ old = SelectObject(c.dc, flat);
    c.Clear();
    TextOut(c.dc, 10, 50, "Album", -1);
    RECT a = Ink(c.dc, 120, 120);
    SelectObject(c.dc, up);
    c.Clear();
    // Starts low on the canvas because the turned text climbs from y = 110 towards 0.
    TextOut(c.dc, 50, 110, "Album", -1);
    RECT b = Ink(c.dc, 120, 120);
    // The same text, a quarter turn: as tall as it was wide, and running upwards from (x, y).
    EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 3);
    EXPECT_NEAR(b.right - b.left, a.bottom - a.top, 3);
    // The bottom is exclusive, so 111 still allows ink in row 110, where the text starts.
    EXPECT_LE(b.bottom, 111);
    // The start point is the top of the text cell; after the turn, the cell's downward side points
    // right, so no ink may fall left of x = 50.
    EXPECT_GE(b.left, 50);
    SelectObject(c.dc, old);
    DeleteObject(flat);
    DeleteObject(up);
}

TEST(Picture, StrikeOutDrawsALineThroughTheText)
{
    PictureCanvas c(80, 30);
    HFONT plain = MakeFont(-16, 0);
    HFONT struck = MakeFont(-16, 0, 1);
    HGDIOBJ old = SelectObject(c.dc, plain);
    c.Clear();
    TextOut(c.dc, 2, 2, "ooo", -1);
    SIZE size {};
    GetTextExtentPoint32(c.dc, "ooo", 3, &size);
    SelectObject(c.dc, struck);
    // Drawn over the plain text without clearing, at the same place; the extent measured with the
    // plain font bounds the search below.
    TextOut(c.dc, 2, 2, "ooo", -1);
    // Some row is now fully inked across the text.
    bool line = false;
    for (int y = 2; y < 2 + size.cy && !line; ++y) {
        bool full = true;
        for (int x = 2; x < 2 + size.cx; ++x)
            full = full && GetPixel(c.dc, x, y) == RGB(0, 0, 0);
        line = full;
    }
    EXPECT_TRUE(line);
    SelectObject(c.dc, old);
    DeleteObject(plain);
    DeleteObject(struck);
}

TEST(Picture, EverythingTogetherSavesAsPngAndReadsBack)
{
    PictureCanvas c(320, 200);
    c.Clear();
    // A gradient sky.
    TRIVERTEX sky[2]
        = { { 0, 0, 0x3000, 0x6000, 0xC000, 0 }, { 320, 80, 0xE000, 0xF000, 0xFF00, 0 } };
    // Indexes into the vertex array: upper-left corner, then lower-right. In vertical mode the
    // colour changes only from top to bottom.
    GRADIENT_RECT skyRect { 0, 1 };
    GradientFill(c.dc, sky, 2, &skyRect, 1, GRADIENT_FILL_RECT_V);
    TRIVERTEX tri[3] = { { 200, 190, 0xFF00, 0, 0, 0 }, { 310, 190, 0, 0xFF00, 0, 0 },
        { 255, 100, 0, 0, 0xFF00, 0 } };
    GRADIENT_TRIANGLE triMesh { 0, 1, 2 };
    GradientFill(c.dc, tri, 3, &triMesh, 1, GRADIENT_FILL_TRIANGLE);
    // Figures: hatched, with dashed, wide and inside-frame pens.
    HBRUSH hatches[3] = { CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0)),
        CreateHatchBrush(HS_CROSS, RGB(0, 120, 0)),
        CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 160)) };
    HPEN pens[3] = { CreatePen(PS_SOLID, 3, RGB(120, 0, 0)), CreatePen(PS_DASH, 1, RGB(0, 0, 0)),
        CreatePen(PS_INSIDEFRAME, 4, RGB(0, 0, 120)) };
    HGDIOBJ oldBrush = SelectObject(c.dc, hatches[0]);
    HGDIOBJ oldPen = SelectObject(c.dc, pens[0]);
    Ellipse(c.dc, 10, 90, 90, 150);
    SelectObject(c.dc, hatches[1]);
    SelectObject(c.dc, pens[1]);
    RoundRect(c.dc, 100, 90, 190, 150, 20, 20);
    SelectObject(c.dc, hatches[2]);
    SelectObject(c.dc, pens[2]);
    const POINT star[] = { { 50, 155 }, { 70, 198 }, { 20, 170 }, { 80, 170 }, { 30, 198 } };
    SetPolyFillMode(c.dc, WINDING);
    Polygon(c.dc, star, 5);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    MoveToEx(c.dc, 100, 160, nullptr);
    LineTo(c.dc, 190, 195);
    // A picture blended at half strength, through an elliptic clip region.
    PictureCanvas photo(64, 48);
    // The factors keep each channel within a byte: 63 * 4 = 252 and 47 * 5 = 235.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            SetPixel(photo.dc, x, y, RGB(x * 4, y * 5, 128));
    HRGN oval = CreateEllipticRgn(220, 10, 310, 80);
    SelectClipRgn(c.dc, oval);
    // The constant alpha is 160 of 255, so the photo weighs about 63 percent; the zero format
    // means no per-pixel alpha is used.
    BLENDFUNCTION half { AC_SRC_OVER, 0, 160, 0 };
    AlphaBlend(c.dc, 220, 10, 90, 70, photo.dc, 0, 0, 64, 48, half);
    // Drops the clip, or the text below would be cut to the oval.
    SelectClipRgn(c.dc, nullptr);
    // Text, flat and turned.
    HFONT flat = MakeFont(-18, 0);
    HFONT turned = MakeFont(-14, 300);
    HGDIOBJ oldFont = SelectObject(c.dc, flat);
    SetTextColor(c.dc, RGB(20, 20, 60));
    TextOut(c.dc, 10, 10, "Glimmora GDI", -1);
    SelectObject(c.dc, turned);
    SetTextColor(c.dc, RGB(150, 0, 90));
    // The two escaped bytes are the degree sign in UTF-8.
    TextOut(c.dc, 110, 80, "turned 30\xC2\xB0", -1);
    // The old objects go back in first, so that none of those deleted at the end is still
    // selected.
    SelectObject(c.dc, oldFont);
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);

    const std::string path = ::testing::TempDir() + "gdi_picture.png";
    auto surface = glimmora::gdi::DCSurface(c.dc);
    ASSERT_TRUE(surface->SavePng(path));
    auto back = glimmora::display::LoadPng(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Width(), 320);
    ASSERT_EQ(back->Height(), 200);
    // The mask leaves the top byte out, so only the three colour channels must survive the round
    // trip.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(back->Pixel(x, y) & 0xFFFFFFu, surface->Pixel(x, y) & 0xFFFFFFu);

    DeleteObject(flat);
    DeleteObject(turned);
    DeleteObject(oval);
    for (HBRUSH b : hatches)
        DeleteObject(b);
    for (HPEN p : pens)
        DeleteObject(p);
}

} // namespace
