// tests/platform/win32/comctl/header_test.cpp
//
// The header control: items by index and by order, layout, hit tests, and the notices of a
// click, a divider drag and a title drag, in order, each refusable by the parent.
#include "tests/platform/win32/comctl/control_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace glimmora::test;

namespace {

class HeaderTest : public ::testing::Test {
protected:
    // Three items of 100 pixels in a control 400 wide: item 0 covers 0 to 100, item 1 to 200, item
    // 2 to 300, and the last 100 are empty. The x positions in the tests follow from this.
    void SetUp() override
    {
        InitCommonControls();
        hdr = host.Create(WC_HEADER, HDS_BUTTONS | HDS_DRAGDROP, 0, 0, 400, 24);
        for (const char* title : { "Name", "Size", "Date" })
            Insert(title, 100);
    }
    // Returns the index the item got, or -1. The default position lies far past the end, which
    // appends.
    int Insert(const char* title, int width, int at = 1000)
    {
        HDITEM hd {};
        hd.mask = HDI_TEXT | HDI_WIDTH;
        hd.pszText = const_cast<char*>(title);
        hd.cxy = width;
        return static_cast<int>(
            SendMessage(hdr, HDM_INSERTITEM, at, reinterpret_cast<LPARAM>(&hd)));
    }
    std::string Title(int index)
    {
        char buf[32] {};
        HDITEM hd {};
        hd.mask = HDI_TEXT;
        hd.pszText = buf;
        hd.cchTextMax = sizeof buf;
        return SendMessage(hdr, HDM_GETITEM, index, reinterpret_cast<LPARAM>(&hd)) ? buf : "<none>";
    }
    int Width(int index)
    {
        HDITEM hd {};
        hd.mask = HDI_WIDTH;
        SendMessage(hdr, HDM_GETITEM, index, reinterpret_cast<LPARAM>(&hd));
        return hd.cxy;
    }
    // Entry n is the index of the item shown at place n from the left, so an untouched header
    // gives 0, 1, 2.
    std::vector<int> Order()
    {
        std::vector<int> order(static_cast<size_t>(SendMessage(hdr, HDM_GETITEMCOUNT, 0, 0)));
        SendMessage(hdr, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
        return order;
    }
    // Posts the whole gesture before any of it is handled, then drains the queue so that its
    // notices have arrived on return. The y of 10 lies inside the 24-pixel control, and a release
    // carries no MK_LBUTTON because the button is already up.
    void Mouse(std::initializer_list<std::pair<UINT, int>> steps)
    {
        for (auto [msg, x] : steps)
            PostMessage(hdr, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, 10));
        glimmora::test::DispatchQueued();
    }

