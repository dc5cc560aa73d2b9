// resources/corvan/image_function_dialogs.cpp
//
// Templates of the image function host, its preview panel and its progress dialog. The host's
// Auto apply, Apply and Reset stay hidden and disabled: the host never offers them.
#include "resources/corvan/image_function_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// BS_PUSHBUTTON has the value 0, so an entry may add BS_DEFPUSHBUTTON or BS_AUTOCHECKBOX to this
// and get that kind of button, not a mixture of two.
constexpr DWORD kPushButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Shared by the templates below. Dialog units are measured from the font, so another name or size
// would rescale the windows as well as their text.
constexpr const char* kFont = "MS Sans Serif";

// Reset reaches from 124 to 174 while OK starts at 163; the two can overlap because Reset is
// created hidden, and showing it would need a new layout. The Parameters frame is 314 wide, enough
// for the 300-unit panels below, but at 40 it is less tall than any of them, so the buttons have
// to move down when one is placed inside it.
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
// The close box of WS_SYSMENU arrives as IDCANCEL, so closing the window and pressing Cancel take
// the same path through the dialog's code.
const DLGTEMPLATE kHost
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Image function", 8, kFont, 0, 0, 328, 68, kHostItems,
          static_cast<WORD>(std::size(kHostItems)) };

// The source and result frames are 120 wide at x 0 and 180, which leaves a gap of 60 for the
// 52-wide buttons at 124. Auto preview and Fit preview are check boxes that look like push
// buttons: they stay pressed while checked, and BS_MULTILINE lets the longer caption wrap.
// Preparing is created hidden, so code has to show it.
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
// Has no margin of its own: the result frame ends at 180 + 120 = 300, exactly the panel's width,
// and both frames fill its height of 100. As a visible child with DS_CONTROL it appears with its
// host and shares its Tab order.
const DLGTEMPLATE kPanel = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, kFont, 0, 0,
    300, 100, kPanelItems, static_cast<WORD>(std::size(kPanelItems)) };

// The single button is both the default and IDCANCEL, so Enter and Esc alike ask for the operation
// to stop. The bar's position is not part of a template; code has to move it while the work runs.
const DLGITEMTEMPLATE kProgressItems[] = {
    { "Static", "Operation is in progress...", 0xFFFF, WS_VISIBLE, 0, 7, 7, 180, 8 },
    { "msctls_progress32", "", IDC_FUNCTION_PROGRESS_BAR, WS_VISIBLE | WS_BORDER, 0, 7, 19, 180,
        10 },
    { "Button", "Cancel", IDCANCEL, kPushButton | BS_DEFPUSHBUTTON, 0, 137, 35, 50, 14 },
};
// WS_SYSMENU is left out, unlike in the host, so the caption has no close box and the Cancel
// button is the visible way out.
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
// The widest rows end at 207, leaving the same margin of 7 as on the left. The chart frame is the
// one control created hidden, and the gradient bar under it is an owner-drawn button that is
// disabled, so the dialog paints it and it takes no clicks. OK comes before Copy values in the
// table, so Tab reaches it first although it lies to the right.
const DLGTEMPLATE kHistogram
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Histogram of intensity values", 8, kFont, 0, 0, 214, 210, kHistogramItems,
          static_cast<WORD>(std::size(kHistogramItems)) };

// Expands to four entries: caption, slider, up-down and a text for the value. The up-down has no
// buddy styles, so it neither attaches to the slider nor writes a number anywhere; code must keep
// the three in step. Texts sit 3 units lower than the 14-unit slider to line up with its middle. y
// is used without brackets, so pass a plain number.
#define EFFECTS_SLIDER(y, text, track, spin, label)                                                \
    { "Static", text, 0xFFFF, WS_VISIBLE, 0, 116, y + 3, 44, 8 },                                  \
        { "msctls_trackbar32", "", track, WS_VISIBLE | WS_TABSTOP | 0x0001, 0, 160, y, 92, 14 },   \
        { "msctls_updown32", "", spin, WS_VISIBLE | 0x0020, 0, 252, y, 10, 14 },                   \
    {                                                                                              \
        "Static", "", label, WS_VISIBLE, 0, 266, y + 3, 40, 8                                      \
    }
