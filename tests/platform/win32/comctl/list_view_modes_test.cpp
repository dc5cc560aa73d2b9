// tests/platform/win32/comctl/list_view_modes_test.cpp
//
// The list view beyond report mode: icon, small-icon and list layouts (where items go,
// hit tests, keys moving through the grid, scrolling), the window scroll values it keeps,
// and label editing through an "Edit" child (committed, cancelled, refused).
#include "tests/platform/win32/comctl/list_view_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmora::test;

namespace {

class ListViewModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        lv = host.Create(WC_LISTVIEW, LVS_ICON | LVS_EDITLABELS, 0, 0, 400, 300);
        ASSERT_NE(lv, nullptr);
        AddColumn(lv, 0, "Name", 150);
        for (int i = 0; i < 60; ++i)
            AddRow(lv, i, { "photo " + std::to_string(i) });
    }
    void TearDown() override { host.onNotify = nullptr; }

    ControlHost host { 400, 300, true };
    HWND lv = nullptr;
};

TEST_F(ListViewModes, GridLayoutsPlaceHitAndNavigate)
{
    struct Mode {
        int view;
        bool flowsAcross; // icon and small icon fill rows; list fills columns
    };
    for (Mode m : { Mode { LV_VIEW_ICON, true }, Mode { LV_VIEW_SMALLICON, true },
             Mode { LV_VIEW_LIST, false } }) {
        SCOPED_TRACE(m.view);
        ASSERT_EQ(SendMessage(lv, LVM_SETVIEW, static_cast<WPARAM>(m.view), 0), 1);
        EXPECT_EQ(SendMessage(lv, LVM_GETVIEW, 0, 0), m.view);
        RECT a { LVIR_BOUNDS, 0, 0, 0 }, b { LVIR_BOUNDS, 0, 0, 0 };
        SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
        SendMessage(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
        if (m.flowsAcross) {
            EXPECT_EQ(b.top, a.top);
            EXPECT_EQ(b.left, a.right);
        } else {
            EXPECT_EQ(b.left, a.left);
            EXPECT_EQ(b.top, a.bottom);
        }
        // Every item that shows is found again at the middle of its label.
        for (int i = 0; i < 8; ++i) {
            RECT label { LVIR_LABEL, 0, 0, 0 };
            SendMessage(
                lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&label));
            LVHITTESTINFO hit {};
            hit.pt = POINT { (label.left + label.right) / 2, (label.top + label.bottom) / 2 };
            EXPECT_EQ(SendMessage(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
            EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
        }
        // Down moves to the item below in the grid, End to the last, which then shows.
        SetState(lv, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PostKeyWith(lv, VK_DOWN);
        glimmora::test::DispatchQueued();
        int below = static_cast<int>(SendMessage(lv, LVM_GETNEXTITEM, 0, LVNI_BELOW));
        EXPECT_EQ(SendMessage(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), below);
        PostKeyWith(lv, VK_END);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(ItemState(lv, 59), LVIS_SELECTED | LVIS_FOCUSED);
        RECT last { LVIR_BOUNDS, 0, 0, 0 };
        SendMessage(lv, LVM_GETITEMRECT, 59, reinterpret_cast<LPARAM>(&last));
        RECT client;
        GetClientRect(lv, &client);
        EXPECT_GE(last.left, 0);
        EXPECT_GE(last.top, 0);
        EXPECT_LE(last.right, client.right);
        EXPECT_LE(last.bottom, client.bottom);
        EXPECT_GT(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
        PostKeyWith(lv, VK_HOME);
        glimmora::test::DispatchQueued();
        EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
    }
    EXPECT_EQ(SendMessage(lv, LVM_SETVIEW, 9, 0), -1);
}

TEST_F(ListViewModes, KeepsTheWindowsScrollValues)
{
    SendMessage(lv, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    SCROLLINFO si {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(lv, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 59);
    int page = static_cast<int>(SendMessage(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_EQ(static_cast<int>(si.nPage), page);
    EXPECT_EQ(si.nPos, 0);
    SendMessage(lv, WM_VSCROLL, SB_PAGEDOWN, 0);
    GetScrollInfo(lv, SB_VERT, &si);
    EXPECT_EQ(si.nPos, page);
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), page);
    SendMessage(lv, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 60 - page); // held at the end
    SendMessage(lv, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);

    // Dragging the thumb drawn at the right edge scrolls too.
    RECT client;
    GetClientRect(lv, &client);
    int x = client.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    PostMessage(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, GetSystemMetrics(SM_CXVSCROLL) + 20));
    PostMessage(lv, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom));
    PostMessage(lv, WM_LBUTTONUP, 0, MAKELPARAM(x, client.bottom));
    glimmora::test::DispatchQueued();
    EXPECT_GT(SendMessage(lv, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListViewModes, LabelEditingCommitsCancelsOrIsRefused)
{
    SendMessage(lv, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    std::vector<UINT> codes;
    std::string endText = "<none>";
    bool accept = true;
    bool refuseBegin = false;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_BEGINLABELEDIT) {
            codes.push_back(h->code);
            return refuseBegin ? 1 : 0;
        }
        if (h->code == LVN_ENDLABELEDIT) {
            codes.push_back(h->code);
            auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
            endText = di->item.pszText ? di->item.pszText : "<cancelled>";
            return accept ? 1 : 0;
        }
        return std::nullopt;
    };
    HWND edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_EDITLABEL, 3, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0)), edit);
    char text[64] {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "photo 3");
    SetWindowText(edit, "harbour");
    PostKeyWith(edit, VK_RETURN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(codes, (std::vector<UINT> { LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT }));
    EXPECT_EQ(endText, "harbour");
    EXPECT_EQ(ItemText(lv, 3), "harbour");
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0), 0);

    // Escape cancels: the parent hears a null text and the item keeps its own.
    edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_EDITLABEL, 4, 0));
    SetWindowText(edit, "lost");
    PostKeyWith(edit, VK_ESCAPE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(endText, "<cancelled>");
    EXPECT_EQ(ItemText(lv, 4), "photo 4");

    // The parent may refuse the new text, or the editing altogether.
    accept = false;
    edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_EDITLABEL, 5, 0));
    SetWindowText(edit, "refused");
    PostKeyWith(edit, VK_RETURN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemText(lv, 5), "photo 5");
    refuseBegin = true;
    EXPECT_EQ(SendMessage(lv, LVM_EDITLABEL, 6, 0), 0);
    EXPECT_EQ(SendMessage(lv, LVM_EDITLABEL, 99, 0), 0);

    // A click on the label of the focused, selected item starts editing (LVS_EDITLABELS).
    refuseBegin = false;
    accept = true;
    SetFocus(lv);
    SetState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PostClick(lv, ItemCentre(lv, 1));
    // (once the double-click time has passed with no second click)
    ASSERT_TRUE(glimmora::test::PumpUntil(
        [&] { return SendMessage(lv, LVM_GETEDITCONTROL, 0, 0) != 0; }));
    edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    // Focus leaving the edit commits it.
    SetWindowText(edit, "by click");
    SetFocus(lv);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ItemText(lv, 1), "by click");
    EXPECT_EQ(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0), 0);
}

} // namespace

