// tests/core/recent_lists_test.cpp
//
// The recent lists: the update rule (front, move, remove, at most ten), their registry form,
// and the recent-file menus built from them (album names from the album list, folder names
// with doubled ampersands before the fixed browse item).
#include "core/recent_lists.h"

#include "core/album_list.h"
#include "core/options.h"
#include "core/settings.h"

#include <gtest/gtest.h>

namespace {

class RecentListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int list = 0; list < 4; ++list)
            ClearRecentList(list);
    }
    static std::vector<std::string> Entries(int list)
    {
        CStringArray entries;
        GetRecentList(list, entries);
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < entries.GetSize(); ++i)
            out.emplace_back(entries[i]);
        return out;
    }
    static std::vector<std::string> MenuTexts(HMENU menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[512] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out.emplace_back(text);
        }
        return out;
    }
};

} // namespace

TEST_F(RecentListsTest, TheMostRecentComesFirstAndAnEleventhPushesTheOldestOff)
{
    for (int i = 0; i < 11; ++i) {
        CString path;
        path.Format("/albums/%d.kda", i);
        UpdateRecentList(kRecentAlbums, path, FALSE);
    }
    auto entries = Entries(kRecentAlbums);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front(), "/albums/10.kda");
    EXPECT_EQ(entries.back(), "/albums/1.kda");

    UpdateRecentList(kRecentAlbums, "/albums/5.kda", FALSE); // moves to the front
    EXPECT_EQ(Entries(kRecentAlbums).front(), "/albums/5.kda");
    EXPECT_EQ(Entries(kRecentAlbums).size(), 10u);
    UpdateRecentList(kRecentAlbums, "/albums/5.kda", TRUE);
    EXPECT_EQ(Entries(kRecentAlbums).size(), 9u);
    UpdateRecentList(kRecentAlbums, "/albums/none.kda", TRUE); // not there: nothing
    UpdateRecentList(kRecentAlbums, "", FALSE);
    UpdateRecentList(7, "/x", FALSE);
    EXPECT_EQ(Entries(kRecentAlbums).size(), 9u);
    EXPECT_TRUE(IsRecentListEmpty(7));

    // Names that differ in case are different files; a trailing '/' is kept.
    UpdateRecentList(kRecentFolders, "/Photos/", FALSE);
    UpdateRecentList(kRecentFolders, "/photos/", FALSE);
    EXPECT_EQ(Entries(kRecentFolders), (std::vector<std::string> { "/photos/", "/Photos/" }));

    // The move and copy menus share one list.
    UpdateRecentList(kRecentCopyFolders, "/out", FALSE);
    EXPECT_EQ(Entries(kRecentMoveFolders), std::vector<std::string> { "/out" });
    UINT first = 0;
    CStringArray any;
    GetRecentList(kRecentCopyFolders, any, &first);
    EXPECT_EQ(first, 36300u);
}

TEST_F(RecentListsTest, RegistryFormWithEmptyValuesAfterTheEntries)
{
    UpdateRecentList(kRecentImages, "/a.jpg", FALSE);
    UpdateRecentList(kRecentImages, "/b.jpg", FALSE);
    UpdateRecentList(kRecentImages, "/c.jpg", FALSE);
    SaveRecentLists();
    EXPECT_STREQ(ReadSettingString("Image LRU", "0", "x"), "/c.jpg");
    EXPECT_STREQ(ReadSettingString("Image LRU", "3", "x"), "");
    EXPECT_STREQ(ReadSettingString("Image LRU", "9", "x"), "");
    ClearRecentList(kRecentImages);
    LoadRecentLists();
    EXPECT_EQ(Entries(kRecentImages), (std::vector<std::string> { "/c.jpg", "/b.jpg", "/a.jpg" }));
}

TEST_F(RecentListsTest, MenusShowAlbumNamesAndFolderNamesBeforeTheBrowseItem)
{
    const BOOL showPath = g_ShowPath;
    g_ShowPath = FALSE;
    // Albums: only those the album list knows, by their names.
    CPtrArray albums;
    auto* listed = new CAlbumListEntry;
    listed->name = "Summer & Sea";
    listed->path = "/albums/summer.kda";
    albums.Add(listed);
    ASSERT_TRUE(SaveAlbumList(albums));
    delete listed;
    UpdateRecentList(kRecentAlbums, "/albums/summer.kda", FALSE);
    UpdateRecentList(kRecentAlbums, "/albums/removed.kda", FALSE);
    HMENU albumMenu = CreatePopupMenu();
    FillRecentMenu(kRecentAlbums, albumMenu);
    EXPECT_EQ(MenuTexts(albumMenu), std::vector<std::string> { "Summer && Sea" });
    EXPECT_STREQ(
        GetRecentMenuPath(kRecentAlbums, GetMenuItemID(albumMenu, 0)), "/albums/summer.kda");
    DestroyMenu(albumMenu);

    // Folders: the last name, inserted before the fixed browse item, then a separator;
    // building again replaces the entries.
    UpdateRecentList(kRecentMoveFolders, "/work/Tom & Jerry", FALSE);
    UpdateRecentList(kRecentMoveFolders, "/work/new", FALSE);
    HMENU move = CreatePopupMenu();
    AppendMenu(move, MF_STRING, kCommandMoveBrowse, "&Browse...");
    FillRecentMenu(kRecentMoveFolders, move);
    g_ShowPath = TRUE;
    FillRecentMenu(kRecentMoveFolders, move);
    const auto texts = MenuTexts(move);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "new|[/work/new]");
    EXPECT_EQ(texts[1], "Tom && Jerry|[/work/Tom && Jerry]");
    EXPECT_EQ(GetMenuItemID(move, 3), kCommandMoveBrowse);
    EXPECT_STREQ(
        GetRecentMenuPath(kRecentMoveFolders, GetMenuItemID(move, 1)), "/work/Tom & Jerry");
    DestroyMenu(move);
    g_ShowPath = showPath;
}
