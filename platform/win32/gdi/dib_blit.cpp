// platform/win32/gdi/dib_blit.cpp
//
// DIBs onto surfaces. Both entry points describe the source as a DibSource (its header read
// and checked once, the colour table turned into 0x00RRGGBB words) and a source rectangle in
// picture rows counted from the top, then one routine samples it into the destination
// rectangle: nearest pixel, or the average of the covered source pixels when HALFTONE
// shrinks. Source rows are converted one at a time, only over the columns that are used, so
// a large picture painted small costs one pass over the covered pixels.
#include "platform/win32/gdi/dib_blit.h"

#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace glimmora::gdi;

namespace {

struct Palette final : GdiObject {
    Palette()
        : GdiObject(OBJ_PAL)
    {
    }
    std::vector<PALETTEENTRY> entries;
};

// One colour channel of a BI_BITFIELDS pixel.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0; // bits in the field

    explicit Field(std::uint32_t m = 0)
        : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            width = std::popcount(m >> shift);
        }
    }
    // The field scaled to 8 bits; narrower fields repeat their bits (5 bits 10000 give
    // 10000100), so the largest value is 255.
    std::uint32_t Byte(std::uint32_t v) const
    {
        if (!width)
            return 0;
        std::uint32_t x = (v & mask) >> shift;
        if (width >= 8)
            return x >> (width - 8);
        x <<= 8 - width;
        for (int filled = width; filled < 8; filled += width)
            x |= x >> width;
        return x & 0xFF;
    }
};

struct DibSource {
    LONG width = 0;
    LONG height = 0; // rows, positive
    bool bottomUp = true;
    int bits = 0;
    size_t stride = 0;
    const BYTE* scans = nullptr; // stored scan line firstScan
    LONG firstScan = 0;
    LONG scanCount = 0;
    bool fields = false;
    Field red, green, blue;
    std::uint32_t colours[256] {}; // 0x00RRGGBB, black past the table

    // The stored scan line of picture row `row` (0 = top), or null when it was not given.
    const BYTE* Row(LONG row) const
    {
        LONG scan = bottomUp ? height - 1 - row : row;
        if (scan < firstScan || scan >= firstScan + scanCount)
            return nullptr;
        return scans + size_t(scan - firstScan) * stride;
    }

    // Columns [x0, x1) of a stored scan line as 0x00RRGGBB words.
    void Convert(const BYTE* src, LONG x0, LONG x1, std::uint32_t* out) const
    {
        switch (bits) {
        case 1:
            for (LONG x = x0; x < x1; ++x)
                *out++ = colours[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (LONG x = x0; x < x1; ++x)
                *out++ = colours[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (LONG x = x0; x < x1; ++x)
                *out++ = colours[src[x]];
            break;
        case 16:
            for (LONG x = x0; x < x1; ++x) {
                std::uint32_t v = std::uint32_t(src[2 * x]) | std::uint32_t(src[2 * x + 1]) << 8;
                *out++ = red.Byte(v) << 16 | green.Byte(v) << 8 | blue.Byte(v);
            }
            break;
        case 24: {
            static_assert(std::endian::native == std::endian::little);
            // Four pixels from three little-endian words of their twelve bytes: a
            // full-screen photo converts in two thirds of the time of a byte at a time.
            const BYTE* p = src + 3 * size_t(x0);
            LONG x = x0;
            for (; x + 4 <= x1; x += 4, p += 12, out += 4) {
                std::uint32_t a, b, c;
                std::memcpy(&a, p, 4);
                std::memcpy(&b, p + 4, 4);
                std::memcpy(&c, p + 8, 4);
                out[0] = a & 0xFFFFFFu;
                out[1] = (a >> 24 | b << 8) & 0xFFFFFFu;
                out[2] = (b >> 16 | c << 16) & 0xFFFFFFu;
                out[3] = c >> 8;
            }
            for (; x < x1; ++x, p += 3)
                *out++ = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            break;
        }
        case 32:
            if (fields) {
                for (LONG x = x0; x < x1; ++x) {
                    std::uint32_t v;
                    std::memcpy(&v, src + 4 * size_t(x), 4);
                    *out++ = red.Byte(v) << 16 | green.Byte(v) << 8 | blue.Byte(v);
                }
            } else {
                for (LONG x = x0; x < x1; ++x) {
                    const BYTE* p = src + 4 * size_t(x);
                    *out++ = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                }
            }
            break;
        }
    }
};

// Reads and checks the header and colour table; false for anything this layer cannot draw.
bool ReadDib(const BITMAPINFO* bmi, const void* bits, UINT usage, DibSource* dib)
{
    if (!bmi || !bits || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    int depth = h.biBitCount;
    bool depthOk
        = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    bool compressionOk = h.biCompression == BI_RGB
        || (h.biCompression == BI_BITFIELDS && (depth == 16 || depth == 32));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0
        || h.biHeight == LONG(0x80000000) || h.biPlanes != 1 || !depthOk || !compressionOk) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    dib->width = h.biWidth;
    dib->bottomUp = h.biHeight > 0;
    dib->height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    dib->bits = depth;
    dib->stride = ((size_t(h.biWidth) * size_t(depth) + 31) / 32) * 4;
    dib->scans = static_cast<const BYTE*>(bits);
    const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        std::uint32_t masks[3];
        std::memcpy(masks, table, sizeof masks);
        dib->fields = true;
        dib->red = Field(masks[0]);
        dib->green = Field(masks[1]);
        dib->blue = Field(masks[2]);
    } else if (depth == 16) {
        dib->red = Field(0x7C00);
        dib->green = Field(0x03E0);
        dib->blue = Field(0x001F);
    }
    if (depth <= 8) {
        size_t full = size_t(1) << depth;
        size_t used = h.biClrUsed ? std::min<size_t>(h.biClrUsed, full) : full;
        for (size_t i = 0; i < used; ++i) {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, 4);
            dib->colours[i]
                = std::uint32_t(q.rgbRed) << 16 | std::uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        }
    }
    return true;
}

