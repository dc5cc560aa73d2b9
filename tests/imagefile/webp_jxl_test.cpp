// tests/imagefile/webp_jxl_test.cpp
//
// WebP and JPEG XL files made at test time by their reference tools (cwebp, img2webp, cjxl),
// opened through the program's loader as a person opens a file and compared with the tools'
// own decodes (dwebp to PAM; djxl to PNG, read by PIL): the size, PSNR for lossy files, every
// pixel and alpha for lossless ones. Then an animation's frames and delays as written, Save As
// into both formats read back by the tools with the Exif fields kept, a thumbnail decoded from
// a JPEG XL file's DC pass, and cut files refused with an error.
#include "imagefile/image_loading.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_saving.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_list.h"
#include "tests/imagefile/reference_pictures.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace webp_jxl_test {

using namespace glimmora::test;

using Picture = glimmora::test::ReferencePicture;

// The tools' decodes as PAM on standard output: dwebp writes it; djxl writes a PNG (of the
// file's depth) that PIL turns into 8-bit PAM.
const std::vector<std::string> kDwebp = { "sh", "-c", "dwebp \"$0\" -pam -o -" };
const std::vector<std::string> kDjxl = { "sh", "-c",
    "djxl \"$0\" \"$0.png\" >/dev/null 2>&1 && /usr/bin/python3 -c \"$1\" \"$0.png\"",
    "import sys; from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "im = im.convert('RGBA' if 'A' in im.mode else 'RGB')\n"
    "sys.stdout.buffer.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH %d\\nMAXVAL 255\\nENDHDR\\n'"
    " % (im.width, im.height, len(im.getbands())) + im.tobytes())\n" };

bool Decode(std::vector<std::string> argv, const std::string& path, Picture* out)
{
    argv.insert(argv.begin() + 3, path);
    std::string bytes;
    if (RunToolForData(argv, &bytes) != 0 || !glimmora::test::ParsePam(bytes, out))
        return false;
    // dwebp writes an alpha channel for every picture: all opaque is none.
    if (std::all_of(out->alpha.begin(), out->alpha.end(), [](uint8_t a) { return a == 255; }))
        out->alpha.clear();
    return true;
}

// The sources: a colour picture (72 x 48), one of an odd size (33 x 17), one with an alpha
// ramp (PAM), a 16-bit one (PNG, made from 16-bit PPM by ImageMagick) and a grey one.
void MakeSources()
{
    auto colour = [](int w, int h, int channels, int bytes) {
        std::string s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v[4] = { x * 255 / (w - 1), y * 255 / (h - 1),
                    ((x / 12 + y / 12) % 2) ? 200 : 40, (x * 7 + y * 3) % 256 };
                for (int c = 0; c < channels; ++c) {
                    if (bytes == 2)
                        s += char(v[c]);
                    s += char(bytes == 2 ? (v[c] * 37) & 0xFF : v[c]);
                }
            }
        return s;
    };
    WriteFileBytes(HomePath("colour.ppm"), "P6\n72 48\n255\n" + colour(72, 48, 3, 1));
    WriteFileBytes(HomePath("odd.ppm"), "P6\n33 17\n255\n" + colour(33, 17, 3, 1));
    WriteFileBytes(HomePath("alpha.pam"),
        "P7\nWIDTH 72\nHEIGHT 48\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
            + colour(72, 48, 4, 1));
    WriteFileBytes(HomePath("deep.ppm"), "P6\n72 48\n65535\n" + colour(72, 48, 3, 2));
    WriteFileBytes(HomePath("grey.pgm"), "P5\n72 48\n255\n" + colour(72, 48, 1, 1));
}

bool Make(const std::vector<std::string>& argv)
{
    std::string said;
    return RunTool(argv, &said) == 0;
}

struct BitmapOwner {
    KitBitmap* bitmap = nullptr;
    ~BitmapOwner() { FreeBitmap(bitmap); }
};

class WebpJxl : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "cwebp", "dwebp", "img2webp", "cjxl", "djxl", "convert" })
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is missing (scripts/deps.sh installs it)";
        MakeSources();
    }
};

struct CorpusRow {
    const char* name;
    const char* file;
    std::vector<std::string> make; // "{out}" and "{home}/" are replaced
    const std::vector<std::string>* decode;
    DWORD format;
    double minPsnr; // 0: every pixel as the tool decodes it
};

