// platform/win32/gdi/region.h
//
// Regions: sets of pixels built from rectangles, ellipses, rounded rectangles and polygons,
// combined, moved, asked about and painted, and selected as a DC's clip. Region coordinates
// are logical when painted and device coordinates (the DC's own pixels, before its viewport
// origin) when selected as a clip, as on the original platform.
#pragma once

#include "platform/win32/gdi/device_context.h"

#define OBJ_REGION 8

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define ALTERNATE 1
#define WINDING 2

// Right and bottom excluded, like a RECT. Null (and ERROR_INVALID_PARAMETER) for a shape
// too tall to hold row by row (ellipses, rounded rectangles and polygons past 32768 rows).
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
// ALTERNATE or WINDING; pixels whose centres are inside the outline are in the region.
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// cPoly polygons of pc[k] points each, one after another in pptl, filled as one.
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);

// hrgnDst becomes the combination; the kind of the result, or RGN_ERROR.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int OffsetRgn(HRGN hrgn, int x, int y);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
// The pixels of the region within w across and h down of its outside.
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL InvertRgn(HDC hdc, HRGN hrgn);
// Fills with the selected brush.
BOOL PaintRgn(HDC hdc, HRGN hrgn);

// A copy of the region becomes the clip (null: no clip beyond the DC's own); the kind.
int SelectClipRgn(HDC hdc, HRGN hrgn);
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
// 1 and a copy in hrgn when the DC has a clip region, 0 when it has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN hrgn);
