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

// Marks the program's own cursors (their handle numbers) among what the display was told.
constexpr unsigned kOwnCursor = 0x80000000u;

// Tells the display the cursor to show: the system cursor of the handle, the picture of one
// of the program's own, none while hidden; the arrow for a handle that is neither.
void ShowOnDisplay(HCURSOR cursor, int count)
{
    unsigned id = 0;
    if (count >= 0 && cursor) {
        auto n = reinterpret_cast<ULONG_PTR>(cursor);
        if (IsSystemNumber(reinterpret_cast<LPCSTR>(cursor), 32512, 32651))
            id = static_cast<unsigned>(n);
        else if (glimmora::user::IsLayerIcon(reinterpret_cast<HICON>(cursor)))
            id = kOwnCursor | static_cast<unsigned>(n);
        else
            id = kArrow;
    }
    if (g_shownCursor.exchange(id) == id)
        return;
    if (id & kOwnCursor) {
        glimmora::display::IconImage picture;
        int hotX = 0, hotY = 0;
        std::vector<DWORD> argb;
        if (glimmora::user::GetCursorPicture(
                cursor, &picture.width, &picture.height, &hotX, &hotY, &argb)) {
            picture.argb.assign(argb.begin(), argb.end());
            glimmora::display::CurrentDisplay().CustomCursorChanged(
                id & ~kOwnCursor, picture, hotX, hotY);
            return;
        }
        // Freed since: the arrow stands in.
        g_shownCursor = kArrow;
        id = kArrow;
    }
    glimmora::display::CurrentDisplay().CursorChanged(id);
}

} // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    // Without a module: a system cursor's number, else the program's own resource.
    if (hInstance || !IsSystemNumber(lpCursorName, 32512, 32651)) {
        HCURSOR own = glimmora::user::LoadCursorResource(hInstance, lpCursorName, 0, 0, true);
        if (!own)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return own;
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
    // Shared cursors (LoadCursor's) live as long as the process, as the system's do.
    if (!hCursor || glimmora::user::IsSharedCursor(hCursor))
        return hCursor ? TRUE : FALSE;
    glimmora::user::DestroyLayerIcon(reinterpret_cast<HICON>(hCursor));
    return TRUE;
}
