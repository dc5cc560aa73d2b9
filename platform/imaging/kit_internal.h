// platform/imaging/kit_internal.h
//
// Shared inside the kit only: stride arithmetic, row addressing by picture row, the canonical
// 32-bit working row (B, G, R, A bytes) every depth converts through, palette matching, the
// bounded byte reader the file parsers use, and the codec table that kit_file.cpp dispatches
// over. Nothing here is part of the kit's interface.
#pragma once

#include "platform/imaging/kit.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace glimmora::kit {

// Bytes per stored row, or 0 when it would not fit the kit's limits.
size_t StrideFor(LONG width, int bits);
// Largest picture the kit allocates (bytes of pixel data).
constexpr size_t kMaxImageBytes = size_t(1) << 30;
constexpr LONG kMaxSide = 65535 * 4;

// Picture row `row` (0 = top) of an allocated bitmap.
inline BYTE* RowPtr(const KitBitmap* b, LONG row)
{
    LONG stored = (b->ViewPerspective & 2) ? b->Height - 1 - row : row;
    return b->Data + size_t(stored) * size_t(b->BytesPerLine);
}

inline bool IsValidBitmap(const KitBitmap* b)
{
    return b && b->Allocated && b->Data && b->Width > 0 && b->Height > 0
        && b->Size >= size_t(b->BytesPerLine) * size_t(b->Height);
}

bool IsIndexedDepth(int bits);
int RoundDepth(int bits); // 1..32 -> 1, 4, 8, 16, 24, 32; else 0

// One picture row to/from B, G, R, A bytes (n = width pixels). Indexed depths go through
// the palette; 16 bits are 5-5-5; alpha is 255 unless the bitmap carries it.
void RowToBgra(const KitBitmap* b, const BYTE* src, BYTE* bgra);
// Pixels to indices or packed values; indexed depths match against the bitmap's palette.
class PaletteMatcher;
void BgraToRow(const KitBitmap* b, const BYTE* bgra, BYTE* dst, PaletteMatcher* matcher);

// Indices of an indexed row unpacked to one byte per pixel, and back.
void UnpackIndices(const BYTE* src, BYTE* dst, LONG width, int bits);
void PackIndices(const BYTE* src, BYTE* dst, LONG width, int bits);

// Nearest palette entry, remembered per colour.
class PaletteMatcher {
public:
    PaletteMatcher(const RGBQUAD* palette, int count);
    int Match(BYTE b, BYTE g, BYTE r);
    const RGBQUAD* Palette() const { return m_palette; }

private:
    const RGBQUAD* m_palette;
    int m_count;
    std::vector<int16_t> m_cache; // 2^18 entries keyed by 6-6-6 bits, -1 = not yet known
    std::map<uint32_t, int> m_exact;
};

void FillGreyPalette(RGBQUAD* palette, int count);
bool IsGreyRamp(const RGBQUAD* palette, int count); // entry i is grey level i*255/(count-1)

// Swaps the first and third byte of each pixel (24 or 32 bits) in place.
void SwapRedBlue(KitBitmap* b);

// Everything an indexed or 16-bit bitmap holds, as a new 32-bit BGRA bitmap (top-left).
int ToBgraBitmap(const KitBitmap* src, KitBitmap* dst);

// --- Bounded reading of outside bytes --------------------------------------------------------
struct ByteReader {
    const BYTE* data = nullptr;
    size_t size = 0;
    bool little = true;

    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t o) const { return Has(o, 1) ? data[o] : 0; }
    uint16_t U16(size_t o) const
    {
        if (!Has(o, 2))
            return 0;
        return little ? uint16_t(data[o] | data[o + 1] << 8) : uint16_t(data[o] << 8 | data[o + 1]);
    }
    uint32_t U32(size_t o) const
    {
        if (!Has(o, 4))
            return 0;
        return little ? uint32_t(data[o]) | uint32_t(data[o + 1]) << 8 | uint32_t(data[o + 2]) << 16
                | uint32_t(data[o + 3]) << 24
                      : uint32_t(data[o]) << 24 | uint32_t(data[o + 1]) << 16
                | uint32_t(data[o + 2]) << 8 | uint32_t(data[o + 3]);
    }
};

// Little-endian numbers appended to a byte buffer being written.
inline void Put16(std::vector<BYTE>& v, uint32_t x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
inline void Put32(std::vector<BYTE>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(BYTE(x >> (8 * i)));
}

// --- TIFF structures (EXIF blocks and TIFF files) ---------------------------------------------
struct IfdEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    size_t valueOffset = 0; // where the value bytes start (inline or pointed to), checked
    size_t valueBytes = 0;
};
// A TIFF structure in memory (a TIFF file, or the block after "Exif\0\0").
class TiffBlock {
public:
    bool Open(const BYTE* data, size_t size); // header check
    // Offset of IFD `index` (0-based) of the main chain, or 0. Loops and long chains stop.
    uint32_t IfdOffset(int index) const;
    int IfdCount() const;
    bool Find(uint32_t ifd, uint16_t tag, IfdEntry* entry) const;
    // First value of a SHORT/LONG/BYTE entry.
    bool Number(uint32_t ifd, uint16_t tag, uint32_t* value) const;
    // Sub-IFD (EXIF 34665) of an IFD, or 0.
    uint32_t SubIfd(uint32_t ifd, uint16_t tag) const;
    const ByteReader& Reader() const { return m_r; }

private:
    ByteReader m_r;
};
size_t TiffTypeSize(uint16_t type);

