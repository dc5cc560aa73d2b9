// The clipboard, MDC, PNM and ECC readers: files made by code (and PNGs saved by the kit),
// descriptions, pixels through the loader, the progress function stopping a load, and
// refusals of damaged or foreign files before anything is allocated.
#include "imagefile/formats/small_format_readers.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "tests/support/small_format_writers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// Puts the bytes in a file under the temporary home and returns its full path. Reusing a name, as
// the refusal loops do with "bad.clp", relies on the new bytes replacing the old ones.
std::string SmallFormatReadersWrite(const std::string& name, const std::string& bytes)
{
    const std::string path = HomePath(name);
    WriteFileBytes(path, bytes);
    return path;
}

// Owns the bitmap detached from the loader's smart pointer and frees it at the end of the scope. A
// failed load leaves bitmap null, so tests assert it before calling At.
struct Loaded {
    KitBitmap* bitmap;
    explicit Loaded(const std::string& path)
        : bitmap(LoadImageFile(path.c_str(), nullptr).Detach())
    {
    }
    ~Loaded() { FreeBitmap(bitmap); }
    // The kit takes the row before the column, hence the swapped arguments.
    COLORREF At(LONG x, LONG y) const { return KitGetPixelColor(bitmap, y, x); }
};

// A progress function that answers 0, which a reader must take as the order to stop. The tests
// then expect E_FAIL and no handle.
int StopAtOnce(int, void*)
{
    return 0;
}

// A 24-bit 5 x 3 DIB whose pixel (x, y) is RGB(10x, 20y, 7).
std::string SmallDib()
{
    // 3780 pixels per metre is 96 per inch, the resolution the description must report.
    return DibHeader(5, 3, 24, 0, 3780) + DibRows(5, 3, 24, [](int x, int y) {
        // Red goes in bits 16 to 23, green in 8 to 15, blue in the low byte: pixel (4, 2) becomes
        // 0x282807, read back as RGB(40, 40, 7).
        return uint32_t(10 * x) << 16 | uint32_t(20 * y) << 8 | 7;
    });
}

TEST(ClipboardFile, TheFirstDibIsThePicture)
{
    // 1, 2 and 8 are the Windows codes for text, bitmap handle and DIB, so the reader has to pass
    // over two entries before it reaches the picture.
    const std::string path = SmallFormatReadersWrite("three.clp",
        WriteClipboardFile({ { 1, "text" }, { 2, "a bitmap handle" }, { 8, SmallDib() } }));
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatClp);
    EXPECT_EQ(info.width, 5u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.bitsPerPixel, 24u);
    EXPECT_EQ(info.xResolution, 96u);
    // A row is 5 * 3 = 15 bytes, padded to 16; three rows and the 40-byte header make 88.
    EXPECT_EQ(info.imageSize, 40u + 3 * 16);
    Loaded loaded(path);
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(loaded.At(4, 2), RGB(40, 40, 7));
    EXPECT_EQ(loaded.At(0, 0), RGB(0, 0, 7));

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string overlong = WriteClipboardFile({ { 8, SmallDib() } });
    // The length is little-endian and starts at byte 6. Setting its first and third bytes turns 88
    // into 0x7F00FF, over eight million bytes.
    overlong[6] = char(0xFF); // the entry's length passes the file's end
    overlong[8] = char(0x7F);
    const Case kRefused[] = {
        { "only a bitmap handle", WriteClipboardFile({ { 2, SmallDib() } }) },
        { "no formats", WriteClipboardFile({}) },
        { "a DIB under 40 bytes", WriteClipboardFile({ { 8, "short" } }) },
        { "cut format headers",
            WriteClipboardFile({ { 1, "t" }, { 8, SmallDib() } }).substr(0, 100) },
        { "length past the end", overlong },
    };
    for (const Case& c : kRefused) {
        const std::string bad = SmallFormatReadersWrite("bad.clp", c.bytes);
        // Starts as a non-null dummy so that the null check below proves the loader clears the
        // handle when it fails, and doesn't merely leave it alone.
        HGLOBAL dib = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(LoadClipboardFile(bad.c_str(), &dib), E_FAIL) << c.what;
        EXPECT_EQ(dib, nullptr) << c.what;
        CImageFileInfo none;
        if (std::string(c.what) != "length past the end") // its header is still readable
            EXPECT_EQ(ReadClipboardInfo(bad.c_str(), &none), E_FAIL) << c.what;
    }
    EXPECT_EQ(LoadClipboardFile("", nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadClipboardInfo(HomePath("missing.clp").c_str(), &info), E_FAIL);
}

