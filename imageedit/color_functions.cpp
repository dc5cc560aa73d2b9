// imageedit/color_functions.cpp
//
// The colour and intensity functions (400..490) and the functions that set colours directly
// (600 fill, 610 clear, 700..702 point balances, 800 posterize): their parameters under their
// property ids and their Apply through the imaging kit's operations. Every Apply clamps a
// copy of its parameters into the range the kit takes (the stored values stay) and makes no
// kit call when the clamped values change nothing.
#include "imageedit/color_functions.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"
#include "imageedit/internal/one_value_function.h"

#include "imagefile/point_balance.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using namespace function_parameters;

// Creates the picture functions that change levels and colours, one class per kind of parameter
// set. CreateColorFunction picks the class for an id; LoadParameters and SaveParameters move
// m_params between the object and a property set, and Apply turns them into a kit operation whose
// code KitResult makes into the HRESULT. Remap intensity takes one step more: its operation and
// value first become a 256-entry table, and that table is what the kit receives. The point
// balances call their own operations and have the answers translated into kit codes before
// KitResult sees them.
int Clamp(int v, int lo, int hi)
{
    return std::clamp(v, lo, hi);
}

// The common shape of a function with parameters `P`.
template <class P> class CColorFunction : public CImageFunction {
public:
    using Params = P;
    Params m_params;
};

// --- 400 Brightness, 410 Gamma, 420 Contrast, 470 Saturation, 480 Hue ---------------------------

int ChangeClamp(int v)
{
    return Clamp(v, -1000, 1000);
}
int GammaClamp(int v)
{
    // The neutral gamma is 100, a factor of 1.00. The floor of 10 keeps zero and negative values
    // from the kit: a stored 0 acts as 0.10, a stored 5000 as 10.00.
    return Clamp(v, 10, 1000);
}

// Brightness and saturation in tenths of a percent, gamma in hundredths, hue in
// degrees.
using CBrightness = COneValueFunction<PID_BRIGHTNESS, 0, ChangeClamp, KitChangeBitmapBrightness, 0>;
using CGamma = COneValueFunction<PID_GAMMA, 100, GammaClamp, KitChangeBitmapGamma, 100>;

struct ContrastParams {
    int contrast = 0; // tenths of a percent
    bool useHistogram = true;
};
class CContrast : public CColorFunction<ContrastParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const int v = Clamp(m_params.contrast, -1000, 1000);
        // Tested after the clamp and before the choice of operation, so a zero contrast skips both
        // the plain and the histogram variant.
        if (v == 0)
            return S_OK;
        return KitResult(m_params.useHistogram ? KitChangeBitmapHistogramContrast(b, v)
                                               : KitChangeBitmapContrast(b, v));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_CONTRAST, m_params.contrast);
        LoadBool(s, PID_CONTRAST_USE_HISTOGRAM, m_params.useHistogram);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_CONTRAST, m_params.contrast);
        s->SetBoolById(PID_CONTRAST_USE_HISTOGRAM, m_params.useHistogram);
    }
};

using CSaturation = COneValueFunction<PID_SATURATION, 0, ChangeClamp, KitChangeBitmapSaturation, 0>;

using CHue = COneValueFunction<PID_HUE, 0, NormalizeHue, KitChangeBitmapHue, 0>;

// --- 430 Histogram equalize, 440 Stretch intensity, 460 Invert, 610 Clear ----------------------

struct NoParams { };
// The kit operation is a template argument, so each one yields its own class without parameters.
// There is no neutral setting to test for, and Apply hands the bitmap to the kit on every call.
template <int (*Operation)(KitBitmap*)> class CPlainFunction : public CColorFunction<NoParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        return KitResult(Operation(b));
    }
};

// --- 450 Intensity detect
// -------------------------------------------------------------------------

struct IntensityDetectParams {
    int lowest = 127;
    int highest = 255;
};
class CIntensityDetect : public CColorFunction<IntensityDetectParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Taken as unsigned: a negative bound becomes 255.
        const int hi = int(std::min<DWORD>(DWORD(m_params.highest), 255));
        int lo = int(std::min<DWORD>(DWORD(m_params.lowest), 255));
        // A lower bound above the upper one is pulled down to it: lowest 200 with highest 100
        // gives the kit 100..100 instead of a reversed range.
        if (lo > hi)
            lo = hi;
        return KitResult(KitIntensityDetectBitmap(b, lo, hi));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_INTENSITY_LOWEST, m_params.lowest);
        LoadInt(s, PID_INTENSITY_HIGHEST, m_params.highest);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_INTENSITY_LOWEST, m_params.lowest);
        SaveInt(s, PID_INTENSITY_HIGHEST, m_params.highest);
    }
};

