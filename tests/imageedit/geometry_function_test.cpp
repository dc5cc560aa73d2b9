// tests/imageedit/geometry_function_test.cpp
//
// Grey scale, colour resolution and the geometry functions: sizes and pixels for
// (function, parameters) rows, symmetry against plain rotations and flips, refusals that
// change nothing, and geometry steps undone and redone through the edit history.
#include "imageedit/edit_history.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/image_function.h"
#include "imageedit/selection/selection_region.h"
#include "tests/imageedit/kit_pixels.h"
#include "tests/imageedit/property_set_util.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace property_set_test;

namespace {

// A kit bitmap that lives as long as the object: the constructors fill b, the destructor frees it.
// The copy constructor lets a test keep the picture as it was before a function changes the bitmap
// in place. Its gradient lets a test tell from a colour which source pixel it is looking at.
struct GeometryFunctionBitmap {
    KitBitmap b {};
    GeometryFunctionBitmap(LONG w, LONG h, int bits = 24)
    {
        // EXPECT rather than ASSERT, here and in GeometryFunctionMake: the fatal form contains a
        // plain return, which neither a constructor nor a function returning a value can hold.
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, bits, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        // The kit's pixel calls take the row before the column, while Color takes x before y.
        // Swapping them would transpose the picture, and on the non-square sizes used here would
        // also reach outside it.
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                KitPutPixelColor(&b, y, x, Color(x, y));
    }
    GeometryFunctionBitmap(const GeometryFunctionBitmap& o)
    {
        EXPECT_EQ(KitCopyBitmap(&b, &o.b), KIT_SUCCESS);
    }
    ~GeometryFunctionBitmap() { KitFreeBitmap(&b); }
    // 7 and 13 are odd, so x * 7 and y * 13 modulo 256 do not repeat for coordinates below 256,
    // and two pixels of such a picture never share a colour. Color(3, 2) is RGB(21, 26, 90). The
    // fixed blue of 90 keeps the gradient apart from black, RGB(1, 2, 3) and RGB(255, 0, 0), which
    // tests use for cleared or added areas.
    static COLORREF Color(LONG x, LONG y) { return RGB((x * 7) & 255, (y * 13) & 255, 90); }
};

// One stored parameter for GeometryFunctionMake. The kind decides which setter writes it, so it
// has to be the kind the function reads: the resolution parameters need PVK_UINT16 spelled out,
// switches need PVK_BOOL, and rows that name no kind are stored as 32-bit integers.
struct GeometryFunctionParam {
    WORD id;
    DWORD value;
    WORD kind = PVK_UINT32;
};

// Builds a function the way a saved one comes back: the parameters go into a property set, the set
// is saved to a memory stream, and the function loads itself from it. A parameter not listed is
// absent from the set, so the tests with an empty list exercise the function's defaults. The raw
// pointer is adopted, so the reference from CreateImageFunction is released with the returned
// pointer.
ComPtr<IImageFunction> GeometryFunctionMake(
    DWORD id, const std::vector<GeometryFunctionParam>& params = {})
{
    IImageFunction* raw = nullptr;
    EXPECT_EQ(CreateImageFunction(&raw, id), S_OK);
    auto f = ComPtr<IImageFunction>::Adopt(raw);
    ComPtr<IPropertySet> set = NewSet();
    for (const GeometryFunctionParam& p : params) {
        // Signed values travel as DWORD: a margin of -5 is written as DWORD(-5), and the bits pass
        // unchanged through the 32-bit setter.
        if (p.kind == PVK_BOOL)
            set->SetBoolById(p.id, p.value);
        else if (p.kind == PVK_UINT16)
            set->SetUInt16ById(p.id, WORD(p.value));
        else
            set->SetUInt32ById(p.id, p.value);
    }
    ComPtr<IStream> stream = NewStream();
    set->Save(stream.Get());
    LARGE_INTEGER zero {};
    // Saving leaves the stream position behind the last byte written; without going back to the
    // start, the load would begin at the end of the data.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(f->LoadFromStream(stream.Get()), S_OK);
    return f;
}

// Runs the function on the bitmap in place and hands back its result unchecked, so that a test can
// expect a refusal as well as S_OK. With no region the function gets a null selection.
HRESULT GeometryFunctionApplyTo(
    IImageFunction* f, GeometryFunctionBitmap& bm, ISelectionRegion* region = nullptr)
{
    return f->Execute(&bm.b, region, nullptr, nullptr, nullptr, nullptr);
}

constexpr WORD B = PVK_BOOL;

// Only the result codes and the size are checked here; where the pixels go is left to the tests
// below.
TEST(GeometryFunctions, SizesOfTheResult)
{
    struct Case {
        const char* what;
        DWORD id;
        std::vector<GeometryFunctionParam> params;
        LONG w, h; // input
        LONG wantW, wantH;
    };
    // Width and height follow each other unless the aspect parameter is 0: a height of 30 out of
    // 300 is a tenth, so 400 becomes 40. Resize counts in percent unless told otherwise, crop in
    // pixels. In width mode the second extract value is a length: 10 columns from 25 would end at
    // 35, and a picture 30 wide has 5 left. A skew of 45 degrees adds the full other side, 30 + 20
    // = 50, and one of 60 degrees is held to the same amount.
    const Case cases[] = {
        { "resize by width in pixels", 1400,
            { { PID_RESIZE_WIDTH, 200 }, { PID_RESIZE_PERCENT, 0, B } }, 400, 300, 200, 150 },
        { "resize by width in percent", 1400, { { PID_RESIZE_WIDTH, 50 } }, 400, 300, 200, 150 },
        { "resize by height in pixels", 1400,
            { { PID_RESIZE_HEIGHT, 30 }, { PID_RESIZE_ASPECT, 2 }, { PID_RESIZE_PERCENT, 0, B } },
            400, 300, 40, 30 },
        { "resize free in percent", 1400,
            { { PID_RESIZE_WIDTH, 10 }, { PID_RESIZE_HEIGHT, 200 }, { PID_RESIZE_ASPECT, 0 } }, 40,
            30, 4, 60 },
        { "resize to nothing keeps one pixel", 1400, { { PID_RESIZE_WIDTH, 1 } }, 40, 30, 1, 1 },
        { "crop 10% right and bottom", 1410,
            { { PID_CROP_RIGHT, 10 }, { PID_CROP_BOTTOM, 10 }, { PID_CROP_PERCENT, 1, B } }, 200,
            100, 180, 90 },
        { "crop in pixels", 1410,
            { { PID_CROP_LEFT, 3 }, { PID_CROP_TOP, 1 }, { PID_CROP_RIGHT, 2 } }, 20, 10, 15, 9 },
        { "crop with negative margins keeps all", 1410, { { PID_CROP_LEFT, DWORD(-5) } }, 20, 10,
            20, 10 },
        { "expand 10 each side", 1510,
            { { PID_EXPAND_LEFT, 10 }, { PID_EXPAND_TOP, 10 }, { PID_EXPAND_RIGHT, 10 },
                { PID_EXPAND_BOTTOM, 10 } },
            100, 100, 120, 120 },
        { "extract defaults", 1511, {}, 30, 20, 30, 20 },
        { "extract in pixels, width mode", 1511,
            { { PID_EXTRACT_X_FROM, 5 }, { PID_EXTRACT_X_TO, 10 },
                { PID_EXTRACT_X_FROM_PERCENT, 0, B }, { PID_EXTRACT_X_TO_PERCENT, 0, B },
                { PID_EXTRACT_X_MODE, 1 } },
            30, 20, 10, 20 },
        { "extract cut at the edge", 1511,
            { { PID_EXTRACT_X_FROM, 25 }, { PID_EXTRACT_X_TO, 10 },
                { PID_EXTRACT_X_FROM_PERCENT, 0, B }, { PID_EXTRACT_X_TO_PERCENT, 0, B },
                { PID_EXTRACT_X_MODE, 1 } },
            30, 20, 5, 20 },
        { "rotate 90 clockwise", 1460, {}, 30, 20, 20, 30 },
        { "rotate 180", 1470, {}, 30, 20, 30, 20 },
        { "rotate by angle 27000", 1450, { { PID_ROTATE_ANGLE, 27000 } }, 30, 20, 20, 30 },
        // (30 + 20) / sqrt 2 = 35.4: the canvas holds the turned picture.
        { "rotate by 45 degrees", 1450, { { PID_ROTATE_ANGLE, 4500 } }, 30, 20, 36, 36 },
        { "rotate by 7 degrees on the same canvas", 1450,
            { { PID_ROTATE_ANGLE, 700 }, { PID_ROTATE_RESIZE, 0, B } }, 30, 20, 30, 20 },
        { "symmetry quarter turn", 1490, { { PID_SYMMETRY_ROTATION, 3 } }, 30, 20, 20, 30 },
        { "grey scale", 1210, {}, 7, 5, 7, 5 },
        { "skew 45 degrees across", 1500, { { PID_SKEW_ANGLE, 4500 } }, 30, 20, 50, 20 },
        { "skew beyond 45 degrees acts as 45", 1500,
            { { PID_SKEW_ANGLE, 6000 }, { PID_SKEW_HORIZONTAL, 0, B } }, 30, 20, 30, 50 },
        { "halftone", 1200, { { PID_HALFTONE_ANGLE, 100000 } }, 9, 4, 9, 4 },
    };
    // Each row gets a new bitmap and a new function, so no size or parameter carries over from the
    // row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryFunctionBitmap bm(c.w, c.h);
        auto f = GeometryFunctionMake(c.id, c.params);
        ASSERT_EQ(GeometryFunctionApplyTo(f.Get(), bm), S_OK);
        // The function reports twice: an HRESULT from Execute and the code of its last kit call.
        // Both have to show success.
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        EXPECT_EQ(bm.b.Width, c.wantW);
        EXPECT_EQ(bm.b.Height, c.wantH);
    }
}

