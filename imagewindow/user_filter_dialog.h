// imagewindow/user_filter_dialog.h
//
// The spatial custom filter's dialog: a 5 x 5 matrix of coefficients, the divisor (kept to the
// coefficients' sum on request) and the bias, with user filter files (.kdf) to load and save.
//
// A user filter file, little-endian:
//   0  8  "KDFILTER"
//   8  4  version, written 0x00010009; read up to that
//   12 4  reserved, 0
//   16 4  payload length L, not 0
//   20 L  the function's parameters in their stored form (its SaveToStream)
#pragma once

#include "imagewindow/parameter_dialog.h"

inline constexpr DWORD kUserFilterFunction = 900;
inline constexpr DWORD kUserFilterFileVersion = 0x00010009;

// The function's parameters to path / from path. Loading refuses, changing nothing, a file too
// short, of another signature, a later version, a reserved word other than 0 or an empty
// payload (S_FALSE); a payload that is no stored parameter set leaves them as they were.
HRESULT SaveUserFilterFile(LPCTSTR path, IImageFunction* function);
HRESULT LoadUserFilterFile(LPCTSTR path, IImageFunction* function);

CImageFunctionParamDlg* CreateUserFilterDialog(IImageFunction* function, const KitBitmap* source);
