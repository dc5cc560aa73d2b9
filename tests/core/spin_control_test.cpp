// tests/core/spin_control_test.cpp
//
// The spin control on a real edit, driven by keys and clicks through the automation
// interface: stepping on the grid of its range, Shift steps, beeps at the limits, the unit
// text, decimals, the notifications a parent sees (and can use to cancel a step), validation
// on focus loss, and the data-exchange functions in a modal dialog ended by Enter and Esc.
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/spin_control.h"

#include "platform/afx/dialog.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// One set of ids for two dialogs: the first two belong to the fixture's dialog, the rest to the
// print size dialog further down.
enum : WORD {
    IDC_VALUE = 300,
    IDC_OTHER,
    IDC_WIDTH,
    IDC_COPIES,
    IDC_WIDTH_LABEL,
    IDC_COPIES_LABEL
};

// The first edit usually gets the control. The second takes the focus away from it, and serves as
// an edit that has no control of its own.
const DLGITEMTEMPLATE kSpinControlItems[] = {
    { "Edit", "", IDC_VALUE, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 7, 7, 60, 12 },
    { "Edit", "", IDC_OTHER, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 7, 24, 60, 12 },
};
const DLGTEMPLATE kSpinControlTemplate
    = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK, 0, "Spin", 8, "Sans", 0, 0,
          120, 50, kSpinControlItems, static_cast<WORD>(std::size(kSpinControlItems)) };

// Plays the parent of the edit: it records the spin notifications in the order they arrive and can
// refuse a step.
class CSpinHost : public CDialog {
public:
    CSpinHost()
        : CDialog(0u)
    {
    }
    // Notification code and direction of each one. Tests clear it between key presses.
    std::vector<std::pair<UINT, DWORD>> notes;
    // Returned for SPN_BEFORESTEP only; any value but 0 cancels the step.
    LRESULT answerBeforeStep = 0;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Other notifications arrive with a smaller structure, so only the common header may be
        // read until the code is known to be one of the three.
        const auto* nm = reinterpret_cast<const NMSPIN*>(lParam);
        if (nm->hdr.code == SPN_BEFORESTEP || nm->hdr.code == SPN_DELTAPOS
            || nm->hdr.code == SPN_RELEASED) {
            notes.emplace_back(nm->hdr.code, nm->direction);
            *pResult = nm->hdr.code == SPN_BEFORESTEP ? answerBeforeStep : 0;
            // TRUE marks the notification as handled, so that the value in pResult counts as the
            // answer.
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
};

// Gives each test a freshly created, visible dialog and an empty record of beeps, and destroys the
// dialog afterwards.
class SpinControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateIndirect(&kSpinControlTemplate));
        dlg = host.GetSafeHwnd();
        ShowWindow(dlg, SW_SHOW);
        edit = GetDlgItem(dlg, IDC_VALUE);
        automation::ClearPlayedBeeps();
    }
    void TearDown() override { host.DestroyWindow(); }

    // Presses one key in the edit and returns the text it leads to. The focus is set each time
    // because a test may have moved it, and the queue is emptied before the text is read.
    std::string Press(UINT key, UINT modifiers = 0)
    {
        SetFocus(edit);
        if (modifiers)
            automation::PressKeys(edit, modifiers, key);
        else
            automation::PressKey(edit, key);
        PumpMessages();
        return automation::WindowText(edit);
    }

    CSpinHost host;
    HWND dlg = nullptr, edit = nullptr;
};

