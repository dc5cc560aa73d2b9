// tests/platform/win32/gdi/region_test.cpp
//
// Regions: random shapes combined every way against a pixel-by-pixel reference, the kinds
// and boxes of the results, curved and polygon shapes against their pixel rules, painting
// through a DC, clip regions cutting every kind of drawing, and bad handles.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kSpan = 24; // shapes live in [-2, 22); the reference looks at [-4, 24)
constexpr int kLo = -4;
constexpr int kHi = 24;

using Mask = std::vector<bool>;

Mask MaskOf(HRGN rgn)
{
    Mask m;
    for (int y = kLo; y < kHi; ++y)
        for (int x = kLo; x < kHi; ++x)
            m.push_back(PtInRegion(rgn, x, y) != FALSE);
    return m;
}

// A random region: a rectangle, ellipse, rounded rectangle, polygon (either fill mode), or
// the union of two of them.
HRGN RandomRegion(std::mt19937& rng, int depth = 0)
{
    std::uniform_int_distribution<int> coord(-2, kSpan - 2);
    std::uniform_int_distribution<int> kind(0, depth == 0 ? 5 : 4);
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    switch (kind(rng)) {
    case 0:
        return CreateRectRgn(x1, y1, x2, y2);
    case 1:
        return CreateEllipticRgn(x1, y1, x2, y2);
    case 2:
        return CreateRoundRectRgn(x1, y1, x2, y2, coord(rng) / 2, coord(rng) / 2);
    case 3:
    case 4: {
        std::vector<POINT> pts(3 + rng() % 5);
        for (POINT& p : pts)
            p = POINT { coord(rng), coord(rng) };
        return CreatePolygonRgn(
            pts.data(), static_cast<int>(pts.size()), rng() % 2 ? ALTERNATE : WINDING);
    }
    default: {
        HRGN a = RandomRegion(rng, depth + 1);
        HRGN b = RandomRegion(rng, depth + 1);
        CombineRgn(a, a, b, RGN_OR);
        DeleteObject(b);
        return a;
    }
    }
}

// The kind, box and rectangle test a region must give for a mask.
void ExpectAgreesWithMask(HRGN rgn, const Mask& m, int kind)
{
    int left = kHi, top = kHi, right = kLo, bottom = kLo, count = 0;
    for (int y = kLo; y < kHi; ++y)
        for (int x = kLo; x < kHi; ++x)
            if (m[static_cast<size_t>((y - kLo) * (kHi - kLo) + (x - kLo))]) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
                ++count;
            }
    RECT box {};
    EXPECT_EQ(GetRgnBox(rgn, &box), kind);
    if (count == 0) {
        EXPECT_EQ(kind, NULLREGION);
        return;
    }
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right, right);
    EXPECT_EQ(box.bottom, bottom);
    bool full = count == (right - left) * (bottom - top);
    EXPECT_EQ(kind, full ? SIMPLEREGION : COMPLEXREGION);
    // A handful of rectangles: in the region exactly when some pixel of them is.
    for (int i = 0; i < 8; ++i) {
        RECT r { kLo + 3 * i, kLo + 2 * i, kLo + 3 * i + 4, kLo + 2 * i + 3 };
        bool any = false;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                any = any || m[static_cast<size_t>((y - kLo) * (kHi - kLo) + (x - kLo))];
        EXPECT_EQ(RectInRegion(rgn, &r) != FALSE, any);
    }
}

