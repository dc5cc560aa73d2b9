// platform/imaging/codecs/kit_tiff.cpp
//
// TIFF through libtiff, over memory (files are read whole and written whole, so a failed
// save never touches the target). Pages are directories, chosen per call. Bilevel, grey and
// palette strips of 1, 4 or 8 bits and plain 8-bit RGB load directly at their depth; every
// other layout goes through libtiff's RGBA reader. The Orientation tag is applied, so loads
// come back upright, and the information gives the upright size.
//
// Writing: one picture per directory with the compression of the format code; appending
// adds a directory to the existing bytes; inserting, replacing and deleting pages rebuild
// the file from its decoded pages.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/codecs/tiff_imports.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>

namespace glimmora::kit {
namespace {

// --- Memory I/O ----------------------------------------------------------------------------------

struct MemoryFile {
    // A reader sets data and size and leaves out null; a writer sets out, and data and size are
    // then ignored. The buffers belong to the caller and must outlive the TIFF handle.
    const BYTE* data = nullptr; // reading
    size_t size = 0;
    std::vector<BYTE>* out = nullptr; // writing (also read back by libtiff)
    toff_t pos = 0;

    size_t Size() const { return out ? out->size() : size; }
    // Fetched anew for each access, because a write may enlarge the vector and move its storage.
    const BYTE* Bytes() const { return out ? out->data() : data; }
};

// Gives a short count at the end of the data: with 100 bytes, position 90 and a request for 20, it
// copies 10. A seek may have left the position beyond the end, so that is tested before the
// subtraction, which would otherwise wrap.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (n < 0 || f->pos >= f->Size())
        return 0;
    size_t count = std::min<size_t>(size_t(n), f->Size() - size_t(f->pos));
    std::memcpy(buf, f->Bytes() + f->pos, count);
    f->pos += count;
    return tmsize_t(count);
}

// Overwrites inside the vector and extends it at the end. Both are needed, as libtiff goes back to
// fill in offsets after later data is written. A position beyond the end leaves a gap of zeros:
// size 100, position 120 and 10 bytes give size 130.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (!f->out || n < 0)
        return -1;
    if (f->pos + size_t(n) > f->out->size())
        f->out->resize(size_t(f->pos) + size_t(n));
    std::memcpy(f->out->data() + f->pos, buf, size_t(n));
    f->pos += toff_t(n);
    return n;
}

// The offset type is unsigned, so a backward step arrives as a huge number; the signed conversion
// turns it back into a negative one. A target before the start is refused and leaves the position
// alone, one past the end is accepted.
toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    int64_t base = whence == SEEK_CUR ? int64_t(f->pos)
        : whence == SEEK_END          ? int64_t(f->Size())
                                      : 0;
    int64_t p = base + int64_t(off);
    if (p < 0)
        return toff_t(-1);
    f->pos = toff_t(p);
    return f->pos;
}

// There is nothing to release: the MemoryFile and its buffer stay with the function that opened
// them.
int CloseProc(thandle_t)
{
    return 0;
}
toff_t SizeProc(thandle_t h)
{
    return static_cast<MemoryFile*>(h)->Size();
}
// Reading maps the buffer itself: libtiff's mapped path is the better tested one (its
// unmapped path misreads the raw tiles of tiled pictures from a client stream).
int MapProc(thandle_t h, void** base, toff_t* size)
{
    auto* f = static_cast<MemoryFile*>(h);
    // A growing vector can move, so a file being written is not mapped and libtiff falls back to
    // ReadProc and WriteProc.
    if (f->out)
        return 0;
    *base = const_cast<BYTE*>(f->data);
    *size = f->size;
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) { }

// A nonzero result tells libtiff that the message is dealt with, so its global handlers stay
// silent. Callers learn of a failure through return values alone.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Opens f in the given libtiff mode, or gives null. The handle keeps the pointer to f, so f has to
// be declared before the Closer that owns the handle and is then destroyed after it.
TIFF* OpenTiff(MemoryFile* f, const char* mode)
{
    if (!TiffLibrary().Available())
        return nullptr;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    // A header can claim any size; the cap makes libtiff refuse a huge single allocation instead
    // of attempting it.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, f, ReadProc, WriteProc, SeekProc, CloseProc,
        SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return tif;
}

// Closes the handle on every way out. Closing a file in write mode can still write into the
// MemoryFile. Code that needs the finished bytes earlier calls TIFFClose itself and then clears
// tif, which prevents a second close.
struct Closer {
    TIFF* tif;
    ~Closer()
    {
        if (tif)
            TIFFClose(tif);
    }
};

// Classic TIFF (42) and BigTIFF (43, whose 64-bit offsets libtiff reads as well).
bool TiffSniff(const BYTE* d, size_t n)
{
    // The byte order mark decides which of the two version bytes holds the number. Eight bytes are
    // the length of a classic header.
    return n >= 8
        && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0)
            || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

// What the loaders need to know of one directory. The initial values remain where a tag is absent
// and libtiff has no default for it, so a Layout must be fresh for each directory.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint16_t extra = 0;
    bool straightAlpha = false; // the first extra sample is unassociated alpha
    bool tiled = false;
    bool exif = false;
    // Holds the 2-D flag by which FormatOf tells the two Group 3 formats apart.
    uint32_t t4 = 0;
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
};

// The current directory's layout; false for a picture with no area or a side the kit does not
// take.
bool ReadLayout(TIFF* tif, Layout* l)
{
    // Width and height have no default: a missing tag leaves 0, which the final test rejects.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l->bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l->spp);
    // Without the tag the sample count decides: three or more samples are taken as RGB, fewer as
    // grey with black at zero.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l->photometric))
        l->photometric = l->spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l->compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l->planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l->orientation);
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l->extra, &extraTypes);
    // The type array belongs to libtiff and goes with the directory, so the one answer needed is
    // drawn from it here.
    l->straightAlpha = l->extra > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    l->tiled = TIFFIsTiled(tif) != 0;
    uint64_t exifOffset = 0;
    l->exif = TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset) != 0;
    TIFFGetField(tif, TIFFTAG_T4OPTIONS, &l->t4);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &l->xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &l->yres);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &l->unit);
    return l->width != 0 && l->height != 0 && l->width <= uint32_t(kMaxSide)
        && l->height <= uint32_t(kMaxSide);
}

