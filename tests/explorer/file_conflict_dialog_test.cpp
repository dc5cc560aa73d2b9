// tests/explorer/file_conflict_dialog_test.cpp
//
// The file conflict dialogs on the headless display: identical files, a rename to a name in
// use refused, read-only targets overwritten at once or after the confirmation, and the
// dialog as the display draws it.
#include "explorer/file_conflict_dialog.h"

#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Runs the file conflict dialog on pairs of small pictures and checks what it shows, what it
// decides and what it does to a read-only target. Each test writes the fixture's source and
// target, then Run hands both paths to the dialog and opens it modally, with the test's steps
// queued beforehand to act as the user. The outcome is read afterwards from the dialog's members,
// the recorded message boxes and the target's attributes. No copy is carried out here, so whatever
// changes on disk during a run is the dialog's own doing.
void FileConflictDialogWritePicture(const std::string& path, COLORREF color)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 60, 40, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, color);
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

void SetModified(const std::string& path, time_t when)
{
    // Sets the access time and the modified time to the same second. It has to follow the writing
    // of the file, which would stamp it with the current time.
    utimbuf times { when, when };
    utime(path.c_str(), &times);
}

class FileConflictTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        // Responders and recorded boxes outlive a single test. Leftovers would answer the wrong
        // dialog or spoil the counts of boxes shown.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        // The same file name in two folders is what makes the collision.
        source = HomePath("from/photo.png");
        target = HomePath("to/photo.png");
    }
    INT_PTR Run(CFileConflictDlg& dialog, const std::function<void(HWND)>& steps)
    {
        dialog.m_source = source.c_str();
        dialog.m_target = target.c_str();
        // Queued before DoModal, which does not return until the dialog is closed. The steps must
        // therefore end with a click that closes it. The dialog is the caller's, so members can be
        // set before the run and read after it.
        automation::PushDialogResponder(steps);
        return dialog.DoModal();
    }
    static std::string Text(HWND dialog, int id)
    {
        return automation::WindowText(::GetDlgItem(dialog, id));
    }
    std::string source, target;
};

} // namespace

// Both files get the same modified time, so neither can be the newer one and the label hangs on
// the contents alone. Equal pixels give "Identical" on both sides; different ones leave both
// labels empty.
TEST_F(FileConflictTest, SameFilesAreIdenticalAndDifferentContentsAreNeither)
{
    struct Case {
        const char* what;
        COLORREF targetColor;
        const char* label;
    };
    for (const Case& c : { Case { "same", RGB(10, 20, 30), "Identical" },
             Case { "other pixels", RGB(30, 20, 10), "" } }) {
        SCOPED_TRACE(c.what);
        FileConflictDialogWritePicture(source, RGB(10, 20, 30));
        FileConflictDialogWritePicture(target, c.targetColor);
        SetModified(source, 1700000000);
        SetModified(target, 1700000000);
        CFileConflictDlg dialog(nullptr);
        std::string sourceLabel, targetLabel, properties;
        Run(dialog, [&](HWND hwnd) {
            sourceLabel = Text(hwnd, IDC_CONFLICT_SOURCE_NEWER);
            targetLabel = Text(hwnd, IDC_CONFLICT_TARGET_NEWER);
            properties = Text(hwnd, IDC_CONFLICT_SOURCE_PROPERTIES);
            automation::Click(::GetDlgItem(hwnd, IDC_CONFLICT_SKIP));
        });
        EXPECT_EQ(sourceLabel, c.label);
        EXPECT_EQ(targetLabel, c.label);
        // rfind with position 0 matches at the start only, so this tests for a prefix; 60 x 40 is
        // the size the helper gives its pictures.
        EXPECT_EQ(properties.rfind("60 x 40 ", 0), 0u) << properties;
        EXPECT_EQ(dialog.m_answer, kCollisionSkip);
        EXPECT_FALSE(dialog.m_all);
    }
}

TEST_F(FileConflictTest, RenameToANameInUseIsRefusedAndTheDialogStays)
{
    FileConflictDialogWritePicture(source, RGB(200, 0, 0));
    FileConflictDialogWritePicture(target, RGB(0, 0, 200));
    // The content need not be a picture, because only the name has to be in use.
    WriteFileBytes(HomePath("to/taken.png"), "x");
    CFileConflictDlg dialog(nullptr);
    const INT_PTR result = Run(dialog, [&](HWND hwnd) {
        HWND edit = ::GetDlgItem(hwnd, IDC_CONFLICT_RENAME_EDIT);
        // The answer is queued before the click, since the refusal comes up as a modal message
        // box.
        automation::PushMessageBoxAnswer(IDOK);
        automation::SetText(edit, "taken.png");
        automation::Click(::GetDlgItem(hwnd, IDC_CONFLICT_RENAME));
        MSG m;
        // Clicks are posted, not carried out at once. Running the queue here lets the first rename
        // be refused while the edit box still says "taken.png"; without it both clicks would find
        // the second name.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        automation::SetText(edit, "photo (2).png");
        // This click is left to the dialog's own modal loop, which handles it once the steps have
        // returned.
        automation::Click(::GetDlgItem(hwnd, IDC_CONFLICT_RENAME));
    });
    EXPECT_EQ(result, IDOK);
    const auto shown = automation::ShownMessageBoxes();
    // One box for two attempts: the second name was accepted without a question.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
        "Cannot rename file '" + HomePath("to/taken.png")
            + "'.\nFile already exists. Please, specify a different file name.");
    EXPECT_EQ(dialog.m_answer, kCollisionRename);
    // The bare name typed in is joined to the target's folder, not the source's.
    EXPECT_EQ(std::string(dialog.m_newPath), HomePath("to/photo (2).png"));
}

