// tests/platform/win32/user/desktop_test.cpp
//
// The window layer on a person's desktop: a private Xvfb managed by openbox, the windows on
// threads of their own as the product's frames are, and xdotool as the person's mouse and keys.
// A sub-menu opens when the pointer rests on its item; the keys walk the menu while the pointer
// rests over it; keys after a menu closed with Esc reach the window; a question asked by a window
// behind another of the program's comes to the front and keeps its owner's input; a window put in
// the work area's corner keeps its title bar on the screen. Every wait is bounded.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "tests/support/desktop_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// After the test framework, whose names X's macros would otherwise replace.
#include "tests/support/desktop_frames.h"

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

enum : UINT { kDeskOpen = 100, kDeskRecent1, kDeskRecent2, kDeskClose, kDeskAsk = WM_APP + 1 };

DesktopSession& Desk()
{
    return DesktopSession::Get();
}

// A window of its own thread, as each of the product's frames is: made by make() on the
// thread, which then serves its queue until the window is gone.
class UiThread {
public:
    explicit UiThread(std::function<HWND()> make)
    {
        std::atomic<bool> made { false };
        m_thread = std::thread([&, make] {
            m_threadId = GetCurrentThreadId();
            m_window = make();
            made = true;
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        });
        WaitUntil([&] { return made.load(); }, kWaitLimit);
    }
    ~UiThread()
    {
        PostMessage(m_window, WM_CLOSE, 0, 0);
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_window; }

private:
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
    std::thread m_thread;
};

// File: Open, Recent > (two albums), Close.
HMENU MakeBar()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, kDeskRecent1, "&1 lake.kda");
    AppendMenu(recent, MF_STRING, kDeskRecent2, "&2 garden.kda");
    AppendMenu(file, MF_STRING, kDeskOpen, "&Open...\tCtrl+O");
    AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    AppendMenu(file, MF_STRING, kDeskClose, "&Close");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    return bar;
}

// A framed window with the menu bar, painted in one colour, shown and given the focus.
HWND MakeWindow(const char* title, COLORREF colour, int x, int y, TestWindow* behaviour)
{
    const std::string cls = std::string("Desk") + title;
    RegisterTestClass(cls.c_str(), CreateSolidBrush(colour));
    HWND hwnd = CreateWindowEx(0, cls.c_str(), title, WS_OVERLAPPEDWINDOW, x, y, 460, 320, nullptr,
        nullptr, nullptr, behaviour);
    SetMenu(hwnd, MakeBar());
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(hwnd);
    return hwnd;
}

// The X window of the program's window titled title, once the manager shows it; 0 if none came.
unsigned long ShownOnScreen(const std::string& title)
{
    unsigned long xid = 0;
    WaitUntil(
        [&] {
            const auto ids = Desk().WindowsTitled(title);
            xid = ids.empty() ? 0 : ids.front();
            return xid != 0;
        },
        kWaitLimit);
    return xid;
}

std::vector<HWND> ShownPopups()
{
    std::vector<HWND> popups;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (IsWindowVisible(hwnd) && automation::WindowClassName(hwnd) == "#32768")
                reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&popups));
    return popups;
}

POINT Centre(const RECT& r)
{
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// Clicks the bar's File item and waits for its menu; false when it did not open.
bool OpenFileMenu(HWND window)
{
    RECT item {};
    if (!GetMenuItemRect(window, GetMenu(window), 0, &item))
        return false;
    const POINT at = Centre(item);
    return Desk().Click(at.x, at.y)
        && WaitUntil([] { return ShownPopups().size() == 1; }, kWaitLimit);
}

// The pointer brought onto item index of the pop-up and a little further, as a hand comes to
// rest; false when the item is not there or the pointer did not move.
bool RestOnItem(HWND popup, int index)
{
    RECT item {};
    return automation::PopupMenuItemRect(popup, index, &item)
        && Desk().MoveTo(item.left + 10, Centre(item).y)
        && Desk().MoveTo(item.left + 14, Centre(item).y);
}

bool MenusClosed()
{
    return WaitUntil([] { return ShownPopups().empty(); }, kWaitLimit);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        MessageLog::Get().Clear();
    }
};

} // namespace

