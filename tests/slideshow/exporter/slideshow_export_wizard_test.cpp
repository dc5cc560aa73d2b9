// tests/slideshow/exporter/slideshow_export_wizard_test.cpp
//
// The Slideshow Creator as a person reaches it: "Slideshow Creator..." of a folder window's
// Batch Scenarios menu opens the wizard, its pages are filled in, Finish makes the show, and
// the real player plays what was made: a package with the pictures inside, a CD folder with
// the pictures in a subfolder and the player copied beside them, a package of links to the
// pictures where they are, and a self-running program; and a show whose transition, checked
// on the Transitions page, is one installed on the machine (the tests' frei0r wipe).
#include "batch/batch_commands.h"
#include "batch/batch_services.h"
#include "core/dialogs/check_tree.h"
#include "core/frame/base_frame.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "slideshow/exporter/slideshow_creator_function.h"
#include "slideshow/exporter/slideshow_export.h"
#include "tests/core/master_test_support.h"
#include "tests/support/build_folders.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern char** environ;

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr DWORD kWindowGuardMs = 90000;
constexpr int kPhotos = 3;

struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

int Rows(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
}

void ClickAndRun(HWND button)
{
    ASSERT_TRUE(automation::Click(button)) << automation::WindowText(button);
    glimmora::test::DispatchQueued();
}

