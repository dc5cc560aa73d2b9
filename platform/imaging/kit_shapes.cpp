// platform/imaging/kit_shapes.cpp
//
// Every shape is a list of outlines (polygons; curves are cut into short straight pieces)
// made into one region. The region carries the shadow, clips the background and takes the
// fill; the border follows the outlines with a pen, or for a solid border of some width is
// the region's inner rim.
#include "platform/imaging/kit_shapes.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kKitShapesPi = 3.14159265358979323846;
using Outline = std::vector<POINT>;

// The edges stay doubles so that halves and quarters of odd sizes are exact until P rounds them: a
// box from 0 to 15 has its centre at 7.5. y grows downwards, so t is less than b.
struct KitShapesBox {
    double l, t, r, b;
    double w() const { return r - l; }
    double h() const { return b - t; }
    double cx() const { return (l + r) / 2; }
    double cy() const { return (t + b) / 2; }
};

// Rounds to the nearest pixel with halves away from zero, so 7.5 becomes 8 and -7.5 becomes -8.
// Every outline point passes through here, so equal coordinates in two outlines land on the same
// pixel.
POINT P(double x, double y)
{
    return POINT { LONG(std::lround(x)), LONG(std::lround(y)) };
}

// The largest square centred in the box.
KitShapesBox Square(const KitShapesBox& b)
{
    // The shorter side decides: a box of 40 by 20 at 0, 0 gives s = 20 and the square from 10, 0
    // to 30, 20.
    const double s = std::min(b.w(), b.h());
    return { b.cx() - s / 2, b.cy() - s / 2, b.cx() + s / 2, b.cy() + s / 2 };
}

