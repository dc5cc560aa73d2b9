// tests/batch/scenario_editor_test.cpp
//
// The scenario editor as a person meets it from a folder's window ("Scenario Editor..." of the
// "Batch Scenarios" popup): Finish refuses a scenario that changes the photos and never saves
// them (and one stored that way is refused before its wizard opens), the editor stays the way
// to mend it also with the last scenario loaded automatically, the available functions come as
// a tree of groups and categories, scenarios are saved and loaded through their dialogs, Finish
// asks about a scenario not saved and about a predefined name, and every button has a tip. The
// General page names an album it starts from and the folder of its own log; a folder's run with
// subfolders takes the files of the whole tree that pass the wildcard.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "batch/scenario_dialogs.h"
#include "batch/scenario_store.h"
#include "core/dialogs/check_tree.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "imagefile/image_saving.h"
#include "mosaic/mosaic_batch.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/batch_dialogs.h"
#include "tests/batch/batch_wizard_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace glimmora::test;
using namespace batch_wizard;
namespace fs = std::filesystem;

namespace {

constexpr WORD kEditorResizeWidth = 1948;
constexpr WORD kEditorResizeByWidth = 2116;
constexpr WORD kEditorMeasurePixels = 1950;
constexpr DWORD kResizeFunction = 1400;

// Boxes shown while a responder ran: their texts, each answered with answer.
struct BoxLog {
    std::vector<std::string> texts;
    void Answer(int answer, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            automation::PushMessageBoxResponder(
                [this, answer](const automation::MessageBoxRecord& box) {
                    texts.push_back(box.text);
                    return answer;
                });
    }
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ScenarioEditorTest : public BatchWindowTest {
protected:
    // The Scenario Editor command: act gets the wizard's sheet on its General page.
    static void InEditorWizard(HWND frame, const std::function<void(HWND sheet)>& act)
    {
        automation::PushDialogResponder(act);
        SendMessage(frame, WM_COMMAND, IDM_BATCH_SCENARIO_EDITOR, 0);
    }
    // From the General page to the editor.
    static HWND GoToEditor(HWND sheet)
    {
        ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        return CurrentPage(sheet);
    }
};

} // namespace

// A person's first scenario: Resize to 300 pixels wide, then a destination folder, over 5 selected
// photos. Finish refuses it, naming the step that changes the photos and the save step it
// lacks, and the wizard stays; with "Save format" added the run writes the five files.
TEST_F(ScenarioEditorTest, FinishRefusesChangesNeverSavedAndRunsOnceASaveStepIsAdded)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Photos/out/resize");
    MakeLargePhotos(folder, 7, 480, 360);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 7);
    ASSERT_NE(frame, nullptr);
    SelectRowsFrom(FirstPane(frame), 1, 5);

    BoxLog boxes;
    auto look = std::make_shared<WizardLook>();
    bool stayed = false;
    std::vector<std::string> outline;
    InEditorWizard(frame, [&](HWND sheet) {
        ClickAndRun(Control(CurrentPage(sheet), IDC_GENERAL_SELECTED));
        HWND editor = GoToEditor(sheet);
        SelectStep(editor, "Save format");
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_DELETE));
        SelectStep(editor, "Destination folder");
        automation::SetText(Control(editor, IDC_DEST_FOLDER), target);
        AddStep(editor, "Resize");
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_UP)); // Resize, then Destination folder
        ClickAndRun(Control(editor, kEditorResizeByWidth));
        ClickAndRun(Control(editor, kEditorMeasurePixels));
        automation::SetText(Control(editor, kEditorResizeWidth), "300");
        outline = TreeOutline(GetDlgItem(editor, IDC_EDITOR_TREE));

        boxes.Answer(IDOK);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
        stayed = CurrentPage(sheet) == editor;
        Shot(sheet, "editor-structure-refused");

        // The save step after the destination: Finish makes the folder, runs unsaved.
        SelectStep(editor, "Destination folder");
        AddStep(editor, "Save format");
        boxes.Answer(IDYES, 2); // make the destination: asked for out, then out/resize
        boxes.Answer(IDNO); // not saved: run it anyway
        AnswerRunDialogs(look);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(outline,
        (std::vector<std::string> { "For every image", "  Resize", "  Destination folder" }));
    EXPECT_TRUE(stayed) << "the refused scenario keeps the editor";
    ASSERT_GE(boxes.texts.size(), 1u);
    EXPECT_TRUE(Contains(boxes.texts[0], "ERROR IN SCENARIO STRUCTURE")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "\"Resize\"")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "\"Save format\"")) << boxes.texts[0];
    ASSERT_EQ(boxes.texts.size(), 4u);
    EXPECT_TRUE(Contains(boxes.texts[3], "New scenario is not saved")) << boxes.texts[3];

    EXPECT_EQ(look->resultProcessed, "5");
    EXPECT_EQ(look->resultErrors, "0");
    EXPECT_EQ(look->resultMessage, "Completed successfully.");
    const std::set<std::string> written = FilesIn(target);
    ASSERT_EQ(written.size(), 5u);
    for (const std::string& name : written)
        EXPECT_EQ(Facts(target + "/" + name).width, 300) << name;
    // Not saved: nothing of it went into the scenario store.
    CPtrArray saved;
    AddSavedScenarios(&saved, nullptr);
    EXPECT_EQ(saved.GetSize(), 0);
    DeleteScenarioListEntries(&saved);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A scenario stored with a change and no save (before the check, or through Save) is refused
