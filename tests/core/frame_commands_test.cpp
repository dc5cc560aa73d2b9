// tests/core/frame_commands_test.cpp
//
// The commands every frame answers, sent as WM_COMMAND: the "&Run" menu's windows, the recent
// albums, images and folders (a missing album told, not opened), the enabling of the recent
// popups, Close, the About box and the maker's pages; the menu bar a frame builds from its
// kind's menu, the views' menus and the "&Run" menu, chosen through the keyboard; the popups
// filled as they open (favourites, saved scenarios), the commands reaching the layers above
// through their hooks, the commands left disabled, and the tool-bar buttons' drop-down menus.
#include "core/album_list.h"
#include "core/dialogs/dialog_functions.h"
#include "core/frame/base_frame.h"
#include "core/frame/frame_hooks.h"
#include "core/frame/splash.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/settings.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace automation = glimmora::automation;

namespace {

using glimmora::user::MenuTemplateItem;

// Drives a live frame window with the messages a user's actions would produce and checks what
// comes out. A recording frame keeps window requests and addresses in vectors instead of acting on
// them; one fixture creates it afresh for each test, and a derived fixture installs hooks whose
// answers come from a single global. Message boxes, dialogs and tracked menus are answered by
// responders queued beforehand, so a test pushes its answer before sending the command that needs
// it. Recent lists, settings and hooks outlive a frame, so they are reset around the tests.
constexpr UINT IDR_TEST_KIND = 9100;
constexpr UINT IDR_TEST_PLAIN_KIND = 9101;
constexpr UINT IDR_TEST_SORT = 9102;
constexpr UINT IDR_TEST_DATA = 9103;

// A flat list read depth first: a popup is followed by its own items, and MF_END marks the last
// item of a level. "&SORT" carries both flags, so "By &Date" closes "&SORT" and "&Data" together
// and "&TOOLS" stands at the top level again.
constexpr MenuTemplateItem kKindMenu[] = {
    { MF_POPUP, 0, "&File" },
    { MF_END, 33446, "&Close" },
    { MF_POPUP, 0, "&Data" },
    { MF_POPUP | MF_END, 0, "&SORT" },
    { MF_STRING, 33446, "&Close" },
    { MF_END, 40011, "By &Date" },
    { MF_POPUP, 0, "&TOOLS" },
    { MF_END, 40001, "&Options" },
    { MF_POPUP | MF_END, 0, "&Help" },
    { MF_END, 57664, "&About" },
};
// Has no tools popup, so menus added by the views have to find another place in the bar.
constexpr MenuTemplateItem kPlainKindMenu[] = {
    { MF_POPUP, 0, "&File" },
    { MF_END, 33446, "&Close" },
    { MF_POPUP | MF_END, 0, "&Help" },
    { MF_END, 57664, "&About" },
};
constexpr MenuTemplateItem kSortMenu[] = {
    { MF_POPUP | MF_END, 0, "&Sort" },
    { MF_END, 40010, "By &Name" },
};
// Shares its title with a popup of kKindMenu on purpose: the expected bar then shows "&Data"
// twice, which proves that equal titles are not merged.
constexpr MenuTemplateItem kDataMenu[] = {
    { MF_POPUP | MF_END, 0, "&Data" },
    { MF_END, 40020, "&Edit" },
};
const glimmora::user::MenuResource kTestMenus[] = {
    { IDR_TEST_KIND, kKindMenu, std::size(kKindMenu) },
    { IDR_TEST_PLAIN_KIND, kPlainKindMenu, std::size(kPlainKindMenu) },
    { IDR_TEST_SORT, kSortMenu, std::size(kSortMenu) },
    { IDR_TEST_DATA, kDataMenu, std::size(kDataMenu) },
};

// A menu's item texts, "-" for a separator.
std::vector<std::string> PopupTexts(HMENU popup)
{
    std::vector<std::string> out;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        // Zeroed for each item, so a separator, which has no text, reads as empty and not as the
        // text of the item before it. An item with blank text would come out as "-" too.
        char text[64] = {};
        ::GetMenuString(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.emplace_back(*text ? text : "-");
    }
    return out;
}

std::vector<std::string> TopLevelTexts(HWND window)
{
    return PopupTexts(::GetMenu(window));
}

// Overrides the two virtual calls through which a frame opens windows and web addresses, so a test
// can read what was asked for without anything being opened.
class CCommandFrame : public CBaseFrame {
public:
    // Has to be set before BuildFrameMenu is called, because the frame asks GetResourceId which
    // kind's menu to build from.
    UINT resourceId = 0;
    UINT GetResourceId() const override { return resourceId; }
    std::vector<std::pair<int, std::string>> requests;
    std::vector<std::string> addresses;
    // Points to a flag in the fixture, not in the frame, because it is read after the frame object
    // has gone. Null until creation has succeeded.
    bool* closed = nullptr;

