// tests/platform/win32/gdi/memory_bitmap_test.cpp
//
// The 32-bit memory bitmaps: what the DC draws is in the pixels and what is written into the
// pixels is what the DC copies out, rows top first; making one anew, a size that cannot be
// had, swapping, and every object given back. The top-down header paints rows top first.
#include "platform/win32/gdi/memory_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using glimmora::gdi::MemoryBitmap;

class MemoryBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { m_baseline = glimmora::gdi::LiveObjectCount(); }
    void TearDown() override
    {
        EXPECT_EQ(glimmora::gdi::LiveObjectCount(), m_baseline) << "an object was kept";
    }
    size_t m_baseline = 0;
};

TEST_F(MemoryBitmapTest, TheDcAndThePixelsAreTheSamePicture)
{
    MemoryBitmap bitmap;
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.Bits(), nullptr);
    ASSERT_TRUE(bitmap.Create(5, 3));
    ASSERT_TRUE(bitmap.IsValid());
    ASSERT_NE(bitmap.Bits(), nullptr);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
    for (int i = 0; i < 5 * 3; ++i)
        EXPECT_EQ(bitmap.Bits()[i], 0u) << "zeroed when made, at " << i;

    // Drawn through the DC: the top row's second pixel, 0x00RRGGBB in the pixels.
    EXPECT_NE(SetPixel(bitmap.Dc(), 1, 0, RGB(0x12, 0x34, 0x56)), CLR_INVALID);
    EXPECT_EQ(bitmap.Bits()[1] & 0xFFFFFFu, 0x123456u);
    // Written into the pixels: the last row's first pixel, as the DC reads it.
    bitmap.Bits()[2 * 5] = 0x00ABCDEFu;
    EXPECT_EQ(GetPixel(bitmap.Dc(), 0, 2), RGB(0xAB, 0xCD, 0xEF));

    // What the DC copies out of it.
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(other, 5, 3);
    HGDIOBJ old = SelectObject(other, target);
    EXPECT_TRUE(BitBlt(other, 0, 0, 5, 3, bitmap.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(other, 0, 2), RGB(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(GetPixel(other, 1, 0), RGB(0x12, 0x34, 0x56));
    SelectObject(other, old);
    DeleteObject(target);
    DeleteDC(other);
}

TEST_F(MemoryBitmapTest, MadeAnewFreedAndSwapped)
{
    MemoryBitmap a;
    ASSERT_TRUE(a.Create(4, 4));
    a.Bits()[0] = 0x00FF0000u;
    ASSERT_TRUE(a.Create(2, 6)) << "made anew: the old one goes";
    EXPECT_EQ(a.Width(), 2);
    EXPECT_EQ(a.Height(), 6);
    EXPECT_EQ(a.Bits()[0], 0u);

    // A size that cannot be had leaves nothing, not the picture held before.
    for (const auto& size : { SIZE { 0, 4 }, SIZE { 4, 0 }, SIZE { -3, 4 }, SIZE { 4, -3 } }) {
        ASSERT_TRUE(a.Create(3, 3));
        EXPECT_FALSE(a.Create(size.cx, size.cy)) << size.cx << " x " << size.cy;
        EXPECT_FALSE(a.IsValid());
        EXPECT_EQ(a.Dc(), nullptr);
        EXPECT_EQ(a.Bitmap(), nullptr);
        EXPECT_EQ(a.Bits(), nullptr);
        EXPECT_EQ(a.Width(), 0);
        EXPECT_EQ(a.Height(), 0);
    }

    MemoryBitmap b;
    ASSERT_TRUE(a.Create(3, 2));
    a.Bits()[0] = 0x00010203u;
    b.Swap(a);
    EXPECT_FALSE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(GetPixel(b.Dc(), 0, 0), RGB(1, 2, 3));
    b.Free();
    b.Free(); // twice is fine
    EXPECT_FALSE(b.IsValid());
}

TEST_F(MemoryBitmapTest, TheTopDownHeaderPaintsRowsTopFirst)
{
    const BITMAPINFO info = glimmora::gdi::TopDownBitmapInfo(2, 3);
    EXPECT_EQ(info.bmiHeader.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(info.bmiHeader.biWidth, 2);
    EXPECT_EQ(info.bmiHeader.biHeight, -3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));

    // Each row its own colour, the first one on top, in both painting calls.
    const std::vector<std::uint32_t> rows { 0x00FF0000u, 0x00FF0000u, 0x0000FF00u, 0x0000FF00u,
        0x000000FFu, 0x000000FFu };
    const COLORREF expected[3] = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255) };
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 3));
    ASSERT_EQ(
        SetDIBitsToDevice(bitmap.Dc(), 0, 0, 2, 3, 0, 0, 0, 3, rows.data(), &info, DIB_RGB_COLORS),
        3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(GetPixel(bitmap.Dc(), 1, y), expected[y]) << "SetDIBitsToDevice, row " << y;
    ASSERT_TRUE(bitmap.Create(4, 6));
    ASSERT_GT(StretchDIBits(
                  bitmap.Dc(), 0, 0, 4, 6, 0, 0, 2, 3, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY),
        0);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(GetPixel(bitmap.Dc(), 3, y), expected[y / 2]) << "StretchDIBits, row " << y;
    // The same header makes the bitmap's own kind: a DIB section whose rows come top first.
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(bitmap.Dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    DeleteObject(section);
}

} // namespace
