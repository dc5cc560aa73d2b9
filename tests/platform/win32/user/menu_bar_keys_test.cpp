// tests/platform/win32/user/menu_bar_keys_test.cpp
//
// The keyboard on a frame window's menu bar, as the display delivers it: Alt pressed and
// released, F10, Alt with a mnemonic, arrows along the bar and in its pop-ups, Enter, Esc
// one level at a time, WM_MENUCHAR for characters no item has; the system menu on
// Alt+Space; a click on the menu bar, and the first click after the menus closed.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The ids run on from 100, so Open is 100, Recent's item 102 and About 106. None is 0, which lets
// the path test use 0 for "no command expected".
enum : UINT { kMenuBarKeysOpen = 100, kMenuBarKeysSave, kRecent1, kClose, kZoom, kFit, kAbout };

// A key as the display posts it: a virtual key down (and up), or a character.
struct Key {
    // Post uses the kind as an index into its message table, so a kind added or moved here must be
    // added or moved there too.
    enum Kind { Down, Up, SysDown, SysUp, Char, SysChar } kind;
    WPARAM code;
};
// Alt pressed and released with nothing between, which selects the bar without opening a menu.
const Key kAlt[] = { { Key::SysDown, VK_MENU }, { Key::SysUp, VK_MENU } };

// For a lower-case letter the arithmetic gives the upper-case code, which is also its virtual key:
// 'v' gives 'V', 0x56. The character follows its key because Drain translates nothing. Alt's
// release is a plain key here, while in kAlt it is a system key.
std::vector<Key> AltWith(char letter)
{
    return { { Key::SysDown, VK_MENU }, { Key::SysDown, static_cast<WPARAM>(letter - 'a' + 'A') },
        { Key::SysChar, static_cast<WPARAM>(letter) }, { Key::Up, VK_MENU } };
}

class MenuBarKeysTest : public ::testing::Test {
protected:
    // Builds File (Open, grayed Save, separator, Recent, Close), View (Zoom, Fit) and Help
    // (About). The key walks count their steps along this order, so moving or adding an item
    // changes what they choose. Each pop-up belongs to the menu it is appended to, and the bar to
    // the window after SetMenu, so nothing here is destroyed by hand.
    void SetUp() override
    {
        m_window = CreateTestWindow("MenuBarKeys", "Album", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30,
            30, 400, 300, nullptr, 0, &m_behaviour);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        HMENU recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, kRecent1, "&1 lake.kda");
        AppendMenu(file, MF_STRING, kMenuBarKeysOpen, "&Open...\tCtrl+O");
        // Grayed and directly below Open, so a single Down from the first item lands on something
        // that Enter must not choose.
        AppendMenu(file, MF_STRING | MF_GRAYED, kMenuBarKeysSave, "&Save");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenu(file, MF_STRING, kClose, "&Close");
        HMENU view = CreatePopupMenu();
        AppendMenu(view, MF_STRING, kZoom, "&Zoom");
        AppendMenu(view, MF_STRING, kFit, "&Fit");
        HMENU help = CreatePopupMenu();
        AppendMenu(help, MF_STRING, kAbout, "&About");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
        SetMenu(m_window, bar);
        m_bar = bar;
        // Messages from creating the window and setting its menu are read and then dropped from
        // the log, so a test sees only what it caused.
        Drain();
        MessageLog::Get().Clear();
    }
    void TearDown() override
    {
        // The messages of the window's destruction must not reach a handler that a test installed
        // for its own steps.
        m_behaviour.handler = nullptr;
        // The system menu test closes the window itself, so it may be gone already.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        MessageLog::Get().Clear();
    }
    // Reads the thread's queue until it is empty. A key that opens the menus starts the menu loop
    // inside DispatchMessage, and that loop takes the following keys from the same queue; this is
    // why the tests post a whole walk before they drain. TranslateMessage is left out on purpose:
    // with it, keys would produce their characters a second time.
    static void Drain()
    {
        MSG msg;
        // Characters come posted with their keys, as the display reports them.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // Only queues the keys; nothing happens until Drain, or a menu loop that is already running,
    // reads them.
    void Post(const std::vector<Key>& keys)
    {
        // The order is that of Key::Kind: SysDown is 2 and picks WM_SYSKEYDOWN.
        static constexpr UINT kMessages[]
            = { WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR };
        for (const Key& k : keys) {
            // The low word is the repeat count, one press.
            LPARAM lParam = 1;
            // Bits 30 and 31 say that the key was down before and is now being released, so a
            // plain key up carries 0xC0000001.
            if (k.kind == Key::Up || k.kind == Key::SysUp)
                lParam |= LPARAM(3) << 30;
            // Bit 29 is the context code, set while Alt is held. Alt's own release in kAlt
            // therefore carries 0xE0000001.
            if (k.kind == Key::SysDown || k.kind == Key::SysUp || k.kind == Key::SysChar)
                lParam |= LPARAM(1) << 29;
            PostMessage(m_window, kMessages[k.kind], k.code, lParam);
        }
    }
    // The commands the window got after the keys.
    std::vector<UINT> Commands(const std::vector<Key>& keys)
    {
        // Cleared before the walk and not after it, so callers can go on to count the loop and
        // pop-up messages of the same walk.
        MessageLog::Get().Clear();
        Post(keys);
        Drain();
        std::vector<UINT> ids;
        for (const auto& m : MessageLog::Get().Only({ WM_COMMAND }, m_window))
            ids.push_back(LOWORD(m.wParam));
        return ids;
    }
    // The window is created with a pointer to this object, so it has to live as long as the window
    // does. Tests change its handler while the window exists.
    TestWindow m_behaviour;
    HWND m_window = nullptr;
    // Owned by the window that has it as its menu, not by the fixture. One test moves it to
    // another window.
    HMENU m_bar = nullptr;
};

