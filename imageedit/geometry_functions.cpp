// imageedit/geometry_functions.cpp
//
// Halftone, grey scale and colour resolution (1200..1220) and the geometry functions: resize,
// crop, auto trim, flips, rotations, symmetry, crop by selection, skew, expand and extract,
// through the imaging
// kit's operations. The kit takes rectangles in picture rows whatever the stored row order,
// so no rectangle is mirrored for bottom-up bitmaps here.
#include "imageedit/geometry_functions.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"
#include "imageedit/selection/selection_region.h"

#include "core/imaging_progress.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <utility>

namespace {

using namespace function_parameters;

// Holds a function's settings as one plain struct. Apply reads it, and LoadParameters and
// SaveParameters move it from and to a property set. The initialisers in each params struct are
// the settings a new function starts with.
template <class P> class CGeometryFunction : public CImageFunction {
public:
    using Params = P;
    Params m_params;
};

// Empty block that lets the functions with nothing to set share the same base as the others; they
// override Apply alone.
struct GeometryFunctionsNoParams { };

// --- 1200 HalfTone, 1210 GrayScale, 1220 Color resolution -------------------------------------

struct HalftoneParams {
    int type = 1; // 1 view, 0 print
    int angle = 0; // hundredths of a degree
};

class CHalftone : public CGeometryFunction<HalftoneParams> {
public:
    // Sets one parameter by its property id. An id that is not this function's gives false; for
    // its own ids the helper's answer is passed on, so a caller can tell whether the value was
    // taken.
    STDMETHODIMP_(bool) SetParameter(WORD id, const PropertyValue& value) override
    {
        switch (id) {
        case PID_HALFTONE_TYPE:
            return TakeInt(value, m_params.type);
        case PID_HALFTONE_ANGLE:
            return TakeInt(value, m_params.angle);
        default:
            return false;
        }
    }

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // The cast to DWORD turns a negative type into a huge number, so everything but 0 ends as
        // 1: 0 stays print, while 5 and -1 both become view.
        const int type = int(std::min<DWORD>(DWORD(m_params.type), 1));
        return KitResult(KitHalftoneBitmap(b, type, NormalizeTurn(m_params.angle)));
    }
    // Must cover the same ids as SaveParameters. Streams and parameter dialogs both carry the
    // settings through a property set, so a field handled on one side alone would be lost on the
    // way.
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_HALFTONE_TYPE, m_params.type);
        LoadInt(s, PID_HALFTONE_ANGLE, m_params.angle);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_HALFTONE_TYPE, m_params.type);
        SaveInt(s, PID_HALFTONE_ANGLE, m_params.angle);
    }
};

class CGrayScale : public CGeometryFunction<GeometryFunctionsNoParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        return KitResult(KitGrayscaleBitmap(b));
    }
};

// palette type -> kit palette flag; dithering method -> kit dithering flag (0 for others).
DWORD PaletteFlag(int type)
{
    switch (type) {
    case COLORRES_PALETTE_FIXED:
        return KIT_CRF_FIXED_PALETTE;
    case COLORRES_PALETTE_OPTIMIZED:
        return KIT_CRF_OPTIMIZED_PALETTE;
    case COLORRES_PALETTE_NETSCAPE:
        return KIT_CRF_NETSCAPE_PALETTE;
    // The greyscale and black and white palettes have no flag here. CColorResolution::Apply deals
    // with them itself, by a separate kit call or by handing over its own two colours.
    default:
        return 0;
    }
}

// Puts the method number in the upper word of the kit flags: 1 becomes 0x10000 and 8 becomes
// 0x80000. The halftone values, 0x8000 and 0x8001, fall outside 1..8 and give 0, since they are
// served by KitHalftoneBitmap instead.
DWORD DitherFlag(int method)
{
    return method >= 1 && method <= 8 ? DWORD(method) << 16 : 0;
}

struct ColorResParams {
    int bits = 24;
    int palette = COLORRES_PALETTE_OPTIMIZED;
    int dither = COLORRES_DITHER_NONE;
};

