// tests/imagefile/file_types_dialogs_test.cpp
//
// The file types dialogs driven as a user drives them, headless, over the registry of the
// test's own home: the list starts from the stored associations, ticking and unticking rows
// and the scan switch are written back on OK and forgotten on Cancel, adding a type checks
// what was typed, removing a type asks first, and predefined types keep their fixed fields.
// Every window's "&File Types Associations..." command opens the list once the layer is loaded.
#include "imagefile/file_types_dialogs.h"

#include "core/frame/base_frame.h"
#include "core/frame/frame_hooks.h"
#include "core/settings.h"
#include "imagefile/image_file_services.h"
#include "imagefile/shell/file_associations.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/file_types_dialogs.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

// SetUp hands these two paths to RegisterExtension as the program and its library. The tests check
// what gets registered, not the paths themselves.
const char* const kProgram = "/opt/glimmora/Corva.exe";
const char* const kLibrary = "/opt/glimmora/Corvan.dll";

// A click, and what it sets off.
void Press(HWND button)
{
    // The queue is drained after the click so that the caller's next read sees its effect. A click
    // that opens a modal dialog comes back once that dialog has closed, so its responder or
    // message box answer must be pushed before calling this.
    EXPECT_TRUE(automation::Click(button));
    glimmora::test::DispatchQueued();
}

HWND Control(HWND dialog, int id)
{
    return automation::FindWindowByControlId(dialog, id);
}

