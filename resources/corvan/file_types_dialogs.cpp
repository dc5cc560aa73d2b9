// resources/corvan/file_types_dialogs.cpp
//
// The file types list (613) and the add or edit dialog of one extension (615).
#include "resources/corvan/file_types_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Describes two modal dialogs, the list of extensions and the editor for one of them, as constant
// tables. Each template points at its item array and takes the count from std::size, so items can
// be added without touching a number. FindFileTypesDialog maps an id to the address of one of
// these static templates, which callers may keep but not free.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// BS_AUTOCHECKBOX flips the mark on a click by itself, so the dialog's code needs only to set the
// first state and read the last.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = WS_VISIBLE;

// LVS_SORTASCENDING places rows by their text as they are inserted, so a row's index need not
// match the order of insertion. LVS_SINGLESEL leaves at most one row for Edit and Remove to act
// on.
const DLGITEMTEMPLATE kFileTypesItems[] = {
    { "SysListView32", "", IDC_FILE_TYPES_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING
            | LVS_SHOWSELALWAYS,
        0, 7, 7, 232, 150 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 246, 7, 54, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 246, 24, 54, 14 },
    { "Button", "&Add...", IDC_FILE_TYPES_ADD, kButton, 0, 246, 50, 54, 14 },
    { "Button", "&Edit...", IDC_FILE_TYPES_EDIT, kButton, 0, 246, 67, 54, 14 },
    { "Button", "&Remove", IDC_FILE_TYPES_REMOVE, kButton, 0, 246, 84, 54, 14 },
    { "Button", "&Scan all extensions *.* (Show all files in Explorer)", IDC_FILE_TYPES_SCAN_ALL,
        kCheck, 0, 7, 162, 293, 10 },
    { "Static",
        "Check mark means that an extension is associated with Glimmora.\nBold font means that an "
        "extension is associated with Glimmora as a default application.\nGrayed font means that "
        "an extension is disabled.",
        0xFFFF, kLabel, 0, 7, 177, 293, 28 },
};
// The size leaves a margin of 7 units: the buttons end at 246 + 54 = 300 of 307, the note at 177 +
// 28 = 205 of 212.
const DLGTEMPLATE kFileTypes = { kDialog, 0, "File Types Associations", 8, "MS Sans Serif", 0, 0,
    307, 212, kFileTypesItems, static_cast<WORD>(std::size(kFileTypesItems)) };

// The type box is CBS_DROPDOWN and accepts typed text, while the "Treat as" box is
// CBS_DROPDOWNLIST and allows only its listed entries. Their heights, 90 and 50, include the
// dropped list. The note on predefined extensions lacks WS_VISIBLE, so it stays hidden until code
// shows it.
const DLGITEMTEMPLATE kEditFileTypeItems[] = {
    { "Static", "E&xtension:", 0xFFFF, kLabel, 0, 7, 9, 60, 8 },
    { "Edit", "", IDC_FILE_TYPE_EXTENSION, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0,
        70, 7, 70, 12 },
    { "Static", "&Type:", 0xFFFF, kLabel, 0, 7, 26, 60, 8 },
    { "ComboBox", "", IDC_FILE_TYPE_TYPE,
        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL, 0, 70, 24,
        100, 90 },
    { "Static", "&Description:", 0xFFFF, kLabel, 0, 7, 43, 60, 8 },
    { "Edit", "", IDC_FILE_TYPE_DESCRIPTION, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
        0, 70, 41, 173, 12 },
    { "Static", "T&reat as:", 0xFFFF, kLabel, 0, 7, 60, 60, 8 },
    { "ComboBox", "", IDC_FILE_TYPE_TREAT_AS,
        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 70, 58, 70, 50 },
    { "Static", "This extension is predefined, so its type and description cannot be edited.",
        IDC_FILE_TYPE_PREDEFINED, 0, 0, 7, 76, 236, 16 },
    { "Button", "&Associate with Glimmora", IDC_FILE_TYPE_ASSOCIATE, kCheck, 0, 7, 96, 236, 10 },
    { "Button", "&Open with Glimmora by default", IDC_FILE_TYPE_DEFAULT, kCheck, 0, 19, 109, 224,
        10 },
    { "Button", "D&isabled", IDC_FILE_TYPE_DISABLED, kCheck, 0, 7, 122, 236, 10 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 135, 140, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 191, 140, 52, 14 },
};
const DLGTEMPLATE kEditFileType = { kDialog, 0, "Edit file type", 8, "MS Sans Serif", 0, 0, 250,
    161, kEditFileTypeItems, static_cast<WORD>(std::size(kEditFileTypeItems)) };

} // namespace

// An id other than these two gives null, so callers have to check before using the template.
const DLGTEMPLATE* FindFileTypesDialog(UINT id)
{
    switch (id) {
    case IDD_FILE_TYPES:
        return &kFileTypes;
    case IDD_EDIT_FILE_TYPE:
        return &kEditFileType;
    default:
        return nullptr;
    }
}
