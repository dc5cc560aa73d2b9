// tests/batch/batch_wizard_test.cpp
//
// The batch wizard as a person uses it from a folder's thumbnail window: the scenario editor
// builds a scenario (the selected photos, resized to 400 wide, framed, sharpened, saved as
// PNG under a name rule into a folder), stores it and runs it with its progress and result
// dialogs; the stored scenario runs again from the "Batch Scenarios" popup with a changed
// rule; exported and imported into a fresh home it writes the same files. Bad input: a damaged
// scenario file, a destination that cannot be written, a rule that gives two photos one name.
// Every entry of the popup opens its wizard while the window shows photos. Rename Files in an
// album's window leaves each record with its renamed file.
#include "album/album_storage.h"
#include "album/item_records.h"
#include "batch/batch_commands.h"
#include "batch/batch_services.h"
#include "batch/builtin_functions.h"
#include "batch/scenario.h"
#include "batch/scenario_dialogs.h"
#include "batch/scenario_store.h"
#include "core/frame/base_frame.h"
#include "core/frame/frame_hooks.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/batch/batch_wizard_support.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace glimmora::test;
using namespace batch_wizard;
namespace fs = std::filesystem;

namespace {

constexpr WORD kResizeWidthEdit = 1948;
constexpr WORD kResizeByWidth = 2116;
constexpr WORD kMeasurePixels = 1950;
constexpr const char* kScenarioName = "Web photos";
// Of the folder's photos the run takes the selected ones: six of two dozen, as every photo is
// worked at full size and the sanitizers make that slow; GLIMMORA_BATCH_WIZARD_PHOTOS=200
// selects that many (of 18 more) for a long run.
constexpr int kFirstSelected = 2;
constexpr int kUnselected = 18;

int SelectedPhotos()
{
    const char* wanted = std::getenv("GLIMMORA_BATCH_WIZARD_PHOTOS");
    return wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 6;
}

class BatchWizardTest : public BatchWindowTest {
protected:
    // Runs command on the frame and waits until it has returned (the wizard, the run, the
    // result dialog and what the command does after it, such as storing the profile used).
    bool RunCommand(
        MasterOnTestThread&, HWND frame, UINT command, const std::shared_ptr<WizardLook>& look)
    {
        SendMessage(frame, WM_COMMAND, command, 0);
        return look->done.load();
    }

    // The scenario editor's way: General takes the selection, the editor gets the steps.
    void BuildScenarioInWizard(const std::string& target, const std::shared_ptr<WizardLook>& look)
    {
        automation::PushDialogResponder([target, look](HWND sheet) {
            look->captions.push_back(automation::WindowText(sheet));
            HWND general = CurrentPage(sheet);
            ClickAndRun(Control(general, IDC_GENERAL_SELECTED));
            ClickAndRun(Control(general, IDC_GENERAL_LOG));
            automation::SetText(Control(general, IDC_GENERAL_LOG_NAME), HomePath("run"));
            Shot(sheet, "general");
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
            HWND editor = CurrentPage(sheet);
            look->captions.push_back(automation::WindowText(sheet));
            // A new scenario starts with a destination and a save step; this one places its
            // own after the steps that change the pictures.
            for (const char* preset : { "Destination folder", "Save format" }) {
                SelectStep(editor, preset);
                ClickAndRun(GetDlgItem(editor, IDC_EDITOR_DELETE));
            }
            AddStep(editor, "Resize");
            ClickAndRun(Control(editor, kResizeByWidth));
            ClickAndRun(Control(editor, kMeasurePixels));
            automation::SetText(Control(editor, kResizeWidthEdit), "400");
            Shot(sheet, "editor-resize");
            AddStep(editor, "Frame");
            Shot(sheet, "editor-frame");
            AddStep(editor, "Sharpen");
            Shot(sheet, "editor-sharpen");
            AddStep(editor, "Construct output filename");
            automation::SetText(Control(editor, IDC_NAME_PREFIX), "web_");
            ClickAndRun(Control(editor, IDC_NAME_TEST));
            look->messages.push_back(automation::WindowText(Control(editor, IDC_NAME_RESULT)));
            Shot(sheet, "editor-output-name");
            AddStep(editor, "Destination folder");
            automation::SetText(Control(editor, IDC_DEST_FOLDER), target);
            Shot(sheet, "editor-destination");
            AddStep(editor, "Save format");
            HWND formats = Control(editor, IDC_FORMAT_GROUP);
            const std::vector<std::string> names = automation::ListItems(formats);
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == "Portable Network Graphics")
                    automation::Select(formats, static_cast<int>(i));
            glimmora::test::DispatchQueued();
            Shot(sheet, "editor-save-format");
            // The destination does not exist yet: Finish offers to make it; then it offers to
            // store the new scenario, which is named in the Save dialog.
            automation::PushMessageBoxAnswer(IDYES);
            automation::PushMessageBoxAnswer(IDYES);
            SaveAsNewScenario(kScenarioName);
            AnswerRunDialogs(look);
            ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
        });
    }
};

} // namespace

