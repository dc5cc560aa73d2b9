// tests/core/shared_dialogs_test.cpp
//
// The small dialogs and pages every frame reaches through its commands: "Check for update"
// against an HTTPS server on the loopback address (found, none, and the servers that hang,
// redirect forever, fail or send far too much, each ended within its bounds with a text for
// the user), the help pages (by window kind, contents, how-to, keys; a help that is not
// installed is told) and "Customize shell commands" (edited, saved on OK only, refused when
// incomplete or named twice).
#include "core/dialogs/change_path_dlg.h"
#include "core/dialogs/check_update_dlg.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/shell_commands_dlg.h"
#include "core/frame/base_frame.h"
#include "core/internet/update_check.h"
#include "core/settings.h"
#include "core/shell_commands.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/https_test_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::HttpsTestServer;
using glimmora::test::RunTool;

namespace {

class CKindFrame : public CBaseFrame {
public:
    DWORD kind = 1;
    DWORD GetWindowKind() const override { return kind; }
    std::vector<std::string> addresses;

protected:
    void OpenAddress(LPCTSTR address) override { addresses.emplace_back(address); }
};

class SharedDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new CKindFrame;
        const RECT rect { 0, 0, 400, 300 };
        ASSERT_TRUE(frame->Create(nullptr, "dialogs", WS_OVERLAPPEDWINDOW, rect));
        automation::ClearShownMessageBoxes();
        automation::ClearShownDialogs();
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        automation::ClearShownMessageBoxes();
        automation::ClearMessageBoxResponders();
        automation::ClearDialogResponders();
        CWnd::DeleteTempMap();
    }
    void Command(UINT id) { ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, id, 0); }
    static void Press(HWND dialog, int id)
    {
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
            reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    static std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> out;
        for (const auto& box : automation::ShownMessageBoxes())
            out.push_back(box.text);
        return out;
    }

    CKindFrame* frame = nullptr;
};

std::string VersionPage(const std::string& version)
{
    return "<html><head><meta name=\"GlimmoraVersion\" content=\"" + version + "\"></head></html>";
}

// What the dialog showed after one press of its button.
struct CheckOutcome {
    bool shown = false;
    std::string text;
    std::string button;
    bool buttonEnabled = false;
};

} // namespace

// ---- the help ------------------------------------------------------------------------------

