// tests/core/frame_commands_test.cpp
//
// The commands every frame answers, sent as WM_COMMAND: the "&Run" menu's windows, the recent
// albums, images and folders (a missing album told, not opened), the enabling of the recent
// popups, Close, the About box and the maker's pages; and the menu bar a frame builds from
// its kind's menu, the views' menus and the "&Run" menu, chosen through the keyboard.
#include "core/album_list.h"
#include "core/base_frame.h"
#include "core/dialog_functions.h"
#include "core/open_request.h"
#include "core/recent_lists.h"
#include "core/settings.h"
#include "core/splash.h"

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

constexpr UINT IDR_TEST_KIND = 9100;
constexpr UINT IDR_TEST_PLAIN_KIND = 9101;
constexpr UINT IDR_TEST_SORT = 9102;
constexpr UINT IDR_TEST_DATA = 9103;

constexpr MenuTemplateItem kKindMenu[] = {
    { MF_POPUP, 0, "&File" },
    { MF_END, 33446, "&Close" },
    { MF_POPUP, 0, "&TOOLS" },
    { MF_END, 40001, "&Options" },
    { MF_POPUP | MF_END, 0, "&Help" },
    { MF_END, 57664, "&About" },
};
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

std::vector<std::string> TopLevelTexts(HWND window)
{
    std::vector<std::string> out;
    HMENU menu = ::GetMenu(window);
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.emplace_back(text);
    }
    return out;
}

class CCommandFrame : public CBaseFrame {
public:
    UINT resourceId = 0;
    UINT GetResourceId() const override { return resourceId; }
    std::vector<std::pair<int, std::string>> requests;
    std::vector<std::string> addresses;
    bool* closed = nullptr;

    void PostNcDestroy() override
    {
        if (closed)
            *closed = true;
        CFrameWnd::PostNcDestroy();
    }

protected:
    void OpenWindowRequest(int kind, LPCTSTR path) override
    {
        requests.emplace_back(kind, path ? path : "");
    }
    void OpenAddress(LPCTSTR address) override { addresses.emplace_back(address); }
};

class FrameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int list = 0; list < 3; ++list)
            ClearRecentList(list);
        frame = new CCommandFrame;
        const RECT rect { 0, 0, 400, 300 };
        ASSERT_TRUE(frame->Create(nullptr, "commands", WS_OVERLAPPEDWINDOW, rect));
        frame->closed = &closed;
    }
    void TearDown() override
    {
        if (!closed)
            frame->DestroyWindow();
        automation::ClearShownMessageBoxes();
        CWnd::DeleteTempMap();
    }
    void Command(UINT id) { ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, id, 0); }
    // The command id of a list's first entry, as its menu gives it.
    static UINT FirstEntryId(int list)
    {
        HMENU popup = ::CreatePopupMenu();
        FillRecentMenu(list, popup);
        const UINT id = ::GetMenuItemCount(popup) > 0 ? ::GetMenuItemID(popup, 0) : 0;
        ::DestroyMenu(popup);
        return id;
    }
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
    char dir[] = "/tmp/framecmdXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string album = std::string(dir) + "/trip.kda";
    const std::string gone = std::string(dir) + "/gone.kda";
    FILE* f = std::fopen(album.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // Empty lists: the popups are disabled.
    EXPECT_FALSE(UpdateEnables(ID_RECENT_ALBUM_FIRST));
    EXPECT_FALSE(UpdateEnables(ID_RECENT_IMAGE_FIRST));
    EXPECT_FALSE(UpdateEnables(ID_RECENT_FOLDER_FIRST));

    CPtrArray albums;
    for (const std::string& path : { album, gone }) {
        auto* entry = new CAlbumListEntry;
        entry->name = "A";
        entry->path = path.c_str();
        albums.Add(entry);
    }
    ASSERT_TRUE(SaveAlbumList(albums));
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
    automation::PushMessageBoxAnswer(IDOK);
    UpdateRecentList(0, gone.c_str(), FALSE);
    Command(FirstEntryId(0));
    EXPECT_EQ(frame->requests.size(), 3u);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open the album \"" + gone + "\"!");
    EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
    CStringArray entries;
    GetRecentList(0, entries);
    EXPECT_STREQ(entries[0], gone.c_str());

    // An id no entry stands behind opens nothing.
    Command(ID_RECENT_LAST);
    EXPECT_EQ(frame->requests.size(), 3u);

    std::remove(album.c_str());
    ::rmdir(dir);
}

