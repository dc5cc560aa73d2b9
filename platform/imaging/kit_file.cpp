// platform/imaging/kit_file.cpp
//
// The kit's file entry points: reading the bytes (a path, a memory block or a range of an
// open file), picking the codec by the bytes' signature, file information, loads with the
// caller's depth and colour order, the stamp, saves (depth conversion the format needs,
// then a replace through a temporary file), comments and single tags. Codecs live in
// codecs/, one file each, behind codecs/kit_codec.h, and only see memory.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/kit_file_source.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace glimmora::kit {

int TiffDeletePage(const std::vector<BYTE>& data, int page, std::vector<BYTE>* out);

void SetCompression(KitFileInfo* info, const char* text)
{
    std::memset(info->Compression, 0, sizeof(info->Compression));
    std::strncpy(info->Compression, text, sizeof(info->Compression) - 1);
}

void FinishInfo(KitFileInfo* info)
{
    info->BytesPerLine = LONG(StrideFor(info->Width, info->BitsPerPixel));
    uint64_t mem = uint64_t(info->BytesPerLine) * uint64_t(std::max<LONG>(info->Height, 0));
    info->SizeMem = DWORD(std::min<uint64_t>(mem, 0xFFFFFFFFu));
}

namespace {
thread_local KitStatusCallback t_statusCallback = nullptr;
} // namespace

int ReportRows(LoadRequest& req, KitBitmap* bitmap, LONG row, LONG lines)
{
    if (lines <= 0)
        return KIT_SUCCESS;
    if (KitStatusCallback status = t_statusCallback) {
        const LONG height = std::max<LONG>(bitmap->Height, 1);
        const int percent = int(std::min<int64_t>(100, int64_t(row + lines) * 100 / height));
        if (status(percent) != KIT_SUCCESS)
            return KIT_ERROR_USER_ABORT;
    }
    if (!req.callback)
        return KIT_SUCCESS;
    BYTE* first = RowPtr(bitmap, row);
    int rc = req.callback(req.info, bitmap, first, 0, row, lines, req.userData);
    if (rc == KIT_SUCCESS)
        return KIT_SUCCESS;
    return rc < 0 ? rc : KIT_ERROR_USER_ABORT;
}

int FinishWholeLoad(LoadRequest& req, KitBitmap* decoded, int rc, KitBitmap* bitmap)
{
    if (rc == KIT_SUCCESS)
        rc = ReportRows(req, decoded, 0, decoded->Height);
    if (rc != KIT_SUCCESS) {
        KitFreeBitmap(decoded);
        return rc;
    }
    KitMoveBitmap(bitmap, decoded);
    return KIT_SUCCESS;
}

namespace {

// Sniffing order: strong signatures first, TGA (no signature) last.
const Codec* const kCodecs[]
    = { &kJpegCodec, &kPngCodec, &kBmpCodec, &kTiffCodec, &kPcxCodec, &kIcoCodec, &kPnmCodec,
          &kSunCodec, &kPsdCodec, &kMagickCodec, &kMetafileEntry, &kCcittCodec, &kFlashPixCodec,
          &kHeifCodec, &kWebpCodec, &kJxlCodec, &kPaintCodec, &kPostScriptCodec, &kTgaCodec };

// Enhanced metafiles by the player the display's parts gave, if any. Their signature is read
// here, so that a program without the player still tells such a file for what it is.
std::atomic<const DisplayParts*> g_displayParts { nullptr };

const Codec* MetafilePlayer()
{
    const DisplayParts* parts = g_displayParts.load(std::memory_order_acquire);
    return parts ? parts->metafile : nullptr;
}

bool MetafileEntrySniff(const BYTE* d, size_t n)
{
    ByteReader r { d, n, true };
    return n >= 88 && r.U32(0) == 1 && r.U32(40) == 0x464D4520u; // " EMF"
}

int MetafileEntryInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    const Codec* player = MetafilePlayer();
    return player ? player->info(d, n, page, info) : KIT_ERROR_FEATURE_NOT_SUPPORTED;
}

int MetafileEntryLoad(LoadRequest& req, KitBitmap* bitmap)
{
    const Codec* player = MetafilePlayer();
    return player ? player->load(req, bitmap) : KIT_ERROR_FEATURE_NOT_SUPPORTED;
}

int MetafileEntryDescribe(LoadRequest& req, KitFileInfo* info)
{
    const Codec* player = MetafilePlayer();
    return player ? player->describe(req, info) : KIT_ERROR_FEATURE_NOT_SUPPORTED;
}

// The codec of the bytes; a format the caller names counts where the bytes have no
// signature of their own.
const Codec* Sniff(const BYTE* d, size_t n, int named = 0)
{
    for (const Codec* c : kCodecs)
        if (c->sniff(d, n))
            return c;
    if (IsCcittFormat(named))
        return &kCcittCodec;
    if (IsMagickFormat(named))
        return &kMagickCodec;
    if (IsPaintFormat(named))
        return &kPaintCodec;
    return nullptr;
}

// The request's fields that the options set.
void TakeOptions(LoadRequest* req, const KitLoadOptions* options)
{
    req->page = options && options->Page > 1 ? options->Page : 1;
    if (!options)
        return;
    req->wantedWidth = options->WantedWidth;
    req->wantedHeight = options->WantedHeight;
    req->format = options->Format;
    req->renderDpi = options->RenderDpi;
    req->pcdResolution = options->PcdResolution;
    req->fpxResolution = options->FpxResolution;
}

// Writable format codes: the codec and the depths it takes (bit n set: n bits per pixel).
struct Writer {
    int format;
    const Codec* codec;
    uint64_t depths;
    // Whether this system can write it (an encoder the library may lack); null: always.
    bool (*available)(int format) = nullptr;
};

constexpr uint64_t DepthBit(int bits)
{
    return uint64_t(1) << bits;
}
constexpr uint64_t kIndexed = DepthBit(1) | DepthBit(4) | DepthBit(8);
constexpr uint64_t kTrue = DepthBit(24) | DepthBit(32);

