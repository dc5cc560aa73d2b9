// tests/platform/win32/shell/folder_browser_test.cpp
//
// The folder browser answered through automation: opening a folder from the list, Up and its
// limit at the root, the callback's initial selection and selection notices, a typed folder,
// validation of a typed name, cancelling, and bad input.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

void ClickAndRun(HWND button)
{
    automation::Click(button);
    glimmora::test::DispatchQueued();
}

// Opens row of the list as a double click would.
void OpenRow(HWND dialog, int row)
{
    HWND list = GetDlgItem(dialog, IDC_BROWSE_LIST);
    // LBN_DBLCLK carries only the control's id and window, not a row, so the row has to be
    // selected before the notice is sent.
    automation::Select(list, row);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_LIST, LBN_DBLCLK),
        reinterpret_cast<LPARAM>(list));
    glimmora::test::DispatchQueued();
}

std::string PathOf(PCIDLIST_ABSOLUTE pidl)
{
    char path[MAX_PATH] {};
    return pidl && SHGetPathFromIDList(pidl, path) ? path : "<none>";
}

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Responders and the records of shown windows live outside the fixture. One left by an
        // earlier test would answer this test's dialog or upset the exact counts checked below.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownDialogs();
        automation::ClearShownMessageBoxes();
        m_root = HomePath("albums");
        // "a" has a folder to go down into, "b" is a second row beside it, and ".hidden" must stay
        // out of the list, as must the file written next.
        for (const char* folder : { "b", "a/a1", ".hidden" })
            std::filesystem::create_directories(m_root + "/" + folder);
        WriteFileBytes(m_root + "/file.kda", "x");
        m_rootList = ILCreateFromPath(m_root.c_str());
        ASSERT_NE(m_rootList, nullptr);
        m_info = {};
        m_info.pidlRoot = m_rootList;
        // The record points at the fixture's own buffer and root list, so both must stay alive
        // while the browser runs. The buffer receives the name of the chosen folder.
        m_info.pszDisplayName = m_name;
        m_info.lpszTitle = "Choose the folder of the album:";
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        ILFree(m_rootList);
    }

    // Runs the browser; the chosen path, or "<none>".
    std::string Browse()
    {
        // The caller owns the returned list, so its path is taken first and the list freed after.
        // A cancelled browser gives null here.
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&m_info);
        std::string path = PathOf(chosen);
        ILFree(chosen);
        return path;
    }

    std::string m_root;
    PIDLIST_ABSOLUTE m_rootList = nullptr;
    char m_name[MAX_PATH] {};
    BROWSEINFO m_info {};
};

TEST_F(FolderBrowserTest, OpensAFolderGoesUpAndStopsAtTheRoot)
{
    std::vector<std::string> rootRows, innerRows;
    // Both flags start as the opposite of what is expected, so a responder that never ran fails
    // the test.
    bool upAtRoot = true, upInside = false;
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(GetDlgItem(dialog, IDC_BROWSE_TITLE));
        rootRows = automation::ListItems(GetDlgItem(dialog, IDC_BROWSE_LIST));
        upAtRoot = automation::IsEnabled(GetDlgItem(dialog, IDC_BROWSE_UP));
        // Row 0 is "a", so the list then shows "a1". Up leads back to the root, where row 1 is
        // "b", the folder that OK takes.
        OpenRow(dialog, 0);
        innerRows = automation::ListItems(GetDlgItem(dialog, IDC_BROWSE_LIST));
        upInside = automation::IsEnabled(GetDlgItem(dialog, IDC_BROWSE_UP));
        ClickAndRun(GetDlgItem(dialog, IDC_BROWSE_UP));
        automation::Select(GetDlgItem(dialog, IDC_BROWSE_LIST), 1);
        glimmora::test::DispatchQueued();
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(Browse(), m_root + "/b");
    // Only the last part of the path is put in the display name, while the returned list gives the
    // whole path.
    EXPECT_STREQ(m_name, "b");
    EXPECT_EQ(title, "Choose the folder of the album:");
    EXPECT_EQ(rootRows, (std::vector<std::string> { "a", "b" })); // no files, no hidden folders
    EXPECT_EQ(innerRows, (std::vector<std::string> { "a1" }));
    EXPECT_FALSE(upAtRoot);
    EXPECT_TRUE(upInside);
    EXPECT_EQ(automation::ShownDialogs().at(0).title, "Browse for Folder");
}

// Letters typed in quick succession go to the folder whose name starts with all of them, as
// in every list: "pho" is "photos", not the next folder starting with "o".
TEST_F(FolderBrowserTest, TypedLettersTogetherFindTheFolder)
{
    for (const char* folder : { "music", "pets", "photos", "pictures", "places" })
        std::filesystem::create_directories(m_root + "/" + folder);
    struct Row {
        const char* typed;
        const char* chosen;
    };
    // Four of the five new folders start with "p", so one letter cannot tell them apart: "p" alone
    // fits "pets" first, and "pho" is needed to reach "photos".
    const Row rows[] = { { "pho", "photos" }, { "pic", "pictures" }, { "pl", "places" },
        { "m", "music" }, { "pe", "pets" } };
    std::vector<std::string> chosen;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_BROWSE_LIST);
        const std::vector<std::string> names = automation::ListItems(list);
        for (const Row& row : rows) {
            // A pause between names: each row starts a name of its own.
            SendMessage(list, WM_KEYDOWN, VK_HOME, 0);
            glimmora::test::DispatchQueued();
            // Without the wait the letters of two rows could run together, "pho" and "pic" being
            // sought as "phopic".
            Sleep(1100);
            EXPECT_TRUE(automation::Type(list, row.typed));
            glimmora::test::DispatchQueued();
            const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
            // With nothing selected the list answers a negative index. An empty name is stored
            // then, so that chosen keeps one entry for each row and the indexes below match.
            chosen.push_back(at >= 0 && size_t(at) < names.size() ? names[size_t(at)] : "");
        }
        ClickAndRun(GetDlgItem(dialog, IDCANCEL));
    });
    Browse();
    // Stops the test before the loop if the responder did not run, as the loop goes by the size of
    // chosen and would then check nothing.
    ASSERT_EQ(chosen.size(), std::size(rows));
    for (size_t i = 0; i < chosen.size(); ++i)
        EXPECT_EQ(chosen[i], rows[i].chosen) << rows[i].typed;
}

