// imagefile/image_file_descriptor.cpp
//
// The decision table. Rows are tried in order and the first that matches decides, so their
// order is their priority:
//   1. a signature refined by the name: containers whose maker format only the extension
//      tells (raw files in TIFF, ECC files that are plain PNG, the own PPM/PGM and icon
//      readers for files named so);
//   2. a signature alone, the strong ones (several fixed bytes);
//   3. the extension alone, for formats without a signature of their own;
//   4. the kit's weak signatures (PCX, ICO and PNM files under other names);
//   5. the kit for everything else (TGA has no signature; an unknown file gets its error).
// Only the first 64 KiB are read to decide: the kit's information reads no more for a photo,
// so deciding costs no read that the information would not make anyway.
#include "imagefile/image_file_descriptor.h"

#include "core/path_functions.h"
#include "imagefile/file_extension.h"
#include "imagefile/format_tables.h"

#include <cstring>

namespace {

thread_local ImageFileDescriptor* t_openedImageFile = nullptr;

constexpr size_t kDecisionBytes = size_t(64) << 10;

bool MagicAt(const BYTE* d, size_t n, const char* magic, size_t length, size_t at = 0)
{
    return n >= at + length && std::memcmp(d + at, magic, length) == 0;
}

// Classic TIFF and BigTIFF.
bool IsTiffSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "II*\0", 4) || MagicAt(d, n, "MM\0*", 4) || MagicAt(d, n, "II+\0", 4)
        || MagicAt(d, n, "MM\0+", 4);
}
bool IsCr2Signature(const BYTE* d, size_t n)
{
    return IsTiffSignature(d, n) && MagicAt(d, n, "CR", 2, 8);
}
bool IsJpegSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "\xFF\xD8\xFF", 3);
}
bool IsPngSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "\x89PNG\r\n\x1A\n", 8);
}
bool IsGifSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "GIF87a", 6) || MagicAt(d, n, "GIF89a", 6);
}
bool IsBmpSignature(const BYTE* d, size_t n)
{
    return KitSniffFormat(d, n) == KIT_FMT_BMP;
}
bool IsMrwSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "\0MRM", 4);
}
bool IsRafSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "FUJIFILMCCD-RAW", 15);
}
bool IsCrwSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "II\x1A\0\0\0HEAPCCDR", 14);
}
bool IsWebpSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "RIFF", 4) && MagicAt(d, n, "WEBP", 4, 8);
}
// A bare JPEG XL codestream, or the container's signature box.
bool IsJxlSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "\xFF\x0A", 2) || MagicAt(d, n, "\0\0\0\x0CJXL \r\n\x87\n", 12);
}
bool IsWpgSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "\xFFWPC", 4) && n >= 10 && d[8] == 1 && d[9] == 22;
}
bool IsEccHeader(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "ECCH", 4);
}
bool IsEccSignature(const BYTE* d, size_t n)
{
    return IsEccHeader(d, n) || IsPngSignature(d, n);
}
bool IsBinaryPnmSignature(const BYTE* d, size_t n)
{
    return MagicAt(d, n, "P5", 2) || MagicAt(d, n, "P6", 2);
}
bool IsIconSignature(const BYTE* d, size_t n)
{
    return KitSniffFormat(d, n) == KIT_FMT_WIN_ICO;
}
// HEIF and AVIF: an ftyp box whose brands name them (told apart without their library).
bool IsHeifSignature(const BYTE* d, size_t n)
{
    return KitSniffFormat(d, n) == KIT_FMT_HEIF;
}
bool IsAvifSignature(const BYTE* d, size_t n)
{
    return KitSniffFormat(d, n) == KIT_FMT_AVIF;
}
bool IsAnyKitSignature(const BYTE* d, size_t n)
{
    return KitSniffFormat(d, n) != 0;
}

// The handler row that reads a file no signature told: the first whose accept test takes
// its name (the TGA row reads nothing: TGA is the kit's).
const ImageFormatHandler* HandlerRowByName(LPCTSTR path)
{
    const ImageFormatHandler* row = FindAcceptingFormatHandler(path);
    return row && row->format != kFormatTga ? row : nullptr;
}