const Writer kWriters[] = {
    // format                      codec        depths
    { KIT_FMT_BMP, &kBmpCodec, kIndexed | DepthBit(16) | kTrue },
    { KIT_FMT_BMP_RLE, &kBmpCodec, DepthBit(4) | DepthBit(8) },
    { KIT_FMT_OS2, &kBmpCodec, kIndexed | DepthBit(24) },
    { KIT_FMT_OS2_2, &kBmpCodec, kIndexed | DepthBit(24) },
    { KIT_FMT_JFIF, &kJpegCodec, DepthBit(8) | kTrue },
    { KIT_FMT_JFIF_422, &kJpegCodec, DepthBit(8) | kTrue },
    { KIT_FMT_JFIF_411, &kJpegCodec, DepthBit(8) | kTrue },
    { KIT_FMT_EXIF_JPEG, &kJpegCodec, DepthBit(8) | kTrue },
    { KIT_FMT_EXIF_JPEG_411, &kJpegCodec, DepthBit(8) | kTrue },
    { KIT_FMT_JTIF, &kTiffCodec, DepthBit(8) | DepthBit(24) },
    { KIT_FMT_JTIF_422, &kTiffCodec, DepthBit(8) | DepthBit(24) },
    { KIT_FMT_JTIF_411, &kTiffCodec, DepthBit(8) | DepthBit(24) },
    { KIT_FMT_TIF, &kTiffCodec, kIndexed | kTrue },
    { KIT_FMT_TIF_CMYK, &kTiffCodec, DepthBit(24) | DepthBit(32) },
    { KIT_FMT_TIF_YCC, &kTiffCodec, DepthBit(24) },
    { KIT_FMT_TIF_PACK, &kTiffCodec, kIndexed | kTrue },
    { KIT_FMT_TIF_PACK_CMYK, &kTiffCodec, DepthBit(24) | DepthBit(32) },
    { KIT_FMT_TIF_PACK_YCC, &kTiffCodec, DepthBit(24) },
    { KIT_FMT_TIFLZW, &kTiffCodec, kIndexed | kTrue },
    { KIT_FMT_TIFLZW_CMYK, &kTiffCodec, DepthBit(24) | DepthBit(32) },
    { KIT_FMT_TIFLZW_YCC, &kTiffCodec, DepthBit(24) },
    { KIT_FMT_EXIF, &kTiffCodec, DepthBit(24) },
    { KIT_FMT_EXIF_YCC, &kTiffCodec, DepthBit(24) },
    { KIT_FMT_CCITT, &kTiffCodec, DepthBit(1) },
    { KIT_FMT_CCITT_GROUP3_1DIM, &kTiffCodec, DepthBit(1) },
    { KIT_FMT_CCITT_GROUP3_2DIM, &kTiffCodec, DepthBit(1) },
    { KIT_FMT_CCITT_GROUP4, &kTiffCodec, DepthBit(1) },
    { KIT_FMT_PCX, &kPcxCodec, kIndexed | DepthBit(24) },
    { KIT_FMT_TGA, &kTgaCodec, DepthBit(8) | DepthBit(16) | kTrue },
    { KIT_FMT_PNG, &kPngCodec, kIndexed | kTrue },
    { KIT_FMT_WIN_ICO, &kIcoCodec, kIndexed | kTrue },
    { KIT_FMT_WIN_CUR, &kIcoCodec, kIndexed | kTrue },
    { KIT_FMT_PNM, &kPnmCodec, DepthBit(1) | DepthBit(8) | DepthBit(24) },
    { KIT_FMT_HEIF, &kHeifCodec, kTrue, HeifCanWrite },
    { KIT_FMT_AVIF, &kHeifCodec, kTrue, HeifCanWrite },
    { KIT_FMT_WEBP, &kWebpCodec, kTrue },
    { KIT_FMT_WEBP_LOSSLESS, &kWebpCodec, kTrue },
    { KIT_FMT_JXL, &kJxlCodec, kTrue },
};

const Writer* FindWriter(int format)
{
    for (const Writer& w : kWriters)
        if (w.format == format)
            return w.available && !w.available(format) ? nullptr : &w;
    return nullptr;
}

bool IsJpegFormat(int format)
{
    return format == KIT_FMT_JFIF || format == KIT_FMT_JFIF_422 || format == KIT_FMT_JFIF_411
        || format == KIT_FMT_EXIF_JPEG || format == KIT_FMT_EXIF_JPEG_411 || format == KIT_FMT_JTIF
        || format == KIT_FMT_JTIF_422 || format == KIT_FMT_JTIF_411;
}

// --- Bytes of files
// --------------------------------------------------------------------------------

int PageOf(const KitLoadOptions* options)
{
    return options && options->Page > 1 ? options->Page : 1;
}

// --- Information and loading ---------------------------------------------------------------------

int InfoOf(
    const BYTE* d, size_t n, const KitLoadOptions* options, KitFileInfo* info, const Codec** codec)
{
    if (!d || n == 0)
        return KIT_ERROR_FILE_FORMAT;
    const Codec* c = Sniff(d, n, options ? options->Format : 0);
    if (!c)
        return KIT_ERROR_FILE_FORMAT;
    KitFileInfo out {};
    out.SizeDisk = DWORD(std::min<size_t>(n, 0xFFFFFFFFu));
    int rc;
    if (c->describe) {
        LoadRequest req;
        req.data = d;
        req.size = n;
        TakeOptions(&req, options);
        out.Format = req.format;
        rc = c->describe(req, &out);
    } else {
        rc = c->info(d, n, PageOf(options), &out);
    }
    if (rc != KIT_SUCCESS)
        return rc;
    if (out.Orientation == 0 && c == &kJpegCodec)
        out.Orientation = KitReadOrientationMemory(d, n);
    FinishInfo(&out);
    if (info)
        *info = out;
    if (codec)
        *codec = c;
    return KIT_SUCCESS;
}