// The four rotation buttons form one group started by None and are laid out two by two. The key
// names in their texts are just text, and the keys must be handled elsewhere. The space after \xB0
// is needed: without it the C of Ctrl would be read as another hex digit of the escape. The
// preview is owner-drawn but not disabled, so it can receive clicks.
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
// A child with a caption and without WS_VISIBLE, like the pages of the EXIF editor, so its host
// has to show it. The note at the bottom ends at 152 + 26 = 178 of 182.
const DLGTEMPLATE kEffects = { WS_CHILD | WS_CAPTION | DS_SETFONT, 0, "Effects", 8, kFont, 0, 0,
    313, 182, kEffectsItems, static_cast<WORD>(std::size(kEffectsItems)) };

// Places coefficient k in a grid of five by five: k % 5 is the column, 32 units apart, and k / 5
// the row, 16 apart. For k = 7 that is column 2 and row 1, so x = 7 + 64 = 71 and y = 16 + 16 =
// 32. The id comes from the same index of kFilterCoefficientIds, so that array must have 25
// entries in row order.
#define FILTER_CELL(k)                                                                             \
    {                                                                                              \
        "Edit", "", kFilterCoefficientIds[k],                                                      \
            WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,                               \
            static_cast<short>(7 + (k) % 5 * 32), static_cast<short>(16 + (k) / 5 * 16), 28, 12    \
    }
// The cells are listed row by row, which makes Tab go through the matrix from left to right.
// Coefficients, divisor and bias leave out ES_NUMBER, as it would refuse a minus sign. The filters
// list and its caption are created hidden, so code has to show both together.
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
// The height of 124 keeps room for the hidden filters list at y 98, below the matrix, whose last
// row ends at 80 + 12 = 92.
const DLGTEMPLATE kUserFilter = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, kFont,
    0, 0, 300, 124, kUserFilterItems, static_cast<WORD>(std::size(kUserFilterItems)) };

// The parameter dialogs of the functions that draw onto the picture or bring in a second one.
constexpr DWORD kChild = WS_VISIBLE | WS_TABSTOP;
// The heights given to these lists in the tables, 60 or 80, are for the opened list, which drops
// over the controls below and may reach past the panel's edge.
constexpr DWORD kList = kChild | WS_VSCROLL | CBS_DROPDOWNLIST;
// Accepts any text; entries that take whole numbers without a sign add ES_NUMBER. That style
// filters typing and checks no range, so the code that reads the box still has to.
constexpr DWORD kBox = kChild | WS_BORDER | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY ties an up-down to the control created just before it, so it must directly follow
// its edit in a table; an entry put between them would become the buddy. UDS_SETBUDDYINT writes
// the position into that edit, and UDS_NOTHOUSANDS keeps 1000 from being written with a separator,
// so the text reads back as a plain number. A template holds no range, so the dialog's code has to
// set one.
constexpr DWORD kUpDown = WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY
    | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// A panel without caption or frame, meant to sit inside another dialog. DS_CONTROL lets Tab pass
// from the host's controls into the panel's and out again.
constexpr DWORD kParamDialog = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;

// Expands to caption, edit and up-down, in the order the automatic buddy needs. The caption is 2
// units lower than the edit so that their texts line up. Pass ES_NUMBER as style for digits only,
// or 0 where a minus sign must be possible.
#define NUMBER_BOX(label, y, edit, spin, style)                                                    \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 4, static_cast<short>((y) + 2), 90, 8 },             \
        { "Edit", "", edit, kBox | (style), 0, 96, y, 50, 12 },                                    \
    {                                                                                              \
        UPDOWN_CLASS, "", spin, kUpDown, 0, 146, y, 10, 12                                         \
    }

