// resources/corvan/options_dialogs.cpp
//
// The options dialog's pages and the dialogs they open, as tables in dialog units with the
// library's 8-point sans font. Every page has the same size so that the sheet does not
// change shape between pages; labels are as wide as the page allows.
#include "resources/corvan/options_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// Each dialog here is a constant item array with a DLGTEMPLATE that points at it, listed by id in
// kDialogs and handed out as a pointer by the two functions at the end. The ten sheet pages take
// their style from kPage, and the four dialogs that stand alone take this one. DS_CENTER places
// those four, which is why their templates leave x and y at 0, and DS_SETFONT is what makes the
// font size and name in a template count.
constexpr DWORD kModal
    = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Shared by the gamma, brightness and contrast sliders. TBS_HORZ is zero in the Win32 headers and
// only spells out the direction. TBS_AUTOTICKS draws ticks along the range, but the range itself
// is not part of a template and has to be set on the control.
constexpr DWORD kSlider = kTab | TBS_AUTOTICKS | TBS_HORZ;
// The id for labels and group boxes that no code needs to find. Many items of one dialog share it,
// so looking a control up by this id cannot tell them apart; an item whose text or state changes
// at run time needs an id of its own.
constexpr WORD kStatic = 0xFFFF;

// Wide enough for the sheet to show every page's tab in one row.
constexpr short kPageW = 458;
// The lowest controls of any page are the two buttons at the foot of General, which end at 188 +
// 14 = 202, so 4 units stay free below them. In the width, 458 is a margin of 7 on each side of a
// 444-wide row.
constexpr short kPageH = 206;

// Takes the array by reference so that the compiler deduces N from its type. A plain pointer does
// not compile here, so a template cannot be given a wrong count by way of a decayed array.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // The narrowing is harmless up to 65535 items; the longest table here has a few dozen.
    return static_cast<WORD>(N);
}

// ---- General ---------------------------------------------------------------------------------

const DLGITEMTEMPLATE kGeneralItems[] = {
    { "Button", "&Restore the last visited folder", IDC_OPT_RESTORE_DIR, kCheck, 0, 7, 7, 444, 10 },
    { "Button", "Automatically s&elect the first file", IDC_OPT_SELECT_FIRST, kCheck, 0, 7, 19, 248,
        10 },
    { "Button", "&Show images in menu (you must close all program windows)", IDC_OPT_COOL_MENU,
        kCheck, 0, 7, 31, 444, 10 },
    { "Button", "S&how logo at startup", IDC_OPT_SHOW_LOGO, kCheck, 0, 7, 43, 444, 10 },
    { "Button", "Mo&use wheel as move", IDC_OPT_WHEEL_MOVES, kCheck, 0, 7, 55, 444, 10 },
    { "Button", "Show file &paths in LRU menus", IDC_OPT_SHOW_PATH, kCheck, 0, 7, 67, 444, 10 },
    { "Button", "Recently used files", kStatic, kGroup, 0, 7, 81, 444, 42 },
    { "Button", "&Albums", IDC_OPT_RECENT_ALBUMS, kCheck, 0, 14, 93, 56, 10 },
    { "Button", "&Images", IDC_OPT_RECENT_IMAGES, kCheck, 0, 74, 93, 56, 10 },
    { "Button", "&Folders", IDC_OPT_RECENT_FOLDERS, kCheck, 0, 134, 93, 56, 10 },
    { "Button", "Copy/Move &To", IDC_OPT_RECENT_COPY_MOVE, kCheck, 0, 14, 107, 100, 10 },
    { "Button", "&Clear", IDC_OPT_RECENT_CLEAR, kPush, 0, 394, 104, 50, 14 },
    { "Button", "Double click", kStatic, kGroup, 0, 7, 127, 444, 56 },
    { "Static", "Item i&n list:", kStatic, kVisible, 0, 14, 141, 96, 8 },
    { "ComboBox", "", IDC_OPT_ACTION_LIST, kDropList, 0, 112, 139, 136, 120 },
    { "Static", "I&mage:", kStatic, kVisible, 0, 14, 155, 96, 8 },
    { "ComboBox", "", IDC_OPT_ACTION_IMAGE, kDropList, 0, 112, 153, 136, 120 },
    { "Static", "Image in its &own frame:", kStatic, kVisible, 0, 14, 169, 96, 8 },
    { "ComboBox", "", IDC_OPT_ACTION_FRAME, kDropList, 0, 112, 167, 136, 120 },
    { "Button", "Fa&vorites...", IDC_OPT_FAVORITES, kPush, 0, 7, 188, 70, 14 },
    { "Button", "She&ll commands...", IDC_OPT_SHELL_COMMANDS, kPush, 0, 83, 188, 84, 14 },
};
// Items are created in array order, and that is also the Tab order. A label with an access key
// must stand directly before its combo box, because a label cannot take the focus and passes it to
// the next control: Alt+N goes from "Item in list:" to IDC_OPT_ACTION_LIST. The sixteen access
// keys on this page all differ, so a new one has to avoid them. The combo box height of 120 covers
// the dropped list, not just the closed box.
const DLGTEMPLATE kGeneral
    = { kPage, 0, "General", 8, "Sans", 0, 0, kPageW, kPageH, kGeneralItems, Count(kGeneralItems) };

