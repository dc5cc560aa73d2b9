// imagefile/image_signature.cpp
#include "imagefile/image_signature.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/internal/image_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using U64 = unsigned long long;
constexpr WORD kDefaultGrid = 32;
// Lies above what the cell comparisons can give: 255 for plain differences and about 1020 for the
// brightness form, whose means are held to 15..240. std::min against it therefore leaves a real
// distance alone.
constexpr WORD kRefused = 65535;

WORD RootOf(U64 sum, U64 count, bool roundToNearest)
{
    const U64 quotient = (sum + count / 2) / count;
    double root = std::floor(std::sqrt(static_cast<double>(quotient)));
    if (roundToNearest)
        root = std::floor(std::sqrt(static_cast<double>(quotient)) + 0.5);
    return static_cast<WORD>(std::min(root, 65535.0));
}

bool UsableDepth(const KitBitmap* bitmap)
{
    const int bits = bitmap->BitsPerPixel;
    if (bits >= 1 && bits <= 8)
        return true;
    // The walk in CreateImageSignature tells two channel orders apart at 16 bits, so another Order
    // value is refused here instead of being read with red and blue in doubt.
    if (bits == 16)
        return bitmap->Order == 0 || bitmap->Order == 1;
    return bits == 24 || bits == 32;
}

// Band distance. Horizontal: t's column x against s's column start + x * n / columns.
// Vertical: t's row y against s's row start + y * n / rows, with a rounded root.
WORD BandDistance(const ImageSignature& s, const ImageSignature& t, int n, bool vertical)
{
    const int columns = s.columns, rows = s.rows;
    const int span = vertical ? rows : columns;
    if (n <= 0 || n >= span)
        return kRefused;
    const U64 N = static_cast<U64>(columns) * rows;
    // The band is tried at the near edge, in the middle and at the far edge: n = 24 of 32 starts
    // at 0, 4 and 8.
    const int starts[] = { 0, (span - n) / 2, span - n };
    WORD best = kRefused;
    for (int i = 0; i < 3; ++i) {
        // With n one less than the span, the middle start (32 - 31) / 2 is 0 again and would
        // repeat the first pass.
        if (i == 1 && starts[i] == 0)
            continue;
        U64 S = 0;
        for (int y = 0; y < rows; ++y) {
            // Stretches the n cells of the band over the whole target. For start 4 and n = 24 of
            // 32, y = 31 reads row 4 + 31 * 24 / 32 = 27, the band's last, so the index stays
            // inside the grid.
            const int sy = vertical ? starts[i] + y * n / rows : y;
            for (int x = 0; x < columns; ++x) {
                const int sx = vertical ? x : starts[i] + x * n / columns;
                const int d = t.Cell(x, y) - s.Cell(sx, sy);
                S += static_cast<U64>(d * d);
            }
        }
        best = std::min(best, RootOf(S, N, vertical));
        if (best == 0)
            return 0;
    }
    return best;
}

} // namespace

ImageSignature::ImageSignature(WORD gridColumns, WORD gridRows)
    : columns(gridColumns ? gridColumns : kDefaultGrid)
    , rows(gridRows ? gridRows : kDefaultGrid)
    , sourceWidth(0)
    , sourceHeight(0)
    , mean(0)
{
}

