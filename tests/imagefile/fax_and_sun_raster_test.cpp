// tests/imagefile/fax_and_sun_raster_test.cpp
//
// Raw Group 3 fax and Sun raster files as other programs write them, made here by netpbm and
// ImageMagick and loaded through the program's loader (what the image window calls), each
// compared pixel by pixel with netpbm's own decode (g3topbm, rasttopnm): fax of each paper
// width and both bit orders, Sun raster of each depth, plain and byte-encoded, with rows of
// odd width; a Sun header whose data size is absurd; a portrait Photo CD picture.
#include "imagefile/image_loading.h"

#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

// A namespace of its own: the corpus test beside it, built in the same unit, has helpers of
// the same names.
namespace fax_and_sun_raster {
namespace {

using namespace glimmora::test;

// A decoded picture: 0x00RRGGBB per pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Binary PBM, PGM and PPM of 8-bit samples, as g3topbm, rasttopnm and ImageMagick write them.
bool ParsePnm(const std::string& bytes, Picture* out)
{
    size_t at = 2;
    auto number = [&]() -> long {
        while (at < bytes.size()
            && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#'))
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        long v = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            v = v * 10 + (bytes[at++] - '0');
        return v;
    };
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '4' || bytes[1] > '6')
        return false;
    const char kind = bytes[1];
    out->width = int(number());
    out->height = int(number());
    if (kind != '4' && number() != 255)
        return false;
    ++at;
    const size_t rowBytes = kind == '4' ? size_t(out->width + 7) / 8
        : kind == '5'                   ? size_t(out->width)
                                        : size_t(out->width) * 3;
    if (out->width <= 0 || out->height <= 0 || bytes.size() < at + rowBytes * size_t(out->height))
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    out->pixels.clear();
    for (int y = 0; y < out->height; ++y) {
        const unsigned char* row = d + rowBytes * size_t(y);
        for (int x = 0; x < out->width; ++x) {
            if (kind == '4')
                out->pixels.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF);
            else if (kind == '5')
                out->pixels.push_back(row[x] * 0x010101u);
            else
                out->pixels.push_back(
                    uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
        }
    }
    return true;
}

// The tool's standard output as a picture.
bool Decode(const std::vector<std::string>& argv, Picture* out)
{
    std::string bytes;
    return RunToolForData(argv, &bytes) == 0 && ParsePnm(bytes, out);
}

struct BitmapOwner {
    KitBitmap* bitmap = nullptr;
    ~BitmapOwner() { FreeBitmap(bitmap); }
};

// Pixels of the bitmap that differ from the picture (all of them when the sizes differ).
long DifferentPixels(const KitBitmap* b, const Picture& ref)
{
    if (!b || b->Width != ref.width || b->Height != ref.height)
        return long(ref.width) * ref.height;
    long different = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const COLORREF c = KitGetPixelColor(b, y, x);
            const uint32_t p
                = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            if (p != ref.At(x, y))
                ++different;
        }
    return different;
}

double Psnr(const KitBitmap* b, const Picture& ref)
{
    double sum = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const COLORREF c = KitGetPixelColor(b, y, x);
            const uint32_t r = ref.At(x, y);
            const int d[3] = { int(GetRValue(c)) - int(r >> 16 & 0xFF),
                int(GetGValue(c)) - int(r >> 8 & 0xFF), int(GetBValue(c)) - int(r & 0xFF) };
            for (int k : d)
                sum += double(k) * k;
        }
    const double mse = sum / (3.0 * ref.width * ref.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::string Pnm(const char* magic, int w, int h, const std::string& samples)
{
    return std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h)
        + (magic[1] == '4' ? "\n" : "\n255\n") + samples;
}

// The pictures the writers are given, made in the test's home:
//   odd.pbm    17 x 13 black and white, odd.pgm 17 x 13 grey (128 among its levels: the
//              byte-encoded escape), odd.ppm 17 x 13 of 221 colours, many.ppm 33 x 29 of
//              957 colours (more than a colour map holds)
//   runs.pbm   runs of every length up to a page across, for each fax width
void MakeSources()
{
    std::string bits, grey, colour, many;
    for (int y = 0; y < 13; ++y) {
        std::string row(3, '\0');
        for (int x = 0; x < 17; ++x) {
            if ((x + y) % 3 == 0 || x == 16 || y == 0)
                row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
            grey += char(x < 6 ? 128 : (x * 15 + y * 7) & 0xFF);
            colour += char(x * 15);
            colour += char(y * 20);
            colour += char(x < 8 ? 128 : 200);
        }
        bits += row;
    }
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 33; ++x) {
            many += char(x * 7 + y);
            many += char(y * 8);
            many += char((x * 31 + y * 17) & 0xFF);
        }
    WriteFileBytes(HomePath("odd.pbm"), Pnm("P4", 17, 13, bits));
    WriteFileBytes(HomePath("odd.pgm"), Pnm("P5", 17, 13, grey));
    WriteFileBytes(HomePath("odd.ppm"), Pnm("P6", 17, 13, colour));
    WriteFileBytes(HomePath("many.ppm"), Pnm("P6", 33, 29, many));
    // Rows of runs alternating white and black, from a pixel to most of the widest page.
    const int w = 2432, h = 48;
    std::string page;
    for (int y = 0; y < h; ++y) {
        std::string row(size_t(w + 7) / 8, '\0');
        const int longest = y < 16 ? 64 : y < 32 ? 700 : 2300;
        int x = 0;
        bool black = y % 2 == 1;
        for (int k = 0; x < w; ++k, black = !black) {
            const int run = 1 + (k * 37 + y * 101) % longest;
            for (int i = 0; i < run && x < w; ++i, ++x)
                if (black)
                    row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        page += row;
    }
    WriteFileBytes(HomePath("runs.pbm"), Pnm("P4", w, h, page));
    std::string narrow;
    for (int y = 0; y < h; ++y)
        narrow += page.substr(size_t(y) * (w + 7) / 8, 1700 / 8);
    WriteFileBytes(HomePath("runs1700.pbm"), Pnm("P4", 1700 / 8 * 8, h, narrow));
}

struct ForeignFile {
    const char* name;
    const char* file; // its name in the home (the extension tells the program the format)
    std::string make; // a shell command writing $OUT from the sources in $HOME_DIR
    std::vector<std::string> decode; // the writer's own decode, "{out}" the file
    DWORD format; // the format code the program reports
    DWORD bits; // the loaded bitmap's depth
};

std::vector<std::string> WithFile(const std::vector<std::string>& argv, const std::string& path)
{
    std::vector<std::string> out;
    for (const std::string& a : argv)
        out.push_back(a == "{out}" ? path : a);
    return out;
}

class FaxAndSunRaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSources();
        // The program makes a fax of 204 x 196 dpi taller on loading; here sizes compare with
        // the writers' own.
        WriteSettingDword("Image", "ResolutionCorrect", 0);
    }
    bool Make(const ForeignFile& f, const std::string& path)
    {
        std::string said;
        const int rc = RunTool(
            { "sh", "-c", "cd \"$0\" && OUT=\"$1\" && " + f.make, TempHome(), path }, &said);
        EXPECT_EQ(rc, 0) << said;
        return rc == 0;
    }
};