// The light source buttons are listed clockwise from Top left, so the arrow keys walk round the
// corners, while their positions mirror the corners themselves. The width takes digits only, but
// the four light values run from -1000 to 1000 and therefore pass 0 as style. The background
// button is owner-drawn, so the dialog has to paint it.
const DLGITEMTEMPLATE k3DBorderItems[] = {
    { "Static", "Border style:", 0xFFFF, WS_VISIBLE, 0, 4, 6, 90, 8 },
    { "ComboBox", "", IDC_BORDER_STYLE, kList, 0, 96, 4, 120, 80 },
    { "Button", "Light source", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 4, 20, 292, 34 },
    { "Button", "Top left", IDC_BORDER_TOP_LEFT, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 30,
        80, 10 },
    { "Button", "Top right", IDC_BORDER_TOP_RIGHT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 150, 30, 80,
        10 },
    { "Button", "Bottom right", IDC_BORDER_BOTTOM_RIGHT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 150,
        42, 80, 10 },
    { "Button", "Bottom left", IDC_BORDER_BOTTOM_LEFT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 42,
        80, 10 },
    NUMBER_BOX("Border width (%):", 58, IDC_BORDER_WIDTH, IDC_BORDER_WIDTH_SPIN, ES_NUMBER),
    NUMBER_BOX("Light:", 74, IDC_BORDER_LIT, IDC_BORDER_LIT_SPIN, 0),
    NUMBER_BOX("Half light:", 90, IDC_BORDER_HALF_LIT, IDC_BORDER_HALF_LIT_SPIN, 0),
    NUMBER_BOX("Shadow:", 106, IDC_BORDER_SHADOW, IDC_BORDER_SHADOW_SPIN, 0),
    NUMBER_BOX("Half shadow:", 122, IDC_BORDER_HALF_SHADOW, IDC_BORDER_HALF_SHADOW_SPIN, 0),
    { "Static", "(per mille, from -1000 to 1000)", 0xFFFF, WS_VISIBLE, 0, 162, 76, 134, 8 },
    { "Static", "Background:", 0xFFFF, WS_VISIBLE, 0, 4, 141, 90, 8 },
    { "Button", "Color...", IDC_BORDER_BACKGROUND, kChild | BS_OWNERDRAW, 0, 96, 138, 60, 14 },
};
// The last control, the background button, ends at 138 + 14 = 152 of 156. The number rows are 16
// units apart, so one more row needs that much more height.
const DLGTEMPLATE k3DBorder = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 156, k3DBorderItems,
    static_cast<WORD>(std::size(k3DBorderItems)) };

// Color from and Color to occupy the same place: both captions are at 4, 7 and both buttons at 56,
// 4. The first pair is created hidden, and code that shows it must hide the other. The up-down
// follows the edit and so shares its number with it; the slider is tied to neither, so the dialog
// has to carry the threshold between them.
const DLGITEMTEMPLATE kRedEyeItems[] = {
    { "Static", "Color from:", 0xFFFF, 0, 0, 4, 7, 50, 8 },
    { "Button", "Color from...", IDC_REDEYE_FROM, WS_DISABLED | BS_OWNERDRAW, 0, 56, 4, 60, 14 },
    { "Static", "Color to:", 0xFFFF, WS_VISIBLE, 0, 4, 7, 50, 8 },
    { "Button", "Color to...", IDC_REDEYE_TO, kChild | BS_OWNERDRAW, 0, 56, 4, 60, 14 },
    { "Static", "Threshold:", 0xFFFF, WS_VISIBLE, 0, 4, 24, 50, 8 },
    { "Static", "(from 0 to 255)", 0xFFFF, WS_VISIBLE, 0, 120, 24, 100, 8 },
    { TRACKBAR_CLASS, "", IDC_REDEYE_THRESHOLD_TRACK, kChild | TBS_AUTOTICKS, 0, 4, 34, 220, 15 },
    { "Edit", "", IDC_REDEYE_THRESHOLD, kBox | ES_NUMBER, 0, 230, 35, 46, 12 },
    { UPDOWN_CLASS, "", IDC_REDEYE_THRESHOLD_SPIN, kUpDown, 0, 276, 35, 10, 12 },
};
const DLGTEMPLATE kRedEye = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 53, kRedEyeItems,
    static_cast<WORD>(std::size(kRedEyeItems)) };

