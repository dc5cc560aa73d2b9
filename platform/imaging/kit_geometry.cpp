// platform/imaging/kit_geometry.cpp
//
// Geometry on the bitmap record: flip, mirror, rotation (exact at right angles, interpolated
// at others), fast (nearest) and resampled resizing and trimming as operations of the table
// (kit_operations.cpp), each a Prepare that settles the special cases and a row kernel per
// kind of pixel; combining two bitmaps (one table of the combine flags) and laying one under
// another stay plain functions. Kernels on 1 and 4-bit pictures unpack a row to one byte per
// pixel and pack the result again; the others move whole pixels of N bytes.
// The resampler is separable: per output column and row a short list of source positions
// with 16-bit fixed-point weights (area average when shrinking, linear when growing),
// computed once; each output row then sums the horizontally resampled source rows it needs,
// kept in a ring as wide as the longest list, so every source row is resampled once.
#include "platform/imaging/internal/kit_operation_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace glimmora::kit {
namespace {

// --- Shared pieces -----------------------------------------------------------------------------

// Index x of a packed row of 1 or 4 bits.
inline BYTE IndexAt(const BYTE* row, LONG x, int bits)
{
    if (bits == 4)
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Picture rows of a bitmap, looked up once so kernels that walk columns need no branch.
std::vector<const BYTE*> PictureRows(const KitBitmap* b)
{
    std::vector<const BYTE*> rows(static_cast<size_t>(b->Height));
    for (LONG y = 0; y < b->Height; ++y)
        rows[size_t(y)] = RowPtr(b, y);
    return rows;
}

// Makes Kernel<N> for the bytes per pixel of a depth of 8 bits or more.
template <template <int> class Kernel, typename... Args>
std::unique_ptr<RowKernel> ForPixelBytes(int bits, Args&&... args)
{
    switch (bits) {
    case 8:
        return std::make_unique<Kernel<1>>(std::forward<Args>(args)...);
    case 16:
        return std::make_unique<Kernel<2>>(std::forward<Args>(args)...);
    case 24:
        return std::make_unique<Kernel<3>>(std::forward<Args>(args)...);
    default:
        return std::make_unique<Kernel<4>>(std::forward<Args>(args)...);
    }
}

// --- Flip ------------------------------------------------------------------------------------

// Run over the top half: row y trades places with its mirror row.
struct FlipRows final : RowKernel {
    std::vector<BYTE> scratch;
    void Row(const KitBitmap& b, BYTE* row, LONG y) override
    {
        BYTE* other = RowPtr(&b, b.Height - 1 - y);
        const size_t n = size_t(b.BytesPerLine);
        scratch.resize(n);
        std::memcpy(scratch.data(), row, n);
        std::memcpy(row, other, n);
        std::memcpy(other, scratch.data(), n);
    }
};

int PrepareFlip(const KitBitmap* b, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = std::make_unique<FlipRows>();
    plan->rows = b->Height / 2;
    return KIT_SUCCESS;
}

// --- Mirror ----------------------------------------------------------------------------------

template <int N> struct MirrorRow final : RowKernel {
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        BYTE* __restrict p = row;
        for (LONG a = 0, z = b.Width - 1; a < z; ++a, --z) {
            BYTE t[N];
            std::memcpy(t, p + size_t(a) * N, N);
            std::memcpy(p + size_t(a) * N, p + size_t(z) * N, N);
            std::memcpy(p + size_t(z) * N, t, N);
        }
    }
};

struct MirrorPackedRow final : RowKernel {
    std::vector<BYTE> idx, rev;
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        const LONG w = b.Width;
        idx.resize(size_t(w));
        rev.resize(size_t(w));
        UnpackIndices(row, idx.data(), w, b.BitsPerPixel);
        for (LONG x = 0; x < w; ++x)
            rev[size_t(x)] = idx[size_t(w - 1 - x)];
        PackIndices(rev.data(), row, w, b.BitsPerPixel);
    }
};

int PrepareMirror(const KitBitmap* b, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = b->BitsPerPixel < 8 ? std::make_unique<MirrorPackedRow>()
                                       : ForPixelBytes<MirrorRow>(b->BitsPerPixel);
    return KIT_SUCCESS;
}

// --- Rotate ----------------------------------------------------------------------------------

