// tests/platform/imaging/kit_drawing_test.cpp
//
// The kit's fills, shapes and text styles drawn on a window of the headless display and read
// back: gradient kinds by where their two colours lie, hatched patterns by their rows and
// columns, a fill painted through an effect, shapes inside their rectangles with their
// backgrounds, fills, borders, frames and shadows, and the text styles by the colours they
// leave; refusals draw nothing.
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_fills.h"
#include "platform/imaging/kit_shapes.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

// The window's size, and the bounds within which the tests read pixels back.
constexpr int kW = 200, kH = 150;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The two test colours are far apart in red and blue, and neither is white or black, so counts of
// text, shadow and background do not mix.
constexpr COLORREF kRed = RGB(220, 20, 20);
constexpr COLORREF kBlue = RGB(20, 40, 230);

// Compares channel by channel with an inclusive limit; a tolerance of 0 asks for the exact colour.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance
        && std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance
        && std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// Gives each test its own white window and a DC for it. The tests draw through the DC and read the
// pixels back with At, Count and NotWhite, so their coordinates are window pixels.
class KitDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "KitDrawingWindow";
        // In later tests of the same process the class is already registered; what is asserted is
        // that the window gets created.
        RegisterClass(&wc);
        // A WS_POPUP window without a border or caption has a client area of the full kW x kH, so
        // DC coordinates match those of the saved picture.
        m_window = CreateWindowEx(0, "KitDrawingWindow", "drawing", WS_POPUP, 0, 0, kW, kH, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_dc = GetDC(m_window);
        Clear();
    }
    void TearDown() override
    {
        ReleaseDC(m_window, m_dc);
        DestroyWindow(m_window);
    }
    void Clear(COLORREF colour = kWhite)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all { 0, 0, kW, kH };
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // The mask keeps the three colour bytes so that results compare equal to RGB values. Win32's
    // CLR_INVALID, returned for a point outside the surface, would come out as white, so points
    // should stay inside the window.
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0xFFFFFF; }
    // Right and bottom are exclusive, as usual for a RECT, and each match adds 1.
    int Count(const RECT& r, COLORREF colour, int tolerance = 0) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Near(At(x, y), colour, tolerance);
        return n;
    }
    int NotWhite(const RECT& r) const
    {
        // The area less its white pixels. The rectangle must lie within the window for the count
        // to mean anything.
        const int all = (r.right - r.left) * (r.bottom - r.top);
        return all - Count(r, kWhite);
    }
    void Save(const char* name) const
    {
        // Writes a picture for people to look at; no test compares it.
        glimmora::automation::SaveWindowPng(m_window, ::testing::TempDir() + name);
    }

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
};

// --- Gradients -------------------------------------------------------------------------------

struct GradientCase {
    int kind;
    double firstU, firstV; // where the first colour lies (0..1 across the rectangle)
    double secondU, secondV; // and the second
};

// Combines the window fixture with one GradientCase per run, so every kind starts on a freshly
// cleared window.
class KitGradientTest : public KitDrawingTest,
                        public ::testing::WithParamInterface<GradientCase> { };

TEST_P(KitGradientTest, ColoursLieWhereTheKindSays)
{
    const GradientCase& c = GetParam();
    const RECT r { 20, 10, 180, 130 };
    ASSERT_EQ(KitPaintGradient(m_dc, &r, c.kind, kRed, kBlue, 256), KIT_SUCCESS);
    // Turns fractions of the rectangle into a pixel. For u = 0.5, x is 20 + 80 = 100; u = 1 would
    // give 180, which is already outside, so it is pulled back to 179.
    auto at = [&](double u, double v) {
        const int x = std::min<int>(r.right - 1, r.left + int(u * (r.right - r.left)));
        const int y = std::min<int>(r.bottom - 1, r.top + int(v * (r.bottom - r.top)));
        return At(x, y);
    };
    // The tolerance of 24 allows for sample points that lie near a colour's end of the blend but
    // not exactly on it.
    EXPECT_TRUE(Near(at(c.firstU, c.firstV), kRed, 24))
        << c.kind << " " << std::hex << at(c.firstU, c.firstV);
    EXPECT_TRUE(Near(at(c.secondU, c.secondV), kBlue, 24))
        << c.kind << " " << std::hex << at(c.secondU, c.secondV);
    // Nothing outside the rectangle.
    EXPECT_EQ(At(r.left - 1, r.top + 5), kWhite);
    // The right edge is exclusive, so x = 180 is the first column that must stay white.
    EXPECT_EQ(At(r.right, r.bottom - 5), kWhite);
    EXPECT_EQ(At(r.left + 5, r.bottom), kWhite);
}

