// platform/imaging/internal/kit_internal.h
//
// Shared inside the kit only: stride arithmetic, row addressing by picture row, the canonical
// 32-bit working row (B, G, R, A bytes) every depth converts through and palette matching.
// The codec interface and the byte reader of the file parsers are in codecs/kit_codec.h.
// Nothing here is part of the kit's interface; no folder outside platform/imaging includes it.
#pragma once

#include "platform/imaging/kit.h"

#include <cstdint>
#include <cstring>
#include <map>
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

} // namespace glimmora::kit
