// platform/win32/comctl/status_bar.cpp
//
// The status bar. Its height follows its font (plus a border above and below, or the
// minimum height set); its width is always its parent's. Parts keep their texts when the
// part count changes; simple mode has its own text and leaves the parts' untouched.
#include "platform/win32/comctl/status_bar.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Draws a strip of text cells, or one text across, along an edge of its parent. Messages arrive in
// OnMessage, which updates the stored parts, texts, mode or colour and invalidates where the
// picture changes; OnPaint later redraws from that state alone. PartRect turns the stored right
// edges into rectangles for painting, for invalidation and for SB_GETRECT, so the three agree.
// Place sets the bar's own position and size from the parent's client area on creation, on WM_SIZE
// and on a font change.
constexpr int kMaxParts = 256;
constexpr int kBorderX = 0; // left of the first part
constexpr int kBorderY = 2; // above and below the text

class StatusBar final : public Control {
public:
    using Control::Control;

    // The height is derived from the font, so a new font means placing the bar again, not just
    // repainting it.
    void OnFontChanged(WPARAM, LPARAM) override { Place(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            Place();
            return 0;
        case WM_SIZE:
            Place();
            return 0;
        // The window text is part 0's text, so WM_SETTEXT and SB_SETTEXT for part 0 write the same
        // string. Part 0 can be indexed without a check because SetParts refuses a count below 1.
        case WM_SETTEXT:
            m_parts[0].text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            InvalidatePart(0);
            return TRUE;
        case WM_GETTEXT:
            return CopyText(
                m_parts[0].text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_parts[0].text.size());
        // The low byte of wParam is the part and the next byte its flags: 0x0102 means part 2 with
        // SBT_NOBORDERS.
        case SB_SETTEXT:
            return SetText(
                static_cast<int>(wParam & 0xFF), static_cast<UINT>(wParam & 0xFF00), lParam);
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH: {
            const Part* part = PartAt(static_cast<int>(wParam & 0xFF));
            if (!part)
                return 0;
            if (part->flags & SBT_OWNERDRAW)
                return msg == SB_GETTEXT ? part->data : 0; // the parent's value, not text
            // The caller's buffer was sized from SB_GETTEXTLENGTH, as the message has it.
            if (msg == SB_GETTEXT && lParam)
                strcpy(reinterpret_cast<char*>(lParam), part->text.c_str());
            // Length in the low word, flags in the high word: a text of 5 characters with
            // SBT_NOBORDERS gives 0x01000005.
            return MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->flags));
        }
        case SB_SETPARTS:
            return SetParts(static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
        case SB_GETPARTS: {
            auto* out = reinterpret_cast<int*>(lParam);
            // Copies at most wParam edges but returns the full count, so a caller can pass a null
            // lParam to learn how much room it needs.
            for (size_t i = 0; out && i < m_parts.size() && i < wParam; ++i)
                out[i] = m_parts[i].right;
            return static_cast<LRESULT>(m_parts.size());
        }
        case SB_GETBORDERS:
            if (auto* b = reinterpret_cast<int*>(lParam)) {
                b[0] = kBorderX;
                b[1] = kBorderY;
                b[2] = kStatusBarGap;
                return TRUE;
            }
            return FALSE;
        // Only stores the value. The bar takes on the new height the next time Place runs, on
        // WM_SIZE or a font change.
        case SB_SETMINHEIGHT:
            m_minHeight = static_cast<int>(wParam);
            return 0;
        case SB_SIMPLE:
            m_simple = wParam != 0;
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        case SB_ISSIMPLE:
            return m_simple ? TRUE : FALSE;
        case SB_GETRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            int part = static_cast<int>(wParam);
            if (!r || part < 0 || part >= static_cast<int>(m_parts.size()))
                return FALSE;
            *r = PartRect(part);
            return TRUE;
        }
        case SB_SETBKCOLOR: {
            COLORREF old = m_back;
            m_back = static_cast<COLORREF>(lParam);
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return old;
        }
        case WM_NCHITTEST: {
            // The message carries screen coordinates, while GripRect is in client coordinates.
            // Without SBARS_SIZEGRIP the grip is an empty rectangle, which contains no point, so
            // the answer is HTCLIENT.
            POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            ScreenToClient(m_hwnd, &pt);
            RECT grip = GripRect();
            if (PtInRect(&grip, pt))
                return HTBOTTOMRIGHT;
            return HTCLIENT;
        }
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    struct Part {
        int right = -1; // right edge in client coordinates; -1: to the end of the bar
        std::string text;
        UINT flags = 0; // SBT_*
        LPARAM data = 0; // SBT_OWNERDRAW: the parent's value, handed back in WM_DRAWITEM
    };

