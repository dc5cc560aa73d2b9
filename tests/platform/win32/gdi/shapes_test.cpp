// tests/platform/win32/gdi/shapes_test.cpp
//
// Lines, figures, pens and brushes on tiny surfaces, pixel by pixel: each binary raster
// operation against its truth table, the pixels lines and figures leave out, dashes, wide
// pens, hatches and patterns, polygon fill modes, and absurd coordinates.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kShapesWhite = RGB(255, 255, 255);
constexpr COLORREF kShapesBlack = RGB(0, 0, 0);

class ShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_baseline = glimmora::gdi::LiveObjectCount();
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 24, 16);
        m_old = SelectObject(m_dc, m_bitmap);
        Clear();
    }
    void TearDown() override
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        EXPECT_EQ(glimmora::gdi::LiveObjectCount(), m_baseline);
    }
    void Clear()
    {
        RECT all { 0, 0, 24, 16 };
        FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The surface as text, '#' for black, '.' for white, '?' for anything else.
    std::string Picture()
    {
        std::string s;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                COLORREF c = GetPixel(m_dc, x, y);
                s += c == kShapesBlack ? '#' : c == kShapesWhite ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
    int Count(COLORREF colour)
    {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                n += GetPixel(m_dc, x, y) == colour;
        return n;
    }
    size_t m_baseline = 0;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(ShapesTest, EveryBinaryRasterOperationFollowsItsTruthTable)
{
    SelectObject(m_dc, GetStockObject(NULL_PEN));
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        for (int pen = 0; pen < 2; ++pen)
            for (int dst = 0; dst < 2; ++dst) {
                SetROP2(m_dc, R2_COPYPEN);
                SetPixel(m_dc, 3, 3, dst ? kShapesWhite : kShapesBlack);
                SelectObject(m_dc, GetStockObject(pen ? WHITE_BRUSH : BLACK_BRUSH));
                EXPECT_EQ(SetROP2(m_dc, rop), R2_COPYPEN);
                // Without a pen a figure leaves out its last column and row: this one is the
                // single pixel (3, 3).
                ASSERT_TRUE(Rectangle(m_dc, 3, 3, 5, 5));
                bool expected = ((rop - 1) >> (2 * pen + dst)) & 1;
                EXPECT_EQ(GetPixel(m_dc, 3, 3), expected ? kShapesWhite : kShapesBlack)
                    << "rop " << rop << " pen " << pen << " dst " << dst;
                EXPECT_EQ(GetPixel(m_dc, 4, 4), kShapesWhite);
            }
    }
    SetROP2(m_dc, R2_COPYPEN);
    EXPECT_EQ(SetROP2(m_dc, 0), 0);
    EXPECT_EQ(SetROP2(m_dc, 17), 0);
    EXPECT_EQ(GetROP2(m_dc), R2_COPYPEN);
    SelectObject(m_dc, GetStockObject(BLACK_PEN));
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ShapesTest, LinesLeaveOutTheirLastPixelAndXorTwiceRestores)
{
    MoveToEx(m_dc, 2, 1, nullptr);
    ASSERT_TRUE(LineTo(m_dc, 6, 1));
    POINT at {};
    GetCurrentPositionEx(m_dc, &at);
    EXPECT_EQ(at.x, 6);
    MoveToEx(m_dc, 2, 3, nullptr);
    LineTo(m_dc, 6, 7); // a diagonal: (2,3) to (5,6)
    MoveToEx(m_dc, 10, 2, nullptr);
    LineTo(m_dc, 10, 2); // nothing at all
    EXPECT_EQ(Picture(),
        "........................\n"
        "..####..................\n"
        "........................\n"
        "..#.....................\n"
        "...#....................\n"
        "....#...................\n"
        ".....#..................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n"
        "........................\n");

    // A closed polyline in XOR touches each pixel once: its corners are not drawn twice.
    Clear();
    SetROP2(m_dc, R2_XORPEN);
    HPEN white = CreatePen(PS_SOLID, 1, kShapesWhite);
    HGDIOBJ oldPen = SelectObject(m_dc, white);
    const POINT square[] = { { 4, 4 }, { 12, 4 }, { 12, 10 }, { 4, 10 }, { 4, 4 } };
    ASSERT_TRUE(Polyline(m_dc, square, 5));
    EXPECT_EQ(Count(kShapesBlack), 2 * 8 + 2 * 6);
    Polyline(m_dc, square, 5);
    EXPECT_EQ(Count(kShapesWhite), 24 * 16);
    SetROP2(m_dc, R2_COPYPEN);
    SelectObject(m_dc, oldPen);
    DeleteObject(white);
}

TEST_F(ShapesTest, RectangleEllipseAndRoundRectKeepInsideTheirBox)
{
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ oldBrush = SelectObject(m_dc, grey);
    ASSERT_TRUE(Rectangle(m_dc, 1, 1, 6, 5));
    EXPECT_EQ(GetPixel(m_dc, 1, 1), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 5, 4), kShapesBlack); // right and bottom edges are outside the box...
    EXPECT_EQ(GetPixel(m_dc, 6, 4), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 5, 5), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 3, 2), RGB(128, 128, 128)); // ...and the brush is inside the pen
    // Ellipse and rounded rectangle: inside the box, outlined, filled, not in the corners.
    for (int figure = 0; figure < 2; ++figure) {
        Clear();
        if (figure == 0)
            ASSERT_TRUE(Ellipse(m_dc, 2, 2, 20, 14));
        else
            ASSERT_TRUE(RoundRect(m_dc, 2, 2, 20, 14, 8, 6));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                if (x < 2 || x >= 20 || y < 2 || y >= 14)
                    EXPECT_EQ(GetPixel(m_dc, x, y), kShapesWhite) << x << "," << y;
        EXPECT_EQ(GetPixel(m_dc, 2, 2), kShapesWhite);
        EXPECT_EQ(GetPixel(m_dc, 2, 8), kShapesBlack);
        EXPECT_EQ(GetPixel(m_dc, 19, 8), kShapesBlack);
        EXPECT_EQ(GetPixel(m_dc, 11, 2), kShapesBlack);
        EXPECT_EQ(GetPixel(m_dc, 11, 13), kShapesBlack);
        EXPECT_EQ(GetPixel(m_dc, 11, 8), RGB(128, 128, 128));
    }
    // A wide inside-frame pen stays in the box; a wide ordinary one straddles the outline.
    Clear();
    HPEN inside = CreatePen(PS_INSIDEFRAME, 3, kShapesBlack);
    HGDIOBJ oldPen = SelectObject(m_dc, inside);
    Rectangle(m_dc, 4, 4, 12, 12);
    EXPECT_EQ(GetPixel(m_dc, 3, 6), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 6, 6), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 7, 7), RGB(128, 128, 128));
    HPEN wide = CreatePen(PS_SOLID, 3, kShapesBlack);
    SelectObject(m_dc, wide);
    Clear();
    Rectangle(m_dc, 4, 4, 12, 12);
    EXPECT_EQ(GetPixel(m_dc, 3, 6), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 2, 6), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 6, 6), RGB(128, 128, 128));
    SelectObject(m_dc, oldPen);
    SelectObject(m_dc, oldBrush);
    DeleteObject(inside);
    DeleteObject(wide);
    DeleteObject(grey);
}

