// tests/mosaic/mosaic_dialogs_test.cpp
//
// The customisation dialogs of the mosaic windows on the headless display, driven as a person
// would through the automation API: the thumbnail size dialog, the pane and thumbnail dialogs
// with their colours, the field choice, the Customize dialog, the thumbnail appearance, and the
// views' commands that run
// them. Each run saves the dialog's picture under the test home (GLIMMORA_KEEP_DIALOG_PICTURES
// names a folder to keep copies in, for looking at them).
#include "mosaic/customize_dialog.h"
#include "mosaic/customize_pane_dialog.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/report_list.h"
#include "mosaic/show_fields_dialog.h"
#include "mosaic/thumbnail_appearance_dialog.h"
#include "mosaic/thumbnail_size_dialog.h"
#include "tests/mosaic/mosaic_view_fixture.h"

#include "core/frame/pane_layout.h"
#include "core/options.h"
#include "core/start_entry.h"
#include "imagefile/image_file_services.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

namespace {

// What every dialog test does: start the program's part, drive a dialog, save its picture.
struct DialogDriving {
    // Puts the shared automation state back to empty before a test. Responders wait in a queue and
    // each modal dialog takes the next one, so one left over from an earlier test would drive the
    // wrong dialog, and old message boxes would spoil the tests that count them.
    static void Start()
    {
        GetMainApp().AfxWinInit("corva");
        InstallMosaicImageServices();
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
    }
    // Lets the modal loop's queue run what a step posted.
    static void Pump()
    {
        MSG m;
        // Runs until the queue is empty and does not wait for more, so it covers what is posted by
        // now and what the handlers post meanwhile. Keys are not translated and IsDialogMessage is
        // not asked; the Shift+F1 test, which needs the dialog's key handling, has its own loop.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    // Clicks as the user would, so a disabled button does nothing, which the field list test uses
    // on its Down button. A click on OK or Cancel can end the dialog: check the handle with
    // IsWindow before using it again.
    static void Click(HWND dialog, int id)
    {
        automation::Click(::GetDlgItem(dialog, id));
        Pump();
    }
    // A button of a dialog run from another dialog: the automation's clicks go only to windows
    // whose owner takes input, and a modal dialog's owner is disabled while it runs, so the
    // button's own notice is sent instead.
    static void Press(HWND dialog, int id)
    {
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
            reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
        Pump();
    }
    // Pumping after the change lets the dialog finish what it posted in answer, such as bringing a
    // slider into step, before the test reads the other controls.
    static void SetText(HWND dialog, int id, const std::string& text)
    {
        automation::SetText(::GetDlgItem(dialog, id), text);
        Pump();
    }
    static std::string Text(HWND dialog, int id)
    {
        return automation::WindowText(::GetDlgItem(dialog, id));
    }
    static bool Enabled(HWND dialog, int id)
    {
        return automation::IsEnabled(::GetDlgItem(dialog, id));
    }
    static bool Visible(HWND dialog, int id)
    {
        return automation::IsVisible(::GetDlgItem(dialog, id));
    }
    // Runs the dialog modally; steps act on it, then the button ends it (when still open).
    static INT_PTR RunDialog(CDialog& dialog, const std::function<void(HWND)>& steps, int button)
    {
        // The step function is held by reference. That holds good because DoModal below runs the
        // responder and returns only once the dialog has ended. It must be pushed before DoModal,
        // which blocks until something closes the dialog.
        automation::PushDialogResponder([&, button](HWND hwnd) {
            // The steps may close the dialog themselves, by a click on OK for example; the handle
            // is therefore tested before the final button is clicked.
            steps(hwnd);
            if (::IsWindow(hwnd))
                Click(hwnd, button);
        });
        return dialog.DoModal();
    }
    // Takes a dialog that is part of a temporary, as in CShowFieldsDlgHolder(...).dialog, which
    // would not bind to the plain reference above. The temporary lives until the whole call
    // expression ends, so it outlasts the modal run.
    static INT_PTR RunDialog(CDialog&& dialog, const std::function<void(HWND)>& steps, int button)
    {
        // The named parameter is an lvalue here, so this picks the other overload and does not
        // call itself.
        return RunDialog(dialog, steps, button);
    }
    // The dialog's picture as the display drew it; kept when asked for.
    static void SavePicture(HWND dialog, const std::string& name)
    {
        // Painting still in the queue has to be done first, or the picture would show the dialog
        // as it was before the last step.
        Pump();
        const std::string shot = HomePath(name + ".png");
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling step
        // goes on. The ASSERT macros also require the function to return void.
        ASSERT_TRUE(automation::SaveWindowPng(dialog, shot));
        ASSERT_GT(std::filesystem::file_size(shot), 0u);
        // Without the variable the picture stays only in the test home. With it, the folder is
        // made when needed and a picture of the same name from an earlier run is replaced, so the
        // folder can be used again and again.
        if (const char* keep = std::getenv("GLIMMORA_KEEP_DIALOG_PICTURES")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(shot, std::string(keep) + "/" + name + ".png",
                std::filesystem::copy_options::overwrite_existing);
        }
    }
    // The rows of a check list: name and check.
    static std::vector<std::pair<std::string, bool>> CheckRows(HWND dialog, int id)
    {
        HWND list = ::GetDlgItem(dialog, id);
        std::vector<std::pair<std::string, bool>> rows;
        const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            // Cleared for each row, so a row whose text cannot be read gives an empty string and
            // not the text of the row before. The item's zeroed iSubItem asks for the first
            // column.
            char text[256] = {};
            LVITEM item {};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ::SendMessage(
                list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            const LRESULT state = ::SendMessage(
                list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
            // The state image number sits in bits 12 to 15 and counts from 1: 1 is the empty box,
            // 2 the checked one. A checked row gives 0x2000, and 0x2000 >> 12 is 2. A row without
            // a state image gives 0 and counts as unchecked.
            rows.emplace_back(text, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
        }
        return rows;
    }
    // A click on a row's check box, as the list reports it.
    static void SetRowCheck(HWND dialog, int id, int row, bool checked)
    {
        LVITEM item {};
        // The mask limits the change to the check box image, so selection and focus stay as they
        // are. The list tells the dialog about the change, and the dialog may put the check back;
        // callers read the rows again to see what really holds.
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
        ::SendDlgItemMessage(dialog, id, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
            reinterpret_cast<LPARAM>(&item));
        Pump();
    }
    // Gives the row both selection and focus, as a click does. Other rows are not cleared here;
    // whether they lose their selection depends on the list's own style.
    static void SelectRow(HWND dialog, int id, int row)
    {
        LVITEM item {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendDlgItemMessage(dialog, id, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
            reinterpret_cast<LPARAM>(&item));
        Pump();
    }
};

// A show-fields dialog over masks without a document.
struct CShowFieldsDlgHolder {
    // Keeps a pointer to the caller's masks, into which the dialog stores on OK; the masks must
    // outlive the holder.
    CShowFieldsDlgHolder(FieldMaskSet& masks, int use)
        : dialog(nullptr, use, &masks, nullptr)
    {
    }
    CShowFieldsDlg dialog;
};

// Adds the driving helpers to a plain test case without opening a mosaic window: the dialogs under
// test are created directly and filled through their public members.
class MosaicDialogTest : public ::testing::Test, public DialogDriving {
protected:
    void SetUp() override { Start(); }
};

// ---- Thumbnail size ----------------------------------------------------------------------------

TEST_F(MosaicDialogTest, SizeDialogShowsTheSizeAndItsLimits)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 60;
    // The limit depends on the font's text height, so the tests ask the dialog for it and write no
    // number down. With a text height of 15, for example, it would be 234 - (15 + 7) - 15 = 197.
    const std::string maximum = std::to_string(dialog.GetMaximum());
    // The cell's text rows take what the maximum leaves of 234 pixels.
    EXPECT_EQ(dialog.GetMaximum(), 234u - (dialog.GetTextHeight() + 7) - dialog.GetTextHeight());
    const INT_PTR result = RunDialog(
        dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(hwnd), "Thumbnail size");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH), "80");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "60");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH_MIN), "32");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT_MAX), maximum);
            // The slider counts in pixels, the same unit as the edit field, so both show the same
            // number with no scaling.
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_WIDTH_SLIDER, TBM_GETPOS, 0, 0), 80);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_HEIGHT_SLIDER, TBM_GETPOS, 0, 0), 60);
            SavePicture(hwnd, "thumbnail_size");
        },
        IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_width, 80u);
    EXPECT_EQ(dialog.m_height, 60u);
}

