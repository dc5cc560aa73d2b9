// tests/slideshow/exporter/show_export_dialogs_test.cpp
//
// The export's dialogs driven through the automation interface: the password rules of the
// title page (checked only while the page's values are taken, each refusal with its message
// and the focus on the password), the length limit and the enable rule, and the notice the
// export shows when the player program is missing.
#include "slideshow/exporter/show_export_dialogs.h"

#include "core/data_folders.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "resources/corvan/dialog_table.h"
#include "tests/slideshow/exporter/page_window.h"
#include "tests/support/temp_home.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <string>

namespace automation = glimmora::automation;

namespace {

using Page = PageWindow;

// The control is looked up afresh on every call, so the dialog must have its window: use this
// after Page::Show and before DestroyWindow.
HWND Item(const CDialog& dlg, int id)
{
    return GetDlgItem(dlg.m_hWnd, id);
}

// Clicks and keys are posted: runs what the thread has queued, as the page's loop would.
void Pump(HWND dialog)
{
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so the loop ends instead of waiting as
    // GetMessage would. The null window takes messages for every window of this thread, including
    // ones posted by handlers while the loop runs.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessage dispatches what it handles, so a message it took must not be dispatched
        // a second time.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Every row of the table gets a dialog of its own on one shared page window. The row's values go
// in through the controls, UpdateData(TRUE) takes them, and the return value, the recorded message
// boxes and the dialog's members are compared with the row.
TEST(ShowTitleDlg, PasswordRulesApplyWhileThePageIsTaken)
{
    struct Case {
        BOOL validate;
        BOOL protect;
        const char* password;
        const char* confirm;
        const char* message; // null: the values are taken
    };
    // The third row differs only in the case of the last letter, so the comparison has to be
    // case-sensitive. The last row breaks both rules, with an empty password and a confirmation of
    // "x", and is still taken because validation is off.
    const Case cases[] = {
        { TRUE, FALSE, "", "", nullptr },
        { TRUE, TRUE, "", "", "Please, enter password!" },
        { TRUE, TRUE, "secret", "secreT",
            "The password was not correctly confirmed. Be sure that the confirmation password "
            "matches exactly the password. " },
        { TRUE, TRUE, "secret", "secret", nullptr },
        { FALSE, TRUE, "", "x", nullptr },
    };
    Page page;
    ASSERT_NE(page.hwnd, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.confirm);
        // The record of shown boxes is shared by all rounds; without clearing it, the count of one
        // below would include boxes from earlier rows.
        automation::ClearShownMessageBoxes();
        CShowTitleDlg dlg;
        // Set before the window is made, because creating the page is what carries the member into
        // the edit control read back below.
        dlg.m_title = "Summer";
        ASSERT_TRUE(page.Show(dlg));
        EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_TITLE)), "Summer");
        // A new dialog starts with the box unchecked, so a click is needed only for the protected
        // rows. The click is posted and has no effect until Pump runs it.
        if (c.protect) {
            automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
            Pump(dlg.m_hWnd);
        }
        automation::SetText(Item(dlg, IDC_SHOW_PASSWORD), c.password);
        automation::SetText(Item(dlg, IDC_SHOW_CONFIRM), c.confirm);
        dlg.m_validate = c.validate;
        // The box opens inside UpdateData and would wait there, so its answer is queued
        // beforehand. Rows that expect no box queue nothing, since a leftover answer would fail
        // the check at the end of the test.
        if (c.message)
            automation::PushMessageBoxAnswer(IDOK);
        const BOOL taken = dlg.UpdateData(TRUE);
        const auto boxes = automation::ShownMessageBoxes();
        if (!c.message) {
            EXPECT_TRUE(taken);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dlg.m_protected, c.protect ? 1 : 0);
            EXPECT_EQ(dlg.m_password, c.password);
        } else {
            EXPECT_FALSE(taken);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
            EXPECT_EQ(automation::FocusedWindow(), Item(dlg, IDC_SHOW_PASSWORD));
        }
        // The window goes while dlg still exists, and before the next round makes another dialog
        // on the same page.
        dlg.DestroyWindow();
    }
    // The result is the number of answers nobody used; zero shows that each queued answer met its
    // message box.
    EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u);
}

