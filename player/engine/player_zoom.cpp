// player/engine/player_zoom.cpp
//
// The player's zoom object over the scale arithmetic the slideshows use too (show/image_zoom.h).
#include "player/engine/player_zoom.h"

#include "platform/win32/user/user.h"

#include <new>

namespace {

void Move(RECT& rc, LONG dx, LONG dy)
{
    OffsetRect(&rc, dx, dy);
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT rc {};
    IntersectRect(&rc, &a, &b); // empty (all zero) when they do not meet
    return rc;
}

} // namespace

HRESULT CPlayerZoom::CreateInstance(CPlayerZoom** zoom)
{
    if (!zoom)
        return E_INVALIDARG;
    *zoom = new (std::nothrow) CPlayerZoom(); // the constructor is the factory's alone
    // The nothrow new yields null on failure, so *zoom is null whenever E_OUTOFMEMORY is returned.
    return *zoom ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreatePlayerZoom(CPlayerZoom** zoom)
{
    return CPlayerZoom::CreateInstance(zoom);
}

void CPlayerZoom::SetImageSize(const SIZE* size)
{
    if (size)
        m_zoom.SetImageSize(*size);
}

void CPlayerZoom::GetImageSize(SIZE* size) const
{
    if (size)
        m_zoom.GetImageSize(*size);
}

BOOL CPlayerZoom::IsEmpty() const
{
    SIZE size;
    m_zoom.GetImageSize(size);
    // The width alone decides; the height is not looked at.
    return size.cx == 0;
}

void CPlayerZoom::GetScrollSize(SIZE* size, const RECT& c) const
{
    if (size)
        m_zoom.GetScaledSize(*size, c.left, c.top, c.right, c.bottom);
}

// Answers only in the fit-width and fit-height modes; in any other mode size is left unchanged.
BOOL CPlayerZoom::GetFitScrollSize(SIZE* size, const RECT& client) const
{
    const int mode = m_zoom.GetZoom();
    if (mode != CImageZoom::kFitWidth && mode != CImageZoom::kFitHeight)
        return FALSE;
    GetScrollSize(size, client);
    return TRUE;
}

// A non-zero toView maps image coordinates to the view, 0 maps view coordinates back to the image.
void CPlayerZoom::MapRect(BYTE toView, RECT* rect, const RECT& c) const
{
    if (rect)
        m_zoom.GetImageRect(toView ? 1 : 0, *rect, c.left, c.top, c.right, c.bottom);
}

int CPlayerZoom::GetEffectiveZoom(const RECT& c) const
{
    return m_zoom.GetZoomPercent(c.left, c.top, c.right, c.bottom);
}

// Maps the update area back to image pixels, clips it there, and maps the clipped part forward
// again, so dest and source describe the same piece of the picture.
HRESULT CPlayerZoom::GetPaintRects(const RECT& update, const RECT& area, POINT scroll, RECT* dest,
    RECT* source, RECT* picture) const
{
    const bool bestFit = m_zoom.GetZoom() == CImageZoom::kBestFit;
    RECT u = update;
    RECT a = area;
    Move(u, scroll.x, scroll.y);
    Move(a, scroll.x, scroll.y);
    // Best fit works relative to the area's corner. With area (10,20)-(110,120), no scroll and
    // update (0,0)-(60,60), u is clipped to (10,20)-(60,60) and becomes (0,0)-(50,40).
    if (bestFit) {
        u = Intersect(u, a);
        Move(u, -area.left, -area.top);
        Move(a, -area.left, -area.top);
    }
    MapRect(FALSE, &u, a);
    SIZE size;
    m_zoom.GetImageSize(size);
    const RECT whole { 0, 0, size.cx, size.cy };
    // All zero when the update misses the picture; the method still returns S_OK.
    const RECT src = Intersect(u, whole);
    // Undoes the moves above, taking results back to the coordinates update came in.
    const LONG dx = -scroll.x + (bestFit ? area.left : 0);
    const LONG dy = -scroll.y + (bestFit ? area.top : 0);
    if (source)
        *source = src;
    if (dest) {
        *dest = src;
        MapRect(TRUE, dest, a);
        Move(*dest, dx, dy);
    }
    if (picture) {
        *picture = whole;
        // The whole picture's place, independent of the update rectangle.
        MapRect(TRUE, picture, a);
        Move(*picture, dx, dy);
    }
    return S_OK;
}
