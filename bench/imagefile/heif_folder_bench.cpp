// bench/imagefile/heif_folder_bench.cpp
//
// The thumbnails of a folder of phone photos: N HEIC files of 4032 x 3024 (GLIMMORA_BENCH_PHOTOS,
// default 48) written by heif-enc with the 320-pixel thumbnail phones embed, through
// CThumbnailMaker (one decoding worker per core) with the embedded thumbnails allowed (the
// InternalThumbs option) and without them (every picture decoded whole), beside vipsthumbnail
// run over the same folder in a parallel loop on all cores (one process per file, as many at a
// time as there are cores, each with VIPS_CONCURRENCY=1). Thumbnails are 160 pixels on the long
// side for both. Four scenes are encoded and copied to the N names: the encoder is slow, and
// the decoders never see that two files are alike.
//
//   bash scripts/bench.sh bench_imagefile_heif_folder
//   GLIMMORA_BENCH_PHOTOS=96 bash scripts/bench.sh bench_imagefile_heif_folder --keep
#include "album/album_storage.h"
#include "album/item_records.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "bench/imagefile/bench_photos.h"
#include "bench/imagefile/bench_tools.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr LONG kWidth = 4032;
constexpr LONG kHeight = 3024;
constexpr LONG kThumb = 160;
constexpr LONG kFrame = kThumb + 1; // the maker fits into the frame's inner (cx - 1) x (cy - 1)
constexpr int kScenes = 4;

using glimmora::bench::Clock;
using glimmora::bench::Seconds;

std::string PhotoName(int i)
{
    return glimmora::bench::NumberedName("IMG_%04d.heic", i);
}
std::string SceneName(int i)
{
    return "scene" + std::to_string(i) + ".jpg";
}

// The maker over the folder: seconds, and how many thumbnails it made.
double MakerRun(const std::string& photos, int files, BOOL allowPreview, INT_PTR* made)
{
    CAlbumStorage* storage = new CAlbumStorage;
    if (!storage->Open(photos.c_str(), FALSE, FALSE, FALSE)) {
        std::fprintf(stderr, "cannot open the folder's mosaic storage\n");
        *made = 0;
        return 0;
    }
    std::vector<ComPtr<CImageItem>> held;
    CPtrArray items;
    glimmora::bench::ListPhotoItems<CImageItem>(files, &PhotoName, held, items);
    CThumbnailMaker::Settings settings;
    settings.cx = settings.cy = kFrame;
    settings.allowPreview = allowPreview;
    KitBitmapPtr (*load)(LPCTSTR, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*)
        = &LoadThumbnailImage;
    CThumbnailMaker maker(storage, settings, load);
    const auto start = Clock::now();
    *made = maker.MakeThumbnails(items, photos.c_str(), nullptr, nullptr);
    const double seconds = Seconds(start);
    items.RemoveAll();
    held.clear();
    CString path;
    storage->Release(path);
    // The next run makes its thumbnails again.
    std::filesystem::remove_all(std::filesystem::path(photos) / ".glimmora");
    for (const auto& entry : std::filesystem::directory_iterator(photos))
        if (entry.path().extension() != ".heic")
            std::filesystem::remove_all(entry.path());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 48;
    if (const char* n = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        files = std::max(1, std::atoi(n));
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
    for (const char* tool : { "heif-enc", "vipsthumbnail" })
        if (!glimmora::bench::Installed(tool)) {
            std::fprintf(stderr, "%s is not installed (scripts/deps.sh installs it)\n", tool);
            return 1;
        }

    char pattern[] = "/tmp/glimmora-heif-thumbs-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    for (const char* folder : { "photos", "scenes", "vips", "home" })
        std::filesystem::create_directories(root / folder);
    setenv("GLIMMORA_HOME", (root / "home").c_str(), 1);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    std::printf("Making %d HEIC photos of %ld x %ld in %s ...\n", files, static_cast<long>(kWidth),
        static_cast<long>(kHeight), (root / "photos").c_str());
    const std::string scenes = (root / "scenes").string();
    // MakeFolder paints a new scene every four files: every fourth is kept.
    if (!bench_photos::MakeFolder(scenes, kScenes * 4, kWidth, kHeight, [](int i) {
            return i % 4 == 0 ? SceneName(i / 4) : "same" + std::to_string(i) + ".jpg";
        })) {
        std::fprintf(stderr, "cannot make the scenes\n");
        return 1;
    }
    std::vector<std::vector<std::string>> encodes;
    for (int s = 0; s < kScenes; ++s)
        encodes.push_back({ "heif-enc", "-q", "50", "-t", "320", "-o",
            scenes + "/scene" + std::to_string(s) + ".heic", scenes + "/" + SceneName(s) });
    if (bench_photos::ParallelLoop(encodes, static_cast<int>(cores), {}) != kScenes) {
        std::fprintf(stderr, "heif-enc failed\n");
        return 1;
    }
    for (int i = 0; i < files; ++i)
        std::filesystem::copy_file(scenes + "/scene" + std::to_string(i % kScenes) + ".heic",
            root / "photos" / PhotoName(i));

    const std::string photos = (root / "photos").string();
    INT_PTR quick = 0, whole = 0;
    const double withThumbs = MakerRun(photos, files, TRUE, &quick);
    const double decoded = MakerRun(photos, files, FALSE, &whole);

    std::vector<std::vector<std::string>> commands;
    const std::string out = (root / "vips" / "%s.jpg").string();
    for (int i = 0; i < files; ++i)
        commands.push_back({ "vipsthumbnail", photos + "/" + PhotoName(i), "-s",
            std::to_string(kThumb), "-o", out });
    const auto start = Clock::now();
    const int vipsDone
        = bench_photos::ParallelLoop(commands, static_cast<int>(cores), { "VIPS_CONCURRENCY=1" });
    const double vips = Seconds(start);

    std::printf("\n%d HEIC photos of %ld x %ld to %ld pixels, %u cores\n", files,
        static_cast<long>(kWidth), static_cast<long>(kHeight), static_cast<long>(kThumb), cores);
    std::printf("%-56s %9s %14s %10s\n", "", "seconds", "thumbs/second", "vips / us");
    std::printf("%-56s %9.2f %14.1f %10.2f%s\n", "glimmora, embedded thumbnails allowed",
        withThumbs, quick / withThumbs, vips / withThumbs, quick == files ? "" : "  (some failed)");
    std::printf("%-56s %9.2f %14.1f %10.2f%s\n", "glimmora, every picture decoded", decoded,
        whole / decoded, vips / decoded, whole == files ? "" : "  (some failed)");
    std::printf("%-56s %9.2f %14.1f %10s%s\n", "vipsthumbnail, parallel loop on all cores", vips,
        vipsDone / vips, "1.00", vipsDone == files ? "" : "  (some failed)");

    if (!keep)
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return 0;
}