// ES_WANTRETURN makes Enter start a new line in the text; without it Enter would press the
// dialog's default button. In each position row the list comes first, then the number with its
// up-down. Auto fit and the last button are created both hidden and disabled, so code that offers
// them must change both states.
const DLGITEMTEMPLATE kDrawTextItems[] = {
    { "Edit", "", IDC_TEXT_TEXT,
        kChild | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 4, 4,
        220, 40 },
    { "Button", "Font...", IDC_TEXT_FONT, kChild | BS_PUSHBUTTON, 0, 232, 4, 60, 14 },
    { "Button", "Auto fit", IDC_TEXT_AUTOFIT, WS_DISABLED | BS_AUTOCHECKBOX, 0, 232, 22, 60, 10 },
    { "Static", "Horizontal position:", 0xFFFF, WS_VISIBLE, 0, 4, 52, 80, 8 },
    { "ComboBox", "", IDC_TEXT_HALIGN, kList, 0, 86, 50, 60, 60 },
    { "Edit", "", IDC_TEXT_X, kBox | ES_NUMBER, 0, 152, 50, 50, 12 },
    { UPDOWN_CLASS, "", IDC_TEXT_X_SPIN, kUpDown, 0, 202, 50, 10, 12 },
    { "Static", "Vertical position:", 0xFFFF, WS_VISIBLE, 0, 4, 68, 80, 8 },
    { "ComboBox", "", IDC_TEXT_VALIGN, kList, 0, 86, 66, 60, 60 },
    { "Edit", "", IDC_TEXT_Y, kBox | ES_NUMBER, 0, 152, 66, 50, 12 },
    { UPDOWN_CLASS, "", IDC_TEXT_Y_SPIN, kUpDown, 0, 202, 66, 10, 12 },
    { "Button", "...", IDC_TEXT_MORE, WS_DISABLED | BS_PUSHBUTTON, 0, 232, 66, 20, 14 },
};
const DLGTEMPLATE kDrawText = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 84, kDrawTextItems,
    static_cast<WORD>(std::size(kDrawTextItems)) };

// Expands to caption, file name edit and browse button. The ids are fixed, so it can be used once
// in a dialog; two dialogs that use it can be served by the same code for choosing a file.
#define PICTURE_FILE(label)                                                                        \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 4, 6, 80, 8 },                                       \
        { "Edit", "", IDC_PICTURE_FILE, kBox, 0, 86, 4, 186, 12 },                                 \
    {                                                                                              \
        "Button", "...", IDC_PICTURE_BROWSE, kChild | BS_PUSHBUTTON, 0, 276, 3, 18, 14             \
    }
// Expands to a caption and a list that runs from 116 to 116 + 178 = 294, the same right edge as
// the browse button above it.
#define COMBINE_LIST(label, y, id)                                                                 \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 4, static_cast<short>((y) + 2), 110, 8 },            \
    {                                                                                              \
        "ComboBox", "", id, kList, 0, 116, y, 178, 80                                              \
    }
// Expands to five entries: one caption and two edits, each directly followed by its up-down so
// that the automatic buddy finds the right one. The row uses the full panel: 232 + 26 is 258, the
// second edit starts at 270, and its up-down ends at 290 + 10 = 300. The style goes to both edits.
#define COMBINE_PAIR(label, y, left, leftSpin, right, rightSpin, style)                            \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 4, static_cast<short>((y) + 2), 226, 8 },            \
        { "Edit", "", left, kBox | (style), 0, 232, y, 26, 12 },                                   \
        { UPDOWN_CLASS, "", leftSpin, kUpDown, 0, 258, y, 10, 12 },                                \
        { "Edit", "", right, kBox | (style), 0, 270, y, 20, 12 },                                  \
    {                                                                                              \
        UPDOWN_CLASS, "", rightSpin, kUpDown, 0, 290, y, 10, 12                                    \
    }
