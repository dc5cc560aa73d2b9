// bench/slideshow/exporter/show_export_bench.cpp
//
// A show package of 500 photos (about 1.5 GB) packed in one pass by the export run, beside
// copying the same files with cp. Both sides end with sync, so each is timed until its bytes
// are on the disk, and each runs in a child process of its own: the wall time and the peak
// resident memory (ru_maxrss from wait4) of each are printed with their ratio. The package
// is then opened and its slides counted, so a fast but wrong pack does not pass unnoticed.
//
// The photos are JPEG files made by ImageMagick's convert: eight pictures of the size asked
// for, each written out again under every name with a comment segment of its own, so that
// no two files are the same.
//
//   bash scripts/bench.sh bench_slideshow_export [--photos=500] [--photo-kb=3000] [--rounds=1]
//       [--keep]
#include "slideshow/exporter/slideshow_export.h"

#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/param_bag.h"
#include "slideshow/export/show_package_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long peakKb = 0;
    int status = -1;
};

Measure Wait(pid_t pid, std::chrono::steady_clock::time_point start)
{
    Measure m;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = usage.ru_maxrss;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

int RunTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The photo under every name: the picture's bytes with a comment segment naming the index
// right after the start-of-image marker.
bool WritePhotos(const std::vector<std::vector<char>>& bases, const std::vector<std::string>& names)
{
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<char>& base = bases[i % bases.size()];
        const std::string comment = "photo " + std::to_string(i);
        const size_t length = comment.size() + 2;
        std::ofstream out(names[i], std::ios::binary);
        out.write(base.data(), 2);
        const char head[4]
            = { '\xFF', '\xFE', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF) };
        out.write(head, 4);
        out.write(comment.data(), static_cast<std::streamsize>(comment.size()));
        out.write(base.data() + 2, static_cast<std::streamsize>(base.size() - 2));
        if (!out)
            return false;
    }
    return true;
}

