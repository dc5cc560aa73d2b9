// tests/platform/win32/gdi/blits_test.cpp
//
// Copies between DCs: every ternary raster operation against its truth table, source copies
// at their own size against the pixels they must take and leave, stretching by each mode and
// mirrored, black and white fills inside a clip region, alpha blending and gradients against
// their formulas, colour-keyed copies, and bad or absurd arguments.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Paints known pixels into small off-screen bitmaps, runs a drawing call and reads the result back
// with GetPixel, to compare it with a value worked out separately in the test. The expected side
// comes from a truth table, a mapping of coordinates, a blending formula or a second stretch
// within one surface. MemoryDc supplies the bitmaps and frees them at the end of its scope. Clip
// regions and viewport origins are undone before pixels are read, because GetPixel obeys them too.
// Some checks expect white where nothing was drawn, and so count on a new bitmap starting out
// white.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Owns a memory DC together with the bitmap selected into it. It has no copy protection, and a
// copy would free the same handles twice, so keep it as a local and pass its dc member on.
struct MemoryDc {
    MemoryDc(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc()
    {
        // The order matters: a bitmap cannot be deleted while a DC has it selected, so the DC's
        // first bitmap goes back in before ours is deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Goes through all 256 codes with the 8 combinations of pattern, source and destination bits,
// using black and white so that a whole pixel acts as one bit. The named operations then run on
// mixed colours, where the bits within one pixel differ.
TEST(Blits, EveryTernaryRasterOperationFollowsItsTruthTable)
{
    MemoryDc dst(4, 4);
    MemoryDc src(4, 4);
    HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (unsigned code = 0; code < 256; ++code)
        for (unsigned index = 0; index < 8; ++index) {
            // The three bits form the index into the code's truth table: pattern counts 4, source
            // 2, destination 1. For code 0xCC (binary 11001100) bits 2, 3, 6 and 7 are set,
            // exactly the indexes with the source bit on, so the result is the source.
            const bool p = index & 4, s = index & 2, d = index & 1;
            SetPixel(src.dc, 1, 1, s ? kWhite : kBlack);
            SetPixel(dst.dc, 2, 2, d ? kWhite : kBlack);
            SelectObject(dst.dc, p ? white : black);
            // Only the table byte, bits 16 to 23, is filled in. The low word, which named codes
            // such as SRCCOPY also carry, stays zero, so the result has to follow from the table
            // alone.
            ASSERT_TRUE(BitBlt(dst.dc, 2, 2, 1, 1, src.dc, 1, 1, code << 16));
            const bool expected = (code >> index) & 1;
            ASSERT_EQ(GetPixel(dst.dc, 2, 2), expected ? kWhite : kBlack)
                << "code " << code << " p " << p << " s " << s << " d " << d;
        }
    // The named ones are the same tables, on colours bit by bit.
    SetPixel(src.dc, 0, 0, RGB(0xF0, 0x0F, 0x55));
    SetPixel(dst.dc, 0, 0, RGB(0xCC, 0x33, 0xAA));
    HBRUSH pattern = CreateSolidBrush(RGB(0xFF, 0x00, 0x0F));
    SelectObject(dst.dc, pattern);
    struct {
        DWORD rop;
        unsigned (*f)(unsigned p, unsigned s, unsigned d);
    } const named[] = {
        { SRCCOPY, [](unsigned, unsigned s, unsigned) { return s; } },
        { SRCPAINT, [](unsigned, unsigned s, unsigned d) { return s | d; } },
        { SRCAND, [](unsigned, unsigned s, unsigned d) { return s & d; } },
        { SRCINVERT, [](unsigned, unsigned s, unsigned d) { return s ^ d; } },
        { SRCERASE, [](unsigned, unsigned s, unsigned d) { return s & ~d; } },
        { NOTSRCCOPY, [](unsigned, unsigned s, unsigned) { return ~s; } },
        { DSTINVERT, [](unsigned, unsigned, unsigned d) { return ~d; } },
        { PATCOPY, [](unsigned p, unsigned, unsigned) { return p; } },
        { PATINVERT, [](unsigned p, unsigned, unsigned d) { return p ^ d; } },
        { MERGECOPY, [](unsigned p, unsigned s, unsigned) { return p & s; } },
        { NOTSRCERASE, [](unsigned, unsigned s, unsigned d) { return ~(s | d); } },
    };
    for (const auto& n : named) {
        // The same three colours as above, packed as 0xRRGGBB so that one integer operation works
        // on all channels. SRCAND, for example, gives 0xF00F55 & 0xCC33AA = 0xC00300.
        const unsigned d0 = 0xCC33AA, s0 = 0xF00F55, p0 = 0xFF000F;
        // The previous operation overwrote this pixel, so the destination operand is set afresh
        // for each one.
        SetPixel(dst.dc, 0, 0, RGB(0xCC, 0x33, 0xAA));
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, n.rop));
        // The operations with ~ also set the bits above the colour; the mask drops them before the
        // channels are split. A COLORREF keeps red in its lowest byte, hence the rebuilding
        // through RGB.
        unsigned v = n.f(p0, s0, d0) & 0xFFFFFF;
        EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF)) << n.rop;
    }
    // Operations without a source take none; PatBlt refuses one that needs it.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, PATCOPY));
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 4, 4, DSTINVERT));
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    // The pattern brush has to leave the DC before it can be deleted; a stock brush takes its
    // place.
    SelectObject(dst.dc, white);
    DeleteObject(pattern);
}

