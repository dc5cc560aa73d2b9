// imagefile/formats/icon_reader.h
//
// Windows icon and cursor files read by the program: each image of the file is a page. One
// image is described, read whole, or drawn over a background colour so that its transparent
// parts show in that colour.
//
// File layout (little-endian): a 6-byte directory (reserved, type 1 icon or 2 cursor, image
// count), one 16-byte entry per image (width, height, colour count, reserved bytes; planes and
// bit count, or the cursor's hot spot; size and offset of the image data). Image data are a
// BITMAPINFOHEADER whose height counts both masks, the palette, the colour (XOR) rows and the
// 1-bit AND mask, bottom-up; newer files may hold a whole PNG stream instead.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

struct IconImageInfo {
    DWORD isIcon; // 1 icon file, 0 cursor file
    DWORD width, height; // the entry's bytes as stored (0 for 256)
    DWORD bitsPerPixel; // of the image's own header
    DWORD imageCount;
    DWORD imageSize; // the entry's data size
};

// Reads image `index` (or the kit page's image when a page is set) into a new block of
// *size bytes (delete[] it). S_OK; E_INVALIDARG for missing arguments or an index past the
// count; HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) for a file that is no icon or cursor file or
// holds no image; the system's error for files that cannot be opened or read (a data block
// that passes the file's end is ERROR_HANDLE_EOF); E_OUTOFMEMORY.
HRESULT ReadIconImage(LPCTSTR path, int index, IconImageInfo* info, BYTE** data, DWORD* size);
HRESULT ReadIconInfo(LPCTSTR path, IconImageInfo* info, int index);
// Makes bitmap the image at its own width, height and depth (with its palette): pixels the AND
// mask marks transparent take the background (combined with the colour bits as a screen
// would); a 32-bit image with alpha keeps its stored colours and alpha. An image whose bits
// do not fit its data leaves the bitmap filled with the background.
HRESULT LoadIconImage(LPCTSTR path, KitBitmap* bitmap, int index, COLORREF background);