// Shift+F1 on a control shows what the control does, not its caption or label again.
TEST_F(MosaicDialogTest, ShiftF1OnTheSizeDialogsControlsTellsWhatEachDoes)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 60;
    const int controls[] = { IDC_SIZE_WIDTH, IDC_SIZE_WIDTH_SLIDER, IDC_SIZE_WIDTH_TO_HEIGHT };
    std::map<int, std::string> shown;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            // The pointer is parked 40 pixels beyond the dialog's lower right corner, so that the
            // help is asked for the control with the focus and not for one that happens to lie
            // under the pointer.
            RECT r {};
            ::GetWindowRect(hwnd, &r);
            ::SetCursorPos(r.right + 40, r.bottom + 40);
            // Looks the popup up afresh each time, because each control's help opens a new window
            // and the former handle is dead once Escape has closed it.
            const auto popup = [] { return ::FindWindow("GlimmoraHelpPopup", nullptr); };
            // Waits for a condition while passing messages through IsDialogMessage first, as a
            // modal loop does; the rest is translated and dispatched. It returns false when the
            // wait limit runs out, so a popup that never comes fails the test instead of hanging
            // it.
            const auto pump = [hwnd](const std::function<bool()>& done) {
                return glimmora::test::PumpUntil(done, glimmora::test::kWaitLimit, [hwnd](MSG& m) {
                    if (!::IsDialogMessage(hwnd, &m))
                        glimmora::test::TranslateAndDispatch(m);
                });
            };
            for (int id : controls) {
                ::SetFocus(::GetDlgItem(hwnd, id));
                automation::PressKeys(hwnd, MOD_SHIFT, VK_F1);
                if (!pump([&] { return popup() != nullptr; }))
                    continue;
                // Reached only when the popup came up. Otherwise the control has no entry here,
                // and the comparison after the dialog finds an empty string and fails with that
                // control's id in the trace.
                shown[id] = automation::WindowText(popup());
                automation::PressKeys(popup(), 0, VK_ESCAPE);
                // The old popup must be gone before the next control is tried, or the next wait
                // would find it at once and record the wrong text.
                pump([&] { return popup() == nullptr; });
            }
        },
        IDCANCEL);
    for (int id : controls) {
        SCOPED_TRACE(id);
        // The expected text comes from the program's own help table, so rewording a help text does
        // not break the test. The null check ends the test before a null pointer could be compared
        // with a string.
        const char* text = FindControlHelpText(FindMosaicDialog(IDD_THUMBNAIL_SIZE), id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(shown[id], text);
    }
}

TEST_F(MosaicDialogTest, SizeDialogKeepsEditsSlidersAndCopiesInStep)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 60;
    const INT_PTR result = RunDialog(
        dialog,
        [&](HWND hwnd) {
            // Typing moves the slider.
            SetText(hwnd, IDC_SIZE_WIDTH, "120");
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_WIDTH_SLIDER, TBM_GETPOS, 0, 0), 120);
            // Dragging the height slider writes the height edit as it goes.
            HWND slider = ::GetDlgItem(hwnd, IDC_SIZE_HEIGHT_SLIDER);
            ::SendMessage(
                hwnd, WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 99), reinterpret_cast<LPARAM>(slider));
            // The scroll notice was sent to the dialog by hand and did not move the slider itself,
            // so the 99 has to come from the notice's high word and not from the slider's
            // position, which was 60.
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "99");
            // Width into height: square.
            Click(hwnd, IDC_SIZE_WIDTH_TO_HEIGHT);
            // The 120 is the width typed above; the copy button takes the edit's current value,
            // not the 80 the dialog was opened with.
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "120");
            EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 120);
            SetText(hwnd, IDC_SIZE_HEIGHT, "40");
            Click(hwnd, IDC_SIZE_HEIGHT_TO_WIDTH);
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH), "40");
            // The copy buttons copy once and do not tie the two sides together: after the height
            // of 40 went into the width, a new width of 150 leaves the height alone, and OK
            // returns 150 by 40.
            SetText(hwnd, IDC_SIZE_WIDTH, "150");
            SavePicture(hwnd, "thumbnail_size_changed");
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_width, 150u);
    EXPECT_EQ(dialog.m_height, 40u);
}

TEST_F(MosaicDialogTest, SizeDialogRefusesASizeOutsideItsLimits)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 80;
    // The two bad values lie one step outside each end: 31 is just below the minimum of 32, the
    // other just above the maximum. A check that is off by one would let one of them through.
    const std::string tooLarge = std::to_string(dialog.GetMaximum() + 1);
    for (const std::string& bad : { std::string("31"), tooLarge }) {
        // The boxes are counted anew for each value, so the expected single box belongs to this
        // round alone.
        automation::ClearShownMessageBoxes();
        bool stayedOpen = false;
        const INT_PTR result = RunDialog(
            dialog,
            [&](HWND hwnd) {
                SetText(hwnd, IDC_SIZE_HEIGHT, bad);
                Click(hwnd, IDOK);
                // Noted right after the refused OK, while the dialog should still be up.
                // RunDialog's Cancel ends it afterwards, and the IDCANCEL result confirms that OK
                // did not.
                stayedOpen = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
            },
            IDCANCEL);
        EXPECT_TRUE(stayedOpen) << bad;
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u) << bad;
        EXPECT_EQ(dialog.m_height, 80u) << bad;
    }
}

// ---- Customize pane, Customize thumbnails, Thumbnail colors ---------------------------------

