// tests/imageedit/edit_history_test.cpp
//
// The edit history against a reference model: a mix of functions (some inside selections)
// applied directly to a copy gives the state after every step; applying, undoing and redoing
// through the history must give exactly those pixels, also across snapshots and folding.
// Then the counters' rules, saving, failed steps, and the remembered settings.
#include "imageedit/color_functions.h"
#include "imageedit/edit_history.h"
#include "imageedit/image_function_cache.h"
#include "tests/imageedit/kit_pixels.h"
#include "tests/imageedit/property_set_util.h"

#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/registry/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace property_set_test;

namespace {

// These tests run each function of a mix twice: directly on a copy of the last reference picture,
// and through the history on the fixture's own picture. The history edits that picture in place,
// so every undo, redo or revert is checked by comparing it with the reference state of that
// number. A reference state is added only after its step, which keeps the index equal to the
// number of steps done. The settings tests at the end share the registry and one global option
// instead, so the order of their calls decides what each new window sees.
struct EditHistoryBitmap {
    KitBitmap b {};
    EditHistoryBitmap() = default;
    explicit EditHistoryBitmap(const KitBitmap& other)
    {
        EXPECT_EQ(KitCopyBitmap(&b, &other), KIT_SUCCESS);
    }
    EditHistoryBitmap(const EditHistoryBitmap&) = delete;
    ~EditHistoryBitmap() { KitFreeBitmap(&b); }
};

// The caller owns the result. The largest channel values are 10 * 23 = 230, 6 * 31 = 186 and 16 *
// 9 = 144, so no channel wraps and no two pixels are alike; a shifted or swapped row would show.
EditHistoryBitmap* Picture()
{
    auto* bm = new EditHistoryBitmap;
    EXPECT_EQ(KitCreateBitmap(&bm->b, KIT_MEMORY_CONVENTIONAL, 11, 7, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // The kit takes the row before the column, hence y, x.
    for (LONG y = 0; y < 7; ++y)
        for (LONG x = 0; x < 11; ++x)
            KitPutPixelColor(&bm->b, y, x, RGB(x * 23, y * 31, (x + y) * 9));
    return bm;
}

// A pid of 0 leaves the function at its defaults. Otherwise the one parameter goes in the way
// stored settings do: a property set is written to a stream and the function loads it.
ComPtr<IImageFunction> Function(DWORD id, WORD pid = 0, DWORD value = 0)
{
    IImageFunction* f = nullptr;
    EXPECT_EQ(CreateImageFunction(&f, id), S_OK);
    auto function = ComPtr<IImageFunction>::Adopt(f);
    if (pid) {
        ComPtr<IPropertySet> set = NewSet();
        set->SetUInt32ById(pid, value);
        ComPtr<IStream> stream = NewStream();
        set->Save(stream.Get());
        LARGE_INTEGER zero {};
        // Saving leaves the stream at its end; without the rewind the load would find nothing to
        // read.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(function->LoadFromStream(stream.Get()), S_OK);
    }
    return function;
}

// Step i of the mix: a function and, for some, a selection.
struct Mix {
    ComPtr<IImageFunction> function;
    ComPtr<ISelectionRegion> region;
};

// The parameters change with i, so a function that comes round again does something different and
// a step replayed with the wrong settings shows. For i = 9, 9 % 6 is 3: a fill with RGB(27, 200,
// 17) inside the ellipse of { 4, 1, 9, 6 }. The red value i * 3 stays within a byte up to i = 85;
// the longest run here ends at 69.
Mix StepOfMix(int i)
{
    Mix m;
    switch (i % 6) {
    case 0:
        m.function = Function(400, PID_BRIGHTNESS, 100 + i);
        break;
    case 1:
        m.function = Function(460);
        break;
    case 2:
        m.function = Function(480, PID_HUE, 40 + i);
        break;
    case 3: {
        m.function = Function(600, PID_FILL_COLOR, RGB(i * 3, 200, 17));
        ISelectionRegion* r = nullptr;
        EXPECT_EQ(CreateSelectionRegion(&r), S_OK);
        m.region = ComPtr<ISelectionRegion>::Adopt(r);
        const RECT e { i % 5, 1, 9, 6 };
        m.region->AddEllipse(&e, 0);
        break;
    }
    case 4:
        m.function = Function(800, PID_POSTERIZE_LEVELS, 3 + i % 7);
        break;
    default:
        m.function = Function(420, PID_CONTRAST, DWORD(-200 - i));
        break;
    }
    return m;
}

// The history over a picture with the mix applied, and the reference states 0..steps.
struct Fixture {
    // Declared before the history so that it is destroyed after it: the history works on this very
    // bitmap.
    std::unique_ptr<EditHistoryBitmap> picture { Picture() };
    ComPtr<IEditHistory> history;
    // states[k] is the picture after k steps, and states[0] the one before the first.
    std::vector<std::unique_ptr<EditHistoryBitmap>> states;

    explicit Fixture(int steps)
    {
        IEditHistory* h = nullptr;
        EXPECT_EQ(CreateEditHistory(&h), S_OK);
        history = ComPtr<IEditHistory>::Adopt(h);
        EXPECT_EQ(history->SetBitmap(&picture->b), S_OK);
        states.push_back(std::make_unique<EditHistoryBitmap>(picture->b));
        for (int i = 0; i < steps; ++i)
            Add(i);
    }
    // The reference continues from states.back(), so that must equal the history's current
    // picture. After an undo, cut the states to the current position first, or the two sides start
    // from different pixels.
    void Add(int i)
    {
        Mix m = StepOfMix(i);
        auto next = std::make_unique<EditHistoryBitmap>(states.back()->b);
        EXPECT_EQ(m.function->Execute(&next->b, m.region.Get(), nullptr, nullptr, nullptr, nullptr),
            S_OK);
        EXPECT_EQ(history->AddAndApply(m.function.Get(), m.region.Get(), nullptr, nullptr), S_OK);
        states.push_back(std::move(next));
        EXPECT_TRUE(SamePixels(picture->b, states.back()->b)) << "after step " << i;
    }
    // The third counter is the lowest position undo can reach: with { 70, 70, 6, 0 } it stops at
    // state 6.
    std::vector<DWORD> Counters()
    {
        DWORD c[4];
        history->GetCounters(c);
        return { c[0], c[1], c[2], c[3] };
    }
    bool At(size_t state) { return SamePixels(picture->b, states[state]->b); }
};

TEST(EditHistory, NewHistoryHasNothingToUndo)
{
    Fixture f(0);
    EXPECT_EQ(f.history->Undo(), E_FAIL);
    EXPECT_EQ(f.history->Redo(), E_FAIL);
    EXPECT_EQ(f.history->Revert(), E_FAIL);
    EXPECT_EQ(f.history->Repeat(), E_FAIL);
    EXPECT_FALSE(f.history->IsChanged());
    EXPECT_FALSE(f.history->IsModified());
    CString name;
    EXPECT_FALSE(f.history->GetUndoName(name));
    EXPECT_EQ(f.history->GetLastKitResult(), KIT_SUCCESS);
    // The fixture has already set a bitmap, and a history accepts only one.
    EXPECT_EQ(f.history->SetBitmap(&f.picture->b), E_FAIL);
    EXPECT_EQ(f.history->SetBitmap(nullptr), E_INVALIDARG);
    EXPECT_EQ(f.history->AddAndApply(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateEditHistory(nullptr), E_INVALIDARG);
}

TEST(EditHistory, UndoAndRedoGiveTheExactPixelsOfEveryState)
{
    for (int steps : { 1, 8, 10, 17, 30 }) {
        SCOPED_TRACE(steps);
        Fixture f(steps);
        // Each undo is checked on its own, so a wrong state is reported at the step where it first
        // appears and not only at the end.
        for (int p = steps; p > 0; --p) {
            ASSERT_EQ(f.history->Undo(), S_OK);
            EXPECT_TRUE(f.At(size_t(p - 1))) << "undo to " << p - 1;
        }
        EXPECT_EQ(f.history->Undo(), E_FAIL);
        CString name;
        EXPECT_FALSE(f.history->GetUndoName(name));
        for (int p = 1; p <= steps; ++p) {
            ASSERT_EQ(f.history->Redo(), S_OK);
            EXPECT_TRUE(f.At(size_t(p))) << "redo to " << p;
        }
        EXPECT_EQ(f.history->Redo(), E_FAIL);
        // Back and forth in the middle.
        const int back = std::max(1, steps / 2);
        // With 17 steps, back is 8: the undos lead to state 9 and the redo to 10, which is 17 - 8
        // + 1. For a single step the lower bound of 1 matters, since 1 / 2 would undo nothing and
        // leave the redo nothing to do.
        for (int k = 0; k < back; ++k)
            ASSERT_EQ(f.history->Undo(), S_OK);
        ASSERT_EQ(f.history->Redo(), S_OK);
        EXPECT_TRUE(f.At(size_t(steps - back + 1)));
    }
}

TEST(EditHistory, OldestStepsFoldButThePictureStaysExact)
{
    Fixture f(70);
    // Of 70 steps, 64 can still be undone; the 6 oldest are folded and no longer separate.
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 70, 70, 6, 0 }));
    for (int p = 70; p > 6; --p) {
        ASSERT_EQ(f.history->Undo(), S_OK);
        ASSERT_TRUE(f.At(size_t(p - 1))) << "undo to " << p - 1;
    }
    EXPECT_EQ(f.history->Undo(), E_FAIL);
    // Undo is exhausted at state 6, but the folded steps still separate the picture from the
    // original.
    EXPECT_TRUE(f.history->IsChanged());
    for (int p = 7; p <= 70; ++p) {
        ASSERT_EQ(f.history->Redo(), S_OK);
        ASSERT_TRUE(f.At(size_t(p))) << "redo to " << p;
    }
    // Revert does not go through the undo steps: it reaches state 0, which undo could not, and
    // clears the redo steps and all counters.
    EXPECT_EQ(f.history->Revert(), S_OK);
    EXPECT_TRUE(f.At(0));
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 0, 0, 0, 0 }));
    EXPECT_FALSE(f.history->IsModified());
}

