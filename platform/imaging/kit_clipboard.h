// platform/imaging/kit_clipboard.h
//
// The kit's clipboard role: whether the clipboard holds a picture, pasting it into a bitmap
// and copying a bitmap there. Pictures travel as packed DIBs (CF_DIB); the window layer shares
// them with other programs (as PNG on X11) and takes theirs in. A target of its own, like the
// scanners, so that the kit's pictures and files stay free of windows.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/user/user.h"

// TRUE when the clipboard holds a picture the kit can paste.
BOOL KitClipboardReady();
// Pastes the clipboard's picture into bitmap (freed first), the clipboard opened for owner:
// KIT_SUCCESS; KIT_ERROR_IMAGE_EMPTY when it holds none; KIT_ERROR_INV_PARAMETER without a
// bitmap or when another window has the clipboard open; a damaged picture gives the DIB
// reader's error and leaves bitmap empty.
int KitPasteFromClipboard(HWND owner, KitBitmap* bitmap);
// Empties the clipboard and puts bitmap there as a DIB: KIT_SUCCESS, KIT_ERROR_INV_BITMAP,
// KIT_ERROR_NO_MEMORY, or KIT_ERROR_INV_PARAMETER when the clipboard cannot be opened.
int KitCopyToClipboard(HWND owner, const KitBitmap* bitmap);