TEST_F(FileConflictTest, ReadOnlyTargetsAreOverwrittenAtOnceOrAfterTheConfirmation)
{
    FileConflictDialogWritePicture(source, RGB(200, 0, 0));
    // Overwrite All with "all read-only" settled already: no question, the attribute goes.
    FileConflictDialogWritePicture(target, RGB(0, 0, 200));
    // With the write bits gone the file counts as read-only, which FILE_ATTRIBUTE_READONLY
    // reports.
    chmod(target.c_str(), 0444);
    CFileConflictDlg first(nullptr);
    first.m_overwriteAllReadOnly = TRUE;
    EXPECT_EQ(
        Run(first,
            [&](HWND hwnd) { automation::Click(::GetDlgItem(hwnd, IDC_CONFLICT_OVERWRITE_ALL)); }),
        IDOK);
    EXPECT_EQ(first.m_answer, kCollisionOverwrite);
    EXPECT_TRUE(first.m_all);
    // The dialog itself lifts the attribute, so that a later overwrite does not stumble over it.
    EXPECT_FALSE(GetFileAttributes(target.c_str()) & FILE_ATTRIBUTE_READONLY);

    // Otherwise the confirmation asks; Skip All skips and settles later read-only targets.
    chmod(target.c_str(), 0444);
    // A new dialog, on which the earlier "overwrite all read-only" choice has not been set.
    CFileConflictDlg second(nullptr);
    std::string question;
    EXPECT_EQ(Run(second,
                  [&](HWND hwnd) {
                      // The confirmation comes up from inside the conflict dialog.
                      automation::PushDialogResponder([&](HWND confirm) {
                          question
                              = automation::WindowText(::GetDlgItem(confirm, IDC_CONFIRM_TEXT));
                          automation::Click(::GetDlgItem(confirm, IDC_CONFLICT_SKIP_ALL));
                      });
                      // The responder for the confirmation is already queued at this point, so it
                      // is there when this click brings the second dialog up.
                      automation::Click(::GetDlgItem(hwnd, IDC_CONFLICT_OVERWRITE));
                  }),
        IDOK);
    EXPECT_EQ(question, "File '" + target + "' is read only.\nWould you like to overwrite?");
    // Overwrite was clicked, but declining the confirmation turns the answer into a skip, and the
    // target keeps its attribute.
    EXPECT_EQ(second.m_answer, kCollisionSkip);
    EXPECT_TRUE(second.m_skipAllReadOnly);
    EXPECT_TRUE(GetFileAttributes(target.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileConflictTest, DialogLooksAsKept)
{
    FileConflictDialogWritePicture(source, RGB(220, 60, 40));
    FileConflictDialogWritePicture(target, RGB(40, 90, 200));
    SetModified(source, 1700000000);
    // Ten million seconds, some 115 days, before the source, so only the source may be labelled
    // newer.
    SetModified(target, 1690000000);
    CFileConflictDlg dialog(nullptr);
    const std::string shot = HomePath("file_conflict.png");
    bool saved = false;
    std::string sourceNewer, targetNewer;
    Run(dialog, [&](HWND hwnd) {
        // Both labels are read into variables outside the steps, because the dialog's controls are
        // gone by the time they are checked.
        sourceNewer = Text(hwnd, IDC_CONFLICT_SOURCE_NEWER);
        targetNewer = Text(hwnd, IDC_CONFLICT_TARGET_NEWER);
        // The folders differ from run to run: shown here by fixed names.
        ::SetDlgItemText(hwnd, IDC_CONFLICT_FROM, "/home/photos/from");
        ::SetDlgItemText(hwnd, IDC_CONFLICT_TO, "/home/photos/to");
        ::SetDlgItemText(hwnd, IDC_CONFLICT_SOURCE_SIZE, "1,234 bytes 11/14/2023 10:13 PM");
        ::SetDlgItemText(hwnd, IDC_CONFLICT_TARGET_SIZE, "1,234 bytes 7/22/2023 4:26 AM");
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        ::UpdateWindow(hwnd);
        // The repaint just above is carried out at once, so the saved picture already shows the
        // fixed texts.
        saved = automation::SaveWindowPng(hwnd, shot);
        automation::Click(::GetDlgItem(hwnd, IDCANCEL));
    });
    EXPECT_EQ(sourceNewer, "Newer"); // the source was written later
    EXPECT_EQ(targetNewer, "");
    // Without a saved picture there is nothing to compare, so the test ends here.
    ASSERT_TRUE(saved);
    explorer_test::ExpectPictureAsKept(
        shot, "file_conflict.png", "GLIMMORA_KEEP_CONFLICT_PNG", 0.01);
}
