// platform/imaging/kit_bitmap.cpp
//
// The bitmap record: lifetime, DIB exchange, row and pixel access, palettes, colour counts
// and the histogram, plus the row conversions every other kit file converts through (any
// depth to B, G, R, A bytes and back). Fill and inversion are operations of the table
// (kit_operations.cpp) with their row kernels here. Depth changes are in kit_color.cpp,
// geometry in kit_geometry.cpp.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/internal/kit_operation_model.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdlib>

namespace glimmora::kit {

// Manages the picture record from header to pixels and converts its rows. KitInitBitmap fills in a
// header, KitAllocateBitmap gives it zeroed storage and KitFreeBitmap releases that; functions
// that replace a record's pixels free the old ones first, so they need an initialised or zeroed
// record. Rows are addressed through RowPtr, which hides whether the picture is stored top-down or
// bottom-up. Conversions meet in RowToBgra and BgraToRow, with PaletteMatcher choosing indices.
// Fill and invert only prepare a kernel here, which ApplyOperation runs over the rows.
size_t StrideFor(LONG width, int bits)
{
    // Also keeps the arithmetic below small: at most 262140 pixels of 32 bits. The 0 stands for a
    // refused size, and callers test for it.
    if (width <= 0 || width > kMaxSide || bits <= 0 || bits > 32)
        return 0;
    // Rounds the bits up to whole 32-bit words, the row alignment of a DIB. Ten pixels of 24 bits
    // are 240 bits; (240 + 31) / 32 is 8 words, so 32 bytes, two of them padding.
    return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
}

bool IsIndexedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8;
}

// Rounds up to the next depth the kit stores, so 2 becomes 4 and 15 becomes 16; 0, negative values
// and anything above 32 give 0. A depth is a stored one exactly when it comes back unchanged,
// which is how KitAllocateBitmap tests it.
int RoundDepth(int bits)
{
    if (bits == 1)
        return 1;
    if (bits >= 2 && bits <= 4)
        return 4;
    if (bits >= 5 && bits <= 8)
        return 8;
    if (bits >= 9 && bits <= 16)
        return 16;
    if (bits >= 17 && bits <= 24)
        return 24;
    if (bits >= 25 && bits <= 32)
        return 32;
    return 0;
}

void FillGreyPalette(RGBQUAD* palette, int count)
{
    for (int i = 0; i < count; ++i) {
        // Adding half the divisor rounds to the nearest level. With 16 entries, entry 1 is (255 +
        // 7) / 15 = 17 and entry 15 is 255. A single entry becomes black, which avoids dividing by
        // zero.
        BYTE v = count > 1 ? BYTE((255 * i + (count - 1) / 2) / (count - 1)) : 0;
        palette[i] = RGBQUAD { v, v, v, 0 };
    }
}

bool IsGreyRamp(const RGBQUAD* palette, int count)
{
    // Room for the largest palette, so count must not exceed 256. The reserved byte of the entries
    // takes no part in the comparison.
    RGBQUAD ramp[256];
    FillGreyPalette(ramp, count);
    for (int i = 0; i < count; ++i)
        if (palette[i].rgbBlue != ramp[i].rgbBlue || palette[i].rgbGreen != ramp[i].rgbGreen
            || palette[i].rgbRed != ramp[i].rgbRed)
            return false;
    return true;
}

