// tests/slideshow/presentation_test.cpp
//
// The presentation as a person starts it: a folder's grid window gets its Slideshow command
// (WM_COMMAND to the frame, as the menu sends it), the show comes up over the screen and
// plays the grid's pictures; the keys and the pad's buttons move through it, the profile's
// end action closes it or keeps it on its last slide, and a picture that cannot be decoded
// is passed over.
#include "slideshow/model/effect_files.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/presentation/present_frame.h"
#include "slideshow/presentation/presentation_services.h"
#include "slideshow/presentation/slide_painter.h"
#include "slideshow/presentation/slideshow_player.h"

#include "core/color_pairs.h"
#include "core/frame/ui_threads.h"
#include "imagefile/image_file_services.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "player/engine/transitions.h"

#include "platform/afx/doc_template.h"

#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "platform/ole/hglobal_stream.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/property_set.h"
#include "slideshow/model/frei0r_plugins.h"

#include "tests/core/master_test_support.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr COLORREF kColours[]
    = { RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200), RGB(230, 190, 40) };

void MakePhotos(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, kColours[i % 4]);
        char name[64];
        std::snprintf(name, sizeof name, "/photo %02d.jpg", i);
        ASSERT_EQ(KitSaveFile((folder + name).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// The grid window of a folder, once it lists rows pictures.
HWND OpenFolder(MasterOnTestThread& app, const std::string& folder, int rows)
{
    const size_t before = app.Frames().size();
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    HWND grid = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = grid ? automation::FindWindowByControlId(grid, AFX_IDW_PANE_FIRST) : nullptr)
        grid = inner;
    if (!app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == rows; }))
        return nullptr;
    return frame;
}

// The pad's information line ("photo 01.jpg  (2 of 4)").
std::string PadText()
{
    HWND show = CPresentFrame::GetActiveWindow();
    HWND info = show ? automation::FindWindowByControlId(show, IDC_PAD_INFO) : nullptr;
    return info ? automation::WindowText(info) : std::string();
}

bool PadShows(const std::string& text)
{
    return PadText().find(text) != std::string::npos;
}

bool Near(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) < 30 && std::abs(GetGValue(a) - GetGValue(b)) < 30
        && std::abs(GetBValue(a) - GetBValue(b)) < 30;
}

// The colour at the centre of the show's window, as it is on screen.
COLORREF CentreColour(const std::string& png)
{
    HWND show = CPresentFrame::GetActiveWindow();
    if (!show || !automation::SaveWindowPng(show, png))
        return CLR_INVALID;
    KitBitmap picture {};
    if (KitLoadBitmap(png.c_str(), &picture, 24, KIT_ORDER_BGR) != KIT_SUCCESS)
        return CLR_INVALID;
    const COLORREF colour = KitGetPixelColor(&picture, picture.Height / 2, picture.Width / 2);
    KitFreeBitmap(&picture);
    return colour;
}

// The show's centre is near colour; looked at no more often than every quarter second, as
// saving the whole screen costs more than a pump's wake-up.
bool CentreShows(COLORREF colour)
{
    static auto last = std::chrono::steady_clock::time_point {};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(250))
        return false;
    last = now;
    return Near(CentreColour(HomePath("s.png")), colour);
}

void Key(UINT key)
{
    PostMessage(CPresentFrame::GetActiveWindow(), WM_KEYDOWN, key, 0);
}

// The profile's image effect becomes the plug-in transition of that id alone, in big steps.
void UseTransformEffect(CSlideShowProfile& profile, const CLSID& id, const EffectParams& params)
{
    CEffectSet& effect = profile.settings.imageEffect;
    EffectKey key;
    key.kind = kEffectKindTransform;
    key.setting.SetClsid(id);
    effect.SetEffectParams(key, params, 1);
    effect.grain = 32;
    effect.delay = 0;
    effect.deck.clear();
    effect.deckExhausted = FALSE;
    profile.settings.showEffects = 1;
}

// The profile's image effect becomes the first transition of the player's catalogue, in big
// steps.
bool UseCatalogueTransition(CSlideShowProfile& profile)
{
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    if (list.empty())
        return false;
    UseTransformEffect(profile, list[0].clsid, EffectParams());
    return true;
}

