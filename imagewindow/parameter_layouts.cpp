// imagewindow/parameter_layouts.cpp
//
// The layouts of the functions' parameter dialogs: each function's rows in the shared control
// patterns, the rules of the layouts that have their own, and the table the dialogs find them
// in.
#include "imagewindow/parameter_dialog.h"

#include "imagewindow/internal/parameter_layouts.h"

#include "core/color_functions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/spin_control.h"
#include "core/registered_messages.h"
#include "imageedit/color_functions.h"
#include "imageedit/combine_functions.h"
#include "imageedit/drawing_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/stamp_frame_functions.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_saving.h"
#include "imagewindow/drawing_dialogs.h"
#include "imagewindow/frame_dialog.h"
#include "imagewindow/user_filter_dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// ---- the layouts --------------------------------------------------------------------------------

constexpr WORD kPickColorButton = 2859; // the pipette beside a colour button

// The value is what the property stores and the text is what the list shows; the numbering starts
// at 1, so 0 matches no entry here.
constexpr ParamChoice kRemapOperations[] = { { 1, "<Brightness of color channel>" },
    { 2, "<Contrast of color channel>" }, { 3, "<Invert color channel>" } };
// The stored value is the gray level itself, the same number its text shows three times. The
// levels rise by 16 up to 192 and by 12 after that.
constexpr ParamChoice kGrayLevels[] = { { 128, "RGB(128, 128, 128)" },
    { 144, "RGB(144, 144, 144)" }, { 160, "RGB(160, 160, 160)" }, { 176, "RGB(176, 176, 176)" },
    { 192, "RGB(192, 192, 192)" }, { 204, "RGB(204, 204, 204)" }, { 216, "RGB(216, 216, 216)" },
    { 228, "RGB(228, 228, 228)" } };
// The values run clockwise in steps of 45 degrees from north, so 3 is South-East and 7 is
// North-West. The underlay offers this list too, through the rows it copies from kEmboss.
constexpr ParamChoice kEmbossDirections[] = { { 0, "North" }, { 1, "North-East" }, { 2, "East" },
    { 3, "South-East" }, { 4, "South" }, { 5, "South-West" }, { 6, "West" }, { 7, "North-West" } };
// The first button stores 1 and the second 0: a radio entry ties a value to a button id, and its
// place in the table says nothing about the value.
constexpr ParamChoice kHalftoneTypes[] = { { 1, "View", 1851 }, { 0, "Print", 1852 } };
// Used by both the remap and the noise rows. The button ids can repeat because an id has to be
// unique only within one dialog.
constexpr ParamChoice kChannelRadios[] = { { 0, "All channels", 1748 }, { 1, "Red", 1749 },
    { 2, "Green", 1750 }, { 3, "Blue", 1751 } };

// A signed percentage held in tenths: the range -1000 to 1000 with scale 10 and one decimal shows
// a stored 255 as "25.5%". The last id is 0 because the real pattern has no up-down id of its own.
#define PERCENT_ROW(pid, label, track, edit)                                                       \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamReal, pid, label, "(from -100% to 100%)", -1000, 1000, 10, 1, "%", track, edit, 0,   \
            nullptr, 0                                                                             \
    }
// Whole numbers, so the scale is 1 and what the box shows is what is stored. The note is only
// text: it has to be kept in step with lo and hi by hand.
#define INT_ROW(pid, label, note, lo, hi, track, edit, spin)                                       \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamInteger, pid, label, note, lo, hi, 1, 0, "", track, edit, spin, nullptr, 0           \
    }
// The range 0 to 1 is that of a boolean, and the check box's id goes where other kinds put their
// trackbar.
#define CHECK_ROW(pid, label, id)                                                                  \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamCheck, pid, label, nullptr, 0, 1, 1, 0, "", id, 0, 0, nullptr, 0                     \
    }
// The zero range has no meaning for a colour. The button stands in controlId, and edit and spin
// stay 0 because the row has neither.
#define COLOR_ROW(pid, label, id)                                                                  \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamColor, pid, label, nullptr, 0, 0, 1, 0, "", id, 0, 0, nullptr, 0                     \
    }
// With a pick-from-screen button beside the colour button.
#define PICK_COLOR_ROW(pid, label, id, pick)                                                       \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamColor, pid, label, nullptr, 0, 0, 1, 0, "", id, 0, pick, nullptr, 0                  \
    }
// Without a trackbar controlId is 0, so the box is known by its editId alone. A search for the row
// of such a box has to look at that field.
#define NUMBER_ROW(pid, label, lo, hi, edit, spin)                                                 \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamNumber, pid, label, nullptr, lo, hi, 1, 0, "", 0, edit, spin, nullptr, 0             \
    }
// The row itself carries no control id; the buttons are known only from the table. std::size needs
// the array itself, so passing a pointer as the table does not compile.
#define RADIO_ROW(pid, label, table)                                                               \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamRadio, pid, label, nullptr, 0, 0, 1, 0, "", 0, 0, 0, table,                          \
            static_cast<int>(std::size(table))                                                     \
    }
// Takes the table as an array, like the radio row. A list whose entries are filled in at run time
// cannot use this and is written out with a null table, as in kColorResolution.
#define CHOICE_ROW(pid, label, id, table)                                                          \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamChoice, pid, label, nullptr, 0, 0, 1, 0, "", id, 0, 0, table,                        \
            static_cast<int>(std::size(table))                                                     \
    }
// With a swatch between the label and the list.
#define SWATCH_CHOICE_ROW(pid, label, id, swatch, table)                                           \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamChoice, pid, label, nullptr, 0, 0, 1, 0, "", id, 0, swatch, table,                   \
            static_cast<int>(std::size(table))                                                     \
    }

const ParamRow kBrightness[] = { PERCENT_ROW(PID_BRIGHTNESS, "Brightness:", 1114, 1625) };
// Stored in hundredths: 10 to 1000 with scale 100 and two decimals is 0.10 to 10.00, so a gamma of
// 1.00 is stored as 100.
const ParamRow kGamma[] = { { kParamReal, PID_GAMMA, "Gamma:", "(from 0.10 to 10.00)", 10, 1000,
    100, 2, "", 1460, 1823, 0, nullptr, 0 } };
// The check box has no effect on the contrast row here: the layout has no rule, so the trackbar
// stays enabled whichever way the box is set.
const ParamRow kContrast[] = { PERCENT_ROW(PID_CONTRAST, "Contrast:", 1115, 1738),
    CHECK_ROW(PID_CONTRAST_USE_HISTOGRAM, "Use histogram", 1824) };
