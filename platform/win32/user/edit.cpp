// platform/win32/user/edit.cpp
//
// The "Edit" class, single line: the text with a selection (anchor and caret, byte offsets
// on UTF-8 character boundaries), typing, deleting and moving with the keyboard and mouse,
// the clipboard, one level of undo, a length limit, password, number-only and read-only
// kinds, horizontal scrolling that keeps the caret in view, and the EN_* notifications
// (EN_UPDATE before EN_CHANGE, as the platform sends them, for every change of the text).
// ES_MULTILINE edits keep CR LF line breaks, wrap at spaces unless ES_AUTOHSCROLL, move
// by lines with Up, Down, Page Up and Page Down, and scroll to keep the caret in view; they
// draw no scroll bars of their own. A tab in a multi-line edit moves on to the next tab stop
// (every 32 dialog units, or as EM_SETTABSTOPS sets them) instead of being drawn.
#include "platform/win32/user/internal/controls_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace glimmora::user {
namespace {

// Limits count bytes of UTF-8, not characters, since ReplaceSelection compares them with
// text.size().
constexpr UINT kDefaultLimit = 30000;
constexpr UINT kLargestLimit = 0x7FFFFFFE;
constexpr int kMargin = 2; // pixels between the frame and the text

// Between messages anchor and caret are byte offsets no greater than text.size(), and lines holds
// at least one entry, which LineOf and its callers index without checking. Code that changes text
// must put the caret in range first and then call Changed, which rebuilds lines and scrolls.
struct EditState {
    std::string text;
    size_t anchor = 0; // where the selection started
    size_t caret = 0; // where it ends, and where the caret is
    int scrollX = 0; // pixels of text scrolled out at the left
    UINT limit = kDefaultLimit;
    bool modified = false;
    bool canUndo = false;
    std::string undoText; // the text before the last change, for EM_UNDO
    size_t undoCaret = 0;
    char passwordChar = 0; // 0: the text is shown
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false; // the mouse selects while its button is down
    // Multi-line: each shown line as [start, end) of text, without its break; rebuilt by
    // Relayout after every change of text, size or font.
    std::vector<std::pair<size_t, size_t>> lines { { 0, 0 } };
    int firstLine = 0; // the line shown at the top
    // A client x, set by the first step up or down and cleared by a sideways move, a click or a
    // change of the text.
    int goalX = -1; // where Up and Down aim across, -1: the caret's own x
    // Multi-line: the tab stops in dialog units, ascending; one stop is the interval of all
    // of them, none the default interval.
    std::vector<int> tabStops;
};

bool IsMultiLine(HWND hwnd)
{
    return (GetWindowLong(hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
}

// The caret may stand before the anchor, as after Shift+Left, so the two are sorted on use and the
// state still remembers which end moves.
size_t SelStartOf(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

size_t SelEndOf(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

LONG EditStyleOf(HWND hwnd)
{
    return GetWindowLong(hwnd, GWL_STYLE);
}

// UTF-8 bytes after a character's first have the form 10xxxxxx. For é (C3 A9), A9 & C0 is 80, a
// continuation, while C3 & C0 is C0, a start.
bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps over one whole character and returns s.size() at the end, again and again, so a loop built
// on it needs its own test for the end. In "a\r\nb" the step from 1 goes to 3.
size_t NextChar(const std::string& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
        return i + 2; // a line break is one step
    ++i;
    while (i < s.size() && IsContinuation(s[i]))
        ++i;
    return i;
}

// The mirror of NextChar: a CR LF pair is passed as one, so Backspace removes both bytes together.
size_t PrevChar(const std::string& s, size_t i)
{
    if (i == 0)
        return 0;
    if (i >= 2 && s[i - 1] == '\n' && s[i - 2] == '\r')
        return i - 2;
    --i;
    while (i > 0 && IsContinuation(s[i]))
        --i;
    return i;
}

// The nearest character boundary at or before i.
size_t Boundary(const std::string& s, size_t i)
{
    // The end of the text counts as a boundary. For é alone, i = 1 falls on its second byte and
    // goes back to 0, while i = 2 stays.
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && IsContinuation(s[i]))
        --i;
    return i;
}

// Bytes from 0x80 up count as letters, so the word moves, which go byte by byte, cannot stop
// inside a multi-byte character. The cast is needed because isalnum is undefined for negative
// values.
bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
}

// Skips what separates words first and then the word itself: in "one two" it goes from 7 to 4, and
// from 4 to 0.
size_t WordLeft(const std::string& s, size_t i)
{
    while (i > 0 && !IsWordChar(s[i - 1]))
        --i;
    while (i > 0 && IsWordChar(s[i - 1]))
        --i;
    return i;
}

// Ends at the start of the next word rather than at the end of this one: in "one two" it goes from
// 0 to 4.
size_t WordRight(const std::string& s, size_t i)
{
    while (i < s.size() && IsWordChar(s[i]))
        ++i;
    while (i < s.size() && !IsWordChar(s[i]))
        ++i;
    return i;
}

// Encodes one code point in one to four bytes. U+20AC takes the three-byte branch: E0 | 2 = E2, 80
// | 02 = 82, 80 | 2C = AC.
std::string Utf8(UINT cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// What is shown for text[0, n): the text itself, or one password character per character.
std::string Shown(const EditState& s, size_t n)
{
    n = std::min(n, s.text.size());
    if (!s.passwordChar)
        return s.text.substr(0, n);
    // Counting by NextChar gives a two-byte character a single mark. Measuring, hit testing and
    // painting of a single-line edit all go through this function, so the caret falls between the
    // marks.
    size_t chars = 0;
    for (size_t i = 0; i < n; i = NextChar(s.text, i))
        ++chars;
    return std::string(chars, s.passwordChar);
}

// A memory DC with the edit's font, for measuring outside painting.
class Measure {
public:
    explicit Measure(HFONT font)
        : m_dc(CreateCompatibleDC(nullptr))
        , m_old(SelectObject(m_dc, ControlFont(font)))
    {
    }
    // The old font goes back in before the DC is deleted, so the edit's font is not still selected
    // into a DC that is going away.
    ~Measure()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
    }
    // A copy would restore the font and delete the same DC a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc() const { return m_dc; }

private:
    // m_dc must stay declared before m_old: members are initialised in this order, and m_old's
    // initialiser selects the font into m_dc.
    HDC m_dc;
    HGDIOBJ m_old;
};

// An empty text or a failed measurement counts as no width.
int TextWidth(HDC dc, const std::string& text)
{
    SIZE size {};
    if (text.empty()
        || !GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size))
        return 0;
    return size.cx;
}

// --- Tabs in multi-line edits ---------------------------------------------------------------

constexpr int kDefaultTabInterval = 32; // dialog units

// The first tab stop right of x (pixels from the line's start).
int NextTabStop(const EditState& s, int x)
{
    // A horizontal dialog unit is a quarter of the font's base width. With a base of 8 the default
    // interval is 32 * 8 / 4 = 64 pixels. Both lower bounds of 1 keep the division by the interval
    // below from dividing by zero.
    const int unit = std::max<int>(1, FontBaseUnits(ControlFont(s.font)).cx);
    auto pixels = [&](int dialogUnits) { return std::max(1, dialogUnits * unit / 4); };
    if (s.tabStops.size() > 1) {
        // Relies on the ascending order EM_SETTABSTOPS sorts the stops into: the first one past x
        // is the nearest.
        for (int stop : s.tabStops)
            if (pixels(stop) > x)
                return pixels(stop);
        return x + unit; // past the last stop a tab is about a character wide
    }
    const int interval = pixels(s.tabStops.empty() ? kDefaultTabInterval : s.tabStops.front());
    // The result lies strictly right of x, so a tab has some width even when it starts on a stop.
    // With an interval of 64, x = 70 gives 128 and x = 64 gives 128 too.
    return (x / interval + 1) * interval;
}

// The width of a line's first characters (text starts at the line's start), tabs expanded.
int LineWidth(const EditState& s, HDC dc, const std::string& text)
{
    // Tab stops are counted from the line's start, so a piece from the middle of a line would
    // measure wrongly. With characters 8 wide and stops every 64, "ab\tc" goes 16, then 64, then
    // 72.
    int x = 0;
    size_t from = 0;
    for (;;) {
        const size_t tab = text.find('\t', from);
        x += TextWidth(
            dc, text.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos)
            return x;
        x = NextTabStop(s, x);
        from = tab + 1;
    }
}

// Draws line[from, to) where it stands in the line drawn from x.
void LineOut(
    const EditState& s, HDC hdc, int x, int y, const std::string& line, size_t from, size_t to)
{
    // Each piece between tabs is placed by measuring everything before it in the line. A selected
    // part therefore lands on the same pixels as when the whole line was drawn.
    size_t at = from;
    while (at < to) {
        // find gives npos when no tab is left; min turns that into the end of the range, so the
        // last piece is drawn and the loop ends.
        const size_t tab = std::min(line.find('\t', at), to);
        if (tab > at) {
            const std::string part = line.substr(at, tab - at);
            TextOut(hdc, x + LineWidth(s, hdc, line.substr(0, at)), y, part.data(),
                static_cast<int>(part.size()));
        }
        at = tab + 1;
    }
}

// EditPaint draws the frame inside the client area, which is why TextRect and the clip there give
// up a pixel for it.
bool HasFrame(HWND hwnd)
{
    return (EditStyleOf(hwnd) & WS_BORDER) || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// The rectangle the text scrolls in: one line high, centred, for a single-line edit.
RECT TextRect(HWND hwnd, const EditState& s)
{
    RECT r {};
    GetClientRect(hwnd, &r);
    if (HasFrame(hwnd))
        InflateRect(&r, -1, -1);
    r.left += kMargin;
    // In an edit narrower than its margins the rectangle becomes empty instead of turning inside
    // out.
    r.right = std::max(r.left, r.right - kMargin);
    if (IsMultiLine(hwnd)) {
        r.top += 1;
        r.bottom = std::max(r.top, r.bottom - 1);
        return r;
    }
    // With a framed client 24 high and a font 16 high, r runs from 1 to 23, so the line starts at
    // 1 + (22 - 16) / 2 = 4 and ends at 20. A font taller than the edit starts at the top and is
    // cut below.
    int line = FontHeight(s.font);
    int top = r.top + std::max(0, static_cast<int>(r.bottom - r.top) - line) / 2;
    r.top = top;
    r.bottom = std::min<LONG>(r.bottom, top + line);
    return r;
}

// Client x of the text's start (alignment and scrolling applied).
int OriginX(HWND hwnd, const EditState& s, HDC dc)
{
    // Painting, the caret and hit testing take their start from here, so they agree. Alignment
    // counts only while the text is narrower than the view, and scrollX is then ignored: 40 pixels
    // of text centred in 100 start 30 from the left.
    RECT r = TextRect(hwnd, s);
    int room = r.right - r.left;
    int width = TextWidth(dc, Shown(s, s.text.size()));
    int x = r.left - s.scrollX;
    if (width < room) {
        LONG style = EditStyleOf(hwnd);
        if (style & ES_CENTER)
            x = r.left + (room - width) / 2;
        else if (style & ES_RIGHT)
            x = r.right - width;
    }
    return x;
}

// --- Multi-line -------------------------------------------------------------------------

int LineOf(const EditState& s, size_t pos)
{
    // Finds the last line that starts at or before pos. With lines [0, 4) and [4, 7), position 4
    // is both the end of one and the start of the next, and counts as the second; a position
    // inside a break belongs to the line before it.
    int line = 0;
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].first <= pos)
            line = static_cast<int>(i);
    return line;
}

int VisibleLines(HWND hwnd, const EditState& s)
{
    // Counts whole lines; one cut off at the bottom is left out, and an edit lower than a line
    // still counts as one.
    RECT r = TextRect(hwnd, s);
    return std::max(1, static_cast<int>(r.bottom - r.top) / FontHeight(s.font));
}

// Splits the text at its breaks and, without ES_AUTOHSCROLL, wraps it at spaces (a word
// wider than the edit is cut where it no longer fits).
void Relayout(HWND hwnd, EditState& s)
{
    s.lines.clear();
    if (!IsMultiLine(hwnd)) {
        // A single-line edit keeps one entry over its whole text, so the line messages work on it
        // without a case of their own.
        s.lines.emplace_back(0, s.text.size());
        return;
    }
    Measure m(s.font);
    RECT r = TextRect(hwnd, s);
    const int width = std::max(1, static_cast<int>(r.right - r.left));
    const bool wrap = !(EditStyleOf(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL));
    size_t i = 0;
    for (;;) {
        size_t brk = s.text.find_first_of("\r\n", i);
        size_t end = brk == std::string::npos ? s.text.size() : brk;
        size_t start = i;
        // Cuts lines off the front of this paragraph until the rest fits. Each cut lies beyond
        // start, so the loop ends however narrow the edit is.
        while (wrap && start < end
            && LineWidth(s, m.dc(), s.text.substr(start, end - start)) > width) {
            // Looks for the last space whose preceding text still fits. In "hello brave world"
            // with room for 11 characters, the spaces at 5 and 11 both fit, so the cut is 12 and
            // "world" is left for the next line. The space itself is not measured and may hang
            // over the edge.
            size_t cut = std::string::npos;
            for (size_t j = start; j < end; ++j) {
                if (s.text[j] == ' ') {
                    if (LineWidth(s, m.dc(), s.text.substr(start, j - start)) > width)
                        break;
                    cut = j + 1; // the space stays at the end of its line
                }
            }
            // No usable space: the first word is too wide, or the space found ends the paragraph
            // and a cut there would leave nothing to carry on with. The line is then filled
            // character by character.
            if (cut == std::string::npos || cut >= end) {
                cut = NextChar(s.text, start); // at least one character a line
                while (cut < end
                    && LineWidth(s, m.dc(), s.text.substr(start, NextChar(s.text, cut) - start))
                        <= width)
                    cut = NextChar(s.text, cut);
            }
            s.lines.emplace_back(start, cut);
            start = cut;
        }
        // Adds the rest of the paragraph, empty or not. An empty text gives [0, 0), and "a\r\n"
        // gives [0, 1) and [3, 3), so the caret has a line to stand on after a final break.
        s.lines.emplace_back(start, end);
        if (brk == std::string::npos)
            break;
        // CR LF is passed as one break; a lone CR or LF counts as a break of its own.
        i = brk
            + ((s.text[brk] == '\r' && brk + 1 < s.text.size() && s.text[brk + 1] == '\n') ? 2 : 1);
    }
    // A shorter text or a wider edit can leave fewer lines than before, so the top line is pulled
    // back into range.
    s.firstLine = std::clamp(s.firstLine, 0, std::max(0, static_cast<int>(s.lines.size()) - 1));
}

// The caret's place in client coordinates.
POINT MultiCaretPoint(HWND hwnd, const EditState& s, HDC dc, size_t pos)
{
    // The point may lie outside the view, with y above the top when the line is scrolled out.
    // LineOf returns a line starting at or before pos, so pos - start cannot wrap around.
    RECT r = TextRect(hwnd, s);
    int line = LineOf(s, pos);
    size_t start = s.lines[static_cast<size_t>(line)].first;
    int x = r.left - s.scrollX + LineWidth(s, dc, s.text.substr(start, pos - start));
    return POINT { x, static_cast<LONG>(r.top + (line - s.firstLine) * FontHeight(s.font)) };
}

size_t MultiPositionAt(HWND hwnd, const EditState& s, int line, int x)
{
    Measure m(s.font);
    RECT r = TextRect(hwnd, s);
    // Clamping here lets callers pass a line beyond either end: a page step past the top lands on
    // the first line, a drag below the text on the last.
    line = std::clamp(line, 0, static_cast<int>(s.lines.size()) - 1);
    auto [start, end] = s.lines[static_cast<size_t>(line)];
    const int origin = r.left - s.scrollX;
    // Tries the line's start and then the boundary after each character, keeping the nearest to x.
    // On an empty line the first step leaves the line or does not move at all, so the loop is not
    // entered and start is returned.
    size_t best = start;
    int bestDistance = std::abs(x - origin);
    for (size_t i = NextChar(s.text, start); i <= end && i > start; i = NextChar(s.text, i)) {
        int distance
            = std::abs(x - (origin + LineWidth(s, m.dc(), s.text.substr(start, i - start))));
        // A tie keeps the earlier place: on a character 8 pixels wide, x = 4 stays before it and x
        // = 5 goes after it.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        // At the end of the text NextChar returns the same place for ever, so the loop has to stop
        // here.
        if (i >= end)
            break;
    }
    // A wrapped line's trailing space belongs before the next line's start.
    if (best == end && line + 1 < static_cast<int>(s.lines.size())
        && s.lines[static_cast<size_t>(line) + 1].first == end && best > start)
        best = PrevChar(s.text, end);
    return best;
}

void MultiScrollToCaret(HWND hwnd, EditState& s)
{
    const int line = LineOf(s, s.caret);
    const int visible = VisibleLines(hwnd, s);
    if (line < s.firstLine)
        s.firstLine = line;
    else if (line >= s.firstLine + visible)
        s.firstLine = line - visible + 1;
    Measure m(s.font);
    RECT r = TextRect(hwnd, s);
    const int room = std::max(1, static_cast<int>(r.right - r.left));
    size_t start = s.lines[static_cast<size_t>(line)].first;
    const int caretX = LineWidth(s, m.dc(), s.text.substr(start, s.caret - start));
    // Scrolls a quarter of the view further than needed, so typing on does not scroll at each
    // character. With room 100 and the caret at 250, scrollX becomes 250 - 100 + 1 + 25 = 176 and
    // the caret shows at 74.
    if (caretX - s.scrollX > room - 1)
        s.scrollX = caretX - room + 1 + room / 4;
    else if (caretX < s.scrollX)
        s.scrollX = std::max(0, caretX - room / 4);
    if (s.focused) {
        POINT p = MultiCaretPoint(hwnd, s, m.dc(), s.caret);
        SetCaretPos(p.x, p.y);
    }
}

void MultiPaintText(HWND hwnd, const EditState& s, HDC hdc, bool showSelection)
{
    RECT r = TextRect(hwnd, s);
    const int height = FontHeight(s.font);
    // The ink is remembered because drawing a selection changes the DC's text colour; it is set
    // again for each line and once more at the end.
    const COLORREF ink = GetTextColor(hdc);
    for (int line = s.firstLine; line < static_cast<int>(s.lines.size()); ++line) {
        const int y = r.top + (line - s.firstLine) * height;
        if (y >= r.bottom)
            break;
        auto [start, end] = s.lines[static_cast<size_t>(line)];
        const int x = r.left - s.scrollX;
        const std::string text = s.text.substr(start, end - start);
        SetTextColor(hdc, ink);
        // The whole line is drawn plainly first, and its selected part is then painted over with a
        // band and drawn again. A selected tab draws no glyph and shows as bare band.
        LineOut(s, hdc, x, y, text, 0, text.size());
        // The part of the selection on this line: for the line [10, 20) and a selection of [5, 14)
        // it is [10, 14). A line the selection does not touch gives from >= to and is left plain.
        size_t from = std::max(start, SelStartOf(s));
        size_t to = std::min(end, SelEndOf(s));
        if (!showSelection || from >= to)
            continue;
        const int x0 = x + LineWidth(s, hdc, text.substr(0, from - start));
        const int x1 = x + LineWidth(s, hdc, text.substr(0, to - start));
        RECT band { x0, y, x1, y + height };
        FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        LineOut(s, hdc, x, y, text, from - start, to - start);
    }
    SetTextColor(hdc, ink);
}

// --- Caret and scrolling -----------------------------------------------------------------

void UpdateCaret(HWND hwnd, const EditState& s)
{
    // The caret exists from WM_SETFOCUS to WM_KILLFOCUS. Without the focus it may belong to
    // another window, which must not have it moved.
    if (!s.focused)
        return;
    if (IsMultiLine(hwnd)) {
        Measure m(s.font);
        POINT p = MultiCaretPoint(hwnd, s, m.dc(), s.caret);
        SetCaretPos(p.x, p.y);
        return;
    }
    Measure m(s.font);
    RECT r = TextRect(hwnd, s);
    SetCaretPos(OriginX(hwnd, s, m.dc()) + TextWidth(m.dc(), Shown(s, s.caret)), r.top);
}

void ScrollToCaret(HWND hwnd, EditState& s)
{
    if (IsMultiLine(hwnd)) {
        MultiScrollToCaret(hwnd, s);
        return;
    }
    Measure m(s.font);
    RECT r = TextRect(hwnd, s);
    const int room = std::max(1, static_cast<int>(r.right - r.left));
    const int caretX = TextWidth(m.dc(), Shown(s, s.caret));
    const int total = TextWidth(m.dc(), Shown(s, s.text.size()));
    if (caretX - s.scrollX > room - 1)
        s.scrollX = caretX - room + 1 + room / 4; // a quarter of a view of lookahead
    else if (caretX < s.scrollX)
        s.scrollX = std::max(0, caretX - room / 4);
    // Keeps the lookahead from scrolling past the text. With a total of 300 and room 100 the most
    // is 201, which shows a caret at the end on the view's last pixel; a text that fits goes back
    // to 0.
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, total - room + 1));
    UpdateCaret(hwnd, s);
}

