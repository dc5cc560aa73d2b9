// platform/imaging/kit_fills.h
//
// The kit's fills as slideshows use them: the gradient kinds of the effects library (linear,
// angular, rectangular, elliptical and conical, each in its directions), the hatched pattern
// styles, and a rectangle filled with either and painted in steps by a transition effect.
#pragma once

#include "platform/imaging/kit_effects.h"

// Gradient kinds. The colour runs from first to second in steps bands; "towards" a place
// ends there in the second colour, "from" starts there in the first:
//   1000-1003  left to right, right to left, top to bottom, bottom to top
//   1004-1007  from a corner to the opposite one: left-top, left-bottom, right-top, right-bottom
//   1008-1015  two ways: left & right in to the centre and out again, top & bottom in and
//              out, left-top & right-bottom in and out, right-top & left-bottom in and out
//   2000-2003  angular, towards the corner left-top, left-bottom, right-top, right-bottom
//   2004-2007  angular, from those corners
//   3000, 3001 rectangular, to the centre and from it
//   4000, 4001 elliptical, to the centre and from it
//   5000-5007  conical, sweeping round the centre from the left, right, top, bottom,
//              left-top, left-bottom, right-top, right-bottom
constexpr int KIT_GRADIENT_FIRST = 1000;
// TRUE for the kinds above.
BOOL KitIsGradientStyle(int gradient);

// Fills rect with the gradient (steps 1..256; more than the rectangle has pixels counts as
// one band a pixel). KIT_ERROR_INV_PARAMETER for a missing DC or rectangle or an unknown kind.
int KitPaintGradient(
    HDC hdc, const RECT* rect, int gradient, COLORREF first, COLORREF second, int steps);

// Pattern styles of a fill: 0 solid, 1 horizontal lines, 2 vertical lines, 3 forward
// diagonal, 4 backward diagonal, 5 cross, 6 diagonal cross.
constexpr int KIT_PATTERN_SOLID = 0;
constexpr int KIT_PATTERN_LAST = 6;

// Fills rect in the pattern style: solid in lines, or lines of the colour lines over
// background. KIT_ERROR_INV_PARAMETER for a missing DC or rectangle or an unknown style.
int KitPaintPattern(HDC hdc, const RECT* rect, int pattern, COLORREF lines, COLORREF background);

// A transition fill: style 0-6 (pattern: lines in color1 over color2) or a gradient kind
// (color1 to color2 in steps), painted over rect by the effect of options as a picture would
// be (KitPaintEffect). Results as KitPaintEffect's; KIT_ERROR_INV_PARAMETER for an unknown
// style.
int KitPaintFillEffect(HDC hdc, int style, COLORREF color2, COLORREF color1, int steps,
    const RECT* rect, const KitEffectOptions* options, KitEffectCallback callback, void* data);
