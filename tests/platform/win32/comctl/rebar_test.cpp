// tests/platform/win32/comctl/rebar_test.cpp
//
// The rebar: bands in rows (a break, the last band taking the rest), children placed inside
// their bands, the height told to the parent, band information in and out, hidden bands,
// the bar along the top or bottom of its parent, a band that takes the rest of its row
// (RB_MAXIMIZEBAND, RB_MINIMIZEBAND, ideal widths), band images from the bar's image list,
// and bad requests.
#include "tests/platform/win32/comctl/control_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

int Width(const RECT& r)
{
    return r.right - r.left;
}

RECT BandRect(HWND bar, int index)
{
    RECT r {};
    SendMessage(bar, RB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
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

// Three bands without grippers in one row, as a strip of text, a button and a tool bar: the
// last band takes the rest until another is maximised; a minimised band keeps only its
// smallest width; an ideal width is asked for with fIdeal; the band that fills keeps filling
// when the bar grows.
TEST_F(ReBarTest, AMaximisedBandTakesTheRestOfItsRow)
{
    ControlHost host(600, 200);
    HWND bar = host.Create(REBARCLASSNAME, RBS_FIXEDORDER, 0, 0, 0, 0, 70);
    struct Strip {
        UINT minWidth;
        UINT ideal;
        HWND child;
    };
    Strip strips[] = { { 100, 100, nullptr }, { 40, 40, nullptr }, { 150, 200, nullptr } };
    for (Strip& strip : strips) {
        strip.child = host.Create("Static", 0, 0, 0, 10, 10, 71);
        REBARBANDINFO band = Band(strip.child, strip.minWidth, 20, nullptr, RBBS_NOGRIPPER);
        band.fMask |= RBBIM_IDEALSIZE | RBBIM_SIZE;
        band.cxIdeal = strip.ideal;
        band.cx = strip.minWidth + 50; // wider than the smallest: minimising takes it back
        ASSERT_TRUE(SendMessage(
            bar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
    }
    ASSERT_EQ(SendMessage(bar, RB_GETROWCOUNT, 0, 0), 1);
    // Each band's smallest width: header (2 without a gripper), child, gap (4).
    auto smallest = [&](int i) { return 2 + static_cast<int>(strips[i].minWidth) + 4; };
    auto expectRow = [&](const std::vector<int>& widths, const char* what) {
        int x = 0;
        for (int i = 0; i < 3; ++i) {
            const RECT r = BandRect(bar, i);
            EXPECT_EQ(r.left, x) << what << ", band " << i;
            EXPECT_EQ(Width(r), widths[static_cast<size_t>(i)]) << what << ", band " << i;
            // The child lies inside its band, as wide as the band allows.
            const RECT c = ChildRect(bar, strips[i].child);
            EXPECT_GE(c.left, r.left) << what;
            EXPECT_LE(c.right, r.right) << what;
            EXPECT_GE(Width(c), static_cast<int>(strips[i].minWidth)) << what;
            x = r.right;
        }
        EXPECT_EQ(x, 600) << what;
    };
    expectRow({ 150, 90, 600 - 150 - 90 }, "the last band takes the rest");

    ASSERT_TRUE(SendMessage(bar, RB_MINIMIZEBAND, 1, 0));
    expectRow({ 150, smallest(1), 600 - 150 - smallest(1) }, "band 1 minimised");

    ASSERT_TRUE(SendMessage(bar, RB_MAXIMIZEBAND, 0, FALSE));
    expectRow({ 600 - smallest(1) - smallest(2), smallest(1), smallest(2) }, "band 0 maximised");
    EXPECT_GT(Width(ChildRect(bar, strips[0].child)), 350);

    // Band 2 asks for its ideal width; band 0 still takes what is left.
    const int ideal = 2 + 200 + 4;
    ASSERT_TRUE(SendMessage(bar, RB_MAXIMIZEBAND, 2, TRUE));
    expectRow({ 600 - smallest(1) - ideal, smallest(1), ideal }, "band 2 at its ideal width");

    // A wider parent: the growth goes to the band that fills, not to the last.
    SetWindowPos(host.hwnd, nullptr, 0, 0, 700, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT client {};
    GetClientRect(host.hwnd, &client);
    SendMessage(bar, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    EXPECT_EQ(Width(BandRect(bar, 2)), ideal);
    EXPECT_EQ(BandRect(bar, 2).right, client.right);
    EXPECT_EQ(Width(BandRect(bar, 0)), client.right - smallest(1) - ideal);

    // Minimising the filling band gives the rest back to the last band.
    ASSERT_TRUE(SendMessage(bar, RB_MINIMIZEBAND, 0, 0));
    EXPECT_EQ(Width(BandRect(bar, 0)), smallest(0));
    EXPECT_EQ(BandRect(bar, 2).right, client.right);
    EXPECT_GT(Width(BandRect(bar, 2)), ideal);

    // Bad indexes change nothing.
    const RECT before[] = { BandRect(bar, 0), BandRect(bar, 1), BandRect(bar, 2) };
    EXPECT_FALSE(SendMessage(bar, RB_MAXIMIZEBAND, 3, FALSE));
    EXPECT_FALSE(SendMessage(bar, RB_MAXIMIZEBAND, static_cast<WPARAM>(-1), TRUE));
    EXPECT_FALSE(SendMessage(bar, RB_MINIMIZEBAND, 3, 0));
    for (int i = 0; i < 3; ++i) {
        const RECT after = BandRect(bar, i);
        EXPECT_TRUE(EqualRect(&before[i], &after)) << "band " << i;
    }
}

// The bar's image list gives a band its image: drawn at the band's start, before its child,
// which moves right to make room; a band without an image, or with an index past the list,
// shows none. The list stays the caller's.
TEST_F(ReBarTest, ABandShowsItsImageFromTheBarsList)
{
    ControlHost host(400, 200, true);
    HWND bar = host.Create(REBARCLASSNAME, RBS_FIXEDORDER, 0, 0, 0, 0, 80);
    HWND child = host.Create("Static", 0, 0, 0, 10, 10, 81);
    REBARBANDINFO band = Band(child, 100, 20, nullptr, RBBS_NOGRIPPER);
    ASSERT_TRUE(SendMessage(bar, RB_INSERTBAND, 0, reinterpret_cast<LPARAM>(&band)));
    REBARBANDINFO out {};
    out.cbSize = sizeof out;
    out.fMask = RBBIM_IMAGE;
    ASSERT_TRUE(SendMessage(bar, RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(out.iImage, -1); // none until one is given
    const int plainLeft = ChildRect(bar, child).left;

    HIMAGELIST images = SolidImages({ RGB(200, 0, 0), RGB(0, 0, 200) });
    REBARINFO info {};
    info.cbSize = sizeof info;
    info.fMask = RBIM_IMAGELIST;
    info.himl = images;
    ASSERT_TRUE(SendMessage(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info)));
    REBARINFO got {};
    got.cbSize = sizeof got;
    got.fMask = RBIM_IMAGELIST;
    ASSERT_TRUE(SendMessage(bar, RB_GETBARINFO, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.himl, images);
    EXPECT_EQ(ChildRect(bar, child).left, plainLeft); // a list alone shows nothing

    auto imageColour = [&] {
        RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const RECT r = BandRect(bar, 0);
        HDC dc = GetDC(bar);
        const COLORREF c = GetPixel(dc, r.left + 2 + 8, (r.top + r.bottom) / 2);
        ReleaseDC(bar, dc);
        return c;
    };
    REBARBANDINFO image {};
    image.cbSize = sizeof image;
    image.fMask = RBBIM_IMAGE;
    struct Case {
        int index;
        bool shown;
        COLORREF colour;
    };
    const Case cases[] = { { 1, true, RGB(0, 0, 200) }, { 0, true, RGB(200, 0, 0) },
        { 2, false, 0 }, { -1, false, 0 } };
    for (const Case& c : cases) {
        image.iImage = c.index;
        ASSERT_TRUE(SendMessage(bar, RB_SETBANDINFO, 0, reinterpret_cast<LPARAM>(&image)));
        const RECT r = BandRect(bar, 0);
        if (c.shown) {
            EXPECT_EQ(imageColour(), c.colour) << "image " << c.index;
            EXPECT_GE(ChildRect(bar, child).left, plainLeft + 16) << "image " << c.index;
            EXPECT_GE(r.bottom - r.top, 16 + 4) << "image " << c.index;
        } else {
            const COLORREF shown = imageColour();
            EXPECT_NE(shown, RGB(200, 0, 0)) << "image " << c.index;
            EXPECT_NE(shown, RGB(0, 0, 200)) << "image " << c.index;
            EXPECT_EQ(ChildRect(bar, child).left, plainLeft) << "image " << c.index;
        }
    }

    // A handle that is no image list, a wrong size or an unknown mask bit changes nothing;
    // a null list takes the images away.
    image.iImage = 1;
    SendMessage(bar, RB_SETBANDINFO, 0, reinterpret_cast<LPARAM>(&image));
    HIMAGELIST dead = SolidImages({ RGB(0, 200, 0) });
    ImageList_Destroy(dead);
    REBARINFO bad = info;
    bad.himl = dead;
    EXPECT_FALSE(SendMessage(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&bad)));
    bad = info;
    bad.cbSize = 4;
    EXPECT_FALSE(SendMessage(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&bad)));
    bad = info;
    bad.fMask = 0x10;
    EXPECT_FALSE(SendMessage(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(SendMessage(bar, RB_SETBARINFO, 0, 0));
    EXPECT_FALSE(SendMessage(bar, RB_GETBARINFO, 0, 0));
    EXPECT_EQ(imageColour(), RGB(0, 0, 200));
    info.himl = nullptr;
    ASSERT_TRUE(SendMessage(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(ChildRect(bar, child).left, plainLeft);
    DestroyWindow(bar);
    ImageList_Destroy(images);
}

// An owner-drawn child of a band is drawn by the rebar's parent, which its WM_DRAWITEM reaches
// through the rebar as its notices do.
TEST_F(ReBarTest, AnOwnerDrawnChildIsDrawnByTheRebarsParent)
{
    ControlHost host(300, 200, true);
    HWND bar = host.Create(REBARCLASSNAME, 0, 0, 0, 0, 0, 90);
    HWND button = host.Create("Button", BS_OWNERDRAW, 0, 0, 40, 20, 91);
    REBARBANDINFO band = Band(button, 40, 20, nullptr, RBBS_NOGRIPPER, 91);
    ASSERT_TRUE(SendMessage(bar, RB_INSERTBAND, 0, reinterpret_cast<LPARAM>(&band)));
    ASSERT_EQ(GetParent(button), bar);
    host.events.clear();
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    bool drawn = false;
    for (const HostEvent& e : host.events)
        drawn = drawn || (e.message == WM_DRAWITEM && e.from == button);
    EXPECT_TRUE(drawn);
}

} // namespace
