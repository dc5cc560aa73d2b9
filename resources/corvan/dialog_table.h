// resources/corvan/dialog_table.h
//
// The dialog templates of libCorvan, keyed by their resource ids. Core dialogs take their
// template from here; RegisterCorvanDialogs makes them known to the dialog layer by id too.
#pragma once

#include "platform/win32/user/user.h"

// Dialog ids and the control ids their code uses.
enum : UINT {
    IDD_COLOR_PAIR_LIST = 558,
    IDD_NEW_COLOR_PAIR = 566,
};
enum : WORD {
    IDC_COLOR_PAIR_LIST = 1971,
    IDC_COLOR_PAIR_ADD = 1972,
    IDC_COLOR_PAIR_DELETE = 1973,
    IDC_FIRST_COLOR = 1974,
    IDC_SECOND_COLOR = 1975,
};

// The template of dialog id, or null when the library has none.
const DLGTEMPLATE* FindCorvanDialog(UINT id);
// Registers every template with the dialog layer under module; idempotent.
BOOL RegisterCorvanDialogs(HINSTANCE module);

enum : UINT {
    IDD_RENAME_FILE = 213,
    IDD_ENTER_NAME = 220,
    IDD_SCANNING = 281,
    IDD_PROCESSING = 449,
};
enum : WORD {
    IDC_NAME_EDIT = 1010,
    IDC_RENAME_LABEL = 1150,
    IDC_SCANNING_TEXT = 1133,
    IDC_PROCESSING_BAR = 1384,
    IDC_PROCESSING_TEXT = 1482,
};

// The About box.
enum : UINT {
    IDD_ABOUT_BOX = 263,
};
enum : WORD {
    IDC_ABOUT_PICTURE = 2282,
    IDC_ABOUT_PRODUCT = 2283,
    IDC_ABOUT_BUILD_DATE = 1045,
    IDC_ABOUT_CONTACT = 2160,
};

// The presentation's pad: the information text about the picture on show and the button
// that draws its file-information icons. The pad's code puts both into bands of a rebar,
// beside the show's tool bar.
enum : UINT {
    IDD_PRESENT_PAD = 675,
};
enum : WORD {
    IDC_PAD_INFO = 2537,
    IDC_PAD_FILE_ICONS = 2551,
};

// The slideshow export: the title page of the slideshow creator (a child of its page) and
// the notice that the player program is missing.
enum : UINT {
    IDD_SHOW_TITLE = 711,
    IDD_SHOW_SLIDES = 712,
    IDD_SHOW_OUTPUT = 720,
    IDD_SHOW_PLAYER_MISSING = 740,
};
enum : WORD {
    IDC_SHOW_AUTHOR = 2652,
    IDC_SHOW_TITLE = 2653,
    IDC_SHOW_PROTECTED = 2678,
    IDC_SHOW_PASSWORD_LABEL = 2679,
    IDC_SHOW_PASSWORD = 2680,
    IDC_SHOW_CONFIRM_LABEL = 2681,
    IDC_SHOW_CONFIRM = 2682,
    IDC_SHOW_MISSING_ICON = 2724,
    IDC_SHOW_MISSING_LINK = 2726,
    IDC_SHOW_OPEN_LINK = 1106,
    IDC_SHOW_OUTPUT = 1495,
    IDC_SHOW_BROWSE = 1014,
    IDC_SHOW_IN_SUBFOLDERS = 2656,
    IDC_SHOW_IN_PACKAGE = 2657,
    IDC_SHOW_LINKS = 2658,
    IDC_SHOW_IMAGES_LABEL = 2666,
    IDC_SHOW_IMAGES = 2683,
    IDC_SHOW_SOUNDS_LABEL = 2667,
    IDC_SHOW_SOUNDS = 2665,
    IDC_SHOW_CREATE_EXE = 2684,
    IDC_SHOW_CREATE_SAVER = 2902,
    IDC_SHOW_INCLUDE_THUMBS = 2685,
    IDC_SHOW_SHOW_THUMBS = 2950,
    IDC_SHOW_COPY_PLAYER = 2687,
    IDC_SHOW_AUTORUN = 2686,
    IDC_SHOW_RUN_AFTER = 2715,
    IDC_SHOW_DELAY_LABEL = 2058,
    IDC_SHOW_DELAY = 1041,
    IDC_SHOW_DELAY_SPIN = 1108,
    IDC_SHOW_DELAY_UNIT = 2059,
    IDC_SHOW_MANUAL = 2057,
    IDC_SHOW_RANDOM = 2919,
    IDC_SHOW_END_EXIT = 2669,
    IDC_SHOW_END_REPEAT = 2670,
    IDC_SHOW_END_KEEP_FIRST = 2674,
    IDC_SHOW_END_KEEP_LAST = 2671,
    IDC_SHOW_SKIP = 2712,
    IDC_SHOW_TO_JPEG = 2713,
    IDC_SHOW_TO_BMP = 2714,
    IDC_SHOW_BACKGROUND = 1244,
    IDC_SHOW_TEXTURE = 2672,
    IDC_SHOW_MARGIN = 2652, // the slides page's own control of that number
    IDC_SHOW_MARGIN_SPIN = 2673,
    IDC_SHOW_BORDER = 2379,
};
