// bench/player/windows/show_play_bench.cpp
//
// A show of 1920 x 1080 pictures (GLIMMORA_BENCH_SLIDES, default 8; JPEGs with detail, made
// here by the imaging kit and packed by the slideshow export's writer) at 2 s a slide, played
// headless on a 1920 x 1080 screen on one core (the process is held to the core it starts
// on), once for each transition of the catalogue at 32 steps. Reported per run:
//   worst_step_ms      the longest transition step (a 2 s slide with 32 steps leaves a
//                      frame about 30 ms);
//   mean_step_ms       the steps' mean (on a busy machine the worst is one unlucky step);
//   worst_blit_ms      the longest drawing of a step's picture onto the screen (a memory
//                      surface here, drawn as the windowed view draws onto its window);
//   worst_frame_ms     the longest step and its drawing together (what a windowed step
//                      costs);
//   worst_decode_ms    the longest time from asking for a slide to its decoded picture;
//   worst_lateness_ms  how late the next picture would be if its decode started when the
//                      slide before it appeared (the player preloads it then): decode +
//                      transition, each step drawn onto the screen, beyond the 2 s slot
//                      (0: every picture ready in time).
//
//   bash scripts/bench.sh bench_player_show
#include "player/engine/image_decoders.h"
#include "player/engine/player_settings.h"
#include "player/engine/transition_manager.h"
#include "player/windows/headless_play.h"

#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include "platform/imaging/kit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

constexpr LONG kWidth = 1920, kHeight = 1080;
constexpr ULONGLONG kCreated = 0x01DA123400000000ull;
constexpr double kSlideMs = 2000.0;

std::vector<BYTE> Photo(int seed)
{
    KitScopedBitmap b;
    KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR, nullptr,
        KIT_VIEW_TOP_LEFT);
    unsigned state = 2166136261u ^ static_cast<unsigned>(seed);
    for (LONG y = 0; y < kHeight; ++y) {
        BYTE* row = b.Data + y * b.BytesPerLine;
        for (LONG x = 0; x < kWidth * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            // Smooth gradients with some noise, as a photo has.
            row[x] = static_cast<BYTE>((x / 3 + y + seed * 40) / 8 + (state >> 28));
        }
    }
    BYTE* data = nullptr;
    size_t size = 0;
    KitSaveMemory(&data, &size, &b, KIT_FMT_JFIF, 24, 0, nullptr);
    std::vector<BYTE> bytes(data, data + size);
    KitFreeMemory(data);
    return bytes;
}

std::string WriteShow(const std::string& folder, int slides, const CLSID& effect)
{
    const std::string path = folder + "/bench.kds";
    ShowPackageSettings settings;
    settings.storageMode = kStoreInPackage;
    settings.titleText = "Bench";
    settings.createdTime = kCreated;
    CSlideShowProfile profile(FALSE);
    CShowPackageWriter writer;
    writer.Create(path.c_str());
    writer.WriteStreams(
        BuildShowGeneral(profile, settings, nullptr), nullptr, BuildShowTransitions(profile));
    writer.BeginSlides(settings);
    for (int n = 0; n < slides; ++n) {
        ShowPackageSlide s;
        s.path.Format("photo%d.jpg", n);
        s.format = 10;
        s.width = kWidth;
        s.height = kHeight;
        s.bitsPerPixel = 24;
        s.image = Photo(n);
        s.size = static_cast<DWORD>(s.image.size());
        writer.AddSlide(s);
    }
    writer.Close();

    ShowSettings remembered;
    remembered.Reset();
    remembered.created = kCreated;
    remembered.options.delay = 2;
    remembered.options.show |= kShowTransitions;
    remembered.options.transforms.words[1] = kOrderChosen;
    SetChosenTransition(remembered.options.transforms, TransitionEntry { 0, effect, 0, 32 });
    SavePlayerSettings(remembered, FALSE);
    return path;
}

void BM_PlayShow(benchmark::State& state, CLSID effect)
{
    char folder[] = "/tmp/glimmora-bench-show-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("GLIMMORA_HOME", folder, 1);
    const char* count = std::getenv("GLIMMORA_BENCH_SLIDES");
    const int slides = count ? std::max(2, std::atoi(count)) : 8;
    RegisterImageDecoders();
    const std::string path = WriteShow(folder, slides, effect);
    FILE* sink = std::fopen("/dev/null", "w");
    HeadlessPlayTimes worst;
    double stepsMs = 0;
    int steps = 0;
    for (auto _ : state) {
        ComPtr<IShowSource> source;
        CreateShowSource(source.GetAddressOf());
        source->SetPath(path.c_str());
        CHeadlessPlay play(sink, sink, SIZE { kWidth, kHeight });
        play.Play(source.Get(), path.c_str());
        const HeadlessPlayTimes& t = play.Times();
        worst.worstStepMs = std::max(worst.worstStepMs, t.worstStepMs);
        worst.worstDecodeMs = std::max(worst.worstDecodeMs, t.worstDecodeMs);
        worst.worstBlitMs = std::max(worst.worstBlitMs, t.worstBlitMs);
        worst.worstFrameMs = std::max(worst.worstFrameMs, t.worstFrameMs);
        worst.steps = t.steps;
        stepsMs += t.totalStepMs;
        steps += t.steps;
        worst.slidesShown = t.slidesShown;
    }
    std::fclose(sink);
    const double transitionMs = worst.worstFrameMs * 33; // 32 steps and the last frame
    state.counters["worst_step_ms"] = worst.worstStepMs;
    state.counters["mean_step_ms"] = steps ? stepsMs / steps : 0;
    state.counters["worst_blit_ms"] = worst.worstBlitMs;
    state.counters["worst_frame_ms"] = worst.worstFrameMs;
    state.counters["worst_decode_ms"] = worst.worstDecodeMs;
    state.counters["worst_lateness_ms"]
        = std::max(0.0, worst.worstDecodeMs + transitionMs - kSlideMs);
    state.counters["slides"] = worst.slidesShown;
    std::string remove = std::string("rm -rf '") + folder + "'";
    if (std::system(remove.c_str()) != 0)
        state.SkipWithError("temporary folder left behind");
}

} // namespace

int main(int argc, char** argv)
{
    // One core: the decodes and the transitions share it, as on the machine the aim is for.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    for (const TransitionInfo& info : list)
        benchmark::RegisterBenchmark(
            ("BM_PlayShow/" + std::string(info.name)).c_str(), BM_PlayShow, info.clsid)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
