// imagewindow/internal/parameter_layouts.h
//
// What the parameter dialog shares with the layouts beyond their table: the gray point's
// controls, whose swatch the dialog repaints as the colour changes.
#pragma once

#include "imagewindow/parameter_dialog.h"

constexpr WORD kGrayLevelList = 1297;
constexpr WORD kGraySwatch = 1298; // the gray the balance maps to, beside its level list
constexpr WORD kBalanceIntensityCheck = 1862;

// The gray the balance maps to: the chosen level when it balances the intensity, else the
// gray of the balance colour.
int GrayPointTarget(BOOL balanceIntensity, int level, COLORREF color);
// The gray point layout's rule.
void GrayPointRule(CImageFunctionParamDlg& d, WORD id);
