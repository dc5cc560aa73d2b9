// platform/win32/user/internal/remote.h
//
// Windows of other processes (remote.cpp), private to the layer: this process's slot and
// socket, the window lists other processes answer with, and the sends and posts that travel
// to them.
#pragma once

#include "platform/win32/user/user.h"

#include <string>
#include <vector>

namespace glimmora::user {

// This process's slot (the high word of its window handles), allocated in the runtime
// folder on first use; 0 when the runtime folder cannot be used.
DWORD ProcessSlot();
// Makes sure other processes can reach this one's windows (the socket is listening).
void EnsureReachable();
// True when the handle names a window of another process (by its slot).
bool IsRemoteHandle(HWND hwnd);

struct RemoteWindow {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    DWORD threadId = 0;
    DWORD processId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    RECT rect {};
    std::string className;
    std::string title;
};

// Every window of every other process of the user (top-level and children; not
// message-only ones).
std::vector<RemoteWindow> ListRemoteWindows();
// One window of another process; false when it is not there or the handle is not one of
// another process.
bool QueryRemoteWindow(HWND hwnd, RemoteWindow* info);
// Sends (waiting, serving sends meanwhile), posts or notifies to a window of another
// process, or with HWND_BROADCAST to the top-level windows of every other process.
// False when the window (or its process) is not there.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result,
    bool* timedOut);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify);

// The snapshot other processes get of this process's windows (the state lock taken inside).
std::vector<RemoteWindow> LocalWindowsSnapshot(bool topLevelOnly);

// The fork handlers of the other-process half: its lock is taken after the state lock and
// given up before it.
void LockEndpointForFork();
void UnlockEndpointAfterFork();

} // namespace glimmora::user
