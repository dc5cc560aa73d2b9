// tests/platform/win32/comctl/image_list_test.cpp
//
// Image lists: adding strips of images with a mask bitmap or a colour key, replacing and
// removing, drawing each way over a known background, and the failures of bad handles,
// indices and bitmaps.
#include "platform/win32/comctl/comctl.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

// A w x 16 bitmap of 16 x 16 images, image n filled with colours[n], each with a 4 x 4
// square of the colour key in its top left corner.
HBITMAP MakeStrip(const std::vector<COLORREF>& colours)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 16 * static_cast<int>(colours.size()), 16);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (size_t n = 0; n < colours.size(); ++n) {
        int x = 16 * static_cast<int>(n);
        RECT all { x, 0, x + 16, 16 };
        HBRUSH b = CreateSolidBrush(colours[n]);
        FillRect(dc, &all, b);
        DeleteObject(b);
        RECT corner { x, 0, x + 4, 4 };
        HBRUSH k = CreateSolidBrush(kKey);
        FillRect(dc, &corner, k);
        DeleteObject(k);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

// A 32 x 32 canvas filled with a background colour.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ old = SelectObject(dc, bmp);
    explicit Canvas(COLORREF fill)
    {
        RECT r { 0, 0, 32, 32 };
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

TEST(ImageList, AddsStripsAndReportsSizeAndCount)
{
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    ASSERT_NE(il, nullptr);
    HBITMAP strip = MakeStrip({ RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255) });
    EXPECT_EQ(ImageList_AddMasked(il, strip, kKey), 0);
    EXPECT_EQ(ImageList_Add(il, strip, nullptr), 3); // indexes continue after the first strip
    EXPECT_EQ(ImageList_GetImageCount(il), 6);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    DeleteObject(strip);
    EXPECT_TRUE(ImageList_Destroy(il));
}

TEST(ImageList, DrawsTransparentNormalSelectedAndMask)
{
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP strip = MakeStrip({ RGB(255, 0, 0) });
    ASSERT_EQ(ImageList_AddMasked(il, strip, kKey), 0);
    DeleteObject(strip);
    const COLORREF white = RGB(255, 255, 255);
    {
        Canvas c(white);
        ASSERT_TRUE(ImageList_Draw(il, 0, c.dc, 8, 8, ILD_TRANSPARENT));
        EXPECT_EQ(GetPixel(c.dc, 9, 9), white); // the keyed corner shows what was there
        EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(c.dc, 4, 4), white); // outside the image: untouched
    }
    {
        Canvas c(white);
        ImageList_SetBkColor(il, RGB(0, 0, 0));
        EXPECT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL));
        EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 0, 0)); // masked part in the background colour
        EXPECT_TRUE(ImageList_Draw(il, 0, c.dc, 16, 16, ILD_TRANSPARENT));
        EXPECT_EQ(GetPixel(c.dc, 17, 17), white); // ILD_TRANSPARENT overrides it
        EXPECT_EQ(ImageList_SetBkColor(il, CLR_NONE), RGB(0, 0, 0));
    }
    {
        Canvas c(white);
        EXPECT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_SELECTED));
        COLORREF mixed = GetPixel(c.dc, 10, 10);
        EXPECT_NE(mixed, RGB(255, 0, 0)); // blended with the highlight colour
        EXPECT_LT(GetRValue(mixed), 255);
        EXPECT_GT(GetBValue(mixed), 0);
        EXPECT_EQ(GetPixel(c.dc, 1, 1), white); // the mask still holds
    }
    {
        Canvas c(RGB(0, 255, 0));
        EXPECT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_MASK));
        EXPECT_EQ(GetPixel(c.dc, 1, 1), white);
        EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 0, 0));
    }
    ImageList_Destroy(il);
}

TEST(ImageList, ReplaceAndRemoveKeepTheOthersInOrder)
{
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, 3, 1);
    HBITMAP strip = MakeStrip({ RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255) });
    ASSERT_EQ(ImageList_Add(il, strip, nullptr), 0);
    ASSERT_TRUE(ImageList_Remove(il, 1));
    ASSERT_EQ(ImageList_GetImageCount(il), 2);
    Canvas c(RGB(255, 255, 255));
    ImageList_Draw(il, 1, c.dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 0, 255)); // the third image moved down
    HBITMAP other = MakeStrip({ RGB(10, 20, 30) });
    ASSERT_TRUE(ImageList_Replace(il, 0, other, nullptr));
    ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(10, 20, 30));
    EXPECT_TRUE(ImageList_RemoveAll(il));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    DeleteObject(strip);
    DeleteObject(other);
    ImageList_Destroy(il);
}

TEST(ImageList, BadHandlesIndicesAndBitmapsFailWithoutChange)
{
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
    EXPECT_EQ(ImageList_Create(16, -1, ILC_COLOR32, 1, 1), nullptr);

    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP strip = MakeStrip({ RGB(1, 2, 3) });
    ASSERT_EQ(ImageList_Add(il, strip, nullptr), 0);
    Canvas c(RGB(255, 255, 255));
    EXPECT_FALSE(ImageList_Draw(il, 1, c.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(il, -1, c.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(il, 5));
    EXPECT_FALSE(ImageList_Replace(il, 3, strip, nullptr));
    EXPECT_EQ(ImageList_Add(il, nullptr, nullptr), -1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP narrow = CreateCompatibleBitmap(dc, 8, 16); // narrower than one image
    EXPECT_EQ(ImageList_Add(il, narrow, nullptr), -1);
    EXPECT_EQ(ImageList_GetImageCount(il), 1);

    ASSERT_TRUE(ImageList_Destroy(il));
    // A destroyed list is a dead handle: every call fails, none follows it.
    EXPECT_FALSE(ImageList_Destroy(il));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    EXPECT_EQ(ImageList_Add(il, strip, nullptr), -1);
    EXPECT_FALSE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL));
    int cx = 0, cy = 0;
    EXPECT_FALSE(ImageList_GetIconSize(il, &cx, &cy));
    DeleteObject(narrow);
    DeleteDC(dc);
    DeleteObject(strip);
}

} // namespace