// ---- File operations -------------------------------------------------------------------------

const DLGITEMTEMPLATE kFileOperationsItems[] = {
    { "Button", "&Use Recycle Bin", IDC_OPT_USE_RB, kCheck, 0, 7, 7, 444, 10 },
    { "Button", "No &confirmation", IDC_OPT_NO_CONFIRM, kCheck, 0, 7, 19, 444, 10 },
    { "Button", "When a file of the same name exists", kStatic, kGroup, 0, 7, 34, 444, 86 },
    { "Button", "&Overwrite", IDC_OPT_OVERWRITE, kFirstRadio, 0, 14, 46, 120, 10 },
    { "Button", "&Skip", IDC_OPT_SKIP, kRadio, 0, 14, 58, 120, 10 },
    { "Button", "&Rename", IDC_OPT_RENAME, kRadio, 0, 14, 70, 120, 10 },
    { "Button", "&Ask confirmation", IDC_OPT_ASK, kRadio, 0, 14, 102, 120, 10 },
    { "Static", "by template:", IDC_OPT_BY_TEMPLATE, kVisible, 0, 26, 86, 52, 8 },
    { "Edit", "", IDC_OPT_TEMPLATE_TEXT, kShown | WS_GROUP, 0, 80, 84, 308, 12 },
    { "Button", "Change...", IDC_OPT_TEMPLATE_CHANGE, kPush, 0, 392, 83, 52, 14 },
    { "Button", "S&how hidden folders", IDC_OPT_HIDDEN_FOLDERS, kCheck | WS_GROUP, 0, 7, 126, 248,
        10 },
    { "Button", "&Keep original modified date while saving file", IDC_OPT_KEEP_DATE, kCheck, 0, 7,
        138, 444, 10 },
};
// The four radio buttons stand together in the array although "Ask confirmation" is drawn last, at
// y 102, below the template row at y 84. A radio group runs on to the next item with WS_GROUP, so
// that flag on the template edit ends it, and the one on "Show hidden folders" starts the check
// boxes afresh. Moving the edit up to its place on the screen would cut the fourth button off from
// the other three.
const DLGTEMPLATE kFileOperations = { kPage, 0, "File operations", 8, "Sans", 0, 0, kPageW, kPageH,
    kFileOperationsItems, Count(kFileOperationsItems) };

// ---- Thumbnails ------------------------------------------------------------------------------

const DLGITEMTEMPLATE kThumbnailsItems[] = {
    { "Button", "&Enable thumbnails cache", IDC_OPT_SAVE_MOSAIC, kCheck, 0, 7, 9, 180, 10 },
    { "Button", "&Clear", IDC_OPT_CACHE_CLEAR, kPush, 0, 394, 7, 50, 14 },
    { "Button", "&Use high quality thumbnails", IDC_OPT_HQ_THUMBS, kCheck, 0, 7, 25, 444, 10 },
    { "Button", "&Read thumbnail from image file", IDC_OPT_INTERNAL_THUMBS, kCheck, 0, 7, 37, 248,
        10 },
    { "Button", "Share folder thumbnails with the &desktop", IDC_OPT_SHARED_THUMBS, kCheck, 0, 260,
        37, 184, 10 },
    { "Button", "Tool tips", kStatic, kGroup, 0, 7, 52, 444, 104 },
    { "Button", "&Show", IDC_OPT_SHOW_TT, kCheck, 0, 14, 64, 120, 10 },
    { "Edit", "", IDC_OPT_TEMPLATE_TEXT,
        kVisible | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 14, 78, 430, 52 },
    { "Button", "Change Template...", IDC_OPT_TT_CHANGE, kPush, 0, 14, 136, 84, 14 },
    { "Button", "Restore Default", IDC_OPT_TT_DEFAULT, kPush, 0, 104, 136, 76, 14 },
};
// IDC_OPT_TEMPLATE_TEXT is also the id of an edit on the File operations page, so it must be
// looked up in the window of the right page. Here the box is read-only and has several lines. The
// check box for thumbnails in the file is 248 wide, ending at 255, because the desktop one shares
// its row from x 260.
const DLGTEMPLATE kThumbnails = { kPage, 0, "Thumbnails", 8, "Sans", 0, 0, kPageW, kPageH,
    kThumbnailsItems, Count(kThumbnailsItems) };