// The single path after a change of text; the caller has already set text, anchor and caret. The
// order matters: the lines are rebuilt before scrolling reads them, and the parent hears of the
// change last, when a handler that reads or sets the text finds the state in agreement.
void Changed(HWND hwnd, EditState& s)
{
    // Calls DefWindowProc directly: sending WM_SETTEXT to the window would come back through
    // EditProc, reset the caret and call Changed again without end.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str())); // the title
    s.goalX = -1;
    Relayout(hwnd, s);
    ScrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

// For a move of the caret or selection with the text unchanged: no new layout and no notification.
// The whole client is repainted, since the highlight may change on several lines.
void Moved(HWND hwnd, EditState& s)
{
    ScrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
}

size_t SelStart(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

size_t SelEnd(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

// Replaces the selection with text, within the limit. typed: a person's input (read-only
// and number-only edits refuse it with a beep). Returns false when nothing changed.
bool ReplaceSelection(HWND hwnd, EditState& s, std::string text, bool typed, bool keepUndo = true)
{
    const LONG style = EditStyleOf(hwnd);
    if (typed && (style & ES_READONLY)) {
        MessageBeep(0);
        return false;
    }
    if (!IsMultiLine(hwnd)) {
        // One line: what follows a line break is dropped, as the platform does for a paste.
        size_t brk = text.find_first_of("\r\n");
        if (brk != std::string::npos)
            text.resize(brk);
    }
    if (style & ES_UPPERCASE)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t start = SelStart(s);
    const size_t end = SelEnd(s);
    // The bytes that stay whatever is inserted. With 10 bytes of text, 4 selected and a limit of
    // 8, kept is 6, so 2 bytes of the new text go in and the parent gets EN_MAXTEXT.
    const size_t kept = s.text.size() - (end - start);
    bool truncated = false;
    if (kept + text.size() > s.limit) {
        // The text can already exceed the limit, since WM_SETTEXT does not apply it and
        // EM_LIMITTEXT does not shorten what is there. The test keeps the unsigned subtraction
        // from wrapping to a huge room.
        size_t room = s.limit > kept ? s.limit - kept : 0;
        // Cuts at a character boundary, so a character that fits only in part is left out whole.
        text.resize(Boundary(text, room));
        truncated = true;
    }
    if (truncated)
        NotifyParent(hwnd, EN_MAXTEXT);
    // An empty text over a selection is a deletion and goes on; that is how Backspace, Delete and
    // cut remove text.
    if (text.empty() && start == end)
        return false;
    // The whole text is kept as it was. Typing is not gathered into runs, so one character typed
    // is one undo step.
    if (keepUndo) {
        s.undoText = s.text;
        s.undoCaret = s.caret;
        s.canUndo = true;
    }
    s.text.replace(start, end - start, text);
    // The selection collapses behind the new text before Changed runs, because Changed scrolls to
    // the caret and the old offsets may lie beyond the new end.
    s.caret = s.anchor = start + text.size();
    s.modified = true;
    Changed(hwnd, s);
    return true;
}

std::string Selected(const EditState& s)
{
    return s.text.substr(SelStart(s), SelEnd(s) - SelStart(s));
}

void Copy(HWND hwnd, const EditState& s)
{
    // A password is not put on the clipboard, and an empty selection leaves what is there in
    // place.
    if (s.passwordChar || SelStart(s) == SelEnd(s))
        return;
    std::string text = Selected(s);
    if (!OpenClipboard(hwnd))
        return;
    // Must come between opening and SetClipboardData: it drops the old contents and makes this
    // window the owner.
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = '\0';
        GlobalUnlock(block);
        // Once set, the block belongs to the clipboard and must not be freed here; it is freed
        // only when the call fails.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

void Paste(HWND hwnd, EditState& s)
{
    if (!OpenClipboard(hwnd))
        return;
    std::string text;
    HANDLE block = GetClipboardData(CF_TEXT);
    // The block stays the clipboard's, so it is copied and unlocked but not freed.
    if (auto* p = static_cast<const char*>(GlobalLock(block))) {
        size_t size = GlobalSize(block);
        // The search for the terminator is bounded by the block's size, so a block without one is
        // not read past its end.
        text.assign(p, strnlen(p, size));
        GlobalUnlock(block);
    }
    // Closed before the text changes, so the parent's handlers for the change do not run while
    // this edit holds the clipboard open.
    CloseClipboard();
    if (!text.empty())
        ReplaceSelection(hwnd, s, text, true);
}

void Undo(HWND hwnd, EditState& s)
{
    if (!s.canUndo)
        return;
    // Undoing twice redoes, as on the platform.
    std::swap(s.text, s.undoText);
    // After the swap s.text is the older text. Typing c after "ab" saves "ab" with caret 2;
    // undoing brings both back and saves "abc" with caret 3, which the next undo restores. The
    // bound covers a saved caret beyond the text now shown.
    size_t caret = std::min(s.undoCaret, s.text.size());
    s.undoCaret = s.caret;
    s.caret = s.anchor = Boundary(s.text, caret);
    s.modified = true;
    Changed(hwnd, s);
}

size_t PositionFromX(HWND hwnd, const EditState& s, int x, int y = 0)
{
    if (IsMultiLine(hwnd)) {
        RECT r = TextRect(hwnd, s);
        // A y above the text gives a line before firstLine, so dragging out of the top selects
        // upwards and Moved then scrolls there.
        return MultiPositionAt(hwnd, s, s.firstLine + (y - r.top) / FontHeight(s.font), x);
    }
    Measure m(s.font);
    int origin = OriginX(hwnd, s, m.dc());
    size_t best = 0;
    int bestDistance = std::abs(x - origin);
    // In an empty text NextChar gives 0 and i > 0 keeps the loop from starting. The break at
    // s.text.size() ends it otherwise, since NextChar does not go beyond the end.
    for (size_t i = NextChar(s.text, 0); i <= s.text.size() && i > 0; i = NextChar(s.text, i)) {
        int distance = std::abs(x - (origin + TextWidth(m.dc(), Shown(s, i))));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        if (i == s.text.size())
            break;
    }
    return best;
}

// Ctrl with a letter arrives as the letter's number in the alphabet: C is 3, V is 22 (0x16) and X
// is 24 (0x18). Other edits of the text by key end in ReplaceSelection, with an empty text for a
// deletion.
void OnChar(HWND hwnd, EditState& s, UINT ch)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (ch) {
    case 0x01: // Ctrl+A
        s.anchor = 0;
        s.caret = s.text.size();
        Moved(hwnd, s);
        return;
    case 0x03: // Ctrl+C
        Copy(hwnd, s);
        return;
    case 0x16: // Ctrl+V
        Paste(hwnd, s);
        return;
    case 0x18: // Ctrl+X
        // Copy refuses a password, so without this test a cut would delete the text and leave no
        // copy of it.
        if (!(EditStyleOf(hwnd) & ES_READONLY) && !s.passwordChar && SelStart(s) != SelEnd(s)) {
            Copy(hwnd, s);
            ReplaceSelection(hwnd, s, {}, true);
        }
        return;
    case 0x1A: // Ctrl+Z
        if (!(EditStyleOf(hwnd) & ES_READONLY))
            Undo(hwnd, s);
        return;
    case '\b':
        // Tested before the anchor moves: a refusal after that would leave a character selected
        // that the user did not select.
        if (EditStyleOf(hwnd) & ES_READONLY) {
            MessageBeep(0);
            return;
        }
        // With no selection the character before the caret becomes one and is deleted like any
        // other. At the start of the text it stays empty and ReplaceSelection does nothing.
        if (SelStart(s) == SelEnd(s))
            s.anchor = PrevChar(s.text, s.caret);
        ReplaceSelection(hwnd, s, {}, true);
        return;
    default:
        break;
    }
    if (IsMultiLine(hwnd) && (ch == '\r' || ch == '\t')) {
        ReplaceSelection(hwnd, s, ch == '\r' ? "\r\n" : "\t", true);
        return;
    }
    // Ctrl with Alt up is a shortcut and types nothing; with both down it is AltGr, which types
    // characters on many keyboards.
    if (ch < 0x20 || ch == 0x7F || (ctrl && GetKeyState(VK_MENU) >= 0))
        return;
    if ((EditStyleOf(hwnd) & ES_NUMBER) && (ch < '0' || ch > '9')) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(hwnd, s, Utf8(ch), true);
}

void OnKeyDown(HWND hwnd, EditState& s, UINT vk)
{
    // GetKeyState sets the high bit of its SHORT while a key is down, so a negative value means
    // pressed.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool selection = SelStart(s) != SelEnd(s);
    size_t caret = s.caret;
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to the end on the arrow's side instead of moving on.
        // With anchor 2 and caret 5, Left goes to 2 and Right to 5.
        caret = selection && !shift ? SelStart(s)
            : ctrl                  ? WordLeft(s.text, caret)
                                    : PrevChar(s.text, caret);
        break;
    case VK_RIGHT:
        caret = selection && !shift ? SelEnd(s)
            : ctrl                  ? WordRight(s.text, caret)
                                    : NextChar(s.text, caret);
        break;
    case VK_HOME:
        caret
            = IsMultiLine(hwnd) && !ctrl ? s.lines[static_cast<size_t>(LineOf(s, caret))].first : 0;
        break;
    case VK_END:
        caret = IsMultiLine(hwnd) && !ctrl ? s.lines[static_cast<size_t>(LineOf(s, caret))].second
                                           : s.text.size();
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!IsMultiLine(hwnd))
            return;
        Measure m(s.font);
        if (s.goalX < 0)
            s.goalX = MultiCaretPoint(hwnd, s, m.dc(), caret).x;
        // A page is one line less than the view, so a line of the old page stays in sight: 10
        // visible lines move by 9.
        const int page = std::max(1, VisibleLines(hwnd, s) - 1);
        const int step = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
        s.caret = MultiPositionAt(hwnd, s, LineOf(s, caret) + step, s.goalX);
        if (!shift)
            s.anchor = s.caret;
        Moved(hwnd, s);
        return; // keeps goalX for the next step up or down
    }
    case VK_DELETE:
        // Refused before the caret moves, for the same reason as in Backspace.
        if (EditStyleOf(hwnd) & ES_READONLY) {
            MessageBeep(0);
            return;
        }
        if (shift) {
            OnChar(hwnd, s, 0x18); // Shift+Del cuts
            return;
        }
        // With no selection the caret steps over the next character to select it; at the end of
        // the text it does not move and nothing is deleted.
        if (!selection)
            s.caret = NextChar(s.text, s.caret);
        ReplaceSelection(hwnd, s, {}, true);
        return;
    case VK_INSERT:
        if (ctrl)
            Copy(hwnd, s);
        else if (shift)
            Paste(hwnd, s);
        return;
    default:
        return;
    }
    s.caret = caret;
    if (!shift)
        s.anchor = caret;
    s.goalX = -1;
    Moved(hwnd, s);
}

