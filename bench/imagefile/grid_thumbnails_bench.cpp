// bench/imagefile/grid_thumbnails_bench.cpp
//
// The thumbnail grid of a folder of N photos of 6000 x 4000 (GLIMMORA_BENCH_PHOTOS, default
// 1,000), made here: the time from opening the folder's grid window to the last thumbnail
// drawn, beside vipsthumbnail run over the same folder in a parallel loop on all cores (one
// process per file, as many at a time as there are cores, each with VIPS_CONCURRENCY=1); the
// worst gap between two paint messages of the grid while its worker works (a repaint is asked
// every 10 ms, as an animation would; during the first opening the grid is also scrolled a
// page down or back up every 250 ms, as a person looking through it does, which moves the
// worker's start); and the second opening of the folder, whose thumbnails come from the
// folder's storage. Thumbnails are 160 pixels on the long side for both tools. The window's
// thread never waits for a decode, so the worst gap is what painting itself costs on a busy
// machine: the aim is below 100 ms.
//
//   GLIMMORA_BENCH_PHOTOS=200 bash scripts/bench.sh bench_imagefile_grid_thumbnails [--keep]
#include "bench/imagefile/bench_photos.h"
#include "bench/imagefile/bench_tools.h"
#include "core/frame/master_frame.h"
#include "core/start_entry.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_view.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr LONG kThumb = 160;
// The maker fits into the frame's inner (cx - 1) x (cy - 1).
constexpr DWORD kFrame = kThumb + 1;
constexpr auto kRepaintEvery = std::chrono::milliseconds(10);
constexpr auto kScrollEvery = std::chrono::milliseconds(250);
constexpr double kAimGapMs = 100;

using glimmora::bench::Clock;
using glimmora::bench::Milliseconds;

std::string PhotoName(int i)
{
    return glimmora::bench::NumberedName("photo%04d.jpg", i);
}

struct Opening {
    int rows = 0;
    int pictures = 0; // rows whose thumbnail came
    double firstPaintMs = 0; // the window's first paint
    double lastThumbnailMs = 0; // every row's thumbnail made and the grid painted after it
    double worstGapMs = 0; // between two paints of the grid while the worker worked
    int paints = 0;
};

// Every row has its thumbnail (or is marked for the placeholder).
bool AllMade(CMosaicBaseView* view, int* pictures)
{
    const int rows = view->GetItemCount();
    int made = 0, with = 0;
    for (int i = 0; i < rows; ++i) {
        CImageItem* item = view->GetItemData(i);
        if (!item)
            continue;
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (item->GetThumbnailBitmap())
            ++with, ++made;
        else if (item->m_thumbFailed)
            ++made;
    }
    *pictures = with;
    return rows > 0 && made == rows;
}