    // SB_SIMPLEID is tested before the range, so 255 selects the simple mode text whatever the
    // number of parts. Returns null for an index with no part.
    const Part* PartAt(int index) const
    {
        if (index == SB_SIMPLEID)
            return &m_simpleText;
        return index >= 0 && index < static_cast<int>(m_parts.size())
            ? &m_parts[static_cast<size_t>(index)]
            : nullptr;
    }

    // The value is a string pointer or, with SBT_OWNERDRAW, an opaque number that must not be read
    // as a string. Text and data are therefore exclusive: setting one clears the other. The flags
    // are replaced as a whole, so a part stops being owner-drawn when it is next set without that
    // flag. The index comes from a single byte and cannot be negative.
    BOOL SetText(int index, UINT flags, LPARAM value)
    {
        auto* text = reinterpret_cast<const char*>(value);
        Part* part = index == SB_SIMPLEID              ? &m_simpleText
            : index < static_cast<int>(m_parts.size()) ? &m_parts[static_cast<size_t>(index)]
                                                       : nullptr;
        if (!part)
            return FALSE;
        part->text = text && !(flags & SBT_OWNERDRAW) ? text : "";
        part->data = (flags & SBT_OWNERDRAW) ? value : 0;
        part->flags = flags;
        if (index == SB_SIMPLEID)
            InvalidateRect(m_hwnd, nullptr, FALSE);
        else
            InvalidatePart(index);
        return TRUE;
    }

    BOOL SetParts(int count, const int* rights)
    {
        if (count < 1 || count > kMaxParts || !rights)
            return FALSE;
        // Shrinking drops the last parts with their texts; growing adds empty ones. The parts that
        // remain keep text, flags and data, and only their right edges are overwritten below.
        m_parts.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_parts[static_cast<size_t>(i)].right = rights[i];
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    }

    // With a font 16 high this is 16 + 2 * 2 + 4 = 24, unless the minimum height is larger.
    int Height() const { return std::max(m_minHeight, fontHeight() + 2 * kBorderY + 4); }

    // Takes the bar's place along the parent's bottom (or top) edge.
    void Place()
    {
        if (m_placing || (style() & CCS_NOPARENTALIGN) || (style() & CCS_NORESIZE))
            return;
        HWND parent = GetParent(m_hwnd);
        RECT pr;
        if (!parent || !GetClientRect(parent, &pr))
            return;
        m_placing = true; // moving sends WM_SIZE back here
        int h = Height();
        // CCS_TOP and CCS_BOTTOM share a bit, so the style is masked with CCS_BOTTOM and compared
        // as a whole. Testing the CCS_TOP bit alone would also match a bottom bar.
        bool top = (style() & CCS_BOTTOM) == CCS_TOP;
        MoveWindow(m_hwnd, 0, top ? 0 : pr.bottom - h, pr.right, h, TRUE);
        m_placing = false;
    }

    // The grip is a square as wide as the bar is high, at the right end. PartRect leaves out the
    // same width, so the two must change together.
    RECT GripRect() const
    {
        if (!(style() & SBARS_SIZEGRIP))
            return RECT {};
        RECT c;
        GetClientRect(m_hwnd, &c);
        int size = c.bottom - c.top;
        return RECT { c.right - size, c.top, c.right, c.bottom };
    }

    // Takes a valid index. Example: in a bar 400 wide and 24 high with a grip, end is 376, and the
    // edges 100, 200, -1 give the parts 0..100, 102..200 and 202..376.
    RECT PartRect(int index) const
    {
        RECT c;
        GetClientRect(m_hwnd, &c);
        int end = c.right - (style() & SBARS_SIZEGRIP ? (c.bottom - c.top) : 0);
        int left = kBorderX;
        for (int i = 0; i < index; ++i) {
            int r = m_parts[static_cast<size_t>(i)].right;
            // Overwritten on each pass, so what counts is the edge of the part just before. Edges
            // beyond the end are cut off there, which keeps text off the grip.
            left = (r < 0 ? end : std::min(r, end)) + kStatusBarGap;
        }
        int r = m_parts[static_cast<size_t>(index)].right;
        int right = r < 0 ? end : std::min(r, end);
        // When edges do not ascend, left could pass right; taking the smaller makes the rectangle
        // empty instead of inverted.
        return RECT { std::min(left, right), c.top + 1, right, c.bottom };
    }

    void InvalidatePart(int index)
    {
        if (index >= 0 && index < static_cast<int>(m_parts.size())) {
            RECT r = PartRect(index);
            InvalidateRect(m_hwnd, &r, FALSE);
        }
    }

