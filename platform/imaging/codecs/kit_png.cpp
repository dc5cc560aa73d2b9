// platform/imaging/codecs/kit_png.cpp
//
// PNG through libpng. Information comes from the chunks directly (IHDR, pHYs, tRNS, text
// chunks) without starting the decoder. Loads keep indexed pictures indexed (2-bit ones
// widen to 4 bits), grey ones become 8-bit grey, 16-bit samples are cut to 8, and
// transparency becomes a 32-bit picture with alpha. libpng's errors arrive by longjmp;
// the state that must survive one is reached through a pointer fixed before setjmp.
//
//   signature 89 50 4E 47 0D 0A 1A 0A | chunks {length:4 BE, type:4, data, crc:4}
#include "platform/imaging/codecs/kit_codec.h"

#include "platform/win32/kernel/byte_order.h"

#include <png.h>

#include <algorithm>

namespace glimmora::kit {
namespace {

// Reads and writes PNG for the kit and hands its functions out through kPngCodec. ReadFacts parses
// the header and the chunks before the first IDAT, and both PngInfo and PngLoad start from it, so
// a picture outside the size range is refused before libpng sees it. PngLoad then gives libpng the
// bytes through ReadData, picks transforms from the colour type and decodes into a bitmap that
// reaches the caller only after the last chunk has been read. PngSave goes the other way, through
// WriteData into a vector. ErrorFn serves both directions by jumping to the setjmp of the running
// call.
const BYTE kSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

bool PngSniff(const BYTE* d, size_t n)
{
    return n >= 8 && std::memcmp(d, kSignature, 8) == 0;
}

// Calls visit(type, data, length) for each complete chunk; stops at IEND or when visit
// returns true.
template <typename Visit> void WalkChunks(const BYTE* d, size_t n, Visit visit)
{
    // Starts behind the 8-byte signature, so callers must have n >= 8 or the loop simply does not
    // run. The 12 counts length, type and crc, the parts that even an empty chunk has.
    size_t i = 8;
    while (i + 12 <= n) {
        uint32_t len = byte_order::LoadBE32(d + i);
        // The loop condition keeps n - i - 12 from wrapping, and comparing this way round avoids
        // adding an untested length to i. With n = 45 and i = 33 only a length of 0 passes, which
        // is an IEND that ends the data.
        if (len > n - i - 12)
            return;
        const BYTE* type = d + i + 4;
        if (visit(type, d + i + 8, size_t(len)))
            return;
        if (std::memcmp(type, "IEND", 4) == 0)
            return;
        i += 12 + size_t(len);
    }
}

// What can be learned without the decoder. Resolutions stay 0 when no pHYs chunk in metres was
// seen.
struct PngFacts {
    LONG width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    bool trns = false;
    LONG xdpi = 0, ydpi = 0;
    int orientation = 0; // of the eXIf chunk, 0 without one
};

// Fills f from fixed offsets in IHDR and then from a walk over the chunks that follow. Facts are
// complete only on KIT_SUCCESS; a size error returns before the walk.
int ReadFacts(const BYTE* d, size_t n, PngFacts* f)
{
    if (!PngSniff(d, n))
        return KIT_ERROR_FILE_FORMAT;
    // 33 is the signature (8) plus a whole IHDR chunk (12 + 13), so the fixed reads up to d[28]
    // stay inside the data.
    if (n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0 || byte_order::LoadBE32(d + 8) != 13)
        return KIT_ERROR_FILE_READ;
    // Clamping before the cast keeps a value such as 0xFFFFFFFF from turning negative in LONG; the
    // range test below then rejects it as too large.
    f->width = LONG(std::min<uint32_t>(byte_order::LoadBE32(d + 16), 0x7FFFFFFF));
    f->height = LONG(std::min<uint32_t>(byte_order::LoadBE32(d + 20), 0x7FFFFFFF));
    f->depth = d[24];
    f->colorType = d[25];
    f->interlace = d[28];
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    WalkChunks(d, n, [&](const BYTE* type, const BYTE* p, size_t len) {
        if (std::memcmp(type, "tRNS", 4) == 0)
            f->trns = true;
        // The unit byte p[8] must be 1, pixels per metre. Any other unit gives only an aspect
        // ratio, so the resolutions stay as they are.
        if (std::memcmp(type, "pHYs", 4) == 0 && len >= 9 && p[8] == 1) {
            f->xdpi = DpiFromMetres(LONG(std::min<uint32_t>(byte_order::LoadBE32(p), 0x7FFFFFFF)));
            f->ydpi
                = DpiFromMetres(LONG(std::min<uint32_t>(byte_order::LoadBE32(p + 4), 0x7FFFFFFF)));
        }
        // An EXIF block (a TIFF structure) as a camera or exiftool writes it: its orientation
        // turns the picture as a JPEG's does.
        if (std::memcmp(type, "eXIf", 4) == 0) {
            TiffBlock block;
            if (block.Open(p, len))
                f->orientation = OrientationOfTiffBlock(block, block.IfdOffset(0));
        }
        // Ends the walk at the first image data, so a tRNS, pHYs or eXIf chunk after it has no
        // effect here.
        return std::memcmp(type, "IDAT", 4) == 0;
    });
    return KIT_SUCCESS;
}

// Must agree with the outBits choice in PngLoad, so that the depth PngInfo announces is the depth
// a load gives. PngLoad differs only where the request asks for 32 bits and an RGB file without
// transparency gets a filler byte. Examples: 2-bit palette gives 4, 4-bit grey gives 8, 16-bit RGB
// gives 24.
int NativeBits(const PngFacts& f)
{
    switch (f.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        return f.depth == 1 ? 1 : f.depth <= 4 ? 4 : 8;
    case PNG_COLOR_TYPE_GRAY:
        return f.depth == 1 ? 1 : 8;
    case PNG_COLOR_TYPE_RGB:
        return f.trns ? 32 : 24;
    default:
        return 32; // grey + alpha, RGBA
    }
}

int PngInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    PngFacts f;
    int rc = ReadFacts(d, n, &f);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_PNG;
    info->Width = f.width;
    info->Height = f.height;
    info->BitsPerPixel = NativeBits(f);
    info->Order = KIT_ORDER_BGR;
    info->XResolution = f.xdpi;
    info->YResolution = f.ydpi;
    info->Orientation = f.orientation;
    if (f.colorType == PNG_COLOR_TYPE_GRAY || f.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    // Transparency comes either from a tRNS chunk or from an alpha channel, which is a bit of the
    // colour type.
    if (f.trns || (f.colorType & PNG_COLOR_MASK_ALPHA))
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    if (f.interlace)
        info->Flags |= KIT_FILEINFO_INTERLACED;
    SetCompression(info, "Deflate");
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

struct MemoryInput {
    const BYTE* data;
    size_t size;
    size_t pos;
};

void ReadData(png_structp png, png_bytep out, png_size_t count)
{
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // pos never passes size, because it grows only after this test, so the subtraction cannot
    // wrap. png_error does not return, so nothing is copied from a short input.
    if (count > in->size - in->pos)
        png_error(png, "truncated");
    std::memcpy(out, in->data + in->pos, count);
    in->pos += count;
}

// libpng requires an error handler that does not return. The message is dropped, and the caller
// learns the cause from the result code alone.
void ErrorFn(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
// Given to libpng so that warnings are swallowed rather than handled by its default, which prints
// to stderr.
void WarningFn(png_structp, png_const_charp) { }

// Decodes in a fixed order: limits and reader, header, transforms, bitmap, rows, end. A failure
// after setjmp leaves through the one cleanup block there, and bitmap is not touched until
// everything has succeeded.
int PngLoad(LoadRequest& req, KitBitmap* bitmap)
{
    PngFacts facts;
    int rc = ReadFacts(req.data, req.size, &facts);
    if (rc != KIT_SUCCESS)
        return rc;
    // Everything that owns memory or changes after setjmp lives here. A longjmp runs no
    // destructors, and locals changed since setjmp have indeterminate values afterwards, while the
    // pointer st itself never changes.
    struct State {
        png_structp png = nullptr;
        png_infop info = nullptr;
        MemoryInput in {};
        KitBitmap b {};
        std::vector<BYTE> scratch;
        std::vector<png_bytep> rows;
        int rc = KIT_SUCCESS;
    };
    State* st = new State();
    st->in = MemoryInput { req.data, req.size, 0 };
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
    if (st->png)
        st->info = png_create_info_struct(st->png);
    // The destroy call accepts null members, so one branch covers both a failed read struct and a
    // failed info struct.
    if (!st->png || !st->info) {
        png_destroy_read_struct(&st->png, &st->info, nullptr);
        delete st;
        return KIT_ERROR_NO_MEMORY;
    }
    // Entered a second time, with a non-zero value, when ErrorFn jumps. A code stored in st->rc
    // before png_error wins over the general read error, which is how a refused bitmap or a
    // stopped load keeps its own result. The bitmap may still be the empty one here.
    if (setjmp(png_jmpbuf(st->png))) {
        int result = st->rc != KIT_SUCCESS ? st->rc : KIT_ERROR_FILE_READ;
        png_destroy_read_struct(&st->png, &st->info, nullptr);
        KitFreeBitmap(&st->b);
        delete st;
        return result;
    }
    png_set_user_limits(st->png, png_uint_32(kMaxSide), png_uint_32(kMaxSide));
    // Caps at 8 MiB what libpng may allocate for one chunk, which also bounds an inflated profile.
    png_set_chunk_malloc_max(st->png, 8u << 20);
    // A load never needs the text chunks (comments are read from the chunks directly), and a
    // damaged compressed text chunk can make libpng ask for gigabytes: it skips them.
    static const png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
    // Each name takes five bytes, four letters and a NUL, and 3 is the number of names. It has to
    // be set before png_read_info, which already reads the chunks in front of the image data.
    png_set_keep_unknown_chunks(st->png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
    png_set_read_fn(st->png, &st->in, ReadData);
    png_read_info(st->png, st->info);
    png_structp png = st->png;
    png_infop info = st->info;
    // The embedded profile (iCCP, inflated by libpng, which drops one it finds damaged).
    png_charp profileName = nullptr;
    int profileCompression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // The profile memory belongs to the info struct, so it is copied into the request before that
    // struct is destroyed.
    if (png_get_iCCP(png, info, &profileName, &profileCompression, &profile, &profileLength)
        && profile && profileLength)
        req.iccProfile.assign(profile, profile + profileLength);
    // Taken before png_read_update_info, which rewrites info to describe the transformed rows.
    // Later tests on colorType therefore still speak of the file.
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    int outBits = 24;
    bool widen2 = false;
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        outBits = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
        if (depth == 2) {
            // Packing makes libpng deliver one byte per index. PackIndices then folds these into 4
            // bits further down, as the bitmap has no 2-bit form here.
            png_set_packing(png);
            widen2 = true;
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        outBits = depth == 1 ? 1 : 8;
        if (depth == 2 || depth == 4)
            png_set_expand_gray_1_2_4_to_8(png);
        if (trns)
            png_set_strip_alpha(png);
    } else {
        if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        // Turns the single transparent colour of an RGB file into an alpha channel, giving four
        // bytes a pixel to match outBits 32.
        if (colorType == PNG_COLOR_TYPE_RGB && trns)
            png_set_tRNS_to_alpha(png);
        const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || trns;
        outBits = alpha || req.bits == 32 ? 32 : 24;
        // The caller wants 32 bits but the file has no alpha: a zero byte follows each colour
        // triple, and HasAlpha stays false below.
        if (!alpha && outBits == 32)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        if (req.order != KIT_ORDER_RGB)
            png_set_bgr(png);
    }
    // Must come before png_read_update_info. It returns 7 for an Adam7 file and 1 for a plain one.
    const int passes = png_set_interlace_handling(png);
    // Applies the chosen transforms to info, so png_get_rowbytes below gives the size of a
    // delivered row. Transforms must not be added after this.
    png_read_update_info(png, info);
    const LONG w = LONG(png_get_image_width(png, info));
    const LONG h = LONG(png_get_image_height(png, info));
    st->rc = KitCreateBitmap(&st->b, KIT_MEMORY_CONVENTIONAL, w, h, outBits,
        outBits >= 24 && req.order == KIT_ORDER_RGB ? KIT_ORDER_RGB : KIT_ORDER_BGR, nullptr,
        KIT_VIEW_TOP_LEFT);
    // The text is ignored; this only jumps to the cleanup block, which returns the code in st->rc.
    if (st->rc != KIT_SUCCESS)
        png_error(png, "size");
    KitBitmap& b = st->b;
    b.XResolution = facts.xdpi;
    b.YResolution = facts.ydpi;
    b.HasAlpha = outBits == 32 && ((colorType & PNG_COLOR_MASK_ALPHA) || trns);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        // A file may define fewer colours than the depth allows. A 2-bit picture with 4 colours
        // gets 16 entries, of which the last 12 stay black.
        for (int i = 0; i < (1 << outBits); ++i)
            b.Palette[i] = RGBQUAD { 0, 0, 0, 0 };
        for (int i = 0; i < count && i < 256; ++i)
            b.Palette[i] = RGBQUAD { palette[i].blue, palette[i].green, palette[i].red, 0 };
        png_bytep alpha = nullptr;
        int alphas = 0;
        // The bitmap records one transparent index, so the first entry with alpha 0 is taken and
        // partly transparent ones are passed over. Alphas 255, 0, 0 give index 1.
        if (trns && png_get_tRNS(png, info, &alpha, &alphas, nullptr) && alpha)
            for (int i = 0; i < alphas; ++i)
                if (alpha[i] == 0) {
                    b.Transparent = i;
                    break;
                }
    } else if (outBits == 1) {
        b.Palette[0] = RGBQUAD { 0, 0, 0, 0 };
        b.Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Rows are decoded straight into the bitmap when they fit its line. Otherwise they go to
    // scratch first, and from here on a non-empty scratch is the sign that a copy is still due.
    if (widen2 || rowBytes > size_t(b.BytesPerLine)) {
        st->scratch.resize(rowBytes * size_t(h));
        st->rows.resize(size_t(h));
        for (LONG y = 0; y < h; ++y)
            st->rows[size_t(y)] = st->scratch.data() + size_t(y) * rowBytes;
    } else {
        st->rows.resize(size_t(h));
        for (LONG y = 0; y < h; ++y)
            st->rows[size_t(y)] = RowPtr(&b, y);
    }
    // Every pass of an interlaced picture revisits the rows, so all of them must be in memory and
    // no row is final until the last pass.
    if (passes > 1) {
        png_read_image(png, st->rows.data());
    } else {
        // Plain pictures come in strips so progress can be reported and the load stopped midway. A
        // height of 150 gives strips of 64, 64 and 22 rows.
        for (LONG y = 0; y < h; y += 64) {
            const LONG n = std::min<LONG>(64, h - y);
            png_read_rows(png, st->rows.data() + y, nullptr, png_uint_32(n));
            // With scratch in use the bitmap rows are not filled yet, so reporting waits until
            // after the copy.
            if (st->scratch.empty()) {
                int r = ReportRows(req, &b, y, n);
                if (r != KIT_SUCCESS) {
                    st->rc = r;
                    png_error(png, "stopped");
                }
            }
        }
    }
    if (!st->scratch.empty()) {
        for (LONG y = 0; y < h; ++y) {
            if (widen2)
                PackIndices(st->rows[size_t(y)], RowPtr(&b, y), w, 4);
            else
                std::memcpy(RowPtr(&b, y), st->rows[size_t(y)], size_t(b.BytesPerLine));
        }
    }
    // The cases that skipped reporting above announce the whole picture once, and a refusal here
    // stops the load too.
    if (passes > 1 || !st->scratch.empty()) {
        int r = ReportRows(req, &b, 0, h);
        if (r != KIT_SUCCESS) {
            st->rc = r;
            png_error(png, "stopped");
        }
    }
    // Reads on to IEND, so an error in the trailing chunks still fails the load while the State
    // owns the bitmap.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&st->png, &st->info, nullptr);
    // Hands the pixels over to the caller; deleting the State afterwards must not be paired with
    // KitFreeBitmap.
    KitMoveBitmap(bitmap, &st->b);
    delete st;
    return KIT_SUCCESS;
}

void WriteData(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// WriteData keeps no buffer, so there is nothing to flush. Without this function libpng would
// treat the io pointer as a FILE.
void FlushData(png_structp) { }

// Writes a non-interlaced PNG into out, replacing what it held. The header, palette, resolution
// and texts are gathered in info first, then written together, then the rows follow.
int PngSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    const int bits = b->BitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    // The png_text entries point into strings, so both must live until writing ends, and both are
    // on the heap for the same longjmp reason as in PngLoad.
    struct State {
        png_structp png = nullptr;
        png_infop info = nullptr;
        std::vector<png_text> texts;
        std::vector<std::string> strings;
    };
    State* st = new State();
    st->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
    if (st->png)
        st->info = png_create_info_struct(st->png);
    if (!st->png || !st->info) {
        png_destroy_write_struct(&st->png, &st->info);
        delete st;
        return KIT_ERROR_NO_MEMORY;
    }
    if (setjmp(png_jmpbuf(st->png))) {
        png_destroy_write_struct(&st->png, &st->info);
        delete st;
        return KIT_ERROR_FILE_WRITE;
    }
    png_structp png = st->png;
    png_infop info = st->info;
    out->clear();
    png_set_write_fn(png, out, WriteData, FlushData);
    const bool indexed = bits <= 8;
    // An indexed bitmap whose palette is a plain grey ramp is written as grey without a PLTE
    // chunk, since its indices already equal the grey samples.
    const bool grey = indexed && IsGreyRamp(b->Palette, 1 << bits);
    int colorType = indexed         ? (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE)
        : bits == 32 && b->HasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                    : PNG_COLOR_TYPE_RGB;
    // The depth is per sample: the index width for indexed pictures, and 8 for both 24-bit and
    // 32-bit ones.
    png_set_IHDR(png, info, png_uint_32(b->Width), png_uint_32(b->Height), indexed ? bits : 8,
        colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int i = 0; i < (1 << bits); ++i)
            palette[i]
                = png_color { b->Palette[i].rgbRed, b->Palette[i].rgbGreen, b->Palette[i].rgbBlue };
        png_set_PLTE(png, info, palette, 1 << bits);
    }
    if (b->XResolution > 0 && b->YResolution > 0)
        png_set_pHYs(png, info, png_uint_32(MetresFromDpi(b->XResolution)),
            png_uint_32(MetresFromDpi(b->YResolution)), PNG_RESOLUTION_METER);
    for (const auto& [number, bytes] : req.comments) {
        const CommentRow* row = FindCommentRow(number);
        if (!row || bytes.empty())
            continue;
        // Keys and values alternate in strings. Numbers without a table row and empty comments are
        // skipped as a pair, which keeps the alternation intact.
        st->strings.emplace_back(row->pngKey);
        st->strings.emplace_back(bytes.begin(), bytes.end());
    }
    for (const auto& [key, value] : req.texts) {
        st->strings.push_back(key);
        st->strings.push_back(value);
    }
    // Runs only after all strings are in place, because adding another could move them and leave
    // key and text pointing at old memory.
    for (size_t i = 0; i + 1 < st->strings.size(); i += 2) {
        png_text t {};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = st->strings[i].data();
        t.text = st->strings[i + 1].data();
        t.text_length = st->strings[i + 1].size();
        st->texts.push_back(t);
    }
    if (!st->texts.empty())
        png_set_text(png, info, st->texts.data(), int(st->texts.size()));
    png_write_info(png, info);
    // Set after png_write_info, as it concerns only the layout of the rows handed in, not the
    // header.
    if (bits >= 24 && b->Order != KIT_ORDER_RGB)
        png_set_bgr(png);
    // When writing, a filler means that libpng drops the fourth byte of each pixel, which matches
    // the RGB type declared for a picture without alpha.
    if (bits == 32 && !b->HasAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (LONG y = 0; y < b->Height; ++y)
        png_write_row(png, RowPtr(b, y));
    png_write_end(png, info);
    png_destroy_write_struct(&st->png, &st->info);
    delete st;
    return KIT_SUCCESS;
}

// Succeeds even when the number is unknown or the file has no such text; text is then left as the
// caller set it.
int PngComment(const BYTE* d, size_t n, int page, int number, std::string* text)
{
    const CommentRow* row = FindCommentRow(number);
    if (row)
        ReadPngText(d, n, row->pngKey, text);
    (void)page;
    return KIT_SUCCESS;
}

} // namespace

// Finds the first tEXt or uncompressed iTXt chunk with exactly this key and copies its text. The
// walk goes on past the image data, so texts at the end of the file are found as well. On false,
// text is unchanged.
bool ReadPngText(const BYTE* d, size_t n, const std::string& key, std::string* text)
{
    const size_t keyLen = key.size();
    bool found = false;
    WalkChunks(d, n, [&](const BYTE* type, const BYTE* p, size_t len) {
        const bool tEXt = std::memcmp(type, "tEXt", 4) == 0;
        const bool iTXt = std::memcmp(type, "iTXt", 4) == 0;
        // The length test comes first so that p[keyLen] can be read. The NUL there makes the match
        // exact: the key Title does not match a chunk keyed Titles.
        if ((!tEXt && !iTXt) || len <= keyLen || std::memcmp(p, key.data(), keyLen) != 0
            || p[keyLen] != 0)
            return false;
        size_t i = keyLen + 1;
        if (iTXt) {
            // compression flag, method, language tag, translated keyword
            if (i + 2 > len || p[i] != 0)
                return false;
            // Skips the flag and the method, then two NUL-terminated fields. For key Title,
            // language en and an empty translated keyword, i goes from 6 to 8, then 11, then 12,
            // where the text starts.
            i += 2;
            for (int field = 0; field < 2; ++field) {
                while (i < len && p[i] != 0)
                    ++i;
                if (i >= len)
                    return false;
                ++i;
            }
        }
        text->assign(reinterpret_cast<const char*>(p + i), len - i);
        found = true;
        return true;
    });
    return found;
}

const Codec kPngCodec = { "PNG", PngSniff, PngInfo, PngLoad, PngSave, PngComment };

} // namespace glimmora::kit
