// tests/imageedit/image_function_test.cpp
//
// Image function objects and the colour functions: exact pixels for (function, parameters)
// rows, the clamps and no-op rules, parameters through stored property sets for every built
// function, cloning and copying, and Execute's contract (selection clipping, refusals that
// change nothing, the progress registration undone).
#include "imageedit/color_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/image_function.h"
#include "imageedit/selection/selection_region.h"
#include "tests/imageedit/kit_pixels.h"
#include "tests/imageedit/property_set_util.h"

#include "core/imaging_progress.h"
#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

using namespace property_set_test;

namespace {

// Owns one KitBitmap: the constructors create or copy it and the destructor frees it, so tests can
// keep snapshots and drop them at any return. The member starts zeroed, which gives the copy
// constructor an empty target to copy into.
struct ImageFunctionBitmap {
    KitBitmap b {};
    ImageFunctionBitmap(LONG w, LONG h, int bits = 24)
    {
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, bits, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
    }
    ImageFunctionBitmap(const ImageFunctionBitmap& other)
    {
        EXPECT_EQ(KitCopyBitmap(&b, &other.b), KIT_SUCCESS);
    }
    ImageFunctionBitmap& operator=(ImageFunctionBitmap&& other)
    {
        // The old pixels are released before the handle is overwritten, as nothing else refers to
        // them. Emptying the source afterwards keeps two destructors from freeing the same pixels.
        KitFreeBitmap(&b);
        b = other.b;
        other.b = KitBitmap {};
        return *this;
    }
    ~ImageFunctionBitmap() { KitFreeBitmap(&b); }
    bool SamePixels(const ImageFunctionBitmap& o) const { return ::SamePixels(b, o.b); }
};

// A 4 x 1 bitmap of grey levels.
ImageFunctionBitmap ImageFunctionGreys(std::initializer_list<int> levels)
{
    // The width is the number of levels given and the height is 1, so x in the tests is the index
    // into the list.
    ImageFunctionBitmap bm(LONG(levels.size()), 1);
    LONG x = 0;
    for (int v : levels)
        KitPutPixelColor(&bm.b, 0, x++, RGB(v, v, v));
    return bm;
}

// A picture whose pixels all differ in each channel.
ImageFunctionBitmap ImageFunctionRamp(LONG w, LONG h, int bits = 24)
{
    ImageFunctionBitmap bm(w, h, bits);
    // Each channel wraps at 256 by the mask. Pixel x=1, y=0 is (37, 5, 131) and pixel x=0, y=1 is
    // (11, 67, 40); blue depends on x alone.
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            KitPutPixelColor(&bm.b, y, x,
                RGB((x * 37 + y * 11) & 255, (x * 5 + y * 67) & 255, (x * 91 + 40) & 255));
    return bm;
}

ComPtr<IImageFunction> ImageFunctionMake(DWORD id)
{
    // The factory hands out one reference, and Adopt takes it over without adding another, so the
    // object goes away with the returned pointer.
    IImageFunction* f = nullptr;
    EXPECT_EQ(CreateImageFunction(&f, id), S_OK) << id;
    return ComPtr<IImageFunction>::Adopt(f);
}

// The kind matters only for PVK_BOOL; ImageFunctionLoad stores a parameter of any other kind as a
// 32-bit integer.
struct ImageFunctionParam {
    WORD id;
    DWORD value;
    WORD kind = PVK_UINT32;
};

// Loads parameters the way stored settings arrive: a property set in a stream.
void ImageFunctionLoad(IImageFunction* f, std::initializer_list<ImageFunctionParam> params)
{
    ComPtr<IPropertySet> set = NewSet();
    for (const ImageFunctionParam& p : params) {
        if (p.kind == PVK_BOOL)
            set->SetBoolById(p.id, p.value);
        else
            set->SetUInt32ById(p.id, p.value);
    }
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(set->Save(stream.Get()), S_OK);
    // Saving leaves the stream position behind the written bytes. Without the seek the load would
    // start there and find no set.
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // A failed assertion in this helper ends the helper only; the calling test is marked as failed
    // but runs on.
    ASSERT_EQ(f->LoadFromStream(stream.Get()), S_OK);
}

// Tests compare parameters through these bytes, which covers functions whose settings cannot be
// read back one by one.
Bytes ImageFunctionSaved(IImageFunction* f)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(f->SaveToStream(stream.Get()), S_OK);
    return StreamBytes(stream.Get());
}

int Level(const ImageFunctionBitmap& bm, LONG x)
{
    // Reads red alone, which is enough for the grey pictures it is used on, where the three
    // channels are equal.
    return GetRValue(KitGetPixelColor(&bm.b, 0, x));
}

