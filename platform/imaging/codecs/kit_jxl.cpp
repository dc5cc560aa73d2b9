// platform/imaging/codecs/kit_jxl.cpp
//
// JPEG XL through libjxl. The decoder turns the picture upright itself (its orientation is
// part of the codestream), so the information reports the upright size and no orientation.
// Loads ask for 8-bit samples (a 16-bit picture is rounded by the decoder), three channels or
// four with alpha, straight into the bitmap's rows. A caller that wants a small picture gets,
// where the file allows it, the stored preview when it covers the wanted size, else the
// picture from its DC pass (the 1:8 layer of a lossy file, spread by the decoder to the full
// size) without decoding the rest; a file with neither is decoded whole. An animation loads
// as its first frame. Saves write a lossy picture at the quality's distance (100: lossless)
// with the Exif block the comments make in an "Exif" box and the profile KitSetSaveProfile sets
// (else sRGB) as its colour encoding.
//
//   bare codestream: FF 0A ...
//   container:       00 00 00 0C "JXL " 0D 0A 87 0A | boxes {size:4 BE, type:4, data}
//
// libjxl is loaded at the first JPEG XL file (jxl_imports.cpp); without it a JPEG XL file
// gets KIT_ERROR_FEATURE_NOT_SUPPORTED.
#include "platform/imaging/codecs/jxl_imports.h"
#include "platform/imaging/codecs/kit_codec.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace glimmora::kit {
namespace {

const BYTE kJxlContainer[12] = { 0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A };

bool JxlSniff(const BYTE* d, size_t n)
{
    return (n >= 2 && d[0] == 0xFF && d[1] == 0x0A)
        || (n >= 12 && std::memcmp(d, kJxlContainer, 12) == 0);
}

struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using DecoderPtr = std::unique_ptr<JxlDecoder, DecoderDeleter>;

struct EncoderDeleter {
    void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};
using EncoderPtr = std::unique_ptr<JxlEncoder, EncoderDeleter>;

// The decoder over the whole file, subscribed to events; null when libjxl is missing.
DecoderPtr OpenJxlDecoder(const BYTE* d, size_t n, int events)
{
    DecoderPtr dec(JxlDecoderCreate(nullptr));
    if (!dec || JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(dec.get(), d, n) != JXL_DEC_SUCCESS)
        return nullptr;
    JxlDecoderCloseInput(dec.get());
    return dec;
}

// What the decoder said when it stopped short of an event asked for.
int JxlStopError(JxlDecoderStatus status)
{
    return status == JXL_DEC_NEED_MORE_INPUT ? KIT_ERROR_PREMATURE_EOF : KIT_ERROR_FILE_READ;
}

// The size as shown: orientations 5..8 turn the stored picture a quarter.
void JxlUprightSize(const JxlBasicInfo& basic, LONG* w, LONG* h)
{
    const bool turned = basic.orientation >= JXL_ORIENT_TRANSPOSE;
    *w = LONG(turned ? basic.ysize : basic.xsize);
    *h = LONG(turned ? basic.xsize : basic.ysize);
}

int ReadJxlBasic(const BYTE* d, size_t n, JxlBasicInfo* basic)
{
    if (!JxlSniff(d, n))
        return KIT_ERROR_FILE_FORMAT;
    if (!JxlLibrary().Available())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    DecoderPtr dec = OpenJxlDecoder(d, n, JXL_DEC_BASIC_INFO);
    if (!dec)
        return KIT_ERROR_NO_MEMORY;
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status != JXL_DEC_BASIC_INFO)
        return JxlStopError(status);
    if (JxlDecoderGetBasicInfo(dec.get(), basic) != JXL_DEC_SUCCESS)
        return KIT_ERROR_FILE_READ;
    if (basic->xsize == 0 || basic->ysize == 0 || basic->xsize > uint32_t(kMaxSide)
        || basic->ysize > uint32_t(kMaxSide))
        return KIT_ERROR_INV_RANGE;
    return KIT_SUCCESS;
}

int JxlInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    JxlBasicInfo basic {};
    int rc = ReadJxlBasic(d, n, &basic);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_JXL;
    JxlUprightSize(basic, &info->Width, &info->Height);
    const bool alpha = basic.alpha_bits > 0;
    info->BitsPerPixel = alpha ? 32 : 24;
    info->Order = KIT_ORDER_BGR;
    if (alpha)
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    if (basic.num_color_channels == 1)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, basic.uses_original_profile ? "JPEG XL lossless" : "JPEG XL");
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

