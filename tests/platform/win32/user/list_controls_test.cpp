// tests/platform/win32/user/list_controls_test.cpp
//
// List boxes, combo boxes and scroll bars: the item messages and their errors, selection
// by keys and mouse in each selection mode with LBN_* notices only for a person's changes,
// scrolling, several columns, owner drawing, the drop-down list and the edit of a combo box, and
// the scroll bar control's messages to its parent.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Drives real controls under a visible parent window, by sent messages and by simulated keys and
// clicks, then compares what they answer with the notices the parent received. Make creates the
// control and empties the shared message log, so Notices starts from a clean record, and a test
// clears the log again where it wants a narrower window. Simulated input is followed by
// DispatchQueued before its effects are read. Tests that play the owner put a handler into the
// parent's behaviour, which must be there before the messages it is to answer.
constexpr int kId = 7;

// GoogleTest builds a new fixture for each test, so a handler set in one test does not carry into
// the next. The message log is reached through a static Get and does outlast the fixture, which is
// why SetUp clears it first.
class ListControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Get().Clear();
        m_parent = CreateTestWindow("ListTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
            50, 50, 400, 300, nullptr, 0, &m_behaviour);
    }
    void TearDown() override { DestroyWindow(m_parent); }
    // Creates a control 150 pixels wide in the parent, with the given height. Messages sent during
    // creation, such as WM_MEASUREITEM, reach the parent's handler inside this call, so a test
    // that answers them must set the handler before calling Make.
    HWND Make(const char* cls, DWORD style, int height = 100)
    {
        // For a WS_CHILD window the menu argument holds the control's identifier, hence the cast
        // of kId to HMENU.
        HWND control = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 150,
            height, m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
        // The queue is emptied before the log is cleared. The other way round, messages still
        // waiting from creation would be logged later and counted as results of the test.
        glimmora::test::DispatchQueued();
        MessageLog::Get().Clear();
        return control;
    }
    // List boxes and combo boxes use different message numbers for adding a string, so the caller
    // has to say which kind it has. In a sorted list the order given here is not the order of the
    // indexes.
    void Add(HWND list, std::initializer_list<const char*> items, bool combo = false)
    {
        for (const char* item : items)
            SendMessage(
                list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // The notification codes the parent got from the control, in order.
    std::vector<int> Notices(HWND control)
    {
        // WM_COMMAND carries the control's handle in lParam and the notice in the high word of
        // wParam. Filtering is by handle because controls made by Make share one identifier.
        // Reading does not empty the log, so codes add up until the next Clear.
        std::vector<int> codes;
        for (const auto& m : MessageLog::Get().Only({ WM_COMMAND }, m_parent))
            if (reinterpret_cast<HWND>(m.lParam) == control)
                codes.push_back(HIWORD(m.wParam));
        return codes;
    }
    // Asks the list for the item's rectangle, clicks its centre and runs the queue so that the
    // result can be read at once. The centre must be in sight. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void ClickItem(HWND list, int index)
    {
        RECT r {};
        ASSERT_EQ(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&r)),
            LB_OKAY);
        automation::ClickAt(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        glimmora::test::DispatchQueued();
    }
    // The parent window is given this object's address, so a handler put in later takes effect on
    // the live window. It must outlive the window, which holds because TearDown destroys the
    // parent before the fixture's members go.
    TestWindow m_behaviour;
    HWND m_parent = nullptr;
};

TEST_F(ListControlsTest, MultiColumnBoxFlowsDownEachColumnAndShowsTheWholePage)
{
    // Two rows of 20 pixels in a 150-pixel box (148 inside the border): columns of 30 pixels.
    HWND list
        = Make("ListBox", LBS_NOTIFY | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | WS_BORDER, 42);
    SendMessage(list, LB_SETITEMHEIGHT, 0, 20);
    SendMessage(list, LB_SETCOLUMNWIDTH, 30, 0);
    Add(list, { "a", "b", "c", "d", "e", "f", "g", "h" });
    struct Place {
        int index, column, row;
    };
    // With two rows, item n is in column n / 2 and row n % 2. Item 7 is in column 3, row 1, so its
    // left is 1 + 30 * 3 = 91 and its top 1 + 20 = 21; the extra 1 is the border.
    for (const Place& p :
        { Place { 0, 0, 0 }, Place { 1, 0, 1 }, Place { 2, 1, 0 }, Place { 7, 3, 1 } }) {
        RECT r {};
        ASSERT_EQ(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(p.index),
                      reinterpret_cast<LPARAM>(&r)),
            LB_OKAY);
        EXPECT_EQ(r.left, 1 + 30 * p.column) << p.index;
        EXPECT_EQ(r.right - r.left, 30) << p.index;
        EXPECT_EQ(r.top, 1 + 20 * p.row) << p.index;
    }
    // Selecting the last item keeps the first column in sight: all eight fit.
    SendMessage(list, LB_SETCURSEL, 7, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    // A click finds the item by column and row.
    ClickItem(list, 5);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
    // Exactly one LBN_SELCHANGE is expected although the selection changed twice: LB_SETCURSEL
    // came from the program and gives no notice. Counting one code leaves room for other notices
    // the click may bring.
    const std::vector<int> notices = Notices(list);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), LBN_SELCHANGE), 1);
}