TEST_F(SharedDialogsTest, HelpCommandsOpenTheirPagesOrSayTheHelpIsMissing)
{
    const std::string folder = HomePath("help");
    WriteSettingString("General", "HelpFolder", folder.c_str());

    // Not installed: every help command says so and names what it looked for.
    for (UINT id : { ID_HELP_TOPIC, ID_HELP_CONTENTS, ID_HELP_HOW_TO, ID_HELP_KEYBOARD }) {
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        Command(id);
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u) << id;
        EXPECT_NE(texts[0].find("help is not installed"), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find(folder + "/index.htm"), std::string::npos) << texts[0];
    }
    EXPECT_TRUE(frame->addresses.empty());

    // Installed: the page of each topic, the contents for a topic without a page.
    RunTool({ "mkdir", "-p", folder });
    for (const char* page :
        { "index.htm", "explorer.htm", "albums.htm", "start.htm", "keyboard.htm" })
        std::ofstream(folder + "/" + page) << "<html></html>";
    struct Case {
        UINT id;
        DWORD kind;
        const char* page;
    } cases[] = {
        { ID_HELP_TOPIC, 1, "explorer.htm" }, // the explorer
        { ID_HELP_TOPIC, 3, "albums.htm" }, // an album
        { ID_HELP_TOPIC, 4, "index.htm" }, // the image window's page is not there
        { ID_HELP_CONTENTS, 1, "index.htm" },
        { ID_HELP_HOW_TO, 1, "start.htm" },
        { ID_HELP_KEYBOARD, 1, "keyboard.htm" },
    };
    automation::ClearShownMessageBoxes();
    for (const Case& c : cases) {
        frame->addresses.clear();
        frame->kind = c.kind;
        Command(c.id);
        ASSERT_EQ(frame->addresses.size(), 1u) << c.id;
        EXPECT_EQ(frame->addresses[0], folder + "/" + c.page) << c.id;
    }
    // F1 in a view of the frame, or help a window of it left unanswered, reaches the frame as
    // WM_HELP: the page of its kind.
    for (DWORD kind : { 1u, 3u }) {
        frame->addresses.clear();
        frame->kind = kind;
        HELPINFO info { sizeof info, HELPINFO_WINDOW, 0, frame->GetSafeHwnd(), 0, { 0, 0 } };
        ::SendMessage(frame->GetSafeHwnd(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        ASSERT_EQ(frame->addresses.size(), 1u) << kind;
        EXPECT_EQ(frame->addresses[0], folder + (kind == 1 ? "/explorer.htm" : "/albums.htm"));
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SharedDialogsTest, F1InAHelpDialogOpensItsTopicOrSaysTheHelpIsMissing)
{
    WriteSettingString("General", "HelpFolder", HomePath("no-help").c_str());
    bool shown = false;
    automation::PushDialogResponder([&](HWND dialog) {
        shown = true;
        ::SendMessage(dialog, WM_COMMAND, ID_HELP, 0);
        ::EndDialog(dialog, IDCANCEL);
    });
    automation::PushMessageBoxAnswer(IDOK);
    CShellCommandsDlg dialog(frame);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("help is not installed"), std::string::npos);
    EXPECT_EQ(FindHelpPage(10600), CString());
}

// ---- the update check ------------------------------------------------------------------------

class UpdateCheckDialogTest : public SharedDialogsTest {
protected:
    void SetUp() override
    {
        SharedDialogsTest::SetUp();
        if (!server.Running())
            GTEST_SKIP() << "python3 with ssl and openssl are needed for the HTTPS server";
        WriteSettingString("General", "UpdateCheckCaFile", server.CaFile().c_str());
        // The longest bound the check takes: on a busy machine an answer that comes may take
        // seconds. Only the server that hangs is given a short one (below).
        WriteSettingDword("General", "UpdateCheckTimeout", 30);
    }
    // Opens the dialog through the frame's command, presses Check once and closes it.
    CheckOutcome CheckThroughTheMenuCommand()
    {
        CheckOutcome out;
        automation::PushDialogResponder([&](HWND dialog) {
            out.shown = automation::WindowText(dialog) == "Check for update";
            Press(dialog, IDC_UPDATE_CHECK);
            out.text = automation::WindowText(::GetDlgItem(dialog, IDC_UPDATE_TEXT));
            out.button = automation::WindowText(::GetDlgItem(dialog, IDC_UPDATE_CHECK));
            out.buttonEnabled = automation::IsEnabled(::GetDlgItem(dialog, IDC_UPDATE_CHECK));
            ::EndDialog(dialog, IDCANCEL);
        });
        Command(ID_CHECK_FOR_UPDATE);
        return out;
    }

    HttpsTestServer server;
};

TEST_F(UpdateCheckDialogTest, TheMenuCommandChecksTheAddressOfTheSettings)
{
    WriteSettingString("General", "UpdateCheckUrl", server.Url("/page").c_str());
    struct Case {
        std::string page;
        const char* text;
        const char* button;
    } cases[] = {
        { VersionPage("2.0"), "A new version of Glimmora is available on the download page.",
            "Go" },
        { VersionPage("1.9"), "No updates available.", "&Check" },
    };
    for (const Case& c : cases) {
        server.SetPage(c.page);
        const CheckOutcome out = CheckThroughTheMenuCommand();
        EXPECT_TRUE(out.shown);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.button, c.button);
        EXPECT_TRUE(out.buttonEnabled);
    }
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(ReadSettingString("General", "CheckForUpdate", "").IsEmpty());
}

