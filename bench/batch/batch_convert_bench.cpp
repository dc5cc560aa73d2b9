// bench/batch/batch_convert_bench.cpp
//
// The web-photo scenario (General, Resize to 1600 pixels wide, Frame, Sharpen, Construct
// output filename with a prefix, Save format as PNG into a folder) run by the batch processor
// over N photos of 6000 x 4000, with one worker per core and with one worker, side by side
// with the same work done by vips (thumbnail, embed for the frame, sharpen, one photo a
// pipeline) in a parallel loop on every core (xargs -P) and by ImageMagick's mogrify with its
// threads. Each run is a child process of its own, so its peak resident memory is its own;
// prints seconds, photos per second, our ratio to each and the peak memory of the largest
// process of each run.
//
//   GLIMMORA_BENCH_PHOTOS=200 bash scripts/bench.sh bench_batch_convert [--keep]
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/image_function.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr int kOutputWidth = 1600;

using Clock = std::chrono::steady_clock;

// Smooth colour fields with a little grain, different per seed: photo-like JPEG sizes.
int MakePhoto(const std::string& path, int seed)
{
    KitScopedBitmap picture;
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return 1;
    std::vector<BYTE> row(static_cast<size_t>(kWidth) * 3);
    unsigned noise = 977u * static_cast<unsigned>(seed + 1);
    for (LONG y = 0; y < kHeight; ++y) {
        for (LONG x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 29) - 4;
            const double u = x / 700.0 + seed, v = y / 450.0;
            BYTE* p = &row[static_cast<size_t>(x) * 3];
            p[0] = static_cast<BYTE>(std::clamp(100 + int(60 * std::sin(v - u)) + grain, 0, 255));
            p[1] = static_cast<BYTE>(std::clamp(120 + int(70 * std::cos(u + v)) + grain, 0, 255));
            p[2] = static_cast<BYTE>(std::clamp(130 + int(90 * std::sin(u)) + grain, 0, 255));
        }
        KitPutBitmapRow(&picture, row.data(), y, row.size());
    }
    const int rc = KitSaveFile(path.c_str(), &picture, KIT_FMT_JFIF, 24, 0, 0, nullptr);
    return rc == KIT_SUCCESS ? 0 : 1;
}

struct Outcome {
    bool ok = false;
    double seconds = 0;
    long peakKb = 0; // the largest resident set of the process and the children it waited for
};

Outcome Run(const std::vector<std::string>& args, const char* stdinPath = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinPath)
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Outcome outcome;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    int status = 0;
    rusage usage {};
    outcome.ok
        = wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.peakKb = usage.ru_maxrss;
    return outcome;
}

template <class T> T* MakeStep(CScenario& scenario, DWORD id)
{
    IScenarioFunction* f = nullptr;
    if (FAILED(CreateScenarioFunction(&f, id)))
        return nullptr;
    scenario.AddToEveryImage(f);
    return static_cast<T*>(f);
}

bool SetNumber(IImageFunction* f, WORD id, DWORD value)
{
    PropertyValue v;
    v.SetScalar(PVK_UINT32, value);
    return f->SetParameter(id, v);
}

bool SetFlag(IImageFunction* f, WORD id, bool value)
{
    PropertyValue v;
    v.SetScalar(PVK_BOOL, value ? 1 : 0);
    return f->SetParameter(id, v);
}

// The child's side: the scenario over the listed photos into out; the exit code says whether
// every photo was written.
int Ours(const std::string& listPath, const std::string& out, int workers)
{
    std::vector<std::string> photos;
    if (FILE* list = std::fopen(listPath.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, list)) {
            line[std::strcspn(line, "\n")] = 0;
            photos.push_back(line);
        }
        std::fclose(list);
    }
    CScenario scenario;
    MakeStep<IScenarioFunction>(scenario, kFuncGeneral);
    auto* resize = MakeStep<CImageFunctionStep>(scenario, 1400);
    if (!resize || !resize->GetImageFunction())
        return 2;
    IImageFunction* f = resize->GetImageFunction();
    if (!SetNumber(f, PID_RESIZE_WIDTH, kOutputWidth) || !SetNumber(f, PID_RESIZE_ASPECT, 1)
        || !SetFlag(f, PID_RESIZE_PERCENT, false))
        return 2;
    MakeStep<IScenarioFunction>(scenario, 1610); // Frame, as it comes
    MakeStep<IScenarioFunction>(scenario, 840); // Sharpen, as it comes
    auto* name = MakeStep<COutputNameFunction>(scenario, kFuncOutputName);
    name->rule.prefix = "web_";
    auto* format = MakeStep<CSaveFormatFunction>(scenario, kFuncSaveFormat);
    InitStepSaveOptions(format->saveOptions, KIT_FMT_PNG);
    format->extension = "png";
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, out.c_str());
    bag->PutDword(kBagOverwriteFile, 1);
    CPtrArray items;
    for (const std::string& path : photos)
        items.Add(new CBatchItem(path.c_str()));
    CBatchProcessor processor;
    processor.SetLogToFile(TRUE, (out + "/run.log").c_str());
    processor.SetParamBag(bag);
    processor.SetWorkerCount(workers);
    processor.Start(&items, &scenario);
    processor.Wait();
    DWORD processed = 0, errors = 0;
    processor.GetResults(&processed, &errors, nullptr, nullptr);
    DeleteBatchItems(&items);
    if (errors || processed != photos.size())
        std::fprintf(stderr, "%lu processed, %lu errors: see %s/run.log\n",
            static_cast<unsigned long>(processed), static_cast<unsigned long>(errors), out.c_str());
    return errors || processed != photos.size() ? 1 : 0;
}