TEST(EditHistory, NewStepAfterUndoDropsTheRedoSteps)
{
    Fixture f(5);
    f.history->Undo();
    f.history->Undo();
    CString name;
    EXPECT_TRUE(f.history->GetRedoName(name));
    // Repeat is refused while there are steps to redo.
    EXPECT_FALSE(f.history->GetRepeatName(name));
    EXPECT_EQ(f.history->Repeat(), E_FAIL);
    // Two undos from 5 lead to state 3. Keeping states 0 to 3 makes Add continue from there, and
    // its result becomes state 4.
    f.states.resize(4);
    f.Add(7);
    EXPECT_FALSE(f.history->GetRedoName(name));
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 4, 4, 0, 0 }));
    ASSERT_TRUE(f.history->GetUndoName(name));
    EXPECT_STREQ(name, "Invert"); // step 7 of the mix
    ASSERT_TRUE(f.history->GetRepeatName(name));
    EXPECT_EQ(f.history->Repeat(), S_OK);
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 5, 5, 0, 0 }));
    // The repeated step has no reference state of its own, but a second invert brings back the
    // pixels of state 3.
    EXPECT_TRUE(f.At(3)); // inverted twice
    f.history->Undo();
    EXPECT_TRUE(f.At(4));
}

TEST(EditHistory, SavedPositionRules)
{
    Fixture f(5);
    EXPECT_TRUE(f.history->IsModified());
    f.history->MarkSaved();
    // Saving moves the position on from 5 to 6 and makes all four counters equal, which leaves
    // nothing to undo or redo while the pixels stay as they are.
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 6, 6, 6, 6 }));
    EXPECT_EQ(f.history->Undo(), E_FAIL);
    EXPECT_EQ(f.history->Redo(), E_FAIL);
    EXPECT_FALSE(f.history->IsModified());
    // The two flags have different bases: IsChanged looks at the picture before the first step,
    // IsModified at the saved one.
    EXPECT_TRUE(f.history->IsChanged());
    EXPECT_TRUE(f.At(5));
    // Revert goes back to the picture before the first step, which differs from the file.
    EXPECT_EQ(f.history->Revert(), S_OK);
    EXPECT_TRUE(f.At(0));
    EXPECT_TRUE(f.history->IsModified());
}

