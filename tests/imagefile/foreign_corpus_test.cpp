// tests/imagefile/foreign_corpus_test.cpp
//
// Files of every format group the program lists, made at test time by writers that are not
// ours (ImageMagick, netpbm, libtiff's tools, PIL, libgsf, Ghostscript; FlashPix and IOCA
// put together by tests/data/foreign_writers.py from their parts), each loaded through the
// program's loader and compared with the writer's own decode of the same file: to the pixel
// where the format is lossless, by PSNR where it is not (Photo CD's colour space, JPEG,
// drawings rasterised by another renderer). The picture sources are made here as PPM.
#include "imagefile/image_loading.h"

#include "core/options.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/raw_fax_params.h"
#include "tests/imagefile/reference_pictures.h"
#include "tests/support/build_folders.h"
#include "tests/support/metafile_bytes.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using namespace glimmora::test;

using Picture = ReferencePicture;

// The source pictures, made once per test in the test's home.
std::string Source(const std::string& name)
{
    return HomePath(name);
}

void MakeSources()
{
    const int w = 72, h = 48;
    std::string colour = "P6\n72 48\n255\n", grey = "P5\n72 48\n255\n",
                sixteen = "P6\n72 48\n255\n", four = sixteen, eight = sixteen;
    std::string bilevel = "P4\n72 48\n";
    for (int y = 0; y < h; ++y) {
        std::string bits(size_t(w / 8), '\0');
        for (int x = 0; x < w; ++x) {
            colour += char(x * 255 / (w - 1));
            colour += char(y * 255 / (h - 1));
            colour += char(((x / 12 + y / 12) % 2) ? 200 : 40);
            grey += char((x * 3 + y * 2) & 0xFF);
            const int i = (x / 18) + 4 * (y / 12); // 16 blocks, 16 colours
            sixteen += char((i * 53) & 0xFF);
            sixteen += char((i * 97 + 30) & 0xFF);
            sixteen += char((i * 29 + 120) & 0xFF);
            // The same blocks in 4 and in 8 colours, for writers of fewer planes.
            for (auto [picture, colours] : { std::pair { &four, 4 }, std::pair { &eight, 8 } }) {
                const int k = i % colours;
                *picture += char(k & 1 ? 230 : 20);
                *picture += char(k & 2 ? 200 : 50);
                *picture += char(k & 4 ? 210 : 90);
            }
            const bool black = (x / 6 + y / 6) % 2 == 0 || (x > 30 && x < 40);
            if (black)
                bits[size_t(x / 8)] = char(bits[size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        bilevel += bits;
    }
    WriteFileBytes(Source("colour.ppm"), colour);
    WriteFileBytes(Source("grey.pgm"), grey);
    WriteFileBytes(Source("sixteen.ppm"), sixteen);
    WriteFileBytes(Source("four.ppm"), four);
    WriteFileBytes(Source("eight.ppm"), eight);
    WriteFileBytes(Source("bilevel.pbm"), bilevel);
    // A Photo CD holds 768 x 512 pictures.
    std::string base = "P6\n768 512\n255\n";
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 768; ++x) {
            base += char(x / 3);
            base += char(y / 2);
            base += char(((x / 64 + y / 64) % 2) ? 220 : 30);
        }
    WriteFileBytes(Source("base.ppm"), base);
    // A drawing for the metafile and PostScript writers: filled shapes, 2 x 1.5 inches.
    WriteFileBytes(Source("source.wmf"), WindowsMetafileBytes());
    WriteFileBytes(Source("drawing.ps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 108\n"
        "1 0 0 setrgbcolor 10 10 60 40 rectfill\n"
        "0 0 1 setrgbcolor newpath 100 60 30 0 360 arc fill\n"
        "0 0.6 0 setrgbcolor newpath 20 70 moveto 70 100 lineto 70 60 lineto closepath fill\n"
        "showpage\n");
}

// Runs a tool whose standard output is the file it makes.
bool RunInto(const std::vector<std::string>& argv, const std::string& path)
{
    std::string out;
    if (RunToolForData(argv, &out) != 0 || out.empty())
        return false;
    WriteFileBytes(path, out);
    return true;
}

bool Decode(const std::vector<std::string>& argv, Picture* ref)
{
    std::string out;
    return RunToolForData(argv, &out) == 0 && ParsePnm(out, ref);
}

struct CorpusRow {
    const char* name; // group and variant
    const char* file; // name of the file made (its extension matters)
    std::vector<std::string> make; // "{src:<source>}" and "{out}" are replaced; "{stdout}" last:
                                   // the tool writes the file to its standard output
    std::vector<std::string> decode; // the writer's own decode to PNM on standard output
    DWORD format; // the format code the program describes the file with
    double minPsnr; // 0: every pixel as the writer decodes it
};

std::string Expand(const std::string& arg, const std::string& out)
{
    if (arg == "{out}")
        return out;
    if (arg.rfind("{src:", 0) == 0)
        return Source(arg.substr(5, arg.size() - 6));
    if (arg.rfind("{data:", 0) == 0)
        return TestDataFolder() + "/" + arg.substr(6, arg.size() - 7);
    if (arg.rfind("ppm:{out}", 0) == 0)
        return "ppm:" + out;
    const size_t at = arg.find("{out}");
    if (at != std::string::npos)
        return arg.substr(0, at) + out + arg.substr(at + 5);
    return arg;
}

std::vector<std::string> ExpandAll(const std::vector<std::string>& argv, const std::string& out)
{
    std::vector<std::string> result;
    for (const std::string& a : argv)
        if (a != "{stdout}")
            result.push_back(Expand(a, out));
    return result;
}

bool MakeFile(const CorpusRow& row, const std::string& out)
{
    const bool toStdout = !row.make.empty() && row.make.back() == "{stdout}";
    const std::vector<std::string> argv = ExpandAll(row.make, out);
    if (toStdout)
        return RunInto(argv, out);
    std::string said;
    return RunTool(argv, &said) == 0;
}

// PIL's decode of a file as PAM (alpha kept) on standard output.
constexpr const char* kPilDecode
    = "import sys; from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im = im.convert('RGBA' if 'A' in im.mode or 'transparency' in im.info else 'RGB')\n"
      "depth = len(im.getbands())\n"
      "sys.stdout.buffer.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH %d\\nMAXVAL 255\\nENDHDR\\n'"
      " % (im.width, im.height, depth) + im.tobytes())\n";

// A grey picture with an alpha ramp across it ("LA"), saved as TGA by PIL (run-length coded
// when the third argument says "rle").
constexpr const char* kPilGreyAlpha = "import sys; from PIL import Image\n"
                                      "grey = Image.open(sys.argv[1]).convert('L')\n"
                                      "alpha = Image.new('L', grey.size)\n"
                                      "alpha.putdata([(x * 7 + y * 3) % 256 for y in "
                                      "range(grey.height) for x in range(grey.width)])\n"
                                      "im = Image.merge('LA', (grey, alpha))\n"
                                      "im.save(sys.argv[2], rle=sys.argv[3] == 'rle')\n";

// Adds to a Photoshop file the version information that says it keeps no real composite.
constexpr const char* kDenyComposite
    = "import struct, sys\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "at = 30 + struct.unpack('>I', d[26:30])[0]\n"
      "length = struct.unpack('>I', d[at:at + 4])[0]\n"
      "block = b'8BIM' + struct.pack('>HHI', 0x0421, 0, 6) + bytes([0, 0, 0, 1, 0, 0])\n"
      "d = d[:at] + struct.pack('>I', length + len(block)) + d[at + 4:at + 4 + length] + block"
      " + d[at + 4 + length:]\n"
      "open(sys.argv[2], 'wb').write(d)\n";

const std::vector<CorpusRow>& Corpus()
{
    static const std::vector<CorpusRow> rows = {
        // name                       file              make, decode, format, PSNR
        { "Photoshop (ImageMagick)", "picture.psd", { "convert", "{src:colour.ppm}", "{out}" },
            { "convert", "{out}[0]", "ppm:-" }, 76, 0 },
        { "Photoshop grey", "grey.psd", { "convert", "{src:grey.pgm}", "{out}" },
            { "convert", "{out}[0]", "ppm:-" }, 76, 0 },
        { "Sun raster (netpbm)", "picture.ras",
            { "pnmtorast", "-rle", "{src:colour.ppm}", "{stdout}" }, { "rasttopnm", "{out}" }, 55,
            0 },
        { "Sun raster 8-bit (ImageMagick)", "sixteen.sun",
            { "convert", "{src:sixteen.ppm}", "-type", "Palette", "{out}" },
            { "convert", "{out}", "ppm:-" }, 55, 0 },
        { "Macintosh PICT (ImageMagick)", "picture.pct", { "convert", "{src:colour.ppm}", "{out}" },
            { "convert", "{out}", "ppm:-" }, 56, 0 },
        { "Photo CD (ImageMagick)", "picture.pcd", { "convert", "{src:base.ppm}", "{out}" },
            { "convert", "{out}", "ppm:-" }, 57, 40 },
        { "CALS raster (ImageMagick)", "picture.cal", { "convert", "{src:bilevel.pbm}", "{out}" },
            { "convert", "cals:{out}", "ppm:-" }, 50, 0 },
        { "MacPaint (netpbm)", "picture.mac", { "pbmtomacp", "{src:bilevel.pbm}", "{stdout}" },
            { "macptopbm", "{out}" }, 51, 0 },
        { "raw fax, group 3 (ImageMagick)", "picture.fax",
            { "convert", "{src:bilevel.pbm}", "fax:{out}" }, { "g3topbm", "{out}" }, 66, 0 },
        { "Windows metafile (made here, drawn by libwmf)", "drawing.wmf",
            { "cp", "{src:source.wmf}", "{out}" },
            { "convert", "-density", "96", "{out}", "ppm:-" }, 15, 18 },
        { "PBM (netpbm)", "bilevel.pbm", { "pnmtopnm", "{src:bilevel.pbm}", "{stdout}" },
            { "pnmtopnm", "{out}" }, 8207, 0 },
        { "plain PBM (netpbm)", "plain.pbm", { "pnmtoplainpnm", "{src:bilevel.pbm}", "{stdout}" },
            { "pnmtopnm", "{out}" }, 8207, 0 },
        { "PNM (netpbm)", "picture.pnm", { "pnmtopnm", "{src:colour.ppm}", "{stdout}" },
            { "pnmtopnm", "{out}" }, 8207, 0 },
        { "16-bit PGM (netpbm)", "deep.pgm", { "pnmdepth", "65535", "{src:grey.pgm}", "{stdout}" },
            { "pnmdepth", "255", "{out}" }, 8207, 0 },
        { "PCX, 4-bit single plane (netpbm)", "sixteen.pcx",
            { "ppmtopcx", "-packed", "{src:sixteen.ppm}", "{stdout}" }, { "pcxtoppm", "{out}" }, 1,
            0 },
        { "PCX, 2 planes of 1 bit (netpbm)", "four.pcx",
            { "ppmtopcx", "-planes=2", "{src:four.ppm}", "{stdout}" }, { "pcxtoppm", "{out}" }, 1,
            0 },
        { "PCX, 3 planes of 1 bit (netpbm)", "eight.pcx",
            { "ppmtopcx", "-planes=3", "{src:eight.ppm}", "{stdout}" }, { "pcxtoppm", "{out}" }, 1,
            0 },
        // ImageMagick writes indexed Photoshop files it cannot read back (it wants three
        // channels of them): PIL decodes them.
        { "Photoshop indexed (ImageMagick)", "indexed.psd",
            { "sh", "-c",
                "convert \"$0\" \"$1.png\" && convert \"$1.png\" -type Palette PSD:\"$1\"",
                "{src:sixteen.ppm}", "{out}" },
            { "/usr/bin/python3", "-c", kPilDecode, "{out}" }, 76, 0 },
        // A file that says its composite is not kept (its version information, resource
        // 0x0421, added here): the first layer is the picture, not the layers merged.
        { "Photoshop without its composite (ImageMagick)", "no_composite.psd",
            { "sh", "-c",
                "convert \"$1\" \"$2\" \"$3\" -compress RLE \"$4.in.psd\" && "
                "/usr/bin/python3 -c \"$0\" \"$4.in.psd\" \"$4\"",
                kDenyComposite, "{src:colour.ppm}", "{src:sixteen.ppm}", "{src:four.ppm}",
                "{out}" },
            { "convert", "{out}.in.psd[1]", "ppm:-" }, 76, 0 },
        // A composite unlike its layers: the composite is the picture.
        { "Photoshop with layers (ImageMagick)", "layers.psd",
            { "convert", "{src:colour.ppm}", "(", "{src:sixteen.ppm}", ")", "(", "{src:grey.pgm}",
                "-type", "TrueColor", ")", "-compress", "RLE", "{out}" },
            { "convert", "{out}[0]", "ppm:-" }, 76, 0 },
        { "TGA grey with alpha (PIL)", "grey_alpha.tga",
            { "/usr/bin/python3", "-c", kPilGreyAlpha, "{src:grey.pgm}", "{out}", "" },
            { "/usr/bin/python3", "-c", kPilDecode, "{out}" }, 4, 0 },
        { "TGA grey with alpha, run-length coded (PIL)", "grey_alpha_rle.tga",
            { "/usr/bin/python3", "-c", kPilGreyAlpha, "{src:grey.pgm}", "{out}", "rle" },
            { "/usr/bin/python3", "-c", kPilDecode, "{out}" }, 4, 0 },
        { "BigTIFF (libtiff)", "big.tif",
            { "sh", "-c",
                "convert \"$0\" -compress lzw \"$1.in.tif\" && tiffcp -8 \"$1.in.tif\" \"$1\"",
                "{src:colour.ppm}", "{out}" },
            { "convert", "{out}", "ppm:-" }, 17, 0 },
        { "GEM image (netpbm)", "picture.img", { "pbmtogem", "{src:bilevel.pbm}", "{stdout}" },
            { "gemtopnm", "{out}" }, 52, 0 },
        { "JPEG without its end marker (ImageMagick)", "cut.jpg",
            { "sh", "-c",
                "convert \"$0\" -quality 90 \"$1.whole.jpg\" && head -c -2 \"$1.whole.jpg\" > "
                "\"$1\"",
                "{src:colour.ppm}", "{out}" },
            { "convert", "{out}.whole.jpg", "ppm:-" }, 10, 40 },
        { "Microsoft Paint (PIL)", "picture.msp",
            { "/usr/bin/python3", "-c",
                "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])",
                "{src:bilevel.pbm}", "{out}" },
            { "pnmtopnm", "{src:bilevel.pbm}" }, 53, 0 },
        { "FlashPix, JPEG tiles by PIL, compound file by libgsf", "picture.fpx",
            { "/usr/bin/python3", "{data:foreign_writers.py}", "flashpix", "{src:colour.ppm}",
                "{out}" },
            { "/usr/bin/python3", "{data:foreign_writers.py}", "flashpix-decode", "{out}" }, 82,
            45 },
        { "IBM IOCA in MO:DCA, Group 4 by ImageMagick", "picture.ica",
            { "sh", "-c",
                "convert \"$1\" group4:\"$2.g4\" && /usr/bin/python3 \"$0\" ioca \"$1\" "
                "\"$2.g4\" \"$2\"",
                "{data:foreign_writers.py}", "{src:bilevel.pbm}", "{out}" },
            { "pnmtopnm", "{src:bilevel.pbm}" }, 73, 0 },
        { "IBM IOCA without MO:DCA, Group 4 by ImageMagick", "bare.ica",
            { "sh", "-c",
                "convert \"$1\" group4:\"$2.g4\" && /usr/bin/python3 \"$0\" ioca \"$1\" "
                "\"$2.g4\" \"$2\" bare",
                "{data:foreign_writers.py}", "{src:bilevel.pbm}", "{out}" },
            { "pnmtopnm", "{src:bilevel.pbm}" }, 79, 0 },
        { "Encapsulated PostScript (Ghostscript)", "drawing.eps",
            { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=eps2write",
                "-sOutputFile={out}", "{src:drawing.ps}" },
            { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72", "-sDEVICE=ppmraw",
                "-sOutputFile=-", "{out}" },
            16, 30 },
    };
    return rows;
}

// The size correction of non-square pixels is the program's own step after the decode (a
// fax of 204 x 196 dpi is made taller): off here, so that sizes compare with the writers'.
class ForeignCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSources();
        WriteSettingDword("Image", "ResolutionCorrect", 0);
    }
};

bool Have(const std::string& tool)
{
    return tool.front() == '/' ? access(tool.c_str(), X_OK) == 0 : HaveTool(tool);
}

struct BitmapOwner {
    KitBitmap* bitmap = nullptr;
    ~BitmapOwner() { FreeBitmap(bitmap); }
};

// Every row: made, described with its format, loaded whole, as the writer decodes it.
TEST_F(ForeignCorpus, EveryGroupLoadsAsItsWriterDecodesIt)
{
    for (const CorpusRow& row : Corpus()) {
        SCOPED_TRACE(row.name);
        if (!Have(row.make.front()) || !Have(row.decode.front())) {
            ADD_FAILURE() << "tool missing: " << row.make.front() << " or " << row.decode.front()
                          << " (scripts/deps.sh installs them)";
            continue;
        }
        const std::string path = HomePath(row.file);
        Picture ref;
        if (!MakeFile(row, path) || !Decode(ExpandAll(row.decode, path), &ref)) {
            ADD_FAILURE() << "the writer did not make and decode the file";
            continue;
        }
        CImageFileInfo info;
        const int described = GetImageFileInfo(path.c_str(), &info);
        EXPECT_GT(described, 0);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.width, DWORD(ref.width));
        EXPECT_EQ(info.height, DWORD(ref.height));
        EXPECT_NE(FindFormatCodeRow(info.format), nullptr);

        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        if (!loaded.bitmap || loaded.bitmap->Width != ref.width
            || loaded.bitmap->Height != ref.height) {
            ADD_FAILURE() << "not loaded at the writer's size";
            continue;
        }
        const double psnr = Psnr(loaded.bitmap, ref);
        if (row.minPsnr == 0)
            EXPECT_EQ(psnr, 99.0) << "not every pixel as the writer decodes it";
        else
            EXPECT_GE(psnr, row.minPsnr);
        if (!ref.alpha.empty())
            EXPECT_EQ(AlphaDifferences(loaded.bitmap, ref), 0) << "transparency not as decoded";

        // force24 gives 24 bits whatever the file holds.
        BitmapOwner forced;
        forced.bitmap
            = LoadImageFileEx(path.c_str(), nullptr, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        EXPECT_TRUE(forced.bitmap && forced.bitmap->BitsPerPixel == 24);
    }
}

// The load settings of drawings and Photo CD pictures: the metafile resolution scales the
// drawing, the Photo CD size picks the stored size (the nearest larger one the file holds
// when it lacks the set one), and a thumbnail takes the stored size nearest 120 pixels.
TEST_F(ForeignCorpus, MetafileAndPhotoCdLoadAtTheSetResolution)
{
    const std::string wmf = HomePath("drawing.wmf");
    WriteFileBytes(wmf, WindowsMetafileBytes());
    const std::string pcd = HomePath("picture.pcd");
    ASSERT_EQ(RunTool({ "convert", Source("base.ppm"), pcd }), 0);

    struct Case {
        const char* what;
        const std::string& path;
        const char* setting;
        DWORD value;
        LONG width, height; // of the loaded picture
        bool held = true; // the file holds the set size: the record stays current
    };
    const Case cases[] = {
        { "metafile at 96 dpi", wmf, "WMFResolution", 96, 192, 128 },
        { "metafile at 192 dpi", wmf, "WMFResolution", 192, 384, 256 },
        { "Photo CD base size", pcd, "PCDResolution", 3, 768, 512 },
        { "Photo CD a quarter", pcd, "PCDResolution", 2, 384, 256 },
        { "Photo CD smallest", pcd, "PCDResolution", 0, 96, 64 },
        // The file holds sizes up to 768 x 512: the largest asked for gives the nearest.
        { "Photo CD 2048 x 3072 asked", pcd, "PCDResolution", 5, 768, 512, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingDword("Image", c.setting, c.value);
        CImageFileInfo info;
        ASSERT_GT(GetImageFileInfo(c.path.c_str(), &info), 0);
        EXPECT_EQ(info.width, DWORD(c.width));
        EXPECT_EQ(info.height, DWORD(c.height));
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(c.path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        ASSERT_NE(loaded.bitmap, nullptr);
        EXPECT_EQ(loaded.bitmap->Width, c.width);
        EXPECT_EQ(loaded.bitmap->Height, c.height);
        EXPECT_EQ(IsFileInfoOutdated(&info), !c.held);
    }
    // A record read under another setting is outdated, and read again at the new one.
    CImageFileInfo info;
    WriteSettingDword("Image", "WMFResolution", 96);
    ASSERT_GT(GetImageFileInfo(wmf.c_str(), &info), 0);
    WriteSettingDword("Image", "WMFResolution", 150);
    EXPECT_TRUE(IsFileInfoOutdated(&info));
    BitmapOwner again;
    again.bitmap
        = LoadImageFileEx(wmf.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(again.bitmap, nullptr);
    EXPECT_EQ(again.bitmap->Width, 300);

    // The thumbnail of a Photo CD is its 192 x 128 size, whatever the set one.
    WriteSettingDword("Image", "PCDResolution", 4);
    CImageFileInfo thumbInfo;
    BitmapOwner thumb;
    thumb.bitmap
        = LoadImageFileEx(pcd.c_str(), &thumbInfo, TRUE, TRUE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(thumb.bitmap, nullptr);
    EXPECT_EQ(thumb.bitmap->Width, 192);
    EXPECT_EQ(thumb.bitmap->Height, 128);
    EXPECT_EQ(thumbInfo.fromStamp, 1u);
}

// Non-square pixels: a fax keeps its correction; resolution fields that no picture has (a
// placeholder of 0xFFFF by 100) leave the size alone.
TEST_F(ForeignCorpus, ResolutionCorrectionKeepsToRealRatios)
{
    WriteSettingDword("Image", "ResolutionCorrect", 2);
    const std::string fax = HomePath("page.fax");
    ASSERT_EQ(RunTool({ "convert", Source("bilevel.pbm"), "fax:" + fax }), 0);
    CImageFileInfo info;
    ASSERT_GT(GetImageFileInfo(fax.c_str(), &info), 0);
    EXPECT_NE(info.xResolution, info.yResolution);
    EXPECT_TRUE(info.flags & CImageFileInfo::kFlagSizeCorrected);

    std::string pcx;
    ASSERT_EQ(RunToolForData({ "ppmtopcx", Source("colour.ppm") }, &pcx), 0);
    ASSERT_GT(pcx.size(), 128u);
    pcx[12] = char(0xFF), pcx[13] = char(0xFF); // x: 65535 dpi
    pcx[14] = 100, pcx[15] = 0; // y: 100 dpi
    const std::string path = HomePath("placeholder.pcx");
    WriteFileBytes(path, pcx);
    ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
    EXPECT_EQ(info.width, 72u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_FALSE(info.flags & CImageFileInfo::kFlagSizeCorrected);
}

// Placeable metafiles whose header makes a picture of thousands of inches: a box of 0x7FFF
// units, or an inch of one unit. The library refused them (and kept what libwmf had allocated
// for those it sized: the leak check of the test build fails on that). They load drawn
// smaller, their aspect kept, within 8192 pixels a side and 8 megapixels, as ImageMagick
// draws the same file at the resolution that gives that size.
TEST_F(ForeignCorpus, OversizedMetafilesLoadSmallerKeepingTheirAspect)
{
    struct Case {
        const char* what;
        uint16_t right, bottom, inch; // of the placeable header; the box starts at 0, 0
    };
    const Case cases[] = {
        { "box of 0x7FFF", 0x7FFF, 0x5554, 12 },
        { "inch of one unit", 1500, 1000, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = WindowsMetafileBytes();
        auto put = [&](size_t at, uint16_t value) {
            bytes[at] = char(value & 0xFF);
            bytes[at + 1] = char(value >> 8);
        };
        put(10, c.right);
        put(12, c.bottom);
        put(14, c.inch);
        uint16_t checksum = 0;
        for (size_t at = 0; at < 20; at += 2)
            checksum ^= uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
        put(20, checksum);
        const std::string path = HomePath("oversized.wmf");
        WriteFileBytes(path, bytes);

        CImageFileInfo info;
        ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, 15u);
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        ASSERT_NE(loaded.bitmap, nullptr);
        const LONG w = loaded.bitmap->Width, h = loaded.bitmap->Height;
        EXPECT_EQ(DWORD(w), info.width);
        EXPECT_EQ(DWORD(h), info.height);
        // Sides are whole pixels, rounded up: within a row or column of the bounds.
        EXPECT_LE(std::max(w, h), 8192);
        EXPECT_LE(double(w - 1) * (h - 1), double(8 << 20));
        const double aspect = double(c.right) / c.bottom;
        EXPECT_NEAR(w, h * aspect, aspect + 1);

        // ImageMagick at a resolution a hair under: the same width, the height or a row less.
        char density[32];
        std::snprintf(density, sizeof(density), "%.9g", (w - 0.5) * c.inch / c.right);
        Picture ref;
        ASSERT_TRUE(Decode({ "convert", "-density", density, path, "ppm:-" }, &ref));
        ASSERT_EQ(ref.width, w);
        ASSERT_TRUE(ref.height == h || ref.height == h - 1) << ref.height;
        EXPECT_GE(Psnr(loaded.bitmap, ref), 18);
    }
}

// Enhanced metafiles: no program here writes them, so the file is spelled out record by
// record (tests/support/metafile_bytes.h) with shapes on known pixels, and loaded through the
// program's loader at the set metafile resolution.
TEST_F(ForeignCorpus, EnhancedMetafileLoadsAsDrawnAtTheSetResolution)
{
    const std::string path = HomePath("drawing.emf");
    WriteFileBytes(path, EnhancedMetafileBytes());
    struct Probe {
        int x, y; // at 96 dpi
        COLORREF colour;
    };
    const Probe probes[]
        = { { 11, 11, RGB(255, 0, 0) }, { 120, 30, RGB(0, 0, 255) }, { 100, 70, RGB(0, 255, 0) },
              { 155, 65, RGB(255, 0, 0) }, { 165, 75, RGB(0, 0, 0) }, { 185, 50, RGB(0, 0, 0) },
              { 185, 20, RGB(255, 255, 255) }, { 95, 30, RGB(255, 255, 255) } };
    for (DWORD dpi : { 96u, 192u }) {
        SCOPED_TRACE(dpi);
        WriteSettingDword("Image", "WMFResolution", dpi);
        CImageFileInfo info;
        ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, 116u);
        EXPECT_EQ(info.width, 192 * dpi / 96);
        EXPECT_EQ(info.height, 96 * dpi / 96);
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        ASSERT_NE(loaded.bitmap, nullptr);
        ASSERT_EQ(loaded.bitmap->Width, LONG(192 * dpi / 96));
        for (const Probe& p : probes) {
            const int s = int(dpi / 96);
            EXPECT_EQ(KitGetPixelColor(loaded.bitmap, p.y * s, p.x * s), p.colour)
                << p.x << ", " << p.y;
        }
        // The record is read again when the resolution changes.
        WriteSettingDword("Image", "WMFResolution", dpi == 96 ? 150 : 96);
        EXPECT_TRUE(IsFileInfoOutdated(&info));
    }
}

// The metafile fallback of the loader: the GDI layer plays the file onto a bitmap of the
// recorded size, the placeable box stretched onto all of it.
TEST_F(ForeignCorpus, WindowsMetafilePlaysThroughTheGdiLayer)
{
    const std::string path = HomePath("drawing.wmf");
    WriteFileBytes(path, WindowsMetafileBytes());
    BitmapOwner picture;
    picture.bitmap = new KitBitmap {};
    ASSERT_EQ(KitInitBitmap(picture.bitmap, 192, 128, 24), KIT_SUCCESS);
    ASSERT_EQ(LoadWmfThroughGdi(path.c_str(), picture.bitmap), 1);
    ASSERT_EQ(picture.bitmap->Width, 192);
    EXPECT_EQ(KitGetPixelColor(picture.bitmap, 50, 50), RGB(255, 0, 0));
    EXPECT_EQ(KitGetPixelColor(picture.bitmap, 73, 150), RGB(0, 0, 255));
    EXPECT_EQ(KitGetPixelColor(picture.bitmap, 10, 100), RGB(255, 255, 255));
    EXPECT_EQ(
        KitGetPixelColor(picture.bitmap, 40, 118), RGB(255, 255, 255)); // the ellipse's corner
    // Not a metafile: -9, as when there is no file.
    const std::string other = HomePath("other.wmf");
    WriteFileBytes(other, std::string(64, 'x'));
    EXPECT_EQ(LoadWmfThroughGdi(other.c_str(), picture.bitmap), -9);
}

// Raw fax of the codings libtiff writes, read as the program saved them: it remembers their
// coding, size and resolution, and answers the kit's raw fax question with them.
TEST_F(ForeignCorpus, RawFaxOfEachCodingLoadsAsSaved)
{
    const std::string script = TestDataFolder() + "/foreign_writers.py";
    Picture source;
    ASSERT_TRUE(Decode({ "pnmtopnm", Source("bilevel.pbm") }, &source));
    struct Case {
        const char* coding;
        DWORD format;
    };
    for (const Case& c : { Case { "g4", 68 }, Case { "g3-2d", 67 } }) {
        SCOPED_TRACE(c.coding);
        const std::string path = HomePath(std::string(c.coding) + ".fax");
        ASSERT_EQ(
            RunTool({ "/usr/bin/python3", script, "ccitt", Source("bilevel.pbm"), path, c.coding }),
            0);
        KitBitmap saved {};
        saved.Width = 72, saved.Height = 48, saved.XResolution = 204, saved.YResolution = 196;
        ASSERT_EQ(RememberRawFaxParams(path.c_str(), c.format, &saved), 0);
        CImageFileInfo info;
        ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, 72u);
        EXPECT_EQ(info.height, 48u);
        EXPECT_EQ(info.xResolution, 204u);
        BitmapOwner loaded;
        loaded.bitmap
            = LoadImageFileEx(path.c_str(), &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
                  .Detach();
        ASSERT_NE(loaded.bitmap, nullptr);
        ASSERT_EQ(loaded.bitmap->Height, 48);
        EXPECT_EQ(Psnr(loaded.bitmap, source), 99.0);
        RememberRawFaxParams(path.c_str(), 3, &saved); // forgotten again
    }
}

// A FlashPix file stores its picture at several sizes: the loader takes the largest, a
// thumbnail the one nearest 120 pixels.
TEST_F(ForeignCorpus, FlashPixThumbnailTakesTheStoredSizeNearestAThumbnail)
{
    const std::string path = HomePath("base.fpx");
    ASSERT_EQ(RunTool({ "/usr/bin/python3", TestDataFolder() + "/foreign_writers.py", "flashpix",
                  Source("base.ppm"), path }),
        0);
    SIZE stored[8] = {};
    ASSERT_EQ(KitFileResolutions(path.c_str(), stored, 8), 5); // 768 down to 48 across
    EXPECT_EQ(stored[0].cx, 48);
    EXPECT_EQ(stored[4].cx, 768);
    CImageFileInfo info;
    BitmapOwner thumb;
    thumb.bitmap
        = LoadImageFileEx(path.c_str(), &info, TRUE, TRUE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(thumb.bitmap, nullptr);
    EXPECT_EQ(thumb.bitmap->Width, 192);
    EXPECT_EQ(thumb.bitmap->Height, 128);
    EXPECT_EQ(info.fromStamp, 1u);
    EXPECT_EQ(info.width, 768u);
    BitmapOwner whole;
    whole.bitmap
        = LoadImageFileEx(path.c_str(), nullptr, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE)
              .Detach();
    ASSERT_NE(whole.bitmap, nullptr);
    EXPECT_EQ(whole.bitmap->Width, 768);
}

} // namespace