    void PostNcDestroy() override
    {
        // Must come before the base call: CFrameWnd::PostNcDestroy deletes the frame, and its
        // members cannot be touched after that.
        if (closed)
            *closed = true;
        CFrameWnd::PostNcDestroy();
    }

protected:
    void OpenWindowRequest(int kind, LPCTSTR path) override
    {
        // A null path is recorded as an empty string, so commands without a path compare equal to
        // "".
        requests.emplace_back(kind, path ? path : "");
    }
    void OpenAddress(LPCTSTR address) override { addresses.emplace_back(address); }
};

class FrameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lists are 0 for albums, 1 for images and 2 for folders. They are shared by the whole
        // process, so entries from an earlier test would change which id comes first.
        for (int list = 0; list < 3; ++list)
            ClearRecentList(list);
        // Not deleted by the fixture: the frame deletes itself once its window is destroyed.
        frame = new CCommandFrame;
        const RECT rect { 0, 0, 400, 300 };
        ASSERT_TRUE(frame->Create(nullptr, "commands", WS_OVERLAPPEDWINDOW, rect));
        frame->closed = &closed;
    }
    void TearDown() override
    {
        // After a close command the pointer dangles, so the window is destroyed here only if the
        // test has not already closed it.
        if (!closed)
            frame->DestroyWindow();
        automation::ClearShownMessageBoxes();
        // Frees the temporary CWnd wrappers that message handling creates for foreign handles; an
        // idle loop would normally do this, and none runs here.
        CWnd::DeleteTempMap();
    }
    // Sent and not posted, so the handler has finished when this returns and its effects can be
    // checked on the next line.
    void Command(UINT id) { ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, id, 0); }
    // The command id of a list's first entry, as its menu gives it.
    static UINT FirstEntryId(int list)
    {
        // Fills a throwaway popup in the same way as the frame's own menu and reads the id at
        // position 0, so tests need not know how entries are numbered. An empty list gives 0.
        HMENU popup = ::CreatePopupMenu();
        FillRecentMenu(list, popup);
        const UINT id = ::GetMenuItemCount(popup) > 0 ? ::GetMenuItemID(popup, 0) : 0;
        ::DestroyMenu(popup);
        return id;
    }
    // Routes an update request that has an id but no menu or button behind it, and reads back the
    // state the frame's handler left. TRUE asks for a command without a handler to be disabled.
    BOOL UpdateEnables(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.m_bEnabled;
    }

    CCommandFrame* frame = nullptr;
    bool closed = false;
};

TEST_F(FrameCommandsTest, RunMenuOpensItsWindowsAndIsAlwaysEnabled)
{
    const std::pair<UINT, int> table[] = {
        { ID_RUN_ALBUM_MANAGER, kOpenAlbumManager },
        { ID_RUN_EXPLORER, kOpenExplorer },
        { ID_RUN_SEARCH, kOpenSearch },
        { ID_RUN_ZOOM, kOpenMagnifier },
        { ID_RUN_WALLPAPER_CHANGER, kOpenWallpaperChanger },
    };
    for (const auto& [id, kind] : table) {
        // Emptied on each pass so that the size check counts the requests of this command alone.
        frame->requests.clear();
        Command(id);
        ASSERT_EQ(frame->requests.size(), 1u) << id;
        EXPECT_EQ(frame->requests[0].first, kind) << id;
        EXPECT_EQ(frame->requests[0].second, "") << id;
        EXPECT_TRUE(UpdateEnables(id)) << id;
    }
}