// Points round the ellipse of the box from angle a0 to a1 (degrees, clockwise from the
// right, y down), with the centre first when it is a sector.
Outline Sector(
    const KitShapesBox& b, double cx, double cy, double rx, double ry, double a0, double a1)
{
    Outline o;
    // A full turn needs no centre point. A part starts at the centre, so closing the polygon adds
    // the two straight radii.
    const bool whole = a1 - a0 >= 360;
    if (!whole)
        o.push_back(P(cx, cy));
    // The steps are in proportion to 96 for a full turn: 24 for a quarter, 48 for a half, 72 for
    // three quarters. The floor of 8 takes hold only at 30 degrees or less.
    const int n = std::max(8, int((a1 - a0) / 360 * 96));
    // A part runs up to i = n so that the arc reaches a1 itself. The whole ellipse stops at n - 1,
    // because point n would repeat point 0.
    for (int i = 0; i <= n - (whole ? 1 : 0); ++i) {
        const double a = (a0 + (a1 - a0) * i / n) * kKitShapesPi / 180;
        o.push_back(P(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
    (void)b;
    return o;
}

// Circle and ellipse parts (index 0..12 within the group): the part is as large as the box
// allows, lying towards the side or corner named.
Outline RoundPart(const KitShapesBox& b, int part)
{
    // The centre and radii change with the part. A whole or a three-quarter part sits on the box's
    // centre with half its size as radii, while a quarter or half moves its centre to a corner or
    // side and stretches the radii to fill the box.
    const double rx = b.w() / 2, ry = b.h() / 2;
    switch (part) {
    case 0:
        return Sector(b, b.cx(), b.cy(), rx, ry, 0, 360);
    case 1:
        // With the centre at the right bottom corner and the full width and height as radii, a box
        // from 0 to 16 gets its arc from 0, 16 up to 16, 0.
        return Sector(b, b.r, b.b, b.w(), b.h(), 180, 270); // quarter towards left-top
    case 2:
        return Sector(b, b.r, b.t, b.w(), b.h(), 90, 180);
    case 3:
        return Sector(b, b.l, b.b, b.w(), b.h(), 270, 360);
    case 4:
        return Sector(b, b.l, b.t, b.w(), b.h(), 0, 90);
    case 5:
        // The centre is the middle of the right side: the full width reaches the left side, and
        // half the height reaches top and bottom.
        return Sector(b, b.r, b.cy(), b.w(), ry, 90, 270); // half towards the left
    case 6:
        // Starts at -90 rather than 270 so that a1 stays above a0; Sector takes its span from the
        // difference.
        return Sector(b, b.l, b.cy(), b.w(), ry, -90, 90);
    case 7:
        return Sector(b, b.cx(), b.b, rx, b.h(), 180, 360);
    case 8:
        return Sector(b, b.cx(), b.t, rx, b.h(), 0, 180);
    case 9:
        // The angles run on past 360 to keep the span at 270 degrees. What is left out is 180 to
        // 270, the left-top quarter; the next three cases leave out 90 to 180, 270 to 360 and 0 to
        // 90.
        return Sector(b, b.cx(), b.cy(), rx, ry, 270, 540); // without the left-top quarter
    case 10:
        return Sector(b, b.cx(), b.cy(), rx, ry, 180, 450);
    case 11:
        return Sector(b, b.cx(), b.cy(), rx, ry, 0, 270);
    default:
        return Sector(b, b.cx(), b.cy(), rx, ry, 90, 360);
    }
}

// The corners lie at equal angles on the ellipse inscribed in the box, so a box that is not square
// stretches the polygon. Not every side of the box need be touched: a hexagon starting at 0 in a
// 100 by 100 box has its upper corners at y = 7.
Outline Regular(const KitShapesBox& b, int corners, double startDegrees)
{
    Outline o;
    for (int i = 0; i < corners; ++i) {
        const double a = (startDegrees + 360.0 * i / corners) * kKitShapesPi / 180;
        o.push_back(P(b.cx() + b.w() / 2 * std::cos(a), b.cy() + b.h() / 2 * std::sin(a)));
    }
    return o;
}

Outline Star(const KitShapesBox& b, int points)
{
    // The notch radius as a share of the tip radius. It grows with the number of points, so the
    // stars of 16, 24 and 32 points have shallow notches of a quarter of the radius.
    const double inner = points <= 5 ? 0.4 : points <= 8 ? 0.55 : 0.75;
    Outline o;
    // Tips and notches alternate from the top clockwise, half a point apart: with 5 points the
    // step is 36 degrees, even indices being tips and odd ones notches.
    for (int i = 0; i < 2 * points; ++i) {
        const double a = (-90 + 180.0 * i / points) * kKitShapesPi / 180;
        const double k = i % 2 ? inner : 1.0;
        o.push_back(P(b.cx() + b.w() / 2 * k * std::cos(a), b.cy() + b.h() / 2 * k * std::sin(a)));
    }
    return o;
}

// An arrow from the centre of the box to the side dir (0 left, 1 right, 2 up, 3 down); with
// fromCentre false it spans the whole box.
Outline Arrow(const KitShapesBox& b, int dir, bool fromCentre)
{
    // Drawn pointing right in a unit frame (x along, y across, -0.5..0.5), then placed.
    const double x0 = fromCentre ? 0.5 : 0.0;
    // head is where the shaft ends along the arrow; shaft and headHalf are half widths across it.
    // A lone arrow is as wide as the box at its head, while one from the centre keeps to half of
    // that to leave room for its neighbours.
    const double head = fromCentre ? 0.78 : 0.55, shaft = fromCentre ? 0.12 : 0.22;
    const double headHalf = fromCentre ? 0.25 : 0.5;
    // Seven points from one tail corner round the tip and back to the other; the tip at 1 lies on
    // the side the arrow points to.
    const double unit[][2] = { { x0, -shaft }, { head, -shaft }, { head, -headHalf }, { 1, 0 },
        { head, headHalf }, { head, shaft }, { x0, shaft } };
    Outline o;
    for (const auto& p : unit) {
        double x = 0, y = 0;
        // Left and up subtract the distance along the arrow, so the tip meets the left or top
        // side. In a box of 100 by 40, a lone left arrow has its tip at 0, 20 and its head's
        // corners at x = 45. Mirroring reverses the direction of the outline, which WINDING does
        // not mind for a single polygon.
        switch (dir) {
        case 0:
            x = b.r - p[0] * b.w(), y = b.cy() + p[1] * b.h();
            break;
        case 1:
            x = b.l + p[0] * b.w(), y = b.cy() + p[1] * b.h();
            break;
        case 2:
            x = b.cx() + p[1] * b.w(), y = b.b - p[0] * b.h();
            break;
        default:
            x = b.cx() + p[1] * b.w(), y = b.t + p[0] * b.h();
            break;
        }
        o.push_back(P(x, y));
    }
    return o;
}

// The outlines of a shape; empty for an unknown id.
std::vector<Outline> Outlines(int shape, const KitShapesBox& box)
{
    const double l = box.l, t = box.t, r = box.r, b = box.b;
    // The slant of parallelograms and trapezoids, a quarter of the box: with 100 across, shape
    // 3000 has its top from 0 to 75 and its bottom from 25 to 100.
    const double sw = box.w() / 4, sh = box.h() / 4;
    switch (shape) {
    case 1000: {
        const KitShapesBox s = Square(box);
        return { { P(s.l, s.t), P(s.r, s.t), P(s.r, s.b), P(s.l, s.b) } };
    }
    case 2000:
        return { { P(l, t), P(r, t), P(r, b), P(l, b) } };
    case 1001:
    case 2001: {
        const KitShapesBox s = shape == 1001 ? Square(box) : box;
        // The corner radius is a sixth of the shorter side, 5 for a box of 60 by 30.
        const double rad = std::min(s.w(), s.h()) / 6;
        Outline o;
        // The corner centres go right-top, right-bottom, left-bottom, left-top. This order must
        // match the start angles -90, 0, 90 and 180 that c gives below, or the arcs would bulge
        // inwards. The straight sides come from joining the end of one arc to the start of the
        // next.
        const double cx[] = { s.r - rad, s.r - rad, s.l + rad, s.l + rad };
        const double cy[] = { s.t + rad, s.b - rad, s.b - rad, s.t + rad };
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i <= 8; ++i) {
                const double a = (-90 + 90 * c + 90.0 * i / 8) * kKitShapesPi / 180;
                o.push_back(P(cx[c] + rad * std::cos(a), cy[c] + rad * std::sin(a)));
            }
        return { o };
    }
    case 3000:
        return { { P(l, t), P(r - sw, t), P(r, b), P(l + sw, b) } };
    case 3001:
        return { { P(l + sw, t), P(r, t), P(r - sw, b), P(l, b) } };
    case 3002:
        return { { P(l, t), P(r, t + sh), P(r, b), P(l, b - sh) } };
    case 3003:
        return { { P(l, t + sh), P(r, t), P(r, b - sh), P(l, b) } };
    case 4000:
        return { { P(l, t + sh), P(r, t), P(r, b), P(l, b - sh) } };
    case 4001:
        return { { P(l, t), P(r, t + sh), P(r, b - sh), P(l, b) } };
    case 4002:
        return { { P(l + sw, t), P(r - sw, t), P(r, b), P(l, b) } };
    case 4003:
        return { { P(l, t), P(r, t), P(r - sw, b), P(l + sw, b) } };
    default:
        break;
    }
    if (shape >= 5000 && shape <= 5007) {
        // The remainder gives 5000-5003 and 5004-5007 the same four directions; the second group
        // uses the whole box without the fitting below.
        const int dir = (shape - 5000) % 4; // left, right, up, down
        KitShapesBox f = box;
        if (shape < 5004) {
            // Equilateral: the height is sqrt(3)/2 of the side.
            const double k = std::sqrt(3.0) / 2;
            // For a triangle pointing left or right the side stands upright and the height lies
            // along the width; otherwise it is the other way round.
            const bool across = dir < 2;
            // The longest side that fits both ways: pointing up in 100 by 50, the height allows 50
            // / 0.866 = 57.7, so the triangle is 57.7 wide, 50 high and centred.
            double side = across ? std::min(box.h(), box.w() / k) : std::min(box.w(), box.h() / k);
            const double fw = across ? side * k : side, fh = across ? side : side * k;
            f = { box.cx() - fw / 2, box.cy() - fh / 2, box.cx() + fw / 2, box.cy() + fh / 2 };
        }
        switch (dir) {
        case 0:
            return { { P(f.l, f.cy()), P(f.r, f.t), P(f.r, f.b) } };
        case 1:
            return { { P(f.r, f.cy()), P(f.l, f.b), P(f.l, f.t) } };
        case 2:
            return { { P(f.cx(), f.t), P(f.r, f.b), P(f.l, f.b) } };
        default:
            return { { P(f.cx(), f.b), P(f.l, f.t), P(f.r, f.t) } };
        }
    }
    switch (shape) {
    case 5008:
        return { { P(l, t), P(r, t), P(l, b) } };
    case 5009:
        return { { P(l, b), P(l, t), P(r, b) } };
    case 5010:
        return { { P(r, t), P(r, b), P(l, t) } };
    case 5011:
        return { { P(r, b), P(l, b), P(r, t) } };
    case 6000:
        // The start angle sets the stance: 22.5 gives the octagon level top and bottom sides, 0
        // puts corners of diamond and hexagon at left and right, and -90 puts a pentagon corner at
        // the top.
        return { Regular(box, 8, 22.5) };
    case 6001:
        return { Regular(box, 4, 0) };
    case 6002:
        return { Regular(box, 5, -90) };
    case 6003:
        return { Regular(box, 6, 0) };
    default:
        break;
    }
    if (shape >= 7000 && shape <= 7012)
        return { RoundPart(Square(box), shape - 7000) };
    if (shape >= 8000 && shape <= 8012)
        return { RoundPart(box, shape - 8000) };
    if (shape >= 9000 && shape <= 9005) {
        static const int kPoints[] = { 4, 5, 8, 16, 24, 32 };
        return { Star(box, kPoints[shape - 9000]) };
    }
    if (shape >= 10000 && shape <= 10002) {
        static const double kArm[] = { 0.2, 0.34, 0.5 };
        // Half the arm's thickness, as it is laid off on both sides of the centre: for 10000 in a
        // box 100 wide aw is 10 and the upright arm runs from 40 to 60.
        const double aw = box.w() * kArm[shape - 10000] / 2, ah = box.h() * kArm[shape - 10000] / 2;
        const double cx = box.cx(), cy = box.cy();
        return { { P(cx - aw, t), P(cx + aw, t), P(cx + aw, cy - ah), P(r, cy - ah), P(r, cy + ah),
            P(cx + aw, cy + ah), P(cx + aw, b), P(cx - aw, b), P(cx - aw, cy + ah), P(l, cy + ah),
            P(l, cy - ah), P(cx - aw, cy - ah) } };
    }
    if (shape >= 11000 && shape <= 11014) {
        // Directions: 0 left, 1 right, 2 up, 3 down.
        static const std::vector<int> kWays[]
            = { { 0 }, { 1 }, { 2 }, { 3 }, { 0, 1 }, { 2, 3 }, { 0, 2 }, { 0, 3 }, { 1, 2 },
                  { 1, 3 }, { 0, 2, 1 }, { 2, 1, 3 }, { 0, 3, 1 }, { 0, 2, 3 }, { 0, 1, 2, 3 } };
        const auto& ways = kWays[shape - 11000];
        std::vector<Outline> out;
        // Arrows of several ways stay separate outlines. MakeRegion merges them for filling, but a
        // pen border draws round each one.
        for (int dir : ways)
            out.push_back(Arrow(box, dir, ways.size() > 1));
        return out;
    }
    // Ids in the gaps between groups, such as 5012 or 7013, end here too; KitIsShape relies on the
    // empty list.
    return {};
}

// The caller owns the region and must delete it.
HRGN MakeRegion(const std::vector<Outline>& outlines)
{
    // CombineRgn needs an existing region as its target, so the union starts from an empty one.
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const Outline& o : outlines) {
        HRGN part = CreatePolygonRgn(o.data(), int(o.size()), WINDING);
        if (part) {
            CombineRgn(all, all, part, RGN_OR);
            DeleteObject(part);
        }
    }
    return all;
}

void FillRegion(HDC hdc, HRGN region, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRgn(hdc, region, brush);
    DeleteObject(brush);
}

// A source copied, or blended at half, into the region's box (clipped to the region).
void BlendInto(HDC hdc, HRGN region, HDC source, int sx, int sy, bool translucent)
{
    RECT box {};
    // Only the bounding box is copied here. The edge of the shape comes from the clip that
    // KitDrawShape selects beforehand; without it a circle's picture would fill its square.
    GetRgnBox(region, &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (translucent) {
        // A constant alpha of 128 out of 255, about half; the last 0 leaves any alpha in the
        // source's pixels out of account.
        BLENDFUNCTION half { AC_SRC_OVER, 0, 128, 0 };
        AlphaBlend(hdc, box.left, box.top, w, h, source, sx, sy, w, h, half);
    } else
        BitBlt(hdc, box.left, box.top, w, h, source, sx, sy, SRCCOPY);
}

} // namespace

BOOL KitIsShape(int shape)
{
    // Which ids give outlines does not depend on the box, so any size serves for the test and
    // Outlines remains the one list of known shapes.
    return Outlines(shape, KitShapesBox { 0, 0, 16, 16 }).empty() ? FALSE : TRUE;
}

// Paints from back to front: shadow, background, fill, border, 3D frame. Each step may cover the
// ones before it, so their order decides the look.
int KitDrawShape(HDC hdc, int shape, const RECT* rect, const KitShapeOptions* o)
{
    if (!hdc || !rect || !o || !KitIsShape(shape) || o->backgroundStyle < 0
        || o->backgroundStyle > KIT_SHAPE_BACK_TRANSLUCENT_IMAGE || o->fillStyle < 0
        || o->fillStyle > 7 || o->borderStyle < 0 || o->borderStyle > 5
        || (o->backgroundStyle >= KIT_SHAPE_BACK_IMAGE && !o->background))
        return KIT_ERROR_INV_PARAMETER;
    // An empty or inverted rectangle draws nothing and counts as success, but only once the other
    // arguments have passed.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return KIT_SUCCESS;
    const KitShapesBox box { double(rect->left), double(rect->top), double(rect->right),
        double(rect->bottom) };
    const std::vector<Outline> outlines = Outlines(shape, box);
    HRGN region = MakeRegion(outlines);
    if (!region)
        return KIT_ERROR_NO_MEMORY;

    if (o->shadowX || o->shadowY) {
        HRGN shadow = CreateRectRgn(0, 0, 0, 0);
        // The shadow is a moved copy, as the region itself is still needed in place.
        CombineRgn(shadow, region, nullptr, RGN_COPY);
        OffsetRgn(shadow, o->shadowX, o->shadowY);
        // Only where the shape does not cover it, so a see-through shape shows no shadow
        // inside.
        CombineRgn(shadow, shadow, region, RGN_DIFF);
        FillRegion(hdc, shadow, o->shadowColor);
        DeleteObject(shadow);
    }

    // The background within the shape: clip to it on top of any clip the DC has.
    HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when the DC has a clip region. Without one savedClip stays empty,
    // and selecting it back would hide all later drawing, hence the flag.
    const bool hadClip = GetClipRgn(hdc, savedClip) == 1;
    ExtSelectClipRgn(hdc, region, RGN_AND);
    switch (o->backgroundStyle) {
    case KIT_SHAPE_BACK_OPAQUE:
        FillRegion(hdc, region, o->fillColor2);
        break;
    case KIT_SHAPE_BACK_TRANSLUCENT: {
        // AlphaBlend takes its pixels from a DC, so the colour is first painted into a bitmap of
        // the rectangle's size.
        HDC memory = CreateCompatibleDC(hdc);
        HBITMAP bits
            = CreateCompatibleBitmap(hdc, rect->right - rect->left, rect->bottom - rect->top);
        HGDIOBJ old = SelectObject(memory, bits);
        const RECT all { 0, 0, rect->right - rect->left, rect->bottom - rect->top };
        HBRUSH brush = CreateSolidBrush(o->fillColor2);
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        RECT box {};
        GetRgnBox(region, &box);
        BlendInto(hdc, region, memory, box.left - rect->left, box.top - rect->top, true);
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bits);
        DeleteDC(memory);
        break;
    }
    case KIT_SHAPE_BACK_IMAGE:
    case KIT_SHAPE_BACK_TRANSLUCENT_IMAGE: {
        RECT box {};
        GetRgnBox(region, &box);
        // The picture is laid against the rectangle and not against the shape: a square in a 40 by
        // 20 rectangle begins 10 to the right, so its source begins 10 to the right as well.
        BlendInto(hdc, region, o->background, o->backgroundRect.left + (box.left - rect->left),
            o->backgroundRect.top + (box.top - rect->top),
            o->backgroundStyle == KIT_SHAPE_BACK_TRANSLUCENT_IMAGE);
        break;
    }
    default:
        break;
    }
    // A null region takes the clip away altogether. Fill and border then run under the caller's
    // own clip alone.
    SelectClipRgn(hdc, hadClip ? savedClip : nullptr);
    DeleteObject(savedClip);

    // A solid fill covers the same region as the background, so a background shows only with fill
    // style none or between hatch lines. Solid is style 0, what zeroed options ask for.
    if (o->fillStyle == KIT_SHAPE_FILL_SOLID)
        FillRegion(hdc, region, o->fillColor1);
    else if (o->fillStyle != KIT_SHAPE_FILL_NONE) {
        // Styles 2 to 7 become GDI's hatch kinds 0 to 5, which come in the same order.
        HBRUSH hatch = CreateHatchBrush(o->fillStyle - 2, o->fillColor1);
        // With an opaque mode the gaps between the hatch lines would be painted over the
        // background.
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        FillRgn(hdc, region, hatch);
        SetBkMode(hdc, oldMode);
        DeleteObject(hatch);
    }

    if (o->borderStyle == KIT_SHAPE_BORDER_SOLID) {
        HBRUSH brush = CreateSolidBrush(o->borderColor);
        // A width of 0 or less still draws one pixel. FrameRgn paints inside the region, so a wide
        // border does not grow the shape.
        const int w = std::max(1, o->borderWidth);
        FrameRgn(hdc, region, brush, w, w);
        DeleteObject(brush);
    } else if (o->borderStyle != KIT_SHAPE_BORDER_NONE) {
        // Styles 2-5 are the pen's dash kinds in their order.
        HPEN pen = CreatePen(o->borderStyle - 1, 1, o->borderColor);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        // Taken by value, because the first point is appended to close the line; Polyline does not
        // close it by itself.
        for (Outline line : outlines) {
            line.push_back(line.front());
            Polyline(hdc, line.data(), int(line.size()));
        }
        SetBkMode(hdc, oldMode);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }

    // The 3D frame of the plain square and rectangle, along the shape's own box.
    if ((shape == 1000 || shape == 2000) && (o->innerStyle || o->outerStyle)) {
        RECT frame {};
        // For shape 1000 this is the centred square and not the caller's whole rectangle.
        GetRgnBox(region, &frame);
        DWORD flags = 0;
        if (o->innerStyle == 2)
            flags |= KIT_FRAME_INNER_RAISED;
        if (o->outerStyle == 2)
            flags |= KIT_FRAME_OUTER_RAISED;
        // A part whose style is 0 passes a width of 0, whatever width the options hold.
        KitDraw3DFrame(hdc, &frame, flags, 0, o->borderColor, o->innerStyle ? o->innerWidth : 0,
            o->innerShadow, o->innerHighlight, o->outerStyle ? o->outerWidth : 0, o->outerShadow,
            o->outerHighlight);
    }
    DeleteObject(region);
    return KIT_SUCCESS;
}
