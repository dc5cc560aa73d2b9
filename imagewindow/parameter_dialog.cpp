// imagewindow/parameter_dialog.cpp
//
// The parameter dialogs: the layouts of the functions that have one, the template laid out
// from a layout's rows, the values moved between controls and property sets, and the
// handlers of the shared control patterns.
#include "imagewindow/parameter_dialog.h"

#include "core/color_functions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/spin_control.h"
#include "core/registered_messages.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_saving.h"
#include "imagewindow/color_functions.h"
#include "imagewindow/combine_functions.h"
#include "imagewindow/drawing_dialogs.h"
#include "imagewindow/drawing_functions.h"
#include "imagewindow/filter_functions.h"
#include "imagewindow/frame_dialog.h"
#include "imagewindow/geometry_functions.h"
#include "imagewindow/stamp_frame_functions.h"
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
constexpr WORD kGrayLevelList = 1297;
constexpr WORD kGraySwatch = 1298; // the gray the balance maps to, beside its level list
constexpr WORD kBalanceIntensityCheck = 1862;

constexpr ParamChoice kRemapOperations[] = { { 1, "<Brightness of color channel>" },
    { 2, "<Contrast of color channel>" }, { 3, "<Invert color channel>" } };
constexpr ParamChoice kGrayLevels[] = { { 128, "RGB(128, 128, 128)" },
    { 144, "RGB(144, 144, 144)" }, { 160, "RGB(160, 160, 160)" }, { 176, "RGB(176, 176, 176)" },
    { 192, "RGB(192, 192, 192)" }, { 204, "RGB(204, 204, 204)" }, { 216, "RGB(216, 216, 216)" },
    { 228, "RGB(228, 228, 228)" } };
constexpr ParamChoice kEmbossDirections[] = { { 0, "North" }, { 1, "North-East" }, { 2, "East" },
    { 3, "South-East" }, { 4, "South" }, { 5, "South-West" }, { 6, "West" }, { 7, "North-West" } };
constexpr ParamChoice kHalftoneTypes[] = { { 1, "View", 1851 }, { 0, "Print", 1852 } };
constexpr ParamChoice kChannelRadios[] = { { 0, "All channels", 1748 }, { 1, "Red", 1749 },
    { 2, "Green", 1750 }, { 3, "Blue", 1751 } };

#define PERCENT_ROW(pid, label, track, edit)                                                       \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamReal, pid, label, "(from -100% to 100%)", -1000, 1000, 10, 1, "%", track, edit, 0,   \
            nullptr, 0                                                                             \
    }
#define INT_ROW(pid, label, note, lo, hi, track, edit, spin)                                       \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamInteger, pid, label, note, lo, hi, 1, 0, "", track, edit, spin, nullptr, 0           \
    }
#define CHECK_ROW(pid, label, id)                                                                  \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamCheck, pid, label, nullptr, 0, 1, 1, 0, "", id, 0, 0, nullptr, 0                     \
    }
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
#define NUMBER_ROW(pid, label, lo, hi, edit, spin)                                                 \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamNumber, pid, label, nullptr, lo, hi, 1, 0, "", 0, edit, spin, nullptr, 0             \
    }
#define RADIO_ROW(pid, label, table)                                                               \
    ParamRow                                                                                       \
    {                                                                                              \
        kParamRadio, pid, label, nullptr, 0, 0, 1, 0, "", 0, 0, 0, table,                          \
            static_cast<int>(std::size(table))                                                     \
    }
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
const ParamRow kGamma[] = { { kParamReal, PID_GAMMA, "Gamma:", "(from 0.10 to 10.00)", 10, 1000,
    100, 2, "", 1460, 1823, 0, nullptr, 0 } };
const ParamRow kContrast[] = { PERCENT_ROW(PID_CONTRAST, "Contrast:", 1115, 1738),
    CHECK_ROW(PID_CONTRAST_USE_HISTOGRAM, "Use histogram", 1824) };
const ParamRow kIntensityDetect[] = {
    INT_ROW(PID_INTENSITY_LOWEST, "Lowest intensity:", "(from 0 to 255)", 0, 255, 1857, 1858, 1870),
    INT_ROW(
        PID_INTENSITY_HIGHEST, "Highest intensity:", "(from 0 to 255)", 0, 255, 1855, 1856, 1871),
};
const ParamRow kSaturation[] = { PERCENT_ROW(PID_SATURATION, "Saturation:", 1118, 1739) };
const ParamRow kHue[] = { INT_ROW(
    PID_HUE, "Hue:", "(from -180\xC2\xB0 to 180\xC2\xB0)", -180, 180, 1120, 1888, 1121) };
const ParamRow kRemap[] = {
    CHOICE_ROW(PID_REMAP_OPERATION, "Remap operation:", 2010, kRemapOperations),
    PERCENT_ROW(PID_REMAP_VALUE, "Value:", 2014, 2011),
    RADIO_ROW(PID_REMAP_CHANNEL, "Color channel", kChannelRadios),
};
const ParamRow kFill[] = { COLOR_ROW(PID_FILL_COLOR, "Color:", 1926) };
const ParamRow kWhitePoint[]
    = { PICK_COLOR_ROW(PID_WHITE_POINT_COLOR, "Color:", 1926, kPickColorButton),
          CHECK_ROW(PID_POINT_BALANCE_RGB, "Balance RGB", 1861) };
const ParamRow kBlackPoint[]
    = { PICK_COLOR_ROW(PID_BLACK_POINT_COLOR, "Color:", 1926, kPickColorButton),
          CHECK_ROW(PID_POINT_BALANCE_RGB, "Balance RGB", 1861) };
const ParamRow kGrayPoint[] = { PICK_COLOR_ROW(
                                    PID_GRAY_POINT_COLOR, "Color:", 1926, kPickColorButton),
    SWATCH_CHOICE_ROW(PID_GRAY_LEVEL, "map to gray:", kGrayLevelList, kGraySwatch, kGrayLevels),
    CHECK_ROW(PID_GRAY_BALANCE_INTENSITY, "Balance Intensity", kBalanceIntensityCheck) };

