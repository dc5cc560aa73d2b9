// tests/platform/win32/user/popup_menu_test.cpp
//
// Pop-up menus shown on the screen and driven through the menu loop: the messages the owner
// gets and their order, choices by keys and mnemonics (with WM_MENUCHAR for the rest),
// nested sub-menus, TPM_RETURNCMD, owner-drawn items, the item texts automation reads, a
// command nobody handles, and how a window with its frame, menu bar and an open pop-up looks.
#include "tests/platform/win32/user/test_window.h"

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "tests/support/build_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Drives real pop-up menus from inside their own modal loop. TrackPopupMenu does not return until
// the menu is closed, so a test first arms a responder or an item path through automation; that
// code then reads the shown pop-up or posts input to it. The fixture's owner window writes what it
// receives to the shared MessageLog, and the tests compare that log, the returned command id, or
// pixels. Posted WM_COMMAND messages arrive only when the queue is drained, and the log must be
// cleared wherever a count is to cover one step alone.
enum : UINT {
    kPopupMenuOpen = 100,
    kPopupMenuSave,
    kPopupMenuClose,
    kPopupMenuRecent1,
    kPopupMenuRecent2,
    kGrid,
    kPopupMenuZoom,
    kPopupMenuFit
};

// Open (Ctrl+O), Save (grayed), separator, Recent > (two files), Grid (checked), Close.
HMENU MakeFile(HMENU* recent = nullptr)
{
    // The positions made here are relied on elsewhere: Open 0, Save 1, separator 2, Recent 3, grid
    // 4, Close 5. Inserting an item shifts the 3 and 5 used by the tests below.
    HMENU f = CreatePopupMenu();
    HMENU r = CreatePopupMenu();
    AppendMenu(r, MF_STRING, kPopupMenuRecent1, "&1 lake.kda");
    AppendMenu(r, MF_STRING, kPopupMenuRecent2, "&2 garden.kda");
    AppendMenu(f, MF_STRING, kPopupMenuOpen, "&Open...\tCtrl+O");
    AppendMenu(f, MF_STRING | MF_GRAYED, kPopupMenuSave, "&Save\tCtrl+S");
    AppendMenu(f, MF_SEPARATOR, 0, nullptr);
    // MF_POPUP hands the sub-menu to its parent, so destroying the returned menu destroys this one
    // too. The handle given out through the parameter is only for comparing.
    AppendMenu(f, MF_POPUP, reinterpret_cast<UINT_PTR>(r), "&Recent");
    AppendMenu(f, MF_STRING | MF_CHECKED, kGrid, "Show &grid");
    AppendMenu(f, MF_STRING, kPopupMenuClose, "&Close");
    if (recent)
        *recent = r;
    return f;
}

// Holds the owner window and the File menu for one test. The window keeps a raw pointer to
// m_behaviour, so a handler set there during a test takes effect at the next message.
class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateTestWindow("PopupOwner", "Album", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
            360, 260, nullptr, 0, &m_behaviour);
        m_file = MakeFile(&m_recent);
        // Creating a visible window already logs messages; dropping them here lets a test count
        // from its own first step.
        MessageLog::Get().Clear();
    }
    // The handler goes before the window does, because DestroyWindow still sends messages and a
    // handler may refer to locals of a test body that has already ended. Clearing the responders
    // keeps an unused one from answering the next test's pop-up.
    void TearDown() override
    {
        automation::ClearMenuResponders();
        m_behaviour.handler = nullptr;
        DestroyWindow(m_owner);
        DestroyMenu(m_file);
        MessageLog::Get().Clear();
    }
    // Dispatches what is already queued on this thread and returns without waiting. A command
    // chosen without TPM_RETURNCMD reaches the owner this way.
    static void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // Posts keys (virtual keys, or characters as WM_CHAR when given as negative) to the
    // shown pop-up and tracks it.
    UINT Track(const std::vector<int>& keys, UINT flags = TPM_RETURNCMD)
    {
        // The keys are captured by value and posted, not sent, so the menu loop reads them in
        // order after the responder returns. The sign picks the message: VK_DOWN goes out as
        // WM_KEYDOWN, while -'c' is -99 and goes out as WM_CHAR 99.
        automation::PushPopupInputResponder([keys](HWND popup) {
            for (int k : keys) {
                if (k < 0)
                    PostMessage(popup, WM_CHAR, static_cast<WPARAM>(-k), 1);
                else
                    PostMessage(popup, WM_KEYDOWN, static_cast<WPARAM>(k), 1);
            }
        });
        // With TPM_RETURNCMD the BOOL result carries the chosen command id, and 0 means that
        // nothing was chosen. The ids start at 100, so the two cannot be confused.
        return static_cast<UINT>(TrackPopupMenu(m_file, flags, 40, 60, 0, m_owner, nullptr));
    }
    TestWindow m_behaviour;
    HWND m_owner = nullptr;
    HMENU m_file = nullptr;
    // Belongs to m_file and goes with it, so TearDown does not destroy it separately.
    HMENU m_recent = nullptr;
};

