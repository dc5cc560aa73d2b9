// resources/corvan/image_view_menus.h
//
// The image view's context menus: 298 in the image window, 299 in the preview pane of a
// browsing window, 574 in the image window's edit mode. Each has one pop-up, shown at the
// pointer. The zoom buttons of the bars drop down the "&Zoom" pop-up of 298.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_IMAGE_VIEW_SINGLE = 298,
    IDR_IMAGE_VIEW_MULTI = 299,
    IDR_IMAGE_VIEW_EDITOR = 574,
};

// Registers the three menus under module; idempotent.
BOOL RegisterImageViewMenus(HINSTANCE module);