TEST_F(MosaicDialogTest, PaneDialogOffersTheFreeKindsOfItsWindowAndShowsThePaneValues)
{
    // An explorer window: the directory tree must exist, so its pane dialog does not offer it.
    CCustomizePaneDlg dialog(nullptr, IDD_CUSTOMIZE_PANE, FALSE, 1);
    // Kind 1 is the one the combo calls "Thumbnails Horz". The kind is stored as a number of its
    // own, not as a position in the combo, whose entries depend on the window.
    dialog.m_viewKind = 1;
    dialog.m_showName = 0;
    dialog.m_showNumber = 1;
    dialog.m_drawGrid = 1;
    dialog.m_thumbStyle = 4;
    const INT_PTR result = RunDialog(
        dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(hwnd), "Customize pane");
            HWND combo = ::GetDlgItem(hwnd, IDC_PANE_STYLE);
            EXPECT_EQ(automation::ListItems(combo),
                (std::vector<std::string> {
                    "Thumbnails Vert", "Thumbnails Horz", "File list", "Data list" }));
            EXPECT_EQ(automation::WindowText(combo), "Thumbnails Horz");
            EXPECT_EQ(automation::CheckState(::GetDlgItem(hwnd, IDC_PANE_SHOW_NAME)), 0);
            EXPECT_EQ(automation::CheckState(::GetDlgItem(hwnd, IDC_PANE_SHOW_NUMBER)), 1);
            EXPECT_EQ(automation::SelectedItems(::GetDlgItem(hwnd, IDC_PANE_THUMB_STYLES)),
                (std::vector<int> { 4 }));
            // Thumbnails: the style pictures and the caption boxes, no colour schemes.
            EXPECT_TRUE(Visible(hwnd, IDC_PANE_THUMB_STYLES));
            EXPECT_FALSE(Visible(hwnd, IDC_PANE_SCHEME_SYSTEM));
            EXPECT_TRUE(Enabled(hwnd, IDC_PANE_SHOW_NAME));
            EXPECT_FALSE(Enabled(hwnd, IDC_PANE_SHOW_STATES));
            EXPECT_TRUE(Enabled(hwnd, IDC_PANE_COLORS)); // style 4
            SavePicture(hwnd, "customize_pane");
            // Changed, then cancelled.
            Click(hwnd, IDC_PANE_SHOW_NAME);
            // Entry 2 is "File list" in this window. Together with the click on the caption box it
            // changes two values, and Cancel has to drop both: the members still hold 0 and 1
            // afterwards.
            automation::Select(combo, 2);
            Pump();
        },
        IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_showName, 0);
    EXPECT_EQ(dialog.m_viewKind, 1);
}

TEST_F(MosaicDialogTest, PaneDialogControlsFollowTheViewKindAndTheStyle)
{
    CCustomizePaneDlg dialog(nullptr, IDD_CUSTOMIZE_PANE, FALSE, 2);
    dialog.m_viewKind = 0;
    dialog.m_thumbStyle = 0;
    dialog.m_scheme = 0;
    const INT_PTR result = RunDialog(
        dialog,
        [&](HWND hwnd) {
            HWND styles = ::GetDlgItem(hwnd, IDC_PANE_THUMB_STYLES);
            // Style 2 draws no grid; style 1 has no colours of its own.
            automation::Select(styles, 2);
            Pump();
            EXPECT_FALSE(Enabled(hwnd, IDC_PANE_DRAW_GRID));
            automation::Select(styles, 1);
            Pump();
            EXPECT_TRUE(Enabled(hwnd, IDC_PANE_DRAW_GRID));
            EXPECT_FALSE(Enabled(hwnd, IDC_PANE_COLORS));
            // The file list: schemes and states, colours only with the custom scheme.
            const auto kinds = automation::ListItems(::GetDlgItem(hwnd, IDC_PANE_STYLE));
            // Found by name because position and kind differ: in the explorer's list above, "File
            // list" is entry 2, while the dialog returns kind 3 for it. Using the kind number as
            // an index could choose another view.
            const int fileList = static_cast<int>(
                std::find(kinds.begin(), kinds.end(), "File list") - kinds.begin());
            automation::Select(::GetDlgItem(hwnd, IDC_PANE_STYLE), fileList);
            Pump();
            EXPECT_FALSE(Visible(hwnd, IDC_PANE_THUMB_STYLES));
            EXPECT_TRUE(Visible(hwnd, IDC_PANE_SCHEME_CUSTOM));
            EXPECT_TRUE(Enabled(hwnd, IDC_PANE_SHOW_STATES));
            EXPECT_FALSE(Enabled(hwnd, IDC_PANE_SHOW_NAME));
            EXPECT_FALSE(Enabled(hwnd, IDC_PANE_COLORS));
            // Stands for scheme 2, the value m_scheme has after OK. It is also what makes the
            // colours button usable for a list, so the next check depends on this click.
            Click(hwnd, IDC_PANE_SCHEME_CUSTOM);
            EXPECT_TRUE(Enabled(hwnd, IDC_PANE_COLORS));
            SavePicture(hwnd, "customize_pane_file_list");
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_viewKind, 3);
    EXPECT_EQ(dialog.m_scheme, 2);
}

TEST_F(MosaicDialogTest, ColoursStartFromTheStylesDefaultsAndTheListShowsTwoOfThem)
{
    // One starting point and the colours expected from it. allButtons tells whether the colour
    // dialog shows its grid button as well; the text button is expected in each case.
    struct Case {
        const char* what;
        int viewKind, thumbStyle;
        COLORREF background, text;
        bool allButtons;
    };
    // The last two rows share view kind 3 and differ only in the thumbnail style, so the black
    // colours are seen to come from style 3 and not from the kind. A COLORREF is 0x00BBGGRR, which
    // makes 0x007F00 a medium green.
    const Case kCases[] = {
        { "plain style", 0, 0, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT), true },
        { "file list", 3, 0, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), false },
        { "black style", 3, 3, 0x000000, 0x007F00, false },
    };
    for (const Case& c : kCases) {
        CCustomizePaneDlg dialog(nullptr, IDD_CUSTOMIZE_THUMBNAILS, FALSE, -1);
        dialog.m_viewKind = c.viewKind;
        dialog.m_thumbStyle = c.thumbStyle;
        // The custom scheme. For a list the colours button is disabled with any other scheme, and
        // then the colour dialog could not be opened.
        dialog.m_scheme = 2;
        bool gridShown = false, textShown = false;
        std::string colorsTitle;
        // This first responder drives the pane dialog, the second one the colour dialog opened by
        // its click. The click returns only when the colour dialog has ended, so the second
        // responder runs inside the first, and both must be queued in this order before DoModal.
        automation::PushDialogResponder([&](HWND hwnd) {
            Click(hwnd, IDC_PANE_COLORS);
            Click(hwnd, IDOK);
        });
        automation::PushDialogResponder([&](HWND colors) {
            colorsTitle = automation::WindowText(colors);
            gridShown = Visible(colors, IDC_COLORS_GRID);
            textShown = Visible(colors, IDC_COLORS_TEXT);
            if (c.viewKind == 0)
                SavePicture(colors, "thumbnail_colors");
            Press(colors, IDOK);
        });
        dialog.DoModal();
        // If the colour dialog did not open, its responder would still be queued, holding
        // references to this round's variables; the next round must not meet it.
        automation::ClearDialogResponders();
        EXPECT_EQ(colorsTitle, "Thumbnail colors") << c.what;
        EXPECT_EQ(gridShown, c.allButtons) << c.what;
        EXPECT_TRUE(textShown) << c.what;
        EXPECT_EQ(dialog.m_colors[kColorBackground], c.background) << c.what;
        EXPECT_EQ(dialog.m_colors[kColorText], c.text) << c.what;
        EXPECT_FALSE(dialog.m_colorsChanged) << c.what; // nothing picked by hand
    }
}

