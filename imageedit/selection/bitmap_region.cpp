// imageedit/selection/bitmap_region.cpp
//
// The selection mask of a bitmap: shape rasterisers (pixel centres against the shape), the
// combine codes, the bounding rectangle, and putting back the pixels outside the mask after
// a function ran on the whole bitmap.
#include "imageedit/selection/bitmap_region.h"

#include "platform/imaging/kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Selections are handled here as masks of one byte per pixel, row after row from y = 0. Each
// rasteriser returns a mask of Width * Height bytes, or an empty vector for an unusable bitmap,
// which Combine then refuses because its size is wrong. Combine folds the masks one by one into
// m_mask, whose size is fixed by the first bitmap until Free. GetBounds reads that mask, and
// RestoreOutside uses it after an image function has run, so its caller needs a copy of the bitmap
// taken beforehand.
bool Usable(const KitBitmap* b)
{
    return b && b->Allocated && b->Data && b->Width > 0 && b->Height > 0;
}

// Both factors are widened before the product: 50000 x 50000 pixels would not fit in a LONG.
size_t PixelCount(const KitBitmap* b)
{
    return size_t(b->Width) * size_t(b->Height);
}

// The rectangle clipped to the picture, as half-open pixel ranges; false when nothing is left.
bool Clip(const KitBitmap* b, const RECT& r, LONG& x0, LONG& y0, LONG& x1, LONG& y1)
{
    // The corners may come in either order: left 30 and right 10 on a picture 20 wide give the
    // range 10..20.
    x0 = std::max<LONG>(0, std::min(r.left, r.right));
    y0 = std::max<LONG>(0, std::min(r.top, r.bottom));
    x1 = std::min<LONG>(b->Width, std::max(r.left, r.right));
    y1 = std::min<LONG>(b->Height, std::max(r.top, r.bottom));
    return x0 < x1 && y0 < y1;
}

// Whether the pixel centre (x + 0.5, y + 0.5) lies in the ellipse inscribed in the box
// [left, right) x [top, bottom), in integers: coordinates doubled.
bool InEllipse(LONG x, LONG y, LONG left, LONG top, LONG right, LONG bottom)
{
    const long long w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0)
        return false;
    // Doubling keeps the half-pixel centres whole. In a 4 x 4 box at the origin, pixel (0, 0) has
    // dx = dy = -3, and 9 * 16 + 9 * 16 = 288 exceeds 256, so it is outside; pixel (0, 1) gives
    // 144 + 16 = 160 and is inside.
    const long long dx = 2LL * x + 1 - (left + right); // 2 * (centre - middle)
    const long long dy = 2LL * y + 1 - (top + bottom);
    // (dx / w)^2 + (dy / h)^2 <= 1
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

// The palette index (or packed pixel) bits of one pixel of an indexed row.
int IndexAt(const BYTE* row, LONG x, int bits)
{
    const int perByte = 8 / bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4 and x = 1 gives
    // shift 0.
    const int shift = 8 - bits * (int(x % perByte) + 1);
    return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

void PutIndex(BYTE* row, LONG x, int bits, int value)
{
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (int(x % perByte) + 1);
    // The mask protects the neighbours that share the byte: writing 3 at x = 1 into 0xAB at 4 bits
    // gives 0xA3.
    const int mask = ((1 << bits) - 1) << shift;
    BYTE& b = row[x / perByte];
    b = BYTE((b & ~mask) | ((value << shift) & mask));
}

} // namespace

bool CBitmapRegion::Combine(const KitBitmap* bitmap, const Mask& shape, int code)
{
    if (!Usable(bitmap) || shape.size() != PixelCount(bitmap))
        return false;
    if (m_present && (m_width != bitmap->Width || m_height != bitmap->Height))
        return false;
    // The first shape meets an all-zero region, so BRC_AND and BRC_REGION_ONLY leave it empty,
    // while BRC_OR and BRC_XOR yield the shape itself.
    if (!m_present) {
        m_width = bitmap->Width;
        m_height = bitmap->Height;
        m_mask.assign(PixelCount(bitmap), 0);
        m_present = true;
    }
    // __restrict promises that the two buffers do not overlap, so shape must never be the region's
    // own mask.
    BYTE* __restrict r = m_mask.data();
    const BYTE* __restrict s = shape.data();
    const size_t n = m_mask.size();
    switch (code) {
    case BRC_AND:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(r[i] && s[i]);
        break;
    case BRC_SET:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(s[i] != 0);
        break;
    case BRC_SHAPE_ONLY:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(s[i] && !r[i]);
        break;
    case BRC_REGION_ONLY:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(r[i] && !s[i]);
        break;
    case BRC_OR:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(r[i] || s[i]);
        break;
    // Both sides are reduced to true or false first; a bitwise xor of 1 and 2 would give 3 and
    // wrongly count as inside.
    case BRC_XOR:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE((r[i] != 0) != (s[i] != 0));
        break;
    case BRC_SET_NOT:
        for (size_t i = 0; i < n; ++i)
            r[i] = BYTE(s[i] == 0);
        break;
    default:
        return false;
    }
    return true;
}

