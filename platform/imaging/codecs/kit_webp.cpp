// platform/imaging/codecs/kit_webp.cpp
//
// WebP through libwebp: still pictures (lossy, lossless, with or without alpha) and the frames
// of an animation, composed on the canvas by libwebpdemux's animation decoder. A still load
// decodes straight into the bitmap's rows, scaled down by the decoder when the caller wants a
// small picture; an animation loads as its first composed frame, and KitLoadWebpAnimation gives
// every frame for playback. Saves encode lossy or lossless by the format code and put the Exif
// block the comments make into an EXIF chunk, and the profile KitSetSaveProfile sets into an
// ICCP chunk, through libwebpmux.
//
//   "RIFF" size:4 LE "WEBP" | chunks {fourcc:4, size:4 LE, data, pad to even}
//   VP8 (lossy) / VP8L (lossless) / VP8X (extended: ICCP, ANIM+ANMF, ALPH, EXIF, XMP )
//
// The three libraries are loaded at the first WebP file (webp_imports.cpp); without them a
// WebP file gets KIT_ERROR_FEATURE_NOT_SUPPORTED.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/codecs/webp_imports.h"
#include "platform/imaging/kit_list.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>

namespace glimmora::kit {
namespace {

bool WebpSniff(const BYTE* d, size_t n)
{
    return n >= 16 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0;
}

bool WebpLibrariesAvailable()
{
    return WebpLibrary().Available() && WebpDemuxLibrary().Available();
}

struct DemuxerDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using DemuxerPtr = std::unique_ptr<WebPDemuxer, DemuxerDeleter>;

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
using AnimDecoderPtr = std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter>;

DemuxerPtr OpenWebpDemuxer(const BYTE* d, size_t n)
{
    WebPData data { d, n };
    return DemuxerPtr(WebPDemux(&data));
}

// The bytes of the first chunk named fourcc, or false.
bool WebpChunkBytes(const WebPDemuxer* demuxer, const char* fourcc, std::vector<BYTE>* out)
{
    WebPChunkIterator it;
    if (!demuxer || !WebPDemuxGetChunk(demuxer, fourcc, 1, &it))
        return false;
    out->assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
    return true;
}

// The orientation in an EXIF chunk (a TIFF block; some writers put "Exif\0\0" before it).
int WebpExifOrientation(const std::vector<BYTE>& exif)
{
    size_t skip = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
    TiffBlock block;
    if (!block.Open(exif.data() + skip, exif.size() - skip))
        return 0;
    return OrientationOfTiffBlock(block, block.IfdOffset(0));
}

struct WebpFacts {
    WebPBitstreamFeatures features {};
    int frames = 1;
    int orientation = 0;
};

int ReadWebpFacts(const BYTE* d, size_t n, WebpFacts* f)
{
    if (!WebpSniff(d, n))
        return KIT_ERROR_FILE_FORMAT;
    if (!WebpLibrariesAvailable())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    const VP8StatusCode status = WebPGetFeatures(d, n, &f->features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        return KIT_ERROR_PREMATURE_EOF;
    if (status != VP8_STATUS_OK)
        return KIT_ERROR_FILE_FORMAT;
    const LONG w = f->features.width, h = f->features.height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    if (DemuxerPtr demuxer = OpenWebpDemuxer(d, n)) {
        f->frames = std::max<int>(1, int(WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT)));
        std::vector<BYTE> exif;
        if (WebpChunkBytes(demuxer.get(), "EXIF", &exif))
            f->orientation = WebpExifOrientation(exif);
    } else if (f->features.has_animation) {
        return KIT_ERROR_FILE_READ; // an animation whose chunks do not hold together
    }
    return KIT_SUCCESS;
}

int WebpInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    WebpFacts f;
    int rc = ReadWebpFacts(d, n, &f);
    if (rc != KIT_SUCCESS)
        return rc;
    const bool lossless = f.features.format == 2;
    info->Format = lossless ? KIT_FMT_WEBP_LOSSLESS : KIT_FMT_WEBP;
    info->Width = f.features.width;
    info->Height = f.features.height;
    info->BitsPerPixel = f.features.has_alpha ? 32 : 24;
    info->Order = KIT_ORDER_BGR;
    if (f.features.has_alpha)
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    if (f.features.has_animation && f.frames > 1)
        info->Flags |= KIT_FILEINFO_ANIMATED;
    SetCompression(info,
        f.features.has_animation ? "WebP animation"
            : lossless           ? "WebP lossless"
                                 : "WebP lossy");
    info->Orientation = f.orientation;
    // An animation is one picture that moves, as a GIF is: its frames are not pages.
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

// The size a caller that wants at least wantW x wantH gets: the picture made smaller in
// steps of halves while it still covers the wanted box, never larger than it is.
void WebpScaledSize(LONG w, LONG h, LONG wantW, LONG wantH, LONG* outW, LONG* outH)
{
    *outW = w;
    *outH = h;
    if (wantW <= 0 || wantH <= 0)
        return;
    for (int denom : { 8, 4, 2 }) {
        const LONG sw = (w + denom - 1) / denom, sh = (h + denom - 1) / denom;
        if (sw >= wantW && sh >= wantH) {
            *outW = sw;
            *outH = sh;
            return;
        }
    }
}

int CreateWebpBitmap(LoadRequest& req, LONG w, LONG h, bool alpha, KitBitmap* b)
{
    const int bits = alpha || req.bits == 32 ? 32 : 24;
    if (!KitIsSizeAllowed(w, h, bits))
        return KIT_ERROR_INV_RANGE;
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, w, h, bits,
        req.order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc == KIT_SUCCESS)
        b->HasAlpha = alpha;
    return rc;
}

int WebpError(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK:
        return KIT_SUCCESS;
    case VP8_STATUS_OUT_OF_MEMORY:
        return KIT_ERROR_NO_MEMORY;
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return KIT_ERROR_PREMATURE_EOF;
    case VP8_STATUS_USER_ABORT:
        return KIT_ERROR_USER_ABORT;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    default:
        return KIT_ERROR_FILE_READ;
    }
}

