// platform/win32/user/system_metrics.h
//
// Metrics, system colours and the few system parameters the product reads. The values are
// those of the headless display (a 1280 x 1024 screen at 96 dots per inch); a real display
// backend reports its own screen size.
#pragma once

#include "platform/win32/user/user_types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_MOUSEWHEELPRESENT 75
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
int GetSystemMetrics(int nIndex);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
// The colours of the plain flat style; 0 for an unknown index.
DWORD GetSysColor(int nIndex);
// A stock brush of the colour (never to be deleted); null for an unknown index.
HBRUSH GetSysColorBrush(int nIndex);

#define SPI_GETWORKAREA 0x0030u
#define SPI_GETWHEELSCROLLLINES 0x0068u
#define SPI_GETMENUSHOWDELAY 0x006Au
#define SPI_GETNONCLIENTMETRICS 0x0029u
#define SPI_SETDESKWALLPAPER 0x0014u
#define SPI_GETDESKWALLPAPER 0x0073u
#define SPIF_UPDATEINIFILE 0x0001u
#define SPIF_SENDCHANGE 0x0002u
#define SPIF_SENDWININICHANGE SPIF_SENDCHANGE
// SPI_GETWORKAREA (RECT), SPI_GETWHEELSCROLLLINES (UINT, 3) and SPI_GETMENUSHOWDELAY (DWORD,
// milliseconds the pointer rests on an item before its sub-menu opens: 400) are answered; any
// other action fails with ERROR_INVALID_PARAMETER until its user needs it.
// SPI_SETDESKWALLPAPER (pvParam the picture's path, "" or null for none) and
// SPI_GETDESKWALLPAPER (uiParam characters at pvParam) go to the desktop wallpaper handler the
// shell layer installs; without one they fail with ERROR_NOT_SUPPORTED.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define SystemParametersInfoA SystemParametersInfo

namespace glimmora::user {
// The desktop's wallpaper belongs to the desktop session, which only the shell layer knows;
// it installs this handler (null removes it) and answers the two wallpaper actions.
using DeskWallpaperHandler = BOOL (*)(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
void SetDeskWallpaperHandler(DeskWallpaperHandler handler);
} // namespace glimmora::user
