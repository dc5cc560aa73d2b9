// resources/corvan/mosaic_menus.h
//
// The menu bars of the thumbnail windows as tables: the folder window (210), the album window
// (222) and the parking window (729), and their accelerators, read off the menus' key texts so
// that a key works exactly where a menu shows it. They carry the commands of the mosaic views, of
// the mosaic document and of the frames; the frame adds the "&Run" menu and its views' menus when
// it builds the bar.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_MOSAIC_MENU = 210,
    IDR_ALBUM_MENU = 222,
    IDR_PARKING_MENU = 729,
    IDR_CHANGER_MENU = 601, // the wallpaper changer window: the album window's commands
};

// Registers the three menus under module, and under the same ids the accelerators their items
// show; idempotent.
BOOL RegisterMosaicMenus(HINSTANCE module);

// The keys a menu item's text shows after its tab ("Ctrl+P", "Shift+F4", "Del", "Space") as
// the accelerator of command; FALSE when the text shows no keys or keys it cannot read.
BOOL MenuTextAccelerator(const char* text, UINT command, ACCEL* accel);

// The parts of the thumbnail windows' menu bars that the explorer and search windows share:
// the file menu's head (up to its last separator) and tail (from "&Properties"), the edit,
// view, data and favourites menus with the tools menu's head, and the tools menu's tail with
// the help menu. The tables stay valid for the program's run.
enum class MosaicMenuPart { FileHead, FileTail, EditViewData, ToolsTailHelp };
const glimmora::user::MenuTemplateItem* GetMosaicMenuPart(MosaicMenuPart part, size_t* count);
