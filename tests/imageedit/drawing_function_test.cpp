// tests/imageedit/drawing_function_test.cpp
//
// The functions that draw onto the picture: red eye reduction grows pupils from pixels close
// to red through reddish neighbours below the threshold, only inside the selection and only
// on 24 and 32-bit pictures; draw text puts its text where the alignments say; 3D border
// keeps the size and the depth of indexed pictures.
#include "imageedit/drawing_functions.h"
#include "imageedit/selection/bitmap_region.h"
#include "tests/imageedit/function_test_util.h"

#include "platform/win32/gdi/gdi.h"

#include <cstring>
#include <set>
#include <utility>

using namespace function_test;

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kPupil = RGB(220, 30, 30); // hue 0: a pupil starts here
constexpr COLORREF kOrange = RGB(200, 100, 40); // 15 hue units from red

// Grey 10 x 6 with a pupil at (3, 2), orange at (4, 2) and (5, 2) next to it, an orange
// pixel apart at (8, 4) and a second pupil at (9, 5).
Bitmap RedEyes(int bits = 24)
{
    Bitmap bm(10, 6, bits, kGrey);
    bm.Put(3, 2, kPupil);
    bm.Put(4, 2, kOrange);
    bm.Put(5, 2, kOrange);
    bm.Put(8, 4, kOrange);
    bm.Put(9, 5, kPupil);
    return bm;
}

COLORREF RedTakesBlue(COLORREF c)
{
    return RGB(GetBValue(c), GetGValue(c), GetBValue(c));
}

auto WholePicture()
{
    return Region([](ISelectionRegion* r) {
        const RECT all { 0, 0, 10, 6 };
        r->AddRectangle(&all, 0);
    });
}

TEST(RedEyeReduction, GrowsFromPupilsThroughReddishNeighboursBelowTheThreshold)
{
    using Pixels = std::set<std::pair<LONG, LONG>>;
    struct Case {
        DWORD threshold;
        Pixels corrected;
    };
    const Case cases[] = {
        { 48, { { 3, 2 }, { 4, 2 }, { 5, 2 }, { 9, 5 } } },
        { 16, { { 3, 2 }, { 4, 2 }, { 5, 2 }, { 9, 5 } } },
        { 15, { { 3, 2 }, { 9, 5 } } }, // orange is not below 15
        { 0, { { 3, 2 }, { 9, 5 } } }, // pupils are corrected whatever the threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        const Bitmap before = RedEyes();
        Bitmap bm = RedEyes();
        auto f = Make(1010, { { PID_REDEYE_THRESHOLD, c.threshold } });
        ASSERT_EQ(ApplyTo(f.Get(), bm, WholePicture().Get()), S_OK);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 10; ++x) {
                const COLORREF was = before.At(x, y);
                EXPECT_EQ(bm.At(x, y), c.corrected.count({ x, y }) ? RedTakesBlue(was) : was)
                    << x << "," << y;
            }
    }
}

TEST(RedEyeReduction, InsideAnEllipseOnlyTheSelectedPixelsChange)
{
    const RECT box { 0, 0, 8, 6 };
    auto region = Region([&](ISelectionRegion* r) { r->AddEllipse(&box, 0); });
    const Bitmap before = RedEyes();
    Bitmap bm = RedEyes();
    ASSERT_EQ(ApplyTo(Make(1010).Get(), bm, region.Get()), S_OK);
    const CBitmapRegion::Mask inside = CBitmapRegion::EllipseMask(&bm.b, box);
    bool changedInside = false;
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 10; ++x) {
            if (!inside[size_t(y) * 10 + size_t(x)])
                EXPECT_EQ(bm.At(x, y), before.At(x, y)) << x << "," << y;
            else
                changedInside |= bm.At(x, y) != before.At(x, y);
        }
    EXPECT_TRUE(changedInside);
    EXPECT_EQ(bm.At(9, 5), kPupil); // a pupil outside the selection stays
}

TEST(RedEyeReduction, RefusesWhatItCannotCorrectAndChangesNothing)
{
    // An indexed picture.
    Bitmap grey = RedEyes(8);
    const Bitmap greyBefore = grey;
    EXPECT_EQ(ApplyTo(Make(1010).Get(), grey, WholePicture().Get()), E_FAIL);
    EXPECT_TRUE(grey.Same(greyBefore));
    // No selection: the function needs one.
    Bitmap bm = RedEyes();
    const Bitmap before = bm;
    EXPECT_EQ(ApplyTo(Make(1010).Get(), bm), E_INVALIDARG);
    EXPECT_TRUE(bm.Same(before));
    // No reddish pixel: nothing changes, and that is no failure.
    Bitmap plain(10, 6, 24, kGrey);
    const Bitmap plainBefore = plain;
    EXPECT_EQ(ApplyTo(Make(1010).Get(), plain, WholePicture().Get()), S_OK);
    EXPECT_TRUE(plain.Same(plainBefore));
}

