// tests/slideshow/setup/setup_command_test.cpp
//
// The slideshow setup reached as a person reaches it: a folder window's Slideshow Setup
// command through the frame's WM_COMMAND opens the dialog, and what is confirmed is stored
// where the window's profile lives; choosing a named profile in the dialog loads it, and
// confirming stores it under its name and remembers the choice. An album's music and texture
// set up in its window are the album's, and come back from its backup on another machine.
#include "slideshow/setup/slideshow_setup_services.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/saved_settings_files.h"
#include "core/dialogs/check_tree.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/model/album_slideshow_media.h"
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/model/slideshow_services.h"
#include "tests/core/master_test_support.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/tab_texts.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::MasterOnTestThread;
using glimmora::test::WriteFileBytes;

namespace {

// The limit in milliseconds, a minute and a half, handed to PumpUntil wherever a test waits for a
// frame window or a message box.
constexpr DWORD kWindowGuardMs = 90000;

// Whether the command's item in the frame's menu bar is greyed once its popup was opened.
int Greyed(HWND frame, UINT id)
{
    // Gives 1 for a greyed item, 0 for one that can be chosen and -1 when no popup holds the
    // command. A frame without a menu bar also ends at -1, since the loop is then never entered.
    HMENU bar = GetMenu(frame);
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
        HMENU popup = GetSubMenu(bar, i);
        // GetSubMenu gives null for a bar item that is a plain command with no popup below it.
        if (!popup)
            continue;
        // An item's state may be brought up to date only as its popup opens, so the frame gets the
        // message Windows sends at that moment before the state is read. The low word of the last
        // argument is the popup's position in the bar; the high word 0 says it is not the system
        // menu.
        SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, 0));
        // Looks one level deep: GetMenuItemID gives -1 for an item that opens a submenu, so
        // commands inside nested popups are not found.
        for (int j = 0; j < GetMenuItemCount(popup); ++j)
            if (GetMenuItemID(popup, j) == id)
                return (GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION) & MF_GRAYED) ? 1
                                                                                              : 0;
    }
    // Kept apart from 0, so a test that expects an enabled command also fails when the command is
    // missing from the menu.
    return -1;
}

// Shows the setup dialog's tab of that text, as a click on it does; FALSE when it has none.
bool ShowTabNamed(HWND dialog, const std::string& name)
{
    HWND tabs = GetDlgItem(dialog, IDC_SETUP_TABS);
    const std::vector<std::string> texts = glimmora::test::TabTexts(tabs);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        if (name != texts[static_cast<size_t>(i)])
            continue;
        // TCM_SETCURSEL moves the selection without telling the parent. The TCN_SELCHANGE a real
        // click would cause is therefore sent by hand below; without it the dialog would not learn
        // that another page is wanted.
        SendMessage(tabs, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
        NMHDR change { tabs, IDC_SETUP_TABS, TCN_SELCHANGE };
        SendMessage(dialog, WM_NOTIFY, IDC_SETUP_TABS, reinterpret_cast<LPARAM>(&change));
        return true;
    }
    return false;
}

// The texts of a tree's items, depth first.
std::vector<std::string> TreeTexts(HWND tree)
{
    std::vector<std::string> texts;
    // The depth passed to the callback is ignored: callers get a flat list in which a group's text
    // stands before the texts of its children, and the transitions test relies on that order.
    ForEachTreeItem(tree, [&](HTREEITEM item, int) {
        char text[128] = {};
        TVITEM tv {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        // The tree copies the text into this buffer, so a text of 128 characters or more arrives
        // cut short. The buffer lives for one item, which is why the text is copied into the
        // vector at once.
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
        texts.emplace_back(text);
    });
    return texts;
}

} // namespace

