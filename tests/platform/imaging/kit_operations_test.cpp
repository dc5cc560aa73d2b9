// The operation table walked row by row: whatever rows it holds, each declared parameter
// refuses the values just outside its range with its declared code and leaves the bitmap as
// it was, and each operation runs on every depth it takes and makes the picture its
// declaration says.
#include "tests/platform/imaging/kit_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::test {
namespace {

const int kAllDepths[] = { 1, 4, 8, 16, 24, 32 };

// The test pattern at one depth and row order, made once (painting it pixel by pixel is the
// slow part of these tests) and copied for every run.
const KitBitmap* Pattern(int bits, int view)
{
    static Bitmap patterns[6][4];
    const size_t d
        = size_t(std::find(std::begin(kAllDepths), std::end(kAllDepths), bits) - kAllDepths);
    KitBitmap* b = patterns[d][view & 3].get();
    if (!b->Allocated)
        MakePattern(b, 9, 7, bits, KIT_ORDER_BGR, view);
    return b;
}

// The record and its pixel bytes, to see that a refused call changed nothing.
struct Snapshot {
    std::vector<BYTE> record;
    std::vector<BYTE> pixels;
    explicit Snapshot(const KitBitmap* b)
        : record(reinterpret_cast<const BYTE*>(b), reinterpret_cast<const BYTE*>(b + 1))
        , pixels(b->Data, b->Data + b->Size)
    {
    }
    bool operator==(const Snapshot&) const = default;
};

std::vector<long> Defaults(const KitOperation& op)
{
    std::vector<long> values;
    for (int i = 0; i < op.ParameterCount; ++i)
        values.push_back(op.Parameters[i].Default);
    return values;
}

// Values that lie outside what parameter p declares, each with a note for the failure text.
std::vector<std::pair<long, std::string>> Outside(const KitParameter& p)
{
    std::vector<std::pair<long, std::string>> out;
    // A turn drops whole turns first: one hundredth past either end is refused only by the
    // step (and a turn without a step refuses nothing).
    if (p.Type != KIT_PARAM_TURN || p.Step > 1) {
        out.emplace_back(p.Minimum - 1, "below the minimum");
        out.emplace_back(p.Maximum + 1, "above the maximum");
    }
    if (p.Step > 1)
        out.emplace_back(p.Default + 1, "off the step");
    return out;
}

TEST(KitOperationTable, RowsAreWellFormed)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        const KitOperation& op = all[i];
        EXPECT_EQ(KitFindOperation(op.Name), &op) << op.Name;
        EXPECT_NE(op.Depths & KIT_DEPTH_ALL, 0u) << op.Name;
        EXPECT_TRUE(op.Output && op.Model) << op.Name;
        ASSERT_LE(op.ParameterCount, KIT_MAX_OPERATION_PARAMETERS) << op.Name;
        for (int p = 0; p < op.ParameterCount; ++p) {
            const KitParameter& param = op.Parameters[p];
            EXPECT_LE(param.Minimum, param.Default) << op.Name << " " << param.Name;
            EXPECT_LE(param.Default, param.Maximum) << op.Name << " " << param.Name;
            EXPECT_GE(param.Step, 1) << op.Name << " " << param.Name;
            EXPECT_EQ(param.Default % param.Step, 0) << op.Name << " " << param.Name;
            EXPECT_LT(param.Error, KIT_FAILURE) << op.Name << " " << param.Name;
            if (param.Type == KIT_PARAM_BOOLEAN)
                EXPECT_TRUE(param.Minimum == 0 && param.Maximum == 1) << op.Name << param.Name;
        }
    }
}

TEST(KitOperationTable, ValuesOutsideTheDeclarationAreRefusedBeforeAnyPixel)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    for (size_t i = 0; i < count; ++i) {
        const KitOperation& op = all[i];
        for (int bits : kAllDepths) {
            if (!(op.Depths & KitDepthBit(bits)))
                continue;
            Bitmap b;
            ASSERT_EQ(KitCopyBitmap(b.get(), Pattern(bits, KIT_VIEW_BOTTOM_LEFT)), KIT_SUCCESS);
            const Snapshot before(b.get());
            for (int p = 0; p < op.ParameterCount; ++p) {
                const KitParameter& param = op.Parameters[p];
                for (const auto& [value, what] : Outside(param)) {
                    std::vector<long> values = Defaults(op);
                    values[size_t(p)] = value;
                    const std::string where = std::string(op.Name) + " " + param.Name + " " + what
                        + " (" + std::to_string(value) + ") at " + std::to_string(bits) + " bits";
                    EXPECT_EQ(KitApplyOperation(&op, b.get(), values.data()), param.Error) << where;
                    EXPECT_TRUE(Snapshot(b.get()) == before) << where;
                    // The registry answers every refused value alike.
                    EXPECT_EQ(KitRunOperation(op.Name, b.get(), values.data(), op.ParameterCount),
                        KIT_ERROR_INV_PARAMETER)
                        << where;
                    EXPECT_TRUE(Snapshot(b.get()) == before) << where;
                }
            }
        }
    }
}

