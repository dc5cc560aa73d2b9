// platform/win32/gdi/metafile_bitmaps.cpp
//
// The bitmaps of metafile playback (internal/metafile_player.h): device-independent bitmaps
// checked against their records' sizes before a byte is read, then stretched, copied, blended
// or drawn with a transparent colour; pattern blits, region fills and gradients.
#include "platform/win32/gdi/internal/metafile_player.h"

#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <cstring>

namespace glimmora::gdi {

// --- Bitmaps -----------------------------------------------------------------------------------

bool MetafilePlayer::CheckDib(
    const BYTE* bmi, size_t bmiSize, size_t bitsSize, LONG* width, LONG* height)
{
    // Draws the bitmaps, pattern blits, region fills and gradients of a metafile's records.
    // CheckDib proves that header, colour table and rows fit the sizes given, and the DIB paths
    // call it before handing the bits to GDI. DrawDib sends simple raster operations straight to
    // the DC and others through a temporary bitmap, while AlphaDib and TransparentDib share the
    // top-down copy made by CopyDib. Destinations are mapped to the DC and charged to the
    // playback's budget before drawing, and none of these draws while a path is being recorded.
    if (!bmi || bmiSize < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    // Copied out because a record's bytes need not be aligned for the structure.
    std::memcpy(&h, bmi, sizeof(h));
    // The lowest LONG is refused because the negation below would overflow on it.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > bmiSize || h.biWidth <= 0
        || h.biHeight == 0 || h.biHeight == LONG(0x80000000) || h.biPlanes != 1)
        return false;
    const LONG w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (w > MetafileLimits::kBitmapSide || hh > MetafileLimits::kBitmapSide
        || uint64_t(w) * uint64_t(hh) > MetafileLimits::kBitmapPixels)
        return false;
    const WORD bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (h.biCompression != BI_RGB)
        return false;
    // For 8 bits or fewer, zero colours used means a full table: 8 bits give 256 entries, so 1024
    // bytes must follow the header.
    const uint64_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : h.biClrUsed;
    if (bits <= 8 && colours > (1u << bits))
        return false;
    // colours is 64 bits wide, so a huge biClrUsed cannot wrap the sum and slip under bmiSize.
    if (h.biSize + colours * 4 > bmiSize)
        return false;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, and the
    // stride is 16 bytes.
    const uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    // width and height are written only once this last test has passed; on false they keep what
    // the caller put there.
    if (stride * uint64_t(hh) > bitsSize)
        return false;
    *width = w;
    *height = hh;
    return true;
}

HBITMAP MetafilePlayer::DibBitmap(const BYTE* bmi, const BYTE* bits, LONG width, LONG height)
{
    HDC memory = CreateCompatibleDC(m_dc);
    if (!memory)
        return nullptr;
    // Made compatible with m_dc, not with the new memory DC, which starts with a monochrome bitmap
    // and would yield another. The caller owns the result and must delete it.
    HBITMAP bitmap = CreateCompatibleBitmap(m_dc, width, height);
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        StretchDIBits(memory, 0, 0, width, height, 0, 0, width, height, bits,
            reinterpret_cast<const BITMAPINFO*>(bmi), DIB_RGB_COLORS, SRCCOPY);
        ::SelectObject(memory, old);
    }
    DeleteDC(memory);
    return bitmap;
}

void MetafilePlayer::DrawDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize,
    const BYTE* bits, size_t bitsSize, DWORD rop)
{
    LONG width = 0, height = 0;
    if (m_state.inPath || !CheckDib(bmi, bmiSize, bitsSize, &width, &height))
        return;
    const RECT r = DcRect(dest);
    if (!SpendBox(r) || !Prepare(false, true, false))
        return;
    // These four combine only source and destination, with no pattern, so StretchDIBits can do
    // them without a copy.
    const bool direct = rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
    if (direct) {
        StretchDIBits(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.left,
            source.top, source.right - source.left, source.bottom - source.top, bits,
            reinterpret_cast<const BITMAPINFO*>(bmi), DIB_RGB_COLORS, rop);
        return;
    }
    // Other raster operations (with the pattern, inverted sources) through a copy of the DIB
    // in a bitmap of the DC's kind; its rows are top-down, the DIB's source rectangle counts
    // from its own first row.
    HBITMAP bitmap = DibBitmap(bmi, bits, width, height);
    HDC memory = bitmap ? CreateCompatibleDC(m_dc) : nullptr;
    if (memory) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        BITMAPINFOHEADER h;
        std::memcpy(&h, bmi, sizeof(h));
        // A bottom-up DIB 100 rows high with source rows 10 to 30 has them at rows 70 to 90 of the
        // copy, so top is 100 - 30 = 70.
        const LONG top = h.biHeight > 0 ? height - source.bottom : source.top;
        StretchBlt(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, source.left,
            top, source.right - source.left, source.bottom - source.top, rop);
        ::SelectObject(memory, old);
        DeleteDC(memory);
    }
    // Runs even when the memory DC could not be made, so the bitmap is not leaked.
    if (bitmap)
        ::DeleteObject(bitmap);
}

