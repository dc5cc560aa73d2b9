// tests/show/dx_transitions_test.cpp
//
// Installed transitions over the tests' own frei0r plug-ins (frei0r-test/ beside the test
// program; see frei0r_test_plugin.cpp): which plug-ins are listed, the objects' argument
// checks, the progress a step gives the plug-in, the output's size and odd sizes, the
// settings kept by name, the parameters dialog, and one run over the machine's own plug-ins
// where it has any.
#include "show/dx_transitions.h"
#include "show/frei0r_plugins.h"

#include "property_set/property_set.h"

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_codes.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/ole/property_bag.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace automation = glimmora::automation;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void UsePluginFolders(const std::string& folders)
{
    setenv("FREI0R_PATH", folders.c_str(), 1);
}

CLSID IdOf(const char* name)
{
    return Frei0rPluginId(name);
}

TransitionSetting RecordOf(const char* name)
{
    TransitionSetting record;
    record.SetClsid(IdOf(name));
    return record;
}

std::vector<CLSID> Listed(CDxTransitionCatalog& catalog)
{
    std::vector<TransitionSetting> records;
    EXPECT_EQ(catalog.Enumerate(0, &records), S_OK);
    std::vector<CLSID> ids;
    for (const TransitionSetting& r : records) {
        EXPECT_EQ(r.numeric, 0u);
        ids.push_back(r.GetClsid());
    }
    return ids;
}

ComPtr<CDxTransitionCatalog> MakeCatalog()
{
    ComPtr<CDxEffectProvider> provider;
    EXPECT_EQ(CreateDxEffectProvider(provider.GetAddressOf()), S_OK);
    ComPtr<CDxTransitionCatalog> catalog;
    EXPECT_EQ(provider->CreateCatalog(kEffectKindTransform, catalog.GetAddressOf()), S_OK);
    return catalog;
}

ComPtr<IDxTransition> MakeTransition(const char* name)
{
    ComPtr<CDxTransitionCatalog> catalog = MakeCatalog();
    ComPtr<IDxTransition> transition;
    const TransitionSetting record = RecordOf(name);
    EXPECT_EQ(catalog->CreateTransition(&record, transition.GetAddressOf()), S_OK);
    return transition;
}

ComPtr<CKitBitmapSource> Picture(LONG w, LONG h, COLORREF colour)
{
    KitBitmap bitmap {};
    EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, colour);
    ComPtr<CKitBitmapSource> source;
    EXPECT_EQ(CreateKitBitmapSource(&bitmap, source.GetAddressOf()), S_OK);
    KitFreeBitmap(&bitmap);
    return source;
}

// The transition set up from a red first picture to a blue second one.
void SetUpRedToBlue(IDxTransition& t, SIZE first, SIZE second)
{
    ASSERT_EQ(t.SetInput(1, Picture(first.cx, first.cy, kRed).Get()), S_OK);
    ASSERT_EQ(t.SetInput(2, Picture(second.cx, second.cy, kBlue).Get()), S_OK);
    ASSERT_EQ(t.Setup(), S_OK);
}

COLORREF OutputPixel(IDxTransition& t, int x, int y)
{
    ComPtr<CDxSurface> out;
    EXPECT_EQ(t.GetSurface(3, out.GetAddressOf()), S_OK);
    HDC dc = nullptr;
    EXPECT_EQ(out->GetDC(&dc), S_OK);
    const COLORREF c = GetPixel(dc, x, y);
    out->ReleaseDC();
    return c;
}

// The wipe writes the progress it was given, times 0xFFFFFF, into pixel (0, 0).
DWORD ProgressSeen(IDxTransition& t)
{
    const COLORREF c = OutputPixel(t, 0, 0);
    return static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8
        | GetBValue(c);
}

ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    return stream;
}