// Puts the pieces in one list in the order given, so that a walk can be posted whole.
std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts)
{
    std::vector<Key> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Presses without releases: the menus in these walks act on the key going down.
std::vector<Key> Keys(std::initializer_list<WPARAM> vks)
{
    std::vector<Key> keys;
    for (WPARAM vk : vks)
        keys.push_back({ Key::Down, vk });
    return keys;
}

// All cases run on the same window, so each walk has to end with the menus closed, or the next one
// would start inside a menu.
TEST_F(MenuBarKeysTest, KeysOnTheMenuBar)
{
    // The owner answers 'x' on the bar with its last item, Help.
    m_behaviour.handler = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // The high word of wParam is 0 for the bar and holds a menu flag for a pop-up, so the
        // answer is given only on the bar. The 2 in it is a zero-based position: File 0, View 1,
        // Help 2. Other messages get no answer from this handler.
        if (msg == WM_MENUCHAR && LOWORD(wParam) == 'x' && HIWORD(wParam) == 0)
            return MAKELRESULT(2, MNC_EXECUTE);
        return std::nullopt;
    };
    const std::vector<Key> alt(std::begin(kAlt), std::end(kAlt));
    struct Case {
        const char* what;
        std::vector<Key> keys;
        // Empty, or a single id: the check below compares only the first.
        std::vector<UINT> commands;
    };
    // A menu opens with its first item selected, and selection wraps at both ends. For "Right on a
    // sub-menu item", Alt+F selects Open, Up wraps to Close, Up again reaches Recent, Right opens
    // it on its only item and Enter sends 102. In "Alt, Right" the first Enter only opens View;
    // the second chooses Zoom.
    const std::vector<Case> kCases = {
        { "Alt, Down opens File at its first item", Join({ alt, Keys({ VK_DOWN, VK_RETURN }) }),
            { kMenuBarKeysOpen } },
        { "Alt, Right moves along the bar", Join({ alt, Keys({ VK_RIGHT, VK_RETURN, VK_RETURN }) }),
            { kZoom } },
        { "F10 enters the bar too",
            { { Key::SysDown, VK_F10 }, { Key::SysUp, VK_F10 }, { Key::Down, VK_LEFT },
                { Key::Down, VK_DOWN }, { Key::Down, VK_RETURN } },
            { kAbout } },
        { "Alt+mnemonic opens that menu", Join({ AltWith('v'), Keys({ VK_DOWN, VK_RETURN }) }),
            { kFit } },
        { "a mnemonic in the open menu chooses", Join({ AltWith('f'), { { Key::Char, 'c' } } }),
            { kClose } },
        { "Right on a plain item goes to the next menu",
            Join({ AltWith('f'), Keys({ VK_RIGHT, VK_RETURN }) }), { kZoom } },
        { "Left from the first menu wraps to the last",
            Join({ AltWith('f'), Keys({ VK_LEFT, VK_RETURN }) }), { kAbout } },
        { "Right on a sub-menu item opens it",
            Join({ AltWith('f'), Keys({ VK_UP, VK_UP, VK_RIGHT, VK_RETURN }) }), { kRecent1 } },
        { "Esc goes back to the bar, arrows go on from there",
            Join({ AltWith('f'), Keys({ VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN }) }), { kZoom } },
        { "Esc twice leaves the menus", Join({ AltWith('f'), Keys({ VK_ESCAPE, VK_ESCAPE }) }),
            {} },
        { "a grayed item is not chosen", Join({ AltWith('f'), Keys({ VK_DOWN, VK_RETURN }) }), {} },
        { "a character on the bar opens its menu",
            Join({ alt, { { Key::Char, 'h' } }, Keys({ VK_RETURN }) }), { kAbout } },
        { "the owner answers an unknown character", Join({ AltWith('x'), Keys({ VK_RETURN }) }),
            { kAbout } },
        { "Alt again leaves the bar", Join({ alt, alt, Keys({ VK_RETURN }) }), {} },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<UINT> got = Commands(c.keys);
        if (c.commands.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            // Has to stop the test when it fails, since the next line reads the first element.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], c.commands[0]);
        }
        // However a walk ends, by a choice, Esc or Alt, every loop entered must be left. The same
        // holds for the pop-ups below, including a sub-menu that closes together with its parent.
        EXPECT_EQ(MessageLog::Get().Count(m_window, WM_ENTERMENULOOP),
            MessageLog::Get().Count(m_window, WM_EXITMENULOOP));
        EXPECT_EQ(MessageLog::Get().Count(m_window, WM_INITMENUPOPUP),
            MessageLog::Get().Count(m_window, WM_UNINITMENUPOPUP));
    }
}

