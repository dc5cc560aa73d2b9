// resources/corvan/frame_menus.h
//
// The menus every document frame shares: the "&Run" menu that the frame puts before the help
// menu of its window kind's menu bar.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_RUN_MENU = 303,
};

// Registers the shared frame menus with the menu layer under module; idempotent.
BOOL RegisterFrameMenus(HINSTANCE module);