// The gray the balance maps to: the chosen level when it balances the intensity, else the
// gray of the balance colour.
int GrayPointTarget(BOOL balanceIntensity, int level, COLORREF color)
{
    if (balanceIntensity)
        return level;
    return (75 * GetRValue(color) + 150 * GetGValue(color) + 30 * GetBValue(color) + 127) / 255;
}

// The level list counts only when the intensity is balanced; the swatch follows every change.
void GrayPointRule(CImageFunctionParamDlg& d, WORD id)
{
    if (id == 0 || id == kBalanceIntensityCheck)
        d.EnableControl(kGrayLevelList, d.IsChecked(kBalanceIntensityCheck));
    ::InvalidateRect(d.GetControl(kGraySwatch), nullptr, TRUE);
}
const ParamRow kPosterize[]
    = { INT_ROW(PID_POSTERIZE_LEVELS, "Color levels:", "(from 2 to 64)", 2, 64, 1872, 1873, 1874) };
const ParamRow kMosaic[]
    = { INT_ROW(PID_MOSAIC_TILE, "Tile size:", "(from 2 to 64 pixels)", 2, 64, 1863, 1864, 1865) };
const ParamRow kAverage[] = { INT_ROW(
    PID_AVERAGE_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 2052, 2053, 2054) };
const ParamRow kMedian[] = { INT_ROW(
    PID_MEDIAN_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 1860, 1859, 1869) };
const ParamRow kSharpen[] = { PERCENT_ROW(PID_SHARPNESS, "Sharpness:", 1877, 1878) };
const ParamRow kNoise[] = { { kParamReal, PID_NOISE_RANGE, "Range:", "(from 0% to 100%)", 0, 1000,
                                10, 1, "%", 1875, 1743, 0, nullptr, 0 },
    RADIO_ROW(PID_NOISE_CHANNEL, "Color channel", kChannelRadios) };
const ParamRow kEmboss[] = { { kParamReal, PID_EMBOSS_DEPTH, "Depth:", "(from 0.0 to 100.0)", 0,
                                 1000, 10, 1, "", 1849, 1850, 0, nullptr, 0 },
    CHOICE_ROW(PID_EMBOSS_DIRECTION, "Direction:", 1848, kEmbossDirections) };
const ParamRow kOilify[] = { INT_ROW(
    PID_OILIFY_SIZE, "Sample size:", "(from 3 to 11 pixels)", 3, 11, 1867, 1866, 1868) };
const ParamRow kSolarize[] = { INT_ROW(
    PID_SOLARIZE_THRESHOLD, "Threshold:", "(from 0 to 255)", 0, 255, 1879, 1880, 1881) };
const ParamRow kHalftone[] = {
    { kParamReal, PID_HALFTONE_ANGLE, "Angle of pattern:", "(from -360\xC2\xB0 to 360\xC2\xB0)",
        -36000, 36000, 100, 2, "\xC2\xB0", 1853, 1854, 0, nullptr, 0 },
    RADIO_ROW(PID_HALFTONE_TYPE, "Type", kHalftoneTypes),
};
const ParamRow kAutoTrim[] = { INT_ROW(
    PID_AUTOTRIM_THRESHOLD, "Threshold:", "(from 0 to 244)", 0, 244, 1876, 1744, 1745) };
const ParamRow kRotate[] = {
    { kParamReal, PID_ROTATE_ANGLE, "Angle:", "(from -360\xC2\xB0 to 360\xC2\xB0)", -36000, 36000,
        100, 2, "\xC2\xB0", 2056, 1931, 0, nullptr, 0 },
    COLOR_ROW(PID_ROTATE_BACKGROUND, "Background:", 1926),
    CHECK_ROW(PID_ROTATE_RESIZE, "Resize", 1932),
};
constexpr ParamChoice kSymmetryRotations[]
    = { { 0, "Don't rotate", 1552 }, { 1, "Rotate clockwise 90 degrees", 1553 },
          { 3, "Rotate counter-clockwise 90 degrees", 1554 }, { 2, "Rotate 180 degrees", 1555 } };
const ParamRow kParameterDialogSymmetry[] = {
    RADIO_ROW(PID_SYMMETRY_ROTATION, "Rotate", kSymmetryRotations),
    CHECK_ROW(PID_SYMMETRY_FLIP_VERTICALLY, "Flip vertically", 1556),
    CHECK_ROW(PID_SYMMETRY_FLIP_HORIZONTALLY, "Flip horizontally", 1557),
};
constexpr ParamChoice kSkewDirections[] = { { 1, "Horizontal", 1955 }, { 0, "Vertical", 1956 } };
const ParamRow kSkew[] = {
    { kParamReal, PID_SKEW_ANGLE, "Angle:", "(from -45\xC2\xB0 to 45\xC2\xB0)", -4500, 4500, 100, 2,
        "\xC2\xB0", 2056, 1931, 0, nullptr, 0 },
    COLOR_ROW(PID_SKEW_BACKGROUND, "Background:", 1926),
    RADIO_ROW(PID_SKEW_HORIZONTAL, "Direction", kSkewDirections),
};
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

int AtLeastOne(int v)
{
    return v < 1 ? 1 : v;
}

// The source's width and height, 0 without a source.
SIZE SourceSize(const CImageFunctionParamDlg& d)
{
    const KitBitmap* b = d.GetSource();
    return b && b->Width > 0 && b->Height > 0 ? SIZE { b->Width, b->Height } : SIZE {};
}

int ResizeMode(const CImageFunctionParamDlg& d)
{
    return d.IsChecked(kResizeByWidth) ? 1 : d.IsChecked(kResizeByHeight) ? 2 : 0;
}

