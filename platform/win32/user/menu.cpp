// platform/win32/user/menu.cpp
//
// Menus as trees of items kept by handle, their item calls, menu tables of modules,
// window menu bars and TrackPopupMenu. The layer shows no menu: a pop-up asks the
// automation menu responder which command a person would pick.
//
// Lock: Menus::mutex guards every menu and the resource tables. It is a leaf, taken alone or
// under the state lock (a destroyed window's menu goes with it): nothing else is taken and no
// window procedure runs while it is held.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace glimmora::user {
namespace {

// One entry of a menu. Exactly which fields matter depends on the kind: a command is found by id,
// while an entry with a sub-menu is reached by position.
struct MenuItem {
    UINT type = MFT_STRING; // MFT_*
    UINT state = 0; // MFS_*
    UINT id = 0;
    // Handle of the menu this entry opens, or null for a plain entry. It is a key into the menu
    // table rather than a pointer, so it has to be looked up again before each use.
    HMENU sub = nullptr;
    std::string text;
    // Application value. For an owner-drawn entry made through the flag calls it holds what was
    // passed in place of the text.
    ULONG_PTR data = 0;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// The state shared by all menu calls. Sub-menus are separate entries in the same map as their
// parents, linked by handle.
struct MenuMenus {
    std::mutex mutex;
    std::map<HMENU, Menu> menus;
    // Menu tables keyed by module and resource id; LoadMenu builds a fresh menu from these rows on
    // each call.
    std::map<std::pair<HINSTANCE, UINT>, std::vector<MenuTemplateItem>> resources;
    ULONG_PTR next = 0x200; // small numbers, as the platform's handles are
};

MenuMenus& MenuTable()
{
    // Allocated once and never freed, so menu calls made while other static objects are being
    // destroyed still find a live mutex and map.
    static auto* state = new MenuMenus;
    return *state;
}

// Creates an empty menu under the next number: 0x200, then 0x204, 0x208. Destroying a menu does
// not give its number back, so a stale handle does not come to mean a newer menu. The caller holds
// the mutex, as for the other functions ending in Locked that take the table.
HMENU NewMenuLocked(MenuMenus& m, bool popup)
{
    auto handle = reinterpret_cast<HMENU>(m.next);
    m.next += 4;
    m.menus[handle].popup = popup;
    return handle;
}

// Returns null for an unknown handle, which includes the null handle. The pointer leads into a
// std::map node, so it survives the creation of other menus and ends when this menu is erased or
// the mutex is released.
Menu* FindMenuLocked(MenuMenus& m, HMENU h)
{
    auto it = m.menus.find(h);
    return it == m.menus.end() ? nullptr : &it->second;
}

// The menu and position of an item, by position or (searching sub-menus) by command.
std::optional<std::pair<Menu*, size_t>> FindItemLocked(
    MenuMenus& m, HMENU h, UINT item, bool byPosition)
{
    Menu* menu = FindMenuLocked(m, h);
    if (!menu)
        return std::nullopt;
    if (byPosition) {
        if (item >= menu->items.size())
            return std::nullopt;
        return std::make_pair(menu, static_cast<size_t>(item));
    }
    // Depth-first in item order, and the first match wins. With a first entry opening a menu that
    // holds command 7 and a second entry that is itself command 7, the one inside the sub-menu is
    // returned, and the pair then names the sub-menu rather than h.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        // An entry with a sub-menu is searched through but its own id is not compared, so a
        // command lookup cannot return such an entry.
        if (menu->items[i].sub) {
            if (auto found = FindItemLocked(m, menu->items[i].sub, item, false))
                return found;
        } else if (menu->items[i].id == item) {
            return std::make_pair(menu, i);
        }
    }
    return std::nullopt;
}

// Erases a menu and everything below it. Unknown handles are ignored, which also ends the
// recursion when a sub-menu is already gone or is reached a second time.
void DestroyLocked(MenuMenus& m, HMENU h)
{
    auto it = m.menus.find(h);
    if (it == m.menus.end())
        return;
    // The child handles are copied out first because erasing the menu frees its item list. Erasing
    // before descending means a link back to this menu finds nothing.
    std::vector<HMENU> subs;
    for (const MenuItem& item : it->second.items)
        if (item.sub)
            subs.push_back(item.sub);
    m.menus.erase(it);
    for (HMENU sub : subs)
        DestroyLocked(m, sub);
}

// An item as AppendMenu / InsertMenu / ModifyMenu describe it.
MenuItem FromFlags(UINT flags, UINT_PTR id, LPCSTR text)
{
    MenuItem item;
    if (flags & MF_SEPARATOR) {
        item.type = MFT_SEPARATOR;
    } else if (flags & MF_OWNERDRAW) {
        item.type = MFT_OWNERDRAW;
        // For owner-drawn entries the pointer is application data and is stored without being read
        // as a string.
        item.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (text && !IS_INTRESOURCE(text)) {
        // Values that are really small integers rather than pointers are passed over here, leaving
        // the text empty.
        item.text = text;
    }
    item.type |= flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
    // The same parameter carries either a menu handle or a command id, and MF_POPUP decides which.
    // A pop-up entry keeps id 0.
    if (flags & MF_POPUP)
        item.sub = reinterpret_cast<HMENU>(id);
    else
        item.id = static_cast<UINT>(id);
    return item;
}

// Places an item before the given position or command. A sub-menu must exist and must not be the
// receiving menu itself; otherwise nothing changes and the result is false.
bool InsertLocked(MenuMenus& m, HMENU h, UINT position, bool byPosition, MenuItem item)
{
    Menu* menu = FindMenuLocked(m, h);
    if (!menu || (item.sub && (item.sub == h || !FindMenuLocked(m, item.sub))))
        return false;
    // Position -1 appends in both modes, and a position past the end appends as well: inserting at
    // 9 into a menu of 3 items makes the new one item 3.
    if (position == static_cast<UINT>(-1) || (byPosition && position >= menu->items.size())) {
        menu->items.push_back(std::move(item));
        return true;
    }
    if (!byPosition) {
        auto found = FindItemLocked(m, h, position, false);
        if (!found)
            return false; // the platform appends here; a missing command is an error to us
        // The command may sit in a sub-menu, so the item goes into the menu where it was found,
        // which need not be h.
        found->first->items.insert(
            found->first->items.begin() + static_cast<std::ptrdiff_t>(found->second),
            std::move(item));
        return true;
    }
    menu->items.insert(menu->items.begin() + position, std::move(item));
    return true;
}

// Builds menu levels from table rows; returns false on a malformed table.
bool BuildLocked(
    MenuMenus& m, HMENU into, const std::vector<MenuTemplateItem>& rows, size_t& at, int depth)
{
    // Limits nesting, and with it the recursion: the top level is depth 0 and levels down to depth
    // 16 are accepted.
    if (depth > 16)
        return false;
    while (at < rows.size()) {
        // The position is shared by reference across levels, so a nested call consumes its own
        // rows and the parent resumes after them. For rows File (pop-up), Open, Exit (end), Help
        // (end), the inner call takes Open and Exit, then the top level reads Help and stops.
        const MenuTemplateItem& row = rows[at++];
        const bool last = (row.flags & MF_END) != 0;
        // MF_END has the same bit value as MF_HILITE, so leaving it in would make FromFlags mark
        // the last row of each level as highlighted.
        const UINT flags = row.flags & ~(MF_END | MF_POPUP);
        if (row.flags & MF_POPUP) {
            HMENU sub = NewMenuLocked(m, true);
            if (!BuildLocked(m, sub, rows, at, depth + 1))
                return false;
            MenuItem item = FromFlags(flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), row.text);
            // The row is attached after its sub-menu is filled, and its end mark, saved before the
            // descent, then closes this level.
            FindMenuLocked(m, into)->items.push_back(std::move(item));
        } else {
            FindMenuLocked(m, into)->items.push_back(FromFlags(flags, row.id, row.text));
        }
        if (last)
            return true;
    }
    return depth == 0; // only the top level may end with the table
}

void Fail(DWORD error)
{
    SetLastError(error);
}

} // namespace