void Rewind(IStream* stream)
{
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

ComPtr<IDxTransitionSettings> SettingsOf(IDxTransition& t)
{
    ComPtr<IDxTransitionSettings> settings;
    EXPECT_EQ(t.QueryInterface(
                  IID_IDxTransitionSettings, reinterpret_cast<void**>(settings.GetAddressOf())),
        S_OK);
    return settings;
}

// Saves the window as a person sees it, into GLIMMORA_KEEP_FREI0R_PNG when that names a
// folder (to look at), else into the test's home.
bool SaveLook(HWND window, const std::string& name)
{
    ::RedrawWindow(
        window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const char* keep = getenv("GLIMMORA_KEEP_FREI0R_PNG");
    return automation::SaveWindowPng(
        window, keep ? std::string(keep) + "/" + name : glimmora::test::HomePath(name));
}

// What the transition's settings hold, read back as a property set.
ComPtr<IPropertySet> SavedSettings(IDxTransition& t)
{
    ComPtr<IStream> saved = NewStream();
    EXPECT_EQ(SettingsOf(t)->SaveSettings(saved.Get()), S_OK);
    Rewind(saved.Get());
    ComPtr<IPropertySet> set;
    EXPECT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    EXPECT_EQ(set->Load(saved.Get()), S_OK);
    return set;
}

// Loads the set into the transition's settings.
HRESULT GiveSettings(IDxTransition& t, IPropertySet& set)
{
    ComPtr<IStream> stream = NewStream();
    EXPECT_EQ(set.Save(stream.Get()), S_OK);
    Rewind(stream.Get());
    return SettingsOf(t)->LoadSettings(stream.Get());
}

class DxTransitions : public ::testing::Test {
protected:
    void SetUp() override { UsePluginFolders(glimmora::test::Frei0rTestPluginFolder()); }
    void TearDown() override { unsetenv("FREI0R_PATH"); }
};

} // namespace

TEST_F(DxTransitions, TheCatalogueListsTheTwoInputPluginsAStepLeadsFromOnePictureToTheOther)
{
    // A folder of its own with a file that is no library and a second copy of the wipe: the
    // first folder's wipe is the one listed, once.
    const std::string other = glimmora::test::HomePath("more-plugins");
    mkdir(other.c_str(), 0755);
    glimmora::test::WriteFileBytes(other + "/junk.so", "not a library");
    glimmora::test::WriteFileBytes(other + "/wipe.so",
        glimmora::test::ReadFileBytes(glimmora::test::Frei0rTestPluginFolder() + "/wipe.so"));
    UsePluginFolders(glimmora::test::Frei0rTestPluginFolder() + ":" + other);

    // Left out: a failing f0r_init, a filter, a mixer a step does not change, one that makes
    // no instance, one with a nameless parameter.
    const std::vector<CLSID> expected { IdOf("test time"), IdOf("test wipe") };
    EXPECT_EQ(Listed(*MakeCatalog()), expected);

    std::vector<std::shared_ptr<const Frei0rPlugin>> plugins = ListFrei0rTransitions({});
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[1]->path, glimmora::test::Frei0rTestPluginFolder() + "/wipe.so");
    EXPECT_EQ(plugins[1]->params[static_cast<size_t>(plugins[1]->progressParam)].name, "position");
    EXPECT_EQ(plugins[0]->progressParam, -1) << "the time plug-in is stepped through the time";

    // An excluded id is never listed.
    char text[40] = {};
    StringFromGUID2(IdOf("test wipe"), text, sizeof text);
    CDxTransitionCatalog excluding({ text });
    EXPECT_EQ(Listed(excluding), std::vector<CLSID> { IdOf("test time") });
    ComPtr<IDxTransition> none;
    const TransitionSetting wipe = RecordOf("test wipe");
    EXPECT_EQ(excluding.CreateTransition(&wipe, none.GetAddressOf()), E_FAIL);
}

TEST_F(DxTransitions, WithoutPluginsTheCatalogueIsEmptyAndNothingIsMade)
{
    const std::string empty = glimmora::test::HomePath("no-plugins");
    mkdir(empty.c_str(), 0755);
    for (const std::string& folders : { empty, empty + "/missing" }) {
        UsePluginFolders(folders);
        ComPtr<CDxTransitionCatalog> catalog = MakeCatalog();
        EXPECT_TRUE(Listed(*catalog).empty());
        ComPtr<IDxTransition> transition;
        const TransitionSetting record = RecordOf("test wipe");
        EXPECT_EQ(catalog->CreateTransition(&record, transition.GetAddressOf()), E_FAIL);
        EXPECT_EQ(transition.Get(), nullptr);
    }
}

