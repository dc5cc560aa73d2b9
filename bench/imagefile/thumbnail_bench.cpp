// bench/imagefile/thumbnail_bench.cpp
//
// Thumbnails of 50 large JPEGs (6000 x 4000, made here into a temporary folder) at 160 pixels
// through the product's quick-thumbnail path (LoadImageFileEx in thumbnail mode with the
// wanted size, then ResizeBitmapToFit, then a small JPEG written), side by side with
// vipsthumbnail and ImageMagick's convert -thumbnail on the same files. Prints thumbnails per
// second for each and the ratios, and the peak memory of one thumbnail: every tool, ours
// included, runs it in a fresh child process whose ru_maxrss wait4 reports.
//
//   bash scripts/bench.sh bench_imagefile_thumbnails [--files N] [--keep]
#include "bench/imagefile/bench_photos.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagefile/resize_and_border.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr LONG kThumb = 160;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The product's quick-thumbnail path for one file; true when a thumbnail was written.
bool OurThumbnail(const std::string& path, const std::string& out)
{
    CImageFileInfo info;
    const SIZE wanted = { kThumb, kThumb };
    const KitBitmapPtr bitmap = LoadImageFileEx(
        path.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE, &wanted);
    if (!bitmap)
        return false;
    ResizeParams params;
    params.width = params.height = kThumb;
    ResizeBitmapToFit(bitmap.Get(), params);
    return KitSaveFile(out.c_str(), bitmap.Get(), KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr)
        == KIT_SUCCESS
        && bitmap->Width == kThumb;
}

std::string PhotoPath(const std::string& folder, int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/photo%02d.jpg", i);
    return folder + name;
}

std::string OutPath(const std::filesystem::path& folder, int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/t%02d.jpg", i);
    return folder.string() + name;
}

int MakeFiles(const std::string& folder, int files)
{
    KitScopedBitmap picture;
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return 1;
    for (int i = 0; i < files; ++i) {
        if (i % 10 == 0)
            bench_photos::Paint(&picture, i); // a new scene every ten files
        if (KitSaveFile(PhotoPath(folder, i).c_str(), &picture, KIT_FMT_JFIF, 24, 0,
                KIT_SAVE_OVERWRITE, nullptr)
            != KIT_SUCCESS)
            return 1;
    }
    return 0;
}

struct ChildResult {
    bool ok = false;
    long maxRssKb = 0;
};

// Runs argv as a child (no shell) with extra environment entries; waits with wait4.
ChildResult Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
{
    ChildResult result;
    const pid_t pid = bench_photos::SpawnQuiet(args, extraEnv);
    if (pid < 0)
        return result;
    int status = 0;
    rusage usage = {};
    if (wait4(pid, &status, 0, &usage) == pid) {
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        result.maxRssKb = usage.ru_maxrss;
    }
    return result;
}

struct Tool {
    const char* name;
    double seconds = 0;
    int done = 0;
    long peakKb = 0;
};

