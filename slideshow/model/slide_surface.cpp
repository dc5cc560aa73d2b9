// slideshow/model/slide_surface.cpp
//
// The 32-bit memory surfaces of slide_surface.h.
#include "slideshow/model/slide_surface.h"

#include "platform/imaging/kit_codes.h"

#include <utility>

// Keeps a 32-bit memory bitmap selected into its own device context, so one image can be drawn on
// through GDI and read directly as pixels. Create sets the handles, the pixel pointer and the size
// together and Free clears them together; the readers rely on that and test only the pointer.
// Asking for the present size again keeps the surface with its contents.
BOOL CSlideSurface::Create(LONG width, LONG height)
{
    if (m_dc && width == m_width && height == m_height)
        return TRUE;
    Free();
    if (width <= 0 || height <= 0)
        return FALSE;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, as Pixel and CopyToKit index them.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = m_dc ? CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!m_bitmap || !bits) {
        Free();
        return FALSE;
    }
    m_old = SelectObject(m_dc, m_bitmap);
    m_bits = static_cast<DWORD*>(bits);
    m_width = width;
    m_height = height;
    return TRUE;
}

void CSlideSurface::Free()
{
    // GDI does not delete a bitmap that is selected into a context, so the former one goes back
    // first.
    if (m_dc && m_old)
        SelectObject(m_dc, m_old);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
}

DWORD CSlideSurface::Pixel(LONG x, LONG y) const
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // Rows of 32-bit pixels need no padding, so the width is also the row step.
    return m_bits[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)]
        & 0xFFFFFF;
}

BOOL CSlideSurface::CopyToKit(KitBitmap* bitmap) const
{
    if (!m_bits || !bitmap)
        return FALSE;
    if (KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, m_width, m_height, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return FALSE;
    for (LONG y = 0; y < m_height; ++y) {
        const DWORD* from = m_bits + static_cast<size_t>(y) * static_cast<size_t>(m_width);
        BYTE* to
            = bitmap->Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->BytesPerLine);
        for (LONG x = 0; x < m_width; ++x) {
            // 0x112233 is stored as 33, 22, 11: blue first.
            to[3 * x] = static_cast<BYTE>(from[x]);
            to[3 * x + 1] = static_cast<BYTE>(from[x] >> 8);
            to[3 * x + 2] = static_cast<BYTE>(from[x] >> 16);
        }
    }
    return TRUE;
}

void CSlideSurface::Swap(CSlideSurface& other)
{
    // Exchanges ownership without copying pixels; all six fields must move together.
    std::swap(m_dc, other.m_dc);
    std::swap(m_bitmap, other.m_bitmap);
    std::swap(m_old, other.m_old);
    std::swap(m_bits, other.m_bits);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}