// The library's start as the tests see it: the grid's picture types, the presentation hooks
// and a default profile the test sets; all put back afterwards.
class Presentation : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMosaicWindowKinds();
        LoadImageFileSettings();
        InstallPresentationHooks(nullptr);
        m_saved = SlideShowDefaultProfile;
        SlideShowDefaultProfile.playMusic = 0;
        SlideShowDefaultProfile.playItemSounds = 0;
        SlideShowDefaultProfile.sequentialOrder = 1;
        SlideShowDefaultProfile.loop = 0;
    }
    void TearDown() override
    {
        SlideShowDefaultProfile = m_saved;
        SetMosaicPresentationHooks(nullptr);
        SetImagePresentationHooks(nullptr);
        UnloadImageFileSettings();
    }
    CSlideShowProfile m_saved { FALSE };
};

TEST_F(Presentation, AGridsSlideshowPlaysItsPicturesAndTheKeysMoveThroughThem)
{
    // Slides wait for the hand: a long delay, so every step here is a key's.
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Harbour");
    MakePhotos(folder, 4);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 4);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 4)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([] { return CentreShows(kColours[0]); }))
        << "the first picture fills the middle of the screen";

    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 01.jpg  (2 of 4)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[1]); }));
    Key(VK_SPACE);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (3 of 4)"); })) << PadText();
    // Back pauses the show; Pause runs it again and moves on at once.
    Key(VK_LEFT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 01.jpg  (2 of 4)  paused"); }))
        << PadText();
    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_PAUSE, 0);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (3 of 4)"); })) << PadText();
    EXPECT_FALSE(PadShows("paused"));
    // A second show is refused while one runs.
    CPtrArray none;
    EXPECT_FALSE(CPresentFrame::StartShow(nullptr, FALSE, none, nullptr, nullptr, 0, nullptr));

    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(IsWindow(frame)) << "the grid stays";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, FullScreenBrowsesTheGridAndHandsBackTheRowShownLast)
{
    const std::string folder = HomePath("Browse");
    MakePhotos(folder, 4);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 4);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 4)"); })) << PadText();
    // No timer moves it: only the hand.
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 01.jpg  (2 of 4)"); })) << PadText();
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (3 of 4)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[2]); }));
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    HWND grid = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = grid ? automation::FindWindowByControlId(grid, AFX_IDW_PANE_FIRST) : nullptr)
        grid = inner;
    EXPECT_TRUE(app.PumpUntil([&] {
        return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == 2;
    })) << "the row shown last has the focus";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, TheEndActionClosesTheShowOrKeepsItOnItsLastSlide)
{
    const std::string folder = HomePath("Boats");
    MakePhotos(folder, 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    // Played by the timer to its end, the show closes itself.
    SlideShowDefaultProfile.delayMs = 30;
    SlideShowDefaultProfile.settings.stayAfterFinish = 0;
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() != nullptr; }));
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));

    // Told to stay, it waits paused on the last slide until the user closes it.
    SlideShowDefaultProfile.settings.stayAfterFinish = 1;
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (3 of 3)  paused"); }))
        << PadText();
    // Begin starts it over.
    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_BEGIN, 0);
    Key(VK_PAUSE);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("(3 of 3)  paused"); })) << PadText();
    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_EXIT, 0);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, ASlideComesOnWithTheTransitionOfThePlayerProgram)
{
    SlideShowDefaultProfile.delayMs = 60000;
    ASSERT_TRUE(UseCatalogueTransition(SlideShowDefaultProfile));
    // With the caption over the lower part of the slide.
    SlideShowDefaultProfile.settings.showCaptions = 1;
    SlideShowDefaultProfile.settings.captionText = "<Name>";
    const std::string folder = HomePath("Fades");
    MakePhotos(folder, 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([] { return CentreShows(kColours[0]); }));
    for (int i = 1; i < 3; ++i) {
        Key(VK_RIGHT);
        const std::string line = "photo 0" + std::to_string(i) + ".jpg  (" + std::to_string(i + 1);
        EXPECT_TRUE(app.PumpUntil([&] { return PadShows(line); })) << PadText();
        EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[i]); }))
            << "the transition ends on the new picture";
    }
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The profile's image effect becomes an installed transition (the tests' frei0r wipe, its
// saved settings making it run from the right), in big steps.
void UseInstalledTransition(CSlideShowProfile& profile, const std::string& pluginFolders)
{
    setenv("FREI0R_PATH", pluginFolders.c_str(), 1);
    EffectParams params;
    ComPtr<IPropertySet> settings;
    ASSERT_EQ(CreatePropertySet(settings.GetAddressOf()), S_OK);
    settings->SetBoolByName("reverse", TRUE);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, params.stream.GetAddressOf()), S_OK);
    ASSERT_EQ(settings->Save(params.stream.Get()), S_OK);
    UseTransformEffect(profile, Frei0rPluginId("test wipe"), params);
}