// ---- Image -----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kImageItems[] = {
    { "Button", "&Incremental paint", IDC_OPT_PAINT_WHILE_LOAD, kCheck, 0, 7, 7, 110, 10 },
    { "Button", "&Progressive loading support", IDC_OPT_PROGRESSIVE, kCheck, 0, 120, 7, 135, 10 },
    { "Button", "Display mode", kStatic, kGroup, 0, 7, 20, 444, 52 },
    { "Static", "&Mode:", kStatic, kVisible, 0, 14, 33, 30, 8 },
    { "ComboBox", "", IDC_OPT_DISP_MODE, kDropList, 0, 46, 31, 110, 100 },
    { "Button", "Do not &zoom in for Fit modes", IDC_OPT_NO_ZOOM_IN, kCheck, 0, 14, 46, 430, 10 },
    { "Button", "&Always 'Last Used' mode except for Image frames", IDC_OPT_ALWAYS_LAST, kCheck, 0,
        14, 58, 430, 10 },
    { "Button", "&Use single frame for all images", IDC_OPT_SINGLE, kCheck, 0, 7, 77, 444, 10 },
    { "Button", "Au&tomatically start animation", IDC_OPT_AUTO_ANIMATE, kCheck, 0, 7, 89, 444, 10 },
    { "Button", "&Disable Image cache", IDC_OPT_NO_CACHE, kCheck, 0, 7, 101, 444, 10 },
    { "Button", "&Keep window size during navigation", IDC_OPT_KEEP_SIZE, kCheck, 0, 7, 113, 248,
        10 },
    { "Button", "Keep m&odified date for JPEG transforms", IDC_OPT_KEEP_MODIFIED, kCheck, 0, 7, 125,
        248, 10 },
    { "Button", "Al&ways use default settings in Editor", IDC_OPT_EDITOR_DEFAULTS, kCheck, 0, 7,
        137, 248, 10 },
    { "Button", "High quality resampling\n(slower but higher quality)", IDC_OPT_HALFTONE,
        kCheck | BS_MULTILINE | BS_TOP, 0, 7, 149, 444, 20 },
    { "Button", "Show image rotated according to Orientation Exif tag", IDC_OPT_ORIENTATION, kCheck,
        0, 7, 172, 444, 10 },
    { "Button", "Keep Orientation Exif tag", IDC_OPT_KEEP_ORIENTATION, kCheck, 0, 7, 184, 444, 10 },
};
// The resampling label holds a line break, which a button shows as two lines only with
// BS_MULTILINE; BS_TOP keeps the text at the upper edge. Its item is therefore 20 high instead of
// 10 and ends at 149 + 20 = 169, just above the next row at 172. Lengthening either line is fine,
// but a third line would need the rows below moved down.
const DLGTEMPLATE kImage
    = { kPage, 0, "Image", 8, "Sans", 0, 0, kPageW, kPageH, kImageItems, Count(kImageItems) };

// ---- Full screen -----------------------------------------------------------------------------