// A person points at "Recent" and waits: its sub-menu opens without a click, as on every
// desktop. Moving on to "Close" and waiting closes it again.
TEST_F(DesktopTest, ASubMenuOpensWhenThePointerRestsOnItsItem)
{
    TestWindow behaviour;
    UiThread ui([&] { return MakeWindow("Album", RGB(60, 90, 160), 120, 120, &behaviour); });
    ASSERT_NE(ShownOnScreen("Album"), 0u);
    ASSERT_TRUE(OpenFileMenu(ui.Window()));
    const HWND file = ShownPopups().front();
    ASSERT_TRUE(RestOnItem(file, 1)); // "Recent"
    EXPECT_TRUE(WaitUntil([] { return ShownPopups().size() == 2; }, kWaitLimit))
        << "the sub-menu did not open";
    ASSERT_TRUE(RestOnItem(file, 2)); // "Close"
    EXPECT_TRUE(WaitUntil([] { return ShownPopups().size() == 1; }, kWaitLimit))
        << "the sub-menu stayed open over another item";
    Desk().Key("Escape");
    Desk().Key("Escape");
    EXPECT_TRUE(MenusClosed());
    EXPECT_TRUE(MessageLog::Get().Only({ WM_COMMAND }, ui.Window()).empty());
}

// The pointer rests on "Recent" and its sub-menu opens, but the person walks the menu with
// the keys: Down goes on to "Close" in the menu they see highlighted (not into the sub-menu
// the pointer opened), Up comes back to "Recent", Right opens its sub-menu at its first
// album, Left closes it again and Right and Enter choose that album.
TEST_F(DesktopTest, TheKeysWalkTheMenuWhileThePointerRestsOverIt)
{
    TestWindow behaviour;
    UiThread ui([&] { return MakeWindow("Walk", RGB(150, 80, 60), 140, 130, &behaviour); });
    ASSERT_NE(ShownOnScreen("Walk"), 0u);
    ASSERT_TRUE(OpenFileMenu(ui.Window()));
    ASSERT_TRUE(RestOnItem(ShownPopups().front(), 1)); // "Recent"
    ASSERT_TRUE(WaitUntil([] { return ShownPopups().size() == 2; }, kWaitLimit))
        << "resting on the item did not open its sub-menu";

    struct Step {
        const char* key; // as xdotool names it
        size_t popups; // shown after it
        const char* otherwise;
    };
    const Step kSteps[] = {
        { "Down", 1, "Down went into the sub-menu the pointer opened" },
        { "Up", 1, "Up did not stay in the menu" },
        { "Right", 2, "Right on \"Recent\" did not open its sub-menu" },
        { "Left", 1, "Left did not close the sub-menu" },
        { "Right", 2, "Right did not open the sub-menu again" },
    };
    for (const Step& step : kSteps) {
        ASSERT_TRUE(Desk().Key(step.key));
        EXPECT_TRUE(WaitUntil([&] { return ShownPopups().size() == step.popups; }, kWaitLimit))
            << step.otherwise;
    }
    ASSERT_TRUE(Desk().Key("Return"));
    ASSERT_TRUE(MenusClosed());
    std::vector<WPARAM> chosen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            chosen.clear();
            for (const auto& m : MessageLog::Get().Only({ WM_COMMAND }, ui.Window()))
                chosen.push_back(LOWORD(m.wParam));
            return !chosen.empty();
        },
        kWaitLimit));
    EXPECT_EQ(chosen, std::vector<WPARAM> { kDeskRecent1 });
}

