// tests/core/options_dialog_test.cpp
//
// The options dialog reached as a person reaches it: the Preferences command of a frame
// opens the sheet, a responder acts on its pages as a person would (clicks, keys, text) and
// confirms or cancels. After OK the options are saved and read again, as when the program
// starts anew, and must hold the new values; after Cancel nothing changes. Also: values
// outside their range refused with the focus on the field, the sheet's keys and buttons, the
// remembered page, and a settings store with damaged values.
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/options_dialog.h"
#include "core/frame/base_frame.h"
#include "core/options.h"
#include "core/settings.h"
#include "resources/corvan/options_dialogs.h"
#include "tests/support/control_tips.h"

#include "platform/afx/win_thread.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace automation = glimmora::automation;

namespace {

// A frame of the base class alone: what every window kind's Preferences reaches.
class CBareFrame : public CBaseFrame {
public:
    UINT GetResourceId() const override { return 0; }
};

// The pages in sheet order.
enum Page {
    kGeneral,
    kFileOperations,
    kThumbnails,
    kImage,
    kFullScreen,
    kCaptions,
    kMovie,
    kResolutions,
    kGamma,
    kMrw,
};

void OptionsDialogPump(HWND sheet)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(sheet) || !::IsDialogMessage(sheet, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int CurrentIndex(HWND sheet)
{
    return static_cast<int>(
        ::SendMessage(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(CurrentPage(sheet)), 0));
}

HWND ShowPage(HWND sheet, int page)
{
    ::SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page), 0);
    return CurrentPage(sheet);
}

HWND Control(HWND sheet, int id)
{
    return ::GetDlgItem(CurrentPage(sheet), id);
}

// Resolutions kept by the test instead of the image-file layer.
DWORD g_resolutions[3] = { 3, 96, 96 };

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadOptions();
        frame = new CBareFrame;
        const RECT rect { 0, 0, 400, 300 };
        ASSERT_TRUE(frame->Create(nullptr, "options", WS_OVERLAPPEDWINDOW, rect));
        OptionsDialogHooks hooks;
        hooks.getResolution = [](int which) { return g_resolutions[which]; };
        hooks.setResolution = [](int which, DWORD value) { g_resolutions[which] = value; };
        hooks.listPhotoCdSizes = [](CStringArray* texts) {
            for (const char* t : { "128x192", "256x384", "512x768", "1024x1536" })
                texts->Add(t);
        };
        InstallOptionsDialogHooks(&hooks);
    }
    void TearDown() override
    {
        InstallOptionsDialogHooks(nullptr);
        frame->DestroyWindow();
        automation::ClearShownMessageBoxes();
        automation::ClearDialogResponders();
        CWnd::DeleteTempMap();
    }

    // Chooses Preferences in the frame; act runs on the sheet, then OK or Cancel is pressed
    // (unless act ended the sheet itself). The sheet's title comes back.
    std::string RunOptions(const std::function<void(HWND)>& act, int button)
    {
        std::string title;
        automation::PushDialogResponder([&](HWND sheet) {
            title = automation::WindowText(sheet);
            act(sheet);
            OptionsDialogPump(sheet);
            if (button && ::IsWindow(sheet))
                automation::Click(::GetDlgItem(sheet, button));
        });
        ::SendMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_PREFERENCES, 0);
        return title;
    }

    // The options written and read again, as at the next start.
    static void RestartSettings()
    {
        SaveOptions();
        LoadOptions();
    }

    CBareFrame* frame = nullptr;
};

TEST_F(OptionsDialogTest, PreferencesOfAnyFrameOpensTheSheetWithAllItsPages)
{
    CCmdUI ui;
    ui.m_nID = ID_PREFERENCES;
    ui.DoUpdate(frame, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);

    int pages = 0;
    bool apply = true;
    const std::string title = RunOptions(
        [&](HWND sheet) {
            HWND tab = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
            pages = static_cast<int>(::SendMessage(tab, TCM_GETITEMCOUNT, 0, 0));
            apply = ::GetDlgItem(sheet, ID_APPLY_NOW) != nullptr;
        },
        IDCANCEL);
    EXPECT_EQ(title, "Preferences");
    EXPECT_EQ(pages, 10); // the raw support's page joins when its layer is loaded
    EXPECT_FALSE(apply);
}

// One control a person changes on a page, the setting it is kept in and how to read it.
struct RoundTrip {
    int page;
    int control;
    const char* section;
    const char* value;
    std::function<DWORD()> option;
};

