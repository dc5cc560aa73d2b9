// platform/win32/gdi/draw_text.cpp
//
// DrawText over TextOut and GetTextExtentPoint32: splits the text into lines (explicit
// breaks, then word breaks at the rectangle's width), strips '&' prefixes while remembering
// which character to underline, shortens lines with ellipses, and places each line by the
// alignment flags. Works on UTF-8 and never splits a character.
#include "platform/win32/gdi/draw_text.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kNoUnderline = std::string::npos;

// One line as it will be drawn: the visible text and the byte offset of the character to
// underline (kNoUnderline for none).
struct Line {
    std::string text;
    size_t underline = kNoUnderline;
};

// The text and font facts every step needs.
struct Layout {
    HDC hdc;
    UINT format;
    int lineHeight;
    int tabWidth; // pixels between tab stops
};

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of the UTF-8 character at text[i].
size_t CharLength(const std::string& text, size_t i)
{
    size_t n = 1;
    while (i + n < text.size() && IsContinuation(text[i + n]))
        ++n;
    return n;
}

// The start of the character before byte i.
size_t PreviousChar(const std::string& text, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && IsContinuation(text[i]))
        --i;
    return i;
}

int PlainWidth(HDC hdc, const char* text, size_t n)
{
    SIZE size {};
    if (n == 0 || !GetTextExtentPoint32(hdc, text, static_cast<int>(n), &size))
        return 0;
    return size.cx;
}

// Width of text[0, n), with tabs moved to the next stop when DT_EXPANDTABS is given.
int Width(const Layout& layout, const std::string& text, size_t n)
{
    n = std::min(n, text.size());
    if (!(layout.format & DT_EXPANDTABS))
        return PlainWidth(layout.hdc, text.data(), n);
    int x = 0;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || text[i] == '\t') {
            x += PlainWidth(layout.hdc, text.data() + start, i - start);
            if (i < n)
                x = (x / layout.tabWidth + 1) * layout.tabWidth;
            start = i + 1;
        }
    }
    return x;
}

int Width(const Layout& layout, const std::string& text)
{
    return Width(layout, text, text.size());
}

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&', a lone trailing '&' goes.
Line StripPrefixes(const std::string& raw, UINT format)
{
    Line line;
    if (format & DT_NOPREFIX) {
        line.text = raw;
        return line;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            line.text += raw[i];
            continue;
        }
        if (i + 1 >= raw.size())
            break;
        if (raw[i + 1] == '&') {
            line.text += '&';
            ++i;
            continue;
        }
        if (line.underline == kNoUnderline && !(format & DT_HIDEPREFIX))
            line.underline = line.text.size();
    }
    return line;
}

// Splits at CR LF, LF or CR (not for DT_SINGLELINE, which keeps one line).
std::vector<std::string> SplitBreaks(const std::string& text, UINT format)
{
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(text);
        return lines;
    }
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        current += c;
    }
    lines.push_back(current);
    return lines;
}

// Breaks one line into lines no wider than width, at spaces; a word wider than width
// stays whole on its own line (the platform breaks inside a word only for edit controls).
void WrapInto(const Layout& layout, Line line, int width, std::vector<Line>& out)
{
    while (Width(layout, line.text) > width) {
        // The last space at which the part before it still fits.
        size_t cut = std::string::npos;
        for (size_t i = 0; i < line.text.size(); ++i) {
            if (line.text[i] != ' ')
                continue;
            if (i > 0 && Width(layout, line.text, i) > width)
                break;
            cut = i;
        }
        if (cut == std::string::npos || cut == 0) {
            // The first word alone is too wide: it takes a line of its own.
            size_t end = line.text.find(' ');
            if (end == std::string::npos)
                break;
            cut = end;
        }
        size_t next = cut;
        while (next < line.text.size() && line.text[next] == ' ')
            ++next;
        Line head { line.text.substr(0, cut),
            line.underline < cut ? line.underline : kNoUnderline };
        Line rest { line.text.substr(next),
            line.underline != kNoUnderline && line.underline >= next ? line.underline - next
                                                                     : kNoUnderline };
        out.push_back(std::move(head));
        line = std::move(rest);
        if (line.text.empty())
            return;
    }
    out.push_back(std::move(line));
}

