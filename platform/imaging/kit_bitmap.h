// platform/imaging/kit_bitmap.h
//
// The kit's bitmap record and what is done to it in memory: lifetime, DIB exchange, rows,
// palettes, depth changes, geometry and the small processing operations. Files are in
// kit_file.h. Painting into a device context belongs with the GDI layer and is not here.
//
// Pixel layout: rows of BytesPerLine bytes (a multiple of 4, as in a DIB); 1, 4 and 8 bits
// index the palette (high bits first); 16 bits are 5-5-5 with blue in the low bits; 24 bits
// are three bytes per pixel in `Order`; 32 bits are four with the fourth byte alpha or unused.
// `ViewPerspective` says how the stored rows map to the picture: row 0 of the picture is the
// first stored row (KIT_VIEW_TOP_LEFT) or the last (KIT_VIEW_BOTTOM_LEFT). Every operation
// here takes rows in picture order, whatever the perspective.
//
// Threads: a record belongs to one thread at a time; the kit keeps no state between calls.
#pragma once

#include "platform/imaging/kit_codes.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/kernel/kernel.h"

#include <cstddef>
#include <utility>

constexpr int KIT_ORDER_RGB = 0; // first byte of a 24/32-bit pixel is red
constexpr int KIT_ORDER_BGR = 1; // first byte is blue (DIB order)

constexpr int KIT_VIEW_TOP_LEFT = 0;
constexpr int KIT_VIEW_TOP_RIGHT = 1; // mirrored left to right
constexpr int KIT_VIEW_BOTTOM_LEFT = 2; // DIB order: stored bottom-up
constexpr int KIT_VIEW_BOTTOM_RIGHT = 3;

constexpr int KIT_MEMORY_CONVENTIONAL = 1;

struct KitBitmap {
    LONG Width; // pixels
    LONG Height;
    int BitsPerPixel; // 1, 4, 8, 16, 24 or 32 once allocated
    LONG BytesPerLine; // stride, multiple of 4
    int Order; // KIT_ORDER_*
    int ViewPerspective; // KIT_VIEW_*
    int MemoryKind; // KIT_MEMORY_CONVENTIONAL
    LONG XResolution; // dots per inch, 0 = unknown
    LONG YResolution;
    int Colors; // palette entries in use (2^bits for paletted bitmaps, 0 otherwise)
    RGBQUAD Palette[256];
    BYTE* Data; // Height * BytesPerLine bytes, owned by the record while Allocated
    size_t Size; // bytes at Data
    BOOL Allocated;
    BOOL HasAlpha; // 32-bit pixels carry alpha in the fourth byte
    // Frame fields of animation lists (GIF frames): left/top in the logical screen,
    // delay in milliseconds, background and transparent palette indices, disposal method.
    LONG Left;
    LONG Top;
    DWORD Delay;
    int Background;
    int Transparent; // palette index or -1
    int Disposal;
    BOOL UserInput;
};

// --- Lifetime ----------------------------------------------------------------------------------
// Zeroes the record and sets its header for width x height x bits (bits 1, 4, 8, 16, 24, 32;
// 2..7 round up to 4 or 8); BGR order, top-left perspective, grey palette for indexed depths.
int KitInitBitmap(KitBitmap* bitmap, LONG width, LONG height, int bitsPerPixel);
// Allocates zeroed pixel storage for an initialised record (KIT_ERROR_INV_RANGE when the
// picture would pass 1 GiB or a side is not positive).
int KitAllocateBitmap(KitBitmap* bitmap, int memoryKind);
// For tests: how many bytes of pixels KitAllocateBitmap has allocated on the calling thread.
ULONGLONG KitAllocatedBytesForTesting();
// For fuzzers and tests: pictures of more than `bytes` of pixels allocated on the calling
// thread fail with KIT_ERROR_NO_MEMORY, as on a machine short of memory (0: no limit beyond
// the kit's own). Stored settings may ask for any size; a fuzzer must not spend minutes on one.
void KitLimitPictureBytesForTesting(ULONGLONG bytes);
// TRUE when the kit can hold a picture of width x height x bits (its side and byte limits),
// so a size read from a file can be refused before anything is allocated for it.
BOOL KitIsSizeAllowed(LONGLONG width, LONGLONG height, int bitsPerPixel);
// Init and allocate in one call; palette (2^bits entries) may be null, view is KIT_VIEW_*.
int KitCreateBitmap(KitBitmap* bitmap, int memoryKind, LONG width, LONG height, int bitsPerPixel,
    int order, const RGBQUAD* palette, int viewPerspective);