TEST_F(OptionsDialogTest, EveryPageKeepsAChangeAfterOkAndNothingAfterCancel)
{
    const RoundTrip table[] = {
        { kGeneral, IDC_OPT_SELECT_FIRST, "General", "SelectFirstFile",
            [] { return DWORD(g_SelectFirstFile); } },
        { kGeneral, IDC_OPT_WHEEL_MOVES, "General", "TreatWheelAsMoving",
            [] { return DWORD(g_TreatWheelAsMoving); } },
        { kFileOperations, IDC_OPT_NO_CONFIRM, "General", "NoConfirm",
            [] { return DWORD(g_NoConfirm); } },
        { kFileOperations, IDC_OPT_SKIP, "General", "OnCollision", [] { return g_OnCollision; } },
        { kThumbnails, IDC_OPT_SHOW_TT, "General", "ShowTT", [] { return DWORD(g_ShowTT); } },
        { kThumbnails, IDC_OPT_HQ_THUMBS, "General", "HQThumbs", [] { return g_HQThumbs; } },
        { kThumbnails, IDC_OPT_SHARED_THUMBS, "General", "SharedThumbnails",
            [] { return DWORD(g_SharedThumbnails); } },
        { kImage, IDC_OPT_SINGLE, "Image", "Single", [] { return DWORD(g_Single); } },
        { kImage, IDC_OPT_ORIENTATION, "General", "Orientation",
            [] { return DWORD(g_Orientation); } },
        { kFullScreen, IDC_OPT_FILE_INFO, "General", "FullScreenFileInfo",
            [] { return g_FullScreenFileInfo; } },
        { kFullScreen, IDC_OPT_PAD_TOP, "General", "PadPosition", [] { return g_PadPosition; } },
        { kCaptions, IDC_OPT_CAPTION_IMAGE, "General", "ImageViewAttachedData",
            [] { return DWORD(g_ImageViewAttachedData); } },
        { kMovie, IDC_OPT_MOVIE_DISABLE, "Image", "DisableMovies",
            [] { return DWORD(g_DisableMovies); } },
        { kMrw, IDC_MRW_BLACK_WHITE, "General", "MrwColorMode", [] { return g_MrwColorMode; } },
    };
    for (const RoundTrip& c : table) {
        SCOPED_TRACE(c.value);
        const DWORD before = c.option();
        // Cancel: the click is forgotten.
        RunOptions(
            [&](HWND sheet) {
                automation::Click(::GetDlgItem(ShowPage(sheet, c.page), c.control));
            },
            IDCANCEL);
        EXPECT_EQ(c.option(), before);
        // OK: the option takes it, the store keeps it and the next start reads it.
        RunOptions(
            [&](HWND sheet) {
                automation::Click(::GetDlgItem(ShowPage(sheet, c.page), c.control));
            },
            IDOK);
        const DWORD after = c.option();
        EXPECT_NE(after, before);
        RestartSettings();
        EXPECT_EQ(ReadSettingDword(c.section, c.value, 0xDEAD), after);
        EXPECT_EQ(c.option(), after);
    }
}

// The choice that reaches outside the program, the desktop's thumbnail cache, tells so by
// its tip; it is on at first.
TEST_F(OptionsDialogTest, TheSharedThumbnailsChoiceHasItsTip)
{
    EXPECT_TRUE(g_SharedThumbnails);
    std::string tip;
    BOOL checked = FALSE;
    RunOptions(
        [&](HWND sheet) {
            HWND page = ShowPage(sheet, kThumbnails);
            HWND box = ::GetDlgItem(page, IDC_OPT_SHARED_THUMBS);
            ASSERT_NE(box, nullptr);
            checked = ::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
            tip = glimmora::test::TipOf(page, box);
        },
        IDCANCEL);
    EXPECT_TRUE(checked);
    EXPECT_EQ(tip, "Folder thumbnails come from and go to the desktop's thumbnail cache");
}

TEST_F(OptionsDialogTest, GammaAppliesWhileTheSliderMovesAndCancelPutsItBack)
{
    const DWORD before = g_Gamma;
    ASSERT_EQ(KitGetDisplayGamma(), before);
    DWORD during = 0;
    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kGamma);
            HWND slider = Control(sheet, IDC_OPT_GAMMA);
            ::SetFocus(slider);
            automation::PressKey(slider, VK_NEXT);
            OptionsDialogPump(sheet);
            during = g_Gamma;
        },
        IDCANCEL);
    EXPECT_EQ(during, before + 10); // a page down the scale
    EXPECT_EQ(g_Gamma, before);

    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kGamma);
            HWND slider = Control(sheet, IDC_OPT_GAMMA);
            ::SetFocus(slider);
            automation::PressKey(slider, VK_NEXT);
            OptionsDialogPump(sheet);
            EXPECT_EQ(automation::WindowText(Control(sheet, IDC_OPT_GAMMA_TEXT)), "1.10");
        },
        IDOK);
    RestartSettings();
    EXPECT_EQ(g_Gamma, before + 10);
    // Pictures are drawn through it from the start.
    EXPECT_EQ(KitGetDisplayGamma(), before + 10);
}

