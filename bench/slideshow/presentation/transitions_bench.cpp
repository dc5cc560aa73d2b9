// bench/slideshow/presentation/transitions_bench.cpp
//
// The main program's presentation on an X display (run it under Xvfb with a 1920 x 1080
// screen), on one core (the process is held to the core it starts on; pin it with taskset).
//
// Steps: every effect a show can deal (the imaging kit's effects of the slideshow's catalogue
// and the player program's transitions) brings a 1920 x 1080 photo on over another, through the
// presentation's own player and slide painter (CSlideShowPlayer, CSlidePainter) onto a
// full-screen window, with the same test between steps as the presentation frame: the DC of
// the window given back (the step reaches the display) and the input looked at. After each
// step the display's thread is let run on the shared core, so a step's time includes putting
// it on the X window. The effects run with their catalogue grain and no delay between steps.
// Each kind brings two slides on, one after the other, through the same painter: the first
// transition of a show, and one as every later one runs. Between the slides the painter
// prepares the next change as the presentation frame has it do once a slide is on show
// (CSlidePainter::Prepare: the next slide loaded and composed, the effect's pictures made),
// and the show then rests a while, as the frame's delay timer lets it, so that the display's
// thread has put the last step on the X window before the next change starts.
// Reported per kind:
//   worst_ms   the longest step;
//   p99_ms     the 99th percentile of the steps (nearest rank): beside the worst, it tells a
//              step that is slow every time from one the machine held up once;
//   mean_ms    the steps' mean;
//   cpu_ms     the processor time of the process (all its threads) per step, mean: what the
//              step costs, whatever else the core was doing;
//   first_ms   the first step of the first transition: prepared as every later one is, but
//              with nothing kept from a change before it;
//   next_ms    the first step of the second transition (what each later slide of a show
//              waits once its change is painted);
//   show_ms    what the frame's timer runs for the second slide before its change is
//              painted (CSlideShowPlayer::ShowNext: loading its picture, where that was not
//              done ahead): the rest of a later slide's wait;
//   first_cpu, next_cpu  the processor time of those two first steps (all the process's
//              threads): what they cost, whatever else the core was doing;
//   steps      how many steps the two transitions took, their first steps not counted.
//
// Memory: a show of N photos (default 1,000, 1920 x 1080 JPEGs made here) played through
// the presentation frame as a grid starts it (CPresentFrame::StartShow), a transition of the
// player program at 8 steps and the shortest delay, and the resident memory after 100, 500
// and N photos and at its peak.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 3
//   build-bench/bench/bench_slideshow_transitions
//       [--only=<part of a name>] [--photos=1000] [--no-steps] [--no-memory] [--folder=/var/tmp]
#include "slideshow/model/effect_catalog.h"
#include "slideshow/model/effect_files.h"
#include "slideshow/presentation/present_frame.h"
#include "slideshow/presentation/slide_painter.h"
#include "slideshow/presentation/slideshow_player.h"

#include "album/item_records.h"
#include "core/start_entry.h"
#include "show/transitions.h"

#include "bench/imagefile/bench_photos.h"

#include "platform/display/display.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr LONG kWidth = 1920, kHeight = 1080;

std::string g_folder;
std::string g_only;
int g_photos = 1000;
int g_core = -1;

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Resident memory of the process now (VmRSS) or at its peak (VmHWM), in MB.
double MemoryMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

