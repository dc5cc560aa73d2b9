// tests/platform/imaging/kit_foreign_test.cpp
//
// Files the kit does not write itself but must read: made here byte by byte (PNM text
// kinds, top-down and bit-field BMPs, run-length TGA, PNG inside an icon), with libpng and
// libtiff directly (interlaced 16-bit PNG, 2-bit grey PNG, tiled and planar TIFF) or by
// ImageMagick's convert (a PICT, read back through ImageMagick).
#include "tests/platform/imaging/kit_test_util.h"

#include "platform/imaging/codecs/kit_codec.h"

#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <chrono>
#include <functional>
#include <png.h>
#include <thread>
#include <tiffio.h>

namespace glimmora::test {
namespace {

// Hands the kit pictures it did not write and checks the codes it returns, the picture facts it
// reports and the colours it decodes. Small files are built as byte vectors and read from memory,
// mostly through Load; the TIFFs are read from a path, and the PICT starts as a file whose bytes
// are then loaded. The expected colours come from the same numbers that built each file, so a
// wrong offset, byte order or row order shows as a wrong pixel. KitGetPixelColor takes the row
// before the column throughout.
std::vector<BYTE> Bytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

// The load arguments are the same for each file, so a difference in depth between tests comes from
// the file. The kit's code is returned unchecked, because some callers expect a failure. A caller
// that leaves info out passes null to the kit.
int Load(const std::vector<BYTE>& bytes, Bitmap* b, KitFileInfo* info = nullptr)
{
    return KitLoadMemory(
        bytes.data(), bytes.size(), b->get(), 0, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, info);
}

TEST(KitForeign, PnmTextKindsAndWideSamples)
{
    {
        Bitmap b;
        // The comment between the magic and the size has to be skipped, or its words would be
        // taken for the width.
        ASSERT_EQ(Load(Bytes("P1\n# a comment\n3 2\n1 0 1\n0 1 0\n"), &b), KIT_SUCCESS);
        EXPECT_EQ(b->BitsPerPixel, 1);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(0, 0, 0)); // 1 is black
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 1), RGB(255, 255, 255));
        EXPECT_EQ(KitGetPixelColor(b.get(), 1, 1), RGB(0, 0, 0));
    }
    {
        Bitmap b;
        // The maximum is 1000, so samples must be scaled: 1000 becomes 255. Keeping just the low
        // byte would give 232. The whole header also sits on one line, so a space must separate
        // fields as well as a line break does.
        ASSERT_EQ(Load(Bytes("P2 2 1 1000 0 1000\n"), &b), KIT_SUCCESS);
        EXPECT_EQ(b->BitsPerPixel, 8);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 1), RGB(255, 255, 255));
    }
    {
        Bitmap b;
        // With a maximum of 15, a sample of 15 stands for full intensity and must come out as 255.
        ASSERT_EQ(Load(Bytes("P3\n2 1\n15\n15 0 0  0 0 15\n"), &b), KIT_SUCCESS);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 1), RGB(0, 0, 255));
    }
    {
        std::string p6 = "P6\n1 1\n65535\n";
        // The length 6 is given because the samples contain zero bytes, at which a plain C string
        // would end. A maximum above 255 means two bytes per sample, high byte first: FF FF gives
        // 255, 80 00 gives 128 and 00 00 gives 0.
        p6 += std::string("\xFF\xFF\x80\x00\x00\x00", 6);
        Bitmap b;
        ASSERT_EQ(Load(Bytes(p6), &b), KIT_SUCCESS);
        EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(255, 128, 0));
    }
    Bitmap b;
    // Two RGB pixels need six samples and only five are there, so the header is accepted and the
    // read fails.
    EXPECT_EQ(Load(Bytes("P3\n2 1\n255\n1 2 3 4 5\n"), &b), KIT_ERROR_FILE_READ);
    // Here the two sample bytes are present, but a maximum of 0 leaves no scale, so the header
    // itself is refused with a different code.
    EXPECT_EQ(Load(Bytes("P5\n2 1\n0\n\x01\x02"), &b), KIT_ERROR_FILE_FORMAT);
}

