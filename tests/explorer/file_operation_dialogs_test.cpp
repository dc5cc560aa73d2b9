// tests/explorer/file_operation_dialogs_test.cpp
//
// A file copy with its windows: the progress dialog while the worker waits for the user, the
// conflict dialog on the worker's thread deciding a collision, and the read-only confirmation
// before a read-only target is replaced.
#include "explorer/file_operation_dialogs.h"

#include "core/options.h"
#include "core/start_entry.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

class FileOperationDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        g_OnCollision = kCollisionAsk;
        std::filesystem::create_directories(HomePath("src"));
        std::filesystem::create_directories(HomePath("dst"));
        source = HomePath("src/photo.jpg");
        target = HomePath("dst/photo.jpg");
        WriteFileBytes(source, "new picture");
        WriteFileBytes(target, "old picture");
    }
    // Answers the dialogs as they come, whichever thread shows them: the progress dialog is
    // left to the worker, the others get the button their title names.
    void AnswerDialogs(const std::vector<std::pair<std::string, int>>& answers)
    {
        for (size_t i = 0; i < answers.size() + 1; ++i)
            automation::PushDialogResponder([this, answers](HWND dialog) {
                const std::string title = automation::WindowText(dialog);
                std::lock_guard<std::mutex> guard(lock);
                shown.push_back(title);
                for (const auto& [wanted, button] : answers)
                    if (title == wanted) {
                        automation::Click(::GetDlgItem(dialog, button));
                        return;
                    }
            });
    }
    int Copy()
    {
        CStringArray files;
        files.Add(source.c_str());
        CFileOperationDialogs dialogs;
        dialogs.SetCopy(TRUE);
        CFileOperation operation(
            nullptr, kFileOpCopy, files, HomePath("dst").c_str(), nullptr, 0, &dialogs);
        return operation.Run();
    }

    std::string source, target;
    std::mutex lock;
    std::vector<std::string> shown;
};

} // namespace

TEST_F(FileOperationDialogsTest, SkipInTheConflictDialogKeepsTheTarget)
{
    AnswerDialogs({ { "File already exists", IDC_CONFLICT_SKIP } });
    Copy();
    EXPECT_EQ(ReadFileBytes(target), "old picture");
    EXPECT_EQ(ReadFileBytes(source), "new picture");
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "File already exists"), shown.end());
}

TEST_F(FileOperationDialogsTest, OverwritingAReadOnlyTargetIsConfirmedFirst)
{
    chmod(target.c_str(), 0444);
    AnswerDialogs({ { "File already exists", IDC_CONFLICT_OVERWRITE }, { "Confirm", IDOK } });
    EXPECT_EQ(Copy(), 1);
    EXPECT_EQ(ReadFileBytes(target), "new picture");
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Confirm"), shown.end());
}