// The leftmost pixel sits in the highest bits of its byte. Any depth other than 8 and 4 is read as
// 1 bit, so callers pass indexed depths only.
void UnpackIndices(const BYTE* src, BYTE* dst, LONG width, int bits)
{
    if (bits == 8) {
        std::memcpy(dst, src, size_t(width));
    } else if (bits == 4) {
        for (LONG x = 0; x < width; ++x)
            dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
    } else {
        // Pixel 10 is in byte 1 (10 >> 3) and is shifted down by 7 - 2 = 5 places.
        for (LONG x = 0; x < width; ++x)
            dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Inverse of UnpackIndices. It writes only the bytes that hold pixels, so the padding at the end
// of a stored row keeps its contents, and index bits above the depth are cut off.
void PackIndices(const BYTE* src, BYTE* dst, LONG width, int bits)
{
    if (bits == 8) {
        std::memcpy(dst, src, size_t(width));
    } else if (bits == 4) {
        for (LONG x = 0; x < width; x += 2) {
            BYTE hi = src[x] & 0x0F;
            // With an odd width the last byte has only one pixel, and its low half is set to 0.
            // Five pixels fill three bytes.
            BYTE lo = (x + 1 < width) ? (src[x + 1] & 0x0F) : 0;
            dst[x >> 1] = BYTE(hi << 4 | lo);
        }
    } else {
        for (LONG x = 0; x < width; x += 8) {
            BYTE v = 0;
            for (int k = 0; k < 8 && x + k < width; ++k)
                v |= BYTE((src[x + k] & 1) << (7 - k));
            dst[x >> 3] = v;
        }
    }
}

// Keeps the pointer, not a copy, so the palette must outlive the matcher and stay unchanged while
// it is used. At least one entry is read even when count is 0, as it is for pictures without a
// palette.
PaletteMatcher::PaletteMatcher(const RGBQUAD* palette, int count)
    : m_palette(palette)
    , m_count(std::max(count, 1))
{
    // Colours of the palette itself always map to their own entry (the first of equals), so
    // a picture that fits its palette keeps every pixel.
    for (int i = m_count - 1; i >= 0; --i)
        m_exact[uint32_t(palette[i].rgbBlue) | uint32_t(palette[i].rgbGreen) << 8
            | uint32_t(palette[i].rgbRed) << 16]
            = i;
}

// Tries the exact colours first, then the remembered answer for the colour's bin, and searches the
// palette only when both fail. A search writes to the cache, so threads must not share a matcher
// without a lock.
int PaletteMatcher::Match(BYTE b, BYTE g, BYTE r)
{
    auto it = m_exact.find(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16);
    if (it != m_exact.end())
        return it->second;
    // Drops the two low bits of each channel and packs the rest into 18 bits. Blue 200, green 100
    // and red 50 give 50, 25 and 12, so bin 50 + 25 * 64 + 12 * 4096 = 50802.
    size_t bin = size_t(b >> 2) | size_t(g >> 2) << 6 | size_t(r >> 2) << 12;
    if (m_cache.empty())
        m_cache.assign(size_t(1) << 18, -1); // only pictures with colours off the palette pay
    if (m_cache[bin] >= 0)
        return m_cache[bin];
    // Nearest to the bin's centre, so the answer does not depend on which colour came first.
    int cb = (b & ~3) + 2, cg = (g & ~3) + 2, cr = (r & ~3) + 2;
    int best = 0;
    // Larger than any possible distance, which stays below 200000, so the first entry is always
    // taken as a start.
    int bestDistance = 1 << 30;
    for (int i = 0; i < m_count; ++i) {
        int db = int(m_palette[i].rgbBlue) - cb;
        int dg = int(m_palette[i].rgbGreen) - cg;
        int dr = int(m_palette[i].rgbRed) - cr;
        int d = db * db + dg * dg + dr * dr;
        // The strict comparison leaves a tie with the lower index.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    m_cache[bin] = int16_t(best);
    return best;
}

// Takes a row as stored and fills 4 * Width bytes, which the caller must provide. Only the header
// of b is consulted, never its pixel data, so src may lie outside the bitmap.
void RowToBgra(const KitBitmap* b, const BYTE* src, BYTE* bgra)
{
    const LONG w = b->Width;
    switch (b->BitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        // One scratch row per thread: this runs once per row of every conversion.
        static thread_local std::vector<BYTE> idx;
        // The vector keeps its capacity between calls, so after the widest row on a thread no
        // further allocation is needed.
        idx.resize(size_t(w));
        UnpackIndices(src, idx.data(), w, b->BitsPerPixel);
        const RGBQUAD* pal = b->Palette;
        for (LONG x = 0; x < w; ++x) {
            const RGBQUAD& q = pal[idx[size_t(x)]];
            bgra[4 * x] = q.rgbBlue;
            bgra[4 * x + 1] = q.rgbGreen;
            bgra[4 * x + 2] = q.rgbRed;
            bgra[4 * x + 3] = 255;
        }
        break;
    }
    case 16:
        for (LONG x = 0; x < w; ++x) {
            // Put together byte by byte, low byte first, so neither alignment nor the machine's
            // byte order matters.
            unsigned v = unsigned(src[2 * x]) | unsigned(src[2 * x + 1]) << 8;
            unsigned bl = v & 31, gr = (v >> 5) & 31, rd = (v >> 10) & 31;
            // Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31
            // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
            bgra[4 * x] = BYTE(bl << 3 | bl >> 2);
            bgra[4 * x + 1] = BYTE(gr << 3 | gr >> 2);
            bgra[4 * x + 2] = BYTE(rd << 3 | rd >> 2);
            bgra[4 * x + 3] = 255;
        }
        break;
    case 24:
        if (b->Order == KIT_ORDER_RGB) {
            for (LONG x = 0; x < w; ++x) {
                bgra[4 * x] = src[3 * x + 2];
                bgra[4 * x + 1] = src[3 * x + 1];
                bgra[4 * x + 2] = src[3 * x];
                bgra[4 * x + 3] = 255;
            }
        } else {
            for (LONG x = 0; x < w; ++x) {
                bgra[4 * x] = src[3 * x];
                bgra[4 * x + 1] = src[3 * x + 1];
                bgra[4 * x + 2] = src[3 * x + 2];
                bgra[4 * x + 3] = 255;
            }
        }
        break;
    case 32: {
        const bool rgb = b->Order == KIT_ORDER_RGB;
        const bool alpha = b->HasAlpha;
        for (LONG x = 0; x < w; ++x) {
            bgra[4 * x] = src[4 * x + (rgb ? 2 : 0)];
            bgra[4 * x + 1] = src[4 * x + 1];
            bgra[4 * x + 2] = src[4 * x + (rgb ? 0 : 2)];
            // Without HasAlpha the fourth byte is only filler, so it is reported as opaque
            // whatever it holds.
            bgra[4 * x + 3] = alpha ? src[4 * x + 3] : 255;
        }
        break;
    }
    default:
        // An unknown depth gives a defined row of zeros instead of leaving the caller's buffer as
        // it was.
        std::memset(bgra, 0, size_t(w) * 4);
    }
}

// Inverse of RowToBgra for one row. The matcher is used for indexed depths alone, so it may be
// null for the others; padding bytes are not touched.
void BgraToRow(const KitBitmap* b, const BYTE* bgra, BYTE* dst, PaletteMatcher* matcher)
{
    const LONG w = b->Width;
    switch (b->BitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        // One scratch row per thread: this runs once per row of every conversion.
        static thread_local std::vector<BYTE> idx;
        idx.resize(size_t(w));
        for (LONG x = 0; x < w; ++x)
            idx[size_t(x)] = BYTE(matcher->Match(bgra[4 * x], bgra[4 * x + 1], bgra[4 * x + 2]));
        PackIndices(idx.data(), dst, w, b->BitsPerPixel);
        break;
    }
    case 16:
        for (LONG x = 0; x < w; ++x) {
            // Keeps the top five bits of each channel. This undoes the widening in RowToBgra
            // exactly, since 132 >> 3 is 16 again, and leaves the unused top bit 0.
            unsigned v = unsigned(bgra[4 * x] >> 3) | unsigned(bgra[4 * x + 1] >> 3) << 5
                | unsigned(bgra[4 * x + 2] >> 3) << 10;
            dst[2 * x] = BYTE(v);
            dst[2 * x + 1] = BYTE(v >> 8);
        }
        break;
    case 24: {
        // Position of red in the pixel; blue is at 2 - r. For RGB order r is 0 and blue goes to
        // byte 2, for BGR it is the other way round.
        const int r = b->Order == KIT_ORDER_RGB ? 0 : 2;
        for (LONG x = 0; x < w; ++x) {
            dst[3 * x + (2 - r)] = bgra[4 * x];
            dst[3 * x + 1] = bgra[4 * x + 1];
            dst[3 * x + r] = bgra[4 * x + 2];
        }
        break;
    }
    case 32: {
        const int r = b->Order == KIT_ORDER_RGB ? 0 : 2;
        for (LONG x = 0; x < w; ++x) {
            dst[4 * x + (2 - r)] = bgra[4 * x];
            dst[4 * x + 1] = bgra[4 * x + 1];
            dst[4 * x + r] = bgra[4 * x + 2];
            // The filler is stored as 0 when the picture carries no alpha, though RowToBgra reads
            // it back as 255.
            dst[4 * x + 3] = b->HasAlpha ? bgra[4 * x + 3] : 0;
        }
        break;
    }
    default:
        break;
    }
}

// Changes the bytes only; Order keeps its value, so a caller that wants the record to describe the
// new layout sets it as well. Indexed and 16-bit pictures are left alone.
void SwapRedBlue(KitBitmap* b)
{
    const int bpp = b->BitsPerPixel / 8;
    if (bpp < 3)
        return;
    for (LONG y = 0; y < b->Height; ++y) {
        // Walks the rows in stored order, because each one is treated alike whichever way up the
        // picture is.
        BYTE* p = b->Data + size_t(y) * size_t(b->BytesPerLine);
        for (LONG x = 0; x < b->Width; ++x)
            std::swap(p[bpp * x], p[bpp * x + 2]);
    }
}

// dst must not own pixels when this is called, since creating the new record overwrites it without
// freeing. Addressing both sides by picture row turns a bottom-up source into a top-left result.
int ToBgraBitmap(const KitBitmap* src, KitBitmap* dst)
{
    int rc = KitCreateBitmap(dst, KIT_MEMORY_CONVENTIONAL, src->Width, src->Height, 32,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    // Creation cleared these fields, so they can only be carried over after it.
    dst->HasAlpha = src->HasAlpha;
    dst->XResolution = src->XResolution;
    dst->YResolution = src->YResolution;
    for (LONG y = 0; y < src->Height; ++y)
        RowToBgra(src, RowPtr(src, y), RowPtr(dst, y));
    return KIT_SUCCESS;
}

LONG DpiFromMetres(LONG perMetre)
{
    // An inch is 0.0254 m, and half the divisor is added to round. 2835 per metre gives (720090 +
    // 5000) / 10000 = 72; the long long factor keeps the product from overflowing. Zero or
    // negative input means no resolution and gives 0.
    return perMetre > 0 ? LONG((perMetre * 254LL + 5000) / 10000) : 0;
}
LONG MetresFromDpi(LONG dpi)
{
    // The reverse rounding: 72 dpi gives (720000 + 127) / 254 = 2835, which DpiFromMetres turns
    // back into 72.
    return dpi > 0 ? LONG((dpi * 10000LL + 127) / 254) : 0;
}

// --- Operations of the table: fill and invert ----------------------------------------------------

namespace {

// Every stored row (padding included) becomes one row made once.
struct FillRow final : RowKernel {
    std::vector<BYTE> row;
    // Converts a one-colour row through BgraToRow, so every depth and byte order gets its own form
    // of the colour. The row has the full stride, with zeros in the padding.
    FillRow(const KitBitmap* b, COLORREF color)
        : row(size_t(b->BytesPerLine), 0)
    {
        std::vector<BYTE> bgra(size_t(b->Width) * 4);
        for (size_t x = 0; x < size_t(b->Width); ++x) {
            // A COLORREF has red in its lowest byte and blue in its third, the reverse of the
            // working row.
            bgra[4 * x] = BYTE(color >> 16);
            bgra[4 * x + 1] = BYTE(color >> 8);
            bgra[4 * x + 2] = BYTE(color);
            bgra[4 * x + 3] = 255;
        }
        PaletteMatcher matcher(b->Palette, b->Colors);
        BgraToRow(b, bgra.data(), row.data(), &matcher);
    }
    void Row(const KitBitmap&, BYTE* d, LONG) override { std::memcpy(d, row.data(), row.size()); }
};

// The kernel is built from the bitmap's present width, depth and palette, so these must not change
// before its rows run.
int PrepareFill(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = std::make_unique<FillRow>(b, COLORREF(v[0]));
    return KIT_SUCCESS;
}

// Indexed pictures invert their palette and keep their indices.
struct InvertPalette final : RowKernel {
    // Runs once for the operation, which matters because a second pass would restore the old
    // colours.
    void Begin(KitBitmap* b) override
    {
        for (int i = 0; i < (1 << b->BitsPerPixel); ++i) {
            RGBQUAD& q = b->Palette[i];
            q.rgbBlue = BYTE(255 - q.rgbBlue);
            q.rgbGreen = BYTE(255 - q.rgbGreen);
            q.rgbRed = BYTE(255 - q.rgbRed);
        }
    }
    void Row(const KitBitmap&, BYTE*, LONG) override { }
};

// Pixels of N bytes: the colour bits flip, the fourth byte of 32 bits and the unused top bit
// of 16 bits stay.
template <int N> struct InvertRow final : RowKernel {
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        BYTE* __restrict p = row;
        // Counts pixel bytes only, so the row padding is not inverted.
        const size_t n = size_t(b.Width) * N;
        if constexpr (N == 2) {
            for (size_t i = 0; i < n; i += 2) {
                p[i] = BYTE(~p[i]);
                // The high byte holds red and the upper two bits of green below the unused bit.
                // Pure red 0x7C00 becomes 0x03FF, which is cyan.
                p[i + 1] = BYTE(p[i + 1] ^ 0x7F);
            }
        } else if constexpr (N == 4) {
            for (size_t i = 0; i < n; i += 4) {
                p[i] = BYTE(~p[i]);
                p[i + 1] = BYTE(~p[i + 1]);
                p[i + 2] = BYTE(~p[i + 2]);
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                p[i] = BYTE(~p[i]);
        }
    }
};

// Picks the kernel by pixel size so that its loop needs no depth test. The default case serves the
// indexed depths.
int PrepareInvert(const KitBitmap* b, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    switch (b->BitsPerPixel) {
    case 16:
        plan->kernel = std::make_unique<InvertRow<2>>();
        break;
    case 24:
        plan->kernel = std::make_unique<InvertRow<3>>();
        break;
    case 32:
        plan->kernel = std::make_unique<InvertRow<4>>();
        break;
    default:
        plan->kernel = std::make_unique<InvertPalette>();
        // All the work is done in Begin, so no row needs to be visited; the usual -1 would call
        // the empty Row for each of them.
        plan->rows = 0;
        break;
    }
    return KIT_SUCCESS;
}

} // namespace

// No Check function: neither operation has a condition that depends on the bitmap and the values
// together.
const KitOperationModel kFillModel = { nullptr, PrepareFill };
const KitOperationModel kInvertModel = { nullptr, PrepareInvert };

} // namespace glimmora::kit

using namespace glimmora::kit;

// --- Lifetime ------------------------------------------------------------------------------------

int KitInitBitmap(KitBitmap* bitmap, LONG width, LONG height, int bitsPerPixel)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    int bits = RoundDepth(bitsPerPixel);
    if (bits == 0)
        return KIT_ERROR_BITS_PER_PIXEL;
    // Clears the record without looking at it, so one that still owns pixels has to be freed first
    // or they are lost.
    std::memset(bitmap, 0, sizeof(*bitmap));
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BitsPerPixel = bits;
    // A width out of range gives 0 here and initialisation still succeeds; the allocation is what
    // refuses it.
    bitmap->BytesPerLine = LONG(StrideFor(width, bits));
    bitmap->Order = KIT_ORDER_BGR;
    bitmap->ViewPerspective = KIT_VIEW_TOP_LEFT;
    bitmap->MemoryKind = KIT_MEMORY_CONVENTIONAL;
    bitmap->Transparent = -1;
    if (IsIndexedDepth(bits)) {
        bitmap->Colors = 1 << bits;
        FillGreyPalette(bitmap->Palette, bitmap->Colors);
    }
    return KIT_SUCCESS;
}

