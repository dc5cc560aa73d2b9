// tests/corvan/dialogs_desktop_test.cpp
//
// The product's dialogs and question boxes on a person's desktop (Xvfb with openbox, xdotool as
// the mouse and keys), read back from what the window manager made of them: the buttons their
// frames offer, and a question asked on closing a window, in front with the focus however often
// the person presses that window's close button. Every wait is bounded.
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/search_dialog_table.h"

#include "tests/corvan/product_on_desktop.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// After the test framework, whose names X's macros would otherwise replace.
#include "tests/support/desktop_frames.h"

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The centre of a window on the screen.
POINT CentreOf(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// A click at the centre of a window, as the person's mouse does it.
bool ClickOn(HWND hwnd)
{
    const POINT at = CentreOf(hwnd);
    return hwnd && Desk().Click(at.x, at.y);
}

class DialogsOnDesktopTest : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override
    {
        if (!Desk().Running())
            GTEST_SKIP() << Desk().Why();
        m_folder = fs::canonical(HomePath("")).string() + "/Photos";
        MakePhotos(m_folder, kPhotos, 320, 240);
    }
    // The product started on the folder, its explorer on the screen.
    void Start()
    {
        m_product = std::make_unique<Product>("corva -nologo \"" + m_folder + "\"");
        m_explorerXid = OnScreen("Glimmora Explorer");
        ASSERT_NE(m_explorerXid, 0u);
        ASSERT_TRUE(
            WaitUntil([&] { return (m_frame = ShownWindowTitled("Glimmora Explorer")) != nullptr; },
                kWaitLimit));
    }
    // Keys typed one after another, each after the menu the one before opened.
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(Desk().Key(key));
    }

    std::string m_folder;
    std::unique_ptr<Product> m_product;
    unsigned long m_explorerXid = 0;
    HWND m_frame = nullptr;
};

} // namespace