// Alt+V opens View on Zoom and Enter chooses it. The command must come after the loop has ended,
// so that a handler which opens a dialog or destroys the window does not run inside the menu loop.
TEST_F(MenuBarKeysTest, TheBarLoopTellsTheOwnerInOrder)
{
    // The returned ids are not needed; the call is made for the log it leaves.
    Commands(Join({ AltWith('v'), Keys({ VK_RETURN }) }));
    auto log = MessageLog::Get().Only({ WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                          WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND },
        m_window);
    std::vector<UINT> order;
    for (const auto& m : log)
        order.push_back(m.message);
    EXPECT_EQ(order,
        (std::vector<UINT> { WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
            WM_EXITMENULOOP, WM_COMMAND }));
    // Guards the indexed reads that follow.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].wParam, static_cast<WPARAM>(FALSE)) << "a menu bar's loop";
    EXPECT_EQ(log[1].wParam, reinterpret_cast<WPARAM>(m_bar));
    // View is at position 1 on the bar, and the low word of lParam repeats that position.
    EXPECT_EQ(log[2].wParam, reinterpret_cast<WPARAM>(GetSubMenu(m_bar, 1)));
    EXPECT_EQ(LOWORD(log[2].lParam), 1);
    auto selects = MessageLog::Get().Only({ WM_MENUSELECT }, m_window);
    ASSERT_FALSE(selects.empty());
    // Flags of 0xFFFF with item 0 are how WM_MENUSELECT reports that the menu has closed.
    EXPECT_EQ(selects.back().wParam, MAKEWPARAM(0, 0xFFFF)) << "the loop ends with a close";
}