TEST(GeometryFunctions, PixelsLandWhereTheyShould)
{
    GeometryFunctionBitmap source(20, 10);
    {
        // Each block works on its own copy, so the expected coordinates can be counted from the
        // untouched 20 by 10 source.
        GeometryFunctionBitmap bm(source);
        ASSERT_EQ(
            GeometryFunctionApplyTo(
                GeometryFunctionMake(1410, { { PID_CROP_LEFT, 3 }, { PID_CROP_TOP, 2 } }).Get(),
                bm),
            S_OK);
        // Three columns and two rows are gone, so source pixel (3, 2) is the new corner.
        EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), GeometryFunctionBitmap::Color(3, 2));
    }
    {
        GeometryFunctionBitmap bm(source);
        ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1510,
                                              { { PID_EXPAND_LEFT, 4 }, { PID_EXPAND_TOP, 1 },
                                                  { PID_EXPAND_COLOR, RGB(1, 2, 3) } })
                                              .Get(),
                      bm),
            S_OK);
        EXPECT_EQ(bm.b.Width, 24);
        EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), RGB(1, 2, 3));
        // Row 1, column 4 is where the old corner lands after 4 columns on the left and 1 row on
        // top. The opposite corner (19, 9) moves by the same amount to column 23, row 10, the last
        // pixel of the new picture.
        EXPECT_EQ(KitGetPixelColor(&bm.b, 1, 4), GeometryFunctionBitmap::Color(0, 0));
        EXPECT_EQ(KitGetPixelColor(&bm.b, 10, 23), GeometryFunctionBitmap::Color(19, 9));
    }
    {
        GeometryFunctionBitmap bm(source);
        ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1440).Get(), bm), S_OK); // mirror
        EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), GeometryFunctionBitmap::Color(19, 0));
        ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1430).Get(), bm), S_OK); // flip
        // The flip acts on the picture already mirrored, so the corner now shows the source pixel
        // opposite in both directions, (19, 9), and not (0, 9).
        EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), GeometryFunctionBitmap::Color(19, 9));
    }
}