TEST(ShowTitleDlg, PasswordControlsFollowTheBoxAndHoldAtMost115Characters)
{
    Page page;
    CShowTitleDlg dlg;
    ASSERT_TRUE(page.Show(dlg));
    const int passwordControls[]
        = { IDC_SHOW_PASSWORD_LABEL, IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM_LABEL, IDC_SHOW_CONFIRM };
    // The protection box starts unchecked, so the labels are disabled together with their edit
    // fields.
    for (int id : passwordControls)
        EXPECT_FALSE(automation::IsEnabled(Item(dlg, id))) << id;
    automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
    Pump(dlg.m_hWnd);
    for (int id : passwordControls)
        EXPECT_TRUE(automation::IsEnabled(Item(dlg, id))) << id;
    // The text is typed key by key because an edit control's length limit holds back typed input
    // but not text set by the program. Of the 116 characters the last is dropped, which leaves
    // 115.
    automation::Type(Item(dlg, IDC_SHOW_PASSWORD), std::string(116, 'p'));
    Pump(dlg.m_hWnd);
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_PASSWORD)).size(), 115u);
    automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
    Pump(dlg.m_hWnd);
    EXPECT_FALSE(automation::IsEnabled(Item(dlg, IDC_SHOW_PASSWORD)));
    dlg.DestroyWindow();
}

TEST(ShowSlidesDlg, AScreenSaverRepeatsAndHasNoManualAdvance)
{
    Page page;
    CSlideShowProfile profile;
    // The profile asks for what a screen saver does not allow, manual advance and another way to
    // end. The checks below pass only if createScreenSaver overrides both when the page opens.
    profile.settings.manualAdvance = 1;
    profile.loop = 3;
    CShowExportOptions options;
    options.createScreenSaver = TRUE;
    CShowSlidesDlg dlg(profile, options);
    ASSERT_TRUE(page.Show(dlg));
    EXPECT_EQ(automation::CheckState(Item(dlg, IDC_SHOW_END_REPEAT)), BST_CHECKED);
    EXPECT_EQ(automation::CheckState(Item(dlg, IDC_SHOW_MANUAL)), BST_UNCHECKED);
    EXPECT_FALSE(automation::IsEnabled(Item(dlg, IDC_SHOW_MANUAL)));
    // With the three other endings disabled, the user cannot move the choice away from repeating.
    for (int id : { IDC_SHOW_END_EXIT, IDC_SHOW_END_KEEP_FIRST, IDC_SHOW_END_KEEP_LAST })
        EXPECT_FALSE(automation::IsEnabled(Item(dlg, id))) << id;
    EXPECT_TRUE(automation::IsEnabled(Item(dlg, IDC_SHOW_DELAY)));
    dlg.DestroyWindow();
}