// Dialogs opened from the explorer's menus, each with its caption's close button only: the
// window manager offers neither minimising nor maximising them, in its frame or its actions.
TEST_F(DialogsOnDesktopTest, ModalDialogsOfferNeitherMinimiseNorMaximise)
{
    struct Case {
        std::vector<std::string> keys;
        const char* title;
    };
    const Case cases[] = {
        { { "alt+h", "a" }, "About Glimmora" }, // Help > About Glimmora
        { { "alt+t", "p" }, "Preferences" }, // Tools > Preferences
    };
    Start();
    DesktopFrames frames(Desk().Name());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Keys(c.keys);
        const unsigned long xid = OnScreen(c.title);
        ASSERT_NE(xid, 0u) << "the menu opened no dialog";
        std::vector<std::string> actions;
        ASSERT_TRUE(WaitUntil(
            [&] {
                actions = frames.AtomNames(xid, "_NET_WM_ALLOWED_ACTIONS");
                return Holds(actions, "_NET_WM_ACTION_CLOSE");
            },
            kWaitLimit));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MINIMIZE"));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(Holds(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_TRUE(
            Holds(frames.AtomNames(xid, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_EQ(frames.TransientFor(xid), m_explorerXid);
        ASSERT_TRUE(Desk().Key("Escape"));
        ASSERT_TRUE(WaitUntil([&] { return ShownWindowTitled(c.title) == nullptr; }, kWaitLimit));
    }
    // The explorer itself keeps its buttons.
    const auto own = frames.AtomNames(m_explorerXid, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Holds(own, "_NET_WM_ACTION_MINIMIZE"));
    EXPECT_TRUE(Holds(own, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
}

// Global Search from the explorer's tool bar, a search of the folder, then the search window
// closed with its frame's close button while it holds results nobody kept: the question whether
// to keep them comes above every window of the program, with the focus, and takes the answer.
TEST_F(DialogsOnDesktopTest, ClosingTheSearchWindowAsksOnceAboveEveryWindow)
{
    automation::ClearShownMessageBoxes();
    Start();
    constexpr UINT kGlobalSearch = 32914;
    HWND bar = nullptr;
    for (HWND h = automation::FindWindowByClass(TOOLBARCLASSNAME, m_frame); h && !bar;
         h = GetWindow(h, GW_HWNDNEXT))
        if (SendMessage(h, TB_COMMANDTOINDEX, kGlobalSearch, 0) >= 0)
            bar = h;
    ASSERT_NE(bar, nullptr);
    RECT button {};
    SendMessage(bar, TB_GETITEMRECT, SendMessage(bar, TB_COMMANDTOINDEX, kGlobalSearch, 0),
        reinterpret_cast<LPARAM>(&button));
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&button), 2);
    ASSERT_TRUE(Desk().Click((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    const unsigned long searchXid = OnScreen("Global Search");
    ASSERT_NE(searchXid, 0u);
    HWND search = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] { return (search = ShownWindowTitled("Global Search")) != nullptr; }, kWaitLimit));

    // Where: the folder, typed into Look in; then Start.
    HWND folderBox = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            folderBox = automation::FindWindowByControlId(search, IDC_WHERE_FOLDER);
            return folderBox && IsWindowVisible(folderBox);
        },
        kWaitLimit));
    ASSERT_TRUE(ClickOn(folderBox));
    const HWND lookIn = automation::FindWindowByControlId(search, IDC_WHERE_FOLDERS);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(lookIn) != FALSE; }, kWaitLimit));
    RECT lookInRect {};
    GetWindowRect(lookIn, &lookInRect);
    ASSERT_TRUE(Desk().Click(lookInRect.left + 40, (lookInRect.top + lookInRect.bottom) / 2));
    ASSERT_TRUE(Desk().Type(m_folder));
    ASSERT_TRUE(ClickOn(automation::FindWindowByControlId(search, IDC_SEARCH_START)));
    const HWND status = automation::FindWindowByClass(STATUSCLASSNAME, search);
    ASSERT_NE(status, nullptr);
    const std::string total = "Total " + std::to_string(kPhotos);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int pane = 0; pane < 4; ++pane) {
                char text[256] = {};
                SendMessage(status, SB_GETTEXT, pane, reinterpret_cast<LPARAM>(text));
                if (total == text)
                    return true;
            }
            return false;
        },
        kWaitLimit))
        << "the search found nothing";

    // The close button: the right end of the manager's title bar.
    DesktopFrames frames(Desk().Name());
    ScreenFrame outer {};
    ASSERT_TRUE(frames.FrameOf(searchXid, &outer));
    RECT inner {};
    GetWindowRect(search, &inner);
    ASSERT_TRUE(Desk().Click(outer.right - 11, outer.top + (inner.top - outer.top) / 2));
    unsigned long question = 0;
    WaitUntil(
        [&] {
            for (unsigned long xid : Desk().WindowsTitled("Glimmora"))
                if (frames.TransientFor(xid) == searchXid)
                    question = xid;
            return question != 0;
        },
        kWaitLimit);
    ASSERT_NE(question, 0u) << "closing the search asked nothing";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return frames.StackedAbove(question, m_explorerXid)
                && frames.StackedAbove(question, searchXid);
        },
        kWaitLimit))
        << "the question is under another window of the program";
    EXPECT_TRUE(WaitUntil([&] { return Desk().FocusedWindow() == question; }, kWaitLimit))
        << "the question has not the focus";
    // The search window's close button once more, as a person does who sees no answer: the
    // question stays the one asked, in front, and a single No closes the search window.
    ASSERT_TRUE(Desk().Click(outer.right - 11, outer.top + (inner.top - outer.top) / 2));
    EXPECT_TRUE(WaitUntil([&] { return Desk().FocusedWindow() == question; }, kWaitLimit))
        << "another window took the focus from the question";
    ASSERT_TRUE(Desk().Key("n"));
    EXPECT_TRUE(
        WaitUntil([&] { return ShownWindowTitled("Global Search") == nullptr; }, kWaitLimit))
        << "the search window stayed";
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u) << "the question was asked again";
    EXPECT_NE(ShownWindowTitled("Glimmora Explorer"), nullptr);
}
