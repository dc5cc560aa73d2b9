// tests/mosaic/mosaic_commands_test.cpp
//
// The commands a mosaic view answers itself: sorting by key and direction with the custom
// order kept when the pane leaves it, the sort-mode cycle, bookmarks with their wrap-around
// search and blink, the pane that shows only the selected items, and the update rules that
// enable, check and disable each command (a command whose work is not in this build is
// disabled).
#include "tests/mosaic/mosaic_view_fixture.h"

#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace mosaic_test;

namespace {

class MosaicCommandsTest : public MosaicViewTest {
protected:
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, TRUE);
        return ui;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < view->GetItemCount(); ++i)
            out.push_back(NameAt(i).GetString());
        return out;
    }
    // Sizes and dates that order the items differently from their names.
    void Vary()
    {
        for (int i = 0; i < view->GetItemCount(); ++i) {
            CImageItem* item = view->GetItemData(i);
            const int n = atoi(item->m_path.GetString() + 8);
            item->m_fileSize = static_cast<DWORD>((n * 7) % 5) * 1000; // ties on purpose
            item->m_fileTime.dwLowDateTime = static_cast<DWORD>(100 - n);
        }
    }
};

TEST_F(MosaicCommandsTest, SortKeysDirectionAndTheCustomOrderKeptWhenLeavingIt)
{
    MakeDocument(6);
    OpenView(700, 500);
    Vary();
    EXPECT_EQ(Update(ID_SORT_NAME).m_nCheck, 1) << "name is the default key";

    // Arrange by hand in custom order: 3, 0, 5, 1, 4, 2.
    Command(ID_SORT_CUSTOM);
    const int arranged[] = { 3, 0, 5, 1, 4, 2 };
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 6; ++k)
            if (atoi(NameAt(k).GetString() + 8) == arranged[i])
                view->GetItemData(k)->m_orderPosition = static_cast<DWORD>(i + 1);
    Command(ID_SORT_CUSTOM);
    const std::vector<std::string> custom = Names();
    EXPECT_EQ(custom.front(), "picture 003.jpg");
    EXPECT_EQ(custom.back(), "picture 002.jpg");
    EXPECT_FALSE(Update(ID_SORT_ASCENDING).m_bEnabled) << "custom order has no direction";
    EXPECT_EQ(Update(ID_SORT_CUSTOM).m_nCheck, 1);

    // By size, equal sizes by name; descending reverses it, ties included.
    Command(ID_SORT_SIZE);
    std::vector<std::string> bySize = Names();
    for (int i = 1; i < 6; ++i) {
        CImageItem* a = view->GetItemData(i - 1);
        CImageItem* b = view->GetItemData(i);
        EXPECT_LE(a->m_fileSize, b->m_fileSize);
        if (a->m_fileSize == b->m_fileSize)
            EXPECT_LT(a->m_path.Compare(b->m_path), 0);
    }
    EXPECT_TRUE(Update(ID_SORT_ASCENDING).m_bEnabled);
    EXPECT_EQ(Update(ID_SORT_ASCENDING).m_nCheck, 1);
    Command(ID_SORT_ASCENDING);
    EXPECT_EQ(Update(ID_SORT_ASCENDING).m_nCheck, 0);
    std::vector<std::string> reversed = Names();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, bySize);
    Command(ID_SORT_ASCENDING);

    // By date: the newest file has the smallest number here.
    Command(ID_SORT_DATE);
    EXPECT_EQ(Names().front(), "picture 005.jpg");

    // Back to custom: the hand-made arrangement is still there.
    Command(ID_SORT_CUSTOM);
    EXPECT_EQ(Names(), custom);

    // Leaving custom order keeps the arrangement on screen as the custom positions.
    Command(ID_SORT_NAME);
    Command(ID_SORT_CUSTOM);
    EXPECT_EQ(Names(), custom);
    EXPECT_EQ(doc->m_layout.GetPane(1)->sortKey, 1u);
}

