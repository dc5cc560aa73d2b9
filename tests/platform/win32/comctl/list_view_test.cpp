// tests/platform/win32/comctl/list_view_test.cpp
//
// The list view in report mode with items it keeps itself: columns and sub-items, states and
// the order of their notifications, selection by mouse and keyboard, sorting, deletion
// notices, custom draw, check boxes, hit tests, and bad indexes refused without a change.
#include "tests/platform/win32/comctl/list_view_helpers.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

// Every test starts from the same list, so expected values can be worked out from the row number:
// row 7 reads "item 7", "70", "odd" and carries the parameter 1007. Changing this data breaks
// literals throughout the tests.
class ListViewTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use lv without
    // checking it again.
    void SetUp() override
    {
        InitCommonControls();
        lv = host.Create(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 400, 200);
        ASSERT_NE(lv, nullptr);
        // The widths add up to 300 in a list 400 wide. Column 1 covers x from 120 to 200 and
        // nothing lies beyond 300; the header click and the hit tests further down rely on both.
        AddColumn(lv, 0, "Name", 120);
        AddColumn(lv, 1, "Size", 80, LVCFMT_RIGHT);
        AddColumn(lv, 2, "Kind", 100);
        for (int i = 0; i < 20; ++i)
            AddRow(lv, i,
                { "item " + std::to_string(i), std::to_string(i * 10), i % 2 ? "odd" : "even" },
                1000 + i);
        // Building the list may already have notified the host, so the log is emptied to let a
        // test see just what it causes.
        host.events.clear();
    }
    // Handlers capture the test's locals: none may run once the test body has ended.
    void TearDown() override { host.onNotify = nullptr; }

    // The notices of one kind with the fields a test checks, in order.
    struct Change {
        // The fields are copied out because the notification structure can be relied on only while
        // the handler runs.
        UINT code;
        int item;
        UINT newState;
        UINT oldState;
    };
    // Installs a handler that logs state changes in arrival order and can veto them. It takes the
    // place of any handler set before, and it captures the fixture itself, not locals.
    void RecordChanges()
    {
        host.onNotify = [this](NMHDR* h) -> std::optional<LRESULT> {
            if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
                changes.push_back(Change { h->code, nm->iItem, nm->uNewState, nm->uOldState });
                // The veto comes after the logging, so a refused change still leaves its
                // LVN_ITEMCHANGING entry. Returning 1 to that notice is what forbids the change;
                // LVN_ITEMCHANGED cannot be vetoed.
                if (h->code == LVN_ITEMCHANGING && refuse && nm->iItem == refuseItem)
                    return 1;
            }
            return std::nullopt;
        };
    }

    // Declared first and therefore destroyed last, after the changes vector. A recorder still
    // installed at that point would write to a dead vector, which is why TearDown removes it.
    ControlHost host { 400, 200, true };
    HWND lv = nullptr;
    // This grows until a test clears it, so index checks such as changes[1] need a clear before
    // each step.
    std::vector<Change> changes;
    // A refusal needs both this flag and a matching refuseItem.
    bool refuse = false;
    int refuseItem = -1;
};