// The "Exif\0\0" block of a JPEG (APP1), or empty.
bool FindJpegExif(const BYTE* data, size_t size, const BYTE** exif, size_t* exifSize);
// First COM segment of a JPEG.
bool FindJpegComment(const BYTE* data, size_t size, const BYTE** text, size_t* textSize);
// The embedded thumbnail of an EXIF block (IFD1, tags 513/514), bounds checked.
bool FindExifStamp(const BYTE* exif, size_t exifSize, const BYTE** jpeg, size_t* jpegSize);
int OrientationOfTiffBlock(const TiffBlock& block, uint32_t ifd);

// --- Comments ---------------------------------------------------------------------------------
struct CommentRow {
    int number;
    uint16_t tag; // TIFF/EXIF tag
    bool exifIfd; // lives in the EXIF sub-IFD
    uint16_t type; // 2 ASCII or 7 UNDEFINED
    const char* pngKey;
};
const CommentRow* FindCommentRow(int number);
const std::vector<CommentRow>& CommentRows();
// The calling thread's comments set for the next saves.
const std::map<int, std::vector<BYTE>>& PendingComments();
// Bytes of an "Exif\0\0" APP1 payload holding the given comments and resolution (no
// orientation); empty when there is nothing to write.
std::vector<BYTE> BuildExifBlock(const std::map<int, std::vector<BYTE>>& comments, LONG xdpi,
    LONG ydpi, const std::vector<BYTE>& stamp = {});

// --- Codecs -----------------------------------------------------------------------------------
struct LoadRequest {
    const BYTE* data = nullptr;
    size_t size = 0;
    int page = 1; // 1-based
    LONG wantedWidth = 0;
    LONG wantedHeight = 0;
    int bits = 0; // wanted depth, 0 native (decoders may honour it)
    int order = KIT_ORDER_BGR; // wanted order for 24/32 bits (decoders may honour it)
    KitLoadCallback callback = nullptr;
    void* userData = nullptr;
    KitFileInfo* info = nullptr; // filled by the codec's Info before the load
};

// Reports a band of freshly decoded rows to the caller's callback; KIT_SUCCESS to go on.
int ReportRows(LoadRequest& req, KitBitmap* bitmap, LONG row, LONG lines);

struct SaveRequest {
    int format = 0;
    int quality = 85; // 1..100
    int passes = 0;
    std::map<int, std::vector<BYTE>> comments;
    std::vector<BYTE>* existing = nullptr; // multi-page: the file so far (append/insert/replace)
    DWORD flags = 0;
    int page = 0;
    std::vector<BYTE> stamp; // JPEG bytes of the stamp to embed, or empty
};

struct Codec {
    const char* name;
    bool (*sniff)(const BYTE* data, size_t size);
    int (*info)(const BYTE* data, size_t size, int page, KitFileInfo* info);
    int (*load)(LoadRequest& req, KitBitmap* bitmap); // native depth
    // Encodes a bitmap already at a depth the codec takes (see depths); nullptr: not written.
    int (*save)(const KitBitmap* bitmap, const SaveRequest& req, std::vector<BYTE>* out);
    int (*readComment)(const BYTE* data, size_t size, int page, int number, std::string* text);
};

extern const Codec kBmpCodec;
extern const Codec kIcoCodec;
extern const Codec kPcxCodec;
extern const Codec kTgaCodec;
extern const Codec kPnmCodec;
extern const Codec kJpegCodec;
extern const Codec kPngCodec;
extern const Codec kTiffCodec;

// Helpers codecs share.
void SetCompression(KitFileInfo* info, const char* text);
void FinishInfo(KitFileInfo* info); // BytesPerLine, SizeMem from size and depth
int DibInfo(const BYTE* data, size_t size, KitFileInfo* info, bool fileHeader);
int DibLoad(const BYTE* data, size_t size, KitBitmap* bitmap, bool fileHeader, bool iconHalf);
std::vector<BYTE> DibBytes(
    const KitBitmap* bitmap, bool fileHeader, DWORD compression, bool iconMask);
int ApplyOrientation(KitBitmap* bitmap, int orientation);
LONG DpiFromMetres(LONG perMetre);
LONG MetresFromDpi(LONG dpi);

} // namespace glimmora::kit