// Type orders by the file type, then the name; an information field by its value (the
// dimensions by width, then height; a text field byte by byte), ties by name; descending turns
// the whole order round.
TEST_F(MosaicCommandsTest, TypeAndInformationFieldsOrderTheItems)
{
    doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    struct Row {
        const char* name;
        DWORD width, height;
        const char* keywords;
    };
    const Row rows[] = { { "b.png", 640, 480, "sea" }, { "a.tif", 640, 400, "dune" },
        { "c.jpg", 320, 900, "sea" }, { "a.jpg", 800, 600, "cliff" } };
    for (const Row& r : rows) {
        const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = r.name;
        item->m_fileInfo.width = r.width;
        item->m_fileInfo.height = r.height;
        item->m_fields.keywords = r.keywords;
        doc->MapItem(item.Get());
    }
    OpenView(700, 500);
    Command(ID_SORT_TYPE);
    EXPECT_EQ(Names(), (std::vector<std::string> { "a.jpg", "c.jpg", "b.png", "a.tif" }));
    EXPECT_EQ(Update(ID_SORT_TYPE).m_nCheck, 1);

    struct Case {
        DWORD key;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        { 6 + 5, { "c.jpg", "a.tif", "b.png", "a.jpg" } }, // dimensions
        { 6 + 12, { "a.jpg", "a.tif", "b.png", "c.jpg" } }, // keywords
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        view->SortByKey(c.key);
        EXPECT_EQ(Names(), c.ascending);
        Command(ID_SORT_ASCENDING);
        std::vector<std::string> descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Names(), descending);
        Command(ID_SORT_ASCENDING);
    }
}

TEST_F(MosaicCommandsTest, TheSortModeCycleLeavesAFieldSortAlone)
{
    MakeDocument(4);
    OpenView(700, 500);
    const DWORD cycle[] = { 3, 4, 5, 1, 2 };
    for (DWORD key : cycle) {
        Command(ID_SORT_MODE_CYCLE);
        EXPECT_EQ(view->GetSortKey(), key);
    }
    view->SortByKey(6 + 10); // an information field
    Command(ID_SORT_MODE_CYCLE);
    EXPECT_EQ(view->GetSortKey(), 16u);
    EXPECT_FALSE(Update(ID_SAVE_ORDER).m_bEnabled) << "no names dialog in this build";
}

TEST_F(MosaicCommandsTest, BookmarksWrapAroundAndBlinkForElevenTicks)
{
    MakeDocument(10);
    OpenView(700, 500);
    // Without a caret nothing is found.
    view->GetItemData(2)->m_bookmark = 1;
    Command(ID_BOOKMARK_NEXT);
    EXPECT_EQ(view->GetBlinkIndex(), -1);

    // Toggle marks every selected row.
    view->SelectOnly(6);
    view->SetItemSelected(8, TRUE);
    Command(ID_BOOKMARK_TOGGLE);
    EXPECT_EQ(view->GetItemData(6)->m_bookmark, 1u);
    EXPECT_EQ(view->GetItemData(8)->m_bookmark, 1u);
    EXPECT_EQ(log->Count(kHintItemMark), 2);

    // From row 6: next is 8, then round to 2; previous from 2 wraps to 8.
    view->SelectOnly(6);
    Command(ID_BOOKMARK_NEXT);
    EXPECT_EQ(view->GetFocusedItem(), 8);
    EXPECT_EQ(view->GetBlinkIndex(), 8);
    Command(ID_BOOKMARK_NEXT);
    EXPECT_EQ(view->GetFocusedItem(), 2);
    EXPECT_EQ(view->GetSelectedCount(), 1);
    Command(ID_BOOKMARK_PREVIOUS);
    EXPECT_EQ(view->GetFocusedItem(), 8);

    // The blink ends by itself after eleven ticks of 125 ms, the flag shown.
    ASSERT_TRUE(PumpUntil([&] { return view->GetBlinkIndex() < 0; }));
    EXPECT_EQ(view->GetItemData(8)->m_bookmark, 1u);

    // Only the caret row bookmarked: nothing to go to.
    Command(ID_BOOKMARK_CLEAR_ALL);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(view->GetItemData(i)->m_bookmark, 0u);
    view->SelectOnly(4);
    view->GetItemData(4)->m_bookmark = 1;
    Command(ID_BOOKMARK_NEXT);
    EXPECT_EQ(view->GetBlinkIndex(), -1);
    EXPECT_EQ(view->GetFocusedItem(), 4);
}

