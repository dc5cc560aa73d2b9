// bench/imagefile/jpeg_transform_bench.cpp
//
// Lossless rotation of one large JPEG (4000 x 3000, 4:2:0, made here in a temporary folder)
// through kdxJpegTransform, side by side with libjpeg-turbo's jpegtran -rotate 90 -trim on
// the same file. jpegtran runs as a program, so its times include starting a process; a run
// of `true` is timed too, to show that share. Prints milliseconds per rotation for each.
//
//   bash scripts/bench.sh bench_imagefile_jpeg_transform [--runs N]
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_jpeg_transform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds a synthetic photo, then times three loops in turn: the in-process transform, jpegtran and
// an empty process. The first two read the same source and overwrite the same target, so the photo
// must exist before either starts. Child programs are run one at a time and waited for, which
// makes each loop's wall time divided by the run count a cost per rotation.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Taking the arguments by value gives writable strings that outlive the call, as the pointer array
// needs. A program that cannot be started, exits nonzero or dies from a signal gives false.
bool Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawnp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakePhoto(const std::string& path)
{
    KitScopedBitmap bitmap;
    if (KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 4000, 3000, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    unsigned noise = 7u;
    for (LONG y = 0; y < bitmap.Height; ++y) {
        // Rows are stepped by BytesPerLine, since a row may be padded beyond its 12000 pixel
        // bytes.
        BYTE* row = bitmap.Data + size_t(y) * size_t(bitmap.BytesPerLine);
        for (LONG x = 0; x < bitmap.Width * 3; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // A diagonal ramp plus noise of 0 to 7 from the top three bits: column 100, row 60
            // gives 160 / 16 = 10, so bytes of 10 to 17. The cast wraps past 255. The fixed seed
            // repeats the same picture every run.
            row[x] = BYTE((x / 3 + y) / 16 + (noise >> 29));
        }
    }
    const bool ok
        = KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF_411, 24, 0, 0, nullptr) == KIT_SUCCESS;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("glimmora-jpegtran-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "photo.jpg").string();
    const std::string target = (folder / "turned.jpg").string();
    if (!MakePhoto(source)) {
        std::fprintf(stderr, "could not make the test photo\n");
        return 1;
    }

    Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i)
        if (kdxJpegTransform(
                nullptr, KDX_JPEG_ROTATE_90, 2, FALSE, TRUE, source.c_str(), target.c_str())
            != 0) {
            std::fprintf(stderr, "kdxJpegTransform failed\n");
            return 1;
        }
    const double ours = Milliseconds(start) / runs;

    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        if (!Spawn({ "jpegtran", "-copy", "all", "-rotate", "90", "-trim", "-outfile", target,
                source })) {
            std::fprintf(stderr, "jpegtran failed (libjpeg-turbo-progs)\n");
            return 1;
        }
    const double theirs = Milliseconds(start) / runs;

    start = Clock::now();
    for (int i = 0; i < runs; ++i)
        Spawn({ "true" });
    const double startup = Milliseconds(start) / runs;

    std::printf("lossless rotate 90, 4000 x 3000, %d runs\n", runs);
    std::printf("  kdxJpegTransform     %8.2f ms\n", ours);
    std::printf(
        "  jpegtran             %8.2f ms (of which starting a process %.2f ms)\n", theirs, startup);
    // With 50 ms for jpegtran, 2 ms for starting and 40 ms here, this prints 1.20; above 1 means
    // kdxJpegTransform is faster.
    std::printf("  ratio (jpegtran - start) / ours: %.2f\n", (theirs - startup) / ours);
    std::filesystem::remove_all(folder);
    return 0;
}
