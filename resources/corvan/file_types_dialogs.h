// resources/corvan/file_types_dialogs.h
//
// The templates of the file types dialogs: the list of extensions the program claims, and
// the dialog that adds or edits one extension.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_FILE_TYPES = 613,
    IDD_EDIT_FILE_TYPE = 615,
};

enum : WORD {
    IDC_FILE_TYPES_LIST = 2196,
    IDC_FILE_TYPES_ADD = 2197,
    IDC_FILE_TYPES_REMOVE = 2198,
    IDC_FILE_TYPES_EDIT = 2199,
    IDC_FILE_TYPES_SCAN_ALL = 2580,
    // the edit dialog
    IDC_FILE_TYPE_EXTENSION = 2202,
    IDC_FILE_TYPE_DESCRIPTION = 2204,
    IDC_FILE_TYPE_TREAT_AS = 2205,
    IDC_FILE_TYPE_DEFAULT = 2206,
    IDC_FILE_TYPE_TYPE = 2246,
    IDC_FILE_TYPE_DISABLED = 2456,
    IDC_FILE_TYPE_ASSOCIATE = 2457,
    IDC_FILE_TYPE_PREDEFINED = 2458,
};

// The template of id, or null.
const DLGTEMPLATE* FindFileTypesDialog(UINT id);