// Nikon files belong to the handler table alone: the kit never reads them, though they are
// TIFF files.
bool KitMayFallBack(const ImageFormatHandler* row)
{
    return !row || row->format != kFormatNef;
}

struct ImageFormatRule {
    const char* name;
    bool (*signature)(const BYTE* data, size_t size); // null: decided by the name alone
    const char* extensions; // ';'-separated with their dots; null: any name
    ImageReader reader;
    // For ImageReader::Handler: the own format whose row reads, or 0 for the row that accepts
    // the file's name.
    DWORD handlerFormat;
    // For ImageReader::Kit: the format the name tells, for bytes without a signature.
    int kitFormat = 0;
};

// clang-format off
// name               signature             extensions        reader                handler  kit
const ImageFormatRule kImageFormatRules[] = {
    // 1. signature refined by the name
    // Camera raw files are TIFF containers (or like DNG ones): the maker's row by the name.
    { "camera raw",      IsTiffSignature,      ".nef;.srf;.cr2;.crw;.raf;.mrw", ImageReader::Handler, 0 },
    { "Canon CR2",       IsCr2Signature,       nullptr,          ImageReader::Handler, kFormatCr2 },
    { "ECC",             IsEccSignature,       ".ecc",           ImageReader::Handler, kFormatEcc },
    { "PPM/PGM",         IsBinaryPnmSignature, ".ppm;.pgm;.pbm;.pnm", ImageReader::Handler, kFormatPnm },
    { "Windows icon",    IsIconSignature,      ".ico;.cur",      ImageReader::Handler, kFormatIco },
    // 2. strong signatures
    { "JPEG",            IsJpegSignature,      nullptr,          ImageReader::Kit,     0 },
    { "PNG",             IsPngSignature,       nullptr,          ImageReader::Kit,     0 },
    { "GIF",             IsGifSignature,       nullptr,          ImageReader::Gif,     0 },
    { "Minolta MRW",     IsMrwSignature,       nullptr,          ImageReader::Handler, kFormatMrw },
    { "Fuji RAF",        IsRafSignature,       nullptr,          ImageReader::Handler, kFormatRaf },
    { "Canon CRW",       IsCrwSignature,       nullptr,          ImageReader::Handler, kFormatCrw },
    { "ECC",             IsEccHeader,          nullptr,          ImageReader::Handler, kFormatEcc },
    { "WPG",             IsWpgSignature,       nullptr,          ImageReader::Handler, kFormatWpgVector },
    { "TIFF",            IsTiffSignature,      nullptr,          ImageReader::Kit,     0 },
    { "BMP",             IsBmpSignature,       nullptr,          ImageReader::Kit,     0 },
    { "HEIF",            IsHeifSignature,      nullptr,          ImageReader::Kit,     0 },
    { "AVIF",            IsAvifSignature,      nullptr,          ImageReader::Kit,     0 },
    { "WebP",            IsWebpSignature,      nullptr,          ImageReader::Kit,     0 },
    { "JPEG XL",         IsJxlSignature,       nullptr,          ImageReader::Kit,     0 },
    // 3. the name alone
    { "TGA",             nullptr,              ".tga",           ImageReader::Kit,     0 },
    { "GIF",             nullptr,              ".gif",           ImageReader::Gif,     0 },
    { "MacPaint",        nullptr,              ".mac;.pntg",     ImageReader::Kit,     0, KIT_FMT_MAC },
    { "PICT",            nullptr,              ".pct;.pic;.pict", ImageReader::Kit,    0, KIT_FMT_PCT },
    { "raw fax",         nullptr,              ".fax",           ImageReader::Kit,     0, KIT_FMT_FAX_G3_1D },
    { "GEM image",       nullptr,              ".img;.gem",      ImageReader::Kit,     0, KIT_FMT_IMG },
    // (then every other row of the handler table by its accept test: DescribeImageFile)
    // 4. the kit's weak signatures
    { "kit signature",   IsAnyKitSignature,    nullptr,          ImageReader::Kit,     0 },
};
// clang-format on