// Each case names a kind and the points where its first and second colours lie. 1000 runs from the
// left edge to the right, 1008 from the left edge to the centre. In the 5000 group both colours
// meet at the middle of an edge, so the points lie just either side of it, at 0.47 and 0.53.
INSTANTIATE_TEST_SUITE_P(Kinds, KitGradientTest,
    ::testing::Values(GradientCase { 1000, 0, .5, 1, .5 }, GradientCase { 1001, 1, .5, 0, .5 },
        GradientCase { 1002, .5, 0, .5, 1 }, GradientCase { 1003, .5, 1, .5, 0 },
        GradientCase { 1004, 0, 0, 1, 1 }, GradientCase { 1005, 0, 1, 1, 0 },
        GradientCase { 1006, 1, 0, 0, 1 }, GradientCase { 1007, 1, 1, 0, 0 },
        GradientCase { 1008, 0, .5, .5, .5 }, GradientCase { 1009, .5, .5, 1, .5 },
        GradientCase { 1010, .5, 0, .5, .5 }, GradientCase { 1011, .5, .5, .5, 1 },
        GradientCase { 1012, 0, 0, .5, .5 }, GradientCase { 1013, .5, .5, 1, 1 },
        GradientCase { 1014, 1, 0, .5, .5 }, GradientCase { 1015, .5, .5, 0, 1 },
        GradientCase { 2000, 1, 1, 0, 0 }, GradientCase { 2001, 1, 0, 0, 1 },
        GradientCase { 2002, 0, 1, 1, 0 }, GradientCase { 2003, 0, 0, 1, 1 },
        GradientCase { 2004, 0, 0, 1, 1 }, GradientCase { 2007, 1, 1, 0, 0 },
        GradientCase { 3000, 0, 0, .5, .5 }, GradientCase { 3001, .5, .5, 1, 0 },
        GradientCase { 4000, 1, .5, .5, .5 }, GradientCase { 4001, .5, .5, 0, .5 },
        GradientCase { 5000, 0, .47, 0, .53 }, GradientCase { 5001, 1, .53, 1, .47 },
        GradientCase { 5002, .53, 0, .47, 0 }, GradientCase { 5003, .47, 1, .53, 1 }));