TEST_F(SpinControlTest, StepsSnapToTheGridAndStopAtTheLimits)
{
    // Range 0 to 10 in steps of 3, starting at 4, which is deliberately off the grid of 0, 3, 6
    // and 9.
    HWND spin = CreateIntSpinWithValue(edit, 0, 10, 3, nullptr, nullptr, 4);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(automation::WindowClassName(spin), WC_CORVAUPDOWN);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, SPM_GETBUDDY, 0, 0)), edit);
    EXPECT_TRUE(automation::IsVisible(spin));
    EXPECT_EQ(automation::WindowText(edit), "4");

    struct Case {
        const char* start;
        UINT key;
        const char* result;
        bool beeps;
    };
    // From 4 the next stops are 6 and 3, not 7 and 1: a step goes to the nearest grid value in its
    // direction. From 9 the next would be 12, so the value stops at 10 with a beep, though it did
    // change. At 10 and at 0 it beeps and stays.
    const Case cases[] = {
        { "4", VK_UP, "6", false },
        { "4", VK_DOWN, "3", false },
        { "6", VK_UP, "9", false },
        { "9", VK_UP, "10", true },
        { "10", VK_UP, "10", true },
        { "0", VK_DOWN, "0", true },
    };
    for (const Case& c : cases) {
        automation::SetText(edit, c.start);
        // Beeps add up over the cases, so the record is emptied before each key press.
        automation::ClearPlayedBeeps();
        EXPECT_EQ(Press(c.key), c.result) << c.start;
        EXPECT_EQ(!automation::PlayedBeeps().empty(), c.beeps) << c.start;
    }
}

// With a step of 1, Shift moves 0 to 10 in one press; the next press without it gives 11, so the
// larger step does not stick.
TEST_F(SpinControlTest, ShiftStepsTenTimes)
{
    CreateIntSpin(edit, 0, 100, 1, nullptr, nullptr);
    automation::SetText(edit, "0");
    EXPECT_EQ(Press(VK_UP, MOD_SHIFT), "10");
    EXPECT_EQ(Press(VK_UP), "11");
}

TEST_F(SpinControlTest, ParentSeesEachStepAndCanCancelIt)
{
    CreateIntSpinWithValue(edit, 0, 10, 1, nullptr, nullptr, 5);
    Press(VK_UP);
    using Note = std::pair<UINT, DWORD>;
    // The direction is 1 for up and 2 for down in the first and last notification, but the other
    // way round in SPN_DELTAPOS. A parent that reads the direction has to allow for that.
    EXPECT_EQ(host.notes,
        (std::vector<Note> { { SPN_BEFORESTEP, 1 }, { SPN_DELTAPOS, 2 }, { SPN_RELEASED, 1 } }));
    host.notes.clear();
    Press(VK_DOWN);
    EXPECT_EQ(host.notes,
        (std::vector<Note> { { SPN_BEFORESTEP, 2 }, { SPN_DELTAPOS, 1 }, { SPN_RELEASED, 2 } }));

    host.notes.clear();
    // A refused step sends no SPN_DELTAPOS and leaves the 5 that the step up and the step down
    // ended on. SPN_RELEASED still comes, so a parent cannot take it as proof of a change.
    host.answerBeforeStep = 1;
    EXPECT_EQ(Press(VK_UP), "5");
    EXPECT_EQ(host.notes, (std::vector<Note> { { SPN_BEFORESTEP, 1 }, { SPN_RELEASED, 1 } }));
}

