// tests/platform/win32/gdi/dib_blit_test.cpp
//
// DIBs painted into memory DCs: every depth in both row orders through SetDIBitsToDevice
// and StretchDIBits, scaling by nearest pixel and by averaging, mirroring, the source
// rectangle of bottom-up DIBs, bands of scan lines, clipping, bad arguments, and palettes.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture given as colours, and the same picture encoded as a DIB.
struct Dib {
    std::vector<BYTE> info; // BITMAPINFOHEADER + colour table (+ masks)
    std::vector<BYTE> bits;
    // Points into info, so it holds only while the Dib lives and info is not resized.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

constexpr int kW = 4, kH = 3;
// Colour numbers of the test picture: no row or column repeats in mirror image, so a flip
// or a mirror shows.
constexpr int kPattern[kH][kW] = { { 0, 1, 2, 3 }, { 1, 1, 0, 0 }, { 3, 2, 2, 1 } };
// Components 0x00, 0x84 and 0xFF survive 5-bit channels exactly.
constexpr COLORREF kColours[4] = { RGB(0xFF, 0x00, 0x00), RGB(0x00, 0x84, 0xFF),
    RGB(0x00, 0x00, 0x00), RGB(0x84, 0xFF, 0x84) };

// The colour the picture has at x, y, with y counted from the top whatever the row order of the
// DIB. One bit can hold only colours 0 and 1, so there numbers 2 and 3 wrap round to 0 and 1.
COLORREF Expected(int bits, int x, int y)
{
    int n = bits == 1 ? 2 : 4;
    return kColours[kPattern[y][x] % n];
}

// Builds the header, the colour table for depths up to 8 bits, and the pixel rows. Encode and
// Expected reduce the colour numbers in the same way, so what is painted can be compared with
// Expected directly.
Dib Encode(int bits, bool topDown)
{
    Dib dib;
    int colours = bits <= 8 ? 1 << bits : 0;
    // The table has its full length, 256 entries for 8 bits, because biClrUsed stays 0, which
    // means just that. Entries past the fourth stay black.
    dib.info.assign(sizeof(BITMAPINFOHEADER) + 4 * size_t(colours), 0);
    BITMAPINFOHEADER h {};
    h.biSize = sizeof h;
    h.biWidth = kW;
    // A negative height marks the rows as stored from the top down.
    h.biHeight = topDown ? -kH : kH;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    std::memcpy(dib.info.data(), &h, sizeof h);
    for (int i = 0; i < std::min(colours, 4); ++i) {
        // RGBQUAD stores blue first, while a COLORREF has red in its lowest byte, so the
        // components are taken out one by one.
        RGBQUAD q { GetBValue(kColours[i]), GetGValue(kColours[i]), GetRValue(kColours[i]), 0 };
        std::memcpy(dib.info.data() + sizeof h + 4 * size_t(i), &q, 4);
    }
    // Rows are padded to whole 32-bit units: four pixels take 4 bytes at 1 bit, 8 at 16 bits and
    // 12 at 24 bits.
    size_t stride = ((size_t(kW) * bits + 31) / 32) * 4;
    dib.bits.assign(stride * kH, 0);
    for (int y = 0; y < kH; ++y) {
        // In a bottom-up DIB, picture row 0 goes to stored row 2, the last one.
        BYTE* row = dib.bits.data() + stride * size_t(topDown ? y : kH - 1 - y);
        for (int x = 0; x < kW; ++x) {
            int index = kPattern[y][x] % (bits == 1 ? 2 : 4);
            COLORREF c = Expected(bits, x, y);
            switch (bits) {
            case 1:
                // The leftmost pixel is in the highest bit: x 0 goes to bit 7, x 1 to bit 6. The
                // OR relies on the buffer having been zeroed.
                row[x / 8] |= BYTE(index << (7 - x % 8));
                break;
            case 4:
                // The even pixel of each pair takes the high half of the byte.
                row[x / 2] |= BYTE(index << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = BYTE(index);
                break;
            case 16: {
                // Five bits a channel, red highest and the top bit unused. 0x84 >> 3 is 16, and 16
                // widened by repeating its upper bits is 0x84 again.
                unsigned v
                    = (GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | GetBValue(c) >> 3;
                row[2 * x] = BYTE(v);
                row[2 * x + 1] = BYTE(v >> 8);
                break;
            }
            default: {
                // Serves 24 and 32 bits; the fourth byte of a 32-bit pixel stays 0.
                BYTE* p = row + size_t(x) * (bits / 8);
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
                break;
            }
            }
        }
    }
    return dib;
}

// Gives each test a white 16 x 12 bitmap, so a pixel that was not painted reads as white. It also
// checks that every GDI object made during the test is gone at the end.
class DibBlitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the fixture makes its own objects and compared after they are deleted, so
        // a difference comes from an object the test body left behind.
        m_baseline = glimmora::gdi::LiveObjectCount();
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 16, 12);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
    }
    void TearDown() override
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        EXPECT_EQ(glimmora::gdi::LiveObjectCount(), m_baseline);
    }
    size_t m_baseline = 0;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