// Two kinds of rows share one check: steps that succeed with nothing to do, and steps that are
// refused. In both the picture must come out as it went in, so a function that fails may not leave
// a half-changed bitmap behind.
TEST(GeometryFunctions, NoChangeAndRefusalsLeaveThePicture)
{
    struct Case {
        const char* what;
        DWORD id;
        std::vector<GeometryFunctionParam> params;
        HRESULT want;
    };
    // Resize by 100 means percent, hence the same size. A half turn equals a flip in both
    // directions, so adding both flips cancels it. Margins of 12 and 12 take 24 columns from a
    // width of 20. The overflow row adds up to 4000000000, beyond the signed limit of 2147483647;
    // a wrapped sum would turn negative and look like a margin that fits. The wanted codes differ
    // on purpose: E_INVALIDARG for parameters wrong in themselves, E_FAIL for ones that this
    // picture or the kit cannot meet.
    const Case cases[] = {
        { "resize to the same size", 1400, { { PID_RESIZE_WIDTH, 100 } }, S_OK },
        { "rotate by 0", 1450, {}, S_OK },
        { "rotate by a whole double turn", 1450, { { PID_ROTATE_ANGLE, 72000 } }, S_OK },
        { "symmetry half turn and both flips", 1490,
            { { PID_SYMMETRY_ROTATION, 2 }, { PID_SYMMETRY_FLIP_VERTICALLY, 1, B },
                { PID_SYMMETRY_FLIP_HORIZONTALLY, 1, B } },
            S_OK },
        { "symmetry negative rotation", 1490, { { PID_SYMMETRY_ROTATION, DWORD(-1) } }, S_OK },
        { "extract from 10 to 5", 1511, { { PID_EXTRACT_X_FROM, 10 }, { PID_EXTRACT_X_TO, 5 } },
            E_INVALIDARG },
        { "crop margins past the width", 1410, { { PID_CROP_LEFT, 12 }, { PID_CROP_RIGHT, 12 } },
            E_FAIL },
        // Stored margins whose sum passes the 32-bit range (found by fuzzing).
        { "crop margins that overflow", 1410,
            { { PID_CROP_LEFT, 2000000000 }, { PID_CROP_RIGHT, 2000000000 } }, E_FAIL },
        { "expand by a negative margin", 1510, { { PID_EXPAND_LEFT, DWORD(-3) } }, E_INVALIDARG },
        { "expand beyond what the kit holds", 1510, { { PID_EXPAND_LEFT, 0x7FFFFFF0 } }, E_FAIL },
        { "colour resolution to the own depth", 1220, {}, S_OK },
        { "skew by 0", 1500, {}, S_OK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeometryFunctionBitmap bm(20, 10);
        // Copied before the function runs, since Execute writes into bm itself.
        const GeometryFunctionBitmap before(bm);
        auto f = GeometryFunctionMake(c.id, c.params);
        EXPECT_EQ(GeometryFunctionApplyTo(f.Get(), bm), c.want);
        EXPECT_TRUE(SamePixels(bm.b, before.b));
    }
}

// Goes through all 16 combinations of four rotations and two flips and compares the single
// symmetry step with separate kit calls. The 5 by 3 source is not square, so a quarter turn in the
// wrong place shows in the size as well as in the pixels.
TEST(GeometryFunctions, SymmetryEqualsRotationThenFlips)
{
    GeometryFunctionBitmap source(5, 3);
    for (int r = 0; r < 4; ++r)
        for (int v = 0; v < 2; ++v)
            for (int h = 0; h < 2; ++h) {
                SCOPED_TRACE(testing::Message() << r << " " << v << " " << h);
                GeometryFunctionBitmap want(source);
                // Angles are in hundredths of a degree, so r = 3 asks for 27000. The turn has to
                // come before the flips: after a quarter turn a vertical flip works along what was
                // the source's width, and the other order gives a different picture.
                if (r)
                    ASSERT_EQ(
                        KitRotateBitmap(&want.b, r * 9000, KIT_ROTATE_RESIZE, 0), KIT_SUCCESS);
                if (v)
                    KitFlipBitmap(&want.b);
                if (h)
                    KitReverseBitmap(&want.b);
                GeometryFunctionBitmap got(source);
                ASSERT_EQ(GeometryFunctionApplyTo(
                              GeometryFunctionMake(1490,
                                  { { PID_SYMMETRY_ROTATION, DWORD(r) },
                                      { PID_SYMMETRY_FLIP_VERTICALLY, DWORD(v), B },
                                      { PID_SYMMETRY_FLIP_HORIZONTALLY, DWORD(h), B } })
                                  .Get(),
                              got),
                    S_OK);
                EXPECT_TRUE(SamePixels(got.b, want.b));
            }
}

// The dark block covers columns 5 to 10 and rows 3 to 8, so a trim down to it leaves 6 by 6.
TEST(GeometryFunctions, AutoTrimTakesAwayAUniformBorder)
{
    GeometryFunctionBitmap bm(20, 12);
    KitFillBitmap(&bm.b, RGB(250, 250, 250));
    for (LONG y = 3; y < 9; ++y)
        for (LONG x = 5; x < 11; ++x)
            KitPutPixelColor(&bm.b, y, x, RGB(10, 20, 30));
    // This speck in column 2, row 10 differs from the border by 5 in red alone. It decides between
    // the two results: border under a threshold of 5, content under the default one.
    KitPutPixelColor(&bm.b, 10, 2, RGB(245, 250, 250)); // within a threshold of 5
    // Both trims need the full picture, so the first runs on a copy.
    GeometryFunctionBitmap loose(bm);
    ASSERT_EQ(GeometryFunctionApplyTo(
                  GeometryFunctionMake(1420, { { PID_AUTOTRIM_THRESHOLD, 5 } }).Get(), loose),
        S_OK);
    EXPECT_EQ(loose.b.Width, 6);
    EXPECT_EQ(loose.b.Height, 6);
    EXPECT_EQ(KitGetPixelColor(&loose.b, 0, 0), RGB(10, 20, 30));
    ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1420).Get(), bm), S_OK);
    // Now the speck counts as content and widens the kept area to the left and downwards.
    EXPECT_EQ(bm.b.Width, 9); // columns 2..10
    EXPECT_EQ(bm.b.Height, 8); // rows 3..10
}