// The frame our run added on each side, read from its first output (the others match it).
long FrameWidth(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".png")
            continue;
        KitFileInfo info {};
        if (KitFileInformation(entry.path().c_str(), &info, nullptr) == KIT_SUCCESS)
            return std::max(0L, static_cast<long>(info.Width - kOutputWidth) / 2);
    }
    return 0;
}

size_t CountFiles(const std::string& folder, const char* extension)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().extension() == extension;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return MakePhoto(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--ours") == 0)
        return Ours(argv[2], argv[3], std::atoi(argv[4]));
    bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    int photos = 200;
    if (const char* env = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        photos = std::max(1, std::atoi(env));
    // The cores this process may run on (taskset narrows them), else every core.
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
        ? std::max(1, CPU_COUNT(&allowed))
        : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    char pattern[] = "/tmp/glimmora-convert-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    for (const char* sub : { "in", "ours", "ours1", "vips", "magick" })
        std::filesystem::create_directories(folder / sub);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("Making %d JPEGs of %ld x %ld in %s on %d cores ...\n", photos,
        static_cast<long>(kWidth), static_cast<long>(kHeight), folder.c_str(), cores);
    std::vector<std::string> paths;
    std::string list, pairs;
    for (int i = 0; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d", i);
        paths.push_back((folder / "in").string() + "/" + name + ".jpg");
        list += paths.back() + "\n";
        pairs += paths.back() + "\n" + (folder / "vips").string() + "/web_" + name + "\n";
    }
    // Ten different scenes, copied to make up the count.
    for (int i = 0; i < std::min(photos, 10); ++i)
        if (!Run({ self, "--make", paths[i], std::to_string(i) }).ok)
            return 1;
    for (int i = 10; i < photos; ++i)
        std::filesystem::copy_file(paths[i % 10], paths[i]);
    const std::string listPath = (folder / "list.txt").string();
    const std::string pairsPath = (folder / "pairs.txt").string();
    for (const auto& [path, text] :
        { std::pair { listPath, list }, std::pair { pairsPath, pairs } })
        if (FILE* out = std::fopen(path.c_str(), "w")) {
            std::fputs(text.c_str(), out);
            std::fclose(out);
        }

    struct Row {
        const char* name;
        Outcome outcome;
        size_t written;
    };
    std::vector<Row> rows;
    const std::string ours = (folder / "ours").string(), ours1 = (folder / "ours1").string();
    rows.push_back({ "glimmora batch, one worker per core",
        Run({ self, "--ours", listPath, ours, std::to_string(cores) }), 0 });
    rows.back().written = CountFiles(ours, ".png");
    rows.push_back(
        { "glimmora batch, one worker", Run({ self, "--ours", listPath, ours1, "1" }), 0 });
    rows.back().written = CountFiles(ours1, ".png");

    // The others add the frame our run added, in grey, and sharpen after it, as ours does.
    const std::string frame = std::to_string(FrameWidth(ours));
    const long framedHeight
        = std::lround(double(kHeight) * kOutputWidth / kWidth) + 2 * FrameWidth(ours);
    const std::string framedWidth = std::to_string(kOutputWidth + 2 * FrameWidth(ours));
    const std::string pipeline = "vips thumbnail \"$1\" \"$2.a.v\" " + std::to_string(kOutputWidth)
        + " && vips embed \"$2.a.v\" \"$2.b.v\" " + frame + " " + frame + " " + framedWidth + " "
        + std::to_string(framedHeight)
        + " --extend background --background '128 128 128'"
          " && vips sharpen \"$2.b.v\" \"$2.png\" && rm \"$2.a.v\" \"$2.b.v\"";
    rows.push_back({ "vips pipelines, xargs -P cores",
        Run({ "xargs", "-P", std::to_string(cores), "-n", "2", "sh", "-c", pipeline, "sh" },
            pairsPath.c_str()),
        0 });
    rows.back().written = CountFiles((folder / "vips").string(), ".png");
    std::vector<std::string> mogrify = { "mogrify", "-path", (folder / "magick").string(),
        "-format", "png", "-resize", std::to_string(kOutputWidth) + "x", "-bordercolor", "gray50",
        "-border", frame, "-sharpen", "0x1" };
    mogrify.insert(mogrify.end(), paths.begin(), paths.end());
    rows.push_back({ "mogrify (its own threads)", Run(mogrify), 0 });
    rows.back().written = CountFiles((folder / "magick").string(), ".png");

    std::printf("\nframe %s pixels a side; %d photos\n", frame.c_str(), photos);
    std::printf("%-38s %9s %14s %10s %12s %8s\n", "tool", "seconds", "photos/second", "ours / it",
        "peak MB", "written");
    const double oursRate = photos / rows[0].outcome.seconds;
    for (const Row& row : rows) {
        const double rate = photos / row.outcome.seconds;
        std::printf("%-38s %9.2f %14.2f %10.2f %12.1f %8zu%s\n", row.name, row.outcome.seconds,
            rate, oursRate / rate, row.outcome.peakKb / 1024.0, row.written,
            row.outcome.ok ? "" : "  (failed)");
    }
    if (!keep)
        std::filesystem::remove_all(folder);
    return 0;
}
