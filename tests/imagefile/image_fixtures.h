// Pictures made by code for the image-file tests, saved through the kit.
#pragma once

#include "platform/imaging/kit.h"

#include <functional>
#include <memory>
#include <string>

namespace glimmora::test {

struct KitBitmapDeleter {
    void operator()(KitBitmap* bitmap) const;
};
using BitmapPtr = std::unique_ptr<KitBitmap, KitBitmapDeleter>;

// A new 24-bit bitmap filled with one colour (view: KIT_VIEW_*).
BitmapPtr MakeBitmap(LONG width, LONG height, COLORREF color, int view = KIT_VIEW_TOP_LEFT);

// A new 24-bit bitmap whose pixel (x, y) of the picture has color(x, y).
BitmapPtr MakePicture(LONG width, LONG height, const std::function<COLORREF(LONG x, LONG y)>& color,
    int view = KIT_VIEW_TOP_LEFT);

// The asymmetric test picture: 3 x 2 blocks of `block` pixels, each its own colour.
BitmapPtr MakeBlockPicture(LONG block = 16, int view = KIT_VIEW_TOP_LEFT);
COLORREF BlockColor(int column, int row);

// Saves through the kit (quality 0 = default); fails the test when the kit refuses.
void SaveBitmap(const std::string& path, const KitBitmap* bitmap, int format, int bits = 0);

// Inserts an "Exif" APP1 segment holding only tag 274 right after the JPEG's SOI.
void AddJpegOrientation(const std::string& path, int orientation);

// Inserts an "Exif" APP1 segment whose second IFD holds `stamp` (a small JPEG) as the
// file's embedded thumbnail, right after the JPEG's SOI.
void AddJpegStamp(const std::string& path, const KitBitmap* stamp);

// Writes an uncompressed 24-bit RGB TIFF of the picture with orientation tag 274.
void WriteTiffWithOrientation(const std::string& path, const KitBitmap* bitmap, int orientation);

// Colours equal within tolerance on each channel.
bool NearColor(COLORREF a, COLORREF b, int tolerance);

} // namespace glimmora::test