// Works out for every destination pixel which source pixel it should have received, if any. Pixels
// outside the rectangle, outside the clip or without a source pixel behind them must keep the
// marker colour.
TEST(Blits, SourceCopiesTakeWhatLiesOnTheSourceInsideTheClip)
{
    constexpr int kW = 23, kH = 17, kSw = 11, kSh = 9;
    const COLORREF marker = RGB(1, 2, 3);
    // Red tells the columns apart and green the rows, so a copy shifted by one pixel shows. Red is
    // at least 5 and the marker's is 1, so a copied pixel never looks like an untouched one.
    auto source = [](int x, int y) { return RGB(x * 20 + 5, y * 25 + 3, (x * 7 + y * 13) & 0xFF); };
    struct Case {
        const char* what;
        int x, y, w, h, xs, ys;
        RECT clip; // destination pixels that may change
    };
    const RECT all { 0, 0, kW, kH };
    const Case cases[] = {
        { "inside", 2, 3, 8, 5, 1, 2, all },
        { "source off its top left", 4, 4, 10, 10, -3, -2, all },
        { "source off its bottom right", 0, 0, 20, 15, 5, 4, all },
        { "off the destination", -4, 12, 20, 20, 0, 0, all },
        { "clipped", 0, 0, kSw, kSh, 0, 0, RECT { 3, 2, 7, 6 } },
    };
    MemoryDc src(kSw, kSh);
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x)
            SetPixel(src.dc, x, y, source(x, y));
    for (const Case& c : cases) {
        MemoryDc dst(kW, kH);
        HBRUSH fill = CreateSolidBrush(marker);
        FillRect(dst.dc, &all, fill);
        DeleteObject(fill);
        HRGN clip = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        SelectClipRgn(dst.dc, clip);
        // SelectClipRgn works with a copy of the region, so the handle can go at once.
        DeleteObject(clip);
        ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
        // GetPixel gives CLR_INVALID outside the clip region, so the clip is lifted before the
        // whole bitmap is read.
        SelectClipRgn(dst.dc, nullptr);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Undoes the copy's offset. With the source starting at -3, -2 and the destination
                // at 4, 4, pixel (7, 6) maps to source (0, 0); columns 4 to 6 and rows 4 and 5 map
                // to negative places and keep the marker.
                const int sx = x - c.x + c.xs, sy = y - c.y + c.ys;
                const bool inClip
                    = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                const bool copied = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && inClip
                    && sx >= 0 && sx < kSw && sy >= 0 && sy < kSh;
                wrong += GetPixel(dst.dc, x, y) != (copied ? source(sx, sy) : marker);
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// Blackening and whitening (the fills that take nothing from the destination, the source or
// the brush) reach exactly the pixels of the rectangle inside a clip region of two pieces,
// wherever the viewport origin puts it.
TEST(Blits, BlackAndWhiteFillsKeepToTheClipRegion)
{
    constexpr int kW = 19, kH = 13;
    const COLORREF marker = RGB(1, 2, 3);
    struct Case {
        DWORD rop;
        COLORREF colour;
        POINT origin;
    };
    const Case cases[] = { { BLACKNESS, kBlack, { 0, 0 } }, { WHITENESS, kWhite, { 0, 0 } },
        { BLACKNESS, kBlack, { -3, 2 } }, { WHITENESS, kWhite, { 4, -1 } } };
    for (const Case& c : cases) {
        MemoryDc dst(kW, kH);
        const RECT all { 0, 0, kW, kH };
        HBRUSH fill = CreateSolidBrush(marker);
        FillRect(dst.dc, &all, fill);
        DeleteObject(fill);
        // Two pieces, in device pixels: a band across the top and a block at the bottom right.
        HRGN band = CreateRectRgn(0, 1, kW, 4);
        HRGN block = CreateRectRgn(10, 7, 16, 12);
        CombineRgn(band, band, block, RGN_OR);
        SelectClipRgn(dst.dc, band);
        DeleteObject(band);
        DeleteObject(block);
        // Moves the rectangle given to PatBlt but not the clip region, which is held in device
        // pixels. The origin must be back at zero before the reading below, since GetPixel takes
        // logical coordinates as well.
        SetViewportOrgEx(dst.dc, c.origin.x, c.origin.y, nullptr);
        ASSERT_TRUE(PatBlt(dst.dc, 2, 0, 12, 11, c.rop));
        SetViewportOrgEx(dst.dc, 0, 0, nullptr);
        SelectClipRgn(dst.dc, nullptr);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The rectangle 2, 0, 12, 11 moved by the origin. For origin (-3, 2) it spans
                // columns -1 to 10 and rows 2 to 12, so the fill reaches columns 0 to 10 of rows 2
                // and 3 in the band, and only column 10 of rows 7 to 11 in the block.
                const bool inRect = x >= 2 + c.origin.x && x < 14 + c.origin.x && y >= c.origin.y
                    && y < 11 + c.origin.y;
                const bool inClip = (y >= 1 && y < 4) || (x >= 10 && x < 16 && y >= 7 && y < 12);
                wrong += GetPixel(dst.dc, x, y) != (inRect && inClip ? c.colour : marker);
            }
        EXPECT_EQ(wrong, 0) << c.rop << " at " << c.origin.x << "," << c.origin.y;
    }
}