// The box that follows the other one under the kept aspect.
void ResizeDependent(CImageFunctionParamDlg& d, BOOL fromWidth)
{
    const SIZE src = SourceSize(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    const WORD master = fromWidth ? kResizeWidth : kResizeHeight;
    const WORD dependent = fromWidth ? kResizeHeight : kResizeWidth;
    const int value = d.GetNumber(master);
    if (percent)
        d.SetNumber(dependent, value);
    else if (src.cx)
        d.SetNumber(dependent,
            AtLeastOne(fromWidth ? MulDiv(src.cy, value, src.cx) : MulDiv(src.cx, value, src.cy)));
    else
        d.ClearNumber(dependent);
}

void ResizeRule(CImageFunctionParamDlg& d, WORD id)
{
    const SIZE src = SourceSize(d);
    const int mode = ResizeMode(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    int& wasPercent = d.RuleState(0);
    int& oldMode = d.RuleState(1);
    auto ranges = [&] {
        d.SetNumberRange(kResizeWidthSpin, 1, percent ? 6400 : 32768);
        d.SetNumberRange(kResizeHeightSpin, 1, percent ? 6400 : 32768);
        d.EnableControl(kResizeWidth, mode != 2);
        d.EnableControl(kResizeHeight, mode != 1);
    };
    switch (id) {
    case 0:
        ranges();
        if (mode)
            ResizeDependent(d, mode == 1);
        break;
    case kResizeWidth:
    case kResizeHeight:
        if (mode == (id == kResizeWidth ? 1 : 2))
            ResizeDependent(d, id == kResizeWidth);
        break;
    case kMeasurePercent:
        if (!wasPercent) {
            const int w = d.GetNumber(kResizeWidth);
            const int h = d.GetNumber(kResizeHeight);
            int wp = 100, hp = 100;
            if (src.cx) {
                wp = AtLeastOne(MulDiv(100, w, src.cx));
                hp = AtLeastOne(MulDiv(100, h, src.cy));
                if (mode == 1)
                    hp = wp;
                else if (mode == 2)
                    wp = hp;
            }
            ranges();
            d.SetNumber(kResizeWidth, wp);
            d.SetNumber(kResizeHeight, hp);
        }
        break;
    case kMeasurePixels:
        if (wasPercent) {
            ranges();
            if (src.cx) {
                int w = AtLeastOne(MulDiv(src.cx, d.GetNumber(kResizeWidth), 100));
                int h = AtLeastOne(MulDiv(src.cy, d.GetNumber(kResizeHeight), 100));
                if (mode == 1)
                    h = AtLeastOne(MulDiv(src.cy, w, src.cx));
                else if (mode == 2)
                    w = AtLeastOne(MulDiv(src.cx, h, src.cy));
                d.SetNumber(kResizeWidth, w);
                d.SetNumber(kResizeHeight, h);
            } else {
                d.SetNumber(kResizeWidth, 256);
                d.SetNumber(kResizeHeight, 256);
                if (mode == 1)
                    d.ClearNumber(kResizeHeight);
                else if (mode == 2)
                    d.ClearNumber(kResizeWidth);
            }
        }
        break;
    case kResizeNone:
        ranges();
        if (!percent && !src.cx) {
            if (oldMode == 1)
                d.SetNumber(kResizeHeight, d.GetNumber(kResizeWidth));
            else if (oldMode == 2)
                d.SetNumber(kResizeWidth, d.GetNumber(kResizeHeight));
        }
        break;
    case kResizeByWidth:
    case kResizeByHeight:
        if (mode != oldMode) {
            ranges();
            ResizeDependent(d, mode == 1);
        }
        break;
    default:
        break;
    }
    wasPercent = percent;
    oldMode = mode;
}

constexpr WORD kCropBoxes[] = { 1946, 1947, 2114, 2113 }; // left, right, top, bottom
constexpr WORD kCropSpins[] = { 1962, 1963, 1964, 1965 };

void CropRule(CImageFunctionParamDlg& d, WORD id)
{
    const SIZE src = SourceSize(d);
    const BOOL percent = d.IsChecked(kMeasurePercent);
    int& wasPercent = d.RuleState(0);
    auto ranges = [&] {
        for (int i = 0; i < 4; ++i) {
            const LONG side = i < 2 ? src.cx : src.cy;
            d.SetNumberRange(kCropSpins[i], 0, percent ? 99 : side ? side - 1 : 32767);
        }
    };
    if (id == 0) {
        ranges();
    } else if ((id == kMeasurePercent && !wasPercent) || (id == kMeasurePixels && wasPercent)) {
        int values[4];
        for (int i = 0; i < 4; ++i) {
            const LONG side = i < 2 ? src.cx : src.cy;
            const int v = d.GetNumber(kCropBoxes[i]);
            values[i] = !side ? 0 : percent ? MulDiv(100, v, side) : MulDiv(v, side, 100);
        }
        ranges();
        for (int i = 0; i < 4; ++i)
            d.SetNumber(kCropBoxes[i], values[i]);
    }
    wasPercent = percent;
}

constexpr ParamChoice kAspectModes[] = { { 0, "None", kResizeNone },
    { 1, "By Width", kResizeByWidth }, { 2, "By Height", kResizeByHeight } };
constexpr ParamChoice kMeasures[]
    = { { 0, "Pixels", kMeasurePixels }, { 1, "Percent", kMeasurePercent } };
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

void ColorResolutionRule(CImageFunctionParamDlg& d, WORD id)
{
    if (id != 0 && id != kColorDepthList && id != kPaletteList)
        return;
    const DWORD depth = static_cast<DWORD>(d.GetChoice(kColorDepthList));
    WORD palette
        = static_cast<WORD>(id == 0 ? d.GetRowValue(kPaletteList) : d.GetChoice(kPaletteList));
    if (id != kPaletteList)
        FillPaletteCombo(d.GetControl(kPaletteList), depth, &palette);
    WORD dithering
        = static_cast<WORD>(id == 0 ? d.GetRowValue(kDitheringList) : d.GetChoice(kDitheringList));
    FillDitheringCombo(d.GetControl(kDitheringList), depth, palette, &dithering);
}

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
const ParamRow kColorResolution[] = {
    { kParamChoice, PID_COLORRES_BITS, "Color depth:", nullptr, 0, 0, 1, 0, "", kColorDepthList, 0,
        0, kColorDepths, static_cast<int>(std::size(kColorDepths)) },
    { kParamChoice, PID_COLORRES_PALETTE, "Palette type:", nullptr, 0, 0, 1, 0, "", kPaletteList, 0,
        0, nullptr, 0 },
    { kParamChoice, PID_COLORRES_DITHER, "Dithering method:", nullptr, 0, 0, 1, 0, "",
        kDitheringList, 0, 0, nullptr, 0 },
};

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
    return { kParamNumber, property, "", nullptr, lo, hi, 1, 0, "", 0, edit, spin, nullptr, 0 };
}
constexpr ParamRow ColorRow(WORD property, WORD button)
{
    return { kParamColor, property, "", nullptr, 0, 0, 1, 0, "", button, 0, 0, nullptr, 0 };
}
template <size_t N>
constexpr ParamRow ChoiceRow(WORD property, WORD list, const ParamChoice (&t)[N])
{
    return { kParamChoice, property, "", nullptr, 0, 0, 1, 0, "", list, 0, 0, t, int(N) };
}
template <size_t N> constexpr ParamRow RadioRow(WORD property, const ParamChoice (&t)[N])
{
    return { kParamRadio, property, "", nullptr, 0, 0, 1, 0, "", 0, 0, 0, t, int(N) };
}

// Border styles as the border drawing knows them: 4 flat, 5 faded, 6 a frame with a soft
// shadow, 7 faded softly; any other value draws none.
constexpr ParamChoice kBorderStyles[] = { { 0, "None" }, { 4, "Flat" }, { 5, "Faded" },
    { 6, "Frame with a soft shadow" }, { 7, "Soft fade" } };
constexpr ParamChoice kBorderLights[] = { { 0, "Top left", IDC_BORDER_TOP_LEFT },
    { 1, "Top right", IDC_BORDER_TOP_RIGHT }, { 2, "Bottom right", IDC_BORDER_BOTTOM_RIGHT },
    { 3, "Bottom left", IDC_BORDER_BOTTOM_LEFT } };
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
    ParamRow row = ColorRow(property, button);
    row.unseen = TRUE;
    return row;
}
const ParamRow kRedEye[] = {
    UnseenColorRow(PID_REDEYE_COLOR_FROM, IDC_REDEYE_FROM),
    UnseenColorRow(PID_REDEYE_COLOR_TO, IDC_REDEYE_TO),
    { kParamInteger, PID_REDEYE_THRESHOLD, "", nullptr, 0, 255, 1, 0, "",
        IDC_REDEYE_THRESHOLD_TRACK, IDC_REDEYE_THRESHOLD, IDC_REDEYE_THRESHOLD_SPIN, nullptr, 0 },
};

