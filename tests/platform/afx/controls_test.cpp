// tests/platform/afx/controls_test.cpp
//
// The control classes over their controls: each member call reaches the control and reads
// back what the control holds; menus loaded from a table, their objects and their states.
#include "platform/afx/controls.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// Drives the control and menu classes against live windows and menus, and compares what a member
// call wrote with what the class, the automation interface or a plain window message reads back.
// The fixture creates one hidden parent window, and the control tests make their controls as its
// children, so the parent has to exist first. Control objects are locals of a test body and are
// gone before TearDown destroys the parent. The tests outside the fixture build their own windows,
// because they look at temporary objects per thread and at messages a parent routes to or from a
// control's object.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list view, tree, tab and similar window classes must be registered before a test can
        // create one.
        InitCommonControls();
        // A fatal failure here makes the test framework skip the test body, so no control is
        // created under a null parent.
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0,
            400, 300, nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        // Looking up handles can leave temporary wrapper objects behind. A test has no idle turn
        // that would clear them, so it is done by hand.
        CWnd::DeleteTempMap();
    }
    CWnd parent;
    // Shared by the controls of the fixture tests. They overlap in the parent, which does no harm
    // because nothing here depends on layout.
    const RECT rect { 0, 0, 200, 100 };
};

TEST_F(ControlsTest, StandardControlsAnswerThroughTheirClasses)
{
    CListBox list;
    // Without LBS_SORT the box keeps insertion order: Lake gets 0, Sea 1, then Home inserted at 0
    // pushes them to 1 and 2. The indexes below rely on that.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, rect, &parent, 10));
    EXPECT_EQ(list.AddString("Lake"), 0);
    EXPECT_EQ(list.AddString("Sea"), 1);
    EXPECT_EQ(list.InsertString(0, "Home"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    // Starting at -1 searches from the first item, and a prefix is enough: "Se" finds Sea at 2 and
    // selects it.
    EXPECT_EQ(list.SelectString(-1, "Se"), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, "Lake");
    list.SetItemData(1, 77);
    EXPECT_EQ(list.GetItemData(1), 77u);
    EXPECT_EQ(list.FindStringExact(-1, "Home"), 0);
    list.DeleteString(0);
    EXPECT_EQ(list.GetCount(), 2);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, rect, &parent, 11));
    combo.AddString("Family");
    combo.AddString("Travel");
    // The string was added second and the box is unsorted, so index 1 is "Travel".
    EXPECT_EQ(combo.SetCurSel(1), 1);
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_EQ(text, "Travel");
    // Reads the selection from the window rather than through the class, so a class that only
    // remembered the index itself would fail.
    EXPECT_EQ(automation::SelectedItems(combo.m_hWnd), std::vector<int> { 1 });

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, rect, &parent, 12));
    edit.SetWindowText("hello world");
    // The end is exclusive: 0 to 5 covers "hello", so ReplaceSel below swaps that word and leaves
    // " world" standing.
    edit.SetSel(0, 5);
    // The start values differ from the expected results, so an output that is never written shows
    // up as a failure.
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    edit.ReplaceSel("goodbye");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "goodbye world");

    CButton check;
    ASSERT_TRUE(check.Create("&Print", WS_VISIBLE | BS_AUTOCHECKBOX, rect, &parent, 13));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(automation::CheckState(check.m_hWnd), BST_CHECKED);

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, rect, &parent, 14));
    // The range must be set before the position, because the position is held against it: 80 in a
    // range of 0 to 50 becomes 50.
    bar.SetScrollRange(0, 50);
    EXPECT_EQ(bar.SetScrollPos(80), 0); // the old position
    EXPECT_EQ(bar.GetScrollPos(), 50); // kept inside the range
    int lo = -1, hi = -1;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);

    // The control's object is what the window's handle maps to.
    EXPECT_EQ(CWnd::FromHandlePermanent(list.m_hWnd), &list);
    // The id given to Create leads back to the object itself and not to a temporary wrapper around
    // the same handle.
    EXPECT_EQ(parent.GetDlgItem(13), &check);
}

