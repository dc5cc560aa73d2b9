// tests/mosaic/edit_list_view_test.cpp
//
// The in-place editing list: its two columns, the edit box over the selected row's data cell,
// typed text kept in the old row when the arrow keys move the selection, the box leaving and
// coming back round a column drag, the grey "<multiple values>", changes reported to the
// parent, and the popup choice list with Return, Escape, a double click and focus loss.
#include "mosaic/edit_list_view.h"

#include "core/registered_messages.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace automation = glimmora::automation;

namespace {

// The list's parent: it records the WM_COMMANDs the list sends it.
class HostWnd : public CWnd {
public:
    // Each WM_COMMAND is recorded before the base class handles it, so an entry is kept whatever
    // the base does with the message, and the message still takes its normal path.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For a control's notification the low word of wParam is the control id, the high word the
        // notification code, and lParam the window that sent it.
        if (message == WM_COMMAND)
            commands.push_back({ LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam) });
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Command {
        UINT id;
        UINT code;
        HWND from;
    };
    std::vector<Command> commands;
};

// Each test gets a real host window and a list with four filled rows, but no edit box: that
// appears with the first ShowEditor(TRUE). Tests name rows by index, so row 2 is the one with the
// multiple-values text and row 3 the empty one.
class EditListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "fields",
            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420, 260, nullptr, nullptr));
        // The rectangle is 400 wide and 200 high; the column widths expected below (99 and 299)
        // follow from that 400, so changing it breaks them.
        const RECT place = { 10, 10, 410, 210 };
        ASSERT_TRUE(
            list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                place, &host, 7));
        const char* rows[][2] = { { "Title", "Lake at dawn" }, { "Place", "Home" },
            { "Author", kMultipleValuesText }, { "Notes", "" } };
        for (int i = 0; i < 4; ++i) {
            list.InsertItem(i, rows[i][0]);
            list.SetItemText(i, 1, rows[i][1]);
        }
    }
    // Destroying the host destroys the child list and its box too. The guard matters because gtest
    // runs TearDown even when an ASSERT in SetUp failed before the host existed. Messages still
    // queued are dispatched next, and the temporary window wrappers are dropped last.
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        glimmora::test::DispatchQueued();
        CWnd::DeleteTempMap();
    }
    // Asks the list anew on each call and gives null while there is no box, so a test can compare
    // the result with nullptr before the editor was ever shown.
    HWND Edit() { return list.GetEditBox() ? list.GetEditBox()->m_hWnd : nullptr; }
    // Starting from -1 searches from the first row; the answer is -1 when no row is selected.
    int Selected() const { return list.GetNextItem(-1, LVNI_SELECTED); }
    RECT RowBounds(int row)
    {
        RECT r {};
        // LVM_GETITEMRECT reads this field as input: it says which part of the row to measure, and
        // the message then overwrites it with the result. It has to be set before the send.
        r.left = LVIR_BOUNDS;
        list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Converted from screen to the list's client coordinates, the same ones RowBounds answers in,
    // so that the two can be compared directly.
    RECT EditPlace()
    {
        RECT r {};
        ::GetWindowRect(Edit(), &r);
        list.ScreenToClient(&r);
        return r;
    }

    HostWnd host;
    CEditListView list;
};

TEST_F(EditListViewTest, ColumnsComeFromTheWidthAndTheBoxLiesOverTheDataCell)
{
    // The window is 400 wide: a quarter less one, three quarters less one.
    int field = 0, data = 0;
    list.GetColumnWidths(field, data);
    EXPECT_EQ(field, 99);
    EXPECT_EQ(data, 299);
    EXPECT_EQ(list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT,
        static_cast<LRESULT>(LVS_EX_FULLROWSELECT));
    EXPECT_EQ(Edit(), nullptr);

    // The fixture selects no row, so opening the editor also has to choose one: row 0, whose data
    // text then fills the box.
    list.ShowEditor(TRUE);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(Edit()), 100);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(automation::WindowText(Edit()), "Lake at dawn");
    EXPECT_EQ(automation::FocusedWindow(), Edit());
    EXPECT_FALSE(::GetWindowLong(Edit(), GWL_STYLE) & ES_READONLY);

    const RECT row = RowBounds(0);
    RECT client {};
    list.GetClientRect(&client);
    const RECT box = EditPlace();
    // The box starts where the first column ends, 99 from the row's left edge, stands out one
    // pixel above and below the row, and runs to the client area's right edge.
    EXPECT_EQ(box.left, row.left + field);
    EXPECT_EQ(box.top, row.top - 1);
    EXPECT_EQ(box.bottom, row.bottom + 1);
    EXPECT_EQ(box.right, client.right);

    // The style is the one it was made with.
    list.ShowEditor(FALSE);
    EXPECT_FALSE(::GetWindowLong(Edit(), GWL_STYLE) & ES_READONLY);

    // The list passes the focus on to the box.
    host.SetFocus();
    // The focus was moved to the host first, so finding it in the box afterwards shows that the
    // list handed it over.
    list.SetFocus();
    EXPECT_EQ(automation::FocusedWindow(), Edit());
}

