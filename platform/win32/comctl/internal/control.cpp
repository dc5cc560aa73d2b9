// platform/win32/comctl/internal/control.cpp
//
// The shared scaffolding of the controls: notifications, fonts, class registration and the
// flat style's drawing helpers.
#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace glimmora::comctl {

// Answers the messages and does the drawing that the controls have in common. Route offers a
// message to HandleFont when KeepsFont allows it and passes the rest to OnMessage, from which a
// control can fall back on DefaultMessage and so reach OnPaint and PaintInto. These methods share
// the font handle and its cached height, which WM_SETFONT resets. The drawing helpers keep nothing
// between calls but the font heights measured on each thread. Painting, hit testing and dragging a
// scroll bar all take their geometry from Track and ThumbSpan, so they agree on where its parts
// lie.
HFONT Control::font() const
{
    return m_font ? m_font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int Control::fontHeight() const
{
    const HFONT current = font();
    // A height of 0 forces a new measurement even when the handle is unchanged, which HandleFont
    // relies on when WM_SETFONT brings the same handle again.
    if (m_fontHeight == 0 || current != m_measuredFont) {
        m_measuredFont = current;
        m_fontHeight = FontHeight(current);
    }
    return m_fontHeight;
}

// The send is synchronous, so the parent may change the structure around hdr, or destroy this
// control, before it returns. Without a parent the answer is 0, the same as from a parent that
// ignores the notification.
LRESULT Control::Notify(NMHDR& hdr, UINT code) const
{
    hdr.hwndFrom = m_hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
    hdr.code = code;
    HWND parent = GetParent(m_hwnd);
    if (!parent)
        return 0;
    return SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// The parent may also set text colours in dc while it answers. The brush stays the property of the
// parent or the system, so the caller must not delete it.
HBRUSH Control::ParentBrush(HDC dc, UINT ctlColorMessage) const
{
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(m_hwnd))
        brush = reinterpret_cast<HBRUSH>(SendMessage(parent, ctlColorMessage,
            reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// Code and position share wParam, which leaves 16 bits for each.
void Control::ScrollNotify(bool vertical, int code, int pos) const
{
    HWND parent = GetParent(m_hwnd);
    if (parent)
        SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL,
            MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
            reinterpret_cast<LPARAM>(m_hwnd));
}

LRESULT Control::Route(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (KeepsFont() && HandleFont(msg, wParam, lParam, &result)) {
        // HandleFont has stored the new font by now, so a layout done in OnFontChanged already
        // measures with it.
        if (msg == WM_SETFONT)
            OnFontChanged(wParam, lParam);
        return result;
    }
    return OnMessage(msg, wParam, lParam);
}

void Control::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    PaintInto(dc);
    EndPaint(m_hwnd, &ps);
}

bool Control::HandleFont(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_SETFONT) {
        m_font = reinterpret_cast<HFONT>(wParam);
        m_fontHeight = 0; // the handle may now name another font
        if (LOWORD(lParam))
            InvalidateRect(m_hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        *result = reinterpret_cast<LRESULT>(m_font);
        return true;
    }
    return false;
}

LRESULT Control::DefaultMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased, so a control that ends up here has to cover
        // every invalid pixel in its own painting.
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return DefWindowProc(m_hwnd, msg, wParam, lParam);
    }
}

bool RegisterControlClass(const char* name, WNDPROC proc, int background)
{
    WNDCLASS wc {};
    // Registering again is harmless: a class that is already known counts as success, and so does
    // losing a race to register it, which the last line accepts.
    if (GetClassInfo(nullptr, name, &wc))
        return true;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // The system zeroes the extra bytes, and ControlProc takes a zero there to mean that the
    // window has no state object yet.
    wc.cbWndExtra = sizeof(LONG_PTR);
    // A class brush may be a system colour index plus one, which keeps colour 0 distinct from no
    // brush. A negative background, such as -1, leaves the class without one.
    wc.hbrBackground = background < 0
        ? nullptr
        : reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(background + 1));
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// --- Drawing ---------------------------------------------------------------------------------

void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    // An empty or inverted rectangle draws nothing, so HLine and VLine can be given spans whose
    // end does not pass their start.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FillSys(HDC dc, const RECT& r, int sysColour)
{
    if (r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, GetSysColorBrush(sysColour));
}

void FrameSys(HDC dc, const RECT& r, int sysColour)
{
    if (r.right > r.left && r.bottom > r.top)
        FrameRect(dc, &r, GetSysColorBrush(sysColour));
}

void HLine(HDC dc, int x0, int x1, int y, COLORREF colour)
{
    FillSolid(dc, RECT { x0, y, x1, y + 1 }, colour);
}

