// resources/corvan/explorer_dialogs.h
//
// The dialog templates of the favourites (add, run, organise) and of the folder tree's history.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_ADD_FAVORITES = 586,
    IDD_FAVORITES = 587,
    IDD_ORGANIZE_FAVORITES = 588,
    IDD_FOLDER_HISTORY = 762,
};

enum : WORD {
    // Add to Favorites.
    IDC_FAV_ADD_ALBUMS = 2143,
    IDC_FAV_ADD_FOLDERS = 2144,
    IDC_FAV_ADD_FILES = 2145,
    IDC_FAV_ADD_COMMENT = 2146,
    // Favorites and Organize Favorites.
    IDC_FAV_LIST = 2147,
    IDC_FAV_PATH = 2148,
    IDC_FAV_DELETE = 2150,
    IDC_FAV_UP = 2151,
    IDC_FAV_DOWN = 2152,
    IDC_FAV_DELETE_ALL = 2153,
    IDC_FAV_MENU_SIZE = 2154,
    IDC_FAV_RESOLVE = 2155,
    IDC_FAV_NAME = 2156,
    IDC_FAV_TYPE = 2159,
    IDC_FAV_MENU_SPIN = 2073,
    // History.
    IDC_HISTORY_LIST = 2873,
};

// The template of one of these dialogs, or null.
const DLGTEMPLATE* FindExplorerDialog(UINT id);
