// platform/win32/user/paint.h
//
// Painting. Each top-level window owns a 32-bit surface of its size; a child paints into its
// top-level window's surface at its offset, clipped to itself. A window with an invalid area
// that is visible gets WM_PAINT once its queue holds nothing else; BeginPaint validates it.
#pragma once

#include "platform/win32/user/user_types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // TRUE when WM_ERASEBKGND was not answered with non-zero
    RECT rcPaint; // the area to paint, client coordinates
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Sends WM_ERASEBKGND when the invalidation asked for erasing, validates the window and
// returns a DC clipped to the invalid area (empty when nothing was invalid); null for a
// window that does not exist.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Adds to the window's invalid area (null rectangle: all of it).
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// The bounding rectangle of the invalid area; FALSE when there is none.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND hWnd);

#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u
// Regions are not supported yet: hrgnUpdate must be null.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// A DC over the window's client area (GetWindowDC: the whole window, frame included), to be
// given back with ReleaseDC. Null window: a DC over the screen, which shows nothing.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);

// The dotted focus frame: every other pixel of the rectangle's edge inverted, so that drawing
// the same rectangle again takes it away. Nothing for an empty rectangle.
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