TEST_F(SpinControlTest, UnitTextAndDecimals)
{
    HWND spin = CreateRealSpin(edit, 0, 10, 0.5, 1, "\"", nullptr);
    ASSERT_NE(spin, nullptr);
    double v = 1.5;
    EXPECT_EQ(SendMessage(spin, SPM_SETDOUBLE, 0, reinterpret_cast<LPARAM>(&v)), 1);
    EXPECT_EQ(automation::WindowText(edit), "1.5\"");
    // Ten decimals are refused with 0 and the old setting of 1 stays. The accepted change to 2
    // rewrites the text at once, from 1.5 to 1.50.
    EXPECT_EQ(SendMessage(spin, SPM_SETDECIMALS, 10, 0), 0);
    EXPECT_EQ(SendMessage(spin, SPM_GETDECIMALS, 0, 0), 1);
    EXPECT_EQ(SendMessage(spin, SPM_SETDECIMALS, 2, 0), 1);
    EXPECT_EQ(automation::WindowText(edit), "1.50\"");
    // The unit already there is kept once.
    EXPECT_EQ(Press(VK_UP), "2.00\"");
    // Filled beforehand, so that a call that wrote nothing would be noticed.
    char unit[8] = "x";
    EXPECT_EQ(SendMessage(spin, SPM_GETUNIT, sizeof(unit), reinterpret_cast<LPARAM>(unit)), 1);
    EXPECT_STREQ(unit, "\"");
    // The first argument is the size of the buffer; a size of 0 gives 0.
    EXPECT_EQ(SendMessage(spin, SPM_GETUNIT, 0, reinterpret_cast<LPARAM>(unit)), 0);

    // Only the maximum applies to a value set or read.
    v = 12;
    // 12 is above the maximum of 10: the message answers 0, yet the edit is set to the maximum.
    EXPECT_EQ(SendMessage(spin, SPM_SETDOUBLE, 0, reinterpret_cast<LPARAM>(&v)), 0);
    EXPECT_EQ(automation::WindowText(edit), "10.00\"");
    // Reading does not raise a value to the minimum of 0: -3 comes back as it is and counts as a
    // success. Callers that need the lower limit must validate the edit first.
    automation::SetText(edit, "-3");
    EXPECT_EQ(SendMessage(spin, SPM_GETDOUBLE, 0, reinterpret_cast<LPARAM>(&v)), 1);
    EXPECT_DOUBLE_EQ(v, -3);
}

TEST_F(SpinControlTest, SecondAttachIsRefusedAndSettingsAreReplaced)
{
    HWND spin = CreateIntSpin(edit, 0, 10, 1, nullptr, nullptr);
    // A control stays with its first edit: attaching it again fails, both for the same edit and
    // for another one.
    EXPECT_EQ(SendMessage(spin, SPM_ATTACH, reinterpret_cast<WPARAM>(edit), 0), 0);
    EXPECT_EQ(
        SendMessage(spin, SPM_ATTACH, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_OTHER)), 0), 0);
    // A second creation on the same edit reuses the control with the new range.
    EXPECT_EQ(CreateIntSpin(edit, 0, 50, 5, nullptr, nullptr), spin);
    // The range of an integer control is fetched as raw bytes, with the maximum at offset 8. It is
    // copied out because a byte array need not be aligned for an int.
    BYTE range[16];
    SendMessage(spin, SPM_GETRANGE, 0, reinterpret_cast<LPARAM>(range));
    int max = 0;
    memcpy(&max, range + 8, 4);
    EXPECT_EQ(max, 50);
    // Not an edit: no control.
    EXPECT_EQ(CreateIntSpin(dlg, 0, 1, 1, nullptr, nullptr), nullptr);
}

TEST_F(SpinControlTest, FocusLossValidatesAndDisablingFollowsTheEdit)
{
    HWND spin = CreateIntSpin(edit, 0, 10, 1, nullptr, nullptr);
    SetFocus(edit);
    automation::SetText(edit, "50");
    // Moving the focus to the other edit is what triggers the check; it brings 50 down to 10.
    SetFocus(GetDlgItem(dlg, IDC_OTHER));
    PumpMessages();
    EXPECT_EQ(automation::WindowText(edit), "10");
    // The edit no longer has the focus, so nothing corrects the new text until it is validated by
    // hand. That applies the minimum as well, and -4 becomes 0.
    automation::SetText(edit, "-4");
    EXPECT_TRUE(ValidateSpinEdit(edit));
    EXPECT_EQ(automation::WindowText(edit), "0");
    // An edit without a control has no range to check against.
    EXPECT_FALSE(ValidateSpinEdit(GetDlgItem(dlg, IDC_OTHER)));

    EnableWindow(edit, FALSE);
    // Only the edit is switched; the control follows it in both directions.
    EXPECT_FALSE(automation::IsEnabled(spin));
    EnableWindow(edit, TRUE);
    EXPECT_TRUE(automation::IsEnabled(spin));
}

