// imagefile/image_loading.cpp
//
// LoadImageFileEx and its helpers. The loader holds no lock of its own: the kit takes the page
// per call (the thread's KitPageScope) and keeps no state between calls.
#include "imagefile/image_loading.h"

#include "core/file_functions.h"
#include "core/options.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_extension.h"
#include "imagefile/file_information.h"
#include "imagefile/flashpix_lock.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/gif_reader.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/kit_guards.h"
#include "imagefile/kit_page.h"
#include "imagefile/kit_results.h"
#include "imagefile/out_of_process_loading.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The kit applies the orientation tag of TIFF files itself (JPEG files come in stored order):
// TIFF pictures are turned back when the stored order is asked for.
constexpr bool kKitTurnsTiffUpright = true;

struct ProgressAdapterData {
    KitLoadCallback callback;
    void* data;
};

// The handler table's readers report a percentage; the caller's function gets it in the
// kit's callback form.
int ProgressAdapter(int percent, void* data)
{
    auto* adapter = static_cast<ProgressAdapterData*>(data);
    return adapter->callback(nullptr, nullptr, nullptr, 0, 0, percent, adapter->data) == 1;
}

int LoadThroughKit(ImageFileDescriptor& file, CImageFileInfo& local, KitBitmap* bitmap,
    BOOL thumbnail, BOOL force24, KitLoadCallback callback, void* callbackData,
    const SIZE* thumbnailSize)
{
    LPCTSTR path = file.path;
    const int bits = force24 ? 24 : 0;
    if (thumbnail && (local.flags & CImageFileInfo::kFlagHasStamp)) {
        int stamp;
        try {
            stamp = KitLoadStampSource(file.source, bitmap, bits, KIT_ORDER_BGR);
        } catch (...) {
            stamp = kResultException;
        }
        if (stamp == KIT_SUCCESS) {
            local.fromStamp = 1;
            return stamp;
        }
        // The record starts afresh for the full load.
        KitScopedBitmap empty;
        KitMoveBitmap(bitmap, &empty);
    }
    const DWORD format = local.format;
    if (format >= 66 && format <= 68) {
        KitLoadOptions options = CurrentKitLoadOptions();
        options.Format = file.kitFormat;
        return GuardedLoadSourcePlain(file.source, bitmap, 1, KIT_ORDER_BGR, &options);
    }

    EnterFlashPixLock(format);
    // The drawing resolution and the Photo CD size the record was read with, or in thumbnail
    // mode the smallest Photo CD size that makes a thumbnail; set back after the load.
    KitLoadResolutionScope resolutions;
    ApplyWmfLoadResolution(&local);
    const bool reducedPcd = thumbnail && SelectThumbnailResolution(file.path, format) == 1;
    if (!reducedPcd)
        ApplyPcdLoadResolution(&local);
    KitLoadOptions options = CurrentKitLoadOptions();
    if (options.Page == 0)
        options.Page = 1;
    options.Format = file.kitFormat;
    const bool scaled = reducedPcd
        || (thumbnail && thumbnailSize && thumbnailSize->cx > 0 && thumbnailSize->cy > 0);
    if (scaled && thumbnailSize) {
        options.WantedWidth = thumbnailSize->cx;
        options.WantedHeight = thumbnailSize->cy;
    }
    int result;
    if (format == 99) {
        // Fax documents load through the separate loader program, sized by their record.
        result = KitInitBitmap(bitmap, static_cast<LONG>(local.width),
                     static_cast<LONG>(local.height), static_cast<int>(local.bitsPerPixel))
                == KIT_SUCCESS
            ? LoadAwdOutOfProcess(path, bitmap)
            : kResultNoReader;
    } else {
        result = GuardedLoadSource(
            file.source, bitmap, bits, KIT_ORDER_BGR, callback, callbackData, &options);
        // A metafile the kit cannot read is played by the GDI layer onto a bitmap of the
        // recorded size.
        if (result == kResultNoReader && (format == 15 || IsWmfFile(path))) {
            result = KitInitBitmap(bitmap, static_cast<LONG>(local.width),
                         static_cast<LONG>(local.height), static_cast<int>(local.bitsPerPixel))
                    == KIT_SUCCESS
                ? LoadWmfThroughGdi(path, bitmap)
                : kResultNoReader;
        }
    }
    LeaveFlashPixLock(format);

    if (result != KIT_SUCCESS)
        return result;
    // A picture decoded at a reduced scale is a thumbnail: it keeps its smaller size.
    if (scaled
        && (static_cast<DWORD>(bitmap->Width) < local.width
            || static_cast<DWORD>(bitmap->Height) < local.height))
        local.fromStamp = 1;
    FixMonochromePcxPalette(bitmap, format, static_cast<DWORD>(bitmap->BitsPerPixel));
    if ((format == 10 || format == 21 || format == 23) && local.kitValue == 2)
        local.kitValue = 0;
    CorrectNegativeAwd(bitmap, &local);
    return result;
}