TEST_F(FrameCommandsTest, RecentItemsOpenTheirWindowsAndAMissingAlbumIsTold)
{
    // mkdtemp replaces the X's in place, so the array has to be writable and holds the real
    // directory name afterwards.
    char dir[] = "/tmp/framecmdXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string album = std::string(dir) + "/trip.kda";
    const std::string gone = std::string(dir) + "/gone.kda";
    // An empty file is enough: opening is only recorded, so the album needs to exist but is never
    // read.
    FILE* f = std::fopen(album.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // Empty lists: the popups are disabled.
    EXPECT_FALSE(UpdateEnables(ID_RECENT_ALBUM_FIRST));
    EXPECT_FALSE(UpdateEnables(ID_RECENT_IMAGE_FIRST));
    EXPECT_FALSE(UpdateEnables(ID_RECENT_FOLDER_FIRST));

    CPtrArray albums;
    // Both albums go into the saved list, so the one without a file is still a known album and
    // differs from the other only in what is on disk.
    for (const std::string& path : { album, gone }) {
        auto* entry = new CAlbumListEntry;
        entry->name = "A";
        entry->path = path.c_str();
        albums.Add(entry);
    }
    ASSERT_TRUE(SaveAlbumList(albums));
    // CPtrArray holds plain pointers and does not delete what they point to, so the entries are
    // freed by hand.
    for (void* p : albums)
        delete static_cast<CAlbumListEntry*>(p);

    UpdateRecentList(0, album.c_str(), FALSE);
    Command(FirstEntryId(0));
    UpdateRecentList(1, "/pictures/cat.jpg", FALSE);
    Command(FirstEntryId(1));
    UpdateRecentList(2, dir, FALSE);
    Command(FirstEntryId(2));
    ASSERT_EQ(frame->requests.size(), 3u);
    EXPECT_EQ(frame->requests[0], std::make_pair(int(kOpenAlbum), album));
    EXPECT_EQ(
        frame->requests[1], std::make_pair(int(kOpenImage), std::string("/pictures/cat.jpg")));
    EXPECT_EQ(frame->requests[2], std::make_pair(int(kOpenExplorer), std::string(dir)));
    for (UINT id : { ID_RECENT_ALBUM_FIRST, ID_RECENT_IMAGE_FIRST, ID_RECENT_FOLDER_FIRST })
        EXPECT_TRUE(UpdateEnables(id)) << id;

    // An album whose file has gone: a stop message, no window, the entry stays.
    automation::ClearShownMessageBoxes();
    // Queued before the command, since the message box is answered while Command is still running.
    automation::PushMessageBoxAnswer(IDOK);
    UpdateRecentList(0, gone.c_str(), FALSE);
    Command(FirstEntryId(0));
    EXPECT_EQ(frame->requests.size(), 3u);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message quotes the path and not the list name, which is "A" for both albums.
    EXPECT_EQ(boxes[0].text, "Cannot open the album \"" + gone + "\"!");
    EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
    CStringArray entries;
    GetRecentList(0, entries);
    // The album used last stands first, so the missing one is now ahead of the album opened
    // earlier.
    EXPECT_STREQ(entries[0], gone.c_str());

    // An id no entry stands behind opens nothing.
    Command(ID_RECENT_LAST);
    EXPECT_EQ(frame->requests.size(), 3u);

    // The directory must be empty before rmdir can remove it; gone.kda was never created.
    std::remove(album.c_str());
    ::rmdir(dir);
}

TEST_F(FrameCommandsTest, MenuBarTakesTheViewsMenusAndTheRunMenu)
{
    // Menus are looked up by id in this table, so it has to be registered before the first
    // BuildFrameMenu.
    ASSERT_TRUE(glimmora::user::RegisterMenuResources(nullptr, kTestMenus, std::size(kTestMenus)));
    // Before the tools menu (its text compared without regard to case), the last of the list
    // first; the "&Run" menu before the help menu.
    frame->resourceId = IDR_TEST_KIND;
    frame->BuildFrameMenu({ IDR_TEST_SORT, IDR_TEST_DATA });
    // The first "&Data" is the kind's own and the second comes from the view list. "&Sort" was
    // named first in that list yet stands after it, next to "&TOOLS".
    EXPECT_EQ(TopLevelTexts(frame->GetSafeHwnd()),
        (std::vector<std::string> {
            "&File", "&Data", "&Data", "&Sort", "&TOOLS", "&Run", "&Help" }));
    // Counting from 0, "&Run" is the sixth of the seven titles just checked.
    HMENU run = ::GetSubMenu(::GetMenu(frame->GetSafeHwnd()), 5);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(::GetMenuItemID(run, 0), static_cast<UINT>(ID_RUN_ALBUM_MANAGER));
    // Positions 6, 7 and 8 are the popups for recent albums, images and folders, in the order of
    // the list numbers 0 to 2.
    for (int position : { 6, 7, 8 })
        EXPECT_NE(::GetSubMenu(run, position), nullptr) << position;

    // A kind without tools or favourites: before the help menu. Building again replaces the
    // bar; an unknown view menu is left out.
    frame->resourceId = IDR_TEST_PLAIN_KIND;
    frame->BuildFrameMenu({ IDR_TEST_DATA, 9999 });
    EXPECT_EQ(TopLevelTexts(frame->GetSafeHwnd()),
        (std::vector<std::string> { "&File", "&Data", "&Run", "&Help" }));

    // The "&Run" menu works through the keyboard.
    ASSERT_TRUE(automation::ChooseMenuPath(frame->GetSafeHwnd(), { "Run", "Explorer" }));
    // The keyboard choice goes through the message queue, so its command reaches the frame only
    // once the queue has been pumped.
    PumpMessages();
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(frame->requests[0].first, kOpenExplorer);

    // Opening the "&Run" menu enables the recent popups whose lists hold something; opening
    // one fills it from its list.
    UpdateRecentList(1, "/pictures/dog.jpg", FALSE);
    HMENU bar = ::GetMenu(frame->GetSafeHwnd());
    // The rebuilt bar is "&File", "&Data", "&Run", "&Help", which puts the menu at index 2; the
    // same index is passed in the message.
    HMENU runMenu = ::GetSubMenu(bar, 2);
    ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(runMenu), 2);
    // Only list 1 has an entry, so position 6 + 1 is enabled while 6 and 8 stay gray.
    EXPECT_TRUE(::GetMenuState(runMenu, 6, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(runMenu, 7, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(runMenu, 8, MF_BYPOSITION) & MF_GRAYED);
    // The recent popups carry the ids of their tool-bar images, for the menu painter.
    const UINT imageIds[] = { 36415, 57601, 33299 };
    for (int list = 0; list < 3; ++list) {
        MENUITEMINFO info {};
        info.cbSize = sizeof info;
        // GetMenuItemID answers -1 for an item that opens a popup, so the id has to be read
        // through GetMenuItemInfo.
        info.fMask = MIIM_ID | MIIM_SUBMENU;
        ASSERT_TRUE(::GetMenuItemInfo(runMenu, static_cast<UINT>(6 + list), TRUE, &info));
        EXPECT_EQ(info.wID, imageIds[list]);
        EXPECT_NE(info.hSubMenu, nullptr);
    }
    HMENU images = ::GetSubMenu(runMenu, 7);
    ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(images), 7);
    ASSERT_EQ(::GetMenuItemCount(images), 1);
    frame->requests.clear();
    Command(::GetMenuItemID(images, 0));
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(
        frame->requests[0], std::make_pair(int(kOpenImage), std::string("/pictures/dog.jpg")));

    // A kind whose menu cannot be loaded keeps no built menu.
    frame->resourceId = 9998;
    frame->BuildFrameMenu({});
    EXPECT_EQ(::GetMenu(frame->GetSafeHwnd()), nullptr);
}

TEST_F(FrameCommandsTest, ShellPopupListsTheCommandsUpToTheFirstIncompleteOne)
{
    // The second command has no command line: one command, then a separator.
    WriteSettingString("ShellCommands", "Name1", "Edit in GIMP");
    // Commands are numbered from 1 and reading stops at the first pair with a blank part. Pair 2
    // has no command line, so "View" in pair 3 is never listed although it is complete.
    WriteSettingString("ShellCommands", "CmdLine1", "gimp %1");
    WriteSettingString("ShellCommands", "Name2", "Print");
    WriteSettingString("ShellCommands", "CmdLine2", "");
    WriteSettingString("ShellCommands", "Name3", "View");
    WriteSettingString("ShellCommands", "CmdLine3", "eog %1");
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, ID_SHELL_OPEN, "&Open");
    ::AppendMenu(popup, MF_STRING, 36560, "&Explore");
    ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING, ID_SHELL_COMMAND_FIRST, "old");
    ::AppendMenu(popup, MF_STRING, 36561, "P&roperties");
    // Reads the popup anew at each call, so the same lambda serves before and after every opening.
    auto items = [&] { return PopupTexts(popup); };
    // Opening it twice lists the commands once.
    for (int round = 0; round < 2; ++round) {
        ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        EXPECT_EQ(items(),
            (std::vector<std::string> {
                "&Open", "&Explore", "-", "Edit in GIMP", "-", "P&roperties" }));
        // The listed command takes over the id of the "old" placeholder, which the filling
        // removed.
        EXPECT_EQ(::GetMenuItemID(popup, 3), static_cast<UINT>(ID_SHELL_COMMAND_FIRST));
    }
    // Without commands only the separator after the fixed items stays.
    WriteSettingString("ShellCommands", "Name1", "");
    ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ(items(), (std::vector<std::string> { "&Open", "&Explore", "-", "P&roperties" }));
    ::DestroyMenu(popup);
    // Settings outlive the test, so all six values are written back as null to keep them out of
    // later tests.
    for (const char* value : { "Name1", "CmdLine1", "Name2", "CmdLine2", "Name3", "CmdLine3" })
        WriteSettingString("ShellCommands", value, nullptr);
}