class CColorResolution : public CGeometryFunction<ColorResParams> {
public:
    // Takes 16-bit values alone, in keeping with how the three properties are stored. Another kind
    // of value is refused before the id is even looked at.
    STDMETHODIMP_(bool) SetParameter(WORD id, const PropertyValue& value) override
    {
        if (value.kind != PVK_UINT16)
            return false;
        switch (id) {
        case PID_COLORRES_BITS:
            m_params.bits = int(value.value);
            return true;
        case PID_COLORRES_PALETTE:
            m_params.palette = int(value.value);
            return true;
        case PID_COLORRES_DITHER:
            m_params.dither = int(value.value);
            return true;
        default:
            return false;
        }
    }

protected:
    // Chooses between three kit operations: greyscale, halftone, or a general change of depth. The
    // special cases come first, because the general call at the end would otherwise handle them
    // with plain palette flags.
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const int bits = m_params.bits;
        // Only the depth is compared: an 8-bit picture asked for 8 bits stays as it is, whatever
        // palette or dithering is set.
        if (bits == b->BitsPerPixel)
            return S_OK;
        const bool blackWhite = bits == 1 && m_params.palette == COLORRES_PALETTE_BLACK_WHITE;
        // The greyscale and halftone routes serve reductions only. A 4-bit picture raised to 8
        // bits with the greyscale palette goes on to the general call below.
        if (bits < b->BitsPerPixel && bits <= 8) {
            if (bits == 8 && m_params.palette == COLORRES_PALETTE_GRAYSCALE)
                return KitResult(KitGrayscaleBitmap(b));
            // Bit 15 marks the halftone patterns. 0x8001 gives the kit type 1 (view), and any
            // other value with that bit gives 0 (print). The pattern angle is fixed at 0 here,
            // unlike in CHalftone.
            if (blackWhite && (m_params.dither & 0x8000))
                return KitResult(KitHalftoneBitmap(
                    b, m_params.dither == COLORRES_DITHER_HALFTONE_VIEW ? 1 : 0, 0));
        }
        // Above 8 bits a pixel holds its colour directly, so the palette and dithering settings
        // play no part.
        if (bits > 8)
            return KitResult(KitColorResBitmap(b, b, bits, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0));
        DWORD flags = PaletteFlag(m_params.palette) | DitherFlag(m_params.dither);
        // Entry 0 is black and entry 1 white, which settles what the two pixel values mean in a
        // 1-bit result.
        static const RGBQUAD kBlackWhite[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
        // The flag and the table passed below belong together: both are given for 1-bit black and
        // white, and neither in other cases.
        if (blackWhite)
            flags |= KIT_CRF_USER_PALETTE;
        return KitResult(KitColorResBitmap(
            b, b, bits, flags, blackWhite ? kBlackWhite : nullptr, blackWhite ? 2 : 0));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadWord(s, PID_COLORRES_BITS, m_params.bits);
        LoadWord(s, PID_COLORRES_PALETTE, m_params.palette);
        LoadWord(s, PID_COLORRES_DITHER, m_params.dither);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetUInt16ById(PID_COLORRES_BITS, WORD(m_params.bits));
        s->SetUInt16ById(PID_COLORRES_PALETTE, WORD(m_params.palette));
        s->SetUInt16ById(PID_COLORRES_DITHER, WORD(m_params.dither));
    }
};

// --- 1400 Resize ----------------------------------------------------------------------------

struct ResizeFunctionParams {
    // Percentages of the present sides or pixel counts, as percent says. With aspect 1 only width
    // is read, with aspect 2 only height; the other is ignored.
    int width = 100;
    int height = 100;
    int aspect = 1; // 0 none, 1 by width, 2 by height
    bool percent = true;
    bool resample = true;
};

