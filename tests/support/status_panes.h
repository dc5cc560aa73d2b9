// tests/support/status_panes.h
//
// What a frame's status bar shows, pane by pane, as a test reads it from the bar's window.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::test {

// The texts of the panes of the frame's status bar, left to right; empty without a bar.
inline std::vector<std::string> StatusPaneTexts(HWND frame)
{
    HWND bar = nullptr;
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
            char name[64] = {};
            GetClassName(child, name, sizeof name);
            if (std::string(name) != STATUSCLASSNAME)
                return TRUE;
            *reinterpret_cast<HWND*>(data) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&bar));
    std::vector<std::string> texts;
    const int parts = bar ? static_cast<int>(SendMessage(bar, SB_GETPARTS, 0, 0)) : 0;
    for (int i = 0; i < parts; ++i) {
        char text[256] = {};
        SendMessage(bar, SB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

// Whether one pane of the frame's status bar shows exactly text.
inline bool StatusBarShows(HWND frame, const std::string& text)
{
    const auto texts = StatusPaneTexts(frame);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace glimmora::test
