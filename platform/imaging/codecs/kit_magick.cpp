// platform/imaging/codecs/kit_magick.cpp
//
// The formats whose readers are ImageMagick's (MagickCore): Photoshop, Macintosh PICT,
// Photo CD, CALS raster and Windows metafiles (libwmf inside MagickCore). Each read names
// its coder, so the bytes never choose another one; a security
// policy allows reading by these coders alone (and by the ones they hand embedded pictures
// to), with no delegate programs; resource limits bound the size, memory, disk and threads of
// every read, and a deadline its time. Pictures come out as the kit's 1-bit (bilevel formats),
// 8-bit grey, 24-bit or 32-bit (with alpha) bitmaps.
//
// The bytes tell Photoshop (8BPS), Photo CD (PCD_IPI at 2048), CALS (its text header), PICT
// (a version opcode after the 512-byte header) and metafiles (placeable key or header words).
// Sun raster and raw fax have readers of the kit's own (kit_sun.cpp, kit_g3_fax.cpp).
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/codecs/magick_imports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <magick/MagickCore.h>

namespace glimmora::kit {
namespace {

struct MagickFormat {
    int format; // KIT_FMT_*
    const char* coder;
    const char* compression;
    bool bilevel; // the format holds black and white only: 1-bit bitmaps
    bool pingable; // its reader tells the size without decoding
    bool (*sniff)(const BYTE* d, size_t n); // null: read only when named
};

bool At(const BYTE* d, size_t n, size_t at, const char* magic, size_t length)
{
    return n >= at + length && std::memcmp(d + at, magic, length) == 0;
}

bool PsdSniff(const BYTE* d, size_t n)
{
    return At(d, n, 0, "8BPS", 4) && n >= 26 && d[4] == 0 && (d[5] == 1 || d[5] == 2);
}
bool PcdSniff(const BYTE* d, size_t n)
{
    return At(d, n, 2048, "PCD_IPI", 7);
}
// A portrait Photo CD picture is stored on its side: the low two bits of the image pack
// attributes (byte 0xE02) tell its turn, 1 and 3 a quarter turn. ImageMagick's decode turns
// it upright, but its description (a ping) gives the stored, landscape size.
bool PcdPortrait(const BYTE* d, size_t n)
{
    return PcdSniff(d, n) && n > 0xE02 && (d[0xE02] & 1) != 0;
}
bool CalsSniff(const BYTE* d, size_t n)
{
    return At(d, n, 0, "srcdocid:", 9) || At(d, n, 0, "rtype: 1", 8) || At(d, n, 0, "version:", 8);
}
// Version 2 (0x0011 0x02FF) or version 1 (0x1101) after the 512-byte application header,
// the picture size and its frame.
bool PictSniff(const BYTE* d, size_t n)
{
    return At(d, n, 522, "\x00\x11\x02\xFF", 4) || At(d, n, 522, "\x11\x01", 2);
}
// A placeable metafile's key, or a memory or disk metafile's header (type 1 or 2, header
// size 9 words, version 0x100 or 0x300).
bool WmfSniff(const BYTE* d, size_t n)
{
    if (At(d, n, 0, "\xD7\xCD\xC6\x9A", 4))
        return true;
    return n >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0 && d[4] == 0
        && (d[5] == 1 || d[5] == 3);
}

const MagickFormat kMagickFormats[] = {
    // format            coder   compression  bilevel pingable sniff
    { KIT_FMT_PSD, "PSD", "RLE", false, true, PsdSniff },
    { KIT_FMT_PCD, "PCD", "Photo CD", false, true, PcdSniff },
    { KIT_FMT_CALS, "CALS", "CCITT G4", true, true, CalsSniff },
    { KIT_FMT_PCT, "PICT", "PackBits", false, true, PictSniff },
    { KIT_FMT_WMF, "WMF", "Vector", false, true, WmfSniff },
};

const MagickFormat* FindMagickFormat(int format)
{
    for (const MagickFormat& f : kMagickFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

const MagickFormat* SniffMagickFormat(const BYTE* d, size_t n)
{
    for (const MagickFormat& f : kMagickFormats)
        if (f.sniff && f.sniff(d, n))
            return &f;
    return nullptr;
}

// The coders the kit asks for, and those they hand embedded pictures to (PICT and PSD hold
// JPEG; CALS goes through TIFF; the metafile reader draws through MVG).
constexpr const char* kPolicy = R"(<policymap>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read"
          pattern="{PSD,PICT,PCT,PCD,CALS,GROUP4,WMF,JPEG,TIFF,MVG,MIFF,PNG}"/>
  <policy domain="path" rights="none" pattern="@*"/>
</policymap>)";

// Started once per process: the policy first, then the limits. Reads on threads of their own
// run one at a time on one thread each: the coders' own threads would race the limits and
// the callers' threads are already many.
bool StartMagick()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (!MagickLibrary().Available())
            return;
        MagickCoreGenesis(nullptr, MagickFalse);
        ExceptionInfo* exception = AcquireExceptionInfo();
        const bool policy = SetMagickSecurityPolicy(kPolicy, exception) != MagickFalse;
        DestroyExceptionInfo(exception);
        SetMagickResourceLimit(WidthResource, MagickSizeType(kMaxSide));
        SetMagickResourceLimit(HeightResource, MagickSizeType(kMaxSide));
        SetMagickResourceLimit(AreaResource, MagickSizeType(256) << 20); // pixels
        SetMagickResourceLimit(MemoryResource, MagickSizeType(1) << 30);
        SetMagickResourceLimit(MapResource, MagickSizeType(1) << 30);
        SetMagickResourceLimit(DiskResource, MagickSizeType(2) << 30);
        SetMagickResourceLimit(ListLengthResource, 64);
        SetMagickResourceLimit(ThreadResource, 1);
        // Not the library's time limit: it counts from the first read of the process, not of
        // each read, and once passed it ends the whole process at its next read. Each read
        // has a deadline of its own instead (ReadDeadline).
        // Without its policy the library would read whatever the bytes name: not started.
        started = policy;
    });
    return started;
}

