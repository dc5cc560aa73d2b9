// imagefile/format_handlers.cpp
//
// The format handler table and its dispatchers. The camera raw rows read through LibRaw
// (formats/camera_raw.h), movies through the media layer (formats/movie_file.h); WPG
// drawings, icons and cursors, and the clipboard, MDC, PNM and ECC files and Minolta MRW raw
// files through the program's own readers in formats/.
#include "imagefile/format_handlers.h"

#include "album/item_records.h"
#include "core/options.h"
#include "imagefile/file_extension.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/camera_raw.h"
#include "imagefile/formats/icon_reader.h"
#include "imagefile/formats/movie_file.h"
#include "imagefile/formats/mrw_reader.h"
#include "imagefile/formats/small_format_readers.h"
#include "imagefile/formats/wpg_reader.h"
#include "imagefile/kit_guards.h"
#include "imagefile/kit_page.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <mutex>

namespace {

BOOL HasAnyExtension(LPCTSTR path, std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        if (HasExtension(path, extension))
            return TRUE;
    }
    return FALSE;
}

BOOL IsNefFile(LPCTSTR path)
{
    return HasExtension(path, ".nef");
}
BOOL IsMdcFile(LPCTSTR path)
{
    return HasExtension(path, ".mdc");
}
// Every name the portable bitmap utilities write: the row reads binary pixmaps and greymaps
// itself, and the kit reads the other kinds (bitmaps, text forms, 16-bit samples).
BOOL IsPnmFile(LPCTSTR path)
{
    return HasAnyExtension(path, { ".ppm", ".pgm", ".pbm", ".pnm" });
}
BOOL IsClpFile(LPCTSTR path)
{
    return HasExtension(path, ".clp");
}
BOOL IsEccFile(LPCTSTR path)
{
    return HasExtension(path, ".ecc");
}

} // namespace

// The movie group's names, and Video for Windows files while "avi" is a movie type of the
// file types (the media layer plays them as it plays the others; no image reader does).
BOOL IsMovieFile(LPCTSTR path)
{
    const FormatGroupRow* movie = FindFormatGroupRow(514);
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!movie || !dot || std::strchr(dot, '/'))
        return FALSE;
    CString extension(dot + 1);
    extension.MakeLower();
    if (extension == "avi")
        return GetMovieTypeName("avi", nullptr) ? TRUE : FALSE;
    CString list = CString(";") + movie->extensions + ";";
    return list.Find(";" + extension + ";") >= 0;
}

namespace {

HRESULT GetIconFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    info->Clear();
    IconImageInfo icon {};
    const HRESULT result = ReadIconInfo(path, &icon, 0);
    if (FAILED(result))
        return result;
    FillOwnReaderInfo(info, icon.isIcon ? kFormatIco : kFormatCur, icon.width, icon.height,
        icon.bitsPerPixel, 0, 0, icon.imageSize);
    info->pageCount = icon.imageCount;
    return 1;
}

// The image over the dialog face colour, so that its transparent parts show in it.
HRESULT LoadIconFile(
    LPCTSTR path, KitBitmap* bitmap, CImageFileInfo*, RawProgressFunc, void*, CBaseItem*)
{
    const HRESULT result = LoadIconImage(path, bitmap, 0, GetSysColor(COLOR_3DFACE));
    return FAILED(result) ? result : 1;
}

// The clipboard, MDC and PNM readers make DIBs; the ECC reader loads the bitmap itself.
HRESULT LoadClpRow(LPCTSTR path, HGLOBAL* dib, CImageFileInfo*, RawProgressFunc, void*, CBaseItem*)
{
    return LoadClipboardFile(path, dib);
}

HRESULT LoadMdcRow(LPCTSTR path, HGLOBAL* dib, CImageFileInfo*, RawProgressFunc progress,
    void* progressData, CBaseItem*)
{
    return LoadMdcImage(path, dib, progress, progressData);
}

HRESULT LoadPnmRow(LPCTSTR path, HGLOBAL* dib, CImageFileInfo*, RawProgressFunc progress,
    void* progressData, CBaseItem*)
{
    return LoadPnmImage(path, dib, progress, progressData);
}

HRESULT LoadEccRow(
    LPCTSTR path, KitBitmap* bitmap, CImageFileInfo*, RawProgressFunc, void*, CBaseItem*)
{
    return LoadEccImage(path, bitmap);
}

// The item's own development settings when it has them, else the program's. Thumbnails are
// developed on workers while the item's properties may change the record: it is read under
// the item's lock.
MrwSettings MrwSettingsFor(const CBaseItem* item)
{
    if (item) {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (item->m_mrw.HasOwnSettings())
            return item->m_mrw;
    }
    return GetMrwOptionSettings();
}

