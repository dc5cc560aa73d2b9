// imagefile/bitmap_helpers.h
//
// Small operations on the kit's bitmap records shared by the image-file layer and the
// windows: making, copying and freeing bitmaps, palettes, the corrections the loader applies
// after a load, the metafile fallback, taking the clipboard's picture, ratios and the
// rotate/flip step of saving. Painting into a device context waits for the GDI layer.
#pragma once

#include "core/image_file_info.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// --- Making and freeing ------------------------------------------------------------------------
// A new zeroed record made ready by PrepareBitmap, or null.
KitBitmapPtr NewBitmap(LONG width, LONG height, int bits, COLORREF fill, const RGBQUAD* palette);
// 1 ready, 0 refused or failed (the record stays the caller's).
int PrepareBitmap(
    KitBitmap* bitmap, LONG width, LONG height, int bits, COLORREF fill, const RGBQUAD* palette);
KitBitmapPtr CopyBitmap(const KitBitmap* bitmap);
// Frees the pixel data and deletes the record; 1, or 0 for none. For the C callbacks that
// take a free function; everywhere else a KitBitmapPtr frees.
int FreeBitmap(KitBitmap* bitmap);
// A zeroed packed DIB (40-byte header, `colors` palette entries, bottom-up rows padded to 4
// bytes) in movable, shareable global memory, returned locked with *header set; the caller
// fills it, unlocks and owns it. Null when the kit could not hold the picture or memory is
// short.
HGLOBAL NewLockedDib(
    LONG width, LONG height, int bits, int colors, LONG pelsPerMeter, BITMAPINFOHEADER** header);

// --- Palettes ----------------------------------------------------------------------------------
// A new array (delete[] it) of the palette entries, or null above 8 bits or on failure.
RGBQUAD* GetBitmapPalette(const KitBitmap* bitmap, int* count);
BOOL IsGrayBitmap(const KitBitmap* bitmap);
int FillGrayPalette(RGBQUAD* palette, int count);
int FixMonochromePcxPalette(KitBitmap* bitmap, DWORD format, DWORD bits);

// --- Load corrections --------------------------------------------------------------------------
BOOL ReadNegativeAwdSettings(DWORD* percent);
BOOL CorrectNegativeAwd(KitBitmap* bitmap, const CImageFileInfo* info);
DWORD PercentDifference(DWORD a, DWORD b);
BOOL ResizeToInfoSize(KitBitmap* bitmap, const CImageFileInfo* info);
BOOL IsWmfFile(LPCTSTR path);
// Metafile playback needs the GDI layer; until then every file gives -9.
int LoadWmfThroughGdi(LPCTSTR path, KitBitmap* bitmap);

// --- Clipboard ---------------------------------------------------------------------------------
// Takes the clipboard's picture and runs the save dialog on it over owner, path (a buffer of
// MAX_PATH characters) naming where it starts; format: the code the dialog offers first (0:
// the first savable); useSavedFolder: start in the folder the dialog saved to last. The saved
// bitmap (path then names its file), or null when the clipboard holds no picture, the dialog
// was cancelled or the save failed.
KitBitmapPtr AcquireFromClipboard(HWND owner, LPTSTR path, DWORD format, BOOL useSavedFolder);
// "From Clipboard" of the folder and album windows: the same, the dialog starting in folder
// with no name yet; whatever was saved is freed.
void AcquireClipboardIntoFolder(HWND owner, LPCTSTR folder);

// --- Ratios and transforms ---------------------------------------------------------------------
BOOL ReduceRatio(const SIZE* in, SIZE* out);

struct RotateFlipOptions {
    int rotation; // 1 = 90, 2 = -90, 3 = 180 degrees, or the angle itself (90, -90, 180, 0)
    BOOL flip; // top to bottom
    BOOL mirror; // left to right
};

BOOL NormalizeTransform(const RotateFlipOptions* options, int* angle, BOOL* flip, BOOL* mirror);
int ApplyTransform(KitBitmap* bitmap, const RotateFlipOptions* options);

// Clockwise quarter turns through the kit, the bitmap taking the new size.
int RotateBitmapDegrees(KitBitmap* bitmap, int degrees);
