// imagefile/file_information.cpp
//
// Reading CImageFileInfo: the own readers first (handler table), then the kit; the size
// correction of non-square pixels; the outdated test; the description texts. The kit takes the
// page per call, so nothing here changes state that other threads see.
#include "imagefile/file_information.h"

#include "core/display_texts.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/flashpix_lock.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/gif_reader.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/internal/image_math.h"
#include "imagefile/kit_page.h"
#include "imagefile/kit_results.h"
#include "imagefile/raw_fax_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using imagefile::MulDiv;

namespace {

constexpr const char* kImageSection = "Image";

// The largest ratio of the two resolutions that the size is corrected for (exactly 4 still is).
constexpr DWORD kMaxAspectCorrection = 4;

const PcdSize kPcdSizes[] = {
    { 64, 96, "64 x 96" },
    { 128, 192, "128 x 192" },
    { 256, 384, "256 x 384" },
    { 512, 768, "512 x 768 (default)" },
    { 1024, 1536, "1024 x 1536" },
    { 2048, 3072, "2048 x 3072" },
};

DWORD ClampLoadResolution(DWORD value, DWORD maximum)
{
    // Stored as a DWORD; a negative number read back is huge and so clamps to the maximum.
    const LONG signedValue = static_cast<LONG>(value);
    if (signedValue < 1)
        return 96;
    return value > maximum ? maximum : value;
}

// Windows metafiles (alone or in EPS) and enhanced metafiles: the kit draws all three at its
// one metafile resolution, which stays set on the original kit between calls; here the
// resolution is the call's own, so the loader sets it for each of them.
bool IsDrawnAtWmfResolution(DWORD format)
{
    return format == 15 || format == 64 || format == 116;
}

bool IsJpegInterchangeCode(DWORD format)
{
    return format == 10 || format == 21 || format == 23;
}

void StoreLoadResolution(CImageFileInfo* info)
{
    switch (info->format) {
    case 15:
    case 64:
    case 116:
        info->loadResolution = GetWmfResolution();
        break;
    case 57: {
        // The size the file was described at, which the pick may have moved from the setting.
        const int index = FindPcdSizeIndex(info->width, info->height);
        info->loadResolution = index >= 0 ? static_cast<DWORD>(index) : GetPcdResolution();
        break;
    }
    case kFormatWpgVector:
    case kFormatWpgVector2:
        info->loadResolution = info->xResolution;
        break;
    default:
        break;
    }
}

int GuardedInformation(ImageFileDescriptor& file, KitFileInfo* kit, const KitLoadOptions& options)
{
    try {
        return KitFileInformationSource(file.source, kit, &options);
    } catch (...) {
        return kResultException;
    }
}

// The size a Photo CD is described (and loaded) at: the set one when the file stores it,
// else the nearest larger one it stores, else the nearest smaller. -1 for a file of one size.
// The sizes are in the header the descriptor read.
int PickStoredPcdResolution(ImageFileDescriptor& file)
{
    SIZE stored[8] = {};
    const int count = file.source.IsOpen()
        ? KitFileResolutionsMemory(file.source.Data(), file.source.Available(), stored,
              static_cast<int>(std::size(stored)))
        : 0;
    if (count < 1)
        return -1;
    BOOL available[6] = {};
    for (int i = 0; i < count && i < static_cast<int>(std::size(stored)); ++i) {
        const int index
            = FindPcdSizeIndex(static_cast<DWORD>(stored[i].cx), static_cast<DWORD>(stored[i].cy));
        if (index >= 0)
            available[index] = TRUE;
    }
    return PickPcdResolution(available, static_cast<int>(GetPcdResolution()), TRUE);
}

int ReadThroughKit(ImageFileDescriptor& file, CImageFileInfo* info)
{
    KitFileInfo kit = {};
    // The kit page is the thread's own; page 0 means the first. Drawings are described at
    // the set metafile resolution, a Photo CD at the set size.
    KitLoadResolutionScope resolutions;
    SetKitLoadResolutions(
        { static_cast<LONG>(GetWmfResolution()), static_cast<int>(GetPcdResolution()) + 1 });
    KitLoadOptions options = CurrentKitLoadOptions();
    if (options.Page == 0)
        options.Page = 1;
    options.Format = file.kitFormat;
    // FlashPix files are read one at a time (flashpix_lock.h).
    const DWORD lockedFormat = IsFpxFile(file.path) ? 80 : 0;
    EnterFlashPixLock(lockedFormat);
    SetRawFaxLoadPath(file.path);
    // A Photo CD is described at the stored size nearest the set one.
    const int picked = PickStoredPcdResolution(file);
    if (picked >= 0)
        options.PcdResolution = picked + 1;
    const int result = GuardedInformation(file, &kit, options);
    SetRawFaxLoadPath(nullptr);
    LeaveFlashPixLock(lockedFormat);
    if (result != KIT_SUCCESS)
        return result;

    // LZW TIFF and 16-bit grayscale TIFF are described by the program's TIFF reader once it
    // exists; until then the kit's description stands.
    const DWORD format = static_cast<DWORD>(kit.Format);
    if (IsJpegInterchangeCode(format) && kit.ViewPerspective == 2) {
        kit.ViewPerspective = 0;
        ConvertKitFileInfo(&kit, info);
        info->flags |= CImageFileInfo::kFlagKitValueReset;
    } else {
        ConvertKitFileInfo(&kit, info);
    }
    info->orientation = static_cast<WORD>(kit.Orientation > 0 ? kit.Orientation : 0);
    return result;
}

// The GIF reader over the descriptor's bytes: the page the thread loads.
int ReadGifThroughSource(ImageFileDescriptor& file, CImageFileInfo* info)
{
    if (file.source.Size() > kMaxGifFileSize || file.source.Ensure(0) != KIT_SUCCESS) {
        info->Clear();
        return -1;
    }
    const int page = GetKitPage();
    return ReadGifPageInfoBytes(
        file.source.Data(), file.source.Available(), page > 1 ? page - 1 : 0, info);
}

CString FormatText(const char* format, unsigned long a)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a);
    return CString(text);
}

