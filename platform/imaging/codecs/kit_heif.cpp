// platform/imaging/codecs/kit_heif.cpp
//
// HEIF (HEVC pictures, as phones take them) and AVIF (AV1 pictures) through libheif, which
// is loaded at the first such file (heif_imports.cpp). The family is told from the brands of
// the ftyp box without the library; everything else asks it. A load gives the primary picture
// upright: libheif applies the file's rotation and mirroring (irot, imir) and its crop, so the
// EXIF orientation such files also carry is never applied again (the information reports
// none). Deeper pictures (10 and 12 bits) are brought to 8 bits with rounding; alpha gives a
// 32-bit picture with HasAlpha. The embedded thumbnail is the stamp; the EXIF block and the
// ICC profile are handed on as the file stores them.
//
//   box: size:4 BE | type:4 ("ftyp") | major brand:4 | minor version:4 | compatible brands:4 ...
#include "platform/imaging/codecs/kit_codec.h"

#include "platform/imaging/codecs/heif_imports.h"
#include "platform/win32/kernel/byte_order.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace glimmora::kit {
namespace {

enum class HeifFamily { None, Heif, Avif };

// Brands that name a still picture coded as HEVC (or the generic image brands every HEIF file
// carries), and those that name AV1.
bool IsHeifBrand(const BYTE* b)
{
    static const char* const kBrands[] = { "heic", "heix", "hevc", "heim", "heis", "mif1", "msf1" };
    for (const char* brand : kBrands)
        if (std::memcmp(b, brand, 4) == 0)
            return true;
    return false;
}

bool IsAvifBrand(const BYTE* b)
{
    return std::memcmp(b, "avif", 4) == 0 || std::memcmp(b, "avis", 4) == 0;
}

// An AVIF file lists mif1 too: an AV1 brand anywhere makes it AVIF.
HeifFamily FamilyOf(const BYTE* d, size_t n)
{
    if (!d || n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0)
        return HeifFamily::None;
    const uint32_t boxSize = byte_order::LoadBE32(d);
    if (boxSize < 16 || boxSize > 4096 || (boxSize - 8) % 4 != 0)
        return HeifFamily::None;
    const size_t end = std::min<size_t>(boxSize, n);
    bool heif = false;
    for (size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12)
            continue; // the minor version, not a brand
        if (IsAvifBrand(d + at))
            return HeifFamily::Avif;
        heif = heif || IsHeifBrand(d + at);
    }
    return heif ? HeifFamily::Heif : HeifFamily::None;
}

bool HeifSniff(const BYTE* d, size_t n)
{
    return FamilyOf(d, n) != HeifFamily::None;
}

// libheif's errors as the kit's codes: cut files, damaged ones, and pictures whose coding this
// system has no decoder for.
int KitCodeOf(const heif_error& e)
{
    switch (e.code) {
    case heif_error_Ok:
        return KIT_SUCCESS;
    case heif_error_Memory_allocation_error:
        return KIT_ERROR_NO_MEMORY;
    case heif_error_Unsupported_filetype:
        return KIT_ERROR_FILE_FORMAT;
    case heif_error_Unsupported_feature:
        return KIT_ERROR_IMAGE_TYPE;
    case heif_error_Invalid_input:
        return e.subcode == heif_suberror_End_of_data ? KIT_ERROR_PREMATURE_EOF
                                                      : KIT_ERROR_FILE_READ;
    default:
        return KIT_ERROR_FILE_READ;
    }
}

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// The library's objects of one read, released in reverse order whatever way the read ends.
struct HeifImage {
    heif_image* image = nullptr;
    ~HeifImage()
    {
        if (image)
            heif_image_release(image);
    }
};

struct HeifHandle {
    heif_image_handle* handle = nullptr;
    HeifHandle() = default;
    HeifHandle(const HeifHandle&) = delete;
    HeifHandle& operator=(const HeifHandle&) = delete;
    ~HeifHandle()
    {
        if (handle)
            heif_image_handle_release(handle);
    }
};

class HeifReader {
public:
    HeifReader() = default;
    HeifReader(const HeifReader&) = delete;
    HeifReader& operator=(const HeifReader&) = delete;
    ~HeifReader()
    {
        if (m_context)
            heif_context_free(m_context);
    }