// Uses grey columns 80 apart, so the value read back tells which source column, or which average,
// a destination pixel came from.
TEST(Blits, StretchingSamplesByTheModeAndMirrors)
{
    MemoryDc src(4, 4);
    MemoryDc dst(8, 8);
    // Columns of 0, 80, 160, 240 grey.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(src.dc, x, y, RGB(80 * x, 80 * x, 80 * x));
    // The mode is read from the destination DC, so it is set there and not on the source.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(GetRValue(GetPixel(dst.dc, x, 5)), 80 * (x / 2));
    // Mirrored by a negative destination width.
    ASSERT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 4, 4, SRCCOPY));
    // Starting at 4 with width -4 the image runs leftwards over columns 3 to 0, so source column 0
    // lands on x = 3 and column 3 (grey 240) on x = 0.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(GetRValue(GetPixel(dst.dc, x, 1)), 80 * (3 - x));
    // Shrinking by two: one of each pair, or with HALFTONE their average.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 4, 4, SRCCOPY));
    int first = GetRValue(GetPixel(dst.dc, 0, 0));
    // Either column of the pair is accepted; which one is dropped is left open.
    EXPECT_TRUE(first == 0 || first == 80);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 4, 4, SRCCOPY));
    // Columns 0 and 80 average to 40, and the other pair, 160 and 240, to 200.
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 0, 0)), 40);
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 1, 1)), 200);
}