// Copies src into dst; dst is treated as a fresh record (its old data is not freed).
int KitCopyBitmap(KitBitmap* dst, const KitBitmap* src);
// For tests: how many pictures KitCopyBitmap has copied on the calling thread.
LONG KitCopyBitmapCountForTesting();
// Copies src into dst, freeing dst's old pixel data first (dst == src is a no-op).
int KitCopyBitmapInto(KitBitmap* dst, const KitBitmap* src);
// Frees dst's data, then dst takes src's record and data; src is left zeroed.
int KitMoveBitmap(KitBitmap* dst, KitBitmap* src);
// Frees the pixel data; the header stays. Safe on a zeroed or already freed record.
void KitFreeBitmap(KitBitmap* bitmap);

// KitBitmapPtr: the one owner of a bitmap record made on the heap (its pixel data with it).
// Destruction and Reset free the pixels and delete the record, a move hands both over, and
// there is no copy: a second picture is KitCopyBitmap's work. Adopt and Attach take a record
// a function handed out; Detach gives it back to a caller that frees it by hand.
//
// As with ComPtr, the owner never turns into KitBitmap* on its own: Get() names every place a
// raw record leaves, and a raw record never becomes owned silently.
class KitBitmapPtr {
public:
    KitBitmapPtr() noexcept = default;
    KitBitmapPtr(std::nullptr_t) noexcept { }
    KitBitmapPtr(KitBitmapPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {
    }
    KitBitmapPtr(const KitBitmapPtr&) = delete;
    ~KitBitmapPtr() { InternalFree(); }

    KitBitmapPtr& operator=(std::nullptr_t) noexcept
    {
        InternalFree();
        return *this;
    }
    KitBitmapPtr& operator=(KitBitmapPtr&& other) noexcept
    {
        KitBitmapPtr(std::move(other)).Swap(*this);
        return *this;
    }
    KitBitmapPtr& operator=(const KitBitmapPtr&) = delete;

    // Owns p, a record made with new (the kind FreeBitmap deletes).
    [[nodiscard]] static KitBitmapPtr Adopt(KitBitmap* p) noexcept
    {
        KitBitmapPtr r;
        r.m_p = p;
        return r;
    }
    // A new zeroed record, holding no pixels yet.
    [[nodiscard]] static KitBitmapPtr New()
    {
        KitBitmapPtr r;
        r.m_p = new KitBitmap {};
        return r;
    }

    KitBitmap* Get() const noexcept { return m_p; }
    KitBitmap* operator->() const noexcept { return m_p; }
    KitBitmap& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // For an in-out parameter that may take the record away (and set it to null).
    KitBitmap** GetAddressOf() noexcept { return &m_p; }
    // For an out-parameter that hands out a new record (KitBitmap**): frees what is held
    // first, so a reused owner cannot leak.
    KitBitmap** ReleaseAndGetAddressOf() noexcept
    {
        InternalFree();
        return &m_p;
    }
    // For the kit's out-parameters, which fill a record (KitLoadFile, KitCopyBitmap ...): frees
    // what is held and returns a zeroed record to fill, kept even when the fill fails.
    KitBitmap* ReleaseAndGetRecord()
    {
        if (!m_p)
            m_p = new KitBitmap {};
        else
            KitFreeBitmap(m_p);
        *m_p = KitBitmap {};
        return m_p;
    }

    // Frees what is held.
    void Reset() noexcept { InternalFree(); }
    // Takes over a record the caller owns; the one held before is freed.
    void Attach(KitBitmap* p) noexcept
    {
        if (p != m_p)
            InternalFree();
        m_p = p;
    }
    // Gives the record to the caller, who must free it (FreeBitmap).
    [[nodiscard]] KitBitmap* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void Swap(KitBitmapPtr& other) noexcept { std::swap(m_p, other.m_p); }

private:
    void InternalFree() noexcept
    {
        if (KitBitmap* p = std::exchange(m_p, nullptr)) {
            KitFreeBitmap(p);
            delete p;
        }
    }

    KitBitmap* m_p = nullptr;
};

inline bool operator==(const KitBitmapPtr& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}
inline bool operator==(const KitBitmapPtr& a, const KitBitmap* b) noexcept
{
    return a.Get() == b;
}

// KitScopedBitmap: a record that lives in a frame or an object (not on the heap) and frees its
// pixels when it goes: the owner of the kit's fill-in records (KitCreateBitmap, KitCopyBitmap,
// KitLoadFile ...) that are used where they were made. Release hands the record with its
// pixels to a record that takes them over and leaves this one empty; there is no copy.
struct KitScopedBitmap : KitBitmap {
    KitScopedBitmap() noexcept
        : KitBitmap {}
    {
    }
    KitScopedBitmap(const KitScopedBitmap&) = delete;
    KitScopedBitmap& operator=(const KitScopedBitmap&) = delete;
    ~KitScopedBitmap() { KitFreeBitmap(this); }