// Every file: described with its format and size, loaded whole, every pixel as the writer's
// own decoder sees it.
TEST_F(FaxAndSunRaster, FilesOfOtherProgramsLoadAsTheirOwnDecodersRead)
{
    const std::vector<std::string> g3 = { "g3topbm", "{out}" };
    const std::vector<std::string> g3lsb = { "g3topbm", "-reversebits", "{out}" };
    const std::vector<std::string> ras = { "rasttopnm", "{out}" };
    const ForeignFile files[] = {
        // name                               file          make                decode fmt bits
        { "fax, pbmtog3 (1728)", "a.fax", "pbmtog3 runs1700.pbm > \"$OUT\"", g3, 66, 1 },
        { "fax, pbmtog3, LSB first", "b.fax", "pbmtog3 -reversebits runs1700.pbm > \"$OUT\"", g3lsb,
            66, 1 },
        { "fax, pbmtog3, 2048 across", "c.fax",
            "pnmcut -width 2048 runs.pbm | pbmtog3 -nofixedwidth > \"$OUT\"", g3, 66, 1 },
        { "fax, pbmtog3, 2432 across, rows aligned", "d.fax",
            "pbmtog3 -nofixedwidth -align16 runs.pbm > \"$OUT\"", g3, 66, 1 },
        { "fax, pbmtog3, 2432 across, LSB first", "e.fax",
            "pbmtog3 -nofixedwidth -reversebits runs.pbm > \"$OUT\"", g3lsb, 66, 1 },
        { "fax, pbmtog3, its own width (17)", "f.fax", "pbmtog3 -nofixedwidth odd.pbm > \"$OUT\"",
            g3, 66, 1 },
        { "fax, ImageMagick FAX:", "g.fax", "convert odd.pbm \"fax:$OUT\"", g3, 66, 1 },
        { "fax, ImageMagick G3:", "h.fax", "convert runs1700.pbm \"g3:$OUT\"", g3, 66, 1 },
        { "Sun 1-bit", "a.ras", "pnmtorast -standard odd.pbm > \"$OUT\"", ras, 55, 1 },
        { "Sun 1-bit byte-encoded", "b.ras", "pnmtorast -rle odd.pbm > \"$OUT\"", ras, 55, 1 },
        { "Sun 1-bit byte-encoded, long runs", "k.ras", "pnmtorast -rle runs1700.pbm > \"$OUT\"",
            ras, 55, 1 },
        { "Sun 8-bit grey", "c.ras", "pnmtorast -standard odd.pgm > \"$OUT\"", ras, 55, 8 },
        { "Sun 8-bit grey byte-encoded", "d.ras", "pnmtorast -rle odd.pgm > \"$OUT\"", ras, 55, 8 },
        { "Sun 8-bit colour map byte-encoded", "e.ras", "pnmtorast -rle odd.ppm > \"$OUT\"", ras,
            55, 8 },
        { "Sun 24-bit", "f.ras", "pnmtorast -standard many.ppm > \"$OUT\"", ras, 55, 24 },
        { "Sun 24-bit byte-encoded", "g.ras", "pnmtorast -rle many.ppm > \"$OUT\"", ras, 55, 24 },
        { "Sun 24-bit RGB, ImageMagick", "h.ras", "convert many.ppm \"sun:$OUT\"", ras, 55, 24 },
        { "Sun 32-bit, ImageMagick", "i.ras",
            "convert many.ppm -alpha set -channel A -evaluate set 50% \"sun:$OUT\"", ras, 55, 24 },
        { "Sun 8-bit colour map, ImageMagick", "j.ras",
            "convert odd.ppm -type Palette \"sun:$OUT\"", ras, 55, 8 },
    };
    for (const ForeignFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = HomePath(f.file);
        Picture ref;
        if (!Make(f, path) || !Decode(WithFile(f.decode, path), &ref)) {
            ADD_FAILURE() << "the writer did not make and decode the file";
            continue;
        }
        CImageFileInfo info;
        EXPECT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, f.format);
        EXPECT_EQ(info.width, DWORD(ref.width));
        EXPECT_EQ(info.height, DWORD(ref.height));
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        if (!loaded.bitmap) {
            ADD_FAILURE() << "not loaded";
            continue;
        }
        EXPECT_EQ(loaded.bitmap->Width, ref.width);
        EXPECT_EQ(loaded.bitmap->Height, ref.height);
        EXPECT_EQ(DWORD(loaded.bitmap->BitsPerPixel), f.bits);
        EXPECT_EQ(DifferentPixels(loaded.bitmap, ref), 0) << "pixels unlike the writer's decode";
    }
}

