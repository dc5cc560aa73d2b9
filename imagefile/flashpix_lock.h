// imagefile/flashpix_lock.h
//
// The FlashPix lock: every kit call on a FlashPix code (80..83) runs under one process-wide
// lock, taken again by the same thread without harm; other codes pass through untouched.
#pragma once

#include "platform/win32/kernel/kernel.h"

BOOL IsFlashPixCode(DWORD code); // 80..83
int EnterFlashPixLock(DWORD code); // 1 when it acted
int LeaveFlashPixLock(DWORD code);
BOOL IsFpxFile(LPCTSTR path);