// From a grid: Slideshow Setup, the Transitions tab, and the frei0r transitions installed on
// the machine (here the tests' own) stand in its tree.
TEST(SlideshowSetupCommand, TheTransitionsTabReachedFromAGridListsTheInstalledTransitions)
{
    // Set before the window and the dialog exist, so the test plugin folder is already in place
    // when the transitions are looked up; the final 1 replaces a value already in the environment.
    // It is unset again at the end.
    setenv("FREI0R_PATH", glimmora::test::Frei0rTestPluginFolder().c_str(), 1);
    RegisterMosaicWindowKinds();
    SetMosaicPresentationHooks(nullptr);
    InstallSlideshowSetupHook();
    g_SL_ProfileType = 0;
    // The default profile is a global shared by the tests in this program. Its state is copied
    // here and put back at the end, so the setting changed below does not reach later tests.
    CSlideShowProfile saved(FALSE);
    saved = SlideShowDefaultProfile;
    // Turned on before the command is sent, because the responder expects the dialog to offer a
    // Transitions tab.
    SlideShowDefaultProfile.settings.showTransitions = 1;
    const std::string folder = HomePath("Show");
    std::filesystem::create_directories(folder);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }, kWindowGuardMs));
    app.Barrier();
    std::vector<std::string> texts;
    // The responder has to be in place before the command is sent: SendMessage returns only after
    // the dialog has been answered and closed. That is also why the responder may write to locals
    // of the test, and why they can be read straight after the call.
    automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_TRUE(ShowTabNamed(dialog, "Transitions"));
        HWND tree = automation::FindWindowByControlId(dialog, IDC_EFF_TREE);
        EXPECT_TRUE(automation::IsVisible(tree));
        texts = TreeTexts(tree);
        // Leaves by Cancel, as this test only looks at the tree and has nothing to store.
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessage(app.Frames().back(), WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    // The position of the group's own text splits the flat list in two: what follows may be its
    // children, what precedes belongs to earlier groups.
    const auto at = std::find(texts.begin(), texts.end(), "frei0r effects");
    ASSERT_NE(at, texts.end());
    EXPECT_NE(std::find(at, texts.end(), "test wipe"), texts.end());
    // Searches only the part before the frei0r group. std::find returns the end of its range when
    // nothing matches, which is the iterator at here, so being different from it means that "Built
    // in" was found and comes first.
    EXPECT_NE(std::find(texts.begin(), at, "Built in"), at);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    SlideShowDefaultProfile = saved;
    unsetenv("FREI0R_PATH");
}

