// tests/core/frame_commands_test.cpp
//
// The commands every frame answers, sent as WM_COMMAND: the "&Run" menu's windows, the recent
// albums, images and folders (a missing album told, not opened), the enabling of the recent
// popups, Close, the About box and the maker's pages.
#include "core/album_list.h"
#include "core/base_frame.h"
#include "core/open_request.h"
#include "core/recent_lists.h"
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

class CCommandFrame : public CBaseFrame {
public:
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