TEST_F(KitDrawingTest, GradientStepsAndRefusals)
{
    const RECT r { 0, 0, 100, 20 };
    // With two steps no blended colour may appear, so the middle row must hold exactly the two
    // given colours.
    ASSERT_EQ(KitPaintGradient(m_dc, &r, 1000, kRed, kBlue, 2), KIT_SUCCESS);
    std::set<COLORREF> seen;
    for (int x = 0; x < 100; ++x)
        seen.insert(At(x, 10));
    EXPECT_EQ(seen, (std::set<COLORREF> { kRed, kBlue }));
    // Cleared before the refused calls, so that the final count of zero shows that none of them
    // drew.
    Clear();
    // 1016 and 999 are the neighbours of the range 1000 to 1015. Style 6 below is a valid pattern
    // number but not a gradient.
    EXPECT_EQ(KitPaintGradient(m_dc, &r, 1016, kRed, kBlue, 8), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintGradient(m_dc, &r, 999, kRed, kBlue, 8), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintGradient(nullptr, &r, 1000, kRed, kBlue, 8), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(KitPaintGradient(m_dc, nullptr, 1000, kRed, kBlue, 8), KIT_ERROR_INV_PARAMETER);
    EXPECT_FALSE(KitIsGradientStyle(6));
    EXPECT_EQ(NotWhite(RECT { 0, 0, kW, kH }), 0);
}

TEST_F(KitDrawingTest, GradientsReachingPastTheSurfaceKeepTheirPlaces)
{
    // Half of it to the left of the window: the window's left edge is the middle colour.
    const RECT half { -100, 0, 100, 20 };
    // The rectangle is 200 wide and starts at -100, so column 0 is half way across: 200 * 100 /
    // 200 = 100. Column 99 is at 199 / 200, almost the second colour. Clipping the rectangle
    // before computing the colours would shift both.
    ASSERT_EQ(
        KitPaintGradient(m_dc, &half, 1000, RGB(0, 0, 0), RGB(200, 200, 200), 256), KIT_SUCCESS);
    EXPECT_TRUE(Near(At(0, 10), RGB(100, 100, 100), 3)) << std::hex << At(0, 10);
    EXPECT_TRUE(Near(At(99, 10), RGB(200, 200, 200), 3));
    // A rectangle of millions of pixels a side costs what the window shows.
    const RECT huge { -1000000, -1000000, 1000000, 1000000 };
    // Kind 4001 has its first colour at the centre, which is the window's corner (0, 0) here. The
    // visible 200 pixels are a tiny part of the million to the edge, so the corner must still be
    // the first colour.
    ASSERT_EQ(KitPaintGradient(m_dc, &huge, 4001, kRed, kBlue, 64), KIT_SUCCESS);
    EXPECT_TRUE(Near(At(0, 0), kRed, 8));
}

// --- Patterns and fills with effects ---------------------------------------------------------

TEST_F(KitDrawingTest, PatternsLayTheirLines)
{
    const RECT r { 0, 0, 64, 64 };
    // Counts the rows in which all 64 pixels have the colour; one differing pixel rules a row out.
    // Unbroken lines are found this way without fixing their spacing.
    auto fullRows = [&](COLORREF c) {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            n += Count(RECT { 0, y, 64, y + 1 }, c) == 64;
        return n;
    };
    auto fullColumns = [&](COLORREF c) {
        int n = 0;
        for (int x = 0; x < 64; ++x)
            n += Count(RECT { x, 0, x + 1, 64 }, c) == 64;
        return n;
    };
    ASSERT_EQ(KitPaintPattern(m_dc, &r, 0, kRed, kBlue), KIT_SUCCESS);
    // Pattern 0 is a solid fill with the first colour.
    EXPECT_EQ(Count(r, kRed), 64 * 64);
    ASSERT_EQ(KitPaintPattern(m_dc, &r, 1, kRed, kBlue), KIT_SUCCESS); // horizontal
    EXPECT_GT(fullRows(kRed), 2);
    EXPECT_GT(fullRows(kBlue), 20);
    // The blue rows between the lines interrupt every column, so no column can be red from top to
    // bottom.
    EXPECT_EQ(fullColumns(kRed), 0);
    ASSERT_EQ(KitPaintPattern(m_dc, &r, 2, kRed, kBlue), KIT_SUCCESS); // vertical
    EXPECT_GT(fullColumns(kRed), 2);
    EXPECT_EQ(fullRows(kRed), 0);
    ASSERT_EQ(KitPaintPattern(m_dc, &r, 5, kRed, kBlue), KIT_SUCCESS); // cross
    EXPECT_GT(fullColumns(kRed), 2);
    EXPECT_GT(fullRows(kRed), 2);
    // Diagonal lines never fill a whole row or column, so they are checked by amount instead:
    // between 256 and 2560 red pixels out of 4096, or 4 to 40 per row on average.
    for (int diagonal : { 3, 4, 6 }) {
        ASSERT_EQ(KitPaintPattern(m_dc, &r, diagonal, kRed, kBlue), KIT_SUCCESS);
        EXPECT_EQ(fullRows(kRed) + fullColumns(kRed), 0) << diagonal;
        const int red = Count(r, kRed);
        EXPECT_GT(red, 64 * 4) << diagonal;
        EXPECT_LT(red, 64 * 40) << diagonal;
    }
    // The refused pattern must leave this white surface untouched.
    Clear();
    EXPECT_EQ(KitPaintPattern(m_dc, &r, 7, kRed, kBlue), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(NotWhite(r), 0);
}

// Progress callback that returns 1 to go on and 0 to stop. Starting from 2, the first call leaves
// 1 and goes on, the second leaves 0 and stops. The caller's counter must outlive the painting,
// because data points at it.
int StopAfter(void* data)
{
    int* left = static_cast<int*>(data);
    return --*left > 0 ? 1 : 0;
}

TEST_F(KitDrawingTest, FillPaintedByAnEffectEndsAsThePlainFill)
{
    const RECT r { 10, 10, 110, 70 };
    KitEffectOptions wipe { 2000, 7, 0, 0, 0 };
    // KitPaintFillEffect takes its two colours in the opposite order to KitPaintGradient: blue,
    // red here gives the same fill as red, blue below.
    ASSERT_EQ(
        KitPaintFillEffect(m_dc, 1004, kBlue, kRed, 64, &r, &wipe, nullptr, nullptr), KIT_SUCCESS);
    // The same as the gradient painted plainly beside it.
    const RECT beside { 110, 70, 210, 130 };
    (void)beside;
    // The same 100 x 60 size as r, because the colours depend on the place within the rectangle.
    // It starts at row 80, below r's last row of 69, so the two fills do not overlap.
    const RECT plain { 100, 80, 200, 140 };
    ASSERT_EQ(KitPaintGradient(m_dc, &plain, 1004, kRed, kBlue, 64), KIT_SUCCESS);
    // Compares every third pixel in both directions, each with the one at the same offset in the
    // other fill.
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_TRUE(Near(At(10 + x, 10 + y), At(100 + x, 80 + y), 2)) << x << "," << y;
    // A pattern through a wipe stopped after two steps covers only the left part.
    Clear();
    // Lets the effect make two progress calls before StopAfter ends it.
    int left = 2;
    EXPECT_EQ(KitPaintFillEffect(m_dc, 0, kBlue, kRed, 2, &r, &wipe, StopAfter, &left),
        KIT_ERROR_USER_ABORT);
    // What was painted before the stop remains: the left end is red, while the part the wipe had
    // not reached is still white.
    EXPECT_EQ(At(12, 40), kRed);
    EXPECT_EQ(At(100, 40), kWhite);
    EXPECT_EQ(KitPaintFillEffect(m_dc, 7, kBlue, kRed, 2, &r, &wipe, nullptr, nullptr),
        KIT_ERROR_INV_PARAMETER);
    // An effect fill cannot do without its options, even for a valid pattern.
    EXPECT_EQ(KitPaintFillEffect(m_dc, 0, kBlue, kRed, 2, &r, nullptr, nullptr, nullptr),
        KIT_ERROR_INV_PARAMETER);
}

// --- Shapes ----------------------------------------------------------------------------------

KitShapeOptions SolidRed()
{
    // All remaining options start at zero, so there is no shadow and no 3D frame unless a test
    // sets one. fillColor2 is the background's colour, which stays hidden while the background
    // style is none.
    KitShapeOptions o {};
    o.fillColor1 = kRed;
    o.fillColor2 = kBlue;
    o.fillStyle = KIT_SHAPE_FILL_SOLID;
    o.backgroundStyle = KIT_SHAPE_BACK_NONE;
    o.borderStyle = KIT_SHAPE_BORDER_NONE;
    return o;
}

TEST_F(KitDrawingTest, EveryShapeDrawsInsideItsRectangle)
{
    const RECT r { 40, 30, 160, 120 };
    const int area = (r.right - r.left) * (r.bottom - r.top);
    const KitShapeOptions o = SolidRed();
    int shapes = 0;
    // Tries 40 numbers in each group from 1000 to 11000 and lets KitIsShape pick out the real
    // ones, so a newly added shape within those numbers is tested without changing this loop.
    for (int group = 1000; group <= 11000; group += 1000)
        for (int id = group; id < group + 40; ++id) {
            if (!KitIsShape(id))
                continue;
            ++shapes;
            Clear();
            ASSERT_EQ(KitDrawShape(m_dc, id, &r, &o), KIT_SUCCESS) << id;
            const int inside = Count(r, kRed);
            // At least a twentieth of the 120 x 90 rectangle, or 540 pixels, has to be filled, so
            // a shape that draws next to nothing fails.
            EXPECT_GT(inside, area / 20) << id;
            EXPECT_LE(inside, area) << id;
            // If the whole window has as many non-white pixels as the rectangle alone, nothing was
            // drawn outside it.
            EXPECT_EQ(NotWhite(RECT { 0, 0, kW, kH }), NotWhite(r)) << id << " drew outside";
        }
    // Keeps the loop from passing with nothing tested, as it would if KitIsShape refused every
    // number.
    EXPECT_GT(shapes, 60);
    EXPECT_FALSE(KitIsShape(1002));
    EXPECT_FALSE(KitIsShape(11015));
    EXPECT_EQ(KitDrawShape(m_dc, 12000, &r, &o), KIT_ERROR_INV_PARAMETER);
}

TEST_F(KitDrawingTest, ShapeGeometry)
{
    const RECT r { 40, 30, 160, 120 }; // 120 x 90
    KitShapeOptions o = SolidRed();
    // The square is the largest one centred in the rectangle.
    ASSERT_EQ(KitDrawShape(m_dc, 1000, &r, &o), KIT_SUCCESS);
    // The shorter side is 90, so the square covers columns 55 to 144. Column 52 is therefore still
    // white and column 56 already red; the 200 pixels of tolerance allow for the edges.
    EXPECT_NEAR(Count(r, kRed), 90 * 90, 200);
    EXPECT_EQ(At(52, 75), RGB(255, 255, 255));
    EXPECT_EQ(At(56, 75), kRed);
    EXPECT_EQ(At(100, 75), kRed);
    // The circle leaves the rectangle's corners free; its middle is full.
    Clear();
    ASSERT_EQ(KitDrawShape(m_dc, 7000, &r, &o), KIT_SUCCESS);
    // A radius of 45 gives about 6362 pixels. The point (57, 32) lies inside the circle's bounding
    // square but beyond its curve.
    EXPECT_NEAR(Count(r, kRed), 3.14159 * 45 * 45, 300);
    EXPECT_EQ(At(100, 75), kRed);
    EXPECT_EQ(At(57, 32), kWhite);
    // A half ellipse towards the left: its flat side along the right edge, its curve
    // leaving the left corners free.
    Clear();
    ASSERT_EQ(KitDrawShape(m_dc, 8005, &r, &o), KIT_SUCCESS);
    // Column 158 must be red on all 86 rows from 32 to 117, which only a straight side at the
    // right gives.
    EXPECT_EQ(Count(RECT { 158, 32, 159, 118 }, kRed), 86);
    EXPECT_EQ(At(42, 75), kRed);
    EXPECT_EQ(At(42, 32), kWhite);
    EXPECT_EQ(At(42, 117), kWhite);
    // An arrow to the left has its point at the left edge, middle height.
    Clear();
    ASSERT_EQ(KitDrawShape(m_dc, 11000, &r, &o), KIT_SUCCESS);
    // At the same column, only the middle height belongs to the arrow; row 35 is beside its point.
    EXPECT_EQ(At(42, 75), kRed);
    EXPECT_EQ(At(42, 35), kWhite);
}

TEST_F(KitDrawingTest, ShapeBackgroundsFillsBordersFramesAndShadow)
{
    const RECT r { 40, 30, 140, 110 };
    KitShapeOptions o = SolidRed();
    // Opaque background under no fill.
    o.fillStyle = KIT_SHAPE_FILL_NONE;
    o.backgroundStyle = KIT_SHAPE_BACK_OPAQUE;
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // Shape 2000 fills the whole rectangle. With no fill on top, the background shows in
    // fillColor2.
    EXPECT_EQ(At(90, 70), kBlue);
    // Translucent: half way between white and the colour.
    Clear();
    o.backgroundStyle = KIT_SHAPE_BACK_TRANSLUCENT;
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // The averages with white are (255 + 20) / 2 = 137, (255 + 40) / 2 = 147 and (255 + 230) / 2 =
    // 242, rounded down.
    EXPECT_TRUE(Near(At(90, 70), RGB(137, 147, 242), 3)) << std::hex << At(90, 70);
    // A picture: the background DC's pixels inside the shape, from its rectangle's corner.
    Clear();
    HDC picture = CreateCompatibleDC(m_dc);
    HBITMAP bits = CreateCompatibleBitmap(m_dc, 200, 200);
    HGDIOBJ old = SelectObject(picture, bits);
    const RECT all { 0, 0, 200, 200 };
    FillRect(picture, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(picture, 15, 25, RGB(0, 200, 0));
    o.backgroundStyle = KIT_SHAPE_BACK_IMAGE;
    o.background = picture;
    // The corner (5, 5) of the picture goes to the shape's corner (40, 30), and both rectangles
    // are 100 x 80, so nothing is scaled. The green pixel at (15, 25) therefore lands on (40 + 10,
    // 30 + 20) = (50, 50).
    o.backgroundRect = RECT { 5, 5, 105, 85 };
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    EXPECT_EQ(At(50, 50), RGB(0, 200, 0));
    EXPECT_EQ(At(90, 70), RGB(0, 0, 0));
    // The image background needs a DC to read from; without one the call is refused.
    o.background = nullptr;
    EXPECT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_ERROR_INV_PARAMETER);
    // The bitmap must be selected out of the DC before it is deleted, since GDI does not delete a
    // selected one.
    SelectObject(picture, old);
    DeleteObject(bits);
    DeleteDC(picture);

    // A solid border of 3 pixels along the edge, the fill within; and the shadow outside.
    Clear();
    // Starts again from plain options, which also drops the picture background set above.
    o = SolidRed();
    o.borderStyle = KIT_SHAPE_BORDER_SOLID;
    o.borderWidth = 3;
    o.borderColor = RGB(0, 0, 0);
    o.shadowX = 6;
    o.shadowY = 4;
    o.shadowColor = RGB(90, 90, 90);
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // The 3-pixel border lies inside the rectangle, on columns 40 to 42, and the fill begins at
    // 43.
    EXPECT_EQ(At(40, 70), RGB(0, 0, 0));
    EXPECT_EQ(At(42, 70), RGB(0, 0, 0));
    EXPECT_EQ(At(43, 70), kRed);
    // The shadow is the shape moved by (6, 4), so it covers columns 46 to 145 and rows 34 to 113.
    // (143, 70) and (90, 112) are in the part that sticks out, while (42, 112) is left of it.
    EXPECT_EQ(At(143, 70), RGB(90, 90, 90));
    EXPECT_EQ(At(90, 112), RGB(90, 90, 90));
    EXPECT_EQ(At(42, 112), kWhite);
    // A dashed border leaves gaps.
    Clear();
    o = SolidRed();
    o.fillStyle = KIT_SHAPE_FILL_NONE;
    o.borderStyle = 2;
    o.borderColor = RGB(0, 0, 0);
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // Looks at the top row alone: of its 100 pixels, more than 20 and fewer than 95 are black, so
    // there are both dashes and gaps.
    const int edge = Count(RECT { 40, 30, 140, 31 }, RGB(0, 0, 0));
    EXPECT_GT(edge, 20);
    EXPECT_LT(edge, 95);
    // Hatched fill: lines of the first colour with gaps.
    Clear();
    o = SolidRed();
    o.fillStyle = 2;
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // Between 500 and 4000 of the 8000 pixels are red: lines are there, but they do not cover the
    // area.
    const int red = Count(r, kRed);
    EXPECT_GT(red, 100 * 5);
    EXPECT_LT(red, 100 * 40);
    // The raised 3D frame of the rectangle: light top left, dark bottom right.
    Clear();
    o = SolidRed();
    o.outerStyle = 2;
    o.outerWidth = 2;
    o.outerHighlight = RGB(250, 250, 200);
    o.outerShadow = RGB(30, 30, 30);
    ASSERT_EQ(KitDrawShape(m_dc, 2000, &r, &o), KIT_SUCCESS);
    // The frame is 2 pixels wide and inside the rectangle, so columns 40 and 41 are light, 138 and
    // 139 dark, and the fill lies between.
    EXPECT_EQ(At(41, 70), RGB(250, 250, 200));
    EXPECT_EQ(At(138, 70), RGB(30, 30, 30));
    EXPECT_EQ(At(90, 70), kRed);
}

TEST_F(KitDrawingTest, ShapesSideBySideLookRight)
{
    const int ids[] = { 1001, 3000, 4002, 5002, 5008, 6000, 7001, 8007, 9001, 10001, 11004, 11014 };
    KitShapeOptions o = SolidRed();
    o.fillStyle = 6;
    o.backgroundStyle = KIT_SHAPE_BACK_OPAQUE;
    o.fillColor2 = RGB(250, 220, 120);
    o.borderStyle = KIT_SHAPE_BORDER_SOLID;
    o.borderWidth = 2;
    o.borderColor = RGB(0, 0, 0);
    o.shadowX = o.shadowY = 3;
    o.shadowColor = RGB(150, 150, 150);
    for (int i = 0; i < 12; ++i) {
        // Twelve cells of 41 x 41 on a 50-pixel grid, four to a row. Cell 5, for instance, starts
        // at (53, 53) and ends at 94, so its shadow of 3 stays short of the next cell at 103.
        const RECT cell { (i % 4) * 50 + 3, (i / 4) * 50 + 3, (i % 4) * 50 + 44,
            (i / 4) * 50 + 44 };
        ASSERT_EQ(KitDrawShape(m_dc, ids[i], &cell, &o), KIT_SUCCESS) << ids[i];
        EXPECT_GT(Count(cell, RGB(0, 0, 0)), 20) << ids[i]; // each has its border
    }
    Save("kit_shapes.png");
}

// --- Text styles -----------------------------------------------------------------------------

class KitTextStyleTest : public KitDrawingTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because it creates the window and DC that Draw needs.
        KitDrawingTest::SetUp();
        LOGFONT lf {};
        // A negative height asks for a character height of 40 pixels instead of a cell height.
        lf.lfHeight = -40;
        lf.lfWeight = FW_BOLD;
        strcpy(lf.lfFaceName, "DejaVu Sans");
        m_font = CreateFontIndirect(&lf);
    }
    void TearDown() override
    {
        DeleteObject(m_font);
        KitDrawingTest::TearDown();
    }
    // Clears the window and draws "Hi" in one style, so that later counts belong to this call
    // alone. The text is red, the shadow black and the outline blue; x and y are the offset of the
    // shadow or block.
    int Draw(DWORD style, int x = 4, int y = 4)
    {
        Clear();
        const RECT r { 10, 10, 190, 140 };
        return KitDrawEffectText(
            m_dc, "Hi", &r, style, x, y, kRed, RGB(0, 0, 0), kBlue, m_font, nullptr);
    }
    HFONT m_font = nullptr;
};

