// tests/imagefile/image_file_descriptor_test.cpp
//
// The one way in for a file: what DescribeImageFile decides for well- and misnamed files,
// damaged and empty ones (the decision, the information's answer and the load's, never a
// crash), and that a load, a thumbnail and information-then-load through one descriptor open
// the file once and read none of its bytes twice.
#include "imagefile/image_file_descriptor.h"

#include "core/image_file_info.h"
#include "image_fixtures.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/kit_results.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

std::string SavedBytes(int format, LONG width = 48, LONG height = 32)
{
    BitmapPtr picture = MakePicture(width, height,
        [](LONG x, LONG y) { return RGB((x * 5) & 0xFF, (y * 7) & 0xFF, (x + y) & 0xFF); });
    const std::string path = HomePath("saved.tmp");
    SaveBitmap(path, picture.get(), format);
    return ReadFileBytes(path);
}

std::string GifBytes()
{
    GifSpec gif;
    gif.width = 20;
    gif.height = 10;
    gif.globalTable = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    gif.frames.push_back(MakeGifFrame(0, 0, 20, 10, 4));
    return WriteGif(gif);
}

TEST(ImageFileDescriptor, SignatureFirstThenNameWithAClearErrorForWhatNoReaderTakes)
{
    const std::string png = SavedBytes(KIT_FMT_PNG);
    const std::string jpeg = SavedBytes(KIT_FMT_JFIF);
    struct Case {
        const char* name;
        std::string bytes;
        const char* decided; // the deciding row
        ImageReader reader;
        bool bySignature;
        int info; // GetImageFileInfo's answer
        DWORD format; // the record's format when described
    };
    const Case kCases[] = {
        { "photo.png", png, "PNG", ImageReader::Kit, true, 1, KIT_FMT_PNG },
        { "png-named.jpg", png, "PNG", ImageReader::Kit, true, 1, KIT_FMT_PNG },
        { "jpeg-named.gif", jpeg, "JPEG", ImageReader::Kit, true, 1, KIT_FMT_JFIF },
        { "gif-named.png", GifBytes(), "GIF", ImageReader::Gif, true, 1, KIT_FMT_GIF },
        { "picture.tga", SavedBytes(KIT_FMT_TGA), "TGA", ImageReader::Kit, false, 1, KIT_FMT_TGA },
        { "text.png", "no picture in here, only words", "unknown", ImageReader::Kit, false,
            KIT_ERROR_FILE_FORMAT, 0 },
        { "text.gif", "no picture in here, only words", "GIF", ImageReader::Gif, false,
            KIT_ERROR_FILE_FORMAT, 0 },
        { "text.wpg", "no picture in here, only words", "WPG", ImageReader::Handler, false,
            KIT_ERROR_FILE_FORMAT, 0 },
        // The handler table alone answers for Nikon files: the raw decoder's refusal stands.
        { "text.nef", "no picture in here, only words", "NEF", ImageReader::Handler, false,
            KIT_ERROR_FILE_READ, 0 },
        { "empty.jpg", "", "unknown", ImageReader::Kit, false, KIT_ERROR_FILE_FORMAT, 0 },
        { "cut.png", png.substr(0, 20), "PNG", ImageReader::Kit, true, KIT_ERROR_FILE_READ, 0 },
        { "cut.jpg", jpeg.substr(0, 30), "JPEG", ImageReader::Kit, true, KIT_ERROR_FILE_FORMAT, 0 },
        { "cut.gif", GifBytes().substr(0, 8), "GIF", ImageReader::Gif, true, KIT_ERROR_FILE_FORMAT,
            0 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        WriteFileBytes(path, c.bytes);
        ImageFileDescriptor file;
        ASSERT_EQ(DescribeImageFile(path.c_str(), &file), 1);
        EXPECT_STREQ(file.formatName, c.decided);
        EXPECT_EQ(file.reader, c.reader);
        EXPECT_EQ(file.bySignature, c.bySignature);
        EXPECT_TRUE(DescribesFile(&file, path.c_str()));

        CImageFileInfo info;
        EXPECT_EQ(GetImageFileInfo(file, &info), c.info);
        EXPECT_EQ(info.filled, c.info == 1 ? 1u : 0u);
        if (c.info == 1)
            EXPECT_EQ(info.format, c.format);
        // The path's own way answers the same, and a load gives a picture exactly when the
        // file could be described.
        CImageFileInfo again;
        EXPECT_EQ(GetImageFileInfo(path.c_str(), &again), c.info);
        KitBitmapPtr picture = LoadImageFileEx(
            path.c_str(), nullptr, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
        EXPECT_EQ(picture != nullptr, c.info == 1);
    }
}

TEST(ImageFileDescriptor, FilesThatCannotBeOpenedAndAlbumsAreToldApart)
{
    ImageFileDescriptor file;
    EXPECT_EQ(DescribeImageFile(HomePath("missing.jpg").c_str(), &file), KIT_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file.reader, ImageReader::None);
    CImageFileInfo info;
    info.filled = 1;
    EXPECT_EQ(GetImageFileInfo(file, &info), KIT_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(info.filled, 0u);
    EXPECT_FALSE(DescribesFile(&file, HomePath("missing.jpg").c_str()));
    EXPECT_EQ(
        LoadImageFileEx(file, &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE), nullptr);

    EXPECT_EQ(DescribeImageFile("", &file), KIT_ERROR_INV_FILENAME);
    EXPECT_EQ(DescribeImageFile(nullptr, &file), KIT_ERROR_INV_FILENAME);
    EXPECT_EQ(DescribeImageFile("/x.jpg", nullptr), -2);

    // An album is told by its name and never opened: it need not even exist.
    ASSERT_EQ(DescribeImageFile(HomePath("photos.kda").c_str(), &file), 1);
    EXPECT_EQ(file.reader, ImageReader::Album);
    EXPECT_FALSE(file.source.IsOpen());
    EXPECT_EQ(GetImageFileInfo(file, &info), -1);
    EXPECT_EQ(info.filled, 1u);
}

TEST(ImageFileDescriptor, OneLoadOpensTheFileOnceAndReadsEachByteOnce)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {
        { "photo.jpg", SavedBytes(KIT_FMT_JFIF, 400, 300) },
        { "picture.png", SavedBytes(KIT_FMT_PNG, 300, 200) },
        // 180 KB of pixels before the directory: the information needs the whole file.
        { "scan.tif", SavedBytes(KIT_FMT_TIF, 300, 200) }, { "drawing.gif", GifBytes() },
        { "picture.tga", SavedBytes(KIT_FMT_TGA, 300, 200) }, // by its name alone
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        WriteFileBytes(path, c.bytes);

        {
            FileReadCounter counter(path);
            KitBitmapPtr picture = LoadImageFileEx(
                path.c_str(), nullptr, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(counter.Opens(), 1);
            EXPECT_EQ(counter.BytesRead(), c.bytes.size());
            EXPECT_EQ(counter.BytesReadAgain(), 0u);
        }
        {
            // A caller that reads the information first and then loads passes the descriptor
            // on: still one open.
            FileReadCounter counter(path);
            ImageFileDescriptor file;
            ASSERT_EQ(DescribeImageFile(path.c_str(), &file), 1);
            CImageFileInfo info;
            ASSERT_EQ(GetImageFileInfo(file, &info), 1);
            KitBitmapPtr picture
                = LoadImageFileEx(file, &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(counter.Opens(), 1);
            EXPECT_EQ(counter.BytesReadAgain(), 0u);
        }
        {
            FileReadCounter counter(path);
            CImageFileInfo info;
            KitBitmapPtr thumbnail = LoadThumbnailImage(path.c_str(), &info, 64, 64, TRUE, nullptr);
            ASSERT_NE(thumbnail, nullptr);
            EXPECT_EQ(counter.Opens(), 1);
            EXPECT_EQ(counter.BytesReadAgain(), 0u);
        }
    }
}

TEST(ImageFileDescriptor, ThumbnailFromTheStampReadsTheHeaderOnly)
{
    // Noise, so that the pixels after the stamp take far more than the header's 64 KiB.
    BitmapPtr picture = MakePicture(500, 400, [](LONG x, LONG y) {
        const DWORD v = DWORD(x * 7919 + y * 104729) * 2654435761u;
        return RGB(v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF);
    });
    const std::string path = HomePath("stamped.jpg");
    SaveBitmap(path, picture.get(), KIT_FMT_JFIF);
    BitmapPtr stamp = MakeBlockPicture(8);
    AddJpegStamp(path, stamp.get());
    const size_t size = ReadFileBytes(path).size();
    ASSERT_GT(size, size_t(256) << 10);

    FileReadCounter counter(path);
    CImageFileInfo info;
    KitBitmapPtr thumbnail = LoadThumbnailImage(path.c_str(), &info, 24, 16, TRUE, nullptr);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width, 24);
    EXPECT_EQ(info.fromStamp, 1u);
    EXPECT_EQ(counter.Opens(), 1);
    EXPECT_EQ(counter.BytesReadAgain(), 0u);
    EXPECT_LE(counter.BytesRead(), size_t(64) << 10);
}

} // namespace
