// platform/imaging/codecs/kit_tga.cpp
//
// Truevision TGA: colour-mapped, true-colour and grey pictures (grey with alpha too: 16-bit
// pixels of a grey and an alpha byte, as PIL writes its "LA" pictures), plain or run-length
// coded. TGA has no magic number, so the sniffer checks the header for consistency and runs
// last.
//
//   0 id length | 1 colour map type | 2 image type (1, 2, 3, 9, 10, 11) | 3 map first:2
//   length:2 entry bits:1 | 8 x, y origin | 12 width:2 height:2 | 16 pixel bits |
//   17 descriptor (bits 0-3 alpha bits, bit 4 right-to-left, bit 5 top-to-bottom)
#include "platform/imaging/codecs/kit_codec.h"

namespace glimmora::kit {
namespace {

// Header values widened to int, so that the sniffer, the information and the loader all judge a
// file by the same numbers. The x and y origin is not kept.
struct TgaHeader {
    int idLength, mapType, type, mapFirst, mapLength, mapBits;
    LONG width, height;
    int bits, descriptor;
};

// Accepts just the combinations TgaLoad can decode, since TgaSniff has nothing else to go by. Only
// the 18 header bytes are examined; a cut map or cut pixels come to light in TgaLoad.
int KitTgaParseHeader(const BYTE* d, size_t n, TgaHeader* h)
{
    ByteReader r { d, n, true };
    if (!r.Has(0, 18))
        return KIT_ERROR_FILE_FORMAT;
    h->idLength = d[0];
    h->mapType = d[1];
    h->type = d[2];
    h->mapFirst = r.U16(3);
    h->mapLength = r.U16(5);
    h->mapBits = d[7];
    h->width = r.U16(12);
    h->height = r.U16(14);
    h->bits = d[16];
    h->descriptor = d[17];
    if (h->mapType > 1 || h->width == 0 || h->height == 0 || (h->descriptor & 0xC0))
        return KIT_ERROR_FILE_FORMAT;
    int base = h->type & 7;
    // Bit 3 marks run-length coding, so 11 becomes 3 and passes. The test takes the whole byte
    // without that bit, because base alone would let a type of 17 through as 1.
    if ((h->type & ~8) < 1 || (h->type & ~8) > 3)
        return KIT_ERROR_FILE_FORMAT;
    // Indexes are one byte wide and the bitmap's palette is filled up to entry 255, hence the
    // limits on pixel size and map length.
    if (base == 1
        && (h->mapType != 1 || h->bits != 8 || h->mapLength == 0 || h->mapLength > 256
            || (h->mapBits != 15 && h->mapBits != 16 && h->mapBits != 24 && h->mapBits != 32)))
        return KIT_ERROR_FILE_FORMAT;
    if (base == 2 && h->bits != 15 && h->bits != 16 && h->bits != 24 && h->bits != 32)
        return KIT_ERROR_FILE_FORMAT;
    if (base == 3 && h->bits != 8 && h->bits != 16)
        return KIT_ERROR_FILE_FORMAT;
    // A true-colour or grey file may carry a map too. TgaLoad has to step over it and divides by
    // its entry size, so a size of 0 must not get past here.
    if (h->mapType == 1 && h->mapBits != 15 && h->mapBits != 16 && h->mapBits != 24
        && h->mapBits != 32)
        return KIT_ERROR_FILE_FORMAT;
    return KIT_SUCCESS;
}

bool IsGreyAlpha(const TgaHeader& h)
{
    return (h.type & 7) == 3 && h.bits == 16;
}

// Grey with alpha has no depth of its own in a bitmap: it becomes 32-bit colour with alpha.
int KitTgaOutBits(const TgaHeader& h)
{
    if (IsGreyAlpha(h))
        return 32;
    if ((h.type & 7) != 2)
        return 8;
    return h.bits == 15 ? 16 : h.bits;
}

// The alpha bit count in the descriptor is not consulted. The top bit of a 16-bit colour pixel
// does not count as alpha either; TgaLoad clears it.
bool HasAlpha(const TgaHeader& h)
{
    return h.bits == 32 || IsGreyAlpha(h);
}

bool TgaSniff(const BYTE* d, size_t n)
{
    TgaHeader h;
    return KitTgaParseHeader(d, n, &h) == KIT_SUCCESS;
}

// Flags are added to what info already holds, so the caller has to start with a zeroed structure.
// Depth and perspective follow the same rules as in TgaLoad and must be changed together with
// them.
int TgaInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    TgaHeader h;
    int rc = KitTgaParseHeader(d, n, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_TGA;
    info->Width = h.width;
    info->Height = h.height;
    info->BitsPerPixel = KitTgaOutBits(h);
    info->Order = KIT_ORDER_BGR;
    info->ViewPerspective = (h.descriptor & 0x20) ? KIT_VIEW_TOP_LEFT : KIT_VIEW_BOTTOM_LEFT;
    if ((h.type & 7) == 3 && !IsGreyAlpha(h))
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    if (HasAlpha(h))
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    SetCompression(info, (h.type & 8) ? "RLE" : "None");
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

// Five-bit channels are widened by repeating their top bits, so that the full range is reached: 31
// gives 248 + 7 = 255 and 16 gives 128 + 4 = 132. Larger entries are already in blue, green, red
// order; a fourth byte is ignored.
void MapEntry(const BYTE* p, int bits, RGBQUAD* q)
{
    if (bits <= 16) {
        unsigned v = unsigned(p[0] | p[1] << 8);
        unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
        *q = RGBQUAD { BYTE(b << 3 | b >> 2), BYTE(g << 3 | g >> 2), BYTE(r << 3 | r >> 2), 0 };
    } else {
        *q = RGBQUAD { p[0], p[1], p[2], 0 };
    }
}

// Decodes into a local bitmap that every failure after its creation frees. The position moves over
// id, colour map and pixels in that order.
int TgaLoad(LoadRequest& req, KitBitmap* bitmap)
{
    TgaHeader h;
    int rc = KitTgaParseHeader(req.data, req.size, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    const BYTE* d = req.data;
    const size_t n = req.size;
    size_t pos = 18 + size_t(h.idLength);
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, h.width, h.height, KitTgaOutBits(h),
        KIT_ORDER_BGR, nullptr, (h.descriptor & 0x20) ? KIT_VIEW_TOP_LEFT : KIT_VIEW_BOTTOM_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    if (h.mapType == 1) {
        const size_t entry = size_t((h.mapBits + 7) / 8);
        // The position is compared first, because n - pos is unsigned and would wrap round if the
        // id ran past the end.
        if (pos > n || (n - pos) / entry < size_t(h.mapLength)) {
            KitFreeBitmap(&b);
            return KIT_ERROR_FILE_READ;
        }
        if ((h.type & 7) == 1)
            for (int i = 0; i < h.mapLength && h.mapFirst + i < 256; ++i)
                MapEntry(d + pos + size_t(i) * entry, h.mapBits, &b.Palette[h.mapFirst + i]);
        // The whole map is skipped, even entries that fell beyond index 255 or a map the picture
        // does not use.
        pos += entry * size_t(h.mapLength);
    }
    b.HasAlpha = HasAlpha(h);
    const size_t px = size_t((h.bits + 7) / 8);
    const size_t rowBytes = size_t(h.width) * px;
    const size_t total = rowBytes * size_t(h.height);
    std::vector<BYTE> pixels;
    if (h.type & 8) {
        pixels.resize(total);
        size_t o = 0;
        // The picture is treated as one run of bytes, so packets may cross row ends. A packet
        // holds 1 to 128 pixels: 0x83 repeats one pixel four times, 0x03 is followed by four
        // stored ones. Output is clipped at total, while pos still moves past the full packet.
        while (o < total) {
            if (pos >= n) {
                KitFreeBitmap(&b);
                return KIT_ERROR_FILE_READ;
            }
            BYTE c = d[pos++];
            size_t count = size_t(c & 0x7F) + 1;
            size_t bytes = std::min(count * px, total - o);
            if (c & 0x80) {
                if (pos + px > n) {
                    KitFreeBitmap(&b);
                    return KIT_ERROR_FILE_READ;
                }
                for (size_t k = 0; k < bytes; ++k)
                    pixels[o + k] = d[pos + k % px];
                pos += px;
            } else {
                if (pos > n || n - pos < count * px) {
                    KitFreeBitmap(&b);
                    return KIT_ERROR_FILE_READ;
                }
                std::memcpy(&pixels[o], d + pos, bytes);
                pos += count * px;
            }
            o += bytes;
        }
    } else {
        if (pos > n || n - pos < total) {
            KitFreeBitmap(&b);
            return KIT_ERROR_FILE_READ;
        }
        pixels.assign(d + pos, d + pos + total);
    }
    // Stored rows in file order; the perspective says which is the top.
    for (LONG y = 0; y < h.height; ++y) {
        BYTE* dst = b.Data + size_t(y) * size_t(b.BytesPerLine);
        const BYTE* src = &pixels[size_t(y) * rowBytes];
        if (IsGreyAlpha(h)) {
            for (LONG x = 0; x < h.width; ++x) {
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[2 * x];
                dst[4 * x + 3] = src[2 * x + 1];
            }
        } else if (h.bits == 15 || h.bits == 16) {
            for (LONG x = 0; x < h.width; ++x) {
                dst[2 * x] = src[2 * x];
                // The top bit is not part of the 5-5-5 colour.
                dst[2 * x + 1] = src[2 * x + 1] & 0x7F;
            }
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    }
    if (h.descriptor & 0x10)
        KitReverseBitmap(&b);
    return FinishWholeLoad(req, &b, KIT_SUCCESS, bitmap);
}

int TgaSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    const int bits = b->BitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return KIT_ERROR_BITS_PER_PIXEL;
    // A palette that is a plain grey ramp needs no map, so the picture goes out as type 3.
    const bool grey = bits == 8 && IsGreyRamp(b->Palette, 256);
    out->assign(18, 0);
    BYTE* h = out->data();
    h[1] = bits == 8 && !grey ? 1 : 0;
    h[2] = bits == 8 ? (grey ? 3 : 1) : 2;
    if (h[1]) {
        h[5] = 0; // 256 entries
        h[6] = 1;
        h[7] = 24;
    }
    h[12] = BYTE(b->Width);
    h[13] = BYTE(b->Width >> 8);
    h[14] = BYTE(b->Height);
    h[15] = BYTE(b->Height >> 8);
    h[16] = BYTE(bits);
    // Rows are written from RowPtr(b, 0) onwards, hence the top-to-bottom bit. The low bits give
    // the alpha depth.
    h[17] = BYTE(0x20 | (bits == 32 ? 8 : bits == 16 ? 1 : 0));
    if (bits == 8 && !grey)
        for (int i = 0; i < 256; ++i) {
            out->push_back(b->Palette[i].rgbBlue);
            out->push_back(b->Palette[i].rgbGreen);
            out->push_back(b->Palette[i].rgbRed);
        }
    const size_t rowBytes = size_t(b->Width) * size_t(bits / 8);
    for (LONG y = 0; y < b->Height; ++y) {
        const BYTE* s = RowPtr(b, y);
        size_t at = out->size();
        out->insert(out->end(), s, s + rowBytes);
        if (bits >= 24 && b->Order == KIT_ORDER_RGB)
            for (LONG x = 0; x < b->Width; ++x)
                std::swap((*out)[at + size_t(x) * size_t(bits / 8)],
                    (*out)[at + size_t(x) * size_t(bits / 8) + 2]);
        // Without alpha the fourth byte has no meaning; 255 makes the picture opaque for readers
        // that use it.
        if (bits == 32 && !b->HasAlpha)
            for (LONG x = 0; x < b->Width; ++x)
                (*out)[at + size_t(x) * 4 + 3] = 255;
    }
    (void)req;
    return KIT_SUCCESS;
}

} // namespace

const Codec kTgaCodec = { "TGA", TgaSniff, TgaInfo, TgaLoad, TgaSave, nullptr };

} // namespace glimmora::kit
