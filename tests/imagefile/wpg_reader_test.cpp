// The WPG reader: header checks, sizes at several resolutions, records bounded by the file,
// drawing of fills, rectangles, ellipses, colour maps and text, version 2 files described but
// not drawn, and the format handler row through the file information and the loader.
#include "imagefile/formats/wpg_reader.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "tests/support/temp_home.h"
#include "tests/support/wpg_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

std::string WriteWpg(const std::string& name, const std::string& bytes)
{
    const std::string path = HomePath(name);
    WriteFileBytes(path, bytes);
    return path;
}

// A 2 x 1 inch drawing with the records between start and end.
std::string Drawing(const std::string& records)
{
    return WpgHeader() + WpgStart(2400, 1200) + records + WpgEnd();
}

struct Rendered {
    int result;
    KitBitmap bitmap {};
    ~Rendered() { KitFreeBitmap(&bitmap); }
    COLORREF At(LONG x, LONG y) const { return KitGetPixelColor(&bitmap, y, x); }
};

void Render(const std::string& bytes, DWORD dpi, Rendered* out)
{
    out->result = RenderWpgFile(WriteWpg("r.wpg", bytes).c_str(), &out->bitmap, dpi);
}

TEST(WpgReader, SizeFollowsTheResolution)
{
    const std::string path = WriteWpg("a.wpg", Drawing(""));
    struct Case {
        DWORD dpi, width, height;
    };
    for (const Case& c : { Case { 96, 192, 96 }, Case { 150, 300, 150 }, Case { 0, 192, 96 } }) {
        WpgImageInfo info {};
        ASSERT_EQ(ReadWpgImageInfo(path.c_str(), &info, c.dpi), 0);
        EXPECT_EQ(info.width, c.width) << c.dpi;
        EXPECT_EQ(info.height, c.height) << c.dpi;
        EXPECT_EQ(info.bitsPerPixel, 24u);
        EXPECT_EQ(info.xResolution, c.dpi ? c.dpi : 96);
        EXPECT_EQ(info.raster, 0u);
        EXPECT_EQ(info.version, 1u);
    }
    Rendered r;
    Render(Drawing(""), 150, &r);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.bitmap.Width, 300);
    EXPECT_EQ(r.bitmap.Height, 150);
    EXPECT_EQ(r.bitmap.XResolution, 150);
    EXPECT_EQ(r.At(10, 10), RGB(255, 255, 255));
}

TEST(WpgReader, HeadersAndRecordsAreChecked)
{
    std::string badMagic = Drawing("");
    badMagic[1] = 'X';
    std::string insideHeader = Drawing("");
    insideHeader[4] = 8; // the first record would lie inside the header
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    };
    const Case kCases[] = {
        { "encrypted", WpgHeader(1, 7) + WpgStart(2400, 1200), kWpgUnsupported },
        { "version 3", WpgHeader(3) + WpgStart(2400, 1200), kWpgUnsupported },
        { "file type 21", WpgHeader(1, 0, 21) + WpgStart(2400, 1200), kWpgNotWpg },
        { "magic", badMagic, kWpgNotWpg },
        { "offset inside the header", insideHeader, kWpgReadFailed },
        { "short header", WpgHeader().substr(0, 10), kWpgReadFailed },
        // A record that claims 2 GB in a file of a few bytes is refused, not allocated.
        { "record longer than the file",
            WpgHeader() + std::string("\x0F\xFF\xFF\xFF\xFF\xFF", 6) + "abc", kWpgReadFailed },
        { "version 2 record longer than the file",
            WpgHeader(2) + std::string("\x00\x01\x00\xFF\x00\x40", 6) + "abc", kWpgReadFailed },
        { "version 2 header cut", WpgHeader(2) + std::string("\x00\x01", 2), kWpgReadFailed },
        { "no start record", WpgHeader() + WpgLine(0, 0, 10, 10), kWpgNoStartRecord },
        { "start record too short", WpgHeader() + WpgRecord1(15, "abcd"), kWpgNoStartRecord },
        { "empty", WpgHeader(), kWpgNoStartRecord },
    };
    for (const Case& c : kCases) {
        WpgImageInfo info {};
        info.width = 5;
        EXPECT_EQ(ReadWpgImageInfo(WriteWpg("h.wpg", c.bytes).c_str(), &info, 96), c.expected)
            << c.what;
        EXPECT_EQ(info.width, 0u) << c.what;
        Rendered r;
        Render(c.bytes, 96, &r);
        EXPECT_EQ(r.result, c.expected) << c.what;
        EXPECT_EQ(r.bitmap.Data, nullptr) << c.what;
    }
    WpgImageInfo info {};
    EXPECT_EQ(ReadWpgImageInfo(HomePath("missing.wpg").c_str(), &info, 96), kWpgCannotOpen);
    EXPECT_EQ(ReadWpgImageInfo("", &info, 96), kWpgMissingArgument);
    EXPECT_EQ(ReadWpgImageInfo("x.wpg", nullptr, 96), kWpgMissingArgument);
    EXPECT_EQ(RenderWpgFile("x.wpg", nullptr, 96), kWpgMissingArgument);

    // Version 1 files end at a cut record header: the drawing is read up to it.
    Rendered cut;
    Render(WpgHeader() + WpgStart(2400, 1200) + std::string("\x07\xFF\x01", 3), 96, &cut);
    EXPECT_EQ(cut.result, 0);
    // A record whose data are cut short is refused.
    Rendered shortData;
    Render(WpgHeader() + WpgStart(2400, 1200) + WpgRecord1(7, "12345678").substr(0, 6), 96,
        &shortData);
    EXPECT_EQ(shortData.result, kWpgReadFailed);
}