// Stores a copy of each row list, so LoadMenu does not depend on the caller's array of rows
// staying around. Registering the same module and id again replaces the earlier list. Entries
// without items are skipped, and a null table is accepted when the count is zero.
BOOL RegisterMenuResources(HINSTANCE module, const MenuResource* rows, size_t count)
{
    if (!rows && count) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    for (size_t i = 0; i < count; ++i) {
        if (!rows[i].items)
            continue;
        m.resources[{ module, rows[i].id }]
            = std::vector<MenuTemplateItem>(rows[i].items, rows[i].items + rows[i].count);
    }
    return TRUE;
}

// Like DestroyMenu, but an unknown or null handle is simply ignored and no error is set, which
// suits a window that has no menu.
void DestroyWindowMenu(HMENU menu)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    DestroyLocked(m, menu);
}

} // namespace glimmora::user

using namespace glimmora::user;

HMENU CreateMenu()
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    return NewMenuLocked(m, false);
}

HMENU CreatePopupMenu()
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    return NewMenuLocked(m, true);
}

// Destroys the sub-menus too, so handles obtained through GetSubMenu stop working along with the
// parent.
BOOL DestroyMenu(HMENU hMenu)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    if (!FindMenuLocked(m, hMenu)) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyLocked(m, hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    return FindMenuLocked(m, hMenu) ? TRUE : FALSE;
}

