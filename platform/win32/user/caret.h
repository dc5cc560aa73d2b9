// platform/win32/user/caret.h
//
// The caret: one per thread, owned by a window of it, drawn over the window's painting
// when it is shown (a steady bar: there is no blinking to see in a saved surface).
#pragma once

#include "platform/win32/user/user_types.h"

// hBitmap null: a solid caret of nWidth x nHeight (0: one border's width, the font's
// height is the owner's to give). Replaces the thread's caret; the new one starts hidden.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
// Counted: each HideCaret needs one ShowCaret. hWnd null: the thread's caret.
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
// Client coordinates of the caret's owner.
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);

namespace glimmora::user {

// Draws the caret onto a DC of its owner when it is visible (EndPaint calls it).
void DrawCaretOnPaint(HWND hwnd, HDC hdc);

} // namespace glimmora::user