// Two independent rows. No rule ties them together, so the dialog lets the lowest intensity be set
// above the highest.
const ParamRow kIntensityDetect[] = {
    INT_ROW(PID_INTENSITY_LOWEST, "Lowest intensity:", "(from 0 to 255)", 0, 255, 1857, 1858, 1870),
    INT_ROW(
        PID_INTENSITY_HIGHEST, "Highest intensity:", "(from 0 to 255)", 0, 255, 1855, 1856, 1871),
};
const ParamRow kSaturation[] = { PERCENT_ROW(PID_SATURATION, "Saturation:", 1118, 1739) };
// The two escaped bytes are the degree sign in UTF-8. A hex escape swallows any hex digits that
// follow it, so a label with a digit or a letter from a to f right after the sign would have to be
// split into two literals.
const ParamRow kHue[] = { INT_ROW(
    PID_HUE, "Hue:", "(from -180\xC2\xB0 to 180\xC2\xB0)", -180, 180, 1120, 1888, 1121) };
// The value row stays the same whichever operation is chosen; there is no rule that would disable
// it for the inversion.
const ParamRow kRemap[] = {
    CHOICE_ROW(PID_REMAP_OPERATION, "Remap operation:", 2010, kRemapOperations),
    PERCENT_ROW(PID_REMAP_VALUE, "Value:", 2014, 2011),
    RADIO_ROW(PID_REMAP_CHANNEL, "Color channel", kChannelRadios),
};
const ParamRow kFill[] = { COLOR_ROW(PID_FILL_COLOR, "Color:", 1926) };
// White, black and gray point use the same ids for the colour button and the pipette; each has its
// own template, so the ids do not meet.
const ParamRow kWhitePoint[]
    = { PICK_COLOR_ROW(PID_WHITE_POINT_COLOR, "Color:", 1926, kPickColorButton),
          CHECK_ROW(PID_POINT_BALANCE_RGB, "Balance RGB", 1861) };
const ParamRow kBlackPoint[]
    = { PICK_COLOR_ROW(PID_BLACK_POINT_COLOR, "Color:", 1926, kPickColorButton),
          CHECK_ROW(PID_POINT_BALANCE_RGB, "Balance RGB", 1861) };
// These three rows work together through GrayPointRule: the check box decides whether the list can
// be used, and the swatch is repainted on changes. The swatch's id travels in the row's spinId.
const ParamRow kGrayPoint[] = { PICK_COLOR_ROW(
                                    PID_GRAY_POINT_COLOR, "Color:", 1926, kPickColorButton),
    SWATCH_CHOICE_ROW(PID_GRAY_LEVEL, "map to gray:", kGrayLevelList, kGraySwatch, kGrayLevels),
    CHECK_ROW(PID_GRAY_BALANCE_INTENSITY, "Balance Intensity", kBalanceIntensityCheck) };

const ParamRow kPosterize[]
    = { INT_ROW(PID_POSTERIZE_LEVELS, "Color levels:", "(from 2 to 64)", 2, 64, 1872, 1873, 1874) };
const ParamRow kMosaic[]
    = { INT_ROW(PID_MOSAIC_TILE, "Tile size:", "(from 2 to 64 pixels)", 2, 64, 1863, 1864, 1865) };
const ParamRow kAverage[] = { INT_ROW(
    PID_AVERAGE_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 2052, 2053, 2054) };
const ParamRow kMedian[] = { INT_ROW(
    PID_MEDIAN_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 1860, 1859, 1869) };
const ParamRow kSharpen[] = { PERCENT_ROW(PID_SHARPNESS, "Sharpness:", 1877, 1878) };
// Written out because the percentage row starts at -100%: this range starts at 0, still in tenths,
// so 1000 is 100.0%.
const ParamRow kNoise[] = { { kParamReal, PID_NOISE_RANGE, "Range:", "(from 0% to 100%)", 0, 1000,
                                10, 1, "%", 1875, 1743, 0, nullptr, 0 },
    RADIO_ROW(PID_NOISE_CHANNEL, "Color channel", kChannelRadios) };
// kUnderlay copies both rows, so this table has to stay defined above that one. A change of range
// or control id here changes the underlay dialog as well, while a third row added here would not
// reach it.
const ParamRow kEmboss[] = { { kParamReal, PID_EMBOSS_DEPTH, "Depth:", "(from 0.0 to 100.0)", 0,
                                 1000, 10, 1, "", 1849, 1850, 0, nullptr, 0 },
    CHOICE_ROW(PID_EMBOSS_DIRECTION, "Direction:", 1848, kEmbossDirections) };
const ParamRow kOilify[] = { INT_ROW(
    PID_OILIFY_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 1867, 1866, 1868) };
const ParamRow kSolarize[] = { INT_ROW(
    PID_SOLARIZE_THRESHOLD, "Threshold:", "(from 0 to 255)", 0, 255, 1879, 1880, 1881) };
// Angles are stored in hundredths of a degree: 45.5 degrees is 4550, and a full turn either way is
// 36000.
const ParamRow kHalftone[] = {
    { kParamReal, PID_HALFTONE_ANGLE, "Angle of pattern:", "(from -360\xC2\xB0 to 360\xC2\xB0)",
        -36000, 36000, 100, 2, "\xC2\xB0", 1853, 1854, 0, nullptr, 0 },
    RADIO_ROW(PID_HALFTONE_TYPE, "Type", kHalftoneTypes),
};
const ParamRow kAutoTrim[] = { INT_ROW(
    PID_AUTOTRIM_THRESHOLD, "Threshold:", "(from 0 to 244)", 0, 244, 1876, 1744, 1745) };
// Trackbar 2056 and box 1931 serve the skew's angle as well, in another template. Both angles are
// in hundredths of a degree, but the skew's range is narrower.
const ParamRow kRotate[] = {
    { kParamReal, PID_ROTATE_ANGLE, "Angle:", "(from -360\xC2\xB0 to 360\xC2\xB0)", -36000, 36000,
        100, 2, "\xC2\xB0", 2056, 1931, 0, nullptr, 0 },
    COLOR_ROW(PID_ROTATE_BACKGROUND, "Background:", 1926),
    CHECK_ROW(PID_ROTATE_RESIZE, "Resize", 1932),
};
// The value counts clockwise quarter turns, which is why counter-clockwise 90 degrees is 3 and 180
// degrees is 2. The table follows the order of the button ids instead, so the values look out of
// order.
constexpr ParamChoice kSymmetryRotations[]
    = { { 0, "Don't rotate", 1552 }, { 1, "Rotate clockwise 90 degrees", 1553 },
          { 3, "Rotate counter-clockwise 90 degrees", 1554 }, { 2, "Rotate 180 degrees", 1555 } };