// d and n are the whole file, or with rest only its front (a JPEG's headers, see
// KitLoadSource), the decoder reading the remainder from rest.
int LoadBytes(const BYTE* d, size_t n, KitBitmap* bitmap, int bits, int order,
    KitLoadCallback callback, void* userData, const KitLoadOptions* options, KitFileInfo* infoOut,
    KitFileSource* rest = nullptr)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    if (bits != 0 && RoundDepth(bits) == 0)
        return KIT_ERROR_BITS_PER_PIXEL;
    const Codec* codec = nullptr;
    KitFileInfo info {};
    int rc = InfoOf(d, n, options, &info, &codec);
    if (rc != KIT_SUCCESS)
        return rc;
    if (rest && codec != &kJpegCodec)
        return KIT_ERROR_FILE_FORMAT;
    if (rest)
        info.SizeDisk = DWORD(std::min<ULONGLONG>(rest->Size(), 0xFFFFFFFFu));
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.rest = rest;
    TakeOptions(&req, options);
    req.bits = RoundDepth(bits);
    req.order = order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR;
    req.callback = callback;
    req.userData = userData;
    req.info = &info;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    try {
        rc = codec->load(req, &b);
        if (rc == KIT_SUCCESS && req.bits && req.bits != b.BitsPerPixel)
            rc = KitColorResBitmap(&b, &b, req.bits,
                KIT_CRF_OPTIMIZED_PALETTE | KIT_CRF_FLOYD_STEIN_DITHERING, nullptr, 0);
        if (rc == KIT_SUCCESS && b.BitsPerPixel >= 24 && b.Order != req.order) {
            SwapRedBlue(&b);
            b.Order = req.order;
        }
        // TIFF's reader turns the picture itself; the others give it as stored.
        const int orientation = info.Orientation;
        const int wantedTurn = options ? options->Orientation : KIT_ORIENTATION_DEFAULT;
        if (rc == KIT_SUCCESS && orientation > 1 && orientation <= 8) {
            const bool turned = codec == &kTiffCodec;
            if (wantedTurn == KIT_ORIENTATION_UPRIGHT && !turned)
                rc = ApplyOrientation(&b, orientation);
            else if (wantedTurn == KIT_ORIENTATION_STORED && turned)
                // Every orientation is its own inverse but the two quarter turns.
                rc = ApplyOrientation(&b,
                    orientation == 6       ? 8
                        : orientation == 8 ? 6
                                           : orientation);
        }
        // Every codec's picture passes here: the colours its file's profile gives (or sRGB)
        // become the ones the load asks for.
        if (rc == KIT_SUCCESS)
            ManageLoadedColors(&b, req.iccProfile, options ? options->ColorTarget : 0);
    } catch (const std::bad_alloc&) {
        rc = KIT_ERROR_NO_MEMORY;
    }
    if (rc != KIT_SUCCESS) {
        KitFreeBitmap(&b);
        return rc;
    }
    if (b.XResolution == 0)
        b.XResolution = info.XResolution;
    if (b.YResolution == 0)
        b.YResolution = info.YResolution;
    KitMoveBitmap(bitmap, &b);
    if (infoOut)
        *infoOut = info;
    return KIT_SUCCESS;
}

int StampBytes(const BYTE* d, size_t n, KitBitmap* bitmap, int bits, int order)
{
    if (d && kHeifCodec.sniff(d, n)) {
        // The thumbnail is a picture of the file, decoded by the file's own codec; the depth
        // and order asked are made here as a load makes them.
        KitBitmap b;
        std::memset(&b, 0, sizeof(b));
        int rc;
        try {
            rc = HeifStamp(d, n, order, &b);
            if (rc == KIT_SUCCESS && bits && RoundDepth(bits) != b.BitsPerPixel)
                rc = KitColorResBitmap(&b, &b, RoundDepth(bits),
                    KIT_CRF_OPTIMIZED_PALETTE | KIT_CRF_FLOYD_STEIN_DITHERING, nullptr, 0);
            if (rc == KIT_SUCCESS && b.BitsPerPixel >= 24 && b.Order != order) {
                SwapRedBlue(&b);
                b.Order = order;
            }
        } catch (const std::bad_alloc&) {
            rc = KIT_ERROR_NO_MEMORY;
        }
        if (rc != KIT_SUCCESS) {
            KitFreeBitmap(&b);
            return rc;
        }
        KitMoveBitmap(bitmap, &b);
        return KIT_SUCCESS;
    }
    const BYTE* exif;
    size_t exifSize;
    const BYTE* stamp;
    size_t stampSize;
    if (!d || !FindJpegExif(d, n, &exif, &exifSize)
        || !FindExifStamp(exif, exifSize, &stamp, &stampSize))
        return KIT_ERROR_NO_STAMP;
    // The stamp's colours are the picture's: the profile is in the picture's segments, not in
    // the stamp's own.
    KitLoadOptions stored {};
    stored.ColorTarget = KIT_COLOR_STORED;
    int rc = LoadBytes(stamp, stampSize, bitmap, bits, order, nullptr, nullptr, &stored, nullptr);
    if (rc != KIT_SUCCESS)
        return KIT_ERROR_STAMP_CORRUPT;
    std::vector<BYTE> profile;
    FindJpegIccProfile(d, n, &profile);
    ManageLoadedColors(bitmap, profile, KIT_COLOR_DEFAULT);
    return KIT_SUCCESS;
}

// --- Saving
// ----------------------------------------------------------------------------------------

int QualityFromFactor(int factor, DWORD flags)
{
    if (flags & KIT_ESO_PLAIN_QUALITY)
        return std::clamp(factor, 1, 100);
    static const int kPresets[] = { 100, 98, 95, 90, 85, 80, 70, 60, 50 }; // -1 .. -9
    if (factor < 0)
        return factor >= -9 ? kPresets[-factor - 1] : -1;
    if (factor == 0)
        return 85;
    if (factor == 1 || factor > 255)
        return -1;
    // 2 is the finest factor, 255 the coarsest.
    return std::clamp(100 - (factor - 2) * 99 / 253, 1, 100);
}

