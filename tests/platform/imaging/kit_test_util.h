// tests/platform/imaging/kit_test_util.h
//
// Pictures made by code for the kit's tests: every pixel of an asymmetric picture has a
// colour that tells where it came from, at every depth; and comparisons by colour, so
// pictures of different depths, orders and perspectives compare as seen.
#pragma once

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace glimmora::test {

// Owns a bitmap record for the test's scope.
struct Bitmap {
    KitBitmap b {};
    Bitmap() { std::memset(&b, 0, sizeof(b)); }
    ~Bitmap() { KitFreeBitmap(&b); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    KitBitmap* operator->() { return &b; }
    KitBitmap* get() { return &b; }
};

// The colour at (x, y) of the test pattern for a depth: indexed depths cycle through
// distinct palette entries, 16 bits keep to 5-bit steps.
inline COLORREF PatternColor(int bits, LONG x, LONG y)
{
    if (bits == 1)
        return ((x + 2 * y) % 3 == 0) ? 0xFFFFFF : 0x000000;
    if (bits == 4 || bits == 8) {
        int colours = bits == 4 ? 16 : 256;
        int i = int((x * 7 + y * 3) % colours);
        return RGB((i * 37) & 0xFF, (i * 91 + 20) & 0xFF, (i * 13 + 200) & 0xFF);
    }
    BYTE r = BYTE(x * 16 + 5), g = BYTE(y * 24 + 10), b = BYTE((x * 7 + y * 11) * 3);
    if (bits == 16)
        return RGB(r & 0xF8, g & 0xF8, b & 0xF8);
    return RGB(r, g, b);
}

inline void MakePattern(
    KitBitmap* b, LONG w, LONG h, int bits, int order = KIT_ORDER_BGR, int view = KIT_VIEW_TOP_LEFT)
{
    ASSERT_EQ(
        KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, w, h, bits, order, nullptr, view), KIT_SUCCESS);
    if (bits <= 8) {
        int colours = 1 << bits;
        RGBQUAD pal[256];
        for (int i = 0; i < colours; ++i) {
            COLORREF c = bits == 1
                ? (i ? 0xFFFFFF : 0)
                : RGB((i * 37) & 0xFF, (i * 91 + 20) & 0xFF, (i * 13 + 200) & 0xFF);
            pal[i] = RGBQUAD { GetBValue(c), GetGValue(c), GetRValue(c), 0 };
        }
        ASSERT_EQ(KitPutBitmapColors(b, 0, colours, pal), KIT_SUCCESS);
    }
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            ASSERT_EQ(KitPutPixelColor(b, y, x, PatternColor(bits, x, y)), KIT_SUCCESS);
}

// Largest channel difference between two pictures of the same size (-1 when sizes differ).
inline int MaxDifference(const KitBitmap* a, const KitBitmap* b)
{
    if (a->Width != b->Width || a->Height != b->Height)
        return -1;
    int worst = 0;
    for (LONG y = 0; y < a->Height; ++y)
        for (LONG x = 0; x < a->Width; ++x) {
            COLORREF p = KitGetPixelColor(a, y, x), q = KitGetPixelColor(b, y, x);
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
        }
    return worst;
}

inline double MeanDifference(const KitBitmap* a, const KitBitmap* b)
{
    double sum = 0;
    for (LONG y = 0; y < a->Height; ++y)
        for (LONG x = 0; x < a->Width; ++x) {
            COLORREF p = KitGetPixelColor(a, y, x), q = KitGetPixelColor(b, y, x);
            for (int s = 0; s < 24; s += 8)
                sum += std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
        }
    return sum / (3.0 * a->Width * a->Height);
}

// A smooth colour picture (JPEG-friendly).
inline void MakeSmooth(KitBitmap* b, LONG w, LONG h)
{
    ASSERT_EQ(KitCreateBitmap(
                  b, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = b->Data + size_t(y) * size_t(b->BytesPerLine);
        for (LONG x = 0; x < w; ++x) {
            row[3 * x] = BYTE(x * 255 / std::max<LONG>(w - 1, 1));
            row[3 * x + 1] = BYTE(y * 255 / std::max<LONG>(h - 1, 1));
            row[3 * x + 2] = BYTE(128 + 100 * ((x / 16 + y / 16) % 2 ? 1 : -1) / 2);
        }
    }
}

inline std::vector<BYTE> SaveToMemory(const KitBitmap* b, int format, int bits, int quality = 0)
{
    BYTE* data = nullptr;
    size_t size = 0;
    int rc = KitSaveMemory(&data, &size, b, format, bits, quality, nullptr);
    EXPECT_EQ(rc, KIT_SUCCESS) << "format " << format << " bits " << bits;
    std::vector<BYTE> out(data, data + size);
    KitFreeMemory(data);
    return out;
}

} // namespace glimmora::test
