// tests/support/control_tips.h
//
// The tips a dialog's controls show while the pointer rests on them, as a test reads them
// from the dialog's tool-tip windows; and the picture buttons that would show none.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <string>
#include <vector>

namespace glimmora::test {

// The tip of control as one of the tool-tip windows of dialog names it (by the control's
// window, as AddControlTips does); "(no tip)" when none does.
inline std::string TipOf(HWND dialog, HWND control)
{
    struct Search {
        HWND dialog;
        HWND control;
        std::string text;
    } search { dialog, control, "(no tip)" };
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (glimmora::automation::WindowClassName(window) != TOOLTIPS_CLASS)
                return TRUE;
            char text[256] = {};
            TOOLINFO tool {};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND;
            tool.hwnd = s->dialog;
            tool.uId = reinterpret_cast<UINT_PTR>(s->control);
            tool.lpszText = text;
            if (!SendMessage(window, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&tool)))
                return TRUE;
            tool.lpszText = text;
            SendMessage(window, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&tool));
            s->text = text;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.text;
}

// The control ids of dialog's own buttons that show a picture (BS_ICON or BS_BITMAP) and no
// tip: a person cannot tell what they do.
inline std::vector<int> PictureButtonsWithoutTips(HWND dialog)
{
    std::vector<int> bare;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (glimmora::automation::WindowClassName(child) != "Button")
            continue;
        if (!(GetWindowLong(child, GWL_STYLE) & (BS_ICON | BS_BITMAP)))
            continue;
        if (TipOf(dialog, child) == "(no tip)")
            bare.push_back(GetDlgCtrlID(child));
    }
    return bare;
}

} // namespace glimmora::test
