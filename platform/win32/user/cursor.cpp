// platform/win32/user/cursor.cpp
//
// System cursors and icons as fixed handles (their resource numbers), the thread's cursor
// and the cursor position the headless display keeps.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

namespace {

std::mutex g_cursorMutex; // guards g_cursorPos
POINT g_cursorPos { 0, 0 };

bool IsSystemNumber(LPCSTR name, ULONG_PTR lo, ULONG_PTR hi)
{
    ULONG_PTR n = reinterpret_cast<ULONG_PTR>(name);
    return IS_INTRESOURCE(name) && n >= lo && n <= hi;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (hInstance || !IsSystemNumber(lpCursorName, 32512, 32651)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(const_cast<char*>(lpCursorName));
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName)
{
    if (hInstance || !IsSystemNumber(lpIconName, 32512, 32517)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(const_cast<char*>(lpIconName));
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    auto q = glimmora::user::CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    return std::exchange(q->cursor, hCursor);
}

HCURSOR GetCursor()
{
    auto q = glimmora::user::CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    return q->cursor;
}

int ShowCursor(BOOL bShow)
{
    auto q = glimmora::user::CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    q->cursorCount += bShow ? 1 : -1;
    return q->cursorCount;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    *lpPoint = g_cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int X, int Y)
{
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    g_cursorPos = POINT { X, Y };
    return TRUE;
}

BOOL DestroyIcon(HICON hIcon)
{
    return hIcon ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    return hCursor ? TRUE : FALSE;
}
