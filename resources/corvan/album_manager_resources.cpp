// resources/corvan/album_manager_resources.cpp
//
// The album manager's menu bar (3), its list's context menu (309), "Disconnect Albums" (640)
// and "Create albums" (283). The frame adds the "&Run" menu when it builds the bar.
#include "resources/corvan/album_manager_resources.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/mosaic_menus.h"

#include <iterator>
#include <vector>

namespace {

using glimmora::user::MenuTemplateItem;

// A flat list that encodes a tree: MF_POPUP opens a submenu whose items follow at once, and MF_END
// marks the last item of its level. Under File, Album is the only entry of Send To and closes it,
// the separator is back in File, and Close ends File. Help carries both flags, being the last
// popup of the bar. An item added after an MF_END one must take over the flag, or it lands in the
// wrong menu. Text after a tab also feeds the accelerator table built below.
constexpr MenuTemplateItem kManagerMenu[] = {
    { MF_POPUP, 0, "&File" },
    { MF_STRING, ID_ALBUM_MAN_NEW, "&New..." },
    { MF_STRING, ID_ALBUM_MAN_OPEN, "&Open" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, ID_ALBUM_MAN_CONNECT, "&Connect..." },
    { MF_STRING, ID_ALBUM_MAN_DISCONNECT, "Di&sconnect" },
    { MF_STRING, ID_ALBUM_MAN_SEARCH, "&Search for Albums..." },
    { MF_STRING, ID_ALBUM_MAN_CREATE, "C&reate New Albums..." },
    { MF_STRING, ID_ALBUM_MAN_RESTORE, "&Restore..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, ID_ALBUM_MAN_RENAME, "&Rename Album\tF2" },
    { MF_STRING, ID_ALBUM_MAN_COMPACT, "Com&pact" },
    { MF_POPUP, 0, "Sen&d To" },
    { MF_END, 36438, "&Album" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33446, "&Close" },

    { MF_POPUP, 0, "&Edit" },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_END, 57637, "&Paste\tCtrl+V" },

    { MF_POPUP, 0, "&View" },
    { MF_STRING, ID_ALBUM_MAN_LARGE_ICONS, "Large &Icons" },
    { MF_STRING, ID_ALBUM_MAN_SMALL_ICONS, "S&mall Icons" },
    { MF_STRING, ID_ALBUM_MAN_LIST, "&List" },
    { MF_STRING, ID_ALBUM_MAN_DETAILS, "&Details" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, ID_ALBUM_MAN_RESCAN, "&Rescan\tF5" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 59392, "&Toolbar" },
    { MF_END, 32828, "Al&ways on Top" },

    { MF_POPUP, 0, "&Tools" },
    { MF_END, 33420, "&Preferences..." },

    { MF_POPUP | MF_END, 0, "&Help" },
    { MF_STRING, 57670, "&Help Topic\tF1" },
    { MF_STRING, 57667, "&Contents and Index" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 57664, "&About Glimmora..." },
};

// The popup around the items is needed because a context menu is shown from a popup, normally the
// first submenu of the loaded menu. The texts name no keys, and this table is not searched for
// accelerators.
constexpr MenuTemplateItem kListContextMenu[] = {
    { MF_POPUP | MF_END, 0, "Album" },
    { MF_STRING, ID_ALBUM_MAN_OPEN, "&Open Album" },
    { MF_STRING, ID_ALBUM_MAN_DISCONNECT, "Di&sconnect Album" },
    { MF_STRING, ID_ALBUM_MAN_COMPACT, "Co&mpact Album" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 57634, "&Copy" },
    { MF_STRING, 57637, "&Paste" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, ID_ALBUM_MAN_RENAME, "&Rename Album" },
};

const glimmora::user::MenuResource kMenus[] = {
    { IDR_ALBUM_MANAGER_MENU, kManagerMenu, std::size(kManagerMenu) },
    { IDR_ALBUM_LIST_CONTEXT_MENU, kListContextMenu, std::size(kListContextMenu) },
};

// WS_VISIBLE is left out because DialogBox shows a modal dialog by itself. DS_SETFONT is what
// makes the font in the template count.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The user is asked to check albums, but check boxes in a list view are an extended style,
// LVS_EX_CHECKBOXES, which no template style can give; it has to be set by message once the dialog
// exists, along with a column for the report view.
const DLGITEMTEMPLATE kDisconnectItems[] = {
    { "Static", "&Check Albums you would like to disconnect:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 250,
        8 },
    { "SysListView32", "", IDC_DISCONNECT_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7,
        18, 230, 110 },
    { "Button", "+", IDC_DISCONNECT_CHECK_ALL, kButton, 0, 241, 18, 16, 14 },
    { "Button", "-", IDC_DISCONNECT_CLEAR_ALL, kButton, 0, 241, 35, 16, 14 },
    { "Button", "&Keep album files (only disconnect from Album Manager)", IDC_DISCONNECT_KEEP_FILES,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 134, 250, 10 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 147, 150, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 205, 150, 52, 14 },
};
const DLGTEMPLATE kDisconnect = { kDialog, 0, "Disconnect Albums", 8, "MS Sans Serif", 0, 0, 264,
    171, kDisconnectItems, static_cast<WORD>(std::size(kDisconnectItems)) };

// CBS_DROPDOWN leaves the text editable, so a folder or filter may be typed that is not in the
// list. The height of 90 in the items includes the dropped list.
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// The check box for the destination folder doubles as the label of the indented edit below it. The
// edit is not created disabled, so any link between the two states has to be made by the dialog
// procedure.
const DLGITEMTEMPLATE kCreateAlbumsItems[] = {
    { "Static", "Start s&can from folder:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 200, 8 },
    { "ComboBox", "", IDC_CREATE_START_FOLDER, kCombo, 0, 7, 18, 226, 90 },
    { "Button", "...", IDC_CREATE_START_BROWSE, kButton, 0, 237, 17, 20, 14 },
    { "Static", "&Filter", 0xFFFF, WS_VISIBLE, 0, 7, 38, 40, 8 },
    { "ComboBox", "", IDC_CREATE_FILTER, kCombo, 0, 50, 36, 100, 90 },
    { "Button", "&Include subfolders", IDC_CREATE_SUBFOLDERS, kCheck, 0, 7, 56, 250, 10 },
    { "Button", "Save &thumbnails into album file", IDC_CREATE_SAVE_THUMBNAILS, kCheck, 0, 7, 69,
        250, 10 },
    { "Button", "&Put new albums into the specified folder:", IDC_CREATE_PUT_INTO_FOLDER, kCheck, 0,
        7, 86, 250, 10 },
    { "Edit", "", IDC_CREATE_DESTINATION, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,
        19, 99, 214, 12 },
    { "Button", "...", IDC_CREATE_DESTINATION_BROWSE, kButton, 0, 237, 98, 20, 14 },
    { "Button", "Custom &fields...", IDC_CREATE_CUSTOM_FIELDS, kButton, 0, 7, 122, 70, 14 },
    { "Button", "&Start", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 147, 122, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 205, 122, 52, 14 },
};
// The size is the last button's edge plus 7: 205 + 52 + 7 = 264 wide and 122 + 14 + 7 = 143 high.
const DLGTEMPLATE kCreateAlbums = { kDialog, 0, "Create albums", 8, "MS Sans Serif", 0, 0, 264, 143,
    kCreateAlbumsItems, static_cast<WORD>(std::size(kCreateAlbumsItems)) };

} // namespace

// Registers both menus first, then derives the accelerators from the texts of the menu bar, so a
// shortcut is written once and the shown key cannot differ from the working one. If the menus
// fail, no keys are tried; if the keys fail, the result is FALSE although the menus have been
// registered.
BOOL RegisterAlbumManagerMenus(HINSTANCE module)
{
    if (!glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus)))
        return FALSE;
    std::vector<ACCEL> keys;
    for (const MenuTemplateItem& item : kManagerMenu) {
        ACCEL accel {};
        // The order of the tests matters: separators have a null text and id 0, so the id test
        // stops them before the text is parsed. Popups have no command to trigger. Copy with its
        // Ctrl+C passes on to the parser, and so does Open, which names no key.
        if (!(item.flags & MF_POPUP) && item.id && MenuTextAccelerator(item.text, item.id, &accel))
            keys.push_back(accel);
    }
    // Built after the loop because keys.data() may change with each push_back. Sharing the menu's
    // id causes no clash, since menus and accelerators are separate resource types.
    const glimmora::user::AcceleratorResource row { IDR_ALBUM_MANAGER_MENU, keys.data(),
        static_cast<int>(keys.size()) };
    return glimmora::user::RegisterAcceleratorResources(module, &row, 1);
}

// Returns a pointer to a constant that lives for the whole run, or null for an id that is not one
// of the two dialogs here.
const DLGTEMPLATE* FindAlbumManagerDialog(UINT id)
{
    switch (id) {
    case IDD_DISCONNECT_ALBUMS:
        return &kDisconnect;
    case IDD_CREATE_ALBUMS:
        return &kCreateAlbums;
    default:
        return nullptr;
    }
}
