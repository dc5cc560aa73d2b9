// show/slide_surface.h
//
// CSlideSurface: a 32-bit top-down memory bitmap selected into a DC of its own, whose rows
// may also be written straight. The slide painter composes slides in them; installed
// transitions keep their input and output pictures in them.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"

// A 32-bit top-down memory surface with its own DC.
class CSlideSurface {
public:
    CSlideSurface() = default;
    CSlideSurface(const CSlideSurface&) = delete;
    CSlideSurface& operator=(const CSlideSurface&) = delete;

    BOOL Create(LONG width, LONG height);
    void Free() { m_bitmap.Free(); }
    BOOL IsValid() const { return m_bitmap.IsValid(); }
    HDC GetDC() const { return m_bitmap.Dc(); }
    // Rows of Width() pixels (0x00RRGGBB), top row first; null before Create.
    DWORD* Bits() const { return m_bitmap.Bits(); }
    LONG Width() const { return m_bitmap.Width(); }
    LONG Height() const { return m_bitmap.Height(); }
    SIZE Size() const { return SIZE { Width(), Height() }; }
    // The pixel at (x, y) as 0x00RRGGBB; 0 outside.
    DWORD Pixel(LONG x, LONG y) const;
    // A 24-bit kit bitmap of the surface's pixels (for the kit's effects). A 24-bit bitmap of
    // the surface's size given already made is written over instead of made anew.
    BOOL CopyToKit(KitBitmap* bitmap) const;
    void Swap(CSlideSurface& other) { m_bitmap.Swap(other.m_bitmap); }

private:
    glimmora::gdi::MemoryBitmap m_bitmap;
};