    // Reads the file's structure (not its pictures) and finds the primary picture.
    int Open(const BYTE* d, size_t n)
    {
        m_family = FamilyOf(d, n);
        if (m_family == HeifFamily::None)
            return KIT_ERROR_FILE_FORMAT;
        if (!HeifLibrary().Available())
            return KIT_ERROR_FEATURE_NOT_SUPPORTED;
        InitLibraryOnce();
        m_context = heif_context_alloc();
        if (!m_context)
            return KIT_ERROR_NO_MEMORY;
        // The library refuses larger pictures before it allocates for them; the kit's own
        // limit is checked on the size each handle tells.
        heif_context_set_maximum_image_size_limit(m_context, int(kMaxSide));
        int rc = KitCodeOf(heif_context_read_from_memory_without_copy(m_context, d, n, nullptr));
        if (rc != KIT_SUCCESS)
            return rc;
        return KitCodeOf(heif_context_get_primary_image_handle(m_context, &m_primary.handle));
    }

    HeifFamily Family() const { return m_family; }
    const heif_image_handle* Primary() const { return m_primary.handle; }

    // The first thumbnail of the primary picture, or KIT_ERROR_NO_STAMP.
    int Thumbnail(HeifHandle* out) const
    {
        if (heif_image_handle_get_number_of_thumbnails(m_primary.handle) < 1)
            return KIT_ERROR_NO_STAMP;
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_thumbnail_IDs(m_primary.handle, &id, 1) != 1)
            return KIT_ERROR_NO_STAMP;
        const int rc
            = KitCodeOf(heif_image_handle_get_thumbnail(m_primary.handle, id, &out->handle));
        return rc == KIT_SUCCESS ? rc : KIT_ERROR_STAMP_CORRUPT;
    }

    // The primary picture's EXIF block from its TIFF header on; false without one.
    bool Exif(std::vector<BYTE>* tiff) const
    {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(m_primary.handle, "Exif", &id, 1) != 1)
            return false;
        const size_t size = heif_image_handle_get_metadata_size(m_primary.handle, id);
        if (size < 4 + 8 || size > (64u << 20))
            return false;
        std::vector<BYTE> block(size);
        if (heif_image_handle_get_metadata(m_primary.handle, id, block.data()).code
            != heif_error_Ok)
            return false;
        // The block starts with the offset of the TIFF header after these four bytes
        // (past an "Exif\0\0" when the writer kept the JPEG segment's prefix).
        const uint32_t skip = byte_order::LoadBE32(block.data());
        if (skip > size - 4 - 8)
            return false;
        tiff->assign(block.begin() + 4 + skip, block.end());
        return true;
    }

    // The XMP packet of the primary picture: its "mime" item of type application/rdf+xml.
    bool Xmp(std::vector<BYTE>* packet, size_t most) const
    {
        heif_item_id ids[16] = {};
        const int count
            = heif_image_handle_get_list_of_metadata_block_IDs(m_primary.handle, "mime", ids, 16);
        for (int i = 0; i < count && i < 16; ++i) {
            const char* type
                = heif_image_handle_get_metadata_content_type(m_primary.handle, ids[i]);
            if (!type || std::strcmp(type, "application/rdf+xml") != 0)
                continue;
            const size_t size = heif_image_handle_get_metadata_size(m_primary.handle, ids[i]);
            if (size == 0 || size > most)
                return false;
            packet->resize(size);
            if (heif_image_handle_get_metadata(m_primary.handle, ids[i], packet->data()).code
                == heif_error_Ok)
                return true;
            packet->clear();
            return false;
        }
        return false;
    }

    // The ICC profile of the primary picture; empty for an untagged one or one described by
    // colour numbers (nclx) alone.
    std::vector<BYTE> IccProfile() const
    {
        const heif_color_profile_type type
            = heif_image_handle_get_color_profile_type(m_primary.handle);
        if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
            return {};
        const size_t size = heif_image_handle_get_raw_color_profile_size(m_primary.handle);
        if (size == 0 || size > (16u << 20))
            return {};
        std::vector<BYTE> profile(size);
        if (heif_image_handle_get_raw_color_profile(m_primary.handle, profile.data()).code
            != heif_error_Ok)
            return {};
        return profile;
    }

private:
    heif_context* m_context = nullptr;
    HeifHandle m_primary;
    HeifFamily m_family = HeifFamily::None;
};

int HeifInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc;
    const heif_image_handle* primary = reader.Primary();
    const LONG w = heif_image_handle_get_width(primary);
    const LONG h = heif_image_handle_get_height(primary);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const int depth = heif_image_handle_get_luma_bits_per_pixel(primary);
    const bool avif = reader.Family() == HeifFamily::Avif;
    info->Format = avif ? KIT_FMT_AVIF : KIT_FMT_HEIF;
    info->Width = w;
    info->Height = h;
    info->BitsPerPixel = alpha ? 32 : 24;
    info->Order = KIT_ORDER_BGR;
    info->ViewPerspective = KIT_VIEW_TOP_LEFT;
    char compression[20];
    std::snprintf(compression, sizeof(compression), "%s %d-bit", avif ? "AV1" : "HEVC",
        depth > 0 ? depth : 8);
    SetCompression(info, compression);
    if (alpha)
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    if (heif_image_handle_get_number_of_thumbnails(primary) > 0)
        info->Flags |= KIT_FILEINFO_HAS_STAMP;
    info->TotalPages = 1;
    info->PageNumber = 1;
    info->Orientation = 0; // the decoder turns the picture upright itself
    return KIT_SUCCESS;
}

// A row of interleaved samples (8 or 16 bits each, RGB or RGBA) into the kit's row: n =
// width * channels samples, place[c] the byte of the kit's pixel that sample c goes to. Deeper
// samples round to 8 bits: v * 255 / max, to the nearest.
template <typename Sample>
void ConvertRow(const Sample* __restrict src, BYTE* __restrict dst, size_t n, int channels,
    const int* place, uint32_t max)
{
    const uint32_t half = max / 2;
    for (size_t i = 0; i < n; i += size_t(channels))
        for (int c = 0; c < channels; ++c) {
            const uint32_t v = std::min<uint32_t>(src[i + size_t(c)], max);
            dst[i + size_t(place[c])]
                = sizeof(Sample) == 1 ? BYTE(v) : BYTE((v * 255 + half) / max);
        }
}