// Pictures whose packed rows can be copied into a bitmap of the same depth with the palette doing
// the rest. Two-bit samples are not among them and take the RGBA route.
bool DirectIndexed(const Layout& l)
{
    return !l.tiled && l.spp == 1 && (l.bps == 1 || l.bps == 4 || l.bps == 8)
        && (l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK
            || l.photometric == PHOTOMETRIC_PALETTE);
}

// Separate planes are excluded because one scanline would then hold a single channel, whereas
// LoadDirect expects whole pixels. Old-style JPEG is left to the RGBA reader.
bool DirectRgb(const Layout& l)
{
    return !l.tiled && l.spp == 3 && l.bps == 8 && l.photometric == PHOTOMETRIC_RGB
        && l.planar == PLANARCONFIG_CONTIG && l.compression != COMPRESSION_OJPEG;
}

// An extra sample counts as alpha whether it is straight or premultiplied, but only beside RGB or
// grey. Extra samples of palette or CMYK pictures are ignored. Grey needs at least 2 samples and
// RGB at least 4.
bool HasAlpha(const Layout& l)
{
    return l.extra > 0
        && ((l.photometric == PHOTOMETRIC_RGB && l.spp >= 4)
            || ((l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
                && l.spp >= 2));
}

// 8- and 16-bit RGB or grey strips with straight alpha. libtiff's RGBA reader would multiply
// the colours by their alpha (and a colour under alpha 0 would be lost as black); the kit's
// 32-bit pixels carry straight alpha (as PNG, BMP, TGA and ICO give it), so these rows are read
// as stored, 16-bit samples scaled to 8 bits each on its own.
bool DirectStraightAlpha(const Layout& l)
{
    return !l.tiled && (l.bps == 8 || l.bps == 16) && l.straightAlpha && HasAlpha(l)
        && l.planar == PLANARCONFIG_CONTIG && l.compression != COMPRESSION_OJPEG;
}

// n 16-bit samples at the start of line become n 8-bit samples there (v * 255 / 65535,
// rounded), in place: the k-th byte is written after the k-th sample was read.
void NarrowSamples16(BYTE* line, size_t n)
{
    // Examples: 65535 gives 255, 32768 gives 128, and 128 still rounds to 0 while 129 gives 1. The
    // largest product, 65535 * 255 + 32767, fits in 32 bits. Samples are fetched with memcpy
    // because line is a plain byte buffer.
    for (size_t i = 0; i < n; ++i) {
        uint16_t v = 0;
        std::memcpy(&v, line + 2 * i, sizeof v);
        line[i] = BYTE((uint32_t(v) * 255u + 32767u) / 65535u);
    }
}

// The depth TiffLoad will deliver, so it has to follow the same choices as LoadDirect and
// LoadRgba. DirectRgb gives 24 and DirectStraightAlpha 32 through HasAlpha.
int KitTiffNativeBits(const Layout& l)
{
    if (DirectIndexed(l))
        return l.bps;
    return HasAlpha(l) ? 32 : 24;
}

// Maps compression and colour model to a format code and sets text on every path. ReadPages keeps
// the code for rebuilding, so what is folded here is lost there: Deflate comes back as
// KIT_FMT_TIF, which CompressionFor turns into no compression.
int FormatOf(const Layout& l, const char** text)
{
    const bool cmyk = l.photometric == PHOTOMETRIC_SEPARATED;
    const bool ycc = l.photometric == PHOTOMETRIC_YCBCR;
    switch (l.compression) {
    case COMPRESSION_NONE:
        *text = "None";
        if (cmyk)
            return KIT_FMT_TIF_CMYK;
        if (ycc)
            return l.exif ? KIT_FMT_EXIF_YCC : KIT_FMT_TIF_YCC;
        return l.exif ? KIT_FMT_EXIF : KIT_FMT_TIF;
    case COMPRESSION_PACKBITS:
        *text = "PackBits";
        return cmyk ? KIT_FMT_TIF_PACK_CMYK : ycc ? KIT_FMT_TIF_PACK_YCC : KIT_FMT_TIF_PACK;
    case COMPRESSION_LZW:
        *text = "LZW";
        return cmyk ? KIT_FMT_TIFLZW_CMYK : ycc ? KIT_FMT_TIFLZW_YCC : KIT_FMT_TIFLZW;
    case COMPRESSION_CCITTRLE:
        *text = "CCITT";
        return KIT_FMT_CCITT;
    case COMPRESSION_CCITTFAX3:
        *text = "CCITT G3";
        return (l.t4 & GROUP3OPT_2DENCODING) ? KIT_FMT_CCITT_GROUP3_2DIM
                                             : KIT_FMT_CCITT_GROUP3_1DIM;
    case COMPRESSION_CCITTFAX4:
        *text = "CCITT G4";
        return KIT_FMT_CCITT_GROUP4;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        *text = "JPEG";
        return KIT_FMT_JTIF;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        *text = "Deflate";
        return KIT_FMT_TIF;
    default:
        *text = "Other";
        return KIT_FMT_TIF;
    }
}

// Without a unit (RESUNIT_NONE) the two numbers are only an aspect ratio: no resolution.
LONG Dpi(float v, uint16_t unit)
{
    // The negated comparison also catches a NaN. The upper limit keeps the conversion to LONG in
    // range. 118.11 per centimetre gives 299.9994, which the added half rounds to 300.
    if (!(v > 0) || v > 100000 || (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER))
        return 0;
    return LONG((unit == RESUNIT_CENTIMETER ? v * 2.54f : v) + 0.5f);
}

// Opens the data afresh and describes one page. Flags are added to info, so it must come in
// zeroed, as ReadPages passes it.
int TiffInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    MemoryFile f { d, n };
    Closer c { OpenTiff(&f, "r") };
    if (!c.tif)
        return KIT_ERROR_FILE_FORMAT;
    int pages = int(TIFFNumberOfDirectories(c.tif));
    // Pages count from 1, libtiff's directories from 0.
    if (page < 1 || page > pages || !TIFFSetDirectory(c.tif, tdir_t(page - 1)))
        return KIT_ERROR_PAGE_NOT_FOUND;
    Layout l;
    if (!ReadLayout(c.tif, &l))
        return KIT_ERROR_INV_RANGE;
    const char* text = "";
    info->Format = FormatOf(l, &text);
    SetCompression(info, text);
    // Orientations 5 to 8 exchange the axes, so size and resolution are exchanged together: a
    // stored 300 by 200 picture with orientation 6 is reported as 200 by 300.
    const bool turned = l.orientation >= 5 && l.orientation <= 8;
    info->Width = LONG(turned ? l.height : l.width);
    info->Height = LONG(turned ? l.width : l.height);
    info->BitsPerPixel = KitTiffNativeBits(l);
    info->Order = KIT_ORDER_BGR;
    info->XResolution = Dpi(turned ? l.yres : l.xres, l.unit);
    info->YResolution = Dpi(turned ? l.xres : l.yres, l.unit);
    // A value outside 1 to 8 has no meaning as an orientation and is reported as 0.
    info->Orientation = l.orientation >= 1 && l.orientation <= 8 ? l.orientation : 0;
    if (l.spp == 1 && l.photometric != PHOTOMETRIC_PALETTE)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    if (HasAlpha(l))
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    info->TotalPages = pages;
    info->PageNumber = page;
    return KIT_SUCCESS;
}

