// platform/win32/gdi/shapes.cpp
//
// Brushes and pens put on pixels (solid, hatched, patterned, dashed, wide) through the
// binary raster operations, and the lines and figures drawn with them. Figures are built as
// band shapes in surface pixels: the pen's part is the shape's frame as wide as the pen, the
// brush's the rest, so each pixel is painted once whatever the raster operation. Lines are
// stepped only over the part inside the clip, so absurd coordinates cost nothing.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace glimmora::gdi {

namespace {

// Tests one pixel against an 8 by 8 tile fixed to the surface origin, not to the figure, so
// hatches of neighbouring fills line up.
bool HatchOn(int hatch, LONG x, LONG y)
{
    // Masking the unsigned value keeps the tile continuous left of and above zero: -1 becomes 7,
    // where % would give -1.
    const unsigned ux = static_cast<unsigned>(x) & 7;
    const unsigned uy = static_cast<unsigned>(y) & 7;
    const bool horizontal = uy == 3;
    const bool vertical = ux == 4;
    const bool forward = ux == uy;
    const bool backward = ux + uy == 7;
    switch (hatch) {
    case HS_HORIZONTAL:
        return horizontal;
    case HS_VERTICAL:
        return vertical;
    case HS_FDIAGONAL:
        return forward;
    case HS_BDIAGONAL:
        return backward;
    case HS_CROSS:
        return horizontal || vertical;
    case HS_DIAGCROSS:
        return forward || backward;
    default:
        return false;
    }
}

LONG Wrap(LONG v, LONG n)
{
    // The remainder takes the sign of v, so a negative one is moved up: -1 with n = 8 gives 7. n
    // must be positive, since zero would divide by zero.
    LONG m = v % n;
    return m < 0 ? m + n : m;
}

// Appends the curve from p0 (already in out) to p3 as line ends, in as many steps as its
// control polygon's length needs for a quarter-pixel error, 1024 at most.
void FlattenBezier(POINT p0, POINT p1, POINT p2, POINT p3, std::vector<POINT>* out)
{
    const double length = std::hypot(double(p1.x) - p0.x, double(p1.y) - p0.y)
        + std::hypot(double(p2.x) - p1.x, double(p2.y) - p1.y)
        + std::hypot(double(p3.x) - p2.x, double(p3.y) - p2.y);
    // Steps grow with the square root of the length: a polygon 100 long gets 10 * 1.5 = 15 steps.
    // Four equal points still give one step, so the end point is appended in every case.
    const int steps = int(std::clamp(std::sqrt(length) * 1.5, 1.0, 1024.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        // At i == steps t is exactly 1 and the first three weights are zero, so the last point is
        // p3 itself and the next curve joins without a gap.
        out->push_back(POINT { LONG(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
            LONG(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y)) });
    }
}

} // namespace

// Combines pen and destination bitwise, so every colour bit goes through the same truth table.
// R2_COPYPEN is 13, its table 12 (bits 2 and 3), which yields p & ~d | p & d, or just p; R2_XORPEN
// is 7, its table 6, which yields p ^ d.
std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d)
{
    // R2_* - 1 is the truth table: bit (2 * pen + destination) is the result.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 15u;
    std::uint32_t r = 0;
    if (table & 1u)
        r |= ~p & ~d;
    if (table & 2u)
        r |= ~p & d;
    if (table & 4u)
        r |= p & ~d;
    if (table & 8u)
        r |= p & d;
    // The complements set the unused top byte; the mask clears it again.
    return r & 0x00FFFFFFu;
}

// Paints columns left up to but not including right of one row. Nothing is checked against the
// surface here, so the caller must have clipped both the row and the columns, as PaintShape does.
void BrushPaint::Span(std::uint32_t* row, LONG y, LONG left, LONG right) const
{
    switch (kind) {
    case Kind::Hollow:
        return;
    case Kind::Solid:
        // A copy doesn't depend on what is already there, so the run is filled without reading it.
        if (rop2 == R2_COPYPEN) {
            std::fill(row + left, row + right, colour);
            return;
        }
        for (LONG x = left; x < right; ++x)
            row[x] = Rop2(rop2, colour, row[x]);
        return;
    case Kind::Hatch:
        for (LONG x = left; x < right; ++x) {
            // Between the hatch lines an opaque background goes through the raster operation too,
            // while a transparent one leaves the pixel untouched.
            if (HatchOn(hatch, x, y))
                row[x] = Rop2(rop2, colour, row[x]);
            else if (opaque)
                row[x] = Rop2(rop2, back, row[x]);
        }
        return;
    case Kind::Pattern: {
        const LONG w = pattern->Width();
        // The tile's row and column come from surface coordinates, so the pattern's top left pixel
        // lies at the surface's origin and the tile repeats in all directions, also for negative
        // coordinates.
        const std::uint32_t* src = pattern->Row(static_cast<int>(Wrap(y, pattern->Height())));
        for (LONG x = left; x < right; ++x)
            row[x] = Rop2(rop2, src[Wrap(x, w)] & 0x00FFFFFFu, row[x]);
        return;
    }
    }
}

