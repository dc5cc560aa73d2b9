// tests/core/small_dialogs_test.cpp
//
// The shared small dialogs driven through the automation interface: the name prompt's rules
// (each refusal shows its message and keeps the dialog), Enter and Esc, the rename prompt,
// the page that greys its children while disabled, and the two progress dialogs.
#include "core/dialogs/small_dialogs.h"

#include "core/dialogs/dialog_functions.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "resources/corvan/dialog_table.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace automation = glimmora::automation;

namespace {

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// DoModal blocks until the dialog ends, so the responder is queued first and works on the open
// dialog; what DoModal returned and left behind is checked after it.
TEST(EnterNameDlgTest, NamesAreCheckedInOrderAndEnterAccepts)
{
    // One name is taken. "SUMMER" is refused, so case makes no difference, while "Summer-long"
    // passes because the whole name has to match, not just its start.
    CStringArray used;
    used.Add("Summer");
    struct Case {
        const char* name;
        BOOL strict;
        // Id of the string resource shown when the name is refused.
        UINT message; // 0: accepted
    };
    // The strict flag limits a name to 31 characters and refuses the hyphen and the two UTF-8
    // bytes of the accented letter. Without the flag the same accented name passes. An empty name
    // is accepted even when strict.
    const Case cases[] = {
        { "abcdefghijklmnopqrstuvwxyz01234", TRUE, 0 }, // 31
        { "abcdefghijklmnopqrstuvwxyz012345", TRUE, 59888 }, // 32
        { "Album_2 x", TRUE, 0 },
        { "Album-2", TRUE, 59889 },
        { "Caf\xC3\xA9", TRUE, 59889 },
        { "Caf\xC3\xA9", FALSE, 0 },
        { "", TRUE, 0 },
        { "SUMMER", FALSE, 59698 },
        { "Summer-long", FALSE, 0 },
    };
    for (const Case& c : cases) {
        // The record of shown boxes outlives a dialog; without clearing it, the count of one below
        // would include boxes from earlier cases.
        automation::ClearShownMessageBoxes();
        CEnterNameDlg dlg(nullptr, "New profile name", &used, 0, c.strict);
        automation::PushDialogResponder([&](HWND dialog) {
            EXPECT_EQ(automation::WindowText(dialog), "New profile name");
            HWND edit = Item(dialog, IDC_NAME_EDIT);
            automation::SetText(edit, c.name);
            if (c.message) {
                // OK refused: the message shows and the dialog stays with the focus on the
                // name; a good name then goes through with Enter.
                automation::PushMessageBoxAnswer(IDOK);
                // SendMessage returns only when the dialog has dealt with the click, message box
                // included. That is why the answer to the box is pushed before it, and why the
                // window and focus can be checked right after it.
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                    reinterpret_cast<LPARAM>(Item(dialog, IDOK)));
                EXPECT_TRUE(IsWindow(dialog));
                EXPECT_EQ(automation::FocusedWindow(), edit);
                automation::SetText(edit, "Fine name");
            }
            // Shared by both kinds of case: an acceptable name meets its first OK here, a refused
            // one its second try with "Fine name", which breaks none of the rules.
            automation::PressKey(edit, VK_RETURN);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.name;
        const auto boxes = automation::ShownMessageBoxes();
        if (c.message == 0) {
            EXPECT_TRUE(boxes.empty()) << c.name;
            EXPECT_EQ(dlg.m_name, c.name);
            continue;
        }
        // An assertion that ends the test, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
        // This message has the refused name built in, with the capitals as typed, so its full text
        // is spelled out. The other two are compared with the resource string as loaded.
        if (c.message == 59698)
            EXPECT_EQ(boxes[0].text, "Cannot use name \"SUMMER\"!\nPlease, enter another name.");
        else
            EXPECT_EQ(boxes[0].text, std::string(LoadResString(c.message)));
        // The name from the second try is stored, with nothing left of the refused one.
        EXPECT_EQ(dlg.m_name, "Fine name");
    }
}

// The edit is changed to "New" before Esc, so finding "Old" afterwards proves that cancelling does
// not copy the edit back to m_name. There is no list of used names here.
TEST(EnterNameDlgTest, EscapeLeavesTheNameAlone)
{
    CEnterNameDlg dlg(nullptr, "New category name", nullptr, 0, TRUE);
    dlg.m_name = "Old";
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(Item(dialog, IDC_NAME_EDIT), "New");
        automation::PressKey(Item(dialog, IDC_NAME_EDIT), VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_name, "Old");
}

TEST(RenameFileDlgTest, TheWholeNameIsSelectedAndEnterTakesTheNewOne)
{
    // Both endings start from the same name and type the same text, so the key alone decides
    // whether m_fileName changes.
    for (bool byEnter : { true, false }) {
        CRenameFileDlg dlg;
        dlg.m_fileName = "holiday 2026.jpg";
        automation::PushDialogResponder([&](HWND dialog) {
            HWND edit = Item(dialog, IDC_NAME_EDIT);
            EXPECT_EQ(automation::WindowText(dialog), "Rename file");
            EXPECT_EQ(automation::FocusedWindow(), edit);
            // Starting values that differ from the expected 0 and 16, so a message that filled in
            // nothing would fail the checks.
            DWORD start = 1, end = 0;
            SendMessage(
                edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            // "holiday 2026.jpg" has 16 characters, so the selection takes in the extension too.
            EXPECT_EQ(end, 16u);
            // One picture is enough, so just the first pass saves it, before the typing changes
            // the edit.
            if (byEnter)
                EXPECT_TRUE(
                    automation::SaveWindowPng(dialog, ::testing::TempDir() + "rename_file.png"));
            automation::TypeToFocus(dialog, "beach.jpg"); // types over the selection
            automation::PressKey(edit, byEnter ? VK_RETURN : VK_ESCAPE);
        });
        EXPECT_EQ(dlg.DoModal(), byEnter ? IDOK : IDCANCEL);
        EXPECT_EQ(dlg.m_fileName, byEnter ? "beach.jpg" : "holiday 2026.jpg");
    }
}

// --- The page that greys its children ----------------------------------------------------------

enum : WORD { IDC_A = 600, IDC_B, IDC_C, IDC_LATE };
// IDC_LATE has no entry here: that button is created by the test while the page is disabled.
const DLGITEMTEMPLATE kPageItems[] = {
    { "Button", "&A", IDC_A, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 60, 10 },
    { "Button", "&B", IDC_B, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 20, 60, 10 },
    { "Edit", "", IDC_C, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 7, 33, 60, 12 },
};
const DLGTEMPLATE kPage = { WS_POPUP | WS_CAPTION | DS_SETFONT, 0, "Page", 8, "Sans", 0, 0, 100, 50,
    kPageItems, static_cast<WORD>(std::size(kPageItems)) };

TEST(SearchCriteriaPageTest, ChildrenGetTheirOwnStatesBack)
{
    CSearchCriteriaPage page;
    ASSERT_TRUE(page.CreateIndirect(&kPage));
    HWND dlg = page.GetSafeHwnd();
    // B is disabled on its own before the page is. When the page is enabled again it has to stay
    // grey, while A and C come back; simply enabling every child would fail here.
    EnableWindow(Item(dlg, IDC_B), FALSE);
    EnableWindow(dlg, FALSE);
    for (int id : { IDC_A, IDC_B, IDC_C })
        EXPECT_FALSE(IsWindowEnabled(Item(dlg, id))) << id;
    // Made while the page is disabled: keeps its own state.
    HWND late = CreateWindowEx(0, "Button", "Late", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 10,
        10, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LATE)), nullptr, nullptr);
    EnableWindow(dlg, TRUE);
    EXPECT_TRUE(IsWindowEnabled(Item(dlg, IDC_A)));
    EXPECT_FALSE(IsWindowEnabled(Item(dlg, IDC_B)));
    EXPECT_TRUE(IsWindowEnabled(Item(dlg, IDC_C)));
    EXPECT_FALSE(IsWindowEnabled(late));
    // Unlike enabling the page, this ignores the remembered states: B and the late button, both
    // disabled on their own account, become usable.
    page.EnableAllChildren();
    EXPECT_TRUE(IsWindowEnabled(Item(dlg, IDC_B)));
    EXPECT_TRUE(IsWindowEnabled(late));

    ShowWindow(dlg, SW_SHOW);
    SetFocus(Item(dlg, IDC_C));
    // Saved while C has the focus. Moving it to A first makes sure that the restore does the work
    // and that C did not just keep the focus.
    page.SaveFocus();
    SetFocus(Item(dlg, IDC_A));
    page.RestoreFocus();
    EXPECT_EQ(GetFocus(), Item(dlg, IDC_C));
    SetFocus(nullptr);
    page.SaveFocus(); // nothing of the page has it: the first tab stop then
    page.RestoreFocus();
    EXPECT_EQ(GetFocus(), Item(dlg, IDC_A));
    page.DestroyWindow();
}

// --- Progress dialogs --------------------------------------------------------------------------

TEST(ScanningDlgTest, CancelOnlyRaisesTheFlag)
{
    // The dialog is given the address of this flag, so the flag is declared first and outlives it.
    BOOL cancel = FALSE;
    CScanningDlg dlg(nullptr, &cancel, "Scanning album...");
    ASSERT_TRUE(dlg.Create());
    HWND hwnd = dlg.GetSafeHwnd();
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(automation::WindowText(hwnd), "Scanning album...");
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(automation::WindowText(Item(hwnd, IDC_SCANNING_TEXT)), "Preparing...");
    dlg.SetText("lake.jpg");
    EXPECT_EQ(automation::WindowText(Item(hwnd, IDC_SCANNING_TEXT)), "lake.jpg");

    automation::PressKey(Item(hwnd, IDCANCEL), VK_ESCAPE);
    // Handles what the key press may have left in the queue, so that the flag is read after the
    // dialog has reacted.
    PumpDialogMessages(hwnd, nullptr);
    EXPECT_TRUE(cancel);
    // Cancelling leaves the window open and visible; closing it is up to the code that owns the
    // flag, as the test does at its end.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(automation::IsVisible(hwnd));

    dlg.EnableCancel(FALSE);
    EXPECT_FALSE(automation::IsEnabled(Item(hwnd, IDCANCEL)));
    dlg.HideCancel();
    EXPECT_FALSE(automation::IsVisible(Item(hwnd, IDCANCEL)));
    dlg.DestroyWindow();
}

TEST(ProcessingDlgTest, WorkerNotificationsDriveTheBarAndEndTheDialog)
{
    // A manual-reset event, not signalled at first. It stays signalled once set, so the wait in
    // the responder does not consume it.
    HANDLE up = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    BOOL stop = FALSE;
    CProcessingDlg dlg(nullptr, &stop, up);
    std::vector<LRESULT> positions;
    std::string text;
    automation::PushDialogResponder([&](HWND dialog) {
        // A timeout of 0 only polls: the event must already be set by the time the responder runs.
        EXPECT_EQ(WaitForSingleObject(up, 0), WAIT_OBJECT_0);
        HWND bar = Item(dialog, IDC_PROCESSING_BAR);
        const UINT msg = WM_BATCH_PROCESS_NOTIFICATION;
        EXPECT_EQ(SendMessage(dialog, msg, 0, 0), 0); // a count of 0 is ignored
        EXPECT_FALSE(automation::IsVisible(bar));
        // Code 4 carries the count in its last argument. With 3 the bar appears, and PBM_GETRANGE
        // with FALSE gives its upper limit, 3.
        SendMessage(dialog, msg, 4, 3);
        EXPECT_TRUE(automation::IsVisible(bar));
        EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 3);
        // The positions after these codes are 0, 1, 2, 0, 1. Code 1 gives 0 the first time and 1
        // after code 5 has brought the bar back to 0, so the order of the codes matters.
        for (WPARAM code : { 1, 2, 3, 5, 1 }) {
            SendMessage(dialog, msg, code, 0);
            positions.push_back(SendMessage(bar, PBM_GETPOS, 0, 0));
        }
        SendMessage(dialog, msg, 6, reinterpret_cast<LPARAM>("sea.jpg"));
        text = automation::WindowText(Item(dialog, IDC_PROCESSING_TEXT));
        // A null text empties the line and does not leave the last file name standing.
        SendMessage(dialog, msg, 6, 0);
        EXPECT_EQ(automation::WindowText(Item(dialog, IDC_PROCESSING_TEXT)), "");
        SendMessage(dialog, msg, 77, 0); // unknown: nothing
        // The worker says it stopped: the dialog ends with 0.
        std::thread worker([dialog, msg] { PostMessage(dialog, msg, static_cast<WPARAM>(-1), 0); });
        // Joining here cannot block for long, because PostMessage only queues. With SendMessage
        // the worker would wait for this thread while this thread waits for the worker.
        worker.join();
    });
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(positions, (std::vector<LRESULT> { 0, 1, 2, 0, 1 }));
    EXPECT_EQ(text, "sea.jpg");
    // An end reported by the worker is not a cancel, so the stop flag stays down.
    EXPECT_FALSE(stop);
    CloseHandle(up);
}

// Here Esc both raises the flag and ends the dialog, unlike the scanning dialog, which stays open.
// The event is optional: this dialog runs without one.
TEST(ProcessingDlgTest, EscapeStops)
{
    BOOL stop = FALSE;
    CProcessingDlg dlg(nullptr, &stop, nullptr);
    automation::PushDialogResponder(
        [&](HWND dialog) { automation::PressKey(Item(dialog, IDCANCEL), VK_ESCAPE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stop);
}

} // namespace
