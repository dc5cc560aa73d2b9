// tests/platform/win32/comctl/tooltip_test.cpp
//
// Tooltips: the initial, autopop and reshow delays run on timers; the tip shows next to the
// pointer with the text the tool has or its window gives on TTN_GETDISPINFO; a button press
// and leaving the tool cancel it; subclassed tool windows relay by themselves and get their
// procedure back; several lines with a maximum width; bad records are refused.
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <string>

using namespace glimmora::test;

namespace {

class Tooltips : public ::testing::Test {
protected:
    void SetUp() override { InitCommonControls(); }

    static HWND MakeTip(HWND owner)
    {
        return CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr,
            nullptr);
    }
    static void Delays(HWND tip, int initial, int autopop, int reshow)
    {
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, initial);
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, autopop);
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_RESHOW, reshow);
    }
    static void Relay(HWND tip, HWND window, UINT msg, int x, int y)
    {
        MSG m { window, msg, 0, MAKELPARAM(x, y), GetTickCount(), {} };
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    static TTTOOLINFO Info(HWND hwnd, UINT_PTR id, const char* text, RECT rect = {}, UINT flags = 0)
    {
        TTTOOLINFO ti {};
        ti.cbSize = sizeof ti;
        ti.uFlags = flags;
        ti.hwnd = hwnd;
        ti.uId = id;
        ti.rect = rect;
        ti.lpszText = const_cast<LPSTR>(text);
        return ti;
    }
    static std::string CurrentText(HWND tip)
    {
        TTTOOLINFO ti {};
        ti.cbSize = sizeof ti;
        if (!SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)))
            return {};
        char buffer[128] {};
        ti.lpszText = buffer;
        SendMessage(tip, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&ti));
        return buffer;
    }
    static bool Visible(HWND tip) { return IsWindowVisible(tip) != FALSE; }
};

std::vector<UINT> TipCodes(const ControlHost& host)
{
    std::vector<UINT> out;
    for (UINT code : host.NotifyCodes())
        if (code == TTN_GETDISPINFO || code == TTN_SHOW || code == TTN_POP)
            out.push_back(code);
    return out;
}

TEST_F(Tooltips, SubclassedWindowToolShowsNearThePointerAndPops)
{
    ControlHost host(400, 300, true);
    HWND button = host.Create("BUTTON", BS_PUSHBUTTON, 20, 30, 100, 30, 7, "Open");
    HWND tip = MakeTip(host.hwnd);
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(GetWindowLongPtr(tip, GWL_STYLE) & (WS_BORDER | WS_CAPTION)); // unframed
    auto original = GetWindowLongPtr(button, GWLP_WNDPROC);
    TTTOOLINFO ti = Info(host.hwnd, reinterpret_cast<UINT_PTR>(button), LPSTR_TEXTCALLBACK, {},
        TTF_IDISHWND | TTF_SUBCLASS);
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_NE(GetWindowLongPtr(button, GWLP_WNDPROC), original);
    Delays(tip, 20, 300, 10);
    HWND from = nullptr;
    UINT_PTR idFrom = 0;
    host.onNotify = [&](NMHDR* hdr) -> std::optional<LRESULT> {
        if (hdr->code == TTN_GETDISPINFO) {
            from = hdr->hwndFrom;
            idFrom = hdr->idFrom;
            strcpy(reinterpret_cast<NMTTDISPINFO*>(hdr)->szText, "Open an album");
        }
        return std::nullopt;
    };

    PostMessage(button, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    ASSERT_TRUE(PumpUntil([&] { return Visible(tip); }));
    std::vector<UINT> shown { TTN_GETDISPINFO, TTN_SHOW };
    EXPECT_EQ(TipCodes(host), shown);
    EXPECT_EQ(from, tip);
    EXPECT_EQ(idFrom, reinterpret_cast<UINT_PTR>(button));
    EXPECT_EQ(CurrentText(tip), "Open an album");
    POINT pointer { 10, 5 };
    ClientToScreen(button, &pointer);
    RECT r {};
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, pointer.x);
    EXPECT_GT(r.top, pointer.y); // below the pointer, not under it
    EXPECT_LT(r.top, pointer.y + 40);
    EXPECT_GT(r.right - r.left, 40);
    EXPECT_GT(r.bottom - r.top, 8);

    // The autopop delay hides it again.
    ASSERT_TRUE(PumpUntil([&] { return !Visible(tip); }));
    ASSERT_FALSE(TipCodes(host).empty());
    EXPECT_EQ(TipCodes(host).back(), TTN_POP);

    DestroyWindow(tip); // lets go of the button
    EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), original);
    PostMessage(button, WM_MOUSEMOVE, 0, MAKELPARAM(11, 5));
    glimmora::test::DispatchQueued();
}

