// Bitmap helpers: making, palettes, load corrections, transforms.
#include "imagefile/bitmap_helpers.h"

#include "core/settings.h"
#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace glimmora::test;

// Small bitmaps and palettes are made in memory, run through the helpers and compared by exact
// colour, size and return value. Many of the helpers answer 1 or TRUE for done and 0, FALSE or a
// null pointer for refused, and several tests check that "nothing to do" is told apart from a
// refusal. Pixel coordinates are given as row, then column. KitBitmapPtr owns the bitmaps it
// holds, so a bitmap freed by hand must first be detached from it.
TEST(BitmapHelpers, FillGrayPalette)
{
    RGBQUAD palette[256];
    ASSERT_EQ(FillGrayPalette(palette, 2), 1);
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[1].rgbGreen, 255);
    ASSERT_EQ(FillGrayPalette(palette, 16), 1);
    // Sixteen greys lie 255 / 15 = 17 apart.
    EXPECT_EQ(palette[1].rgbBlue, 17);
    EXPECT_EQ(palette[15].rgbBlue, 255);
    ASSERT_EQ(FillGrayPalette(palette, 3), 1);
    EXPECT_EQ(palette[1].rgbRed, 128); // 127.5 rounded half up
    ASSERT_EQ(FillGrayPalette(palette, 256), 1);
    EXPECT_EQ(palette[200].rgbRed, 200);
    // One entry leaves no step between black and white, and 257 is more than a palette holds: the
    // accepted counts run from 2 to 256.
    EXPECT_EQ(FillGrayPalette(palette, 1), 0);
    EXPECT_EQ(FillGrayPalette(palette, 257), 0);
    EXPECT_EQ(FillGrayPalette(nullptr, 16), 0);
}

TEST(BitmapHelpers, MakingCopyingAndFreeing)
{
    EXPECT_EQ(NewBitmap(0, 10, 24, 0, nullptr), nullptr);
    // Depths of 33 and 12 bits are refused, whereas the 3 bits further down are accepted and
    // widened to 4.
    EXPECT_EQ(NewBitmap(10, 10, 33, 0, nullptr), nullptr);
    EXPECT_EQ(NewBitmap(10, 10, 12, 0, nullptr), nullptr);
    KitBitmapPtr color = NewBitmap(7, 5, 24, RGB(10, 20, 30), nullptr);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->ViewPerspective, KIT_VIEW_BOTTOM_LEFT);
    // Row 4, column 6 is the far corner of a 7 x 5 bitmap, so the fill reached the end.
    EXPECT_EQ(KitGetPixelColor(color.Get(), 4, 6), RGB(10, 20, 30));
    KitBitmapPtr copy = CopyBitmap(color.Get());
    ASSERT_NE(copy, nullptr);
    // The copy has pixels of its own, so either bitmap can be freed first.
    EXPECT_NE(copy->Data, color->Data);
    EXPECT_EQ(KitGetPixelColor(copy.Get(), 0, 0), RGB(10, 20, 30));
    // Detach gives up ownership; without it the pointer would free the same bitmap a second time.
    EXPECT_EQ(FreeBitmap(copy.Detach()), 1);
    EXPECT_EQ(FreeBitmap(color.Detach()), 1);
    EXPECT_EQ(FreeBitmap(nullptr), 0);
    EXPECT_EQ(CopyBitmap(nullptr), nullptr);

    // Three bits with eight colours: a 4-bit bitmap, 8 given entries then zero entries.
    RGBQUAD eight[8];
    for (int i = 0; i < 8; ++i)
        eight[i] = RGBQUAD { static_cast<BYTE>(i * 30), 0, 0, 0 };
    // The fill colour is entry 2 exactly (2 * 30 = 60 in blue), so it can be read back unchanged
    // below.
    KitBitmapPtr small = NewBitmap(4, 4, 3, RGB(0, 0, 60), eight);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->BitsPerPixel, 4);
    int count = 0;
    // The caller owns the returned array and must release it with delete[], which this pointer
    // does.
    std::unique_ptr<RGBQUAD[]> palette(GetBitmapPalette(small.Get(), &count));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(count, 16);
    // Entry 7 is the last one given, 7 * 30 = 210; from entry 8 on the palette is filled with
    // zeros.
    EXPECT_EQ(palette[7].rgbBlue, 210);
    EXPECT_EQ(palette[8].rgbBlue, 0);
    EXPECT_EQ(KitGetPixelColor(small.Get(), 0, 0), RGB(0, 0, 60));
    EXPECT_FALSE(IsGrayBitmap(small.Get()));
}

