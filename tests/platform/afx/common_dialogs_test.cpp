// tests/platform/afx/common_dialogs_test.cpp
//
// CFileDialog, CColorDialog and CFontDialog answered through automation: the filter written
// with '|', the notices reaching the virtual functions (a refused name keeps the chooser
// open), the chosen path taken apart, a multiple selection walked, and failures.
#include "platform/afx/common_dialogs.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Dispatches the queue straight after the click, so that messages the click left there are handled
// before the caller looks at the chooser again.
void ClickAndRun(HWND button)
{
    automation::Click(button);
    glimmora::test::DispatchQueued();
}

// Gives each test the same three files. Responders are cleared both before and after a test, so
// that one left unused cannot answer a chooser opened by the next.
class AfxChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearDialogResponders();
        automation::ClearShownDialogs();
        m_folder = HomePath("album");
        std::filesystem::create_directories(m_folder);
        for (const char* name : { "lake.kda", "garden.kda", "notes.txt" })
            WriteFileBytes(m_folder + "/" + name, "x");
    }
    void TearDown() override { automation::ClearDialogResponders(); }
    std::string m_folder;
};

class RefusingFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    int refusals = 1;
    int folderChanges = 0;
    int nameChanges = 0;
    bool initDone = false;
    std::string folderSeen;

protected:
    // TRUE refuses the name and keeps the chooser open. With refusals at 1 the first OK compares 1
    // > 0 and is refused; the second compares 0 > 0 and is accepted.
    BOOL OnFileNameOK() override { return refusals-- > 0; }
    void OnInitDone() override
    {
        initDone = true;
        SetControlText(IDOK, "&Use");
    }
    void OnFolderChange() override
    {
        ++folderChanges;
        folderSeen = GetFolderPath().GetString();
    }
    void OnFileNameChange() override { ++nameChanges; }
};

TEST_F(AfxChooserTest, FileDialogNoticesReachTheVirtualsAndThePathIsTakenApart)
{
    // m_ofn holds only a pointer to the folder name, so this string has to outlive DoModal.
    std::string initialDir = m_folder;
    RefusingFileDialog dialog(TRUE, "kda", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
        "Albums (*.kda)|*.kda|All files (*.*)|*.*||");
    dialog.m_ofn.lpstrInitialDir = initialDir.c_str();
    std::vector<std::string> rows;
    std::string okText;
    bool refusedKeptOpen = false;
    // The responder has to be queued before DoModal, which does not return until the chooser
    // closes. Capturing locals by reference works because the lambda runs inside that call, while
    // they still exist.
    automation::PushDialogResponder([&](HWND chooser) {
        rows = automation::ListItems(GetDlgItem(chooser, lst1));
        okText = automation::WindowText(GetDlgItem(chooser, IDOK));
        // Row 1 is lake.kda, as the rows come sorted by name. Dispatching next lets the
        // selection's notice arrive before OK is clicked.
        automation::Select(GetDlgItem(chooser, lst1), 1);
        glimmora::test::DispatchQueued();
        ClickAndRun(GetDlgItem(chooser, IDOK));
        refusedKeptOpen = IsWindowVisible(chooser) != FALSE;
        automation::SetText(GetDlgItem(chooser, edt1), "garden"); // the default extension
        ClickAndRun(GetDlgItem(chooser, IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The files were created with lake first, so this checks the sorting as well as the filter,
    // which drops notes.txt.
    EXPECT_EQ(rows, (std::vector<std::string> { "garden.kda", "lake.kda" }));
    EXPECT_EQ(okText, "&Use");
    EXPECT_TRUE(refusedKeptOpen);
    EXPECT_TRUE(dialog.initDone);
    EXPECT_EQ(dialog.folderChanges, 1);
    // The name is set twice, by selecting a row and by typing, yet just one notice is expected:
    // typing does not count as a selection change.
    EXPECT_EQ(dialog.nameChanges, 1);
    EXPECT_EQ(dialog.folderSeen, m_folder);
    EXPECT_EQ(std::string(dialog.GetPathName().GetString()), m_folder + "/garden.kda");
    EXPECT_STREQ(dialog.GetFileName().GetString(), "garden.kda");
    EXPECT_STREQ(dialog.GetFileExt().GetString(), "kda");
    EXPECT_STREQ(dialog.GetFileTitle().GetString(), "garden");
    // The window is gone by now, so the path getters above answer from what the dialog object
    // kept.
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(AfxChooserTest, FileDialogMultipleSelectionIsWalkedPathByPath)
{
    std::string initialDir = m_folder;
    CFileDialog dialog(
        TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "All|*.*||");
    dialog.m_ofn.lpstrInitialDir = initialDir.c_str();
    automation::PushDialogResponder([](HWND chooser) {
        // Several names are typed as quoted strings with spaces between them.
        automation::SetText(GetDlgItem(chooser, edt1), "\"lake.kda\" \"notes.txt\"");
        ClickAndRun(GetDlgItem(chooser, IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    std::vector<std::string> paths;
    // GetNextPathName moves pos on and makes it null after the last path, which ends the loop.
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        paths.emplace_back(dialog.GetNextPathName(pos).GetString());
    EXPECT_EQ(
        paths, (std::vector<std::string> { m_folder + "/lake.kda", m_folder + "/notes.txt" }));
    // With several files chosen, GetPathName is expected to give the first.
    EXPECT_EQ(std::string(dialog.GetPathName().GetString()), m_folder + "/lake.kda");
}

TEST_F(AfxChooserTest, FileDialogCancelAndFailureAreTold)
{
    CFileDialog cancelled(FALSE, "txt", "report.txt");
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL); // nobody answers: cancelled
    CFileDialog missing(TRUE);
    missing.SetTemplate(0, 31998); // no such template
    // 0 tells a failure from a cancel, which returns IDCANCEL. The reason is read from
    // CommDlgExtendedError before another dialog can replace it.
    EXPECT_EQ(missing.DoModal(), 0);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
}

TEST_F(AfxChooserTest, ColourAndFontDialogsGiveBackWhatWasChosen)
{
    CColorDialog colour(RGB(12, 34, 56), CC_FULLOPEN);
    automation::PushDialogResponder([](HWND chooser) {
        // Only blue changes, from 56 to 57, so red and green must carry over from the initial
        // colour.
        automation::SetText(GetDlgItem(chooser, COLOR_BLUE), "57");
        glimmora::test::DispatchQueued();
        ClickAndRun(GetDlgItem(chooser, IDOK));
    });
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(12, 34, 57));
    EXPECT_EQ(colour.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());

    LOGFONT initial {};
    initial.lfHeight = -13;
    std::strcpy(initial.lfFaceName, "Verdana");
    CFontDialog font(&initial);
    automation::PushDialogResponder([](HWND chooser) {
        automation::Select(GetDlgItem(chooser, cmb2), 2); // Bold
        automation::SetText(GetDlgItem(chooser, cmb3), "14");
        ClickAndRun(GetDlgItem(chooser, IDOK));
    });
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_STREQ(font.GetFaceName().GetString(), "Verdana");
    // GetSize counts in tenths of a point, so the 14 typed gives 140. The face name was not
    // touched and comes from the initial LOGFONT.
    EXPECT_EQ(font.GetSize(), 140);
    EXPECT_TRUE(font.IsBold());
    EXPECT_FALSE(font.IsItalic());
}

} // namespace
