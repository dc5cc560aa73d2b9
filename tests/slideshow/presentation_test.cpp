// tests/slideshow/presentation_test.cpp
//
// The presentation as a person starts it: a folder's grid window gets its Slideshow command
// (WM_COMMAND to the frame, as the menu sends it), the show comes up over the screen and
// plays the grid's pictures; the keys and the pad's buttons move through it, the profile's
// end action closes it or keeps it on its last slide, and a picture that cannot be decoded
// is passed over.
#include "slideshow/model/effect_files.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/presentation/pane_image.h"
#include "slideshow/presentation/present_frame.h"
#include "slideshow/presentation/presentation_services.h"
#include "slideshow/presentation/slide_painter.h"
#include "slideshow/presentation/slideshow_player.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/item_records.h"
#include "album/saved_settings_files.h"
#include "core/album_list.h"
#include "core/color_pairs.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "imagefile/image_file_services.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "show/transitions.h"

#include "platform/afx/doc_template.h"
#include "platform/display/display.h"

#include "platform/imaging/kit.h"
#include "platform/media/media.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "property_set/property_set.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/item_dialogs.h"
#include "resources/corvan/presentation_menus.h"
#include "show/frei0r_plugins.h"

#include "tests/core/master_test_support.h"
#include "tests/slideshow/presentation_test_support.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
        char name[64];
        std::snprintf(name, sizeof name, "/photo %02d.jpg", i);
        WriteFlatPhoto(folder + name, kColours[i % 4]);
    }
}

// The grid window of a folder (or of an album file), once it lists rows pictures.
HWND OpenFolder(MasterOnTestThread& app, const std::string& folder, int rows, bool album = false)
{
    const size_t before = app.Frames().size();
    if (album)
        StartAlbumWindow(folder.c_str(), nullptr);
    else
        StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    // An album's window is the one titled with the album's name.
    for (HWND each : app.Frames())
        if (album
            && automation::WindowText(each).find(std::filesystem::path(folder).stem().string())
                != std::string::npos)
            frame = each;
    const HWND grid = GridWindow(frame);
    if (!app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == rows; }))
        return nullptr;
    return frame;
}

// A line of the pad: the information line ("photo 01.jpg  (2 of 4)"), or the full-screen
// view's second line ("320x240, 24 bpp, 100%").
std::string PadText(UINT line = IDC_PAD_INFO)
{
    HWND show = CPresentFrame::GetActiveWindow();
    HWND info = show ? automation::FindWindowByControlId(show, line) : nullptr;
    return info ? automation::WindowText(info) : std::string();
}

bool PadShows(const std::string& text, UINT line = IDC_PAD_INFO)
{
    return PadText(line).find(text) != std::string::npos;
}

bool Near(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) < 30 && std::abs(GetGValue(a) - GetGValue(b)) < 30
        && std::abs(GetBValue(a) - GetBValue(b)) < 30;
}

// The show's window as it is on screen, saved as png and loaded into picture; false without
// a show.
bool LoadShownPicture(const std::string& png, KitBitmap* picture)
{
    HWND show = CPresentFrame::GetActiveWindow();
    return show && automation::SaveWindowPng(show, png)
        && KitLoadBitmap(png.c_str(), picture, 24, KIT_ORDER_BGR) == KIT_SUCCESS;
}

// The colours at points of the show's window, as it is on screen; a point at (-1, -1) is the
// window's centre.
std::vector<COLORREF> ShownColours(const std::string& png, const std::vector<POINT>& points)
{
    std::vector<COLORREF> colours(points.size(), CLR_INVALID);
    HWND show = CPresentFrame::GetActiveWindow();
    if (!show || !automation::SaveWindowPng(show, png))
        return colours;
    KitBitmap picture {};
    if (KitLoadBitmap(png.c_str(), &picture, 24, KIT_ORDER_BGR) != KIT_SUCCESS)
        return colours;
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT at
            = points[i].x < 0 ? POINT { picture.Width / 2, picture.Height / 2 } : points[i];
        if (at.x < picture.Width && at.y < picture.Height)
            colours[i] = KitGetPixelColor(&picture, at.y, at.x);
    }
    KitFreeBitmap(&picture);
    return colours;
}

// The colour at the centre of the show's window, as it is on screen.
COLORREF CentreColour(const std::string& png)
{
    return ShownColours(png, { POINT { -1, -1 } })[0];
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

// Esc ends the full-screen view, and the grid it came from focuses row.
bool EndViewAndGridFocuses(MasterOnTestThread& app, HWND frame, int row)
{
    Key(VK_ESCAPE);
    if (!app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }))
        return false;
    const HWND grid = GridWindow(frame);
    return app.PumpUntil([&] {
        return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == row;
    });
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
        m_savedFrames = g_NumberOfFrames;
        m_savedExpand = g_ExpandMultiPage;
        m_savedZoom = g_ZoomMode;
        SlideShowDefaultProfile.playMusic = 0;
        SlideShowDefaultProfile.playItemSounds = 0;
        SlideShowDefaultProfile.sequentialOrder = 1;
        SlideShowDefaultProfile.loop = 0;
    }
    void TearDown() override
    {
        SlideShowDefaultProfile = m_saved;
        g_NumberOfFrames = m_savedFrames;
        g_ExpandMultiPage = m_savedExpand;
        g_ZoomMode = m_savedZoom;
        SetMosaicPresentationHooks(nullptr);
        SetImagePresentationHooks(nullptr);
        UnloadImageFileSettings();
    }
    CSlideShowProfile m_saved { FALSE };
    DWORD m_savedFrames = 0;
    DWORD m_savedExpand = 0;
    DWORD m_savedZoom = 0;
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
    EXPECT_TRUE(EndViewAndGridFocuses(app, frame, 2)) << "the row shown last has the focus";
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
    MakePhotos(photos, 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folders);
        SlideShowDefaultProfile.delayMs = 60000;
        UseInstalledTransition(SlideShowDefaultProfile, c.folders);
        updates->store(0);
        MasterOnTestThread app;
        const HWND frame = OpenFolder(app, photos, 3);
        ASSERT_NE(frame, nullptr);
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return PadShows("(1 of 3)"); })) << PadText();
        // The second change plays the transition the first one made, with the new pictures.
        for (int i = 1; i < 3; ++i) {
            Key(VK_RIGHT);
            const std::string line = "(" + std::to_string(i + 1) + " of 3)";
            ASSERT_TRUE(app.PumpUntil([&] { return PadShows(line); })) << PadText();
            EXPECT_TRUE(app.PumpUntil([&] { return CentreShows(kColours[i]); }))
                << "the slide ends on the new picture";
            // 0, 32, ..., 224 and the last step at 255 for each slide. The centre shows the
            // new picture halfway through, and a key pressed before the last step would end
            // the transition there: the next change waits for this one's steps.
            if (c.stepped)
                EXPECT_TRUE(app.PumpUntil([&] { return updates->load() >= 9 * i; }))
                    << updates->load() << " steps after change " << i;
        }
        if (c.stepped)
            EXPECT_GE(updates->load(), 18);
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
// rows: only the window's top rows count (0: all); step: every step-th pixel of every step-th
// row is looked at.
int CountShown(COLORREF colour, const std::string& png, LONG rows = 0, LONG step = 2)
{
    KitBitmap picture {};
    if (!LoadShownPicture(png, &picture))
        return -1;
    int count = 0;
    const LONG height = rows > 0 ? std::min(rows, picture.Height) : picture.Height;
    for (LONG y = 0; y < height; y += step)
        for (LONG x = 0; x < picture.Width; x += step)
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

// A screen of 400 x 300 the player's slides are painted on, watched between the effects'
// steps for the fill's colour at its right edge (where the wipes from left to right come
// last).
struct FillWatch {
    FillWatch(CSlideShowPlayer& player, COLORREF fill)
        : painter(player)
    {
        EXPECT_TRUE(screen.Create(400, 300));
        look = [this, fill] {
            seen += screen.Pixel(398, 150)
                == ((static_cast<DWORD>(GetRValue(fill)) << 16)
                    | (static_cast<DWORD>(GetGValue(fill)) << 8) | GetBValue(fill));
            return 1;
        };
    }
    DWORD Pixel(LONG x, LONG y) const { return screen.Pixel(x, y); }
    CSlidePainter painter;
    CSlideSurface screen;
    const RECT all { 0, 0, 400, 300 };
    int seen = 0; // steps that showed the fill
    EffectStatus look;
};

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
    std::vector<ComPtr<CImageItem>> held;
    CPtrArray items; // held's
    for (int i = 0; i < 2; ++i) {
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = (folder + "/photo 0" + std::to_string(i) + ".jpg").c_str();
        items.Add(item.Get());
        held.push_back(std::move(item));
    }
    CSlideShowPlayer player;
    player.Init(nullptr, items, nullptr, &profile, 0, nullptr);
    held.clear(); // the player holds its own from Init on
    player.Start();
    FillWatch watch(player, kFill);
    CSlidePainter& painter = watch.painter;
    CSlideSurface& screen = watch.screen;
    const RECT& all = watch.all;
    for (int slide = 0; slide < 2; ++slide) {
        SCOPED_TRACE(slide);
        watch.seen = 0;
        EXPECT_TRUE(painter.PaintSlide(screen.GetDC(), all, watch.look));
        EXPECT_TRUE(painter.GetFillShown());
        EXPECT_GT(watch.seen, 0) << "the fill was on screen between the slides";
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
    watch.seen = 0;
    painter.PaintSlide(screen.GetDC(), all, watch.look);
    EXPECT_FALSE(painter.GetFillShown());
    EXPECT_EQ(watch.seen, 0);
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
        auto made = ComPtr<CImageItem>::Adopt(new CImageItem);
        CImageItem* item = made.Get();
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
        made.Reset(); // the player holds its own from Init on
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
    SaveKitEffectTiming(2000, 9, 33);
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

// ---- panes, pages, zoom and the full-screen view's commands ------------------------------------

namespace {

// The show's items, one per path; held keeps one reference each.
class PaneShowItems {
public:
    explicit PaneShowItems(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = path.c_str();
            list.Add(item.Get());
            held.push_back(std::move(item));
        }
    }
    CImageItem* operator[](int i) const { return static_cast<CImageItem*>(list.GetAt(i)); }
    std::vector<ComPtr<CImageItem>> held;
    CPtrArray list; // held's
};

std::vector<std::string> PhotoPaths(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/photo %02d.jpg", i);
        paths.push_back(folder + name);
    }
    return paths;
}

// A TIFF of pages, page k (0-based) in kColours[k % 4].
void MakePagedFile(const std::string& path, int pages)
{
    for (int page = 0; page < pages; ++page) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 200, 150, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, kColours[page % 4]);
        ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_TIF, 24, 0,
                      page == 0 ? KIT_SAVE_OVERWRITE : KIT_SAVE_APPEND, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// A 320 x 240 picture, its left half red and its right half blue.
void MakeSplitPhoto(const std::string& path)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    for (LONG y = 0; y < 240; ++y)
        for (LONG x = 0; x < 320; ++x)
            KitPutPixelColor(&bitmap, y, x, x < 160 ? RGB(220, 30, 30) : RGB(30, 30, 220));
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// The item index each pane shows (-1 empty).
std::vector<int> PaneIndexes(const CSlideShowPlayer& player)
{
    std::vector<int> indexes;
    for (int i = 0; i < player.GetPaneCount(); ++i)
        indexes.push_back(player.GetPane(i)->GetIndex());
    return indexes;
}

CSlideShowProfile PaneViewProfile(int panes)
{
    CSlideShowProfile profile(FALSE);
    profile.fullScreenView = 1;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.playMusic = 0;
    profile.settings.showCaptions = 0;
    profile.settings.framesIndex = static_cast<DWORD>(IndexFromFrames(panes));
    return profile;
}

// The colour painted at the centre of each cell of a show rectangle of 800 x 600.
std::vector<COLORREF> PaintedCells(CSlideShowPlayer& player)
{
    CSlidePainter painter(player);
    CSlideSurface screen;
    const RECT show { 0, 0, 800, 600 };
    std::vector<COLORREF> colours;
    if (!screen.Create(800, 600))
        return colours;
    painter.PaintPlain(screen.GetDC(), show);
    for (int i = 0; i < player.GetPaneCount(); ++i) {
        const RECT cell = GetPaneCell(show, player.GetPaneCount(), i);
        const DWORD pixel
            = screen.Pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        colours.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    }
    return colours;
}

bool CellsShow(const std::vector<COLORREF>& shown, const std::vector<COLORREF>& wanted)
{
    if (shown.size() != wanted.size())
        return false;
    for (size_t i = 0; i < shown.size(); ++i)
        if (!Near(shown[i], wanted[i]))
            return false;
    return true;
}

// The full-screen view opens at the zoom the last one was left at: g_ZoomMode, which a
// player of the view writes back when it ends. A test that zooms a pane would otherwise hand
// its zoom to the next test of the process, so each test starts from the view's own first
// zoom, best fit, and the setting is put back as it was found.
class SlideshowPanes : public ::testing::Test {
protected:
    void SetUp() override { g_ZoomMode = static_cast<DWORD>(CImageZoom::kBestFit); }
    void TearDown() override { g_ZoomMode = m_savedZoom; }
    const DWORD m_savedZoom = g_ZoomMode;
};

} // namespace

TEST_F(SlideshowPanes, TheCellsOfEachLayoutTileTheShowRowByRow)
{
    // The nine-pane layout's middle row starts a third down also when the pad takes the top.
    const RECT show { 0, 40, 900, 640 };
    struct Case {
        int count;
        int index;
        RECT cell;
    };
    const Case kCases[] = {
        { 1, 0, { 0, 40, 900, 640 } },
        { 2, 1, { 450, 40, 900, 640 } },
        { 4, 2, { 0, 340, 450, 640 } },
        { 6, 5, { 600, 340, 900, 640 } },
        { 9, 3, { 0, 240, 300, 440 } },
        { 9, 9, { 0, 0, 0, 0 } },
    };
    for (const Case& c : kCases) {
        const RECT cell = GetPaneCell(show, c.count, c.index);
        EXPECT_TRUE(EqualRect(&cell, &c.cell)) << c.count << " panes, pane " << c.index;
    }
    // A remainder of the division stays uncovered at the right and the bottom.
    const RECT odd = GetPaneCell(RECT { 0, 0, 101, 100 }, 2, 1);
    EXPECT_EQ(odd.right, 100);
}

TEST_F(SlideshowPanes, ZoomStepsStayWithinTheirBoundsAndKeepTheCentre)
{
    const std::string folder = HomePath("Zooms");
    MakePhotos(folder, 1);
    PaneShowItems items(PhotoPaths(folder, 1));
    CSlideShowPlayer player;
    const CSlideShowProfile profile = PaneViewProfile(1);
    player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
    player.Start();
    CPaneImage& pane = *player.GetPane(0);
    const RECT client { 0, 0, 1000, 800 };
    struct Step {
        const char* what;
        int from;
        std::function<void(CPaneImage&)> step;
        int zoom;
    };
    const Step kSteps[] = {
        { "zoom in at 4000", 4000, [&](CPaneImage& p) { p.ZoomIn(client); }, 6000 },
        { "zoom out at 1", 1, [&](CPaneImage& p) { p.ZoomOut(client); }, 1 },
        { "keypad plus at 100", 100, [&](CPaneImage& p) { p.ZoomStep(TRUE, client); }, 101 },
        { "keypad plus at 250", 250, [&](CPaneImage& p) { p.ZoomStep(TRUE, client); }, 252 },
        { "keypad minus at 2", 2, [&](CPaneImage& p) { p.ZoomStep(FALSE, client); }, 1 },
        { "a bad value changes nothing", 300, [&](CPaneImage& p) { p.SetZoom(-3, client); }, 300 },
        { "a rectangle of 100 x 50", 100,
            [&](CPaneImage& p) {
                p.ZoomToRect(RECT { 400, 300, 500, 350 }, client);
            },
            1000 },
    };
    for (const Step& s : kSteps) {
        pane.SetZoom(s.from, client);
        s.step(pane);
        EXPECT_EQ(pane.GetZoomPercent(client), s.zoom) << s.what;
    }
    // 200 % to 400 %: the picture's point at the centre stays there; from best fit it does not.
    const RECT small { 0, 0, 200, 150 };
    pane.SetZoom(CImageZoom::kBestFit, small);
    pane.SetZoom(200, small);
    EXPECT_TRUE(pane.Scroll(100, 60, small));
    EXPECT_EQ(pane.GetScroll().x, 100);
    pane.SetZoom(400, small);
    EXPECT_EQ(pane.GetScroll().x, (100 + 100) * 2 - 100);
    EXPECT_EQ(pane.GetScroll().y, (60 + 75) * 2 - 75);
    pane.SetZoom(CImageZoom::kBestFit, small);
    pane.SetZoom(400, small);
    EXPECT_EQ(pane.GetScroll().x, 0);
    EXPECT_TRUE(pane.Exceeds(small));
    EXPECT_FALSE(pane.Scroll(-10, -10, small)) << "never before the picture's start";
    EXPECT_TRUE(pane.Scroll(5000, 5000, small));
    EXPECT_EQ(pane.GetScroll().x, 1280 - 200) << "nor past its end";
    player.Stop(TRUE);
}

TEST_F(SlideshowPanes, TheFullScreenViewFillsItsPanesAndMovesThemWithThePictures)
{
    const std::string folder = HomePath("Panes");
    MakePhotos(folder, 6);
    PaneShowItems items(PhotoPaths(folder, 6));
    CSlideShowPlayer player;
    const CSlideShowProfile profile = PaneViewProfile(4);
    player.Init(nullptr, items.list, nullptr, &profile, 1, nullptr);
    player.Start();
    using Indexes = std::vector<int>;
    EXPECT_EQ(PaneIndexes(player), (Indexes { 1, 2, 3, 4 }));
    EXPECT_EQ(player.GetCurrentPane(), 0);
    EXPECT_TRUE(
        CellsShow(PaintedCells(player), { kColours[1], kColours[2], kColours[3], kColours[0] }));

    // Forward: every picture moves one pane to the left and the last pane takes the next.
    EXPECT_TRUE(player.ShowNext());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 2, 3, 4, 5 }));
    EXPECT_EQ(player.GetCurrentPane(), 3);
    EXPECT_FALSE(player.ShowNext()) << "the end of the list";
    EXPECT_EQ(PaneIndexes(player), (Indexes { 2, 3, 4, 5 }));
    EXPECT_TRUE(player.ShowPrevious());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 1, 2, 3, 4 }));
    EXPECT_EQ(player.GetCurrentPane(), 0);
    EXPECT_TRUE(
        CellsShow(PaintedCells(player), { kColours[1], kColours[2], kColours[3], kColours[0] }));

    // Screens: the next one starts after the last shown item but fills every pane.
    EXPECT_TRUE(player.NextScreen());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 2, 3, 4, 5 }));
    EXPECT_FALSE(player.NextScreen());
    EXPECT_TRUE(player.PreviousScreen());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, 1, 2, 3 }));
    EXPECT_FALSE(player.PreviousScreen());

    // Without image shift the current pane alone moves on.
    player.ToggleImageShift();
    EXPECT_TRUE(player.SetCurrentPane(2));
    EXPECT_TRUE(player.ShowNext());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, 1, 3, 3 }));
    player.ToggleImageShift();

    // Fewer panes keep those up to the current one; more are filled going forward, or from
    // the list's last full screen when too few items follow.
    player.SetLayout(2);
    EXPECT_EQ(PaneIndexes(player), (Indexes { 1, 3 }));
    EXPECT_EQ(player.GetCurrentPane(), 1);
    player.SetLayout(9);
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, 1, 2, 3, 4, 5, -1, -1, -1 }));
    EXPECT_EQ(player.GetCurrentPane(), 3);

    // A double click shows the current pane alone; the next brings the panes back, the one
    // pane's new picture in the pane it stood for.
    player.SinglePaneToggle();
    EXPECT_EQ(PaneIndexes(player), (Indexes { 3 }));
    EXPECT_TRUE(player.HasSavedPanes());
    EXPECT_TRUE(player.ShowNext());
    EXPECT_EQ(PaneIndexes(player), (Indexes { 4 }));
    player.SinglePaneToggle();
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, 1, 2, 4, 4, 5, -1, -1, -1 }));
    EXPECT_EQ(player.GetCurrentPane(), 3);
    EXPECT_FALSE(player.SetCurrentPane(7)) << "an empty pane is not chosen";
    player.Stop(TRUE);
}

