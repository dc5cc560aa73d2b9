// platform/imaging/kit_color_adjust.cpp
//
// Brightness and contrast are a 256-entry table applied to every colour byte; saturation
// is integer arithmetic around a fixed-point grey level; hue rotates each pixel on the hue
// hexagon. Each walks the palette of an indexed bitmap, or the pixel rows in place with the
// channel offsets of the bitmap's byte order (16-bit rows go through 32-bit working rows).
#include "platform/imaging/kit_color_adjust.h"

#include "platform/imaging/internal/kit_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using glimmora::kit::IsValidBitmap;
using Table = std::array<BYTE, 256>;

// Channel positions in a pixel: blue, green, red.
struct Offsets {
    int b, g, r;
};

// Calls op(pixel, offsets, count) over runs of pixels of `step` bytes: the palette of an
// indexed bitmap, each stored row of a 24 or 32-bit one, converted rows of a 16-bit one.
template <typename Op> int ForEachRun(KitBitmap* bitmap, Op op)
{
    using namespace glimmora::kit;
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    const int bits = bitmap->BitsPerPixel;
    if (IsIndexedDepth(bits)) {
        op(reinterpret_cast<BYTE*>(bitmap->Palette), 4, Offsets { 0, 1, 2 }, size_t(1) << bits);
        return KIT_SUCCESS;
    }
    const size_t width = size_t(bitmap->Width);
    if (bits == 16) {
        std::vector<BYTE> row(width * 4);
        for (LONG y = 0; y < bitmap->Height; ++y) {
            BYTE* stored = bitmap->Data + size_t(y) * size_t(bitmap->BytesPerLine);
            RowToBgra(bitmap, stored, row.data());
            op(row.data(), 4, Offsets { 0, 1, 2 }, width);
            BgraToRow(bitmap, row.data(), stored, nullptr);
        }
        return KIT_SUCCESS;
    }
    if (bits != 24 && bits != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    const Offsets offsets
        = bitmap->Order == KIT_ORDER_RGB ? Offsets { 2, 1, 0 } : Offsets { 0, 1, 2 };
    for (LONG y = 0; y < bitmap->Height; ++y)
        op(bitmap->Data + size_t(y) * size_t(bitmap->BytesPerLine), bits / 8, offsets, width);
    return KIT_SUCCESS;
}

int ApplyTable(KitBitmap* bitmap, const Table& table)
{
    return ForEachRun(bitmap, [&](BYTE* p, int step, Offsets, size_t n) {
        if (step == 3) {
            // Every byte of a 24-bit row is a colour byte: one straight loop.
            for (size_t i = 0; i < n * 3; ++i)
                p[i] = table[p[i]];
            return;
        }
        for (size_t i = 0; i < n; ++i, p += step) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    });
}

inline BYTE Clamp(int v)
{
    return BYTE(std::clamp(v, 0, 255));
}

} // namespace

int KitChangeBitmapBrightness(KitBitmap* bitmap, int change)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (change < -1000 || change > 1000)
        return KIT_ERROR_INV_PARAMETER;
    if (change == 0)
        return KIT_SUCCESS;
    Table table;
    for (int i = 0; i < 256; ++i) {
        table[size_t(i)] = change > 0 ? BYTE(i + (500 + (255 - i) * change) / 1000)
                                      : BYTE((500 + i * (1000 + change)) / 1000);
    }
    return ApplyTable(bitmap, table);
}

int KitChangeBitmapContrast(KitBitmap* bitmap, int change)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (change < -1000 || change > 1000)
        return KIT_ERROR_INV_PARAMETER;
    if (change == 0)
        return KIT_SUCCESS;
    Table table;
    for (int i = 0; i < 256; ++i) {
        if (change == 1000) {
            table[size_t(i)] = i < 128 ? 0 : 255;
            continue;
        }
        double factor = change > 0 ? 1000.0 / (1000 - change) : (1000 + change) / 1000.0;
        table[size_t(i)] = Clamp(int(std::lround(127.5 + (i - 127.5) * factor)));
    }
    return ApplyTable(bitmap, table);
}

int KitChangeBitmapSaturation(KitBitmap* bitmap, int change)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (change < -1000 || change > 1000)
        return KIT_ERROR_INV_PARAMETER;
    if (change == 0)
        return KIT_SUCCESS;
    // Fixed point, 10 bits: k = 1024 keeps the colour, 0 gives the grey, 2048 doubles it.
    const int k = 1024 + change * 1024 / 1000;
    return ForEachRun(bitmap, [&](BYTE* p, int step, Offsets o, size_t n) {
        for (size_t i = 0; i < n; ++i, p += step) {
            int b = p[o.b], g = p[o.g], r = p[o.r];
            int grey = (r * 77 + g * 150 + b * 29 + 128) >> 8;
            p[o.b] = Clamp(grey + (((b - grey) * k + 512) >> 10));
            p[o.g] = Clamp(grey + (((g - grey) * k + 512) >> 10));
            p[o.r] = Clamp(grey + (((r - grey) * k + 512) >> 10));
        }
    });
}

int KitChangeBitmapHue(KitBitmap* bitmap, int angle)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (angle < -360 || angle > 360)
        return KIT_ERROR_INV_PARAMETER;
    const int turn = ((angle % 360) + 360) % 360;
    if (turn == 0)
        return KIT_SUCCESS;
    return ForEachRun(bitmap, [&](BYTE* p, int step, Offsets o, size_t n) {
        for (size_t i = 0; i < n; ++i, p += step) {
            int b = p[o.b], g = p[o.g], r = p[o.r];
            int hi = std::max({ r, g, b }), lo = std::min({ r, g, b });
            int span = hi - lo;
            if (span == 0)
                continue;
            // Hue in sixths of the wheel, 0..6, red at 0, green at 2, blue at 4.
            double h;
            if (hi == r)
                h = double(g - b) / span;
            else if (hi == g)
                h = 2.0 + double(b - r) / span;
            else
                h = 4.0 + double(r - g) / span;
            h += turn / 60.0;
            h = std::fmod(h + 6.0, 6.0);
            int sector = std::min(int(h), 5);
            double f = h - sector;
            int rising = lo + int(std::lround(span * f));
            int falling = hi - int(std::lround(span * f));
            int nr, ng, nb;
            switch (sector) {
            case 0:
                nr = hi, ng = rising, nb = lo;
                break;
            case 1:
                nr = falling, ng = hi, nb = lo;
                break;
            case 2:
                nr = lo, ng = hi, nb = rising;
                break;
            case 3:
                nr = lo, ng = falling, nb = hi;
                break;
            case 4:
                nr = rising, ng = lo, nb = hi;
                break;
            default:
                nr = hi, ng = lo, nb = falling;
                break;
            }
            p[o.r] = BYTE(nr);
            p[o.g] = BYTE(ng);
            p[o.b] = BYTE(nb);
        }
    });
}
