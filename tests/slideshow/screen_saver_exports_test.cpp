// tests/slideshow/screen_saver_exports_test.cpp
//
// The screen saver's slideshow settings as its program reaches them: the exported entry point
// called in a process without the album program's master window, over an album made here.
// The dialog shows what the album keeps, what is confirmed is stored where the saver's show
// reads it, and the next show plays with it; a source that cannot be opened is told, not
// shown as an empty setup.
#include "slideshow/presentation/screen_saver_exports.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/item_records.h"
#include "album/saved_settings_files.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "mosaic/mosaic_commands.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/presentation/presentation_services.h"
#include "slideshow/presentation/slideshow_player.h"
#include "slideshow/setup/slideshow_setup_services.h"

#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

namespace {

void MakePicture(const std::string& path)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 64, 48, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, RGB(40, 160, 60));
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// An album of one picture whose shows take its own profile, with a delay of seven seconds.
void MakeAlbumWithOwnProfile(const std::string& album)
{
    const std::string picture = HomePath("meadow.jpg");
    MakePicture(picture);
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    auto* storage = new CAlbumStorage; // its first reference comes with the open
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
    CDWordArray order;
    {
        const auto item
            = ComPtr<CImageItem>::Adopt(CAlbumDoc::NewItemForFile(picture.c_str(), TRUE));
        ASSERT_TRUE(item);
        EXPECT_TRUE(storage->StoreItem(item.Get()));
        order.Add(item->m_id);
    }
    EXPECT_TRUE(storage->SaveItemIds(order));
    DocumentSettings settings(1);
    storage->LoadSettings(settings);
    settings.slideshowSource = 1;
    EXPECT_TRUE(storage->SaveSettings(settings));
    CSlideShowProfile own(TRUE);
    own.delayMs = 7000;
    EXPECT_TRUE(storage->SaveSlideshowSettings(own));
    CString released;
    storage->Release(released);
}

// What the album file keeps: its profile choice and its own profile's delay.
struct Kept {
    DWORD source = 99;
    DWORD ownDelayMs = 0;
};

Kept ReadKept(const std::string& album)
{
    Kept kept;
    auto* storage = new CAlbumStorage;
    if (!storage->Open(album.c_str(), TRUE, FALSE, TRUE)) {
        ADD_FAILURE() << "the album cannot be opened again";
        storage->AddRef(); // the count is 0 after a failed open
    } else {
        DocumentSettings settings(1);
        storage->LoadSettings(settings);
        kept.source = settings.slideshowSource;
        CSlideShowProfile own(TRUE);
        if (storage->LoadSlideshowSettings(own))
            kept.ownDelayMs = own.delayMs;
    }
    CString released;
    storage->Release(released);
    return kept;
}

std::string SelectedText(HWND combo)
{
    const LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return {};
    char text[128] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}

int IndexOf(HWND combo, const CString& text)
{
    return static_cast<int>(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text))));
}

void Press(HWND dialog, int id)
{
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The delay of the show the saver plays next over the album (or folder, type 0), in a window
// of the test's.
DWORD NextShowDelay(const std::string& album, int type = 1)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "SaverTestWindow";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "SaverTestWindow", "saver", WS_POPUP | WS_VISIBLE, 0, 0, 320,
        240, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    void* task = kdxCreateScreenSaverTask(window, type, album.c_str());
    EXPECT_TRUE(ScreenSaverTaskHasShow(task));
    const CSlideShowProfile* profile = ScreenSaverTaskProfile(task);
    const DWORD delay = profile ? profile->delayMs : 0;
    kdxDeleteScreenSaverTask(task);
    DestroyWindow(window);
    return delay;
}

class SaverSlideshowSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The saver's process: no album program's window to borrow albums from.
        ASSERT_EQ(GetMasterWindow(), nullptr);
        InstallSlideshowSetupHook();
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
    }
};

TEST_F(SaverSlideshowSettings, TheDialogShowsTheAlbumAndTheNextShowPlaysWhatWasConfirmed)
{
    struct Case {
        const char* what;
        CString profile; // chosen in the dialog; empty: the album's own stays
        const char* delay; // typed, in seconds
        DWORD source; // the album's profile choice afterwards
        DWORD ownDelayMs; // the album's own profile afterwards
        DWORD showDelayMs; // what the next show plays with
    };
    const Case cases[] = {
        { "the album's own profile changed", "", "12", 1, 12000, 12000 },
        { "the global default chosen and changed", LoadResString(59683), "21", 0, 7000, 21000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string album = HomePath("album" + std::to_string(&c - cases) + ".kda");
        MakeAlbumWithOwnProfile(album);
        std::string shownDelay, shownProfile;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND profiles = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE);
            HWND delay = automation::FindWindowByControlId(dialog, IDC_GEN_DELAY);
            ASSERT_TRUE(profiles && delay);
            shownDelay = automation::WindowText(delay);
            shownProfile = SelectedText(profiles);
            if (!c.profile.IsEmpty())
                automation::Select(profiles, IndexOf(profiles, c.profile));
            SetWindowText(delay, c.delay);
            Press(dialog, IDOK);
        });
        kdxSlideShowSettingsDlg(nullptr, album.c_str(), 1);

        EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "no dialog came";
        EXPECT_TRUE(automation::ShownMessageBoxes().empty())
            << automation::ShownMessageBoxes().front().text;
        EXPECT_EQ(shownDelay, "7");
        EXPECT_EQ(shownProfile, static_cast<LPCTSTR>(LoadResString(59684)));
        const Kept kept = ReadKept(album);
        EXPECT_EQ(kept.source, c.source);
        EXPECT_EQ(kept.ownDelayMs, c.ownDelayMs);
        EXPECT_EQ(NextShowDelay(album), c.showDelayMs);
        EXPECT_EQ(ScreenSaverTaskCount(), 0);
    }
}