// --- 490 Remap intensity
// --------------------------------------------------------------------------

using LevelTable = std::array<BYTE, 256>;

// Serves three ends: the default table of a new remap, the starting point of both table builders,
// and the pattern Apply compares with to see that nothing would change.
LevelTable IdentityTable()
{
    LevelTable t;
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = BYTE(i);
    return t;
}

// A new object changes nothing, since brightness with value 0 builds the identity table.
struct RemapParams {
    int operation = REMAP_BRIGHTNESS;
    int value = 0; // tenths of a percent
    LevelTable table = IdentityTable();
    CString text; // kept and stored with the others; Apply does not read it
    int channel = 0; // 0 all, 1 red, 2 green, 3 blue
};

// Apply writes the table it builds back into m_params, so a later SaveParameters stores the table
// last used and a switch to REMAP_CUSTOM goes on with it. The built tables depend on the level
// number, never on the old table, so repeated calls do not accumulate in it.
class CRemapIntensity : public CColorFunction<RemapParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        int channel = m_params.channel;
        // An unknown channel acts as all channels, in this local copy only; the stored number
        // stays for SaveParameters.
        if (channel < 0 || channel > 3)
            channel = 0;
        // Stored values outside the dialog's range (damaged settings) would leave 0..255.
        const int v = Clamp(m_params.value, -1000, 1000);
        switch (m_params.operation) {
        case REMAP_INVERT:
            for (int i = 0; i < 256; ++i)
                m_params.table[size_t(i)] = BYTE(255 - i);
            break;
        case REMAP_BRIGHTNESS:
            m_params.table = BuildRemapBrightnessTable(v);
            break;
        case REMAP_CONTRAST: {
            DWORD counts[256] = {};
            // The histogram is read only when needed: for v = 0 the builder returns the identity
            // without looking at the counts.
            if (v != 0) {
                const int rc = KitGetBitmapHistogram(b, counts, channel);
                // Leaves before the table is replaced, so a failed histogram keeps the previous
                // one.
                if (rc != KIT_SUCCESS)
                    return KitResult(rc);
            }
            m_params.table = BuildRemapContrastTable(v, counts);
            break;
        }
        // Undefined operation numbers also end here and thus act as REMAP_CUSTOM.
        default:
            break; // the table as it stands
        }
        // Comparing the finished table catches the neutral cases in one place: a value of 0, a
        // custom table that maps each level to itself, and a contrast whose mean lies at an end of
        // the range.
        if (m_params.table == IdentityTable())
            return S_OK;
        return KitResult(KitRemapBitmapIntensity(b, m_params.table.data(), channel));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_REMAP_OPERATION, m_params.operation);
        LoadInt(s, PID_REMAP_VALUE, m_params.value);
        PropertyValue* v = nullptr;
        // Only a block of exactly one table is taken.
        if (s->GetValueById(PID_REMAP_TABLE, &v) && v && v->kind == PVK_BINARY
            && v->BufferLength() == 256)
            std::memcpy(m_params.table.data(), v->binary, 256);
        CString text;
        if (s->TryGetStringById(PID_REMAP_TEXT, text))
            m_params.text = text;
        LoadInt(s, PID_REMAP_CHANNEL, m_params.channel);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_REMAP_OPERATION, m_params.operation);
        SaveInt(s, PID_REMAP_VALUE, m_params.value);
        s->SetBinaryById(PID_REMAP_TABLE, m_params.table.data(), 256);
        s->SetStringById(PID_REMAP_TEXT, m_params.text, m_params.text.GetLength());
        SaveInt(s, PID_REMAP_CHANNEL, m_params.channel);
    }
};

// --- 600 Fill
// -------------------------------------------------------------------------------------

struct FillParams {
    COLORREF color = 0;
};
class CFill : public CColorFunction<FillParams> {
public:
    STDMETHODIMP_(bool) SetParameter(WORD id, const PropertyValue& value) override
    {
        // Only the fill colour in its 32-bit kind is taken; false for another id or kind leaves
        // the colour as it was.
        if (id != PID_FILL_COLOR || value.kind != PVK_UINT32)
            return false;
        m_params.color = value.value;
        return true;
    }

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        return KitResult(KitFillBitmap(b, m_params.color));
    }
    void LoadParameters(IPropertySet* s) override { LoadColor(s, PID_FILL_COLOR, m_params.color); }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetUInt32ById(PID_FILL_COLOR, m_params.color);
    }
};

// --- 700, 701, 702 Point balances ---------------------------------------------------------------