int LoadThroughOwnReaders(LPCTSTR path, CImageFileInfo& local, KitBitmap* bitmap, BOOL thumbnail,
    KitLoadCallback callback, void* callbackData, CBaseItem* item)
{
    const ImageFormatHandler* row = FindFormatHandler(local.format);
    if (!row)
        return -1;
    ProgressAdapterData adapter = { callback, callbackData };
    RawProgressFunc progress = callback ? ProgressAdapter : nullptr;
    void* progressData = callback ? &adapter : nullptr;
    if (thumbnail) {
        if (LoadThumbnailWithHandlerRow(*row, path, bitmap, progress, progressData) >= 0
            || LoadCompanionThumbnail(path, local.format, bitmap) == 1) {
            local.fromStamp = 1;
            return 1;
        }
    }
    return LoadWithHandlerRow(*row, path, bitmap, &local, progress, progressData, item) >= 0 ? 1
                                                                                             : -1;
}

int LoadGifThroughSource(ImageFileDescriptor& file, KitBitmap* bitmap)
{
    if (file.source.Size() > kMaxGifFileSize || file.source.Ensure(0) != KIT_SUCCESS)
        return KIT_ERROR_FILE_FORMAT;
    const int page = GetKitPage();
    return LoadGifFrameBytes(
        file.source.Data(), file.source.Available(), page > 1 ? page - 1 : 0, bitmap);
}

void KeepLoadedSize(CImageFileInfo& local, const KitBitmap& bitmap)
{
    local.width = static_cast<DWORD>(bitmap.Width);
    local.height = static_cast<DWORD>(bitmap.Height);
    const ULONGLONG size
        = (static_cast<ULONGLONG>(local.bitsPerPixel) * local.width + 31) / 32 * 4 * local.height;
    local.imageSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    local.flags &= ~CImageFileInfo::kFlagSizeCorrected;
}

} // namespace