// A folder's saver show keeps its profile choice apart from the main program's: the dialog
// reached through the saver's entry point shows and stores the saver's pair, the main
// program's pair stays as it was, and the next saver show plays what was chosen for it.
TEST_F(SaverSlideshowSettings, AFoldersSaverChoiceIsKeptApartFromTheMainProgramsAndPlayed)
{
    const std::string folder = HomePath("Saver folder");
    std::filesystem::create_directories(folder);
    MakePicture(folder + "/lake.jpg");
    CSlideShowProfile night(TRUE), trip(TRUE);
    night.delayMs = 9000;
    trip.delayMs = 4000;
    ASSERT_TRUE(SaveSlideshowProfile("Night", night));
    ASSERT_TRUE(SaveSlideshowProfile("Trip", trip));
    // The main program's windows play "Trip"; the saver has chosen nothing yet.
    WriteSettingDword("Presentation", "SL_ProfileType", 2);
    WriteSettingString("Presentation", "SL_ProfileName", "Trip");
    const auto mainPair = [] {
        return std::to_string(ReadSettingDword("Presentation", "SL_ProfileType", 99)) + " "
            + static_cast<LPCTSTR>(ReadSettingString("Presentation", "SL_ProfileName", "?"));
    };
    const auto saverPair = [] {
        return std::to_string(ReadSettingDword("Presentation", "SL_ProfileTypeSS", 99)) + " "
            + static_cast<LPCTSTR>(ReadSettingString("Presentation", "SL_ProfileNameSS", "?"));
    };
    const DWORD defaultDelay = SlideShowDefaultProfile.delayMs;
    EXPECT_EQ(NextShowDelay(folder, 0), defaultDelay) << "no choice: the default profile";

    struct Case {
        const char* what;
        const char* choose; // chosen in the dialog; null: the shown one stays
        const char* delay; // typed, in seconds
        const char* shown; // the profile the dialog opens on
        std::string saverAfter; // the saver's pair afterwards
        DWORD showDelayMs; // what the next saver show plays with
    };
    const Case cases[] = {
        { "a named profile chosen for the saver", "Night", "11", "Default", "2 Night", 11000 },
        { "the saver's choice shown again", nullptr, "13", "Night", "2 Night", 13000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shownProfile;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND profiles = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE);
            HWND delay = automation::FindWindowByControlId(dialog, IDC_GEN_DELAY);
            ASSERT_TRUE(profiles && delay);
            shownProfile = SelectedText(profiles);
            if (c.choose) {
                automation::Select(profiles, IndexOf(profiles, c.choose));
                // The choice reloads the dialog by a posted message; it is taken here at once.
                SendMessage(dialog, WM_CORVA_RELOAD_PROFILE, 0, 0);
            }
            SetWindowText(delay, c.delay);
            Press(dialog, IDOK);
        });
        kdxSlideShowSettingsDlg(nullptr, folder.c_str(), 0);
        EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "no dialog came";
        EXPECT_TRUE(automation::ShownMessageBoxes().empty())
            << automation::ShownMessageBoxes().front().text;
        EXPECT_EQ(shownProfile, c.shown);
        EXPECT_EQ(saverPair(), c.saverAfter);
        EXPECT_EQ(mainPair(), "2 Trip") << "the main program's choice is left alone";
        CSlideShowProfile stored(FALSE);
        ASSERT_TRUE(LoadSlideshowProfile("Night", stored));
        EXPECT_EQ(stored.delayMs, c.showDelayMs);
        EXPECT_EQ(NextShowDelay(folder, 0), c.showDelayMs);
        EXPECT_EQ(ScreenSaverTaskCount(), 0);
    }
    CSlideShowProfile stored(FALSE);
    ASSERT_TRUE(LoadSlideshowProfile("Trip", stored));
    EXPECT_EQ(stored.delayMs, 4000u) << "the main program's profile is left alone";
}

