// platform/win32/gdi/device_context.cpp
//
// Device contexts over surfaces: window DCs made for the user layer and memory DCs, their
// state, saved states, the viewport origin and the clip rectangle.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cmath>

namespace glimmora::gdi {

namespace {

// Keeps the drawing state behind HDC handles and turns logical coordinates and clips into surface
// pixels. A handle is looked up to a shared DeviceContext, whose DCState holds the selected
// objects, colours, mapping and current clip, while the surface, its origin and baseClip lie
// outside that state. Points go through the window and viewport mapping, and the DC's origin on
// the surface is a separate step. Painting code then asks for the clip, which is cut to the
// surface at that moment. SaveDC and RestoreDC copy DCState alone, so whatever lies outside it
// must be brought back in step separately.
DCState DefaultState()
{
    DCState st;
    // Stock objects fill these slots so that a new DC has a brush, pen and font before anything is
    // selected.
    st.brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    st.pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
    st.font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return st;
}

} // namespace

RECT ClipIntersection(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
    // Rectangles that do not meet come out inverted and are collapsed to zero size: 0 to 10
    // against 20 to 30 gives left 20 and right 10, and right becomes 20. Width and height of the
    // result are therefore never negative.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

RECT DeviceClip(const DeviceContext& dc)
{
    if (!dc.surface)
        return RECT {};
    // The stored clip is independent of the surface's size, so the bounds are applied at each
    // query. This keeps painting inside the pixel rows even when the clip is larger than the
    // surface.
    return ClipIntersection(
        dc.state.clip, RECT { 0, 0, dc.surface->Width(), dc.surface->Height() });
}

namespace {

LONG ClampCoordinate(long double v)
{
    // Clamping has to come before the rounding, because converting a value outside the integer
    // range has no defined result. The range is symmetric, so the lowest result is -2147483647.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const long double limit = 2147483647.0L;
    v = std::clamp(v, -limit, limit);
    return static_cast<LONG>(std::llround(v));
}

} // namespace

POINT LogicalToDevice(const DCState& st, long long x, long long y)
{
    // The long long argument keeps the subtraction from overflowing 32 bits. The window extent is
    // a divisor and must not be zero, which SetWindowExtEx enforces. With extents of 100 and 96,
    // logical 50 maps to 48 before the viewport origin is added.
    const long double dx
        = static_cast<long double>(x - st.windowOrg.x) * st.viewportExt.cx / st.windowExt.cx
        + st.viewportOrg.x;
    const long double dy
        = static_cast<long double>(y - st.windowOrg.y) * st.viewportExt.cy / st.windowExt.cy
        + st.viewportOrg.y;
    return POINT { ClampCoordinate(dx), ClampCoordinate(dy) };
}

POINT DeviceToLogical(const DCState& st, long long x, long long y)
{
    // The inverse mapping divides by the viewport extent instead. Rounding makes a round trip
    // inexact: in MM_TWIPS at 96 pixels an inch, logical 7 becomes device 0 and comes back as 0.
    const long double lx
        = static_cast<long double>(x - st.viewportOrg.x) * st.windowExt.cx / st.viewportExt.cx
        + st.windowOrg.x;
    const long double ly
        = static_cast<long double>(y - st.viewportOrg.y) * st.windowExt.cy / st.viewportExt.cy
        + st.windowOrg.y;
    return POINT { ClampCoordinate(lx), ClampCoordinate(ly) };
}

std::vector<RECT> DeviceClipRects(const DeviceContext& dc)
{
    RECT clip = DeviceClip(dc);
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return {};
    if (!dc.state.clipRegion)
        return { clip };
    std::vector<RECT> rects;
    // The region's rectangles may reach past the surface, so each is cut to the bounded clip, and
    // those left without area are dropped. An empty list means that nothing can be painted.
    for (const RECT& r : dc.state.clipRegion->Rects()) {
        RECT part = ClipIntersection(r, clip);
        if (part.right > part.left && part.bottom > part.top)
            rects.push_back(part);
    }
    return rects;
}

bool InDeviceClip(const DeviceContext& dc, LONG x, LONG y)
{
    RECT clip = DeviceClip(dc);
    // Right and bottom are exclusive, as in the rectangles used for painting: a clip from 0 to 10
    // contains 9 but not 10.
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
        return false;
    return !dc.state.clipRegion || dc.state.clipRegion->Contains(x, y);
}

// Expects the shape in surface pixels and limits it to baseClip, so no shape can open up more than
// the DC was created with. It keeps state.clip equal to the region's bounding box. A new shape is
// built rather than the old one changed, because states stored by SaveDC may share the old one.
int SetClipShape(DeviceContext& dc, const RegionShape& shape)
{
    const RECT& base = dc.baseClip;
    auto clipped = std::make_shared<RegionShape>(RegionShape::Combine(shape,
        RegionShape::FromRect(base.left, base.top, base.right, base.bottom), RegionShape::Op::And));
    if (clipped->Empty())
        dc.state.clip = RECT { base.left, base.top, base.left, base.top };
    else
        dc.state.clip = clipped->Box();
    // Read before the move below, which leaves the pointer null.
    int kind = clipped->Kind();
    dc.state.clipRegion = std::move(clipped);
    return kind;
}

HDC CreateSurfaceDC(std::shared_ptr<display::Surface> surface, POINT origin, RECT clip, HWND window,
    std::function<void(HDC)> onRelease)
{
    auto dc = std::make_shared<DeviceContext>();
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->window = window;
    // The whole state is replaced here, so the clip must be set afterwards. baseClip keeps the
    // same rectangle as the outer limit for later clip shapes.
    dc->state = DefaultState();
    dc->state.clip = clip;
    dc->baseClip = clip;
    dc->onRelease = std::move(onRelease);
    return reinterpret_cast<HDC>(InsertObject(dc));
}

BOOL ReleaseSurfaceDC(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || dc->memory)
        return FALSE;
    RemoveObject(hdc);
    // The callback is taken out of the DC before it runs, so it cannot run twice for one DC. The
    // local shared pointer keeps the context alive until the callback returns.
    if (auto release = std::exchange(dc->onRelease, nullptr))
        release(hdc);
    return TRUE;
}

HWND SurfaceDCWindow(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    return dc ? dc->window : nullptr;
}

std::shared_ptr<display::Surface> DCSurface(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    return dc ? dc->surface : nullptr;
}

} // namespace glimmora::gdi