// The balance operations answer 1, -1 (stopped through progress), -2 (refused: no bitmap or a
// depth other than 24 and 32 bits) or a kit code; as kit results these read as success, the
// user's abort, a depth refused and the code itself.
int BalanceKitCode(int rc)
{
    switch (rc) {
    case 1:
        return KIT_SUCCESS;
    case -1:
        return KIT_ERROR_USER_ABORT;
    case -2:
        return KIT_ERROR_BITS_PER_PIXEL;
    default:
        // Negative codes pass through unchanged. Zero and positive answers above 1 become
        // KIT_FAILURE, so that only an explicit 1 counts as success.
        return rc < 0 ? rc : KIT_FAILURE;
    }
}

struct PointBalanceParams {
    // Has no default here because it differs by function; PointBalanceParamsOf supplies it.
    COLORREF color;
    bool balance = true; // white and black: balance RGB; gray: balance intensity
    int greyLevel = 216; // gray only
};

// Declared without a body, so using an id that has no specialization below fails to compile.
template <DWORD Id> struct PointBalanceDefaults;
template <> struct PointBalanceDefaults<700> {
    static constexpr COLORREF kColor = 0xFFFFFF;
    static constexpr WORD kColorId = PID_WHITE_POINT_COLOR;
    static constexpr WORD kBalanceId = PID_POINT_BALANCE_RGB;
};
template <> struct PointBalanceDefaults<701> {
    static constexpr COLORREF kColor = 0;
    static constexpr WORD kColorId = PID_BLACK_POINT_COLOR;
    static constexpr WORD kBalanceId = PID_POINT_BALANCE_RGB;
};
template <> struct PointBalanceDefaults<702> {
    // Each channel is 0xD8 = 216, the same level as the default greyLevel.
    static constexpr COLORREF kColor = 0xD8D8D8;
    static constexpr WORD kColorId = PID_GRAY_POINT_COLOR;
    static constexpr WORD kBalanceId = PID_GRAY_BALANCE_INTENSITY;
};

template <DWORD Id> struct PointBalanceParamsOf : PointBalanceParams {
    // Aggregate initialization sets the colour alone; balance and greyLevel keep the defaults
    // written in PointBalanceParams.
    PointBalanceParamsOf()
        : PointBalanceParams { PointBalanceDefaults<Id>::kColor }
    {
    }
};

template <DWORD Id> class CPointBalance : public CColorFunction<PointBalanceParamsOf<Id>> {
    using D = PointBalanceDefaults<Id>;

protected:
    // A refused or failed balance is reported: recording it as applied would leave a step
    // in the history that changed nothing.
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // The base class depends on Id, so its members are found only through this->.
        const auto& p = this->m_params;
        int rc;
        if constexpr (Id == 700)
            rc = BalanceWhitePoint(b, p.color, p.balance);
        else if constexpr (Id == 701)
            rc = BalanceBlackPoint(b, p.color, p.balance);
        else
            rc = BalanceGrayPoint(b, p.color, p.balance, p.greyLevel);
        return this->KitResult(BalanceKitCode(rc));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadColor(s, D::kColorId, this->m_params.color);
        LoadBool(s, D::kBalanceId, this->m_params.balance);
        // Only gray has a level to store; white and black carry the field but neither read nor
        // write it.
        if constexpr (Id == 702)
            LoadInt(s, PID_GRAY_LEVEL, this->m_params.greyLevel);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetUInt32ById(D::kColorId, this->m_params.color);
        s->SetBoolById(D::kBalanceId, this->m_params.balance);
        if constexpr (Id == 702)
            SaveInt(s, PID_GRAY_LEVEL, this->m_params.greyLevel);
    }
};

// --- 800 Posterize
// --------------------------------------------------------------------------------

struct PosterizeParams {
    int levels = 2;
};
class CPosterize : public CColorFunction<PosterizeParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Taken as unsigned: a negative count acts as the most levels.
        const int levels = int(std::clamp<DWORD>(DWORD(m_params.levels), 2, 64));
        // Too few levels are raised and too many cut: 0 and 1 act as 2, and 100 acts as 64.
        return KitResult(KitPosterizeBitmap(b, levels));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_POSTERIZE_LEVELS, m_params.levels);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_POSTERIZE_LEVELS, m_params.levels);
    }
};

} // namespace

// The division counts the whole turns to drop, and the 179 in it leaves both ends of the range
// alone. For 541 it gives 720 / 360 = 2 turns and a result of -179; for -540 it gives 719 / 360 =
// 1 turn and -180. Thus 180 and -180 both occur, following the sign of the input.
int NormalizeHue(int hue)
{
    if (hue > 180)
        hue -= 360 * ((hue + 179) / 360);
    else if (hue < -180)
        hue += 360 * ((179 - hue) / 360);
    return hue;
}