TEST_F(OptionsDialogTest, ColorProfilesSwitchTurnsTheKitsManagementOffAndOn)
{
    ASSERT_TRUE(g_ColorManagement);
    ASSERT_TRUE(KitGetColorManagement());
    std::string tip;
    RunOptions(
        [&](HWND sheet) {
            HWND page = ShowPage(sheet, kGamma);
            HWND box = Control(sheet, IDC_OPT_COLOR_PROFILES);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(::SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
            tip = glimmora::test::TipOf(page, box);
            automation::Click(box);
        },
        IDOK);
    EXPECT_NE(tip.find("color profiles"), std::string::npos) << tip;
    EXPECT_FALSE(g_ColorManagement);
    EXPECT_FALSE(KitGetColorManagement());
    // Kept for the next start, where the kit takes it before the first picture.
    KitSetColorManagement(TRUE);
    RestartSettings();
    EXPECT_FALSE(g_ColorManagement);
    EXPECT_FALSE(KitGetColorManagement());

    // Cancel changes nothing; OK on the box checked again turns it back on.
    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kGamma);
            automation::Click(Control(sheet, IDC_OPT_COLOR_PROFILES));
        },
        IDCANCEL);
    EXPECT_FALSE(KitGetColorManagement());
    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kGamma);
            automation::Click(Control(sheet, IDC_OPT_COLOR_PROFILES));
        },
        IDOK);
    EXPECT_TRUE(g_ColorManagement);
    EXPECT_TRUE(KitGetColorManagement());
}

TEST_F(OptionsDialogTest, ResolutionsKeepOnlyUsableNumbers)
{
    const struct {
        const char* text;
        DWORD kept;
    } table[] = { { "0", 96 }, { "abc", 96 }, { "120", 120 } };
    for (const auto& c : table) {
        g_resolutions[1] = 96;
        RunOptions(
            [&](HWND sheet) {
                ShowPage(sheet, kResolutions);
                automation::SetText(Control(sheet, IDC_OPT_WMF), c.text);
            },
            IDOK);
        EXPECT_EQ(g_resolutions[1], c.kept) << c.text;
    }
}

TEST_F(OptionsDialogTest, AGainOutOfRangeIsRefusedOnItsPageWithTheFocusOnIt)
{
    const double red = g_MrwWBRed;
    bool stayed = false;
    bool focused = false;
    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kMrw);
            automation::Select(Control(sheet, IDC_MRW_WB), 5); // "Custom"
            OptionsDialogPump(sheet);
            automation::SetText(Control(sheet, IDC_MRW_RED), "7.5");
            automation::Click(::GetDlgItem(sheet, IDOK));
            OptionsDialogPump(sheet);
            stayed = ::IsWindow(sheet) && CurrentIndex(sheet) == kMrw;
            focused = ::GetFocus() == Control(sheet, IDC_MRW_RED);
        },
        IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(g_MrwWBRed, red);
}

TEST_F(OptionsDialogTest, KeysTurnPagesAndEndTheSheetAndThePageIsRemembered)
{
    // Tab and Shift+Tab move the focus between a page's controls; Ctrl+Tab turns to the next
    // page; Esc cancels.
    int turned = -1;
    HWND tabbed = nullptr, backTabbed = nullptr, second = nullptr, first = nullptr;
    RunOptions(
        [&](HWND sheet) {
            ShowPage(sheet, kGeneral);
            first = Control(sheet, IDC_OPT_RESTORE_DIR);
            second = Control(sheet, IDC_OPT_SELECT_FIRST);
            ::SetFocus(first);
            automation::PressKeys(sheet, 0, VK_TAB);
            OptionsDialogPump(sheet);
            tabbed = ::GetFocus();
            automation::PressKeys(sheet, MOD_SHIFT, VK_TAB);
            OptionsDialogPump(sheet);
            backTabbed = ::GetFocus();
            automation::PressKeys(sheet, MOD_CONTROL, VK_TAB);
            OptionsDialogPump(sheet);
            turned = CurrentIndex(sheet);
            ShowPage(sheet, kResolutions);
            automation::PressKeys(sheet, 0, VK_ESCAPE);
        },
        0);
    EXPECT_EQ(tabbed, second);
    EXPECT_EQ(backTabbed, first);
    EXPECT_EQ(turned, kFileOperations);
    EXPECT_EQ(g_LastPage, DWORD(kResolutions));

    // The sheet opens on the page it closed on; Enter confirms it.
    int opened = -1;
    const BOOL noConfirm = g_NoConfirm;
    RunOptions(
        [&](HWND sheet) {
            opened = CurrentIndex(sheet);
            ShowPage(sheet, kFileOperations);
            automation::Click(Control(sheet, IDC_OPT_NO_CONFIRM));
            automation::PressKeys(sheet, 0, VK_RETURN);
        },
        0);
    EXPECT_EQ(opened, kResolutions);
    EXPECT_NE(g_NoConfirm, noConfirm);
}

