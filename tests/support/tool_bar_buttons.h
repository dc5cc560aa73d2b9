// tests/support/tool_bar_buttons.h
//
// A frame's tool bar buttons as a test finds them: the bar that carries a command, and where
// the command's button lies, for a click of the test's own or of a person's mouse on a
// desktop (desktop_session.h).
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

namespace glimmora::test {

// The tool bar among frame's descendants that carries the command, or null.
inline HWND BarWithButton(HWND frame, UINT command)
{
    struct Search {
        UINT command;
        HWND found = nullptr;
    } search { command };
    EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (glimmora::automation::WindowClassName(hwnd) == TOOLBARCLASSNAME
                && SendMessage(hwnd, TB_COMMANDTOINDEX, s->command, 0) >= 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The centre of the command's button on frame's tool bar, in the bar's client coordinates;
// null (centre untouched) without such a button.
inline HWND ButtonCentre(HWND frame, UINT command, POINT* centre)
{
    HWND bar = BarWithButton(frame, command);
    if (!bar)
        return nullptr;
    const auto index = SendMessage(bar, TB_COMMANDTOINDEX, command, 0);
    RECT r {};
    SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    *centre = POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    return bar;
}

} // namespace glimmora::test
