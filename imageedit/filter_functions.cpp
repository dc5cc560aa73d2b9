// imageedit/filter_functions.cpp
//
// The filter functions: mosaic, average, median, sharpen, add noise, emboss, oilify,
// solarize, the spatial predefined filters and the spatial custom filter, through the
// imaging kit's filters.
#include "imageedit/filter_functions.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"
#include "imageedit/internal/one_value_function.h"

#include "platform/imaging/kit.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace function_parameters;

// Clamps v after reading it as unsigned, so a negative value ends at hi rather than lo: with
// 2..64, 1 gives 2, but -1 becomes 4294967295 and gives 64. Both limits have to be non-negative
// themselves.
int Unsigned(int v, int lo, int hi)
{
    return int(std::clamp<DWORD>(DWORD(v), DWORD(lo), DWORD(hi)));
}

int TileClamp(int v)
{
    return Unsigned(v, 2, 64);
}
// Only the range is enforced; an even size such as 4 passes through unchanged.
int SampleClamp(int v)
{
    return Unsigned(v, 3, 11);
}
// Negative amounts are valid here, so the clamp is signed: -1500 gives -1000 and -1 stays -1,
// where Unsigned would turn both into the upper limit.
int SharpClamp(int v)
{
    return std::clamp(v, -1000, 1000);
}
int LevelClamp(int v)
{
    return Unsigned(v, 0, 255);
}

using CMosaic = COneValueFunction<PID_MOSAIC_TILE, 2, TileClamp, KitMosaicBitmap>;
using CAverage = COneValueFunction<PID_AVERAGE_SIZE, 3, SampleClamp, KitAverageFilterBitmap>;
using CMedian = COneValueFunction<PID_MEDIAN_SIZE, 3, SampleClamp, KitMedianFilterBitmap>;
using CSharpen = COneValueFunction<PID_SHARPNESS, 0, SharpClamp, KitSharpenBitmap, 0>;
using COilify = COneValueFunction<PID_OILIFY_SIZE, 3, SampleClamp, KitOilPaintBitmap>;
using CSolarize = COneValueFunction<PID_SOLARIZE_THRESHOLD, 0, LevelClamp, KitSolarizeBitmap>;

struct NoiseParams {
    int range = 0; // tenths of a percent
    int channel = 0;
};
// Parameters are held and saved exactly as loaded; Apply limits local copies only, so an
// out-of-range setting survives a load and save unchanged.
class CAddNoise : public CImageFunction {
public:
    using Params = NoiseParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const int range = Unsigned(m_params.range, 0, 1000);
        // A zero range, the default, succeeds without touching the bitmap. A negative range does
        // not end up here, because Unsigned has already turned it into 1000.
        if (range == 0)
            return S_OK;
        // A channel outside 0..3 falls back to 0 instead of the nearest valid one: 4 gives 0, not
        // 3.
        const int channel = m_params.channel < 0 || m_params.channel > 3 ? 0 : m_params.channel;
        return KitResult(KitAddNoiseBitmap(b, range, channel));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_NOISE_RANGE, m_params.range);
        LoadInt(s, PID_NOISE_CHANNEL, m_params.channel);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_NOISE_RANGE, m_params.range);
        SaveInt(s, PID_NOISE_CHANNEL, m_params.channel);
    }
};

struct EmbossParams {
    int direction = 0;
    int depth = 500; // tenths
};
class CEmboss : public CImageFunction {
public:
    using Params = EmbossParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Directions are a choice and not an amount, so a bad one is replaced by 0 rather than
        // clamped: 8 gives 0, not 7. The depth below is clamped, and a negative depth becomes
        // 1000.
        const int direction
            = m_params.direction < 0 || m_params.direction > 7 ? 0 : m_params.direction;
        return KitResult(KitEmbossBitmap(b, direction, Unsigned(m_params.depth, 0, 1000)));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_EMBOSS_DIRECTION, m_params.direction);
        LoadInt(s, PID_EMBOSS_DEPTH, m_params.depth);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_EMBOSS_DIRECTION, m_params.direction);
        SaveInt(s, PID_EMBOSS_DEPTH, m_params.depth);
    }
};

// --- 890 Spatial predefined filter ---------------------------------------------------------

struct PredefinedParams {
    int number = 0;
};
// The number is saved back as it was loaded, even when Apply had to use the first filter in its
// place.
class CPredefinedFilter : public CImageFunction {
public:
    using Params = PredefinedParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Numbers past the list (taken as unsigned) count as the first filter.
        const DWORD n = DWORD(m_params.number);
        return KitResult(KitSpatialFilterBitmap(
            b, KitPredefinedFilter(n < DWORD(KIT_PREDEFINED_FILTER_COUNT) ? int(n) : 0)));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_PREDEFINED_FILTER, m_params.number);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_PREDEFINED_FILTER, m_params.number);
    }
};

// --- 900 Spatial custom filter --------------------------------------------------------------

std::vector<long> DefaultMatrix()
{
    // A 5 x 5 matrix, row by row, with the 3 x 3 kernel in its middle and zeros around it; the 8
    // lands at index 2 * 5 + 2 = 12. The coefficients add up to 4, the default divisor. Because
    // the border is zero, EffectiveFilterMatrix cuts this back to 3 x 3 when it is applied.
    std::vector<long> m(25, 0);
    const long inner[9] = { 1, -2, 1, -2, 8, -2, 1, -2, 1 };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            m[size_t(j + 1) * 5 + size_t(i + 1)] = inner[j * 3 + i];
    return m;
}

