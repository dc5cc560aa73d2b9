// imagewindow/stamp_dialog.h
//
// The stamp's parameter dialog: a text (with its colour, background and font) or a picture
// (with its transparent colour), placed by alignment and margins, rotated, blended.
#pragma once

#include "imagewindow/parameter_dialog.h"

CImageFunctionParamDlg* CreateStampDialog(IImageFunction* function, const KitBitmap* source);