TEST(WpgReader, DefaultPalette)
{
    const COLORREF* p = DefaultWpgPalette();
    EXPECT_EQ(p[1], RGB(0, 0, 170));
    EXPECT_EQ(p[6], RGB(170, 85, 0));
    EXPECT_EQ(p[15], RGB(255, 255, 255));
    EXPECT_EQ(p[17], RGB(20, 20, 20));
    EXPECT_EQ(p[31], RGB(255, 255, 255));
    EXPECT_EQ(p[32], RGB(0, 0, 255)); // (a, a, e) of the first run
    EXPECT_EQ(p[40], RGB(255, 0, 0)); // (e, a, a)
    EXPECT_EQ(p[56], RGB(125, 125, 255)); // second run's (a, a, e): 31 -> 125
    EXPECT_EQ(p[247], RGB(44, 48, 65)); // last run's (a, b, e)
    for (int i = 248; i < 256; ++i)
        EXPECT_EQ(p[i], RGB(0, 0, 0)) << i;
}

TEST(WpgReader, FillsRectanglesAndEllipses)
{
    // At 96 dpi: 1200 units = 96 pixels. The rectangle's corner is its lower left one.
    Rendered r;
    Render(Drawing(WpgLineStyle(0, 0, 0) + WpgFill(14, 1) + WpgRectangle(0, 0, 600, 300)
               + WpgFill(1, 4) + WpgEllipse(1800, 600, 300, 300, 0, 360) + WpgFill(1, 2)
               + WpgEllipse(1800, 600, 300, 300, 0, 180)),
        96, &r);
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.bitmap.Height, 96);
    // The tinted fill (style 14 of (0, 0, 170)) in the bottom-left 48 x 24 pixels.
    EXPECT_EQ(r.At(10, 90), RGB(102, 102, 204));
    EXPECT_EQ(r.At(10, 60), RGB(255, 255, 255));
    EXPECT_EQ(r.At(60, 90), RGB(255, 255, 255));
    // The full ellipse is red; the arc over it drew nothing.
    EXPECT_EQ(r.At(144, 48), RGB(170, 0, 0));
    EXPECT_EQ(r.At(144, 30), RGB(170, 0, 0));
    EXPECT_EQ(r.At(144, 5), RGB(255, 255, 255));
}

