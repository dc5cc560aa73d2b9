// platform/win32/gdi/memory_bitmap.cpp
//
// The memory bitmaps of memory_bitmap.h.
#include "platform/win32/gdi/memory_bitmap.h"

#include "platform/win32/gdi/internal/gdi_internal.h"

#include <algorithm>
#include <utility>

namespace glimmora::gdi {

// Gives drawing code direct access to 32-bit pixels, either in a bitmap of its own or behind a
// rectangle of an existing DC. MemoryBitmap::Create builds the DC and DIB section together and
// Free undoes them in reverse. DCPixels::Lock accepts a rectangle only if it maps one to one onto
// the surface, then holds the surface's lock until Unlock. Both classes let go of what they hold
// before taking anything new, so a failed call leaves them empty.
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
    // The DC may exist although the section failed, so Free has to run here as well.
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
    // By GDI's rules a bitmap must leave its DC before it can be deleted, hence the old object
    // goes back first.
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
    // Handles, pixel pointer and size move as one set. No pixels are copied, so a pointer taken
    // from Bits() now belongs to the other object.
    std::swap(m_dc, other.m_dc);
    std::swap(m_bitmap, other.m_bitmap);
    std::swap(m_old, other.m_old);
    std::swap(m_bits, other.m_bits);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

bool DCPixels::Lock(HDC hdc, const RECT& rect)
{
    // A lock still held is released first; the mutex is not recursive, and locking the same
    // surface again would deadlock.
    Unlock();
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface || dc->printer || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    const DCState& st = dc->state;
    if (st.mapMode != MM_TEXT)
        return false;
    const POINT at = ToSurface(*dc, rect.left, rect.top);
    // In MM_TEXT only the origin moves, so width and height carry over unchanged.
    const RECT place { at.x, at.y, at.x + (rect.right - rect.left),
        at.y + (rect.bottom - rect.top) };
    // The whole rectangle in one of the DC's clip rectangles: where a part lies outside, a
    // drawing would leave that part alone.
    const std::vector<RECT> clips = DeviceClipRects(*dc);
    const bool inside = std::any_of(clips.begin(), clips.end(), [&](const RECT& c) {
        return place.left >= c.left && place.top >= c.top && place.right <= c.right
            && place.bottom <= c.bottom;
    });
    if (!inside)
        return false;
    display::Surface& surface = *dc->surface;
    m_lock = surface.Lock();
    // The surface may have been sized since the clip was read.
    if (place.right > surface.Width() || place.bottom > surface.Height()) {
        m_lock = {};
        return false;
    }
    m_surface = dc->surface;
    m_first = surface.Row(place.top) + place.left;
    // Measured between two real rows, which also covers rows stored in the other direction. A
    // one-row rectangle may have no row below it, so the surface width stands in.
    m_stride = place.bottom - place.top > 1 ? surface.Row(place.top + 1) - surface.Row(place.top)
                                            : static_cast<std::ptrdiff_t>(surface.Width());
    m_width = place.right - place.left;
    m_height = place.bottom - place.top;
    return true;
}

void DCPixels::Unlock()
{
    // The mutex is released before the surface reference is dropped, as that may be the last one
    // keeping the surface alive.
    if (m_lock.owns_lock())
        m_lock.unlock();
    m_lock = {};
    m_surface = nullptr;
    m_first = nullptr;
    m_stride = 0;
    m_width = m_height = 0;
}

} // namespace glimmora::gdi
