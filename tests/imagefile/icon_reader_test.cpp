// The icon and cursor reader: pages, codes, refusals, the AND mask over the dialog face
// colour at every depth, alpha kept, PNG images, and data past the file's end.
#include "imagefile/formats/icon_reader.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/kit_page.h"
#include "platform/win32/user/user.h"
#include "tests/support/small_format_writers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// Indices matter to the depth test: entry 0 is black, 6 is 0x008080, 9 is red and 12 is blue, so
// reordering this table changes the colours expected there.
const std::vector<uint32_t> kPalette16
    = { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
          0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };

// Specs hold colours as 0xRRGGBB, while COLORREF keeps red in the low byte. 0xFF0000 therefore
// becomes RGB(255, 0, 0), which is 0x0000FF as a number.
COLORREF FromRgb(uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A 24-bit image of one colour (0xRRGGBB), its left half transparent when asked.
IconImageSpec Solid(int side, uint32_t rgb, bool leftHalfClear = false)
{
    IconImageSpec image;
    image.width = image.height = side;
    image.bits = 24;
    // Captured by value, because the writer calls this after Solid has returned.
    image.colour = [rgb](int, int) { return rgb; };
    if (leftHalfClear)
        image.transparent = [side](int x, int) { return x < side / 2; };
    return image;
}

// Returns the full path so that a call can be nested inside a load. Names such as bad.ico and
// m.ico are reused within a loop, so each write must replace the earlier bytes.
std::string Write(const std::string& name, const std::string& bytes)
{
    const std::string path = HomePath(name);
    WriteFileBytes(path, bytes);
    return path;
}

TEST(IconReader, ImagesArePages)
{
    const std::string path = Write("three.ico",
        WriteIconFile({ Solid(16, 0xFF0000), Solid(24, 0x00FF00), Solid(32, 0x0000FF) }));
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatIco);
    EXPECT_EQ(info.pageCount, 3u);
    // The file-level size and depth are those of the first image, 16 pixels wide, not of the
    // largest.
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.bitsPerPixel, 24u);

    // Page numbers here count from 1, so page 2 is the green 24-pixel image. ReadIconImage and
    // LoadIconImage take an index from 0 instead.
    KitBitmapPtr second = LoadImageFilePage(path.c_str(), 2, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Width, 24);
    EXPECT_EQ(KitGetPixelColor(second.Get(), 5, 5), RGB(0, 255, 0));

    const std::string cursor = Write("arrow.cur", WriteIconFile({ Solid(16, 0x102030, true) }, 2));
    ASSERT_EQ(GetImageFileInfo(cursor.c_str(), &info), 1);
    EXPECT_EQ(info.format, kFormatCur);
    KitBitmapPtr drawn = LoadImageFile(cursor.c_str(), nullptr);
    ASSERT_NE(drawn, nullptr);
    // Pixels are addressed row first, then column. Column 12 of 16 lies in the opaque right half,
    // so the cursor's own colour is expected.
    EXPECT_EQ(KitGetPixelColor(drawn.Get(), 3, 12), RGB(0x10, 0x20, 0x30));

    // A 256-pixel image stores its size as 0 and is described so.
    IconImageSpec big = Solid(256, 0x445566);
    // A directory entry has one byte for each dimension, so 256 cannot be stored and 0 stands for
    // it. The reader hands that 0 on, and callers have to interpret it.
    big.storedWidth = 0;
    IconImageInfo icon {};
    ASSERT_EQ(ReadIconInfo(Write("big.ico", WriteIconFile({ big })).c_str(), &icon, 0), S_OK);
    EXPECT_EQ(icon.width, 0u);
    EXPECT_EQ(icon.height, 0u);
    EXPECT_EQ(icon.imageCount, 1u);
}

