// platform/win32/user/message_box_window.cpp
//
// The message box a person sees: a modal dialog built in memory with the box's icon, its
// text wrapped to a readable width and its row of buttons, the default one focused. Esc and
// the window's close answer Cancel where the box has a Cancel button, OK where OK is its only
// button, and nothing otherwise (a Yes/No question must be answered).
#include "platform/win32/user/internal/controls_internal.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace glimmora::user {

namespace {

struct ButtonText {
    int id;
    const char* text;
};

constexpr ButtonText kButtonTexts[] = {
    { IDOK, "OK" },
    { IDCANCEL, "Cancel" },
    { IDABORT, "&Abort" },
    { IDRETRY, "&Retry" },
    { IDIGNORE, "&Ignore" },
    { IDYES, "&Yes" },
    { IDNO, "&No" },
    { IDTRYAGAIN, "&Try Again" },
    { IDCONTINUE, "&Continue" },
};

const char* TextOfButton(int id)
{
    for (const auto& b : kButtonTexts)
        if (b.id == id)
            return b.text;
    return "?";
}

// Buttons of each MB_TYPEMASK value, left to right; 0 ends a row. Sets past the table show OK.
constexpr int kButtonSets[][3] = {
    /* MB_OK */ { IDOK, 0, 0 },
    /* MB_OKCANCEL */ { IDOK, IDCANCEL, 0 },
    /* MB_ABORTRETRYIGNORE */ { IDABORT, IDRETRY, IDIGNORE },
    /* MB_YESNOCANCEL */ { IDYES, IDNO, IDCANCEL },
    /* MB_YESNO */ { IDYES, IDNO, 0 },
    /* MB_RETRYCANCEL */ { IDRETRY, IDCANCEL, 0 },
    /* MB_CANCELTRYCONTINUE */ { IDCANCEL, IDTRYAGAIN, IDCONTINUE },
};

enum class Sign { None, Stop, Question, Warning, Information };

Sign SignOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return Sign::Stop;
    case MB_ICONQUESTION:
        return Sign::Question;
    case MB_ICONEXCLAMATION:
        return Sign::Warning;
    case MB_ICONASTERISK:
        return Sign::Information;
    default:
        return Sign::None;
    }
}

constexpr int kTextId = 0xFFFF;

struct BoxState {
    UINT type;
    std::vector<int> buttons;
    Sign sign;
    RECT signRect {};
};

bool HasButton(const BoxState& s, int id)
{
    return std::find(s.buttons.begin(), s.buttons.end(), id) != s.buttons.end();
}

