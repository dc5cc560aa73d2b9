// imagefile/image_saving.cpp
//
// SaveImageFile, the save options and the page operations. A single picture is written by the
// kit into a temporary file in the target's folder; the orientation tag, the MSP checksum and
// the file time are put into that file, and only then is it renamed over the target. Pages
// added to, inserted into or replacing pages of a multi-page file are written by name: the kit
// rebuilds the file beside it and renames it over, so there too the old file survives every
// failure. The work bitmap is a copy made on first need; the caller's bitmap is never changed
// (its resolution is set for the save and set back).
#include "imagefile/image_saving.h"

#include "core/settings.h"
#include "imagefile/file_information.h"
#include "imagefile/flashpix_lock.h"
#include "imagefile/image_loading.h"
#include "imagefile/kept_metadata.h"
#include "imagefile/kit_results.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/exif_writer.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/raw_fax_params.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// clang-format off
const SaveChoiceRow kPaletteTypes[] = {
    { kPaletteBlackAndWhite, 0, "Black and White" },
    { kPaletteOptimized, KIT_CRF_OPTIMIZED_PALETTE, "Optimized palette" },
    { kPaletteFixed, KIT_CRF_FIXED_PALETTE, "Fixed palette" },
    { kPaletteNetscape, KIT_CRF_NETSCAPE_PALETTE, "Netscape palette" },
    { kPaletteGrayScale, 0, "GrayScale" },
};

// Ids 1 to 8 carry the kit flag of the same number shifted left by 16 bits (3 gives 0x30000). The
// two halftone ids are told by bit 0x8000 instead: ReduceColours tests that bit itself for black
// and white pictures and reads bit 0 as the kind of halftone.
const SaveChoiceRow kDitherings[] = {
    { 0, 0, "None" },
    { 0x8001, 1, "Halftone for display" },
    { 0x8000, 0, "Halftone for printing" },
    { 1, 0x10000, "Floyd-Steinberg" },
    { 2, 0x20000, "Stucki" },
    { 3, 0x30000, "Burkes" },
    { 4, 0x40000, "Sierra" },
    { 5, 0x50000, "Stevenson Arce" },
    { 6, 0x60000, "Jarvis" },
    { 7, 0x70000, "Ordered (fast)" },
    { 8, 0x80000, "Clustered" },
};

// The ids are themselves the values, so no row needs kit flags.
const SaveChoiceRow kQualityPresets[] = {
    { -1, 0, "Perfect quality, method 1" },
    { -2, 0, "Perfect quality, method 2" },
    { -3, 0, "Quality much more important than size" },
    { -4, 0, "Quality more important than size" },
    { -5, 0, "Quality and size equally important" },
    { -6, 0, "Size more important than quality (sharpness)" },
    { -7, 0, "Size more important than quality (less tiling)" },
    { -8, 0, "Maximum compression, quality as good as possible" },
    { -9, 0, "Maximum compression, low quality" },
};

// There is no row for 1: after none (0) and the default (-1) the count starts at 2. SaveImageFile
// hands a non-zero choice to the kit only when the format's row has kFormatProgressive.
const SaveChoiceRow kPasses[] = {
    { 0, 0, "None" }, { -1, 0, "Default passes" }, { 2, 0, "2 scans" }, { 3, 0, "3 scans" },
    { 4, 0, "4 passes" }, { 5, 0, "5 passes" }, { 6, 0, "6 passes" }, { 7, 0, "7 passes" },
    { 8, 0, "8 passes" }, { 9, 0, "9 passes" }, { 10, 0, "10 passes" },
};
// clang-format on

constexpr const char* kFileDialogSection = "FileDialog";
// Group ids, compared with FormatCodeRow::group. They are a different numbering from the format
// codes in m_format: 6 is the TIFF group here, while SaveBitmapAsBmp selects format code 6.
constexpr DWORD kGroupIcon = 20;
constexpr DWORD kGroupCursor = 21;
constexpr DWORD kGroupMacPaint = 29;
constexpr DWORD kGroupFlashPix = 14;
constexpr DWORD kGroupAwd = 27;
constexpr DWORD kGroupWmf = 18;
constexpr DWORD kGroupGif = 2;
constexpr DWORD kGroupAvi = 31;
constexpr DWORD kGroupTiff = 6;
constexpr DWORD kGroupJtif = 7;
constexpr DWORD kGroupHeif = 523;
constexpr DWORD kGroupAvif = 524;
// Number of the EXIF/TIFF Orientation tag, which belongs in IFD0.
constexpr WORD kImageSavingTagOrientation = 274;

// The caller's bitmap until something must change, then a copy of it.
class WorkBitmap {
public:
    // The source is borrowed, not owned, and must outlive this object.
    explicit WorkBitmap(KitBitmap* source)
        : m_source(source)
    {
    }
    // Ask again after a Change: a pointer got before it still shows the caller's bitmap, not the
    // copy the later steps work on.
    const KitBitmap* Get() const { return m_copy ? m_copy.Get() : m_source; }
    KitBitmap* Change()
    {
        // Copied once only, so turning, fitting and colour reduction all add up in the same copy.
        if (!m_copy)
            m_copy = CopyBitmap(m_source);
        return m_copy.Get(); // null when the copy could not be made
    }

private:
    KitBitmap* m_source;
    // Empty until the first Change; afterwards it is the picture that gets saved.
    KitBitmapPtr m_copy;
};

