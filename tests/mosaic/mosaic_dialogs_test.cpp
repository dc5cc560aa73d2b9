// tests/mosaic/mosaic_dialogs_test.cpp
//
// The customisation dialogs of the mosaic windows on the headless display, driven as a person
// would through the automation API: the thumbnail size dialog, ... Each run saves the
// dialog's picture under the test home (GLIMMORA_KEEP_DIALOG_PICTURES names a folder to keep
// copies in, for looking at them).
#include "mosaic/thumbnail_size_dialog.h"

#include "core/start_entry.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

namespace {

class MosaicDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
    }
    // Lets the modal loop's queue run what a step posted.
    static void Pump()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    static void Click(HWND dialog, int id)
    {
        automation::Click(::GetDlgItem(dialog, id));
        Pump();
    }
    static void SetText(HWND dialog, int id, const std::string& text)
    {
        automation::SetText(::GetDlgItem(dialog, id), text);
        Pump();
    }
    static std::string Text(HWND dialog, int id)
    {
        return automation::WindowText(::GetDlgItem(dialog, id));
    }
    static bool Enabled(HWND dialog, int id)
    {
        return automation::IsEnabled(::GetDlgItem(dialog, id));
    }
    static bool Visible(HWND dialog, int id)
    {
        return automation::IsVisible(::GetDlgItem(dialog, id));
    }
    // Runs the dialog modally; steps act on it, then the button ends it (when still open).
    static INT_PTR Run(CDialog& dialog, const std::function<void(HWND)>& steps, int button)
    {
        automation::PushDialogResponder([&, button](HWND hwnd) {
            steps(hwnd);
            if (::IsWindow(hwnd))
                Click(hwnd, button);
        });
        return dialog.DoModal();
    }
    // The dialog's picture as the display drew it; kept when asked for.
    static void SavePicture(HWND dialog, const std::string& name)
    {
        Pump();
        const std::string shot = HomePath(name + ".png");
        ASSERT_TRUE(automation::SaveWindowPng(dialog, shot));
        ASSERT_GT(std::filesystem::file_size(shot), 0u);
        if (const char* keep = std::getenv("GLIMMORA_KEEP_DIALOG_PICTURES")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(shot, std::string(keep) + "/" + name + ".png",
                std::filesystem::copy_options::overwrite_existing);
        }
    }
};

// ---- Thumbnail size ----------------------------------------------------------------------------

TEST_F(MosaicDialogTest, SizeDialogShowsTheSizeAndItsLimits)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 60;
    const std::string maximum = std::to_string(dialog.GetMaximum());
    // The cell's text rows take what the maximum leaves of 234 pixels.
    EXPECT_EQ(dialog.GetMaximum(), 234u - (dialog.GetTextHeight() + 7) - dialog.GetTextHeight());
    const INT_PTR result = Run(
        dialog,
        [&](HWND hwnd) {
            EXPECT_EQ(automation::WindowText(hwnd), "Thumbnail size");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH), "80");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "60");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH_MIN), "32");
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT_MAX), maximum);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_WIDTH_SLIDER, TBM_GETPOS, 0, 0), 80);
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_HEIGHT_SLIDER, TBM_GETPOS, 0, 0), 60);
            SavePicture(hwnd, "thumbnail_size");
        },
        IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_width, 80u);
    EXPECT_EQ(dialog.m_height, 60u);
}

TEST_F(MosaicDialogTest, SizeDialogKeepsEditsSlidersAndCopiesInStep)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 60;
    const INT_PTR result = Run(
        dialog,
        [&](HWND hwnd) {
            // Typing moves the slider.
            SetText(hwnd, IDC_SIZE_WIDTH, "120");
            EXPECT_EQ(::SendDlgItemMessage(hwnd, IDC_SIZE_WIDTH_SLIDER, TBM_GETPOS, 0, 0), 120);
            // Dragging the height slider writes the height edit as it goes.
            HWND slider = ::GetDlgItem(hwnd, IDC_SIZE_HEIGHT_SLIDER);
            ::SendMessage(
                hwnd, WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 99), reinterpret_cast<LPARAM>(slider));
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "99");
            // Width into height: square.
            Click(hwnd, IDC_SIZE_WIDTH_TO_HEIGHT);
            EXPECT_EQ(Text(hwnd, IDC_SIZE_HEIGHT), "120");
            EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 120);
            SetText(hwnd, IDC_SIZE_HEIGHT, "40");
            Click(hwnd, IDC_SIZE_HEIGHT_TO_WIDTH);
            EXPECT_EQ(Text(hwnd, IDC_SIZE_WIDTH), "40");
            SetText(hwnd, IDC_SIZE_WIDTH, "150");
            SavePicture(hwnd, "thumbnail_size_changed");
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_width, 150u);
    EXPECT_EQ(dialog.m_height, 40u);
}

TEST_F(MosaicDialogTest, SizeDialogRefusesASizeOutsideItsLimits)
{
    CThumbnailSizeDlg dialog;
    dialog.m_width = 80;
    dialog.m_height = 80;
    const std::string tooLarge = std::to_string(dialog.GetMaximum() + 1);
    for (const std::string& bad : { std::string("31"), tooLarge }) {
        automation::ClearShownMessageBoxes();
        bool stayedOpen = false;
        const INT_PTR result = Run(
            dialog,
            [&](HWND hwnd) {
                SetText(hwnd, IDC_SIZE_HEIGHT, bad);
                Click(hwnd, IDOK);
                stayedOpen = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
            },
            IDCANCEL);
        EXPECT_TRUE(stayedOpen) << bad;
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u) << bad;
        EXPECT_EQ(dialog.m_height, 80u) << bad;
    }
}

} // namespace