// Decodes the picture of handle (turned, mirrored and cropped as the file says) into a new
// bitmap in the request's order.
int DecodeHandle(const heif_image_handle* handle, int order, KitBitmap* out)
{
    const LONG w = heif_image_handle_get_width(handle);
    const LONG h = heif_image_handle_get_height(handle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const int bits = alpha ? 32 : 24;
    // Refused before the decoder allocates anything for it.
    if (w <= 0 || h <= 0 || !KitIsSizeAllowed(w, h, bits))
        return KIT_ERROR_INV_RANGE;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_chroma chroma = deep
        ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_decoding_options* options = heif_decoding_options_alloc();
    if (!options)
        return KIT_ERROR_NO_MEMORY;
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 0; // it cuts; the rows below round
    HeifImage image;
    int rc
        = KitCodeOf(heif_decode_image(handle, &image.image, heif_colorspace_RGB, chroma, options));
    heif_decoding_options_free(options);
    if (rc != KIT_SUCCESS)
        return rc;
    // The decoded picture must be the size the handle told, or the rows below would read past
    // its plane.
    if (heif_image_get_width(image.image, heif_channel_interleaved) != w
        || heif_image_get_height(image.image, heif_channel_interleaved) != h)
        return KIT_ERROR_FILE_READ;
    int stride = 0;
    const uint8_t* plane
        = heif_image_get_plane_readonly(image.image, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    const size_t sampleBytes = deep ? 2 : 1;
    if (!plane || stride <= 0 || size_t(stride) < size_t(w) * size_t(channels) * sampleBytes)
        return KIT_ERROR_FILE_READ;
    int range = heif_image_get_bits_per_pixel_range(image.image, heif_channel_interleaved);
    if (!deep)
        range = 8;
    if (range < 8 || range > 16)
        return KIT_ERROR_IMAGE_TYPE;
    const uint32_t max = (uint32_t(1) << range) - 1;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    const int kitOrder = order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR;
    rc = KitCreateBitmap(
        &b, KIT_MEMORY_CONVENTIONAL, w, h, bits, kitOrder, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b.HasAlpha = alpha;
    const bool bgr = kitOrder == KIT_ORDER_BGR;
    const int place[4] = { bgr ? 2 : 0, 1, bgr ? 0 : 2, 3 };
    const size_t n = size_t(w) * size_t(channels);
    // Little-endian deep samples, copied out a row at a time so their alignment does not
    // matter.
    std::vector<uint16_t> samples(deep ? n : 0);
    for (LONG y = 0; y < h; ++y) {
        const uint8_t* row = plane + size_t(y) * size_t(stride);
        if (deep) {
            for (size_t i = 0; i < n; ++i)
                samples[i] = uint16_t(row[2 * i] | row[2 * i + 1] << 8);
            ConvertRow(samples.data(), RowPtr(&b, y), n, channels, place, max);
        } else {
            ConvertRow(row, RowPtr(&b, y), n, channels, place, max);
        }
    }
    KitMoveBitmap(out, &b);
    return KIT_SUCCESS;
}

int HeifLoad(LoadRequest& req, KitBitmap* bitmap)
{
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    HeifReader reader;
    int rc = reader.Open(req.data, req.size);
    if (rc != KIT_SUCCESS)
        return rc;
    KitBitmap decoded;
    std::memset(&decoded, 0, sizeof(decoded));
    rc = DecodeHandle(reader.Primary(), req.order, &decoded);
    if (rc == KIT_SUCCESS)
        req.iccProfile = reader.IccProfile();
    return FinishWholeLoad(req, &decoded, rc, bitmap);
}

// The comments the kit reads by number live in the file's EXIF block, as in a JPEG's.
int HeifComment(const BYTE* d, size_t n, int page, int number, std::string* text)
{
    (void)page;
    const CommentRow* row = FindCommentRow(number);
    if (!row)
        return KIT_SUCCESS;
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc;
    std::vector<BYTE> exif;
    TiffBlock block;
    if (!reader.Exif(&exif) || !block.Open(exif.data(), exif.size()))
        return KIT_SUCCESS;
    uint32_t ifd = block.IfdOffset(0);
    if (row->exifIfd)
        ifd = block.SubIfd(ifd, 34665);
    IfdEntry e;
    if (ifd && block.Find(ifd, row->tag, &e))
        text->assign(reinterpret_cast<const char*>(exif.data() + e.valueOffset), e.valueBytes);
    return KIT_SUCCESS;
}

// --- Writing --------------------------------------------------------------------------------

heif_compression_format CompressionOf(int format)
{
    return format == KIT_FMT_AVIF ? heif_compression_AV1 : heif_compression_HEVC;
}

struct HeifEncoder {
    heif_encoder* encoder = nullptr;
    ~HeifEncoder()
    {
        if (encoder)
            heif_encoder_release(encoder);
    }
};

heif_error AppendBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<BYTE>*>(userdata);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// Fills a new 8-bit interleaved picture from the bitmap (24 or 32 bits; alpha kept when the
// bitmap carries it).
int PictureOf(const KitBitmap* b, heif_image** picture)
{
    const bool alpha = b->BitsPerPixel == 32 && b->HasAlpha;
    const int channels = alpha ? 4 : 3;
    int rc = KitCodeOf(heif_image_create(b->Width, b->Height, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, picture));
    if (rc != KIT_SUCCESS)
        return rc;
    rc = KitCodeOf(
        heif_image_add_plane(*picture, heif_channel_interleaved, b->Width, b->Height, 8));
    if (rc != KIT_SUCCESS)
        return rc;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(*picture, heif_channel_interleaved, &stride);
    if (!plane || stride < b->Width * channels)
        return KIT_ERROR_NO_MEMORY;
    const int step = b->BitsPerPixel / 8;
    const bool bgr = b->Order != KIT_ORDER_RGB;
    for (LONG y = 0; y < b->Height; ++y) {
        const BYTE* src = RowPtr(b, y);
        uint8_t* dst = plane + size_t(y) * size_t(stride);
        for (LONG x = 0; x < b->Width; ++x) {
            const BYTE* s = src + size_t(x) * size_t(step);
            uint8_t* o = dst + size_t(x) * size_t(channels);
            o[0] = bgr ? s[2] : s[0];
            o[1] = s[1];
            o[2] = bgr ? s[0] : s[2];
            if (alpha)
                o[3] = s[3];
        }
    }
    return KIT_SUCCESS;
}

int HeifSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    if (b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    if (!HeifCanWrite(req.format))
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    InitLibraryOnce();
    struct Context {
        heif_context* context = heif_context_alloc();
        ~Context()
        {
            if (context)
                heif_context_free(context);
        }
    } ctx;
    if (!ctx.context)
        return KIT_ERROR_NO_MEMORY;
    HeifEncoder encoder;
    int rc = KitCodeOf(heif_context_get_encoder_for_format(
        ctx.context, CompressionOf(req.format), &encoder.encoder));
    if (rc != KIT_SUCCESS)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    rc = KitCodeOf(
        heif_encoder_set_lossy_quality(encoder.encoder, std::clamp(req.quality, 1, 100)));
    if (rc != KIT_SUCCESS)
        return KIT_ERROR_QFACTOR;
    // AVIF as avifenc writes it by default: speed 6 (the encoder's slowest settings take many
    // seconds for a photo) and full chroma, which AV1 decoders all read, so a photo's coloured
    // edges stay sharp. HEIF keeps 4:2:0, the one phones and viewers decode.
    if (req.format == KIT_FMT_AVIF) {
        heif_encoder_set_parameter_integer(encoder.encoder, "speed", 6);
        heif_encoder_set_parameter_string(encoder.encoder, "chroma", "444");
    }
    HeifImage picture;
    rc = PictureOf(b, &picture.image);
    if (rc != KIT_SUCCESS)
        return rc;
    if (!req.iccProfile.empty()) {
        rc = KitCodeOf(heif_image_set_raw_color_profile(
            picture.image, "prof", req.iccProfile.data(), req.iccProfile.size()));
        if (rc != KIT_SUCCESS)
            return rc;
    }
    HeifHandle handle;
    rc = KitCodeOf(heif_context_encode_image(
        ctx.context, picture.image, encoder.encoder, nullptr, &handle.handle));
    if (rc != KIT_SUCCESS)
        return rc == KIT_ERROR_NO_MEMORY ? rc : KIT_ERROR_FILE_WRITE;
    // The EXIF block: the camera's own when the caller keeps it, else the comments the kit
    // writes into every format that holds them.
    std::vector<BYTE> exif = req.exif;
    if (exif.empty() && !req.comments.empty()) {
        const bool known = b->XResolution > 0 && b->YResolution > 0;
        exif = BuildExifBlock(
            req.comments, known ? b->XResolution : 72, known ? b->YResolution : 72);
    }
    if (!exif.empty() && exif.size() < (64u << 20)) {
        rc = KitCodeOf(heif_context_add_exif_metadata(
            ctx.context, handle.handle, exif.data(), int(exif.size())));
        if (rc != KIT_SUCCESS)
            return KIT_ERROR_FILE_WRITE;
    }
    heif_writer writer { 1, AppendBytes };
    out->clear();
    rc = KitCodeOf(heif_context_write(ctx.context, &writer, out));
    return rc == KIT_SUCCESS ? rc : KIT_ERROR_FILE_WRITE;
}

} // namespace

bool IsHeifFormat(int format)
{
    return format == KIT_FMT_HEIF || format == KIT_FMT_AVIF;
}

int HeifSniffFormat(const BYTE* data, size_t size)
{
    switch (FamilyOf(data, size)) {
    case HeifFamily::Heif:
        return KIT_FMT_HEIF;
    case HeifFamily::Avif:
        return KIT_FMT_AVIF;
    default:
        return 0;
    }
}

bool HeifCanWrite(int format)
{
    if (!IsHeifFormat(format) || !HeifLibrary().Available())
        return false;
    InitLibraryOnce();
    return heif_have_encoder_for_format(CompressionOf(format)) != 0;
}

int HeifStamp(const BYTE* d, size_t n, int order, KitBitmap* bitmap)
{
    if (!HeifSniff(d, n))
        return KIT_ERROR_NO_STAMP;
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc == KIT_ERROR_FEATURE_NOT_SUPPORTED ? KIT_ERROR_NO_STAMP : KIT_ERROR_STAMP_CORRUPT;
    HeifHandle thumbnail;
    rc = reader.Thumbnail(&thumbnail);
    if (rc != KIT_SUCCESS)
        return rc;
    rc = DecodeHandle(thumbnail.handle, order, bitmap);
    return rc == KIT_SUCCESS ? rc : KIT_ERROR_STAMP_CORRUPT;
}

int HeifExif(const BYTE* d, size_t n, std::vector<BYTE>* tiff)
{
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc;
    return reader.Exif(tiff) ? KIT_SUCCESS : KIT_ERROR_BAD_TIFF_TAG;
}

int HeifXmp(const BYTE* d, size_t n, size_t most, std::vector<BYTE>* packet)
{
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc;
    return reader.Xmp(packet, most) ? KIT_SUCCESS : KIT_ERROR_BAD_TIFF_TAG;
}

int HeifIcc(const BYTE* d, size_t n, std::vector<BYTE>* profile)
{
    HeifReader reader;
    int rc = reader.Open(d, n);
    if (rc != KIT_SUCCESS)
        return rc;
    *profile = reader.IccProfile();
    return KIT_SUCCESS;
}

const Codec kHeifCodec = { "HEIF", HeifSniff, HeifInfo, HeifLoad, HeifSave, HeifComment };

} // namespace glimmora::kit