// Reads scanlines straight into a bitmap of the matching depth, for layouts that pass one of the
// three Direct tests. An error can leave b allocated: the caller has to hand in a zeroed bitmap
// and free it on failure, as TiffLoad does.
int LoadDirect(TIFF* tif, const Layout& l, LoadRequest& req, KitBitmap* b)
{
    // DirectIndexed is asked first; what is neither indexed nor straight alpha can only be plain
    // RGB here.
    const int bits = DirectIndexed(l) ? l.bps : DirectStraightAlpha(l) ? 32 : 24;
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, LONG(l.width), LONG(l.height), bits,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    if (bits <= 8) {
        const int entries = 1 << bits;
        uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
        if (l.photometric == PHOTOMETRIC_PALETTE) {
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &bl))
                return KIT_ERROR_FILE_FORMAT;
            // Old writers store 8-bit maps; take the high byte only when some entry needs it.
            bool wide = false;
            // One entry above 255 settles the matter for the whole map, because a small value
            // alone could belong to either kind. 0xFFFF then becomes 255, while a map whose
            // largest value is 255 is used unchanged.
            for (int i = 0; i < entries; ++i)
                wide = wide || r[i] > 255 || g[i] > 255 || bl[i] > 255;
            for (int i = 0; i < entries; ++i)
                b->Palette[i] = wide
                    ? RGBQUAD { BYTE(bl[i] >> 8), BYTE(g[i] >> 8), BYTE(r[i] >> 8), 0 }
                    : RGBQUAD { BYTE(bl[i]), BYTE(g[i]), BYTE(r[i]), 0 };
        } else {
            FillGreyPalette(b->Palette, entries);
            // White at zero is handled by turning the palette round; the pixel indexes are copied
            // as they are.
            if (l.photometric == PHOTOMETRIC_MINISWHITE)
                std::reverse(b->Palette, b->Palette + entries);
        }
    }
    const tmsize_t scan = TIFFScanlineSize(tif);
    if (scan <= 0)
        return KIT_ERROR_FILE_FORMAT;
    if (bits == 32)
        b->HasAlpha = TRUE;
    std::vector<BYTE> line(static_cast<size_t>(scan));
    // The bitmap's rows can be padded to a different length than libtiff's, so the shorter of the
    // two bounds the copy.
    const size_t copy = std::min(size_t(scan), size_t(b->BytesPerLine));
    for (uint32_t y = 0; y < l.height; ++y) {
        // Rows are requested in ascending order, as compressed strips can only be decoded
        // forwards. The first bad row ends the load.
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return KIT_ERROR_FILE_READ;
        BYTE* d = RowPtr(b, LONG(y));
        if (bits == 32 && l.bps == 16) {
            // Native byte order: libtiff swaps the samples of the other order as it reads.
            NarrowSamples16(line.data(), size_t(l.width) * l.spp);
        }
        // Both depths arrive here as 8-bit samples, spp to a pixel, with the 16-bit ones already
        // narrowed. Grey is repeated in the three colours and has its alpha in sample 1; RGB has
        // it in sample 3. Further extra samples are stepped over.
        if (bits == 32) {
            const size_t spp = l.spp;
            const bool grey = l.photometric != PHOTOMETRIC_RGB;
            // Flips grey with white at zero, so 0 becomes 255. The mask is 0 for RGB, which lets
            // the red line below serve both cases; alpha is not flipped.
            const BYTE invert = l.photometric == PHOTOMETRIC_MINISWHITE ? 0xFF : 0;
            for (uint32_t x = 0; x < l.width; ++x) {
                const BYTE* s = line.data() + spp * x;
                d[4 * x] = grey ? BYTE(s[0] ^ invert) : s[2];
                d[4 * x + 1] = grey ? BYTE(s[0] ^ invert) : s[1];
                d[4 * x + 2] = BYTE(s[0] ^ invert);
                d[4 * x + 3] = grey ? s[1] : s[3];
            }
        } else if (bits == 24) {
            for (uint32_t x = 0; x < l.width; ++x) {
                d[3 * x] = line[3 * x + 2];
                d[3 * x + 1] = line[3 * x + 1];
                d[3 * x + 2] = line[3 * x];
            }
        } else {
            std::memcpy(d, line.data(), copy);
        }
        // Rows are reported in bands of 64, the last one possibly shorter. A height of 100 reports
        // rows 0 to 63 after y = 63, then 36 rows from 64 after y = 99. Any result other than
        // success stops the load.
        if (((y + 1) & 63) == 0 || y + 1 == l.height) {
            LONG first = LONG(y & ~63u);
            rc = ReportRows(req, b, first, LONG(y) + 1 - first);
            if (rc != KIT_SUCCESS)
                return rc;
        }
    }
    return KIT_SUCCESS;
}

