// platform/imaging/kit_effects.h
//
// The kit's effects role as page makers and slideshows use it: a gradient fill, a frame of a
// plain border and two bevels, text drawn over a background with a shadow or an outline, the
// pixels of a device bitmap taken back into a kit bitmap, and a new picture painted over the
// old one as a transition in steps. Everything draws through the GDI layer.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/gdi/gdi.h"

// Fills rect with a gradient from first to second in steps bands (1..256). Style codes of
// the thousands: an even code runs top to bottom, an odd one left to right. KIT_SUCCESS, or
// KIT_ERROR_INV_PARAMETER for a missing DC or rectangle.
int KitGradientFill(
    HDC hdc, const RECT* rect, int style, COLORREF first, COLORREF second, int steps);

// Frame flags.
constexpr DWORD KIT_FRAME_INNER_RAISED = 0x0001; // inner bevel raised (inset otherwise)
constexpr DWORD KIT_FRAME_OUTER_RAISED = 0x0010; // outer bevel raised
constexpr DWORD KIT_FRAME_NARROW = 0x0100; // rect becomes the area inside the frame

// Draws, from the outside in, the outer bevel, the plain border and the inner bevel along
// rect; a width of 0 leaves its part out.
int KitDraw3DFrame(HDC hdc, RECT* rect, DWORD flags, int borderWidth, COLORREF borderColor,
    int innerWidth, COLORREF innerShadow, COLORREF innerHighlight, int outerWidth,
    COLORREF outerShadow, COLORREF outerHighlight);

// Effect text flags: the text style in the low nibble, KIT_TEXT_CENTER or KIT_TEXT_RIGHT,
// KIT_TEXT_WHOLE_AREA (centred vertically in rect) or KIT_TEXT_BOTTOM, and KIT_TEXT_WORDBREAK.
// Text styles: 0 plain; 1 inset light, 2 inset heavy, 8 inset extra light, 9 inset extra
// heavy; 3 raised light, 4 raised heavy, 10 raised extra light, 11 raised extra heavy;
// 5 drop shadow (at the offsets), 6 block shadow (the text drawn solid all the way to the
// offsets), 7 outline block (a block shadow with the text outlined in the border colour).
// Inset and raised edges are a lighter and a darker shade of the text colour, one pixel deep
// (two for the extra ones); the heavy styles take the shadow colour for the dark edge.
// Blocks reach at most KIT_TEXT_MAX_BLOCK pixels.
constexpr DWORD KIT_TEXT_KIND_MASK = 0x000F;
constexpr DWORD KIT_TEXT_CENTER = 0x0010;
constexpr DWORD KIT_TEXT_RIGHT = 0x0020;
constexpr DWORD KIT_TEXT_WHOLE_AREA = 0x0100;
constexpr DWORD KIT_TEXT_BOTTOM = 0x0200;
constexpr DWORD KIT_TEXT_WORDBREAK = 0x1000;
constexpr int KIT_TEXT_MAX_BLOCK = 64;

// Copies background (same size as rect, or null for none) onto rect, then draws text in it.
int KitDrawEffectText(HDC hdc, LPCTSTR text, const RECT* rect, DWORD flags, int xOffset,
    int yOffset, COLORREF textColor, COLORREF shadowColor, COLORREF borderColor, HFONT font,
    HDC background);
// The same turned by angle (tenths of a degree, counterclockwise) about the centre of rect:
// the lines (at their line breaks; no word wrapping) are placed as the horizontal alignment
// says, centred as a block.
int KitDrawRotatedEffectText(HDC hdc, LPCTSTR text, const RECT* rect, DWORD flags, int angle,
    int xOffset, int yOffset, COLORREF textColor, COLORREF shadowColor, COLORREF borderColor,
    HFONT font, HDC background);

// A memory device context over a copy of the bitmap's picture, for drawing onto it through
// the GDI layer; null for an invalid bitmap or a picture the GDI layer cannot hold.
// KitReleaseBitmapDC takes what was drawn back into the bitmap at its own depth (indexed
// pictures take the nearest entry of their palette; the fourth byte of 32-bit pixels is
// kept) and deletes the context with its bitmap. Pixels nothing was drawn on come back as
// they were for 24 and 32 bits.
HDC KitGetBitmapDC(const KitBitmap* bitmap);
int KitReleaseBitmapDC(KitBitmap* bitmap, HDC hdc);

// Makes bitmap (a fresh record) a 24-bit copy of the device bitmap ddb; the palette is not
// used (no palette devices here). KIT_ERROR_INV_PARAMETER when ddb has no pixels.
int KitChangeFromDDB(HDC hdc, KitBitmap* bitmap, HBITMAP ddb, HPALETTE palette);

// --- Transitions -------------------------------------------------------------------------------
// A picture painted into a rectangle in steps over what the DC shows. grain is the distance
// in pixels the effect moves per step (0 counts as 1), delay the pause after each step in
// milliseconds; a wand (wandWidth pixels of wandColor) runs ahead of a wipe's or a blind's
// edge. The kit paints the effect codes of the slideshow's catalogue in steps:
//   2000-2003  wipe left to right, right to left, top to bottom, bottom to top
//   2004-2040  diagonal, interlaced and two-way wipes
//   3000, 3001 rectangle in (edges to centre), rectangle out (centre to edges)
//   3002-3005  rectangle interlaces
//   4000-4029  clock sweeps about the centre, a side's middle, two ways and four ways
//   5000-5007  pushes (the old picture moves out as the new one comes in)
//   6000-6003  slide in from the right, left, bottom, top
//   6004-6013  slides from the corners, interlaced and two ways
//   7000-7007  rolls    8000-8003 rotations about an edge    9000, 9001 zoom to, from the centre
//   10000-10003 drips
//   11000, 11001 blinds top to bottom, left to right (bands of KIT_EFFECT_BLIND pixels)
//   11002-11006 growing and crossed blinds
//   12000-12009 random bars, lines and blocks    13000-13007 checkerboards
//   14000-14007 blocks in rows, columns and swirls    16000-16035 ellipses
// KIT_EFFECT_RANDOM paints one of them chosen at random; code 1000 and every other code paint
// the picture at once.
struct KitEffectOptions {
    int code;
    UINT grain;
    UINT delay;
    UINT wandWidth;
    COLORREF wandColor;
};
constexpr LONG KIT_EFFECT_BLIND = 16;
constexpr int KIT_EFFECT_RANDOM = -1;

// Asked after every step: 1 goes on, 0 stops the effect where it is.
using KitEffectCallback = int (*)(void* data);

// bitmap scaled to dest, painted by the effect. KIT_SUCCESS when every step was painted;
// KIT_ERROR_USER_ABORT when the callback stopped it; KIT_ERROR_INV_PARAMETER for a missing
// DC, rectangle or options; KIT_ERROR_INV_BITMAP for a bitmap without pixels.
int KitPaintEffect(HDC hdc, const KitBitmap* bitmap, const RECT* dest,
    const KitEffectOptions* options, KitEffectCallback callback, void* data);
// TRUE for the codes painted in steps (the list above; not KIT_EFFECT_RANDOM).
BOOL KitPaintsEffectInSteps(int code);
// Makes ahead what the effect of code needs at a destination of width x height (the pictures
// it paints into, the pieces of a reveal), so that its first step does not have to; a shape
// dealt at random is dealt now, for the one run that follows, and so is the effect
// KIT_EFFECT_RANDOM stands for (that run at that size paints it). Nothing for the effects
// that need nothing beforehand.
void KitPrepareEffect(int code, LONG width, LONG height);