// Output row y of a quarter turn is source column y (clockwise: read bottom to top) or
// column W - 1 - y (anticlockwise: top to bottom). Reading one column walks every source row,
// a page apart, where no hardware prefetcher follows, so the turn goes by square tiles: kBlock
// output rows at a time (the kernel writes its band's rows itself as the first row of each
// block comes up), and across them kTile source rows at a time. A tile's source rows and its
// output rows both stay in the first-level cache while it is made, so each cache line read or
// written is fetched once. 3-byte pixels move as 4-byte words: the byte written past a
// pixel is the next pixel's first, written over right after; the last column of each row
// (read) and the last pixel of each output row (written) move as 3 bytes.
template <int N> struct TurnRow final : RowKernel {
    static constexpr LONG kBlock = 64;
    static constexpr size_t kTile = 64; // source rows
    std::vector<const BYTE*> rows; // source rows in the order output pixels read them
    bool clockwise;
    KitBitmap* out = nullptr;
    LONG last = 0; // end of the band
    LONG made = 0; // rows before this one are written
    TurnRow(const KitBitmap* src, bool cw)
        : rows(PictureRows(src))
        , clockwise(cw)
    {
        if (clockwise)
            std::reverse(rows.begin(), rows.end());
    }
    void Begin(KitBitmap* o) override { out = o; }
    void Band(const KitBitmap&, LONG first, LONG end) override
    {
        made = first;
        last = end;
    }
    void Row(const KitBitmap& src, BYTE*, LONG y) override
    {
        if (y < made)
            return;
        const LONG count = std::min(kBlock, last - y);
        BYTE* targets[kBlock];
        size_t offsets[kBlock]; // of each output row's source column
        bool wide[kBlock]; // a fourth byte may be read after the pixel
        for (LONG k = 0; k < count; ++k) {
            targets[k] = RowPtr(out, y + k);
            // Clockwise, output rows y.. are source columns y..; anticlockwise they run leftwards.
            const LONG column = clockwise ? y + k : src.Width - 1 - y - k;
            offsets[k] = size_t(column) * N;
            wide[k] = column + 1 < src.Width;
        }
        const BYTE* const* __restrict r = rows.data();
        const size_t w = rows.size();
        for (size_t x0 = 0; x0 < w; x0 += kTile) {
            const size_t x1 = std::min(w, x0 + kTile);
            for (LONG k = 0; k < count; ++k) {
                BYTE* __restrict d = targets[k];
                const size_t at = offsets[k];
                size_t x = x0;
                if constexpr (N == 3) {
                    // Up to the row's last pixel, whose fourth byte would be past the row.
                    const size_t words = wide[k] ? std::min(x1, w - 1) : x0;
                    for (; x < words; ++x) {
                        uint32_t v;
                        std::memcpy(&v, r[x] + at, 4);
                        std::memcpy(d + x * 3, &v, 4);
                    }
                }
                for (; x < x1; ++x)
                    std::memcpy(d + x * N, r[x] + at, N);
            }
        }
        made = y + count;
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

struct TurnPackedRow final : RowKernel {
    std::vector<const BYTE*> rows;
    bool clockwise;
    std::vector<BYTE> idx;
    TurnPackedRow(const KitBitmap* src, bool cw)
        : rows(PictureRows(src))
        , clockwise(cw)
        , idx(rows.size())
    {
        if (clockwise)
            std::reverse(rows.begin(), rows.end());
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const LONG column = clockwise ? y : src.Width - 1 - y;
        const int bits = src.BitsPerPixel;
        for (size_t x = 0; x < rows.size(); ++x)
            idx[x] = IndexAt(rows[x], column, bits);
        PackIndices(idx.data(), d, LONG(rows.size()), bits);
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

// A half turn is a mirror and a flip.
int TurnHalf(KitBitmap* b, const long*)
{
    int rc = KitReverseBitmap(b);
    return rc == KIT_SUCCESS ? KitFlipBitmap(b) : rc;
}

// A quarter turn that keeps the canvas: the turned picture centred on a filled canvas of the
// old size (the resolutions are swapped all the same).
int TurnOnCanvas(KitBitmap* b, const long* v)
{
    std::swap(b->XResolution, b->YResolution);
    KitBitmap turned = *b;
    turned.Data = nullptr;
    turned.Allocated = FALSE;
    int rc = KitCopyBitmap(&turned, b);
    if (rc != KIT_SUCCESS)
        return rc;
    rc = KitRotateBitmap(&turned, int(v[0]), KIT_ROTATE_RESIZE, 0);
    if (rc == KIT_SUCCESS)
        rc = KitFillBitmap(b, COLORREF(v[2]));
    if (rc == KIT_SUCCESS)
        rc = KitCombineBitmap(b, (b->Width - turned.Width) / 2, (b->Height - turned.Height) / 2,
            turned.Width, turned.Height, &turned, 0, 0, KIT_CB_OP_COPY);
    KitFreeBitmap(&turned);
    return rc;
}

// --- Rotate by any angle ------------------------------------------------------------------------

constexpr double kKitGeometryPi = 3.14159265358979323846;

// Output pixel centres are mapped back into the source by the inverse turn, stepping in 16.16
// fixed point along each row; each sample blends the four nearest source pixels, a neighbour
// outside the picture counting as the fill colour (so the edges are smooth). Kernels work on
// N-byte pixels of 24 or 32-bit rows; other depths are turned through 32-bit working rows.
template <int N> struct TurnAnyRow final : RowKernel {
    std::vector<const BYTE*> rows;
    double cosA, sinA;
    BYTE fill[4];
    std::shared_ptr<std::vector<BYTE>> working; // the source as 32-bit pixels, below 24 bits
    std::vector<BYTE> line;
    std::unique_ptr<PaletteMatcher> matcher;
    KitBitmap* out = nullptr;
    bool direct;

    TurnAnyRow(const KitBitmap* src, long angle, COLORREF color)
        : cosA(std::cos(double(angle) / 100.0 * kKitGeometryPi / 180.0))
        , sinA(std::sin(double(angle) / 100.0 * kKitGeometryPi / 180.0))
        , direct(src->BitsPerPixel == 24 || src->BitsPerPixel == 32)
    {
        const bool rgb = direct && src->Order == KIT_ORDER_RGB;
        fill[0] = rgb ? GetRValue(color) : GetBValue(color);
        fill[1] = GetGValue(color);
        fill[2] = rgb ? GetBValue(color) : GetRValue(color);
        fill[3] = 255;
        if (direct) {
            rows = PictureRows(src);
            return;
        }
        const size_t w = size_t(src->Width) * 4;
        working = std::make_shared<std::vector<BYTE>>(w * size_t(src->Height));
        for (LONG y = 0; y < src->Height; ++y) {
            BYTE* row = working->data() + size_t(y) * w;
            RowToBgra(src, RowPtr(src, y), row);
            rows.push_back(row);
        }
    }
    // A band's kernel: the same tables and source, scratch of its own (made by Begin).
    TurnAnyRow(const TurnAnyRow& o)
        : RowKernel()
        , rows(o.rows)
        , cosA(o.cosA)
        , sinA(o.sinA)
        , working(o.working)
        , direct(o.direct)
    {
        std::memcpy(fill, o.fill, sizeof fill);
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
    void Begin(KitBitmap* o) override
    {
        out = o;
        if (direct)
            return;
        line.resize(size_t(o->Width) * 4);
        if (IsIndexedDepth(o->BitsPerPixel))
            matcher = std::make_unique<PaletteMatcher>(o->Palette, o->Colors);
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        BYTE* __restrict dst = direct ? d : line.data();
        const LONG sw = src.Width, sh = src.Height, width = out->Width;
        const double dy = y + 0.5 - out->Height / 2.0, dx = 0.5 - width / 2.0;
        constexpr double kOne = 65536.0;
        int64_t u = std::llround((cosA * dx + sinA * dy + sw / 2.0 - 0.5) * kOne);
        int64_t v = std::llround((-sinA * dx + cosA * dy + sh / 2.0 - 0.5) * kOne);
        const int64_t du = std::llround(cosA * kOne), dv = std::llround(-sinA * kOne);
        const BYTE* const* __restrict r = rows.data();
        for (LONG x = 0; x < width; ++x, u += du, v += dv, dst += N) {
            const int64_t x0 = u >> 16, y0 = v >> 16;
            const int fx = int((u >> 8) & 0xFF), fy = int((v >> 8) & 0xFF);
            if (x0 < -1 || y0 < -1 || x0 >= sw || y0 >= sh) {
                std::memcpy(dst, fill, N);
                continue;
            }
            const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < sw && y0 + 1 < sh;
            auto at = [&](int64_t px, int64_t py) -> const BYTE* {
                if (!inside && (px < 0 || py < 0 || px >= sw || py >= sh))
                    return fill;
                return r[py] + px * N;
            };
            const BYTE *p00 = at(x0, y0), *p01 = at(x0 + 1, y0), *p10 = at(x0, y0 + 1),
                       *p11 = at(x0 + 1, y0 + 1);
            for (int c = 0; c < N; ++c) {
                const int top = p00[c] * (256 - fx) + p01[c] * fx;
                const int bottom = p10[c] * (256 - fx) + p11[c] * fx;
                dst[c] = BYTE((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
        if (!direct)
            BgraToRow(out, line.data(), d, matcher.get());
    }
};

// The canvas that holds a w x h picture turned by the angle.
SIZE TurnedSize(LONG w, LONG h, long angle)
{
    const double a = double(angle) / 100.0 * kKitGeometryPi / 180.0;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    // A hair of slack so that an exact fit does not round up to one pixel more.
    return SIZE { std::max<LONG>(1, LONG(std::ceil(w * c + h * s - 1e-6))),
        std::max<LONG>(1, LONG(std::ceil(w * s + h * c - 1e-6))) };
}

int PrepareRotate(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    if (v[0] % 9000 != 0) {
        plan->kind = OperationPlan::kNewOutput;
        if (b->BitsPerPixel == 24)
            plan->kernel = std::make_unique<TurnAnyRow<3>>(b, v[0], COLORREF(v[2]));
        else
            plan->kernel = std::make_unique<TurnAnyRow<4>>(b, v[0], COLORREF(v[2]));
        return KIT_SUCCESS;
    }
    const int quarter = int((v[0] / 9000 % 4 + 4) % 4);
    if (quarter == 0)
        return KIT_SUCCESS; // kDone
    plan->kind = OperationPlan::kComposite;
    if (quarter == 2) {
        plan->composite = TurnHalf;
        return KIT_SUCCESS;
    }
    if (!v[1]) {
        plan->composite = TurnOnCanvas;
        return KIT_SUCCESS;
    }
    const bool clockwise = quarter == 1;
    plan->kind = OperationPlan::kNewOutput;
    plan->swapResolution = true;
    if (b->BitsPerPixel < 8)
        plan->kernel = std::make_unique<TurnPackedRow>(b, clockwise);
    else
        plan->kernel = ForPixelBytes<TurnRow>(b->BitsPerPixel, b, clockwise);
    return KIT_SUCCESS;
}

// --- Resize: nearest pixel ---------------------------------------------------------------------

// Source column of output column x (byte offset of its pixel for N > 0), and source row of y.
std::vector<size_t> NearestColumns(LONG srcWidth, LONG width, size_t bytesPerPixel)
{
    std::vector<size_t> xs(static_cast<size_t>(width));
    for (LONG x = 0; x < width; ++x)
        xs[size_t(x)]
            = size_t((int64_t(x) * srcWidth * 2 + srcWidth) / (int64_t(width) * 2)) * bytesPerPixel;
    return xs;
}

inline LONG NearestRow(LONG y, LONG srcHeight, LONG height)
{
    return LONG((int64_t(y) * srcHeight * 2 + srcHeight) / (int64_t(height) * 2));
}

template <int N> struct NearestRowKernel final : RowKernel {
    std::vector<size_t> xs;
    LONG height;
    NearestRowKernel(const KitBitmap* src, LONG width, LONG h)
        : xs(NearestColumns(src->Width, width, N))
        , height(h)
    {
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const BYTE* __restrict s = RowPtr(&src, NearestRow(y, src.Height, height));
        const size_t* __restrict x = xs.data();
        const size_t w = xs.size();
        for (size_t i = 0; i < w; ++i)
            std::memcpy(d + i * N, s + x[i], N);
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

struct NearestPackedRow final : RowKernel {
    std::vector<size_t> xs;
    LONG height;
    std::vector<BYTE> src, out;
    LONG unpacked = -1; // source row now in `src`
    NearestPackedRow(const KitBitmap* s, LONG width, LONG h)
        : xs(NearestColumns(s->Width, width, 1))
        , height(h)
        , src(static_cast<size_t>(s->Width))
        , out(static_cast<size_t>(width))
    {
    }
    void Row(const KitBitmap& s, BYTE* d, LONG y) override
    {
        const LONG sy = NearestRow(y, s.Height, height);
        if (sy != unpacked) {
            UnpackIndices(RowPtr(&s, sy), src.data(), s.Width, s.BitsPerPixel);
            unpacked = sy;
        }
        for (size_t i = 0; i < xs.size(); ++i)
            out[i] = src[xs[i]];
        PackIndices(out.data(), d, LONG(out.size()), s.BitsPerPixel);
    }
};

// --- Resize: resampled -------------------------------------------------------------------------

struct Contribution {
    LONG first; // first source index
    std::vector<int32_t> weights; // 16.16, sum 65536
};

std::vector<Contribution> Contributions(LONG srcSize, LONG dstSize)
{
    std::vector<Contribution> out(static_cast<size_t>(dstSize));
    const double scale = double(srcSize) / double(dstSize);
    for (LONG i = 0; i < dstSize; ++i) {
        std::vector<double> w;
        LONG first;
        if (scale >= 1.0) {
            // Area average: the source interval [i*scale, (i+1)*scale).
            double a = i * scale, b = (i + 1) * scale;
            first = LONG(std::floor(a));
            LONG last = std::min(LONG(std::ceil(b)) - 1, srcSize - 1);
            for (LONG s = first; s <= last; ++s)
                w.push_back(std::min(b, double(s + 1)) - std::max(a, double(s)));
        } else {
            double c = (i + 0.5) * scale - 0.5;
            c = std::clamp(c, 0.0, double(srcSize - 1));
            first = LONG(std::floor(c));
            double f = c - first;
            w.push_back(1.0 - f);
            if (first + 1 < srcSize)
                w.push_back(f);
        }
        double sum = 0;
        for (double v : w)
            sum += v;
        Contribution& c = out[size_t(i)];
        c.first = first;
        int32_t acc = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            int32_t v = int32_t(std::lround(w[k] / sum * 65536.0));
            c.weights.push_back(v);
            acc += v;
        }
        // Keep the exact sum so flat areas stay flat.
        size_t big
            = size_t(std::max_element(c.weights.begin(), c.weights.end()) - c.weights.begin());
        c.weights[big] += 65536 - acc;
    }
    return out;
}

// The weights of one direction laid out flat: taps of output i are weights[offset[i] ..
// offset[i] + count[i]), starting at source index first[i]. The same again as `widest` taps
// for every output, the missing ones weighing 0 and the start moved back where the taps would
// run past the source (square, from start[i]): a loop of a fixed length the compiler unrolls,
// with the same sums.
struct Taps {
    std::vector<LONG> first;
    std::vector<uint32_t> offset, count;
    std::vector<uint32_t> weights;
    uint32_t widest = 0;
    std::vector<LONG> start;
    std::vector<uint32_t> square; // widest a row

    Taps(LONG srcSize, LONG dstSize)
    {
        for (const Contribution& c : Contributions(srcSize, dstSize)) {
            first.push_back(c.first);
            offset.push_back(uint32_t(weights.size()));
            count.push_back(uint32_t(c.weights.size()));
            for (int32_t w : c.weights)
                weights.push_back(uint32_t(w));
            widest = std::max(widest, uint32_t(c.weights.size()));
        }
        square.assign(first.size() * widest, 0);
        for (size_t i = 0; i < first.size(); ++i) {
            const LONG from = std::min(first[i], srcSize - LONG(widest));
            start.push_back(from);
            for (uint32_t t = 0; t < count[i]; ++t)
                square[i * widest + size_t(first[i] - from) + t] = weights[offset[i] + t];
        }
    }
};

// One source row resampled across to the output width, N samples a pixel, 8.8 fixed point.
template <int N>
void ResampleAcross(const BYTE* __restrict s, uint32_t* __restrict h, const Taps& tx, size_t width)
{
    const LONG* first = tx.first.data();
    const uint32_t* offset = tx.offset.data();
    const uint32_t* count = tx.count.data();
    const uint32_t* weights = tx.weights.data();
    for (size_t x = 0; x < width; ++x) {
        const BYTE* base = s + size_t(first[x]) * N;
        const uint32_t* w = weights + offset[x];
        const uint32_t taps = count[x];
        uint32_t acc[N] = {};
        for (uint32_t t = 0; t < taps; ++t)
            for (int k = 0; k < N; ++k)
                acc[k] += w[t] * base[size_t(t) * N + size_t(k)];
        for (int k = 0; k < N; ++k)
            h[x * N + size_t(k)] = acc[k] >> 8;
    }
}

// The same with T taps for every output (Taps::square).
template <int N, int T>
void ResampleAcrossSquare(
    const BYTE* __restrict s, uint32_t* __restrict h, const Taps& tx, size_t width)
{
    const LONG* start = tx.start.data();
    const uint32_t* __restrict w = tx.square.data();
    for (size_t x = 0; x < width; ++x, w += T) {
        const BYTE* base = s + size_t(start[x]) * N;
        uint32_t acc[N] = {};
        for (int t = 0; t < T; ++t)
            for (int k = 0; k < N; ++k)
                acc[k] += w[t] * base[t * N + k];
        for (int k = 0; k < N; ++k)
            h[x * N + size_t(k)] = acc[k] >> 8;
    }
}

template <int N> void ResampleRowAcross(const BYTE* s, uint32_t* h, const Taps& tx, size_t width)
{
    switch (tx.widest) {
    case 2:
        return ResampleAcrossSquare<N, 2>(s, h, tx, width);
    case 3:
        return ResampleAcrossSquare<N, 3>(s, h, tx, width);
    case 4:
        return ResampleAcrossSquare<N, 4>(s, h, tx, width);
    case 5:
        return ResampleAcrossSquare<N, 5>(s, h, tx, width);
    case 6:
        return ResampleAcrossSquare<N, 6>(s, h, tx, width);
    default:
        return ResampleAcross<N>(s, h, tx, width);
    }
}

template <int N> struct ResampleRow final : RowKernel {
    Taps tx, ty;
    size_t rowLen; // output samples a row
    std::vector<uint32_t> ring; // resampled source rows, slot s % ring size
    std::vector<LONG> held; // source row in each slot, -1: none
    std::vector<uint32_t> acc; // the output row's weighted sums, rounding included

    ResampleRow(const KitBitmap* src, LONG width, LONG height)
        : tx(src->Width, width)
        , ty(src->Height, height)
        , rowLen(size_t(width) * N)
        , ring(size_t(ty.widest) * rowLen)
        , held(ty.widest, -1)
        , acc(rowLen)
    {
    }

    const uint32_t* Across(const KitBitmap& src, LONG s)
    {
        const size_t slot = size_t(s) % held.size();
        uint32_t* h = ring.data() + slot * rowLen;
        if (held[slot] != s) {
            ResampleRowAcross<N>(RowPtr(&src, s), h, tx, rowLen / N);
            held[slot] = s;
        }
        return h;
    }

    // The sums fit 32 bits: a resampled sample is at most 255 x 65536 >> 8 = 65280, the
    // weights of a row add up to 65536, and 65536 x 65280 + 2^23 < 2^32.
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const LONG first = ty.first[size_t(y)];
        const uint32_t* w = ty.weights.data() + ty.offset[size_t(y)];
        const uint32_t taps = ty.count[size_t(y)];
        const size_t n = rowLen;
        uint32_t* __restrict a = acc.data();
        std::fill(acc.begin(), acc.end(), uint32_t(1) << 23);
        for (uint32_t t = 0; t < taps; ++t) {
            const uint32_t* __restrict h = Across(src, first + LONG(t));
            const uint32_t wt = w[t];
            for (size_t i = 0; i < n; ++i)
                a[i] += wt * h[i];
        }
        BYTE* __restrict out = d;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = a[i] >> 24;
            out[i] = BYTE(v > 255 ? 255 : v);
        }
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
};

// 16-bit pictures resample through 24 bits and back.
int ResampleThrough24(KitBitmap* b, const long* v)
{
    int rc = KitColorResBitmap(b, b, 24, 0, nullptr, 0);
    if (rc == KIT_SUCCESS)
        rc = KitSizeBitmap(b, LONG(v[0]), LONG(v[1]), KIT_SIZE_RESAMPLE);
    if (rc == KIT_SUCCESS)
        rc = KitColorResBitmap(b, b, 16, 0, nullptr, 0);
    return rc;
}

// A mirrored bottom-up picture is stored top-left first, which also turns its columns, and
// then resampled from its stored rows.
int ResampleStoredTopLeft(KitBitmap* b, const long* v)
{
    KitChangeViewPerspective(b, KIT_VIEW_TOP_LEFT);
    return KitSizeBitmap(b, LONG(v[0]), LONG(v[1]), KIT_SIZE_RESAMPLE);
}

int PrepareResize(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const LONG width = LONG(v[0]), height = LONG(v[1]);
    if (width == b->Width && height == b->Height)
        return KIT_SUCCESS; // kDone
    const int bits = b->BitsPerPixel;
    const bool resample = v[2] != 0;
    const bool greyIndexed = bits == 8 && IsGreyRamp(b->Palette, 256);
    plan->kind = OperationPlan::kNewOutput;
    if (resample && (bits >= 24 || greyIndexed)) {
        if ((b->ViewPerspective & 3) == KIT_VIEW_BOTTOM_RIGHT) {
            plan->kind = OperationPlan::kComposite;
            plan->composite = ResampleStoredTopLeft;
        } else if (bits == 32)
            plan->kernel = std::make_unique<ResampleRow<4>>(b, width, height);
        else if (bits == 24)
            plan->kernel = std::make_unique<ResampleRow<3>>(b, width, height);
        else
            plan->kernel = std::make_unique<ResampleRow<1>>(b, width, height);
        return KIT_SUCCESS;
    }
    if (resample && bits == 16) {
        plan->kind = OperationPlan::kComposite;
        plan->composite = ResampleThrough24;
        return KIT_SUCCESS;
    }
    if (bits < 8)
        plan->kernel = std::make_unique<NearestPackedRow>(b, width, height);
    else
        plan->kernel = ForPixelBytes<NearestRowKernel>(bits, b, width, height);
    return KIT_SUCCESS;
}

// --- Trim ------------------------------------------------------------------------------------

int CheckTrim(const KitBitmap* b, const long* v)
{
    if (v[0] > b->Width - v[2] || v[1] > b->Height - v[3])
        return KIT_ERROR_INV_RANGE;
    return KIT_SUCCESS;
}

struct TrimRow final : RowKernel {
    LONG left, top;
    LONG width = 0; // of the output, known at Begin
    std::vector<BYTE> idx; // packed depths: the source row unpacked
    TrimRow(LONG l, LONG t)
        : left(l)
        , top(t)
    {
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const BYTE* s = RowPtr(&src, top + y);
        const int bits = src.BitsPerPixel;
        if (bits >= 8) {
            const size_t n = size_t(bits / 8);
            std::memcpy(d, s + size_t(left) * n, size_t(width) * n);
            return;
        }
        idx.resize(size_t(src.Width));
        UnpackIndices(s, idx.data(), src.Width, bits);
        PackIndices(idx.data() + left, d, width, bits);
    }
    void Begin(KitBitmap* out) override { width = out->Width; }
};

int PrepareTrim(const KitBitmap*, const long* v, OperationPlan* plan)
{
    plan->kind = OperationPlan::kNewOutput;
    plan->kernel = std::make_unique<TrimRow>(LONG(v[0]), LONG(v[1]));
    return KIT_SUCCESS;
}

} // namespace

KitShape RotateShape(const KitBitmap* in, const long* v)
{
    const long angle = DropWholeTurns(v[0]);
    if (!v[1])
        return SameShape(in, v);
    if (angle % 9000 != 0) {
        const SIZE size = TurnedSize(in->Width, in->Height, angle);
        return KitShape { size.cx, size.cy, in->BitsPerPixel };
    }
    if ((angle / 9000) % 2 != 0)
        return KitShape { in->Height, in->Width, in->BitsPerPixel };
    return SameShape(in, v);
}

const KitOperationModel kFlipModel = { nullptr, PrepareFlip };
const KitOperationModel kMirrorModel = { nullptr, PrepareMirror };
const KitOperationModel kRotateModel = { nullptr, PrepareRotate };
const KitOperationModel kResizeModel = { nullptr, PrepareResize };
const KitOperationModel kTrimModel = { CheckTrim, PrepareTrim };

} // namespace glimmora::kit

using namespace glimmora::kit;

int KitFlipBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("flip");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitReverseBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("mirror");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitRotateBitmap(KitBitmap* bitmap, int angle, DWORD flags, COLORREF fill)
{
    static const KitOperation& op = OperationNamed("rotate");
    const long values[] = { angle, (flags & KIT_ROTATE_RESIZE) ? 1 : 0, long(fill & 0xFFFFFF) };
    return ApplyOperation(op, bitmap, values);
}

int KitSizeBitmap(KitBitmap* bitmap, LONG width, LONG height, DWORD flags)
{
    static const KitOperation& op = OperationNamed("resize");
    const long values[]
        = { width, height, (flags & (KIT_SIZE_RESAMPLE | KIT_SIZE_BICUBIC)) ? 1 : 0 };
    return ApplyOperation(op, bitmap, values);
}

int KitResampleBitmap(KitBitmap* bitmap, LONG width, LONG height)
{
    return KitSizeBitmap(bitmap, width, height, KIT_SIZE_RESAMPLE);
}

int KitTrimBitmap(KitBitmap* bitmap, LONG left, LONG top, LONG width, LONG height)
{
    static const KitOperation& op = OperationNamed("trim");
    const long values[] = { left, top, width, height };
    return ApplyOperation(op, bitmap, values);
}

namespace {

// One treatment of a level by its two flag bits: keep, invert, 0 or 255.
inline int Treat(int v, DWORD treatment)
{
    switch (treatment & 3) {
    case 1:
        return 255 - v;
    case 2:
        return 0;
    case 3:
        return 255;
    default:
        return v;
    }
}

int Operate(int s, int d, DWORD operation)
{
    switch (operation) {
    case KIT_CB_OP_AND:
        return s & d;
    case KIT_CB_OP_OR:
        return s | d;
    case KIT_CB_OP_XOR:
        return s ^ d;
    case KIT_CB_OP_ADD:
        return std::min(s + d, 255);
    case KIT_CB_OP_SUBSRC:
        return std::max(d - s, 0);
    case KIT_CB_OP_SUBDST:
        return std::max(s - d, 0);
    case KIT_CB_OP_MULTIPLY:
        return s * d / 255;
    case KIT_CB_OP_DIVSRC:
        return s == 0 ? 255 : std::min(d * 255 / s, 255);
    case KIT_CB_OP_DIVDST:
        return d == 0 ? 255 : std::min(s * 255 / d, 255);
    case KIT_CB_OP_AVERAGE:
        return (s + d) / 2;
    case KIT_CB_OP_MIN:
        return std::min(s, d);
    default:
        return std::max(s, d);
    }
}

// Every (source, destination) pair of levels through the flags, so the pixel loop is one
// table look-up per channel whatever the flags are.
struct CombineTable {
    BYTE result[256][256]; // [source][destination]
    explicit CombineTable(DWORD flags)
    {
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                result[s][d] = BYTE(Treat(
                    Operate(Treat(s, flags), Treat(d, flags >> 4), flags & 0x0F00), flags >> 12));
    }
};

bool IsCopy(DWORD flags)
{
    return flags == KIT_CB_OP_COPY || flags == (KIT_CB_DST_0 | KIT_CB_OP_ADD);
}

} // namespace

int KitCombineBitmap(KitBitmap* dst, LONG dstX, LONG dstY, LONG width, LONG height,
    const KitBitmap* src, LONG srcX, LONG srcY, DWORD flags)
{
    if (!IsValidBitmap(dst) || !IsValidBitmap(src))
        return KIT_ERROR_INV_BITMAP;
    if ((flags & ~DWORD(0x3F33)) != 0 || (flags & 0x0F00) > KIT_CB_OP_MAX)
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    // Clip the rectangle to both pictures.
    if (srcX < 0) {
        dstX -= srcX;
        width += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        dstY -= srcY;
        height += srcY;
        srcY = 0;
    }
    if (dstX < 0) {
        srcX -= dstX;
        width += dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        srcY -= dstY;
        height += dstY;
        dstY = 0;
    }
    width = std::min({ width, src->Width - srcX, dst->Width - dstX });
    height = std::min({ height, src->Height - srcY, dst->Height - dstY });
    if (width <= 0 || height <= 0)
        return KIT_SUCCESS;
    const bool copy = IsCopy(flags);
    std::unique_ptr<CombineTable> table;
    if (!copy)
        table = std::make_unique<CombineTable>(flags);
    std::vector<BYTE> s(size_t(src->Width) * 4), d(size_t(dst->Width) * 4);
    PaletteMatcher matcher(dst->Palette, dst->Colors);
    const bool same = copy && src->BitsPerPixel == dst->BitsPerPixel && dst->BitsPerPixel >= 8
        && (dst->BitsPerPixel == 16 || src->Order == dst->Order)
        && (dst->BitsPerPixel != 8
            || std::memcmp(src->Palette, dst->Palette, sizeof(dst->Palette)) == 0);
    for (LONG y = 0; y < height; ++y) {
        if (same) {
            const int n = dst->BitsPerPixel / 8;
            std::memcpy(RowPtr(dst, dstY + y) + size_t(dstX) * size_t(n),
                RowPtr(src, srcY + y) + size_t(srcX) * size_t(n), size_t(width) * size_t(n));
            continue;
        }
        RowToBgra(src, RowPtr(src, srcY + y), s.data());
        RowToBgra(dst, RowPtr(dst, dstY + y), d.data());
        BYTE* __restrict out = &d[size_t(dstX) * 4];
        const BYTE* __restrict in = &s[size_t(srcX) * 4];
        if (copy) {
            std::memcpy(out, in, size_t(width) * 4);
        } else {
            for (size_t i = 0; i < size_t(width) * 4; i += 4)
                for (size_t c = 0; c < 3; ++c)
                    out[i + c] = table->result[in[i + c]][out[i + c]];
        }
        BgraToRow(dst, d.data(), RowPtr(dst, dstY + y), &matcher);
    }
    return KIT_SUCCESS;
}

int KitUnderlayBitmap(KitBitmap* bitmap, const KitBitmap* underlay, DWORD flags)
{
    if (!IsValidBitmap(bitmap) || !IsValidBitmap(underlay))
        return KIT_ERROR_INV_BITMAP;
    if (flags != KIT_UNDERLAY_TILE && flags != KIT_UNDERLAY_STRETCH)
        return KIT_ERROR_INV_PARAMETER;
    // The texture as large as the bitmap, then one multiply over the whole picture.
    KitBitmap texture {};
    int rc = KitCreateBitmap(&texture, KIT_MEMORY_CONVENTIONAL, bitmap->Width, bitmap->Height, 24,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    if (flags == KIT_UNDERLAY_STRETCH) {
        KitBitmap resized {};
        rc = KitCopyBitmap(&resized, underlay);
        if (rc == KIT_SUCCESS)
            rc = KitSizeBitmap(&resized, bitmap->Width, bitmap->Height, KIT_SIZE_RESAMPLE);
        if (rc == KIT_SUCCESS)
            rc = KitCombineBitmap(
                &texture, 0, 0, bitmap->Width, bitmap->Height, &resized, 0, 0, KIT_CB_OP_COPY);
        KitFreeBitmap(&resized);
    } else {
        for (LONG y = 0; y < bitmap->Height && rc == KIT_SUCCESS; y += underlay->Height)
            for (LONG x = 0; x < bitmap->Width && rc == KIT_SUCCESS; x += underlay->Width)
                rc = KitCombineBitmap(&texture, x, y, underlay->Width, underlay->Height, underlay,
                    0, 0, KIT_CB_OP_COPY);
    }
    if (rc == KIT_SUCCESS)
        rc = KitCombineBitmap(
            bitmap, 0, 0, bitmap->Width, bitmap->Height, &texture, 0, 0, KIT_CB_OP_MULTIPLY);
    KitFreeBitmap(&texture);
    return rc;
}