TEST_F(MosaicCommandsTest, ShowSelectedOnlyAndBackToEveryItem)
{
    MakeDocument(8);
    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR k = 0; k < items.GetSize(); ++k) {
        // GetAllItems's reference
        const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[k]));
        item->m_id = static_cast<DWORD>(atoi(item->m_path.GetString() + 8) + 100);
    }
    OpenView(700, 500);
    EXPECT_FALSE(Update(ID_SHOW_SELECTED_ONLY).m_bEnabled) << "nothing selected";
    EXPECT_FALSE(Update(ID_SHOW_FOUND_ONLY).m_bEnabled) << "no search and no filter";
    for (int i = 0; i < 8; ++i)
        view->SetItemSelected(i, TRUE);
    EXPECT_FALSE(Update(ID_SHOW_SELECTED_ONLY).m_bEnabled) << "every row selected";

    view->SetItemSelected(-1, FALSE);
    view->SetItemSelected(1, TRUE);
    view->SetItemSelected(5, TRUE);
    Command(ID_SHOW_SELECTED_ONLY);
    EXPECT_EQ(Names(), (std::vector<std::string> { "picture 001.jpg", "picture 005.jpg" }));
    EXPECT_TRUE(view->IsFilteredView());
    ASSERT_EQ(doc->GetSettings().foundItems.GetSize(), 2);
    EXPECT_EQ(doc->GetSettings().foundItems[1], 105u);

    // A refill keeps the filter.
    doc->Notify(nullptr, kHintDisplayChanged, 0);
    EXPECT_EQ(view->GetItemCount(), 2);

    // The found-only toggle turns the pane back to every item.
    EXPECT_TRUE(Update(ID_SHOW_FOUND_ONLY).m_bEnabled);
    EXPECT_EQ(Update(ID_SHOW_FOUND_ONLY).m_nCheck, 1);
    Command(ID_SHOW_FOUND_ONLY);
    EXPECT_EQ(view->GetItemCount(), 8);
    EXPECT_FALSE(view->IsFilteredView());
    EXPECT_TRUE(Update(ID_RESCAN).m_bEnabled);
}

} // namespace