// Three walks on one window, in an order that matters: minimise, then maximise after a restore,
// and close last because it destroys the window. Commands() is not used, since the window menu
// sends WM_SYSCOMMAND and not WM_COMMAND.
TEST_F(MenuBarKeysTest, TheSystemMenuSendsSystemCommands)
{
    MessageLog::Get().Clear();
    Post(Join({ AltWith(' '), { { Key::Char, 'n' } } }));
    Drain();
    auto commands = MessageLog::Get().Only({ WM_SYSCOMMAND }, m_window);
    bool minimised = false;
    // The log may hold other system commands, such as the one that opened the menu, so the loop
    // looks for a match and not for a count. The low four bits of wParam are used by the system
    // and are masked off before comparing.
    for (const auto& m : commands)
        minimised = minimised || (m.wParam & 0xFFF0) == SC_MINIMIZE;
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(IsIconic(m_window));
    auto inits = MessageLog::Get().Only({ WM_INITMENUPOPUP }, m_window);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(HIWORD(inits[0].lParam), TRUE) << "the window menu says it is one";
    // The handle is taken from the log after the loop, only to ask whether it still names a menu.
    const HMENU shown = reinterpret_cast<HMENU>(inits[0].wParam);
    EXPECT_FALSE(IsMenu(shown)) << "made for the loop and gone after it";
    // The next walk should start from a normal window, not an iconic one.
    ShowWindow(m_window, SW_RESTORE);

    Post(Join({ AltWith(' '), { { Key::Char, 'x' } } }));
    Drain();
    EXPECT_TRUE(IsZoomed(m_window));

    Post(Join({ AltWith(' '), { { Key::Char, 'c' } } }));
    Drain();
    // The log has not been cleared since the start of the test, so this count covers all three
    // walks.
    EXPECT_EQ(MessageLog::Get().Count(m_window, WM_CLOSE), 1u);
    EXPECT_FALSE(IsWindow(m_window)) << "SC_CLOSE closes through DefWindowProc";
}

