// platform/win32/gdi/surface_dc.h
//
// How the user layer makes device contexts over window surfaces. Not for product code: it
// gets its DCs from GetDC and BeginPaint.
#pragma once

#include "platform/display/surface.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmora::gdi {

// A DC drawing on surface with its logical (0,0) at origin and everything clipped to clip
// (both in surface pixels). onRelease runs once when the DC is given back.
HDC CreateSurfaceDC(std::shared_ptr<display::Surface> surface, POINT origin, RECT clip, HWND window,
    std::function<void(HDC)> onRelease = nullptr);
// Frees a DC made by CreateSurfaceDC (objects it had selected stay alive); FALSE when hdc
// is not one.
BOOL ReleaseSurfaceDC(HDC hdc);
// The window a surface DC was made for, or null.
HWND SurfaceDCWindow(HDC hdc);
// The part of a inside b; where they do not meet, an empty rectangle (right = left,
// bottom = top), never an inverted one.
RECT ClipIntersection(const RECT& a, const RECT& b);
// over laid on under at alpha (0 to 255), both surface pixels (0x00RRGGBB), each channel
// rounded to the nearest: how text's anti-aliased edges and layered windows are blended.
inline std::uint32_t BlendPixel(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    if (alpha >= 255)
        return over & 0x00FFFFFFu;
    auto channel = [&](int shift) {
        const unsigned u = (under >> shift) & 0xFFu, o = (over >> shift) & 0xFFu;
        return ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// The surface behind a memory DC's selected bitmap or a window DC (tests look at pixels).
std::shared_ptr<display::Surface> DCSurface(HDC hdc);

// The colour of a system-colour index (COLOR_*) as the flat style draws it, CLR_INVALID for
// an unknown one. GetSysColor answers with it, and a brush given as (HBRUSH)(index + 1)
// paints with it.
COLORREF SystemColour(int index);
// A stock brush of that colour (never deleted); null for an unknown index.
HBRUSH SystemColourBrush(int index);

} // namespace glimmora::gdi