HRESULT GetMrwFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    info->Clear();
    DWORD values[6] = {};
    const HRESULT result = ReadMrwFileInfo(path, values);
    if (FAILED(result))
        return result;
    FillOwnReaderInfo(info, kFormatMrw, values[0], values[1], values[2], values[3], values[4],
        OwnReaderImageSize(24, values[0], values[1], FALSE));
    info->grayscale = values[5] == 1 ? 1 : 0;
    return 1;
}

// Colour mode 0 (as shot) follows the file's black-and-white flag, 2 is black and white.
HRESULT LoadMrwRow(LPCTSTR path, HGLOBAL* dib, CImageFileInfo* info, RawProgressFunc progress,
    void* progressData, CBaseItem* item)
{
    const MrwSettings settings = MrwSettingsFor(item);
    BOOL colour = TRUE;
    if (settings.colorMode == 2)
        colour = FALSE;
    else if (settings.colorMode == 0 && info && info->grayscale == 1)
        colour = FALSE;
    return LoadMrwFile(path, dib, &settings, colour, progress, progressData);
}

HRESULT LoadMrwThumbnailRow(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* data)
{
    return LoadMrwThumbnail(path, dib, progress, data);
}

// The WPG reader's refusals as the kit's own errors, so that a damaged drawing is reported
// for what it is rather than as a file no reader knows.
HRESULT WpgHandlerResult(int result)
{
    if (result >= 0)
        return result > 0 ? 1 : 0;
    switch (result) {
    case kWpgCannotOpen:
        return KitErrorHandlerResult(KIT_ERROR_FILE_OPEN);
    case kWpgReadFailed:
        return KitErrorHandlerResult(KIT_ERROR_PREMATURE_EOF);
    case kWpgUnsupported:
        return KitErrorHandlerResult(KIT_ERROR_FEATURE_NOT_SUPPORTED);
    case kWpgNotWpg:
    case kWpgNoStartRecord:
        return KitErrorHandlerResult(KIT_ERROR_FILE_FORMAT);
    default:
        return kHandlerFail;
    }
}

HRESULT GetWpgFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    info->Clear();
    WpgImageInfo wpg {};
    const int result = ReadWpgImageInfo(path, &wpg, GetWpgResolution());
    if (result < 0)
        return WpgHandlerResult(result);
    FillOwnReaderInfo(info, wpg.version == 1 ? kFormatWpgVector : kFormatWpgVector2, wpg.width,
        wpg.height, wpg.bitsPerPixel, wpg.resolution, wpg.resolution,
        OwnReaderImageSize(wpg.bitsPerPixel, wpg.width, wpg.height, FALSE));
    return WpgHandlerResult(result);
}

HRESULT LoadWpgFile(
    LPCTSTR path, KitBitmap* bitmap, CImageFileInfo* info, RawProgressFunc, void*, CBaseItem*)
{
    const DWORD dpi = info && info->xResolution ? info->xResolution : GetWpgResolution();
    return WpgHandlerResult(RenderWpgFile(path, bitmap, dpi));
}

int GetMovieMediaKind(LPCTSTR path, HANDLE* icon)
{
    if (icon) {
        SHFILEINFO file {};
        SHGetFileInfo(path, 0, &file, sizeof file, SHGFI_ICON);
        *icon = file.hIcon;
    }
    return 2;
}

// clang-format off
// load bitmap, load DIB, information, accepts, media kind, thumbnail bitmap, thumbnail DIB,
// own format code
const ImageFormatHandler kHandlers[] = {
    // The Canon and Nikon libraries have no Linux form: their files take the raw decoder's path.
    { nullptr, LoadCrwFileWithDecoder, GetCrwFileInfoWithDecoder, IsCrwFile, nullptr, nullptr, LoadCrwThumbnailWithDecoder, kFormatCrw }, // Canon CRW
    { nullptr, LoadMrwRow, GetMrwFileInfo, IsMrwFile, nullptr, nullptr, LoadMrwThumbnailRow, kFormatMrw }, // Minolta MRW
    { nullptr, LoadNikonFileWithDecoder, GetNikonFileInfoWithDecoder, IsNefFile, nullptr, nullptr, LoadNikonThumbnailWithDecoder, kFormatNef }, // Nikon NEF
    { nullptr, LoadMdcRow, ReadMdcInfo, IsMdcFile, nullptr, nullptr, nullptr, kFormatMdc },   // Minolta MDC
    { nullptr, LoadPnmRow, ReadPnmInfo, IsPnmFile, nullptr, nullptr, nullptr, kFormatPnm },   // PPM/PGM
    { nullptr, LoadSrfFile, GetSrfFileInfo, IsSrfFile, nullptr, nullptr, LoadSrfThumbnail, kFormatSrf }, // Sony SRF
    { nullptr, LoadCr2File, GetCr2FileInfo, IsCr2File, nullptr, nullptr, LoadCr2Thumbnail, kFormatCr2 }, // Canon CR2
    { nullptr, LoadRafFile, GetRafFileInfo, IsRafFile, nullptr, LoadRafPreview, nullptr, kFormatRaf }, // Fuji RAF
    { LoadWpgFile, nullptr, GetWpgFileInfo, IsWpgFile, nullptr, nullptr, nullptr, kFormatWpgVector }, // WPG
    { LoadIconFile, nullptr, GetIconFileInfo, IsIconFile, nullptr, nullptr, nullptr, kFormatIco }, // ICO, CUR
    { nullptr, nullptr, nullptr, IsTgaFile, nullptr, nullptr, nullptr, kFormatTga },            // TGA
    { nullptr, LoadClpRow, ReadClipboardInfo, IsClpFile, nullptr, nullptr, nullptr, kFormatClp }, // CLP
    { LoadEccRow, nullptr, ReadEccInfo, IsEccFile, nullptr, nullptr, nullptr, kFormatEcc },   // ECC
    { nullptr, nullptr, ReadMovieInfo, IsMovieFile, GetMovieMediaKind, nullptr, nullptr, kFormatMovie }, // Movie
};
// clang-format on