// Gives the brush's own colour at a pixel, before any raster operation. Gaps of a hatch return the
// background colour even when opaque is false, and a hollow brush returns 0, so a caller to whom
// that matters has to look at kind and opaque itself.
std::uint32_t BrushPaint::At(LONG x, LONG y) const
{
    switch (kind) {
    case Kind::Solid:
        return colour;
    case Kind::Hatch:
        return HatchOn(hatch, x, y) ? colour : back;
    case Kind::Pattern:
        return pattern->Row(static_cast<int>(Wrap(y, pattern->Height())))[Wrap(x, pattern->Width())]
            & 0x00FFFFFFu;
    default:
        return 0;
    }
}

// Turns a brush handle and the DC's present colours into a paint that Span can use. A handle that
// gives no colour, or a style not handled here, leaves the paint with its default kind.
BrushPaint PaintFor(const DeviceContext& dc, HBRUSH brush, int rop2)
{
    BrushPaint paint;
    paint.rop2 = rop2;
    COLORREF colour = 0;
    auto b = LookupAs<Brush>(brush);
    if (!b || b->style == BS_SOLID) {
        // Solid brushes, system colours given as brushes, or nothing.
        if (BrushColour(brush, &colour)) {
            paint.kind = BrushPaint::Kind::Solid;
            paint.colour = ToPixel(colour);
        }
        return paint;
    }
    paint.colour = ToPixel(b->color);
    if (b->style == BS_HATCHED) {
        paint.kind = BrushPaint::Kind::Hatch;
        paint.hatch = b->hatch;
        // Background colour and mode belong to the DC, not the brush, so they are read at each
        // drawing call and the same hatch brush can look different on two DCs.
        paint.back = ToPixel(dc.state.bkColor);
        paint.opaque = dc.state.bkMode == OPAQUE;
    } else if (b->style == BS_PATTERN && b->pattern) {
        paint.kind = BrushPaint::Kind::Pattern;
        paint.pattern = b->pattern;
    }
    return paint;
}

// Paints every part of the shape that falls in one of the DC's clip rectangles. It takes no lock:
// the drawing functions below lock the surface before they call it. A raster operation such as XOR
// comes out right only if no pixel is visited twice within a call.
void PaintShape(DeviceContext& dc, const RegionShape& shape, const BrushPaint& paint)
{
    if (paint.kind == BrushPaint::Kind::Hollow || shape.Empty())
        return;
    const std::vector<RECT> rects = shape.Rects();
    for (const RECT& clip : DeviceClipRects(dc))
        for (const RECT& r : rects) {
            RECT part = ClipIntersection(r, clip);
            // Only the width is tested here; a part without height simply runs the row loop zero
            // times.
            if (part.left >= part.right)
                continue;
            for (LONG y = part.top; y < part.bottom; ++y)
                paint.Span(dc.surface->Row(y), y, part.left, part.right);
        }
}

} // namespace glimmora::gdi

using namespace glimmora::gdi;

