// resources/corvan/image_function_dialogs.cpp
//
// Templates of the image function host, its preview panel and its progress dialog. The host's
// Auto apply, Apply and Reset stay hidden and disabled: the host never offers them.
#include "resources/corvan/image_function_dialogs.h"

#include <iterator>

namespace {

constexpr DWORD kPushButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr const char* kFont = "MS Sans Serif";

const DLGITEMTEMPLATE kHostItems[] = {
    { "Button", "Parameters", IDC_FUNCTION_PARAMETERS, WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 314, 40 },
    { "Button", "Auto apply", IDC_FUNCTION_AUTO_APPLY, WS_DISABLED | BS_AUTOCHECKBOX, 0, 7, 50, 60,
        10 },
    { "Button", "Apply", IDC_FUNCTION_APPLY, WS_DISABLED | BS_PUSHBUTTON, 0, 70, 48, 50, 14 },
    { "Button", "Reset", IDC_FUNCTION_RESET, WS_DISABLED | BS_PUSHBUTTON, 0, 124, 48, 50, 14 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 163, 48, 50, 14 },
    { "Button", "Default", IDC_FUNCTION_DEFAULT, kPushButton, 0, 217, 48, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 271, 48, 50, 14 },
};
const DLGTEMPLATE kHost
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Image function", 8, kFont, 0, 0, 328, 68, kHostItems,
          static_cast<WORD>(std::size(kHostItems)) };

const DLGITEMTEMPLATE kPanelItems[] = {
    { "Static", "", IDC_PREVIEW_SOURCE, WS_VISIBLE | SS_BLACKFRAME, 0, 0, 0, 120, 100 },
    { "Static", "", IDC_PREVIEW_RESULT, WS_VISIBLE | SS_BLACKFRAME, 0, 180, 0, 120, 100 },
    { "Button", "Preview ->", IDC_PREVIEW_BUTTON, kPushButton, 0, 124, 4, 52, 14 },
    { "Button", "Auto preview", IDC_PREVIEW_AUTO, kPushButton | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0,
        124, 22, 52, 14 },
    { "Button", "Fit preview in box", IDC_PREVIEW_FIT,
        kPushButton | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_MULTILINE, 0, 124, 40, 52, 20 },
    { "Static", "Preparing...", IDC_PREVIEW_PREPARING, SS_CENTER, 0, 124, 70, 52, 8 },
    { "Static", "", IDC_PREVIEW_PERCENT, WS_VISIBLE | SS_CENTER, 0, 124, 82, 52, 8 },
};
const DLGTEMPLATE kPanel = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, kFont, 0, 0,
    300, 100, kPanelItems, static_cast<WORD>(std::size(kPanelItems)) };

const DLGITEMTEMPLATE kProgressItems[] = {
    { "Static", "Operation is in progress...", 0xFFFF, WS_VISIBLE, 0, 7, 7, 180, 8 },
    { "msctls_progress32", "", IDC_FUNCTION_PROGRESS_BAR, WS_VISIBLE | WS_BORDER, 0, 7, 19, 180,
        10 },
    { "Button", "Cancel", IDCANCEL, kPushButton | BS_DEFPUSHBUTTON, 0, 137, 35, 50, 14 },
};
const DLGTEMPLATE kProgress = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
    "Operation is in progress", 8, kFont, 0, 0, 194, 56, kProgressItems,
    static_cast<WORD>(std::size(kProgressItems)) };