std::string Expand(const std::string& arg, const std::string& out)
{
    if (arg == "{out}")
        return out;
    if (arg.rfind("{home}/", 0) == 0)
        return HomePath(arg.substr(7));
    return arg;
}

TEST_F(WebpJxl, FilesOfTheReferenceToolsLoadAsTheToolsDecodeThem)
{
    // The PNG without ImageMagick's gamma and chromaticity chunks: a picture tagged so is
    // decoded into another colour space, with its profile for the colour management to apply.
    ASSERT_TRUE(Make({ "convert", HomePath("deep.ppm"), "-depth", "16", "-define",
        "png:exclude-chunks=gAMA,cHRM,bKGD,date,tIME", HomePath("deep.png") }));
    const CorpusRow rows[] = {
        { "WebP lossy", "lossy.webp",
            { "cwebp", "-quiet", "-q", "90", "{home}/colour.ppm", "-o", "{out}" }, &kDwebp,
            kFormatWebp, 45 },
        { "WebP lossy, 33 x 17", "odd.webp",
            { "cwebp", "-quiet", "-q", "90", "{home}/odd.ppm", "-o", "{out}" }, &kDwebp,
            kFormatWebp, 45 },
        { "WebP lossy with alpha", "alpha.webp",
            { "cwebp", "-quiet", "-q", "90", "{home}/alpha.pam", "-o", "{out}" }, &kDwebp,
            kFormatWebp, 45 },
        { "WebP lossless", "lossless.webp",
            { "cwebp", "-quiet", "-lossless", "{home}/colour.ppm", "-o", "{out}" }, &kDwebp,
            kFormatWebpLossless, 0 },
        { "WebP lossless with alpha", "lossless_alpha.webp",
            { "cwebp", "-quiet", "-lossless", "-exact", "{home}/alpha.pam", "-o", "{out}" },
            &kDwebp, kFormatWebpLossless, 0 },
        { "JPEG XL, 8 bits", "colour.jxl",
            { "cjxl", "--quiet", "-d", "1", "{home}/colour.ppm", "{out}" }, &kDjxl, kFormatJxl,
            45 },
        { "JPEG XL from a 16-bit PNG", "deep.jxl",
            { "cjxl", "--quiet", "-d", "1", "{home}/deep.png", "{out}" }, &kDjxl, kFormatJxl, 45 },
        { "JPEG XL with alpha", "alpha.jxl",
            { "cjxl", "--quiet", "-d", "1", "{home}/alpha.pam", "{out}" }, &kDjxl, kFormatJxl, 45 },
        { "JPEG XL grey", "grey.jxl", { "cjxl", "--quiet", "-d", "1", "{home}/grey.pgm", "{out}" },
            &kDjxl, kFormatJxl, 45 },
        { "JPEG XL lossless", "lossless.jxl",
            { "cjxl", "--quiet", "-d", "0", "{home}/colour.ppm", "{out}" }, &kDjxl, kFormatJxl, 0 },
    };
    for (const CorpusRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = HomePath(row.file);
        std::vector<std::string> argv;
        for (const std::string& a : row.make)
            argv.push_back(Expand(a, path));
        Picture ref;
        if (!Make(argv) || !Decode(*row.decode, path, &ref)) {
            ADD_FAILURE() << "the tool did not make and decode the file";
            continue;
        }
        CImageFileInfo info;
        EXPECT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.width, DWORD(ref.width));
        EXPECT_EQ(info.height, DWORD(ref.height));
        EXPECT_EQ(info.bitsPerPixel, ref.alpha.empty() ? 24 : 32);
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        if (!loaded.bitmap || loaded.bitmap->Width != ref.width
            || loaded.bitmap->Height != ref.height) {
            ADD_FAILURE() << "not loaded at the tool's size";
            continue;
        }
        const double psnr = Psnr(loaded.bitmap, ref);
        if (row.minPsnr == 0)
            EXPECT_EQ(psnr, 99.0) << "not every pixel as the tool decodes it";
        else
            EXPECT_GE(psnr, row.minPsnr);
        if (!ref.alpha.empty()) {
            EXPECT_TRUE(loaded.bitmap->HasAlpha);
            EXPECT_EQ(AlphaDifferences(loaded.bitmap, ref), 0) << "transparency not as decoded";
        }
    }
}