// A slide comes on through an installed transition where the plug-in is there, and plainly
// (the built-in path) where it is not: the show goes on either way.
TEST_F(Presentation, ASlideComesOnWithAnInstalledTransitionOrPlainlyWithoutIt)
{
    const std::string empty = HomePath("no-plugins");
    std::filesystem::create_directories(empty);
    struct Case {
        std::string folders;
        bool stepped; // by the plug-in
    };
    const Case kCases[] = { { glimmora::test::Frei0rTestPluginFolder(), true }, { empty, false } };
    // Held here, the wipe stays loaded between transitions and counts every step it draws.
    HMODULE wipe = LoadLibrary((glimmora::test::Frei0rTestPluginFolder() + "/wipe.so").c_str());
    ASSERT_NE(wipe, nullptr);
    auto* updates
        = reinterpret_cast<std::atomic<int>*>(GetProcAddress(wipe, "test_plugin_updates"));
    ASSERT_NE(updates, nullptr);
    const std::string photos = HomePath("Wipes");
    MakePhotos(photos, 2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folders);
        SlideShowDefaultProfile.delayMs = 60000;
        UseInstalledTransition(SlideShowDefaultProfile, c.folders);
        updates->store(0);
        MasterOnTestThread app;
        const HWND frame = OpenFolder(app, photos, 2);
        ASSERT_NE(frame, nullptr);
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return PadShows("(1 of 2)"); })) << PadText();
        Key(VK_RIGHT);
        ASSERT_TRUE(app.PumpUntil([] { return PadShows("(2 of 2)"); })) << PadText();
        EXPECT_TRUE(app.PumpUntil([] { return CentreShows(kColours[1]); }))
            << "the slide ends on the new picture";
        // 0, 32, ..., 224 and the last step at 255 for each slide.
        if (c.stepped)
            EXPECT_GE(updates->load(), 9);
        else
            EXPECT_EQ(updates->load(), 0);
        Key(VK_ESCAPE);
        EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    FreeLibrary(wipe);
    unsetenv("FREI0R_PATH");
}

// How many pixels of the show's window, as it is on screen, are near colour.
int CountShown(COLORREF colour, const std::string& png)
{
    HWND show = CPresentFrame::GetActiveWindow();
    if (!show || !automation::SaveWindowPng(show, png))
        return -1;
    KitBitmap picture {};
    if (KitLoadBitmap(png.c_str(), &picture, 24, KIT_ORDER_BGR) != KIT_SUCCESS)
        return -1;
    int count = 0;
    for (LONG y = 0; y < picture.Height; y += 2)
        for (LONG x = 0; x < picture.Width; x += 2)
            count += Near(KitGetPixelColor(&picture, y, x), colour);
    KitFreeBitmap(&picture);
    return count;
}