// Places the text, the sign and the buttons, and sizes the box around them.
void LayOut(HWND dialog, BoxState& s)
{
    RECT units { 7, 7, 230, 14 }; // margin, gap, widest text, button height (dialog units)
    MapDialogRect(dialog, &units);
    RECT buttonUnits { 50, 0, 4, 0 }; // button width, -, space between buttons
    MapDialogRect(dialog, &buttonUnits);
    const int margin = units.left;
    const int buttonHeight = units.bottom;
    const int buttonWidth = buttonUnits.left;
    const int buttonGap = buttonUnits.right;
    const int signSize = s.sign == Sign::None ? 0 : GetSystemMetrics(SM_CXICON);

    HWND textWnd = GetDlgItem(dialog, kTextId);
    const std::string text = TextOf(textWnd);
    HDC dc = GetDC(dialog);
    HGDIOBJ oldFont
        = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    RECT textRect { 0, 0, units.right, 0 };
    DrawText(dc, text.empty() ? " " : text.c_str(), -1, &textRect,
        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);

    const int count = static_cast<int>(s.buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * buttonGap;
    const int textLeft = margin + (signSize ? signSize + margin : 0);
    const int topHeight = std::max<int>(signSize, textRect.bottom);
    const int clientWidth
        = std::max<int>(textLeft + textRect.right + margin, rowWidth + 2 * margin);
    const int clientHeight = margin + topHeight + margin + buttonHeight + margin;

    s.signRect = { margin, margin, margin + signSize, margin + signSize };
    // The text stands beside the sign's middle when it is shorter than the sign.
    const int textTop = margin + (topHeight - textRect.bottom) / 2;
    MoveWindow(textWnd, textLeft, textTop, textRect.right, textRect.bottom, FALSE);
    int x = (clientWidth - rowWidth) / 2;
    for (int id : s.buttons) {
        MoveWindow(GetDlgItem(dialog, id), x, clientHeight - margin - buttonHeight, buttonWidth,
            buttonHeight, FALSE);
        x += buttonWidth + buttonGap;
    }

    RECT frame { 0, 0, clientWidth, clientHeight };
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtr(dialog, GWL_STYLE)), FALSE,
        static_cast<DWORD>(GetWindowLongPtr(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred over the owner when it shows, else on the work area.
    RECT around {};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &around))
        SystemParametersInfo(SPI_GETWORKAREA, 0, &around, 0);
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int left = around.left + (around.right - around.left - width) / 2;
    int top = around.top + (around.bottom - around.top - height) / 2;
    left = std::max<int>(work.left, std::min<int>(left, work.right - width));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box's sign in the flat style: a red disc with a cross, a yellow triangle with '!', a
// blue disc with 'i' or '?'.
void PaintSign(HDC dc, const BoxState& s)
{
    if (s.sign == Sign::None)
        return;
    const RECT& r = s.signRect;
    COLORREF fill = RGB(0x2B, 0x6C, 0xC4);
    const char* mark = "i";
    if (s.sign == Sign::Stop) {
        fill = RGB(0xD3, 0x2F, 0x2F);
        mark = "\xC3\x97"; // multiplication sign
    } else if (s.sign == Sign::Warning) {
        fill = RGB(0xF2, 0xB8, 0x1C);
        mark = "!";
    } else if (s.sign == Sign::Question) {
        mark = "?";
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (s.sign == Sign::Warning) {
        const POINT corners[] = { { (r.left + r.right) / 2, r.top + 1 },
            { r.right - 1, r.bottom - 2 }, { r.left, r.bottom - 2 } };
        Polygon(dc, corners, 3);
    } else {
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);

    HFONT font = CreateFont(-(r.bottom - r.top) * 5 / 8, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
        DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s.sign == Sign::Warning ? RGB(0x20, 0x20, 0x20) : RGB(0xFF, 0xFF, 0xFF));
    RECT markRect = r;
    if (s.sign == Sign::Warning)
        markRect.top += (r.bottom - r.top) / 6;
    DrawText(dc, mark, -1, &markRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = reinterpret_cast<BoxState*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<BoxState*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        LayOut(dialog, *s);
        int preferred = DefaultMessageBoxButtonOf(s->type);
        if (!HasButton(*s, preferred))
            preferred = s->buttons.front();
        HWND focus = GetDlgItem(dialog, preferred);
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(preferred), 0);
        if (focus) {
            SetFocus(focus);
            return FALSE; // the focus is set
        }
        return TRUE;
    }
    case WM_PAINT: {
        if (!s)
            return FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        PaintSign(dc, *s);
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        int id = LOWORD(wParam);
        if (id == IDCANCEL && !HasButton(*s, IDCANCEL)) {
            // Esc or the window's close: only a box that can be dismissed is, unless nobody is
            // left to answer it (the program is being ended): then its default button, as a
            // box nobody sees is answered.
            if (s->buttons.size() == 1 && s->buttons[0] == IDOK)
                id = IDOK;
            else if (!PersonSeesWindows())
                id = HasButton(*s, DefaultMessageBoxButtonOf(s->type))
                    ? DefaultMessageBoxButtonOf(s->type)
                    : s->buttons.front();
            else
                return TRUE;
        }
        if (HasButton(*s, id))
            EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int DefaultMessageBoxButtonOf(UINT type)
{
    UINT set = type & MB_TYPEMASK;
    if (set >= std::size(kButtonSets))
        return 0;
    UINT index = (type & MB_DEFMASK) >> 8;
    if (index >= 3 || kButtonSets[set][index] == 0)
        index = 0;
    return kButtonSets[set][index];
}

int RunMessageBoxDialog(HWND owner, const char* text, const char* caption, UINT type)
{
    BoxState state;
    state.type = type;
    state.sign = SignOf(type);
    UINT set = type & MB_TYPEMASK;
    if (set >= std::size(kButtonSets))
        set = 0;
    for (int id : kButtonSets[set])
        if (id)
            state.buttons.push_back(id);
    const int preferred = state.buttons.front() == IDOK && state.buttons.size() == 1
        ? IDOK
        : DefaultMessageBoxButtonOf(type);

    // Sizes here are placeholders: the box lays itself out when it starts.
    std::vector<DLGITEMTEMPLATE> items;
    items.push_back({ "Static", text, static_cast<WORD>(kTextId),
        WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 10, 10 });
    for (int id : state.buttons)
        items.push_back({ "Button", TextOfButton(id), static_cast<WORD>(id),
            WS_VISIBLE | WS_TABSTOP | (id == preferred ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, 0, 0,
            50, 14 });
    DWORD exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    if (HasButton(state, IDCANCEL) || state.buttons == std::vector<int> { IDOK })
        style |= WS_SYSMENU;
    const DLGTEMPLATE tmpl { style, exStyle, caption, 8, "Sans", 0, 0, 100, 40, items.data(),
        static_cast<WORD>(items.size()) };
    const INT_PTR result
        = DialogBoxIndirectParam(nullptr, &tmpl, owner, BoxProc, reinterpret_cast<LPARAM>(&state));
    return result > 0 ? static_cast<int>(result) : 0;
}

} // namespace glimmora::user