TEST_F(EditListViewTest, ArrowKeysWhileTypingKeepTheTextInTheOldRow)
{
    list.ShowEditor(TRUE);
    // Emptied first so that the typed characters make up the whole text instead of being added to
    // "Lake at dawn".
    automation::SetText(Edit(), "");
    automation::Type(Edit(), "Lake at noon");
    glimmora::test::DispatchQueued();
    // The key goes to the box, which has the focus, not to the list. The text has to be stored in
    // row 0 before the selection changes, since the box is then refilled from row 1.
    automation::PressKey(Edit(), VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(list.GetItemText(0, 1), "Lake at noon") << "stored before the move";
    EXPECT_EQ(automation::WindowText(Edit()), "Home");
    EXPECT_EQ(EditPlace().top, RowBounds(1).top - 1) << "the box follows the row";

    // Typing into the new row, then back up: each row keeps what was typed into it.
    automation::Type(Edit(), " town");
    glimmora::test::DispatchQueued();
    automation::PressKey(Edit(), VK_UP);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(list.GetItemText(1, 1), "Home town");
    EXPECT_EQ(automation::WindowText(Edit()), "Lake at noon");
}

TEST_F(EditListViewTest, ChangesReachTheParentButNotTheListsOwnFilling)
{
    list.ShowEditor(TRUE);
    // Drops whatever was reported while the editor opened, so the empty check below concerns the
    // selection change alone.
    host.commands.clear();
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED); // the list fills the box itself
    glimmora::test::DispatchQueued();
    EXPECT_TRUE(host.commands.empty());
    automation::Type(Edit(), "x");
    glimmora::test::DispatchQueued();
    ASSERT_FALSE(host.commands.empty());
    // The parent sees the list as the sender, with the id 7 it was created with, although the
    // change happened in the box, whose own id is 100.
    EXPECT_EQ(host.commands.back().id, 7u);
    EXPECT_EQ(host.commands.back().code, static_cast<UINT>(EN_CHANGE));
    EXPECT_EQ(host.commands.back().from, list.m_hWnd);
}

TEST_F(EditListViewTest, AColumnDragHidesTheBoxAndPlacesItAtTheNewBoundary)
{
    list.ShowEditor(TRUE);
    automation::SetText(Edit(), "Lake at dusk");
    HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    ASSERT_NE(header, nullptr);

    // The drag is played by hand-made header notifications sent to the list, the header's parent,
    // so no mouse is needed. The test never sets the column width itself: the 150 reaches the list
    // only through this item.
    HDITEM item {};
    item.mask = HDI_WIDTH;
    item.cxy = 150;
    NMHEADER nm {};
    nm.hdr.hwndFrom = header;
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(header));
    nm.hdr.code = HDN_BEGINTRACK;
    nm.iItem = 0;
    nm.pitem = &item;
    list.SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    EXPECT_FALSE(::IsWindowVisible(Edit()));
    EXPECT_EQ(list.GetItemText(0, 1), "Lake at dusk") << "the text went into the cell";
    EXPECT_NE(automation::FocusedWindow(), Edit());

    // The same structure goes out again with only the code changed. The box must come back visible
    // and focused, with its left edge 150 from the row's instead of the earlier 99.
    nm.hdr.code = HDN_ENDTRACK;
    list.SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    EXPECT_TRUE(::IsWindowVisible(Edit()));
    EXPECT_EQ(automation::FocusedWindow(), Edit());
    EXPECT_EQ(EditPlace().left, RowBounds(0).left + 150);
}