class CResize : public CGeometryFunction<ResizeFunctionParams> {
public:
    STDMETHODIMP_(bool) SetParameter(WORD id, const PropertyValue& value) override
    {
        switch (id) {
        case PID_RESIZE_WIDTH:
            return TakeInt(value, m_params.width);
        case PID_RESIZE_HEIGHT:
            return TakeInt(value, m_params.height);
        case PID_RESIZE_ASPECT:
            return TakeInt(value, m_params.aspect);
        case PID_RESIZE_PERCENT:
            return TakeBool(value, m_params.percent);
        case PID_RESIZE_RESAMPLE:
            return TakeBool(value, m_params.resample);
        default:
            return false;
        }
    }

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Both the wanted and the present sides are raised to at least 1, which keeps W and H
        // usable as divisors below and turns a width of 0 or less into 1.
        const int w = std::max(1, m_params.width), h = std::max(1, m_params.height);
        const int W = std::max<int>(1, b->Width), H = std::max<int>(1, b->Height);
        const bool pc = m_params.percent;
        int nw, nh;
        switch (m_params.aspect) {
        // Height follows width. For a 400 x 300 picture, a width of 200 pixels gives a height of
        // 300 * 200 / 400 = 150, and 50 percent gives 200 x 150.
        case 1:
            nw = pc ? ScaleRounded(W, w, 100) : w;
            nh = pc ? ScaleRounded(H, w, 100) : ScaleRounded(H, w, W);
            break;
        // The mirror case, where width follows height: 400 x 300 with a height of 150 pixels gives
        // a width of 400 * 150 / 300 = 200.
        case 2:
            nw = pc ? ScaleRounded(W, h, 100) : ScaleRounded(W, h, H);
            nh = pc ? ScaleRounded(H, h, 100) : h;
            break;
        default:
            nw = pc ? ScaleRounded(W, w, 100) : w;
            nh = pc ? ScaleRounded(H, h, 100) : h;
            break;
        }
        // Rounding can bring a thin side to 0: a 1000 x 1 picture resized by width to 100 pixels
        // gets a height of 0.1, rounded to 0 and raised here to 1.
        nw = std::max(nw, 1);
        nh = std::max(nh, 1);
        // An unchanged size ends here, so the pixels are not resampled for nothing.
        if (nw == b->Width && nh == b->Height)
            return S_OK;
        return KitResult(
            KitSizeBitmap(b, nw, nh, m_params.resample ? KIT_SIZE_RESAMPLE : KIT_SIZE_NORMAL));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_RESIZE_WIDTH, m_params.width);
        LoadInt(s, PID_RESIZE_HEIGHT, m_params.height);
        LoadInt(s, PID_RESIZE_ASPECT, m_params.aspect);
        LoadBool(s, PID_RESIZE_PERCENT, m_params.percent);
        LoadBool(s, PID_RESIZE_RESAMPLE, m_params.resample);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_RESIZE_WIDTH, m_params.width);
        SaveInt(s, PID_RESIZE_HEIGHT, m_params.height);
        SaveInt(s, PID_RESIZE_ASPECT, m_params.aspect);
        s->SetBoolById(PID_RESIZE_PERCENT, m_params.percent);
        s->SetBoolById(PID_RESIZE_RESAMPLE, m_params.resample);
    }
};

// Trims to the rectangle unless it is the whole picture.
HRESULT TrimTo(CImageFunction& f, KitBitmap* b, LONG left, LONG top, LONG width, LONG height)
{
    // Compares against the bitmap as it is now, so callers must pass a rectangle worked out from
    // its present size.
    if (left == 0 && top == 0 && width == b->Width && height == b->Height)
        return S_OK;
    // Goes through the calling function's own KitResult, so that CCrop and CExtract report a
    // failed trim like their other kit calls.
    return f.KitResult(KitTrimBitmap(b, left, top, width, height));
}

// --- 1410 Crop ------------------------------------------------------------------------------

struct CropParams {
    // Amounts to cut from each side, not coordinates: right and bottom are measured inwards from
    // the far edges.
    int left = 0, right = 0, top = 0, bottom = 0;
    bool percent = false;
};

class CCrop : public CGeometryFunction<CropParams> {
protected:
    // Turns the four margins into a start and a size. With percent set, a 640 pixel wide picture
    // with 10 on the left and 10 on the right loses 64 pixels at each end and keeps 640 - 64 - 64
    // = 512.
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // In 64 bits: stored margins may be anything, and their sum must not wrap.
        const long long W = b->Width, H = b->Height;
        // A negative margin counts as 0, so this function can only cut and never reaches beyond
        // the picture. Percentages are taken of the side the margin lies along.
        auto margin = [&](int v, long long side) -> long long {
            v = std::max(v, 0);
            return m_params.percent ? ScaleRounded(int(side), v, 100) : v;
        };
        long long left = margin(m_params.left, W), top = margin(m_params.top, H);
        long long width = W - left - margin(m_params.right, W);
        long long height = H - top - margin(m_params.bottom, H);
        // Keeps the start on the last column or row at most. This also makes the upper bounds of
        // the clamps below at least 1 for a picture with pixels, as std::clamp needs a lower bound
        // that does not exceed the upper one.
        if (left >= W)
            left = W - 1;
        if (top >= H)
            top = H - 1;
        // Overlapping margins give a negative size, held at -1 so that the narrowing to LONG
        // cannot wrap it into a positive one: a width of 100 with margins 80 and 70 gives -50,
        // passed on as -1.
        width = std::clamp<long long>(width, -1, W - left);
        height = std::clamp<long long>(height, -1, H - top);
        return TrimTo(*this, b, LONG(left), LONG(top), LONG(width), LONG(height));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_CROP_LEFT, m_params.left);
        LoadInt(s, PID_CROP_RIGHT, m_params.right);
        LoadInt(s, PID_CROP_TOP, m_params.top);
        LoadInt(s, PID_CROP_BOTTOM, m_params.bottom);
        LoadBool(s, PID_CROP_PERCENT, m_params.percent);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_CROP_LEFT, m_params.left);
        SaveInt(s, PID_CROP_RIGHT, m_params.right);
        SaveInt(s, PID_CROP_TOP, m_params.top);
        SaveInt(s, PID_CROP_BOTTOM, m_params.bottom);
        s->SetBoolById(PID_CROP_PERCENT, m_params.percent);
    }
};

