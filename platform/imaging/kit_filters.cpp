// platform/imaging/kit_filters.cpp
//
// Neighbourhood filters: mosaic, average, median, oil paint, sharpen, emboss, added noise,
// solarize, and the convolution with a caller's matrix. Each reads the whole picture once
// into 32-bit working pixels (edges repeat the nearest pixel), then writes every row in place
// from those through one filter step; indexed pictures keep their palette and take the
// nearest entry. The average and the sharpen of 24 and 32-bit pictures, the filters people
// run on whole photographs, instead sum their square neighbourhoods in two separable passes
// over whole rows, keeping only the original rows they still need (same results, see BoxRows).
// Noise is drawn from a generator seeded the same way at every call, so that applying a step again
// (the editor's undo and redo replay steps) gives the same pixels.
#include "platform/imaging/kit_filters.h"

#include "platform/imaging/internal/kit_operation_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace glimmora::kit {
namespace {

// The picture as B, G, R, A bytes, with reads clamped to the edges.
struct Pixels {
    LONG w = 0, h = 0;
    std::vector<BYTE> bgra;
    explicit Pixels(const KitBitmap* b)
        : w(b->Width)
        , h(b->Height)
        , bgra(size_t(b->Width) * size_t(b->Height) * 4)
    {
        for (LONG y = 0; y < h; ++y)
            RowToBgra(b, RowPtr(b, y), &bgra[size_t(y) * size_t(w) * 4]);
    }
    // Plain comparisons and the plain pointer: this runs for every neighbour of every pixel,
    // and an unoptimised (sanitizer) build makes a call of each std::clamp and operator[].
    const BYTE* At(LONG x, LONG y) const
    {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return bgra.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    }
};

inline BYTE Clamp255(long v)
{
    return BYTE(std::clamp<long>(v, 0, 255));
}

inline int Grey(const BYTE* p)
{
    return (p[2] * 77 + p[1] * 150 + p[0] * 29 + 128) >> 8;
}

// Runs Filter::Pixel(source, x, y, out) for every pixel; out gets B, G, R (alpha is kept).
// Rows run in bands on forks sharing the source, unless the filter keeps state from pixel to
// pixel (kSequential).
template <class Filter> struct FilterRows final : RowKernel {
    Filter filter;
    std::shared_ptr<const Pixels> source;
    std::vector<BYTE> line;
    std::unique_ptr<PaletteMatcher> matcher;
    KitBitmap* target = nullptr;

    FilterRows(const KitBitmap* b, Filter f)
        : filter(std::move(f))
        , source(std::make_shared<Pixels>(b))
    {
    }
    FilterRows(const FilterRows& o)
        : RowKernel()
        , filter(o.filter)
        , source(o.source)
    {
    }
    std::unique_ptr<RowKernel> Fork() const override
    {
        if constexpr (requires { Filter::kSequential; })
            return nullptr;
        else
            return CopyOf(*this);
    }
    void Begin(KitBitmap* b) override
    {
        target = b;
        line.resize(size_t(b->Width) * 4);
        if (IsIndexedDepth(b->BitsPerPixel))
            matcher = std::make_unique<PaletteMatcher>(b->Palette, b->Colors);
    }
    void Row(const KitBitmap& b, BYTE* row, LONG y) override
    {
        if constexpr (requires { filter.WholeRow(*source, y, line.data()); }) {
            filter.WholeRow(*source, y, line.data()); // alpha included
        } else {
            for (LONG x = 0; x < b.Width; ++x) {
                BYTE* out = &line[size_t(x) * 4];
                filter.Pixel(*source, x, y, out);
                out[3] = source->At(x, y)[3];
            }
        }
        BgraToRow(target, line.data(), row, matcher.get());
    }
};

template <class Filter> int Plan(const KitBitmap* b, Filter f, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = std::make_unique<FilterRows<Filter>>(b, std::move(f));
    return KIT_SUCCESS;
}

// --- Mosaic and the square neighbourhoods -------------------------------------------------------

// Every pixel takes the mean of its tile. The means of a band of tiles are summed once, when
// its first row is asked for, and serve the band's other rows: summing the tile again for each
// of its pixels made a picture of 40-pixel tiles cost 1,600 reads a pixel.
struct MosaicFilter {
    explicit MosaicFilter(LONG size)
        : tile(size)
    {
    }
    LONG tile;
    LONG band = -1; // the band of tiles whose means are kept
    std::vector<long> sums; // B, G, R of each tile of the band
    std::vector<BYTE> means;

