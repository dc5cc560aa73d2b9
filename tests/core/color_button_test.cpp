// tests/core/color_button_test.cpp
//
// The colour button and the colour-pair button in a dialog, driven through the automation
// interface: the colour drawn, picking a colour (OK and cancel) with the parent told, the
// drop-down pair list with adding (one and two colours), deleting down to the last entry,
// ticking in check mode, Enter keeping and Esc dropping the changes.
#include "core/dialogs/color_button.h"

#include "core/color_functions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/registered_messages.h"
#include "resources/corvan/dialog_table.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// Shows a small dialog holding both buttons, clicks them through the automation interface and
// checks pixels, stored colours, pair lists and the change messages the dialog receives. The
// fixture swaps the system colour chooser for FakeChooser, which answers from g_chooserAnswer, and
// puts the earlier one back afterwards. The answer and any dialog responder must be set before the
// click that opens a dialog, because the responder runs while that dialog is open. Messages are
// pumped after each click, before the results are read.
enum : WORD { IDC_COLOR = 400, IDC_PAIR };

// IDC_COLOR is given no owner-draw style here, so a test can see that attaching the control adds
// it. The pair button's caption carries two labels split by a bar, which later appear separately
// in the new-pair dialog.
const DLGITEMTEMPLATE kItems[] = {
    { "Button", "Back", IDC_COLOR, WS_VISIBLE | WS_TABSTOP, 0, 7, 7, 60, 14 },
    { "Button", "Text|Shadow", IDC_PAIR, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 7, 26, 100,
        14 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 7, 50, 14 },
};
const DLGTEMPLATE kTemplate = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, "Colours", 8,
    "Sans", 20, 20, 180, 50, kItems, static_cast<WORD>(std::size(kItems)) };

// Parent dialog that records each change message as a pair of wParam and lParam, then passes it on
// to CDialog. It has no resource id because the fixture creates it from the template in memory.
class CColorHost : public CDialog {
public:
    CColorHost()
        : CDialog(0u)
    {
    }
    CColorCtrl m_color;
    CColorPairCtrl m_pair;
    std::vector<std::pair<WPARAM, LPARAM>> changes;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_ColorCtrl(pDX, IDC_COLOR, m_color);
        DDX_Control(pDX, IDC_PAIR, m_pair);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CORVA_COLORCTRL_CHANGED)
            changes.emplace_back(wParam, lParam);
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// CLR_INVALID here makes FakeChooser act as if the user cancelled; any other value is the colour
// picked.
COLORREF g_chooserAnswer = 0;
int g_chooserCalls = 0;
BOOL FakeChooser(HWND, COLORREF* color, COLORREF custom[kCustomColorCount])
{
    ++g_chooserCalls;
    if (g_chooserAnswer == CLR_INVALID)
        return FALSE;
    *color = g_chooserAnswer;
    // Writing the first custom slot only on success lets a test check that custom colours are
    // saved after OK and not after cancel.
    custom[0] = g_chooserAnswer;
    return TRUE;
}

bool SaveWindowPngForLook(HWND hwnd)
{
    return automation::SaveWindowPng(hwnd, ::testing::TempDir() + "color_pair_list.png");
}

// Reads one pixel in client coordinates. The top-level window is updated first, so that a repaint
// still pending there is not missed.
COLORREF PixelAt(HWND hwnd, int x, int y)
{
    UpdateWindow(GetAncestor(hwnd, GA_ROOT));
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the dialog exists, so no click can reach the real chooser.
        // g_chooserAnswer is not reset here, so a test sets it before any click that leads to the
        // chooser.
        previous = SetColorChooser(&FakeChooser);
        g_chooserCalls = 0;
        ASSERT_TRUE(host.CreateIndirect(&kTemplate));
        dlg = host.GetSafeHwnd();
        ShowWindow(dlg, SW_SHOW);
        host.UpdateData(FALSE);
        // Beeps and dialogs recorded by earlier tests would otherwise be counted in this one.
        automation::ClearPlayedBeeps();
        automation::ClearShownDialogs();
    }
    void TearDown() override
    {
        host.DestroyWindow();
        SetColorChooser(previous);
    }

    ColorChooserProc previous = nullptr;
    CColorHost host;
    HWND dlg = nullptr;
};

