// platform/imaging/kit_color_adjust.cpp
//
// Brightness and contrast are a 256-entry table applied to every colour byte; saturation
// is integer arithmetic around a fixed-point grey level; hue rotates each pixel on the hue
// hexagon. Each is an operation of the table (kit_operations.cpp) with one row kernel
// (AdjustRow) around its pixel step: indexed bitmaps change their palette, 24 and 32-bit
// rows change in place with the channel offsets of their byte order, and 16-bit rows go
// through 32-bit working rows. A change of 0 is settled before any row.
#include "platform/imaging/kit_color_adjust.h"

#include "platform/imaging/internal/kit_operation_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace glimmora::kit {
namespace {

using Table = std::array<BYTE, 256>;

// Channel positions in a pixel: blue, green, red.
struct Offsets {
    int b, g, r;
};

// Runs Step::Pixels(p, step, offsets, count) over the palette of an indexed bitmap (in
// Begin), or over each row: in place for 24 and 32 bits, through a working row for 16.
template <typename Step> struct AdjustRow final : RowKernel {
    Step step;
    Offsets offsets { 0, 1, 2 };
    std::vector<BYTE> bgra;

    bool forks = false; // rows alone change: not a palette

    AdjustRow(const KitBitmap* b, Step s)
        : step(s)
        , forks(!IsIndexedDepth(b->BitsPerPixel))
    {
        if (b->Order == KIT_ORDER_RGB && b->BitsPerPixel >= 24)
            offsets = Offsets { 2, 1, 0 };
    }
    void Begin(KitBitmap* b) override
    {
        if (IsIndexedDepth(b->BitsPerPixel))
            step.Pixels(reinterpret_cast<BYTE*>(b->Palette), 4, Offsets { 0, 1, 2 },
                size_t(1) << b->BitsPerPixel);
    }
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        const size_t width = size_t(b.Width);
        if (b.BitsPerPixel == 16) {
            bgra.resize(width * 4);
            RowToBgra(&b, row, bgra.data());
            step.Pixels(bgra.data(), 4, Offsets { 0, 1, 2 }, width);
            BgraToRow(&b, bgra.data(), row, nullptr);
            return;
        }
        step.Pixels(row, b.BitsPerPixel / 8, offsets, width);
    }
    std::unique_ptr<RowKernel> Fork() const override { return forks ? CopyOf(*this) : nullptr; }
};

template <typename Step> void PlanAdjust(const KitBitmap* b, Step step, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = std::make_unique<AdjustRow<Step>>(b, step);
    if (IsIndexedDepth(b->BitsPerPixel))
        plan->rows = 0;
}

// Every colour byte through a table.
struct TableStep {
    Table table;
    void Pixels(BYTE* p, int step, Offsets, size_t n) const
    {
        const BYTE* __restrict t = table.data();
        if (step == 3) {
            // Every byte of a 24-bit row is a colour byte: one straight loop.
            BYTE* __restrict q = p;
            for (size_t i = 0; i < n * 3; ++i)
                q[i] = t[q[i]];
            return;
        }
        for (size_t i = 0; i < n; ++i, p += step) {
            p[0] = t[p[0]];
            p[1] = t[p[1]];
            p[2] = t[p[2]];
        }
    }
};

inline BYTE KitColorAdjustClamp(int v)
{
    return BYTE(std::clamp(v, 0, 255));
}

