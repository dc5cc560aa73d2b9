// bench/imagewindow/filters_bench.cpp
//
// The filters of the image window's Filters menu on one 1600 x 1200 photograph-sized picture
// (24 bits, made here), each at the largest neighbourhood its dialog offers and at a usual
// one. Every run filters a fresh copy, so the copy is timed apart (Copy) and is part of each
// figure. A filter here should take a fraction of a second: the editor applies it while the
// user waits, and its preview runs again at every change of a value.
//
//   bash scripts/bench.sh bench_imagewindow_filters [benchmark flags]
#include "platform/imaging/kit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

constexpr LONG kWidth = 1600;
constexpr LONG kHeight = 1200;

// Colour fields with edges and grain, so that filters have something to do.
const KitBitmap& Photo()
{
    static KitBitmap photo = [] {
        KitBitmap b {};
        KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT);
        unsigned grain = 2463534242u;
        for (LONG y = 0; y < kHeight; ++y) {
            BYTE* row = b.Data + size_t(y) * size_t(b.BytesPerLine);
            for (LONG x = 0; x < kWidth; ++x) {
                grain ^= grain << 13;
                grain ^= grain >> 17;
                grain ^= grain << 5;
                const int g = int(grain & 31) - 16;
                const bool tile = ((x / 120) + (y / 120)) % 2 != 0;
                row[x * 3] = BYTE(std::clamp(int(x * 255 / kWidth) + g, 0, 255));
                row[x * 3 + 1] = BYTE(std::clamp(int(y * 255 / kHeight) + g, 0, 255));
                row[x * 3 + 2] = BYTE(std::clamp((tile ? 200 : 60) + g, 0, 255));
            }
        }
        return b;
    }();
    return photo;
}

// Made before the first figure, which would otherwise include it.
const KitBitmap& g_photo = Photo();

void Run(benchmark::State& state, const std::function<int(KitBitmap*)>& filter)
{
    for (auto _ : state) {
        KitScopedBitmap copy;
        KitCopyBitmap(&copy, &g_photo);
        if (filter(&copy) != KIT_SUCCESS)
            state.SkipWithError("the filter failed");
        benchmark::DoNotOptimize(copy.Data);
    }
}

void Copy(benchmark::State& state)
{
    Run(state, [](KitBitmap*) { return KIT_SUCCESS; });
}
// The filters of one size (the tile, the sample), the size the benchmark's argument.
void Sized(benchmark::State& state, int (*filter)(KitBitmap*, int))
{
    const int size = int(state.range(0));
    Run(state, [filter, size](KitBitmap* b) { return filter(b, size); });
}
void Sharpen(benchmark::State& state)
{
    Run(state, [](KitBitmap* b) { return KitSharpenBitmap(b, 500); });
}
void AddNoise(benchmark::State& state)
{
    Run(state, [](KitBitmap* b) { return KitAddNoiseBitmap(b, 200, KIT_CHANNEL_MASTER); });
}
void Emboss(benchmark::State& state)
{
    Run(state, [](KitBitmap* b) { return KitEmbossBitmap(b, 1, 500); });
}
void Solarize(benchmark::State& state)
{
    Run(state, [](KitBitmap* b) { return KitSolarizeBitmap(b, 128); });
}
void SpatialPredefined(benchmark::State& state)
{
    Run(state, [](KitBitmap* b) { return KitSpatialFilterBitmap(b, KitPredefinedFilter(17)); });
}
void SpatialCustom(benchmark::State& state)
{
    static const long k[25]
        = { 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 4, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1 };
    const KitSpatialFilter filter { 44, 0, 5, k };
    Run(state, [&filter](KitBitmap* b) { return KitSpatialFilterBitmap(b, &filter); });
}

} // namespace

BENCHMARK(Copy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sized, Mosaic, KitMosaicBitmap)
    ->Arg(2)
    ->Arg(8)
    ->Arg(40)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sized, Average, KitAverageFilterBitmap)
    ->Arg(3)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sized, Median, KitMedianFilterBitmap)
    ->Arg(3)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sized, Oilify, KitOilPaintBitmap)->Arg(3)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(AddNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(Emboss)->Unit(benchmark::kMillisecond);
BENCHMARK(Solarize)->Unit(benchmark::kMillisecond);
BENCHMARK(SpatialPredefined)->Unit(benchmark::kMillisecond);
BENCHMARK(SpatialCustom)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
