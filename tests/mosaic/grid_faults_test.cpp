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

#include <filesystem>
#include <set>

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

// The folder's mosaic window as the core opens it, with the list views the styles take.
HWND OpenFolderWindow(MasterOnTestThread& app, const std::string& folder)
{
    RegisterMosaicWindowKinds();
    RegisterDataListView();
    LoadOptions();
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == 1; }))
        return nullptr;
    app.Barrier();
    return app.Frames()[0];
}

// A style chosen from the menu bar until the pane's view previous has gone. The menu is walked
// with posted keys; on a loaded machine a walk now and then ends before its item (the menu
// loop sees the keys late), so it is walked again.
bool ChooseStyle(
    MasterOnTestThread& app, HWND frame, HWND previous, const std::vector<std::string>& path)
{
    bool swapped = false;
    for (int attempt = 0; attempt < 3 && !swapped; ++attempt) {
        if (!automation::ChooseMenuPath(frame, path))
            return false;
        swapped = app.PumpUntil([&] { return !IsWindow(previous); }, 10000);
    }
    if (swapped)
        app.Barrier();
    return swapped;
}

TEST(GridFaults, AStyleChosenFromTheMenuShowsTheNewViewFilledInThePanesPlace)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Styles");
    const std::vector<COLORREF> colours = MakePhotoFolder(folder, 5);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder);
    ASSERT_NE(frame, nullptr);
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
        ASSERT_TRUE(ChooseStyle(app, frame, previous, c.path));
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

// The grid writes a file's name as the file system spells it. Two files whose names differ
// only in case, with the same picture, must show different captions; the file list's Name
// column reads the names as they are.
TEST(GridFaults, CaptionsAndTheNameColumnKeepTheCaseOfTheFileName)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Case");
    MakePhotoFolder(folder, 1);
    const std::vector<std::string> names { "My \"quoted\" photo.jpg", "my \"quoted\" photo.jpg" };
    for (const std::string& name : names)
        std::filesystem::copy_file(folder + "/photo 00.jpg", folder + "/" + name);
    std::filesystem::remove(folder + "/photo 00.jpg");
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder);
    ASSERT_NE(frame, nullptr);
    const HWND grid = FirstPane(frame);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 2; }));

    // The caption band of each cell as the window's picture shows it, once both pictures are
    // in: the same photo, so only the captions can tell the cells apart.
    auto captions = [&](std::vector<std::uint32_t>* first, std::vector<std::uint32_t>* second) {
        const std::string shot = HomePath("case.png");
        auto picture
            = automation::SaveWindowPng(frame, shot) ? glimmora::display::LoadPng(shot) : nullptr;
        if (!picture)
            return false;
        RECT inWindow {}, place {};
        GetWindowRect(frame, &inWindow);
        GetWindowRect(grid, &place);
        std::vector<std::uint32_t>* bands[] = { first, second };
        for (int i = 0; i < 2; ++i) {
            RECT cell {};
            cell.left = LVIR_BOUNDS;
            SendMessage(
                grid, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
            OffsetRect(&cell, place.left - inWindow.left, place.top - inWindow.top);
            if (!Near(picture->Pixel((cell.left + cell.right) / 2,
                          cell.top + (cell.bottom - cell.top) * 2 / 5),
                    PhotoColour(0)))
                return false;
            bands[i]->clear();
            for (LONG y = cell.bottom - (cell.bottom - cell.top) / 4; y < cell.bottom; ++y)
                for (LONG x = cell.left; x < cell.right; ++x)
                    bands[i]->push_back(picture->Pixel(x, y));
        }
        return true;
    };
    std::vector<std::uint32_t> first, second;
    ASSERT_TRUE(app.PumpUntil([&] { return captions(&first, &second); }));
    EXPECT_NE(first, second) << "both captions read the same";

    ASSERT_TRUE(ChooseStyle(app, frame, grid, { "View", "Style", "File List" }));
    const HWND list = FirstPane(frame);
    std::set<std::string> shown;
    for (int i = 0; i < static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++i) {
        char text[260] = {};
        LVITEM item {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        shown.insert(text);
    }
    EXPECT_EQ(shown, std::set<std::string>(names.begin(), names.end()));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

} // namespace