    // The record and its pixels for a record that owns them from now on.
    [[nodiscard]] KitBitmap Release() noexcept
    {
        return std::exchange(static_cast<KitBitmap&>(*this), KitBitmap {});
    }
};

// --- DIB exchange ------------------------------------------------------------------------------
// A packed DIB (BITMAPINFOHEADER, palette, bottom-up rows) in a new movable global block,
// or NULL. The bitmap is unchanged.
HGLOBAL KitConvertToDIB(const KitBitmap* bitmap);
// Makes bitmap (freed first) from the packed DIB in hDib. On success the kit owns and frees
// the block; on failure the caller still owns it.
int KitChangeFromDIB(KitBitmap* bitmap, HGLOBAL hDib);
// The same from bytes in memory (BI_RGB, BI_BITFIELDS 16/32, BI_RLE4/8); nothing is taken.
int KitConvertFromDIB(KitBitmap* bitmap, const void* dib, size_t size);

// --- Pixel access ------------------------------------------------------------------------------
// Begin/end access exist for callers written against kits with movable pixel memory; here
// the memory never moves and both only check the record.
int KitAccessBitmap(KitBitmap* bitmap);
int KitReleaseBitmap(KitBitmap* bitmap);
// Row `row` (0 = top of the picture) from byte `offset` in stored format; returns the bytes
// copied (at most size, clipped to the row) or a negative code.
long KitGetBitmapRow(
    const KitBitmap* bitmap, BYTE* buffer, LONG row, size_t size, size_t offset = 0);
long KitPutBitmapRow(
    KitBitmap* bitmap, const BYTE* buffer, LONG row, size_t size, size_t offset = 0);
// Pixel rows starting at column col (8 bits and more only).
long KitGetBitmapRowCol(const KitBitmap* bitmap, BYTE* buffer, LONG row, LONG col, size_t size);
long KitPutBitmapRowCol(KitBitmap* bitmap, const BYTE* buffer, LONG row, LONG col, size_t size);
// The colour of one pixel as COLORREF (palette looked up).
COLORREF KitGetPixelColor(const KitBitmap* bitmap, LONG row, LONG col);
int KitPutPixelColor(KitBitmap* bitmap, LONG row, LONG col, COLORREF color);
// Fills with a colour (indexed bitmaps: the nearest palette entry).
int KitFillBitmap(KitBitmap* bitmap, COLORREF color);

// --- Palettes and depth --------------------------------------------------------------------
// Entries [first, first + count) of the palette; KIT_ERROR_INV_PARAMETER when the range
// passes 2^bits (or the bitmap has no palette).
int KitGetBitmapColors(const KitBitmap* bitmap, int first, int count, RGBQUAD* palette);
int KitPutBitmapColors(KitBitmap* bitmap, int first, int count, const RGBQUAD* palette);
// Number of distinct colours used by the pixels.
int KitGetColorCount(const KitBitmap* bitmap, UINT* count);

// Palette kinds and dithering of KitColorResBitmap.
constexpr DWORD KIT_CRF_FIXED_PALETTE = 0x0001; // uniform colour cube (grey for 1 bit)
constexpr DWORD KIT_CRF_OPTIMIZED_PALETTE = 0x0002; // chosen from the pixels
constexpr DWORD KIT_CRF_BYTE_ORDER_BGR = 0x0004;
constexpr DWORD KIT_CRF_IDENTITY_PALETTE = 0x0008;
constexpr DWORD KIT_CRF_USER_PALETTE = 0x0010; // the palette argument
constexpr DWORD KIT_CRF_NETSCAPE_PALETTE = 0x0040; // 6x6x6 web cube
constexpr DWORD KIT_CRF_FAST_MATCH_PALETTE = 0x1000;
constexpr DWORD KIT_CRF_NO_DITHERING = 0x00000;
constexpr DWORD KIT_CRF_FLOYD_STEIN_DITHERING = 0x10000;
constexpr DWORD KIT_CRF_STUCKI_DITHERING = 0x20000;
constexpr DWORD KIT_CRF_BURKES_DITHERING = 0x40000;
constexpr DWORD KIT_CRF_ORDERED_DITHERING = 0x80000;
constexpr DWORD KIT_CRF_DITHER_MASK = 0xF0000;
// Converts src to bitsPerPixel into dst (dst may be src: in place; otherwise dst's own data,
// if it holds any, is freed first, so pass a zeroed or initialised record). Going to 1/4/8
// bits the flags pick the palette (user palette of `colors` entries with
// KIT_CRF_USER_PALETTE) and any dithering bit dithers with error diffusion.
int KitColorResBitmap(const KitBitmap* src, KitBitmap* dst, int bitsPerPixel, DWORD flags,
    const RGBQUAD* palette, int colors);
// To 8-bit grey (palette of 256 greys) in place.
int KitGrayscaleBitmap(KitBitmap* bitmap);
// Reorders the stored rows to the given perspective (pixels as seen do not change).
int KitChangeViewPerspective(KitBitmap* bitmap, int viewPerspective);

// --- Geometry ----------------------------------------------------------------------------------
int KitFlipBitmap(KitBitmap* bitmap); // top to bottom
int KitReverseBitmap(KitBitmap* bitmap); // mirror left to right
constexpr DWORD KIT_ROTATE_RESIZE = 0x0001;
// Clockwise by angle hundredths of a degree. Right angles move pixels exactly; other angles
// interpolate between the four nearest source pixels, the edges blending into fill. With
// KIT_ROTATE_RESIZE the canvas grows (or turns) to hold the whole turned picture; without it
// the canvas keeps its size, the picture turned about its centre and uncovered pixels filled
// with fill.
int KitRotateBitmap(KitBitmap* bitmap, int angle, DWORD flags, COLORREF fill);
constexpr DWORD KIT_SIZE_NORMAL = 0x0000; // nearest pixel
constexpr DWORD KIT_SIZE_RESAMPLE = 0x0002; // area average when shrinking, bilinear growing
constexpr DWORD KIT_SIZE_BICUBIC = 0x0004; // treated as resample
int KitSizeBitmap(KitBitmap* bitmap, LONG width, LONG height, DWORD flags);
int KitResampleBitmap(KitBitmap* bitmap, LONG width, LONG height); // KitSizeBitmap(RESAMPLE)
int KitTrimBitmap(KitBitmap* bitmap, LONG left, LONG top, LONG width, LONG height);
// Takes away the rows and columns at the edges that hold only the top-left pixel's colour,
// each channel within threshold (0..244); a picture of one colour stays as it is.
int KitAutoTrimBitmap(KitBitmap* bitmap, int threshold);
// Slants the picture by angle hundredths of a degree (-4500..4500): rows shift sideways
// (horizontal) or columns up and down; the canvas grows to hold it, filled with background.
int KitShearBitmap(KitBitmap* bitmap, int angle, BOOL horizontal, COLORREF background);
// A 1-bit picture (palette black, white) of dots that follow the grey level, on a screen
// turned by angle hundredths of a degree (-36000..36000); type 1 is finer (for viewing),
// 0 coarser (for printing).
int KitHalftoneBitmap(KitBitmap* bitmap, int type, int angle);
// Combine flags: one of each group, or-ed. Every channel of the result is
//   result-treatment(operation(source-treatment(s), destination-treatment(d)))
// where a treatment keeps the level, inverts it (255 - v) or makes it 0 or 255.
constexpr DWORD KIT_CB_SRC_NOP = 0x0000;
constexpr DWORD KIT_CB_SRC_NOT = 0x0001;
constexpr DWORD KIT_CB_SRC_0 = 0x0002;
constexpr DWORD KIT_CB_SRC_1 = 0x0003;
constexpr DWORD KIT_CB_DST_NOP = 0x0000;
constexpr DWORD KIT_CB_DST_NOT = 0x0010;
constexpr DWORD KIT_CB_DST_0 = 0x0020;
constexpr DWORD KIT_CB_DST_1 = 0x0030;
constexpr DWORD KIT_CB_OP_AND = 0x0000;
constexpr DWORD KIT_CB_OP_OR = 0x0100;
constexpr DWORD KIT_CB_OP_XOR = 0x0200;
constexpr DWORD KIT_CB_OP_ADD = 0x0300; // clamped at 255
constexpr DWORD KIT_CB_OP_SUBSRC = 0x0400; // destination - source, clamped at 0
constexpr DWORD KIT_CB_OP_SUBDST = 0x0500; // source - destination, clamped at 0
constexpr DWORD KIT_CB_OP_MULTIPLY = 0x0600; // s * d / 255
constexpr DWORD KIT_CB_OP_DIVSRC = 0x0700; // d * 255 / s, clamped (255 for s = 0)
constexpr DWORD KIT_CB_OP_DIVDST = 0x0800; // s * 255 / d, clamped (255 for d = 0)
constexpr DWORD KIT_CB_OP_AVERAGE = 0x0900; // (s + d) / 2: a 50 percent blend
constexpr DWORD KIT_CB_OP_MIN = 0x0A00;
constexpr DWORD KIT_CB_OP_MAX = 0x0B00;
constexpr DWORD KIT_CB_RES_NOP = 0x0000;
constexpr DWORD KIT_CB_RES_NOT = 0x1000;
constexpr DWORD KIT_CB_RES_0 = 0x2000;
constexpr DWORD KIT_CB_RES_1 = 0x3000;
// The source replaces the destination: 0 or-ed with the source (also 0x320, 0 plus it).
constexpr DWORD KIT_CB_OP_COPY = KIT_CB_DST_0 | KIT_CB_OP_OR;
// Puts the width x height rectangle of src at (srcX, srcY) onto dst at (dstX, dstY), clipped
// to both, combining each channel by the flags; src is converted to dst's depth on the way
// when they differ. KIT_ERROR_FEATURE_NOT_SUPPORTED, changing nothing, for flags outside the
// groups.
int KitCombineBitmap(KitBitmap* dst, LONG dstX, LONG dstY, LONG width, LONG height,
    const KitBitmap* src, LONG srcX, LONG srcY, DWORD flags);

// Lays underlay under the bitmap as a texture: each channel becomes v * u / 255 with u the
// underlay's level there, the underlay repeated from the top left (KIT_UNDERLAY_TILE) or
// resized to the bitmap (KIT_UNDERLAY_STRETCH).
constexpr DWORD KIT_UNDERLAY_TILE = 0;
constexpr DWORD KIT_UNDERLAY_STRETCH = 1;
int KitUnderlayBitmap(KitBitmap* bitmap, const KitBitmap* underlay, DWORD flags);

// --- Processing --------------------------------------------------------------------------------
constexpr int KIT_CHANNEL_MASTER = 0; // luminance of each pixel
constexpr int KIT_CHANNEL_RED = 1;
constexpr int KIT_CHANNEL_GREEN = 2;
constexpr int KIT_CHANNEL_BLUE = 3;
int KitGetBitmapHistogram(const KitBitmap* bitmap, DWORD counts[256], int channel);
int KitInvertBitmap(KitBitmap* bitmap);