constexpr ParamChoice kTextHorizontal[] = { { 0, "Left" }, { 1, "Center" }, { 2, "Right" } };
constexpr ParamChoice kTextVertical[] = { { 0, "Top" }, { 1, "Center" }, { 2, "Bottom" } };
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
    if (id == 0) {
        const SIZE src = SourceSize(d);
        d.SetNumberRange(IDC_TEXT_X_SPIN, 0, src.cx ? src.cx : 32768);
        d.SetNumberRange(IDC_TEXT_Y_SPIN, 0, src.cy ? src.cy : 32768);
    }
    d.EnableControl(IDC_TEXT_X, d.GetChoice(IDC_TEXT_HALIGN) != 1);
    d.EnableControl(IDC_TEXT_Y, d.GetChoice(IDC_TEXT_VALIGN) != 1);
}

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
    const BOOL emboss = d.IsChecked(IDC_UNDERLAY_EMBOSS);
    for (WORD id : { IDC_EMBOSS_DEPTH_TRACK, IDC_EMBOSS_DEPTH, IDC_EMBOSS_DIRECTION })
        d.EnableControl(id, emboss);
}

constexpr ParamChoice kFrameKinds[]
    = { { 0, "Generated", IDC_FRAME_GENERATED }, { 1, "Image", IDC_FRAME_IMAGE } };
constexpr ParamChoice kFrameFills[]
    = { { 0, "Color", IDC_FRAME_FILL_COLOR }, { 1, "Gradient fill", IDC_FRAME_FILL_GRADIENT } };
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
    const BOOL generated = d.IsChecked(IDC_FRAME_GENERATED);
    for (WORD id : { IDC_FRAME_PATH, IDC_FRAME_BROWSE, IDC_FRAME_STRETCH, IDC_FRAME_POSITIONS })
        d.EnableControl(id, !generated);
    for (WORD id : { IDC_FRAME_BAND_LABEL, IDC_FRAME_BAND_WIDTH, IDC_FRAME_BAND_WIDTH_SPIN,
             IDC_FRAME_FILL_COLOR, IDC_FRAME_FILL_GRADIENT, IDC_FRAME_BORDERS })
        d.EnableControl(id, generated);
    d.EnableControl(IDC_FRAME_COLOR, generated && d.IsChecked(IDC_FRAME_FILL_COLOR));
    d.EnableControl(IDC_FRAME_GRADIENT, generated && d.IsChecked(IDC_FRAME_FILL_GRADIENT));
}

#define LAYOUT(function, templateId, topic, rows)                                                  \
    ParamLayout                                                                                    \
    {                                                                                              \
        function, templateId, topic, rows, std::size(rows)                                         \
    }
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

// The layout of a function without one of its own: the "no settings" text only.
constexpr ParamLayout kNoSettings = { 0, 0, 0, nullptr, 0 };

constexpr WORD kNoSettingsText = 2108;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A value in stored units as the real edit box shows it.
CString FormatReal(const ParamRow& row, int value)
{
    char text[64];
    snprintf(text, sizeof text, "%.*f%s", row.decimals, static_cast<double>(value) / row.scale,
        row.suffix);
    return text;
}

// Text of a real edit box in stored units: rounded half away from zero; not a number reads 0.
int ParseReal(const ParamRow& row, const char* text)
{
    const double shown = std::atof(text);
    return static_cast<int>(std::lround(shown * row.scale));
}

int ReadValue(IPropertySet* set, const ParamRow& row)
{
    BOOL b = FALSE;
    if (set->TryGetBoolById(row.property, &b))
        return b ? 1 : 0;
    DWORD v = 0;
    if (set->TryGetUInt32ById(row.property, &v))
        return static_cast<int>(v);
    WORD w = 0;
    if (set->TryGetUInt16ById(row.property, &w))
        return static_cast<short>(w);
    BYTE c = 0;
    if (set->TryGetUInt8ById(row.property, &c))
        return c;
    return 0;
}