int LoadWebpStill(LoadRequest& req, const WebpFacts& f, KitBitmap* b)
{
    LONG w, h;
    WebpScaledSize(f.features.width, f.features.height, req.wantedWidth, req.wantedHeight, &w, &h);
    const bool alpha = f.features.has_alpha != 0;
    int rc = CreateWebpBitmap(req, w, h, alpha, b);
    if (rc != KIT_SUCCESS)
        return rc;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return KIT_ERROR_NO_MEMORY;
    const bool rgb = b->Order == KIT_ORDER_RGB;
    config.output.colorspace
        = b->BitsPerPixel == 32 ? (rgb ? MODE_RGBA : MODE_BGRA) : (rgb ? MODE_RGB : MODE_BGR);
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = b->Data;
    config.output.u.RGBA.stride = int(b->BytesPerLine);
    config.output.u.RGBA.size = size_t(b->BytesPerLine) * size_t(h);
    if (w != f.features.width || h != f.features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = int(w);
        config.options.scaled_height = int(h);
    }
    rc = WebpError(WebPDecode(req.data, req.size, &config));
    WebPFreeDecBuffer(&config.output);
    if (rc == KIT_SUCCESS && b->BitsPerPixel == 32 && !alpha)
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = RowPtr(b, y);
            for (LONG x = 0; x < w; ++x)
                row[4 * x + 3] = 255;
        }
    return rc;
}

// Walks the composed frames of an animation: visit(pixels, timestamp) for each, RGBA or BGRA
// rows of the canvas width; stops when visit returns false.
template <typename Visit>
int WalkWebpFrames(const BYTE* d, size_t n, bool rgbOrder, WebPAnimInfo* anim, Visit visit)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return KIT_ERROR_NO_MEMORY;
    options.color_mode = rgbOrder ? MODE_RGBA : MODE_BGRA;
    options.use_threads = 0;
    WebPData data { d, n };
    AnimDecoderPtr decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), anim))
        return KIT_ERROR_FILE_READ;
    if (!KitIsSizeAllowed(anim->canvas_width, anim->canvas_height, 32))
        return KIT_ERROR_INV_RANGE;
    for (uint32_t i = 0; i < anim->frame_count; ++i) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp) || !pixels)
            return KIT_ERROR_FILE_READ;
        if (!visit(pixels, timestamp))
            break;
    }
    return KIT_SUCCESS;
}

int CopyWebpCanvas(const uint8_t* pixels, KitBitmap* b)
{
    for (LONG y = 0; y < b->Height; ++y) {
        const uint8_t* src = pixels + size_t(y) * size_t(b->Width) * 4;
        BYTE* dst = RowPtr(b, y);
        if (b->BitsPerPixel == 32) {
            std::memcpy(dst, src, size_t(b->Width) * 4);
        } else {
            for (LONG x = 0; x < b->Width; ++x)
                std::memcpy(dst + 3 * x, src + 4 * x, 3);
        }
    }
    return KIT_SUCCESS;
}