// Searches from the start of the list, as -1 means for LVM_FINDITEM, and gives the row index or -1
// when no row has the text.
int FindRow(HWND list, const char* text)
{
    LVFINDINFO find {};
    find.flags = LVFI_STRING;
    find.psz = text;
    return static_cast<int>(
        SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// A list view keeps the check box as a state image number: 1 is unticked, 2 is ticked.
// INDEXTOSTATEIMAGEMASK(2) is 2 << 12, or 0x2000, compared after masking with 0xF000.
bool RowChecked(HWND list, int row)
{
    const UINT state = static_cast<UINT>(
        SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

// Selects the row of text as a click would.
int SelectRow(HWND list, const char* text)
{
    const int row = FindRow(list, text);
    // The function returns a value, so the fatal ASSERT form cannot be used here. A missing row is
    // recorded as a failure and the caller goes on.
    EXPECT_GE(row, 0) << text;
    LVITEM item {};
    // Just the bits named in stateMask change, so selecting a row leaves its check box image as it
    // was.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return row;
}

// Flips the check box of the row of text with the space bar.
void ToggleRow(HWND list, const char* text)
{
    // The space bar acts on the focused row of the focused control, so the row is selected and the
    // list given the focus before the key goes in.
    SelectRow(list, text);
    SetFocus(list);
    automation::PressKey(list, VK_SPACE);
    glimmora::test::DispatchQueued();
}

// Reads the stored settings of one extension straight from the registry, past the dialogs, to show
// what OK or Cancel left behind. When nothing is stored, the returned settings hold no stored
// values, so a caller that cares must pass exists.
FileTypeSettings Saved(const char* extension, bool* exists = nullptr)
{
    FileTypeSettings settings;
    HKEY root = nullptr;
    // Creating rather than opening the key gives a valid root even when nothing has been stored
    // under it yet.
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
        &root, nullptr);
    const int found = LoadFileTypeSettings(root, extension, settings);
    RegCloseKey(root);
    if (exists)
        *exists = found == 1;
    return settings;
}

// Either mark counts: a verb of the program's own beside the others, or the open command being the
// program's. It therefore holds for types registered with action 1 and with action 2.
bool Associated(const char* extension)
{
    ExtensionAssociation record;
    QueryExtensionAssociation(&record, extension);
    return record.ownVerbExists || record.openIsOwn;
}

// A picture of the dialog, kept where GLIMMORA_KEEP_FILE_TYPES_PNG names a folder.
void Picture(HWND dialog, const std::string& name)
{
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::UpdateWindow(dialog);
    const char* keep = getenv("GLIMMORA_KEEP_FILE_TYPES_PNG");
    // Without the variable the picture still goes into the test's home, so drawing and saving the
    // dialog are checked on each run.
    const std::string path = keep ? std::string(keep) + "/" + name : HomePath(name);
    EXPECT_TRUE(automation::SaveWindowPng(dialog, path));
}

// Each test starts from the same state: jpg registered with action 1, myx registered with action 2
// and also stored as an added type, and no dialog answers waiting. The expectations in the tests
// are differences from that state.
class FileTypesDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders are redirected before anything is registered, so that associations and the
        // default list land in the test's home and not in those of the person running the tests.
        setenv("XDG_DATA_HOME", HomePath("xdg-data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", HomePath("xdg-config").c_str(), 1);
        // Responders and message box answers are shared by the whole process. Any left by a failed
        // test would otherwise answer the dialogs of the next one.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        // jpg belongs to the program as the default, the rest to nobody; one type the user
        // added, associated as a secondary verb.
        ASSERT_EQ(RegisterExtension("jpg", 1, nullptr, kProgram, kLibrary), 0);
        // An added type lives in two places: its settings under the file types key and its
        // association. Both are set up here, and the removal test expects both to be gone. Note
        // the differing results: SaveFileTypeSettings gives 1 on success, RegisterExtension 0.
        FileTypeSettings added;
        added.registerAction = 2;
        added.type = "MYX";
        added.description = "My pictures";
        HKEY root = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &root, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(SaveFileTypeSettings(root, "myx", added), 1);
        RegCloseKey(root);
        ASSERT_EQ(RegisterExtension("myx", 2, &added, kProgram, kLibrary), 0);
    }
    void TearDown() override
    {
        // A responder still waiting means that a dialog the test expected did not open.
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
};

TEST_F(FileTypesDialogs, TheSetReflectsTheStoredAssociations)
{
    FileTypeSet set;
    BuildFileTypeSet(set);
    // Presence is asserted first, because indexing a map with an absent key would add an empty
    // entry, which the lines below would then dereference.
    ASSERT_TRUE(set.entries.count("jpg") && set.entries.count("gif") && set.entries.count("myx"));
    const FileTypeEntry& jpg = *set.entries["jpg"];
    EXPECT_TRUE(jpg.associated && jpg.openByDefault && jpg.predefined);
    EXPECT_FALSE(jpg.changed);
    const FileTypeEntry& gif = *set.entries["gif"];
    EXPECT_FALSE(gif.associated || gif.openByDefault);
    const FileTypeEntry& myx = *set.entries["myx"];
    EXPECT_FALSE(myx.predefined);
    // An added type belongs to none of the predefined groups, which is marked by 0xFFFFFFFF.
    EXPECT_EQ(myx.group, static_cast<DWORD>(-1));
    EXPECT_EQ(myx.description, "My pictures");
    EXPECT_TRUE(myx.associated);
    EXPECT_EQ(set.scanAllExtensions, 0u);

    // System types are looked up apart from picture types: txt is found, while jpg, though
    // predefined, gives null. A null extension is accepted and gives null too.
    ASSERT_NE(FindSystemFileType("txt"), nullptr);
    EXPECT_STREQ(FindSystemFileType("txt")->description, "Text document");
    EXPECT_EQ(FindSystemFileType("jpg"), nullptr);
    EXPECT_EQ(FindSystemFileType(nullptr), nullptr);
}

TEST_F(FileTypesDialogs, OkWritesTheTickedRowsBack)
{
    // Each flag starts as the opposite of what is expected below, so a responder that did not run
    // fails the test.
    bool jpgChecked = false, gifChecked = true, removeEnabled = true, boldDropped = false;
    // The responder runs while EditFileTypes is still waiting on its dialog, which is why it can
    // capture these locals by reference.
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = Control(dialog, IDC_FILE_TYPES_LIST);
        jpgChecked = RowChecked(list, FindRow(list, "jpg"));
        gifChecked = RowChecked(list, FindRow(list, "gif"));
        SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(FindRow(list, "jpg")), FALSE);
        Picture(dialog, "file_types.png");
        SelectRow(list, "jpg");
        removeEnabled = automation::IsEnabled(Control(dialog, IDC_FILE_TYPES_REMOVE));
        ToggleRow(list, "gif");
        ToggleRow(list, "jpg");
        // The row's lParam holds a pointer to its FileTypeEntry. It is read while the dialog is
        // open, to see the entry before OK writes anything.
        auto* jpg = reinterpret_cast<FileTypeEntry*>([&] {
            LVITEM item {};
            item.mask = LVIF_PARAM;
            item.iItem = FindRow(list, "jpg");
            SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
            return item.lParam;
        }());
        // Unticking clears openByDefault in the entry at once, not at OK.
        boldDropped = jpg && !jpg->openByDefault;
        Press(Control(dialog, IDC_FILE_TYPES_SCAN_ALL));
        Press(Control(dialog, IDOK));
    });
    EXPECT_EQ(EditFileTypes(nullptr), IDOK);
    EXPECT_TRUE(jpgChecked);
    EXPECT_FALSE(gifChecked);
    EXPECT_FALSE(removeEnabled);
    EXPECT_TRUE(boldDropped);

    // Ticking gif stores action 2, the secondary verb, not the default. Unticking jpg takes it
    // from 1 to 3: the association goes, but a record of the refusal stays stored.
    EXPECT_TRUE(Associated("gif"));
    EXPECT_EQ(Saved("gif").registerAction, 2u);
    EXPECT_FALSE(Associated("jpg"));
    EXPECT_EQ(Saved("jpg").registerAction, 3u);
    bool pngSaved = true;
    Saved("png", &pngSaved);
    EXPECT_FALSE(pngSaved) << "an untouched row is not written";
    DWORD scan = 0;
    RegReadDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "ScanAllExtensions", &scan);
    EXPECT_EQ(scan, 1u);
}

