// core/default_actions.h
//
// What a double click does (the default action of a thumbnail list, a shown image and the
// image window's own view), the choice list of actions with the user's shell commands, and
// the remembered entries of combo boxes (one string value per combo box, entries joined by
// line feeds, the most recent first, at most 20).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// Contexts.
inline constexpr DWORD kActionContextList = 1;
inline constexpr DWORD kActionContextImage = 2;
inline constexpr DWORD kActionContextImageFrame = 4;

// Actions; 7, 8 and 100 + n are the shell commands of the same numbers.
inline constexpr DWORD kActionOpen = 0;
inline constexpr DWORD kActionEdit = 1;
inline constexpr DWORD kActionForm = 2;
inline constexpr DWORD kActionFullScreen = 3;
inline constexpr DWORD kActionEffects = 4;
inline constexpr DWORD kActionProperties = 5;
inline constexpr DWORD kActionClose = 6;
inline constexpr DWORD kActionShellOpen = 7;
inline constexpr DWORD kActionShellExplore = 8;
inline constexpr DWORD kActionUserCommand = 100;

inline constexpr int kComboHistoryEntries = 20;

DWORD GetDefaultAction(DWORD context);
void SetDefaultAction(DWORD context, DWORD action);
// The actions offered in the context, then "Shell: " and each user command; the current
// action is selected (or the first entry).
void FillDefaultActionCombo(DWORD context, HWND combo);

BOOL LoadComboHistory(HWND combo, LPCTSTR section, LPCTSTR valueName, BOOL reset);
BOOL SaveComboHistory(HWND combo, LPCTSTR section, LPCTSTR valueName);
