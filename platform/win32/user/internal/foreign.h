// platform/win32/user/internal/foreign.h
//
// Other programs' top-level windows on the display (foreign_windows.cpp), private to the
// layer: each gets a window handle of its own the first time a listing meets it, so that
// EnumWindows, IsWindow, GetWindowText, GetWindowRect, MoveWindow, SetForegroundWindow and
// WM_GETICON reach it as they reach the program's own windows. The display answers for it
// (where the window manager keeps it); the headless display has none.
#pragma once

#include "platform/display/display.h"
#include "platform/win32/user/user.h"

#include <vector>

namespace glimmora::user {

// True when the handle stands for another program's window (whether or not it is still there).
bool IsForeignHandle(HWND hwnd);
// The other programs' windows, the topmost first.
std::vector<HWND> ListForeignWindows();
// One of them as it is now; false when it is gone or the handle is none of them.
bool QueryForeignWindow(HWND hwnd, display::ForeignWindow* out);
// Places it at the rectangle (screen coordinates, its frame included); false when it is gone.
bool PlaceForeignWindow(HWND hwnd, int x, int y, int width, int height);
bool ActivateForeignWindow(HWND hwnd);
// What a sent message gets from it: WM_GETICON (its small icon, made once and kept while the
// handle lives), WM_GETTEXT and WM_GETTEXTLENGTH; 0 for every other message.
LRESULT ForeignWindowAnswer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace glimmora::user