// The desktop opens a file by the person's own default list, not by our registry: a type the
// program is asked to open by default becomes its first choice there, unticking it takes the
// program out again, and every other line of the list stays as it was.
TEST_F(FileTypesDialogs, OpenByDefaultIsWrittenIntoThePersonsDefaultList)
{
    const std::string list = HomePath("xdg-config/mimeapps.list");
    // The surroundings are there to be damaged: a comment line, another type's line, a blank line,
    // and a second image/gif line in a different section that must not be taken for the default
    // one.
    const std::string others = "# the person's own\n[Default Applications]\n"
                               "image/png=viewer.desktop;\nimage/gif=viewer.desktop;\n\n"
                               "[Added Associations]\nimage/gif=viewer.desktop;\n";
    // The result is not checked, since the folder may exist already.
    mkdir(HomePath("xdg-config").c_str(), 0700);
    glimmora::test::WriteFileBytes(list, others);
    struct Round {
        const char* what;
        std::function<void(HWND)> drive; // in the list, before OK
        std::string expected;
    };
    // The rounds run in order on one file. The first puts glimmora.desktop before viewer.desktop
    // on the gif line; the second starts from that and must bring back the original text byte for
    // byte.
    const Round rounds[] = {
        { "the edit dialog's default choice",
            [](HWND dialog) {
                // Pushed before the Edit button is pressed, because that press does not return
                // until the edit dialog has closed.
                automation::PushDialogResponder([](HWND edit) {
                    // gif starts unassociated, and the default choice is enabled only while the
                    // type is associated, so this box has to be ticked first.
                    Press(Control(edit, IDC_FILE_TYPE_ASSOCIATE));
                    Press(Control(edit, IDC_FILE_TYPE_DEFAULT));
                    Press(Control(edit, IDOK));
                });
                SelectRow(Control(dialog, IDC_FILE_TYPES_LIST), "gif");
                Press(Control(dialog, IDC_FILE_TYPES_EDIT));
            },
            "# the person's own\n[Default Applications]\nimage/png=viewer.desktop;\n"
            "image/gif=glimmora.desktop;viewer.desktop;\n\n"
            "[Added Associations]\nimage/gif=viewer.desktop;\n" },
        { "the row unticked",
            [](HWND dialog) { ToggleRow(Control(dialog, IDC_FILE_TYPES_LIST), "gif"); }, others },
    };
    for (const Round& round : rounds) {
        automation::PushDialogResponder([&](HWND dialog) {
            round.drive(dialog);
            Press(Control(dialog, IDOK));
        });
        EXPECT_EQ(EditFileTypes(nullptr), IDOK) << round.what;
        EXPECT_EQ(glimmora::test::ReadFileBytes(list), round.expected) << round.what;
        struct stat info { };
        // The list is expected to have no ".new" file left beside it; stat gives -1 when the file
        // is absent.
        EXPECT_EQ(stat((list + ".new").c_str(), &info), -1) << "no temporary file is left";
    }
}

