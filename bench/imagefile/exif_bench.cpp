// bench/imagefile/exif_bench.cpp
//
// The EXIF fields of 1,000 JPEG files (made here: one photo with camera, date, exposure and
// orientation tags written by the EXIF writer, copied 1,000 times) read by the program's EXIF
// reader, side by side with `exiv2 -pa` and `exiftool -fast` over the same files, each tool
// run once for all of them. Prints milliseconds for the 1,000 files and the tools' times
// over ours.
//
//   bash scripts/bench.sh bench_imagefile_exif [--files N]
#include "bench/imagefile/bench_tools.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/exif_reader.h"
#include "imagefile/metadata/exif_writer.h"
#include "platform/imaging/kit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace glimmora::bench;

namespace {

// A 640 x 480 photo with an empty "Exif" segment that the writer then fills.
bool MakePhoto(const std::string& path)
{
    KitScopedBitmap bitmap;
    if (KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 640, 480, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    // The inner loop runs over BytesPerLine, not Width * 3, so any padding at the end of a row
    // gets a defined value too. The cast keeps the low 8 bits: x = 300, y = 5 gives 297, stored as
    // 41.
    for (LONG y = 0; y < bitmap.Height; ++y)
        for (LONG x = 0; x < bitmap.BytesPerLine; ++x)
            bitmap.Data[size_t(y) * size_t(bitmap.BytesPerLine) + size_t(x)] = BYTE(x ^ y);
    const bool saved
        = KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF_411, 24, 0, 0, nullptr) == KIT_SUCCESS;
    if (!saved)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A little-endian TIFF header whose first directory starts at offset 8 and holds no entries
    // and no next directory. The explicit length of 14 is needed because the text contains zero
    // bytes, at which a plain C string would end.
    const std::string tiff("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    // A JPEG segment length is big-endian and counts its own two bytes but not the FF E1 marker:
    // the body is 6 + 14 = 20 bytes, so 22 is written as 00 16.
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    segment += body;
    // Offset 2 is just behind the two-byte start-of-image marker, which must stay first in the
    // file.
    jpeg.insert(2, segment);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before WriteExifTags opens it by path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
    return WriteExifTags(path.c_str(),
               { SetAsciiTagValue(271, "Bench Camera Co."), SetAsciiTagValue(272, "Model 1"),
                   SetShortTagValue(274, 1), SetAsciiTagValue(305, "Bench 1.0"),
                   SetAsciiTagValue(306, "2024:05:06 07:08:09") },
               kExifTargetIfd0, TRUE)
        == S_OK
        && WriteExifTags(path.c_str(),
               { SetAsciiTagValue(36867, "2024:05:06 07:08:09"), SetShortTagValue(34855, 200),
                   SetShortTagValue(37383, 5), SetShortTagValue(41986, 0),
                   SetLongTagValue(40962, 640), SetLongTagValue(40963, 480) },
               kExifTargetExifIfd, TRUE)
        == S_OK;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 1000;
    // Stopping at i + 1 < argc means a trailing --files without a number is ignored. Text that is
    // no number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::max(1, std::atoi(argv[i + 1]));
    // The process id keeps runs going on at the same time out of each other's folders; copy_file
    // below throws when its target already exists.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("glimmora-exif-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string photo = (folder / "photo.jpeg").string();
    if (!MakePhoto(photo)) {
        std::fprintf(stderr, "could not make the test photo\n");
        return 1;
    }
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back((folder / ("p" + std::to_string(i) + ".jpg")).string());
        std::filesystem::copy_file(photo, paths.back());
    }
    std::filesystem::remove(photo);

    size_t fields = 0;
    Clock::time_point start = Clock::now();
    for (const std::string& path : paths) {
        CMetaTagList list;
        if (FAILED(ReadExifMetadata(path.c_str(), list))) {
            std::fprintf(stderr, "the EXIF reader refused %s\n", path.c_str());
            return 1;
        }
        fields += size_t(list.GetCount());
    }
    const double ours = Milliseconds(start);
    std::printf("EXIF fields of %d JPEG files (%zu fields in all)\n", files, fields);
    std::printf("  program's EXIF reader %9.1f ms\n", ours);

    // Timed once and only printed at the end; it is not subtracted from the tools' times or
    // ratios.
    start = Clock::now();
    RunQuiet({ "true" });
    const double startup = Milliseconds(start);
    auto tool = [&](const char* label, const std::vector<std::string>& head) {
        if (!Installed(head.front())) {
            std::printf("  %-21s not installed\n", label);
            return;
        }
        std::vector<std::string> args = head;
        // One command line carries every path, so a tool pays its start-up once. The list is built
        // before the clock starts, and a ratio above 1 means the tool was slower: 300 ms against
        // 20 ms prints 15.00.
        args.insert(args.end(), paths.begin(), paths.end());
        const Clock::time_point begin = Clock::now();
        RunQuiet(args);
        const double theirs = Milliseconds(begin);
        std::printf("  %-21s %9.1f ms  ratio %.2f (theirs / ours)\n", label, theirs, theirs / ours);
    };
    tool("exiv2 -pa", { "exiv2", "-pa" });
    tool("exiftool -fast", { "exiftool", "-fast", "-q" });
    std::printf("  (starting a process takes about %.1f ms of a tool's time)\n", startup);
    std::filesystem::remove_all(folder);
    return 0;
}