TEST(Region, RandomCombinationsMatchThePixelReference)
{
    const size_t baseline = glimmora::gdi::LiveObjectCount();
    std::mt19937 rng(20261214);
    const struct {
        int mode;
        std::function<bool(bool, bool)> op;
    } modes[] = {
        { RGN_AND, [](bool a, bool b) { return a && b; } },
        { RGN_OR, [](bool a, bool b) { return a || b; } },
        { RGN_XOR, [](bool a, bool b) { return a != b; } },
        { RGN_DIFF, [](bool a, bool b) { return a && !b; } },
        { RGN_COPY, [](bool a, bool) { return a; } },
    };
    for (int round = 0; round < 150; ++round) {
        HRGN a = RandomRegion(rng);
        HRGN b = RandomRegion(rng);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const Mask ma = MaskOf(a);
        const Mask mb = MaskOf(b);
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        for (const auto& mode : modes) {
            int kind = CombineRgn(out, a, b, mode.mode);
            Mask expected(ma.size());
            for (size_t i = 0; i < ma.size(); ++i)
                expected[i] = mode.op(ma[i], mb[i]);
            EXPECT_EQ(MaskOf(out), expected) << "round " << round << " mode " << mode.mode;
            ExpectAgreesWithMask(out, expected, kind);
            // The same set built another way is equal: (a op b) | nothing, and a moved there
            // and back.
            HRGN copy = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(copy, out, copy, RGN_OR);
            EXPECT_TRUE(EqualRgn(copy, out));
            OffsetRgn(copy, 5, -7);
            if (kind != NULLREGION)
                EXPECT_FALSE(EqualRgn(copy, out));
            OffsetRgn(copy, -5, 7);
            EXPECT_TRUE(EqualRgn(copy, out));
            DeleteObject(copy);
        }
        // A destination that is also a source.
        Mask expected(ma.size());
        for (size_t i = 0; i < ma.size(); ++i)
            expected[i] = ma[i] != mb[i];
        CombineRgn(a, a, b, RGN_XOR);
        EXPECT_EQ(MaskOf(a), expected);
        DeleteObject(out);
        DeleteObject(a);
        DeleteObject(b);
    }
    EXPECT_EQ(glimmora::gdi::LiveObjectCount(), baseline);
}

TEST(Region, ShapesFollowTheirPixelRules)
{
    // A rectangle excludes its right and bottom edges.
    HRGN rect = CreateRectRgn(2, 3, 6, 5);
    EXPECT_TRUE(PtInRegion(rect, 2, 3));
    EXPECT_TRUE(PtInRegion(rect, 5, 4));
    EXPECT_FALSE(PtInRegion(rect, 6, 4));
    EXPECT_FALSE(PtInRegion(rect, 5, 5));
    HRGN swapped = CreateRectRgn(6, 5, 2, 3);
    EXPECT_TRUE(EqualRgn(rect, swapped));
    // An ellipse is symmetric, touches the middle of each side of its box and leaves the
    // corners out.
    HRGN ellipse = CreateEllipticRgn(0, 0, 20, 12);
    RECT box {};
    EXPECT_EQ(GetRgnBox(ellipse, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 12);
    EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
    EXPECT_FALSE(PtInRegion(ellipse, 19, 11));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(PtInRegion(ellipse, x, y), PtInRegion(ellipse, 19 - x, 11 - y));
    // A rounded rectangle lies between the rectangle and the ellipse of its box.
    HRGN round = CreateRoundRectRgn(0, 0, 20, 12, 8, 6);
    HRGN full = CreateRectRgn(0, 0, 20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            if (PtInRegion(ellipse, x, y))
                EXPECT_TRUE(PtInRegion(round, x, y));
            if (PtInRegion(round, x, y))
                EXPECT_TRUE(PtInRegion(full, x, y));
        }
    EXPECT_TRUE(PtInRegion(round, 10, 0));
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    // A five-pointed star: its middle is out with ALTERNATE and in with WINDING.
    const POINT star[] = { { 10, 0 }, { 16, 19 }, { 0, 7 }, { 20, 7 }, { 4, 19 } };
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alternate, 10, 10));
    EXPECT_TRUE(PtInRegion(winding, 10, 10));
    EXPECT_TRUE(PtInRegion(alternate, 10, 3));
    // An axis-aligned polygon covers exactly the rectangle it outlines.
    const POINT square[] = { { 2, 3 }, { 6, 3 }, { 6, 5 }, { 2, 5 } };
    HRGN polygon = CreatePolygonRgn(square, 4, ALTERNATE);
    EXPECT_TRUE(EqualRgn(polygon, rect));
    for (HRGN r : { rect, swapped, ellipse, round, full, alternate, winding, polygon })
        EXPECT_TRUE(DeleteObject(r));
}

