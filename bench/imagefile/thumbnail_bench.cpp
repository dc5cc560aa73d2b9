// bench/imagefile/thumbnail_bench.cpp
//
// Thumbnails of 50 large JPEGs (6000 x 4000, made here into a temporary folder) at 160 pixels
// through the product's quick-thumbnail path (LoadImageFileEx in thumbnail mode with the
// wanted size, then ResizeBitmapToFit, then a small JPEG written), side by side with
// vipsthumbnail and ImageMagick's convert -thumbnail on the same files. Prints thumbnails per
// second for each and the ratios, and the peak memory of one thumbnail: every tool, ours
// included, runs it in a fresh child process whose ru_maxrss wait4 reports.
//
// --per-process: the way a file manager asks, a process per file. Each of 12 photos (--files)
// is thumbnailed by a child of its own (this program's --one), beside `djpeg -scale 1/8`
// decoding the same file, the decode limit of such a thumbnail; and the empty run of each
// (this program's --empty, `djpeg -version`), what starting the process costs. Rounds
// (--rounds, default 7) alternate the two; the median of the rounds is reported. Programs
// named with --program PATH ARG... (the desktop's thumbnailer: "glimmora-thumbnailer -s 160")
// are timed the same way, the photo and an output path appended, and their empty run
// without arguments; programs named with --start PATH (the file loader program) only by their
// empty run.
//
//   bash scripts/bench.sh bench_imagefile_thumbnails [--files N] [--keep]
//   bash scripts/bench.sh bench_imagefile_thumbnails --per-process [--files N] [--rounds R]
//       [--program build-bench/bin/glimmora-thumbnailer -s 160]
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

// Milliseconds of one child run to its end (wall time); ok tells whether it exited with 0.
double TimedRun(const std::vector<std::string>& args, bool* ok = nullptr)
{
    const auto start = Clock::now();
    const bool done = bench_photos::Wait(bench_photos::SpawnQuiet(args, {}));
    if (ok)
        *ok = done;
    return Seconds(start) * 1e3;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A way of making one file's thumbnail in a process: its command for a photo and an output,
// and its empty run.
struct PerProcessTool {
    std::string name;
    std::vector<std::string> command; // the photo and the output are appended
    std::vector<std::string> empty;
    bool djpeg = false; // takes its output before the photo
    std::vector<double> files, starts; // per round: milliseconds for all photos, one empty run
    int failed = 0; // thumbnails that were not made

    PerProcessTool(
        std::string n, std::vector<std::string> c, std::vector<std::string> e, bool d = false)
        : name(std::move(n))
        , command(std::move(c))
        , empty(std::move(e))
        , djpeg(d)
    {
    }
};

int PerProcess(const std::string& self, const std::vector<std::string>& photos,
    const std::filesystem::path& folder, int rounds,
    const std::vector<std::vector<std::string>>& programs, const std::vector<std::string>& starts)
{
    std::vector<PerProcessTool> tools;
    tools.emplace_back("glimmora --one (a process a file)",
        std::vector<std::string> { self, "--one" }, std::vector<std::string> { self, "--empty" });
    tools.emplace_back("djpeg -scale 1/8",
        std::vector<std::string> { "djpeg", "-scale", "1/8", "-outfile" },
        std::vector<std::string> { "djpeg", "-version" }, true);
    for (const std::vector<std::string>& program : programs) {
        std::string name = program[0];
        for (size_t i = 1; i < program.size(); ++i)
            name += " " + program[i];
        tools.emplace_back(name, program, std::vector<std::string> { program[0] });
    }
    for (const std::string& program : starts)
        tools.emplace_back(program + " (empty run only)", std::vector<std::string>(),
            std::vector<std::string> { program });
    // One untimed pass of each, so that every tool starts from the page cache.
    for (PerProcessTool& tool : tools)
        for (const std::string& photo : photos) {
            if (tool.command.empty())
                break;
            std::vector<std::string> args = tool.command;
            if (tool.djpeg)
                args.insert(args.end(), { "/dev/null", photo });
            else
                args.insert(args.end(), { photo, (folder / "warm.out").string() });
            TimedRun(args);
        }
    for (int round = 0; round < rounds; ++round) {
        for (PerProcessTool& tool : tools) {
            double all = 0;
            for (size_t i = 0; i < photos.size() && !tool.command.empty(); ++i) {
                std::vector<std::string> args = tool.command;
                if (tool.djpeg)
                    args.insert(args.end(), { "/dev/null", photos[i] });
                else
                    args.insert(args.end(), { photos[i], OutPath(folder / "ours", int(i)) });
                bool ok = false;
                all += TimedRun(args, &ok);
                tool.failed += ok ? 0 : 1;
            }
            tool.files.push_back(all);
            double start = 1e9;
            for (int i = 0; i < 5; ++i)
                start = std::min(start, TimedRun(tool.empty));
            tool.starts.push_back(start);
        }
    }
    const double djpegFiles = Median(tools[1].files), djpegStart = Median(tools[1].starts);
    std::printf("\n%zu photos of %ld x %ld, a process each, median of %d rounds\n", photos.size(),
        static_cast<long>(kWidth), static_cast<long>(kHeight), rounds);
    int width = 4;
    for (const PerProcessTool& tool : tools)
        width = std::max(width, int(tool.name.size()));
    std::printf(
        "%-*s %12s %10s %12s %10s\n", width, "tool", "ms, all", "/ djpeg", "empty ms", "/ djpeg");
    for (const PerProcessTool& tool : tools) {
        const double files = Median(tool.files), start = Median(tool.starts);
        if (tool.command.empty())
            std::printf("%-*s %12s %10s %12.2f %10.2f\n", width, tool.name.c_str(), "", "", start,
                start / djpegStart);
        else
            std::printf("%-*s %12.1f %10.2f %12.2f %10.2f%s\n", width, tool.name.c_str(), files,
                files / djpegFiles, start, start / djpegStart,
                tool.failed ? "  (some files failed)" : "");
    }
    return 0;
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
    // What starting this program costs: its libraries mapped, its constructors run.
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0)
        return 0;

    int files = 50;
    bool keep = false;
    bool perProcess = false;
    int rounds = 7;
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> starts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--per-process") == 0) {
            perProcess = true;
            if (files == 50)
                files = 12;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) {
            starts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            // The program and its arguments, up to the next option.
            programs.emplace_back();
            while (i + 1 < argc
                && (programs.back().empty() || std::strncmp(argv[i + 1], "--", 2) != 0))
                programs.back().push_back(argv[++i]);
        }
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
    if (perProcess) {
        const int rc = PerProcess(self, paths, folder, rounds, programs, starts);
        if (!keep)
            std::filesystem::remove_all(folder);
        return rc;
    }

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