bool ContainsText(const CString& text, const CString& part)
{
    return !part.IsEmpty() && text.Find(part) >= 0;
}

} // namespace

// --- Settings --------------------------------------------------------------------------------

DWORD GetWpgResolution()
{
    return ClampLoadResolution(ReadSettingDword(kImageSection, "WPGResolution", 96), 1200);
}

void SetWpgResolution(DWORD dpi)
{
    WriteSettingDword(kImageSection, "WPGResolution", dpi);
}

DWORD GetWmfResolution()
{
    return ClampLoadResolution(ReadSettingDword(kImageSection, "WMFResolution", 96), 1440);
}

void SetWmfResolution(DWORD dpi)
{
    WriteSettingDword(kImageSection, "WMFResolution", dpi);
}

DWORD GetPcdResolution()
{
    const DWORD index = ReadSettingDword(kImageSection, "PCDResolution", 3);
    return index <= 5 ? index : 3;
}

void SetPcdResolution(DWORD index)
{
    WriteSettingDword(kImageSection, "PCDResolution", index);
}

DWORD GetResolutionCorrection()
{
    const DWORD mode = ReadSettingDword(kImageSection, "ResolutionCorrect", 2);
    return mode <= 5 ? mode : 2;
}

const PcdSize* GetPcdSizeTable(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kPcdSizes));
    return kPcdSizes;
}

int FindPcdSizeIndex(DWORD width, DWORD height)
{
    // The table names the sizes upright; a picture may come either way round.
    for (int i = 0; i < static_cast<int>(std::size(kPcdSizes)); ++i) {
        if ((kPcdSizes[i].width == width && kPcdSizes[i].height == height)
            || (kPcdSizes[i].width == height && kPcdSizes[i].height == width))
            return i;
    }
    return -1;
}

void ApplyWmfLoadResolution(const CImageFileInfo* info)
{
    if (!info || !IsDrawnAtWmfResolution(info->format))
        return;
    KitLoadResolutions resolutions = GetKitLoadResolutions();
    resolutions.wmfDpi = static_cast<LONG>(ClampLoadResolution(info->loadResolution, 1440));
    SetKitLoadResolutions(resolutions);
}

void ApplyPcdLoadResolution(const CImageFileInfo* info)
{
    if (!info || info->format != 57)
        return;
    const int index = FindPcdSizeIndex(info->width, info->height);
    const DWORD chosen = index >= 0 ? static_cast<DWORD>(index) : info->loadResolution;
    KitLoadResolutions resolutions = GetKitLoadResolutions();
    resolutions.pcdResolution = chosen <= 5 ? static_cast<int>(chosen) + 1 : 0;
    SetKitLoadResolutions(resolutions);
}

int PickPcdResolution(const BOOL available[6], int wanted, BOOL preferUp)
{
    if (wanted < 0)
        wanted = 0;
    if (wanted > 5)
        wanted = 5;
    if (available[wanted])
        return wanted;
    const int first = preferUp ? 1 : -1;
    for (int direction : { first, -first }) {
        for (int i = wanted + direction; i >= 0 && i <= 5; i += direction) {
            if (available[i])
                return i;
        }
    }
    return 3;
}