TEST_F(ShapesTest, PolygonFillModesDecideTheMiddleOfAStar)
{
    const POINT star[] = { { 12, 0 }, { 18, 15 }, { 3, 5 }, { 21, 5 }, { 6, 15 } };
    SelectObject(m_dc, GetStockObject(NULL_PEN));
    SelectObject(m_dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetPolyFillMode(m_dc), ALTERNATE);
    ASSERT_TRUE(Polygon(m_dc, star, 5));
    EXPECT_EQ(GetPixel(m_dc, 12, 8), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 12, 3), kShapesBlack);
    EXPECT_EQ(SetPolyFillMode(m_dc, WINDING), ALTERNATE);
    ASSERT_TRUE(Polygon(m_dc, star, 5));
    EXPECT_EQ(GetPixel(m_dc, 12, 8), kShapesBlack);
    // The polygon's pixels are those of the polygon region.
    HRGN rgn = CreatePolygonRgn(star, 5, WINDING);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(GetPixel(m_dc, x, y) == kShapesBlack, PtInRegion(rgn, x, y) != FALSE);
    DeleteObject(rgn);
    SelectObject(m_dc, GetStockObject(BLACK_PEN));
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ShapesTest, DashedPensAndWidePens)
{
    HPEN dot = CreatePen(PS_DOT, 1, kShapesBlack);
    HGDIOBJ oldPen = SelectObject(m_dc, dot);
    SetBkMode(m_dc, TRANSPARENT);
    MoveToEx(m_dc, 0, 1, nullptr);
    LineTo(m_dc, 24, 1);
    SetBkMode(m_dc, OPAQUE);
    SetBkColor(m_dc, RGB(255, 0, 0));
    MoveToEx(m_dc, 0, 3, nullptr);
    LineTo(m_dc, 24, 3);
    for (int x = 0; x < 24; ++x) {
        bool on = (x % 6) < 3;
        EXPECT_EQ(GetPixel(m_dc, x, 1), on ? kShapesBlack : kShapesWhite) << x;
        EXPECT_EQ(GetPixel(m_dc, x, 3), on ? kShapesBlack : RGB(255, 0, 0)) << x;
    }
    // A dotted rectangle: dots round its edge, every edge pixel once, the inside filled.
    Clear();
    SetBkMode(m_dc, TRANSPARENT);
    SelectObject(m_dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Rectangle(m_dc, 2, 2, 14, 10));
    EXPECT_EQ(GetPixel(m_dc, 2, 2), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 5, 2), kShapesWhite); // the first gap
    EXPECT_EQ(GetPixel(m_dc, 14, 5), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 8, 5), kShapesBlack);
    int edgeInk = 0;
    for (int x = 2; x < 14; ++x)
        edgeInk += (GetPixel(m_dc, x, 2) == kShapesBlack) + (GetPixel(m_dc, x, 9) == kShapesBlack);
    EXPECT_GT(edgeInk, 6);
    EXPECT_LT(edgeInk, 20);
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
    // A wide pen is as thick as its width, across the line.
    HPEN wide = CreatePen(PS_SOLID, 5, kShapesBlack);
    SelectObject(m_dc, wide);
    Clear();
    MoveToEx(m_dc, 4, 8, nullptr);
    LineTo(m_dc, 20, 8);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(GetPixel(m_dc, 12, y), y >= 6 && y <= 10 ? kShapesBlack : kShapesWhite) << y;
    SelectObject(m_dc, oldPen);
    DeleteObject(dot);
    DeleteObject(wide);
}

