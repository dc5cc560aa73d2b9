// tests/album/scan_folder_dlg_test.cpp
//
// The scan-folder dialog on its own: the caller's values shown, the choices read back on
// Start (no categories per subfolder without subfolders, the bookmark choice kept in the
// option and the record), the histories kept, Cancel changing nothing.
#include "album/document_settings.h"
#include "album/scan_folder_dlg.h"
#include "core/options.h"
#include "core/settings.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

void Press(HWND dialog, int id)
{
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

} // namespace

TEST(ScanFolderDialog, StartReadsTheChoicesBackAndKeepsTheHistories)
{
    WriteSettingString("AlbumMan", "ScanFilter", "*.jpg\n*.png");
    g_BookMarkNew = FALSE;
    ItemInitialValues initial;
    initial.flag = 0;
    CScanFolderDlg dialog(nullptr, &initial);
    dialog.m_folder = "/photos/2007";
    dialog.m_filter = "*.tif";
    std::vector<std::string> filters;
    bool categoriesFollow = false;
    automation::PushDialogResponder([&](HWND d) {
        filters = automation::ListItems(::GetDlgItem(d, IDC_SCAN_FILTER));
        EXPECT_EQ(automation::WindowText(::GetDlgItem(d, IDC_SCAN_FOLDER)), "/photos/2007");
        EXPECT_TRUE(automation::IsEnabled(::GetDlgItem(d, IDC_SCAN_CATEGORIES)));
        // Without subfolders no categories per subfolder, whatever that box shows.
        ::CheckDlgButton(d, IDC_SCAN_SUBFOLDERS, BST_UNCHECKED);
        Press(d, IDC_SCAN_SUBFOLDERS);
        categoriesFollow = !automation::IsEnabled(::GetDlgItem(d, IDC_SCAN_CATEGORIES));
        ::CheckDlgButton(d, IDC_SCAN_BOOKMARK, BST_CHECKED);
        Press(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(filters, (std::vector<std::string> { "*.tif", "*.jpg", "*.png" }));
    EXPECT_TRUE(categoriesFollow);
    EXPECT_FALSE(dialog.m_includeSubfolders);
    EXPECT_FALSE(dialog.m_categoryPerSubfolder);
    EXPECT_TRUE(dialog.m_bookmarkNew);
    EXPECT_TRUE(g_BookMarkNew);
    EXPECT_EQ(initial.flag, 1u);
    EXPECT_EQ(std::string(dialog.m_folder), "/photos/2007");
    EXPECT_NE(std::string(ReadSettingString("AlbumMan", "ScanPath", "")).find("/photos/2007"),
        std::string::npos);

    // Cancel: members, option and record as they were.
    g_BookMarkNew = FALSE;
    initial.flag = 0;
    CScanFolderDlg cancelled(nullptr, &initial);
    cancelled.m_folder = "/kept";
    automation::PushDialogResponder([&](HWND d) {
        automation::SetText(::GetDlgItem(d, IDC_SCAN_FOLDER), "/changed");
        ::CheckDlgButton(d, IDC_SCAN_BOOKMARK, BST_CHECKED);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(cancelled.m_folder), "/kept");
    EXPECT_FALSE(g_BookMarkNew);
    EXPECT_EQ(initial.flag, 0u);
}
