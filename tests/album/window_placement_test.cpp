// tests/album/window_placement_test.cpp
//
// The document windows come back where the user left them: a folder window, an album
// window, the parking window, the album manager and the explorer, each moved, closed and
// opened again as a person opens it, stand where they stood; closed maximised, they open
// maximised and give back their place when restored.
#include "album/album_storage.h"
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

} // namespace

TEST(WindowPlacement, EachWindowOpensAgainWhereAndAsItWasClosed)
{
    RegisterMosaicWindowKinds();
    album_test::ImageFileSettings imageFiles;
    const std::string photos = HomePath("Photos");
    album_test::MakePhotoFolder(photos, 3);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/Trip.kda");
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));

    const WindowKind kinds[] = {
        { "folder", [&] { StartMosaicWindow(photos.c_str(), nullptr); } },
        { "album", [&] { StartAlbumWindow(album.c_str(), nullptr); } },
        { "parking", [] { StartParkingWindow(); } },
        { "album manager", [] { StartAlbumManager(); } },
        { "explorer", [&] { StartExplorerWindow(photos.c_str(), nullptr); } },
    };
    LoadExplorerSettings();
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