// Sets a bitmap's resolution for the save and puts the old one back.
class ResolutionScope {
public:
    // The picture may still be the caller's own bitmap, reached through a const pointer, hence the
    // cast. The old values are taken in the initialiser list, before the body overwrites them.
    ResolutionScope(const KitBitmap* bitmap, LONG x, LONG y)
        : m_bitmap(const_cast<KitBitmap*>(bitmap))
        , m_x(bitmap->XResolution)
        , m_y(bitmap->YResolution)
    {
        m_bitmap->XResolution = x;
        m_bitmap->YResolution = y;
    }
    ~ResolutionScope()
    {
        // Runs on every way out of the save, so a failed save leaves the caller's resolution as it
        // was too.
        m_bitmap->XResolution = m_x;
        m_bitmap->YResolution = m_y;
    }
    // A copy would put the old values back a second time, at a moment nobody chose.
    ResolutionScope(const ResolutionScope&) = delete;
    ResolutionScope& operator=(const ResolutionScope&) = delete;

private:
    KitBitmap* m_bitmap;
    LONG m_x, m_y;
};

// An id missing from the table gives 0, the same as a row without flags. For a dithering that
// means none; for a palette type ReduceColours then falls back to the optimized palette.
DWORD KitFlagsOf(const SaveChoiceRow* table, int count, int id)
{
    const SaveChoiceRow* row = FindSaveChoice(table, count, id);
    return row ? row->kitFlags : 0;
}

// Step 4 of a save: the colours the target depth holds.
int ReduceColours(WorkBitmap& work, const CImageSaveOptions& options, const FormatCodeRow& row)
{
    const int bits = options.m_bitsPerPixel;
    // Only a real reduction does anything. Saving at 24 bits, or an 8-bit picture at 8 bits,
    // returns here without making the copy.
    if (bits > 8 || bits >= work.Get()->BitsPerPixel)
        return KIT_SUCCESS;
    if (bits == 8 && (row.flags & kFormatGray8Only))
        return KIT_SUCCESS; // the kit stores these as grey
    // From here on the pixels change, so the work goes to the copy.
    KitBitmap* target = work.Change();
    if (!target)
        return KIT_ERROR_NO_MEMORY;
    const DWORD dithering
        = KitFlagsOf(kDitherings, int(std::size(kDitherings)), options.m_dithering);
    // Strict black and white has two ways: a halftone when the dithering id has bit 0x8000 (0x8001
    // passes 1, 0x8000 passes 0), else a reduction to a fixed two-entry palette with the chosen
    // error diffusion.
    if (bits == 1 && options.m_paletteType == kPaletteBlackAndWhite) {
        if (options.m_dithering & 0x8000)
            return KitHalftoneBitmap(target, (options.m_dithering & 1) ? 1 : 0, 0);
        // Entry 0 is black and entry 1 is white, so a 0 bit in the result means black.
        const RGBQUAD blackAndWhite[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
        return KitColorResBitmap(target, target, 1,
            KIT_CRF_USER_PALETTE | (dithering & KIT_CRF_DITHER_MASK), blackAndWhite, 2);
    }
    if (bits == 8 && options.m_paletteType == kPaletteGrayScale)
        return KitGrayscaleBitmap(target);
    // Black and white and grayscale have no palette flag of their own. Chosen at a depth the
    // branches above don't handle, say grayscale at 4 bits, they give 0 here and the optimized
    // palette is used.
    DWORD palette = KitFlagsOf(kPaletteTypes, int(std::size(kPaletteTypes)), options.m_paletteType);
    if (palette == 0)
        palette = KIT_CRF_OPTIMIZED_PALETTE;
    return KitColorResBitmap(
        target, target, bits, palette | (dithering & KIT_CRF_DITHER_MASK), nullptr, 0);
}

// Steps 5 and 9: icons fit 255 x 255, cursors are 32 x 32, MacPaint pictures 576 x 720.
int FitFixedSize(WorkBitmap& work, DWORD group)
{
    const KitBitmap* b = work.Get();
    LONG width = b->Width, height = b->Height;
    // The longer side becomes 255 and the other keeps the proportion: 1000 x 400 becomes 255 x
    // 102. The product is taken in 64 bits so that it can't overflow, and the floor of 1 keeps a
    // very thin picture (2000 x 1) from losing a side. Smaller icons stay as they are.
    if (group == kGroupIcon && (width > 255 || height > 255)) {
        if (width >= height) {
            height = std::max<LONG>(1, LONG(LONGLONG(height) * 255 / width));
            width = 255;
        } else {
            width = std::max<LONG>(1, LONG(LONGLONG(width) * 255 / height));
            height = 255;
        }
    } else if (group == kGroupCursor) {
        // Cursors and MacPaint pictures are stretched to their size without regard to proportion.
        width = height = 32;
    } else if (group == kGroupMacPaint) {
        width = 576;
        height = 720;
    }
    // Leaves before Change, so a picture that already fits is not copied for this step.
    if (width == b->Width && height == b->Height)
        return KIT_SUCCESS;
    KitBitmap* target = work.Change();
    if (!target)
        return KIT_ERROR_NO_MEMORY;
    // Resampling mixes neighbouring pixels, and a 1-bit picture has no values between its two
    // colours, so it is resized without it.
    return KitSizeBitmap(
        target, width, height, target->BitsPerPixel > 1 ? KIT_SIZE_RESAMPLE : KIT_SIZE_NORMAL);
}

// Step 10: the resolution written.
void ResolutionToStore(const KitBitmap* b, DWORD group, const SIZE* resolution, LONG* x, LONG* y)
{
    *x = b->XResolution;
    *y = b->YResolution;
    // A WMF takes its resolution from the setting, whatever the caller asked for. Otherwise a
    // request that differs from the bitmap's is taken as it stands, even with unequal axes;
    // without one, unequal axes are evened out to the larger, so 300 x 200 is stored as 300 x 300.
    if (group == kGroupWmf) {
        *x = *y = static_cast<LONG>(GetWmfResolution());
    } else if (resolution
        && (resolution->cx != b->XResolution || resolution->cy != b->YResolution)) {
        *x = resolution->cx;
        *y = resolution->cy;
    } else if (*x != *y) {
        *x = *y = std::max(*x, *y);
    }
}

BOOL SetLastWriteTime(LPCTSTR path, const FILETIME* fileTime)
{
    // Opened without sharing, so this fails while another handle to the file is open. Callers must
    // have closed theirs.
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // The null arguments leave the creation and last access times alone.
    const BOOL ok = SetFileTime(file, nullptr, nullptr, fileTime);
    CloseHandle(file);
    return ok;
}

// 0 means there is nothing to write: no metadata, no orientation record, or a record without data.
// The EXIF values 1 to 8 fit in the one byte read.
int OrientationToWrite(const CMetaTagList* metadata)
{
    const MetaFieldRecord* record = metadata ? metadata->FindById(kMetaOrientation) : nullptr;
    return record && record->HasData() ? record->data[0] : 0;
}

// Writes a single picture: the kit into a temporary file beside the target, the finishing
// touches into that file, then the rename. The target is untouched until the rename.
int WriteNewFile(LPCTSTR path, const KitBitmap* picture, const CImageSaveOptions& options,
    int quality, const KitSaveOptions* kitOptions, const CMetaTagList* metadata,
    const FILETIME* fileTime)
{
    // The temporary file has to lie in the target's folder: ReplaceFile works only within one
    // volume, and there the swap is a rename rather than a copy.
    const std::string folder = glimmora::os::ParentFolderOf(path);
    char temp[MAX_PATH] = {};
    // With a unique number of 0 the call also creates the empty file. That is why it is opened
    // with OPEN_EXISTING below, and why each failure from here on has to delete it.
    if (GetTempFileName(folder.c_str(), ".gl", 0, temp) == 0)
        return kResultCannotCreate;
    HANDLE file = CreateFile(temp, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFile(temp);
        return kResultCannotCreate;
    }
    DWORD written = 0;
    int result = KitSaveFileOffset(file, 0, &written, picture, int(options.m_format),
        options.m_bitsPerPixel, quality, kitOptions);
    // Success with no bytes written counts as a failure. The data is flushed before the rename, so
    // that the target's name doesn't come to stand for contents still waiting in the cache.
    bool ok = result == KIT_SUCCESS && written > 0 && FlushFileBuffers(file);
    // Must come before the finishing touches: they open the file again by name, which this
    // unshared handle would prevent.
    CloseHandle(file);
    const DWORD format = options.m_format;
    // 0 (already right) and 1 (corrected) are both fine; only -1 fails the save.
    if (ok && format == 53)
        ok = FixMspChecksum(temp) >= 0;
    // The tag goes in before the file time is set, because writing to the file would move its time
    // again. The result of the tag write is not looked at: a picture without the tag still counts
    // as saved.
    if (ok) {
        const int orientation = OrientationToWrite(metadata);
        if (orientation)
            WriteExifShortTag(
                temp, kImageSavingTagOrientation, WORD(orientation), kExifTargetIfd0, TRUE);
    }
    // A time that can't be set fails the whole save, which costs nothing yet as the target is
    // still the old file.
    if (ok && fileTime)
        ok = SetLastWriteTime(temp, fileTime);
    if (ok) {
        // ReplaceFile needs an existing target and carries its attributes and access rights over
        // to the new contents. MoveFileEx serves a new name, and its flag covers a file that
        // appeared there after the check.
        const bool exists = GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
        ok = exists ? ReplaceFile(path, temp, nullptr, 0, nullptr, nullptr)
                    : MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING);
    }
    if (!ok) {
        // The caller tells why (a full disk, say): the clean-up keeps the failure's error.
        const DWORD error = GetLastError();
        DeleteFile(temp);
        SetLastError(error);
        return kResultSaveFailed;
    }
    glimmora::os::FlushFolder(path);
    // Done last, so that nothing is remembered for a path whose save failed.
    if (format >= 66 && format <= 68)
        RememberRawFaxParams(path, format, picture);
    return 1;
}

