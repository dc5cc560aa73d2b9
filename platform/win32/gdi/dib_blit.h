// platform/win32/gdi/dib_blit.h
//
// Painting device-independent bitmaps into a device context (StretchDIBits,
// SetDIBitsToDevice), the stretch mode that picks how a scaled copy samples, and the logical
// palettes of painting. Every surface is 32-bit, so a palette is kept, selected and realised
// for callers written against palette devices but never changes a colour that is drawn.
#pragma once

#include "platform/win32/gdi/device_context.h"
#include "platform/win32/gdi/gdi_types.h"

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

#define GDI_ERROR 0xFFFFFFFFu

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

struct LOGPALETTE {
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
using LPLOGPALETTE = LOGPALETTE*;

// --- Stretch mode -------------------------------------------------------------------------------
// The previous mode, 0 for a bad DC or mode. HALFTONE averages the source pixels that fall on
// a destination pixel when shrinking; the other modes take the nearest source pixel (on a
// 32-bit surface BLACKONWHITE and WHITEONBLACK behave as COLORONCOLOR).
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// --- DIB sections -------------------------------------------------------------------------------
// A bitmap whose pixels the caller also reads and writes at *ppvBits, as a device-independent
// bitmap lays them out: 32 bits a pixel (BI_RGB, or BI_BITFIELDS with the masks of that
// layout), the rows bottom-up for a positive height and top-down for a negative one. Other
// depths, a file-mapping section and an offset are not taken (null, ERROR_INVALID_PARAMETER).
// The pixels stay valid until the bitmap is deleted.
HBITMAP CreateDIBSection(
    HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);

// --- DIBs ---------------------------------------------------------------------------------------
// lpbmi is a BITMAPINFOHEADER (BI_RGB, 1, 4, 8, 16, 24 or 32 bits) followed by its colour
// table; a positive biHeight means bottom-up rows, whose source coordinates count from the
// lower-left corner as on the original platform. Negative widths or heights mirror. Only
// DIB_RGB_COLORS and the rops SRCCOPY, SRCAND, SRCPAINT and SRCINVERT are taken.
// Returns the number of source scan lines, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
    DWORD rop);
// Unscaled SRCCOPY of a band of scan lines: lpvBits holds cLines scan lines starting with
// stored scan line StartScan. Returns the scan lines set, 0 on failure.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
    UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);

// --- Palettes -----------------------------------------------------------------------------------
// 1..256 entries; null on bad arguments.
HPALETTE CreatePalette(const LOGPALETTE* plpal);
// The previous palette of the DC (the stock default palette for a fresh DC), null on failure.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// Entries mapped into the system palette: always 0 on a 32-bit surface; GDI_ERROR for a bad DC.
UINT RealizePalette(HDC hdc);
// Entries [iStart, iStart + cEntries) into pPalEntries (or the entry count when it is null).
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