// The matrix must hold size * size coefficients, row by row, so the two members have to change
// together.
struct CustomFilterParams {
    int divisor = 4;
    int bias = 0;
    int size = 5;
    std::vector<long> matrix = DefaultMatrix(); // size x size
};

class CCustomFilter : public CImageFunction {
public:
    using Params = CustomFilterParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        int dim = 0;
        // The reduced matrix is for this call alone; m_params keeps the full one for saving. The
        // filter below only points into k, so k has to outlive the kit call.
        const std::vector<long> k = EffectiveFilterMatrix(m_params.matrix, m_params.size, &dim);
        // A zero divisor is replaced by 1. The size passed is dim, not m_params.size, since k may
        // have shrunk to 3 x 3.
        const KitSpatialFilter filter { m_params.divisor == 0 ? 1 : m_params.divisor,
            std::clamp(m_params.bias, -255, 255), dim, k.data() };
        return KitResult(KitSpatialFilterBitmap(b, &filter));
    }
    // A stored size and matrix are taken together, and only when the size is 1..11 and the
    // block holds exactly size x size coefficients; otherwise the filter keeps its matrix
    // (a damaged value could otherwise ask for a huge matrix or one shorter than its size).
    void LoadParameters(IPropertySet* s) override
    {
        // Divisor and bias are read before the matrix is checked, so they take effect even when
        // the stored matrix is rejected.
        LoadInt(s, PID_CUSTOM_DIVISOR, m_params.divisor);
        LoadInt(s, PID_CUSTOM_BIAS, m_params.bias);
        DWORD size = 0;
        PropertyValue* v = nullptr;
        // The order of the tests matters: the size is limited before it is multiplied, so size *
        // size * 4 cannot wrap, and v is tested before it is dereferenced. A size of 5 needs
        // exactly 100 bytes.
        if (!s->TryGetUInt32ById(PID_CUSTOM_SIZE, &size) || size < 1
            || size > DWORD(kMaxCustomFilterSize) || !s->GetValueById(PID_CUSTOM_MATRIX, &v) || !v
            || v->kind != PVK_BINARY || v->BufferLength() != size * size * 4)
            return;
        std::vector<long> matrix(size_t(size) * size);
        for (size_t i = 0; i < matrix.size(); ++i) {
            int32_t c;
            // Copied bytewise, as the binary block need not be aligned for a 32-bit read.
            std::memcpy(&c, v->binary + i * 4, 4);
            matrix[i] = c;
        }
        // Both members are set only after the whole block has been converted, which keeps size and
        // matrix in step.
        m_params.size = int(size);
        m_params.matrix = std::move(matrix);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_CUSTOM_DIVISOR, m_params.divisor);
        SaveInt(s, PID_CUSTOM_BIAS, m_params.bias);
        SaveInt(s, PID_CUSTOM_SIZE, m_params.size);
        // Each coefficient takes four bytes whatever the width of long, matching the length that
        // LoadParameters insists on.
        std::vector<BYTE> bytes(m_params.matrix.size() * 4);
        for (size_t i = 0; i < m_params.matrix.size(); ++i) {
            const int32_t c = int32_t(m_params.matrix[i]);
            std::memcpy(&bytes[i * 4], &c, 4);
        }
        s->SetBinaryById(PID_CUSTOM_MATRIX, bytes.data(), DWORD(bytes.size()));
    }
};

} // namespace

// Reduces a 5 x 5 matrix whose outer ring is all zero to its inner 3 x 3, and returns any other
// matrix as it is. The size of the result goes to applied, which must not be null. The default
// matrix comes back as 1, -2, 1, -2, 8, -2, 1, -2, 1 with applied set to 3.
std::vector<long> EffectiveFilterMatrix(const std::vector<long>& matrix, int size, int* applied)
{
    *applied = size;
    // Testing the length as well as the size keeps the fixed indexes below, up to 24, inside the
    // matrix.
    if (size != 5 || matrix.size() != 25)
        return matrix;
    // One non-zero coefficient in the outer ring is enough to keep the full 5 x 5.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            if ((j == 0 || j == 4 || i == 0 || i == 4) && matrix[size_t(j) * 5 + size_t(i)])
                return matrix;
    // Collected row by row from indexes 6 to 8, 11 to 13 and 16 to 18.
    std::vector<long> inner;
    for (int j = 1; j < 4; ++j)
        for (int i = 1; i < 4; ++i)
            inner.push_back(matrix[size_t(j) * 5 + size_t(i)]);
    *applied = 3;
    return inner;
}

// Maps the ids 810 to 900, in steps of ten, to their functions. Any other id gives null, so the
// caller has to test the result.
CImageFunction* CreateFilterFunction(DWORD id)
{
    switch (id) {
    case 810:
        return MakeFunction<CMosaic>();
    case 820:
        return MakeFunction<CAverage>();
    case 830:
        return MakeFunction<CMedian>();
    case 840:
        return MakeFunction<CSharpen>();
    case 850:
        return MakeFunction<CAddNoise>();
    case 860:
        return MakeFunction<CEmboss>();
    case 870:
        return MakeFunction<COilify>();
    case 880:
        return MakeFunction<CSolarize>();
    case 890:
        return MakeFunction<CPredefinedFilter>();
    case 900:
        return MakeFunction<CCustomFilter>();
    default:
        return nullptr;
    }
}