TEST_F(ListViewTest, ColumnsItemsAndSubItems)
{
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 20);
    EXPECT_EQ(ItemText(lv, 3), "item 3");
    EXPECT_EQ(ItemText(lv, 3, 1), "30");
    EXPECT_EQ(ItemText(lv, 3, 2), "odd");
    // The column header is a window of its own, a child of the list, and answers its own HDM_
    // messages.
    HWND header = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(GetParent(header), lv);
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 3);

    LVITEM item {};
    char buf[32] {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 4;
    item.pszText = buf;
    // cchTextMax counts characters. In these char buffers one character is one byte, so sizeof
    // gives the right number.
    item.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessage(lv, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(buf, "item 4");
    EXPECT_EQ(item.lParam, 1004);

    // A short buffer gets what fits and a terminator.
    char tiny[4] {};
    // The sub-item stays 0 from the initialisation, which selects the label. The message returns
    // the length copied without the terminator: four bytes hold "ite" plus the null, so 3.
    LVITEM t {};
    t.pszText = tiny;
    t.cchTextMax = sizeof tiny;
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMTEXT, 4, reinterpret_cast<LPARAM>(&t)), 3);
    EXPECT_STREQ(tiny, "ite");

    // Inserting in the middle moves the later items down.
    EXPECT_EQ(AddRow(lv, 2, { "new", "1" }), 2);
    // The old row 2 now sits at 3. The new row was given two texts for three columns, so its last
    // cell reads as empty.
    EXPECT_EQ(ItemText(lv, 3), "item 2");
    EXPECT_EQ(ItemText(lv, 2, 2), "");

    LVCOLUMN col {};
    char title[16] {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    ASSERT_TRUE(SendMessage(lv, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(title, "Size");
    EXPECT_EQ(col.cx, 80);
    // The format can carry other bits beside the alignment, so it is masked before comparing.
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    ASSERT_TRUE(SendMessage(lv, LVM_SETCOLUMNWIDTH, 1, 55));
    EXPECT_EQ(SendMessage(lv, LVM_GETCOLUMNWIDTH, 1, 0), 55);
    ASSERT_TRUE(SendMessage(lv, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
    int autosized = static_cast<int>(SendMessage(lv, LVM_GETCOLUMNWIDTH, 0, 0));
    // The fitted width depends on the font, so it is bounded instead of fixed: wider than the bare
    // text of a longest label, narrower than the 120 the column started with.
    EXPECT_GT(autosized,
        static_cast<int>(
            SendMessage(lv, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>("item 19"))));
    EXPECT_LT(autosized, 120);
    ASSERT_TRUE(SendMessage(lv, LVM_DELETECOLUMN, 2, 0));
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
}

// The bad values sit just below the range, just past its end at 20, and far outside. The checks
// after the loop then show that no refused call left a trace.
TEST_F(ListViewTest, BadIndexesAreRefusedAndChangeNothing)
{
    // This buffer is both the target of the reads and the source of the writes. If it still says
    // "unchanged" at the end, no read wrote to it, and item 0 keeping its label shows that no
    // write got through.
    char buf[16] = "unchanged";
    LVITEM item {};
    item.mask = LVIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    for (int bad : { -1, 20, 1000 }) {
        item.iItem = bad;
        item.iSubItem = 0;
        EXPECT_FALSE(SendMessage(lv, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_FALSE(SendMessage(lv, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item))) << bad;
        EXPECT_EQ(SendMessage(lv, LVM_GETITEMTEXT, static_cast<WPARAM>(bad),
                      reinterpret_cast<LPARAM>(&item)),
            0);
        EXPECT_FALSE(SendMessage(lv, LVM_DELETEITEM, static_cast<WPARAM>(bad), 0)) << bad;
        EXPECT_EQ(ItemState(lv, bad), 0u);
        // For a state change, index -1 means all items and is valid, so 20 stands in for it here.
        EXPECT_FALSE(SetState(lv, bad == -1 ? 20 : bad, LVIS_SELECTED, LVIS_SELECTED));
        // The rectangle is also an input: its left field says which part of the item is wanted.
        RECT r { LVIR_BOUNDS, 0, 0, 0 };
        EXPECT_FALSE(SendMessage(
            lv, LVM_GETITEMRECT, static_cast<WPARAM>(bad), reinterpret_cast<LPARAM>(&r)));
        EXPECT_FALSE(SendMessage(lv, LVM_ENSUREVISIBLE, static_cast<WPARAM>(bad), FALSE));
        // A search from -1 is the normal way to start before the first item, so -2 is used as the
        // negative bad index.
        EXPECT_EQ(
            SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(bad == -1 ? -2 : bad), LVNI_ALL),
            -1);
    }
    // A sub-item past the columns, a column past the count, an insert of a sub-item.
    item.iItem = 0;
    // The columns are 0 to 2, so 3 is the first sub-item that does not exist.
    item.iSubItem = 3;
    EXPECT_FALSE(SendMessage(lv, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessage(lv, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    // An insert creates a whole item, so it must name sub-item 0; here the field still holds 3.
    // The next call passes no item structure at all.
    EXPECT_EQ(SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), -1);
    EXPECT_EQ(SendMessage(lv, LVM_INSERTITEM, 0, 0), -1);
    LVCOLUMN col {};
    col.mask = LVCF_WIDTH;
    EXPECT_FALSE(SendMessage(lv, LVM_GETCOLUMN, 3, reinterpret_cast<LPARAM>(&col)));
    EXPECT_FALSE(SendMessage(lv, LVM_SETCOLUMN, 3, reinterpret_cast<LPARAM>(&col)));
    EXPECT_FALSE(SendMessage(lv, LVM_DELETECOLUMN, 3, 0));
    EXPECT_FALSE(SendMessage(lv, LVM_SETCOLUMNWIDTH, 7, 50));
    EXPECT_EQ(SendMessage(lv, LVM_GETCOLUMNWIDTH, 7, 0), 0);
    // For a sub-item rectangle, left selects the part and top holds the sub-item number, here 5.
    RECT r { LVIR_BOUNDS, 5, 0, 0 };
    EXPECT_FALSE(SendMessage(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    // An order array must cover all the columns, and two entries for three columns do not.
    int order[] = { 0, 1 };
    EXPECT_FALSE(SendMessage(lv, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    EXPECT_STREQ(buf, "unchanged");
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 20);
    EXPECT_EQ(ItemText(lv, 0), "item 0");
    EXPECT_EQ(SelectedCount(lv), 0);
}

TEST_F(ListViewTest, StateChangesAreAnnouncedRefusableAndReported)
{
    RecordChanges();
    // Two state bits set in one call give one pair of notices, changing then changed, not a pair
    // for each bit.
    ASSERT_TRUE(SetState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(changes[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(changes[1].item, 2);
    EXPECT_EQ(changes[1].newState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(changes[1].oldState, 0u);

    // Focus moves: the old focus item hears first that it lost it.
    changes.clear();
    SetState(lv, 5, LVIS_FOCUSED, LVIS_FOCUSED);
    // Two items change, with two notices each: entries 0 and 1 belong to item 2, entries 2 and 3
    // to item 5. Item 2 loses the focus but stays selected, so its new state is LVIS_SELECTED
    // alone.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[1].item, 2);
    EXPECT_EQ(changes[1].newState, LVIS_SELECTED);
    EXPECT_EQ(changes[3].item, 5);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 5);

    // A refused change leaves everything as it was.
    changes.clear();
    refuse = true;
    refuseItem = 7;
    EXPECT_FALSE(SetState(lv, 7, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(ItemState(lv, 7), 0u);
    // The single entry is the question that was refused; no LVN_ITEMCHANGED may follow it.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].code, LVN_ITEMCHANGING);

    SetState(lv, 9, LVIS_SELECTED, LVIS_SELECTED);
    // Items 2 and 9 are selected. Item 5 has the focus without being selected, so it does not
    // count.
    EXPECT_EQ(SelectedCount(lv), 2);
    // The search starts after the given index, so -1 includes item 0, and starting from 2 goes on
    // to 9.
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, 2, LVNI_SELECTED), 9);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, 9, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, 2, LVNI_BELOW), 3);
    // Index -1 applies the change to all items, and the mask limits it to the selected bit.
    SetState(lv, -1, 0, LVIS_SELECTED);
    EXPECT_EQ(SelectedCount(lv), 0);

    // A single-selection list keeps one selected item.
    HWND single = host.Create(WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL, 0, 0, 200, 100, 101);
    AddColumn(single, 0, "Name", 100);
    for (int i = 0; i < 3; ++i)
        AddRow(single, i, { "x" });
    SetState(single, 0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(single, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(SelectedCount(single), 1);
    EXPECT_EQ(ItemState(single, 2), static_cast<UINT>(LVIS_SELECTED));
}

TEST_F(ListViewTest, MouseSelectsWithCtrlAndShift)
{
    std::vector<UINT> order;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        // Keeping just these two codes lets front and back of the vector show that the state
        // changed before the click was reported.
        if (h->code == NM_CLICK || h->code == LVN_ITEMCHANGED)
            order.push_back(h->code);
        if (h->code == NM_CLICK)
            EXPECT_EQ(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem, 1);
        return std::nullopt;
    };
    PostClick(lv, ItemCentre(lv, 1));
    // The click is merely posted; nothing happens until the queue is dispatched, so every check
    // must come after this call.
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 1), LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), NM_CLICK); // after the state changes it caused
    EXPECT_EQ(order.front(), LVN_ITEMCHANGED);
    host.onNotify = nullptr;

    // Ctrl adds item 3 to item 1 and also makes 3 the anchor for the Shift click that follows.
    PostClick(lv, ItemCentre(lv, 3), MK_CONTROL);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 2);
    PostClick(lv, ItemCentre(lv, 6), MK_SHIFT); // from the anchor (3) to 6, the rest dropped
    glimmora::test::DispatchQueued();
    // The range from 3 to 6 takes in both ends, which makes four items.
    EXPECT_EQ(SelectedCount(lv), 4);
    EXPECT_EQ(ItemState(lv, 1), 0u);
    for (int i = 3; i <= 6; ++i)
        EXPECT_TRUE(ItemState(lv, i) & LVIS_SELECTED) << i;
    EXPECT_EQ(ItemState(lv, 6, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
    PostClick(lv, ItemCentre(lv, 4), MK_CONTROL); // toggles one off
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 3);

    // A click on another column than the first selects nothing without full-row select.
    PostClick(lv, ItemCentre(lv, 8, 2));
    glimmora::test::DispatchQueued();
    // The click also clears the three items that were still selected.
    EXPECT_EQ(SelectedCount(lv), 0);
    // The first value is a mask and the second the new bits, so other extended styles keep their
    // setting.
    SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    PostClick(lv, ItemCentre(lv, 8, 2));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 8), LVIS_SELECTED | LVIS_FOCUSED);

    host.events.clear();
    PostClick(lv, ItemCentre(lv, 2), 0, true);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    auto codes = host.NotifyCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), NM_RCLICK), codes.end());
    host.events.clear();
    // The double-click message is posted alone, without the button-down and button-up of a first
    // click, so that the two codes checked below belong to it.
    PostMessage(
        lv, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(ItemCentre(lv, 2).x, ItemCentre(lv, 2).y));
    glimmora::test::DispatchQueued();
    codes = host.NotifyCodes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], NM_DBLCLK);
    EXPECT_EQ(codes[1], LVN_ITEMACTIVATE);
}

TEST_F(ListViewTest, KeyboardMovesFocusAndSelection)
{
    std::vector<UINT> codes;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        codes.push_back(h->code);
        return std::nullopt;
    };
    // The click gives the keyboard a known starting point, item 0.
    PostClick(lv, ItemCentre(lv, 0));
    PostKeyWith(lv, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 1), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SelectedCount(lv), 1);
    // The click before has already produced an LVN_ITEMCHANGED. Searching from the key notice
    // onwards makes sure the one found was caused by the key.
    auto key = std::find(codes.begin(), codes.end(), LVN_KEYDOWN);
    ASSERT_NE(key, codes.end());
    EXPECT_NE(std::find(key, codes.end(), LVN_ITEMCHANGED), codes.end()); // the key first

    // Shift keeps item 1 as the anchor, and two steps down extend the selection to item 3.
    PostKeyWith(lv, VK_DOWN, { VK_SHIFT });
    PostKeyWith(lv, VK_DOWN, { VK_SHIFT });
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 3); // 1 .. 3
    PostKeyWith(lv, VK_DOWN, { VK_CONTROL }); // focus only
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 3);
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 4);
    // Ctrl+Space toggles the focused item, now 4, and keeps the others, so 1 to 4 are selected.
    PostKeyWith(lv, VK_SPACE, { VK_CONTROL });
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 4);

    PostKeyWith(lv, VK_END);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 19), LVIS_SELECTED | LVIS_FOCUSED);
    int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
    int page = static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    // The page counts whole rows. With a page of 9, for example, rows 11 to 19 would show and the
    // top index would be 11.
    EXPECT_EQ(top, 20 - page); // scrolled so the last row shows in full
    // With the focus on the last visible row, the first Page Up goes to the top of the page
    // without passing it.
    PostKeyWith(lv, VK_PRIOR);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED),
        top); // top of the page
    PostKeyWith(lv, VK_HOME);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
    PostKeyWith(lv, 'A', { VK_CONTROL });
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SelectedCount(lv), 20);
}

