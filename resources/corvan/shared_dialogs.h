// resources/corvan/shared_dialogs.h
//
// The templates of the small dialogs every window reaches: "Check for update" (465) and
// "Customize shell commands" (585).
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_CHECK_UPDATE = 465,
    IDD_SHELL_COMMANDS = 585,
};

enum : WORD {
    IDC_UPDATE_TEXT = 1583,
    IDC_UPDATE_CHECK = 1584,
    // the shell commands
    IDC_SHELL_BROWSE = 2133,
    IDC_SHELL_LIST = 2134,
    IDC_SHELL_ADD = 2135,
    IDC_SHELL_REMOVE = 2136,
    IDC_SHELL_UP = 2137,
    IDC_SHELL_DOWN = 2138,
    IDC_SHELL_NAME = 2139,
    IDC_SHELL_COMMAND_LINE = 2140,
};

// The template of id, or null.
const DLGTEMPLATE* FindSharedDialog(UINT id);
