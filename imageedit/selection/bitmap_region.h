// imageedit/selection/bitmap_region.h
//
// CBitmapRegion: the region of a kit bitmap that an image function acts on, one byte per
// pixel (non-zero: inside), and the rasterisers of the selection shapes. The imaging kit
// keeps no region of its own, so the selection is turned into this mask for one Execute and
// dropped afterwards: a bitmap never carries a region between calls.
//
// Combine codes (what the shapes' modes map to) and their effect on the region R with the
// shape S; a bitmap without a region counts as an empty R:
//   BRC_AND 0: R and S    BRC_SET 1: S          BRC_SHAPE_ONLY 2: S without R
//   BRC_REGION_ONLY 3: R without S              BRC_OR 4: R or S
//   BRC_XOR 5: R xor S    BRC_SET_NOT 6: everything outside S
#pragma once

#include "platform/imaging/kit_bitmap.h"

#include <vector>

enum BitmapRegionCombine {
    BRC_AND = 0,
    BRC_SET = 1,
    BRC_SHAPE_ONLY = 2,
    BRC_REGION_ONLY = 3,
    BRC_OR = 4,
    BRC_XOR = 5,
    BRC_SET_NOT = 6,
};

constexpr DWORD POLYGON_ALTERNATE = 1;
constexpr DWORD POLYGON_WINDING = 2;

class CBitmapRegion {
public:
    using Mask = std::vector<BYTE>;

    CBitmapRegion() = default;

    // Combines a shape mask made for bitmap (same size) into the region; false for a bitmap
    // of another size than the region already has, or an invalid bitmap.
    bool Combine(const KitBitmap* bitmap, const Mask& shape, int code);
    // The bitmap then has no region at all (functions act on the whole picture).
    void Free();
    bool HasRegion() const { return m_present; }
    bool Contains(LONG x, LONG y) const
    {
        return m_mask[size_t(y) * size_t(m_width) + size_t(x)] != 0;
    }
    // The smallest rectangle holding every pixel of the region; false when it holds none.
    bool GetBounds(RECT* pRect) const;

    // Shape masks for a bitmap: each pixel whose centre lies inside the shape (rectangles are
    // half-open, right and bottom outside). Empty masks for an invalid bitmap.
    static Mask RectangleMask(const KitBitmap* bitmap, const RECT& rect);
    static Mask EllipseMask(const KitBitmap* bitmap, const RECT& rect);
    static Mask RoundRectangleMask(
        const KitBitmap* bitmap, const RECT& rect, LONG cornerWidth, LONG cornerHeight);
    static Mask PolygonMask(
        const KitBitmap* bitmap, const POINT* points, DWORD count, DWORD fillMode);
    static Mask ColorMask(const KitBitmap* bitmap, COLORREF color);

    // Puts back every pixel outside the region from before, a copy of the bitmap taken before
    // the function ran (same size and depth). False, changing nothing, when the two do not
    // match or an indexed bitmap's palette changed (its pixels could not keep their colours).
    bool RestoreOutside(KitBitmap* bitmap, const KitBitmap& before) const;

private:
    bool m_present = false;
    LONG m_width = 0;
    LONG m_height = 0;
    Mask m_mask; // m_width * m_height bytes while m_present
};
