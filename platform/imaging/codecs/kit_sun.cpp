// platform/imaging/codecs/kit_sun.cpp
//
// Sun raster pictures. The header's own size of the pixel data is not believed (old files
// leave it 0, damaged ones say 4 GB): what is read is bounded by the picture's width and
// height, and the file ends a read that runs short. Pictures come out as the kit's 1-bit,
// 8-bit (colour map or grey levels) or 24-bit bitmaps.
//
//   0 magic 59 A6 6A 95 | 4 width | 8 height | 12 depth (1, 8, 24, 32) | 16 length (ignored)
//   20 type (0 old, 1 standard, 2 byte-encoded, 3 RGB) | 24 map type (0 none, 1 RGB, 2 raw)
//   28 map length: big-endian words. Then the map (map length bytes; an RGB map is all its
//   reds, then all greens, then all blues), then the rows, each padded to 16 bits.
//   1 bit: 1 black without a map. 8 bits: indices, grey levels without a map. 24 bits:
//   B, G, R (type 3: R, G, B). 32 bits: a pad byte, then as 24.
//   Byte encoding codes the whole stream of padded rows: 80 00 is one byte 80, 80 n v is n + 1
//   bytes v, any other byte stands for itself; runs cross rows.
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>

namespace glimmora::kit {
namespace {

constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kSunMagic = 0x59A66A95;

enum SunType : uint32_t { kOld = 0, kStandard = 1, kByteEncoded = 2, kRgb = 3 };
enum SunMap : uint32_t { kNoMap = 0, kRgbMap = 1, kRawMap = 2 };

struct SunHeader {
    LONG width = 0, height = 0;
    int depth = 0;
    uint32_t type = 0;
    uint32_t mapType = 0;
    size_t mapBytes = 0;
    size_t rowBytes = 0; // stored, with its padding
    size_t pixelsAt = 0; // where the rows start
};

bool SunSniff(const BYTE* d, size_t n)
{
    return n >= kHeaderBytes && ByteReader { d, n, false }.U32(0) == kSunMagic;
}

int ParseHeader(const BYTE* d, size_t n, SunHeader* h)
{
    if (!SunSniff(d, n))
        return KIT_ERROR_FILE_FORMAT;
    const ByteReader r { d, n, false };
    const uint32_t width = r.U32(4), height = r.U32(8), depth = r.U32(12);
    h->type = r.U32(20);
    h->mapType = r.U32(24);
    const uint32_t mapBytes = r.U32(28);
    if (width == 0 || height == 0 || width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide))
        return KIT_ERROR_INV_RANGE;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return KIT_ERROR_IMAGE_TYPE;
    // TIFF and IFF inside a raster file, and experimental types, are not pictures of its own.
    if (h->type > kRgb)
        return KIT_ERROR_IMAGE_TYPE;
    if (h->mapType > kRawMap)
        return KIT_ERROR_FILE_FORMAT;
    if (mapBytes > n - kHeaderBytes)
        return KIT_ERROR_FILE_READ;
    if (h->mapType == kRgbMap && (mapBytes % 3 != 0 || mapBytes > 3 * 256))
        return KIT_ERROR_FILE_FORMAT;
    h->width = LONG(width);
    h->height = LONG(height);
    h->depth = int(depth);
    h->mapBytes = mapBytes;
    h->pixelsAt = kHeaderBytes + mapBytes;
    const size_t bits = size_t(width) * size_t(depth);
    h->rowBytes = ((bits + 15) / 16) * 2;
    return KIT_SUCCESS;
}

// 1 and 8 bits keep their indices; 24 and 32 become 24-bit colour.
int OutBits(const SunHeader& h)
{
    return h.depth <= 8 ? h.depth : 24;
}

bool HasColourMap(const SunHeader& h)
{
    return h.mapType == kRgbMap && h.mapBytes > 0 && h.depth <= 8;
}

int SunInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    SunHeader h;
    const int rc = ParseHeader(d, n, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    info->Format = KIT_FMT_RAS;
    info->Width = h.width;
    info->Height = h.height;
    info->BitsPerPixel = OutBits(h);
    info->Order = KIT_ORDER_BGR;
    info->TotalPages = 1;
    info->PageNumber = 1;
    if (h.depth <= 8 && !HasColourMap(h))
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, h.type == kByteEncoded ? "RLE" : "None");
    return KIT_SUCCESS;
}

// The stored rows one at a time, plain or byte-encoded, never past the data.
class RowSource {
public:
    RowSource(const BYTE* d, size_t n, size_t at, bool encoded)
        : m_d(d)
        , m_n(n)
        , m_at(at)
        , m_encoded(encoded)
    {
    }

