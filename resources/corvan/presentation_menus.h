// resources/corvan/presentation_menus.h
//
// The context menu of the full-screen view (632): its first popup opens on a right click in
// a pane, headed by the current file's name; the commands go to the presentation frame.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_PRESENT_CONTEXT_MENU = 632,
};

// The positions of the transfer popups in the menu's first popup.
inline constexpr int kPresentCopyToPosition = 11;
inline constexpr int kPresentMoveToPosition = 12;
inline constexpr int kPresentLinkToPosition = 13;

// Registers the menu with the menu layer under module; idempotent.
BOOL RegisterPresentationMenus(HINSTANCE module);