TEST_F(KitTextStyleTest, StylesLeaveTheirColours)
{
    const RECT all { 0, 0, kW, kH };
    ASSERT_EQ(Draw(0), KIT_SUCCESS);
    // With style 0 the text must leave ink but no trace of the shadow colour.
    const int plain = NotWhite(all);
    EXPECT_GT(plain, 100);
    EXPECT_EQ(Count(all, RGB(0, 0, 0)), 0);
    // Drop shadow, then a block of it: more of the shadow colour.
    ASSERT_EQ(Draw(5), KIT_SUCCESS);
    const int drop = Count(all, RGB(0, 0, 0));
    EXPECT_GT(drop, 20);
    ASSERT_EQ(Draw(6), KIT_SUCCESS);
    const int block = Count(all, RGB(0, 0, 0));
    // A block fills the way to the offset instead of drawing a single shifted copy, so it must
    // show clearly more black than the drop shadow.
    EXPECT_GT(block, drop + 20);
    EXPECT_EQ(Count(all, kBlue), 0);
    ASSERT_EQ(Draw(7), KIT_SUCCESS);
    EXPECT_GT(Count(all, kBlue), 20); // the outline
    // Inset and raised: a lighter and a darker shade of the text colour beside it; the heavy
    // styles' dark edge is the shadow colour.
    for (DWORD style : { 1u, 3u, 8u, 10u }) {
        ASSERT_EQ(Draw(style), KIT_SUCCESS);
        // The light shade is the text colour moved 60 percent towards white: 220 + 0.6 * 35 = 241
        // (F1) and 20 + 0.6 * 235 = 161 (A1). The dark one keeps 40 percent: 220 * 0.4 = 88 (58)
        // and 20 * 0.4 = 8.
        EXPECT_GT(Count(all, RGB(0xF1, 0xA1, 0xA1), 6), 5) << style; // light shade
        EXPECT_GT(Count(all, RGB(0x58, 0x08, 0x08), 6), 5) << style; // dark shade
        EXPECT_EQ(Count(all, RGB(0, 0, 0)), 0) << style;
    }
    for (DWORD style : { 2u, 4u, 9u, 11u }) {
        ASSERT_EQ(Draw(style), KIT_SUCCESS);
        EXPECT_GT(Count(all, RGB(0, 0, 0)), 5) << style;
    }
    // Inset puts the dark edge at the top left, raised at the bottom right: the dark shade's
    // pixels lie higher up in the inset text.
    auto darkRowsSum = [&]() {
        // Finds the average row of the exactly black pixels, leaving out blended edge pixels; a
        // larger result means lower on the window, and 0 means there were none.
        long sum = 0, n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) == RGB(0, 0, 0))
                    sum += y, ++n;
        return n ? double(sum) / double(n) : 0.0;
    };
    Draw(2);
    // Measured before the next Draw, which clears the window.
    const double inset = darkRowsSum();
    Draw(4);
    const double raised = darkRowsSum();
    EXPECT_LT(inset, raised);
    // Draws the outlined block again so that the saved picture shows it and not the raised text.
    Draw(7);
    Save("kit_text_outline_block.png");
}

