// platform/win32/gdi/internal/region_shape.cpp
//
// Band arithmetic for regions: building from rows, the four boolean operations by a sweep
// over the union of both shapes' band edges, and the queries.
#include "platform/win32/gdi/internal/region_shape.h"

#include "platform/win32/gdi/device_context.h"

#include <algorithm>

namespace glimmora::gdi {

namespace {

// Builds shapes of horizontal bands from rectangles or pixel rows, combines two of them, moves
// them and answers queries. NormaliseSpans makes raw pairs sorted and disjoint, and
// RegionShape::Append, called from the top down, stores the bands and joins those that continue
// one another. Combine cuts both operands into slabs at their band edges and lets CombineSpans
// settle each slab. The queries rely on this sorted form for their searches, so code that writes
// m_bands has to keep it.
LONG Clamp(LONG v)
{
    return std::clamp(v, -kRegionCoordinateLimit, kRegionCoordinateLimit);
}

bool Apply(RegionShape::Op op, bool a, bool b)
{
    switch (op) {
    case RegionShape::Op::And:
        return a && b;
    case RegionShape::Op::Or:
        return a || b;
    case RegionShape::Op::Xor:
        return a != b;
    case RegionShape::Op::Diff:
        return a && !b;
    }
    return false;
}

// Two normalised span lists combined into a normalised one. A point's membership of a list
// is the parity of the span edges at or left of it.
std::vector<LONG> CombineSpans(
    const std::vector<LONG>& a, const std::vector<LONG>& b, RegionShape::Op op)
{
    // Between two neighbouring edges of the merged list, membership of a and of b cannot change,
    // so one test settles each interval. Xor of {0,10} and {5,15} gives edges 0, 5, 10, 15: 0-5 is
    // in a only and kept, 5-10 is in both and dropped, 10-15 is in b only and kept.
    std::vector<LONG> edges;
    edges.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(edges));
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<LONG> out;
    size_t ia = 0;
    size_t ib = 0;
    // Written as k + 1 < size so that an empty edge list does not wrap round below zero.
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        LONG x = edges[k];
        // ia and ib count the edges at or left of x; an odd count means x is inside a span. Since
        // x only grows, neither index has to go back.
        while (ia < a.size() && a[ia] <= x)
            ++ia;
        while (ib < b.size() && b[ib] <= x)
            ++ib;
        if (!Apply(op, (ia & 1) != 0, (ib & 1) != 0))
            continue;
        // An interval that starts where the last one ended extends it, so no two spans of the
        // result touch.
        if (!out.empty() && out.back() == x)
            out.back() = edges[k + 1];
        else {
            out.push_back(x);
            out.push_back(edges[k + 1]);
        }
    }
    return out;
}

// Any list of pairs made disjoint, sorted and merged where they touch.
std::vector<LONG> NormaliseSpans(const std::vector<LONG>& pairs)
{
    std::vector<std::pair<LONG, LONG>> spans;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        LONG l = Clamp(pairs[i]);
        LONG r = Clamp(pairs[i + 1]);
        // Pairs that are empty or reversed, or that clamping has flattened, are dropped here.
        if (l < r)
            spans.emplace_back(l, r);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<LONG> out;
    for (const auto& [l, r] : spans) {
        // With lefts in order, only the last span can meet the next one. (0,5) and (5,9) become
        // 0-9, as touching counts; the max keeps 10 when (2,4) follows (0,10).
        if (!out.empty() && l <= out.back())
            out.back() = std::max(out.back(), r);
        else {
            out.push_back(l);
            out.push_back(r);
        }
    }
    return out;
}

// The spans of the band covering row y at or after index i, advancing i; null for none.
const std::vector<LONG>* SpansAt(const std::vector<RegionShape::Band>& bands, size_t& i, LONG y)
{
    // Bands passed here are never looked at again, so calls sharing one i must come with y that
    // does not decrease.
    while (i < bands.size() && bands[i].bottom <= y)
        ++i;
    // The band at i ends below y but may also start below it; y then lies in a gap between bands.
    if (i < bands.size() && bands[i].top <= y)
        return &bands[i].xs;
    return nullptr;
}

} // namespace

void RegionShape::Append(LONG top, LONG bottom, std::vector<LONG> xs)
{
    // Bands must arrive from top to bottom with spans already normalised; this method checks
    // neither. Empty ones are dropped, which keeps the rule that no stored band is empty.
    if (xs.empty() || bottom <= top)
        return;
    // Equal spans directly below the last band only lengthen it, so ten identical pixel rows end
    // up as one band and equal sets keep one form.
    if (!m_bands.empty() && m_bands.back().bottom == top && m_bands.back().xs == xs) {
        m_bands.back().bottom = bottom;
        return;
    }
    m_bands.push_back(Band { top, bottom, std::move(xs) });
}

