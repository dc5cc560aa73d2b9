// tests/platform/win32/comctl/list_view_helpers.h
//
// Small wrappers the list view tests share: columns and rows added through messages, an
// item's text and state read back, clicks and keys posted as the display would post them.
#pragma once

#include "tests/platform/win32/comctl/control_host.h"

#include <string>

namespace glimmora::test {

inline int AddColumn(HWND lv, int index, const char* title, int width, int fmt = LVCFMT_LEFT)
{
    LVCOLUMN col {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<char*>(title);
    col.cx = width;
    col.fmt = fmt;
    return static_cast<int>(SendMessage(
        lv, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col)));
}

// Inserts a row at index with texts for its sub-items; lParam is kept with the item.
inline int AddRow(HWND lv, int index, const std::vector<std::string>& texts, LPARAM lParam = 0)
{
    LVITEM item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<char*>(texts.empty() ? "" : texts[0].c_str());
    item.lParam = lParam;
    int at = static_cast<int>(SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    for (size_t s = 1; s < texts.size() && at >= 0; ++s) {
        LVITEM sub {};
        sub.iSubItem = static_cast<int>(s);
        sub.pszText = const_cast<char*>(texts[s].c_str());
        SendMessage(lv, LVM_SETITEMTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
    return at;
}

inline std::string ItemText(HWND lv, int item, int sub = 0)
{
    char buf[128] {};
    LVITEM lvi {};
    lvi.iSubItem = sub;
    lvi.pszText = buf;
    lvi.cchTextMax = sizeof buf;
    SendMessage(lv, LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
    return buf;
}

inline UINT ItemState(HWND lv, int item, UINT mask = LVIS_SELECTED | LVIS_FOCUSED)
{
    return static_cast<UINT>(SendMessage(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}

inline BOOL SetState(HWND lv, int item, UINT state, UINT mask)
{
    LVITEM lvi {};
    lvi.state = state;
    lvi.stateMask = mask;
    return static_cast<BOOL>(SendMessage(
        lv, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi)));
}

inline int SelectedCount(HWND lv)
{
    return static_cast<int>(SendMessage(lv, LVM_GETSELECTEDCOUNT, 0, 0));
}

// The centre of an item's row (LVIR_BOUNDS) or of one of its cells.
inline POINT ItemCentre(HWND lv, int item, int sub = 0)
{
    RECT r {};
    r.top = sub;
    r.left = sub == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    SendMessage(lv, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// Posts a button going down and up at pt with the given MK_* keys held.
inline void PostClick(HWND hwnd, POINT pt, UINT keys = 0, bool right = false)
{
    PostMessage(hwnd, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
        (right ? MK_RBUTTON : MK_LBUTTON) | keys, MAKELPARAM(pt.x, pt.y));
    PostMessage(hwnd, right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
}

// Presses a key with modifier keys held around it (VK_SHIFT, VK_CONTROL), dispatching while
// they are held: the WM_CHAR a key press makes comes after what is already queued, and a
// person lets go of Ctrl only after that.
inline void PostKeyWith(HWND hwnd, UINT vk, std::initializer_list<UINT> held = {})
{
    for (UINT m : held)
        PostMessage(hwnd, WM_KEYDOWN, m, 1);
    PostMessage(hwnd, WM_KEYDOWN, vk, 1);
    PostMessage(hwnd, WM_KEYUP, vk, 1);
    if (held.size() == 0)
        return;
    DispatchQueued();
    for (UINT m : held)
        PostMessage(hwnd, WM_KEYUP, m, 1);
}

} // namespace glimmora::test
