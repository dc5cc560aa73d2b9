// tests/platform/imaging/kit_color_adjust_test.cpp
//
// Brightness, contrast, saturation and hue: 0 changes nothing at any depth, known pixels
// give known results, byte order and palettes are honoured, and bad values are refused.
#include "tests/platform/imaging/kit_test_util.h"

#include <gtest/gtest.h>

namespace {

using glimmora::test::Bitmap;
using glimmora::test::MakePattern;
using glimmora::test::MaxDifference;

using Adjust = int (*)(KitBitmap*, int);

// The name serves failure messages. The function pointer also tells the adjustments apart:
// RefusesBadValuesAndBitmaps compares it with KitChangeBitmapHue to pick the right limit.
struct Named {
    const char* name;
    Adjust adjust;
};
const Named kAdjustments[]
    = { { "brightness", KitChangeBitmapBrightness }, { "contrast", KitChangeBitmapContrast },
          { "saturation", KitChangeBitmapSaturation }, { "hue", KitChangeBitmapHue } };

// A one-pixel 24-bit bitmap in the given byte order.
void OnePixel(KitBitmap* b, COLORREF c, int order = KIT_ORDER_BGR)
{
    // ASSERT macros need a void function and return from this helper, not from the test that
    // called it.
    ASSERT_EQ(
        KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, 1, 1, 24, order, nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    ASSERT_EQ(KitPutPixelColor(b, 0, 0, c), KIT_SUCCESS);
}

TEST(KitColorAdjust, ZeroLeavesEveryDepthUnchanged)
{
    for (const Named& a : kAdjustments)
        for (int bits : { 1, 4, 8, 16, 24, 32 }) {
            Bitmap b, original;
            MakePattern(b.get(), 9, 7, bits);
            // The copy is taken before the adjustment, so it holds the bytes that must survive.
            ASSERT_EQ(KitCopyBitmap(original.get(), b.get()), KIT_SUCCESS);
            EXPECT_EQ(a.adjust(b.get(), 0), KIT_SUCCESS) << a.name << " " << bits;
            // Compares the raw buffer over its full Size, row padding included, so a rewrite that
            // merely looks the same would still fail.
            EXPECT_EQ(std::memcmp(b->Data, original->Data, b->Size), 0) << a.name << " " << bits;
            EXPECT_EQ(std::memcmp(b->Palette, original->Palette, sizeof b->Palette), 0);
        }
    // A full turn of the hue is no turn.
    Bitmap b;
    // 360 is the last accepted hue value; 361 is refused further down.
    OnePixel(b.get(), RGB(200, 30, 90));
    EXPECT_EQ(KitChangeBitmapHue(b.get(), 360), KIT_SUCCESS);
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(200, 30, 90));
}

struct PixelCase {
    const char* name;
    Adjust adjust;
    int value;
    COLORREF in;
    COLORREF out;
};

TEST(KitColorAdjust, KnownPixels)
{
    // The expected values can be worked out by hand. Brightness 500 moves a channel half way to
    // 255: 100 + 155 / 2 = 177.5, so 178. Contrast 500 doubles the distance from 127.5: 127.5 -
    // 27.5 * 2 = 72.5, so 73. Saturation works around the weighted grey: 0.299 * 200 + 0.587 * 100
    // + 0.114 * 50 = 124.2, so -1000 gives 124 in all three channels.
    const PixelCase cases[] = {
        { "brightness", KitChangeBitmapBrightness, 500, RGB(100, 0, 255), RGB(178, 128, 255) },
        { "brightness", KitChangeBitmapBrightness, -500, RGB(100, 0, 255), RGB(50, 0, 128) },
        { "brightness", KitChangeBitmapBrightness, 1000, RGB(100, 0, 7), RGB(255, 255, 255) },
        { "brightness", KitChangeBitmapBrightness, -1000, RGB(100, 0, 7), RGB(0, 0, 0) },
        { "contrast", KitChangeBitmapContrast, 500, RGB(100, 0, 255), RGB(73, 0, 255) },
        { "contrast", KitChangeBitmapContrast, 500, RGB(160, 128, 200), RGB(193, 129, 255) },
        { "contrast", KitChangeBitmapContrast, -1000, RGB(100, 0, 255), RGB(128, 128, 128) },
        { "contrast", KitChangeBitmapContrast, 1000, RGB(100, 127, 128), RGB(0, 0, 255) },
        { "saturation", KitChangeBitmapSaturation, -1000, RGB(200, 100, 50), RGB(124, 124, 124) },
        { "saturation", KitChangeBitmapSaturation, 1000, RGB(150, 100, 100), RGB(185, 85, 85) },
        { "saturation", KitChangeBitmapSaturation, 500, RGB(90, 90, 90), RGB(90, 90, 90) },
        { "hue", KitChangeBitmapHue, 120, RGB(255, 0, 0), RGB(0, 255, 0) },
        { "hue", KitChangeBitmapHue, 240, RGB(255, 0, 0), RGB(0, 0, 255) },
        { "hue", KitChangeBitmapHue, -120, RGB(255, 0, 0), RGB(0, 0, 255) },
        { "hue", KitChangeBitmapHue, 60, RGB(255, 0, 0), RGB(255, 255, 0) },
        { "hue", KitChangeBitmapHue, 180, RGB(255, 128, 0), RGB(0, 127, 255) },
        { "hue", KitChangeBitmapHue, 90, RGB(77, 77, 77), RGB(77, 77, 77) },
    };
    for (const PixelCase& c : cases)
        for (int order : { KIT_ORDER_BGR, KIT_ORDER_RGB }) {
            // A fresh bitmap for each order, since the adjustment changes its pixel in place.
            Bitmap b;
            OnePixel(b.get(), c.in, order);
            ASSERT_EQ(c.adjust(b.get(), c.value), KIT_SUCCESS) << c.name;
            EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), c.out)
                << c.name << " " << c.value << " order " << order;
        }
}

