// White, black and gray point balance.
#include "imagefile/point_balance.h"

#include "core/imaging_progress.h"
#include "image_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// The white point formula on one channel, as a scalar reference.
int WhiteReference(int X, unsigned long long l, unsigned long long L)
{
    // L is the reference's brightness and l the pixel's, both on a scale up to 65025 = 255 * 255.
    // L must be above 0 and l below 65025, or D is 0; l must not exceed L, or the unsigned L - l
    // wraps round. Adding D / 2 rounds to the nearest value. At l == L a gray pixel comes out as
    // 255.
    const unsigned long long D = (65025 - l) * L;
    return static_cast<int>((X * 65025ull * (L - l) + 255 * l * (65025 - L) + D / 2) / D);
}

TEST(PointBalance, WhitePoint)
{
    // A black reference would make the divisor of the formula 0; the expected result is an
    // all-white picture.
    BitmapPtr black = MakeBitmap(4, 4, RGB(10, 20, 30));
    EXPECT_EQ(BalanceWhitePoint(black.get(), RGB(0, 0, 0), FALSE), 1);
    EXPECT_EQ(KitGetPixelColor(black.get(), 3, 3), RGB(255, 255, 255));

    // With a white reference L is 65025, the second term vanishes and the formula gives X back, so
    // nothing may change.
    BitmapPtr same = MakeBitmap(4, 4, RGB(10, 20, 30));
    EXPECT_EQ(BalanceWhitePoint(same.get(), RGB(255, 255, 255), FALSE), 1);
    EXPECT_EQ(KitGetPixelColor(same.get(), 0, 0), RGB(10, 20, 30));

    BitmapPtr picture = MakeBitmap(3, 1, 0);
    KitPutPixelColor(picture.get(), 0, 0, RGB(210, 210, 210)); // brighter than the reference
    KitPutPixelColor(picture.get(), 0, 1, RGB(0, 0, 0));
    KitPutPixelColor(picture.get(), 0, 2, RGB(100, 50, 25));
    const COLORREF reference = RGB(200, 200, 200);
    ASSERT_EQ(BalanceWhitePoint(picture.get(), reference, FALSE), 1);
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 1), RGB(0, 0, 0));
    // The weights 75, 150 and 30 add up to 255, which puts l on the scale of L. Here L is 51000
    // and l is 7500 + 7500 + 750 = 15750, so RGB(100, 50, 25) becomes RGB(114, 68, 45).
    const unsigned long long L = 255ull * 200, l = 75ull * 100 + 150ull * 50 + 30ull * 25;
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 2),
        RGB(WhiteReference(100, l, L), WhiteReference(50, l, L), WhiteReference(25, l, L)));
}

TEST(PointBalance, BlackPointAndRefusals)
{
    // The mirror of the black reference above: a white reference for the black point turns the
    // whole picture black.
    BitmapPtr white = MakeBitmap(4, 4, RGB(10, 20, 30));
    EXPECT_EQ(BalanceBlackPoint(white.get(), RGB(255, 255, 255), FALSE), 1);
    EXPECT_EQ(KitGetPixelColor(white.get(), 0, 0), RGB(0, 0, 0));
    // The first pixel, 40, is darker than the reference of 50 and must stop at black, while the
    // white pixel must stay white.
    BitmapPtr picture = MakeBitmap(2, 1, RGB(40, 40, 40));
    KitPutPixelColor(picture.get(), 0, 1, RGB(255, 255, 255));
    ASSERT_EQ(BalanceBlackPoint(picture.get(), RGB(50, 50, 50), FALSE), 1);
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 1), RGB(255, 255, 255));

    KitBitmap high = {};
    ASSERT_EQ(KitCreateBitmap(&high, KIT_MEMORY_CONVENTIONAL, 4, 4, 16, KIT_ORDER_BGR, nullptr, 0),
        KIT_SUCCESS);
    // A black reference gives 1 on a 24-bit picture, so the -2 comes from the depth of 16 bits.
    EXPECT_EQ(BalanceWhitePoint(&high, RGB(0, 0, 0), FALSE), -2);
    EXPECT_EQ(BalanceBlackPoint(nullptr, RGB(9, 9, 9), FALSE), -2);
    KitFreeBitmap(&high);
}

