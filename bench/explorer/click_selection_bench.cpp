// bench/explorer/click_selection_bench.cpp
//
// A click on a thumbnail of the explorer's grid, over a folder of photos of 6000 x 4000 made
// here (GLIMMORA_BENCH_PHOTOS, default 12), with the window's panes as a person has them
// (the picture of the chosen file shown beside the grid): the time from the click to the
// grid's paint that shows the row selected, and to the end of everything the click set off
// on the window's thread (the picture of the file shown, its description read). The aim for
// the first is 50 ms. Clicks go to two rows in turn, each shown once to the end of its decode
// before the clock starts, so that every timed click shows a photo shown before (the picture
// the image cache keeps); the median and worst of GLIMMORA_BENCH_CLICKS (default 20) are
// printed. GLIMMORA_BENCH_SETTLE_MS (default 4000) is how long a first show may decode.
//
//   bash scripts/bench.sh bench_explorer_click_selection
#include "bench/explorer/bench_explorer_windows.h"
#include "bench/imagefile/bench_photos.h"
#include "core/frame/master_frame.h"
#include "core/open_request.h"
#include "core/start_entry.h"
#include "explorer/explorer_services.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace bench_explorer;

namespace {

// What the grid's thread stamps: the row a click is waited on, and when a paint of the grid
// first showed it selected.
std::atomic<int> g_waitedRow { -1 };
std::atomic<Clock::rep> g_paintedAt { 0 };
WNDPROC g_gridProc = nullptr;

LRESULT CALLBACK StampingGridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProc(g_gridProc, hwnd, msg, wParam, lParam);
    const int row = g_waitedRow.load();
    if (msg == WM_PAINT && row >= 0 && g_paintedAt.load() == 0
        && SendMessage(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED))
        g_paintedAt.store(Clock::now().time_since_epoch().count());
    return result;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main()
{
    int files = 12;
    if (const char* n = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        files = std::max(3, std::atoi(n));
    int clicks = 20;
    if (const char* n = std::getenv("GLIMMORA_BENCH_CLICKS"))
        clicks = std::max(2, std::atoi(n));

    char pattern[] = "/tmp/glimmora-click-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    const std::string photos = (root / "photos").string();
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "home");
    setenv("GLIMMORA_HOME", (root / "home").c_str(), 1);
    std::printf("Making %d JPEGs of 6000 x 4000 in %s ...\n", files, photos.c_str());
    if (!bench_photos::MakeFolder(photos, files, 6000, 4000,
            [](int i) { return "photo" + std::to_string(100 + i) + ".jpg"; })) {
        std::fprintf(stderr, "cannot make the photos\n");
        return 1;
    }

    LoadImageFileSettings();
    GetMainApp().AfxWinInit("corva");
    CMasterFrame* master = CreateMasterFrame();
    GetMainApp().m_pMainWnd = master;
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    COpenRequest request;
    request.ParseParam(photos.c_str(), FALSE, TRUE);
    request.Dispatch();

    HWND frame = nullptr, grid = nullptr;
    if (!PumpUntil(
            [&] {
                return (frame = FindExplorer())
                    && (grid = FindChildOfClass(frame, WC_LISTVIEW, false))
                    && SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) >= files;
            },
            std::chrono::seconds(120))) {
        std::fprintf(stderr, "the explorer's grid did not fill\n");
        return 1;
    }
    // The thumbnails are made (the worker quiet) before the clicks are timed.
    Pump(std::chrono::seconds(std::max(5, files)));
    g_gridProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StampingGridProc)));

    auto rowPoint = [&](int row) {
        RECT r {};
        r.left = LVIR_BOUNDS;
        SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // Each clicked photo is shown once, to the end of its decode, before the timed clicks.
    int settle = 4000;
    if (const char* n = std::getenv("GLIMMORA_BENCH_SETTLE_MS"))
        settle = std::max(0, std::atoi(n));
    for (int row : { 1, 2 }) {
        PostMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(row));
        PostMessage(grid, WM_LBUTTONUP, 0, rowPoint(row));
        Pump(std::chrono::milliseconds(settle));
    }

    std::vector<double> toPaint, toIdle;
    for (int k = 0; k < clicks; ++k) {
        const int row = 1 + k % 2;
        const LPARAM at = rowPoint(row);
        g_paintedAt.store(0);
        g_waitedRow.store(row);
        const auto start = Clock::now();
        PostMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessage(grid, WM_LBUTTONUP, 0, at);
        // The window's thread answers a message only once the click's work is done.
        DWORD_PTR answer = 0;
        SendMessageTimeout(grid, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
        const auto idle = Clock::now();
        if (!PumpUntil([] { return g_paintedAt.load() != 0; }, std::chrono::seconds(60))) {
            std::fprintf(stderr, "the grid never showed row %d selected\n", row);
            return 1;
        }
        const Clock::time_point painted { Clock::duration(g_paintedAt.load()) };
        g_waitedRow.store(-1);
        toPaint.push_back(Ms(painted - start));
        toIdle.push_back(Ms(std::max(idle, painted) - start));
        // The picture's own decode, on the view's job thread, settles before the next click.
        Pump(std::chrono::milliseconds(700));
    }
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-48s median %7.1f ms   worst %7.1f ms\n", what, v[v.size() / 2], v.back());
    };
    std::printf("%d clicks on photos shown before, in a grid of %d photos of 6000 x 4000:\n",
        clicks, files);
    report("click to the selection painted (aim 50 ms)", toPaint);
    report("click to the window's thread free again", toIdle);

    SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_gridProc));
    PostMessage(frame, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(frame); }, std::chrono::seconds(30));
    std::filesystem::remove_all(root);
    return 0;
}
