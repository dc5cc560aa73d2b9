// tests/album/album_setup_help_test.cpp
//
// The help of an album's setup sheet, the way a person asks for it: Shift+F1 on the album's
// name shows what the name is for, and F1 on the page opens the albums page of the help in
// the desktop's browser (a script stands in for it). The album manager's folder dialog, of the
// maintenance dialogs, answers the same way.
#include "album/album_setup_pages.h"
#include "album/maintenance/maintenance_dialogs.h"
#include "core/dialogs/base_sheet.h"
#include "core/settings.h"
#include "resources/corvan/album_dialogs.h"
#include "resources/corvan/help_texts.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/build_folders.h"
#include "tests/support/fake_browser.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace automation = glimmora::automation;
using namespace glimmora::test;

namespace {

// Answers false for a missing path as well as for a folder, so a wait can call it over and over
// until the file appears.
bool IsFile(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(AlbumSetupHelp, ShiftF1TellsWhatTheNameIsForAndF1OpensTheAlbumsPage)
{
    FakeBrowser browser;
    const std::string help = BuiltFile("help");
    // Points the help at the built folder; the page expected at the end is composed from the same
    // string.
    WriteSettingString("General", "HelpFolder", help.c_str());
    CAlbumGeneralPage general;
    general.m_albumName = "Holidays";
    CBaseSheet sheet(kSheetNoApply, 0, nullptr, 0);
    sheet.AddPage(&general);
    std::string popupText;
    bool opened = false;
    // Registered before DoModal, which returns only once the sheet is closed: the keys must be
    // pressed from inside the modal loop, and the results reach the checks through the captured
    // locals.
    automation::PushDialogResponder([&](HWND hwnd) {
        const auto pump = [hwnd](const std::function<bool()>& done) {
            // While the responder waits, this loop handles the messages. The dialog gets first
            // refusal of each one, and only what it declines is translated and dispatched.
            return PumpUntil(done, kWaitLimit, [hwnd](MSG& m) {
                if (!::IsDialogMessage(hwnd, &m))
                    TranslateAndDispatch(m);
            });
        };
        // Moves the pointer off the sheet, so that no control of it lies underneath: a corner at
        // (500, 400) gives (540, 440). The focus set next is then what singles out the name.
        RECT r {};
        ::GetWindowRect(hwnd, &r);
        ::SetCursorPos(r.right + 40, r.bottom + 40);
        // Looked up on the page, not on the sheet: GetDlgItem finds direct children only, and the
        // name is a child of the page's window.
        HWND name = ::GetDlgItem(general.m_hWnd, IDC_ALBUM_NAME);
        ::SetFocus(name);
        automation::PressKeys(hwnd, MOD_SHIFT, VK_F1);
        // If no popup comes, popupText stays empty and the steps go on, so the sheet is still
        // cancelled and the failure shows in the expectations after DoModal.
        if (pump([] { return ::FindWindow("GlimmoraHelpPopup", nullptr) != nullptr; })) {
            HWND popup = ::FindWindow("GlimmoraHelpPopup", nullptr);
            popupText = automation::WindowText(popup);
            automation::PressKeys(popup, 0, VK_ESCAPE);
            pump([] { return ::FindWindow("GlimmoraHelpPopup", nullptr) == nullptr; });
        }
        automation::PressKeys(hwnd, 0, VK_F1);
        opened = pump([&] { return IsFile(HomePath("browser-opened")); });
        ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    sheet.DoModal();
    EXPECT_EQ(popupText, FindHelpText(2202));
    EXPECT_TRUE(opened);
    EXPECT_EQ(browser.OpenedPage(), help + "/albums.htm");
    // The responder refers to this test's locals, so it is dropped before they go out of scope.
    automation::ClearDialogResponders();
}

TEST(AlbumSetupHelp, TheSearchForAlbumsFolderDialogTellsItsControlsAndOpensTheAlbumsPage)
{
    FakeBrowser browser;
    const std::string help = BuiltFile("help");
    WriteSettingString("General", "HelpFolder", help.c_str());
    CSelectDirDlg dialog(nullptr, "Select the folder where to start searching albums");
    std::string popupText;
    bool opened = false;
    automation::PushDialogResponder([&](HWND hwnd) {
        const auto pump = [hwnd](const std::function<bool()>& done) {
            return PumpUntil(done, kWaitLimit, [hwnd](MSG& m) {
                if (!::IsDialogMessage(hwnd, &m))
                    TranslateAndDispatch(m);
            });
        };
        RECT r {};
        ::GetWindowRect(hwnd, &r);
        ::SetCursorPos(r.right + 40, r.bottom + 40);
        ::SetFocus(::GetDlgItem(hwnd, IDC_SELECT_DIR_SUBFOLDERS));
        // The focused check box is a direct child of this dialog, with no page between them.
        automation::PressKeys(hwnd, MOD_SHIFT, VK_F1);
        if (pump([] { return ::FindWindow("GlimmoraHelpPopup", nullptr) != nullptr; })) {
            HWND popup = ::FindWindow("GlimmoraHelpPopup", nullptr);
            popupText = automation::WindowText(popup);
            automation::PressKeys(popup, 0, VK_ESCAPE);
            pump([] { return ::FindWindow("GlimmoraHelpPopup", nullptr) == nullptr; });
        }
        automation::PressKeys(hwnd, 0, VK_F1);
        opened = pump([&] { return IsFile(HomePath("browser-opened")); });
        ::EndDialog(hwnd, IDCANCEL);
    });
    // DoModal returns the value given to EndDialog; popupText and opened are settled only after
    // it.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Comparing a std::string with a null pointer is undefined, so a missing text has to stop the
    // test here.
    ASSERT_NE(FindHelpText(2703), nullptr);
    EXPECT_EQ(popupText, FindHelpText(2703));
    EXPECT_TRUE(opened);
    EXPECT_EQ(browser.OpenedPage(), help + "/albums.htm");
    automation::ClearDialogResponders();
}

} // namespace
