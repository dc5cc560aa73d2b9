// tests/platform/win32/gdi/draw_text_test.cpp
//
// DrawText on a memory DC: where each alignment puts the ink, the rectangles DT_CALCRECT
// gives for line breaks, word breaks, prefixes and tabs, ellipses checked against a plain
// rendering of the text they should leave, the mnemonic underline, clipping and bad input.
#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ink() and SamePixels() look at these 240 by 60 pixels and no further, so text has to be drawn
// within them to be seen by a check.
constexpr int kWidth = 240;
constexpr int kHeight = 60;

// A white 240 x 60 bitmap in a memory DC with DEFAULT_GUI_FONT, black transparent text.
class Canvas {
public:
    // The bitmap has to be selected before Clear(), because FillRect paints into whatever bitmap
    // the DC holds. The displaced bitmap and font are kept so that the destructor can put them
    // back.
    Canvas()
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, kWidth, kHeight);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        m_oldFont = SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, RGB(0, 0, 0));
        Clear();
    }
    // The old objects go back first, since GDI does not delete a bitmap that is still selected
    // into a DC. The font is a stock object, so it is only deselected.
    ~Canvas()
    {
        SelectObject(m_dc, m_oldFont);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    void Clear()
    {
        RECT all { 0, 0, kWidth, kHeight };
        FillRect(m_dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Shades from smoothed glyph edges count as ink, not just solid black. A point outside the
    // bitmap would count too, because GetPixel returns CLR_INVALID there, so callers stay within
    // kWidth and kHeight.
    bool Inked(int x, int y) const { return GetPixel(m_dc, x, y) != RGB(255, 255, 255); }
    // The bounding box of everything not white; empty when nothing was drawn.
    RECT Ink() const
    {
        // The box starts inside out, so the first inked pixel sets all four edges: a lone pixel at
        // (5, 3) gives 5,3 6,4, with right and bottom exclusive. With no ink it stays 240,60 0,0,
        // which is why a right edge of 0 means nothing was drawn.
        RECT box { kWidth, kHeight, 0, 0 };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Inked(x, y))
                    box = RECT { std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                        std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1) };
        return box;
    }
    // Measures the raw characters with no prefix, tab or line break handling, which makes it a
    // reference independent of what DrawText works out.
    SIZE Extent(const std::string& s) const
    {
        SIZE size {};
        GetTextExtentPoint32(m_dc, s.data(), static_cast<int>(s.size()), &size);
        return size;
    }
    int LineHeight() const
    {
        TEXTMETRIC tm {};
        GetTextMetrics(m_dc, &tm);
        return tm.tmHeight;
    }
    int AveCharWidth() const
    {
        TEXTMETRIC tm {};
        GetTextMetrics(m_dc, &tm);
        return tm.tmAveCharWidth;
    }
    // Compares the whole bitmap rather than the text's cell, so stray ink anywhere makes two
    // canvases differ.
    bool SamePixels(const Canvas& other) const
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (GetPixel(m_dc, x, y) != GetPixel(other.m_dc, x, y))
                    return false;
        return true;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// Edges may touch, as both rectangles exclude their right and bottom. The inside-out box of an
// empty Ink() also passes, so a caller that needs ink must check for it separately.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

TEST(DrawText, EachAlignmentPutsTheTextCellWhereItSays)
{
    struct Case {
        UINT format;
        int column; // 0 left, 1 centre, 2 right
        int row; // 0 top, 1 middle, 2 bottom
    };
    const Case kCases[] = {
        { DT_LEFT | DT_TOP, 0, 0 },
        { DT_CENTER | DT_TOP, 1, 0 },
        { DT_RIGHT | DT_TOP, 2, 0 },
        { DT_LEFT | DT_VCENTER, 0, 1 },
        { DT_CENTER | DT_VCENTER, 1, 1 },
        { DT_RIGHT | DT_VCENTER, 2, 1 },
        { DT_LEFT | DT_BOTTOM, 0, 2 },
        { DT_CENTER | DT_BOTTOM, 1, 2 },
        { DT_RIGHT | DT_BOTTOM, 2, 2 },
    };
    Canvas canvas;
    const RECT box { 10, 4, 230, 56 };
    const SIZE text = canvas.Extent("Hello");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        canvas.Clear();
        RECT r = box;
        // DT_SINGLELINE is needed in every case because DT_VCENTER and DT_BOTTOM only take effect
        // on single-line text.
        int returned = DrawText(canvas.dc(), "Hello", -1, &r, c.format | DT_SINGLELINE);
        const int boxW = box.right - box.left;
        const int boxH = box.bottom - box.top;
        // The box is 220 wide, so text 28 wide would start at 10 when left, 10 + (220 - 28) / 2 =
        // 106 when centred and 230 - 28 = 202 when right.
        const int left = c.column == 0 ? box.left
            : c.column == 1            ? box.left + (boxW - text.cx) / 2
                                       : box.right - text.cx;
        // The box is 52 high, so text 14 high would start at 4, at 4 + (52 - 14) / 2 = 23 or at 56
        // - 14 = 42.
        const int top = c.row == 0 ? box.top
            : c.row == 1           ? box.top + (boxH - text.cy) / 2
                                   : box.bottom - text.cy;
        // The ink lies in the text's cell (a pixel of slack for glyph overhang) and fills
        // most of its width.
        const RECT cell { left - 1, top, left + text.cx + 1, top + text.cy };
        RECT ink = canvas.Ink();
        EXPECT_TRUE(Inside(ink, cell))
            << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
        // This also rules out an empty canvas, whose ink width is negative and would otherwise get
        // through the Inside check.
        EXPECT_GT(ink.right - ink.left, text.cx * 3 / 4);
        EXPECT_TRUE(r.left == box.left && r.top == box.top && r.right == box.right
            && r.bottom == box.bottom)
            << "drawing leaves the rectangle alone";
        // The return value runs from the top of the box to the bottom of the text, not just the
        // text's height. With text 14 high it is 14 at the top, 23 + 14 - 4 = 33 in the middle and
        // 52, the full box height, at the bottom.
        EXPECT_EQ(returned, c.row == 0 ? text.cy : top + text.cy - box.top);
    }
}

