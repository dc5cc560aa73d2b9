// platform/win32/gdi/draw_text.h
//
// Formatted text in a rectangle: alignment, line and word breaks, tab expansion, ellipses
// and '&' mnemonic prefixes. Controls and dialogs draw every label through DrawText.
#pragma once

#include "platform/win32/gdi/drawing.h"

#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_TABSTOP 0x00000080u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_INTERNAL 0x00001000u
#define DT_EDITCONTROL 0x00002000u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_RTLREADING 0x00020000u
#define DT_WORD_ELLIPSIS 0x00040000u
#define DT_HIDEPREFIX 0x00100000u

// Draws UTF-8 text (cchText < 0: up to its nul) in *lprc with the selected font, text colour
// and background mode, and returns the height of the text (with DT_VCENTER or DT_BOTTOM:
// from lprc->top to the text's bottom); 0 on failure. Without DT_NOPREFIX, '&' underlines
// the character after it and "&&" stands for one '&'. DT_VCENTER and DT_BOTTOM apply to
// DT_SINGLELINE text only, as on the platform. DT_CALCRECT draws nothing and sets
// lprc->right and lprc->bottom to the text's extent (DT_WORDBREAK wraps at the given width).
// Tab stops of DT_EXPANDTABS are eight average character widths apart. DT_MODIFYSTRING is
// not supported: the text is never written back.
int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawTextA DrawText