// The title chosen in the setup is written over the slide: its text in the colours of the
// text pair the show deals (not the colour last stored), over the picture.
TEST_F(Presentation, TheTitleIsWrittenOverTheSlideInTheDealtColours)
{
    constexpr COLORREF kYellow = RGB(255, 255, 0);
    ColorPairList* texts = GetColorPairList(5);
    ASSERT_NE(texts, nullptr);
    const ColorPairList savedPairs = *texts;
    texts->push_back(ColorPair { kYellow, RGB(0, 0, 0), 4242, 1 });
    SlideShowDefaultProfile.delayMs = 60000;
    SlideShowDefaultProfile.settings.showEffects = 0;
    SlideShowDefaultProfile.settings.showTitle = 1;
    CTextBlock& title = SlideShowDefaultProfile.settings.title;
    title.text = "HARBOUR";
    title.textSource = 0;
    title.textColor = RGB(0, 255, 0);
    title.textPairIds = { 4242 };
    title.textStyleChoices = { { 0, 1 }, { 5, 0 } };
    title.backChoices = { { 0, 1 }, { 2, 0 } };
    title.font.lf.lfHeight = -60;
    title.font.lf.lfWeight = FW_BOLD;
    std::strcpy(title.font.lf.lfFaceName, "Sans");
    title.occupyPercent = 100;
    title.hAlignFlags = 16;
    title.vAlignFlags = 256;
    const std::string folder = HomePath("Titled");
    MakePhotos(folder, 1);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 1);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 1)"); })) << PadText();
    const char* keep = getenv("GLIMMORA_KEEP_TITLE_PNG");
    const std::string png = keep ? std::string(keep) + "/title_show.png" : HomePath("t.png");
    EXPECT_TRUE(app.PumpUntil([&] { return CountShown(kYellow, png) > 200; }))
        << "the title in the dealt text colour";
    EXPECT_EQ(CountShown(RGB(0, 255, 0), png), 0) << "not in the colour stored last";
    EXPECT_TRUE(CentreShows(kColours[0]) || CountShown(kColours[0], png) > 1000)
        << "over the picture";
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    *texts = savedPairs;
}

// The profile's transition fill becomes the one pattern style in the colours of a pair of
// its own, brought on by the kit's wipe of the given timing; its shape a rectangle over the
// middle half of the slide, solid in the first colour of a fill pair of its own, with a
// bevelled frame and a shadow.
void UseFillAndShape(CSlideShowProfile& profile, DWORD fillStyle, COLORREF fill, COLORREF shape,
    DWORD grain, DWORD delay)
{
    GetColorPairList(1)->push_back(ColorPair { fill, RGB(0, 0, 0), 4343, 1 });
    GetColorPairList(2)->push_back(ColorPair { shape, RGB(0, 0, 0), 4344, 1 });
    CSlideShowSettings& s = profile.settings;
    s.showTransitions = 1;
    s.transition.fillChoices = { { fillStyle, 1 } };
    s.transition.pairIds = { 4343 };
    s.transition.effect.SetEffectParams(EffectKey::Kit(2000), EffectParams {}, 1);
    // The wipe's timing, in the effect files a show takes its effects' parameters from.
    for (const DWORD kind : { kEffectKindKit, kEffectKindTransform }) {
        EffectTable table;
        auto entry = std::make_unique<EffectEntry>();
        entry->key = EffectKey::Kit(2000);
        entry->grain = grain;
        entry->delay = delay;
        table.Add(std::move(entry));
        ASSERT_TRUE(SaveEffectSetFile(table, kind));
    }
    s.showShapes = 1;
    s.shapes.shapeChoices = { { 2000, 1 } };
    s.shapes.backChoices = { { 1, 1 } };
    s.shapes.fillChoices = { { 0, 1 } };
    s.shapes.borderChoices = { { 1, 1 } };
    s.shapes.fillPairIds = { 4344 };
    s.shapes.occupyPercent = 50;
    s.shapes.border3DOuter = Border3DPart { 2, RGB(255, 255, 255), RGB(60, 60, 60), 4 };
}