DWORD Neg(int v)
{
    // Signed settings travel as 32-bit unsigned values: -500 becomes 4294966796 and is read back
    // as -500 by functions that take a signed value.
    return DWORD(v);
}

TEST(ColorFunctions, ExactLevels)
{
    struct Case {
        const char* what;
        DWORD id;
        std::vector<ImageFunctionParam> params;
        std::vector<int> want; // for the levels 0, 100, 200, 255
    };
    // Brightness is given in tenths of a percent and moves a level that share of the way to 255 or
    // to 0: at +50%, 100 goes up by half of 155 to 178, and at -50%, 255 drops to 128, both
    // rounded up from a half. Intensity detect turns levels within the bounds, ends included, to
    // 255 and the others to 0, so 100..200 keeps both 100 and 200. Posterize maps to evenly spread
    // levels, which for 3 are 0, 127 and 255.
    const Case cases[] = {
        { "brightness +50%", 400, { { PID_BRIGHTNESS, 500 } }, { 128, 178, 228, 255 } },
        { "brightness -50%", 400, { { PID_BRIGHTNESS, Neg(-500) } }, { 0, 50, 100, 128 } },
        { "brightness beyond 100% acts as 100%", 400, { { PID_BRIGHTNESS, 5000 } },
            { 255, 255, 255, 255 } },
        { "invert", 460, {}, { 255, 155, 55, 0 } },
        { "posterize 2", 800, { { PID_POSTERIZE_LEVELS, 2 } }, { 0, 0, 255, 255 } },
        { "posterize 1 acts as 2", 800, { { PID_POSTERIZE_LEVELS, 1 } }, { 0, 0, 255, 255 } },
        { "posterize 3", 800, { { PID_POSTERIZE_LEVELS, 3 } }, { 0, 127, 255, 255 } },
        { "fill", 600, { { PID_FILL_COLOR, 0x404040 } }, { 64, 64, 64, 64 } },
        { "clear", 610, {}, { 0, 0, 0, 0 } },
        { "intensity detect 100..200", 450,
            { { PID_INTENSITY_LOWEST, 100 }, { PID_INTENSITY_HIGHEST, 200 } }, { 0, 255, 255, 0 } },
        { "intensity detect 200..100 acts as 100..100", 450,
            { { PID_INTENSITY_LOWEST, 200 }, { PID_INTENSITY_HIGHEST, 100 } }, { 0, 255, 0, 0 } },
        { "intensity detect with a negative bound acts as 255", 450,
            { { PID_INTENSITY_LOWEST, 0 }, { PID_INTENSITY_HIGHEST, Neg(-1) } },
            { 255, 255, 255, 255 } },
        { "remap invert", 490, { { PID_REMAP_OPERATION, REMAP_INVERT } }, { 255, 155, 55, 0 } },
        { "remap brightness 100%", 490,
            { { PID_REMAP_OPERATION, REMAP_BRIGHTNESS }, { PID_REMAP_VALUE, 1000 } },
            { 255, 255, 255, 255 } },
        { "remap brightness -100%", 490,
            { { PID_REMAP_OPERATION, REMAP_BRIGHTNESS }, { PID_REMAP_VALUE, Neg(-1000) } },
            { 0, 0, 0, 0 } },
        { "remap brightness out of range acts as 100%", 490,
            { { PID_REMAP_OPERATION, REMAP_BRIGHTNESS }, { PID_REMAP_VALUE, 70000 } },
            { 255, 255, 255, 255 } },
        { "remap brightness far below range acts as -100%", 490,
            { { PID_REMAP_OPERATION, REMAP_BRIGHTNESS }, { PID_REMAP_VALUE, Neg(-90000) } },
            { 0, 0, 0, 0 } },
        { "stretch", 440, {}, { 0, 100, 200, 255 } }, // already the full range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFunctionBitmap bm = ImageFunctionGreys({ 0, 100, 200, 255 });
        auto f = ImageFunctionMake(c.id);
        // Each parameter comes in a stored set of its own, so a load must leave alone what its set
        // does not name: the lower bound 100 of intensity detect has to survive the load that
        // brings the upper bound 200.
        for (const ImageFunctionParam& p : c.params)
            ImageFunctionLoad(f.Get(), { p });
        ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(Level(bm, x), c.want[size_t(x)]) << "level " << x;
    }
}