TEST_F(ListControlsTest, ListBoxItemsSortFindAndRefuseBadIndexes)
{
    HWND list = Make("ListBox", LBS_NOTIFY | LBS_SORT | WS_BORDER);
    Add(list, { "pear", "Apple", "fig", "banana" });
    EXPECT_EQ(automation::ListItems(list),
        (std::vector<std::string> { "Apple", "banana", "fig", "pear" }));
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("cherry")), 1)
        << "an insert goes where it is told, sorted or not";
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // The refused insert at 99 added nothing. The order is now Apple, cherry, banana, fig, pear,
    // and the indexes below rest on it: 4 is the last valid one.
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);

    // The known content shows that a refused LB_GETTEXT leaves the caller's buffer alone, both one
    // past the end and at -1.
    char text[32] = "untouched";
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_EQ(
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)),
        LB_ERR);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_STREQ(text, "banana");

    // One search: it starts at the item following "after" and goes round the end of the list, so
    // -1 starts at the top. From 3, "app" tries pear at 4, then wraps and finds Apple at 0.
    struct Find {
        UINT message;
        int after;
        const char* text;
        LRESULT expected;
    };
    const Find kFinds[] = {
        { LB_FINDSTRING, -1, "B", 2 }, // prefix, any case
        { LB_FINDSTRING, 2, "", 3 }, // the empty prefix matches the next one
        { LB_FINDSTRING, 3, "app", 0 }, // wraps round
        { LB_FINDSTRING, -1, "kiwi", LB_ERR },
        { LB_FINDSTRINGEXACT, -1, "FIG", 3 },
        { LB_FINDSTRINGEXACT, -1, "fi", LB_ERR },
    };
    for (const Find& f : kFinds)
        EXPECT_EQ(SendMessage(list, f.message, static_cast<WPARAM>(f.after),
                      reinterpret_cast<LPARAM>(f.text)),
            f.expected)
            << f.text;

    // The data and the selection are both put on fig at index 3, so that deleting cherry at 1 can
    // show them moving together to index 2.
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 3, 1234), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), 1234);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 3, 0), 3);
    // LB_DELETESTRING returns how many items are left, here 4. That makes 4 an invalid index for
    // the second delete below.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 1, 0), 4);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "the selection moves with its item";
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 1234);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 4, 0), LB_ERR);
    // Index -1 clears the selection and returns LB_ERR even though it worked, so only the
    // LB_GETCURSEL that follows tells success from failure.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR) << "single selection";
    EXPECT_TRUE(Notices(list).empty()) << "messages never notify";
}

TEST_F(ListControlsTest, SingleSelectionFollowsKeysAndClicksAndNotifies)
{
    HWND list = Make("ListBox", LBS_NOTIFY | WS_BORDER);
    Add(list, { "alpha", "beta", "gamma", "delta", "gala" });
    SetFocus(list);
    struct Step {
        UINT key;
        int selected;
    };
    // Nothing is selected at first, yet Down gives 1, because the step counts from item 0. A
    // letter looks for the next item beginning with it: from alpha, G finds gamma at 2, then gala
    // at 4. Each of the seven steps changes the selection, which gives the seven notices counted
    // below.
    const Step kSteps[] = { { VK_DOWN, 1 }, { VK_END, 4 }, { VK_UP, 3 }, { VK_HOME, 0 }, { 'G', 2 },
        { 'G', 4 }, { VK_UP, 3 } };
    for (const Step& s : kSteps) {
        automation::PressKeys(list, 0, s.key);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), s.selected) << s.key;
    }
    auto notices = Notices(list);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), LBN_SELCHANGE), 7);
    MessageLog::Get().Clear();
    ClickItem(list, 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Notices(list), std::vector<int> { LBN_SELCHANGE });
    // The log is not cleared between the two clicks, so the single entry still there is the first
    // click's.
    ClickItem(list, 1);
    EXPECT_EQ(Notices(list), std::vector<int> { LBN_SELCHANGE }) << "no change, no notice";
    automation::DoubleClick(list);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Notices(list).back(), LBN_DBLCLK);
    // The row height is not fixed by this test, so the expected item is asked for by point; (75,
    // 50) is the middle of the size given to Make. The low word of the answer is the item, and the
    // high word says whether the point was outside.
    const int under = LOWORD(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(75, 50)));
    EXPECT_EQ(automation::SelectedItems(list), std::vector<int> { under })
        << "the double click's item";
}