// The picture made small (within the stamp box, proportions kept) and coded as a JPEG.
int MakeStamp(const KitBitmap* picture, const KitSaveOptions& options, std::vector<BYTE>* out)
{
    const LONG boxW = options.StampWidth > 0 ? options.StampWidth : 160;
    const LONG boxH = options.StampHeight > 0 ? options.StampHeight : 120;
    const int bits = options.StampBits == 8 ? 8 : 24;
    LONG w = boxW, h = LONG(int64_t(picture->Height) * boxW / picture->Width);
    if (h > boxH) {
        h = boxH;
        w = LONG(int64_t(picture->Width) * boxH / picture->Height);
    }
    KitBitmap small;
    std::memset(&small, 0, sizeof(small));
    int rc = KitColorResBitmap(picture, &small, 24, 0, nullptr, 0);
    if (rc == KIT_SUCCESS)
        rc = KitSizeBitmap(&small, std::max<LONG>(w, 1), std::max<LONG>(h, 1), KIT_SIZE_RESAMPLE);
    if (rc == KIT_SUCCESS && bits == 8)
        rc = KitGrayscaleBitmap(&small);
    if (rc == KIT_SUCCESS) {
        SaveRequest req;
        req.format = KIT_FMT_JFIF;
        req.quality = 75;
        rc = kJpegCodec.save(&small, req, out);
    }
    KitFreeBitmap(&small);
    return rc;
}

int Encode(const KitBitmap* bitmap, int format, int bits, int factor, DWORD flags,
    const KitSaveOptions* options, std::vector<BYTE>* existing, std::vector<BYTE>* out)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    const Writer* writer = FindWriter(format);
    if (!writer)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    const int quality = QualityFromFactor(factor, options ? options->Flags : 0);
    if (quality < 0)
        return KIT_ERROR_QFACTOR;
    int want = bits == 0 ? bitmap->BitsPerPixel : RoundDepth(bits);
    if (want == 0)
        return KIT_ERROR_BITS_PER_PIXEL;
    if (!(writer->depths & DepthBit(want))) {
        // A deeper picture than the format holds becomes 24 bits when it can.
        if (want > 8 && (writer->depths & DepthBit(24)))
            want = 24;
        else
            return KIT_ERROR_BITS_PER_PIXEL;
    }
    // Only TIFF holds pages: a page for any other file must not silently replace it.
    if (existing && !existing->empty() && writer->codec != &kTiffCodec)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    KitBitmap converted;
    std::memset(&converted, 0, sizeof(converted));
    const KitBitmap* source = bitmap;
    int rc = KIT_SUCCESS;
    if (want == 8 && IsJpegFormat(format)) {
        if (!(bitmap->BitsPerPixel == 8 && IsGreyRamp(bitmap->Palette, 256))) {
            rc = KitCopyBitmap(&converted, bitmap);
            if (rc == KIT_SUCCESS)
                rc = KitGrayscaleBitmap(&converted);
            source = &converted;
        }
    } else if (want != bitmap->BitsPerPixel) {
        rc = KitColorResBitmap(bitmap, &converted, want,
            KIT_CRF_OPTIMIZED_PALETTE | KIT_CRF_FLOYD_STEIN_DITHERING, nullptr, 0);
        source = &converted;
    }
    // The picture is in the screen's colours (see kit_file.h); the file gets sRGB, which a
    // file without a profile means. Nothing to do on an sRGB screen.
    if (rc == KIT_SUCCESS && KitScreenHasColorProfile()) {
        if (source != &converted) {
            rc = KitCopyBitmap(&converted, bitmap);
            source = &converted;
        }
        if (rc == KIT_SUCCESS)
            rc = KitScreenToSrgb(&converted);
    }
    if (rc == KIT_SUCCESS) {
        SaveRequest req;
        req.format = format;
        req.quality = quality;
        req.passes = options ? options->Passes : 0;
        req.comments = PendingComments();
        req.iccProfile = PendingProfile();
        req.existing = existing;
        req.flags = flags | (options ? options->Flags : 0);
        req.page = options ? options->Page : 0;
        for (int i = 0; options && options->Texts && i < options->TextCount; ++i) {
            const KitPngText& t = options->Texts[i];
            const size_t keyLength = t.Key ? std::strlen(t.Key) : 0;
            if (keyLength < 1 || keyLength > 79 || !t.Text) {
                rc = KIT_ERROR_INV_PARAMETER;
                break;
            }
            req.texts.emplace_back(t.Key, t.Text);
        }
        if (options && options->IccProfile && options->IccProfileSize)
            req.iccProfile.assign(
                options->IccProfile, options->IccProfile + options->IccProfileSize);
        if (options && options->Exif && options->ExifSize)
            req.exif.assign(options->Exif, options->Exif + options->ExifSize);
        if (rc == KIT_SUCCESS && options && (options->Flags & KIT_ESO_STAMP)
            && writer->codec == &kJpegCodec)
            rc = MakeStamp(source, *options, &req.stamp);
        try {
            if (rc == KIT_SUCCESS)
                rc = writer->codec->save(source, req, out);
        } catch (const std::bad_alloc&) {
            rc = KIT_ERROR_NO_MEMORY;
        }
    }
    KitFreeBitmap(&converted);
    return rc;
}

} // namespace

const Codec kMetafileEntry = { "EMF", MetafileEntrySniff, MetafileEntryInfo, MetafileEntryLoad,
    nullptr, nullptr, MetafileEntryDescribe };

void SetDisplayParts(const DisplayParts& parts)
{
    // Handed over once, before main; kept for the whole run.
    g_displayParts.store(new DisplayParts(parts), std::memory_order_release);
}

const DisplayParts& CurrentDisplayParts()
{
    static const DisplayParts none = { nullptr, nullptr };
    const DisplayParts* parts = g_displayParts.load(std::memory_order_acquire);
    return parts ? *parts : none;
}

// Reads at most limit bytes of path (all when limit is 0); total receives the file size.
int ReadFileBytes(const char* path, size_t limit, std::vector<BYTE>* out, size_t* total)
{
    KitFileSource source;
    int rc = source.Open(path);
    if (rc != KIT_SUCCESS)
        return rc;
    if (total)
        *total = size_t(source.Size());
    rc = source.Ensure(limit);
    if (rc != KIT_SUCCESS)
        return rc;
    *out = source.TakeData();
    if (limit && out->size() > limit)
        out->resize(limit);
    return KIT_SUCCESS;
}