// Between two slides the screen shows the transition's fill, brought on by its own effect,
// before the next picture comes on by the image effect; the shape is part of every slide.
TEST(SlideshowPlayerDecorations, TheFillComesBetweenTheSlidesAndTheShapeOverEach)
{
    constexpr COLORREF kFill = RGB(250, 0, 250), kShape = RGB(255, 255, 0);
    const ColorPairList saved1 = *GetColorPairList(1), saved2 = *GetColorPairList(2);
    const std::string folder = HomePath("Decorated");
    MakePhotos(folder, 2);
    CSlideShowProfile profile(FALSE);
    profile.playMusic = 0;
    profile.playItemSounds = 0;
    UseFillAndShape(profile, 0, kFill, kShape, 64, 0);
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), EffectParams {}, 1);
    profile.settings.showEffects = 1;
    CPtrArray items;
    for (int i = 0; i < 2; ++i) {
        auto* item = new CImageItem;
        item->m_path = (folder + "/photo 0" + std::to_string(i) + ".jpg").c_str();
        items.Add(item);
    }
    CSlideShowPlayer player;
    player.Init(nullptr, items, nullptr, &profile, 0, nullptr);
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        static_cast<CImageItem*>(items[i])->Release();
    player.Start();
    CSlidePainter painter(player);
    CSlideSurface screen;
    ASSERT_TRUE(screen.Create(400, 300));
    const RECT all { 0, 0, 400, 300 };
    // What the screen shows between the effects' steps: the fill's colour, seen at the right
    // edge while the wipes go from left to right.
    int fillSeen = 0;
    const EffectStatus look = [&] {
        fillSeen += screen.Pixel(398, 150) == ((GetRValue(kFill) << 16) | GetBValue(kFill));
        return 1;
    };
    for (int slide = 0; slide < 2; ++slide) {
        SCOPED_TRACE(slide);
        fillSeen = 0;
        EXPECT_TRUE(painter.PaintSlide(screen.GetDC(), all, look));
        EXPECT_TRUE(painter.GetFillShown());
        EXPECT_GT(fillSeen, 0) << "the fill was on screen between the slides";
        // The slide ends on its picture with the shape over the middle.
        EXPECT_TRUE(Near(RGB(screen.Pixel(200, 150) >> 16, (screen.Pixel(200, 150) >> 8) & 0xFF,
                             screen.Pixel(200, 150) & 0xFF),
            kShape));
        const DWORD picture = screen.Pixel(60, 150);
        EXPECT_TRUE(
            Near(RGB(picture >> 16, (picture >> 8) & 0xFF, picture & 0xFF), kColours[slide]));
        if (slide == 0)
            player.ShowNext();
    }

    // Without the profile's switches neither the fill nor the shape comes.
    player.GetProfile().settings.showTransitions = 0;
    player.GetProfile().settings.showShapes = 0;
    player.ShowPrevious();
    fillSeen = 0;
    painter.PaintSlide(screen.GetDC(), all, look);
    EXPECT_FALSE(painter.GetFillShown());
    EXPECT_EQ(fillSeen, 0);
    const DWORD middle = screen.Pixel(200, 150);
    EXPECT_FALSE(Near(RGB(middle >> 16, (middle >> 8) & 0xFF, middle & 0xFF), kShape));
    player.Stop(TRUE);
    *GetColorPairList(1) = saved1;
    *GetColorPairList(2) = saved2;
}