TEST_F(ControlsTest, CommonControlsAnswerThroughTheirClasses)
{
    CListCtrl list;
    // Report view is the one that shows columns, which the subitem texts below belong to.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, rect, &parent, 20));
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
    // The last argument ties the column to subitem 1, the one that SetItemText(1, 1, ...) fills
    // for lake.jpg.
    EXPECT_EQ(list.InsertColumn(1, "Size", LVCFMT_RIGHT, 60, 1), 1);
    EXPECT_EQ(list.InsertItem(0, "beach.jpg"), 0);
    EXPECT_EQ(list.InsertItem(1, "lake.jpg"), 1);
    EXPECT_TRUE(list.SetItemText(1, 1, "2 MB"));
    EXPECT_EQ(list.GetItemText(1, 1), "2 MB");
    EXPECT_EQ(list.GetItemText(0, 0), "beach.jpg");
    EXPECT_EQ(list.GetItemText(9, 0), ""); // no such item
    EXPECT_TRUE(list.SetItemData(0, 1234));
    EXPECT_EQ(list.GetItemData(0), 1234u);
    // The first flag is the new state and the second is the mask of bits to change, so the item's
    // other state bits stay as they are.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // A search from -1 includes item 0. Item 1 comes back because it is the only selected one.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 1);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASLINES, rect, &parent, 21));
    // With no parent given the item lands at the top level, which makes it the root item.
    HTREEITEM albums = tree.InsertItem("Albums");
    HTREEITEM summer = tree.InsertItem("Summer", albums);
    // Added after Summer under the same parent, so it must come out as Summer's next sibling.
    tree.InsertItem("Winter", albums);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetRootItem(), albums);
    EXPECT_EQ(tree.GetChildItem(albums), summer);
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(summer)), "Winter");
    EXPECT_EQ(tree.GetParentItem(summer), albums);
    EXPECT_TRUE(tree.SelectItem(summer));
    EXPECT_EQ(tree.GetSelectedItem(), summer);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, rect, &parent, 22));
    tabs.InsertItem(0, "General");
    tabs.InsertItem(1, "Pictures");
    tabs.SetCurSel(1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetCurSel(), 1);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, rect, &parent, 23));
    progress.SetRange(0, 10);
    progress.SetStep(3);
    // The position starts at 0; one step adds 3 and the offset adds 2, giving 5, well inside the
    // range of 0 to 10.
    progress.StepIt();
    progress.OffsetPos(2);
    EXPECT_EQ(progress.GetPos(), 5);

    CDateTimeCtrl picker;
    // DTS_SHOWNONE lets the picker hold no date at all. Setting a null time further down depends
    // on it.
    ASSERT_TRUE(picker.Create(WS_VISIBLE | DTS_SHOWNONE, rect, &parent, 27));
    // Quoted dots are literal text, and the doubled letters pad with a zero, so 4 July 2026 reads
    // "04.07.2026".
    ASSERT_TRUE(picker.SetFormat("dd'.'MM'.'yyyy"));
    SYSTEMTIME taken {};
    taken.wYear = 2026;
    taken.wMonth = 7;
    taken.wDay = 4;
    ASSERT_TRUE(picker.SetTime(&taken));
    CString shown;
    picker.GetWindowText(shown);
    EXPECT_EQ(shown, "04.07.2026");
    SYSTEMTIME low = taken;
    low.wDay = 1;
    // A null upper bound leaves the range open at the top, so GetRange reports the minimum flag
    // alone. The lower bound of 1 July lies before the date already set, which therefore stays
    // valid.
    EXPECT_TRUE(picker.SetRange(&low, nullptr));
    SYSTEMTIME lowOut {}, highOut {};
    EXPECT_EQ(picker.GetRange(&lowOut, &highOut), static_cast<DWORD>(GDTR_MIN));
    EXPECT_EQ(lowOut.wDay, 1);
    SYSTEMTIME got {};
    EXPECT_EQ(picker.GetTime(&got), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(got.wMonth, 7);
    EXPECT_TRUE(picker.SetTime(nullptr)); // no value
    EXPECT_EQ(picker.GetTime(&got), static_cast<DWORD>(GDT_NONE));

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, rect, &parent, 24));
    slider.SetRange(10, 20);
    // Beyond the range of 10 to 20 on purpose: the slider keeps 20.
    slider.SetPos(99);
    EXPECT_EQ(slider.GetRangeMin(), 10);
    EXPECT_EQ(slider.GetRangeMax(), 20);
    EXPECT_EQ(slider.GetPos(), 20);

    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_VISIBLE, rect, &parent, 25));
    spin.SetRange(0, 9);
    spin.SetPos(4);
    // The position is in the low word; the high word of the control's answer is an error flag, so
    // it is masked off.
    EXPECT_EQ(LOWORD(spin.GetPos()), 4);

    CStatusBarCtrl status;
    ASSERT_TRUE(status.Create(WS_VISIBLE, rect, &parent, 26));
    // These are right edges, not widths: the first pane ends at 100, and -1 stretches the last one
    // to the end of the bar.
    int edges[] = { 100, -1 };
    EXPECT_TRUE(status.SetParts(2, edges));
    EXPECT_TRUE(status.SetText("Ready", 0, 0));
    EXPECT_TRUE(status.SetText("12 pictures", 1, 0));
    EXPECT_EQ(status.GetText(1), "12 pictures");
    RECT pane {};
    EXPECT_TRUE(status.GetRect(0, &pane));
    EXPECT_GT(pane.right, pane.left);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 4));
    EXPECT_FALSE(images.Create(16, 16, ILC_COLOR32, 0, 4)); // one list per object
    EXPECT_EQ(images.GetImageCount(), 0);
    list.SetImageList(&images, LVSIL_SMALL);
    EXPECT_TRUE(images.DeleteImageList());
    // The first call gave up the list, so a second one has nothing to delete and answers FALSE.
    EXPECT_FALSE(images.DeleteImageList());
}