// The full loaders (slots 0 and 1) or the thumbnail loaders (slots 5 and 6) of the
// accepting rows; memory from a DIB slot is turned into the bitmap or freed.
struct LoadRequest {
    LPCTSTR path;
    CImageFileInfo* info;
    RawProgressFunc progress;
    void* progressData;
    CBaseItem* item;
    bool thumbnail;
};

// One row's load. A DIB the row made is handed out in *dib (the caller turns it into the
// bitmap); a bitmap row fills the bitmap itself.
HRESULT LoadWithRow(
    const ImageFormatHandler& row, const LoadRequest& request, KitBitmap* bitmap, HGLOBAL* dib)
{
    const bool hasBitmapSlot
        = request.thumbnail ? row.thumbnailBitmap != nullptr : row.loadBitmap != nullptr;
    const bool hasDibSlot
        = request.thumbnail ? row.thumbnailDib != nullptr : row.loadDib != nullptr;
    if (hasBitmapSlot) {
        return request.thumbnail
            ? row.thumbnailBitmap(request.path, bitmap, request.progress, request.progressData)
            : row.loadBitmap(request.path, bitmap, request.info, request.progress,
                request.progressData, request.item);
    }
    if (!hasDibSlot)
        return kHandlerFail;
    HGLOBAL fresh = nullptr;
    HRESULT result = request.thumbnail
        ? row.thumbnailDib(request.path, &fresh, request.progress, request.progressData)
        : row.loadDib(request.path, &fresh, request.info, request.progress, request.progressData,
            request.item);
    if (result >= 0 && fresh) {
        *dib = fresh;
        return result;
    }
    if (fresh)
        GlobalFree(fresh);
    return result >= 0 ? kHandlerFail : result; // success without memory is no picture
}

HRESULT FinishDibLoad(HRESULT result, HGLOBAL dib, KitBitmap* bitmap)
{
    if (!dib)
        return result;
    if (KitChangeFromDIB(bitmap, dib) != KIT_SUCCESS) {
        GlobalFree(dib);
        return kHandlerFail;
    }
    return result;
}

HRESULT DispatchLoad(const LoadRequest& request, KitBitmap* bitmap)
{
    if (!request.path || !*request.path || !bitmap)
        return kHandlerInvalidArg;
    HRESULT result = kHandlerFail;
    HGLOBAL dib = nullptr;
    for (const ImageFormatHandler& row : kHandlers) {
        if (!row.accepts(request.path))
            continue;
        result = LoadWithRow(row, request, bitmap, &dib);
        if (result >= 0)
            break;
    }
    return FinishDibLoad(result, dib, bitmap);
}

HRESULT DispatchRowLoad(
    const ImageFormatHandler& row, const LoadRequest& request, KitBitmap* bitmap)
{
    if (!request.path || !*request.path || !bitmap)
        return kHandlerInvalidArg;
    HGLOBAL dib = nullptr;
    const HRESULT result = LoadWithRow(row, request, bitmap, &dib);
    return FinishDibLoad(result, dib, bitmap);
}

} // namespace

DWORD OwnReaderImageSize(DWORD bits, DWORD width, DWORD height, BOOL withPalette)
{
    const ULONGLONG stride = (static_cast<ULONGLONG>(bits) * width + 31) / 32 * 4;
    ULONGLONG size = stride * height + 40;
    if (withPalette && bits <= 8)
        size += 4ull << bits;
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
}