TEST_F(MosaicDialogTest, ColourDialogSchemesAndCancel)
{
    CThumbnailColorsDlg dialog(nullptr, FALSE);
    // A value that neither scheme sets, so a colour that is still 0x123456 has not been touched.
    for (COLORREF& c : dialog.m_colors)
        c = 0x123456;
    RunDialog(
        dialog, [&](HWND hwnd) { Click(hwnd, IDC_COLORS_BLACK); }, IDCANCEL);
    EXPECT_EQ(dialog.m_colors[kColorText], 0x123456u) << "Cancel keeps the colours";
    // The same object is run again, so this run starts from the colours that the cancelled one
    // left, and the black values can only come from this OK.
    RunDialog(
        dialog, [&](HWND hwnd) { Click(hwnd, IDC_COLORS_BLACK); }, IDOK);
    EXPECT_EQ(dialog.m_colors[kColorText], 0x007F00u);
    EXPECT_EQ(dialog.m_colors[kColorBackground], 0x000000u);
    EXPECT_EQ(dialog.m_colors[kColorNumbers], 0x00FF00u);
    EXPECT_EQ(dialog.m_colors[kColorGrid], 0x007F00u);
    // The black scheme does not fix every colour itself: the selected text follows the system's
    // highlight colour.
    EXPECT_EQ(dialog.m_colors[kColorSelectedText], GetSysColor(COLOR_HIGHLIGHT));
    RunDialog(
        dialog, [&](HWND hwnd) { Click(hwnd, IDC_COLORS_DEFAULT); }, IDOK);
    EXPECT_EQ(dialog.m_colors[kColorBackground], GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(dialog.m_colors[kColorNumbers], GetSysColor(COLOR_BTNTEXT));
}

// ---- Show fields -------------------------------------------------------------------------------

TEST_F(MosaicDialogTest, FieldsOfTheListKeepTheirNameAndMoveAndCheck)
{
    FieldMaskSet masks(0);
    CDWordArray order;
    for (DWORD f : { 0u, 1u, 2u, 3u })
        order.Add(f);
    masks.SetFieldList(kUseList, order, nullptr);
    // Zero means no metadata, so the rows are the use's own fields and the row numbers below stay
    // predictable.
    masks.SetShowExif(kUseList, 0);
    std::vector<std::pair<std::string, bool>> atStart, afterClear, afterMoves;
    // Both start with the value that fails, so the test does not pass if the steps never ran.
    bool upAtFirst = true, downAtLast = true;
    const INT_PTR result = RunDialog(
        CShowFieldsDlgHolder(masks, kUseList).dialog,
        [&](HWND hwnd) {
            atStart = CheckRows(hwnd, IDC_FIELDS_LIST);
            upAtFirst = Enabled(hwnd, IDC_FIELDS_UP);
            EXPECT_FALSE(Visible(hwnd, IDC_FIELDS_EXIF_IN_LIST));
            EXPECT_FALSE(Enabled(hwnd, IDC_FIELDS_SUBSET));
            SavePicture(hwnd, "show_fields");
            // Clear all leaves the name checked; a click on its box does not take either.
            Click(hwnd, IDC_FIELDS_CLEAR_ALL);
            // Tries to take the check off row 0, the name. The dialog has to put it back, and the
            // rows are read only after that.
            SetRowCheck(hwnd, IDC_FIELDS_LIST, 0, false);
            afterClear = CheckRows(hwnd, IDC_FIELDS_LIST);
            Click(hwnd, IDC_FIELDS_CHECK_ALL);
            // Row 2 is now the one row without a check, a mark by which it can be followed through
            // the moves.
            SetRowCheck(hwnd, IDC_FIELDS_LIST, 2, false);
            // The last entry goes nowhere; the third moves to the top with its check.
            SelectRow(hwnd, IDC_FIELDS_LIST, static_cast<int>(atStart.size()) - 1);
            downAtLast = Enabled(hwnd, IDC_FIELDS_DOWN);
            // Down is disabled on the last row, so this click must leave the order as it is.
            Click(hwnd, IDC_FIELDS_DOWN);
            SelectRow(hwnd, IDC_FIELDS_LIST, 2);
            // Traced by field number: 0 1 2 3 becomes 0 2 1 3 and, with the second click, 2 0 1 3.
            // No row is selected in between, so the selection has to travel with the moved row for
            // the second click to work.
            Click(hwnd, IDC_FIELDS_UP);
            Click(hwnd, IDC_FIELDS_UP);
            afterMoves = CheckRows(hwnd, IDC_FIELDS_LIST);
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    ASSERT_GE(atStart.size(), 4u);
    EXPECT_FALSE(upAtFirst);
    EXPECT_FALSE(downAtLast);
    for (size_t i = 0; i < afterClear.size(); ++i)
        EXPECT_EQ(afterClear[i].second, i == 0) << afterClear[i].first;
    ASSERT_EQ(afterMoves.size(), atStart.size());
    EXPECT_EQ(afterMoves[0].first, atStart[2].first);
    EXPECT_FALSE(afterMoves[0].second);
    EXPECT_EQ(afterMoves[1].first, atStart[0].first);
    // OK stored the order and the checks.
    CDWordArray stored;
    masks.GetFieldList(kUseList, stored, nullptr);
    // The stored order holds the unchecked fields too. Order and check are kept apart: field 2 is
    // first in the list and yet IsListField(2) is false.
    ASSERT_EQ(static_cast<size_t>(stored.GetSize()), atStart.size());
    EXPECT_EQ(stored[0], 2u);
    EXPECT_EQ(stored[1], 0u);
    EXPECT_EQ(stored[2], 1u);
    EXPECT_FALSE(masks.IsListField(2));
    EXPECT_TRUE(masks.IsListField(0));
    EXPECT_TRUE(masks.IsListField(1));
}

TEST_F(MosaicDialogTest, ExifSubsetsMergeShrinkAndGoWithTheCheck)
{
    const std::vector<int> jpeg = ExifSubsetFields(0), exif = ExifSubsetFields(2);
    ASSERT_FALSE(jpeg.empty());
    // The sizes must differ, or changing between the subsets would leave the row count the same
    // and the checks below would prove nothing.
    ASSERT_GT(exif.size(), jpeg.size());
    FieldMaskSet masks(0);
    CDWordArray order;
    order.Add(0);
    order.Add(1);
    masks.SetFieldList(kUsePrint, order, nullptr);
    // The stored value is the subset's index plus one, with 0 for no metadata: 3 here shows as
    // many metadata rows as ExifSubsetFields(2) has entries.
    masks.SetShowExif(kUsePrint, 3);
    size_t withExif = 0, afterShrink = 0, afterGrow = 0, unchecked = 0;
    bool grownChecked = false;
    const BOOL exifInList = g_ExifInList;
    RunDialog(
        CShowFieldsDlgHolder(masks, kUsePrint).dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(::GetDlgItem(hwnd, IDC_FIELDS_SUBSET)), "Exif subset");
            withExif = CheckRows(hwnd, IDC_FIELDS_LIST).size();
            automation::Select(::GetDlgItem(hwnd, IDC_FIELDS_SUBSET), 0);
            Pump();
            afterShrink = CheckRows(hwnd, IDC_FIELDS_LIST).size();
            automation::Select(::GetDlgItem(hwnd, IDC_FIELDS_SUBSET), 2);
            Pump();
            const auto rows = CheckRows(hwnd, IDC_FIELDS_LIST);
            afterGrow = rows.size();
            grownChecked = rows.back().second;
            SavePicture(hwnd, "show_fields_exif");
            // Taking the check off removes the metadata rows whichever subset is chosen. What
            // remains is the base count against which the three earlier counts are compared.
            Click(hwnd, IDC_FIELDS_SHOW_EXIF);
            unchecked = CheckRows(hwnd, IDC_FIELDS_LIST).size();
        },
        IDOK);
    // What stays without metadata is the use's own fields.
    EXPECT_GE(unchecked, 2u);
    // Each count must be the use's own rows plus exactly the chosen subset. A subset added twice,
    // or rows left behind on shrinking, would break the sum.
    EXPECT_EQ(withExif, unchecked + exif.size());
    EXPECT_EQ(afterShrink, unchecked + jpeg.size());
    EXPECT_EQ(afterGrow, withExif);
    EXPECT_TRUE(grownChecked);
    EXPECT_EQ(masks.GetShowExif(kUsePrint), 0u);
    EXPECT_EQ(g_ExifInList, exifInList) << "only the edit use shows the list option";
}

TEST_F(MosaicDialogTest, FieldsCancelStoresNothing)
{
    FieldMaskSet masks(0);
    CDWordArray order;
    order.Add(1);
    order.Add(2);
    masks.SetFieldList(kUsePrint, order, nullptr);
    masks.SetShowExif(kUsePrint, 0);
    // Setting the fields up above may have marked the masks as modified. Cleared here, the flag
    // tells only what the dialog did.
    masks.m_modified = 0;
    RunDialog(
        CShowFieldsDlgHolder(masks, kUsePrint).dialog,
        [&](HWND hwnd) {
            SelectRow(hwnd, IDC_FIELDS_LIST, 1);
            Click(hwnd, IDC_FIELDS_UP);
            Click(hwnd, IDC_FIELDS_SHOW_EXIF);
        },
        IDCANCEL);
    CDWordArray stored;
    masks.GetFieldList(kUsePrint, stored, nullptr);
    ASSERT_GE(stored.GetSize(), 2);
    EXPECT_EQ(stored[0], 1u);
    EXPECT_EQ(stored[1], 2u);
    EXPECT_EQ(masks.GetShowExif(kUsePrint), 0u);
    EXPECT_EQ(masks.m_modified, 0u);
}

// ---- Customize ----------------------------------------------------------------------------------

TEST(PaneButtons, EveryLayoutCodeShowsItsPanesInsideTheSquareWithoutOverlap)
{
    constexpr int kSide = 36; // every third and quarter whole, so no rounding overlaps
    int codes = 0;
    for (DWORD code : GetLayoutCodes()) {
        // The high word of a layout code is the number of panes, the low word the variant: 0x40003
        // is four panes in variant 3. A variant has to be below the count for its number of panes.
        const int panes = static_cast<int>(code >> 16);
        EXPECT_LT(static_cast<int>(code & 0xFFFF), GetLayoutVariantCount(panes))
            << std::hex << code;
        std::vector<RECT> shown;
        for (int i = 0; i < 4; ++i) {
            // The function answers for all four buttons and returns FALSE for one the layout does
            // not use. The used ones need not be the first: a two-pane layout can use panes 1 and
            // 3.
            RECT r {};
            if (!GetPaneButtonRect(code, i, kSide, &r))
                continue;
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, kSide);
            EXPECT_LE(r.bottom, kSide);
            EXPECT_GT(r.right - r.left, 0);
            EXPECT_GT(r.bottom - r.top, 0);
            // Comparing with the rectangles already collected covers each pair once. Right and
            // bottom edges lie outside a RECT, so panes that only touch do not count as
            // overlapping.
            for (const RECT& other : shown) {
                RECT overlap {};
                EXPECT_FALSE(IntersectRect(&overlap, &r, &other))
                    << std::hex << code << " pane " << i;
            }
            shown.push_back(r);
        }
        EXPECT_EQ(static_cast<int>(shown.size()), panes) << std::hex << code;
        ++codes;
    }
    // An empty code list would skip the loop and pass without testing anything.
    EXPECT_GT(codes, 0);
    // Two panes side by side: the right one is pane 3.
    RECT right {};
    ASSERT_TRUE(GetPaneButtonRect(0x20000, 2, kSide, &right));
    EXPECT_EQ(right.left, kSide / 2);
    EXPECT_FALSE(GetPaneButtonRect(0x20000, 1, kSide, &right));
    // A code for five panes has no rectangles at all, not even for the first button.
    EXPECT_FALSE(GetPaneButtonRect(0x50000, 0, kSide, &right));
}

