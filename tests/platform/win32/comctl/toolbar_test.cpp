// tests/platform/win32/comctl/toolbar_test.cpp
//
// Toolbars: buttons added, inserted, read back and removed; clicks as WM_COMMAND only when
// released on the button; check buttons and check groups; drop-down buttons asking the
// parent; hit tests and item rectangles; the bar sizing itself along its parent's top;
// tooltip texts asked of the parent; bad indexes and records refused.
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

enum : int { kNew = 101, kOpen, kSave, kBold, kLeft, kCenter, kRight, kView };

TBBUTTON Btn(int image, int id, BYTE style = BTNS_BUTTON, const char* text = nullptr)
{
    TBBUTTON b {};
    b.iBitmap = image;
    b.idCommand = id;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = style;
    b.iString = reinterpret_cast<INT_PTR>(text);
    return b;
}

TBBUTTON Sep()
{
    return Btn(0, 0, BTNS_SEP);
}

class Toolbars : public ::testing::Test {
protected:
    void SetUp() override { InitCommonControls(); }

    // New, Open, Save | Bold | Left, Center, Right | View (drop-down)
    HWND MakeBar(ControlHost& host, DWORD style = TBSTYLE_FLAT)
    {
        HWND tb = host.Create(TOOLBARCLASSNAME, style, 0, 0, 0, 0, 50);
        SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBBUTTON buttons[] { Btn(0, kNew), Btn(1, kOpen), Btn(2, kSave), Sep(),
            Btn(3, kBold, BTNS_CHECK), Sep(), Btn(4, kLeft, BTNS_CHECKGROUP),
            Btn(5, kCenter, BTNS_CHECKGROUP), Btn(6, kRight, BTNS_CHECKGROUP), Sep(),
            Btn(7, kView, BTNS_DROPDOWN) };
        EXPECT_TRUE(
            SendMessage(tb, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons)));
        SendMessage(tb, TB_AUTOSIZE, 0, 0);
        return tb;
    }
    static RECT ItemRect(HWND tb, int index)
    {
        RECT r {};
        SendMessage(tb, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static int Index(HWND tb, int id)
    {
        return static_cast<int>(SendMessage(tb, TB_COMMANDTOINDEX, id, 0));
    }
    static void Click(HWND tb, int x, int y)
    {
        PostMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        glimmora::test::DispatchQueued();
    }
    static void ClickButton(HWND tb, int id)
    {
        RECT r = ItemRect(tb, Index(tb, id));
        Click(tb, r.left + 4, (r.top + r.bottom) / 2);
    }
    static bool Checked(HWND tb, int id)
    {
        return SendMessage(tb, TB_ISBUTTONCHECKED, id, 0) == TRUE;
    }
};

std::vector<int> CommandIds(const ControlHost& host)
{
    std::vector<int> out;
    for (const auto& c : host.commands)
        out.push_back(static_cast<int>(c.code));
    return out;
}

TEST_F(Toolbars, ButtonsAreKeptInOrderAndReadBack)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(SendMessage(tb, TB_BUTTONCOUNT, 0, 0), 11);
    TBBUTTON inserted = Btn(9, 200, BTNS_BUTTON, "Print");
    EXPECT_TRUE(SendMessage(tb, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&inserted)));
    EXPECT_EQ(Index(tb, 200), 1);
    EXPECT_EQ(Index(tb, kOpen), 2);
    TBBUTTON read {};
    ASSERT_TRUE(SendMessage(tb, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.idCommand, 200);
    EXPECT_EQ(read.iBitmap, 9);
    char text[32] {};
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONTEXT, 200, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Print");
    EXPECT_TRUE(SendMessage(tb, TB_DELETEBUTTON, 1, 0));
    EXPECT_EQ(Index(tb, 200), -1);
    EXPECT_EQ(Index(tb, kOpen), 1);

    // Strings added to the bar are named by index.
    LRESULT first = SendMessage(tb, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Copy\0Paste\0"));
    TBBUTTON paste = Btn(8, 201);
    paste.iString = first + 1;
    SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&paste));
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONTEXT, 201, 0), 5);
}

