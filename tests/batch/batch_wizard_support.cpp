// tests/batch/batch_wizard_support.cpp
//
// The shared helpers of the batch wizard's window tests.
#include "tests/batch/batch_wizard_support.h"

#include "batch/batch_commands.h"
#include "batch/batch_services.h"
#include "batch/scenario_store.h"
#include "core/dialogs/check_tree.h"
#include "imagewindow/parameter_dialog.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_file.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/support/control_tips.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace batch_wizard {

namespace fs = std::filesystem;
using namespace glimmora::test;

namespace {

// Six colours taken in turn, so neighbouring photos differ and photo 7 has the colour of photo 1
// (7 % 6 = 1). The index has to be 0 or more.
COLORREF PhotoColour(int i)
{
    static const COLORREF kColours[] = { RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200),
        RGB(230, 190, 40), RGB(150, 60, 170), RGB(40, 170, 170) };
    return kColours[i % 6];
}

// The main library installs the image functions' dialogs when it is loaded, as it links the
// image window whole; this program takes from the image window's archive only what it names,
// so it installs them itself.
const bool functionDialogsInstalled = (InstallImageFunctionDialogs(), true);

} // namespace

// Goes down from the frame through each window that carries the first pane's id until one holds no
// further such window; that innermost one is the grid. Null when the frame has no first pane yet.
HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

// Once a wizard is cancelled its owner takes input again, and a close posted to the window
// meanwhile may be among what runs here: the window goes and posts its thread's WM_QUIT,
// which DispatchQueued puts back for the thread's own loop.
void ClickAndRun(HWND button)
{
    // A failed assertion leaves only this function: the caller goes on with its next step, so one
    // missing button may be followed by further failures.
    ASSERT_TRUE(automation::Click(button)) << automation::WindowText(button);
    glimmora::test::DispatchQueued();
}

int Rows(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
}

HWND OpenFolderWindow(MasterOnTestThread& app, const std::string& folder, int rows)
{
    // The new window is known by the frame count going up by one, so no other frame may open or
    // close during the wait.
    const size_t before = app.Frames().size();
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    // The pane is looked up again at each poll rather than once, as the frame can be listed before
    // its panes are there. Each of the two waits has its own time limit, and null tells the caller
    // that one ran out.
    if (!app.PumpUntil([&] { return Rows(FirstPane(frame)) == rows; }, kWindowGuardMs))
        return nullptr;
    return frame;
}