TEST_F(OptionsDialogTest, DamagedValuesShowTheDefaultsSayWhyAndLoseNothing)
{
    WriteSettingDword("General", "OnCollision", 9);
    WriteSettingDword("General", "NumberOfFrames", 77);
    WriteSettingDword("General", "MrwWB", 40);
    WriteSettingDword("General", "LastPage", 99);
    WriteSettingString("General", "ShowTT", "not a number");
    LoadOptions();
    testing::internal::CaptureStderr();
    bool ask = false;
    int frames = -1;
    int wb = -1;
    int opened = -1;
    RunOptions(
        [&](HWND sheet) {
            opened = CurrentIndex(sheet);
            HWND page = ShowPage(sheet, kFileOperations);
            ask = ::IsDlgButtonChecked(page, IDC_OPT_ASK) == BST_CHECKED;
            page = ShowPage(sheet, kFullScreen);
            frames
                = static_cast<int>(::SendDlgItemMessage(page, IDC_OPT_FRAMES, CB_GETCURSEL, 0, 0));
            page = ShowPage(sheet, kMrw);
            wb = static_cast<int>(::SendDlgItemMessage(page, IDC_MRW_WB, CB_GETCURSEL, 0, 0));
        },
        IDCANCEL);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, kGeneral);
    EXPECT_TRUE(ask);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(wb, 0);
    EXPECT_NE(said.find("General\\OnCollision"), std::string::npos) << said;
    EXPECT_NE(said.find("General\\NumberOfFrames"), std::string::npos) << said;
    EXPECT_NE(said.find("General\\MrwWB"), std::string::npos) << said;
    // Cancel wrote nothing: the store still holds what it held.
    EXPECT_EQ(ReadSettingDword("General", "OnCollision", 0), 9u);
    EXPECT_EQ(ReadSettingDword("General", "NumberOfFrames", 0), 77u);
}

// A sheet of the base class with one page, for its options.
class CMoviesOnlyPage : public CPropertyPage {
public:
    CMoviesOnlyPage()
        : CPropertyPage(FindOptionsDialog(IDD_OPTIONS_MOVIE))
    {
    }
    int applied = 0;
    BOOL OnApply() override
    {
        ++applied;
        return TRUE;
    }
};

TEST_F(OptionsDialogTest, TheSheetBaseShowsTheButtonsItsOptionsAsk)
{
    const struct {
        DWORD options;
        bool ok, cancel, apply;
        bool okInCancelsPlace;
    } table[] = {
        { 0, true, true, true, false },
        { kSheetNoApply, true, true, false, false },
        { kSheetOkOnly, true, false, false, true },
        { kSheetNoOk, false, true, false, false },
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.options);
        CBaseSheet sheet(c.options, 59526, frame, 0);
        CMoviesOnlyPage page;
        sheet.AddPage(&page);
        bool ok = false, cancel = false, apply = false, inPlace = false, appliedStaying = false;
        automation::PushDialogResponder([&](HWND hwnd) {
            HWND okButton = ::GetDlgItem(hwnd, IDOK);
            HWND cancelButton = ::GetDlgItem(hwnd, IDCANCEL);
            ok = automation::IsVisible(okButton);
            cancel = automation::IsVisible(cancelButton);
            apply = ::GetDlgItem(hwnd, ID_APPLY_NOW) != nullptr;
            RECT a {}, b {};
            ::GetWindowRect(okButton, &a);
            ::GetWindowRect(cancelButton, &b);
            inPlace = a.left == b.left && a.top == b.top;
            if (apply) {
                // Apply is enabled by a change and applies without closing.
                page.SetModified(TRUE);
                automation::Click(::GetDlgItem(hwnd, ID_APPLY_NOW));
                OptionsDialogPump(hwnd);
                appliedStaying = page.applied == 1 && ::IsWindow(hwnd);
            }
            ::SendMessage(hwnd, WM_CLOSE, 0, 0);
        });
        sheet.DoModal();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(apply, c.apply);
        if (c.okInCancelsPlace)
            EXPECT_TRUE(inPlace);
        if (c.apply)
            EXPECT_TRUE(appliedStaying);
    }
}

} // namespace