// Path parts match the text without its ampersand and without the shortcut after the tab:
// "Open..." finds "&Open...\tCtrl+O". The result says whether the path leads to an item, not
// whether a command was sent, so grayed Save gives true with no command. A path that ends on a
// pop-up, like View alone, or an empty one gives false.
TEST_F(MenuBarKeysTest, AutomationChoosesByPathThroughTheLoop)
{
    struct Case {
        std::vector<std::string> path;
        bool found;
        UINT command;
    };
    const Case kCases[] = {
        { { "File", "Open..." }, true, kMenuBarKeysOpen },
        { { "File", "Recent", "1 lake.kda" }, true, kRecent1 },
        { { "File", "Close" }, true, kClose },
        { { "Help", "About" }, true, kAbout },
        { { "File", "Save" }, true, 0 }, // there, but grayed: nothing is chosen
        { { "File", "Print" }, false, 0 },
        { { "View" }, false, 0 },
        { {}, false, 0 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path.empty() ? std::string("(empty)") : c.path.back());
        MessageLog::Get().Clear();
        EXPECT_EQ(automation::ChooseMenuPath(m_window, c.path), c.found);
        Drain();
        auto commands = MessageLog::Get().Only({ WM_COMMAND }, m_window);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
            // One loop per choice shows that the command came from a walk through the menus and
            // was not sent straight to the window.
            EXPECT_EQ(MessageLog::Get().Count(m_window, WM_ENTERMENULOOP), 1u)
                << "through the menu loop";
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
}

// A test drives a frame that runs on a thread of its own: each walk is posted from another
// thread while the window's thread reads its queue as fast as it can. The keys arrive with
// F10, so the menu loop never finds its input ended halfway (headless, that dismisses it and
// the rest of the keys reach the window as plain keys).
TEST_F(MenuBarKeysTest, AutomationChoosesByPathForAWindowOfAnotherThread)
{
    // Posted behind everything a walk has queued; once the handler counts it, all earlier posted
    // messages have been read.
    constexpr UINT kMarker = WM_APP + 1;
    std::atomic<HWND> window { nullptr };
    std::atomic<bool> done { false };
    std::atomic<int> walks { 0 };
    std::atomic<int> markers { 0 };
    std::atomic<UINT> command { 0 };
    // Starts true and is only ever set to false, so one late key in any walk still shows at the
    // end.
    std::atomic<bool> keysWithF10 { true };
    TestWindow behaviour;
    behaviour.handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        MSG next {};
        // When F10 is handled, at least one key of the walk must already be waiting. PM_NOREMOVE
        // leaves that key in the queue for the menu loop.
        if (msg == WM_SYSKEYDOWN && wParam == VK_F10
            && !PeekMessage(&next, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE))
            keysWithF10 = false;
        if (msg == WM_COMMAND)
            command = LOWORD(wParam);
        if (msg == kMarker)
            ++markers;
        return std::nullopt;
    };
    // Without this both windows would hold the same menu, and each would destroy it when it went.
    SetMenu(m_window, nullptr); // the bar moves to the other thread's window
    // A window's messages go to the queue of the thread that created it, so creating, reading and
    // destroying all happen in here.
    std::thread owner([&] {
        HWND own = CreateTestWindow("MenuBarKeys", "Album", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
            60, 400, 300, nullptr, 0, &behaviour);
        SetMenu(own, m_bar);
        // Published only after SetMenu, so the test thread cannot start a walk on a window that
        // has no bar yet.
        window = own;
        // The callback reads at most one message per call, and the wait ends when the test sets
        // done or the limit runs out.
        WaitUntil([&] { return done.load(); }, kWaitLimit,
            [&](std::chrono::milliseconds) {
                MSG m {};
                if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                    return;
                // For F10 this returns only when the menu loop it started is over, which is what
                // makes the count after it mean a finished walk.
                DispatchMessage(&m);
                if (m.message == WM_SYSKEYDOWN && m.wParam == VK_F10)
                    ++walks; // its menu loop has ended, and posted the command it chose
            });
        // DestroyWindow works only on the thread that created the window. The bar goes with it.
        DestroyWindow(own);
    });
    struct Case {
        std::vector<std::string> path;
        UINT command;
    };
    const Case kCases[] = {
        { { "File", "Open..." }, kMenuBarKeysOpen },
        { { "File", "Recent", "1 lake.kda" }, kRecent1 },
        { { "View", "Fit" }, kFit },
        { { "File", "Close" }, kClose },
        { { "Help", "About" }, kAbout },
    };
    // A failure here is noted with EXPECT and carried in this flag, because an ASSERT would return
    // past the join, and destroying a joinable std::thread ends the program.
    bool going = WaitUntil([&] { return window.load() != nullptr; });
    EXPECT_TRUE(going);
    for (int round = 0; going && round < 2; ++round)
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.path.back());
            // The command and both counters are noted before the walk is posted; taken afterwards,
            // they could already include it.
            command = 0;
            const int walked = walks;
            const int marked = markers;
            going = automation::ChooseMenuPath(window, c.path)
                && WaitUntil([&] { return walks > walked; });
            EXPECT_TRUE(going);
            if (!going)
                break;
            // Whatever the walk left in the queue is read before the marker.
            PostMessage(window, kMarker, 0, 0);
            // The loop posts its command, so it may still be queued when walks goes up. The marker
            // stands behind it, and only then is the command worth reading.
            EXPECT_TRUE(WaitUntil([&] { return markers > marked; }));
            EXPECT_EQ(command.load(), c.command);
        }
    // Set before the join, or the owner would go on reading until its limit.
    done = true;
    owner.join();
    EXPECT_TRUE(keysWithF10.load()) << "a key of the walk came after F10 was read";
}

