// imagefile/save_image_pages.cpp
//
// SaveImagePages and its safe form, and the temporary names of the save dialogs.
#include "imagefile/save_image_pages.h"

#include "album/item_records.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagefile/kit_results.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/raw_fax_params.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>

namespace {

// Writes the pages of a picture one after another into a target file. For each page the loop takes
// the bitmap in hand or reads the page from the source, turns the chosen placement into that
// page's own, and passes both to SaveImageFile. When target and source are the same path, the run
// goes to a temporary file that is then copied over the source. The counter here keeps those
// temporary names apart and is the one state shared between calls.
std::atomic<DWORD> g_lastTick { 0 };

// The placement of page p (1-based) for the chosen one.
PagePlacement PlacementOfPage(const PagePlacement& chosen, int p)
{
    // Page 0 counts as 1. With base 3, an insert sends pages 1, 2, 3 to 3, 4, 5; a replace
    // overwrites 3, then inserts at 4 and 5, which keeps the source's order.
    const int base = std::max(chosen.page, 1);
    switch (chosen.mode) {
    case kPlaceAppend:
        return { kPlaceAppend, 1 };
    case kPlaceInsert:
        return { kPlaceInsert, base + p - 1 };
    case kPlaceReplace:
        return { p == 1 ? kPlaceReplace : kPlaceInsert, base + p - 1 };
    default:
        return { p == 1 ? kPlaceNewFile : kPlaceAppend, 1 };
    }
}

BOOL SaveImagePagesSamePath(LPCTSTR a, LPCTSTR b)
{
    return a && b && CString(a).CompareNoCase(b) == 0;
}

} // namespace

DWORD GetUniqueTickNumber()
{
    DWORD now = GetTickCount();
    DWORD last = g_lastTick.load();
    for (;;) {
        // A tick that has not passed the last number gives last + 1: last 1000 and now 1000 yield
        // 1001. A failed exchange reloads last and tries again, so two threads cannot return the
        // same number.
        const DWORD next = now > last ? now : last + 1;
        if (g_lastTick.compare_exchange_weak(last, next))
            return next;
    }
}

CString MakeTemporarySavePath(LPCTSTR extension)
{
    CString name;
    name.Format("TMPSAV%08lX.%s", static_cast<unsigned long>(GetUniqueTickNumber()),
        extension && *extension ? extension : "tmp");
    return CombinePath(GetDataFolder(), name);
}

int SaveImagePages(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* value, const PagePlacement* placement,
    const SaveImageSource* source, const SIZE* resolution, const FILETIME* keepDate)
{
    if (!source || !source->item)
        return -1;
    const int pages = static_cast<int>(source->item->m_fileInfo.pageCount);
    if (pages < 1)
        return -1;
    const PagePlacement chosen = placement ? *placement : PagePlacement { kPlaceNewFile, 1 };
    const int shown = std::max(source->page, 1);
    int result = -1;
    for (int p = 1; p <= pages; ++p) {
        KitBitmap* page = bitmap;
        KitBitmapPtr loaded;
        if (p != shown) {
            loaded = LoadImageFilePage(source->path, p, source->item);
            if (!loaded)
                return -1;
            // The other pages look as the shown one does.
            source->item->m_adjust.Apply(loaded.Get());
            page = loaded.Get();
        }
        const PagePlacement where = PlacementOfPage(chosen, p);
        result
            = SaveImageFile(path, page, options, rotateFlip, value, &where, resolution, keepDate);
        loaded.Reset();
        // Pages written before the failure stay in the target.
        if (result < 1)
            break;
    }
    return result;
}

int SaveImagePagesSafely(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* value, const PagePlacement* placement,
    const SaveImageSource* source, const SIZE* resolution, const FILETIME* keepDate)
{
    if (!path || !source || !SaveImagePagesSamePath(path, source->path))
        return SaveImagePages(
            path, bitmap, options, rotateFlip, value, placement, source, resolution, keepDate);
    CString extension;
    if (options)
        options->GetDefaultExtension(extension);
    const CString temp = MakeTemporarySavePath(extension);
    int result = SaveImagePages(
        temp, bitmap, options, rotateFlip, value, placement, source, resolution, keepDate);
    // The loop breaks at the first failed page, so a good result here means that all pages are in
    // the temporary file and the source may be overwritten.
    if (result >= 1 && !CopyFile(temp, path, FALSE))
        result = kResultSaveFailed;
    if (result >= 1 && options && IsRawFaxFormat(options->m_format))
        RenameRawFaxParams(temp, path);
    DeleteFile(temp);
    return result;
}
