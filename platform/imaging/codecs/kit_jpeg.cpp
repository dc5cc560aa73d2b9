// platform/imaging/codecs/kit_jpeg.cpp
//
// JPEG through libjpeg-turbo's libjpeg interface. Loads decode straight into the bitmap's
// rows in the wanted colour order (no conversion pass); a caller that wants a small picture
// gets DCT-domain scaling at 1/2, 1/4 or 1/8, which skips most of the inverse transform and
// the upsampling work. A file that ends inside the scan is an error, not a grey picture; one
// that lacks only its end marker (as a camera card often leaves it) is whole and loads.
//
// libjpeg reports errors by longjmp; every value that must survive one lives in a State
// object reached through a pointer fixed before setjmp.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/kit_file_source.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>

namespace glimmora::kit {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool truncated;
};

void ErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The data ran out. The decoder reads ahead while it decodes the last row of blocks, and
// looks for the end marker after it: running out there loses nothing. Only an end met
// before the scan being read reached its last row of blocks leaves rows undecoded.
void EmitMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0 || err->pub.msg_code != JWRN_JPEG_EOF)
        return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (!cinfo->is_decompressor || d->input_iMCU_row + 1 < d->total_iMCU_rows)
        err->truncated = true;
}

void OutputMessage(j_common_ptr) { }

void InitErrors(ErrorManager* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.emit_message = EmitMessage;
    err->pub.output_message = OutputMessage;
    err->truncated = false;
}

// The data of a load handed the front of the file (LoadRequest::rest): that front first, in
// place, then the rest of the file in pieces of kPiece bytes into one buffer, each piece read
// when the decoder has used the last. A thumbnail of a large photo so reads its file once,
// through a small buffer, instead of copying all of it into memory first; data the decoder
// skips (a long marker segment) is not read at all.
struct FileSourceManager {
    static constexpr size_t kPiece = size_t(64) << 10;

    jpeg_source_mgr pub;
    KitFileSource* file = nullptr;
    ULONGLONG next = 0; // offset in the file of the byte after the ones handed out
    std::unique_ptr<BYTE[]> piece;
    int* rc = nullptr; // the load's result, set when a read fails
};

void FileSourceInit(j_decompress_ptr) { }

void FileSourceTerm(j_decompress_ptr) { }