struct DepthCase {
    int bits;
    bool topDown;
};

// DibBlitTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DibDepthTest : public DibBlitTest, public ::testing::WithParamInterface<DepthCase> { };

TEST_P(DibDepthTest, EveryPixelArrivesUnscaledAndDoubled)
{
    const DepthCase c = GetParam();
    Dib dib = Encode(c.bits, c.topDown);
    // The result is the number of scan lines copied. Painting at 1, 2 instead of the corner shows
    // that the destination offset is used.
    EXPECT_EQ(SetDIBitsToDevice(
                  m_dc, 1, 2, kW, kH, 0, 0, 0, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
        kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(GetPixel(m_dc, 1 + x, 2 + y), Expected(c.bits, x, y)) << x << "," << y;
    EXPECT_EQ(GetPixel(m_dc, 0, 2), RGB(255, 255, 255)); // nothing outside

    // Wiped so that the second half cannot pass on pixels left by the first.
    PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
    EXPECT_EQ(StretchDIBits(m_dc, 0, 0, 2 * kW, 2 * kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(),
                  DIB_RGB_COLORS, SRCCOPY),
        kH);
    // Each source pixel covers a 2 x 2 block: device (5, 3) shows picture (2, 1).
    for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x)
            EXPECT_EQ(GetPixel(m_dc, x, y), Expected(c.bits, x / 2, y / 2)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Depths, DibDepthTest,
    ::testing::Values(DepthCase { 1, false }, DepthCase { 1, true }, DepthCase { 4, false },
        DepthCase { 4, true }, DepthCase { 8, false }, DepthCase { 8, true },
        DepthCase { 16, false }, DepthCase { 16, true }, DepthCase { 24, false },
        DepthCase { 24, true }, DepthCase { 32, false }, DepthCase { 32, true }));

TEST_F(DibBlitTest, NegativeSizesMirrorAndFlip)
{
    Dib dib = Encode(24, false);
    // Starts at x 4 and runs left over the same four columns, so device column 0 shows picture
    // column 3.
    StretchDIBits(
        m_dc, kW, 0, -kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(GetPixel(m_dc, x, y), Expected(24, kW - 1 - x, y)) << x << "," << y;
    PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
    // The same for y: starting at 3 with height -3, device row 0 shows picture row 2.
    StretchDIBits(
        m_dc, 0, kH, kW, -kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(GetPixel(m_dc, x, y), Expected(24, x, kH - 1 - y)) << x << "," << y;
}

TEST_F(DibBlitTest, SourceRectangleOfBottomUpCountsFromTheLowerEdge)
{
    // Row 2 of the picture (its last) is y 0 of a bottom-up DIB, and y 2 of a top-down one.
    for (bool topDown : { false, true }) {
        Dib dib = Encode(8, topDown);
        PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
        StretchDIBits(m_dc, 0, 0, kW, 1, 0, topDown ? 2 : 0, kW, 1, dib.bits.data(), dib.Info(),
            DIB_RGB_COLORS, SRCCOPY);
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(GetPixel(m_dc, x, 0), Expected(8, x, 2)) << topDown << " " << x;
        // A one-row source painted one row high must leave the next row alone.
        EXPECT_EQ(GetPixel(m_dc, 0, 1), RGB(255, 255, 255));
    }
}

TEST_F(DibBlitTest, HalftoneAveragesWhenShrinkingOtherModesTakeOnePixel)
{
    // 2 x 2 of black and white shrunk to one pixel.
    BITMAPINFOHEADER h {};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    const std::uint32_t pixels[4] = { 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000 };
    // A header alone is enough here, as 32-bit BI_RGB has no colour table to read after it.
    auto* info = reinterpret_cast<const BITMAPINFO*>(&h);
    EXPECT_EQ(GetStretchBltMode(m_dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(m_dc, HALFTONE), BLACKONWHITE);
    StretchDIBits(m_dc, 0, 0, 1, 1, 0, 0, 2, 2, pixels, info, DIB_RGB_COLORS, SRCCOPY);
    // Two pixels of 0 and two of 255 average to 127.5, which is expected rounded up.
    EXPECT_EQ(GetPixel(m_dc, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(SetStretchBltMode(m_dc, COLORONCOLOR), HALFTONE);
    StretchDIBits(m_dc, 0, 0, 1, 1, 0, 0, 2, 2, pixels, info, DIB_RGB_COLORS, SRCCOPY);
    COLORREF one = GetPixel(m_dc, 0, 0);
    // Which of the four pixels is taken is left open; the test only rules out a mixture.
    EXPECT_TRUE(one == RGB(0, 0, 0) || one == RGB(255, 255, 255));
    EXPECT_EQ(SetStretchBltMode(m_dc, 9), 0);
    // A refused mode leaves the one set before in place.
    EXPECT_EQ(GetStretchBltMode(m_dc), COLORONCOLOR);
}

TEST_F(DibBlitTest, BandsOfScanLinesAndClipping)
{
    Dib dib = Encode(24, false);
    // Four pixels of 3 bytes make 12, already a multiple of four, so there is no padding.
    size_t stride = 12;
    // Only stored scan line 1 (picture row 1 of a bottom-up 3-row DIB) is given.
    EXPECT_EQ(SetDIBitsToDevice(m_dc, 0, 0, kW, kH, 0, 0, 1, 1, dib.bits.data() + stride,
                  dib.Info(), DIB_RGB_COLORS),
        1);
    // The band lands where it would lie if the whole picture were painted, at y 1, and the rows
    // above and below stay white.
    for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(GetPixel(m_dc, x, 0), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(m_dc, x, 1), Expected(24, x, 1));
        EXPECT_EQ(GetPixel(m_dc, x, 2), RGB(255, 255, 255));
    }
    PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
    IntersectClipRect(m_dc, 0, 0, 2, 12);
    StretchDIBits(
        m_dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(m_dc, 1, 0), Expected(24, 1, 0));
    EXPECT_EQ(GetPixel(m_dc, 2, 0), CLR_INVALID); // outside the clip: untouched, unreadable
}

// A 24-bit picture copied at its own size goes over each row in groups of four pixels and the
// rest one by one: every source offset and width (whole groups, a rest of one to three), a
// destination partly off the surface and one clipped, each pixel where it belongs and the
// ones around it untouched.
TEST_F(DibBlitTest, UnscaledRowsOfEveryOffsetAndWidthArriveWhole)
{
    // With 13 columns, offset 0 reaches three whole groups and a rest of one, and offset 3 still
    // leaves widths up to 10.
    constexpr int kWide = 13, kRows = 2;
    // Each channel changes from one column to the next by its own step, so a pixel shifted
    // sideways or a swapped channel shows.
    const auto colour = [](int x, int y) {
        return RGB((x * 37 + y * 11) & 0xFF, (x * 91 + 7) & 0xFF, (y * 53 + x * 5 + 3) & 0xFF);
    };
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWide;
    info.bmiHeader.biHeight = -kRows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // 13 pixels take 39 bytes, so each row ends in one byte of padding and the second row starts
    // at 40.
    const size_t stride = ((size_t(kWide) * 24 + 31) / 32) * 4;
    std::vector<BYTE> bits(stride * kRows, 0);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWide; ++x) {
            BYTE* p = bits.data() + stride * size_t(y) + 3 * size_t(x);
            p[0] = GetBValue(colour(x, y));
            p[1] = GetGValue(colour(x, y));
            p[2] = GetRValue(colour(x, y));
        }
    const COLORREF white = RGB(255, 255, 255);
    for (const bool clipped : { false, true }) {
        // -3 runs off the left edge, and for widths up to 3 nothing lands on the surface at all. 7
        // runs off the right edge from width 10 on.
        for (int dx : { -3, 0, 2, 7 }) {
            for (int sx = 0; sx < 4; ++sx) {
                for (int width = 1; width + sx <= kWide; ++width) {
                    SCOPED_TRACE(std::to_string(dx) + " " + std::to_string(sx) + " "
                        + std::to_string(width) + (clipped ? " clipped" : ""));
                    // The wipe must reach the whole surface, so no clip may be in force when it
                    // runs.
                    SelectClipRgn(m_dc, nullptr);
                    PatBlt(m_dc, 0, 0, 16, 12, WHITENESS);
                    if (clipped)
                        IntersectClipRect(m_dc, 1, 0, 9, 12);
                    StretchDIBits(m_dc, dx, 1, width, kRows, sx, 0, width, kRows, bits.data(),
                        &info, DIB_RGB_COLORS, SRCCOPY);
                    // GetPixel gives CLR_INVALID outside the clip, so the clip is lifted before
                    // the untouched pixels are compared with white.
                    SelectClipRgn(m_dc, nullptr);
                    // Four rows take in the two painted ones, 1 and 2, and one on either side.
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 16; ++x) {
                            // Works out the painted area apart from the blit: within the
                            // destination rectangle and, when clipped, in columns 1 to 8. With dx
                            // -3 and sx 1, device column 0 has to show source column 0 + 3 + 1 =
                            // 4.
                            const bool inside = y >= 1 && y < 1 + kRows && x >= dx && x < dx + width
                                && (!clipped || (x >= 1 && x < 9));
                            ASSERT_EQ(
                                GetPixel(m_dc, x, y), inside ? colour(x - dx + sx, y - 1) : white)
                                << x << "," << y;
                        }
                }
            }
        }
    }
}

TEST_F(DibBlitTest, BadArgumentsPaintNothing)
{
    Dib dib = Encode(24, false);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.info.data(), sizeof h);
    // Calls StretchDIBits with a copy of a good header in which change has altered one field. The
    // other arguments stay valid, so a result of 0 comes from that field.
    auto with = [&](auto change) {
        BITMAPINFOHEADER bad = h;
        change(bad);
        return StretchDIBits(m_dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(),
            reinterpret_cast<const BITMAPINFO*>(&bad), DIB_RGB_COLORS, SRCCOPY);
    };
    EXPECT_EQ(with([](BITMAPINFOHEADER& b) { b.biBitCount = 7; }), 0);
    EXPECT_EQ(with([](BITMAPINFOHEADER& b) { b.biWidth = 0; }), 0);
    EXPECT_EQ(with([](BITMAPINFOHEADER& b) { b.biHeight = 0; }), 0);
    EXPECT_EQ(with([](BITMAPINFOHEADER& b) { b.biCompression = BI_RLE8; }), 0);
    EXPECT_EQ(with([](BITMAPINFOHEADER& b) { b.biSize = 12; }), 0);
    EXPECT_EQ(StretchDIBits(m_dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(),
                  DIB_PAL_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(StretchDIBits(
                  m_dc, 0, 0, kW, kH, 0, 0, kW, kH, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY),
        0);
    // PATCOPY uses the brush and no source, and is refused here.
    EXPECT_EQ(StretchDIBits(m_dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(),
                  DIB_RGB_COLORS, PATCOPY),
        0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(),
                  DIB_RGB_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(SetDIBitsToDevice(
                  m_dc, 0, 0, kW, kH, 0, 0, kH, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
        0); // the band starts past the last scan line
    // One look after all the calls is enough: picture pixel (0, 0) is red, so a call that had
    // painted it would show.
    EXPECT_EQ(GetPixel(m_dc, 0, 0), RGB(255, 255, 255));
}

TEST_F(DibBlitTest, PalettesAreKeptSelectedAndRealisedWithoutChangingColours)
{
    // LOGPALETTE already contains one entry, so room for two more makes three.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    PALETTEENTRY* entries = lp->palPalEntry;
    entries[0] = { 1, 2, 3, 0 };
    entries[1] = { 4, 5, 6, 0 };
    entries[2] = { 7, 8, 9, 0 };
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetObjectType(pal), static_cast<DWORD>(OBJ_PAL));
    // With no buffer and a count of 0 the call returns the size of the palette.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    PALETTEENTRY out[4] {};
    // Four entries are asked for from index 1, but only 1 and 2 exist. out[1] is therefore entry
    // 2, whose blue is 9.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 4, out), 2u);
    EXPECT_EQ(out[1].peBlue, 9);

    HPALETTE old = SelectPalette(m_dc, pal, FALSE);
    ASSERT_NE(old, nullptr); // the default palette
    EXPECT_EQ(RealizePalette(m_dc), 0u);
    Dib dib = Encode(8, false);
    StretchDIBits(
        m_dc, 0, 0, kW, kH, 0, 0, kW, kH, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    // The colour comes from the DIB's own table, as DIB_RGB_COLORS says, and not from the selected
    // palette.
    EXPECT_EQ(GetPixel(m_dc, 1, 0), Expected(8, 1, 0));
    // The default palette goes back before pal is deleted, so that no DC still holds it.
    EXPECT_EQ(SelectPalette(m_dc, old, FALSE), pal);
    EXPECT_TRUE(DeleteObject(pal));

    // The same storage is used again with a count of zero, which makes no palette.
    lp->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    EXPECT_EQ(SelectPalette(m_dc, nullptr, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(nullptr), GDI_ERROR);
}

} // namespace

// A DIB section's pixels are the bitmap's: what the caller writes there is drawn from, and
// what is drawn on it is read there, bottom-up or top-down as the header says; bitfields with
// the surface's own masks are taken, other layouts refused.
TEST(DibSection, PixelsAreSharedBothWaysInTheHeadersRowOrder)
{
    for (const LONG height : { 3L, -3L }) {
        SCOPED_TRACE(height);
        BITMAPINFO bmi {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = 2;
        bmi.bmiHeader.biHeight = height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(bits, nullptr);
        auto* pixels = static_cast<DWORD*>(bits);
        // Two columns by three rows make six DWORDs; 32-bit rows need no padding.
        EXPECT_TRUE(std::all_of(pixels, pixels + 6, [](DWORD p) { return p == 0; })) << "zeroed";
        BITMAP bm {};
        ASSERT_EQ(GetObject(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBits, bits);
        // The height is reported as positive for the top-down section too.
        EXPECT_EQ(bm.bmHeight, 3);

        // The first stored row is the bottom one of a bottom-up bitmap, the top one otherwise.
        const int firstStoredRow = height > 0 ? 2 : 0;
        pixels[0] = 0x00FF0000; // red, first stored row, left
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, section);
        EXPECT_EQ(GetPixel(dc, 0, firstStoredRow), RGB(255, 0, 0));
        // The opposite row is still black, so a section that ignored the sign of the height would
        // fail here.
        EXPECT_EQ(GetPixel(dc, 0, 2 - firstStoredRow), RGB(0, 0, 0));
        // Drawn at the top left: stored at the top row's place.
        SetPixel(dc, 1, 0, RGB(0, 0, 255));
        // In a bottom-up section the top row is the third one stored and starts at index 4, so the
        // pixel drawn at (1, 0) is pixels[5]; top-down it is pixels[1].
        const int topRowStart = height > 0 ? 2 * 2 : 0;
        // The top byte is no part of the colour and is masked off. Blue is the lowest byte of the
        // stored pixel but the third of a COLORREF.
        EXPECT_EQ(pixels[topRowStart + 1] & 0xFFFFFF, 0x0000FFu);
        SelectObject(dc, old);
        DeleteDC(dc);
        // The pixels belong to the section, so bits and pixels must not be used after this.
        EXPECT_TRUE(DeleteObject(section));
    }

    // Bitfields: the surface's own masks are taken, others are not; nor are other depths.
    struct {
        BITMAPINFOHEADER header;
        // The masks must follow the header directly, as BI_BITFIELDS has them read from where the
        // colour table would start.
        DWORD masks[3];
    } fields {};
    fields.header = { sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0 };
    fields.masks[0] = 0x00FF0000;
    fields.masks[1] = 0x0000FF00;
    fields.masks[2] = 0x000000FF;
    void* bits = nullptr;
    HBITMAP ok = CreateDIBSection(
        nullptr, reinterpret_cast<BITMAPINFO*>(&fields), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(ok, nullptr);
    DeleteObject(ok);
    // Red and blue change places: a valid layout in itself, but not that of the surface.
    fields.masks[0] = 0x000000FF;
    fields.masks[2] = 0x00FF0000;
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&fields), DIB_RGB_COLORS,
                  &bits, nullptr, 0),
        nullptr);
    // The successful call above had set bits, so null here shows that a failing call clears it.
    EXPECT_EQ(bits, nullptr);
    BITMAPINFO rgb24 {};
    rgb24.bmiHeader = { sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    EXPECT_EQ(CreateDIBSection(nullptr, &rgb24, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    BITMAPINFO empty {};
    empty.bmiHeader = { sizeof(BITMAPINFOHEADER), 0, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    EXPECT_EQ(CreateDIBSection(nullptr, &empty, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}
