// tests/platform/win32/user/dialog_test.cpp
//
// The dialog manager: creation from a template (the order of WM_SETFONT and
// WM_INITDIALOG, base units and control rectangles), the keyboard interface driven through
// automation (Tab order, radio groups, mnemonics, Enter, Esc), modal dialogs answered by a
// responder, the item helpers, the default button, WM_CTLCOLOR* and bad templates.
#include "tests/platform/win32/user/test_window.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Builds real dialogs from in-memory templates, drives them with posted keys and clicks, and
// checks the focus, check marks, commands and geometry that result. TestDialogProc writes its
// messages to the shared MessageLog and keeps commands, colour requests and help records in
// g_seen, which the tests read afterwards. For a modeless dialog the order is create, post a key,
// drain the queue with DialogPump, then look, since a posted key has no effect until it is taken
// from the queue. A modal call returns only once its dialog has ended, so its responder has to be
// queued beforehand. The fixture resets the log, g_seen and the responder queue before each test.
enum : WORD {
    kDialogSizeGroup = 200,
    kDialogSmall,
    kDialogMedium,
    kDialogLarge,
    kKeepRatio,
    kNameLabel,
    kShowName,
    kLogged, // a test-class control that logs its messages
};

// The array order is the tab order, and the WS_GROUP flags cut it into groups: Small opens one and
// Keep ratio opens the next, so the arrow keys go round Small, Medium and Large only. The group
// box and Small share the mnemonic S. The logged control has no WS_VISIBLE or WS_TABSTOP, so it
// stays out of the keyboard walk.
const DLGITEMTEMPLATE kDialogItems[] = {
    { "Button", "&Size", kDialogSizeGroup, BS_GROUPBOX | WS_VISIBLE, 0, 7, 7, 100, 60 },
    { "Button", "&Small", kDialogSmall, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0,
        14, 19, 80, 10 },
    { "Button", "&Medium", kDialogMedium, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 32, 80, 10 },
    { "Button", "&Large", kDialogLarge, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 45, 80, 10 },
    { "Button", "&Keep ratio", kKeepRatio, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0,
        115, 19, 90, 10 },
    { "Static", "&Name:", kNameLabel, SS_LEFT | WS_GROUP | WS_VISIBLE, 0, 115, 36, 40, 8 },
    { "Button", "Show &name", kShowName, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 115, 48, 90,
        10 },
    { "DialogTestLogged", "", kLogged, 0, 0, 0, 0, 1, 1 },
    { "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 106, 76, 50,
        14 },
    { "Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 160, 76, 50, 14 },
};

// The size 218 by 97 is in dialog units and is repeated as plain numbers in the test of the units,
// so the two must change together. The item count comes from the array, so adding a control needs
// no other edit here.
const DLGTEMPLATE kDialogDialog {
    DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, "Picture size",
    8, "MS Shell Dlg", 0, 0, 218, 97, kDialogItems, static_cast<WORD>(std::size(kDialogItems))
};

// Every message the dialog procedure sees goes to the shared log (with the test-class
// control's own messages), so their order can be checked across windows.
struct Seen {
    std::vector<WORD> commands; // WM_COMMAND ids, in order
    // While null, the procedure's answer equals FALSE, which leaves the colours to the default
    // handling.
    HBRUSH staticBrush = nullptr; // answered to WM_CTLCOLORSTATIC when set
    std::vector<HWND> colourAsked; // lParam of each WM_CTLCOLORSTATIC
    // While false, OK and Cancel are only recorded, so one modeless dialog can take several Enter
    // and Esc presses in a row.
    bool endOnCommand = false; // IDOK / IDCANCEL end the dialog
    // The record behind lParam is only good while the message is being handled, so a kept pointer
    // would dangle.
    std::vector<HELPINFO> help; // each WM_HELP's record, copied
};
// Global because the dialog procedure is a plain function and the tests pass it no init parameter
// to find its state by.
Seen g_seen;

// TRUE means the message was dealt with and FALSE hands it to the dialog manager's default
// handling.
INT_PTR TestDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Logged before the switch, so messages the procedure does not handle, such as WM_SETFONT, are
    // in the log too.
    MessageLog::Get().Add(LoggedMessage { hwnd, msg, wParam, lParam, GetCurrentThreadId() });
    switch (msg) {
    case WM_INITDIALOG:
        // Clears the whole id range from Small to Large and then checks Small, so the three ids
        // must stay consecutive in the enum.
        CheckRadioButton(hwnd, kDialogSmall, kDialogLarge, kDialogSmall);
        // TRUE lets the dialog manager give the focus to the control named in wParam; FALSE would
        // mean the procedure had set the focus itself.
        return TRUE;
    case WM_COMMAND:
        g_seen.commands.push_back(LOWORD(wParam));
        // The tests that set endOnCommand run their dialogs modally, which is where EndDialog
        // stops a loop.
        if (g_seen.endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        g_seen.colourAsked.push_back(reinterpret_cast<HWND>(lParam));
        // For the WM_CTLCOLOR messages the return value is itself the brush handle, not a handled
        // flag.
        return reinterpret_cast<INT_PTR>(g_seen.staticBrush);
    case WM_HELP:
        g_seen.help.push_back(*reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Hands every queued message of the thread to the dialog's keyboard interface.
void DialogPump(HWND dialog)
{
    MSG msg;
    // PeekMessage returns at once when the queue is empty, where GetMessage would block the test.
    // The null window takes in messages for the dialog's controls and for nested dialogs as well.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message that IsDialogMessage accepts has already been processed, so dispatching it
        // again would make one key act twice.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Get().Clear();
        // A fresh value also turns endOnCommand off and drops the brush handle a previous test may
        // have left.
        g_seen = Seen {};
        automation::ClearShownDialogs();
        // A responder left over from a failed test would otherwise answer the next modal dialog.
        automation::ClearDialogResponders();
        // Has to come before any Create: kDialogItems uses this class, and an unknown control
        // class makes the whole creation fail.
        RegisterTestClass("DialogTestLogged");
    }
    // Returns null when creation fails, which callers check with an ASSERT. Otherwise the messages
    // queued during creation are already drained, so a test starts from a settled dialog that it
    // must destroy itself.
    HWND Create(const DLGTEMPLATE& t = kDialogDialog)
    {
        HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, TestDialogProc, 0);
        if (dialog)
            DialogPump(dialog);
        return dialog;
    }
};

TEST_F(DialogTest, InitDialogComesAfterEveryControlHasItsFont)
{
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    HWND logged = GetDlgItem(dialog, kLogged);
    ASSERT_NE(logged, nullptr);
    // Only the dialog procedure and the test-class control write to this log, so the buttons and
    // the static add no entries and four are expected.
    auto order = MessageLog::Get().Only({ WM_SETFONT, WM_CREATE, WM_INITDIALOG });
    std::vector<std::pair<HWND, UINT>> seen;
    for (const auto& m : order)
        seen.emplace_back(m.hwnd, m.message);
    const std::vector<std::pair<HWND, UINT>> expected = {
        { dialog, WM_SETFONT }, // the dialog's font first,
        { logged, WM_CREATE }, // then each control is made
        { logged, WM_SETFONT }, // and given the font,
        { dialog, WM_INITDIALOG }, // and last the dialog is told
    };
    EXPECT_EQ(seen, expected);
    // Comparing handles shows that the dialog and its control share one font, rather than having
    // equal copies.
    auto font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    for (const auto& m : order)
        if (m.message == WM_SETFONT)
            EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(font));
    // WM_INITDIALOG's wParam is the first tab stop, which then has the focus.
    auto init = MessageLog::Get().Only({ WM_INITDIALOG });
    // Guards the index below, and shows that the dialog is initialised once.
    ASSERT_EQ(init.size(), 1u);
    // The group box comes first in the template but has no WS_TABSTOP, so Small is the first stop.
    EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), GetDlgItem(dialog, kDialogSmall));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kDialogSmall));
    EXPECT_TRUE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
}