void Report(const std::vector<Tool>& tools, int files)
{
    std::printf("\n%-34s %12s %14s %12s %16s\n", "tool", "seconds", "thumbs/second", "ours / it",
        "peak RSS of one");
    const double ours = tools[0].done / tools[0].seconds;
    for (const Tool& t : tools) {
        const double rate = t.done / t.seconds;
        std::printf("%-34s %12.2f %14.2f %12.2f %13.1f MB%s\n", t.name, t.seconds, rate,
            ours / rate, t.peakKb / 1024.0, t.done == files ? "" : "  (some files failed)");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Child modes: one thumbnail (for the peak memory), and making the files, so that this
    // process never holds a large picture (a spawned child starts out counting its parent's
    // peak until it execs).
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return OurThumbnail(argv[2], argv[3]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return MakeFiles(argv[2], std::atoi(argv[3]));

    int files = 50;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
    }

    char pattern[] = "/tmp/glimmora-thumbs-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "ours");
    std::filesystem::create_directories(folder / "vips");
    std::filesystem::create_directories(folder / "vips1");
    std::filesystem::create_directories(folder / "magick");

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("Making %d JPEGs of %ld x %ld in %s ...\n", files, static_cast<long>(kWidth),
        static_cast<long>(kHeight), folder.c_str());
    if (!Run({ self, "--make", folder.string(), std::to_string(files) }).ok) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    std::vector<std::string> paths;
    uintmax_t bytes = 0;
    for (int i = 0; i < files; ++i) {
        paths.push_back(PhotoPath(folder.string(), i));
        bytes += std::filesystem::file_size(paths.back());
    }
    std::printf("average file size %.1f MB\n", bytes / 1048576.0 / files);
    const std::string size = std::to_string(kThumb);

    std::vector<Tool> tools(5);
    tools[0].name = "glimmora quick thumbnail (1 thread)";
    tools[1].name = "vipsthumbnail (default threads)";
    tools[2].name = "vipsthumbnail (VIPS_CONCURRENCY=1)";
    tools[3].name = "convert -thumbnail (default)";
    tools[4].name = "convert -thumbnail (1 thread)";

    // Peak memory of one thumbnail, each in a fresh process, measured while this process is
    // still small.
    const std::string first = paths[0];
    tools[0].peakKb
        = Run({ self, "--one", first, (folder / "ours" / "one.jpg").string() }).maxRssKb;
    tools[1].peakKb = Run(
        { "vipsthumbnail", first, "-s", size, "-o", (folder / "vips" / "one_%s.jpg").string() })
                          .maxRssKb;
    tools[2].peakKb = Run(
        { "vipsthumbnail", first, "-s", size, "-o", (folder / "vips1" / "one_%s.jpg").string() },
        { "VIPS_CONCURRENCY=1" })
                          .maxRssKb;
    tools[3].peakKb = Run({ "convert", first, "-thumbnail", size + "x" + size,
                              (folder / "magick" / "one.jpg").string() })
                          .maxRssKb;
    tools[4].peakKb = Run({ "convert", first, "-thumbnail", size + "x" + size,
                              (folder / "magick" / "one1.jpg").string() },
        { "MAGICK_THREAD_LIMIT=1" })
                          .maxRssKb;

    rusage self_usage = {};
    getrusage(RUSAGE_SELF, &self_usage);
    std::printf(
        "peak RSS of this process before the children: %.1f MB\n", self_usage.ru_maxrss / 1024.0);

    // Throughput: ours in this process, one vipsthumbnail run over all files, one convert per
    // file (it writes one output per run).
    auto start = Clock::now();
    for (int i = 0; i < files; ++i)
        tools[0].done += OurThumbnail(paths[i], OutPath(folder / "ours", i));
    tools[0].seconds = Seconds(start);

    for (int variant = 1; variant <= 2; ++variant) {
        std::vector<std::string> args = { "vipsthumbnail" };
        args.insert(args.end(), paths.begin(), paths.end());
        const std::string out = (folder / (variant == 1 ? "vips" : "vips1") / "%s.jpg").string();
        args.insert(args.end(), { "-s", size, "-o", out });
        std::vector<std::string> env;
        if (variant == 2)
            env.push_back("VIPS_CONCURRENCY=1");
        start = Clock::now();
        tools[variant].done = Run(args, env).ok ? files : 0;
        tools[variant].seconds = Seconds(start);
    }
    for (int variant = 3; variant <= 4; ++variant) {
        std::vector<std::string> env;
        if (variant == 4)
            env.push_back("MAGICK_THREAD_LIMIT=1");
        start = Clock::now();
        for (int i = 0; i < files; ++i) {
            const std::string out = OutPath(folder / "magick", i);
            tools[variant].done
                += Run({ "convert", paths[i], "-thumbnail", size + "x" + size, out }, env).ok;
        }
        tools[variant].seconds = Seconds(start);
    }

    Report(tools, files);
    if (!keep)
        std::filesystem::remove_all(folder);
    else
        std::printf("kept %s\n", folder.c_str());
    return 0;
}