// The way in: a grid's Slideshow command plays the show with the profile's shape over every
// slide and its fill between them. With GLIMMORA_SHOW_ON_X11 set (and DISPLAY naming a
// screen) the show plays on that screen in slow steps, for a person or a screenshot to look
// at the change mid-way.
TEST_F(Presentation, AGridsSlideshowDrawsTheShapeAndTheFill)
{
    constexpr COLORREF kFill = RGB(250, 0, 250), kShape = RGB(255, 255, 0);
    const bool onScreen = getenv("GLIMMORA_SHOW_ON_X11") != nullptr;
    if (onScreen)
        setenv("GLIMMORA_DISPLAY", "x11", 1);
    const ColorPairList saved1 = *GetColorPairList(1), saved2 = *GetColorPairList(2);
    SlideShowDefaultProfile.delayMs = 60000;
    UseFillAndShape(SlideShowDefaultProfile, onScreen ? 1000 : 0, kFill, kShape, onScreen ? 8 : 64,
        onScreen ? 40 : 0);
    if (onScreen) {
        SlideShowDefaultProfile.settings.transition.gradientChoices = { { 4000, 1 } };
        SlideShowDefaultProfile.settings.shapes.shapeChoices = { { 9001, 1 } };
        SlideShowDefaultProfile.settings.shapes.fillChoices = { { 7, 1 } };
    }
    SlideShowDefaultProfile.settings.showEffects = 0;
    const std::string folder = HomePath("Shaped");
    MakePhotos(folder, 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    const std::string png = HomePath("shape.png");
    if (!onScreen)
        EXPECT_TRUE(app.PumpUntil([&] { return CountShown(kShape, png) > 1000; }))
            << "the shape over the slide";
    for (int i = 1; i < 3; ++i) {
        Key(VK_RIGHT);
        const std::string line = "(" + std::to_string(i + 1) + " of 3)";
        EXPECT_TRUE(app.PumpUntil([&] { return PadShows(line); })) << PadText();
        if (onScreen)
            app.PumpUntil([] { return false; }, 4000);
    }
    if (!onScreen)
        EXPECT_TRUE(app.PumpUntil([&] { return CountShown(kShape, png) > 1000; }));
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    *GetColorPairList(1) = saved1;
    *GetColorPairList(2) = saved2;
}

TEST_F(Presentation, APictureThatCannotBeDecodedIsPassedOver)
{
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Damaged");
    MakePhotos(folder, 4);
    {
        std::ofstream damaged(folder + "/photo 01.jpg", std::ios::binary | std::ios::trunc);
        damaged << std::string("\xFF\xD8\xFF\xE0 not a picture after all", 28);
    }
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 4);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 4)"); })) << PadText();
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (3 of 4)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[2]); }));
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, TheImageWindowsFullScreenAndSlideshowShowItsPicture)
{
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Single");
    MakePhotos(folder, 3);
    MasterOnTestThread app;
    CSingleDocTemplate documents(
        6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
    const std::string path = folder + "/photo 02.jpg";
    CDocument* doc = documents.OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    const HWND frame = view->GetParentFrame()->m_hWnd;

    // Once the picture is loaded the commands start the presentation, as the menu would.
    for (const UINT id : { ID_VIEW_FULL_SCREEN, ID_VIEW_SLIDESHOW }) {
        EXPECT_TRUE(app.PumpUntil([&] {
            SendMessage(frame, WM_COMMAND, id, 0);
            return CPresentFrame::GetActiveWindow() != nullptr;
        })) << id;
        EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (1 of 1)"); }))
            << id << ": " << PadText();
        EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[2]); }));
        Key(VK_ESCAPE);
        EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    DestroyWindow(frame);
    app.PumpUntil([] { return false; }, 50);
}

// Every file of a show is refused alike when it is no picture: the player never opens what
// is not a regular file (a pipe would hold the reader for ever).
TEST(SlideBitmaps, OnlyRegularFilesThatDecodeAreLoaded)
{
    const std::string folder = HomePath("Sources");
    MakePhotos(folder, 1);
    const std::string pipe = folder + "/pipe.jpg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(folder + "/folder.jpg");
    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = { { folder + "/photo 00.jpg", true }, { pipe, false },
        { folder + "/folder.jpg", false }, { folder + "/none.jpg", false }, { "", false } };
    for (const Case& c : cases) {
        KitBitmap bitmap {};
        EXPECT_EQ(LoadSlideBitmap(c.path.c_str(), &bitmap) != FALSE, c.loads) << c.path;
        EXPECT_EQ(bitmap.Allocated != FALSE, c.loads) << c.path;
        KitFreeBitmap(&bitmap);
    }
}