TEST_F(DialogTest, DialogUnitsFollowTheFontsAverageWidthAndHeight)
{
    // The horizontal unit is in the low word and the vertical one in the high word.
    LONG system = GetDialogBaseUnits();
    EXPECT_GT(LOWORD(system), 0);
    EXPECT_GT(HIWORD(system), LOWORD(system));

    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    // The platform's rule, measured here on its own: the 52 letters' average width, rounded,
    // and the font's height.
    HDC dc = CreateCompatibleDC(nullptr);
    // The units depend on the dialog's own font, so that font is measured and not the DC's
    // default. It still belongs to the dialog, and is selected out again before the DC is deleted.
    HGDIOBJ old
        = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    SIZE letters {};
    GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Integer rounding of cx / 52 to the nearest pixel. A width of 338 gives 338 / 26 = 13, then
    // (13 + 1) / 2 = 7 for a true average of 6.5; a width of 312 gives (12 + 1) / 2 = 6.
    const int baseX = (letters.cx / 26 + 1) / 2;
    const int baseY = tm.tmHeight;
    // An 8-point font at 96 dots per inch is 11 pixels high: its units are a few pixels.
    EXPECT_GE(baseX, 4);
    EXPECT_LE(baseX, 9);

    // Four horizontal units are one base width and eight vertical units one base height, so left
    // and top come back as the base units themselves. With a base of 6 by 13, right becomes 218 *
    // 6 / 4 = 327 and bottom 97 * 13 / 8 = 157, the fraction dropped.
    RECT units { 4, 8, 218, 97 };
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_EQ(units.left, baseX);
    EXPECT_EQ(units.top, baseY);
    EXPECT_EQ(units.right, 218 * baseX / 4);
    EXPECT_EQ(units.bottom, 97 * baseY / 8);

    RECT client {};
    GetClientRect(dialog, &client);
    // The template's size is that of the client area; the caption and frame are added outside it.
    EXPECT_EQ(client.right, 218 * baseX / 4);
    EXPECT_EQ(client.bottom, 97 * baseY / 8);
    // The OK button at (106, 76) size (50, 14) in units, relative to the dialog.
    RECT ok {};
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    // GetWindowRect answers in screen coordinates, while the template places controls from the
    // client area's corner, so that corner is mapped to the screen and subtracted.
    POINT origin { 0, 0 };
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(ok.left - origin.x, 106 * baseX / 4);
    EXPECT_EQ(ok.top - origin.y, 76 * baseY / 8);
    // The size is converted by itself and not as the difference of two converted edges. With a
    // base height of 13, 14 units give 14 * 13 / 8 = 22, while the edges at 76 and 90 would give
    // 146 - 123 = 23.
    EXPECT_EQ(ok.right - ok.left, 50 * baseX / 4);
    EXPECT_EQ(ok.bottom - ok.top, 14 * baseY / 8);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, KeyboardWalksTabStopsGroupsAndMnemonics)
{
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    struct Step {
        const char* what;
        UINT modifiers;
        UINT key;
        WORD focus; // the control that has the focus afterwards
        WORD checkedRadio; // which size is checked afterwards
    };
    // The rows run on one dialog and each starts from the focus and check the row before it left,
    // so a row cannot be moved or removed alone. Once Large is checked, Tab into the group lands
    // on Large, though only Small has WS_TABSTOP in the template.
    const Step kSteps[] = {
        { "Tab leaves the radio group", 0, VK_TAB, kKeepRatio, kDialogSmall },
        { "Tab skips the static", 0, VK_TAB, kShowName, kDialogSmall },
        { "Tab reaches OK", 0, VK_TAB, IDOK, kDialogSmall },
        { "Tab reaches Cancel", 0, VK_TAB, IDCANCEL, kDialogSmall },
        { "Tab wraps to the checked radio", 0, VK_TAB, kDialogSmall, kDialogSmall },
        { "Shift+Tab goes back round", MOD_SHIFT, VK_TAB, IDCANCEL, kDialogSmall },
        { "Shift+Tab again", MOD_SHIFT, VK_TAB, IDOK, kDialogSmall },
        { "Alt+S reaches the group's mnemonic", MOD_ALT, 'S', kDialogSmall, kDialogSmall },
        { "Down moves and checks", 0, VK_DOWN, kDialogMedium, kDialogMedium },
        { "Down again", 0, VK_DOWN, kDialogLarge, kDialogLarge },
        { "Down wraps in the group", 0, VK_DOWN, kDialogSmall, kDialogSmall },
        { "Up wraps back", 0, VK_UP, kDialogLarge, kDialogLarge },
        { "Tab from the group now starts at the checked one", MOD_SHIFT, VK_TAB, IDCANCEL,
            kDialogLarge },
        { "Tab", 0, VK_TAB, kDialogLarge, kDialogLarge },
        { "Alt+N on a static goes to the next tab stop", MOD_ALT, 'N', kShowName, kDialogLarge },
        { "Alt+M clicks the radio", MOD_ALT, 'M', kDialogMedium, kDialogMedium },
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(automation::PressKeys(dialog, s.modifiers, s.key));
        DialogPump(dialog);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focus);
        // Looks at all three buttons, so a second radio left checked fails as surely as a wrong
        // one.
        for (WORD id : { kDialogSmall, kDialogMedium, kDialogLarge })
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == s.checkedRadio ? BST_CHECKED : 0u)
                << id;
    }
    // Alt+K clicks the check box (and only that: the group's radio stays).
    EXPECT_EQ(IsDlgButtonChecked(dialog, kKeepRatio), 0u);
    // The radio Medium has the focus at this point, so the key has to move the focus as well as
    // toggle the box.
    automation::PressKeys(dialog, MOD_ALT, 'K');
    DialogPump(dialog);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kKeepRatio), BST_CHECKED);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kKeepRatio);
    DestroyWindow(dialog);
}

