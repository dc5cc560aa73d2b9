// core/options.cpp
//
// The option variables with their start-up values, and their load and save. One table holds
// every option in its load order: section, value name, kind, variable, default, and the rule
// that some options add (the gamma clamp, the orientation that defaults to its current
// value, ...). The Canon raw-development record and the data root sit at their places in
// the table; the colour-pair lists follow the options (core/color_pairs.cpp).
#include "core/options.h"

#include "core/color_pairs.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Until the drawing layer can ask the system, the colour of window text is the platform's
// default one.
constexpr COLORREF kDefaultWindowTextColor = 0x000000;

// Caption rectangles: left, top, right, bottom.
constexpr RECT kDefaultCaptionRect = { 0, 80, 100, 20 };

// The data-entry font starts zeroed; LoadOptions fills it.
constexpr LOGFONT kEntryFontInitial = {};

} // namespace

// Gives the caption fonts their start-up value and is also the base LoadOption falls back to,
// there with another height. The negative height asks GDI for a character height rather than a
// cell height. All fields not set here stay zero from the initialiser.
LOGFONT DefaultCaptionFont()
{
    LOGFONT font = {};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = 0;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

// Used by LoadOption for a row with the rule StockFontWhenMissing when no value is stored. The
// face name must stay shorter than LF_FACESIZE, because strcpy checks no length.
LOGFONT StockVariableFont()
{
    LOGFONT font = {};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    return font;
}

// --- The variables, at their start-up values ---------------------------------------------------

BOOL g_SelectFirstFile = 0;
BOOL g_CoolMenu = 1;
BOOL g_RestoreDir = 1;
BOOL g_ShowLogo = 1;
DWORD g_ListStyle = 1;
BOOL g_ShowTT = 1;
BOOL g_TreatWheelAsMoving = 0;
// Limited to kGammaMin .. kGammaMax only while loading. SaveOption writes whatever the variable
// holds, and an out-of-range number is corrected at the next load.
DWORD g_Gamma = 100;
BOOL g_ColorManagement = 1;
DWORD g_HQThumbs = 1;
BOOL g_InternalThumbs = 1;
BOOL g_SharedThumbnails = 1;
BOOL g_ExifInList = 1;
DWORD g_LastPage = 0;
BOOL g_BookMarkNew = 0;
DWORD g_LabelUsageInSort = 1;
DWORD g_MoveLinkToParking = 0;
BOOL g_ShowPath = 1;
// This start-up value matters more than those of its neighbours: the rule DefaultIsCurrent makes
// it the default when nothing is stored, and the default number in the table row is not looked at.
BOOL g_Orientation = 1;
BOOL g_KeepOrientationTag = 0;
DWORD g_OnCollision = 3;
BOOL g_UseRB = 1;
BOOL g_NoConfirm = 0;
BOOL g_ShowHiddenFolders = 1;
BOOL g_KeepOrigDateWhileSaving = 0;
// Empty until LoadOptions has run; the real default text stands in the table. The tool-tip and
// data-list templates and the slideshow profile name work the same way, so code that runs before
// the load sees empty strings.
CString g_RenameTemplate;
BOOL g_FinInBoxCollision = 1;
BOOL g_SearchInFound = 0;
CString g_LastSearchProfile;
CString g_Template = "<Name>";
BOOL g_ShowPad = 1;
BOOL g_FSCloseOnDblClk = 0;
DWORD g_ColorBkgnd = 0;
CString g_BkTexture;
BOOL g_UseTexture = 0;
DWORD g_NumberOfFrames = 0;
DWORD g_AttachedData = 1;
DWORD g_ExpandMultiPage = 0;
DWORD g_UseImageEffects = 1;
// Same rectangle that LoadOption falls back to, so a load without a stored value leaves it as it
// is here.
RECT g_RelativeRect = kDefaultCaptionRect;
DWORD g_TextColor = 0xFFFFFF;
DWORD g_TextBkColor = 0xFF0000;
DWORD g_UseClrBk = 1;
LOGFONT g_TextFont = DefaultCaptionFont();
DWORD g_AlignHorz = 1;
DWORD g_AlignVert = 2;
DWORD g_PadPosition = 1;
DWORD g_PadAlways = 0;
DWORD g_PadTransparency = 255;
DWORD g_ZoomMode = 0;
DWORD g_CaptionsTransparency = 96;
DWORD g_ResampleInFullScreen = 0;
DWORD g_FullScreenSelectionColor = 65535;
DWORD g_FullScreenFileInfo = 0;
DWORD g_MrwInterpol = 0;
DWORD g_MrwWB = 0;
// The four factors are kept in the settings as text with six decimals, so a finer value comes back
// rounded: 1.23456789 is stored as 1.234568.
double g_MrwWBRed = 1.0;
double g_MrwWBGreenR = 1.0;
double g_MrwWBGreenB = 1.0;
double g_MrwWBBlue = 1.0;
DWORD g_MrwColorMode = 0;
DWORD g_MrwBrightness = 0;
DWORD g_MrwContrast = 0;
CString g_ImageViewTemplate = "<Name>";
BOOL g_ImageViewAttachedData = 0;
RECT g_ImageViewRelativeRect = kDefaultCaptionRect;
DWORD g_ImageViewTextColor = 0xFFFFFF;
DWORD g_ImageViewTextBkColor = 0xFF0000;
DWORD g_ImageViewUseBkColor = 1;
LOGFONT g_ImageViewTextFont = DefaultCaptionFont();
DWORD g_ImageViewAlignHorz = 1;
DWORD g_ImageViewAlignVert = 2;
DWORD g_ImageCaptionsTransparency = 96;
DWORD g_RealCaptionsTransparency = 96;
CString g_ToolTipTemplate;
CString g_ToolTipTemplateAlbum;
// Stays all zero until the first load. That matters for a stored value that is too short, because
// LoadOption then changes only the height of whatever record is here.
LOGFONT g_FontDataEntryForm = kEntryFontInitial;
DWORD g_DECommntsLines = 4;
DWORD g_DECatLines = 10;
// Its row carries the rule DefaultWindowText, so the default comes from kDefaultWindowTextColor
// and not from the number in the row.
DWORD g_DELabelColor = 0;
BOOL g_PaintWhileLoad = 1;
BOOL g_ProgressiveLoading = 0;
BOOL g_Single = 0;
BOOL g_AutoStartAni = 1;
DWORD g_DispModeToUse = 0;
DWORD g_DispMode = 0;
DWORD g_Zoom = 100;
BOOL g_AlwaysLastUsed = 1;
BOOL g_BestToFitUpToActualSize = 1;
BOOL g_Halftone = 0;
BOOL g_KeepWindowSize = 0;
BOOL g_RightMouseInFullScreen = 1;
BOOL g_KeepModifiedTime = 1;
BOOL g_UseDefaultSettings = 0;
BOOL g_DisableMovies = 1;
BOOL g_AutoStartMovies = 0;
BOOL g_AutoRewindMovies = 1;
BOOL g_ShowDisplayMovies = 0;
BOOL g_ShowStatusMovies = 1;
BOOL g_MuteMovies = 0;
BOOL g_MovieFullScr = 0;
BOOL g_MovieFullSrcControls = 0;
DWORD g_MovieZoom = 0;
BOOL g_SaveMosaic = 1;
DWORD g_FavoritesInMenu = 20;
// This and the profile name below are read by LoadOptions but skipped by SaveOptions, so a change
// made only in these variables is not stored from here.
DWORD g_SL_ProfileType = 0;
CString g_SL_ProfileName;
// Filled by the DataRoot row, with the library's folder when the setting is empty. SaveOptions
// does not write it.
CString g_Path;
DWORD g_Sound = 1;
DWORD g_Captions = 1;
DWORD g_FileInfo = 1;
CString g_DataListTemplate;
CString g_AlbumDataListTemplate;

// The one owner of the Canon record. SaveOptions releases it and LoadCanonRecord makes it again
// when it is null, so between a save and the next load the pointer is null and must be tested
// before use.
std::unique_ptr<CrwDevelopSettings> g_CanonLoadParam = std::make_unique<CrwDevelopSettings>();

// --- The option table ----------------------------------------------------------------------------

namespace {

// The kind tells LoadOption and SaveOption which type the untyped variable pointer of a row is
// cast to. The compiler cannot check that match: a row whose kind does not fit its variable would
// read and write memory as the wrong type. A new kind needs a case in both functions.
enum class OptionKind {
    Flag, // BOOL; stored DWORD, not 0 is TRUE; written 0 or 1
    Dword, // DWORD
    String, // CString, REG_SZ
    Number, // double stored as text, written with "%f"
    Rect, // RECT, 16-byte binary
    Font, // LOGFONT, 60-byte binary
    Canon, // the Canon record's values in its own section
    DataRoot, // CString g_Path: the data root, read only
};

// A rule takes effect only where the code asks for it: ClampGamma and DefaultWindowText with
// Dword, DefaultIsCurrent with Flag and Dword, StockFontWhenMissing with Font, and NotSaved in
// SaveOption for whatever kind. Put on a row of another kind, a rule is silently ignored.
enum class OptionRule {
    None,
    ClampGamma, // kGammaMin .. kGammaMax, unsigned compare
    DefaultIsCurrent, // the variable's current value is the default
    DefaultWindowText, // the default is the colour of window text at load time
    StockFontWhenMissing, // a missing value gives the stock variable-pitch font
    NotSaved, // written by its owner (the slideshow settings), not by SaveOptions
};

// One line of the table. Only the default that fits the kind is read; Rect and Font rows take
// theirs from the functions and constants above, so their two default fields mean nothing. The
// Canon row has neither name nor variable, because its functions know their own section and
// record.
struct OptionRow {
    const char* section;
    const char* name;
    OptionKind kind;
    void* variable;
    DWORD defaultNumber; // Flag, Dword
    const char* defaultText; // String, Number
    OptionRule rule;
};

// section, value, kind, variable, default number, default text, rule
const OptionRow kOptions[] = {
    { "General", "SelectFirstFile", OptionKind::Flag, &g_SelectFirstFile, 0, nullptr,
        OptionRule::None },
    { "General", "CoolMenu", OptionKind::Flag, &g_CoolMenu, 1, nullptr, OptionRule::None },
    { "General", "RestoreDir", OptionKind::Flag, &g_RestoreDir, 1, nullptr, OptionRule::None },
    { "General", "ShowLogo", OptionKind::Flag, &g_ShowLogo, 1, nullptr, OptionRule::None },
    { "General", "ListStyle", OptionKind::Dword, &g_ListStyle, 1, nullptr, OptionRule::None },
    { "General", "ShowTT", OptionKind::Flag, &g_ShowTT, 1, nullptr, OptionRule::None },
    { "General", "TreatWheelAsMoving", OptionKind::Flag, &g_TreatWheelAsMoving, 0, nullptr,
        OptionRule::None },
    { "General", "Gamma", OptionKind::Dword, &g_Gamma, 100, nullptr, OptionRule::ClampGamma },
    { "General", "ColorManagement", OptionKind::Flag, &g_ColorManagement, 1, nullptr,
        OptionRule::None },
    { "General", "HQThumbs", OptionKind::Dword, &g_HQThumbs, 1, nullptr, OptionRule::None },
    { "General", "InternalThumbs", OptionKind::Flag, &g_InternalThumbs, 1, nullptr,
        OptionRule::None },
    { "General", "SharedThumbnails", OptionKind::Flag, &g_SharedThumbnails, 1, nullptr,
        OptionRule::None },
    { "General", "ExifInList", OptionKind::Flag, &g_ExifInList, 1, nullptr, OptionRule::None },
    { "General", "LastPage", OptionKind::Dword, &g_LastPage, 0, nullptr, OptionRule::None },
    { "General", "BookMarkNew", OptionKind::Flag, &g_BookMarkNew, 0, nullptr, OptionRule::None },
    { "General", "LabelUsageInSort", OptionKind::Dword, &g_LabelUsageInSort, 1, nullptr,
        OptionRule::None },
    { "General", "MoveLinkToParking", OptionKind::Dword, &g_MoveLinkToParking, 0, nullptr,
        OptionRule::None },
    { "General", "ShowPath", OptionKind::Flag, &g_ShowPath, 1, nullptr, OptionRule::None },
    { "General", "Orientation", OptionKind::Flag, &g_Orientation, 1, nullptr,
        OptionRule::DefaultIsCurrent },
    { "General", "KeepOrientationTag", OptionKind::Flag, &g_KeepOrientationTag, 0, nullptr,
        OptionRule::None },
    { "General", "OnCollision", OptionKind::Dword, &g_OnCollision, 3, nullptr, OptionRule::None },
    { "General", "UseRB", OptionKind::Flag, &g_UseRB, 1, nullptr, OptionRule::None },
    { "General", "NoConfirm", OptionKind::Flag, &g_NoConfirm, 0, nullptr, OptionRule::None },
    { "General", "ShowHiddenFolders", OptionKind::Flag, &g_ShowHiddenFolders, 1, nullptr,
        OptionRule::None },
    { "General", "KeepOrigDateWhileSaving", OptionKind::Flag, &g_KeepOrigDateWhileSaving, 0,
        nullptr, OptionRule::None },
    { "General", "RenameTemplate", OptionKind::String, &g_RenameTemplate, 0, "Copy< (?)> of *",
        OptionRule::None },
    { "General", "FinInBoxCollision", OptionKind::Flag, &g_FinInBoxCollision, 1, nullptr,
        OptionRule::None },
    { "General", "SearchInFound", OptionKind::Flag, &g_SearchInFound, 0, nullptr,
        OptionRule::None },
    { "General", "LastSearchProfile", OptionKind::String, &g_LastSearchProfile, 0, "",
        OptionRule::None },
    { "General", "Template", OptionKind::String, &g_Template, 0, "<Name>", OptionRule::None },
    { "General", "ShowPad", OptionKind::Flag, &g_ShowPad, 1, nullptr, OptionRule::None },
    { "General", "FSCloseOnDblClk", OptionKind::Flag, &g_FSCloseOnDblClk, 0, nullptr,
        OptionRule::None },
    { "General", "ColorBkgnd", OptionKind::Dword, &g_ColorBkgnd, 0, nullptr, OptionRule::None },
    { "General", "BkTexture", OptionKind::String, &g_BkTexture, 0, "", OptionRule::None },
    { "General", "UseTexture", OptionKind::Flag, &g_UseTexture, 0, nullptr, OptionRule::None },
    { "General", "NumberOfFrames", OptionKind::Dword, &g_NumberOfFrames, 0, nullptr,
        OptionRule::None },
    { "General", "AttachedData", OptionKind::Dword, &g_AttachedData, 1, nullptr, OptionRule::None },
    { "General", "ExpandMultiPage", OptionKind::Dword, &g_ExpandMultiPage, 0, nullptr,
        OptionRule::None },
    { "General", "UseImageEffects", OptionKind::Dword, &g_UseImageEffects, 1, nullptr,
        OptionRule::None },
    { "General", "RelativeRect", OptionKind::Rect, &g_RelativeRect, 0, nullptr, OptionRule::None },
    { "General", "TextColor", OptionKind::Dword, &g_TextColor, 0xFFFFFF, nullptr,
        OptionRule::None },
    { "General", "TextBkColor", OptionKind::Dword, &g_TextBkColor, 0xFF0000, nullptr,
        OptionRule::None },
    { "General", "UseClrBk", OptionKind::Dword, &g_UseClrBk, 1, nullptr, OptionRule::None },
    { "General", "TextFont", OptionKind::Font, &g_TextFont, 0, nullptr, OptionRule::None },
    { "General", "AlignHorz", OptionKind::Dword, &g_AlignHorz, 1, nullptr, OptionRule::None },
    { "General", "AlignVert", OptionKind::Dword, &g_AlignVert, 2, nullptr, OptionRule::None },
    { "General", "PadPosition", OptionKind::Dword, &g_PadPosition, 1, nullptr, OptionRule::None },
    { "General", "PadAlways", OptionKind::Dword, &g_PadAlways, 0, nullptr, OptionRule::None },
    { "General", "PadTransparency", OptionKind::Dword, &g_PadTransparency, 255, nullptr,
        OptionRule::None },
    { "General", "ZoomMode", OptionKind::Dword, &g_ZoomMode, 0, nullptr, OptionRule::None },
    { "General", "CaptionsTransparency", OptionKind::Dword, &g_CaptionsTransparency, 96, nullptr,
        OptionRule::None },
    { "General", "ResampleInFullScreen", OptionKind::Dword, &g_ResampleInFullScreen, 0, nullptr,
        OptionRule::None },
    { "General", "FullScreenSelectionColor", OptionKind::Dword, &g_FullScreenSelectionColor, 65535,
        nullptr, OptionRule::None },
    { "General", "FullScreenFileInfo", OptionKind::Dword, &g_FullScreenFileInfo, 0, nullptr,
        OptionRule::None },
    { "General", "MrwInterpol", OptionKind::Dword, &g_MrwInterpol, 0, nullptr, OptionRule::None },
    { "General", "MrwWB", OptionKind::Dword, &g_MrwWB, 0, nullptr, OptionRule::None },
    { "General", "MrwWBRed", OptionKind::Number, &g_MrwWBRed, 0, "1.0", OptionRule::None },
    { "General", "MrwWBGreenR", OptionKind::Number, &g_MrwWBGreenR, 0, "1.0", OptionRule::None },
    { "General", "MrwWBGreenB", OptionKind::Number, &g_MrwWBGreenB, 0, "1.0", OptionRule::None },
    { "General", "MrwWBBlue", OptionKind::Number, &g_MrwWBBlue, 0, "1.0", OptionRule::None },
    { "General", "MrwColorMode", OptionKind::Dword, &g_MrwColorMode, 0, nullptr, OptionRule::None },
    { "General", "MrwBrightness", OptionKind::Dword, &g_MrwBrightness, 0, nullptr,
        OptionRule::None },
    { "General", "MrwContrast", OptionKind::Dword, &g_MrwContrast, 0, nullptr, OptionRule::None },
    { "General\\CanonLoadParam", nullptr, OptionKind::Canon, nullptr, 0, nullptr,
        OptionRule::None },
    { "General", "ImageViewTemplate", OptionKind::String, &g_ImageViewTemplate, 0, "<Name>",
        OptionRule::None },
    { "General", "ImageViewAttachedData", OptionKind::Flag, &g_ImageViewAttachedData, 0, nullptr,
        OptionRule::None },
    { "General", "ImageViewRelativeRect", OptionKind::Rect, &g_ImageViewRelativeRect, 0, nullptr,
        OptionRule::None },
    { "General", "ImageViewTextColor", OptionKind::Dword, &g_ImageViewTextColor, 0xFFFFFF, nullptr,
        OptionRule::None },
    { "General", "ImageViewTextBkColor", OptionKind::Dword, &g_ImageViewTextBkColor, 0xFF0000,
        nullptr, OptionRule::None },
    { "General", "ImageViewUseBkColor", OptionKind::Dword, &g_ImageViewUseBkColor, 1, nullptr,
        OptionRule::None },
    { "General", "ImageViewTextFont", OptionKind::Font, &g_ImageViewTextFont, 0, nullptr,
        OptionRule::None },
    { "General", "ImageViewAlignHorz", OptionKind::Dword, &g_ImageViewAlignHorz, 1, nullptr,
        OptionRule::None },
    { "General", "ImageViewAlignVert", OptionKind::Dword, &g_ImageViewAlignVert, 2, nullptr,
        OptionRule::None },
    { "General", "ImageCaptionsTransparency", OptionKind::Dword, &g_ImageCaptionsTransparency, 96,
        nullptr, OptionRule::None },
    { "General", "RealCaptionsTransparency", OptionKind::Dword, &g_RealCaptionsTransparency, 96,
        nullptr, OptionRule::None },
    { "General", "ToolTipTemplate", OptionKind::String, &g_ToolTipTemplate, 0,
        "<Name> (<Dimensions> <Color resolution>) <Size>\r\n<Format>\r\n<Comments>",
        OptionRule::None },
    { "General", "ToolTipTemplateAlbum", OptionKind::String, &g_ToolTipTemplateAlbum, 0,
        "<Name> (<Dimensions> <Color resolution>) <Size>\r\n<Format>\r\n<Comments>",
        OptionRule::None },
    { "General", "FontDataEntryForm", OptionKind::Font, &g_FontDataEntryForm, 0, nullptr,
        OptionRule::StockFontWhenMissing },
    { "General", "DECommntsLines", OptionKind::Dword, &g_DECommntsLines, 4, nullptr,
        OptionRule::None },
    { "General", "DECatLines", OptionKind::Dword, &g_DECatLines, 10, nullptr, OptionRule::None },
    { "General", "DELabelColor", OptionKind::Dword, &g_DELabelColor, 0, nullptr,
        OptionRule::DefaultWindowText },
    { "Image", "PaintWhileLoad", OptionKind::Flag, &g_PaintWhileLoad, 1, nullptr,
        OptionRule::None },
    { "Image", "ProgressiveLoading", OptionKind::Flag, &g_ProgressiveLoading, 0, nullptr,
        OptionRule::None },
    { "Image", "Single", OptionKind::Flag, &g_Single, 0, nullptr, OptionRule::None },
    { "Image", "AutoStartAni", OptionKind::Flag, &g_AutoStartAni, 1, nullptr, OptionRule::None },
    { "Image", "DispModeToUse", OptionKind::Dword, &g_DispModeToUse, 0, nullptr, OptionRule::None },
    { "Image", "DispMode", OptionKind::Dword, &g_DispMode, 0, nullptr, OptionRule::None },
    { "Image", "Zoom", OptionKind::Dword, &g_Zoom, 100, nullptr, OptionRule::None },
    { "Image", "AlwaysLastUsed", OptionKind::Flag, &g_AlwaysLastUsed, 1, nullptr,
        OptionRule::None },
    { "Image", "BestToFitUpToActualSize", OptionKind::Flag, &g_BestToFitUpToActualSize, 1, nullptr,
        OptionRule::None },
    { "Image", "Halftone", OptionKind::Flag, &g_Halftone, 0, nullptr, OptionRule::None },
    { "Image", "KeepWindowSize", OptionKind::Flag, &g_KeepWindowSize, 0, nullptr,
        OptionRule::None },
    { "Image", "RightMouseInFullScreen", OptionKind::Flag, &g_RightMouseInFullScreen, 1, nullptr,
        OptionRule::None },
    { "Image", "KeepModifiedTime", OptionKind::Flag, &g_KeepModifiedTime, 1, nullptr,
        OptionRule::None },
    { "Editor", "UseDefaultSettings", OptionKind::Flag, &g_UseDefaultSettings, 0, nullptr,
        OptionRule::None },
    { "Image", "DisableMovies", OptionKind::Flag, &g_DisableMovies, 1, nullptr, OptionRule::None },
    { "Image", "AutoStartMovies", OptionKind::Flag, &g_AutoStartMovies, 0, nullptr,
        OptionRule::None },
    { "Image", "AutoRewindMovies", OptionKind::Flag, &g_AutoRewindMovies, 1, nullptr,
        OptionRule::None },
    { "Image", "ShowDisplayMovies", OptionKind::Flag, &g_ShowDisplayMovies, 0, nullptr,
        OptionRule::None },
    { "Image", "ShowStatusMovies", OptionKind::Flag, &g_ShowStatusMovies, 1, nullptr,
        OptionRule::None },
    { "Image", "MuteMovies", OptionKind::Flag, &g_MuteMovies, 0, nullptr, OptionRule::None },
    { "Image", "MovieFullScr", OptionKind::Flag, &g_MovieFullScr, 0, nullptr, OptionRule::None },
    { "Image", "MovieFullSrcControls", OptionKind::Flag, &g_MovieFullSrcControls, 0, nullptr,
        OptionRule::None },
    { "Image", "MovieZoom", OptionKind::Dword, &g_MovieZoom, 0, nullptr, OptionRule::None },
    { "Mosaic", "SaveMosaic", OptionKind::Flag, &g_SaveMosaic, 1, nullptr, OptionRule::None },
    { "General", "FavoritesInMenu", OptionKind::Dword, &g_FavoritesInMenu, 20, nullptr,
        OptionRule::None },
    { "Presentation", "SL_ProfileType", OptionKind::Dword, &g_SL_ProfileType, 0, nullptr,
        OptionRule::NotSaved },
    { "Presentation", "SL_ProfileName", OptionKind::String, &g_SL_ProfileName, 0, "Default",
        OptionRule::NotSaved },
    { "General", "Path", OptionKind::DataRoot, &g_Path, 0, "", OptionRule::None },
    { "Presentation", "Sound", OptionKind::Dword, &g_Sound, 1, nullptr, OptionRule::None },
    { "Presentation", "Captions", OptionKind::Dword, &g_Captions, 1, nullptr, OptionRule::None },
    { "Presentation", "FileInfo", OptionKind::Dword, &g_FileInfo, 1, nullptr, OptionRule::None },
    { "General", "DataListTemplate", OptionKind::String, &g_DataListTemplate, 0,
        "Name: <Name>\r\nSize: <Size>\r\nModified: <Modified>\r\nDimensions: "
        "<Dimensions>\r\nComments: <Comments>",
        OptionRule::None },
    { "General", "AlbumDataListTemplate", OptionKind::String, &g_AlbumDataListTemplate, 0,
        "Name: <Name>\r\nSize: <Size>\r\nModified: <Modified>\r\nDimensions: "
        "<Dimensions>\r\nComments: <Comments>",
        OptionRule::None },
};

// Four 32-bit fields of 4 bytes each. The size is both what SaveOption writes and the least that
// LoadOption accepts.
constexpr DWORD kRectBytes = 16;
// Five 32-bit fields (20 bytes), eight single bytes and the 32 characters of the face name: 20 + 8
// + 32 = 60.
constexpr DWORD kFontBytes = 60;

// Stored records are little-endian field by field, whatever the machine's struct layout.
void PutLong(BYTE* p, LONG v)
{
    // Works on the unsigned bit pattern, so negative numbers need no special case: -12 is
    // 0xFFFFFFF4 and is stored as F4 FF FF FF.
    const DWORD d = static_cast<DWORD>(v);
    p[0] = static_cast<BYTE>(d);
    p[1] = static_cast<BYTE>(d >> 8);
    p[2] = static_cast<BYTE>(d >> 16);
    p[3] = static_cast<BYTE>(d >> 24);
}

// The reverse of PutLong: F4 FF FF FF gives -12 again. Each byte is widened to DWORD before the
// shift; as a plain int, a top byte of 0x80 or more would be shifted into the sign bit.
LONG GetLong(const BYTE* p)
{
    return static_cast<LONG>(static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8)
        | (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24));
}

// Fills exactly kRectBytes bytes, so the caller's buffer must be at least that large. The field
// order must stay the same as in RectFromBytes.
void RectToBytes(const RECT& r, BYTE* out)
{
    PutLong(out, r.left);
    PutLong(out + 4, r.top);
    PutLong(out + 8, r.right);
    PutLong(out + 12, r.bottom);
}

// Reads 16 bytes without a check of its own; LoadOption compares the block size with kRectBytes
// first. The corners are taken as stored, without putting them in order: the default rectangle
// itself has its top (80) greater than its bottom (20).
RECT RectFromBytes(const BYTE* in)
{
    return RECT { GetLong(in), GetLong(in + 4), GetLong(in + 8), GetLong(in + 12) };
}

// Record layout: the five 32-bit fields at 0 to 19, the single-byte fields at 20 to 27, the face
// name from 28 to 59. Every byte of the record is written, so the caller need not clear its
// buffer. FontFromBytes relies on the same offsets; changing one side alone would make stored
// fonts unreadable.
void FontToBytes(const LOGFONT& f, BYTE* out)
{
    PutLong(out, f.lfHeight);
    PutLong(out + 4, f.lfWidth);
    PutLong(out + 8, f.lfEscapement);
    PutLong(out + 12, f.lfOrientation);
    PutLong(out + 16, f.lfWeight);
    out[20] = f.lfItalic;
    out[21] = f.lfUnderline;
    out[22] = f.lfStrikeOut;
    out[23] = f.lfCharSet;
    out[24] = f.lfOutPrecision;
    out[25] = f.lfClipPrecision;
    out[26] = f.lfQuality;
    out[27] = f.lfPitchAndFamily;
    // Copies the whole fixed-length array, including whatever follows the terminator, so the
    // record always has the same size.
    std::memcpy(out + 28, f.lfFaceName, LF_FACESIZE);
}

// Needs at least kFontBytes bytes, which LoadOption checks before the call. The local record
// starts without values, so each field has to be assigned here; a field left out would be returned
// undefined.
LOGFONT FontFromBytes(const BYTE* in)
{
    LOGFONT f;
    f.lfHeight = GetLong(in);
    f.lfWidth = GetLong(in + 4);
    f.lfEscapement = GetLong(in + 8);
    f.lfOrientation = GetLong(in + 12);
    f.lfWeight = GetLong(in + 16);
    f.lfItalic = in[20];
    f.lfUnderline = in[21];
    f.lfStrikeOut = in[22];
    f.lfCharSet = in[23];
    f.lfOutPrecision = in[24];
    f.lfClipPrecision = in[25];
    f.lfQuality = in[26];
    f.lfPitchAndFamily = in[27];
    std::memcpy(f.lfFaceName, in + 28, LF_FACESIZE);
    // A stored face name without its terminator must not run past the record.
    f.lfFaceName[LF_FACESIZE - 1] = '\0';
    return f;
}

// The stored block of a value, owned for the time of one option.
struct StoredBlock {
    // Allocated by ReadSettingBinary and owned by this object, which frees it with delete[]. A
    // pointer into it must not be kept beyond the object's scope.
    BYTE* data = nullptr;
    DWORD size = 0;
    StoredBlock(const char* section, const char* name)
    {
        size = ReadSettingBinary(section, name, &data);
    }
    // Runs on every way out of a case, including the early returns in LoadOption. Deleting a null
    // pointer does nothing, so a missing value needs no test.
    ~StoredBlock() { delete[] data; }
    // A copy would hold the same pointer and the block would be freed twice, so copying is ruled
    // out.
    StoredBlock(const StoredBlock&) = delete;
    StoredBlock& operator=(const StoredBlock&) = delete;
    // Tells only that there is a block, not that it is long enough. Those who read a fixed record
    // from it must compare the size as well.
    bool Exists() const { return data != nullptr; }
};

// The data root when General\Path is empty: the library's folder with its trailing '/'.
CString LibraryFolder()
{
    // An empty folder is returned as it is: adding the slash would turn "no folder" into "/", the
    // root of the file system. Otherwise "/data/lib" becomes "/data/lib/", and a name that already
    // ends in a slash is not given a second one.
    CString folder = GetLibraryFolder();
    if (folder.IsEmpty() || folder.Right(1) == "/")
        return folder;
    return folder + "/";
}

// --- Canon record ---------------------------------------------------------------------------

constexpr const char* kCanonSection = "General\\CanonLoadParam";

// Passes the field's present value as the default, so a value missing from the settings leaves the
// record as it was. The two helpers below do the same for 16-bit fields.
void LoadCanonDword(const char* name, DWORD& field)
{
    field = ReadSettingDword(kCanonSection, name, field);
}

// The settings hold 32 bits and only the low 16 are kept: a stored 0x10002 gives 2.
void LoadCanonWord(const char* name, WORD& field)
{
    field = static_cast<WORD>(ReadSettingDword(kCanonSection, name, field));
}

// The present value is sign-extended for the trip through an unsigned DWORD: -3 goes in as
// 0xFFFFFFFD, and cutting the result to 16 bits gives -3 again. SaveCanonRecord stores signed
// fields in the same form.
void LoadCanonShort(const char* name, SHORT& field)
{
    field = static_cast<SHORT>(
        ReadSettingDword(kCanonSection, name, static_cast<DWORD>(static_cast<LONG>(field))));
}

// Reads each field over its present value, so a partly filled section changes only the fields it
// holds. The value names are the stored format and must match those in SaveCanonRecord; some
// differ from the member they fill, such as "FunctionSet" and m_dwApplyMask.
void LoadCanonRecord()
{
    // SaveOptions has released the record if it ran before; without this a later load would write
    // through a null pointer.
    if (!g_CanonLoadParam)
        g_CanonLoadParam = std::make_unique<CrwDevelopSettings>();
    CrwDevelopSettings& r = *g_CanonLoadParam;
    LoadCanonDword("FunctionSet", r.m_dwApplyMask);
    LoadCanonWord("Linear", r.m_wLinear);
    LoadCanonWord("FalseColorFilter", r.m_wFalseColorFilter);
    LoadCanonWord("WB_LightSrc", r.m_wLightSource);
    LoadCanonDword("WB_PositionX", r.m_dwPositionX);
    LoadCanonDword("WB_PositionY", r.m_dwPositionY);
    LoadCanonDword("WB_Temperature", r.m_dwColorTemperature);
    {
        // The block's length field is checked against the bytes really stored; a block
        // claiming more is ignored and the record keeps what it had.
        StoredBlock block(kCanonSection, "WB_Coef");
        if (block.Exists())
            r.SetCustomBlock(block.data, block.size);
    }
    LoadCanonWord("PhotoEffect", r.m_wPhotoEffect);
    LoadCanonShort("Contrast", r.m_nContrast);
    LoadCanonShort("ColorDepth", r.m_nColorDepth);
    LoadCanonShort("Enhance", r.m_nEnhance);
    LoadCanonWord("EdgeLevel", r.m_wEdgeLevel);
    LoadCanonWord("EdgeFrequency", r.m_wEdgeFrequency);
    LoadCanonShort("GammaSrc", r.m_nGamma);
    {
        // At most the size of the curve array is copied, so a longer block cannot write past it. A
        // shorter one replaces just the beginning and the rest of the curves keeps its values. The
        // bytes are taken in memory form, without the little-endian helpers used for rectangles
        // and fonts.
        StoredBlock lut(kCanonSection, "GammaLUT");
        if (lut.Exists())
            std::memcpy(
                r.m_ToneCurves, lut.data, std::min<size_t>(lut.size, sizeof(r.m_ToneCurves)));
    }
    LoadCanonWord("ColorMatrix", r.m_wColorMatrix);
    LoadCanonWord("FalseResolutionFilter", r.m_wFalseResolutionFilter);
    LoadCanonShort("DigitalGain", r.m_nDigitalGain);
    LoadCanonShort("Hue", r.m_nHue);
    LoadCanonWord("ColorSpace", r.m_wColorSpace);
}

// Writes the record under the names LoadCanonRecord reads. With no record, as after an earlier
// SaveOptions, it writes nothing and the stored values stay untouched.
void SaveCanonRecord()
{
    if (!g_CanonLoadParam)
        return;
    const CrwDevelopSettings& r = *g_CanonLoadParam;
    // The unsigned 16-bit fields widen to DWORD with zeros in the upper half, so they can be
    // passed directly; the signed ones go through signedWord first.
    auto put = [](const char* name, DWORD value) { WriteSettingDword(kCanonSection, name, value); };
    // Keeps the sign in the stored 32 bits: -2 becomes 0xFFFFFFFE, not 0x0000FFFE. LoadCanonShort
    // cuts it back to -2.
    auto signedWord = [](SHORT v) { return static_cast<DWORD>(static_cast<LONG>(v)); };
    put("FunctionSet", r.m_dwApplyMask);
    put("Linear", r.m_wLinear);
    put("FalseColorFilter", r.m_wFalseColorFilter);
    put("WB_LightSrc", r.m_wLightSource);
    put("WB_PositionX", r.m_dwPositionX);
    put("WB_PositionY", r.m_dwPositionY);
    put("WB_Temperature", r.m_dwColorTemperature);
    // Stored with its real byte count, because LoadCanonRecord hands that count to SetCustomBlock
    // together with the bytes.
    if (r.HasCustomBlock())
        WriteSettingBinary(kCanonSection, "WB_Coef", r.CustomBlock(), r.CustomBlockSize());
    put("PhotoEffect", r.m_wPhotoEffect);
    put("Contrast", signedWord(r.m_nContrast));
    put("ColorDepth", signedWord(r.m_nColorDepth));
    put("Enhance", signedWord(r.m_nEnhance));
    put("EdgeLevel", r.m_wEdgeLevel);
    put("EdgeFrequency", r.m_wEdgeFrequency);
    put("GammaSrc", signedWord(r.m_nGamma));
    // The complete array is written each time, so a block stored here fills all the curves when it
    // is loaded again.
    WriteSettingBinary(kCanonSection, "GammaLUT", r.m_ToneCurves, sizeof(r.m_ToneCurves));
    put("ColorMatrix", r.m_wColorMatrix);
    put("FalseResolutionFilter", r.m_wFalseResolutionFilter);
    put("DigitalGain", signedWord(r.m_nDigitalGain));
    put("Hue", signedWord(r.m_nHue));
    put("ColorSpace", r.m_wColorSpace);
}

// --- One option -----------------------------------------------------------------------------

void LoadOption(const OptionRow& o)
{
    // Each case sets the variable whether or not something is stored, so the defaults of the table
    // are applied here and not by the callers. The cast in each case trusts the kind given in the
    // row.
    switch (o.kind) {
    case OptionKind::Flag: {
        BOOL& flag = *static_cast<BOOL*>(o.variable);
        // With DefaultIsCurrent the variable is read before it is overwritten: if g_Orientation is
        // 0 when a load finds no stored value, it stays 0, although its row says 1.
        const DWORD fallback
            = o.rule == OptionRule::DefaultIsCurrent ? (flag ? 1 : 0) : o.defaultNumber;
        // Whatever is not 0 is brought to TRUE, so a stored 5 becomes 1 in the variable and is
        // written as 1 at the next save.
        flag = ReadSettingDword(o.section, o.name, fallback) != 0 ? TRUE : FALSE;
        return;
    }
    case OptionKind::Dword: {
        DWORD& value = *static_cast<DWORD*>(o.variable);
        // The rule picks the default before the read, because the read below replaces the current
        // value that DefaultIsCurrent needs.
        DWORD fallback = o.defaultNumber;
        if (o.rule == OptionRule::DefaultWindowText)
            fallback = kDefaultWindowTextColor;
        else if (o.rule == OptionRule::DefaultIsCurrent)
            fallback = value;
        value = ReadSettingDword(o.section, o.name, fallback);
        // Applied to the value just read, so it limits stored numbers as well as the default. As
        // the compare is unsigned, a stored -1 (0xFFFFFFFF) ends at kGammaMax and not at
        // kGammaMin.
        if (o.rule == OptionRule::ClampGamma) {
            if (value < kGammaMin)
                value = kGammaMin;
            else if (value > kGammaMax)
                value = kGammaMax;
        }
        return;
    }
    case OptionKind::String:
        ReadSettingString(o.section, o.name, o.defaultText, *static_cast<CString*>(o.variable));
        return;
    case OptionKind::Number: {
        // strtod takes the number at the start of the text and ignores the rest: "1.5x" gives 1.5.
        // Text without a number gives 0.0, not the default of the row, which counts only when
        // ReadSettingString falls back to it.
        const CString text = ReadSettingString(o.section, o.name, o.defaultText);
        *static_cast<double*>(o.variable) = std::strtod(text, nullptr);
        return;
    }
    case OptionKind::Rect: {
        RECT& rect = *static_cast<RECT*>(o.variable);
        // The default goes in first, so a missing or too short block gives the default rectangle
        // and not the one from an earlier load. A block longer than 16 bytes is accepted and its
        // tail ignored.
        rect = kDefaultCaptionRect;
        StoredBlock block(o.section, o.name);
        if (block.Exists() && block.size >= kRectBytes)
            rect = RectFromBytes(block.data);
        return;
    }
    case OptionKind::Font: {
        LOGFONT& font = *static_cast<LOGFONT*>(o.variable);
        StoredBlock block(o.section, o.name);
        // Three outcomes: nothing stored gives the stock font, a full record is taken over, and a
        // short one changes only the height. During the first load the earlier record is the
        // zeroed start-up value, so a short block then leaves a font with a height and nothing
        // else set.
        if (o.rule == OptionRule::StockFontWhenMissing) {
            if (!block.Exists())
                font = StockVariableFont();
            else if (block.size >= kFontBytes)
                font = FontFromBytes(block.data);
            else
                font.lfHeight = -13; // a short value keeps the earlier record
            return;
        }
        // The fallback is built first and replaced only by a complete record. Its height is -13,
        // while the start-up value of the same variables has -12, so the first load changes the
        // height even when nothing is stored.
        font = DefaultCaptionFont();
        font.lfHeight = -13;
        if (block.Exists() && block.size >= kFontBytes)
            font = FontFromBytes(block.data);
        return;
    }
    case OptionKind::Canon:
        // The section in the row is not passed on: the functions use kCanonSection, which must
        // stay equal to it.
        LoadCanonRecord();
        return;
    case OptionKind::DataRoot: {
        CString& root = *static_cast<CString*>(o.variable);
        ReadSettingString(o.section, o.name, o.defaultText, root);
        // An empty stored root counts as none. A root that is stored is used as it stands, so the
        // slash is added only to the library's folder. The folder found here is not written back
        // by this code, and it is looked up again at the next load while the setting stays empty.
        if (root.IsEmpty())
            root = LibraryFolder();
        return;
    }
    }
}

void SaveOption(const OptionRow& o)
{
    // Tested before the kind, so it holds for rows of every type. Writing these values from here
    // could replace what the slideshow settings have stored with the older copy in the variables.
    if (o.rule == OptionRule::NotSaved)
        return;
    switch (o.kind) {
    case OptionKind::Flag:
        // Normalises once more, since code elsewhere may put another non-zero number into a BOOL.
        WriteSettingDword(o.section, o.name, *static_cast<const BOOL*>(o.variable) ? 1 : 0);
        return;
    case OptionKind::Dword:
        WriteSettingDword(o.section, o.name, *static_cast<const DWORD*>(o.variable));
        return;
    case OptionKind::String:
        WriteSettingString(o.section, o.name, *static_cast<const CString*>(o.variable));
        return;
    case OptionKind::Number: {
        CString text;
        // "%f" gives six decimals: 1.25 becomes "1.250000", and 0.0000004 becomes "0.000000",
        // which loads as 0.
        text.Format("%f", *static_cast<const double*>(o.variable));
        WriteSettingString(o.section, o.name, text);
        return;
    }
    case OptionKind::Rect: {
        // Sized by the constant that LoadOption compares against, so a rectangle saved here passes
        // its length check.
        BYTE bytes[kRectBytes];
        RectToBytes(*static_cast<const RECT*>(o.variable), bytes);
        WriteSettingBinary(o.section, o.name, bytes, sizeof(bytes));
        return;
    }
    case OptionKind::Font: {
        // FontToBytes fills all 60 bytes, so no undefined stack bytes reach the settings.
        BYTE bytes[kFontBytes];
        FontToBytes(*static_cast<const LOGFONT*>(o.variable), bytes);
        WriteSettingBinary(o.section, o.name, bytes, sizeof(bytes));
        return;
    }
    case OptionKind::Canon:
        SaveCanonRecord();
        return;
    case OptionKind::DataRoot:
        return; // written by the start-up, which owns the data root
    }
}

} // namespace

// Runs the table from top to bottom, then reads the colour-pair lists, then passes the results to
// the drawing kit. The kit calls must follow the loop: before it the variables hold start-up
// values, and g_Gamma has not yet been limited to its range. Another call reads everything again,
// with the present g_Orientation as its own default.
void LoadOptions()
{
    for (const OptionRow& o : kOptions)
        LoadOption(o);
    LoadColorPairLists();
    // Pictures are drawn through the chosen display gamma from the start.
    KitSetDisplayGamma(g_Gamma);
    // Handed over once per load. Code that changes g_ColorManagement or g_Gamma later has to tell
    // the kit itself, because the variables are not watched.
    KitSetColorManagement(g_ColorManagement);
}

// Stores all rows except those that are NotSaved or the data root, then the colour-pair lists, and
// finally gives up the Canon record. The release must stay behind the loop, whose Canon row still
// reads the record. Since the pointer is null afterwards, this belongs at the end of the options'
// use; a second call stores everything but the Canon values, unless LoadOptions has run in
// between.
void SaveOptions()
{
    for (const OptionRow& o : kOptions)
        SaveOption(o);
    SaveColorPairLists();
    // The slideshows' transition-effect caches are released here once the slideshows exist.
    g_CanonLoadParam.reset();
}