// At 45 degrees each row moves one pixel further than the row below it. In a 3 by 3 picture the
// top row starts at column 2, the middle one at 1 and the bottom one at 0, and what they leave
// free takes the background colour.
TEST(GeometryFunctions, SkewSlantsRowsOntoTheBackground)
{
    GeometryFunctionBitmap bm(3, 3);
    ASSERT_EQ(GeometryFunctionApplyTo(
                  GeometryFunctionMake(
                      1500, { { PID_SKEW_ANGLE, 4500 }, { PID_SKEW_BACKGROUND, RGB(255, 0, 0) } })
                      .Get(),
                  bm),
        S_OK);
    // Stops the test on a wrong width, because the checks below read up to column 5.
    ASSERT_EQ(bm.b.Width, 6);
    EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 2), GeometryFunctionBitmap::Color(0, 0));
    EXPECT_EQ(KitGetPixelColor(&bm.b, 1, 1), GeometryFunctionBitmap::Color(0, 1));
    EXPECT_EQ(KitGetPixelColor(&bm.b, 2, 0), GeometryFunctionBitmap::Color(0, 2));
    EXPECT_EQ(KitGetPixelColor(&bm.b, 2, 5), RGB(255, 0, 0));
}

TEST(ColorResolution, BlackAndWhiteHalftoneAndDither)
{
    for (int dither : { COLORRES_DITHER_HALFTONE_PRINT, COLORRES_DITHER_HALFTONE_VIEW,
             COLORRES_DITHER_FLOYD_STEINBERG }) {
        SCOPED_TRACE(dither);
        GeometryFunctionBitmap bm(16, 16);
        // Three bands: columns 0 to 3 black, 4 to 11 mid grey, 12 to 15 white. The outer ones
        // already have colours that one bit can hold, so dithering must leave them solid; only the
        // grey may turn into a pattern.
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x)
                KitPutPixelColor(&bm.b, y, x,
                    x < 4         ? RGB(0, 0, 0)
                        : x >= 12 ? RGB(255, 255, 255)
                                  : RGB(128, 128, 128));
        ASSERT_EQ(GeometryFunctionApplyTo(
                      GeometryFunctionMake(1220,
                          { { PID_COLORRES_BITS, 1, PVK_UINT16 },
                              { PID_COLORRES_PALETTE, COLORRES_PALETTE_BLACK_WHITE, PVK_UINT16 },
                              { PID_COLORRES_DITHER, DWORD(dither), PVK_UINT16 } })
                          .Get(),
                      bm),
            S_OK);
        EXPECT_EQ(bm.b.BitsPerPixel, 1);
        int white = 0;
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) {
                const COLORREF c = KitGetPixelColor(&bm.b, y, x);
                EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255));
                if (x < 4)
                    EXPECT_EQ(c, RGB(0, 0, 0));
                if (x >= 12)
                    EXPECT_EQ(c, RGB(255, 255, 255));
                // Black is the COLORREF 0, so a non-zero pixel in the grey band is a white one.
                if (x >= 4 && x < 12 && c)
                    ++white;
            }
        // Mid grey comes out as a mix of both.
        EXPECT_GT(white, 16);
        EXPECT_LT(white, 112);
    }
}