// The saver's settings start no show: where the main library could start one (its
// presentation hooks are in), the dialog still offers only OK and Cancel.
TEST_F(SaverSlideshowSettings, TheDialogOffersNoStart)
{
    const MosaicPresentationHooks before = GetMosaicPresentationHooks();
    InstallPresentationHooks(nullptr);
    const std::string album = HomePath("album.kda");
    MakeAlbumWithOwnProfile(album);
    bool startVisible = true, startEnabled = true, okVisible = false;
    automation::PushDialogResponder([&](HWND dialog) {
        startVisible = ::IsWindowVisible(::GetDlgItem(dialog, IDC_SETUP_START));
        startEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_SETUP_START));
        okVisible = ::IsWindowVisible(::GetDlgItem(dialog, IDOK));
        Press(dialog, IDCANCEL);
    });
    kdxSlideShowSettingsDlg(nullptr, album.c_str(), 1);
    SetMosaicPresentationHooks(&before);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "no dialog came";
    EXPECT_TRUE(okVisible);
    EXPECT_FALSE(startVisible);
    EXPECT_FALSE(startEnabled);
    EXPECT_EQ(ScreenSaverTaskCount(), 0);
}

TEST_F(SaverSlideshowSettings, ASourceThatCannotBeOpenedIsToldAndNoDialogComes)
{
    const std::string damaged = HomePath("damaged.kda");
    glimmora::test::WriteFileBytes(damaged, std::string(4096, 'x'));
    for (const std::string& source : { HomePath("gone.kda"), damaged }) {
        SCOPED_TRACE(source);
        automation::ClearShownMessageBoxes();
        bool dialogCame = false;
        automation::PushDialogResponder([&](HWND dialog) {
            dialogCame = true;
            Press(dialog, IDCANCEL);
        });
        kdxSlideShowSettingsDlg(nullptr, source.c_str(), 1);
        automation::ClearDialogResponders();
        EXPECT_FALSE(dialogCame);
        const auto boxes = automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("Cannot open the album"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(source), std::string::npos) << boxes[0].text;
        EXPECT_EQ(ScreenSaverTaskCount(), 0);
    }
}

// An album's saver show names the album's categories in its captions, as the album keeps
// them, though the saver has no album window to ask: a caption naming the categories shows
// each slide's category names, and a slide without categories none.
TEST(SaverAlbumShow, ACaptionNamingCategoriesShowsTheAlbumsCategoryNames)
{
    ASSERT_EQ(GetMasterWindow(), nullptr);
    const std::string album = HomePath("Seaside.kda");
    const std::vector<std::string> pictures
        = { HomePath("beach.jpg"), HomePath("dunes.jpg"), HomePath("harbour.jpg") };
    const std::vector<std::vector<DWORD>> categories = { { 1, 2 }, {}, { 3 } };
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    {
        auto* storage = new CAlbumStorage; // its first reference comes with the open
        ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
        CDWordArray order;
        for (size_t i = 0; i < pictures.size(); ++i) {
            MakePicture(pictures[i]);
            const auto item
                = ComPtr<CImageItem>::Adopt(CAlbumDoc::NewItemForFile(pictures[i].c_str(), TRUE));
            ASSERT_TRUE(item);
            for (DWORD id : categories[i])
                item->m_fields.categoryIds.Add(id);
            EXPECT_TRUE(storage->StoreItem(item.Get()));
            order.Add(item->m_id);
        }
        EXPECT_TRUE(storage->SaveItemIds(order));
        CMapStringToPtr nameToId;
        CStringArray names;
        const char* const categoryNames[] = { "Beach", "Family", "Boats" };
        for (size_t i = 0; i < 3; ++i) {
            nameToId[categoryNames[i]] = reinterpret_cast<void*>(i + 1);
            names.Add(categoryNames[i]);
        }
        EXPECT_TRUE(storage->SaveCategories(nameToId, names));
        DocumentSettings settings(1);
        storage->LoadSettings(settings);
        settings.slideshowSource = 1;
        EXPECT_TRUE(storage->SaveSettings(settings));
        CSlideShowProfile own(TRUE);
        own.sequentialOrder = 1;
        own.delayMs = 60000;
        own.settings.showCaptions = 1;
        own.settings.captionText = "<Name>: <Categories>";
        EXPECT_TRUE(storage->SaveSlideshowSettings(own));
        CString released;
        storage->Release(released);
    }
    WNDCLASS wc {};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "SaverCaptionWindow";
    RegisterClass(&wc);
    // Larger than the settings' preview, which shows no captions.
    HWND window = CreateWindowEx(0, "SaverCaptionWindow", "saver", WS_POPUP | WS_VISIBLE, 0, 0, 800,
        600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    void* task = kdxCreateScreenSaverTask(window, 1, album.c_str());
    ASSERT_TRUE(ScreenSaverTaskHasShow(task));
    CSlideShowPlayer* player = ScreenSaverTaskPlayer(task);
    ASSERT_NE(player, nullptr);
    // Each slide once a round, in the order the profile deals them.
    std::set<std::string> captions;
    for (size_t i = 0; i < pictures.size(); ++i) {
        captions.insert(std::string(player->GetCaptionText()));
        player->GoNext();
    }
    EXPECT_EQ(captions,
        (std::set<std::string> { "beach.jpg: Beach;Family", "dunes.jpg:", "harbour.jpg: Boats" }));
    kdxDeleteScreenSaverTask(task);
    DestroyWindow(window);
}

} // namespace