// The list passes the items' parameters, not their indexes, plus the value given with
// LVM_SORTITEMS. As the parameters rise with the rows, descending order turns the list round: 1002
// ends at 19 - 2 = 17.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM sort)
{
    EXPECT_EQ(sort, 77);
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(ListViewTest, SortingMovesSelectionAndFocusWithTheItems)
{
    SetState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(SendMessage(lv, LVM_SORTITEMS, 77, reinterpret_cast<LPARAM>(ByParamDescending)));
    EXPECT_EQ(ItemText(lv, 0), "item 19");
    EXPECT_EQ(ItemText(lv, 19, 1), "0");
    EXPECT_EQ(ItemState(lv, 17), LVIS_SELECTED | LVIS_FOCUSED); // item 2 is now 17th from 0
    EXPECT_EQ(SelectedCount(lv), 1);
    // A sort without a comparison function is refused.
    EXPECT_FALSE(SendMessage(lv, LVM_SORTITEMS, 0, 0));

    // A column click reaches the parent, which sorts.
    host.events.clear();
    int column = -1;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_COLUMNCLICK)
            column = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
        return std::nullopt;
    };
    HWND header = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETHEADER, 0, 0));
    // x = 160 lies inside column 1, which spans 120 to 200.
    PostClick(header, POINT { 160, 5 });
    glimmora::test::DispatchQueued();
    EXPECT_EQ(column, 1);
}