// from the popup before its pages, with the same message. With "Load last used scenario and
// profile" ticked, the Scenario Editor command still brings the editor with Add and Delete,
// loaded with that scenario, where it is mended; the popup then runs it.
TEST_F(ScenarioEditorTest, AStoredScenarioThatNeverSavesIsRefusedAndMendedInTheEditor)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Mended");
    MakeLargePhotos(folder, 3, 64, 48);
    auto* resize = MakeStep<IScenarioFunction>(kResizeFunction);
    auto* dest = MakeStep<CDestFolderFunction>(kFuncDestFolder);
    dest->destFolder = target.c_str();
    StoreScenario("Broken", { resize, dest });
    WriteSettingString("General", "BatchLUScenario", "Broken");
    WriteSettingDword("General", "BatchLoadLUProfile", 1);

    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 3);
    ASSERT_NE(frame, nullptr);

    BoxLog boxes;
    boxes.Answer(IDOK);
    SendMessage(frame, WM_COMMAND, IDM_BATCH_SAVED_FIRST, 0);
    ASSERT_EQ(boxes.texts.size(), 1u) << "no wizard, one message";
    EXPECT_TRUE(Contains(boxes.texts[0], "\"Resize\"")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "\"Save format\"")) << boxes.texts[0];
    EXPECT_FALSE(fs::exists(target));

    auto look = std::make_shared<WizardLook>();
    bool loadLastShown = false, addEnabled = false, deleteEnabled = false;
    std::string name;
    std::vector<std::string> outline;
    InEditorWizard(frame, [&](HWND sheet) {
        HWND loadLast = Control(CurrentPage(sheet), IDC_GENERAL_LOAD_LAST);
        loadLastShown
            = automation::IsVisible(loadLast) && automation::CheckState(loadLast) == BST_CHECKED;
        HWND editor = GoToEditor(sheet);
        name = automation::WindowText(GetDlgItem(editor, IDC_EDITOR_NAME));
        outline = TreeOutline(GetDlgItem(editor, IDC_EDITOR_TREE));
        SelectStep(editor, "Destination folder");
        addEnabled = automation::IsEnabled(GetDlgItem(editor, IDC_EDITOR_ADD));
        deleteEnabled = automation::IsEnabled(GetDlgItem(editor, IDC_EDITOR_DELETE));
        AddStep(editor, "Save format");
        Shot(sheet, "editor-mended");
        boxes.Answer(IDYES); // make the destination
        AnswerRunDialogs(look);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(look->done.load());
    EXPECT_TRUE(loadLastShown);
    EXPECT_EQ(name, "Broken");
    EXPECT_EQ(outline,
        (std::vector<std::string> { "For every image", "  Resize", "  Destination folder" }));
    EXPECT_TRUE(addEnabled);
    EXPECT_TRUE(deleteEnabled);
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(FilesIn(target).size(), 3u);

    // Stored mended under its own name: the popup runs it now.
    fs::remove_all(target);
    look = std::make_shared<WizardLook>();
    automation::PushDialogResponder([look](HWND sheet) {
        AnswerRunDialogs(look);
        automation::PushMessageBoxAnswer(IDYES); // the destination is made again
        WalkToFinish(sheet, [](HWND) {});
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_SAVED_FIRST, 0);
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(FilesIn(target).size(), 3u);
    automation::ClearMessageBoxResponders();
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Add offers the groups, under each its categories, under them the steps; a group or a
// category is described but cannot be added; General and the steps that need a choice on each
// picture are never offered; a step of "For all images" goes into that group of the editor.
TEST_F(ScenarioEditorTest, TheAvailableFunctionsAreATreeOfGroupsAndCategories)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakeLargePhotos(folder, 1, 32, 24);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 1);
    ASSERT_NE(frame, nullptr);

    std::vector<std::string> roots, categories, descriptions, editorOutline;
    std::vector<bool> okEnabled;
    std::string parentOfSave;
    std::vector<std::string> offered;
    InEditorWizard(frame, [&](HWND sheet) {
        HWND editor = GoToEditor(sheet);
        automation::PushDialogResponder([&](HWND dialog) {
            HWND tree = GetDlgItem(dialog, IDC_FUNCTIONS_TREE);
            HWND ok = GetDlgItem(dialog, IDOK);
            HWND label = GetDlgItem(dialog, IDC_FUNCTIONS_DESCRIPTION);
            for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root;
                 root = TreeNext(tree, root, TVGN_NEXT)) {
                roots.push_back(TreeText(tree, root));
                for (HTREEITEM c = TreeNext(tree, root, TVGN_CHILD); c;
                     c = TreeNext(tree, c, TVGN_NEXT))
                    categories.push_back(TreeText(tree, root) + "/" + TreeText(tree, c));
            }
            ForEachTreeItem(tree, [&](HTREEITEM item, int depth) {
                if (depth == 2)
                    offered.push_back(TreeText(tree, item));
            });
            const HTREEITEM save = FindTreeItem(tree, "Save format");
            parentOfSave
                = TreeText(tree, TreeNext(tree, TreeNext(tree, save, TVGN_PARENT), TVGN_PARENT))
                + "/" + TreeText(tree, TreeNext(tree, save, TVGN_PARENT));
            for (const char* text : { "For every image", "Image processing", "Save format" }) {
                SelectTreeItem(tree, FindTreeItem(tree, text));
                descriptions.push_back(automation::WindowText(label));
                okEnabled.push_back(automation::IsEnabled(ok));
            }
            Shot(dialog, "available-functions");
            // "File operations" is offered for the whole set only.
            SelectTreeItem(tree, FindTreeItem(tree, "File operations"));
            ClickAndRun(ok);
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_ADD));
        editorOutline = TreeOutline(GetDlgItem(editor, IDC_EDITOR_TREE));
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(roots, (std::vector<std::string> { "For every image", "For all images" }));
    EXPECT_EQ(categories,
        (std::vector<std::string> { "For every image/File processing",
            "For every image/Image processing", "For all images/File processing" }));
    EXPECT_EQ(parentOfSave, "For every image/File processing");
    EXPECT_EQ(descriptions,
        (std::vector<std::string> { "Group of functions which will be applied to every image.",
            "Operations on image", "Save image in selected format" }));
    EXPECT_EQ(okEnabled, (std::vector<bool> { false, false, true }));
    for (const char* never : { "General", "General for twain", "Select type of thumbnail export",
             "Flip horizontally", "Rotate 90 degrees clockwise" })
        EXPECT_EQ(std::count(offered.begin(), offered.end(), std::string(never)), 0) << never;
    EXPECT_EQ(editorOutline,
        (std::vector<std::string> { "For every image", "  Destination folder", "  Save format",
            "For all images", "  File operations" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Save stores the editor's scenario under a new name, and a profile of it under another; Esc
// while naming drops the new item; Delete asks and removes a stored profile. Load lists the
// predefined scenarios first, marked, then the stored ones with their profiles, and brings the
// chosen one into the tree; a predefined one never stored is built.
TEST_F(ScenarioEditorTest, SaveAndLoadKeepScenariosAndTheirProfiles)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakeLargePhotos(folder, 1, 32, 24);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 1);
    ASSERT_NE(frame, nullptr);

    BoxLog boxes;
    std::vector<std::string> saveOutline, loadOutline, loadedOutline;
    std::string nameAfterSave, profileAfterSave, cancelText, nameAfterLoad;
    bool escapeKeptDialog = false;
    InEditorWizard(frame, [&](HWND sheet) {
        HWND editor = GoToEditor(sheet);
        AddStep(editor, "Sharpen");
        // Save as a new scenario "Mine".
        SaveAsNewScenario("Mine");
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_SAVE));
        nameAfterSave = automation::WindowText(GetDlgItem(editor, IDC_EDITOR_NAME));
        // A profile "Small" of it; then a new item whose naming is given up with Esc; then
        // "Small" deleted again after its question.
        automation::PushDialogResponder([&](HWND dialog) {
            HWND tree = GetDlgItem(dialog, IDC_SAVE_TREE);
            SelectTreeItem(tree, FindTreeItem(tree, "Mine"));
            ClickAndRun(GetDlgItem(dialog, IDC_SAVE_NEW_PROFILE));
            automation::SetText(
                reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), "Small");
            automation::PressKeys(dialog, 0, VK_RETURN);
            glimmora::test::DispatchQueued();
            ClickAndRun(GetDlgItem(dialog, IDOK));
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_SAVE));
        profileAfterSave = automation::WindowText(GetDlgItem(editor, IDC_EDITOR_PROFILE));
        automation::PushDialogResponder([&](HWND dialog) {
            HWND tree = GetDlgItem(dialog, IDC_SAVE_TREE);
            ClickAndRun(GetDlgItem(dialog, IDC_SAVE_NEW_SCENARIO));
            automation::PressKeys(dialog, 0, VK_ESCAPE);
            glimmora::test::DispatchQueued();
            escapeKeptDialog = IsWindow(dialog) && !FindTreeItem(tree, "New scenario");
            saveOutline = TreeOutline(tree);
            Shot(dialog, "save-scenario");
            SelectTreeItem(tree, FindTreeItem(tree, "Small"));
            boxes.Answer(IDYES);
            ClickAndRun(GetDlgItem(dialog, IDC_SAVE_DELETE));
            cancelText = automation::WindowText(GetDlgItem(dialog, IDCANCEL));
            ClickAndRun(GetDlgItem(dialog, IDCANCEL));
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_SAVE));

        // Load: the predefined "Frame", never stored, is built.
        automation::PushDialogResponder([&](HWND dialog) {
            HWND tree = GetDlgItem(dialog, IDC_SCENARIOS_TREE);
            loadOutline = TreeOutline(tree);
            Shot(dialog, "load-scenario");
            SelectTreeItem(tree, FindTreeItem(tree, "Frame (Predefined)"));
            ClickAndRun(GetDlgItem(dialog, IDOK));
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_LOAD));
        nameAfterLoad = automation::WindowText(GetDlgItem(editor, IDC_EDITOR_NAME));
        loadedOutline = TreeOutline(GetDlgItem(editor, IDC_EDITOR_TREE));
        Shot(sheet, "editor-loaded");
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(nameAfterSave, "Mine");
    EXPECT_EQ(profileAfterSave, "Small");
    EXPECT_TRUE(escapeKeptDialog);
    EXPECT_EQ(saveOutline, (std::vector<std::string> { "Mine", "  Small" }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Would you like to delete profile \"Small\" for scenario \"Mine\"?");
    EXPECT_EQ(cancelText, "Close");
    CStringArray profiles;
    ListProfiles("Mine", &profiles);
    ASSERT_EQ(profiles.GetSize(), 1);
    EXPECT_EQ(std::string(profiles[0]), "Default");

    ASSERT_EQ(loadOutline.size(), 13u);
    EXPECT_EQ(loadOutline[0], "Convert format (Predefined)");
    EXPECT_EQ(loadOutline[11], "Wia Get Scenario (Predefined)");
    EXPECT_EQ(loadOutline[12], "Mine") << "the stored one after the predefined ones";
    EXPECT_EQ(nameAfterLoad, "Frame");
    EXPECT_EQ(loadedOutline,
        (std::vector<std::string> {
            "For every image", "  Destination folder", "  Frame", "  Save format" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Finish on a new scenario asks whether to store it (Cancel stays); on a scenario named like a
// predefined one it asks whether to make a new one (No runs without storing). Every button of
// the editor carries its tip.
namespace {

// The 16 x 16 picture a button shows (its icon's colour pixels as 0xRRGGBB), or none.
std::vector<std::uint32_t> ButtonPicture(HWND button)
{
    auto icon = reinterpret_cast<HICON>(SendMessage(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ICONINFO info {};
    if (!icon || !GetIconInfo(icon, &info) || !info.hbmColor)
        return {};
    std::vector<std::uint32_t> pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            pixels.push_back(std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return pixels;
}

// The same picture, compared where the theme's is opaque.
bool SamePicture(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& theme)
{
    if (shown.size() != theme.size() || shown.empty())
        return false;
    int differ = 0, opaque = 0;
    for (size_t i = 0; i < theme.size(); ++i) {
        if ((theme[i] >> 24) != 0xFF)
            continue;
        ++opaque;
        if ((shown[i] & 0xFFFFFF) != (theme[i] & 0xFFFFFF))
            ++differ;
    }
    return opaque > 0 && differ * 10 < opaque;
}

} // namespace

TEST_F(ScenarioEditorTest, FinishAsksAboutUnsavedAndPredefinedNamesAndButtonsHaveTips)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Converted");
    MakeLargePhotos(folder, 2, 32, 24);
    fs::create_directories(target);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 2);
    ASSERT_NE(frame, nullptr);

    BoxLog boxes;
    std::vector<std::string> tips;
    std::vector<std::uint32_t> loadPicture, savePicture;
    bool stayed = false;
    auto look = std::make_shared<WizardLook>();
    InEditorWizard(frame, [&](HWND sheet) {
        HWND editor = GoToEditor(sheet);
        for (int id : { IDC_EDITOR_ADD, IDC_EDITOR_DELETE, IDC_EDITOR_UP, IDC_EDITOR_DOWN,
                 IDC_EDITOR_NEW, IDC_EDITOR_MANAGE, IDC_EDITOR_LOAD, IDC_EDITOR_SAVE })
            tips.push_back(TipOf(editor, id));
        loadPicture = ButtonPicture(GetDlgItem(editor, IDC_EDITOR_LOAD));
        savePicture = ButtonPicture(GetDlgItem(editor, IDC_EDITOR_SAVE));
        SelectStep(editor, "Destination folder");
        automation::SetText(Control(editor, IDC_DEST_FOLDER), target);
        boxes.Answer(IDCANCEL);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
        stayed = CurrentPage(sheet) == editor;

        automation::PushDialogResponder([](HWND dialog) {
            HWND tree = GetDlgItem(dialog, IDC_SCENARIOS_TREE);
            SelectTreeItem(tree, FindTreeItem(tree, "Convert format (Predefined)"));
            ClickAndRun(GetDlgItem(dialog, IDOK));
        });
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_LOAD));
        SelectStep(editor, "Destination folder");
        automation::SetText(Control(editor, IDC_DEST_FOLDER), target);
        boxes.Answer(IDNO);
        AnswerRunDialogs(look);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(tips,
        (std::vector<std::string> { "Add new function", "Delete selected function", "Move up",
            "Move down", "New scenario", "Import, Export, Delete scenario", "Load scenario",
            "Save" }));
    // Load shows an open folder and Save a floppy disk, as the desktop's theme draws them
    // (the themes' document-open and document-save read the other way round at this size).
    glimmora::comctl::IconLookup theme(
        glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    std::vector<std::uint32_t> openFolder, floppy;
    if (theme.Load("folder-open", 16, &openFolder) && theme.Load("media-floppy", 16, &floppy)) {
        EXPECT_TRUE(SamePicture(loadPicture, openFolder)) << "Load";
        EXPECT_TRUE(SamePicture(savePicture, floppy)) << "Save";
    }
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "New scenario is not saved.\nWould you like to save it?");
    EXPECT_EQ(boxes.texts[1],
        "Attempt to save scenario \"Convert format\" before processing:\nCannot save to "
        "predefined scenario.\nWould you like to create new?");
    EXPECT_EQ(look->resultProcessed, "2");
    EXPECT_EQ(FilesIn(target).size(), 2u);
    CPtrArray saved;
    AddSavedScenarios(&saved, nullptr);
    EXPECT_EQ(saved.GetSize(), 0) << "No stores nothing";
    DeleteScenarioListEntries(&saved);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// The first page of a wizard started from an album names the album, and its log hint names
// the folder this build writes its own log into.
TEST_F(ScenarioEditorTest, TheGeneralPageNamesTheAlbumAndTheLogFolder)
{
    ImageFiles imageFiles;
    const std::string photos = HomePath("Photos"), album = HomePath("Holiday.kda");
    MakeLargePhotos(photos, 2, 32, 24);
    MasterOnTestThread app;
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    ASSERT_TRUE(SetAlbumNameInFile(album.c_str(), "Summer by the sea"));
    {
        std::vector<ComPtr<CImageItem>> held;
        CPtrArray items; // held's
        for (const std::string& name : FilesIn(photos)) {
            auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
            item->m_path = (photos + "/" + name).c_str();
            items.Add(item.Get());
            held.push_back(std::move(item));
        }
        ASSERT_TRUE(LinkItemsToAlbumFile(album.c_str(), items, nullptr, nullptr));
    }
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs));
    app.Barrier();
    const HWND frame = app.Frames().back();
    ASSERT_TRUE(app.PumpUntil([&] { return Rows(FirstPane(frame)) == 2; }, kWindowGuardMs));

    std::string source, hint;
    bool subfoldersShown = true;
    automation::PushDialogResponder([&](HWND sheet) {
        HWND general = CurrentPage(sheet);
        source = automation::WindowText(Control(general, IDC_GENERAL_SOURCE));
        hint = automation::WindowText(Control(general, IDC_GENERAL_LOG_LABEL));
        subfoldersShown = automation::IsVisible(Control(general, IDC_GENERAL_SUBFOLDERS));
        Shot(sheet, "general-album");
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_CONVERT, 0);
    EXPECT_EQ(source, "Album: Summer by the sea");
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(MAX_PATH, temp), 0u);
    EXPECT_TRUE(Contains(hint, temp)) << hint;
    EXPECT_FALSE(Contains(hint, "WINDOWS")) << hint;
    EXPECT_FALSE(subfoldersShown) << "an album has no subfolders to take";
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// A folder's run with "Include subfolders" and the wildcard *.jpg over a tree three levels
// deep (with a link back to its top): every JPEG of the tree is processed and keeps its place below
// the destination (a name with two dots loses only its last extension), the PNG files are left, and
// the count says so.
TEST_F(ScenarioEditorTest, IncludeSubfoldersTakesTheWholeTreeThroughTheWildcard)
{
    ImageFiles imageFiles;
    const std::string root = HomePath("Tree"), target = HomePath("Out");
    MakeLargePhotos(root, 2, 40, 30); // photo 000.jpg, photo 001.jpg
    MakeLargePhotos(root + "/2019", 1, 40, 30);
    MakeLargePhotos(root + "/2019/May", 2, 40, 30);
    for (const std::string& folder : { root, root + "/2019/May" }) {
        fs::rename(folder + "/photo 000.jpg", folder + "/scan.png.jpg");
        fs::copy_file(folder + "/scan.png.jpg", folder + "/left out.png");
    }
    // The .png files are real PNG pictures: only the wildcard keeps them out.
    for (const std::string& png : { root + "/left out.png", root + "/2019/May/left out.png" }) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitLoadBitmap(png.c_str(), &bitmap, 24, KIT_ORDER_BGR), KIT_SUCCESS);
        ASSERT_EQ(
            KitSaveFile(png.c_str(), &bitmap, KIT_FMT_PNG, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    // A link back to the top: the tree is walked once, not round and round.
    fs::create_directory_symlink(root, root + "/2019/May/back to the top");
    auto* dest = MakeStep<CDestFolderFunction>(kFuncDestFolder);
    dest->destFolder = target.c_str();
    dest->retainFolderStructure = 1;
    auto* format = MakeStep<CSaveFormatFunction>(kFuncSaveFormat);
    InitStepSaveOptions(format->saveOptions, KIT_FMT_PNG);
    StoreScenario("To PNG", { dest, format });

    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, root, 3); // two pictures and a folder
    ASSERT_NE(frame, nullptr);
    auto look = std::make_shared<WizardLook>();
    automation::PushDialogResponder([&, look](HWND sheet) {
        AnswerRunDialogs(look);
        automation::PushMessageBoxAnswer(IDYES); // the destination is made
        WalkToFinish(sheet, [&](HWND page) {
            if (HWND subfolders = Control(page, IDC_GENERAL_SUBFOLDERS)) {
                ClickAndRun(subfolders);
                automation::SetText(Control(page, IDC_GENERAL_FILTER), "*.jpg");
                Shot(sheet, "general-subfolders");
            }
        });
    });
    SendMessage(frame, WM_COMMAND, IDM_BATCH_SAVED_FIRST, 0);
    ASSERT_TRUE(look->done.load());
    automation::ClearMessageBoxResponders();
    EXPECT_EQ(look->resultProcessed, "5");
    EXPECT_EQ(look->resultErrors, "0");
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(target))
        if (entry.is_regular_file())
            written.insert(fs::relative(entry.path(), target).string());
    EXPECT_EQ(written,
        (std::set<std::string> { "scan.png.png", "photo 001.png", "2019/photo 000.png",
            "2019/May/scan.png.png", "2019/May/photo 001.png" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Three of eleven photos selected, "Selected in the current view" left as offered, a step
// added in the editor and moved first, Finish first without a destination (told), then with
// one: the run takes the three selected photos and nothing else.
TEST_F(ScenarioEditorTest, AnAddedStepKeepsTheRunOnTheSelectedPhotos)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), target = HomePath("Framed");
    MakeLargePhotos(folder, 11, 64, 48);
    fs::create_directories(target);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 11);
    ASSERT_NE(frame, nullptr);
    SelectRowsFrom(FirstPane(frame), 2, 3);

    BoxLog boxes;
    auto look = std::make_shared<WizardLook>();
    int offered = -1, stillSelected = -1;
    InEditorWizard(frame, [&](HWND sheet) {
        HWND general = CurrentPage(sheet);
        offered = automation::CheckState(Control(general, IDC_GENERAL_SELECTED));
        ClickAndRun(Control(general, IDC_GENERAL_LOG));
        HWND editor = GoToEditor(sheet);
        AddStep(editor, "3D Border");
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_UP));
        ClickAndRun(GetDlgItem(editor, IDC_EDITOR_UP));
        boxes.Answer(IDOK); // no destination yet
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
        SelectStep(editor, "Destination folder");
        automation::SetText(Control(editor, IDC_DEST_FOLDER), target);
        ClickAndRun(Control(editor, IDC_DEST_WARN));
        stillSelected = automation::CheckState(Control(general, IDC_GENERAL_SELECTED));
        boxes.Answer(IDNO); // not saved: run it anyway
        AnswerRunDialogs(look);
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(look->done.load());
    EXPECT_EQ(offered, BST_CHECKED);
    EXPECT_EQ(stillSelected, BST_CHECKED);
    EXPECT_EQ(look->resultProcessed, "3");
    EXPECT_EQ(look->resultErrors, "0");
    EXPECT_EQ(FilesIn(target).size(), 3u);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