TEST(RedEyeReduction, Works32BitPicturesAlike)
{
    Bitmap bm = RedEyes(32);
    ASSERT_EQ(ApplyTo(Make(1010).Get(), bm, WholePicture().Get()), S_OK);
    EXPECT_EQ(bm.At(3, 2), RedTakesBlue(kPupil));
    EXPECT_EQ(bm.At(8, 4), kOrange);
}

// --- Draw text --------------------------------------------------------------------------------

constexpr COLORREF kWhite = RGB(255, 255, 255);

RECT DrawnText(std::vector<Param> params, LONG w = 80, LONG h = 30, HRESULT want = S_OK)
{
    Bitmap bm(w, h, 24, kWhite);
    const Bitmap before = bm;
    std::vector<BYTE> font(kTextFontBlockSize, 0);
    LOGFONT lf {};
    lf.lfHeight = -12;
    std::memcpy(font.data(), &lf, sizeof lf);
    params.push_back(Block(PID_TEXT_FONT, font));
    auto f = Make(1020, params);
    EXPECT_EQ(ApplyTo(f.Get(), bm), want);
    return ChangedBounds(before, bm);
}

TEST(DrawText, PlacesTheTextByItsAlignments)
{
    // Left, top at (x, y).
    const RECT at = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_X, 10 }, { PID_TEXT_Y, 5 } });
    ASSERT_LT(at.left, at.right);
    EXPECT_GE(at.left, 10);
    EXPECT_LE(at.left, 13);
    EXPECT_GE(at.top, 5);
    // Centred over the whole width whatever x is.
    const RECT centred
        = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_X, 50 }, { PID_TEXT_HALIGN, 1 } });
    ASSERT_LT(centred.left, centred.right);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 40.0, 2.0);
    // Right: x is the distance from the right edge.
    const RECT right
        = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_X, 7 }, { PID_TEXT_HALIGN, 2 } });
    ASSERT_LT(right.left, right.right);
    EXPECT_LE(right.right, 80 - 7);
    EXPECT_GE(right.right, 80 - 7 - 3);
    // Bottom: y is the distance from the bottom edge.
    const RECT bottom
        = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_Y, 4 }, { PID_TEXT_VALIGN, 2 } });
    ASSERT_LT(bottom.top, bottom.bottom);
    EXPECT_LE(bottom.bottom, 30 - 4);
    EXPECT_GT(bottom.top, 30 / 3);
}

TEST(DrawText, DrawsNothingOutsideThePictureOrWithoutText)
{
    const RECT none {};
    const RECT pastRight = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_X, 80 } });
    EXPECT_EQ(pastRight.right, none.right);
    const RECT pastBottom = DrawnText({ Text(PID_TEXT_TEXT, "HH"), { PID_TEXT_Y, 30 } });
    EXPECT_EQ(pastBottom.right, none.right);
    const RECT empty = DrawnText({ { PID_TEXT_X, 3 } });
    EXPECT_EQ(empty.right, none.right);
}

TEST(DrawText, KeepsTheDepthOfAnIndexedPicture)
{
    Bitmap bm(40, 20, 8, kWhite);
    auto f = Make(1020, { Text(PID_TEXT_TEXT, "HH") });
    ASSERT_EQ(ApplyTo(f.Get(), bm), S_OK);
    EXPECT_EQ(bm.b.BitsPerPixel, 8);
    const Bitmap white(40, 20, 8, kWhite);
    EXPECT_FALSE(bm.Same(white));
}

// --- 3D border ---------------------------------------------------------------------------------

TEST(ThreeDBorder, ShadesTheEdgesAndKeepsSizeAndDepth)
{
    for (int bits : { 24, 8 }) {
        SCOPED_TRACE(bits);
        Bitmap bm(40, 30, bits, kGrey);
        const Bitmap before = bm;
        ASSERT_EQ(ApplyTo(Make(1000).Get(), bm), S_OK);
        EXPECT_EQ(bm.b.Width, 40);
        EXPECT_EQ(bm.b.Height, 30);
        EXPECT_EQ(bm.b.BitsPerPixel, bits);
        // Lit from the top left: the left edge lighter than the grey, the right one darker.
        EXPECT_GT(GetRValue(bm.At(1, 15)), GetRValue(before.At(1, 15)));
        EXPECT_LT(GetRValue(bm.At(38, 15)), GetRValue(before.At(38, 15)));
        EXPECT_EQ(bm.At(20, 15), before.At(20, 15)); // the middle stays
    }
}

TEST(ThreeDBorder, AWidthPastTheWholePictureActsAsTheWholePicture)
{
    Bitmap wide(20, 20, 24, kGrey), whole(20, 20, 24, kGrey);
    ASSERT_EQ(ApplyTo(Make(1000, { { PID_BORDER_WIDTH, 5000 } }).Get(), wide), S_OK);
    ASSERT_EQ(ApplyTo(Make(1000, { { PID_BORDER_WIDTH, 100 } }).Get(), whole), S_OK);
    EXPECT_TRUE(wide.Same(whole));
    Bitmap one(1, 1, 24, kGrey);
    EXPECT_EQ(ApplyTo(Make(1000).Get(), one), S_OK);
    EXPECT_EQ(one.b.Width, 1);
}

} // namespace