// A positive v moves each level that share of the way to 255, a negative one the same share
// towards 0; the 500 rounds to the nearest level. With v = 500, level 100 becomes 100 + 78000 /
// 1000 = 178; with v = -500 it becomes 50500 / 1000 = 50. At 1000 all levels reach 255 and at
// -1000 all reach 0. A v beyond those limits would leave the byte range, so callers clamp first.
std::array<BYTE, 256> BuildRemapBrightnessTable(int v)
{
    LevelTable t = IdentityTable();
    for (int i = 0; i < 256; ++i) {
        if (v > 0)
            t[size_t(i)] = BYTE(i + (500 + (255 - i) * v) / 1000);
        else if (v < 0)
            t[size_t(i)] = BYTE((500 + i * (1000 + v)) / 1000);
    }
    return t;
}

std::array<BYTE, 256> BuildRemapContrastTable(int v, const DWORD counts[256])
{
    LevelTable t = IdentityTable();
    if (v == 0)
        return t;
    // Sums are 64 bits wide because level times count outgrows 32 bits: 17 million pixels of level
    // 255 already exceed them.
    unsigned long long n = 0, s = 0;
    for (int i = 0; i < 256; ++i) {
        n += counts[i];
        s += static_cast<unsigned long long>(i) * counts[i];
    }
    // m is the whole part of the mean and r its remainder, which tells whether the mean falls
    // exactly on a level. An empty histogram counts as an exact mean of 127.
    const unsigned long long m = n ? s / n : 127, r = n ? s % n : 0;
    // An all-black or all-white channel has no levels on both sides of its mean to spread, so it
    // keeps the identity. This also keeps m - 1 below from wrapping when m is 0.
    if ((m == 0 && r == 0) || m >= 255)
        return t;
    if (v > 0) {
        // The last level that is darkened. With a remainder the mean lies above m, so m itself
        // goes down; on an exact mean m stays where it is.
        const unsigned long long e = r != 0 ? m : m - 1;
        // Levels below the mean move towards 0 and those above towards 255. With v = 500 and an
        // exact mean of 100, level 50 becomes 50 - 25 = 25 and level 200 becomes 200 + 28 = 228.
        // At v = 1000 only 0, 255 and an exact mean remain.
        for (unsigned long long i = 0; i <= e && i < 256; ++i)
            t[size_t(i)] = BYTE(i - (500 + i * unsigned(v)) / 1000);
        if (r == 0)
            t[size_t(m)] = BYTE(m);
        for (unsigned long long i = m + 1; i < 256; ++i)
            t[size_t(i)] = BYTE(i + ((255 - i) * unsigned(v) + 500) / 1000);
        return t;
    }
    // The mean rounded to the nearest level (no pixels: the mid level as it stands).
    const unsigned long long mm = n ? m + (r + n / 2) / n : m;
    // The share of its distance from the mean that a level keeps; at v = -1000 it is 0 and all
    // levels fall onto mm.
    const unsigned long long w = 1000 + v; // 0..999
    // Two branches keep the unsigned differences from going below zero. With v = -500 and mm =
    // 100, level 50 becomes 100 - 25 = 75 and level 200 becomes 100 + 50 = 150.
    for (unsigned long long i = 0; i < 256; ++i)
        t[size_t(i)] = i <= mm ? BYTE(mm - ((mm - i) * w + 500) / 1000)
                               : BYTE(mm + ((i - mm) * w + 500) / 1000);
    return t;
}

// Null means that the id belongs to none of these functions. Ids 430, 440, 460 and 610 share one
// template and differ only in the kit operation.
CImageFunction* CreateColorFunction(DWORD id)
{
    switch (id) {
    case 400:
        return MakeFunction<CBrightness>();
    case 410:
        return MakeFunction<CGamma>();
    case 420:
        return MakeFunction<CContrast>();
    case 430:
        return MakeFunction<CPlainFunction<KitHistogramEqualizeBitmap>>();
    case 440:
        return MakeFunction<CPlainFunction<KitStretchBitmapIntensity>>();
    case 450:
        return MakeFunction<CIntensityDetect>();
    case 460:
        return MakeFunction<CPlainFunction<KitInvertBitmap>>();
    case 470:
        return MakeFunction<CSaturation>();
    case 480:
        return MakeFunction<CHue>();
    case 490:
        return MakeFunction<CRemapIntensity>();
    case 600:
        return MakeFunction<CFill>();
    case 610:
        return MakeFunction<CPlainFunction<KitClearBitmap>>();
    case 700:
        return MakeFunction<CPointBalance<700>>();
    case 701:
        return MakeFunction<CPointBalance<701>>();
    case 702:
        return MakeFunction<CPointBalance<702>>();
    case 800:
        return MakeFunction<CPosterize>();
    default:
        return nullptr;
    }
}