TEST_F(PopupMenuTest, TheOwnerHearsOfEveryStepInOrder)
{
    // The path names an item by its visible text, without the ampersand or the shortcut after the
    // tab: "Open..." finds "&Open...\tCtrl+O".
    automation::ChooseNextPopupItem({ "Open..." });
    EXPECT_TRUE(TrackPopupMenu(m_file, 0, 40, 60, 0, m_owner, nullptr));
    Drain();
    auto log = MessageLog::Get().Only({ WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT,
                                          WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND },
        m_owner);
    std::vector<UINT> order;
    for (const auto& m : log)
        order.push_back(m.message);
    // WM_MENUSELECT comes twice, once for the selected item and once as the menu closes.
    // WM_COMMAND is last because it is posted and handled only after the loop has ended.
    EXPECT_EQ(order,
        (std::vector<UINT> { WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP,
            WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND }));
    ASSERT_EQ(log.size(), order.size());
    EXPECT_EQ(log[1].wParam, reinterpret_cast<WPARAM>(m_file));
    EXPECT_EQ(LOWORD(log[2].wParam), kPopupMenuOpen) << "the selection names the command";
    EXPECT_EQ(log[2].lParam, reinterpret_cast<LPARAM>(m_file));
    EXPECT_EQ(log[4].lParam, 0) << "the closing WM_MENUSELECT has no menu";
    EXPECT_EQ(log[6].wParam, MAKEWPARAM(kPopupMenuOpen, 0));
}

TEST_F(PopupMenuTest, KeysAndMnemonicsChooseThroughTheLoop)
{
    // The owner answers WM_MENUCHAR for 'x' by carrying out the last item.
    m_behaviour.handler = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // The low word of the answer is a zero-based position and the high word the action, so
        // position 5 carries out Close.
        if (msg == WM_MENUCHAR && LOWORD(wParam) == 'x')
            return MAKELRESULT(5, MNC_EXECUTE);
        // An empty result passes the message on to DefWindowProc, which is what leaves 'q'
        // unanswered in the cases below.
        return std::nullopt;
    };
    struct Case {
        const char* what;
        std::vector<int> keys;
        UINT chosen;
    };
    // Four Downs go Open, Save, Recent, grid: the grayed Save counts as a stop, the separator does
    // not. After 'r' and Esc the selection is back on Recent, so one Down reaches the grid; had
    // Esc closed the whole menu, the result would be 0.
    const Case kCases[] = {
        { "Down selects the first item, Enter chooses it", { VK_DOWN, VK_RETURN }, kPopupMenuOpen },
        { "Up wraps to the last", { VK_UP, VK_RETURN }, kPopupMenuClose },
        { "a grayed item is passed to but not chosen", { VK_DOWN, VK_DOWN, VK_RETURN }, 0 },
        { "separators are skipped", { VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN }, kGrid },
        { "a mnemonic chooses at once", { -'c' }, kPopupMenuClose },
        { "mnemonics ignore case", { -'G' }, kGrid },
        { "Right opens a sub-menu at its first item", { -'r', VK_RETURN }, kPopupMenuRecent1 },
        { "a mnemonic inside the sub-menu", { -'r', -'2' }, kPopupMenuRecent2 },
        { "Esc leaves the sub-menu only", { -'r', VK_ESCAPE, VK_DOWN, VK_RETURN }, kGrid },
        { "Left leaves the sub-menu too", { -'r', VK_LEFT, VK_DOWN, VK_RETURN }, kGrid },
        { "Esc at the top dismisses", { VK_DOWN, VK_ESCAPE, VK_RETURN }, 0 },
        { "Alt leaves the menu", { VK_DOWN, VK_MENU, VK_RETURN }, 0 },
        { "an unknown character asks the owner", { -'x' }, kPopupMenuClose },
        { "an unanswered character does nothing", { -'q', VK_DOWN, VK_RETURN }, kPopupMenuOpen },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MessageLog::Get().Clear();
        EXPECT_EQ(Track(c.keys), c.chosen);
        // Empties the queue so that keys left after an early dismissal cannot reach the next case,
        // and so that a wrongly posted WM_COMMAND would show up in the count.
        Drain();
        EXPECT_EQ(MessageLog::Get().Count(m_owner, WM_COMMAND), 0u)
            << "TPM_RETURNCMD posts nothing";
        // Every pop-up shown was closed again.
        EXPECT_EQ(MessageLog::Get().Count(m_owner, WM_INITMENUPOPUP),
            MessageLog::Get().Count(m_owner, WM_UNINITMENUPOPUP));
    }
    MessageLog::Get().Clear();
    // No key here closes the menu, so the call returns only if the loop ends by itself once the
    // input is used up.
    Track({ -'q' });
    auto asked = MessageLog::Get().Only({ WM_MENUCHAR }, m_owner);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(LOWORD(asked[0].wParam), 'q');
    // The high word tells what kind of menu was active: MF_POPUP for a pop-up, as opposed to the
    // window's system menu.
    EXPECT_EQ(HIWORD(asked[0].wParam), MF_POPUP);
    EXPECT_EQ(asked[0].lParam, reinterpret_cast<LPARAM>(m_file));
}