// The two origins pass 0 as style, so a rectangle may start at a negative place, while the size
// takes digits only. The region button and its note lie over the first list's row, and the small
// buttons at x 276 lie over the ends of three lists, which reach 294. All of these are created
// hidden, so showing one means making room for it first.
const DLGITEMTEMPLATE kCombineItems[] = {
    PICTURE_FILE("Source file name:"),
    { "Button", "Define source region...", IDC_COMBINE_REGION, BS_PUSHBUTTON, 0, 4, 20, 90, 14 },
    { "Static", "(Source region is not defined.)", 0xFFFF, 0, 0, 100, 23, 150, 8 },
    COMBINE_LIST("Treatment of the source:", 22, IDC_COMBINE_SOURCE),
    COMBINE_LIST("Treatment of the destination:", 38, IDC_COMBINE_DESTINATION),
    COMBINE_LIST("Binary operation:", 54, IDC_COMBINE_OPERATION),
    COMBINE_LIST("Treatment of the result:", 70, IDC_COMBINE_RESULT),
    COMBINE_PAIR("Origin of the destination rectangle (left, top):", 88, IDC_COMBINE_X,
        IDC_COMBINE_X_SPIN, IDC_COMBINE_Y, IDC_COMBINE_Y_SPIN, 0),
    COMBINE_PAIR("Size of the rectangle (both source and destination rectangles):", 102,
        IDC_COMBINE_WIDTH, IDC_COMBINE_WIDTH_SPIN, IDC_COMBINE_HEIGHT, IDC_COMBINE_HEIGHT_SPIN,
        ES_NUMBER),
    COMBINE_PAIR("Origin of the source rectangle (left, top):", 116, IDC_COMBINE_SOURCE_X,
        IDC_COMBINE_SOURCE_X_SPIN, IDC_COMBINE_SOURCE_Y, IDC_COMBINE_SOURCE_Y_SPIN, 0),
    { "Button", "...", IDC_COMBINE_MORE_SOURCE, WS_DISABLED | BS_PUSHBUTTON, 0, 276, 22, 18, 12 },
    { "Button", "...", IDC_COMBINE_MORE_DESTINATION, WS_DISABLED | BS_PUSHBUTTON, 0, 276, 38, 18,
        12 },
    { "Button", "...", IDC_COMBINE_MORE_RESULT, WS_DISABLED | BS_PUSHBUTTON, 0, 276, 70, 18, 12 },
};
// The last pair ends at 116 + 12 = 128 of 132. The hidden entries are counted in the item total
// too, since they are created like the others.
const DLGTEMPLATE kCombine = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 132, kCombineItems,
    static_cast<WORD>(std::size(kCombineItems)) };

// The depth goes from 0.0 to 100.0, so its edit leaves out ES_NUMBER, which would refuse the
// decimal point, and it has no up-down, which counts in whole numbers. The slider has whole
// positions as well, so fractions have to be scaled between it and the edit by the dialog's code.
// Tile starts the radio group and Stretch is its second choice.
const DLGITEMTEMPLATE kUnderlayItems[] = {
    PICTURE_FILE("Underlay file name:"),
    { "Button", "Type", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 4, 22, 292, 36 },
    { "Button", "Tile", IDC_UNDERLAY_TILE, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 32, 100,
        10 },
    { "Button", "Stretch", IDC_UNDERLAY_STRETCH, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 44, 100,
        10 },
    { "Button", "Emboss underlying image:", IDC_UNDERLAY_EMBOSS, kChild | BS_AUTOCHECKBOX, 0, 4, 64,
        150, 10 },
    { "Static", "Depth:", 0xFFFF, WS_VISIBLE, 0, 14, 80, 50, 8 },
    { "Static", "(from 0.0 to 100.0)", 0xFFFF, WS_VISIBLE, 0, 120, 80, 100, 8 },
    { TRACKBAR_CLASS, "", IDC_EMBOSS_DEPTH_TRACK, kChild | TBS_AUTOTICKS, 0, 14, 90, 210, 15 },
    { "Edit", "", IDC_EMBOSS_DEPTH, kBox, 0, 230, 91, 60, 12 },
    { "Static", "Direction:", 0xFFFF, WS_VISIBLE, 0, 14, 112, 50, 8 },
    { "ComboBox", "", IDC_EMBOSS_DIRECTION, kList, 0, 66, 110, 100, 80 },
};
// The direction list starts at 110, close to the bottom at 126. That is enough for the closed box,
// and the opened list is a window of its own that the panel does not clip.
const DLGTEMPLATE kUnderlay = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 126, kUnderlayItems,
    static_cast<WORD>(std::size(kUnderlayItems)) };

// Expands to caption, edit and up-down on the fixed line at y 120, so only x changes between the
// four margins. With x = 76 the caption starts at 76, the edit at 104 and the up-down at 134,
// ending at 144, before the next one at 148.
#define MARGIN_BOX(label, x, edit, spin)                                                           \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, x, 122, 28, 8 },                                     \
        { "Edit", "", edit, kBox | ES_NUMBER, 0, static_cast<short>((x) + 28), 120, 30, 12 },      \
    {                                                                                              \
        UPDOWN_CLASS, "", spin, kUpDown, 0, static_cast<short>((x) + 58), 120, 10, 12              \
    }
