// tests/album/image_adjust_test.cpp
//
// Applying an item's display adjustments to a bitmap: nothing for empty adjustments or no
// bitmap, the colour changes in their order before the mirror flags, and the mirror flags
// before the rotation.
#include "album/item_records.h"

#include "core/picture_frame.h"
#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Owned {
    KitBitmap b;
    Owned() { std::memset(&b, 0, sizeof b); }
    ~Owned() { KitFreeBitmap(&b); }
};

// 3 x 2 with every pixel different.
void MakePicture(KitBitmap* b)
{
    ASSERT_EQ(KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, 3, 2, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_BOTTOM_LEFT),
        KIT_SUCCESS);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x)
            KitPutPixelColor(b, y, x, RGB(40 + 60 * x, 90 + 70 * y, 200 - 30 * x - 50 * y));
}

bool SamePixels(const KitBitmap* a, const KitBitmap* b)
{
    if (a->Width != b->Width || a->Height != b->Height)
        return false;
    for (LONG y = 0; y < a->Height; ++y)
        for (LONG x = 0; x < a->Width; ++x)
            if (KitGetPixelColor(a, y, x) != KitGetPixelColor(b, y, x))
                return false;
    return true;
}

TEST(ImageAdjustApply, EmptyAdjustmentsAndNoBitmapChangeNothing)
{
    Owned picture, reference;
    MakePicture(&picture.b);
    MakePicture(&reference.b);
    CImageAdjust().Apply(&picture.b);
    EXPECT_TRUE(SamePixels(&picture.b, &reference.b));
    CImageAdjust(100, 0, 0, 0, TRUE, FALSE, 90).Apply(nullptr); // no crash, nothing to do
}

TEST(ImageAdjustApply, ColoursInOrderThenMirrorThenRotation)
{
    // Brightness and contrast do not commute, nor do a mirror and a quarter turn: the result
    // must be this exact sequence of kit calls.
    const CImageAdjust adjust(300, 400, -250, 45, TRUE, FALSE, 90);
    Owned applied, expected, otherOrder;
    MakePicture(&applied.b);
    MakePicture(&expected.b);
    MakePicture(&otherOrder.b);
    adjust.Apply(&applied.b);

    KitChangeBitmapBrightness(&expected.b, 300);
    KitChangeBitmapContrast(&expected.b, 400);
    KitChangeBitmapSaturation(&expected.b, -250);
    KitChangeBitmapHue(&expected.b, 45);
    MirrorBitmap(&expected.b, TRUE, FALSE);
    KitRotateBitmap(&expected.b, 9000, KIT_ROTATE_RESIZE, 0);
    EXPECT_EQ(applied.b.Width, 2);
    EXPECT_EQ(applied.b.Height, 3);
    EXPECT_TRUE(SamePixels(&applied.b, &expected.b));

    KitChangeBitmapContrast(&otherOrder.b, 400);
    KitChangeBitmapBrightness(&otherOrder.b, 300);
    KitChangeBitmapSaturation(&otherOrder.b, -250);
    KitChangeBitmapHue(&otherOrder.b, 45);
    KitRotateBitmap(&otherOrder.b, 9000, KIT_ROTATE_RESIZE, 0);
    MirrorBitmap(&otherOrder.b, TRUE, FALSE);
    EXPECT_FALSE(SamePixels(&applied.b, &otherOrder.b));
}

TEST(ImageAdjustApply, RotationsAsStored)
{
    struct {
        DWORD rotation;
        int kitAngle; // hundredths of a degree, 0: no turn
    } cases[] = { { 180, 18000 }, { 270, 27000 }, { static_cast<DWORD>(-90), -9000 },
        { 45, 4500 } }; // a stored angle off the quarter turns is turned by the kit all the same
    for (const auto& c : cases) {
        Owned applied, expected;
        MakePicture(&applied.b);
        MakePicture(&expected.b);
        CImageAdjust(0, 0, 0, 0, FALSE, TRUE, c.rotation).Apply(&applied.b);
        MirrorBitmap(&expected.b, FALSE, TRUE);
        if (c.kitAngle)
            KitRotateBitmap(&expected.b, c.kitAngle, KIT_ROTATE_RESIZE, 0);
        EXPECT_TRUE(SamePixels(&applied.b, &expected.b)) << c.rotation;
    }
}

} // namespace