TEST_F(ListControlsTest, ExtendedAndMultipleSelection)
{
    HWND extended = Make("ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER);
    Add(extended, { "0", "1", "2", "3", "4", "5" });
    SetFocus(extended);
    // The plain click sets the anchor at 1, and each Shift+Down stretches the range from there,
    // ending at 3.
    ClickItem(extended, 1);
    automation::PressKeys(extended, MOD_SHIFT, VK_DOWN);
    automation::PressKeys(extended, MOD_SHIFT, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::SelectedItems(extended), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(SendMessage(extended, LB_GETSELCOUNT, 0, 0), 3);
    automation::PressKeys(extended, MOD_CONTROL, VK_DOWN); // moves the focus only
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(extended, LB_GETCARETINDEX, 0, 0), 4);
    EXPECT_EQ(automation::SelectedItems(extended), (std::vector<int> { 1, 2, 3 }));
    // The focus was left on 4 by the Ctrl step, so a plain Down goes to 5 and replaces the whole
    // range with that one item.
    automation::PressKeys(extended, 0, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::SelectedItems(extended), std::vector<int> { 5 });
    // The 4 passed with LB_GETSELITEMS is the room in this array; the return value is the number
    // of indexes written.
    int items[4] {};
    EXPECT_EQ(SendMessage(extended, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 1);
    EXPECT_EQ(items[0], 5);
    EXPECT_EQ(SendMessage(extended, LB_SETCURSEL, 1, 0), LB_ERR)
        << "multi-selection lists refuse it";

    HWND multiple = Make("ListBox", LBS_MULTIPLESEL | WS_BORDER);
    Add(multiple, { "a", "b", "c" });
    SetFocus(multiple);
    ClickItem(multiple, 0);
    ClickItem(multiple, 2);
    EXPECT_EQ(automation::SelectedItems(multiple), (std::vector<int> { 0, 2 }));
    // Item 0 goes off and keeps the focus, so Down reaches 1 and Space turns it on, giving 1 and
    // 2.
    ClickItem(multiple, 0); // toggles off
    automation::PressKeys(multiple, 0, VK_DOWN); // moves the focus only
    automation::PressKeys(multiple, 0, VK_SPACE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::SelectedItems(multiple), (std::vector<int> { 1, 2 }));
    // Index -1 stands for all items, which is why the count becomes 3.
    EXPECT_EQ(SendMessage(multiple, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessage(multiple, LB_GETSELCOUNT, 0, 0), 3);
}

TEST_F(ListControlsTest, ALongListScrollsToKeepTheFocusInView)
{
    HWND list = Make("ListBox", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 80);
    // The string is a temporary that lives only until the end of this statement. That is long
    // enough because SendMessage returns after the list has handled it; a posted message would be
    // left with a dead pointer.
    for (int i = 0; i < 30; ++i)
        SendMessage(list, LB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
    SetFocus(list);
    const int height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    // The border takes 2 of the 80 pixels, and the division drops a partly visible row. With rows
    // of 13 pixels, 6 would fit and End would leave item 24 on top.
    const int visible = (80 - 2) / height;
    automation::PressKeys(list, 0, VK_END);
    glimmora::test::DispatchQueued();
    const int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_EQ(top, 30 - visible);
    // The bar's upper arrow scrolls one line back.
    RECT client {};
    GetClientRect(list, &client);
    automation::ClickAt(list, client.right - 5, 5);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), top - 1);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    // Items under the bar are not hit by a click on it.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 29);
}

TEST_F(ListControlsTest, OwnerDrawnListsAskTheParentToMeasureAndDraw)
{
    std::vector<std::pair<UINT, ULONG_PTR>> drawn;
    // Set before Make, because a fixed-height owner-drawn list asks for its row height once, while
    // it is being created.
    m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
            return TRUE;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_LISTBOX));
            EXPECT_EQ(dis->rcItem.bottom - dis->rcItem.top, 20);
            drawn.emplace_back(dis->itemID, dis->itemData);
            return TRUE;
        }
        return std::nullopt;
    };
    // The border leaves 60 pixels, exactly three rows of the height the parent answered.
    HWND list = Make("ListBox", LBS_OWNERDRAWFIXED | WS_BORDER, 62);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 20);
    for (LPARAM data : { 11, 22, 33, 44 })
        SendMessage(list, LB_ADDSTRING, 0, data); // no strings: the item data
    // Without LBS_HASSTRINGS the list keeps no text, so LB_GETTEXT copies the item's data instead
    // and returns its size. The buffer must hold a ULONG_PTR.
    char text[16];
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)),
        static_cast<LRESULT>(sizeof(ULONG_PTR)));
    UpdateWindow(list);
    glimmora::test::DispatchQueued();
    // Three items fit in 60 pixels; the fourth is not drawn.
    EXPECT_EQ(drawn, (std::vector<std::pair<UINT, ULONG_PTR>> { { 0, 11 }, { 1, 22 }, { 2, 33 } }));
}