TEST_F(SpinControlTest, ClickingAndHoldingTheButtons)
{
    // The maximum of 1000 is far enough away that holding the button does not run into it.
    HWND spin = CreateIntSpinWithValue(edit, 0, 1000, 1, nullptr, nullptr, 5);
    RECT rc {};
    GetClientRect(spin, &rc);
    // The clicks go to the second row from the top and the second from the bottom, so the control
    // must be tall enough for these to lie in different halves.
    ASSERT_GT(rc.bottom, 4);
    // A click on the upper half steps once, on release.
    automation::ClickAt(spin, rc.right / 2, 1);
    PumpMessages();
    EXPECT_EQ(automation::WindowText(edit), "6");
    automation::ClickAt(spin, rc.right / 2, rc.bottom - 2);
    PumpMessages();
    EXPECT_EQ(automation::WindowText(edit), "5");
    // The mouse is captured during a click and has to be given back when the button is released.
    EXPECT_EQ(GetCapture(), nullptr);

    // Held down, the upper half repeats until released.
    PostMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 2, 1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    // The control gets its messages only while this thread pumps them, so the loop keeps pumping
    // for the 700 ms. The short sleep keeps it from using a whole processor.
    while (std::chrono::steady_clock::now() < until) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // How far it gets depends on timing, so the value is read and not assumed.
    const int held = atoi(automation::WindowText(edit).c_str());
    EXPECT_GT(held, 5);
    PostMessage(spin, WM_LBUTTONUP, 0, MAKELPARAM(rc.right / 2, 1));
    PumpMessages();
    // Letting go adds one last step, just as a plain click steps on release: a held value of 9
    // would end as 10.
    EXPECT_EQ(atoi(automation::WindowText(edit).c_str()), held + 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SpinControlTest, DestroyingTheEditFirstOrTheControlFirst)
{
    HWND spin = CreateIntSpin(edit, 0, 10, 1, nullptr, nullptr);
    // Without its window the control still handles the keys of the edit, as the next step shows.
    DestroyWindow(spin);
    // The edit keeps working, and its control is dropped with it.
    EXPECT_EQ(Press(VK_UP), "1");
    DestroyWindow(edit);
    // The handle is no longer valid and serves only as a key for the lookup, which must find
    // nothing once the edit is gone.
    EXPECT_EQ(CUpDownCtrl::FromEdit(edit), nullptr);

    HWND other = GetDlgItem(dlg, IDC_OTHER);
    HWND spin2 = CreateIntSpin(other, 0, 10, 1, nullptr, nullptr);
    // The opposite order: the edit goes first, and the window of the control is destroyed
    // afterwards.
    DestroyWindow(other);
    EXPECT_EQ(CUpDownCtrl::FromEdit(other), nullptr);
    DestroyWindow(spin2);
}

// --- The data-exchange functions in a modal dialog ------------------------------------------

const DLGITEMTEMPLATE kPrintItems[] = {
    { "Static", "&Width:", IDC_WIDTH_LABEL, WS_VISIBLE, 0, 7, 9, 50, 8 },
    { "Edit", "", IDC_WIDTH, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 7, 60, 12 },
    { "Static", "&Copies:", IDC_COPIES_LABEL, WS_VISIBLE, 0, 7, 25, 50, 8 },
    { "Edit", "", IDC_COPIES, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 60, 23, 60, 12 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 132, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 132, 24, 50, 14 },
};
const DLGTEMPLATE kPrintTemplate
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK, 0,
          "Print size", 8, "Sans", 0, 0, 189, 44, kPrintItems,
          static_cast<WORD>(std::size(kPrintItems)) };