void CBitmapRegion::Free()
{
    m_present = false;
    m_width = m_height = 0;
    m_mask.clear();
}

bool CBitmapRegion::GetBounds(RECT* pRect) const
{
    if (!m_present)
        return false;
    // The limits start inverted so that the first pixel found sets them all; x1 still at -1 after
    // the scan means that no pixel was set.
    LONG x0 = m_width, y0 = m_height, x1 = -1, y1 = -1;
    for (LONG y = 0; y < m_height; ++y) {
        const BYTE* row = &m_mask[size_t(y) * size_t(m_width)];
        for (LONG x = 0; x < m_width; ++x) {
            if (!row[x])
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            // Rows are visited in ascending order, so the latest row with a hit is the bottom one.
            y1 = y;
        }
    }
    if (x1 < 0)
        return false;
    // Right and bottom are exclusive: a single pixel at (3, 5) gives the rectangle 3, 5, 4, 6. A
    // null pRect just asks whether there is any pixel.
    if (pRect)
        *pRect = RECT { x0, y0, x1 + 1, y1 + 1 };
    return true;
}

CBitmapRegion::Mask CBitmapRegion::RectangleMask(const KitBitmap* b, const RECT& rect)
{
    if (!Usable(b))
        return {};
    Mask m(PixelCount(b), 0);
    LONG x0, y0, x1, y1;
    // A rectangle wholly off the picture leaves a full-size mask of zeros, which Combine still
    // accepts as an empty shape.
    if (Clip(b, rect, x0, y0, x1, y1))
        for (LONG y = y0; y < y1; ++y)
            std::memset(&m[size_t(y) * size_t(b->Width) + size_t(x0)], 1, size_t(x1 - x0));
    return m;
}

CBitmapRegion::Mask CBitmapRegion::EllipseMask(const KitBitmap* b, const RECT& rect)
{
    if (!Usable(b))
        return {};
    Mask m(PixelCount(b), 0);
    LONG x0, y0, x1, y1;
    if (!Clip(b, rect, x0, y0, x1, y1))
        return m;
    // The curve is computed from the unclipped box, and only the loops are clipped; otherwise an
    // ellipse hanging over the edge would be squeezed into the visible part.
    const LONG l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const LONG t = std::min(rect.top, rect.bottom), bt = std::max(rect.top, rect.bottom);
    for (LONG y = y0; y < y1; ++y)
        for (LONG x = x0; x < x1; ++x)
            m[size_t(y) * size_t(b->Width) + size_t(x)] = BYTE(InEllipse(x, y, l, t, r, bt));
    return m;
}

CBitmapRegion::Mask CBitmapRegion::RoundRectangleMask(
    const KitBitmap* b, const RECT& rect, LONG cornerWidth, LONG cornerHeight)
{
    if (!Usable(b))
        return {};
    Mask m(PixelCount(b), 0);
    LONG x0, y0, x1, y1;
    if (!Clip(b, rect, x0, y0, x1, y1))
        return m;
    const LONG l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const LONG t = std::min(rect.top, rect.bottom), bt = std::max(rect.top, rect.bottom);
    // Corners are quarter ellipses of cornerWidth x cornerHeight, no larger than the box.
    const LONG cw = std::clamp<LONG>(cornerWidth, 0, r - l);
    const LONG ch = std::clamp<LONG>(cornerHeight, 0, bt - t);
    for (LONG y = y0; y < y1; ++y)
        for (LONG x = x0; x < x1; ++x) {
            bool inside = true;
            // Only pixels in a corner block are tested against a curve. For a box 0..20 with
            // corners of 8, x < 4 is left and x >= 16 is right, with ellipse boxes 0..8 and
            // 12..20. A corner size of 0 gives a plain rectangle.
            const bool left = x < l + cw / 2, right = x >= r - cw / 2;
            const bool top = y < t + ch / 2, bottom = y >= bt - ch / 2;
            if (cw > 0 && ch > 0 && (left || right) && (top || bottom)) {
                const LONG ex = left ? l : r - cw;
                const LONG ey = top ? t : bt - ch;
                inside = InEllipse(x, y, ex, ey, ex + cw, ey + ch);
            }
            m[size_t(y) * size_t(b->Width) + size_t(x)] = BYTE(inside);
        }
    return m;
}

