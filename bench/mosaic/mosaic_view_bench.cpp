// bench/mosaic/mosaic_view_bench.cpp
//
// The thumbnail grid over 100,000 items: a full repaint of the view and one Page Down (the
// key, the scroll, the worker's queue refilled from the new top, the repaint), each against
// the 16 ms of one frame at 60 Hz, the time from making the window to its first paint with
// every row in, and the memory the filled view holds (rows and the worker's queue; the items
// belong to the document). The first screens have thumbnails, the rest are empty cells, as
// while the worker is still on its way.
//
//   bash scripts/bench.sh bench_mosaic_view [--items=N] [benchmark flags]
#include "mosaic/mosaic_view.h"

#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/user.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

int g_items = 100000;
ComPtr<CMosaicDoc> g_doc;
CFrameWnd* g_frame = nullptr;
CMosaic* g_view = nullptr;
long g_heldKb = 0; // heap in use after the fill, less before it
long g_residentKb = 0; // resident size grown by the fill (allocator slack included)
double g_firstPaintMs = 0; // from making the window to its first paint with every row in

long HeapInUseKb()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

KitBitmap* Solid(LONG w, LONG h, COLORREF color)
{
    auto* bitmap = new KitBitmap {};
    KitCreateBitmap(
        bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    KitFillBitmap(bitmap, color);
    return bitmap;
}

void Pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

void SetUpView()
{
    if (g_view)
        return;
    g_doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
    for (int i = 0; i < g_items; ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        char name[64];
        std::snprintf(name, sizeof name, "picture %06d.jpg", i);
        item->m_path = name;
        if (i < 400)
            item->SetThumbnailBitmap(Solid(80, 60, RGB(i * 37 % 256, i * 91 % 256, 160)));
        else
            item->m_thumbFailed = 1; // the worker passes them by
        item->m_metadataRead = 1;
        g_doc->MapItem(item.Get());
    }
    const long before = ResidentKb();
    const long heapBefore = HeapInUseKb();
    const auto opening = std::chrono::steady_clock::now();
    g_frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CMosaic);
    context.m_pCurrentDoc = g_doc.Get();
    const RECT at { 0, 0, 1280, 900 };
    if (!g_frame->Create(
            nullptr, "Mosaic", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context))
        std::abort();
    g_view = dynamic_cast<CMosaic*>(
        CWnd::FromHandlePermanent(GetDlgItem(g_frame->m_hWnd, AFX_IDW_PANE_FIRST)));
    g_view->OnInitialUpdate();
    g_doc->Notify(nullptr, kHintSetPane, 1);
    g_doc->Notify(nullptr, kHintReloadFinished, 0);
    UpdateWindow(g_view->m_hWnd);
    g_firstPaintMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
              .count();
    Pump();
    g_heldKb = HeapInUseKb() - heapBefore;
    g_residentKb = ResidentKb() - before;
}

void BM_FullRepaint(benchmark::State& state)
{
    SetUpView();
    for (auto _ : state) {
        g_view->Invalidate(TRUE);
        UpdateWindow(g_view->m_hWnd);
    }
    state.counters["items"] = g_items;
    state.counters["frame_ms"] = 16;
    state.counters["view_held_KB"] = static_cast<double>(g_heldKb);
    state.counters["rss_grown_KB"] = static_cast<double>(g_residentKb);
    state.counters["open_to_first_paint_ms"] = g_firstPaintMs;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state)
{
    SetUpView();
    ::SetFocus(g_view->m_hWnd);
    g_view->SelectOnly(0);
    for (auto _ : state) {
        if (g_view->GetFocusedItem() >= g_items - 200)
            g_view->SetFocusedItem(0, TRUE);
        g_view->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
        UpdateWindow(g_view->m_hWnd);
    }
    state.counters["frame_ms"] = 16;
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--items=", 8) == 0)
            g_items = std::atoi(argv[i] + 8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_view) {
        g_doc->Notify(nullptr, kHintStopViewWork, 0);
        g_frame->DestroyWindow();
        g_doc.Reset();
    }
    std::printf("view over %d items holds %ld KB of heap (rows and the worker's queue); the "
                "process grew by %ld KB\n",
        g_items, g_heldKb, g_residentKb);
    return 0;
}