TEST_F(SlideshowPanes, ASlideshowPutsItsSlidesIntoThePanesInTurn)
{
    const std::string folder = HomePath("Turns");
    MakePhotos(folder, 5);
    PaneShowItems items(PhotoPaths(folder, 5));
    CSlideShowProfile profile = PaneViewProfile(4);
    profile.fullScreenView = 0;
    profile.delayMs = 0;
    CSlideShowPlayer player;
    player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
    player.Start();
    using Indexes = std::vector<int>;
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, -1, -1, -1 }));
    for (int i = 0; i < 4; ++i)
        player.ShowNext();
    EXPECT_EQ(PaneIndexes(player), (Indexes { 4, 1, 2, 3 }));
    EXPECT_EQ(player.GetCurrentPane(), 0);
    // Each slide is painted into its own cell with the profile's effect; the others stay.
    CSlidePainter painter(player);
    CSlideSurface screen;
    ASSERT_TRUE(screen.Create(800, 600));
    const RECT show { 0, 0, 800, 600 };
    painter.PaintPlain(screen.GetDC(), show);
    const auto cellColour = [&](int pane) {
        const RECT cell = GetPaneCell(show, 4, pane);
        const DWORD pixel
            = screen.Pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    };
    EXPECT_TRUE(Near(cellColour(0), kColours[0])) << "item 4";
    EXPECT_TRUE(Near(cellColour(3), kColours[3]));
    player.ShowPrevious();
    EXPECT_EQ(player.GetCurrentPane(), 3) << "back through the panes";
    EXPECT_EQ(player.GetPane(3)->GetIndex(), 3);
    player.Stop(TRUE);
}

TEST_F(SlideshowPanes, AWholeScreenSlideshowFillsAllItsPanesAtEveryStep)
{
    const std::string folder = HomePath("Screens");
    MakePhotos(folder, 10);
    PaneShowItems items(PhotoPaths(folder, 10));
    using Indexes = std::vector<int>;
    struct Case {
        const char* what;
        BOOL loop;
        std::vector<Indexes> screens; // after the start, then after each step
        bool stops; // the step after the last screen ends the show
    };
    const Case kCases[] = {
        { "without loop", FALSE, { { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 8, 9, -1, -1 } }, true },
        { "with loop", TRUE, { { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 8, 9, 0, 1 }, { 2, 3, 4, 5 } },
            false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile = PaneViewProfile(4);
        profile.fullScreenView = 0;
        profile.delayMs = 0;
        profile.loop = c.loop;
        profile.settings.framesAtOnce = 1;
        profile.settings.stayAfterFinish = 0;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        ASSERT_TRUE(player.IsWholeScreen());
        player.Start();
        for (size_t step = 0; step < c.screens.size(); ++step) {
            if (step > 0)
                player.AdvanceOnTimer();
            EXPECT_EQ(PaneIndexes(player), c.screens[step]) << "screen " << step;
        }
        // The screen is brought on whole: every cell shows its pane's picture.
        CSlidePainter painter(player);
        CSlideSurface screen;
        ASSERT_TRUE(screen.Create(800, 600));
        const RECT show { 0, 0, 800, 600 };
        painter.PaintScreen(screen.GetDC(), show, [] { return 1; });
        const RECT cell = GetPaneCell(show, 4, 1);
        const DWORD pixel
            = screen.Pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        const int second = c.screens.back()[1];
        EXPECT_TRUE(Near(
            RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF), kColours[second % 4]));
        player.AdvanceOnTimer();
        EXPECT_EQ(player.IsStopped() != FALSE, c.stops);
        player.Stop(TRUE);
    }
}

// A show of whole screens has the fill between its screens, over the whole show.
TEST_F(SlideshowPanes, TheFillComesBetweenWholeScreensToo)
{
    constexpr COLORREF kFill = RGB(250, 0, 250), kShape = RGB(255, 255, 0);
    const ColorPairList saved1 = *GetColorPairList(1), saved2 = *GetColorPairList(2);
    const std::string folder = HomePath("Screens");
    MakePhotos(folder, 4);
    PaneShowItems items(PhotoPaths(folder, 4));
    CSlideShowProfile profile = PaneViewProfile(2);
    profile.fullScreenView = 0;
    profile.settings.framesAtOnce = 1;
    UseFillAndShape(profile, 0, kFill, kShape, 64, 0);
    CSlideShowPlayer player;
    player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
    ASSERT_TRUE(player.IsWholeScreen());
    player.Start();
    FillWatch watch(player, kFill);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        watch.seen = 0;
        watch.painter.PaintScreen(watch.screen.GetDC(), watch.all, watch.look);
        EXPECT_TRUE(watch.painter.GetFillShown());
        EXPECT_GT(watch.seen, 0) << "the fill was on screen between the screens";
        const DWORD right = watch.Pixel(390, 150);
        EXPECT_TRUE(
            Near(RGB(right >> 16, (right >> 8) & 0xFF, right & 0xFF), kColours[2 * step + 1]))
            << "the screen ends on its pictures";
        player.AdvanceOnTimer();
    }
    player.GetProfile().settings.showTransitions = 0;
    player.GoToFirst();
    watch.painter.PaintScreen(watch.screen.GetDC(), watch.all, watch.look);
    EXPECT_FALSE(watch.painter.GetFillShown());
    player.Stop(TRUE);
    *GetColorPairList(1) = saved1;
    *GetColorPairList(2) = saved2;
}

// With randomPosition the slides take the panes in a shuffled order: every pane once a
// round, one after the other or a whole screen at once.
TEST_F(SlideshowPanes, RandomPositionsDealEveryPaneOnceARound)
{
    const std::string folder = HomePath("Dealt");
    MakePhotos(folder, 12);
    PaneShowItems items(PhotoPaths(folder, 12));
    const std::vector<int> all { 0, 1, 2, 3 };
    for (const DWORD atOnce : { 0u, 1u }) {
        SCOPED_TRACE(atOnce ? "whole screens" : "slide by slide");
        CSlideShowProfile profile = PaneViewProfile(4);
        profile.fullScreenView = 0;
        profile.delayMs = 0;
        profile.settings.randomPosition = 1;
        profile.settings.framesAtOnce = atOnce;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        player.Start();
        int inTurn = 0; // rounds that took the panes from the first to the last
        for (int round = 0; round < 3; ++round) {
            // pane order of the round: where item 4 * round + k went
            std::vector<int> order(4, -1);
            if (!atOnce)
                for (int k = 0; k < 4; ++k) {
                    if (round + k > 0)
                        player.AdvanceOnTimer();
                    order[static_cast<size_t>(k)] = player.GetCurrentPane();
                }
            else {
                if (round > 0)
                    player.AdvanceOnTimer();
                for (int pane = 0; pane < 4; ++pane) {
                    const int k = player.GetPane(pane)->GetIndex() - 4 * round;
                    ASSERT_TRUE(k >= 0 && k < 4) << "the screen holds the next four items";
                    order[static_cast<size_t>(k)] = pane;
                }
            }
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, all) << "round " << round;
            inTurn += order == all;
        }
        EXPECT_LT(inTurn, 3) << "three rounds in the panes' own order: no shuffle";
        player.Stop(TRUE);
    }
}

// While a slide is on show the player loads the one that comes next: the next in order, or
// in a random order the item, page and pane it deals for it ahead; the change to it takes that
// slide as loaded, and a show at its end has none. Going back brings on a slide of its own.
TEST_F(SlideshowPanes, TheNextSlideIsLoadedAheadAndTakenByTheChangeThatBringsItOn)
{
    const std::string folder = HomePath("Ahead");
    MakePhotos(folder, 4);
    std::vector<std::string> paths = PhotoPaths(folder, 4);
    paths.push_back(folder + "/pages.tif");
    MakePagedFile(paths.back(), 3);
    PaneShowItems items(paths);
    struct Case {
        const char* what;
        DWORD inOrder;
        DWORD randomPosition;
        int panes;
    };
    const Case kCases[] = {
        { "in order", 1, 0, 1 },
        { "in random order", 0, 0, 1 },
        { "in random order into random panes", 0, 1, 4 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile = PaneViewProfile(c.panes);
        profile.fullScreenView = 0;
        profile.delayMs = 0;
        profile.sequentialOrder = c.inOrder;
        profile.settings.randomPosition = c.randomPosition;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        player.Start();
        // Three pages of the paged file in order, one page of it at random.
        const int slides = c.inOrder ? 4 + 3 : 5;
        unsigned serial = 0;
        for (int shown = 1; shown < slides; ++shown) {
            SCOPED_TRACE(shown);
            serial = player.LoadNextSlide();
            ASSERT_NE(serial, 0u);
            EXPECT_EQ(player.LoadNextSlide(), serial) << "loaded once";
            const CPaneImage* ahead = player.GetPane(CSlideShowPlayer::kNextSlide);
            ASSERT_NE(ahead, nullptr);
            ASSERT_NE(ahead->GetDisplayBitmap(), nullptr);
            const CImageItem* item = ahead->GetItem();
            const int page = ahead->GetPage();
            const int pane = player.GetNextSlidePane();
            ASSERT_TRUE(player.ShowNext());
            EXPECT_EQ(player.GetCurrentPane(), pane);
            EXPECT_EQ(player.GetCurrentItem(), item);
            EXPECT_EQ(player.GetCurrentPaneImage()->GetPage(), page);
            EXPECT_TRUE(player.ShowsSlideLoadedAhead(pane, serial));
        }
        EXPECT_EQ(player.LoadNextSlide(), 0u) << "the show is at its end";
        if (c.inOrder) {
            // Back from the last slide, loaded ahead: the pane shows another.
            ASSERT_TRUE(player.ShowPrevious());
            EXPECT_EQ(player.GetCurrentPaneImage()->GetPage(), 2);
            EXPECT_FALSE(player.ShowsSlideLoadedAhead(player.GetCurrentPane(), serial));
        }
        player.Stop(TRUE);
    }
}

// A random order showing all panes at once: each screen takes items not shown yet, until
// they run out (the show then ends) or, with loop, the next round begins.
TEST_F(SlideshowPanes, ARandomOrderAtOnceFillsEachScreenWithItemsNotShownYet)
{
    const std::string folder = HomePath("Shuffled");
    MakePhotos(folder, 10);
    PaneShowItems items(PhotoPaths(folder, 10));
    for (const BOOL loop : { FALSE, TRUE }) {
        SCOPED_TRACE(loop ? "with loop" : "without loop");
        CSlideShowProfile profile = PaneViewProfile(4);
        profile.fullScreenView = 0;
        profile.delayMs = 0;
        profile.sequentialOrder = 0;
        profile.loop = loop;
        profile.settings.framesAtOnce = 1;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        ASSERT_TRUE(player.IsWholeScreen());
        player.Start();
        std::vector<CImageItem*> shown;
        int empty = 0;
        for (int screen = 0; screen < 3; ++screen) {
            if (screen > 0)
                player.AdvanceOnTimer();
            ASSERT_FALSE(player.IsStopped());
            for (int pane = 0; pane < 4; ++pane)
                if (CImageItem* item = player.GetPane(pane)->GetItem())
                    shown.push_back(item);
                else
                    ++empty;
        }
        std::vector<CImageItem*> first(shown.begin(), shown.begin() + 10);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(std::unique(first.begin(), first.end()), first.end())
            << "every item once before any comes again";
        EXPECT_EQ(empty, loop ? 0 : 2) << "the last screen's panes after the last item";
        player.AdvanceOnTimer();
        EXPECT_EQ(player.IsStopped() != FALSE, !loop);
        player.Stop(TRUE);
    }
}

// With framesRandom every screen's layout is drawn anew, up to the profile's: the show as
// the grid's Slideshow starts it, advanced by the keys.
TEST_F(SlideshowPanes, ARandomLayoutIsDrawnAnewUpToTheProfilesForEachScreen)
{
    const std::string folder = HomePath("Layouts");
    MakePhotos(folder, 3);
    PaneShowItems items(PhotoPaths(folder, 3));
    struct Case {
        const char* what;
        DWORD framesIndex;
        std::set<int> allowed;
    };
    const Case kCases[] = {
        { "up to four", static_cast<DWORD>(IndexFromFrames(4)), { 1, 2, 4 } },
        { "a damaged index counts as nine", 77, { 1, 2, 4, 6, 9 } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile = PaneViewProfile(1);
        profile.fullScreenView = 0;
        profile.delayMs = 0;
        profile.loop = 1;
        profile.controlPad = 0;
        profile.settings.framesIndex = c.framesIndex;
        profile.settings.framesRandom = 1;
        ASSERT_TRUE(
            CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, nullptr));
        const HWND show = CPresentFrame::GetActiveWindow();
        auto* frame = dynamic_cast<CPresentFrame*>(CWnd::FromHandlePermanent(show));
        ASSERT_NE(frame, nullptr);
        std::set<int> seen;
        for (int step = 0; step < 40 && seen.size() < 2; ++step) {
            PostMessage(show, WM_KEYDOWN, VK_RIGHT, 0);
            PumpUntil([] { return false; }, 5);
            const int panes = frame->GetPlayer().GetPaneCount();
            seen.insert(panes);
            EXPECT_EQ(c.allowed.count(panes), 1u) << panes;
            // The slide goes into a pane of the new layout.
            EXPECT_LT(frame->GetPlayer().GetCurrentPane(), panes);
        }
        EXPECT_GE(seen.size(), 2u) << "the layout changed";
        PostMessage(show, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
}

TEST_F(SlideshowPanes, AMultiPageFileTakesOneSlidePerPageWherePagesAreExpanded)
{
    const std::string folder = HomePath("Pages");
    MakePhotos(folder, 1);
    const std::string paged = folder + "/pages.tif";
    MakePagedFile(paged, 3);
    PaneShowItems items({ paged, folder + "/photo 00.jpg" });
    const CSlideShowProfile profile = PaneViewProfile(1);
    const auto shown = [](const CSlideShowPlayer& player) {
        const KitBitmap* bitmap = player.GetBitmap();
        return bitmap ? KitGetPixelColor(bitmap, 5, 5) : CLR_INVALID;
    };
    const DWORD saved = g_ExpandMultiPage;
    {
        g_ExpandMultiPage = 1;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        player.Start();
        EXPECT_EQ(player.GetPane(0)->GetPageCount(), 3);
        EXPECT_TRUE(Near(shown(player), kColours[0]));
        EXPECT_NE(std::string(player.GetInfoText()).find("page 1 of 3"), std::string::npos)
            << LPCSTR(player.GetInfoText());
        EXPECT_TRUE(player.ShowNext());
        EXPECT_EQ(player.GetPane(0)->GetPage(), 2);
        EXPECT_TRUE(Near(shown(player), kColours[1]));
        EXPECT_TRUE(player.NextPage());
        EXPECT_FALSE(player.HasNextPage()) << "at the last page";
        EXPECT_FALSE(player.NextPage());
        EXPECT_TRUE(player.ShowNext());
        EXPECT_EQ(player.GetCurrentIndex(), 1);
        // Back from the next item comes the file's last page.
        EXPECT_TRUE(player.ShowPrevious());
        EXPECT_EQ(player.GetPane(0)->GetPage(), 3);
        EXPECT_TRUE(Near(shown(player), kColours[2]));
        player.Stop(TRUE);
    }
    {
        g_ExpandMultiPage = 0;
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        player.Start();
        // Forward goes to the next item; the page commands still turn the pages.
        EXPECT_TRUE(player.NextPage());
        EXPECT_TRUE(Near(shown(player), kColours[1]));
        EXPECT_TRUE(player.PreviousPage());
        EXPECT_FALSE(player.HasPreviousPage());
        EXPECT_TRUE(player.ShowNext());
        EXPECT_EQ(player.GetCurrentIndex(), 1);
        player.Stop(TRUE);
    }
    g_ExpandMultiPage = saved;
}

// A picture 60 x 40 as stored, its left half red and its right half blue, written by
// ImageMagick and tagged with an orientation by exiftool.
bool WriteTurnedPicture(const std::string& path, int orientation)
{
    const std::string ppm = path + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n60 40\n255\n";
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                out.write(x < 30 ? "\xC8\x20\x20" : "\x20\x20\xC8", 3);
    }
    const bool made = glimmora::test::RunTool({ "convert", ppm, path }) == 0
        && glimmora::test::RunTool({ "exiftool", "-n", "-overwrite_original",
               "-Orientation=" + std::to_string(orientation), path })
            == 0;
    std::remove(ppm.c_str());
    return made;
}

TEST_F(SlideshowPanes, APictureStandsAsItsOrientationTagSaysWhileTheOptionIsOn)
{
    if (!glimmora::test::HaveTool("convert") || !glimmora::test::HaveTool("exiftool"))
        GTEST_SKIP() << "ImageMagick's convert or exiftool is not installed";
    const std::string folder = HomePath("Turned");
    std::filesystem::create_directories(folder);
    const COLORREF red = RGB(200, 32, 32), blue = RGB(32, 32, 200);
    struct Case {
        const char* name;
        int orientation;
        BOOL option;
        LONG width, height;
        COLORREF first, second; // top and bottom halves when tall, left and right when wide
    };
    const Case cases[] = {
        { "right-top.jpg", 6, TRUE, 40, 60, red, blue },
        { "left-bottom.jpg", 8, TRUE, 40, 60, blue, red },
        { "bottom-right.jpg", 3, TRUE, 60, 40, blue, red },
        { "right-top-off.jpg", 6, FALSE, 60, 40, red, blue },
        { "right-top.tif", 6, TRUE, 40, 60, red, blue },
        { "left-bottom.tif", 8, TRUE, 40, 60, blue, red },
        { "right-top-off.tif", 6, FALSE, 60, 40, red, blue },
        { "right-top.png", 6, TRUE, 40, 60, red, blue },
    };
    const BOOL saved = g_Orientation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(WriteTurnedPicture(path, c.orientation));
        g_Orientation = c.option;
        PaneShowItems items({ path });
        const CSlideShowProfile profile = PaneViewProfile(1);
        CSlideShowPlayer player;
        player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
        player.Start();
        const KitBitmap* shown = player.GetBitmap();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Width, c.width);
        EXPECT_EQ(shown->Height, c.height);
        const bool tall = shown->Height > shown->Width;
        const COLORREF first = tall ? KitGetPixelColor(shown, shown->Height / 4, shown->Width / 2)
                                    : KitGetPixelColor(shown, shown->Height / 2, shown->Width / 4);
        const COLORREF second = tall
            ? KitGetPixelColor(shown, shown->Height * 3 / 4, shown->Width / 2)
            : KitGetPixelColor(shown, shown->Height / 2, shown->Width * 3 / 4);
        EXPECT_TRUE(Near(first, c.first)) << std::hex << first;
        EXPECT_TRUE(Near(second, c.second)) << std::hex << second;
        player.Stop(TRUE);
    }
    g_Orientation = saved;
}

TEST_F(SlideshowPanes, RemovingTheCurrentItemClosesTheGapAndTheLastOneEndsTheShow)
{
    const std::string folder = HomePath("Gaps");
    MakePhotos(folder, 5);
    PaneShowItems items(PhotoPaths(folder, 5));
    const CSlideShowProfile profile = PaneViewProfile(4);
    CSlideShowPlayer player;
    player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
    player.Start();
    using Indexes = std::vector<int>;
    ASSERT_TRUE(player.SetCurrentPane(1));
    player.RemoveCurrentItem();
    // Photo 01 is gone: 02, 03 and 04 move up, now items 1, 2 and 3.
    EXPECT_EQ(player.GetItemCount(), 4);
    EXPECT_EQ(PaneIndexes(player), (Indexes { 0, 1, 2, 3 }));
    EXPECT_EQ(player.GetCurrentItem(), items[2]);
    EXPECT_EQ(player.GetPane(3)->GetItem(), items[4]);
    for (int left = 4; left > 0; --left)
        player.RemoveCurrentItem();
    EXPECT_TRUE(player.IsStopped()) << "nothing left to show";
}

namespace {

// A picture of one colour, width x height, saved without loss.
void MakeFlatPicture(const std::string& path, LONG width, LONG height, COLORREF colour)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, colour);
    const int saved
        = KitSaveFile(path.c_str(), &bitmap, KIT_FMT_PNG, 24, 0, KIT_SAVE_OVERWRITE, nullptr);
    KitFreeBitmap(&bitmap);
    ASSERT_EQ(saved, KIT_SUCCESS);
}