// Takes every layout that LoadDirect does not, by letting libtiff convert the whole picture to
// 32-bit pixels first. Raster and bitmap exist side by side, and rows are reported once at the
// end. As with LoadDirect, the caller frees b on failure.
int LoadRgba(TIFF* tif, const Layout& l, LoadRequest& req, KitBitmap* b)
{
    // The raster needs four bytes a pixel, so the pixel count is held to a quarter of the byte
    // limit before anything is allocated.
    if (size_t(l.width) * size_t(l.height) > kMaxImageBytes / 4)
        return KIT_ERROR_INV_RANGE;
    // libtiff expects room for 1024 characters here. The text itself is dropped.
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message))
        return KIT_ERROR_IMAGE_TYPE;
    TIFFRGBAImage img;
    // The 1 asks libtiff to stop at the first error, so a damaged strip makes the load fail
    // instead of leaving a gap.
    if (!TIFFRGBAImageBegin(&img, tif, 1, message))
        return KIT_ERROR_IMAGE_TYPE;
    // Rows as stored, first row first; the orientation is applied afterwards for all loads.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // Must come after TIFFRGBAImageBegin, which fills this field from the tag. With both
    // orientations equal libtiff flips nothing, and ApplyOrientation is not working on rows
    // already turned.
    img.orientation = ORIENTATION_TOPLEFT;
    std::vector<uint32_t> raster(size_t(l.width) * size_t(l.height));
    int ok = TIFFRGBAImageGet(&img, raster.data(), l.width, l.height);
    // Ended before ok is looked at, so that the reader's tables are released after a failure too.
    TIFFRGBAImageEnd(&img);
    if (!ok)
        return KIT_ERROR_FILE_READ;
    const bool alpha = HasAlpha(l);
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, LONG(l.width), LONG(l.height),
        alpha ? 32 : 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b->HasAlpha = alpha;
    const int n = alpha ? 4 : 3;
    for (uint32_t y = 0; y < l.height; ++y) {
        const uint32_t* __restrict s = raster.data() + size_t(y) * l.width;
        BYTE* __restrict d = RowPtr(b, LONG(y));
        for (uint32_t x = 0; x < l.width; ++x) {
            uint32_t v = s[x];
            // The macros pick the channels out of the packed value by shifting, so the result does
            // not depend on the machine's byte order.
            d[n * x] = BYTE(TIFFGetB(v));
            d[n * x + 1] = BYTE(TIFFGetG(v));
            d[n * x + 2] = BYTE(TIFFGetR(v));
            if (n == 4)
                d[4 * x + 3] = BYTE(TIFFGetA(v));
            // The reader multiplied straight alpha in; take it out again (tiled, planar and
            // 16-bit layouts only: 8-bit strips are read as stored).
            const unsigned a = TIFFGetA(v);
            // Divides the alpha out with rounding: a colour of 100 under alpha 128 becomes (25500
            // + 64) / 128 = 199. Alpha 0 would divide by zero and 255 has nothing to undo. The
            // limit of 255 covers a colour larger than its alpha.
            if (n == 4 && l.straightAlpha && a != 0 && a != 255)
                for (int k = 0; k < 3; ++k)
                    d[4 * x + k] = BYTE(std::min(255u, (d[4 * x + k] * 255u + a / 2) / a));
        }
    }
    return ReportRows(req, b, 0, b->Height);
}

// Every entry of the page's IFD whose value lies outside the IFD lies inside the data.
bool TagsInside(const BYTE* d, size_t n, int page)
{
    TiffBlock block;
    if (!block.Open(d, n))
        return n >= 4 && (d[2] == 43 || d[3] == 43); // BigTIFF: libtiff's own checks only
    const ByteReader& r = block.Reader();
    uint32_t ifd = block.IfdOffset(page - 1);
    if (!ifd)
        return false;
    size_t count = r.U16(ifd);
    for (size_t i = 0; i < count; ++i) {
        // An IFD is a two-byte count followed by entries of 12 bytes: tag, type, value count, then
        // the value or its offset.
        size_t e = ifd + 2 + i * 12;
        if (!r.Has(e, 12))
            return false;
        size_t unit = TiffTypeSize(r.U16(e + 2));
        // Worked out in 64 bits, because a 32-bit count times the type size can exceed 32 bits.
        uint64_t bytes = uint64_t(unit) * r.U32(e + 4);
        // Values of up to four bytes sit in the entry itself and have no offset to check. A type
        // whose size comes back as 0 is passed over. The offset is compared before it is
        // subtracted, which keeps the subtraction from wrapping.
        if (unit && bytes > 4 && (r.U32(e + 8) > n || bytes > n - r.U32(e + 8)))
            return false;
    }
    return true;
}