TEST(ShowSlidesDlg, ValuesGoBackAsTheyCameAndManualTurnsTheDelayOff)
{
    Page page;
    CSlideShowProfile profile;
    // The profile counts in milliseconds and the page in seconds: 7000 is shown as "7" and must
    // come back as 7000.
    profile.delayMs = 7000;
    profile.sequentialOrder = 0;
    profile.loop = 2;
    profile.backgroundColor = RGB(1, 2, 3);
    profile.settings.backgroundTexture = "/pictures/paper.jpg";
    profile.settings.imageMargin = 12;
    profile.settings.imageBorder = 4;
    CShowExportOptions options;
    options.conversion = 2;
    CShowSlidesDlg dlg(profile, options);
    ASSERT_TRUE(page.Show(dlg));
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_DELAY)), "7");
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_BORDER)), "Sunken");
    EXPECT_TRUE(automation::IsEnabled(Item(dlg, IDC_SHOW_DELAY)));
    // Two clicks bring the box back to unchecked, so the values taken further down are again those
    // of a show that advances by its delay.
    automation::Click(Item(dlg, IDC_SHOW_MANUAL));
    Pump(dlg.m_hWnd);
    EXPECT_FALSE(automation::IsEnabled(Item(dlg, IDC_SHOW_DELAY)));
    automation::Click(Item(dlg, IDC_SHOW_MANUAL));
    Pump(dlg.m_hWnd);
    EXPECT_TRUE(automation::IsEnabled(Item(dlg, IDC_SHOW_DELAY)));

    // ApplyTo hands over what the dialog's members hold, so UpdateData(TRUE) has to fill them
    // first. The targets are new objects because the originals already hold these values and would
    // prove nothing.
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    CSlideShowProfile back;
    CShowExportOptions backOptions;
    dlg.ApplyTo(back, backOptions);
    EXPECT_EQ(back.delayMs, 7000u);
    EXPECT_EQ(back.sequentialOrder, 0u);
    EXPECT_EQ(back.loop, 2u);
    EXPECT_EQ(back.backgroundColor, RGB(1, 2, 3));
    EXPECT_EQ(back.settings.backgroundTexture, "/pictures/paper.jpg");
    EXPECT_EQ(back.settings.imageMargin, 12u);
    EXPECT_EQ(back.settings.imageBorder, 4u);
    EXPECT_EQ(backOptions.conversion, 2u);

    // A day is the longest delay the page takes.
    automation::SetText(Item(dlg, IDC_SHOW_DELAY), "86401");
    // The limit is 24 * 60 * 60 = 86400 seconds, so 86401 is the first value refused. The refusal
    // shows a message box, which needs this answer ready.
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u);
    dlg.DestroyWindow();
}

// The enabled controls of the output page, in one word per control for a readable failure.
std::string States(const CShowOutputDlg& dlg)
{
    // The order of this table is the order of the words in the result, and expected strings must
    // follow it: with just the program and thumbnail controls enabled the result is "exe thumbs".
    const struct {
        int id;
        const char* name;
    } controls[] = {
        { IDC_SHOW_IMAGES, "images" },
        { IDC_SHOW_SOUNDS, "sounds" },
        { IDC_SHOW_CREATE_EXE, "exe" },
        { IDC_SHOW_CREATE_SAVER, "saver" },
        { IDC_SHOW_INCLUDE_THUMBS, "thumbs" },
        { IDC_SHOW_SHOW_THUMBS, "show" },
        { IDC_SHOW_COPY_PLAYER, "player" },
        { IDC_SHOW_AUTORUN, "autorun" },
    };
    std::string on;
    for (const auto& c : controls)
        if (automation::IsEnabled(Item(dlg, c.id)))
            on += std::string(on.empty() ? "" : " ") + c.name;
    return on;
}

