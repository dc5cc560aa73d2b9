// platform/imaging/codecs/kit_bilevel.cpp
//
// The black-and-white paint formats: MacPaint, Microsoft Paint and GEM images. Each becomes
// a 1-bit bitmap (index 0 black, 1 white). Their layouts are public and small; no library
// here reads them all (ImageMagick's MacPaint reader garbles run lengths that netpbm writes).
//
//   MacPaint  [MacBinary header 128, "PNTG" at 65] header 512 (version, 38 patterns, pad);
//             720 rows of 72 bytes, PackBits across rows; 1 is black. No signature: read when
//             the caller names it, or behind a MacBinary header.
//   MSP       "DanM" (version 1: raw rows) or "LinS" (version 2: a table of row lengths, then
//             rows of runs: 0 count value, or n and n literal bytes); width, height at 4, 6;
//             header 32 bytes; 1 is white.
//   GEM IMG   big-endian words: version 1, header words (8..), planes 1, pattern bytes 1..8,
//             pixel width and height (microns), width, height; rows of codes: 00 00 FF n
//             (the next row n times), 00 n pattern (n times), 80 n bytes, else a solid run
//             (bit 7 the value, low 7 bits the byte count); 1 is black.
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>

namespace glimmora::kit {
namespace {

constexpr LONG kMacWidth = 576;
constexpr LONG kMacHeight = 720;
constexpr size_t kMacRowBytes = 72;

struct PaintPicture {
    int format = 0;
    LONG width = 0, height = 0;
    LONG xdpi = 0, ydpi = 0;
    const char* compression = "";
};

bool HasMacBinary(const BYTE* d, size_t n)
{
    return n >= 128 && d[0] == 0 && d[1] >= 1 && d[1] <= 63 && std::memcmp(d + 65, "PNTG", 4) == 0;
}

bool IsMsp(const BYTE* d, size_t n)
{
    return n >= 32 && (std::memcmp(d, "DanM", 4) == 0 || std::memcmp(d, "LinS", 4) == 0);
}

bool IsGem(const BYTE* d, size_t n)
{
    ByteReader r { d, n, false };
    return n >= 16 && r.U16(0) == 1 && r.U16(2) >= 8 && r.U16(2) <= 64 && r.U16(4) == 1
        && r.U16(6) >= 1 && r.U16(6) <= 8 && r.U16(12) > 0 && r.U16(14) > 0
        && size_t(r.U16(2)) * 2 <= n;
}

// What the bytes are; a format the caller names counts for MacPaint, which has no signature.
int Identify(const BYTE* d, size_t n, int named, PaintPicture* p)
{
    if (IsMsp(d, n)) {
        ByteReader r { d, n, true };
        p->format = KIT_FMT_MSP;
        p->width = r.U16(4);
        p->height = r.U16(6);
        p->compression = d[0] == 'L' ? "RLE" : "None";
    } else if (IsGem(d, n)) {
        ByteReader r { d, n, false };
        p->format = KIT_FMT_IMG;
        p->width = r.U16(12);
        p->height = r.U16(14);
        if (r.U16(8) > 0 && r.U16(10) > 0) {
            p->xdpi = LONG((25400 + r.U16(8) / 2) / r.U16(8));
            p->ydpi = LONG((25400 + r.U16(10) / 2) / r.U16(10));
        }
        p->compression = "RLE";
    } else if (HasMacBinary(d, n) || (named == KIT_FMT_MAC && n >= 512)) {
        p->format = KIT_FMT_MAC;
        p->width = kMacWidth;
        p->height = kMacHeight;
        p->xdpi = p->ydpi = 72;
        p->compression = "PackBits";
    } else {
        return KIT_ERROR_FILE_FORMAT;
    }
    return p->width > 0 && p->height > 0 ? KIT_SUCCESS : KIT_ERROR_INV_RANGE;
}

bool PaintSniff(const BYTE* d, size_t n)
{
    return IsMsp(d, n) || IsGem(d, n) || HasMacBinary(d, n);
}

int PaintDescribe(LoadRequest& req, KitFileInfo* info)
{
    PaintPicture p;
    const int rc = Identify(req.data, req.size, req.format, &p);
    if (rc != KIT_SUCCESS)
        return rc;
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    info->Format = p.format;
    info->Width = p.width;
    info->Height = p.height;
    info->BitsPerPixel = 1;
    info->Order = KIT_ORDER_BGR;
    info->XResolution = p.xdpi;
    info->YResolution = p.ydpi;
    info->TotalPages = 1;
    info->PageNumber = 1;
    info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, p.compression);
    return KIT_SUCCESS;
}

int PaintInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return PaintDescribe(req, info);
}

