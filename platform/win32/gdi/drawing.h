// platform/win32/gdi/drawing.h
//
// Drawing on a device context: filled and framed rectangles, pixels, copies between DCs and
// text. Everything is clipped to the DC's clip rectangle.
#pragma once

#include "platform/win32/gdi/device_context.h"

// A brush handle, or (HBRUSH)(COLOR_* + 1) for a system colour. Right and bottom excluded.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Outline with the selected pen, inside with the selected brush.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// CLR_INVALID outside the clip rectangle.
COLORREF GetPixel(HDC hdc, int x, int y);

// Any ternary raster operation (blits.h); the source DC may be null when it takes no source.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    CHAR tmFirstChar;
    CHAR tmLastChar;
    CHAR tmDefaultChar;
    CHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRICA = TEXTMETRIC;
using LPTEXTMETRIC = TEXTMETRIC*;

// UTF-8 text with the selected font and the text colour; in OPAQUE mode its cell is filled
// with the background colour first. x, y name the top left of the cell (TA_TOP | TA_LEFT).
BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c);
#define TextOutA TextOut
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
#define GetTextExtentPoint32A GetTextExtentPoint32
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm);
#define GetTextMetricsA GetTextMetrics

namespace glimmora::gdi {

// Rendered glyphs are cached for the process, bounded by bytes (8 MB unless set); a limit of
// 0 turns the cache off. Returns the previous limit.
size_t SetGlyphCacheLimit(size_t bytes);
// Bytes the cached glyphs take now.
size_t GlyphCacheBytes();

} // namespace glimmora::gdi