TEST_F(ColorButtonTest, ShowsItsColourAndPicksAnother)
{
    HWND button = GetDlgItem(dlg, IDC_COLOR);
    // The low four bits of the style hold the button type, which the template left at zero for
    // this control.
    EXPECT_EQ(GetWindowLong(button, GWL_STYLE) & 0x0F, static_cast<LONG>(BS_OWNERDRAW));
    EXPECT_TRUE(GetWindowLong(button, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    host.m_color.SetColor(RGB(0, 128, 0));
    EXPECT_EQ(PixelAt(button, 3, 3), RGB(0, 128, 0));

    // Cancelled: nothing changes and nothing is stored.
    g_chooserAnswer = CLR_INVALID;
    automation::Click(button);
    PumpMessages();
    EXPECT_EQ(g_chooserCalls, 1);
    EXPECT_FALSE(host.m_color.IsChanged());
    EXPECT_TRUE(host.changes.empty());
    COLORREF custom[kCustomColorCount];
    LoadCustomColors(custom);
    // White is what the first slot holds while nothing has been stored, so the cancelled choice
    // left no trace.
    EXPECT_EQ(custom[0], 0x00FFFFFFu);

    g_chooserAnswer = RGB(200, 10, 10);
    automation::Click(button);
    PumpMessages();
    EXPECT_EQ(host.m_color.GetColor(), RGB(200, 10, 10));
    EXPECT_TRUE(host.m_color.IsChanged());
    ASSERT_EQ(host.changes.size(), 1u);
    // The message carries the control's id and the new colour. There is one entry after two
    // clicks, since the cancelled one sent nothing.
    EXPECT_EQ(host.changes[0], (std::pair<WPARAM, LPARAM>(IDC_COLOR, RGB(200, 10, 10))));
    EXPECT_EQ(PixelAt(button, 3, 3), RGB(200, 10, 10));
    LoadCustomColors(custom);
    EXPECT_EQ(custom[0], RGB(200, 10, 10));

    // Disabled, the face is the button face colour.
    EnableWindow(button, FALSE);
    EXPECT_EQ(PixelAt(button, 3, 3), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ColorButtonTest, PairListAddsTicksAndKeepsItOnEnter)
{
    ColorPairList pairs { { RGB(255, 0, 0), RGB(0, 0, 255), 11, 1 },
        { RGB(0, 255, 0), RGB(0, 0, 0), 12, 1 } };
    CDWordArray checked;
    // The checked list holds pair ids, not positions: 12 is the id of the second pair.
    checked.Add(12);
    host.m_pair.SetPairs(&pairs, &checked, 7); // out of range: 0
    EXPECT_EQ(host.m_pair.GetCurSel(), 0);
    HWND pairButton = GetDlgItem(dlg, IDC_PAIR);
    // The button's face shows the first colour of the selected pair, here entry 0.
    EXPECT_EQ(PixelAt(pairButton, 4, 4), RGB(255, 0, 0));

    // Runs while the drop-down list is open, and must close it at the end, since the click below
    // waits for that.
    automation::PushDialogResponder([&](HWND list) {
        RECT button {}, dropped {};
        GetWindowRect(pairButton, &button);
        GetWindowRect(list, &dropped);
        EXPECT_EQ(dropped.left, button.left);
        // The list opens one pixel below the button, with their left edges in line.
        EXPECT_EQ(dropped.top, button.bottom + 1);
        HWND box = GetDlgItem(list, IDC_COLOR_PAIR_LIST);
        EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(SaveWindowPngForLook(list));

        // Add with two colours: the new-pair dialog, OK by Enter with its default colours.
        automation::PushDialogResponder([&](HWND pairDlg) {
            EXPECT_EQ(automation::WindowText(pairDlg), "New color pair");
            EXPECT_EQ(automation::WindowText(GetDlgItem(pairDlg, IDC_FIRST_COLOR)), "Text");
            EXPECT_EQ(automation::WindowText(GetDlgItem(pairDlg, IDC_SECOND_COLOR)), "Shadow");
            automation::SaveWindowPng(pairDlg, ::testing::TempDir() + "new_color_pair.png");
            automation::PressKey(GetDlgItem(pairDlg, IDC_FIRST_COLOR), VK_RETURN);
        });
        // SendMessage returns only after the new-pair dialog has closed, which is why its
        // responder is pushed beforehand and the count can be checked at once.
        SendMessage(list, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PAIR_ADD, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(list, IDC_COLOR_PAIR_ADD)));
        EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);

        // Tick the first entry by its check square.
        RECT item {};
        SendMessage(box, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        // The square's position is worked out from the item's rectangle by the list's own
        // function, so the click at its centre follows any change in the layout.
        const RECT square = CColorPairListDlg::CheckSquare(item);
        automation::ClickAt(
            box, (square.left + square.right) / 2, (square.top + square.bottom) / 2);
        automation::PressKey(box, VK_RETURN);
    });
    automation::Click(pairButton);
    PumpMessages();

    ASSERT_EQ(pairs.size(), 3u);
    // These are the new-pair dialog's default colours, which happen to equal those of entry 0.
    EXPECT_EQ(pairs[2].crFirst, RGB(255, 0, 0));
    EXPECT_EQ(pairs[2].crSecond, RGB(0, 0, 255));
    // 0xFFFFFFFF marks a pair without an id; a pair added through the two-colour dialog gets a
    // real one, so its tick can be recorded.
    EXPECT_NE(pairs[2].dwId, 0xFFFFFFFFu);
    // Entry 0 was ticked by the click, entry 1 by the checked ids, the new one by default.
    ASSERT_EQ(checked.GetSize(), 3);
    EXPECT_EQ(checked[0], 11u);
    EXPECT_EQ(checked[1], 12u);
    EXPECT_EQ(checked[2], pairs[2].dwId);
    EXPECT_EQ(host.m_pair.GetCurSel(), 0); // the click on the square selected entry 0
    ASSERT_FALSE(host.changes.empty());
    // For the pair button, lParam is the selected index and not a colour.
    EXPECT_EQ(host.changes.back(), (std::pair<WPARAM, LPARAM>(IDC_PAIR, 0)));
}

TEST_F(ColorButtonTest, PairListDeletesDownToOneAndEscapeDropsEverything)
{
    ColorPairList pairs { { RGB(1, 1, 1), RGB(2, 2, 2), 1, 1 },
        { RGB(3, 3, 3), RGB(4, 4, 4), 2, 0 } };
    const ColorPairList before = pairs;
    host.m_pair.SetPairs(&pairs, nullptr, 1);
    // With one colour, Add goes to the colour chooser, so FakeChooser answers and no second
    // responder is needed.
    host.m_pair.SetTwoColors(FALSE);
    // Escape has to come first: it leaves the pairs and the selection as they were, so the Enter
    // round starts from the same state and runs the same steps.
    for (bool byEnter : { false, true }) {
        automation::ClearPlayedBeeps();
        automation::PushDialogResponder([&](HWND list) {
            HWND box = GetDlgItem(list, IDC_COLOR_PAIR_LIST);
            HWND del = GetDlgItem(list, IDC_COLOR_PAIR_DELETE);
            // Removes the selected entry 1, after which the selection moves to entry 0. The second
            // delete meets the only entry left and is answered with a beep.
            SendMessage(list, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PAIR_DELETE, BN_CLICKED),
                reinterpret_cast<LPARAM>(del));
            EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 1);
            EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(automation::PlayedBeeps().empty());
            SendMessage(list, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PAIR_DELETE, BN_CLICKED),
                reinterpret_cast<LPARAM>(del));
            EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 1); // never empty
            EXPECT_EQ(automation::PlayedBeeps(), std::vector<UINT> { MB_ICONHAND });
            // One colour: the colour dialog adds a pair with no id.
            g_chooserAnswer = RGB(9, 9, 9);
            SendMessage(list, WM_COMMAND, MAKEWPARAM(IDC_COLOR_PAIR_ADD, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(list, IDC_COLOR_PAIR_ADD)));
            EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 2);
            automation::PressKey(box, byEnter ? VK_RETURN : VK_ESCAPE);
        });
        automation::Click(GetDlgItem(dlg, IDC_PAIR));
        PumpMessages();
        if (!byEnter) {
            EXPECT_EQ(pairs.size(), before.size());
            EXPECT_EQ(pairs[1].dwId, before[1].dwId);
            // The selection too is back at 1, although the list had moved it while open, and the
            // parent was told nothing.
            EXPECT_EQ(host.m_pair.GetCurSel(), 1);
            EXPECT_TRUE(host.changes.empty());
        }
    }
    // From ids 1 and 2, the delete leaves 1 and the add brings the count back to 2. The size thus
    // equals the starting size, and only the ids and colours show that the changes were kept.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].dwId, 1u); // the last entry was deleted, the first kept
    EXPECT_EQ(pairs[1].crFirst, RGB(9, 9, 9));
    // Blue was in neither starting pair, so the second colour of a one-colour add is a default and
    // not copied from the selected entry.
    EXPECT_EQ(pairs[1].crSecond, RGB(0, 0, 255));
    EXPECT_EQ(pairs[1].dwId, 0xFFFFFFFFu);
    EXPECT_EQ(host.m_pair.GetCurSel(), 1);
}

} // namespace