// One page taken out of a file, holding the format and depth it was stored with besides its
// pixels. AddPages and MoveImagePage choose the code and depth to write by that description.
struct PageSource {
    CImageFileInfo info;
    KitBitmapPtr bitmap;
};

// Page p (1-based) of a file: its description and picture.
bool LoadPage(LPCTSTR path, int page, PageSource* out)
{
    if (ReadImageFileInfoPage(path, &out->info, 1, page) < 1)
        return false;
    // The loader gets a copy because it may write to the description passed in. out->info has to
    // keep the format and depth read from the file.
    CImageFileInfo info = out->info;
    out->bitmap = LoadImageFilePage(path, page, nullptr, &info);
    return out->bitmap != nullptr;
}

// The file's page-1 description and its code row; false when either is missing.
bool DescribeTarget(LPCTSTR path, int page, CImageFileInfo* info, const FormatCodeRow** row)
{
    // A page below 1 counts as the first. The description is that of the page asked for, so the
    // pages of one file can give different code rows.
    if (!path || !*path || ReadImageFileInfoPage(path, info, 1, std::max(page, 1)) < 1)
        return false;
    *row = FindFormatCodeRow(info->format);
    return *row != nullptr;
}

// These groups are refused for adding and deleting pages even if their code row has the multi-page
// flag.
bool IsRefusedPageGroup(DWORD group)
{
    return group == kGroupAwd || group == kGroupGif || group == kGroupAvi;
}

bool CanAddPages(const FormatCodeRow& row)
{
    return (row.flags & kFormatMultiPage) && !IsRefusedPageGroup(row.group);
}

// TIFF and JTIF count as one family, so a page of either can keep its own code inside a file of
// the other.
bool SameFamily(DWORD a, DWORD b)
{
    const auto tiffLike = [](DWORD g) { return g == kGroupTiff || g == kGroupJtif; };
    return a == b || (tiffLike(a) && tiffLike(b));
}