RegionShape RegionShape::FromRect(LONG left, LONG top, LONG right, LONG bottom)
{
    RegionShape shape;
    left = Clamp(left);
    right = Clamp(right);
    top = Clamp(top);
    bottom = Clamp(bottom);
    // Corners may come in either order. A zero width is stopped below, a zero height by Append,
    // and both give an empty shape.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (left < right)
        shape.Append(top, bottom, { left, right });
    return shape;
}

RegionShape RegionShape::FromRows(LONG top, const std::vector<std::vector<LONG>>& rows)
{
    RegionShape shape;
    top = Clamp(top);
    LONG y = top;
    for (const auto& row : rows) {
        if (y >= kRegionCoordinateLimit)
            break;
        // An empty row adds no band, but y still moves on, which leaves a gap of one pixel row.
        shape.Append(y, y + 1, NormaliseSpans(row));
        ++y;
    }
    return shape;
}

RegionShape RegionShape::Combine(const RegionShape& a, const RegionShape& b, Op op)
{
    // Every top and bottom of both shapes becomes a cut, so within one slab neither operand
    // changes. Bands 0-10 and 5-15 give the slabs 0-5, 5-10 and 10-15.
    std::vector<LONG> ys;
    for (const auto* shape : { &a, &b })
        for (const Band& band : shape->m_bands) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Stands for an operand with no band in the slab; all of its points count as outside.
    static const std::vector<LONG> none;
    RegionShape out;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const auto* sa = SpansAt(a.m_bands, ia, ys[k]);
        const auto* sb = SpansAt(b.m_bands, ib, ys[k]);
        // No operation makes pixels out of two absences, so a slab missed by both can be skipped.
        if (!sa && !sb)
            continue;
        // Slabs that come out with the same spans are joined again by Append, and those with none
        // vanish.
        out.Append(ys[k], ys[k + 1], CombineSpans(sa ? *sa : none, sb ? *sb : none, op));
    }
    return out;
}

int RegionShape::Kind() const
{
    if (m_bands.empty())
        return NULLREGION;
    return m_bands.size() == 1 && m_bands[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

RECT RegionShape::Box() const
{
    if (m_bands.empty())
        return RECT {};
    // Bands are sorted, so the first and last give the vertical extent; the horizontal one needs a
    // look at every band.
    RECT box { m_bands.front().xs.front(), m_bands.front().top, m_bands.front().xs.back(),
        m_bands.back().bottom };
    for (const Band& band : m_bands) {
        box.left = std::min(box.left, band.xs.front());
        box.right = std::max(box.right, band.xs.back());
    }
    return box;
}

bool RegionShape::Contains(LONG x, LONG y) const
{
    // Bottoms ascend, so this finds the first band ending below y; if that one starts below y too,
    // y is in a gap.
    auto band = std::upper_bound(m_bands.begin(), m_bands.end(), y,
        [](LONG value, const Band& b) { return value < b.bottom; });
    if (band == m_bands.end() || band->top > y)
        return false;
    // Odd parity means inside. For {2,5}, x = 2 has one edge at or left of it and is in; x = 5 has
    // two and is out, as right edges are excluded.
    auto edge = std::upper_bound(band->xs.begin(), band->xs.end(), x);
    return ((edge - band->xs.begin()) & 1) != 0;
}

bool RegionShape::Intersects(const RECT& r) const
{
    LONG left = std::min(r.left, r.right);
    LONG right = std::max(r.left, r.right);
    LONG top = std::min(r.top, r.bottom);
    LONG bottom = std::max(r.top, r.bottom);
    for (const Band& band : m_bands) {
        if (band.bottom <= top || band.top >= bottom)
            continue;
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
            if (band.xs[i] < right && band.xs[i + 1] > left)
                return true;
    }
    return false;
}

void RegionShape::Offset(LONG dx, LONG dy)
{
    // With both terms inside the limit, the sums below stay within 2^28 and cannot overflow a
    // LONG.
    dx = Clamp(dx);
    dy = Clamp(dy);
    // The bands are rebuilt through Append because clamping can flatten a band to no height, which
    // must then disappear.
    RegionShape moved;
    for (Band& band : m_bands) {
        for (LONG& x : band.xs)
            x = Clamp(x + dx);
        // Spans squeezed together at the limit are merged again.
        moved.Append(Clamp(band.top + dy), Clamp(band.bottom + dy), NormaliseSpans(band.xs));
    }
    m_bands = std::move(moved.m_bands);
}

std::vector<RECT> RegionShape::Rects() const
{
    std::vector<RECT> rects;
    for (const Band& band : m_bands)
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
            rects.push_back(RECT { band.xs[i], band.top, band.xs[i + 1], band.bottom });
    return rects;
}

} // namespace glimmora::gdi