// The child's work: one export run in storage mode 1 (everything inside the package), then
// sync. The exit code says what failed.
int Pack(const std::vector<std::string>& photos, const std::string& package)
{
    CPtrArray items;
    for (const std::string& path : photos) {
        auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        record->m_path = path.c_str();
        auto* item = new CBatchItem(path.c_str());
        item->SetItem(record.Get());
        items.Add(item);
    }
    CShowExportOptions options;
    options.outputPath = package.c_str();
    options.storageMode = kStoreInPackage;
    options.createExe = FALSE;
    options.includeThumbnails = FALSE;
    CSlideShowProfile profile;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CString errorText;
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = BuildSlideShowPackage(
        &items, &options, &profile, bag.Get(), nullptr, nullptr, &errorText, &result);
    const auto written = std::chrono::steady_clock::now();
    DeleteBatchItems(&items);
    if (FAILED(hr) || result != kShowExportDone) {
        std::fprintf(stderr, "export: %08x %d %s\n", static_cast<unsigned>(hr), result,
            static_cast<LPCTSTR>(errorText));
        return 2;
    }
    sync();
    const auto synced = std::chrono::steady_clock::now();
    std::printf("  (export %.2f s, then sync %.2f s)\n",
        std::chrono::duration<double>(written - start).count(),
        std::chrono::duration<double>(synced - written).count());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 500;
    long photoKb = 3000;
    bool keep = false;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--photos=", 9) == 0)
            count = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--photo-kb=", 11) == 0)
            photoKb = std::atol(argv[i] + 11);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
    }
    if (count < 1 || photoKb < 16 || rounds < 1) {
        std::fprintf(
            stderr, "usage: %s [--photos=N] [--photo-kb=K] [--rounds=R] [--keep]\n", argv[0]);
        return 1;
    }
    // Not /tmp: it may be held in memory, and the run writes three times the photos' size.
    char pattern[] = "/var/tmp/glimmora-export-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    setenv("GLIMMORA_HOME", (dir + "/home").c_str(), 1);
    std::filesystem::create_directories(dir + "/home");
    std::filesystem::create_directories(dir + "/photos");
    std::filesystem::create_directories(dir + "/out");

    // A noisy JPEG at quality 90 takes about 0.43 bytes a pixel: the size follows the bytes.
    const double pixels = static_cast<double>(photoKb) * 1024.0 / 0.43;
    const long height = static_cast<long>(std::sqrt(pixels / 1.5));
    const std::string size = std::to_string(height * 3 / 2) + "x" + std::to_string(height);
    std::vector<std::vector<char>> bases;
    for (int i = 0; i < 8; ++i) {
        const std::string base = dir + "/base" + std::to_string(i) + ".jpg";
        const std::string gradient
            = "gradient:#" + std::to_string(100000 + i * 87311).substr(0, 6) + "-#2040c0";
        if (RunTool({ "convert", "-size", size, gradient, "-attenuate", "0.4", "+noise", "Gaussian",
                "-quality", "90", base })
            != 0) {
            std::fprintf(stderr, "convert failed (ImageMagick is needed for the photos)\n");
            return 1;
        }
        bases.push_back(ReadAll(base));
        std::filesystem::remove(base);
    }
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/photos/photo%04d.jpg", i);
        photos.push_back(dir + name);
    }
    if (!WritePhotos(bases, photos))
        return 1;
    unsigned long long total = 0;
    for (const std::string& p : photos)
        total += std::filesystem::file_size(p);
    std::printf("%d photos of %s, %.1f MB in all, in %s\n", count, size.c_str(),
        static_cast<double>(total) / 1e6, dir.c_str());
    RunTool({ "sync" }); // the photos' own writes are not the sides' work
    std::fflush(stdout);

    // Each round packs and copies once, one after the other, so that both meet the same
    // load; the rounds' ratios are reported and the median one is the result.
    const std::string package = dir + "/out/show.kds";
    Measure ours, theirs;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(package);
        std::filesystem::remove_all(dir + "/copy");
        RunTool({ "sync" });
        std::fflush(stdout); // a child that prints flushes what it inherited
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0)
            _exit(Pack(photos, package));
        ours = Wait(pid, start);
        RunTool({ "sync" });

        start = std::chrono::steady_clock::now();
        pid = fork();
        if (pid == 0) {
            const int copied = RunTool({ "cp", "-r", dir + "/photos", dir + "/copy" });
            _exit(copied == 0 && RunTool({ "sync" }) == 0 ? 0 : 3);
        }
        theirs = Wait(pid, start);
        if (ours.status != 0 || theirs.status != 0)
            break;
        ratios.push_back(ours.seconds / theirs.seconds);
        if (rounds > 1)
            std::printf("round %d: pack %.2f s, cp + sync %.2f s, pack / copy %.2f\n", round + 1,
                ours.seconds, theirs.seconds, ratios.back());
    }

    CShowPackageReader reader;
    std::vector<ShowPackageEntry> slides;
    const bool whole = ours.status == 0 && reader.Open(package.c_str()) == 0
        && reader.ReadSlides(slides) && slides.size() == photos.size();
    reader.Close();
    const unsigned long long packed = ours.status == 0 ? std::filesystem::file_size(package) : 0ull;

    std::printf("pack      %8.2f s  cpu %6.2f s  peak %7ld KB  %s (%.1f MB)\n", ours.seconds,
        ours.cpuSeconds, ours.peakKb, whole ? "package whole" : "PACKAGE INCOMPLETE",
        static_cast<double>(packed) / 1e6);
    std::printf("cp + sync %8.2f s  cpu %6.2f s  peak %7ld KB  status %d\n", theirs.seconds,
        theirs.cpuSeconds, theirs.peakKb, theirs.status);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("pack / copy %.2f%s\n", ratios[ratios.size() / 2],
            ratios.size() > 1 ? " (median of the rounds)" : "");
    }
    if (!keep)
        std::filesystem::remove_all(dir);
    return whole && theirs.status == 0 ? 0 : 1;
}