TEST(ColorFunctions, NeutralValuesMakeNoChange)
{
    struct Case {
        DWORD id;
        std::vector<ImageFunctionParam> params;
        int uniform; // -1: a ramp, where any change would show; else every pixel this level
    };
    // Rows without parameters run on the defaults, which therefore have to be neutral for these
    // functions. A hue of 360 is a full turn and so the same as 0.
    const Case cases[] = {
        { 400, {}, -1 },
        { 410, {}, -1 },
        { 420, {}, -1 },
        { 470, {}, -1 },
        { 480, {}, -1 },
        { 480, { { PID_HUE, 360 } }, -1 },
        { 490, {}, -1 }, // remap: brightness 0
        { 490, { { PID_REMAP_OPERATION, REMAP_CUSTOM } }, -1 }, // the identity table
        // Uniform channels leave contrast around the mean nothing to spread.
        { 490, { { PID_REMAP_OPERATION, REMAP_CONTRAST }, { PID_REMAP_VALUE, 500 } }, 0 },
        { 490, { { PID_REMAP_OPERATION, REMAP_CONTRAST }, { PID_REMAP_VALUE, 500 } }, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " on " << c.uniform);
        ImageFunctionBitmap bm = c.uniform < 0
            ? ImageFunctionRamp(5, 3)
            : ImageFunctionGreys({ c.uniform, c.uniform, c.uniform, c.uniform });
        // Taken before Execute, which works on the bitmap in place.
        const ImageFunctionBitmap before(bm);
        auto f = ImageFunctionMake(c.id);
        for (const ImageFunctionParam& p : c.params)
            ImageFunctionLoad(f.Get(), { p });
        ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        EXPECT_TRUE(bm.SamePixels(before));
    }
}