// The file's colour profile when it is not plain sRGB (which an untagged picture is taken
// for): the decoder's description of the samples it gives, as ICC.
void ReadJxlProfile(JxlDecoder* dec, std::vector<BYTE>* icc)
{
    JxlColorEncoding encoding {};
    if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding)
            == JXL_DEC_SUCCESS
        && encoding.color_space != JXL_COLOR_SPACE_UNKNOWN
        && encoding.white_point == JXL_WHITE_POINT_D65
        && (encoding.color_space == JXL_COLOR_SPACE_GRAY
            || encoding.primaries == JXL_PRIMARIES_SRGB)
        && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB)
        return;
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size)
            != JXL_DEC_SUCCESS
        || size == 0 || size > (size_t(16) << 20))
        return;
    icc->resize(size);
    if (JxlDecoderGetColorAsICCProfile(
            dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc->data(), size)
        != JXL_DEC_SUCCESS)
        icc->clear();
}

// Whether the stored preview covers the wanted box (and is smaller than the picture).
bool JxlPreviewServes(const JxlBasicInfo& basic, LONG wantW, LONG wantH)
{
    if (!basic.have_preview || wantW <= 0 || wantH <= 0)
        return false;
    const bool turned = basic.orientation >= JXL_ORIENT_TRANSPOSE;
    const LONG pw = LONG(turned ? basic.preview.ysize : basic.preview.xsize);
    const LONG ph = LONG(turned ? basic.preview.xsize : basic.preview.ysize);
    return pw >= wantW && ph >= wantH;
}

// Whether a picture at 1:8 still covers the wanted box: the DC pass is then enough.
bool JxlDcServes(const JxlBasicInfo& basic, LONG wantW, LONG wantH)
{
    LONG w, h;
    JxlUprightSize(basic, &w, &h);
    return wantW > 0 && wantH > 0 && (w + 7) / 8 >= wantW && (h + 7) / 8 >= wantH;
}

class JxlLoader {
public:
    explicit JxlLoader(LoadRequest& req)
        : m_req(req)
    {
    }
    int Run(KitBitmap* out);

private:
    int Begin(JxlDecoder* dec);
    int GiveBuffer(JxlDecoder* dec, bool preview);
    int Finish(KitBitmap* out);

