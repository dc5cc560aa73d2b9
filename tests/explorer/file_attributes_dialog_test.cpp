// tests/explorer/file_attributes_dialog_test.cpp
//
// The file attributes dialog on the headless display: several files open with undecided
// boxes, a box set applies to every file and leaves the others' attributes alone, a read-only
// file's time changes and it stays read-only, a time let go shows the file's own time again,
// a failure on the first of three files stops the command when the user says No; and the
// dialog as the display draws it.
#include "explorer/file_attributes_dialog.h"

#include "album/item_records.h"
#include "core/start_entry.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

class FileAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the list's references
            ComPtr<CBaseItem>::Adopt(static_cast<CBaseItem*>(items[i])).Reset();
    }
    std::string AddFile(const std::string& name, bool readOnly)
    {
        const std::string path = HomePath(name);
        WriteFileBytes(path, "picture");
        if (readOnly)
            chmod(path.c_str(), 0444);
        auto* item = new CImageItem;
        item->m_path = path.c_str();
        items.Add(item);
        return path;
    }
    static bool IsReadOnly(const std::string& path)
    {
        return (GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    }
    static time_t ModifiedOf(const std::string& path)
    {
        struct stat st { };
        stat(path.c_str(), &st);
        return st.st_mtime;
    }
    // Clicks (posted) and lets the modal loop's queue run them.
    static void Click(HWND hwnd)
    {
        automation::Click(hwnd);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    INT_PTR Run(const std::function<void(HWND)>& steps)
    {
        CFileAttributesDlg dialog(nullptr, &items, nullptr);
        automation::PushDialogResponder([&](HWND hwnd) {
            steps(hwnd);
            automation::Click(::GetDlgItem(hwnd, IDCANCEL));
        });
        return dialog.DoModal();
    }

    CPtrArray items;
};

} // namespace

TEST_F(FileAttributesTest, SeveralFilesOpenUndecidedAndABoxSetAppliesToEach)
{
    const std::string a = AddFile("a.jpg", true);
    const std::string b = AddFile("b.jpg", false);
    std::string title;
    bool applyAtStart = true, applyAfter = false;
    UINT stateAtStart = 0;
    Run([&](HWND hwnd) {
        title = automation::WindowText(hwnd);
        stateAtStart = ::IsDlgButtonChecked(hwnd, IDC_ATTRIB_READ_ONLY);
        applyAtStart = automation::IsEnabled(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY));
        // Undecided -> clear -> set.
        HWND readOnly = ::GetDlgItem(hwnd, IDC_ATTRIB_READ_ONLY);
        Click(readOnly);
        Click(readOnly);
        applyAfter = automation::IsEnabled(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY));
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY));
    });
    EXPECT_EQ(title, "File Attributes For <multiple items>");
    EXPECT_EQ(stateAtStart, static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(applyAfter);
    EXPECT_TRUE(IsReadOnly(a));
    EXPECT_TRUE(IsReadOnly(b));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File attributes were changed successfully.");
}

// One file's boxes have two states: a click on a ticked "Read only" clears it, and Apply then
// makes the file writable. An Apply that leaves the file as it was does not claim a change.
TEST_F(FileAttributesTest, OneFilesBoxesHaveTwoStatesAndApplySaysWhatChanged)
{
    const std::string path = AddFile("single.jpg", true);
    UINT afterClick = 0;
    Run([&](HWND hwnd) {
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_READ_ONLY));
        afterClick = ::IsDlgButtonChecked(hwnd, IDC_ATTRIB_READ_ONLY);
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY));
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY)); // again: nothing left to change
    });
    EXPECT_EQ(afterClick, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_FALSE(IsReadOnly(path));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "File attributes were changed successfully.");
    EXPECT_EQ(shown[1].text, "No file attributes were changed.");
}