// Where colour is painted on a surface: the smallest rectangle holding every such pixel.
RECT PaintedExtent(const CSlideSurface& screen, COLORREF colour)
{
    RECT extent { screen.Width(), screen.Height(), 0, 0 };
    for (LONG y = 0; y < screen.Height(); ++y)
        for (LONG x = 0; x < screen.Width(); ++x) {
            const DWORD pixel = screen.Pixel(x, y);
            if (!Near(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF), colour))
                continue;
            extent.left = std::min(extent.left, x);
            extent.top = std::min(extent.top, y);
            extent.right = std::max(extent.right, x + 1);
            extent.bottom = std::max(extent.bottom, y + 1);
        }
    return extent;
}

} // namespace

// A slideshow enlarges a small picture to its pane where the profile says so, up to the
// profile's limit, and an item's own zoom scales its picture but never past the pane; the
// full-screen view shows the picture as it is, and a picture larger than its pane is fitted
// as always. Limits a damaged profile may hold count as the nearest sound value.
TEST_F(SlideshowPanes, ASlideshowZoomsSmallPicturesAndItemsByTheirOwnZoom)
{
    const std::string folder = HomePath("Zoom");
    std::filesystem::create_directories(folder);
    const COLORREF green = RGB(20, 200, 40);
    MakeFlatPicture(folder + "/small.png", 100, 80, green);
    MakeFlatPicture(folder + "/large.png", 1600, 1200, green);
    MakeFlatPicture(folder + "/wide.png", 1000, 300, green);
    struct Case {
        const char* what;
        const char* file;
        DWORD zoomSmall;
        DWORD limit;
        int itemZoom; // 0: the item has no zoom of its own
        DWORD fullScreenView;
        SIZE drawn;
        int zoom; // of the picture, as the file information gives it
    };
    const Case kCases[] = {
        { "small pictures left alone", "small.png", 0, 1000, 0, 0, { 100, 80 }, 100 },
        { "a limit of actual size", "small.png", 1, 100, 0, 0, { 100, 80 }, 100 },
        { "a limit of 300 %", "small.png", 1, 300, 0, 0, { 300, 240 }, 300 },
        { "a limit past the pane: it covers the pane", "small.png", 1, 1000, 0, 0, { 800, 600 },
            800 },
        { "a limit of nothing counts as actual size", "small.png", 1, 0, 0, 0, { 100, 80 }, 100 },
        { "a huge limit counts as 1000 %", "small.png", 1, 4000000000u, 0, 0, { 800, 600 }, 800 },
        { "a larger picture is fitted as before", "large.png", 1, 1000, 0, 0, { 800, 600 }, 50 },
        { "a picture wider than the pane is fitted too", "wide.png", 1, 1000, 0, 0, { 800, 240 },
            80 },
        { "an item zoom of 50 %", "small.png", 0, 100, 50, 0, { 50, 40 }, 50 },
        { "the item's zoom comes before the profile's", "small.png", 1, 1000, 50, 0, { 50, 40 },
            50 },
        { "an item zoom past the pane is cut to fit", "small.png", 0, 100, 1000, 0, { 750, 600 },
            750 },
        { "an item zoom halves a larger picture that then fits", "large.png", 0, 100, 40, 0,
            { 640, 480 }, 40 },
        { "the full-screen view keeps the picture", "small.png", 1, 1000, 300, 1, { 100, 80 },
            100 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = (folder + "/" + c.file).c_str();
        if (c.itemZoom) {
            CSlideShowProfile own(FALSE);
            own.settings.itemUsePreferred = 1;
            own.settings.itemBackgroundColor = RGB(0, 0, 0);
            own.settings.zoomLimitPercent = static_cast<DWORD>(c.itemZoom);
            item->m_ownSlideShow = 1;
            item->m_slideShow.bytes
                = slideshow_forms::StoreToBytes([&](CArchive& ar) { own.SerializeItemPart(ar); });
        }
        CPtrArray items;
        items.Add(item.Get());
        CSlideShowProfile profile = PaneViewProfile(1);
        profile.fullScreenView = c.fullScreenView;
        profile.backgroundColor = RGB(0, 0, 0);
        profile.settings.zoomSmallImages = c.zoomSmall;
        profile.settings.zoomLimitPercent = c.limit;
        CSlideShowPlayer player;
        player.Init(nullptr, items, nullptr, &profile, 0, nullptr);
        item.Reset(); // the player holds its own from Init on
        player.SetShowArea([] { return RECT { 0, 0, 800, 600 }; });
        player.Start();
        CSlidePainter painter(player);
        CSlideSurface screen;
        ASSERT_TRUE(screen.Create(800, 600));
        painter.PaintPlain(screen.GetDC(), RECT { 0, 0, 800, 600 });
        const RECT extent = PaintedExtent(screen, green);
        EXPECT_NEAR(extent.right - extent.left, c.drawn.cx, 2);
        EXPECT_NEAR(extent.bottom - extent.top, c.drawn.cy, 2);
        // The picture stays in the middle of its pane.
        EXPECT_NEAR(extent.left + extent.right, 800, 3);
        EXPECT_NEAR(extent.top + extent.bottom, 600, 3);
        // The file information names the file's own size and the zoom it is shown at.
        const std::string info(player.GetFileInfoText(RECT { 0, 0, 800, 600 }));
        const std::string size = c.file == std::string("small.png") ? "100x80"
            : c.file == std::string("large.png")                    ? "1600x1200"
                                                                    : "1000x300";
        EXPECT_EQ(info, size + ", 24 bpp, " + std::to_string(c.zoom) + "%");
        player.Stop(TRUE);
    }
}

namespace {

// A document that keeps what the show hands back to it.
class PaneTestDocument : public CCorvaDoc {
public:
    void UpdateItem(CBaseItem* item, LPCTSTR albumPath, DWORD flags) override
    {
        (void)albumPath;
        if (auto* image = dynamic_cast<CImageItem*>(item)) {
            rotations.push_back(image->m_adjust.m_dwRotation);
            bookmarks.push_back(image->m_bookmark);
            what.push_back(flags);
        }
    }
    std::vector<DWORD> rotations;
    std::vector<DWORD> bookmarks;
    std::vector<DWORD> what;
};

SIZE FileSize(const std::string& path)
{
    KitFileInfo info {};
    if (KitFileInformation(path.c_str(), &info, nullptr) != KIT_SUCCESS)
        return SIZE { 0, 0 };
    return SIZE { info.Width, info.Height };
}

// Deleted files go to a trash of the test's own while it lives.
class TestTrash {
public:
    TestTrash()
    {
        const char* data = getenv("XDG_DATA_HOME");
        m_had = data != nullptr;
        if (data)
            m_saved = data;
        setenv("XDG_DATA_HOME", HomePath("xdg-data").c_str(), 1);
    }
    ~TestTrash()
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    TestTrash(const TestTrash&) = delete;
    TestTrash& operator=(const TestTrash&) = delete;
    static bool Holds(const std::string& name)
    {
        return std::filesystem::exists(HomePath("xdg-data/Trash/files/" + name));
    }

private:
    bool m_had = false;
    std::string m_saved;
};

// A right click in the middle of the show opens its context menu, and the menu's choice is
// command.
void ChooseFromContextMenu(UINT command)
{
    const HWND show = CPresentFrame::GetActiveWindow();
    RECT client {};
    GetClientRect(show, &client);
    automation::PushMenuResponder([command](HMENU) -> UINT { return command; });
    PostMessage(show, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.right / 2, client.bottom / 2));
}

// The show's window keeps a copy of what it shows when GLIMMORA_KEEP_PANES_PNG names a folder.
void KeepShow(const char* name)
{
    if (const char* keep = getenv("GLIMMORA_KEEP_PANES_PNG"))
        automation::SaveWindowPng(CPresentFrame::GetActiveWindow(), std::string(keep) + "/" + name);
}

// The pad of the running presentation: the show's child that holds its information line.
HWND PadWindow()
{
    const HWND show = CPresentFrame::GetActiveWindow();
    HWND pad = show ? automation::FindWindowByControlId(show, IDC_PAD_INFO) : nullptr;
    while (pad && GetParent(pad) != show)
        pad = GetParent(pad);
    return pad;
}

// The tool bar of the running presentation's pad.
HWND PadToolBar()
{
    const HWND pad = PadWindow();
    return pad ? automation::FindWindowByClass(TOOLBARCLASSNAME, pad) : nullptr;
}

// Clicks the pad's button of a command at its middle, as a person would; false when the
// pad has no such button or it is greyed.
bool ClickPadCommand(UINT id)
{
    const HWND bar = PadToolBar();
    const LRESULT index = bar ? SendMessage(bar, TB_COMMANDTOINDEX, id, 0) : -1;
    if (index < 0 || !SendMessage(bar, TB_ISBUTTONENABLED, id, 0))
        return false;
    RECT button {};
    SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    return automation::ClickAt(
        bar, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
}

// Brings the running view's pad up by moving the cursor over its band.
void ShowPadUnderCursor()
{
    const HWND show = CPresentFrame::GetActiveWindow();
    const HWND pad = PadWindow();
    RECT client {}, band {};
    GetClientRect(show, &client);
    GetWindowRect(pad, &band);
    MapWindowPoints(nullptr, show, reinterpret_cast<POINT*>(&band), 2);
    PostMessage(show, WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 3, (band.top + band.bottom) / 2));
    PumpUntil([pad] { return IsWindowVisible(pad) != FALSE; });
}

// Clicks a pad button until what it does is seen. The display's own pointer stays where it
// is while the test posts moves into the band, so a crossing event of the real pointer
// (a menu or dialog that just closed over the view) can hide the pad again between the
// posted move and the click; a person's pointer would still be over the band then.
bool ClickPadButton(UINT id, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        ShowPadUnderCursor();
        ClickPadCommand(id);
        if (PumpUntil(done, 30000))
            return true;
    }
    return false;
}

} // namespace

