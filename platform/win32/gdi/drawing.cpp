// platform/win32/gdi/drawing.cpp
//
// Rectangles, pixels and copies. Every operation maps logical to surface coordinates,
// clips to the DC's clip rectangle and holds the surface's lock while it touches pixels.
#include "platform/win32/gdi/internal/gdi_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

using namespace glimmora::gdi;

namespace {

std::shared_ptr<DeviceContext> Dc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// Fills the logical rectangle with a colour, clipped.
void FillLogical(DeviceContext& dc, int left, int top, int right, int bottom, COLORREF colour)
{
    POINT a = ToSurface(dc, left, top);
    POINT b = ToSurface(dc, right, bottom);
    auto lock = dc.surface->Lock();
    for (const RECT& clip : DeviceClipRects(dc)) {
        int l = std::max<int>(std::min(a.x, b.x), clip.left);
        int t = std::max<int>(std::min(a.y, b.y), clip.top);
        int r = std::min<int>(std::max(a.x, b.x), clip.right);
        int btm = std::min<int>(std::max(a.y, b.y), clip.bottom);
        if (r > l && btm > t)
            dc.surface->FillRect(l, t, r, btm, ToPixel(colour));
    }
}

// Paints the logical rectangle with a brush as PATCOPY does, clipped.
void PaintLogical(
    DeviceContext& dc, int left, int top, int right, int bottom, const BrushPaint& paint)
{
    POINT a = ToSurface(dc, left, top);
    POINT b = ToSurface(dc, right, bottom);
    RegionShape shape = RegionShape::FromRect(a.x, a.y, b.x, b.y);
    auto lock = dc.surface->Lock();
    PaintShape(dc, shape, paint);
}

} // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    auto dc = Dc(hDC);
    if (!dc || !lprc)
        return 0;
    BrushPaint paint = PaintFor(*dc, hbr, R2_COPYPEN);
    if (paint.kind == BrushPaint::Kind::Hollow)
        return 0;
    PaintLogical(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, paint);
    return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    auto dc = Dc(hDC);
    if (!dc || !lprc)
        return 0;
    BrushPaint paint = PaintFor(*dc, hbr, R2_COPYPEN);
    if (paint.kind == BrushPaint::Kind::Hollow)
        return 0;
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    POINT a = ToSurface(*dc, r.left, r.top);
    POINT b = ToSurface(*dc, r.right, r.bottom);
    RegionShape frame = FrameOf(RegionShape::FromRect(a.x, a.y, b.x, b.y), 1, 1);
    auto lock = dc->surface->Lock();
    PaintShape(*dc, frame, paint);
    return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    COLORREF colour = 0;
    switch (rop) {
    case BLACKNESS:
        colour = RGB(0, 0, 0);
        break;
    case WHITENESS:
        colour = RGB(255, 255, 255);
        break;
    case PATCOPY:
        PaintLogical(*dc, x, y, x + w, y + h, PaintFor(*dc, dc->state.brush, R2_COPYPEN));
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FillLogical(*dc, x, y, x + w, y + h, colour);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = ToSurface(*dc, x, y);
    if (!InDeviceClip(*dc, p.x, p.y))
        return CLR_INVALID;
    auto lock = dc->surface->Lock();
    dc->surface->SetPixel(p.x, p.y, ToPixel(color));
    return color & 0x00FFFFFFu;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = ToSurface(*dc, x, y);
    if (!InDeviceClip(*dc, p.x, p.y))
        return CLR_INVALID;
    auto lock = dc->surface->Lock();
    return FromPixel(dc->surface->Pixel(p.x, p.y));
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    if (rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(hdc, x, y, cx, cy, rop);
    auto dst = Dc(hdc);
    auto src = Dc(hdcSrc);
    if (!dst || !src)
        return FALSE;
    if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (cx <= 0 || cy <= 0)
        return TRUE;
    // Copy the source block out first: source and destination may be the same surface.
    POINT s = ToSurface(*src, x1, y1);
    RECT srcClip = RECT { 0, 0, src->surface->Width(), src->surface->Height() };
    std::vector<std::uint32_t> block(static_cast<size_t>(cx) * cy, 0);
    std::vector<bool> present(block.size(), false);
    {
        auto lock = src->surface->Lock();
        for (int j = 0; j < cy; ++j) {
            int sy = s.y + j;
            if (sy < srcClip.top || sy >= srcClip.bottom)
                continue;
            for (int i = 0; i < cx; ++i) {
                int sx = s.x + i;
                if (sx < srcClip.left || sx >= srcClip.right)
                    continue;
                block[static_cast<size_t>(j) * cx + i] = src->surface->Pixel(sx, sy);
                present[static_cast<size_t>(j) * cx + i] = true;
            }
        }
    }
    POINT d = ToSurface(*dst, x, y);
    auto lock = dst->surface->Lock();
    for (const RECT& clip : DeviceClipRects(*dst)) {
        // The block's part inside this clip rectangle, settled before the loops.
        int j0 = std::max<int>(0, clip.top - d.y);
        int j1 = std::min<int>(cy, clip.bottom - d.y);
        int i0 = std::max<int>(0, clip.left - d.x);
        int i1 = std::min<int>(cx, clip.right - d.x);
        for (int j = j0; j < j1; ++j) {
            std::uint32_t* row = dst->surface->Row(d.y + j);
            for (int i = i0; i < i1; ++i) {
                size_t k = static_cast<size_t>(j) * cx + i;
                if (!present[k])
                    continue;
                std::uint32_t v = block[k];
                std::uint32_t& out = row[d.x + i];
                switch (rop) {
                case SRCCOPY:
                    out = v;
                    break;
                case SRCAND:
                    out &= v;
                    break;
                case SRCPAINT:
                    out |= v;
                    break;
                case SRCINVERT:
                    out ^= v;
                    break;
                }
            }
        }
    }
    return TRUE;
}
