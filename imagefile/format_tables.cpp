// imagefile/format_tables.cpp
//
// The format group and format code tables, and the extension table, file-type table and
// dialog filters built from them. The file-type table is read by any thread (thumbnail
// workers, the explorer) and rebuilt by the user-interface thread after the file types
// dialog; readers share its lock, a rebuild takes it alone only for the swap.
#include "imagefile/format_tables.h"

#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/registry/registry.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace {

// Each depth b sets bit b of the mask, so Depths({1, 4, 8}) gives 2 + 16 + 256 = 274. Depth 32
// needs bit 32, which is why the mask is 64 bits wide and the shifted one is a 1ull.
constexpr ULONGLONG Depths(std::initializer_list<int> bits)
{
    ULONGLONG mask = 0;
    for (int b : bits)
        mask |= 1ull << b;
    return mask;
}

// An empty mask marks a code that can be recognised but not saved; the savable and writable
// lookups below skip rows that carry it.
constexpr ULONGLONG kNone = 0;

// CMP pictures and WinFax and AWD fax documents have class 3: nothing here reads them, so no
// list offers them; their rows stay for the ids albums and settings hold.
// clang-format off
// id, long name, short name, extensions, patterns for all images, class, modules
const FormatGroupRow kGroups[] = {
    { 1, "JPEG File Interchange Format", "JPEG", "jpg;jff;jpe;jif;jfi;jfif;jpeg;psp;thm", "jp*;jf*;jif", 0, "LFCMP10N.DLL" },
    { 0, "Windows bitmap", "BMP", "bmp;dib;rle", "bmp;dib", 0, "LFBMP10N.DLL" },
    { 2, "CompuServe bitmap", "GIF", "gif", nullptr, 0, "" },
    { 3, "ZSoft Paintbrush", "PCX", "pcx;dcx", nullptr, 0, "LFPCX10N.DLL" },
    { 4, "Truevision TARGA bitmap", "TGA", "tga;vda;icb;vst", "tga", 0, "LFTGA10N.DLL" },
    { 5, "Portable Network Graphics", "PNG", "png", nullptr, 0, "LFPNG10N.DLL" },
    { 17, "Exif", "Exif", "jpg;tif;exf", "jp*;tif*;exf", 1, "LFCMP10N.DLL;LFTIF10N.DLL;LFFAX10N.DLL" },
    { 6, "TIFF image", "TIFF", "tif;tiff;mpt;gel;sep;cpt", "tif*;mpt", 1, "LFTIF10N.DLL;LFFAX10N.DLL" },
    { 7, "TIFF format with JPEG compression", "JTIF", "jtf;jti;jtif", "jt*", 0, "LFCMP10N.DLL" },
    { 8, "LEAD compression format", "CMP", "cmp", nullptr, 3, "LFCMP10N.DLL" },
    { 9, "Adobe Photoshop", "PSD", "psd", nullptr, 0, "LFPSD10N.DLL" },
    { 10, "Sun Raster", "RAS", "sun;ras", nullptr, 0, "LFRAS10N.DLL" },
    { 12, "Macintosh Picture", "PCT", "pct;pic;pict", "pct;pic*", 0, "LFPCT10N.DLL" },
    { 13, "WordPerfect Graphics", "WPG", "wpg;wps", "wp*", 1, "LFWPG10N.DLL" },
    { 14, "Kodak FlashPix", "FPX", "fpx", nullptr, 1, "LFFPX10N.DLL;LFFPX7.DLL;LFKODAK.DLL" },
    { 15, "Kodak Photo CD", "PCD", "pcd", nullptr, 1, "LFPCD10N.DLL;PCDLIB32.DLL" },
    { 16, "DICOM Format", "DICOM", "dic", nullptr, 3, "LFDIC10N.DLL" },
    { 18, "Windows Metafile", "WMF", "wmf", nullptr, 2, "LFWMF10N.DLL" },
    { 32, "Enhanced Windows Metafile", "EMF", "emf", nullptr, 2, "LFWMF10N.DLL" },
    { 19, "Encapsulated PostScript", "EPS", "eps;ps", "eps", 2, "LFEPS10N.DLL" },
    { 20, "Windows icon file", "ICO", "ico", nullptr, 1, "LFBMP10N.DLL" },
    { 21, "Windows cursor file", "CUR", "cur", nullptr, 1, "LFBMP10N.DLL" },
    { 11, "OS/2 bitmap", "BMP", "bmp;ico;ptr", "bmp;ico", 0, "LFBMP10N.DLL" },
    { 515, "Windows Clipboard", "CLP", "clp", nullptr, 2, "" },
    { 22, "Computer Graphics Metafile", "CGM", "cgm", nullptr, 3, nullptr },
    { 23, "CALS Raster", "CALS", "cal;cals;ras", "cal*", 2, "LFCAL10N.DLL;LFFAX10N.DLL" },
    { 24, "IBM IOCA", "ICA", "ica", nullptr, 2, "LFICA10N.DLL;LFFAX10N.DLL" },
    { 25, "Raw FAX", "FAX", "fax", nullptr, 2, "LFFAX10N.DLL" },
    { 26, "WinFax", "WinFax", "fxs;fxr;fxd;fxm", "fx*", 3, "LFWFX10N.DLL;LFFAX10N.DLL" },
    { 27, "Microsoft Fax format", "AWD", "awd;dcx", nullptr, 3, "LFAWD10N.DLL;AWVIEW32.DLL" },
    { 28, "Microsoft Paint", "MSP", "msp", nullptr, 2, "LFMSP10N.DLL" },
    { 29, "MacPaint", "MAC", "mac;pntg", "mac", 2, "LFMAC10N.DLL" },
    { 30, "GEM Image", "IMG", "img;gem", nullptr, 2, "LFIMG10N.DLL" },
    { 31, "Video for Windows", "AVI", "avi", nullptr, 2, "LFAVI10N.DLL" },
    { 512, "Minolta Digital Camera", "MDC", "mdc", nullptr, 1, "" },
    { 516, "Canon Digital Camera RAW", "CRW", "crw", nullptr, 1, "" },
    { 513, "Ecchi ECC/PNG", "ECC", "ecc", nullptr, 2, "LFPNG10N.DLL" },
    { 514, "Movie", "Movie", "mpeg;mpg;mpe;mpv;qt;ivf;asf;asx;wm;wmv;wvx;mp4;mov;m4v;3gp;mkv;webm", nullptr, 1, "" },
    { 517, "Minolta Digital Camera RAW", "MRW", "mrw", nullptr, 1, "" },
    { 518, "Nikon Digital Camera RAW", "NEF", "nef", nullptr, 1, "" },
    { 519, "Portable Bitmap Utilities", "PPM/PGM", "ppm;pgm;pbm;pnm", nullptr, 2, "" },
    { 520, "Sony Digital Camera RAW", "SRF", "srf", nullptr, 1, "" },
    { 521, "Canon EOS 350D RAW", "CR2", "cr2", nullptr, 1, "" },
    { 522, "FUJIFILM Digital Camera RAW", "RAF", "raf", nullptr, 1, "" },
    { 523, "High Efficiency Image File Format", "HEIF", "heic;heif;hif", "heic;heif;hif", 0, "" },
    { 524, "AV1 Image File Format", "AVIF", "avif", "avif", 0, "" },
    { 525, "WebP", "WebP", "webp", nullptr, 0, "" },
    { 526, "JPEG XL", "JXL", "jxl", nullptr, 0, "" },
};

