// tests/platform/imaging/kit_file_source_test.cpp
//
// KitFileSource: one open per file, each byte read once however the prefix grows and
// whatever a seeking reader asks for, the bytes served the file's own, and the open errors
// in the kit's codes; the information and the pixels of one file through one source.
#include "platform/imaging/kit_file_source.h"

#include "tests/platform/imaging/kit_test_util.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/temp_home.h"

#include <sys/stat.h>

namespace glimmora::test {
namespace {

std::string NumberedBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(KitFileSource, EachByteIsReadOnceWhateverTheOrderOfTheAsks)
{
    const std::string path = HomePath("numbers.bin");
    const std::string bytes = NumberedBytes(700 * 1024 + 123);
    WriteFileBytes(path, bytes);

    FileReadCounter counter(path);
    KitFileSource source;
    ASSERT_EQ(source.Open(path.c_str()), KIT_SUCCESS);
    EXPECT_EQ(source.Size(), bytes.size());

    // Asks in an order that makes the prefix and the far blocks meet: a header, a seek far
    // in (a directory at the end), a read across the prefix's end, the prefix grown over the
    // far blocks, then the whole file.
    struct Ask {
        const char* what;
        size_t offset; // ReadAt when count > 0, else Ensure(offset)
        size_t count;
    };
    const Ask kAsks[] = {
        { "header", 100, 0 },
        { "far directory", 600 * 1024, 5000 },
        { "last bytes", bytes.size() - 10, 50 },
        { "across the prefix end", 90, 200 },
        { "inside the first block", 60 * 1024, 8 * 1024 },
        { "prefix over the far blocks", 650 * 1024, 0 },
        { "whole", 0, 0 },
    };
    for (const Ask& ask : kAsks) {
        if (ask.count) {
            std::string got(ask.count, '\0');
            const long long n = source.ReadAt(ask.offset, got.data(), ask.count);
            const size_t expected = std::min(ask.count, bytes.size() - ask.offset);
            ASSERT_EQ(n, static_cast<long long>(expected)) << ask.what;
            EXPECT_EQ(got.substr(0, expected), bytes.substr(ask.offset, expected)) << ask.what;
        } else {
            ASSERT_EQ(source.Ensure(ask.offset), KIT_SUCCESS) << ask.what;
            ASSERT_GE(source.Available(), ask.offset ? ask.offset : bytes.size()) << ask.what;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.Data()), source.Available()),
                bytes.substr(0, source.Available()))
                << ask.what;
        }
    }
    EXPECT_TRUE(source.IsWhole());
    EXPECT_EQ(counter.Opens(), 1);
    EXPECT_EQ(counter.BytesRead(), bytes.size());
    EXPECT_EQ(counter.BytesReadAgain(), 0u);
    // Past the end: nothing, and no read.
    char tail[4];
    EXPECT_EQ(source.ReadAt(bytes.size() + 5, tail, sizeof tail), 0);
}

TEST(KitFileSource, OpenErrorsAreTheKitsCodesAndAnEmptyFileIsOpen)
{
    const std::string folder = HomePath("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string empty = HomePath("empty.jpg");
    WriteFileBytes(empty, "");
    struct Case {
        const char* what;
        std::string path;
        int result;
    };
    const Case kCases[] = {
        { "missing", HomePath("missing.jpg"), KIT_ERROR_FILE_NOT_FOUND },
        { "in a missing folder", HomePath("nowhere/a.jpg"), KIT_ERROR_FILE_NOT_FOUND },
        { "a folder", folder, KIT_ERROR_FILE_OPEN },
        { "empty name", "", KIT_ERROR_INV_FILENAME },
        { "empty file", empty, KIT_SUCCESS },
    };
    for (const Case& c : kCases) {
        KitFileSource source;
        EXPECT_EQ(source.Open(c.path.c_str()), c.result) << c.what;
        EXPECT_EQ(source.IsOpen(), c.result == KIT_SUCCESS) << c.what;
    }
    KitFileSource source;
    ASSERT_EQ(source.Open(empty.c_str()), KIT_SUCCESS);
    EXPECT_EQ(source.Ensure(0), KIT_SUCCESS);
    EXPECT_EQ(source.Available(), 0u);
    KitFileInfo info {};
    EXPECT_EQ(KitFileInformationSource(source, &info, nullptr), KIT_ERROR_FILE_FORMAT);
}

TEST(KitFileSource, InformationStampAndPixelsOfOneFileCostOneOpen)
{
    Bitmap big;
    MakePattern(big.get(), 300, 200, 24);
    struct Case {
        const char* name;
        int format;
        int sniffed;
    };
    const Case kCases[] = {
        { "photo.jpg", KIT_FMT_EXIF_JPEG, KIT_FMT_JFIF },
        { "picture.png", KIT_FMT_PNG, KIT_FMT_PNG },
        { "scan.tif", KIT_FMT_TIF, KIT_FMT_TIF }, // its directory follows 180 KB of pixels
        { "picture.bmp", KIT_FMT_BMP, KIT_FMT_BMP },
        { "picture.tga", KIT_FMT_TGA, 0 }, // no signature
    };
    for (const Case& c : kCases) {
        const std::string path = HomePath(c.name);
        KitSaveOptions options {};
        options.Flags = c.format == KIT_FMT_EXIF_JPEG ? KIT_ESO_STAMP : 0;
        ASSERT_EQ(KitSaveFile(path.c_str(), big.get(), c.format, 24, 0, 0, &options), KIT_SUCCESS)
            << c.name;
        const size_t size = ReadFileBytes(path).size();

        FileReadCounter counter(path);
        KitFileSource source;
        ASSERT_EQ(source.Open(path.c_str()), KIT_SUCCESS) << c.name;
        ASSERT_EQ(source.Ensure(64), KIT_SUCCESS);
        EXPECT_EQ(KitSniffFormat(source.Data(), source.Available()), c.sniffed) << c.name;
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformationSource(source, &info, nullptr), KIT_SUCCESS) << c.name;
        EXPECT_EQ(info.Width, 300) << c.name;
        EXPECT_EQ(info.SizeDisk, size) << c.name;
        if (c.format == KIT_FMT_EXIF_JPEG) {
            Bitmap stamp;
            EXPECT_EQ(KitLoadStampSource(source, stamp.get(), 24, KIT_ORDER_BGR), KIT_SUCCESS);
        }
        Bitmap loaded;
        ASSERT_EQ(KitLoadSource(
                      source, loaded.get(), 0, KIT_ORDER_BGR, nullptr, nullptr, nullptr, nullptr),
            KIT_SUCCESS)
            << c.name;
        EXPECT_EQ(loaded->Height, 200) << c.name;
        EXPECT_EQ(counter.Opens(), 1) << c.name;
        EXPECT_EQ(counter.BytesRead(), size) << c.name;
        EXPECT_EQ(counter.BytesReadAgain(), 0u) << c.name;
    }
}

} // namespace
} // namespace glimmora::test