// Sums the three channels per grid cell in one walk over the rows, then turns the sums into
// weighted luminance. On success the caller owns the signature and frees it with
// FreeImageSignature.
int CreateImageSignature(const KitBitmap* bitmap, ImageSignature** out)
{
    if (!out)
        return -2;
    *out = nullptr;
    if (!bitmap || !bitmap->Data)
        return -2;
    auto signature = std::make_unique<ImageSignature>();
    const LONG W = bitmap->Width, H = bitmap->Height;
    const int columns = signature->columns, rows = signature->rows;
    // The pixel limit also keeps the DWORD sums from overflowing: even with all pixels in one
    // cell, 16777216 * 255 = 4278190080 still fits in 32 bits. A picture at least as large as the
    // grid gives each cell a pixel when the walk completes.
    if (W <= 0 || H <= 0 || static_cast<U64>(W) * static_cast<U64>(H) > 16777216ull || W < columns
        || H < rows || !UsableDepth(bitmap))
        return -2;
    signature->sourceWidth = static_cast<WORD>(W);
    signature->sourceHeight = static_cast<WORD>(H);

    const int bits = bitmap->BitsPerPixel;
    std::unique_ptr<RGBQUAD[]> palette;
    int paletteCount = 0;
    if (bits <= 8) {
        palette.reset(GetBitmapPalette(bitmap, &paletteCount));
        if (!palette)
            return -2; // no palette to look the pixels up in
    }
    // Bytes of a row padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 * 4 = 16 bytes.
    const size_t packed = (static_cast<size_t>(W) * bits + 31) / 32 * 4;
    const size_t stride
        = (static_cast<size_t>(std::max<LONG>(bitmap->BytesPerLine, 0)) + 3) / 4 * 4;
    // Sized for the larger of the computed row and the bitmap's own row length, so a row of either
    // length fits.
    std::vector<BYTE> row(std::max(packed, stride));

    const size_t cellCount = static_cast<size_t>(columns) * rows;
    std::vector<DWORD> sumR(cellCount), sumG(cellCount), sumB(cellCount), count(cellCount);
    U64 totalR = 0, totalG = 0, totalB = 0, totalCount = 0;
    const bool redFirst = bitmap->Order == 0;
    std::vector<int> cellColumn(static_cast<size_t>(W));
    // Spreads the pixel columns evenly over the cells, computed once for all rows: at width 100, x
    // = 50 falls in cell 16 and x = 99 in cell 31.
    for (LONG x = 0; x < W; ++x)
        cellColumn[x] = static_cast<int>(static_cast<U64>(x) * columns / W);

    // The row reads below stand between this call and KitReleaseBitmap; the break on a short row
    // leaves only the loop, so the release still runs.
    KitAccessBitmap(const_cast<KitBitmap*>(bitmap));
    for (LONG y = 0; y < H; ++y) {
        if (KitGetBitmapRow(bitmap, row.data(), y, packed) != static_cast<long>(packed))
            break;
        const size_t cellRow = static_cast<size_t>(static_cast<U64>(y) * rows / H) * columns;
        for (LONG x = 0; x < W; ++x) {
            int r, g, b;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                const int shift = 8 - bits - static_cast<int>(bit % 8);
                // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half of that byte.
                const int index = (row[bit / 8] >> shift) & ((1 << bits) - 1);
                // An index beyond the palette counts as black instead of reading past its end.
                const RGBQUAD entry = index < paletteCount ? palette[index] : RGBQUAD {};
                r = entry.rgbRed, g = entry.rgbGreen, b = entry.rgbBlue;
            } else if (bits == 16) {
                // Low byte first, three fields of 5 bits; the top bit is ignored. Each field is
                // scaled to 0..255 with rounding, so 16 becomes (16 * 255 + 15) / 31 = 132.
                const int v = row[x * 2] | row[x * 2 + 1] << 8;
                const int low = ((v & 31) * 255 + 15) / 31;
                g = (((v >> 5) & 31) * 255 + 15) / 31;
                const int high = (((v >> 10) & 31) * 255 + 15) / 31;
                r = redFirst ? low : high;
                b = redFirst ? high : low;
            } else {
                const BYTE* p = &row[static_cast<size_t>(x) * (bits / 8)];
                r = redFirst ? p[0] : p[2];
                g = p[1];
                b = redFirst ? p[2] : p[0];
            }
            const size_t cell = cellRow + cellColumn[x];
            sumR[cell] += r;
            sumG[cell] += g;
            sumB[cell] += b;
            ++count[cell];
            totalR += r;
            totalG += g;
            totalB += b;
            ++totalCount;
        }
    }
    KitReleaseBitmap(const_cast<KitBitmap*>(bitmap));

    // The weights add up to 255, so white stays 255 and pure red gives 75. Adding half the divisor
    // rounds to nearest. If no row could be read, the mean stays 0.
    if (totalCount)
        signature->mean = static_cast<WORD>(
            (75 * totalR + 150 * totalG + 30 * totalB + 255 * totalCount / 2) / (255 * totalCount));
    signature->cells.reset(new BYTE[cellCount]);
    for (size_t i = 0; i < cellCount; ++i) {
        // A cell no row reached (the walk ended early) takes the picture's mean.
        if (count[i] == 0) {
            signature->cells[i] = static_cast<BYTE>(signature->mean);
            continue;
        }
        const U64 n = count[i];
        // The sums are widened before weighting, since 150 times a full DWORD sum would overflow
        // 32 bits.
        signature->cells[i]
            = static_cast<BYTE>((75 * static_cast<U64>(sumR[i]) + 150 * static_cast<U64>(sumG[i])
                                    + 30 * static_cast<U64>(sumB[i]) + 255 * n / 2)
                / (255 * n));
    }
    *out = signature.release();
    return 1;
}