// Shared by codes 3 and 87, the uncompressed and the PackBits RGB rows, so a change here alters
// what both of them offer.
const ULONGLONG kTiffRgb = Depths({1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32});

// code, group, sub-format name, default extension, flags, savable depths, kind
const FormatCodeRow kCodes[] = {
    { 6, 0, "Uncompressed", nullptr, 0x00, Depths({1, 4, 8, 16, 24, 32}), 0 },
    { 84, 0, "RLE compression", nullptr, 0x00, Depths({4, 8}), 0 },
    { 10, 1, "YUV 4:4:4/4:0:0 color space", nullptr, 0x1D, Depths({8, 24}), 2 },
    { 23, 1, "YUV 4:2:2 color space", nullptr, 0x1D, Depths({24}), 2 },
    { 21, 1, "YUV 4:1:1 color space", nullptr, 0x1D, Depths({24}), 2 },
    { 2, 2, nullptr, nullptr, 0x40, kNone, 0 },
    { 1, 3, nullptr, nullptr, 0x60, Depths({1, 4, 8, 24}), 0 },
    { 4, 4, nullptr, nullptr, 0x00, Depths({8, 16, 24, 32}), 0 },
    { 75, 5, nullptr, nullptr, 0x00, Depths({1, 4, 8, 24}), 0 },
    { 3, 6, "No compression and RGB color space", nullptr, 0x40, kTiffRgb, 0 },
    { 85, 6, "No compression and CMYK color space", nullptr, 0x40, Depths({24, 32}), 0 },
    { 93, 6, "No compression and YCbCr color space", nullptr, 0x40, Depths({24}), 0 },
    { 87, 6, "PackBits compression and RGB color space", nullptr, 0x40, kTiffRgb, 0 },
    { 88, 6, "PackBits compression and CMYK color space", nullptr, 0x40, Depths({24, 32}), 0 },
    { 95, 6, "PackBits compression and YCbCr color space", nullptr, 0x40, Depths({24}), 0 },
    { 17, 6, "LZW compression and RGB color space", nullptr, 0x40, kNone, 0 },
    { 86, 6, "LZW compression and CMYK color space", nullptr, 0x40, kNone, 0 },
    { 94, 6, "LZW compression and YCbCr color space", nullptr, 0x40, kNone, 0 },
    { 25, 6, "CCITT compression", nullptr, 0x60, Depths({1}), 0 },
    { 27, 6, "CCITT compression, group 3, 1 dimension", nullptr, 0x60, Depths({1}), 0 },
    { 28, 6, "CCITT compression, group 3, 2 dimensions", nullptr, 0x60, Depths({1}), 0 },
    { 29, 6, "CCITT compression, group 4", nullptr, 0x60, Depths({1}), 0 },
    { 11, 7, "YUV 4:4:4/4:0:0 color space", nullptr, 0x51, Depths({8, 24}), 1 },
    { 24, 7, "YUV 4:2:2 color space", nullptr, 0x51, Depths({24}), 1 },
    { 22, 7, "YUV 4:1:1 color space", nullptr, 0x51, Depths({24}), 1 },
    { 5, 8, "LEAD Proprietary, CMP", nullptr, 0x1F, Depths({8, 24}), 1 },
    { 20, 8, "LEAD Proprietary, LEAD", nullptr, 0x00, kNone, 1 },
    { 30, 8, "LEAD format lossless", nullptr, 0x00, kNone, 0 },
    { 65, 8, "LEAD format lossless, CMP", nullptr, 0x00, kNone, 0 },
    { 26, 8, "LEAD 1-bit compressed", nullptr, 0x00, Depths({1}), 0 },
    { 31, 8, "Old LEAD 1-bit compressed", nullptr, 0x00, kNone, 0 },
    { 96, 17, "Containing a TIFF image, no compression and RGB color space", "tif", 0x04, Depths({24}), 0 },
    { 97, 17, "Containing a TIFF image, no compression and YCbCr color space", "tif", 0x04, Depths({24}), 0 },
    { 98, 17, "Containing a JPEG 4:2:2 compressed image", "jpg", 0x05, Depths({24}), 2 },
    { 101, 17, "Containing a JPEG 4:1:1 compressed image, v.2.0", "jpg", 0x05, Depths({24}), 2 },
    { 76, 9, nullptr, nullptr, 0x00, Depths({1, 8, 24}), 0 },
    { 55, 10, nullptr, nullptr, 0x00, Depths({1, 4, 8, 24, 32}), 0 },
    { 14, 11, "Version 1.x", nullptr, 0x00, Depths({1, 4, 8, 24}), 0 },
    { 74, 11, "Version 2.x", nullptr, 0x00, Depths({1, 4, 8, 24}), 0 },
    { 56, 12, nullptr, nullptr, 0x00, Depths({1, 4, 8, 24}), 0 },
    { 54, 13, nullptr, nullptr, 0x00, Depths({1, 4, 8}), 0 },
    { 8196, 13, "Vectored", nullptr, 0x00, kNone, 3 },
    { 8199, 13, "Version 2", nullptr, 0x00, kNone, 0 },
    { 8200, 13, "Vectored, version 2", nullptr, 0x00, kNone, 3 },
    { 80, 14, "No compression", nullptr, 0x50, Depths({8, 24}), 0 },
    { 81, 14, "Compressed with the single color method", nullptr, 0x50, Depths({8, 24}), 0 },
    { 82, 14, "Compressed with JPEG, using the default Q factor", nullptr, 0x50, Depths({8, 24}), 1 },
    { 83, 14, "Compressed with JPEG, using a specified Q factor", nullptr, 0x51, Depths({8, 24}), 1 },
    { 57, 15, nullptr, nullptr, 0x00, kNone, 0 },
    { 89, 16, "DICOM grayscale", nullptr, 0x40, kNone, 0 },
    { 90, 16, "DICOM color (RGB)", nullptr, 0x00, kNone, 0 },
    { 15, 18, nullptr, nullptr, 0x00, Depths({8, 24}), 3 },
    { 116, 32, nullptr, nullptr, 0x00, Depths({24}), 3 },
    { 16, 19, "PostScript Raster", nullptr, 0x10, Depths({8}), 3 },
    { 63, 19, "With an embedded TIFF file", nullptr, 0x00, kNone, 3 },
    { 64, 19, "With an embedded WMF file", nullptr, 0x00, kNone, 3 },
    { 91, 20, nullptr, nullptr, 0x00, Depths({1, 4, 8}), 0 },
    { 8197, 20, nullptr, nullptr, 0x00, kNone, 0 },
    { 92, 21, nullptr, nullptr, 0x00, Depths({1}), 0 },
    { 8201, 21, nullptr, nullptr, 0x00, kNone, 0 },
    { 62, 22, nullptr, nullptr, 0x00, kNone, 0 },
    { 50, 23, nullptr, nullptr, 0x20, Depths({1}), 0 },
    { 71, 24, "CCITT compression, group 3, 1 dimension", nullptr, 0x20, Depths({1}), 0 },
    { 72, 24, "CCITT compression, group 3, 2 dimensions", nullptr, 0x20, Depths({1}), 0 },
    { 73, 24, "CCITT compression, group 4", nullptr, 0x20, Depths({1}), 0 },
    { 77, 24, "CCITT compression, group 3, 1 dimension, without MO:DCA wrapper", nullptr, 0x20, Depths({1}), 0 },
    { 78, 24, "CCITT compression, group 3, 2 dimensions, without MO:DCA wrapper", nullptr, 0x20, Depths({1}), 0 },
    { 79, 24, "CCITT compression, group 4, without MO:DCA wrapper", nullptr, 0x20, Depths({1}), 0 },
    { 66, 25, "CCITT compression, group 3, 1 dimension", nullptr, 0x20, Depths({1}), 0 },
    { 67, 25, "CCITT compression, group 3, 2 dimensions", nullptr, 0x20, Depths({1}), 0 },
    { 68, 25, "CCITT compression, group 4", nullptr, 0x20, Depths({1}), 0 },
    { 70, 26, "CCITT compression, group 4", nullptr, 0xE0, Depths({1}), 0 },
    { 69, 26, "CCITT compression, group 3, 1 dimension", nullptr, 0xE0, Depths({1}), 0 },
    { 99, 27, nullptr, nullptr, 0xE0, Depths({1}), 0 },
    { 53, 28, nullptr, nullptr, 0x20, Depths({1}), 0 },
    { 51, 29, nullptr, nullptr, 0x20, Depths({1}), 3 },
    { 52, 30, nullptr, nullptr, 0x20, Depths({1}), 0 },
    { 59, 31, nullptr, nullptr, 0x40, kNone, 0 },
    { 8192, 512, nullptr, nullptr, 0x00, kNone, 0 },
    { 8207, 519, nullptr, nullptr, 0x00, kNone, 0 },
    { 8208, 520, nullptr, nullptr, 0x00, kNone, 0 },
    { 8209, 521, nullptr, nullptr, 0x00, kNone, 0 },
    { 8210, 522, nullptr, nullptr, 0x00, kNone, 0 },
    { 8211, 523, nullptr, nullptr, 0x01, Depths({24, 32}), 1 },
    { 8212, 524, nullptr, nullptr, 0x01, Depths({24, 32}), 1 },
    { 8213, 525, "Lossy", nullptr, 0x01, Depths({24, 32}), 1 },
    { 8214, 525, "Lossless", nullptr, 0x00, Depths({24, 32}), 0 },
    { 8215, 526, nullptr, nullptr, 0x01, Depths({24, 32}), 1 },
    { 8204, 516, nullptr, nullptr, 0x00, kNone, 0 },
    { 8193, 513, nullptr, nullptr, 0x00, kNone, 0 },
    { 8202, 515, nullptr, nullptr, 0x00, kNone, 0 },
    { 8203, 4, "Special", nullptr, 0x00, kNone, 0 },
    { 8194, 514, nullptr, nullptr, 0x00, kNone, 0 },
    { 8205, 517, nullptr, nullptr, 0x00, kNone, 0 },
    { 8206, 518, nullptr, nullptr, 0x00, kNone, 0 },
};
// clang-format on

