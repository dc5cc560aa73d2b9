// tests/player/engine/caption_renderer_test.cpp
//
// The caption renderer into a memory surface: measuring, the translucent box over the
// picture and where it lies, opaque text cells on a background colour, and null text.
#include "player/engine/caption_renderer.h"

#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>

namespace {

// Surfaces start in this colour and Marked counts what differs from it, so anything drawn in white
// goes uncounted.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory device context with a bitmap selected into it, for drawing and reading pixels back
// without a window. It owns its handles, so a copy would delete them a second time.
struct Surface {
    Surface(int w, int h)
        : width(w)
        , height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        Fill(kWhite);
    }
    ~Surface()
    {
        // The original bitmap goes back first, because a bitmap cannot be deleted properly while
        // it is selected into a device context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all { 0, 0, width, height };
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    // Pixels of the rectangle that are not white.
    int Marked(const RECT& r) const
    {
        int n = 0;
        // Right and bottom are exclusive, so neighbouring rectangles share no pixels.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += GetPixel(dc, x, y) != kWhite;
        return n;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Without adjust the renderer keeps its default style. With it, the style is read, changed and
// written back whole, so fields that adjust leaves alone keep their defaults.
ComPtr<ICaptionRenderer> Renderer(void (*adjust)(CaptionStyle&) = nullptr)
{
    ComPtr<ICaptionRenderer> renderer;
    EXPECT_EQ(CreateCaptionRenderer(renderer.GetAddressOf()), S_OK);
    if (adjust) {
        CaptionStyle style;
        renderer->GetStyle(&style);
        adjust(style);
        renderer->SetStyle(&style);
    }
    return renderer;
}

TEST(CaptionRenderer, DefaultsAndMeasuring)
{
    ComPtr<ICaptionRenderer> renderer = Renderer();
    CaptionStyle style;
    renderer->GetStyle(&style);
    EXPECT_EQ(style.opacity, 96u);
    EXPECT_EQ(style.backColor, 0xFFFFFFFFu);
    EXPECT_EQ(style.vertical, 2u);
    EXPECT_EQ(style.horizontal, 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(style.font + 28), "Arial");

    Surface s(200, 100);
    const RECT r { 10, 20, 190, 90 };
    RECT one {}, two {};
    // Given a rectangle to fill in, Draw only measures. The tests that paint pass null in its
    // place.
    renderer->Draw(s.dc, &r, &one, "Harbour");
    renderer->Draw(s.dc, &r, &two, "Harbour at dusk, seen from the old lighthouse steps");
    EXPECT_EQ(one.top, 20);
    EXPECT_GT(one.bottom, one.top);
    EXPECT_GT(two.bottom - two.top, one.bottom - one.top); // wrapped onto more lines
    EXPECT_EQ(s.Marked(RECT { 0, 0, 200, 100 }), 0); // measuring paints nothing

    RECT untouched { 1, 2, 3, 4 };
    // Null text must leave the result rectangle and the surface alone, whether the call measures
    // or paints.
    renderer->Draw(s.dc, &r, &untouched, nullptr);
    renderer->Draw(s.dc, &r, nullptr, nullptr);
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(untouched.bottom, 4);
    EXPECT_EQ(s.Marked(RECT { 0, 0, 200, 100 }), 0);
}

TEST(CaptionRenderer, TranslucentBoxSitsBehindTheBottomLine)
{
    ComPtr<ICaptionRenderer> renderer = Renderer();
    Surface s(200, 100);
    const RECT r { 0, 0, 200, 100 };
    RECT m {};
    // Measuring first gives the line height of whatever font is really used, so the pixel
    // positions below need no fixed height.
    renderer->Draw(s.dc, &r, &m, "Dusk");
    const LONG lineHeight = m.bottom - m.top;
    renderer->Draw(s.dc, &r, nullptr, "Dusk");
    // A darkened box at the bottom centre; the top stays white; the left edge too.
    const COLORREF boxed = GetPixel(s.dc, 100, 100 - lineHeight + 1);
    // Black blended at 96 of 255 over white gives 255 - 96 = 159, which lies between the two
    // limits.
    EXPECT_LT(GetRValue(boxed), 250);
    EXPECT_GT(GetRValue(boxed), 100); // translucent, not black: 96 of 255 blended
    EXPECT_EQ(s.Marked(RECT { 0, 0, 200, 100 - lineHeight }), 0);
    EXPECT_EQ(s.Marked(RECT { 0, 0, 20, 100 }), 0);
}

TEST(CaptionRenderer, CentredBoxWiderThanTheRectangleStartsLeftOfIt)
{
    ComPtr<ICaptionRenderer> renderer = Renderer();
    Surface s(300, 60);
    // Only 60 wide in the middle of a surface of 300, so a box that spills over its left edge
    // still lands on pixels that can be counted.
    const RECT r { 120, 0, 180, 60 };
    renderer->Draw(s.dc, &r, nullptr, "Wideunbreakablecaptionword");
    // The caption has no space to wrap at. Centred and wider than its rectangle, it must reach
    // into the 60 columns left of it.
    EXPECT_GT(s.Marked(RECT { 60, 0, 120, 60 }), 0);
}

TEST(CaptionRenderer, OpaqueStyleColoursTheTextCellsWithoutABox)
{
    ComPtr<ICaptionRenderer> renderer = Renderer([](CaptionStyle& style) {
        style.opacity = kOpaqueCaption;
        style.backColor = RGB(200, 0, 0);
        style.textColor = RGB(0, 0, 0);
        style.vertical = 0;
    });
    Surface s(200, 100);
    const RECT r { 0, 0, 200, 100 };
    renderer->Draw(s.dc, &r, nullptr, "Dusk");
    // Counts exact matches, which is possible because an opaque background is not blended with the
    // white below it.
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            red += GetPixel(s.dc, x, y) == RGB(200, 0, 0);
    EXPECT_GT(red, 0);
    EXPECT_EQ(s.Marked(RECT { 0, 50, 200, 100 }), 0); // at the top: the bottom stays white
}

TEST(CaptionRenderer, TallCaptionBoxCoversTheWholeRectangle)
{
    ComPtr<ICaptionRenderer> renderer = Renderer();
    Surface s(100, 30);
    // Leaves five rows of the surface free above and below, where any paint outside the rectangle
    // would show.
    const RECT r { 0, 5, 100, 25 };
    renderer->Draw(s.dc, &r, nullptr, "one two three four five six seven eight nine ten");
    EXPECT_EQ(s.Marked(RECT { 0, 0, 100, 5 }), 0);
    EXPECT_EQ(s.Marked(RECT { 0, 25, 100, 30 }), 0);
    // Rows 5 and 24 are the first and last inside the rectangle, so the box must fill its whole
    // height.
    EXPECT_NE(GetPixel(s.dc, 50, 5), kWhite);
    EXPECT_NE(GetPixel(s.dc, 50, 24), kWhite);
}

} // namespace