TEST_F(BatchWizardTest, TheEditorBuildsAScenarioThatRunsOverTheSelectedPhotos)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Web");
    const int selected = SelectedPhotos(), photos = selected + kUnselected;
    MakeLargePhotos(folder, photos);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, photos);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);
    SelectRowsFrom(grid, kFirstSelected, selected);

    auto look = std::make_shared<WizardLook>();
    BuildScenarioInWizard(target, look);
    ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SCENARIO_EDITOR, look));

    EXPECT_EQ(look->captions.front(), "Batch process  - General settings");
    EXPECT_EQ(look->captions[1], "Batch process - scenario");
    EXPECT_EQ(look->messages.front(), "web_FILENAME") << "the rule's test field";
    EXPECT_EQ(look->resultProcessed, std::to_string(selected));
    EXPECT_EQ(look->resultErrors, "0") << ReadFileBytes(HomePath("run.log"));
    EXPECT_EQ(look->resultMessage, "Completed successfully.");

    // Exactly the selected photos, named by the rule, as PNG 400 wide plus the frame.
    std::set<std::string> expected;
    for (int i = kFirstSelected; i < kFirstSelected + selected; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "web_photo %03d.png", i);
        expected.insert(name);
    }
    ASSERT_EQ(FilesIn(target), expected);
    for (const std::string& name : expected) {
        const ImageFacts facts = Facts(target + "/" + name);
        EXPECT_EQ(facts.format, KIT_FMT_PNG) << name;
        EXPECT_GE(facts.width, 400) << name;
        EXPECT_LE(facts.width, 480) << name;
        // The frame adds the same on every side; the picture inside keeps its proportion.
        const long border = (facts.width - 400) / 2;
        EXPECT_EQ(facts.height, 300 + 2 * border) << name;
    }

    // Stored under its name: offered in the "Batch Scenarios" popup.
    CStringArray profiles;
    ListProfiles(kScenarioName, &profiles);
    EXPECT_GE(profiles.GetSize(), 1);
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    ASSERT_NE(hooks.listSavedScenarios, nullptr);
    CStringArray saved;
    hooks.listSavedScenarios(&saved);
    ASSERT_EQ(saved.GetSize(), 1);
    EXPECT_EQ(std::string(saved[0]), kScenarioName);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

namespace {

// In the scenario editor of the Scenario Editor command: Manage, then act on the scenario
// tree; the wizard is cancelled afterwards.
void InManager(const std::function<void(HWND manager)>& act)
{
    automation::PushDialogResponder([act](HWND sheet) {
        ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        HWND editor = CurrentPage(sheet);
        automation::PushDialogResponder([act](HWND manager) {
            act(manager);
            ClickAndRun(GetDlgItem(manager, IDOK));
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_MANAGE));
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
}

// The file chooser: the path typed, OK.
void AnswerFileDialog(const std::string& path)
{
    automation::PushDialogResponder([path](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), path);
        ClickAndRun(GetDlgItem(chooser, IDOK));
    });
}

} // namespace