// A photo-like JPEG, different for each seed.
void WritePhoto(const std::string& path, int seed)
{
    KitScopedBitmap b;
    KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR, nullptr,
        KIT_VIEW_TOP_LEFT);
    bench_photos::Paint(&b, seed);
    if (KitSaveFile(path.c_str(), &b, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr)
        != KIT_SUCCESS) {
        std::fprintf(stderr, "bench_slideshow_transitions: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void Pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// A profile that deals key alone, at grain with no delay between steps; the kit's effects
// take their grain from the effect file, so it is written for them.
CSlideShowProfile ProfileFor(const EffectKey& key, DWORD grain)
{
    CSlideShowProfile profile(FALSE);
    profile.playMusic = 0;
    profile.playItemSounds = 0;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.settings.showEffects = 1;
    profile.settings.showCaptions = 0;
    profile.settings.showTitle = 0;
    CEffectSet& effect = profile.settings.imageEffect;
    effect.paramMap = EffectParamMap();
    effect.SetEffectParams(key, EffectParams {}, 1);
    effect.grain = grain;
    effect.delay = 0;
    effect.passes = 1;
    effect.wandWidth = 0;
    effect.deck.clear();
    effect.deckExhausted = FALSE;
    EffectTable table;
    auto entry = std::make_unique<EffectEntry>();
    entry->key = key;
    entry->grain = grain;
    entry->delay = 0;
    entry->passes = 1;
    table.Add(std::move(entry));
    SaveEffectSetFile(table, kEffectKindKit);
    return profile;
}

struct KindTimes {
    std::vector<double> steps; // every step but each transition's first, in ms
    double cpu = 0; // processor time of those steps, ms
    double first = 0; // the first transition's first step
    double next = 0; // the second transition's first step
    double show = 0; // ShowNext before the second transition
    double firstCpu = 0, nextCpu = 0; // their processor time
    int kind = 0; // what the painter painted: 1 kit, 2 transition

    double Worst() const
    {
        return steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    }
    double Mean() const
    {
        double total = 0;
        for (double s : steps)
            total += s;
        return steps.empty() ? 0 : total / static_cast<double>(steps.size());
    }
    // The nearest-rank percentile.
    double Percentile(double p) const
    {
        if (steps.empty())
            return 0;
        std::vector<double> sorted = steps;
        std::sort(sorted.begin(), sorted.end());
        const size_t rank
            = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
        return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
    }
};

// What the frame's delay timer gives between two slides: the messages pumped and the core
// left to the display's thread for a while.
void Rest()
{
    for (const double until = NowMs() + 100; NowMs() < until;) {
        Pump();
        sched_yield();
        usleep(5000);
    }
}

// One slide change of window's player, timed into t: the next photo brought on over the one
// shown with the effect; firstStep receives the time of its first step, shown (when given)
// that of ShowNext before it.
bool TimeChange(HWND window, CSlideShowPlayer& player, CSlidePainter& painter, KindTimes& t,
    double& firstStep, double& firstCpu, double* shown = nullptr)
{
    const RECT rect { 0, 0, kWidth, kHeight };
    const double before = NowMs();
    if (!player.ShowNext())
        return false;
    if (shown)
        *shown = NowMs() - before;
    Pump();
    double last = NowMs(), lastCpu = CpuMs();
    bool first = true;
    auto step = [&](double now) {
        const double cpu = CpuMs();
        const double took = now - last;
        if (first) {
            firstStep = took;
            firstCpu = cpu - lastCpu;
        } else {
            t.steps.push_back(took);
            t.cpu += cpu - lastCpu;
        }
        first = false;
        last = now;
        lastCpu = cpu;
    };
    // What the presentation frame does between steps (CPresentFrame::EffectStatus).
    const EffectStatus status = [&] {
        if (HDC present = GetDC(window))
            ReleaseDC(window, present);
        MSG msg {};
        const bool input = PeekMessage(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)
            || PeekMessage(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)
            || PeekMessage(&msg, window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
        // The display's thread shares the core: it puts the step on the X window now.
        sched_yield();
        step(NowMs());
        return input ? 0 : 1;
    };
    HDC dc = GetDC(window);
    painter.PaintSlide(dc, rect, status);
    ReleaseDC(window, dc);
    sched_yield();
    // What the effect painted after its last test (a transition's last step).
    if (NowMs() - last > 0.05)
        step(NowMs());
    t.kind = static_cast<int>(painter.GetLastEffectKind());
    return true;
}

// One kind: the first photo shown plainly (as a repaint shows it), then the second brought on
// over it with the effect, and the first again over the second.
KindTimes TimeKind(HWND window, const CPtrArray& items, const CSlideShowProfile& profile)
{
    KindTimes t;
    CSlideShowPlayer player;
    player.Init(window, items, nullptr, &profile, 0, nullptr);
    player.Start();
    CSlidePainter painter(player);
    const RECT rect { 0, 0, kWidth, kHeight };
    HDC dc = GetDC(window);
    painter.PaintPlain(dc, rect);
    ReleaseDC(window, dc);
    // As the presentation frame does while a slide is on show (CPresentFrame::OnPaintEffect).
    painter.Prepare(rect);
    Rest();
    if (TimeChange(window, player, painter, t, t.first, t.firstCpu)) {
        painter.Prepare(rect);
        Rest();
        TimeChange(window, player, painter, t, t.next, t.nextCpu, &t.show);
    }
    player.Stop(TRUE);
    return t;
}

void RunSteps()
{
    const std::string photos[2] = { g_folder + "/a.jpg", g_folder + "/b.jpg" };
    for (int i = 0; i < 2; ++i)
        WritePhoto(photos[i], i * 7 + 1);
    std::vector<ComPtr<CImageItem>> held; // the references behind items
    CPtrArray items;
    for (const std::string& p : photos) {
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = p.c_str();
        items.Add(item.Get());
        held.push_back(std::move(item));
    }

    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GlimmoraBenchShow";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClass(&wc);
    HWND window = CreateWindowEx(WS_EX_TOPMOST, "GlimmoraBenchShow", "Slideshow",
        WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    // Until the X window is up and shown.
    for (double until = NowMs() + 1000; NowMs() < until;) {
        Pump();
        sched_yield();
    }

    struct Kind {
        std::string name;
        EffectKey key;
        DWORD grain;
    };
    std::vector<Kind> kinds;
    const EffectCatalogRow* rows = GetEffectCatalog();
    for (size_t i = 0; i < kEffectCatalogSize; ++i) {
        if (rows[i].code == kEffectNormal)
            continue;
        kinds.push_back(
            Kind { std::string("kit ") + std::to_string(rows[i].code) + " " + rows[i].name,
                EffectKey::Kit(rows[i].code), rows[i].grain });
    }
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const TransitionInfo& info : list) {
        EffectKey key;
        key.kind = kEffectKindTransform;
        key.setting.SetClsid(info.clsid);
        // 32 steps, as the player program plays a transition by default.
        kinds.push_back(Kind { std::string("transition ") + info.name.GetString(), key, 8 });
    }

    std::printf("%-52s %8s %8s %8s %8s %8s %8s %8s %9s %8s %6s\n", "kind", "worst_ms", "p99_ms",
        "mean_ms", "cpu_ms", "first_ms", "next_ms", "show_ms", "first_cpu", "next_cpu", "steps");
    double worstOfAll = 0;
    std::string worstName;
    int over = 0;
    for (const Kind& k : kinds) {
        if (!g_only.empty() && k.name.find(g_only) == std::string::npos)
            continue;
        CSlideShowProfile profile = ProfileFor(k.key, k.grain);
        profile.loop = 1; // the second change goes back to the first photo
        const KindTimes t = TimeKind(window, items, profile);
        const double worst = t.Worst();
        const size_t count = t.steps.size();
        std::printf("%-52.52s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %8.2f %6zu%s\n",
            k.name.c_str(), worst, t.Percentile(99), t.Mean(),
            count ? t.cpu / static_cast<double>(count) : 0.0, t.first, t.next, t.show, t.firstCpu,
            t.nextCpu, count, t.kind == 0 ? "  (painted at once)" : "");
        std::fflush(stdout);
        if (worst > 8.0)
            ++over;
        if (worst > worstOfAll) {
            worstOfAll = worst;
            worstName = k.name;
        }
    }
    std::printf("worst step of all: %.2f ms (%s); kinds over 8 ms: %d\n", worstOfAll,
        worstName.c_str(), over);
    DestroyWindow(window);
    Pump();
    items.RemoveAll();
    held.clear();
}

void RunMemory()
{
    const std::string folder = g_folder + "/show";
    std::filesystem::create_directories(folder);
    std::printf("writing %d photos of %d x %d...\n", g_photos, static_cast<int>(kWidth),
        static_cast<int>(kHeight));
    std::fflush(stdout);
    std::vector<ComPtr<CImageItem>> held; // the references behind items
    CPtrArray items;
    for (int i = 0; i < g_photos; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/photo%04d.jpg", i);
        WritePhoto(folder + name, i);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = (folder + name).c_str();
        items.Add(item.Get());
        held.push_back(std::move(item));
    }
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    EffectKey key;
    key.kind = kEffectKindTransform;
    key.setting.SetClsid(list.at(0).clsid);
    CSlideShowProfile profile = ProfileFor(key, 32);
    profile.delayMs = 1; // the shortest delay that advances (0 sets no timer)
    profile.settings.stayAfterFinish = 0;

    const double rssBefore = MemoryMb("VmRSS:");
    const double t0 = NowMs();
    if (!CPresentFrame::StartShow(nullptr, FALSE, items, nullptr, &profile, 0, nullptr)) {
        std::fprintf(stderr, "bench_slideshow_transitions: the show did not start\n");
        std::exit(1);
    }
    HWND show = CPresentFrame::GetActiveWindow();
    auto* frame = static_cast<CPresentFrame*>(CWnd::FromHandlePermanent(show));
    const int marks[] = { 100, 500, g_photos };
    size_t mark = 0;
    std::printf("%8s %10s %10s %10s\n", "photos", "rss_mb", "peak_mb", "seconds");
    int shown = 0;
    double progressed = NowMs();
    while (CPresentFrame::GetActiveWindow()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
        if (!CPresentFrame::GetActiveWindow())
            break;
        const int now = frame->GetPlayer().GetLastShownIndex() + 1;
        if (now != shown)
            progressed = NowMs();
        shown = now;
        if (NowMs() - progressed > 60000) {
            std::fprintf(stderr, "bench_slideshow_transitions: the show stopped at %d\n", shown);
            std::exit(1);
        }
        while (mark < std::size(marks) && shown >= marks[mark] && marks[mark] < g_photos) {
            std::printf("%8d %10.1f %10.1f %10.1f\n", shown, MemoryMb("VmRSS:"), MemoryMb("VmHWM:"),
                (NowMs() - t0) / 1000);
            std::fflush(stdout);
            ++mark;
        }
    }
    std::printf("%8d %10.1f %10.1f %10.1f  (show ended; resident before it: %.1f MB)\n", shown,
        MemoryMb("VmRSS:"), MemoryMb("VmHWM:"), (NowMs() - t0) / 1000, rssBefore);
    items.RemoveAll();
    held.clear();
}

} // namespace

int main(int argc, char** argv)
{
    bool steps = true, memory = true;
    std::string base = "/var/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--only=", 0) == 0)
            g_only = a.substr(7);
        else if (a.rfind("--photos=", 0) == 0)
            g_photos = std::max(1, std::atoi(a.c_str() + 9));
        else if (a == "--no-steps")
            steps = false;
        else if (a == "--no-memory")
            memory = false;
        else if (a.rfind("--folder=", 0) == 0)
            base = a.substr(9);
        else {
            std::fprintf(stderr, "bench_slideshow_transitions: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::string tmpl = base + "/glimmora-transitions-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "bench_slideshow_transitions: no temporary folder\n");
        return 1;
    }
    g_folder = tmpl;
    setenv("GLIMMORA_HOME", (g_folder + "/home").c_str(), 1);
    std::filesystem::create_directories(g_folder + "/home");
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    GetMainApp().AfxWinInit("corva");
    // One core, the first of those the process was given (the library's start has just held
    // it to the first processor of the machine): the steps and the display's thread share it.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE && g_core < 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            g_core = cpu;
        }
    sched_setaffinity(0, sizeof one, &one);

    const char* display = glimmora::display::CurrentDisplay().Name();
    std::printf("display %s, %d x %d, core %d\n", display, static_cast<int>(kWidth),
        static_cast<int>(kHeight), g_core);
    if (std::strcmp(display, "x11") != 0)
        std::printf("(not an X display: the steps are not put on a screen)\n");
    if (steps)
        RunSteps();
    if (memory)
        RunMemory();
    std::filesystem::remove_all(g_folder);
    return 0;
}
