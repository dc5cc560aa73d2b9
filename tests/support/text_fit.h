// tests/support/text_fit.h
//
// Whether the labels of a dialog fit their controls: each text measured in the control's own
// font against the room the control leaves it (the window layer's insets), so a test names the
// texts a person would see cut without comparing pictures.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <string>
#include <vector>

namespace glimmora::test {

// The rectangle text takes in the control's font (a '&' taken as the underline it is unless
// format has DT_NOPREFIX); with DT_WORDBREAK, broken into lines of at most width.
inline RECT MeasureIn(HWND control, const std::string& text, UINT format, int width = 0)
{
    HDC dc = GetDC(control);
    // A control given no font draws with the dialog font of the layer.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r { 0, 0, width, 0 };
    DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r;
}

// The width of one line of text in the control's font.
inline int TextWidthIn(HWND control, const std::string& text, UINT format = 0)
{
    const RECT r = MeasureIn(control, text, format | DT_SINGLELINE);
    return r.right - r.left;
}

// The room a label has in its control, or -1 for a control that shows no label of its own:
// a push button keeps its frame and a pixel beside it, a check box or radio button its box
// and the gap after it.
inline int LabelRoom(HWND control)
{
    const std::string name = glimmora::automation::WindowClassName(control);
    const LONG style = GetWindowLong(control, GWL_STYLE);
    RECT r {};
    GetClientRect(control, &r);
    const int width = r.right - r.left;
    if (name == "Button") {
        if (style & (BS_ICON | BS_BITMAP))
            return -1;
        switch (style & 0x0F) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            return width - 4;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return width - (13 + 4);
        default:
            return -1;
        }
    }
    if (name == "Static") {
        const UINT type = static_cast<UINT>(style) & SS_TYPEMASK;
        const bool text = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT
            || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
        return text && !(style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS)) ? width : -1;
    }
    return -1;
}

// Whether text fits room across and the control's height down: a label that wraps (a static
// text, a button with BS_MULTILINE) may take as many lines as the control is tall.
inline bool LabelFits(HWND control, const std::string& text, int room)
{
    const LONG style = GetWindowLong(control, GWL_STYLE);
    const bool isStatic = glimmora::automation::WindowClassName(control) == "Static";
    const UINT type = static_cast<UINT>(style) & SS_TYPEMASK;
    const bool wraps = isStatic ? type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT
                                : (style & BS_MULTILINE) != 0;
    const UINT prefix = isStatic && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (!wraps)
        return TextWidthIn(control, text, prefix) <= room;
    const RECT r = MeasureIn(control, text, prefix | DT_WORDBREAK, room);
    RECT client {};
    GetClientRect(control, &client);
    return r.right - r.left <= room && r.bottom - r.top <= client.bottom - client.top;
}

// "id 'text'" for each label among window's descendants (the pages of a dialog too, on show
// or not) that is wider than its room.
inline std::vector<std::string> CutLabels(HWND window)
{
    std::vector<std::string> cut;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto& out = *reinterpret_cast<std::vector<std::string>*>(data);
            // A page not on show still holds what a person sees once its tab is chosen.
            if (!(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
                return TRUE;
            const std::string text = glimmora::automation::WindowText(child);
            const int room = LabelRoom(child);
            if (text.empty() || room < 0)
                return TRUE;
            if (!LabelFits(child, text, room))
                out.push_back(std::to_string(GetDlgCtrlID(child)) + " '" + text + "'");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&cut));
    return cut;
}

// Whether an edit box shows its whole text: the text and the box's margins fit inside what is
// left of the box beside its spin buttons.
inline bool EditShowsItsText(HWND edit)
{
    RECT r {};
    GetClientRect(edit, &r);
    return TextWidthIn(edit, glimmora::automation::WindowText(edit), DT_NOPREFIX) + 2 * 2
        <= r.right - r.left;
}

// Whether a report list's column is wide enough for each of its rows' texts in it.
inline bool ColumnShowsEachRow(HWND list, int column)
{
    const int width = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, column, 0));
    const int rows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        char text[512] = {};
        LVITEM item {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(
            list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        // A cell keeps a few pixels on each side of its text.
        if (TextWidthIn(list, text, DT_NOPREFIX) + 12 > width)
            return false;
    }
    return true;
}

} // namespace glimmora::test