// What the browse callback is told to do and what it has heard. Its address travels in
// BROWSEINFO's lParam, so it must outlive the Browse call.
struct CallbackLog {
    std::string initial;
    std::vector<std::string> selections;
    int validations = 0;
    int keepOpen = 0; // BFFM_VALIDATEFAILED answers non-zero while > 0
};

int CALLBACK_Browse(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    auto* log = reinterpret_cast<CallbackLog*>(data);
    // The selection can only be set once the dialog exists, which BFFM_INITIALIZED tells. TRUE
    // says that the last argument is a path string rather than an item list.
    if (msg == BFFM_INITIALIZED && !log->initial.empty())
        SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(log->initial.c_str()));
    // The notice passes an item list in lParam; it is turned into text at once, so the log does
    // not depend on how long that list lives.
    if (msg == BFFM_SELCHANGED)
        log->selections.push_back(PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam)));
    if (msg == BFFM_VALIDATEFAILED) {
        ++log->validations;
        // The test comes before the decrement: with keepOpen at 1 the first call answers 1 and the
        // second 0. Later calls go below zero and still answer 0.
        return log->keepOpen-- > 0 ? 1 : 0;
    }
    return 0;
}

TEST_F(FolderBrowserTest, CallbackSetsTheInitialSelectionAndHearsChanges)
{
    CallbackLog log;
    log.initial = m_root + "/a/a1";
    m_info.lpfn = CALLBACK_Browse;
    m_info.lParam = reinterpret_cast<LPARAM>(&log);
    m_info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    std::string shown;
    automation::PushDialogResponder([&](HWND dialog) {
        shown = automation::WindowText(GetDlgItem(dialog, IDC_BROWSE_FOLDER));
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(Browse(), m_root + "/a/a1");
    // The folder shown is the parent of the initial selection, while OK returns the selected row,
    // "a1", inside it.
    EXPECT_EQ(shown, m_root + "/a");
    // The root is announced first, then the folder the callback asked for; a repeated or missing
    // notice would change this list.
    EXPECT_EQ(log.selections, (std::vector<std::string> { m_root, m_root + "/a/a1" }));
}

TEST_F(FolderBrowserTest, TypedFolderIsTakenAndABadOneValidated)
{
    m_info.ulFlags = BIF_EDITBOX;
    automation::PushDialogResponder([](HWND dialog) {
        // A relative name is taken from the folder being shown, here the root.
        automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), "a/a1");
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(Browse(), m_root + "/a/a1");
    EXPECT_STREQ(m_name, "a1");

    // Without BIF_VALIDATE a missing folder is told and the browser stays.
    automation::PushDialogResponder([](HWND dialog) {
        // The answer is queued before OK is pressed, because the message box comes up during that
        // click.
        automation::PushMessageBoxAnswer(IDOK);
        automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), "missing");
        ClickAndRun(GetDlgItem(dialog, IDOK));
        automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), "../../.."); // outside the root
        automation::PushMessageBoxAnswer(IDOK);
        ClickAndRun(GetDlgItem(dialog, IDOK));
        ClickAndRun(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(Browse(), "<none>");
    // One box for the missing folder and one for the path outside the root. The records are
    // cleared only in SetUp, so this also shows that the valid folder above raised none.
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 2u);

    CallbackLog log;
    log.keepOpen = 1;
    // With BIF_VALIDATE the callback decides about a bad name: non-zero keeps the browser open,
    // zero lets it close without a choice.
    m_info.ulFlags = BIF_EDITBOX | BIF_VALIDATE;
    m_info.lpfn = CALLBACK_Browse;
    m_info.lParam = reinterpret_cast<LPARAM>(&log);
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(GetDlgItem(dialog, IDC_BROWSE_EDIT), "missing");
        ClickAndRun(GetDlgItem(dialog, IDOK)); // kept open
        ClickAndRun(GetDlgItem(dialog, IDOK)); // let close: nothing chosen
    });
    EXPECT_EQ(Browse(), "<none>");
    EXPECT_EQ(log.validations, 2);
}

TEST_F(FolderBrowserTest, CancelAndBadInputGiveNothing)
{
    automation::PushDialogResponder([](HWND dialog) { ClickAndRun(GetDlgItem(dialog, IDCANCEL)); });
    EXPECT_EQ(Browse(), "<none>");
    EXPECT_EQ(SHBrowseForFolder(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A list that names a file is well formed but cannot serve as the root of a folder browser.
    PIDLIST_ABSOLUTE file = ILCreateFromPath((m_root + "/file.kda").c_str());
    m_info.pidlRoot = file;
    EXPECT_EQ(SHBrowseForFolder(&m_info), nullptr);
    ILFree(file);
    // Only the cancelled browser got as far as a dialog; both refused calls ended before showing
    // one.
    EXPECT_EQ(automation::ShownDialogs().size(), 1u);
}

} // namespace
