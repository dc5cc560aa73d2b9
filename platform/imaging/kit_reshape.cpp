// platform/imaging/kit_reshape.cpp
//
// Operations that reshape a picture from what it shows: automatic trim of a uniform border,
// shear (the picture slanted into a wider or taller canvas filled with a background colour),
// and halftone (a 1-bit screen of dots whose size follows the grey level). Each is a row of
// the operation table (kit_operations.cpp); shear and halftone write a new picture row by
// row through 32-bit working rows, auto trim is a trim of the rectangle it finds.
#include "platform/imaging/internal/kit_operation_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace glimmora::kit {
namespace {

constexpr double kKitReshapePi = 3.14159265358979323846;

// --- Auto trim --------------------------------------------------------------------------------

// Whether every channel of p lies within threshold of the background.
bool NearBackground(const BYTE* p, const BYTE* bg, int threshold)
{
    return std::abs(p[0] - bg[0]) <= threshold && std::abs(p[1] - bg[1]) <= threshold
        && std::abs(p[2] - bg[2]) <= threshold;
}

// The rectangle left when the rows and columns at the edges that hold only the colour of the
// top-left pixel (within threshold) are taken away; the whole picture when all of it is that
// colour.
RECT AutoTrimRect(const KitBitmap* b, int threshold)
{
    const size_t w = size_t(b->Width);
    std::vector<BYTE> bgra(w * 4);
    RowToBgra(b, RowPtr(b, 0), bgra.data());
    const BYTE bg[3] = { bgra[0], bgra[1], bgra[2] };
    LONG left = b->Width, right = -1, top = b->Height, bottom = -1;
    for (LONG y = 0; y < b->Height; ++y) {
        RowToBgra(b, RowPtr(b, y), bgra.data());
        for (LONG x = 0; x < b->Width; ++x) {
            if (NearBackground(&bgra[size_t(x) * 4], bg, threshold))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0)
        return RECT { 0, 0, b->Width, b->Height };
    return RECT { left, top, right + 1, bottom + 1 };
}

KitShape AutoTrimOutput(const KitBitmap* in, const long* v)
{
    const RECT r = AutoTrimRect(in, int(v[0]));
    return KitShape { r.right - r.left, r.bottom - r.top, in->BitsPerPixel };
}

int AutoTrimComposite(KitBitmap* b, const long* v)
{
    const RECT r = AutoTrimRect(b, int(v[0]));
    if (r.left == 0 && r.top == 0 && r.right == b->Width && r.bottom == b->Height)
        return KIT_SUCCESS;
    return KitTrimBitmap(b, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int PrepareAutoTrim(const KitBitmap*, const long*, OperationPlan* plan)
{
    plan->kind = OperationPlan::kComposite;
    plan->composite = AutoTrimComposite;
    return KIT_SUCCESS;
}

// --- Shear ----------------------------------------------------------------------------------

double Slope(long hundredths)
{
    return std::tan(double(hundredths) / 100.0 * kKitReshapePi / 180.0);
}

// How far the far edge moves: the canvas grows by this much.
LONG ShearExtra(long angle, LONG side)
{
    return LONG(std::lround(double(side) * std::fabs(Slope(angle))));
}

KitShape ShearOutput(const KitBitmap* in, const long* v)
{
    if (v[0] == 0)
        return SameShape(in, v);
    if (v[1])
        return KitShape { in->Width + ShearExtra(v[0], in->Height), in->Height, in->BitsPerPixel };
    return KitShape { in->Width, in->Height + ShearExtra(v[0], in->Width), in->BitsPerPixel };
}

// Each output row gathered from the source, in bands on every core. A horizontal shear moves
// whole rows, so each output row converts its own source row into place; a vertical one reads
// a different source row in every column, so the whole source is converted once into 32-bit
// working pixels that the forks share.
struct ShearRow final : RowKernel {
    double slope;
    bool horizontal;
    BYTE background[4];
    std::shared_ptr<const std::vector<BYTE>> source; // vertical: width * height * 4
    std::vector<BYTE> line;
    std::unique_ptr<PaletteMatcher> matcher;
    KitBitmap* out = nullptr;

    ShearRow(const KitBitmap* src, long angle, bool h, COLORREF bg)
        : slope(Slope(angle))
        , horizontal(h)
        , background { GetBValue(bg), GetGValue(bg), GetRValue(bg), 255 }
    {
        if (horizontal)
            return;
        const size_t w = size_t(src->Width);
        auto pixels = std::make_shared<std::vector<BYTE>>(w * size_t(src->Height) * 4);
        for (LONG y = 0; y < src->Height; ++y)
            RowToBgra(src, RowPtr(src, y), &(*pixels)[size_t(y) * w * 4]);
        source = std::move(pixels);
    }
    ShearRow(const ShearRow& o)
        : RowKernel()
        , slope(o.slope)
        , horizontal(o.horizontal)
        , background { o.background[0], o.background[1], o.background[2], o.background[3] }
        , source(o.source)
    {
    }
    std::unique_ptr<RowKernel> Fork() const override { return CopyOf(*this); }
    void Begin(KitBitmap* o) override
    {
        out = o;
        line.resize(size_t(o->Width) * 4);
        if (IsIndexedDepth(o->BitsPerPixel))
            matcher = std::make_unique<PaletteMatcher>(o->Palette, o->Colors);
    }
    // The shift of row y (horizontal) or column x (vertical); the canvas edge the picture
    // leans from stays at 0.
    LONG Shift(LONG i, LONG count) const
    {
        const double s = std::fabs(slope);
        return LONG(std::lround((slope >= 0 ? double(count - 1 - i) : double(i)) * s));
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const LONG w = src.Width, h = src.Height;
        if (horizontal) {
            const size_t dx = size_t(Shift(y, h)) * 4;
            const size_t end = dx + size_t(w) * 4;
            for (size_t x = 0; x < dx; x += 4)
                std::memcpy(&line[x], background, 4);
            for (size_t x = end; x < line.size(); x += 4)
                std::memcpy(&line[x], background, 4);
            RowToBgra(&src, RowPtr(&src, y), &line[dx]);
        } else {
            const std::vector<BYTE>& pixels = *source;
            for (LONG x = 0; x < w; ++x) {
                const LONG sy = y - Shift(x, w);
                const BYTE* p = sy >= 0 && sy < h
                    ? &pixels[(size_t(sy) * size_t(w) + size_t(x)) * 4]
                    : background;
                std::memcpy(&line[size_t(x) * 4], p, 4);
            }
        }
        BgraToRow(out, line.data(), d, matcher.get());
    }
};

int PrepareShear(const KitBitmap* b, const long* v, OperationPlan* plan)
{
    if (v[0] == 0)
        return KIT_SUCCESS; // kDone
    plan->kind = OperationPlan::kNewOutput;
    plan->kernel = std::make_unique<ShearRow>(b, v[0], v[1] != 0, COLORREF(v[2]));
    return KIT_SUCCESS;
}

// --- Halftone -------------------------------------------------------------------------------

KitShape HalftoneOutput(const KitBitmap* in, const long*)
{
    return KitShape { in->Width, in->Height, 1 };
}

// A screen of round dots turned by the angle: a pixel is white when its grey level is above
// the screen's threshold there. Screens for viewing are finer than those for printing.
struct HalftoneRow final : RowKernel {
    double cosA, sinA, period;
    std::vector<BYTE> bgra, indices;

    HalftoneRow(int type, long angle)
        : cosA(std::cos(double(angle) / 100.0 * kKitReshapePi / 180.0))
        , sinA(std::sin(double(angle) / 100.0 * kKitReshapePi / 180.0))
        , period(type == 1 ? 4.0 : 8.0)
    {
    }
    void Row(const KitBitmap& src, BYTE* d, LONG y) override
    {
        const LONG w = src.Width;
        bgra.resize(size_t(w) * 4);
        indices.resize(size_t(w));
        RowToBgra(&src, RowPtr(&src, y), bgra.data());
        const double k = 2.0 * kKitReshapePi / period;
        for (LONG x = 0; x < w; ++x) {
            const BYTE* p = &bgra[size_t(x) * 4];
            const int grey = (p[2] * 77 + p[1] * 150 + p[0] * 29 + 128) >> 8;
            const double u = x * cosA + y * sinA, v = y * cosA - x * sinA;
            // 1..254, so that black stays black and white stays white.
            const int threshold = 1 + int(253.0 * (2.0 + std::cos(k * u) + std::cos(k * v)) / 4.0);
            indices[size_t(x)] = grey > threshold ? 1 : 0;
        }
        PackIndices(indices.data(), d, w, 1);
    }
};

int PrepareHalftone(const KitBitmap*, const long* v, OperationPlan* plan)
{
    plan->kind = OperationPlan::kNewOutput;
    plan->freshHeader = true; // 1 bit with the palette black, white
    plan->kernel = std::make_unique<HalftoneRow>(int(v[0]), v[1]);
    return KIT_SUCCESS;
}

} // namespace

const KitOperationModel kAutoTrimModel = { nullptr, PrepareAutoTrim };
const KitOperationModel kShearModel = { nullptr, PrepareShear };
const KitOperationModel kHalftoneModel = { nullptr, PrepareHalftone };

KitShape AutoTrimShape(const KitBitmap* in, const long* v)
{
    return AutoTrimOutput(in, v);
}
KitShape ShearShape(const KitBitmap* in, const long* v)
{
    return ShearOutput(in, v);
}
KitShape HalftoneShape(const KitBitmap* in, const long* v)
{
    return HalftoneOutput(in, v);
}

} // namespace glimmora::kit

using namespace glimmora::kit;

int KitAutoTrimBitmap(KitBitmap* bitmap, int threshold)
{
    static const KitOperation& op = OperationNamed("auto trim");
    return ApplyOneValueOperation(op, bitmap, threshold);
}

int KitShearBitmap(KitBitmap* bitmap, int angle, BOOL horizontal, COLORREF background)
{
    static const KitOperation& op = OperationNamed("shear");
    const long values[] = { angle, horizontal ? 1 : 0, long(background & 0xFFFFFF) };
    return ApplyOperation(op, bitmap, values);
}

int KitHalftoneBitmap(KitBitmap* bitmap, int type, int angle)
{
    static const KitOperation& op = OperationNamed("halftone");
    const long values[] = { type, angle };
    return ApplyOperation(op, bitmap, values);
}