// A value goes back in the kind the function stored it in (a boolean, a 16-bit value...).
void WriteValue(IPropertySet* set, const ParamRow& row, int value)
{
    PropertyValue* stored = nullptr;
    const WORD kind = set->GetValueById(row.property, &stored) && stored
        ? stored->kind
        : static_cast<WORD>(row.kind == kParamCheck ? PVK_BOOL : PVK_UINT32);
    switch (kind) {
    case PVK_BOOL:
        set->SetBoolById(row.property, value ? TRUE : FALSE);
        break;
    case PVK_UINT16:
        set->SetUInt16ById(row.property, static_cast<WORD>(value));
        break;
    case PVK_UINT8:
        set->SetUInt8ById(row.property, static_cast<BYTE>(value));
        break;
    default:
        set->SetUInt32ById(row.property, static_cast<DWORD>(value));
        break;
    }
}

} // namespace

const ParamLayout* FindParamLayout(DWORD function)
{
    for (const ParamLayout& layout : kLayouts) {
        if (layout.function == function)
            return &layout;
    }
    return nullptr;
}

BOOL HasParameterDialog(DWORD function)
{
    return function == kUserFilterFunction || FindParamLayout(function) != nullptr;
}

HWND CreateImageFunctionParamDialog(
    IImageFunction* function, HWND parent, const POINT* pos, const KitBitmap* source)
{
    if (!parent || !function)
        return nullptr;
    // The user filter has a dialog of its own; every other function is laid out from its rows.
    CImageFunctionParamDlg* dialog = function->GetId() == kUserFilterFunction
        ? CreateUserFilterDialog(function, source)
        : CreateDrawingParamDialog(function, source);
    if (!dialog)
        dialog = new CImageFunctionParamDlg(function, source);
    if (!dialog->CreateIn(parent)) {
        delete dialog;
        return nullptr;
    }
    if (pos)
        ::SetWindowPos(dialog->m_hWnd, nullptr, pos->x, pos->y, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    return dialog->m_hWnd;
}

CImageFunctionParamDlg::CImageFunctionParamDlg(
    IImageFunction* function, const KitBitmap* source, const DLGTEMPLATE* fixedTemplate)
    : m_function(function)
    , m_source(source)
    , m_fixedTemplate(fixedTemplate)
{
    const ParamLayout* layout = FindParamLayout(function->GetId());
    m_layout = layout ? layout : &kNoSettings;
    // A dialog whose controls stand in a template of their own is not laid out from its rows.
    if (!m_fixedTemplate && layout)
        m_fixedTemplate = FindImageFunctionDialog(layout->templateId);
    if (!m_fixedTemplate)
        BuildTemplate();
}

CImageFunctionParamDlg* CImageFunctionParamDlg::FromWindow(HWND hWnd)
{
    return dynamic_cast<CImageFunctionParamDlg*>(CWnd::FromHandlePermanent(hWnd));
}

void CImageFunctionParamDlg::BuildTemplate()
{
    // Rows from the top, in dialog units of a dialog 300 wide.
    short y = 4;
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        switch (row.kind) {
        case kParamReal:
        case kParamInteger:
            m_items.push_back({ "Static", row.label, 0xFFFF, kChild, 0, 4, y, 110, 8 });
            if (row.note)
                m_items.push_back({ "Static", row.note, 0xFFFF, kChild, 0, 120, y, 176, 8 });
            y += 10;
            m_items.push_back({ TRACKBAR_CLASS, "", row.controlId,
                kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 4, y, 220, 15 });
            m_items.push_back({ "Edit", "", row.editId,
                kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 230, static_cast<short>(y + 1),
                row.kind == kParamReal ? short(60) : short(46), 12 });
            if (row.kind == kParamInteger)
                m_items.push_back({ UPDOWN_CLASS, "", row.spinId,
                    kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS
                        | UDS_NOTHOUSANDS,
                    0, 276, static_cast<short>(y + 1), 10, 12 });
            y += 20;
            break;
        case kParamCheck:
            m_items.push_back({ "Button", row.label, row.controlId,
                kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, y, 200, 10 });
            y += 14;
            break;
        case kParamColor:
            m_items.push_back(
                { "Static", row.label, 0xFFFF, kChild, 0, 4, static_cast<short>(y + 3), 60, 8 });
            m_items.push_back({ "Button", "Color...", row.controlId,
                kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 70, y, 60, 14 });
            if (row.spinId)
                m_items.push_back(
                    { "Button", "", row.spinId, kChild | WS_TABSTOP | BS_ICON, 0, 134, y, 18, 14 });
            y += 18;
            break;
        case kParamNumber:
            m_items.push_back(
                { "Static", row.label, 0xFFFF, kChild, 0, 4, static_cast<short>(y + 2), 60, 8 });
            m_items.push_back({ "Edit", "", row.editId,
                kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, 70, y, 50, 12 });
            m_items.push_back({ UPDOWN_CLASS, "", row.spinId,
                kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS
                    | UDS_NOTHOUSANDS,
                0, 120, y, 10, 12 });
            y += 16;
            break;
        case kParamRadio: {
            const short height = static_cast<short>(12 * row.choiceCount + 12);
            m_items.push_back(
                { "Button", row.label, 0xFFFF, kChild | BS_GROUPBOX, 0, 4, y, 292, height });
            for (int c = 0; c < row.choiceCount; ++c)
                m_items.push_back({ "Button", row.choices[c].text, row.choices[c].id,
                    kChild | BS_AUTORADIOBUTTON | (c == 0 ? WS_GROUP | WS_TABSTOP : 0u), 0, 10,
                    static_cast<short>(y + 11 + 12 * c), 280, 10 });
            y = static_cast<short>(y + height + 4);
            break;
        }
        case kParamChoice:
            m_items.push_back({ "Static", row.label, 0xFFFF, kChild, 0, 4,
                static_cast<short>(y + 2), row.spinId ? short(60) : short(100), 8 });
            if (row.spinId)
                m_items.push_back({ "Button", "Gray...", row.spinId,
                    kChild | WS_DISABLED | BS_OWNERDRAW, WS_EX_STATICEDGE, 70, y, 34, 12 });
            m_items.push_back({ "ComboBox", "", row.controlId,
                kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 110, y, 150, 100 });
            y += 18;
            break;
        }
    }
    if (m_items.empty()) {
        m_items.push_back({ "Static", "This function does not require settings", kNoSettingsText,
            kChild, 0, 4, 6, 292, 8 });
        y = 20;
    }
    m_template = DLGTEMPLATE { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8,
        "MS Sans Serif", 0, 0, 300, y, m_items.data(), static_cast<WORD>(m_items.size()) };
}