// Two radio groups share this table. Text stamp and Image stamp form the first, which ends at the
// text edit because that carries WS_GROUP; the rotation buttons form the second, started by None.
// Without these marks, choosing a rotation would clear the kind of stamp. The picture box is
// CBS_DROPDOWN, so a path can be typed as well as picked. The colour buttons and the preview are
// owner-drawn and have to be painted by the dialog.
const DLGITEMTEMPLATE kStampItems[] = {
    { "Button", "Text stamp", IDC_STAMP_IS_TEXT, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 4,
        100, 10 },
    { "Button", "Image stamp", IDC_STAMP_IMAGE, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 150, 4, 100,
        10 },
    { "Static", "Text:", IDC_STAMP_TEXT_LABEL, WS_VISIBLE, 0, 4, 20, 34, 8 },
    { "Edit", "", IDC_STAMP_TEXT, kBox | WS_GROUP, 0, 40, 18, 226, 12 },
    { "Button", ">>", IDC_STAMP_FIELDS, kChild | BS_PUSHBUTTON, 0, 270, 17, 22, 14 },
    { "Static", "Color:", 0xFFFF, WS_VISIBLE, 0, 4, 37, 34, 8 },
    { "Button", "Color...", IDC_STAMP_TEXT_COLOR, kChild | BS_OWNERDRAW, 0, 40, 34, 40, 14 },
    { "Button", "Background:", IDC_STAMP_BACKGROUND, kChild | BS_AUTOCHECKBOX, 0, 88, 36, 56, 10 },
    { "Button", "Color...", IDC_STAMP_BACKGROUND_COLOR, kChild | BS_OWNERDRAW, 0, 146, 34, 40, 14 },
    { "Button", "Font...", IDC_STAMP_FONT, kChild | BS_PUSHBUTTON, 0, 194, 34, 40, 14 },
    { "Static", "", IDC_STAMP_FONT_LABEL, WS_VISIBLE, 0, 238, 37, 58, 8 },
    { "Static", "Picture:", 0xFFFF, WS_VISIBLE, 0, 4, 56, 34, 8 },
    { "ComboBox", "", IDC_STAMP_PATH, kChild | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 40,
        54, 226, 80 },
    { "Button", "...", IDC_STAMP_BROWSE, kChild | BS_PUSHBUTTON, 0, 270, 53, 22, 14 },
    { "Button", "Transparent:", IDC_STAMP_TRANSPARENT, kChild | BS_AUTOCHECKBOX, 0, 40, 73, 56,
        10 },
    { "Button", "Color...", IDC_STAMP_TRANSPARENT_COLOR, kChild | BS_OWNERDRAW, 0, 98, 71, 40, 14 },
    { "Button", "Pick...", IDC_STAMP_PICK, kChild | BS_PUSHBUTTON, 0, 142, 71, 30, 14 },
    { "Button", "", IDC_STAMP_PREVIEW, WS_VISIBLE | BS_OWNERDRAW, 0, 230, 70, 62, 44 },
    { "Button", "Blend 50%", IDC_STAMP_BLEND, kChild | BS_AUTOCHECKBOX, 0, 4, 90, 80, 10 },
    { "Static", "Horizontal:", 0xFFFF, WS_VISIBLE, 0, 4, 106, 44, 8 },
    { "ComboBox", "", IDC_STAMP_HALIGN, kList, 0, 50, 104, 60, 60 },
    { "Static", "Vertical:", 0xFFFF, WS_VISIBLE, 0, 120, 106, 34, 8 },
    { "ComboBox", "", IDC_STAMP_VALIGN, kList, 0, 156, 104, 60, 60 },
    MARGIN_BOX("Left:", 4, IDC_STAMP_LEFT_MARGIN, IDC_STAMP_LEFT_SPIN),
    MARGIN_BOX("Top:", 76, IDC_STAMP_TOP_MARGIN, IDC_STAMP_TOP_SPIN),
    MARGIN_BOX("Right:", 148, IDC_STAMP_RIGHT_MARGIN, IDC_STAMP_RIGHT_SPIN),
    MARGIN_BOX("Bottom:", 220, IDC_STAMP_BOTTOM_MARGIN, IDC_STAMP_BOTTOM_SPIN),
    { "Button", "Rotation", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 4, 136, 292, 24 },
    { "Button", "None", IDC_STAMP_ROTATE_NONE, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 146,
        70, 10 },
    { "Button", "-90 degrees", IDC_STAMP_ROTATE_LEFT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 90, 146,
        70, 10 },
    { "Button", "+90 degrees", IDC_STAMP_ROTATE_RIGHT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 170, 146,
        70, 10 },
};
// The tallest of the parameter panels: the rotation frame ends at 136 + 24 = 160 of 164.
const DLGTEMPLATE kStamp = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 164, kStampItems,
    static_cast<WORD>(std::size(kStampItems)) };
