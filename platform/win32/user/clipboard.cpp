// platform/win32/user/clipboard.cpp
//
// The clipboard of this process: a list of (format, global memory block) kept in offering
// order, the window (or thread) that has it open and the owner that last emptied it.
//
// Lock: ClipboardState::mutex guards everything here. It is a leaf: nothing else is taken
// and no window procedure runs while it is held (GlobalFree takes only the kernel's own
// table lock, below everything of this layer).
#include "platform/win32/user/clipboard.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct ClipboardState {
    std::mutex mutex;
    DWORD openThread = 0; // 0: closed
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HANDLE>> blocks; // offering order
};

ClipboardState& Clipboard()
{
    static auto* state = new ClipboardState; // lives until exit: blocks may be asked for late
    return *state;
}

// Blocks still held when the process ends go back to the kernel's table first. Registered
// once a block has been given, so after that table exists and before it is torn down.
void FreeBlocksAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            auto& c = Clipboard();
            std::vector<std::pair<UINT, HANDLE>> dropped;
            {
                std::lock_guard lock(c.mutex);
                dropped.swap(c.blocks);
            }
            for (auto& [format, block] : dropped)
                GlobalFree(block);
        });
    });
}

bool OpenedByCaller(const ClipboardState& c)
{
    return c.openThread != 0 && c.openThread == GetCurrentThreadId();
}

} // namespace

BOOL OpenClipboard(HWND hWndNewOwner)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (c.openThread != 0 && c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = GetCurrentThreadId();
    c.openWindow = hWndNewOwner;
    return TRUE;
}

BOOL CloseClipboard()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (!OpenedByCaller(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    c.openThread = 0;
    c.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::vector<std::pair<UINT, HANDLE>> dropped;
    {
        auto& c = Clipboard();
        std::lock_guard lock(c.mutex);
        if (!OpenedByCaller(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        dropped.swap(c.blocks);
        c.owner = c.openWindow;
    }
    for (auto& [format, block] : dropped)
        GlobalFree(block);
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    if (uFormat == 0 || !hMem || GlobalSize(hMem) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FreeBlocksAtExit();
    HANDLE replaced = nullptr;
    {
        auto& c = Clipboard();
        std::lock_guard lock(c.mutex);
        if (!OpenedByCaller(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        bool found = false;
        for (auto& [format, block] : c.blocks) {
            if (format == uFormat) {
                replaced = std::exchange(block, hMem);
                found = true;
            }
        }
        if (!found)
            c.blocks.emplace_back(uFormat, hMem);
    }
    if (replaced && replaced != hMem)
        GlobalFree(replaced);
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (!OpenedByCaller(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    for (auto& [format, block] : c.blocks) {
        if (format == uFormat)
            return block;
    }
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    for (auto& entry : c.blocks) {
        if (entry.first == format)
            return TRUE;
    }
    return FALSE;
}

int CountClipboardFormats()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(c.blocks.size());
}

UINT EnumClipboardFormats(UINT format)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (!OpenedByCaller(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    bool next = format == 0;
    for (auto& entry : c.blocks) {
        if (next)
            return entry.first;
        next = entry.first == format;
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
}

UINT RegisterClipboardFormat(LPCSTR lpszFormat)
{
    return RegisterWindowMessage(lpszFormat);
}

HWND GetClipboardOwner()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return c.owner;
}

HWND GetOpenClipboardWindow()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return c.openThread ? c.openWindow : nullptr;
}
