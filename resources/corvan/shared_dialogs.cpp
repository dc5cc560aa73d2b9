// resources/corvan/shared_dialogs.cpp
//
// "Check for update" (465) and "Customize shell commands" (585).
#include "resources/corvan/shared_dialogs.h"

#include <iterator>

namespace {

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

const DLGITEMTEMPLATE kCheckUpdateItems[] = {
    { "Static", "", IDC_UPDATE_TEXT, kLabel, 0, 7, 7, 196, 36 },
    { "Button", "&Check", IDC_UPDATE_CHECK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 93, 50,
        52, 14 },
    { "Button", "Close", IDCANCEL, kButton, 0, 151, 50, 52, 14 },
};
const DLGTEMPLATE kCheckUpdate = { kDialog, 0, "Check for update", 8, "MS Sans Serif", 0, 0, 210,
    71, kCheckUpdateItems, static_cast<WORD>(std::size(kCheckUpdateItems)) };

const DLGITEMTEMPLATE kShellCommandsItems[] = {
    { "ListBox", "", IDC_SHELL_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7,
        7, 150, 86 },
    { "Button", "&Add", IDC_SHELL_ADD, kButton, 0, 163, 7, 54, 14 },
    { "Button", "&Remove", IDC_SHELL_REMOVE, kButton, 0, 163, 25, 54, 14 },
    { "Button", "&Up", IDC_SHELL_UP, kButton, 0, 163, 43, 54, 14 },
    { "Button", "&Down", IDC_SHELL_DOWN, kButton, 0, 163, 61, 54, 14 },
    { "Static", "&Name:", 0xFFFF, kLabel, 0, 7, 101, 50, 8 },
    { "Edit", "", IDC_SHELL_NAME, kEdit, 0, 60, 99, 157, 12 },
    { "Static", "Command &line:", 0xFFFF, kLabel, 0, 7, 118, 50, 8 },
    { "Edit", "", IDC_SHELL_COMMAND_LINE, kEdit, 0, 60, 116, 99, 12 },
    { "Button", "&Browse...", IDC_SHELL_BROWSE, kButton, 0, 163, 115, 54, 14 },
    { "Static", "You can use the %1 symbol as a placeholder for the filename", 0xFFFF, kLabel, 0, 7,
        134, 210, 8 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 107, 150, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 165, 150, 52, 14 },
};
const DLGTEMPLATE kShellCommands = { kDialog, 0, "Customize shell commands", 8, "MS Sans Serif", 0,
    0, 224, 171, kShellCommandsItems, static_cast<WORD>(std::size(kShellCommandsItems)) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
const Row kDialogs[] = {
    { IDD_CHECK_UPDATE, &kCheckUpdate },
    { IDD_SHELL_COMMANDS, &kShellCommands },
};

} // namespace

const DLGTEMPLATE* FindSharedDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    return nullptr;
}
