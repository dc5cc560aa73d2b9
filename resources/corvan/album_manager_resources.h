// resources/corvan/album_manager_resources.h
//
// The album manager window's resources: its menu bar (3, with the accelerators its texts
// show), the context menu of its album list (309), "Disconnect Albums" (640) and "Create
// albums" (283).
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDR_ALBUM_MANAGER_MENU = 3,
    IDR_ALBUM_LIST_CONTEXT_MENU = 309,
    IDD_DISCONNECT_ALBUMS = 640,
    IDD_CREATE_ALBUMS = 283,
};

enum : WORD {
    IDC_DISCONNECT_LIST = 1080,
    IDC_DISCONNECT_CHECK_ALL = 1839,
    IDC_DISCONNECT_CLEAR_ALL = 1407,
    IDC_DISCONNECT_KEEP_FILES = 2299,
    // "Create albums"
    IDC_CREATE_START_FOLDER = 1045,
    IDC_CREATE_START_BROWSE = 1014,
    IDC_CREATE_FILTER = 2112,
    IDC_CREATE_SUBFOLDERS = 1141,
    IDC_CREATE_SAVE_THUMBNAILS = 1471,
    IDC_CREATE_PUT_INTO_FOLDER = 1137,
    IDC_CREATE_DESTINATION = 1135,
    IDC_CREATE_DESTINATION_BROWSE = 1136,
    IDC_CREATE_CUSTOM_FIELDS = 1475,
};

// The album manager's commands.
enum : UINT {
    ID_ALBUM_MAN_NEW = 32874,
    ID_ALBUM_MAN_OPEN = 32875,
    ID_ALBUM_MAN_SMALL_ICONS = 32876,
    ID_ALBUM_MAN_LARGE_ICONS = 32877,
    ID_ALBUM_MAN_LIST = 32859,
    ID_ALBUM_MAN_DETAILS = 32860,
    ID_ALBUM_MAN_CONNECT = 32894,
    ID_ALBUM_MAN_DISCONNECT = 32895,
    ID_ALBUM_MAN_SEARCH = 32896,
    ID_ALBUM_MAN_CREATE = 32897,
    ID_ALBUM_MAN_RENAME = 36764,
    ID_ALBUM_MAN_RESCAN = 33417,
    ID_ALBUM_MAN_COMPACT = 36402,
    ID_ALBUM_MAN_RESTORE = 36766,
};

// Registers the two menus and the menu bar's accelerators under module; idempotent.
BOOL RegisterAlbumManagerMenus(HINSTANCE module);
// The template of id, or null.
const DLGTEMPLATE* FindAlbumManagerDialog(UINT id);