// The chart placeholder is laid out 512 pixels wide by the dialog, which grows with it.
const DLGITEMTEMPLATE kHistogramItems[] = {
    { "Static", "Channel:", 0xFFFF, WS_VISIBLE, 0, 7, 9, 34, 8 },
    { "ComboBox", "", IDC_HISTOGRAM_CHANNEL,
        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 44, 7, 80, 60 },
    { "Button", "&Normalize peaks", IDC_HISTOGRAM_NORMALIZE,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 132, 8, 80, 10 },
    { "Static", "", IDC_HISTOGRAM_CHART, SS_BLACKFRAME, 0, 7, 24, 200, 100 },
    { "Button", "gradient", IDC_HISTOGRAM_RAMP, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 7, 126,
        200, 8 },
    { "Static", "Mean:", 0xFFFF, WS_VISIBLE, 0, 7, 140, 50, 8 },
    { "Static", "", IDC_HISTOGRAM_MEAN, WS_VISIBLE, 0, 60, 140, 50, 8 },
    { "Static", "Deviation:", 0xFFFF, WS_VISIBLE, 0, 7, 150, 50, 8 },
    { "Static", "", IDC_HISTOGRAM_DEVIATION, WS_VISIBLE, 0, 60, 150, 50, 8 },
    { "Static", "Median:", 0xFFFF, WS_VISIBLE, 0, 7, 160, 50, 8 },
    { "Static", "", IDC_HISTOGRAM_MEDIAN, WS_VISIBLE, 0, 60, 160, 50, 8 },
    { "Static", "Total pixels:", 0xFFFF, WS_VISIBLE, 0, 7, 170, 50, 8 },
    { "Static", "", IDC_HISTOGRAM_TOTAL, WS_VISIBLE, 0, 60, 170, 50, 8 },
    { "Button", "Value", IDC_HISTOGRAM_VALUE_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 116, 134, 91, 50 },
    { "Static", "Intensity:", 0xFFFF, WS_VISIBLE, 0, 120, 144, 44, 8 },
    { "Static", "", IDC_HISTOGRAM_LEVEL, WS_VISIBLE, 0, 166, 144, 38, 8 },
    { "Static", "Pixels:", 0xFFFF, WS_VISIBLE, 0, 120, 153, 44, 8 },
    { "Static", "", IDC_HISTOGRAM_PIXELS, WS_VISIBLE, 0, 166, 153, 38, 8 },
    { "Static", "Height level:", 0xFFFF, WS_VISIBLE, 0, 120, 162, 44, 8 },
    { "Static", "", IDC_HISTOGRAM_HEIGHT, WS_VISIBLE, 0, 166, 162, 38, 8 },
    { "Static", "Percentile:", 0xFFFF, WS_VISIBLE, 0, 120, 171, 44, 8 },
    { "Static", "", IDC_HISTOGRAM_PERCENTILE, WS_VISIBLE, 0, 166, 171, 38, 8 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 157, 190, 50, 14 },
    { "Button", "Copy &values", IDC_HISTOGRAM_COPY, kPushButton, 0, 103, 190, 50, 14 },
};
const DLGTEMPLATE kHistogram
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Histogram of intensity values", 8, kFont, 0, 0, 214, 210, kHistogramItems,
          static_cast<WORD>(std::size(kHistogramItems)) };

#define EFFECTS_SLIDER(y, text, track, spin, label)                                                \
    { "Static", text, 0xFFFF, WS_VISIBLE, 0, 116, y + 3, 44, 8 },                                  \
        { "msctls_trackbar32", "", track, WS_VISIBLE | WS_TABSTOP | 0x0001, 0, 160, y, 92, 14 },   \
        { "msctls_updown32", "", spin, WS_VISIBLE | 0x0020, 0, 252, y, 10, 14 },                   \
    {                                                                                              \
        "Static", "", label, WS_VISIBLE, 0, 266, y + 3, 40, 8                                      \
    }
const DLGITEMTEMPLATE kEffectsItems[] = {
    { "Button", "", IDC_EFFECTS_PREVIEW, WS_VISIBLE | BS_OWNERDRAW, 0, 7, 7, 100, 80 },
    EFFECTS_SLIDER(7, "Brightness:", IDC_EFFECTS_BRIGHTNESS, IDC_EFFECTS_BRIGHTNESS_SPIN,
        IDC_EFFECTS_BRIGHTNESS_LABEL),
    EFFECTS_SLIDER(27, "Contrast:", IDC_EFFECTS_CONTRAST, IDC_EFFECTS_CONTRAST_SPIN,
        IDC_EFFECTS_CONTRAST_LABEL),
    EFFECTS_SLIDER(47, "Saturation:", IDC_EFFECTS_SATURATION, IDC_EFFECTS_SATURATION_SPIN,
        IDC_EFFECTS_SATURATION_LABEL),
    EFFECTS_SLIDER(67, "Hue:", IDC_EFFECTS_HUE, IDC_EFFECTS_HUE_SPIN, IDC_EFFECTS_HUE_LABEL),
    { "Button", "Flip", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 7, 92, 100, 38 },
    { "Button", "&Vertically", IDC_EFFECTS_VERTICALLY, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
        13, 103, 88, 10 },
    { "Button", "H&orizontally", IDC_EFFECTS_HORIZONTALLY,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 13, 115, 88, 10 },
    { "Button", "Rotation", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 116, 92, 190, 38 },
    { "Button", "None", IDC_EFFECTS_ROTATE_NONE,
        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 122, 103, 80, 10 },
    { "Button", "-90\xC2\xB0 Ctrl+I", IDC_EFFECTS_ROTATE_LEFT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0,
        210, 103, 90, 10 },
    { "Button", "+90\xC2\xB0 Ctrl+O", IDC_EFFECTS_ROTATE_RIGHT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0,
        122, 115, 80, 10 },
    { "Button", "+180\xC2\xB0", IDC_EFFECTS_ROTATE_HALF, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 210,
        115, 90, 10 },
    { "Button", "A&uto apply", IDC_EFFECTS_AUTO_APPLY, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
        7, 136, 60, 10 },
    { "Button", "&Reset", IDC_EFFECTS_RESET, kPushButton, 0, 256, 134, 50, 14 },
    { "Static",
        "These changes don't affect the original image file. They will be saved into the album "
        "file or temporary file for the folder. To save settings permanently use 'Save as' menu "
        "command in the image frame or switch to Edit mode.",
        0xFFFF, WS_VISIBLE, 0, 7, 152, 299, 26 },
};
#undef EFFECTS_SLIDER
const DLGTEMPLATE kEffects = { WS_CHILD | WS_CAPTION | DS_SETFONT, 0, "Effects", 8, kFont, 0, 0,
    313, 182, kEffectsItems, static_cast<WORD>(std::size(kEffectsItems)) };

