// tests/companions/thumbnailer/desktop_thumbnailer_test.cpp
//
// glimmora-thumbnailer started as a desktop starts it ("-s 256 file:///... out.png") over
// files made here by writers that are not ours (ImageMagick, netpbm, PIL, Ghostscript) and by
// the fixture makers of tests/support, one of each group its desktop entry lists: each gives a
// PNG that PIL reads, of the picture's proportions and at most 256 pixels long, upright by its
// EXIF orientation. A file it cannot read exits non-zero with one line on stderr and leaves no
// output behind.
#include "companions/thumbnailer/desktop_thumbnailer.h"

#include "tests/support/build_folders.h"
#include "tests/support/metafile_bytes.h"
#include "tests/support/mrw_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wpg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace {

using namespace glimmora::test;

// PIL's verdict on a PNG: "PNG <width> <height>" once it verified the whole stream.
constexpr const char* kPilCheck = "import sys; from PIL import Image\n"
                                  "Image.open(sys.argv[1]).verify()\n"
                                  "im = Image.open(sys.argv[1]); im.load()\n"
                                  "print(im.format, im.width, im.height)\n";

// A PIL JPEG of 300 x 200 whose EXIF orientation (tag 274) is argv[2].
constexpr const char* kPilOriented = "import sys; from PIL import Image\n"
                                     "im = Image.new('RGB', (300, 200), (200, 40, 40))\n"
                                     "exif = Image.Exif(); exif[274] = int(sys.argv[2])\n"
                                     "im.save(sys.argv[1], exif=exif.tobytes())\n";

struct Made {
    int width = 0, height = 0; // what PIL says the thumbnail is
    bool read = false;
};

Made ReadWithPil(const std::string& png)
{
    std::string said;
    Made made;
    if (RunToolForData({ "/usr/bin/python3", "-c", kPilCheck, png }, &said) != 0)
        return made;
    std::istringstream words(said);
    std::string format;
    words >> format >> made.width >> made.height;
    made.read = format == "PNG";
    return made;
}

std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            uri += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

int RunThumbnailer(const std::vector<std::string>& arguments, std::string* said)
{
    std::vector<std::string> argv { BuiltFile("glimmora-thumbnailer") };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunTool(argv, said);
}

// One file of the corpus: how it is made and the upright size of its picture. whole: the
// thumbnail is the picture fitted into 256 (a Photo CD gives its stored size nearest a grid
// thumbnail instead, which is smaller).
struct Row {
    const char* file;
    std::vector<std::string> make; // "{out}" stands for the file; "{stdout}" last: its output
    int width, height;
    bool whole = true;
};

std::string Expand(const std::string& a, const std::string& out, const std::string& source)
{
    if (a == "{out}")
        return out;
    if (a == "-sOutputFile={out}")
        return "-sOutputFile=" + out;
    if (a == "{src}")
        return source;
    return a;
}

} // namespace

