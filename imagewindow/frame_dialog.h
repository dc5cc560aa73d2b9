// imagewindow/frame_dialog.h
//
// The frame's parameter dialog as the editor shows it: a generated frame (band width, colour
// or gradient fill) or a frame picture (its file, chosen from a history or browsed, stretched
// or tiled). A new frame picture starts with its cut markers at the middle of each edge and
// its inner rectangle 20 pixels inside the picture.
#pragma once

#include "imagewindow/parameter_dialog.h"

inline constexpr int kFrameMaxBandWidth = 1000;

CImageFunctionParamDlg* CreateFrameDialog(IImageFunction* function, const KitBitmap* source);