TEST(DrawText, CalcRectMeasuresLinesWordsPrefixesAndTabs)
{
    Canvas canvas;
    const int line = canvas.LineHeight();
    // Without DT_TABSTOP, DrawText sets its tab stops eight average character widths apart.
    const int tab = canvas.AveCharWidth() * 8;
    const int twoWords = canvas.Extent("alpha beta").cx;
    struct Case {
        const char* what;
        const char* text;
        UINT format;
        int width; // of the given rectangle
        int expectWidth;
        int expectLines;
    };
    // In the line break case "\r\n" is one break while a lone "\n" or "\r" is one each, which
    // gives four lines. When words wrap, the space at the break adds nothing to the width, so the
    // result is exactly "alpha beta". Empty text is still one line high.
    const Case kCases[] = {
        { "one line", "Hello", 0, 200, canvas.Extent("Hello").cx, 1 },
        { "line breaks", "ab\r\ncd\nlonger line\rx", 0, 200, canvas.Extent("longer line").cx, 4 },
        { "single line ignores breaks", "ab\ncd", DT_SINGLELINE, 200, canvas.Extent("ab\ncd").cx,
            1 },
        { "prefix is not measured", "&File", 0, 200, canvas.Extent("File").cx, 1 },
        { "double ampersand is one", "A&&B", 0, 200, canvas.Extent("A&B").cx, 1 },
        { "no prefix keeps both", "A&&B", DT_NOPREFIX, 200, canvas.Extent("A&&B").cx, 1 },
        { "word break at the width", "alpha beta gamma", DT_WORDBREAK, twoWords + 2, twoWords, 2 },
        { "a word wider than the box stays whole", "unbreakable", DT_WORDBREAK, 5,
            canvas.Extent("unbreakable").cx, 1 },
        { "tabs expand to stops", "a\tb", DT_EXPANDTABS, 200, tab + canvas.Extent("b").cx, 1 },
        { "empty text", "", 0, 200, 0, 1 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The origin is off zero so that a right or bottom edge mistaken for a width or height
        // would show. DT_CALCRECT has to replace the right and bottom given here and keep the left
        // and top.
        RECT r { 7, 3, 7 + c.width, 50 };
        int height = DrawText(canvas.dc(), c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(r.left, 7);
        EXPECT_EQ(r.top, 3);
        EXPECT_EQ(r.right - r.left, c.expectWidth);
        EXPECT_EQ(r.bottom - r.top, c.expectLines * line);
        EXPECT_EQ(height, c.expectLines * line);
    }
    canvas.Clear();
    RECT probe { 0, 0, 200, 50 };
    DrawText(canvas.dc(), "x", -1, &probe, DT_CALCRECT);
    EXPECT_EQ(canvas.Ink().right, 0) << "DT_CALCRECT draws nothing";
}

// The longest prefix of text that fits in width followed by marker and tail.
std::string Shortened(
    const Canvas& canvas, const std::string& head, const std::string& tail, int width)
{
    // Trying the longest head first means the first candidate that fits is the answer. The cut
    // counts bytes, so the head must be plain ASCII, and the dots are added even to a whole head,
    // so this only suits text that is too wide.
    for (size_t keep = head.size(); keep > 0; --keep) {
        std::string candidate = head.substr(0, keep) + "..." + tail;
        if (canvas.Extent(candidate).cx <= width)
            return candidate;
    }
    // Reached when not even one character of the head fits; the result may then be wider than the
    // width asked for.
    return "..." + tail;
}

TEST(DrawText, EllipsesLeaveTheLongestTextThatFits)
{
    struct Case {
        const char* what;
        const char* text;
        UINT format;
        std::string head; // what the ellipsis shortens
        std::string tail; // what it keeps whole after the dots
    };
    const Case kCases[] = {
        { "end", "a rather long caption for a box", DT_END_ELLIPSIS,
            "a rather long caption for a box", "" },
        { "path", "/home/ann/pictures/summer/holiday.jpg", DT_PATH_ELLIPSIS,
            "/home/ann/pictures/summer", "/holiday.jpg" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Canvas drawn;
        Canvas expected;
        // With an empty tail this is half the text. With a tail it comes to roughly the whole tail
        // plus half the head, so the head must be cut but the file name still fits.
        const int width = drawn.Extent(c.text).cx / 2 + drawn.Extent(c.tail).cx / 2;
        RECT r { 0, 0, width, 20 };
        DrawText(drawn.dc(), c.text, -1, &r, c.format | DT_SINGLELINE | DT_NOPREFIX);
        std::string want = Shortened(expected, c.head, c.tail, width);
        TextOut(expected.dc(), 0, 0, want.data(), static_cast<int>(want.size()));
        EXPECT_TRUE(drawn.SamePixels(expected)) << "expected \"" << want << "\"";
        EXPECT_LE(drawn.Ink().right, width);
    }
    // Text that fits is left alone.
    Canvas drawn;
    Canvas expected;
    // The box spans the whole canvas, so neither ellipsis flag has anything to shorten.
    RECT r { 0, 0, kWidth, 20 };
    DrawText(drawn.dc(), "/a/b.jpg", -1, &r, DT_PATH_ELLIPSIS | DT_END_ELLIPSIS);
    TextOut(expected.dc(), 0, 0, "/a/b.jpg", 8);
    EXPECT_TRUE(drawn.SamePixels(expected));
}

TEST(DrawText, PrefixUnderlinesOneCharacterAndDoubleAmpersandDrawsOne)
{
    Canvas canvas;
    TEXTMETRIC tm {};
    GetTextMetrics(canvas.dc(), &tm);
    RECT r { 0, 0, kWidth, 30 };
    DrawText(canvas.dc(), "&File", -1, &r, DT_SINGLELINE);
    // The baseline lies tmAscent rows down from the top, and the underline is looked for one row
    // further. No letter of "File" descends below the baseline, so ink in this row can only be the
    // underline.
    const int underlineY = tm.tmAscent + 1;
    const int f = canvas.Extent("F").cx;
    // The '&' takes up no room, so the F starts at 0 and its underline covers its full advance.
    // The second loop starts at f + 1, which leaves the column where the two letters meet
    // unchecked.
    for (int x = 0; x < f; ++x)
        EXPECT_TRUE(canvas.Inked(x, underlineY)) << x;
    for (int x = f + 1; x < canvas.Extent("File").cx; ++x)
        EXPECT_FALSE(canvas.Inked(x, underlineY)) << x;

    // "A&&B" draws exactly what "A&B" does; DT_HIDEPREFIX drops the underline.
    Canvas doubled;
    Canvas plain;
    DrawText(doubled.dc(), "A&&B", -1, &r, DT_SINGLELINE);
    TextOut(plain.dc(), 0, 0, "A&B", 3);
    EXPECT_TRUE(doubled.SamePixels(plain));
    Canvas hidden;
    Canvas noPrefix;
    DrawText(hidden.dc(), "&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    TextOut(noPrefix.dc(), 0, 0, "File", 4);
    EXPECT_TRUE(hidden.SamePixels(noPrefix));
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip)
{
    Canvas canvas;
    // Only 20 pixels wide, far less than the text needs, so drawing without a clip has to run past
    // the right edge at 40.
    RECT r { 20, 10, 40, 30 };
    DrawText(canvas.dc(), "Wide text here", -1, &r, DT_SINGLELINE);
    EXPECT_TRUE(Inside(canvas.Ink(), r));
    canvas.Clear();
    DrawText(canvas.dc(), "Wide text here", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(canvas.Ink().right, r.right);
    // The clip is the DC's own again afterwards.
    canvas.Clear();
    // The point lies well outside the 20 to 40 box used above. Were that clip still in force,
    // nothing would appear and the ink's right edge would stay 0.
    TextOut(canvas.dc(), 100, 40, "x", 1);
    EXPECT_GT(canvas.Ink().right, 100);
}

TEST(DrawText, WordBreakDrawsEachLineBelowTheLast)
{
    Canvas canvas;
    const int twoWords = canvas.Extent("alpha beta").cx;
    // Wide enough for "alpha beta" with two pixels to spare but not for "gamma" as well, which
    // forces exactly one break.
    RECT r { 0, 0, twoWords + 2, kHeight };
    int height = DrawText(canvas.dc(), "alpha beta gamma", -1, &r, DT_WORDBREAK);
    EXPECT_EQ(height, 2 * canvas.LineHeight());
    RECT ink = canvas.Ink();
    // Ink below the first line's height shows that "gamma" really was drawn on a second line,
    // which the returned height alone would not prove.
    EXPECT_GT(ink.bottom, canvas.LineHeight());
    EXPECT_LE(ink.bottom, 2 * canvas.LineHeight());
    EXPECT_LE(ink.right, twoWords + 1);
}

TEST(DrawText, BadInputFailsWithZero)
{
    Canvas canvas;
    RECT r { 0, 0, 10, 10 };
    // Success returns a height above zero, so 0 is unambiguous as failure. A null rectangle, DC
    // and text are tried one at a time, with the other arguments valid.
    EXPECT_EQ(DrawText(canvas.dc(), "x", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawText(nullptr, "x", -1, &r, 0), 0);
    EXPECT_EQ(DrawText(canvas.dc(), nullptr, 3, &r, 0), 0);
    // Malformed UTF-8 and a trailing '&' neither crash nor read past the text.
    const char bad[] = { 'a', static_cast<char>(0xE2), static_cast<char>(0x82), '&' };
    // The array has no terminating zero, so the count of 4 is the only thing that marks its end.
    // The bytes E2 82 begin a three-byte sequence that the '&' cuts short, and that '&' has no
    // character after it to underline.
    EXPECT_GT(DrawText(canvas.dc(), bad, 4, &r, DT_END_ELLIPSIS | DT_WORDBREAK), 0);
}

} // namespace