// Three rounds through the same dialog: OK with a new delay, Save followed by Cancel, and OK with
// a single effect checked. After each round the profile is loaded again by name, so the checks
// cover what was stored as well as the global in memory.
TEST(SlideshowSetupCommand, TheGridsSetupCommandOpensTheDialogAndStoresTheDefault)
{
    RegisterMosaicWindowKinds();
    SetMosaicPresentationHooks(nullptr);
    InstallSlideshowSetupHook();
    // Starts from the default profile whatever an earlier test chose; choosing a named profile in
    // the dialog leaves 2 here.
    g_SL_ProfileType = 0;
    const std::string folder = HomePath("Show");
    std::filesystem::create_directories(folder);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }, kWindowGuardMs));
    app.Barrier();
    const HWND frame = app.Frames().back();
    EXPECT_EQ(Greyed(frame, ID_SLIDESHOW_SETUP), 0) << "enabled with the setup installed";

    std::atomic<bool> shown { false };
    std::string title;
    bool startHidden = false;
    automation::PushDialogResponder([&](HWND dialog) {
        shown = true;
        title = automation::WindowText(dialog);
        // No presentation is installed here: a show cannot start, so Start is not offered.
        startHidden = !automation::IsVisible(GetDlgItem(dialog, IDC_SETUP_START));
        // The field takes seconds while the profile holds milliseconds, so "33" is expected back
        // as 33000.
        SetWindowText(automation::FindWindowByControlId(dialog, IDC_GEN_DELAY), "33");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "Slideshow setup");
    EXPECT_TRUE(startHidden);
    EXPECT_EQ(SlideShowDefaultProfile.delayMs, 33000u);
    CSlideShowProfile stored(FALSE);
    // Reads into a separate object, so a value that reached only SlideShowDefaultProfile would not
    // pass.
    ASSERT_TRUE(LoadSlideshowProfile("Default", stored));
    EXPECT_EQ(stored.delayMs, 33000u) << "kept in sldshow.sav";

    // Save stores at once; Cancel then keeps what Save stored, and reads "Close".
    std::string cancelText;
    automation::PushDialogResponder([&](HWND dialog) {
        SetWindowText(automation::FindWindowByControlId(dialog, IDC_GEN_DELAY), "44");
        HWND save = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE_SAVE);
        // A button reports its click to its parent, and Save sits on a tab page rather than
        // directly on the dialog. The message therefore goes to GetParent(save), with the control
        // id in the low word and BN_CLICKED in the high word.
        SendMessage(GetParent(save), WM_COMMAND, MAKEWPARAM(IDC_GEN_PROFILE_SAVE, BN_CLICKED),
            reinterpret_cast<LPARAM>(save));
        // Read after Save and before the dialog is closed, the only stretch in which the changed
        // caption can be seen.
        cancelText = automation::WindowText(GetDlgItem(dialog, IDCANCEL));
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    EXPECT_EQ(cancelText, "Close");
    // 44 seconds typed in gives 44000, although the dialog was left through Cancel: that does not
    // undo the save.
    ASSERT_TRUE(LoadSlideshowProfile("Default", stored));
    EXPECT_EQ(stored.delayMs, 44000u);

    // The Effects tab: only the first effect of the first group left checked, in turn.
    SlideShowDefaultProfile.settings.showEffects = 1;
    automation::PushDialogResponder([&](HWND dialog) {
        ASSERT_TRUE(ShowTabNamed(dialog, "Effects")) << "the Effects tab is offered";
        HWND tree = automation::FindWindowByControlId(dialog, IDC_EFF_TREE);
        HWND page = GetParent(tree);
        EXPECT_TRUE(automation::IsVisible(page));
        // Everything is unchecked first, so the one item checked below is the whole choice.
        SendMessage(page, WM_COMMAND, MAKEWPARAM(IDC_EFF_CLEAR_ALL, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_EFF_CLEAR_ALL)));
        const auto next = [&](HTREEITEM from, UINT code) {
            return reinterpret_cast<HTREEITEM>(
                SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
        };
        // Read from the inside out: the first root item, its first child, which is a group, and
        // that group's first child, which is an effect.
        HTREEITEM first = next(next(next(nullptr, TVGN_ROOT), TVGN_CHILD), TVGN_CHILD);
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
        // The space bar toggles the check box of the item that has the caret, so the item is
        // selected first. As Clear All has just unchecked it, one press leaves it checked.
        SendMessage(tree, WM_KEYDOWN, VK_SPACE, 0);
        // Checks the cycle button and clears the others in the id range, which gives the
        // cycleOrder of 1 expected below.
        CheckRadioButton(page, IDC_EFF_RANDOM, IDC_EFF_CYCLE, IDC_EFF_CYCLE);
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    ASSERT_TRUE(LoadSlideshowProfile("Default", stored));
    // The same checks run on the profile in memory and on the one loaded back from storage.
    for (CSlideShowProfile* profile : { &SlideShowDefaultProfile, &stored }) {
        // Worked on as a copy, because NextEffect changes the set it is called on and the profiles
        // should stay as they are.
        CEffectSet effect = profile->settings.imageEffect;
        EXPECT_EQ(effect.cycleOrder, 1u);
        effect.NextEffect(nullptr);
        EXPECT_EQ(effect.key.GetCode(), 2000);
        // The second step is the telling one: had another effect stayed checked, going in turn
        // would now reach it and the code would differ.
        effect.NextEffect(nullptr);
        EXPECT_EQ(effect.key.GetCode(), 2000) << "the only checked effect, round after round";
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    SetMosaicPresentationHooks(nullptr);
}

// Calls the setup directly with no window and no document, so the dialog works on the program's
// profiles rather than on an album's.
TEST(SlideshowSetupCommand, ANamedProfileChosenIsLoadedAndStoredUnderItsName)
{
    CSlideShowProfile trip(FALSE);
    trip.delayMs = 7000;
    // Stored before the dialog opens so that its list can offer "Trip". The 7000 ms kept here is
    // what the delay field should show as "7" once the profile is loaded.
    ASSERT_TRUE(SaveSlideshowProfile("Trip", trip));
    // Taken from the global rather than written as a constant, since earlier tests may have
    // changed it. It serves twice: for the delay shown at the start and for the check that the
    // default did not move.
    const DWORD defaultDelay = SlideShowDefaultProfile.delayMs;
    g_SL_ProfileType = 0;
    g_SL_ProfileName = "Default";

    std::string before, after;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND delay = automation::FindWindowByControlId(dialog, IDC_GEN_DELAY);
        HWND profiles = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE);
        before = automation::WindowText(delay);
        // A start index of -1 searches the whole list from the top, and the exact form does not
        // accept an entry that merely begins with "Trip".
        const LRESULT at = SendMessage(profiles, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>("Trip"));
        ASSERT_NE(at, CB_ERR);
        automation::Select(profiles, static_cast<int>(at));
        // The choice reloads the dialog by a posted message; it is taken here at once.
        SendMessage(dialog, WM_CORVA_RELOAD_PROFILE, 0, 0);
        // Read once the reload has been handled, so it shows the delay of the chosen profile and
        // no longer the one the dialog opened with.
        after = automation::WindowText(delay);
        SetWindowText(delay, "8");
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EditDocumentSlideshowSettings(nullptr, nullptr);
    // The field shows seconds, so a default delay of 44000 ms would be expected as "44".
    EXPECT_EQ(before, std::to_string(defaultDelay / 1000));
    EXPECT_EQ(after, "7");
    EXPECT_EQ(g_SL_ProfileType, 2u);
    EXPECT_EQ(std::string(g_SL_ProfileName), "Trip");
    CSlideShowProfile stored(FALSE);
    ASSERT_TRUE(LoadSlideshowProfile("Trip", stored));
    EXPECT_EQ(stored.delayMs, 8000u);
    EXPECT_EQ(SlideShowDefaultProfile.delayMs, defaultDelay) << "the default is left alone";
}

TEST(SlideshowSetupCommand, AnAlbumKeepsItsOwnProfileInItsFile)
{
    RegisterMosaicWindowKinds();
    SetMosaicPresentationHooks(nullptr);
    InstallSlideshowSetupHook();
    const DWORD defaultDelay = SlideShowDefaultProfile.delayMs;
    const std::string album = HomePath("Trip.kdb");
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    {
        // Lives in a block of its own, so the program has ended and the album window is closed
        // before the test opens the same file through CAlbumStorage.
        MasterOnTestThread app;
        StartAlbumWindow(album.c_str(), nullptr);
        ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }, kWindowGuardMs));
        app.Barrier();
        const HWND frame = app.Frames().back();
        // Stays empty when the list has no entry for the album. The responder then cancels, so
        // that the command returns and the check after it can report the failure.
        std::string albumEntry;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND profiles = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE);
            const LRESULT at = SendMessage(profiles, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>("Default for this album"));
            if (at == CB_ERR) {
                SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            albumEntry = "found";
            automation::Select(profiles, static_cast<int>(at));
            SendMessage(dialog, WM_CORVA_RELOAD_PROFILE, 0, 0);
            SetWindowText(automation::FindWindowByControlId(dialog, IDC_GEN_DELAY), "21");
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
        EXPECT_EQ(albumEntry, "found") << "an album offers its own profile";
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    SetMosaicPresentationHooks(nullptr);
    EXPECT_EQ(SlideShowDefaultProfile.delayMs, defaultDelay) << "the default is left alone";

    // Opens the file anew to read what was really written to it, apart from any state the window
    // held. The storage is given up through Release at the end, not deleted here.
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, TRUE));
    DocumentSettings settings;
    EXPECT_TRUE(storage->LoadSettings(settings));
    // Choosing the album's own entry is recorded in the album's settings as source 1, beside the
    // profile itself.
    EXPECT_EQ(settings.slideshowSource, 1u);
    CSlideShowProfile own(FALSE);
    EXPECT_TRUE(storage->LoadSlideshowSettings(own));
    // The "21" typed in seconds, kept as milliseconds.
    EXPECT_EQ(own.delayMs, 21000u);
    CString path;
    storage->Release(path);
}