// --- 1420 Auto trim -------------------------------------------------------------------------

struct AutoTrimParams {
    int threshold = 0;
};

class CAutoTrim : public CGeometryFunction<AutoTrimParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Taken as unsigned: a negative threshold acts as the largest.
        const int threshold = int(std::min<DWORD>(DWORD(m_params.threshold), 244));
        // The kit thus sees 0..244 only; a stored 300 arrives as 244.
        return KitResult(KitAutoTrimBitmap(b, threshold));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_AUTOTRIM_THRESHOLD, m_params.threshold);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_AUTOTRIM_THRESHOLD, m_params.threshold);
    }
};

// --- 1500 Skew ------------------------------------------------------------------------------

struct SkewParams {
    int angle = 0; // hundredths of a degree
    bool horizontal = true;
    COLORREF background = 0;
};

class CSkew : public CGeometryFunction<SkewParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Limited to 45 degrees either way, not wrapped as CRotate does with its angle: 6000 acts
        // as 4500.
        const int angle = std::clamp(m_params.angle, -4500, 4500);
        if (angle == 0)
            return S_OK;
        return KitResult(KitShearBitmap(b, angle, m_params.horizontal, m_params.background));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_SKEW_ANGLE, m_params.angle);
        LoadBool(s, PID_SKEW_HORIZONTAL, m_params.horizontal);
        // Read through a local so that a set without this property leaves the present background
        // alone.
        DWORD c = 0;
        if (s->TryGetUInt32ById(PID_SKEW_BACKGROUND, &c))
            m_params.background = c;
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_SKEW_ANGLE, m_params.angle);
        s->SetBoolById(PID_SKEW_HORIZONTAL, m_params.horizontal);
        s->SetUInt32ById(PID_SKEW_BACKGROUND, m_params.background);
    }
};

// --- Flips and fixed rotations ----------------------------------------------------------------

int Rotate(KitBitmap* b, int degrees)
{
    // The kit counts in hundredths of a degree, hence the factor. The resize flag matters for
    // quarter turns, since a 400 x 300 picture turned by 90 degrees needs a 300 x 400 frame.
    return KitRotateBitmap(b, degrees * 100, KIT_ROTATE_RESIZE, 0);
}
// This and the next two fix the angle to give the one-argument form that CFixedGeometry and the
// kSymmetry table require.
int Rotate90(KitBitmap* b)
{
    return Rotate(b, 90);
}
int Rotate180(KitBitmap* b)
{
    return Rotate(b, 180);
}
int Rotate270(KitBitmap* b)
{
    return Rotate(b, 270);
}

// The operation is a template argument, so each flip or fixed turn is a class of its own and no
// object has to store which one it performs.
template <int (*Operation)(KitBitmap*)>
class CFixedGeometry : public CGeometryFunction<GeometryFunctionsNoParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        return KitResult(Operation(b));
    }
};

// --- 1450 Rotate ----------------------------------------------------------------------------

struct RotateParams {
    int angle = 0; // hundredths of a degree, clockwise
    bool resize = true;
    COLORREF background = 0;
};

class CRotate : public CGeometryFunction<RotateParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        // Wrapped before the test for 0, so 72000 counts as no rotation and 37000 acts as -35000.
        // Exactly 36000 lies within the kept range and is passed to the kit.
        const int angle = NormalizeTurn(m_params.angle);
        if (angle == 0)
            return S_OK;
        return KitResult(KitRotateBitmap(
            b, angle, m_params.resize ? KIT_ROTATE_RESIZE : 0, m_params.background));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_ROTATE_ANGLE, m_params.angle);
        LoadBool(s, PID_ROTATE_RESIZE, m_params.resize);
        DWORD c = 0;
        if (s->TryGetUInt32ById(PID_ROTATE_BACKGROUND, &c))
            m_params.background = c;
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_ROTATE_ANGLE, m_params.angle);
        s->SetBoolById(PID_ROTATE_RESIZE, m_params.resize);
        s->SetUInt32ById(PID_ROTATE_BACKGROUND, m_params.background);
    }
};

// --- 1490 Symmetry --------------------------------------------------------------------------

struct SymmetryParams {
    // Quarter turns clockwise; CSymmetry takes the remainder by 4, so 5 acts as 1.
    int rotation = 0;
    bool flipVertically = false;
    bool flipHorizontally = false;
};

