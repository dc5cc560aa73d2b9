// platform/imaging/kit_paint.cpp
//
// Painting kit bitmaps through StretchDIBits. A bitmap whose stored bytes already are a DIB
// (indexed, 16 bits, or 24/32 bits in BGR order) with neutral gamma is handed over as it
// stands, rows in either order; anything else (RGB order, a gamma to apply) is converted,
// only over the rows and columns being painted, to a top-down 32-bit DIB first.
#include "platform/imaging/kit_paint.h"

#include "platform/imaging/internal/kit_internal.h"
#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::atomic<UINT> g_gamma { 100 }; // hundredths; 100 neutral

// Header and colour table for StretchDIBits.
struct KitPaintDibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

std::array<BYTE, 256> GammaTable(UINT gamma)
{
    std::array<BYTE, 256> table;
    double exponent = 100.0 / double(gamma);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = BYTE(std::lround(255.0 * std::pow(i / 255.0, exponent)));
    return table;
}

bool Intersect(RECT* r, const RECT& with)
{
    r->left = std::max(r->left, with.left);
    r->top = std::max(r->top, with.top);
    r->right = std::min(r->right, with.right);
    r->bottom = std::min(r->bottom, with.bottom);
    return r->left < r->right && r->top < r->bottom;
}

// Where source coordinate v (on an axis from s0 over sn pixels) lands on the destination
// axis from d0 over dn pixels.
LONG MapAxis(LONG v, LONG s0, LONG sn, LONG d0, LONG dn)
{
    return d0 + LONG((std::int64_t(v) - s0) * dn / sn);
}

} // namespace

int KitPaintDC(HDC hdc, const KitBitmap* bitmap, const RECT* src, const RECT* srcClip,
    const RECT* dst, const RECT* dstClip, DWORD rop)
{
    using namespace glimmora::kit;
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (!hdc || GetObjectType(reinterpret_cast<HGDIOBJ>(hdc)) == 0
        || (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT))
        return KIT_ERROR_INV_PARAMETER;
    const RECT whole { 0, 0, bitmap->Width, bitmap->Height };
    RECT s = src ? *src : whole;
    RECT d = dst ? *dst : whole;
    if (s.right <= s.left || s.bottom <= s.top || d.right == d.left || d.bottom == d.top)
        return KIT_ERROR_INV_PARAMETER;

    // What is painted: the source clipped to the picture and to the source clip, and the
    // destination pixels it maps to, clipped to the destination clip.
    RECT part = s;
    if (!Intersect(&part, whole) || (srcClip && !Intersect(&part, *srcClip)))
        return KIT_SUCCESS;
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    RECT target { MapAxis(part.left, s.left, sw, d.left, dw),
        MapAxis(part.top, s.top, sh, d.top, dh), MapAxis(part.right, s.left, sw, d.left, dw),
        MapAxis(part.bottom, s.top, sh, d.top, dh) };
    if (target.left == target.right || target.top == target.bottom)
        return KIT_SUCCESS;

    int saved = SaveDC(hdc);
    if (dstClip)
        IntersectClipRect(hdc, dstClip->left, dstClip->top, dstClip->right, dstClip->bottom);

    const UINT gamma = g_gamma.load(std::memory_order_relaxed);
    const int bits = bitmap->BitsPerPixel;
    // The stored rows are a DIB when their stride is the DIB's for that width and depth.
    const bool dibStride
        = size_t(bitmap->BytesPerLine) == ((size_t(bitmap->Width) * size_t(bits) + 31) / 32) * 4;
    const bool asStored
        = gamma == 100 && dibStride && (bits <= 16 || bitmap->Order == KIT_ORDER_BGR);
    const LONG pw = part.right - part.left, ph = part.bottom - part.top;
    KitPaintDibHeader dib {};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biPlanes = 1;
    dib.header.biCompression = BI_RGB;
    int lines;
    if (asStored) {
        const bool bottomUp = (bitmap->ViewPerspective & 2) != 0;
        dib.header.biWidth = bitmap->Width;
        dib.header.biHeight = bottomUp ? bitmap->Height : -bitmap->Height;
        dib.header.biBitCount = WORD(bits);
        if (bits <= 8) {
            dib.header.biClrUsed = DWORD(1) << bits;
            std::copy_n(bitmap->Palette, size_t(1) << bits, dib.colours);
        }
        // A bottom-up DIB's source rectangle counts from its lower edge.
        LONG y = bottomUp ? bitmap->Height - part.bottom : part.top;
        lines = StretchDIBits(hdc, target.left, target.top, target.right - target.left,
            target.bottom - target.top, part.left, y, pw, ph, bitmap->Data,
            reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS, rop);
    } else {
        std::vector<BYTE> pixels(size_t(pw) * size_t(ph) * 4);
        std::vector<BYTE> row(size_t(bitmap->Width) * 4);
        const std::array<BYTE, 256> table = GammaTable(gamma);
        for (LONG y = 0; y < ph; ++y) {
            RowToBgra(bitmap, RowPtr(bitmap, part.top + y), row.data());
            const BYTE* in = row.data() + size_t(part.left) * 4;
            BYTE* out = pixels.data() + size_t(y) * size_t(pw) * 4;
            for (size_t i = 0; i < size_t(pw) * 4; ++i)
                out[i] = table[in[i]];
        }
        dib.header = glimmora::gdi::TopDownBitmapInfo(pw, ph).bmiHeader;
        lines = StretchDIBits(hdc, target.left, target.top, target.right - target.left,
            target.bottom - target.top, 0, 0, pw, ph, pixels.data(),
            reinterpret_cast<const BITMAPINFO*>(&dib), DIB_RGB_COLORS, rop);
    }
    if (saved)
        RestoreDC(hdc, saved);
    return lines > 0 ? KIT_SUCCESS : KIT_ERROR_INV_PARAMETER;
}

HPALETTE KitCreatePaintPalette(HDC hdc, const KitBitmap* bitmap)
{
    (void)hdc; // every device here is 32-bit; the palette only carries the bitmap's colours
    if (!glimmora::kit::IsValidBitmap(bitmap) || bitmap->BitsPerPixel > 8)
        return nullptr;
    const int count = 1 << bitmap->BitsPerPixel;
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count));
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(count);
    PALETTEENTRY* entries = palette->palPalEntry; // count entries follow the header
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& q = bitmap->Palette[i];
        entries[i] = PALETTEENTRY { q.rgbRed, q.rgbGreen, q.rgbBlue, 0 };
    }
    return CreatePalette(palette);
}

int KitSetDisplayGamma(UINT gamma)
{
    if (gamma < 1 || gamma > 10000)
        return KIT_ERROR_INV_PARAMETER;
    g_gamma.store(gamma, std::memory_order_relaxed);
    return KIT_SUCCESS;
}

UINT KitGetDisplayGamma()
{
    return g_gamma.load(std::memory_order_relaxed);
}