// NormalizeTurn brings an angle into -36000 to 36000 by steps of 72000: 100000 - 72000 = 28000,
// and 36001 becomes -35999, while 36000 itself stays. ScaleRounded multiplies, then divides and
// rounds halves away from zero: 3 * 1 / 2 = 1.5 gives 2, and -1.5 gives -2. A divisor of 0 yields
// 0 instead of a division by zero.
TEST(GeometryFunctions, AnglesWrapByDoubleTurns)
{
    EXPECT_EQ(NormalizeTurn(36001), -35999);
    EXPECT_EQ(NormalizeTurn(100000), 28000);
    EXPECT_EQ(NormalizeTurn(-36001), 35999);
    EXPECT_EQ(NormalizeTurn(36000), 36000);
    EXPECT_EQ(ScaleRounded(3, 1, 2), 2);
    EXPECT_EQ(ScaleRounded(-3, 1, 2), -2);
    EXPECT_EQ(ScaleRounded(5, 5, 0), 0);
}

// The result has the size of the ellipse's bounding box: 14 - 4 = 10 wide and 9 - 2 = 7 high. Box
// corners lie outside the ellipse itself, so they tell clearing from plain cropping.
TEST(GeometryFunctions, CropBySelectionKeepsTheEllipseAndClearsItsCorners)
{
    ISelectionRegion* raw = nullptr;
    ASSERT_EQ(CreateSelectionRegion(&raw), S_OK);
    auto region = ComPtr<ISelectionRegion>::Adopt(raw);
    const RECT box { 4, 2, 14, 9 };
    region->AddEllipse(&box, 0);
    GeometryFunctionBitmap bm(20, 10);
    ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1491).Get(), bm, region.Get()), S_OK);
    EXPECT_EQ(bm.b.Width, 10);
    EXPECT_EQ(bm.b.Height, 7);
    EXPECT_EQ(KitGetPixelColor(&bm.b, 0, 0), COLORREF(0));
    // Column 5, row 3 of the result is source pixel (4 + 5, 2 + 3), near the centre of the ellipse
    // and so untouched by the clearing.
    EXPECT_EQ(KitGetPixelColor(&bm.b, 3, 5), GeometryFunctionBitmap::Color(9, 5));
    // Without clearing, the corners keep their pixels.
    GeometryFunctionBitmap kept(20, 10);
    ASSERT_EQ(GeometryFunctionApplyTo(
                  GeometryFunctionMake(1491, { { PID_CROP_CLEAR_OUTSIDE, 0, B } }).Get(), kept,
                  region.Get()),
        S_OK);
    EXPECT_EQ(KitGetPixelColor(&kept.b, 0, 0), GeometryFunctionBitmap::Color(4, 2));
}