bool NameHasAnyExtension(LPCTSTR path, const char* extensions)
{
    const char* at = extensions;
    while (at && *at) {
        const char* end = std::strchr(at, ';');
        const CString one = end ? CString(at, static_cast<int>(end - at)) : CString(at);
        if (HasExtension(path, one))
            return true;
        at = end ? end + 1 : nullptr;
    }
    return false;
}

void SetDecision(ImageFileDescriptor* descriptor, const char* name, ImageReader reader,
    const ImageFormatHandler* handler, bool bySignature, bool kitFallback)
{
    descriptor->formatName = name;
    descriptor->reader = reader;
    descriptor->handler = handler;
    descriptor->bySignature = bySignature;
    descriptor->kitFallback = kitFallback;
}

} // namespace

int DescribeImageFile(LPCTSTR path, ImageFileDescriptor* descriptor)
{
    if (!descriptor)
        return -2;
    descriptor->source.Close();
    descriptor->path = path ? path : "";
    SetDecision(descriptor, "", ImageReader::None, nullptr, false, true);
    descriptor->kitFormat = 0;
    descriptor->error = 0;
    if (!path || !*path) {
        descriptor->error = KIT_ERROR_INV_FILENAME;
        return descriptor->error;
    }
    // An album is a storage file, never an image: told by its name, not opened.
    if (IsAlbumFile(path)) {
        SetDecision(descriptor, "album", ImageReader::Album, nullptr, false, false);
        return 1;
    }
    int rc = descriptor->source.Open(path);
    if (rc == KIT_SUCCESS)
        rc = descriptor->source.Ensure(kDecisionBytes);
    if (rc != KIT_SUCCESS) {
        descriptor->source.Close();
        descriptor->error = rc;
        return rc;
    }
    const BYTE* bytes = descriptor->source.Data();
    const size_t size = descriptor->source.Available();
    bool nameRowsTried = false;
    for (const ImageFormatRule& rule : kImageFormatRules) {
        // The handler table's own names come after the last name row and before the
        // kit's weak signatures.
        if (!nameRowsTried && rule.signature == IsAnyKitSignature) {
            nameRowsTried = true;
            if (const ImageFormatHandler* row = HandlerRowByName(path)) {
                const FormatCodeRow* code = FindFormatCodeRow(row->format);
                const FormatGroupRow* group = code ? FindFormatGroupRow(code->group) : nullptr;
                SetDecision(descriptor, group ? group->shortName : "own format",
                    ImageReader::Handler, row, false, KitMayFallBack(row));
                return 1;
            }
        }
        if (rule.signature && !rule.signature(bytes, size))
            continue;
        if (rule.extensions && !NameHasAnyExtension(path, rule.extensions))
            continue;
        const ImageFormatHandler* row = nullptr;
        if (rule.reader == ImageReader::Handler) {
            row = rule.handlerFormat ? FindFormatHandler(rule.handlerFormat)
                                     : HandlerRowByName(path);
            if (!row)
                continue;
        }
        SetDecision(descriptor, rule.name, rule.reader, row, rule.signature != nullptr,
            KitMayFallBack(row));
        descriptor->kitFormat = rule.kitFormat;
        return 1;
    }
    // No signature and no name the program knows: the kit tries its consistency checks
    // (TGA), and otherwise its answer is the error.
    SetDecision(descriptor, "unknown", ImageReader::Kit, nullptr, false, true);
    return 1;
}

bool DescribesFile(const ImageFileDescriptor* descriptor, LPCTSTR path)
{
    return descriptor && path && descriptor->reader != ImageReader::None
        && descriptor->path == path;
}

OpenedImageFileScope::OpenedImageFileScope(ImageFileDescriptor& file)
    : m_previous(t_openedImageFile)
{
    t_openedImageFile = &file;
}

OpenedImageFileScope::~OpenedImageFileScope()
{
    t_openedImageFile = m_previous;
}

KitFileSource* FindOpenedImageFile(LPCTSTR path)
{
    ImageFileDescriptor* file = t_openedImageFile;
    if (!file || !path || !file->source.IsOpen() || file->path != path)
        return nullptr;
    return &file->source;
}
