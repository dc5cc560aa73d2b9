// tests/platform/win32/comctl/tab_control_test.cpp
//
// The tab control: tabs kept by index, the selection moved by messages (quietly), by clicks
// and by keys (asked of the parent, then reported), the display area's rectangle both
// ways, hit tests, and bad indexes refused without a change.
#include "tests/platform/win32/comctl/control_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace glimmora::test;

namespace {

// Drives a real tab control inside a host window that records the notifications its parent
// receives. SetUp gives each test the same start: three tabs, the first selected, and an empty
// event record. The helpers wrap the insert, text and rectangle messages, so the tests can speak
// of titles and tab centres. Messages sent directly check results and selection, while posted
// mouse and key input takes effect once the queue is dispatched, after which the recorded codes
// show the order of events.
class TabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        tab = host.Create(WC_TABCONTROL, 0, 10, 10, 360, 240);
        ASSERT_NE(tab, nullptr);
        // An index past the end appends, so 100 keeps the titles in the order listed.
        for (const char* title : { "General", "Slides", "Sound" })
            Insert(title, 100);
        // Creation and inserting may have left events; the tests count from here.
        host.events.clear();
    }
    // Gives the new tab's index, or -1 if the control refuses.
    int Insert(const char* title, int at, LPARAM lParam = 0)
    {
        TCITEM item {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        // The structure's pointer is not const because it also serves for reading text back;
        // inserting does not write through it.
        item.pszText = const_cast<char*>(title);
        item.lParam = lParam;
        return static_cast<int>(SendMessage(
            tab, TCM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
    }
    std::string Title(int i)
    {
        char buf[32] = "<none>";
        TCITEM item {};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessage(tab, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return buf;
    }
    // In the tab control's client coordinates, as hit tests and mouse messages expect.
    POINT TabCentre(int i)
    {
        RECT r {};
        SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    ControlHost host { 400, 300, true };
    HWND tab = nullptr;
};

TEST_F(TabTest, TabsSelectionAndQuietChanges)
{
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0); // the first tab starts selected
    EXPECT_EQ(Title(1), "Slides");
    // The result is the previous selection, 0, and not the new one.
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(host.events.empty()); // messages change it quietly
    // A tab put in front moves the selected "Sound" from index 2 to 3.
    EXPECT_EQ(Insert("Print", 0), 0);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 3); // stays on its tab
    ASSERT_TRUE(SendMessage(tab, TCM_DELETEITEM, 3, 0));
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), -1); // the selected tab is gone

    // Tabs sit left to right; each is found at its own middle.
    RECT a {}, b {};
    SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
    SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a.right, b.left);
    // Four tabs less the deleted one leaves Print, General and Slides.
    for (int i = 0; i < 3; ++i) {
        TCHITTESTINFO ht {};
        ht.pt = TabCentre(i);
        EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), i);
        EXPECT_EQ(ht.flags, TCHT_ONITEMLABEL);
    }
    TCHITTESTINFO below {};
    // Inside the 360 x 240 control but well under the row of tabs.
    below.pt = POINT { 20, 150 };
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), -1);
    EXPECT_EQ(below.flags, TCHT_NOWHERE);
}

TEST_F(TabTest, ClicksAndKeysAskTheParentThenReport)
{
    bool refuse = false;
    // Answering 1 to TCN_SELCHANGING forbids the change; an empty optional leaves the answer to
    // the host. refuse is captured by reference, so the test can switch it between steps.
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        // Holds for all three inputs below, as each starts from tab 0: at first, after the reset,
        // and after the refusal.
        if (h->code == TCN_SELCHANGING)
            EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0); // still the old one
        return h->code == TCN_SELCHANGING && refuse ? std::optional<LRESULT>(1) : std::nullopt;
    };
    POINT at = TabCentre(1);
    PostMessage(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(host.NotifyCodes(), (std::vector<UINT> { TCN_SELCHANGING, TCN_SELCHANGE }));

    host.events.clear();
    // Adds nothing to the record just cleared, since selecting by message is quiet.
    SendMessage(tab, TCM_SETCURSEL, 0, 0);
    refuse = true;
    PostKey(tab, VK_RIGHT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    // The refused change ends at the question: no TCN_SELCHANGE follows. A key press is reported
    // ahead of it, unlike a click.
    EXPECT_EQ(host.NotifyCodes(), (std::vector<UINT> { TCN_KEYDOWN, TCN_SELCHANGING }));
    refuse = false;
    PostKey(tab, VK_END);
    glimmora::test::DispatchQueued();
    // End goes to the last of three tabs, index 2.
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
}

TEST_F(TabTest, DisplayAreaRoundTripsAndBadIndexesFail)
{
    // The same size as the control and starting at 0, 0, so the result can be compared with item
    // rectangles.
    RECT window { 0, 0, 360, 240 };
    RECT area = window;
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    RECT first {};
    SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_GE(area.top, first.bottom); // below the tabs
    EXPECT_GT(area.left, 0);
    // TRUE runs the other way, from display area to window, and must undo the first call on all
    // four sides.
    SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_TRUE(EqualRect(&area, &window));

    TCITEM item {};
    item.mask = TCIF_TEXT;
    // With three tabs, 3 is the first index out of range.
    EXPECT_FALSE(SendMessage(tab, TCM_GETITEM, 3, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(
        SendMessage(tab, TCM_SETITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessage(tab, TCM_DELETEITEM, 3, 0));
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 7, 0), -1);
    // Unlike an index past the end, a negative one is refused and not taken as an append.
    EXPECT_EQ(
        SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item)),
        -1);
    // A null item is refused as well.
    EXPECT_EQ(SendMessage(tab, TCM_INSERTITEM, 0, 0), -1);
    RECT r {};
    EXPECT_FALSE(SendMessage(tab, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(Title(3), "<none>");
    // None of the refused calls may have altered the count or the selection.
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
}

} // namespace