TEST_F(FrameCommandsTest, MakerPagesAboutBoxAndClose)
{
    Command(ID_HOME_PAGE);
    Command(ID_SUPPORT_PAGE);
    EXPECT_EQ(frame->addresses, (std::vector<std::string> { kMakerHomePage, kMakerSupportPage }));

    bool shown = false;
    // The responder runs while the command is still inside the modal dialog. It has to press OK as
    // well as look at the title, otherwise Command would not return.
    automation::PushDialogResponder([&](HWND dialog) {
        shown = automation::WindowText(dialog) == "About Glimmora";
        automation::PressKey(::GetDlgItem(dialog, IDOK), VK_RETURN);
    });
    Command(ID_APP_ABOUT_BOX);
    EXPECT_TRUE(shown);

    // Comes last because the frame no longer exists afterwards; the flag also tells TearDown not
    // to destroy it again.
    Command(ID_FRAME_CLOSE_WINDOW);
    EXPECT_TRUE(closed);
}

// ---- popups filled as they open, hooks, disabled commands, drop-downs -------------------------

BOOL Grayed(HMENU popup, int position)
{
    // For a position that does not exist GetMenuState returns all bits set, which would read as
    // grayed, so callers check the item count or texts first.
    return (::GetMenuState(popup, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED) != 0;
}

// What the fake layers above answer.
struct HookAnswers {
    HRESULT listResult = S_OK;
    std::vector<std::string> favorites;
    std::vector<std::string> scenarios;
    HRESULT resolveResult = S_OK;
    std::vector<INT_PTR> resolved;
    int fileTypesShown = 0;
};
// The hook lambdas capture nothing and reach their answers through this global; SetUp replaces it
// so that no test sees another's answers.
HookAnswers g_answers;

class FrameHooksTest : public FrameCommandsTest {
protected:
    void SetUp() override
    {
        FrameCommandsTest::SetUp();
        g_answers = HookAnswers {};
        FrameCommandHooks hooks;
        hooks.listFavorites = [](CStringArray* texts) {
            // The texts are added whatever the result will be. With a failing listResult the frame
            // receives a filled list together with an error and must go by the error.
            for (const std::string& text : g_answers.favorites)
                texts->Add(text.c_str());
            return g_answers.listResult;
        };
        hooks.resolveFavorite = [](HWND, INT_PTR index, DWORD* kind, CString* path) {
            // Records the index before answering, so failed attempts are counted too.
            g_answers.resolved.push_back(index);
            *kind = 4;
            *path = "/albums/trip.kda";
            return g_answers.resolveResult;
        };
        hooks.listSavedScenarios = [](CStringArray* names) {
            for (const std::string& name : g_answers.scenarios)
                names->Add(name.c_str());
        };
        hooks.editFileTypes = [](HWND) -> INT_PTR {
            ++g_answers.fileTypesShown;
            return IDOK;
        };
        InstallFrameCommandHooks(&hooks);
    }
    void TearDown() override
    {
        // Uninstalled before the base class destroys the frame, so the next test does not start
        // with these hooks in place.
        InstallFrameCommandHooks(nullptr);
        g_FavoritesInMenu = 20;
        automation::ClearMenuResponders();
        FrameCommandsTest::TearDown();
    }
    void Open(HMENU popup)
    {
        ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    }
    // Builds the notification a tool bar sends when a button's arrow is pressed. No bar exists
    // here, so the frame's own handle stands as sender and barId tells which bar is meant. The
    // answer is the TBDDRET value the handler returned.
    LRESULT DropDown(UINT barId, UINT command)
    {
        NMTOOLBAR nm {};
        nm.hdr.hwndFrom = frame->GetSafeHwnd();
        nm.hdr.idFrom = barId;
        nm.hdr.code = TBN_DROPDOWN;
        nm.iItem = static_cast<int>(command);
        return ::SendMessage(frame->GetSafeHwnd(), WM_NOTIFY, barId, reinterpret_cast<LPARAM>(&nm));
    }
};

TEST_F(FrameHooksTest, FavoritesPopupListsWhatTheOptionAllowsInColumns)
{
    // 25 favourites exceed the 20 that the menu shows, and number 4 is blank to bring out the
    // replacement text.
    for (int i = 0; i < 25; ++i)
        g_answers.favorites.push_back(i == 4 ? "" : "Fav " + std::to_string(i));
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, ID_FAVORITES_ADD, "&Add...");
    ::AppendMenu(popup, MF_STRING, ID_FAVORITES_ORGANIZE, "&Organize...");
    // Opening twice lists them once.
    Open(popup);
    Open(popup);
    const auto texts = PopupTexts(popup);
    // Two fixed items, a separator, 20 of the 25 favourites and the closing "More..." make 24.
    ASSERT_EQ(texts.size(), 2u + 1u + 20u + 1u);
    EXPECT_EQ(texts[2], "-");
    EXPECT_EQ(texts[3], "Fav 0");
    EXPECT_EQ(texts[3 + 4], "<Unknown>");
    EXPECT_EQ(texts[3 + 19], "Fav 19");
    EXPECT_EQ(texts.back(), "More...");
    // Ids follow the favourite's index: the last one shown has index 19 and stands at position 3 +
    // 19 = 22.
    EXPECT_EQ(::GetMenuItemID(popup, 3 + 19), static_cast<UINT>(ID_FAVORITE_FIRST + 19));
    // A new column starts at entry 18, and only there.
    for (int i = 0; i < 20; ++i) {
        const bool breaks
            = (::GetMenuState(popup, static_cast<UINT>(3 + i), MF_BYPOSITION) & MF_MENUBARBREAK)
            != 0;
        EXPECT_EQ(breaks, i == 18) << i;
    }
    // The entries open; adding, organising and the chooser have no dialog here.
    EXPECT_TRUE(Grayed(popup, 0));
    EXPECT_TRUE(Grayed(popup, 1));
    EXPECT_FALSE(Grayed(popup, 3));
    EXPECT_TRUE(Grayed(popup, static_cast<int>(texts.size()) - 1));

    // Favourites that cannot be read leave the fixed items only.
    g_answers.listResult = E_FAIL;
    Open(popup);
    EXPECT_EQ(PopupTexts(popup), (std::vector<std::string> { "&Add...", "&Organize..." }));
    ::DestroyMenu(popup);
}