const ParamRow kParameterDialogSymmetry[] = {
    RADIO_ROW(PID_SYMMETRY_ROTATION, "Rotate", kSymmetryRotations),
    CHECK_ROW(PID_SYMMETRY_FLIP_VERTICALLY, "Flip vertically", 1556),
    CHECK_ROW(PID_SYMMETRY_FLIP_HORIZONTALLY, "Flip horizontally", 1557),
};
// The property is a yes or no for horizontal; the two buttons show it as a choice, with 1 for
// Horizontal and 0 for Vertical.
constexpr ParamChoice kSkewDirections[] = { { 1, "Horizontal", 1955 }, { 0, "Vertical", 1956 } };
const ParamRow kSkew[] = {
    { kParamReal, PID_SKEW_ANGLE, "Angle:", "(from -45\xC2\xB0 to 45\xC2\xB0)", -4500, 4500, 100, 2,
        "\xC2\xB0", 2056, 1931, 0, nullptr, 0 },
    COLOR_ROW(PID_SKEW_BACKGROUND, "Background:", 1926),
    RADIO_ROW(PID_SKEW_HORIZONTAL, "Direction", kSkewDirections),
};
// Four separate amounts with the same fixed range. They do not depend on the source's size, so the
// layout needs no rule.
const ParamRow kExpand[] = {
    NUMBER_ROW(PID_EXPAND_LEFT, "Left:", 0, 32768, 1918, 1919),
    NUMBER_ROW(PID_EXPAND_RIGHT, "Right:", 0, 32768, 1920, 1921),
    NUMBER_ROW(PID_EXPAND_TOP, "Top:", 0, 32768, 1922, 1923),
    NUMBER_ROW(PID_EXPAND_BOTTOM, "Bottom:", 0, 32768, 1924, 1925),
    COLOR_ROW(PID_EXPAND_COLOR, "Color:", 1926),
};

#undef PERCENT_ROW
#undef INT_ROW
#undef CHECK_ROW
#undef COLOR_ROW
#undef PICK_COLOR_ROW
#undef CHOICE_ROW
#undef NUMBER_ROW
#undef RADIO_ROW

// ---- resize and crop: boxes in pixels or percent of the source --------------------------------

constexpr WORD kResizeWidth = 1948, kResizeHeight = 1949, kResizeWidthSpin = 1960,
               kResizeHeightSpin = 1961, kResizeNone = 2115, kResizeByWidth = 2116,
               kResizeByHeight = 2117, kMeasurePixels = 1950, kMeasurePercent = 1951;

// Keeps a side or a percentage from becoming 0 when MulDiv rounds down: 1 pixel of a 400 pixel
// side is 0.25 percent, which rounds to 0 and is returned as 1. The -1 that MulDiv gives on
// overflow also becomes 1.
int AtLeastOne(int v)
{
    return v < 1 ? 1 : v;
}

// The source's width and height, 0 without a source.
SIZE SourceSize(const CImageFunctionParamDlg& d)
{
    // Either side missing makes both 0. That is why the rules can test src.cx alone and then
    // divide by src.cy too.
    const KitBitmap* b = d.GetSource();
    return b && b->Width > 0 && b->Height > 0 ? SIZE { b->Width, b->Height } : SIZE {};
}

// Returns the values of kAspectModes. It looks at the buttons and not at the dialog's row value,
// because a rule runs before the change is taken and the row would still hold the previous mode.
int ResizeMode(const CImageFunctionParamDlg& d)
{
    return d.IsChecked(kResizeByWidth) ? 1 : d.IsChecked(kResizeByHeight) ? 2 : 0;
}