TEST(ColorFunctions, ClampedValuesActLikeTheirBound)
{
    struct Case {
        DWORD id;
        ImageFunctionParam given, bound;
    };
    // Each row pairs a stored value with the one it must act like. Hue wraps instead of stopping
    // at a bound, so 200 acts as -160. A posterize level of -3 ends at 64 and not at the lowest
    // level 2, as fits a value compared as unsigned, where -3 is 4294967293.
    const Case cases[] = {
        { 400, { PID_BRIGHTNESS, 5000 }, { PID_BRIGHTNESS, 1000 } },
        { 400, { PID_BRIGHTNESS, Neg(-5000) }, { PID_BRIGHTNESS, Neg(-1000) } },
        { 410, { PID_GAMMA, 5 }, { PID_GAMMA, 10 } },
        { 410, { PID_GAMMA, 4000 }, { PID_GAMMA, 1000 } },
        { 420, { PID_CONTRAST, 3000 }, { PID_CONTRAST, 1000 } },
        { 470, { PID_SATURATION, Neg(-3000) }, { PID_SATURATION, Neg(-1000) } },
        { 480, { PID_HUE, 200 }, { PID_HUE, Neg(-160) } },
        { 480, { PID_HUE, 540 }, { PID_HUE, 180 } },
        { 480, { PID_HUE, Neg(-900) }, { PID_HUE, Neg(-180) } },
        { 800, { PID_POSTERIZE_LEVELS, 100 }, { PID_POSTERIZE_LEVELS, 64 } },
        { 800, { PID_POSTERIZE_LEVELS, Neg(-3) }, { PID_POSTERIZE_LEVELS, 64 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << int(c.given.value));
        ImageFunctionBitmap a = ImageFunctionRamp(9, 4), b = ImageFunctionRamp(9, 4);
        auto fa = ImageFunctionMake(c.id), fb = ImageFunctionMake(c.id);
        ImageFunctionLoad(fa.Get(), { c.given });
        ImageFunctionLoad(fb.Get(), { c.bound });
        ASSERT_EQ(fa->Execute(&a.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
        ASSERT_EQ(fb->Execute(&b.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_TRUE(a.SamePixels(b));
        // Without this the row would also pass if both functions had done nothing at all.
        EXPECT_FALSE(a.SamePixels(ImageFunctionRamp(9, 4)));
        // The stored value is not changed by the clamp.
        auto again = ImageFunctionMake(c.id);
        ImageFunctionLoad(again.Get(), { c.given });
        // One object has run and the other has only been loaded. If Execute wrote the clamped
        // value back, the first would save 1000 where the second still saves 5000.
        EXPECT_EQ(ImageFunctionSaved(fa.Get()), ImageFunctionSaved(again.Get()));
    }
}

TEST(ColorFunctions, HueWrapsIntoHalfTurns)
{
    // Whole turns of 360 are added or taken away until the value lies within -180..180, both ends
    // allowed: 540 - 360 = 180, -900 + 720 = -180 and -181 + 360 = 179. The two ends are the same
    // turn, but each is left with its own sign.
    EXPECT_EQ(NormalizeHue(200), -160);
    EXPECT_EQ(NormalizeHue(540), 180);
    EXPECT_EQ(NormalizeHue(-900), -180);
    EXPECT_EQ(NormalizeHue(180), 180);
    EXPECT_EQ(NormalizeHue(-181), 179);
}

TEST(ColorFunctions, RemapContrastTableAroundTheMean)
{
    DWORD counts[256] = {};
    // Three pixels of level 100 and no others give 300 / 3 = 100, so the expected table has no
    // rounding in it.
    counts[100] = 3; // mean 100 exactly
    // Full contrast pushes each level away from the mean as far as it goes: 99 falls to 0 and 101
    // rises to 255, while the mean itself stays.
    const auto up = BuildRemapContrastTable(1000, counts);
    EXPECT_EQ(up[0], 0);
    EXPECT_EQ(up[99], 0);
    EXPECT_EQ(up[100], 100);
    EXPECT_EQ(up[101], 255);
    // At the other end of the range the distance from the mean shrinks to nothing, so all 256
    // levels land on 100.
    const auto flat = BuildRemapContrastTable(-1000, counts);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(flat[size_t(i)], 100) << i;
    DWORD none[256] = {};
    // An empty histogram leaves no count to divide by, so a fixed mean has to stand in. Level 127
    // is then at distance zero and keeps its value at any contrast.
    const auto empty = BuildRemapContrastTable(-500, none); // no pixels: mean 127
    EXPECT_EQ(empty[127], 127);
}

TEST(ColorFunctions, RemapKeepsTheTableItApplied)
{
    ImageFunctionBitmap bm = ImageFunctionGreys({ 0, 100, 200, 255 });
    auto f = ImageFunctionMake(490);
    ImageFunctionLoad(f.Get(), { { PID_REMAP_OPERATION, REMAP_INVERT } });
    // The levels are now 255, 155, 55, 0, and the object holds the inverting table it has just
    // used.
    ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    // Switched to the custom table, it applies the inverting table again.
    ImageFunctionLoad(f.Get(), { { PID_REMAP_OPERATION, REMAP_CUSTOM } });
    // Inverting twice gives the first picture back. Had the custom table still been the identity,
    // the levels would have stayed inverted.
    ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(bm.SamePixels(ImageFunctionGreys({ 0, 100, 200, 255 })));
    // A table block of the wrong length is not taken.
    ComPtr<IPropertySet> set = NewSet();
    // Ten bytes cannot cover 256 levels. The load still succeeds and takes the operation from the
    // same set; only the table is left as it was.
    const BYTE shortTable[10] = {};
    set->SetBinaryById(PID_REMAP_TABLE, shortTable, sizeof shortTable);
    set->SetUInt32ById(PID_REMAP_OPERATION, REMAP_CUSTOM);
    ComPtr<IStream> stream = NewStream();
    set->Save(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(f->LoadFromStream(stream.Get()), S_OK);
    ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    // The kept inverting table has now been applied a third time, so 100 reads 155 again.
    EXPECT_EQ(Level(bm, 1), 155);
}

TEST(ColorFunctions, PointBalanceThatCannotRunIsReported)
{
    // Eight bits per pixel is a depth the point balance functions do not take.
    ImageFunctionBitmap bm = ImageFunctionRamp(4, 4, 8);
    const ImageFunctionBitmap before(bm);
    for (DWORD id : { 700u, 701u, 702u }) {
        auto f = ImageFunctionMake(id);
        // The HRESULT says only that the run failed; the kit result kept in the object gives the
        // reason.
        EXPECT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL) << id;
        EXPECT_EQ(f->GetLastKitResult(), KIT_ERROR_BITS_PER_PIXEL) << id;
        EXPECT_TRUE(bm.SamePixels(before));
    }
    ImageFunctionBitmap rgb = ImageFunctionRamp(4, 4);
    auto white = ImageFunctionMake(700);
    // Naming a light grey as the white point gives the function something to correct, so a
    // successful run has to show in the pixels.
    ImageFunctionLoad(white.Get(), { { PID_WHITE_POINT_COLOR, 0xC0C0C0 } });
    EXPECT_EQ(white->Execute(&rgb.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_FALSE(rgb.SamePixels(ImageFunctionRamp(4, 4)));
}

TEST(ColorFunctions, FillTakesOnlyAnIntegerColour)
{
    auto f = ImageFunctionMake(600);
    PropertyValue v;
    // The value 1 would do as a number, but its kind is boolean, and the kind alone is reason to
    // refuse it.
    v.SetScalar(PVK_BOOL, 1);
    EXPECT_FALSE(f->SetParameter(PID_FILL_COLOR, v));
    v.SetScalar(PVK_UINT32, 0x0000FF);
    // The right kind under a neighbouring id is refused as well, so both id and kind have to
    // match.
    EXPECT_FALSE(f->SetParameter(PID_FILL_COLOR + 1, v));
    EXPECT_TRUE(f->SetParameter(PID_FILL_COLOR, v));
    ImageFunctionBitmap bm(2, 2);
    ASSERT_EQ(f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    // A COLORREF holds red in its low byte, so this is pure red. The pixel read is the corner
    // farthest from the origin, which a fill that stopped early would miss.
    EXPECT_EQ(KitGetPixelColor(&bm.b, 1, 1), COLORREF(0x0000FF));
    // The integer value that fill has just accepted is refused here: brightness gets its setting
    // through a stored set, as in the tests above.
    EXPECT_FALSE(ImageFunctionMake(400)->SetParameter(PID_BRIGHTNESS, v)); // accepts no ids
}

// --- Every built function -------------------------------------------------------------------

std::vector<DWORD> BuiltIds()
{
    // Follows the order of the table, so a function added there is taken into the tests below
    // without any change here.
    std::vector<DWORD> ids;
    for (int i = 0; i < GetImageFunctionCount(); ++i)
        if (IsImageFunctionBuilt(GetImageFunctionInfo(i)->id))
            ids.push_back(GetImageFunctionInfo(i)->id);
    return ids;
}

// The function's saved set with every value moved off its default.
ComPtr<IPropertySet> ChangedParameters(IImageFunction* f)
{
    ComPtr<IPropertySet> set = NewSet();
    ComPtr<IStream> stream = NewStream();
    // Works on a saved copy: the function itself keeps its parameters until the caller loads the
    // returned set into it.
    f->SaveToStream(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    set->Load(stream.Get());
    // The ids are gathered before anything is changed, so the set is not modified while a position
    // into it is in use.
    std::vector<WORD> ids;
    for (POSITION pos = set->GetFirstIdPosition(); pos;) {
        WORD id;
        PropertyValue* v;
        set->GetNextById(pos, id, v);
        ids.push_back(id);
    }
    for (WORD id : ids) {
        PropertyValue* v = nullptr;
        set->GetValueById(id, &v);
        // Adding 3 changes any integer, even one that wraps: a 16-bit 65534 becomes 1. Booleans
        // are flipped, as adding to them could leave them true.
        if (v->kind == PVK_UINT32)
            set->SetUInt32ById(id, v->value + 3);
        else if (v->kind == PVK_UINT16)
            set->SetUInt16ById(id, WORD(v->value + 3));
        else if (v->kind == PVK_BOOL)
            set->SetBoolById(id, !v->value);
        else if (v->kind == PVK_TEXT)
            set->SetStringById(id, "changed", -1);
        else if (v->kind == PVK_BINARY) {
            // The block keeps its length, because a table of another length is not taken by remap
            // and the change would be lost.
            std::vector<BYTE> bytes(v->BufferLength(), 7);
            set->SetBinaryById(id, bytes.data(), DWORD(bytes.size()));
        }
    }
    return set;
}

TEST(ImageFunctions, ParametersGoThroughStoredSetsUnchanged)
{
    for (DWORD id : BuiltIds()) {
        SCOPED_TRACE(id);
        auto f = ImageFunctionMake(id);
        // The bytes of a fresh object serve as the reference for the empty load here and for the
        // reset further down.
        const Bytes defaults = ImageFunctionSaved(f.Get());
        // Loading nothing changes nothing.
        ImageFunctionLoad(f.Get(), {});
        EXPECT_EQ(ImageFunctionSaved(f.Get()), defaults);

        ComPtr<IPropertySet> changed = ChangedParameters(f.Get());
        ComPtr<IStream> stream = NewStream();
        changed->Save(stream.Get());
        LARGE_INTEGER zero {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ASSERT_EQ(f->LoadFromStream(stream.Get()), S_OK);
        const Bytes loaded = ImageFunctionSaved(f.Get());
        // A function without parameters has nothing that could differ, so no change is asked of
        // it.
        if (f->HasParameters())
            EXPECT_NE(loaded, defaults);
        // Saved then loaded into a fresh object: the same parameters.
        auto fresh = ImageFunctionMake(id);
        // This stream is built from finished bytes and read from its start, so no seek is needed
        // as it is after a save.
        stream = NewStream(loaded);
        ASSERT_EQ(fresh->LoadFromStream(stream.Get()), S_OK);
        EXPECT_EQ(ImageFunctionSaved(fresh.Get()), loaded);
        // A clone and a copy carry them too; reset brings the defaults back.
        IImageFunction* raw = nullptr;
        ASSERT_EQ(f->Clone(&raw), S_OK);
        auto clone = ComPtr<IImageFunction>::Adopt(raw);
        EXPECT_EQ(clone->GetId(), id);
        EXPECT_EQ(ImageFunctionSaved(clone.Get()), loaded);
        auto target = ImageFunctionMake(id);
        // CopyTo takes the address of a pointer. A non-null pointer names an existing object that
        // is written in place, so no new reference comes back and nothing is adopted.
        raw = target.Get();
        EXPECT_EQ(f->CopyTo(&raw), S_OK);
        EXPECT_EQ(ImageFunctionSaved(target.Get()), loaded);
        f->ResetParameters();
        EXPECT_EQ(ImageFunctionSaved(f.Get()), defaults);
        // Damaged stored bytes keep the parameters.
        Bytes damaged = loaded;
        // Flipping the bits of the first byte is enough to make the load fail. The target must
        // then still hold all its earlier parameters, not a half-read mixture.
        damaged[0] ^= 0xFF;
        stream = NewStream(damaged);
        EXPECT_TRUE(FAILED(target->LoadFromStream(stream.Get())));
        EXPECT_EQ(ImageFunctionSaved(target.Get()), loaded);
    }
}

TEST(ImageFunctions, CloneKeepsTheLastResultsAndCopyToStaysWithinOneFunction)
{
    auto f = ImageFunctionMake(700);
    ImageFunctionBitmap grey = ImageFunctionRamp(2, 2, 8);
    // The point balance fails on 8 bits per pixel, which leaves an error in both results. After a
    // success they would equal those of a new object, and the comparison with the clone would
    // prove nothing.
    f->Execute(&grey.b, nullptr, nullptr, nullptr, nullptr, nullptr);
    IImageFunction* raw = nullptr;
    ASSERT_EQ(f->Clone(&raw), S_OK);
    auto clone = ComPtr<IImageFunction>::Adopt(raw);
    EXPECT_EQ(clone->GetLastKitResult(), f->GetLastKitResult());
    EXPECT_EQ(clone->GetLastResult(), f->GetLastResult());
    raw = nullptr;
    EXPECT_EQ(f->CopyTo(&raw), S_OK); // null target: a clone
    const auto copied = ComPtr<IImageFunction>::Adopt(raw);
    EXPECT_TRUE(copied);
    auto other = ImageFunctionMake(400);
    raw = other.Get();
    // Both pointers are valid here; the copy is refused because the target is function 400 and the
    // source is 700.
    EXPECT_EQ(f->CopyTo(&raw), E_INVALIDARG);
    EXPECT_EQ(f->Clone(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->CopyTo(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->LoadFromStream(nullptr), E_INVALIDARG);
    EXPECT_EQ(f->SaveToStream(nullptr), E_INVALIDARG);
}

TEST(ImageFunctions, EveryBuiltFunctionRunsOnOnePixelAndEveryDepth)
{
    for (DWORD id : BuiltIds())
        for (int bits : { 1, 4, 8, 16, 24, 32 }) {
            SCOPED_TRACE(testing::Message() << id << " at " << bits << " bits");
            // A single pixel is the edge case for filters that read neighbours and for functions
            // that scale or trim, as there is nothing around it.
            ImageFunctionBitmap bm(1, 1, bits);
            auto f = ImageFunctionMake(id);
            // The returned set is dropped, so Execute below still runs with the default
            // parameters.
            ChangedParameters(f.Get()); // exercise the save path on a tiny picture as well
            const HRESULT hr = f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr);
            // No selection is passed, so functions that need one must refuse. The others may also
            // fail, since some do not take every depth, as the point balance at 8 bits shows.
            if (f->GetSelectionUse() == SELECTION_REQUIRED)
                EXPECT_EQ(hr, E_INVALIDARG);
            else // S_FALSE: nothing to draw (a stamp without text)
                EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_FAIL);
            // Functions that make the picture larger (a frame) may; no other changes its size.
            if (f->ChangesSize())
                EXPECT_GE(bm.b.Width, 1);
            else
                EXPECT_EQ(bm.b.Width, 1);
        }
}

// The longest side the kit holds, from its own limit.
LONG LargestSide()
{
    // Binary search over widths at height 1. It relies on each width below an allowed one being
    // allowed too; low is then always a width that fits, and the answer never lies above high.
    LONG low = 1, high = LONG(1) << 30;
    while (low < high) {
        // Rounds up so that the loop ends: with low 5 and high 6, rounding down would give 5 again
        // and low = middle would make no progress.
        const LONG middle = low + (high - low + 1) / 2;
        if (KitIsSizeAllowed(middle, 1, 24))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// A row or a column of the kit's largest side: every function applies, keeping to what the
// kit holds, or refuses (a turn or a frame that would make the picture larger than the kit
// holds) and leaves the picture as it was.
TEST(ImageFunctions, EveryBuiltFunctionOnThePicturesOfTheKitsLargestSideAppliesOrRefusesWhole)
{
    const LONG side = LargestSide();
    // Guards the test itself: if the search collapsed to a small number, the rows and columns
    // below would no longer reach any limit.
    ASSERT_GT(side, 1000);
    // The same length is tried as width and as height, because a turn swaps the two.
    for (const SIZE size : { SIZE { side, 1 }, SIZE { 1, side } }) {
        ImageFunctionBitmap original(
            size.cx, size.cy); // bytes written directly: a put per pixel is slow
        // The second term shifts the pattern along the row, so it does not repeat exactly every
        // 256 bytes and moved pixels are easier to notice.
        for (size_t i = 0; i < original.b.Size; ++i) // on a row this long
            original.b.Data[i] = BYTE(i * 37 + i / 255);
        for (DWORD id : BuiltIds()) {
            SCOPED_TRACE(testing::Message() << id << " on " << size.cx << " x " << size.cy);
            // A new copy for each function, so one function's result is never the next one's
            // input.
            ImageFunctionBitmap bm(original);
            auto f = ImageFunctionMake(id);
            const HRESULT hr = f->Execute(&bm.b, nullptr, nullptr, nullptr, nullptr, nullptr);
            // The sizes are compared before the bytes, and the && stops at the first difference,
            // so memcmp never runs over buffers of unequal length.
            if (FAILED(hr)) // the same bytes (a pixel read converts its whole row: slow here)
                EXPECT_TRUE(bm.b.Width == original.b.Width && bm.b.Height == original.b.Height
                    && bm.b.Size == original.b.Size
                    && std::memcmp(bm.b.Data, original.b.Data, bm.b.Size) == 0);
            else
                EXPECT_TRUE(KitIsSizeAllowed(bm.b.Width, bm.b.Height, bm.b.BitsPerPixel));
        }
    }
}

// --- Execute with a selection ----------------------------------------------------------------

ComPtr<ISelectionRegion> ImageFunctionRegion(std::function<void(ISelectionRegion*)> build)
{
    // The builder gets a plain pointer that it uses only during the call; the one reference from
    // the factory passes to the returned pointer. A builder that adds nothing yields an empty
    // region.
    ISelectionRegion* r = nullptr;
    EXPECT_EQ(CreateSelectionRegion(&r), S_OK);
    build(r);
    return ComPtr<ISelectionRegion>::Adopt(r);
}

// A function kept to an ellipse or to a freehand outline (a polygon of many points, concave,
// crossing itself under the alternate rule) changes exactly the pixels the selection covers,
// each as the function applied to the whole picture changes it; the neighbourhood filters
// included, whose pixels inside depend on pixels outside.
TEST(ImageFunctionExecute, InsideAnEllipseOrAFreehandShapeOnlyTheSelectedPixelsChange)
{
    const RECT box { 2, 1, 11, 8 };
    const POINT star[] = { { 6, 0 }, { 8, 3 }, { 12, 3 }, { 9, 5 }, { 11, 9 }, { 6, 6 }, { 1, 9 },
        { 3, 5 }, { 0, 3 }, { 4, 3 } };
    // The outline crosses itself, and under the alternate rule an area enclosed twice counts as
    // outside. The mask can therefore have holes within the outline, which the winding rule could
    // fill.
    const POINT crossing[] = { { 1, 1 }, { 12, 8 }, { 12, 1 }, { 1, 8 }, { 3, 4 }, { 2, 2 } };
    struct Shape {
        const char* what;
        std::function<void(ISelectionRegion*)> add;
    };
    // The lambdas refer to the local box and point arrays, so they must run before this test
    // returns. The counts 10 and 6 have to match the lengths of the arrays.
    const Shape kShapes[] = {
        { "ellipse", [&](ISelectionRegion* r) { r->AddEllipse(&box, 0); } },
        { "freehand star",
            [&](ISelectionRegion* r) { r->AddPolygon(star, 10, POLYGON_WINDING, 0); } },
        { "freehand crossing itself",
            [&](ISelectionRegion* r) { r->AddPolygon(crossing, 6, POLYGON_ALTERNATE, 0); } },
    };
    for (const Shape& shape : kShapes) {
        auto region = ImageFunctionRegion(shape.add);
        for (DWORD id : { 400u, 460u, 600u, 800u, 820u, 840u }) {
            SCOPED_TRACE(testing::Message() << shape.what << ", function " << id);
            ImageFunctionBitmap bm = ImageFunctionRamp(13, 9);
            const ImageFunctionBitmap before(bm);
            ImageFunctionBitmap whole(bm);
            auto f = ImageFunctionMake(id);
            // The same three settings go to all six functions. An id that a function does not know
            // does not make the load fail, so each picks out what it uses.
            ImageFunctionLoad(f.Get(),
                { { PID_BRIGHTNESS, 400 }, { PID_FILL_COLOR, 0x123456 }, { PID_SHARPNESS, 700 } });
            ASSERT_EQ(f->Execute(&bm.b, region.Get(), nullptr, nullptr, nullptr, nullptr), S_OK);
            // The second run, with no region, supplies the expected pixels: both bitmaps started
            // out the same and the parameters have not changed.
            ASSERT_EQ(f->Execute(&whole.b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
            CBitmapRegion mask;
            // The region is turned into a mask for this bitmap, so the test decides for each pixel
            // on its own whether it is covered.
            region->AddToBitmap(&bm.b, &mask);
            int inside = 0;
            for (LONG y = 0; y < 9; ++y)
                for (LONG x = 0; x < 13; ++x) {
                    inside += mask.Contains(x, y) ? 1 : 0;
                    // A covered pixel must equal the full run and any other the untouched picture.
                    // For a filter this also shows that the neighbours were read from outside the
                    // selection.
                    const ImageFunctionBitmap& want = mask.Contains(x, y) ? whole : before;
                    EXPECT_EQ(KitGetPixelColor(&bm.b, y, x), KitGetPixelColor(&want.b, y, x))
                        << x << "," << y;
                }
            // The two limits make sure that the shape covers some but not all of the 117 pixels;
            // otherwise one side of the comparison would never be tried.
            EXPECT_GT(inside, 0);
            EXPECT_LT(inside, 13 * 9);
            // If the function had left the whole picture alone, both expectations would be the
            // same pixels and the loop above would pass for any selection.
            EXPECT_FALSE(whole.SamePixels(before));
        }
    }
}

TEST(ImageFunctionExecute, RefusalsChangeNothing)
{
    auto empty = ImageFunctionRegion([](ISelectionRegion*) {});
    // The test pictures are 6 x 5, so a rectangle starting at 100, 100 shares no pixel with them
    // although the region is not empty.
    const RECT far { 100, 100, 120, 120 };
    auto outside = ImageFunctionRegion([&](ISelectionRegion* r) { r->AddRectangle(&far, 0); });
    const RECT some { 0, 0, 2, 2 };
    auto inside = ImageFunctionRegion([&](ISelectionRegion* r) { r->AddRectangle(&some, 0); });
    struct Case {
        const char* what;
        DWORD id;
        int bits;
        // A borrowed pointer: the regions created above must outlive the table of cases.
        ISelectionRegion* region;
        HRESULT want;
    };
    const Case cases[] = {
        { "needs a selection, none given", 1010, 24, nullptr, E_INVALIDARG },
        { "needs a selection, empty given", 1491, 24, empty.Get(), E_INVALIDARG },
        { "selection outside the picture", 400, 24, outside.Get(), E_INVALIDARG },
        // Brightness of an indexed picture changes its palette, which the pixels outside
        // the selection share: it cannot be kept to the selection.
        { "palette change inside a selection", 400, 8, inside.Get(), E_FAIL },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFunctionBitmap bm = ImageFunctionRamp(6, 5, c.bits);
        const ImageFunctionBitmap before(bm);
        auto f = ImageFunctionMake(c.id);
        // At its default, brightness changes nothing, so without this setting the rows for
        // function 400 would have no change to refuse.
        ImageFunctionLoad(f.Get(), { { PID_BRIGHTNESS, 300 } });
        EXPECT_EQ(f->Execute(&bm.b, c.region, nullptr, nullptr, nullptr, nullptr), c.want);
        EXPECT_TRUE(bm.SamePixels(before));
        // Brightness of an indexed picture works on the palette, so a change that was not taken
        // back would be found there.
        EXPECT_EQ(std::memcmp(bm.b.Palette, before.b.Palette, sizeof bm.b.Palette), 0);
    }
    auto f = ImageFunctionMake(400);
    // The region is usable and would be accepted with a picture; the missing bitmap alone is the
    // reason for the refusal.
    EXPECT_EQ(f->Execute(nullptr, inside.Get(), nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(ImageFunctionExecute, ProgressRegistrationIsUndoneAfterwards)
{
    auto f = ImageFunctionMake(400);
    ImageFunctionLoad(f.Get(), { { PID_BRIGHTNESS, 300 } });
    ImageFunctionBitmap bm = ImageFunctionRamp(4, 4);
    // Captures nothing, so it can be passed as a plain function pointer. Its calls are not
    // counted, because only the state after Execute matters here.
    auto callback = [](IImageFunction*, int, void*) { return 1; };
    EXPECT_EQ(f->Execute(&bm.b, nullptr, callback, nullptr, nullptr, nullptr), S_OK);
    // The registration is visible outside the function object, so one left behind would affect
    // imaging work that has nothing to do with this call.
    EXPECT_FALSE(HasImagingProgress());
}

} // namespace