void MakeLargePhotos(const std::string& folder, int count, int width, int height)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, PhotoColour(i));
        char name[64];
        // Numbers start at 000, so with names sorted upwards row 2 of the grid is "photo 002.jpg";
        // the tests count on this when they work out which files a selection yields.
        std::snprintf(name, sizeof name, "/photo %03d.jpg", i);
        ASSERT_EQ(KitSaveFile((folder + name).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// Adds rows to the selection and clears none: first 2 and count 6 select rows 2 to 7, and rows
// selected earlier stay so.
void SelectRowsFrom(HWND grid, int first, int count)
{
    for (int row = first; row < first + count; ++row) {
        LVITEM item {};
        // The mask limits the change to the selected bit; the row's other states, such as focus,
        // are left alone.
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendMessage(
            grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

// The answer holds only until the sheet turns its page, so ask again after each Next or Finish.
HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Null when the control is not there, which the tests use to tell which page of a wizard they are
// on.
HWND Control(HWND under, int id)
{
    return automation::FindWindowByControlId(under, id);
}

void WalkToFinish(HWND sheet, const std::function<void(HWND page)>& act)
{
    for (int guard = 0; guard < 20; ++guard) {
        HWND page = CurrentPage(sheet);
        // act runs before the buttons are looked at, because a choice it makes on the page can
        // swap Next for Finish. A page that refuses Next stays current, so act may see the same
        // page again; the limit of 20 rounds ends such a walk.
        act(page);
        HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
        if (automation::IsVisible(finish) && automation::IsEnabled(finish)) {
            ClickAndRun(finish);
            return;
        }
        ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
    }
    ADD_FAILURE() << "the wizard never offered Finish";
}

// ---- Trees ------------------------------------------------------------------------------------

std::string TreeText(HWND tree, HTREEITEM item)
{
    // Zeroed first, so an item that cannot be read gives an empty text.
    char text[512] = {};
    TVITEM tv {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

HTREEITEM FindTreeItem(HWND tree, const std::string& text)
{
    HTREEITEM found = nullptr;
    ForEachTreeItem(tree, [&](HTREEITEM item, int) {
        // The walk cannot be stopped early; the check on found keeps the first match when later
        // items have the same text.
        if (!found && TreeText(tree, item) == text)
            found = item;
    });
    return found;
}

std::vector<std::string> TreeOutline(HWND tree)
{
    std::vector<std::string> lines;
    ForEachTreeItem(tree, [&](HTREEITEM item, int depth) {
        lines.push_back(std::string(static_cast<size_t>(2 * depth), ' ') + TreeText(tree, item));
    });
    return lines;
}

void SelectTreeItem(HWND tree, HTREEITEM item)
{
    // A null item would clear the tree's selection instead of setting it, so a name that was not
    // found fails here.
    ASSERT_NE(item, nullptr);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    glimmora::test::DispatchQueued();
}

std::string TipOf(HWND dialog, int id)
{
    // Qualified in full, as this function's own name hides the helper of the same name that the
    // using directive brings in.
    return glimmora::test::TipOf(dialog, GetDlgItem(dialog, id));
}

// ---- The scenario editor ------------------------------------------------------------------------

void AddStep(HWND editor, const std::string& name)
{
    // The answer is queued before the click, since that click opens the dialog which takes it.
    automation::PushDialogResponder([name](HWND dialog) {
        HWND tree = GetDlgItem(dialog, IDC_FUNCTIONS_TREE);
        SelectTreeItem(tree, FindTreeItem(tree, name));
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    ClickAndRun(GetDlgItem(editor, IDC_EDITOR_ADD));
}

void SelectStep(HWND editor, const std::string& name)
{
    HWND tree = GetDlgItem(editor, IDC_EDITOR_TREE);
    SelectTreeItem(tree, FindTreeItem(tree, name));
}

void SaveAsNewScenario(const std::string& name)
{
    // Only queues the answer: the dialog comes later, when the caller's own click opens it. The
    // name is therefore captured by value.
    automation::PushDialogResponder([name](HWND dialog) {
        ClickAndRun(GetDlgItem(dialog, IDC_SAVE_NEW_SCENARIO));
        HWND tree = GetDlgItem(dialog, IDC_SAVE_TREE);
        // A tree has an edit control only while a label is being edited, so this also checks that
        // the new item went straight into naming.
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0));
        ASSERT_NE(edit, nullptr) << "the new scenario is not being named";
        automation::SetText(edit, name);
        // Enter ends the naming; the dialog stays for Save.
        automation::PressKeys(dialog, 0, VK_RETURN);
        glimmora::test::DispatchQueued();
        // Enter must end the label edit without also pressing the dialog's default button, which
        // would have closed it.
        ASSERT_TRUE(IsWindow(dialog));
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
}

// ---- The run ------------------------------------------------------------------------------------

void AnswerRunDialogs(const std::shared_ptr<WizardLook>& look)
{
    // Queued in the order the dialogs appear, progress before result. Both answers share ownership
    // of look, as they run after this function has returned.
    automation::PushDialogResponder(
        [look](HWND progress) { look->captions.push_back(automation::WindowText(progress)); });
    automation::PushDialogResponder([look](HWND result) {
        look->captions.push_back(automation::WindowText(result));
        look->resultProcessed = automation::WindowText(GetDlgItem(result, IDC_RESULT_PROCESSED));
        look->resultErrors = automation::WindowText(GetDlgItem(result, IDC_RESULT_ERRORS));
        look->resultMessage = automation::WindowText(GetDlgItem(result, IDC_RESULT_MESSAGE));
        ClickAndRun(GetDlgItem(result, IDOK));
        // Set last, so whoever sees done finds the texts already filled in. It stays false if the
        // result dialog never comes.
        look->done = true;
    });
}

ImageFacts Facts(const std::string& path)
{
    // A file that cannot be read leaves format, width and height at 0.
    KitFileInfo info {};
    ImageFacts facts;
    if (KitFileInformation(path.c_str(), &info, nullptr) == KIT_SUCCESS)
        facts = ImageFacts { info.Format, info.Width, info.Height };
    return facts;
}

// Keyed by bare file name, so the contents of two folders, or of one folder at two times, can be
// compared with ==.
std::map<std::string, std::string> FileBytes(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const std::string& name : FilesIn(folder))
        out[name] = ReadFileBytes(folder + "/" + name);
    return out;
}

void StoreScenario(const char* name, const std::vector<IScenarioFunction*>& steps)
{
    CScenario s;
    s.SetName(name);
    IScenarioFunction* general = nullptr;
    ASSERT_EQ(CreateScenarioFunction(&general, kFuncGeneral), S_OK);
    // General goes in first, and the steps keep the order given, which is the order in which the
    // wizard shows their pages.
    s.AddToEveryImage(general);
    for (IScenarioFunction* f : steps)
        s.AddToEveryImage(f);
    SaveScenario(name, "Default", &s, nullptr);
}

void BatchWindowTest::SetUp()
{
    automation::ClearDialogResponders();
    automation::ClearMessageBoxResponders();
    InstallBatchCommands();
    LoadBatchSettings();
    RegisterMosaicWindowKinds();
}

void BatchWindowTest::TearDown()
{
    // Clearing returns how many answers were still waiting; anything but 0 means a dialog did not
    // open. Message box answers left over are dropped without a failure.
    EXPECT_EQ(automation::ClearDialogResponders(), 0u) << "a dialog the test expected never came";
    automation::ClearMessageBoxResponders();
    SetMosaicBatchHooks(nullptr);
}

void BatchWindowTest::Shot(HWND window, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_BATCH_PNG");
    // Leaves before the queue is run, so a test must not rely on Shot to deliver its pending
    // messages.
    if (!keep)
        return;
    glimmora::test::DispatchQueued();
    UpdateWindow(window);
    automation::SaveWindowPng(window, std::string(keep) + "/batch-" + name + ".png");
}

} // namespace batch_wizard