// Sizes and mean do not depend on left and right and are copied; only the cells change places,
// column 0 taking column 31 in a 32-wide grid. The caller owns the result.
ImageSignature* CreateMirroredSignature(const ImageSignature* signature)
{
    if (!signature)
        return nullptr;
    auto mirrored = std::make_unique<ImageSignature>(signature->columns, signature->rows);
    mirrored->sourceWidth = signature->sourceWidth;
    mirrored->sourceHeight = signature->sourceHeight;
    mirrored->mean = signature->mean;
    if (signature->cells) {
        const int columns = signature->columns;
        mirrored->cells.reset(new BYTE[static_cast<size_t>(columns) * signature->rows]);
        for (int y = 0; y < signature->rows; ++y) {
            for (int x = 0; x < columns; ++x)
                mirrored->cells[static_cast<size_t>(y) * columns + x]
                    = signature->Cell(columns - 1 - x, y);
        }
    }
    return mirrored.release();
}

int CompareImageSignatures(
    const ImageSignature* a, const ImageSignature* b, WORD* distance, DWORD flags)
{
    if (!distance)
        return -2;
    *distance = kRefused;
    if (!a || !b)
        return -2;
    // The same object is identical to itself, even when it has no cells; this answer comes before
    // the check for them.
    if (a == b) {
        *distance = 0;
        return 1;
    }
    if (!a->cells || !b->cells || a->columns != b->columns || a->rows != b->rows)
        return -2;
    const int columns = a->columns, rows = a->rows;
    const U64 N = static_cast<U64>(columns) * rows;
    WORD result;
    const U64 meanA = a->mean, meanB = b->mean;
    // Very dark or very bright pictures are left to the plain comparison below, and the lower
    // bound keeps the divisor meanA * meanB * N from being 0.
    if ((flags & kSignatureBrightness) && meanA >= 15 && meanA <= 240 && meanB >= 15
        && meanB <= 240) {
        U64 S = 0;
        for (U64 i = 0; i < N; ++i) {
            // Each cell is scaled by the other picture's mean, so an even change of brightness
            // cancels out: means 100 and 50 with cells 80 and 40 give 50 * 80 - 100 * 40 = 0. The
            // products become signed before subtracting, as an unsigned difference would wrap.
            const long long d = static_cast<long long>(meanB * a->cells[i])
                - static_cast<long long>(meanA * b->cells[i]);
            S += static_cast<U64>(d * d);
        }
        // Dividing by both means takes the scaling out again, which keeps the result comparable
        // with the plain distance.
        result = RootOf(S, meanA * meanB * N, false);
    } else {
        U64 S = 0;
        for (U64 i = 0; i < N; ++i) {
            const int d = a->cells[i] - b->cells[i];
            S += static_cast<U64>(d * d);
        }
        result = RootOf(S, N, false);
    }

    if ((flags & kSignatureCrop) && result != 0) {
        // Cross products compare the two aspect ratios without dividing. For a of 200 x 100 and b
        // of 100 x 100, P = 10000 and Q = 20000, so a is the wider one.
        const long long P = static_cast<long long>(b->sourceWidth) * a->sourceHeight;
        const long long Q = static_cast<long long>(b->sourceHeight) * a->sourceWidth;
        // a is relatively wider: bands of a's columns match b, bands of b's rows match a.
        const bool aWider = Q >= P;
        const long long small = aWider ? P : Q, large = aWider ? Q : P;
        const ImageSignature& columnSource = aWider ? *a : *b;
        const ImageSignature& columnTarget = aWider ? *b : *a;
        // The share of columns the narrower picture would cover, rounded: 10000 * 32 / 20000 gives
        // 16 of 32. Equal shapes give all columns, as does a zero large, and then no band is
        // tried. The crop steps use std::min, so they can only lower the distance.
        const int c = large ? static_cast<int>((small * columns + large / 2) / large) : columns;
        if (c < columns)
            result = std::min(result, BandDistance(columnSource, columnTarget, c, false));
        if (result != 0) {
            // The opposite reading of the shapes: the taller picture was cropped in height, so
            // source and target trade places and the same ratio applies to rows.
            const int r = large ? static_cast<int>((small * rows + large / 2) / large) : rows;
            if (r < rows)
                result = std::min(result, BandDistance(columnTarget, columnSource, r, true));
        }
    }
    *distance = result;
    return 1;
}

// Releases what CreateImageSignature and CreateMirroredSignature hand out.
int FreeImageSignature(ImageSignature* signature)
{
    if (!signature)
        return -2;
    delete signature;
    return 1;
}