// A resize changes the whole picture, so a selection passed along must make no difference,
// wherever it lies. Bitmap b, resized without one, is the reference for both comparisons.
TEST(GeometryFunctions, ResizeIgnoresTheSelection)
{
    ISelectionRegion* raw = nullptr;
    ASSERT_EQ(CreateSelectionRegion(&raw), S_OK);
    auto region = ComPtr<ISelectionRegion>::Adopt(raw);
    const RECT box { 1, 1, 5, 5 };
    region->AddRectangle(&box, 0);
    GeometryFunctionBitmap a(40, 30), b(40, 30);
    ASSERT_EQ(GeometryFunctionApplyTo(
                  GeometryFunctionMake(1400, { { PID_RESIZE_WIDTH, 50 } }).Get(), a, region.Get()),
        S_OK);
    ASSERT_EQ(
        GeometryFunctionApplyTo(GeometryFunctionMake(1400, { { PID_RESIZE_WIDTH, 50 } }).Get(), b),
        S_OK);
    EXPECT_TRUE(SamePixels(a.b, b.b));
    // Also one drawn outside the picture.
    const RECT far { 100, 100, 120, 120 };
    // The rectangle starts at 100, 100, while the pictures used here end at 40, 30.
    region->AddRectangle(&far, 0);
    GeometryFunctionBitmap c(40, 30);
    ASSERT_EQ(GeometryFunctionApplyTo(
                  GeometryFunctionMake(1400, { { PID_RESIZE_WIDTH, 50 } }).Get(), c, region.Get()),
        S_OK);
    EXPECT_TRUE(SamePixels(c.b, b.b));
    // Crop by selection has nothing to keep there.
    GeometryFunctionBitmap d(40, 30);
    const GeometryFunctionBitmap before(d);
    // The same region that resize passes over makes a crop fail: it must report that and keep the
    // picture, not produce an empty bitmap.
    EXPECT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1491).Get(), d, region.Get()), E_FAIL);
    EXPECT_TRUE(SamePixels(d.b, before.b));
}