TEST_F(FrameHooksTest, RunningAFavoriteThatCannotBeResolvedIsTold)
{
    // The index handed to the hook is the distance from the first id, here 3.
    Command(ID_FAVORITE_FIRST + 3);
    EXPECT_EQ(g_answers.resolved, (std::vector<INT_PTR> { 3 }));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());

    automation::PushMessageBoxAnswer(IDOK);
    g_answers.resolveResult = E_FAIL;
    Command(ID_FAVORITE_FIRST);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to run the Favorite!");
    EXPECT_TRUE(boxes[0].type & MB_ICONEXCLAMATION);

    // Another success code opens nothing and says nothing.
    g_answers.resolveResult = S_FALSE;
    Command(ID_FAVORITE_LAST);
    // Still the one box from the failure before, so S_FALSE added none, while the count of 3 below
    // shows that the hook was asked each time.
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(g_answers.resolved.size(), 3u);
}

TEST_F(FrameHooksTest, SavedScenariosStandAboveTheEditorTheLastSavedFirst)
{
    // The hook lists them in the order they were saved.
    g_answers.scenarios = { "A", "B", "C" };
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, ID_BATCH_STAMP, "S&tamp");
    ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING, ID_SCENARIO_EDITOR, "&Scenario Editor...");
    for (int round = 0; round < 2; ++round) {
        Open(popup);
        EXPECT_EQ(PopupTexts(popup),
            (std::vector<std::string> {
                "S&tamp", "-", "C", "B", "A", "-", "&Scenario Editor..." }));
        // Ids keep the saved order although the display is reversed: "A" at position 4 has the
        // first id and "C" at position 2 has the first id plus 2.
        EXPECT_EQ(::GetMenuItemID(popup, 4), static_cast<UINT>(ID_SCENARIO_FIRST)); // A
        EXPECT_EQ(::GetMenuItemID(popup, 2), static_cast<UINT>(ID_SCENARIO_FIRST + 2)); // C
    }
    // Without saved scenarios their separator goes with them.
    g_answers.scenarios.clear();
    Open(popup);
    EXPECT_EQ(
        PopupTexts(popup), (std::vector<std::string> { "S&tamp", "-", "&Scenario Editor..." }));
    ::DestroyMenu(popup);
}