BOOL CImageFunctionParamDlg::CreateIn(HWND parent)
{
    return CreateIndirect(
        m_fixedTemplate ? m_fixedTemplate : &m_template, CWnd::FromHandle(parent));
}

BOOL CImageFunctionParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_values.assign(m_layout->count, 0);
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        HWND control = ::GetDlgItem(m_hWnd, row.controlId);
        switch (row.kind) {
        case kParamReal: {
            ::SendMessage(control, TBM_SETRANGEMIN, FALSE, row.min);
            ::SendMessage(control, TBM_SETRANGEMAX, FALSE, row.max);
            const int page = (row.max - row.min) / 20;
            ::SendMessage(control, TBM_SETPAGESIZE, 0, page);
            ::SendMessage(control, TBM_SETTICFREQ, page, 0);
            CreateRealSpin(::GetDlgItem(m_hWnd, row.editId),
                static_cast<double>(row.min) / row.scale, static_cast<double>(row.max) / row.scale,
                1.0, row.decimals, row.suffix, nullptr);
            break;
        }
        case kParamInteger:
            ::SendMessage(control, TBM_SETRANGEMIN, FALSE, row.min);
            ::SendMessage(control, TBM_SETRANGEMAX, FALSE, row.max);
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETRANGE32, row.min, row.max);
            break;
        case kParamNumber:
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETRANGE32, row.min, row.max);
            break;
        case kParamChoice:
            for (int c = 0; c < row.choiceCount; ++c) {
                const LRESULT index = ::SendMessage(
                    control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.choices[c].text));
                if (index < 0)
                    break;
                ::SendMessage(control, CB_SETITEMDATA, index, row.choices[c].value);
            }
            break;
        case kParamColor:
            if (row.spinId)
                SetButtonIcon(m_hWnd, row.spinId, kIconPipette, 16, 16);
            break;
        default:
            break;
        }
    }
    if (m_function)
        m_function->ParametersToDialog(m_hWnd, m_source);
    m_initialized = TRUE;
    return TRUE;
}

void CImageFunctionParamDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    delete this;
}

void CImageFunctionParamDlg::ShowRow(size_t index, int value)
{
    const ParamRow& row = m_layout->rows[index];
    m_values[index] = value;
    HWND control = ::GetDlgItem(m_hWnd, row.controlId);
    switch (row.kind) {
    case kParamReal: {
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
        HWND edit = ::GetDlgItem(m_hWnd, row.editId);
        ::SetWindowText(edit, FormatReal(row, value));
        ValidateSpinEdit(edit);
        break;
    }
    case kParamInteger:
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
        ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, value);
        break;
    case kParamNumber:
        ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, value);
        break;
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            ::CheckDlgButton(m_hWnd, row.choices[c].id,
                row.choices[c].value == value ? BST_CHECKED : BST_UNCHECKED);
        break;
    case kParamCheck:
        ::CheckDlgButton(m_hWnd, row.controlId, value ? BST_CHECKED : BST_UNCHECKED);
        break;
    case kParamColor:
        ::InvalidateRect(control, nullptr, TRUE);
        break;
    case kParamChoice: {
        const int count = static_cast<int>(::SendMessage(control, CB_GETCOUNT, 0, 0));
        for (int c = 0; c < count; ++c) {
            if (static_cast<int>(::SendMessage(control, CB_GETITEMDATA, c, 0)) == value) {
                ::SendMessage(control, CB_SETCURSEL, c, 0);
                break;
            }
        }
        break;
    }
    }
}

int CImageFunctionParamDlg::ReadRow(size_t index) const
{
    const ParamRow& row = m_layout->rows[index];
    HWND control = ::GetDlgItem(m_hWnd, row.controlId);
    switch (row.kind) {
    case kParamReal: {
        char text[32] = "";
        ::GetWindowText(::GetDlgItem(m_hWnd, row.editId), text, sizeof text);
        // The box keeps to the trackbar's range, as its spin does.
        return std::clamp(ParseReal(row, text), row.min, row.max);
    }
    case kParamInteger: {
        BOOL ok = FALSE;
        const int v = static_cast<int>(::GetDlgItemInt(m_hWnd, row.editId, &ok, TRUE));
        return ok ? v : m_values[index];
    }
    case kParamNumber: {
        BOOL ok = FALSE;
        const UINT v = ::GetDlgItemInt(m_hWnd, row.editId, &ok, row.min < 0);
        return ok ? static_cast<int>(v) : m_values[index];
    }
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            if (::IsDlgButtonChecked(m_hWnd, row.choices[c].id) == BST_CHECKED)
                return row.choices[c].value;
        return m_values[index];
    case kParamCheck:
        return ::IsDlgButtonChecked(m_hWnd, row.controlId) == BST_CHECKED ? 1 : 0;
    case kParamColor:
        return m_values[index];
    case kParamChoice: {
        const LRESULT selection = ::SendMessage(control, CB_GETCURSEL, 0, 0);
        return selection < 0
            ? m_values[index]
            : static_cast<int>(::SendMessage(control, CB_GETITEMDATA, selection, 0));
    }
    }
    return 0;
}

std::vector<int> CImageFunctionParamDlg::ReadControls() const
{
    std::vector<int> values(m_layout->count);
    for (size_t i = 0; i < m_layout->count; ++i)
        values[i] = ReadRow(i);
    return values;
}

void CImageFunctionParamDlg::ValuesToControls(IPropertySet* set)
{
    if (m_values.size() != m_layout->count)
        m_values.assign(m_layout->count, 0);
    const BOOL initialized = m_initialized;
    m_initialized = FALSE; // the controls' echoes are not the user's
    for (size_t i = 0; i < m_layout->count; ++i)
        ShowRow(i, ReadValue(set, m_layout->rows[i]));
    m_initialized = initialized;
    RunRule(0);
    for (size_t i = 0; i < m_layout->count; ++i)
        m_values[i] = ReadRow(i);
}