TEST_F(Toolbars, ClickSendsACommandOnlyWhenReleasedOnTheButton)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    ClickButton(tb, kOpen);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].code, static_cast<UINT>(kOpen));
    EXPECT_EQ(host.commands[0].from, tb);
    EXPECT_EQ(host.commands[0].pos, BN_CLICKED);

    // Pressed, dragged off and released elsewhere: nothing.
    RECT r = ItemRect(tb, Index(tb, kSave));
    PostMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    glimmora::test::DispatchQueued();
    EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONPRESSED, kSave, 0));
    PostMessage(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right + 60, r.top + 3));
    glimmora::test::DispatchQueued();
    EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONPRESSED, kSave, 0));
    PostMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 60, r.top + 3));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(host.commands.size(), 1u);

    // Disabled and hidden buttons do nothing; hidden ones have no place.
    SendMessage(tb, TB_ENABLEBUTTON, kNew, FALSE);
    EXPECT_EQ(SendMessage(tb, TB_ISBUTTONENABLED, kNew, 0), FALSE);
    ClickButton(tb, kNew);
    EXPECT_EQ(host.commands.size(), 1u);
    RECT openBefore = ItemRect(tb, Index(tb, kOpen));
    SendMessage(tb, TB_HIDEBUTTON, kNew, TRUE);
    EXPECT_EQ(SendMessage(tb, TB_ISBUTTONHIDDEN, kNew, 0), TRUE);
    RECT hidden {};
    EXPECT_FALSE(
        SendMessage(tb, TB_GETITEMRECT, Index(tb, kNew), reinterpret_cast<LPARAM>(&hidden)));
    EXPECT_LT(ItemRect(tb, Index(tb, kOpen)).left, openBefore.left); // moved into its place
}

TEST_F(Toolbars, CheckButtonsToggleAndGroupsKeepOneDown)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    ClickButton(tb, kBold);
    EXPECT_TRUE(Checked(tb, kBold));
    ClickButton(tb, kBold);
    EXPECT_FALSE(Checked(tb, kBold));

    ClickButton(tb, kLeft);
    EXPECT_TRUE(Checked(tb, kLeft));
    ClickButton(tb, kRight);
    EXPECT_FALSE(Checked(tb, kLeft));
    EXPECT_TRUE(Checked(tb, kRight));
    ClickButton(tb, kRight); // clicking the one down keeps it down
    EXPECT_TRUE(Checked(tb, kRight));
    SendMessage(tb, TB_CHECKBUTTON, kCenter, TRUE); // by message too, the group stays single
    EXPECT_TRUE(Checked(tb, kCenter));
    EXPECT_FALSE(Checked(tb, kRight));
    EXPECT_FALSE(Checked(tb, kBold)); // another group, untouched
    std::vector<int> expected { kBold, kBold, kLeft, kRight, kRight };
    EXPECT_EQ(CommandIds(host), expected);
}

TEST_F(Toolbars, DropDownButtonsAskTheParent)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    SendMessage(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    int item = -1;
    RECT where {};
    LRESULT answer = TBDDRET_DEFAULT;
    host.onNotify = [&](NMHDR* hdr) -> std::optional<LRESULT> {
        if (hdr->code != TBN_DROPDOWN)
            return std::nullopt;
        auto* nm = reinterpret_cast<NMTOOLBAR*>(hdr);
        item = nm->iItem;
        where = nm->rcButton;
        return answer;
    };
    RECT r = ItemRect(tb, Index(tb, kView));
    // The split arrow part drops down; the button part clicks.
    Click(tb, r.right - 4, (r.top + r.bottom) / 2);
    EXPECT_EQ(item, kView);
    EXPECT_EQ(where.left, r.left);
    EXPECT_TRUE(host.commands.empty());
    Click(tb, r.left + 3, (r.top + r.bottom) / 2);
    EXPECT_EQ(CommandIds(host), std::vector<int> { kView });

    // A whole drop-down button drops down anywhere; TREATPRESSED also clicks it.
    TBBUTTON b {};
    SendMessage(tb, TB_GETBUTTON, Index(tb, kView), reinterpret_cast<LPARAM>(&b));
    SendMessage(tb, TB_DELETEBUTTON, Index(tb, kView), 0);
    b.fsStyle = BTNS_WHOLEDROPDOWN;
    SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
    item = -1;
    answer = TBDDRET_TREATPRESSED;
    r = ItemRect(tb, Index(tb, kView));
    Click(tb, r.left + 3, (r.top + r.bottom) / 2);
    EXPECT_EQ(item, kView);
    EXPECT_EQ(CommandIds(host), (std::vector<int> { kView, kView }));
}

