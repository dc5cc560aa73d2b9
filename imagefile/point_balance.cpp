// imagefile/point_balance.cpp
//
// Luminance weights red 75, green 150, blue 30 (out of 255), so a luminance lies in
// 0..65025. Every product is taken in 64-bit unsigned arithmetic.
#include "imagefile/point_balance.h"

#include "core/imaging_progress.h"
#include "imagefile/internal/image_math.h"

#include <vector>

namespace {

using PointBalanceU64 = unsigned long long;
// Luminance of pure white: the weights add up to 255, so a gray of value v has luminance 255 * v
// and white has 255 * 255.
constexpr PointBalanceU64 kFull = 65025;

struct Reference {
    int r, g, b;
    PointBalanceU64 L; // luminance of the colour
    int dR, dG, dB; // cast shifts
};

Reference MakeReference(COLORREF color)
{
    Reference ref;
    ref.r = GetRValue(color);
    ref.g = GetGValue(color);
    ref.b = GetBValue(color);
    ref.L = 75ull * ref.r + 150ull * ref.g + 30ull * ref.b;
    // Adding 127 rounds to the nearest gray of the same luminance. For (200, 180, 160) L is 46800,
    // the level is 184 and the shifts are -16, +4 and +24; for a gray all three shifts are 0.
    const int level = static_cast<int>((ref.L + 127) / 255);
    ref.dR = level - ref.r;
    ref.dG = level - ref.g;
    ref.dB = level - ref.b;
    return ref;
}

// Takes the wide quotient and cuts it before narrowing, so a result far above 255 cannot wrap into
// a wrong byte.
int PointBalanceClamp(long long v)
{
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

PointBalanceU64 Luminance(int r, int g, int b)
{
    return 75ull * r + 150ull * g + 30ull * b;
}

// Runs pixel(r, g, b) over every pixel, row by row, with the progress reports.
template <typename Pixel> int ForEachPixel(KitBitmap* bitmap, Pixel pixel)
{
    const int bytes = bitmap->BitsPerPixel / 8;
    const size_t rowBytes = static_cast<size_t>(bitmap->Width) * bytes;
    // Offsets of red and blue in a pixel; green is always the middle byte.
    const int red = bitmap->Order == KIT_ORDER_RGB ? 0 : 2;
    const int blue = 2 - red;
    std::vector<BYTE> row(rowBytes);
    const bool progress = HasImagingProgress();
    // Every way out of the loop is a break, so the release below is reached after a cancel or an
    // error too.
    KitAccessBitmap(bitmap);
    int result = 1;
    for (LONG y = 0; y < bitmap->Height; ++y) {
        // Asked before the row is read: a cancel leaves the rows above changed and this one
        // untouched.
        if (progress && y % 16 == 0
            && ReportImagingProgress(imagefile::MulDiv(y, 100, bitmap->Height)) != 1) {
            result = -1;
            break;
        }
        const long read = KitGetBitmapRow(bitmap, row.data(), y, rowBytes);
        // A short count is a failure as well: a negative count is passed on as the kit's code, any
        // other mismatch becomes a file error.
        if (read != static_cast<long>(rowBytes)) {
            result = read < 0 ? static_cast<int>(read) : KIT_ERROR_FILE_READ;
            break;
        }
        // In a 32-bit bitmap the fourth byte is never touched and goes back as it was read.
        for (size_t x = 0; x < rowBytes; x += bytes) {
            int r = row[x + red], g = row[x + 1], b = row[x + blue];
            pixel(r, g, b);
            row[x + red] = static_cast<BYTE>(r);
            row[x + 1] = static_cast<BYTE>(g);
            row[x + blue] = static_cast<BYTE>(b);
        }
        const long written = KitPutBitmapRow(bitmap, row.data(), y, rowBytes);
        if (written != static_cast<long>(rowBytes)) {
            result = written < 0 ? static_cast<int>(written) : KIT_ERROR_FILE_WRITE;
            break;
        }
    }
    KitReleaseBitmap(bitmap);
    return result;
}

bool Accepts(const KitBitmap* bitmap)
{
    return bitmap && (bitmap->BitsPerPixel == 24 || bitmap->BitsPerPixel == 32);
}

void Shift(const Reference& ref, int& r, int& g, int& b)
{
    r = PointBalanceClamp(r + ref.dR);
    g = PointBalanceClamp(g + ref.dG);
    b = PointBalanceClamp(b + ref.dB);
}

} // namespace

int BalanceWhitePoint(KitBitmap* bitmap, COLORREF color, BOOL neutralise)
{
    if (!Accepts(bitmap))
        return -2;
    // The top byte of a COLORREF is no part of the colour and would upset the comparisons below.
    color &= 0xFFFFFF;
    if (color == 0xFFFFFF)
        return 1;
    // With L at 0 every pixel would pass the l >= ref.L test and turn white, so the fill gives
    // that result directly.
    if (color == 0)
        return KitFillBitmap(bitmap, RGB(255, 255, 255)) == KIT_SUCCESS ? 1 : -2;
    const Reference ref = MakeReference(color);
    return ForEachPixel(bitmap, [&](int& r, int& g, int& b) {
        if (neutralise)
            Shift(ref, r, g, b);
        // Measured after the shift, because the shift and its clamping change the pixel's
        // luminance.
        const PointBalanceU64 l = Luminance(r, g, b);
        if (l >= ref.L) {
            r = g = b = 255;
            return;
        }
        // Not zero here: l is below ref.L, which is at most kFull.
        const PointBalanceU64 D = (kFull - l) * ref.L;
        auto map = [&](int X) {
            // Scales luminance by kFull / ref.L and draws the channels towards 255 as l nears
            // ref.L, so the map meets the white branch without a jump. With reference gray 200, a
            // gray of 100 gives 127.5, which D / 2 rounds to 128.
            return PointBalanceClamp(static_cast<long long>(
                (X * kFull * (ref.L - l) + 255 * l * (kFull - ref.L) + D / 2) / D));
        };
        r = map(r);
        g = map(g);
        b = map(b);
    });
}

int BalanceBlackPoint(KitBitmap* bitmap, COLORREF color, BOOL neutralise)
{
    if (!Accepts(bitmap))
        return -2;
    color &= 0xFFFFFF;
    if (color == 0)
        return 1;
    if (color == 0xFFFFFF)
        return KitFillBitmap(bitmap, RGB(0, 0, 0)) == KIT_SUCCESS ? 1 : -2;
    const Reference ref = MakeReference(color);
    return ForEachPixel(bitmap, [&](int& r, int& g, int& b) {
        if (neutralise)
            Shift(ref, r, g, b);
        const PointBalanceU64 l = Luminance(r, g, b);
        if (l <= ref.L) {
            r = g = b = 0;
            return;
        }
        // Not zero: l is above ref.L, so ref.L is also below kFull.
        const PointBalanceU64 D = l * (kFull - ref.L);
        auto map = [&](int X) {
            // One factor for all three channels keeps their ratios, while luminance ref.L goes to
            // 0 and white stays white. With reference gray 50, a gray of 100 becomes 62. A strong
            // channel can pass 255 and is clamped.
            return PointBalanceClamp(static_cast<long long>((X * kFull * (l - ref.L) + D / 2) / D));
        };
        r = map(r);
        g = map(g);
        b = map(b);
    });
}

int BalanceGrayPoint(KitBitmap* bitmap, COLORREF color, BOOL tone, int target)
{
    if (!Accepts(bitmap))
        return -2;
    color &= 0xFFFFFF;
    target = target < 0 ? 0 : target > 255 ? 255 : target;
    const Reference ref = MakeReference(color);
    if (color == RGB(target, target, target))
        return 1;
    // A gray reference has zero shifts, so without the tone step no pixel would change.
    if (!tone && ref.r == ref.g && ref.g == ref.b)
        return 1;
    const PointBalanceU64 L = ref.L;
    const PointBalanceU64 Tn = 255ull * target;
    return ForEachPixel(bitmap, [&](int& r, int& g, int& b) {
        Shift(ref, r, g, b);
        if (!tone || Tn == L)
            return;
        const PointBalanceU64 l = Luminance(r, g, b);
        auto map = [&](int X) -> int {
            const PointBalanceU64 x = static_cast<PointBalanceU64>(X);
            // Brightening, in two pieces that meet where l equals L. Below it luminance is scaled
            // by Tn / L; above it the rest is squeezed so that white stays white. Reference gray
            // 100 with target 128 takes 50 to 64 and 200 to 210.
            if (Tn > L) {
                if (l < L) {
                    const PointBalanceU64 D = (kFull - l) * L;
                    return PointBalanceClamp(static_cast<long long>(
                        (x * (kFull * L - l * Tn) + 255 * l * (Tn - L) + D / 2) / D));
                }
                return PointBalanceClamp(static_cast<long long>(
                    (x * (kFull - Tn) + 255 * (Tn - L) + (kFull - L) / 2) / (kFull - L)));
            }
            // Darkening: L is above Tn here and so not zero, which makes the division valid.
            if (l <= L)
                return PointBalanceClamp(static_cast<long long>((x * Tn + L / 2) / L));
            const PointBalanceU64 E = l * (kFull - L);
            // The bracket stays non-negative, as unsigned arithmetic needs: at l = L it equals Tn
            // * (kFull - L) and it grows with l. Reference gray 100 with target 50 takes 200 to
            // 182.
            return PointBalanceClamp(
                static_cast<long long>((x * (l * (kFull - Tn) - kFull * (L - Tn)) + E / 2) / E));
        };
        r = map(r);
        g = map(g);
        b = map(b);
    });
}