// Re-saves one loaded page into path with its own code and depth at the placement.
int SavePageAs(LPCTSTR path, const PageSource& source, DWORD code, const PagePlacement& place)
{
    // SelectFormat starts from a full reset, so a moved page is written with the default quality,
    // no stamp and no progressive passes. It then picks the page's own depth, or the nearest the
    // code can save.
    CImageSaveOptions options;
    options.SelectFormat(code, source.info.bitsPerPixel, nullptr);
    return SaveImageFile(
        path, source.bitmap.Get(), &options, nullptr, nullptr, &place, nullptr, nullptr);
}

// Adds one source page, or all of them when sourcePage is negative; 0 counts as the first page.
// Each page is a complete save of its own, so when a later page fails, those written before it
// stay in the file. Returns 1 or the result of the step that failed.
int AddPages(LPCTSTR path, int mode, int page, LPCTSTR sourcePath, int sourcePage,
    const CImageFileInfo* sourceInfo)
{
    if (!path || !*path || !sourcePath || !*sourcePath)
        return kResultMissingArguments;
    CImageFileInfo target;
    const FormatCodeRow* targetRow = nullptr;
    if (!DescribeTarget(path, 1, &target, &targetRow))
        return kResultSaveFailed;
    CImageFileInfo first;
    // The caller's cached description saves reading the source's header; only its page count is
    // used here.
    if (sourceInfo && sourceInfo->filled)
        first = *sourceInfo;
    else if (ReadImageFileInfoPage(sourcePath, &first, 1, 1) < 1)
        return kResultSaveFailed;
    // A count of 0 is taken as a single page.
    const int count = std::max<int>(1, int(first.pageCount));
    const int from = sourcePage < 0 ? 1 : std::max(sourcePage, 1);
    const int to = sourcePage < 0 ? count : from;
    if (from > count)
        return kResultSaveFailed;
    page = std::max(page, 1);
    // Loaded one at a time, so only one page's pixels are in memory at once.
    for (int p = from; p <= to; ++p) {
        PageSource source;
        if (!LoadPage(sourcePath, p, &source))
            return kResultSaveFailed;
        // A page keeps its own code when that can be written and belongs to the target's family;
        // otherwise it takes the code of the target's first page. A JTIF page going into a TIFF
        // file stays as it is, a page from another family is converted.
        const FormatCodeRow* own = FindFormatCodeRow(source.info.format);
        const FormatCodeRow* row
            = IsWritableCodeRow(own) && SameFamily(own->group, targetRow->group) ? own : targetRow;
        DWORD bits = source.info.bitsPerPixel;
        // A format that holds only grey at 8 bits would drop the colours of a palette page, so a
        // page of 8 bits or less that isn't known to be grey asks for 24 bits.
        if ((row->flags & kFormatGray8Only) && bits <= 8 && source.info.grayscale != 1)
            bits = 24;
        CImageSaveOptions options;
        options.SelectFormat(row->code, bits, nullptr);
        // Moves on with the source so that the order is kept: three pages inserted at 4 go to 4, 5
        // and 6. When appending, SaveImageFile doesn't read the number.
        PagePlacement place = { mode, page + (p - from) };
        // Replacing page 2 by three pages replaces 2, then inserts at 3 and 4. Replacing each time
        // would overwrite the target's pages behind it.
        if (mode == kPlaceReplace && p > from)
            place.mode = kPlaceInsert; // the first page replaced, the others go in behind it
        const int result = SaveImageFile(
            path, source.bitmap.Get(), &options, nullptr, nullptr, &place, nullptr, nullptr);
        if (result != 1)
            return result;
    }
    return 1;
}

} // namespace

// --- Choices -----------------------------------------------------------------------------------

const SaveChoiceRow* GetPaletteTypeTable(int* count)
{
    // In all four getters count may be null. The tables are static, so the pointer stays valid and
    // is not to be freed.
    if (count)
        *count = int(std::size(kPaletteTypes));
    return kPaletteTypes;
}

const SaveChoiceRow* GetDitheringTable(int* count)
{
    if (count)
        *count = int(std::size(kDitherings));
    return kDitherings;
}

const SaveChoiceRow* GetQualityPresetTable(int* count)
{
    if (count)
        *count = int(std::size(kQualityPresets));
    return kQualityPresets;
}

const SaveChoiceRow* GetProgressivePassesTable(int* count)
{
    if (count)
        *count = int(std::size(kPasses));
    return kPasses;
}

const SaveChoiceRow* FindSaveChoice(const SaveChoiceRow* table, int count, int id)
{
    // A null table finds nothing, and so does an id that isn't in it; callers must expect null.
    for (int i = 0; table && i < count; ++i) {
        if (table[i].id == id)
            return &table[i];
    }
    return nullptr;
}

// --- CImageSaveOptions -------------------------------------------------------------------------

CImageSaveOptions::CImageSaveOptions(BOOL multiPageOnly)
    : m_list(&m_ownList)
{
    // The list is built into this object's own member, which m_list points at.
    BuildSaveFormatList(m_filter, m_ownList, multiPageOnly, nullptr);
    Reset();
}

// A list passed in is borrowed and must outlive the options. With null, m_list points at the own
// list, which this constructor doesn't fill; SelectFormat then stops after its reset, and the
// format has to be set with SelectFormatCode.
CImageSaveOptions::CImageSaveOptions(const CString& filter, CSaveFormatList* list)
    : m_filter(filter)
    , m_list(list ? list : &m_ownList)
{
    Reset();
}

