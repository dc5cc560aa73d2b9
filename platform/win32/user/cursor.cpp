// platform/win32/user/cursor.cpp
//
// System cursors and icons as fixed handles (their resource numbers), the thread's cursor
// and the cursor position the headless display keeps. The cursor a thread sets (or hides) is
// what the display shows over the program's windows.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>

namespace {

std::mutex g_cursorMutex; // guards g_cursorPos
POINT g_cursorPos { 0, 0 };

bool IsSystemNumber(LPCSTR name, ULONG_PTR lo, ULONG_PTR hi)
{
    ULONG_PTR n = reinterpret_cast<ULONG_PTR>(name);
    return IS_INTRESOURCE(name) && n >= lo && n <= hi;
}

constexpr unsigned kArrow = 32512;
// What the display was last told (the mouse moving sets the cursor again and again).
std::atomic<unsigned> g_shownCursor { ~0u };

// Tells the display the cursor to show: the system cursor of the handle, none while hidden.
void ShowOnDisplay(HCURSOR cursor, int count)
{
    unsigned id = 0;
    if (count >= 0 && cursor) {
        auto n = reinterpret_cast<ULONG_PTR>(cursor);
        id = IsSystemNumber(reinterpret_cast<LPCSTR>(cursor), 32512, 32651)
            ? static_cast<unsigned>(n)
            : kArrow;
    }
    if (g_shownCursor.exchange(id) != id)
        glimmora::display::CurrentDisplay().CursorChanged(id);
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
    // Without a module: a system icon's number, else the program's own resource.
    if (hInstance || !IsSystemNumber(lpIconName, 32512, 32517))
        return glimmora::user::LoadIconResource(hInstance, lpIconName, 0, 0);
    return reinterpret_cast<HICON>(const_cast<char*>(lpIconName));
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    auto q = glimmora::user::CurrentQueue();
    HCURSOR old = nullptr;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        old = std::exchange(q->cursor, hCursor);
        count = q->cursorCount;
    }
    ShowOnDisplay(hCursor, count);
    return old;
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
    HCURSOR cursor = nullptr;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        q->cursorCount += bShow ? 1 : -1;
        count = q->cursorCount;
        cursor = q->cursor;
    }
    // A thread that never set one shows the arrow.
    ShowOnDisplay(
        cursor ? cursor : reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(kArrow)), count);
    return count;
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
    // The system's icons are fixed handles: nothing to free.
    return glimmora::user::DestroyLayerIcon(hIcon)
            || IsSystemNumber(reinterpret_cast<LPCSTR>(hIcon), 32512, 32517)
        ? TRUE
        : FALSE;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    return hCursor ? TRUE : FALSE;
}
