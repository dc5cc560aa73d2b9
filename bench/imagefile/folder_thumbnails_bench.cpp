// bench/imagefile/folder_thumbnails_bench.cpp
//
// Two measurements of the mosaic documents' thumbnails, on JPEGs of 6000 x 4000 made here:
//  1. A folder of N photos (GLIMMORA_BENCH_PHOTOS, default 8) through CThumbnailMaker (one
//     decoding worker per core, thumbnails written to the folder's mosaic storage) beside
//     vipsthumbnail run over the same folder in a parallel loop on all cores (one process per
//     file, as many at a time as there are cores, each with VIPS_CONCURRENCY=1).
//  2. The quick thumbnail of one file beside `djpeg -scale 1/8` decoding it, with where our time
//     goes: opening and reading the file, the decoder's set-up (header), the scaled decode,
//     the resize into the frame and the JPEG the storage keeps.
// Thumbnails are 160 pixels on the long side for both tools.
//
//   bash scripts/bench.sh bench_imagefile_folder_thumbnails
//   GLIMMORA_BENCH_PHOTOS=64 bash scripts/bench.sh bench_imagefile_folder_thumbnails --keep
#include "album/album_storage.h"
#include "album/item_records.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "bench/imagefile/bench_photos.h"
#include "bench/imagefile/bench_tools.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr LONG kThumb = 160;
// The maker fits into the frame's inner (cx - 1) x (cy - 1).
constexpr LONG kFrame = kThumb + 1;

using glimmora::bench::Clock;
using glimmora::bench::Seconds;

std::string PhotoName(int i)
{
    return glimmora::bench::NumberedName("photo%03d.jpg", i);
}
// --- 1. A folder through the maker and through vipsthumbnail -------------------------------

void FolderRun(const std::filesystem::path& root, int files)
{
    const std::string photos = (root / "photos").string();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    CAlbumStorage* storage = new CAlbumStorage;
    if (!storage->Open(photos.c_str(), FALSE, FALSE, FALSE)) {
        std::fprintf(stderr, "cannot open the folder's mosaic storage\n");
        return;
    }
    std::vector<ComPtr<CImageItem>> held; // the references behind items
    CPtrArray items;
    glimmora::bench::ListPhotoItems<CImageItem>(files, &PhotoName, held, items);
    CThumbnailMaker::Settings settings;
    settings.cx = settings.cy = kFrame;
    // The path form (LoadThumbnailImage also takes a decided file's descriptor).
    KitBitmapPtr (*load)(LPCTSTR, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*)
        = &LoadThumbnailImage;
    CThumbnailMaker maker(storage, settings, load);
    auto start = Clock::now();
    const INT_PTR made = maker.MakeThumbnails(items, photos.c_str(), nullptr, nullptr);
    const double ours = Seconds(start);

    // Second opening: every thumbnail from the storage.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        static_cast<CImageItem*>(items[i])->m_madeThumbnail = 0;
    start = Clock::now();
    const INT_PTR reread = maker.MakeThumbnails(items, photos.c_str(), nullptr, nullptr);
    const double again = Seconds(start);
    items.RemoveAll();
    held.clear();
    CString path;
    storage->Release(path);

    std::vector<std::vector<std::string>> commands;
    const std::string out = (root / "vips" / "%s.jpg").string();
    for (int i = 0; i < files; ++i)
        commands.push_back({ "vipsthumbnail", photos + "/" + PhotoName(i), "-s",
            std::to_string(kThumb), "-o", out });
    start = Clock::now();
    const int vipsDone
        = bench_photos::ParallelLoop(commands, static_cast<int>(cores), { "VIPS_CONCURRENCY=1" });
    const double vips = Seconds(start);

    std::printf("\n1. %d photos of %ld x %ld to %ld pixels, %u cores\n", files,
        static_cast<long>(kWidth), static_cast<long>(kHeight), static_cast<long>(kThumb), cores);
    std::printf("%-52s %9s %14s %10s\n", "", "seconds", "thumbs/second", "vips / us");
    std::printf("%-52s %9.2f %14.1f %10.2f%s\n", "glimmora CThumbnailMaker (one worker per core)",
        ours, made / ours, vips / ours, made == files ? "" : "  (some failed)");
    std::printf("%-52s %9.2f %14.1f %10s%s\n", "vipsthumbnail, parallel loop on all cores", vips,
        vipsDone / vips, "1.00", vipsDone == files ? "" : "  (some failed)");
    std::printf("%-52s %9.3f %14.1f\n", "glimmora second opening (stored thumbnails)", again,
        reread / again);
}

// --- 2. One file: the quick thumbnail beside djpeg -scale 1/8 --------------------------------

template <class F> double Best(int runs, F&& body)
{
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        body();
        best = std::min(best, Seconds(start));
    }
    return best;
}