TEST(KitOperationTable, DepthsNotTakenAreRefusedUntouched)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    for (size_t i = 0; i < count; ++i)
        for (int bits : kAllDepths) {
            if (all[i].Depths & KitDepthBit(bits))
                continue;
            Bitmap b;
            ASSERT_EQ(KitCopyBitmap(b.get(), Pattern(bits, KIT_VIEW_TOP_LEFT)), KIT_SUCCESS);
            const Snapshot before(b.get());
            EXPECT_EQ(KitApplyOperation(&all[i], b.get(), nullptr), KIT_ERROR_BITS_PER_PIXEL)
                << all[i].Name << " " << bits;
            EXPECT_TRUE(Snapshot(b.get()) == before) << all[i].Name << " " << bits;
        }
}

TEST(KitOperationTable, EveryDepthTakenRunsAndMakesTheDeclaredShape)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    for (size_t i = 0; i < count; ++i) {
        const KitOperation& op = all[i];
        // The defaults, then each parameter at its minimum.
        std::vector<std::vector<long>> variants { Defaults(op) };
        for (int p = 0; p < op.ParameterCount; ++p) {
            variants.push_back(Defaults(op));
            variants.back()[size_t(p)] = op.Parameters[p].Minimum;
        }
        for (int bits : kAllDepths) {
            if (!(op.Depths & KitDepthBit(bits)))
                continue;
            for (int view : { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT })
                for (const std::vector<long>& values : variants) {
                    Bitmap b;
                    ASSERT_EQ(KitCopyBitmap(b.get(), Pattern(bits, view)), KIT_SUCCESS);
                    const KitShape want = op.Output(b.get(), values.data());
                    const std::string where = std::string(op.Name) + " at " + std::to_string(bits)
                        + " bits, view " + std::to_string(view);
                    ASSERT_EQ(KitApplyOperation(&op, b.get(), values.data()), KIT_SUCCESS) << where;
                    EXPECT_EQ(b->Width, want.Width) << where;
                    EXPECT_EQ(b->Height, want.Height) << where;
                    EXPECT_EQ(b->BitsPerPixel, want.BitsPerPixel) << where;
                    EXPECT_TRUE(b->Allocated && b->Data) << where;
                    EXPECT_EQ(b->BytesPerLine % 4, 0) << where;
                    EXPECT_GE(
                        size_t(b->BytesPerLine) * 8, size_t(b->Width) * size_t(b->BitsPerPixel))
                        << where;
                    EXPECT_GE(b->Size, size_t(b->BytesPerLine) * size_t(b->Height)) << where;
                    // Every pixel can be read back: the record is whole.
                    for (LONG y = 0; y < b->Height; ++y)
                        for (LONG x = 0; x < b->Width; ++x)
                            KitGetPixelColor(b.get(), y, x);
                }
        }
    }
}

// The kernels against the colour each pixel had: an operation undone by its inverse gives
// back every pixel, at every depth and either row order.
TEST(KitOperationTable, InversePairsGiveBackEveryPixel)
{
    struct Pair {
        const char* what;
        int (*there)(KitBitmap*);
        int (*back)(KitBitmap*);
    };
    const Pair kPairs[] = {
        { "flip twice", KitFlipBitmap, KitFlipBitmap },
        { "mirror twice", KitReverseBitmap, KitReverseBitmap },
        { "invert twice", KitInvertBitmap, KitInvertBitmap },
        { "quarter turn and back",
            [](KitBitmap* b) { return KitRotateBitmap(b, 9000, KIT_ROTATE_RESIZE, 0); },
            [](KitBitmap* b) { return KitRotateBitmap(b, -9000, KIT_ROTATE_RESIZE, 0); } },
        { "four whole turns", [](KitBitmap* b) { return KitRotateBitmap(b, 144000, 0, 0); },
            [](KitBitmap* b) { return KitRotateBitmap(b, -36000, 0, 0); } },
        { "twice the size, nearest, and back",
            [](KitBitmap* b) { return KitSizeBitmap(b, b->Width * 2, b->Height * 2, 0); },
            [](KitBitmap* b) { return KitSizeBitmap(b, b->Width / 2, b->Height / 2, 0); } },
    };
    for (const Pair& pair : kPairs)
        for (int bits : kAllDepths)
            for (int view : { KIT_VIEW_TOP_LEFT, KIT_VIEW_BOTTOM_LEFT }) {
                Bitmap src, b;
                MakePattern(src.get(), 13, 5, bits, KIT_ORDER_BGR, view);
                ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
                ASSERT_EQ(pair.there(b.get()), KIT_SUCCESS) << pair.what << " " << bits;
                ASSERT_EQ(pair.back(b.get()), KIT_SUCCESS) << pair.what << " " << bits;
                EXPECT_EQ(MaxDifference(b.get(), src.get()), 0)
                    << pair.what << " at " << bits << " bits, view " << view;
            }
}