// Damaged Sun headers: a data size of 4 GB is not believed (the rows are read as the width
// and height bound them), and a picture larger than its data could hold is refused before
// anything is allocated for it.
TEST_F(FaxAndSunRaster, SunHeadersThatLieAreNotBelieved)
{
    const std::string made = HomePath("made.ras");
    ASSERT_EQ(
        RunTool({ "sh", "-c", "pnmtorast -rle \"$0\" > \"$1\"", HomePath("odd.pgm"), made }), 0);
    Picture ref;
    ASSERT_TRUE(Decode({ "rasttopnm", made }, &ref));
    std::string bytes = ReadFileBytes(made);
    ASSERT_GT(bytes.size(), 32u);

    std::string huge = bytes;
    huge.replace(16, 4, "\xFF\xFF\xFF\xFF"); // length
    const std::string hugePath = HomePath("length.ras");
    WriteFileBytes(hugePath, huge);
    BitmapOwner loaded;
    loaded.bitmap
        = LoadImageFileEx(hugePath.c_str(), nullptr, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(DifferentPixels(loaded.bitmap, ref), 0);

    // 60000 x 60000 at 8 bits (3.4 GB) from a few hundred bytes.
    std::string big = bytes;
    big.replace(4, 8, std::string("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));
    const std::string bigPath = HomePath("big.ras");
    WriteFileBytes(bigPath, big);
    BitmapOwner refused;
    refused.bitmap
        = LoadImageFileEx(bigPath.c_str(), nullptr, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    EXPECT_EQ(refused.bitmap, nullptr);
}

// A portrait Photo CD picture is stored on its side with a quarter turn in its image pack
// attributes: it is described and loaded upright, at its stored sizes turned.
TEST_F(FaxAndSunRaster, PortraitPhotoCdLoadsUpright)
{
    std::string samples;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 512; ++x) {
            samples += char(x < 256 ? 220 : 30);
            samples += char(y < 384 ? 200 : 40);
            samples += char(y / 3);
        }
    const std::string source = HomePath("portrait.ppm");
    WriteFileBytes(source, Pnm("P6", 512, 768, samples));
    const std::string pcd = HomePath("portrait.pcd");
    ASSERT_EQ(RunTool({ "convert", source, pcd }), 0);
    const std::string bytes = ReadFileBytes(pcd);
    ASSERT_GT(bytes.size(), 0xE02u);
    ASSERT_EQ(bytes[0xE02] & 3, 1) << "the writer did not store the picture turned";
    Picture ref;
    ASSERT_TRUE(Decode({ "convert", pcd, "ppm:-" }, &ref));
    ASSERT_EQ(ref.width, 512);

    WriteSettingDword("Image", "PCDResolution", 3);
    CImageFileInfo info;
    ASSERT_GT(GetImageFileInfo(pcd.c_str(), &info), 0);
    EXPECT_EQ(info.width, 512u);
    EXPECT_EQ(info.height, 768u);
    BitmapOwner loaded;
    loaded.bitmap
        = LoadImageFileEx(pcd.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(loaded.bitmap, nullptr);
    ASSERT_EQ(loaded.bitmap->Width, 512);
    ASSERT_EQ(loaded.bitmap->Height, 768);
    EXPECT_GE(Psnr(loaded.bitmap, ref), 40);

    // Its thumbnail is the stored 192 x 128 size, turned upright too.
    CImageFileInfo thumbInfo;
    BitmapOwner thumb;
    thumb.bitmap
        = LoadImageFileEx(pcd.c_str(), &thumbInfo, TRUE, TRUE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(thumb.bitmap, nullptr);
    EXPECT_EQ(thumb.bitmap->Width, 128);
    EXPECT_EQ(thumb.bitmap->Height, 192);
}

} // namespace
} // namespace fax_and_sun_raster
