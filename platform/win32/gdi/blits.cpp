// platform/win32/gdi/blits.cpp
//
// Copies between DCs. Every copy first settles the part of the destination that is visible,
// samples the source for just those pixels into a block (so a DC may copy onto itself and
// absurd sizes cost no more than the surface), then writes the block through the clip
// rectangles with the raster operation, blend or key of the call.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cmath>

using namespace glimmora::gdi;

namespace {

// Pattern, source and destination bits through a truth table, 24 bits at a time.
std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    switch (code) {
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0xF0:
        return p;
    case 0x00:
        return 0;
    case 0xFF:
        return 0x00FFFFFFu;
    default:
        break;
    }
    std::uint32_t r = 0;
    for (unsigned index = 0; index < 8; ++index) {
        if (!((code >> index) & 1u))
            continue;
        r |= ((index & 4u) ? p : ~p) & ((index & 2u) ? s : ~s) & ((index & 1u) ? d : ~d);
    }
    return r & 0x00FFFFFFu;
}

std::shared_ptr<DeviceContext> Dc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

bool UsesSource(unsigned code)
{
    return ((code >> 2) & 0x33u) != (code & 0x33u);
}
bool UsesPattern(unsigned code)
{
    return ((code >> 4) & 0x0Fu) != (code & 0x0Fu);
}

// Where a copy lands: the visible part of the destination rectangle (surface pixels) and
// how its columns and rows map back to the source.
struct Plan {
    RECT visible {}; // surface pixels of the destination
    LONG dx = 0, dy = 0, dw = 0, dh = 0; // destination rectangle, surface pixels, positive
    LONG sx = 0, sy = 0, sw = 0, sh = 0; // source rectangle, source surface pixels, positive
    bool mirrorX = false, mirrorY = false;
};

bool MakePlan(const DeviceContext& dst, int x, int y, int w, int h, const DeviceContext* src,
    int xs, int ys, int ws, int hs, Plan* plan)
{
    auto flip = [](long long& pos, long long& size, bool& mirror) {
        if (size < 0) {
            pos += size;
            size = -size;
            mirror = !mirror;
        }
    };
    long long lx = x, ly = y, lw = w, lh = h, lsx = xs, lsy = ys, lsw = ws, lsh = hs;
    flip(lx, lw, plan->mirrorX);
    flip(ly, lh, plan->mirrorY);
    flip(lsx, lsw, plan->mirrorX);
    flip(lsy, lsh, plan->mirrorY);
    if (lw == 0 || lh == 0 || lsw == 0 || lsh == 0)
        return false;
    POINT d = ToSurface(dst, 0, 0);
    RECT clip = DeviceClip(dst);
    long long left = std::max<long long>(lx + d.x, clip.left);
    long long top = std::max<long long>(ly + d.y, clip.top);
    long long right = std::min<long long>(lx + d.x + lw, clip.right);
    long long bottom = std::min<long long>(ly + d.y + lh, clip.bottom);
    if (left >= right || top >= bottom)
        return false;
    plan->visible = RECT { static_cast<LONG>(left), static_cast<LONG>(top),
        static_cast<LONG>(right), static_cast<LONG>(bottom) };
    const LONG limit = kRegionCoordinateLimit;
    plan->dx = static_cast<LONG>(std::clamp<long long>(lx + d.x, -limit, limit));
    plan->dy = static_cast<LONG>(std::clamp<long long>(ly + d.y, -limit, limit));
    plan->dw = static_cast<LONG>(std::min<long long>(lw, limit));
    plan->dh = static_cast<LONG>(std::min<long long>(lh, limit));
    POINT s = src ? ToSurface(*src, 0, 0) : POINT { 0, 0 };
    plan->sx = static_cast<LONG>(std::clamp<long long>(lsx + s.x, -limit, limit));
    plan->sy = static_cast<LONG>(std::clamp<long long>(lsy + s.y, -limit, limit));
    plan->sw = static_cast<LONG>(std::min<long long>(lsw, limit));
    plan->sh = static_cast<LONG>(std::min<long long>(lsh, limit));
    return true;
}

