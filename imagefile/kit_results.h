// imagefile/kit_results.h
//
// The program's own result codes, given in the kit's numbering so that they travel beside
// the kit's codes, and the texts the image window shows for every code.
#pragma once

#include "platform/afx/cstring.h"

// The program's own result codes, in the kit's numbering.
inline constexpr int kResultMissingArguments = -2;
inline constexpr int kResultNoReader = -9;
inline constexpr int kResultLoaderArguments = -13;
inline constexpr int kResultCannotCreate = -16;
inline constexpr int kResultSaveFailed = -64;
inline constexpr int kResultException = -8191;

// 1 when the code has a text; else 0 with "Unknown error".
int GetKitErrorText(int code, CString& text);