TEST(ColorResolution, DepthsAndPalettes)
{
    {
        GeometryFunctionBitmap bm(6, 4);
        ASSERT_EQ(GeometryFunctionApplyTo(
                      GeometryFunctionMake(1220,
                          { { PID_COLORRES_BITS, 8, PVK_UINT16 },
                              { PID_COLORRES_PALETTE, COLORRES_PALETTE_GRAYSCALE, PVK_UINT16 } })
                          .Get(),
                      bm),
            S_OK);
        EXPECT_EQ(bm.b.BitsPerPixel, 8);
        // Only greyness is asked of each entry, red, green and blue being equal; the order of the
        // greys is left open.
        for (int i = 0; i < 256; ++i)
            EXPECT_TRUE(bm.b.Palette[i].rgbRed == bm.b.Palette[i].rgbGreen
                && bm.b.Palette[i].rgbGreen == bm.b.Palette[i].rgbBlue);
    }
    {
        GeometryFunctionBitmap bm(6, 4);
        ASSERT_EQ(
            GeometryFunctionApplyTo(
                GeometryFunctionMake(1220,
                    { { PID_COLORRES_BITS, 1, PVK_UINT16 },
                        { PID_COLORRES_PALETTE, COLORRES_PALETTE_BLACK_WHITE, PVK_UINT16 },
                        { PID_COLORRES_DITHER, COLORRES_DITHER_FLOYD_STEINBERG, PVK_UINT16 } })
                    .Get(),
                bm),
            S_OK);
        EXPECT_EQ(bm.b.BitsPerPixel, 1);
        // With this palette bit 0 stands for black and bit 1 for white.
        EXPECT_EQ(bm.b.Palette[0].rgbRed, 0);
        EXPECT_EQ(bm.b.Palette[1].rgbRed, 255);
        // Back up to 24 bits.
        ASSERT_EQ(GeometryFunctionApplyTo(GeometryFunctionMake(1220).Get(), bm), S_OK);
        // Without parameters the function converts to 24 bits whatever the depth it finds, which
        // is why the same call changes nothing on a picture that already has 24.
        EXPECT_EQ(bm.b.BitsPerPixel, 24);
    }
}