void CImageFunctionParamDlg::ControlsToValues(IPropertySet* set)
{
    for (size_t i = 0; i < m_layout->count; ++i)
        WriteValue(set, m_layout->rows[i], ReadRow(i));
}

int CImageFunctionParamDlg::GetNumber(WORD edit) const
{
    BOOL ok = FALSE;
    const UINT v = ::GetDlgItemInt(m_hWnd, edit, &ok, FALSE);
    return ok ? static_cast<int>(v) : 0;
}

void CImageFunctionParamDlg::SetNumber(WORD edit, int value)
{
    ::SetDlgItemInt(m_hWnd, edit, static_cast<UINT>(value), FALSE);
}

int CImageFunctionParamDlg::GetChoice(WORD list) const
{
    HWND combo = ::GetDlgItem(m_hWnd, list);
    const LRESULT selection = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    return selection < 0 ? -1
                         : static_cast<int>(::SendMessage(combo, CB_GETITEMDATA, selection, 0));
}

int CImageFunctionParamDlg::GetRowValue(WORD controlId) const
{
    const int index = RowOf(controlId);
    return index < 0 || static_cast<size_t>(index) >= m_values.size()
        ? 0
        : m_values[static_cast<size_t>(index)];
}

HWND CImageFunctionParamDlg::GetControl(WORD id) const
{
    return ::GetDlgItem(m_hWnd, id);
}

void CImageFunctionParamDlg::ClearNumber(WORD edit)
{
    ::SetDlgItemText(m_hWnd, edit, "");
}

void CImageFunctionParamDlg::SetNumberRange(WORD spin, int lo, int hi)
{
    ::SendDlgItemMessage(m_hWnd, spin, UDM_SETRANGE32, lo, hi);
}

BOOL CImageFunctionParamDlg::IsChecked(WORD button) const
{
    return ::IsDlgButtonChecked(m_hWnd, button) == BST_CHECKED;
}

void CImageFunctionParamDlg::EnableControl(WORD id, BOOL enable)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CImageFunctionParamDlg::RunRule(WORD id)
{
    if (!m_layout->rule || m_inRule)
        return;
    // The rule's own changes to the boxes are not the user's.
    const BOOL initialized = m_initialized;
    m_inRule = TRUE;
    m_initialized = FALSE;
    m_layout->rule(*this, id);
    m_initialized = initialized;
    m_inRule = FALSE;
}

int CImageFunctionParamDlg::RowOf(WORD controlId) const
{
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        if ((row.controlId && row.controlId == controlId) || (row.editId && row.editId == controlId)
            || (row.spinId && row.spinId == controlId))
            return static_cast<int>(i);
        for (int c = 0; c < row.choiceCount; ++c)
            if (row.kind == kParamRadio && row.choices[c].id == controlId)
                return static_cast<int>(i);
    }
    return -1;
}

namespace {

// A row's label as words in a sentence: without its colon, the first letter small unless the
// word is an abbreviation (RGB).
CString LabelWords(const ParamRow& row)
{
    CString words = row.label ? row.label : "";
    words.TrimRight(": ");
    if (words.GetLength() > 1 && std::isupper(static_cast<unsigned char>(words[0]))
        && !std::isupper(static_cast<unsigned char>(words[1])))
        words.SetAt(0, static_cast<char>(std::tolower(static_cast<unsigned char>(words[0]))));
    return words;
}

} // namespace

CString CImageFunctionParamDlg::GetControlHelpText(WORD id) const
{
    const int index = RowOf(id);
    if (index < 0)
        return CString();
    const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
    const CString words = LabelWords(row);
    const CString range = row.note ? CString(" ") + row.note : CString();
    CString text;
    switch (row.kind) {
    case kParamReal:
    case kParamInteger:
        if (id == row.controlId)
            text.Format("Drag to set the %s%s; the number beside follows.", words.GetString(),
                range.GetString());
        else if (id == row.editId)
            text.Format("The %s as a number%s; the slider follows what you type.",
                words.GetString(), range.GetString());
        break;
    case kParamNumber:
        if (id == row.editId)
            text.Format("The %s in pixels, from %d to %d.", words.GetString(), row.min, row.max);
        break;
    case kParamCheck:
        text.Format("When checked, the function works with \"%s\"; the preview shows the "
                    "difference.",
            words.GetString());
        break;
    case kParamColor:
        if (id == row.controlId)
            text = words.CompareNoCase("color") == 0
                ? CString("The colour the function uses. Click it to choose another.")
                : "The " + words + " colour. Click it to choose another.";
        else
            text = "Takes the colour from the screen: click this, then the point whose colour "
                   "you want.";
        break;
    case kParamChoice:
        if (id == row.controlId)
            text.Format("Chooses the %s; the preview shows the result.", words.GetString());
        break;
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            if (row.choices[c].id == id)
                text.Format("Chooses \"%s\" for the %s.", row.choices[c].text, words.GetString());
        break;
    }
    return text;
}

void CImageFunctionParamDlg::Commit()
{
    if (!m_initialized || !m_function)
        return;
    std::vector<int> now = ReadControls();
    if (now == m_values)
        return;
    m_values = std::move(now);
    if (m_layout->quiet)
        return; // read on OK
    m_function->ParametersFromDialog(m_hWnd);
    NotifyParametersChanged();
}

void CImageFunctionParamDlg::NotifyParametersChanged()
{
    ::PostMessage(::GetParent(m_hWnd), WM_CORVA_IMGFUNCDLG, 72, 0);
}

BOOL CImageFunctionParamDlg::BrowseForPicture(WORD box, const CString& current)
{
    char path[MAX_PATH] = "";
    strncpy(path, current, sizeof path - 1);
    if (ShowOpenImageDialog(m_hWnd, path) <= 0 || current == path)
        return FALSE;
    ::SetDlgItemText(m_hWnd, box, path);
    return TRUE;
}