// --- Reading ---------------------------------------------------------------------------------

BOOL IsKitInfoGrayscale(const KitFileInfo& kit)
{
    static const int kGrayCodes[] = { 5, 10, 11, 20, 21, 22, 23, 24, 80, 81, 82, 83 };
    if (kit.BitsPerPixel == 8) {
        for (int code : kGrayCodes) {
            if (kit.Format == code)
                return TRUE;
        }
    }
    if (kit.BitsPerPixel <= 8 && kit.Flags >= 128)
        return TRUE;
    if (kit.BitsPerPixel == 1) {
        const FormatCodeRow* row = FindFormatCodeRow(static_cast<DWORD>(kit.Format));
        if (row && (row->flags & kFormatBitonal))
            return TRUE;
    }
    return FALSE;
}

int ConvertKitFileInfo(const KitFileInfo* kit, CImageFileInfo* info)
{
    if (!info)
        return kResultMissingArguments;
    if (!kit) {
        info->Clear();
        return kResultMissingArguments;
    }
    const WORD orientation = info->orientation;
    info->Clear();
    info->orientation = orientation;
    info->format = static_cast<DWORD>(kit->Format);
    info->width = static_cast<DWORD>(kit->Width);
    info->height = static_cast<DWORD>(kit->Height);
    info->bitsPerPixel = static_cast<WORD>(kit->BitsPerPixel);
    info->SetCompression(kit->Compression);
    info->xResolution = static_cast<DWORD>(kit->XResolution);
    info->yResolution = static_cast<DWORD>(kit->YResolution);
    info->imageSize = kit->SizeMem;
    info->kitValue = static_cast<DWORD>(kit->ViewPerspective);
    info->pageCount = static_cast<DWORD>(kit->TotalPages);
    info->page = static_cast<DWORD>(kit->PageNumber);
    info->grayscale = IsKitInfoGrayscale(*kit) ? 1 : 0;
    info->fromStamp = 0;
    info->filled = 1;
    info->kitFlagA = kit->Flags & 1;
    info->kitFlagB = (kit->Flags >> 1) & 1;
    info->flags = (kit->Flags & KIT_FILEINFO_HAS_STAMP) ? CImageFileInfo::kFlagHasStamp : 0;
    if ((info->format == 2 && kit->TotalPages > 1) || (kit->Flags & KIT_FILEINFO_ANIMATED))
        info->flags |= CImageFileInfo::kFlagAnimated;
    info->movieLength = 0;
    return 1;
}

int ReadImageFileInfo(LPCTSTR path, CImageFileInfo* info, DWORD flag)
{
    (void)flag;
    if (!info)
        return kResultMissingArguments;
    if (!path || !*path) {
        info->Clear();
        return kResultMissingArguments;
    }
    ImageFileDescriptor file;
    DescribeImageFile(path, &file);
    return GetImageFileInfo(file, info);
}

int GetImageFileInfo(ImageFileDescriptor& file, CImageFileInfo* info)
{
    if (!info)
        return kResultMissingArguments;
    switch (file.reader) {
    case ImageReader::None:
        info->Clear();
        return file.error ? file.error : kResultMissingArguments;
    case ImageReader::Album:
        info->Clear();
        info->filled = 1; // albums are not images
        return -1;
    default:
        break;
    }

    int result = kResultNoReader;
    int ownError = 0; // the own reader's kit code, told when the kit cannot help either
    bool done = false;
    if (file.reader == ImageReader::Gif) {
        result = ReadGifThroughSource(file, info);
        done = result > 0;
    } else if (file.reader == ImageReader::Handler) {
        OpenedImageFileScope opened(file);
        const HRESULT own = GetInfoWithHandlerRow(*file.handler, file.path, info);
        result = own < 0 ? -1 : 1;
        ownError = KitCodeOfHandlerResult(own);
        done = result == 1;
    }
    if (!done && (file.reader == ImageReader::Kit || file.kitFallback)) {
        info->Clear();
        const int kit = ReadThroughKit(file, info);
        if (kit == KIT_SUCCESS) {
            // The kit read what the decided reader could not: it loads the file too.
            result = kit;
            done = true;
            file.reader = ImageReader::Kit;
            file.handler = nullptr;
        } else {
            result = ownError ? ownError : kit;
        }
    } else if (!done) {
        // The handler table alone answers for the format: its refusal is that no reader
        // took the file, or the kit code it gave.
        result = ownError ? ownError : kResultNoReader;
    }
    if (!done) {
        info->Clear();
        return result;
    }

    if (info->format == 2) {
        if (info->pageCount >= 2)
            info->flags |= CImageFileInfo::kFlagAnimated;
        else
            info->flags &= ~CImageFileInfo::kFlagAnimated;
    }
    ApplyResolutionCorrection(info);
    StoreLoadResolution(info);
    return result;
}