TEST_F(UpdateCheckDialogTest, BadServersEndWithinTheirBoundsWithATextForTheUser)
{
    // Only the server that hangs is given the short bound: on a busy machine the others may
    // take longer than it to answer what they answer.
    struct Case {
        std::string url;
        const char* text; // what the user reads, in the box and then in the dialog
        DWORD seconds;
    } cases[] = {
        { server.Url("/hang"), "The operation timed out", 3 },
        { server.Url("/redirect"), "Unspecified error", 60 }, // 302 is not the page
        { server.Url("/error"), "Unspecified error", 60 },
        { server.Url("/huge"), "The server returned an invalid or unrecognized response", 60 },
        { "http://127.0.0.1:" + std::to_string(server.Port()) + "/page", "The URL is invalid.",
            60 },
        { "https://127.0.0.1:99999/page", "The URL is invalid.", 60 },
        { "https://", "The URL is invalid.", 60 },
    };
    server.SetPage(VersionPage("2.0"));
    for (const Case& c : cases) {
        WriteSettingString("General", "UpdateCheckUrl", c.url.c_str());
        WriteSettingDword("General", "UpdateCheckTimeout", c.seconds);
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        const CheckOutcome out = CheckThroughTheMenuCommand();
        EXPECT_EQ(out.text, c.text) << c.url;
        EXPECT_EQ(out.button, "&Check") << c.url;
        EXPECT_TRUE(out.buttonEnabled) << c.url;
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u) << c.url;
        EXPECT_EQ(texts[0], c.text) << c.url;
    }
}

TEST_F(UpdateCheckDialogTest, AServerTheSettingsDoNotTrustIsRefused)
{
    WriteSettingString("General", "UpdateCheckUrl", server.Url("/page").c_str());
    WriteSettingString("General", "UpdateCheckCaFile", "");
    // Without a file of its own the check loads the system's whole list of authorities, which
    // alone can take longer than the short bound the other tests use on a busy machine. That
    // happens while the connection is made, which the internet layer bounds to 10 s whatever
    // this setting says.
    WriteSettingDword("General", "UpdateCheckTimeout", 30);
    server.SetPage(VersionPage("2.0"));
    BOOL found = TRUE;
    CString error;
    EXPECT_TRUE(FAILED(CheckForUpdate(&found, &error)));
    EXPECT_FALSE(found);
    EXPECT_EQ(std::string(error), "The certificate of the server is not valid or not trusted");
}

// ---- the shell commands ------------------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, std::string>> StoredCommands()
{
    CPtrArray commands;
    LoadShellCommands(&commands);
    std::vector<std::pair<std::string, std::string>> out;
    for (INT_PTR i = 0; i < commands.GetSize(); ++i) {
        const auto* c = static_cast<const ShellCommand*>(commands[i]);
        out.emplace_back(std::string(c->name), std::string(c->commandLine));
    }
    FreeShellCommands(commands);
    return out;
}

void Store(const std::vector<std::pair<std::string, std::string>>& list)
{
    CPtrArray commands;
    for (const auto& [name, line] : list)
        commands.Add(new ShellCommand { name.c_str(), line.c_str() });
    SaveShellCommands(&commands);
    FreeShellCommands(commands);
}

} // namespace

