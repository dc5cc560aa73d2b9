// resources/corvan/presentation_bars.h
//
// The tool bars of the presentation's pad: 635 on the full-screen view's pad, 689 on the
// slideshow's. Their 20 x 20 pictures come from the desktop's icon theme by each command's
// standard icon name, else from our own drawings (frame_bars.h); each button's tool tip is
// its command's name.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_PRESENT_VIEW_BAR = 635,
    IDR_PRESENT_SLIDESHOW_BAR = 689,
};

// The side of a pad button's picture.
inline constexpr int kPadPictureSide = 20;

struct BarPictureSet;
// How the pad's pictures are made: kPadPictureSide, its commands' icon names.
BarPictureSet PresentationBarPictureSet();

// Registers both bars under module (LoadToolBar finds them); idempotent.
BOOL RegisterPresentationBars(HINSTANCE module);

// The name a pad button's tool tip gives its command; null for a command on neither bar.
const char* PresentationBarTip(UINT command);
