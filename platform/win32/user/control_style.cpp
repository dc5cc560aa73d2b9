// platform/win32/user/control_style.cpp
//
// What every standard control shares: the registration of the system classes, parent
// notification, the WM_CTLCOLOR* exchange with its defaults, fonts and their base units,
// and the few drawing steps of the plain flat style. Colours come from GetSysColor only,
// so a later theme changes one table.
#include "platform/win32/user/internal/controls_internal.h"

#include <algorithm>
#include <mutex>

namespace glimmora::user {

// The system classes are registered once from a table that ties each name to its window procedure,
// and the rest are helpers those procedures share. Notices and colour requests both go to the
// window NotifyTarget picks, and an unanswered colour request falls back to DefaultControlColour.
// The drawing helpers take an HDC from the caller and delete the brushes they create, while font
// measuring uses a memory context of its own.
LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterSystemClasses()
{
    // Later calls, from whatever thread, return without registering again, and a concurrent one
    // waits until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Row {
            const char* name;
            WNDPROC proc;
            UINT style;
            int extra;
            int background; // COLOR_* + 1, 0 for none
        };
        // "ComboLBox" runs the same procedure as the list box but as a popup class, with
        // CS_SAVEBITS in place of CS_PARENTDC.
        const Row kClasses[] = {
            { "#32770", DefDlgProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, COLOR_3DFACE + 1 },
            { WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                sizeof(void*), 0 },
            { WC_STATIC, StaticProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0 },
            { WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0 },
            { WC_LISTBOX, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, sizeof(void*), 0 },
            { "ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, sizeof(void*), 0 },
            { WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                sizeof(void*), 0 },
            { WC_SCROLLBAR, ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                sizeof(void*), 0 },
        };
        for (const Row& row : kClasses) {
            WNDCLASS wc {};
            // CS_GLOBALCLASS lets a window be created from the class whatever module instance the
            // creator passes.
            wc.style = row.style | CS_GLOBALCLASS;
            wc.lpfnWndProc = row.proc;
            wc.cbWndExtra = row.extra;
            wc.lpszClassName = row.name;
            // A class may give a system colour plus one in place of a brush handle; 0 becomes a
            // null brush, so the control has to paint its own background.
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(row.background));
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            RegisterClass(&wc);
        }
    });
}

// A "glimmora.notify" property overrides the parent. The combo box sets it on its popup list.
HWND NotifyTarget(HWND control)
{
    if (HANDLE target = GetProp(control, "glimmora.notify"))
        return reinterpret_cast<HWND>(target);
    return GetParent(control);
}

// Sent, not posted: the parent's handler has run by the time this returns, so it may have changed
// or destroyed the control.
void NotifyParent(HWND control, int code)
{
    HWND target = NotifyTarget(control);
    if (!target)
        return;
    // The low word of wParam carries the control id, the high word the notice code.
    SendMessage(target, WM_COMMAND,
        MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code)),
        reinterpret_cast<LPARAM>(control));
}

// Sets the colours in hdc as well as returning the brush; the scroll bar case leaves the text
// colour alone. The brush belongs to the system, so callers must not delete it.
HBRUSH DefaultControlColour(UINT ctlColorMessage, HDC hdc)
{
    bool field = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
    if (ctlColorMessage == WM_CTLCOLORSCROLLBAR) {
        SetBkColor(hdc, GetSysColor(COLOR_3DLIGHT));
        return GetSysColorBrush(COLOR_SCROLLBAR);
    }
    SetTextColor(hdc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(field ? COLOR_WINDOW : COLOR_3DFACE));
    return GetSysColorBrush(field ? COLOR_WINDOW : COLOR_3DFACE);
}

HBRUSH ControlColour(HWND control, HDC hdc, UINT ctlColorMessage)
{
    HWND parent = NotifyTarget(control);
    HBRUSH brush = nullptr;
    if (parent) {
        brush = reinterpret_cast<HBRUSH>(SendMessage(parent, ctlColorMessage,
            reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
    }
    // A null answer, or no window to ask, means the defaults.
    if (!brush)
        brush = DefaultControlColour(ctlColorMessage, hdc);
    return brush;
}

HFONT ControlFont(HFONT given)
{
    return given ? given : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The units in which dialog templates are measured. A null font means SYSTEM_FONT here, not the
// GUI font that ControlFont would choose.
SIZE FontBaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old
        = SelectObject(dc, font ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    // The platform's rule: the average width of the 52 letters, rounded.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters {};
    GetTextExtentPoint32(dc, kLetters, 52, &letters);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 390
    // pixels for the 52 letters is 15, then 8 (7.5 rounded up), while 364 is 14, then 7.
    SIZE base { (letters.cx / 26 + 1) / 2, tm.tmHeight };
    // Keeps both units at 1 or more when the text could not be measured, so they can be divided
    // by.
    if (base.cx <= 0)
        base.cx = std::max<LONG>(1, tm.tmAveCharWidth);
    if (base.cy <= 0)
        base.cy = 1;
    return base;
}

int FontHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(font));
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, tm.tmHeight);
}

void FillSolid(HDC hdc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC hdc, const RECT& r, COLORREF colour, int thickness)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT f = r;
    // Each round draws one pixel further in, and the loop ends early once the rectangle has no
    // inside left.
    for (int i = 0; i < thickness && f.right > f.left && f.bottom > f.top; ++i) {
        FrameRect(hdc, &f, brush);
        InflateRect(&f, -1, -1);
    }
    DeleteObject(brush);
}

// Changes r: on return it is the area inside the one-pixel frame.
void FieldFrame(HDC hdc, RECT& r)
{
    FrameSolid(hdc, r, GetSysColor(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
}

void FocusFrame(HDC hdc, const RECT& r)
{
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    // Every second pixel, for a dotted line; right and bottom lie outside the rectangle, hence the
    // - 1.
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(hdc, x, r.top, colour);
        SetPixel(hdc, x, r.bottom - 1, colour);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(hdc, r.left, y, colour);
        SetPixel(hdc, r.right - 1, y, colour);
    }
}

// Builds a solid triangle from one-pixel strips around the middle of r. In a 17 by 19 button size
// is 17 / 4 = 4, and a down arrow has rows 7, 5, 3 and 1 pixels wide; the odd widths keep it
// symmetric about cx.
void Arrow(HDC hdc, const RECT& r, int direction, COLORREF colour)
{
    const int size
        = std::max(2, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)) / 4);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    for (int i = 0; i < size; ++i) {
        RECT line {};
        switch (direction) {
        case 0: // up: widest at the bottom
            line = RECT { cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1 };
            break;
        case 1: // down: widest at the top
            line = RECT { cx - (size - 1 - i), cy - size / 2 + i, cx + (size - 1 - i) + 1,
                cy - size / 2 + i + 1 };
            break;
        case 2: // left
            line = RECT { cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1 };
            break;
        default: // right
            line = RECT { cx - size / 2 + i, cy - (size - 1 - i), cx - size / 2 + i + 1,
                cy + (size - 1 - i) + 1 };
            break;
        }
        FillRect(hdc, &line, brush);
    }
    DeleteObject(brush);
}

std::string TextOf(HWND hwnd)
{
    int n = static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    if (n <= 0)
        return {};
    // Room for the terminating null, which the resize below removes.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    int got = static_cast<int>(SendMessage(
        hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data())));
    // The text may change between the two messages, so the count is held between 0 and the length
    // first reported.
    text.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    return text;
}

} // namespace glimmora::user