// F1 asks help of the dialog about the focused control, with the pointer where it is; Shift+F1
// asks the same with the pointer on the control (what a click of the caption's "?" on it
// would ask); Ctrl+F1 asks nothing. The request names the control's context id.
TEST_F(DialogTest, F1AsksTheDialogForHelpAboutTheFocusedControl)
{
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    HWND keep = GetDlgItem(dialog, kKeepRatio);
    // The id is set after creation and is expected back in dwContextId of the help record.
    ASSERT_TRUE(SetWindowContextHelpId(keep, 4903));
    EXPECT_EQ(GetWindowContextHelpId(keep), 4903u);
    SetFocus(keep);
    RECT r {};
    GetWindowRect(keep, &r);
    // In screen coordinates, as HELPINFO's MousePos is.
    const POINT centre { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    // Parks the pointer near the screen's corner, away from the control's centre, so the two cases
    // expect different positions. It is read back so that the test compares with where the pointer
    // really is.
    SetCursorPos(3, 4);
    POINT cursor {};
    GetCursorPos(&cursor);
    struct Case {
        const char* what;
        UINT modifiers;
        POINT at;
    } cases[] = {
        { "F1: the pointer where it is", 0, cursor },
        { "Shift+F1: the pointer on the control", MOD_SHIFT, centre },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each key, so that a size of one proves the key sent a single request.
        g_seen.help.clear();
        ASSERT_TRUE(automation::PressKeys(dialog, c.modifiers, VK_F1));
        DialogPump(dialog);
        ASSERT_EQ(g_seen.help.size(), 1u);
        const HELPINFO& info = g_seen.help[0];
        EXPECT_EQ(info.iContextType, HELPINFO_WINDOW);
        EXPECT_EQ(info.hItemHandle, keep);
        EXPECT_EQ(info.iCtrlId, kKeepRatio);
        EXPECT_EQ(info.dwContextId, 4903u);
        EXPECT_EQ(info.MousePos.x, c.at.x);
        EXPECT_EQ(info.MousePos.y, c.at.y);
        EXPECT_EQ(GetFocus(), keep);
    }
    // Without this the record of the Shift+F1 case would still be there and the check for silence
    // would fail.
    g_seen.help.clear();
    automation::PressKeys(dialog, MOD_CONTROL, VK_F1);
    DialogPump(dialog);
    EXPECT_TRUE(g_seen.help.empty());
    DestroyWindow(dialog);
}

// A dialog nested in another (DS_CONTROL, as a property sheet's page is) has no place of its
// own in the tab order: its controls take it, and a hidden one is passed over.
TEST_F(DialogTest, TabWalksIntoNestedControlDialogs)
{
    // The counts written as 2 in the two templates must match the lengths of their item arrays.
    static const DLGITEMTEMPLATE kOuterItems[] = {
        { "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 100, 80, 50, 14 },
        { "Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 155, 80, 50,
            14 },
    };
    static const DLGTEMPLATE kOuter { DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, "Outer",
        8, "MS Shell Dlg", 0, 0, 210, 100, kOuterItems, 2 };
    static const DLGITEMTEMPLATE kInnerItems[] = {
        { "Button", "&Keep ratio", kKeepRatio, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 5, 5,
            80, 10 },
        { "Button", "Show &name", kShowName, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 5, 20,
            80, 10 },
    };
    static const DLGTEMPLATE kInner { DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, "", 8,
        "MS Shell Dlg", 0, 0, 200, 60, kInnerItems, 2 };
    HWND outer = Create(kOuter);
    ASSERT_NE(outer, nullptr);
    // Created directly because Create has no parent argument. Being made after the outer buttons,
    // the nested dialog follows Cancel in the child order, and so in the tab order.
    HWND inner = CreateDialogIndirectParam(nullptr, &kInner, outer, TestDialogProc, 0);
    ASSERT_NE(inner, nullptr);
    SetFocus(GetDlgItem(outer, IDOK));
    std::vector<HWND> walked;
    // Two stops outside and two inside make a full round, so starting from OK the fourth Tab must
    // return to it.
    for (int i = 0; i < 4; ++i) {
        automation::PressKeys(outer, 0, VK_TAB);
        DialogPump(outer);
        walked.push_back(GetFocus());
    }
    EXPECT_EQ(walked,
        (std::vector<HWND> { GetDlgItem(outer, IDCANCEL), GetDlgItem(inner, kKeepRatio),
            GetDlgItem(inner, kShowName), GetDlgItem(outer, IDOK) }));
    // A mnemonic inside the nested dialog is found from outside it.
    automation::PressKeys(outer, MOD_ALT, 'N');
    DialogPump(outer);
    EXPECT_EQ(GetFocus(), GetDlgItem(inner, kShowName));
    EXPECT_EQ(IsDlgButtonChecked(inner, kShowName), BST_CHECKED);
    // Hidden, it is passed over.
    ShowWindow(inner, SW_HIDE);
    SetFocus(GetDlgItem(outer, IDCANCEL));
    automation::PressKeys(outer, 0, VK_TAB);
    DialogPump(outer);
    EXPECT_EQ(GetFocus(), GetDlgItem(outer, IDOK));
    DestroyWindow(outer);
}

TEST_F(DialogTest, EnterPressesTheDefaultOrFocusedButtonAndEscCancels)
{
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // The rows share one dialog; a null focus means the row goes on from where the previous one
    // left it.
    struct Step {
        const char* what;
        HWND focus; // given the focus first (null: as it is)
        UINT key;
        WORD command;
    };
    const Step kSteps[] = {
        { "Enter on a radio presses the default", nullptr, VK_RETURN, IDOK },
        { "Enter on Cancel presses Cancel", cancel, VK_RETURN, IDCANCEL },
        { "Enter on a check box presses the default", GetDlgItem(dialog, kKeepRatio), VK_RETURN,
            IDOK },
        { "Esc cancels", nullptr, VK_ESCAPE, IDCANCEL },
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        // TRUE in lParam says that wParam is a window handle. Unlike a bare SetFocus, this message
        // also updates which push button wears the default look.
        if (s.focus)
            SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(s.focus), TRUE);
        g_seen.commands.clear();
        automation::PressKeys(dialog, 0, s.key);
        DialogPump(dialog);
        // Comparing the whole list shows that the key caused one command and no others.
        EXPECT_EQ(g_seen.commands, std::vector<WORD> { s.command });
    }
    // The focused push button wears the default look; the default one gets it back after.
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
    // The mask picks the button's type out of the style word, which also holds bits such as
    // WS_TABSTOP.
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    SendMessage(
        dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kDialogSmall)), TRUE);
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));

    // DM_SETDEFID moves the default; a disabled default does nothing on Enter.
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // The focus is on a radio button, so the look Cancel takes on below comes from being the
    // default and not from having the focus.
    SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    // Enter on the radio button would press the default, Cancel, so an empty command list means
    // the disabled state was respected.
    EnableWindow(cancel, FALSE);
    g_seen.commands.clear();
    automation::PressKeys(dialog, 0, VK_RETURN);
    DialogPump(dialog);
    EXPECT_TRUE(g_seen.commands.empty());
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ModalDialogRunsWithItsOwnerDisabledUntilTheResponderEndsIt)
{
    TestWindow ownerBehaviour;
    HWND owner = CreateTestWindow("DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
        100, 400, 300, nullptr, 0, &ownerBehaviour);
    // Makes the click on OK end the modal loop instead of only being recorded.
    g_seen.endOnCommand = true;
    bool ownerWasDisabled = false;
    bool dialogWasVisible = false;
    // The owner's state is sampled inside the responder because it is enabled again by the time
    // the modal call returns.
    automation::PushDialogResponder([&](HWND dialog) {
        ownerWasDisabled = !IsWindowEnabled(owner);
        dialogWasVisible = IsWindowVisible(dialog);
        // Both are posted, as a person's input would be: the loop then runs them in order.
        automation::PressKeys(dialog, MOD_ALT, 'K');
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    INT_PTR result = DialogBoxIndirectParam(nullptr, &kDialogDialog, owner, TestDialogProc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(dialogWasVisible);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The check box reports its click first and OK second, which shows the posted input ran in the
    // order it was posted.
    EXPECT_EQ(g_seen.commands, (std::vector<WORD> { kKeepRatio, IDOK }));
    // These records outlive the dialogs, so the result can be read after the window is gone.
    auto shown = automation::ShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Picture size");
    EXPECT_EQ(shown[0].result, IDOK);
    EXPECT_TRUE(shown[0].answered_by_responder);
    EXPECT_FALSE(IsWindow(shown[0].hwnd)) << "the dialog is destroyed when its loop ends";

    // Nobody to answer: the dialog ends with IDCANCEL and the owner comes back.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialogDialog, owner, TestDialogProc, 0), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// Its start sets going what ends it at once, as a dialog whose worker is done before the
// dialog was seen: the end is queued before the dialog runs.
INT_PTR EndsAtOnceProc(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        PostMessage(hwnd, WM_APP, 0, 0);
        return TRUE;
    }
    if (msg == WM_APP) {
        EndDialog(hwnd, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, ADialogEndedByItsOwnStartStillTakesTheResponderQueuedForIt)
{
    g_seen.endOnCommand = true;
    std::vector<std::string> ran;
    // Would end the dialog with IDCANCEL, so the IDOK expected from the first call can only come
    // from the dialog's own WM_APP.
    automation::PushDialogResponder([&](HWND dialog) {
        ran.push_back("first");
        EndDialog(dialog, IDCANCEL);
    });
    automation::PushDialogResponder([&](HWND dialog) {
        ran.push_back("second");
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    // The queued WM_APP ends this dialog before its responder runs, yet one of the two responders
    // is used up. If it stayed in the queue, the second dialog would get the answer meant for the
    // first.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialogDialog, nullptr, EndsAtOnceProc, 0), IDOK);
    EXPECT_EQ(automation::PendingDialogResponders(), 1u);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialogDialog, nullptr, TestDialogProc, 0), IDOK);
    EXPECT_EQ(ran, (std::vector<std::string> { "second" })) << "the first had ended already";
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    auto shown = automation::ShownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].result, IDOK);
    EXPECT_EQ(shown[1].result, IDOK);
}

TEST_F(DialogTest, TemplatesAreFoundByModuleAndId)
{
    const glimmora::user::DialogResource rows[] = { { 130, &kDialogDialog } };
    // Not a loaded module, only a handle value to register and look up the rows by.
    auto module = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x5000));
    ASSERT_TRUE(glimmora::user::RegisterDialogResources(module, rows, 1));
    // The comparison is of addresses: the lookup gives back the registered template itself.
    EXPECT_EQ(glimmora::user::FindDialogResource(module, MAKEINTRESOURCE(130)), &kDialogDialog);
    // A null module finds the row as well, without naming who registered it.
    EXPECT_EQ(glimmora::user::FindDialogResource(nullptr, MAKEINTRESOURCE(130)), &kDialogDialog);
    EXPECT_EQ(glimmora::user::FindDialogResource(module, MAKEINTRESOURCE(131)), nullptr);
    g_seen.endOnCommand = true;
    // A result that is neither IDOK nor IDCANCEL shows that the value given to EndDialog is passed
    // through unchanged.
    automation::PushDialogResponder([](HWND dialog) { EndDialog(dialog, 7); });
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(130), nullptr, TestDialogProc, 0), 7);
    auto shown = automation::ShownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].templateId, 130);
    // A template that is not found is reported as -1 by the modal call and as a null window by the
    // modeless one.
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(131), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(CreateDialogParam(module, MAKEINTRESOURCE(131), nullptr, TestDialogProc, 0), nullptr);
}