TEST_F(FileTypesDialogs, CancelAppliesNothing)
{
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = Control(dialog, IDC_FILE_TYPES_LIST);
        ToggleRow(list, "gif");
        ToggleRow(list, "jpg");
        SelectRow(list, "myx");
        // Yes takes myx out of the dialog's list, but Cancel must still leave its stored settings
        // and its association in place.
        automation::PushMessageBoxAnswer(IDYES);
        Press(Control(dialog, IDC_FILE_TYPES_REMOVE));
        Press(Control(dialog, IDC_FILE_TYPES_SCAN_ALL));
        Press(Control(dialog, IDCANCEL));
    });
    EXPECT_EQ(EditFileTypes(nullptr), IDCANCEL);
    EXPECT_FALSE(Associated("gif"));
    EXPECT_TRUE(Associated("jpg"));
    EXPECT_TRUE(Associated("myx"));
    // One flag serves both checks, as Saved sets it on each call: false for gif, then true for
    // myx.
    bool saved = true;
    Saved("gif", &saved);
    EXPECT_FALSE(saved);
    Saved("myx", &saved);
    EXPECT_TRUE(saved);
    DWORD scan = 7;
    // A nonzero result means the value does not exist: a cancelled switch leaves nothing behind,
    // not even a stored 0.
    EXPECT_NE(RegReadDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "ScanAllExtensions", &scan), 0);
}

TEST_F(FileTypesDialogs, AddingATypeChecksWhatWasTyped)
{
    struct Attempt {
        const char* typed;
        BOOL openByDefault;
        const char* refusal; // null: accepted
    };
    // The accepted attempt comes last because it closes the edit dialog; a refusal leaves it open
    // for the next. Leading dots and trailing spaces are dropped and case is ignored in the
    // comparison, so ".Jpg " is reported as Jpg and clashes with jpg, while "..myz  " becomes myz.
    const Attempt attempts[] = {
        { ".Jpg ", FALSE, "Extension Jpg is already registered (description: " },
        { "TXT", TRUE,
            "Cannot set default association for extension TXT because it is one of the "
            "system types (description: Text document)." },
        { "a/b", FALSE, "Extension a/b contains illegal symbol: /" },
        { "", FALSE, "Extension is empty" },
        { "..myz  ", FALSE, nullptr },
    };
    std::string title, shownExtension;
    bool added = false, removable = false;
    automation::PushDialogResponder([&](HWND dialog) {
        automation::PushDialogResponder([&](HWND edit) {
            title = automation::WindowText(edit);
            HWND extension = Control(edit, IDC_FILE_TYPE_EXTENSION);
            // Index 1 of this list is what the saved record below holds as kind 2.
            automation::Select(Control(edit, IDC_FILE_TYPE_TREAT_AS), 1);
            for (const Attempt& attempt : attempts) {
                // Cleared on each pass, so the count below covers this attempt alone.
                automation::ClearShownMessageBoxes();
                automation::SetText(extension, attempt.typed);
                // The box is clicked only when it differs from what the attempt wants: TXT needs
                // it on, and a/b needs it off again.
                if ((automation::CheckState(Control(edit, IDC_FILE_TYPE_DEFAULT)) == BST_CHECKED)
                    != static_cast<bool>(attempt.openByDefault))
                    Press(Control(edit, IDC_FILE_TYPE_DEFAULT));
                // A refusal shows a message box that waits for an answer, so the answer is queued
                // before OK is pressed.
                if (attempt.refusal)
                    automation::PushMessageBoxAnswer(IDOK);
                else
                    Picture(edit, "add_file_type.png");
                Press(Control(edit, IDOK));
                const auto shown = automation::ShownMessageBoxes();
                if (attempt.refusal) {
                    ASSERT_EQ(shown.size(), 1u) << attempt.typed;
                    // Searching backwards from position 0 is a test for a prefix. The refusal for
                    // Jpg is cut before the description, which is not spelled out here.
                    EXPECT_EQ(shown[0].text.rfind(attempt.refusal, 0), 0u) << shown[0].text;
                    EXPECT_EQ(automation::FocusedWindow(), extension) << attempt.typed;
                } else {
                    EXPECT_TRUE(shown.empty());
                    // Read after OK, so it shows the text as the dialog tidied it, not as it was
                    // typed.
                    shownExtension = automation::WindowText(extension);
                }
            }
        });
        Press(Control(dialog, IDC_FILE_TYPES_ADD));
        HWND list = Control(dialog, IDC_FILE_TYPES_LIST);
        const int row = FindRow(list, "myz");
        // The new row must arrive both ticked and selected. The row test comes first, so a missing
        // row is not asked for its state.
        added = row >= 0 && RowChecked(list, row)
            && (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED)
                & LVIS_SELECTED);
        removable = automation::IsEnabled(Control(dialog, IDC_FILE_TYPES_REMOVE));
        // Remove asks, and No keeps the row.
        automation::PushMessageBoxAnswer(IDNO);
        Press(Control(dialog, IDC_FILE_TYPES_REMOVE));
        EXPECT_GE(FindRow(list, "myz"), 0);
        Press(Control(dialog, IDOK));
    });
    EXPECT_EQ(EditFileTypes(nullptr), IDOK);
    EXPECT_EQ(title, "Add file type");
    EXPECT_EQ(shownExtension, "myz");
    EXPECT_TRUE(added);
    EXPECT_TRUE(removable);
    bool exists = false;
    // Neither a type nor a description was given, so both fall back to the extension in capitals:
    // myz gives MYZ.
    const FileTypeSettings myz = Saved("myz", &exists);
    ASSERT_TRUE(exists);
    EXPECT_EQ(myz.registerAction, 2u);
    EXPECT_EQ(myz.kind, 2u);
    EXPECT_EQ(myz.type, "MYZ");
    EXPECT_EQ(myz.description, "MYZ");
    EXPECT_TRUE(Associated("myz"));
}