int SelectThumbnailResolution(LPCTSTR path, DWORD format)
{
    const bool flashPix = format >= 80 && format <= 83;
    if (!path || (format != 57 && !flashPix))
        return 0;
    SIZE stored[8] = {};
    const int count = KitFileResolutions(path, stored, static_cast<int>(std::size(stored)));
    if (count < 1)
        return 0;
    // The sizes are told by width and height, and a Photo CD may lie either way round: the
    // shorter side is the one a thumbnail of about 120 pixels is measured by (128 of 128 x
    // 192). The first of equally near sizes wins.
    int best = -1;
    LONG bestDistance = 0;
    for (int i = 0; i < count && i < static_cast<int>(std::size(stored)); ++i) {
        const LONG side = std::min(stored[i].cx, stored[i].cy);
        const LONG distance = side > 120 ? side - 120 : 120 - side;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    KitLoadResolutions resolutions = GetKitLoadResolutions();
    // The kit numbers its stored sizes from 1, the smallest first.
    if (flashPix)
        resolutions.fpxResolution = best + 1;
    else
        resolutions.pcdResolution = best + 1;
    SetKitLoadResolutions(resolutions);
    return 1;
}

BOOL IsTiffFamilyFormat(DWORD format)
{
    if (format == 96 || format == 97)
        return TRUE;
    const FormatCodeRow* row = FindFormatCodeRow(format);
    return row && row->group == 6;
}

int ApplyExifOrientation(KitBitmap* bitmap, int orientation)
{
    if (!bitmap)
        return 0;
    switch (orientation) {
    case 2:
        return KitReverseBitmap(bitmap);
    case 3:
        return RotateBitmapDegrees(bitmap, 180);
    case 4:
        return KitFlipBitmap(bitmap);
    case 5: {
        const int result = RotateBitmapDegrees(bitmap, -90);
        return result == KIT_SUCCESS ? KitFlipBitmap(bitmap) : result;
    }
    case 6:
        return RotateBitmapDegrees(bitmap, 90);
    case 7: {
        const int result = RotateBitmapDegrees(bitmap, 90);
        return result == KIT_SUCCESS ? KitFlipBitmap(bitmap) : result;
    }
    case 8:
        return RotateBitmapDegrees(bitmap, -90);
    default:
        return 0;
    }
}

int UndoExifOrientation(KitBitmap* bitmap, int orientation)
{
    if (!bitmap || orientation < 2 || orientation > 8)
        return 0;
    int result = KIT_SUCCESS;
    switch (orientation) {
    case 2:
        result = KitReverseBitmap(bitmap);
        break;
    case 3:
        result = RotateBitmapDegrees(bitmap, 180);
        break;
    case 4:
        result = KitFlipBitmap(bitmap);
        break;
    case 5:
        result = KitFlipBitmap(bitmap);
        if (result == KIT_SUCCESS)
            result = RotateBitmapDegrees(bitmap, 90);
        break;
    case 6:
        result = RotateBitmapDegrees(bitmap, -90);
        break;
    case 7:
        result = KitFlipBitmap(bitmap);
        if (result == KIT_SUCCESS)
            result = RotateBitmapDegrees(bitmap, -90);
        break;
    case 8:
        result = RotateBitmapDegrees(bitmap, 90);
        break;
    }
    return result == KIT_SUCCESS ? 1 : 0;
}

int LoadCompanionThumbnail(LPCTSTR path, DWORD format, KitBitmap* bitmap)
{
    if (!path || !bitmap || (format != kFormatCrw && format != kFormatMrw && format != kFormatNef))
        return -1;
    if (HasExtension(path, ".thm"))
        return -1;
    CString companion(path);
    const int slash = companion.ReverseFind('/');
    const int dot = companion.ReverseFind('.');
    if (dot > slash)
        companion = companion.Left(dot);
    companion += ".thm";
    if (!IsExistingFile(companion))
        return -1;
    const KitBitmapPtr loaded = LoadImageFile(companion, nullptr);
    if (!loaded)
        return -1;
    KitMoveBitmap(bitmap, loaded.Get()); // its pixel data now belongs to bitmap
    return 1;
}

KitBitmapPtr LoadImageFileEx(LPCTSTR path, CImageFileInfo* info, BOOL thumbnail, BOOL force24,
    KitLoadCallback callback, void* callbackData, CBaseItem* item, BOOL keepOrientation,
    const SIZE* thumbnailSize)
{
    if (!path || !*path)
        return nullptr;
    ImageFileDescriptor file;
    DescribeImageFile(path, &file);
    return LoadImageFileEx(file, info, thumbnail, force24, callback, callbackData, item,
        keepOrientation, thumbnailSize);
}

KitBitmapPtr LoadImageFileEx(ImageFileDescriptor& file, CImageFileInfo* info, BOOL thumbnail,
    BOOL force24, KitLoadCallback callback, void* callbackData, CBaseItem* item,
    BOOL keepOrientation, const SIZE* thumbnailSize)
{
    LPCTSTR path = file.path;
    if (file.path.IsEmpty())
        return nullptr;
    CImageFileInfo local;
    KitBitmapPtr bitmap;
    bool described = true;
    if (info && info->filled && !IsFileInfoOutdated(info)) {
        local = *info;
        local.fromStamp = 0; // describes the previous load, not this one
    } else if (GetImageFileInfo(file, &local) < 1) {
        described = false;
    }
    // A file the descriptor could not open has no pixels, whatever a cached record says.
    if (file.reader == ImageReader::None || file.reader == ImageReader::Album)
        described = false;

    if (described) {
        bitmap = KitBitmapPtr::New();
        int result;
        const DWORD format = local.format;
        if (format == 2) {
            result = LoadGifThroughSource(file, bitmap.Get());
        } else if (format >= kFirstOwnFormat && file.reader != ImageReader::Kit) {
            {
                OpenedImageFileScope opened(file);
                result = LoadThroughOwnReaders(
                    path, local, bitmap.Get(), thumbnail, callback, callbackData, item);
            }
            // The kit describes some files with an own code (the portable bitmaps the PNM
            // row does not read), and reads them as it read their information.
            if (result != 1 && file.kitFallback) {
                result = LoadThroughKit(file, local, bitmap.ReleaseAndGetRecord(), thumbnail,
                    force24, callback, callbackData, thumbnailSize);
            }
        } else {
            // LZW and 16-bit grayscale TIFF files go through the kit until the program's own
            // TIFF reader exists.
            result = LoadThroughKit(file, local, bitmap.Get(), thumbnail, force24, callback,
                callbackData, thumbnailSize);
        }
        // The GIF and own readers give the file's depth (icons 1 to 32 bits, GIF frames 1 to
        // 8); force24 is the caller's promise of 24-bit pixels whatever read the file.
        if (result == 1 && force24 && bitmap->BitsPerPixel != 24
            && KitColorResBitmap(bitmap.Get(), bitmap.Get(), 24, 0, nullptr, 0) != KIT_SUCCESS)
            result = -1;
        if (result != 1) {
            bitmap.Reset();
        } else if (!local.fromStamp) {
            if (local.grayscale == 0)
                local.grayscale = IsGrayBitmap(bitmap.Get()) ? 1 : 2;
            ResizeToInfoSize(bitmap.Get(), &local);
            // The record describes the picture handed out: when the stretch to the corrected
            // size could not be made, the record keeps the size the picture has.
            if (static_cast<DWORD>(bitmap->Width) != local.width
                || static_cast<DWORD>(bitmap->Height) != local.height)
                KeepLoadedSize(local, *bitmap);
        }
    }

    if (info) {
        if (described)
            *info = local;
        else
            info->Clear();
    }

    if (!bitmap)
        return nullptr;
    // The orientation comes from the description used for this load (the caller's record when
    // it was current), so a load without a record is turned upright too.
    const int orientation = local.orientation;
    if (IsTiffFamilyFormat(local.format) && kKitTurnsTiffUpright) {
        if (!(g_Orientation && !keepOrientation))
            UndoExifOrientation(bitmap.Get(), orientation);
    } else if (!keepOrientation && g_Orientation) {
        ApplyExifOrientation(bitmap.Get(), orientation);
    }
    return bitmap;
}

KitBitmapPtr LoadImageFilePageWithProgress(LPCTSTR path, int page, CImageFileInfo* info,
    CBaseItem* item, KitLoadCallback callback, void* callbackData)
{
    KitPageScope scope(page);
    return LoadImageFileEx(path, info, FALSE, FALSE, callback, callbackData, item, FALSE);
}

KitBitmapPtr LoadImageFilePage(LPCTSTR path, int page, CBaseItem* item, CImageFileInfo* info)
{
    return LoadImageFilePageWithProgress(path, page, info, item, nullptr, nullptr);
}

KitBitmapPtr LoadImageFilePage(
    ImageFileDescriptor& file, int page, CBaseItem* item, CImageFileInfo* info)
{
    KitPageScope scope(page);
    return LoadImageFileEx(file, info, FALSE, FALSE, nullptr, nullptr, item, FALSE);
}

namespace {

int StopWhenSignalled(KitFileInfo*, KitBitmap*, BYTE*, DWORD, LONG, LONG, void* stopEvent)
{
    return WaitForSingleObject(static_cast<HANDLE>(stopEvent), 0) == WAIT_OBJECT_0
        ? KIT_ERROR_USER_ABORT
        : KIT_SUCCESS;
}

} // namespace

KitBitmapPtr LoadThumbnailImage(LPCTSTR path, CImageFileInfo* info, LONG cx, LONG cy,
    BOOL allowPreview, HANDLE stopEvent, CBaseItem* item)
{
    if (!path || !*path || !info)
        return nullptr;
    ImageFileDescriptor file;
    DescribeImageFile(path, &file);
    return LoadThumbnailImage(file, info, cx, cy, allowPreview, stopEvent, item);
}

KitBitmapPtr LoadThumbnailImage(ImageFileDescriptor& file, CImageFileInfo* info, LONG cx, LONG cy,
    BOOL allowPreview, HANDLE stopEvent, CBaseItem* item)
{
    if (file.path.IsEmpty() || !info)
        return nullptr;
    if ((!info->filled || IsFileInfoOutdated(info)) && GetImageFileInfo(file, info) < 1)
        return nullptr;
    // Thumbnail mode takes an embedded stamp first; without previews only the scaled decode
    // of the image itself may serve.
    CImageFileInfo local = *info;
    if (!allowPreview)
        local.flags &= ~CImageFileInfo::kFlagHasStamp;
    const BOOL force24 = !(info->bitsPerPixel <= 8 && info->grayscale == 1);
    const SIZE wanted = { cx, cy };
    KitBitmapPtr bitmap = LoadImageFileEx(file, &local, TRUE, force24,
        stopEvent ? &StopWhenSignalled : nullptr, stopEvent, item, FALSE, &wanted);
    const DWORD flags = info->flags;
    *info = local;
    info->flags = flags;
    return bitmap;
}

KitBitmapPtr LoadImageFile(LPCTSTR path, CBaseItem* item)
{
    return LoadImageFilePage(path, 0, item);
}