// The per-pixel kernels against a scalar reference on the colour of each pixel, for every
// depth, both byte orders and alpha: grey is the rounded luminance, invert is 255 minus
// each channel (16-bit channels included: the 5-bit steps are symmetric).
TEST(KitOperationTable, PixelKernelsMatchAScalarReferenceAtEveryKindOfPixel)
{
    struct Kind {
        int bits, order;
        BOOL alpha;
    };
    const Kind kKinds[] = { { 1, KIT_ORDER_BGR, FALSE }, { 4, KIT_ORDER_BGR, FALSE },
        { 8, KIT_ORDER_BGR, FALSE }, { 16, KIT_ORDER_BGR, FALSE }, { 24, KIT_ORDER_BGR, FALSE },
        { 24, KIT_ORDER_RGB, FALSE }, { 32, KIT_ORDER_BGR, FALSE }, { 32, KIT_ORDER_RGB, TRUE } };
    for (const Kind& kind : kKinds) {
        Bitmap src;
        MakePattern(src.get(), 11, 6, kind.bits, kind.order, KIT_VIEW_BOTTOM_LEFT);
        src->HasAlpha = kind.alpha;
        Bitmap grey, inverted;
        ASSERT_EQ(KitCopyBitmap(grey.get(), src.get()), KIT_SUCCESS);
        ASSERT_EQ(KitCopyBitmap(inverted.get(), src.get()), KIT_SUCCESS);
        ASSERT_EQ(KitGrayscaleBitmap(grey.get()), KIT_SUCCESS);
        ASSERT_EQ(KitInvertBitmap(inverted.get()), KIT_SUCCESS);
        for (LONG y = 0; y < src->Height; ++y)
            for (LONG x = 0; x < src->Width; ++x) {
                const COLORREF c = KitGetPixelColor(src.get(), y, x);
                const unsigned level
                    = (GetRValue(c) * 77u + GetGValue(c) * 150u + GetBValue(c) * 29u + 128u) >> 8;
                ASSERT_EQ(KitGetPixelColor(grey.get(), y, x), RGB(level, level, level))
                    << kind.bits << " bits, order " << kind.order << " at " << x << "," << y;
                ASSERT_EQ(KitGetPixelColor(inverted.get(), y, x), c ^ 0xFFFFFF)
                    << kind.bits << " bits, order " << kind.order << " at " << x << "," << y;
            }
    }
}