// Rows of packed bits, 1 meaning black when blackIsOne; the bitmap stores 0 for black.
class RowSink {
public:
    RowSink(KitBitmap* b, bool blackIsOne)
        : m_b(b)
        , m_invert(blackIsOne)
        , m_rowBytes((size_t(b->Width) + 7) / 8)
    {
    }
    size_t RowBytes() const { return m_rowBytes; }
    bool Full() const { return m_row >= m_b->Height; }
    LONG Row() const { return m_row; }
    void Put(const BYTE* bits)
    {
        if (Full())
            return;
        BYTE* d = RowPtr(m_b, m_row++);
        for (size_t i = 0; i < m_rowBytes; ++i)
            d[i] = m_invert ? BYTE(~bits[i]) : bits[i];
        // Bits past the width stay clear in the last byte.
        const int spare = int(m_rowBytes * 8 - size_t(m_b->Width));
        if (spare > 0)
            d[m_rowBytes - 1] &= BYTE(0xFF << spare);
    }

private:
    KitBitmap* m_b;
    bool m_invert;
    size_t m_rowBytes;
    LONG m_row = 0;
};

int LoadMacPaint(const BYTE* d, size_t n, RowSink& sink)
{
    size_t at = (HasMacBinary(d, n) ? 128 : 0) + 512;
    std::vector<BYTE> stream; // PackBits runs may cross rows: the rows are one stream
    const size_t total = kMacRowBytes * size_t(kMacHeight);
    stream.reserve(total);
    while (stream.size() < total && at < n) {
        const int8_t count = int8_t(d[at++]);
        if (count >= 0) {
            const size_t literal = size_t(count) + 1;
            if (at + literal > n)
                return KIT_ERROR_FILE_READ;
            stream.insert(stream.end(), d + at, d + at + literal);
            at += literal;
        } else if (count != -128) {
            if (at >= n)
                return KIT_ERROR_FILE_READ;
            stream.insert(stream.end(), size_t(1 - count), d[at++]);
        }
    }
    if (stream.size() < total)
        return KIT_ERROR_FILE_READ;
    for (LONG y = 0; y < kMacHeight; ++y)
        sink.Put(stream.data() + size_t(y) * kMacRowBytes);
    return KIT_SUCCESS;
}

int LoadMsp(const BYTE* d, size_t n, RowSink& sink, LONG height)
{
    const size_t rowBytes = sink.RowBytes();
    if (d[0] == 'D') { // version 1: raw rows
        if (32 + rowBytes * size_t(height) > n)
            return KIT_ERROR_FILE_READ;
        for (LONG y = 0; y < height; ++y)
            sink.Put(d + 32 + rowBytes * size_t(y));
        return KIT_SUCCESS;
    }
    ByteReader r { d, n, true };
    size_t at = 32 + 2 * size_t(height);
    if (at > n)
        return KIT_ERROR_FILE_READ;
    std::vector<BYTE> row(rowBytes);
    for (LONG y = 0; y < height; ++y) {
        const size_t length = r.U16(32 + 2 * size_t(y));
        if (at + length > n)
            return KIT_ERROR_FILE_READ;
        const size_t end = at + length;
        size_t k = 0;
        std::fill(row.begin(), row.end(), BYTE(0xFF)); // an empty row is white
        while (at < end && k < rowBytes) {
            const BYTE type = d[at++];
            if (type == 0) {
                if (at + 2 > end)
                    return KIT_ERROR_FILE_READ;
                const size_t count = d[at];
                const BYTE value = d[at + 1];
                at += 2;
                for (size_t i = 0; i < count && k < rowBytes; ++i)
                    row[k++] = value;
            } else {
                if (at + type > end)
                    return KIT_ERROR_FILE_READ;
                for (size_t i = 0; i < type && k < rowBytes; ++i)
                    row[k++] = d[at + i];
                at += type;
            }
        }
        at = end;
        sink.Put(row.data());
    }
    return KIT_SUCCESS;
}

