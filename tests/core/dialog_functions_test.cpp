// tests/core/dialog_functions_test.cpp
//
// The shared window and dialog helpers, driven on a real dialog through the automation
// interface: groups of controls following a check box, entries found by their item data,
// child rectangles, windows kept inside the work area, the message pumps, and the pictures
// push buttons take from the icon theme.
#include "core/dialogs/dialog_functions.h"

#include "platform/afx/dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "resources/corvan/frame_icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace automation = glimmora::automation;

namespace {

enum : WORD { IDC_USE = 200, IDC_NAME, IDC_LIST, IDC_KIND };

const DLGITEMTEMPLATE kDialogFunctionsItems[] = {
    { "Button", "&Use a name", IDC_USE, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 80,
        10 },
    { "Edit", "", IDC_NAME, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 7, 20, 90, 12 },
    { "ListBox", "", IDC_LIST, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 7, 36, 90, 40 },
    { "ComboBox", "", IDC_KIND, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 80, 90, 60 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 110, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 110, 24, 50, 14 },
};
const DLGTEMPLATE kDialogFunctionsTemplate
    = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, "Helpers", 8, "Sans", 0, 0, 170, 100,
          kDialogFunctionsItems, static_cast<WORD>(std::size(kDialogFunctionsItems)) };

class DialogFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.CreateIndirect(&kDialogFunctionsTemplate));
        hwnd = dlg.GetSafeHwnd();
        ShowWindow(hwnd, SW_SHOW);
        for (auto [text, data] : { std::pair { "Lake", 7 }, { "Sea", 11 }, { "Hill", 7 } }) {
            const LRESULT i = SendDlgItemMessage(
                hwnd, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessage(hwnd, IDC_LIST, LB_SETITEMDATA, i, data);
            const LRESULT j = SendDlgItemMessage(
                hwnd, IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessage(hwnd, IDC_KIND, CB_SETITEMDATA, j, data + 100);
        }
    }
    void TearDown() override { dlg.DestroyWindow(); }

    CDialog dlg { 0u };
    HWND hwnd = nullptr;
};

TEST_F(DialogFunctionsTest, ControlsFollowTheCheckBox)
{
    HWND use = GetDlgItem(hwnd, IDC_USE);
    for (bool checked : { true, false }) {
        if ((automation::CheckState(use) == BST_CHECKED) != checked)
            ASSERT_TRUE(automation::Click(use));
        PumpMessages(); // the click is posted
        ASSERT_EQ(automation::CheckState(use) == BST_CHECKED, checked);
        EnableDlgItemsByCheck(hwnd, IDC_USE, IDC_NAME, IDC_LIST, 0);
        EXPECT_EQ(automation::IsEnabled(GetDlgItem(hwnd, IDC_NAME)), checked);
        EXPECT_EQ(automation::IsEnabled(GetDlgItem(hwnd, IDC_LIST)), checked);
        EXPECT_TRUE(automation::IsEnabled(GetDlgItem(hwnd, IDC_KIND)));
    }
    EnableDlgItems(hwnd, FALSE, IDC_KIND, 999, 0); // an unknown id is skipped
    EXPECT_FALSE(automation::IsEnabled(GetDlgItem(hwnd, IDC_KIND)));
    ShowDlgItems(hwnd, SW_HIDE, IDC_NAME, 0);
    EXPECT_FALSE(IsWindowShown(GetDlgItem(hwnd, IDC_NAME)));
    ShowDlgItems(hwnd, SW_SHOW, IDC_NAME, 0);
    EXPECT_TRUE(IsWindowShown(GetDlgItem(hwnd, IDC_NAME)));
}