// Sharpen against its definition: each channel pushed away from the rounded mean of its
// 3 x 3 neighbourhood (edges repeat the nearest pixel) by change / 1000, clamped; blurring
// for a negative change. Thin pictures make every pixel an edge pixel. 16-bit pictures take
// the working-pixel form and store each result in five bits.
TEST(KitOperationTable, SharpenMatchesItsDefinitionAtEdgesAndInside)
{
    struct Size {
        LONG w, h;
    };
    for (const Size size : { Size { 9, 7 }, Size { 1, 5 }, Size { 6, 1 }, Size { 2, 2 } })
        for (long change : { 500L, -700L, 1000L })
            for (int bits : { 16, 24, 32 }) {
                Bitmap src, b;
                MakePattern(src.get(), size.w, size.h, bits);
                ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
                ASSERT_EQ(KitSharpenBitmap(b.get(), int(change)), KIT_SUCCESS);
                auto at = [&](LONG x, LONG y) {
                    return KitGetPixelColor(src.get(), std::clamp<LONG>(y, 0, size.h - 1),
                        std::clamp<LONG>(x, 0, size.w - 1));
                };
                for (LONG y = 0; y < size.h; ++y)
                    for (LONG x = 0; x < size.w; ++x) {
                        long sum[3] = {};
                        for (LONG j = y - 1; j <= y + 1; ++j)
                            for (LONG i = x - 1; i <= x + 1; ++i) {
                                const COLORREF c = at(i, j);
                                sum[0] += GetRValue(c), sum[1] += GetGValue(c),
                                    sum[2] += GetBValue(c);
                            }
                        const COLORREF c = at(x, y);
                        const long own[3] = { GetRValue(c), GetGValue(c), GetBValue(c) };
                        BYTE want[3];
                        for (int k = 0; k < 3; ++k) {
                            want[k] = BYTE(std::clamp<long>(
                                own[k] + (own[k] - (sum[k] + 4) / 9) * change / 1000, 0, 255));
                            if (bits == 16)
                                want[k] = BYTE((want[k] >> 3) << 3 | want[k] >> 5);
                        }
                        ASSERT_EQ(KitGetPixelColor(b.get(), y, x), RGB(want[0], want[1], want[2]))
                            << size.w << "x" << size.h << " change " << change << " at " << x << ","
                            << y << ", " << bits << " bits";
                    }
            }
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

// A large picture runs its rows in bands on several threads: every operation of the table
// gives the same bytes on one thread and on several.
TEST(KitOperationTable, BandsOnSeveralThreadsGiveTheSameBytesAsOneThread)
{
    size_t count = 0;
    const KitOperation* all = KitOperations(&count);
    for (int bits : { 8, 24 }) {
        Bitmap source; // just past the size that is spread over threads
        ASSERT_EQ(KitCreateBitmap(source.get(), KIT_MEMORY_CONVENTIONAL, 600, 440, bits,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_BOTTOM_LEFT),
            KIT_SUCCESS);
        for (size_t i = 0; i < source->Size; ++i)
            source->Data[i] = BYTE((i * 7 + i / 601) & 0xFF);
        for (size_t i = 0; i < count; ++i) {
            const KitOperation& op = all[i];
            SCOPED_TRACE(std::string(op.Name) + " at " + std::to_string(bits));
            std::vector<long> values;
            for (int p = 0; p < op.ParameterCount; ++p)
                values.push_back(op.Parameters[p].Default);
            if (std::string(op.Name) == "rotate")
                values[0] = 700; // a turn that interpolates
            Bitmap one, several;
            ASSERT_EQ(KitCopyBitmap(one.get(), source.get()), KIT_SUCCESS);
            ASSERT_EQ(KitCopyBitmap(several.get(), source.get()), KIT_SUCCESS);
            const int before = KitSetProcessingThreads(1);
            const int a = KitApplyOperation(&op, one.get(), values.data());
            KitSetProcessingThreads(4);
            const int b = KitApplyOperation(&op, several.get(), values.data());
            KitSetProcessingThreads(before);
            ASSERT_EQ(a, b);
            if (a != KIT_SUCCESS)
                continue;
            ASSERT_EQ(one->Size, several->Size);
            EXPECT_TRUE(std::equal(one->Data, one->Data + one->Size, several->Data));
        }
    }
}

// The shear's default angle does nothing, so the test above leaves it out: slanted both ways,
// across and down, a large picture sheared in bands gives the bytes of one thread.
TEST(KitOperationTable, ShearInBandsGivesTheSameBytesAsOneThread)
{
    for (int bits : { 8, 24 }) {
        Bitmap source;
        ASSERT_EQ(KitCreateBitmap(source.get(), KIT_MEMORY_CONVENTIONAL, 600, 440, bits,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_BOTTOM_LEFT),
            KIT_SUCCESS);
        for (size_t i = 0; i < source->Size; ++i)
            source->Data[i] = BYTE((i * 7 + i / 601) & 0xFF);
        for (long horizontal : { 0L, 1L })
            for (long angle : { -1250L, 800L }) {
                SCOPED_TRACE(testing::Message()
                    << bits << " bits, angle " << angle << (horizontal ? " across" : " down"));
                const long values[] = { angle, horizontal, long(RGB(9, 200, 40)) };
                Bitmap one, several;
                ASSERT_EQ(KitCopyBitmap(one.get(), source.get()), KIT_SUCCESS);
                ASSERT_EQ(KitCopyBitmap(several.get(), source.get()), KIT_SUCCESS);
                const int before = KitSetProcessingThreads(1);
                const int a = KitRunOperation("shear", one.get(), values, 3);
                KitSetProcessingThreads(4);
                const int b = KitRunOperation("shear", several.get(), values, 3);
                KitSetProcessingThreads(before);
                ASSERT_EQ(a, KIT_SUCCESS);
                ASSERT_EQ(b, KIT_SUCCESS);
                ASSERT_GT(one->Width * one->Height, source->Width * source->Height);
                ASSERT_EQ(one->Size, several->Size);
                EXPECT_TRUE(std::equal(one->Data, one->Data + one->Size, several->Data));
            }
    }
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

// The neighbourhood filters of photographs (24 and 32 bits) against their formulas on every
// pixel: the average (sum + n / 2) / n of the size x size neighbourhood, the sharpen
// p + (p - mean) x change / 1000 with mean (sum + 4) / 9, edges repeating; the mosaic
// (sum + n / 2) / n of the pixel's tile, tiles cut short at the right and bottom edges; the
// median the level at place n / 2 of the neighbourhood's levels in order. Pictures
// from one pixel up, either row order, both byte orders, the fourth byte of 32-bit pixels kept;
// then a picture large enough to run in bands of unequal height gives on several threads what it
// gives on one.
struct NeighbourhoodFilter {
    const char* name;
    long value;
};
const NeighbourhoodFilter kNeighbourhoodFilters[] = { { "average", 3 }, { "average", 4 },
    { "average", 11 }, { "unsharp mask", 1000 }, { "unsharp mask", 333 }, { "unsharp mask", -1000 },
    { "unsharp mask", -7 }, { "mosaic", 2 }, { "mosaic", 5 }, { "mosaic", 40 }, { "median", 3 },
    { "median", 4 }, { "median", 11 } };

// Bytes that make every difference a sharpen can see.
void FillWithGrain(KitBitmap* b)
{
    uint32_t grain = 2463534242u;
    for (size_t i = 0; i < b->Size; ++i) {
        grain ^= grain << 13, grain ^= grain >> 17, grain ^= grain << 5;
        b->Data[i] = BYTE((i % 7 < 4 ? i / 3 : grain) & 0xFF);
    }
}

TEST(KitOperationTable, NeighbourhoodFiltersFollowTheirFormulasOnEveryPixel)
{
    struct Shape {
        LONG w, h;
        int bits, order, view;
    };
    const Shape kShapes[] = { { 1, 1, 24, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { 1, 9, 32, KIT_ORDER_RGB, KIT_VIEW_BOTTOM_LEFT },
        { 9, 1, 24, KIT_ORDER_RGB, KIT_VIEW_TOP_LEFT },
        { 13, 6, 32, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { 31, 27, 24, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT } };
    for (const Shape& shape : kShapes) {
        Bitmap src;
        ASSERT_EQ(KitCreateBitmap(src.get(), KIT_MEMORY_CONVENTIONAL, shape.w, shape.h, shape.bits,
                      shape.order, nullptr, shape.view),
            KIT_SUCCESS);
        FillWithGrain(src.get());
        std::vector<long> levels; // picture order, R, G, B
        for (LONG y = 0; y < shape.h; ++y)
            for (LONG x = 0; x < shape.w; ++x) {
                const COLORREF c = KitGetPixelColor(src.get(), y, x);
                levels.insert(
                    levels.end(), { long(GetRValue(c)), long(GetGValue(c)), long(GetBValue(c)) });
            }
        auto level = [&](LONG x, LONG y, int channel) {
            x = std::clamp<LONG>(x, 0, shape.w - 1);
            y = std::clamp<LONG>(y, 0, shape.h - 1);
            return levels[(size_t(y) * size_t(shape.w) + size_t(x)) * 3 + size_t(channel)];
        };
        for (const NeighbourhoodFilter& filter : kNeighbourhoodFilters) {
            SCOPED_TRACE(testing::Message()
                << filter.name << " " << filter.value << " on " << shape.w << " x " << shape.h
                << " at " << shape.bits << " bits");
            Bitmap b;
            ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
            ASSERT_EQ(KitRunOperation(filter.name, b.get(), &filter.value, 1), KIT_SUCCESS);
            const bool average = std::string(filter.name) == "average";
            const bool mosaic = std::string(filter.name) == "mosaic";
            const bool median = std::string(filter.name) == "median";
            const LONG size = average || mosaic || median ? LONG(filter.value) : 3, r = size / 2;
            for (LONG y = 0; y < shape.h; ++y)
                for (LONG x = 0; x < shape.w; ++x) {
                    const COLORREF got = KitGetPixelColor(b.get(), y, x);
                    const long channels[3] = { GetRValue(got), GetGValue(got), GetBValue(got) };
                    // The neighbourhood: centred on the pixel, or the pixel's tile.
                    const LONG x0 = mosaic ? x / size * size : x - r;
                    const LONG y0 = mosaic ? y / size * size : y - r;
                    const LONG x1 = mosaic ? std::min(x0 + size, shape.w) : x0 + size;
                    const LONG y1 = mosaic ? std::min(y0 + size, shape.h) : y0 + size;
                    for (int c = 0; c < 3; ++c) {
                        long sum = 0;
                        std::vector<long> inOrder;
                        for (LONG j = y0; j < y1; ++j)
                            for (LONG i = x0; i < x1; ++i) {
                                sum += level(i, j, c);
                                inOrder.push_back(level(i, j, c));
                            }
                        std::sort(inOrder.begin(), inOrder.end());
                        const long n = long(x1 - x0) * (y1 - y0), p = level(x, y, c);
                        const long want = median ? inOrder[size_t(n / 2)]
                            : average || mosaic
                            ? (sum + n / 2) / n
                            : std::clamp<long>(
                                p + (p - (sum + 4) / 9) * filter.value / 1000, 0, 255);
                        ASSERT_EQ(channels[c], want) << "channel " << c << " at " << x << "," << y;
                    }
                }
            // The mosaic and the median write their rows through the working pixels, which
            // keep the fourth byte only of pictures with alpha.
            if (shape.bits == 32 && !mosaic && !median)
                for (size_t i = 3; i < b->Size; i += 4)
                    ASSERT_EQ(b->Data[i], src->Data[i]) << "fourth byte " << i / 4;
        }
    }
}

TEST(KitOperationTable, NeighbourhoodFiltersGiveTheSameBytesInBandsOfUnequalHeight)
{
    Bitmap src; // past the size spread over threads; 3 bands of 145 and 146 rows
    ASSERT_EQ(KitCreateBitmap(src.get(), KIT_MEMORY_CONVENTIONAL, 630, 437, 32, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_BOTTOM_LEFT),
        KIT_SUCCESS);
    FillWithGrain(src.get());
    for (const NeighbourhoodFilter& filter : kNeighbourhoodFilters) {
        SCOPED_TRACE(testing::Message() << filter.name << " " << filter.value);
        Bitmap one, several;
        ASSERT_EQ(KitCopyBitmap(one.get(), src.get()), KIT_SUCCESS);
        ASSERT_EQ(KitCopyBitmap(several.get(), src.get()), KIT_SUCCESS);
        const int before = KitSetProcessingThreads(1);
        ASSERT_EQ(KitRunOperation(filter.name, one.get(), &filter.value, 1), KIT_SUCCESS);
        KitSetProcessingThreads(3);
        ASSERT_EQ(KitRunOperation(filter.name, several.get(), &filter.value, 1), KIT_SUCCESS);
        KitSetProcessingThreads(before);
        EXPECT_TRUE(std::equal(one->Data, one->Data + one->Size, several->Data));
        EXPECT_FALSE(std::equal(one->Data, one->Data + one->Size, src->Data));
    }
}

// Quarter turns make their rows in blocks that may run past a band's end: a turn and its
// inverse in bands of unequal height (and blocks cut short) give back every byte.
TEST(KitOperationTable, QuarterTurnsInBandsGiveBackEveryByte)
{
    for (int bits : { 8, 24, 32 }) {
        SCOPED_TRACE(bits);
        Bitmap src, b;
        ASSERT_EQ(KitCreateBitmap(src.get(), KIT_MEMORY_CONVENTIONAL, 437, 630, bits, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        FillWithGrain(src.get());
        for (LONG y = 0; y < src->Height; ++y) // the padding of each row stays out of it
            std::memset(src->Data + size_t(y) * size_t(src->BytesPerLine)
                    + size_t(src->Width) * size_t(bits / 8),
                0, size_t(src->BytesPerLine) - size_t(src->Width) * size_t(bits / 8));
        ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
        const int before = KitSetProcessingThreads(3);
        const long there[3] = { 9000, 1, 0 }, back[3] = { -9000, 1, 0 };
        ASSERT_EQ(KitRunOperation("rotate", b.get(), there, 3), KIT_SUCCESS);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, b->Width - 1), KitGetPixelColor(src.get(), 0, 0));
        EXPECT_EQ(KitGetPixelColor(b.get(), 5, 0), KitGetPixelColor(src.get(), src->Height - 1, 5));
        ASSERT_EQ(KitRunOperation("rotate", b.get(), back, 3), KIT_SUCCESS);
        KitSetProcessingThreads(before);
        ASSERT_EQ(b->Size, src->Size);
        EXPECT_TRUE(std::equal(b->Data, b->Data + b->Size, src->Data));
    }
}

// The quarter turns and the median are made in tiles and sliding windows for speed; every
// shape that reaches an edge case of those (one pixel wide or high, sides that stop one past
// or short of a tile, even and odd windows), at every depth each takes, in both row orders and
// byte orders, gives exactly the bytes the plain column-by-column turn and the sorted
// neighbourhood gave. The expected values are digests of those bytes (the record's shape, its
// palette and every row's pixels), taken from the plain implementation.
uint64_t PictureDigest(const KitBitmap* b)
{
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const BYTE* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    const LONG shape[4] = { b->Width, b->Height, b->BitsPerPixel, b->ViewPerspective };
    mix(reinterpret_cast<const BYTE*>(shape), sizeof shape);
    if (b->BitsPerPixel <= 8) {
        RGBQUAD palette[256] {};
        KitGetBitmapColors(b, 0, 1 << b->BitsPerPixel, palette);
        mix(reinterpret_cast<const BYTE*>(palette), sizeof(RGBQUAD) << b->BitsPerPixel);
    }
    const size_t bytes = (size_t(b->Width) * size_t(b->BitsPerPixel) + 7) / 8;
    std::vector<BYTE> row(bytes);
    for (LONG y = 0; y < b->Height; ++y) {
        KitGetBitmapRow(b, row.data(), y, bytes);
        mix(row.data(), bytes);
    }
    return h;
}

TEST(KitOperationTable, QuarterTurnsAndMediansGiveThePlainImplementationsBytes)
{
    struct Case {
        const char* name;
        long value;
        LONG w, h;
        int order, view;
    };
    const Case kCases[] = { { "rotate", 9000, 1, 1, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "rotate", 9000, 1, 37, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "rotate", -9000, 37, 1, KIT_ORDER_RGB, KIT_VIEW_BOTTOM_LEFT },
        { "rotate", 9000, 65, 63, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT },
        { "rotate", -9000, 63, 65, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "rotate", 27000, 129, 67, KIT_ORDER_RGB, KIT_VIEW_TOP_LEFT },
        { "rotate", 9000, 131, 7, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "median", 3, 1, 1, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "median", 11, 1, 23, KIT_ORDER_BGR, KIT_VIEW_BOTTOM_LEFT },
        { "median", 11, 23, 1, KIT_ORDER_RGB, KIT_VIEW_TOP_LEFT },
        { "median", 4, 17, 9, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT },
        { "median", 5, 33, 31, KIT_ORDER_RGB, KIT_VIEW_BOTTOM_LEFT },
        { "median", 11, 67, 45, KIT_ORDER_BGR, KIT_VIEW_TOP_LEFT } };
    // Per case, at 1, 4, 8, 16, 24 and 32 bits.
    const uint64_t kDigests[][6] = {
        { 0xd736fc3ea988af27ull, 0xda5457085c143c43ull, 0xe660a2b523797687ull,
            0x1f08f42877fe008dull, 0x40027d84edecffefull, 0xb2e6dfd7c66190d2ull },
        { 0xf7ce8838ddcdb563ull, 0xa7de2a66240bcac6ull, 0xfc743126b6caf258ull, 0x174adbfdfc5b40cull,
            0xe37d870d409339bdull, 0x9659ada45df0240bull },
        { 0x7a3fb3eb72596043ull, 0x178d9ab5ed889e0full, 0x7ce803c2b28f417cull,
            0x54edc4f979326022ull, 0xbdbcc0ff69215518ull, 0x9e1b1649769bbfcbull },
        { 0x37cbfdadd3f568abull, 0x1ae0a745332941dull, 0x5fa79693165f6c60ull, 0x1cef37fa00f26a3dull,
            0x5475edbc21bd610cull, 0xde3e6531562fbe64ull },
        { 0xbf9c97f44d5ffa4dull, 0x41310c58539122d9ull, 0x3e697a60494eb8aull, 0xc936e67f92109108ull,
            0x9aef6a67d64e4dc0ull, 0xa8340b2ac9da4868ull },
        { 0xfac7478c8827b2c6ull, 0xdb831b2b1065cc43ull, 0xf001fc1faa2bc2c4ull,
            0x9e6f22ae9fbbbd07ull, 0xd58900f8baa0838eull, 0x84b0aeab03970035ull },
        { 0x5fb5ec0ebb25e361ull, 0xfdf6609c8d0b8742ull, 0x8e4f28c7bf1c76e3ull,
            0xe06b09becfba35acull, 0x566e05ad9beea8deull, 0x1825e9efa643d58eull },
        { 0xd736fc3ea988af27ull, 0xda5457085c143c43ull, 0xe660a2b523797687ull,
            0x1f08f42877fe008dull, 0x40027d84edecffefull, 0xb2e6e0d7c6619285ull },
        { 0xecf928d4d52cca2bull, 0x79e5cdd3695fa517ull, 0x47890559ac268a38ull,
            0xd3bf0f6cf84582d4ull, 0xfe0c150211315cf8ull, 0x8535aa73f1c3975cull },
        { 0xff2a55ffbae4b925ull, 0x71bc866828f56d45ull, 0x349b58a9d2088697ull,
            0x23b1920d6e1ff323ull, 0x420658cdfaec0e1dull, 0x8fd92ce5d1c60beull },
        { 0x8f0204c6473a927bull, 0xdc61808f2c558b7aull, 0x4bf83b9c783363e8ull,
            0xb085bbaff465fe30ull, 0x7621b58ba51f7075ull, 0xcafcf8594e138dc6ull },
        { 0x3e71b8b5768072f5ull, 0x7408f1796e366822ull, 0x9aa0bdee891490d9ull,
            0x28adb208f0dd699dull, 0xa1d4e390f860eb9dull, 0x3773c9d42e23f275ull },
        { 0xad46eb679615657dull, 0x21d1b2eb69fd757cull, 0x266a6307f79c750dull,
            0xccf08eb73a2c6a74ull, 0x8bc952f4cbb25a1cull, 0x27099dbf70752091ull },
    };
    static_assert(std::size(kDigests) == std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        for (size_t d = 0; d < std::size(kAllDepths); ++d) {
            const int bits = kAllDepths[d];
            SCOPED_TRACE(testing::Message() << c.name << " " << c.value << " on " << c.w << " x "
                                            << c.h << " at " << bits << " bits");
            Bitmap b;
            ASSERT_EQ(KitCreateBitmap(b.get(), KIT_MEMORY_CONVENTIONAL, c.w, c.h, bits, c.order,
                          nullptr, c.view),
                KIT_SUCCESS);
            FillWithGrain(b.get());
            const long values[3] = { c.value, 1, 0 };
            const int before = KitSetProcessingThreads(1);
            const int rc
                = KitRunOperation(c.name, b.get(), values, std::string(c.name) == "rotate" ? 3 : 1);
            KitSetProcessingThreads(before);
            ASSERT_EQ(rc, KIT_SUCCESS);
            const uint64_t digest = PictureDigest(b.get());
            EXPECT_EQ(digest, kDigests[i][d]) << std::hex << "0x" << digest;
        }
    }
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

// A caller's convolution matrix the kit cannot apply (a kernel of size 0 or past the largest,
// no coefficients, a divisor of 0, a bias out of range) is refused before any pixel changes;
// the smallest kernel, 1 x 1 of 1, keeps every pixel.
TEST(KitConvolution, MatricesItCannotApplyAreRefusedAndChangeNothing)
{
    const long ones[KIT_MAX_FILTER_DIMENSION * KIT_MAX_FILTER_DIMENSION + 1]
        = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    struct Case {
        const char* what;
        KitSpatialFilter filter;
        int want;
    };
    const Case kCases[] = {
        { "kernel of size 0", { 1, 0, 0, ones }, KIT_ERROR_INV_PARAMETER },
        { "kernel of negative size", { 1, 0, -3, ones }, KIT_ERROR_INV_PARAMETER },
        { "kernel past the largest", { 1, 0, KIT_MAX_FILTER_DIMENSION + 1, ones },
            KIT_ERROR_INV_PARAMETER },
        { "no coefficients", { 1, 0, 3, nullptr }, KIT_ERROR_INV_PARAMETER },
        { "divisor of 0", { 0, 0, 3, ones }, KIT_ERROR_INV_PARAMETER },
        { "bias above 255", { 9, 256, 3, ones }, KIT_ERROR_INV_PARAMETER },
        { "bias below -255", { 9, -256, 3, ones }, KIT_ERROR_INV_PARAMETER },
        { "1 x 1 of 1", { 1, 0, 1, ones }, KIT_SUCCESS },
    };
    Bitmap src;
    MakePattern(src.get(), 7, 5, 24);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Bitmap b;
        ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
        EXPECT_EQ(KitSpatialFilterBitmap(b.get(), &c.filter), c.want);
        EXPECT_EQ(MaxDifference(b.get(), src.get()), 0);
    }
    Bitmap b;
    ASSERT_EQ(KitCopyBitmap(b.get(), src.get()), KIT_SUCCESS);
    EXPECT_EQ(KitSpatialFilterBitmap(b.get(), nullptr), KIT_ERROR_INV_PARAMETER);
    EXPECT_EQ(MaxDifference(b.get(), src.get()), 0);
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

// What the calling thread's status callback heard, and the percent it stops the work at
// (above 100: never).
struct HeardProgress {
    std::vector<int> percents;
    int stopAt = 101;
};
thread_local HeardProgress* t_heard = nullptr;

int HearProgress(int percent)
{
    t_heard->percents.push_back(percent);
    return percent >= t_heard->stopAt ? 0 : KIT_SUCCESS;
}

// An operation run in bands on several threads tells the calling thread's status callback
// the percent of its rows made, each value once, rising to 100; a callback that answers stop
// ends the operation with KIT_ERROR_USER_ABORT before every row was made. Threads without a
// callback run as before.
TEST(KitOperationProgress, TheCallingThreadHearsTheRowsAndMayStopThem)
{
    Bitmap src;
    ASSERT_EQ(KitCreateBitmap(src.get(), KIT_MEMORY_CONVENTIONAL, 630, 437, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    FillWithGrain(src.get());
    const int threadsBefore = KitSetProcessingThreads(3);
    const long tile = 7;
    Bitmap quiet;
    ASSERT_EQ(KitCopyBitmap(quiet.get(), src.get()), KIT_SUCCESS);
    ASSERT_EQ(KitRunOperation("mosaic", quiet.get(), &tile, 1), KIT_SUCCESS);

    HeardProgress heard;
    t_heard = &heard;
    const KitStatusCallback previous = KitSetStatusCallback(HearProgress);
    Bitmap whole;
    ASSERT_EQ(KitCopyBitmap(whole.get(), src.get()), KIT_SUCCESS);
    EXPECT_EQ(KitRunOperation("mosaic", whole.get(), &tile, 1), KIT_SUCCESS);
    ASSERT_FALSE(heard.percents.empty());
    EXPECT_TRUE(std::is_sorted(heard.percents.begin(), heard.percents.end()));
    EXPECT_EQ(
        std::adjacent_find(heard.percents.begin(), heard.percents.end()), heard.percents.end());
    EXPECT_EQ(heard.percents.back(), 100);
    EXPECT_TRUE(std::equal(whole->Data, whole->Data + whole->Size, quiet->Data));

    heard = HeardProgress { {}, 10 };
    Bitmap stopped;
    ASSERT_EQ(KitCopyBitmap(stopped.get(), src.get()), KIT_SUCCESS);
    EXPECT_EQ(KitRunOperation("mosaic", stopped.get(), &tile, 1), KIT_ERROR_USER_ABORT);
    EXPECT_LT(heard.percents.back(), 100);
    EXPECT_FALSE(std::equal(stopped->Data, stopped->Data + stopped->Size, quiet->Data));

    KitSetStatusCallback(previous);
    t_heard = nullptr;
    KitSetProcessingThreads(threadsBefore);
}

} // namespace
} // namespace glimmora::test