const DLGITEMTEMPLATE kFullScreenItems[] = {
    { "Static", "Fra&mes on screen:", kStatic, kVisible, 0, 7, 9, 72, 8 },
    { "ComboBox", "", IDC_OPT_FRAMES, kDropList, 0, 80, 7, 44, 100 },
    { "Static", "Selection color:", kStatic, kVisible, 0, 136, 9, 64, 8 },
    { "Button", "", IDC_OPT_SELECTION_COLOR, kColorButton, 0, 204, 6, 44, 14 },
    { "Button", "Toolbar", kStatic, kGroup, 0, 7, 24, 444, 40 },
    { "Button", "&Show toolbar", IDC_OPT_SHOW_PAD, kCheck, 0, 14, 36, 80, 10 },
    { "Button", "Top", IDC_OPT_PAD_TOP, kFirstRadio, 0, 100, 36, 50, 10 },
    { "Button", "Bottom", IDC_OPT_PAD_BOTTOM, kRadio, 0, 156, 36, 60, 10 },
    { "Button", "Always", IDC_OPT_PAD_ALWAYS, kCheck | WS_GROUP, 0, 14, 49, 80, 10 },
    { "Button", "Transparent", IDC_OPT_PAD_TRANSPARENT, kCheck, 0, 100, 49, 90, 10 },
    { "Button", "Show &file information", IDC_OPT_FILE_INFO, kCheck, 0, 7, 69, 444, 10 },
    { "Button", "&Right mouse button opens menu", IDC_OPT_RIGHT_MENU, kCheck, 0, 7, 81, 444, 10 },
    { "Button", "Expand multi page images", IDC_OPT_EXPAND_PAGES, kCheck, 0, 7, 93, 444, 10 },
    { "Button", "Close on left mouse double click", IDC_OPT_CLOSE_DBLCLK, kCheck, 0, 7, 105, 248,
        10 },
    { "Button", "Background", kStatic, kGroup, 0, 7, 119, 444, 46 },
    { "Button", "Color:", IDC_OPT_BK_COLOR_RADIO, kFirstRadio, 0, 14, 133, 50, 10 },
    { "Button", "Texture:", IDC_OPT_BK_TEXTURE_RADIO, kRadio, 0, 14, 149, 50, 10 },
    { "Button", "", IDC_OPT_BK_COLOR, kColorButton | WS_GROUP, 0, 66, 130, 44, 14 },
    { "ComboBox", "", IDC_OPT_BK_TEXTURE, kDropDown, 0, 66, 147, 300, 100 },
    { "Button", "...", IDC_OPT_BK_BROWSE, kPush, 0, 370, 146, 18, 14 },
    { "Button", "Use high &quality resampling (slower, higher quality)", IDC_OPT_FS_RESAMPLE,
        kCheck, 0, 7, 170, 444, 10 },
};
// There are two separate radio pairs, Top with Bottom and Color with Texture. WS_GROUP on "Always"
// closes the first and WS_GROUP on the background colour button closes the second. Both background
// radio buttons come before the controls that hold their values, so the pair stays unbroken and
// Tab reaches the values after it. The two colour buttons have no caption, so the colour itself
// has to be shown by other means than text.
const DLGTEMPLATE kFullScreen = { kPage, 0, "Full screen", 8, "Sans", 0, 0, kPageW, kPageH,
    kFullScreenItems, Count(kFullScreenItems) };

// ---- Captions --------------------------------------------------------------------------------

const DLGITEMTEMPLATE kCaptionsItems[] = {
    { "Button", "Image window", kStatic, kGroup, 0, 7, 7, 444, 34 },
    { "Button", "&Image window", IDC_OPT_CAPTION_IMAGE, kCheck, 0, 14, 21, 150, 10 },
    { "Button", "&Setup...", IDC_OPT_CAPTION_IMAGE_SETUP, kPush, 0, 394, 19, 50, 14 },
    { "Button", "Full screen", kStatic, kGroup, 0, 7, 47, 444, 34 },
    { "Button", "&Full screen", IDC_OPT_CAPTION_FULL, kCheck, 0, 14, 61, 150, 10 },
    { "Button", "S&etup...", IDC_OPT_CAPTION_FULL_SETUP, kPush, 0, 394, 59, 50, 14 },
};
// The second block is the first one moved down by 40 units: 7, 21 and 19 become 47, 61 and 59. The
// two setup buttons read the same but have their own ids and access keys, S and E, so that each
// can be reached from the keyboard.
const DLGTEMPLATE kCaptions = { kPage, 0, "Captions", 8, "Sans", 0, 0, kPageW, kPageH,
    kCaptionsItems, Count(kCaptionsItems) };

