// tests/platform/win32/comctl/rebar_test.cpp
//
// The rebar: bands in rows (a break, the last band taking the rest), children placed inside
// their bands, the height told to the parent, band information in and out, hidden bands,
// the bar along the top or bottom of its parent, and bad requests.
#include "tests/platform/win32/comctl/control_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace glimmora::test;

namespace {

REBARBANDINFO Band(
    HWND child, UINT cxMin, UINT cyMin, const char* text = nullptr, UINT style = 0, UINT id = 0)
{
    REBARBANDINFO b {};
    b.cbSize = sizeof b;
    b.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | (text ? RBBIM_TEXT : 0);
    b.fStyle = style;
    b.hwndChild = child;
    b.cxMinChild = cxMin;
    b.cyMinChild = cyMin;
    b.wID = id;
    b.lpText = const_cast<LPSTR>(text);
    return b;
}

RECT ChildRect(HWND parent, HWND child)
{
    RECT r {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ReBarTest : public ::testing::Test {
protected:
    void SetUp() override { InitCommonControls(); }
};

TEST_F(ReBarTest, BandsFillRowsAndHoldTheirChildren)
{
    ControlHost host(400, 300);
    HWND bar = host.Create(REBARCLASSNAME, RBS_BANDBORDERS, 0, 0, 0, 0, 50);
    ASSERT_NE(bar, nullptr);
    HWND edit = host.Create("Edit", WS_BORDER, 0, 0, 10, 10, 51);
    HWND slider = host.Create(TRACKBAR_CLASS, 0, 0, 0, 10, 10, 52);
    REBARBANDINFO first = Band(edit, 120, 20, "Find", RBBS_NOGRIPPER, 7);
    REBARBANDINFO second = Band(slider, 100, 23, "4x", RBBS_GRIPPERALWAYS, 8);
    ASSERT_TRUE(
        SendMessage(bar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&first)));
    ASSERT_TRUE(SendMessage(
        bar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&second)));
    EXPECT_EQ(SendMessage(bar, RB_GETBANDCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(bar, RB_IDTOINDEX, 8, 0), 1);
    EXPECT_EQ(SendMessage(bar, RB_IDTOINDEX, 99, 0), -1);

    // Along the parent's top, as wide as it, as tall as its tallest band.
    RECT client {};
    GetClientRect(host.hwnd, &client);
    RECT barRect = ChildRect(host.hwnd, bar);
    const LRESULT height = SendMessage(bar, RB_GETBARHEIGHT, 0, 0);
    EXPECT_EQ(barRect.top, 0);
    EXPECT_EQ(barRect.right - barRect.left, client.right);
    EXPECT_EQ(barRect.bottom - barRect.top, height);
    EXPECT_GE(height, 23);
    EXPECT_EQ(GetParent(edit), bar); // children move into the rebar

    // The children sit inside their bands, after the header; the last band takes the rest.
    RECT b0 {}, b1 {};
    SendMessage(bar, RB_GETRECT, 0, reinterpret_cast<LPARAM>(&b0));
    SendMessage(bar, RB_GETRECT, 1, reinterpret_cast<LPARAM>(&b1));
    EXPECT_EQ(b0.right, b1.left);
    EXPECT_EQ(b1.right, client.right);
    RECT e = ChildRect(bar, edit);
    RECT s = ChildRect(bar, slider);
    EXPECT_GT(e.left, b0.left);
    EXPECT_LE(e.right, b0.right);
    EXPECT_EQ(s.bottom - s.top, 23);
    EXPECT_GT(s.left, b1.left + 8); // gripper and text first
    EXPECT_LE(s.right, b1.right);

    // A break starts a second row; the parent hears of the new height.
    host.events.clear();
    REBARBANDINFO style {};
    style.cbSize = sizeof style;
    style.fMask = RBBIM_STYLE;
    style.fStyle = RBBS_BREAK | RBBS_GRIPPERALWAYS;
    ASSERT_TRUE(SendMessage(bar, RB_SETBANDINFO, 1, reinterpret_cast<LPARAM>(&style)));
    EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 2);
    EXPECT_GT(SendMessage(bar, RB_GETBARHEIGHT, 0, 0), height);
    EXPECT_EQ(host.NotifyCodes(), (std::vector<UINT> { RBN_HEIGHTCHANGE }));
    SendMessage(bar, RB_GETRECT, 0, reinterpret_cast<LPARAM>(&b0));
    EXPECT_EQ(b0.right, client.right); // alone in its row now

    // Information out, the text into the caller's buffer.
    char text[8] = "xxxxxxx";
    REBARBANDINFO out {};
    out.cbSize = sizeof out;
    out.fMask = RBBIM_TEXT | RBBIM_STYLE | RBBIM_CHILD | RBBIM_ID;
    out.lpText = text;
    out.cch = sizeof text;
    ASSERT_TRUE(SendMessage(bar, RB_GETBANDINFO, 1, reinterpret_cast<LPARAM>(&out)));
    EXPECT_STREQ(text, "4x");
    EXPECT_EQ(out.hwndChild, slider);
    EXPECT_EQ(out.wID, 8u);
    EXPECT_TRUE(out.fStyle & RBBS_BREAK);

    // A hidden band gives its room back and hides its child.
    ASSERT_TRUE(SendMessage(bar, RB_SHOWBAND, 1, FALSE));
    EXPECT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 1);
    EXPECT_FALSE(IsWindowVisible(slider));
    ASSERT_TRUE(SendMessage(bar, RB_DELETEBAND, 1, 0));
    EXPECT_EQ(SendMessage(bar, RB_GETBANDCOUNT, 0, 0), 1);
}

TEST_F(ReBarTest, BottomAlignedAndBadRequests)
{
    ControlHost host(300, 200);
    HWND bar = host.Create(REBARCLASSNAME, CCS_BOTTOM, 0, 0, 0, 0, 60);
    REBARBANDINFO band = Band(nullptr, 50, 20, "Zoom", RBBS_NOGRIPPER);
    ASSERT_TRUE(SendMessage(bar, RB_INSERTBAND, 0, reinterpret_cast<LPARAM>(&band)));
    RECT client {};
    GetClientRect(host.hwnd, &client);
    EXPECT_EQ(ChildRect(host.hwnd, bar).bottom, client.bottom);

    REBARBANDINFO bad = band;
    bad.cbSize = 3;
    EXPECT_FALSE(SendMessage(bar, RB_INSERTBAND, 0, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(SendMessage(bar, RB_INSERTBAND, 0, 0));
    EXPECT_FALSE(SendMessage(bar, RB_SETBANDINFO, 5, reinterpret_cast<LPARAM>(&band)));
    EXPECT_FALSE(SendMessage(bar, RB_GETBANDINFO, 5, reinterpret_cast<LPARAM>(&band)));
    EXPECT_FALSE(SendMessage(bar, RB_DELETEBAND, 5, 0));
    EXPECT_FALSE(SendMessage(bar, RB_GETRECT, 0, 0));
    EXPECT_FALSE(SendMessage(bar, RB_SHOWBAND, 9, TRUE));
    EXPECT_EQ(SendMessage(bar, RB_GETBANDCOUNT, 0, 0), 1);
}

} // namespace
