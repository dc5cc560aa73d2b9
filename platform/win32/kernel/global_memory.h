// platform/win32/kernel/global_memory.h
//
// Global memory blocks: the clipboard, drag data and memory streams hand data around in them.
// A fixed block's handle is its address, as on Windows. A movable block's handle is a small
// number (2, 6, 10, ... : never a multiple of four, so never a kernel handle nor an address);
// GlobalLock pins the block and returns its address, and the block may move only while it
// is unlocked. One table with one lock holds every block of the process.
#pragma once

#include "platform/win32/kernel/win_base.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FFu

// Allocates dwBytes (new bytes are always zero here, GMEM_ZEROINIT or not). Blocks above
// 2 GiB are refused with ERROR_NOT_ENOUGH_MEMORY. Returns NULL on failure.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);

// Resizes a block. A locked movable block, or a fixed block, moves only when uFlags holds
// GMEM_MOVEABLE; otherwise a growth that does not fit fails. Returns the (possibly new)
// handle, or NULL with the old block untouched. GMEM_MODIFY changes nothing but is accepted.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);

// Returns NULL on success and hMem on failure (unknown handle), as Windows does.
HGLOBAL GlobalFree(HGLOBAL hMem);

// Lock count up, and the block's address (NULL for an unknown handle).
LPVOID GlobalLock(HGLOBAL hMem);
// Lock count down. TRUE while still locked; FALSE with NO_ERROR when it reaches zero, or with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);

// The block's size in bytes, 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// The lock count in the low byte (GMEM_LOCKCOUNT); GMEM_INVALID_HANDLE for an unknown handle.
UINT GlobalFlags(HGLOBAL hMem);
// The handle of the block whose address pMem is, or NULL.
HGLOBAL GlobalHandle(LPCVOID pMem);
