// resources/corvan/shared_dialogs.cpp
//
// "Check for update" (465), "Customize shell commands" (585), "Scan folder for images" (290)
// and "Change path to images" (440).
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Holds five small dialogs as constant tables and finds one by its number. Each dialog is an array
// of controls followed by a template that points at the array and takes its count from it;
// kDialogs then pairs the templates with their ids for FindSharedDialog. Positions and sizes are
// dialog units, which follow the font named in the template, so another font rescales a whole
// dialog. The order of the controls in an array is also their tab order, and it decides which box
// a label's underlined letter leads to.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// BS_PUSHBUTTON is zero and stands here for the reader. The button that Enter presses is written
// out with BS_DEFPUSHBUTTON instead, and a dialog should have one of those.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Has no tab stop, so the keyboard passes over labels.
constexpr DWORD kLabel = WS_VISIBLE;
// Without ES_AUTOHSCROLL a one-line edit box takes no more text than fits its width, which would
// cut off long paths and command lines.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The text has an id of its own, unlike plain labels, so that it can be filled in at run time; it
// starts empty. Close carries IDCANCEL, the command that Esc sends too.
const DLGITEMTEMPLATE kCheckUpdateItems[] = {
    { "Static", "", IDC_UPDATE_TEXT, kLabel, 0, 7, 7, 196, 36 },
    { "Button", "&Check", IDC_UPDATE_CHECK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 93, 50,
        52, 14 },
    { "Button", "Close", IDCANCEL, kButton, 0, 151, 50, 52, 14 },
};
// The count comes from the array, so a control added above is included without a change here. The
// size is still kept by hand: the buttons end at 151 + 52 = 203 and 50 + 14 = 64, and a margin of
// 7 gives 210 by 71.
const DLGTEMPLATE kCheckUpdate = { kDialog, 0, "Check for update", 8, "MS Sans Serif", 0, 0, 210,
    71, kCheckUpdateItems, static_cast<WORD>(std::size(kCheckUpdateItems)) };

// Each label with an underlined letter stands directly before its edit box, because the letter
// moves the focus to the next control that can take it; a control put between them would get the
// focus instead. LBS_NOTIFY is what makes the list report selection changes and double-clicks to
// the dialog, and LBS_NOINTEGRALHEIGHT keeps its height at 86 instead of trimming it to whole
// lines.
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
// 163 + 54 and 165 + 52 both end at 217, so the side buttons and the bottom row share the right
// margin of 7 in a width of 224.
const DLGTEMPLATE kShellCommands = { kDialog, 0, "Customize shell commands", 8, "MS Sans Serif", 0,
    0, 224, 171, kShellCommandsItems, static_cast<WORD>(std::size(kShellCommandsItems)) };

// An automatic check box changes its own mark when clicked; the dialog's code only has to read it.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// CBS_DROPDOWN lets the user type a value as well as pick one. The height given to such a box
// covers the opened list, so the 90 in the tables may reach over the controls below without hiding
// them.
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;

// The box for new categories is set in by 12 units to show that it belongs to the subfolders box
// above it. The Start button carries IDOK, so it is the dialog's normal confirmation under another
// caption.
const DLGITEMTEMPLATE kScanFolderItems[] = {
    { "Static", "&Folder:", 0xFFFF, kLabel, 0, 7, 9, 40, 8 },
    { "ComboBox", "", IDC_SCAN_FOLDER, kCombo, 0, 50, 7, 180, 90 },
    { "Button", "...", IDC_SCAN_BROWSE, kButton, 0, 234, 6, 18, 14 },
    { "Static", "&Filter", 0xFFFF, kLabel, 0, 7, 27, 40, 8 },
    { "ComboBox", "", IDC_SCAN_FILTER, kCombo, 0, 50, 25, 100, 90 },
    { "Button", "&Include subfolders", IDC_SCAN_SUBFOLDERS, kCheck, 0, 7, 45, 245, 10 },
    { "Button", "&Create new category for each subfolder", IDC_SCAN_CATEGORIES, kCheck, 0, 19, 58,
        233, 10 },
    { "Button", "&Bookmark newly added images", IDC_SCAN_BOOKMARK, kCheck, 0, 7, 71, 245, 10 },
    { "Button", "Initial values", IDC_SCAN_INITIAL_VALUES, kButton, 0, 7, 90, 70, 14 },
    { "Button", "&Start", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 142, 90, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 200, 90, 52, 14 },
};
const DLGTEMPLATE kScanFolder = { kDialog, 0, "Scan folder for images", 8, "MS Sans Serif", 0, 0,
    259, 111, kScanFolderItems, static_cast<WORD>(std::size(kScanFolderItems)) };