    void PaintText(HDC dc, RECT r, const Part& part, int index)
    {
        // The parent draws into the same dc before SendMessage returns, so the dc and the
        // DRAWITEMSTRUCT on the stack stay valid for as long as it needs them.
        if (part.flags & SBT_OWNERDRAW) {
            DRAWITEMSTRUCT di {};
            di.CtlID = static_cast<UINT>(GetDlgCtrlID(m_hwnd));
            di.itemID = static_cast<UINT>(index);
            di.itemAction = ODA_DRAWENTIRE;
            di.hwndItem = m_hwnd;
            di.hDC = dc;
            di.rcItem = r;
            di.itemData = static_cast<ULONG_PTR>(part.data);
            if (HWND parent = GetParent(m_hwnd))
                SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            return;
        }
        r.left += kStatusBarPadding;
        r.right -= kStatusBarPadding;
        // Tabs align: text after the first tab is centred, after the second right-aligned.
        std::string pieces[3];
        // "Ready\t12:30" puts "Ready" in piece 0 and "12:30" in piece 1, leaving piece 2 empty.
        // The limit of 2 keeps the index inside the array; further tabs stay in the last piece as
        // characters. With SBT_NOTABPARSING the whole text stays in piece 0.
        int which = 0;
        for (char ch : part.text) {
            if (ch == '\t' && which < 2 && !(part.flags & SBT_NOTABPARSING))
                ++which;
            else
                pieces[which] += ch;
        }
        COLORREF colour = GetSysColor(COLOR_BTNTEXT);
        DrawCellText(dc, r, pieces[0].c_str(), Align::Left, colour);
        DrawCellText(dc, r, pieces[1].c_str(), Align::Center, colour);
        DrawCellText(dc, r, pieces[2].c_str(), Align::Right, colour);
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT c;
        GetClientRect(m_hwnd, &c);
        // The whole client area is filled first, which is why the invalidations elsewhere pass
        // FALSE for erasing.
        if (m_back == CLR_DEFAULT)
            FillSys(dc, c, COLOR_BTNFACE);
        else
            FillSolid(dc, c, m_back);
        // This line takes the top pixel row; parts and the simple text start one pixel lower so
        // they do not cover it.
        HLine(dc, c.left, c.right, c.top, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldFont = SelectObject(dc, font());
        if (m_simple) {
            PaintText(dc, RECT { c.left, c.top + 1, c.right, c.bottom }, m_simpleText, SB_SIMPLEID);
        } else {
            for (size_t i = 0; i < m_parts.size(); ++i) {
                RECT r = PartRect(static_cast<int>(i));
                PaintText(dc, r, m_parts[i], static_cast<int>(i));
                bool last = i + 1 == m_parts.size();
                // The separator stands in the gap just right of the part. It is governed by the
                // flags of the part on its left, and the last part has none.
                if (!last && !(m_parts[i].flags & SBT_NOBORDERS))
                    VLine(dc, r.right, r.top + 3, r.bottom - 3, GetSysColor(COLOR_BTNSHADOW));
            }
        }
        RECT grip = GripRect();
        if (grip.right > grip.left) {
            // Three rows of dots in a triangle, the usual sign of a corner that resizes.
            COLORREF dot = GetSysColor(COLOR_BTNSHADOW);
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col <= row; ++col) {
                    // Columns count leftwards from the right edge and row 2 is the lowest, so the
                    // rows hold one, two and three dots from top to bottom, flush with the corner.
                    int x = grip.right - 4 - 4 * col;
                    int y = grip.bottom - 4 - 4 * (2 - row);
                    FillSolid(dc, RECT { x - 2, y - 2, x, y }, dot);
                }
        }
        SelectObject(dc, oldFont);
        EndPaint(m_hwnd, &ps);
    }

    std::vector<Part> m_parts { Part {} }; // never empty
    // A Part like the others so that SetText, PartAt and PaintText can treat it the same way; its
    // right edge is not used, as the text spans the bar.
    Part m_simpleText; // shown in simple mode
    bool m_simple = false;
    int m_minHeight = 0;
    // CLR_DEFAULT stands for the system button face, looked up at each paint.
    COLORREF m_back = CLR_DEFAULT;
    bool m_placing = false; // inside Place(): the WM_SIZE it causes is ignored
};

} // namespace

bool RegisterStatusBarClass()
{
    return RegisterControlClass(STATUSCLASSNAME, ControlProc<StatusBar>, -1);
}

} // namespace glimmora::comctl