TEST_F(Toolbars, HitTestsAndRectsFollowTheLayout)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    RECT first = ItemRect(tb, 0);
    RECT second = ItemRect(tb, 1);
    RECT sep = ItemRect(tb, 3);
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(first.right - first.left, 23); // the default button over a 16 x 15 image
    EXPECT_EQ(first.bottom - first.top, 22);
    EXPECT_LT(sep.right - sep.left, first.right - first.left);
    for (int i : { 0, 1, 2, 4, 6, 10 }) {
        RECT r = ItemRect(tb, i);
        POINT centre { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        EXPECT_EQ(SendMessage(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&centre)), i);
    }
    POINT onSep { (sep.left + sep.right) / 2, (sep.top + sep.bottom) / 2 };
    EXPECT_LT(SendMessage(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onSep)), 0);
    POINT past { 390, 10 };
    EXPECT_LT(SendMessage(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&past)), 0);
    EXPECT_EQ(SendMessage(tb, TB_HITTEST, 0, 0), -1);

    // A bigger button size moves every button.
    SendMessage(tb, TB_SETBUTTONSIZE, 0, MAKELONG(40, 36));
    EXPECT_EQ(ItemRect(tb, 1).left, ItemRect(tb, 0).left + 40);
    EXPECT_EQ(ItemRect(tb, 0).bottom - ItemRect(tb, 0).top, 36);
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONSIZE, 0, 0), MAKELONG(40, 36));
}

TEST_F(Toolbars, BarSizesItselfAlongTheParentTop)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    RECT r {};
    GetWindowRect(tb, &r);
    POINT at { r.left, r.top };
    ScreenToClient(host.hwnd, &at);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    RECT client;
    GetClientRect(host.hwnd, &client);
    EXPECT_EQ(r.right - r.left, client.right);
    int height = r.bottom - r.top;
    EXPECT_GE(height, 22);
    EXPECT_LE(height, 22 + 10);

    // The parent grows: a WM_SIZE passed on makes the bar follow.
    MoveWindow(host.hwnd, 0, 0, 600, 300, TRUE);
    SendMessage(tb, WM_SIZE, 0, 0);
    GetClientRect(host.hwnd, &client);
    GetWindowRect(tb, &r);
    EXPECT_EQ(r.right - r.left, client.right);
    EXPECT_EQ(SendMessage(tb, TB_GETROWS, 0, 0), 1);

    // Wrapping: too narrow a parent gives more rows and a taller bar.
    HWND wrap = MakeBar(host, TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER);
    MoveWindow(host.hwnd, 0, 0, 120, 300, TRUE);
    SendMessage(wrap, TB_AUTOSIZE, 0, 0);
    EXPECT_GT(SendMessage(wrap, TB_GETROWS, 0, 0), 1);
    GetWindowRect(wrap, &r);
    EXPECT_GT(r.bottom - r.top, height + 10);
    EXPECT_GT(ItemRect(wrap, 10).top, ItemRect(wrap, 0).top);

    // CCS_NORESIZE keeps the size it was made with.
    HWND fixed = host.Create(TOOLBARCLASSNAME, CCS_NORESIZE | CCS_NOPARENTALIGN, 10, 100, 90, 30);
    SendMessage(fixed, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON one = Btn(0, kNew);
    SendMessage(fixed, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&one));
    SendMessage(fixed, TB_AUTOSIZE, 0, 0);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 30);
}