TEST_F(SharedDialogsTest, ShellCommandsAreEditedThroughTheCustomizeCommandAndSavedOnOk)
{
    Store({ { "Viewer", "viewer %1" }, { "Editor", "editor" } });
    std::vector<std::string> listed;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, IDC_SHELL_LIST);
        listed = automation::ListItems(list);
        // The first is selected and shown.
        EXPECT_EQ(automation::WindowText(::GetDlgItem(dialog, IDC_SHELL_NAME)), "Viewer");
        // Add one, name it, give it a command line; move it to the top.
        Press(dialog, IDC_SHELL_ADD);
        EXPECT_EQ(automation::WindowText(::GetDlgItem(dialog, IDC_SHELL_NAME)), "New name");
        automation::SetText(::GetDlgItem(dialog, IDC_SHELL_NAME), "Gimp");
        automation::SetText(::GetDlgItem(dialog, IDC_SHELL_COMMAND_LINE), "gimp \"%1\"");
        Press(dialog, IDC_SHELL_UP);
        Press(dialog, IDC_SHELL_UP);
        EXPECT_EQ(
            automation::ListItems(list), (std::vector<std::string> { "Gimp", "Viewer", "Editor" }));
        EXPECT_EQ(automation::SelectedItems(list), std::vector<int> { 0 });
        // Remove the last; the one before it is selected.
        automation::Select(list, 2);
        Press(dialog, IDC_SHELL_REMOVE);
        EXPECT_EQ(automation::SelectedItems(list), std::vector<int> { 1 });
        Press(dialog, IDOK);
    });
    Command(ID_CUSTOMIZE_SHELL_COMMANDS);
    EXPECT_EQ(listed, (std::vector<std::string> { "Viewer", "Editor" }));
    EXPECT_EQ(StoredCommands(),
        (std::vector<std::pair<std::string, std::string>> {
            { "Gimp", "gimp \"%1\"" }, { "Viewer", "viewer %1" } }));
    EXPECT_EQ(automation::ShownDialogs().back().result, IDOK);
}

TEST_F(SharedDialogsTest, ShellCommandsCancelChangesNothingAndBadListsAreRefused)
{
    const std::vector<std::pair<std::string, std::string>> before { { "Viewer", "viewer %1" } };
    Store(before);
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_SHELL_NAME), "Changed");
        Press(dialog, IDC_SHELL_ADD);
        Press(dialog, IDCANCEL);
    });
    Command(ID_CUSTOMIZE_SHELL_COMMANDS);
    EXPECT_EQ(StoredCommands(), before);

    // An empty command line, then a name used twice (in another case): each refused with its
    // message, the offending command selected, the dialog kept open.
    struct Case {
        const char* name;
        const char* line;
        const char* message;
        int focus;
    } cases[] = {
        { "Other", "", "Please enter the value!", IDC_SHELL_COMMAND_LINE },
        { "", "x", "Please enter the value!", IDC_SHELL_NAME },
        { "VIEWER", "other %1", "This name already exists!", IDC_SHELL_NAME },
    };
    for (const Case& c : cases) {
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        bool stayed = false;
        int selected = -1;
        HWND focus = nullptr;
        HWND wanted = nullptr;
        automation::PushDialogResponder([&](HWND dialog) {
            Press(dialog, IDC_SHELL_ADD);
            automation::SetText(::GetDlgItem(dialog, IDC_SHELL_NAME), c.name);
            automation::SetText(::GetDlgItem(dialog, IDC_SHELL_COMMAND_LINE), c.line);
            automation::Select(::GetDlgItem(dialog, IDC_SHELL_LIST), 0);
            Press(dialog, IDOK);
            stayed = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
            const auto sel = automation::SelectedItems(::GetDlgItem(dialog, IDC_SHELL_LIST));
            selected = sel.empty() ? -1 : sel[0];
            focus = ::GetFocus();
            wanted = ::GetDlgItem(dialog, c.focus);
            ::EndDialog(dialog, IDCANCEL);
        });
        Command(ID_CUSTOMIZE_SHELL_COMMANDS);
        EXPECT_TRUE(stayed) << c.message;
        EXPECT_EQ(selected, 1) << c.message;
        EXPECT_EQ(focus, wanted) << c.message;
        EXPECT_EQ(BoxTexts(), std::vector<std::string> { c.message });
        EXPECT_EQ(StoredCommands(), before);
    }

    // Eleven are not possible: the eleventh Add beeps and adds nothing.
    std::vector<std::pair<std::string, std::string>> ten;
    for (int i = 0; i < kMaxShellCommands; ++i)
        ten.emplace_back("c" + std::to_string(i), "p");
    Store(ten);
    size_t count = 0;
    automation::PushDialogResponder([&](HWND dialog) {
        Press(dialog, IDC_SHELL_ADD);
        count = automation::ListItems(::GetDlgItem(dialog, IDC_SHELL_LIST)).size();
        Press(dialog, IDOK);
    });
    Command(ID_CUSTOMIZE_SHELL_COMMANDS);
    EXPECT_EQ(count, static_cast<size_t>(kMaxShellCommands));
    EXPECT_EQ(StoredCommands(), ten);
}