TEST_F(BatchWizardTest, AStoredScenarioRunsAgainAndTravelsToAFreshHomeByExportAndImport)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Web");
    const std::string exported = HomePath("web photos.sav");
    MakeLargePhotos(folder, 3);
    std::map<std::string, std::string> second;
    {
        MasterOnTestThread app;
        const HWND frame = OpenFolderWindow(app, folder, 3);
        ASSERT_NE(frame, nullptr);
        SelectRowsFrom(FirstPane(frame), 0, 3);
        auto look = std::make_shared<WizardLook>();
        BuildScenarioInWizard(target, look);
        ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SCENARIO_EDITOR, look));
        ASSERT_EQ(FilesIn(target).size(), 3u);

        // From the popup: every step's page in turn; the name rule gets another prefix.
        look = std::make_shared<WizardLook>();
        std::vector<std::string> titles;
        automation::PushDialogResponder([&titles, look](HWND sheet) {
            AnswerRunDialogs(look);
            WalkToFinish(sheet, [&](HWND page) {
                titles.push_back(automation::WindowText(sheet));
                Shot(sheet, "page-" + std::to_string(titles.size()));
                if (HWND prefix = Control(page, IDC_NAME_PREFIX))
                    automation::SetText(prefix, "v2_");
            });
        });
        ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SAVED_FIRST, look));
        EXPECT_EQ(titles,
            (std::vector<std::string> { "Web photos - General settings", "Web photos - Settings",
                "Web photos - Settings", "Web photos - Settings", "Web photos - Output file name",
                "Web photos - Destination's options", "Web photos - Image format" }));
        EXPECT_EQ(look->resultProcessed, "3");
        for (const auto& [name, bytes] : FileBytes(target))
            if (name.rfind("v2_", 0) == 0)
                second[name] = bytes;
        ASSERT_EQ(second.size(), 3u) << "the changed rule names the new files";

        // Export: what the scenario manager's Export writes.
        ASSERT_TRUE(ExportScenarioToFile(kScenarioName, "Default", exported.c_str()));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }

    // A fresh home knows no scenario until the file is imported; then it writes the same files.
    const std::string fresh = HomePath("fresh");
    fs::create_directories(fresh);
    const std::string oldHome = std::getenv("GLIMMORA_HOME");
    setenv("GLIMMORA_HOME", fresh.c_str(), 1);
    {
        CPtrArray none;
        AddSavedScenarios(&none, nullptr);
        EXPECT_EQ(none.GetSize(), 0);
        DeleteScenarioListEntries(&none);
        fs::remove_all(target);
        MasterOnTestThread app;
        const HWND frame = OpenFolderWindow(app, folder, 3);
        ASSERT_NE(frame, nullptr);
        SelectRowsFrom(FirstPane(frame), 0, 3);
        // Import: what the scenario manager's Import reads in.
        CString lastName, lastProfile;
        ASSERT_TRUE(ImportScenariosFromFile(nullptr, exported.c_str(), &lastName, &lastProfile));
        EXPECT_EQ(std::string(lastName), kScenarioName);
        CStringArray profiles;
        ListProfiles(kScenarioName, &profiles);
        EXPECT_GE(profiles.GetSize(), 1);
        auto look = std::make_shared<WizardLook>();
        automation::PushDialogResponder([look](HWND sheet) {
            AnswerRunDialogs(look);
            automation::PushMessageBoxAnswer(IDYES); // the destination is made again
            WalkToFinish(sheet, [](HWND) {});
        });
        ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SAVED_FIRST, look));
        EXPECT_EQ(FileBytes(target), second);
        automation::ClearMessageBoxResponders();
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    setenv("GLIMMORA_HOME", oldHome.c_str(), 1);
}

