// bench/explorer/click_through_bench.cpp
//
// Clicking through a folder of photos of 6000 x 4000 in the explorer's grid, on an X display
// (a private Xvfb with openbox; xdotool is the mouse), with the window's panes as a person has
// them (the picture of the chosen file shown beside the grid). Clicks come 0.3 s apart
// (GLIMMORA_BENCH_GAP_MS), whether or not the last one's picture is done: each lands while the
// load of the one before may still run. Two runs:
//
//   first view    each photo of the folder (GLIMMORA_BENCH_PHOTOS, default 20) clicked once,
//                 in order: every click starts a new decode
//   shown before  two photos, each shown once to the end of its decode, clicked in turn as
//                 many times: every click shows the picture the image cache keeps
//
// For each run it reports the longest time the window's thread was busy at once (aim: 20 ms)
// and the time from each click to the grid's paint that shows the row selected (aim: 50 ms).
// The busy time is measured from outside: a prober thread sends the grid an empty message
// every millisecond; a message sent to a window is served as soon as its thread is back at
// its queue, so the longest wait for an answer is the longest stretch the thread spent on
// something else. The pointer is moved with xdotool; the click itself is pressed through the
// X server's test extension (libXtst, which xdotool uses too) from this process, so that the
// click's time starts when the press leaves for the server.
//
//   bash scripts/bench.sh bench_explorer_click_through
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
#include "tests/support/desktop_session.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace bench_explorer;

namespace {

// A press and release of the left button, sent to the server as a person's would come.
class ButtonPresser {
public:
    explicit ButtonPresser(const std::string& display)
        : m_display(XOpenDisplay(display.c_str()))
    {
        if (void* library = dlopen("libXtst.so.6", RTLD_NOW))
            m_fake = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
    }
    ~ButtonPresser()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Ready() const { return m_display && m_fake; }
    void Click()
    {
        m_fake(m_display, 1, True, 0);
        m_fake(m_display, 1, False, 0);
        XFlush(m_display);
    }

private:
    using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
    Display* m_display;
    FakeButton m_fake = nullptr;
};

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

// The prober: the longest answer to an empty message since the last Take.
class BusyProbe {
public:
    explicit BusyProbe(HWND window)
        : m_window(window)
        , m_thread([this] { Run(); })
    {
    }
    ~BusyProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    double Take() { return m_longest.exchange(0) / 1000.0; }

private:
    void Run()
    {
        while (!m_stop) {
            const auto start = Clock::now();
            DWORD_PTR answer = 0;
            SendMessageTimeout(m_window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
            const long long us
                = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                      .count();
            long long seen = m_longest.load();
            while (us > seen && !m_longest.compare_exchange_weak(seen, us)) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    HWND m_window;
    std::atomic<bool> m_stop { false };
    std::atomic<long long> m_longest { 0 }; // microseconds
    std::thread m_thread;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int EnvInt(const char* name, int fallback, int least)
{
    const char* v = std::getenv(name);
    return v ? std::max(least, std::atoi(v)) : fallback;
}

} // namespace

int main()
{
    auto& desk = glimmora::test::DesktopSession::Get(1280, 1024);
    if (!desk.Running()) {
        std::fprintf(stderr, "no X display for the clicks: %s\n", desk.Why().c_str());
        return 1;
    }
    const int files = EnvInt("GLIMMORA_BENCH_PHOTOS", 20, 3);
    const auto gap = std::chrono::milliseconds(EnvInt("GLIMMORA_BENCH_GAP_MS", 300, 0));

    char pattern[] = "/tmp/glimmora-click-through-XXXXXX";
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
                    && (grid = FindChildOfClass(frame, WC_LISTVIEW, true))
                    && SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) >= files;
            },
            std::chrono::seconds(120))) {
        std::fprintf(stderr, "the explorer's grid did not fill\n");
        return 1;
    }
    // The window in front and the thumbnails made (the worker quiet) before any click.
    desk.Xdotool({ "search", "--name", "Glimmora Explorer", "windowactivate", "--sync" });
    Pump(std::chrono::seconds(std::max(5, files)));
    g_gridProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StampingGridProc)));

    auto rowOnScreen = [&](int row) {
        SendMessage(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT r {};
        r.left = LVIR_ICON;
        SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        ClientToScreen(grid, &at);
        return at;
    };
    ButtonPresser presser(desk.Name());
    if (!presser.Ready()) {
        std::fprintf(stderr, "cannot press the mouse button through libXtst\n");
        return 1;
    }

    struct RunResult {
        const char* name;
        std::vector<double> toPaint;
        double busy = 0;
        int missed = 0;
    };
    auto clickThrough = [&](const char* name, const std::vector<int>& rows) {
        RunResult result { name };
        BusyProbe probe(grid);
        Pump(std::chrono::milliseconds(200));
        probe.Take();
        for (int row : rows) {
            const POINT at = rowOnScreen(row);
            desk.MoveTo(at.x, at.y);
            g_paintedAt.store(0);
            g_waitedRow.store(row);
            const auto start = Clock::now();
            presser.Click();
            const bool painted
                = PumpUntil([] { return g_paintedAt.load() != 0; }, std::chrono::seconds(30));
            g_waitedRow.store(-1);
            if (painted)
                result.toPaint.push_back(
                    Ms(Clock::time_point(Clock::duration(g_paintedAt.load())) - start));
            else
                ++result.missed;
            const auto next = start + gap;
            if (Clock::now() < next)
                Pump(std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()));
        }
        // The last click's picture too.
        Pump(std::chrono::seconds(3));
        result.busy = probe.Take();
        return result;
    };

    std::vector<int> everyPhoto;
    for (int i = 0; i < files; ++i)
        everyPhoto.push_back(i);
    const RunResult firstView = clickThrough("first view", everyPhoto);

    // Two photos shown to the end of their decode, then clicked in turn.
    const int a = 1, b = 2;
    for (int row : { a, b }) {
        const POINT at = rowOnScreen(row);
        desk.Click(at.x, at.y);
        Pump(std::chrono::seconds(4));
    }
    std::vector<int> turns;
    for (int i = 0; i < files; ++i)
        turns.push_back(i % 2 ? b : a);
    const RunResult shownBefore = clickThrough("shown before", turns);

    std::printf("\n%d clicks %lld ms apart on photos of 6000 x 4000:\n", files,
        static_cast<long long>(gap.count()));
    std::printf("%-14s %22s %26s %26s\n", "run", "longest busy (aim 20)", "click to paint, median",
        "click to paint, worst (aim 50)");
    for (const RunResult* r : { &firstView, &shownBefore }) {
        std::vector<double> v = r->toPaint;
        std::sort(v.begin(), v.end());
        const double median = v.empty() ? -1 : v[v.size() / 2];
        const double worst = v.empty() ? -1 : v.back();
        std::printf("%-14s %19.1f ms %23.1f ms %23.1f ms", r->name, r->busy, median, worst);
        if (r->missed)
            std::printf("   (%d clicks never painted)", r->missed);
        std::printf("\n");
    }

    SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_gridProc));
    PostMessage(frame, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(frame); }, std::chrono::seconds(30));
    std::filesystem::remove_all(root);
    return 0;
}