// Answers from the numbers alone, before a record exists. The wide parameters let a size read from
// a file be checked before it is narrowed to LONG.
BOOL KitIsSizeAllowed(LONGLONG width, LONGLONG height, int bitsPerPixel)
{
    const int bits = RoundDepth(bitsPerPixel);
    if (bits == 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return FALSE;
    const size_t stride = StrideFor(LONG(width), bits);
    // Dividing the limit avoids a product that might overflow. At 8 bits, 32768 by 32768 is
    // exactly allowed; one more column makes the stride 32772 and is refused.
    return stride != 0 && stride <= kMaxImageBytes / size_t(height);
}

namespace {
thread_local ULONGLONG g_bytesAllocatedOnThisThread = 0;
// Zero means no limit. Being per thread, a limit set on one thread has no effect on pictures
// allocated by another.
thread_local ULONGLONG g_pictureByteLimitOnThisThread = 0;
}

void KitLimitPictureBytesForTesting(ULONGLONG bytes)
{
    g_pictureByteLimitOnThisThread = bytes;
}

ULONGLONG KitAllocatedBytesForTesting()
{
    // A running total that freeing does not lower. The blocks KitCopyBitmap allocates are not part
    // of it.
    return g_bytesAllocatedOnThisThread;
}

// Gives an initialised header its pixels. The record is written only after the memory has been
// obtained, so after an error it is as it was.
int KitAllocateBitmap(KitBitmap* bitmap, int memoryKind)
{
    if (!bitmap || bitmap->Allocated)
        return KIT_ERROR_INV_BITMAP;
    // Worked out afresh from width and depth; whatever BytesPerLine held before is replaced.
    size_t stride = StrideFor(bitmap->Width, bitmap->BitsPerPixel);
    if (stride == 0 || bitmap->Height <= 0 || bitmap->Height > kMaxSide
        || RoundDepth(bitmap->BitsPerPixel) != bitmap->BitsPerPixel)
        return KIT_ERROR_INV_RANGE;
    if (stride > kMaxImageBytes / size_t(bitmap->Height))
        return KIT_ERROR_INV_RANGE;
    size_t bytes = stride * size_t(bitmap->Height);
    if (g_pictureByteLimitOnThisThread && bytes > g_pictureByteLimitOnThisThread)
        return KIT_ERROR_NO_MEMORY;
    // Zeroed memory makes a new picture black, or index 0 throughout for indexed depths.
    BYTE* data = static_cast<BYTE*>(std::calloc(bytes, 1));
    if (!data)
        return KIT_ERROR_NO_MEMORY;
    g_bytesAllocatedOnThisThread += bytes;
    bitmap->BytesPerLine = LONG(stride);
    bitmap->Data = data;
    bitmap->Size = bytes;
    bitmap->Allocated = TRUE;
    bitmap->MemoryKind = memoryKind ? memoryKind : KIT_MEMORY_CONVENTIONAL;
    return KIT_SUCCESS;
}

int KitCreateBitmap(KitBitmap* bitmap, int memoryKind, LONG width, LONG height, int bitsPerPixel,
    int order, const RGBQUAD* palette, int viewPerspective)
{
    int rc = KitInitBitmap(bitmap, width, height, bitsPerPixel);
    if (rc != KIT_SUCCESS)
        return rc;
    bitmap->Order = order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR;
    // Keeps the two perspective bits; RowPtr tests the one of value 2 to find bottom-up storage.
    bitmap->ViewPerspective = viewPerspective & 3;
    // The caller's palette must have all 2, 16 or 256 entries of the depth. Without one the grey
    // ramp from KitInitBitmap stays.
    if (palette && bitmap->Colors > 0)
        std::memcpy(bitmap->Palette, palette, sizeof(RGBQUAD) * size_t(bitmap->Colors));
    return KitAllocateBitmap(bitmap, memoryKind);
}

namespace {
thread_local LONG g_copiesOnThisThread = 0;
}

LONG KitCopyBitmapCountForTesting()
{
    return g_copiesOnThisThread;
}

// Treats dst as raw memory and does not free what it may own; KitCopyBitmapInto is the form for a
// record already in use.
int KitCopyBitmap(KitBitmap* dst, const KitBitmap* src)
{
    if (!dst || !IsValidBitmap(src))
        return KIT_ERROR_INV_BITMAP;
    BYTE* data = static_cast<BYTE*>(std::malloc(src->Size));
    if (!data)
        return KIT_ERROR_NO_MEMORY;
    std::memcpy(data, src->Data, src->Size);
    // Copies the source's Data pointer too, so the next line has to replace it or both records
    // would own one block.
    std::memcpy(dst, src, sizeof(*dst));
    dst->Data = data;
    ++g_copiesOnThisThread;
    return KIT_SUCCESS;
}

int KitCopyBitmapInto(KitBitmap* dst, const KitBitmap* src)
{
    if (dst == src)
        return IsValidBitmap(src) ? KIT_SUCCESS : KIT_ERROR_INV_BITMAP;
    KitBitmap copy;
    // The copy is finished before the old pixels go, so running out of memory leaves dst intact.
    int rc = KitCopyBitmap(&copy, src);
    if (rc != KIT_SUCCESS)
        return rc;
    KitFreeBitmap(dst);
    *dst = copy;
    return KIT_SUCCESS;
}

int KitMoveBitmap(KitBitmap* dst, KitBitmap* src)
{
    if (!dst || !src)
        return KIT_ERROR_INV_BITMAP;
    // Without this test the pixels would be freed and the record then cleared.
    if (dst == src)
        return KIT_SUCCESS;
    KitFreeBitmap(dst);
    *dst = *src;
    // Ownership has passed to dst; clearing src keeps a later KitFreeBitmap from releasing the
    // same block.
    std::memset(src, 0, sizeof(*src));
    return KIT_SUCCESS;
}

// Leaves the size, depth and palette in place, so the record can be given new storage by
// KitAllocateBitmap. Freeing it a second time does nothing.
void KitFreeBitmap(KitBitmap* bitmap)
{
    if (!bitmap)
        return;
    if (bitmap->Allocated && bitmap->Data)
        std::free(bitmap->Data);
    bitmap->Data = nullptr;
    bitmap->Size = 0;
    bitmap->Allocated = FALSE;
}

// --- DIB exchange ------------------------------------------------------------------------------

HGLOBAL KitConvertToDIB(const KitBitmap* bitmap)
{
    if (!IsValidBitmap(bitmap))
        return nullptr;
    std::vector<BYTE> bytes = DibBytes(bitmap, false, BI_RGB, false);
    if (bytes.empty())
        return nullptr;
    // The handle belongs to the caller from here on. Moveable memory has to be locked to get an
    // address, hence the lock around the copy.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

int KitConvertFromDIB(KitBitmap* bitmap, const void* dib, size_t size)
{
    if (!bitmap || !dib)
        return KIT_ERROR_INV_PARAMETER;
    return DibLoad(static_cast<const BYTE*>(dib), size, bitmap, false, false);
}

// Takes over the handle only on success, when it is freed and must not be used again. On an error
// both the handle and the old picture remain the caller's.
int KitChangeFromDIB(KitBitmap* bitmap, HGLOBAL hDib)
{
    if (!bitmap || !hDib)
        return KIT_ERROR_INV_PARAMETER;
    size_t size = GlobalSize(hDib);
    const void* p = GlobalLock(hDib);
    if (!p)
        return KIT_ERROR_INV_PARAMETER;
    // Loaded into a record of its own, so a DIB that cannot be read does not cost the picture
    // already there.
    KitBitmap made;
    std::memset(&made, 0, sizeof(made));
    int rc = KitConvertFromDIB(&made, p, size);
    GlobalUnlock(hDib);
    if (rc != KIT_SUCCESS)
        return rc;
    KitFreeBitmap(bitmap);
    *bitmap = made;
    GlobalFree(hDib);
    return KIT_SUCCESS;
}

// --- Pixel access ------------------------------------------------------------------------------

int KitAccessBitmap(KitBitmap* bitmap)
{
    // There is nothing to lock or unlock: both calls only report whether the record has usable
    // pixels.
    return IsValidBitmap(bitmap) ? KIT_SUCCESS : KIT_ERROR_INV_BITMAP;
}
int KitReleaseBitmap(KitBitmap* bitmap)
{
    return IsValidBitmap(bitmap) ? KIT_SUCCESS : KIT_ERROR_INV_BITMAP;
}

// Copies raw stored bytes, without conversion, and returns how many; errors come back through the
// same value. The row is counted from the top of the picture.
long KitGetBitmapRow(const KitBitmap* bitmap, BYTE* buffer, LONG row, size_t size, size_t offset)
{
    if (!IsValidBitmap(bitmap) || !buffer)
        return KIT_ERROR_INV_BITMAP;
    if (row < 0 || row >= bitmap->Height || offset > size_t(bitmap->BytesPerLine))
        return KIT_ERROR_INV_PARAMETER;
    // Cuts the request at the end of the stored row: with a stride of 32 and an offset of 30, ten
    // bytes become two. An offset equal to the stride is accepted and copies nothing.
    size_t n = std::min(size, size_t(bitmap->BytesPerLine) - offset);
    std::memcpy(buffer, RowPtr(bitmap, row) + offset, n);
    return long(n);
}

long KitPutBitmapRow(KitBitmap* bitmap, const BYTE* buffer, LONG row, size_t size, size_t offset)
{
    if (!IsValidBitmap(bitmap) || !buffer)
        return KIT_ERROR_INV_BITMAP;
    if (row < 0 || row >= bitmap->Height || offset > size_t(bitmap->BytesPerLine))
        return KIT_ERROR_INV_PARAMETER;
    size_t n = std::min(size, size_t(bitmap->BytesPerLine) - offset);
    std::memcpy(RowPtr(bitmap, row) + offset, buffer, n);
    return long(n);
}

long KitGetBitmapRowCol(const KitBitmap* bitmap, BYTE* buffer, LONG row, LONG col, size_t size)
{
    // Below 8 bits a pixel need not begin on a byte boundary, so a column has no byte offset.
    if (!IsValidBitmap(bitmap) || bitmap->BitsPerPixel < 8)
        return KIT_ERROR_INV_BITMAP;
    if (col < 0 || col >= bitmap->Width)
        return KIT_ERROR_INV_PARAMETER;
    return KitGetBitmapRow(
        bitmap, buffer, row, size, size_t(col) * size_t(bitmap->BitsPerPixel / 8));
}

long KitPutBitmapRowCol(KitBitmap* bitmap, const BYTE* buffer, LONG row, LONG col, size_t size)
{
    if (!IsValidBitmap(bitmap) || bitmap->BitsPerPixel < 8)
        return KIT_ERROR_INV_BITMAP;
    if (col < 0 || col >= bitmap->Width)
        return KIT_ERROR_INV_PARAMETER;
    // Stops at the last pixel, so padding is not written. With 10 pixels of 24 bits, column 8
    // leaves room for 6 bytes, although the stride has 8 left.
    size_t bytes = std::min(size, size_t(bitmap->Width - col) * size_t(bitmap->BitsPerPixel / 8));
    return KitPutBitmapRow(
        bitmap, buffer, row, bytes, size_t(col) * size_t(bitmap->BitsPerPixel / 8));
}

// Returns 0 for a bad record or position, which cannot be told apart from black.
COLORREF KitGetPixelColor(const KitBitmap* bitmap, LONG row, LONG col)
{
    if (!IsValidBitmap(bitmap) || row < 0 || row >= bitmap->Height || col < 0
        || col >= bitmap->Width)
        return 0;
    // The one pixel read as RowToBgra reads it, not its whole row: callers walk pictures
    // pixel by pixel (a colour mask of a photograph reads every pixel).
    const BYTE* line = RowPtr(bitmap, row);
    const size_t x = size_t(col);
    const int bits = bitmap->BitsPerPixel;
    if (IsIndexedDepth(bits)) {
        // Bit position counted from the left. At 4 bits, column 5 starts at bit 20: byte 2, shift
        // 8 - 4 - 4 = 0, so the low half.
        const size_t bit = x * size_t(bits);
        const RGBQUAD& q
            = bitmap->Palette[(line[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1)];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (bits == 16) {
        const unsigned v = unsigned(line[2 * x]) | unsigned(line[2 * x + 1]) << 8;
        const auto level = [](unsigned five) { return BYTE(five << 3 | five >> 2); };
        return RGB(level((v >> 10) & 31), level((v >> 5) & 31), level(v & 31));
    }
    if (bits != 24 && bits != 32)
        return 0;
    const BYTE* p = line + x * size_t(bits / 8);
    const bool rgb = bitmap->Order == KIT_ORDER_RGB;
    return RGB(p[rgb ? 0 : 2], p[1], p[rgb ? 2 : 0]);
}

int KitPutPixelColor(KitBitmap* bitmap, LONG row, LONG col, COLORREF color)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (row < 0 || row >= bitmap->Height || col < 0 || col >= bitmap->Width)
        return KIT_ERROR_INV_PARAMETER;
    // The one pixel written as BgraToRow writes it (an opaque colour). The rest of the row
    // is left as it lies: converting it back and forth would cost a row per pixel and move
    // indices of repeated palette colours to the first of them.
    BYTE* line = RowPtr(bitmap, row);
    const size_t x = size_t(col);
    const int bits = bitmap->BitsPerPixel;
    const BYTE red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
    if (IsIndexedDepth(bits)) {
        // Built anew for every call, palette map included, so filling large areas of an indexed
        // picture is quicker by whole rows.
        PaletteMatcher matcher(bitmap->Palette, bitmap->Colors);
        const size_t bit = x * size_t(bits);
        const int shift = 8 - bits - int(bit % 8);
        const unsigned mask = unsigned((1 << bits) - 1) << shift;
        const unsigned index = unsigned(matcher.Match(blue, green, red)) << shift;
        // Replaces only this pixel's bits; the other pixels of the byte come through the inverted
        // mask.
        line[bit / 8] = BYTE((line[bit / 8] & ~mask) | (index & mask));
    } else if (bits == 16) {
        const unsigned v
            = unsigned(blue >> 3) | unsigned(green >> 3) << 5 | unsigned(red >> 3) << 10;
        line[2 * x] = BYTE(v);
        line[2 * x + 1] = BYTE(v >> 8);
    } else if (bits == 24 || bits == 32) {
        BYTE* p = line + x * size_t(bits / 8);
        const bool rgb = bitmap->Order == KIT_ORDER_RGB;
        p[rgb ? 0 : 2] = red;
        p[1] = green;
        p[rgb ? 2 : 0] = blue;
        if (bits == 32)
            p[3] = bitmap->HasAlpha ? 255 : 0;
    }
    return KIT_SUCCESS;
}

int KitFillBitmap(KitBitmap* bitmap, COLORREF color)
{
    // The table is searched once and the reference kept for later calls.
    static const KitOperation& op = OperationNamed("fill");
    // Drops the top byte of the COLORREF, which holds no colour.
    const long values[] = { long(color & 0xFFFFFF) };
    return ApplyOperation(op, bitmap, values);
}

// --- Palettes ----------------------------------------------------------------------------------

int KitGetBitmapColors(const KitBitmap* bitmap, int first, int count, RGBQUAD* palette)
{
    if (!bitmap || !palette)
        return KIT_ERROR_INV_BITMAP;
    // The bound comes from the depth, not from Colors. Depths without a palette have 0 entries, so
    // only an empty request passes.
    int entries = IsIndexedDepth(bitmap->BitsPerPixel) ? 1 << bitmap->BitsPerPixel : 0;
    if (first < 0 || count < 0 || first + count > entries)
        return KIT_ERROR_INV_PARAMETER;
    std::memcpy(palette, bitmap->Palette + first, sizeof(RGBQUAD) * size_t(count));
    return KIT_SUCCESS;
}

int KitPutBitmapColors(KitBitmap* bitmap, int first, int count, const RGBQUAD* palette)
{
    // Needs no pixels, so a palette can be set on a record that is initialised but not yet
    // allocated.
    if (!bitmap || !palette)
        return KIT_ERROR_INV_BITMAP;
    int entries = IsIndexedDepth(bitmap->BitsPerPixel) ? 1 << bitmap->BitsPerPixel : 0;
    if (first < 0 || count < 0 || first + count > entries)
        return KIT_ERROR_INV_PARAMETER;
    std::memcpy(bitmap->Palette + first, palette, sizeof(RGBQUAD) * size_t(count));
    return KIT_SUCCESS;
}

int KitGetColorCount(const KitBitmap* bitmap, UINT* count)
{
    if (!IsValidBitmap(bitmap) || !count)
        return KIT_ERROR_INV_BITMAP;
    // One bit for each 24-bit colour, 2 MiB in all whatever the picture's size. Key 65 is bit 1 of
    // word 1.
    std::vector<uint64_t> seen((size_t(1) << 24) / 64, 0);
    std::vector<BYTE> bgra(size_t(bitmap->Width) * 4);
    UINT n = 0;
    for (LONG y = 0; y < bitmap->Height; ++y) {
        RowToBgra(bitmap, RowPtr(bitmap, y), bgra.data());
        for (LONG x = 0; x < bitmap->Width; ++x) {
            const BYTE* p = &bgra[size_t(x) * 4];
            // Alpha is left out, so pixels that differ only in transparency count as one colour.
            uint32_t key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            uint64_t bit = uint64_t(1) << (key & 63);
            if (!(seen[key >> 6] & bit)) {
                seen[key >> 6] |= bit;
                ++n;
            }
        }
    }
    *count = n;
    return KIT_SUCCESS;
}

// --- Processing --------------------------------------------------------------------------------

namespace {

// One channel's levels (or the grey level) counted band by band, the bands' counts added up.
struct HistogramRows final : RowKernel {
    int channel;
    DWORD counts[256] = {};
    std::vector<BYTE> bgra;
    explicit HistogramRows(int c)
        : channel(c)
    {
    }
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        bgra.resize(size_t(b.Width) * 4);
        RowToBgra(&b, row, bgra.data());
        const BYTE* p = bgra.data();
        const LONG w = b.Width;
        switch (channel) {
        case KIT_CHANNEL_RED:
        case KIT_CHANNEL_GREEN:
        case KIT_CHANNEL_BLUE: {
            const int at = channel == KIT_CHANNEL_RED ? 2 : channel == KIT_CHANNEL_GREEN ? 1 : 0;
            for (LONG x = 0; x < w; ++x)
                ++counts[p[size_t(x) * 4 + size_t(at)]];
            break;
        }
        default:
            for (LONG x = 0; x < w; ++x, p += 4)
                ++counts[(p[2] * 77u + p[1] * 150u + p[0] * 29u + 128u) >> 8];
        }
    }
    std::unique_ptr<RowKernel> Fork() const override
    {
        // Starts with empty counts. A copy would carry along what this kernel has counted, and
        // Join would add it twice.
        return std::make_unique<HistogramRows>(channel);
    }
    void Join(RowKernel& fork) override
    {
        // The cast holds because the forks joined here come from Fork above.
        const auto& other = static_cast<const HistogramRows&>(fork);
        for (size_t i = 0; i < 256; ++i)
            counts[i] += other.counts[i];
    }
};

} // namespace

int KitGetBitmapHistogram(const KitBitmap* bitmap, DWORD counts[256], int channel)
{
    if (!IsValidBitmap(bitmap) || !counts)
        return KIT_ERROR_INV_BITMAP;
    if (channel < KIT_CHANNEL_MASTER || channel > KIT_CHANNEL_BLUE)
        return KIT_ERROR_INV_PARAMETER;
    HistogramRows rows(channel);
    ReadRows(rows, *bitmap);
    std::copy(rows.counts, rows.counts + 256, counts);
    return KIT_SUCCESS;
}

int KitInvertBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("invert");
    // The operation takes no values, so there is no array to pass.
    return ApplyOperation(op, bitmap, nullptr);
}
