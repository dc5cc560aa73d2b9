// imagewindow/drawing_dialogs.h
//
// The parameter dialogs that edit a text of their function beside its rows: draw text (the
// text and its font) and combine and underlay (the second picture's file, typed or browsed).
#pragma once

#include "imagewindow/parameter_dialog.h"

// The dialog object of function's dialog when it is one of these or the stamp, else null.
CImageFunctionParamDlg* CreateDrawingParamDialog(IImageFunction* function, const KitBitmap* source);
