// resources/corvan/filter_dialogs.h
//
// The templates of the dialogs around the import and export filters: the filter chooser
// (625 "Select plugin") and the export preferences (626 "Export data preferences").
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_SELECT_PLUGIN = 625,
    IDD_EXPORT_PREFS = 626,
};

enum : WORD {
    IDC_PLUGIN_LIST = 2255,
    IDC_PLUGIN_COMMENTS = 2256,
    IDC_EXPORT_SELECTED_ONLY = 2210,
    IDC_EXPORT_FULL_PATH = 2260,
    IDC_EXPORT_DATA_FIELDS = 1475,
};

// The template of id, or null.
const DLGTEMPLATE* FindFilterDialog(UINT id);