TEST_F(ListViewTest, DeletionsAreNoticedWithTheItemsData)
{
    std::vector<std::pair<int, LPARAM>> deleted;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_DELETEITEM) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
            deleted.emplace_back(nm->iItem, nm->lParam);
        }
        return std::nullopt;
    };
    // The state is set on a row below the one to be deleted, so the deletion has to carry it from
    // 10 to 9.
    SetState(lv, 10, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(SendMessage(lv, LVM_DELETEITEM, 3, 0));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], std::make_pair(3, LPARAM { 1003 }));
    EXPECT_EQ(ItemState(lv, 9), LVIS_SELECTED | LVIS_FOCUSED); // moved down with its item
    deleted.clear();
    // The handler and the vector it fills are still alive here, so the notices sent during
    // destruction are counted: 20 rows less the one already deleted.
    DestroyWindow(lv); // the parent frees what the items point at
    EXPECT_EQ(deleted.size(), 19u);
}

// Each answer decides which stages come next. The reply to CDDS_PREPAINT asks for item stages and
// a final post-paint, and the reply for an item decides whether its cells are announced.
TEST_F(ListViewTest, CustomDrawStagesAndColours)
{
    std::vector<DWORD> stages;
    std::vector<int> subItems;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != NM_CUSTOMDRAW)
            return std::nullopt;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        stages.push_back(cd->nmcd.dwDrawStage);
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        case CDDS_ITEMPREPAINT:
            // dwItemSpec is the row number. Asking for cells on row 0 alone is what makes the
            // expected list exactly 0, 1, 2.
            return cd->nmcd.dwItemSpec == 0 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            subItems.push_back(cd->iSubItem);
            // A colour written into the structure during the notice is the one the list then uses
            // for that cell.
            if (cd->iSubItem == 2)
                cd->clrTextBk = RGB(255, 0, 0);
            return CDRF_DODEFAULT;
        default:
            return CDRF_DODEFAULT;
        }
    };
    InvalidateRect(lv, nullptr, TRUE);
    // UpdateWindow paints before it returns, so the stages are complete without dispatching the
    // queue.
    UpdateWindow(lv);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), CDDS_PREPAINT);
    EXPECT_EQ(stages.back(), CDDS_POSTPAINT);
    EXPECT_EQ(subItems, (std::vector<int> { 0, 1, 2 }));
    // Cell stages carry the extra CDDS_SUBITEM bit and so are not counted as items.
    int items = static_cast<int>(std::count(stages.begin(), stages.end(), CDDS_ITEMPREPAINT));
    EXPECT_EQ(items,
        static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0))
            + 1); // whole rows and the cut one

    // The call overwrites the fields that served as input, so the second row needs a freshly
    // filled rectangle.
    RECT cell { LVIR_BOUNDS, 2, 0, 0 };
    SendMessage(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    HDC dc = GetDC(lv);
    EXPECT_EQ(GetPixel(dc, cell.left + 2, cell.top + 2), RGB(255, 0, 0));
    RECT other { LVIR_BOUNDS, 2, 0, 0 };
    SendMessage(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&other));
    // Row 1 kept the default drawing, which shows that the red of row 0 does not spill into later
    // rows.
    EXPECT_EQ(GetPixel(dc, other.left + 2, other.top + 2), GetSysColor(COLOR_WINDOW));
    ReleaseDC(lv, dc);
}

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpace)
{
    SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    RECT icon { LVIR_ICON, 0, 0, 0 };
    RECT label { LVIR_LABEL, 0, 0, 0 };
    SendMessage(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    SendMessage(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon));
    LVHITTESTINFO hit {};
    // The height comes from the label rectangle, so the point stays in row 1 whatever the font.
    // The hit test then confirms that x = 10 is on the check box before it is clicked.
    hit.pt = POINT { 2 + 8, (label.top + label.bottom) / 2 };
    ASSERT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
    PostClick(lv, hit.pt);
    glimmora::test::DispatchQueued();
    // State image 1 is the empty box and 2 the ticked one. The index is stored from bit 12
    // upwards, so 2 appears as 0x2000.
    EXPECT_EQ(ItemState(lv, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(SelectedCount(lv), 0); // a check is no selection
    // Space acts on the focused item, so item 1 is given the focus explicitly; the key then takes
    // its box from image 2 back to 1.
    SetState(lv, 1, LVIS_FOCUSED, LVIS_FOCUSED);
    PostKeyWith(lv, VK_SPACE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(ListViewTest, HitTestsFindTheCellsTheirRectanglesName)
{
    SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Just the rows that show in full are tried, because the centre of a row further down may lie
    // outside the window.
    int page = static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    for (int i = 0; i < page; ++i) {
        for (int sub = 0; sub < 3; ++sub) {
            RECT r { LVIR_BOUNDS, sub, 0, 0 };
            // For sub-item 0, LVIR_BOUNDS covers the whole row, 0 to 300. Its centre at 150 would
            // fall in column 1, so the label part is asked for instead.
            if (sub == 0)
                r.left = LVIR_LABEL;
            ASSERT_TRUE(SendMessage(
                lv, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
            LVHITTESTINFO hit {};
            hit.pt = POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
            EXPECT_EQ(SendMessage(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
            EXPECT_EQ(hit.iSubItem, sub);
            EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
        }
    }
    LVHITTESTINFO above {};
    above.pt = POINT { 10, 2 }; // on the header
    EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&above)), -1);
    EXPECT_TRUE(above.flags & LVHT_ABOVE);
    LVHITTESTINFO past {};
    // The columns end at 300, so even with full-row select this point belongs to no item.
    past.pt = POINT { 350, 40 }; // right of the last column
    EXPECT_EQ(SendMessage(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&past)), -1);

    // Scrolling moves the rectangles with the rows.
    SendMessage(lv, LVM_SCROLL, 0, 5 * 100);
    int top = static_cast<int>(SendMessage(lv, LVM_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    RECT r { LVIR_BOUNDS, 0, 0, 0 };
    SendMessage(lv, LVM_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&r));
    RECT headerRect;
    GetWindowRect(reinterpret_cast<HWND>(SendMessage(lv, LVM_GETHEADER, 0, 0)), &headerRect);
    // The first visible row begins where the header ends. The header rectangle is in screen
    // coordinates, so its height is taken and not its bottom edge.
    EXPECT_EQ(r.top, headerRect.bottom - headerRect.top);
    SendMessage(lv, LVM_ENSUREVISIBLE, 0, FALSE);
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
}

// A 16 x 16 image list of one solid image.
HIMAGELIST SolidImages(COLORREF colour)
{
    // The caller owns the returned list and must destroy it or hand it to a control that will.
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT r { 0, 0, 16, 16 };
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
    // The bitmap has to leave the device context before the image list can read it and before it
    // can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The image list copies the pixels, so the bitmap can be deleted straight afterwards.
    ImageList_Add(il, bmp, nullptr);
    DeleteObject(bmp);
    return il;
}

TEST_F(ListViewTest, SmallImagesAreDrawnAndOwnedUnlessShared)
{
    HIMAGELIST owned = SolidImages(RGB(0, 128, 0));
    // The message returns the list that was set before, and 0 means there was none.
    EXPECT_EQ(SendMessage(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(owned)), 0);
    EXPECT_EQ(
        reinterpret_cast<HIMAGELIST>(SendMessage(lv, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), owned);
    UpdateWindow(lv);
    RECT icon { LVIR_ICON, 0, 0, 0 };
    ASSERT_TRUE(SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
    EXPECT_EQ(icon.right - icon.left, 16);
    HDC dc = GetDC(lv);
    EXPECT_EQ(GetPixel(dc, icon.left + 8, icon.top + 8), RGB(0, 128, 0));
    ReleaseDC(lv, dc);

    HWND shared = host.Create(WC_LISTVIEW, LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0, 100, 100, 102);
    HIMAGELIST kept = SolidImages(RGB(1, 2, 3));
    // With LVS_SHAREIMAGELISTS the control must leave the images alone when it goes. The test can
    // therefore still count them after DestroyWindow and has to destroy them itself.
    SendMessage(shared, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(kept));
    SendMessage(shared, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(kept));
    DestroyWindow(shared);
    EXPECT_EQ(ImageList_GetImageCount(kept), 1);
    EXPECT_TRUE(ImageList_Destroy(kept));

    // One handle in two slots must still be destroyed once, not once for each slot.
    SendMessage(
        lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(owned)); // in two slots
    DestroyWindow(lv);
    EXPECT_FALSE(ImageList_Destroy(owned)); // gone with the list, once
}

TEST_F(ListViewTest, DraggingAnItemIsAnnouncedInsteadOfAClick)
{
    std::vector<UINT> codes;
    int dragged = -1;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        codes.push_back(h->code);
        if (h->code == LVN_BEGINDRAG)
            dragged = reinterpret_cast<NMLISTVIEW*>(h)->iItem;
        return std::nullopt;
    };
    POINT at = ItemCentre(lv, 4);
    // All four messages are queued before any is dispatched, so the moves and the release are
    // already waiting when the button-down is handled.
    PostMessage(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 2, at.y + 1)); // within the slop
    PostMessage(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 30, at.y + 40));
    PostMessage(lv, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 30, at.y + 40));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(dragged, 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LVN_BEGINDRAG), 1);
    // The release that ends a drag must not also count as a click.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), NM_CLICK), 0);
    EXPECT_EQ(ItemState(lv, 4), LVIS_SELECTED | LVIS_FOCUSED); // what is dragged is selected
}

TEST_F(ListViewTest, FindsItemsByLabelParamAndTyping)
{
    LVFINDINFO find {};
    find.flags = LVFI_STRING;
    // The capitals show that labels are compared without regard to case.
    find.psz = "ITEM 12";
    EXPECT_EQ(
        SendMessage(lv, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
        12);
    EXPECT_EQ(
        SendMessage(lv, LVM_FINDITEM, 12, reinterpret_cast<LPARAM>(&find)), -1); // after the start
    find.flags |= LVFI_WRAP;
    // The wrapped search goes through 13 to 19, then from 0 up to the starting item itself.
    EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 12, reinterpret_cast<LPARAM>(&find)), 12);
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = "item 1";
    // The search begins after item 1, whose label would match in full, so the next label with this
    // prefix is item 10.
    EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 1, reinterpret_cast<LPARAM>(&find)), 10);
    find.flags = LVFI_PARAM;
    find.lParam = 1017;
    EXPECT_EQ(
        SendMessage(lv, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
        17);
    EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 40, reinterpret_cast<LPARAM>(&find)), -1);
    EXPECT_EQ(SendMessage(lv, LVM_FINDITEM, 0, 0), -1);

    // Typing a name selects the first item whose label starts with it.
    AddRow(lv, 20, { "harbour" });
    AddRow(lv, 21, { "hill" });
    PostClick(lv, ItemCentre(lv, 0));
    glimmora::test::DispatchQueued();
    glimmora::automation::Type(lv, "hi");
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemState(lv, 21), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SelectedCount(lv), 1);
}

