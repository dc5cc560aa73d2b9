// resources/corvan/dialog_table.cpp
//
// Dialog templates of libCorvan as tables. Sizes are dialog units; every dialog uses the
// library's 8-point sans font so controls line up on the same grid.
#include "resources/corvan/dialog_table.h"

#include <iterator>

namespace {

constexpr DWORD kPopupDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kPushButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The drop-down list of colour pairs; the code shrinks it to its buttons' bottom.
const DLGITEMTEMPLATE kColorPairListItems[] = {
    { "ListBox", "", IDC_COLOR_PAIR_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY
            | LBS_NOINTEGRALHEIGHT,
        0, 4, 4, 152, 80 },
    { "Button", "Add new", IDC_COLOR_PAIR_ADD, kPushButton, 0, 4, 88, 36, 14 },
    { "Button", "Delete", IDC_COLOR_PAIR_DELETE, kPushButton, 0, 43, 88, 36, 14 },
    { "Button", "Ok", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 82, 88, 36, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 121, 88, 35, 14 },
};

const DLGITEMTEMPLATE kNewColorPairItems[] = {
    { "Static", "&First color in pair:", 0xFFFF, WS_VISIBLE, 0, 7, 10, 80, 8 },
    { "Button", "", IDC_FIRST_COLOR, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 90, 7, 83, 14 },
    { "Static", "&Second color in pair:", 0xFFFF, WS_VISIBLE, 0, 7, 28, 80, 8 },
    { "Button", "", IDC_SECOND_COLOR, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 90, 25, 83, 14 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 68, 46, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 123, 46, 50, 14 },
};

const DLGTEMPLATE kColorPairList = { WS_POPUP | WS_BORDER | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 160,
    106, kColorPairListItems, static_cast<WORD>(std::size(kColorPairListItems)) };
const DLGTEMPLATE kNewColorPair = { kPopupDialog, 0, "New color pair", 8, "Sans", 0, 0, 180, 67,
    kNewColorPairItems, static_cast<WORD>(std::size(kNewColorPairItems)) };

const glimmora::user::DialogResource kDialogs[] = {
    { IDD_COLOR_PAIR_LIST, &kColorPairList },
    { IDD_NEW_COLOR_PAIR, &kNewColorPair },
};

} // namespace

const DLGTEMPLATE* FindCorvanDialog(UINT id)
{
    for (const auto& row : kDialogs) {
        if (row.id == id)
            return row.dialog;
    }
    return nullptr;
}

BOOL RegisterCorvanDialogs(HINSTANCE module)
{
    return glimmora::user::RegisterDialogResources(module, kDialogs, std::size(kDialogs));
}