// The bytes of path that a JPEG's segment readers look at: everything before its first scan
// (its comments, EXIF block and colour profile lie there, and the readers stop at the scan),
// read a block at a time, so that a photo's description costs kilobytes instead of its whole
// compressed picture. Other formats are read whole.
static int ReadSegmentBytes(const char* path, std::vector<BYTE>* out)
{
    KitFileSource source;
    int rc = source.Open(path);
    if (rc != KIT_SUCCESS)
        return rc;
    size_t want = size_t(64) << 10;
    for (;;) {
        rc = source.Ensure(want);
        if (rc != KIT_SUCCESS)
            return rc;
        const BYTE* d = source.Data();
        const size_t n = source.Available();
        if (source.IsWhole())
            break;
        if (!kJpegCodec.sniff(d, n)) {
            rc = source.Ensure(0);
            if (rc != KIT_SUCCESS)
                return rc;
            break;
        }
        // The segments walked as the readers walk them: at the scan, the end or a damaged
        // segment they stop, and what follows is never theirs.
        size_t i = 2;
        bool stops = false;
        while (i + 4 <= n) {
            const BYTE marker = d[i + 1];
            if (d[i] != 0xFF || marker == 0xD9 || marker == 0xDA) {
                stops = true;
                break;
            }
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                i += 2;
                continue;
            }
            const size_t len = size_t(d[i + 2]) << 8 | d[i + 3];
            if (len < 2) {
                stops = true;
                break;
            }
            i += 2 + len;
        }
        if (stops)
            break;
        want = std::max(want * 4, i + 4);
    }
    *out = source.TakeData();
    return KIT_SUCCESS;
}

namespace {

// Whether a load asks for a JPEG at a reduced size (a thumbnail) and the front of its file
// already read holds all its headers. Such a load decodes an eighth of the rows and columns
// and reads the rest of the file as it decodes (a process making one thumbnail otherwise
// spent a third of its time copying a whole photo into fresh memory). The headers of nearly
// every photo lie in the first 64 KiB, which the description has read; a longer run of them
// (a large colour profile or preview) takes up to 1 MiB before the whole file is read as for
// any other load.
bool IsReducedJpeg(KitFileSource& source, const KitLoadOptions* options)
{
    if (!options || options->WantedWidth <= 0 || options->WantedHeight <= 0)
        return false;
    for (size_t front : { size_t(64) << 10, size_t(1) << 20 }) {
        if (source.Ensure(front) != KIT_SUCCESS || source.IsWhole())
            return false;
        if (Sniff(source.Data(), source.Available(), options->Format) != &kJpegCodec)
            return false;
        if (JpegHeadersWithin(source.Data(), source.Available()))
            return true;
    }
    return false;
}

} // namespace

int WriteFileBytes(const char* path, const std::vector<BYTE>& bytes, unsigned mode)
{
    if (!path || !*path)
        return KIT_ERROR_INV_FILENAME;
    bool ok = os::ReplaceFile(path, mode_t(mode), [&](int fd) {
        return os::WriteAll(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    });
    if (ok)
        return KIT_SUCCESS;
    return errno == ENOENT || errno == ENOTDIR ? KIT_ERROR_FILE_NOT_FOUND : KIT_ERROR_FILE_WRITE;
}

} // namespace glimmora::kit

using namespace glimmora;
using namespace glimmora::kit;

int KitFileInformation(const char* path, KitFileInfo* info, const KitLoadOptions* options)
{
    if (!info)
        return KIT_ERROR_INV_PARAMETER;
    KitFileSource source;
    const int rc = source.Open(path);
    return rc == KIT_SUCCESS ? KitFileInformationSource(source, info, options) : rc;
}

int KitFileInformationSource(
    KitFileSource& source, KitFileInfo* info, const KitLoadOptions* options)
{
    if (!info)
        return KIT_ERROR_INV_PARAMETER;
    // Headers sit at the front of nearly every file: a small prefix first (a photo's header
    // with its EXIF block fits), a larger one when the header runs on, the whole file last.
    // Asking for information is part of every export and import of a photo, and a large
    // first read would cost as much as a third of the photo each time. The source reads
    // each byte once, so a longer prefix only reads what the shorter one did not.
    constexpr size_t kPrefixes[] = { 64u << 10, 1u << 20, 0 };
    int rc = KIT_ERROR_FILE_READ;
    for (size_t step = 0; step < std::size(kPrefixes); ++step) {
        rc = source.Ensure(kPrefixes[step]);
        if (rc != KIT_SUCCESS)
            return rc;
        const bool partial = !source.IsWhole();
        if (partial && kTiffCodec.sniff(source.Data(), source.Available())) {
            // A TIFF's directories may be anywhere in the file: straight to the whole of it.
            rc = KIT_ERROR_FILE_READ;
            step = std::size(kPrefixes) - 2;
            continue;
        }
        rc = InfoOf(source.Data(), source.Available(), options, info, nullptr);
        if (rc == KIT_SUCCESS || !partial)
            break;
    }
    if (rc == KIT_SUCCESS)
        info->SizeDisk = DWORD(std::min<ULONGLONG>(source.Size(), 0xFFFFFFFFu));
    return rc;
}

int KitFileInformationMemory(
    const BYTE* data, size_t size, KitFileInfo* info, const KitLoadOptions* options)
{
    if (!info)
        return KIT_ERROR_INV_PARAMETER;
    return InfoOf(data, size, options, info, nullptr);
}

int KitLoadFile(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order, DWORD flags,
    KitLoadCallback callback, void* userData, const KitLoadOptions* options, KitFileInfo* info)
{
    (void)flags;
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    KitFileSource source;
    const int rc = source.Open(path);
    if (rc != KIT_SUCCESS)
        return rc;
    return KitLoadSource(source, bitmap, bitsPerPixel, order, callback, userData, options, info);
}

