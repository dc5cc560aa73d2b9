// tests/platform/win32/user/display_input_test.cpp
//
// Input as the display reports it (through the installed input sink, the way the X display
// hands over what a person does) reaching the window a person means: a click goes through a
// group box to the control inside it, and while a modal dialog runs its owner takes no input
// (keys reported to it belong to the dialog, a click on it brings the dialog forward).
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"

#include "platform/display/input_sink_store.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace display = glimmora::display;

namespace {

enum : WORD {
    kDisplayInputSizeGroup = 300,
    kDisplayInputSmall,
    kDisplayInputLarge,
    kDisplayInputKeepRatio,
    kNote,
    kName,
};

// A group box framing two radio buttons and a check box, created before them (on top of them
// in the order, as templates make it), a label without SS_NOTIFY over the name field's left
// end, and the name field.
const DLGITEMTEMPLATE kDisplayInputItems[] = {
    { "Button", "&Size", kDisplayInputSizeGroup, BS_GROUPBOX | WS_VISIBLE, 0, 7, 7, 120, 62 },
    { "Button", "&Small", kDisplayInputSmall,
        BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 19, 80, 10 },
    { "Button", "&Large", kDisplayInputLarge, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 32, 80, 10 },
    { "Button", "&Keep ratio", kDisplayInputKeepRatio,
        BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 50, 90, 10 },
    { "Static", "Name:", kNote, SS_LEFT | WS_VISIBLE, 0, 140, 20, 30, 10 },
    { "Edit", "", kName, WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 140, 20, 70, 12 },
    { "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 106, 76, 50,
        14 },
    { "Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 160, 76, 50, 14 },
};

const DLGTEMPLATE kDisplayInputDialog { DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
        | WS_VISIBLE,
    0, "Picture size", 8, "MS Shell Dlg", 0, 0, 218, 97, kDisplayInputItems,
    static_cast<WORD>(std::size(kDisplayInputItems)) };

std::vector<WORD> g_commands; // WM_COMMAND ids the dialog procedure saw, in order
constexpr UINT kEndSoon = WM_APP + 1; // ends the dialog once what is queued before it ran

INT_PTR PictureSizeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        CheckRadioButton(hwnd, kDisplayInputSmall, kDisplayInputLarge, kDisplayInputSmall);
        return TRUE;
    case WM_COMMAND:
        g_commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    case kEndSoon:
        // Once more round the queue, so the input the reports before it posted runs first.
        if (wParam == 0)
            PostMessage(hwnd, kEndSoon, 1, 0);
        else
            EndDialog(hwnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

DWORD IdOf(HWND hwnd)
{
    return HandleToDword(hwnd);
}

// A press and release of the left button at a screen point, reported to the top-level window
// of hwnd at that point of its surface, as the display reports the mouse.
void ReportClickAt(HWND hwnd, POINT screen)
{
    auto sink = display::InstalledInputSink();
    ASSERT_TRUE(sink->mouseButton) << "no input sink: no window was made yet";
    HWND root = GetAncestor(hwnd, GA_ROOT);
    RECT r {};
    GetWindowRect(root, &r);
    const int x = screen.x - r.left;
    const int y = screen.y - r.top;
    static std::uint32_t time = 1000;
    time += 2000; // never a double click
    sink->mouseButton(IdOf(root), display::MouseButton::Left, true, x, y, 0, time);
    sink->mouseButton(IdOf(root), display::MouseButton::Left, false, x, y, 0, time + 50);
}

// The same at the centre of hwnd.
void ReportClick(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    ReportClickAt(hwnd, POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
}

// A key pressed and released while the screen's focus is on root, with its character.
void ReportKey(HWND root, UINT vk, char32_t character = 0)
{
    auto sink = display::InstalledInputSink();
    sink->key(IdOf(root), vk, 0, true, false, false);
    if (character)
        sink->character(IdOf(root), character, false);
    sink->key(IdOf(root), vk, 0, false, false, false);
}

class DisplayInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        MessageLog::Get().Clear();
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearShownDialogs();
    }
};

// A click lands on the topmost window under it that does not let the mouse through: group
// boxes and labels without SS_NOTIFY do (they lie over what they frame or name).
TEST_F(DisplayInputTest, ClicksGoThroughGroupBoxesAndLabelsToTheControlsUnder)
{
    HWND dialog
        = CreateDialogIndirectParam(nullptr, &kDisplayInputDialog, nullptr, PictureSizeProc, 0);
    ASSERT_NE(dialog, nullptr);
    UpdateWindow(dialog);
    struct Case {
        const char* what;
        WORD clicked; // the control clicked: at its centre, or near its right edge
        bool nearRightEdge;
        WORD reached; // the control that must take the click (0: the dialog itself)
    };
    const Case kCases[] = {
        { "a check box inside the group box", kDisplayInputKeepRatio, false,
            kDisplayInputKeepRatio },
        { "a radio button inside the group box", kDisplayInputLarge, false, kDisplayInputLarge },
        { "the group box right of its controls, over nothing", kDisplayInputSizeGroup, true, 0 },
        { "a field under a label that does not notify", kNote, false, kName },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HWND clicked = GetDlgItem(dialog, c.clicked);
        HWND reached = c.reached ? GetDlgItem(dialog, c.reached) : dialog;
        RECT r {};
        GetWindowRect(clicked, &r);
        const POINT at { c.nearRightEdge ? r.right - 6 : (r.left + r.right) / 2,
            (r.top + r.bottom) / 2 };
        EXPECT_EQ(WindowFromPoint(at), reached);
        g_commands.clear();
        ReportClickAt(dialog, at);
        glimmora::test::DispatchQueued();
        const bool button = c.reached == kDisplayInputKeepRatio || c.reached == kDisplayInputLarge;
        std::vector<WORD> buttonsClicked;
        for (WORD id : g_commands)
            if (id == kDisplayInputSizeGroup || id == kDisplayInputSmall || id == kDisplayInputLarge
                || id == kDisplayInputKeepRatio)
                buttonsClicked.push_back(id);
        EXPECT_EQ(buttonsClicked, button ? std::vector<WORD> { c.reached } : std::vector<WORD> {});
        if (button)
            EXPECT_EQ(IsDlgButtonChecked(dialog, c.reached), BST_CHECKED);
        if (c.reached == kName)
            EXPECT_EQ(GetFocus(), reached) << "the field takes the focus from the click";
    }
    EXPECT_EQ(IsDlgButtonChecked(dialog, kDisplayInputSmall), BST_UNCHECKED)
        << "the radio group moved on";
    DestroyWindow(dialog);
}

// F2 opens the dialog through the owner's accelerator table; the owner and its child also
// take F2 as a key of their own (as a list does for its shortcuts). While the dialog runs,
// the owner is disabled: an F2 the display reports to the owner (the screen's focus not moved
// yet) goes to the dialog, a click on the owner's child is refused, and a second dialog never
// opens.
TEST_F(DisplayInputTest, ADialogOpenedByAnAcceleratorHoldsItsOwnersInput)
{
    constexpr WORD kOpenCommand = 900;
    int opened = 0;
    HWND owner = nullptr;
    TestWindow ownerBehaviour;
    TestWindow childBehaviour;
    auto open = [&] {
        ++opened;
        DialogBoxIndirectParam(nullptr, &kDisplayInputDialog, owner, PictureSizeProc, 0);
    };
    ownerBehaviour.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if ((msg == WM_COMMAND && LOWORD(wParam) == kOpenCommand)
            || (msg == WM_KEYDOWN && wParam == VK_F2)) {
            open();
            return 0;
        }
        return std::nullopt;
    };
    childBehaviour.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_KEYDOWN && wParam == VK_F2) {
            open();
            return 0;
        }
        return std::nullopt;
    };
    owner = CreateTestWindow("DisplayInputOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
        400, 300, nullptr, 0, &ownerBehaviour);
    ASSERT_NE(owner, nullptr);
    HWND child = CreateTestWindow("DisplayInputOwnerChild", "", WS_CHILD | WS_VISIBLE, 10, 10, 200,
        100, owner, 0, &childBehaviour);
    ASSERT_NE(child, nullptr);
    SetActiveWindow(owner);
    SetFocus(child);
    ACCEL keys[] = { { FVIRTKEY, VK_F2, kOpenCommand } };
    HACCEL accel = CreateAcceleratorTable(keys, 1);
    ASSERT_NE(accel, nullptr);

    struct Inside {
        bool ownerEnabled = true;
        HWND focus = nullptr;
        HWND active = nullptr;
        HWND dialog = nullptr;
        HWND firstTabStop = nullptr;
    } inside;
    automation::PushDialogResponder([&](HWND dialog) {
        inside.dialog = dialog;
        inside.firstTabStop = GetDlgItem(dialog, kDisplayInputSmall);
        inside.ownerEnabled = IsWindowEnabled(owner) != FALSE;
        inside.focus = GetFocus();
        inside.active = GetActiveWindow();
        // The screen's focus coming back to the owner (a window manager that let a person
        // click it) leaves the keyboard with the dialog.
        display::InstalledInputSink()->focus(IdOf(owner), true);
        // Then what a person does to the owner: reported to it, run by the dialog's loop.
        ReportKey(owner, VK_F2);
        ReportClick(child);
        PostMessage(dialog, kEndSoon, 0, 0);
    });
    MessageLog::Get().Clear();
    ReportKey(owner, VK_F2);
    // The application's loop: accelerators of the owner first.
    ASSERT_TRUE(PumpUntil([&] { return !automation::ShownDialogs().empty(); }, kWaitLimit,
        [&](MSG& msg) {
            if (!TranslateAccelerator(owner, accel, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }));
    glimmora::test::DispatchQueued();
    ASSERT_NE(inside.dialog, nullptr);
    EXPECT_EQ(opened, 1) << "input for the owner opened another dialog over the first";
    EXPECT_FALSE(inside.ownerEnabled);
    EXPECT_EQ(inside.active, inside.dialog);
    EXPECT_EQ(inside.focus, inside.firstTabStop)
        << "the focus goes to the first tab stop (the checked radio button)";
    EXPECT_EQ(automation::ShownDialogs().size(), 1u);
    EXPECT_EQ(MessageLog::Get().Count(child, WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(MessageLog::Get().Count(child, WM_KEYDOWN), 0u);
    EXPECT_EQ(MessageLog::Get().Count(owner, WM_KEYDOWN), 0u);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyAcceleratorTable(accel);
    DestroyWindow(owner);
}

} // namespace