TEST(IconReader, RefusesWhatIsNoIcon)
{
    std::string type3 = WriteIconFile({ Solid(16, 0) });
    // The file starts with three 16-bit little-endian fields: reserved, type at byte 2 and image
    // count at byte 4. Changing the low byte is enough for both this case and the next.
    type3[2] = 3;
    std::string none = WriteIconFile({ Solid(16, 0) });
    none[4] = 0;
    std::string pastTheEnd = WriteIconFile({ Solid(16, 0) });
    // The first 16-byte entry starts at byte 6 and keeps its data size at offset 8 within it.
    // Setting size bytes 0 and 2 gives at least 0x7F00FF, over eight million bytes.
    pastTheEnd[6 + 8] = char(0xFF); // the data size claims far more than the file holds
    pastTheEnd[6 + 10] = char(0x7F);
    const std::string two = WriteIconFile({ Solid(16, 0), Solid(16, 0) });
    struct Case {
        const char* what;
        std::string bytes;
        int index;
        HRESULT expected;
    };
    // Two images need a directory of 6 + 2 * 16 = 38 bytes, so a cut at 20 ends inside the first
    // entry. Index 4 is the fifth image of two.
    const Case kCases[] = {
        { "type 3", type3, 0, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) },
        { "no images", none, 0, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) },
        { "page 5 of 2", two, 4, E_INVALIDARG },
        { "data past the end", pastTheEnd, 0, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) },
        { "cut directory", two.substr(0, 20), 0, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) },
    };
    for (const Case& c : kCases) {
        IconImageInfo info {};
        // Starts as a non-null dummy, so the check below proves that a refusal resets the pointer
        // instead of leaving it untouched.
        BYTE* data = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(ReadIconImage(Write("bad.ico", c.bytes).c_str(), c.index, &info, &data, nullptr),
            c.expected)
            << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
        KitBitmap bitmap {};
        // Reads the bad.ico written by the call above, so the order of these two checks matters.
        EXPECT_EQ(LoadIconImage(HomePath("bad.ico").c_str(), &bitmap, c.index, 0), c.expected)
            << c.what;
        EXPECT_EQ(bitmap.Data, nullptr) << c.what;
    }
    IconImageInfo info {};
    BYTE* data = nullptr;
    EXPECT_EQ(ReadIconImage(nullptr, 0, &info, &data, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadIconImage("x.ico", 0, &info, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadIconImage(HomePath("missing.ico").c_str(), 0, &info, &data, nullptr),
        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The kit page picks the image; past the count it is refused.
    const std::string path = Write("two.ico", two);
    KitPageScope page(3);
    EXPECT_EQ(ReadIconInfo(path.c_str(), &info, 0), E_INVALIDARG);
}

TEST(IconReader, MaskShowsTheBackgroundAtEveryDepth)
{
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF background = RGB(0x20, 0x60, 0xA0);
    struct Case {
        int bits;
        std::vector<uint32_t> palette;
        uint32_t opaque; // index or colour of the opaque right half
        COLORREF opaqueColour;
    };
    std::vector<uint32_t> palette256 = kPalette16;
    // Keeps the first 16 entries and fills 16 to 255 with one colour, so index 12 is still blue.
    palette256.resize(256, 0x123456);
    palette256[200] = 0x2060A0; // the background is in the palette
    const Case kCases[] = {
        { 1, { 0x000000, 0xFFFFFF }, 1, RGB(255, 255, 255) },
        { 4, kPalette16, 9, RGB(255, 0, 0) },
        { 8, palette256, 12, RGB(0, 0, 255) },
        { 24, {}, 0x336699, RGB(0x33, 0x66, 0x99) },
        { 32, {}, 0x336699, RGB(0x33, 0x66, 0x99) },
    };
    for (const Case& c : kCases) {
        IconImageSpec image;
        // A width of 20 is no multiple of 8 or 32, so mask rows end inside a byte and need padding
        // to four bytes.
        image.width = 20;
        image.height = 10;
        image.bits = c.bits;
        image.palette = c.palette;
        const uint32_t opaque = c.opaque;
        // The transparent half has to be index or colour 0, black in each palette used, because
        // any other value would alter the background through the exclusive or.
        image.colour = [opaque](int x, int) { return x < 10 ? 0u : opaque; };
        image.transparent = [](int x, int) { return x < 10; };
        const std::string path = Write("m.ico", WriteIconFile({ image }));
        KitBitmap bitmap {};
        ASSERT_EQ(LoadIconImage(path.c_str(), &bitmap, 0, background), S_OK) << c.bits;
        EXPECT_EQ(bitmap.BitsPerPixel, c.bits);
        EXPECT_EQ(bitmap.Width, 20);
        EXPECT_EQ(bitmap.Height, 10);
        EXPECT_EQ(KitGetPixelColor(&bitmap, 4, 15), c.opaqueColour) << c.bits;
        const COLORREF shown = KitGetPixelColor(&bitmap, 4, 3);
        // At 8 bits, entry 200 matches the background exactly. At 1 bit, black is nearer than
        // white: squared distance 35840 against 84035. At 4 bits, 0x008080 differs by 0x20 in each
        // channel, for a distance of 3072, the smallest in the table.
        if (c.bits == 8 || c.bits >= 24)
            EXPECT_EQ(shown, background) << c.bits;
        else // the nearest entry of a small palette
            EXPECT_EQ(shown, FromRgb(c.bits == 1 ? 0x000000 : 0x008080)) << c.bits;
        // The caller owns the pixels of a raw KitBitmap and frees them before the variable is
        // reused; the KitBitmapPtr results need no such call.
        KitFreeBitmap(&bitmap);
    }
    // Colour bits under a set mask bit are combined with the background by exclusive or.
    IconImageSpec inverse = Solid(8, 0xFFFFFF);
    inverse.transparent = [](int, int) { return true; };
    KitBitmap bitmap {};
    ASSERT_EQ(LoadIconImage(Write("x.ico", WriteIconFile({ inverse })).c_str(), &bitmap, 0,
                  RGB(0x0F, 0xF0, 0x55)),
        S_OK);
    // White inverts the background channel by channel: 0xFF ^ 0x0F = 0xF0, 0xFF ^ 0xF0 = 0x0F and
    // 0xFF ^ 0x55 = 0xAA.
    EXPECT_EQ(KitGetPixelColor(&bitmap, 1, 1), RGB(0xF0, 0x0F, 0xAA));
    KitFreeBitmap(&bitmap);
    // The handler row draws over the dialog face colour.
    KitBitmapPtr loaded = LoadImageFile(
        Write("face.ico", WriteIconFile({ Solid(16, 0x0, true) })).c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(KitGetPixelColor(loaded.Get(), 2, 2), face);
    EXPECT_EQ(KitGetPixelColor(loaded.Get(), 2, 12), RGB(0, 0, 0));
}

TEST(IconReader, AlphaPngAndDamagedImages)
{
    IconImageSpec alpha;
    alpha.width = alpha.height = 4;
    alpha.bits = 32;
    // Alpha grows with the column: 0, 0x40, 0x80, 0xC0.
    alpha.colour = [](int x, int) { return uint32_t(0x40 * x) << 24 | 0x00A0B0C0; };
    // The mask marks every pixel transparent, yet the stored colour must survive: real alpha
    // overrides the mask. Were the mask applied, the pixel would read A1 B2 C3. The 32-bit case of
    // the depth test has zero in all alpha bytes, and there the mask does count.
    alpha.transparent = [](int, int) { return true; };
    KitBitmap bitmap {};
    ASSERT_EQ(
        LoadIconImage(Write("a.ico", WriteIconFile({ alpha })).c_str(), &bitmap, 0, RGB(1, 2, 3)),
        S_OK);
    EXPECT_TRUE(bitmap.HasAlpha);
    EXPECT_EQ(KitGetPixelColor(&bitmap, 1, 2), RGB(0xA0, 0xB0, 0xC0));
    // Row 1, column 2, four bytes a pixel with alpha last: 0x40 * 2 = 0x80.
    EXPECT_EQ(bitmap.Data[1 * bitmap.BytesPerLine + 4 * 2 + 3], 0x80);
    KitFreeBitmap(&bitmap);

    // An image stored as a PNG stream.
    KitBitmap picture {};
    ASSERT_EQ(KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, 6, 5, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // Three different channel values reveal a swap of red and blue.
    KitFillBitmap(&picture, RGB(9, 99, 199));
    const std::string png = HomePath("p.png");
    ASSERT_EQ(KitSaveFile(png.c_str(), &picture, KIT_FMT_PNG, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&picture);
    ASSERT_EQ(
        LoadIconImage(
            Write("png.ico", WriteIconFile({ Solid(6, 0) }, 1, { ReadFileBytes(png) })).c_str(),
            &bitmap, 0, 0),
        S_OK);
    EXPECT_EQ(bitmap.Width, 6);
    // The directory entry was built from a black image, so this colour can only come from the PNG
    // stream.
    EXPECT_EQ(KitGetPixelColor(&bitmap, 2, 2), RGB(9, 99, 199));
    KitFreeBitmap(&bitmap);

    // Colour bits that do not fit the data: the background only.
    const std::string cut = IconImageData(Solid(16, 0x00FF00)).substr(0, 100);
    ASSERT_EQ(LoadIconImage(Write("cut.ico", WriteIconFile({ Solid(16, 0) }, 1, { cut })).c_str(),
                  &bitmap, 0, RGB(7, 8, 9)),
        S_OK);
    EXPECT_EQ(bitmap.Width, 16);
    EXPECT_EQ(KitGetPixelColor(&bitmap, 8, 8), RGB(7, 8, 9));
    KitFreeBitmap(&bitmap);
    // A header that is no bitmap header: refused.
    EXPECT_EQ(
        LoadIconImage(
            Write("junk.ico", WriteIconFile({ Solid(16, 0) }, 1, { std::string(60, 'j') })).c_str(),
            &bitmap, 0, 0),
        E_FAIL);
}

} // namespace
