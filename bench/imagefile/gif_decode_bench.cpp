// bench/imagefile/gif_decode_bench.cpp
//
// Decoding an animated GIF (480 x 360, 30 frames, put together here by ImageMagick from
// pixmaps, so that its colour tables and LZW data are a real encoder's) into the animation list
// through the program's GIF reader, side by side with ImageMagick reading the same file (`convert
// file.gif null:`). ImageMagick runs as a program, so a run that reads a 1 x 1 picture is timed
// too, to show the share of starting it. Prints milliseconds per decode and the ratio.
//
//   bash scripts/bench.sh bench_imagefile_gif_decode [--runs N]
#include "bench/imagefile/bench_tools.h"
#include "imagefile/formats/gif_reader.h"
#include "platform/imaging/kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace glimmora::bench;

int main(int argc, char** argv)
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    if (!Installed("convert")) {
        std::fprintf(stderr, "ImageMagick's convert is not installed\n");
        return 1;
    }
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("glimmora-gif-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string gif = (folder / "animation.gif").string();

    std::vector<std::string> make = { "convert", "-delay", "4" };
    for (int f = 0; f < 30; ++f) {
        std::string pixels;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x)
                pixels += { char(((x + 8 * f) / 12 * 20) & 0xFF), char((y / 12 * 30) & 0xFF),
                    char((x * y / 97 + f) & 0xFF) };
        const std::string frame = (folder / ("f" + std::to_string(f) + ".ppm")).string();
        std::ofstream(frame, std::ios::binary) << "P6\n480 360\n255\n" << pixels;
        make.push_back(frame);
    }
    make.insert(make.end(), { "-loop", "0", gif });
    if (!RunQuiet(make)) {
        std::fprintf(stderr, "convert could not write the animation\n");
        return 1;
    }

    Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        GifFile file;
        if (file.Open(gif.c_str(), kGifLoadAll, -1) < 1) {
            std::fprintf(stderr, "the GIF reader refused the animation\n");
            return 1;
        }
        HKITBITMAPLIST list = BuildGifAnimation(file, 0);
        if (!list) {
            std::fprintf(stderr, "no animation list\n");
            return 1;
        }
        KitDestroyBitmapList(list);
    }
    const double ours = Milliseconds(start) / runs;

    const std::string tiny = (folder / "tiny.gif").string();
    RunQuiet({ "convert", "-size", "1x1", "xc:white", tiny });
    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        RunQuiet({ "convert", gif, "null:" });
    const double theirs = Milliseconds(start) / runs;
    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        RunQuiet({ "convert", tiny, "null:" });
    const double startup = Milliseconds(start) / runs;

    std::printf("GIF decode, 480 x 360, 30 frames, %d runs\n", runs);
    std::printf("  program's GIF reader   %8.2f ms\n", ours);
    std::printf(
        "  ImageMagick convert    %8.2f ms (of which starting it %.2f ms)\n", theirs, startup);
    std::printf("  ratio (ImageMagick - start) / ours: %.2f\n", (theirs - startup) / ours);
    std::filesystem::remove_all(folder);
    return 0;
}