// Source pixels [from, to) for destination pixel i of n, mapping m source pixels from s0.
void SourceSpan(LONG i, LONG n, LONG s0, LONG m, bool mirror, bool average, LONG* from, LONG* to)
{
    long long k = mirror ? n - 1 - i : i;
    if (average && m > n) {
        *from = s0 + static_cast<LONG>(k * m / n);
        *to = std::max<LONG>(*from + 1, s0 + static_cast<LONG>((k + 1) * m / n));
        return;
    }
    *from = s0 + static_cast<LONG>((2 * k + 1) * m / (2 * n));
    *to = *from + 1;
}

// The source sampled for the visible destination pixels, row by row; a pixel whose source
// lies outside the source surface is absent, and left alone when the block is written.
struct Block {
    LONG width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<bool> present;
};

Block Sample(const DeviceContext& src, const Plan& plan, bool average, bool keepAlpha)
{
    Block block;
    block.width = plan.visible.right - plan.visible.left;
    block.height = plan.visible.bottom - plan.visible.top;
    block.pixels.assign(static_cast<size_t>(block.width) * block.height, 0);
    block.present.assign(block.pixels.size(), false);
    const auto& surface = *src.surface;
    auto lock = surface.Lock();
    const LONG sWidth = surface.Width();
    const LONG sHeight = surface.Height();
    // A copy at its own size, unmirrored, reads each row's span straight across: the general
    // sampling below made each step of a full-screen transition take several frames.
    if (!average && plan.dw == plan.sw && plan.dh == plan.sh && !plan.mirrorX && !plan.mirrorY) {
        const long long cbase = static_cast<long long>(plan.sx) + plan.visible.left - plan.dx;
        const long long rbase = static_cast<long long>(plan.sy) + plan.visible.top - plan.dy;
        const LONG i0 = static_cast<LONG>(std::clamp<long long>(-cbase, 0, block.width));
        const LONG i1 = static_cast<LONG>(std::clamp<long long>(sWidth - cbase, i0, block.width));
        const std::uint32_t mask = keepAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        for (LONG j = 0; j < block.height; ++j) {
            const long long r = rbase + j;
            if (r < 0 || r >= sHeight || i0 >= i1)
                continue;
            const std::uint32_t* row = surface.Row(static_cast<LONG>(r)) + cbase;
            const size_t base = static_cast<size_t>(j) * block.width;
            for (LONG i = i0; i < i1; ++i) {
                block.pixels[base + i] = row[i] & mask;
                block.present[base + i] = true;
            }
        }
        return block;
    }
    std::vector<std::pair<LONG, LONG>> cols(static_cast<size_t>(block.width));
    for (LONG i = 0; i < block.width; ++i)
        SourceSpan(plan.visible.left + i - plan.dx, plan.dw, plan.sx, plan.sw, plan.mirrorX,
            average, &cols[i].first, &cols[i].second);
    for (LONG j = 0; j < block.height; ++j) {
        LONG r0 = 0, r1 = 0;
        SourceSpan(plan.visible.top + j - plan.dy, plan.dh, plan.sy, plan.sh, plan.mirrorY, average,
            &r0, &r1);
        r0 = std::max<LONG>(r0, 0);
        r1 = std::min<LONG>(r1, sHeight);
        for (LONG i = 0; i < block.width; ++i) {
            LONG c0 = std::max<LONG>(cols[i].first, 0);
            LONG c1 = std::min<LONG>(cols[i].second, sWidth);
            if (r0 >= r1 || c0 >= c1)
                continue;
            size_t k = static_cast<size_t>(j) * block.width + i;
            block.present[k] = true;
            if (r1 - r0 == 1 && c1 - c0 == 1) {
                std::uint32_t v = surface.Row(r0)[c0];
                block.pixels[k] = keepAlpha ? v : v & 0x00FFFFFFu;
                continue;
            }
            std::uint64_t sum[4] = {};
            for (LONG y = r0; y < r1; ++y) {
                const std::uint32_t* row = surface.Row(y);
                for (LONG x = c0; x < c1; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (row[x] >> (8 * c)) & 0xFFu;
            }
            const std::uint64_t n = static_cast<std::uint64_t>(r1 - r0) * (c1 - c0);
            std::uint32_t v = 0;
            for (int c = 0; c < (keepAlpha ? 4 : 3); ++c)
                v |= static_cast<std::uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            block.pixels[k] = v;
        }
    }
    return block;
}

// Writes the block through the destination's clip: put(destination pixel, sample, x, y).
template <typename Put>
void Write(DeviceContext& dst, const Plan& plan, const Block& block, Put put)
{
    auto lock = dst.surface->Lock();
    for (const RECT& clip : DeviceClipRects(dst)) {
        RECT part = ClipIntersection(clip, plan.visible);
        for (LONG y = part.top; y < part.bottom; ++y) {
            std::uint32_t* row = dst.surface->Row(y);
            const size_t base = static_cast<size_t>(y - plan.visible.top) * block.width;
            for (LONG x = part.left; x < part.right; ++x) {
                size_t k = base + (x - plan.visible.left);
                if (block.present[k])
                    put(row[x], block.pixels[k], x, y);
            }
        }
    }
}

// A source copy at its own size, unmirrored, from another surface: each visible row goes
// straight from the source's row to the destination's, with what lies outside the source
// left alone as a sampled copy leaves it. The sampled block (two allocations of the whole
// rectangle per call) made a full-screen copy take more than a frame of a transition. Both
// surfaces are locked, in the order of their addresses, so two copies between the same
// surfaces in opposite directions cannot wait for each other.
void CopyStraight(DeviceContext& dst, const DeviceContext& src, const Plan& plan)
{
    glimmora::display::Surface& to = *dst.surface;
    const glimmora::display::Surface& from = *src.surface;
    const bool toFirst = static_cast<const void*>(&to) < static_cast<const void*>(&from);
    auto first = toFirst ? to.Lock() : from.Lock();
    auto second = toFirst ? from.Lock() : to.Lock();
    const long long column = static_cast<long long>(plan.sx) - plan.dx; // source x - dest x
    const long long row = static_cast<long long>(plan.sy) - plan.dy;
    for (const RECT& clip : DeviceClipRects(dst)) {
        const RECT part = ClipIntersection(clip, plan.visible);
        const long long left = std::max<long long>(part.left, -column);
        const long long right = std::min<long long>(part.right, from.Width() - column);
        if (left >= right)
            continue;
        for (LONG y = part.top; y < part.bottom; ++y) {
            const long long sy = y + row;
            if (sy < 0 || sy >= from.Height())
                continue;
            const std::uint32_t* in = from.Row(static_cast<int>(sy)) + (left + column);
            CopyPixelsAsBlit(in, to.Row(y) + left, static_cast<std::ptrdiff_t>(right - left));
        }
    }
}

// A copy to another size between two surfaces, each destination pixel taking the source pixel
// at its centre, written straight into the destination: what Sample and Write give for it
// without the block between them. A full-screen transition that scales the picture every
// step (a rotation about an edge, a zoom) spent most of each step making that block.
void CopyScaled(DeviceContext& dst, const DeviceContext& src, const Plan& plan)
{
    glimmora::display::Surface& to = *dst.surface;
    const glimmora::display::Surface& from = *src.surface;
    const bool toFirst = static_cast<const void*>(&to) < static_cast<const void*>(&from);
    auto first = toFirst ? to.Lock() : from.Lock();
    auto second = toFirst ? from.Lock() : to.Lock();
    const LONG width = plan.visible.right - plan.visible.left;
    // The source column of each visible column; -1 where it lies outside the source.
    std::vector<LONG> columns(static_cast<size_t>(width));
    for (LONG i = 0; i < width; ++i) {
        LONG c = 0, unused = 0;
        SourceSpan(
            plan.visible.left + i - plan.dx, plan.dw, plan.sx, plan.sw, false, false, &c, &unused);
        columns[static_cast<size_t>(i)] = c >= 0 && c < from.Width() ? c : -1;
    }
    // Runs of visible columns whose source columns follow one another. A picture scaled by
    // little (the first steps of a zoom, the largest ones) is made mostly of long runs, each
    // copied straight across, where a pixel at a time through the column table took nearly a
    // whole frame at full screen; a picture scaled by much has runs of a pixel or two, and
    // goes through the table.
    struct Run {
        LONG x, length, source; // surface column where it starts, pixels, source column
    };
    std::vector<Run> runs;
    for (LONG i = 0; i < width;) {
        const LONG c = columns[static_cast<size_t>(i)];
        LONG j = i + 1;
        if (c >= 0) {
            while (j < width && columns[static_cast<size_t>(j)] == c + (j - i))
                ++j;
            runs.push_back(Run { plan.visible.left + i, j - i, c });
        }
        i = j;
    }
    const bool byRuns = runs.size() * 8 <= static_cast<size_t>(width);
    for (const RECT& clip : DeviceClipRects(dst)) {
        const RECT part = ClipIntersection(clip, plan.visible);
        for (LONG y = part.top; y < part.bottom; ++y) {
            LONG r = 0, unused = 0;
            SourceSpan(y - plan.dy, plan.dh, plan.sy, plan.sh, false, false, &r, &unused);
            if (r < 0 || r >= from.Height())
                continue;
            const std::uint32_t* in = from.Row(static_cast<int>(r));
            std::uint32_t* out = to.Row(y);
            if (byRuns) {
                for (const Run& run : runs) {
                    const LONG left = std::max(run.x, part.left);
                    const LONG right = std::min(run.x + run.length, part.right);
                    if (left < right)
                        CopyPixelsAsBlit(
                            in + run.source + (left - run.x), out + left, right - left);
                }
                continue;
            }
            const LONG* column = columns.data() - plan.visible.left;
            for (LONG x = part.left; x < part.right; ++x) {
                if (column[x] >= 0)
                    out[x] = in[column[x]] & 0x00FFFFFFu;
            }
        }
    }
}

BOOL RopBlt(
    HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop)
{
    auto dst = Dc(hdcDest);
    if (!dst)
        return FALSE;
    if (rop > 0x00FFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned code = (rop >> 16) & 0xFFu;
    std::shared_ptr<DeviceContext> src;
    if (UsesSource(code)) {
        src = Dc(hdcSrc);
        if (!src)
            return FALSE;
    }
    Plan plan;
    if (!MakePlan(*dst, x, y, w, h, src.get(), xs, ys, ws, hs, &plan))
        return TRUE;
    if (code == 0xCC && src && src->surface != dst->surface && plan.dw == plan.sw
        && plan.dh == plan.sh && !plan.mirrorX && !plan.mirrorY) {
        CopyStraight(*dst, *src, plan);
        return TRUE;
    }
    // A fill whose result depends on nothing (black, white): written straight into the
    // clip's rows. Through the general path below, a full-screen blackening made and wrote an
    // 8 MB block with a raster operation a pixel, 10 ms a time, and many times that the first
    // time the block's memory was touched; transitions blacken their surfaces when they are
    // made for a slide change.
    if (!src && (code == 0x00 || code == 0xFF)) {
        const std::uint32_t value = code == 0x00 ? 0u : 0x00FFFFFFu;
        auto lock = dst->surface->Lock();
        for (const RECT& clip : DeviceClipRects(*dst)) {
            const RECT part = ClipIntersection(clip, plan.visible);
            dst->surface->FillRect(part.left, part.top, part.right, part.bottom, value);
        }
        return TRUE;
    }
    // Averaging only ever happens where HALFTONE shrinks.
    const bool averages
        = dst->state.stretchMode == HALFTONE && (plan.sw > plan.dw || plan.sh > plan.dh);
    if (code == 0xCC && src && src->surface != dst->surface && !plan.mirrorX && !plan.mirrorY
        && !averages) {
        CopyScaled(*dst, *src, plan);
        return TRUE;
    }
    const BrushPaint brush
        = UsesPattern(code) ? PaintFor(*dst, dst->state.brush, R2_COPYPEN) : BrushPaint {};
    Block block;
    if (src) {
        bool average = dst->state.stretchMode == HALFTONE;
        block = Sample(*src, plan, average, false);
    } else {
        block.width = plan.visible.right - plan.visible.left;
        block.height = plan.visible.bottom - plan.visible.top;
        block.pixels.assign(static_cast<size_t>(block.width) * block.height, 0);
        block.present.assign(block.pixels.size(), true);
    }
    if (code == 0xCC && src) { // SRCCOPY: the sample as it is
        Write(*dst, plan, block, [](std::uint32_t& d, std::uint32_t s, LONG, LONG) { d = s; });
        return TRUE;
    }
    Write(*dst, plan, block, [&](std::uint32_t& d, std::uint32_t s, LONG px, LONG py) {
        d = Rop3(code, brush.At(px, py), s, d & 0x00FFFFFFu);
    });
    return TRUE;
}

unsigned Mix(unsigned a, unsigned b, unsigned alpha) // a * alpha + b * (1 - alpha), of 255
{
    return (a * alpha + b * (255 - alpha) + 127) / 255;
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    if (UsesSource((rop >> 16) & 0xFFu)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RopBlt(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return RopBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
    int ySrc, int wSrc, int hSrc, DWORD rop)
{
    return RopBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn)
{
    auto dst = Dc(hdcDest);
    auto src = Dc(hdcSrc);
    if (!dst || !src)
        return FALSE;
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || ftn.BlendOp != AC_SRC_OVER
        || (ftn.AlphaFormat & ~AC_SRC_ALPHA) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Plan plan;
    if (!MakePlan(*dst, xoriginDest, yoriginDest, wDest, hDest, src.get(), xoriginSrc, yoriginSrc,
            wSrc, hSrc, &plan))
        return TRUE;
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    const unsigned constant = ftn.SourceConstantAlpha;
    Block block = Sample(*src, plan, false, perPixel);
    Write(*dst, plan, block, [&](std::uint32_t& d, std::uint32_t s, LONG, LONG) {
        std::uint32_t out = d & 0xFF000000u;
        if (!perPixel) {
            for (int c = 0; c < 3; ++c)
                out |= Mix((s >> (8 * c)) & 0xFFu, (d >> (8 * c)) & 0xFFu, constant) << (8 * c);
        } else {
            // Premultiplied: the source scaled by the constant, over the destination scaled
            // by what the scaled source alpha leaves.
            const unsigned alpha = (((s >> 24) & 0xFFu) * constant + 127) / 255;
            for (int c = 0; c < 3; ++c) {
                unsigned sc = (((s >> (8 * c)) & 0xFFu) * constant + 127) / 255;
                unsigned dc = (((d >> (8 * c)) & 0xFFu) * (255 - alpha) + 127) / 255;
                out |= std::min(255u, sc + dc) << (8 * c);
            }
        }
        d = out;
    });
    return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent)
{
    auto dst = Dc(hdcDest);
    auto src = Dc(hdcSrc);
    if (!dst || !src)
        return FALSE;
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Plan plan;
    if (!MakePlan(*dst, xoriginDest, yoriginDest, wDest, hDest, src.get(), xoriginSrc, yoriginSrc,
            wSrc, hSrc, &plan))
        return TRUE;
    const std::uint32_t key = ToPixel(crTransparent);
    Block block = Sample(*src, plan, false, false);
    Write(*dst, plan, block, [key](std::uint32_t& d, std::uint32_t s, LONG, LONG) {
        if (s != key)
            d = s;
    });
    return TRUE;
}

BOOL GradientFill(
    HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const void* pMesh, ULONG nMesh, ULONG ulMode)
{
    auto dc = Dc(hdc);
    if (!dc || !pVertex || (!pMesh && nMesh > 0) || ulMode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto channel = [](const TRIVERTEX& v, int c) {
        return static_cast<double>(c == 0 ? v.Blue : c == 1 ? v.Green : v.Red) / 256.0;
    };
    auto pack = [](const double rgb[3]) {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= static_cast<std::uint32_t>(std::clamp(std::lround(std::floor(rgb[c])), 0L, 255L))
                << (8 * c);
        return out;
    };
    POINT zero = ToSurface(*dc, 0, 0);
    auto lock = dc->surface->Lock();
    const std::vector<RECT> clips = DeviceClipRects(*dc);
    if (ulMode != GRADIENT_FILL_TRIANGLE) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
        for (ULONG m = 0; m < nMesh; ++m) {
            if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex)
                return FALSE;
            TRIVERTEX a = pVertex[rects[m].UpperLeft];
            TRIVERTEX b = pVertex[rects[m].LowerRight];
            if (b.x < a.x)
                std::swap(a.x, b.x);
            if (b.y < a.y)
                std::swap(a.y, b.y);
            const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
            const double length
                = horizontal ? static_cast<double>(b.x) - a.x : static_cast<double>(b.y) - a.y;
            RegionShape shape = RegionShape::FromRect(a.x, a.y, b.x, b.y);
            shape.Offset(zero.x, zero.y);
            for (const RECT& clip : clips)
                for (const RECT& r : shape.Rects()) {
                    RECT part = ClipIntersection(r, clip);
                    for (LONG y = part.top; y < part.bottom && part.left < part.right; ++y) {
                        std::uint32_t* row = dc->surface->Row(y);
                        for (LONG x = part.left; x < part.right; ++x) {
                            const double along = horizontal ? static_cast<double>(x) - zero.x - a.x
                                                            : static_cast<double>(y) - zero.y - a.y;
                            const double t = length > 0 ? along / length : 0;
                            double rgb[3];
                            for (int c = 0; c < 3; ++c)
                                rgb[c] = channel(a, c) + (channel(b, c) - channel(a, c)) * t;
                            row[x] = pack(rgb);
                        }
                    }
                }
        }
        return TRUE;
    }
    const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
    for (ULONG m = 0; m < nMesh; ++m) {
        const ULONG index[3] = { triangles[m].Vertex1, triangles[m].Vertex2, triangles[m].Vertex3 };
        if (index[0] >= nVertex || index[1] >= nVertex || index[2] >= nVertex)
            return FALSE;
        const TRIVERTEX* v[3] = { &pVertex[index[0]], &pVertex[index[1]], &pVertex[index[2]] };
        POINT pts[3];
        for (int k = 0; k < 3; ++k)
            pts[k] = POINT { static_cast<LONG>(
                                 std::clamp<long long>(static_cast<long long>(v[k]->x) + zero.x,
                                     -kRegionCoordinateLimit, kRegionCoordinateLimit)),
                static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v[k]->y) + zero.y,
                    -kRegionCoordinateLimit, kRegionCoordinateLimit)) };
        RegionShape shape;
        if (!PolygonShape(pts, 3, ALTERNATE, &shape))
            return FALSE;
        const double area = static_cast<double>(pts[1].x - pts[0].x) * (pts[2].y - pts[0].y)
            - static_cast<double>(pts[2].x - pts[0].x) * (pts[1].y - pts[0].y);
        if (area == 0)
            continue;
        for (const RECT& clip : clips)
            for (const RECT& r : shape.Rects()) {
                RECT part = ClipIntersection(r, clip);
                for (LONG y = part.top; y < part.bottom && part.left < part.right; ++y) {
                    std::uint32_t* row = dc->surface->Row(y);
                    const double py = y + 0.5;
                    for (LONG x = part.left; x < part.right; ++x) {
                        const double px = x + 0.5;
                        // Barycentric weights of the pixel's centre.
                        double w1 = ((px - pts[0].x) * (pts[2].y - pts[0].y)
                                        - (pts[2].x - pts[0].x) * (py - pts[0].y))
                            / area;
                        double w2 = ((pts[1].x - pts[0].x) * (py - pts[0].y)
                                        - (px - pts[0].x) * (pts[1].y - pts[0].y))
                            / area;
                        double w0 = 1 - w1 - w2;
                        double rgb[3];
                        for (int c = 0; c < 3; ++c)
                            rgb[c] = channel(*v[0], c) * w0 + channel(*v[1], c) * w1
                                + channel(*v[2], c) * w2;
                        row[x] = pack(rgb);
                    }
                }
            }
    }
    return TRUE;
}