TEST_F(ListControlsTest, VariableRowsTakeTheHeightTheirOwnerGives)
{
    // Each item is measured as it comes: its data is its height.
    std::vector<UINT> measured;
    m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_MEASUREITEM)
            return std::nullopt;
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // A request without item data is answered but not recorded, so the list of measured items
        // holds only real ones.
        if (mis->itemData) {
            measured.push_back(mis->itemID);
            mis->itemHeight = static_cast<UINT>(mis->itemData);
        }
        return TRUE;
    };
    HWND list = Make("ListBox",
        LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
        100);
    for (LPARAM height : { 30, 50, 400, 20 })
        SendMessage(list, LB_ADDSTRING, 0, height);
    // The new item is measured at the index it takes, which is the second 1 in the expected order.
    // Later items move down without being measured again.
    SendMessage(list, LB_INSERTSTRING, 1, 10);
    EXPECT_EQ(measured, (std::vector<UINT> { 0, 1, 2, 3, 1 }));
    // Rows 30, 10, 50, 255 (at most), 20 high, one under the other.
    struct Row {
        int top, height;
    };
    // The fourth row asked for 400 and is held at 255, so the last one starts at 90 + 255 = 345.
    const Row rows[] = { { 0, 30 }, { 30, 10 }, { 40, 50 }, { 90, 255 }, { 345, 20 } };
    for (int i = 0; i < 5; ++i) {
        RECT r {};
        ASSERT_EQ(SendMessage(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)), LB_OKAY);
        EXPECT_EQ(r.top, rows[i].top) << i;
        EXPECT_EQ(r.bottom - r.top, rows[i].height) << i;
        EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, i, 0), rows[i].height) << i;
    }
    // A click hits the row under it; Shift extends by rows.
    ClickItem(list, 2);
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 1);
    // The focus moving down brings its row into sight by the rows' own heights.
    automation::PressKeys(list, 0, VK_END);
    glimmora::test::DispatchQueued();
    // Row 3 and row 4 together need 255 + 20 pixels and the box has 100, so row 4 must itself be
    // the top to be seen whole.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 4);
    automation::PressKeys(list, MOD_SHIFT, VK_UP);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
    // One row's height changes alone.
    EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(44, 0)), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 44);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 1, 0), 10);
    EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 9, MAKELPARAM(44, 0)), LB_ERR);
    // The limit is the same 255, but here a larger height is refused, while one given in answer to
    // WM_MEASUREITEM is cut down.
    EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0)), LB_ERR);
}

