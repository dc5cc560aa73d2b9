// imagefile/image_loading.h
//
// The one loader every window uses for the pixels of an image file: it picks the reader (the
// handler table for the program's own formats, the kit for the rest), post-processes the
// picture (palette fixes, negative fax pages, size correction, grayscale detection) and turns
// it upright by its EXIF orientation.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/format_handlers.h"
#include "platform/imaging/kit.h"

class CBaseItem;
struct ImageFileDescriptor;

// Returns the new bitmap's owner, or null.
//  info: the caller's cached description, reused when filled and not outdated, written back.
//  thumbnail: a quick, possibly smaller picture (the embedded stamp, a thumbnail reader, or,
//    when thumbnailSize is given, a JPEG decoded at the smallest DCT scale still covering it).
//  force24: 24 bits per pixel.  keepOrientation: the pixels in the order the file stores them.
KitBitmapPtr LoadImageFileEx(LPCTSTR path, CImageFileInfo* info, BOOL thumbnail, BOOL force24,
    KitLoadCallback callback, void* callbackData, CBaseItem* item, BOOL keepOrientation,
    const SIZE* thumbnailSize = nullptr);
// The same for a file decided before (DescribeImageFile, image_file_descriptor.h): the
// information, stamp and pixels are read through the descriptor's open file, so the file is
// opened once and its header read once.
KitBitmapPtr LoadImageFileEx(ImageFileDescriptor& file, CImageFileInfo* info, BOOL thumbnail,
    BOOL force24, KitLoadCallback callback, void* callbackData, CBaseItem* item,
    BOOL keepOrientation, const SIZE* thumbnailSize = nullptr);

// The picture of a thumbnail of at most cx x cy, quickly: a JPEG decoded at the smallest scale
// that still covers the frame (the image itself, only smaller), or with allowPreview an
// embedded preview. info is filled when it is not. The load stops when stopEvent (may be
// null) is signalled. The thumbnail maker of the mosaic documents decodes through this. item
// (may be null) is the item of the file: a raw picture develops with its own settings.
KitBitmapPtr LoadThumbnailImage(LPCTSTR path, CImageFileInfo* info, LONG cx, LONG cy,
    BOOL allowPreview, HANDLE stopEvent, CBaseItem* item = nullptr);
KitBitmapPtr LoadThumbnailImage(ImageFileDescriptor& file, CImageFileInfo* info, LONG cx, LONG cy,
    BOOL allowPreview, HANDLE stopEvent, CBaseItem* item = nullptr);

KitBitmapPtr LoadImageFile(LPCTSTR path, CBaseItem* item);
// page is 1-based; 0 counts as the first page too. info is the item's cached description, or
// null.
KitBitmapPtr LoadImageFilePage(
    LPCTSTR path, int page, CBaseItem* item, CImageFileInfo* info = nullptr);
// The same for a file decided before (its descriptor passed on: nothing decided or opened
// again).
KitBitmapPtr LoadImageFilePage(
    ImageFileDescriptor& file, int page, CBaseItem* item, CImageFileInfo* info = nullptr);
KitBitmapPtr LoadImageFilePageWithProgress(LPCTSTR path, int page, CImageFileInfo* info,
    CBaseItem* item, KitLoadCallback callback, void* callbackData);

BOOL IsTiffFamilyFormat(DWORD format);

// Thumbnail mode of a Photo CD (format 57): the thread's kit load size becomes the stored
// size nearest a 120-pixel thumbnail (kit_page.h). 1 when set, 0 for other formats or when
// the file's sizes cannot be read.
int SelectThumbnailResolution(LPCTSTR path, DWORD format);

// EXIF orientation 2..8; other values leave the bitmap alone. Undo returns 1 when it changed
// the bitmap.
int ApplyExifOrientation(KitBitmap* bitmap, int orientation);
int UndoExifOrientation(KitBitmap* bitmap, int orientation);

// For CRW, MRW and NEF files: the picture of the ".thm" file beside them moved into bitmap.
int LoadCompanionThumbnail(LPCTSTR path, DWORD format, KitBitmap* bitmap);