    ControlHost host;
    HWND hdr = nullptr;
};

TEST_F(HeaderTest, ItemsByIndexAndOrder)
{
    EXPECT_EQ(SendMessage(hdr, HDM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Insert("Kind", 50, 1), 1); // between Name and Size
    EXPECT_EQ(Title(1), "Kind");
    EXPECT_EQ(Title(2), "Size");
    EXPECT_EQ(Order(), (std::vector<int> { 0, 1, 2, 3 }));
    // Date, Name, Size, Kind from left to right. An index names the item and does not change when
    // the order does.
    int order[] = { 3, 0, 2, 1 };
    ASSERT_TRUE(SendMessage(hdr, HDM_SETORDERARRAY, 4, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(SendMessage(hdr, HDM_ORDERTOINDEX, 0, 0), 3);
    RECT r {};
    ASSERT_TRUE(SendMessage(hdr, HDM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 0); // shown first
    ASSERT_TRUE(SendMessage(hdr, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 300); // shown last, after three of 100
    // Deletes Name. Taking 0 out of 3, 0, 2, 1 leaves 3, 2, 1, and each index above it drops by
    // one.
    ASSERT_TRUE(SendMessage(hdr, HDM_DELETEITEM, 0, 0));
    EXPECT_EQ(Order(), (std::vector<int> { 2, 1, 0 })); // indexes above 0 moved down
    EXPECT_EQ(Title(0), "Kind");

    // Bad input changes nothing.
    int dup[] = { 0, 0, 1 };
    // Item 0 is named twice and item 2 not at all.
    EXPECT_FALSE(SendMessage(hdr, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(dup)));
    // Two entries cannot order three items.
    EXPECT_FALSE(SendMessage(hdr, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    EXPECT_FALSE(SendMessage(hdr, HDM_DELETEITEM, 3, 0));
    EXPECT_FALSE(SendMessage(hdr, HDM_DELETEITEM, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(Title(7), "<none>");
    EXPECT_FALSE(SendMessage(hdr, HDM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(SendMessage(hdr, HDM_ORDERTOINDEX, 9, 0), -1);
    EXPECT_EQ(SendMessage(hdr, HDM_INSERTITEM, static_cast<WPARAM>(-1), 0), -1);
    // None of the refused calls above left a partial change behind.
    EXPECT_EQ(Order(), (std::vector<int> { 2, 1, 0 }));
}

TEST_F(HeaderTest, LayoutTakesItsHeightFromTheTop)
{
    RECT area { 0, 0, 300, 200 };
    WINDOWPOS wp {};
    HDLAYOUT layout { &area, &wp };
    // The header does not move itself here: it writes the place it wants into wp and cuts that
    // height off the top of area, leaving the rest for the parent's content.
    ASSERT_TRUE(SendMessage(hdr, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_EQ(wp.cx, 300);
    EXPECT_GT(wp.cy, 10);
    EXPECT_EQ(area.top, wp.cy);
    HDHITTESTINFO ht {};
    ht.pt = POINT { 150, 5 };
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
    EXPECT_EQ(ht.flags, HHT_ONHEADER);
    // One pixel short of the edge at 200, near enough to grab the divider, which belongs to the
    // item on its left.
    ht.pt = POINT { 199, 5 };
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
    EXPECT_EQ(ht.flags, HHT_ONDIVIDER);
    // Past the last item, which ends at 300, so there is no index to return.
    ht.pt = POINT { 390, 5 };
    EXPECT_EQ(SendMessage(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), -1);
    EXPECT_TRUE(ht.flags & HHT_TORIGHT);
}

TEST_F(HeaderTest, ClickAndDividerDragNotifyInOrder)
{
    Mouse({ { WM_LBUTTONDOWN, 150 }, { WM_LBUTTONUP, 150 } });
    EXPECT_EQ(host.NotifyCodes(), std::vector<UINT> { HDN_ITEMCLICK });

    // Forgets the click, so the codes compared below are those of the drag alone.
    host.events.clear();
    std::vector<int> tracked;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        auto* nm = reinterpret_cast<NMHEADER*>(h);
        if (h->code == HDN_TRACK)
            tracked.push_back(nm->pitem->cxy);
        // The divider at 100 is the right edge of item 0, so the drag's notices must name that
        // item.
        if (h->code != HDN_ITEMCLICK)
            EXPECT_EQ(nm->iItem, 0);
        return std::nullopt;
    };
    // Grabbed exactly on the edge, so the moves of 30 and 60 pixels give widths of 130 and 160.
    Mouse({ { WM_LBUTTONDOWN, 100 }, { WM_MOUSEMOVE, 130 }, { WM_MOUSEMOVE, 160 },
        { WM_LBUTTONUP, 160 } });
    // Moving only reports widths; the item itself changes after the release, hence the changing
    // and changed pair at the end.
    std::vector<UINT> expected { HDN_BEGINTRACK, HDN_TRACK, HDN_TRACK, HDN_ENDTRACK,
        HDN_ITEMCHANGING, HDN_ITEMCHANGED };
    EXPECT_EQ(host.NotifyCodes(), expected);
    EXPECT_EQ(tracked, (std::vector<int> { 130, 160 }));
    EXPECT_EQ(Width(0), 160);

    // A refused BEGINTRACK leaves the divider where it is; a refused ITEMCHANGING, the width.
    for (UINT refused : { HDN_BEGINTRACK, HDN_ITEMCHANGING }) {
        // The divider is still at 160 in the second round because the first was refused. Had a
        // drag gone through, the width would be 40.
        host.events.clear();
        host.onNotify = [refused](NMHDR* h) -> std::optional<LRESULT> {
            return h->code == refused ? std::optional<LRESULT>(1) : std::nullopt;
        };
        Mouse({ { WM_LBUTTONDOWN, 160 }, { WM_MOUSEMOVE, 40 }, { WM_LBUTTONUP, 40 } });
        EXPECT_EQ(Width(0), 160) << refused;
    }
}

TEST_F(HeaderTest, DraggingATitleReordersUnlessRefused)
{
    int endOrder = -1;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        // In this notice iOrder is the place the title would be dropped at, not where it came
        // from.
        if (h->code == HDN_ENDDRAG)
            endOrder = reinterpret_cast<NMHEADER*>(h)->pitem->iOrder;
        return std::nullopt;
    };
    // Pressed at 30, well away from the divider at 100, so the title itself is taken. The release
    // at 280 is over the third item, which makes the new place 2.
    Mouse({ { WM_LBUTTONDOWN, 30 }, { WM_MOUSEMOVE, 120 }, { WM_MOUSEMOVE, 280 },
        { WM_LBUTTONUP, 280 } });
    auto codes = host.NotifyCodes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], HDN_BEGINDRAG);
    EXPECT_EQ(codes[1], HDN_ENDDRAG);
    EXPECT_EQ(endOrder, 2);
    // Name went to the end and the other two moved up one place.
    EXPECT_EQ(Order(), (std::vector<int> { 1, 2, 0 }));
    for (UINT c : codes)
        EXPECT_NE(c, HDN_ITEMCLICK); // a drag is no click

    host.onNotify = [](NMHDR* h) -> std::optional<LRESULT> {
        return h->code == HDN_ENDDRAG ? std::optional<LRESULT>(1) : std::nullopt;
    };
    // Size now stands first. Letting this drag through would give 2, 0, 1, so the unchanged order
    // shows that the refusal held.
    Mouse({ { WM_LBUTTONDOWN, 30 }, { WM_MOUSEMOVE, 290 }, { WM_LBUTTONUP, 290 } });
    EXPECT_EQ(Order(), (std::vector<int> { 1, 2, 0 }));
}

} // namespace