std::mutex& MagickLock()
{
    static std::mutex lock;
    return lock;
}

struct ImageOwner {
    Image* image = nullptr;
    ~ImageOwner()
    {
        if (image)
            DestroyImageList(image);
    }
};

struct ReadSetup {
    ImageInfo* info = AcquireImageInfo();
    ExceptionInfo* exception = AcquireExceptionInfo();
    ~ReadSetup()
    {
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
};

// The resolution a metafile is drawn at unless FittedDpi makes it smaller.
double RequestedDpi(const LoadRequest& req)
{
    return req.renderDpi > 0 ? double(req.renderDpi) : 96.0;
}

// The options a read of this format takes: the coder by name, the first picture, the
// resolution a drawing is made at (dpi), the stored size a Photo CD gives.
void Prepare(ReadSetup& setup, const MagickFormat& f, const LoadRequest& req, double dpi)
{
    ImageInfo* info = setup.info;
    std::snprintf(info->filename, sizeof(info->filename), "%s:", f.coder);
    std::snprintf(info->magick, sizeof(info->magick), "%s", f.coder);
    info->affirm = MagickTrue;
    // The first picture only (a Photo CD's size is chosen by the size below instead).
    if (f.format != KIT_FMT_PCD) {
        info->scene = 0;
        info->number_scenes = 1;
    }
    if (f.format == KIT_FMT_WMF) {
        char density[64];
        std::snprintf(density, sizeof(density), "%.9gx%.9g", dpi, dpi);
        CloneString(&info->density, density);
    }
    if (f.format == KIT_FMT_PCD) {
        // Scenes 1..6 are the stored sizes from 192 x 128 up; the kit's smallest size is
        // half the first.
        static const char* const kSizes[]
            = { "192x128", "192x128", "384x256", "768x512", "1536x1024", "3072x2048" };
        const int index
            = req.pcdResolution >= 1 && req.pcdResolution <= 6 ? req.pcdResolution - 1 : 3;
        CloneString(&info->size, kSizes[index]);
    }
}

LONG DpiOf(const Image* image, double resolution)
{
    if (resolution <= 0 || resolution > 100000)
        return 0;
    if (image->units == PixelsPerCentimeterResolution)
        resolution *= 2.54;
    return LONG(resolution + 0.5);
}

std::atomic<double> g_readSeconds { 120 };

// How long one read may take. The coders report their progress row by row; past the deadline
// the answer stops the coder, and the read fails rather than give part of a picture. The read
// under way is found here, not through the monitor's data pointer: a coder that reads through
// another (the Photo CD's) hands the monitor data of its own.
struct ReadDeadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;
};
ReadDeadline* g_reading = nullptr; // under MagickLock