TEST_F(FrameHooksTest, FileTypesReachTheirDialogAndUnbuiltCommandsAreGrayed)
{
    EXPECT_TRUE(UpdateEnables(ID_FILE_TYPES));
    Command(ID_FILE_TYPES);
    EXPECT_EQ(g_answers.fileTypesShown, 1);

    HMENU popup = ::CreatePopupMenu();
    ::AppendMenu(popup, MF_STRING, ID_FILE_TYPES, "&File Types Associations...");
    ::AppendMenu(popup, MF_STRING, ID_APP_ABOUT_BOX, "&About");
    size_t count = 0;
    // Taking the list from the frame's own code puts each unavailable command into the popup, at
    // positions from 2 on, without a second list to maintain here.
    const UINT* unavailable = GetUnavailableFrameCommands(&count);
    for (size_t i = 0; i < count; ++i)
        ::AppendMenu(popup, MF_STRING, unavailable[i], "x");
    Open(popup);
    EXPECT_FALSE(Grayed(popup, 0));
    EXPECT_FALSE(Grayed(popup, 1));
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(Grayed(popup, static_cast<int>(2 + i))) << unavailable[i];

    // Without the layer that has the dialog the command is grayed too.
    InstallFrameCommandHooks(nullptr);
    Open(popup);
    EXPECT_TRUE(Grayed(popup, 0));
    ::DestroyMenu(popup);
}

