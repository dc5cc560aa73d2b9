// tests/mosaic/grid_faults_test.cpp
//
// The grid window's view styles chosen from its menu as a person does: the new view takes the
// pane's place at once, filled, painted and sized, even though the menu's own pop-up windows
// came and went just before.
#include "album/mosaic_document.h"
#include "core/options.h"
#include "explorer/explorer_services.h"
#include "explorer/record_list.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The frame's children as a walk over them finds them (the bars lay out only these).
std::vector<HWND> ChildWalk(HWND frame)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// Pixels of the window's saved picture inside rect (window coordinates) near colour.
int PixelsNear(HWND window, const RECT& rect, COLORREF colour)
{
    const std::string shot = HomePath("style.png");
    if (!automation::SaveWindowPng(window, shot))
        return 0;
    auto picture = glimmora::display::LoadPng(shot);
    if (!picture)
        return 0;
    int n = 0;
    for (LONG y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, picture->Height());
         ++y)
        for (LONG x = std::max<LONG>(rect.left, 0);
             x < std::min<LONG>(rect.right, picture->Width()); ++x)
            n += Near(picture->Pixel(x, y), colour);
    return n;
}

TEST(GridFaults, AStyleChosenFromTheMenuShowsTheNewViewFilledInThePanesPlace)
{
    RegisterMosaicWindowKinds();
    RegisterDataListView();
    LoadOptions();
    ImageFiles imageFiles;
    const std::string folder = HomePath("Styles");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 5);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND frame = app.Frames()[0];
    const HWND grid = FirstPane(frame);
    ASSERT_NE(grid, nullptr);
    RECT paneBefore {};
    GetWindowRect(grid, &paneBefore);

    struct Case {
        std::vector<std::string> path;
        const char* windowClass;
    };
    const Case kCases[] = {
        { { "View", "Style", "Data List" }, "ListBox" },
        { { "View", "Style", "Thumbnails Vert" }, WC_LISTVIEW },
        { { "View", "Style", "Thumbnails Horz" }, "ListBox" },
    };
    HWND previous = grid;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path.back());
        // The menu is walked with posted keys; on a loaded machine a walk now and then ends
        // before its item (the menu loop sees the keys late), so it is walked again.
        bool swapped = false;
        for (int attempt = 0; attempt < 3 && !swapped; ++attempt) {
            ASSERT_TRUE(automation::ChooseMenuPath(frame, c.path));
            swapped = app.PumpUntil([&] { return !IsWindow(previous); }, 10000);
        }
        ASSERT_TRUE(swapped);
        app.Barrier();
        const HWND view = FirstPane(frame);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(automation::WindowClassName(view), c.windowClass);
        const std::vector<HWND> children = ChildWalk(frame);
        EXPECT_NE(std::find(children.begin(), children.end(), view), children.end())
            << "a walk over the frame's children stops before the new view";
        RECT pane {};
        GetWindowRect(view, &pane);
        EXPECT_EQ(pane.right - pane.left, paneBefore.right - paneBefore.left);
        EXPECT_EQ(pane.bottom - pane.top, paneBefore.bottom - paneBefore.top);
        // Seen as the screen shows it: the first photo's colour in the pane.
        RECT inWindow {};
        GetWindowRect(frame, &inWindow);
        const RECT area { pane.left - inWindow.left, pane.top - inWindow.top,
            pane.right - inWindow.left, pane.bottom - inWindow.top };
        EXPECT_TRUE(app.PumpUntil([&] { return PixelsNear(frame, area, colours[0]) > 400; }))
            << "the pane shows no photo";
        previous = view;
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
