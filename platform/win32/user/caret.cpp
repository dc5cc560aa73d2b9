// platform/win32/user/caret.cpp
//
// The caret of each thread. Its state is the thread's own (thread_local), so it needs no
// lock; showing, hiding and moving it invalidate the owner's caret rectangle, and the
// owner's next EndPaint draws it (DrawCaretOnPaint).
#include "platform/win32/user/caret.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

namespace {

// Keeps one caret record for each thread and turns changes to it into invalidated rectangles, then
// into a filled bar at paint time. A null owner means the thread has no caret, and calls that act
// on one then return FALSE. The hide count gates both invalidating and drawing, so a caret must be
// created and then shown before it appears.
struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT pos {};
    int hideCount = 1; // shown while 0; a new caret starts hidden
};

thread_local Caret t_caret;
// Shared by all threads, unlike the caret; drawing does not use it.
UINT g_blinkTime = 530;

RECT CaretRect(const Caret& c)
{
    return RECT { c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height };
}

void InvalidateCaret(const Caret& c)
{
    // Does nothing for a hidden caret, so callers must time it to when the caret is visible.
    if (c.owner && c.hideCount == 0) {
        RECT r = CaretRect(c);
        InvalidateRect(c.owner, &r, FALSE);
    }
}

} // namespace

BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight)
{
    // Checked before the old caret goes, so a failed call leaves that one in place.
    if (!IsWindow(hWnd) || GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DestroyCaret();
    BITMAP bm {};
    // Only the bitmap's size is used.
    if (hBitmap && GetObject(hBitmap, sizeof bm, &bm)) {
        nWidth = bm.bmWidth;
        nHeight = bm.bmHeight;
    }
    t_caret = Caret { hWnd, nWidth > 0 ? nWidth : 1, nHeight > 0 ? nHeight : 1, {}, 1 };
    return TRUE;
}

BOOL DestroyCaret()
{
    if (!t_caret.owner)
        return FALSE;
    InvalidateCaret(t_caret);
    t_caret = Caret {};
    return TRUE;
}

BOOL ShowCaret(HWND hWnd)
{
    // Refusing at 0 keeps the count from going negative.
    if (!t_caret.owner || (hWnd && hWnd != t_caret.owner) || t_caret.hideCount == 0)
        return FALSE;
    // After two HideCaret calls on a shown caret, only the second ShowCaret repaints.
    if (--t_caret.hideCount == 0)
        InvalidateCaret(t_caret);
    return TRUE;
}

BOOL HideCaret(HWND hWnd)
{
    if (!t_caret.owner || (hWnd && hWnd != t_caret.owner))
        return FALSE;
    // Must precede the increment, after which the caret counts as hidden and would not be wiped.
    InvalidateCaret(t_caret);
    ++t_caret.hideCount;
    return TRUE;
}

BOOL SetCaretPos(int X, int Y)
{
    if (!t_caret.owner)
        return FALSE;
    if (t_caret.pos.x == X && t_caret.pos.y == Y)
        return TRUE;
    // Once for the old place, to wipe it, and once for the new.
    InvalidateCaret(t_caret);
    t_caret.pos = POINT { X, Y };
    InvalidateCaret(t_caret);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint)
{
    if (!lpPoint || !t_caret.owner)
        return FALSE;
    *lpPoint = t_caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    return g_blinkTime;
}

BOOL SetCaretBlinkTime(UINT uMSeconds)
{
    g_blinkTime = uMSeconds;
    return TRUE;
}

namespace glimmora::user {

void DrawCaretOnPaint(HWND hwnd, HDC hdc)
{
    // Without the null test, a null hwnd would match the null owner of a thread with no caret.
    if (!hwnd || t_caret.owner != hwnd || t_caret.hideCount != 0)
        return;
    RECT r = CaretRect(t_caret);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
}

} // namespace glimmora::user