TEST_F(ListViewTest, ColumnOrderMovesTheCells)
{
    // The array lists columns from left to right. Kind takes 0 to 100, Name 100 to 220 and Size
    // 220 to 300.
    int order[] = { 2, 0, 1 };
    ASSERT_TRUE(SendMessage(lv, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    int back[3] {};
    ASSERT_TRUE(SendMessage(lv, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>(order, order + 3));
    RECT kind { LVIR_BOUNDS, 2, 0, 0 }, name { LVIR_LABEL, 0, 0, 0 }, size { LVIR_BOUNDS, 1, 0, 0 };
    SendMessage(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&kind));
    SendMessage(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&name));
    SendMessage(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&size));
    EXPECT_EQ(kind.left, 0);
    // The label may start a little inside its column, so the check allows a gap after the Kind
    // cell.
    EXPECT_GE(name.left, kind.right);
    EXPECT_GE(size.left, name.right);
    LVHITTESTINFO hit {};
    hit.pt = POINT { 10, (kind.top + kind.bottom) / 2 };
    SendMessage(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // The hit test reports the column's own number, 2, not its place on screen, which is 0.
    EXPECT_EQ(hit.iSubItem, 2);
}

TEST_F(ListViewTest, AutomationReachesTheListThroughMessages)
{
    using namespace glimmora::automation;
    // The list is looked up by class under the host window, as code without the handle would have
    // to do it.
    HWND found = FindWindowByClass(WC_LISTVIEW, host.hwnd);
    ASSERT_EQ(found, lv);
    EXPECT_EQ(WindowClassName(found), "SysListView32");
    EXPECT_EQ(ItemText(found, 7, 2), "odd");
    ASSERT_TRUE(SetState(found, 7, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(SendMessage(found, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 7);
    POINT at = ItemCentre(found, 4);
    ASSERT_TRUE(ClickAt(found, at.x, at.y));
    glimmora::test::DispatchQueued();
    // A plain click replaces the selection, so item 7, selected above through a message, is
    // dropped.
    EXPECT_EQ(SelectedCount(found), 1);
    EXPECT_EQ(ItemState(found, 4), LVIS_SELECTED | LVIS_FOCUSED);
}

} // namespace
