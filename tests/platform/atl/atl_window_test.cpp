// tests/platform/atl/atl_window_test.cpp
//
// The window templates on the headless display: a window of our own class routes its
// messages and commands through its message map (and the rest to the default handling),
// the object learns of its window's end, the loop's filters run newest first and its idle
// handlers once per busy spell, and command states reach a menu.
#include "platform/atl/atl_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class CProbeWindow : public CWindowImpl<CProbeWindow> {
public:
    DECLARE_WND_CLASS_EX("GlimmoraAtlProbe", CS_DBLCLKS, COLOR_WINDOW + 1)

    BEGIN_MSG_MAP(CProbeWindow)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_USER + 1, OnPassOn)
    COMMAND_ID_HANDLER(100, OnHundred)
    COMMAND_RANGE_HANDLER(200, 210, OnRange)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        log.push_back("create");
        return 0;
    }
    LRESULT OnPassOn(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        log.push_back("pass on");
        handled = FALSE;
        return 77;
    }
    LRESULT OnHundred(WORD, WORD, HWND, BOOL&)
    {
        log.push_back("100");
        return 5;
    }
    LRESULT OnRange(WORD, WORD id, HWND, BOOL&)
    {
        log.push_back("range " + std::to_string(id));
        return 0;
    }
    void OnFinalMessage(HWND) override { finalSeen = true; }

    std::vector<std::string> log;
    bool finalSeen = false;
};

TEST(AtlWindow, MessagesAndCommandsGoThroughTheMap)
{
    CProbeWindow probe;
    const RECT rect { 10, 10, 210, 110 };
    HWND hwnd = probe.Create(nullptr, &rect, "probe", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(probe.m_hWnd, hwnd);
    ASSERT_FALSE(probe.log.empty());
    EXPECT_EQ(probe.log.front(), "create");
    EXPECT_EQ(SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(100, 0), 0), 5);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(204, 0), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(300, 0), 0), 0); // no handler
    // A handler that lets the message go on leaves it to the default handling (0).
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 0);
    // Messages the map does not name are the default handling's: the title is kept.
    char title[32] = {};
    GetWindowText(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "probe");
    EXPECT_EQ(probe.log, (std::vector<std::string> { "create", "100", "range 204", "pass on" }));
    // A second Create on a live object is refused.
    EXPECT_EQ(probe.Create(nullptr, &rect), nullptr);
    EXPECT_TRUE(probe.DestroyWindow());
    EXPECT_TRUE(probe.finalSeen);
    EXPECT_EQ(probe.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    // The object may make a window again after its last one ended.
    EXPECT_NE(probe.Create(nullptr, &rect), nullptr);
}

TEST(AtlWindow, ModifyStyleReportsAChange)
{
    CProbeWindow probe;
    const RECT rect { 0, 0, 100, 100 };
    ASSERT_NE(probe.Create(nullptr, &rect, "", WS_OVERLAPPEDWINDOW), nullptr);
    EXPECT_TRUE(probe.ModifyStyle(WS_CAPTION | WS_THICKFRAME, WS_POPUP, SWP_FRAMECHANGED));
    EXPECT_EQ(probe.GetStyle() & (WS_CAPTION | WS_THICKFRAME), 0u);
    EXPECT_NE(probe.GetStyle() & WS_POPUP, 0u);
    EXPECT_FALSE(probe.ModifyStyle(0, WS_POPUP));
    EXPECT_TRUE(probe.ModifyStyleEx(0, WS_EX_TOPMOST));
}

struct Filter : CMessageFilter {
    Filter(std::vector<std::string>& log, const char* name, UINT takes)
        : log(log)
        , name(name)
        , takes(takes)
    {
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message < WM_USER)
            return FALSE;
        log.push_back(name);
        return msg->message == takes;
    }
    std::vector<std::string>& log;
    const char* name;
    UINT takes;
};

struct Idle : CIdleHandler {
    BOOL OnIdle() override
    {
        if (++runs == 1 && firstRun)
            firstRun();
        return FALSE;
    }
    int runs = 0;
    std::function<void()> firstRun;
};

class CQuitWindow : public CWindowImpl<CQuitWindow> {
public:
    DECLARE_WND_CLASS_EX("GlimmoraAtlQuit", 0, 0)
    BEGIN_MSG_MAP(CQuitWindow)
    MESSAGE_HANDLER(WM_USER + 3, OnThird)
    MESSAGE_HANDLER(WM_USER + 9, OnQuit)
    END_MSG_MAP()
    LRESULT OnThird(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++thirds;
        return 0;
    }
    LRESULT OnQuit(UINT, WPARAM, LPARAM, BOOL&)
    {
        PostQuitMessage(3);
        return 0;
    }
    int thirds = 0;
};

TEST(AtlMessageLoop, FiltersNewestFirstAndIdleOncePerBusySpell)
{
    CQuitWindow window;
    const RECT rect { 0, 0, 50, 50 };
    ASSERT_NE(window.Create(nullptr, &rect), nullptr);
    std::vector<std::string> log;
    Filter older(log, "older", WM_USER + 2);
    Filter newer(log, "newer", 0);
    Idle idle;
    CMessageLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&newer);
    loop.AddIdleHandler(&idle);
    // The queue starts empty: the idle pass runs first and fills it.
    idle.firstRun = [&] {
        window.PostMessage(WM_USER + 2);
        window.PostMessage(WM_USER + 3);
        window.PostMessage(WM_USER + 9);
    };
    EXPECT_EQ(loop.Run(), 3);
    // The older filter takes the first message: the window never sees it.
    EXPECT_EQ(
        log, (std::vector<std::string> { "newer", "older", "newer", "older", "newer", "older" }));
    EXPECT_EQ(window.thirds, 1);
    EXPECT_EQ(idle.runs, 1); // the queue never emptied again before the quit
    EXPECT_TRUE(loop.RemoveIdleHandler(&idle));
    EXPECT_FALSE(loop.RemoveIdleHandler(&idle));
}

TEST(AtlUpdateUI, StatesReachTheMenuAndMarkChanges)
{
    CUpdateUIBase ui;
    ui.UIAddCommand(10, UPDUI_MENUPOPUP);
    ui.UIAddCommand(11, UPDUI_MENUPOPUP);
    EXPECT_FALSE(ui.UIEnable(99, FALSE)); // unknown
    EXPECT_TRUE(ui.UIIsEnabled(99));
    EXPECT_TRUE(ui.UISetCheck(10, 1));
    EXPECT_TRUE(ui.UIIsDirty(10));
    EXPECT_FALSE(ui.UIIsDirty(11));
    EXPECT_TRUE(ui.UIEnable(11, FALSE));
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 10, "Ten");
    AppendMenu(menu, MF_STRING, 11, "Eleven");
    ui.UIUpdateMenu(menu);
    EXPECT_NE(GetMenuState(menu, 10, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(menu, 11, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ui.UISetCheck(10, 0);
    ui.UIUpdateMenu(menu);
    EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(menu);
}

} // namespace