int PrepareBrightness(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int change = int(v[0]);
    if (change == 0)
        return KIT_SUCCESS; // kDone
    TableStep step;
    Table& table = step.table;
    for (int i = 0; i < 256; ++i) {
        table[size_t(i)] = change > 0 ? BYTE(i + (500 + (255 - i) * change) / 1000)
                                      : BYTE((500 + i * (1000 + change)) / 1000);
    }
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

int PrepareContrast(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int change = int(v[0]);
    if (change == 0)
        return KIT_SUCCESS; // kDone
    TableStep step;
    Table& table = step.table;
    for (int i = 0; i < 256; ++i) {
        if (change == 1000) {
            table[size_t(i)] = i < 128 ? 0 : 255;
            continue;
        }
        double factor = change > 0 ? 1000.0 / (1000 - change) : (1000 + change) / 1000.0;
        table[size_t(i)] = KitColorAdjustClamp(int(std::lround(127.5 + (i - 127.5) * factor)));
    }
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Fixed point, 10 bits: k = 1024 keeps the colour, 0 gives the grey, 2048 doubles it.
struct SaturationStep {
    int factor;
    template <int N> void Loop(BYTE* p, Offsets o, size_t n) const
    {
        const int k = factor; // a local: stores to the row cannot change it
        for (size_t i = 0; i < n; ++i, p += N) {
            int b = p[o.b], g = p[o.g], r = p[o.r];
            int grey = (r * 77 + g * 150 + b * 29 + 128) >> 8;
            p[o.b] = KitColorAdjustClamp(grey + (((b - grey) * k + 512) >> 10));
            p[o.g] = KitColorAdjustClamp(grey + (((g - grey) * k + 512) >> 10));
            p[o.r] = KitColorAdjustClamp(grey + (((r - grey) * k + 512) >> 10));
        }
    }
    void Pixels(BYTE* p, int step, Offsets o, size_t n) const
    {
        step == 3 ? Loop<3>(p, o, n) : Loop<4>(p, o, n);
    }
};

int PrepareSaturation(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int change = int(v[0]);
    if (change == 0)
        return KIT_SUCCESS; // kDone
    PlanAdjust(b, SaturationStep { 1024 + change * 1024 / 1000 }, plan);
    return KIT_SUCCESS;
}

struct HueStep {
    int degrees; // 1..359
    template <int N> void Loop(BYTE* p, Offsets o, size_t n) const
    {
        const int turn = degrees; // a local: stores to the row cannot change it
        for (size_t i = 0; i < n; ++i, p += N) {
            int b = p[o.b], g = p[o.g], r = p[o.r];
            int hi = std::max({ r, g, b }), lo = std::min({ r, g, b });
            int span = hi - lo;
            if (span == 0)
                continue;
            // Hue in sixths of the wheel, 0..6, red at 0, green at 2, blue at 4.
            double h;
            if (hi == r)
                h = double(g - b) / span;
            else if (hi == g)
                h = 2.0 + double(b - r) / span;
            else
                h = 4.0 + double(r - g) / span;
            h += turn / 60.0;
            h = std::fmod(h + 6.0, 6.0);
            int sector = std::min(int(h), 5);
            double f = h - sector;
            int rising = lo + int(std::lround(span * f));
            int falling = hi - int(std::lround(span * f));
            int nr, ng, nb;
            switch (sector) {
            case 0:
                nr = hi, ng = rising, nb = lo;
                break;
            case 1:
                nr = falling, ng = hi, nb = lo;
                break;
            case 2:
                nr = lo, ng = hi, nb = rising;
                break;
            case 3:
                nr = lo, ng = falling, nb = hi;
                break;
            case 4:
                nr = rising, ng = lo, nb = hi;
                break;
            default:
                nr = hi, ng = lo, nb = falling;
                break;
            }
            p[o.r] = BYTE(nr);
            p[o.g] = BYTE(ng);
            p[o.b] = BYTE(nb);
        }
    }
    void Pixels(BYTE* p, int step, Offsets o, size_t n) const
    {
        step == 3 ? Loop<3>(p, o, n) : Loop<4>(p, o, n);
    }
};

int PrepareHue(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int turn = int(((v[0] % 360) + 360) % 360);
    if (turn == 0)
        return KIT_SUCCESS; // kDone
    PlanAdjust(b, HueStep { turn }, plan);
    return KIT_SUCCESS;
}

// --- Levels: tables built from the values or from the picture's histogram ----------------------

// The grey level of a pixel, as the histogram's master channel counts it.
inline int Intensity(int r, int g, int b)
{
    return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

int PrepareGamma(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int gamma = int(v[0]); // hundredths; above 100 lightens
    if (gamma == 100)
        return KIT_SUCCESS; // kDone
    TableStep step;
    for (int i = 0; i < 256; ++i)
        step.table[size_t(i)]
            = KitColorAdjustClamp(int(std::lround(255.0 * std::pow(i / 255.0, 100.0 / gamma))));
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Contrast around the picture's mean grey level instead of mid-grey.
int PrepareHistogramContrast(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int change = int(v[0]);
    if (change == 0)
        return KIT_SUCCESS; // kDone
    DWORD counts[256];
    int rc = KitGetBitmapHistogram(b, counts, KIT_CHANNEL_MASTER);
    if (rc != KIT_SUCCESS)
        return rc;
    uint64_t n = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        n += counts[i];
        sum += uint64_t(i) * counts[i];
    }
    const double mean = n ? double(sum) / double(n) : 127.5;
    TableStep step;
    for (int i = 0; i < 256; ++i) {
        if (change == 1000) {
            step.table[size_t(i)] = i < mean ? 0 : 255;
            continue;
        }
        const double factor = change > 0 ? 1000.0 / (1000 - change) : (1000 + change) / 1000.0;
        step.table[size_t(i)] = KitColorAdjustClamp(int(std::lround(mean + (i - mean) * factor)));
    }
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Grey levels spread so that each holds about as many pixels; the table maps every channel.
int PrepareEqualize(const KitBitmap* b, const long*, OperationPlan* plan)
{
    DWORD counts[256];
    int rc = KitGetBitmapHistogram(b, counts, KIT_CHANNEL_MASTER);
    if (rc != KIT_SUCCESS)
        return rc;
    uint64_t cdf[256], running = 0, lowest = 0;
    for (int i = 0; i < 256; ++i) {
        running += counts[i];
        cdf[i] = running;
        if (!lowest && running)
            lowest = running;
    }
    if (running == lowest)
        return KIT_SUCCESS; // one grey level: nothing to spread
    TableStep step;
    for (int i = 0; i < 256; ++i)
        step.table[size_t(i)] = cdf[i] < lowest
            ? 0
            : BYTE(((cdf[i] - lowest) * 255 + (running - lowest) / 2) / (running - lowest));
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// The lowest and highest channel value present become 0 and 255.
int PrepareStretch(const KitBitmap* b, const long*, OperationPlan* plan)
{
    int lo = 255, hi = 0;
    for (int channel : { KIT_CHANNEL_RED, KIT_CHANNEL_GREEN, KIT_CHANNEL_BLUE }) {
        DWORD counts[256];
        int rc = KitGetBitmapHistogram(b, counts, channel);
        if (rc != KIT_SUCCESS)
            return rc;
        for (int i = 0; i < 256; ++i)
            if (counts[i]) {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
    }
    if (hi <= lo || (lo == 0 && hi == 255))
        return KIT_SUCCESS; // flat, or already the full range
    TableStep step;
    const int span = hi - lo;
    for (int i = 0; i < 256; ++i)
        step.table[size_t(i)] = KitColorAdjustClamp(((i - lo) * 255 + span / 2) / span);
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Pixels whose grey level lies in [lowest, highest] become white, the others black (all of
// them when lowest is above highest).
struct IntensityDetectStep {
    int lowest, highest;
    template <int N> void Loop(BYTE* p, Offsets o, size_t n) const
    {
        const int lo = lowest, hi = highest;
        for (size_t i = 0; i < n; ++i, p += N) {
            const int grey = Intensity(p[o.r], p[o.g], p[o.b]);
            const BYTE out = grey >= lo && grey <= hi ? 255 : 0;
            p[o.r] = p[o.g] = p[o.b] = out;
        }
    }
    void Pixels(BYTE* p, int step, Offsets o, size_t n) const
    {
        step == 3 ? Loop<3>(p, o, n) : Loop<4>(p, o, n);
    }
};

int PrepareIntensityDetect(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    PlanAdjust(b, IntensityDetectStep { int(v[0]), int(v[1]) }, plan);
    return KIT_SUCCESS;
}

// Each channel quantised to `levels` levels spread over 0..255.
int PreparePosterize(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    const int levels = int(v[0]);
    TableStep step;
    for (int i = 0; i < 256; ++i)
        step.table[size_t(i)] = BYTE(((i * levels) >> 8) * 255 / (levels - 1));
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Levels at or above the threshold are inverted.
int PrepareSolarize(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    TableStep step;
    for (int i = 0; i < 256; ++i)
        step.table[size_t(i)] = i >= v[0] ? BYTE(255 - i) : BYTE(i);
    PlanAdjust(b, step, plan);
    return KIT_SUCCESS;
}

// Every stored bit 0 (indexed pictures: palette entry 0 everywhere).
struct ClearRow final : RowKernel {
    void Row(const KitBitmap& b, BYTE* row, LONG) override
    {
        std::memset(row, 0, size_t(b.BytesPerLine));
    }
};

int PrepareClear(const KitBitmap*, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kInPlace;
    plan->kernel = std::make_unique<ClearRow>();
    return KIT_SUCCESS;
}

// One channel (or all three) through a caller's table.
struct ChannelTableStep {
    Table table;
    int channel; // KIT_CHANNEL_*
    void Pixels(BYTE* p, int step, Offsets o, size_t n) const
    {
        const BYTE* __restrict t = table.data();
        for (size_t i = 0; i < n; ++i, p += step) {
            if (channel == KIT_CHANNEL_MASTER || channel == KIT_CHANNEL_BLUE)
                p[o.b] = t[p[o.b]];
            if (channel == KIT_CHANNEL_MASTER || channel == KIT_CHANNEL_GREEN)
                p[o.g] = t[p[o.g]];
            if (channel == KIT_CHANNEL_MASTER || channel == KIT_CHANNEL_RED)
                p[o.r] = t[p[o.r]];
        }
    }
};

} // namespace

const KitOperationModel kGammaModel = { nullptr, PrepareGamma };
const KitOperationModel kHistogramContrastModel = { nullptr, PrepareHistogramContrast };
const KitOperationModel kEqualizeModel = { nullptr, PrepareEqualize };
const KitOperationModel kStretchModel = { nullptr, PrepareStretch };
const KitOperationModel kIntensityDetectModel = { nullptr, PrepareIntensityDetect };
const KitOperationModel kPosterizeModel = { nullptr, PreparePosterize };
const KitOperationModel kClearModel = { nullptr, PrepareClear };
const KitOperationModel kSolarizeModel = { nullptr, PrepareSolarize };

// A plain function: the table is not a declared value. Runs the same adjustment kernel.
int RemapBitmapIntensity(KitBitmap* bitmap, const BYTE table[256], int channel)
{
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    if (!table || channel < KIT_CHANNEL_MASTER || channel > KIT_CHANNEL_BLUE)
        return KIT_ERROR_INV_PARAMETER;
    if (!KitDepthBit(bitmap->BitsPerPixel))
        return KIT_ERROR_BITS_PER_PIXEL;
    ChannelTableStep step;
    std::copy(table, table + 256, step.table.begin());
    step.channel = channel;
    OperationPlan plan;
    PlanAdjust(bitmap, step, &plan);
    plan.kernel->Begin(bitmap);
    const LONG rows = plan.rows < 0 ? bitmap->Height : plan.rows;
    plan.kernel->Band(*bitmap, 0, rows);
    for (LONG y = 0; y < rows; ++y)
        plan.kernel->Row(*bitmap, RowPtr(bitmap, y), y);
    return KIT_SUCCESS;
}

const KitOperationModel kBrightnessModel = { nullptr, PrepareBrightness };
const KitOperationModel kContrastModel = { nullptr, PrepareContrast };
const KitOperationModel kSaturationModel = { nullptr, PrepareSaturation };
const KitOperationModel kHueModel = { nullptr, PrepareHue };

} // namespace glimmora::kit

using namespace glimmora::kit;

int KitChangeBitmapBrightness(KitBitmap* bitmap, int change)
{
    static const KitOperation& op = OperationNamed("brightness");
    return ApplyOneValueOperation(op, bitmap, change);
}

int KitChangeBitmapContrast(KitBitmap* bitmap, int change)
{
    static const KitOperation& op = OperationNamed("contrast");
    return ApplyOneValueOperation(op, bitmap, change);
}

int KitChangeBitmapSaturation(KitBitmap* bitmap, int change)
{
    static const KitOperation& op = OperationNamed("saturation");
    return ApplyOneValueOperation(op, bitmap, change);
}

int KitChangeBitmapHue(KitBitmap* bitmap, int angle)
{
    static const KitOperation& op = OperationNamed("hue");
    return ApplyOneValueOperation(op, bitmap, angle);
}

int KitChangeBitmapGamma(KitBitmap* bitmap, int gamma)
{
    static const KitOperation& op = OperationNamed("gamma");
    return ApplyOneValueOperation(op, bitmap, gamma);
}

int KitChangeBitmapHistogramContrast(KitBitmap* bitmap, int change)
{
    static const KitOperation& op = OperationNamed("histogram contrast");
    return ApplyOneValueOperation(op, bitmap, change);
}

int KitHistogramEqualizeBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("equalize");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitStretchBitmapIntensity(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("stretch");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitIntensityDetectBitmap(KitBitmap* bitmap, int lowest, int highest)
{
    static const KitOperation& op = OperationNamed("intensity detect");
    const long values[] = { lowest, highest };
    return ApplyOperation(op, bitmap, values);
}

int KitPosterizeBitmap(KitBitmap* bitmap, int levels)
{
    static const KitOperation& op = OperationNamed("posterize");
    return ApplyOneValueOperation(op, bitmap, levels);
}

int KitClearBitmap(KitBitmap* bitmap)
{
    static const KitOperation& op = OperationNamed("clear");
    return ApplyOperation(op, bitmap, nullptr);
}

int KitRemapBitmapIntensity(KitBitmap* bitmap, const BYTE table[256], int channel)
{
    return RemapBitmapIntensity(bitmap, table, channel);
}