void OneFile(const std::string& file)
{
    constexpr int kRuns = 15;
    std::vector<BYTE> bytes;

    const double read = Best(kRuns, [&] {
        bytes.clear();
        const int fd = open(file.c_str(), O_RDONLY);
        struct stat st { };
        fstat(fd, &st);
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        close(fd);
    });
    const double header = Best(kRuns, [&] {
        KitFileInfo info {};
        KitFileInformationMemory(bytes.data(), bytes.size(), &info, nullptr);
    });
    const double fileInfo = Best(kRuns, [&] {
        CImageFileInfo info;
        GetImageFileInfo(file.c_str(), &info);
    });
    KitLoadOptions options {};
    options.Page = 1;
    options.WantedWidth = kThumb;
    options.WantedHeight = kThumb * kHeight / kWidth;
    KitScopedBitmap decoded;
    const double decode = Best(kRuns, [&] {
        KitScopedBitmap fresh;
        KitLoadMemory(bytes.data(), bytes.size(), &fresh, 24, KIT_ORDER_BGR,
            KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr, nullptr, &options, nullptr);
        KitMoveBitmap(&decoded, &fresh); // the previous run's pixels go
    });
    const LONG scaledW = decoded.Width, scaledH = decoded.Height;
    const double resize = Best(kRuns, [&] {
        KitScopedBitmap copy;
        KitCopyBitmap(&copy, &decoded);
        KitResampleBitmap(&copy, kThumb, kThumb * kHeight / kWidth);
    });
    const double copyOnly = Best(kRuns, [&] {
        KitScopedBitmap copy;
        KitCopyBitmap(&copy, &decoded);
    });
    KitResampleBitmap(&decoded, kThumb, kThumb * kHeight / kWidth);
    DWORD savedSize = 0;
    const double save = Best(kRuns, [&] {
        DWORD bmp = 0;
        delete[] SaveBitmapToMemory(&decoded, &savedSize, &bmp, FALSE);
    });

    // The product's path end to end (file information, then the quick load).
    const double quick = Best(kRuns, [&] {
        CImageFileInfo info;
        const KitBitmapPtr bitmap
            = LoadThumbnailImage(file.c_str(), &info, kFrame, kFrame, FALSE, nullptr);
    });

    // djpeg in a process of its own; the cost of starting a process is measured apart.
    const double djpeg = Best(kRuns, [&] {
        bench_photos::Wait(bench_photos::SpawnQuiet(
            { "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file }, {}));
    });
    const double spawn = Best(kRuns, [&] {
        bench_photos::Wait(bench_photos::SpawnQuiet({ "djpeg", "-version" }, {}));
    });

    std::printf("\n2. One %ld x %ld file (%.1f MB), best of %d runs, milliseconds\n",
        static_cast<long>(kWidth), static_cast<long>(kHeight), bytes.size() / 1048576.0, kRuns);
    std::printf("  opening and reading the file          %8.2f\n", read * 1e3);
    std::printf("  decoder set-up (header from memory)   %8.3f\n", header * 1e3);
    std::printf("  file information (open + header)     %8.3f\n", fileInfo * 1e3);
    std::printf("  scaled decode from memory (1/8)       %8.2f   -> %ld x %ld\n", decode * 1e3,
        static_cast<long>(scaledW), static_cast<long>(scaledH));
    std::printf("  resize into the frame                 %8.2f\n", (resize - copyOnly) * 1e3);
    std::printf("  JPEG for the storage                  %8.2f   (%lu bytes)\n", save * 1e3,
        static_cast<unsigned long>(savedSize));
    std::printf("  quick thumbnail load, end to end      %8.2f\n", quick * 1e3);
    std::printf("  djpeg -scale 1/8 (own process)        %8.2f\n", djpeg * 1e3);
    std::printf("  starting a process (djpeg -version)   %8.2f\n", spawn * 1e3);
    std::printf("  ours / djpeg: %.2f; without djpeg's process start: %.2f\n", quick / djpeg,
        quick / std::max(1e-6, djpeg - spawn));
}

} // namespace

int main(int argc, char** argv)
{
    int files = 8;
    if (const char* n = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        files = std::max(1, std::atoi(n));
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;

    char pattern[] = "/tmp/glimmora-album-thumbs-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "vips");
    std::filesystem::create_directories(root / "home");
    setenv("GLIMMORA_HOME", (root / "home").c_str(), 1);

    std::printf("Making %d JPEGs of %ld x %ld in %s ...\n", files, static_cast<long>(kWidth),
        static_cast<long>(kHeight), (root / "photos").c_str());
    if (!bench_photos::MakeFolder((root / "photos").string(), files, kWidth, kHeight, &PhotoName)) {
        std::fprintf(stderr, "cannot make the photos\n");
        return 1;
    }
    FolderRun(root, files);
    OneFile((root / "photos" / PhotoName(0)).string());

    if (!keep)
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
