// tests/core/fill_dialogs_test.cpp
//
// The 3D border and gradient fill dialogs run modally on their values: what is shown comes
// back unchanged on OK in every unit and form, a changed control goes into its value, values
// the controls cannot show are brought into range, typed values out of range keep the
// dialog open, and Cancel changes nothing.
#include "core/dialogs/border_3d_dialog.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/gradient_fill_dialog.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include "tests/support/control_tips.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace automation = glimmora::automation;

namespace {

// Compares field by field, so a new field of the record must be added here or a change to it goes
// unnoticed.
bool SameBorder(const Border3DValues& a, const Border3DValues& b)
{
    return a.innerStyle == b.innerStyle && a.innerHighlight == b.innerHighlight
        && a.innerShadow == b.innerShadow && a.innerWidth == b.innerWidth
        && a.outerStyle == b.outerStyle && a.outerHighlight == b.outerHighlight
        && a.outerShadow == b.outerShadow && a.outerWidth == b.outerWidth;
}

// DoModal does not return until the dialog ends, so the action is queued first and runs on the
// open window. It has to end the dialog itself with OK or Cancel; the result is that command's id.
INT_PTR RunBorder(
    Border3DValues& values, int unit, BOOL suffix, const std::function<void(HWND)>& act)
{
    C3DBorderDlg dialog(&values, unit, suffix, nullptr);
    automation::PushDialogResponder(act);
    return dialog.DoModal();
}

std::string Text(HWND dialog, int id)
{
    return automation::WindowText(GetDlgItem(dialog, id));
}

// CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a user's
// choice would cause is sent by hand. Without it the dialog would not react to the new style.
void Choose(HWND dialog, int id, int index)
{
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

TEST(Border3DDialog, WhatIsShownComesBackUnchangedInEveryUnit)
{
    Border3DValues values;
    values.innerStyle = 1;
    values.innerHighlight = RGB(250, 240, 230);
    values.innerShadow = RGB(10, 20, 30);
    values.innerWidth = 7;
    values.outerStyle = 2;
    values.outerHighlight = RGB(200, 200, 0);
    values.outerShadow = RGB(0, 90, 0);
    values.outerWidth = 37;
    struct Case {
        int unit;
        BOOL suffix;
        const char* innerText;
    };
    // The widths must survive rounding to two decimals. 7 pixels at 96 to the inch are 0.073 in,
    // shown as 0.07, and 0.07 * 96 = 6.72 rounds back to 7. In centimetres 0.185 is shown as 0.19,
    // which gives 7.18 and again 7.
    const Case kCases[] = { { kBorderUnitPixels, FALSE, "7" },
        { kBorderUnitInches, TRUE, "0.07 in" }, { kBorderUnitCentimetres, FALSE, "0.19" } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.unit);
        Border3DValues edited = values;
        std::string shown;
        ASSERT_EQ(RunBorder(edited, c.unit, c.suffix,
                      [&](HWND d) {
                          // Read while the dialog is open; its controls are gone once DoModal has
                          // returned.
                          shown = Text(d, IDC_B3D_INNER_WIDTH);
                          SendMessage(d, WM_COMMAND, IDOK, 0);
                      }),
            IDOK);
        EXPECT_EQ(shown, c.innerText);
        EXPECT_TRUE(SameBorder(edited, values));
    }
}

TEST(Border3DDialog, ChangesGoIntoTheRecordInPixelsAndCancelKeepsIt)
{
    Border3DValues values;
    ASSERT_EQ(RunBorder(values, kBorderUnitCentimetres, FALSE,
                  [](HWND d) {
                      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_B3D_INNER_WIDTH)))
                          << "no inner edge: its controls rest";
                      Choose(d, IDC_B3D_INNER_STYLE, 2);
                      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_B3D_INNER_WIDTH)));
                      SetDlgItemText(d, IDC_B3D_INNER_WIDTH, "0.5");
                      SendMessage(d, WM_COMMAND, IDOK, 0);
                  }),
        IDOK);
    EXPECT_EQ(values.innerStyle, 2u);
    EXPECT_EQ(values.innerWidth, 19u) << "0.5 cm at 96 pixels to the inch, rounded";
    const Border3DValues kept = values;
    // Both changes are valid, so Cancel alone is the reason that they do not reach the record.
    RunBorder(values, kBorderUnitPixels, FALSE, [](HWND d) {
        Choose(d, IDC_B3D_OUTER_STYLE, 1);
        SetDlgItemText(d, IDC_B3D_OUTER_WIDTH, "9");
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(SameBorder(values, kept));
}

TEST(Border3DDialog, ValuesOutOfRangeAreBroughtInOrRefused)
{
    // Stored: a style the box does not have and a width past the largest: shown as none and
    // as the largest width, and kept so.
    Border3DValues values;
    // The style falls back to 0 and not to the nearest valid one, while the width is cut to 99.
    // The width is brought into range although the outer style is left at its default.
    values.innerStyle = 7;
    values.outerWidth = 5000;
    ASSERT_EQ(RunBorder(values, kBorderUnitPixels, FALSE,
                  [](HWND d) { SendMessage(d, WM_COMMAND, IDOK, 0); }),
        IDOK);
    EXPECT_EQ(values.innerStyle, 0u);
    EXPECT_EQ(values.outerWidth, 99u);
    // Typed: not a number, or past 99, keeps the dialog open with the reason.
    for (const char* typed : { "wide", "150", "-2" }) {
        SCOPED_TRACE(typed);
        Border3DValues before = values;
        automation::ClearShownMessageBoxes();
        // The refusal shows a box inside the OK command. Its answer has to be waiting, as the
        // action cannot go on until the box is closed.
        automation::PushMessageBoxAnswer(IDOK);
        bool stayed = false;
        EXPECT_EQ(RunBorder(values, kBorderUnitPixels, FALSE,
                      [&](HWND d) {
                          // The inner style is none at this point, yet the text of its width is
                          // still checked on OK.
                          SetDlgItemText(d, IDC_B3D_INNER_WIDTH, typed);
                          SendMessage(d, WM_COMMAND, IDOK, 0);
                          // A dialog that is ending can keep its window until the modal loop is
                          // left, so the window has to be visible too and not merely exist.
                          stayed = IsWindow(d) && IsWindowVisible(d);
                          // Ends the dialog that OK left open; without it DoModal would not
                          // return.
                          SendMessage(d, WM_COMMAND, IDCANCEL, 0);
                      }),
            IDCANCEL);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
        EXPECT_TRUE(SameBorder(values, before));
    }
}

namespace {

// The presence of the checked list picks the form: null runs the form for a single item, a list
// the one with check boxes for pairs and kinds. Both dialogs are constructed on the same values,
// but one is run. The action also gets the dialog object, so that it can read the preview members.
INT_PTR RunGradient(GradientFillValues& values, ColorPairList& pairs, CDWordArray* checked,
    const std::function<void(HWND, CGradientFillDlg&)>& act)
{
    CGradientFillDlg one(&values, &pairs, nullptr);
    CGradientFillDlg show(&values, &pairs, checked, nullptr);
    CGradientFillDlg& dialog = checked ? show : one;
    automation::PushDialogResponder([&](HWND d) { act(d, dialog); });
    return dialog.DoModal();
}

// The ids, 11 and 12, differ from the positions 0 and 1, so mixing up an id with an index shows in
// the results.
ColorPairList TwoPairs()
{
    ColorPair a, b;
    a.crFirst = RGB(1, 2, 3);
    a.crSecond = RGB(4, 5, 6);
    a.dwId = 11;
    b.crFirst = RGB(7, 8, 9);
    b.crSecond = RGB(10, 11, 12);
    b.dwId = 12;
    return { a, b };
}

// Visits the tree with each group before its kinds: a text at depth 0 becomes the current group,
// and a deeper item matches when both the group and its own text agree. The visitor cannot stop
// the walk, so the test on found keeps the first match. Gives null when nothing matches.
HTREEITEM FindKind(HWND tree, const char* group, const char* text)
{
    HTREEITEM found = nullptr;
    std::string inGroup;
    ForEachTreeItem(tree, [&](HTREEITEM item, int depth) {
        char buffer[64] = {};
        TVITEM data {};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = buffer;
        data.cchTextMax = sizeof buffer;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
        if (depth == 0)
            inGroup = buffer;
        else if (!found && inGroup == group && std::string(buffer) == text)
            found = item;
    });
    return found;
}

} // namespace

TEST(GradientFillDialog, EveryValueComesBackAndChangesGoIn)
{
    ColorPairList pairs = TwoPairs();
    CDWordArray checked;
    // The list holds ids of pairs, not positions: 12 is the second pair.
    checked.Add(12);
    GradientFillValues values;
    values.steps = 40;
    values.stepsTo = 90;
    values.randomSteps = 1;
    values.kind = 4001;
    values.pairIndex = 1;
    values.pairOrder = 1;
    values.gradientOrder = 1;
    // Maps a kind to its check mark, 0 for cleared and 1 for checked. Kinds left out of the map
    // count as checked.
    values.states = { { 1005, 0 }, { 4001, 1 } };
    // Unchanged in both forms: what matters to each comes back.
    for (CDWordArray* form : { static_cast<CDWordArray*>(nullptr), &checked }) {
        GradientFillValues edited = values;
        ASSERT_EQ(RunGradient(edited, pairs, form,
                      [](HWND d, CGradientFillDlg&) { SendMessage(d, WM_COMMAND, IDOK, 0); }),
            IDOK);
        EXPECT_EQ(edited.steps, 40u);
        EXPECT_EQ(edited.kind, 4001u);
        EXPECT_EQ(edited.pairIndex, 1);
        // The values start without these colours; they are filled in from the pair at index 1.
        EXPECT_EQ(edited.color1, RGB(7, 8, 9)) << "the pair's colours";
        EXPECT_EQ(edited.color2, RGB(10, 11, 12));
        if (form) {
            EXPECT_EQ(edited.stepsTo, 90u);
            EXPECT_EQ(edited.randomSteps, 1u);
            EXPECT_EQ(edited.pairOrder, 1u);
            EXPECT_EQ(edited.gradientOrder, 1u);
            EXPECT_EQ(edited.states.at(1005), 0u);
            EXPECT_EQ(edited.states.at(1000), 1u) << "a kind the map did not hold shows checked";
        }
    }
    // Changed: another kind, unchecked, and fixed steps.
    GradientFillValues edited = values;
    ASSERT_EQ(RunGradient(edited, pairs, &checked,
                  [](HWND d, CGradientFillDlg& dialog) {
                      HWND tree = GetDlgItem(d, IDC_GRAD_TREE);
                      HTREEITEM kind = FindKind(tree, "Conical gradients", "From Top");
                      ASSERT_NE(kind, nullptr);
                      // Selecting the item as the caret makes the tree notify the dialog, as a
                      // click would, and the preview changes with it.
                      SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(kind));
                      EXPECT_EQ(dialog.m_previewKind, 5002u) << "the preview follows the tree";
                      // Space turns the check mark of the selected kind over. 5002 is not in the
                      // map and so starts checked, which is why one key press stores 0.
                      SendMessage(tree, WM_KEYDOWN, VK_SPACE, 0);
                      // BM_SETCHECK sets the mark without a click notification, so BN_CLICKED is
                      // sent separately. The dialog then hides the second steps field.
                      SendDlgItemMessage(d, IDC_GRAD_RANDOM_STEPS, BM_SETCHECK, BST_UNCHECKED, 0);
                      SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_GRAD_RANDOM_STEPS, BN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_GRAD_RANDOM_STEPS)));
                      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_GRAD_STEPS_TO)));
                      EXPECT_EQ(
                          automation::WindowText(GetDlgItem(d, IDC_GRAD_STEPS_LABEL)), "Steps:");
                      // Setting the text of an edit field sends its change notification, so the
                      // preview follows at once, before OK.
                      SetDlgItemText(d, IDC_GRAD_STEPS, "2");
                      EXPECT_EQ(dialog.m_previewSteps, 2);
                      SetDlgItemText(d, IDC_GRAD_STEPS, "");
                      EXPECT_EQ(dialog.m_previewSteps, 0) << "an empty field previews no steps";
                      // A valid number has to be back before OK, since an empty field is refused
                      // there.
                      SetDlgItemText(d, IDC_GRAD_STEPS, "64");
                      SendMessage(d, WM_COMMAND, IDOK, 0);
                  }),
        IDOK);
    EXPECT_EQ(edited.kind, 5002u);
    EXPECT_EQ(edited.states.at(5002), 0u);
    EXPECT_EQ(edited.randomSteps, 0u);
    EXPECT_EQ(edited.steps, 64u);
}