class CustomizeDialogTest : public MosaicDialogTest {
protected:
    // A mosaic-type window of the kind with the layout and the panes' view kinds.
    void Fill(int windowKind, DWORD layout, std::initializer_list<int> kinds, DWORD active = 1)
    {
        dialog.m_windowKind = windowKind;
        dialog.m_layoutCode = layout;
        // The active pane counts from 1, while m_panes counts from 0: active pane 2 is m_panes[1].
        dialog.m_activePane = active;
        int i = 0;
        // Fills from pane 1 on and leaves the panes not named with the values they were
        // constructed with. There is no bounds check, so the list must not be longer than m_panes.
        for (int kind : kinds)
            dialog.m_panes[i++].viewKind = kind;
    }
    // Chooses a kind in the style combo by its name.
    static void ChooseKind(HWND hwnd, const std::string& name)
    {
        HWND combo = ::GetDlgItem(hwnd, IDC_CUSTOMIZE_STYLE);
        const auto names = automation::ListItems(combo);
        const auto at = std::find(names.begin(), names.end(), name);
        // A missing name ends only this helper with a recorded failure; nothing is chosen then,
        // and the caller's steps go on.
        ASSERT_NE(at, names.end()) << name;
        automation::Select(combo, static_cast<int>(at - names.begin()));
        Pump();
    }
    static std::string ComboKind(HWND hwnd)
    {
        return automation::WindowText(::GetDlgItem(hwnd, IDC_CUSTOMIZE_STYLE));
    }
    static void Spin(HWND hwnd, int count)
    {
        // Sends the notice the up-down control would send, with the wanted count in the high word.
        // The dialog decides whether to accept it, so a caller can ask for a count outside the
        // range.
        HWND spin = ::GetDlgItem(hwnd, IDC_CUSTOMIZE_PANES_SPIN);
        ::SendMessage(
            hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, count), reinterpret_cast<LPARAM>(spin));
        Pump();
    }
    CCustomizeDlg dialog { nullptr };
};