// Cuts characters off the end until the text with "..." fits.
void EndEllipsis(const Layout& layout, Line& line, int width)
{
    if (Width(layout, line.text) <= width)
        return;
    size_t keep = line.text.size();
    while (keep > 0 && Width(layout, line.text.substr(0, keep) + "...") > width)
        keep = PreviousChar(line.text, keep);
    line.text = line.text.substr(0, keep) + "...";
    if (line.underline != kNoUnderline && line.underline >= keep)
        line.underline = kNoUnderline;
}

// Keeps the last path component and cuts the folders before it: "/home/ann/...
// /photo.jpg". Without a separator, or when even the component does not fit, the end is
// cut instead.
void PathEllipsis(const Layout& layout, Line& line, int width)
{
    if (Width(layout, line.text) <= width)
        return;
    size_t sep = line.text.find_last_of("/\\");
    if (sep == std::string::npos || sep == 0) {
        EndEllipsis(layout, line, width);
        return;
    }
    const std::string tail = line.text.substr(sep);
    size_t keep = sep;
    while (keep > 0 && Width(layout, line.text.substr(0, keep) + "..." + tail) > width)
        keep = PreviousChar(line.text, keep);
    size_t underline = line.underline;
    if (underline != kNoUnderline)
        underline = underline < keep ? underline
            : underline >= sep       ? underline - sep + keep + 3
                                     : kNoUnderline;
    line.text = line.text.substr(0, keep) + "..." + tail;
    line.underline = underline;
    if (keep == 0)
        EndEllipsis(layout, line, width);
}

// Draws one line at (x, y) with its tabs expanded and its mnemonic underlined.
void DrawLine(const Layout& layout, const Line& line, int x, int y, int ascent)
{
    if (layout.format & DT_EXPANDTABS) {
        size_t start = 0;
        for (size_t i = 0; i <= line.text.size(); ++i) {
            if (i == line.text.size() || line.text[i] == '\t') {
                if (i > start) {
                    TextOut(layout.hdc, x + Width(layout, line.text, start), y,
                        line.text.data() + start, static_cast<int>(i - start));
                }
                start = i + 1;
            }
        }
    } else if (!line.text.empty()) {
        TextOut(layout.hdc, x, y, line.text.data(), static_cast<int>(line.text.size()));
    }
    if (line.underline == kNoUnderline || line.underline >= line.text.size())
        return;
    int from = x + Width(layout, line.text, line.underline);
    int to = x + Width(layout, line.text, line.underline + CharLength(line.text, line.underline));
    HBRUSH brush = CreateSolidBrush(GetTextColor(layout.hdc));
    RECT bar { from, y + ascent + 1, std::max(to, from + 1), y + ascent + 2 };
    FillRect(layout.hdc, &bar, brush);
    DeleteObject(brush);
}

} // namespace

int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    TEXTMETRIC tm {};
    if (!lprc || (!lpchText && cchText != 0) || !GetTextMetrics(hdc, &tm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (lpchText)
        text.assign(lpchText, cchText < 0 ? strlen(lpchText) : static_cast<size_t>(cchText));

    Layout layout { hdc, format,
        static_cast<int>(tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0)),
        std::max(1, static_cast<int>(tm.tmAveCharWidth) * 8) };
    const int width = lprc->right - lprc->left;

    std::vector<Line> lines;
    for (const std::string& raw : SplitBreaks(text, format)) {
        Line line = StripPrefixes(raw, format);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            WrapInto(layout, std::move(line), width, lines);
        else
            lines.push_back(std::move(line));
    }
    for (Line& line : lines) {
        if (format & DT_PATH_ELLIPSIS)
            PathEllipsis(layout, line, width);
        else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            EndEllipsis(layout, line, width);
    }

    const int height = layout.lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, Width(layout, line.text));
        // Ellipses keep the given width: the text was cut to it.
        if (!(format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || widest > width)
            lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + height;
        return height;
    }

    int top = lprc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = lprc->top + (lprc->bottom - lprc->top - height) / 2;
        else if (format & DT_BOTTOM)
            top = lprc->bottom - height;
    }

    int saved = 0;
    if (!(format & DT_NOCLIP)) {
        saved = SaveDC(hdc);
        IntersectClipRect(hdc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    }
    UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    int y = top;
    for (const Line& line : lines) {
        int w = Width(layout, line.text);
        int x = lprc->left;
        if (format & DT_CENTER)
            x = lprc->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = lprc->right - w;
        DrawLine(layout, line, x, y, static_cast<int>(tm.tmAscent));
        y += layout.lineHeight;
    }
    SetTextAlign(hdc, align);
    if (saved)
        RestoreDC(hdc, saved);
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + height - lprc->top;
    return height;
}