TEST_F(KitTextStyleTest, BottomAlignmentAndHugeBlocks)
{
    // Scans from the top and returns the first row holding a pixel that is not white, or -1 on an
    // empty window.
    auto topOfInk = [&]() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) != kWhite)
                    return y;
        return -1;
    };
    Draw(0);
    const int top = topOfInk();
    Draw(KIT_TEXT_WHOLE_AREA);
    const int middle = topOfInk();
    // The three draws differ in their flags only, so the rising ink rows come from the alignment.
    Draw(KIT_TEXT_BOTTOM);
    const int bottom = topOfInk();
    EXPECT_LT(top, middle);
    EXPECT_LT(middle, bottom);
    // A damaged offset draws a bounded block, not billions of passes.
    ASSERT_EQ(Draw(6, 0x7FFFFFFF, -0x7FFFFFFF), KIT_SUCCESS);
}

TEST_F(KitTextStyleTest, TurnedTextStandsUp)
{
    // Finds the smallest rectangle around the drawn pixels. It starts inside out, so the first
    // pixel sets all four sides; the + 1 makes right and bottom exclusive.
    auto inkBox = [&]() {
        RECT box { kW, kH, 0, 0 };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) != kWhite) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    };
    const RECT r { 10, 10, 190, 140 };
    ASSERT_EQ(KitDrawRotatedEffectText(
                  m_dc, "Turned", &r, KIT_TEXT_CENTER, 0, 0, 0, kRed, 0, 0, m_font, nullptr),
        KIT_SUCCESS);
    const RECT flat = inkBox();
    EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
    // This test calls the kit directly instead of through Draw, so it must clear the flat text
    // itself, or that would widen the second box.
    Clear();
    // The angle is in tenths of a degree, so 900 is a quarter turn, and the flat text's long side
    // must now be vertical. Style 5, the drop shadow, is combined with the alignment flag.
    ASSERT_EQ(KitDrawRotatedEffectText(m_dc, "Turned", &r, KIT_TEXT_CENTER | 5, 900, 3, 3, kRed,
                  RGB(0, 0, 0), 0, m_font, nullptr),
        KIT_SUCCESS);
    const RECT up = inkBox();
    EXPECT_GT(up.bottom - up.top, up.right - up.left);
    // Centred on the rectangle's centre, within a few pixels.
    EXPECT_NEAR((up.left + up.right) / 2, 100, 6);
    // The rectangle's centre is ((10 + 190) / 2, (10 + 140) / 2) = (100, 75). The 6 pixels allow
    // for the 3-pixel shadow and for the shapes of the letters.
    EXPECT_NEAR((up.top + up.bottom) / 2, 75, 6);
    // The shadow must be drawn for turned text as well.
    EXPECT_GT(Count(RECT { 0, 0, kW, kH }, RGB(0, 0, 0)), 10);
    Save("kit_text_turned.png");
    EXPECT_EQ(KitDrawRotatedEffectText(m_dc, nullptr, &r, 0, 900, 0, 0, 0, 0, 0, m_font, nullptr),
        KIT_ERROR_INV_PARAMETER);
}

} // namespace