TEST(PointBalance, GrayPoint)
{
    BitmapPtr picture = MakeBitmap(4, 4, RGB(90, 120, 150));
    // A reference that is already neutral has no cast to remove, and without the tone flag the
    // target is not used. In the second call the flag is on, but the level equals the target of
    // 128, so again nothing moves.
    EXPECT_EQ(BalanceGrayPoint(picture.get(), RGB(80, 80, 80), FALSE, 128), 1);
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), RGB(90, 120, 150));
    EXPECT_EQ(BalanceGrayPoint(picture.get(), RGB(128, 128, 128), TRUE, 128), 1);
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), RGB(90, 120, 150));

    // The reference colour itself becomes neutral gray at its own level.
    BitmapPtr cast = MakeBitmap(2, 2, RGB(120, 100, 80));
    ASSERT_EQ(BalanceGrayPoint(cast.get(), RGB(120, 100, 80), FALSE, 128), 1);
    const COLORREF neutral = KitGetPixelColor(cast.get(), 1, 1);
    EXPECT_EQ(GetRValue(neutral), GetGValue(neutral));
    EXPECT_EQ(GetGValue(neutral), GetBValue(neutral));

    // With the tone flag the reference level moves to the target.
    BitmapPtr tone = MakeBitmap(2, 2, RGB(100, 100, 100));
    ASSERT_EQ(BalanceGrayPoint(tone.get(), RGB(100, 100, 100), TRUE, 160), 1);
    // One step of difference per channel is allowed for rounding.
    EXPECT_TRUE(NearColor(KitGetPixelColor(tone.get(), 0, 0), RGB(160, 160, 160), 1));
}

// Progress callback whose 0 asks the running operation to stop.
int Cancel(int, DWORD)
{
    return 0;
}

TEST(PointBalance, ProgressCanStopAndThe32BitAlphaIsKept)
{
    BitmapPtr picture = MakeBitmap(4, 4, RGB(10, 20, 30));
    ASSERT_TRUE(RegisterImagingProgress(Cancel, 0, TRUE));
    // The pixels are brighter than this nearly black reference and would turn white if the work
    // ran. The old colour shows that the stop came before they were changed.
    EXPECT_EQ(BalanceWhitePoint(picture.get(), RGB(0, 0, 1), FALSE), -1);
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), RGB(10, 20, 30));
    // Left registered, Cancel would stop the balance below as well.
    UnregisterImagingProgress();

    KitBitmap wide = {};
    ASSERT_EQ(KitCreateBitmap(&wide, KIT_MEMORY_CONVENTIONAL, 2, 1, 32, KIT_ORDER_BGR, nullptr, 0),
        KIT_SUCCESS);
    // The bytes of a pixel are blue, green, red and alpha, so both pixels are RGB(10, 20, 30),
    // with alpha 77 and 99.
    const BYTE pixels[8] = { 30, 20, 10, 77, 30, 20, 10, 99 };
    KitPutBitmapRow(&wide, pixels, 0, sizeof(pixels));
    ASSERT_EQ(BalanceBlackPoint(&wide, RGB(5, 5, 5), FALSE), 1);
    BYTE out[8] = {};
    KitGetBitmapRow(&wide, out, 0, sizeof(out));
    EXPECT_EQ(out[3], 77);
    EXPECT_EQ(out[7], 99);
    // Red has gone down, so the balance did run and the alpha was not kept merely because nothing
    // happened.
    EXPECT_LT(out[2], 10);
    KitFreeBitmap(&wide);
}

} // namespace
