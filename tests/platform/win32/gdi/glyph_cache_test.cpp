// tests/platform/win32/gdi/glyph_cache_test.cpp
//
// The glyph cache: text drawn through it is pixel for pixel what is drawn without it, cold,
// warm, under a limit that forces evictions and from several threads at once; its bytes stay
// within the limit.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kGlyphCacheWidth = 320;
constexpr int kGlyphCacheHeight = 240;

struct FontCase {
    const char* face;
    LONG height;
    LONG weight;
    BYTE italic;
    BYTE underline;
};

const FontCase kFonts[] = {
    { "DejaVu Sans", -11, FW_NORMAL, 0, 0 },
    { "DejaVu Sans", -13, FW_BOLD, 0, 1 },
    { "DejaVu Serif", 18, FW_NORMAL, 1, 0 },
    { "No Such Face", -24, FW_NORMAL, 0, 0 },
};

const char* const kStrings[] = {
    "Holiday 2024",
    "IMG_0042.JPG",
    "caf\xC3\xA9 \xE2\x82\xAC 12,50",
    "WWW iii ...",
    "\xE2\x82",
    "",
};

// Draws the table of strings and fonts, partly cut by the clip and the surface's edges, and
// returns every pixel.
std::vector<COLORREF> DrawTable()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, kGlyphCacheWidth, kGlyphCacheHeight);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all { 0, 0, kGlyphCacheWidth, kGlyphCacheHeight };
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    IntersectClipRect(dc, 3, 2, kGlyphCacheWidth - 5, kGlyphCacheHeight - 7);
    SetBkMode(dc, TRANSPARENT);
    int y = -6;
    int column = 0;
    for (const FontCase& f : kFonts) {
        LOGFONT lf {};
        lf.lfHeight = f.height;
        lf.lfWeight = f.weight;
        lf.lfItalic = f.italic;
        lf.lfUnderline = f.underline;
        std::strcpy(lf.lfFaceName, f.face);
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ oldFont = SelectObject(dc, font);
        for (const char* s : kStrings) {
            SetTextColor(dc, RGB(30 * column % 256, 0, 200));
            TextOut(dc, -4 + (column % 3) * 110, y, s, -1);
            ++column;
            y += 9;
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    std::vector<COLORREF> pixels;
    pixels.reserve(kGlyphCacheWidth * kGlyphCacheHeight);
    for (int py = 0; py < kGlyphCacheHeight; ++py)
        for (int px = 0; px < kGlyphCacheWidth; ++px)
            pixels.push_back(GetPixel(dc, px, py));
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    void TearDown() override { glimmora::gdi::SetGlyphCacheLimit(m_limit); }
    size_t m_limit = glimmora::gdi::SetGlyphCacheLimit(8u << 20);
};

TEST_F(GlyphCacheTest, CachedTextIsPixelForPixelUncachedText)
{
    glimmora::gdi::SetGlyphCacheLimit(0);
    EXPECT_EQ(glimmora::gdi::GlyphCacheBytes(), 0u);
    const std::vector<COLORREF> uncached = DrawTable();
    size_t inked = 0;
    for (COLORREF c : uncached)
        inked += c != RGB(255, 255, 255);
    ASSERT_GT(inked, 500u); // the table really has text in it

    glimmora::gdi::SetGlyphCacheLimit(8u << 20);
    EXPECT_EQ(DrawTable(), uncached); // cold: every glyph a miss
    EXPECT_GT(glimmora::gdi::GlyphCacheBytes(), 0u);
    EXPECT_EQ(DrawTable(), uncached); // warm: every glyph a hit

    // A limit smaller than the table evicts while drawing and keeps within itself.
    const size_t small = 4096;
    glimmora::gdi::SetGlyphCacheLimit(small);
    EXPECT_LE(glimmora::gdi::GlyphCacheBytes(), small);
    EXPECT_EQ(DrawTable(), uncached);
    EXPECT_LE(glimmora::gdi::GlyphCacheBytes(), small);
}

TEST_F(GlyphCacheTest, MeasuresAgreeWithAndWithoutTheCache)
{
    HDC dc = CreateCompatibleDC(nullptr);
    for (const char* s : kStrings) {
        glimmora::gdi::SetGlyphCacheLimit(0);
        SIZE uncached {};
        ASSERT_TRUE(GetTextExtentPoint32(dc, s, -1, &uncached));
        glimmora::gdi::SetGlyphCacheLimit(8u << 20);
        SIZE cached {};
        ASSERT_TRUE(GetTextExtentPoint32(dc, s, -1, &cached));
        EXPECT_EQ(cached.cx, uncached.cx) << s;
        EXPECT_EQ(cached.cy, uncached.cy) << s;
    }
    DeleteDC(dc);
}

TEST_F(GlyphCacheTest, ThreadsDrawingAtOnceGetTheSamePixels)
{
    glimmora::gdi::SetGlyphCacheLimit(0);
    const std::vector<COLORREF> expected = DrawTable();
    // A small limit keeps the threads evicting each other's glyphs while they draw.
    glimmora::gdi::SetGlyphCacheLimit(16384);
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] { result = DrawTable(); });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
