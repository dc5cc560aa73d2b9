// platform/win32/gdi/memory_bitmap.h
//
// MemoryBitmap: a top-down 32-bit DIB section selected into a memory DC of its own, for code
// that draws through the DC and reads or writes the same pixels straight (composed slides,
// transitions, stepped effects). TopDownBitmapInfo: the header of such pixels, for painting
// rows of 32-bit pixels kept elsewhere.
#pragma once

#include "platform/win32/gdi/gdi.h"

#include <cstdint>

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

} // namespace glimmora::gdi