// The box that follows the other one under the kept aspect.
void ResizeDependent(CImageFunctionParamDlg& d, BOOL fromWidth)
{
    // The master box is the one the user types in, the dependent one is overwritten from it. The
    // source's proportions are used, not those of the numbers in the boxes, so repeated edits do
    // not add up rounding errors.
    const SIZE src = SourceSize(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    const WORD master = fromWidth ? kResizeWidth : kResizeHeight;
    const WORD dependent = fromWidth ? kResizeHeight : kResizeWidth;
    // An empty box reads as 0. In pixels the dependent side then becomes 1 through AtLeastOne,
    // while in percent the 0 is copied as it is.
    const int value = d.GetNumber(master);
    // In percent a kept aspect simply means equal numbers. In pixels a source of 800 x 600 with
    // width 400 gives 600 * 400 / 800 = 300 for the height. Without a source the proportions are
    // unknown, so the dependent box is left blank.
    if (percent)
        d.SetNumber(dependent, value);
    else if (src.cx)
        d.SetNumber(dependent,
            AtLeastOne(fromWidth ? MulDiv(src.cy, value, src.cx) : MulDiv(src.cx, value, src.cy)));
    else
        d.ClearNumber(dependent);
}

// Keeps the boxes, their ranges and their enabling in line with the measure and the aspect mode.
// The previous measure and mode live in the dialog's rule state, since the buttons already show
// the new choice when this runs and a conversion needs to know what the numbers meant before.
void ResizeRule(CImageFunctionParamDlg& d, WORD id)
{
    const SIZE src = SourceSize(d);
    const int mode = ResizeMode(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    // References into the dialog's state, so the assignments at the end are what the next call
    // finds here. The call with id 0 does not read them.
    int& wasPercent = d.RuleState(0);
    int& oldMode = d.RuleState(1);
    // Uses the measure and mode as they are now. The box that follows the other is disabled: mode
    // 1 (by width) locks the height, mode 2 locks the width, mode 0 leaves both open.
    auto ranges = [&] {
        d.SetNumberRange(kResizeWidthSpin, 1, percent ? 6400 : 32768);
        d.SetNumberRange(kResizeHeightSpin, 1, percent ? 6400 : 32768);
        d.EnableControl(kResizeWidth, mode != 2);
        d.EnableControl(kResizeHeight, mode != 1);
    };
    switch (id) {
    // First call, with the function's values already in the boxes. Under a kept aspect the stored
    // dependent side is replaced by one worked out from this source, as the value may come from a
    // picture of other proportions.
    case 0:
        ranges();
        if (mode)
            ResizeDependent(d, mode == 1);
        break;
    // Only a change in the master box has a follow-up. A change in the dependent box falls through
    // without effect, so writing that box from here cannot send a recalculation back to the
    // master.
    case kResizeWidth:
    case kResizeHeight:
        if (mode == (id == kResizeWidth ? 1 : 2))
            ResizeDependent(d, id == kResizeWidth);
        break;
    case kMeasurePercent:
        // A click on the measure that is already chosen must not convert again: 50 percent taken
        // for 50 pixels of an 800 pixel side would turn into 6.
        if (!wasPercent) {
            // Both boxes are read while they still hold pixels, before anything is written back.
            const int w = d.GetNumber(kResizeWidth);
            const int h = d.GetNumber(kResizeHeight);
            // Without a source there is nothing to relate the pixels to, so both start at 100
            // percent.
            int wp = 100, hp = 100;
            if (src.cx) {
                // For a source of 800 x 600, the boxes 400 and 150 become 50 and 25 percent.
                wp = AtLeastOne(MulDiv(100, w, src.cx));
                hp = AtLeastOne(MulDiv(100, h, src.cy));
                // Rounding can drive the two percentages apart although the aspect is kept: 300 x
                // 10 scaled to 100 x 3 gives 33 and 30. The dependent one therefore takes over the
                // master's, here 33.
                if (mode == 1)
                    hp = wp;
                else if (mode == 2)
                    wp = hp;
            }
            // The percent range is in place before the converted numbers are written; the pixel
            // switch below keeps the same order.
            ranges();
            d.SetNumber(kResizeWidth, wp);
            d.SetNumber(kResizeHeight, hp);
        }
        break;
    case kMeasurePixels:
        // Mirror of the percent case, again skipped when pixels were already the measure.
        if (wasPercent) {
            ranges();
            if (src.cx) {
                // With a source of 800 x 600, 50 percent in both boxes gives 400 x 300.
                int w = AtLeastOne(MulDiv(src.cx, d.GetNumber(kResizeWidth), 100));
                int h = AtLeastOne(MulDiv(src.cy, d.GetNumber(kResizeHeight), 100));
                // The dependent side is worked out from the master's rounded pixels, not from its
                // own percentage. This is the formula of ResizeDependent, so a later recalculation
                // from the same master gives the same number.
                if (mode == 1)
                    h = AtLeastOne(MulDiv(src.cy, w, src.cx));
                else if (mode == 2)
                    w = AtLeastOne(MulDiv(src.cx, h, src.cy));
                d.SetNumber(kResizeWidth, w);
                d.SetNumber(kResizeHeight, h);
            } else {
                // Percentages of an unknown size cannot be converted, so a fixed 256 x 256 takes
                // their place. Under a kept aspect the dependent box is then cleared, the same
                // state ResizeDependent leaves without a source.
                d.SetNumber(kResizeWidth, 256);
                d.SetNumber(kResizeHeight, 256);
                if (mode == 1)
                    d.ClearNumber(kResizeHeight);
                else if (mode == 2)
                    d.ClearNumber(kResizeWidth);
            }
        }
        break;
    // Giving up the aspect unlocks both boxes; the numbers stay unless one of the boxes had been
    // blank.
    case kResizeNone:
        ranges();
        // This is the one state in which the dependent box was cleared. It gets the master's
        // number so that it does not stay empty: a width of 256 beside a blank height becomes 256
        // x 256. The mode is already 0 here, so the previous one tells which box led.
        if (!percent && !src.cx) {
            if (oldMode == 1)
                d.SetNumber(kResizeHeight, d.GetNumber(kResizeWidth));
            else if (oldMode == 2)
                d.SetNumber(kResizeWidth, d.GetNumber(kResizeHeight));
        }
        break;
    case kResizeByWidth:
    case kResizeByHeight:
        // Choosing the other side swaps the locked box and recalculates the new dependent side
        // from the new master. A click on the mode already set changes nothing.
        if (mode != oldMode) {
            ranges();
            ResizeDependent(d, mode == 1);
        }
        break;
    default:
        break;
    }
    // Recorded after the switch, whatever the id was, because the cases above compare against the
    // state before this change.
    wasPercent = percent;
    oldMode = mode;
}

// The order matters: indices 0 and 1 are measured against the source's width, 2 and 3 against its
// height. kCropSpins and the rows of kCrop follow the same order, so the three have to be changed
// together.
constexpr WORD kCropBoxes[] = { 1946, 1947, 2114, 2113 }; // left, right, top, bottom
constexpr WORD kCropSpins[] = { 1962, 1963, 1964, 1965 };

// Only the measure matters to the crop, as its four boxes do not depend on one another. The state
// at index 0 holds the previous measure, as in ResizeRule; the two dialogs do not share it, since
// it belongs to the dialog object.
void CropRule(CImageFunctionParamDlg& d, WORD id)
{
    const SIZE src = SourceSize(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    int& wasPercent = d.RuleState(0);
    auto ranges = [&] {
        for (int i = 0; i < 4; ++i) {
            const LONG side = i < 2 ? src.cx : src.cy;
            // A single box stays below the full side: a width of 800 allows 0 to 799, percent
            // allows 0 to 99. Without a source the limit is the 32767 of the rows.
            d.SetNumberRange(kCropSpins[i], 0, percent ? 99 : side ? side - 1 : 32767);
        }
    };
    if (id == 0) {
        // The boxes already hold numbers in the stored measure, so the first call sets the ranges
        // and converts nothing.
        ranges();
    } else if ((id == kMeasurePercent && !wasPercent) || (id == kMeasurePixels && wasPercent)) {
        // The conversion runs only when the measure really changed. The four results are collected
        // first, because the boxes still hold the old measure while the ranges are about to change
        // to the new one.
        int values[4];
        for (int i = 0; i < 4; ++i) {
            const LONG side = i < 2 ? src.cx : src.cy;
            const int v = d.GetNumber(kCropBoxes[i]);
            // percent is the new measure here: 200 pixels of 800 become 25 percent, and 25 percent
            // become 200 pixels again. Small amounts can be lost on the way, as 3 pixels of 800
            // round to 0 percent; 0 is a valid value here, so there is no lower limit of 1.
            // Without a source the result is 0.
            values[i] = !side ? 0 : percent ? MulDiv(100, v, side) : MulDiv(v, side, 100);
        }
        ranges();
        for (int i = 0; i < 4; ++i)
            d.SetNumber(kCropBoxes[i], values[i]);
    }
    wasPercent = percent;
}

// The values have to match what ResizeMode returns, as the rule compares modes by those numbers.
constexpr ParamChoice kAspectModes[] = { { 0, "None", kResizeNone },
    { 1, "By Width", kResizeByWidth }, { 2, "By Height", kResizeByHeight } };
// Used by resize and crop under the same button ids, which lets both rules ask kMeasurePercent.
// The value doubles as a yes or no for percent.
constexpr ParamChoice kMeasures[]
    = { { 0, "Pixels", kMeasurePixels }, { 1, "Percent", kMeasurePercent } };
// The limits are those for pixels; ResizeRule puts others in place once percent is chosen. The two
// radio rows carry no control id, and the rule reaches their buttons through the constants above.
const ParamRow kResize[] = {
    { kParamNumber, PID_RESIZE_WIDTH, "Width:", nullptr, 1, 32768, 1, 0, "", 0, kResizeWidth,
        kResizeWidthSpin, nullptr, 0 },
    { kParamNumber, PID_RESIZE_HEIGHT, "Height:", nullptr, 1, 32768, 1, 0, "", 0, kResizeHeight,
        kResizeHeightSpin, nullptr, 0 },
    { kParamCheck, PID_RESIZE_RESAMPLE, "Resample", nullptr, 0, 1, 1, 0, "", 1953, 0, 0, nullptr,
        0 },
    { kParamRadio, PID_RESIZE_ASPECT, "Keep aspect ratio", nullptr, 0, 0, 1, 0, "", 0, 0, 0,
        kAspectModes, static_cast<int>(std::size(kAspectModes)) },
    { kParamRadio, PID_RESIZE_PERCENT, "Measure", nullptr, 0, 0, 1, 0, "", 0, 0, 0, kMeasures,
        static_cast<int>(std::size(kMeasures)) },
};
// The ids come from kCropBoxes and kCropSpins, so the rows and CropRule cannot name different
// controls. The fixed limits are the widest ones; the rule narrows them to the source.
const ParamRow kCrop[] = {
    { kParamNumber, PID_CROP_LEFT, "Left:", nullptr, 0, 32767, 1, 0, "", 0, kCropBoxes[0],
        kCropSpins[0], nullptr, 0 },
    { kParamNumber, PID_CROP_RIGHT, "Right:", nullptr, 0, 32767, 1, 0, "", 0, kCropBoxes[1],
        kCropSpins[1], nullptr, 0 },
    { kParamNumber, PID_CROP_TOP, "Top:", nullptr, 0, 32767, 1, 0, "", 0, kCropBoxes[2],
        kCropSpins[2], nullptr, 0 },
    { kParamNumber, PID_CROP_BOTTOM, "Bottom:", nullptr, 0, 32767, 1, 0, "", 0, kCropBoxes[3],
        kCropSpins[3], nullptr, 0 },
    { kParamRadio, PID_CROP_PERCENT, "Measure", nullptr, 0, 0, 1, 0, "", 0, 0, 0, kMeasures,
        static_cast<int>(std::size(kMeasures)) },
};

// ---- colour resolution: the palette and dithering lists follow the depth ------------------------

constexpr WORD kColorDepthList = 1286, kPaletteList = 1292, kDitheringList = 1294;

// The dependency runs one way: the depth decides the palettes, and depth and palette together
// decide the dithering methods. A change of the dithering list has nothing below it to refill and
// returns at once.
void ColorResolutionRule(CImageFunctionParamDlg& d, WORD id)
{
    if (id != 0 && id != kColorDepthList && id != kPaletteList)
        return;
    // The depth list has its entries from the row's table, so its selection can be read even on
    // the first call.
    const DWORD depth = static_cast<DWORD>(d.GetChoice(kColorDepthList));
    // On the first call the palette list is still empty, as its row has no entries, so the value
    // comes from the row instead of the selection. Later the list's own selection counts.
    WORD palette
        = static_cast<WORD>(id == 0 ? d.GetRowValue(kPaletteList) : d.GetChoice(kPaletteList));
    // Skipped when the user picked a palette, whose list is then already right. The value is
    // passed by address, and whatever it holds after the call is what the dithering list below is
    // filled for, so this has to come first.
    if (id != kPaletteList)
        FillPaletteCombo(d.GetControl(kPaletteList), depth, &palette);
    // The same first-call rule as for the palette: row value at first, the list's selection
    // afterwards.
    WORD dithering
        = static_cast<WORD>(id == 0 ? d.GetRowValue(kDitheringList) : d.GetChoice(kDitheringList));
    FillDitheringCombo(d.GetControl(kDitheringList), depth, palette, &dithering);
}

// The value is the number of bits per pixel, so up to 8 the colours named are 2 to that power: 5
// bits give 32.
constexpr ParamChoice kColorDepths[] = {
    { 1, "1 bit per pixel (2-colors image, bitonal)" },
    { 2, "2 bits per pixel (4 colors)" },
    { 3, "3 bits per pixel (8 colors)" },
    { 4, "4 bits per pixel (16 colors)" },
    { 5, "5 bits per pixel (32 colors)" },
    { 6, "6 bits per pixel (64 colors)" },
    { 7, "7 bits per pixel (128 colors)" },
    { 8, "8 bits per pixel (256 colors, indexed palette)" },
    { 16, "16 bits per pixel (High color, 32K/64K colors)" },
    { 24, "24 bits per pixel (True color, 16.7M colors)" },
    { 32, "32 bits per pixel (True color, extended)" },
};
// Palette type and dithering method have no entries of their own, because these depend on the
// depth. Without ColorResolutionRule in the layout both lists would get none from their rows.
const ParamRow kColorResolution[] = {
    { kParamChoice, PID_COLORRES_BITS, "Color depth:", nullptr, 0, 0, 1, 0, "", kColorDepthList, 0,
        0, kColorDepths, static_cast<int>(std::size(kColorDepths)) },
    { kParamChoice, PID_COLORRES_PALETTE, "Palette type:", nullptr, 0, 0, 1, 0, "", kPaletteList, 0,
        0, nullptr, 0 },
    { kParamChoice, PID_COLORRES_DITHER, "Dithering method:", nullptr, 0, 0, 1, 0, "",
        kDitheringList, 0, 0, nullptr, 0 },
};

// The emboss filters 0 to 7 follow the clockwise order of kEmbossDirections, and the gradients
// repeat it from 8 on: 12 is 8 + 4, South.
constexpr ParamChoice kPredefinedFilters[] = { { 0, "Emboss: North" }, { 1, "Emboss: North-East" },
    { 2, "Emboss: East" }, { 3, "Emboss: South-East" }, { 4, "Emboss: South" },
    { 5, "Emboss: South-West" }, { 6, "Emboss: West" }, { 7, "Emboss: North-West" },
    { 8, "Gradient: North" }, { 9, "Gradient: North-East" }, { 10, "Gradient: East" },
    { 11, "Gradient: South-East" }, { 12, "Gradient: South" }, { 13, "Gradient: South-West" },
    { 14, "Gradient: West" }, { 15, "Gradient: North-West" }, { 16, "Laplacian: Filter 1" },
    { 17, "Laplacian: Filter 2" }, { 18, "Laplacian: Filter 3" }, { 19, "Laplacian: Diagonal" },
    { 20, "Laplacian: Horizontal" }, { 21, "Laplacian: Vertical" }, { 22, "Sobel: Horizontal" },
    { 23, "Sobel: Vertical" }, { 24, "Prewitt: Horizontal" }, { 25, "Prewitt: Vertical" },
    { 26, "Shift and Difference: Diagonal" }, { 27, "Shift and Difference: Horizontal" },
    { 28, "Shift and Difference: Vertical" }, { 29, "Line Segment: Horizontal" },
    { 30, "Line Segment: Vertical" }, { 31, "Line Segment: Left to Right" },
    { 32, "Line Segment: Right to Left" } };
const ParamRow kPredefined[]
    = { { kParamChoice, PID_PREDEFINED_FILTER, "Predefined spatial filter:", nullptr, 0, 0, 1, 0,
        "", 1934, 0, 0, kPredefinedFilters, static_cast<int>(std::size(kPredefinedFilters)) } };

// ---- the functions that draw onto the picture or bring in a second one -------------------------
// Their controls stand in fixed templates (resources/corvan); draw text, combine and underlay
// add their text boxes in drawing_dialogs.cpp, and the stamp has a dialog of its own.

constexpr ParamRow NumberRow(WORD property, int lo, int hi, WORD edit, WORD spin)
{
    // The label is empty and the note null because the texts stand in the fixed template. The
    // spin's id still has to be given, as a rule sets a range through it.
    return { kParamNumber, property, "", nullptr, lo, hi, 1, 0, "", 0, edit, spin, nullptr, 0 };
}
constexpr ParamRow ColorRow(WORD property, WORD button)
{
    return { kParamColor, property, "", nullptr, 0, 0, 1, 0, "", button, 0, 0, nullptr, 0 };
}
// The array is taken by reference so that the compiler supplies the count. The row keeps a pointer
// to the table, so the table has to outlive it; those passed here are namespace constants.
template <size_t N>
constexpr ParamRow ChoiceRow(WORD property, WORD list, const ParamChoice (&t)[N])
{
    return { kParamChoice, property, "", nullptr, 0, 0, 1, 0, "", list, 0, 0, t, int(N) };
}
// As for lists, but without a control id: the buttons' ids must be filled in in the table, where
// they otherwise default to 0.
template <size_t N> constexpr ParamRow RadioRow(WORD property, const ParamChoice (&t)[N])
{
    return { kParamRadio, property, "", nullptr, 0, 0, 1, 0, "", 0, 0, 0, t, int(N) };
}

// Border styles as the border drawing knows them: 4 flat, 5 faded, 6 a frame with a soft
// shadow, 7 faded softly; any other value draws none.
constexpr ParamChoice kBorderStyles[] = { { 0, "None" }, { 4, "Flat" }, { 5, "Faded" },
    { 6, "Frame with a soft shadow" }, { 7, "Soft fade" } };
// The corners are numbered clockwise from the top left, so bottom right is 2 and bottom left 3.
constexpr ParamChoice kBorderLights[] = { { 0, "Top left", IDC_BORDER_TOP_LEFT },
    { 1, "Top right", IDC_BORDER_TOP_RIGHT }, { 2, "Bottom right", IDC_BORDER_BOTTOM_RIGHT },
    { 3, "Bottom left", IDC_BORDER_BOTTOM_LEFT } };
// The four light and shadow amounts are signed and are entered as plain whole numbers, without the
// scaling a real row has.
const ParamRow k3DBorder[] = {
    ChoiceRow(PID_BORDER_STYLE, IDC_BORDER_STYLE, kBorderStyles),
    RadioRow(PID_BORDER_LIGHT, kBorderLights),
    NumberRow(PID_BORDER_WIDTH, 0, 100, IDC_BORDER_WIDTH, IDC_BORDER_WIDTH_SPIN),
    NumberRow(PID_BORDER_LIT, -1000, 1000, IDC_BORDER_LIT, IDC_BORDER_LIT_SPIN),
    NumberRow(PID_BORDER_HALF_LIT, -1000, 1000, IDC_BORDER_HALF_LIT, IDC_BORDER_HALF_LIT_SPIN),
    NumberRow(PID_BORDER_SHADOW, -1000, 1000, IDC_BORDER_SHADOW, IDC_BORDER_SHADOW_SPIN),
    NumberRow(
        PID_BORDER_HALF_SHADOW, -1000, 1000, IDC_BORDER_HALF_SHADOW, IDC_BORDER_HALF_SHADOW_SPIN),
    ColorRow(PID_BORDER_BACKGROUND, IDC_BORDER_BACKGROUND),
};

// The reduction reads only the threshold: its colours change no preview.
constexpr ParamRow UnseenColorRow(WORD property, WORD button)
{
    // An ordinary colour row with the flag set afterwards. The field is the last of the struct and
    // defaults to FALSE, which is why the other rows can leave it out.
    ParamRow row = ColorRow(property, button);
    row.unseen = TRUE;
    return row;
}
// The threshold is the one row of this dialog that counts for the preview; it has a trackbar as
// well as a box, unlike the plain number rows.
const ParamRow kRedEye[] = {
    UnseenColorRow(PID_REDEYE_COLOR_FROM, IDC_REDEYE_FROM),
    UnseenColorRow(PID_REDEYE_COLOR_TO, IDC_REDEYE_TO),
    { kParamInteger, PID_REDEYE_THRESHOLD, "", nullptr, 0, 255, 1, 0, "",
        IDC_REDEYE_THRESHOLD_TRACK, IDC_REDEYE_THRESHOLD, IDC_REDEYE_THRESHOLD_SPIN, nullptr, 0 },
};

// DrawTextRule relies on 1 being the centre in this table and in the vertical one.
constexpr ParamChoice kTextHorizontal[] = { { 0, "Left" }, { 1, "Center" }, { 2, "Right" } };
constexpr ParamChoice kTextVertical[] = { { 0, "Top" }, { 1, "Center" }, { 2, "Bottom" } };
// The text itself has no row here, as it is not one of the shared patterns.
const ParamRow kDrawText[] = {
    { kParamCheck, PID_TEXT_AUTOFIT, "", nullptr, 0, 1, 1, 0, "", IDC_TEXT_AUTOFIT, 0, 0, nullptr,
        0 },
    NumberRow(PID_TEXT_X, 0, 32768, IDC_TEXT_X, IDC_TEXT_X_SPIN),
    NumberRow(PID_TEXT_Y, 0, 32768, IDC_TEXT_Y, IDC_TEXT_Y_SPIN),
    ChoiceRow(PID_TEXT_HALIGN, IDC_TEXT_HALIGN, kTextHorizontal),
    ChoiceRow(PID_TEXT_VALIGN, IDC_TEXT_VALIGN, kTextVertical),
};

// The position boxes reach as far as the picture; a centred text has no position on that axis.
void DrawTextRule(CImageFunctionParamDlg& d, WORD id)
{
    // The limit is the full width or height, not one less as for the crop: 800 pixels allow 0 to
    // 800. Without a source the rows' own 32768 stays.
    if (id == 0) {
        const SIZE src = SourceSize(d);
        d.SetNumberRange(IDC_TEXT_X_SPIN, 0, src.cx ? src.cx : 32768);
        d.SetNumberRange(IDC_TEXT_Y_SPIN, 0, src.cy ? src.cy : 32768);
    }
    // Evaluated on each call, so a new alignment takes effect at once. A list without a selection
    // gives -1 and leaves its box enabled.
    d.EnableControl(IDC_TEXT_X, d.GetChoice(IDC_TEXT_HALIGN) != 1);
    d.EnableControl(IDC_TEXT_Y, d.GetChoice(IDC_TEXT_VALIGN) != 1);
}

// The four combine tables each use a hex digit of their own: source 0x1, destination 0x10,
// operation 0x100, result 0x1000. Their values therefore cannot overlap: 0x1, 0x20, 0x300 and
// 0x1000 add up to 0x1321, from which each choice can still be read. A new entry has to stay
// within its table's digit.
constexpr ParamChoice kCombineSources[]
    = { { 0x0, "No change" }, { 0x1, "Invert the color, resulting in its complement" },
          { 0x2, "Change all bits to 0" }, { 0x3, "Change all bits to 1" } };
constexpr ParamChoice kCombineDestinations[]
    = { { 0x00, "No change" }, { 0x10, "Invert the color, resulting in its complement" },
          { 0x20, "Change all bits to 0" }, { 0x30, "Change all bits to 1" } };
constexpr ParamChoice kCombineOperations[]
    = { { 0x000, "Combine each set of bytes using a bitwise AND" },
          { 0x100, "Combine each set of bytes using a bitwise OR" },
          { 0x200, "Combine each set of bytes using a bitwise exclusive OR" },
          { 0x300, "Add the byte values" }, { 0x400, "Subtract the source from the destination" },
          { 0x500, "Subtract the destination from the source" },
          { 0x600, "Multiply the byte values" }, { 0x700, "Divide the destination by the source" },
          { 0x800, "Divide the source by the destination" },
          { 0x900, "Use the average of the two values" },
          { 0xA00, "Use the lesser of the two values" },
          { 0xB00, "Use the greater of the two values" } };
constexpr ParamChoice kCombineResults[]
    = { { 0x0000, "No change" }, { 0x1000, "Invert the color, resulting in its complement" },
          { 0x2000, "Change all bits to 0" }, { 0x3000, "Change all bits to 1" } };
// Positions may be negative, so that a picture can start outside the other one; width and height
// start at 0.
const ParamRow kCombine[] = {
    ChoiceRow(PID_COMBINE_SOURCE, IDC_COMBINE_SOURCE, kCombineSources),
    ChoiceRow(PID_COMBINE_DESTINATION, IDC_COMBINE_DESTINATION, kCombineDestinations),
    ChoiceRow(PID_COMBINE_OPERATION, IDC_COMBINE_OPERATION, kCombineOperations),
    ChoiceRow(PID_COMBINE_RESULT, IDC_COMBINE_RESULT, kCombineResults),
    NumberRow(PID_COMBINE_X, -32768, 32768, IDC_COMBINE_X, IDC_COMBINE_X_SPIN),
    NumberRow(PID_COMBINE_Y, -32768, 32768, IDC_COMBINE_Y, IDC_COMBINE_Y_SPIN),
    NumberRow(PID_COMBINE_WIDTH, 0, 32768, IDC_COMBINE_WIDTH, IDC_COMBINE_WIDTH_SPIN),
    NumberRow(PID_COMBINE_HEIGHT, 0, 32768, IDC_COMBINE_HEIGHT, IDC_COMBINE_HEIGHT_SPIN),
    NumberRow(PID_COMBINE_SOURCE_X, -32768, 32768, IDC_COMBINE_SOURCE_X, IDC_COMBINE_SOURCE_X_SPIN),
    NumberRow(PID_COMBINE_SOURCE_Y, -32768, 32768, IDC_COMBINE_SOURCE_Y, IDC_COMBINE_SOURCE_Y_SPIN),
};

constexpr ParamChoice kUnderlayTypes[]
    = { { 0, "Tile", IDC_UNDERLAY_TILE }, { 1, "Stretch", IDC_UNDERLAY_STRETCH } };
// The emboss rows are copies with the control ids of kEmboss, so this dialog's template must use
// the same ids for its trackbar, box and list.
const ParamRow kUnderlay[] = {
    RadioRow(PID_UNDERLAY_TYPE, kUnderlayTypes),
    { kParamCheck, PID_UNDERLAY_EMBOSS, "", nullptr, 0, 1, 1, 0, "", IDC_UNDERLAY_EMBOSS, 0, 0,
        nullptr, 0 },
    kEmboss[0], // the emboss's own depth and direction, under its ids
    kEmboss[1],
};

// Depth and direction count only while the underlay is embossed; switching it off keeps them.
void UnderlayRule(CImageFunctionParamDlg& d, WORD)
{
    // The id is ignored because the outcome depends on the check box alone, which makes the rule
    // right for the first call too. The controls are disabled, not changed, so their rows still
    // give values.
    const BOOL emboss = d.IsChecked(IDC_UNDERLAY_EMBOSS);
    for (WORD id : { IDC_EMBOSS_DEPTH_TRACK, IDC_EMBOSS_DEPTH, IDC_EMBOSS_DIRECTION })
        d.EnableControl(id, emboss);
}

constexpr ParamChoice kFrameKinds[]
    = { { 0, "Generated", IDC_FRAME_GENERATED }, { 1, "Image", IDC_FRAME_IMAGE } };
constexpr ParamChoice kFrameFills[]
    = { { 0, "Color", IDC_FRAME_FILL_COLOR }, { 1, "Gradient fill", IDC_FRAME_FILL_GRADIENT } };
// Only what fits the shared patterns has a row. FrameRule also switches controls that have none,
// such as the path box and the gradient.
const ParamRow kFrame[] = {
    RadioRow(PID_FRAME_KIND, kFrameKinds),
    RadioRow(PID_FRAME_FILL, kFrameFills),
    NumberRow(PID_FRAME_BAND_WIDTH, 0, kFrameMaxBandWidth, IDC_FRAME_BAND_WIDTH,
        IDC_FRAME_BAND_WIDTH_SPIN),
    ColorRow(PID_FRAME_COLOR, IDC_FRAME_COLOR),
    { kParamCheck, PID_FRAME_STRETCH, "", nullptr, 0, 1, 1, 0, "", IDC_FRAME_STRETCH, 0, 0, nullptr,
        0 },
};

// A generated frame's controls or a frame picture's; the fill's colour only for a colour fill,
// its gradient only for a gradient fill.
void FrameRule(CImageFunctionParamDlg& d, WORD)
{
    // Asking one button is enough, as the kind has two values: a frame that is not generated is a
    // picture. The two groups below are switched in opposite directions.
    const BOOL generated = d.IsChecked(IDC_FRAME_GENERATED);
    for (WORD id : { IDC_FRAME_PATH, IDC_FRAME_BROWSE, IDC_FRAME_STRETCH, IDC_FRAME_POSITIONS })
        d.EnableControl(id, !generated);
    for (WORD id : { IDC_FRAME_BAND_LABEL, IDC_FRAME_BAND_WIDTH, IDC_FRAME_BAND_WIDTH_SPIN,
             IDC_FRAME_FILL_COLOR, IDC_FRAME_FILL_GRADIENT, IDC_FRAME_BORDERS })
        d.EnableControl(id, generated);
    // The fill buttons keep their check while they are disabled, so the kind has to be tested as
    // well. With a picture frame and "Color" still checked, the colour button must stay disabled.
    d.EnableControl(IDC_FRAME_COLOR, generated && d.IsChecked(IDC_FRAME_FILL_COLOR));
    d.EnableControl(IDC_FRAME_GRADIENT, generated && d.IsChecked(IDC_FRAME_FILL_GRADIENT));
}

// Leaves the rule null and quiet FALSE. An entry with a rule, or one without rows, is written out
// instead; std::size cannot take a null pointer.
#define LAYOUT(function, templateId, topic, rows)                                                  \
    ParamLayout                                                                                    \
    {                                                                                              \
        function, templateId, topic, rows, std::size(rows)                                         \
    }
// Each entry gives the function, its template, its help topic and its rows. The table is searched
// from the front and need not be sorted, but a function id entered twice would hide the second
// entry. Null rows mean no settings, except for the stamp, which has its own dialog. Resize is the
// one quiet layout, so its host is not told of changes.
const ParamLayout kLayouts[] = {
    LAYOUT(400, 475, 20700, kBrightness), LAYOUT(410, 476, 21500, kGamma),
    LAYOUT(420, 477, 20500, kContrast), { 430, 478, 0, nullptr, 0 }, { 440, 479, 0, nullptr, 0 },
    LAYOUT(450, 480, 21700, kIntensityDetect), { 460, 481, 0, nullptr, 0 },
    LAYOUT(470, 482, 20800, kSaturation), LAYOUT(480, 483, 20600, kHue),
    LAYOUT(490, 484, 22300, kRemap), LAYOUT(600, 485, 21400, kFill), { 610, 486, 0, nullptr, 0 },
    LAYOUT(700, 559, 21410, kWhitePoint), LAYOUT(701, 560, 21420, kBlackPoint),
    { 702, 561, 21430, kGrayPoint, std::size(kGrayPoint), GrayPointRule },
    LAYOUT(800, 487, 22100, kPosterize), LAYOUT(810, 488, 21900, kMosaic),
    LAYOUT(820, 489, 20400, kAverage), LAYOUT(830, 490, 21800, kMedian),
    LAYOUT(840, 491, 22500, kSharpen), LAYOUT(850, 492, 20200, kNoise),
    LAYOUT(860, 493, 21200, kEmboss), LAYOUT(870, 494, 22000, kOilify),
    LAYOUT(880, 495, 22800, kSolarize), LAYOUT(1200, 502, 21600, kHalftone),
    { 1210, 503, 0, nullptr, 0 },
    { 1220, 504, 20900, kColorResolution, std::size(kColorResolution), ColorResolutionRule },
    LAYOUT(890, 496, 23000, kPredefined),
    { 1400, 505, 22700, kResize, std::size(kResize), ResizeRule, TRUE },
    { 1410, 506, 23200, kCrop, std::size(kCrop), CropRule, FALSE },
    LAYOUT(1420, 507, 20300, kAutoTrim), { 1430, 508, 0, nullptr, 0 }, { 1440, 509, 0, nullptr, 0 },
    LAYOUT(1450, 510, 22400, kRotate), { 1460, 511, 0, nullptr, 0 }, { 1470, 512, 0, nullptr, 0 },
    { 1480, 513, 0, nullptr, 0 }, LAYOUT(1490, 514, 23100, kParameterDialogSymmetry),
    { 1491, 589, 0, nullptr, 0 }, LAYOUT(1500, 515, 22600, kSkew),
    LAYOUT(1510, 516, 21300, kExpand), LAYOUT(1000, IDD_3D_BORDER, 20100, k3DBorder),
    LAYOUT(1010, IDD_RED_EYE, 22200, kRedEye),
    { 1020, IDD_DRAW_TEXT, 21100, kDrawText, std::size(kDrawText), DrawTextRule },
    LAYOUT(1100, IDD_COMBINE, 21000, kCombine),
    { 1110, IDD_UNDERLAY, 23300, kUnderlay, std::size(kUnderlay), UnderlayRule },
    { 1600, IDD_STAMP, 26600, nullptr, 0 }, // stamp_dialog.cpp
    { 1610, IDD_FRAME_SETTINGS, 26900, kFrame, std::size(kFrame), FrameRule }, // frame_dialog.cpp
};
#undef LAYOUT

} // namespace

// The gray the balance maps to: the chosen level when it balances the intensity, else the
// gray of the balance colour.
int GrayPointTarget(BOOL balanceIntensity, int level, COLORREF color)
{
    // With the intensity balanced the colour plays no part, so the level is returned unchanged.
    if (balanceIntensity)
        return level;
    // The weights 75, 150 and 30 add up to 255, so a neutral gray gives itself and the result
    // stays within 0 to 255; the 127 rounds to the nearest. RGB(200, 100, 50) gives (15000 + 15000
    // + 1500 + 127) / 255 = 124.
    return (75 * GetRValue(color) + 150 * GetGValue(color) + 30 * GetBValue(color) + 127) / 255;
}

// The level list counts only when the intensity is balanced; the swatch follows every change.
void GrayPointRule(CImageFunctionParamDlg& d, WORD id)
{
    // Nothing but the check box affects whether the list can be used, so other ids skip this step;
    // id 0 sets it up for the function's stored value.
    if (id == 0 || id == kBalanceIntensityCheck)
        d.EnableControl(kGrayLevelList, d.IsChecked(kBalanceIntensityCheck));
    ::InvalidateRect(d.GetControl(kGraySwatch), nullptr, TRUE);
}

// The result points into the constant table, so it stays valid while the program runs and must not
// be freed.
const ParamLayout* FindParamLayout(DWORD function)
{
    for (const ParamLayout& layout : kLayouts) {
        // The ids have gaps and are not in order, so they are compared one by one and cannot serve
        // as an index.
        if (layout.function == function)
            return &layout;
    }
    return nullptr;
}

// The user filter is tested by its own id, apart from the table. A function whose layout has no
// rows, such as 430, also gives TRUE, because its dialog still exists to say that there is nothing
// to set.
BOOL HasParameterDialog(DWORD function)
{
    return function == kUserFilterFunction || FindParamLayout(function) != nullptr;
}