TEST_F(ControlsTest, MenusKeepTheirObjectsAndStates)
{
    // The nesting is written flat. A popup entry is followed by its own items up to the one marked
    // MF_END, and MF_END on the popup itself closes the level above. This gives File with 101 and
    // 102, then View with 201, so the top level has two entries.
    static const glimmora::user::MenuTemplateItem items[] = {
        { MF_POPUP, 0, "&File" },
        { MF_STRING, 101, "&Open" },
        { MF_STRING | MF_END, 102, "&Save" },
        { MF_POPUP | MF_END, 0, "&View" },
        { MF_STRING | MF_END, 201, "&Status bar" },
    };
    // Both tables are static, so the pointers given to the registration stay valid after this test
    // returns.
    static const glimmora::user::MenuResource menus[] = { { 900, items, std::size(items) } };
    glimmora::user::RegisterMenuResources(nullptr, menus, std::size(menus));

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(900));
    EXPECT_FALSE(menu.LoadMenu(900)); // already holds one
    EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);
    // Only the top level counts, not the three commands inside the popups.
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file, CMenu::FromHandle(file->m_hMenu)); // the same temporary object
    EXPECT_EQ(file->GetMenuItemID(1), 102u);
    CString text;
    // The first argument is read as a command id here; under MF_BYPOSITION, 102 would mean an
    // index.
    file->GetMenuString(102, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&Save");
    file->CheckMenuItem(101, MF_BYCOMMAND | MF_CHECKED);
    file->EnableMenuItem(102, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(file->GetMenuState(101, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(file->GetMenuState(102, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(menu.GetSubMenu(5), nullptr);

    // Detach hands the handle over without destroying the menu and takes the object out of the
    // handle map. A lookup of the handle must then produce some other object.
    HMENU handle = menu.Detach();
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_NE(CMenu::FromHandle(handle), &menu);
    CMenu again;
    EXPECT_TRUE(again.Attach(handle));
    EXPECT_TRUE(again.DestroyMenu());
    EXPECT_FALSE(IsMenu(handle));
    // Drops the wrappers made for the submenu and the detached handle. The file pointer is invalid
    // from here on.
    CWnd::DeleteTempMap();
}

// A worker thread that asks for the object of another thread's window or menu and ends
// without an idle turn gives its temporary objects back as it ends (the AddressSanitizer run's
// leak check found them lost).
TEST(TemporaryObjects, AThreadsTemporaryObjectsGoWithTheThread)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Static", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Handle maps belong to a thread. The worker does not find the permanent objects of the main
    // thread and gets temporary ones that carry the same handles.
    std::thread worker([&] {
        CWnd* w = CWnd::FromHandle(window.m_hWnd);
        EXPECT_NE(w, &window);
        EXPECT_EQ(w->m_hWnd, window.m_hWnd);
        CMenu* m = CMenu::FromHandle(menu.m_hMenu);
        EXPECT_NE(m, &menu);
        EXPECT_EQ(m->m_hMenu, menu.m_hMenu);
    });
    // The worker's objects are released as it ends, so the checks below mean something only after
    // the join. The join also keeps the locals captured by reference alive long enough.
    worker.join();
    // Neither the window nor the menu went with the thread's objects.
    EXPECT_TRUE(::IsWindow(window.m_hWnd));
    EXPECT_TRUE(::IsMenu(menu.m_hMenu));
    window.DestroyWindow();
}

// The scroll messages of a bar control reach the parent's map with the bar's object; a
// window's own bars come with none.
class CScrollHost : public CWnd {
public:
    // Scroll code and bar object of each message in order of arrival; the pointers are not owned.
    std::vector<std::pair<UINT, CScrollBar*>> seen;
    void OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
    {
        seen.emplace_back(nSBCode, pScrollBar);
    }

protected:
    DECLARE_MESSAGE_MAP()
};
// The map entry finds the handler by its fixed name and parameter list, so OnHScroll can't be
// renamed or given other parameters.
BEGIN_MESSAGE_MAP(CScrollHost, CWnd)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

TEST(ControlsScroll, ScrollMessagesCarryTheBarObject)
{
    CScrollHost host;
    ASSERT_TRUE(host.CreateEx(
        0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, RECT { 0, 0, 200, 16 }, &host, 5));
    CStatic label;
    ASSERT_TRUE(label.Create("x", WS_VISIBLE, RECT { 0, 20, 50, 40 }, &host));
    // The message is sent directly, with the bar's handle in the LPARAM as a control bar would do;
    // 0 stands for the window's own bar.
    host.SendMessage(WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar.m_hWnd));
    host.SendMessage(WM_HSCROLL, SB_PAGEUP, 0);
    // The label's handle also maps to a permanent object, but one of another class. Passing it on
    // as a CScrollBar would be a wrong cast, so the handler must get null.
    host.SendMessage(WM_HSCROLL, SB_TOP, reinterpret_cast<LPARAM>(label.m_hWnd));
    // Stops the test on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(host.seen.size(), 3u);
    EXPECT_EQ(host.seen[0], std::make_pair(static_cast<UINT>(SB_LINEDOWN), &bar));
    EXPECT_EQ(host.seen[1].second, nullptr);
    EXPECT_EQ(host.seen[2].second, nullptr); // not a scroll bar
    host.DestroyWindow();
}

// An owner-drawn list box's own object measures its items: the parent hands WM_MEASUREITEM
// (which names the control only by its id) to it, as it does WM_DRAWITEM.
class CMeasuringList : public CListBox {
public:
    // The item ids in the order the box asked for their heights.
    std::vector<UINT> measured;

protected:
    // Returning TRUE tells the parent that the control dealt with the message, and *pResult is
    // then its answer. Other messages go to the base class, so their usual handling is kept.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_MEASUREITEM)
            return CListBox::OnChildNotify(message, wParam, lParam, pResult);
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        measured.push_back(mis->itemID);
        // Gives each item its own height, 12, 22 and 32 for ids 0 to 2, so a height stored under
        // the wrong item would be noticed.
        mis->itemHeight = 12 + 10 * mis->itemID;
        *pResult = TRUE;
        return TRUE;
    }
};

TEST(ControlsReflection, AnOwnerDrawnListMeasuresItsOwnItems)
{
    CScrollHost host;
    ASSERT_TRUE(host.CreateEx(
        0, AfxRegisterWndClass(0), "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    CMeasuringList list;
    // The variable style asks for a height per item. Without LBS_HASSTRINGS the box stores the
    // plain value passed when adding, so 1, 2 and 3 are data and are not read as string pointers.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT,
        RECT { 0, 0, 200, 150 }, &host, 7));
    // Forgets anything measured during creation, so that only the three additions are counted.
    list.measured.clear();
    for (LPARAM data : { 1, 2, 3 })
        list.SendMessage(LB_ADDSTRING, 0, data);
    EXPECT_EQ(list.measured, (std::vector<UINT> { 0, 1, 2 }));
    // Item 2 was measured as 12 + 10 * 2.
    EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT, 2, 0), 32);
    host.DestroyWindow();
}

} // namespace