using KitStep = int (*)(KitBitmap*);

// rotation 0..3 x (flip vertically, flip horizontally): at most two kit steps giving the
// rotation followed by the flips.
struct SymmetryRow {
    // A null first means that nothing has to be done, a null second that one step is enough. A
    // second step is never set without a first.
    KitStep first, second;
};
// The row is the rotation and the column is 1 for the vertical flip plus 2 for the horizontal one.
// Both flips together equal a half turn, which is why the last column needs one step at most: 90 +
// 180 gives Rotate270, 270 + 180 gives Rotate90, and 180 + 180 cancels out. In row 2, a half turn
// followed by one flip is the same as the other flip alone.
const SymmetryRow kSymmetry[4][4] = {
    // V, F:     no, no                   yes, no                       no, yes yes, yes
    /* 0 */ { { nullptr, nullptr }, { KitFlipBitmap, nullptr }, { KitReverseBitmap, nullptr },
        { Rotate180, nullptr } },
    /* 1 */
    { { Rotate90, nullptr }, { Rotate90, KitFlipBitmap }, { Rotate90, KitReverseBitmap },
        { Rotate270, nullptr } },
    /* 2 */
    { { Rotate180, nullptr }, { KitReverseBitmap, nullptr }, { KitFlipBitmap, nullptr },
        { nullptr, nullptr } },
    /* 3 */
    { { Rotate270, nullptr }, { Rotate270, KitFlipBitmap }, { Rotate270, KitReverseBitmap },
        { Rotate90, nullptr } },
};

class CSymmetry : public CGeometryFunction<SymmetryParams> {
public:
    STDMETHODIMP_(bool) SetParameter(WORD id, const PropertyValue& value) override
    {
        switch (id) {
        case PID_SYMMETRY_ROTATION:
            return TakeInt(value, m_params.rotation);
        case PID_SYMMETRY_FLIP_VERTICALLY:
            return TakeBool(value, m_params.flipVertically);
        case PID_SYMMETRY_FLIP_HORIZONTALLY:
            return TakeBool(value, m_params.flipHorizontally);
        default:
            return false;
        }
    }

protected:
    // Looks up the steps in kSymmetry and runs them in order on the same bitmap. The order
    // matters: a quarter turn followed by a flip differs from the flip followed by the turn.
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool progress, CParamBag*, CBatchItem*) override
    {
        // -1 leaves a remainder of -1 and ends here, flips included, while -4 leaves 0 and goes on
        // to the flips. The test also guards the table index below.
        const int r = m_params.rotation % 4; // the C remainder: negative rotations do nothing
        if (r < 0)
            return S_OK;
        const SymmetryRow& row
            = kSymmetry[r][(m_params.flipVertically ? 1 : 0) + (m_params.flipHorizontally ? 2 : 0)];
        if (!row.first)
            return S_OK;
        // With two steps, each gets half of the progress range, so that the caller sees one run
        // and not two. progress is true only when Execute has registered a callback.
        if (progress && row.second)
            SetImagingProgressRange(0, 50);
        const HRESULT hr = KitResult(row.first(b));
        // The second step builds on the result of the first, so it must not run after a failure.
        if (FAILED(hr) || !row.second)
            return hr;
        if (progress)
            SetImagingProgressRange(50, 100);
        return KitResult(row.second(b));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_SYMMETRY_ROTATION, m_params.rotation);
        LoadBool(s, PID_SYMMETRY_FLIP_VERTICALLY, m_params.flipVertically);
        LoadBool(s, PID_SYMMETRY_FLIP_HORIZONTALLY, m_params.flipHorizontally);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_SYMMETRY_ROTATION, m_params.rotation);
        s->SetBoolById(PID_SYMMETRY_FLIP_VERTICALLY, m_params.flipVertically);
        s->SetBoolById(PID_SYMMETRY_FLIP_HORIZONTALLY, m_params.flipHorizontally);
    }
};

// --- 1491 Crop by selection -----------------------------------------------------------------

struct CropSelectionParams {
    // The crop follows the selection's bounding rectangle, so a round or irregular selection
    // leaves corners inside the result that do not belong to it. This setting clears them.
    bool clearOutside = true;
};