namespace {

// A click on the selected label edits it only when the list already had the focus, and only
// once no second click made it a double click; a click that brings the focus edits nothing,
// also when the press's activation has given the list the focus first (as a view's does).
TEST_F(ListViewModes, ClickingTheSelectedLabelEditsOnlyAFocusedListAndNotOnADoubleClick)
{
    SendMessage(lv, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    std::vector<UINT> codes; // the clicks and the edits' beginnings, in order
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == LVN_BEGINLABELEDIT)
            codes.push_back(h->code);
        return std::nullopt;
    };
    auto editing = [&] { return SendMessage(lv, LVM_GETEDITCONTROL, 0, 0) != 0; };
    const POINT at = ItemCentre(lv, 2);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    auto click = [&] { PostClick(lv, at); };
    // Serves the queue until the double-click time has passed: an edit a click asked for has
    // begun by then (the timers come in the order they are due).
    static bool passed;
    auto passDoubleClickTime = [] {
        passed = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, GetDoubleClickTime() + 100,
            [](HWND, UINT, UINT_PTR, DWORD) { passed = true; });
        EXPECT_TRUE(glimmora::test::PumpUntil([] { return passed; }));
        KillTimer(nullptr, timer);
    };
    struct Case {
        const char* name;
        std::function<void()> gesture; // on item 2, selected, with the focus on the host
        std::vector<UINT> expected; // with the click that follows in the focused list
    };
    const std::vector<Case> cases = {
        { "a click that brings the focus", click, { NM_CLICK, NM_CLICK, LVN_BEGINLABELEDIT } },
        { "a click whose activation brings the focus first",
            [&] {
                SendMessage(lv, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host.hwnd),
                    MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
                SetFocus(lv);
                click();
            },
            { NM_CLICK, NM_CLICK, LVN_BEGINLABELEDIT } },
        { "a double click in the focused list",
            [&] {
                SetFocus(lv);
                PostMessage(lv, WM_LBUTTONDOWN, MK_LBUTTON, where);
                PostMessage(lv, WM_LBUTTONUP, 0, where);
                PostMessage(lv, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
                PostMessage(lv, WM_LBUTTONUP, 0, where);
            },
            { NM_CLICK, NM_DBLCLK, NM_CLICK, LVN_BEGINLABELEDIT } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetFocus(host.hwnd);
        ASSERT_EQ(GetFocus(), host.hwnd);
        codes.clear();
        c.gesture();
        passDoubleClickTime();
        EXPECT_FALSE(editing());
        EXPECT_EQ(GetFocus(), lv);
        click();
        EXPECT_TRUE(glimmora::test::PumpUntil(editing));
        EXPECT_EQ(codes, c.expected);
        PostKeyWith(reinterpret_cast<HWND>(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0)), VK_ESCAPE);
        glimmora::test::DispatchQueued();
    }
}

