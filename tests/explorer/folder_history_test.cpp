// tests/explorer/folder_history_test.cpp
//
// The folder history: recording, Back and Forward, the drop-down menus and their limit,
// choosing an entry, renaming.
#include "explorer/folder_history.h"

#include "platform/win32/user/user.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// A tree that selects the folders it knows and records the selection, as the real one does.
class FakeTree : public IFolderTreeSelector {
public:
    // The request is logged before the lookup, so refused paths are in selected too. Only a known
    // folder is reported through RecordSelection, which means that a selection the history itself
    // asks for comes back to it as well.
    BOOL SelectFolderByPath(LPCTSTR path) override
    {
        selected.push_back(path);
        if (!known.count(path))
            return FALSE;
        if (history)
            history->RecordSelection(path);
        return TRUE;
    }
    HWND GetTreeWindow() const override { return nullptr; }

    std::set<std::string> known;
    std::vector<std::string> selected;
    CFolderHistory* history = nullptr;
};

std::vector<std::string> Entries(const CFolderHistory& h)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < h.GetHistory().GetSize(); ++i)
        out.push_back(std::string(h.GetHistory()[i]));
    return out;
}

std::vector<std::string> MenuTexts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[260] = {};
        GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
        out.push_back(text);
    }
    return out;
}

class FolderHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.history = &m_history;
        for (const char* p : { "/a", "/b", "/c", "/a/sub" })
            m_tree.known.insert(p);
    }
    // Recording has to be started first, because RecordSelection keeps nothing until then. The
    // path reaches the history only through the tree, so it must be in known.
    void Visit(const char* path)
    {
        m_history.StartRecording();
        m_tree.SelectFolderByPath(path);
    }

    // Declared before m_history, whose initializer takes it; the pointer back is set in SetUp,
    // once both exist.
    FakeTree m_tree;
    CFolderHistory m_history { m_tree };
};

} // namespace

TEST_F(FolderHistoryTest, NothingIsRecordedBeforeTheFirstNavigation)
{
    m_history.RecordSelection("/filling");
    EXPECT_TRUE(Entries(m_history).empty());
    EXPECT_FALSE(m_history.CanGoBack());
    EXPECT_FALSE(m_history.CanGoForward());
    m_history.StartRecording();
    m_history.RecordSelection(""); // a virtual folder
    EXPECT_TRUE(Entries(m_history).empty());
}

TEST_F(FolderHistoryTest, BackAndForwardKeepTheOrder)
{
    Visit("/a");
    Visit("/b");
    Visit("/c");
    EXPECT_TRUE(m_history.CanGoBack());
    EXPECT_FALSE(m_history.CanGoForward());
    m_history.OnBack();
    m_history.OnBack();
    // The position went from 2 for /c to 1 and then 0. The tree reported these selections back to
    // the history, yet the list checked below still has three entries: Back moves the position and
    // adds nothing.
    EXPECT_EQ(m_history.GetPosition(), 0);
    EXPECT_EQ(m_tree.selected.back(), "/a");
    EXPECT_FALSE(m_history.CanGoBack());
    m_history.OnBack(); // stays at 0
    EXPECT_EQ(m_history.GetPosition(), 0);
    EXPECT_EQ(Entries(m_history), std::vector<std::string>({ "/a", "/b", "/c" }));

    HMENU menu = CreatePopupMenu();
    // BuildHistoryMenu has to clear what the menu held: the placeholder is missing from the texts
    // expected below.
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 1, "placeholder");
    m_history.BuildHistoryMenu(menu, TRUE);
    EXPECT_EQ(MenuTexts(menu), std::vector<std::string>({ "b", "c" }));
    // Forward entries are listed nearest first, so from position 0 the first id stands for entry 1
    // and the next for entry 2, /c. Choosing it moves the position and keeps the order.
    EXPECT_TRUE(m_history.OnHistoryMenuCommand(ID_FOLDER_HISTORY_FIRST + 1)); // "c"
    EXPECT_EQ(Entries(m_history), std::vector<std::string>({ "/a", "/b", "/c" }));
    EXPECT_EQ(m_history.GetPosition(), 2);
    DestroyMenu(menu);
}

TEST_F(FolderHistoryTest, ChoosingFromBackMovesTheEntryToTheEnd)
{
    Visit("/a");
    Visit("/b");
    Visit("/c");
    m_history.OnBack(); // at /b
    HMENU menu = CreatePopupMenu();
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 1, "placeholder");
    m_history.BuildHistoryMenu(menu, FALSE);
    EXPECT_EQ(MenuTexts(menu), std::vector<std::string>({ "a" }));
    m_history.OnHistoryMenuCommand(ID_FOLDER_HISTORY_FIRST);
    // /a was entry 0, behind the position. Choosing it from the Back menu takes it out and puts it
    // at the end, unlike a choice from Forward.
    EXPECT_EQ(Entries(m_history), std::vector<std::string>({ "/b", "/c", "/a" }));
    EXPECT_TRUE(m_history.OnHistoryMenuCommand(ID_FOLDER_HISTORY_LAST)); // not listed: nothing
    EXPECT_EQ(Entries(m_history).size(), 3u);
    DestroyMenu(menu);
}

TEST_F(FolderHistoryTest, DropDownListsTheTenMostRecentNewestFirst)
{
    for (int i = 0; i < 16; ++i) {
        const std::string p = "/f" + std::to_string(i);
        m_tree.known.insert(p);
        Visit(p.c_str());
    }
    HMENU menu = CreatePopupMenu();
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 1, "placeholder");
    m_history.BuildHistoryMenu(menu, FALSE);
    const std::vector<std::string> texts = MenuTexts(menu);
    ASSERT_EQ(texts.size(), static_cast<size_t>(kHistoryMenuEntries));
    // After 16 visits the current folder is /f15, which the Back menu leaves out. The list runs
    // from /f14 down to /f5, which makes ten entries.
    EXPECT_EQ(texts.front(), "f14");
    EXPECT_EQ(texts.back(), "f5");
    EXPECT_EQ(GetMenuItemID(menu, 0), ID_FOLDER_HISTORY_FIRST);
    DestroyMenu(menu);
}

TEST_F(FolderHistoryTest, RenamedFolderKeepsItsPlaceAndSubfoldersGoStale)
{
    Visit("/a");
    Visit("/a/sub");
    Visit("/b");
    m_history.RenameHistoryEntry("/a", "/z");
    // Only the entry equal to /a changes; /a/sub keeps its old path although its parent has a new
    // name.
    EXPECT_EQ(Entries(m_history), std::vector<std::string>({ "/z", "/a/sub", "/b" }));
    // From here on the tree refuses /a/sub, and /z was never in known either, so selecting either
    // of them fails.
    m_tree.known.erase("/a/sub");
    m_history.OnBack();
    HMENU menu = CreatePopupMenu();
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 1, "placeholder");
    m_history.BuildHistoryMenu(menu, FALSE);
    // Choosing the stale entry tells the user (headless: the box answers itself) and keeps
    // the history as it is.
    m_history.OnHistoryMenuCommand(ID_FOLDER_HISTORY_FIRST);
    EXPECT_EQ(Entries(m_history), std::vector<std::string>({ "/z", "/a/sub", "/b" }));
    DestroyMenu(menu);
}
