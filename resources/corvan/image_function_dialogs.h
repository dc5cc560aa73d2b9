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
    IDD_EFFECTS_PAGE = 229,
    IDD_USER_FILTER = 497,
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
    // effects page
    IDC_EFFECTS_VERTICALLY = 1001,
    IDC_EFFECTS_HORIZONTALLY = 1002,
    IDC_EFFECTS_BRIGHTNESS_LABEL = 1056,
    IDC_EFFECTS_CONTRAST_LABEL = 1057,
    IDC_EFFECTS_SATURATION_LABEL = 1058,
    IDC_EFFECTS_HUE_LABEL = 1059,
    IDC_EFFECTS_BRIGHTNESS = 1114,
    IDC_EFFECTS_CONTRAST = 1115,
    IDC_EFFECTS_BRIGHTNESS_SPIN = 1116,
    IDC_EFFECTS_CONTRAST_SPIN = 1117,
    IDC_EFFECTS_SATURATION = 1118,
    IDC_EFFECTS_SATURATION_SPIN = 1119,
    IDC_EFFECTS_HUE = 1120,
    IDC_EFFECTS_HUE_SPIN = 1121,
    IDC_EFFECTS_PREVIEW = 1179,
    IDC_EFFECTS_AUTO_APPLY = 1180,
    IDC_EFFECTS_RESET = 99,
    IDC_EFFECTS_ROTATE_NONE = 2307,
    IDC_EFFECTS_ROTATE_LEFT = 2312,
    IDC_EFFECTS_ROTATE_RIGHT = 2314,
    IDC_EFFECTS_ROTATE_HALF = 2316,
    // user filter
    IDC_FILTER_DIVISOR = 1935,
    IDC_FILTER_BIAS = 1937,
    IDC_FILTER_DIVISOR_IS_SUM = 1938,
    IDC_FILTER_LIST = 1943,
    IDC_FILTER_LOAD = 1945,
    IDC_FILTER_SAVE = 1253,
};

// The user filter dialog's 25 coefficient boxes, row by row from the top left.
inline constexpr WORD kFilterCoefficientIds[25]
    = { 1940, 1942, 1944, 1946, 1948, 1950, 1951, 1952, 1953, 1954, 1955, 1956, 1957, 1958, 1959,
          1960, 1961, 1962, 1963, 1964, 1965, 1966, 1967, 1968, 1969 };

// The template of id, or null.
const DLGTEMPLATE* FindImageFunctionDialog(UINT id);