namespace {

// The window of an album opened from the program, once it is up.
HWND OpenAlbum(MasterOnTestThread& app, const std::string& album)
{
    // Counting from the frames already open lets the same helper open a second album beside the
    // first: with one frame up it waits for two. When the wait fails it returns null, which
    // callers check before using the window.
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    return app.Frames().back();
}

// What an album's Slideshow Setup shows of its background and music.
struct ShownShow {
    std::string profile; // the profile chosen in the list
    bool texture = false; // "Texture:" is chosen
    std::string textureFile;
    std::vector<std::string> music;
};

// Reads the controls of the General tab first and then turns to the Music tab, so the dialog is
// left on another page than it opened with. Without a Music tab the list stays empty.
ShownShow ShownSetup(HWND dialog)
{
    ShownShow shown;
    HWND profiles = automation::FindWindowByControlId(dialog, IDC_GEN_PROFILE);
    shown.profile = automation::WindowText(profiles);
    HWND textureBox = automation::FindWindowByControlId(dialog, IDC_GEN_TEXTURE);
    // The radio button is a sibling of the texture box on the same page, so it is looked up in
    // that page and not in the dialog itself.
    shown.texture = IsDlgButtonChecked(GetParent(textureBox), IDC_GEN_TEXTURE_RADIO) == BST_CHECKED;
    shown.textureFile = automation::WindowText(textureBox);
    if (ShowTabNamed(dialog, "Music"))
        shown.music
            = automation::ListItems(automation::FindWindowByControlId(dialog, IDC_MUSIC_LIST));
    return shown;
}

// The album's Slideshow Setup, as its View menu opens it, looked at and cancelled.
ShownShow LookAtSetup(HWND frame)
{
    ShownShow shown;
    // Fills the local while SendMessage below is still running; by the time that call returns, the
    // dialog is closed and the result complete.
    automation::PushDialogResponder([&](HWND dialog) {
        shown = ShownSetup(dialog);
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
    return shown;
}

// Runs one of the album window's File commands whose dialog act answers; waits for the
// message boxes answers stands ready for (the last is the run's end).
std::vector<std::string> RunFileCommand(MasterOnTestThread& app, HWND frame, UINT command,
    std::function<void(HWND)> act, const std::vector<int>& answers,
    std::function<void(HWND)> then = {})
{
    // Boxes shown by an earlier command are forgotten first, because the wait below counts how
    // many have been shown since.
    automation::ClearShownMessageBoxes();
    // Answers and responders are queued before the command runs, as its dialogs and boxes may come
    // up before control returns here.
    for (int answer : answers)
        automation::PushMessageBoxAnswer(answer);
    automation::PushDialogResponder(std::move(act));
    // For commands that open a second dialog. Responders are used up in the order they were
    // pushed, so this one meets the dialog after the one act answers. The default is an empty
    // function, which pushes nothing.
    if (then)
        automation::PushDialogResponder(std::move(then));
    EXPECT_TRUE(automation::ChooseMenuCommand(frame, command));
    // Waits until as many boxes have been shown as answers were given. With no answers the
    // condition holds at once, so a caller that wants to wait for the end of the run must pass an
    // answer for its closing box.
    EXPECT_TRUE(app.PumpUntil(
        [&] { return automation::ShownMessageBoxes().size() >= answers.size(); }, kWindowGuardMs));
    app.Barrier();
    std::vector<std::string> texts;
    for (const auto& box : automation::ShownMessageBoxes())
        texts.push_back(box.text);
    return texts;
}

} // namespace

// Music and a texture chosen in an album's Slideshow Setup are the album's: another album
// does not show them, the album's backup carries them, and a restore on a machine that never
// saw them (another home, the files gone) brings back the files and the settings that name
// them, which the restored album's setup shows.
TEST(SlideshowSetupCommand, AnAlbumsMusicAndTextureAreItsOwnAndComeBackFromItsBackup)
{
    RegisterMosaicWindowKinds();
    SetMosaicPresentationHooks(nullptr);
    InstallSlideshowSetupHook();
    InstallAlbumSlideShowMedia();
    CSlideShowProfile savedDefault(FALSE);
    savedDefault = SlideShowDefaultProfile;
    const std::string media = HomePath("Media");
    std::filesystem::create_directories(media);
    const std::string song = media + "/theme.ogg";
    const std::string texture = media + "/linen.jpg";
    // Plain recognisable text stands in for real media; the test compares these bytes with the
    // restored files at the end.
    WriteFileBytes(song, "the theme's bytes");
    WriteFileBytes(texture, "the texture's bytes");
    std::filesystem::create_directories(HomePath("Albums"));
    std::filesystem::create_directories(HomePath("Backups"));
    const std::string trip = HomePath("Albums/Trip.kda");
    const std::string other = HomePath("Albums/Other.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, trip.c_str()));
    ASSERT_TRUE(CreateAlbumFile(nullptr, other.c_str()));
    // Kept in a folder beside Media, so that deleting Media later leaves the backup in place.
    const std::string backup = HomePath("Backups/trip.kdb");

    ShownShow otherShown;
    {
        MasterOnTestThread app;
        const HWND frame = OpenAlbum(app, trip);
        ASSERT_TRUE(frame);
        // The texture on the General tab, the song through the Music tab's Add and its chooser.
        automation::PushDialogResponder([&](HWND dialog) {
            HWND textureBox = automation::FindWindowByControlId(dialog, IDC_GEN_TEXTURE);
            HWND general = GetParent(textureBox);
            HWND radio = GetDlgItem(general, IDC_GEN_TEXTURE_RADIO);
            CheckRadioButton(
                general, IDC_GEN_COLOR_RADIO, IDC_GEN_TEXTURE_RADIO, IDC_GEN_TEXTURE_RADIO);
            // CheckRadioButton changes the buttons but sends no notification, so the click is
            // reported separately for the page to act on it.
            SendMessage(general, WM_COMMAND, MAKEWPARAM(IDC_GEN_TEXTURE_RADIO, BN_CLICKED),
                reinterpret_cast<LPARAM>(radio));
            automation::SetText(textureBox, texture);
            ASSERT_TRUE(ShowTabNamed(dialog, "Music"));
            HWND page = GetParent(automation::FindWindowByControlId(dialog, IDC_MUSIC_LIST));
            HWND add = GetDlgItem(page, IDC_MUSIC_ADD);
            // This call opens the file chooser and returns when it has been closed, so the song
            // has been picked before OK is sent to the setup dialog.
            SendMessage(page, WM_COMMAND, MAKEWPARAM(IDC_MUSIC_ADD, BN_CLICKED),
                reinterpret_cast<LPARAM>(add));
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        // Pushed second for the chooser that opens while the first responder is still running.
        // Both have to be queued before the command below is sent.
        automation::PushDialogResponder([&](HWND chooser) {
            automation::SetText(GetDlgItem(chooser, edt1), song);
            SendMessage(chooser, WM_COMMAND, IDOK, 0);
        });
        SendMessage(frame, WM_COMMAND, ID_SLIDESHOW_SETUP, 0);
        // Nothing left in the queue shows that both dialogs appeared; had Add not opened its
        // chooser, one responder would remain.
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);

        const std::vector<std::string> said = RunFileCommand(app, frame, kCommandBackup,
            [&](HWND dialog) {
                automation::SetText(GetDlgItem(dialog, IDC_MAINT_FILE), backup);
                // Pictures and sounds are both asked for, so the backup holds the files themselves
                // and not just the settings that name them.
                CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_CHECKED);
                CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_CHECKED);
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
            },
            { IDOK });
        // Stops here when no box was shown, since back() must not be called on an empty vector.
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "Operation complete.");

        // Opened while the first album is still open and already has its music and texture, so
        // anything shared between the two would show up here.
        const HWND second = OpenAlbum(app, other);
        ASSERT_TRUE(second);
        otherShown = LookAtSetup(second);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    EXPECT_FALSE(otherShown.texture) << "another album keeps its own background";
    EXPECT_NE(otherShown.textureFile, texture);
    EXPECT_TRUE(otherShown.music.empty());
    EXPECT_TRUE(SlideShowDefaultProfile.settings.musicFiles.empty()) << "the default stays";

    // Another machine: a home of its own, where the program starts with its own default,
    // and none of the show's files.
    std::filesystem::remove_all(media);
    const std::string elsewhere = HomePath("Elsewhere");
    std::filesystem::create_directories(elsewhere);
    setenv("GLIMMORA_HOME", elsewhere.c_str(), 1);
    // Clears the profile in memory before the settings are loaded from the new home; otherwise
    // values from the first home could linger and pass for restored ones.
    SlideShowDefaultProfile = CSlideShowProfile(FALSE);
    LoadSlideshowSettings();
    const std::string pictures = elsewhere + "/Pictures";
    const std::string sounds = elsewhere + "/Sounds";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(sounds);
    const std::string restored = elsewhere + "/Trip.kda";
    // The restore goes into a newly made album, so a texture or song it shows afterwards must have
    // come from the backup.
    ASSERT_TRUE(CreateAlbumFile(nullptr, restored.c_str()));
    ShownShow restoredShown;
    {
        MasterOnTestThread app;
        const HWND frame = OpenAlbum(app, restored);
        ASSERT_TRUE(frame);
        const std::vector<std::string> said = RunFileCommand(
            app, frame, kCommandRestore,
            [&](HWND dialog) {
                automation::SetText(GetDlgItem(dialog, IDC_MAINT_FILE), backup);
                CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_CHECKED);
                CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_CHECKED);
                // The folders differ from the one the files came from, so the restored settings
                // can be right only if their paths were changed to match.
                automation::SetText(GetDlgItem(dialog, IDC_MAINT_IMAGE_FOLDER), pictures);
                automation::SetText(GetDlgItem(dialog, IDC_MAINT_SOUND_FOLDER), sounds);
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
            },
            { IDOK }, [](HWND mapping) { SendMessage(mapping, WM_COMMAND, IDOK, 0); });
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "Operation complete.");
        restoredShown = LookAtSetup(frame);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    // Both the home folder and the default profile are put back before the checks, so later tests
    // find them as they were even when one of the expectations below fails.
    setenv("GLIMMORA_HOME", glimmora::test::TempHome().c_str(), 1);
    SlideShowDefaultProfile = savedDefault;
    SetMosaicPresentationHooks(nullptr);

    // Nobody picked this entry in the restored album's list; its being selected shows that the
    // choice of profile came back too.
    EXPECT_EQ(restoredShown.profile, "Default for this album");
    EXPECT_TRUE(restoredShown.texture);
    // The path follows the file: what was linen.jpg under Media is now named under the Pictures
    // folder given to the restore.
    EXPECT_EQ(restoredShown.textureFile, pictures + "/linen.jpg");
    EXPECT_EQ(restoredShown.music, std::vector<std::string> { sounds + "/theme.ogg" });
    EXPECT_EQ(glimmora::test::ReadFileBytes(pictures + "/linen.jpg"), "the texture's bytes");
    EXPECT_EQ(glimmora::test::ReadFileBytes(sounds + "/theme.ogg"), "the theme's bytes");
}