CString CImageFunctionParamDlg::GetComboText(WORD id, BOOL selected) const
{
    HWND combo = ::GetDlgItem(m_hWnd, id);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    CString text;
    if (selected && index >= 0) {
        const LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
        ::SendMessage(combo, CB_GETLBTEXT, index,
            reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
    } else {
        const int length = ::GetWindowTextLength(combo);
        ::GetWindowText(combo, text.GetBuffer(length + 1), length + 1);
    }
    text.ReleaseBuffer();
    return text;
}

void CImageFunctionParamDlg::ComplainOutOfRange(WORD box, int lo, int hi)
{
    if (m_complaining)
        return; // the message box itself took the focus from the box
    m_complaining = TRUE;
    CString prompt;
    prompt.Format("Please enter an integer between %d and %d.", lo, hi);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, box));
    ::SendDlgItemMessage(m_hWnd, box, EM_SETSEL, 0, -1);
    m_complaining = FALSE;
}

LRESULT CImageFunctionParamDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP: {
        // Shift+F1 on a control of the rows: what it sets. Others go by the dialog's template
        // (the texts of the dialogs of their own), and what has no text goes to the host.
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        const HWND control = info && info->iContextType == HELPINFO_WINDOW
            ? static_cast<HWND>(info->hItemHandle)
            : nullptr;
        if (control && ::GetParent(control) == m_hWnd) {
            const CString text = GetControlHelpText(static_cast<WORD>(::GetDlgCtrlID(control)));
            if (!text.IsEmpty()) {
                RECT place {};
                ::GetWindowRect(control, &place);
                ShowHelpPopup(m_hWnd, text, POINT { place.left + 8, place.bottom + 2 });
                return TRUE;
            }
            if (m_fixedTemplate && ShowControlHelp(m_hWnd, info, m_fixedTemplate))
                return TRUE;
        }
        break;
    }
    case WM_HSCROLL: {
        // A trackbar moved: its box follows, the parameter with it.
        const int index = RowOf(static_cast<WORD>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        if (index < 0 || LOWORD(wParam) == TB_ENDTRACK)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        const int pos
            = static_cast<int>(::SendMessage(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        if (row.kind == kParamReal) {
            HWND edit = ::GetDlgItem(m_hWnd, row.editId);
            const BOOL initialized = m_initialized;
            m_initialized = FALSE;
            ::SetWindowText(edit, FormatReal(row, pos));
            ValidateSpinEdit(edit);
            m_initialized = initialized;
        } else if (row.kind == kParamInteger) {
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, pos);
        }
        Commit();
        return 0;
    }
    case WM_VSCROLL: {
        // An up-down stepped: the trackbar follows.
        const int index = RowOf(static_cast<WORD>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        if (index < 0 || LOWORD(wParam) == SB_ENDSCROLL)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        const int pos
            = static_cast<int>(::SendMessage(reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0));
        if (row.controlId)
            ::SendMessage(::GetDlgItem(m_hWnd, row.controlId), TBM_SETPOS, TRUE, pos);
        Commit();
        return 0;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        const int index = RowOf(id);
        if (index < 0)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        if (id == row.editId && (code == EN_KILLFOCUS || (code == EN_CHANGE && m_initialized))) {
            // Typed: the trackbar follows, within its range.
            if (!m_initialized && code == EN_CHANGE)
                break;
            RunRule(id);
            const int value = ReadRow(static_cast<size_t>(index));
            if (row.controlId)
                ::SendMessage(::GetDlgItem(m_hWnd, row.controlId), TBM_SETPOS, TRUE,
                    std::clamp(value, row.min, row.max));
            Commit();
            return 0;
        }
        if (row.kind == kParamRadio && code == BN_CLICKED) {
            RunRule(id);
            Commit();
            return 0;
        }
        if (row.kind == kParamColor && code == BN_CLICKED) {
            COLORREF color = static_cast<COLORREF>(m_values[static_cast<size_t>(index)]);
            BOOL chosen = FALSE;
            if (id == row.controlId) {
                chosen = PickColor(m_hWnd, &color);
            } else {
                // The pipette: a click anywhere on the screen, starting from black.
                color = RGB(0, 0, 0);
                chosen = PickScreenColor(m_hWnd,
                    ::LoadCursor(::GetModuleHandle(nullptr), MAKEINTRESOURCE(kCursorPipette)),
                    &color);
            }
            if (chosen && color != static_cast<COLORREF>(m_values[static_cast<size_t>(index)])) {
                m_values[static_cast<size_t>(index)] = static_cast<int>(color);
                ::InvalidateRect(::GetDlgItem(m_hWnd, row.controlId), nullptr, TRUE);
                // The gray point's swatch shows the colour's gray unless it balances intensity.
                if (m_layout->rule == GrayPointRule && !IsChecked(kBalanceIntensityCheck))
                    ::InvalidateRect(::GetDlgItem(m_hWnd, kGraySwatch), nullptr, TRUE);
                if (m_initialized && m_function) {
                    m_function->ParametersFromDialog(m_hWnd);
                    if (!row.unseen)
                        NotifyParametersChanged(); // a new preview
                }
            }
            return 0;
        }
        if ((row.kind == kParamCheck && code == BN_CLICKED)
            || (row.kind == kParamChoice && code == CBN_SELCHANGE)) {
            RunRule(id);
            Commit();
            return 0;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == kGraySwatch && m_layout->rule == GrayPointRule) {
            const int chosen = GetChoice(kGrayLevelList);
            const int gray = GrayPointTarget(IsChecked(kBalanceIntensityCheck),
                chosen < 0 ? GetRowValue(kGrayLevelList) : chosen,
                static_cast<COLORREF>(GetRowValue(1926)));
            HBRUSH brush = CreateSolidBrush(RGB(gray, gray, gray));
            ::FillRect(item->hDC, &item->rcItem, brush);
            DeleteObject(brush);
            return TRUE;
        }
        const int index = item ? RowOf(static_cast<WORD>(item->CtlID)) : -1;
        if (index < 0 || m_layout->rows[static_cast<size_t>(index)].kind != kParamColor)
            break;
        // The colour itself, framed, on the button.
        HBRUSH frame = GetSysColorBrush(COLOR_BTNTEXT);
        ::FillRect(item->hDC, &item->rcItem, frame);
        RECT inner = item->rcItem;
        InflateRect(&inner, -2, -2);
        HBRUSH brush
            = CreateSolidBrush(static_cast<COLORREF>(m_values[static_cast<size_t>(index)]));
        ::FillRect(item->hDC, &inner, brush);
        DeleteObject(brush);
        return TRUE;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