TEST(Region, BadInputFailsWithoutHarm)
{
    HRGN rgn = CreateRectRgn(0, 0, 10, 10);
    HRGN bogus = reinterpret_cast<HRGN>(static_cast<UINT_PTR>(0x7777770));
    EXPECT_EQ(CombineRgn(rgn, bogus, rgn, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(rgn, rgn, rgn, 99), RGN_ERROR);
    EXPECT_EQ(CombineRgn(nullptr, rgn, rgn, RGN_AND), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(bogus, 1, 1), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
    EXPECT_FALSE(RectInRegion(rgn, nullptr));
    EXPECT_EQ(GetRgnBox(rgn, nullptr), RGN_ERROR);
    EXPECT_FALSE(EqualRgn(rgn, bogus));
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
    const POINT line[] = { { 0, 0 }, { 5, 5 } };
    EXPECT_EQ(CreatePolygonRgn(line, 2, 7), nullptr);
    // Absurd coordinates are clamped; absurdly tall curves are refused, never allocated.
    HRGN huge = CreateRectRgn(-2000000000, -2000000000, 2000000000, 2000000000);
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(PtInRegion(huge, 123456, -654321));
    EXPECT_EQ(OffsetRgn(huge, 2000000000, 2000000000), SIMPLEREGION);
    EXPECT_EQ(CreateEllipticRgn(0, -2000000000, 10, 2000000000), nullptr);
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 10, 1000000, 4, 4), nullptr);
    // A deleted region is an unknown handle.
    DeleteObject(huge);
    EXPECT_EQ(OffsetRgn(huge, 1, 1), RGN_ERROR);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(FillRgn(dc, huge, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_FALSE(FillRgn(nullptr, rgn, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(SelectClipRgn(dc, huge), RGN_ERROR);
    EXPECT_EQ(GetClipRgn(nullptr, rgn), -1);
    DeleteDC(dc);
    DeleteObject(rgn);
}

class RegionPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 32, 24);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all { 0, 0, 32, 24 };
        FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // Every pixel of the bitmap is colour where the region has it and white elsewhere (read
    // from the surface: the DC's clip and viewport do not get in the way).
    void ExpectPainted(HRGN where, COLORREF colour, int dx = 0, int dy = 0)
    {
        auto surface = glimmora::gdi::DCSurface(m_dc);
        auto pixel = [](COLORREF c) {
            return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8)
                | GetBValue(c);
        };
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                COLORREF expected = PtInRegion(where, x - dx, y - dy) ? colour : RGB(255, 255, 255);
                ASSERT_EQ(surface->Pixel(x, y) & 0x00FFFFFFu, pixel(expected)) << x << "," << y;
            }
    }
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(RegionPaintTest, FillFrameInvertAndPaintCoverTheRegionsPixels)
{
    HRGN ellipse = CreateEllipticRgn(2, 2, 28, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Painting goes through the viewport origin: the region is in logical coordinates.
    SetViewportOrgEx(m_dc, 1, 2, nullptr);
    EXPECT_TRUE(FillRgn(m_dc, ellipse, red));
    ExpectPainted(ellipse, RGB(255, 0, 0), 1, 2);
    EXPECT_TRUE(InvertRgn(m_dc, ellipse));
    ExpectPainted(ellipse, RGB(0, 255, 255), 1, 2);
    SetViewportOrgEx(m_dc, 0, 0, nullptr);

    RECT all { 0, 0, 32, 24 };
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(FrameRgn(m_dc, ellipse, red, 2, 1));
    // The frame is the region less the region shrunk by 2 across and 1 down.
    HRGN inside = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(inside, ellipse, ellipse, RGN_COPY);
    const int moves[4][2] = { { 2, 0 }, { -2, 0 }, { 0, 1 }, { 0, -1 } };
    for (const auto& m : moves) {
        HRGN moved = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(moved, ellipse, nullptr, RGN_COPY);
        OffsetRgn(moved, m[0], m[1]);
        CombineRgn(inside, inside, moved, RGN_AND);
        DeleteObject(moved);
    }
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(frame, ellipse, inside, RGN_DIFF), COMPLEXREGION);
    ExpectPainted(frame, RGB(255, 0, 0));

    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(m_dc, red);
    EXPECT_TRUE(PaintRgn(m_dc, ellipse));
    ExpectPainted(ellipse, RGB(255, 0, 0));
    SelectObject(m_dc, oldBrush);
    for (HRGN r : { ellipse, inside, frame })
        DeleteObject(r);
    DeleteObject(red);
}

TEST_F(RegionPaintTest, AClipRegionCutsEveryKindOfDrawing)
{
    // Two rectangles that leave a hole between them.
    HRGN clip = CreateRectRgn(0, 0, 12, 24);
    HRGN right = CreateRectRgn(20, 4, 32, 16);
    CombineRgn(clip, clip, right, RGN_OR);
    EXPECT_EQ(SelectClipRgn(m_dc, clip), COMPLEXREGION);
    // The DC keeps a copy: changing the region afterwards changes nothing.
    OffsetRgn(clip, 3, 3);
    OffsetRgn(clip, -3, -3);
    SetRectRgn(right, 0, 0, 0, 0);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(m_dc, got), 1);
    EXPECT_TRUE(EqualRgn(got, clip));
    RECT box {};
    EXPECT_EQ(GetClipBox(m_dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 32);

    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all { 0, 0, 32, 24 };
    FillRect(m_dc, &all, blue);
    ExpectPainted(clip, RGB(0, 0, 255));
    EXPECT_EQ(SetPixel(m_dc, 15, 10, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(m_dc, 15, 10), CLR_INVALID);

    // A copy from another DC, and text, land only inside the clip.
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(source, 32, 24);
    HGDIOBJ oldBits = SelectObject(source, bits);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(source, &all, green);
    SelectClipRgn(m_dc, nullptr);
    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectClipRgn(m_dc, clip);
    EXPECT_TRUE(BitBlt(m_dc, 0, 0, 32, 24, source, 0, 0, SRCCOPY));
    SelectClipRgn(m_dc, nullptr);
    ExpectPainted(clip, RGB(0, 255, 0));
    EXPECT_EQ(GetClipRgn(m_dc, got), 0);

    FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectClipRgn(m_dc, clip);
    SetBkMode(m_dc, OPAQUE);
    SetBkColor(m_dc, RGB(0, 0, 0));
    EXPECT_TRUE(TextOut(m_dc, 0, 0, "WWWWWWWWWW", -1));
    EXPECT_TRUE(TextOut(m_dc, 0, 10, "WWWWWWWWWW", -1));
    SelectClipRgn(m_dc, nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            if (!PtInRegion(clip, x, y))
                ASSERT_EQ(GetPixel(m_dc, x, y), RGB(255, 255, 255)) << x << "," << y;
    EXPECT_NE(GetPixel(m_dc, 1, 1), RGB(255, 255, 255));

    // ExcludeClipRect and IntersectClipRect cut the clip further; SaveDC keeps it.
    SelectClipRgn(m_dc, clip);
    int saved = SaveDC(m_dc);
    EXPECT_EQ(ExcludeClipRect(m_dc, 4, 4, 8, 8), COMPLEXREGION);
    EXPECT_EQ(IntersectClipRect(m_dc, 22, 6, 24, 8), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(m_dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 22);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_EQ(IntersectClipRect(m_dc, 0, 0, 1, 1), NULLREGION);
    EXPECT_TRUE(RestoreDC(m_dc, saved));
    EXPECT_EQ(GetClipRgn(m_dc, got), 1);
    EXPECT_TRUE(EqualRgn(got, clip));

    SelectObject(source, oldBits);
    DeleteObject(bits);
    DeleteDC(source);
    for (HRGN r : { clip, right, got })
        DeleteObject(r);
    DeleteObject(blue);
    DeleteObject(green);
}

} // namespace