// Opens the folder's document and its grid window as a frame does and pumps the window's
// messages until every thumbnail is made and drawn; then closes both.
Opening OpenGrid(const std::string& folder, bool scroll)
{
    Opening out;
    const auto start = Clock::now();
    const auto doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    doc->SetPathName(folder.c_str(), FALSE);
    doc->LoadContents();
    doc->GetSettings().sizeCX = kFrame;
    doc->GetSettings().sizeCY = kFrame;
    doc->Rescan(0, TRUE);

    auto* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CMosaic);
    context.m_pCurrentDoc = doc.Get();
    const RECT at { 0, 0, 1280, 900 };
    if (!frame->Create(
            nullptr, "Mosaic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context))
        std::abort();
    auto* view = dynamic_cast<CMosaic*>(
        CWnd::FromHandlePermanent(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
    if (!view)
        std::abort();
    frame->SetActiveView(view);
    doc->Notify(nullptr, kHintSetPane, 1);
    view->OnInitialUpdate();
    doc->Notify(nullptr, kHintReloadFinished, 0);

    double lastPaint = -1;
    auto nextRepaint = Clock::now();
    auto nextScroll = Clock::now() + kScrollEvery;
    int scrolls = 0;
    for (;;) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            const bool paint = m.message == WM_PAINT && m.hwnd == view->m_hWnd;
            DispatchMessage(&m);
            if (!paint)
                continue;
            const double now = Milliseconds(start);
            if (lastPaint < 0)
                out.firstPaintMs = now;
            else
                out.worstGapMs = std::max(out.worstGapMs, now - lastPaint);
            lastPaint = now;
            ++out.paints;
        }
        if (AllMade(view, &out.pictures))
            break;
        if (Clock::now() >= nextRepaint) {
            InvalidateRect(view->m_hWnd, nullptr, FALSE);
            nextRepaint = Clock::now() + kRepaintEvery;
        }
        if (scroll && Clock::now() >= nextScroll) {
            // Three pages down, then three back up, and again.
            const WPARAM page = (scrolls++ / 3) % 2 == 0 ? SB_PAGEDOWN : SB_PAGEUP;
            ::SendMessage(view->m_hWnd, WM_VSCROLL, page, 0);
            ::SendMessage(view->m_hWnd, WM_VSCROLL, SB_ENDSCROLL, 0);
            nextScroll = Clock::now() + kScrollEvery;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    UpdateWindow(view->m_hWnd);
    out.lastThumbnailMs = Milliseconds(start);
    out.rows = view->GetItemCount();

    doc->Notify(nullptr, kHintStopViewWork, 0);
    frame->DestroyWindow();
    doc->CloseContents();
    return out;
}

void Report(const char* what, const Opening& o)
{
    std::printf("%-44s %10.0f %11.0f %12.1f %7d %5d/%d\n", what, o.lastThumbnailMs, o.firstPaintMs,
        o.worstGapMs, o.paints, o.pictures, o.rows);
}

} // namespace

int main(int argc, char** argv)
{
    int files = 1000;
    if (const char* n = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        files = std::max(1, std::atoi(n));
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;

    char pattern[] = "/tmp/glimmora-grid-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    const std::string photos = (root / "photos").string();
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "vips");
    std::filesystem::create_directories(root / "home");
    setenv("GLIMMORA_HOME", (root / "home").c_str(), 1);
    LoadImageFileSettings();
    // The master window answers the documents' requests for their shared storage.
    GetMainApp().AfxWinInit("corva");
    CMasterFrame* master = CreateMasterFrame();
    if (!master) {
        std::fprintf(stderr, "cannot make the master window\n");
        return 1;
    }

    std::printf("Making %d JPEGs of %ld x %ld in %s ...\n", files, static_cast<long>(kWidth),
        static_cast<long>(kHeight), photos.c_str());
    if (!bench_photos::MakeFolder(photos, files, kWidth, kHeight, &PhotoName)) {
        std::fprintf(stderr, "cannot make the photos\n");
        return 1;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    const Opening first = OpenGrid(photos, true);
    const Opening second = OpenGrid(photos, false);

    std::vector<std::vector<std::string>> commands;
    const std::string out = (root / "vips" / "%s.jpg").string();
    for (int i = 0; i < files; ++i)
        commands.push_back({ "vipsthumbnail", photos + "/" + PhotoName(i), "-s",
            std::to_string(kThumb), "-o", out });
    const auto start = Clock::now();
    const int vipsDone
        = bench_photos::ParallelLoop(commands, static_cast<int>(cores), { "VIPS_CONCURRENCY=1" });
    const double vips = Milliseconds(start);

    std::printf("\nA folder of %d photos of %ld x %ld in the grid, thumbnails of %ld pixels, "
                "%u cores\n",
        files, static_cast<long>(kWidth), static_cast<long>(kHeight), static_cast<long>(kThumb),
        cores);
    std::printf("%-44s %10s %11s %12s %7s %7s\n", "", "last ms", "1st paint", "worst gap ms",
        "paints", "thumbs");
    Report("glimmora grid, first opening, scrolled", first);
    Report("glimmora grid, second opening (stored)", second);
    std::printf("%-44s %10.0f %11s %12s %7s %5d/%d\n", "vipsthumbnail, parallel loop on all cores",
        vips, "-", "-", "-", vipsDone, files);
    std::printf("vips / first opening: %.2f (above 1: the grid is ahead)\n",
        vips / std::max(1.0, first.lastThumbnailMs));
    const double worst = std::max(first.worstGapMs, second.worstGapMs);
    std::printf("worst gap between two paints: %.1f ms (aim: below %.0f ms) %s\n", worst, kAimGapMs,
        worst < kAimGapMs ? "met" : "NOT MET");

    if (GetMasterFrame() == master)
        ::SendMessage(master->m_hWnd, WM_CLOSE, 0, 0);
    UnregisterMasterClass();
    UnloadImageFileSettings();
    if (!keep)
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
