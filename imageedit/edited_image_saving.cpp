// imageedit/edited_image_saving.cpp
//
// Saving the edited picture into its own file: the format decision from the format code
// table, the save options from the save dialog's remembered choices, the write into a file
// beside the target (a copy of a multi-page file whose page is then replaced), the rename
// over the target and the read back of the page written.
#include "imageedit/edited_image_saving.h"

#include "core/file_operations.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/kept_metadata.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"

#include <algorithm>

namespace {

constexpr int kSaveFailed = -64; // the image saver's code for any other failure

} // namespace

bool CanSaveInOwnFormat(const KitBitmap* bitmap, const CImageFileInfo& info)
{
    if (!bitmap)
        return false;
    const FormatCodeRow* row = FindFormatCodeRow(info.format);
    const DWORD bits = DWORD(bitmap->BitsPerPixel);
    if (!row || !row->CanSaveDepth(bits))
        return false;
    const bool grey = IsGrayBitmap(bitmap) != FALSE;
    if ((row->flags & kFormatGray8Only) && bits <= 8 && !grey)
        return false;
    if ((row->flags & kFormatBitonal) && bits == 1 && !grey)
        return false;
    if (info.pageCount > 1
        && (!(row->flags & kFormatMultiPage) || (row->flags & kFormatFixedPages)))
        return false;
    return true;
}

int SaveEditedImage(LPCTSTR path, const KitBitmap* bitmap, const CImageFileInfo& info, int page,
    const FILETIME* keepTime)
{
    if (!path || !*path || !bitmap)
        return kSaveFailed;
    CImageSaveOptions options;
    options.SelectFormat(info.format, DWORD(bitmap->BitsPerPixel), nullptr);
    if (options.m_format != info.format || options.m_bitsPerPixel != bitmap->BitsPerPixel)
        return kSaveFailed;
    options.LoadDefaults();
    // The file's comments and metadata go back with the picture; the picture is upright, so
    // no orientation is written for it.
    CMetaTagList metadata;
    ReadImageMetadata(path, info.format, metadata);
    if (MetaFieldRecord* orientation = metadata.FindById(kMetaOrientation))
        orientation->data.clear();

    // The camera's whole Exif block and colour profile of a JPEG go back too.
    KeptMetadata kept;
    ReadKeptMetadata(path, &kept);

    const CString temp = CString(path) + ".saving";
    const bool onePage = info.pageCount > 1;
    DeleteFile(temp);
    if (onePage && !CopyFile(path, temp, FALSE))
        return kSaveFailed;
    const PagePlacement placement { kPlaceReplace, std::max(page, 1) };
    int result;
    {
        const KeptSaveScope keptScope(&kept);
        result = SaveImageFile(temp, const_cast<KitBitmap*>(bitmap), &options, nullptr, &metadata,
            onePage ? &placement : nullptr, nullptr, keepTime);
    }
    if (result == 1 && ApplyKeptMetadata(temp, kept) < 0)
        result = kSaveFailed;
    if (result == 1) {
        const bool replaced = GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES
            ? MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING) != FALSE
            : SUCCEEDED(ReplaceFileKeepAttributes(path, temp, TRUE));
        if (!replaced)
            result = kSaveFailed;
    }
    if (result != 1)
        DeleteFile(temp);
    return result;
}

KitBitmapPtr ReloadSavedImage(LPCTSTR path, int page, CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return nullptr;
    *info = CImageFileInfo {};
    return LoadImageFilePage(path, std::max(page, 1), nullptr, info);
}