TEST_F(FileTypesDialogs, RemovingAnAddedTypeForgetsIt)
{
    std::string question;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = Control(dialog, IDC_FILE_TYPES_LIST);
        SelectRow(list, "myx");
        automation::PushMessageBoxAnswer(IDYES);
        Press(Control(dialog, IDC_FILE_TYPES_REMOVE));
        const auto shown = automation::ShownMessageBoxes();
        if (!shown.empty())
            question = shown.back().text;
        // The row disappears as soon as the question is answered with Yes, and with no row
        // selected Edit is disabled.
        EXPECT_LT(FindRow(list, "myx"), 0);
        EXPECT_FALSE(automation::IsEnabled(Control(dialog, IDC_FILE_TYPES_EDIT)));
        Press(Control(dialog, IDOK));
    });
    EXPECT_EQ(EditFileTypes(nullptr), IDOK);
    EXPECT_EQ(question, "Do you really want to delete file type \"myx\"?");
    bool exists = true;
    Saved("myx", &exists);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(Associated("myx"));
}

TEST_F(FileTypesDialogs, PredefinedTypesKeepTheirFixedFields)
{
    struct Case {
        const char* extension;
        bool treatAsEnabled;
    };
    for (const Case& c : { Case { "jpg", false }, Case { "avi", true } }) {
        // Again each value starts opposite to the expected one; treatAs depends on the case, so it
        // is derived from it.
        bool typeEnabled = true, noteShown = false, treatAs = !c.treatAsEnabled;
        bool extensionReadOnly = false;
        automation::PushDialogResponder([&](HWND dialog) {
            automation::PushDialogResponder([&](HWND edit) {
                typeEnabled = automation::IsEnabled(Control(edit, IDC_FILE_TYPE_TYPE));
                noteShown = automation::IsVisible(Control(edit, IDC_FILE_TYPE_PREDEFINED));
                treatAs = automation::IsEnabled(Control(edit, IDC_FILE_TYPE_TREAT_AS));
                extensionReadOnly = GetWindowLong(Control(edit, IDC_FILE_TYPE_EXTENSION), GWL_STYLE)
                    & ES_READONLY;
                if (std::string(c.extension) == "jpg")
                    Picture(edit, "edit_file_type.png");
                // The default choice is there only while the type is associated.
                for (int round = 0; round < 2; ++round) {
                    // Each round checks the pair of boxes and then flips the association. Two
                    // rounds cover both states whichever comes first: jpg starts associated, avi
                    // does not.
                    const bool associated
                        = automation::CheckState(Control(edit, IDC_FILE_TYPE_ASSOCIATE))
                        == BST_CHECKED;
                    EXPECT_EQ(
                        automation::IsEnabled(Control(edit, IDC_FILE_TYPE_DEFAULT)), associated);
                    if (!associated)
                        EXPECT_EQ(automation::CheckState(Control(edit, IDC_FILE_TYPE_DEFAULT)),
                            BST_UNCHECKED);
                    Press(Control(edit, IDC_FILE_TYPE_ASSOCIATE));
                }
                Press(Control(edit, IDCANCEL));
            });
            HWND list = Control(dialog, IDC_FILE_TYPES_LIST);
            SelectRow(list, c.extension);
            Press(Control(dialog, IDC_FILE_TYPES_EDIT));
            Press(Control(dialog, IDCANCEL));
        });
        EXPECT_EQ(EditFileTypes(nullptr), IDCANCEL);
        EXPECT_FALSE(typeEnabled) << c.extension;
        EXPECT_TRUE(noteShown) << c.extension;
        EXPECT_EQ(treatAs, c.treatAsEnabled) << c.extension;
        EXPECT_TRUE(extensionReadOnly) << c.extension;
    }
}

