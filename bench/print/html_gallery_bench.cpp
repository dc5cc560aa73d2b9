// bench/print/html_gallery_bench.cpp
//
// The HTML gallery (table kind) of a folder of N photos (default 500, JPEGs of 2000 x 1500 made
// here on every core) made by the gallery's batch step as a batch run calls it: its thumbnails
// of 100 x 100 (no border, so the pictures match), the copied images and the pages. Beside it
// vipsthumbnail makes the same thumbnails in a parallel loop on all cores (one process per
// file, as many at a time as the process may use cores, each with VIPS_CONCURRENCY=1). Each side
// runs in child processes; the wall time and the peak resident memory of each are printed with
// their ratio. The gallery's peak is its one process; vipsthumbnail's is its largest process and,
// as an upper bound for the loop, that times the number running at once.
//
//   bash scripts/bench.sh bench_print_html_gallery [photos=500] [width=2000] [height=1500]
//   GLIMMORA_BENCH_KEEP=1 keeps the photos, the gallery and the thumbnails to look at.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "print/html/html_generator_function.h"

#include "bench/imagefile/bench_photos.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kThumb = 100;

struct Measure {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The gallery takes its source folder from the document the run was started on.
class FolderDoc : public CCorvaDoc {
public:
    explicit FolderDoc(const std::string& folder)
        : m_folder(folder.c_str())
    {
    }
    void GetSourcePath(CString& out) override { out = m_folder; }

private:
    CString m_folder;
};

// The step as the batch processor runs a step that takes all items at once: prepared, given
// every item with the processor's progress callback, then ended.
int GalleryOurs(
    const std::string& source, const std::vector<std::string>& photos, const std::string& output)
{
    RegisterHtmlGeneratorFunction();
    ComPtr<IScenarioFunction> step;
    if (FAILED(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator)))
        return 2;
    auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
    HtmlGeneratorSettings& s = function->GetGenerator()->Settings;
    s.Kind = 1;
    s.OutputBase = output.c_str();
    s.LaunchBrowser = false;
    ResizeParams& thumb = function->GetThumbnailFunction()->params;
    thumb.width = thumb.height = kThumb;
    thumb.borderKind = 0;
    auto document = ComPtr<FolderDoc>::Adopt(new FolderDoc(source));
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    bag->PutPointer(kBagDocument, document.Get());
    CPtrArray items;
    for (const auto& path : photos)
        items.Add(new CBatchItem(path.c_str()));
    CBatchProcessor processor;
    ProgressContext context;
    context.processor = &processor;
    CStringArray created;
    CString message;
    int outcome = 0;
    function->Prepare(bag.Get(), nullptr);
    const HRESULT hr = function->ProcessAll(&items, bag.Get(), &created,
        CBatchProcessor::ProgressCallbackProc, &context, &message, &outcome);
    function->EndRun(bag.Get());
    DeleteBatchItems(&items);
    return SUCCEEDED(hr) && outcome == 0 ? 0 : 3;
}

// Files below folder whose names match the shell pattern.
int CountFiles(const std::string& folder, const std::string& pattern)
{
    int count = 0;
    const std::string command = "find '" + folder + "' -type f -name '" + pattern + "'";
    if (FILE* list = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, list))
            ++count;
        pclose(list);
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const LONG width = argc > 2 ? std::atol(argv[2]) : 2000;
    const LONG height = argc > 3 ? std::atol(argv[3]) : 1500;
    // The cores this process may run on (as nproc counts them under taskset).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
        ? std::max(1, CPU_COUNT(&allowed))
        : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    char pattern[] = "/tmp/glimmora-html-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    const std::string source = dir + "/photos";
    setenv("GLIMMORA_HOME", (dir + "/home").c_str(), 1);
    mkdir((dir + "/home").c_str(), 0700);
    mkdir(source.c_str(), 0755);
    mkdir((dir + "/vips").c_str(), 0755);

    const auto name = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "photo%04d.jpg", i);
        return std::string(text);
    };
    const auto made = std::chrono::steady_clock::now();
    if (!bench_photos::MakeFolder(source, count, width, height, name)) {
        std::fprintf(stderr, "could not make the photos in %s\n", source.c_str());
        return 1;
    }
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i)
        photos.push_back(source + "/" + name(i));
    std::printf("%d photos of %ldx%ld (JPEG) made in %.1f s in %s; %d cores\n", count,
        static_cast<long>(width), static_cast<long>(height), Seconds(made), dir.c_str(), cores);
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average before: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    // vipsthumbnail first: the peak of this process's children is then the loop's alone.
    std::vector<std::vector<std::string>> commands;
    const std::string size = std::to_string(kThumb) + "x" + std::to_string(kThumb);
    for (const auto& photo : photos)
        commands.push_back(
            { "vipsthumbnail", photo, "-s", size, "-o", dir + "/vips/%s_tm.jpg[Q=75]" });
    Measure theirs;
    const auto vipsStart = std::chrono::steady_clock::now();
    const int vipsOk = bench_photos::ParallelLoop(commands, cores, { "VIPS_CONCURRENCY=1" });
    theirs.seconds = Seconds(vipsStart);
    rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    theirs.peakKb = children.ru_maxrss;
    theirs.status = vipsOk == count ? 0 : 1;

    const std::string output = dir + "/gallery";
    Measure ours;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(GalleryOurs(source, photos, output));
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    ours.seconds = Seconds(start);
    ours.peakKb = usage.ru_maxrss;
    ours.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (getloadavg(load, 3) == 3)
        std::printf("load average after:  %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    const int ourThumbs = CountFiles(output, "*_tm.*");
    const int pages = CountFiles(output, "*.htm");
    std::printf("gallery:       %.2f s, peak %.1f MB, exit %d (%d thumbnails, %d pages, the "
                "images copied; one process)\n",
        ours.seconds, ours.peakKb / 1024.0, ours.status, ourThumbs, pages);
    std::printf("vipsthumbnail: %.2f s, peak %.1f MB a process (at most %.1f MB with %d at once), "
                "%d of %d made\n",
        theirs.seconds, theirs.peakKb / 1024.0, theirs.peakKb * cores / 1024.0, cores, vipsOk,
        count);
    if (theirs.seconds > 0 && theirs.peakKb > 0)
        std::printf("time gallery/vips: %.2f; peak memory gallery/vips: %.2f a process, %.2f "
                    "against all %d at once\n",
            ours.seconds / theirs.seconds, static_cast<double>(ours.peakKb) / theirs.peakKb,
            static_cast<double>(ours.peakKb) / (theirs.peakKb * static_cast<double>(cores)), cores);
    if (!std::getenv("GLIMMORA_BENCH_KEEP"))
        bench_photos::Wait(bench_photos::SpawnQuiet({ "rm", "-rf", dir }));
    return ours.status == 0 && theirs.status == 0 && ourThumbs == count ? 0 : 1;
}
