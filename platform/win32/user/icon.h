// platform/win32/user/icon.h
//
// Icons: made from a colour and a mask bitmap, loaded from a module's icon resources (tables
// of 32-bit pixels with alpha), drawn scaled with their transparency, and read back. The
// system's icons (IDI_*) stay fixed handles without pixels.
#pragma once

#include "platform/win32/user/user_types.h"

#include <cstddef>
#include <vector>

struct ICONINFO {
    BOOL fIcon; // FALSE: a cursor, with its hot spot
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask; // black where the icon is, white where it is transparent
    HBITMAP hbmColor; // 32 bits with alpha, or without it (the mask says what shows)
};
using PICONINFO = ICONINFO*;

// DrawIconEx flags.
#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u

// LoadImage types and flags (icons and cursors here).
#define LR_DEFAULTCOLOR 0x0000u
#define LR_DEFAULTSIZE 0x0040u
#define LR_SHARED 0x8000u

// WM_SETICON / WM_GETICON.
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

// Copies the bitmaps' pixels: the caller keeps and deletes its bitmaps.
HICON CreateIconIndirect(PICONINFO piconinfo);
// New bitmaps (32 bits with alpha, and the mask) the caller deletes.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
HICON CopyIcon(HICON hIcon);
// Draws the icon at (xLeft, yTop), scaled to cxWidth x cyWidth (0: its own size, or the
// system's icon size with DI_DEFAULTSIZE), blended with its transparency. A brush fills the
// rectangle first.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
    UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
// IMAGE_ICON from a module's icon resources, IMAGE_CURSOR from its cursor resources (with
// LR_SHARED the one handle LoadCursor gives), at cx x cy (0: the resource's size; a cursor's
// hot spot scales with it); other types are not loaded here (null, ERROR_NOT_SUPPORTED).
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImageA LoadImage

namespace glimmora::user {

// One icon of a module: its id and its pixels, 0xAARRGGBB (straight alpha), row by row.
struct IconResource {
    UINT id;
    int cx;
    int cy;
    const DWORD* argb;
};

// Makes a module's icons known to LoadIcon and LoadImage by id; rows of one id in several
// sizes are the sizes of one icon. FALSE for a null table.
BOOL RegisterIconResources(HINSTANCE module, const IconResource* rows, size_t count);
// Icons of a module made on first need: make(module) runs once, when LoadIcon or LoadImage
// first asks the module for one of ids, and registers them with RegisterIconResources. A
// process that never shows one of them never pays for making them (reading an icon theme, say).
// FALSE for a null table or maker.
BOOL RegisterIconResourcesOnFirstUse(
    HINSTANCE module, const UINT* ids, size_t count, BOOL (*make)(HINSTANCE module));

// One cursor of a module: its id, its pixels as an icon's, and its hot spot.
struct CursorResource {
    UINT id;
    int cx;
    int cy;
    int hotX;
    int hotY;
    const DWORD* argb;
};

// Makes a module's cursors known to LoadCursor and LoadImage (IMAGE_CURSOR) by id; a later
// row of an id replaces the earlier one for later loads. The pixels are read at each load and
// must stay. FALSE for a null table.
BOOL RegisterCursorResources(HINSTANCE module, const CursorResource* rows, size_t count);

// A cursor's (or an icon's) picture and hot spot (an icon's is its centre); FALSE for a
// handle without pixels (a system cursor or none).
BOOL GetCursorPicture(
    HCURSOR cursor, int* cx, int* cy, int* hotX, int* hotY, std::vector<DWORD>* argb);

// An icon's pixels, 0xAARRGGBB with straight alpha, row by row; FALSE for a handle that has
// none (a system icon or no icon).
BOOL GetIconPixels(HICON icon, int* cx, int* cy, std::vector<DWORD>* argb);
// An icon of cx x cy pixels, 0xAARRGGBB with straight alpha, row by row (another program's
// icon, read from the display); null for a size the pixels do not fill. DestroyIcon frees it.
HICON CreateIconFromPixels(int cx, int cy, const std::vector<DWORD>& argb);

// A window's icon in the desktop's notification area, named by the window and id (what the
// shell's Shell_NotifyIcon stands on). add: a new one (FALSE when it is there already),
// else one that is there changes (FALSE when it is not); the icon, callback message and tip
// change where set (tip: null keeps it). Clicks come to the window as callbackMessage with
// the id and the mouse message (WM_LBUTTONDOWN ...). Shown where the desktop has a tray.
BOOL SetNotifyIcon(HWND owner, UINT id, bool add, HICON icon, bool setIcon, UINT callbackMessage,
    bool setMessage, const char* tip);
// FALSE when the window has no icon of that id.
BOOL RemoveNotifyIcon(HWND owner, UINT id);
// A balloon notice by the icon: the title over the text, with the icon the flags name (the
// shell's NIIF_ values); an empty text takes it down. The display shows it where its tray
// shows notices; the layer keeps each one for automation. FALSE when the window has no icon of
// that id.
BOOL ShowNotifyIconBalloon(HWND owner, UINT id, const char* title, const char* text, DWORD flags);

} // namespace glimmora::user