TEST_F(DialogFunctionsTest, EntriesAreFoundByTheirData)
{
    HWND list = GetDlgItem(hwnd, IDC_LIST), combo = GetDlgItem(hwnd, IDC_KIND);
    // Sorted or not, the first entry carrying the value wins.
    const int first = FindListBoxItemByData(list, 7);
    ASSERT_GE(first, 0);
    for (int i = 0; i < first; ++i)
        EXPECT_NE(SendMessage(list, LB_GETITEMDATA, i, 0), 7);
    EXPECT_EQ(FindListBoxItemByData(list, 12), -1);
    EXPECT_EQ(FindListBoxItemByData(nullptr, 7), -1);

    EXPECT_EQ(ComboGetSelData(combo), static_cast<DWORD_PTR>(-1));
    EXPECT_EQ(ComboGetSelText(combo), "");
    const int sea = ComboSelectItemData(combo, 111);
    ASSERT_GE(sea, 0);
    EXPECT_EQ(ComboGetSelText(combo), "Sea");
    EXPECT_EQ(ComboGetSelData(combo), 111u);
    EXPECT_EQ(ComboSelectItemData(combo, 5), -1);
    EXPECT_EQ(ComboGetSelText(combo), "Sea"); // a failed selection keeps the old one

    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(FindListBoxItemByData(list, 7), -1);
}

TEST_F(DialogFunctionsTest, ChildRectanglesAreInClientCoordinates)
{
    RECT item {}, window {};
    ASSERT_TRUE(GetDlgItemRect(hwnd, IDOK, &item));
    GetWindowRect(GetDlgItem(hwnd, IDOK), &window);
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(item.left, window.left - origin.x);
    EXPECT_EQ(item.top, window.top - origin.y);
    EXPECT_EQ(item.right - item.left, window.right - window.left);
    EXPECT_FALSE(GetDlgItemRect(hwnd, 999, &item));
    EXPECT_FALSE(GetChildRect(hwnd, nullptr, &item));
}