CImageSaveOptions::CImageSaveOptions(const CImageSaveOptions& other, BOOL multiPageOnly)
    : m_list(&m_ownList)
{
    // The filter and list are built afresh and only the choices come from the other object, so the
    // two may offer different formats.
    BuildSaveFormatList(m_filter, m_ownList, multiPageOnly, nullptr);
    CopyFrom(other);
}

void CImageSaveOptions::Reset()
{
    // Clears the choices only; the filter and the list stay. SelectFormat calls this first, so
    // quality, stamp and passes have to be set after it, not before.
    m_group = 0xFFFF;
    m_format = 0;
    m_bitsPerPixel = 24;
    m_paletteType = kPaletteOptimized;
    m_dithering = 0;
    m_qFactor = 10;
    m_useKitQFactor = 0;
    m_kitQFactor = -1;
    m_progressive = 0;
    m_saveWithStamp = 0;
    m_codeRow = nullptr;
}

void CImageSaveOptions::CopyFrom(const CImageSaveOptions& other)
{
    // m_list and m_filter are left out on purpose: m_list may point into the other object, and
    // copying it would tie this one to the other's lifetime. m_codeRow can be shared, as it is a
    // row of the format table.
    m_group = other.m_group;
    m_format = other.m_format;
    m_bitsPerPixel = other.m_bitsPerPixel;
    m_paletteType = other.m_paletteType;
    m_dithering = other.m_dithering;
    m_qFactor = other.m_qFactor;
    m_useKitQFactor = other.m_useKitQFactor;
    m_kitQFactor = other.m_kitQFactor;
    m_progressive = other.m_progressive;
    m_saveWithStamp = other.m_saveWithStamp;
    m_codeRow = other.m_codeRow;
}

void CImageSaveOptions::LoadDefaults()
{
    // Black and white pictures remember their palette type under a name of their own, so that
    // choice doesn't carry over to colour saves. The depth must therefore be chosen before the
    // defaults are loaded or stored. A missing setting leaves the current value.
    const char* paletteName = m_bitsPerPixel == 1 ? "PaletteTypeBitonal" : "PaletteType";
    m_paletteType = WORD(ReadSettingDword(kFileDialogSection, paletteName, m_paletteType));
    m_dithering = WORD(ReadSettingDword(kFileDialogSection, "Dithering", m_dithering));
    m_qFactor = WORD(ReadSettingDword(kFileDialogSection, "QFactor", m_qFactor));
    m_useKitQFactor = ReadSettingDword(kFileDialogSection, "UseLeadQFactor", m_useKitQFactor);
    // Settings hold DWORDs. The casts carry negative values through: -1 is stored as 0xFFFFFFFF
    // and comes back as -1.
    m_kitQFactor = LONG(ReadSettingDword(kFileDialogSection, "LeadQFactor", DWORD(m_kitQFactor)));
    m_progressive = LONG(ReadSettingDword(kFileDialogSection, "Progressive", DWORD(m_progressive)));
    m_saveWithStamp = ReadSettingDword(kFileDialogSection, "SaveWithStamp", m_saveWithStamp);
}

void CImageSaveOptions::StoreDefaults() const
{
    const char* paletteName = m_bitsPerPixel == 1 ? "PaletteTypeBitonal" : "PaletteType";
    WriteSettingDword(kFileDialogSection, paletteName, m_paletteType);
    WriteSettingDword(kFileDialogSection, "Dithering", m_dithering);
    WriteSettingDword(kFileDialogSection, "QFactor", m_qFactor);
    WriteSettingDword(kFileDialogSection, "UseLeadQFactor", m_useKitQFactor);
    WriteSettingDword(kFileDialogSection, "LeadQFactor", DWORD(m_kitQFactor));
    WriteSettingDword(kFileDialogSection, "Progressive", DWORD(m_progressive));
    WriteSettingDword(kFileDialogSection, "SaveWithStamp", m_saveWithStamp);
}

void CImageSaveOptions::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order and widths here are the stored layout and must match the reading below. A new
        // field needs a higher version and a check on reading, as the kit quality has.
        ar << DWORD(kVersion) << m_group << m_format << m_bitsPerPixel << m_paletteType
           << m_dithering << m_qFactor << m_useKitQFactor << DWORD(m_kitQFactor)
           << DWORD(m_progressive) << m_saveWithStamp;
        return;
    }
    DWORD version = 0, kitQFactor = DWORD(-1), progressive = 0;
    ar >> version >> m_group >> m_format >> m_bitsPerPixel >> m_paletteType >> m_dithering
        >> m_qFactor >> m_useKitQFactor;
    // Older versions have no kit quality at this place. Reading one would take the progressive
    // value for it and shift all that follows, so it keeps its preset of -1.
    if (version >= 0x10006)
        ar >> kitQFactor;
    ar >> progressive >> m_saveWithStamp;
    m_kitQFactor = LONG(kitQFactor);
    m_progressive = LONG(progressive);
    // The row is a pointer and is not stored; it is found again by the code, and stays null if the
    // code is unknown.
    m_codeRow = FindFormatCodeRow(m_format);
}

void CImageSaveOptions::SelectRowOfGroup(const FormatCodeRow* row, DWORD groupId)
{
    m_group = WORD(groupId);
    // Keeps the given row only if it belongs to the group and can be written. If the group has no
    // writable code either, the row is null and m_format becomes 0.
    if (!row || row->group != groupId || !IsWritableCodeRow(row))
        row = FindFirstWritableCodeRow(groupId);
    m_codeRow = row;
    m_format = row ? row->code : 0;
}

