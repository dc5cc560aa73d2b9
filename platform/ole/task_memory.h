// platform/ole/task_memory.h
//
// The task allocator: memory that one side of an interface allocates and the other frees
// (strings returned by StringFromCLSID, STATSTG names, ...). Blocks above 2 GiB are refused.
#pragma once

#include "platform/win32/kernel/kernel.h"

LPVOID CoTaskMemAlloc(SIZE_T cb); // a zero-byte request still gives a block
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb); // pv NULL: allocate; cb 0: free, NULL
void CoTaskMemFree(LPVOID pv); // NULL is fine
