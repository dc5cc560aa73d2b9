// resources/corvan/frame_menus.h
//
// The menus every document frame shares: the "&Run" menu that the frame puts before the help
// menu of its window kind's menu bar, and the menus the tool-bar buttons drop down (the folder
// history, the selection shapes and the rotations; the zoom steps are the image window's).
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_RUN_MENU = 303,
    IDR_HISTORY_DROPDOWN_MENU = 761, // filled by the document with the folder history
    IDR_SELECTION_DROPDOWN_MENU = 592,
    IDR_ROTATE_DROPDOWN_MENU = 660,
};

// Registers the shared frame menus and the menu bars of the window kinds (the image window's
// too) with the menu layer under module; idempotent.
BOOL RegisterFrameMenus(HINSTANCE module);