TEST_F(WebpJxl, AnAnimatedWebpHasItsFramesAndDelaysAsWritten)
{
    const std::string path = HomePath("moving.webp");
    ASSERT_TRUE(Make({ "img2webp", "-lossless", "-d", "100", HomePath("colour.ppm"), "-d", "250",
        HomePath("alpha.pam"), "-d", "400", HomePath("colour.ppm"), "-o", path }));
    CImageFileInfo info;
    ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
    EXPECT_TRUE(info.flags & CImageFileInfo::kFlagAnimated);
    EXPECT_EQ(info.pageCount, 1u) << "an animation's frames are no pages";
    EXPECT_EQ(info.width, 72u);
    // The picture a load gives (a thumbnail, a slide) is the first frame.
    BitmapOwner first;
    first.bitmap = LoadImageFile(path.c_str(), nullptr).Detach();
    ASSERT_NE(first.bitmap, nullptr);
    Picture still;
    ASSERT_TRUE(Make(
        { "cwebp", "-quiet", "-lossless", HomePath("colour.ppm"), "-o", HomePath("still.webp") }));
    ASSERT_TRUE(Decode(kDwebp, HomePath("still.webp"), &still));
    EXPECT_EQ(Psnr(first.bitmap, still), 99.0);

    HKITBITMAPLIST list = nullptr;
    ASSERT_EQ(KitCreateBitmapList(&list), KIT_SUCCESS);
    int loops = -1;
    ASSERT_EQ(KitLoadAnimationFile(path.c_str(), list, KIT_ORDER_BGR, &loops), KIT_SUCCESS);
    int count = 0;
    KitGetBitmapListCount(list, &count);
    ASSERT_EQ(count, 3);
    const DWORD delays[] = { 100, 250, 400 };
    for (int i = 0; i < count; ++i) {
        const KitBitmap* frame = KitGetBitmapListItem(list, i);
        EXPECT_EQ(frame->Delay, delays[i]) << i;
        EXPECT_EQ(frame->Width, 72);
        EXPECT_EQ(frame->Height, 48);
    }
    EXPECT_EQ(loops, 0) << "for ever";
    EXPECT_EQ(Psnr(KitGetBitmapListItem(list, 2), still), 99.0);
    KitDestroyBitmapList(list);

    // A still WebP has no frames to play.
    ASSERT_EQ(KitCreateBitmapList(&list), KIT_SUCCESS);
    EXPECT_EQ(KitLoadAnimationFile(HomePath("still.webp").c_str(), list, KIT_ORDER_BGR, nullptr),
        KIT_ERROR_IMAGE_TYPE);
    KitDestroyBitmapList(list);
}

// A 24-bit picture of colour ramps, as Save As gets it from a window.
KitBitmap* Ramps()
{
    KitBitmap* b = new KitBitmap {};
    if (KitCreateBitmap(
            b, KIT_MEMORY_CONVENTIONAL, 64, 40, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS) {
        delete b;
        return nullptr;
    }
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 64; ++x)
            KitPutPixelColor(b, y, x, RGB(x * 4, y * 6, 60 + x * 2 + y));
    return b;
}