class CCropBySelection : public CGeometryFunction<CropSelectionParams> {
protected:
    // Crops to the bounds of the selection. All work is done on a copy that replaces the picture
    // at the end, so a failed copy or trim leaves b untouched.
    HRESULT Apply(KitBitmap* b, ISelectionRegion* pRegion, bool, CParamBag*, CBatchItem*) override
    {
        // Execute passes null when the selection gives no mask for this bitmap. S_FALSE is a
        // success code, so FAILED does not catch it.
        if (!pRegion)
            return S_FALSE;
        // The mask is built against b before cropping, so it and r use the coordinates of the
        // whole picture. ClearOutside has to shift by r for that reason.
        CBitmapRegion region;
        RECT r {};
        if (FAILED(pRegion->AddToBitmap(b, &region)) || !region.GetBounds(&r))
            return E_FAIL;
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        // The cropped picture with the selection mask cut to it, made before anything changes.
        KitScopedBitmap cropped;
        if (KitCopyBitmap(&cropped, b) != KIT_SUCCESS)
            return KitResult(KIT_ERROR_NO_MEMORY);
        // The copy is already the result when the bounds cover the whole picture, though the
        // pixels outside the shape may still need clearing.
        const int rc = (r.left == 0 && r.top == 0 && width == b->Width && height == b->Height)
            ? KIT_SUCCESS
            : KitTrimBitmap(&cropped, r.left, r.top, width, height);
        if (rc != KIT_SUCCESS)
            return KitResult(rc);
        if (m_params.clearOutside)
            ClearOutside(&cropped, region, r);
        // The last step, reached once the copy and the trim have succeeded.
        KitMoveBitmap(b, &cropped);
        return S_OK;
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadBool(s, PID_CROP_CLEAR_OUTSIDE, m_params.clearOutside);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetBoolById(PID_CROP_CLEAR_OUTSIDE, m_params.clearOutside);
    }

private:
    // Every pixel outside the selection becomes 0; failures leave the pixels as they are.
    static void ClearOutside(KitBitmap* cropped, const CBitmapRegion& region, const RECT& r)
    {
        // One entry per pixel, row after row. The sizes are widened to size_t before multiplying,
        // so that the product is not computed in 32 bits.
        CBitmapRegion::Mask outside(size_t(cropped->Width) * size_t(cropped->Height));
        // The mask is the inverse of the selection: 1 marks a pixel to clear. Pixel (0, 0) of the
        // crop is (r.left, r.top) in the picture, so with bounds starting at (40, 30) the crop's
        // pixel (5, 2) is looked up at (45, 32).
        for (LONG y = 0; y < cropped->Height; ++y)
            for (LONG x = 0; x < cropped->Width; ++x)
                outside[size_t(y) * size_t(cropped->Width) + size_t(x)]
                    = BYTE(!region.Contains(x + r.left, y + r.top));
        CBitmapRegion clear; // the pixels to clear
        if (!clear.Combine(cropped, outside, BRC_SET))
            return;
        // Starts as a copy to get the same size and format, and is then cleared whole.
        KitScopedBitmap blank;
        if (KitCopyBitmap(&blank, cropped) != KIT_SUCCESS)
            return;
        // Works backwards: RestoreOutside brings back from the crop what lies outside the region
        // to clear, that is, the selected pixels. The crop is replaced only if both calls succeed.
        if (KitClearBitmap(&blank) == KIT_SUCCESS && clear.RestoreOutside(&blank, *cropped))
            KitMoveBitmap(cropped, &blank);
    }
};

// --- 1510 Expand ----------------------------------------------------------------------------

struct ExpandParams {
    // Widths in pixels of the strips added at each side; 0 adds nothing there.
    int left = 0, top = 0, right = 0, bottom = 0;
    COLORREF color = 0;
};

