// imagewindow/zoom_custom_dialog.h
//
// The "Zoom Custom" dialog: one percent, 1 to 6000, typed or stepped with its arrows. The
// image view's Custom zoom command and the slideshow's zoom use it.
#pragma once

#include "platform/afx/dialog.h"

constexpr UINT IDD_ZOOM_CUSTOM = 584;
constexpr int IDC_ZOOM_PERCENT = 2129;
constexpr int IDC_ZOOM_SPIN = 2073;

// The percent the user entered, or 0 when the dialog was cancelled.
int ZoomCustomDialog(CWnd* parent, int initialPercent);