// ---- change path
// ---------------------------------------------------------------------------------

TEST_F(SharedDialogsTest, ChangePathRoundTripsItsChoicesAndWantsANewDriveToReplaceOne)
{
    CStringArray roots;
    ListDriveRoots(roots);
    ASSERT_GT(roots.GetSize(), 0);
    EXPECT_EQ(std::string(roots[0]), "/");

    // The caller's values are shown; the groups follow their boxes.
    CChangePathDlg dialog(frame);
    dialog.m_initialDrive = "/media/old";
    dialog.m_replaceDrive = TRUE;
    dialog.m_replaceFolder = FALSE;
    dialog.m_images = TRUE;
    dialog.m_findWhat = "photos/2007";
    dialog.m_scope = 1;
    bool enabledAsChecked = false, followsClick = false;
    automation::PushMessageBoxAnswer(IDOK);
    automation::PushDialogResponder([&](HWND d) {
        EXPECT_EQ(automation::WindowText(::GetDlgItem(d, IDC_RELINK_INITIAL)), "/media/old");
        EXPECT_EQ(automation::WindowText(::GetDlgItem(d, IDC_RELINK_FIND)), "photos/2007");
        EXPECT_EQ(automation::CheckState(::GetDlgItem(d, IDC_RELINK_SELECTED)), BST_CHECKED);
        enabledAsChecked = automation::IsEnabled(::GetDlgItem(d, IDC_RELINK_NEW))
            && !automation::IsEnabled(::GetDlgItem(d, IDC_RELINK_FIND));
        // No new drive: refused, the focus on the new-drive combo, the dialog kept.
        Press(d, IDOK);
        EXPECT_TRUE(::IsWindowVisible(d));
        // The combo or the edit box inside it.
        const HWND focus = ::GetFocus();
        const HWND combo = ::GetDlgItem(d, IDC_RELINK_NEW);
        EXPECT_TRUE(focus == combo || ::GetParent(focus) == combo);
        // A click on the folder option enables its group.
        ::CheckDlgButton(d, IDC_RELINK_FOLDER, BST_CHECKED);
        Press(d, IDC_RELINK_FOLDER);
        followsClick = automation::IsEnabled(::GetDlgItem(d, IDC_RELINK_FIND));
        automation::SetText(::GetDlgItem(d, IDC_RELINK_NEW), "/media/new");
        automation::SetText(::GetDlgItem(d, IDC_RELINK_REPLACE), "pictures");
        Press(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(enabledAsChecked);
    EXPECT_TRUE(followsClick);
    EXPECT_EQ(BoxTexts(), std::vector<std::string> { "New drive letter is not selected." });
    EXPECT_EQ(std::string(dialog.m_newDrive), "/media/new");
    EXPECT_EQ(std::string(dialog.m_replaceWith), "pictures");
    EXPECT_TRUE(dialog.m_replaceFolder);
    EXPECT_EQ(dialog.m_scope, 1);

    // Only find-and-replace: an empty new drive is fine. Cancel leaves the members alone.
    CChangePathDlg folderOnly(frame);
    folderOnly.m_replaceFolder = TRUE;
    folderOnly.m_scope = 0;
    automation::PushDialogResponder([&](HWND d) { Press(d, IDOK); });
    EXPECT_EQ(folderOnly.DoModal(), IDOK);
    EXPECT_TRUE(folderOnly.m_newDrive.IsEmpty());

    CChangePathDlg cancelled(frame);
    cancelled.m_findWhat = "kept";
    automation::PushDialogResponder([&](HWND d) {
        automation::SetText(::GetDlgItem(d, IDC_RELINK_FIND), "changed");
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(cancelled.m_findWhat), "kept");
}