TEST_F(Presentation, AGridsFullScreenShowsItsLayoutsPanesAndTheKeysChangeThem)
{
    g_NumberOfFrames = static_cast<DWORD>(IndexFromFrames(4));
    const std::string folder = HomePath("Quarters");
    MakePhotos(folder, 6);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 6);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 6)"); })) << PadText();
    const HWND show = CPresentFrame::GetActiveWindow();
    RECT client {};
    GetClientRect(show, &client);
    const LONG w = client.right, h = client.bottom;
    // The quarters' middles, whichever edge the pad takes.
    const std::vector<POINT> quarters { { w / 4, h / 4 }, { 3 * w / 4, h / 4 },
        { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
    const auto showsItems = [&](std::vector<int> items) {
        std::vector<COLORREF> wanted;
        for (const int i : items)
            wanted.push_back(kColours[i % 4]);
        return CellsShow(ShownColours(HomePath("q.png"), quarters), wanted);
    };
    EXPECT_TRUE(app.PumpUntil([&] { return showsItems({ 0, 1, 2, 3 }); }));
    KeepShow("four-panes.png");

    // Forward: the pictures move one pane to the left, the last pane takes the next.
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 04.jpg  (5 of 6)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return showsItems({ 1, 2, 3, 4 }); }));

    // Ctrl+2: two panes side by side, the current one (the last) kept.
    automation::PressKeys(show, MOD_CONTROL, '2');
    const std::vector<POINT> halves { { w / 4, h / 2 }, { 3 * w / 4, h / 2 } };
    EXPECT_TRUE(app.PumpUntil([&] {
        return CellsShow(ShownColours(HomePath("q.png"), halves), { kColours[3], kColours[0] });
    }));
    // A double click shows the current pane alone (its first click chose the right-hand
    // pane); the next brings both back, the one pane's click having moved it on to the
    // next picture meanwhile.
    automation::DoubleClick(show);
    EXPECT_TRUE(app.PumpUntil([&] {
        return CellsShow(ShownColours(HomePath("q.png"), halves), { 0, 0 })
            && CentreShows(kColours[0]);
    }));
    automation::DoubleClick(show);
    EXPECT_TRUE(app.PumpUntil([&] {
        return CellsShow(ShownColours(HomePath("q.png"), halves), { kColours[3], kColours[1] });
    }));

    EXPECT_TRUE(EndViewAndGridFocuses(app, frame, 5)) << "the current pane's row has the focus";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, AGridsSlideshowPutsItsSlidesIntoTheProfilesPanesInTurn)
{
    SlideShowDefaultProfile.delayMs = 60000;
    SlideShowDefaultProfile.settings.framesIndex = static_cast<DWORD>(IndexFromFrames(2));
    const std::string folder = HomePath("Halves");
    MakePhotos(folder, 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    RECT client {};
    GetClientRect(CPresentFrame::GetActiveWindow(), &client);
    const std::vector<POINT> halves { { client.right / 4, client.bottom / 2 },
        { 3 * client.right / 4, client.bottom / 2 } };
    const auto shows = [&](COLORREF left, COLORREF right) {
        return CellsShow(ShownColours(HomePath("h.png"), halves), { left, right });
    };
    EXPECT_TRUE(app.PumpUntil([&] { return shows(kColours[0], RGB(0, 0, 0)); }))
        << "the first slide takes the left pane";
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([&] { return shows(kColours[0], kColours[1]); }));
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([&] { return shows(kColours[2], kColours[1]); }))
        << "the third comes back to the left";
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));

    // All panes at once: every step fills the screen.
    SlideShowDefaultProfile.settings.framesAtOnce = 1;
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    EXPECT_TRUE(app.PumpUntil([&] { return shows(kColours[0], kColours[1]); }));
    Key(VK_RIGHT);
    EXPECT_TRUE(app.PumpUntil([&] { return shows(kColours[2], RGB(0, 0, 0)); }))
        << "the last screen leaves its second pane empty";
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, TheFullScreenViewZoomsPansTurnsMarksAndDeletesTheCurrentPicture)
{
    const std::string folder = HomePath("Zoomed");
    MakePhotos(folder, 1);
    const std::string split = folder + "/split.jpg";
    MakeSplitPhoto(split);
    const std::string photo = folder + "/photo 00.jpg";
    PaneShowItems items({ split, photo });
    const TestTrash trash;
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("320x240, 24 bpp, 100%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    RECT client {};
    GetClientRect(show, &client);
    const LONG w = client.right, h = client.bottom;
    // The view's caption is the options' template, the file's name, in white.
    auto* frame = dynamic_cast<CPresentFrame*>(CWnd::FromHandlePermanent(show));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::string(frame->GetPlayer().GetCaptionText()), "split.jpg");
    // Every pixel counts: the caption's letters are thin.
    EXPECT_TRUE(PumpUntil([] {
        return CountShown(RGB(255, 255, 255), HomePath("c.png"), 0, 1) > 20;
    })) << CountShown(RGB(255, 255, 255), HomePath("c.png"), 0, 1);
    // C held writes the file information over the top of the pane; let go, it is gone.
    const auto topLine = [] { return CountShown(RGB(255, 255, 255), HomePath("c.png"), 60); };
    EXPECT_EQ(topLine(), 0);
    PostMessage(show, WM_KEYDOWN, 'C', 0);
    EXPECT_TRUE(PumpUntil([&] { return topLine() > 20; }));
    PostMessage(show, WM_KEYUP, 'C', 0);
    EXPECT_TRUE(PumpUntil([&] { return topLine() == 0; }));

    // 800 % from the context menu, headed by the file's name: the picture's top-left corner
    // fills the screen; a drag to the left shows its right half.
    std::string heading;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        char text[64] = {};
        GetMenuString(menu, 57601, text, sizeof text, MF_BYCOMMAND);
        heading = text;
        return ID_PRESENT_ZOOM_800;
    });
    PostMessage(show, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(w / 2, h / 2));
    EXPECT_TRUE(PumpUntil([] { return PadShows("320x240, 24 bpp, 800%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    EXPECT_EQ(heading, "split.jpg");
    EXPECT_TRUE(PumpUntil([] { return CentreShows(RGB(220, 30, 30)); }));
    KeepShow("zoomed-pane.png");
    PostMessage(show, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(w - 10, h / 2));
    PostMessage(show, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, h / 2));
    PostMessage(show, WM_LBUTTONUP, 0, MAKELPARAM(10, h / 2));
    EXPECT_TRUE(PumpUntil([] { return CentreShows(RGB(30, 30, 220)); }));
    EXPECT_TRUE(PadShows("split.jpg  (1 of 2)")) << "a drag is no click: " << PadText();
    // Ctrl with the wheel toward the user steps the zoom up; keypad * fits the picture.
    PostMessage(show, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_TRUE(PumpUntil([] { return PadShows("808%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    Key(VK_MULTIPLY);
    EXPECT_TRUE(PumpUntil([] { return PadShows("320x240, 24 bpp, 100%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);

    // Ctrl+O turns the view: the document keeps the item's turn, the file stays as it was.
    automation::PressKeys(show, MOD_CONTROL, 'O');
    EXPECT_TRUE(PumpUntil([] { return PadShows("240x320", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    ASSERT_FALSE(document->rotations.empty());
    EXPECT_EQ(document->rotations.back(), 90u);
    EXPECT_EQ(FileSize(split).cx, 320);

    // Ctrl+R turns the next picture's file itself.
    Key(VK_RIGHT);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (2 of 2)"); })) << PadText();
    automation::PressKeys(show, MOD_CONTROL, 'R');
    EXPECT_TRUE(PumpUntil([&] { return FileSize(photo).cx == 240; }));
    EXPECT_TRUE(PumpUntil([] { return PadShows("240x320", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);

    // Ctrl+F4 marks it; Delete File sends it to the trash and the show closes the gap.
    const size_t told = document->bookmarks.size();
    automation::PressKeys(show, MOD_CONTROL, VK_F4);
    EXPECT_TRUE(PumpUntil([&] { return document->bookmarks.size() > told; }));
    EXPECT_EQ(document->bookmarks.back(), 1u);
    PostMessage(show, WM_COMMAND, ID_PRESENT_DELETE_FILE, 0);
    EXPECT_TRUE(PumpUntil([] { return PadShows("split.jpg  (1 of 1)"); })) << PadText();
    EXPECT_FALSE(std::filesystem::exists(photo));
    EXPECT_TRUE(TestTrash::Holds("photo 00.jpg"));

    // The zoom the view was left at is where the next one starts.
    PostMessage(show, WM_COMMAND, ID_PRESENT_ZOOM_200, 0);
    EXPECT_TRUE(PumpUntil([] { return PadShows("200%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_EQ(g_ZoomMode, 200u);
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    EXPECT_TRUE(PumpUntil([] { return PadShows("200%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
}

TEST_F(Presentation, TheFullScreenViewCopiesMovesAndLinksTheCurrentPicture)
{
    namespace fs = std::filesystem;
    const std::string folder = HomePath("Outings"), kept = HomePath("Kept"),
                      moved = HomePath("Moved"), album = HomePath("Albums/Outings.kda");
    MakePhotos(folder, 3);
    for (const std::string& made : { kept, moved, HomePath("Albums") })
        fs::create_directories(made);
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    ClearRecentList(kRecentCopyFolders);
    MasterOnTestThread app;
    ASSERT_TRUE(AddAlbumToList(album.c_str()));
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);
    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    const HWND show = CPresentFrame::GetActiveWindow();
    const auto chooseFolder = [](const std::string& chosen) {
        automation::PushDialogResponder([chosen](HWND dialog) {
            automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), chosen);
            automation::Click(GetDlgItem(dialog, IDOK));
        });
    };
    const auto chosen
        = [&] { return app.PumpUntil([] { return automation::PendingDialogResponders() == 0; }); };

    // The context menu's Copy To > Browse...: the folder chooser asks, the file is copied.
    std::vector<std::string> popups;
    chooseFolder(kept);
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        for (const int at :
            { kPresentCopyToPosition, kPresentMoveToPosition, kPresentLinkToPosition }) {
            char text[64] = {};
            GetMenuString(menu, static_cast<UINT>(at), text, sizeof text, MF_BYPOSITION);
            popups.push_back(text);
        }
        return ID_COPY_TO_BROWSE;
    });
    RECT client {};
    GetClientRect(show, &client);
    PostMessage(show, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.right / 2, client.bottom / 2));
    EXPECT_TRUE(app.PumpUntil([&] { return fs::exists(kept + "/photo 00.jpg"); }));
    EXPECT_EQ(popups, (std::vector<std::string> { "Copy &To", "&Move To", "&Link To" }));
    EXPECT_TRUE(fs::exists(folder + "/photo 00.jpg")) << "a copy leaves the file";

    // The pad's Copy opens the same popup, the folder now first in it.
    Key(VK_RIGHT);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 01.jpg  (2 of 3)"); })) << PadText();
    std::string recent;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        char text[MAX_PATH] = {};
        GetMenuString(menu, ID_COPY_TO_FIRST, text, sizeof text, MF_BYCOMMAND);
        recent = text;
        return ID_COPY_TO_FIRST;
    });
    EXPECT_TRUE(
        ClickPadButton(ID_PRESENT_PAD_COPY_TO, [&] { return fs::exists(kept + "/photo 01.jpg"); }));
    EXPECT_EQ(recent.rfind("Kept", 0), 0u) << recent;

    // Move To: a cancelled chooser keeps the picture; a folder chosen from the pad's Move
    // takes it out of the show and out of the grid.
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(GetDlgItem(dialog, IDCANCEL)); });
    ChooseFromContextMenu(ID_MOVE_TO_BROWSE);
    EXPECT_TRUE(chosen());
    EXPECT_TRUE(PadShows("photo 01.jpg  (2 of 3)")) << PadText();
    chooseFolder(moved);
    automation::PushMenuResponder([](HMENU) -> UINT { return ID_MOVE_TO_BROWSE; });
    EXPECT_TRUE(ClickPadButton(
        ID_PRESENT_PAD_MOVE_TO, [&] { return fs::exists(moved + "/photo 01.jpg"); }));
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 02.jpg  (2 of 2)"); })) << PadText();
    EXPECT_TRUE(fs::exists(moved + "/photo 01.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/photo 01.jpg"));
    EXPECT_TRUE(
        app.PumpUntil([&] { return SendMessage(GridWindow(frame), LVM_GETITEMCOUNT, 0, 0) == 2; }));

    // Link To the registered album: the album lists the picture where it is.
    ChooseFromContextMenu(ID_LINK_TO_FIRST);
    app.PumpUntil([] { return false; }, 200);
    Key(VK_ESCAPE);
    ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_NE(OpenFolder(app, album, 1, true), nullptr);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(Presentation, TheFullScreenViewsEffectsAndPropertiesActOnTheCurrentPicture)
{
    const std::string folder = HomePath("Effects");
    MakePhotos(folder, 1);
    PaneShowItems items(PhotoPaths(folder, 1));
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const DWORD savedEffects = g_UseImageEffects;
    g_UseImageEffects = 1;
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("320x240", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    const auto click = [](HWND dialog, int id) {
        automation::Click(automation::FindWindowByControlId(dialog, id));
    };
    const auto answered
        = [] { return PumpUntil([] { return automation::PendingDialogResponders() == 0; }); };

    // The sheet's quarter turn shows on the picture at once (Auto apply); Cancel puts the
    // picture back, and the item and its document keep what they had.
    std::string previewed;
    automation::PushDialogResponder([&](HWND dialog) {
        click(dialog, IDC_EFFECTS_AUTO_APPLY);
        click(dialog, IDC_EFFECTS_ROTATE_RIGHT);
        PumpUntil([] { return PadShows("240x320", IDC_PAD_FILE_INFO); });
        previewed = PadText(IDC_PAD_FILE_INFO);
        click(dialog, IDCANCEL);
    });
    ChooseFromContextMenu(ID_PRESENT_EFFECTS);
    EXPECT_TRUE(answered());
    EXPECT_NE(previewed.find("240x320"), std::string::npos) << previewed;
    EXPECT_TRUE(PumpUntil([] { return PadShows("320x240", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    EXPECT_EQ(items[0]->m_adjust.m_dwRotation, 0u);
    EXPECT_TRUE(document->rotations.empty());

    // The pad's Effects and OK: the turn stays, the document keeps it, the adjustments are on.
    automation::PushDialogResponder([&](HWND dialog) {
        click(dialog, IDC_EFFECTS_ROTATE_RIGHT);
        click(dialog, IDOK);
    });
    EXPECT_TRUE(ClickPadButton(
        ID_PRESENT_EFFECTS, [] { return automation::PendingDialogResponders() == 0; }));
    EXPECT_TRUE(PumpUntil([] { return PadShows("240x320", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    ASSERT_FALSE(document->rotations.empty());
    EXPECT_EQ(document->rotations.back(), 90u);
    EXPECT_EQ(g_UseImageEffects, 1u);

    // Properties: the sheet about the picture's file.
    std::string title, width;
    automation::PushDialogResponder([&](HWND sheet) {
        title = automation::WindowText(sheet);
        width = automation::WindowText(automation::FindWindowByControlId(sheet, IDC_ITEM_WIDTH));
        click(sheet, IDCANCEL);
    });
    ChooseFromContextMenu(ID_PRESENT_PROPERTIES);
    EXPECT_TRUE(answered());
    EXPECT_EQ(title, "Properties");
    EXPECT_NE(width.find("320"), std::string::npos) << width;
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_UseImageEffects = savedEffects;
}

TEST_F(Presentation, DeletingInAnAlbumsFullScreenViewAsksWhetherTheLinkedFileGoesToo)
{
    const std::string folder = HomePath("Linked"), album = HomePath("Albums/Linked.kda");
    MakePhotos(folder, 3);
    std::filesystem::create_directories(HomePath("Albums"));
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    const TestTrash trash;
    MasterOnTestThread app;
    {
        PaneShowItems photos(PhotoPaths(folder, 3));
        ASSERT_TRUE(LinkItemsToAlbumFile(album.c_str(), photos.list, nullptr, nullptr));
    }
    const HWND frame = OpenFolder(app, album, 3, true);
    ASSERT_NE(frame, nullptr);
    SendMessage(frame, WM_COMMAND, ID_FULL_SCREEN, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    struct Case {
        int answer;
        const char* file; // the current picture's, asked about
        const char* shown; // the pad afterwards
        int rows; // of the album's grid afterwards
        bool fileStays;
    };
    const Case kCases[] = {
        { IDCANCEL, "photo 00.jpg", "photo 00.jpg  (1 of 3)", 3, true },
        { IDNO, "photo 00.jpg", "photo 01.jpg  (1 of 2)", 2, true },
        { IDYES, "photo 01.jpg", "photo 02.jpg  (1 of 1)", 1, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        std::string asked;
        automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
            asked = box.text;
            return c.answer;
        });
        ChooseFromContextMenu(ID_PRESENT_DELETE_FILE);
        EXPECT_TRUE(app.PumpUntil([] { return automation::PendingMessageBoxResponders() == 0; }));
        EXPECT_EQ(asked, "Would you like to delete linked files too?");
        EXPECT_TRUE(app.PumpUntil([&] { return PadShows(c.shown); })) << PadText();
        EXPECT_TRUE(app.PumpUntil(
            [&] { return SendMessage(GridWindow(frame), LVM_GETITEMCOUNT, 0, 0) == c.rows; }));
        EXPECT_EQ(std::filesystem::exists(folder + "/" + c.file), c.fileStays);
        EXPECT_EQ(TestTrash::Holds(c.file), !c.fileStays);
    }
    Key(VK_ESCAPE);
    ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    // The album file keeps only the picture left: its window opened again lists one (the
    // folder's window keeps the program running meanwhile, with the two files left).
    ASSERT_NE(OpenFolder(app, folder, 2), nullptr);
    PostMessage(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return !IsWindow(frame); }));
    EXPECT_NE(OpenFolder(app, album, 1, true), nullptr);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A picture that fits its pane takes a zoom rectangle: drawn with the left button, it stays
// until the next click, which zooms to it when it falls inside it.
TEST_F(Presentation, TheFullScreenViewZoomsToARectangleDrawnOverThePicture)
{
    const std::string folder = HomePath("Band");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    auto* frame = dynamic_cast<CPresentFrame*>(CWnd::FromHandlePermanent(show));
    ASSERT_NE(frame, nullptr);
    const RECT cell = frame->GetPaneRect(0);
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    RECT image = frame->GetPlayer().GetPane(0)->GetImageRect(client);
    OffsetRect(&image, cell.left, cell.top);
    // The drag as the display queues it: the press, the moves, the release.
    const auto drag = [show](POINT from, POINT to) {
        PostMessage(show, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        PostMessage(show, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        SendMessage(show, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        PumpUntil([] { return false; }, 20);
    };
    const POINT corner { image.left + 10, image.top + 10 };
    const POINT inside { image.left + 60, image.top + 30 };
    const POINT far { image.right - 10, image.bottom - 10 };

    // Drawn, and taken away by a click beside it: no zoom, no next picture.
    drag(corner, POINT { corner.x + 100, corner.y + 50 });
    drag(far, far);
    // A click beside the picture does nothing either.
    drag(POINT { cell.left + 2, cell.top + 2 }, POINT { cell.left + 2, cell.top + 2 });
    EXPECT_TRUE(PadShows("photo 00.jpg  (1 of 2)")) << PadText();
    EXPECT_TRUE(PadShows("320x240, 24 bpp, 100%", IDC_PAD_FILE_INFO)) << PadText(IDC_PAD_FILE_INFO);

    // Drawn backwards, 100 x 50 pixels, and clicked inside: it fills the pane.
    drag(POINT { corner.x + 100, corner.y + 50 }, corner);
    drag(inside, inside);
    const int zoom = std::min(client.right * 100 / 100, client.bottom * 100 / 50);
    EXPECT_TRUE(PumpUntil([&] {
        return PadShows(
            ", " + std::to_string(std::min(zoom, CPaneImage::kMaxZoom)) + "%", IDC_PAD_FILE_INFO);
    })) << PadText(IDC_PAD_FILE_INFO);
    EXPECT_TRUE(PadShows("photo 00.jpg  (1 of 2)")) << PadText();

    // Back at best fit, a plain click on the picture moves on.
    Key(VK_MULTIPLY);
    drag(inside, inside);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
}

TEST_F(Presentation, WhereADoubleClickClosesTheViewAClickWaitsForTheDoubleClickTime)
{
    const std::string folder = HomePath("Clicks");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    const BOOL saved = g_FSCloseOnDblClk;
    g_FSCloseOnDblClk = 1;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    automation::Click(show);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
    automation::DoubleClick(show);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_FSCloseOnDblClk = saved;
}

namespace {

// The running view's frame.
CPresentFrame* ActiveFrame()
{
    return dynamic_cast<CPresentFrame*>(
        CWnd::FromHandlePermanent(CPresentFrame::GetActiveWindow()));
}

// The state of a context menu's entry as the menu opens: enabled and checked.
struct MenuEntryState {
    bool seen = false;
    bool enabled = false;
    bool checked = false;
};

// A right click in the middle of the show; the menu's entry `looked` is read, then command
// is chosen (0: the menu is closed).
MenuEntryState LookAtContextMenu(UINT looked, UINT command)
{
    MenuEntryState state;
    const HWND show = CPresentFrame::GetActiveWindow();
    RECT client {};
    GetClientRect(show, &client);
    bool answered = false;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        // The entry may lie in a submenu (the zoom's).
        std::function<bool(HMENU)> find = [&](HMENU in) {
            for (int i = 0; i < GetMenuItemCount(in); ++i) {
                if (HMENU sub = GetSubMenu(in, i)) {
                    if (find(sub))
                        return true;
                } else if (GetMenuItemID(in, i) == looked) {
                    const UINT flags = GetMenuState(in, looked, MF_BYCOMMAND);
                    state.seen = true;
                    state.enabled = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
                    state.checked = (flags & MF_CHECKED) != 0;
                    return true;
                }
            }
            return false;
        };
        find(menu);
        answered = true;
        return command;
    });
    PostMessage(show, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.right / 2, client.bottom / 2));
    PumpUntil([&] { return answered; });
    // The chosen command is posted behind the menu: let it run.
    SendMessage(show, WM_NULL, 0, 0);
    DispatchQueued();
    return state;
}

// A picture of 1-pixel columns, black and white in turn: stretched it stays black and white,
// resampled its columns blend into greys.
void MakeStripes(const std::string& path)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 40; ++x)
            KitPutPixelColor(&bitmap, y, x, x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_BMP, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// How many pixels around the middle of the show are grey (neither near black nor near white).
int GreysShown()
{
    KitBitmap picture {};
    if (!LoadShownPicture(HomePath("g.png"), &picture))
        return -1;
    int greys = 0;
    for (LONG y = picture.Height / 2 - 20; y < picture.Height / 2 + 20; ++y)
        for (LONG x = picture.Width / 2 - 100; x < picture.Width / 2 + 100; ++x) {
            const int level = GetGValue(KitGetPixelColor(&picture, y, x));
            greys += level > 40 && level < 215;
        }
    KitFreeBitmap(&picture);
    return greys;
}

} // namespace

// The full-screen view's pad lies over the pictures and shows itself only while the cursor is
// over its band; "PadAlways" keeps it beside them for the whole view.
TEST_F(Presentation, TheViewsPadComesWithTheCursorOverItsBandAndGoesWhenItLeaves)
{
    const std::string folder = HomePath("Hover");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    const DWORD savedAlways = g_PadAlways, savedPosition = g_PadPosition;
    g_PadAlways = 0;
    g_PadPosition = 1;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    const HWND pad = PadWindow();
    ASSERT_NE(pad, nullptr);
    RECT client {}, band {};
    GetClientRect(show, &client);
    GetWindowRect(pad, &band);
    const LONG w = client.right, h = client.bottom;
    EXPECT_FALSE(IsWindowVisible(pad)) << "no pad until the cursor comes";
    // The pictures take the whole screen, the pad's band too.
    const RECT cell = ActiveFrame()->GetPaneRect(0);
    EXPECT_EQ(cell.bottom, h);
    // The pad's own margin, left of its lines and buttons.
    const POINT inBand { 2, h - (band.bottom - band.top) / 2 };
    const auto bandIsPad = [&] {
        return Near(ShownColours(HomePath("b.png"), { inBand })[0], GetSysColor(COLOR_BTNFACE));
    };
    EXPECT_FALSE(bandIsPad());

    // The cursor comes down onto the band: the pad shows, with the picture's line.
    PostMessage(show, WM_MOUSEMOVE, 0, MAKELPARAM(inBand.x, inBand.y));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(pad) && bandIsPad(); }));
    KeepShow("pad-shown.png");
    // Its Next button moves on, and the pad stays under the cursor.
    ClickPadCommand(ID_PRESENT_NEXT);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(pad) && bandIsPad(); }));
    // The cursor goes back over the picture: the pad goes and the picture shows where it was.
    PostMessage(show, WM_MOUSEMOVE, 0, MAKELPARAM(w / 2, h / 2));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(pad) && !bandIsPad(); }));
    KeepShow("pad-hidden.png");
    EXPECT_EQ(GetFocus(), show) << "the keys are the view's again";
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));

    // "PadAlways": the pad is there from the start, beside the pictures, and stays.
    g_PadAlways = 1;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    EXPECT_TRUE(IsWindowVisible(PadWindow()));
    EXPECT_EQ(ActiveFrame()->GetPaneRect(0).bottom, h - (band.bottom - band.top));
    PostMessage(CPresentFrame::GetActiveWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(w / 2, h / 2));
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg"); }));
    EXPECT_TRUE(IsWindowVisible(PadWindow()));
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_PadAlways = savedAlways;
    g_PadPosition = savedPosition;
}

// The view's menu switches the captions (the library's "AttachedData") and the high-quality
// resampling of zoomed pictures ("ResampleInFullScreen"); each entry is checked while on.
TEST_F(Presentation, TheViewsMenuSwitchesItsCaptionsAndItsResampling)
{
    const std::string folder = HomePath("Switches");
    MakePhotos(folder, 1);
    const std::string stripes = folder + "/stripes.bmp";
    MakeStripes(stripes);
    PaneShowItems items({ folder + "/photo 00.jpg", stripes });
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const DWORD savedCaptions = g_AttachedData, savedResample = g_ResampleInFullScreen;
    g_AttachedData = 1;
    g_ResampleInFullScreen = 0;
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    // The caption, the file's name in white letters at the foot of the picture.
    const auto captionPixels
        = [] { return CountShown(RGB(255, 255, 255), HomePath("c.png"), 0, 1); };
    EXPECT_TRUE(PumpUntil([&] { return captionPixels() > 20; })) << captionPixels();
    KeepShow("captions-on.png");

    MenuEntryState entry = LookAtContextMenu(ID_PRESENT_ATTACHED_DATA, ID_PRESENT_ATTACHED_DATA);
    EXPECT_TRUE(entry.seen && entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return captionPixels() == 0; })) << captionPixels();
    EXPECT_EQ(g_AttachedData, 0u);
    entry = LookAtContextMenu(ID_PRESENT_ATTACHED_DATA, ID_PRESENT_ATTACHED_DATA);
    EXPECT_TRUE(entry.seen && !entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return captionPixels() > 20; })) << captionPixels();
    EXPECT_EQ(g_AttachedData, 1u);

    // The stripes at 800 %: stretched, the columns stay black and white; resampled, their
    // edges blend into greys; switched off again, they are sharp again.
    Key(VK_RIGHT);
    EXPECT_TRUE(PumpUntil([] { return PadShows("stripes.bmp  (2 of 2)"); })) << PadText();
    LookAtContextMenu(ID_PRESENT_ZOOM_800, ID_PRESENT_ZOOM_800);
    EXPECT_TRUE(PumpUntil([] { return PadShows("800%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    EXPECT_TRUE(PumpUntil([] { return GreysShown() == 0; })) << GreysShown();
    entry = LookAtContextMenu(ID_PRESENT_RESAMPLING, ID_PRESENT_RESAMPLING);
    EXPECT_TRUE(entry.seen && !entry.checked);
    EXPECT_TRUE(PumpUntil([] { return GreysShown() > 400; })) << GreysShown();
    EXPECT_EQ(g_ResampleInFullScreen, 1u);
    KeepShow("resampled.png");
    entry = LookAtContextMenu(ID_PRESENT_RESAMPLING, ID_PRESENT_RESAMPLING);
    EXPECT_TRUE(entry.seen && entry.checked);
    EXPECT_TRUE(PumpUntil([] { return GreysShown() == 0; })) << GreysShown();
    EXPECT_EQ(g_ResampleInFullScreen, 0u);

    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_AttachedData = savedCaptions;
    g_ResampleInFullScreen = savedResample;
}

// The slideshow pad's Info, Captions and Sound switch the show and keep the new value in the
// library's "FileInfo", "Captions" and "Sound", so that the next slideshow starts as this one
// was left; the view's File Info does the same with "FullScreenFileInfo", and neither kind of
// show touches the other's.
TEST_F(Presentation, TheSwitchesOfAShowAreKeptForTheNextOne)
{
    SlideShowDefaultProfile.delayMs = 60000;
    SlideShowDefaultProfile.settings.showCaptions = 1; // a show with captions to switch
    const std::string folder = HomePath("Kept");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const DWORD saved[] = { g_Sound, g_Captions, g_FileInfo, g_FullScreenFileInfo };
    g_Sound = g_Captions = g_FileInfo = 1;
    g_FullScreenFileInfo = 0;
    // The file information: white letters over the black band above the picture.
    const auto infoPixels = [] { return CountShown(RGB(255, 255, 255), HomePath("i.png"), 40, 1); };
    const auto player = [] { return &ActiveFrame()->GetPlayer(); };
    const auto endShow = [] {
        Key(VK_ESCAPE);
        return PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; });
    };

    ASSERT_TRUE(
        CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, nullptr, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    EXPECT_TRUE(player()->SoundOn() && player()->CaptionsOn() && player()->FileInfoOn());
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() > 20; })) << infoPixels();
    KeepShow("slideshow-file-info.png");
    for (const UINT id : { ID_PRESENT_FILE_INFO, ID_PRESENT_CAPTIONS, ID_PRESENT_SOUND })
        ClickPadCommand(id);
    EXPECT_TRUE(PumpUntil([&] {
        return !player()->FileInfoOn() && !player()->CaptionsOn() && !player()->SoundOn();
    }));
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() == 0; })) << infoPixels();
    EXPECT_EQ(g_FileInfo, 0u);
    EXPECT_EQ(g_Captions, 0u);
    EXPECT_EQ(g_Sound, 0u);
    ASSERT_TRUE(endShow());

    // The next slideshow starts with all three off; Info brings the line back and keeps it.
    ASSERT_TRUE(
        CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, nullptr, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return CentreShows(kColours[0]); }));
    EXPECT_FALSE(player()->SoundOn() || player()->CaptionsOn() || player()->FileInfoOn());
    EXPECT_EQ(infoPixels(), 0);
    ClickPadCommand(ID_PRESENT_FILE_INFO);
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() > 20; })) << infoPixels();
    EXPECT_EQ(g_FileInfo, 1u);
    EXPECT_EQ(player()->GetProfile().showFileInfo, 1u);
    ASSERT_TRUE(endShow());

    // The view's File Info, from its menu: off as "FullScreenFileInfo" says, then on and kept.
    g_FileInfo = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    EXPECT_FALSE(player()->FileInfoOn());
    MenuEntryState entry = LookAtContextMenu(ID_PRESENT_FS_FILE_INFO, ID_PRESENT_FS_FILE_INFO);
    EXPECT_TRUE(entry.seen && entry.enabled && !entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() > 20; })) << infoPixels();
    EXPECT_EQ(g_FullScreenFileInfo, 1u);
    EXPECT_EQ(g_FileInfo, 0u) << "the slideshow's own is not the view's";
    ASSERT_TRUE(endShow());
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    EXPECT_TRUE(player()->FileInfoOn());
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() > 20; })) << infoPixels();
    entry = LookAtContextMenu(ID_PRESENT_FS_FILE_INFO, ID_PRESENT_FS_FILE_INFO);
    EXPECT_TRUE(entry.seen && entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return infoPixels() == 0; })) << infoPixels();
    EXPECT_EQ(g_FullScreenFileInfo, 0u);
    EXPECT_FALSE(player()->FileInfoOn());
    EXPECT_TRUE(endShow());

    g_Sound = saved[0];
    g_Captions = saved[1];
    g_FileInfo = saved[2];
    g_FullScreenFileInfo = saved[3];
}