// Checks the page, its layout and its data ranges before decoding, then applies resolution and
// orientation. The caller's bitmap is touched only after everything has succeeded; until then the
// result lives in b.
int TiffLoad(LoadRequest& req, KitBitmap* bitmap)
{
    MemoryFile f { req.data, req.size };
    Closer c { OpenTiff(&f, "r") };
    if (!c.tif)
        return KIT_ERROR_FILE_FORMAT;
    if (req.page < 1 || !TIFFSetDirectory(c.tif, tdir_t(req.page - 1)))
        return KIT_ERROR_PAGE_NOT_FOUND;
    Layout l;
    if (!ReadLayout(c.tif, &l))
        return KIT_ERROR_INV_RANGE;
    // Tag values or strips that run past the end mean a cut file; libtiff would pad them.
    if (!TagsInside(req.data, req.size, req.page))
        return KIT_ERROR_FILE_READ;
    // libtiff keeps one table for strips and tiles, so the same loop covers both once the right
    // count is chosen.
    const uint32_t striles = l.tiled ? TIFFNumberOfTiles(c.tif) : TIFFNumberOfStrips(c.tif);
    for (uint32_t i = 0; i < striles; ++i) {
        uint64_t offset = TIFFGetStrileOffset(c.tif, i), bytes = TIFFGetStrileByteCount(c.tif, i);
        // Written as a subtraction because offset plus length could overflow with 64-bit values. A
        // piece that ends exactly at the end of the data passes.
        if (offset > req.size || bytes > req.size - offset)
            return KIT_ERROR_FILE_READ;
    }
    uint32_t profileLength = 0;
    const BYTE* profile = nullptr;
    // The profile bytes belong to libtiff and vanish when the handle closes, so they are copied
    // into the request.
    if (TIFFGetField(c.tif, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile
        && profileLength)
        req.iccProfile.assign(profile, profile + profileLength);
    KitBitmap b;
    // Both loaders can fail before they create a bitmap, and the failure path below frees b in
    // every case. Zeroing gives it a defined state.
    std::memset(&b, 0, sizeof(b));
    // These tests must agree with KitTiffNativeBits, or the information would promise another
    // depth than the load delivers.
    int rc = (DirectIndexed(l) || DirectRgb(l) || DirectStraightAlpha(l))
        ? LoadDirect(c.tif, l, req, &b)
        : LoadRgba(c.tif, l, req, &b);
    if (rc == KIT_SUCCESS) {
        b.XResolution = Dpi(l.xres, l.unit);
        b.YResolution = Dpi(l.yres, l.unit);
        rc = ApplyOrientation(&b, l.orientation);
    }
    if (rc != KIT_SUCCESS) {
        KitFreeBitmap(&b);
        return rc;
    }
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

// --- Writing -------------------------------------------------------------------------------------

uint16_t CompressionFor(int format)
{
    // Goes from format code to compression, roughly the reverse of FormatOf. Colour model and
    // subsampling are left to WriteDirectory, which is why several codes share one result. A code
    // not listed is written uncompressed.
    switch (format) {
    case KIT_FMT_TIF_PACK:
    case KIT_FMT_TIF_PACK_CMYK:
    case KIT_FMT_TIF_PACK_YCC:
        return COMPRESSION_PACKBITS;
    case KIT_FMT_TIFLZW:
    case KIT_FMT_TIFLZW_CMYK:
    case KIT_FMT_TIFLZW_YCC:
        return COMPRESSION_LZW;
    case KIT_FMT_CCITT:
        return COMPRESSION_CCITTRLE;
    case KIT_FMT_CCITT_GROUP3_1DIM:
    case KIT_FMT_CCITT_GROUP3_2DIM:
        return COMPRESSION_CCITTFAX3;
    case KIT_FMT_CCITT_GROUP4:
        return COMPRESSION_CCITTFAX4;
    case KIT_FMT_JTIF:
    case KIT_FMT_JTIF_411:
    case KIT_FMT_JTIF_422:
        return COMPRESSION_JPEG;
    default:
        return COMPRESSION_NONE;
    }
}

// The YCC codes have no such test: for them the code just selects the compression, and
// WriteDirectory stores the pixels as RGB.
bool IsCmyk(int format)
{
    return format == KIT_FMT_TIF_CMYK || format == KIT_FMT_TIF_PACK_CMYK
        || format == KIT_FMT_TIFLZW_CMYK;
}

// Writes one picture as the next directory of an open file. All tags have to be set before the
// first scanline, since libtiff fixes the layout then. After an error the directory is incomplete
// and the caller must discard the output.
int WriteDirectory(TIFF* tif, const KitBitmap* b, int format, int quality,
    const std::map<int, std::vector<BYTE>>& comments)
{
    const int bits = b->BitsPerPixel;
    const uint16_t compression = CompressionFor(format);
    const bool ccitt = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3
        || compression == COMPRESSION_CCITTFAX4;
    // The fax coders know black and white alone, so other depths are refused rather than
    // converted.
    if (ccitt && bits != 1)
        return KIT_ERROR_BITS_PER_PIXEL;
    const bool jpeg = compression == COMPRESSION_JPEG;
    if (jpeg && bits != 8 && bits != 24)
        return KIT_ERROR_BITS_PER_PIXEL;
    // A CMYK code on a picture of 8 bits or fewer still selects the compression, but the pixels
    // are stored as grey or palette indexes.
    const bool cmyk = IsCmyk(format) && bits >= 24;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(b->Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(b->Height));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Has to precede the Group 3 and JPEG settings further down, because libtiff accepts those
    // tags only after their codec is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS,
            format == KIT_FMT_CCITT_GROUP3_2DIM ? GROUP3OPT_2DENCODING : 0);
    int spp = 1;
    bool grey = false, whiteZero = false;
    if (bits <= 8) {
        const int entries = 1 << bits;
        grey = IsGreyRamp(b->Palette, entries);
        // A 1-bit picture is stored as black and white whatever its two colours are. The brighter
        // entry decides which index means white, so the bits can be written unchanged.
        if (bits == 1) {
            auto lum = [&](int i) {
                return b->Palette[i].rgbRed + b->Palette[i].rgbGreen + b->Palette[i].rgbBlue;
            };
            grey = true;
            whiteZero = lum(0) > lum(1);
        }
        // JPEG alters sample values slightly, which is harmless for grey levels but would turn
        // palette indexes into other colours.
        if (jpeg && !grey)
            return KIT_ERROR_BITS_PER_PIXEL;
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        if (grey) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                whiteZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            std::vector<uint16_t> r(static_cast<size_t>(entries)), g(static_cast<size_t>(entries)),
                bl(static_cast<size_t>(entries));
            for (int i = 0; i < entries; ++i) {
                // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 255 becomes
                // 65535. LoadDirect takes the high byte and gets the old value back.
                r[size_t(i)] = uint16_t(b->Palette[i].rgbRed * 257);
                g[size_t(i)] = uint16_t(b->Palette[i].rgbGreen * 257);
                bl[size_t(i)] = uint16_t(b->Palette[i].rgbBlue * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
        }
    } else if (cmyk) {
        spp = 4;
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    } else {
        // A 32-bit picture without alpha is stored with three samples, so its unused fourth byte
        // does not reach the file.
        const bool alpha = bits == 32 && b->HasAlpha && !jpeg;
        spp = alpha ? 4 : 3;
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
        if (alpha) {
            // The kit's alpha is straight. Declaring it as such lets DirectStraightAlpha read the
            // pixels back as they were stored.
            uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        }
        if (jpeg) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            // Horizontal and vertical subsampling by format: KIT_FMT_JTIF gives 1 and 1,
            // KIT_FMT_JTIF_422 gives 2 and 1, KIT_FMT_JTIF_411 gives 2 and 2.
            uint16_t h = format == KIT_FMT_JTIF ? 1 : 2, v = format == KIT_FMT_JTIF_411 ? 2 : 1;
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, h, v);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    }
    if (jpeg) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
        // The rows built below are RGB although the directory says YCbCr; this mode makes libtiff
        // do the conversion.
        if (bits >= 24)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // A JPEG strip must be a multiple of 8 rows times the vertical subsampling. 16 satisfies
        // both 1 and 2.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    } else {
        // libtiff derives the default from the row length, so the size and sample tags above must
        // already be set.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    }
    // Resolution is written when both directions are known. The unit is inches because the bitmap
    // holds dots per inch, as Dpi delivers them.
    if (b->XResolution > 0 && b->YResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(b->XResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(b->YResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    for (const auto& [number, bytes] : comments) {
        const CommentRow* row = FindCommentRow(number);
        // Only text tags of the main directory can be written here: type 2 is ASCII, and rows that
        // belong in the Exif directory are left out, as are unknown numbers.
        if (!row || row->exifIfd || row->type != 2)
            continue;
        // The stored bytes need not end in a zero, but libtiff reads the text as a C string. The
        // copy supplies the terminator.
        std::string text(bytes.begin(), bytes.end());
        TIFFSetField(tif, row->tag, text.c_str());
    }
    // Indexed rows are packed and rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 5
    // bytes at 4 bits.
    const size_t lineBytes
        = bits <= 8 ? (size_t(b->Width) * size_t(bits) + 7) / 8 : size_t(b->Width) * size_t(spp);
    std::vector<BYTE> line(lineBytes);
    std::vector<BYTE> bgra(size_t(b->Width) * 4);
    for (LONG y = 0; y < b->Height; ++y) {
        const BYTE* s = RowPtr(b, y);
        if (bits <= 8) {
            std::memcpy(line.data(), s, lineBytes);
        } else {
            // Brings every depth above 8 and either channel order to four bytes a pixel, blue
            // first, so the loop below has one layout to deal with.
            RowToBgra(b, s, bgra.data());
            for (LONG x = 0; x < b->Width; ++x) {
                const BYTE* p = &bgra[size_t(x) * 4];
                BYTE* d = &line[size_t(x) * size_t(spp)];
                if (cmyk) {
                    // Black takes what the brightest channel lacks, and the other inks are scaled
                    // to the rest. Red 200, green 100, blue 50 gives k = 55 and rest = 200, hence
                    // cyan 0, magenta 127 and yellow 191. For pure black rest is 0, so the
                    // division is skipped and black alone is printed.
                    BYTE k = BYTE(255 - std::max({ p[0], p[1], p[2] }));
                    int rest = 255 - k;
                    d[0] = BYTE(rest ? (rest - p[2]) * 255 / rest : 0);
                    d[1] = BYTE(rest ? (rest - p[1]) * 255 / rest : 0);
                    d[2] = BYTE(rest ? (rest - p[0]) * 255 / rest : 0);
                    d[3] = k;
                } else {
                    d[0] = p[2];
                    d[1] = p[1];
                    d[2] = p[0];
                    if (spp == 4)
                        d[3] = p[3];
                }
            }
        }
        if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return KIT_ERROR_FILE_WRITE;
    }
    // Finishes this directory and leaves the handle ready for the tags of the next one, which is
    // how WritePages puts several pages into one file.
    if (!TIFFWriteDirectory(tif))
        return KIT_ERROR_FILE_WRITE;
    return KIT_SUCCESS;
}

// A decoded page together with the code it will be written with. It does not free its pixels:
// whoever fills a vector of pages must call KitFreeBitmap on each entry, once.
struct Page {
    KitBitmap bitmap;
    int format;
};

// Writes pages into a new TIFF in out.
int WritePages(const std::vector<const Page*>& pages, int quality,
    const std::map<int, std::vector<BYTE>>& comments, std::vector<BYTE>* out)
{
    out->clear();
    // Declared before the Closer so that it still exists when an early return closes the handle.
    // After such a return out can hold part of a file, so callers must go by the result code.
    MemoryFile f;
    f.out = out;
    Closer c { OpenTiff(&f, "w") };
    if (!c.tif)
        return KIT_ERROR_FILE_WRITE;
    for (const Page* p : pages) {
        int rc = WriteDirectory(c.tif, &p->bitmap, p->format, quality, comments);
        if (rc != KIT_SUCCESS)
            return rc;
    }
    // Closed by hand, so that out is complete when success is reported; clearing tif keeps the
    // Closer from closing again.
    TIFFClose(c.tif);
    c.tif = nullptr;
    return KIT_SUCCESS;
}

// Every page of an existing TIFF, decoded, with its format code.
int ReadPages(const std::vector<BYTE>& data, std::vector<Page>* pages)
{
    // The first call is there for the page count. Each page is then opened twice more, once for
    // its format and once for its pixels.
    KitFileInfo info {};
    int rc = TiffInfo(data.data(), data.size(), 1, &info);
    if (rc != KIT_SUCCESS)
        return rc;
    for (int i = 1; i <= info.TotalPages; ++i) {
        KitFileInfo pageInfo {};
        rc = TiffInfo(data.data(), data.size(), i, &pageInfo);
        LoadRequest req;
        req.data = data.data();
        req.size = data.size();
        req.page = i;
        Page p {};
        if (rc == KIT_SUCCESS)
            rc = TiffLoad(req, &p.bitmap);
        // All or nothing: one bad page frees those already decoded and empties the list, so a
        // caller has nothing to clean up after an error.
        if (rc != KIT_SUCCESS) {
            for (Page& q : *pages)
                KitFreeBitmap(&q.bitmap);
            pages->clear();
            return rc;
        }
        // LZW keeps LZW; codes the writer cannot produce fall back to no compression.
        p.format = pageInfo.Format == KIT_FMT_TIF_YCC || pageInfo.Format == KIT_FMT_EXIF_YCC
            ? KIT_FMT_TIF
            : pageInfo.Format == KIT_FMT_EXIF ? KIT_FMT_TIF
                                              : pageInfo.Format;
        // A fax-coded page that did not load at 1 bit, a tiled one for instance, would be refused
        // by WriteDirectory and make the whole rebuild fail. It is stored uncompressed instead.
        if ((CompressionFor(p.format) == COMPRESSION_CCITTRLE
                || CompressionFor(p.format) == COMPRESSION_CCITTFAX3
                || CompressionFor(p.format) == COMPRESSION_CCITTFAX4)
            && p.bitmap.BitsPerPixel != 1)
            p.format = KIT_FMT_TIF;
        pages->push_back(p);
    }
    return KIT_SUCCESS;
}

// Takes one of three routes: a new file, a directory appended to a copy of the existing bytes, or
// a rebuild from decoded pages. Without existing data the page flags have no effect and a new file
// results.
int TiffSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    const bool multi = req.existing && !req.existing->empty()
        && (req.flags & (KIT_SAVE_APPEND | KIT_ESO_INSERT_PAGE | KIT_ESO_REPLACE_PAGE));
    // Borrows the caller's pixels for the length of the call, so self must not be freed here.
    Page self { *b, req.format };
    if (!multi)
        return WritePages({ &self }, req.quality, req.comments, out);
    // Insert and replace win over append when several flags are set.
    if ((req.flags & KIT_SAVE_APPEND)
        && !(req.flags & (KIT_ESO_INSERT_PAGE | KIT_ESO_REPLACE_PAGE))) {
        // Appending keeps the existing pages byte for byte.
        if (!TiffSniff(req.existing->data(), req.existing->size()))
            return KIT_ERROR_FILE_FORMAT;
        *out = *req.existing;
        // The copy has to be complete before the file is opened, because in append mode libtiff
        // first reads the existing directories back out of this vector.
        MemoryFile f;
        f.out = out;
        Closer c { OpenTiff(&f, "a") };
        if (!c.tif)
            return KIT_ERROR_FILE_FORMAT;
        int rc = WriteDirectory(c.tif, b, req.format, req.quality, req.comments);
        if (rc != KIT_SUCCESS)
            return rc;
        TIFFClose(c.tif);
        c.tif = nullptr;
        return KIT_SUCCESS;
    }
    std::vector<Page> pages;
    int rc = ReadPages(*req.existing, &pages);
    if (rc != KIT_SUCCESS)
        return rc;
    // Holds pointers into pages, so that vector must not grow from here on.
    std::vector<const Page*> order;
    for (const Page& p : pages)
        order.push_back(&p);
    // Page numbers below 1 are taken as the first page.
    const int at = std::max(req.page, 1) - 1;
    if (req.flags & KIT_ESO_REPLACE_PAGE) {
        if (at >= int(order.size()))
            rc = KIT_ERROR_PAGE_NOT_FOUND;
        else
            order[size_t(at)] = &self;
    } else {
        // A position past the end appends: with 3 pages and page 9, at is 8 and the picture goes
        // in as the fourth. Replacing, in contrast, reports a page that does not exist.
        order.insert(order.begin() + std::min<ptrdiff_t>(at, ptrdiff_t(order.size())), &self);
    }
    if (rc == KIT_SUCCESS)
        rc = WritePages(order, req.quality, req.comments, out);
    // Reached after failures as well. A replaced page is no longer in order but still in pages, so
    // its pixels are freed too, and self is in order alone.
    for (Page& p : pages)
        KitFreeBitmap(&p.bitmap);
    return rc;
}

// Reads the tag directly from the IFD without libtiff. A number without a row, data that does not
// open and a missing tag all count as success and leave text as it was.
int TiffComment(const BYTE* d, size_t n, int page, int number, std::string* text)
{
    const CommentRow* row = FindCommentRow(number);
    TiffBlock block;
    if (!row || !block.Open(d, n))
        return KIT_SUCCESS;
    uint32_t ifd = block.IfdOffset(page - 1);
    // Tag 34665 points to the Exif directory, where these rows are kept.
    if (row->exifIfd)
        ifd = block.SubIfd(ifd, 34665);
    IfdEntry e;
    // Taken by length, so zeros inside or at the end of the value stay in the string.
    if (ifd && block.Find(ifd, row->tag, &e))
        text->assign(reinterpret_cast<const char*>(d + e.valueOffset), e.valueBytes);
    return KIT_SUCCESS;
}

} // namespace

// Decodes all pages and writes the remaining ones anew, so every page goes through its compression
// again. JPEG pages are coded afresh and can change slightly.
int TiffDeletePage(const std::vector<BYTE>& data, int page, std::vector<BYTE>* out)
{
    std::vector<Page> pages;
    int rc = ReadPages(data, &pages);
    if (rc != KIT_SUCCESS)
        return rc;
    // Asked before the page number is checked: a file with one page gives this error for any
    // number.
    if (pages.size() == 1)
        rc = KIT_ERROR_DELETE_LAST_PAGE;
    else if (page < 1 || page > int(pages.size()))
        rc = KIT_ERROR_PAGE_NOT_FOUND;
    if (rc == KIT_SUCCESS) {
        std::vector<const Page*> order;
        for (size_t i = 0; i < pages.size(); ++i)
            if (int(i) != page - 1)
                order.push_back(&pages[i]);
        // The quality of the old JPEG pages is not known from decoding, so 85 is used for all of
        // them; other compressions ignore it.
        rc = WritePages(order, 85, {}, out);
    }
    for (Page& p : pages)
        KitFreeBitmap(&p.bitmap);
    return rc;
}

// --- Headerless CCITT data (raw fax, IOCA) ------------------------------------------------------
// The data becomes the one strip of a TIFF made here, so libtiff's fax decoders read it;
// rows are read one by one until the height, or (height unknown) until the data ends.

namespace {

// Builds a little-endian TIFF with one directory and one strip in front of the coded data, which
// is copied. DecodeCcitt opens the result like any other file.
std::vector<BYTE> WrapCcitt(const BYTE* data, size_t size, const CcittLayout& layout, LONG rows)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const uint16_t compression = layout.coding == CcittCoding::Group4 ? 4
        : layout.coding == CcittCoding::None                          ? 1
                                                                      : 3;
    // Entries must stay in ascending tag order, as TIFF requires. The strip offset, tag 273, is a
    // placeholder until the number of entries is known.
    std::vector<Entry> entries = {
        { 256, 4, uint32_t(layout.width) },
        { 257, 4, uint32_t(rows) },
        { 258, 3, 1 },
        { 259, 3, compression },
        { 262, 3, 0 }, // white is zero
        { 266, 3, layout.lsbFirst ? 2u : 1u },
        { 273, 4, 0 },
        { 277, 3, 1 },
        { 278, 4, uint32_t(rows) },
        { 279, 4, uint32_t(size) },
    };
    if (compression == 3)
        entries.push_back({ 292, 4, layout.coding == CcittCoding::Group3TwoD ? 1u : 0u });
    // Header, entry count, entries and the link to the next directory come before the data: with
    // 10 entries 8 + 2 + 120 + 4 = 134, with the Group 3 options 146.
    const uint32_t dataAt = uint32_t(8 + 2 + entries.size() * 12 + 4);
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0 };
    Put32(tiff, 8);
    Put16(tiff, uint32_t(entries.size()));
    for (Entry e : entries) {
        if (e.tag == 273)
            e.value = dataAt;
        Put16(tiff, e.tag);
        Put16(tiff, e.type);
        Put32(tiff, 1);
        // A 16-bit value fills the first half of the four-byte field and is padded with zeros.
        if (e.type == 3) {
            Put16(tiff, e.value);
            Put16(tiff, 0);
        } else {
            Put32(tiff, e.value);
        }
    }
    // Zero as the next directory's offset ends the chain.
    Put32(tiff, 0);
    tiff.insert(tiff.end(), data, data + size);
    return tiff;
}

} // namespace