TEST_F(FileTypesDialogs, TypingIsLimitedAndAChosenTypeFillsTheBlanks)
{
    std::string typed, description;
    LRESULT treatAs = -1;
    bool typeListed = false;
    automation::PushDialogResponder([&](HWND dialog) {
        automation::PushDialogResponder([&](HWND edit) {
            HWND extension = Control(edit, IDC_FILE_TYPE_EXTENSION);
            SetFocus(extension);
            // Sent as keystrokes, because an edit control's length limit holds for typing but not
            // for text set by a program. Of the 20 letters a to t, the first 15, a to o, are kept.
            automation::Type(extension, "abcdefghijklmnopqrst");
            glimmora::test::DispatchQueued();
            typed = automation::WindowText(extension);
            HWND types = Control(edit, IDC_FILE_TYPE_TYPE);
            const auto names = automation::ListItems(types);
            const auto avi = std::find(names.begin(), names.end(), "AVI");
            // The type of the added myx must be offered beside the built-in ones, and exactly
            // once.
            typeListed = avi != names.end() && std::count(names.begin(), names.end(), "MYX") == 1;
            if (avi != names.end())
                automation::Select(types, static_cast<int>(avi - names.begin()));
            // The dialog fills the other fields in answer to the selection, so the queue is
            // drained before they are read.
            glimmora::test::DispatchQueued();
            description = automation::WindowText(Control(edit, IDC_FILE_TYPE_DESCRIPTION));
            treatAs = SendMessage(Control(edit, IDC_FILE_TYPE_TREAT_AS), CB_GETCURSEL, 0, 0);
            Press(Control(edit, IDCANCEL));
        });
        Press(Control(dialog, IDC_FILE_TYPES_ADD));
        EXPECT_LT(FindRow(Control(dialog, IDC_FILE_TYPES_LIST), "abcdefghijklmno"), 0);
        Press(Control(dialog, IDCANCEL));
    });
    EXPECT_EQ(EditFileTypes(nullptr), IDCANCEL);
    EXPECT_EQ(typed, "abcdefghijklmno");
    EXPECT_TRUE(typeListed);
    EXPECT_EQ(description, "Video for Windows");
    EXPECT_EQ(treatAs, 1);
}

TEST_F(FileTypesDialogs, EveryWindowsMenuOpensTheListOnceTheLayerIsLoaded)
{
    // Null removes any hooks an earlier test installed, so the frame starts with the core alone.
    InstallFrameCommandHooks(nullptr);
    auto* frame = new CBaseFrame;
    ASSERT_TRUE(frame->Create(nullptr, "file types", WS_OVERLAPPEDWINDOW, RECT { 0, 0, 300, 200 }));
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, ID_FILE_TYPES, "&File Types Associations...");
    // The popup belongs to no menu bar. The frame is sent the message that precedes showing a
    // popup, and updates the items of the menu it is handed.
    auto grayed = [&] {
        SendMessage(frame->GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        return (GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED) != 0;
    };
    EXPECT_TRUE(grayed()); // the core alone has no dialog to show

    LoadImageFileSettings();
    EXPECT_FALSE(grayed());
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        Press(Control(dialog, IDCANCEL));
    });
    // SendMessage returns after the dialog has been closed by the responder, so title is already
    // set on the next line.
    SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_FILE_TYPES, 0);
    EXPECT_FALSE(title.empty());
    EXPECT_TRUE(Associated("jpg")); // cancelled: nothing written

    DestroyMenu(popup);
    frame->DestroyWindow();
    // The layer is unloaded and the hooks cleared, so tests that run later in this process do not
    // find its dialogs still connected.
    UnloadImageFileSettings();
    InstallFrameCommandHooks(nullptr);
}

} // namespace
