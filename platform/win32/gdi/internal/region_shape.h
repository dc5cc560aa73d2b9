// platform/win32/gdi/internal/region_shape.h
//
// The shape behind a region handle: horizontal bands, top to bottom, each a sorted list of
// disjoint spans. Bands never overlap, no band is empty, two touching bands never have the
// same spans and two spans of a band never touch, so every set of pixels has exactly one
// shape and equal sets compare equal. Private to the layer.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <vector>

namespace glimmora::gdi {

class RegionShape {
public:
    struct Band {
        LONG top;
        LONG bottom;
        std::vector<LONG> xs; // left0, right0, left1, right1, ... ; rights excluded
        bool operator==(const Band&) const = default;
    };
    enum class Op { And, Or, Xor, Diff };

    RegionShape() = default;
    static RegionShape FromRect(LONG left, LONG top, LONG right, LONG bottom);
    // One row of spans per pixel row from top down (pairs as in Band::xs, any order of
    // pairs, overlaps allowed); normalised into bands.
    static RegionShape FromRows(LONG top, const std::vector<std::vector<LONG>>& rows);

    static RegionShape Combine(const RegionShape& a, const RegionShape& b, Op op);

    bool Empty() const { return m_bands.empty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    RECT Box() const;
    bool Contains(LONG x, LONG y) const;
    bool Intersects(const RECT& r) const;
    void Offset(LONG dx, LONG dy);
    // The region as rectangles, band by band (fills walk these).
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return m_bands; }
    bool operator==(const RegionShape&) const = default;

private:
    void Append(LONG top, LONG bottom, std::vector<LONG> xs);
    std::vector<Band> m_bands;
};

// Coordinates beyond this are clamped: far outside any surface, and sums of two stay in range.
constexpr LONG kRegionCoordinateLimit = 1 << 27;

// Shapes held row by row (region.cpp); false, and nothing made, for one too tall to hold.
bool EllipseShape(LONG left, LONG top, LONG right, LONG bottom, RegionShape* out);
bool RoundRectShape(
    LONG left, LONG top, LONG right, LONG bottom, LONG width, LONG height, RegionShape* out);
bool PolygonShape(const POINT* points, int count, int mode, RegionShape* out);
// Several polygons (counts[k] points each, one after another) filled as one by the mode.
bool PolyPolygonShape(
    const POINT* points, const int* counts, int polygons, int mode, RegionShape* out);
// The pixels of the shape within w across and h down of its outside.
RegionShape FrameOf(const RegionShape& shape, LONG w, LONG h);

} // namespace glimmora::gdi