using namespace glimmora::gdi;

namespace {

// The DC behind a handle, with ERROR_INVALID_HANDLE set when there is none.
std::shared_ptr<DeviceContext> DeviceContextDc(HDC hdc)
{
    // The shared pointer returned keeps the context alive for the rest of the caller, even if the
    // handle is removed meanwhile.
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

} // namespace

// The argument is not looked up, so a null or stale handle also yields a memory DC.
HDC CreateCompatibleDC(HDC hdc)
{
    (void)hdc; // every surface is 32-bit
    auto dc = std::make_shared<DeviceContext>();
    dc->memory = true;
    dc->state = DefaultState();
    // A memory DC starts with a 1 x 1 bitmap of its own, as on the original platform.
    dc->surface = std::make_shared<glimmora::display::Surface>(1, 1);
    dc->state.clip = RECT { 0, 0, 1, 1 };
    dc->baseClip = dc->state.clip;
    return reinterpret_cast<HDC>(InsertObject(dc));
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (dc->printer) {
        // A document still open is aborted while the DC can still reach its device. The printer
        // case comes before the memory test so that such a DC is not treated as a window's.
        if (dc->printer->device && dc->printer->doc != PrinterLink::Doc::None)
            dc->printer->device->AbortDoc();
        return RemoveObject(hdc) ? TRUE : FALSE;
    }
    // Window DCs take this path so that their release callback runs.
    if (!dc->memory)
        return ReleaseSurfaceDC(hdc);
    return RemoveObject(hdc) ? TRUE : FALSE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = DeviceContextDc(hdc);
    // The top byte is cleared, so 0x02FF8040 is stored as 0x00FF8040. A stored colour can then
    // never equal CLR_INVALID, which keeps the error result distinct from a previous colour.
    return dc ? std::exchange(dc->state.textColor, color & 0x00FFFFFFu) : CLR_INVALID;
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? std::exchange(dc->state.bkColor, color & 0x00FFFFFFu) : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    auto dc = DeviceContextDc(hdc);
    // Zero is free to signal failure because the two valid modes are 1 and 2.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? dc->state.bkMode : 0;
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    auto dc = DeviceContextDc(hdc);
    // Zero is a valid alignment (left and top), so failure is reported with all bits set.
    return dc ? std::exchange(dc->state.textAlign, align) : 0xFFFFFFFFu;
}

UINT GetTextAlign(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? dc->state.textAlign : 0xFFFFFFFFu;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BRUSH:
        return reinterpret_cast<HGDIOBJ>(dc->state.brush);
    case OBJ_PEN:
        return reinterpret_cast<HGDIOBJ>(dc->state.pen);
    case OBJ_FONT:
        return reinterpret_cast<HGDIOBJ>(dc->state.font);
    case OBJ_BITMAP:
        return reinterpret_cast<HGDIOBJ>(dc->state.bitmap);
    default:
        return nullptr;
    }
}