class CExpand : public CGeometryFunction<ExpandParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const ExpandParams& p = m_params;
        if (p.left == 0 && p.top == 0 && p.right == 0 && p.bottom == 0)
            return S_OK;
        // A margin below 0 would cut the picture: that is Crop's work, not a frame.
        if (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0)
            return E_INVALIDARG;
        // Summed in 64 bits and checked before the narrowing to LONG, since margins near the
        // 32-bit limit would overflow. A width of 100 with 10 on the left and 20 on the right
        // gives 130.
        const long long w = (long long)b->Width + p.left + p.right;
        const long long h = (long long)b->Height + p.top + p.bottom;
        if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
            return KitResult(KIT_ERROR_INV_RANGE);
        KitScopedBitmap framed;
        // The frame takes the depth, colour order and, up to 8 bits, the palette of the picture,
        // so that copied pixel values keep their meaning.
        int rc
            = KitCreateBitmap(&framed, KIT_MEMORY_CONVENTIONAL, LONG(w), LONG(h), b->BitsPerPixel,
                b->Order, b->BitsPerPixel <= 8 ? b->Palette : nullptr, KIT_VIEW_TOP_LEFT);
        if (rc != KIT_SUCCESS) {
            // Set by hand, so the last result reads as a general failure and not as the code the
            // kit returned.
            m_lastKitResult = KIT_FAILURE;
            return E_FAIL;
        }
        // The new bitmap is made from size and format alone, so the resolution has to be carried
        // over separately.
        framed.XResolution = b->XResolution;
        framed.YResolution = b->YResolution;
        // The whole frame is filled first and the picture laid over it at (left, top). The other
        // order would paint over the picture.
        rc = KitFillBitmap(&framed, p.color);
        if (rc == KIT_SUCCESS)
            rc = KitCombineBitmap(
                &framed, p.left, p.top, b->Width, b->Height, b, 0, 0, KIT_CB_OP_COPY);
        if (rc != KIT_SUCCESS)
            return KitResult(rc);
        // b is replaced only after both the fill and the copy have worked; until then it keeps its
        // old content.
        KitMoveBitmap(b, &framed);
        return KitResult(rc);
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_EXPAND_LEFT, m_params.left);
        LoadInt(s, PID_EXPAND_TOP, m_params.top);
        LoadInt(s, PID_EXPAND_RIGHT, m_params.right);
        LoadInt(s, PID_EXPAND_BOTTOM, m_params.bottom);
        DWORD c = 0;
        if (s->TryGetUInt32ById(PID_EXPAND_COLOR, &c))
            m_params.color = c;
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_EXPAND_LEFT, m_params.left);
        SaveInt(s, PID_EXPAND_TOP, m_params.top);
        SaveInt(s, PID_EXPAND_RIGHT, m_params.right);
        SaveInt(s, PID_EXPAND_BOTTOM, m_params.bottom);
        s->SetUInt32ById(PID_EXPAND_COLOR, m_params.color);
    }
};

// --- 1511 Extract ---------------------------------------------------------------------------

struct ExtractParams {
    // What the two values of a side mean depends on its mode, see Span. Each can be a percentage
    // or a pixel count on its own, and the defaults select the whole picture.
    int xFrom = 0, xTo = 100, yFrom = 0, yTo = 100;
    bool xFromPercent = true, xToPercent = true, yFromPercent = true, yToPercent = true;
    int xMode = 0, yMode = 0;
};

// (start, length) on one side from the two values and the mode; the whole side for others.
std::pair<long long, long long> Span(long long from, long long to, int mode, long long side)
{
    switch (mode) {
    // Two edges, the second exclusive: 50 and 150 give start 50 and length 100. A second value not
    // above the first gives a length of 0 or less, which Apply refuses.
    case 0:
        return { from, to - from };
    // Start and length: 50 and 60 cover pixels 50 to 109.
    case 1:
        return { from, to };
    // Here the first value is the length and the second the end: 30 and 150 give start 120 and
    // length 30.
    case 2:
        return { to - from, from };
    // The first value is the centre and the second the length. The half is rounded down, so 100
    // and 51 give start 75 and length 51.
    case 3:
        return { from - to / 2, to };
    default:
        return { 0, side };
    }
}

