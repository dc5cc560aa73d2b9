// show/slide_surface.cpp
//
// The 32-bit memory surfaces of slide_surface.h.
#include "show/slide_surface.h"

#include "platform/imaging/kit_codes.h"

// Keeps a 32-bit surface and hands its pixels out singly or as a 24-bit kit bitmap. Create at the
// current size keeps the bitmap and its old pixels, so a caller wanting a blank surface must clear
// it. Both readers index Bits() as unpadded rows of Width() pixels.
BOOL CSlideSurface::Create(LONG width, LONG height)
{
    if (IsValid() && width == Width() && height == Height())
        return TRUE;
    return m_bitmap.Create(width, height) ? TRUE : FALSE;
}

DWORD CSlideSurface::Pixel(LONG x, LONG y) const
{
    const DWORD* bits = Bits();
    const LONG width = Width();
    if (!bits || x < 0 || y < 0 || x >= width || y >= Height())
        return 0;
    return bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]
        & 0xFFFFFF;
}

BOOL CSlideSurface::CopyToKit(KitBitmap* bitmap) const
{
    const DWORD* bits = Bits();
    const LONG width = Width(), height = Height();
    if (!bits || !bitmap)
        return FALSE;
    const BOOL made = bitmap->Data && bitmap->Width == width && bitmap->Height == height
        && bitmap->BitsPerPixel == 24 && bitmap->Order == KIT_ORDER_BGR
        && bitmap->ViewPerspective == KIT_VIEW_TOP_LEFT;
    // A bitmap of another shape is freed before the new one is made, so when creation fails the
    // old picture is already gone.
    if (!made && bitmap->Data)
        KitFreeBitmap(bitmap);
    if (!made
        && KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
               nullptr, KIT_VIEW_TOP_LEFT)
            != KIT_SUCCESS)
        return FALSE;
    for (LONG y = 0; y < height; ++y) {
        const DWORD* from = bits + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Rows step by BytesPerLine, which may exceed 3 * width.
        BYTE* to
            = bitmap->Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->BytesPerLine);
        for (LONG x = 0; x < width; ++x) {
            // 0x00102030 is written as the bytes 30 20 10: blue, green, red.
            to[3 * x] = static_cast<BYTE>(from[x]);
            to[3 * x + 1] = static_cast<BYTE>(from[x] >> 8);
            to[3 * x + 2] = static_cast<BYTE>(from[x] >> 16);
        }
    }
    return TRUE;
}
