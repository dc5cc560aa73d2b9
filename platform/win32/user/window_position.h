// platform/win32/user/window_position.h
//
// Where windows are and how they show: show states, rectangles, moving and sizing, Z order,
// placement records and coordinate mapping. Top-level windows are placed in screen
// coordinates, children in their parent's client coordinates. A top-level window's client
// area lies inside the frame the layer draws (nonclient.cpp); a child's is its whole window.
#pragma once

#include "platform/win32/user/user_types.h"

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos insert-after values.
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000u
#define SWP_ASYNCWINDOWPOS 0x4000u

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

// 44 bytes, as records keep it.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
using LPWINDOWPLACEMENT = WINDOWPLACEMENT*;
using PWINDOWPLACEMENT = WINDOWPLACEMENT*;
static_assert(sizeof(WINDOWPLACEMENT) == 44);

#define WPF_SETMINPOSITION 0x0001u
#define WPF_RESTORETOMAXIMIZED 0x0002u
#define WPF_ASYNCWINDOWPLACEMENT 0x0004u

// Shows, hides, minimises, maximises or restores; returns TRUE when the window was visible
// before. Sends WM_SHOWWINDOW when visibility changes and WM_SIZE when the size changes.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL ShowWindowAsync(HWND hWnd, int nCmdShow);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);

// The window's rectangle in screen coordinates; the client rectangle from (0,0).
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);

// Moving and sizing send WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, then WM_MOVE and WM_SIZE
// for what changed, and invalidate the window when bRepaint / without SWP_NOREDRAW.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);

// Placement: show state and the restored ("normal") rectangle, also while minimised or
// maximised.
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);

// Coordinate mapping between screen and a window's client area.
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
// The child of hWndParent at a point in its client coordinates (hWndParent itself when none).
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
// The same, leaving out the children the flags name (a transparent one answers WM_NCHITTEST
// with HTTRANSPARENT: a group box, a static without SS_NOTIFY); the topmost of the others.
#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
HWND WindowFromPoint(POINT Point);

// Flashing a window's caption and task-bar button; nothing to show here, so it only answers.
struct FLASHWINFO {
    UINT cbSize;
    HWND hwnd;
    DWORD dwFlags;
    UINT uCount;
    DWORD dwTimeout;
};
using PFLASHWINFO = FLASHWINFO*;
#define FLASHW_STOP 0u
#define FLASHW_CAPTION 0x00000001u
#define FLASHW_TRAY 0x00000002u
#define FLASHW_ALL (FLASHW_CAPTION | FLASHW_TRAY)
#define FLASHW_TIMER 0x00000004u
#define FLASHW_TIMERNOFG 0x0000000Cu
BOOL FlashWindowEx(PFLASHWINFO pfwi);