// SetParameter answers whether it took the value: the id must belong to the function and the kind
// must be the one it stores. The refused calls in between must not disturb the width of 30 set
// before them, which the resize then confirms.
TEST(GeometryFunctions, SetParameterTakesOnlyItsIdsAndKinds)
{
    PropertyValue integer, boolean, word;
    integer.SetScalar(PVK_UINT32, 30);
    boolean.SetScalar(PVK_BOOL, 0);
    word.SetScalar(PVK_UINT16, 8);
    auto resize = GeometryFunctionMake(1400);
    EXPECT_TRUE(resize->SetParameter(PID_RESIZE_WIDTH, integer));
    EXPECT_FALSE(resize->SetParameter(PID_RESIZE_WIDTH, boolean));
    EXPECT_TRUE(resize->SetParameter(PID_RESIZE_PERCENT, boolean));
    EXPECT_FALSE(resize->SetParameter(PID_CROP_LEFT, integer));
    GeometryFunctionBitmap bm(100, 50);
    ASSERT_EQ(GeometryFunctionApplyTo(resize.Get(), bm), S_OK);
    EXPECT_EQ(bm.b.Width, 30);
    // The height follows the width: 30 of 100 scales 50 to 15.
    EXPECT_EQ(bm.b.Height, 15);
    auto symmetry = GeometryFunctionMake(1490);
    // A rotation of 30 is accepted although the turns used elsewhere run from 0 to 3: the kind is
    // checked at this point, not the range.
    EXPECT_TRUE(symmetry->SetParameter(PID_SYMMETRY_ROTATION, integer));
    EXPECT_TRUE(symmetry->SetParameter(PID_SYMMETRY_FLIP_VERTICALLY, boolean));
    auto colorres = GeometryFunctionMake(1220);
    EXPECT_TRUE(colorres->SetParameter(PID_COLORRES_BITS, word));
    EXPECT_FALSE(colorres->SetParameter(PID_COLORRES_BITS, integer));
    // Crop refuses even its own margin id here; the tests hand it margins through the stored form,
    // as GeometryFunctionMake does.
    EXPECT_FALSE(GeometryFunctionMake(1410)->SetParameter(PID_CROP_LEFT, integer));
}

// Resizing and dropping to 8 bits lose pixels and colours that no opposite step could bring back,
// so undo has to restore the earlier picture exactly. Every state is compared twice, once on the
// way back and once on the way forward.
TEST(GeometryFunctions, StepsThatChangeTheSizeUndoExactly)
{
    // The history is given the address of this bitmap and changes it in place. It is declared
    // before the history, so it is destroyed after it.
    auto picture = std::make_unique<GeometryFunctionBitmap>(17, 9);
    IEditHistory* raw = nullptr;
    ASSERT_EQ(CreateEditHistory(&raw), S_OK);
    auto history = ComPtr<IEditHistory>::Adopt(raw);
    ASSERT_EQ(history->SetBitmap(&picture->b), S_OK);
    // states[i] is a full copy of the picture after i steps, and states[0] the start, so there is
    // one more state than there are steps.
    std::vector<std::unique_ptr<GeometryFunctionBitmap>> states;
    states.push_back(std::make_unique<GeometryFunctionBitmap>(*picture));
    const std::vector<ComPtr<IImageFunction>> steps = {
        GeometryFunctionMake(1400, { { PID_RESIZE_WIDTH, 60 } }),
        GeometryFunctionMake(1460),
        GeometryFunctionMake(460),
        GeometryFunctionMake(1510, { { PID_EXPAND_LEFT, 3 }, { PID_EXPAND_COLOR, 0xFF } }),
        GeometryFunctionMake(1410, { { PID_CROP_TOP, 2 } }),
        GeometryFunctionMake(1490, { { PID_SYMMETRY_ROTATION, 1 } }),
        GeometryFunctionMake(1220, { { PID_COLORRES_BITS, 8, PVK_UINT16 } }),
        GeometryFunctionMake(1470),
        GeometryFunctionMake(1440),
        GeometryFunctionMake(1210),
    };
    // Each step works on the result of the one before, so the order of the list is part of the
    // expected sizes and depths.
    for (const auto& f : steps) {
        ASSERT_EQ(history->AddAndApply(f.Get(), nullptr, nullptr, nullptr), S_OK);
        states.push_back(std::make_unique<GeometryFunctionBitmap>(*picture));
    }
    // Undoing step p leads back to states[p - 1]: the first of the ten undos is compared with
    // states[9]. Counting down to 1 and not to 0 keeps the unsigned index from wrapping.
    for (size_t p = steps.size(); p > 0; --p) {
        ASSERT_EQ(history->Undo(), S_OK);
        EXPECT_TRUE(SamePixels(picture->b, states[p - 1]->b)) << "undo to " << p - 1;
    }
    // The undo loop ended at the starting picture, so the first redo must give states[1].
    for (size_t p = 1; p <= steps.size(); ++p) {
        ASSERT_EQ(history->Redo(), S_OK);
        EXPECT_TRUE(SamePixels(picture->b, states[p]->b)) << "redo to " << p;
    }
}

} // namespace