static_assert(sizeof(kGroups) / sizeof(kGroups[0]) == 48);
// The two counts have to be changed together with their tables; a row dropped or doubled by
// accident then stops the build.
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 95);

// Cuts a semicolon list into its items in their order. A null list gives no items, and empty items
// are dropped, so "jpg;;png" gives two.
std::vector<CString> SplitList(const char* list)
{
    std::vector<CString> items;
    if (!list)
        return items;
    const char* start = list;
    for (const char* p = list;; ++p) {
        // The terminator counts as a separator too, so the last item is stored before the loop
        // ends.
        if (*p == ';' || *p == '\0') {
            if (p > start)
                items.emplace_back(start, static_cast<int>(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return items;
}

// A group is offered when its class is 0 to 2 and its modules pointer is set. Only the pointer is
// tested, not the text behind it. The extension table and both dialog filters go through this
// test, so they agree on which groups exist.
bool IsListedGroup(const FormatGroupRow& group)
{
    return group.formatClass <= 2 && group.modules != nullptr;
}

// Two rows hold movies: 514 for the general group and 31 for AVI. Both get kind 2 in the extension
// table and stay out of the pattern list for all images.
bool IsMovieGroup(DWORD id)
{
    return id == 514 || id == 31;
}

// Packs an extension of up to four characters into one number, first character in the lowest byte:
// "bmp" gives 0x00706D62. A longer extension gives 0, which means that it has to be compared as
// text. The key depends on case, so callers pass lower case.
DWORD ExtensionKey(const char* extension)
{
    const size_t length = std::strlen(extension);
    if (length > 4)
        return 0;
    // The zero bytes pad short extensions, so "ps" and "psd" get different keys. Unsigned bytes
    // keep characters above 0x7F from spreading their sign into the higher bits.
    BYTE bytes[4] = {};
    std::memcpy(bytes, extension, length);
    // The fourth byte is widened before its shift, because a value of 0x80 or more moved up by 24
    // would run into the sign bit of an int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// Copies at most size - 1 characters and cuts the rest, so a size of 16 holds 15 characters and
// the terminator. strncpy adds no terminator when it cuts; the zero fill before it supplies one.
// size must be at least 1.
void FormatTablesCopyText(char* target, size_t size, const char* text)
{
    std::memset(target, 0, size);
    std::strncpy(target, text, size - 1);
}

// Works on a copy, so the caller's text keeps its case. The extensions in kGroups are lower case,
// and both lookups and registry names are brought to that form here.
CString Lower(LPCTSTR text)
{
    CString copy(text);
    copy.MakeLower();
    return copy;
}

// The process-wide file-type table; `lock` is shared by lookups and taken alone by a rebuild
// only to swap in the new entries.
struct FileTypeTable {
    std::shared_mutex lock;
    // Empty until the first RebuildFileTypeTable, so lookups made before it find nothing. Built-in
    // extensions come first, in group order, followed by those known from the settings alone.
    std::vector<ExtensionEntry> entries;
    // The saved ScanAllExtensions value. When it is non-zero, GetImageTypeName accepts extensions
    // that have no entry.
    DWORD scanAll = 0;
};

// The table is built on the first call, which C++ makes safe between threads, so it does not
// depend on the order in which other static objects are set up.
FileTypeTable& TheFileTypeTable()
{
    static FileTypeTable table;
    return table;
}

// Finds the first entry for an extension given without its dot, in any case. The entry is copied
// out while the lock is held, since a reference into the vector could dangle after the next
// rebuild. On a miss, entry is left as it was.
bool LookupFileType(LPCTSTR extension, ExtensionEntry* entry, DWORD* scanAll)
{
    CString lower = Lower(extension);
    FileTypeTable& table = TheFileTypeTable();
    std::shared_lock guard(table.lock);
    // Set before any early return, so the caller gets the flag for an empty or unknown extension
    // too, and from the same rebuild as the entries searched.
    if (scanAll)
        *scanAll = table.scanAll;
    if (lower.IsEmpty())
        return false;
    // Extensions of up to four characters compare as one number; longer ones have no key and
    // compare as text. "webp" goes by key, a five-letter extension from the settings by text.
    const bool byText = lower.GetLength() > 4;
    const DWORD key = byText ? 0 : ExtensionKey(lower);
    for (const ExtensionEntry& candidate : table.entries) {
        // Entries with long extensions carry key 0, and the second test keeps them out of the
        // comparison by key.
        const bool match = byText ? std::strcmp(candidate.extension, lower) == 0
                                  : candidate.key == key && candidate.key != 0;
        if (match) {
            if (entry)
                *entry = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

// The count is optional. The rows are static constants, so pointers to them stay valid for the
// whole run and can be kept.
const FormatGroupRow* GetFormatGroupTable(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kGroups));
    return kGroups;
}

const FormatCodeRow* GetFormatCodeTable(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kCodes));
    return kCodes;
}

// Searches by id because ids are not positions: id 0 is the second row and id 1 the first. An
// unknown id gives null.
const FormatGroupRow* FindFormatGroupRow(DWORD groupId)
{
    for (const FormatGroupRow& row : kGroups) {
        if (row.id == groupId)
            return &row;
    }
    return nullptr;
}

// Codes are not positions either, and an unknown code gives null, which IsWritableCodeRow accepts
// as input.
const FormatCodeRow* FindFormatCodeRow(DWORD code)
{
    for (const FormatCodeRow& row : kCodes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Goes by the table's depths alone and does not ask the kit. Group 0 gives code 6, while group 2
// has no savable depths and gives null.
const FormatCodeRow* FindFirstSavableCodeRow(DWORD groupId)
{
    for (const FormatCodeRow& row : kCodes) {
        if (row.group == groupId && row.depths != 0)
            return &row;
    }
    return nullptr;
}

// Needs both sides to agree: the table must list depths and the kit must be able to write the
// code. A null row counts as not writable, so a lookup result can be passed in unchecked.
BOOL IsWritableCodeRow(const FormatCodeRow* row)
{
    return row && row->depths != 0 && KitIsSaveFormat(int(row->code));
}

// Passes over rows that the kit refuses, so it can return a later row than
// FindFirstSavableCodeRow. For group 1 it tries 10, 23 and 21, in that order.
const FormatCodeRow* FindFirstWritableCodeRow(DWORD groupId)
{
    for (const FormatCodeRow& row : kCodes) {
        if (row.group == groupId && IsWritableCodeRow(&row))
            return &row;
    }
    return nullptr;
}

// Reads one subkey per extension and files its values under the name in lower case, the form the
// extension table uses. The map and the flag are reset first, so if the key cannot be opened the
// caller gets an empty map and 0, not old contents.
void ReadFileTypeSettingsMap(std::map<CString, FileTypeSettings>& map, DWORD* scanAll)
{
    map.clear();
    if (scanAll)
        *scanAll = 0;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD scan = 0;
    // Read into a separate variable, so a missing value leaves the flag at the 0 set above.
    if (scanAll && RegQueryDword(key, "ScanAllExtensions", &scan) == ERROR_SUCCESS)
        *scanAll = scan;
    for (DWORD index = 0;; ++index) {
        char name[MAX_PATH] = {};
        // The call takes the buffer size in and puts the name's length out through the same
        // variable, so it has to be set again for each subkey.
        DWORD length = sizeof(name);
        // Any result but success ends the loop, both the normal end of the subkeys and an error;
        // what was read until then is kept.
        if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        // A fresh record for each subkey, so values of the previous extension cannot carry over to
        // one that lacks them.
        FileTypeSettings settings;
        RegReadDword(key, name, "RegisterAction", &settings.registerAction);
        RegReadDword(key, name, "Kind", &settings.kind);
        RegReadDword(key, name, "Disabled", &settings.disabled);
        RegReadString(key, name, "Type", settings.type);
        RegReadString(key, name, "Description", settings.description);
        map[Lower(name)] = settings;
    }
    RegCloseKey(key);
}

// Built once, on the first call, and not changed afterwards; it holds the defaults that each
// rebuild starts from.
const std::vector<ExtensionEntry>& GetExtensionTable()
{
    static const std::vector<ExtensionEntry> table = [] {
        std::vector<ExtensionEntry> entries;
        std::set<std::string> seen;
        for (const FormatGroupRow& group : kGroups) {
            if (!IsListedGroup(group))
                continue;
            for (const CString& extension : SplitList(group.extensions)) {
                // The first listed group that names an extension keeps it, so row order in kGroups
                // matters. "jpg" goes to JPEG, "tif" to Exif because that row stands before TIFF,
                // and "ico" to the icon group, not to OS/2 bitmap.
                if (!seen.insert(extension.StdString()).second)
                    continue;
                ExtensionEntry entry = {};
                entry.key = ExtensionKey(extension);
                FormatTablesCopyText(entry.extension, sizeof(entry.extension), extension);
                FormatTablesCopyText(entry.typeName, sizeof(entry.typeName), group.shortName);
                // Kind 2 is what GetMovieTypeName looks for; the saved settings can replace it
                // later.
                entry.kind = IsMovieGroup(group.id) ? 2 : 0;
                entry.disabled = 0;
                // Points into the static group table, so copies of the entry stay valid after the
                // file-type table is replaced.
                entry.group = &group;
                entries.push_back(entry);
            }
        }
        return entries;
    }();
    return table;
}

// Merges the saved settings over the built-in extensions and publishes the result in one step. The
// registry is read and the new vector built before the lock is taken, so lookups go on with the
// old table meanwhile.
void RebuildFileTypeTable()
{
    std::map<CString, FileTypeSettings> settings;
    DWORD scanAll = 0;
    ReadFileTypeSettingsMap(settings, &scanAll);

    // A copy, so the defaults stay intact: an extension whose saved settings are gone returns to
    // its built-in kind at the next rebuild.
    std::vector<ExtensionEntry> entries = GetExtensionTable();
    for (ExtensionEntry& entry : entries) {
        auto found = settings.find(CString(entry.extension));
        if (found == settings.end())
            continue;
        // Saved values replace kind and disabled; the type name and the group stay the built-in
        // ones.
        entry.kind = found->second.kind;
        entry.disabled = found->second.disabled;
        // Taking out each match leaves in the map just the extensions that no built-in entry
        // covers, which the next loop adds.
        settings.erase(found);
    }
    for (const auto& [extension, saved] : settings) {
        // Names of 16 characters or more are left out, while one of 15 still passes.
        if (extension.GetLength() >= 16 || extension.IsEmpty())
            continue;
        // The group pointer stays null for an extension that comes from the settings alone, so
        // users of an entry must test it before following it.
        ExtensionEntry entry = {};
        entry.key = ExtensionKey(extension);
        FormatTablesCopyText(entry.extension, sizeof(entry.extension), extension);
        FormatTablesCopyText(entry.typeName, sizeof(entry.typeName), saved.type);
        entry.kind = saved.kind;
        entry.disabled = saved.disabled;
        entries.push_back(entry);
    }

    FileTypeTable& table = TheFileTypeTable();
    // Waits for running lookups to finish. The swap moves no entries, and because the guard is
    // destroyed before the local vector, the old entries are freed after the lock is released.
    std::unique_lock guard(table.lock);
    table.entries.swap(entries);
    table.scanAll = scanAll;
}

// Reports a disabled type as found as well; a caller that cares has to look at the entry's
// disabled field. A null extension gives 0.
int FindFileType(LPCTSTR extension, ExtensionEntry* entry)
{
    if (!extension)
        return 0;
    return LookupFileType(extension, entry, nullptr) ? 1 : 0;
}

// Tells whether files with this extension are to be taken and, when name is given, writes the type
// name. name must have room for 16 characters. The kind is not tested, so an enabled movie
// extension gives 1 too.
int GetImageTypeName(LPCTSTR extension, char* name)
{
    // Cleared first, so each return of 0 leaves an empty name behind.
    if (name)
        name[0] = '\0';
    if (!extension)
        return 0;
    ExtensionEntry entry;
    DWORD scanAll = 0;
    if (LookupFileType(extension, &entry, &scanAll)) {
        // Tested before the scan-all flag: a type that was switched off stays out even when
        // unknown extensions are accepted.
        if (entry.disabled)
            return 0;
        if (name)
            FormatTablesCopyText(name, 16, entry.typeName);
        return 1;
    }
    // Without an entry the extension counts only while scan-all is on, and an empty extension is
    // refused even then.
    if (!scanAll || !*extension)
        return 0;
    if (name) {
        // An unknown extension serves as its own type name in upper case: "xyz" becomes "XYZ", cut
        // at 15 characters.
        CString upper(extension);
        upper.MakeUpper();
        FormatTablesCopyText(name, 16, upper);
    }
    return 1;
}

// Needs an enabled entry of kind 2; the scan-all flag plays no part. As the kind can come from the
// settings, any extension there can be made a movie type or stop being one. name needs room for 16
// characters.
int GetMovieTypeName(LPCTSTR extension, char* name)
{
    if (name)
        name[0] = '\0';
    if (!extension)
        return 0;
    ExtensionEntry entry;
    if (!LookupFileType(extension, &entry, nullptr) || entry.disabled || entry.kind != 2)
        return 0;
    if (name)
        FormatTablesCopyText(name, 16, entry.typeName);
    return 1;
}

// The list keeps ownership of the entry, so the pointer must not be deleted and is good only while
// the list holds it. A group without an entry gives null.
CSaveFormatEntry* CSaveFormatList::FindGroup(DWORD groupId) const
{
    for (const auto& entry : m_entries) {
        if (entry->group && entry->group->id == groupId)
            return entry.get();
    }
    return nullptr;
}

namespace {

// Joins extensions into dialog patterns: bmp and dib give "*.bmp;*.dib". An empty array gives an
// empty string.
CString PatternsOf(const CStringArray& extensions)
{
    CString patterns;
    for (INT_PTR i = 0; i < extensions.GetSize(); ++i) {
        if (i)
            patterns += ';';
        patterns += "*." + extensions[i];
    }
    return patterns;
}

// Compares exactly, case included, which suits the lower-case extensions of the tables.
bool Contains(const CStringArray& list, const CString& item)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        if (list[i] == item)
            return true;
    }
    return false;
}

} // namespace

// Builds "name|patterns|" pairs: all image formats, then one pair per listed group, then all
// files. It works from the group table alone, so extensions added through the settings get no pair
// of their own. It returns 1 in every case.
int BuildOpenFilter(CString& filter)
{
    struct Entry {
        CString name;
        CStringArray extensions;
    };
    std::vector<Entry> entries;
    // An index and not a pointer, since adding further entries can move the vector's contents.
    int bitmapEntry = -1;
    CString all;
    // Holds the patterns and extensions already in the common list. They are compared as plain
    // text, so "jp*" is not seen as covering "jpg".
    std::set<std::string> seen;
    auto appendAll = [&](const CString& item) {
        if (!all.IsEmpty())
            all += ';';
        all += "*." + item;
    };

    // The list holds at most MAX_PATH characters. The groups' own patterns are always listed
    // (today's photo formats among them); the extensions of groups without patterns fill what
    // room the patterns of the groups after them leave.
    int reserved = 0;
    // Each pattern costs its length plus 3, for "*." and the semicolon, so "jp*" takes 6. Patterns
    // that occur in two groups are counted twice, which errs on the side of too much reserved. The
    // loop below gives back each group's share when it reaches the group; otherwise its patterns
    // would be counted both as reserved and as written.
    for (const FormatGroupRow& group : kGroups)
        if (IsListedGroup(group) && !IsMovieGroup(group.id))
            for (const CString& pattern : SplitList(group.patterns))
                reserved += pattern.GetLength() + 3;

    for (const FormatGroupRow& group : kGroups) {
        if (!IsListedGroup(group))
            continue;
        const std::vector<CString> extensions = SplitList(group.extensions);
        if (!IsMovieGroup(group.id))
            for (const CString& pattern : SplitList(group.patterns))
                reserved -= pattern.GetLength() + 3;
        Entry* entry = nullptr;
        bool shared = false;
        // The Windows and OS/2 bitmap groups share one dialog entry, which ends up with bmp, dib,
        // rle, ico and ptr.
        if (group.id == 0 || group.id == 11) {
            shared = true;
            if (bitmapEntry < 0) {
                bitmapEntry = static_cast<int>(entries.size());
                entries.push_back({ "Bitmap file", {} });
            }
            // This pointer is used within the current pass only; the next push_back could leave it
            // dangling.
            entry = &entries[bitmapEntry];
        } else {
            entries.push_back({ group.longName, {} });
            entry = &entries.back();
        }
        for (const CString& extension : extensions) {
            if (shared && Contains(entry->extensions, extension))
                continue;
            entry->extensions.Add(extension);
        }

        // Movies keep the entry made above but add nothing to the list of all images.
        if (IsMovieGroup(group.id))
            continue;
        if (group.patterns) {
            for (const CString& pattern : SplitList(group.patterns)) {
                // Patterns repeated by a later group, such as "tif*" in Exif and TIFF, are written
                // once.
                if (seen.insert(pattern.StdString()).second)
                    appendAll(pattern);
            }
        } else {
            for (const CString& extension : extensions) {
                if (seen.count(extension.StdString()))
                    continue;
                // An extension that does not fit is passed over without ending the loop, so a
                // shorter one may still get in. It remains selectable through its own group's
                // entry.
                if (all.GetLength() + extension.GetLength() + 3 + reserved > MAX_PATH)
                    continue;
                // Marked only once it is certain to be written, so one that found no room is not
                // taken for listed.
                seen.insert(extension.StdString());
                appendAll(extension);
            }
        }
    }

    filter.Empty();
    if (!all.IsEmpty())
        filter = "All images formats|" + all + "|";
    for (const Entry& entry : entries) {
        const CString patterns = PatternsOf(entry.extensions);
        filter += entry.name + " (" + patterns + ")|" + patterns + "|";
    }
    filter += "All files (*.*)|*.*|";
    return 1;
}

// Builds the save dialog's filter and, in the same order, the list of entries behind it. filter is
// emptied here but list is not, so pass an empty list if positions in the two are to match. codes
// is an array ended by 0 that limits the choice; null allows every code. The result is 1 even when
// nothing qualifies.
int BuildSaveFormatList(
    CString& filter, CSaveFormatList& list, BOOL multiPageOnly, const DWORD* codes)
{
    // An array that starts with its ending 0 allows no code at all, unlike a null pointer.
    auto listed = [codes](DWORD code) {
        if (!codes)
            return true;
        for (const DWORD* p = codes; *p; ++p) {
            if (*p == code)
                return true;
        }
        return false;
    };

    filter.Empty();
    for (const FormatGroupRow& group : kGroups) {
        if (!IsListedGroup(group))
            continue;
        // Created at the first code that passes the tests, so a group with none gets neither a
        // filter pair nor a list entry.
        std::unique_ptr<CSaveFormatEntry> entry;
        for (const FormatCodeRow& row : kCodes) {
            // Only what the kit writes is offered: a format it cannot write would fail at
            // the save, with nothing written.
            if (row.group != group.id || !IsWritableCodeRow(&row))
                continue;
            if (multiPageOnly && !(row.flags & kFormatMultiPage))
                continue;
            if (!listed(row.code))
                continue;
            if (!entry) {
                entry = std::make_unique<CSaveFormatEntry>();
                entry->name = group.longName;
                entry->group = &group;
                // Only the group's first extension is offered for saving: JPEG shows "*.jpg" and
                // not its other spellings.
                const std::vector<CString> extensions = SplitList(group.extensions);
                if (!extensions.empty())
                    entry->extensions.Add(extensions.front());
            }
            // Some codes bring their own extension. Exif starts with jpg, and its TIFF codes 96
            // and 97 add tif, giving "*.jpg;*.tif" when the kit writes one of them; jpg from codes
            // 98 and 101 is already there.
            if (row.extension && !Contains(entry->extensions, row.extension))
                entry->extensions.Add(row.extension);
        }
        if (!entry)
            continue;
        const CString patterns = PatternsOf(entry->extensions);
        filter += entry->name + " (" + patterns + ")|" + patterns + "|";
        // Hands ownership to the list and leaves entry null, so the filter text has to be made
        // before this.
        list.Add(std::move(entry));
    }
    return 1;
}
