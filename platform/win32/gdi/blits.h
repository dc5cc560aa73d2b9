// platform/win32/gdi/blits.h
//
// Copies between DCs, stretched or not, through any ternary raster operation of pattern,
// source and destination; blending with constant and per-pixel (premultiplied) alpha; copies
// that leave one colour out; and gradients over rectangles and triangles.
#pragma once

#include "platform/win32/gdi/dib_blit.h"
#include "platform/win32/gdi/drawing.h"

#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define SRCERASE 0x00440328u
#define DSTINVERT 0x00550009u
#define PATINVERT 0x005A0049u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATPAINT 0x00FB0A09u

// A ternary raster operation is 0x00CCxxxx: CC its truth table, bit (4 P + 2 S + D) the result
// for pattern, source and destination bits; the low word is not looked at. Negative sizes
// mirror. The stretch mode picks the sampling when the sizes differ (dib_blit.h).
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
    int ySrc, int wSrc, int hSrc, DWORD rop);

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

struct BLENDFUNCTION {
    BYTE BlendOp; // AC_SRC_OVER
    BYTE BlendFlags; // 0
    BYTE SourceConstantAlpha; // 0..255, applied to every source pixel
    BYTE AlphaFormat; // 0, or AC_SRC_ALPHA: source pixels carry premultiplied alpha
};

// destination = source * a + destination * (1 - a): a = SourceConstantAlpha / 255, or with
// AC_SRC_ALPHA, source premultiplied scaled by the constant and destination by one less its
// alpha. Sizes must not be negative. The destination's own alpha byte is left as it was.
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
#define GdiAlphaBlend AlphaBlend

// A stretched SRCCOPY that leaves out source pixels of colour crTransparent.
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
#define GdiTransparentBlt TransparentBlt

using COLOR16 = USHORT;
struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red; // 0..0xFF00; the high byte is the colour
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
#define GRADIENT_FILL_TRIANGLE 0x02

// Rectangles: the colour runs linearly from the left (or top) vertex's to the other's across
// the rectangle. Triangles: the colours of the three corners mixed by where a pixel's centre
// lies (pixels inside by the polygon rule). Vertex indexes out of range fail the call.
BOOL GradientFill(
    HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const void* pMesh, ULONG nMesh, ULONG ulMode);
#define GdiGradientFill GradientFill
