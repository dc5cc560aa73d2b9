// tests/mosaic/grid_options_test.cpp
//
// The options dialog reached from the grid window's Tools menu, on the window's own thread,
// as a person reaches it: a change of the thumbnails' quality makes the grid make its
// thumbnails again, and they still show their photos; Cancel changes nothing.
#include "core/frame/base_frame.h"
#include "core/options.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/options_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr int kThumbnailsPage = 2;

// The grid's saved picture shows every photo in its cell.
bool GridShows(HWND grid, const std::vector<COLORREF>& colours, const std::string& shot)
{
    UpdateWindow(grid);
    auto picture
        = automation::SaveWindowPng(grid, shot) ? glimmora::display::LoadPng(shot) : nullptr;
    if (!picture)
        return false;
    for (size_t i = 0; i < colours.size(); ++i)
        if (!CellShows(grid, *picture, static_cast<int>(i), colours[i]))
            return false;
    return true;
}

TEST(GridOptions, PreferencesFromTheToolsMenuRemakesTheThumbnailsAtTheNewQuality)
{
    RegisterMosaicWindowKinds();
    ImageFiles imageFiles;
    LoadOptions();
    const std::string folder = HomePath("Options");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 4);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND grid = FirstPane(frame);
    ASSERT_TRUE(app.PumpUntil([&] { return GridShows(grid, colours, HomePath("before.png")); }));

    // The sheet opens on the window's thread; the page is turned and the box clicked there.
    const DWORD quality = g_HQThumbs;
    std::atomic<int> shown { 0 };
    auto toggleQuality = [&](int button) {
        automation::PushDialogResponder([&shown, button](HWND sheet) {
            ::SendMessage(sheet, PSM_SETCURSEL, kThumbnailsPage, 0);
            HWND page = reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            automation::Click(::GetDlgItem(page, IDC_OPT_HQ_THUMBS));
            automation::Click(::GetDlgItem(sheet, button));
            if (automation::WindowText(sheet) == "Preferences")
                ++shown;
        });
        ASSERT_TRUE(automation::ChooseMenuPath(frame, { "Tools", "Preferences..." }));
        // The sheet is gone once its owner takes input again: the next command would find the
        // window still disabled before that.
        ASSERT_TRUE(app.PumpUntil([&] {
            return automation::PendingDialogResponders() == 0 && ::IsWindowEnabled(frame);
        }));
        app.Barrier();
    };
    toggleQuality(IDCANCEL);
    EXPECT_EQ(g_HQThumbs, quality);
    toggleQuality(IDOK);
    EXPECT_EQ(shown.load(), 2);
    EXPECT_NE(g_HQThumbs, quality);
    // The document remakes its thumbnails at the new quality: the grid shows the photos.
    EXPECT_TRUE(app.PumpUntil([&] { return GridShows(grid, colours, HomePath("after.png")); }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