int KitLoadSource(KitFileSource& source, KitBitmap* bitmap, int bitsPerPixel, int order,
    KitLoadCallback callback, void* userData, const KitLoadOptions* options, KitFileInfo* info)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    if (IsReducedJpeg(source, options))
        return LoadBytes(source.Data(), source.Available(), bitmap, bitsPerPixel, order, callback,
            userData, options, info, &source);
    const int rc = source.Ensure(0);
    if (rc != KIT_SUCCESS)
        return rc;
    return LoadBytes(source.Data(), source.Available(), bitmap, bitsPerPixel, order, callback,
        userData, options, info);
}

int KitLoadBitmap(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order)
{
    return KitLoadFile(path, bitmap, bitsPerPixel, order, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE,
        nullptr, nullptr, nullptr, nullptr);
}

int KitLoadMemory(const BYTE* data, size_t size, KitBitmap* bitmap, int bitsPerPixel, int order,
    DWORD flags, KitLoadCallback callback, void* userData, const KitLoadOptions* options,
    KitFileInfo* info)
{
    (void)flags;
    if (!data)
        return KIT_ERROR_INV_PARAMETER;
    return LoadBytes(data, size, bitmap, bitsPerPixel, order, callback, userData, options, info);
}

int KitLoadFileOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap,
    int bitsPerPixel, int order, DWORD flags, KitLoadCallback callback, void* userData,
    const KitLoadOptions* options, KitFileInfo* info)
{
    (void)flags;
    if (!file || file == INVALID_HANDLE_VALUE || offset < 0)
        return KIT_ERROR_INV_PARAMETER;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size))
        return KIT_ERROR_FILE_READ;
    if (offset > size.QuadPart)
        return KIT_ERROR_FILE_SEEK;
    LONGLONG available = size.QuadPart - offset;
    LONGLONG want = length ? std::min<LONGLONG>(length, available) : available;
    if (want > (LONGLONG(1) << 31))
        return KIT_ERROR_NO_MEMORY;
    LARGE_INTEGER at {};
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return KIT_ERROR_FILE_SEEK;
    std::vector<BYTE> bytes(static_cast<size_t>(want));
    DWORD got = 0;
    if (want && !ReadFile(file, bytes.data(), DWORD(want), &got, nullptr))
        return KIT_ERROR_FILE_READ;
    bytes.resize(got);
    return LoadBytes(
        bytes.data(), bytes.size(), bitmap, bitsPerPixel, order, callback, userData, options, info);
}

int KitReadColorProfileMemory(const BYTE* data, size_t size, std::vector<BYTE>* profile)
{
    if (!profile)
        return KIT_ERROR_INV_PARAMETER;
    profile->clear();
    KitFileInfo info {};
    const Codec* codec = nullptr;
    int rc = InfoOf(data, size, nullptr, &info, &codec);
    if (rc != KIT_SUCCESS)
        return rc;
    if (codec == &kJpegCodec) {
        FindJpegIccProfile(data, size, profile);
        return KIT_SUCCESS;
    }
    // Other readers find the profile while they decode.
    LoadRequest req;
    req.data = data;
    req.size = size;
    req.info = &info;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    try {
        rc = codec->load(req, &b);
    } catch (const std::bad_alloc&) {
        rc = KIT_ERROR_NO_MEMORY;
    }
    KitFreeBitmap(&b);
    if (rc == KIT_SUCCESS)
        *profile = std::move(req.iccProfile);
    return rc;
}

int KitLoadStamp(const char* path, KitBitmap* bitmap, int bitsPerPixel, int order)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    KitFileSource source;
    const int rc = source.Open(path);
    return rc == KIT_SUCCESS ? KitLoadStampSource(source, bitmap, bitsPerPixel, order) : rc;
}

int KitLoadStampSource(KitFileSource& source, KitBitmap* bitmap, int bitsPerPixel, int order)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    // The EXIF segment (64 KiB at most, stamp included) comes before the picture's data,
    // nearly always first: the information's prefix holds it, a longer one when other
    // segments come before it.
    // A HEIF or AVIF thumbnail lies among the pictures' data, wherever the writer put it.
    constexpr size_t kPrefixes[] = { 64u << 10, 1u << 20 };
    int rc = KIT_ERROR_NO_STAMP;
    for (size_t prefix : kPrefixes) {
        rc = source.Ensure(prefix);
        if (rc != KIT_SUCCESS)
            return rc;
        if (!source.IsWhole() && kHeifCodec.sniff(source.Data(), source.Available())) {
            rc = source.Ensure(0);
            if (rc != KIT_SUCCESS)
                return rc;
        }
        rc = StampBytes(source.Data(), source.Available(), bitmap, bitsPerPixel, order);
        if (rc == KIT_SUCCESS || source.IsWhole())
            break;
    }
    return rc;
}

int KitFileResolutionsMemory(const BYTE* data, size_t size, SIZE* sizes, int max)
{
    if (!data || (max > 0 && !sizes))
        return KIT_ERROR_INV_PARAMETER;
    std::vector<std::pair<LONG, LONG>> stored;
    int rc = MagickStoredSizes(data, size, &stored);
    if (rc == KIT_ERROR_FEATURE_NOT_SUPPORTED)
        rc = FpxStoredSizes(data, size, &stored);
    if (rc != KIT_SUCCESS)
        return rc;
    for (int i = 0; i < max && size_t(i) < stored.size(); ++i)
        sizes[i] = SIZE { stored[size_t(i)].first, stored[size_t(i)].second };
    return int(stored.size());
}

