// imagefile/point_balance.h
//
// White, black and gray point balance of 24- and 32-bit bitmaps: every pixel is remapped so
// that a reference colour becomes white, black or a chosen gray, optionally after removing the
// reference colour's cast. Exact integer arithmetic; progress through the calling thread's
// registration.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

// 1 done, -1 cancelled through progress, -2 refused (no bitmap, depth not 24 or 32), or the
// kit's negative code when a row could not be read or written (rows before it stay changed).
int BalanceWhitePoint(KitBitmap* bitmap, COLORREF color, BOOL neutralise);
int BalanceBlackPoint(KitBitmap* bitmap, COLORREF color, BOOL neutralise);
int BalanceGrayPoint(KitBitmap* bitmap, COLORREF color, BOOL tone, int target);
