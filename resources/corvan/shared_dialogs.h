// resources/corvan/shared_dialogs.h
//
// The templates of the small dialogs every window reaches: "Check for update" (465) and
// "Customize shell commands" (585), "Scan folder for images" (290), "Change path to
// images" (440) and "Initial values" (744).
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_CHECK_UPDATE = 465,
    IDD_SHELL_COMMANDS = 585,
    IDD_SCAN_FOLDER = 290,
    IDD_CHANGE_PATH = 440,
    IDD_INITIAL_VALUES = 744,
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
    // scan folder
    IDC_SCAN_FOLDER = 1013,
    IDC_SCAN_BROWSE = 1014,
    IDC_SCAN_FILTER = 2112,
    IDC_SCAN_SUBFOLDERS = 1140,
    IDC_SCAN_CATEGORIES = 1147,
    IDC_SCAN_BOOKMARK = 2847,
    IDC_SCAN_INITIAL_VALUES = 2730,
    // initial values
    IDC_INIT_KEYWORDS = 2727,
    IDC_INIT_CATEGORIES = 2728,
    IDC_INIT_FIELDS = 2729,
    // change path
    IDC_RELINK_DRIVE = 2692,
    IDC_RELINK_INITIAL_LABEL = 2697,
    IDC_RELINK_INITIAL = 1466,
    IDC_RELINK_INITIAL_NETWORK = 1468,
    IDC_RELINK_NEW_LABEL = 2698,
    IDC_RELINK_NEW = 1467,
    IDC_RELINK_NEW_NETWORK = 1469,
    IDC_RELINK_FOLDER = 2693,
    IDC_RELINK_FIND_LABEL = 2694,
    IDC_RELINK_FIND = 2695,
    IDC_RELINK_REPLACE_LABEL = 2696,
    IDC_RELINK_REPLACE = 2652,
    IDC_RELINK_BROWSE = 1014,
    IDC_RELINK_IMAGES = 2295,
    IDC_RELINK_SOUNDS = 2286,
    IDC_RELINK_MUSIC = 2294,
    IDC_RELINK_ALL = 2699,
    IDC_RELINK_SELECTED = 2700,
};

// The template of id, or null.
const DLGTEMPLATE* FindSharedDialog(UINT id);