TEST_F(DialogTest, ItemHelpersReadAndWriteControls)
{
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    struct IntCase {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // The limits are tested at the edge: 4294967295 is the largest 32-bit UINT and one more fails,
    // while 2147483648 is one above the largest signed int. Failures give the value 0, so only the
    // translated flag tells them from a real zero.
    const IntCase kInts[] = {
        { "42", FALSE, TRUE, 42 },
        { "  42 ", FALSE, TRUE, 42 },
        { "-5", TRUE, TRUE, static_cast<UINT>(-5) },
        { "-5", FALSE, FALSE, 0 },
        { "12a", FALSE, FALSE, 0 },
        { "", FALSE, FALSE, 0 },
        { "4294967295", FALSE, TRUE, 4294967295u },
        { "4294967296", FALSE, FALSE, 0 },
        { "2147483648", TRUE, FALSE, 0 },
    };
    for (const IntCase& c : kInts) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(SetDlgItemText(dialog, kNameLabel, c.text));
        // Neither TRUE nor FALSE, so the check below fails if the helper leaves the flag
        // unwritten.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, kNameLabel, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    ASSERT_TRUE(SetDlgItemInt(dialog, kNameLabel, static_cast<UINT>(-12), TRUE));
    char text[32];
    // The length leaves out the terminating null: "-12" counts as 3.
    EXPECT_EQ(GetDlgItemText(dialog, kNameLabel, text, sizeof text), 3u);
    EXPECT_STREQ(text, "-12");
    // The buffer still holds "-12", so the empty string below proves that a missing control clears
    // it.
    EXPECT_EQ(GetDlgItemText(dialog, 999, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");

    EXPECT_TRUE(CheckRadioButton(dialog, kDialogSmall, kDialogLarge, kDialogLarge));
    // Small was checked in WM_INITDIALOG, so this shows that the old choice is cleared.
    EXPECT_EQ(IsDlgButtonChecked(dialog, kDialogSmall), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kDialogLarge), BST_CHECKED);
    EXPECT_TRUE(CheckDlgButton(dialog, kKeepRatio, BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessage(dialog, kKeepRatio, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kKeepRatio)), kKeepRatio);
    EXPECT_EQ(SendDlgItemMessage(dialog, 999, BM_GETCHECK, 0, 0), 0);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, StaticsAskTheDialogForTheirColoursBeforePainting)
{
    // Set before Create, which pumps the queue and may already paint the controls.
    g_seen.staticBrush = CreateSolidBrush(RGB(255, 0, 0));
    HWND dialog = Create();
    ASSERT_NE(dialog, nullptr);
    UpdateWindow(dialog);
    DialogPump(dialog);
    HWND label = GetDlgItem(dialog, kNameLabel);
    EXPECT_NE(std::find(g_seen.colourAsked.begin(), g_seen.colourAsked.end(), label),
        g_seen.colourAsked.end());
    // The label's background is the brush the dialog answered with.
    HDC dc = GetDC(label);
    RECT r {};
    GetClientRect(label, &r);
    // The rectangle's right and bottom lie just outside it, hence the -1. This corner is away from
    // the left-aligned text, so the pixel is background.
    EXPECT_EQ(GetPixel(dc, r.right - 1, r.bottom - 1), RGB(255, 0, 0));
    ReleaseDC(label, dc);
    // A dialog's own background is the button face.
    HDC dialogDc = GetDC(dialog);
    // The nearest control starts 7 units in from each edge, so this pixel is the dialog's own.
    EXPECT_EQ(GetPixel(dialogDc, 1, 1), GetSysColor(COLOR_3DFACE));
    ReleaseDC(dialog, dialogDc);
    DestroyWindow(dialog);
    // Deleted after the dialog, which hands this brush out whenever a static paints.
    DeleteObject(g_seen.staticBrush);
}

TEST_F(DialogTest, BadTemplatesFailWithoutLeavingWindows)
{
    // EnumThreadWindows visits top-level windows only, so a dialog counts as one whatever controls
    // it has.
    auto windowsOfThread = [] {
        int n = 0;
        EnumThreadWindows(
            GetCurrentThreadId(), [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p), TRUE; },
            reinterpret_cast<LPARAM>(&n));
        return n;
    };
    const int before = windowsOfThread();
    // The valid button comes first, so the failure comes when the dialog and a control already
    // exist and have to be taken down again.
    const DLGITEMTEMPLATE missing[] = {
        { "Button", "OK", IDOK, BS_PUSHBUTTON, 0, 5, 5, 40, 14 },
        { "NoSuchControlClass", "x", 300, 0, 0, 5, 25, 40, 14 },
    };
    DLGTEMPLATE bad = kDialogDialog;
    // The copied template still points at the shared items, so the pointer and the count are
    // replaced together.
    bad.items = missing;
    bad.cdit = 2;
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &bad, nullptr, TestDialogProc, 0), nullptr);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &bad, nullptr, TestDialogProc, 0), -1);
    // Both failed calls are covered, since the log has not been cleared since SetUp.
    EXPECT_TRUE(MessageLog::Get().Only({ WM_INITDIALOG }).empty()) << "never initialised";
    // DS_NOFAILCREATE leaves the control out instead.
    bad.style |= DS_NOFAILCREATE;
    HWND partial = CreateDialogIndirectParam(nullptr, &bad, nullptr, TestDialogProc, 0);
    ASSERT_NE(partial, nullptr);
    EXPECT_NE(GetDlgItem(partial, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(partial, 300), nullptr);
    DestroyWindow(partial);

    // A negative width is refused outright, while the oversized template further down is cut to
    // fit and still created.
    DLGTEMPLATE negative = kDialogDialog;
    negative.cx = -10;
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &negative, nullptr, TestDialogProc, 0), nullptr);
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, nullptr, nullptr, TestDialogProc, 0), nullptr);

    // Units far beyond the screen are cut to it, for the dialog and its controls.
    const DLGITEMTEMPLATE huge[] = { { "Static", "far", 301, 0, 0, 32767, 32767, 32767, 32767 } };
    DLGTEMPLATE big = kDialogDialog;
    // 32767 is the largest 16-bit signed value. At a base width of 6 it would come to 32767 * 6 /
    // 4 = 49150 pixels.
    big.cx = 32767;
    big.cy = 32767;
    big.items = huge;
    big.cdit = 1;
    HWND large = CreateDialogIndirectParam(nullptr, &big, nullptr, TestDialogProc, 0);
    ASSERT_NE(large, nullptr);
    RECT r {};
    GetClientRect(large, &r);
    EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    RECT far {};
    GetClientRect(GetDlgItem(large, 301), &far);
    EXPECT_LE(far.right, 8192);
    DestroyWindow(large);
    // Equal counts show that the failed creations left no dialog behind; the ones that succeeded
    // were destroyed above.
    EXPECT_EQ(windowsOfThread(), before);
}

} // namespace