MagickBooleanType OnReadProgress(
    const char*, const MagickOffsetType, const MagickSizeType, void*)
{
    ReadDeadline* deadline = g_reading;
    if (!deadline)
        return MagickTrue;
    if (std::chrono::steady_clock::now() >= deadline->end)
        deadline->passed = true;
    return deadline->passed ? MagickFalse : MagickTrue;
}

// Reads the picture (ping: only its description) of the bytes with the format's coder, a
// drawing at dpi.
int ReadOnce(const MagickFormat& f, const LoadRequest& req, double dpi, bool ping, ImageOwner* out)
{
    if (!StartMagick())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    std::lock_guard guard(MagickLock());
    ReadSetup setup;
    Prepare(setup, f, req, dpi);
    ReadDeadline deadline;
    deadline.end = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(g_readSeconds.load()));
    g_reading = &deadline;
    SetImageInfoProgressMonitor(setup.info, OnReadProgress, nullptr);
    out->image = ping ? PingBlob(setup.info, req.data, req.size, setup.exception)
                      : BlobToImage(setup.info, req.data, req.size, setup.exception);
    g_reading = nullptr;
    if (deadline.passed)
        return KIT_ERROR_FILE_READ;
    if (!out->image)
        return setup.exception->severity == ResourceLimitError ? KIT_ERROR_NO_MEMORY
                                                               : KIT_ERROR_FILE_FORMAT;
    // A reader that stopped early on damage still gives the rows it had: an error (not a
    // warning) means the picture is not whole.
    if (setup.exception->severity >= ErrorException)
        return KIT_ERROR_FILE_READ;
    const Image* image = out->image;
    if (image->columns == 0 || image->rows == 0 || image->columns > size_t(kMaxSide)
        || image->rows > size_t(kMaxSide))
        return KIT_ERROR_INV_RANGE;
    return KIT_SUCCESS;
}

// A metafile's size comes from its header: a placeable file's box over its units per inch.
// Writers put 0x7FFF in the box or 1 in the inch field, which makes pictures of thousands of
// inches. Those are drawn smaller, the aspect kept, so that the longer side and the area stay
// within these (the library draws at 8 bytes a pixel, and about a second a megapixel).
constexpr double kMaxMetafileSide = 8192;
constexpr double kMaxMetafilePixels = double(8 << 20);

// The resolution a metafile of columns x rows at dpi is drawn at: dpi, or the one at which it
// fits the bounds above.
double FittedDpi(double dpi, size_t columns, size_t rows)
{
    // Half a pixel under the bound: the library rounds the sides it computes up.
    const double w = double(columns), h = double(rows), side = kMaxMetafileSide - 0.5;
    double scale = std::min({ 1.0, side / w, side / h });
    if (w * h * scale * scale > kMaxMetafilePixels)
        scale = std::sqrt(kMaxMetafilePixels / (w * h));
    return dpi * scale;
}

