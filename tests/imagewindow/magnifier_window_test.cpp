// tests/imagewindow/magnifier_window_test.cpp
//
// The magnifier as a person reaches it: Run > Zoom of a folder window and the /zoom switch open
// it on a thread of its own through the application core, one at a time; its context menu
// carries its own commands before the Run menu's, Always on Top checked while it is on top;
// and it closes with the application.
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "imagewindow/zoom_frame.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

HWND MagnifierAmong(const std::vector<HWND>& frames)
{
    for (HWND h : frames)
        if (automation::WindowText(h) == "Glimmora Zoom ")
            return h;
    return nullptr;
}

std::vector<std::string> Texts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(text);
    }
    return out;
}

TEST(MagnifierWindow, RunZoomAndTheSwitchOpenOneMagnifierOnItsOwnThread)
{
    RegisterMosaicWindowKinds();
    const std::string folder = HomePath("Zoom");
    mkdir(folder.c_str(), 0755);
    MasterOnTestThread app;
    StartMosaicWindow(folder.c_str(), nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND folderWindow = app.Frames()[0];

    // Run > Zoom of the folder window.
    ASSERT_TRUE(automation::ChooseMenuCommand(folderWindow, ID_RUN_ZOOM));
    ASSERT_TRUE(app.PumpUntil([&] { return MagnifierAmong(app.Frames()) != nullptr; }));
    const HWND zoom = MagnifierAmong(app.Frames());
    app.Barrier();
    // The first window leaves the window manager room for the whole title: the title in bold,
    // clear of three caption buttons on either side, as a centred title is kept.
    {
        LOGFONT lf {};
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirect(&lf);
        HDC dc = GetDC(zoom);
        HGDIOBJ old = SelectObject(dc, bold);
        const std::string title = automation::WindowText(zoom);
        SIZE text {};
        GetTextExtentPoint32(dc, title.c_str(), static_cast<int>(title.size()), &text);
        SelectObject(dc, old);
        ReleaseDC(zoom, dc);
        DeleteObject(bold);
        RECT r {};
        GetWindowRect(zoom, &r);
        EXPECT_GE(r.right - r.left, text.cx + 2 * 3 * (GetSystemMetrics(SM_CXSIZE) + 4))
            << "title " << text.cx << " pixels";
    }
    EXPECT_NE(
        GetWindowThreadProcessId(zoom, nullptr), GetWindowThreadProcessId(folderWindow, nullptr));
    ASSERT_NE(GetZoomFrame(), nullptr);
    EXPECT_EQ(GetZoomFrame()->m_hWnd, zoom);

    // Asked again: the same window comes forward, no second one.
    ASSERT_TRUE(automation::ChooseMenuCommand(folderWindow, ID_RUN_ZOOM));
    app.Barrier();
    app.DispatchWaiting();
    app.Barrier();
    EXPECT_EQ(app.Frames().size(), 2u);

    // Its context menu: Copy, Refresh, a separator, Always on Top (checked), a separator, then
    // the Run menu.
    std::vector<std::string> items;
    UINT onTop = 0;
    automation::PushMenuResponder([&](HMENU menu) {
        items = Texts(menu);
        onTop = GetMenuState(menu, ID_ALWAYS_ON_TOP, MF_BYCOMMAND);
        return 0u;
    });
    SendMessage(zoom, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(items[0], "&Copy\tCtrl+C");
    EXPECT_EQ(items[1], "&Refresh\tF5");
    EXPECT_EQ(items[3], "Al&ways on Top");
    EXPECT_EQ(items[4], "");
    EXPECT_EQ(items[5], "&Album Manager");
    EXPECT_TRUE(onTop & MF_CHECKED);
    automation::ClearMenuResponders();

    // Closed, it goes with its thread; the /zoom switch opens it again.
    PostMessage(zoom, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    ASSERT_TRUE(app.PumpUntil([&] { return GetZoomFrame() == nullptr; }));
    COpenRequest request;
    request.ParseParam("zoom", TRUE, TRUE);
    ASSERT_TRUE(request.IsMagnifierOnly());
    ASSERT_TRUE(request.SendTo(app.master->m_hWnd));
    ASSERT_TRUE(app.PumpUntil([&] { return MagnifierAmong(app.Frames()) != nullptr; }));

    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(GetZoomFrame(), nullptr);
}

} // namespace
