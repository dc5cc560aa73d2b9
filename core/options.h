// core/options.h
//
// The user options of the library: one process-wide variable per option, named g_ followed
// by the option's registry value name (g_SelectFirstFile is "SelectFirstFile" of section
// "General"), grouped below by section. Every window reads them directly. LoadOptions fills
// them from the settings (a missing value gives the default), SaveOptions writes them back.
//
// Types: flags are BOOL (TRUE when the stored number is not 0, written as 0 or 1); numbers
// DWORD (colours are COLORREF, red in the low byte); texts CString; decimal values stored as
// text are double ("%f"); rectangles RECT (left, top, right, bottom); fonts LOGFONT.
//
// No lock: the master thread loads and saves while no window thread runs; in between all
// threads read and the options pages and dialogs that own a value change it.
#pragma once

#include "core/crw_develop_settings.h"
#include "core/log_font.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <memory>

// General
extern BOOL g_SelectFirstFile;
extern BOOL g_CoolMenu;
extern BOOL g_RestoreDir;
extern BOOL g_ShowLogo;
extern DWORD g_ListStyle;
extern BOOL g_ShowTT;
extern BOOL g_TreatWheelAsMoving;
extern DWORD g_Gamma;
// Pictures are converted from their ICC profiles to the screen's colours (the kit's colour
// management); off, they show their stored numbers.
extern BOOL g_ColorManagement;
extern DWORD g_HQThumbs;
extern BOOL g_InternalThumbs;
// Folder grids share thumbnails with the desktop's thumbnail cache.
extern BOOL g_SharedThumbnails;
extern BOOL g_ExifInList;
extern DWORD g_LastPage;
extern BOOL g_BookMarkNew;
extern DWORD g_LabelUsageInSort;
extern DWORD g_MoveLinkToParking;
extern BOOL g_ShowPath;
extern BOOL g_Orientation;
extern BOOL g_KeepOrientationTag;
extern DWORD g_OnCollision;
extern BOOL g_UseRB;
extern BOOL g_NoConfirm;
extern BOOL g_ShowHiddenFolders;
extern BOOL g_KeepOrigDateWhileSaving;
extern CString g_RenameTemplate;
extern BOOL g_FinInBoxCollision;
extern BOOL g_SearchInFound;
extern CString g_LastSearchProfile;
extern CString g_Template;
extern BOOL g_ShowPad;
extern BOOL g_FSCloseOnDblClk;
extern DWORD g_ColorBkgnd;
extern CString g_BkTexture;
extern BOOL g_UseTexture;
extern DWORD g_NumberOfFrames;
extern DWORD g_AttachedData;
extern DWORD g_ExpandMultiPage;
extern DWORD g_UseImageEffects;
extern RECT g_RelativeRect;
extern DWORD g_TextColor;
extern DWORD g_TextBkColor;
extern DWORD g_UseClrBk;
extern LOGFONT g_TextFont;
extern DWORD g_AlignHorz;
extern DWORD g_AlignVert;
extern DWORD g_PadPosition;
extern DWORD g_PadAlways;
extern DWORD g_PadTransparency;
extern DWORD g_ZoomMode;
extern DWORD g_CaptionsTransparency;
extern DWORD g_ResampleInFullScreen;
extern DWORD g_FullScreenSelectionColor;
extern DWORD g_FullScreenFileInfo;
extern DWORD g_MrwInterpol;
extern DWORD g_MrwWB;
extern double g_MrwWBRed;
extern double g_MrwWBGreenR;
extern double g_MrwWBGreenB;
extern double g_MrwWBBlue;
extern DWORD g_MrwColorMode;
extern DWORD g_MrwBrightness;
extern DWORD g_MrwContrast;
extern CString g_ImageViewTemplate;
extern BOOL g_ImageViewAttachedData;
extern RECT g_ImageViewRelativeRect;
extern DWORD g_ImageViewTextColor;
extern DWORD g_ImageViewTextBkColor;
extern DWORD g_ImageViewUseBkColor;
extern LOGFONT g_ImageViewTextFont;
extern DWORD g_ImageViewAlignHorz;
extern DWORD g_ImageViewAlignVert;
extern DWORD g_ImageCaptionsTransparency;
extern DWORD g_RealCaptionsTransparency;
extern CString g_ToolTipTemplate;
extern CString g_ToolTipTemplateAlbum;
extern LOGFONT g_FontDataEntryForm;
extern DWORD g_DECommntsLines;
extern DWORD g_DECatLines;
extern DWORD g_DELabelColor;
// Image
extern BOOL g_PaintWhileLoad;
extern BOOL g_ProgressiveLoading;
extern BOOL g_Single;
extern BOOL g_AutoStartAni;
extern DWORD g_DispModeToUse;
extern DWORD g_DispMode;
extern DWORD g_Zoom;
extern BOOL g_AlwaysLastUsed;
extern BOOL g_BestToFitUpToActualSize;
extern BOOL g_Halftone;
extern BOOL g_KeepWindowSize;
extern BOOL g_RightMouseInFullScreen;
extern BOOL g_KeepModifiedTime;
// Editor
extern BOOL g_UseDefaultSettings;
// Image
extern BOOL g_DisableMovies;
extern BOOL g_AutoStartMovies;
extern BOOL g_AutoRewindMovies;
extern BOOL g_ShowDisplayMovies;
extern BOOL g_ShowStatusMovies;
extern BOOL g_MuteMovies;
extern BOOL g_MovieFullScr;
extern BOOL g_MovieFullSrcControls;
extern DWORD g_MovieZoom;
// Mosaic
extern BOOL g_SaveMosaic;
// General
extern DWORD g_FavoritesInMenu;
// Presentation
extern DWORD g_SL_ProfileType;
extern CString g_SL_ProfileName;
// General
// The application's data root: "Path" of "General", or the folder of the library (with its
// trailing '/') when that is empty. The data folders derive from it. Written by the start-up,
// never by SaveOptions.
extern CString g_Path;
// Presentation
extern DWORD g_Sound;
extern DWORD g_Captions;
extern DWORD g_FileInfo;
// General
extern CString g_DataListTemplate;
extern CString g_AlbumDataListTemplate;

// The Canon raw-development defaults ("General\\CanonLoadParam"): made at start, loaded by
// LoadOptions (made again when missing), saved and freed by SaveOptions.
extern std::unique_ptr<CrwDevelopSettings> g_CanonLoadParam;

// The default caption font record: height -12, weight 400, character set 1, output precision
// 4, quality 1, face "Arial", the rest 0.
LOGFONT DefaultCaptionFont();
// The record of the platform's stock variable-pitch font (until the drawing layer provides
// one: DejaVu Sans, height -12, variable pitch, Swiss family).
LOGFONT StockVariableFont();

// Limits applied to "Gamma" after it is read (unsigned compare: a negative stored value is
// very large and becomes the maximum).
inline constexpr DWORD kGammaMin = 20;
inline constexpr DWORD kGammaMax = 500;

// Reads every option in table order, the Canon values after MrwContrast and Path after
// SL_ProfileName, then the six colour-pair lists.
void LoadOptions();
// Writes every option back except Path, SL_ProfileType and SL_ProfileName, the Canon values
// when the record exists; saves and empties the colour-pair lists; frees the Canon record.
// LoadOptions must run again before the pair lists or the Canon record are used.
void SaveOptions();