int GetImageFileInfo(LPCTSTR path, CImageFileInfo* info)
{
    return ReadImageFileInfo(path, info, 1);
}

int ReadImageFileInfoPage(LPCTSTR path, CImageFileInfo* info, DWORD flag, int page)
{
    KitPageScope scope(page);
    return ReadImageFileInfo(path, info, flag);
}

BOOL IsFileInfoOutdated(const CImageFileInfo* info)
{
    if (!info)
        return TRUE;
    switch (info->format) {
    case 15:
    case 64:
    case 116:
        if (ClampLoadResolution(info->loadResolution, 1440) != GetWmfResolution())
            return TRUE;
        break;
    case 57: {
        const int index = FindPcdSizeIndex(info->width, info->height);
        const DWORD stored = index >= 0 ? static_cast<DWORD>(index) : info->loadResolution;
        if (stored != GetPcdResolution())
            return TRUE;
        break;
    }
    case kFormatWpgVector:
    case kFormatWpgVector2:
        if (ClampLoadResolution(info->loadResolution, 1200) != GetWpgResolution())
            return TRUE;
        break;
    default:
        break;
    }
    return info->xResolution != info->yResolution
        && (info->correctionMode & 0xFF) != GetResolutionCorrection();
}

// --- Non-square pixels -------------------------------------------------------------------------

BOOL CorrectAspectSize(
    DWORD mode, DWORD width, DWORD height, LONG xdpi, LONG ydpi, DWORD* outWidth, DWORD* outHeight)
{
    DWORD w = width, h = height;
    if (mode != 0 && xdpi != ydpi && xdpi > 0 && ydpi > 0) {
        const int iw = static_cast<int>(width), ih = static_cast<int>(height);
        const bool wider = xdpi > ydpi;
        switch (mode) {
        case 1:
            if (wider)
                w = MulDiv(iw, ydpi, xdpi);
            else
                h = MulDiv(ih, xdpi, ydpi);
            break;
        case 2:
            if (wider)
                h = MulDiv(ih, xdpi, ydpi);
            else
                w = MulDiv(iw, ydpi, xdpi);
            break;
        case 3: {
            const double s = std::sqrt(static_cast<double>(ydpi) / xdpi);
            w = static_cast<DWORD>(std::round(width * s));
            h = static_cast<DWORD>(std::round(height / s));
            break;
        }
        case 4:
            h = MulDiv(ih, xdpi, ydpi);
            break;
        case 5:
            w = MulDiv(iw, ydpi, xdpi);
            break;
        default:
            break;
        }
    }
    if (outWidth)
        *outWidth = w;
    if (outHeight)
        *outHeight = h;
    return w != width || h != height;
}

void ApplyResolutionCorrection(CImageFileInfo* info)
{
    if (!info)
        return;
    const DWORD mode = GetResolutionCorrection();
    info->correctionMode = mode;
    const FormatCodeRow* row = FindFormatCodeRow(info->format);
    // JFIF states a pixel aspect, not a print size, and an Exif JPEG's resolution is the print
    // size the camera or program wrote, whose two values need not agree (one damaged or left at
    // 1 stretched the picture a hundredfold, and the image window showed it at 1 %): a JPEG's
    // pixels are square, its size is kept.
    if ((row && row->group == 1) || info->format == KIT_FMT_EXIF_JPEG
        || info->format == KIT_FMT_EXIF_JPEG_411)
        return;
    // Real non-square pixels differ by a small ratio: a fax's 204 x 98 dpi is about 2, the
    // finest scanner modes 4. A larger ratio is a damaged or placeholder field (0xFFFF by
    // 100 turned a PCX into a picture 2000 times its height): the pixels are taken square.
    const DWORD larger = std::max(info->xResolution, info->yResolution);
    const DWORD smaller = std::min(info->xResolution, info->yResolution);
    if (smaller > 0 && larger > ULONGLONG(smaller) * kMaxAspectCorrection) {
        info->flags &= ~CImageFileInfo::kFlagSizeCorrected;
        return;
    }
    DWORD width = 0, height = 0;
    // A damaged resolution field can ask for a picture the kit cannot hold: such a size is
    // never recorded (the loader would keep the stored size and the record would lie), and
    // nothing is allocated for it.
    if (CorrectAspectSize(mode, info->width, info->height, static_cast<LONG>(info->xResolution),
            static_cast<LONG>(info->yResolution), &width, &height)
        && KitIsSizeAllowed(width, height, info->bitsPerPixel ? info->bitsPerPixel : 24)) {
        info->width = width;
        info->height = height;
        const ULONGLONG size
            = (static_cast<ULONGLONG>(info->bitsPerPixel) * width + 31) / 32 * 4 * height;
        info->imageSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
        info->flags |= CImageFileInfo::kFlagSizeCorrected;
    } else {
        info->flags &= ~CImageFileInfo::kFlagSizeCorrected;
    }
}