TEST_F(BatchWizardTest, BadInputIsToldAndWritesNothingHalfWay)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Out");
    MakeLargePhotos(folder, 3, 64, 48);
    WriteSettingDword("General", "LogToFile", 1);
    WriteSettingString("General", "LogFileName", HomePath("run.log").c_str());
    // A rule that gives every photo the same name, into a folder that exists.
    fs::create_directories(target);
    auto* rule = MakeStep<COutputNameFunction>(kFuncOutputName);
    rule->rule.mode = 2;
    rule->rule.findMask = "*";
    rule->rule.replaceMask = "same";
    auto* dest = MakeStep<CDestFolderFunction>(kFuncDestFolder);
    dest->destFolder = target.c_str();
    auto* format = MakeStep<CSaveFormatFunction>(kFuncSaveFormat);
    InitStepSaveOptions(format->saveOptions, KIT_FMT_PNG);
    StoreScenario("Same name", { rule, dest, format });

    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    // Two outputs with one name: the first is written, the others are refused and logged.
    auto look = std::make_shared<WizardLook>();
    automation::PushDialogResponder([look](HWND sheet) {
        AnswerRunDialogs(look);
        WalkToFinish(sheet, [](HWND) {});
    });
    ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SAVED_FIRST, look));
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(look->resultErrors, "2");
    EXPECT_EQ(look->resultMessage, "Completed with errors.") << "never success with errors";
    EXPECT_EQ(FilesIn(target), (std::set<std::string> { "same.png" }));
    EXPECT_EQ(Facts(target + "/same.png").format, KIT_FMT_PNG);
    const std::string log = ReadFileBytes(HomePath("run.log"));
    EXPECT_NE(log.find("File \"" + target + "/same.png\" already exists"), std::string::npos)
        << log;

    // A destination that cannot be made: told on the page, which stays; nothing is written.
    const std::string blocker = HomePath("blocker");
    WriteFileBytes(blocker, "a file, not a folder");
    std::vector<std::string> boxes;
    automation::PushMessageBoxResponder([&boxes](const automation::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDYES;
    });
    automation::PushMessageBoxResponder([&boxes](const automation::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    std::atomic<bool> stayed { false };
    automation::PushDialogResponder([&](HWND sheet) {
        for (int guard = 0; guard < 10; ++guard) {
            HWND page = CurrentPage(sheet);
            if (HWND folderBox = Control(page, IDC_DEST_FOLDER)) {
                automation::SetText(folderBox, blocker + "/out");
                ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
                stayed = CurrentPage(sheet) == page;
                break;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    // Sent: it returns once the wizard has gone.
    SendMessage(frame, WM_COMMAND, IDM_BATCH_SAVED_FIRST, 0);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_TRUE(stayed.load());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("does not exist"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("Cannot create the folder"), std::string::npos) << boxes[1];
    EXPECT_EQ(ReadFileBytes(blocker), "a file, not a folder");

    // A damaged scenario file: told, nothing imported, the file left as it was.
    const std::string damaged = HomePath("damaged.sav");
    WriteFileBytes(damaged, std::string("\xD0\xCF\x11\xE0 not really a compound file", 32));
    boxes.clear();
    automation::PushMessageBoxResponder([&boxes](const automation::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    InManager([damaged](HWND manager) {
        AnswerFileDialog(damaged);
        ClickAndRun(GetDlgItem(manager, IDC_SCENARIOS_IMPORT));
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_SCENARIO_EDITOR, 0);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("holds no scenario that can be read"), std::string::npos) << boxes[0];
    EXPECT_TRUE(fs::exists(damaged)) << "an import never moves the user's file";
    CPtrArray saved;
    AddSavedScenarios(&saved, nullptr);
    EXPECT_EQ(saved.GetSize(), 1) << "only the scenario stored before";
    DeleteScenarioListEntries(&saved);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(BatchWizardTest, TheExternalCommandGetsFileNamesAsTheyAre)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Odd names");
    fs::create_directories(folder);
    const std::vector<std::string> names = { "-rf.jpg", "two words.jpg", "say \"hi\".jpg",
        "a;b.jpg", "$(touch pwned).jpg", "it's `x`.jpg" };
    MakeLargePhotos(HomePath("made"), static_cast<int>(names.size()), 64, 48);
    for (size_t i = 0; i < names.size(); ++i) {
        char made[64];
        std::snprintf(made, sizeof made, "/photo %03d.jpg", static_cast<int>(i));
        fs::rename(HomePath("made") + made, folder + "/" + names[i]);
    }
    // The program records every argument on a line of its own.
    const std::string recorder = HomePath("record args"), record = HomePath("args.txt");
    WriteFileBytes(recorder,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + record + "\"; done\n");
    fs::permissions(recorder, fs::perms::owner_all);
    StoreScenario("Hand on", { MakeStep<CExternalCommandFunction>(kFuncExternalCommand) });

    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, static_cast<int>(names.size()));
    ASSERT_NE(frame, nullptr);
    auto look = std::make_shared<WizardLook>();
    automation::PushDialogResponder([look, recorder](HWND sheet) {
        AnswerRunDialogs(look);
        WalkToFinish(sheet, [&](HWND page) {
            if (HWND command = Control(page, IDC_COMMAND_PROGRAM)) {
                automation::SetText(command, "\"" + recorder + "\" --input %IN% --page=%PAGE%");
                automation::SetText(Control(page, IDC_COMMAND_INPUT), "%IN%");
                automation::SetText(Control(page, IDC_COMMAND_PAGE), "%PAGE%");
                Shot(sheet, "external-command");
            }
        });
    });
    ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_SAVED_FIRST, look));
    EXPECT_EQ(look->resultErrors, "0");
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(record));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3 * names.size()) << "one call per photo, three arguments each";
    std::set<std::string> inputs;
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        EXPECT_EQ(lines[i], "--input");
        inputs.insert(lines[i + 1]);
        EXPECT_EQ(lines[i + 2], "--page=1");
    }
    std::set<std::string> expected;
    for (const std::string& name : names)
        expected.insert(folder + "/" + name);
    EXPECT_EQ(inputs, expected);
    EXPECT_FALSE(fs::exists(HomePath("pwned")));
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(BatchWizardTest, TheAcquireCommandsOfAFolderWindowOpenTheirWizards)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakeLargePhotos(folder, 2, 32, 24);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 2);
    ASSERT_NE(frame, nullptr);
    struct Row {
        UINT command;
        const char* prefix;
        size_t pages;
    };
    for (const Row& row :
        { Row { 33439, "Acquire multiple - ", 6 }, Row { 37137, "Acquire From Camera - ", 2 } }) {
        std::vector<std::string> titles;
        std::string destination;
        automation::PushDialogResponder([&](HWND sheet) {
            for (size_t page = 0; page < row.pages; ++page) {
                titles.push_back(automation::WindowText(sheet));
                if (HWND box = Control(CurrentPage(sheet), IDC_DEST_FOLDER))
                    destination = automation::WindowText(box);
                if (page + 1 < row.pages)
                    ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
            }
            ClickAndRun(GetDlgItem(sheet, IDCANCEL));
        });
        // Sent: it returns once the wizard has gone.
        SendMessage(frame, WM_COMMAND, row.command, 0);
        EXPECT_EQ(automation::PendingDialogResponders(), 0u) << row.command;
        ASSERT_EQ(titles.size(), row.pages) << row.command;
        for (const std::string& title : titles)
            EXPECT_EQ(title.rfind(row.prefix, 0), 0u) << title;
        // The pictures go into the window's folder.
        EXPECT_EQ(destination, folder) << row.command;
    }
    // Cancelled: nothing was acquired, stored or changed in the folder.
    CPtrArray saved;
    AddSavedScenarios(&saved, nullptr);
    EXPECT_EQ(saved.GetSize(), 0);
    DeleteScenarioListEntries(&saved);
    EXPECT_EQ(FilesIn(folder).size(), 2u);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST_F(BatchWizardTest, TheGridsExportThumbnailsAndMultiPageCommandsRunTheirWizards)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), thumbs = HomePath("Thumbs");
    MakeLargePhotos(folder, 3, 320, 240);
    fs::create_directories(thumbs);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    // Export Thumbnails: the cached choice ends the wizard on its page; custom parameters
    // bring the size page, whose values the thumbnails take.
    auto look = std::make_shared<WizardLook>();
    bool cachedEnds = false, customGoesOn = false;
    automation::PushDialogResponder([&, look](HWND sheet) {
        AnswerRunDialogs(look);
        WalkToFinish(sheet, [&](HWND page) {
            look->captions.push_back(automation::WindowText(sheet));
            if (HWND box = Control(page, IDC_DEST_FOLDER))
                automation::SetText(box, thumbs);
            if (HWND cached = Control(page, IDC_THUMBEXPORT_CACHED)) {
                ClickAndRun(cached);
                cachedEnds = automation::IsVisible(GetDlgItem(sheet, ID_WIZFINISH))
                    && !automation::IsVisible(GetDlgItem(sheet, ID_WIZNEXT));
                Shot(sheet, "thumb-export-type");
                ClickAndRun(Control(page, IDC_THUMBEXPORT_CUSTOM));
                customGoesOn = automation::IsVisible(GetDlgItem(sheet, ID_WIZNEXT))
                    && automation::IsEnabled(GetDlgItem(sheet, ID_WIZNEXT));
            }
            if (HWND width = Control(page, IDC_RESIZE_WIDTH)) {
                // Without keeping the aspect ratio the fill colour has no use.
                ClickAndRun(Control(page, IDC_RESIZE_KEEP_ASPECT));
                EXPECT_FALSE(automation::IsEnabled(Control(page, IDC_RESIZE_COLOR)));
                ClickAndRun(Control(page, IDC_RESIZE_KEEP_ASPECT));
                automation::SetText(width, "80");
                automation::SetText(Control(page, IDC_RESIZE_HEIGHT), "60");
                Shot(sheet, "thumbnail-size");
            }
        });
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_EXPORT_THUMBNAILS, 0);
    ASSERT_TRUE(look->done.load());
    EXPECT_TRUE(cachedEnds);
    EXPECT_TRUE(customGoesOn);
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(look->resultErrors, "0");
    const std::set<std::string> written = FilesIn(thumbs);
    EXPECT_EQ(written.size(), 3u);
    for (const std::string& name : written) {
        const ImageFacts facts = Facts(thumbs + "/" + name);
        EXPECT_LE(facts.width, 80) << name;
        EXPECT_LE(facts.height, 60) << name;
        EXPECT_GT(facts.width, 0) << name;
    }

    // Multi Page Image: the format page offers no "Save multipage" box; Finish without an
    // output file is refused with the message and the page stays; with one, one file holds
    // every photo as a page.
    const std::string output = HomePath("Pages/all.tif");
    fs::create_directories(HomePath("Pages"));
    std::vector<std::string> boxes;
    automation::PushMessageBoxResponder([&boxes](const automation::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    auto pages = std::make_shared<WizardLook>();
    bool multipageBoxShown = true, stayed = false;
    automation::PushDialogResponder([&, pages](HWND sheet) {
        for (int guard = 0; guard < 6; ++guard) {
            HWND page = CurrentPage(sheet);
            pages->captions.push_back(automation::WindowText(sheet));
            if (HWND box = Control(page, IDC_FORMAT_MULTIPAGE))
                multipageBoxShown = automation::IsVisible(box);
            if (HWND file = Control(page, IDC_MULTIPAGE_FILE)) {
                Shot(sheet, "multipage-output");
                ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
                stayed = CurrentPage(sheet) == page;
                automation::SetText(file, output);
                AnswerRunDialogs(pages);
                ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
                return;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_MULTIPAGE, 0);
    ASSERT_TRUE(pages->done.load());
    EXPECT_FALSE(multipageBoxShown);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please, specify output file name!");
    EXPECT_EQ(pages->resultProcessed, "3");
    EXPECT_EQ(pages->resultErrors, "0");
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(output.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.TotalPages, 3);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

namespace {

// An album of the folder's photos, each captioned "Caption <file name>"; the album's records
// by path afterwards: path -> caption.
void MakeCaptionedAlbum(const std::string& album, const std::string& folder)
{
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
    CDWordArray ids;
    for (const std::string& name : FilesIn(folder)) {
        const auto item = ComPtr<CImageItem>::Adopt(new CAlbumItem);
        item->m_path = (folder + "/" + name).c_str();
        item->m_fields.thumbLabel = ("Caption " + name).c_str();
        item->m_orderPosition = static_cast<DWORD>(ids.GetSize());
        ASSERT_TRUE(storage->StoreItem(item.Get()));
        ids.Add(item->m_id);
    }
    storage->SaveItemIds(ids);
    CString ignored;
    storage->Release(ignored);
}

std::map<std::string, std::string> AlbumCaptions(const std::string& album)
{
    std::map<std::string, std::string> out;
    auto* storage = new CAlbumStorage;
    if (!storage->Open(album.c_str(), TRUE, FALSE, TRUE)) {
        CString ignored;
        storage->AddRef(); // its own count: it ends through its Release
        storage->Release(ignored);
        return out;
    }
    struct Creator : IItemCreator {
        CImageItem* CreateItem() const override { return new CAlbumItem; }
    } creator;
    CDWordArray ids;
    storage->LoadItemIds(ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        if (const auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[i], &creator)))
            out[std::string(item->m_path)] = std::string(item->m_fields.thumbLabel);
    CString ignored;
    storage->Release(ignored);
    return out;
}

} // namespace

// Rename Files in an album's window renames the photos in their folder; each record follows
// its file and keeps its caption, so the album shows every photo under its new name and no
// link is broken.
TEST_F(BatchWizardTest, RenamedFilesKeepTheirRecordsInTheAlbum)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Trip"), album = HomePath("Trip.kda");
    MakeLargePhotos(folder, 2, 32, 24);
    MakeCaptionedAlbum(album, folder);
    MasterOnTestThread app;
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs));
    app.Barrier();
    const HWND frame = app.Frames().back();
    const HWND grid = FirstPane(frame);
    ASSERT_TRUE(app.PumpUntil([&] { return Rows(grid) == 2; }, kWindowGuardMs));
    SelectRowsFrom(grid, 0, 2);

    auto look = std::make_shared<WizardLook>();
    automation::PushDialogResponder([look](HWND sheet) {
        AnswerRunDialogs(look);
        WalkToFinish(sheet, [&](HWND page) {
            if (HWND prefix = Control(page, IDC_NAME_PREFIX))
                automation::SetText(prefix, "renamed ");
            if (HWND inPlace = Control(page, IDC_FILEOP_OVERWRITE))
                ClickAndRun(inPlace);
        });
    });
    ASSERT_TRUE(RunCommand(app, frame, IDM_BATCH_RENAME, look));
    EXPECT_EQ(look->resultProcessed, "2");
    EXPECT_EQ(FilesIn(folder),
        (std::set<std::string> { "renamed photo 000.jpg", "renamed photo 001.jpg" }));
    EXPECT_TRUE(app.PumpUntil([&] { return Rows(grid) == 2; }, kWindowGuardMs));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(AlbumCaptions(album),
        (std::map<std::string, std::string> {
            { folder + "/renamed photo 000.jpg", "Caption photo 000.jpg" },
            { folder + "/renamed photo 001.jpg", "Caption photo 001.jpg" } }));
}

// The name page's Test shows what a file would be called. A prefix that Next refuses (a path
// in it) is refused by Test in the same words, with no result shown as if it were fine.
TEST_F(BatchWizardTest, TestRefusesTheNamesNextRefuses)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakeLargePhotos(folder, 2, 32, 24);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 2);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* prefix;
        const char* result; // empty: refused
    };
    const Case kCases[] = { { "../evil_", "" }, { "a/b", "" }, { "web_", "web_p5.jpg" } };
    std::vector<std::string> boxes;
    std::vector<std::string> results;
    bool namePageFound = false;
    automation::PushDialogResponder([&](HWND sheet) {
        for (int guard = 0; guard < 10 && !Control(CurrentPage(sheet), IDC_NAME_PREFIX); ++guard)
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        HWND page = CurrentPage(sheet);
        namePageFound = Control(page, IDC_NAME_PREFIX) != nullptr;
        if (namePageFound) {
            automation::SetText(Control(page, IDC_NAME_SAMPLE), "p5.jpg");
            for (const Case& c : kCases) {
                automation::PushMessageBoxResponder(
                    [&boxes](const automation::MessageBoxRecord& box) {
                        boxes.push_back(box.text);
                        return IDOK;
                    });
                automation::SetText(Control(page, IDC_NAME_PREFIX), c.prefix);
                ClickAndRun(Control(page, IDC_NAME_TEST));
                results.push_back(automation::WindowText(Control(page, IDC_NAME_RESULT)));
                Shot(sheet, std::string("rename-test-") + (*c.result ? "result" : "refused"));
            }
            automation::ClearMessageBoxResponders();
        }
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_RENAME));
    EXPECT_TRUE(
        app.PumpUntil([&] { return namePageFound && ::IsWindowEnabled(frame); }, kWindowGuardMs));
    automation::ClearDialogResponders();
    ASSERT_EQ(results.size(), std::size(kCases));
    size_t refused = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(kCases[i].prefix);
        EXPECT_EQ(results[i], kCases[i].result);
        refused += *kCases[i].result == 0;
    }
    ASSERT_EQ(boxes.size(), refused) << "each refusal says why, and only a refusal";
    for (const std::string& box : boxes)
        EXPECT_NE(box.find("A filename cannot contain"), std::string::npos) << box;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The "Batch Scenarios" popup of a folder's window: with photos shown every entry is enabled