// ---- Movie -----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kMovieItems[] = {
    { "Button", "&Disable movies", IDC_OPT_MOVIE_DISABLE, kCheck, 0, 7, 7, 444, 10 },
    { "Button", "Playing", kStatic, kGroup, 0, 7, 21, 444, 70 },
    { "Button", "&Auto start", IDC_OPT_MOVIE_AUTO_START, kCheck, 0, 14, 33, 110, 10 },
    { "Button", "Auto &rewind", IDC_OPT_MOVIE_REWIND, kCheck, 0, 14, 45, 110, 10 },
    { "Button", "&Mute", IDC_OPT_MOVIE_MUTE, kCheck, 0, 14, 57, 110, 10 },
    { "Button", "&Show display panel", IDC_OPT_MOVIE_DISPLAY, kCheck, 0, 130, 33, 120, 10 },
    { "Button", "S&how status panel", IDC_OPT_MOVIE_STATUS, kCheck, 0, 130, 45, 120, 10 },
    { "Button", "&In the Full screen mode", IDC_OPT_MOVIE_FULL, kCheck, 0, 14, 73, 110, 10 },
    { "Button", "Display c&ontrols", IDC_OPT_MOVIE_CONTROLS, kCheck, 0, 130, 73, 120, 10 },
    { "Edit", "", IDC_OPT_MOVIE_NOTE,
        kVisible | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 0, 7, 98, 444, 60 },
    { "Button", "&Check...", IDC_OPT_MOVIE_CHECK, kPush, 0, 7, 164, 60, 14 },
};
// Within the group the left column is listed first, then the right one, then the row for full
// screen mode, so Tab runs down the columns rather than across. The note is an edit rather than a
// label so that a long text can be scrolled and copied; ES_READONLY keeps it from being changed.
// It starts empty and its text has to be set at run time.
const DLGTEMPLATE kMovie
    = { kPage, 0, "Movie", 8, "Sans", 0, 0, kPageW, kPageH, kMovieItems, Count(kMovieItems) };

// ---- Resolutions -----------------------------------------------------------------------------

const DLGITEMTEMPLATE kResolutionsItems[] = {
    { "Button", "PhotoCD", kStatic, kGroup, 0, 7, 7, 444, 46 },
    { "Static", "&Resolution:", kStatic, kVisible, 0, 14, 21, 60, 8 },
    { "ComboBox", "", IDC_OPT_PCD, kDropList, 0, 76, 19, 110, 100 },
    { "Button", "Load &higher", IDC_OPT_PCD_HIGHER, kFirstRadio, 0, 14, 37, 80, 10 },
    { "Button", "Load &lower", IDC_OPT_PCD_LOWER, kRadio, 0, 100, 37, 80, 10 },
    { "Button", "Windows Metafile", kStatic, kGroup, 0, 7, 58, 444, 32 },
    { "Static", "&WMF dots per inch:", kStatic, kVisible, 0, 14, 72, 80, 8 },
    { "ComboBox", "", IDC_OPT_WMF, kDropDown | WS_GROUP, 0, 96, 70, 70, 100 },
    { "Button", "&Default", IDC_OPT_WMF_DEFAULT, kPush, 0, 394, 69, 50, 14 },
    { "Button", "WordPerfect Graphics", kStatic, kGroup, 0, 7, 95, 444, 32 },
    { "Static", "W&PG dots per inch:", kStatic, kVisible, 0, 14, 109, 80, 8 },
    { "ComboBox", "", IDC_OPT_WPG, kDropDown, 0, 96, 107, 70, 100 },
    { "Button", "D&efault", IDC_OPT_WPG_DEFAULT, kPush, 0, 394, 106, 50, 14 },
};
// WS_GROUP on the WMF combo box ends the radio group of "Load higher" and "Load lower"; the group
// box and label between them carry no such flag. The two Default buttons differ in id and access
// key, D and E, and each stands in the group of the value it belongs to.
const DLGTEMPLATE kResolutions = { kPage, 0, "Resolutions", 8, "Sans", 0, 0, kPageW, kPageH,
    kResolutionsItems, Count(kResolutionsItems) };

// ---- Gamma -----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kGammaItems[] = {
    { "Button", "Display gamma", kStatic, kGroup, 0, 7, 7, 444, 70 },
    { "Static", "Gamma:", kStatic, kVisible, 0, 14, 21, 40, 8 },
    { "Static", "", IDC_OPT_GAMMA_TEXT, kVisible, 0, 56, 21, 40, 8 },
    { "msctls_trackbar32", "", IDC_OPT_GAMMA, kSlider, 0, 14, 34, 430, 18 },
    { "Static", "0.20", kStatic, kVisible, 0, 14, 55, 30, 8 },
    { "Static", "5.00", kStatic, kVisible | SS_RIGHT, 0, 414, 55, 30, 8 },
    { "Button", "&Use default", IDC_OPT_GAMMA_DEFAULT, kPush, 0, 14, 83, 60, 14 },
    { "Button", "Color profiles", kStatic, kGroup, 0, 7, 106, 444, 30 },
    { "Button", "Show pictures in the colors of their &profiles", IDC_OPT_COLOR_PROFILES, kCheck, 0,
        14, 119, 300, 10 },
};
// The end labels 0.20 and 5.00 are fixed text, so they must be changed together with the range
// given to the slider. They line up with its ends: the slider runs from 14 to 14 + 430 = 444, and
// the right label, aligned by SS_RIGHT, ends at 414 + 30 = 444. The current value goes into
// IDC_OPT_GAMMA_TEXT, which is empty until it is filled in.
const DLGTEMPLATE kGamma
    = { kPage, 0, "Gamma", 8, "Sans", 0, 0, kPageW, kPageH, kGammaItems, Count(kGammaItems) };

