// imageedit/edited_image_saving.h
//
// Writing the edited picture of an image window back into the file it came from, in the
// file's own format (a page of a multi-page file in place, the other pages kept), through
// the image saver with the save dialog's remembered choices. The picture is always written
// into a file beside the target and renamed over it once whole, so a failed save leaves the
// old file as it was. Afterwards the written page is read back, so the window shows what the
// file holds.
#pragma once

#include "core/image_file_info.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"

// Whether the file's format can hold the bitmap unchanged: the format's row takes the
// bitmap's depth; a format whose palette pictures (or 1-bit pictures) must be grey gets a grey
// palette; a file of several pages can have one page replaced.
bool CanSaveInOwnFormat(const KitBitmap* bitmap, const CImageFileInfo& info);

// Writes bitmap over path in info's format; page (1-based, 0 counts as 1) of a multi-page
// file. The source file's comments and metadata go with it (its orientation tag not, as the
// picture is upright); keepTime, when given, becomes the written file's date. 1 on success,
// else the image saver's failure code (nothing changed on disk).
int SaveEditedImage(LPCTSTR path, const KitBitmap* bitmap, const CImageFileInfo& info, int page,
    const FILETIME* keepTime);

// The page written, read back with its description; null when it cannot be read.
KitBitmapPtr ReloadSavedImage(LPCTSTR path, int page, CImageFileInfo* info);
