// platform/win32/kernel/wait.h
//
// Waiting on kernel objects of any kind: events, mutexes, threads, processes, change
// notifications and whatever else derives from KernelObject with IsWaitable().
#pragma once

#include "platform/win32/kernel/handle_table.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
// WAIT_TIMEOUT (258) is in win_base.h with the error codes.

// Waits until the object is signalled or dwMilliseconds pass (0: test only; INFINITE: no
// limit). Returns WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with last error
// ERROR_INVALID_HANDLE.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Waits on 1..MAXIMUM_WAIT_OBJECTS handles: bWaitAll FALSE returns as soon as one is
// signalled (the lowest index wins, WAIT_OBJECT_0 + i or WAIT_ABANDONED_0 + i); TRUE waits
// until all are signalled at the same moment and takes them together. WAIT_FAILED with
// ERROR_INVALID_PARAMETER for a bad count, a null array or the same object twice in a
// wait-all; with ERROR_INVALID_HANDLE for a bad or non-waitable handle.
DWORD WaitForMultipleObjects(
    DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