// The player deals the profile's checked effects with the parameters that the setup's
// effects page keeps in "effects.dat", which a copied profile does not carry.
// An item with settings of its own: where a part says so, the slide takes the item's delay,
// background, title and image effect, or leaves the title or effect out; an item without
// them, or whose parts do not say so, takes the profile's.
TEST(SlideshowPlayerItems, TheItemsOwnSettingsOverrideTheProfileWhereTheySaySo)
{
    const std::string folder = HomePath("Own");
    MakePhotos(folder, 1);
    CSlideShowProfile profile(FALSE);
    profile.delayMs = 7000;
    profile.backgroundColor = RGB(0, 0, 0);
    profile.settings.showTitle = 1;
    profile.settings.title.text = "SHOW";
    profile.settings.imageEffect.key = EffectKey::Kit(2000);

    struct Case {
        const char* what;
        std::function<void(CSlideShowProfile&)> own; // null: the item has none
        DWORD delay;
        COLORREF background;
        const char* title; // null: no title on the slide
        bool effect;
    };
    const Case kCases[] = {
        { "no own settings", nullptr, 7000, RGB(0, 0, 0), "SHOW", true },
        { "parts that follow the show", [](CSlideShowProfile&) {}, 7000, RGB(0, 0, 0), "SHOW",
            true },
        { "own delay and background",
            [](CSlideShowProfile& own) {
                own.settings.itemUsePreferred = 1;
                own.settings.itemDelayMs = 2000;
                own.settings.itemBackgroundColor = RGB(0, 0, 200);
            },
            2000, RGB(0, 0, 200), "SHOW", true },
        { "own title",
            [](CSlideShowProfile& own) {
                own.settings.title.itemUseOwn = TRUE;
                own.settings.title.text = "ITEM";
            },
            7000, RGB(0, 0, 0), "ITEM", true },
        { "title and effect switched off",
            [](CSlideShowProfile& own) {
                own.settings.title.itemUseOwn = TRUE;
                own.settings.title.itemEnabled = FALSE;
                own.settings.imageEffect.itemUseOwn = TRUE;
                own.settings.imageEffect.itemEnabled = FALSE;
            },
            7000, RGB(0, 0, 0), nullptr, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto* item = new CImageItem;
        item->m_path = (folder + "/photo 00.jpg").c_str();
        if (c.own) {
            CSlideShowProfile own(FALSE);
            c.own(own);
            item->m_ownSlideShow = 1;
            item->m_slideShow.bytes
                = slideshow_forms::StoreToBytes([&](CArchive& ar) { own.SerializeItemPart(ar); });
        }
        CPtrArray items;
        items.Add(item);
        CSlideShowPlayer player;
        player.Init(nullptr, items, nullptr, &profile, 0, nullptr);
        item->Release();
        player.Start();
        ASSERT_EQ(player.GetCurrentItem(), item);
        EXPECT_EQ(player.GetItemSettings() != nullptr, static_cast<bool>(c.own));
        EXPECT_EQ(player.GetSlideDelay(), c.delay);
        EXPECT_EQ(player.GetSlideBackground(), c.background);
        const CTextBlock* title = player.GetSlideTitle();
        EXPECT_EQ(title != nullptr, c.title != nullptr);
        if (title && c.title)
            EXPECT_EQ(std::string(player.GetTitleText()), c.title);
        EXPECT_EQ(player.GetSlideEffect() != nullptr, c.effect);

        // The composed slide has the item's background around the picture.
        CSlidePainter painter(player);
        CSlideSurface screen;
        ASSERT_TRUE(screen.Create(400, 300));
        painter.PaintSlide(screen.GetDC(), RECT { 0, 0, 400, 300 }, [] { return 1; });
        const DWORD corner = painter.GetComposed().Pixel(2, 2);
        EXPECT_EQ(corner,
            static_cast<DWORD>((GetRValue(c.background) << 16) | (GetGValue(c.background) << 8)
                | GetBValue(c.background)));
        player.Stop(TRUE);
    }
}

TEST(SlideshowPlayerEffects, TheCheckedEffectComesWithTheParametersOfTheEffectFile)
{
    EffectTable table;
    auto entry = std::make_unique<EffectEntry>();
    entry->key = EffectKey::Kit(2000);
    entry->grain = 9;
    entry->delay = 33;
    table.Add(std::move(entry));
    ASSERT_TRUE(SaveEffectSetFile(table, kEffectKindKit));
    CSlideShowProfile profile(FALSE);
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), EffectParams {}, 1);
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2001), EffectParams {}, 0);
    CSlideShowPlayer player;
    CPtrArray items;
    player.Init(nullptr, items, nullptr, &profile, 0, nullptr);
    const CEffectSet& effect = player.GetProfile().settings.imageEffect;
    EXPECT_TRUE(SameEffect(effect.key, EffectKey::Kit(2000)));
    EXPECT_EQ(effect.grain, 9u);
    EXPECT_EQ(effect.delay, 33u);
}

} // namespace