TEST_F(Toolbars, TooltipTextsComeFromTheParent)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS);
    auto tips = reinterpret_cast<HWND>(SendMessage(tb, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
    UINT_PTR asked = 0;
    host.onNotify = [&](NMHDR* hdr) -> std::optional<LRESULT> {
        if (hdr->code == TTN_GETDISPINFO) {
            asked = hdr->idFrom;
            reinterpret_cast<NMTTDISPINFO*>(hdr)->lpszText = const_cast<LPSTR>("Save the album");
        }
        return std::nullopt;
    };
    RECT r = ItemRect(tb, Index(tb, kSave));
    PostMessage(tb, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 5, r.top + 5));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }));
    EXPECT_EQ(asked, static_cast<UINT_PTR>(kSave));
    EXPECT_EQ(SendMessage(tb, TB_GETHOTITEM, 0, 0), Index(tb, kSave)); // hot under the pointer
    DestroyWindow(tb);
    EXPECT_FALSE(IsWindow(tips)); // the bar's own tooltip goes with it

    // One given to the bar stays its owner's.
    HWND given = CreateWindowEx(
        0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, host.hwnd, nullptr, nullptr, nullptr);
    HWND plain = MakeBar(host);
    SendMessage(plain, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(given), 0);
    EXPECT_EQ(SendMessage(given, TTM_GETTOOLCOUNT, 0, 0), 8); // a tool per button
    DestroyWindow(plain);
    EXPECT_TRUE(IsWindow(given));
    DestroyWindow(given);
}

TEST_F(Toolbars, TextWidensButtonsBesideOrGrowsThemBelowTheImage)
{
    ControlHost host(600, 300, true);
    TBBUTTON buttons[] { Btn(0, kNew, BTNS_BUTTON, "New album"), Btn(1, kOpen, BTNS_BUTTON, "Open"),
        Btn(2, kSave) };
    // Below the image: every button as tall as image and text, as wide as the widest text.
    HWND below = host.Create(TOOLBARCLASSNAME, TBSTYLE_FLAT, 0, 0, 0, 0, 51);
    SendMessage(below, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(below, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    RECT a = ItemRect(below, 0), b = ItemRect(below, 1);
    EXPECT_GT(a.bottom - a.top, 22 + 8);
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_GT(a.right - a.left, 23);
    // Beside it (TBSTYLE_LIST): each as wide as its own text; mixed buttons show text only
    // where BTNS_SHOWTEXT asks.
    HWND beside = host.Create(TOOLBARCLASSNAME, TBSTYLE_FLAT | TBSTYLE_LIST, 0, 0, 0, 0, 52);
    SendMessage(beside, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(beside, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    buttons[0].fsStyle = BTNS_SHOWTEXT;
    SendMessage(beside, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    a = ItemRect(beside, 0);
    b = ItemRect(beside, 1);
    RECT c = ItemRect(beside, 2);
    EXPECT_GT(a.right - a.left, b.right - b.left); // "New album" shows, "Open" does not
    EXPECT_EQ(b.right - b.left, c.right - c.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
}

TEST_F(Toolbars, BadIndexesAndRecordsAreRefused)
{
    ControlHost host;
    HWND tb = host.Create(TOOLBARCLASSNAME, 0, 0, 0, 0, 0);
    TBBUTTON b = Btn(0, kNew);
    // Nothing is added before the record size is told, nor with a wrong one.
    EXPECT_FALSE(SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)));
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON) - 8, 0);
    EXPECT_FALSE(SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)));
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    EXPECT_FALSE(SendMessage(tb, TB_ADDBUTTONS, 1, 0));
    EXPECT_TRUE(SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)));
    TBBUTTON out {};
    EXPECT_FALSE(SendMessage(tb, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&out)));
    EXPECT_FALSE(SendMessage(tb, TB_GETBUTTON, 0, 0));
    EXPECT_FALSE(SendMessage(tb, TB_DELETEBUTTON, 5, 0));
    EXPECT_FALSE(SendMessage(tb, TB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(SendMessage(tb, TB_ISBUTTONCHECKED, 999, 0), -1);
    EXPECT_FALSE(SendMessage(tb, TB_CHECKBUTTON, 999, TRUE));
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONTEXT, 999, 0), -1);
    EXPECT_EQ(SendMessage(tb, TB_BUTTONCOUNT, 0, 0), 1);
}