// WM_CHECK_EDIT_POS compares the place the row calls for with the place last given to the box, not
// with where the box stands now. Moving the window behind the list's back therefore changes
// nothing; only a change in the row's cell does.
TEST_F(EditListViewTest, TheBoxIsCheckedAgainstItsRowOnceTheListSettled)
{
    list.ShowEditor(TRUE);
    const RECT placed = EditPlace();
    ::MoveWindow(Edit(), 0, 0, 30, 10, FALSE); // as if the control had moved it since
    list.SendMessage(WM_CHECK_EDIT_POS);
    EXPECT_EQ(EditPlace().left, 0) << "the same as last placed: left where it is";
    list.SendMessage(WM_SIZE, 0, MAKELPARAM(400, 200)); // a new place is worked out
    ::MoveWindow(Edit(), 0, 0, 30, 10, FALSE);
    // The box was moved away again after WM_SIZE, so the 0 expected here shows that the check
    // itself did not move it.
    list.SendMessage(WM_CHECK_EDIT_POS);
    EXPECT_EQ(EditPlace().left, 0);
    // The first column grows from 99 to 140, and the 41 between them is how far the box's left
    // edge has to shift from its first place.
    list.SetColumnWidth(0, 140);
    list.SendMessage(WM_CHECK_EDIT_POS);
    EXPECT_EQ(EditPlace().left, placed.left + 41) << "the row's cell moved: the box follows";
}

TEST_F(EditListViewTest, DisablingHidesTheBox)
{
    list.ShowEditor(TRUE);
    list.EnableWindow(FALSE);
    EXPECT_FALSE(::IsWindowVisible(Edit()));
    // IsWindowEnabled looks at the window's own state and not its parent's, so the list has to
    // disable the box along with itself.
    EXPECT_FALSE(::IsWindowEnabled(Edit()));
    list.EnableWindow(TRUE);
    EXPECT_TRUE(::IsWindowVisible(Edit()));
    EXPECT_TRUE(::IsWindowEnabled(Edit()));
}

TEST_F(EditListViewTest, MultipleValuesAreGreyOnlyWithTheFlag)
{
    list.ShowEditor(TRUE);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::WindowText(Edit()), kMultipleValuesText);
    EXPECT_EQ(list.GetEditTextColor(), GetSysColor(COLOR_WINDOWTEXT));
    // The same text in the same row changes colour by the flag alone. Once the text differs, the
    // normal colour is back with the flag still set, so both conditions have to hold for grey.
    list.SetGrayMultipleValues(TRUE);
    EXPECT_EQ(list.GetEditTextColor(), GetSysColor(COLOR_GRAYTEXT));
    automation::SetText(Edit(), "Ann");
    EXPECT_EQ(list.GetEditTextColor(), GetSysColor(COLOR_WINDOWTEXT)) << "typing turns it black";

    // The list's rows: the grey row through custom drawing.
    NMLVCUSTOMDRAW cd {};
    // A list view sends its custom draw notification to its parent. It is sent to the host here,
    // which has no handler of its own, so the framework reflects it to the list, and the list's
    // answer comes back as the result.
    cd.nmcd.hdr.hwndFrom = list.m_hWnd;
    cd.nmcd.hdr.idFrom = 7;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    // This answer asks for a notification per row; without it the control would not send the item
    // stage that the loop below plays.
    EXPECT_EQ(host.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&cd)),
        static_cast<LRESULT>(CDRF_NOTIFYITEMDRAW));
    // The box over row 2 was just given "Ann", so the cell is set to the multiple-values text
    // again before its drawing is tried.
    list.SetItemText(2, 1, kMultipleValuesText);
    for (int row : { 0, 2 }) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        host.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&cd));
        EXPECT_EQ(cd.clrText, GetSysColor(row == 2 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT)) << row;
    }

    // How it looks: the box over the row, the grey row in the list.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // With the box now moved to row 0, row 3 gets the multiple-values text as well, so the picture
    // shows grey rows that the box does not cover.
    list.SetItemText(3, 1, kMultipleValuesText);
    glimmora::test::DispatchQueued();
    ::UpdateWindow(host.m_hWnd);
    // Setting this variable to a path keeps the picture there; otherwise it goes into the test's
    // home folder.
    const char* keep = std::getenv("GLIMMORA_KEEP_EDIT_LIST_PNG");
    const std::string shot = keep ? std::string(keep) : glimmora::test::HomePath("edit_list.png");
    EXPECT_TRUE(automation::SaveWindowPng(host.m_hWnd, shot));
}

// ---- the popup choice list ----------------------------------------------------------------

class InPlaceListBoxTest : public EditListViewTest {
protected:
    // The editor is shown first because the popup is built on the edit box. "Hill" is selected so
    // that Return has a known choice to insert. The handle is returned, not the object, since a
    // test can still ask IsWindow about it after the popup has closed itself.
    HWND Open(int insertPos, int replacedEnd)
    {
        list.ShowEditor(TRUE);
        CListBox* popup = CreateInPlaceListBox(&list, list.GetEditBox(), insertPos, replacedEnd);
        if (!popup)
            return nullptr;
        popup->AddString("Sea");
        popup->AddString("Hill");
        popup->SelectString(-1, "Hill");
        return popup->m_hWnd;
    }
};