// Holds the values that the exchange shows in the edits and, on OK, reads back.
class CPrintSizeDlg : public CDialog {
public:
    CPrintSizeDlg() { InitModalIndirect(&kPrintTemplate); }
    double m_width = 2.5;
    UINT m_copies = 3;

protected:
    // Used in both directions, so one line for each field gives its range, its step and its
    // format. It also creates the spin controls, which is why the edits in the template are plain
    // ones.
    void DoDataExchange(CDataExchange* pDX) override
    {
        // From 0.5 to 20 in steps of 0.5 with two decimals, so 2.5 is shown as 2.50.
        DDX_FloatSpin(pDX, IDC_WIDTH, m_width, 0.5, 20, 0.5, 2, 0, nullptr);
        DDX_SpinUInt(pDX, IDC_COPIES, m_copies, 1, 99, 1, 0, nullptr);
    }
};

TEST(SpinExchangeTest, EnterKeepsTheSteppedValuesAndEscapeDropsThem)
{
    for (bool byEnter : { true, false }) {
        CPrintSizeDlg dlg;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND width = GetDlgItem(dialog, IDC_WIDTH);
            HWND copies = GetDlgItem(dialog, IDC_COPIES);
            EXPECT_EQ(automation::WindowText(width), "2.50");
            EXPECT_EQ(automation::WindowText(copies), "3");
            EXPECT_NE(CUpDownCtrl::FromEdit(width), nullptr);
            if (byEnter) {
                const std::string png = ::testing::TempDir() + "spin_dialog.png";
                EXPECT_TRUE(automation::SaveWindowPng(dialog, png));
            }
            // One step takes the width from 2.50 to 3.00.
            SetFocus(width);
            automation::PressKey(width, VK_UP);
            // Out of range: the focus leaving the edit brings it back to the maximum.
            SetFocus(copies);
            automation::SetText(copies, "250");
            // Tab moves the focus out of the edit, and the 250 becomes 99, the maximum for copies,
            // before the dialog is ended.
            automation::PressKey(copies, VK_TAB);
            automation::PressKey(copies, byEnter ? VK_RETURN : VK_ESCAPE);
        });
        const INT_PTR result = dlg.DoModal();
        EXPECT_EQ(result, byEnter ? IDOK : IDCANCEL);
        // Enter stores the stepped 3.0 and the corrected 99. After Esc both members still hold
        // what they had at the start, although the edits had changed.
        EXPECT_DOUBLE_EQ(dlg.m_width, byEnter ? 3.0 : 2.5);
        EXPECT_EQ(dlg.m_copies, byEnter ? 99u : 3u);
    }
}

} // namespace

namespace {

TEST_F(SpinControlTest, InchesInTwips)
{
    // A twip is 1/1440 inch, so 2160 twips show as 1.50 in a range from 0 to 4 inches. The call
    // also creates the control, since none was attached before.
    SetEditInches(edit, 1440 + 720, 0, 4 * 1440);
    EXPECT_EQ(automation::WindowText(edit), "1.50\"");
    ASSERT_NE(CUpDownCtrl::FromEdit(edit), nullptr);
    // The step is a tenth of an inch: 1.50 becomes 1.60, and 1.6 * 1440 = 2304 twips.
    EXPECT_EQ(Press(VK_UP), "1.60\"");
    int twips = 0;
    ASSERT_TRUE(GetEditInches(edit, &twips));
    EXPECT_EQ(twips, 2304);
    // 1.2345 * 1440 is 1777.68 and gives 1778, so the result is rounded, not cut off, and the same
    // holds below zero. The text may come with or without the inch mark. The negative value is
    // read as it stands although the range starts at 0.
    for (auto [text, expected] :
        { std::pair { "1.2345", 1778 }, { "-1.2345", -1778 }, { "3\"", 4320 } }) {
        automation::SetText(edit, text);
        ASSERT_TRUE(GetEditInches(edit, &twips));
        EXPECT_EQ(twips, expected) << text;
    }
    EXPECT_FALSE(GetEditInches(nullptr, &twips));
}

} // namespace