TEST_F(ListViewModes, IconSpacingSetsTheCellsOfTheIconLayout)
{
    ASSERT_EQ(SendMessage(lv, LVM_SETVIEW, LV_VIEW_ICON, 0), 1);
    RECT a { LVIR_BOUNDS, 0, 0, 0 }, b { LVIR_BOUNDS, 0, 0, 0 };
    SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
    const LRESULT old = SendMessage(lv, LVM_SETICONSPACING, 0, MAKELONG(130, 150));
    EXPECT_EQ(LOWORD(old), a.right - a.left) << "the old spacing comes back";
    EXPECT_EQ(HIWORD(old), a.bottom - a.top);
    SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
    SendMessage(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a.right - a.left, 130);
    EXPECT_EQ(a.bottom - a.top, 150);
    EXPECT_EQ(b.left, a.right);
    RECT area {};
    SendMessage(lv, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&area));
    const int perRow = static_cast<int>(area.right - area.left) / 130;
    RECT below { LVIR_BOUNDS, 0, 0, 0 };
    SendMessage(lv, LVM_GETITEMRECT, static_cast<WPARAM>(perRow), reinterpret_cast<LPARAM>(&below));
    EXPECT_EQ(below.top, a.bottom) << "the next row starts one spacing lower";

    // -1 takes the default back for that axis.
    SendMessage(lv, LVM_SETICONSPACING, 0, MAKELONG(0xFFFF, 150));
    SendMessage(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
    EXPECT_EQ(a.right - a.left, LOWORD(old));
    EXPECT_EQ(a.bottom - a.top, 150);
}

} // namespace
