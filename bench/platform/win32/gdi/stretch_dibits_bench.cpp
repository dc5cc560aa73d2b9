// bench/platform/win32/gdi/stretch_dibits_bench.cpp
//
// A 1920 x 1080 window filled with a 24-bit picture through StretchDIBits and given back
// (ReleaseDC hands the changed surface to the display), as a full-screen slideshow paints
// every frame: frames per second against the 16.7 ms of one frame at 60 Hz.
//
// Headless, a frame ends when the window's surface holds the picture. With DISPLAY set (the
// x11 display; start one with `Xvfb :95 -screen 0 1920x1080x24 &` and `DISPLAY=:95`), the
// display thread puts the surface to the X server on its own, so the frame is counted only
// once a second connection reads the frame's colour back from the X window: the time is
// from painting to the picture being on the screen.
//
//   bash scripts/bench.sh bench_win32_gdi_stretch_dibits
//   DISPLAY=:95 bash scripts/bench.sh bench_win32_gdi_stretch_dibits
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr const char* kTitle = "glimmora-stretch-dibits-bench";

HWND g_window = nullptr;
// Two pictures whose middle pixel differs, so each frame shows a change.
std::vector<BYTE> g_pictures[2];
BITMAPINFO g_info {};

// The second X connection and the window it watches; null headless.
::Display* g_x = nullptr;
Window g_xid = 0;

void Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// A gradient over the frame with a solid middle of the given colour.
void MakePicture(std::vector<BYTE>& bits, BYTE r, BYTE g, BYTE b)
{
    const size_t stride = (static_cast<size_t>(kWidth) * 3 + 3) & ~size_t(3);
    bits.assign(stride * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = bits.data() + stride * static_cast<size_t>(kHeight - 1 - y); // bottom-up
        for (int x = 0; x < kWidth; ++x) {
            const bool middle = std::abs(x - kWidth / 2) < 64 && std::abs(y - kHeight / 2) < 64;
            row[3 * x] = middle ? b : static_cast<BYTE>(x * 255 / kWidth);
            row[3 * x + 1] = middle ? g : static_cast<BYTE>(y * 255 / kHeight);
            row[3 * x + 2] = middle ? r : static_cast<BYTE>((x + y) & 0xFF);
        }
    }
}

void Setup()
{
    MakePicture(g_pictures[0], 200, 40, 40);
    MakePicture(g_pictures[1], 40, 40, 200);
    g_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    g_info.bmiHeader.biWidth = kWidth;
    g_info.bmiHeader.biHeight = kHeight;
    g_info.bmiHeader.biPlanes = 1;
    g_info.bmiHeader.biBitCount = 24;
    g_info.bmiHeader.biCompression = BI_RGB;
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "StretchDIBitsBench";
    RegisterClass(&wc);
    g_window = CreateWindowEx(0, "StretchDIBitsBench", kTitle, WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
        kHeight, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(g_window);
    Drain();
}

Window FindByName(::Display* x, Window w)
{
    // The title is stored as UTF-8 text, which XFetchName does not take: read the bytes.
    XTextProperty name {};
    if (XGetWMName(x, w, &name) && name.value) {
        const bool found = std::strcmp(reinterpret_cast<const char*>(name.value), kTitle) == 0;
        XFree(name.value);
        if (found)
            return w;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window hit = 0;
    if (XQueryTree(x, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !hit; ++i)
            hit = FindByName(x, children[i]);
        if (children)
            XFree(children);
    }
    return hit;
}

// The middle pixel of the X window as 0xRRGGBB.
unsigned long ShownMiddle()
{
    XImage* image = XGetImage(g_x, g_xid, kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void ConnectWatcher()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    g_x = XOpenDisplay(name);
    if (!g_x)
        return;
    for (int i = 0; i < 200 && !g_xid; ++i) {
        g_xid = FindByName(g_x, DefaultRootWindow(g_x));
        if (!g_xid)
            Sleep(10);
    }
    if (!g_xid) {
        XCloseDisplay(g_x);
        g_x = nullptr;
    }
}

void PaintFrame(int which)
{
    HDC dc = GetDC(g_window);
    StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, g_pictures[which].data(),
        &g_info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(g_window, dc);
}

void BM_StretchDIBitsFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const unsigned long expected[2] = { 0xC82828, 0x2828C8 };
    double total = 0;
    long missed = 0;
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        const auto t0 = Clock::now();
        PaintFrame(which);
        if (g_x) {
            // On the screen: wait (at most a second) until the X window shows it.
            const auto deadline = t0 + std::chrono::seconds(1);
            while (ShownMiddle() != expected[which])
                if (Clock::now() > deadline) {
                    ++missed;
                    break;
                }
        }
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double ms = total * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ms/frame"] = ms;
    state.counters["fps"] = 1000.0 / ms;
    state.counters["frames_of_16.7ms"] = ms / kFrameMs;
    state.counters["missed"] = static_cast<double>(missed);
}
BENCHMARK(BM_StretchDIBitsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    Setup();
    ConnectWatcher();
    std::printf("%d x %d window, 24-bit picture through StretchDIBits: %s path%s\n", kWidth,
        kHeight, g_x ? "x11" : "headless",
        g_x ? " (a frame counts once the X window shows it)" : "");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyWindow(g_window);
    if (g_x)
        XCloseDisplay(g_x);
    return 0;
}
