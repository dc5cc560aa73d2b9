// tests/imageedit/filter_function_test.cpp
//
// The filter functions: exact levels for small rows, clamped values acting like their bound,
// neutral values making no change, the custom filter's 5 x 5 to 3 x 3 reduction and its
// refusal of damaged stored matrices, and noise that repeats exactly.
#include "imageedit/filter_functions.h"
#include "imageedit/image_function.h"
#include "tests/imageedit/property_set_util.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace property_set_test;

namespace {

// The tests build a function from stored parameters, run it on a small picture and check the
// pixels. Exact levels are given only for one-row grey pictures, where they can be worked out by
// hand. Elsewhere two runs over the same colour pattern are compared: a value out of range with
// its bound, a predefined filter with the equal custom one, a damaged matrix with the defaults.
// Where a run must have an effect, the result is also compared with the untouched pattern, since
// two functions that did nothing would agree as well.
struct FilterFunctionBitmap {
    KitBitmap b {};
    FilterFunctionBitmap(LONG w, LONG h)
    {
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
    }
    // Greys and Ramp return by value and the destructor frees the pixels, so a copy needs pixels
    // of its own; a shared pointer would be freed twice.
    FilterFunctionBitmap(const FilterFunctionBitmap& o)
    {
        EXPECT_EQ(KitCopyBitmap(&b, &o.b), KIT_SUCCESS);
    }
    ~FilterFunctionBitmap() { KitFreeBitmap(&b); }
    bool operator==(const FilterFunctionBitmap& o) const
    {
        if (b.Width != o.b.Width || b.Height != o.b.Height)
            return false;
        for (LONG y = 0; y < b.Height; ++y)
            for (LONG x = 0; x < b.Width; ++x)
                if (KitGetPixelColor(&b, y, x) != KitGetPixelColor(&o.b, y, x))
                    return false;
        return true;
    }
};

FilterFunctionBitmap Greys(const std::vector<int>& levels)
{
    FilterFunctionBitmap bm(LONG(levels.size()), 1);
    for (size_t x = 0; x < levels.size(); ++x)
        KitPutPixelColor(&bm.b, 0, LONG(x), RGB(levels[x], levels[x], levels[x]));
    return bm;
}

// The mask wraps values past 255 to make sharp jumps for the filters to act on: at x = 7, y = 8
// red is 287 + 56 = 343, stored as 87, and blue is 280, stored as 24.
FilterFunctionBitmap Ramp()
{
    FilterFunctionBitmap bm(12, 9);
    for (LONG y = 0; y < 9; ++y)
        for (LONG x = 0; x < 12; ++x)
            KitPutPixelColor(
                &bm.b, y, x, RGB((x * 41 + y * 7) & 255, (y * 29) & 255, (x * y * 5) & 255));
    return bm;
}

struct FilterFunctionParam {
    WORD id;
    DWORD value;
};

// Parameters left out keep the function's defaults, and an empty matrix stores no matrix block at
// all.
ComPtr<IImageFunction> FilterFunctionMake(DWORD id,
    const std::vector<FilterFunctionParam>& params = {}, const std::vector<long>& matrix = {})
{
    IImageFunction* raw = nullptr;
    EXPECT_EQ(CreateImageFunction(&raw, id), S_OK);
    auto f = ComPtr<IImageFunction>::Adopt(raw);
    ComPtr<IPropertySet> set = NewSet();
    for (const FilterFunctionParam& p : params)
        set->SetUInt32ById(p.id, p.value);
    if (!matrix.empty()) {
        // The stored block has four bytes for each coefficient, while long can be eight, so the
        // values are narrowed first. A 3 x 3 matrix gives 36 bytes.
        std::vector<int32_t> m(matrix.begin(), matrix.end());
        set->SetBinaryById(PID_CUSTOM_MATRIX, m.data(), DWORD(m.size() * 4));
    }
    ComPtr<IStream> stream = NewStream();
    set->Save(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Loading succeeds for values out of range and for damaged matrices too; the function deals
    // with them itself, which the tests below rely on.
    EXPECT_EQ(f->LoadFromStream(stream.Get()), S_OK);
    return f;
}

HRESULT FilterFunctionApplyTo(IImageFunction* f, FilterFunctionBitmap& bm)
{
    return f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(FilterFunctions, ExactLevels)
{
    struct Case {
        const char* what;
        DWORD id;
        std::vector<FilterFunctionParam> params;
        std::vector<int> in, want;
    };
    // Solarize inverts levels from the threshold up: with 128, 200 becomes 255 - 200 = 55 and 100
    // stays. With the threshold held at 255 only 255 itself is inverted, to 0. The mosaic averages
    // each pair and rounds up: (200 + 255) / 2 = 227.5 gives 228.
    const Case cases[] = {
        { "solarize from 128", 880, { { PID_SOLARIZE_THRESHOLD, 128 } }, { 0, 100, 200, 255 },
            { 0, 100, 55, 0 } },
        { "solarize above 255 acts as 255", 880, { { PID_SOLARIZE_THRESHOLD, 300 } },
            { 0, 100, 200, 255 }, { 0, 100, 200, 0 } },
        { "mosaic of 2", 810, {}, { 0, 100, 200, 255 }, { 50, 50, 228, 228 } },
        { "average of a flat row", 820, {}, { 77, 77, 77, 77 }, { 77, 77, 77, 77 } },
        { "median takes out a spike", 830, {}, { 10, 10, 250, 10, 10 }, { 10, 10, 10, 10, 10 } },
        { "emboss of a flat row is mid grey", 860, {}, { 30, 30, 30 }, { 128, 128, 128 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilterFunctionBitmap bm = Greys(c.in);
        auto f = FilterFunctionMake(c.id, c.params);
        ASSERT_EQ(FilterFunctionApplyTo(f.Get(), bm), S_OK);
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        // Red stands for all three channels, as the input is grey.
        for (size_t x = 0; x < c.want.size(); ++x)
            EXPECT_EQ(GetRValue(KitGetPixelColor(&bm.b, 0, LONG(x))), c.want[x]) << x;
    }
}

TEST(FilterFunctions, ClampedValuesActLikeTheirBound)
{
    struct Case {
        DWORD id;
        std::vector<FilterFunctionParam> given, bound;
    };
    // Sizes and strengths go to the nearest bound, but choices such as the emboss direction, the
    // noise channel and the predefined filter fall back to 0. Parameters are unsigned: DWORD(-1)
    // as the median size is a huge number and so ends at the upper bound, 11.
    const Case cases[] = {
        { 810, { { PID_MOSAIC_TILE, 1 } }, { { PID_MOSAIC_TILE, 2 } } },
        { 810, { { PID_MOSAIC_TILE, 500 } }, { { PID_MOSAIC_TILE, 64 } } },
        { 820, { { PID_AVERAGE_SIZE, 20 } }, { { PID_AVERAGE_SIZE, 11 } } },
        { 830, { { PID_MEDIAN_SIZE, DWORD(-1) } }, { { PID_MEDIAN_SIZE, 11 } } },
        { 870, { { PID_OILIFY_SIZE, 1 } }, { { PID_OILIFY_SIZE, 3 } } },
        { 840, { { PID_SHARPNESS, 9000 } }, { { PID_SHARPNESS, 1000 } } },
        { 860, { { PID_EMBOSS_DIRECTION, 9 } }, { { PID_EMBOSS_DIRECTION, 0 } } },
        { 860, { { PID_EMBOSS_DEPTH, 2000 } }, { { PID_EMBOSS_DEPTH, 1000 } } },
        { 850, { { PID_NOISE_RANGE, 3000 }, { PID_NOISE_CHANNEL, 7 } },
            { { PID_NOISE_RANGE, 1000 }, { PID_NOISE_CHANNEL, 0 } } },
        { 900, { { PID_CUSTOM_DIVISOR, 0 } }, { { PID_CUSTOM_DIVISOR, 1 } } },
        { 890, { { PID_PREDEFINED_FILTER, 40 } }, { { PID_PREDEFINED_FILTER, 0 } } },
        { 890, { { PID_PREDEFINED_FILTER, DWORD(-2) } }, { { PID_PREDEFINED_FILTER, 0 } } },
        { 900, { { PID_CUSTOM_BIAS, 900 } }, { { PID_CUSTOM_BIAS, 255 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FilterFunctionBitmap a = Ramp(), b = Ramp();
        ASSERT_EQ(FilterFunctionApplyTo(FilterFunctionMake(c.id, c.given).Get(), a), S_OK);
        ASSERT_EQ(FilterFunctionApplyTo(FilterFunctionMake(c.id, c.bound).Get(), b), S_OK);
        EXPECT_TRUE(a == b);
        // Without this, a pair of functions that both did nothing would pass.
        EXPECT_FALSE(a == Ramp());
    }
}

TEST(FilterFunctions, NeutralValuesMakeNoChange)
{
    // Run with no parameters, these two must leave the picture as it is, so their default strength
    // is neutral.
    for (DWORD id : { 840u, 850u }) {
        FilterFunctionBitmap bm = Ramp();
        ASSERT_EQ(FilterFunctionApplyTo(FilterFunctionMake(id).Get(), bm), S_OK);
        EXPECT_TRUE(bm == Ramp()) << id;
    }
}

TEST(FilterFunctions, NoiseRepeatsExactly)
{
    auto f = FilterFunctionMake(850, { { PID_NOISE_RANGE, 300 }, { PID_NOISE_CHANNEL, 2 } });
    FilterFunctionBitmap a = Ramp(), b = Ramp();
    ASSERT_EQ(FilterFunctionApplyTo(f.Get(), a), S_OK);
    // The same object runs twice, so its noise must start over with each Execute and not carry on
    // where the last run stopped.
    ASSERT_EQ(FilterFunctionApplyTo(f.Get(), b), S_OK);
    EXPECT_TRUE(a == b);
    // Only the green channel moved.
    const FilterFunctionBitmap before = Ramp();
    bool moved = false;
    for (LONG x = 0; x < 12; ++x) {
        const COLORREF now = KitGetPixelColor(&a.b, 4, x), was = KitGetPixelColor(&before.b, 4, x);
        EXPECT_EQ(GetRValue(now), GetRValue(was));
        EXPECT_EQ(GetBValue(now), GetBValue(was));
        moved = moved || GetGValue(now) != GetGValue(was);
    }
    // One changed green value is enough: noise may leave some pixels as they were.
    EXPECT_TRUE(moved);
}

TEST(FilterFunctions, PredefinedFiltersAreTheKitsMatrices)
{
    EXPECT_EQ(KitPredefinedFilter(KIT_PREDEFINED_FILTER_COUNT), nullptr);
    EXPECT_EQ(KitPredefinedFilter(-1), nullptr);
    for (int n = 0; n < KIT_PREDEFINED_FILTER_COUNT; ++n) {
        SCOPED_TRACE(n);
        const KitSpatialFilter* k = KitPredefinedFilter(n);
        ASSERT_NE(k, nullptr);
        // The nine coefficients copied next and the custom size of 3 below depend on this.
        ASSERT_EQ(k->Dimension, 3);
        std::vector<long> m(k->Coefficients, k->Coefficients + 9);
        // The function applies exactly that matrix, as a custom filter would.
        FilterFunctionBitmap a = Ramp(), b = Ramp();
        ASSERT_EQ(FilterFunctionApplyTo(
                      FilterFunctionMake(890, { { PID_PREDEFINED_FILTER, DWORD(n) } }).Get(), a),
            S_OK);
        // Divisor and bias must be passed along with the matrix, since the custom function would
        // otherwise use its own defaults.
        ASSERT_EQ(FilterFunctionApplyTo(
                      FilterFunctionMake(900,
                          { { PID_CUSTOM_SIZE, 3 }, { PID_CUSTOM_DIVISOR, DWORD(k->Divisor) },
                              { PID_CUSTOM_BIAS, DWORD(k->Bias) } },
                          m)
                          .Get(),
                      b),
            S_OK);
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a == Ramp());
    }
}

TEST(CustomFilter, EmptyOuterRingIsAppliedAsThreeByThree)
{
    int dim = 0;
    std::vector<long> five(25, 0);
    // Index 12 is row 2, column 2, the centre of the 5 x 5. The 16 outer values are all 0, so 9
    // coefficients remain and dim becomes 3.
    five[12] = 1;
    EXPECT_EQ(EffectiveFilterMatrix(five, 5, &dim).size(), 9u);
    EXPECT_EQ(dim, 3);
    // Index 0 is a corner of the outer ring. One value there is enough to keep all 25
    // coefficients.
    five[0] = 1;
    EXPECT_EQ(EffectiveFilterMatrix(five, 5, &dim).size(), 25u);
    EXPECT_EQ(dim, 5);

    // The default filter is the same as its inner 3 x 3 stored on its own.
    FilterFunctionBitmap a = Ramp(), b = Ramp();
    ASSERT_EQ(FilterFunctionApplyTo(FilterFunctionMake(900).Get(), a), S_OK);
    // Only the size and the matrix are given, so divisor and bias are the same defaults on both
    // sides and the matrices alone are compared.
    ASSERT_EQ(FilterFunctionApplyTo(FilterFunctionMake(900, { { PID_CUSTOM_SIZE, 3 } },
                                        { 1, -2, 1, -2, 8, -2, 1, -2, 1 })
                                        .Get(),
                  b),
        S_OK);
    EXPECT_TRUE(a == b);
    // The identity as a 1 x 1 matrix leaves the picture.
    FilterFunctionBitmap c = Ramp();
    // Each pixel is multiplied by 1 and divided by 1, which also shows that a matrix with no
    // neighbours is accepted.
    ASSERT_EQ(
        FilterFunctionApplyTo(
            FilterFunctionMake(900, { { PID_CUSTOM_SIZE, 1 }, { PID_CUSTOM_DIVISOR, 1 } }, { 1 })
                .Get(),
            c),
        S_OK);
    EXPECT_TRUE(c == Ramp());
}

TEST(CustomFilter, DamagedStoredMatrixKeepsTheFilter)
{
    auto defaults = FilterFunctionMake(900);
    struct Case {
        const char* what;
        DWORD size;
        std::vector<long> matrix;
    };
    // The size must be from 1 to 11 and the block must hold exactly size * size coefficients. Size
    // 4 needs 16 and size 2 needs 4, so 9 is wrong for both, while 144 does fit size 12 and is
    // refused for the size alone. 0x40000000 squared wraps to 0 in 32 bits, so the range has to be
    // checked before the product is used.
    const Case cases[] = {
        { "huge size", 0x40000000, { 1, 2, 3, 4 } },
        { "size above 11", 12, std::vector<long>(144, 1) },
        { "size 0", 0, {} },
        { "block shorter than the size", 4, std::vector<long>(9, 1) },
        { "block longer than the size", 2, std::vector<long>(9, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = FilterFunctionMake(900, { { PID_CUSTOM_SIZE, c.size } }, c.matrix);
        FilterFunctionBitmap a = Ramp(), b = Ramp();
        ASSERT_EQ(FilterFunctionApplyTo(f.Get(), a), S_OK);
        ASSERT_EQ(FilterFunctionApplyTo(defaults.Get(), b), S_OK);
        // A refused matrix is no error: the function works on with the filter that a new one has.
        EXPECT_TRUE(a == b);
    }
}

} // namespace