#undef MARGIN_BOX

// The frame dialog as the editor shows it.
const DLGITEMTEMPLATE kFrameItems[] = {
    // Each radio pair in a group of its own, in tab order.
    { "Button", "Generated", IDC_FRAME_GENERATED, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 4,
        80, 10 },
    { "Button", "Image", IDC_FRAME_IMAGE, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 4, 54, 80, 10 },
    { "Static", "Band width:", IDC_FRAME_BAND_LABEL, WS_VISIBLE | WS_GROUP, 0, 16, 20, 50, 8 },
    { "Edit", "", IDC_FRAME_BAND_WIDTH, kBox | ES_NUMBER | WS_GROUP, 0, 68, 18, 40, 12 },
    { UPDOWN_CLASS, "", IDC_FRAME_BAND_WIDTH_SPIN, kUpDown, 0, 108, 18, 10, 12 },
    { "Button", "Inner/Outer...", IDC_FRAME_BORDERS, WS_VISIBLE | BS_PUSHBUTTON, 0, 130, 17, 60,
        14 },
    { "Button", "Color", IDC_FRAME_FILL_COLOR, kChild | WS_GROUP | BS_AUTORADIOBUTTON, 0, 16, 36,
        50, 10 },
    { "Button", "Gradient fill", IDC_FRAME_FILL_GRADIENT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 130,
        36, 60, 10 },
    { "Button", "Color...", IDC_FRAME_COLOR, kChild | WS_GROUP | BS_OWNERDRAW, 0, 68, 34, 40, 14 },
    { "Button", "...", IDC_FRAME_GRADIENT, WS_VISIBLE | BS_PUSHBUTTON, 0, 192, 34, 18, 14 },
    { "ComboBox", "", IDC_FRAME_PATH,
        kChild | WS_GROUP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 16, 68, 250, 80 },
    { "Button", "...", IDC_FRAME_BROWSE, kChild | BS_PUSHBUTTON, 0, 270, 67, 22, 14 },
    { "Button", "Stretch soruce image", IDC_FRAME_STRETCH, kChild | BS_AUTOCHECKBOX, 0, 16, 86, 100,
        10 },
    { "Button", "Positions...", IDC_FRAME_POSITIONS, kChild | BS_PUSHBUTTON, 0, 130, 84, 60, 14 },
};
// In its table the Generated and Image buttons stand side by side although they are drawn at y 4
// and 54, because a radio group must be an unbroken run. The band caption's WS_GROUP ends that
// run, and the one on the Color radio button starts the next; without them, picking a fill would
// clear the choice of Generated or Image.
const DLGTEMPLATE kFrameSettings = { kParamDialog, 0, "", 8, kFont, 0, 0, 300, 102, kFrameItems,
    static_cast<WORD>(std::size(kFrameItems)) };
#undef NUMBER_BOX
#undef PICTURE_FILE
#undef COMBINE_LIST
#undef COMBINE_PAIR

// The positions of a frame picture: the editor over most of the dialog, the markers of each
// edge with their add and delete buttons on the right, the dragged object's place below them.
constexpr DWORD kReadOnly = WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
// Expands to four entries: caption, count, add and delete. The count is read-only, so it changes
// when code sets it and not by typing. The columns end at 320 + 14 = 334, inside the Markers
// frame, which ends at 338.
#define EDGE_ROW(label, y, count, add, remove)                                                     \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 250, static_cast<short>((y) + 2), 30, 8 },           \
        { "Edit", "", count, kReadOnly | ES_NUMBER, 0, 282, y, 20, 12 },                           \
        { "Button", "+", add, kPushButton, 0, 304, y, 14, 12 },                                    \
    {                                                                                              \
        "Button", "-", remove, kPushButton, 0, 320, y, 14, 12                                      \
    }
// A read-only edit, not a static text, so the number can still be selected and copied. It ends at
// 282 + 52 = 334, level with the delete buttons of EDGE_ROW.
#define PLACE_ROW(label, y, id)                                                                    \
    { "Static", label, 0xFFFF, WS_VISIBLE, 0, 250, static_cast<short>((y) + 2), 30, 8 },           \
    {                                                                                              \
        "Edit", "", id, kReadOnly, 0, 282, y, 52, 12                                               \
    }