void CImageSaveOptions::SelectFormat(DWORD code, DWORD wanted, BOOL* lossy)
{
    Reset();
    if (lossy)
        *lossy = FALSE;
    if (!m_list || m_list->GetCount() == 0)
        return;
    const FormatCodeRow* row = code ? FindFormatCodeRow(code) : nullptr;
    // Judged on the format asked for, before the fallback below may put another in its place.
    if (row && lossy)
        *lossy = (wanted == 8 && (row->flags & kFormatGray8Only))
            || (wanted == 1 && (row->flags & kFormatBitonal));
    // A format whose group the list doesn't offer gives way to the first group of the list.
    if (row && m_list->FindGroup(row->group))
        SelectRowOfGroup(row, row->group);
    else
        SelectRowOfGroup(nullptr, m_list->GetAt(0)->group->id);
    if (!m_codeRow)
        return;
    // The smallest savable depth of at least wanted, else the largest one.
    DWORD chosen = 0;
    // Depths are tried upwards. With 1, 8 and 24 savable, a wanted 4 passes 1 and stops at 8,
    // while a wanted 32 runs to the end and keeps 24.
    for (DWORD bits = 1; bits < 64; ++bits) {
        if (!m_codeRow->CanSaveDepth(bits))
            continue;
        chosen = bits;
        if (chosen >= wanted)
            break;
    }
    m_bitsPerPixel = WORD(chosen);
    m_paletteType = chosen == 1 ? kPaletteBlackAndWhite : kPaletteOptimized;
}

void CImageSaveOptions::SelectGroupIndex(int index, BOOL keepCode)
{
    if (!keepCode) {
        SelectFormatCode(m_format);
        return;
    }
    if (!m_list || index < 0 || index >= m_list->GetCount())
        return;
    SelectRowOfGroup(m_codeRow, m_list->GetAt(index)->group->id);
}

void CImageSaveOptions::SelectFormatCode(DWORD code)
{
    // Unlike SelectFormat this needs no list and leaves the depth, palette and quality alone. An
    // unknown code changes nothing.
    const FormatCodeRow* row = FindFormatCodeRow(code);
    if (!row)
        return;
    m_codeRow = row;
    m_format = code;
    m_group = WORD(row->group);
}

void CImageSaveOptions::GetDefaultExtension(CString& text) const
{
    text.Empty();
    // The code's own extension comes before the group's, of which the first is taken: a list such
    // as "tif;tiff" gives "tif". Without either the text is left empty.
    if (m_codeRow && m_codeRow->extension) {
        text = m_codeRow->extension;
        return;
    }
    const FormatGroupRow* group = FindFormatGroupRow(m_group);
    if (!group || !group->extensions)
        return;
    const char* end = std::strchr(group->extensions, ';');
    text = end ? CString(group->extensions, int(end - group->extensions))
               : CString(group->extensions);
}

int CImageSaveOptions::GetGroupIndex() const
{
    for (int i = 0; m_list && i < m_list->GetCount(); ++i) {
        if (m_list->GetAt(i)->group && m_list->GetAt(i)->group->id == m_group)
            return i;
    }
    // A group that isn't in the list also gives 0, so 0 alone doesn't prove a match.
    return 0;
}

BOOL CImageSaveOptions::IsGrayOnlyAtEightBits() const
{
    return m_codeRow && (m_codeRow->flags & kFormatGray8Only) ? TRUE : FALSE;
}

// --- Saving ------------------------------------------------------------------------------------