int LoadGem(const BYTE* d, size_t n, RowSink& sink)
{
    ByteReader r { d, n, false };
    const size_t patternBytes = r.U16(6);
    size_t at = size_t(r.U16(2)) * 2;
    const size_t rowBytes = sink.RowBytes();
    std::vector<BYTE> row(rowBytes);
    while (!sink.Full()) {
        size_t repeat = 1;
        size_t k = 0;
        std::fill(row.begin(), row.end(), BYTE(0));
        while (k < rowBytes) {
            if (at >= n)
                return KIT_ERROR_FILE_READ;
            const BYTE code = d[at++];
            if (code == 0) {
                if (at >= n)
                    return KIT_ERROR_FILE_READ;
                const BYTE count = d[at++];
                if (count == 0) { // 00 00 FF n: the row that follows, n times
                    if (at + 2 > n || d[at] != 0xFF)
                        return KIT_ERROR_FILE_FORMAT;
                    repeat = std::max<size_t>(1, d[at + 1]);
                    at += 2;
                    continue;
                }
                if (at + patternBytes > n)
                    return KIT_ERROR_FILE_READ;
                for (size_t i = 0; i < count; ++i)
                    for (size_t p = 0; p < patternBytes && k < rowBytes; ++p)
                        row[k++] = d[at + p];
                at += patternBytes;
            } else if (code == 0x80) {
                if (at >= n)
                    return KIT_ERROR_FILE_READ;
                const size_t count = d[at++];
                if (at + count > n)
                    return KIT_ERROR_FILE_READ;
                for (size_t i = 0; i < count && k < rowBytes; ++i)
                    row[k++] = d[at + i];
                at += count;
            } else {
                const BYTE value = (code & 0x80) ? 0xFF : 0x00;
                for (size_t i = 0; i < size_t(code & 0x7F) && k < rowBytes; ++i)
                    row[k++] = value;
            }
        }
        for (size_t i = 0; i < repeat && !sink.Full(); ++i)
            sink.Put(row.data());
    }
    return KIT_SUCCESS;
}

int PaintLoad(LoadRequest& req, KitBitmap* bitmap)
{
    PaintPicture p;
    int rc = Identify(req.data, req.size, req.info ? req.info->Format : req.format, &p);
    if (rc != KIT_SUCCESS)
        return rc;
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, p.width, p.height, 1, KIT_ORDER_BGR, nullptr,
        KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b.Palette[0] = RGBQUAD { 0, 0, 0, 0 };
    b.Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    b.XResolution = p.xdpi;
    b.YResolution = p.ydpi;
    RowSink sink(&b, p.format != KIT_FMT_MSP);
    if (p.format == KIT_FMT_MAC)
        rc = LoadMacPaint(req.data, req.size, sink);
    else if (p.format == KIT_FMT_MSP)
        rc = LoadMsp(req.data, req.size, sink, p.height);
    else
        rc = LoadGem(req.data, req.size, sink);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

bool IsPaintFormat(int format)
{
    return format == KIT_FMT_MAC || format == KIT_FMT_MSP || format == KIT_FMT_IMG;
}

const Codec kPaintCodec
    = { "Paint", PaintSniff, PaintInfo, PaintLoad, nullptr, nullptr, PaintDescribe };

} // namespace glimmora::kit