#define FILTER_CELL(k)                                                                             \
    {                                                                                              \
        "Edit", "", kFilterCoefficientIds[k],                                                      \
            WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,                               \
            static_cast<short>(7 + (k) % 5 * 32), static_cast<short>(16 + (k) / 5 * 16), 28, 12    \
    }
const DLGITEMTEMPLATE kUserFilterItems[] = {
    { "Static", "Matrix of coefficients:", 0xFFFF, WS_VISIBLE, 0, 7, 4, 160, 8 },
    FILTER_CELL(0),
    FILTER_CELL(1),
    FILTER_CELL(2),
    FILTER_CELL(3),
    FILTER_CELL(4),
    FILTER_CELL(5),
    FILTER_CELL(6),
    FILTER_CELL(7),
    FILTER_CELL(8),
    FILTER_CELL(9),
    FILTER_CELL(10),
    FILTER_CELL(11),
    FILTER_CELL(12),
    FILTER_CELL(13),
    FILTER_CELL(14),
    FILTER_CELL(15),
    FILTER_CELL(16),
    FILTER_CELL(17),
    FILTER_CELL(18),
    FILTER_CELL(19),
    FILTER_CELL(20),
    FILTER_CELL(21),
    FILTER_CELL(22),
    FILTER_CELL(23),
    FILTER_CELL(24),
    { "Static", "Divisor factor:", 0xFFFF, WS_VISIBLE, 0, 176, 18, 60, 8 },
    { "Edit", "", IDC_FILTER_DIVISOR, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 240,
        16, 50, 12 },
    { "Button", "Divisor is sum of coefficients", IDC_FILTER_DIVISOR_IS_SUM,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 176, 33, 120, 10 },
    { "Static", "Bias offset:", 0xFFFF, WS_VISIBLE, 0, 176, 50, 60, 8 },
    { "Edit", "", IDC_FILTER_BIAS, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 240, 48,
        50, 12 },
    { "Button", "Load...", IDC_FILTER_LOAD, kPushButton, 0, 176, 68, 54, 14 },
    { "Button", "Save...", IDC_FILTER_SAVE, kPushButton, 0, 236, 68, 54, 14 },
    { "Static", "Filters list:", 0xFFFF, 0, 0, 7, 100, 60, 8 },
    { "ComboBox", "", IDC_FILTER_LIST, WS_VSCROLL | CBS_DROPDOWNLIST, 0, 70, 98, 150, 60 },
};
#undef FILTER_CELL
const DLGTEMPLATE kUserFilter = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, kFont,
    0, 0, 300, 124, kUserFilterItems, static_cast<WORD>(std::size(kUserFilterItems)) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
const Row kDialogs[] = {
    { IDD_IMAGE_FUNCTION, &kHost },
    { IDD_PREVIEW_PANEL, &kPanel },
    { IDD_FUNCTION_PROGRESS, &kProgress },
    { IDD_HISTOGRAM, &kHistogram },
    { IDD_EFFECTS_PAGE, &kEffects },
    { IDD_USER_FILTER, &kUserFilter },
};

} // namespace

const DLGTEMPLATE* FindImageFunctionDialog(UINT id)
{
    for (const Row& row : kDialogs) {
        if (row.id == id)
            return row.dialog;
    }
    return nullptr;
}