// ---- Minolta MRW -----------------------------------------------------------------------------

const DLGITEMTEMPLATE kMrwItems[] = {
    { "Static", "Interpolation:", kStatic, kVisible, 0, 7, 9, 64, 8 },
    { "ComboBox", "", IDC_MRW_INTERPOLATION, kDropList, 0, 74, 7, 80, 80 },
    { "Button", "Use custom settings", IDC_MRW_CUSTOM, kCheck & ~WS_VISIBLE, 0, 162, 8, 93, 10 },
    { "Button", "Color mode", kStatic, kGroup, 0, 7, 24, 444, 24 },
    { "Button", "As Shot", IDC_MRW_AS_SHOT, kFirstRadio, 0, 14, 34, 60, 10 },
    { "Button", "Full color", IDC_MRW_FULL_COLOR, kRadio, 0, 90, 34, 64, 10 },
    { "Button", "Black && White", IDC_MRW_BLACK_WHITE, kRadio, 0, 166, 34, 80, 10 },
    { "Button", "White Balance", IDC_MRW_WB_GROUP, kGroup, 0, 7, 52, 444, 48 },
    { "ComboBox", "", IDC_MRW_WB, kDropList | WS_GROUP, 0, 14, 64, 100, 100 },
    { "Static", "Red:", IDC_MRW_RED_LABEL, kVisible, 0, 14, 84, 22, 8 },
    { "Edit", "", IDC_MRW_RED, kEdit, 0, 38, 82, 50, 12 },
    { "Static", "Green:", IDC_MRW_GREEN_LABEL, kVisible, 0, 94, 84, 26, 8 },
    { "Edit", "", IDC_MRW_GREEN, kEdit, 0, 122, 82, 50, 12 },
    { "Static", "Blue:", IDC_MRW_BLUE_LABEL, kVisible, 0, 178, 84, 22, 8 },
    { "Edit", "", IDC_MRW_BLUE, kEdit, 0, 202, 82, 46, 12 },
    { "Static", "Brightness: 0", IDC_MRW_BRIGHTNESS_TEXT, kVisible, 0, 7, 106, 100, 8 },
    { "msctls_trackbar32", "", IDC_MRW_BRIGHTNESS, kSlider, 0, 7, 116, 444, 18 },
    { "Static", "Contrast: 0", IDC_MRW_CONTRAST_TEXT, kVisible, 0, 7, 140, 100, 8 },
    { "msctls_trackbar32", "", IDC_MRW_CONTRAST, kSlider, 0, 7, 150, 444, 18 },
    { "Button", "&Apply", IDC_MRW_APPLY, kPush & ~WS_VISIBLE, 0, 401, 186, 50, 14 },
};
// "Use custom settings" and "Apply" have WS_VISIBLE taken out of their styles, so they stay
// hidden, and out of the Tab order, until code shows them. The white balance box and the three
// colour labels have real ids instead of kStatic, so they can be addressed one by one along with
// their edits. The doubled ampersand in "Black && White" draws a single one instead of marking an
// access key. WS_GROUP on the white balance list ends the three colour mode buttons.
const DLGTEMPLATE kMrw
    = { kPage, 0, "Minolta MRW", 8, "Sans", 0, 0, kPageW, kPageH, kMrwItems, Count(kMrwItems) };