TEST_F(FrameHooksTest, ToolBarButtonsDropTheirMenusDown)
{
    ASSERT_TRUE(glimmora::user::RegisterMenuResources(nullptr, kTestMenus, std::size(kTestMenus)));
    frame->resourceId = IDR_TEST_KIND;
    frame->BuildFrameMenu({});
    struct Case {
        UINT bar;
        UINT command;
        // Compared as a prefix, so a popup may go on with further items without failing the case.
        std::vector<UINT> firstIds; // the popup's leading item ids; empty: no popup
    };
    // The sort row's ids come from "&SORT" inside the "&Data" popup of kKindMenu, so that case
    // depends on the test table above.
    const Case cases[] = {
        { kBaseImageBarId, ID_DROPDOWN_ROTATE, { 36769, 36772, 36775 } },
        { kBaseImageBarId, ID_DROPDOWN_SELECTION, { 36462, 36463, 36465 } },
        { kBaseImageBarId, ID_DROPDOWN_ZOOM, { 33418, 33419 } },
        { kBaseFileListBarId, ID_DROPDOWN_SORT, { 33446, 40011 } }, // "&Data", "&SORT"
        { kBaseFileListBarId, ID_DROPDOWN_STYLE, {} }, // the kind has no "&View"
        { kBaseMainBarId, ID_DROPDOWN_BACK, {} }, // no document for the history
        { kBaseMainBarId, 12345, {} },
    };
    for (const Case& c : cases) {
        std::vector<UINT> shown;
        bool tracked = false;
        automation::PushMenuResponder([&](HMENU menu) {
            tracked = true;
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                shown.push_back(::GetMenuItemID(menu, i));
            // Zero means nothing was chosen, so no command follows and the frame survives for the
            // next case.
            return 0u;
        });
        const LRESULT answer = DropDown(c.bar, c.command);
        EXPECT_EQ(tracked, !c.firstIds.empty()) << c.command;
        // A button that has no popup to show answers TBDDRET_NODEFAULT; one whose popup was
        // tracked answers TBDDRET_DEFAULT, even though nothing was chosen.
        EXPECT_EQ(answer, c.firstIds.empty() ? TBDDRET_NODEFAULT : TBDDRET_DEFAULT) << c.command;
        if (!c.firstIds.empty()) {
            ASSERT_GE(shown.size(), c.firstIds.size()) << c.command;
            shown.resize(c.firstIds.size());
            EXPECT_EQ(shown, c.firstIds) << c.command;
        }
        // Cases without a popup leave their responder in the queue. It refers to locals of this
        // pass and would otherwise be run by a later case.
        automation::ClearMenuResponders();
    }

    // A command chosen from a drop-down reaches its handler.
    automation::PushMenuResponder([](HMENU) { return static_cast<UINT>(ID_FRAME_CLOSE_WINDOW); });
    DropDown(kBaseFileListBarId, ID_DROPDOWN_SORT);
    // The chosen command arrives through the queue, so the close happens only during this call.
    PumpMessages();
    EXPECT_TRUE(closed);
}

} // namespace
