// tests/album/test_thumbnail.h
//
// Small kit bitmaps for thumbnail tests: a gradient of the given size and depth (8-bit
// bitmaps get a grey or a coloured palette).
#pragma once

#include "platform/imaging/kit_bitmap.h"

namespace album_test {

inline KitBitmap* MakeThumbnailBitmap(LONG width, LONG height, int bits = 24, bool grey = true)
{
    auto* bitmap = new KitBitmap {};
    RGBQUAD palette[256] = {};
    for (int i = 0; i < 256; ++i) {
        palette[i].rgbRed = static_cast<BYTE>(i);
        palette[i].rgbGreen = static_cast<BYTE>(grey ? i : 255 - i);
        palette[i].rgbBlue = static_cast<BYTE>(grey ? i : i / 2);
    }
    KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, width, height, bits, KIT_ORDER_BGR,
        bits <= 8 ? palette : nullptr, KIT_VIEW_TOP_LEFT);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const BYTE v = static_cast<BYTE>((x * 255) / (width > 1 ? width - 1 : 1));
            KitPutPixelColor(bitmap, y, x, RGB(v, grey ? v : 0, grey ? v : y * 20));
        }
    }
    return bitmap;
}

} // namespace album_test