TEST_F(CustomizeDialogTest, AViewThatMustExistCannotBeChanged)
{
    Fill(1, 0x20000, { 6, 0, 1, 1 }); // explorer: the tree in pane 1, thumbnails in pane 3
    std::string kindAfter;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(hwnd), "Customize");
            EXPECT_EQ(ComboKind(hwnd), "Directory tree");
            EXPECT_FALSE(Visible(hwnd, IDC_CUSTOMIZE_PANE2));
            EXPECT_TRUE(Visible(hwnd, IDC_CUSTOMIZE_PANE3));
            EXPECT_EQ(Text(hwnd, IDC_CUSTOMIZE_PANES), "2");
            SavePicture(hwnd, "customize");
            // The directory tree is pane 1's view and an explorer window cannot do without it. The
            // choice has to bring the message and set the combo back, so the combo is read again
            // at once, while the dialog is still open.
            ChooseKind(hwnd, "Data list");
            kindAfter = ComboKind(hwnd);
        },
        IDOK);
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "You cannot change the existing view style.\nThis view must exist!");
    EXPECT_EQ(kindAfter, "Directory tree");
    EXPECT_EQ(dialog.m_panes[0].viewKind, 6);
}

TEST_F(CustomizeDialogTest, AFormNeedsAListAndAKindShownOnceSwaps)
{
    // One pane with the image: the form needs a list beside it.
    Fill(2, 0x10000, { 4 });
    RunDialog(
        dialog, [&](HWND hwnd) { ChooseKind(hwnd, "Data entry form"); }, IDOK);
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "This style can be set only if at least one list is present!");
    EXPECT_EQ(dialog.m_panes[0].viewKind, 4);

    // Three panes: the form moves from pane 1 to pane 2, pane 1 takes pane 2's kind.
    automation::ClearShownMessageBoxes();
    // A second dialog, so the refused change above leaves no trace in this part.
    CCustomizeDlg three(nullptr);
    three.m_windowKind = 2;
    three.m_layoutCode = 0x30000;
    // Pane 2 is the one being edited. Choosing the form, kind 5, which pane 1 already shows, swaps
    // the two: kinds 5, 0, 1 become 0, 5, 1, with no message and the same layout.
    three.m_activePane = 2;
    three.m_panes[0].viewKind = 5;
    three.m_panes[1].viewKind = 0;
    three.m_panes[2].viewKind = 1;
    RunDialog(
        three,
        [&](HWND hwnd) {
            ChooseKind(hwnd, "Data entry form");
            SavePicture(hwnd, "customize_three_panes");
        },
        IDOK);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(three.m_panes[1].viewKind, 5);
    EXPECT_EQ(three.m_panes[0].viewKind, 0);
    EXPECT_EQ(three.m_layoutCode, 0x30000u);
}

TEST_F(CustomizeDialogTest, FewerPanesClampTheVariantAndMoveTheRequiredView)
{
    // Explorer, four panes in variant 3, the tree in pane 3.
    Fill(1, 0x40003, { 0, 2, 6, 3 }, 4);
    int variant = -1;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            Spin(hwnd, 5); // beyond the row's range: refused
            EXPECT_EQ(dialog.GetPaneCount(), 4);
            // Code 0x40003 becomes 0x20001: a two-pane layout has only variants 0 and 1, so
            // variant 3 is clamped to 1. Panes 3 and 4 disappear, and the tree from pane 3 must
            // move into a visible pane, here pane 1. Both hidden panes are set back to kind 1.
            Spin(hwnd, 2);
            variant = dialog.GetVariant();
            EXPECT_EQ(Text(hwnd, IDC_CUSTOMIZE_PANES), "2");
            EXPECT_EQ(
                automation::ListItems(::GetDlgItem(hwnd, IDC_CUSTOMIZE_SPLITTERS)).size(), 2u);
            EXPECT_FALSE(Visible(hwnd, IDC_CUSTOMIZE_PANE3));
            EXPECT_FALSE(Visible(hwnd, IDC_CUSTOMIZE_PANE4));
            Spin(hwnd, 1); // the explorer has at least two
            EXPECT_EQ(dialog.GetPaneCount(), 2);
        },
        IDOK);
    EXPECT_EQ(variant, 1);
    EXPECT_EQ(dialog.m_layoutCode, 0x20001u);
    EXPECT_EQ(dialog.m_panes[0].viewKind, 6);
    EXPECT_EQ(dialog.m_panes[2].viewKind, 1);
    EXPECT_EQ(dialog.m_panes[3].viewKind, 1);
}

TEST_F(CustomizeDialogTest, TheSelectedPanesButtonCyclesKindsButNeverToTheFirst)
{
    Fill(2, 0x20001, { 1, 2 });
    std::vector<int> seen;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            // Pane 1 is already the selected one, so each click moves it on to the next kind.
            // Twelve clicks are more than the kinds 0 to 6 used in these tests, enough for the
            // cycle to come round and show whether kind 0 turns up.
            for (int i = 0; i < 12; ++i) {
                Click(hwnd, IDC_CUSTOMIZE_PANE1);
                seen.push_back(dialog.m_panes[0].viewKind);
            }
        },
        IDOK);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end()); // the image comes round
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "cycling asks nothing";
}

TEST_F(CustomizeDialogTest, SizeAndPaneValuesReachTheCallerOnlyOnOk)
{
    Fill(2, 0x20001, { 0, 2 });
    dialog.m_thumbWidth = 80;
    dialog.m_thumbHeight = 80;
    dialog.m_panes[0].showName = 1;
    // Cancel comes first on the same object. The OK round then starts from values that must still
    // be the original ones, which its first check of the size text confirms.
    for (int button : { IDCANCEL, IDOK }) {
        std::string sizeText;
        RunDialog(
            dialog,
            [&](HWND hwnd) {
                EXPECT_EQ(Text(hwnd, IDC_CUSTOMIZE_SIZE), "80 &x 80");
                // Queued from within a running step, so the next dialog to open, the size dialog
                // behind the click below, takes it. That click returns only after the size dialog
                // has closed, and the text can be read straight away.
                automation::PushDialogResponder([&](HWND size) {
                    SetText(size, IDC_SIZE_WIDTH, "120");
                    SetText(size, IDC_SIZE_HEIGHT, "90");
                    Press(size, IDOK);
                });
                Click(hwnd, IDC_CUSTOMIZE_SIZE);
                sizeText = Text(hwnd, IDC_CUSTOMIZE_SIZE);
                // The embedded pane dialog edits pane 1.
                automation::Click(automation::FindWindowByControlId(hwnd, IDC_PANE_SHOW_NAME));
                Pump();
                Click(hwnd, IDC_CUSTOMIZE_SYNC);
                Click(hwnd, IDC_CUSTOMIZE_PANE2); // saves pane 1, shows pane 2
            },
            button);
        EXPECT_EQ(sizeText, "120 &x 90");
        if (button == IDCANCEL) {
            // The text already said 120 by 90 while the dialog was open; the caller's members must
            // nevertheless be as before.
            EXPECT_EQ(dialog.m_thumbWidth, 80u);
            EXPECT_EQ(dialog.m_panes[0].showName, 1);
            EXPECT_EQ(dialog.m_sync, 0);
        } else {
            EXPECT_EQ(dialog.m_thumbWidth, 120u);
            EXPECT_EQ(dialog.m_thumbHeight, 90u);
            EXPECT_EQ(dialog.m_panes[0].showName, 0);
            EXPECT_EQ(dialog.m_sync, 1);
        }
    }
}

