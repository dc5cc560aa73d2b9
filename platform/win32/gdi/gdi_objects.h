// platform/win32/gdi/gdi_objects.h
//
// GDI objects: stock objects, solid brushes, pens, fonts and bitmaps, selecting them into a
// device context and deleting them. Handles are small numbers in a table of this layer; a
// stock object is never deleted. A DC whose selected object was deleted draws with the
// default object of that kind instead (never with freed memory).
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <type_traits>

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// 60 bytes, as stored records keep it.
struct LOGFONT {
    LONG lfHeight; // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using LOGFONTA = LOGFONT;
using LPLOGFONT = LOGFONT*;
static_assert(sizeof(LOGFONT) == 60);

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

HGDIOBJ GetStockObject(int i);
HBRUSH CreateSolidBrush(COLORREF color);
// BS_SOLID, BS_NULL or BS_HATCHED (lbHatch an HS_* style).
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
// Lines of the colour every 8 pixels of the surface; the gaps take the DC's background colour
// in OPAQUE mode and are left alone in TRANSPARENT mode.
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// The bitmap's pixels (copied now), tiled from the surface's top left.
HBRUSH CreatePatternBrush(HBITMAP hbm);
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
// The pen of a LOGPEN (lopnWidth.x is the width); null for a null record.
HPEN CreatePenIndirect(const LOGPEN* plpen);
// The face is matched through fontconfig when text is drawn; DejaVu Sans is the fallback.
HFONT CreateFontIndirect(const LOGFONT* lplf);
HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
    DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
#define CreateFontIndirectA CreateFontIndirect
#define CreateFontA CreateFont
// A 32-bit bitmap of the given size, white.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
// The previous object of that kind in the DC; null on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// FALSE for an unknown handle; TRUE (and nothing done) for a stock object.
BOOL DeleteObject(HGDIOBJ ho);
DWORD GetObjectType(HGDIOBJ h);
// Fills a LOGFONT, LOGBRUSH, LOGPEN or BITMAP; returns the bytes written (0 on failure).
int GetObject(HANDLE h, int c, LPVOID pv);
#define GetObjectA GetObject

namespace glimmora::gdi {

// The handle kinds that stand for a GDI object wherever HGDIOBJ is asked for.
template <typename H>
concept GdiHandle = std::is_same_v<H, HBRUSH> || std::is_same_v<H, HPEN> || std::is_same_v<H,
    HFONT> || std::is_same_v<H, HBITMAP> || std::is_same_v<H, HRGN> || std::is_same_v<H, HPALETTE>;

} // namespace glimmora::gdi

template <glimmora::gdi::GdiHandle H> inline HGDIOBJ SelectObject(HDC hdc, H h)
{
    return SelectObject(hdc, reinterpret_cast<HGDIOBJ>(h));
}
template <glimmora::gdi::GdiHandle H> inline BOOL DeleteObject(H h)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}
template <glimmora::gdi::GdiHandle H> inline DWORD GetObjectType(H h)
{
    return GetObjectType(reinterpret_cast<HGDIOBJ>(h));
}

namespace glimmora::gdi {

// Number of live objects that are not stock objects (tests check that nothing leaks).
size_t LiveObjectCount();

} // namespace glimmora::gdi
