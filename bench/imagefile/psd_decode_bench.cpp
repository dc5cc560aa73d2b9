// bench/imagefile/psd_decode_bench.cpp
//
// Loading a 24-megapixel Photoshop file (6000 x 4000, 8-bit RGB, PackBits rows, put together
// here by ImageMagick from a noisy pixmap: a composite and two layers of the same size) the
// way the image window loads it (the file's information, then the picture, through the kit),
// side by side with ImageMagick converting the same file to a pixmap (`convert file.psd
// file.ppm`, which reads the composite and the layers). Both are timed whole, file reading
// included; ImageMagick runs as a program, so a run that converts a 1 x 1 picture is timed too,
// to show the share of starting it. Prints milliseconds per load and the ratio.
//
//   bash scripts/bench.sh bench_imagefile_psd_decode [--runs N]
#include "bench/imagefile/bench_tools.h"
#include "platform/imaging/kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

using namespace glimmora::bench;

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    if (!Installed("convert")) {
        std::fprintf(stderr, "ImageMagick's convert is not installed\n");
        return 1;
    }
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("glimmora-psd-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string psd = (folder / "photo.psd").string();
    const std::string ppm = (folder / "photo.ppm").string();

    // Smooth areas with grain, as a photo has: runs and literals both.
    const int w = 6000, h = 4000;
    std::string pixels;
    pixels.reserve(size_t(w) * h * 3);
    std::minstd_rand noise(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grain = (y / 400 + x / 600) % 2 ? int(noise() % 9) : 0;
            pixels += { char((x / 24 + grain) & 0xFF), char((y / 16 + grain) & 0xFF),
                char(((x + y) / 40) & 0xFF) };
        }
    std::ofstream(ppm, std::ios::binary) << "P6\n6000 4000\n255\n" << pixels;
    pixels.clear();
    if (!RunQuiet({ "convert", ppm, "(", ppm, "-negate", ")", "(", ppm, "-flip", ")", "-compress",
            "RLE", psd })) {
        std::fprintf(stderr, "convert could not write the Photoshop file\n");
        return 1;
    }

    // The information alone: what the file's record costs before the picture.
    Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        KitFileInfo info {};
        if (KitFileInformation(psd.c_str(), &info, nullptr) != KIT_SUCCESS) {
            std::fprintf(stderr, "the kit refused the Photoshop file\n");
            return 1;
        }
    }
    const double information = Milliseconds(start) / runs;

    start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        KitFileInfo info {};
        KitScopedBitmap bitmap;
        if (KitFileInformation(psd.c_str(), &info, nullptr) != KIT_SUCCESS
            || KitLoadFile(
                   psd.c_str(), &bitmap, 0, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
                != KIT_SUCCESS) {
            std::fprintf(stderr, "the kit refused the Photoshop file\n");
            return 1;
        }
    }
    const double ours = Milliseconds(start) / runs;

    const std::string out = (folder / "out.ppm").string();
    const std::string tiny = (folder / "tiny.psd").string();
    RunQuiet({ "convert", "-size", "1x1", "xc:white", tiny });
    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        RunQuiet({ "convert", psd, out });
    const double theirs = Milliseconds(start) / runs;
    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        RunQuiet({ "convert", tiny, out });
    const double startup = Milliseconds(start) / runs;

    std::printf("Photoshop load, 6000 x 4000 RGB, composite and 2 layers, %d runs\n", runs);
    std::printf(
        "  the kit (information, then the picture)  %8.2f ms (of which the information %.2f ms)\n",
        ours, information);
    std::printf(
        "  convert file.psd file.ppm                %8.2f ms (of which starting it %.2f ms)\n",
        theirs, startup);
    std::printf("  ratio ours / (ImageMagick - start): %.2f\n", ours / (theirs - startup));
    std::filesystem::remove_all(folder);
    return 0;
}
