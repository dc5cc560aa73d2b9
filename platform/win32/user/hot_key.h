// platform/win32/user/hot_key.h
//
// Hot keys: a key combination registered once among all processes of the user. When the
// display reports the combination (or a test injects it through automation), WM_HOTKEY is
// posted to the registering window (or, without one, to the registering thread) with wParam
// the id and lParam MAKELPARAM(modifiers, virtual key).
#pragma once

#include "platform/win32/user/user_types.h"
#include "platform/win32/user/virtual_keys.h"

#define MOD_ALT 0x0001u
#define MOD_CONTROL 0x0002u
#define MOD_SHIFT 0x0004u
#define MOD_WIN 0x0008u
#define MOD_NOREPEAT 0x4000u

// FALSE with ERROR_HOTKEY_ALREADY_REGISTERED when any process holds the combination, or when
// this window already has a hot key with this id.
BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
// FALSE with ERROR_HOTKEY_NOT_REGISTERED when the window has no hot key with this id.
BOOL UnregisterHotKey(HWND hWnd, int id);