// A menu opened with a click and closed with Esc leaves the bar selected; the keys a person
// then presses for the window (the picture's next, first, last) must reach it, not be eaten.
TEST_F(DesktopTest, KeysAfterAMenuClosedWithEscReachTheWindow)
{
    TestWindow behaviour;
    UiThread ui([&] { return MakeWindow("Photo", RGB(90, 140, 70), 160, 140, &behaviour); });
    ASSERT_NE(ShownOnScreen("Photo"), 0u);
    struct Case {
        const char* key; // as xdotool names it
        WPARAM vk;
    };
    const Case kCases[] = { { "End", VK_END }, { "Home", VK_HOME }, { "space", VK_SPACE },
        { "BackSpace", VK_BACK } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        MessageLog::Get().Clear();
        ASSERT_TRUE(OpenFileMenu(ui.Window()));
        ASSERT_TRUE(Desk().Key("Escape"));
        ASSERT_TRUE(MenusClosed());
        ASSERT_TRUE(Desk().Key(c.key));
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const auto& m : MessageLog::Get().Only({ WM_KEYDOWN }, ui.Window()))
                    if (m.wParam == c.vk)
                        return true;
                return false;
            },
            kWaitLimit))
            << "the key did not reach the window";
        // Whatever the key did, the menu loop is over.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return MessageLog::Get().Count(ui.Window(), WM_EXITMENULOOP)
                    == MessageLog::Get().Count(ui.Window(), WM_ENTERMENULOOP);
            },
            kWaitLimit));
    }
}

// The search window asks whether to keep its results while the person works in another
// window of the program, in front of it: the question comes to the front with the focus,
// above that window, and its owner takes no menu input until it is answered.
TEST_F(DesktopTest, AQuestionComesToTheFrontAndKeepsItsOwnersInput)
{
    std::atomic<int> answer { 0 };
    TestWindow askerBehaviour;
    askerBehaviour.handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != kDeskAsk)
            return std::nullopt;
        answer = MessageBox(hwnd, "Would you like to save search results as a new album?",
            "Desk Question", MB_YESNO | MB_ICONQUESTION);
        return 0;
    };
    UiThread asker([&] { return MakeWindow("Search", RGB(60, 90, 160), 80, 80, &askerBehaviour); });
    ASSERT_NE(ShownOnScreen("Search"), 0u);
    TestWindow otherBehaviour;
    UiThread other(
        [&] { return MakeWindow("Other", RGB(200, 50, 40), 300, 260, &otherBehaviour); });
    const unsigned long otherXid = ShownOnScreen("Other");
    ASSERT_NE(otherXid, 0u);
    // The person works in the other window: it is in front, with the focus.
    RECT otherRect {};
    GetWindowRect(other.Window(), &otherRect);
    ASSERT_TRUE(Desk().Click(otherRect.left + 200, otherRect.top + 200));
    ASSERT_TRUE(WaitUntil([&] { return Desk().FocusedWindow() == otherXid; }, kWaitLimit));

    PostMessage(asker.Window(), kDeskAsk, 0, 0);
    const unsigned long question = ShownOnScreen("Desk Question");
    ASSERT_NE(question, 0u);
    EXPECT_TRUE(WaitUntil([&] { return Desk().FocusedWindow() == question; }, kWaitLimit))
        << "the question has not the focus";
    DesktopFrames frames(Desk().Name());
    EXPECT_TRUE(WaitUntil([&] { return frames.StackedAbove(question, otherXid); }, kWaitLimit))
        << "the question is under the window in front";

    // A click on the owner's menu bar opens nothing; the question keeps the focus and answers
    // the key its "No" button takes.
    RECT fileItem {};
    ASSERT_TRUE(GetMenuItemRect(asker.Window(), GetMenu(asker.Window()), 0, &fileItem));
    ASSERT_TRUE(Desk().Click(Centre(fileItem).x, Centre(fileItem).y));
    ASSERT_TRUE(Desk().Key("n"));
    EXPECT_TRUE(WaitUntil([&] { return answer.load() != 0; }, kWaitLimit));
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(MessageLog::Get().Count(asker.Window(), WM_INITMENUPOPUP), 0u)
        << "the owner opened its menu under the question";
}

