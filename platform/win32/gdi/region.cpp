// platform/win32/gdi/region.cpp
//
// Region handles over band shapes: the shapes built row by row where they are curved, the
// combinations, the queries, painting a region through a DC's clip, and clip regions.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cmath>

using namespace glimmora::gdi;

namespace {

// Curved shapes are held row by row; taller ones are refused rather than eating memory.
constexpr LONG kMaxRasterRows = 32768;

// Callers can return failure as soon as this gives null, since the last error is already set here.
std::shared_ptr<Region> Rgn(HRGN h)
{
    auto region = LookupAs<Region>(h);
    if (!region)
        SetLastError(ERROR_INVALID_HANDLE);
    return region;
}

HRGN Insert(RegionShape shape)
{
    auto region = std::make_shared<Region>();
    region->shape = std::move(shape);
    return reinterpret_cast<HRGN>(InsertObject(region));
}

// The shape builders only return false when a shape is too tall. The Create functions answer
// through here, so the error is set in one place.
HRGN TooTall()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The spans of an ellipse inscribed in the box (right and bottom excluded), per row: a pixel
// is inside when its centre is.
bool EllipseRows(LONG left, LONG top, LONG right, LONG bottom, std::vector<std::vector<LONG>>* rows)
{
    // Checked before the rows are allocated: 32768 rows pass, 32769 do not.
    if (bottom - top > kMaxRasterRows)
        return false;
    // The cast to double comes before the addition, so two large coordinates cannot overflow LONG.
    double cx = (static_cast<double>(left) + right) / 2;
    double cy = (static_cast<double>(top) + bottom) / 2;
    double rx = (static_cast<double>(right) - left) / 2;
    double ry = (static_cast<double>(bottom) - top) / 2;
    // Needs bottom >= top, or the size would wrap to a huge number; both callers see to that. Rows
    // skipped below stay empty and hold no pixels.
    rows->assign(static_cast<size_t>(bottom - top), {});
    // An empty box is a success with nothing in it; leaving here also avoids dividing by a zero
    // ry.
    if (rx <= 0 || ry <= 0)
        return true;
    for (LONG y = top; y < bottom; ++y) {
        // Example for the box 0,0,4,4: in row 0 dy is -0.75 and d is 0.4375, so dx is about 1.32
        // and the span is 1 to 3. In row 1 dx is about 1.94 and the span is 0 to 4.
        double dy = (y + 0.5 - cy) / ry;
        double d = 1 - dy * dy;
        if (d <= 0)
            continue;
        double dx = rx * std::sqrt(d);
        // Pixel x is inside when cx - dx < x + 0.5 < cx + dx.
        auto l = static_cast<LONG>(std::floor(cx - dx - 0.5)) + 1;
        // The right end is exclusive. With floor + 1 on the left and ceil here, a centre exactly
        // on the outline is outside on both sides.
        auto r = static_cast<LONG>(std::ceil(cx + dx - 0.5));
        if (l < r)
            (*rows)[static_cast<size_t>(y - top)] = { l, r };
    }
    return true;
}

// Clamps both ends, then orders them, so corners may come in either order. The row counts computed
// afterwards rely on a <= b.
void Normalise(LONG& a, LONG& b)
{
    a = std::clamp(a, -kRegionCoordinateLimit, kRegionCoordinateLimit);
    b = std::clamp(b, -kRegionCoordinateLimit, kRegionCoordinateLimit);
    if (b < a)
        std::swap(a, b);
}

// The region's shape in the DC's surface pixels (from logical coordinates).
RegionShape OnSurface(const DeviceContext& dc, const RegionShape& shape)
{
    // Offset works in place, so a copy is moved; the region behind the handle must keep its
    // logical coordinates.
    RegionShape moved = shape;
    // Where the logical origin lands is the whole shift: shapes are moved here, never scaled.
    POINT zero = ToSurface(dc, 0, 0);
    moved.Offset(zero.x, zero.y);
    return moved;
}

// Calls f(row pointer, left, right) for each clipped span of the shape on the DC's surface.
template <typename F> void ForEachSpan(DeviceContext& dc, const RegionShape& logical, F f)
{
    // The surface stays locked through all the calls of f. InvertRgn relies on a pixel being
    // visited once, so neither list of rectangles may overlap itself.
    RegionShape shape = OnSurface(dc, logical);
    auto lock = dc.surface->Lock();
    for (const RECT& clip : DeviceClipRects(dc))
        for (const RECT& r : shape.Rects()) {
            // May come out empty; the loop condition tests the width as well as the rows, so f
            // only gets spans with left < right.
            RECT part = ClipIntersection(r, clip);
            for (LONG y = part.top; y < part.bottom && part.left < part.right; ++y)
                f(dc.surface->Row(y), part.left, part.right);
        }
}

std::shared_ptr<DeviceContext> DrawDc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// Common path of FillRgn and PaintRgn. Both handles are looked up before either is tested, and a
// failed lookup has set the error.
BOOL Fill(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    auto dc = DrawDc(hdc);
    auto region = Rgn(hrgn);
    if (!dc || !region)
        return FALSE;
    BrushPaint paint = PaintFor(*dc, hbr, R2_COPYPEN);
    // A hollow brush paints nothing and is answered with FALSE, with no error set here.
    if (paint.kind == BrushPaint::Kind::Hollow)
        return FALSE;
    RegionShape shape = OnSurface(*dc, region->shape);
    auto lock = dc->surface->Lock();
    PaintShape(*dc, shape, paint);
    return TRUE;
}

// The shape operation of an RGN_* mode other than RGN_COPY; an unknown mode is an invalid
// parameter.
bool CombineOp(int mode, RegionShape::Op* op)
{
    // RGN_COPY ends up as an invalid parameter here, so callers deal with it first. On failure *op
    // is left unset and must not be read.
    switch (mode) {
    case RGN_AND:
        *op = RegionShape::Op::And;
        return true;
    case RGN_OR:
        *op = RegionShape::Op::Or;
        return true;
    case RGN_XOR:
        *op = RegionShape::Op::Xor;
        return true;
    case RGN_DIFF:
        *op = RegionShape::Op::Diff;
        return true;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Insert(RegionShape::FromRect(x1, y1, x2, y2));
}

HRGN CreateRectRgnIndirect(const RECT* lprect)
{
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

namespace glimmora::gdi {

// The corners may come in any order. When the shape is too tall *out is left untouched.
bool EllipseShape(LONG l, LONG t, LONG r, LONG b, RegionShape* out)
{
    Normalise(l, r);
    Normalise(t, b);
    std::vector<std::vector<LONG>> rows;
    if (!EllipseRows(l, t, r, b, &rows))
        return false;
    *out = RegionShape::FromRows(t, rows);
    return true;
}

bool RoundRectShape(LONG l, LONG t, LONG r, LONG b, LONG w, LONG h, RegionShape* out)
{
    Normalise(l, r);
    Normalise(t, b);
    // This also bounds eh below, so the EllipseRows call for the corners cannot be refused and its
    // result needs no test.
    if (b - t > kMaxRasterRows)
        return false;
    // The corners are quarters of the w x h ellipse; between them the sides are straight.
    LONG ew = std::clamp<LONG>(std::abs(w), 0, r - l);
    // Negative sizes count by their magnitude, and an ellipse larger than the box is cut to the
    // box.
    LONG eh = std::clamp<LONG>(std::abs(h), 0, b - t);
    // An ellipse under 2 pixels either way has no quarters to share out, so the result is a plain
    // rectangle.
    if (ew < 2 || eh < 2) {
        *out = RegionShape::FromRect(l, t, r, b);
        return true;
    }
    std::vector<std::vector<LONG>> corner;
    EllipseRows(0, 0, ew, eh, &corner);
    std::vector<std::vector<LONG>> rows(static_cast<size_t>(b - t));
    // An odd height gives its extra row to the lower corners, so that upper + lower is always eh.
    LONG upper = eh / 2;
    LONG lower = eh - upper;
    for (LONG y = 0; y < b - t; ++y) {
        // Maps a row of the box to a row of the corner ellipse, or -1 on the straight sides. With
        // 10 rows and eh 5, rows 0 and 1 use ellipse rows 0 and 1, rows 2 to 6 are straight, and
        // rows 7 to 9 use ellipse rows 2 to 4.
        LONG ey = y < upper ? y : y >= (b - t) - lower ? y - ((b - t) - eh) : -1;
        if (ey < 0) {
            rows[static_cast<size_t>(y)] = { l, r };
            continue;
        }
        // Example: a 4 x 4 ellipse has the span 1 to 3 in its first row, so a box from 0 to 10
        // gets 0 + 1 to 10 - (4 - 3), that is 1 to 9.
        const auto& span = corner[static_cast<size_t>(ey)];
        if (span.empty())
            continue;
        // The ellipse's left half on the left edge, its right half on the right edge.
        rows[static_cast<size_t>(y)] = { l + span[0], r - (ew - span[1]) };
    }
    *out = RegionShape::FromRows(t, rows);
    return true;
}

bool PolygonShape(const POINT* points, int count, int mode, RegionShape* out)
{
    return PolyPolygonShape(points, &count, 1, mode, out);
}

bool PolyPolygonShape(
    const POINT* points, const int* counts, int polygons, int mode, RegionShape* out)
{
    // Edges of every polygon (each closed on itself) in one list: a pixel row crosses them
    // all, so holes and overlaps follow the fill mode.
    std::vector<std::pair<POINT, POINT>> edges;
    // The limits start reversed, so the first point taken sets both.
    LONG top = kRegionCoordinateLimit;
    LONG bottom = -kRegionCoordinateLimit;
    size_t at = 0;
    for (int k = 0; k < polygons; ++k) {
        const int count = counts[k];
        // Fewer than three points enclose nothing. The index still moves past them, or the next
        // polygon would start at the wrong point; a negative count moves it by nothing.
        if (count < 3) {
            at += size_t(std::max(count, 0));
            continue;
        }
        std::vector<POINT> pts(points + at, points + at + count);
        at += size_t(count);
        for (POINT& p : pts) {
            p.x = std::clamp(p.x, -kRegionCoordinateLimit, kRegionCoordinateLimit);
            p.y = std::clamp(p.y, -kRegionCoordinateLimit, kRegionCoordinateLimit);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // The modulo joins the last point to the first. Horizontal edges are left out: they never
        // cross a row's centre line, and they would divide by zero in the crossing formula.
        for (size_t i = 0; i < pts.size(); ++i)
            if (pts[i].y != pts[(i + 1) % pts.size()].y)
                edges.emplace_back(pts[i], pts[(i + 1) % pts.size()]);
    }
    // No edges means an empty region, not a failure; top and bottom may still hold their starting
    // values here.
    if (edges.empty()) {
        *out = RegionShape();
        return true;
    }
    if (bottom - top > kMaxRasterRows)
        return false;
    std::vector<std::vector<LONG>> rows(static_cast<size_t>(bottom - top));
    std::vector<std::pair<double, int>> crossings; // x, direction
    for (LONG y = top; y < bottom; ++y) {
        // Points have whole coordinates, so a line through the pixel centres never meets a vertex,
        // and an edge is either crossed once or not at all.
        double sy = y + 0.5;
        crossings.clear();
        for (const auto& [a, b] : edges) {
            bool down = a.y < b.y;
            double y0 = down ? a.y : b.y;
            double y1 = down ? b.y : a.y;
            if (sy < y0 || sy >= y1)
                continue;
            // Example: the edge from (0,0) to (4,8) is crossed by row 0 at 0 + 0.5 * 4 / 8 = 0.25.
            double x = a.x + (sy - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
            crossings.emplace_back(x, down ? 1 : -1);
        }
        // The winding count below is a running sum from left to right, so the crossings must be in
        // order of x.
        std::sort(crossings.begin(), crossings.end());
        auto& row = rows[static_cast<size_t>(y - top)];
        int winding = 0;
        // Written as k + 1 < size so that a row without crossings does not wrap around; the last
        // crossing only closes a span.
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            // Example: squares 0 to 10 and 2 to 8, drawn in the same direction, cross at 0, 2, 8
            // and 10. WINDING sums to 1, 2, 1 and fills it all; otherwise the crossings count 1,
            // 2, 3 and the middle is a hole.
            winding += mode == WINDING ? crossings[k].second : 1;
            bool inside = mode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            // Pixels whose centres lie between the two crossings.
            auto l = static_cast<LONG>(std::ceil(crossings[k].first - 0.5));
            // Both ends round the same way, so spans that meet at a crossing share no pixel and
            // leave no gap.
            auto r = static_cast<LONG>(std::ceil(crossings[k + 1].first - 0.5));
            if (l < r) {
                row.push_back(l);
                row.push_back(r);
            }
        }
    }
    *out = RegionShape::FromRows(top, rows);
    return true;
}

RegionShape FrameOf(const RegionShape& shape, LONG w, LONG h)
{
    // What is left of the shape moved w and h each way is its inside; the rest is the frame.
    LONG dx = std::clamp<LONG>(std::abs(w), 0, kRegionCoordinateLimit);
    // Zero for both leaves every copy unmoved, so the inside is the whole shape and the frame is
    // empty.
    LONG dy = std::clamp<LONG>(std::abs(h), 0, kRegionCoordinateLimit);
    RegionShape inside = shape;
    // Example: a square from 0 to 10 with w and h of 1 keeps 1 to 9 each way as its inside, which
    // leaves a ring one pixel wide.
    const LONG moves[4][2] = { { dx, 0 }, { -dx, 0 }, { 0, dy }, { 0, -dy } };
    for (const auto& m : moves) {
        RegionShape moved = shape;
        moved.Offset(m[0], m[1]);
        inside = RegionShape::Combine(inside, moved, RegionShape::Op::And);
    }
    return RegionShape::Combine(shape, inside, RegionShape::Op::Diff);
}

} // namespace glimmora::gdi

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    RegionShape shape;
    return EllipseShape(x1, y1, x2, y2, &shape) ? Insert(std::move(shape)) : TooTall();
}

HRGN CreateEllipticRgnIndirect(const RECT* lprect)
{
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    RegionShape shape;
    return RoundRectShape(x1, y1, x2, y2, w, h, &shape) ? Insert(std::move(shape)) : TooTall();
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    // The mode is checked here because the shape builder takes whatever is not WINDING as
    // ALTERNATE. Fewer than three points pass and give an empty region.
    if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RegionShape shape;
    return PolygonShape(pptl, cPoint, iMode, &shape) ? Insert(std::move(shape)) : TooTall();
}

HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode)
{
    // The single counts in pc are not checked here; the builder skips those below three. No
    // polygons at all give an empty region.
    if (!pptl || !pc || cPoly < 0 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RegionShape shape;
    return PolyPolygonShape(pptl, pc, cPoly, iMode, &shape) ? Insert(std::move(shape)) : TooTall();
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    auto region = Rgn(hrgn);
    if (!region)
        return FALSE;
    // Replaces the shape inside the existing object, so the handle stays the same.
    region->shape = RegionShape::FromRect(left, top, right, bottom);
    return TRUE;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    auto dst = Rgn(hrgnDst);
    auto a = Rgn(hrgnSrc1);
    if (!dst || !a)
        return RGN_ERROR;
    // Handled before hrgnSrc2 is looked up, so a copy works whatever is passed there.
    if (iMode == RGN_COPY) {
        dst->shape = a->shape;
        return dst->shape.Kind();
    }
    auto b = Rgn(hrgnSrc2);
    if (!b)
        return RGN_ERROR;
    // The destination is written only after both the source and the mode have passed, so a failed
    // call leaves it as it was.
    RegionShape::Op op;
    if (!CombineOp(iMode, &op))
        return RGN_ERROR;
    // Computed aside first: the destination may be one of the sources.
    RegionShape result = RegionShape::Combine(a->shape, b->shape, op);
    dst->shape = std::move(result);
    return dst->shape.Kind();
}

int OffsetRgn(HRGN hrgn, int x, int y)
{
    auto region = Rgn(hrgn);
    if (!region)
        return RGN_ERROR;
    region->shape.Offset(x, y);
    return region->shape.Kind();
}

BOOL PtInRegion(HRGN hrgn, int x, int y)
{
    auto region = Rgn(hrgn);
    // A point outside and a bad handle both give FALSE; only the last error tells them apart.
    return region && region->shape.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect)
{
    auto region = Rgn(hrgn);
    return region && lprect && region->shape.Intersects(*lprect) ? TRUE : FALSE;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    auto region = Rgn(hrgn);
    if (!region || !lprc)
        return RGN_ERROR;
    *lprc = region->shape.Box();
    return region->shape.Kind();
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2)
{
    auto a = Rgn(hrgn1);
    auto b = Rgn(hrgn2);
    return a && b && a->shape == b->shape ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    return Fill(hdc, hrgn, hbr);
}

BOOL PaintRgn(HDC hdc, HRGN hrgn)
{
    // Looked up here only to read the selected brush; Fill looks the DC up again and also demands
    // a surface.
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Fill(hdc, hrgn, dc->state.brush);
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    auto dc = DrawDc(hdc);
    auto region = Rgn(hrgn);
    COLORREF colour = 0;
    // The frame is drawn in one plain colour, so a brush that BrushColour cannot answer for fails
    // before anything is drawn.
    if (!dc || !region || !BrushColour(hbr, &colour))
        return FALSE;
    // Framed in logical coordinates; the later move to the surface is a pure shift, so w and h
    // stay pixel widths.
    RegionShape frame = FrameOf(region->shape, w, h);
    const std::uint32_t pixel = ToPixel(colour);
    ForEachSpan(*dc, frame,
        [pixel](std::uint32_t* row, LONG l, LONG r) { std::fill(row + l, row + r, pixel); });
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn)
{
    auto dc = DrawDc(hdc);
    auto region = Rgn(hrgn);
    if (!dc || !region)
        return FALSE;
    // The XOR flips the low 24 bits and keeps the top byte, so inverting the same region again
    // restores the pixels.
    ForEachSpan(*dc, region->shape, [](std::uint32_t* row, LONG l, LONG r) {
        for (LONG x = l; x < r; ++x)
            row[x] ^= 0x00FFFFFFu;
    });
    return TRUE;
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // A null region is only meaningful with RGN_COPY, where it removes the clip region and goes
    // back to the DC's base clip.
    if (!hrgn) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return RGN_ERROR;
        }
        dc->state.clipRegion = nullptr;
        dc->state.clip = dc->baseClip;
        RECT c = DeviceClip(*dc);
        return c.right > c.left && c.bottom > c.top ? SIMPLEREGION : NULLREGION;
    }
    auto region = Rgn(hrgn);
    if (!region)
        return RGN_ERROR;
    // Clip regions are in device pixels: from the DC's origin, not moved by the viewport.
    RegionShape shape = region->shape;
    // Example: with the origin at (10,20), a region 0,0,5,5 clips to 10,20,15,25 on the surface.
    shape.Offset(dc->origin.x, dc->origin.y);
    if (mode == RGN_COPY)
        return SetClipShape(*dc, shape);
    // Without a clip region the clip is the plain rectangle, turned into a shape here so that it
    // can be combined.
    RegionShape current = dc->state.clipRegion
        ? *dc->state.clipRegion
        : RegionShape::FromRect(
            dc->state.clip.left, dc->state.clip.top, dc->state.clip.right, dc->state.clip.bottom);
    RegionShape::Op op;
    if (!CombineOp(mode, &op))
        return RGN_ERROR;
    return SetClipShape(*dc, RegionShape::Combine(current, shape, op));
}

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // These corners are logical coordinates and go through ToSurface, unlike the regions given to
    // ExtSelectClipRgn.
    POINT a = ToSurface(*dc, left, top);
    POINT b = ToSurface(*dc, right, bottom);
    RegionShape current = dc->state.clipRegion
        ? *dc->state.clipRegion
        : RegionShape::FromRect(
            dc->state.clip.left, dc->state.clip.top, dc->state.clip.right, dc->state.clip.bottom);
    // A rectangle that is empty or reversed after mapping becomes an empty shape, so the
    // difference takes nothing away.
    RegionShape rect
        = a.x < b.x && a.y < b.y ? RegionShape::FromRect(a.x, a.y, b.x, b.y) : RegionShape();
    return SetClipShape(*dc, RegionShape::Combine(current, rect, RegionShape::Op::Diff));
}

int OffsetClipRgn(HDC hdc, int x, int y)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // With no clip region set nothing is moved; the call only reports whether the present clip is
    // empty.
    if (!dc->state.clipRegion) {
        RECT c = DeviceClip(*dc);
        return c.right > c.left && c.bottom > c.top ? SIMPLEREGION : NULLREGION;
    }
    RegionShape moved = *dc->state.clipRegion;
    moved.Offset(x, y);
    return SetClipShape(*dc, moved);
}

int GetClipRgn(HDC hdc, HRGN hrgn)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    auto region = Rgn(hrgn);
    if (!dc || !region)
        return -1;
    // Answers 0 and leaves hrgn untouched when no clip region is set; -1 is kept for bad handles.
    if (!dc->state.clipRegion)
        return 0;
    region->shape = *dc->state.clipRegion;
    // Undoes the shift by the origin made in ExtSelectClipRgn, so the caller gets device
    // coordinates back.
    region->shape.Offset(-dc->origin.x, -dc->origin.y);
    return 1;
}
