// platform/win32/gdi/drawing.cpp
//
// Rectangles, pixels and copies. Every operation maps logical to surface coordinates,
// clips to the DC's clip rectangle and holds the surface's lock while it touches pixels.
#include "platform/win32/gdi/internal/gdi_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

using namespace glimmora::gdi;

namespace {

// Gives the entry points below one check: a handle that is no device context and a context without
// a surface both yield null with the last error set, so callers just return their own failure
// value. The returned shared pointer keeps the context alive while they draw.
std::shared_ptr<DeviceContext> DrawingDc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// Paints the logical rectangle with a brush as PATCOPY does, clipped.
void PaintLogical(
    DeviceContext& dc, int left, int top, int right, int bottom, const BrushPaint& paint)
{
    POINT a = ToSurface(dc, left, top);
    POINT b = ToSurface(dc, right, bottom);
    RegionShape shape = RegionShape::FromRect(a.x, a.y, b.x, b.y);
    // Held until the function returns, so it covers the whole of PaintShape.
    auto lock = dc.surface->Lock();
    PaintShape(dc, shape, paint);
}

} // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    auto dc = DrawingDc(hDC);
    if (!dc || !lprc)
        return 0;
    BrushPaint paint = PaintFor(*dc, hbr, R2_COPYPEN);
    // A hollow brush paints nothing and is reported as 0, the same result as a bad argument.
    if (paint.kind == BrushPaint::Kind::Hollow)
        return 0;
    PaintLogical(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, paint);
    return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    auto dc = DrawingDc(hDC);
    if (!dc || !lprc)
        return 0;
    BrushPaint paint = PaintFor(*dc, hbr, R2_COPYPEN);
    if (paint.kind == BrushPaint::Kind::Hollow)
        return 0;
    const RECT& r = *lprc;
    // An empty or inverted rectangle succeeds without drawing; the test uses logical coordinates,
    // before mapping.
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    POINT a = ToSurface(*dc, r.left, r.top);
    POINT b = ToSurface(*dc, r.right, r.bottom);
    // Built after mapping, so the thickness of 1 counts in surface coordinates, not logical ones.
    RegionShape frame = FrameOf(RegionShape::FromRect(a.x, a.y, b.x, b.y), 1, 1);
    auto lock = dc->surface->Lock();
    PaintShape(*dc, frame, paint);
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = DrawingDc(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = ToSurface(*dc, x, y);
    if (!InDeviceClip(*dc, p.x, p.y))
        return CLR_INVALID;
    auto lock = dc->surface->Lock();
    dc->surface->SetPixel(p.x, p.y, ToPixel(color));
    // The requested colour without its top byte, not a read-back: 0x02112233 returns 0x00112233,
    // so success can't be mistaken for CLR_INVALID.
    return color & 0x00FFFFFFu;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = DrawingDc(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = ToSurface(*dc, x, y);
    if (!InDeviceClip(*dc, p.x, p.y))
        return CLR_INVALID;
    auto lock = dc->surface->Lock();
    // The pixel is read and converted before the lock is released.
    return FromPixel(dc->surface->Pixel(p.x, p.y));
}
