// resources/corvan/explorer_dialogs.cpp
//
// The favourites' and the folder history's dialog templates as tables, in dialog units with the
// library's 8-point sans font.
#include "resources/corvan/explorer_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

namespace {

using namespace corvan_dialog_styles;

// Lays out four modal dialogs as constant tables and hands them out by id. Each dialog is an item
// array plus a template that points at it and carries its length; kDialogs pairs ids with
// templates and FindExplorerDialog searches it. Nothing is allocated or changed at run time, so a
// returned pointer stays valid for the life of the program and is not the caller's to free.
constexpr DWORD kList
    = kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
// Id for labels and group boxes that no code looks up. Several items of one dialog share it, so it
// cannot pick out a single control.
constexpr WORD kStatic = 0xFFFF;

// Takes the length from the array's type, so adding an item updates the template by itself;
// kAddItems gives 7. A plain pointer does not compile here.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return static_cast<WORD>(N);
}

// Order matters: WS_GROUP on Albums opens the radio group and WS_GROUP on the check box closes it,
// so the arrow keys and automatic unchecking stay among the three radio buttons.
const DLGITEMTEMPLATE kAddItems[] = {
    { "Button", "Add selected", kStatic, kGroup, 0, 7, 4, 120, 58 },
    { "Button", "&Albums", IDC_FAV_ADD_ALBUMS, kTab | BS_AUTORADIOBUTTON | WS_GROUP, 0, 14, 16, 100,
        10 },
    { "Button", "&Folders", IDC_FAV_ADD_FOLDERS, kTab | BS_AUTORADIOBUTTON, 0, 14, 30, 100, 10 },
    { "Button", "F&iles", IDC_FAV_ADD_FILES, kTab | BS_AUTORADIOBUTTON, 0, 14, 44, 100, 10 },
    { "Button", "&Display Comment field for files", IDC_FAV_ADD_COMMENT,
        kTab | BS_AUTOCHECKBOX | WS_GROUP, 0, 7, 68, 140, 10 },
    { "Button", "OK", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 156, 6, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 156, 24, 50, 14 },
};
const DLGTEMPLATE kAdd
    = { kModal, 0, "Add to Favorites", 8, "Sans", 0, 0, 213, 86, kAddItems, Count(kAddItems) };

// Run starts disabled, so the dialog's code has to enable it before IDOK can be clicked.
const DLGITEMTEMPLATE kRunItems[] = {
    { "SysListView32", "", IDC_FAV_LIST, kList, 0, 7, 7, 200, 120 },
    { "Static", "Path:", kStatic, kVisible, 0, 7, 134, 24, 8 },
    { "Static", "", IDC_FAV_PATH, kVisible | SS_PATHELLIPSIS, 0, 32, 134, 175, 8 },
    { "Button", "&Run", IDOK, kPush | BS_DEFPUSHBUTTON | WS_DISABLED, 0, 214, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 214, 25, 50, 14 },
};
const DLGTEMPLATE kRun
    = { kModal, 0, "Favorites", 8, "Sans", 0, 0, 271, 150, kRunItems, Count(kRunItems) };

// Each label stands directly before its field because its mnemonic moves the focus to the next
// control that takes it. The up-down must likewise follow the menu size edit, since UDS_AUTOBUDDY
// picks the control before it as its buddy. IDC_FAV_PATH is a read-only edit here but a static in
// kRunItems.
const DLGITEMTEMPLATE kOrganizeItems[] = {
    { "SysListView32", "", IDC_FAV_LIST, kList, 0, 7, 7, 180, 130 },
    { "Button", "&Resolve", IDC_FAV_RESOLVE, kPush, 0, 194, 7, 60, 14 },
    { "Button", "&Up", IDC_FAV_UP, kPush, 0, 194, 27, 60, 14 },
    { "Button", "&Down", IDC_FAV_DOWN, kPush, 0, 194, 45, 60, 14 },
    { "Button", "D&elete", IDC_FAV_DELETE, kPush, 0, 194, 65, 60, 14 },
    { "Button", "Delete &All", IDC_FAV_DELETE_ALL, kPush, 0, 194, 83, 60, 14 },
    { "Button", "Parameters", kStatic, kGroup, 0, 7, 142, 247, 58 },
    { "Static", "&Name:", kStatic, kVisible, 0, 14, 156, 30, 8 },
    { "Edit", "", IDC_FAV_NAME, kTab | WS_BORDER | ES_AUTOHSCROLL, 0, 46, 154, 200, 12 },
    { "Static", "&Path:", kStatic, kVisible, 0, 14, 172, 30, 8 },
    { "Edit", "", IDC_FAV_PATH, kTab | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 46, 170, 200,
        12 },
    { "Static", "&Type:", kStatic, kVisible, 0, 14, 187, 30, 8 },
    { "Static", "", IDC_FAV_TYPE, kVisible, 0, 46, 187, 100, 8 },
    { "Static", "&Favorites menu contains", kStatic, kVisible, 0, 7, 210, 90, 8 },
    { "Edit", "", IDC_FAV_MENU_SIZE, kTab | WS_BORDER | ES_NUMBER, 0, 98, 208, 30, 12 },
    { "msctls_updown32", "", IDC_FAV_MENU_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 128, 208,
        10, 12 },
    { "Static", "items", kStatic, kVisible, 0, 142, 210, 30, 8 },
    { "Button", "&Save", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 144, 228, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 202, 228, 52, 14 },
};
const DLGTEMPLATE kOrganize = { kModal, 0, "Organize Favorites", 8, "Sans", 0, 0, 261, 249,
    kOrganizeItems, Count(kOrganizeItems) };

const DLGITEMTEMPLATE kHistoryItems[] = {
    { "Static", "Select folder:", kStatic, kVisible, 0, 7, 7, 120, 8 },
    { "SysListView32", "", IDC_HISTORY_LIST, kList, 0, 7, 18, 200, 130 },
    { "Button", "OK", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 214, 18, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 214, 36, 50, 14 },
};
const DLGTEMPLATE kHistory
    = { kModal, 0, "History", 8, "Sans", 0, 0, 271, 155, kHistoryItems, Count(kHistoryItems) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
// A new dialog needs a row here, or the search cannot find it.
const Row kDialogs[] = {
    { IDD_ADD_FAVORITES, &kAdd },
    { IDD_FAVORITES, &kRun },
    { IDD_ORGANIZE_FAVORITES, &kOrganize },
    { IDD_FOLDER_HISTORY, &kHistory },
};

} // namespace

// Linear search over four rows; an unknown id falls through to null.
const DLGTEMPLATE* FindExplorerDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    return nullptr;
}