// Each pad's buttons show pictures of their own, so that no two look alike, and each tip
// names its button's command. The slideshow pad has no turns, the view's pad no pause; the
// view's Rotate drops down the three turns of the file.
TEST_F(Presentation, ThePadsButtonsShowPicturesOfTheirOwnAndTipsNamingTheirCommands)
{
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Pictured");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const DWORD savedAlways = g_PadAlways;
    g_PadAlways = 0; // the view's pad comes with the cursor, as it does by default

    struct Named {
        UINT id;
        const char* tip;
    };
    struct Pad {
        const char* what;
        BOOL slideshow;
        std::vector<Named> named; // some of its buttons and their tips
        std::vector<UINT> absent;
    };
    const Pad kPads[] = {
        { "slideshow", TRUE,
            { { ID_PRESENT_FILE_INFO, "File Info" }, { ID_PRESENT_CAPTIONS, "Captions" },
                { ID_PRESENT_SOUND, "Sound" }, { ID_PRESENT_BEGIN, "Begin" },
                { ID_PRESENT_PREVIOUS, "Previous Image" }, { ID_PRESENT_PAUSE, "Pause" },
                { ID_PRESENT_NEXT, "Next Image" }, { ID_PRESENT_END, "End" },
                { ID_PRESENT_EXIT, "Exit" } },
            { ID_PRESENT_ROTATE_RIGHT, ID_PRESENT_ZOOM_BEST_FIT } },
        { "full-screen view", FALSE,
            { { ID_PRESENT_PAD_COPY_TO, "Copy To" }, { ID_PRESENT_PAD_MOVE_TO, "Move To" },
                { ID_PRESENT_PAD_LINK_TO, "Link To" }, { ID_PRESENT_IMAGE_SHIFT, "Image Shift" },
                { ID_PRESENT_ATTACHED_DATA, "Display Captions" }, { ID_PRESENT_EFFECTS, "Effects" },
                { ID_PRESENT_ROTATE_RIGHT, "Rotate File" },
                { ID_PRESENT_ZOOM_BEST_FIT, "Best Fit" }, { ID_PRESENT_DELETE_FILE, "Delete File" },
                { ID_PRESENT_BOOKMARK, "Toggle Bookmark" }, { ID_PRESENT_PLAY_SOUND, "Play Sound" },
                { ID_PRESENT_PLAY_MOVIE, "Play Movie" }, { ID_PRESENT_PREVIOUS, "Previous Image" },
                { ID_PRESENT_NEXT, "Next Image" }, { ID_PRESENT_EXIT, "Exit" } },
            { ID_PRESENT_PAUSE, ID_PRESENT_BEGIN, ID_PRESENT_END } },
    };
    for (const Pad& pad : kPads) {
        SCOPED_TRACE(pad.what);
        ASSERT_TRUE(pad.slideshow
                ? CPresentFrame::StartShow(
                    nullptr, FALSE, items.list, nullptr, nullptr, 0, document.Get())
                : CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
        ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
        const HWND bar = PadToolBar();
        ASSERT_NE(bar, nullptr);
        const auto list = reinterpret_cast<HIMAGELIST>(SendMessage(bar, TB_GETIMAGELIST, 0, 0));
        ASSERT_NE(list, nullptr);
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
        EXPECT_EQ(cx, 20);
        EXPECT_EQ(cy, 20);

        // Every button that is no gap: its command, its picture's index and its pixels drawn
        // over a colour no picture has.
        struct Shown {
            UINT id;
            int image;
            std::vector<COLORREF> pixels;
        };
        std::vector<Shown> shown;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, cx, cy);
        HGDIOBJ old = SelectObject(dc, canvas);
        const COLORREF under = RGB(1, 2, 3);
        const int count = static_cast<int>(SendMessage(bar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button {};
            SendMessage(
                bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
            if (button.fsStyle & BTNS_SEP)
                continue;
            const RECT all { 0, 0, cx, cy };
            HBRUSH brush = CreateSolidBrush(under);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            ImageList_Draw(list, button.iBitmap, dc, 0, 0, ILD_TRANSPARENT);
            Shown one { static_cast<UINT>(button.idCommand), button.iBitmap, {} };
            for (int y = 0; y < cy; ++y)
                for (int x = 0; x < cx; ++x)
                    one.pixels.push_back(GetPixel(dc, x, y));
            shown.push_back(std::move(one));
        }
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);

        EXPECT_EQ(shown.size(), pad.named.size());
        for (size_t a = 0; a < shown.size(); ++a) {
            SCOPED_TRACE(shown[a].id);
            const auto drawn = std::count_if(shown[a].pixels.begin(), shown[a].pixels.end(),
                [&](COLORREF c) { return c != under; });
            EXPECT_GT(drawn, 20) << "a picture, not a blank button";
            for (size_t b = a + 1; b < shown.size(); ++b) {
                EXPECT_NE(shown[a].image, shown[b].image) << shown[b].id;
                EXPECT_NE(shown[a].pixels, shown[b].pixels) << "looks like " << shown[b].id;
            }
        }

        // The tips, as the bar's tool tip asks for them.
        const auto tips = reinterpret_cast<HWND>(SendMessage(bar, TB_GETTOOLTIPS, 0, 0));
        ASSERT_NE(tips, nullptr);
        for (const Named& named : pad.named) {
            SCOPED_TRACE(named.tip);
            char text[80] = {};
            TTTOOLINFO tool {};
            tool.cbSize = sizeof tool;
            tool.hwnd = bar;
            tool.uId = named.id;
            tool.lpszText = text;
            SendMessage(tips, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&tool));
            EXPECT_STREQ(text, named.tip);
        }
        for (const UINT id : pad.absent)
            EXPECT_LT(SendMessage(bar, TB_COMMANDTOINDEX, id, 0), 0) << id;

        if (!pad.slideshow) {
            // The arrow beside Rotate: the turns of the file at the cursor, no turn made yet.
            std::vector<UINT> offered;
            bool opened = false;
            for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
                automation::PushMenuResponder([&](HMENU menu) -> UINT {
                    opened = true;
                    for (int i = 0; i < GetMenuItemCount(menu); ++i)
                        offered.push_back(GetMenuItemID(menu, i));
                    return 0;
                });
                ShowPadUnderCursor();
                RECT rotate {};
                SendMessage(bar, TB_GETITEMRECT,
                    SendMessage(bar, TB_COMMANDTOINDEX, ID_PRESENT_ROTATE_RIGHT, 0),
                    reinterpret_cast<LPARAM>(&rotate));
                automation::ClickAt(bar, rotate.right - 3, (rotate.top + rotate.bottom) / 2);
                PumpUntil([&] { return opened; }, 5000);
                if (!opened)
                    automation::ClearMenuResponders();
            }
            ASSERT_TRUE(opened);
            std::sort(offered.begin(), offered.end());
            EXPECT_EQ(offered,
                (std::vector<UINT> {
                    ID_PRESENT_ROTATE_RIGHT, ID_PRESENT_ROTATE_LEFT, ID_PRESENT_ROTATE_180 }));
            EXPECT_TRUE(PadShows("photo 00.jpg  (1 of 2)")) << PadText();
        }
        KeepShow(pad.slideshow ? "slideshow-pad-pictures.png" : "view-pad-pictures.png");
        Key(VK_ESCAPE);
        ASSERT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    g_PadAlways = savedAlways;
}

// The slideshow pad's tool bar as the grid's Slideshow starts it (on the grid's thread): its
// switches are shown pressed in while they are on and follow their buttons, Captions is greyed
// for a show without captions, and Begin only where there is a slide to go back to. What the
// switches were left at is the library's for the next show.
TEST_F(Presentation, TheSlideshowPadsButtonsShowTheShowsSwitches)
{
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Switches");
    MakePhotos(folder, 3);
    const DWORD saved[] = { g_Sound, g_Captions, g_FileInfo };
    g_Sound = 1;
    g_Captions = 1;
    g_FileInfo = 0;
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 3);
    ASSERT_NE(frame, nullptr);
    const auto checked
        = [](UINT id) { return SendMessage(PadToolBar(), TB_ISBUTTONCHECKED, id, 0) != FALSE; };
    const auto enabled
        = [](UINT id) { return SendMessage(PadToolBar(), TB_ISBUTTONENABLED, id, 0) != FALSE; };
    const auto endShow = [&] {
        Key(VK_ESCAPE);
        return app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; });
    };

    // A show without captions: nothing to switch on, whatever the library kept.
    SlideShowDefaultProfile.settings.showCaptions = 0;
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    ASSERT_NE(PadToolBar(), nullptr);
    EXPECT_TRUE(app.PumpUntil([&] { return !enabled(ID_PRESENT_CAPTIONS); }));
    EXPECT_FALSE(checked(ID_PRESENT_CAPTIONS));
    EXPECT_FALSE(ClickPadCommand(ID_PRESENT_CAPTIONS)) << "a greyed button takes no click";
    // Clicked all the same, it changes nothing.
    const HWND bar = PadToolBar();
    RECT captions {};
    SendMessage(bar, TB_GETITEMRECT, SendMessage(bar, TB_COMMANDTOINDEX, ID_PRESENT_CAPTIONS, 0),
        reinterpret_cast<LPARAM>(&captions));
    automation::ClickAt(
        bar, (captions.left + captions.right) / 2, (captions.top + captions.bottom) / 2);
    EXPECT_TRUE(enabled(ID_PRESENT_SOUND) && checked(ID_PRESENT_SOUND));
    EXPECT_TRUE(enabled(ID_PRESENT_FILE_INFO) && !checked(ID_PRESENT_FILE_INFO));
    EXPECT_TRUE(enabled(ID_PRESENT_PAUSE) && !checked(ID_PRESENT_PAUSE));
    EXPECT_FALSE(enabled(ID_PRESENT_BEGIN)) << "the first slide";
    EXPECT_TRUE(enabled(ID_PRESENT_NEXT));
    EXPECT_TRUE(enabled(ID_PRESENT_END));
    EXPECT_FALSE(checked(ID_PRESENT_CAPTIONS));
    ASSERT_TRUE(endShow());
    EXPECT_EQ(g_Captions, 1u) << "kept for a show that has captions";

    // With captions: the button is live, and every switch follows its button both ways.
    SlideShowDefaultProfile.settings.showCaptions = 1;
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return enabled(ID_PRESENT_CAPTIONS); }));
    EXPECT_TRUE(checked(ID_PRESENT_CAPTIONS));
    for (const UINT id : { ID_PRESENT_FILE_INFO, ID_PRESENT_CAPTIONS, ID_PRESENT_SOUND }) {
        SCOPED_TRACE(id);
        const bool before = checked(id);
        ASSERT_TRUE(ClickPadCommand(id));
        EXPECT_TRUE(app.PumpUntil([&] { return checked(id) == !before; }));
        ASSERT_TRUE(ClickPadCommand(id));
        EXPECT_TRUE(app.PumpUntil([&] { return checked(id) == before; }));
    }
    // Pause is pressed in while the show waits.
    ASSERT_TRUE(ClickPadCommand(ID_PRESENT_PAUSE));
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("paused"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return checked(ID_PRESENT_PAUSE); }));
    ASSERT_TRUE(ClickPadCommand(ID_PRESENT_PAUSE));
    EXPECT_TRUE(app.PumpUntil([&] { return !checked(ID_PRESENT_PAUSE); }));
    // The run goes on at once: Begin has a slide to go back to.
    EXPECT_TRUE(app.PumpUntil([] { return PadShows("photo 01.jpg  (2 of 3)"); })) << PadText();
    EXPECT_TRUE(app.PumpUntil([&] { return enabled(ID_PRESENT_BEGIN); }));
    // Info left on, Sound off: the next show starts so.
    ASSERT_TRUE(ClickPadCommand(ID_PRESENT_FILE_INFO));
    EXPECT_TRUE(app.PumpUntil([&] { return checked(ID_PRESENT_FILE_INFO); }));
    ASSERT_TRUE(ClickPadCommand(ID_PRESENT_SOUND));
    EXPECT_TRUE(app.PumpUntil([&] { return !checked(ID_PRESENT_SOUND); }));
    KeepShow("slideshow-pad-switches.png");
    ASSERT_TRUE(endShow());
    EXPECT_EQ(g_FileInfo, 1u);
    EXPECT_EQ(g_Sound, 0u);
    EXPECT_EQ(g_Captions, 1u);

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    g_Sound = saved[0];
    g_Captions = saved[1];
    g_FileInfo = saved[2];
}

// "PadTransparency" below 255 lets the slide show through the slideshow's pad, and the slide
// takes the whole screen, under the pad too; an opaque pad keeps its band to itself. The
// blend stays what it is when the slide is painted again.
TEST_F(Presentation, ATranslucentPadShowsTheSlideThroughIt)
{
    SlideShowDefaultProfile.delayMs = 60000;
    const std::string folder = HomePath("Through");
    std::filesystem::create_directories(folder);
    {
        // A picture as large as the screen, so that the slide lies under the pad's band.
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, kColours[2]);
        ASSERT_EQ(KitSaveFile((folder + "/wide.jpg").c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    const DWORD savedAlpha = g_PadTransparency, savedPosition = g_PadPosition;
    g_PadPosition = 1;
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 1);
    ASSERT_NE(frame, nullptr);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto mix = [](COLORREF under, COLORREF over, unsigned alpha) {
        const auto channel = [alpha](unsigned u, unsigned o) {
            return static_cast<BYTE>((o * alpha + u * (255 - alpha) + 127) / 255);
        };
        return RGB(channel(GetRValue(under), GetRValue(over)),
            channel(GetGValue(under), GetGValue(over)), channel(GetBValue(under), GetBValue(over)));
    };
    for (const DWORD alpha : { 96u, 255u }) {
        SCOPED_TRACE(alpha);
        g_PadTransparency = alpha;
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return PadShows("wide.jpg  (1 of 1)"); })) << PadText();
        ASSERT_TRUE(app.PumpUntil([] { return CentreShows(kColours[2]); }));
        const COLORREF slide = CentreColour(HomePath("c.png"));
        const HWND show = CPresentFrame::GetActiveWindow();
        RECT client {}, band {};
        GetClientRect(show, &client);
        GetWindowRect(PadWindow(), &band);
        MapWindowPoints(nullptr, show, reinterpret_cast<POINT*>(&band), 2);
        EXPECT_EQ(band.bottom, client.bottom) << "the pad at the bottom edge";
        // The pad's own margin, left of its icon and line, and the slide just above the band
        // at the same edge: the picture fills the show's area, which an opaque pad narrows.
        const POINT margin { 2, (band.top + band.bottom) / 2 };
        const POINT above { 2, band.top - 4 };
        const auto shown = [&] { return ShownColours(HomePath("m.png"), { margin, above }); };
        const COLORREF want = alpha == 255 ? face : mix(slide, face, alpha);
        EXPECT_TRUE(app.PumpUntil([&] { return Near(shown()[0], want); }))
            << std::hex << shown()[0] << " for " << want;
        if (alpha < 255) {
            EXPECT_FALSE(Near(want, slide));
            EXPECT_FALSE(Near(want, face));
            EXPECT_TRUE(Near(shown()[1], slide)) << "the slide runs under the pad";
            KeepShow("translucent-pad.png");
            // The slide painted again: still one blend, not a blend of the blend.
            InvalidateRect(show, nullptr, FALSE);
            UpdateWindow(show);
            EXPECT_TRUE(Near(shown()[0], want)) << std::hex << shown()[0];
        } else {
            EXPECT_FALSE(Near(shown()[1], slide)) << "the slide keeps out of an opaque band";
        }
        Key(VK_ESCAPE);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    g_PadTransparency = savedAlpha;
    g_PadPosition = savedPosition;
}

// How many pixels of picture inside area are near colour, or with `differ` how many are not.
int CountIn(KitBitmap& picture, const RECT& area, COLORREF colour, bool differ = false)
{
    int count = 0;
    for (LONG y = std::max<LONG>(0, area.top); y < std::min(picture.Height, area.bottom); ++y)
        for (LONG x = std::max<LONG>(0, area.left); x < std::min(picture.Width, area.right); ++x)
            count += Near(KitGetPixelColor(&picture, y, x), colour) != differ;
    return count;
}

// How many pixels of the show's window inside area (client coordinates) are near colour, or
// with `differ` how many are not.
int CountShownIn(const RECT& area, COLORREF colour, bool differ = false)
{
    KitBitmap picture {};
    if (!LoadShownPicture(HomePath("area.png"), &picture))
        return -1;
    const int count = CountIn(picture, area, colour, differ);
    KitFreeBitmap(&picture);
    return count;
}

// The white pixels of the show's window in each area, all from one picture of the screen
// (a wait looks again and again, and each picture is the whole screen saved and read back);
// empty without a show.
std::vector<int> WhiteShownIn(const std::vector<RECT>& areas)
{
    KitBitmap picture {};
    if (!LoadShownPicture(HomePath("area.png"), &picture))
        return {};
    std::vector<int> counts;
    for (const RECT& area : areas)
        counts.push_back(CountIn(picture, area, RGB(255, 255, 255)));
    KitFreeBitmap(&picture);
    return counts;
}

