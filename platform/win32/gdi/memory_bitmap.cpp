// platform/win32/gdi/memory_bitmap.cpp
//
// The memory bitmaps of memory_bitmap.h.
#include "platform/win32/gdi/memory_bitmap.h"

#include <utility>

namespace glimmora::gdi {

BITMAPINFO TopDownBitmapInfo(LONG width, LONG height)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool MemoryBitmap::Create(LONG width, LONG height)
{
    Free();
    if (width <= 0 || height <= 0)
        return false;
    const BITMAPINFO info = TopDownBitmapInfo(width, height);
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = m_dc ? CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!m_bitmap || !bits) {
        Free();
        return false;
    }
    m_old = SelectObject(m_dc, m_bitmap);
    m_bits = static_cast<std::uint32_t*>(bits);
    m_width = width;
    m_height = height;
    return true;
}

void MemoryBitmap::Free()
{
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

void MemoryBitmap::Swap(MemoryBitmap& other)
{
    std::swap(m_dc, other.m_dc);
    std::swap(m_bitmap, other.m_bitmap);
    std::swap(m_old, other.m_old);
    std::swap(m_bits, other.m_bits);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

} // namespace glimmora::gdi