class CExtract : public CGeometryFunction<ExtractParams> {
protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const ExtractParams& p = m_params;
        const int W = b->Width, H = b->Height;
        // A percentage is taken of the side it belongs to, lengths included: 25 percent of 640 is
        // 160. Results are widened so that the sums in Span cannot overflow.
        auto value = [](int v, bool percent, int side) {
            return percent ? (long long)ScaleRounded(v, side, 100) : (long long)v;
        };
        auto [left, width]
            = Span(value(p.xFrom, p.xFromPercent, W), value(p.xTo, p.xToPercent, W), p.xMode, W);
        auto [top, height]
            = Span(value(p.yFrom, p.yFromPercent, H), value(p.yTo, p.yToPercent, H), p.yMode, H);
        // A length that runs past the far edge is shortened: start 600 and length 100 on a side of
        // 640 leave 40.
        width = std::min<long long>(width, W - left);
        height = std::min<long long>(height, H - top);
        // A start outside the picture is refused and not moved to the edge, unlike in CCrop. Past
        // this test the rectangle lies inside the picture, so the casts to LONG lose nothing.
        if (left < 0 || left >= W || top < 0 || top >= H || width <= 0 || height <= 0)
            return E_INVALIDARG;
        return TrimTo(*this, b, LONG(left), LONG(top), LONG(width), LONG(height));
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadInt(s, PID_EXTRACT_X_FROM, m_params.xFrom);
        LoadInt(s, PID_EXTRACT_X_TO, m_params.xTo);
        LoadInt(s, PID_EXTRACT_Y_FROM, m_params.yFrom);
        LoadInt(s, PID_EXTRACT_Y_TO, m_params.yTo);
        LoadBool(s, PID_EXTRACT_X_FROM_PERCENT, m_params.xFromPercent);
        LoadBool(s, PID_EXTRACT_X_TO_PERCENT, m_params.xToPercent);
        LoadBool(s, PID_EXTRACT_Y_FROM_PERCENT, m_params.yFromPercent);
        LoadBool(s, PID_EXTRACT_Y_TO_PERCENT, m_params.yToPercent);
        LoadInt(s, PID_EXTRACT_X_MODE, m_params.xMode);
        LoadInt(s, PID_EXTRACT_Y_MODE, m_params.yMode);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        SaveInt(s, PID_EXTRACT_X_FROM, m_params.xFrom);
        SaveInt(s, PID_EXTRACT_X_TO, m_params.xTo);
        SaveInt(s, PID_EXTRACT_Y_FROM, m_params.yFrom);
        SaveInt(s, PID_EXTRACT_Y_TO, m_params.yTo);
        s->SetBoolById(PID_EXTRACT_X_FROM_PERCENT, m_params.xFromPercent);
        s->SetBoolById(PID_EXTRACT_X_TO_PERCENT, m_params.xToPercent);
        s->SetBoolById(PID_EXTRACT_Y_FROM_PERCENT, m_params.yFromPercent);
        s->SetBoolById(PID_EXTRACT_Y_TO_PERCENT, m_params.yToPercent);
        SaveInt(s, PID_EXTRACT_X_MODE, m_params.xMode);
        SaveInt(s, PID_EXTRACT_Y_MODE, m_params.yMode);
    }
};

} // namespace

// Steps of 72000 and not 36000 keep the direction of angles already in range: 27000 stays 27000
// and does not become -9000. Both ends, 36000 and -36000, are kept.
int NormalizeTurn(int hundredths)
{
    // Widened so that adding 35999 cannot overflow near the limits of int.
    long long a = hundredths;
    // The quotient is the smallest number of double turns that brings the angle down to 36000 or
    // less. For 100000 it is 135999 / 72000 = 1, giving 28000; for 108001 it is 144000 / 72000 =
    // 2, giving -35999. The negative branch mirrors this.
    if (a > 36000)
        a -= 72000LL * ((a + 35999) / 72000);
    else if (a < -36000)
        a += 72000LL * ((35999 - a) / 72000);
    return int(a);
}

// Shared by the percentage and proportion sums above, which pass the side, the wanted value and
// 100 or the other side.
int ScaleRounded(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long p = (long long)a * b;
    // Rounds the magnitudes and puts the sign on afterwards, because integer division cuts towards
    // zero. For -5 * 1 / 2 it takes (5 + 1) / 2 = 3 and returns -3. The sign is positive when
    // product and divisor have the same one.
    const long long q = (p >= 0) == (c >= 0)
        ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
        : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
    // Large results stop at the limit and do not wrap: 100000 * 100000 / 1 gives 2147483647.
    return int(std::clamp<long long>(q, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// Maps a function id to its class; an id not listed gives null, so callers must check. A new
// function needs its case here as well as its class.
CImageFunction* CreateGeometryFunction(DWORD id)
{
    switch (id) {
    case 1200:
        return MakeFunction<CHalftone>();
    case 1210:
        return MakeFunction<CGrayScale>();
    case 1220:
        return MakeFunction<CColorResolution>();
    case 1400:
        return MakeFunction<CResize>();
    case 1410:
        return MakeFunction<CCrop>();
    case 1420:
        return MakeFunction<CAutoTrim>();
    // KitFlipBitmap is the vertical flip and KitReverseBitmap, under 1440, the horizontal one, as
    // in kSymmetry.
    case 1430:
        return MakeFunction<CFixedGeometry<KitFlipBitmap>>();
    case 1440:
        return MakeFunction<CFixedGeometry<KitReverseBitmap>>();
    case 1450:
        return MakeFunction<CRotate>();
    case 1460:
        return MakeFunction<CFixedGeometry<Rotate90>>();
    case 1470:
        return MakeFunction<CFixedGeometry<Rotate180>>();
    case 1480:
        return MakeFunction<CFixedGeometry<Rotate270>>();
    case 1490:
        return MakeFunction<CSymmetry>();
    case 1491:
        return MakeFunction<CCropBySelection>();
    case 1500:
        return MakeFunction<CSkew>();
    case 1510:
        return MakeFunction<CExpand>();
    case 1511:
        return MakeFunction<CExtract>();
    default:
        return nullptr;
    }
}
