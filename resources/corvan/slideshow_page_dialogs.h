// resources/corvan/slideshow_page_dialogs.h
//
// The templates of the slideshow setup's tree pages and of the small dialogs they open: the
// effects page, the 3D border dialog and the gradient fill dialog (the last two are also
// opened by the frame image function's dialog). Control ids are the ones the code and the
// tests name.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_SLIDESHOW_EFFECTS = 545,
    IDD_BORDER_3D = 570,
    IDD_GRADIENT_FILL_SHOW = 573,
    IDD_GRADIENT_FILL = 580,
};

enum : WORD {
    // The effects page.
    IDC_EFF_TREE = 1829,
    IDC_EFF_GRAIN_LABEL = 1231,
    IDC_EFF_GRAIN = 1045,
    IDC_EFF_GRAIN_SPIN = 1109,
    IDC_EFF_DELAY_LABEL = 1232,
    IDC_EFF_DELAY = 1228,
    IDC_EFF_DELAY_SPIN = 1110,
    IDC_EFF_DELAY_UNIT = 1233,
    IDC_EFF_WAND_LABEL = 1237,
    IDC_EFF_WAND = 1238,
    IDC_EFF_WAND_SPIN = 1111,
    IDC_EFF_WAND_COLOR_LABEL = 1838,
    IDC_EFF_WAND_COLOR = 1243,
    IDC_EFF_PASSES_LABEL = 1406,
    IDC_EFF_PASSES = 1403,
    IDC_EFF_PASSES_SPIN = 1404,
    IDC_EFF_DEFAULT = 1245,
    IDC_EFF_DIRECTION_LABEL = 2630,
    IDC_EFF_DIRECTION = 2379,
    IDC_EFF_ADVANCED = 2628,
    IDC_EFF_WHOLE_FRAME = 2629,
    IDC_EFF_RANDOM = 2065,
    IDC_EFF_CYCLE = 2066,
    IDC_EFF_CHECK_ALL = 1839,
    IDC_EFF_CLEAR_ALL = 1407,

    // The 3D border dialog.
    IDC_B3D_INNER_STYLE = 2035,
    IDC_B3D_INNER_SPIN = 1993,
    IDC_B3D_INNER_HIGHLIGHT = 2001,
    IDC_B3D_INNER_SHADOW = 2002,
    IDC_B3D_INNER_WIDTH = 1992,
    IDC_B3D_INNER_LABEL1 = 2028,
    IDC_B3D_INNER_LABEL2 = 2029,
    IDC_B3D_OUTER_STYLE = 2036,
    IDC_B3D_OUTER_SPIN = 2000,
    IDC_B3D_OUTER_HIGHLIGHT = 2006,
    IDC_B3D_OUTER_SHADOW = 2007,
    IDC_B3D_OUTER_WIDTH = 2004,
    IDC_B3D_OUTER_LABEL1 = 2030,
    IDC_B3D_OUTER_LABEL2 = 2031,

    // The gradient fill dialog.
    IDC_GRAD_PREVIEW = 148,
    IDC_GRAD_TREE = 1909,
    IDC_GRAD_PAIR = 1970,
    IDC_GRAD_STEPS_LABEL = 1980,
    IDC_GRAD_STEPS = 1976,
    IDC_GRAD_STEPS_SPIN = 1977,
    IDC_GRAD_RANDOM_STEPS = 1978,
    IDC_GRAD_TO_LABEL = 2061,
    IDC_GRAD_STEPS_TO = 2060,
    IDC_GRAD_STEPS_TO_SPIN = 2062,
    IDC_GRAD_CHECK_ALL = 1252,
    IDC_GRAD_CLEAR_ALL = 1253,
    IDC_GRAD_PAIR_RANDOM = 2071,
    IDC_GRAD_PAIR_CYCLE = 2072,
    IDC_GRAD_RANDOM = 2078,
    IDC_GRAD_CYCLE = 2079,
};

// The template of dialog id, or null when it is not one of these.
const DLGTEMPLATE* FindSlideshowPageDialog(UINT id);
