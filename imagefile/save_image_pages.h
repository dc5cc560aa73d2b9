// imagefile/save_image_pages.h
//
// Saving every page of a multi-page picture, and the temporary files of the save dialogs. The
// page shown in the window is saved as it is shown; the others are read from the source file
// and get the item's display adjustments, as the shown page has them. Each page goes to its
// place in the target by the chosen placement (see SaveImagePages). Saving onto the source
// file itself first writes a temporary file in the data folder, so the pages still to be read
// are never overwritten.
#pragma once

#include "imagefile/image_saving.h"

class CBaseItem;

// The picture a save dialog saves: the album or folder item (its page count and file date),
// the page shown now (0 = the first) and the item's file.
struct SaveImageSource {
    CBaseItem* item = nullptr;
    int page = 0;
    CString path;
};

// A number that differs at every call of the process (the tick count, stepped past the last).
DWORD GetUniqueTickNumber();
// A new temporary file name in the data folder: "TMPSAV%08lX.<extension>".
CString MakeTemporarySavePath(LPCTSTR extension);

// Pages 1..n of the source into path; page p goes by the chosen placement as:
//   Overwrite: p = 1 makes the file, the others are appended
//   Append:    every page appended
//   Insert:    page p inserted at base + p - 1 (base: the chosen page number, 1 for 0)
//   Replace:   p = 1 replaces page base, the others are inserted after it
// The last SaveImageFile result (> 0 success); -1 when the source has no pages or a page
// cannot be read; a failed page stops the loop.
int SaveImagePages(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* value, const PagePlacement* placement,
    const SaveImageSource* source, const SIZE* resolution, const FILETIME* keepDate);
// SaveImagePages; onto the source's own file through a temporary file in the data folder.
int SaveImagePagesSafely(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* value, const PagePlacement* placement,
    const SaveImageSource* source, const SIZE* resolution, const FILETIME* keepDate);