TEST(BitmapHelpers, PalettesAndPcxFix)
{
    RGBQUAD gray[256];
    FillGrayPalette(gray, 256);
    KitBitmapPtr bitmap = NewBitmap(8, 8, 8, RGB(0, 0, 0), gray);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(IsGrayBitmap(bitmap.Get()));
    KitBitmapPtr deep = NewBitmap(8, 8, 24, 0, nullptr);
    // A 24-bit bitmap has no palette and does not count as gray, even though its pixels are black
    // here.
    EXPECT_FALSE(IsGrayBitmap(deep.Get()));
    EXPECT_EQ(GetBitmapPalette(deep.Get(), nullptr), nullptr);

    // Two dark greys, neither black nor white, so a corrected palette is easy to tell from an
    // untouched one.
    const RGBQUAD odd[2] = { { 9, 9, 9, 0 }, { 40, 40, 40, 0 } };
    KitBitmapPtr mono = NewBitmap(8, 8, 1, 0, odd);
    ASSERT_NE(mono, nullptr);
    // The answer is 1 although nothing is changed; 0 is returned for a missing bitmap.
    EXPECT_EQ(FixMonochromePcxPalette(mono.Get(), 6, 1), 1);
    EXPECT_EQ(mono->Palette[1].rgbRed, 40); // not PCX: untouched
    EXPECT_EQ(FixMonochromePcxPalette(mono.Get(), 1, 1), 1);
    EXPECT_EQ(mono->Palette[0].rgbRed, 0);
    EXPECT_EQ(mono->Palette[1].rgbRed, 255);
    EXPECT_EQ(FixMonochromePcxPalette(nullptr, 1, 1), 0);
}

