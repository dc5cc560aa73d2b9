// tests/batch/batch_wizard_support.h
//
// What the tests of the batch wizard share, as a person drives it from a thumbnail window:
// folders of photos and the window over them, the wizard's pages and controls, the scenario
// trees of the editor and its dialogs, the run's result dialog, and scenarios stored as a
// person would have saved them.
#pragma once

#include "batch/builtin_functions.h"
#include "batch/scenario.h"
#include "imagefile/image_file_services.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace batch_wizard {

namespace automation = glimmora::automation;
using glimmora::test::MasterOnTestThread;

constexpr DWORD kWindowGuardMs = 90000;

// The image-file layer as the main library's start installs it.
struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

// The grid: the view of the frame's first pane (splitters hold it under the same id).
HWND FirstPane(HWND frame);
int Rows(HWND grid);
// Opens the folder's thumbnail window and waits until it shows rows items.
HWND OpenFolderWindow(MasterOnTestThread& app, const std::string& folder, int rows);
// Photos of width x height in solid colours, "photo NNN.jpg".
void MakeLargePhotos(const std::string& folder, int count, int width = 480, int height = 360);
void SelectRowsFrom(HWND grid, int first, int count);

// Clicks inside a responder, on the dialog's thread, and runs what the click queued there.
void ClickAndRun(HWND button);
HWND CurrentPage(HWND sheet);
HWND Control(HWND under, int id);
// Walks a wizard with Next, letting act look at each page, and ends with Finish.
void WalkToFinish(HWND sheet, const std::function<void(HWND page)>& act);

// --- Trees -----------------------------------------------------------------------------------
std::string TreeText(HWND tree, HTREEITEM item);
// The first item of that text, depth first (null without one).
HTREEITEM FindTreeItem(HWND tree, const std::string& text);
// Every item's text, depth first, indented two blanks a level.
std::vector<std::string> TreeOutline(HWND tree);
void SelectTreeItem(HWND tree, HTREEITEM item);
// The tip a dialog's tool-tip window gives the control; "(no tip)" without one.
std::string TipOf(HWND dialog, int id);

// --- The scenario editor ----------------------------------------------------------------------
// Adds the step named name through Add and the available functions dialog (its first item of
// that name, which is under "For every image" for the steps offered there).
void AddStep(HWND editor, const std::string& name);
// Selects the editor's step item of that name.
void SelectStep(HWND editor, const std::string& name);
// The Save scenario dialog: a new scenario item named name, saved.
void SaveAsNewScenario(const std::string& name);

// --- The run ---------------------------------------------------------------------------------
// What the wizard showed on its way, read on the wizard's thread.
struct WizardLook {
    std::vector<std::string> captions;
    std::string resultProcessed, resultErrors, resultMessage;
    std::vector<std::string> messages;
    std::atomic<bool> done { false };
};
// The progress dialog is left to the run; the result dialog is read and closed.
void AnswerRunDialogs(const std::shared_ptr<WizardLook>& look);

struct ImageFacts {
    int format = 0;
    long width = 0, height = 0;
};
ImageFacts Facts(const std::string& path);
std::map<std::string, std::string> FileBytes(const std::string& folder);

// --- Stored scenarios ------------------------------------------------------------------------
// A stored scenario made of steps with their settings (General first), as a person would have
// saved it.
void StoreScenario(const char* name, const std::vector<IScenarioFunction*>& steps);
template <class T> T* MakeStep(DWORD id)
{
    IScenarioFunction* f = nullptr;
    EXPECT_EQ(CreateScenarioFunction(&f, id), S_OK);
    return static_cast<T*>(f);
}

// The fixture of the window tests: the batch commands installed, no responder left over.
class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // With GLIMMORA_KEEP_BATCH_PNG naming a folder, the window is saved there as it shows.
    static void Shot(HWND window, const std::string& name);
};

} // namespace batch_wizard