TEST_F(ShapesTest, HatchAndPatternBrushesTileFromTheSurfaceCorner)
{
    HBRUSH cross = CreateHatchBrush(HS_CROSS, kShapesBlack);
    ASSERT_NE(cross, nullptr);
    LOGBRUSH lb {};
    ASSERT_EQ(GetObject(cross, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    SetBkMode(m_dc, TRANSPARENT);
    SetBkColor(m_dc, RGB(255, 0, 0));
    RECT all { 0, 0, 24, 16 };
    FillRect(m_dc, &all, cross);
    // One line across and one down every 8 pixels; the gaps untouched.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            bool line = y % 8 == 3 || x % 8 == 4;
            ASSERT_EQ(GetPixel(m_dc, x, y), line ? kShapesBlack : kShapesWhite) << x << "," << y;
        }
    SetBkMode(m_dc, OPAQUE);
    FillRect(m_dc, &all, cross);
    EXPECT_EQ(GetPixel(m_dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(CreateHatchBrush(9, kShapesBlack), nullptr);

    // A 2 x 2 checker as a pattern: copied when the brush is made.
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP checker = CreateCompatibleBitmap(source, 2, 2);
    HGDIOBJ oldBits = SelectObject(source, checker);
    SetPixel(source, 0, 0, kShapesBlack);
    SetPixel(source, 1, 1, kShapesBlack);
    HBRUSH pattern = CreatePatternBrush(checker);
    ASSERT_NE(pattern, nullptr);
    SetPixel(source, 1, 0, kShapesBlack); // too late to matter
    FillRect(m_dc, &all, pattern);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(GetPixel(m_dc, x, y), (x + y) % 2 == 0 ? kShapesBlack : kShapesWhite);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
    SelectObject(source, oldBits);
    DeleteObject(checker);
    DeleteDC(source);
    DeleteObject(pattern);
    DeleteObject(cross);
}

TEST_F(ShapesTest, ArcPieAndChordTakeTheCounterclockwisePart)
{
    SelectObject(m_dc, GetStockObject(BLACK_BRUSH));
    // From the east radius to the north one: the upper right quarter.
    ASSERT_TRUE(Pie(m_dc, 0, 0, 16, 16, 16, 8, 8, 0));
    EXPECT_EQ(GetPixel(m_dc, 11, 4), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 4, 4), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 4, 11), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 11, 11), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 15, 0), kShapesWhite); // the ellipse's own corner stays out
    // The chord keeps only the part beyond the straight line between the ends.
    Clear();
    ASSERT_TRUE(Chord(m_dc, 0, 0, 16, 16, 16, 8, 8, 0));
    EXPECT_EQ(GetPixel(m_dc, 13, 2), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 10, 5), kShapesWhite);
    // The arc is the outline alone, and with one radius for both ends the whole ellipse's.
    Clear();
    ASSERT_TRUE(Arc(m_dc, 0, 0, 16, 16, 16, 8, 8, 0));
    EXPECT_EQ(GetPixel(m_dc, 11, 4), kShapesWhite);
    EXPECT_EQ(GetPixel(m_dc, 15, 7), kShapesBlack);
    EXPECT_EQ(GetPixel(m_dc, 0, 8), kShapesWhite);
    Clear();
    ASSERT_TRUE(Arc(m_dc, 0, 0, 16, 16, 20, 8, 20, 8));
    const std::string whole = Picture();
    Clear();
    SelectObject(m_dc, GetStockObject(NULL_BRUSH));
    Ellipse(m_dc, 0, 0, 16, 16);
    EXPECT_EQ(Picture(), whole);
    // Far beyond the surface, cheaply; curves taller than 32768 rows are refused.
    EXPECT_TRUE(Pie(m_dc, -15000, -15000, 15000, 15000, 15000, 0, 0, -15000));
    EXPECT_FALSE(Pie(m_dc, -30000, -30000, 30000, 30000, 30000, 0, 0, -30000));
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(ShapesTest, AbsurdCoordinatesAndBadInputNeverCrash)
{
    // A line from far away crosses the surface along its diagonal without stepping the miles.
    MoveToEx(m_dc, -2000000000, -2000000000, nullptr);
    ASSERT_TRUE(LineTo(m_dc, 2000000000, 2000000000));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(GetPixel(m_dc, i, i), kShapesBlack);
    EXPECT_EQ(Count(kShapesBlack), 16);
    HPEN wide = CreatePen(PS_SOLID, 7, kShapesBlack);
    HGDIOBJ oldPen = SelectObject(m_dc, wide);
    MoveToEx(m_dc, -2000000000, 5, nullptr);
    EXPECT_TRUE(LineTo(m_dc, 2000000000, 5));
    SelectObject(m_dc, oldPen);
    DeleteObject(wide);
    EXPECT_TRUE(Rectangle(m_dc, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_FALSE(Ellipse(m_dc, 0, -2000000000, 10, 2000000000));
    const POINT far[] = { { 0, -2000000000 }, { 5, 2000000000 }, { 9, 0 } };
    EXPECT_FALSE(Polygon(m_dc, far, 3));
    EXPECT_FALSE(Polygon(m_dc, nullptr, 3));
    EXPECT_FALSE(Polyline(m_dc, far, 1));
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_FALSE(Ellipse(nullptr, 0, 0, 4, 4));
    // A deleted pen or brush draws with the default one.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(m_dc, pen);
    SelectObject(m_dc, brush);
    DeleteObject(pen);
    DeleteObject(brush);
    Clear();
    EXPECT_TRUE(Ellipse(m_dc, 2, 2, 12, 12));
    EXPECT_EQ(GetPixel(m_dc, 2, 7), kShapesBlack);
    SelectObject(m_dc, GetStockObject(BLACK_PEN));
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
}

} // namespace

// A huge pen along far-away points (a fuzz finding: a damaged drawing made one): only what
// falls on the surface is gathered, so it paints what it covers and ends at once; a stroke
// that passes by paints nothing.
TEST_F(ShapesTest, AHugePenAlongFarPointsPaintsWhatItCoversOnly)
{
    HPEN huge = CreatePen(PS_SOLID, 6001, kShapesBlack);
    HGDIOBJ oldPen = SelectObject(m_dc, huge);
    const POINT across[] = { { -9000, 8 }, { 9000, 8 }, { 0, 9000 } };
    ASSERT_TRUE(Polygon(m_dc, across, 3));
    EXPECT_EQ(Count(kShapesBlack), 24 * 16) << Picture();
    Clear();
    const POINT past[] = { { -9000, -9000 }, { -8000, -9000 }, { -8500, -8000 } };
    SelectObject(m_dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Polygon(m_dc, past, 3));
    EXPECT_EQ(Count(kShapesBlack), 0) << Picture();
    SelectObject(m_dc, oldPen);
    DeleteObject(huge);
}