TEST_F(PopupMenuTest, AutomationChoosesByPathAndReadsTheItems)
{
    std::vector<std::string> seen;
    automation::PushPopupInputResponder([&](HWND popup) {
        seen = automation::PopupMenuItems(popup);
        char cls[32] {};
        GetClassName(popup, cls, sizeof cls);
        // The system's own class name for menu windows, by which outside tools recognise a pop-up.
        EXPECT_STREQ(cls, "#32768");
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_EQ(GetWindow(popup, GW_OWNER), m_owner);
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0);
    // The texts come back raw, with ampersands and tabs, and the separator as an empty string, so
    // an index in this list is also the item's position in the menu.
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "&Open...\tCtrl+O", "&Save\tCtrl+S", "", "&Recent", "Show &grid", "&Close" }));

    automation::ChooseNextPopupItem({ "Recent", "2 garden.kda" });
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr),
        static_cast<BOOL>(kPopupMenuRecent2));
    // The log still holds the first tracking above, so only the last entry is looked at: the
    // parent opens before its sub-menu, which makes the sub-menu the latest.
    auto inits = MessageLog::Get().Only({ WM_INITMENUPOPUP }, m_owner);
    ASSERT_GE(inits.size(), 2u);
    EXPECT_EQ(inits.back().wParam, reinterpret_cast<WPARAM>(m_recent));
    EXPECT_EQ(HIWORD(inits.back().lParam), FALSE);
    EXPECT_EQ(LOWORD(inits.back().lParam), 3) << "the sub-menu's position in its parent";

    automation::ChooseNextPopupItem({ "Print" });
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0)
        << "an item that is not there dismisses";
    automation::ChooseNextPopupItem({ "Save" });
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0) << "grayed";
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0)
        << "nobody answers: dismissed, nothing waits";
}

TEST_F(PopupMenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the text argument is not a string but a value kept with the item, so
    // 0x5A is never read as a pointer. It has to come back as itemData.
    AppendMenu(
        menu, MF_OWNERDRAW, kPopupMenuZoom, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(0x5A)));
    AppendMenu(menu, MF_STRING, kPopupMenuFit, "&Fit");
    std::vector<DRAWITEMSTRUCT> drawn;
    m_behaviour.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
            mis->itemWidth = 80;
            // The height is an unusual one on purpose of the check below: the drawn rectangle must
            // be 33 high, which shows that the owner's answer was used.
            mis->itemHeight = 33;
            return TRUE;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // Copied because the structure is only good while the message is handled. The copied
            // hDC must not be used later; the checks read the other fields only.
            drawn.push_back(*dis);
            EXPECT_NE(dis->hDC, nullptr);
            return TRUE;
        }
        return std::nullopt;
    };
    automation::PushPopupInputResponder([](HWND popup) {
        PostMessage(popup, WM_KEYDOWN, VK_DOWN, 1);
        PostMessage(popup, WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr),
        static_cast<BOOL>(kPopupMenuZoom));
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().CtlType, static_cast<UINT>(ODT_MENU));
    EXPECT_EQ(drawn.front().itemID, kPopupMenuZoom);
    EXPECT_EQ(drawn.front().itemData, 0x5Au) << "the item's data comes back";
    EXPECT_EQ(drawn.front().rcItem.bottom - drawn.front().rcItem.top, 33);
    // The first drawing precedes the Down key, so it must show the item unselected; selecting it
    // then has to cause another drawing.
    EXPECT_EQ(drawn.front().itemState & ODS_SELECTED, 0u);
    bool selectedDrawn = false;
    for (const auto& d : drawn)
        selectedDrawn = selectedDrawn || (d.itemState & ODS_SELECTED);
    EXPECT_TRUE(selectedDrawn) << "drawn again when selected";
    DestroyMenu(menu);
}

