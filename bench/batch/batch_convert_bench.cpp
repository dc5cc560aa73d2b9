// bench/batch/batch_convert_bench.cpp
//
// A conversion scenario (General, Create thumbnail at 1920 pixels, Save format as JPEG) run
// by the batch processor over N photos of 6000 x 4000 with one worker per core (items in
// parallel, log and output order kept), side by side with vips thumbnail run over the same
// files by a parallel loop on every core (xargs -P) and ImageMagick's mogrify. Prints photos
// per second for each and our ratio to it.
//
//   GLIMMORA_BENCH_PHOTOS=200 bash scripts/bench.sh bench_batch_convert [--keep]
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "platform/imaging/kit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr int kSide = 1920;

using Clock = std::chrono::steady_clock;

// Smooth colour fields with a little grain, different per seed: photo-like JPEG sizes.
int MakePhoto(const std::string& path, int seed)
{
    KitBitmap picture = {};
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
    KitFreeBitmap(&picture);
    return rc == KIT_SUCCESS ? 0 : 1;
}

bool Run(const std::vector<std::string>& args, const char* stdinPath = nullptr)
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
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Ours(const std::vector<std::string>& photos, const std::string& out, int workers)
{
    CScenario scenario;
    IScenarioFunction* f = nullptr;
    CreateScenarioFunction(&f, kFuncGeneral);
    scenario.AddToEveryImage(f);
    CreateScenarioFunction(&f, kFuncThumbnail);
    auto* thumb = static_cast<CThumbnailFunction*>(f);
    thumb->params.width = thumb->params.height = kSide;
    thumb->params.borderKind = 0;
    scenario.AddToEveryImage(f);
    CreateScenarioFunction(&f, kFuncSaveFormat);
    scenario.AddToEveryImage(f);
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
    const auto start = Clock::now();
    processor.Start(&items, &scenario);
    processor.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    DWORD processed = 0, errors = 0;
    processor.GetResults(&processed, &errors, nullptr, nullptr);
    if (errors)
        std::printf("  (%lu errors in our run)\n", static_cast<unsigned long>(errors));
    DeleteBatchItems(&items);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return MakePhoto(argv[2], std::atoi(argv[3]));
    bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    int photos = 200;
    if (const char* env = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        photos = std::max(1, std::atoi(env));
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    char pattern[] = "/tmp/glimmora-convert-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    for (const char* sub : { "in", "ours", "vips", "magick" })
        std::filesystem::create_directories(folder / sub);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("Making %d JPEGs of %ld x %ld in %s on %d cores ...\n", photos,
        static_cast<long>(kWidth), static_cast<long>(kHeight), folder.c_str(), cores);
    std::vector<std::string> paths;
    std::string list;
    for (int i = 0; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo%03d.jpg", i);
        paths.push_back((folder / "in").string() + name);
        list += paths.back() + "\n";
    }
    // Ten different scenes, copied to make up the count.
    for (int i = 0; i < std::min(photos, 10); ++i)
        if (!Run({ self, "--make", paths[i], std::to_string(i) }))
            return 1;
    for (int i = 10; i < photos; ++i)
        std::filesystem::copy_file(paths[i % 10], paths[i]);
    const std::string listPath = (folder / "list.txt").string();
    if (FILE* out = std::fopen(listPath.c_str(), "w")) {
        std::fputs(list.c_str(), out);
        std::fclose(out);
    }

    struct Row {
        const char* name;
        double seconds;
    };
    std::vector<Row> rows;
    rows.push_back(
        { "glimmora batch, one worker per core", Ours(paths, (folder / "ours").string(), cores) });
    rows.push_back({ "glimmora batch, one worker", 0 });
    rows.back().seconds = Ours(paths, (folder / "ours").string(), 1);

    auto start = Clock::now();
    const std::string side = std::to_string(kSide);
    const bool vipsOk = Run({ "xargs", "-P", std::to_string(cores), "-n", "1", "vipsthumbnail",
                                "-s", side, "-o", (folder / "vips").string() + "/%s.jpg" },
        listPath.c_str());
    rows.push_back({ "vipsthumbnail, xargs -P cores",
        std::chrono::duration<double>(Clock::now() - start).count() });
    std::vector<std::string> mogrify
        = { "mogrify", "-path", (folder / "magick").string(), "-resize", side + "x" + side };
    mogrify.insert(mogrify.end(), paths.begin(), paths.end());
    start = Clock::now();
    const bool magickOk = Run(mogrify);
    rows.push_back({ "mogrify -resize (its own threads)",
        std::chrono::duration<double>(Clock::now() - start).count() });

    std::printf("\n%-40s %10s %14s %12s\n", "tool", "seconds", "photos/second", "ours / it");
    const double ours = photos / rows[0].seconds;
    for (const Row& row : rows) {
        const double rate = photos / row.seconds;
        std::printf("%-40s %10.2f %14.2f %12.2f\n", row.name, row.seconds, rate, ours / rate);
    }
    if (!vipsOk || !magickOk)
        std::printf("(a tool failed: vips %d, mogrify %d)\n", vipsOk, magickOk);
    if (!keep)
        std::filesystem::remove_all(folder);
    return 0;
}
