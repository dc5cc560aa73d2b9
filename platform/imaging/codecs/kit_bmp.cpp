// platform/imaging/codecs/kit_bmp.cpp
//
// Device-independent bitmaps: the packed DIB in memory (BITMAPINFOHEADER or the OS/2 core
// header, palette, rows) and BMP files (a 14-byte file header in front). The DIB readers and
// writer here also serve ICO/CUR files (kit_ico.cpp) and the bitmap's DIB exchange. Every
// read is bounded by the buffer; a short pixel block is KIT_ERROR_FILE_READ.
//
//   BMP  "BM" size:4 reserved:4 offBits:4 | header | palette | rows (bottom-up unless
//        the height is negative), each padded to 4 bytes
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>
#include <cstdlib>

namespace glimmora::kit {
namespace {

// Reads and writes DIBs through one parsed description. ParseDib checks the header and fills this
// struct; DibInfo, IconDibInfo and DibLoad all start from it, so a header refused there is refused
// by each of them. DibLoad then takes one of three paths for the pixels: DecodeRle, a straight
// copy, or unpacking through the colour masks. In the other direction DibBytes builds a whole
// image with a 40-byte header, using EncodeRle for the compressed forms, and ToOs2 rewrites that
// result for the OS/2 formats. Offsets in the struct count from the start of the buffer, file
// header included.
struct DibHeader {
    size_t headerStart = 0;
    uint32_t headerSize = 0;
    LONG width = 0;
    LONG height = 0; // picture rows (icon halves taken)
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t masks[4] = { 0, 0, 0, 0 }; // r, g, b, a
    int colors = 0; // palette entries in the file
    size_t paletteOffset = 0;
    int paletteEntrySize = 4;
    size_t pixelOffset = 0;
    LONG xPpm = 0, yPpm = 0;
};

// Fills h from the header alone. The palette and pixel offsets it computes are not checked against
// the buffer, so a caller must test them before reading there. With iconHalf the stored height
// covers the colour rows and the mask rows, and h gets half of it.
int ParseDib(const BYTE* data, size_t size, bool fileHeader, bool iconHalf, DibHeader* h)
{
    ByteReader r { data, size, true };
    size_t start = 0;
    uint32_t offBits = 0;
    if (fileHeader) {
        if (!r.Has(0, 14) || data[0] != 'B' || data[1] != 'M')
            return KIT_ERROR_FILE_FORMAT;
        offBits = r.U32(10);
        start = 14;
    }
    if (!r.Has(start, 4))
        return KIT_ERROR_FILE_FORMAT;
    h->headerStart = start;
    h->headerSize = r.U32(start);
    if (h->headerSize == 12) {
        if (!r.Has(start, 12))
            return KIT_ERROR_FILE_READ;
        // Core header sizes are unsigned 16-bit values, so there is no negative height and topDown
        // stays false. Compression likewise keeps its BI_RGB default.
        h->width = r.U16(start + 4);
        h->height = r.U16(start + 6);
        h->bits = r.U16(start + 10);
        h->paletteEntrySize = 3;
    } else if (h->headerSize >= 40 && h->headerSize <= 1024) {
        if (!r.Has(start, h->headerSize))
            return KIT_ERROR_FILE_READ;
        h->width = LONG(r.U32(start + 4));
        int32_t height = int32_t(r.U32(start + 8));
        // This value has no positive counterpart in 32 bits, so it must be refused before the
        // negation below.
        if (height == INT32_MIN)
            return KIT_ERROR_FILE_FORMAT;
        h->topDown = height < 0;
        h->height = height < 0 ? -height : height;
        h->bits = r.U16(start + 14);
        h->compression = r.U32(start + 16);
        h->xPpm = LONG(r.U32(start + 24));
        h->yPpm = LONG(r.U32(start + 28));
        // Clamped while still unsigned, so a huge count cannot turn negative as an int. The depth
        // lowers the limit further below.
        h->colors = int(std::min<uint32_t>(r.U32(start + 32), 256));
        if (h->compression == BI_BITFIELDS) {
            // The masks sit at offset 40 in both layouts: after a 40-byte header as 12 extra
            // bytes, or inside a longer header. Only the first case needs its own bounds test,
            // since the longer header was tested whole.
            size_t m = start + 40;
            if (h->headerSize == 40 && !r.Has(m, 12))
                return KIT_ERROR_FILE_READ;
            h->masks[0] = r.U32(m);
            h->masks[1] = r.U32(m + 4);
            h->masks[2] = r.U32(m + 8);
            if (h->headerSize >= 56)
                h->masks[3] = r.U32(m + 12);
        }
    } else {
        return KIT_ERROR_FILE_FORMAT;
    }
    // Must come before the range test: a stored height of 64 becomes 32, while a stored height of
    // 1 becomes 0 and is refused.
    if (iconHalf)
        h->height /= 2;
    if (h->width <= 0 || h->height <= 0 || h->width > kMaxSide || h->height > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    switch (h->bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return KIT_ERROR_BITS_PER_PIXEL;
    }
    switch (h->compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        // Run-length data is accepted only bottom-up, which DecodeRle relies on when it marks its
        // result.
        if (h->bits != 8 || h->topDown)
            return KIT_ERROR_UNKNOWN_COMP;
        break;
    case BI_RLE4:
        if (h->bits != 4 || h->topDown)
            return KIT_ERROR_UNKNOWN_COMP;
        break;
    case BI_BITFIELDS:
        if (h->bits != 16 && h->bits != 32)
            return KIT_ERROR_UNKNOWN_COMP;
        // A colour mask of zero selects no bits. Alpha may be zero, which means the picture has
        // none.
        if (!h->masks[0] || !h->masks[1] || !h->masks[2])
            return KIT_ERROR_FILE_FORMAT;
        break;
    default:
        return KIT_ERROR_UNKNOWN_COMP;
    }
    if (h->bits <= 8) {
        int max = 1 << h->bits;
        // A count of zero means the full palette for the depth, for example 16 entries at 4 bits.
        // An oversized count is cut to the same limit, so every entry fits the palette DibLoad
        // fills.
        if (h->colors == 0 || h->colors > max)
            h->colors = max;
    } else {
        h->colors = 0;
    }
    // Three masks behind a 40-byte header push everything after them on by 12 bytes: in a 16-bit
    // file with bit fields the pixels follow at 14 + 40 + 12 = 66.
    h->paletteOffset
        = start + h->headerSize + (h->compression == BI_BITFIELDS && h->headerSize == 40 ? 12 : 0);
    size_t paletteEnd = h->paletteOffset + size_t(h->colors) * size_t(h->paletteEntrySize);
    // The file header's offset wins when it points past the header; some writers leave it 0.
    h->pixelOffset
        = fileHeader && offBits >= start + h->headerSize && offBits < size ? offBits : paletteEnd;
    return KIT_SUCCESS;
}

// Counts the zero bits below the mask's lowest set bit; the test for a zero mask keeps the loop
// from running forever.
int Shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales the masked field to 0..255 with rounding. For mask 0x07E0 the field is 6 bits wide, so m
// is 63 and a field of 32 gives (32 * 255 + 31) / 63 = 130. The product is taken in 64 bits
// because a wide mask would overflow 32. A zero mask returns early, as m would be a zero divisor.
BYTE MaskValue(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    int s = Shift(mask);
    uint32_t m = mask >> s;
    return BYTE((uint64_t((v & mask) >> s) * 255 + m / 2) / m);
}

// Expands the runs to one byte per pixel first, because runs and deltas can start at any x, then
// packs each row to the bitmap's depth. Pixels that no run reaches keep index 0.
int DecodeRle(const BYTE* src, size_t size, const DibHeader& h, KitBitmap* b)
{
    // Rows of indices, bottom-up as stored; x, y in stored coordinates.
    std::vector<BYTE> idx(size_t(h.width) * size_t(h.height), 0);
    const bool four = h.compression == BI_RLE4;
    LONG x = 0, y = 0;
    size_t i = 0;
    bool ended = false;
    // A run that passes the right edge is clipped, yet x still advances, so the rest of the run is
    // swallowed and does not wrap to the next row.
    auto put = [&](BYTE v) {
        if (x < h.width && y < h.height)
            idx[size_t(y) * size_t(h.width) + size_t(x)] = v;
        ++x;
    };
    while (i + 1 < size && y < h.height) {
        BYTE n = src[i], v = src[i + 1];
        i += 2;
        if (n) {
            // In the 4-bit form one byte holds two indices that alternate, high nibble first: 05
            // 12 gives 1 2 1 2 1.
            for (int k = 0; k < n; ++k)
                put(four ? BYTE((k & 1) ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) { // end of line
            x = 0;
            ++y;
        } else if (v == 1) { // end of bitmap
            ended = true;
            break;
        } else if (v == 2) { // delta
            // A delta cut off by the end of the data ends the loop and leaves the verdict to the
            // check for a cut file below.
            if (i + 1 >= size)
                break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else { // absolute run of v pixels
            // Absolute runs are padded to an even number of bytes. Five 4-bit pixels take 3 bytes,
            // and i then moves on by 4. The bounds test covers only the pixel bytes, so a missing
            // final pad byte is accepted.
            size_t bytes = four ? (size_t(v) + 1) / 2 : size_t(v);
            if (i + bytes > size)
                return KIT_ERROR_FILE_READ;
            for (int k = 0; k < v; ++k)
                put(four ? BYTE((k & 1) ? src[i + size_t(k / 2)] & 15 : src[i + size_t(k / 2)] >> 4)
                         : src[i + size_t(k)]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
    // Data that stops before the last row without its end mark is a cut file.
    if (!ended && y < h.height - 1)
        return KIT_ERROR_FILE_READ;
    // Rows are copied in stored order, so the first row in memory is the bottom of the picture, as
    // the view perspective set below says.
    for (LONG row = 0; row < h.height; ++row)
        PackIndices(&idx[size_t(row) * size_t(h.width)],
            b->Data + size_t(row) * size_t(b->BytesPerLine), h.width, h.bits);
    b->ViewPerspective = KIT_VIEW_BOTTOM_LEFT;
    return KIT_SUCCESS;
}

} // namespace

// Describes a DIB from its header without looking at palette or pixels, so success here does not
// promise that DibLoad will succeed. On failure info is left as it was.
int DibInfo(const BYTE* data, size_t size, KitFileInfo* info, bool fileHeader)
{
    DibHeader h;
    int rc = ParseDib(data, size, fileHeader, false, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    // Header size is tested before compression, so run-length data under a 64-byte header is still
    // reported as OS/2 2.x.
    info->Format = h.headerSize == 12                            ? KIT_FMT_OS2
        : h.headerSize == 64                                     ? KIT_FMT_OS2_2
        : (h.compression == BI_RLE4 || h.compression == BI_RLE8) ? KIT_FMT_BMP_RLE
                                                                 : KIT_FMT_BMP;
    info->Width = h.width;
    info->Height = h.height;
    // This test and the depth chosen from it must match those in DibLoad, or the reported depth
    // would differ from the loaded one. 5-6-5 data, for example, is reported as 24 bits because
    // DibLoad expands it.
    bool plain16 = h.compression == BI_RGB
        || (h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F);
    info->BitsPerPixel = h.bits == 16 && !plain16 ? 24 : h.bits;
    info->Order = KIT_ORDER_BGR;
    info->ViewPerspective = h.topDown ? KIT_VIEW_TOP_LEFT : KIT_VIEW_BOTTOM_LEFT;
    info->XResolution = DpiFromMetres(h.xPpm);
    info->YResolution = DpiFromMetres(h.yPpm);
    SetCompression(info,
        h.compression == BI_RLE8 || h.compression == BI_RLE4 ? "RLE"
            : h.compression == BI_BITFIELDS                  ? "Bitfields"
                                                             : "None");
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

// Describes the colour part of an icon image, with the height already halved. Format, resolution
// and page fields are not set here.
int IconDibInfo(const BYTE* data, size_t size, KitFileInfo* info)
{
    DibHeader h;
    int rc = ParseDib(data, size, false, true, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Width = h.width;
    info->Height = h.height;
    info->BitsPerPixel = h.bits == 16 ? 24 : h.bits;
    info->Order = KIT_ORDER_BGR;
    info->ViewPerspective = KIT_VIEW_BOTTOM_LEFT;
    SetCompression(info, "None");
    return KIT_SUCCESS;
}

// Builds the picture in a local bitmap and moves it to the caller's only on success, so each
// failure after creation has to free the local one first.
int DibLoad(const BYTE* data, size_t size, KitBitmap* bitmap, bool fileHeader, bool iconHalf)
{
    DibHeader h;
    int rc = ParseDib(data, size, fileHeader, iconHalf, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    ByteReader r { data, size, true };
    bool plain16 = h.compression == BI_RGB
        || (h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F);
    int outBits = h.bits == 16 && !plain16 ? 24 : h.bits;
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, h.width, h.height, outBits, KIT_ORDER_BGR,
        nullptr, h.topDown ? KIT_VIEW_TOP_LEFT : KIT_VIEW_BOTTOM_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b.XResolution = DpiFromMetres(h.xPpm);
    b.YResolution = DpiFromMetres(h.yPpm);
    if (h.bits <= 8) {
        if (!r.Has(h.paletteOffset, size_t(h.colors) * size_t(h.paletteEntrySize))) {
            KitFreeBitmap(&b);
            return KIT_ERROR_FILE_READ;
        }
        // Clears the full range for the depth, since the file may hold fewer entries than the
        // pixels can index; the missing ones come out black.
        for (int i = 0; i < (1 << h.bits); ++i)
            b.Palette[i] = RGBQUAD { 0, 0, 0, 0 };
        for (int i = 0; i < h.colors; ++i) {
            const BYTE* p = data + h.paletteOffset + size_t(i) * size_t(h.paletteEntrySize);
            b.Palette[i] = RGBQUAD { p[0], p[1], p[2], 0 };
        }
    }
    // Has to precede the subtraction below, which would wrap to a huge size for an offset beyond
    // the buffer.
    if (h.pixelOffset > size) {
        KitFreeBitmap(&b);
        return KIT_ERROR_FILE_READ;
    }
    const BYTE* px = data + h.pixelOffset;
    const size_t avail = size - h.pixelOffset;
    // Handled before the stride test, because the length of compressed data does not follow from
    // width and height.
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        rc = DecodeRle(px, avail, h, &b);
        if (rc != KIT_SUCCESS) {
            KitFreeBitmap(&b);
            return rc;
        }
        KitMoveBitmap(bitmap, &b);
        return KIT_SUCCESS;
    }
    const size_t srcStride = StrideFor(h.width, h.bits);
    // Dividing avoids the overflow that multiplying stride by height could cause. With a stride of
    // 12 and 100 bytes left, 8 rows fit and a height of 9 is refused.
    if (srcStride == 0 || avail / srcStride < size_t(h.height)) {
        KitFreeBitmap(&b);
        return KIT_ERROR_FILE_READ;
    }
    if (outBits == h.bits
        && (h.bits != 32 || h.compression == BI_RGB
            || (h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF))) {
        // One copy serves all rows, which holds only while the bitmap's BytesPerLine equals
        // srcStride.
        std::memcpy(b.Data, px, srcStride * size_t(h.height));
        // The fourth byte counts as alpha only for icons or under an explicit alpha mask, and only
        // if some pixel has it non-zero. A file that leaves it zero throughout would otherwise
        // load as fully transparent.
        if (h.bits == 32 && (iconHalf || h.masks[3] == 0xFF000000u)) {
            for (size_t i = 3; i < b.Size && !b.HasAlpha; i += 4)
                b.HasAlpha = b.Data[i] != 0;
        }
    } else {
        // Bit fields other than 5-5-5 or 8-8-8.
        for (LONG y = 0; y < h.height; ++y) {
            const BYTE* s = px + size_t(y) * srcStride;
            BYTE* d = b.Data + size_t(y) * size_t(b.BytesPerLine);
            for (LONG x = 0; x < h.width; ++x) {
                uint32_t v = h.bits == 16 ? uint32_t(s[2 * x] | s[2 * x + 1] << 8)
                                          : uint32_t(s[4 * x]) | uint32_t(s[4 * x + 1]) << 8
                        | uint32_t(s[4 * x + 2]) << 16 | uint32_t(s[4 * x + 3]) << 24;
                const int n = outBits / 8;
                // Masks are held as r, g, b while the bitmap is in BGR order, hence the reversed
                // indices.
                d[n * x] = MaskValue(v, h.masks[2]);
                d[n * x + 1] = MaskValue(v, h.masks[1]);
                d[n * x + 2] = MaskValue(v, h.masks[0]);
                if (n == 4) {
                    d[4 * x + 3] = h.masks[3] ? MaskValue(v, h.masks[3]) : 0;
                    b.HasAlpha = b.HasAlpha || h.masks[3] != 0;
                }
            }
        }
    }
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

namespace {

// Writes encoded runs only, never absolute ones, so single differing pixels cost two bytes each.
// Rows go out bottom-up, each closed by 0 0, and the bitmap by 0 1. Run length stops at 255
// because the count is one byte.
std::vector<BYTE> EncodeRle(const KitBitmap* b, bool four)
{
    std::vector<BYTE> out;
    std::vector<BYTE> idx(static_cast<size_t>(b->Width));
    for (LONG y = b->Height - 1; y >= 0; --y) {
        UnpackIndices(RowPtr(b, y), idx.data(), b->Width, b->BitsPerPixel);
        LONG x = 0;
        while (x < b->Width) {
            if (four) {
                // Runs of an alternating pair of nibbles.
                BYTE a = idx[size_t(x)];
                // On the last pixel there is no partner, so 0 fills the low nibble. The row 1 2 1
                // 2 3 becomes 04 12 01 30.
                BYTE c = x + 1 < b->Width ? idx[size_t(x) + 1] : 0;
                LONG n = 1;
                while (x + n < b->Width && n < 255 && idx[size_t(x + n)] == ((n & 1) ? c : a))
                    ++n;
                out.push_back(BYTE(n));
                out.push_back(BYTE(a << 4 | (c & 15)));
                x += n;
            } else {
                BYTE v = idx[size_t(x)];
                LONG n = 1;
                while (x + n < b->Width && n < 255 && idx[size_t(x + n)] == v)
                    ++n;
                out.push_back(BYTE(n));
                out.push_back(v);
                x += n;
            }
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

} // namespace

// Serialises b with a 40-byte header, bottom-up and in BGR order whatever the bitmap's own layout.
// The pixels are built first because the file header and the image size field need their length.
std::vector<BYTE> DibBytes(const KitBitmap* b, bool fileHeader, DWORD compression, bool iconMask)
{
    std::vector<BYTE> out;
    const int colors = IsIndexedDepth(b->BitsPerPixel) ? 1 << b->BitsPerPixel : 0;
    std::vector<BYTE> pixels;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        pixels = EncodeRle(b, compression == BI_RLE4);
    } else {
        // Values other than the two run-length codes are written as plain rows, so the header
        // field must be reset to agree with the data.
        compression = BI_RGB;
        const size_t stride = size_t(b->BytesPerLine);
        pixels.resize(stride * size_t(b->Height));
        for (LONG y = 0; y < b->Height; ++y) {
            BYTE* d = pixels.data() + size_t(b->Height - 1 - y) * stride;
            std::memcpy(d, RowPtr(b, y), stride);
            if (b->BitsPerPixel >= 24 && b->Order == KIT_ORDER_RGB) {
                const int n = b->BitsPerPixel / 8;
                for (LONG x = 0; x < b->Width; ++x)
                    std::swap(d[n * x], d[n * x + 2]);
            }
        }
        // The mask rows follow the colour rows and stay zero, which in an icon leaves every pixel
        // to the colour image. The header height is doubled to count them, the reverse of iconHalf
        // in ParseDib.
        if (iconMask) {
            const size_t maskStride = StrideFor(b->Width, 1);
            pixels.resize(pixels.size() + maskStride * size_t(b->Height), 0);
        }
    }
    // The palette is written at full size for the depth: at 8 bits this is 40 + 1024 = 1064, so
    // the pixels of a file start at 1078.
    const size_t headerBytes = 40 + size_t(colors) * 4;
    if (fileHeader) {
        out.push_back('B');
        out.push_back('M');
        Put32(out, uint32_t(14 + headerBytes + pixels.size()));
        Put32(out, 0);
        Put32(out, uint32_t(14 + headerBytes));
    }
    Put32(out, 40);
    Put32(out, uint32_t(b->Width));
    Put32(out, uint32_t(iconMask ? b->Height * 2 : b->Height));
    Put16(out, 1);
    Put16(out, uint32_t(b->BitsPerPixel));
    Put32(out, compression);
    // Zero is permitted for uncompressed rows, whose size follows from the header; compressed data
    // has to state it.
    Put32(out, uint32_t(compression == BI_RGB ? 0 : pixels.size()));
    Put32(out, uint32_t(MetresFromDpi(b->XResolution)));
    Put32(out, uint32_t(MetresFromDpi(b->YResolution)));
    Put32(out, uint32_t(colors));
    Put32(out, 0);
    for (int i = 0; i < colors; ++i) {
        out.push_back(b->Palette[i].rgbBlue);
        out.push_back(b->Palette[i].rgbGreen);
        out.push_back(b->Palette[i].rgbRed);
        out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

namespace {

// --- BMP files ---------------------------------------------------------------------------------

bool BmpSniff(const BYTE* d, size_t n)
{
    // 18 bytes cover the file header and the header size field, the least ParseDib needs to choose
    // a layout.
    return n >= 18 && d[0] == 'B' && d[1] == 'M';
}

int BmpInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    return DibInfo(d, n, info, true);
}

int BmpLoad(LoadRequest& req, KitBitmap* bitmap)
{
    int rc = DibLoad(req.data, req.size, bitmap, true, false);
    if (rc == KIT_SUCCESS)
        rc = ReportRows(req, bitmap, 0, bitmap->Height);
    return rc;
}

// Rewrites a BMP made by DibBytes (40-byte header, 4-byte palette entries) as OS/2 1.x (the
// 12-byte core header, 3-byte entries) or OS/2 2.x (a 64-byte header) bitmap.
int ToOs2(const KitBitmap* b, int format, std::vector<BYTE>* bmp)
{
    const int colors = IsIndexedDepth(b->BitsPerPixel) ? 1 << b->BitsPerPixel : 0;
    const size_t pixelsAt = 14 + 40 + size_t(colors) * 4;
    std::vector<BYTE> out(bmp->begin(), bmp->begin() + 14);
    if (format == KIT_FMT_OS2) {
        // The core header stores both sides in 16 bits.
        if (b->Width > 0xFFFF || b->Height > 0xFFFF)
            return KIT_ERROR_INV_RANGE;
        Put32(out, 12);
        Put16(out, uint32_t(b->Width));
        Put16(out, uint32_t(b->Height));
        Put16(out, 1);
        Put16(out, uint32_t(b->BitsPerPixel));
        // Copies blue, green and red of each entry and drops the fourth byte; 54 is where the
        // source palette starts.
        for (int i = 0; i < colors; ++i)
            out.insert(out.end(), bmp->begin() + 54 + 4 * i, bmp->begin() + 54 + 4 * i + 3);
    } else {
        out.insert(out.end(), bmp->begin() + 14, bmp->begin() + 54);
        // Only the low byte of the size field changes, from 40 to 64, as the others are already
        // zero. The 24 zero bytes added next make up the difference.
        out[14] = 64;
        out.resize(out.size() + 24, 0);
        out.insert(out.end(), bmp->begin() + 54, bmp->begin() + long(pixelsAt));
    }
    // Taken before the pixels are appended, when the length equals their offset: an 8-bit picture
    // gives 14 + 12 + 768 = 794 with the core header.
    const uint32_t offBits = uint32_t(out.size());
    out.insert(out.end(), bmp->begin() + long(pixelsAt), bmp->end());
    for (int i = 0; i < 4; ++i) {
        // The copied file header still holds the old size and pixel offset, so both are rewritten
        // in place, low byte first.
        out[2 + size_t(i)] = BYTE(out.size() >> (8 * i));
        out[10 + size_t(i)] = BYTE(offBits >> (8 * i));
    }
    *bmp = std::move(out);
    return KIT_SUCCESS;
}

int BmpSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    DWORD comp = BI_RGB;
    if (req.format == KIT_FMT_BMP_RLE)
        comp = b->BitsPerPixel == 4 ? BI_RLE4 : BI_RLE8;
    *out = DibBytes(b, true, comp, false);
    if (req.format == KIT_FMT_OS2 || req.format == KIT_FMT_OS2_2)
        return ToOs2(b, req.format, out);
    return KIT_SUCCESS;
}

} // namespace

// The functions behind this entry all pass fileHeader as true, so BMP files need the 14-byte
// header both ways; bare DIBs go through DibInfo, DibLoad and DibBytes directly.
const Codec kBmpCodec = { "BMP", BmpSniff, BmpInfo, BmpLoad, BmpSave, nullptr };

} // namespace glimmora::kit