TEST_F(FrameCommandsTest, MenuBarTakesTheViewsMenusAndTheRunMenu)
{
    ASSERT_TRUE(glimmora::user::RegisterMenuResources(nullptr, kTestMenus, std::size(kTestMenus)));
    // Before the tools menu (its text compared without regard to case), the last of the list
    // first; the "&Run" menu before the help menu.
    frame->resourceId = IDR_TEST_KIND;
    frame->BuildFrameMenu({ IDR_TEST_SORT, IDR_TEST_DATA });
    EXPECT_EQ(TopLevelTexts(frame->GetSafeHwnd()),
        (std::vector<std::string> { "&File", "&Data", "&Sort", "&TOOLS", "&Run", "&Help" }));
    HMENU run = ::GetSubMenu(::GetMenu(frame->GetSafeHwnd()), 4);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(::GetMenuItemID(run, 0), static_cast<UINT>(ID_RUN_ALBUM_MANAGER));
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
    PumpMessages();
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(frame->requests[0].first, kOpenExplorer);

    // Opening the "&Run" menu enables the recent popups whose lists hold something; opening
    // one fills it from its list.
    UpdateRecentList(1, "/pictures/dog.jpg", FALSE);
    HMENU bar = ::GetMenu(frame->GetSafeHwnd());
    HMENU runMenu = ::GetSubMenu(bar, 2);
    ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(runMenu), 2);
    EXPECT_TRUE(::GetMenuState(runMenu, 6, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(runMenu, 7, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(runMenu, 8, MF_BYPOSITION) & MF_GRAYED);
    // The recent popups carry the ids of their tool-bar images, for the menu painter.
    const UINT imageIds[] = { 36415, 57601, 33299 };
    for (int list = 0; list < 3; ++list) {
        MENUITEMINFO info {};
        info.cbSize = sizeof info;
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
    auto items = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
            char text[64] = {};
            ::GetMenuString(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out.emplace_back(*text ? text : "-");
        }
        return out;
    };
    // Opening it twice lists the commands once.
    for (int round = 0; round < 2; ++round) {
        ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        EXPECT_EQ(items(),
            (std::vector<std::string> {
                "&Open", "&Explore", "-", "Edit in GIMP", "-", "P&roperties" }));
        EXPECT_EQ(::GetMenuItemID(popup, 3), static_cast<UINT>(ID_SHELL_COMMAND_FIRST));
    }
    // Without commands only the separator after the fixed items stays.
    WriteSettingString("ShellCommands", "Name1", "");
    ::SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    EXPECT_EQ(items(), (std::vector<std::string> { "&Open", "&Explore", "-", "P&roperties" }));
    ::DestroyMenu(popup);
    for (const char* value : { "Name1", "CmdLine1", "Name2", "CmdLine2", "Name3", "CmdLine3" })
        WriteSettingString("ShellCommands", value, nullptr);
}

TEST_F(FrameCommandsTest, MakerPagesAboutBoxAndClose)
{
    Command(ID_HOME_PAGE);
    Command(ID_SUPPORT_PAGE);
    EXPECT_EQ(frame->addresses, (std::vector<std::string> { kMakerHomePage, kMakerSupportPage }));

    bool shown = false;
    automation::PushDialogResponder([&](HWND dialog) {
        shown = automation::WindowText(dialog) == "About Glimmora";
        automation::PressKey(::GetDlgItem(dialog, IDOK), VK_RETURN);
    });
    Command(ID_APP_ABOUT_BOX);
    EXPECT_TRUE(shown);

    Command(ID_FRAME_CLOSE_WINDOW);
    EXPECT_TRUE(closed);
}

} // namespace