// The buttons say what they do when the pointer rests on them, in both forms (the item form
// has only the pair button).
TEST(GradientFillDialog, ItsButtonsHaveTips)
{
    ColorPairList pairs = TwoPairs();
    // Left empty on purpose: it is the pointer that chooses the form, not what the list holds.
    CDWordArray checked;
    const struct {
        int id;
        const char* tip;
        bool inItemForm;
    } kTips[] = {
        { IDC_GRAD_CHECK_ALL, "Check all", false },
        { IDC_GRAD_CLEAR_ALL, "Clear all checkmarks", false },
        { IDC_GRAD_PAIR, "Select color pair", true },
        { IDC_GRAD_PAIR_RANDOM, "Random", false },
        { IDC_GRAD_RANDOM, "Random", false },
        { IDC_GRAD_PAIR_CYCLE, "Cycle", false },
        { IDC_GRAD_CYCLE, "Cycle", false },
    };
    for (CDWordArray* form : { static_cast<CDWordArray*>(nullptr), &checked }) {
        GradientFillValues values;
        RunGradient(values, pairs, form, [&](HWND d, CGradientFillDlg&) {
            for (const auto& c : kTips) {
                SCOPED_TRACE(c.tip);
                HWND control = GetDlgItem(d, c.id);
                // In the item form a button that is hidden or not there at all is passed over, as
                // IsWindowVisible is false for a null handle. One that is visible there has its
                // tip checked too, whatever the table says.
                if (!form && !c.inItemForm && !IsWindowVisible(control))
                    continue;
                ASSERT_NE(control, nullptr);
                EXPECT_EQ(glimmora::test::TipOf(d, control), c.tip);
            }
            SendMessage(d, WM_COMMAND, IDCANCEL, 0);
        });
    }
}