// The library's metafile reader returns without freeing what libwmf allocated when the
// picture's size is refused (too large for the limits, or no pixels at all), while its ping
// frees it on every path. So a metafile's size is always asked first, and the drawing read
// only at a resolution whose size the limits take.
int ReadMetafile(const MagickFormat& f, const LoadRequest& req, bool ping, ImageOwner* out)
{
    const double asked = RequestedDpi(req);
    ImageOwner probe;
    int rc = ReadOnce(f, req, asked, true, &probe);
    if (rc != KIT_SUCCESS && rc != KIT_ERROR_INV_RANGE)
        return rc;
    const size_t columns = probe.image->columns, rows = probe.image->rows;
    if (columns == 0 || rows == 0)
        return KIT_ERROR_INV_RANGE;
    const double dpi = FittedDpi(asked, columns, rows);
    if (!(dpi >= 0.01))
        return KIT_ERROR_INV_RANGE;
    if (ping && dpi == asked) {
        std::swap(out->image, probe.image);
        return rc;
    }
    return ReadOnce(f, req, dpi, ping, out);
}

// Reads the picture (ping: only its description) of the bytes with the format's coder.
int ReadMagick(const MagickFormat& f, const LoadRequest& req, bool ping, ImageOwner* out)
{
    if (f.format == KIT_FMT_WMF)
        return ReadMetafile(f, req, ping, out);
    return ReadOnce(f, req, RequestedDpi(req), ping, out);
}

int DepthOf(const MagickFormat& f, const Image* image)
{
    if (f.bilevel)
        return 1;
    if (image->matte)
        return 32;
    return image->colorspace == GRAYColorspace ? 8 : 24;
}

const MagickFormat* FormatOfRequest(const BYTE* d, size_t n, int named)
{
    if (const MagickFormat* f = FindMagickFormat(named))
        return f;
    return SniffMagickFormat(d, n);
}

bool MagickSniff(const BYTE* d, size_t n)
{
    return SniffMagickFormat(d, n) != nullptr;
}

// The kit's smallest Photo CD size is half the smallest stored one.
bool HalvedPcd(const MagickFormat& f, const LoadRequest& req)
{
    return f.format == KIT_FMT_PCD && req.pcdResolution == 1;
}

int DescribeImage(
    const MagickFormat& f, const LoadRequest& req, const Image* image, KitFileInfo* info)
{
    const int shift = HalvedPcd(f, req) ? 1 : 0;
    info->Format = f.format;
    info->Width = LONG(image->columns) >> shift;
    info->Height = LONG(image->rows) >> shift;
    if (f.format == KIT_FMT_PCD && PcdPortrait(req.data, req.size) && info->Width > info->Height)
        std::swap(info->Width, info->Height);
    info->BitsPerPixel = DepthOf(f, image);
    info->Order = KIT_ORDER_BGR;
    info->XResolution = DpiOf(image, image->x_resolution);
    info->YResolution = DpiOf(image, image->y_resolution);
    info->TotalPages = 1; // the composite of a layered file, the chosen size of a Photo CD
    info->PageNumber = 1;
    if (info->BitsPerPixel <= 8)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, f.compression);
    return KIT_SUCCESS;
}

int MagickInfo(LoadRequest& req, KitFileInfo* info)
{
    const MagickFormat* f = FormatOfRequest(req.data, req.size, info->Format);
    if (!f)
        return KIT_ERROR_FILE_FORMAT;
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    ImageOwner owner;
    const int rc = ReadMagick(*f, req, f->pingable, &owner);
    return rc == KIT_SUCCESS ? DescribeImage(*f, req, owner.image, info) : rc;
}

int MagickInfoBytes(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return MagickInfo(req, info);
}

