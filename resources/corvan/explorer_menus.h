// resources/corvan/explorer_menus.h
//
// The menu bars of the explorer (2), search (4) and data (414) windows, and their accelerators
// read off the items' key texts. The explorer and search windows show thumbnail mosaics, so
// their bars are the folder window's with their own commands added; the data window's bar
// holds the record's commands and the entry form's. The frame adds the "&Run" menu.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_EXPLORER_MENU = 2,
    IDR_SEARCH_MENU = 4,
    IDR_DATA_MENU = 414,
};

// Registers the three menus and their accelerators under module; idempotent.
BOOL RegisterExplorerMenus(HINSTANCE module);