namespace {

TEST_F(MosaicCommandsTest, CommandsOfALayerLeftOutAreDisabledAndDoNothing)
{
    // This program is built without the batch layer: its commands wait for it.
    MakeDocument(6);
    OpenView(500, 300);
    ClickWith(1, 0);
    for (UINT id : { IDM_BATCH_CONVERT, IDM_BATCH_HTML, IDM_BATCH_SLIDESHOW_CREATOR }) {
        EXPECT_FALSE(Update(id).m_bEnabled) << id;
        EXPECT_TRUE(IsPendingCommand(id)) << id;
    }
    // Sent anyway, such a command changes nothing.
    Command(IDM_BATCH_CONVERT);
    EXPECT_EQ(Selected(), (std::vector<int> { 1 }));
    // The commands that work here are not among them.
    for (UINT id : { ID_EDIT_SELECT_ALL, ID_INVERT_SELECTION, ID_EDIT_DELETE, ID_RENAME,
             ID_FILE_OPEN, ID_NEXT_IMAGE, ID_SORT_NAME, ID_EXPORT })
        EXPECT_FALSE(IsPendingCommand(id)) << id;
}

TEST_F(MosaicCommandsTest, SelectAllInvertAndFlaggedRows)
{
    MakeDocument(8);
    OpenView(500, 300);
    EXPECT_TRUE(Update(ID_EDIT_SELECT_ALL).m_bEnabled);
    Command(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(Selected().size(), 8u);
    Command(ID_INVERT_SELECTION);
    EXPECT_TRUE(Selected().empty());
    // The same with a focused row, as after a click: it does not stay selected.
    ClickWith(4, 0);
    Command(ID_EDIT_SELECT_ALL);
    Command(ID_INVERT_SELECTION);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(PumpUntil([&] { return !Selected().empty(); }, 300))
        << "the delayed selection report selected a row again";
    view->SetItemSelected(2, TRUE);
    view->SetItemSelected(5, TRUE);
    Command(ID_INVERT_SELECTION);
    EXPECT_EQ(Selected(), (std::vector<int> { 0, 1, 3, 4, 6, 7 }));

    view->GetItemData(3)->m_bookmark = 1;
    view->GetItemData(6)->m_bookmark = 1;
    view->GetItemData(4)->m_brokenLink = 1;
    Command(ID_SELECT_BOOKMARKED);
    EXPECT_EQ(Selected(), (std::vector<int> { 3, 6 }));
    Command(ID_SELECT_BROKEN_LINKS);
    EXPECT_EQ(Selected(), (std::vector<int> { 4 }));
    view->GetItemData(4)->m_brokenLink = 0;
    Command(ID_SELECT_BROKEN_LINKS);
    EXPECT_TRUE(Selected().empty()) << "no flagged row leaves nothing selected";
}

TEST_F(MosaicCommandsTest, NextAndPreviousImageStopAtTheEnds)
{
    MakeDocument(3);
    OpenView(500, 300);
    ClickWith(0, 0);
    EXPECT_FALSE(Update(ID_PREVIOUS_IMAGE).m_bEnabled);
    EXPECT_TRUE(Update(ID_NEXT_IMAGE).m_bEnabled);
    Command(ID_NEXT_IMAGE);
    Command(ID_NEXT_IMAGE);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    EXPECT_FALSE(Update(ID_NEXT_IMAGE).m_bEnabled) << "the last row";
    Command(ID_NEXT_IMAGE);
    EXPECT_EQ(Selected(), (std::vector<int> { 2 }));
    Command(ID_PREVIOUS_IMAGE);
    EXPECT_EQ(Selected(), (std::vector<int> { 1 }));
    EXPECT_EQ(view->GetFocusedItem(), 1);
}

TEST_F(MosaicCommandsTest, ChangingCommandsNeedAStorageThatTakesChanges)
{
    MakeDocument(3); // no storage behind it
    OpenView(500, 300);
    ClickWith(1, 0);
    EXPECT_FALSE(Update(ID_EDIT_DELETE).m_bEnabled);
    EXPECT_FALSE(Update(ID_RENAME).m_bEnabled);
    EXPECT_TRUE(Update(ID_FILE_OPEN).m_bEnabled);
    EXPECT_TRUE(Update(ID_SHELL_OPEN).m_bEnabled);
    ClickWith(2, MK_CONTROL);
    EXPECT_FALSE(Update(ID_SHELL_OPEN).m_bEnabled) << "one row only";
    EXPECT_FALSE(view->RenameSelectedItem("other.jpg"));
}

TEST_F(MosaicCommandsTest, RotationsNeedASelectionAndOneJpegWhenAlone)
{
    MakeDocument(3);
    OpenView(500, 300);
    view->SetItemSelected(-1, FALSE);
    EXPECT_FALSE(Update(ID_ROTATE_RIGHT).m_bEnabled);
    view->SelectOnly(1);
    for (UINT id : { ID_ROTATE_RIGHT, ID_ROTATE_LEFT, ID_ROTATE_180 })
        EXPECT_TRUE(Update(id).m_bEnabled) << id;
    // The thumbnail worker reads the items' paths: it is stopped before one is changed here.
    view->StopThumbnailWorker();
    view->GetItemData(1)->m_path = "drawing.png";
    EXPECT_FALSE(Update(ID_ROTATE_RIGHT).m_bEnabled) << "only JPEG files turn without loss";
    view->SetItemSelected(2, TRUE);
    EXPECT_TRUE(Update(ID_ROTATE_RIGHT).m_bEnabled) << "several: each file that can turns";
}

} // namespace