bool RopSupported(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
}

inline void Put(std::uint32_t* dst, std::uint32_t v, DWORD rop)
{
    switch (rop) {
    case SRCCOPY:
        *dst = v;
        break;
    case SRCAND:
        *dst &= v;
        break;
    case SRCPAINT:
        *dst |= v;
        break;
    default:
        *dst ^= v;
        break;
    }
}

struct Span {
    LONG from; // first source pixel
    LONG to; // one past the last
};

// The source pixels behind each of n destination pixels covering m source pixels from s0:
// the nearest one, or with averaging the ones the destination pixel covers when shrinking.
std::vector<Span> Spans(LONG s0, LONG m, int n, bool average, bool mirror)
{
    std::vector<Span> spans(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int u = mirror ? n - 1 - i : i;
        Span s;
        if (average && m > n) {
            s.from = s0 + LONG(std::int64_t(u) * m / n);
            s.to = s0 + LONG(std::int64_t(u + 1) * m / n);
            if (s.to <= s.from)
                s.to = s.from + 1;
        } else {
            s.from = s0 + LONG((2 * std::int64_t(u) + 1) * m / (2 * std::int64_t(n)));
            s.to = s.from + 1;
        }
        spans[size_t(i)] = s;
    }
    return spans;
}

// Paints source rectangle (sx, sy, sw, sh; picture rows from the top) into the destination
// rectangle (logical dx, dy, dw, dh), mirrored where asked.
// Only the part inside clip (surface pixels) is painted.
void PaintIn(DeviceContext& dc, const RECT& clip, const DibSource& dib, int dx, int dy, int dw,
    int dh, LONG sx, LONG sy, LONG sw, LONG sh, bool mirrorX, bool mirrorY, DWORD rop)
{
    if (!dc.surface || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    bool average = dc.state.stretchMode == HALFTONE;
    POINT origin = ToSurface(dc, dx, dy);
    // Only the destination pixels inside the clip are computed.
    int i0 = std::max<int>(0, clip.left - origin.x);
    int i1 = std::min<int>(dw, clip.right - origin.x);
    int j0 = std::max<int>(0, clip.top - origin.y);
    int j1 = std::min<int>(dh, clip.bottom - origin.y);
    if (i0 >= i1 || j0 >= j1)
        return;
    std::vector<Span> cols = Spans(sx, sw, dw, average, mirrorX);
    std::vector<Span> rows = Spans(sy, sh, dh, average, mirrorY);
    // The source columns the visible part needs, clipped to the picture.
    LONG c0 = dib.width, c1 = 0;
    for (int i = i0; i < i1; ++i) {
        c0 = std::min(c0, cols[size_t(i)].from);
        c1 = std::max(c1, cols[size_t(i)].to);
    }
    c0 = std::max<LONG>(c0, 0);
    c1 = std::min<LONG>(c1, dib.width);
    if (c0 >= c1)
        return;
    std::vector<std::uint32_t> line(size_t(c1 - c0));
    std::vector<std::uint32_t> sums(average ? size_t(i1 - i0) * 4 : 0);
    LONG converted = -1;
    // Copied at its own size, a row is converted straight into the surface: destination
    // pixel i is source column sx + i. A full-screen picture drawn so (a slide's fitted
    // photo) took a third of its time going through the row buffer pixel by pixel.
    const bool straight = sw == dw && !mirrorX && rop == SRCCOPY;

    auto lock = dc.surface->Lock();
    for (int j = j0; j < j1; ++j) {
        std::uint32_t* out = dc.surface->Row(origin.y + j) + origin.x;
        const Span& r = rows[size_t(j)];
        if (!average || (r.to - r.from == 1 && sw <= dw)) {
            if (r.from < 0 || r.from >= dib.height)
                continue;
            const BYTE* src = dib.Row(r.from);
            if (!src)
                continue;
            if (straight) {
                const LONG from = std::max<LONG>(c0, sx + i0), to = std::min<LONG>(c1, sx + i1);
                if (from < to)
                    dib.Convert(src, from, to, out + (from - sx));
                continue;
            }
            if (converted != r.from) {
                dib.Convert(src, c0, c1, line.data());
                converted = r.from;
            }
            for (int i = i0; i < i1; ++i) {
                LONG c = cols[size_t(i)].from;
                if (c >= c0 && c < c1)
                    Put(out + i, line[size_t(c - c0)], rop);
            }
            continue;
        }
        // Averaging: sums of red, green, blue and the pixel count per destination pixel.
        std::fill(sums.begin(), sums.end(), 0u);
        for (LONG y = std::max<LONG>(r.from, 0); y < std::min<LONG>(r.to, dib.height); ++y) {
            const BYTE* src = dib.Row(y);
            if (!src)
                continue;
            dib.Convert(src, c0, c1, line.data());
            converted = y;
            for (int i = i0; i < i1; ++i) {
                std::uint32_t* s = &sums[size_t(i - i0) * 4];
                LONG from = std::max(cols[size_t(i)].from, c0);
                LONG to = std::min(cols[size_t(i)].to, c1);
                for (LONG c = from; c < to; ++c) {
                    std::uint32_t v = line[size_t(c - c0)];
                    s[0] += (v >> 16) & 0xFF;
                    s[1] += (v >> 8) & 0xFF;
                    s[2] += v & 0xFF;
                    s[3] += 1;
                }
            }
        }
        for (int i = i0; i < i1; ++i) {
            const std::uint32_t* s = &sums[size_t(i - i0) * 4];
            if (!s[3])
                continue;
            std::uint32_t half = s[3] / 2;
            std::uint32_t v = ((s[0] + half) / s[3]) << 16 | ((s[1] + half) / s[3]) << 8
                | ((s[2] + half) / s[3]);
            Put(out + i, v, rop);
        }
    }
}

void Paint(DeviceContext& dc, const DibSource& dib, int dx, int dy, int dw, int dh, LONG sx,
    LONG sy, LONG sw, LONG sh, bool mirrorX, bool mirrorY, DWORD rop)
{
    if (!dc.surface)
        return;
    for (const RECT& clip : DeviceClipRects(dc))
        PaintIn(dc, clip, dib, dx, dy, dw, dh, sx, sy, sw, sh, mirrorX, mirrorY, rop);
}

} // namespace

