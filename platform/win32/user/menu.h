// platform/win32/user/menu.h
//
// Menus: menu bars and pop-up menus as trees of items (text, command id, state, sub-menu),
// built by calls or loaded from a module's menu tables, attached to top-level windows with
// SetMenu, and shown with TrackPopupMenu. The menu bar is drawn in the window's frame
// (nonclient.cpp); a pop-up is answered by the next automation menu responder (automation.h) and,
// with none, is dismissed, so nothing waits for a person who is not there.
#pragma once

#include "platform/win32/user/user_types.h"

#include <cstddef>

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_SYSMENU 0x00002000u // WM_MENUSELECT: an item of the window menu
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_END 0x00000080u // in a menu table: the last item of its level

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct MENUITEMINFO {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData; // the text: read up to cch, or given
    UINT cch;
    HBITMAP hbmpItem;
};
using MENUITEMINFOA = MENUITEMINFO;
using LPMENUITEMINFO = MENUITEMINFO*;
using LPCMENUITEMINFO = const MENUITEMINFO*;

// --- Making and destroying -------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// A menu made from a module's menu table (a copy each time, to be destroyed by the caller
// or with its window); null when the module has no such table.
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
#define LoadMenuA LoadMenu

// --- Items (uPosition / uIDItem is a command id, or a position with MF_BYPOSITION; a
// command is searched for in sub-menus too) ------------------------------------------------
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// DeleteMenu destroys an item's sub-menu; RemoveMenu leaves it to the caller.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
#define AppendMenuA AppendMenu
#define InsertMenuA InsertMenu
#define ModifyMenuA ModifyMenu
BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi);
BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii);
BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii);
#define InsertMenuItemA InsertMenuItem
#define GetMenuItemInfoA GetMenuItemInfo
#define SetMenuItemInfoA SetMenuItemInfo

int GetMenuItemCount(HMENU hMenu);
// The command id at a position; -1 for a sub-menu or a bad position.
UINT GetMenuItemID(HMENU hMenu, int nPos);
HMENU GetSubMenu(HMENU hMenu, int nPos);
// MF_* state bits (for a sub-menu, its item count in the high byte); -1 when not found.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
#define GetMenuStringA GetMenuString
// The previous state (MF_ENABLED / MF_GRAYED | MF_DISABLED; MF_CHECKED / MF_UNCHECKED), or
// -1 when the item does not exist.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);

// --- Windows -----------------------------------------------------------------------------
// A top-level window's menu bar (also given as CreateWindowEx's hMenu). SetMenu does not
// destroy the menu it replaces; DestroyWindow destroys the one it has.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);
BOOL DrawMenuBar(HWND hWnd);
// The screen rectangle of item uItem (by position) of hWnd's menu bar; hMenu is that bar.
// Items of pop-ups, which exist only while their loop runs, are not answered (FALSE).
BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);

// Shows a pop-up menu for hWnd at a screen point and runs the menu loop until an item is
// chosen or the menu dismissed: WM_ENTERMENULOOP, WM_INITMENUPOPUP (so the owner updates
// its items) before each pop-up shows, WM_MENUSELECT as the selection moves, WM_MENUCHAR for
// a character no item has as its mnemonic, WM_UNINITMENUPOPUP as each closes, then
// WM_EXITMENULOOP. A chosen enabled command is returned with TPM_RETURNCMD, else posted as
// WM_COMMAND and TRUE returned; a dismissed menu returns 0. The automation menu responders
// answer the shown pop-up (automation.h).
BOOL TrackPopupMenu(
    HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPVOID lptpm);

namespace glimmora::user {

// One row of a menu table, in the order the items appear: an MF_POPUP row is followed by
// its items; MF_END marks the last item of a level (a pop-up's and the top level's).
struct MenuTemplateItem {
    UINT flags;
    UINT id;
    const char* text;
};
struct MenuResource {
    UINT id;
    const MenuTemplateItem* items;
    size_t count;
};
BOOL RegisterMenuResources(HINSTANCE module, const MenuResource* rows, size_t count);
// Destroys the menu of a window being destroyed (the window layer calls it).
void DestroyWindowMenu(HMENU menu);

} // namespace glimmora::user
