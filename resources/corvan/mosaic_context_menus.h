// resources/corvan/mosaic_context_menus.h
//
// The context menus of the thumbnail grids, one per kind of document: a folder (211), an
// album (325), a search result (434) and the parking window (736). The first popup of each is
// what a right click or the menu key shows; its commands go to the frame, which hands them
// to the grid, the document or itself.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_FOLDER_CONTEXT_MENU = 211,
    IDR_ALBUM_CONTEXT_MENU = 325,
    IDR_SEARCH_CONTEXT_MENU = 434,
    IDR_PARKING_CONTEXT_MENU = 736,
};

// Registers the four menus with the menu layer under module; idempotent.
BOOL RegisterMosaicContextMenus(HINSTANCE module);