int SaveImageFile(LPCTSTR path, KitBitmap* bitmap, const CImageSaveOptions* options,
    const RotateFlipOptions* rotateFlip, const CMetaTagList* metadata,
    const PagePlacement* placement, const SIZE* resolution, const FILETIME* fileTime)
{
    if (!path || !*path || !bitmap || !options)
        return kResultMissingArguments;
    // A transform that does nothing is dropped, which spares the copy of the bitmap.
    if (rotateFlip && rotateFlip->rotation == 0 && !rotateFlip->flip && !rotateFlip->mirror)
        rotateFlip = nullptr;
    // m_format is what counts. The remembered row is used only if its code agrees, as a caller may
    // have changed the format by itself.
    const FormatCodeRow* row = options->m_codeRow && options->m_codeRow->code == options->m_format
        ? options->m_codeRow
        : FindFormatCodeRow(options->m_format);
    if (!row)
        return kResultSaveFailed;

    // What the options ask of this format.
    const DWORD flags = row->flags;
    KitSaveOptions kitOptions = {};
    // Options the format can't hold are passed over silently rather than refused, so one set of
    // options can serve several formats.
    if (options->m_progressive != 0 && (flags & kFormatProgressive))
        kitOptions.Passes = options->m_progressive;
    if (options->m_saveWithStamp && (flags & kFormatCanHaveStamp)) {
        kitOptions.Flags |= KIT_ESO_STAMP;
        const bool exif = options->m_format == 98 || options->m_format == 101;
        kitOptions.StampWidth = exif ? 160 : 96;
        kitOptions.StampHeight = exif ? 120 : 96;
        kitOptions.StampBits = options->m_bitsPerPixel == 8 ? 8 : 24;
    }
    int quality = 0;
    // The kit's own quality scale needs both flags; without the presets flag the save falls back
    // to m_qFactor. A format without quality gets 0.
    if (options->m_useKitQFactor && (flags & kFormatHasQuality) && (flags & kFormatQualityPresets))
        quality = options->m_kitQFactor;
    else if (flags & kFormatHasQuality)
        quality = options->m_qFactor;

    // A HEIF or AVIF file takes the source's kept Exif block and profile while it is written.
    std::string keptExif, keptIcc;
    if ((row->group == kGroupHeif || row->group == kGroupAvif) && KeptMetadataForSave()) {
        KeptBlocksForContainer(*KeptMetadataForSave(), &keptExif, &keptIcc);
        // kitOptions only points into these strings, so they are declared outside the block and
        // must stay unchanged until the file is written.
        if (!keptExif.empty()) {
            kitOptions.Exif = reinterpret_cast<const BYTE*>(keptExif.data());
            kitOptions.ExifSize = keptExif.size();
        }
        if (!keptIcc.empty()) {
            kitOptions.IccProfile = reinterpret_cast<const BYTE*>(keptIcc.data());
            kitOptions.IccProfileSize = keptIcc.size();
        }
    }

    const int mode = placement ? placement->mode : kPlaceNewFile;
    if (mode != kPlaceNewFile && !(flags & kFormatMultiPage))
        return kResultSaveFailed; // pages only go into files that hold them
    // Used only by the save by name below; WriteNewFile writes into its fresh temporary file
    // without them.
    DWORD saveFlags = KIT_SAVE_OVERWRITE;
    if (mode == kPlaceAppend)
        saveFlags |= KIT_SAVE_APPEND;
    else if (mode == kPlaceInsert || mode == kPlaceReplace) {
        kitOptions.Flags |= mode == kPlaceInsert ? KIT_ESO_INSERT_PAGE : KIT_ESO_REPLACE_PAGE;
        kitOptions.Page = std::max(placement->page, 1);
    }

    // The picture as the file will hold it: turned, fitted, reduced.
    WorkBitmap work(bitmap);
    int result = KIT_SUCCESS;
    if (rotateFlip) {
        KitBitmap* target = work.Change();
        result = target ? ApplyTransform(target, rotateFlip) : KIT_ERROR_NO_MEMORY;
    }
    // Fitted after the turn, so that the sides are measured as they will be stored, and before the
    // reduction, so that resampling still has all the colours to work with.
    if (result == KIT_SUCCESS)
        result = FitFixedSize(work, row->group);
    if (result == KIT_SUCCESS)
        result = ReduceColours(work, *options, *row);
    if (result != KIT_SUCCESS)
        return kResultSaveFailed;

    LONG xdpi = 0, ydpi = 0;
    ResolutionToStore(work.Get(), row->group, resolution, &xdpi, &ydpi);
    // Declared after work, so it is destroyed first and the bitmap still exists when the old
    // values go back.
    ResolutionScope dpi(work.Get(), xdpi, ydpi);
    // The comments are not an argument of the save but are set beforehand and cleared at the end,
    // so no return may be put between here and ClearSaveComments.
    PrepareSaveComments(options->m_format, metadata);

    const bool byName
        = mode != kPlaceNewFile || row->group == kGroupFlashPix || row->group == kGroupAwd;
    if (byName) {
        EnterFlashPixLock(options->m_format);
        result = KitSaveFile(path, work.Get(), int(options->m_format), options->m_bitsPerPixel,
            quality, saveFlags, &kitOptions);
        LeaveFlashPixLock(options->m_format);
        result = result == KIT_SUCCESS ? 1 : kResultSaveFailed;
        // The picture is already in place here, so a time that can't be set doesn't make the save
        // a failure, unlike in WriteNewFile.
        if (result == 1 && fileTime)
            SetLastWriteTime(path, fileTime);
    } else {
        result = WriteNewFile(path, work.Get(), *options, quality, &kitOptions, metadata, fileTime);
    }
    ClearSaveComments();
    return result;
}