TEST(EditHistory, StepThatFailsIsNotRecorded)
{
    Fixture f(3);
    auto balance = Function(700); // refuses 8-bit pictures
    // The picture is converted behind the history's back, only to make the next step fail. The
    // copy to compare with must be taken after this, or the depths would differ.
    KitColorResBitmap(&f.picture->b, &f.picture->b, 8, KIT_CRF_FIXED_PALETTE, nullptr, 0);
    const EditHistoryBitmap before(f.picture->b);
    EXPECT_EQ(f.history->AddAndApply(balance.Get(), nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(f.Counters(), (std::vector<DWORD> { 3, 3, 0, 0 }));
    EXPECT_TRUE(SamePixels(f.picture->b, before.b));
}

TEST(EditHistory, StepAppliedByTheCallerTakesTheStateBefore)
{
    Fixture f(2);
    auto invert = Function(460);
    auto* before = new KitBitmap {};
    ASSERT_EQ(KitCopyBitmap(before, &f.picture->b), KIT_SUCCESS);
    ASSERT_EQ(invert->Execute(&f.picture->b, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    KitBitmap* holder = before;
    // A non-null holder says that the function has already run and hands over the state before it.
    // The history takes ownership and nulls the pointer, so the test must not free the bitmap.
    EXPECT_EQ(f.history->AddAndApply(invert.Get(), nullptr, "Mine", &holder), S_OK);
    EXPECT_EQ(holder, nullptr);
    CString name;
    ASSERT_TRUE(f.history->GetUndoName(name));
    EXPECT_STREQ(name, "Mine");
    ASSERT_EQ(f.history->Undo(), S_OK);
    EXPECT_TRUE(f.At(2));
    ASSERT_EQ(f.history->Redo(), S_OK);
    // The first undo takes back the caller's step and the second an ordinary one, so both kinds
    // work in one chain.
    f.history->Undo();
    f.history->Undo();
    EXPECT_TRUE(f.At(1));
}

// --- Remembered settings --------------------------------------------------------------------

DWORD BrightnessOf(IImageFunction* f)
{
    // The parameter is read from what the function saves, so this checks the same data that is
    // written to the registry.
    ComPtr<IStream> stream = NewStream();
    f->SaveToStream(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ComPtr<IPropertySet> set = NewSet();
    set->Load(stream.Get());
    return set->GetUInt32ById(PID_BRIGHTNESS);
}

Bytes Saved(IImageFunction* f)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(f->SaveToStream(stream.Get()), S_OK);
    return StreamBytes(stream.Get());
}

bool RegistryHas(DWORD id)
{
    ComPtr<IStream> stream;
    const LONG rc = RegReadStream(HKEY_CURRENT_USER, kImageFunctionSettingsKey,
        ImageFunctionSettingsValueName(id), stream.GetAddressOf());
    return rc == ERROR_SUCCESS;
}

TEST(ImageFunctionSettings, RememberedParametersReachOtherWindowsThroughTheRegistry)
{
    // The name is the id as eight hexadecimal digits: 400 is 0x190.
    EXPECT_STREQ(ImageFunctionSettingsValueName(400), "00000190");
    Fixture window(0);
    auto bright = Function(400, PID_BRIGHTNESS, 333);
    EXPECT_TRUE(window.history->RememberSettings(bright.Get()));
    EXPECT_FALSE(window.history->RememberSettings(nullptr));
    EXPECT_TRUE(RegistryHas(400));
    // Invert has no parameters, so there is nothing to store.
    window.history->RememberSettings(Function(460).Get());
    EXPECT_FALSE(RegistryHas(460));

    auto own = ComPtr<IImageFunction>::Adopt(window.history->CreateFunction(400));
    EXPECT_EQ(BrightnessOf(own.Get()), 333u);
    Fixture other(0);
    // This call has to come before the first window remembers 5: it makes the other window take
    // 333 as its own prototype, which the later change must not reach.
    auto theirs = ComPtr<IImageFunction>::Adopt(other.history->CreateFunction(400));
    EXPECT_EQ(BrightnessOf(theirs.Get()), 333u);
    // The window's own prototype follows what it remembers next; the other keeps its own.
    window.history->RememberSettings(Function(400, PID_BRIGHTNESS, 5).Get());
    EXPECT_EQ(
        BrightnessOf(ComPtr<IImageFunction>::Adopt(window.history->CreateFunction(400)).Get()), 5u);
    EXPECT_EQ(BrightnessOf(ComPtr<IImageFunction>::Adopt(other.history->CreateFunction(400)).Get()),
        333u);

    // With the option to start from the defaults, the registry is not read.
    WriteSettingDword("Editor", "UseDefaultSettings", 1);
    // The history must be created after the option is set. Brightness is still stored from the
    // calls above, yet the new function starts at 0.
    Fixture fresh(0);
    EXPECT_EQ(
        BrightnessOf(ComPtr<IImageFunction>::Adopt(fresh.history->CreateFunction(400)).Get()), 0u);
    EXPECT_EQ(fresh.history->CreateFunction(401), nullptr);
}

TEST(ImageFunctionSettings, DamagedRegistryValueLeavesTheDefaults)
{
    const BYTE junk[] = { 'K', 'D', 'D', 'C', 9, 9, 9 };
    ASSERT_EQ(RegWriteBinary(HKEY_CURRENT_USER, kImageFunctionSettingsKey,
                  ImageFunctionSettingsValueName(410), junk, sizeof junk),
        ERROR_SUCCESS);
    CImageFunctionCache cache;
    auto gamma = ComPtr<IImageFunction>::Adopt(cache.GetImageFunctionWithSettings(410));
    ASSERT_NE(gamma.Get(), nullptr);
    // Comparing all the saved bytes with those of a new function covers every stored parameter at
    // once.
    EXPECT_EQ(Saved(gamma.Get()), Saved(Function(410).Get()));
    // Functions without parameters are made afresh every time.
    auto a = ComPtr<IImageFunction>::Adopt(cache.GetImageFunctionWithSettings(460));
    auto b = ComPtr<IImageFunction>::Adopt(cache.GetImageFunctionWithSettings(460));
    // Both references are held here, so different addresses prove two objects and not one address
    // used again.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(cache.GetImageFunctionWithSettings(0), nullptr);
}

} // namespace