TEST(ShowOutputDlg, ControlsAndExtensionFollowWhatIsMade)
{
    Page page;
    // The options as a new Slideshow Creator step has them: the package is offered.
    CShowExportOptions options;
    options.includeThumbnails = FALSE;
    // The options carry no output path here, so the page makes one from the output folder, this
    // title and the package extension.
    CShowOutputDlg dlg(options, "Summer 2005");
    ASSERT_TRUE(page.Show(dlg));
    HWND output = Item(dlg, IDC_SHOW_OUTPUT);
    EXPECT_EQ(automation::WindowText(output),
        std::string(CombinePath(GetOutputFolder(), "Summer 2005.kds")));

    // The clicks add up on a single dialog, so a row's expectations hold only after all the rows
    // before it. Inserting or moving a row changes what the later ones should expect.
    struct Step {
        int click; // 0: none, the state as opened
        const char* enabled;
        const char* extension;
        const char* runAfter;
    };
    // For example, the second row checks the program box and the extension goes; the third checks
    // the screen saver box, which clears the program box and gives ".scr". Choosing links later
    // disables both boxes and brings ".kds" back, although the program was chosen just before.
    const Step steps[] = {
        { 0, "exe saver thumbs player autorun", ".kds", "Run slideshow after" },
        // A program is named as programs are named here: without an extension.
        { IDC_SHOW_CREATE_EXE, "exe saver thumbs autorun", "", "Run slideshow after" },
        { IDC_SHOW_CREATE_SAVER, "exe saver", ".scr", "Move Screen Saver file to Windows folder" },
        { IDC_SHOW_CREATE_EXE, "exe saver thumbs autorun", "", "Run slideshow after" },
        { IDC_SHOW_LINKS, "thumbs", ".kds", "Run slideshow after" },
        { IDC_SHOW_IN_SUBFOLDERS, "images sounds thumbs player autorun", ".kds",
            "Run slideshow after" },
        // "Show thumbnails" waits for "Include thumbnails".
        { IDC_SHOW_INCLUDE_THUMBS, "images sounds thumbs show player autorun", ".kds",
            "Run slideshow after" },
        { IDC_SHOW_INCLUDE_THUMBS, "images sounds thumbs player autorun", ".kds",
            "Run slideshow after" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        if (step.click)
            automation::Click(Item(dlg, step.click));
        Pump(dlg.m_hWnd);
        EXPECT_EQ(States(dlg), step.enabled);
        EXPECT_EQ(automation::WindowText(output),
            std::string(CombinePath(GetOutputFolder(), "Summer 2005")) + step.extension);
        EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_RUN_AFTER)), step.runAfter);
        // Checked after every step, because choosing a program and choosing a screen saver exclude
        // each other.
        EXPECT_FALSE(automation::CheckState(Item(dlg, IDC_SHOW_CREATE_EXE)) == BST_CHECKED
            && automation::CheckState(Item(dlg, IDC_SHOW_CREATE_SAVER)) == BST_CHECKED);
    }
    dlg.DestroyWindow();
}

// Settings of an older version that chose a program under a name ending in ".exe" open with
// the program chosen, named as programs are named here; a ".exe" typed for it goes too.
TEST(ShowOutputDlg, AProgramChosenInOlderSettingsIsNamedWithoutExe)
{
    Page page;
    const std::string folder = glimmora::test::TempHome();
    CShowExportOptions options;
    // The flag and the old style of name are both set before the dialog is made, as stored
    // settings would supply them.
    options.createExe = TRUE;
    options.outputPath = (folder + "/Trip.exe").c_str();
    CShowOutputDlg dlg(options, "Trip");
    ASSERT_TRUE(page.Show(dlg));
    EXPECT_EQ(automation::CheckState(Item(dlg, IDC_SHOW_CREATE_EXE)), BST_CHECKED);
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_OUTPUT)), folder + "/Trip");
    // The page takes its values with validation on, and the upper-case ending shows that the
    // extension is recognised whatever its case.
    dlg.m_validate = TRUE;
    automation::SetText(Item(dlg, IDC_SHOW_OUTPUT), folder + "/Harbour.EXE");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    CShowExportOptions taken;
    dlg.ApplyTo(taken);
    EXPECT_TRUE(taken.createExe);
    EXPECT_EQ(std::string(taken.outputPath), folder + "/Harbour");
    // The package again takes its extension.
    automation::Click(Item(dlg, IDC_SHOW_CREATE_EXE));
    // The extension is added to the shortened name, giving "Harbour.kds" and not
    // "Harbour.EXE.kds".
    Pump(dlg.m_hWnd);
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_OUTPUT)), folder + "/Harbour.kds");
    dlg.DestroyWindow();
}

