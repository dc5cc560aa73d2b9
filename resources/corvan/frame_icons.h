// resources/corvan/frame_icons.h
//
// The icon of the program's windows, under the resource id of every window kind and of the
// notification-area icon; and the small pictures of the dialogs' push buttons.
#pragma once

#include "platform/win32/user/user.h"

// The icon's pixels at side x side (0xAARRGGBB, straight alpha), made on first use and kept;
// null for a side outside 1..256.
const DWORD* FrameIconPixels(int side);
// Registers the icon under module for the window kinds' ids, in 16, 32 and 48 pixels.
BOOL RegisterFrameIcons(HINSTANCE module);
// Registers under module the pictures of the dialogs' push buttons (browse, add, remove, save,
// up, down, copy, paste, new, properties) from the desktop's icon theme, in 16 pixels; a button
// whose picture the theme lacks keeps its text. FALSE when the theme has none of them.
BOOL RegisterDialogButtonIcons(HINSTANCE module);
// The same pictures, read from the theme only when a dialog first asks module for one: a
// process that opens no such dialog never reads the theme.
BOOL RegisterDialogButtonIconsOnFirstUse(HINSTANCE module);
