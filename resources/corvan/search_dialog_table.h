// resources/corvan/search_dialog_table.h
//
// The dialog templates of the search windows: the search form, the criteria pages shown on
// its tabs and on the Search dialog's, the Search dialog and the name picker. Kept apart from
// the library's small shared dialogs because they come and go together.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_SEARCH_FORM = 294,
    IDD_SEARCH_WHERE = 298,
    IDD_SEARCH_ATTRIBUTES = 299,
    IDD_SEARCH_DATE_RANGE = 300,
    IDD_SEARCH_TEXT_FORM = 301,
    IDD_SEARCH_LOOKS_LIKE = 302,
    IDD_SEARCH_TEXT_OTHER = 441,
    IDD_SEARCH_DIALOG = 696,
    IDD_SEARCH_ATTRIBUTES_PATHS = 724,
    IDD_NAME_PICKER = 725,
    IDD_SEARCH_CATEGORIES_FORM = 726,
};

enum : WORD {
    // The search form.
    IDC_SEARCH_TAB = 1157,
    IDC_SEARCH_START = 1158,
    IDC_SEARCH_STOP = 1159,
    IDC_SEARCH_CLEAR = 1160,
    IDC_SEARCH_PROFILE = 1187,
    IDC_SEARCH_SAVE_AS = 1188,
    IDC_SEARCH_DELETE = 1018,
    IDC_SEARCH_ADD_TO_RESULTS = 1199,
    IDC_SEARCH_PROFILE_GROUP = 1189,
    IDC_SEARCH_USE_GROUP = 1190,
    IDC_USE_ATTRIBUTES = 2603,
    IDC_USE_TEXT = 1155,
    IDC_USE_LOOKS_LIKE = 2605,
    IDC_USE_CATEGORIES = 2253,
    IDC_SEARCH_OK = 2626,
    IDC_SEARCH_TO_FOUND = 2623,
    // The where page.
    IDC_WHERE_FOLDER = 1161,
    IDC_WHERE_FOLDERS = 1174,
    IDC_WHERE_FOLDERS_LABEL = 1181,
    IDC_WHERE_SUBFOLDERS = 1140,
    IDC_WHERE_ALBUMS = 1164,
    IDC_WHERE_ALBUM_LIST = 1080,
    IDC_BROWSE = 1014,
    IDC_ADD_NEW = 1017,
    // The attributes page.
    IDC_ATTR_NAMES = 1175,
    IDC_ATTR_NAMES_LABEL = 1176,
    IDC_ATTR_PATHS = 2379,
    IDC_ATTR_PATHS_LABEL = 2380,
    IDC_ATTR_LESS = 1165,
    IDC_ATTR_MORE = 1169,
    IDC_ATTR_BETWEEN = 1168,
    IDC_ATTR_AT_MOST = 1166,
    IDC_ATTR_AT_LEAST = 1062,
    IDC_ATTR_AT_MOST_SPIN = 1167,
    IDC_ATTR_AT_LEAST_SPIN = 1170,
    IDC_ATTR_DATE_PLACE = 1177,
    // The date range page.
    IDC_DATE_BEFORE = 1004,
    IDC_DATE_BEFORE_DATE = 1005,
    IDC_DATE_BEFORE_TIME = 1462,
    IDC_DATE_AFTER = 1006,
    IDC_DATE_AFTER_DATE = 1007,
    IDC_DATE_AFTER_TIME = 1464,
    IDC_DATE_BETWEEN = 1008,
    IDC_DATE_RESET = 1009,
    // The text page.
    IDC_TEXT_FIND_LABEL = 1497,
    IDC_TEXT_FIND = 1498,
    IDC_TEXT_EXACT_PHRASE = 2594,
    IDC_TEXT_ALL_WORDS = 2595,
    IDC_TEXT_ANY_WORD = 2596,
    IDC_TEXT_WITHOUT = 2598,
    IDC_TEXT_EXACT_WORDS = 2599,
    IDC_TEXT_NOT_EMPTY = 2600,
    IDC_TEXT_CASE = 1098,
    IDC_TEXT_KEYWORDS = 1152,
    IDC_TEXT_URL = 1153,
    IDC_TEXT_COMMENTS = 1154,
    IDC_TEXT_CUSTOM = 1155,
    IDC_TEXT_ALL_CUSTOM = 1267,
    IDC_TEXT_CUSTOM_LIST = 1076,
    IDC_TEXT_LABEL = 2735,
    IDC_TEXT_NAME = 2736,
    IDC_TEXT_VOLUME_LABEL = 2737,
    IDC_TEXT_VOLUME_ID = 2738,
    IDC_TEXT_SOUND = 2739,
    IDC_TEXT_EXIF = 2261,
    IDC_TEXT_EXIF_LIST = 2264,
    IDC_TEXT_ALL_EXIF = 2265,
    IDC_LIST_DELETE = 1027,
    IDC_FROM_ALBUM = 1018,
    // The looks-like page (the sample combo shares the file name combo's id).
    IDC_LOOKS_SAMPLE = 1175,
    IDC_LOOKS_CLEAR = 1160,
    IDC_LOOKS_PREVIEW = 1184,
    IDC_LOOKS_SLIDER = 1173,
    IDC_LOOKS_CAREFUL = 1185,
    IDC_LOOKS_FLIPPED = 1221,
    // The categories page.
    IDC_CATEGORY_LIST = 1021,
    IDC_CATEGORY_ALL = 2630,
    IDC_CATEGORY_ANY = 2631,
    IDC_CATEGORY_WITHOUT = 2632,
    IDC_CATEGORY_GROUP = 2633,
    // The name picker.
    IDC_PICKER_LIST = 2701,
};

// The template of one of the search windows' dialogs, or null.
const DLGTEMPLATE* FindSearchDialog(UINT id);