    void WholeRow(const Pixels& s, LONG y, BYTE* out)
    {
        if (y / tile != band)
            Average(s, y / tile);
        const BYTE* row = s.At(0, y);
        const BYTE* mean = means.data();
        for (LONG x0 = 0; x0 < s.w; x0 += tile, mean += 3) {
            const LONG x1 = std::min(x0 + tile, s.w);
            for (LONG x = x0; x < x1; ++x) {
                BYTE* o = out + size_t(x) * 4;
                o[0] = mean[0], o[1] = mean[1], o[2] = mean[2];
                o[3] = row[size_t(x) * 4 + 3];
            }
        }
    }
    void Average(const Pixels& s, LONG b)
    {
        const LONG y0 = b * tile, y1 = std::min(y0 + tile, s.h);
        const size_t tiles = size_t((s.w + tile - 1) / tile);
        sums.assign(tiles * 3, 0);
        for (LONG y = y0; y < y1; ++y) {
            const BYTE* p = s.At(0, y);
            long* sum = sums.data();
            for (LONG x0 = 0; x0 < s.w; x0 += tile, sum += 3) {
                const LONG x1 = std::min(x0 + tile, s.w);
                for (LONG x = x0; x < x1; ++x, p += 4)
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
            }
        }
        means.resize(tiles * 3);
        for (size_t t = 0; t < tiles; ++t) {
            const LONG x0 = LONG(t) * tile;
            const long n = long(std::min(x0 + tile, s.w) - x0) * long(y1 - y0);
            for (int c = 0; c < 3; ++c)
                means[t * 3 + size_t(c)] = BYTE((sums[t * 3 + size_t(c)] + n / 2) / n);
        }
        band = b;
    }
};

struct AverageFilter {
    LONG size;
    void Pixel(const Pixels& s, LONG x, LONG y, BYTE* out) const
    {
        const LONG r = size / 2;
        long sum[3] = {}, n = 0;
        for (LONG j = y - r; j < y - r + size; ++j)
            for (LONG i = x - r; i < x - r + size; ++i, ++n) {
                const BYTE* p = s.At(i, j);
                sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
            }
        for (int c = 0; c < 3; ++c)
            out[c] = BYTE((sum[c] + n / 2) / n);
    }
};

// The median of each channel over the size x size neighbourhood: the level at place n / 2 of
// the n levels in order. A row at a time, each channel's levels in the window are counted, and
// the window slides along the row a column out and a column in; the median moves from the
// last pixel's by the levels that crossed it, instead of the whole neighbourhood being sorted
// again at every pixel. The window's rows (edges repeated) are looked up once a row and its
// columns once a pixel, so the inner loops are plain reads; counts are 16-bit (121 at most)
// and all three channels' tables fit in the first-level cache.
struct MedianFilter {
    LONG size;
    void WholeRow(const Pixels& s, LONG y, BYTE* out) const
    {
        const LONG r = size / 2;
        const int half = int(size * size / 2);
        const BYTE* rows[16];
        for (LONG j = 0; j < size; ++j)
            rows[j] = s.At(0, y - r + j);
        alignas(64) uint16_t count[3][256] = {};
        int median[3] = {}; // each channel's median so far
        int below[3] = {}; // the levels under it in the window
        const LONG lastX = s.w - 1;
        auto add = [&](LONG x) {
            const size_t at = size_t(x < 0 ? 0 : (x > lastX ? lastX : x)) * 4;
            for (LONG j = 0; j < size; ++j) {
                const BYTE* p = rows[j] + at;
                const int b = p[0], g = p[1], red = p[2];
                ++count[0][b], ++count[1][g], ++count[2][red];
                below[0] += b < median[0], below[1] += g < median[1], below[2] += red < median[2];
            }
        };
        auto remove = [&](LONG x) {
            const size_t at = size_t(x < 0 ? 0 : (x > lastX ? lastX : x)) * 4;
            for (LONG j = 0; j < size; ++j) {
                const BYTE* p = rows[j] + at;
                const int b = p[0], g = p[1], red = p[2];
                --count[0][b], --count[1][g], --count[2][red];
                below[0] -= b < median[0], below[1] -= g < median[1], below[2] -= red < median[2];
            }
        };
        for (LONG i = -r; i < size - r; ++i)
            add(i);
        const BYTE* centre = rows[r];
        for (LONG x = 0; x < s.w; ++x) {
            if (x > 0) {
                remove(x - r - 1);
                add(x - r - 1 + size);
            }
            BYTE* o = out + size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {
                const uint16_t* levels = count[c];
                int m = median[c];
                int under = below[c];
                while (under > half) // too many under it: the median is lower
                    under -= levels[--m];
                while (under + levels[m] <= half) // too few up to it: higher
                    under += levels[m++];
                median[c] = m;
                below[c] = under;
                o[c] = BYTE(m);
            }
            o[3] = centre[size_t(x) * 4 + 3];
        }
    }
};

// The colour of the most frequent grey level in the neighbourhood (the first such pixel).
struct OilPaintFilter {
    LONG size;
    void Pixel(const Pixels& s, LONG x, LONG y, BYTE* out) const
    {
        const LONG r = size / 2;
        std::array<int, 256> count {};
        int best = -1, bestCount = 0;
        const BYTE* pick = s.At(x, y);
        for (LONG j = y - r; j < y - r + size; ++j)
            for (LONG i = x - r; i < x - r + size; ++i) {
                const BYTE* p = s.At(i, j);
                const int g = Grey(p);
                if (++count[size_t(g)] > bestCount
                    || (count[size_t(g)] == bestCount && g == best)) {
                    bestCount = count[size_t(g)];
                    if (g != best) {
                        best = g;
                        pick = p;
                    }
                }
            }
        out[0] = pick[0], out[1] = pick[1], out[2] = pick[2];
    }
};

// --- Convolutions ---------------------------------------------------------------------------

struct Convolution {
    int dim;
    long divisor;
    long bias;
    std::vector<long> k; // dim * dim, row by row
    void Pixel(const Pixels& s, LONG x, LONG y, BYTE* out) const
    {
        const LONG r = dim / 2;
        long sum[3] = {};
        for (int j = 0; j < dim; ++j)
            for (int i = 0; i < dim; ++i) {
                const long c = k[size_t(j) * size_t(dim) + size_t(i)];
                if (!c)
                    continue;
                const BYTE* p = s.At(x - r + i, y - r + j);
                sum[0] += c * p[0], sum[1] += c * p[1], sum[2] += c * p[2];
            }
        for (int c = 0; c < 3; ++c)
            out[c] = Clamp255(sum[c] / divisor + bias);
    }
};

// Sharpen: the pixel pushed away from its 3 x 3 average by change / 1000 (blur below 0).
// Pictures of 24 and 32 bits take the whole-row form (BoxSharpen, same results); this one
// serves the indexed and 16-bit depths, through the working pixels.
struct SharpenFilter {
    long change;
    // A row at a time: the 3 x 3 sums slide along it from column sums of the three rows
    // (edges repeated), instead of nine clamped reads per pixel.
    void WholeRow(const Pixels& s, LONG y, BYTE* out) const
    {
        const BYTE* above = s.At(0, y - 1);
        const BYTE* here = s.At(0, y);
        const BYTE* below = s.At(0, y + 1);
        auto column = [&](LONG x, long* c) {
            x = std::clamp<LONG>(x, 0, s.w - 1);
            for (int k = 0; k < 3; ++k)
                c[k] = above[x * 4 + k] + here[x * 4 + k] + below[x * 4 + k];
        };
        long left[3], middle[3], right[3];
        column(-1, left);
        column(0, middle);
        for (LONG x = 0; x < s.w; ++x) {
            column(x + 1, right);
            const long sum[3] = { left[0] + middle[0] + right[0], left[1] + middle[1] + right[1],
                left[2] + middle[2] + right[2] };
            BYTE* o = out + size_t(x) * 4;
            Push(here + size_t(x) * 4, sum, o);
            o[3] = here[size_t(x) * 4 + 3];
            std::copy(middle, middle + 3, left);
            std::copy(right, right + 3, middle);
        }
    }
    void Push(const BYTE* p, const long* sum, BYTE* out) const
    {
        for (int c = 0; c < 3; ++c) {
            const long mean = (sum[c] + 4) / 9;
            out[c] = Clamp255(p[c] + (p[c] - mean) * change / 1000);
        }
    }
};

// Emboss: the difference from the neighbour in the direction (0 north, clockwise in eighths),
// scaled by depth / 100, on mid-grey.
struct EmbossFilter {
    int dx, dy;
    long depth; // tenths
    void Pixel(const Pixels& s, LONG x, LONG y, BYTE* out) const
    {
        const long diff = Grey(s.At(x + dx, y + dy)) - Grey(s.At(x - dx, y - dy));
        out[0] = out[1] = out[2] = Clamp255(128 + diff * depth / 100);
    }
};

// Noise: each pixel's channel moves by a value in -range..range (range 0..255 from tenths of
// a percent of full scale), from a generator with a fixed seed.
struct NoiseFilter {
    long range;
    int channel;
    static constexpr bool kSequential = true; // one generator runs through the pixels
    mutable uint32_t state = 0x9E3779B9u;
    void Pixel(const Pixels& s, LONG x, LONG y, BYTE* out) const
    {
        const BYTE* p = s.At(x, y);
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        // xorshift32: cheap and the same on every platform.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const long shift = range ? long(state % uint32_t(2 * range + 1)) - range : 0;
        for (int c = 0; c < 3; ++c) {
            const int ch = c == 0 ? KIT_CHANNEL_BLUE : c == 1 ? KIT_CHANNEL_GREEN : KIT_CHANNEL_RED;
            if (channel == KIT_CHANNEL_MASTER || channel == ch)
                out[c] = Clamp255(p[c] + shift);
        }
    }
};

// --- Square neighbourhoods of 24 and 32-bit pictures, on whole rows ------------------------------

// The average and the sharpen need only the sum of each sample's size x size neighbourhood
// (edges repeating), and that sum is separable. A vertical pass adds the `size` source rows
// into one row of 16-bit column sums, padded at each end by the radius with copies of the edge
// pixel's sums; a horizontal pass then adds `size` neighbouring column sums. Both are straight
// loops over contiguous samples that the compiler vectorises (121 samples of 255 fit 16 bits).
// Channels are summed alike whatever their order, and a neighbourhood is symmetric, so stored
// rows are read as they lie; the fourth byte of 32-bit pixels is copied. The picture changes
// in place, in bands on every core, without a second copy of it.

// Exact division by a divisor d of 1..121 of any value up to 255 d + d / 2 + 4 (a rounded
// sum of d samples) as a multiply and a shift in 32 bits: with m = 2^23 / d + 1 the error
// x (m d - 2^23) / 2^23 stays below 1 / d while x d < 2^23, and x m stays below 2^32.
class Divider {
public:
    explicit Divider(uint32_t divisor)
        : m_multiplier((uint32_t(1) << kShift) / divisor + 1)
    {
    }
    uint32_t operator()(uint32_t x) const { return (x * m_multiplier) >> kShift; }

private:
    static constexpr int kShift = 23;
    uint32_t m_multiplier;
};

// Each sample the rounded mean of its neighbourhood: (sum + n / 2) / n.
struct BoxMean {
    uint32_t half;
    Divider divide;
    explicit BoxMean(LONG size)
        : half(uint32_t(size * size / 2))
        , divide(uint32_t(size * size))
    {
    }
    void Samples(const uint16_t* __restrict sum, const BYTE*, BYTE* __restrict out, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = BYTE(divide(uint32_t(sum[i]) + half));
    }
};

// Each sample pushed away from its 3 x 3 mean, as SharpenFilter: p + (p - mean) x change /
// 1000 (C's division, towards zero) with the mean (sum + 4) / 9. The product is below 2^18 in
// size, so single precision holds it exactly, and its correctly rounded quotient by 1000 is
// never within 1 / 1000 of the next whole number unless it is one: truncating it gives C's
// quotient, in a loop the compiler vectorises.
struct BoxSharpen {
    Divider nine { 9 };
    int change;
    explicit BoxSharpen(long c)
        : change(int(c))
    {
    }
    void Samples(const uint16_t* __restrict sum, const BYTE* __restrict self, BYTE* __restrict out,
        size_t n) const
    {
        for (size_t i = 0; i < n; ++i) {
            const int p = self[i];
            const int mean = int(nine(uint32_t(sum[i]) + 4));
            const int push = int(float((p - mean) * change) / 1000.0f);
            out[i] = BYTE(std::clamp(p + push, 0, 255));
        }
    }
};

// In place: row y is written once its neighbourhood is read, so the kernel keeps the
// originals it still needs. Rows of its band it has already written come from a ring of the
// last `size / 2 + 1` originals (row y's own is the newest), rows outside its band from copies
// taken in Band while the picture was whole, rows below y in its band from the picture.
template <int N, class Finish> struct BoxRows final : RowKernel {
    Finish finish;
    LONG size;
    LONG radius;
    size_t samples = 0; // bytes of pixels in a row
    LONG height = 0;
    LONG first = 0, last = 0; // the band
    std::vector<BYTE>
        ring; // originals of band rows y - radius .. y, row j in slot j % (radius + 1)
    std::vector<BYTE> outside; // originals of the radius rows above the band, then below it
    std::vector<uint16_t> columns; // column sums of the row, `radius` edge copies each end
    std::vector<uint16_t> sums; // neighbourhood sums of the row

    BoxRows(Finish f, LONG s)
        : finish(std::move(f))
        , size(s)
        , radius(s / 2)
    {
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
    void Begin(KitBitmap* b) override
    {
        samples = size_t(b->Width) * N;
        height = b->Height;
        ring.assign(samples * size_t(radius + 1), 0);
        outside.assign(samples * size_t(2 * radius), 0);
        columns.assign(samples + size_t(2 * radius) * N, 0);
        sums.assign(samples, 0);
    }
    void Band(const KitBitmap& src, LONG from, LONG to) override
    {
        first = from;
        last = to;
        for (LONG k = 0; k < radius; ++k) {
            std::memcpy(
                Outside(first - radius + k), RowPtr(&src, Clamped(first - radius + k)), samples);
            std::memcpy(Outside(last + k), RowPtr(&src, Clamped(last + k)), samples);
        }
    }
    LONG Clamped(LONG j) const { return std::clamp<LONG>(j, 0, height - 1); }
    BYTE* Outside(LONG j)
    {
        const size_t slot = j < first ? size_t(j - (first - radius)) : size_t(radius + j - last);
        return outside.data() + slot * samples;
    }
    BYTE* Ring(LONG j) { return ring.data() + size_t(j % (radius + 1)) * samples; }
    // The original of picture row j (clamped to the picture) as seen from output row y.
    const BYTE* Original(const KitBitmap& src, LONG j, LONG y)
    {
        j = Clamped(j);
        if (j < first || j >= last)
            return Outside(j);
        return j <= y ? Ring(j) : RowPtr(&src, j);
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        std::memcpy(Ring(y), d, samples);

        uint16_t* __restrict col = columns.data() + size_t(radius) * N;
        const BYTE* __restrict top = Original(src, y - radius, y);
        for (size_t i = 0; i < samples; ++i)
            col[i] = top[i];
        for (LONG j = 1; j < size; ++j) {
            const BYTE* __restrict s = Original(src, y - radius + j, y);
            for (size_t i = 0; i < samples; ++i)
                col[i] = uint16_t(col[i] + s[i]);
        }
        uint16_t* padded = columns.data();
        for (size_t k = 0; k < size_t(radius) * N; ++k) {
            padded[k] = col[k % N];
            col[samples + k] = col[samples - N + k % N];
        }

        uint16_t* __restrict sum = sums.data();
        const uint16_t* __restrict from = padded;
        for (size_t i = 0; i < samples; ++i)
            sum[i] = from[i];
        for (LONG j = 1; j < size; ++j) {
            const uint16_t* __restrict next = from + size_t(j) * N;
            for (size_t i = 0; i < samples; ++i)
                sum[i] = uint16_t(sum[i] + next[i]);
        }

        const BYTE* self = Ring(y);
        finish.Samples(sum, self, d, samples);
        if constexpr (N == 4)
            for (size_t i = 3; i < samples; i += 4)
                d[i] = self[i];
    }
};

// The whole-row form for 24 and 32-bit pictures; false for the other depths.
template <class Finish> bool PlanBox(const KitBitmap* b, Finish f, LONG size, OperationPlan* plan)
{
    if (b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
        return false;
    plan->kind = OperationPlan::kInPlace;
    if (b->BitsPerPixel == 24)
        plan->kernel = std::make_unique<BoxRows<3, Finish>>(std::move(f), size);
    else
        plan->kernel = std::make_unique<BoxRows<4, Finish>>(std::move(f), size);
    return true;
}

int PrepareMosaic(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    return Plan(b, MosaicFilter(LONG(v[0])), plan);
}
int PrepareAverage(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    if (PlanBox(b, BoxMean(LONG(v[0])), LONG(v[0]), plan))
        return KIT_SUCCESS;
    return Plan(b, AverageFilter { LONG(v[0]) }, plan);
}
int PrepareMedian(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    return Plan(b, MedianFilter { LONG(v[0]) }, plan);
}
int PrepareOilPaint(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    return Plan(b, OilPaintFilter { LONG(v[0]) }, plan);
}
int PrepareSharpen(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    if (v[0] == 0)
        return KIT_SUCCESS; // kDone
    if (PlanBox(b, BoxSharpen(v[0]), 3, plan))
        return KIT_SUCCESS;
    return Plan(b, SharpenFilter { v[0] }, plan);
}
int PrepareEmboss(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    // direction 0..7: north, north-east, east, ... as (dx, dy) of the lit side
    static const int kDx[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
    static const int kDy[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
    return Plan(b, EmbossFilter { kDx[v[0]], kDy[v[0]], v[1] }, plan);
}
int PrepareNoise(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    if (v[0] == 0)
        return KIT_SUCCESS; // kDone
    return Plan(b, NoiseFilter { (v[0] * 255 + 500) / 1000, int(v[1]) }, plan);
}

} // namespace

const KitOperationModel kMosaicModel = { nullptr, PrepareMosaic };
const KitOperationModel kAverageModel = { nullptr, PrepareAverage };
const KitOperationModel kMedianModel = { nullptr, PrepareMedian };
const KitOperationModel kOilPaintModel = { nullptr, PrepareOilPaint };
const KitOperationModel kSharpenModel = { nullptr, PrepareSharpen };
const KitOperationModel kEmbossModel = { nullptr, PrepareEmboss };
const KitOperationModel kNoiseModel = { nullptr, PrepareNoise };

int SpatialFilterBitmap(KitBitmap* bitmap, const KitSpatialFilter* filter)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (!filter || filter->Divisor == 0 || filter->Dimension < 1
        || filter->Dimension > KIT_MAX_FILTER_DIMENSION || !filter->Coefficients
        || filter->Bias < -255 || filter->Bias > 255)
        return KIT_ERROR_INV_PARAMETER;
    if (!KitDepthBit(bitmap->BitsPerPixel))
        return KIT_ERROR_BITS_PER_PIXEL;
    const size_t n = size_t(filter->Dimension) * size_t(filter->Dimension);
    Convolution c { filter->Dimension, filter->Divisor, filter->Bias,
        std::vector<long>(filter->Coefficients, filter->Coefficients + n) };
    OperationPlan plan;
    Plan(bitmap, std::move(c), &plan);
    return RunInPlace(plan, bitmap);
}

} // namespace glimmora::kit

using namespace glimmora::kit;

namespace {

int RunNamed(const char* name, KitBitmap* bitmap, std::initializer_list<long> values)
{
    return ApplyOperation(OperationNamed(name), bitmap, values.begin());
}

} // namespace

int KitMosaicBitmap(KitBitmap* bitmap, int tile)
{
    return RunNamed("mosaic", bitmap, { tile });
}
int KitAverageFilterBitmap(KitBitmap* bitmap, int size)
{
    return RunNamed("average", bitmap, { size });
}
int KitMedianFilterBitmap(KitBitmap* bitmap, int size)
{
    return RunNamed("median", bitmap, { size });
}
int KitOilPaintBitmap(KitBitmap* bitmap, int size)
{
    return RunNamed("oil paint", bitmap, { size });
}
int KitSharpenBitmap(KitBitmap* bitmap, int change)
{
    return RunNamed("unsharp mask", bitmap, { change });
}
int KitEmbossBitmap(KitBitmap* bitmap, int direction, int depth)
{
    return RunNamed("emboss", bitmap, { direction, depth });
}
int KitAddNoiseBitmap(KitBitmap* bitmap, int range, int channel)
{
    return RunNamed("noise", bitmap, { range, channel });
}
int KitSolarizeBitmap(KitBitmap* bitmap, int threshold)
{
    return RunNamed("solarize", bitmap, { threshold });
}
int KitSpatialFilterBitmap(KitBitmap* bitmap, const KitSpatialFilter* filter)
{
    return SpatialFilterBitmap(bitmap, filter);
}

namespace {

// The eight neighbours of a 3 x 3 matrix clockwise from north, as matrix positions.
constexpr int kCompass[8] = { 1, 2, 5, 8, 7, 6, 3, 0 };

struct PredefinedFilters {
    long coefficients[KIT_PREDEFINED_FILTER_COUNT][9] = {};
    KitSpatialFilter filters[KIT_PREDEFINED_FILTER_COUNT] = {};

    void Set(int n, std::initializer_list<long> k, long divisor = 1, long bias = 0)
    {
        std::copy(k.begin(), k.end(), coefficients[n]);
        filters[n] = KitSpatialFilter { divisor, bias, 3, coefficients[n] };
    }
    PredefinedFilters()
    {
        for (int d = 0; d < 8; ++d) {
            long emboss[9] = {}, gradient[9] = {};
            emboss[kCompass[d]] = -1; // the lit side
            emboss[kCompass[(d + 4) % 8]] = 1;
            emboss[4] = 0;
            gradient[4] = -2;
            for (int k = 0; k < 8; ++k) {
                const int away = (k - d + 8) % 8; // 0 the direction itself .. 4 opposite
                gradient[kCompass[k]] = away >= 3 && away <= 5 ? -1 : 1;
            }
            std::copy(emboss, emboss + 9, coefficients[d]);
            filters[d] = KitSpatialFilter { 1, 128, 3, coefficients[d] };
            std::copy(gradient, gradient + 9, coefficients[8 + d]);
            filters[8 + d] = KitSpatialFilter { 1, 0, 3, coefficients[8 + d] };
        }
        Set(16, { 0, -1, 0, -1, 4, -1, 0, -1, 0 });
        Set(17, { -1, -1, -1, -1, 8, -1, -1, -1, -1 });
        Set(18, { 1, -2, 1, -2, 4, -2, 1, -2, 1 });
        Set(19, { -1, 0, -1, 0, 4, 0, -1, 0, -1 });
        Set(20, { -1, -2, -1, 0, 0, 0, 1, 2, 1 });
        Set(21, { -1, 0, 1, -2, 0, 2, -1, 0, 1 });
        Set(22, { -1, -1, -1, 0, 0, 0, 1, 1, 1 });
        Set(23, { -1, 0, 1, -1, 0, 1, -1, 0, 1 });
        Set(24, { -1, 0, 0, 0, 1, 0, 0, 0, 0 }, 1, 128);
        Set(25, { 0, 0, 0, -1, 1, 0, 0, 0, 0 }, 1, 128);
        Set(26, { 0, -1, 0, 0, 1, 0, 0, 0, 0 }, 1, 128);
        Set(27, { -1, -1, -1, 2, 2, 2, -1, -1, -1 });
        Set(28, { -1, 2, -1, -1, 2, -1, -1, 2, -1 });
        Set(29, { 2, -1, -1, -1, 2, -1, -1, -1, 2 });
        Set(30, { -1, -1, 2, -1, 2, -1, 2, -1, -1 });
        Set(31, { 0, -1, 0, -1, 5, -1, 0, -1, 0 });
        Set(32, { 1, 1, 1, 1, 1, 1, 1, 1, 1 }, 9);
    }
};

} // namespace

const KitSpatialFilter* KitPredefinedFilter(int number)
{
    static const PredefinedFilters table;
    if (number < 0 || number >= KIT_PREDEFINED_FILTER_COUNT)
        return nullptr;
    return &table.filters[number];
}