// and opens its wizard under its scenario's name; over an empty folder only the scenario
// editor is offered (the album and explorer windows carry the same popup over the same view).
TEST_F(BatchWizardTest, EveryBatchScenariosEntryOpensItsWizardWhileTheWindowShowsPhotos)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), empty = HomePath("Empty");
    MakeLargePhotos(folder, 2, 32, 24);
    fs::create_directories(empty);
    struct Entry {
        UINT command;
        const char* caption;
        bool stepHere; // the scenario's working step is linked into this program
    };
    const Entry kEntries[] = { { IDM_BATCH_STAMP, "Stamp", true }, { IDM_BATCH_EDGE, "Edge", true },
        { IDM_BATCH_FRAME, "Frame", true }, { IDM_BATCH_CONTACT_SHEET, "Contact Sheet", false },
        { IDM_BATCH_HTML, "HTML Generator", false },
        { IDM_BATCH_MULTIPAGE, "Create Multipage Image", true },
        { IDM_BATCH_CONVERT, "Convert format", true },
        { IDM_BATCH_EXPORT_THUMBNAILS, "Export thumbnails", true },
        { IDM_BATCH_RENAME, "Rename files", true },
        { IDM_BATCH_SLIDESHOW_CREATOR, "Slideshow Creator", false },
        { IDM_BATCH_SCENARIO_EDITOR, "Batch process ", true } };
    {
        MasterOnTestThread app;
        const HWND frame = OpenFolderWindow(app, folder, 2);
        ASSERT_NE(frame, nullptr);
        for (const Entry& entry : kEntries) {
            if (!entry.stepHere) {
                // The gallery, contact sheet and slideshow steps live in libraries this program
                // leaves out: General alone would write nothing, and the person is told so
                // instead of being shown a wizard that ends in a report of success.
                std::vector<std::string> boxes;
                automation::PushMessageBoxResponder(
                    [&boxes](const automation::MessageBoxRecord& box) {
                        boxes.push_back(box.text);
                        return IDOK;
                    });
                ASSERT_TRUE(automation::ChooseMenuCommand(frame, entry.command)) << entry.caption;
                EXPECT_TRUE(app.PumpUntil([&] { return !boxes.empty(); }, kWindowGuardMs))
                    << entry.caption;
                ASSERT_EQ(boxes.size(), 1u) << entry.caption;
                EXPECT_NE(
                    boxes[0].find("No function of the scenario writes a file"), std::string::npos)
                    << boxes[0];
                automation::ClearMessageBoxResponders();
                continue;
            }
            std::string title;
            automation::PushDialogResponder([&title](HWND sheet) {
                title = automation::WindowText(sheet);
                ClickAndRun(GetDlgItem(sheet, IDCANCEL));
            });
            ASSERT_TRUE(automation::ChooseMenuCommand(frame, entry.command)) << entry.caption;
            // Seen, and the wizard gone: the window takes input again only once the wizard the
            // answer cancelled has ended, so the next entry finds it ready.
            EXPECT_TRUE(app.PumpUntil(
                [&] { return !title.empty() && ::IsWindowEnabled(frame); }, kWindowGuardMs))
                << entry.caption;
            EXPECT_EQ(title.rfind(std::string(entry.caption) + " -", 0), 0u)
                << entry.caption << ": " << title;
            automation::ClearDialogResponders();
        }
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }

    MasterOnTestThread emptyApp;
    const HWND bare = OpenFolderWindow(emptyApp, empty, 0);
    ASSERT_NE(bare, nullptr);
    for (const Entry& entry : kEntries) {
        if (entry.command == IDM_BATCH_SCENARIO_EDITOR)
            continue;
        EXPECT_FALSE(automation::ChooseMenuCommand(bare, entry.command)) << entry.caption;
    }
    std::string title;
    automation::PushDialogResponder([&title](HWND sheet) {
        title = automation::WindowText(sheet);
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(bare, IDM_BATCH_SCENARIO_EDITOR));
    EXPECT_TRUE(emptyApp.PumpUntil(
        [&] { return !title.empty() && ::IsWindowEnabled(bare); }, kWindowGuardMs));
    EXPECT_EQ(title.rfind("Batch process ", 0), 0u) << title;
    EXPECT_TRUE(emptyApp.CloseAllAndWaitForEnd());
}
