// tests/mosaic/dialog_commands_test.cpp
//
// The shared dialogs reached as a person reaches them from a thumbnail window: Help >
// "Check for Update...", File > Shell > "Customize..." and Help > "Help Topic" chosen
// through the keyboard from the window's menu bar.
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/shared_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

// Drives one folder window through a table of menu paths. For each, a queued responder stands in
// for the user: it records the dialog's caption and cancels it, and the test then compares the
// caption with the table. The help command comes last because it is answered through a message box
// instead of a dialog.
TEST(DialogCommands, TheGridWindowsMenusReachTheSharedDialogsAndTheHelp)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Dialogs");
    MakePhotoFolder(folder, 2);
    // This test never creates the folder named here, and the missing-help message expected at the
    // end depends on that. It is set before the window starts.
    WriteSettingString("General", "HelpFolder", HomePath("no-help").c_str());
    // The check itself is not made: the dialog is only opened and closed.
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    // Frames()[0] below is read only once exactly one frame exists.
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];

    // Each path lists the item texts from the menu bar down to the command; title is the exact
    // caption the opened dialog must have.
    struct Case {
        std::vector<std::string> path;
        const char* title;
    } cases[] = {
        { { "Help", "Check for Update..." }, "Check for update" },
        { { "File", "Shell", "Customize..." }, "Customize shell commands" },
    };
    for (const Case& c : cases) {
        // The responder captures these three by reference and they last for one pass only, so the
        // pass has to wait for answered before it ends.
        std::mutex lock;
        std::string title;
        std::atomic<bool> answered { false };
        // Queued before the command is chosen, so that it is already in place when the dialog
        // opens.
        automation::PushDialogResponder([&](HWND dialog) {
            {
                std::lock_guard<std::mutex> guard(lock);
                title = automation::WindowText(dialog);
            }
            ::EndDialog(dialog, IDCANCEL);
            // Set last, after the caption is stored, so a wait that sees true also finds the title
            // complete.
            answered = true;
        });
        ASSERT_TRUE(automation::ChooseMenuPath(frame, c.path)) << c.title;
        ASSERT_TRUE(app.PumpUntil([&] { return answered.load(); })) << c.title;
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(title, c.title);
    }

    // The help that is not installed is told, not passed over.
    automation::ClearShownMessageBoxes();
    // The answer is queued ahead of the command, and the list was cleared just before, so entry 0
    // below is the help message.
    automation::PushMessageBoxAnswer(IDOK);
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "Help", "Help Topic" }));
    ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    EXPECT_NE(
        automation::ShownMessageBoxes()[0].text.find("help is not installed"), std::string::npos);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(DialogCommands, AnAlbumAddsAFolderThroughAddFilesAndAsksBeforeChangingPaths)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    const std::string photos = HomePath("Scan");
    MakePhotoFolder(photos, 3);
    const std::string album = HomePath("Albums/Scan.kda");
    // The album file's parent folder has to exist before the empty album is created in it.
    std::filesystem::create_directories(HomePath("Albums"));
    ASSERT_TRUE(MakeEmptyAlbum(album));
    MasterOnTestThread app;
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];

    // An empty folder is refused with its message; then the photo folder is scanned.
    std::atomic<bool> answered { false };
    std::atomic<bool> refused { false };
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK); // "Please specify the start folder!"
    automation::PushMessageBoxAnswer(IDOK); // "Operation complete."
    // One responder presses OK twice in the same dialog, first with an empty folder and then with
    // the real one. SendMessage returns only after the press is handled, so the steps run strictly
    // in order.
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_SCAN_FOLDER), "");
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        // Still being visible after the first OK shows that the empty folder did not close the
        // dialog.
        refused = ::IsWindowVisible(dialog) != FALSE;
        automation::SetText(::GetDlgItem(dialog, IDC_SCAN_FOLDER), photos);
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        answered = true;
    });
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "File", "Add Files..." }));
    // Two boxes mean both presses got their message: the refusal, then the completion with its
    // count of 3, matching the 3 photos made above.
    ASSERT_TRUE(app.PumpUntil([&] { return automation::ShownMessageBoxes().size() == 2; }));
    EXPECT_TRUE(refused.load());
    const auto boxes = automation::ShownMessageBoxes();
    EXPECT_EQ(boxes[0].text, "Please specify the start folder!");
    EXPECT_EQ(boxes[1].text, "Operation complete.\n\n3 files added to the album.");
    EXPECT_TRUE(
        app.PumpUntil([&] { return SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 3; }));
    // The folder went into the history.
    EXPECT_NE(
        std::string(ReadSettingString("AlbumMan", "ScanPath", "")).find(photos), std::string::npos);

    // Change Image Path asks first; Cancel changes nothing.
    std::mutex lock;
    std::string title;
    // The Add Files responder sets this same flag; a leftover true would end the next wait before
    // the new caption is stored.
    answered = false;
    automation::PushDialogResponder([&](HWND dialog) {
        {
            std::lock_guard<std::mutex> guard(lock);
            title = automation::WindowText(dialog);
        }
        ::EndDialog(dialog, IDCANCEL);
        answered = true;
    });
    ASSERT_TRUE(automation::ChooseMenuPath(frame, { "File", "Change Image Path..." }));
    ASSERT_TRUE(app.PumpUntil([&] { return answered.load(); }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(title, "Change path to images");
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