boolean FileSourceFill(j_decompress_ptr cinfo)
{
    static const BYTE kEnd[2] = { 0xFF, JPEG_EOI };
    auto* src = reinterpret_cast<FileSourceManager*>(cinfo->src);
    if (src->next >= src->file->Size()) {
        // The file ends: the same end marker and warning as for a JPEG held in memory, so
        // that a file ending inside its scan is judged as it always was.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEnd;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const long long got = src->file->ReadThrough(src->next, src->piece.get(), src->kPiece);
    if (got <= 0) {
        // A failed read, or a file shorter now than when it was opened.
        *src->rc = KIT_ERROR_FILE_READ;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
    src->next += ULONGLONG(got);
    src->pub.next_input_byte = src->piece.get();
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void FileSourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<FileSourceManager*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    // Past what is held: moved over in the file, unread.
    src->next += ULONGLONG(size_t(count) - src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
}

// Serves front (the first size bytes of file, already in memory) and then the rest of file.
void UseFileSource(j_decompress_ptr cinfo, FileSourceManager* src, const BYTE* front, size_t size,
    KitFileSource* file, int* rc)
{
    src->file = file;
    src->next = size;
    src->rc = rc;
    src->piece.reset(new BYTE[FileSourceManager::kPiece]);
    src->pub.init_source = FileSourceInit;
    src->pub.fill_input_buffer = FileSourceFill;
    src->pub.skip_input_data = FileSourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = FileSourceTerm;
    src->pub.next_input_byte = front;
    src->pub.bytes_in_buffer = size;
    cinfo->src = &src->pub;
}

bool JpegSniff(const BYTE* d, size_t n)
{
    return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

struct HeaderFacts {
    LONG width = 0, height = 0;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int h = 1, v = 1;
    bool progressive = false;
    LONG xdpi = 0, ydpi = 0;
};

int ReadHeaderFacts(const BYTE* d, size_t n, HeaderFacts* f)
{
    struct State {
        jpeg_decompress_struct cinfo;
        ErrorManager err;
    };
    State* st = new State();
    st->cinfo.err = &st->err.pub;
    InitErrors(&st->err);
    if (setjmp(st->err.jump)) {
        jpeg_destroy_decompress(&st->cinfo);
        delete st;
        return KIT_ERROR_FILE_FORMAT;
    }
    jpeg_create_decompress(&st->cinfo);
    jpeg_mem_src(&st->cinfo, d, static_cast<unsigned long>(n));
    jpeg_read_header(&st->cinfo, TRUE);
    f->width = LONG(st->cinfo.image_width);
    f->height = LONG(st->cinfo.image_height);
    f->components = st->cinfo.num_components;
    f->space = st->cinfo.jpeg_color_space;
    f->h = st->cinfo.comp_info[0].h_samp_factor;
    f->v = st->cinfo.comp_info[0].v_samp_factor;
    f->progressive = st->cinfo.progressive_mode;
    if (st->cinfo.saw_JFIF_marker && st->cinfo.density_unit == 1) {
        f->xdpi = st->cinfo.X_density;
        f->ydpi = st->cinfo.Y_density;
    } else if (st->cinfo.saw_JFIF_marker && st->cinfo.density_unit == 2) {
        f->xdpi = LONG(st->cinfo.X_density * 254 / 100);
        f->ydpi = LONG(st->cinfo.Y_density * 254 / 100);
    }
    jpeg_destroy_decompress(&st->cinfo);
    delete st;
    if (f->width <= 0 || f->height <= 0)
        return KIT_ERROR_INV_RANGE;
    return KIT_SUCCESS;
}

LONG ExifDpi(const TiffBlock& block, uint32_t ifd, uint16_t tag)
{
    IfdEntry e;
    if (!block.Find(ifd, tag, &e) || e.type != 5)
        return 0;
    uint32_t num = block.Reader().U32(e.valueOffset), den = block.Reader().U32(e.valueOffset + 4);
    if (den == 0)
        return 0;
    // Without a unit (1) the two numbers are only an aspect ratio: no resolution.
    uint32_t unit = 2;
    block.Number(ifd, 296, &unit);
    if (unit != 2 && unit != 3)
        return 0;
    double v = double(num) / den;
    if (unit == 3)
        v *= 2.54;
    return v >= 1 && v < 100000 ? LONG(v + 0.5) : 0;
}

int JpegInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    HeaderFacts f;
    int rc = ReadHeaderFacts(d, n, &f);
    if (rc != KIT_SUCCESS)
        return rc;
    const BYTE* exif = nullptr;
    size_t exifSize = 0;
    const bool hasExif = FindJpegExif(d, n, &exif, &exifSize);
    const bool grey = f.components == 1;
    const bool s420 = !grey && f.h == 2 && f.v == 2;
    const bool s422 = !grey && f.h == 2 && f.v == 1;
    if (hasExif)
        info->Format = s420 ? KIT_FMT_EXIF_JPEG_411 : KIT_FMT_EXIF_JPEG;
    else
        info->Format = s420 ? KIT_FMT_JFIF_411 : s422 ? KIT_FMT_JFIF_422 : KIT_FMT_JFIF;
    info->Width = f.width;
    info->Height = f.height;
    info->BitsPerPixel = grey ? 8 : 24;
    info->Order = KIT_ORDER_BGR;
    info->ViewPerspective = KIT_VIEW_TOP_LEFT;
    info->XResolution = f.xdpi;
    info->YResolution = f.ydpi;
    if (grey)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    if (f.progressive)
        info->Flags |= KIT_FILEINFO_INTERLACED;
    SetCompression(info,
        grey       ? "JPEG grey"
            : s420 ? "JPEG 4:2:0"
            : s422 ? "JPEG 4:2:2"
                   : "JPEG 4:4:4");
    if (hasExif) {
        TiffBlock block;
        if (block.Open(exif, exifSize)) {
            uint32_t ifd0 = block.IfdOffset(0);
            info->Orientation = OrientationOfTiffBlock(block, ifd0);
            if (!info->XResolution) {
                info->XResolution = ExifDpi(block, ifd0, 282);
                info->YResolution = ExifDpi(block, ifd0, 283);
            }
        }
        const BYTE* stamp;
        size_t stampSize;
        if (FindExifStamp(exif, exifSize, &stamp, &stampSize))
            info->Flags |= KIT_FILEINFO_HAS_STAMP;
    }
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

int ScaleDenominator(LONG w, LONG h, LONG wantW, LONG wantH)
{
    if (wantW <= 0 || wantH <= 0)
        return 1;
    for (int denom : { 8, 4, 2 })
        if ((w + denom - 1) / denom >= wantW && (h + denom - 1) / denom >= wantH)
            return denom;
    return 1;
}

int JpegLoad(LoadRequest& req, KitBitmap* bitmap)
{
    struct State {
        jpeg_decompress_struct cinfo;
        ErrorManager err;
        KitBitmap b;
        std::vector<BYTE> cmyk;
        FileSourceManager fileSource;
        int rc = KIT_SUCCESS;
        bool created = false;
    };
    FindJpegIccProfile(req.data, req.size, &req.iccProfile);
    State* st = new State();
    std::memset(&st->b, 0, sizeof(st->b));
    st->cinfo.err = &st->err.pub;
    InitErrors(&st->err);
    if (setjmp(st->err.jump)) {
        int rc = st->rc != KIT_SUCCESS ? st->rc : KIT_ERROR_FILE_FORMAT;
        if (st->created)
            jpeg_destroy_decompress(&st->cinfo);
        KitFreeBitmap(&st->b);
        delete st;
        return rc;
    }
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    if (req.rest)
        UseFileSource(&st->cinfo, &st->fileSource, req.data, req.size, req.rest, &st->rc);
    else
        jpeg_mem_src(&st->cinfo, req.data, static_cast<unsigned long>(req.size));
    jpeg_read_header(&st->cinfo, TRUE);
    jpeg_decompress_struct& c = st->cinfo;
    const int denom = ScaleDenominator(
        LONG(c.image_width), LONG(c.image_height), req.wantedWidth, req.wantedHeight);
    c.scale_num = 1;
    c.scale_denom = unsigned(denom);
    if (denom > 1)
        c.do_fancy_upsampling = FALSE;
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    const bool rgbOrder = req.order == KIT_ORDER_RGB;
    int outBits = 24;
    if (grey) {
        c.out_color_space = JCS_GRAYSCALE;
        outBits = 8;
    } else if (cmyk) {
        c.out_color_space = JCS_CMYK;
    } else if (req.bits == 32) {
        c.out_color_space = rgbOrder ? JCS_EXT_RGBX : JCS_EXT_BGRX;
        outBits = 32;
    } else {
        c.out_color_space = rgbOrder ? JCS_EXT_RGB : JCS_EXT_BGR;
    }
    jpeg_calc_output_dimensions(&c);
    st->rc = KitCreateBitmap(&st->b, KIT_MEMORY_CONVENTIONAL, LONG(c.output_width),
        LONG(c.output_height), outBits, rgbOrder ? KIT_ORDER_RGB : KIT_ORDER_BGR, nullptr,
        KIT_VIEW_TOP_LEFT);
    if (st->rc != KIT_SUCCESS)
        longjmp(st->err.jump, 1);
    if (req.info) {
        st->b.XResolution = req.info->XResolution;
        st->b.YResolution = req.info->YResolution;
    }
    jpeg_start_decompress(&c);
    if (cmyk)
        st->cmyk.resize(size_t(c.output_width) * 4 * 16);
    const bool adobe = c.saw_Adobe_marker;
    while (c.output_scanline < c.output_height) {
        const LONG first = LONG(c.output_scanline);
        JSAMPROW rows[16];
        const int want = int(std::min<JDIMENSION>(16, c.output_height - c.output_scanline));
        for (int i = 0; i < want; ++i)
            rows[i] = cmyk ? st->cmyk.data() + size_t(i) * size_t(c.output_width) * 4
                           : RowPtr(&st->b, first + i);
        int got = 0;
        while (got < want) {
            JDIMENSION n = jpeg_read_scanlines(&c, rows + got, JDIMENSION(want - got));
            if (n == 0)
                break;
            got += int(n);
        }
        if (st->err.truncated) {
            st->rc = KIT_ERROR_FILE_READ;
            longjmp(st->err.jump, 1);
        }
        if (cmyk) {
            for (int i = 0; i < got; ++i) {
                const BYTE* s = rows[i];
                BYTE* d = RowPtr(&st->b, first + i);
                for (JDIMENSION x = 0; x < c.output_width; ++x) {
                    unsigned cc = s[4 * x], m = s[4 * x + 1], y = s[4 * x + 2], k = s[4 * x + 3];
                    if (!adobe) {
                        cc = 255 - cc;
                        m = 255 - m;
                        y = 255 - y;
                        k = 255 - k;
                    }
                    BYTE r = BYTE(cc * k / 255), g = BYTE(m * k / 255), bl = BYTE(y * k / 255);
                    d[3 * x] = rgbOrder ? r : bl;
                    d[3 * x + 1] = g;
                    d[3 * x + 2] = rgbOrder ? bl : r;
                }
            }
        }
        int rc = ReportRows(req, &st->b, first, got);
        if (rc != KIT_SUCCESS) {
            st->rc = rc;
            longjmp(st->err.jump, 1);
        }
        if (got < want)
            break;
    }
    if (c.output_scanline < c.output_height) {
        st->rc = KIT_ERROR_FILE_READ;
        longjmp(st->err.jump, 1);
    }
    jpeg_finish_decompress(&c);
    if (st->err.truncated) {
        st->rc = KIT_ERROR_FILE_READ;
        longjmp(st->err.jump, 1);
    }
    jpeg_destroy_decompress(&c);
    KitMoveBitmap(bitmap, &st->b);
    delete st;
    return KIT_SUCCESS;
}

int QualityOf(const SaveRequest& req)
{
    return std::clamp(req.quality, 1, 100);
}

int JpegSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    const bool grey = b->BitsPerPixel == 8;
    if (!grey && b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    const bool exifFormat = req.format == KIT_FMT_EXIF_JPEG || req.format == KIT_FMT_EXIF_JPEG_411;
    // The description is the COM segment; the other comments go into an EXIF block.
    std::map<int, std::vector<BYTE>> exifComments = req.comments;
    exifComments.erase(3);
    std::vector<BYTE> exif;
    if (exifFormat || !exifComments.empty() || !req.stamp.empty()) {
        // An Exif file always names its resolution; 72 dpi is the format's own default.
        const bool known = b->XResolution > 0 && b->YResolution > 0;
        exif = BuildExifBlock(
            exifComments, known ? b->XResolution : 72, known ? b->YResolution : 72, req.stamp);
        // A segment holds at most 64 KiB: a stamp that does not fit is left out.
        if (exif.size() > 65533)
            exif = BuildExifBlock(
                exifComments, known ? b->XResolution : 72, known ? b->YResolution : 72);
    }

    struct State {
        jpeg_compress_struct cinfo;
        ErrorManager err;
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        bool created = false;
    };
    State* st = new State();
    st->cinfo.err = &st->err.pub;
    InitErrors(&st->err);
    if (setjmp(st->err.jump)) {
        if (st->created)
            jpeg_destroy_compress(&st->cinfo);
        std::free(st->buffer);
        delete st;
        return KIT_ERROR_FILE_WRITE;
    }
    jpeg_create_compress(&st->cinfo);
    st->created = true;
    jpeg_compress_struct& c = st->cinfo;
    jpeg_mem_dest(&c, &st->buffer, &st->size);
    c.image_width = JDIMENSION(b->Width);
    c.image_height = JDIMENSION(b->Height);
    const bool rgb = b->Order == KIT_ORDER_RGB;
    if (grey) {
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
    } else if (b->BitsPerPixel == 32) {
        c.input_components = 4;
        c.in_color_space = rgb ? JCS_EXT_RGBX : JCS_EXT_BGRX;
    } else {
        c.input_components = 3;
        c.in_color_space = rgb ? JCS_EXT_RGB : JCS_EXT_BGR;
    }
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, QualityOf(req), TRUE);
    if (!grey) {
        int h = 1, v = 1;
        switch (req.format) {
        case KIT_FMT_JFIF_422:
        case KIT_FMT_JTIF_422:
        case KIT_FMT_EXIF_JPEG:
            h = 2;
            break;
        case KIT_FMT_JFIF_411:
        case KIT_FMT_JTIF_411:
        case KIT_FMT_EXIF_JPEG_411:
            h = v = 2;
            break;
        default:
            break;
        }
        c.comp_info[0].h_samp_factor = h;
        c.comp_info[0].v_samp_factor = v;
    }
    if (req.passes != 0)
        jpeg_simple_progression(&c);
    c.write_JFIF_header = exifFormat ? FALSE : TRUE;
    if (b->XResolution > 0 && b->YResolution > 0 && b->XResolution < 65536
        && b->YResolution < 65536) {
        c.density_unit = 1;
        c.X_density = UINT16(b->XResolution);
        c.Y_density = UINT16(b->YResolution);
    }
    jpeg_start_compress(&c, TRUE);
    if (!exif.empty())
        jpeg_write_marker(
            &c, JPEG_APP0 + 1, exif.data(), unsigned(std::min<size_t>(exif.size(), 65533)));
    auto description = req.comments.find(3);
    if (description != req.comments.end() && !description->second.empty())
        jpeg_write_marker(&c, JPEG_COM, description->second.data(),
            unsigned(std::min<size_t>(description->second.size(), 65533)));
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = RowPtr(b, LONG(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    out->assign(st->buffer, st->buffer + st->size);
    jpeg_destroy_compress(&c);
    std::free(st->buffer);
    delete st;
    return KIT_SUCCESS;
}

int JpegComment(const BYTE* d, size_t n, int page, int number, std::string* text)
{
    if (number == 3) {
        const BYTE* p;
        size_t len;
        if (FindJpegComment(d, n, &p, &len)) {
            text->assign(reinterpret_cast<const char*>(p), len);
            return KIT_SUCCESS;
        }
    }
    const CommentRow* row = FindCommentRow(number);
    const BYTE* exif;
    size_t exifSize;
    TiffBlock block;
    if (!row || !FindJpegExif(d, n, &exif, &exifSize) || !block.Open(exif, exifSize))
        return KIT_SUCCESS;
    uint32_t ifd = block.IfdOffset(0);
    if (row->exifIfd)
        ifd = block.SubIfd(ifd, 34665);
    IfdEntry e;
    if (ifd && block.Find(ifd, row->tag, &e))
        text->assign(reinterpret_cast<const char*>(exif + e.valueOffset), e.valueBytes);
    (void)page;
    return KIT_SUCCESS;
}

} // namespace

bool JpegHeadersWithin(const BYTE* d, size_t n)
{
    if (!JpegSniff(d, n))
        return false;
    size_t at = 2;
    for (;;) {
        if (at >= n || d[at] != 0xFF)
            return false;
        while (at < n && d[at] == 0xFF)
            ++at;
        if (at >= n)
            return false;
        const BYTE marker = d[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00 || at + 2 > n)
            return false;
        const size_t length = size_t(d[at]) << 8 | d[at + 1];
        if (length < 2 || length > n - at)
            return false;
        if (marker == 0xDA)
            return true;
        at += length;
    }
}

const Codec kJpegCodec = { "JPEG", JpegSniff, JpegInfo, JpegLoad, JpegSave, JpegComment };

} // namespace glimmora::kit