// A translucent pad that stays over the slideshow lies over the slides, not beside them: the
// picture runs under it, but the slide's texts -- the file information at the top, the
// caption at the bottom -- keep out of its band, at whichever edge it lies, so that neither
// is read through the pad.
TEST_F(Presentation, ATranslucentPadKeepsTheSlidesTextsOutOfItsBand)
{
    const std::string folder = HomePath("Covered");
    std::filesystem::create_directories(folder);
    {
        // A dark picture as large as the screen: white text shows wherever it is drawn.
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, kColours[2]);
        ASSERT_EQ(KitSaveFile((folder + "/photo 00.jpg").c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    PaneShowItems items(PhotoPaths(folder, 1));
    CSlideShowProfile profile(TRUE);
    profile.fullScreenView = 0;
    profile.delayMs = 60000;
    profile.controlPad = 1;
    profile.playMusic = 0;
    profile.settings.showEffects = 0;
    profile.settings.showTransitions = 0;
    profile.settings.showShapes = 0;
    profile.settings.showTitle = 0;
    // The caption along the bottom edge, white letters without a box.
    profile.settings.showCaptions = 1;
    profile.settings.captionText = "<Name>";
    profile.settings.captionRect[0] = 0;
    profile.settings.captionRect[1] = 85;
    profile.settings.captionRect[2] = 100;
    profile.settings.captionRect[3] = 15;
    profile.settings.captionVAlign = 2;
    profile.settings.captionTextColor = RGB(255, 255, 255);
    profile.settings.captionBackground = 0;
    profile.settings.captionBackAlpha = 255;
    const DWORD savedAlpha = g_PadTransparency, savedPosition = g_PadPosition;
    const DWORD savedInfo = g_FileInfo, savedCaptions = g_Captions;
    g_FileInfo = 1;
    g_Captions = 1;
    g_PadTransparency = 160;
    for (const DWORD position : { 0u, 1u }) {
        SCOPED_TRACE(position == 1 ? "the pad at the bottom" : "the pad at the top");
        g_PadPosition = position;
        ASSERT_TRUE(
            CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, nullptr));
        ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 1)"); })) << PadText();
        CPresentFrame* frame = ActiveFrame();
        ASSERT_NE(frame, nullptr);
        const HWND show = frame->m_hWnd;
        RECT client {}, band {};
        GetClientRect(show, &client);
        GetWindowRect(PadWindow(), &band);
        MapWindowPoints(nullptr, show, reinterpret_cast<POINT*>(&band), 2);
        ASSERT_GT(band.bottom - band.top, 20);
        // The slide still takes the whole screen, the band included.
        const RECT cell = frame->GetPaneRect(0);
        EXPECT_EQ(cell.top, client.top);
        EXPECT_EQ(cell.bottom, client.bottom);
        // No white letter shows through the band, between the pad's icon and its buttons
        // (its own text is black); the text beside the band is there.
        const LONG left = 24, right = client.right - 400;
        const RECT under { left, band.top, right, band.bottom };
        const RECT beside = position == 1 ? RECT { left, band.top - 60, right, band.top }
                                          : RECT { left, band.bottom, right, band.bottom + 60 };
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<int> white = WhiteShownIn({ under, beside });
            return white.size() == 2 && white[0] == 0 && white[1] > 20;
        })) << (position == 1 ? "the caption above the pad" : "the file information below it");
        // Both texts on screen, the one beside the pad as much as the other.
        const RECT top { 0, 0, client.right, client.bottom / 4 };
        const RECT bottom { 0, client.bottom * 3 / 4, client.right, client.bottom };
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<int> white = WhiteShownIn({ top, bottom });
            return white.size() == 2 && white[0] > 20 && white[1] > 20;
        }));
        KeepShow(
            position == 1 ? "translucent-pad-texts-bottom.png" : "translucent-pad-texts-top.png");
        Key(VK_ESCAPE);
        ASSERT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    g_PadTransparency = savedAlpha;
    g_PadPosition = savedPosition;
    g_FileInfo = savedInfo;
    g_Captions = savedCaptions;
}

// A control of the running presentation's pad, in the show window's client coordinates.
RECT PadControlRect(UINT id)
{
    RECT rect {};
    const HWND control = automation::FindWindowByControlId(PadWindow(), id);
    if (!control)
        return rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, CPresentFrame::GetActiveWindow(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The pad's rebar: its bands, and the image its information band shows (the file's icon).
HWND PadReBar()
{
    return automation::FindWindowByControlId(CPresentFrame::GetActiveWindow(), IDC_PAD_REBAR);
}

int PadIconIndex()
{
    REBARBANDINFO band {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_IMAGE;
    const HWND bar = PadReBar();
    return bar && SendMessage(bar, RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&band)) ? band.iImage
                                                                                       : -1;
}

// Where the rebar draws the file's icon, in the show's client coordinates: at the start of
// the information band, a small icon's size, halfway down the band.
RECT PadIconRect()
{
    RECT band {};
    const HWND bar = PadReBar();
    if (!bar || !SendMessage(bar, RB_GETRECT, 0, reinterpret_cast<LPARAM>(&band)))
        return RECT {};
    const int side = GetSystemMetrics(SM_CXSMICON);
    const int top = band.top + (band.bottom - band.top - side) / 2;
    RECT icon { band.left + 2, top, band.left + 2 + side, top + side };
    MapWindowPoints(bar, CPresentFrame::GetActiveWindow(), reinterpret_cast<POINT*>(&icon), 2);
    return icon;
}

// E (or Shift with the middle button) held in the view writes the file information and, under
// it, the item's extended data box: a line for each of its EXIF fields with a value,
// inverted over what is there; letting go takes both away. C and the middle button alone
// show no box, and an item without EXIF values has an empty one.
TEST_F(Presentation, TheViewsEKeyShowsTheExtendedDataBoxUnderTheFileInformation)
{
    const std::string folder = HomePath("Extended");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    items[0]->SetMetadataValue(MetaFieldId(kMetaMake), "Harbour Camera Works");
    items[0]->SetMetadataValue(MetaFieldId(kMetaArtist), "Ann");
    items[0]->SetMetadataRead();
    const DWORD savedInfo = g_FullScreenFileInfo;
    g_FullScreenFileInfo = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    RECT client {};
    GetClientRect(show, &client);
    // The black band above the picture: the file information's line at its top, the box
    // under it.
    const LONG pictureTop = (client.bottom - 240) / 2, pictureLeft = (client.right - 320) / 2;
    const RECT line { 0, 0, pictureLeft, 30 };
    const RECT box { 0, 50, pictureLeft, pictureTop };
    const COLORREF white = RGB(255, 255, 255);
    const auto shows = [&](int lineMin, bool boxed) {
        return PumpUntil([&] {
            const std::vector<int> in = WhiteShownIn({ line, box });
            return !in.empty() && in[0] >= lineMin && (boxed ? in[1] > 20 : in[1] == 0);
        });
    };
    EXPECT_TRUE(shows(0, false));
    EXPECT_EQ(CountShownIn(line, white), 0);

    PostMessage(show, WM_KEYDOWN, 'E', 0);
    EXPECT_TRUE(shows(20, true));
    KeepShow("extended-data.png");
    PostMessage(show, WM_KEYUP, 'E', 0);
    EXPECT_TRUE(PumpUntil([&] {
        return WhiteShownIn({ line, box }) == std::vector<int> { 0, 0 };
    }));

    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessage(show, WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, middle);
    EXPECT_TRUE(shows(20, true));
    PostMessage(show, WM_MBUTTONUP, MK_SHIFT, middle);
    EXPECT_TRUE(shows(0, false));
    PostMessage(show, WM_MBUTTONDOWN, MK_MBUTTON, middle);
    EXPECT_TRUE(shows(20, false)) << "the middle button alone: no box";
    PostMessage(show, WM_MBUTTONUP, 0, middle);
    EXPECT_TRUE(PumpUntil([&] { return CountShownIn(line, white) == 0; }));

    // A picture without EXIF values: the file information, and nothing under it.
    Key(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
    PostMessage(show, WM_KEYDOWN, 'E', 0);
    EXPECT_TRUE(shows(20, false));
    PostMessage(show, WM_KEYUP, 'E', 0);

    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_FullScreenFileInfo = savedInfo;
}

// The pad shows the small icon of the file on show beside its line, and the file's
// information icons on their button: none for a plain picture, a check mark once Ctrl+Q
// bookmarks it, a speaker for a picture with a sound, sheets for a file of several pages.
TEST_F(Presentation, ThePadShowsTheFilesIconAndItsInformationIcons)
{
    const std::string folder = HomePath("Icons");
    MakePhotos(folder, 2);
    MakePagedFile(folder + "/leaves.tif", 3);
    PaneShowItems items(
        { folder + "/photo 00.jpg", folder + "/photo 01.jpg", folder + "/leaves.tif" });
    items[1]->m_fields.sound = "harbour.wav";
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const DWORD savedAlways = g_PadAlways;
    g_PadAlways = 1;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const RECT icon = PadIconRect();
    const RECT marks = PadControlRect(IDC_PAD_FILE_ICONS);
    ASSERT_FALSE(IsRectEmpty(&icon));
    ASSERT_FALSE(IsRectEmpty(&marks));
    const auto marked = [&] { return CountShownIn(marks, face, true); };
    const auto green = [&] { return CountShownIn(marks, RGB(0, 128, 0)); };
    EXPECT_GE(PadIconIndex(), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountShownIn(icon, face, true) > 10; }))
        << "the file's icon";
    EXPECT_TRUE(PumpUntil([&] { return marked() == 0; })) << marked();

    automation::PressKeys(show, MOD_CONTROL, 'Q');
    EXPECT_TRUE(PumpUntil([&] { return green() > 5; })) << green();
    KeepShow("pad-icons.png");
    Key(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 3)"); })) << PadText();
    EXPECT_TRUE(PumpUntil([&] { return green() == 0 && marked() > 10; })) << marked();
    Key(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([] { return PadShows("leaves.tif  (3 of 3)"); })) << PadText();
    EXPECT_TRUE(PumpUntil([&] { return green() == 0 && marked() > 10; })) << marked();

    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_PadAlways = savedAlways;
}

// The pad is a rebar of three bands without grippers, in order: the information text, which
// takes the spare width and shows the file's icon; the file-information button at its
// smallest; the tool bar at its own width. The pad is the rebar's height and 8 more, the
// screen's width, at the edge "PadPosition" names; the keys pressed on the rebar are the
// pad's.
TEST_F(Presentation, ThePadIsARebarOfThreeBandsAtItsEdge)
{
    const std::string folder = HomePath("Bands");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    const DWORD savedAlways = g_PadAlways, savedPosition = g_PadPosition;
    g_PadAlways = 1;
    for (const DWORD position : { 0u, 1u }) {
        SCOPED_TRACE(position);
        g_PadPosition = position;
        ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr));
        const HWND show = CPresentFrame::GetActiveWindow();
        ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
        const HWND bar = PadReBar();
        ASSERT_NE(bar, nullptr);
        const HWND pad = GetParent(bar);

        // The pad along its edge, as wide as the screen, 8 taller than its rebar.
        RECT client {}, place {};
        GetClientRect(show, &client);
        GetWindowRect(pad, &place);
        MapWindowPoints(nullptr, show, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 0);
        EXPECT_EQ(place.right, client.right);
        if (position == 1)
            EXPECT_EQ(place.bottom, client.bottom);
        else
            EXPECT_EQ(place.top, 0);
        const LRESULT barHeight = SendMessage(bar, RB_GETBARHEIGHT, 0, 0);
        EXPECT_GT(barHeight, 0);
        EXPECT_EQ(place.bottom - place.top, barHeight + 8);
        EXPECT_TRUE(IsWindowVisible(pad));

        // Three bands in order, side by side across the pad.
        ASSERT_EQ(SendMessage(bar, RB_GETBANDCOUNT, 0, 0), 3);
        const HWND toolBar = automation::FindWindowByClass(TOOLBARCLASSNAME, pad);
        ASSERT_NE(toolBar, nullptr);
        const HWND children[] = { automation::FindWindowByControlId(pad, IDC_PAD_INFO),
            automation::FindWindowByControlId(pad, IDC_PAD_FILE_ICONS), toolBar };
        RECT bands[3] {};
        UINT headers[3] {};
        for (int i = 0; i < 3; ++i) {
            REBARBANDINFO band {};
            band.cbSize = sizeof band;
            band.fMask = RBBIM_CHILD | RBBIM_STYLE | RBBIM_HEADERSIZE;
            ASSERT_TRUE(SendMessage(
                bar, RB_GETBANDINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&band)));
            EXPECT_EQ(band.hwndChild, children[i]) << "band " << i;
            EXPECT_TRUE(band.fStyle & RBBS_NOGRIPPER) << "band " << i;
            headers[i] = band.cxHeader;
            SendMessage(
                bar, RB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&bands[i]));
        }
        EXPECT_EQ(bands[0].left, 0);
        EXPECT_EQ(bands[0].right, bands[1].left);
        EXPECT_EQ(bands[1].right, bands[2].left);
        EXPECT_EQ(bands[2].right, client.right);
        // The button at its smallest, the tool bar at its own width with every button in
        // sight, and the text with all the rest.
        const LONG buttonBand = bands[1].right - bands[1].left - static_cast<LONG>(headers[1]);
        EXPECT_GE(buttonBand, 40);
        EXPECT_LE(buttonBand, 48);
        const SIZE barSize = [&] {
            SIZE size {};
            SendMessage(toolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
            return size;
        }();
        const LONG toolBand = bands[2].right - bands[2].left - static_cast<LONG>(headers[2]);
        EXPECT_GE(toolBand, barSize.cx);
        EXPECT_LE(toolBand, barSize.cx + 8);
        RECT toolPlace {};
        GetWindowRect(toolBar, &toolPlace);
        EXPECT_GE(toolPlace.right - toolPlace.left, barSize.cx) << "every button in sight";
        EXPECT_GT(bands[0].right - bands[0].left, client.right / 2);

        // The file's small icon is the text band's image, drawn from the system's list.
        SHFILEINFO file {};
        const auto list
            = reinterpret_cast<HIMAGELIST>(SHGetFileInfo((folder + "/photo 00.jpg").c_str(), 0,
                &file, sizeof file, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        REBARINFO info {};
        info.cbSize = sizeof info;
        info.fMask = RBIM_IMAGELIST;
        ASSERT_TRUE(SendMessage(bar, RB_GETBARINFO, 0, reinterpret_cast<LPARAM>(&info)));
        EXPECT_NE(info.himl, nullptr);
        EXPECT_EQ(info.himl, list);
        EXPECT_EQ(PadIconIndex(), file.iIcon);
        const RECT icon = PadIconRect();
        EXPECT_TRUE(PumpUntil([&] {
            return CountShownIn(icon, GetSysColor(COLOR_BTNFACE), true) > 10;
        })) << "the icon is drawn";
        RECT text {};
        GetWindowRect(children[0], &text);
        MapWindowPoints(nullptr, show, reinterpret_cast<POINT*>(&text), 2);
        EXPECT_GE(text.left, icon.right) << "the text beside the icon, not over it";
        KeepShow(position == 1 ? "pad-bands-bottom.png" : "pad-bands-top.png");

        // Keys on the rebar are the pad's: Right moves on, Alt+Enter ends the show.
        SendMessage(bar, WM_KEYDOWN, VK_RIGHT, 0);
        EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
        SendMessage(bar, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
        EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
        if (CPresentFrame::GetActiveWindow()) {
            Key(VK_ESCAPE);
            PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; });
        }
    }
    g_PadAlways = savedAlways;
    g_PadPosition = savedPosition;
}

// The show's keys work wherever in the presentation the focus is: where a click on the pad's
// information text leaves it (with the panes), on the file-information button a click
// focuses, on the tool bar and on the rebar; Right goes on to the next picture and Alt+Enter
// ends the show, in the slideshow and in the full-screen view alike.
TEST_F(Presentation, TheShowsKeysWorkWhereverItsFocusIs)
{
    const std::string folder = HomePath("Focus");
    MakePhotos(folder, 3);
    PaneShowItems items(PhotoPaths(folder, 3));
    const DWORD savedAlways = g_PadAlways;
    g_PadAlways = 1;
    CSlideShowProfile slideshow(TRUE);
    slideshow.fullScreenView = 0;
    slideshow.delayMs = 60000;
    slideshow.controlPad = 1;
    slideshow.playMusic = 0;
    slideshow.settings.showEffects = 0;
    slideshow.settings.showTransitions = 0;
    const auto padControl = [](UINT id) {
        return automation::FindWindowByControlId(PadWindow(), static_cast<int>(id));
    };
    struct Case {
        const char* what;
        std::function<void()> focus;
    };
    const Case cases[] = {
        { "a click on the information text", [&] { automation::Click(padControl(IDC_PAD_INFO)); } },
        { "a click on the file-information button",
            [&] { automation::Click(padControl(IDC_PAD_FILE_ICONS)); } },
        { "the tool bar", [] { SetFocus(PadToolBar()); } },
        { "the rebar", [] { SetFocus(PadReBar()); } },
    };
    for (const bool view : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view ? "full-screen view, " : "slideshow, ") + c.what);
            ASSERT_TRUE(view
                    ? CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, nullptr)
                    : CPresentFrame::StartShow(
                        nullptr, FALSE, items.list, nullptr, &slideshow, 0, nullptr));
            const HWND show = CPresentFrame::GetActiveWindow();
            ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
            c.focus();
            DispatchQueued();
            const HWND focus = automation::FocusedWindow();
            EXPECT_TRUE(focus == show || IsChild(show, focus))
                << automation::WindowClassName(focus);
            automation::PressKeys(show, 0, VK_RIGHT);
            EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 3)"); })) << PadText();
            automation::PressKeys(show, MOD_ALT, VK_RETURN);
            EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
            if (CPresentFrame::GetActiveWindow()) {
                Key(VK_ESCAPE);
                ASSERT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
            }
        }
    }
    g_PadAlways = savedAlways;
}