TEST_F(MenuBarKeysTest, AClickOnTheBarOpensThatMenu)
{
    RECT window {};
    GetWindowRect(m_window, &window);
    POINT client { 0, 0 };
    ClientToScreen(m_window, &client);
    // The bar lies directly above the client area, so half a bar height up is its middle: with the
    // client area at y 70 and a bar 20 high, that is 60.
    const int barY = client.y - GetSystemMetrics(SM_CYMENU) / 2;
    // Find the View item along the bar by its hit test and the menu it opens.
    int viewX = -1;
    // Starts 60 pixels in to get past File and stops at the first point that hits the bar. That
    // the point is on View is proved only by the command at the end.
    for (int x = window.left + 60; x < window.right && viewX < 0; x += 4)
        if (SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(x, barY)) == HTMENU)
            viewX = x;
    ASSERT_GT(viewX, 0);
    MessageLog::Get().Clear();
    // Posted before the click, because the SendMessage below does not return until the menu loop
    // has ended, and the loop needs these keys to end.
    Post(Keys({ VK_DOWN, VK_RETURN }));
    SendMessage(m_window, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(viewX, barY));
    Drain();
    auto commands = MessageLog::Get().Only({ WM_COMMAND }, m_window);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), kFit);
}

// The bar stays selected with no menu showing after Esc from a menu, Alt or F10. A person's
// next click must not be spent on leaving that state: one on an item opens its menu, one
// in the window reaches the window. The menus closed in other ways are tried alike.
TEST_F(MenuBarKeysTest, TheFirstClickAfterTheMenusCloseIsNotLost)
{
    // Screen rectangles, as the non-client messages want them; they are read once because the
    // window stays where it is.
    RECT fileItem {}, viewItem {};
    ASSERT_TRUE(GetMenuItemRect(m_window, m_bar, 0, &fileItem));
    ASSERT_TRUE(GetMenuItemRect(m_window, m_bar, 1, &viewItem));
    // A press and release as the display gives them: on the frame with the screen point, in
    // the client area with the client point.
    auto barClick = [&](const RECT& item) {
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        PostMessage(m_window, WM_NCLBUTTONDOWN, HTMENU, at);
        PostMessage(m_window, WM_NCLBUTTONUP, HTMENU, at);
    };
    // A client point, unlike the item rectangles.
    const POINT inWindow { 150, 120 };
    auto windowClick = [&] {
        PostMessage(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inWindow.x, inWindow.y));
        PostMessage(m_window, WM_LBUTTONUP, 0, MAKELPARAM(inWindow.x, inWindow.y));
    };
    const std::vector<Key> alt(std::begin(kAlt), std::end(kAlt));
    const std::vector<Key> f10 { { Key::SysDown, VK_F10 }, { Key::SysUp, VK_F10 } };
    const std::vector<Key> toRecent = Keys({ VK_UP, VK_UP, VK_RIGHT }); // File's sub-menu
    struct Case {
        const char* what;
        // Only posts its input. The click that follows is queued before anything is read, so it is
        // already waiting when the menus close.
        std::function<void()> close; // leaves the menus closed
        bool barSelected; // with the bar still selected, as keys left it
    };
    // In the first case Up, Up and Right go from Open over Close to Recent and open it. One Esc
    // closes the sub-menu, the second closes File, and the bar stays selected; a third would leave
    // the bar too.
    const Case kCases[] = {
        { "Esc twice from a sub-menu opened from a click",
            [&] {
                barClick(fileItem);
                Post(Join({ toRecent, Keys({ VK_ESCAPE, VK_ESCAPE }) }));
            },
            true },
        { "Esc from the sub-menu, then a click in the window",
            [&] {
                barClick(fileItem);
                Post(Join({ toRecent, Keys({ VK_ESCAPE }) }));
                windowClick();
            },
            false },
        { "a click in the window with the sub-menu open",
            [&] {
                barClick(fileItem);
                Post(toRecent);
                windowClick();
            },
            false },
        { "Esc from a menu opened with Alt+F",
            [&] {
                Post(Join({ AltWith('f'), Keys({ VK_ESCAPE }) }));
            },
            true },
        { "Alt", [&] { Post(alt); }, true },
        { "F10", [&] { Post(f10); }, true },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // One click on View opens it: Down and Enter then choose its second item.
        MessageLog::Get().Clear();
        c.close();
        barClick(viewItem);
        Post(Keys({ VK_DOWN, VK_RETURN }));
        Drain();
        auto commands = MessageLog::Get().Only({ WM_COMMAND }, m_window);
        // Not an ASSERT, so that one failing case does not hide the others; the read below is
        // guarded for that reason.
        EXPECT_EQ(commands.size(), 1u);
        if (!commands.empty())
            EXPECT_EQ(LOWORD(commands[0].wParam), kFit);
        EXPECT_EQ(MessageLog::Get().Count(m_window, WM_ENTERMENULOOP),
            MessageLog::Get().Count(m_window, WM_EXITMENULOOP));
        EXPECT_EQ(MessageLog::Get().Count(m_window, WM_INITMENUPOPUP),
            MessageLog::Get().Count(m_window, WM_UNINITMENUPOPUP));
        // The other cases already ended with a click in the window, so there is no bar selection
        // left to click away from.
        if (!c.barSelected)
            continue;
        // A click in the window leaves the bar and reaches the window, after the loop.
        MessageLog::Get().Clear();
        c.close();
        windowClick();
        Drain();
        EXPECT_TRUE(MessageLog::Get().Only({ WM_COMMAND }, m_window).empty());
        // Filtering both messages together keeps their order: the loop must be over before the
        // window sees the click.
        auto seen = MessageLog::Get().Only({ WM_EXITMENULOOP, WM_LBUTTONDOWN }, m_window);
        EXPECT_EQ(seen.size(), 2u);
        if (seen.size() != 2)
            continue;
        EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_EXITMENULOOP));
        EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
        // The click is passed on with its client point unchanged.
        EXPECT_EQ(seen[1].lParam, MAKELPARAM(inWindow.x, inWindow.y));
    }
}

TEST_F(MenuBarKeysTest, MenuItemRectsAreTheBarsItems)
{
    RECT window {};
    GetWindowRect(m_window, &window);
    RECT previous {};
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RECT item {};
        ASSERT_TRUE(GetMenuItemRect(m_window, m_bar, i, &item));
        EXPECT_GT(item.right, item.left);
        // The first item is held against the window's left edge and each later one against the
        // item before it, so the items run left to right without overlapping.
        EXPECT_GE(item.left, i ? previous.right : window.left);
        const POINT centre { (item.left + item.right) / 2, (item.top + item.bottom) / 2 };
        // The centre of each rectangle must hit the bar, which ties GetMenuItemRect to the same
        // screen coordinates that hit testing uses.
        EXPECT_EQ(SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTMENU);
        previous = item;
    }
    RECT none {};
    EXPECT_FALSE(GetMenuItemRect(m_window, m_bar, 3, &none)) << "past the last item";
    EXPECT_FALSE(GetMenuItemRect(m_window, GetSubMenu(m_bar, 0), 0, &none)) << "not the bar";
    EXPECT_FALSE(GetMenuItemRect(m_window, m_bar, 0, nullptr));
}

} // namespace
