// resources/corvan/slideshow_setup_dialogs.h
//
// The dialog templates of the slideshow setup: the setup dialog with its tab control and
// preview, and the pages it shows in its tabs (general, music, captions). Control ids are
// the ones the pages' code and tests name.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_SLIDESHOW_SETUP = 544,
    IDD_SLIDESHOW_GENERAL = 546,
    IDD_SLIDESHOW_MUSIC = 550,
    IDD_SLIDESHOW_CAPTIONS = 554,
    IDD_SLIDESHOW_ITEM_GENERAL = 688, // an item's own delay, zoom and background
    IDD_SHOW_MUSIC = 713, // the slideshow creator's music page
    IDD_SHOW_CAPTIONS = 714, // the slideshow creator's captions page
};

enum : WORD {
    // The setup dialog.
    IDC_SETUP_TABS = 1825,
    IDC_SETUP_PREVIEW_LABEL = 1828,
    IDC_SETUP_PREVIEW = 148,
    IDC_SETUP_STOP_HINT = 2099,
    IDC_SETUP_SHOW = 1827,
    IDC_SETUP_START = 1837,
    IDC_SETUP_HELP = 57670,

    // The general page.
    IDC_GEN_DELAY_LABEL = 2058,
    IDC_GEN_DELAY = 1041,
    IDC_GEN_DELAY_SPIN = 1108,
    IDC_GEN_DELAY_UNIT = 2059,
    IDC_GEN_MANUAL = 2057,
    IDC_GEN_RANDOM_ORDER = 1191,
    IDC_GEN_LOOP = 1470,
    IDC_GEN_MUSIC = 1015,
    IDC_GEN_SOUNDS = 1086,
    IDC_GEN_WAIT = 2822,
    IDC_GEN_PAD = 1068,
    IDC_GEN_PAD_TOP = 1414,
    IDC_GEN_PAD_BOTTOM = 1417,
    IDC_GEN_PAD_TRANSPARENT = 2634,
    IDC_GEN_FRAMES = 1836,
    IDC_GEN_FRAMES_RANDOM = 2818,
    IDC_GEN_SEQUENCE = 2177,
    IDC_GEN_AT_ONCE = 2178,
    IDC_GEN_RANDOM_POSITION = 2819,
    IDC_GEN_ZOOM = 1845,
    IDC_GEN_ZOOM_LIMIT = 2323,
    IDC_GEN_ZOOM_SPIN = 2554,
    IDC_GEN_ZOOM_UNIT = 2555,
    IDC_GEN_STAY = 2820,
    IDC_GEN_HIDE_CURSOR = 2821,
    IDC_GEN_FILL = 1982,
    IDC_GEN_COLOR_RADIO = 2705,
    IDC_GEN_TEXTURE_RADIO = 2708,
    IDC_GEN_COLOR = 1244,
    IDC_GEN_TEXTURE = 2379,
    IDC_GEN_BROWSE = 1014,
    IDC_GEN_FILE_INFO = 1042,
    IDC_GEN_CAPTIONS = 1835,
    IDC_GEN_TRANSITIONS = 1832,
    IDC_GEN_EFFECTS = 1831,
    IDC_GEN_SHAPES = 1833,
    IDC_GEN_TITLE = 1834,
    IDC_GEN_PROFILE = 1187,
    IDC_GEN_PROFILE_NEW = 1972,
    IDC_GEN_PROFILE_SAVE = 1252,
    IDC_GEN_PROFILE_DELETE = 1973,

    // An item's general page (its background controls are the general page's).
    IDC_ITEM_USE_PREFERRED = 2100,
    IDC_ITEM_DELAY_LABEL = 2559,
    IDC_ITEM_DELAY = 2560,
    IDC_ITEM_DELAY_SPIN = 2562,
    IDC_ITEM_DELAY_UNIT = 2561,
    IDC_ITEM_ZOOM_LABEL = 2555,
    IDC_ITEM_ZOOM = 2323,
    IDC_ITEM_ZOOM_SPIN = 2554,
    IDC_ITEM_ZOOM_UNIT = 2556,
    IDC_ITEM_BACKGROUND_GROUP = 2710,

    // The music page.
    IDC_MUSIC_LIST = 1080,
    IDC_MUSIC_ADD = 1014,
    IDC_MUSIC_PLAY = 1015,
    IDC_MUSIC_UP = 1084,
    IDC_MUSIC_DOWN = 1085,
    IDC_MUSIC_DELETE = 1027,
    IDC_MUSIC_PLAY_MUSIC = 2662, // the creator's page only
    IDC_MUSIC_PLAY_SOUNDS = 2663,

    // The captions page.
    IDC_CAP_TEXT_BUTTON = 2532,
    IDC_CAP_TEXT = 2590,
    IDC_CAP_FONT_BUTTON = 1885,
    IDC_CAP_FONT_NAME = 2101,
    IDC_CAP_FONT_SIZE = 2102,
    IDC_CAP_TEXT_COLOR = 1523,
    IDC_CAP_BACKGROUND = 2649,
    IDC_CAP_BACK_COLOR = 1524,
    IDC_CAP_TRANSPARENT = 2742,
    IDC_CAP_HALIGN = 1886,
    IDC_CAP_VALIGN = 1887,
    IDC_CAP_PREVIEW = 1846,
    IDC_CAP_LEFT = 1882,
    IDC_CAP_TOP = 1883,
    IDC_CAP_WIDTH = 1505,
    IDC_CAP_HEIGHT = 1506,
    IDC_CAP_OUTPUT = 2664, // the creator's page only
    IDC_CAP_TEXT_LABEL = 2677,
    IDC_CAP_OVER_IMAGE = 2744,
    IDC_CAP_POSITION_LABEL = 2674,
    IDC_CAP_AT_TOP = 2675,
    IDC_CAP_AT_BOTTOM = 2676,
};

// The template of dialog id, or null when it is not one of these.
const DLGTEMPLATE* FindSlideshowSetupDialog(UINT id);
