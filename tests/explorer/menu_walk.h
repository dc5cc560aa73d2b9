// tests/explorer/menu_walk.h
//
// Walks a window's menu bar as a person opening every menu would: each pop-up gets
// WM_INITMENUPOPUP from the window (so the window fills and updates it) before its items are
// read. Works for a window of another thread: the messages are sent.
#pragma once

#include "core/frame/base_frame.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace explorer_test {

struct MenuEntry {
    std::string path; // "File > Open &Image..."
    UINT id;
    bool enabled;
};

inline std::string MenuItemText(HMENU menu, int position)
{
    char text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

inline void WalkPopup(
    HWND window, HMENU popup, int index, const std::string& path, std::vector<MenuEntry>& out)
{
    ::SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        const std::string text = path + " > " + MenuItemText(popup, i);
        if (HMENU sub = ::GetSubMenu(popup, i)) {
            WalkPopup(window, sub, i, text, out);
            continue;
        }
        const UINT state = ::GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        out.push_back({ text, ::GetMenuItemID(popup, i), !(state & (MF_GRAYED | MF_DISABLED)) });
    }
}

// Every plain item of the window's bar, in menu order.
inline std::vector<MenuEntry> WalkMenuBar(HWND window)
{
    std::vector<MenuEntry> out;
    HMENU bar = ::GetMenu(window);
    for (int i = 0; bar && i < ::GetMenuItemCount(bar); ++i)
        if (HMENU popup = ::GetSubMenu(bar, i))
            WalkPopup(window, popup, i, MenuItemText(bar, i), out);
    return out;
}

inline std::vector<std::string> MenuBarTitles(HWND window)
{
    std::vector<std::string> titles;
    HMENU bar = ::GetMenu(window);
    for (int i = 0; bar && i < ::GetMenuItemCount(bar); ++i)
        titles.push_back(MenuItemText(bar, i));
    return titles;
}

// The rules under which an item of these windows stands greyed that are not the window's own:
// the commands whose dialogs other parts of the program bring (the options, the update
// check, the help file), the thumbnail views' commands whose layer the test program leaves
// out, and an empty recent list.
inline bool GreyedByOtherParts(UINT id)
{
    size_t count = 0;
    const UINT* unavailable = GetUnavailableFrameCommands(&count);
    if (std::find(unavailable, unavailable + count, id) != unavailable + count)
        return true;
    if (IsPendingCommand(id))
        return true;
    return id >= ID_RECENT_ALBUM_FIRST && id <= ID_RECENT_LAST;
}

} // namespace explorer_test