bool Checked(HWND button)
{
    return SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetCheck(HWND button, bool on)
{
    if (Checked(button) != on)
        ClickAndRun(button);
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND Control(HWND under, int id)
{
    return automation::FindWindowByControlId(under, id);
}

// Photos of different sizes, "boat N.jpg" (a space: names are kept as they are).
void MakePhotos(const std::string& folder)
{
    CreateDirectory(folder.c_str(), nullptr);
    for (int i = 0; i < kPhotos; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 64 + 16 * i, 48, 24,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(60 * i, 120, 200 - 60 * i));
        const std::string path = folder + "/boat " + std::to_string(i) + ".jpg";
        ASSERT_EQ(
            KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

struct ChildRun {
    int code = -1; // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Runs program with args on no display, its output in files of the test's home.
ChildRun RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    const std::string outPath = HomePath("player.out");
    const std::string errPath = HomePath("player.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("GLIMMORA_DISPLAY=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("GLIMMORA_DISPLAY=headless");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words { program };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid)
            run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// What the wizard showed on its way, read on the wizard's thread.
struct WizardLook {
    std::vector<std::string> captions;
    std::string resultProcessed, resultErrors, resultMessage;
    std::vector<std::string> cutOff; // controls that reach past their page
    int shownPages = 0; // of the title, files and slides pages, those seen showing
    std::atomic<bool> done { false };
};

// How the Files page is filled in.
struct FilesChoice {
    int storage = IDC_SHOW_IN_PACKAGE;
    bool program = false;
    bool copyPlayer = false;
    bool autorun = false;
    std::string output;
};

// Saves the wizard as it shows when GLIMMORA_KEEP_SHOW_WIZARD_PNG names a folder.
void Shot(HWND sheet, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_SHOW_WIZARD_PNG");
    if (!keep)
        return;
    glimmora::test::DispatchQueued();
    UpdateWindow(sheet);
    automation::SaveWindowPng(sheet, std::string(keep) + "/show-wizard-" + name + ".png");
}

std::string TreeItemText(HWND tree, HTREEITEM item)
{
    char text[128] = {};
    TVITEM tv {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// What a person does on the Transitions page (its tree of transitions given), if anything.
using TransitionsChoice = std::function<void(HWND tree)>;

// Walks the wizard page by page: every photo on General, the choice on Files, the other
// pages as they come; Finish on the last page, with the progress and result dialogs read.
void WalkTheWizard(const FilesChoice& choice, const std::shared_ptr<WizardLook>& look,
    const std::string& shotPrefix, const TransitionsChoice& transitions = {})
{
    automation::PushDialogResponder([choice, look, shotPrefix, transitions](HWND sheet) {
        for (int guard = 0; guard < 12; ++guard) {
            HWND page = CurrentPage(sheet);
            look->captions.push_back(automation::WindowText(sheet));
            // Every control of the step's dialog lies on the page, none cut off at its edge.
            RECT pageRect {};
            GetWindowRect(page, &pageRect);
            for (HWND dialog = GetWindow(page, GW_CHILD); dialog;
                 dialog = GetWindow(dialog, GW_HWNDNEXT))
                for (HWND control = GetWindow(dialog, GW_CHILD); control;
                     control = GetWindow(control, GW_HWNDNEXT)) {
                    RECT r {};
                    GetWindowRect(control, &r);
                    if (automation::IsVisible(control)
                        && (r.left < pageRect.left || r.right > pageRect.right
                            || r.top < pageRect.top || r.bottom > pageRect.bottom))
                        look->cutOff.push_back(
                            automation::WindowText(sheet) + ": " + automation::WindowText(control));
                }
            // The step's own dialog shows on its page, as a person sees it.
            for (int id : { IDC_SHOW_TITLE, IDC_SHOW_OUTPUT, IDC_SHOW_DELAY })
                if (HWND control = Control(page, id))
                    look->shownPages += automation::IsVisible(control) ? 1 : 0;
            if (HWND all = Control(page, IDC_GENERAL_ALL))
                ClickAndRun(all);
            if (HWND output = Control(page, IDC_SHOW_OUTPUT)) {
                ClickAndRun(Control(page, choice.storage));
                if (choice.storage == IDC_SHOW_IN_PACKAGE)
                    SetCheck(Control(page, IDC_SHOW_CREATE_EXE), choice.program);
                if (choice.storage == IDC_SHOW_IN_SUBFOLDERS)
                    SetCheck(Control(page, IDC_SHOW_COPY_PLAYER), choice.copyPlayer);
                if (automation::IsEnabled(Control(page, IDC_SHOW_AUTORUN)))
                    SetCheck(Control(page, IDC_SHOW_AUTORUN), choice.autorun);
                automation::SetText(output, choice.output);
                // The subfolders are made when the page is left, each after asking.
                if (choice.storage == IDC_SHOW_IN_SUBFOLDERS) {
                    automation::PushMessageBoxAnswer(IDYES);
                    automation::PushMessageBoxAnswer(IDYES);
                }
            }
            if (HWND tree = Control(page, IDC_EFF_TREE); tree && transitions)
                transitions(tree);
            Shot(sheet, shotPrefix + std::to_string(guard));
            HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
            if (automation::IsVisible(finish) && automation::IsEnabled(finish)) {
                automation::PushDialogResponder([look](HWND progress) {
                    look->captions.push_back(automation::WindowText(progress));
                });
                automation::PushDialogResponder([look](HWND result) {
                    look->captions.push_back(automation::WindowText(result));
                    look->resultProcessed
                        = automation::WindowText(GetDlgItem(result, IDC_RESULT_PROCESSED));
                    look->resultErrors
                        = automation::WindowText(GetDlgItem(result, IDC_RESULT_ERRORS));
                    look->resultMessage
                        = automation::WindowText(GetDlgItem(result, IDC_RESULT_MESSAGE));
                    ClickAndRun(GetDlgItem(result, IDOK));
                    look->done = true;
                });
                ClickAndRun(finish);
                return;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
            if (CurrentPage(sheet) == page) {
                ADD_FAILURE() << "Next stayed on " << automation::WindowText(sheet);
                ClickAndRun(GetDlgItem(sheet, IDCANCEL));
                look->done = true;
                return;
            }
        }
        ADD_FAILURE() << "the wizard never offered Finish";
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
        look->done = true;
    });
}

class SlideshowExportWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        InstallBatchCommands();
        LoadBatchSettings();
        RegisterMosaicWindowKinds();
        RegisterSlideshowCreatorFunction();
        // Programs are made from the real player, built beside the product.
        SetShowPlayerFolder(FolderOf(glimmora::test::BuiltFile("kdplayer")).c_str());
    }
    void TearDown() override
    {
        EXPECT_EQ(automation::ClearDialogResponders(), 0u)
            << "a dialog the test expected never came";
        EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u)
            << "a question the test expected never came";
        SetShowPlayerFolder(nullptr);
        SetMosaicBatchHooks(nullptr);
    }
};

} // namespace

// The folder window of the test's photos, open with every photo listed; null when it never
// comes.
HWND OpenPhotosWindow(MasterOnTestThread& app)
{
    const std::string photos = HomePath("Photos");
    MakePhotos(photos);
    StartMosaicWindow(photos.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    const HWND frame = app.Frames().back();
    return app.PumpUntil([&] { return Rows(FirstPane(frame)) == kPhotos; }, kWindowGuardMs)
        ? frame
        : nullptr;
}

TEST_F(SlideshowExportWizardTest, ShowsMadeFromTheMenuPlayInThePlayer)
{
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const HWND frame = OpenPhotosWindow(app);
    ASSERT_NE(frame, nullptr);

    struct Case {
        const char* name;
        FilesChoice choice;
        // What plays the show: empty runs the installed player over the output; else the
        // program of that name in the output's folder, with no words.
        std::string program;
    };
    const Case cases[] = {
        { "package", { IDC_SHOW_IN_PACKAGE, false, false, false, "package/harbour.kds" }, "" },
        { "cd-folder", { IDC_SHOW_IN_SUBFOLDERS, false, true, true, "cd/harbour.kds" }, "" },
        { "links", { IDC_SHOW_LINKS, false, false, false, "links/harbour.kds" }, "" },
        // Named as programs are named here, also where ".exe" is typed for it.
        { "program", { IDC_SHOW_IN_PACKAGE, true, false, true, "program/harbour.exe" }, "harbour" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesChoice choice = c.choice;
        const std::string output = HomePath("shows/" + choice.output);
        CreateDirectory(HomePath("shows").c_str(), nullptr);
        CreateDirectory(FolderOf(output).c_str(), nullptr);
        choice.output = output;

        auto look = std::make_shared<WizardLook>();
        WalkTheWizard(choice, look, std::string(c.name) + "-");
        // Through the window's menu, as a click on the command would.
        ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_SLIDESHOW_CREATOR));
        ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
        app.Barrier();

        ASSERT_GE(look->captions.size(), 6u);
        EXPECT_EQ(look->captions[0], "Slideshow Creator - General settings");
        EXPECT_EQ(look->captions[1], "Slideshow Creator - General");
        EXPECT_EQ(look->captions[2], "Slideshow Creator - Files");
        EXPECT_EQ(look->captions[5], "Slideshow Creator - Captions");
        EXPECT_EQ(look->shownPages, 3);
        EXPECT_TRUE(look->cutOff.empty()) << look->cutOff.front();
        EXPECT_EQ(look->resultProcessed, std::to_string(kPhotos));
        EXPECT_EQ(look->resultErrors, "0");
        EXPECT_EQ(look->resultMessage, "Completed successfully.");

        const std::string folder = FolderOf(output);
        std::set<std::string> made = FilesIn(folder);
        EXPECT_TRUE(made.count(c.program.empty() ? output.substr(folder.size() + 1) : c.program))
            << folder;
        if (choice.copyPlayer)
            EXPECT_TRUE(made.count(kShowPlayerProgram)) << "the player for the CD";
        if (choice.autorun)
            EXPECT_TRUE(made.count("autorun.inf"));
        if (choice.storage == IDC_SHOW_IN_SUBFOLDERS)
            EXPECT_EQ(FilesIn(folder + "/Images").size(), static_cast<size_t>(kPhotos));
        if (choice.program) {
            EXPECT_FALSE(made.count("harbour.tmp")) << "the package went into the program";
            EXPECT_FALSE(made.count("harbour.exe"));
        }

        const ChildRun run = c.program.empty()
            ? RunProgram(choice.copyPlayer ? folder + "/" + kShowPlayerProgram
                                           : glimmora::test::BuiltFile("kdplayer"),
                { output })
            : RunProgram(folder + "/" + c.program, {});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("played 3 of 3 slides"), std::string::npos) << run.out << run.err;
        for (int i = 0; i < kPhotos; ++i)
            EXPECT_NE(run.out.find(std::to_string(64 + 16 * i) + " x 48"), std::string::npos)
                << "photo " << i << ":\n"
                << run.out;
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The Files page of a new Slideshow Creator offers the package: "Create executable file"
// unticked and the output a ".kds" file. Ticked, it names the program as programs are named
// here, without an extension.
TEST_F(SlideshowExportWizardTest, TheFilesPageOffersThePackageAndNamesAProgramWithoutExe)
{
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const HWND frame = OpenPhotosWindow(app);
    ASSERT_NE(frame, nullptr);

    struct FilesLook {
        bool program = true;
        std::string output, programOutput;
        std::atomic<bool> done { false };
    };
    auto look = std::make_shared<FilesLook>();
    automation::PushDialogResponder([look](HWND sheet) {
        for (int guard = 0; guard < 4; ++guard) {
            HWND page = CurrentPage(sheet);
            if (HWND output = Control(page, IDC_SHOW_OUTPUT)) {
                look->program = Checked(Control(page, IDC_SHOW_CREATE_EXE));
                look->output = automation::WindowText(output);
                Shot(sheet, "files-offered");
                SetCheck(Control(page, IDC_SHOW_CREATE_EXE), true);
                look->programOutput = automation::WindowText(output);
                Shot(sheet, "files-program");
                break;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
        look->done = true;
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_SLIDESHOW_CREATOR));
    ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
    app.Barrier();
    EXPECT_FALSE(look->program) << "a program was offered first";
    ASSERT_GT(look->output.size(), 4u);
    EXPECT_EQ(look->output.substr(look->output.size() - 4), ".kds") << look->output;
    EXPECT_EQ(look->programOutput, look->output.substr(0, look->output.size() - 4));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A transition installed on the machine is offered on the Transitions page, under its
// catalogue's node: checked there, it is what kdplayer plays between the show's slides while
// the plug-in is there, and without it the slides come on plainly, the show played whole.
TEST_F(SlideshowExportWizardTest, AnInstalledTransitionCheckedOnItsPagePlaysInThePlayer)
{
    ScopedFrei0rPath plugins(Frei0rTestPluginFolder());
    ImageFiles imageFiles;
    MasterOnTestThread app;
    const HWND frame = OpenPhotosWindow(app);
    ASSERT_NE(frame, nullptr);

    std::string parentText;
    int checked = -1;
    const TransitionsChoice checkTheWipe = [&](HWND tree) {
        HTREEITEM wipe = nullptr;
        ForEachTreeItem(tree, [&](HTREEITEM item, int) {
            if (TreeItemText(tree, item) == "test wipe")
                wipe = item;
        });
        if (!wipe)
            return;
        parentText = TreeItemText(tree, TreeNext(tree, wipe, TVGN_PARENT));
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wipe));
        automation::PressKey(tree, VK_SPACE);
        glimmora::test::DispatchQueued();
        checked = GetTreeCheck(tree, wipe);
    };
    const std::string output = HomePath("shows/wipes.kds");
    CreateDirectory(HomePath("shows").c_str(), nullptr);
    auto look = std::make_shared<WizardLook>();
    WalkTheWizard(
        { IDC_SHOW_IN_PACKAGE, false, false, false, output }, look, "wipe-", checkTheWipe);
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_SLIDESHOW_CREATOR));
    ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
    app.Barrier();
    EXPECT_EQ(parentText, "frei0r effects");
    EXPECT_EQ(checked, kTreeChecked);
    EXPECT_EQ(look->resultMessage, "Completed successfully.");

    const std::string empty = HomePath("no-plugins");
    std::filesystem::create_directories(empty);
    struct Case {
        std::string folders;
        bool wiped;
    };
    const Case cases[] = { { Frei0rTestPluginFolder(), true }, { empty, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders);
        plugins.Set(c.folders);
        const ChildRun run = RunProgram(glimmora::test::BuiltFile("kdplayer"), { output });
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("played 3 of 3 slides"), std::string::npos) << run.out << run.err;
        int wiped = 0;
        for (size_t at = run.out.find("[test wipe]"); at != std::string::npos;
             at = run.out.find("[test wipe]", at + 1))
            ++wiped;
        EXPECT_EQ(wiped, c.wiped ? kPhotos : 0) << run.out;
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