TEST(KitColorAdjust, IndexedBitmapsChangeTheirPaletteAndOtherDepthsTheirPixels)
{
    for (int bits : { 8, 16, 32 }) {
        Bitmap b, reference;
        MakePattern(b.get(), 6, 4, bits);
        // The pattern just allocates the 24-bit bitmap; the loops below overwrite all its 6 x 4
        // pixels with the colours read from b.
        MakePattern(reference.get(), 6, 4, 24);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 6; ++x)
                KitPutPixelColor(reference.get(), y, x, KitGetPixelColor(b.get(), y, x));
        // Both bitmaps must still hold the same colours here, so the copying has to come before
        // either hue change.
        ASSERT_EQ(KitChangeBitmapHue(b.get(), 120), KIT_SUCCESS);
        ASSERT_EQ(KitChangeBitmapHue(reference.get(), 120), KIT_SUCCESS);
        // 16-bit pixels keep 5 bits per channel.
        EXPECT_LE(MaxDifference(b.get(), reference.get()), bits == 16 ? 8 : 0) << bits;
    }
    // The fourth byte of 32-bit pixels stays.
    Bitmap b;
    MakePattern(b.get(), 2, 1, 32);
    // Offset 3 is the fourth byte of the first pixel. As a colour channel, 77 would rise to about
    // 130 at brightness 300, so a wrong write shows.
    b->Data[3] = 77;
    ASSERT_EQ(KitChangeBitmapBrightness(b.get(), 300), KIT_SUCCESS);
    EXPECT_EQ(b->Data[3], 77);
}

TEST(KitColorAdjust, RefusesBadValuesAndBitmaps)
{
    for (const Named& a : kAdjustments) {
        Bitmap b, empty;
        OnePixel(b.get(), RGB(1, 2, 3));
        // The first value outside the range: hue takes -360 to 360, the others -1000 to 1000.
        int tooFar = a.adjust == KitChangeBitmapHue ? 361 : 1001;
        EXPECT_EQ(a.adjust(b.get(), tooFar), KIT_ERROR_INV_PARAMETER) << a.name;
        EXPECT_EQ(a.adjust(b.get(), -tooFar), KIT_ERROR_INV_PARAMETER) << a.name;
        // A refused value must leave the pixel as it was.
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(1, 2, 3));
        // 10 is in range for all four adjustments, so the bitmap alone causes these refusals.
        EXPECT_EQ(a.adjust(nullptr, 10), KIT_ERROR_INV_BITMAP);
        EXPECT_EQ(a.adjust(empty.get(), 10), KIT_ERROR_INV_BITMAP);
    }
}

} // namespace