// Custom... of the view's zoom asks for a percent, starting at the zoom the picture is drawn
// at; OK applies it (and the entry is checked for a zoom the menu does not list), Cancel
// changes nothing.
TEST_F(Presentation, TheViewsCustomZoomAsksForAPercent)
{
    const std::string folder = HomePath("Custom");
    MakePhotos(folder, 1);
    PaneShowItems items(PhotoPaths(folder, 1));
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("320x240, 24 bpp, 100%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    std::string offered;
    bool centred = false;
    automation::PushDialogResponder([&](HWND dialog) {
        const HWND edit = automation::FindWindowByControlId(dialog, IDC_ZOOM_PERCENT);
        offered = automation::WindowText(edit);
        // The dialog comes up in the middle of the view, not in its corner.
        RECT box {}, view {};
        GetWindowRect(dialog, &box);
        GetWindowRect(CPresentFrame::GetActiveWindow(), &view);
        centred = std::abs((box.left + box.right) - (view.left + view.right)) <= 2
            && std::abs((box.top + box.bottom) - (view.top + view.bottom)) <= 2;
        KeepShow("custom-zoom.png");
        automation::SetText(edit, "250");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    MenuEntryState entry = LookAtContextMenu(ID_PRESENT_ZOOM_CUSTOM, ID_PRESENT_ZOOM_CUSTOM);
    EXPECT_TRUE(entry.seen && !entry.checked);
    EXPECT_TRUE(PumpUntil([] { return automation::PendingDialogResponders() == 0; }));
    EXPECT_EQ(offered, "100");
    EXPECT_TRUE(centred);
    EXPECT_TRUE(PumpUntil([] { return PadShows("320x240, 24 bpp, 250%", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    EXPECT_TRUE(PumpUntil([] { return CentreShows(kColours[0]); }));

    automation::PushDialogResponder([&](HWND dialog) {
        offered
            = automation::WindowText(automation::FindWindowByControlId(dialog, IDC_ZOOM_PERCENT));
        automation::Click(automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    entry = LookAtContextMenu(ID_PRESENT_ZOOM_CUSTOM, ID_PRESENT_ZOOM_CUSTOM);
    EXPECT_TRUE(entry.seen && entry.checked) << "250 % is none of the listed zooms";
    EXPECT_TRUE(PumpUntil([] { return automation::PendingDialogResponders() == 0; }));
    EXPECT_EQ(offered, "250");
    EXPECT_TRUE(PadShows("250%", IDC_PAD_FILE_INFO)) << PadText(IDC_PAD_FILE_INFO);

    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
}

// Play Sound (Ctrl+S, the menu, the pad) plays the current item's own sound on the item-sound
// player, and a second press stops it; an item without a sound has nothing to play.
TEST_F(Presentation, PlaySoundPlaysTheCurrentItemsSoundAndStopsIt)
{
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const std::string folder = HomePath("Sounding");
    MakePhotos(folder, 2);
    WriteWavFile(folder + "/harbour.wav", 20000);
    PaneShowItems items(PhotoPaths(folder, 2));
    // A sound beside the picture, named as an album keeps it.
    items[0]->m_fields.sound = "harbour.wav";
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
    CSlideShowPlayer& player = ActiveFrame()->GetPlayer();
    EXPECT_FALSE(player.IsItemSoundPlaying());

    automation::PressKeys(show, MOD_CONTROL, 'S');
    EXPECT_TRUE(PumpUntil([&] { return player.IsItemSoundPlaying(); }));
    // The menu's entry is checked while it plays, and stops it.
    MenuEntryState entry = LookAtContextMenu(ID_PRESENT_PLAY_SOUND, ID_PRESENT_PLAY_SOUND);
    EXPECT_TRUE(entry.seen && entry.enabled && entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return !player.IsItemSoundPlaying(); }));
    // The pad's Sound button plays it again; moving on ends it.
    EXPECT_TRUE(ClickPadButton(ID_PRESENT_PLAY_SOUND, [&] { return player.IsItemSoundPlaying(); }));

    // The next picture has no sound: the entry is greyed and the command plays nothing.
    Key(VK_RIGHT);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
    entry = LookAtContextMenu(ID_PRESENT_PLAY_SOUND, 0);
    EXPECT_TRUE(entry.seen && !entry.enabled && !entry.checked);
    SendMessage(show, WM_COMMAND, ID_PRESENT_PLAY_SOUND, 0);
    EXPECT_FALSE(player.IsItemSoundPlaying());

    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
}

// The slideshow's mouse and its Home and End keys: a click goes on, a right click goes back,
// the wheel turned toward the user goes on and away goes back, End goes to the last slide and
// Home to the first.
TEST_F(Presentation, TheSlideshowsMouseAndItsHomeAndEndKeysMoveThroughIt)
{
    const std::string folder = HomePath("Mouse");
    MakePhotos(folder, 4);
    PaneShowItems items(PhotoPaths(folder, 4));
    CSlideShowProfile profile(TRUE);
    profile.fullScreenView = 0;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.delayMs = 60000;
    profile.playMusic = 0;
    ASSERT_TRUE(
        CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, nullptr));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 4)"); })) << PadText();
    RECT client {};
    GetClientRect(show, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shows;
    };
    const Step steps[] = {
        { "a click", [&] { automation::ClickAt(show, client.right / 2, client.bottom / 2); },
            "photo 01.jpg  (2 of 4)" },
        { "the wheel toward the user",
            [&] {
                PostMessage(show, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), middle);
            },
            "photo 02.jpg  (3 of 4)" },
        { "a right click",
            [&] {
                PostMessage(show, WM_RBUTTONDOWN, MK_RBUTTON, middle);
                PostMessage(show, WM_RBUTTONUP, 0, middle);
            },
            "photo 01.jpg  (2 of 4)" },
        { "the wheel away", [&] { PostMessage(show, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), middle); },
            "photo 00.jpg  (1 of 4)" },
        { "End", [] { Key(VK_END); }, "photo 03.jpg  (4 of 4)" },
        { "Home", [] { Key(VK_HOME); }, "photo 00.jpg  (1 of 4)" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(PumpUntil([&] { return PadShows(step.shows); })) << PadText();
    }
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
}

// A profile whose values lie outside what the setup pages give (a stored profile made
// elsewhere, or damaged) still plays: each slide comes on, the keys move through the show.
TEST_F(Presentation, AProfileWithValuesOutOfRangeStillPlays)
{
    const std::string folder = HomePath("Odd");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    struct Case {
        const char* what;
        std::function<void(CSlideShowProfile&)> change;
    };
    const Case cases[] = {
        { "a caption rectangle beyond the slide",
            [](CSlideShowProfile& p) {
                p.settings.captionRect[0] = 150;
                p.settings.captionRect[1] = 300;
                p.settings.captionRect[2] = 900;
                p.settings.captionRect[3] = 4000;
            } },
        { "alignments and a transparency past their last value",
            [](CSlideShowProfile& p) {
                p.settings.captionHAlign = 9;
                p.settings.captionVAlign = 9;
                p.settings.captionBackAlpha = 1000;
                p.settings.captionBackground = 1;
            } },
        { "a layout index past the last",
            [](CSlideShowProfile& p) { p.settings.framesIndex = 77; } },
        { "an effect of no steps",
            [](CSlideShowProfile& p) {
                if (UseCatalogueTransition(p))
                    p.settings.imageEffect.grain = 0;
            } },
        { "a zoom limit of nothing",
            [](CSlideShowProfile& p) {
                p.settings.zoomSmallImages = 1;
                p.settings.zoomLimitPercent = 0;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile(TRUE);
        profile.fullScreenView = 0;
        profile.sequentialOrder = 1;
        profile.loop = 0;
        profile.delayMs = 60000;
        profile.playMusic = 0;
        profile.settings.showCaptions = 1;
        profile.settings.captionText = "<Name>";
        c.change(profile);
        ASSERT_TRUE(
            CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, nullptr));
        EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
        Key(VK_RIGHT);
        EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 2)"); })) << PadText();
        Key(VK_ESCAPE);
        ASSERT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
}

// A slideshow plays the profile's music from its start, a playlist of it as its tracks; a
// track that is gone is passed over without the show noticing: the slides go on, and Esc ends
// the show and its music.
TEST_F(Presentation, ASlideshowPlaysTheProfilesMusicAndGoesOnWithoutAMissingTrack)
{
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const std::string folder = HomePath("Music");
    MakePhotos(folder, 3);
    WriteWavFile(folder + "/tune.wav", 20000);
    WriteFileBytes(folder + "/tunes.m3u", "tune.wav\n");
    PaneShowItems items(PhotoPaths(folder, 3));
    const DWORD savedSound = g_Sound;
    g_Sound = 1;
    struct Case {
        const char* what;
        std::vector<std::string> music;
        bool plays;
    };
    const Case cases[] = {
        { "a sound file", { folder + "/tune.wav" }, true },
        { "a playlist", { folder + "/tunes.m3u" }, true },
        { "a missing track", { folder + "/gone.wav" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile(TRUE);
        profile.fullScreenView = 0;
        profile.sequentialOrder = 1;
        profile.delayMs = 60000;
        profile.playMusic = 1;
        profile.settings.musicFiles.clear();
        for (const std::string& track : c.music)
            profile.settings.musicFiles.push_back(track.c_str());
        ASSERT_TRUE(
            CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, nullptr));
        ASSERT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (1 of 3)"); })) << PadText();
        CSlideShowPlayer& player = ActiveFrame()->GetPlayer();
        if (c.plays)
            EXPECT_TRUE(PumpUntil([&] { return player.IsMusicPlaying(); }));
        else
            EXPECT_FALSE(player.IsMusicPlaying());
        Key(VK_RIGHT);
        EXPECT_TRUE(PumpUntil([] { return PadShows("photo 01.jpg  (2 of 3)"); })) << PadText();
        if (c.plays)
            EXPECT_TRUE(player.IsMusicPlaying()) << "the music goes on over the slides";
        Key(VK_ESCAPE);
        EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    g_Sound = savedSound;
}

// A movie's slide is a still frame of it. Play Movie (the view's menu, the pad) runs the movie
// itself in the media player control over its pane, and closes it again; where movies are on
// it starts by itself, moving on closes it, and in a slideshow its end moves the show on.
TEST_F(Presentation, PlayMovieRunsTheCurrentMovieOverItsPane)
{
    if (!CanEncodeOgg())
        GTEST_SKIP() << "gst-launch-1.0 is not there to make the movie";
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const std::string folder = HomePath("Reels");
    MakePhotos(folder, 1);
    const std::string reel = folder + "/reel.mpg";
    ASSERT_TRUE(MakeOggMovie(reel, 20, 160, 120));
    PaneShowItems items({ reel, folder + "/photo 00.jpg" });
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const BOOL savedMovies = g_DisableMovies;
    g_DisableMovies = 0;
    g_ZoomMode = 0;
    ASSERT_TRUE(CPresentFrame::StartFullScreen(nullptr, FALSE, items.list, 0, document.Get()));
    const HWND show = CPresentFrame::GetActiveWindow();
    ASSERT_TRUE(PumpUntil([] { return PadShows("160x120, 24 bpp", IDC_PAD_FILE_INFO); }))
        << PadText(IDC_PAD_FILE_INFO);
    CSlideShowPlayer& player = ActiveFrame()->GetPlayer();
    const auto control = [show] { return automation::FindWindowByControlId(show, 101); };
    EXPECT_TRUE(PumpUntil([&] { return player.IsMovieOn() && control() != nullptr; }))
        << "movies are on: it starts by itself";
    KeepShow("movie-playing.png");

    MenuEntryState entry = LookAtContextMenu(ID_PRESENT_PLAY_MOVIE, ID_PRESENT_PLAY_MOVIE);
    EXPECT_TRUE(entry.seen && entry.enabled && entry.checked);
    EXPECT_TRUE(PumpUntil([&] { return !player.IsMovieOn() && control() == nullptr; }));
    EXPECT_TRUE(ClickPadButton(
        ID_PRESENT_PLAY_MOVIE, [&] { return player.IsMovieOn() && control() != nullptr; }));
    // Moving on closes it; a picture has no movie to play.
    Key(VK_RIGHT);
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (2 of 2)"); })) << PadText();
    EXPECT_TRUE(PumpUntil([&] { return !player.IsMovieOn() && control() == nullptr; }));
    entry = LookAtContextMenu(ID_PRESENT_PLAY_MOVIE, 0);
    EXPECT_TRUE(entry.seen && !entry.enabled && !entry.checked);
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));

    // A slideshow that waits for the hand: only the movie's end moves it on.
    CSlideShowProfile profile(TRUE);
    profile.playMusic = 0;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.settings.manualAdvance = 1;
    profile.settings.showEffects = 0;
    ASSERT_TRUE(
        CPresentFrame::StartShow(nullptr, FALSE, items.list, nullptr, &profile, 0, document.Get()));
    ASSERT_TRUE(PumpUntil([] { return PadShows("reel.mpg  (1 of 2)"); })) << PadText();
    EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (2 of 2)"); })) << PadText();
    Key(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    g_DisableMovies = savedMovies;
}

// A slideshow that starts on a movie goes on past it by itself: with movies on the movie's end
// moves it on (a delay shorter than the movie waits for it), with movies off the delay does,
// and a slideshow waiting for the hand is moved on by the movie's end alone. The last slide
// stays, so that the show is still there to be looked at.
TEST_F(Presentation, ASlideshowThatStartsOnAMovieGoesOnPastIt)
{
    if (!CanEncodeOgg())
        GTEST_SKIP() << "gst-launch-1.0 is not there to make the movie";
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const std::string folder = HomePath("Opening");
    MakePhotos(folder, 1);
    const std::string reel = folder + "/reel.mpg";
    ASSERT_TRUE(MakeOggMovie(reel, 20, 160, 120));
    PaneShowItems items({ reel, folder + "/photo 00.jpg" });
    const auto document = ComPtr<PaneTestDocument>::Adopt(new PaneTestDocument);
    const BOOL savedMovies = g_DisableMovies;
    struct Case {
        const char* what;
        BOOL moviesOff;
        BOOL manual;
        DWORD delayMs;
    };
    const Case cases[] = {
        { "movies off", TRUE, FALSE, 500 },
        { "movies on, a delay shorter than the movie", FALSE, FALSE, 500 },
        { "movies on, a long delay", FALSE, FALSE, 60000 },
        { "movies on, by hand", FALSE, TRUE, 60000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DisableMovies = c.moviesOff;
        CSlideShowProfile profile(TRUE);
        profile.fullScreenView = 0;
        profile.playMusic = 0;
        profile.sequentialOrder = 1;
        profile.loop = 0;
        profile.delayMs = c.delayMs;
        profile.settings.manualAdvance = c.manual;
        profile.settings.showEffects = 0;
        profile.settings.stayAfterFinish = 1; // the last slide stays to be looked at
        ASSERT_TRUE(CPresentFrame::StartShow(
            nullptr, FALSE, items.list, nullptr, &profile, 0, document.Get()));
        // A short delay may have passed before the first look.
        if (c.delayMs > 1000)
            EXPECT_TRUE(PumpUntil([] { return PadShows("reel.mpg  (1 of 2)"); })) << PadText();
        EXPECT_TRUE(PumpUntil([] { return PadShows("photo 00.jpg  (2 of 2)"); })) << PadText();
        Key(VK_ESCAPE);
        EXPECT_TRUE(PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    g_DisableMovies = savedMovies;
}

// A slideshow in random order shows a file of several pages at a page drawn at random each
// time it comes.
TEST_F(Presentation, ARandomSlideshowShowsARandomPageOfAFileOfSeveralPages)
{
    SlideShowDefaultProfile.delayMs = 60000;
    SlideShowDefaultProfile.sequentialOrder = 0;
    SlideShowDefaultProfile.loop = 1;
    const std::string folder = HomePath("Leaves");
    std::filesystem::create_directories(folder);
    MakePagedFile(folder + "/leaves.tif", 3);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 1);
    ASSERT_NE(frame, nullptr);
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
    ASSERT_TRUE(app.PumpUntil([] { return PadShows("leaves.tif"); })) << PadText();
    // Each step brings the one file again, at the page drawn for it (the key is handed over
    // at once, so the pad has the step's line when it returns).
    const HWND show = CPresentFrame::GetActiveWindow();
    std::set<int> pages;
    for (int step = 0; step < 40 && pages.size() < 2; ++step) {
        const std::string line = PadText();
        int page = 0;
        const size_t at = line.find("page ");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "page %d of 3", &page), 1) << line;
        pages.insert(page);
        SendMessage(show, WM_KEYDOWN, VK_RIGHT, 0);
    }
    EXPECT_GE(pages.size(), 2u);
    EXPECT_TRUE(std::all_of(pages.begin(), pages.end(), [](int p) { return p >= 1 && p <= 3; }));
    Key(VK_ESCAPE);
    EXPECT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The image window ends last: its windows outlive the test by a little, and the grid tests
// above each make a main window of their own.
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
    // The image frame made on this thread ends the thread's loop as it goes (WM_QUIT), before
    // the master has closed: the master is closed now, so that the tests after this one can
    // make theirs.
    app.quit = false;
    PostMessage(app.master->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app.PumpUntil([] { return GetMasterFrame() == nullptr; }));
}

// ---- the album's profile choice and its category names in the main program's shows ---------

namespace {

// An album of count photos of folder whose shows take the profile source (0 the default, 1
// its own, 2 the named profile profileName), with its own profile as given; item i belongs to
// the categories categories[i] (ids into the album's category names).
struct AlbumSpec {
    DWORD source = 1;
    const char* profileName = "";
    const CSlideShowProfile* own = nullptr;
    std::vector<std::vector<DWORD>> categories;
    std::vector<std::string> categoryNames; // category i + 1
};

void MakeShowAlbum(
    const std::string& album, const std::string& folder, int count, const AlbumSpec& spec)
{
    MakePhotos(folder, count);
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    auto* storage = new CAlbumStorage; // its first reference comes with the open
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
    CDWordArray order;
    for (int i = 0; i < count; ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(
            CAlbumDoc::NewItemForFile(PhotoPaths(folder, count)[i].c_str(), TRUE));
        ASSERT_TRUE(item);
        if (i < static_cast<int>(spec.categories.size()))
            for (DWORD id : spec.categories[i])
                item->m_fields.categoryIds.Add(id);
        EXPECT_TRUE(storage->StoreItem(item.Get()));
        order.Add(item->m_id);
    }
    EXPECT_TRUE(storage->SaveItemIds(order));
    CMapStringToPtr nameToId;
    CStringArray names;
    for (size_t i = 0; i < spec.categoryNames.size(); ++i) {
        nameToId[spec.categoryNames[i].c_str()] = reinterpret_cast<void*>(i + 1);
        names.Add(spec.categoryNames[i].c_str());
    }
    EXPECT_TRUE(storage->SaveCategories(nameToId, names));
    DocumentSettings settings(1);
    storage->LoadSettings(settings);
    settings.slideshowSource = spec.source;
    settings.profileName = spec.profileName;
    EXPECT_TRUE(storage->SaveSettings(settings));
    if (spec.own) {
        CSlideShowProfile own(FALSE);
        own = *spec.own;
        EXPECT_TRUE(storage->SaveSlideshowSettings(own));
    }
    CString released;
    storage->Release(released);
}

// Runs read on the running show's player, on the show's own thread (a grid's show runs on
// its window's thread): the picture's Properties, asked of the show, come up there.
bool ReadShowPlayer(MasterOnTestThread& app, const std::function<void(CSlideShowPlayer&)>& read)
{
    std::atomic<bool> done { false };
    automation::PushDialogResponder([&](HWND sheet) {
        if (CPresentFrame* frame = ActiveFrame())
            read(frame->GetPlayer());
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
        done = true;
    });
    PostMessage(CPresentFrame::GetActiveWindow(), WM_COMMAND, ID_PRESENT_PROPERTIES, 0);
    return app.PumpUntil([&] { return done.load(); });
}

// The album's profile choice as its file keeps it.
DWORD StoredSource(const std::string& album)
{
    auto* storage = new CAlbumStorage;
    DWORD source = 99;
    if (storage->Open(album.c_str(), TRUE, FALSE, TRUE)) {
        DocumentSettings settings(1);
        if (storage->LoadSettings(settings))
            source = settings.slideshowSource;
    } else {
        storage->AddRef(); // the count is 0 after a failed open
    }
    CString released;
    storage->Release(released);
    return source;
}

} // namespace

// The album's Slideshow command plays the profile the album chose: the default, its own or a
// named one; the album's choice stays as it was.
TEST_F(Presentation, AnAlbumsSlideshowPlaysTheProfileTheAlbumChose)
{
    SlideShowDefaultProfile.delayMs = 60000;
    CSlideShowProfile own(TRUE), walk(TRUE);
    own.delayMs = 61000;
    walk.delayMs = 62000;
    ASSERT_TRUE(SaveSlideshowProfile("Walk", walk));
    struct Case {
        const char* what;
        DWORD source;
        const char* name;
        DWORD delayMs;
    };
    const Case cases[] = {
        { "the default profile", 0, "", 60000 },
        { "the album's own profile", 1, "", 61000 },
        { "a named profile", 2, "Walk", 62000 },
        { "a named profile that is gone", 2, "Gone", 60000 },
    };
    MasterOnTestThread app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(&c - cases);
        const std::string album = HomePath("Albums/Chosen" + tag + ".kda");
        std::filesystem::create_directories(HomePath("Albums"));
        AlbumSpec spec;
        spec.source = c.source;
        spec.profileName = c.name;
        spec.own = &own;
        MakeShowAlbum(album, HomePath("Chosen" + tag), 2, spec);
        const HWND frame = OpenFolder(app, album, 2, true);
        ASSERT_NE(frame, nullptr);
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return PadShows("photo 00.jpg  (1 of 2)"); })) << PadText();
        DWORD delayMs = 0;
        ASSERT_TRUE(ReadShowPlayer(
            app, [&](CSlideShowPlayer& player) { delayMs = player.GetProfile().delayMs; }));
        EXPECT_EQ(delayMs, c.delayMs);
        Key(VK_ESCAPE);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    for (const Case& c : cases)
        EXPECT_EQ(
            StoredSource(HomePath("Albums/Chosen" + std::to_string(&c - cases) + ".kda")), c.source)
            << c.what << ": the album's choice is left alone";
}

// The background texture chosen for a show fills what a picture leaves of the screen: a 4:3
// photo on a wide screen stands between bars tiled with the texture's stripes, not black
// ones, in a folder's show (the default profile) and in an album's (its own settings).
TEST_F(Presentation, TheBackgroundTextureFillsTheBarsBesideThePicture)
{
    // A 16:9 screen for this test alone.
    struct WideScreen {
        WideScreen() { EXPECT_TRUE(glimmora::display::SetHeadlessScreenSize(1600, 900)); }
        ~WideScreen() { glimmora::display::SetHeadlessScreenSize(1280, 1024); }
    } wide;
    constexpr COLORREF kGreen = RGB(40, 160, 60), kYellow = RGB(230, 190, 40);
    const std::string texture = HomePath("stripes.jpg");
    {
        // Upright stripes eight pixels wide, green and yellow in turn.
        KitBitmap tile {};
        ASSERT_EQ(KitCreateBitmap(&tile, KIT_MEMORY_CONVENTIONAL, 16, 16, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) {
                const COLORREF c = x < 8 ? kGreen : kYellow;
                BYTE* at = tile.Data + y * tile.BytesPerLine + 3 * x;
                at[0] = GetBValue(c);
                at[1] = GetGValue(c);
                at[2] = GetRValue(c);
            }
        ASSERT_EQ(
            KitSaveFile(texture.c_str(), &tile, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&tile);
    }
    const auto textured = [&](CSlideShowProfile& profile) {
        profile.delayMs = 60000;
        profile.fillBackground = 1;
        profile.backgroundColor = RGB(0, 0, 0);
        profile.settings.backgroundUseTexture = 1;
        profile.settings.backgroundTexture = texture.c_str();
    };
    CSlideShowProfile own(TRUE);
    textured(own);
    own.sequentialOrder = 1;
    own.loop = 0;
    own.playMusic = 0;
    own.playItemSounds = 0;
    struct Case {
        const char* what;
        bool album;
    };
    const Case cases[] = { { "a folder's show", false }, { "an album's show", true } };
    MasterOnTestThread app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile kept(FALSE);
        kept = SlideShowDefaultProfile;
        SlideShowDefaultProfile.delayMs = 60000;
        if (!c.album)
            textured(SlideShowDefaultProfile);
        const std::string tag = c.album ? "Album" : "Folder";
        HWND frame = nullptr;
        if (c.album) {
            std::filesystem::create_directories(HomePath("Albums"));
            const std::string album = HomePath("Albums/Textured.kda");
            AlbumSpec spec;
            spec.own = &own;
            MakeShowAlbum(album, HomePath(tag), 1, spec);
            frame = OpenFolder(app, album, 1, true);
        } else {
            MakePhotos(HomePath(tag), 1);
            frame = OpenFolder(app, HomePath(tag), 1);
        }
        ASSERT_NE(frame, nullptr);
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return CentreShows(kColours[0]); }))
            << "the 320 x 240 photo in the middle";
        // A run of the left bar's pixels, well away from the picture and the pad.
        std::vector<POINT> bar;
        for (LONG x = 100; x < 164; ++x)
            bar.push_back(POINT { x, 300 });
        int green = 0, yellow = 0, other = 0;
        for (COLORREF colour : ShownColours(HomePath("bars.png"), bar))
            ++(Near(colour, kGreen) ? green : Near(colour, kYellow) ? yellow : other);
        EXPECT_GE(green, 16) << "green " << green << ", yellow " << yellow << ", other " << other;
        EXPECT_GE(yellow, 16) << "green " << green << ", yellow " << yellow << ", other " << other;
        Key(VK_ESCAPE);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
        SlideShowDefaultProfile = kept;
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A caption that names the categories shows the album's names of the slide's categories, in
// the album's slideshow and in its full-screen view.
TEST_F(Presentation, ACaptionNamingCategoriesShowsTheAlbumsCategoryNames)
{
    SlideShowDefaultProfile.delayMs = 60000;
    CSlideShowProfile own(TRUE);
    own.delayMs = 60000;
    own.settings.showCaptions = 1;
    own.settings.captionText = "<Name>: <Categories>";
    const std::string album = HomePath("Albums/Seaside.kda");
    std::filesystem::create_directories(HomePath("Albums"));
    AlbumSpec spec;
    spec.own = &own;
    spec.categoryNames = { "Beach", "Family", "Boats" };
    spec.categories = { { 1, 2 }, {}, { 3 } };
    MakeShowAlbum(album, HomePath("Seaside"), 3, spec);
    const CString savedTemplate = g_Template;
    const DWORD savedAttached = g_AttachedData;
    g_Template = "<Categories>";
    g_AttachedData = 1;

    struct Case {
        UINT command;
        const char* captions[3]; // slide by slide
    };
    const Case cases[] = {
        { ID_SLIDESHOW, { "photo 00.jpg: Beach;Family", "photo 01.jpg:", "photo 02.jpg: Boats" } },
        { ID_FULL_SCREEN, { "Beach;Family", "", "Boats" } },
    };
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, album, 3, true);
    ASSERT_NE(frame, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SendMessage(frame, WM_COMMAND, c.command, 0);
        for (int i = 0; i < 3; ++i) {
            const std::string line
                = "photo 0" + std::to_string(i) + ".jpg  (" + std::to_string(i + 1);
            ASSERT_TRUE(app.PumpUntil([&] { return PadShows(line); })) << PadText();
            std::string caption = "-";
            ASSERT_TRUE(ReadShowPlayer(app,
                [&](CSlideShowPlayer& player) { caption = player.GetCaptionText().GetString(); }));
            EXPECT_EQ(caption, c.captions[i]);
            if (i == 0)
                KeepShow(c.command == ID_SLIDESHOW ? "category-caption.png"
                                                   : "category-caption-full-screen.png");
            Key(VK_RIGHT);
        }
        Key(VK_ESCAPE);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    g_Template = savedTemplate;
    g_AttachedData = savedAttached;
}

namespace {

// What happens between the first slide's showing and the change to the second, besides the
// painter's preparing where asked.
enum class Between {
    Nothing,
    OtherSize, // prepared for a smaller slide rectangle than the change's
    Forget, // the kept slides dropped (decorations changed)
    StopStart, // the show stopped and started over
    Back, // the user goes back (to the last picture of a looping show) instead of on
    Rewritten, // the second picture's file written anew, in another colour
    Paused, // the show paused: the file information line says so
};

// Every step of a slideshow's change from the first picture of items to the second on a
// 400 x 300 screen, as each test between steps and the end saw the screen; prepare: the
// painter prepares the change while the first is on show, as the frame has it do. kind and
// steps receive the painter's last effect kind and steps drawn; kept, when given, what a
// repaint shows after the change. The show starts with the file information on, so that its
// line is part of each slide.
std::vector<std::vector<DWORD>> ChangeSteps(const CSlideShowProfile& profile,
    const PaneShowItems& items, bool prepare, Between between, DWORD& kind, int& steps,
    std::vector<DWORD>* kept = nullptr)
{
    constexpr LONG kW = 400, kH = 300;
    std::vector<std::vector<DWORD>> frames;
    const DWORD savedInfo = g_FileInfo;
    g_FileInfo = 1;
    CSlideShowPlayer player;
    player.Init(nullptr, items.list, nullptr, &profile, 0, nullptr);
    g_FileInfo = savedInfo;
    player.Start();
    CSlidePainter painter(player);
    CSlideSurface screen;
    if (!screen.Create(kW, kH))
        return frames;
    const RECT rect { 0, 0, kW, kH };
    painter.PaintSlide(screen.GetDC(), rect, [] { return 1; });
    if (prepare)
        painter.Prepare(between == Between::OtherSize ? RECT { 0, 0, 320, 200 } : rect);
    if (between == Between::Forget)
        painter.Forget();
    if (between == Between::StopStart) {
        player.Stop(TRUE);
        player.Start();
    }
    const std::string second(items[1]->m_path.GetString());
    if (between == Between::Rewritten)
        WriteFlatPhoto(second, kColours[3]);
    if (between == Between::Paused)
        player.TogglePause(FALSE);
    if (between == Between::Back)
        player.ShowPrevious();
    else
        player.ShowNext();
    if (between == Between::Rewritten)
        WriteFlatPhoto(second, kColours[1]);
    const auto look = [&] {
        frames.emplace_back(screen.Bits(), screen.Bits() + static_cast<size_t>(kW) * kH);
        return 1;
    };
    painter.PaintSlide(screen.GetDC(), rect, look);
    look();
    kind = painter.GetLastEffectKind();
    steps = painter.GetStepsDrawn();
    CSlideSurface repaint;
    if (kept && repaint.Create(kW, kH)) {
        painter.PaintPlain(repaint.GetDC(), rect);
        kept->assign(repaint.Bits(), repaint.Bits() + static_cast<size_t>(kW) * kH);
    }
    player.Stop(TRUE);
    return frames;
}

} // namespace

// What the painter makes ahead while a slide is on show (the next slide loaded and composed,
// the transition's surfaces with the slide on show and the next one drawn and read into its
// inputs, or the kit's copy of the next slide) changes nothing on screen: every step of the
// change is the one a change made at once shows, for each of the player's transitions, the
// installed ones and the kit's effects; and where the slide rectangle, the kept slides, the
// show, the slide the change brings on, its picture's file or its texts changed since, what
// was prepared is not shown.
TEST(SlidePainter, AChangePreparedAheadShowsTheStepsOfOneMadeAtOnce)
{
    setenv("FREI0R_PATH", glimmora::test::Frei0rTestPluginFolder().c_str(), 1);
    const std::string folder = HomePath("Prepared");
    MakePhotos(folder, 3);
    PaneShowItems items(PhotoPaths(folder, 3));
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ASSERT_TRUE(std::any_of(list.begin(), list.end(), [](const TransitionInfo& i) {
        return i.installed;
    })) << "the tests' plug-ins are installed transitions";
    const Between kBetween[] = { Between::Nothing, Between::OtherSize, Between::Forget,
        Between::StopStart, Between::Back, Between::Rewritten, Between::Paused };
    struct Effect {
        std::string name;
        EffectKey key;
    };
    std::vector<Effect> effects;
    for (const TransitionInfo& info : list) {
        EffectKey key;
        key.kind = kEffectKindTransform;
        key.setting.SetClsid(info.clsid);
        effects.push_back({ info.name.GetString(), key });
    }
    // A wipe, and a push that moves the slide on show away, in big steps without a pause.
    EffectTable table;
    for (const DWORD code : { 2000u, 5000u }) {
        effects.push_back({ "kit " + std::to_string(code), EffectKey::Kit(code) });
        auto entry = std::make_unique<EffectEntry>();
        entry->key = EffectKey::Kit(code);
        entry->grain = 16;
        entry->delay = 0;
        table.Add(std::move(entry));
    }
    ASSERT_TRUE(SaveEffectSetFile(table, kEffectKindKit));
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.name);
        CSlideShowProfile profile = PaneViewProfile(1);
        profile.fullScreenView = 0;
        profile.loop = 1;
        profile.settings.showTitle = 0;
        if (effect.key.kind == kEffectKindTransform) {
            UseTransformEffect(profile, effect.key.setting.GetClsid(), EffectParams());
        } else {
            profile.settings.imageEffect.SetEffectParams(effect.key, EffectParams {}, 1);
            profile.settings.showEffects = 1;
        }
        DWORD kind = 0;
        int steps = 0;
        const std::vector<std::vector<DWORD>> plain
            = ChangeSteps(profile, items, false, Between::Nothing, kind, steps);
        EXPECT_EQ(kind, effect.key.kind);
        EXPECT_GT(plain.size(), 3u) << "the change runs through the effect";
        if (effect.key.kind == kEffectKindTransform) {
            EXPECT_GT(steps, 2) << "the change runs through the transition";
            // Dropped slides start the change from a blank one: its steps are not the ones
            // that start from the first picture, so a prepared picture shown there would be
            // seen.
            const std::vector<std::vector<DWORD>> forgotten
                = ChangeSteps(profile, items, false, Between::Forget, kind, steps);
            ASSERT_FALSE(plain.empty());
            ASSERT_FALSE(forgotten.empty());
            EXPECT_NE(plain.front(), forgotten.front()) << "the first step starts from the picture";
        }
        for (const Between between : kBetween) {
            SCOPED_TRACE(static_cast<int>(between));
            const std::vector<std::vector<DWORD>> reference
                = ChangeSteps(profile, items, false, between, kind, steps);
            const std::vector<std::vector<DWORD>> prepared
                = ChangeSteps(profile, items, true, between, kind, steps);
            ASSERT_EQ(prepared.size(), reference.size());
            for (size_t i = 0; i < prepared.size(); ++i)
                EXPECT_TRUE(prepared[i] == reference[i]) << "step " << i;
        }
    }
    unsetenv("FREI0R_PATH");
}

// A slide drawn with a decoration the change deals (here the profile's shape, its colour pair
// dealt in turn for each slide) is composed at the change, not ahead: the slide on show was
// dealt another.
TEST(SlidePainter, ASlideWithADecorationTheChangeDealsIsComposedAtTheChange)
{
    const std::string folder = HomePath("Dealt shapes");
    MakePhotos(folder, 3);
    PaneShowItems items(PhotoPaths(folder, 3));
    const ColorPairList saved = *GetColorPairList(2);
    constexpr COLORREF kFirst = RGB(255, 255, 0), kSecond = RGB(0, 255, 255);
    GetColorPairList(2)->push_back(ColorPair { kFirst, RGB(0, 0, 0), 4351, 1 });
    GetColorPairList(2)->push_back(ColorPair { kSecond, RGB(0, 0, 0), 4352, 1 });
    CSlideShowProfile profile = PaneViewProfile(1);
    profile.fullScreenView = 0;
    profile.settings.showTitle = 0;
    profile.settings.showEffects = 0;
    profile.settings.showShapes = 1;
    CSlideShapes& shapes = profile.settings.shapes;
    shapes.shapeChoices = { { 2000, 1 } };
    shapes.backChoices = { { 1, 1 } };
    shapes.fillChoices = { { 0, 1 } };
    shapes.borderChoices = { { 1, 1 } };
    shapes.fillPairIds = { 4351, 4352 };
    shapes.orderFlags[0] = 1; // the fill pairs in turn
    shapes.occupyPercent = 50;
    DWORD kind = 0;
    int steps = 0;
    const std::vector<std::vector<DWORD>> reference
        = ChangeSteps(profile, items, false, Between::Nothing, kind, steps);
    const std::vector<std::vector<DWORD>> prepared
        = ChangeSteps(profile, items, true, Between::Nothing, kind, steps);
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(prepared.size(), reference.size());
    // The shape lies over the middle of the 400 x 300 screen.
    const DWORD second = (static_cast<DWORD>(GetRValue(kSecond)) << 16)
        | (static_cast<DWORD>(GetGValue(kSecond)) << 8) | GetBValue(kSecond);
    EXPECT_EQ(reference.back()[150 * 400 + 200], second) << "the second slide's own shape";
    EXPECT_TRUE(prepared.back() == reference.back());
    *GetColorPairList(2) = saved;
}

// A change hands the slide it brings on to the transition as an input for the run, without a
// copy: after the change the painter keeps that slide whole, so that a repaint shows the slide
// a change without effects shows, for each of the player's transitions and the installed ones,
// prepared ahead or not.
TEST(SlidePainter, TheSlideATransitionBroughtOnIsTheOneKeptAfterIt)
{
    setenv("FREI0R_PATH", glimmora::test::Frei0rTestPluginFolder().c_str(), 1);
    const std::string folder = HomePath("Lent");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    CSlideShowProfile plainProfile = PaneViewProfile(1);
    plainProfile.fullScreenView = 0;
    plainProfile.settings.showTitle = 0;
    plainProfile.settings.showEffects = 0;
    DWORD kind = 0;
    int steps = 0;
    const std::vector<std::vector<DWORD>> plain
        = ChangeSteps(plainProfile, items, false, Between::Nothing, kind, steps);
    ASSERT_FALSE(plain.empty());
    for (const TransitionInfo& info : list) {
        SCOPED_TRACE(info.name.GetString());
        CSlideShowProfile profile = PaneViewProfile(1);
        profile.fullScreenView = 0;
        profile.settings.showTitle = 0;
        UseTransformEffect(profile, info.clsid, EffectParams());
        for (const bool prepare : { false, true }) {
            SCOPED_TRACE(prepare);
            std::vector<DWORD> kept;
            const std::vector<std::vector<DWORD>> frames
                = ChangeSteps(profile, items, prepare, Between::Nothing, kind, steps, &kept);
            EXPECT_EQ(kind, static_cast<DWORD>(kEffectKindTransform));
            EXPECT_GT(steps, 2);
            EXPECT_TRUE(kept == plain.back()) << "the repaint shows the slide brought on";
        }
    }
    unsetenv("FREI0R_PATH");
}

// The profile's effect applied to the whole frame brings the whole slide on; applied to the
// picture alone ("Apply to whole frame" unticked) it brings on the picture's rectangle, and
// the rest of the slide (here its file information line above the picture, which changes
// from slide to slide) comes when the effect ends: no step before the end changes a pixel
// outside the picture's rectangle, while the whole frame's steps do, and both end on the same
// slide. For the kit's wipe and the player program's first transition, prepared ahead or not.
TEST(SlidePainter, AnEffectOnThePictureAloneBringsTheRestOfTheSlideWhenItEnds)
{
    const std::string folder = HomePath("Picture alone");
    MakePhotos(folder, 2);
    PaneShowItems items(PhotoPaths(folder, 2));
    SaveKitEffectTiming(2000, 16, 0);
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ASSERT_FALSE(list.empty());
    // ChangeSteps paints on 400 x 300: the 320 x 240 picture lies in the middle.
    const RECT picture { 40, 30, 360, 270 };
    const auto outside = [&](const std::vector<DWORD>& frame) {
        std::vector<DWORD> pixels;
        for (LONG y = 0; y < 300; ++y)
            for (LONG x = 0; x < 400; ++x)
                if (!PtInRect(&picture, POINT { x, y }))
                    pixels.push_back(frame[static_cast<size_t>(y * 400 + x)]);
        return pixels;
    };
    for (const bool kit : { true, false }) {
        SCOPED_TRACE(kit ? "kit wipe" : list[0].name.GetString());
        CSlideShowProfile profile = PaneViewProfile(1);
        profile.fullScreenView = 0;
        profile.settings.showTitle = 0;
        if (kit) {
            profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), EffectParams {}, 1);
            profile.settings.showEffects = 1;
        } else {
            UseTransformEffect(profile, list[0].clsid, EffectParams());
        }
        for (const bool prepare : { false, true }) {
            SCOPED_TRACE(prepare);
            DWORD kind = 0;
            int steps = 0;
            profile.settings.effectWholeFrame = 1;
            const std::vector<std::vector<DWORD>> whole
                = ChangeSteps(profile, items, prepare, Between::Nothing, kind, steps);
            profile.settings.effectWholeFrame = 0;
            const std::vector<std::vector<DWORD>> alone
                = ChangeSteps(profile, items, prepare, Between::Nothing, kind, steps);
            EXPECT_EQ(kind, kit ? kEffectKindKit : kEffectKindTransform);
            // Each step seen by the status test between steps, and the end.
            ASSERT_GT(whole.size(), 3u);
            ASSERT_GT(alone.size(), 3u) << "the picture came on through the effect";
            EXPECT_TRUE(alone.back() == whole.back()) << "both end on the same slide";

            // The slide before the change, where the picture does not lie, stays until the end.
            const std::vector<DWORD> before = outside(alone.front());
            size_t changed = 0;
            for (size_t i = 0; i + 1 < alone.size(); ++i)
                changed += outside(alone[i]) != before ? 1 : 0;
            EXPECT_EQ(changed, 0u) << "a step changed the slide beside the picture";
            EXPECT_NE(outside(alone.back()), before) << "the new line came with the end";
            changed = 0;
            for (size_t i = 0; i + 1 < whole.size(); ++i)
                changed += outside(whole[i]) != before ? 1 : 0;
            EXPECT_GT(changed, 0u) << "the whole frame's steps change the slide beside the picture";
        }
    }
}