// The right column stacks its frames with gaps of 4: Markers from 4 to 74, Center from 78 to 108
// and Position from 112 to 174. The buttons then end at 179 + 14 = 193, level with the bottom of
// the editor at 7 + 186. Marker rows are 14 units apart, and position rows 12, the height of their
// boxes, so those touch.
const DLGITEMTEMPLATE kPositionsItems[] = {
    { "Static", "", IDC_POSITIONS_EDITOR, WS_VISIBLE | SS_BLACKFRAME, 0, 7, 7, 236, 186 },
    { "Button", "Markers", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 246, 4, 92, 70 },
    EDGE_ROW(
        "Left:", 16, IDC_POSITIONS_LEFT_COUNT, IDC_POSITIONS_ADD_LEFT, IDC_POSITIONS_DELETE_LEFT),
    EDGE_ROW("Top:", 30, IDC_POSITIONS_TOP_COUNT, IDC_POSITIONS_ADD_TOP, IDC_POSITIONS_DELETE_TOP),
    EDGE_ROW("Right:", 44, IDC_POSITIONS_RIGHT_COUNT, IDC_POSITIONS_ADD_RIGHT,
        IDC_POSITIONS_DELETE_RIGHT),
    EDGE_ROW("Bottom:", 58, IDC_POSITIONS_BOTTOM_COUNT, IDC_POSITIONS_ADD_BOTTOM,
        IDC_POSITIONS_DELETE_BOTTOM),
    { "Button", "Center", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 246, 78, 92, 30 },
    { "Button", "&Horizontal", IDC_POSITIONS_CENTER_HORIZONTAL, kPushButton, 0, 250, 89, 42, 14 },
    { "Button", "&Vertical", IDC_POSITIONS_CENTER_VERTICAL, kPushButton, 0, 294, 89, 40, 14 },
    { "Button", "Position", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 246, 112, 92, 62 },
    PLACE_ROW("X:", 122, IDC_POSITIONS_X),
    PLACE_ROW("Y:", 134, IDC_POSITIONS_Y),
    PLACE_ROW("Width:", 146, IDC_POSITIONS_WIDTH),
    PLACE_ROW("Height:", 158, IDC_POSITIONS_HEIGHT),
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 246, 179, 44, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 294, 179, 44, 14 },
};
// A window of its own with OK and Cancel, unlike the parameter panels, which have neither. It is
// found through the same table as they are.
const DLGTEMPLATE kPositions
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "Positions",
          8, kFont, 0, 0, 344, 200, kPositionsItems,
          static_cast<WORD>(std::size(kPositionsItems)) };
#undef EDGE_ROW
#undef PLACE_ROW

// Ties an id to its template. The pointer refers to one of the constant templates above, so a row
// owns nothing and copying one is harmless.
struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
// A new template needs a row here, or FindImageFunctionDialog cannot return it. The search stops
// at the first match, so ids must differ; a second row with the same id would be out of reach. The
// order has no other meaning.
const Row kDialogs[] = {
    { IDD_IMAGE_FUNCTION, &kHost },
    { IDD_PREVIEW_PANEL, &kPanel },
    { IDD_FUNCTION_PROGRESS, &kProgress },
    { IDD_HISTOGRAM, &kHistogram },
    { IDD_EFFECTS_PAGE, &kEffects },
    { IDD_USER_FILTER, &kUserFilter },
    { IDD_3D_BORDER, &k3DBorder },
    { IDD_RED_EYE, &kRedEye },
    { IDD_DRAW_TEXT, &kDrawText },
    { IDD_COMBINE, &kCombine },
    { IDD_UNDERLAY, &kUnderlay },
    { IDD_STAMP, &kStamp },
    { IDD_FRAME_SETTINGS, &kFrameSettings },
    { IDD_FRAME_POSITIONS, &kPositions },
};

} // namespace

// Looks the id up row by row; with a table this short, nothing faster is needed. The result points
// at constant data that lasts for the program's run, so callers may keep it but must not free or
// change it.
const DLGTEMPLATE* FindImageFunctionDialog(UINT id)
{
    for (const Row& row : kDialogs) {
        if (row.id == id)
            return row.dialog;
    }
    // Reached when no row matches. Null is the same answer FindImageFileDialog gives for an id it
    // does not have, so callers can test both in one way.
    return nullptr;
}
