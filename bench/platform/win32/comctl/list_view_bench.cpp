// bench/platform/win32/comctl/list_view_bench.cpp
//
// A report list view of 100,000 owner-data rows and 6 columns filling a 1280 x 800 window,
// as a large album's detail view would be: the time of a full repaint and of one Page Down
// (the key handled and the list repainted), each against the 16.7 ms of one frame at 60 Hz,
// and the memory the control holds (resident set before and after creating it and giving
// it its rows).
//
//   bash scripts/bench.sh bench_win32_comctl_list_view
#include "platform/win32/comctl/comctl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kItems = 100000;
constexpr int kColumns = 6;
constexpr double kFrameMs = 1000.0 / 60.0;

HWND g_frame = nullptr;
HWND g_list = nullptr;
// FrameProc adds to this; each benchmark zeroes it before its loop, so requests from Setup or an
// earlier run stay out of its dispinfo/iter.
long g_asked = 0; // LVN_GETDISPINFO requests answered

// Stands in for the data source of the LVS_OWNERDATA list: the control asks its parent for a
// cell's text through WM_NOTIFY, and the text is computed from the row number, so no row is stored
// anywhere.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
            ++g_asked;
            // A request without LVIF_TEXT is still counted, but the text buffer is left alone.
            if (di->item.mask & LVIF_TEXT) {
                static const char* kinds[] = { "photo", "album", "movie", "sound" };
                switch (di->item.iSubItem) {
                case 0:
                    snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax),
                        "IMG_%06d.jpg", di->item.iItem);
                    break;
                case 1:
                    // Row 250 gives 9250 % 9000 + 120, "370 KB". The largest product, 99999 * 37,
                    // fits an int.
                    snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%d KB",
                        (di->item.iItem * 37) % 9000 + 120);
                    break;
                case 2:
                    snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s",
                        kinds[di->item.iItem % 4]);
                    break;
                default:
                    // Columns 3 to 5 share this text. Row 100 reads "2026-05-17 04:40"; days stop
                    // at 28, so the date exists in every month.
                    snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax),
                        "2026-%02d-%02d %02d:%02d", di->item.iItem % 12 + 1,
                        di->item.iItem % 28 + 1, di->item.iItem % 24, di->item.iItem % 60);
                }
            }
            return 0;
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

double ResidentMiB()
{
    FILE* f = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        // The second field of statm is the resident set in pages. An unopened or short file yields
        // 0 MiB.
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE))
        / (1024.0 * 1024.0);
}

// PeekMessage does not wait, so this returns once the queue is empty.
void Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// Frame and list made once; the memory the list holds is measured around its creation.
void Setup(double* before, double* after)
{
    // Registers the WC_LISTVIEW class, which has to exist before the list is created below.
    InitCommonControls();
    WNDCLASS wc {};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "BenchFrame";
    // A system colour given as a class brush is its index plus one, which keeps index 0 apart from
    // a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    RegisterClass(&wc);
    g_frame = CreateWindowEx(
        0, "BenchFrame", "bench", WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr, nullptr, nullptr);
    // The frame's pending messages are handled first, so their cost falls before the first
    // reading.
    Drain();
    *before = ResidentMiB();
    g_list = CreateWindowEx(0, WC_LISTVIEW, "",
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 1280, 800,
        g_frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
    SendMessage(g_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char* titles[kColumns] = { "Name", "Size", "Kind", "Taken", "Modified", "Added" };
    for (int c = 0; c < kColumns; ++c) {
        LVCOLUMN col {};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = const_cast<char*>(titles[c]);
        // The widths add up to 260 + 5 * 190 = 1210, which fits in the 1280 of the list.
        col.cx = c == 0 ? 260 : 190;
        col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        SendMessage(
            g_list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    SendMessage(g_list, LVM_SETITEMCOUNT, kItems, 0);
    SetFocus(g_list);
    // Row 0 gets the selection and the focus, so the keys sent later have a row to start from.
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(g_list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    UpdateWindow(g_frame);
    Drain();
    *after = ResidentMiB();
}

// Takes the summed seconds of all iterations: 0.5 s over 100 iterations is 5 ms, or 0.3 of a
// frame.
void ReportFrames(benchmark::State& state, double seconds)
{
    double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["frames_of_16.7ms"] = ms / kFrameMs;
    state.counters["dispinfo/iter"]
        = static_cast<double>(g_asked) / static_cast<double>(state.iterations());
}

void BM_FullRepaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double total = 0;
    g_asked = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        InvalidateRect(g_list, nullptr, FALSE);
        // InvalidateRect only marks the area; UpdateWindow sends WM_PAINT at once, which keeps the
        // painting between the two clock readings.
        UpdateWindow(g_list);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ReportFrames(state, total);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double total = 0;
    g_asked = 0;
    long asked = 0;
    for (auto _ : state) {
        // True when the last row is in view: with 40 rows a page, a top index of 99960 reaches
        // 100000. Another Page Down would have nothing left to scroll.
        if (SendMessage(g_list, LVM_GETTOPINDEX, 0, 0)
                + SendMessage(g_list, LVM_GETCOUNTPERPAGE, 0, 0)
            >= kItems) {
            state.PauseTiming();
            // The count so far is set aside, and the zeroing below drops the requests made by the
            // jump to the top. The jump also stays out of total, whose clock starts later.
            asked += g_asked;
            SendMessage(g_list, WM_KEYDOWN, VK_HOME, 1);
            UpdateWindow(g_list);
            g_asked = 0;
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        // Sent straight to the list, so the key is handled before the call returns, without
        // passing through the queue.
        SendMessage(g_list, WM_KEYDOWN, VK_NEXT, 1);
        UpdateWindow(g_list);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    g_asked += asked;
    ReportFrames(state, total);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    double before = 0, after = 0;
    Setup(&before, &after);
    std::printf(
        "list view of %d owner-data rows, %d columns, 1280 x 800: resident %.1f MiB before, "
        "%.1f MiB after creating it (+%.2f MiB); %d rows per page\n",
        kItems, kColumns, before, after, after - before,
        static_cast<int>(SendMessage(g_list, LVM_GETCOUNTPERPAGE, 0, 0)));
    // The list keeps nothing per owner-data row: a hundred times the rows costs no memory.
    double small = ResidentMiB();
    SendMessage(g_list, LVM_SETITEMCOUNT, kItems * 100, 0);
    UpdateWindow(g_frame);
    double large = ResidentMiB();
    // Back to kItems, the count BM_PageDown tests against for the end of the list.
    SendMessage(g_list, LVM_SETITEMCOUNT, kItems, 0);
    UpdateWindow(g_frame);
    std::printf("the same list with %d rows: %+.2f MiB\n", kItems * 100, large - small);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroying the frame destroys its child list too.
    DestroyWindow(g_frame);
    return 0;
}