// "Apply to whole frame" as a grid's slideshow plays it: half-way through a slow wipe the
// slide's file information line, above the picture, has come with the wipe over the whole
// frame; with the effect on the picture alone it comes when the wipe has brought the picture
// on.
TEST_F(Presentation, TheEffectComesOverTheWholeFrameOrOverThePictureAlone)
{
    SlideShowDefaultProfile.delayMs = 60000;
    UseSlowWipe(SlideShowDefaultProfile);
    const DWORD savedInfo = g_FileInfo;
    g_FileInfo = 1;
    const std::string folder = HomePath("Frames");
    MakePhotos(folder, 1);
    MasterOnTestThread app;
    const HWND frame = OpenFolder(app, folder, 1);
    ASSERT_NE(frame, nullptr);

    // What the show's window shows: the picture's left and right part (a 320 x 240 picture in
    // the middle of the slides above the pad), and whether the file information line is there.
    struct Look {
        bool left = false, right = false, line = false;
    };
    const auto lookAtShow = [] {
        Look look;
        KitBitmap shown {};
        if (!LoadShownPicture(HomePath("frames.png"), &shown))
            return look;
        const LONG y = shown.Height / 2 - 40, middle = shown.Width / 2;
        look.left = Near(KitGetPixelColor(&shown, y, middle - 150), kColours[0]);
        look.right = Near(KitGetPixelColor(&shown, y, middle + 150), kColours[0]);
        for (LONG row = 8; row < 40 && !look.line; ++row)
            for (LONG x = 10; x < 200 && !look.line; ++x)
                look.line = Near(KitGetPixelColor(&shown, row, x), RGB(255, 255, 255));
        KitFreeBitmap(&shown);
        return look;
    };
    for (const DWORD wholeFrame : { 1u, 0u }) {
        SCOPED_TRACE(wholeFrame);
        SlideShowDefaultProfile.settings.effectWholeFrame = wholeFrame;
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW, 0);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() != nullptr; }));
        Look midway;
        ASSERT_TRUE(app.PumpUntil(Sparingly([&] {
            midway = lookAtShow();
            return midway.left;
        })));
        ASSERT_FALSE(midway.right) << "the wipe was over at the first look";
        EXPECT_EQ(midway.line, wholeFrame != 0);
        Look end;
        EXPECT_TRUE(app.PumpUntil(Sparingly([&] {
            end = lookAtShow();
            return end.right;
        })));
        EXPECT_TRUE(app.PumpUntil(Sparingly([&] { return lookAtShow().line; })))
            << "the line is there when the wipe ends";
        Key(VK_ESCAPE);
        ASSERT_TRUE(app.PumpUntil([] { return CPresentFrame::GetActiveWindow() == nullptr; }));
    }
    g_FileInfo = savedInfo;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