TEST_F(Tooltips, PressOrLeavingCancelsAWaitingTip)
{
    ControlHost host(400, 300, true);
    HWND tip = MakeTip(host.hwnd);
    TTTOOLINFO ti = Info(host.hwnd, 1, "Rotate", RECT { 0, 0, 50, 50 });
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    Delays(tip, 60, 5000, 10);

    // Pressed before the delay ends: no tip, and none while the pointer stays on the tool.
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 10, 10);
    Relay(tip, host.hwnd, WM_LBUTTONDOWN, 10, 10);
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 12, 10);
    EXPECT_FALSE(PumpUntil([&] { return Visible(tip); }, 300));

    // Off the tool and back: the tip comes.
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 100, 100);
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 10, 10);
    ASSERT_TRUE(PumpUntil([&] { return Visible(tip); }));
    EXPECT_EQ(CurrentText(tip), "Rotate");

    // Leaving hides it at once; coming back waits for the delay again.
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 100, 100);
    EXPECT_FALSE(Visible(tip));
    EXPECT_FALSE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, 0));
    // Switched off, nothing shows.
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 10, 10);
    EXPECT_FALSE(PumpUntil([&] { return Visible(tip); }, 200));
    DestroyWindow(tip);
}

// A window opened over the tool (a double click that opens a picture over the grid) sends the
// tool no mouse message; the tip still goes, and stays while nothing covers the tool.
TEST_F(Tooltips, AWindowOpenedOverTheToolHidesItsTip)
{
    ControlHost host(400, 300, true);
    HWND tip = MakeTip(host.hwnd);
    TTTOOLINFO ti = Info(host.hwnd, 1, "p1.jpg", RECT { 0, 0, 200, 200 });
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    Delays(tip, 20, 100000, 10);
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 50, 50);
    ASSERT_TRUE(PumpUntil([&] { return Visible(tip); }));
    EXPECT_FALSE(PumpUntil([&] { return !Visible(tip); }, 400)) << "hidden though uncovered";

    RECT hostRect {};
    GetWindowRect(host.hwnd, &hostRect);
    HWND cover = CreateWindowEx(0, "Static", "Image", WS_POPUP | WS_VISIBLE, hostRect.left,
        hostRect.top, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(cover, nullptr);
    // Far sooner than the autopop delay.
    EXPECT_TRUE(PumpUntil([&] { return !Visible(tip); }, 5000));
    EXPECT_FALSE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, 0));
    DestroyWindow(cover);
    DestroyWindow(tip);
}

TEST_F(Tooltips, MovingToTheNextToolWhileShownUsesTheReshowDelay)
{
    ControlHost host(400, 300, true);
    HWND tip = MakeTip(host.hwnd);
    TTTOOLINFO a = Info(host.hwnd, 1, "Crop", RECT { 0, 0, 50, 50 });
    TTTOOLINFO b = Info(host.hwnd, 2, "Print", RECT { 50, 0, 100, 50 });
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&a));
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    // An initial delay longer than any test waits: only the reshow delay can bring tip b.
    Delays(tip, 100000, 100000, 20);
    SendMessage(tip, TTM_POPUP, 0, 0);
    ASSERT_TRUE(Visible(tip));
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 10, 10);
    ASSERT_TRUE(PumpUntil([&] { return Visible(tip); }));
    EXPECT_EQ(CurrentText(tip), "Crop");
    Relay(tip, host.hwnd, WM_MOUSEMOVE, 60, 10);
    ASSERT_TRUE(PumpUntil([&] { return Visible(tip) && CurrentText(tip) == "Print"; }));

    // New text shows in place; removing the tool under the pointer hides the tip.
    TTTOOLINFO update = Info(host.hwnd, 2, "Print the page");
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&update));
    EXPECT_EQ(CurrentText(tip), "Print the page");
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&update));
    EXPECT_FALSE(Visible(tip));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

    TTHITTESTINFO hit {};
    hit.hwnd = host.hwnd;
    hit.pt = POINT { 20, 20 };
    hit.ti.cbSize = sizeof hit.ti;
    EXPECT_TRUE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 1u);
    hit.pt = POINT { 70, 20 }; // the removed tool's place
    EXPECT_FALSE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    DestroyWindow(tip);
}

