// tests/batch/batch_result_test.cpp
//
// What the completion box of a run tells a person: a run into a folder that refuses every file
// says that nothing was written and why, and the log says it for each file; "View log..."
// opens the log with the desktop's program for text files, or says there is none and where
// the log is.
#include "batch/builtin_functions.h"
#include "core/settings.h"
#include "mosaic/mosaic_batch.h"
#include "platform/win32/user/automation.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/batch/batch_test_util.h"
#include "tests/batch/batch_wizard_support.h"
#include "tests/support/fake_browser.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace glimmora::test;
using namespace batch_wizard;
namespace fs = std::filesystem;

namespace {

bool Says(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The Convert command over the folder's photos into target, its pages walked to Finish.
void ConvertInto(HWND frame, const std::string& target, const std::shared_ptr<WizardLook>& look)
{
    automation::PushDialogResponder([target, look](HWND sheet) {
        AnswerRunDialogs(look);
        WalkToFinish(sheet, [&](HWND page) {
            if (HWND folder = Control(page, IDC_DEST_FOLDER))
                automation::SetText(folder, target);
        });
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_CONVERT, 0);
}

class BatchResultTest : public BatchWindowTest {
protected:
    void SetUp() override
    {
        BatchWindowTest::SetUp();
        WriteSettingDword("General", "LogToFile", 1);
        WriteSettingString("General", "LogFileName", HomePath("run.log").c_str());
    }
};

// Two photos converted in their folder's window, and "View log..." clicked in the completion
// box as a person clicks it; the message boxes it showed, and the log the box named.
std::vector<std::string> ClickViewLog(std::string* log)
{
    ImageFiles imageFiles;
    const std::string photos = HomePath("Photos");
    MakeLargePhotos(photos, 2, 32, 24);
    fs::create_directories(photos + "/out");
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, photos, 2);
    EXPECT_NE(frame, nullptr);
    std::vector<std::string> boxes;
    automation::PushDialogResponder([&](HWND sheet) {
        automation::PushDialogResponder([](HWND) {}); // the progress
        automation::PushDialogResponder([&](HWND result) {
            *log = automation::WindowText(GetDlgItem(result, IDC_RESULT_LOG));
            automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
                boxes.push_back(box.text);
                return IDOK;
            });
            ClickAndRun(GetDlgItem(result, IDC_RESULT_VIEW_LOG));
            automation::ClearMessageBoxResponders();
            ClickAndRun(GetDlgItem(result, IDOK));
        });
        WalkToFinish(sheet, [&](HWND page) {
            if (HWND folder = Control(page, IDC_DEST_FOLDER))
                automation::SetText(folder, photos + "/out");
        });
    });
    if (frame)
        SendMessage(frame, WM_COMMAND, IDM_BATCH_CONVERT, 0);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    return boxes;
}

} // namespace

// Three photos converted into a folder of a read-only mount: nothing is written, the box says
// so and names the folder, and the log gives each file's reason.
TEST_F(BatchResultTest, AReadOnlyDestinationIsNamedAndNothingCountsAsWritten)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("ReadOnly");
    MakeLargePhotos(folder, 3, 64, 48);
    fs::create_directories(target);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    auto look = std::make_shared<WizardLook>();
    {
        batch_test::RefusingDestination readOnly(target, false);
        ConvertInto(frame, target, look);
    }
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(look->resultErrors, "3");
    EXPECT_TRUE(Says(look->resultMessage, "no file was written")) << look->resultMessage;
    EXPECT_TRUE(Says(look->resultMessage, "cannot be written: " + target)) << look->resultMessage;
    EXPECT_TRUE(FilesIn(target).empty());
    const std::string log = ReadFileBytes(HomePath("run.log"));
    size_t reasons = 0;
    for (size_t at = log.find(" - error. "); at != std::string::npos;
         at = log.find(" - error. ", at + 1))
        ++reasons;
    EXPECT_EQ(reasons, 3u) << log;

    // The same run into a folder that takes the files: no word of a refused destination.
    const std::string good = HomePath("Good");
    fs::create_directories(good);
    look = std::make_shared<WizardLook>();
    ConvertInto(frame, good, look);
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(look->resultMessage, "Completed successfully.");
    EXPECT_EQ(FilesIn(good).size(), 3u);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// With a program for text files the log is handed to it, and nothing more is said.
TEST_F(BatchResultTest, ViewLogOpensTheLogWithTheDesktopsTextViewer)
{
    FakeBrowser viewer;
    std::string log;
    const std::vector<std::string> boxes = ClickViewLog(&log);
    EXPECT_EQ(log, HomePath("run.log"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(viewer.OpenedPage(), log);
}

// Without one, "View log..." says so and where the log is.
TEST_F(BatchResultTest, ViewLogWithoutATextViewerSaysWhereTheLogIs)
{
    FakeBrowser none(false);
    std::string log;
    const std::vector<std::string> boxes = ClickViewLog(&log);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Says(boxes[0], "No program to show the log")) << boxes[0];
    EXPECT_TRUE(Says(boxes[0], HomePath("run.log"))) << boxes[0];
}