// ---- Thumbnail appearance ----------------------------------------------------------------------

TEST(ThumbnailAppearance, MinPercentOfTakesTheSmallerSide)
{
    EXPECT_EQ(MinPercentOf(200, 100, 50), 50);
    // Ten percent of 99 is 9.9, which gives 9; rounding to the nearest would give 10.
    EXPECT_EQ(MinPercentOf(99, 300, 10), 9); // truncated
    EXPECT_EQ(MinPercentOf(100, 100, 0), 0);
}

class AppearanceDialogTest : public MosaicDialogTest {
protected:
    void SetUp() override
    {
        // The base's set-up has to run as well, since it empties the responder and message box
        // lists. The beeps are cleared here because one test compares the complete list of those
        // played.
        MosaicDialogTest::SetUp();
        automation::ClearPlayedBeeps();
        dialog.m_borderKind = 4;
        dialog.m_lightSource = 1;
        dialog.m_borderWidth = 10;
        dialog.m_light = 500;
        dialog.m_halfLight = 250;
        dialog.m_shadow = -500;
        dialog.m_halfShadow = -250;
        dialog.m_background = RGB(200, 170, 120);
    }
    // The list row of a border kind.
    static int RowOfKind(HWND hwnd, int kind)
    {
        HWND list = ::GetDlgItem(hwnd, IDC_APPEAR_STYLES);
        const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (static_cast<int>(::SendMessage(list, LB_GETITEMDATA, i, 0)) == kind)
                return i;
        return -1;
    }
    CThumbnailAppearanceDlg dialog { FALSE, nullptr, 0 };
};

TEST_F(AppearanceDialogTest, ShowsTheValuesAndEnablesByKind)
{
    // Each flag starts with the opposite of what is expected below, so a step that did not run
    // makes the test fail.
    bool colourAt4 = true, shadowAt6 = false, lightAt6 = true, halfShadowAt6 = true;
    bool radioAt0 = true, widthAt0 = false;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(hwnd), "Thumbnail appearance");
            EXPECT_EQ(Text(hwnd, IDC_APPEAR_WIDTH), "10");
            EXPECT_EQ(Text(hwnd, IDC_APPEAR_SHADOW), "-500");
            // The four light buttons have consecutive ids from IDC_APPEAR_LIGHT_FIRST, and the
            // light source is the offset: source 1 is the second button.
            EXPECT_EQ(automation::CheckState(::GetDlgItem(hwnd, IDC_APPEAR_LIGHT_FIRST + 1)), 1);
            EXPECT_EQ(RowOfKind(hwnd, 0), 0) << "a dialog of its own offers no border";
            colourAt4 = Visible(hwnd, IDC_APPEAR_COLOR);
            SavePicture(hwnd, "thumbnail_appearance");
            // Kind 6 uses the shadow value and a colour, but neither the light nor the half
            // shadow; with kind 4 the colour was hidden.
            automation::Select(::GetDlgItem(hwnd, IDC_APPEAR_STYLES), RowOfKind(hwnd, 6));
            Pump();
            shadowAt6 = Enabled(hwnd, IDC_APPEAR_SHADOW);
            lightAt6 = Enabled(hwnd, IDC_APPEAR_LIGHT);
            halfShadowAt6 = Enabled(hwnd, IDC_APPEAR_HALF_SHADOW);
            EXPECT_TRUE(Visible(hwnd, IDC_APPEAR_COLOR));
            SavePicture(hwnd, "thumbnail_appearance_framed");
            automation::Select(::GetDlgItem(hwnd, IDC_APPEAR_STYLES), RowOfKind(hwnd, 0));
            Pump();
            radioAt0 = Enabled(hwnd, IDC_APPEAR_LIGHT_FIRST);
            widthAt0 = Enabled(hwnd, IDC_APPEAR_WIDTH);
            EXPECT_FALSE(Enabled(hwnd, IDC_APPEAR_PREVIEW));
        },
        IDCANCEL);
    EXPECT_FALSE(colourAt4);
    EXPECT_TRUE(shadowAt6);
    EXPECT_FALSE(lightAt6);
    EXPECT_FALSE(halfShadowAt6);
    EXPECT_FALSE(radioAt0);
    EXPECT_TRUE(widthAt0);
    EXPECT_EQ(dialog.m_borderKind, 4) << "Cancel keeps the caller's values";
    EXPECT_EQ(dialog.m_borderWidth, 10);
}

TEST_F(AppearanceDialogTest, AnIntensityOutOfRangeIsLeftOutAndRefusedOnLeaving)
{
    int lightWhileTyping = 0;
    RunDialog(
        dialog,
        [&](HWND hwnd) {
            SetText(hwnd, IDC_APPEAR_LIGHT, "1001");
            // The dialog writes good values into its members while it is open, for the preview.
            // 1001 is not taken over, so the 500 from the set-up is still there. After a Cancel
            // the caller's values have to come back.
            lightWhileTyping = dialog.m_light; // the preview keeps the last good value
            ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDC_APPEAR_LIGHT, EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDC_APPEAR_LIGHT)));
            // Leaving the field is acted out with its EN_KILLFOCUS notice. The dialog answers a
            // bad value with one beep and moves the focus back into the field.
            EXPECT_EQ(automation::FocusedWindow(), ::GetDlgItem(hwnd, IDC_APPEAR_LIGHT));
            // A good value must replace the bad one before OK. The single beep expected at the end
            // shows that this one is accepted silently.
            SetText(hwnd, IDC_APPEAR_LIGHT, "700");
            SetText(hwnd, IDC_APPEAR_WIDTH, "50");
            Click(hwnd, IDC_APPEAR_LIGHT_FIRST + 3);
        },
        IDOK);
    EXPECT_EQ(lightWhileTyping, 500);
    EXPECT_EQ(automation::PlayedBeeps(), (std::vector<UINT> { MB_ICONHAND }));
    EXPECT_EQ(dialog.m_light, 700);
    EXPECT_EQ(dialog.m_borderWidth, 50);
    EXPECT_EQ(dialog.m_lightSource, 3);
    EXPECT_EQ(dialog.m_borderKind, 4);
}

