// tests/platform/win32/user/dialog_look_test.cpp
//
// A whole dialog as a person meets it: a modal properties dialog built from a template with
// every standard control, filled in and answered by an automation responder, its keyboard
// walked through in order, and its surface compared (with a tolerance) with the picture in
// tests/data that was looked at and found to be a plain, readable dialog.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/build_folders.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

enum : WORD {
    kTitleLabel = 100,
    kTitle,
    kAlbumLabel,
    kAlbum,
    kSizeGroup,
    kSmall,
    kMedium,
    kLarge,
    kKeywordsLabel,
    kKeywords,
    kCaptions,
    kReadOnly,
    kRule,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATE kItems[] = {
    { "Static", "&Title:", kTitleLabel, kChild | SS_LEFT, 0, 7, 9, 40, 8 },
    { "Edit", "", kTitle, kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 50, 7,
        203, 12 },
    { "Static", "&Album:", kAlbumLabel, kChild | SS_LEFT | WS_GROUP, 0, 7, 27, 40, 8 },
    { "ComboBox", "", kAlbum, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, 50,
        25, 203, 60 },
    { "Button", "Thumbnail size", kSizeGroup, kChild | BS_GROUPBOX | WS_GROUP, 0, 7, 44, 90, 58 },
    { "Button", "&Small", kSmall, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 14, 57,
        76, 10 },
    { "Button", "&Medium", kMedium, kChild | BS_AUTORADIOBUTTON, 0, 14, 71, 76, 10 },
    { "Button", "&Large", kLarge, kChild | BS_AUTORADIOBUTTON, 0, 14, 85, 76, 10 },
    { "Static", "&Keywords:", kKeywordsLabel, kChild | SS_LEFT | WS_GROUP, 0, 104, 44, 60, 8 },
    { "ListBox", "", kKeywords,
        kChild | LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 0, 104, 54,
        149, 48 },
    { "Button", "Show &captions", kCaptions, kChild | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 7,
        108, 90, 10 },
    { "Button", "&Read only", kReadOnly, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 104, 108, 90,
        10 },
    { "Static", "", kRule, kChild | SS_ETCHEDHORZ, 0, 7, 124, 246, 2 },
    { "Button", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 146, 131, 50,
        14 },
    { "Button", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 203, 131, 50, 14 },
};

const DLGTEMPLATE kDialog { DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION
        | WS_SYSMENU | WS_VISIBLE,
    0, "Picture properties", 8, "MS Shell Dlg", 0, 0, 260, 152, kItems,
    static_cast<WORD>(std::size(kItems)) };

struct Answers {
    std::string title;
    int album = -1;
    UINT captions = 0;
    int size = 0;
    int keyword = -1;
};

INT_PTR PropertiesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* answers = reinterpret_cast<Answers*>(GetWindowLongPtr(hwnd, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        SetDlgItemText(hwnd, kTitle, "Summer by the lake");
        for (const char* album : { "Family", "Holidays 2026", "Garden" })
            SendDlgItemMessage(hwnd, kAlbum, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(album));
        SendDlgItemMessage(hwnd, kAlbum, CB_SETCURSEL, 1, 0);
        for (const char* word : { "lake", "boat", "sunset", "family", "swimming", "picnic" })
            SendDlgItemMessage(hwnd, kKeywords, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word));
        CheckRadioButton(hwnd, kSmall, kLarge, kMedium);
        CheckDlgButton(hwnd, kCaptions, BST_CHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && answers) {
            char text[64];
            GetDlgItemText(hwnd, kTitle, text, sizeof text);
            answers->title = text;
            answers->album = static_cast<int>(SendDlgItemMessage(hwnd, kAlbum, CB_GETCURSEL, 0, 0));
            answers->captions = IsDlgButtonChecked(hwnd, kCaptions);
            for (WORD id : { kSmall, kMedium, kLarge })
                if (IsDlgButtonChecked(hwnd, id))
                    answers->size = id;
            answers->keyword
                = static_cast<int>(SendDlgItemMessage(hwnd, kKeywords, LB_GETCURSEL, 0, 0));
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Runs the dialog's queue (its own modal loop is waiting for the responder to return).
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

class DialogLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearDialogResponders();
        automation::ClearShownDialogs();
    }
};

TEST_F(DialogLookTest, APropertiesDialogIsFilledInByKeyboardAndLooksAsExpected)
{
    Answers answers;
    std::string shot = HomePath("properties.png");
    std::vector<int> focusOrder;
    automation::PushDialogResponder([&](HWND dialog) {
        // The tab order, from the first tab stop round to it again.
        HWND start = GetFocus();
        focusOrder.push_back(GetDlgCtrlID(start));
        for (int i = 0; i < 9; ++i) {
            automation::PressKeys(dialog, 0, VK_TAB);
            Pump(dialog);
            focusOrder.push_back(GetDlgCtrlID(GetFocus()));
        }
        // Controls are found as a person reads them.
        EXPECT_EQ(
            automation::FindWindowByText(dialog, "Show captions"), GetDlgItem(dialog, kCaptions));
        EXPECT_EQ(
            automation::FindWindowByText(dialog, "Keywords:"), GetDlgItem(dialog, kKeywordsLabel));
        EXPECT_EQ(
            automation::FindWindowByText(dialog, "Show &captions"), GetDlgItem(dialog, kCaptions));
        EXPECT_EQ(automation::FindWindowByText(dialog, "Show"), nullptr);
        EXPECT_EQ(automation::FindWindowByControlId(dialog, kAlbum), GetDlgItem(dialog, kAlbum));
        EXPECT_EQ(automation::FindWindowByClass("ListBox", dialog), GetDlgItem(dialog, kKeywords));
        // Alt+T to the title, which selects it all, and a new title typed over it.
        automation::PressKeys(dialog, MOD_ALT, 'T');
        Pump(dialog);
        automation::TypeToFocus(dialog, "Evening swim");
        // Alt+A to the album list, Down to the next album; Alt+L for Large; Alt+K to the
        // keywords, End to the last one. Each key goes where the focus is when it is pressed.
        const std::pair<UINT, UINT> keys[] = { { MOD_ALT, 'A' }, { 0, VK_DOWN }, { MOD_ALT, 'L' },
            { MOD_ALT, 'K' }, { 0, VK_END } };
        for (auto [modifiers, key] : keys) {
            automation::PressKeys(dialog, modifiers, key);
            Pump(dialog);
        }
        // Back to the title field for the picture: focus, caret and default button show.
        automation::PressKeys(dialog, MOD_ALT, 'T');
        Pump(dialog);
        SendDlgItemMessage(dialog, kTitle, EM_SETSEL, 12, 12);
        UpdateWindow(dialog);
        Pump(dialog);
        EXPECT_TRUE(automation::SaveWindowPng(dialog, shot));
        automation::PressKeys(dialog, 0, VK_RETURN); // the default button, OK
    });
    INT_PTR result = DialogBoxIndirectParam(
        nullptr, &kDialog, nullptr, PropertiesProc, reinterpret_cast<LPARAM>(&answers));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(focusOrder,
        (std::vector<int> { kTitle, kAlbum, kMedium, kKeywords, kCaptions, kReadOnly, IDOK,
            IDCANCEL, kTitle, kAlbum }));
    EXPECT_EQ(answers.title, "Evening swim");
    EXPECT_EQ(answers.album, 2);
    EXPECT_EQ(answers.size, kLarge);
    EXPECT_EQ(answers.captions, BST_CHECKED);
    EXPECT_EQ(answers.keyword, 5) << "End picks the last of the sorted keywords";

    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    if (const char* keep = std::getenv("GLIMMORA_KEEP_DIALOG_PNG"))
        picture->SavePng(keep); // how the expectation in tests/data is made again
    auto expected
        = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/dialog_properties.png");
    ASSERT_NE(expected, nullptr) << "tests/data/dialog_properties.png is missing";
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    // Glyph edges may shift with the font library; the layout and colours may not.
    EXPECT_LT(DifferentShare(*picture, *expected), 0.01);
}

} // namespace