TEST_F(DxTransitions, ProviderAndCatalogueCheckTheirArguments)
{
    ComPtr<CDxEffectProvider> provider;
    EXPECT_EQ(CreateDxEffectProvider(nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateDxEffectProvider(provider.GetAddressOf()), S_OK);
    EXPECT_EQ(provider->ListKinds(nullptr), E_INVALIDARG);
    CDWordArray kinds;
    EXPECT_EQ(provider->ListKinds(&kinds), S_OK);
    ASSERT_EQ(kinds.GetSize(), 1);
    EXPECT_EQ(kinds[0], kEffectKindTransform);
    ComPtr<CDxTransitionCatalog> catalog;
    EXPECT_EQ(provider->CreateCatalog(kEffectKindKit, catalog.GetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(provider->CreateCatalog(kEffectKindTransform, nullptr), E_INVALIDARG);
    ASSERT_EQ(provider->CreateCatalog(kEffectKindTransform, catalog.GetAddressOf()), S_OK);

    CString name;
    DWORD flags = 7;
    EXPECT_EQ(catalog->GetName(&name, &flags), S_OK);
    EXPECT_STREQ(name, "frei0r effects");
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(catalog->GetName(nullptr, nullptr), S_OK);
    EXPECT_EQ(catalog->GetCategoryCount(), 0);
    EXPECT_EQ(catalog->Enumerate(0, nullptr), E_INVALIDARG);

    ComPtr<IDxTransition> transition;
    const TransitionSetting wipe = RecordOf("test wipe");
    TransitionSetting numeric;
    numeric.SetCode(2000);
    EXPECT_EQ(catalog->CreateTransition(nullptr, transition.GetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(catalog->CreateTransition(&wipe, nullptr), E_INVALIDARG);
    EXPECT_EQ(catalog->CreateTransition(&numeric, transition.GetAddressOf()), E_INVALIDARG);

    EXPECT_EQ(CreateKitBitmapSource(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(DxTransitions, TheTransitionRefusesSlotsItDoesNotHave)
{
    ComPtr<IDxTransition> t = MakeTransition("test wipe");
    ASSERT_TRUE(t);
    ComPtr<CKitBitmapSource> red = Picture(16, 16, kRed);
    ComPtr<CDxSurface> surface;
    EXPECT_EQ(t->SetInput(3, red.Get()), E_INVALIDARG);
    EXPECT_EQ(t->SetInput(0, red.Get()), E_INVALIDARG);
    EXPECT_EQ(t->CreateSurface(3, 16, 16), E_INVALIDARG);
    EXPECT_EQ(t->Setup(), E_FAIL) << "no inputs yet";
    EXPECT_EQ(t->Step(0), E_FAIL) << "not set up";
    EXPECT_EQ(t->GetSurface(1, surface.GetAddressOf()), E_FAIL) << "an empty slot";
    EXPECT_EQ(t->CreateSurface(1, 16, 16), S_OK);
    EXPECT_EQ(t->CreateSurface(2, 0, 16), E_FAIL);
    EXPECT_EQ(t->SetInput(2, red.Get()), S_OK);
    EXPECT_EQ(t->GetSurface(3, surface.GetAddressOf()), E_FAIL) << "no output before Setup";
    EXPECT_EQ(t->GetSurface(4, surface.GetAddressOf()), E_FAIL);
    EXPECT_EQ(t->GetSurface(1, nullptr), E_INVALIDARG);

    // A surface view keeps one DC lock at a time.
    ASSERT_EQ(t->GetSurface(1, surface.GetAddressOf()), S_OK);
    HDC dc = nullptr;
    EXPECT_EQ(surface->GetDC(&dc), S_OK);
    EXPECT_EQ(surface->GetDC(&dc), E_FAIL);
    EXPECT_EQ(surface->ReleaseDC(), S_OK);

    void* other = nullptr;
    EXPECT_EQ(t->QueryInterface(IID_IPropertyBag, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(t->QueryInterface(IID_IDxTransitionSettings, nullptr), E_INVALIDARG);
    EXPECT_TRUE(SettingsOf(*t));
}

TEST_F(DxTransitions, AStepGivesThePluginItsProgressOutOf255)
{
    ComPtr<IDxTransition> t = MakeTransition("test wipe");
    ASSERT_TRUE(t);
    SetUpRedToBlue(*t, SIZE { 64, 8 }, SIZE { 64, 8 });
    struct Case {
        BYTE step;
        DWORD seen; // progress * 0xFFFFFF as the plug-in computes it
        int edge; // the first column still showing the first picture
    };
    const Case kCases[] = {
        { 0, 0, 0 }, { 128, 8421504, 32 }, // 128/255 of the way
        { 255, 0xFFFFFF, 64 }, // exactly 1.0
    };
    for (const Case& c : kCases) {
        ASSERT_EQ(t->Step(c.step), S_OK);
        EXPECT_EQ(ProgressSeen(*t), c.seen) << int(c.step);
        if (c.edge > 1)
            EXPECT_EQ(OutputPixel(*t, c.edge - 1, 4), kBlue) << int(c.step);
        if (c.edge < 64)
            EXPECT_EQ(OutputPixel(*t, c.edge, 4), kRed) << int(c.step);
    }
}

TEST_F(DxTransitions, TheOutputIsAsLargeAsTheLargerInputAndOddSizesArePadded)
{
    struct Case {
        SIZE first, second, output;
    };
    const Case kCases[] = {
        { { 640, 480 }, { 800, 400 }, { 800, 480 } },
        { { 13, 7 }, { 13, 7 }, { 13, 7 } }, // the plug-in itself takes multiples of 8 only
        { { 1, 1 }, { 3, 2 }, { 3, 2 } },
    };
    for (const Case& c : kCases) {
        ComPtr<IDxTransition> t = MakeTransition("test wipe");
        ASSERT_TRUE(t);
        SetUpRedToBlue(*t, c.first, c.second);
        ComPtr<CDxSurface> out;
        ASSERT_EQ(t->GetSurface(3, out.GetAddressOf()), S_OK);
        SIZE size {};
        EXPECT_EQ(out->GetSize(&size), S_OK);
        EXPECT_EQ(size.cx, c.output.cx);
        EXPECT_EQ(size.cy, c.output.cy);
        ASSERT_EQ(t->Step(255), S_OK);
        // All of the second picture, from the output's top left; black beyond it.
        const LONG x = c.second.cx - 1, y = c.second.cy - 1;
        EXPECT_EQ(OutputPixel(*t, x, y), kBlue);
        if (c.second.cx < c.output.cx || c.second.cy < c.output.cy)
            EXPECT_EQ(OutputPixel(*t, c.output.cx - 1, c.output.cy - 1), RGB(0, 0, 0));
        // The output blits as a surface of its own size.
        HDC screen = CreateCompatibleDC(nullptr);
        HBITMAP target = CreateCompatibleBitmap(screen, c.output.cx, c.output.cy);
        HGDIOBJ old = SelectObject(screen, target);
        EXPECT_EQ(out->BitBltTo(screen, 0, 0, c.output.cx, c.output.cy, 0, 0), S_OK);
        EXPECT_EQ(GetPixel(screen, x, y), kBlue);
        EXPECT_EQ(out->StretchBltTo(screen, 0, 0, 1, 1, x, y, 1, 1), S_OK);
        EXPECT_EQ(GetPixel(screen, 0, 0), kBlue);
        SelectObject(screen, old);
        DeleteObject(target);
        DeleteDC(screen);
    }
}

// Every pixel of the output, top row first.
std::vector<DWORD> OutputPixels(IDxTransition& t)
{
    ComPtr<CDxSurface> out;
    EXPECT_EQ(t.GetSurface(3, out.GetAddressOf()), S_OK);
    SIZE size {};
    EXPECT_EQ(out->GetSize(&size), S_OK);
    HDC dc = nullptr;
    EXPECT_EQ(out->GetDC(&dc), S_OK);
    std::vector<DWORD> pixels;
    for (LONG y = 0; y < size.cy; ++y)
        for (LONG x = 0; x < size.cx; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    out->ReleaseDC();
    return pixels;
}

// A transition set up again (the next slide of a show) serves with the surfaces and plug-in
// instance it has: its steps are those of one made new, in both colour models, at a size the
// plug-in takes as it is and at one it is padded to; a view held from before keeps what it
// showed, and a new input is not stepped before it is set up.
TEST_F(DxTransitions, ATransitionSetUpAgainStepsAsANewOneDoes)
{
    struct Case {
        const char* name;
        SIZE size;
    };
    const Case kCases[] = { { "test wipe", { 64, 8 } }, { "test wipe", { 13, 7 } },
        { "test time", { 16, 16 } }, { "test time", { 21, 5 } } };
    constexpr COLORREF kGreen = RGB(0, 255, 0), kGrey = RGB(90, 160, 30);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size.cx));
        ComPtr<IDxTransition> again = MakeTransition(c.name);
        ASSERT_TRUE(again);
        SetUpRedToBlue(*again, c.size, c.size);
        ASSERT_EQ(again->Step(255), S_OK);
        ComPtr<CDxSurface> held;
        ASSERT_EQ(again->GetSurface(3, held.GetAddressOf()), S_OK);
        const std::vector<DWORD> before = OutputPixels(*again);

        ASSERT_EQ(again->SetInput(1, Picture(c.size.cx, c.size.cy, kGreen).Get()), S_OK);
        EXPECT_EQ(again->Step(10), E_FAIL) << "a new input is read by Setup";
        ASSERT_EQ(again->SetInput(2, Picture(c.size.cx, c.size.cy, kGrey).Get()), S_OK);
        ASSERT_EQ(again->Setup(), S_OK);
        HDC dc = nullptr;
        ASSERT_EQ(held->GetDC(&dc), S_OK);
        EXPECT_EQ(GetPixel(dc, c.size.cx - 1, c.size.cy - 1), before.back());
        EXPECT_EQ(before.back(), kBlue);
        held->ReleaseDC();
        held = nullptr;
        ASSERT_EQ(again->Setup(), S_OK) << "now with the output no view holds";
        ComPtr<IDxTransition> made = MakeTransition(c.name);
        ASSERT_TRUE(made);
        ASSERT_EQ(made->SetInput(1, Picture(c.size.cx, c.size.cy, kGreen).Get()), S_OK);
        ASSERT_EQ(made->SetInput(2, Picture(c.size.cx, c.size.cy, kGrey).Get()), S_OK);
        ASSERT_EQ(made->Setup(), S_OK);
        for (BYTE step : { 0, 60, 128, 200, 255 }) {
            ASSERT_EQ(again->Step(step), S_OK);
            ASSERT_EQ(made->Step(step), S_OK);
            EXPECT_EQ(OutputPixels(*again), OutputPixels(*made)) << int(step);
        }
        EXPECT_EQ(OutputPixel(*again, c.size.cx - 1, c.size.cy - 1), kGrey);
    }
}

// A picture exchanged into an input is stepped as the same picture drawn there, in both
// colour models and at a padded size; the picture receives what the input held, exchanging
// back gives each its own again, and the exchanged input is read before it is stepped. An
// input of another size, one not made, or one a view holds is not exchanged.
TEST_F(DxTransitions, APictureExchangedIntoAnInputStepsAsOneDrawnThere)
{
    struct Case {
        const char* name;
        SIZE size;
    };
    const Case kCases[] = { { "test wipe", { 64, 8 } }, { "test time", { 21, 5 } } };
    constexpr COLORREF kGrey = RGB(90, 160, 30);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size.cx));
        const LONG w = c.size.cx, h = c.size.cy;
        ComPtr<IDxTransition> drawn = MakeTransition(c.name);
        ComPtr<IDxTransition> exchanged = MakeTransition(c.name);
        ASSERT_TRUE(drawn && exchanged);
        CSlideSurface picture;
        ASSERT_TRUE(picture.Create(w, h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                picture.Bits()[y * w + x] = static_cast<DWORD>(x * 7 + y * 900 + 0x203040);
        // The same picture drawn into input 2 of the one and exchanged into the other's.
        ASSERT_EQ(drawn->SetInput(1, Picture(w, h, kRed).Get()), S_OK);
        ASSERT_EQ(drawn->CreateSurfaceToDraw(2, w, h), S_OK);
        {
            ComPtr<CDxSurface> input;
            HDC dc = nullptr;
            ASSERT_EQ(drawn->GetSurface(2, input.GetAddressOf()), S_OK);
            ASSERT_EQ(input->GetDC(&dc), S_OK);
            BitBlt(dc, 0, 0, w, h, picture.GetDC(), 0, 0, SRCCOPY);
            input->ReleaseDC();
        }
        ASSERT_EQ(drawn->Setup(), S_OK);
        ASSERT_EQ(exchanged->SetInput(1, Picture(w, h, kRed).Get()), S_OK);
        ASSERT_EQ(exchanged->SetInput(2, Picture(w, h, kGrey).Get()), S_OK);
        ASSERT_EQ(exchanged->Setup(), S_OK);
        const std::vector<DWORD> mine(picture.Bits(), picture.Bits() + w * h);
        ASSERT_EQ(exchanged->ExchangeInput(2, picture), S_OK);
        EXPECT_EQ(GetPixel(picture.GetDC(), w - 1, h - 1), kGrey)
            << "the picture holds the input's pixels";
        EXPECT_EQ(exchanged->Step(10), E_FAIL) << "the exchanged input is read first";
        ASSERT_EQ(exchanged->ReadInput(2), S_OK);
        for (BYTE step : { 0, 60, 128, 200, 255 }) {
            ASSERT_EQ(drawn->Step(step), S_OK);
            ASSERT_EQ(exchanged->Step(step), S_OK);
            EXPECT_EQ(OutputPixels(*exchanged), OutputPixels(*drawn)) << int(step);
        }
        ASSERT_EQ(exchanged->ExchangeInput(2, picture), S_OK);
        EXPECT_TRUE(std::equal(mine.begin(), mine.end(), picture.Bits()))
            << "exchanged back, the picture has its own pixels";

        CSlideSurface other;
        ASSERT_TRUE(other.Create(w + 1, h));
        EXPECT_EQ(exchanged->ExchangeInput(1, other), E_FAIL) << "another size";
        EXPECT_EQ(exchanged->ExchangeInput(3, picture), E_INVALIDARG);
        ComPtr<CDxSurface> view;
        ASSERT_EQ(exchanged->GetSurface(1, view.GetAddressOf()), S_OK);
        EXPECT_EQ(exchanged->ExchangeInput(1, picture), E_FAIL) << "a view holds the input";
        EXPECT_TRUE(std::equal(mine.begin(), mine.end(), picture.Bits()));
        ComPtr<IDxTransition> bare = MakeTransition(c.name);
        EXPECT_EQ(bare->ExchangeInput(1, picture), E_FAIL) << "no input made";
    }
}

TEST_F(DxTransitions, InfoNamesThePluginAndItsCapabilities)
{
    struct Case {
        const char* name;
        DWORD capabilities; // beside the caller's bit 0x100
    };
    const Case kCases[] = { { "test wipe", 4 | 2 | 1 }, { "test time", 4 | 2 } };
    for (const Case& c : kCases) {
        ComPtr<IDxTransition> t = MakeTransition(c.name);
        ASSERT_TRUE(t);
        TransitionSetting record;
        CString name;
        DWORD capabilities = 0x100;
        EXPECT_EQ(t->GetInfo(&record, &name, &capabilities), S_OK);
        EXPECT_EQ(record.numeric, 0u);
        EXPECT_EQ(record.GetClsid(), IdOf(c.name));
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(capabilities, 0x100 | c.capabilities);
        EXPECT_EQ(t->GetInfo(nullptr, nullptr, nullptr), S_OK);
        TransitionSetting fromSettings;
        EXPECT_EQ(SettingsOf(*t)->GetRecord(&fromSettings), S_OK);
        EXPECT_EQ(fromSettings.GetClsid(), IdOf(c.name));
    }
    EXPECT_EQ(MakeTransition("test time")->ShowPropertyPages(nullptr), E_NOTIMPL);
    // The id is the name's: the same in every process, another for another name.
    EXPECT_EQ(IdOf("xfade0r"), Frei0rPluginId("xfade0r"));
    EXPECT_NE(IdOf("xfade0r"), IdOf("xfade0R"));
    EXPECT_EQ(IdOf("xfade0r").Data3 >> 12, 8);
}

TEST_F(DxTransitions, SettingsAreKeptByNameClampedAndUnknownNamesIgnored)
{
    ComPtr<IDxTransition> t = MakeTransition("test wipe");
    ASSERT_TRUE(t);
    ComPtr<IDxTransitionSettings> settings = SettingsOf(*t);
    EXPECT_EQ(settings->LoadSettings(nullptr), E_INVALIDARG);
    EXPECT_EQ(settings->SaveSettings(nullptr), E_INVALIDARG);

    ComPtr<IPropertySet> given;
    ASSERT_EQ(CreatePropertySet(given.GetAddressOf()), S_OK);
    given->SetBoolByName("reverse", TRUE);
    given->SetUInt32ByName("border", RGB(10, 20, 30));
    given->SetDoubleByName("origin.x", 7.0); // clamped to 1
    given->SetDoubleByName("origin.y", -2.0); // clamped to 0
    given->SetStringByName("label", "kept", -1);
    given->SetDoubleByName("nonsense", 0.5); // no such parameter
    given->SetStringByName("reverse.x", "wrong", -1);
    ASSERT_EQ(GiveSettings(*t, *given), S_OK);

    // The loaded values take effect: the wipe now comes from the right.
    SetUpRedToBlue(*t, SIZE { 64, 8 }, SIZE { 64, 8 });
    ASSERT_EQ(t->Step(64), S_OK);
    EXPECT_EQ(OutputPixel(*t, 63, 4), kBlue);
    EXPECT_EQ(OutputPixel(*t, 1, 4), kRed);

    ComPtr<IPropertySet> back = SavedSettings(*t);
    BOOL reverse = FALSE;
    DWORD border = 0;
    double x = 0, y = 1;
    CString label;
    EXPECT_TRUE(back->TryGetBoolByName("reverse", &reverse));
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(back->TryGetUInt32ByName("border", &border));
    EXPECT_EQ(border, RGB(10, 20, 30));
    EXPECT_TRUE(back->TryGetDoubleByName("origin.x", &x));
    EXPECT_TRUE(back->TryGetDoubleByName("origin.y", &y));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_TRUE(back->TryGetStringByName("label", label));
    EXPECT_STREQ(label, "kept");
    EXPECT_FALSE(back->TryGetDoubleByName("position", &x)) << "the progress is the show's";
    EXPECT_FALSE(back->TryGetDoubleByName("nonsense", &x));

    // A stream that holds no property set is refused and changes nothing.
    ComPtr<IStream> junk = NewStream();
    junk->Write("junk", 4, nullptr);
    Rewind(junk.Get());
    EXPECT_TRUE(FAILED(settings->LoadSettings(junk.Get())));
}

TEST_F(DxTransitions, APluginThatThrowsFailsTheStepNotTheShow)
{
    ComPtr<IDxTransition> t = MakeTransition("test wipe");
    ASSERT_TRUE(t);
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    set->SetStringByName("label", "throw", -1);
    ASSERT_EQ(GiveSettings(*t, *set), S_OK);
    SetUpRedToBlue(*t, SIZE { 16, 16 }, SIZE { 16, 16 });
    EXPECT_EQ(t->Step(10), E_FAIL);
}

TEST_F(DxTransitions, ThePropertyDialogShowsEveryParameterAndKeepsWhatOkConfirms)
{
    ComPtr<IDxTransition> t = MakeTransition("test wipe");
    ASSERT_TRUE(t);
    bool seen = false;
    automation::PushDialogResponder([&](HWND dialog) {
        seen = true;
        EXPECT_EQ(automation::WindowText(dialog), "test wipe Properties");
        // The progress ("position") is not offered; the rest are, one row each.
        EXPECT_EQ(automation::FindWindowByText(dialog, "position:"), nullptr);
        HWND reverse = automation::FindWindowByText(dialog, "reverse");
        ASSERT_NE(reverse, nullptr);
        EXPECT_EQ(automation::CheckState(reverse), BST_UNCHECKED);
        automation::Click(reverse);
        ASSERT_NE(automation::FindWindowByText(dialog, "border:"), nullptr);
        HWND label = automation::FindWindowByText(dialog, "plain");
        ASSERT_NE(label, nullptr);
        automation::SetText(label, "edited");
        HWND originX = automation::FindWindowByText(dialog, "0.250");
        ASSERT_NE(originX, nullptr);
        automation::SetText(originX, "5"); // beyond the range: clamped
        // A number has an edit and a slider that moves it.
        HWND softness = automation::FindWindowByText(dialog, "0.500");
        ASSERT_NE(softness, nullptr);
        HWND slider = automation::FindWindowByClass(TRACKBAR_CLASS, dialog);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(SendMessage(slider, TBM_GETPOS, 0, 0), 500);
        SendMessage(slider, TBM_SETPOS, TRUE, 750);
        SendMessage(dialog, WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(slider));
        EXPECT_EQ(automation::WindowText(softness), "0.750");
        EXPECT_TRUE(SaveLook(dialog, "frei0r_properties.png"));
        automation::Click(automation::FindWindowByText(dialog, "OK"));
    });
    EXPECT_EQ(t->ShowPropertyPages(nullptr), S_OK);
    EXPECT_TRUE(seen);

    ComPtr<IPropertySet> back = SavedSettings(*t);
    BOOL reverse = FALSE;
    double x = 0;
    CString label;
    EXPECT_TRUE(back->TryGetBoolByName("reverse", &reverse));
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(back->TryGetStringByName("label", label));
    EXPECT_STREQ(label, "edited");
    EXPECT_TRUE(back->TryGetDoubleByName("origin.x", &x));
    EXPECT_EQ(x, 1.0);
    EXPECT_TRUE(back->TryGetDoubleByName("softness", &x));
    EXPECT_EQ(x, 0.75);

    // Cancel keeps what was there.
    automation::PushDialogResponder([&](HWND dialog) {
        automation::Click(automation::FindWindowByText(dialog, "reverse"));
        automation::Click(automation::FindWindowByText(dialog, "Cancel"));
    });
    EXPECT_EQ(t->ShowPropertyPages(nullptr), S_OK);
    EXPECT_TRUE(SavedSettings(*t)->TryGetBoolByName("reverse", &reverse));
    EXPECT_TRUE(reverse);
}

TEST(DxTransitionsInstalled, TheMachinesPluginsStepFromTheFirstPictureToTheSecond)
{
    unsetenv("FREI0R_PATH");
    std::vector<TransitionSetting> records;
    ASSERT_EQ(MakeCatalog()->Enumerate(0, &records), S_OK);
    if (records.empty())
        GTEST_SKIP() << "no two-input frei0r plug-in is installed";
    for (const TransitionSetting& record : records) {
        ComPtr<IDxTransition> t;
        ASSERT_EQ(MakeCatalog()->CreateTransition(&record, t.GetAddressOf()), S_OK);
        CString name;
        ASSERT_EQ(t->GetInfo(nullptr, &name, nullptr), S_OK);
        SetUpRedToBlue(*t, SIZE { 61, 45 }, SIZE { 61, 45 }); // odd: padded for the plug-in
        ASSERT_EQ(t->Step(0), S_OK) << name;
        const COLORREF start = OutputPixel(*t, 30, 22);
        ASSERT_EQ(t->Step(255), S_OK) << name;
        const COLORREF end = OutputPixel(*t, 30, 22);
        EXPECT_NE(start, end) << name;
        EXPECT_GT(GetRValue(start), 200) << name;
        EXPECT_GT(GetBValue(end), 200) << name;

        // Its parameters dialog, where it has one, opens and Cancel leaves it.
        DWORD capabilities = 0;
        t->GetInfo(nullptr, nullptr, &capabilities);
        if (!(capabilities & 1))
            continue;
        bool shown = false;
        automation::PushDialogResponder([&](HWND dialog) {
            shown = true;
            EXPECT_TRUE(SaveLook(dialog, "frei0r_" + std::string(name) + ".png"));
            automation::Click(automation::FindWindowByText(dialog, "Cancel"));
        });
        EXPECT_EQ(t->ShowPropertyPages(nullptr), S_OK) << name;
        EXPECT_TRUE(shown) << name;
    }
}

namespace {

// Noise of 0x00RRGGBB pixels, different for each seed.
std::vector<std::uint32_t> NoiseRows(LONG w, LONG h, std::uint32_t seed)
{
    std::vector<std::uint32_t> rows;
    for (LONG i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        rows.push_back(seed >> 8);
    }
    return rows;
}

// The steps of plugin at every progress in 255ths over two noise pictures, at a size it takes
// as it is (rows read where they are) and at one it is padded to.
std::vector<std::vector<std::uint32_t>> NoiseSteps(
    const std::shared_ptr<const Frei0rPlugin>& plugin, LONG w, LONG h)
{
    std::vector<std::vector<std::uint32_t>> steps;
    std::unique_ptr<Frei0rInstance> instance = Frei0rInstance::Create(plugin, w, h);
    if (!instance) {
        ADD_FAILURE() << plugin->name << ": no instance";
        return steps;
    }
    const std::vector<std::uint32_t> a = NoiseRows(w, h, 1), b = NoiseRows(w, h, 2);
    instance->SetInput(0, a.data(), w, h, w);
    instance->SetInput(1, b.data(), w, h, w);
    std::vector<Frei0rValue> defaults;
    for (const Frei0rParam& p : plugin->params)
        defaults.push_back(p.defaultValue);
    for (int step = 0; step <= 255; step += 15) {
        std::vector<std::uint32_t> out(static_cast<size_t>(w * h));
        EXPECT_TRUE(
            instance->Run(Frei0rStepProgress(static_cast<BYTE>(step)), defaults, out.data(), w));
        steps.push_back(std::move(out));
    }
    return steps;
}

} // namespace

// A plug-in whose only parameter is its progress and that steps our pixels as it steps its
// own byte order is given our rows where they are and writes ours, with no conversion; one
// that steps only its own byte order (the tint flips its red, which is our blue), and one a
// person sets parameters of, are given converted rows. Either way the steps are the ones the
// converted rows give.
TEST_F(DxTransitions, APluginThatStepsOurOwnPixelsIsGivenThemWithoutConversion)
{
    const std::string tint = glimmora::test::Frei0rTestPluginFolder() + "-tint";
    UsePluginFolders(glimmora::test::Frei0rTestPluginFolder() + ":" + tint);
    std::vector<std::shared_ptr<const Frei0rPlugin>> plugins = ListFrei0rTransitions({});
    const auto named = [&](const std::string& name) {
        const auto it = std::find_if(
            plugins.begin(), plugins.end(), [&](const auto& p) { return p->name == name; });
        return it == plugins.end() ? nullptr : *it;
    };
    struct Case {
        const char* name;
        const char* file;
        bool own;
    };
    const Case kCases[] = { { "test time", "/time.so", true },
        { "test tint", "-tint/tint.so", false }, { "test wipe", "/wipe.so", false } };
    constexpr LONG kW = 16, kH = 8;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const Frei0rPlugin> plugin = named(c.name);
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->ownPixels, c.own);
        auto converted = std::make_shared<Frei0rPlugin>(*plugin);
        converted->ownPixels = false;
        for (const SIZE size : { SIZE { kW, kH }, SIZE { 13, 5 } })
            EXPECT_EQ(NoiseSteps(plugin, size.cx, size.cy), NoiseSteps(converted, size.cx, size.cy))
                << size.cx;

        // What the plug-in was handed: our rows themselves, or its own copy of them.
        HMODULE library = LoadLibrary((glimmora::test::Frei0rTestPluginFolder() + c.file).c_str());
        ASSERT_NE(library, nullptr);
        auto* lastIn = reinterpret_cast<std::atomic<const void*>*>(
            GetProcAddress(library, "test_plugin_last_in1"));
        auto* lastOut = reinterpret_cast<std::atomic<const void*>*>(
            GetProcAddress(library, "test_plugin_last_out"));
        ASSERT_TRUE(lastIn && lastOut);
        std::unique_ptr<Frei0rInstance> instance = Frei0rInstance::Create(plugin, kW, kH);
        ASSERT_TRUE(instance);
        const std::vector<std::uint32_t> a = NoiseRows(kW, kH, 3), b = NoiseRows(kW, kH, 4);
        instance->SetInput(0, a.data(), kW, kH, kW);
        instance->SetInput(1, b.data(), kW, kH, kW);
        std::vector<std::uint32_t> out(static_cast<size_t>(kW * kH));
        std::vector<Frei0rValue> defaults;
        for (const Frei0rParam& p : plugin->params)
            defaults.push_back(p.defaultValue);
        ASSERT_TRUE(instance->Run(0.0, defaults, out.data(), kW));
        EXPECT_EQ(lastIn->load() == a.data(), c.own);
        EXPECT_EQ(lastOut->load(), out.data()) << "the output is written where it goes";
        FreeLibrary(library);
    }
}

// Each of the machine's plug-ins given our pixels as they are steps them as it steps the
// converted ones, at a size taken as it is and at one padded.
TEST(DxTransitionsInstalled, TheMachinesPluginsGivenOurOwnPixelsStepAsGivenConvertedOnes)
{
    unsetenv("FREI0R_PATH");
    const std::vector<std::shared_ptr<const Frei0rPlugin>> plugins = ListFrei0rTransitions({});
    if (plugins.empty())
        GTEST_SKIP() << "no two-input frei0r plug-in is installed";
    std::string own;
    for (const std::shared_ptr<const Frei0rPlugin>& plugin : plugins) {
        if (!plugin->ownPixels)
            continue;
        SCOPED_TRACE(plugin->name);
        own += plugin->name + " ";
        auto converted = std::make_shared<Frei0rPlugin>(*plugin);
        converted->ownPixels = false;
        for (const SIZE size : { SIZE { 64, 48 }, SIZE { 61, 45 } })
            EXPECT_EQ(NoiseSteps(plugin, size.cx, size.cy), NoiseSteps(converted, size.cx, size.cy))
                << size.cx;
    }
    RecordProperty("own_pixels", own);
}