TEST_F(AppearanceDialogTest, TheFramedPreviewAtHalfWidthFramesHalfTheSmallerSide)
{
    dialog.m_borderKind = 6;
    dialog.m_borderWidth = 50;
    KitBitmapPtr picture;
    RunDialog(
        dialog, [&](HWND) { picture = dialog.RenderPreview(120, 80); }, IDCANCEL);
    ASSERT_NE(picture, nullptr);
    // The frame keeps the size: the picture shrank by the border, the frame made it up.
    EXPECT_EQ(picture->Width, 120);
    EXPECT_EQ(picture->Height, 80);
    // The left edge is the background colour of the frame, the middle is the sample.
    const BYTE* edge = picture->Data + 40 * picture->BytesPerLine;
    // The pointer is at the first pixel of row 40, half way down. Pixels are stored as blue,
    // green, red, so byte 2 is the red part, 200 in the background RGB(200, 170, 120). The
    // tolerance of 40 leaves room for shading but would not accept the blue value of 120.
    EXPECT_NEAR(edge[2], 200, 40);
}

} // namespace

// ---- the views' commands -----------------------------------------------------------------------

namespace {

// Here the dialogs are opened by a real view's commands, so the tests also cover the way from the
// document's settings into a dialog and back. Commands and update requests go to the list window.
class MosaicDialogCommandsTest : public mosaic_test::MosaicViewTest, public DialogDriving {
protected:
    void SetUp() override { Start(); }
    void Command(UINT id) { list->SendMessage(WM_COMMAND, id, 0); }
    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        // TRUE disables a command that no handler takes, so an unknown command reads as disabled
        // instead of keeping CCmdUI's initial state.
        ui.DoUpdate(list, TRUE);
        return ui;
    }
};

TEST_F(MosaicDialogCommandsTest, CustomizeTakesThePaneValuesAndTheGridRelaysOut)
{
    MakeDocument(6);
    OpenView(500, 300);
    PaneRecord* pane = list->GetPaneRecord();
    ASSERT_NE(pane, nullptr);
    pane->showThumbName = 1;
    pane->thumbStyle = 5;
    // The pane record was changed directly, which the view does not notice by itself. This makes
    // it work out its cells again, so that the size measured next includes the caption.
    doc->QueryView(list, kHintDisplayChanged, 0);
    SIZE before {};
    list->GetCellSize(&before);
    EXPECT_TRUE(Update(ID_CUSTOMIZE_PANE).m_bEnabled);

    // Cancel changes nothing.
    std::string title;
    automation::PushDialogResponder([&](HWND hwnd) {
        title = automation::WindowText(hwnd);
        EXPECT_EQ(automation::CheckState(::GetDlgItem(hwnd, IDC_PANE_SHOW_NAME)), 1);
        EXPECT_EQ(automation::SelectedItems(::GetDlgItem(hwnd, IDC_PANE_THUMB_STYLES)),
            (std::vector<int> { 5 }));
        Click(hwnd, IDC_PANE_SHOW_NAME);
        Click(hwnd, IDCANCEL);
    });
    Command(ID_CUSTOMIZE_PANE);
    EXPECT_EQ(title, "Customize thumbnails") << "a plain frame fixes the view kinds";
    EXPECT_EQ(pane->showThumbName, 1u);

    // OK: no caption, style 2; the cells lose the caption's height.
    doc->GetWindowLayout().layoutChanged = 0;
    automation::PushDialogResponder([&](HWND hwnd) {
        Click(hwnd, IDC_PANE_SHOW_NAME);
        automation::Select(::GetDlgItem(hwnd, IDC_PANE_THUMB_STYLES), 2);
        Pump();
        Click(hwnd, IDOK);
    });
    Command(ID_CUSTOMIZE_PANE);
    EXPECT_EQ(pane->showThumbName, 0u);
    EXPECT_EQ(pane->thumbStyle, 2u);
    EXPECT_TRUE(doc->IsLayoutModified());
    SIZE after {};
    list->GetCellSize(&after);
    // Only the height is compared: the caption's row is gone, and how much that saves depends on
    // the font.
    EXPECT_LT(after.cy, before.cy);
}

TEST_F(MosaicDialogCommandsTest, FieldsIsForListsAndStoresTheColumns)
{
    MakeDocument(3);
    OpenView(500, 300);
    EXPECT_FALSE(Update(ID_FIELDS).m_bEnabled) << "thumbnails have no columns";
    // The document and window are built anew, because the second half needs a list view in place
    // of the thumbnails.
    Close();
    MakeDocument(3);
    OpenView(500, 300, RUNTIME_CLASS(CMosaicList));
    EXPECT_TRUE(Update(ID_FIELDS).m_bEnabled);
    EXPECT_FALSE(IsPendingCommand(ID_FIELDS));
    EXPECT_FALSE(IsPendingCommand(ID_CUSTOMIZE_PANE));
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    // OK stores the order, marks the layout and the list takes the new columns.
    doc->GetWindowLayout().layoutChanged = 0;
    std::vector<std::pair<std::string, bool>> rows;
    automation::PushDialogResponder([&](HWND hwnd) {
        SelectRow(hwnd, IDC_FIELDS_LIST, 3);
        // Row 3 changes places with row 2. The rows are then read before OK, as the list is gone
        // once the dialog closes.
        Click(hwnd, IDC_FIELDS_UP);
        rows = CheckRows(hwnd, IDC_FIELDS_LIST);
        Click(hwnd, IDOK);
    });
    Command(ID_FIELDS);
    ASSERT_GT(rows.size(), 3u);
    CDWordArray stored;
    masks->GetFieldList(kUseList, stored, doc.Get());
    ASSERT_EQ(static_cast<size_t>(stored.GetSize()), rows.size());
    // The masks store field numbers while the dialog shows names, so each number is turned into
    // its name and compared at the same position.
    for (size_t i = 0; i < rows.size(); ++i) {
        CString name;
        GetFieldName(static_cast<int>(stored[i]), doc.Get(), name);
        EXPECT_EQ(std::string(name), rows[i].first) << i;
    }
    // The report's columns: the name first, then the fields in their new order.
    std::vector<std::string> columns;
    for (int i = 0;; ++i) {
        char text[128] = {};
        LVCOLUMN column {};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        // No column count is asked for: the message returns FALSE for the first index beyond the
        // last column, and that ends the loop.
        if (!list->SendMessage(
                LVM_GETCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)))
            break;
        columns.push_back(text);
    }
    ASSERT_GE(columns.size(), 4u);
    EXPECT_EQ(columns[0], "Name");
    EXPECT_EQ(rows[0].first, "Name");
    // Columns 2 and 3 are the pair the move swapped, so a report still showing the old order would
    // fail here.
    EXPECT_EQ(columns[2], rows[2].first);
    EXPECT_EQ(columns[3], rows[3].first);
    EXPECT_TRUE(doc->IsLayoutModified());
}

} // namespace