TEST(PnmFile, GreymapsAndPixmaps)
{
    // A comment line without digits before the size; maximum value 15 stretches to 255.
    std::string grey;
    // Samples 0, 3, 6, 9, 12, 15 fill the 3 x 2 picture row by row. Stretching multiplies by 255 /
    // 15 = 17, so the second sample becomes 51 and the last 255.
    for (int i = 0; i < 6; ++i)
        grey += char(i * 3);
    const std::string path
        = SmallFormatReadersWrite("g.pgm", WritePnm("P5", "\n# made by a test\n3 2\n15\n", grey));
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatPnm);
    EXPECT_EQ(info.bitsPerPixel, 8u);
    EXPECT_EQ(info.grayscale, 1u);
    // The PNM header carries no resolution, so 150 is the reader's own default.
    EXPECT_EQ(info.xResolution, 150u);
    // Rows of 3 bytes are padded to 4. The size is header plus pixels, 48 in all, with no colour
    // table counted although the picture has 8 bits.
    EXPECT_EQ(info.imageSize, 40u + 2 * 4);
    {
        Loaded loaded(path);
        ASSERT_NE(loaded.bitmap, nullptr);
        EXPECT_EQ(loaded.bitmap->BitsPerPixel, 8);
        EXPECT_EQ(loaded.At(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(loaded.At(1, 0), RGB(51, 51, 51)); // 3 of 15
        EXPECT_EQ(loaded.At(2, 1), RGB(255, 255, 255)); // 15 of 15
    }

    // Each channel has its own range, so swapped channels would show. Pixel (1, 1) is the fourth,
    // i = 3, giving 203, 103, 3.
    std::string rgb;
    for (int i = 0; i < 4; ++i)
        rgb += std::string { char(200 + i), char(100 + i), char(i) };
    const std::string colour = SmallFormatReadersWrite("c.ppm", WritePnm("P6", " 2 2 255 ", rgb));
    ASSERT_EQ(GetImageFileInfo(colour.c_str(), &info), 1);
    EXPECT_EQ(info.bitsPerPixel, 24u);
    Loaded loaded(colour);
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(loaded.At(0, 0), RGB(200, 100, 0));
    EXPECT_EQ(loaded.At(1, 1), RGB(203, 103, 3));

    HGLOBAL dib = nullptr;
    EXPECT_EQ(LoadPnmImage(colour.c_str(), &dib, StopAtOnce, nullptr), E_FAIL);
    EXPECT_EQ(dib, nullptr);

    // Together the first two cases pin the accepted maximum to 1 through 255. The 4 x 4 pixmap
    // needs 48 bytes and has 3. The huge one needs 10.8 billion, more than 32 bits can hold, so
    // its size has to be worked out in a wider type.
    const struct {
        const char* what;
        std::string bytes;
    } kRefused[] = {
        { "maximum 0", WritePnm("P5", "\n1 1\n0\n", "x") },
        { "maximum 256", WritePnm("P5", "\n1 1\n256\n", "x") },
        { "text pixmap", WritePnm("P3", "\n1 1\n255\n", "1 2 3") },
        { "width 0", WritePnm("P5", "\n0 1\n255\n", "x") },
        { "no digits within 128 bytes",
            WritePnm("P5", "\n#" + std::string(140, 'c') + "\n1 1\n255\n", "x") },
        { "samples missing", WritePnm("P6", "\n4 4\n255\n", "abc") },
        // A size the file cannot hold is refused before a picture is made for it.
        { "huge size", WritePnm("P6", "\n60000 60000\n255\n", "abc") },
    };
    for (const auto& c : kRefused) {
        const std::string bad = SmallFormatReadersWrite("bad.ppm", c.bytes);
        EXPECT_EQ(LoadPnmImage(bad.c_str(), &dib, nullptr, nullptr), E_FAIL) << c.what;
        EXPECT_EQ(dib, nullptr) << c.what;
    }
}

TEST(MdcFile, InterleavedPlanes)
{
    // The planes differ in slope so that a mix-up shows. The cast to uint8_t wraps large and
    // negative sums modulo 256, which is intended: only equality with the loaded pixel matters.
    auto green = [](int x, int row) { return uint8_t(x + row); };
    auto red = [](int x, int row) { return uint8_t(3 * x + row / 2); };
    auto blue = [](int x, int row) { return uint8_t(255 - x - row); };
    const std::string path = SmallFormatReadersWrite("m.mdc", WriteMdc(green, red, blue));
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatMdc);
    EXPECT_EQ(info.width, 768u);
    EXPECT_EQ(info.height, 494u);
    // 768 * 3 = 2304 bytes a row needs no padding; 2304 * 494 + 40 = 1138216.
    EXPECT_EQ(info.imageSize, 1138216u);
    Loaded loaded(path);
    ASSERT_NE(loaded.bitmap, nullptr);
    // Covers the first and last rows and columns, and both pixels of a pair (0 and 1, 766 and
    // 767).
    for (int row : { 0, 1, 5, 6, 250, 491, 492, 493 })
        for (int x : { 0, 1, 2, 101, 766, 767 }) {
            // For x = 101 and row 5 the pair starts at 100: red is 302 wrapped to 46, green 106
            // from the pixel itself, blue 150.
            const int pair = x / 2 * 2; // red and blue are shared by two pixels
            EXPECT_EQ(loaded.At(x, row), RGB(red(pair, row), green(x, row), blue(pair, row)))
                << x << "," << row;
        }

    HGLOBAL dib = nullptr;
    EXPECT_EQ(LoadMdcImage(path.c_str(), &dib, StopAtOnce, nullptr), E_FAIL);
    EXPECT_EQ(dib, nullptr);
    const std::string cut = SmallFormatReadersWrite("cut.mdc", WriteMdc(green, red, blue, 10));
    EXPECT_EQ(LoadMdcImage(cut.c_str(), &dib, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(ReadMdcInfo(SmallFormatReadersWrite("tiny.mdc", "MDC").c_str(), &info), E_FAIL);
}

TEST(EccFile, PngBehindItsHeader)
{
    KitBitmap picture {};
    ASSERT_EQ(KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, 7, 4, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // The largest values, 30 * 6 and 60 * 3, are both 180, so no channel overflows a byte.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 7; ++x)
            KitPutPixelColor(&picture, y, x, RGB(30 * x, 60 * y, 90));
    const std::string png = HomePath("p.png");
    ASSERT_EQ(KitSaveFile(png.c_str(), &picture, KIT_FMT_PNG, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&picture);
    // The same PNG bytes serve below as the wrapped picture, the plain file and the one behind a
    // wrong marker.
    const std::string stream = ReadFileBytes(png);

    // The PNG stream starts past the first 4096-byte chunk.
    const std::string path
        = SmallFormatReadersWrite("far.ecc", "ECCH" + std::string(5000, 'e') + stream);
    // The stream begins at 4 + 5000 = 5004, so a search that ended with the first chunk would find
    // no picture.
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatEcc);
    EXPECT_EQ(info.width, 7u);
    {
        Loaded loaded(path);
        ASSERT_NE(loaded.bitmap, nullptr);
        EXPECT_EQ(loaded.At(6, 3), RGB(180, 180, 90));
    }
    // A plain PNG named ".ecc" keeps the PNG code.
    const std::string plain = SmallFormatReadersWrite("plain.ecc", stream);
    // The content decides the format here, not the extension.
    ASSERT_EQ(GetImageFileInfo(plain.c_str(), &info), 1);
    EXPECT_EQ(info.format, DWORD(KIT_FMT_PNG));
    Loaded loaded(plain);
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(loaded.At(1, 1), RGB(30, 60, 90));

    // In turn: the marker without a PNG, a PNG behind a wrong marker, and the marker alone.
    for (const std::string& bad : { std::string("ECCH") + std::string(100, 'x'),
             std::string("XXXX") + stream, std::string("ECCH") }) {
        KitBitmap bitmap {};
        EXPECT_EQ(LoadEccImage(SmallFormatReadersWrite("bad.ecc", bad).c_str(), &bitmap), E_FAIL);
        EXPECT_EQ(bitmap.Data, nullptr);
        // Reads the file the LoadEccImage line has just written, so it must stay after it.
        EXPECT_EQ(ReadEccInfo(HomePath("bad.ecc").c_str(), &info), E_FAIL);
    }
}

} // namespace