TEST_F(InPlaceListBoxTest, SitsUnderTheBoxAsWideAsIt)
{
    HWND popup = Open(-1, -1);
    ASSERT_NE(popup, nullptr);
    RECT box {}, place {};
    ::GetWindowRect(Edit(), &box);
    ::GetWindowRect(popup, &place);
    // The popup leaves one pixel below the box, copies its left edge and width, and is 100 high.
    // The entries were added as Sea, Hill and come back sorted.
    EXPECT_EQ(place.top, box.bottom + 1);
    EXPECT_EQ(place.left, box.left);
    EXPECT_EQ(place.right - place.left, box.right - box.left);
    EXPECT_EQ(place.bottom - place.top, 100);
    EXPECT_EQ(automation::ListItems(popup), (std::vector<std::string> { "Hill", "Sea" }));
    EXPECT_EQ(automation::FocusedWindow(), popup);
}

TEST_F(InPlaceListBoxTest, ReturnInsertsTheChoice)
{
    struct Case {
        int insertPos, replacedEnd;
        const char* text;
        const char* expected;
        int selStart, selEnd; // -1: the selection is not the entry
    };
    // A position of -1 inserts at the end, and an end of -1 replaces nothing. With 3 and 5 in
    // "abcdef" the "de" goes: "abc" + "Hill" + "f", with the entry selected from 3 to 7. With 9
    // and 12 in "abc" both positions fall back to 3, giving "abcHill" and again 3 to 7.
    const Case cases[] = {
        { -1, -1, "Lake", "LakeHill", -1, -1 }, { 3, 5, "abcdef", "abcHillf", 3, 7 },
        { 2, -1, "abcd", "abHillcd", -1, -1 }, // nothing replaced keeps the rest whole
        { 9, 12, "abc", "abcHill", 3, 7 }, // positions past the text stand at its end
    };
    for (const Case& c : cases) {
        list.ShowEditor(TRUE);
        // The text is set before the popup opens. Open calls ShowEditor(TRUE) again, which must
        // leave this text alone, or "LakeHill" could not result.
        automation::SetText(Edit(), c.text);
        HWND popup = Open(c.insertPos, c.replacedEnd);
        ASSERT_NE(popup, nullptr);
        automation::PressKey(popup, VK_RETURN);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(automation::WindowText(Edit()), c.expected) << c.text;
        EXPECT_EQ(automation::FocusedWindow(), Edit());
        EXPECT_FALSE(::IsWindow(popup)) << "it closes once the focus left";
        if (c.selStart >= 0) {
            DWORD start = 0, end = 0;
            ::SendMessage(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(static_cast<int>(start), c.selStart);
            EXPECT_EQ(static_cast<int>(end), c.selEnd);
        }
    }
}

TEST_F(InPlaceListBoxTest, DoubleClickInsertsEscapeOnlyReturnsTheFocus)
{
    automation::SetText(Edit(), "");
    list.ShowEditor(TRUE);
    automation::SetText(Edit(), "Lake");
    HWND popup = Open(-1, -1);
    ASSERT_NE(popup, nullptr);
    automation::PressKey(popup, VK_ESCAPE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(automation::WindowText(Edit()), "Lake");
    EXPECT_EQ(automation::FocusedWindow(), Edit());
    EXPECT_FALSE(::IsWindow(popup));

    popup = Open(-1, -1);
    ASSERT_NE(popup, nullptr);
    automation::DoubleClick(popup);
    glimmora::test::DispatchQueued();
    EXPECT_FALSE(automation::WindowText(Edit()).empty());
    // The test does not fix which entry the double click lands on, so it asks only that the text
    // still starts with "Lake" and has grown.
    EXPECT_EQ(automation::WindowText(Edit()).rfind("Lake", 0), 0u);
    EXPECT_NE(automation::WindowText(Edit()), "Lake");
    EXPECT_FALSE(::IsWindow(popup));
}

TEST_F(InPlaceListBoxTest, LosingTheFocusClosesItAndNoBoxNoList)
{
    HWND popup = Open(-1, -1);
    ASSERT_NE(popup, nullptr);
    // Giving the focus to the host stands for the user turning to another window: the popup must
    // close without inserting the selected "Hill".
    host.SetFocus();
    glimmora::test::DispatchQueued();
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(automation::WindowText(Edit()), "Lake at dawn") << "nothing chosen";

    EXPECT_EQ(CreateInPlaceListBox(&list, nullptr, -1, -1), nullptr);
    // A CEdit object whose window was never created is refused like a null pointer, so having an
    // object is not enough.
    CEdit unmade;
    EXPECT_EQ(CreateInPlaceListBox(&list, &unmade, -1, -1), nullptr);
}

} // namespace
