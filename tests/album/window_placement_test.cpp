// tests/album/window_placement_test.cpp
//
// The document windows come back where the user left them: a folder window, an album
// window, the parking window, the album manager and the explorer, each moved, closed and
// opened again as a person opens it, stand where they stood; closed maximised, they open
// maximised and give back their place when restored. Their tool bars, docked on another side
// of the window or floating, come back there.
#include "album/album_storage.h"
#include "core/frame/base_frame.h"
#include "core/frame/ui_threads.h"
#include "explorer/explorer_services.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/album/photo_folder.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace glimmora::test;
namespace fs = std::filesystem;

namespace {

// Where the window stands, as "left,top,right,bottom".
std::string PlaceOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

// The window the start function brings up, once it is shown and its thread has finished
// opening it.
HWND OpenedWindow(MasterOnTestThread& app, const std::function<void()>& start)
{
    const size_t before = app.Frames().size();
    start();
    HWND frame = nullptr;
    if (!app.PumpUntil([&] {
            if (app.Frames().size() <= before)
                return false;
            frame = app.Frames().back();
            return ::IsWindowVisible(frame) != FALSE;
        }))
        return nullptr;
    app.Barrier();
    return frame;
}

struct WindowKind {
    const char* name;
    std::function<void()> start;
};

// A folder of photos and an album in the home, and each kind of document window on them.
class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMosaicWindowKinds();
        album_test::MakePhotoFolder(photos, 3);
        fs::create_directories(HomePath("Albums"));
        ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
        LoadExplorerSettings();
    }

    album_test::ImageFileSettings imageFiles;
    const std::string photos = HomePath("Photos");
    const std::string album = HomePath("Albums/Trip.kda");
    const WindowKind kinds[5] = {
        { "folder", [this] { StartMosaicWindow(photos.c_str(), nullptr); } },
        { "album", [this] { StartAlbumWindow(album.c_str(), nullptr); } },
        { "parking", [] { StartParkingWindow(); } },
        { "album manager", [] { StartAlbumManager(); } },
        { "explorer", [this] { StartExplorerWindow(photos.c_str(), nullptr); } },
    };
};

// The bars of a frame, moved or read on the frame's own thread (the frame's objects are its
// thread's): a person drags a bar to another side or off the window, which ends in the same
// calls. The frame is subclassed by the test for it.
constexpr WPARAM kMoveBars = 1; // the main bar to the left side, the File list bar afloat
constexpr WPARAM kReadBars = 2; // kMainBarLeft | kFileListBarFloats | kHasFileListBar
constexpr LRESULT kMainBarLeft = 1;
constexpr LRESULT kFileListBarFloats = 2;
constexpr LRESULT kHasFileListBar = 4;
constexpr POINT kFloatAt { 420, 330 };
const UINT kBarsMessage = RegisterWindowMessage("GlimmoraTestBars");
WNDPROC g_frameProc = nullptr;

LRESULT CALLBACK BarsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kBarsMessage)
        return CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
    auto* frame = dynamic_cast<CBaseFrame*>(CWnd::FromHandlePermanent(hwnd));
    if (!frame)
        return -1;
    CToolBar& list = frame->GetFileListBar();
    const bool hasList = list.GetSafeHwnd() != nullptr;
    if (wParam == kMoveBars) {
        frame->DockControlBar(&frame->GetMainBar(), AFX_IDW_DOCKBAR_LEFT);
        if (hasList)
            frame->FloatControlBar(&list, kFloatAt);
        return 0;
    }
    RECT main {};
    frame->GetMainBar().GetWindowRect(&main);
    frame->ScreenToClient(&main);
    LRESULT bits = 0;
    if (main.left == 0 && main.right - main.left < main.bottom - main.top)
        bits |= kMainBarLeft;
    if (hasList) {
        bits |= kHasFileListBar;
        if (list.IsFloating()) {
            RECT floating {};
            ::GetWindowRect(list.GetFloatingFrame()->m_hWnd, &floating);
            if (floating.left == kFloatAt.x && floating.top == kFloatAt.y)
                bits |= kFileListBarFloats;
        }
    }
    return bits;
}

LRESULT Bars(HWND frame, WPARAM what)
{
    auto proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarsProc)));
    if (proc != &BarsProc)
        g_frameProc = proc;
    return SendMessage(frame, kBarsMessage, what, 0);
}

} // namespace

TEST_F(WindowPlacement, EachWindowOpensAgainWhereAndAsItWasClosed)
{
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    LONG shift = 0;
    for (const WindowKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const LONG left = work.left + 110 + shift, top = work.top + 60 + shift;
        shift += 30;
        const std::string moved = std::to_string(left) + "," + std::to_string(top) + ","
            + std::to_string(left + 600) + "," + std::to_string(top + 420);
        {
            MasterOnTestThread app;
            HWND frame = OpenedWindow(app, kind.start);
            ASSERT_NE(frame, nullptr);
            EXPECT_NE(PlaceOf(frame), moved); // the default place is another
            ASSERT_TRUE(MoveWindow(frame, left, top, 600, 420, TRUE));
            ASSERT_EQ(PlaceOf(frame), moved);
            EXPECT_TRUE(app.CloseAllAndWaitForEnd());
        }
        {
            MasterOnTestThread app;
            HWND frame = OpenedWindow(app, kind.start);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(PlaceOf(frame), moved);
            // The caption's maximise button.
            PostMessage(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            EXPECT_TRUE(app.PumpUntil([&] { return ::IsZoomed(frame) != FALSE; }));
            EXPECT_TRUE(app.CloseAllAndWaitForEnd());
        }
        MasterOnTestThread app;
        HWND frame = OpenedWindow(app, kind.start);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(::IsZoomed(frame));
        PostMessage(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_TRUE(app.PumpUntil([&] { return !::IsZoomed(frame); }));
        EXPECT_EQ(PlaceOf(frame), moved);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
}

TEST_F(WindowPlacement, ToolBarsComeBackDockedOrFloatingAsTheyWereLeft)
{
    for (const WindowKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        LRESULT moved = 0;
        {
            MasterOnTestThread app;
            HWND frame = OpenedWindow(app, kind.start);
            ASSERT_NE(frame, nullptr);
            const LRESULT first = Bars(frame, kReadBars);
            EXPECT_EQ(first & (kMainBarLeft | kFileListBarFloats), 0) << "docked on top at first";
            Bars(frame, kMoveBars);
            moved = Bars(frame, kReadBars);
            ASSERT_TRUE(moved & kMainBarLeft);
            ASSERT_EQ((moved & kFileListBarFloats) != 0, (moved & kHasFileListBar) != 0);
            // The window's own Close command.
            PostMessage(frame, WM_COMMAND, ID_FRAME_CLOSE_WINDOW, 0);
            EXPECT_TRUE(app.PumpUntil([&] { return !::IsWindow(frame); }));
            EXPECT_TRUE(app.CloseAllAndWaitForEnd());
        }
        MasterOnTestThread app;
        HWND frame = OpenedWindow(app, kind.start);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Bars(frame, kReadBars), moved);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
}