TEST(BitmapHelpers, NegativeFaxPages)
{
    // 100 pixels, black where the index is 0 (white background, black fill on top rows).
    auto page = [](int blackPixels) {
        const RGBQUAD blackWhite[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
        KitBitmapPtr bitmap = NewBitmap(10, 10, 1, RGB(255, 255, 255), blackWhite);
        // Fills row by row from the top: 76 pixels are seven full rows and six pixels of the
        // eighth.
        for (int i = 0; i < blackPixels; ++i)
            KitPutPixelColor(bitmap.Get(), i / 10, i % 10, RGB(0, 0, 0));
        return bitmap;
    };
    CImageFileInfo fax;
    fax.format = 99;
    // 76 of 100 black pixels is just over three quarters, so the page is taken for a negative and
    // inverted in place; its first pixel turns from black to white.
    const KitBitmapPtr mostlyBlack = page(76);
    EXPECT_TRUE(CorrectNegativeAwd(mostlyBlack.Get(), &fax));
    EXPECT_EQ(KitGetPixelColor(mostlyBlack.Get(), 0, 0), RGB(255, 255, 255));
    // Exactly 75 is not enough: the share of black must be above three quarters.
    const KitBitmapPtr exactly = page(75);
    EXPECT_FALSE(CorrectNegativeAwd(exactly.Get(), &fax));
    CImageFileInfo tiff;
    tiff.format = 3;
    EXPECT_FALSE(CorrectNegativeAwd(mostlyBlack.Get(), &tiff));
    // Written after the cases above, which need the correction switched on; with the setting at 0
    // even 90 black pixels change nothing.
    WriteSettingDword("Image", "CorrectNegativeAWD", 0);
    const KitBitmapPtr off = page(90);
    EXPECT_FALSE(CorrectNegativeAwd(off.Get(), &fax));
}

TEST(BitmapHelpers, ResizeToInfoSize)
{
    EXPECT_EQ(PercentDifference(1000, 950), 5u);
    // The difference is taken relative to the larger number, in either order: 150 of 1000 is 15,
    // where 150 of 850 would be 17.
    EXPECT_EQ(PercentDifference(850, 1000), 15u);
    EXPECT_EQ(PercentDifference(7, 7), 0u);

    KitBitmapPtr bitmap = NewBitmap(100, 80, 24, RGB(50, 60, 70), nullptr);
    CImageFileInfo info;
    EXPECT_FALSE(ResizeToInfoSize(bitmap.Get(), &info)); // not filled
    info.filled = 1;
    info.width = 100;
    info.height = 80;
    info.xResolution = 300;
    info.yResolution = 150;
    // FALSE means that the pixels were not resized, not that the bitmap is unchanged: the
    // resolution is still copied.
    EXPECT_FALSE(ResizeToInfoSize(bitmap.Get(), &info)); // same size, takes the resolution
    EXPECT_EQ(bitmap->XResolution, 300);
    info.height = 160;
    EXPECT_TRUE(ResizeToInfoSize(bitmap.Get(), &info));
    EXPECT_EQ(bitmap->Height, 160);
    // Row 150 exists only after the height has grown from 80 to 160.
    EXPECT_EQ(KitGetPixelColor(bitmap.Get(), 150, 50), RGB(50, 60, 70));
}

TEST(BitmapHelpers, NormalizeTransform)
{
    struct Case {
        RotateFlipOptions in;
        int angle;
        // quarter is the expected return value: whether the turn is by a quarter.
        BOOL flip, mirror, quarter;
    };
    // A flip and a mirror together equal a half turn, so the pair is folded into the angle. Code 3
    // is a half turn: with both flags it gives 180 + 180, a full turn, hence 0, and with a flip
    // alone it leaves a mirror. Code 1 with both gives 90 + 180 = 270, written as -90. Other
    // values are angles in degrees; at 45 the flags stay as they are.
    const Case kCases[] = {
        { { 3, TRUE, FALSE }, 0, FALSE, TRUE, FALSE },
        { { 3, FALSE, TRUE }, 0, TRUE, FALSE, FALSE },
        { { 3, TRUE, TRUE }, 0, FALSE, FALSE, FALSE },
        { { 0, TRUE, TRUE }, 180, FALSE, FALSE, FALSE },
        { { 1, TRUE, TRUE }, -90, FALSE, FALSE, TRUE },
        { { 2, FALSE, FALSE }, -90, FALSE, FALSE, TRUE },
        { { 90, TRUE, FALSE }, 90, TRUE, FALSE, TRUE },
        { { 45, TRUE, TRUE }, 45, TRUE, TRUE, FALSE },
    };
    for (const Case& c : kCases) {
        // 7 is never an expected result, so an output that was not written would show.
        int angle = 7;
        BOOL flip = 7, mirror = 7;
        EXPECT_EQ(NormalizeTransform(&c.in, &angle, &flip, &mirror), c.quarter) << c.in.rotation;
        EXPECT_EQ(angle, c.angle) << c.in.rotation;
        EXPECT_EQ(flip, c.flip) << c.in.rotation;
        EXPECT_EQ(mirror, c.mirror) << c.in.rotation;
    }
}

TEST(BitmapHelpers, ApplyTransformAndRatio)
{
    BitmapPtr picture = MakeBlockPicture(4);
    const RotateFlipOptions turn = { 1, FALSE, FALSE };
    EXPECT_EQ(ApplyTransform(picture.get(), &turn), 1);
    // A quarter turn swaps the sides of the picture, which was 12 x 8 before.
    EXPECT_EQ(picture->Width, 8);
    EXPECT_EQ(picture->Height, 12);
    // Turned clockwise: the top-left block of the picture was the bottom-left one.
    EXPECT_EQ(KitGetPixelColor(picture.get(), 0, 0), BlockColor(0, 1));
    const RotateFlipOptions nothing = { 0, FALSE, FALSE };
    EXPECT_EQ(ApplyTransform(picture.get(), &nothing), 1);

    const SIZE in = { 1920, 1080 };
    SIZE out = {};
    // The greatest common divisor is 120: 1920 / 120 = 16 and 1080 / 120 = 9.
    EXPECT_TRUE(ReduceRatio(&in, &out));
    EXPECT_EQ(out.cx, 16);
    EXPECT_EQ(out.cy, 9);
    const SIZE zero = { 0, 5 };
    EXPECT_TRUE(ReduceRatio(&zero, &out));
    // With a zero side there is no ratio to reduce; the 5 is passed on, where dividing by the
    // common divisor 5 would give 1.
    EXPECT_EQ(out.cy, 5);
    EXPECT_FALSE(ReduceRatio(nullptr, &out));
    EXPECT_EQ(LoadWmfThroughGdi("/x/a.wmf", picture.get()), -9);
    // No file is made under this name: the extension decides, in capitals as well.
    EXPECT_TRUE(IsWmfFile("/x/A.WMF"));
}

} // namespace