int SetStretchBltMode(HDC hdc, int mode)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    return std::exchange(dc->state.stretchMode, mode);
}

int GetStretchBltMode(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    return dc ? dc->state.stretchMode : 0;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
    DWORD rop)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibSource dib;
    if (!ReadDib(lpbmi, lpBits, iUsage, &dib))
        return 0;
    if (!RopSupported(rop) || DestWidth == 0 || DestHeight == 0 || SrcWidth == 0
        || SrcHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    dib.scanCount = dib.height;
    bool mirrorX = (DestWidth < 0) != (SrcWidth < 0);
    bool mirrorY = (DestHeight < 0) != (SrcHeight < 0);
    // Normalised rectangles: left/top corner and positive sizes.
    std::int64_t sx = SrcWidth < 0 ? std::int64_t(xSrc) + SrcWidth : xSrc;
    std::int64_t sy = SrcHeight < 0 ? std::int64_t(ySrc) + SrcHeight : ySrc;
    std::int64_t sw = SrcWidth < 0 ? -std::int64_t(SrcWidth) : SrcWidth;
    std::int64_t sh = SrcHeight < 0 ? -std::int64_t(SrcHeight) : SrcHeight;
    std::int64_t dx = DestWidth < 0 ? std::int64_t(xDest) + DestWidth : xDest;
    std::int64_t dy = DestHeight < 0 ? std::int64_t(yDest) + DestHeight : yDest;
    std::int64_t dw = DestWidth < 0 ? -std::int64_t(DestWidth) : DestWidth;
    std::int64_t dh = DestHeight < 0 ? -std::int64_t(DestHeight) : DestHeight;
    // A bottom-up DIB's source y counts from its lower edge.
    if (dib.bottomUp)
        sy = std::int64_t(dib.height) - sy - sh;
    constexpr std::int64_t kLimit = 1 << 28;
    if (sw > kLimit || sh > kLimit || dw > kLimit || dh > kLimit || std::abs(sx) > kLimit
        || std::abs(sy) > kLimit || std::abs(dx) > kLimit || std::abs(dy) > kLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Paint(*dc, dib, int(dx), int(dy), int(dw), int(dh), LONG(sx), LONG(sy), LONG(sw), LONG(sh),
        mirrorX, mirrorY, rop);
    return int(sh);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
    UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibSource dib;
    if (!ReadDib(lpbmi, lpvBits, ColorUse, &dib))
        return 0;
    constexpr DWORD kLimit = 1u << 28;
    if (w > kLimit || h > kLimit || StartScan > kLimit || cLines > kLimit
        || std::abs(std::int64_t(xSrc)) > kLimit || std::abs(std::int64_t(ySrc)) > kLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cLines == 0 || StartScan >= DWORD(dib.height))
        return 0;
    dib.firstScan = LONG(StartScan);
    dib.scanCount = LONG(std::min<DWORD>(cLines, DWORD(dib.height) - StartScan));
    std::int64_t sy = dib.bottomUp ? std::int64_t(dib.height) - ySrc - std::int64_t(h) : ySrc;
    Paint(*dc, dib, xDest, yDest, int(w), int(h), xSrc, LONG(sy), LONG(w), LONG(h), false, false,
        SRCCOPY);
    return dib.scanCount;
}

HPALETTE CreatePalette(const LOGPALETTE* plpal)
{
    if (!plpal || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_shared<Palette>();
    palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return reinterpret_cast<HPALETTE>(InsertObject(palette));
}

namespace {

// What a DC without a palette of its own answers with: black and white, as a stock object.
HPALETTE DefaultPalette()
{
    static HPALETTE stock = [] {
        auto palette = std::make_shared<Palette>();
        palette->stock = true;
        palette->entries = { PALETTEENTRY { 0, 0, 0, 0 }, PALETTEENTRY { 255, 255, 255, 0 } };
        return reinterpret_cast<HPALETTE>(InsertObject(palette));
    }();
    return stock;
}

} // namespace

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd)
{
    (void)bForceBkgd; // no system palette to compete for
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !LookupAs<Palette>(hPal)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HPALETTE old = dc->state.palette;
    if (!old || !LookupAs<Palette>(old))
        old = DefaultPalette();
    dc->state.palette = hPal == DefaultPalette() ? nullptr : hPal;
    return old;
}

UINT RealizePalette(HDC hdc)
{
    if (!LookupAs<DeviceContext>(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    return 0; // a 32-bit surface has no system palette to map into
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries)
{
    auto palette = LookupAs<Palette>(hpal);
    if (!palette)
        return 0;
    UINT count = UINT(palette->entries.size());
    if (!pPalEntries)
        return count;
    if (iStart >= count)
        return 0;
    UINT n = std::min(cEntries, count - iStart);
    std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
    return n;
}