// ---- Caption setup ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kCaptionSetupItems[] = {
    { "Static", "&Template:", kStatic, kVisible, 0, 7, 7, 100, 8 },
    { "Edit", "", IDC_CAP_TEMPLATE, kVisible | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
        0, 7, 17, 200, 36 },
    { "Button", "&Change...", IDC_CAP_TEMPLATE_CHANGE, kPush, 0, 212, 17, 50, 14 },
    { "Static", "Font:", kStatic, kVisible, 0, 7, 62, 40, 8 },
    { "Static", "", IDC_CAP_FONT_TEXT, kVisible | SS_LEFTNOWORDWRAP, 0, 50, 62, 156, 8 },
    { "Button", "&Font...", IDC_CAP_FONT, kPush, 0, 212, 59, 50, 14 },
    { "Static", "Text color:", kStatic, kVisible, 0, 7, 81, 60, 8 },
    { "Button", "", IDC_CAP_TEXT_COLOR, kColorButton, 0, 70, 78, 44, 14 },
    { "Button", "&Background:", IDC_CAP_USE_BK, kCheck, 0, 130, 80, 70, 10 },
    { "Button", "", IDC_CAP_BK_COLOR, kColorButton, 0, 212, 78, 50, 14 },
    { "Static", "&Horizontal:", kStatic, kVisible, 0, 7, 101, 60, 8 },
    { "ComboBox", "", IDC_CAP_ALIGN_HORZ, kDropList, 0, 70, 99, 70, 80 },
    { "Static", "&Vertical:", kStatic, kVisible, 0, 150, 101, 40, 8 },
    { "ComboBox", "", IDC_CAP_ALIGN_VERT, kDropList, 0, 192, 99, 70, 80 },
    { "Static", "T&ransparency (0-255):", kStatic, kVisible, 0, 7, 120, 90, 8 },
    { "Edit", "", IDC_CAP_TRANSPARENCY, kEdit | ES_NUMBER, 0, 100, 118, 40, 12 },
    { "Button", "Place on the picture (percent)", kStatic, kGroup, 0, 7, 136, 255, 32 },
    { "Static", "&Left:", kStatic, kVisible, 0, 14, 151, 22, 8 },
    { "Edit", "", IDC_CAP_LEFT, kEdit | ES_NUMBER, 0, 38, 149, 24, 12 },
    { "Static", "&Top:", kStatic, kVisible, 0, 72, 151, 22, 8 },
    { "Edit", "", IDC_CAP_TOP, kEdit | ES_NUMBER, 0, 96, 149, 24, 12 },
    { "Static", "&Width:", kStatic, kVisible, 0, 130, 151, 28, 8 },
    { "Edit", "", IDC_CAP_WIDTH, kEdit | ES_NUMBER, 0, 160, 149, 24, 12 },
    { "Static", "H&eight:", kStatic, kVisible, 0, 194, 151, 30, 8 },
    { "Edit", "", IDC_CAP_HEIGHT, kEdit | ES_NUMBER, 0, 228, 149, 24, 12 },
    { "Button", "OK", IDOK, kDefPush, 0, 158, 176, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 212, 176, 50, 14 },
};
// The size follows from the outermost controls plus a margin of 7: 212 + 50 + 7 = 269 across and
// 176 + 14 + 7 = 197 down. ES_NUMBER keeps typed characters to digits but knows no upper limit, so
// by itself it lets 300 into the transparency box. Keeping to 0-255, and to percentages in the
// four place boxes, is up to the code that reads them. The template box is read-only and only
// displays the text.
const DLGTEMPLATE kCaptionSetup = { kModal, 0, "Caption setup", 8, "Sans", 0, 0, 269, 197,
    kCaptionSetupItems, Count(kCaptionSetupItems) };

// ---- Change template -------------------------------------------------------------------------

const DLGITEMTEMPLATE kChangeTemplateItems[] = {
    { "Static", "&Template:", kStatic, kVisible, 0, 7, 7, 100, 8 },
    { "Edit", "", IDC_TPL_EDIT, kEdit, 0, 7, 17, 200, 12 },
    { "Static", "", IDC_TPL_SAMPLE, kVisible, 0, 7, 35, 200, 8 },
    { "Static", "", IDC_TPL_RESULT, kVisible, 0, 7, 47, 200, 26 },
    { "Static", "", IDC_TPL_HELP, kVisible, 0, 7, 78, 262, 60 },
    { "Button", "OK", IDOK, kDefPush, 0, 219, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 219, 24, 50, 14 },
    { "Button", "Test", IDC_TPL_TEST, kPush, 0, 219, 41, 50, 14 },
    { "Button", "Default", IDC_TPL_DEFAULT, kPush, 0, 219, 58, 50, 14 },
};
// Sample, result and help are empty labels with ids, to be filled at run time. The result is 26
// high and the help 60, so longer text wraps within them and is cut off beyond. The four buttons
// stand 17 units apart, from 7 to 58, and the help text starts below them at 78, which lets it use
// the full width.
const DLGTEMPLATE kChangeTemplate = { kModal, 0, "Change Template", 8, "Sans", 0, 0, 276, 145,
    kChangeTemplateItems, Count(kChangeTemplateItems) };

