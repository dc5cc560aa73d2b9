// platform/imaging/kit_shapes.h
//
// The kit's shapes as slideshows frame their slides with them: squares, rectangles,
// parallelograms, trapezoids, triangles, regular polygons, circles and ellipses whole or in
// part, stars, crosses and arrows, each with a background (a colour or a picture, opaque or
// translucent), a fill pattern, a border line, a 3D frame for the plain square and rectangle,
// and a shadow.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"

// Shape ids, in groups of the thousands:
//   1000, 1001 square, rounded square        2000, 2001 rectangle, rounded rectangle
//   3000-3003  parallelograms left, right, top, bottom
//   4000-4003  trapezoids with the narrow side left, right, top, bottom
//   5000-5003  equilateral triangles pointing left, right, up, down; 5004-5007 isosceles;
//   5008-5011  right-angled at the left-top, left-bottom, right-top, right-bottom corner
//   6000-6003  octagon, diamond, pentagon, hexagon
//   7000-7012  circles: whole; quarters left-top, left-bottom, right-top, right-bottom;
//              halves left, right, top, bottom; three quarters without the quarter at the
//              left-top, left-bottom, right-top, right-bottom (the part lies towards the side
//              named, centred in the rectangle)
//   8000-8012  ellipses, as the circles over the whole rectangle
//   9000-9005  stars of 4, 5, 8, 16, 24 and 32 points
//   10000-10002 crosses, small, medium and large
//   11000-11014 arrows: left, right, up, down; both ways left-right, top-bottom; two ways
//              left & top, left & bottom, right & top, right & bottom; three ways
//              left-top-right, top-right-bottom, left-bottom-right, left-top-bottom; four ways
BOOL KitIsShape(int shape);

// Background styles: 0 none, 1 opaque colour, 2 translucent colour, 3 picture, 4 translucent
// picture (the picture comes from background at backgroundRect's top left).
constexpr int KIT_SHAPE_BACK_NONE = 0;
constexpr int KIT_SHAPE_BACK_OPAQUE = 1;
constexpr int KIT_SHAPE_BACK_TRANSLUCENT = 2;
constexpr int KIT_SHAPE_BACK_IMAGE = 3;
constexpr int KIT_SHAPE_BACK_TRANSLUCENT_IMAGE = 4;
// Fill styles: 0 solid, 1 none, 2 horizontal, 3 vertical, 4 forward diagonal, 5 backward
// diagonal, 6 cross, 7 diagonal cross lines.
constexpr int KIT_SHAPE_FILL_SOLID = 0;
constexpr int KIT_SHAPE_FILL_NONE = 1;
// Border styles: 0 none, 1 solid (borderWidth wide), 2 dash, 3 dot, 4 dash-dot,
// 5 dash-dot-dot (one pixel).
constexpr int KIT_SHAPE_BORDER_NONE = 0;
constexpr int KIT_SHAPE_BORDER_SOLID = 1;

struct KitShapeOptions {
    COLORREF fillColor1; // fill lines, or the solid fill
    COLORREF fillColor2; // opaque and translucent background colour
    HDC background; // picture backgrounds; null for none
    RECT backgroundRect; // where in background the picture's top left is
    int backgroundStyle;
    int fillStyle;
    COLORREF borderColor;
    int borderStyle;
    int borderWidth;
    // 3D frame (plain square and rectangle only): styles 0 none, 1 inset, 2 raised.
    COLORREF innerHighlight;
    COLORREF innerShadow;
    int innerStyle;
    int innerWidth;
    COLORREF outerHighlight;
    COLORREF outerShadow;
    int outerStyle;
    int outerWidth;
    int shadowX; // shadow offset; 0, 0 for none
    int shadowY;
    COLORREF shadowColor;
};

// Draws the shape into rect (the shadow reaching past it by the offsets).
// KIT_ERROR_INV_PARAMETER for a missing DC, rectangle or options, an unknown shape or style,
// or a picture background without a picture.
int KitDrawShape(HDC hdc, int shape, const RECT* rect, const KitShapeOptions* options);