// Makes a 1-bit bitmap with index 0 black and 1 white. It clears b without freeing it, so b must
// not own pixels on entry.
int CreateBilevel(const CcittLayout& layout, LONG height, KitBitmap* b)
{
    std::memset(b, 0, sizeof(*b));
    const int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, layout.width, height, 1,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b->Palette[0] = RGBQUAD { 0, 0, 0, 0 };
    b->Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    b->XResolution = layout.xDpi;
    b->YResolution = layout.yDpi;
    return KIT_SUCCESS;
}

// Decodes as many rows as the data yields, then builds the bitmap, since the height may not be
// known until then. The bitmap argument is set only on success.
int DecodeCcitt(const BYTE* data, size_t size, const CcittLayout& layout, KitBitmap* bitmap)
{
    // The size has to fit the 32-bit strip length in the wrapper. A height of 0 is allowed and
    // means unknown.
    if (!data || size == 0 || size > 0xFFFFFFF0u || layout.width <= 0
        || layout.width > kMaxCcittSide || layout.height < 0 || layout.height > kMaxCcittSide)
        return KIT_ERROR_INV_RANGE;
    // A row takes at least one bit of coded data (an all-white row of Group 4); without a
    // height the rows are read until the data ends, never more than it could hold.
    const LONG rows = layout.height > 0
        ? layout.height
        : LONG(std::min<uint64_t>(uint64_t(size) * 8 + 1, uint64_t(kMaxCcittSide)));
    std::vector<BYTE> tiff = WrapCcitt(data, size, layout, rows);
    MemoryFile f;
    // Points into tiff, which must therefore stay alive and unchanged until the handle is closed.
    f.data = tiff.data();
    f.size = tiff.size();
    TIFF* tif = OpenTiff(&f, "r");
    if (!tif)
        return KIT_ERROR_FILE_FORMAT;
    Closer closer { tif };
    const size_t stride = size_t(TIFFScanlineSize(tif));
    const size_t packed = (size_t(layout.width) + 7) / 8;
    // Each row copies packed bytes out of line, so libtiff's row must be at least that long. A
    // width of 1728 needs 216 bytes.
    if (stride < packed)
        return KIT_ERROR_FILE_FORMAT;
    std::vector<BYTE> line(stride);
    std::vector<BYTE> picture;
    LONG decoded = 0;
    // The first row that cannot be decoded ends the loop without an error, since this is also how
    // the end of the data shows when the height is unknown.
    while (decoded < rows && TIFFReadScanline(tif, line.data(), uint32_t(decoded), 0) == 1) {
        picture.insert(picture.end(), line.begin(), line.begin() + long(packed));
        ++decoded;
    }
    // Not a single row means the data is unusable, whatever height was given.
    if (decoded == 0)
        return KIT_ERROR_FILE_READ;
    // Data that ends before the height it was saved with: the rest of the page stays white.
    const LONG height = layout.height > 0 ? layout.height : decoded;
    KitBitmap b;
    const int rc = CreateBilevel(layout, height, &b);
    if (rc != KIT_SUCCESS)
        return rc;
    // Coded 1 is black; the bitmap's index 1 is white.
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = RowPtr(&b, y);
        if (y < decoded) {
            const BYTE* from = picture.data() + size_t(y) * packed;
            for (size_t i = 0; i < packed; ++i)
                row[i] = BYTE(~from[i]);
        } else {
            // All bits set is index 1, white, without the inversion that decoded rows need.
            std::memset(row, 0xFF, packed);
        }
    }
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

const Codec kTiffCodec = { "TIFF", TiffSniff, TiffInfo, TiffLoad, TiffSave, TiffComment };

} // namespace glimmora::kit