TEST_F(PopupMenuTest, ACommandNobodyHandlesDoesNoHarm)
{
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 0xBEEF, "&Unknown");
    automation::ChooseNextPopupItem({ "Unknown" });
    // Without TPM_RETURNCMD the choice is posted to the owner, whose fixture handler is empty
    // here, so the command falls through to DefWindowProc.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 40, 60, 0, m_owner, nullptr));
    Drain();
    auto commands = MessageLog::Get().Only({ WM_COMMAND }, m_owner);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 0xBEEF);
    EXPECT_TRUE(IsWindow(m_owner));
    EXPECT_TRUE(IsWindowVisible(m_owner));
    DestroyMenu(menu);
}

// The pointer moves onto Recent and clicks it, then Esc closes the sub-menu. The pointer's
// rest on Recent was still being timed: its tick coming after the Esc (a busy machine reads
// the keys first) must not open the sub-menu again, so that the next Esc leaves the menu.
TEST_F(PopupMenuTest, ASubMenuClosedByEscStaysClosedWhenThePointersRestEndsLate)
{
    // The late tick is only imitated if this is the id the pop-up itself uses for its rest timer.
    constexpr UINT_PTR kRestTimer = 1;
    automation::PushPopupInputResponder([](HWND popup) {
        RECT recent {};
        if (!automation::PopupMenuItemRect(popup, 3, &recent)) {
            // Without a rectangle the menu is still closed, so the test fails on the count below,
            // 0 instead of 1, and does not hang on an open menu.
            PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
            return;
        }
        POINT at { (recent.left + recent.right) / 2, (recent.top + recent.bottom) / 2 };
        // The item's rectangle is in screen coordinates, while mouse messages carry client
        // coordinates.
        ScreenToClient(popup, &at);
        PostMessage(popup, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        PostMessage(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessage(popup, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
        // The tick must stand between the two Esc keys. If it reopened the sub-menu, the second
        // Esc would close only that, and the log would show Recent opened twice.
        PostMessage(popup, WM_TIMER, kRestTimer, 0);
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(TrackPopupMenu(m_file, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0);
    Drain();
    size_t recentShown = 0;
    for (const auto& m : MessageLog::Get().Only({ WM_INITMENUPOPUP }, m_owner))
        recentShown += m.wParam == reinterpret_cast<WPARAM>(m_recent);
    EXPECT_EQ(recentShown, 1u) << "the sub-menu opened again after Esc closed it";
    EXPECT_EQ(MessageLog::Get().Count(m_owner, WM_INITMENUPOPUP),
        MessageLog::Get().Count(m_owner, WM_UNINITMENUPOPUP));
}

// The window, its menu bar and an open pop-up, put together as they stand on the screen.
TEST_F(PopupMenuTest, AWindowWithAnOpenMenuLooksAsExpected)
{
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_file), "&File");
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, kPopupMenuZoom, "&Zoom");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, kPopupMenuFit, "&About");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    SetMenu(m_owner, bar);
    SetActiveWindow(m_owner);
    UpdateWindow(m_owner);
    RECT window {};
    GetWindowRect(m_owner, &window);
    POINT under { 0, 0 };
    // Taken after SetMenu, because the bar pushes the client area down; the client origin is then
    // the line just below the bar.
    ClientToScreen(m_owner, &under);

    const std::string dir = std::filesystem::temp_directory_path().string();
    // The process id keeps test runs going on at the same time from overwriting each other's
    // pictures.
    const std::string frameShot = dir + "/glimmora_menu_frame_" + std::to_string(getpid()) + ".png";
    const std::string popupShot = dir + "/glimmora_menu_popup_" + std::to_string(getpid()) + ".png";
    RECT popupRect {};
    // Both pictures are taken in here because the pop-up exists only while it is tracked. The
    // mouse move is sent, not posted, so the selection is in place before UpdateWindow paints it;
    // the rectangle is kept for placing the pop-up afterwards.
    automation::PushPopupInputResponder([&](HWND popup) {
        // The mouse over the first item selects it.
        SendMessage(popup, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
        UpdateWindow(popup);
        GetWindowRect(popup, &popupRect);
        EXPECT_TRUE(automation::SaveWindowPng(m_owner, frameShot));
        EXPECT_TRUE(automation::SaveWindowPng(popup, popupShot));
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    // Just under the File item of the bar, as the bar would open it.
    TrackPopupMenu(m_file, TPM_RETURNCMD, window.left + GetSystemMetrics(SM_CXFRAME) + 2, under.y,
        0, m_owner, nullptr);
    auto picture = glimmora::display::LoadPng(frameShot);
    auto popup = glimmora::display::LoadPng(popupShot);
    // Removed before the assertions, so a failing one leaves no files behind.
    std::filesystem::remove(frameShot);
    std::filesystem::remove(popupShot);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(popup, nullptr);
    for (int y = 0; y < popup->Height(); ++y)
        for (int x = 0; x < popup->Width(); ++x) {
            // Turns a pop-up pixel into a window picture pixel through their screen positions:
            // with the window at x 20 and the pop-up at x 30, column 0 lands in column 10. Parts
            // hanging outside the window are cut off.
            int px = popupRect.left - window.left + x;
            int py = popupRect.top - window.top + y;
            if (px >= 0 && py >= 0 && px < picture->Width() && py < picture->Height())
                picture->SetPixel(px, py, popup->Pixel(x, y));
        }
    // Comes before the expected picture is loaded, so a new one can be made even when that file is
    // absent.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_MENU_PNG"))
        picture->SavePng(keep); // how the expectation in tests/data is made again
    auto expected = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/menu_open.png");
    ASSERT_NE(expected, nullptr) << "tests/data/menu_open.png is missing";
    // The comparison below reads both pictures at the same coordinates, so unequal sizes must stop
    // the test here.
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    // Glyph edges may shift with the font library; the layout and colours may not.
    int different = 0;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            different += picture->Pixel(x, y) != expected->Pixel(x, y);
    // Fewer than one pixel in a hundred may differ; a picture of 360 by 260 has 93600 pixels, so
    // 935 pass and 936 fail.
    EXPECT_LT(static_cast<double>(different) / (picture->Width() * picture->Height()), 0.01);
    SetMenu(m_owner, nullptr);
    // RemoveMenu detaches the File menu without destroying it. DestroyMenu takes attached
    // sub-menus along, so without this step TearDown would destroy m_file a second time.
    RemoveMenu(bar, 0, MF_BYPOSITION); // m_file is the fixture's
    DestroyMenu(bar);
}

} // namespace

// The default item (a notification icon's double-click command) stands out in bold: its text
// has more ink than the same text of a plain item.
TEST_F(PopupMenuTest, TheDefaultItemIsDrawnInBold)
{
    HMENU menu = CreatePopupMenu();
    // Both items carry the same text, so a difference in ink can come only from how they are
    // drawn.
    AppendMenu(menu, MF_STRING, kPopupMenuOpen, "Start");
    AppendMenu(menu, MF_STRING, kPopupMenuClose, "Start");
    // FALSE means that the item is named by command id, not by position.
    SetMenuDefaultItem(menu, kPopupMenuOpen, FALSE);
    std::vector<int> ink;
    automation::PushPopupInputResponder([&](HWND popup) {
        RECT client {};
        GetClientRect(popup, &client);
        HDC dc = GetDC(popup);
        // Only pixels of exactly this colour count as ink; blended glyph edges do not.
        const COLORREF text = GetSysColor(COLOR_MENUTEXT);
        // The two items share the height below the two-pixel margin.
        const int row = (client.bottom - 4) / 2;
        for (int item = 0; item < 2; ++item) {
            int dark = 0;
            for (int y = 2 + item * row; y < 2 + (item + 1) * row; ++y)
                for (int x = 0; x < client.right; ++x)
                    dark += GetPixel(dc, x, y) == text;
            ink.push_back(dark);
        }
        ReleaseDC(popup, dc);
        PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 60, 0, m_owner, nullptr), 0);
    ASSERT_EQ(ink.size(), 2u);
    // Makes sure that the plain text was found at all; with no ink there, the next check would
    // pass on any ink in the bold item.
    EXPECT_GT(ink[1], 0);
    // Asks for more than a fifth extra: 100 plain pixels need at least 121 bold ones.
    EXPECT_GT(ink[0], ink[1] + ink[1] / 5) << "bold has clearly more ink";
    DestroyMenu(menu);
}