// Builds a new menu from registered rows, so two loads of one resource give independent menus.
// Names given as strings are refused, because tables are registered by number.
HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName)
{
    if (!IS_INTRESOURCE(lpMenuName)) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpMenuName));
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = m.resources.find({ hInstance, id });
    // When the module itself has no such id, tables of other modules are tried. The loop does not
    // stop at a match, so among several the last in key order is used.
    if (found == m.resources.end()) {
        for (auto it = m.resources.begin(); it != m.resources.end(); ++it)
            if (it->first.second == id)
                found = it;
    }
    if (found == m.resources.end()) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The top level is created as a bar, not a pop-up; the menus nested inside it are created as
    // pop-ups.
    HMENU menu = NewMenuLocked(m, false);
    size_t at = 0;
    if (!BuildLocked(m, menu, found->second, at, 0)) {
        DestroyLocked(m, menu);
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    // Position -1 is the append case of InsertLocked. The lock is left to InsertMenu, since the
    // mutex is not recursive and taking it here as well would deadlock.
    return InsertMenu(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    if (!InsertLocked(m, hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0,
            FromFlags(uFlags, uIDNewItem, lpNewItem))) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0);
    if (!found) {
        Fail(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    MenuItem& item = found->first->items[found->second];
    // The replacement is built from scratch, so state, data and text that the new flags do not
    // supply are reset, not kept.
    MenuItem replacement = FromFlags(uFlags, uIDNewItem, lpNewItem);
    // The old sub-menu goes with the old item unless the new item points to the same one, in which
    // case it must survive.
    if (item.sub && item.sub != replacement.sub)
        DestroyLocked(m, item.sub);
    item = std::move(replacement);
    return TRUE;
}

// Shared by DeleteMenu and RemoveMenu, which differ in what becomes of a sub-menu: destroyed with
// its item, or left in the table for the caller to reuse or destroy.
static BOOL TakeOut(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySub)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0);
    if (!found) {
        Fail(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Read before the erase, which ends the item's life.
    HMENU sub = found->first->items[found->second].sub;
    found->first->items.erase(
        found->first->items.begin() + static_cast<std::ptrdiff_t>(found->second));
    if (sub && destroySub)
        DestroyLocked(m, sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return TakeOut(hMenu, uPosition, uFlags, true);
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return TakeOut(hMenu, uPosition, uFlags, false);
}

BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi)
{
    if (!lpmi || lpmi->cbSize != sizeof(MENUITEMINFO)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fields not named in the mask keep the defaults of MenuItem: a string type, no state, id 0
    // and no sub-menu.
    MenuItem entry;
    if (lpmi->fMask & (MIIM_TYPE | MIIM_FTYPE))
        entry.type = lpmi->fType;
    if (lpmi->fMask & MIIM_STATE)
        entry.state = lpmi->fState;
    if (lpmi->fMask & MIIM_ID)
        entry.id = lpmi->wID;
    if (lpmi->fMask & MIIM_SUBMENU)
        entry.sub = lpmi->hSubMenu;
    if (lpmi->fMask & MIIM_DATA)
        entry.data = lpmi->dwItemData;
    // The type has to be settled before this test, since a separator takes no text.
    if ((lpmi->fMask & (MIIM_STRING | MIIM_TYPE)) && lpmi->dwTypeData
        && !(entry.type & MFT_SEPARATOR))
        entry.text = lpmi->dwTypeData;
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    if (!InsertLocked(m, hmenu, item, fByPosition != FALSE, std::move(entry))) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii)
{
    if (!lpmii || lpmii->cbSize != sizeof(MENUITEMINFO)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hmenu, item, fByPosition != FALSE);
    if (!found) {
        Fail(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const MenuItem& entry = found->first->items[found->second];
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        lpmii->fType = entry.type;
    if (lpmii->fMask & MIIM_STATE)
        lpmii->fState = entry.state;
    if (lpmii->fMask & MIIM_ID)
        lpmii->wID = entry.id;
    if (lpmii->fMask & MIIM_SUBMENU)
        lpmii->hSubMenu = entry.sub;
    if (lpmii->fMask & MIIM_DATA)
        lpmii->dwItemData = entry.data;
    if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (lpmii->dwTypeData && lpmii->cch > 0) {
            // One character is kept for the terminator. For the text "Options" and cch 5, four
            // characters are copied, giving "Opti".
            size_t n = std::min<size_t>(entry.text.size(), lpmii->cch - 1);
            std::memcpy(lpmii->dwTypeData, entry.text.data(), n);
            lpmii->dwTypeData[n] = '\0';
        }
        // Reports the full length even when the copy was cut short or no buffer was given, so a
        // caller can ask first and allocate length plus one.
        lpmii->cch = static_cast<UINT>(entry.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii)
{
    if (!lpmii || lpmii->cbSize != sizeof(MENUITEMINFO)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hmenu, item, fByPositon != FALSE);
    if (!found) {
        Fail(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Changes are made in place: fields outside the mask keep their values, unlike ModifyMenu,
    // which replaces the whole item.
    MenuItem& entry = found->first->items[found->second];
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        entry.type = lpmii->fType;
    if (lpmii->fMask & MIIM_STATE)
        entry.state = lpmii->fState;
    if (lpmii->fMask & MIIM_ID)
        entry.id = lpmii->wID;
    if (lpmii->fMask & MIIM_SUBMENU)
        entry.sub = lpmii->hSubMenu;
    if (lpmii->fMask & MIIM_DATA)
        entry.data = lpmii->dwItemData;
    if ((lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) && lpmii->dwTypeData)
        entry.text = lpmii->dwTypeData;
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    Menu* menu = FindMenuLocked(m, hMenu);
    if (!menu) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, static_cast<UINT>(nPos), true);
    // A negative position turns into a huge unsigned one and is refused. An entry that opens a
    // sub-menu has no command to report and also gives -1.
    if (nPos < 0 || !found || found->first->items[found->second].sub)
        return static_cast<UINT>(-1);
    return found->first->items[found->second].id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, static_cast<UINT>(nPos), true);
    return nPos >= 0 && found ? found->first->items[found->second].sub : nullptr;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
    if (!found)
        return static_cast<UINT>(-1);
    const MenuItem& item = found->first->items[found->second];
    // These type flags share their bit values with the MF_ flags, so type and state can be merged
    // into one result.
    UINT state
        = item.state | (item.type & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW));
    if (item.sub) {
        Menu* sub = FindMenuLocked(m, item.sub);
        // For an entry with a sub-menu the item count sits above the low byte: three items add
        // 0x300, plus MF_POPUP. A sub-menu that no longer exists counts as zero.
        state |= MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
    if (!found)
        return 0;
    const std::string& text = found->first->items[found->second].text;
    // Without a usable buffer the result is the full text length; with one it is the number of
    // characters copied. "File" gives 4 for a null buffer, and 3 with "Fil" for a buffer of 4.
    if (!lpString || cchMax <= 0)
        return static_cast<int>(text.size());
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(lpString, text.data(), n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
    if (!found)
        return -1;
    MenuItem& item = found->first->items[found->second];
    // The earlier state is returned, so 0 means the item was enabled, while -1 is kept for an item
    // that was not found.
    UINT previous = item.state & (MF_GRAYED | MF_DISABLED);
    item.state = (item.state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    auto found = FindItemLocked(m, hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
    if (!found)
        return static_cast<DWORD>(-1);
    MenuItem& item = found->first->items[found->second];
    DWORD previous = item.state & MF_CHECKED;
    item.state = (item.state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

// Marks one item of a range and clears the others. With items 10 to 12 and check 11, items 10 and
// 12 lose their mark and 11 gains it.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    const bool byPosition = (flags & MF_BYPOSITION) != 0;
    auto target = FindItemLocked(m, hmenu, check, byPosition);
    if (!target)
        return FALSE;
    // Work is confined to the list where the checked item was found, which in command mode may be
    // a sub-menu. Range members in other menus are untouched.
    Menu* menu = target->first;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        UINT key = byPosition ? static_cast<UINT>(i) : item.id;
        if (key < first || key > last || item.sub)
            continue;
        if (i == target->second) {
            item.state |= MF_CHECKED;
            // The radio style is added to the chosen item and is not taken away when a later call
            // clears its mark.
            item.type |= MFT_RADIOCHECK;
        } else {
            item.state &= ~MF_CHECKED;
        }
    }
    return TRUE;
}

// Makes one item the default and clears the flag on the rest, so this call leaves at most one
// default in the menu. Passing -1 clears them all.
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos)
{
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    Menu* menu = FindMenuLocked(m, hMenu);
    if (!menu)
        return FALSE;
    auto found = uItem == static_cast<UINT>(-1) ? std::nullopt
                                                : FindItemLocked(m, hMenu, uItem, fByPos != 0);
    // A command found in a sub-menu is refused, because the position would then refer to a
    // different item list than the one changed below.
    if (uItem != static_cast<UINT>(-1) && (!found || found->first != menu))
        return FALSE;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        if (found && i == found->second)
            menu->items[i].state |= MF_DEFAULT;
        else
            menu->items[i].state &= ~MF_DEFAULT;
    }
    return TRUE;
}

// Looks at this menu's own items and returns the first default as a position or an id, or -1 if
// there is none. The gmdiFlags argument has no effect, so sub-menus are not entered and a disabled
// default is still reported.
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags)
{
    (void)gmdiFlags;
    auto& m = MenuTable();
    std::lock_guard lock(m.mutex);
    Menu* menu = FindMenuLocked(m, hMenu);
    if (!menu)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].state & MF_DEFAULT)
            return fByPos ? static_cast<UINT>(i) : menu->items[i].id;
    return static_cast<UINT>(-1);
}

// Attaches a menu to a top-level window, or detaches it when hMenu is null. The menu attached
// before is not destroyed and stays in the table.
BOOL SetMenu(HWND hWnd, HMENU hMenu)
{
    if (hMenu && !IsMenu(hMenu)) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    if (w->parent) {
        SetLastError(ERROR_INVALID_PARAMETER); // a child's "menu" is its control id
        return FALSE;
    }
    w->menu = hMenu;
    SIZE before = ClientSizeLocked(*w);
    // The window state lock is released before the redraw, so RedrawFrame runs without this thread
    // holding it here.
    lock.unlock();
    RedrawFrame(hWnd, before);
    return TRUE;
}

HMENU GetMenu(HWND hWnd)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    // For a child window the field holds its control id, so null is returned rather than a number
    // posing as a menu handle.
    return w && !w->parent ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    SIZE before {};
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd))
            before = ClientSizeLocked(*w);
    }
    RedrawFrame(hWnd, before);
    return TRUE;
}

BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem)
{
    // The item rectangle is available just for the menu that is currently the window's bar. The
    // upper bound on uItem keeps the cast to int below from turning negative.
    if (!lprcItem || !hMenu || !IsWindow(hWnd) || GetMenu(hWnd) != hMenu
        || uItem > static_cast<UINT>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Filled in a local first, so the caller's rectangle is left unchanged when the lookup fails.
    RECT r {};
    if (!MenuBarItemScreenRect(hWnd, static_cast<int>(uItem), &r)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lprcItem = r;
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPVOID lptpm)
{
    (void)lptpm;
    if (!IsMenu(hMenu) || !IsWindow(hwnd)) {
        // When both handles are bad, the menu error is the one reported.
        Fail(IsMenu(hMenu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Runs without the menu mutex held. The checks before and after take it for themselves, so the
    // menu may change in between, and the choice is tested against its state after the loop.
    UINT chosen = TrackPopupMenuLoop(hMenu, uFlags, x, y, hwnd);
    // Only an enabled command item of this menu (or its sub-menus) can be picked.
    if (chosen) {
        UINT state = GetMenuState(hMenu, chosen, MF_BYCOMMAND);
        // An id that is not in the menu, or one that is greyed or disabled, becomes 0. The caller
        // then sees the same result as when nothing was picked, and no command is posted.
        if (state == static_cast<UINT>(-1)
            || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)))
            chosen = 0;
    }
    if (!chosen)
        return 0;
    // With TPM_RETURNCMD the id is the return value and no message is sent; otherwise the return
    // value tells just success and the id travels in WM_COMMAND.
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so this call returns before the window handles the command. The
    // zero high word marks it as coming from a menu.
    PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(
    HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect)
{
    (void)nReserved;
    (void)prcRect;
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}
