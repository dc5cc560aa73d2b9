// platform/win32/kernel/console.h
//
// Console control events: SetConsoleCtrlHandler over the interrupt (Ctrl+C, SIGINT, given as
// CTRL_C_EVENT) and terminate (SIGTERM, given as CTRL_SHUTDOWN_EVENT) signals. While a handler
// is installed both signals are caught, and a watcher thread of the layer calls the handlers,
// the last installed first, until one returns TRUE. When none does, the signal's own default
// action ends the process, as the default handler ends it on Windows. Removing the last
// handler restores the actions the signals had before and, unless a handler removes it, waits
// for the watcher, so no handler runs afterwards.
#pragma once

#include "platform/win32/kernel/win_base.h"

#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6

using PHANDLER_ROUTINE = BOOL (*)(DWORD dwCtrlType);

// Adds HandlerRoutine (Add TRUE) or removes it (Add FALSE). FALSE with
// ERROR_INVALID_PARAMETER for a null handler or the removal of one not installed.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