    LoadRequest& m_req;
    JxlBasicInfo m_basic {};
    JxlPixelFormat m_format { 3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    KitBitmap m_b {};
    bool m_preview = false; // the stored preview is decoded instead of the picture
    bool m_dcOnly = false; // the picture stops after its DC pass
};

int JxlLoader::Begin(JxlDecoder* dec)
{
    if (JxlDecoderGetBasicInfo(dec, &m_basic) != JXL_DEC_SUCCESS)
        return KIT_ERROR_FILE_READ;
    LONG w, h;
    JxlUprightSize(m_basic, &w, &h);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    const bool alpha = m_basic.alpha_bits > 0;
    m_format.num_channels = alpha ? 4 : 3;
    const int bits = alpha ? 32 : 24;
    // The limit is checked against the picture itself: a load that may fall back to the
    // full decode must be allowed at full size.
    if (!KitIsSizeAllowed(w, h, bits))
        return KIT_ERROR_INV_RANGE;
    m_preview = JxlPreviewServes(m_basic, m_req.wantedWidth, m_req.wantedHeight);
    m_dcOnly = !m_preview && JxlDcServes(m_basic, m_req.wantedWidth, m_req.wantedHeight);
    return KIT_SUCCESS;
}

int JxlLoader::GiveBuffer(JxlDecoder* dec, bool preview)
{
    LONG w, h;
    if (preview) {
        const bool turned = m_basic.orientation >= JXL_ORIENT_TRANSPOSE;
        w = LONG(turned ? m_basic.preview.ysize : m_basic.preview.xsize);
        h = LONG(turned ? m_basic.preview.xsize : m_basic.preview.ysize);
    } else {
        JxlUprightSize(m_basic, &w, &h);
    }
    const bool alpha = m_basic.alpha_bits > 0;
    int rc = KitCreateBitmap(&m_b, KIT_MEMORY_CONVENTIONAL, w, h, alpha ? 32 : 24, KIT_ORDER_RGB,
        nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    m_b.HasAlpha = alpha;
    // Rows padded to the bitmap's stride: the decoder writes straight into them.
    m_format.align = size_t(m_b.BytesPerLine);
    size_t needed = 0;
    const JxlDecoderStatus sized = preview ? JxlDecoderPreviewOutBufferSize(dec, &m_format, &needed)
                                           : JxlDecoderImageOutBufferSize(dec, &m_format, &needed);
    if (sized != JXL_DEC_SUCCESS || needed > m_b.Size)
        return KIT_ERROR_FILE_READ;
    const JxlDecoderStatus set = preview
        ? JxlDecoderSetPreviewOutBuffer(dec, &m_format, m_b.Data, m_b.Size)
        : JxlDecoderSetImageOutBuffer(dec, &m_format, m_b.Data, m_b.Size);
    return set == JXL_DEC_SUCCESS ? KIT_SUCCESS : KIT_ERROR_FILE_READ;
}

int JxlLoader::Run(KitBitmap* out)
{
    // The reduced decodes are asked for only where they serve: a decoder that reports a
    // preview waits for a buffer for it, whether or not it is wanted.
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE;
    if (m_req.wantedWidth > 0 && m_req.wantedHeight > 0) {
        JxlBasicInfo basic {};
        int rc = ReadJxlBasic(m_req.data, m_req.size, &basic);
        if (rc != KIT_SUCCESS)
            return rc;
        if (JxlPreviewServes(basic, m_req.wantedWidth, m_req.wantedHeight))
            events |= JXL_DEC_PREVIEW_IMAGE;
        else if (JxlDcServes(basic, m_req.wantedWidth, m_req.wantedHeight))
            events |= JXL_DEC_FRAME_PROGRESSION;
    }
    DecoderPtr dec = OpenJxlDecoder(m_req.data, m_req.size, events);
    if (!dec)
        return KIT_ERROR_NO_MEMORY;
    if (events & JXL_DEC_FRAME_PROGRESSION)
        JxlDecoderSetProgressiveDetail(dec.get(), kDC);
    // Every event asked for is answered below; a decoder that kept asking without moving on
    // would be a fault of ours, and the loop ends it with an error rather than hanging.
    for (int steps = 0; steps < 4096; ++steps) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        int rc = KIT_SUCCESS;
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            rc = Begin(dec.get());
            break;
        case JXL_DEC_COLOR_ENCODING:
            ReadJxlProfile(dec.get(), &m_req.iccProfile);
            break;
        case JXL_DEC_NEED_PREVIEW_OUT_BUFFER:
            rc = m_preview ? GiveBuffer(dec.get(), true) : KIT_ERROR_FILE_READ;
            break;
        case JXL_DEC_PREVIEW_IMAGE:
            if (m_preview)
                return Finish(out);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            rc = GiveBuffer(dec.get(), false);
            break;
        case JXL_DEC_FRAME_PROGRESSION:
            // The DC pass is there: what is decoded so far is flushed into the rows, spread
            // to the full size, and is picture enough for a small copy.
            if (m_dcOnly && JxlDecoderGetIntendedDownsamplingRatio(dec.get()) >= 8
                && JxlDecoderFlushImage(dec.get()) == JXL_DEC_SUCCESS)
                return Finish(out);
            break;
        case JXL_DEC_FULL_IMAGE:
            return Finish(out); // the first frame of an animation is the picture
        case JXL_DEC_SUCCESS:
            return KIT_ERROR_IMAGE_EMPTY; // no frame at all
        default:
            rc = JxlStopError(status);
            break;
        }
        if (rc != KIT_SUCCESS) {
            KitFreeBitmap(&m_b);
            return rc;
        }
    }
    KitFreeBitmap(&m_b);
    return KIT_ERROR_FILE_READ;
}

int JxlLoader::Finish(KitBitmap* out)
{
    if (m_req.order != KIT_ORDER_RGB) {
        SwapRedBlue(&m_b);
        m_b.Order = KIT_ORDER_BGR;
    }
    return FinishWholeLoad(m_req, &m_b, KIT_SUCCESS, out);
}

int JxlLoad(LoadRequest& req, KitBitmap* bitmap)
{
    if (!JxlSniff(req.data, req.size))
        return KIT_ERROR_FILE_FORMAT;
    if (!JxlLibrary().Available())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    JxlLoader loader(req);
    return loader.Run(bitmap);
}

// --- Saving -----------------------------------------------------------------------------------