// Rows of B, G, R (and A) bytes, or of grey levels thresholded to black and white.
int CopyPixels(const MagickFormat& f, Image* image, KitBitmap* b, ExceptionInfo* exception)
{
    // Photo CD's YCC, a Photoshop file's CMYK or Lab: the pixels are exported as they are
    // stored, so they become sRGB first.
    const ColorspaceType space = image->colorspace;
    if (space != sRGBColorspace && space != RGBColorspace && space != GRAYColorspace
        && !TransformImageColorspace(image, sRGBColorspace))
        return KIT_ERROR_IMAGE_TYPE;
    const LONG w = b->Width;
    const char* map = b->BitsPerPixel == 32 ? "BGRA" : b->BitsPerPixel == 24 ? "BGR" : "I";
    const size_t channels = std::strlen(map);
    std::vector<BYTE> row(size_t(w) * channels);
    std::vector<BYTE> grey(static_cast<size_t>(w));
    for (LONG y = 0; y < b->Height; ++y) {
        if (!ExportImagePixels(
                image, 0, ssize_t(y), size_t(w), 1, map, CharPixel, row.data(), exception))
            return KIT_ERROR_FILE_READ;
        BYTE* d = RowPtr(b, y);
        if (b->BitsPerPixel == 1) {
            for (LONG x = 0; x < w; ++x)
                grey[size_t(x)] = row[size_t(x)] >= 128 ? 1 : 0;
            PackIndices(grey.data(), d, w, 1);
        } else {
            std::memcpy(d, row.data(), row.size());
        }
    }
    (void)f;
    return KIT_SUCCESS;
}

int MagickLoad(LoadRequest& req, KitBitmap* bitmap)
{
    const MagickFormat* f
        = FormatOfRequest(req.data, req.size, req.info ? req.info->Format : req.format);
    if (!f)
        return KIT_ERROR_FILE_FORMAT;
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    ImageOwner owner;
    int rc = ReadMagick(*f, req, false, &owner);
    if (rc != KIT_SUCCESS)
        return rc;
    Image* image = owner.image;
    KitFileInfo described {};
    DescribeImage(*f, req, image, &described);
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, LONG(image->columns), LONG(image->rows),
        described.BitsPerPixel, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    if (b.BitsPerPixel == 1) {
        b.Palette[0] = RGBQUAD { 0, 0, 0, 0 };
        b.Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    } else if (b.BitsPerPixel == 8) {
        FillGreyPalette(b.Palette, 256);
    }
    b.XResolution = described.XResolution;
    b.YResolution = described.YResolution;
    {
        std::lock_guard guard(MagickLock());
        ExceptionInfo* exception = AcquireExceptionInfo();
        rc = CopyPixels(*f, image, &b, exception);
        DestroyExceptionInfo(exception);
    }
    if (rc == KIT_SUCCESS && HalvedPcd(*f, req))
        rc = KitSizeBitmap(&b, described.Width, described.Height, KIT_SIZE_RESAMPLE);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

void SetMagickReadSeconds(double seconds)
{
    g_readSeconds = seconds;
}

bool IsMagickFormat(int format)
{
    return FindMagickFormat(format) != nullptr;
}

int MagickStoredSizes(const BYTE* d, size_t n, std::vector<std::pair<LONG, LONG>>* sizes)
{
    sizes->clear();
    if (!PcdSniff(d, n))
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    // The image pack attributes (byte 0xE02) tell the largest size stored: Base (768 x 512)
    // always, with 4Base and 16Base in the larger packs. The smaller sizes are always there.
    const int pack = n > 0xE02 ? (d[0xE02] >> 2) & 3 : 0;
    const int largest = pack == 0 ? 4 : pack == 1 ? 5 : 6;
    const bool portrait = PcdPortrait(d, n);
    for (int i = 1; i <= largest; ++i) {
        const LONG scale = i == 1 ? 1 : LONG(1) << (i - 2);
        const LONG wide = i == 1 ? 96 : 192 * scale, high = i == 1 ? 64 : 128 * scale;
        sizes->push_back(portrait ? std::make_pair(high, wide) : std::make_pair(wide, high));
    }
    return KIT_SUCCESS;
}

const Codec kMagickCodec
    = { "Magick", MagickSniff, MagickInfoBytes, MagickLoad, nullptr, nullptr, MagickInfo };

} // namespace glimmora::kit
