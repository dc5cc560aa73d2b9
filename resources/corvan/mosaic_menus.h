// resources/corvan/mosaic_menus.h
//
// The menu bars of the thumbnail windows as tables: the folder window (210), the album window
// (222) and the parking window (729). They carry the commands of the mosaic views, of the
// mosaic document and of the frames; the frame adds the "&Run" menu and its views' menus when
// it builds the bar.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_MOSAIC_MENU = 210,
    IDR_ALBUM_MENU = 222,
    IDR_PARKING_MENU = 729,
};

// Registers the three menus under module; idempotent.
BOOL RegisterMosaicMenus(HINSTANCE module);