TEST(DesktopThumbnailer, EveryFormatGivesAPngOfItsProportionsAtMostTheAskedSize)
{
    const std::string source = HomePath("source.ppm");
    ASSERT_EQ(RunTool({ "convert", "-size", "600x400", "gradient:navy-orange", source }), 0);
    const std::string bilevel = HomePath("bilevel.pbm");
    ASSERT_EQ(
        RunTool({ "convert", "-size", "576x720", "pattern:checkerboard", "-monochrome", bilevel }),
        0);
    // A drawing for Ghostscript's EPS writer, and a Windows metafile made by code.
    const std::string drawing = HomePath("drawing.ps");
    WriteFileBytes(drawing,
        "%!PS\n%%BoundingBox: 0 0 200 100\n"
        "1 0 0 setrgbcolor 0 0 200 100 rectfill showpage\n");
    const std::string metafile = HomePath("source.wmf");
    WriteFileBytes(metafile, WindowsMetafileBytes());
    // A WordPerfect drawing of 2 x 1 inches: a filled rectangle.
    const std::string wpg = HomePath("source.wpg");
    WriteFileBytes(wpg,
        WpgHeader() + WpgStart(2400, 1200) + WpgFill(1, 4) + WpgRectangle(0, 0, 2400, 1200)
            + WpgEnd());
    const std::string foreignWriters = SourceFolder() + "/tests/data/foreign_writers.py";
    // name, make, upright size (0: a drawing, whose size the renderer decides)
    const std::vector<Row> rows = {
        { "photo.jpg", { "convert", "{src}", "{out}" }, 600, 400 },
        // A photo of a megabyte and more, which the thumbnail decode reads as it goes.
        { "large.jpg",
            { "convert", "-size", "1600x1200", "gradient:navy-orange", "+noise", "Random",
                "-quality", "95", "{out}" },
            1600, 1200 },
        { "turned.jpg", { "/usr/bin/python3", "-c", kPilOriented, "{out}", "6" }, 200, 300 },
        { "mirrored.jpg", { "/usr/bin/python3", "-c", kPilOriented, "{out}", "8" }, 200, 300 },
        { "picture.png", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.tif", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.psd", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.pct", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.pcd", { "convert", "{src}", "-resize", "768x512!", "{out}" }, 768, 512, false },
        { "picture.ras", { "pnmtorast", "-rle", "{src}", "{stdout}" }, 600, 400 },
        { "picture.tga", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.pcx", { "ppmtopcx", "{src}", "{stdout}" }, 600, 400 },
        { "picture.ppm", { "pnmtopnm", "{src}", "{stdout}" }, 600, 400 },
        { "picture.gif", { "convert", "{src}", "{out}" }, 600, 400 },
        { "picture.bmp", { "convert", "{src}", "{out}" }, 600, 400 },
        { "bilevel.mac", { "pbmtomacp", bilevel, "{stdout}" }, 576, 720 },
        { "bilevel.img", { "pbmtogem", bilevel, "{stdout}" }, 576, 720 },
        { "bilevel.cal", { "convert", bilevel, "cals:{out}" }, 576, 720 },
        { "picture.sun", { "convert", "{src}", "{out}" }, 600, 400 },
        { "drawing.eps",
            { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=eps2write",
                "-sOutputFile={out}", drawing },
            200, 100 },
        { "drawing.wmf", { "cp", metafile, "{out}" }, 0, 0 },
        // The rest of the groups the desktop entry lists: bitmaps and greys of the portable
        // family, FlashPix (its stored size nearest a grid thumbnail, as Photo CD) and
        // WordPerfect drawings.
        { "checkers.pbm", { "cp", bilevel, "{out}" }, 576, 720 },
        { "grey.pgm", { "ppmtopgm", "{src}", "{stdout}" }, 600, 400 },
        { "picture.fpx", { "/usr/bin/python3", foreignWriters, "flashpix", "{src}", "{out}" }, 600,
            400, false },
        { "drawing.wpg", { "cp", wpg, "{out}" }, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        if (!HaveTool(row.make.front()) && access(row.make.front().c_str(), X_OK) != 0) {
            ADD_FAILURE() << row.make.front() << " is missing (scripts/deps.sh installs it)";
            continue;
        }
        const std::string path = HomePath(row.file);
        std::vector<std::string> argv;
        for (const std::string& a : row.make)
            if (a != "{stdout}")
                argv.push_back(a.rfind("cals:", 0) == 0 ? "cals:" + path : Expand(a, path, source));
        if (row.make.back() == "{stdout}") {
            std::string bytes;
            ASSERT_EQ(RunToolForData(argv, &bytes), 0);
            WriteFileBytes(path, bytes);
        } else {
            std::string said;
            ASSERT_EQ(RunTool(argv, &said), 0) << said;
        }

        const std::string out = HomePath(std::string(row.file) + ".png");
        std::string said;
        ASSERT_EQ(RunThumbnailer({ "-s", "256", FileUri(path), out }, &said), 0) << said;
        const Made made = ReadWithPil(out);
        ASSERT_TRUE(made.read) << "PIL does not read the thumbnail";
        const int longer = std::max(made.width, made.height);
        EXPECT_LE(longer, 256);
        if (row.width == 0)
            continue;
        if (row.whole) {
            EXPECT_EQ(longer, std::min(256, std::max(row.width, row.height)));
        }
        // The proportions, within the rounding of one side.
        const double ratio = double(row.width) / row.height;
        EXPECT_NEAR(made.width, made.height * ratio, ratio + 1.0)
            << made.width << " x " << made.height;
        EXPECT_EQ(FilesIn(HomePath("")).count(std::string(row.file) + ".png"), 1u);
    }
}

// A camera raw file made by the MRW fixture maker, developed by the program's own reader
// (smaller than the asked size: kept as it is).
TEST(DesktopThumbnailer, OwnReadersServeTheDesktopToo)
{
    MrwSpec spec;
    // The TTW block: a big-endian TIFF of one directory naming the camera's maker (Make, 18
    // characters at offset 26), as the camera writes it.
    const char make[] = "Minolta Co., Ltd.";
    spec.ttw = std::string("MM\0\x2a\0\0\0\x08", 8) + MrwBe(1, 2) + MrwBe(271, 2) + MrwBe(2, 2)
        + MrwBe(sizeof make, 4) + MrwBe(26, 4) + MrwBe(0, 4) + std::string(make, sizeof make);
    spec.sample = [](int x, int y) { return uint16_t((x * 97 + y * 31) % 4096); };
    const std::string raw = HomePath("camera.mrw");
    WriteFileBytes(raw, WriteMrw(spec));
    const std::string out = HomePath("camera.png");
    std::string said;
    ASSERT_EQ(RunThumbnailer({ "-s", "128", FileUri(raw), out }, &said), 0) << said;
    const Made made = ReadWithPil(out);
    ASSERT_TRUE(made.read);
    EXPECT_EQ(made.width, spec.imageWidth);
    EXPECT_EQ(made.height, spec.imageHeight);
}

// Files and arguments it refuses: a non-zero exit, one line on stderr, no output file (and
// no temporary file beside it).
TEST(DesktopThumbnailer, WhatItCannotReadLeavesNoOutput)
{
    const std::string garbage = HomePath("garbage.jpg");
    WriteFileBytes(garbage, std::string("\xFF\xD8\xFF\xE0 not really a JPEG at all", 30));
    // A large photo cut in the middle of its scan (a copy that stopped half way).
    const std::string cut = HomePath("cut.jpg");
    ASSERT_EQ(RunTool({ "convert", "-size", "1600x1200", "gradient:navy-orange", "+noise", "Random",
                  "-quality", "95", cut }),
        0);
    const std::string photo = ReadFileBytes(cut);
    ASSERT_GT(photo.size(), size_t(1) << 20);
    WriteFileBytes(cut, photo.substr(0, photo.size() / 2));
    const std::string text = HomePath("notes.psd");
    WriteFileBytes(text, "8BPS but nothing after the signature");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    };
    const std::string out = HomePath("out/thumb.png");
    const std::vector<Case> cases = {
        { "damaged JPEG", { "-s", "256", FileUri(garbage), out }, kThumbnailerUnreadable },
        { "cut JPEG", { "-s", "256", FileUri(cut), out }, kThumbnailerUnreadable },
        { "damaged Photoshop file", { "-s", "256", text, out }, kThumbnailerUnreadable },
        { "missing file", { "-s", "256", FileUri(HomePath("gone.jpg")), out },
            kThumbnailerUnreadable },
        { "remote file", { "-s", "256", "sftp://host/photo.jpg", out }, kThumbnailerUnreadable },
        { "bad escape", { "-s", "256", "file:///tmp/%zz.jpg", out }, kThumbnailerUnreadable },
        { "no size", { FileUri(garbage), out }, kThumbnailerBadArguments },
        { "size zero", { "-s", "0", FileUri(garbage), out }, kThumbnailerBadArguments },
    };
    ASSERT_EQ(RunTool({ "mkdir", "-p", HomePath("out") }), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string said;
        EXPECT_EQ(RunThumbnailer(c.arguments, &said), c.exitCode);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(FilesIn(HomePath("out")).empty()) << "something was left in the folder";
    }
}

TEST(DesktopThumbnailer, InputUrisArePercentDecoded)
{
    EXPECT_EQ(
        PathOfThumbnailerInput("file:///home/a%20b/caf%C3%A9.pcd"), "/home/a b/caf\xC3\xA9.pcd");
    EXPECT_EQ(PathOfThumbnailerInput("file://localhost/x.jpg"), "/x.jpg");
    EXPECT_EQ(PathOfThumbnailerInput("/plain/path.jpg"), "/plain/path.jpg");
    EXPECT_EQ(PathOfThumbnailerInput("relative:name.jpg"), "relative:name.jpg");
    EXPECT_EQ(PathOfThumbnailerInput("file://otherhost/x.jpg"), "");
    EXPECT_EQ(PathOfThumbnailerInput("file:///x%2"), "");
    EXPECT_EQ(PathOfThumbnailerInput("file:///x%00y"), "");
}

// The desktop entry: the program by its installed name, started as the desktop substitutes
// its fields, for MIME types the desktop's shared-mime-info declares (a misspelt type would
// never be asked for).
TEST(DesktopThumbnailer, EntryNamesTheProgramAndDeclaredMimeTypes)
{
    const std::string entry
        = ReadFileBytes(SourceFolder() + "/resources/desktop/glimmora.thumbnailer");
    EXPECT_EQ(entry.rfind("[Thumbnailer Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nTryExec=glimmora-thumbnailer\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=glimmora-thumbnailer -s %s %u %o\n"), std::string::npos);
    const size_t at = entry.find("\nMimeType=");
    ASSERT_NE(at, std::string::npos);
    const std::string list = entry.substr(at + 10, entry.find('\n', at + 1) - at - 10);
    const std::string declared = ReadFileBytes("/usr/share/mime/packages/freedesktop.org.xml");
    if (declared.empty())
        GTEST_SKIP() << "shared-mime-info is not installed";
    int types = 0;
    std::istringstream items(list);
    for (std::string type; std::getline(items, type, ';');) {
        if (type.empty())
            continue;
        ++types;
        EXPECT_NE(declared.find("<mime-type type=\"" + type + "\">"), std::string::npos) << type;
    }
    EXPECT_GE(types, 10);
}