TEST_F(ListControlsTest, MultiColumnListsRunDownColumnsAndScrollSideways)
{
    // 150 x 100 with a 17-pixel bar along the bottom: 3 rows of 25, 3 columns of 50 in sight.
    HWND list = Make("ListBox",
        LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_EXTENDEDSEL
            | WS_HSCROLL);
    ASSERT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, 25), LB_OKAY);
    SendMessage(list, LB_SETCOLUMNWIDTH, 50, 0);
    for (LPARAM data = 1; data <= 20; ++data)
        SendMessage(list, LB_ADDSTRING, 0, data);
    const int rows = (100 - GetSystemMetrics(SM_CYHSCROLL)) / 25;
    ASSERT_EQ(rows, 3);
    auto rectOf = [&](int index) {
        RECT r {};
        EXPECT_EQ(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&r)),
            LB_OKAY);
        return r;
    };
    EXPECT_EQ(rectOf(1).top, 25);
    EXPECT_EQ(rectOf(rows).left, 50) << "the fourth item heads the second column";
    EXPECT_EQ(rectOf(rows).top, 0);
    // Column 60 / 50 = 1 and row 30 / 25 = 1 give item 1 * 3 + 1 = 4. At y = 80 the point is past
    // the three rows, which end at 75, but still above the bar.
    EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(60, 30)), MAKELRESULT(4, 0));
    EXPECT_EQ(HIWORD(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(60, 80))), 1)
        << "below the last row";

    // WM_HSCROLL moves a column at a time; the top stays the head of a column.
    SendMessage(list, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), rows);
    EXPECT_EQ(rectOf(0).left, -50);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 19, 0), LB_OKAY);
    // Rounded up, 20 items in rows of 3 make 7 columns. Three are in sight, so the furthest top is
    // (7 - 3) * 3 = 12, although 19 was asked for.
    const int columns = (20 + rows - 1) / rows;
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), (columns - 3) * rows)
        << "the last column stays at the right edge";
    SendMessage(list, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);

    // Left and right go a column across; a click takes the key flags it carries.
    SetFocus(list);
    ClickItem(list, 1);
    automation::PressKeys(list, 0, VK_RIGHT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::SelectedItems(list), std::vector<int> { 1 + rows });
    RECT r = rectOf(2 + 2 * rows);
    // No Shift key is pressed; the flag travels only in wParam. The range runs from the anchor at
    // 4 to item 8, which is five items, or rows + 2.
    PostMessage(list, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(r.left + 5, r.top + 5));
    PostMessage(list, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(r.left + 5, r.top + 5));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(static_cast<int>(automation::SelectedItems(list).size()), rows + 2);
    automation::PressKeys(list, 0, VK_END);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 19);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0) << "the last column came into sight";

    // The bar's right arrow scrolls as WM_HSCROLL, ended by SB_ENDSCROLL.
    SendMessage(list, WM_HSCROLL, SB_LEFT, 0);
    RECT client {};
    GetClientRect(list, &client);
    automation::ClickAt(list, client.right - 5, client.bottom - 5);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), rows);
}

TEST_F(ListControlsTest, ItemsWithDataThatGoAreToldToTheOwner)
{
    std::vector<std::pair<UINT, ULONG_PTR>> deleted;
    m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_DELETEITEM)
            return std::nullopt;
        auto* dis = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(dis->CtlID, static_cast<UINT>(kId));
        deleted.emplace_back(dis->itemID, dis->itemData);
        return TRUE;
    };
    HWND list = Make("ListBox", LBS_OWNERDRAWFIXED | WS_BORDER);
    for (LPARAM data : { 11, 0, 33, 44 })
        SendMessage(list, LB_ADDSTRING, 0, data);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 7, 0), LB_ERR);
    EXPECT_EQ(deleted, (std::vector<std::pair<UINT, ULONG_PTR>> { { 2, 33 } }));
    // After the delete the items are 11, 0 and 44, so 44 is reported at index 2 and the item at
    // index 1 is passed over.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(
        deleted, (std::vector<std::pair<UINT, ULONG_PTR>> { { 2, 33 }, { 0, 11 }, { 2, 44 } }))
        << "an item without data is not told of";
    SendMessage(list, LB_ADDSTRING, 0, 55);
    // Destroyed here rather than in TearDown, so that the last notice arrives while the vector the
    // handler writes to still exists.
    DestroyWindow(list);
    EXPECT_EQ(deleted.back(), (std::pair<UINT, ULONG_PTR> { 0, 55 })) << "nor lost at the end";
}