namespace {

// Looks up a DC that can be drawn on, which needs a surface as well as a valid handle. The shared
// pointer returned keeps the DC object alive until the drawing call ends.
std::shared_ptr<DeviceContext> ShapesDc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// The selected pen resolved to pixel values for one drawing call. As it starts out, null is true
// and it draws nothing.
struct PenPaint {
    bool null = true;
    std::uint32_t colour = 0;
    std::uint32_t back = 0;
    bool opaque = false;
    int width = 1;
    int style = PS_SOLID;
    int rop2 = R2_COPYPEN;
};

PenPaint PenFor(const DeviceContext& dc)
{
    auto pen = LookupAs<Pen>(dc.state.pen);
    // If the selected handle isn't a pen, the stock black pen stands in; only a PS_NULL pen, or no
    // stock pen either, gives a null paint.
    if (!pen)
        pen = LookupAs<Pen>(GetStockObject(BLACK_PEN));
    PenPaint paint;
    if (!pen || pen->style == PS_NULL)
        return paint;
    paint.null = false;
    paint.colour = ToPixel(pen->color);
    paint.back = ToPixel(dc.state.bkColor);
    paint.opaque = dc.state.bkMode == OPAQUE;
    // A width of 0 or less means one pixel. The upper bound limits the disc in DrawPolyline to
    // 4096 rows and keeps w * w, at most 16777216, within an int.
    paint.width = std::clamp(pen->width, 1, 4096);
    paint.style = pen->style;
    paint.rop2 = dc.state.rop2;
    return paint;
}

// Dashes of one-pixel pens: lengths of on and off runs, in steps along the line.
struct DashPattern {
    // Entries alternate on and off, beginning with on; null means an unbroken line.
    const int* runs;
    int count;
    // The sum of the runs, after which the pattern repeats; DashOn relies on the two agreeing.
    int period;
};

// The tables are static, so the pointer in the result stays valid after the return. Styles without
// dashes, PS_INSIDEFRAME among them, come back with null runs, which Rectangle uses to tell solid
// pens from dashed ones.
DashPattern DashesOf(int style)
{
    static const int dash[] = { 18, 6 };
    static const int dot[] = { 3, 3 };
    static const int dashDot[] = { 9, 6, 3, 6 };
    static const int dashDotDot[] = { 9, 3, 3, 3, 3, 3 };
    switch (style) {
    case PS_DASH:
        return { dash, 2, 24 };
    case PS_DOT:
        return { dot, 2, 6 };
    case PS_DASHDOT:
        return { dashDot, 4, 24 };
    case PS_DASHDOTDOT:
        return { dashDotDot, 6, 24 };
    default:
        return { nullptr, 0, 0 };
    }
}

bool DashOn(const DashPattern& dashes, long long step)
{
    if (!dashes.runs)
        return true;
    // Walks the runs until the step falls in one. For PS_DASHDOT step 40 is 16 within the period;
    // less 9 is 7, less 6 is 1, which lies in the third run (index 2, even), so the pixel is on.
    long long at = step % dashes.period;
    for (int i = 0; i < dashes.count; ++i) {
        if (at < dashes.runs[i])
            return (i & 1) == 0;
        at -= dashes.runs[i];
    }
    return true;
}

// n / d rounded, halves up; d > 0. Wide enough for a step count times a coordinate span.
long long RoundDiv(__int128 n, long long d)
{
    // Computes the floor of (2n + d) / 2d. Division truncates towards zero, so a negative
    // numerator is rounded up in magnitude instead: for -3 / 2, q is -4 and dd is 4, giving -(7 /
    // 4) = -1, while 3 / 2 gives 8 / 4 = 2.
    __int128 q = 2 * n + d;
    __int128 dd = 2 * static_cast<__int128>(d);
    __int128 r = q >= 0 ? q / dd : -((-q + dd - 1) / dd);
    return static_cast<long long>(r);
}

// The pixels of the line a to b (surface), last one left out, within box: calls
// f(x, y, step) for each, step counting from a.
template <typename F> void StepLine(POINT a, POINT b, const RECT& box, F f)
{
    // Widened before subtracting, because the difference of two LONGs may not fit in one.
    const long long dx = static_cast<long long>(b.x) - a.x;
    const long long dy = static_cast<long long>(b.y) - a.y;
    // The longer axis moves one pixel per step and the other follows, so the line has no gaps; on
    // a tie x leads.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    // A segment whose ends coincide has no pixels once its last one is left out.
    if (steps == 0)
        return;
    const long long major0 = xMajor ? a.x : a.y;
    const long long sign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long minorDelta = xMajor ? dy : dx;
    // Only the steps whose major coordinate is inside the box.
    const long long lo = xMajor ? box.left : box.top;
    const long long hi = (xMajor ? box.right : box.bottom) - 1;
    // Solves for the step at which the line enters the box. Going left from x = 10 with box
    // columns 0 to 7, first is 10 - 7 = 3 and last is 10 - 0 = 10, before both are limited to the
    // line's own steps.
    long long first = sign > 0 ? lo - major0 : major0 - hi;
    long long last = sign > 0 ? hi - major0 : major0 - lo;
    first = std::max<long long>(first, 0);
    last = std::min<long long>(last, steps - 1);
    for (long long i = first; i <= last; ++i) {
        long long major = major0 + sign * i;
        // The minor coordinate is worked out afresh from i instead of being accumulated, so a line
        // that starts outside the box lands on the same pixels as it would unclipped.
        long long minor
            = (xMajor ? a.y : a.x) + RoundDiv(static_cast<__int128>(i) * minorDelta, steps);
        long long x = xMajor ? major : minor;
        long long y = xMajor ? minor : major;
        // The range above bounds only the major axis, so the minor one can still be outside.
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            continue;
        f(static_cast<LONG>(x), static_cast<LONG>(y), i);
    }
}

// Draws the polyline of surface points with the pen; closed adds the segment back to the
// start. The dash pattern runs on across the segments.
void DrawPolyline(DeviceContext& dc, const std::vector<POINT>& pts, const PenPaint& pen)
{
    // To close a figure the caller repeats the first point at the end, as Polygon and PolyPolygon
    // do. The caller must also hold the surface's lock.
    if (pen.null || pts.size() < 2)
        return;
    RECT clip = DeviceClip(dc);
    if (pen.width == 1) {
        const DashPattern dashes = DashesOf(pen.style);
        long long phase = 0;
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            StepLine(pts[k], pts[k + 1], clip, [&](LONG x, LONG y, long long step) {
                // The rectangle in clip only limits the stepping; each pixel is still tested
                // against the DC's clip itself.
                if (!InDeviceClip(dc, x, y))
                    return;
                std::uint32_t& px = dc.surface->Row(y)[x];
                if (DashOn(dashes, phase + step))
                    px = Rop2(pen.rop2, pen.colour, px);
                else if (pen.opaque)
                    px = Rop2(pen.rop2, pen.back, px);
            });
            // Adds the segment's full step count, the longer of its two spans, whether or not any
            // of it was visible, so clipping never shifts the dashes. A segment from (0, 0) to
            // (10, 4) adds 10.
            phase += std::max(std::abs(static_cast<long long>(pts[k + 1].x) - pts[k].x),
                std::abs(static_cast<long long>(pts[k + 1].y) - pts[k].y));
        }
        return;
    }
    // Wide pens are round and solid: a disc stamped at every step, gathered into one shape
    // so that overlapping stamps paint once.
    const int w = pen.width;
    // Gives exactly w rows around the line's pixel: width 5 covers -2 to 2 with centre 0, width 4
    // covers -1 to 2 with centre 0.5.
    const int r0 = -(w - 1) / 2;
    const int r1 = w / 2;
    // The disc: offsets whose pixel centres lie within w / 2 of the stamp's centre.
    const double centre = (r0 + r1) / 2.0;
    const double radius2 = w * w / 4.0;
    // Row by row from the circle's own half-width, so a wide pen costs its height, not its
    // area.
    std::vector<std::pair<LONG, LONG>> disc; // per row from r0: first offset, past the last
    for (int j = r0; j <= r1; ++j) {
        const double dy = j - centre;
        const double left = radius2 - dy * dy;
        if (left < 0) {
            // An inverted span marks a row without pixels; the stamp drops it through its from >=
            // to test.
            disc.emplace_back(1, 0);
            continue;
        }
        const double half = std::sqrt(left);
        // For width 4, row -1 has dy = -1.5 and half about 1.32, so it covers offsets 0 and 1; row
        // 0 has half about 1.94 and covers -1 to 2. The four rows are thus 2, 4, 4 and 2 pixels
        // wide.
        const LONG lo = std::max<LONG>(r0, static_cast<LONG>(std::ceil(centre - half)));
        const LONG hi = std::min<LONG>(r1, static_cast<LONG>(std::floor(centre + half))) + 1;
        disc.emplace_back(lo, hi);
    }
    // Widened by the pen's width, since a stamp centred just outside the clip still reaches into
    // it.
    RECT box { clip.left - w, clip.top - w, clip.right + w, clip.bottom + w };
    // Spans keyed by surface row. The map's order gives the first and last row directly when the
    // list is built below.
    std::map<LONG, std::vector<LONG>> rows;
    // Only what falls inside the clip is kept: a huge pen or far points would otherwise
    // gather rows and spans that are never painted.
    auto stamp = [&](LONG x, LONG y, long long) {
        // Limits the disc's rows to those inside the clip, so j - r0 always stays within disc.
        const int first = std::max(r0, static_cast<int>(clip.top - y));
        const int last = std::min(r1, static_cast<int>(clip.bottom - 1 - y));
        for (int j = first; j <= last; ++j) {
            const auto& [lo, hi] = disc[static_cast<size_t>(j - r0)];
            const LONG from = std::max<LONG>(x + lo, clip.left);
            const LONG to = std::min<LONG>(x + hi, clip.right);
            if (from >= to)
                continue;
            // The row is created only once a span is known to be visible. Spans are appended as
            // stamped, so those of one row overlap and FromRows has to merge them.
            auto& row = rows[y + j];
            row.push_back(from);
            row.push_back(to);
        }
    };
    // Each segment leaves out its last point, which the next segment stamps as its first.
    for (size_t k = 0; k + 1 < pts.size(); ++k)
        StepLine(pts[k], pts[k + 1], box, stamp);
    if (rows.empty())
        return;
    // One entry for each row from the first to the last, because FromRows takes consecutive rows;
    // a row nothing touched stays empty.
    std::vector<std::vector<LONG>> list(
        static_cast<size_t>(rows.rbegin()->first - rows.begin()->first + 1));
    for (auto& [y, spans] : rows)
        list[static_cast<size_t>(y - rows.begin()->first)] = std::move(spans);
    BrushPaint paint;
    paint.kind = BrushPaint::Kind::Solid;
    paint.colour = pen.colour;
    paint.rop2 = pen.rop2;
    PaintShape(dc, RegionShape::FromRows(rows.begin()->first, list), paint);
}