// --- Texts -------------------------------------------------------------------------------------

void FormatColorDepthText(CString& text, DWORD bits, BOOL gray)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%u %s per pixel", bits, bits == 1 ? "bit" : "bits");
    text = buffer;
    switch (bits) {
    case 1:
        text += gray ? " (2-colors image, black & white)" : " (2-colors image, bitonal)";
        return;
    case 4:
        text += gray ? " (16 colors, GrayScale)" : " (16 colors)";
        return;
    case 8:
        text += gray ? " (256 colors, GrayScale)" : " (256 colors, indexed palette)";
        return;
    case 16:
        text += " (High color, 32K/64K colors)";
        return;
    case 24:
        text += " (True color, 16.7M colors)";
        return;
    case 32:
        text += " (True color, extended)";
        return;
    default:
        break;
    }
    if (bits < 8 && gray) {
        text += " (GrayScale)";
    } else if (bits <= 32) {
        std::snprintf(buffer, sizeof(buffer), " (%llu colors)", 1ull << bits);
        text += buffer;
    }
}

int FormatImageInfoTexts(const CImageFileInfo* info, CString* texts)
{
    if (!info || !texts)
        return kResultMissingArguments;
    for (int i = 0; i < kImageInfoTextCount; ++i)
        texts[i].Empty();

    const FormatCodeRow* row = FindFormatCodeRow(info->format);
    const FormatGroupRow* group = row ? FindFormatGroupRow(row->group) : nullptr;
    if (group) {
        texts[0] = group->longName;
        if (CString(group->longName).Find(group->shortName) < 0)
            texts[0] += CString(" (") + group->shortName + ")";
    } else {
        texts[0] = "Unknown format";
    }

    if (row && row->subFormat)
        texts[1] = row->subFormat;
    const CString compression = info->GetCompression();
    if (!compression.IsEmpty() && !ContainsText(texts[0], compression)
        && !ContainsText(texts[1], compression)) {
        CString lowerSub = texts[1];
        lowerSub.MakeLower();
        if (lowerSub.Find("compress") < 0) {
            if (!texts[1].IsEmpty())
                texts[1] += ", ";
            CString lowerCompression = compression;
            lowerCompression.MakeLower();
            if (lowerCompression.Find("compress") < 0 && info->format != kFormatCrw)
                texts[1] += "compression: ";
            texts[1] += compression;
        }
    }

    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%lu x %lu pixels",
        static_cast<unsigned long>(info->width), static_cast<unsigned long>(info->height));
    texts[2] = buffer;
    texts[3] = FormatText("%lu", info->width);
    texts[4] = FormatText("%lu", info->height);
    FormatColorDepthText(texts[5], info->bitsPerPixel, info->grayscale == 1);
    // A file that states no resolution (none at all, or a JFIF, Exif or TIFF one without a
    // unit, which is only an aspect ratio) shows none: no made-up 96 dpi.
    const unsigned long xdpi = info->xResolution;
    const unsigned long ydpi = info->yResolution;
    if (xdpi == 0 || ydpi == 0)
        texts[6].Empty();
    else if (xdpi == ydpi)
        texts[6] = FormatText("%lu dpi", xdpi);
    else {
        std::snprintf(buffer, sizeof(buffer), "%lu x %lu dpi", xdpi, ydpi);
        texts[6] = buffer;
    }
    if (info->imageSize)
        texts[7] = FormatSizeText(info->imageSize, FALSE);
    std::snprintf(
        buffer, sizeof(buffer), "%ld", static_cast<long>(static_cast<LONG>(info->pageCount)));
    texts[8] = buffer;
    if (GetFormatMediaKind(info->format) == 2)
        texts[9] = CImageFileInfo::FormatMovieLength(info->movieLength, FALSE);
    return 1;
}