bool MetafilePlayer::CopyDib(RECT dest, const BYTE* bmi, size_t bmiSize, const BYTE* bits,
    size_t bitsSize, bool keepAlpha, DibCopy* out)
{
    LONG width = 0, height = 0;
    if (m_state.inPath || !CheckDib(bmi, bmiSize, bitsSize, &width, &height))
        return false;
    // Put in order here so that the blends never receive a negative destination extent.
    out->dest = Normalised(DcRect(dest));
    // The budget is charged first, so a drawing past it allocates no pixels.
    if (!SpendBox(out->dest) || !out->pixels.Create(width, height))
        return false;
    std::memcpy(&out->header, bmi, sizeof(out->header));
    out->alpha = keepAlpha && out->header.biBitCount == 32;
    if (out->alpha) {
        // The alpha byte is the picture's own: rows copied as they are.
        for (LONG y = 0; y < height; ++y) {
            // In a bottom-up DIB 3 rows high, row 0 of the copy is stored row 2. Rows of 32-bit
            // pixels need no padding, so width * 4 is the exact stride.
            const LONG stored = out->header.biHeight > 0 ? height - 1 - y : y;
            std::memcpy(out->pixels.Bits() + size_t(y) * size_t(width),
                bits + size_t(stored) * size_t(width) * 4, size_t(width) * 4);
        }
    } else {
        // Other depths, and 32-bit pixels whose alpha is not wanted, are converted by GDI, which
        // also turns the rows top-down.
        StretchDIBits(out->pixels.Dc(), 0, 0, width, height, 0, 0, width, height, bits,
            reinterpret_cast<const BITMAPINFO*>(bmi), DIB_RGB_COLORS, SRCCOPY);
    }
    return true;
}

// The top row of a DIB's source rectangle in its top-down copy: a bottom-up DIB counts its
// source rectangle from its last row.
LONG MetafilePlayer::DibCopy::Top(const RECT& source) const
{
    return header.biHeight > 0 ? pixels.Height() - source.bottom : source.top;
}

void MetafilePlayer::AlphaDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize,
    const BYTE* bits, size_t bitsSize, BLENDFUNCTION blend)
{
    DibCopy copy;
    if (!CopyDib(dest, bmi, bmiSize, bits, bitsSize, true, &copy))
        return;
    // Without alpha of its own the copy must not be blended per pixel, or its fourth byte would be
    // taken for transparency; the constant alpha still applies.
    if (!copy.alpha)
        blend.AlphaFormat = 0;
    const RECT& r = copy.dest;
    // Source extents may be negative in the record, but AlphaBlend does not mirror, so their sizes
    // are used.
    const LONG sw = std::abs(source.right - source.left), sh = std::abs(source.bottom - source.top);
    ::AlphaBlend(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, copy.pixels.Dc(),
        std::min(source.left, source.right), copy.Top(source), sw, sh, blend);
}

void MetafilePlayer::TransparentDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize,
    const BYTE* bits, size_t bitsSize, COLORREF transparent)
{
    DibCopy copy;
    if (!CopyDib(dest, bmi, bmiSize, bits, bitsSize, false, &copy))
        return;
    const RECT& r = copy.dest;
    ::TransparentBlt(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, copy.pixels.Dc(),
        source.left, copy.Top(source), source.right - source.left, source.bottom - source.top,
        transparent);
}

void MetafilePlayer::PatBlt(RECT dest, DWORD rop)
{
    if (m_state.inPath)
        return;
    const RECT r = Normalised(DcRect(dest));
    if (!SpendBox(r) || !Prepare(false, true, false))
        return;
    ::PatBlt(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
}

void MetafilePlayer::FillRegion(const std::vector<RECT>& rects, const BrushHolder* brush)
{
    if (m_state.inPath || m_stopped || rects.size() > MetafileLimits::kPointsPerCall)
        return;
    // A brush passed in wins over the selected one; with neither, nothing is painted.
    HBRUSH paint = brush ? brush->brush : (m_state.brush ? m_state.brush->brush : nullptr);
    if (!paint)
        return;
    for (const RECT& rect : rects) {
        RECT r = Normalised(DcRect(rect));
        // Each rectangle is charged separately, so when the budget runs out the earlier ones stay
        // drawn.
        if (!SpendBox(r))
            return;
        FillRect(m_dc, &r, paint);
    }
}

void MetafilePlayer::GradientFill(
    const std::vector<TRIVERTEX>& vertices, const std::vector<ULONG>& mesh, ULONG mode)
{
    if (m_state.inPath || m_stopped || vertices.empty())
        return;
    // Only the positions of this copy are mapped; the colours stay as the record gave them.
    std::vector<TRIVERTEX> mapped = vertices;
    std::vector<POINT> points;
    for (TRIVERTEX& v : mapped) {
        const POINT p = ToDc({ double(v.x), double(v.y) });
        v.x = p.x, v.y = p.y;
        points.push_back(p);
    }
    if (!Spend(points))
        return;
    // A triangle takes three indices and a rectangle two. The division drops an incomplete last
    // entry: 7 indices make 2 triangles.
    const ULONG per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    ::GradientFill(
        m_dc, mapped.data(), ULONG(mapped.size()), mesh.data(), ULONG(mesh.size() / per), mode);
}

} // namespace glimmora::gdi