// Converts logical points to surface pixels, in order. count must not be negative, as it becomes a
// size; the callers check it.
std::vector<POINT> ToSurfacePoints(const DeviceContext& dc, const POINT* pts, int count)
{
    std::vector<POINT> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(ToSurface(dc, pts[i].x, pts[i].y));
    return out;
}

// A figure in the logical box: the pen frames the shape, the brush fills what is inside.
// Without a pen the shape loses its last column and row, as on the original platform.
template <typename Make>
BOOL Figure(HDC hdc, int left, int top, int right, int bottom, Make make, bool filled = true)
{
    auto dc = ShapesDc(hdc);
    if (!dc)
        return FALSE;
    POINT a = ToSurface(*dc, left, top);
    POINT b = ToSurface(*dc, right, bottom);
    // The corners may be given in any order, so they are sorted after the conversion.
    LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    LONG t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    const PenPaint pen = PenFor(*dc);
    const BrushPaint brush
        = filled ? PaintFor(*dc, dc->state.brush, dc->state.rop2) : BrushPaint {};
    RegionShape outer;
    if (pen.null) {
        // Right and bottom are already excluded, so a box from 0 to 10 covers pixels 0 to 8 here,
        // against 0 to 9 with a one-pixel pen.
        if (!make(l, t, r - 1, btm - 1, &outer)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        auto lock = dc->surface->Lock();
        PaintShape(*dc, outer, brush);
        return TRUE;
    }
    const int w = pen.width;
    if (w > 1 && pen.style != PS_INSIDEFRAME) {
        // A wide pen is centred on the outline; an inside-frame pen stays within the box.
        l -= w / 2;
        // The box grows by about half the pen on each side so that the frame, cut inwards from the
        // new edge, straddles the old one. With width 4 a box from 10 to 20 becomes 8 to 21.
        t -= w / 2;
        r += (w - 1) / 2;
        btm += (w - 1) / 2;
    }
    if (!make(l, t, r, btm, &outer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RegionShape frame = FrameOf(outer, w, w);
    // Inside and frame share no pixel, which is what lets each be painted with its own raster
    // operation without touching the other's result.
    RegionShape inside = RegionShape::Combine(outer, frame, RegionShape::Op::Diff);
    BrushPaint line;
    line.kind = BrushPaint::Kind::Solid;
    line.colour = pen.colour;
    line.rop2 = pen.rop2;
    // The shapes are finished before the lock is taken, so the surface is held only while pixels
    // are written.
    auto lock = dc->surface->Lock();
    PaintShape(*dc, inside, brush);
    PaintShape(*dc, frame, line);
    return TRUE;
}

} // namespace

// Returns the previous mode. Valid modes start at R2_BLACK, which is 1, so 0 can only mean an
// error. The DC needs no surface for this.
int SetROP2(HDC hdc, int rop2)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->state.rop2, rop2);
}