TEST(GradientFillDialog, StepsOutOfRangeAreBroughtInOrRefused)
{
    ColorPairList pairs = TwoPairs();
    GradientFillValues values;
    // Stored values are corrected without a question, 1000 to 256 and the index 9 to 0. Typed
    // ones, below, are refused with a message instead.
    values.steps = 1000; // more than the spin goes: the largest number of steps
    values.pairIndex = 9; // no such pair: the first, and its colours
    ASSERT_EQ(RunGradient(values, pairs, nullptr,
                  [](HWND d, CGradientFillDlg&) { SendMessage(d, WM_COMMAND, IDOK, 0); }),
        IDOK);
    EXPECT_EQ(values.steps, 256u);
    EXPECT_EQ(values.pairIndex, 0);
    EXPECT_EQ(values.color1, RGB(1, 2, 3));
    // 1 is too few steps, as a gradient needs at least two, 300 is past 256, and the empty text is
    // no number.
    for (const char* typed : { "1", "300", "" }) {
        SCOPED_TRACE(typed);
        const DWORD before = values.steps;
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        EXPECT_EQ(RunGradient(values, pairs, nullptr,
                      [&](HWND d, CGradientFillDlg&) {
                          SetDlgItemText(d, IDC_GRAD_STEPS, typed);
                          SendMessage(d, WM_COMMAND, IDOK, 0);
                          // Reaches the dialog only because OK was refused. Had OK closed it, the
                          // result would be IDOK and not IDCANCEL.
                          SendMessage(d, WM_COMMAND, IDCANCEL, 0);
                      }),
            IDCANCEL);
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(values.steps, before);
    }
}