// WS_GROUP on "All images" opens the radio group and WS_GROUP on OK closes it; without the second,
// the arrow keys would run on from the two choices into the buttons. "Selected Images" has no tab
// stop of its own and is reached with the arrows. The browse button's id, 1014, is also the scan
// dialog's, which works because an id has to be unique only within its own dialog.
const DLGITEMTEMPLATE kChangePathItems[] = {
    { "Button", "Replace drive letter", IDC_RELINK_DRIVE, kCheck, 0, 7, 7, 250, 10 },
    { "Static", "&Initial drive:", IDC_RELINK_INITIAL_LABEL, kLabel, 0, 19, 23, 50, 8 },
    { "ComboBox", "", IDC_RELINK_INITIAL, kCombo, 0, 72, 21, 130, 90 },
    { "Button", "Network...", IDC_RELINK_INITIAL_NETWORK, kButton, 0, 207, 20, 50, 14 },
    { "Static", "&New drive:", IDC_RELINK_NEW_LABEL, kLabel, 0, 19, 41, 50, 8 },
    { "ComboBox", "", IDC_RELINK_NEW, kCombo, 0, 72, 39, 130, 90 },
    { "Button", "Network...", IDC_RELINK_NEW_NETWORK, kButton, 0, 207, 38, 50, 14 },
    { "Button", "Find and Replace Folder Name", IDC_RELINK_FOLDER, kCheck, 0, 7, 60, 250, 10 },
    { "Static", "&Find what:", IDC_RELINK_FIND_LABEL, kLabel, 0, 19, 76, 50, 8 },
    { "Edit", "", IDC_RELINK_FIND, kEdit, 0, 72, 74, 185, 12 },
    { "Static", "&Replace with:", IDC_RELINK_REPLACE_LABEL, kLabel, 0, 19, 93, 50, 8 },
    { "Edit", "", IDC_RELINK_REPLACE, kEdit, 0, 72, 91, 163, 12 },
    { "Button", "...", IDC_RELINK_BROWSE, kButton, 0, 239, 90, 18, 14 },
    { "Static", "Perform the operation for:", 0xFFFF, kLabel, 0, 7, 112, 120, 8 },
    { "Button", "Ima&ges", IDC_RELINK_IMAGES, kCheck, 0, 19, 124, 110, 10 },
    { "Button", "&Sound Files", IDC_RELINK_SOUNDS, kCheck, 0, 19, 137, 110, 10 },
    { "Button", "&Music Files for Slideshow", IDC_RELINK_MUSIC, kCheck, 0, 19, 150, 110, 10 },
    { "Button", "&All images", IDC_RELINK_ALL,
        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 140, 124, 110, 10 },
    { "Button", "S&elected Images", IDC_RELINK_SELECTED, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 140,
        137, 110, 10 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 147, 168, 52,
        14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 205, 168, 52, 14 },
};
const DLGTEMPLATE kChangePath = { kDialog, 0, "Change path to images", 8, "MS Sans Serif", 0, 0,
    264, 189, kChangePathItems, static_cast<WORD>(std::size(kChangePathItems)) };

// The two lists are common controls, so their window class must be registered before this dialog
// is created. Report view needs at least one column inserted at run time, even in the categories
// list, whose header is hidden.
const DLGITEMTEMPLATE kInitialValuesItems[] = {
    { "Static", "Keywords:", 0xFFFF, kLabel, 0, 7, 7, 120, 8 },
    { "Edit", "", IDC_INIT_KEYWORDS, kEdit, 0, 7, 17, 246, 12 },
    { "Static", "Categories:", 0xFFFF, kLabel, 0, 7, 35, 120, 8 },
    { "SysListView32", "", IDC_INIT_CATEGORIES,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL
            | LVS_SHOWSELALWAYS,
        0, 7, 45, 246, 60 },
    { "Static", "Custom fields:", 0xFFFF, kLabel, 0, 7, 111, 120, 8 },
    { "SysListView32", "", IDC_INIT_FIELDS,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7,
        121, 246, 70 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 143, 198, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 201, 198, 52, 14 },
};
const DLGTEMPLATE kInitialValues = { kDialog, 0, "Initial values", 8, "MS Sans Serif", 0, 0, 260,
    219, kInitialValuesItems, static_cast<WORD>(std::size(kInitialValuesItems)) };

// One line of the look-up table; the template is pointed at, not owned.
struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
// A template declared above can be reached from outside only through a row here. The ids are all
// different, so the order of the rows is free.
const Row kDialogs[] = {
    { IDD_CHECK_UPDATE, &kCheckUpdate },
    { IDD_SHELL_COMMANDS, &kShellCommands },
    { IDD_SCAN_FOLDER, &kScanFolder },
    { IDD_CHANGE_PATH, &kChangePath },
    { IDD_INITIAL_VALUES, &kInitialValues },
};

} // namespace

// Returns the address of a constant template, the same one at each call and good for the life of
// the program, so callers may keep it and must not free it.
const DLGTEMPLATE* FindSharedDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // An unknown id gives null, which has to be checked before the template is used.
    return nullptr;
}
