// bench/explorer/bench_explorer_windows.h
//
// What the explorer's click benches do on the bench's own thread: serve its messages for a
// while or until something holds, and find the explorer's window and the panes inside it.
#pragma once

#include "platform/win32/user/user.h"

#include <chrono>
#include <string>
#include <thread>

namespace bench_explorer {

using Clock = std::chrono::steady_clock;

// Serves the bench thread's messages (the master window's) for slice.
inline void Pump(std::chrono::milliseconds slice)
{
    const auto until = Clock::now() + slice;
    do {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (Clock::now() < until);
}

// Serves the messages until pred holds; false when limit passed first.
template <class Pred> bool PumpUntil(Pred pred, std::chrono::seconds limit)
{
    const auto until = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > until)
            return false;
        Pump(std::chrono::milliseconds(1));
    }
    return true;
}

// The explorer's visible top-level window, or null.
inline HWND FindExplorer()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            char title[512] = {};
            GetWindowText(hwnd, title, sizeof title);
            if (IsWindowVisible(hwnd) && std::string(title).find("Glimmora Explorer") == 0) {
                *reinterpret_cast<HWND*>(out) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The first child of parent of the window class (only a visible one when visibleOnly).
inline HWND FindChildOfClass(HWND parent, const char* className, bool visibleOnly)
{
    struct Search {
        const char* name;
        bool visibleOnly;
        HWND found = nullptr;
    } search { className, visibleOnly };
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            char name[128] = {};
            GetClassName(hwnd, name, sizeof name);
            if (std::string(name) == s->name && (!s->visibleOnly || IsWindowVisible(hwnd))) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace bench_explorer
