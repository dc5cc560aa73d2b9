// bench/imagefile/file_way_bench.cpp
//
// Thumbnails of a folder of 200 files (JPEG photos with an EXIF stamp, PNG, TIFF and TGA
// pictures, 50 of each, made here) two ways:
//   decided twice  the information by path, then the thumbnail by path with that record (the
//                  way callers went before the descriptor: the file opened and its header
//                  read for each step);
//   one way in     LoadThumbnailImage with an empty record: one descriptor carries the open
//                  file from the decision through the information to the pixels.
// For each: the best of 3 passes in milliseconds, and the file opens and read calls of a
// pass counted through the kernel layer's call table. Thumbnails from the stamp (previews
// allowed) and from a decode of the picture (previews not allowed).
//
//   bash scripts/bench.sh bench_imagefile_file_way
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr LONG kFrame = 161;
constexpr int kEach = 50;
constexpr int kPasses = 3;

struct Kind {
    const char* extension;
    int format;
    LONG width;
    LONG height;
    DWORD saveFlags;
};

const Kind kKinds[] = {
    { "jpg", KIT_FMT_EXIF_JPEG, 1600, 1200, KIT_ESO_STAMP },
    { "png", KIT_FMT_PNG, 800, 600, 0 },
    { "tif", KIT_FMT_TIF, 800, 600, 0 },
    { "tga", KIT_FMT_TGA, 800, 600, 0 },
};

void PaintWayBenchPicture(KitBitmap* bitmap, int seed)
{
    for (LONG y = 0; y < bitmap->Height; ++y) {
        BYTE* row = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine;
        for (LONG x = 0; x < bitmap->Width; ++x) {
            row[x * 3] = static_cast<BYTE>(x / 4 + seed);
            row[x * 3 + 1] = static_cast<BYTE>(y / 3 + x / 7);
            row[x * 3 + 2] = static_cast<BYTE>((x ^ y) + seed * 3);
        }
    }
}

std::vector<std::string> MakeFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const Kind& kind : kKinds) {
        KitScopedBitmap picture;
        if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kind.width, kind.height, 24,
                KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
            != KIT_SUCCESS)
            std::exit(1);
        for (int i = 0; i < kEach; ++i) {
            PaintWayBenchPicture(&picture, i);
            char name[32];
            std::snprintf(name, sizeof name, "file%03d.%s", int(files.size()), kind.extension);
            const std::string path = (folder / name).string();
            KitSaveOptions options {};
            options.Flags = kind.saveFlags;
            if (KitSaveFile(path.c_str(), &picture, kind.format, 24, 0, 0, &options)
                != KIT_SUCCESS) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
            files.push_back(path);
        }
    }
    return files;
}

struct Pass {
    double milliseconds = 1e30;
    unsigned opens = 0;
    unsigned reads = 0;
    int made = 0;
};

template <typename Way> Pass Measure(const std::vector<std::string>& files, Way way)
{
    Pass best;
    for (int pass = 0; pass < kPasses; ++pass) {
        // Counting rules that never fail (the nth call never comes).
        glimmora::os::ScopedFailure opens(glimmora::os::Call::Open, UINT_MAX, 0);
        glimmora::os::ScopedFailure preads(glimmora::os::Call::PRead, UINT_MAX, 0);
        glimmora::os::ScopedFailure reads(glimmora::os::Call::Read, UINT_MAX, 0);
        int made = 0;
        const auto start = Clock::now();
        for (const std::string& file : files) {
            const KitBitmapPtr thumbnail = way(file.c_str());
            made += thumbnail ? 1 : 0;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (ms < best.milliseconds)
            best.milliseconds = ms;
        best.opens = opens.CallsSeen();
        best.reads = preads.CallsSeen() + reads.CallsSeen();
        best.made = made;
    }
    return best;
}

void Report(const char* what, const Pass& pass, size_t files)
{
    std::printf("  %-34s %9.1f ms  %5u opens  %6u reads  (%d of %zu thumbnails)\n", what,
        pass.milliseconds, pass.opens, pass.reads, pass.made, files);
}

} // namespace

int main()
{
    char pattern[] = "/tmp/glimmora-file-way-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::vector<std::string> files = MakeFolder(folder);

    for (const BOOL previews : { TRUE, FALSE }) {
        std::printf("\nThumbnails of %zu files, %s, best of %d passes\n", files.size(),
            previews ? "previews allowed (JPEG stamps)" : "no previews (decoded pictures)",
            kPasses);
        const Pass twice = Measure(files, [&](LPCTSTR path) {
            CImageFileInfo info;
            if (GetImageFileInfo(path, &info) < 1)
                return KitBitmapPtr();
            return LoadThumbnailImage(path, &info, kFrame, kFrame, previews, nullptr);
        });
        const Pass once = Measure(files, [&](LPCTSTR path) {
            CImageFileInfo info;
            return LoadThumbnailImage(path, &info, kFrame, kFrame, previews, nullptr);
        });
        Report("decided twice (information, load)", twice, files.size());
        Report("one way in (one descriptor)", once, files.size());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