int SaveBitmapAsBmp(KitBitmap* bitmap, LPCTSTR path)
{
    if (!bitmap || !path || !*path)
        return kResultMissingArguments;
    // No list is needed for one fixed format, so none is built. SelectFormat would stop at the
    // empty list, hence SelectFormatCode.
    CImageSaveOptions options(CString(), nullptr);
    options.SelectFormatCode(6);
    const int bits = bitmap->BitsPerPixel;
    // Rounds up to a depth in use: 1 and 2 stay, 3 becomes 4, 5 becomes 8, and anything above 8 is
    // written as 24, so a 32-bit picture loses its fourth channel.
    options.m_bitsPerPixel = WORD(bits <= 2 ? bits : bits <= 4 ? 4 : bits <= 8 ? 8 : 24);
    return SaveImageFile(path, bitmap, &options, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int FixMspChecksum(LPCTSTR path)
{
    HANDLE file
        = CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    BYTE header[32] = {};
    DWORD got = 0;
    int result = -1;
    // A file shorter than the 32-byte header gives -1, like one that can't be opened or written. 0
    // means the checksum was right, 1 that it was corrected.
    if (ReadFile(file, header, sizeof(header), &got, nullptr) && got == sizeof(header)) {
        WORD sum = 0;
        // The checksum is the XOR of the first twelve little-endian words, bytes 0 to 23, and is
        // kept in the word right behind them at 24.
        for (int i = 0; i < 12; ++i)
            sum ^= WORD(header[2 * i] | header[2 * i + 1] << 8);
        const WORD stored = WORD(header[24] | header[25] << 8);
        result = 0;
        if (sum != stored) {
            const BYTE bytes[2] = { BYTE(sum), BYTE(sum >> 8) };
            // The read left the file position at 32, so it has to go back to 24 before the two
            // bytes are written.
            LARGE_INTEGER at = {};
            at.QuadPart = 24;
            DWORD put = 0;
            result = SetFilePointerEx(file, at, nullptr, FILE_BEGIN)
                    && WriteFile(file, bytes, 2, &put, nullptr) && put == 2
                ? 1
                : -1;
        }
    }
    CloseHandle(file);
    return result;
}

// --- Pages -------------------------------------------------------------------------------------

BOOL CanDeleteImagePage(LPCTSTR path, int page)
{
    CImageFileInfo info;
    const FormatCodeRow* row = nullptr;
    if (!DescribeTarget(path, 1, &info, &row))
        return FALSE;
    page = std::max(page, 1);
    // Codes 96 and 97 need no multi-page flag for this: their second page, and only that one, can
    // be deleted.
    const bool exifSecond = (row->code == 96 || row->code == 97) && page == 2;
    if (!((row->flags & kFormatMultiPage) || exifSecond) || IsRefusedPageGroup(row->group))
        return FALSE;
    // The last remaining page can't be deleted.
    return info.pageCount >= 2 && DWORD(page) <= info.pageCount;
}

int DeleteImagePage(LPCTSTR path, int page)
{
    if (!CanDeleteImagePage(path, page))
        return kResultSaveFailed;
    return KitDeletePage(path, std::max(page, 1)) == KIT_SUCCESS ? 1 : kResultSaveFailed;
}

BOOL CanAppendImagePages(LPCTSTR path)
{
    CImageFileInfo info;
    const FormatCodeRow* row = nullptr;
    // Formats with fixed pages may still take pages at the end; only inserting and replacing are
    // barred to them, in CanInsertImagePages.
    return DescribeTarget(path, 1, &info, &row) && CanAddPages(*row);
}

BOOL CanInsertImagePages(LPCTSTR path, int page)
{
    CImageFileInfo info;
    const FormatCodeRow* row = nullptr;
    if (!DescribeTarget(path, 1, &info, &row) || !CanAddPages(*row))
        return FALSE;
    const DWORD fixed = kFormatMultiPage | kFormatFixedPages;
    // Fails only when both bits are set. The page must exist already: going behind the last page
    // is left to AppendImagePages.
    return (row->flags & fixed) != fixed && DWORD(std::max(page, 1)) <= info.pageCount;
}

BOOL CanReplaceImagePages(LPCTSTR path, int page)
{
    return CanInsertImagePages(path, page);
}

int AppendImagePages(
    LPCTSTR path, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo)
{
    return AddPages(path, kPlaceAppend, 1, sourcePath, sourcePage, sourceInfo);
}

int InsertImagePages(
    LPCTSTR path, int page, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo)
{
    return AddPages(path, kPlaceInsert, page, sourcePath, sourcePage, sourceInfo);
}

int ReplaceImagePages(
    LPCTSTR path, int page, LPCTSTR sourcePath, int sourcePage, const CImageFileInfo* sourceInfo)
{
    return AddPages(path, kPlaceReplace, page, sourcePath, sourcePage, sourceInfo);
}

BOOL CanMoveImagePage(LPCTSTR path, int page, BOOL forward)
{
    page = std::max(page, 1);
    // Both directions become a swap of pages p and p + 1: page 3 moved forward swaps 3 and 4,
    // moved backward it swaps 2 and 3. Page 1 moved backward gives 0 and is refused.
    const int p = forward ? page : page - 1;
    if (p < 1)
        return FALSE;
    CImageFileInfo first, second;
    const FormatCodeRow* rowP = nullptr;
    const FormatCodeRow* rowQ = nullptr;
    if (!DescribeTarget(path, p, &first, &rowP) || !DescribeTarget(path, p + 1, &second, &rowQ))
        return FALSE;
    // One savable page is enough, as MoveImagePage writes only one of the two again and leaves the
    // other untouched.
    const bool savableP = rowP->CanSaveDepth(first.bitsPerPixel);
    const bool savableQ = rowQ->CanSaveDepth(second.bitsPerPixel);
    if (!savableP && !savableQ)
        return FALSE;
    const FormatCodeRow* row = savableP ? rowP : rowQ;
    const DWORD fixed = kFormatMultiPage | kFormatFixedPages;
    if (!(row->flags & kFormatMultiPage) || (row->flags & fixed) == fixed)
        return FALSE;
    return first.pageCount >= 2 && DWORD(p) < first.pageCount;
}

int MoveImagePage(LPCTSTR path, int page, BOOL forward)
{
    if (!CanMoveImagePage(path, page, forward))
        return kResultSaveFailed;
    page = std::max(page, 1);
    const int p = forward ? page : page - 1;
    // Way (a): page P goes in behind Q, then the old P goes. Way (b): Q goes in before P, then
    // the old Q goes. A lossy page re-saved loses quality, so the lossy one is the one moved
    // when the other is lossless.
    PageSource pageP, pageQ;
    // Both are loaded before the file changes, so that either way can be tried and no page number
    // has shifted yet.
    if (!LoadPage(path, p, &pageP) || !LoadPage(path, p + 1, &pageQ))
        return kResultSaveFailed;
    const FormatCodeRow* rowP = FindFormatCodeRow(pageP.info.format);
    const FormatCodeRow* rowQ = FindFormatCodeRow(pageQ.info.format);
    const bool lossyP = rowP && rowP->kind != kFormatKindLossless;
    const bool lossyQ = rowQ && rowQ->kind != kFormatKindLossless;
    // Q is written again first only when P is lossy and Q is not; in all other cases P is.
    const bool bFirst = lossyP && !lossyQ;
    // The second round takes the other way, for when the first page can't be saved at its depth or
    // its insertion fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wayB = (attempt == 0) == bFirst;
        const PageSource& moved = wayB ? pageQ : pageP;
        const FormatCodeRow* row = wayB ? rowQ : rowP;
        if (!row || !row->CanSaveDepth(moved.info.bitsPerPixel))
            continue;
        // With pages A and B at 1 and 2, way (a) inserts A at 3, giving A B A, and deletes 1. Way
        // (b) inserts B at 1, giving B A B, and deletes 3. Both end as B A.
        const PagePlacement place = { kPlaceInsert, wayB ? p : p + 2 };
        if (SavePageAs(path, moved, row->code, place) != 1)
            continue;
        // Returns even if the deletion fails: the page is already inserted, and another round
        // would add a further copy.
        return KitDeletePage(path, wayB ? p + 2 : p) == KIT_SUCCESS ? 1 : kResultSaveFailed;
    }
    return kResultSaveFailed;
}