int GetROP2(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    return dc ? dc->state.rop2 : 0;
}

// Stores the rule Polygon and PolyPolygon use to decide what is inside a self-crossing outline;
// returns the previous mode, or 0 on error.
int SetPolyFillMode(HDC hdc, int mode)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->state.polyFillMode, mode);
}

int GetPolyFillMode(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    return dc ? dc->state.polyFillMode : 0;
}

// The position is kept in logical coordinates and converted only when LineTo draws, so it follows
// a later change of the DC's mapping.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lppt)
        *lppt = dc->state.position;
    dc->state.position = POINT { x, y };
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->state.position;
    return TRUE;
}

// Draws from the current position and then moves it to the end, even if the pen is null or the
// line is clipped away. With a one-pixel pen the end pixel is left for the next call, so chained
// lines paint their joints once. Dashes begin anew with each call.
BOOL LineTo(HDC hdc, int x, int y)
{
    auto dc = ShapesDc(hdc);
    if (!dc)
        return FALSE;
    const POINT ends[2] = { dc->state.position, POINT { x, y } };
    std::vector<POINT> pts = ToSurfacePoints(*dc, ends, 2);
    {
        auto lock = dc->surface->Lock();
        DrawPolyline(*dc, pts, PenFor(*dc));
    }
    dc->state.position = POINT { x, y };
    return TRUE;
}