TEST(ShowOutputDlg, TakingTheValuesAsksAboutSpacesAndAnExistingFile)
{
    Page page;
    const std::string folder = glimmora::test::TempHome();
    // This is the name the page arrives at from "Summer 2005" once the space has become an
    // underscore and the extension is added, so the overwrite question must come up.
    glimmora::test::WriteFileBytes(folder + "/Summer_2005.kds", "older");
    // The recent entries are written before the dialog exists, because its list is filled on
    // opening. The second names the coming output with an upper-case extension, so that dropping
    // the duplicate has to ignore case.
    WriteSettingString("General", "LRUSSGen0", (folder + "/older.kds").c_str());
    WriteSettingString("General", "LRUSSGen1", (folder + "/Summer_2005.KDS").c_str());
    CShowExportOptions options;
    options.createExe = FALSE;
    options.outputPath = (folder + "/Summer 2005").c_str();
    CShowOutputDlg dlg(options, "Summer 2005");
    ASSERT_TRUE(page.Show(dlg));
    EXPECT_EQ(automation::ListItems(Item(dlg, IDC_SHOW_OUTPUT)).size(), 2u);
    dlg.m_validate = TRUE;

    // No to the overwrite question keeps the page; Yes takes it.
    for (int answer : { IDNO, IDYES }) {
        automation::ClearShownMessageBoxes();
        // Answers are used in the order they were pushed, which must match the order of the
        // questions: spaces first, then overwriting.
        automation::PushMessageBoxAnswer(IDYES); // replace the spaces
        automation::PushMessageBoxAnswer(answer); // overwrite
        // The name with the space is put back in each round so that both questions are asked
        // again.
        automation::SetText(Item(dlg, IDC_SHOW_OUTPUT), folder + "/Summer 2005");
        EXPECT_EQ(dlg.UpdateData(TRUE), answer == IDYES);
        const auto boxes = automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text,
            "File \"" + folder
                + "/Summer_2005.kds\" already exists!\nWould you like to overwrite "
                  "it?");
    }
    // The loop ended with Yes, so the permission now stands in the dialog and ApplyTo passes it on
    // with the path.
    EXPECT_TRUE(dlg.m_overwrite);
    CShowExportOptions taken;
    dlg.ApplyTo(taken);
    EXPECT_EQ(std::string(taken.outputPath), folder + "/Summer_2005.kds");
    EXPECT_TRUE(taken.overwrite);
    // The recent list: the output first, then the other entries, without the output again.
    EXPECT_EQ(
        std::string(ReadSettingString("General", "LRUSSGen0", "")), taken.outputPath.GetString());
    // The list went from older.kds, Summer_2005.KDS to Summer_2005.kds, older.kds. An empty third
    // entry shows that the old spelling was not pushed down but removed.
    EXPECT_EQ(std::string(ReadSettingString("General", "LRUSSGen1", "")), folder + "/older.kds");
    EXPECT_EQ(std::string(ReadSettingString("General", "LRUSSGen2", "")), "");

    automation::PushMessageBoxAnswer(IDOK);
    automation::SetText(Item(dlg, IDC_SHOW_OUTPUT), "");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    // The record still holds the two boxes of the last round, so the newest one is looked at.
    EXPECT_EQ(automation::ShownMessageBoxes().back().text, "Please, specify output file name!");
    EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u);
    dlg.DestroyWindow();
}

TEST(ShowPlayerMissingDlg, ShowsWhereThePlayerBelongs)
{
    // DoModal does not return until the dialog is closed, so the function that inspects and closes
    // it is queued first. Its click on OK supplies the IDOK expected below.
    automation::PushDialogResponder([](HWND dialog) {
        EXPECT_EQ(automation::WindowText(GetDlgItem(dialog, IDC_SHOW_MISSING_LINK)), "/opt/show");
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    CShowPlayerMissingDlg notice(nullptr, "/opt/show");
    EXPECT_EQ(notice.DoModal(), IDOK);
    // The dialog is gone by now; its title is read from the record of shown dialogs, where it is
    // the latest entry.
    const auto shown = automation::ShownDialogs();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Slideshow player");
}

} // namespace