TEST(WorkAreaTest, RectanglesAreMovedIntoTheWorkArea)
{
    RECT area;
    GetWorkArea(&area);
    ASSERT_GT(area.right - area.left, 200);
    ASSERT_GT(area.bottom - area.top, 200);
    struct Case {
        RECT in;
        BOOL clip;
        RECT out;
    };
    const LONG r = area.right, b = area.bottom, l = area.left, t = area.top;
    const Case cases[] = {
        { { l + 10, t + 10, l + 60, t + 60 }, FALSE, { l + 10, t + 10, l + 60, t + 60 } },
        { { r - 20, t + 5, r + 30, t + 55 }, FALSE, { r - 50, t + 5, r, t + 55 } },
        { { l - 30, b - 10, l + 20, b + 40 }, FALSE, { l, b - 50, l + 50, b } },
        // Wider than the area: pushed back to the left edge, then cut with clip.
        { { l + 5, t, r + 100, t + 10 }, FALSE, { l, t, r + 95, t + 10 } },
        { { l + 5, t, r + 100, t + 10 }, TRUE, { l, t, r, t + 10 } },
    };
    for (const Case& c : cases) {
        RECT rect = c.in;
        FitRectToWorkArea(&rect, c.clip);
        EXPECT_TRUE(EqualRect(&rect, &c.out))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST_F(DialogFunctionsTest, ShownMeansVisibleOrVisibleStyle)
{
    EXPECT_FALSE(IsWindowShown(nullptr));
    EXPECT_TRUE(IsWindowShown(GetDlgItem(hwnd, IDOK)));
    ShowWindow(GetDlgItem(hwnd, IDOK), SW_HIDE);
    EXPECT_FALSE(IsWindowShown(GetDlgItem(hwnd, IDOK)));
}

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7) {
        ++*reinterpret_cast<int*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(MessagePumpTest, PumpsRunWaitingMessagesAndStopOnCancel)
{
    ASSERT_STREQ(RegisterWndClass("GlimmoraPumpTest", nullptr, CountingProc), "GlimmoraPumpTest");
    // A second registration finds the class.
    EXPECT_STREQ(RegisterWndClass("GlimmoraPumpTest", nullptr, CountingProc), "GlimmoraPumpTest");
    EXPECT_EQ(RegisterWndClass(nullptr, nullptr, CountingProc), nullptr);
    HWND wnd = CreateWindowEx(
        0, "GlimmoraPumpTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    int count = 0;
    SetWindowLongPtr(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    for (int i = 0; i < 3; ++i)
        PostMessage(wnd, WM_USER + 7, 0, 0);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(count, 3);

    PostMessage(wnd, WM_USER + 7, 0, 0);
    BOOL cancel = FALSE;
    EXPECT_TRUE(PumpDialogMessages(wnd, &cancel));
    EXPECT_EQ(count, 4);
    cancel = TRUE;
    PostMessage(wnd, WM_USER + 7, 0, 0);
    EXPECT_FALSE(PumpDialogMessages(wnd, &cancel));
    EXPECT_EQ(count, 4); // nothing ran once the flag was set
    DestroyWindow(wnd);
    EXPECT_FALSE(PumpDialogMessages(wnd, nullptr));
    PumpMessages();
}

// A window of the thread that goes while a run pumps its messages posts the thread's WM_QUIT:
// each pump leaves it for the thread's own loop, which would otherwise never end.
TEST(MessagePumpTest, APumpLeavesTheThreadsQuitForItsLoop)
{
    ASSERT_STREQ(RegisterWndClass("GlimmoraPumpTest", nullptr, CountingProc), "GlimmoraPumpTest");
    HWND wnd = CreateWindowEx(
        0, "GlimmoraPumpTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    int count = 0;
    SetWindowLongPtr(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    BOOL cancel = FALSE;
    const std::pair<const char*, std::function<void()>> kPumps[] = {
        { "PumpMessages", [] { PumpMessages(); } },
        { "PumpDialogMessages", [&] { EXPECT_TRUE(PumpDialogMessages(wnd, &cancel)); } },
    };
    for (const auto& [name, pump] : kPumps) {
        SCOPED_TRACE(name);
        count = 0;
        PostMessage(wnd, WM_USER + 7, 0, 0);
        PostQuitMessage(5);
        pump();
        EXPECT_EQ(count, 1); // what was posted before the quit still ran
        MSG quit {};
        ASSERT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(quit.wParam, 5u);
    }
    DestroyWindow(wnd);
}

} // namespace

// A button whose picture is there shows the picture alone and keeps its text as its name; one
// whose picture the theme lacks keeps showing its text.
TEST_F(DialogFunctionsTest, ButtonsShowTheirPictureWhereTheThemeHasOne)
{
    if (!RegisterDialogButtonIcons(GetModuleHandle(nullptr)))
        GTEST_SKIP() << "no icon theme with the buttons' pictures is installed";
    // Browse, add, delete, save, up, down, copy, paste.
    for (UINT id : { 320u, 330u, 331u, 332u, 355u, 356u, 709u, 710u })
        EXPECT_NE(LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(id)), nullptr) << id;

    SetButtonIcon(hwnd, IDOK, 320, 16, 16);
    const HWND ok = GetDlgItem(hwnd, IDOK);
    EXPECT_NE(SendMessage(ok, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_TRUE(GetWindowLong(ok, GWL_STYLE) & BS_ICON);
    EXPECT_EQ(automation::WindowText(ok), "OK");

    SetButtonIcon(hwnd, IDCANCEL, 4242, 16, 16); // no such picture
    const HWND cancel = GetDlgItem(hwnd, IDCANCEL);
    EXPECT_EQ(SendMessage(cancel, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_FALSE(GetWindowLong(cancel, GWL_STYLE) & BS_ICON);
}

// The library's start leaves the button pictures to the first dialog that asks for one: a
// button still shows the theme's own picture, through the program's module, without anyone
// registering the pictures first.
TEST_F(DialogFunctionsTest, ButtonPicturesComeFromTheThemeWhenFirstAskedFor)
{
    glimmora::comctl::IconLookup theme(
        glimmora::comctl::DesktopIconThemePaths({ "Tango", "Adwaita" }));
    std::vector<std::uint32_t> browse;
    if (!theme.Load("folder-open", 16, &browse) && !theme.Load("document-open", 16, &browse))
        GTEST_SKIP() << "no icon theme with the browse picture is installed";

    SetButtonIcon(hwnd, IDOK, 320, 16, 16);
    HICON shown = reinterpret_cast<HICON>(SendDlgItemMessage(hwnd, IDOK, BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_NE(shown, nullptr);
    int cx = 0, cy = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(glimmora::user::GetIconPixels(shown, &cx, &cy, &pixels));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), browse.begin(), browse.end()));
}
