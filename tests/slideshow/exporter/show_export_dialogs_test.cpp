// tests/slideshow/exporter/show_export_dialogs_test.cpp
//
// The export's dialogs driven through the automation interface: the password rules of the
// title page (checked only while the page's values are taken, each refusal with its message
// and the focus on the password), the length limit and the enable rule, and the notice the
// export shows when the player program is missing.
#include "slideshow/exporter/show_export_dialogs.h"

#include "resources/corvan/dialog_table.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <string>

namespace automation = glimmora::automation;

namespace {

// A plain top-level window standing for the slideshow creator's page.
struct Page {
    Page()
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ShowExportPage";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "ShowExportPage", "page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200,
            nullptr, nullptr, nullptr, nullptr);
    }
    ~Page()
    {
        wnd.Detach();
        DestroyWindow(hwnd);
    }
    // The title page made on it and shown, as the slideshow creator shows it.
    bool Show(CShowTitleDlg& dlg)
    {
        if (!wnd.GetSafeHwnd())
            wnd.Attach(hwnd);
        if (!dlg.Create(&wnd))
            return false;
        dlg.ShowWindow(SW_SHOW);
        return true;
    }
    HWND hwnd = nullptr;
    CWnd wnd;
};

HWND Item(const CShowTitleDlg& dlg, int id)
{
    return GetDlgItem(dlg.m_hWnd, id);
}

// Clicks and keys are posted: runs what the thread has queued, as the page's loop would.
void Pump(HWND dialog)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

TEST(ShowTitleDlg, PasswordRulesApplyWhileThePageIsTaken)
{
    struct Case {
        BOOL validate;
        BOOL protect;
        const char* password;
        const char* confirm;
        const char* message; // null: the values are taken
    };
    const Case cases[] = {
        { TRUE, FALSE, "", "", nullptr },
        { TRUE, TRUE, "", "", "Please, enter password!" },
        { TRUE, TRUE, "secret", "secreT",
            "The password was not correctly confirmed. Be sure that the confirmation password "
            "matches exactly the password. " },
        { TRUE, TRUE, "secret", "secret", nullptr },
        { FALSE, TRUE, "", "x", nullptr },
    };
    Page page;
    ASSERT_NE(page.hwnd, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.confirm);
        automation::ClearShownMessageBoxes();
        CShowTitleDlg dlg;
        dlg.m_title = "Summer";
        ASSERT_TRUE(page.Show(dlg));
        EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_TITLE)), "Summer");
        if (c.protect) {
            automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
            Pump(dlg.m_hWnd);
        }
        automation::SetText(Item(dlg, IDC_SHOW_PASSWORD), c.password);
        automation::SetText(Item(dlg, IDC_SHOW_CONFIRM), c.confirm);
        dlg.m_validate = c.validate;
        if (c.message)
            automation::PushMessageBoxAnswer(IDOK);
        const BOOL taken = dlg.UpdateData(TRUE);
        const auto boxes = automation::ShownMessageBoxes();
        if (!c.message) {
            EXPECT_TRUE(taken);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(dlg.m_protected, c.protect ? 1 : 0);
            EXPECT_EQ(dlg.m_password, c.password);
        } else {
            EXPECT_FALSE(taken);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
            EXPECT_EQ(automation::FocusedWindow(), Item(dlg, IDC_SHOW_PASSWORD));
        }
        dlg.DestroyWindow();
    }
    EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u);
}

TEST(ShowTitleDlg, PasswordControlsFollowTheBoxAndHoldAtMost115Characters)
{
    Page page;
    CShowTitleDlg dlg;
    ASSERT_TRUE(page.Show(dlg));
    const int passwordControls[]
        = { IDC_SHOW_PASSWORD_LABEL, IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM_LABEL, IDC_SHOW_CONFIRM };
    for (int id : passwordControls)
        EXPECT_FALSE(automation::IsEnabled(Item(dlg, id))) << id;
    automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
    Pump(dlg.m_hWnd);
    for (int id : passwordControls)
        EXPECT_TRUE(automation::IsEnabled(Item(dlg, id))) << id;
    automation::Type(Item(dlg, IDC_SHOW_PASSWORD), std::string(116, 'p'));
    Pump(dlg.m_hWnd);
    EXPECT_EQ(automation::WindowText(Item(dlg, IDC_SHOW_PASSWORD)).size(), 115u);
    automation::Click(Item(dlg, IDC_SHOW_PROTECTED));
    Pump(dlg.m_hWnd);
    EXPECT_FALSE(automation::IsEnabled(Item(dlg, IDC_SHOW_PASSWORD)));
    dlg.DestroyWindow();
}

TEST(ShowPlayerMissingDlg, ShowsWhereThePlayerBelongs)
{
    automation::PushDialogResponder([](HWND dialog) {
        EXPECT_EQ(automation::WindowText(GetDlgItem(dialog, IDC_SHOW_MISSING_LINK)), "/opt/show");
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    CShowPlayerMissingDlg notice(nullptr, "/opt/show");
    EXPECT_EQ(notice.DoModal(), IDOK);
    const auto shown = automation::ShownDialogs();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Slideshow player");
}

} // namespace