void FillOwnReaderInfo(CImageFileInfo* info, DWORD format, DWORD width, DWORD height, DWORD bits,
    DWORD xResolution, DWORD yResolution, DWORD imageSize)
{
    info->format = format;
    info->width = width;
    info->height = height;
    info->bitsPerPixel = static_cast<WORD>(bits);
    info->xResolution = xResolution;
    info->yResolution = yResolution;
    info->imageSize = imageSize;
    info->kitValue = 2;
    info->pageCount = 1;
    info->filled = 1;
}

BOOL IsWpgFile(LPCTSTR path)
{
    return HasExtension(path, ".wpg");
}
BOOL IsIconFile(LPCTSTR path)
{
    return HasAnyExtension(path, { ".ico", ".cur" });
}
BOOL IsTgaFile(LPCTSTR path)
{
    return HasExtension(path, ".tga");
}
BOOL IsMrwFile(LPCTSTR path)
{
    return HasExtension(path, ".mrw");
}

BOOL IsCrwFile(LPCTSTR path)
{
    return HasExtension(path, ".crw");
}

const ImageFormatHandler* GetFormatHandlerTable(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kHandlers));
    return kHandlers;
}

HRESULT LoadWithFormatHandler(LPCTSTR path, KitBitmap* bitmap, CImageFileInfo* info,
    RawProgressFunc progress, void* progressData, CBaseItem* item)
{
    return DispatchLoad({ path, info, progress, progressData, item, false }, bitmap);
}

HRESULT LoadThumbnailWithFormatHandler(
    LPCTSTR path, KitBitmap* bitmap, RawProgressFunc progress, void* progressData)
{
    return DispatchLoad({ path, nullptr, progress, progressData, nullptr, true }, bitmap);
}

HRESULT GetInfoWithFormatHandler(LPCTSTR path, CImageFileInfo* info)
{
    if (info)
        std::memset(static_cast<void*>(info), 0, sizeof(*info));
    if (!path || !*path || !info)
        return kHandlerInvalidArg;
    HRESULT failure = kHandlerFail; // the last accepting row's, when one answered
    for (const ImageFormatHandler& row : kHandlers) {
        if (!row.accepts(path) || !row.getInfo)
            continue;
        const HRESULT result = row.getInfo(path, info);
        if (result >= 0)
            return result;
        failure = result;
    }
    return failure;
}

const ImageFormatHandler* FindFormatHandler(DWORD format)
{
    if (format == kFormatCur)
        format = kFormatIco;
    else if (format == kFormatWpgVector2 || format == kFormatWpg2)
        format = kFormatWpgVector;
    for (const ImageFormatHandler& row : kHandlers) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

const ImageFormatHandler* FindAcceptingFormatHandler(LPCTSTR path)
{
    if (!path || !*path)
        return nullptr;
    for (const ImageFormatHandler& row : kHandlers) {
        if (row.accepts(path))
            return &row;
    }
    return nullptr;
}

HRESULT LoadWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, KitBitmap* bitmap,
    CImageFileInfo* info, RawProgressFunc progress, void* progressData, CBaseItem* item)
{
    return DispatchRowLoad(row, { path, info, progress, progressData, item, false }, bitmap);
}

HRESULT LoadThumbnailWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, KitBitmap* bitmap,
    RawProgressFunc progress, void* progressData)
{
    return DispatchRowLoad(row, { path, nullptr, progress, progressData, nullptr, true }, bitmap);
}

HRESULT GetInfoWithHandlerRow(const ImageFormatHandler& row, LPCTSTR path, CImageFileInfo* info)
{
    if (info)
        std::memset(static_cast<void*>(info), 0, sizeof(*info));
    if (!path || !*path || !info)
        return kHandlerInvalidArg;
    return row.getInfo ? row.getInfo(path, info) : kHandlerFail;
}

int IsFormatHandlerFile(LPCTSTR path)
{
    if (!path || !*path)
        return 0;
    for (const ImageFormatHandler& row : kHandlers) {
        if (row.accepts(path))
            return 1;
    }
    return 0;
}

int GetCustomMediaKind(LPCTSTR path, HANDLE* icon)
{
    if (icon)
        *icon = nullptr;
    if (!path || !*path)
        return 0;
    for (const ImageFormatHandler& row : kHandlers) {
        if (row.accepts(path))
            return row.mediaKind ? row.mediaKind(path, icon) : 0;
    }
    return 0;
}

int GetFormatMediaKind(DWORD format)
{
    if (format == kFormatMovie)
        return 2;
    if (format == 59 && GetMovieTypeName("avi", nullptr))
        return 2;
    return 0;
}

int PromptMissingRawModule(HWND, LPCTSTR)
{
    return 0;
}