int LoadWebpFirstFrame(LoadRequest& req, const WebpFacts& f, KitBitmap* b)
{
    WebPAnimInfo anim {};
    int copied = KIT_ERROR_FILE_READ;
    int rc = WalkWebpFrames(
        req.data, req.size, req.order == KIT_ORDER_RGB, &anim, [&](const uint8_t* pixels, int) {
            copied = CreateWebpBitmap(req, LONG(anim.canvas_width), LONG(anim.canvas_height),
                f.features.has_alpha != 0, b);
            if (copied == KIT_SUCCESS)
                copied = CopyWebpCanvas(pixels, b);
            return false;
        });
    return rc != KIT_SUCCESS ? rc : copied;
}

int WebpLoad(LoadRequest& req, KitBitmap* bitmap)
{
    WebpFacts f;
    int rc = ReadWebpFacts(req.data, req.size, &f);
    if (rc != KIT_SUCCESS)
        return rc;
    if (DemuxerPtr demuxer = OpenWebpDemuxer(req.data, req.size))
        WebpChunkBytes(demuxer.get(), "ICCP", &req.iccProfile);
    KitBitmap b {};
    rc = f.features.has_animation ? LoadWebpFirstFrame(req, f, &b) : LoadWebpStill(req, f, &b);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

// --- Saving -----------------------------------------------------------------------------------

struct WebpPictureGuard {
    WebPPicture picture;
    WebPMemoryWriter writer;
    WebpPictureGuard()
    {
        WebPPictureInit(&picture);
        WebPMemoryWriterInit(&writer);
    }
    ~WebpPictureGuard()
    {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
};

int ImportWebpPixels(const KitBitmap* b, WebPPicture* picture)
{
    const bool rgb = b->Order == KIT_ORDER_RGB;
    const int stride = int(b->BytesPerLine);
    // Rows are handed over top first whatever the bitmap's storage order.
    const bool bottomUp = (b->ViewPerspective & 2) != 0;
    const BYTE* first = RowPtr(b, 0);
    const int step = bottomUp ? -stride : stride;
    int ok;
    if (b->BitsPerPixel == 24)
        ok = rgb ? WebPPictureImportRGB(picture, first, step)
                 : WebPPictureImportBGR(picture, first, step);
    else if (b->HasAlpha)
        ok = rgb ? WebPPictureImportRGBA(picture, first, step)
                 : WebPPictureImportBGRA(picture, first, step);
    else
        ok = rgb ? WebPPictureImportRGBX(picture, first, step)
                 : WebPPictureImportBGRX(picture, first, step);
    return ok ? KIT_SUCCESS : KIT_ERROR_NO_MEMORY;
}

// The coded picture with the EXIF and ICCP chunks added (libwebpmux writes the VP8X header
// that announces them); the bytes unchanged when there is neither.
int AddWebpChunks(
    const std::vector<BYTE>& exif, const std::vector<BYTE>& icc, std::vector<BYTE>* out)
{
    if (exif.size() <= 6 && icc.empty())
        return KIT_SUCCESS;
    if (!WebpMuxLibrary().Available())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    WebPData image { out->data(), out->size() };
    WebPMux* mux = WebPMuxCreate(&image, 0);
    if (!mux)
        return KIT_ERROR_FILE_WRITE;
    bool set = true;
    if (exif.size() > 6) {
        // The chunk holds the TIFF block itself, without the JPEG segment's "Exif\0\0".
        WebPData chunk { exif.data() + 6, exif.size() - 6 };
        set = WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK;
    }
    if (set && !icc.empty()) {
        WebPData chunk { icc.data(), icc.size() };
        set = WebPMuxSetChunk(mux, "ICCP", &chunk, 1) == WEBP_MUX_OK;
    }
    WebPData assembled { nullptr, 0 };
    int rc = KIT_ERROR_FILE_WRITE;
    if (set && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK) {
        std::vector<BYTE> bytes(assembled.bytes, assembled.bytes + assembled.size);
        out->swap(bytes);
        rc = KIT_SUCCESS;
    }
    WebPFree(const_cast<uint8_t*>(assembled.bytes));
    WebPMuxDelete(mux);
    return rc;
}

int WebpSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    if (b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    if (b->Width > WEBP_MAX_DIMENSION || b->Height > WEBP_MAX_DIMENSION)
        return KIT_ERROR_INV_RANGE;
    if (!WebpLibrary().Available())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    const bool lossless = req.format == KIT_FMT_WEBP_LOSSLESS;
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return KIT_ERROR_NO_MEMORY;
    config.quality = float(std::clamp(req.quality, 1, 100));
    if (lossless) {
        // Quality is the effort a lossless coding spends; the pixels are the same at any.
        WebPConfigLosslessPreset(&config, 6);
        config.exact = 1; // colours under transparent pixels stay what they were
    }
    if (!WebPValidateConfig(&config))
        return KIT_ERROR_QFACTOR;
    WebpPictureGuard guard;
    WebPPicture& picture = guard.picture;
    picture.use_argb = lossless ? 1 : 0;
    picture.width = int(b->Width);
    picture.height = int(b->Height);
    int rc = ImportWebpPixels(b, &picture);
    if (rc != KIT_SUCCESS)
        return rc;
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &guard.writer;
    if (!WebPEncode(&config, &picture))
        return picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? KIT_ERROR_NO_MEMORY
                                                                 : KIT_ERROR_FILE_WRITE;
    out->assign(guard.writer.mem, guard.writer.mem + guard.writer.size);
    return AddWebpChunks(
        BuildExifBlock(req.comments, b->XResolution, b->YResolution), req.iccProfile, out);
}

int WebpComment(const BYTE* d, size_t n, int, int number, std::string* text)
{
    const CommentRow* row = FindCommentRow(number);
    if (!row || !WebpSniff(d, n) || !WebpLibrariesAvailable())
        return KIT_SUCCESS;
    DemuxerPtr demuxer = OpenWebpDemuxer(d, n);
    std::vector<BYTE> exif;
    if (!WebpChunkBytes(demuxer.get(), "EXIF", &exif))
        return KIT_SUCCESS;
    const size_t skip = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
    TiffBlock block;
    if (!block.Open(exif.data() + skip, exif.size() - skip))
        return KIT_SUCCESS;
    uint32_t ifd = block.IfdOffset(0);
    if (ifd && row->exifIfd)
        ifd = block.SubIfd(ifd, 34665);
    IfdEntry e;
    if (!ifd || !block.Find(ifd, row->tag, &e) || !block.Reader().Has(e.valueOffset, e.valueBytes))
        return KIT_SUCCESS;
    const char* p = reinterpret_cast<const char*>(block.Reader().data + e.valueOffset);
    size_t len = e.valueBytes;
    while (len > 0 && p[len - 1] == '\0')
        --len;
    text->assign(p, len);
    return KIT_SUCCESS;
}

} // namespace

const Codec kWebpCodec = { "WebP", WebpSniff, WebpInfo, WebpLoad, WebpSave, WebpComment };

int WebpAnimationFrames(const BYTE* d, size_t n, int order, HKITBITMAPLIST list, int* loopCount)
{
    WebpFacts f;
    int rc = ReadWebpFacts(d, n, &f);
    if (rc != KIT_SUCCESS)
        return rc;
    if (!f.features.has_animation)
        return KIT_ERROR_IMAGE_TYPE;
    // Every frame stays in memory: the list together holds no more than one picture may.
    size_t listBytes = 0;
    int previous = 0;
    int failed = KIT_SUCCESS;
    WebPAnimInfo anim {};
    rc = WalkWebpFrames(d, n, order == KIT_ORDER_RGB, &anim, [&](const uint8_t* pixels, int at) {
        KitBitmap frame {};
        failed = KitCreateBitmap(&frame, KIT_MEMORY_CONVENTIONAL, LONG(anim.canvas_width),
            LONG(anim.canvas_height), 32, order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT);
        if (failed != KIT_SUCCESS)
            return false;
        CopyWebpCanvas(pixels, &frame);
        // Each frame is the whole canvas as composed: it replaces the one before, which is
        // cleared to the background first (disposal 2) so that its alpha covers nothing old.
        frame.HasAlpha = f.features.has_alpha != 0;
        frame.Transparent = -1;
        frame.Left = 0;
        frame.Top = 0;
        frame.Delay = DWORD(std::max(at - previous, 0));
        frame.Disposal = 2;
        previous = at;
        listBytes += frame.Size;
        if (listBytes > kMaxImageBytes) {
            KitFreeBitmap(&frame);
            return false; // the frames so far play
        }
        failed = KitInsertBitmapListItem(list, -1, &frame);
        if (failed != KIT_SUCCESS) {
            KitFreeBitmap(&frame);
            return false;
        }
        return true;
    });
    if (loopCount)
        *loopCount = int(anim.loop_count);
    if (rc != KIT_SUCCESS)
        return rc;
    return failed == KIT_ERROR_NO_MEMORY ? failed : KIT_SUCCESS;
}

} // namespace glimmora::kit