void EditPaint(HWND hwnd, EditState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    const LONG style = EditStyleOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT client {};
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(s.font));
    // Read-only and disabled edits take their colours as static controls do, the others as edits.
    HBRUSH background = ControlColour(
        hwnd, hdc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &client, background);
    if (HasFrame(hwnd)) {
        RECT frame = client;
        FieldFrame(hdc, frame);
    }
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    RECT r = TextRect(hwnd, s);
    // The clip set below is undone by the matching RestoreDC, which both ways out of this function
    // must reach before EndPaint.
    int saved = SaveDC(hdc);
    // The text may use the margins but not the frame's pixel: in a framed client 100 wide the text
    // area is 3 to 97 and the clip 1 to 99.
    RECT clip { r.left - kMargin, client.top, r.right + kMargin, client.bottom };
    if (HasFrame(hwnd))
        InflateRect(&clip, 0, -1);
    IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
    const bool showSelection = s.focused || (style & ES_NOHIDESEL);
    if (IsMultiLine(hwnd)) {
        MultiPaintText(hwnd, s, hdc, showSelection);
        RestoreDC(hdc, saved);
        SelectObject(hdc, oldFont);
        EndPaint(hwnd, &ps);
        return;
    }
    const int origin = OriginX(hwnd, s, hdc);
    std::string shown = Shown(s, s.text.size());
    TextOut(hdc, origin, r.top, shown.data(), static_cast<int>(shown.size()));
    if (showSelection && SelStart(s) != SelEnd(s)) {
        // Works on the shown prefixes rather than the text, so password marks come out right: for
        // bytes 1 to 3 of an ASCII password, before is one mark, upTo three, and part the two
        // between.
        std::string before = Shown(s, SelStart(s));
        std::string upTo = Shown(s, SelEnd(s));
        const int x0 = origin + TextWidth(hdc, before);
        const int x1 = origin + TextWidth(hdc, upTo);
        RECT band { x0, r.top, x1, r.bottom };
        FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        std::string part = upTo.substr(before.size());
        TextOut(hdc, x0, r.top, part.data(), static_cast<int>(part.size()));
    }
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT GetText(const EditState& s, WPARAM max, LPARAM buffer)
{
    auto* out = reinterpret_cast<char*>(buffer);
    if (!out || max == 0)
        return 0;
    // max counts the terminator as well. With max = 4 and "abé", 3 bytes are free, but the third
    // would split é, so "ab" is copied and 2 returned.
    size_t n = Boundary(s.text, std::min<size_t>(s.text.size(), max - 1));
    std::copy(s.text.begin(), s.text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

void SetSelection(HWND hwnd, EditState& s, WPARAM start, LPARAM end)
{
    const auto len = static_cast<long long>(s.text.size());
    // Narrowing to int first makes -1 come out as -1 even if the caller passed it as a 32-bit
    // value in the wider parameter.
    long long from = static_cast<long long>(static_cast<int>(start));
    long long to = static_cast<long long>(static_cast<int>(end));
    if (from == -1) {
        s.anchor = s.caret; // no selection, the caret stays
    } else {
        // An end of -1 means the end of the text, so (0, -1) selects everything, and (3, -1) in 10
        // bytes gives anchor 3 and caret 10. A start beyond the end is kept, with the caret then
        // on the left.
        if (to < 0 || to > len)
            to = len;
        from = std::clamp(from, 0LL, len);
        s.anchor = Boundary(s.text, static_cast<size_t>(from));
        s.caret = Boundary(s.text, static_cast<size_t>(to));
    }
    Moved(hwnd, s);
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<EditState>(hwnd);
    // Messages can arrive before WM_NCCREATE attaches the state and after WM_NCDESTROY gives it
    // up; those get the default handling, and the cases below may use s freely.
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        s = AttachControlState<EditState>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The name may be a resource ordinal in place of a pointer, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->text = cs->lpszName;
        const bool multi = cs && (cs->style & ES_MULTILINE);
        if (cs && (cs->style & ES_PASSWORD) && !multi)
            s->passwordChar = '*';
        size_t brk = s->text.find_first_of("\r\n");
        if (brk != std::string::npos && !multi)
            s->text.resize(brk);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        if (s->focused)
            DestroyCaret(); // a focused edit's caret goes with it, as on the platform
        // The state is given up here, so s must not be used after this line.
        DetachControlState<EditState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (!IsMultiLine(hwnd))
            return code;
        // A multi-line edit takes every key but Tab and Esc, and Enter only with
        // ES_WANTRETURN (else the dialog's default button has it).
        auto* m = reinterpret_cast<const MSG*>(lParam);
        // lParam carries the key's message when the dialog asks about one key, and is null when it
        // asks in general.
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN
            && !(EditStyleOf(hwnd) & ES_WANTRETURN))
            return code;
        return code | DLGC_WANTALLKEYS;
    }
    case WM_CREATE:
        // Wrapping needs the client's width, which is not settled yet at WM_NCCREATE, where the
        // text is taken.
        Relayout(hwnd, *s);
        return 0;
    case WM_MOUSEWHEEL:
        if (IsMultiLine(hwnd)) {
            // Three lines a notch: a delta of 120 takes firstLine from 10 to 7, and -240 from 10
            // to 16 if the text is long enough. The caret keeps its place in the text and may
            // scroll out of view.
            s->firstLine
                = std::clamp(s->firstLine - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0,
                    std::max(0, static_cast<int>(s->lines.size()) - VisibleLines(hwnd, *s)));
            UpdateCaret(hwnd, *s);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    // EditPaint fills the whole client itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        EditPaint(hwnd, *s);
        return 0;
    case WM_SIZE:
    case WM_ENABLE:
        Relayout(hwnd, *s);
        UpdateCaret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        Relayout(hwnd, *s);
        if (s->focused) {
            // A caret's height is fixed when it is made, so a new font needs a new caret;
            // ScrollToCaret below then puts it in place.
            DestroyCaret();
            CreateCaret(hwnd, nullptr, 1, FontHeight(s->font));
            ShowCaret(hwnd);
        }
        ScrollToCaret(hwnd, *s);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const char*>(lParam);
        s->text = text ? text : "";
        size_t brk = s->text.find_first_of("\r\n");
        if (brk != std::string::npos && !IsMultiLine(hwnd))
            s->text.resize(brk);
        // Set back before Changed, because the old offsets may lie beyond the new text. The undo
        // text is dropped too, so an undo cannot bring back what the program replaced.
        s->anchor = s->caret = 0;
        s->scrollX = 0;
        s->firstLine = 0;
        s->modified = false;
        s->canUndo = false;
        s->undoText.clear();
        Changed(hwnd, *s);
        return TRUE;
    }
    case WM_GETTEXT:
        return GetText(*s, wParam, lParam);
    case WM_GETTEXTLENGTH:
        // In bytes and without the terminator, so a caller of WM_GETTEXT needs a buffer one
        // larger.
        return static_cast<LRESULT>(s->text.size());
    case WM_SETFOCUS:
        // Must be set before UpdateCaret, which does nothing for an edit without the focus.
        s->focused = true;
        CreateCaret(hwnd, nullptr, 1, FontHeight(s->font));
        UpdateCaret(hwnd, *s);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        s->tracking = false;
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_CHAR:
        OnChar(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        // Taking the focus runs WM_SETFOCUS, which makes the caret that Moved positions below.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        size_t at = PositionFromX(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        s->goalX = -1;
        s->caret = at;
        if (!(wParam & MK_SHIFT))
            s->anchor = at;
        s->tracking = true;
        // With the capture, moves outside the edit still arrive, and dragging past an edge scrolls
        // through Moved.
        SetCapture(hwnd);
        Moved(hwnd, *s);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking) {
            s->caret = PositionFromX(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            Moved(hwnd, *s);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        size_t at = PositionFromX(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Grows from the clicked place both ways over word characters: in "one two" a double click
        // at 5 selects 4 to 7. Between two separators nothing is selected.
        size_t from = at;
        while (from > 0 && IsWordChar(s->text[from - 1]))
            --from;
        size_t to = at;
        while (to < s->text.size() && IsWordChar(s->text[to]))
            ++to;
        s->anchor = from;
        s->caret = to;
        Moved(hwnd, *s);
        return 0;
    }
    case EM_GETSEL: {
        auto start = static_cast<DWORD>(SelStart(*s));
        auto end = static_cast<DWORD>(SelEnd(*s));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The return value has 16 bits for each end; beyond 0xFFFF the caller has to use the two
        // pointers, which get the full offsets.
        return (start > 0xFFFF || end > 0xFFFF) ? -1 : MAKELRESULT(start, end);
    }
    case EM_SETSEL:
        SetSelection(hwnd, *s, wParam, lParam);
        return 0;
    case EM_REPLACESEL: {
        auto* text = reinterpret_cast<const char*>(lParam);
        // Passed as not typed, so a program can change a read-only edit. The length limit still
        // applies.
        ReplaceSelection(hwnd, *s, text ? text : "", false, wParam != 0);
        return 0;
    }
    case EM_LIMITTEXT:
        s->limit = wParam == 0 ? kLargestLimit
                               : static_cast<UINT>(std::min<WPARAM>(wParam, kLargestLimit));
        return 0;
    case EM_GETLIMITTEXT:
        return s->limit;
    case EM_GETMODIFY:
        return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case EM_CANUNDO:
        return s->canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        if (!s->canUndo)
            return FALSE;
        Undo(hwnd, *s);
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        s->canUndo = false;
        s->undoText.clear();
        return 0;
    case EM_SETREADONLY: {
        LONG style = EditStyleOf(hwnd);
        // The style bit is the only record of being read-only; the editing code reads it afresh
        // each time, so no field has to follow.
        SetWindowLong(hwnd, GWL_STYLE,
            wParam ? (style | static_cast<LONG>(ES_READONLY))
                   : (style & ~static_cast<LONG>(ES_READONLY)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        // The mask keeps the mark a single ASCII byte, which Shown can repeat and still give valid
        // UTF-8. Zero shows the text again, and the caret is placed anew because the widths
        // differ.
        s->passwordChar = static_cast<char>(wParam & 0x7F);
        LONG style = EditStyleOf(hwnd);
        SetWindowLong(hwnd, GWL_STYLE,
            s->passwordChar ? (style | static_cast<LONG>(ES_PASSWORD))
                            : (style & ~static_cast<LONG>(ES_PASSWORD)));
        ScrollToCaret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(s->passwordChar);
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(s->lines.size());
    case EM_LINEINDEX: {
        int line = static_cast<int>(wParam) == -1 ? LineOf(*s, s->caret) : static_cast<int>(wParam);
        if (line < 0 || line >= static_cast<int>(s->lines.size()))
            return -1;
        return static_cast<LRESULT>(s->lines[static_cast<size_t>(line)].first);
    }
    case EM_LINEFROMCHAR: {
        size_t at
            = static_cast<int>(wParam) == -1 ? s->caret : std::min<size_t>(wParam, s->text.size());
        return LineOf(*s, at);
    }
    case EM_LINELENGTH: {
        // wParam is a position in the text, not a line number, with -1 for the caret. The length
        // leaves out the break, but counts the space a wrapped line ends with.
        size_t at
            = static_cast<int>(wParam) == -1 ? s->caret : std::min<size_t>(wParam, s->text.size());
        auto [start, end] = s->lines[static_cast<size_t>(LineOf(*s, at))];
        return static_cast<LRESULT>(end - start);
    }
    case EM_GETFIRSTVISIBLELINE:
        return s->firstLine;
    case EM_LINESCROLL:
        if (!IsMultiLine(hwnd))
            return FALSE;
        // Moves the view and not the caret, so the caret may leave the view; the last line can be
        // scrolled up to the top.
        s->firstLine = std::clamp(s->firstLine + static_cast<int>(lParam), 0,
            std::max(0, static_cast<int>(s->lines.size()) - 1));
        UpdateCaret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_GETLINE: {
        auto* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam >= s->lines.size())
            return 0;
        // The caller puts the buffer's size in its first WORD, so it has to be read before the
        // text is copied over it.
        WORD room = *reinterpret_cast<WORD*>(out);
        auto [start, end] = s->lines[wParam];
        size_t n = std::min<size_t>(room, end - start);
        std::copy(s->text.begin() + static_cast<std::ptrdiff_t>(start),
            s->text.begin() + static_cast<std::ptrdiff_t>(start + n), out);
        return static_cast<LRESULT>(n); // not terminated, as on the platform
    }
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_SETTABSTOPS: {
        if (!IsMultiLine(hwnd) || (wParam && !lParam))
            return FALSE;
        const int* stops = reinterpret_cast<const int*>(lParam);
        s->tabStops.assign(stops, stops + wParam);
        // A count of 0 has left the list empty, which means the default interval. Otherwise
        // NextTabStop needs the stops in ascending order, whatever order the caller gave.
        std::sort(s->tabStops.begin(), s->tabStops.end());
        // Tabs count towards a line's width, so new stops can change where lines wrap.
        Relayout(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case WM_COPY:
        Copy(hwnd, *s);
        return 0;
    case WM_CUT:
        OnChar(hwnd, *s, 0x18);
        return 0;
    case WM_PASTE:
        if (!(EditStyleOf(hwnd) & ES_READONLY))
            Paste(hwnd, *s);
        return 0;
    case WM_CLEAR:
        // Tested here so that a read-only edit ignores the message silently; ReplaceSelection
        // would beep.
        if (!(EditStyleOf(hwnd) & ES_READONLY) && SelStart(*s) != SelEnd(*s))
            ReplaceSelection(hwnd, *s, {}, true);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user
