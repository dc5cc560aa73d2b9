// tests/imagewindow/magnifier_desktop_test.cpp
//
// The magnifier on a person's desktop (a private Xvfb with openbox): Run > Zoom of a folder
// window, then the left button pressed in the magnifier and the mouse dragged across the
// screen, as xdotool does it. Wherever the pointer goes, the magnifier shows what the screen
// shows there: a photo's thumbnail in the grid, and the desktop beside the windows.
#include "core/frame/base_frame.h"
#include "imagefile/image_file_services.h"
#include "imagewindow/zoom_frame.h"
#include "mosaic/mosaic_windows.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr std::uint32_t kPhoto = 0xC82828; // the photo's colour, as the screen shows it
constexpr std::uint32_t kComposedDesktop = 0x3A6EA5; // what no screen shows here

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

// A screen point as the window layer places it: client point (x, y) of window.
POINT OnScreen(HWND window, int x, int y)
{
    POINT p { x, y };
    ClientToScreen(window, &p);
    return p;
}

TEST(MagnifierDesktop, DraggedAcrossTheScreenItShowsWhatLiesUnderThePointer)
{
    DesktopSession& desktop = DesktopSession::Get();
    if (!desktop.Running())
        GTEST_SKIP() << desktop.Why();
    RegisterMosaicWindowKinds();
    LoadImageFileSettings();
    const std::string folder = HomePath("Zoom");
    std::filesystem::create_directories(folder);
    {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(0xC8, 0x28, 0x28));
        ASSERT_EQ(
            KitSaveFile((folder + "/photo.png").c_str(), &bitmap, KIT_FMT_PNG, 24, 0, 0, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND folderWindow = app.Frames()[0];
    const HWND grid = automation::FindWindowByClass(WC_LISTVIEW, folderWindow);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(automation::ChooseMenuCommand(folderWindow, ID_RUN_ZOOM));
    ASSERT_TRUE(app.PumpUntil([&] { return GetZoomFrame() != nullptr; }));
    app.Barrier();
    ASSERT_TRUE(app.PumpUntil([&] { return !desktop.WindowsTitled("Zoom").empty(); }));

    // The thumbnail's middle in the grid, once the screen shows it.
    RECT cell {};
    cell.left = LVIR_ICON;
    ASSERT_TRUE(SendMessage(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)));
    const POINT thumbnail
        = OnScreen(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    ASSERT_TRUE(
        app.PumpUntil([&] { return Near(desktop.ScreenPixel(thumbnail.x, thumbnail.y), kPhoto); }));
    // A point of the desktop beside every window, well inside the screen: below the folder
    // window, left of the magnifier.
    RECT folderPlace {}, zoomPlace {};
    GetWindowRect(folderWindow, &folderPlace);
    GetWindowRect(GetZoomFrame()->m_hWnd, &zoomPlace);
    const POINT beside { std::min<LONG>(folderPlace.left + 100, zoomPlace.left - 100),
        (folderPlace.bottom + desktop.Height()) / 2 };
    ASSERT_LT(folderPlace.bottom + 40, beside.y) << "no desktop below the folder window";
    const std::uint32_t desktopColour = desktop.ScreenPixel(beside.x, beside.y);
    ASSERT_FALSE(Near(desktopColour, kComposedDesktop));

    struct Case {
        const char* over;
        POINT at;
        std::uint32_t shows;
    };
    const Case kCases[] = {
        { "the photo's thumbnail", thumbnail, kPhoto },
        { "the desktop", beside, desktopColour },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.over);
        // The middle of the magnifier's picture, which shows the point under the pointer,
        // where the window manager has put the window.
        const RECT area = GetZoomFrame()->PictureArea();
        RECT client {};
        GetClientRect(GetZoomFrame()->m_hWnd, &client);
        int left = 0, top = 0, width = 0, height = 0;
        bool placed = false;
        for (unsigned long xid : desktop.WindowsTitled("Zoom"))
            placed = placed
                || (desktop.Geometry(xid, &left, &top, &width, &height) && width == client.right
                    && height == client.bottom);
        ASSERT_TRUE(placed) << "no window of the magnifier's size on the screen";
        const POINT press { left + (area.left + area.right) / 2, top + area.top + 10 };
        const POINT middle { left + (area.left + area.right) / 2,
            top + (area.top + area.bottom) / 2 };
        ASSERT_TRUE(desktop.MoveTo(press.x, press.y));
        ASSERT_EQ(desktop.Xdotool({ "mousedown", "1" }), 0);
        ASSERT_TRUE(app.PumpUntil([&] { return GetZoomFrame()->IsTracking(); }, 20000));
        ASSERT_TRUE(desktop.MoveTo((press.x + c.at.x) / 2, (press.y + c.at.y) / 2));
        ASSERT_TRUE(desktop.MoveTo(c.at.x, c.at.y));
        std::uint32_t magnified = 0;
        EXPECT_TRUE(app.PumpUntil(
            [&] {
                magnified = desktop.ScreenPixel(middle.x, middle.y);
                return Near(magnified, c.shows);
            },
            20000))
            << std::hex << magnified << " in the magnifier, " << c.shows << " on the screen";
        ASSERT_EQ(desktop.Xdotool({ "mouseup", "1" }), 0);
        ASSERT_TRUE(app.PumpUntil([&] { return !GetZoomFrame()->IsTracking(); }, 20000));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    UnloadImageFileSettings();
}

} // namespace
