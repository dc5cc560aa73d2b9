// resources/corvan/image_window_resources.h
//
// The image window's resources as tables: its menu bar and accelerators (6 when viewing, 530
// in edit mode), the buttons of its Image bar (396 when viewing, 530 in edit mode), and the
// magnifier's menu and keys (395). RegisterImageWindowResources makes the menus and
// accelerators known to the window layer by id.
#pragma once

#include "platform/win32/user/user.h"

#include <cstddef>

// Resource ids.
enum : UINT {
    IDR_IMAGE_WINDOW = 6, // menu and accelerators of the image window
    IDR_IMAGE_EDITOR = 530, // menu, accelerators and bar of the editor
    IDR_IMAGE_BAR = 396, // the Image bar while viewing
    IDR_ZOOM = 395, // menu and accelerators of the magnifier
    IDR_ZOOM_DROPDOWN = 298, // the image view's context menu, whose "&Zoom" popup the zoom
                             // buttons drop down
};

// The command ids of the Image bar of resource id (ID_SEPARATOR = 0 for a gap), or null.
const UINT* FindImageBarButtons(UINT id, size_t* count);
// The pictures of that bar's buttons (separators have none) as one strip of 32-bit pixels,
// cx x cy each, side by side, magenta where transparent; null for an unknown bar.
const DWORD* FindImageBarPictures(UINT id, int* cx, int* cy, int* count);

// Registers the menus and accelerators of the image window and the magnifier under module;
// idempotent.
BOOL RegisterImageWindowResources(HINSTANCE module);