// A question asked by a window is marked for the window manager as that window's dialog:
// transient for it, of the dialog type and kept out of the task bar, while the window itself is
// a normal one. A click on the owner leaves the question above it.
TEST_F(DesktopTest, AQuestionIsTheDialogOfItsOwnerForTheWindowManager)
{
    std::atomic<int> answer { 0 };
    TestWindow askerBehaviour;
    askerBehaviour.handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != kDeskAsk)
            return std::nullopt;
        answer = MessageBox(hwnd, "Would you like to remove the album from the list?", "Desk Hints",
            MB_YESNO | MB_ICONQUESTION);
        return 0;
    };
    UiThread asker(
        [&] { return MakeWindow("Albums", RGB(60, 160, 90), 120, 100, &askerBehaviour); });
    const unsigned long askerXid = ShownOnScreen("Albums");
    ASSERT_NE(askerXid, 0u);
    PostMessage(asker.Window(), kDeskAsk, 0, 0);
    const unsigned long question = ShownOnScreen("Desk Hints");
    ASSERT_NE(question, 0u);

    DesktopFrames frames(Desk().Name());
    EXPECT_EQ(frames.TransientFor(question), askerXid);
    // A dialog whatever comes before it (a kind this manager never minimises).
    const auto types = frames.AtomNames(question, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "_NET_WM_WINDOW_TYPE_DIALOG");
    const auto states = frames.AtomNames(question, "_NET_WM_STATE");
    EXPECT_TRUE(
        std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end())
        << "the question would have a task-bar entry";
    EXPECT_EQ(frames.TransientFor(askerXid), 0u);
    EXPECT_EQ(frames.AtomNames(askerXid, "_NET_WM_WINDOW_TYPE"),
        std::vector<std::string> { "_NET_WM_WINDOW_TYPE_NORMAL" });
    const auto askerStates = frames.AtomNames(askerXid, "_NET_WM_STATE");
    EXPECT_TRUE(std::find(askerStates.begin(), askerStates.end(), "_NET_WM_STATE_SKIP_TASKBAR")
        == askerStates.end())
        << "the window has no task-bar entry";

    RECT askerRect {};
    GetWindowRect(asker.Window(), &askerRect);
    ASSERT_TRUE(Desk().Click(askerRect.left + 20, askerRect.bottom - 20));
    EXPECT_TRUE(WaitUntil([&] { return frames.StackedAbove(question, askerXid); }, kWaitLimit))
        << "the question went under its owner";
    ASSERT_TRUE(WaitUntil([&] { return Desk().FocusedWindow() == question; }, kWaitLimit));
    ASSERT_TRUE(Desk().Key("n"));
    EXPECT_TRUE(WaitUntil([&] { return answer.load() == IDNO; }, kWaitLimit));
}

// A window put at the work area's top left corner: the title bar the manager draws above it
// is on the screen, where the person can take it.
TEST_F(DesktopTest, AWindowInTheWorkAreasCornerKeepsItsTitleBarOnTheScreen)
{
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    TestWindow behaviour;
    UiThread ui(
        [&] { return MakeWindow("Corner", RGB(120, 120, 40), work.left, work.top, &behaviour); });
    const unsigned long xid = ShownOnScreen("Corner");
    ASSERT_NE(xid, 0u);
    DesktopFrames frames(Desk().Name());
    ScreenFrame frame {};
    ASSERT_TRUE(WaitUntil([&] { return frames.FrameOf(xid, &frame); }, kWaitLimit));
    EXPECT_GE(frame.top, 0) << "the title bar is above the screen";
    EXPECT_GE(frame.left, 0);
}

// Windows the program lets the system place (the search window) step down from the work
// area's corner, never from the screen's, where the manager's title bar would go above it; and
// their default size stays inside the work area.
TEST_F(DesktopTest, WindowsPlacedByDefaultStayInTheWorkArea)
{
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    RegisterTestClass("DeskDefault", CreateSolidBrush(RGB(40, 40, 120)));
    // As many as the steps down take before they start again at the corner.
    for (int i = 0; i < 10; ++i) {
        HWND hwnd = CreateWindowEx(0, "DeskDefault", "Default", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        RECT r {};
        GetWindowRect(hwnd, &r);
        DestroyWindow(hwnd);
        EXPECT_GE(r.top, work.top) << "window " << i;
        EXPECT_GE(r.left, work.left) << "window " << i;
        EXPECT_LE(r.bottom, work.bottom) << "window " << i;
        EXPECT_LE(r.right, work.right) << "window " << i;
    }
}
