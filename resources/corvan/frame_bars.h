// resources/corvan/frame_bars.h
//
// The tool-bar resources of the document frames: each window kind's main bar (by the kind's
// resource id), the File list bar (142), the Image bar of the browsing windows (6) and of the
// image window (396 viewing, 530 editing). Buttons carry the commands of the menus and views;
// their 16 x 16 pictures are drawn in code.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_FILE_LIST_BAR = 142,
    IDR_BROWSE_IMAGE_BAR = 6,
};

// Registers the frames' tool-bar resources under module (LoadToolBar finds them); idempotent.
BOOL RegisterFrameBarResources(HINSTANCE module);
