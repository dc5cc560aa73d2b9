// imagewindow/user_filter_dialog.h
//
// The spatial custom filter's dialog: a 5 x 5 matrix of coefficients, the divisor (kept to the
// coefficients' sum on request) and the bias, with user filter files (.kdf, user_filter_file.h)
// to load and save.
#pragma once

#include "imageedit/user_filter_file.h"
#include "imagewindow/parameter_dialog.h"

inline constexpr DWORD kUserFilterFunction = 900;

CImageFunctionParamDlg* CreateUserFilterDialog(IImageFunction* function, const KitBitmap* source);