// A stretch from another DC takes the same pixels as one within a single surface (which
// samples through a block of its own): shrinking and enlarging, a source hanging over the
// picture's edge, and a clip region on the destination; shrinking by little (most columns
// following their neighbours' source columns) as well as by much.
TEST(Blits, StretchingFromAnotherDcTakesThePixelsOfTheGeneralSampling)
{
    constexpr int kW = 40, kH = 7;
    constexpr int kSide = 48; // the destination's
    // Green never exceeds 30 * 6 + 5 = 185, so no picture pixel is white and every copied pixel
    // counts as changed below.
    auto colour = [](int x, int y) { return RGB(20 * x + 3, 30 * y + 5, (x * 7 + y * 13) % 256); };
    struct Case {
        const char* what;
        int dx, dy, dw, dh, sx, sy, sw, sh;
        bool clip;
    };
    const Case kCases[] = {
        { "shrink", 1, 2, 5, 3, 0, 0, kW, kH, false },
        { "enlarge", 0, 0, 23, 17, 2, 1, 5, 4, false },
        { "over the edge", 3, 1, 20, 12, kW - 5, 3, 10, 8, false },
        { "clipped", 0, 0, 19, 15, 1, 1, 9, 6, true },
        { "shrink by little", 1, 1, 37, 7, 0, 0, kW, kH, false },
        { "shrink by little over the edge", 2, 0, 30, 6, 15, 1, 32, 7, false },
        { "shrink by little, clipped", 0, 0, 38, 14, 1, 0, kW - 1, kH, true },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MemoryDc src(kW, kH);
        // The same picture at the left of a wide DC: the stretch within it is the reference.
        MemoryDc both(kW + kSide, kSide);
        MemoryDc dst(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                SetPixel(dst.dc, x, y, kWhite);
                // The strip right of the picture has to be white for the cases over the edge. With
                // source columns 35 to 44, the reference reads 40 to 44 from this strip, while src
                // ends at 39 and dst must stay white there. The rows under the picture are not
                // painted, so they rely on a new bitmap being white.
                SetPixel(both.dc, kW + x, y, kWhite);
            }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                SetPixel(src.dc, x, y, colour(x, y));
                SetPixel(both.dc, x, y, colour(x, y));
            }
        HRGN region = CreateEllipticRgn(2, 2, 16, 12);
        // The same ellipse moved right by kW, where the reference's destination begins, so that
        // both stretches are clipped alike.
        HRGN shifted = CreateEllipticRgn(kW + 2, 2, kW + 16, 12);
        if (c.clip) {
            SelectClipRgn(dst.dc, region);
            SelectClipRgn(both.dc, shifted);
        }
        SetStretchBltMode(dst.dc, COLORONCOLOR);
        SetStretchBltMode(both.dc, COLORONCOLOR);
        ASSERT_TRUE(
            StretchBlt(dst.dc, c.dx, c.dy, c.dw, c.dh, src.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
        ASSERT_TRUE(StretchBlt(
            both.dc, kW + c.dx, c.dy, c.dw, c.dh, both.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
        SelectClipRgn(dst.dc, nullptr);
        SelectClipRgn(both.dc, nullptr);
        DeleteObject(region);
        DeleteObject(shifted);
        // Guards against an empty success: had both stretches drawn nothing, the two pictures
        // would still be equal.
        int changed = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                ASSERT_EQ(GetPixel(dst.dc, x, y), GetPixel(both.dc, kW + x, y))
                    << "at " << x << ", " << y;
                changed += GetPixel(dst.dc, x, y) != kWhite;
            }
        EXPECT_GT(changed, 0);
    }
}

// Checks a constant alpha for the whole source first, then an alpha for each pixel with colours
// already multiplied by it. The two touch different destination pixels, so neither disturbs the
// other's operands.
TEST(Blits, AlphaBlendFollowsTheFormulas)
{
    MemoryDc src(4, 1);
    MemoryDc dst(4, 1);
    for (int x = 0; x < 4; ++x) {
        SetPixel(src.dc, x, 0, RGB(200, 100, 0));
        SetPixel(dst.dc, x, 0, RGB(0, 50, 250));
    }
    BLENDFUNCTION constant { AC_SRC_OVER, 0, 64, 0 };
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, constant));
    // A weighted mean where adding 127 rounds to the nearest value. For red, (200 * 64 + 0 * 191 +
    // 127) / 255 = 50; green comes to 63 and blue to 187.
    auto mix = [](int s, int d, int a) { return (s * a + d * (255 - a) + 127) / 255; };
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(mix(200, 0, 64), mix(100, 50, 64), mix(0, 250, 64)));
    EXPECT_EQ(GetPixel(dst.dc, 2, 0), RGB(0, 50, 250)); // outside the destination rectangle

    // Premultiplied: alpha 128 with colour already scaled by it.
    auto surface = glimmora::gdi::DCSurface(src.dc);
    // The surface keeps alpha in the top byte, then red, green and blue, the reverse of a
    // COLORREF's colour order: alpha 0x80, red 0x60, green 0x40, blue 0x20.
    surface->Row(0)[3] = 0x80604020u; // SetPixel would drop the alpha byte
    BLENDFUNCTION perPixel { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    ASSERT_TRUE(AlphaBlend(dst.dc, 3, 0, 1, 1, src.dc, 3, 0, 1, 1, perPixel));
    // The source is added as it is, since it is already scaled, and only the destination is
    // weighted by 255 - 128 = 127. Green gives 64 + (50 * 127 + 127) / 255 = 89.
    auto over = [](int s, int d) { return std::min(255, s + (d * (255 - 128) + 127) / 255); };
    EXPECT_EQ(GetPixel(dst.dc, 3, 0), RGB(over(0x60, 0), over(0x40, 50), over(0x20, 250)));
    // Bad arguments fail; nothing visible succeeds doing nothing.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1, constant));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, constant));
    // 7 is not AC_SRC_OVER, the only blend operation accepted.
    BLENDFUNCTION bad { 7, 0, 255, 0 };
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bad));
    EXPECT_TRUE(AlphaBlend(dst.dc, 50, 50, 1, 1, src.dc, 0, 0, 1, 1, constant));
}