// Neither uses nor moves the current position. All segments go through a single DrawPolyline call,
// so dashes run on and the overlapping stamps of a wide pen paint once.
BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    auto dc = ShapesDc(hdc);
    if (!dc || !apt || cpt < 2) {
        // Replaces the invalid-handle error that ShapesDc sets for a bad DC.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> pts = ToSurfacePoints(*dc, apt, cpt);
    auto lock = dc->surface->Lock();
    DrawPolyline(*dc, pts, PenFor(*dc));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt)
{
    auto dc = ShapesDc(hdc);
    if (!dc || !apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> pts = ToSurfacePoints(*dc, apt, cpt);
    RegionShape inside;
    if (!PolygonShape(pts.data(), cpt, dc->state.polyFillMode, &inside)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Added only after the fill shape is made, as PolygonShape is given the original cpt points;
    // the outline needs the closing segment spelled out.
    pts.push_back(pts.front());
    auto lock = dc->surface->Lock();
    PaintShape(*dc, inside, PaintFor(*dc, dc->state.brush, dc->state.rop2));
    // Drawn after the fill, so the outline lies on top of it.
    DrawPolyline(*dc, pts, PenFor(*dc));
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz)
{
    auto dc = ShapesDc(hdc);
    if (!dc || !apt || !asz || csz < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counts are summed in a size_t and the total checked afterwards, since several valid counts
    // together can exceed the int that ToSurfacePoints takes.
    size_t total = 0;
    for (int k = 0; k < csz; ++k) {
        if (asz[k] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        total += size_t(asz[k]);
    }
    if (total > size_t(INT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> pts = ToSurfacePoints(*dc, apt, int(total));
    RegionShape inside;
    // All the polygons make one shape, so where they overlap the fill mode decides, and an inner
    // ring can cut a hole.
    if (!PolyPolygonShape(pts.data(), asz, csz, dc->state.polyFillMode, &inside)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = dc->surface->Lock();
    PaintShape(*dc, inside, PaintFor(*dc, dc->state.brush, dc->state.rop2));
    const PenPaint pen = PenFor(*dc);
    size_t at = 0;
    for (int k = 0; k < csz; ++k) {
        // Copies one polygon's points out of the joint list and closes it: with counts 3 and 4 the
        // rings start at 0 and 3. Dashes restart on each ring.
        std::vector<POINT> ring(pts.begin() + long(at), pts.begin() + long(at) + asz[k]);
        ring.push_back(ring.front());
        DrawPolyline(*dc, ring, pen);
        at += size_t(asz[k]);
    }
    return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt)
{
    // One start point plus three for each curve: 4, 7, 10 and so on.
    if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> line { apt[0] };
    // Each curve starts at the end point of the one before. With 7 points i takes the values 1 and
    // 4, using points 0 to 3 and then 3 to 6.
    for (DWORD i = 1; i + 2 < cpt; i += 3)
        FlattenBezier(apt[i - 1], apt[i], apt[i + 1], apt[i + 2], &line);
    // The curve is flattened in logical coordinates; Polyline converts the points and is also
    // where the DC is checked.
    return Polyline(hdc, line.data(), int(line.size()));
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return Figure(
        hdc, left, top, right, bottom, [](LONG l, LONG t, LONG r, LONG b, RegionShape* out) {
            return EllipseShape(l, t, r, b, out);
        });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return Figure(hdc, left, top, right, bottom,
        [width, height](LONG l, LONG t, LONG r, LONG b, RegionShape* out) {
            return RoundRectShape(l, t, r, b, width, height, out);
        });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = ShapesDc(hdc);
    if (!dc)
        return FALSE;
    const PenPaint pen = PenFor(*dc);
    // Figure paints the frame in one colour and knows nothing of dashes, so only a one-pixel
    // dashed pen takes the path below.
    if (pen.null || pen.width > 1 || !DashesOf(pen.style).runs) {
        return Figure(
            hdc, left, top, right, bottom, [](LONG l, LONG t, LONG r, LONG b, RegionShape* out) {
                *out = RegionShape::FromRect(l, t, r, b);
                return true;
            });
    }
    // A dashed outline runs round the edge pixels clockwise from the top left, the brush
    // filling what is inside them.
    POINT a = ToSurface(*dc, left, top);
    POINT b = ToSurface(*dc, right, bottom);
    // Right and bottom are excluded, so from here on r and btm are the last column and row that
    // belong to the rectangle.
    LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x) - 1;
    LONG t = std::min(a.y, b.y), btm = std::max(a.y, b.y) - 1;
    if (r < l || btm < t)
        return TRUE;
    RegionShape inside = RegionShape::FromRect(l + 1, t + 1, r, btm);
    auto lock = dc->surface->Lock();
    PaintShape(*dc, inside, PaintFor(*dc, dc->state.brush, dc->state.rop2));
    std::vector<POINT> edge { { l, t }, { r, t }, { r, btm }, { l, btm }, { l, t } };
    if (r == l || btm == t)
        edge = { { l, t }, { r + 1, btm + 1 } }; // one row or column
    DrawPolyline(*dc, edge, pen);
    return TRUE;
}

namespace {

// The pixels of a shape that keep(x, y) keeps, taking only those near the DC's clip (so a
// huge figure costs what is visible).
template <typename Keep> RegionShape Filter(const RegionShape& shape, const RECT& near, Keep keep)
{
    RegionShape nearShape = RegionShape::Combine(shape,
        RegionShape::FromRect(near.left, near.top, near.right, near.bottom), RegionShape::Op::And);
    if (nearShape.Empty())
        return nearShape;
    // Rows are indexed from the top of what is left after the cut, so memory depends on the
    // visible part and not on the whole figure.
    const RECT box = nearShape.Box();
    std::vector<std::vector<LONG>> rows(static_cast<size_t>(box.bottom - box.top));
    for (const auto& band : nearShape.Bands())
        for (LONG y = band.top; y < band.bottom; ++y) {
            auto& row = rows[static_cast<size_t>(y - box.top)];
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
                for (LONG x = band.xs[i]; x < band.xs[i + 1]; ++x) {
                    if (!keep(x, y))
                        continue;
                    // Extends the last span when this pixel follows it directly: keeping 5, 6, 7
                    // and 9 gives 5, 8, 9, 10, meaning 5 up to 8 and 9 up to 10. This needs x to
                    // rise along the row.
                    if (!row.empty() && row.back() == x)
                        row.back() = x + 1;
                    else {
                        row.push_back(x);
                        row.push_back(x + 1);
                    }
                }
        }
    return RegionShape::FromRows(box.top, rows);
}

enum class ArcKind { Arc, Pie, Chord };

// Draws the part of an ellipse that runs counterclockwise from the start direction to the end
// direction. The two points only give directions from the centre and need not lie on the ellipse.
// Pie and chord leave the painting to Figure, passing it make as the shape; an arc is painted
// here.
BOOL ArcFigure(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
    int yEnd, ArcKind kind)
{
    auto dc = ShapesDc(hdc);
    if (!dc)
        return FALSE;
    // Angles and the chord in surface pixels with y growing upwards, about the box's centre.
    const POINT a = ToSurface(*dc, left, top);
    const POINT b = ToSurface(*dc, right, bottom);
    const POINT s = ToSurface(*dc, xStart, yStart);
    const POINT e = ToSurface(*dc, xEnd, yEnd);
    const double cx = (static_cast<double>(a.x) + b.x) / 2;
    const double cy = (static_cast<double>(a.y) + b.y) / 2;
    // Half a pixel at least, so that a flat box doesn't divide by zero in onEllipse.
    const double rx = std::max(0.5, std::fabs(static_cast<double>(b.x) - a.x) / 2);
    const double ry = std::max(0.5, std::fabs(static_cast<double>(b.y) - a.y) / 2);
    const double twoPi = 2 * 3.14159265358979323846;
    auto angleOf = [&](double x, double y) { return std::atan2(cy - y, x - cx); };
    const double a0 = angleOf(s.x, s.y);
    const double a1 = angleOf(e.x, e.y);
    // The difference may be negative, so two turns are added before the remainder is taken: from
    // 90 degrees to 0 is -90 + 720 = 630, which leaves a sweep of 270.
    double sweep = std::fmod(a1 - a0 + 2 * twoPi, twoPi);
    // Start and end in the same direction mean the full ellipse, not an empty slice.
    const bool whole = sweep < 1e-12;
    // Where the radii meet the ellipse.
    auto onEllipse = [&](double angle) {
        const double dx = std::cos(angle), dy = std::sin(angle);
        // Scales the unit direction until it satisfies the ellipse's equation, which gives the end
        // points of the chord.
        const double t = 1 / std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
        return std::pair<double, double>(cx + dx * t, cy - dy * t);
    };
    const auto p0 = onEllipse(a0);
    const auto p1 = onEllipse(a1);
    auto inSweep = [&](LONG x, LONG y) {
        if (whole)
            return true;
        // Measures the pixel centre's angle from the start direction, so the comparison also holds
        // when the sweep crosses the jump of atan2 at half a turn.
        return std::fmod(angleOf(x + 0.5, y + 0.5) - a0 + 2 * twoPi, twoPi) <= sweep;
    };
    auto inChord = [&](LONG x, LONG y) {
        if (whole)
            return true;
        // Right of the line from the start to the end, y upwards: the arc's side.
        const double dx = p1.first - p0.first, dy = -(p1.second - p0.second);
        const double px = x + 0.5 - p0.first, py = -(y + 0.5 - p0.second);
        // The sign of the cross product tells the side. From (1, 0) to (0, 1) a point at (0.7,
        // 0.7) gives -0.7 + 0.3 = -0.4, so it is kept.
        return dx * py - dy * px <= 0;
    };
    RECT clip = DeviceClip(*dc);
    const PenPaint pen = PenFor(*dc);
    // Cutting the shape near the clip creates false edges that Figure would frame with the pen.
    // With a margin wider than the pen, those frames fall outside the clip and are never seen.
    const LONG margin = pen.width + 2;
    const RECT near { clip.left - margin, clip.top - margin, clip.right + margin,
        clip.bottom + margin };
    auto make = [&](LONG l, LONG t, LONG r, LONG btm, RegionShape* out) {
        RegionShape ellipse;
        if (!EllipseShape(l, t, r, btm, &ellipse))
            return false;
        // An arc is framed first and filtered afterwards, so no line is drawn along the radii. Pie
        // and chord are filtered first and framed by Figure, which puts the pen on their straight
        // sides too.
        if (kind == ArcKind::Arc)
            *out = Filter(FrameOf(ellipse, pen.width, pen.width), near, inSweep);
        else if (kind == ArcKind::Pie)
            *out = Filter(ellipse, near, inSweep);
        else
            *out = Filter(ellipse, near, inChord);
        return true;
    };
    if (kind == ArcKind::Arc) {
        // The outline alone: painted with the pen, whatever the brush.
        if (pen.null)
            return TRUE;
        RegionShape line;
        LONG l = std::min(a.x, b.x), r = std::max(a.x, b.x);
        LONG t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
        if (!make(l, t, r, btm, &line)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        BrushPaint paint;
        paint.kind = BrushPaint::Kind::Solid;
        paint.colour = pen.colour;
        paint.rop2 = pen.rop2;
        auto lock = dc->surface->Lock();
        PaintShape(*dc, line, paint);
        return TRUE;
    }
    return Figure(hdc, left, top, right, bottom, make);
}

} // namespace

BOOL Arc(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return ArcFigure(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Arc);
}

BOOL Pie(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return ArcFigure(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Pie);
}

BOOL Chord(
    HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return ArcFigure(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Chord);
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color)
{
    LOGBRUSH lb { BS_HATCHED, color, static_cast<ULONG_PTR>(iHatch) };
    // The hatch styles are consecutive numbers, so a range check covers them all; HatchOn would
    // draw no lines for any other value.
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBrushIndirect(&lb);
}

// Copies the bitmap's pixels into a surface of the brush's own, so drawing on the bitmap or
// deleting it later doesn't change the brush.
HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    auto bitmap = LookupAs<Bitmap>(hbm);
    if (!bitmap || !bitmap->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // At least one pixel each way, because Wrap divides by the pattern's width and height.
    auto copy = std::make_shared<glimmora::display::Surface>(
        std::max(1, bitmap->surface->Width()), std::max(1, bitmap->surface->Height()));
    {
        auto lock = bitmap->surface->Lock();
        for (int y = 0; y < bitmap->surface->Height(); ++y)
            std::copy(bitmap->surface->Row(y), bitmap->surface->Row(y) + bitmap->surface->Width(),
                copy->Row(y));
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->pattern = std::move(copy);
    return reinterpret_cast<HBRUSH>(InsertObject(b));
}