    // The next `count` bytes into out; false when the data ends first.
    bool Read(BYTE* out, size_t count)
    {
        if (!m_encoded) {
            if (m_at > m_n || count > m_n - m_at)
                return false;
            std::memcpy(out, m_d + m_at, count);
            m_at += count;
            return true;
        }
        size_t k = 0;
        while (k < count) {
            if (m_repeat > 0) {
                const size_t take = std::min(m_repeat, count - k);
                std::memset(out + k, m_value, take);
                k += take;
                m_repeat -= take;
                continue;
            }
            if (m_at >= m_n)
                return false;
            const BYTE c = m_d[m_at++];
            if (c != 0x80) {
                out[k++] = c;
                continue;
            }
            if (m_at >= m_n)
                return false;
            const BYTE length = m_d[m_at++];
            if (length == 0) {
                out[k++] = 0x80;
                continue;
            }
            if (m_at >= m_n)
                return false;
            m_value = m_d[m_at++];
            m_repeat = size_t(length) + 1;
        }
        return true;
    }

    // Bytes left to read, and the most rows' bytes they could give.
    uint64_t MostBytes() const
    {
        const uint64_t left = m_at < m_n ? m_n - m_at : 0;
        return m_encoded ? left / 3 * 256 + left % 3 : left;
    }

private:
    const BYTE* m_d;
    size_t m_n;
    size_t m_at;
    bool m_encoded;
    size_t m_repeat = 0; // bytes of m_value still to give
    BYTE m_value = 0;
};

void SetPalette(const SunHeader& h, const BYTE* d, KitBitmap* b)
{
    if (HasColourMap(h)) {
        const size_t entries = h.mapBytes / 3;
        const BYTE* map = d + kHeaderBytes;
        // Indices past the map are black.
        const size_t colours = size_t(1) << h.depth;
        for (size_t i = 0; i < colours; ++i)
            b->Palette[i] = i < entries
                ? RGBQUAD { map[2 * entries + i], map[entries + i], map[i], 0 }
                : RGBQUAD { 0, 0, 0, 0 };
    } else if (h.depth == 8) {
        FillGreyPalette(b->Palette, 256);
    } else if (h.depth == 1) {
        // The stored bits are turned over below: index 0 black, 1 white, as every bilevel
        // bitmap of the kit.
        b->Palette[0] = RGBQUAD { 0, 0, 0, 0 };
        b->Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    }
}

void StoreRow(const SunHeader& h, const BYTE* from, BYTE* to)
{
    const size_t w = size_t(h.width);
    if (h.depth == 1) {
        const size_t packed = (w + 7) / 8;
        const bool invert = !HasColourMap(h);
        for (size_t i = 0; i < packed; ++i)
            to[i] = invert ? BYTE(~from[i]) : from[i];
    } else if (h.depth == 8) {
        std::memcpy(to, from, w);
    } else {
        const size_t step = h.depth == 32 ? 4 : 3;
        const size_t skip = h.depth == 32 ? 1 : 0;
        const bool rgb = h.type == kRgb;
        for (size_t x = 0; x < w; ++x) {
            const BYTE* p = from + x * step + skip;
            to[3 * x] = rgb ? p[2] : p[0];
            to[3 * x + 1] = p[1];
            to[3 * x + 2] = rgb ? p[0] : p[2];
        }
    }
}

int SunLoad(LoadRequest& req, KitBitmap* bitmap)
{
    SunHeader h;
    int rc = ParseHeader(req.data, req.size, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    RowSource source(req.data, req.size, h.pixelsAt, h.type == kByteEncoded);
    // Data too short for the rows it claims is refused before the picture is allocated: the
    // padding of the last row may be missing.
    const uint64_t needed = uint64_t(h.rowBytes) * uint64_t(h.height) - 1;
    if (source.MostBytes() < needed)
        return KIT_ERROR_FILE_READ;
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, h.width, h.height, OutBits(h), KIT_ORDER_BGR,
        nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    SetPalette(h, req.data, &b);
    std::vector<BYTE> row(h.rowBytes);
    const size_t pixelBytes = (size_t(h.width) * size_t(h.depth) + 7) / 8;
    for (LONG y = 0; y < h.height && rc == KIT_SUCCESS; ++y) {
        const bool last = y == h.height - 1;
        if (!source.Read(row.data(), last ? pixelBytes : h.rowBytes))
            rc = KIT_ERROR_FILE_READ;
        else
            StoreRow(h, row.data(), RowPtr(&b, y));
    }
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

const Codec kSunCodec = { "Sun raster", SunSniff, SunInfo, SunLoad, nullptr, nullptr };

} // namespace glimmora::kit