TEST_F(Toolbars, ButtonInfoChangesAButtonInPlace)
{
    ControlHost host;
    HWND tb = MakeBar(host, TBSTYLE_FLAT | TBSTYLE_LIST);
    SendMessage(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    const RECT before = ItemRect(tb, Index(tb, kOpen));

    // Open becomes a drop-down with a text: wider, and asking the parent on its arrow.
    TBBUTTONINFO info {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE | TBIF_TEXT | TBIF_LPARAM;
    info.fsStyle = BTNS_DROPDOWN;
    info.pszText = const_cast<LPSTR>("Recent");
    info.lParam = 42;
    ASSERT_TRUE(SendMessage(tb, TB_SETBUTTONINFO, kOpen, reinterpret_cast<LPARAM>(&info)));
    const RECT after = ItemRect(tb, Index(tb, kOpen));
    EXPECT_GT(after.right - after.left, before.right - before.left);

    char text[4] = "xxx"; // too small: cut, still ended
    TBBUTTONINFO out {};
    out.cbSize = sizeof out;
    out.dwMask = TBIF_STYLE | TBIF_TEXT | TBIF_LPARAM | TBIF_COMMAND | TBIF_IMAGE;
    out.pszText = text;
    out.cchText = sizeof text;
    EXPECT_EQ(
        SendMessage(tb, TB_GETBUTTONINFO, kOpen, reinterpret_cast<LPARAM>(&out)), Index(tb, kOpen));
    EXPECT_STREQ(text, "Rec");
    EXPECT_EQ(out.fsStyle, BTNS_DROPDOWN);
    EXPECT_EQ(out.lParam, 42u);
    EXPECT_EQ(out.idCommand, kOpen);
    EXPECT_EQ(out.iImage, 1);

    host.events.clear();
    Click(tb, after.right - 3, (after.top + after.bottom) / 2);
    EXPECT_EQ(host.NotifyCodes(), (std::vector<UINT> { TBN_DROPDOWN }));

    // By index, a new command id; then the old one is gone.
    TBBUTTONINFO id {};
    id.cbSize = sizeof id;
    id.dwMask = TBIF_BYINDEX | TBIF_COMMAND;
    id.idCommand = 0x7777;
    ASSERT_TRUE(SendMessage(tb, TB_SETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&id)));
    EXPECT_EQ(Index(tb, 0x7777), 0);
    EXPECT_EQ(Index(tb, kNew), -1);

    // Bad requests change nothing.
    TBBUTTONINFO bad = info;
    bad.cbSize = 8;
    EXPECT_FALSE(SendMessage(tb, TB_SETBUTTONINFO, kSave, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(SendMessage(tb, TB_SETBUTTONINFO, 999, reinterpret_cast<LPARAM>(&info)));
    EXPECT_FALSE(SendMessage(tb, TB_SETBUTTONINFO, kSave, 0));
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONINFO, 999, reinterpret_cast<LPARAM>(&out)), -1);
    info.dwMask |= TBIF_BYINDEX;
    EXPECT_FALSE(SendMessage(tb, TB_SETBUTTONINFO, 99, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessage(tb, TB_GETBUTTONTEXT, kSave, 0), 0);
}

} // namespace

// A disabled button's picture is embossed: its dark strokes in the shadow colour with a
// highlight one pixel down and right, and its pale areas dropped, so a mostly pale picture
// keeps its drawing rather than becoming a grey block.
TEST_F(Toolbars, DisabledPicturesKeepTheirStrokesAndDropPaleAreas)
{
    ControlHost host(200, 60, true);
    HWND tb = host.Create(TOOLBARCLASSNAME, TBSTYLE_FLAT, 0, 0, 0, 0, 50);
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // 16 x 16: a pale blue square with a dark two-pixel frame.
    std::vector<DWORD> pixels(16 * 16, 0xA8D4F4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 2 || y < 2 || x > 13 || y > 13)
                pixels[static_cast<size_t>(y * 16 + x)] = 0x404040;
    HBITMAP strip = CreateBitmap(16, 16, 1, 32, pixels.data());
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_GE(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    DeleteObject(strip);
    SendMessage(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    TBBUTTON b = Btn(0, kNew);
    b.fsState = 0; // disabled
    ASSERT_TRUE(SendMessage(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)));
    SendMessage(tb, TB_AUTOSIZE, 0, 0);
    InvalidateRect(tb, nullptr, TRUE);
    UpdateWindow(tb);

    const RECT r = ItemRect(tb, 0);
    const SIZE image { 16, 16 };
    const int ix = (r.left + r.right - image.cx) / 2;
    const int iy = (r.top + r.bottom - image.cy) / 2;
    HDC dc = GetDC(tb);
    // Where the picture sits: the first shadow pixel on the button's middle row is its frame.
    int left = -1;
    for (int x = r.left; x < r.right && left < 0; ++x)
        if (GetPixel(dc, x, iy + 8) == GetSysColor(COLOR_BTNSHADOW))
            left = x;
    ASSERT_GE(left, 0) << "no stroke drawn";
    EXPECT_NEAR(left, ix, 1);
    EXPECT_EQ(GetPixel(dc, left + 1, iy + 8), GetSysColor(COLOR_BTNSHADOW)); // the frame
    EXPECT_EQ(GetPixel(dc, left + 7, iy + 8), GetSysColor(COLOR_BTNFACE)); // the pale middle
    EXPECT_EQ(GetPixel(dc, left + 2, iy + 8), GetSysColor(COLOR_BTNHIGHLIGHT)); // the emboss
    ReleaseDC(tb, dc);
    SendMessage(tb, TB_SETIMAGELIST, 0, 0);
    ImageList_Destroy(list);
}

namespace {

// Text buttons without pictures (a presentation pad's): a checked one is pressed in (the
// shadow on its top and left edges, the light face inside), a greyed one writes its text in
// the grey text colour and never the button text's, and a plain one is flat.
TEST_F(Toolbars, CheckedButtonsArePressedInAndGreyedOnesGrey)
{
    ControlHost host(400, 100, true);
    HWND tb = host.Create(TOOLBARCLASSNAME, TBSTYLE_FLAT | TBSTYLE_LIST, 0, 0, 400, 40, 60);
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[] { Btn(I_IMAGENONE, kNew, BTNS_BUTTON, "Plain"),
        Btn(I_IMAGENONE, kBold, BTNS_CHECK, "Switch"),
        Btn(I_IMAGENONE, kSave, BTNS_BUTTON, "Greyed") };
    SendMessage(tb, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    SendMessage(tb, TB_CHECKBUTTON, kBold, TRUE);
    SendMessage(tb, TB_ENABLEBUTTON, kSave, FALSE);
    glimmora::test::DispatchQueued();
    UpdateWindow(tb);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    HDC dc = GetDC(tb);
    auto count = [&](const RECT& r, COLORREF colour) {
        int n = 0;
        for (LONG y = r.top + 1; y < r.bottom - 1; ++y)
            for (LONG x = r.left + 1; x < r.right - 1; ++x)
                n += GetPixel(dc, x, y) == colour;
        return n;
    };
    const RECT plain = ItemRect(tb, 0), on = ItemRect(tb, 1), off = ItemRect(tb, 2);
    EXPECT_EQ(GetPixel(dc, on.left, (on.top + on.bottom) / 2), shadow) << "pressed in";
    EXPECT_EQ(GetPixel(dc, (on.left + on.right) / 2, on.top), shadow);
    EXPECT_EQ(GetPixel(dc, on.right - 2, on.bottom - 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_NE(GetPixel(dc, plain.left, (plain.top + plain.bottom) / 2), shadow) << "flat";
    EXPECT_GT(count(plain, text), 5);
    EXPECT_GT(count(off, grey), 5);
    EXPECT_EQ(count(off, text), 0);
    ReleaseDC(tb, dc);
    // Its state reads back as drawn; the greyed one takes no click.
    EXPECT_TRUE(Checked(tb, kBold));
    ClickButton(tb, kSave);
    EXPECT_TRUE(CommandIds(host).empty());
    ClickButton(tb, kBold);
    EXPECT_FALSE(Checked(tb, kBold));
    EXPECT_EQ(CommandIds(host), std::vector<int> { kBold });
}

// The button under the pointer is hot until the pointer leaves the bar, even straight onto
// its parent.
TEST_F(Toolbars, TheHotButtonCoolsWhenThePointerLeavesTheBar)
{
    ControlHost host(400, 300, true);
    HWND tb = MakeBar(host);
    const RECT r = ItemRect(tb, Index(tb, kOpen));
    PostMessage(tb, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 4, r.top + 4));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(SendMessage(tb, TB_GETHOTITEM, 0, 0), Index(tb, kOpen));
    PostMessage(host.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
    glimmora::test::DispatchQueued();
    glimmora::test::DispatchQueued(); // the leave notice the move posted
    EXPECT_EQ(SendMessage(tb, TB_GETHOTITEM, 0, 0), -1);
}

} // namespace