// ---- Text template ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kTextTemplateItems[] = {
    { "Edit", "", IDC_TEXT_TEMPLATE_EDIT,
        kTab | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 7, 7, 230, 70 },
    { "Static", "To enter new line of text press 'Ctrl+Enter'", kStatic, kVisible, 0, 7, 81, 230,
        8 },
    { "Static", "&Insert field:", kStatic, kVisible, 0, 7, 97, 60, 8 },
    { "Button", ">>", IDC_TEXT_TEMPLATE_FIELDS, kPush, 0, 70, 94, 24, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 133, 94, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 187, 94, 50, 14 },
};
// The edit deliberately lacks ES_WANTRETURN: Enter then presses the default button, OK, and
// Ctrl+Enter makes a new line, as the hint below the box says. Adding that style would make the
// hint wrong. ES_AUTOVSCROLL lets the text grow past the lines in view. The access key of "Insert
// field:" moves the focus on to the ">>" button that follows it.
const DLGTEMPLATE kTextTemplate = { kModal, 0, "Text template", 8, "Sans", 0, 0, 244, 115,
    kTextTemplateItems, Count(kTextTemplateItems) };

// ---- Colour picker ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kColorPickerItems[] = {
    { "Static", "", IDC_PICKER_PICTURE, kVisible | SS_NOTIFY | WS_BORDER, 0, 7, 7, 200, 150 },
    { "Static", "Color:", kStatic, kVisible, 0, 214, 7, 50, 8 },
    { "Static", "", IDC_PICKER_COLOR, kVisible | WS_BORDER, 0, 214, 18, 50, 30 },
    { "Button", "OK", IDOK, kDefPush, 0, 214, 126, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 214, 143, 50, 14 },
};
// SS_NOTIFY makes the picture label report clicks to the dialog; without it a static control lets
// the mouse through to the window beneath. The small bordered label has no text and serves as a
// patch for the colour. Picture and buttons both end at 157, which with the margin of 7 gives the
// height of 164.
const DLGTEMPLATE kColorPicker = { kModal, 0, "Color Picker", 8, "Sans", 0, 0, 271, 164,
    kColorPickerItems, Count(kColorPickerItems) };

// Ties a resource id to its template, for a lookup by id and for listing them all.
struct Row {
    // Expected to be different in each row, since a lookup stops at the first match.
    UINT id;
    // Points at one of the constants above, which last as long as the program; nobody frees it.
    const DLGTEMPLATE* dialog;
};
// A dialog missing from this table can be neither found nor listed, even if its template is
// defined above. The order of the rows is the order in which ListOptionsDialogs gives them out.
const Row kDialogs[] = {
    { IDD_OPTIONS_GENERAL, &kGeneral },
    { IDD_OPTIONS_FILE_OPERATIONS, &kFileOperations },
    { IDD_OPTIONS_THUMBNAILS, &kThumbnails },
    { IDD_OPTIONS_IMAGE, &kImage },
    { IDD_OPTIONS_FULL_SCREEN, &kFullScreen },
    { IDD_OPTIONS_CAPTIONS, &kCaptions },
    { IDD_OPTIONS_MOVIE, &kMovie },
    { IDD_OPTIONS_RESOLUTIONS, &kResolutions },
    { IDD_OPTIONS_GAMMA, &kGamma },
    { IDD_OPTIONS_MRW, &kMrw },
    { IDD_CAPTION_SETUP, &kCaptionSetup },
    { IDD_CHANGE_TEMPLATE, &kChangeTemplate },
    { IDD_TEXT_TEMPLATE, &kTextTemplate },
    { IDD_COLOR_PICKER, &kColorPicker },
};

} // namespace

// Returns the address of the shared constant and not a copy, so asking twice for one id gives the
// same pointer, and callers may compare templates by address. The caller must not free it.
const DLGTEMPLATE* FindOptionsDialog(UINT id)
{
    // A plain search from the top is enough for fourteen rows, and it asks for no sorting by id.
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // An id that belongs to some other set of dialogs ends here, so the result has to be checked
    // before use.
    return nullptr;
}

// Copies template pointers, not templates, into the caller's array. The number stored in count is
// how many were written, not how many exist: with a capacity of 5 it is 5, though there are
// fourteen dialogs. A count equal to the capacity can therefore mean that some were left out. Both
// out, for a capacity above zero, and count must point at real storage.
void ListOptionsDialogs(const DLGTEMPLATE** out, size_t* count, size_t capacity)
{
    // Serves as both the next free place in the array and the final count, so the two cannot drift
    // apart.
    size_t n = 0;
    // Once the array is full the remaining rows are passed over without a write. With a capacity
    // of 0, out is not touched at all and the count comes out as 0.
    for (const Row& row : kDialogs)
        if (n < capacity)
            out[n++] = row.dialog;
    *count = n;
}