// Moves later drawing but not the clip, which is held in surface pixels.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->state.viewportOrg;
    dc->state.viewportOrg = POINT { x, y };
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->state.viewportOrg;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->state.viewportOrg;
    dc->state.viewportOrg.x += x;
    dc->state.viewportOrg.y += y;
    return TRUE;
}

namespace {

// MM_ISOTROPIC: the viewport extent shrinks on the longer side so a unit is as long across
// as down; the signs stay as set.
void KeepIsotropic(DCState& st)
{
    if (st.mapMode != MM_ISOTROPIC)
        return;
    // Pixels per logical unit on each axis. With a window extent of 100 by 100 and a viewport
    // extent of 200 by -50 the ratios are 2 and 0.5, so the width shrinks to 100 * 0.5 = 50 and
    // the extent becomes 50 by -50.
    const long double xr = std::fabs(static_cast<long double>(st.viewportExt.cx) / st.windowExt.cx);
    const long double yr = std::fabs(static_cast<long double>(st.viewportExt.cy) / st.windowExt.cy);
    if (xr < yr) {
        LONG cy = ClampCoordinate(std::fabs(static_cast<long double>(st.windowExt.cy) * xr));
        // At least one pixel remains, because DeviceToLogical divides by this extent.
        st.viewportExt.cy = std::max<LONG>(1, cy) * (st.viewportExt.cy < 0 ? -1 : 1);
    } else if (yr < xr) {
        LONG cx = ClampCoordinate(std::fabs(static_cast<long double>(st.windowExt.cx) * yr));
        st.viewportExt.cx = std::max<LONG>(1, cx) * (st.viewportExt.cx < 0 ? -1 : 1);
    }
}

} // namespace

int SetMapMode(HDC hdc, int iMode)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DCState& st = dc->state;
    const int old = std::exchange(st.mapMode, iMode);
    // Units of the fixed modes per inch, mapped to the device's pixels an inch.
    LONG perInch = 0;
    switch (iMode) {
    case MM_TEXT:
        // Only the extents are reset; both origins stay as they were set.
        st.windowExt = SIZE { 1, 1 };
        st.viewportExt = SIZE { 1, 1 };
        return old;
    case MM_LOMETRIC:
        perInch = 254;
        break;
    case MM_HIMETRIC:
        perInch = 2540;
        break;
    case MM_LOENGLISH:
        perInch = 100;
        break;
    case MM_HIENGLISH:
        perInch = 1000;
        break;
    case MM_TWIPS:
        perInch = 1440;
        break;
    // Coming from MM_TEXT that means 1 by 1, and from MM_LOENGLISH 100 units to an inch of pixels.
    // MM_ANISOTROPIC passes through KeepIsotropic unchanged.
    default:
        // The two free modes start from the extents in force.
        KeepIsotropic(st);
        return old;
    }
    // One inch of units is set against one inch of pixels: in MM_LOMETRIC at 96 pixels an inch,
    // 254 units cover 96 pixels. The negative height makes y grow upwards.
    st.windowExt = SIZE { perInch, perInch };
    st.viewportExt = SIZE { dc->dpiX, -dc->dpiY };
    return old;
}

int GetMapMode(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    return dc ? dc->state.mapMode : 0;
}

// The window origin is in logical units and is subtracted before scaling: in MM_TEXT, an origin of
// 10 puts logical 10 on the viewport origin.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->state.windowOrg;
    dc->state.windowOrg = POINT { x, y };
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->state.windowOrg;
    return TRUE;
}

BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = dc->state.windowOrg;
    dc->state.windowOrg.x += x;
    dc->state.windowOrg.y += y;
    return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    // The old extent is reported even when the new one is then ignored or refused.
    if (lpsz)
        *lpsz = dc->state.windowExt;
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC)
        return TRUE; // the fixed modes keep their extents
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->state.windowExt = SIZE { x, y };
    // In MM_ISOTROPIC this may shrink the viewport extent, so the order of calls matters. Starting
    // from 1 by 1 extents, a window of 100 by 50 followed by a viewport of 200 by 50 ends with a
    // viewport of 100 by 50; the reverse order ends with 50 by 25.
    KeepIsotropic(dc->state);
    return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || !lpsize)
        return FALSE;
    *lpsize = dc->state.windowExt;
    return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    if (lpsz)
        *lpsz = dc->state.viewportExt;
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->state.viewportExt = SIZE { x, y };
    // The extent kept can be smaller than the one passed in, and GetViewportExtEx reports the
    // reduced one.
    KeepIsotropic(dc->state);
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || !lpsize)
        return FALSE;
    *lpsize = dc->state.viewportExt;
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c)
{
    auto dc = DeviceContextDc(hdc);
    // A null array is accepted when the count is zero. The points are converted in place.
    if (!dc || (!lppt && c > 0) || c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < c; ++i)
        lppt[i] = LogicalToDevice(dc->state, lppt[i].x, lppt[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || (!lppt && c > 0) || c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < c; ++i)
        lppt[i] = DeviceToLogical(dc->state, lppt[i].x, lppt[i].y);
    return TRUE;
}

int SaveDC(HDC hdc)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    // The depth after the push doubles as the level to give RestoreDC, so the first save returns 1
    // and 0 can mean failure.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // With three states saved, -1 gives 3 + 1 - 1 = 3, the newest. Zero is below the first level
    // and is refused.
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count)
        return FALSE;
    HBITMAP bitmap = dc->state.bitmap;
    dc->state = dc->saved[level - 1];
    // The restored level is dropped along with those above it: restoring level 2 of 3 leaves one
    // state saved.
    dc->saved.resize(level - 1);
    // The surface is not part of the saved state, so a memory DC must be pointed back at the
    // restored bitmap's pixels. If that handle no longer names a bitmap, the current surface
    // stays.
    if (dc->memory && dc->state.bitmap != bitmap) {
        if (auto b = LookupAs<Bitmap>(dc->state.bitmap))
            dc->surface = b->surface;
    }
    return TRUE;
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc || !lprect)
        return RGN_ERROR;
    RECT clip = DeviceClip(*dc);
    // The clip is in surface pixels, so the DC's origin is taken off before mapping back. A
    // negative extent swaps the corners: 96 pixels down in MM_LOENGLISH at 96 an inch is logical
    // -100, hence the sorting below.
    POINT a = DeviceToLogical(dc->state, static_cast<long long>(clip.left) - dc->origin.x,
        static_cast<long long>(clip.top) - dc->origin.y);
    POINT b = DeviceToLogical(dc->state, static_cast<long long>(clip.right) - dc->origin.x,
        static_cast<long long>(clip.bottom) - dc->origin.y);
    *lprect
        = RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return NULLREGION;
    if (dc->state.clipRegion)
        return dc->state.clipRegion->Kind();
    return SIMPLEREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = DeviceContextDc(hdc);
    if (!dc)
        return RGN_ERROR;
    POINT a = ToSurface(*dc, left, top);
    POINT b = ToSurface(*dc, right, bottom);
    if (!dc->state.clipRegion) {
        // Without a region the clip stays one rectangle, cut in place.
        RECT& clip = dc->state.clip;
        clip = RECT { std::max(clip.left, a.x), std::max(clip.top, a.y), std::min(clip.right, b.x),
            std::min(clip.bottom, b.y) };
        // Collapsing an inverted result keeps the clip empty under further cuts: 0 to 100 cut by
        // 200 to 300 leaves 200 to 200.
        if (clip.right <= clip.left || clip.bottom <= clip.top) {
            clip.right = clip.left;
            clip.bottom = clip.top;
            return NULLREGION;
        }
        return SIMPLEREGION;
    }
    // A rectangle without area becomes an empty shape, so the combination is empty too and
    // SetClipShape stores a zero-size clip.
    RegionShape rect
        = a.x < b.x && a.y < b.y ? RegionShape::FromRect(a.x, a.y, b.x, b.y) : RegionShape();
    return SetClipShape(
        *dc, RegionShape::Combine(*dc->state.clipRegion, rect, RegionShape::Op::And));
}

int GetDeviceCaps(HDC hdc, int index)
{
    // Looked up directly, so a bad handle sets no error here and the fixed answers are still
    // given; only the sizes fall back to 0.
    auto dc = LookupAs<DeviceContext>(hdc);
    if (dc && dc->printer)
        return PrinterDeviceCaps(dc->printer->caps, index);
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return dc && dc->surface ? dc->surface->Width() : 0;
    case VERTRES:
        return dc && dc->surface ? dc->surface->Height() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return 0; // no palette device
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return 0;
    default:
        return 0;
    }
}