TEST_F(ListControlsTest, DropDownListComboSelectsByKeysAndItsPopupList)
{
    HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 120);
    Add(combo, { "Small", "Medium", "Large" }, true);
    RECT r {};
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 40) << "the field is one line; the list has the rest";
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(automation::WindowText(combo), "Medium")
        << "a drop-down list's text is its selection";
    char text[16];
    EXPECT_TRUE(Notices(combo).empty());

    SetFocus(combo);
    // Cleared after SetFocus, so that a focus notice cannot mix with the one the key brings.
    MessageLog::Get().Clear();
    automation::PressKeys(combo, 0, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Notices(combo), std::vector<int> { CBN_SELCHANGE });

    MessageLog::Get().Clear();
    automation::PressKeys(combo, MOD_ALT, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info {};
    // GetComboBoxInfo needs the structure's size filled in before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_EQ(info.hwndCombo, combo);
    EXPECT_EQ(info.hwndItem, nullptr) << "a drop-down list has no edit";
    HWND popup = info.hwndList;
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT dropped {};
    GetWindowRect(popup, &dropped);
    EXPECT_EQ(dropped.top, r.top + (r.bottom - r.top)) << "below the field";
    // The drop-down is itself a list box, so the same helper works on it. The click both selects
    // and closes, and the notices expected below run from the opening by Alt+Down to that close.
    ClickItem(popup, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(Notices(combo),
        (std::vector<int> { CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP }));

    MessageLog::Get().Clear();
    EXPECT_TRUE(automation::Select(combo, 2));
    EXPECT_EQ(automation::SelectedItems(combo), std::vector<int> { 2 });
    EXPECT_EQ(
        automation::ListItems(combo), (std::vector<std::string> { "Small", "Medium", "Large" }));
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), CB_ERR);
    DestroyWindow(combo);
    EXPECT_FALSE(IsWindow(popup)) << "the list goes with its combo box";
}

TEST_F(ListControlsTest, DropDownComboHasAnEditThatNotifiesAsTheCombo)
{
    HWND combo = Make("ComboBox", CBS_DROPDOWN, 120);
    Add(combo, { "Paris", "Prague" }, true);
    SetFocus(combo);
    // The edit is a child of the combo box with identifier 1001. Focus given to the combo box is
    // passed on to it.
    HWND edit = GetDlgItem(combo, 1001);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    MessageLog::Get().Clear();
    automation::TypeToFocus(combo, "Ro");
    glimmora::test::DispatchQueued();
    char text[16];
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Ro");
    // Each typed character brings its own pair, update before change, so two letters give four
    // notices.
    EXPECT_EQ(Notices(combo),
        (std::vector<int> { CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE }));
    EXPECT_EQ(SendMessage(
                  combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pra")),
        1);
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Prague");
    automation::PressKeys(combo, 0, VK_UP); // arrows in the edit step through the list
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Paris");
}

TEST_F(ListControlsTest, ScrollBarsKeepTheirRangeAndTellTheParent)
{
    HWND bar = Make("ScrollBar", SBS_VERT, 120);
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 95, 0 };
    // The highest position is nMax - nPage + 1 = 100 - 10 + 1 = 91, so the 95 asked for is cut to
    // 91. SetScrollInfo returns the new position, whereas SetScrollPos below returns the one
    // before.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 91)
        << "the position stops where the last page begins";
    SCROLLINFO got { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nMax, 100);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 91);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 5, TRUE), 91);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);

    std::vector<std::pair<int, HWND>> told;
    m_behaviour.handler
        = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // For a scroll bar control lParam is its handle. The handler only records and never sets a
        // position, which lets the test see that the click alone leaves the bar at 5.
        if (msg == WM_VSCROLL)
            told.emplace_back(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return std::nullopt;
    };
    automation::ClickAt(bar, 5, 115); // the lower arrow
    glimmora::test::DispatchQueued();
    EXPECT_EQ(
        told, (std::vector<std::pair<int, HWND>> { { SB_LINEDOWN, bar }, { SB_ENDSCROLL, bar } }));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5) << "the parent moves the bar, not the click";

    // A window's own bars start at 0 to 100.
    int low = -1;
    int high = -1;
    ASSERT_TRUE(GetScrollRange(m_parent, SB_VERT, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_TRUE(SetScrollRange(m_parent, SB_HORZ, 10, 20, FALSE));
    // The returned 10 is the old position, raised from 0 when the range became 10 to 20. With no
    // page set, the 50 is cut to the maximum, 20.
    EXPECT_EQ(SetScrollPos(m_parent, SB_HORZ, 50, FALSE), 10);
    EXPECT_EQ(GetScrollPos(m_parent, SB_HORZ), 20);
}

} // namespace
