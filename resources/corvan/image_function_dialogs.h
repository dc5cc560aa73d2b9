// resources/corvan/image_function_dialogs.h
//
// The fixed dialog templates of the image window's tools: the host dialog "Image function" that
// embeds a function's parameter dialog, its preview panel, the progress dialog shown when OK
// has to wait for a long computation, and the histogram. The parameter dialogs' own layouts
// live with the functions whose parameters they edit.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_IMAGE_FUNCTION = 472,
    IDD_PREVIEW_PANEL = 473,
    IDD_FUNCTION_PROGRESS = 590,
    IDD_HISTOGRAM = 756,
};

enum : WORD {
    // host
    IDC_FUNCTION_RESET = 99,
    IDC_FUNCTION_DEFAULT = 151,
    IDC_FUNCTION_APPLY = 1616,
    IDC_FUNCTION_AUTO_APPLY = 1617,
    IDC_FUNCTION_PARAMETERS = 1623,
    // preview panel
    IDC_PREVIEW_BUTTON = 148,
    IDC_PREVIEW_SOURCE = 1618,
    IDC_PREVIEW_RESULT = 1619,
    IDC_PREVIEW_AUTO = 1621,
    IDC_PREVIEW_FIT = 2107,
    IDC_PREVIEW_PREPARING = 2172,
    IDC_PREVIEW_PERCENT = 2173,
    // progress
    IDC_FUNCTION_PROGRESS_BAR = 1384,
    // histogram
    IDC_HISTOGRAM_CHANNEL = 2379,
    IDC_HISTOGRAM_COPY = 2835,
    IDC_HISTOGRAM_MEAN = 2836,
    IDC_HISTOGRAM_DEVIATION = 2837,
    IDC_HISTOGRAM_MEDIAN = 2838,
    IDC_HISTOGRAM_NORMALIZE = 2839,
    IDC_HISTOGRAM_RAMP = 2840,
    IDC_HISTOGRAM_CHART = 2841,
    IDC_HISTOGRAM_TOTAL = 2842,
    IDC_HISTOGRAM_LEVEL = 2843,
    IDC_HISTOGRAM_PIXELS = 2844,
    IDC_HISTOGRAM_HEIGHT = 2845,
    IDC_HISTOGRAM_VALUE_GROUP = 2846,
    IDC_HISTOGRAM_PERCENTILE = 2848,
};

// The template of id, or null.
const DLGTEMPLATE* FindImageFunctionDialog(UINT id);