TEST_F(FileAttributesTest, ReadOnlyFileTakesANewModifiedTimeAndStaysReadOnly)
{
    const std::string path = AddFile("locked.jpg", true);
    const time_t before = ModifiedOf(path);
    std::string title;
    SYSTEMTIME restored {};
    Run([&](HWND hwnd) {
        title = automation::WindowText(hwnd);
        HWND modified = ::GetDlgItem(hwnd, IDC_ATTRIB_MODIFIED);
        HWND date = ::GetDlgItem(hwnd, IDC_ATTRIB_MODIFIED_DATE);
        // Checked, changed, let go: the file's own time comes back.
        Click(modified);
        SYSTEMTIME other { 2001, 2, 0, 3, 4, 5, 6, 0 };
        DateTime_SetSystemtime(date, GDT_VALID, &other);
        Click(modified);
        DateTime_GetSystemtime(date, &restored);
        // Checked again with a date of its own, and applied.
        Click(modified);
        SYSTEMTIME when { 2020, 5, 0, 6, 0, 0, 0, 0 };
        DateTime_SetSystemtime(date, GDT_VALID, &when);
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY_TIMES));
    });
    EXPECT_EQ(title, "File Attributes For " + path);
    tm local {};
    localtime_r(&before, &local);
    EXPECT_EQ(restored.wYear, local.tm_year + 1900);
    EXPECT_EQ(restored.wDay, local.tm_mday);
    tm after {};
    const time_t changed = ModifiedOf(path);
    localtime_r(&changed, &after);
    EXPECT_EQ(after.tm_year + 1900, 2020);
    EXPECT_EQ(after.tm_mon + 1, 5);
    EXPECT_EQ(after.tm_mday, 6);
    EXPECT_TRUE(IsReadOnly(path));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File date/time were changed successfully.");
}

TEST_F(FileAttributesTest, NoAfterAFailureStopsBeforeTheOtherFiles)
{
    auto* missing = new CImageItem;
    missing->m_path = HomePath("gone.jpg").c_str();
    items.Add(missing);
    const std::string second = AddFile("second.jpg", false);
    const std::string third = AddFile("third.jpg", false);
    automation::PushMessageBoxAnswer(IDNO);
    Run([&](HWND hwnd) {
        HWND readOnly = ::GetDlgItem(hwnd, IDC_ATTRIB_READ_ONLY);
        Click(readOnly);
        Click(readOnly);
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_APPLY));
    });
    EXPECT_FALSE(IsReadOnly(second));
    EXPECT_FALSE(IsReadOnly(third));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u); // the question only: no success message
    EXPECT_EQ(shown[0].text.find(HomePath("gone.jpg")), 0u);
    EXPECT_NE(shown[0].text.find("Continue?"), std::string::npos);
}

TEST_F(FileAttributesTest, AMissingSingleFileEndsTheDialogWithTheSystemText)
{
    auto* missing = new CImageItem;
    missing->m_path = HomePath("nowhere.jpg").c_str();
    items.Add(missing);
    CFileAttributesDlg dialog(nullptr, &items, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
}

TEST_F(FileAttributesTest, DialogLooksAsKept)
{
    AddFile("a.jpg", true);
    AddFile("b.jpg", false);
    const std::string shot = HomePath("file_attributes.png");
    bool saved = false;
    Run([&](HWND hwnd) {
        Click(::GetDlgItem(hwnd, IDC_ATTRIB_CREATED));
        // A fixed time in every picker, so the picture does not follow the clock.
        const SYSTEMTIME fixed { 2024, 7, 0, 15, 9, 30, 0, 0 };
        for (int id : { IDC_ATTRIB_MODIFIED_DATE, IDC_ATTRIB_MODIFIED_TIME, IDC_ATTRIB_CREATED_DATE,
                 IDC_ATTRIB_CREATED_TIME, IDC_ATTRIB_ACCESSED_DATE, IDC_ATTRIB_ACCESSED_TIME })
            DateTime_SetSystemtime(::GetDlgItem(hwnd, id), GDT_VALID, &fixed);
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        ::UpdateWindow(hwnd);
        saved = automation::SaveWindowPng(hwnd, shot);
    });
    ASSERT_TRUE(saved);
    explorer_test::ExpectPictureAsKept(
        shot, "file_attributes.png", "GLIMMORA_KEEP_ATTRIBUTES_PNG", 0.01);
}