void VLine(HDC dc, int x, int y0, int y1, COLORREF colour)
{
    FillSolid(dc, RECT { x, y0, x + 1, y1 }, colour);
}

// Measures with whatever font is selected in dc. A negative length means that text ends at its
// NUL; null text, or a failed measurement, gives 0.
int TextWidth(HDC dc, const char* text, int length)
{
    if (!text)
        return 0;
    if (length < 0)
        length = static_cast<int>(strlen(text));
    SIZE size {};
    GetTextExtentPoint32(dc, text, length, &size);
    return size.cx;
}

int FontHeight(HFONT font)
{
    // A dialog's many controls share a few fonts: a font's metrics are measured once per
    // thread and kept by what the font describes (a handle may be reused).
    LOGFONT lf {};
    if (font && GetObject(font, sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
        const size_t face = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
        // Bytes after the face name's NUL can hold leftovers. They are zeroed because the key is
        // the raw structure, and two equal fonts would otherwise get different keys.
        std::memset(lf.lfFaceName + face, 0, sizeof lf.lfFaceName - face);
        thread_local std::map<std::string, int> measured;
        const std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
        if (auto it = measured.find(key); it != measured.end())
            return it->second;
        return measured[key] = MeasureFontHeight(font);
    }
    // A font that can't be described has no key, so it is measured on each call.
    return MeasureFontHeight(font);
}

int MeasureFontHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    // The font must be out of the device context before that is deleted; the caller still owns the
    // font.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

// Uses the font already selected in dc and leaves the text colour and background mode changed.
// Prefix handling is off, so an ampersand in the text shows as itself.
void DrawCellText(HDC dc, const RECT& cell, const char* text, Align align, COLORREF colour)
{
    if (!text || !*text || cell.right <= cell.left || cell.bottom <= cell.top)
        return;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (align == Align::Center)
        format |= DT_CENTER;
    else if (align == Align::Right)
        format |= DT_RIGHT;
    RECT r = cell;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawText(dc, text, -1, &r, format);
}

// Builds the triangle from one-pixel lines that widen by two at each step, starting at the tip. In
// a 16 x 16 rectangle size is 4, so an up arrow has rows 1, 3, 5 and 7 pixels wide.
void DrawArrow(HDC dc, const RECT& r, Arrow dir, COLORREF colour)
{
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    for (int i = 0; i < size; ++i) {
        switch (dir) {
        case Arrow::Up:
            HLine(dc, cx - i, cx + i + 1, cy - size / 2 + i, colour);
            break;
        case Arrow::Down:
            HLine(dc, cx - i, cx + i + 1, cy + size / 2 - i, colour);
            break;
        case Arrow::Left:
            VLine(dc, cx - size / 2 + i, cy - i, cy + i + 1, colour);
            break;
        case Arrow::Right:
            VLine(dc, cx + size / 2 - i, cy - i, cy + i + 1, colour);
            break;
        }
    }
}

void DrawCheckBox(HDC dc, const RECT& r, bool checked)
{
    constexpr int kSize = 13;
    int x = r.left + (r.right - r.left - kSize) / 2;
    int y = r.top + (r.bottom - r.top - kSize) / 2;
    RECT box { x, y, x + kSize, y + kSize };
    FillSys(dc, box, COLOR_WINDOW);
    FrameSys(dc, box, COLOR_BTNSHADOW);
    if (checked) {
        COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        // The tick is made of strokes three pixels high: three columns step down to the right,
        // then five step up from where they end.
        for (int k = 0; k < 3; ++k)
            VLine(dc, x + 3 + k, y + 5 + k, y + 8 + k, ink);
        for (int k = 0; k < 5; ++k)
            VLine(dc, x + 6 + k, y + 6 - k, y + 9 - k, ink);
    }
}

// The cut is by bytes: "Label" with cchMax 4 becomes "Lab" and returns 3. A null buffer or a
// cchMax of 0 or less writes nothing, not even the NUL.
int CopyText(const std::string& text, LPSTR out, int cchMax)
{
    if (!out || cchMax <= 0)
        return 0;
    int n = std::min(static_cast<int>(text.size()), cchMax - 1);
    memcpy(out, text.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

// --- Scroll bars -----------------------------------------------------------------------------

namespace {

int Length(const ScrollBar& b)
{
    return b.vertical ? b.rect.bottom - b.rect.top : b.rect.right - b.rect.left;
}
int Breadth(const ScrollBar& b)
{
    return b.vertical ? b.rect.right - b.rect.left : b.rect.bottom - b.rect.top;
}

// The track between the two arrow buttons, as a start offset and a length along the bar.
void Track(const ScrollBar& b, int* start, int* length)
{
    // Arrow buttons are square until the bar is too short for two of them, then each takes half. A
    // bar 16 broad and 132 long has a track of 100 starting at 16; one only 20 long has two
    // buttons of 10 and no track.
    int arrow = std::min(Breadth(b), Length(b) / 2);
    *start = arrow;
    *length = std::max(0, Length(b) - 2 * arrow);
}

// Finds the thumb's offset and length along the bar. With a track of 100 starting at 16, range
// 200, page 50 and pos 75, the thumb is 25 long, its travel is 75 and maxPos is 150, so it starts
// at 16 + 37 = 53. When everything fits, it fills the track.
void ThumbSpan(const ScrollBar& b, int* from, int* size)
{
    int start, length;
    Track(b, &start, &length);
    if (b.range <= 0 || b.page >= b.range) {
        *from = start;
        *size = length;
        return;
    }
    // The thumb stays at least 12 pixels long, or as long as a shorter track, however large the
    // range. The product is taken in 64 bits because length times page can exceed an int.
    int thumb = std::max(
        std::min(length, 12), static_cast<int>(static_cast<long long>(length) * b.page / b.range));
    int travel = length - thumb;
    int maxPos = b.maxPos();
    int offset = maxPos > 0 ? static_cast<int>(static_cast<long long>(travel) * b.pos / maxPos) : 0;
    *from = start + offset;
    *size = thumb;
}

RECT Along(const ScrollBar& b, int from, int size)
{
    if (b.vertical)
        return RECT { b.rect.left, b.rect.top + from, b.rect.right, b.rect.top + from + size };
    return RECT { b.rect.left + from, b.rect.top, b.rect.left + from + size, b.rect.bottom };
}

} // namespace

RECT ScrollBar::ThumbRect() const
{
    int from, size;
    ThumbSpan(*this, &from, &size);
    return Along(*this, from, size);
}

// Tests from the start of the bar to its end, so each check can assume that the point lies past
// the earlier parts. Off the bar the answer is -1, since 0 is SB_LINEUP. Horizontal bars use the
// same codes, with left as up.
int ScrollBar::HitTest(POINT pt) const
{
    if (!shown() || !PtInRect(&rect, pt))
        return -1;
    int at = vertical ? pt.y - rect.top : pt.x - rect.left;
    int start, length;
    Track(*this, &start, &length);
    if (at < start)
        return SB_LINEUP;
    if (at >= start + length)
        return SB_LINEDOWN;
    int from, size;
    ThumbSpan(*this, &from, &size);
    if (at < from)
        return SB_PAGEUP;
    if (at >= from + size)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The result can lie outside 0 to end: a page up of 10 from position 2 gives -8.
std::optional<int> ScrolledPos(int code, int pos, int line, int page, int thumbPos, int end)
{
    switch (code) {
    case SB_LINEUP:
        return pos - line;
    case SB_LINEDOWN:
        return pos + line;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return thumbPos;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return end;
    default:
        // SB_ENDSCROLL ends here; the empty result keeps "no move" apart from a move to 0.
        return std::nullopt;
    }
}

// Scales pixels by maxPos over the thumb's travel: with a travel of 75 and a maxPos of 150,
// dragging 30 pixels from position 75 gives 135. Both from and delta refer to the start of the
// drag, so rounding does not build up over many mouse moves.
int ScrollBar::PosForDrag(int from, int delta) const
{
    int start, length, thumbFrom, thumb;
    Track(*this, &start, &length);
    ThumbSpan(*this, &thumbFrom, &thumb);
    int travel = length - thumb;
    // A thumb that fills the track cannot move, and its zero travel must not reach the division
    // below.
    if (travel <= 0)
        return from;
    int moved = static_cast<int>(static_cast<long long>(delta) * maxPos() / travel);
    return std::clamp(from + moved, 0, maxPos());
}

void ScrollBar::Paint(HDC dc) const
{
    if (!shown())
        return;
    FillSys(dc, rect, COLOR_BTNFACE);
    int start, length;
    Track(*this, &start, &length);
    RECT first = Along(*this, 0, start);
    RECT last = Along(*this, start + length, Length(*this) - start - length);
    COLORREF arrow = GetSysColor(range > page ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    DrawArrow(dc, first, vertical ? Arrow::Up : Arrow::Left, arrow);
    DrawArrow(dc, last, vertical ? Arrow::Down : Arrow::Right, arrow);
    if (range > page) {
        // Only the painted thumb is inset; HitTest still accepts the full breadth of the bar. When
        // everything fits, no thumb is drawn and the arrows are grey.
        RECT thumb = ThumbRect();
        if (vertical)
            InflateRect(&thumb, -3, -1);
        else
            InflateRect(&thumb, -1, -3);
        FillSys(dc, thumb, COLOR_SCROLLBAR);
    }
}

} // namespace glimmora::comctl
