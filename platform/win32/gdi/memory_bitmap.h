// platform/win32/gdi/memory_bitmap.h
//
// MemoryBitmap: a top-down 32-bit DIB section selected into a memory DC of its own, for code
// that draws through the DC and reads or writes the same pixels straight (composed slides,
// transitions, stepped effects). TopDownBitmapInfo: the header of such pixels, for painting
// rows of 32-bit pixels kept elsewhere. DCPixels: the pixels behind a rectangle of any DC
// (a window's too), for code that writes a whole picture there itself.
#pragma once

#include "platform/win32/gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace glimmora::gdi {

// The header of a top-down 32-bit BI_RGB bitmap of width x height pixels: rows of width
// pixels 0x00RRGGBB, top row first, no colour table. CreateDIBSection, StretchDIBits and
// SetDIBitsToDevice take it.
BITMAPINFO TopDownBitmapInfo(LONG width, LONG height);

class MemoryBitmap {
public:
    MemoryBitmap() = default;
    ~MemoryBitmap() { Free(); }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    // Makes the bitmap anew, width x height and zeroed, selected into a DC of its own; what it
    // held goes first. False, holding nothing, when either cannot be had (a size below 1 too).
    bool Create(LONG width, LONG height);
    // Gives the DC and the bitmap back; one that holds nothing stays so.
    void Free();
    void Swap(MemoryBitmap& other);

    bool IsValid() const { return m_dc != nullptr; }
    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    // Rows of Width() pixels, top row first; null while it holds nothing.
    std::uint32_t* Bits() const { return m_bits; }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr; // what the DC held before the bitmap
    std::uint32_t* m_bits = nullptr;
    LONG m_width = 0;
    LONG m_height = 0;
};

// Copies count pixels as a copy (SRCCOPY) leaves them: 0x00RRGGBB, the fourth byte cleared.
inline void CopyPixelsAsBlit(const std::uint32_t* in, std::uint32_t* out, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        out[i] = in[i] & 0x00FFFFFFu;
}

// The pixels behind a rectangle of a DC, held for writing straight: a full-screen picture
// made elsewhere (a transition's step) is written where the window's surface keeps it, not
// into a surface of its own and then copied. Only where drawing there would write each pixel
// one to one: the rectangle lies whole in the DC's clip (no clip region cuts it) and on its
// surface, and logical units are pixels (MM_TEXT, any origin). The surface is locked from
// Lock to Unlock (or the end), so nothing else draws on it meanwhile (nor does the holder
// through GDI: the lock is not taken twice); what is written must be
// 0x00RRGGBB, as every drawing leaves it. A window's display learns of the change when the
// window's DC is given back, as for any drawing.
class DCPixels {
public:
    DCPixels() = default;
    ~DCPixels() { Unlock(); }
    DCPixels(const DCPixels&) = delete;
    DCPixels& operator=(const DCPixels&) = delete;

    // rect in dc's logical coordinates. False, holding nothing, where the DC does not map
    // the rectangle one to one onto its surface, or the rectangle is empty.
    bool Lock(HDC dc, const RECT& rect);
    void Unlock();

    bool IsLocked() const { return m_first != nullptr; }
    // Row y of the rectangle (0 its top), Width() pixels from its left edge.
    std::uint32_t* Row(LONG y) const { return m_first + static_cast<std::ptrdiff_t>(y) * m_stride; }
    // From a row to the next one down, in pixels (negative for rows kept bottom-up).
    std::ptrdiff_t Stride() const { return m_stride; }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

private:
    std::shared_ptr<void> m_surface; // keeps the surface alive while it is locked
    std::unique_lock<std::mutex> m_lock;
    std::uint32_t* m_first = nullptr;
    std::ptrdiff_t m_stride = 0;
    LONG m_width = 0;
    LONG m_height = 0;
};

} // namespace glimmora::gdi