TEST(Blits, GradientsFollowTheFormulas)
{
    MemoryDc dst(16, 16);
    // Vertex colours have 16 bits a channel, of which the high byte is the 8-bit value: 0xFF00 is
    // 255 and 0x8000 is 128. The rectangle uses the first two vertices as its corners, the
    // triangle all three.
    TRIVERTEX v[3] = {
        { 0, 0, 0, 0, 0, 0 },
        { 16, 8, 0xFF00, 0x8000, 0, 0 },
        { 0, 16, 0, 0, 0xFF00, 0 },
    };
    GRADIENT_RECT rect { 0, 1 };
    ASSERT_TRUE(GradientFill(dst.dc, v, 3, &rect, 1, GRADIENT_FILL_RECT_H));
    for (int x = 0; x < 16; ++x) {
        // Rectangles are mixed by the pixel's left edge, rounded down, and not by its centre as
        // triangles are: at x = 5 red is 255 * 5 / 16 = 79.
        EXPECT_EQ(GetRValue(GetPixel(dst.dc, x, 3)), 255 * x / 16) << x;
        EXPECT_EQ(GetGValue(GetPixel(dst.dc, x, 3)), 128 * x / 16) << x;
    }
    EXPECT_EQ(GetPixel(dst.dc, 5, 8), kWhite); // below the rectangle
    ASSERT_TRUE(GradientFill(dst.dc, v, 3, &rect, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(GetRValue(GetPixel(dst.dc, 9, 4)), 255 * 4 / 8);

    // A triangle covers the pixels of its polygon, each mixed by its centre's place.
    RECT all { 0, 0, 16, 16 };
    // The rectangle fills coloured the upper half, so it is made white again for the check of
    // pixels outside the triangle.
    FillRect(dst.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GRADIENT_TRIANGLE tri { 0, 1, 2 };
    ASSERT_TRUE(GradientFill(dst.dc, v, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    const POINT corners[] = { { 0, 0 }, { 16, 8 }, { 0, 16 } };
    // The polygon region decides which edge pixels belong to the triangle, so the fill has to
    // follow the same edge rule as regions do.
    HRGN rgn = CreatePolygonRgn(corners, 3, ALTERNATE);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!PtInRegion(rgn, x, y)) {
                EXPECT_EQ(GetPixel(dst.dc, x, y), kWhite);
                continue;
            }
            // Weights of the centre: red from the right corner, blue from the lower one.
            double px = x + 0.5, py = y + 0.5;
            // Solves centre = w1 * (16, 8) + w2 * (0, 16); the first vertex is the origin and
            // black, so it adds nothing. Pixel (4, 8) has its centre at (4.5, 8.5), so w1 = 0.281
            // and w2 = 0.391, or red about 72 and blue about 100. The tolerance of 1 leaves the
            // rounding open.
            double w1 = px / 16.0;
            double w2 = (py - px / 2.0) / 16.0;
            COLORREF c = GetPixel(dst.dc, x, y);
            EXPECT_NEAR(GetRValue(c), 255 * w1, 1.0) << x << "," << y;
            EXPECT_NEAR(GetBValue(c), 255 * w2, 1.0) << x << "," << y;
        }
    DeleteObject(rgn);
    // Index 5 lies past the three vertices given.
    GRADIENT_RECT outOfRange { 0, 5 };
    EXPECT_FALSE(GradientFill(dst.dc, v, 3, &outOfRange, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(dst.dc, v, 3, &rect, 1, 7));
    EXPECT_FALSE(GradientFill(dst.dc, nullptr, 3, &rect, 1, GRADIENT_FILL_RECT_H));
}

TEST(Blits, TransparentBltLeavesTheKeyColourOut)
{
    MemoryDc src(4, 4);
    MemoryDc dst(8, 8);
    RECT all { 0, 0, 4, 4 };
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(src.dc, &all, magenta);
    SetPixel(src.dc, 1, 1, kBlack);
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, RGB(255, 0, 255)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The black source pixel (1, 1) doubles to columns and rows 2 and 3. Everything else
            // in the source is the key colour, so the destination keeps its initial white there.
            bool dot = x / 2 == 1 && y / 2 == 1;
            EXPECT_EQ(GetPixel(dst.dc, x, y), dot ? kBlack : kWhite) << x << "," << y;
        }
    DeleteObject(magenta);
}

// Sizes near the 32-bit limit must neither overflow nor make the work grow with the size asked
// for, and null handles must be refused.
TEST(Blits, AbsurdSizesAndBadHandlesNeverCrash)
{
    MemoryDc src(4, 4);
    MemoryDc dst(8, 8);
    // The far edge lies at 100000000, so the rectangle covers the whole bitmap. Mapping a pixel
    // back to the source multiplies a distance of 2000000000 by the source width of 4, more than
    // 32 bits hold.
    EXPECT_TRUE(StretchBlt(
        dst.dc, -2000000000, -2000000000, 2100000000, 2100000000, src.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, -2000000000, 0, 2100000000, 4, SRCCOPY));
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2000000000, 2000000000, src.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(PatBlt(dst.dc, -2000000000, -5, 2100000000, 2000000000, BLACKNESS));
    // Shows that the huge fill still reached the last visible pixel and was not merely accepted.
    EXPECT_EQ(GetPixel(dst.dc, 7, 7), kBlack);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0));
    TRIVERTEX far[2]
        = { { -2000000000, -2000000000, 0, 0, 0, 0 }, { 2000000000, 2000000000, 0xFF00, 0, 0, 0 } };
    GRADIENT_RECT rect { 0, 1 };
    EXPECT_TRUE(GradientFill(dst.dc, far, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    // Column 0 is halfway along a span of 4000000000, which is itself too large for a signed
    // 32-bit integer: 255 / 2 rounds down to 127.
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(127, 0, 0));
}

} // namespace