// Low byte first, as BMP stores its fields; the casts drop the higher bits.
void Put16(std::vector<BYTE>& v, uint32_t x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
// Low byte first, whatever the byte order of the machine. The BMP and icon tests both build their
// fields with it.
void Put32(std::vector<BYTE>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(BYTE(x >> (8 * i)));
}

TEST(KitForeign, TopDownAndBitFieldBmp)
{
    // 2 x 2, 16 bits 5-6-5, stored top-down (negative height).
    std::vector<BYTE> f = { 'B', 'M' };
    // The file size is left 0, and the load below must still succeed.
    Put32(f, 0);
    Put32(f, 0);
    // Offset of the pixels: 14 bytes of file header, 40 of info header and 12 for the three colour
    // masks, 66 in all.
    Put32(f, 14 + 40 + 12);
    Put32(f, 40);
    Put32(f, 2);
    // A negative height marks the rows as stored from the top; -2 is written as FE FF FF FF.
    Put32(f, uint32_t(-2));
    Put16(f, 1);
    Put16(f, 16);
    Put32(f, BI_BITFIELDS);
    // These five fields fill the info header from 20 bytes up to the 40 it declares. The masks
    // must start right after it.
    for (int i = 0; i < 5; ++i)
        Put32(f, 0);
    // Red, green and blue masks, in that order: the top 5 bits, the middle 6 and the low 5.
    Put32(f, 0xF800);
    Put32(f, 0x07E0);
    Put32(f, 0x001F);
    // A row is two pixels of two bytes, already a multiple of 4, so no padding goes between the
    // rows.
    Put16(f, 0xF800); // red
    Put16(f, 0x07E0); // green
    Put16(f, 0x001F); // blue
    Put16(f, 0xFFFF); // white
    Bitmap b;
    KitFileInfo info {};
    ASSERT_EQ(Load(f, &b, &info), KIT_SUCCESS);
    // The 16-bit pixels are reported as 24 bits, the depth they are widened to.
    EXPECT_EQ(info.BitsPerPixel, 24);
    EXPECT_EQ(info.ViewPerspective, KIT_VIEW_TOP_LEFT);
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 1), RGB(0, 255, 0));
    // Blue is the third pixel stored, so it must open the second row. Read bottom-up, it would
    // land in row 0.
    EXPECT_EQ(KitGetPixelColor(b.get(), 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(KitGetPixelColor(b.get(), 1, 1), RGB(255, 255, 255));
}

TEST(KitForeign, RunLengthTgaBottomUp)
{
    // 3 x 2 true colour, RLE: a run of 4 blue pixels, then 2 raw pixels (red, green).
    std::vector<BYTE> f(18, 0);
    // Type 10 is run-length true colour. Width, height and depth go in the low bytes at 12, 14 and
    // 16; byte 17 stays 0, which puts the first stored row at the bottom.
    f[2] = 10;
    f[12] = 3;
    f[14] = 2;
    f[16] = 24;
    // In 0x83 the high bit marks a run and the low bits hold the count less one, so 4 pixels; 0x01
    // announces 2 raw ones. Colours are stored blue, green, red. The run is longer than the
    // 3-pixel row, so the decoder must carry it into the next one.
    const BYTE body[] = { 0x83, 255, 0, 0, 0x01, 0, 0, 255, 0, 255, 0 };
    f.insert(f.end(), body, body + sizeof(body));
    Bitmap b;
    ASSERT_EQ(Load(f, &b), KIT_SUCCESS);
    // Bottom-up: the first stored row is the bottom one.
    EXPECT_EQ(KitGetPixelColor(b.get(), 1, 0), RGB(0, 0, 255));
    // The fourth pixel of the run, which crossed into the second stored row.
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(KitGetPixelColor(b.get(), 0, 2), RGB(0, 255, 0));
    // Without its last byte the final green pixel is incomplete, and the load must fail instead of
    // returning a partly read picture.
    f.pop_back();
    EXPECT_EQ(Load(f, &b), KIT_ERROR_FILE_READ);
}

// Encodes a picture with libpng straight into a vector. For each y, fill appends one row already
// packed at the given depth, and it must supply the full row length, because libpng reads that
// many bytes from the pointer.
std::vector<BYTE> WritePng(int w, int h, int colorType, int depth, int interlace,
    const std::function<void(int y, std::vector<BYTE>& row)>& fill,
    const std::vector<png_color>& palette = {})
{
    std::vector<BYTE> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng takes a plain function pointer, so the lambda cannot capture; it gets at the output
    // vector through the io pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* v = static_cast<std::vector<BYTE>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType, interlace,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes it ahead of the pixels.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    // The rows stay in memory together because interlaced writing goes over the picture several
    // times.
    std::vector<std::vector<BYTE>> rows(static_cast<size_t>(h));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        fill(y, rows[size_t(y)]);
        pointers.push_back(rows[size_t(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(KitForeign, InterlacedWidePngAndNarrowGreyPng)
{
    // 16-bit RGBA, interlaced: pixel (x, y) = (x*1000, y*1000, 0, alpha 0xFFFF).
    std::vector<BYTE> wide = WritePng(
        9, 7, PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_ADAM7, [](int y, std::vector<BYTE>& row) {
            for (int x = 0; x < 9; ++x) {
                // The largest samples, 8 * 7000 = 56000 and 6 * 9000 = 54000, still fit in 16
                // bits.
                const uint16_t v[4] = { uint16_t(x * 7000), uint16_t(y * 9000), 0, 0xFFFF };
                for (uint16_t s : v) {
                    // PNG stores 16-bit samples high byte first.
                    row.push_back(BYTE(s >> 8));
                    row.push_back(BYTE(s));
                }
            }
        });
    Bitmap b;
    KitFileInfo info {};
    ASSERT_EQ(Load(wide, &b, &info), KIT_SUCCESS);
    EXPECT_TRUE(info.Flags & KIT_FILEINFO_INTERLACED);
    EXPECT_EQ(b->BitsPerPixel, 32);
    EXPECT_TRUE(b->HasAlpha);
    // Samples are reduced to their high byte, not rounded: 56000 gives 218 and 54000 gives 210 at
    // the last pixel.
    EXPECT_EQ(KitGetPixelColor(b.get(), 6, 8), RGB((8 * 7000) >> 8, (6 * 9000) >> 8, 0));
    // 2-bit grey: levels 0..3 become 0, 85, 170, 255 in an 8-bit grey picture.
    std::vector<BYTE> grey = WritePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE,
        [](int, std::vector<BYTE>& row) { row.push_back(0x1B); }); // 0 1 2 3
    Bitmap g;
    ASSERT_EQ(Load(grey, &g), KIT_SUCCESS);
    EXPECT_EQ(g->BitsPerPixel, 8);
    EXPECT_EQ(KitGetPixelColor(g.get(), 0, 2), RGB(170, 170, 170));
    // 2-bit palette widens to 4 bits and keeps its colours.
    std::vector<BYTE> indexed = WritePng(4, 1, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE,
        [](int, std::vector<BYTE>& row) { row.push_back(0x1B); },
        { { 1, 2, 3 }, { 40, 50, 60 }, { 200, 0, 0 }, { 0, 0, 200 } });
    Bitmap p;
    ASSERT_EQ(Load(indexed, &p), KIT_SUCCESS);
    EXPECT_EQ(p->BitsPerPixel, 4);
    // 0x1B holds the indexes 0, 1, 2, 3 from the top bits down, so column 3 takes the last palette
    // entry.
    EXPECT_EQ(KitGetPixelColor(p.get(), 0, 3), RGB(0, 0, 200));
    EXPECT_EQ(KitGetPixelColor(p.get(), 0, 1), RGB(40, 50, 60));
}

TEST(KitForeign, TiledAndPlanarTiffGoThroughTheGeneralReader)
{
    for (bool tiled : { true, false }) {
        SCOPED_TRACE(tiled ? "tiled" : "planar");
        const std::string path = HomePath(tiled ? "tiled.tif" : "planar.tif");
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        // Neither side is a multiple of 16, so the tiled picture needs four tiles, and those at
        // the right and bottom reach past its edges.
        const uint32_t w = 20, h = 18;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // Inside the picture the values peak at 190 and 204, so none wraps. Each channel has its
        // own formula, so swapped channels or axes show up.
        auto value = [](uint32_t x, uint32_t y, int s) {
            return BYTE(s == 0 ? x * 10 : s == 1 ? y * 12 : 99);
        };
        if (tiled) {
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            // A TIFF tile is written whole even where it overhangs the picture; the samples beyond
            // the edge are filled but do not belong to the image.
            std::vector<BYTE> tile(16 * 16 * 3);
            for (uint32_t ty = 0; ty < h; ty += 16)
                for (uint32_t tx = 0; tx < w; tx += 16) {
                    for (uint32_t y = 0; y < 16; ++y)
                        for (uint32_t x = 0; x < 16; ++x)
                            for (int s = 0; s < 3; ++s)
                                tile[(y * 16 + x) * 3 + uint32_t(s)] = value(tx + x, ty + y, s);
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
                }
        } else {
            // The channels are stored apart: 18 rows of red, then of green, then of blue. A line
            // therefore holds one byte per pixel, and the last argument of TIFFWriteScanline names
            // the channel.
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
            std::vector<BYTE> line(w);
            for (int s = 0; s < 3; ++s)
                for (uint32_t y = 0; y < h; ++y) {
                    for (uint32_t x = 0; x < w; ++x)
                        line[x] = value(x, y, s);
                    TIFFWriteScanline(tif, line.data(), y, uint16_t(s));
                }
        }
        // Closing writes out the directory, so it must come before the kit opens the path.
        TIFFClose(tif);
        Bitmap b;
        ASSERT_EQ(KitLoadBitmap(path.c_str(), b.get(), 0, KIT_ORDER_BGR), KIT_SUCCESS);
        EXPECT_EQ(b->BitsPerPixel, 24);
        for (uint32_t y = 0; y < h; y += 5)
            for (uint32_t x = 0; x < w; x += 3)
                EXPECT_EQ(KitGetPixelColor(b.get(), LONG(y), LONG(x)),
                    RGB(value(x, y, 0), value(x, y, 1), 99));
    }
}

TEST(KitForeign, IconPagesAndPngEntries)
{
    Bitmap small, big;
    MakePattern(small.get(), 16, 16, 8);
    MakePattern(big.get(), 32, 32, 24);
    std::vector<BYTE> dib = SaveToMemory(small.get(), KIT_FMT_WIN_ICO, 8);
    std::vector<BYTE> png = SaveToMemory(big.get(), KIT_FMT_PNG, 24);
    // Two entries: the DIB of the first icon, then a PNG picture.
    std::vector<BYTE> ico = { 0, 0, 1, 0, 2, 0 };
    // A one-picture icon file starts with a 6-byte header and one 16-byte entry. Dropping these 22
    // bytes leaves the bare DIB.
    const uint32_t dibBytes = uint32_t(dib.size() - 22);
    const BYTE entry1[8] = { 16, 16, 0, 0, 1, 0, 8, 0 };
    ico.insert(ico.end(), entry1, entry1 + 8);
    Put32(ico, dibBytes);
    // The first picture follows the header and two 16-byte entries, at offset 38.
    Put32(ico, 6 + 32);
    const BYTE entry2[8] = { 32, 32, 0, 0, 1, 0, 32, 0 };
    ico.insert(ico.end(), entry2, entry2 + 8);
    Put32(ico, uint32_t(png.size()));
    // The PNG lies directly behind the DIB, so its offset depends on the DIB's size; the inserts
    // below must keep this order.
    Put32(ico, 6 + 32 + dibBytes);
    ico.insert(ico.end(), dib.begin() + 22, dib.end());
    ico.insert(ico.end(), png.begin(), png.end());
    KitFileInfo info {};
    KitLoadOptions second {};
    // Pages count from 1, and loading without options gives the first.
    second.Page = 2;
    ASSERT_EQ(KitFileInformationMemory(ico.data(), ico.size(), &info, &second), KIT_SUCCESS);
    // The container's format is reported, even though this page is a PNG, while the width is that
    // of the chosen page.
    EXPECT_EQ(info.Format, KIT_FMT_WIN_ICO);
    EXPECT_EQ(info.TotalPages, 2);
    EXPECT_EQ(info.Width, 32);
    Bitmap a, b;
    ASSERT_EQ(
        KitLoadMemory(ico.data(), ico.size(), a.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(a.get(), small.get()), 0);
    ASSERT_EQ(
        KitLoadMemory(ico.data(), ico.size(), b.get(), 0, 0, 0, nullptr, nullptr, &second, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(b.get(), big.get()), 0);
}

} // namespace
} // namespace glimmora::test

namespace glimmora::test {
namespace {

TEST(KitForeign, DcxPagesArePcxPictures)
{
    Bitmap one, two;
    MakePattern(one.get(), 6, 3, 1);
    MakePattern(two.get(), 9, 4, 8);
    std::vector<BYTE> a = SaveToMemory(one.get(), KIT_FMT_PCX, 1);
    std::vector<BYTE> b = SaveToMemory(two.get(), KIT_FMT_PCX, 8);
    std::vector<BYTE> dcx;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dcx.push_back(BYTE(v >> (8 * i)));
    };
    // The header is four 32-bit words, 16 bytes: this number, two page offsets and a closing 0.
    // The first page therefore starts at 16 and the second at 16 plus the size of the first.
    put32(987654321);
    put32(16);
    put32(uint32_t(16 + a.size()));
    // The zero ends the offset table; no page count is stored, so the total of 2 checked below has
    // to come from the offsets.
    put32(0);
    dcx.insert(dcx.end(), a.begin(), a.end());
    dcx.insert(dcx.end(), b.begin(), b.end());
    KitFileInfo info {};
    KitLoadOptions second {};
    second.Page = 2;
    ASSERT_EQ(KitFileInformationMemory(dcx.data(), dcx.size(), &info, &second), KIT_SUCCESS);
    // Unlike the icon, the container is reported under the format of its pages.
    EXPECT_EQ(info.Format, KIT_FMT_PCX);
    EXPECT_EQ(info.TotalPages, 2);
    EXPECT_EQ(info.Width, 9);
    Bitmap first, last;
    ASSERT_EQ(KitLoadMemory(
                  dcx.data(), dcx.size(), first.get(), 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(first.get(), one.get()), 0);
    ASSERT_EQ(KitLoadMemory(
                  dcx.data(), dcx.size(), last.get(), 0, 0, 0, nullptr, nullptr, &second, nullptr),
        KIT_SUCCESS);
    EXPECT_EQ(MaxDifference(last.get(), two.get()), 0);
    KitLoadOptions third {};
    // One past the last page has its own error code; it neither wraps round nor falls back to
    // another page.
    third.Page = 3;
    EXPECT_EQ(
        KitFileInformationMemory(dcx.data(), dcx.size(), &info, &third), KIT_ERROR_PAGE_NOT_FOUND);
}

// A 5 x 3 Macintosh PICT as ImageMagick writes it, each pixel (x * 40, y * 60, 200): a format
// the kit reads through ImageMagick.
std::vector<BYTE> ImageMagickPict()
{
    std::string ppm = "P6\n5 3\n255\n";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            ppm += char(x * 40);
            ppm += char(y * 60);
            ppm += char(200);
        }
    WriteFileBytes(HomePath("source.ppm"), ppm);
    const std::string pict = HomePath("picture.pct");
    // The pict: prefix selects the output format regardless of the file's extension. EXPECT is
    // used because ASSERT cannot return from a function that yields a value.
    EXPECT_EQ(RunTool({ "convert", HomePath("source.ppm"), "pict:" + pict }), 0);
    return Bytes(ReadFileBytes(pict));
}

// ImageMagick's own time limit counts from the first read of the process and, once passed, ends
// the process at its next read. Each read has a deadline of its own: reads go on past the time
// one read may take, and a read past its deadline fails alone.
TEST(KitForeign, EachForeignReadHasItsOwnDeadline)
{
    const std::vector<BYTE> pict = ImageMagickPict();
    // One second per read, shorter than the 1.5 second pause below.
    kit::SetMagickReadSeconds(1);
    {
        Bitmap b;
        ASSERT_EQ(Load(pict, &b), KIT_SUCCESS);
        // Column 4 gives 4 * 40 = 160 and row 2 gives 2 * 60 = 120.
        EXPECT_EQ(KitGetPixelColor(b.get(), 2, 4), RGB(160, 120, 200)); // row, column
    }
    // Longer than one read may take: a limit counted from the first read would be past.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
        Bitmap b;
        EXPECT_EQ(Load(pict, &b), KIT_SUCCESS);
    }
    // Zero does not mean unlimited: the deadline has passed as soon as the read begins, so it
    // fails without depending on how fast the machine is.
    kit::SetMagickReadSeconds(0);
    {
        Bitmap b;
        EXPECT_EQ(Load(pict, &b), KIT_ERROR_FILE_READ) << "a read past its deadline";
    }
    // A generous limit again, both to show that the failed read did no lasting harm and to keep
    // the zero from failing later reads in this process.
    kit::SetMagickReadSeconds(120);
    Bitmap b;
    EXPECT_EQ(Load(pict, &b), KIT_SUCCESS);
}

} // namespace
} // namespace glimmora::test