int KitFileResolutions(const char* path, SIZE* sizes, int max)
{
    // The header of a Photo CD (its pack attributes at 0xE02) lies in its first sectors; a
    // FlashPix file (a compound file) tells its sizes in streams anywhere in it.
    std::vector<BYTE> bytes;
    int rc = ReadFileBytes(path, 4096, &bytes);
    if (rc == KIT_SUCCESS && bytes.size() >= 8
        && std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        rc = ReadFileBytes(path, 0, &bytes);
    return rc == KIT_SUCCESS ? KitFileResolutionsMemory(bytes.data(), bytes.size(), sizes, max)
                             : rc;
}

int KitSniffFormat(const BYTE* data, size_t size)
{
    struct Family {
        const Codec* codec;
        int format;
    };
    // In the kit's own sniffing order; TGA, which has no signature, is left out.
    static const Family kFamilies[] = { { &kJpegCodec, KIT_FMT_JFIF }, { &kPngCodec, KIT_FMT_PNG },
        { &kBmpCodec, KIT_FMT_BMP }, { &kTiffCodec, KIT_FMT_TIF }, { &kPcxCodec, KIT_FMT_PCX },
        { &kIcoCodec, KIT_FMT_WIN_ICO }, { &kPnmCodec, KIT_FMT_PNM } };
    if (!data || size == 0)
        return 0;
    for (const Family& family : kFamilies)
        if (family.codec->sniff(data, size))
            return family.format;
    // HEIF and AVIF share the box signature; their brands tell which (without the library).
    return HeifSniffFormat(data, size);
}

int KitLoadStampMemory(
    const BYTE* data, size_t size, KitBitmap* bitmap, int bitsPerPixel, int order)
{
    if (!bitmap)
        return KIT_ERROR_INV_BITMAP;
    return StampBytes(data, size, bitmap, bitsPerPixel, order);
}

BOOL KitIsSaveFormat(int format)
{
    return FindWriter(format) ? TRUE : FALSE;
}

int KitSaveFile(const char* path, const KitBitmap* bitmap, int format, int bitsPerPixel,
    int qualityFactor, DWORD flags, const KitSaveOptions* options)
{
    if (!path || !*path)
        return KIT_ERROR_INV_FILENAME;
    const DWORD pageFlags = KIT_ESO_INSERT_PAGE | KIT_ESO_REPLACE_PAGE;
    std::vector<BYTE> existing;
    const bool multi = (flags & KIT_SAVE_APPEND) || (options && (options->Flags & pageFlags));
    if (multi) {
        int rc = ReadFileBytes(path, 0, &existing);
        if (rc != KIT_SUCCESS && rc != KIT_ERROR_FILE_NOT_FOUND)
            return rc;
    }
    std::vector<BYTE> out;
    int rc = Encode(bitmap, format, bitsPerPixel, qualityFactor, flags, options,
        multi ? &existing : nullptr, &out);
    if (rc != KIT_SUCCESS)
        return rc;
    return WriteFileBytes(path, out);
}

int KitSaveMemory(BYTE** data, size_t* size, const KitBitmap* bitmap, int format, int bitsPerPixel,
    int qualityFactor, const KitSaveOptions* options)
{
    if (!data || !size)
        return KIT_ERROR_INV_PARAMETER;
    *data = nullptr;
    *size = 0;
    std::vector<BYTE> out;
    int rc = Encode(bitmap, format, bitsPerPixel, qualityFactor, 0, options, nullptr, &out);
    if (rc != KIT_SUCCESS)
        return rc;
    BYTE* copy = static_cast<BYTE*>(std::malloc(std::max<size_t>(out.size(), 1)));
    if (!copy)
        return KIT_ERROR_NO_MEMORY;
    std::memcpy(copy, out.data(), out.size());
    *data = copy;
    *size = out.size();
    return KIT_SUCCESS;
}

int KitSaveFileOffset(HANDLE file, LONGLONG offset, DWORD* written, const KitBitmap* bitmap,
    int format, int bitsPerPixel, int qualityFactor, const KitSaveOptions* options)
{
    if (written)
        *written = 0;
    if (!file || file == INVALID_HANDLE_VALUE || offset < 0)
        return KIT_ERROR_INV_PARAMETER;
    std::vector<BYTE> out;
    int rc = Encode(bitmap, format, bitsPerPixel, qualityFactor, 0, options, nullptr, &out);
    if (rc != KIT_SUCCESS)
        return rc;
    if (out.size() > 0xFFFFFFFFu)
        return KIT_ERROR_FILE_WRITE;
    LARGE_INTEGER at {};
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return KIT_ERROR_FILE_SEEK;
    DWORD done = 0;
    if (!WriteFile(file, out.data(), DWORD(out.size()), &done, nullptr) || done != out.size())
        return KIT_ERROR_FILE_WRITE;
    if (written)
        *written = done;
    return KIT_SUCCESS;
}

void KitFreeMemory(BYTE* data)
{
    std::free(data);
}

int KitDeletePage(const char* path, int page)
{
    std::vector<BYTE> bytes;
    int rc = ReadFileBytes(path, 0, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    KitFileInfo info {};
    const Codec* codec = nullptr;
    rc = InfoOf(bytes.data(), bytes.size(), nullptr, &info, &codec);
    if (rc != KIT_SUCCESS)
        return rc;
    if (codec != &kTiffCodec)
        return info.TotalPages <= 1 ? KIT_ERROR_DELETE_LAST_PAGE : KIT_ERROR_FEATURE_NOT_SUPPORTED;
    std::vector<BYTE> out;
    rc = TiffDeletePage(bytes, page, &out);
    if (rc != KIT_SUCCESS)
        return rc;
    return WriteFileBytes(path, out);
}

int KitReadPngTextMemory(
    const BYTE* data, size_t size, const char* key, char* buffer, size_t bufferSize)
{
    if (!data || !key || !*key || (!buffer && bufferSize))
        return KIT_ERROR_INV_PARAMETER;
    if (Sniff(data, size) != &kPngCodec)
        return KIT_ERROR_FILE_FORMAT;
    std::string text;
    if (!ReadPngText(data, size, key, &text))
        return 0;
    const size_t n = std::min(bufferSize, text.size());
    if (n)
        std::memcpy(buffer, text.data(), n);
    return int(std::min<size_t>(n, 0x7FFFFFFF));
}

int KitReadComment(
    const char* path, int number, BYTE* buffer, size_t size, const KitLoadOptions* options)
{
    if (!buffer && size)
        return KIT_ERROR_INV_PARAMETER;
    std::vector<BYTE> bytes;
    int rc = ReadSegmentBytes(path, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    const Codec* codec = Sniff(bytes.data(), bytes.size());
    if (!codec)
        return KIT_ERROR_FILE_FORMAT;
    std::string text;
    if (codec->readComment) {
        rc = codec->readComment(bytes.data(), bytes.size(), PageOf(options), number, &text);
        if (rc != KIT_SUCCESS)
            return rc;
    }
    // Text values end at their terminator.
    const CommentRow* row = FindCommentRow(number);
    if (row && row->type == 2) {
        size_t z = text.find('\0');
        if (z != std::string::npos)
            text.resize(z);
    }
    size_t n = std::min(size, text.size());
    if (n)
        std::memcpy(buffer, text.data(), n);
    return int(std::min<size_t>(n, 0x7FFFFFFF));
}

int KitReadProfile(const char* path, std::vector<BYTE>* profile)
{
    if (!profile)
        return KIT_ERROR_INV_PARAMETER;
    profile->clear();
    // The signature first: the other formats are not read whole for nothing.
    std::vector<BYTE> bytes;
    int rc = ReadFileBytes(path, 16, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    if (!kJpegCodec.sniff(bytes.data(), bytes.size())
        && !kWebpCodec.sniff(bytes.data(), bytes.size())
        && !kJxlCodec.sniff(bytes.data(), bytes.size()))
        return KIT_ERROR_FILE_FORMAT;
    rc = ReadSegmentBytes(path, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    try {
        if (kJpegCodec.sniff(bytes.data(), bytes.size()))
            return FindJpegIccProfile(bytes.data(), bytes.size(), profile) ? KIT_SUCCESS
                                                                             : KIT_ERROR_FILE_FORMAT;
        if (kWebpCodec.sniff(bytes.data(), bytes.size())
            || kJxlCodec.sniff(bytes.data(), bytes.size())) {
            // The codecs fill the request's profile as their load begins.
            LoadRequest req;
            req.data = bytes.data();
            req.size = bytes.size();
            KitFileInfo info {};
            req.info = &info;
            req.wantedWidth = req.wantedHeight = 1;
            KitBitmap b {};
            const Codec& codec
                = kWebpCodec.sniff(bytes.data(), bytes.size()) ? kWebpCodec : kJxlCodec;
            rc = codec.load(req, &b);
            KitFreeBitmap(&b);
            *profile = std::move(req.iccProfile);
            return rc == KIT_SUCCESS ? KIT_SUCCESS : rc;
        }
    } catch (const std::bad_alloc&) {
        profile->clear();
        return KIT_ERROR_NO_MEMORY;
    }
    return KIT_ERROR_FILE_FORMAT;
}

int KitLoadAnimationMemory(
    const BYTE* data, size_t size, HKITBITMAPLIST list, int order, int* loopCount)
{
    if (!data || !list)
        return KIT_ERROR_INV_PARAMETER;
    if (!kWebpCodec.sniff(data, size))
        return KIT_ERROR_IMAGE_TYPE;
    try {
        return WebpAnimationFrames(data, size, order, list, loopCount);
    } catch (const std::bad_alloc&) {
        return KIT_ERROR_NO_MEMORY;
    }
}

int KitLoadAnimationFile(const char* path, HKITBITMAPLIST list, int order, int* loopCount)
{
    std::vector<BYTE> bytes;
    int rc = ReadFileBytes(path, 0, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    return KitLoadAnimationMemory(bytes.data(), bytes.size(), list, order, loopCount);
}

int KitReadTag(const char* path, WORD tag, WORD* type, DWORD* count, BYTE* buffer, size_t size,
    const KitLoadOptions* options)
{
    std::vector<BYTE> bytes;
    int rc = ReadFileBytes(path, 0, &bytes);
    if (rc != KIT_SUCCESS)
        return rc;
    const BYTE* block = bytes.data();
    size_t blockSize = bytes.size();
    const BYTE* exif;
    size_t exifSize;
    int ifdIndex = PageOf(options) - 1;
    if (FindJpegExif(bytes.data(), bytes.size(), &exif, &exifSize)) {
        block = exif;
        blockSize = exifSize;
        ifdIndex = 0;
    }
    TiffBlock tiff;
    if (!tiff.Open(block, blockSize))
        return KIT_ERROR_FILE_FORMAT;
    IfdEntry e;
    uint32_t ifd = tiff.IfdOffset(ifdIndex);
    if (!ifd || !tiff.Find(ifd, tag, &e))
        return KIT_ERROR_BAD_TIFF_TAG;
    if (type)
        *type = e.type;
    if (count)
        *count = e.count;
    // Values in host order: 16- and 32-bit units are swapped one by one.
    const size_t unit = e.type == 3 || e.type == 8 ? 2
        : (e.type == 4 || e.type == 9 || e.type == 5 || e.type == 10 || e.type == 11
              || e.type == 13)
        ? 4
        : 1;
    const ByteReader& r = tiff.Reader();
    size_t n = std::min(size, e.valueBytes);
    for (size_t i = 0; buffer && i + unit <= n; i += unit) {
        if (unit == 2) {
            uint16_t v = r.U16(e.valueOffset + i);
            std::memcpy(buffer + i, &v, 2);
        } else if (unit == 4) {
            uint32_t v = r.U32(e.valueOffset + i);
            std::memcpy(buffer + i, &v, 4);
        } else {
            buffer[i] = r.U8(e.valueOffset + i);
        }
    }
    return int(std::min<size_t>(e.valueBytes, 0x7FFFFFFF));
}

int KitReadOrientation(const char* path)
{
    std::vector<BYTE> bytes;
    size_t total = 0;
    if (ReadFileBytes(path, 1 << 20, &bytes, &total) != KIT_SUCCESS)
        return 0;
    int orientation = KitReadOrientationMemory(bytes.data(), bytes.size());
    if (orientation == 0 && bytes.size() < total && kTiffCodec.sniff(bytes.data(), bytes.size())
        && ReadFileBytes(path, 0, &bytes) == KIT_SUCCESS)
        orientation = KitReadOrientationMemory(bytes.data(), bytes.size());
    return orientation;
}

KitStatusCallback KitSetStatusCallback(KitStatusCallback callback)
{
    return std::exchange(glimmora::kit::t_statusCallback, callback);
}

KitStatusCallback KitGetStatusCallback()
{
    return glimmora::kit::t_statusCallback;
}

int KitQualityOfFactor(int qualityFactor)
{
    return glimmora::kit::QualityFromFactor(qualityFactor, 0);
}