CBitmapRegion::Mask CBitmapRegion::PolygonMask(
    const KitBitmap* b, const POINT* points, DWORD count, DWORD fillMode)
{
    if (!Usable(b))
        return {};
    Mask m(PixelCount(b), 0);
    if (!points || count < 3)
        return m;
    // Crossings of the row through the pixel centres, as doubled coordinates.
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = 0; y < b->Height; ++y) {
        // Vertices have whole coordinates, so a row centre at y + 0.5 never passes through one,
        // and no crossing is counted twice at a shared vertex.
        const double cy = y + 0.5;
        crossings.clear();
        for (DWORD i = 0; i < count; ++i) {
            const POINT& p = points[i];
            // The modulo joins the last point to the first, closing the polygon.
            const POINT& q = points[(i + 1) % count];
            // Edges wholly on one side are skipped, horizontal ones included, so the division
            // below never has a zero divisor.
            if ((p.y <= cy) == (q.y <= cy))
                continue;
            const double x = p.x + (cy - p.y) * double(q.x - p.x) / double(q.y - p.y);
            crossings.emplace_back(x, q.y > p.y ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t k = 0; k < crossings.size(); ++k) {
            // Every other fillMode counts as alternate. For a square inside a square drawn in the
            // same direction, winding runs 1, 2, 1, 0 and fills the inner one; alternate counts 1,
            // 2, 3, 4 and leaves it out.
            winding += fillMode == POLYGON_WINDING ? crossings[k].second : 1;
            const bool inside = fillMode == POLYGON_WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside || k + 1 >= crossings.size())
                continue;
            // Pixels whose centre lies between this crossing and the next.
            const double from = crossings[k].first, to = crossings[k + 1].first;
            // A centre exactly on the left crossing is inside and one on the right crossing
            // outside: from 2.5 to 5.5 fills pixels 2, 3 and 4.
            LONG x0 = LONG(std::max(0.0, std::ceil(from - 0.5)));
            LONG x1 = LONG(std::min(double(b->Width), std::ceil(to - 0.5)));
            for (LONG x = x0; x < x1; ++x)
                m[size_t(y) * size_t(b->Width) + size_t(x)] = 1;
        }
    }
    return m;
}

CBitmapRegion::Mask CBitmapRegion::ColorMask(const KitBitmap* b, COLORREF color)
{
    if (!Usable(b))
        return {};
    Mask m(PixelCount(b), 0);
    // The match is exact, without tolerance, and ignores the top byte of both colours.
    for (LONG y = 0; y < b->Height; ++y)
        for (LONG x = 0; x < b->Width; ++x)
            m[size_t(y) * size_t(b->Width) + size_t(x)]
                = BYTE((KitGetPixelColor(b, y, x) & 0xFFFFFF) == (color & 0xFFFFFF));
    return m;
}

bool CBitmapRegion::RestoreOutside(KitBitmap* bitmap, const KitBitmap& before) const
{
    if (!m_present || !Usable(bitmap) || !Usable(&before))
        return false;
    // Rows are paired by their index and pixels copied raw, so row order and depth must agree as
    // well as the size.
    if (bitmap->Width != m_width || bitmap->Height != m_height || before.Width != m_width
        || before.Height != m_height || bitmap->BitsPerPixel != before.BitsPerPixel
        || bitmap->Order != before.Order)
        return false;
    const int bits = bitmap->BitsPerPixel;
    if (bits <= 8
        && std::memcmp(bitmap->Palette, before.Palette, sizeof(RGBQUAD) * (size_t(1) << bits)))
        return false;
    std::vector<BYTE> now(size_t(bitmap->BytesPerLine)), old(size_t(before.BytesPerLine));
    for (LONG y = 0; y < m_height; ++y) {
        if (KitGetBitmapRow(bitmap, now.data(), y, now.size()) < 0
            || KitGetBitmapRow(&before, old.data(), y, old.size()) < 0)
            return false;
        const BYTE* inside = &m_mask[size_t(y) * size_t(m_width)];
        for (LONG x = 0; x < m_width; ++x) {
            if (inside[x])
                continue;
            // Below 8 bits several pixels share a byte, so one pixel is replaced by its bits; from
            // 8 bits up, whole bytes are copied, 3 per pixel at 24 bits.
            if (bits < 8) {
                PutIndex(now.data(), x, bits, IndexAt(old.data(), x, bits));
            } else {
                const size_t n = size_t(bits / 8);
                std::memcpy(&now[size_t(x) * n], &old[size_t(x) * n], n);
            }
        }
        // Each row is written back before the next is read, so a failure here leaves the earlier
        // rows already restored.
        if (KitPutBitmapRow(bitmap, now.data(), y, now.size()) < 0)
            return false;
    }
    return true;
}