TEST(WpgReader, ColourMapsReplaceTheirEntriesOnce)
{
    std::string map;
    for (int i = 0; i < 16; ++i)
        map += std::string { char(10), char(20), char(30 + i) };
    const std::string records = WpgLineStyle(0, 0, 0) + WpgColourMap(240, map)
        + WpgColourMap(240, std::string(48, '\x01')) // only the first map counts
        + WpgFill(1, 241) + WpgRectangle(0, 0, 600, 600) + WpgFill(1, 239)
        + WpgRectangle(1200, 0, 600, 600);
    Rendered r;
    Render(Drawing(records), 96, &r);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.At(10, 90), RGB(10, 20, 31));
    EXPECT_EQ(r.At(110, 90), DefaultWpgPalette()[239]);

    Rendered shortMap;
    Render(Drawing(WpgRecord1(14, WpgWords({ 0, 4 }) + "abc")), 96, &shortMap);
    EXPECT_EQ(shortMap.result, kWpgReadFailed);
    EXPECT_EQ(shortMap.bitmap.Data, nullptr);
}

TEST(WpgReader, TextDrawsOnlyTheBytesItHas)
{
    const std::string style = WpgTextStyle(240, 6480, 0, 0, 0);
    Rendered full, claimed;
    Render(Drawing(style + WpgText(100, 600, "Wp", 2)), 96, &full);
    Render(Drawing(style + WpgText(100, 600, "Wp", 500)), 96, &claimed);
    ASSERT_EQ(full.result, 0);
    ASSERT_EQ(claimed.result, 0);
    int inked = 0;
    for (LONG y = 0; y < full.bitmap.Height; ++y)
        for (LONG x = 0; x < full.bitmap.Width; ++x) {
            inked += full.At(x, y) != RGB(255, 255, 255);
            EXPECT_EQ(full.At(x, y), claimed.At(x, y)) << x << "," << y;
        }
    EXPECT_GT(inked, 0);
}

TEST(WpgReader, BitmapsAndVersion2AreNotDrawn)
{
    Rendered withBitmap;
    Render(Drawing(WpgRectangle(0, 0, 10, 10) + WpgRecord1(11, "data")), 96, &withBitmap);
    EXPECT_EQ(withBitmap.result, kWpgUnsupported);
    EXPECT_EQ(withBitmap.bitmap.Data, nullptr);

    // Version 2: size from the start record's bounds (x1, y1, x2, y2 at 5, 7, 9, 11).
    std::string start(23, '\0');
    start.replace(5, 8, WpgWords({ 100, 200, 2500, 1400 }));
    const std::string v2 = WpgHeader(2) + WpgRecord2(1, start) + WpgRecord2(2, "");
    WpgImageInfo info {};
    ASSERT_EQ(ReadWpgImageInfo(WriteWpg("v2.wpg", v2).c_str(), &info, 96), 0);
    EXPECT_EQ(info.width, 192u);
    EXPECT_EQ(info.height, 96u);
    EXPECT_EQ(info.version, 2u);
    Rendered r;
    Render(v2, 96, &r);
    EXPECT_EQ(r.result, kWpgUnsupported);
}

TEST(WpgReader, HandlerRowDescribesAndLoads)
{
    const std::string path
        = WriteWpg("row.wpg", Drawing(WpgFill(1, 2) + WpgRectangle(0, 0, 2400, 1200)));
    SetWpgResolution(150);
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatWpgVector);
    EXPECT_EQ(info.width, 300u);
    EXPECT_EQ(info.height, 150u);
    EXPECT_EQ(info.xResolution, 150u);
    EXPECT_EQ(info.yResolution, 150u);
    EXPECT_FALSE(IsFileInfoOutdated(&info));
    SetWpgResolution(96);
    EXPECT_TRUE(IsFileInfoOutdated(&info));

    KitBitmapPtr bitmap = LoadImageFile(path.c_str(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width, 192);
    EXPECT_EQ(KitGetPixelColor(bitmap.Get(), 50, 50), RGB(0, 170, 0));

    // A record longer than the file is told as a cut file, the kit's own error.
    const std::string damaged
        = WriteWpg("damaged.wpg", WpgHeader() + std::string("\x0F\xFF\xFF\x7F", 4) + "abcdef");
    EXPECT_EQ(GetImageFileInfo(damaged.c_str(), &info), KIT_ERROR_PREMATURE_EOF);
    EXPECT_EQ(LoadImageFile(damaged.c_str(), nullptr), nullptr);
}

} // namespace
