// tests/platform/imaging/kit_reduced_jpeg_test.cpp
//
// A JPEG loaded from its file at a reduced size (a thumbnail) is read once, front to back,
// without the whole file ever being held in memory, and gives the very pixels the same load
// gives from the whole file in memory, for the kinds of JPEG other programs write (baseline,
// progressive, grey, CMYK, restart markers; made here by ImageMagick and cjpeg). A file that
// ends inside its scan is refused as it is from memory, one that lacks only its end marker
// loads, and one that shrinks after it was opened is a read error.
#include "platform/imaging/kit_file_source.h"

#include "tests/platform/imaging/kit_test_util.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <unistd.h>

namespace glimmora::test {
namespace {

// A noisy picture of 1600 x 1200 (a JPEG of about a megabyte: far more than the front of the
// file a description reads).
std::string MakeSource()
{
    const std::string ppm = HomePath("noise.ppm");
    EXPECT_EQ(RunTool({ "convert", "-size", "1600x1200", "gradient:navy-orange", "+noise", "Random",
                  ppm }),
        0);
    return ppm;
}

KitLoadOptions Reduced()
{
    KitLoadOptions options {};
    options.WantedWidth = 160;
    options.WantedHeight = 120;
    return options;
}

bool SamePixels(KitBitmap* a, KitBitmap* b)
{
    if (a->Width != b->Width || a->Height != b->Height || a->BitsPerPixel != b->BitsPerPixel)
        return false;
    const size_t row = (size_t(a->Width) * size_t(a->BitsPerPixel) + 7) / 8;
    for (LONG y = 0; y < a->Height; ++y)
        if (std::memcmp(a->Data + size_t(y) * size_t(a->BytesPerLine),
                b->Data + size_t(y) * size_t(b->BytesPerLine), row)
            != 0)
            return false;
    return true;
}

TEST(KitReducedJpeg, ReadsTheFileOnceWithoutHoldingItAndGivesTheSamePixels)
{
    const std::string source = MakeSource();
    struct Case {
        const char* name;
        std::vector<std::string> make; // the output path appended
        int bits; // of the picture loaded
    };
    const std::vector<Case> cases = {
        { "baseline.jpg", { "convert", source, "-quality", "95" }, 24 },
        { "progressive.jpg", { "convert", source, "-quality", "95", "-interlace", "Plane" }, 24 },
        { "grey.jpg", { "convert", source, "-colorspace", "Gray", "-quality", "97" }, 8 },
        { "cmyk.jpg", { "convert", source, "-colorspace", "CMYK", "-quality", "92" }, 24 },
        { "restart.jpg", { "cjpeg", "-quality", "95", "-restart", "1", "-outfile" }, 24 },
        { "restart-progressive.jpg",
            { "cjpeg", "-quality", "95", "-restart", "2", "-progressive", "-outfile" }, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        std::vector<std::string> argv = c.make;
        argv.push_back(path);
        if (c.make.front() == "cjpeg")
            argv.push_back(source);
        ASSERT_EQ(RunTool(argv), 0);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_GT(bytes.size(), size_t(1) << 20);

        const KitLoadOptions options = Reduced();
        Bitmap fromMemory;
        ASSERT_EQ(KitLoadMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                      fromMemory.get(), 0, KIT_ORDER_BGR, 0, nullptr, nullptr, &options, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(fromMemory->Width, 200);
        EXPECT_EQ(fromMemory->Height, 150);
        EXPECT_EQ(fromMemory->BitsPerPixel, c.bits);

        FileReadCounter counter(path);
        KitFileSource file;
        ASSERT_EQ(file.Open(path.c_str()), KIT_SUCCESS);
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformationSource(file, &info, &options), KIT_SUCCESS);
        Bitmap fromFile;
        KitFileInfo loaded {};
        ASSERT_EQ(KitLoadSource(
                      file, fromFile.get(), 0, KIT_ORDER_BGR, nullptr, nullptr, &options, &loaded),
            KIT_SUCCESS);
        EXPECT_TRUE(SamePixels(fromFile.get(), fromMemory.get()));
        EXPECT_EQ(loaded.Width, 1600);
        EXPECT_EQ(loaded.SizeDisk, bytes.size());
        // Only the front of the file stays in memory; every byte was read, none twice.
        EXPECT_LE(file.Available(), size_t(1) << 20);
        EXPECT_EQ(counter.BytesRead(), bytes.size());
        EXPECT_EQ(counter.BytesReadAgain(), 0u);
    }
}

TEST(KitReducedJpeg, ACutFileIsJudgedAsFromMemory)
{
    const std::string source = MakeSource();
    const std::string whole = HomePath("whole.jpg");
    ASSERT_EQ(RunTool({ "convert", source, "-quality", "95", whole }), 0);
    const std::string bytes = ReadFileBytes(whole);
    ASSERT_GT(bytes.size(), size_t(1) << 20);
    // result: what the load from memory gives (the last row of blocks is read ahead of its
    // decoding, so a cut inside it is not always a loss; either way the file gives the same).
    struct Case {
        const char* name;
        size_t keep; // bytes of the file kept
        int result; // 1: whatever the load from memory gives
    };
    const Case cases[] = {
        { "cut in the middle of the scan", bytes.size() / 2, KIT_ERROR_FILE_READ },
        { "cut in the first rows", 70 * 1024, KIT_ERROR_FILE_READ },
        { "cut just before the end", bytes.size() - 3000, 1 },
        { "no end marker", bytes.size() - 2, KIT_SUCCESS },
    };
    const KitLoadOptions options = Reduced();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cut = bytes.substr(0, c.keep);
        const std::string path = HomePath("cut.jpg");
        WriteFileBytes(path, cut);
        Bitmap fromMemory;
        const int expected = KitLoadMemory(reinterpret_cast<const BYTE*>(cut.data()), cut.size(),
            fromMemory.get(), 0, KIT_ORDER_BGR, 0, nullptr, nullptr, &options, nullptr);
        if (c.result != 1)
            EXPECT_EQ(expected, c.result);
        Bitmap fromFile;
        EXPECT_EQ(KitLoadFile(path.c_str(), fromFile.get(), 0, KIT_ORDER_BGR, 0, nullptr, nullptr,
                      &options, nullptr),
            expected);
        if (expected == KIT_SUCCESS)
            EXPECT_TRUE(SamePixels(fromFile.get(), fromMemory.get()));
        else
            EXPECT_EQ(fromFile->Data, nullptr);
    }

    // A file cut after it was opened and described (a copy still being written over it): a
    // read error, no picture.
    const std::string path = HomePath("shrinking.jpg");
    WriteFileBytes(path, bytes);
    KitFileSource file;
    ASSERT_EQ(file.Open(path.c_str()), KIT_SUCCESS);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformationSource(file, &info, &options), KIT_SUCCESS);
    ASSERT_EQ(::truncate(path.c_str(), off_t(bytes.size() / 2)), 0);
    Bitmap shrunk;
    EXPECT_EQ(
        KitLoadSource(file, shrunk.get(), 0, KIT_ORDER_BGR, nullptr, nullptr, &options, nullptr),
        KIT_ERROR_FILE_READ);
    EXPECT_EQ(shrunk->Data, nullptr);
}

} // namespace
} // namespace glimmora::test