TEST_F(WebpJxl, SaveAsWritesFilesTheToolsReadWithTheExifFieldsKept)
{
    if (!HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing (scripts/deps.sh installs it)";
    BitmapOwner picture;
    picture.bitmap = Ramps();
    ASSERT_NE(picture.bitmap, nullptr);
    Picture original;
    original.width = 64;
    original.height = 40;
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 64; ++x) {
            const COLORREF c = KitGetPixelColor(picture.bitmap, y, x);
            original.pixels.push_back(
                uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    CMetaTagList metadata;
    MetaFieldRecord& description = metadata.AddTail();
    description.id = kMetaDescription;
    description.type = 2;
    description.text = "Harbour at dawn";
    MetaFieldRecord& make = metadata.AddTail();
    make.id = kMetaMake;
    make.type = 2;
    make.text = "Glimmora test camera";

    struct SaveRow {
        const char* file;
        DWORD format;
        WORD qFactor; // 2: the finest (JPEG XL then lossless)
        const std::vector<std::string>* decode;
        double minPsnr;
    };
    const SaveRow rows[] = {
        { "saved.webp", kFormatWebp, 10, &kDwebp, 38 },
        { "saved_lossless.webp", kFormatWebpLossless, 10, &kDwebp, 0 },
        { "saved.jxl", kFormatJxl, 10, &kDjxl, 38 },
        { "saved_lossless.jxl", kFormatJxl, 2, &kDjxl, 0 },
    };
    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = HomePath(row.file);
        CImageSaveOptions options;
        options.SelectFormatCode(row.format);
        options.m_bitsPerPixel = 24;
        options.m_qFactor = row.qFactor;
        ASSERT_EQ(SaveImageFile(path.c_str(), picture.bitmap, &options, nullptr, &metadata, nullptr,
                      nullptr, nullptr),
            1);
        Picture back;
        ASSERT_TRUE(Decode(*row.decode, path, &back));
        ASSERT_EQ(back.width, 64);
        ASSERT_EQ(back.height, 40);
        // The tool's decode against the picture saved.
        BitmapOwner decoded;
        decoded.bitmap = LoadImageFile(path.c_str(), nullptr).Detach();
        ASSERT_NE(decoded.bitmap, nullptr);
        const double psnr = Psnr(decoded.bitmap, original);
        EXPECT_EQ(Psnr(decoded.bitmap, back), 99.0) << "the loader and the tool disagree";
        if (row.minPsnr == 0)
            EXPECT_EQ(psnr, 99.0);
        else
            EXPECT_GE(psnr, row.minPsnr);
        std::string said;
        ASSERT_EQ(RunTool({ "exiftool", "-s3", "-ImageDescription", "-Make", path }, &said), 0);
        EXPECT_EQ(said, "Harbour at dawn\nGlimmora test camera\n");
        // The program's own Exif reader finds them too.
        CMetaTagList read;
        ASSERT_EQ(ReadImageMetadata(path.c_str(), DWORD(-1), read), S_OK);
        const MetaFieldRecord* found = read.FindById(kMetaMake);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(static_cast<LPCTSTR>(found->text), "Glimmora test camera");
    }
}

// A camera's Exif block put into a WebP file by webpmux: its orientation turns the picture.
TEST_F(WebpJxl, TheExifChunkOfAWebpGivesItsOrientation)
{
    if (!HaveTool("webpmux") || !HaveTool("exiftool"))
        GTEST_SKIP() << "webpmux or exiftool is missing (scripts/deps.sh installs them)";
    ASSERT_TRUE(Make({ "convert", HomePath("colour.ppm"), HomePath("turned.jpg") }));
    ASSERT_TRUE(Make({ "exiftool", "-q", "-overwrite_original", "-Orientation#=6",
        "-DateTimeOriginal=2021:06:05 04:03:02", HomePath("turned.jpg") }));
    ASSERT_TRUE(Make({ "sh", "-c",
        "exiftool -b -Exif \"$0\" > \"$0.exif\" && cwebp -quiet -q 90 \"$1\" -o \"$1.in.webp\" && "
        "webpmux -set exif \"$0.exif\" \"$1.in.webp\" -o \"$2\"",
        HomePath("turned.jpg"), HomePath("colour.ppm"), HomePath("turned.webp") }));
    CImageFileInfo info;
    ASSERT_GT(GetImageFileInfo(HomePath("turned.webp").c_str(), &info), 0);
    EXPECT_EQ(info.orientation, 6);
    BitmapOwner loaded;
    loaded.bitmap = LoadImageFile(HomePath("turned.webp").c_str(), nullptr).Detach();
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(loaded.bitmap->Width, 48) << "turned upright";
    EXPECT_EQ(loaded.bitmap->Height, 72);
    CMetaTagList read;
    ASSERT_EQ(ReadImageMetadata(HomePath("turned.webp").c_str(), DWORD(-1), read), S_OK);
    bool dated = false;
    for (const MetaFieldRecord& record : read)
        dated = dated || record.text.Find("2021:06:05 04:03:02") != -1;
    EXPECT_TRUE(dated) << "the date the picture was taken";
}

// A thumbnail of a large JPEG XL picture comes from its DC pass: no AC coefficient decoded,
// yet the picture is there at its size, close to the whole decode.
TEST_F(WebpJxl, AJpegXlThumbnailComesFromTheDcPass)
{
    std::string big = "P6\n640 480\n255\n";
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            big += char(x * 255 / 639);
            big += char(y * 255 / 479);
            big += char(int(128 + 100 * std::sin(x / 40.0) * std::cos(y / 50.0)));
        }
    WriteFileBytes(HomePath("big.ppm"), big);
    const std::string path = HomePath("big.jxl");
    ASSERT_TRUE(Make({ "cjxl", "--quiet", "-d", "1", "-p", HomePath("big.ppm"), path }));
    BitmapOwner whole, small;
    whole.bitmap = LoadImageFile(path.c_str(), nullptr).Detach();
    ASSERT_NE(whole.bitmap, nullptr);
    const SIZE box { 64, 48 };
    CImageFileInfo info;
    small.bitmap
        = LoadImageFileEx(path.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE, &box)
              .Detach();
    ASSERT_NE(small.bitmap, nullptr);
    EXPECT_GE(small.bitmap->Width, box.cx);
    EXPECT_GE(small.bitmap->Height, box.cy);
    ASSERT_EQ(small.bitmap->Width, 640);
    Picture ref;
    ref.width = 640;
    ref.height = 480;
    for (LONG y = 0; y < 480; ++y)
        for (LONG x = 0; x < 640; ++x) {
            const COLORREF c = KitGetPixelColor(whole.bitmap, y, x);
            ref.pixels.push_back(
                uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    const double psnr = Psnr(small.bitmap, ref);
    EXPECT_GE(psnr, 25.0) << "the DC pass is the picture, blurred";
    EXPECT_LT(psnr, 99.0) << "not the whole decode";
}

// Cut files: the header alone, half the file, all but the last bytes. Each is described or
// loaded with an error, never a picture of grey, and nothing crashes.
TEST_F(WebpJxl, CutFilesAreRefusedCleanly)
{
    ASSERT_TRUE(Make(
        { "cwebp", "-quiet", "-q", "80", HomePath("colour.ppm"), "-o", HomePath("whole.webp") }));
    ASSERT_TRUE(Make({ "img2webp", "-lossy", "-d", "100", HomePath("colour.ppm"), "-d", "100",
        HomePath("alpha.pam"), "-o", HomePath("whole_moving.webp") }));
    ASSERT_TRUE(
        Make({ "cjxl", "--quiet", "-d", "1", HomePath("colour.ppm"), HomePath("whole.jxl") }));
    for (const char* name : { "whole.webp", "whole_moving.webp", "whole.jxl" }) {
        const std::string bytes = ReadFileBytes(HomePath(name));
        for (size_t keep : { size_t(20), bytes.size() / 2, bytes.size() - 8 }) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
            const std::string path = HomePath(std::string("cut_") + name);
            WriteFileBytes(path, bytes.substr(0, keep));
            BitmapOwner loaded;
            loaded.bitmap = LoadImageFile(path.c_str(), nullptr).Detach();
            EXPECT_EQ(loaded.bitmap, nullptr);
            HKITBITMAPLIST list = nullptr;
            ASSERT_EQ(KitCreateBitmapList(&list), KIT_SUCCESS);
            EXPECT_NE(
                KitLoadAnimationFile(path.c_str(), list, KIT_ORDER_BGR, nullptr), KIT_SUCCESS);
            KitDestroyBitmapList(list);
        }
    }
}

// Files the fuzzer found: JPEG XL codestreams that announce a preview too small for the
// thumbnail asked. The decoder then waits for a preview buffer the loader never gives; the
// loader asks for the preview only where it serves, so each is refused instead of hanging.
TEST(WebpJxlFound, APreviewTooSmallForTheThumbnailIsNotWaitedForEver)
{
    const std::vector<std::vector<unsigned char>> files = {
        // 14 x 8, preview 1 x 9, cut after its headers
        { 0xff, 0x0a, 0x41, 0x85, 0x40, 0x00, 0x00, 0x18, 0x94, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00 },
        // 14 x 8 grey, preview 66 x 33, cut inside its first frame
        { 0xff, 0x0a, 0x41, 0x85, 0x00, 0x0f, 0x40, 0x71, 0x21, 0x08, 0x02, 0x01, 0xf2, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9c, 0x4c },
    };
    const SIZE box { 100, 100 };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = HomePath("found" + std::to_string(i) + ".jxl");
        WriteFileBytes(path, std::string(files[i].begin(), files[i].end()));
        CImageFileInfo info;
        BitmapOwner loaded;
        loaded.bitmap = LoadImageFileEx(
            path.c_str(), &info, TRUE, FALSE, nullptr, nullptr, nullptr, FALSE, &box)
                            .Detach();
        EXPECT_EQ(loaded.bitmap, nullptr);
    }
}

} // namespace webp_jxl_test