// The distance (visual error) the quality asks for, as the reference encoder maps it.
float JxlDistanceOfQuality(int quality)
{
    if (quality >= 30)
        return 0.1f + float(100 - quality) * 0.09f;
    return 6.4f + std::pow(2.5f, float(30 - quality) / 5.0f) / 6.25f;
}

// The picture's rows top first, R G B (A), packed.
std::vector<BYTE> JxlPackedRgb(const KitBitmap* b, int channels)
{
    std::vector<BYTE> out(size_t(b->Width) * size_t(b->Height) * size_t(channels));
    const int step = b->BitsPerPixel / 8;
    const bool rgb = b->Order == KIT_ORDER_RGB;
    BYTE* dst = out.data();
    for (LONG y = 0; y < b->Height; ++y) {
        const BYTE* src = RowPtr(b, y);
        for (LONG x = 0; x < b->Width; ++x, src += step, dst += channels) {
            dst[0] = rgb ? src[0] : src[2];
            dst[1] = src[1];
            dst[2] = rgb ? src[2] : src[0];
            if (channels == 4)
                dst[3] = src[3];
        }
    }
    return out;
}

int JxlSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    if (b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    if (!JxlLibrary().Available())
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    EncoderPtr enc(JxlEncoderCreate(nullptr));
    if (!enc)
        return KIT_ERROR_NO_MEMORY;
    const bool alpha = b->BitsPerPixel == 32 && b->HasAlpha;
    const bool lossless = req.quality >= 100;
    JxlBasicInfo basic;
    JxlEncoderInitBasicInfo(&basic);
    basic.xsize = uint32_t(b->Width);
    basic.ysize = uint32_t(b->Height);
    basic.bits_per_sample = 8;
    basic.num_color_channels = 3;
    basic.alpha_bits = alpha ? 8 : 0;
    basic.num_extra_channels = alpha ? 1 : 0;
    basic.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    const std::vector<BYTE> exif = BuildExifBlock(req.comments, b->XResolution, b->YResolution);
    if (!exif.empty() && JxlEncoderUseBoxes(enc.get()) != JXL_ENC_SUCCESS)
        return KIT_ERROR_FILE_WRITE;
    if (JxlEncoderSetBasicInfo(enc.get(), &basic) != JXL_ENC_SUCCESS)
        return KIT_ERROR_INV_RANGE;
    // The picture's own profile when the save was given one, else sRGB.
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    const bool tagged = !req.iccProfile.empty();
    if ((tagged ? JxlEncoderSetICCProfile(enc.get(), req.iccProfile.data(), req.iccProfile.size())
                : JxlEncoderSetColorEncoding(enc.get(), &srgb))
        != JXL_ENC_SUCCESS)
        return KIT_ERROR_FILE_WRITE;
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    if (!settings)
        return KIT_ERROR_NO_MEMORY;
    const bool set = lossless
        ? JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS
        : JxlEncoderSetFrameDistance(settings, JxlDistanceOfQuality(std::clamp(req.quality, 1, 99)))
            == JXL_ENC_SUCCESS;
    if (!set)
        return KIT_ERROR_QFACTOR;
    if (!exif.empty()) {
        // The box holds the offset of the TIFF header within it (0 here), then the block.
        std::vector<BYTE> box(4, 0);
        box.insert(box.end(), exif.begin() + 6, exif.end());
        if (JxlEncoderAddBox(enc.get(), "Exif", box.data(), box.size(), JXL_FALSE)
            != JXL_ENC_SUCCESS)
            return KIT_ERROR_FILE_WRITE;
    }
    const int channels = alpha ? 4 : 3;
    const std::vector<BYTE> pixels = JxlPackedRgb(b, channels);
    const JxlPixelFormat format { uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        return KIT_ERROR_FILE_WRITE;
    JxlEncoderCloseInput(enc.get());
    out->resize(std::max<size_t>(pixels.size() / 4, 4096));
    size_t used = 0;
    for (;;) {
        uint8_t* next = out->data() + used;
        size_t available = out->size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &available);
        used = size_t(next - out->data());
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            out->clear();
            return KIT_ERROR_FILE_WRITE;
        }
        out->resize(out->size() * 2);
    }
    out->resize(used);
    return KIT_SUCCESS;
}

} // namespace

const Codec kJxlCodec = { "JPEG XL", JxlSniff, JxlInfo, JxlLoad, JxlSave, nullptr };

} // namespace glimmora::kit