TEST_F(Tooltips, DelaysDeriveFromOneTimeOrTheDoubleClickTime)
{
    ControlHost host;
    HWND tip = MakeTip(host.hwnd);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 100);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1000);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 1234);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1234);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, -1);
    auto dbl = static_cast<LRESULT>(GetDoubleClickTime());
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), dbl);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), dbl * 10);
    DestroyWindow(tip);
}

TEST_F(Tooltips, MaximumWidthBreaksTheTextIntoLines)
{
    ControlHost host(400, 300, true);
    HWND tip = MakeTip(host.hwnd);
    const char* text = "Saves every photo of the album to a folder you choose";
    TTTOOLINFO ti = Info(host.hwnd, 1, text, RECT { 0, 0, 50, 50 });
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    auto size = [&] {
        SendMessage(tip, TTM_POPUP, 0, 0);
        RECT r {};
        GetWindowRect(tip, &r);
        SendMessage(tip, TTM_POP, 0, 0);
        return SIZE { r.right - r.left, r.bottom - r.top };
    };
    SIZE oneLine = size();
    EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 120), -1);
    SIZE lines = size();
    EXPECT_LT(lines.cx, oneLine.cx);
    EXPECT_LE(lines.cx, 120 + 16);
    EXPECT_GE(lines.cy, oneLine.cy * 2 - 10); // at least two lines
    DestroyWindow(tip);
}

// Whatever style its maker gives it, a tip is a tool window that never takes the activation:
// a window manager leaves the focus with the owner when it appears, and a press on it does
// not activate it.
TEST_F(Tooltips, ATipIsAToolWindowThatNeverActivates)
{
    ControlHost host(200, 100, true);
    for (DWORD exStyle : { DWORD { 0 }, DWORD { WS_EX_TOPMOST } }) {
        SCOPED_TRACE(exStyle);
        HWND tip = CreateWindowEx(exStyle, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, host.hwnd,
            nullptr, nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        EXPECT_EQ(SendMessage(tip, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(tip),
                      MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
        DestroyWindow(tip);
    }
}

TEST_F(Tooltips, BadRecordsAreRefused)
{
    ControlHost host;
    HWND tip = MakeTip(host.hwnd);
    EXPECT_FALSE(SendMessage(tip, TTM_ADDTOOL, 0, 0));
    TTTOOLINFO ti = Info(host.hwnd, 1, "A");
    ti.cbSize = 4;
    EXPECT_FALSE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    ti.cbSize = TTTOOLINFO_V1_SIZE; // the short record is enough
    EXPECT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_FALSE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti))); // twice
    TTTOOLINFO other = Info(host.hwnd, 99, nullptr);
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&other)); // unknown: no effect
    SendMessage(tip, TTM_DELTOOL, 0, 0);
    SendMessage(tip, TTM_RELAYEVENT, 0, 0);
    SendMessage(tip, TTM_HITTEST, 0, 0);
    EXPECT_FALSE(SendMessage(tip, TTM_ENUMTOOLS, 5, reinterpret_cast<LPARAM>(&other)));
    EXPECT_TRUE(SendMessage(tip, TTM_ENUMTOOLS, 0, reinterpret_cast<LPARAM>(&other)));
    EXPECT_EQ(other.uId, 1u);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    DestroyWindow(tip);
}

} // namespace
