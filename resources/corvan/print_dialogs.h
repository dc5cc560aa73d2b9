// resources/corvan/print_dialogs.h
//
// The templates of the printing dialogs: Print setup, the print dialogs of the image, photo
// and thumbnail layouts, the header/footer editor, the print preview with its "Go to page"
// and the printing progress; and "Tile with the window", which shares the print dialogs'
// subsystem.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_PRINT_SETUP = 112,
    IDD_PRINT_IMAGES = 113,
    IDD_PRINT_PREVIEW = 413,
    IDD_PRINT_PROGRESS = 419,
    IDD_GOTO_PAGE = 420,
    IDD_PRINT_THUMBNAILS = 421,
    IDD_HEADER_FOOTER = 670,
    IDD_PRINT_PHOTOS = 718,
    IDD_TILE_WITH = 429,
};

enum : WORD {
    // the printer group (Print setup and every print dialog)
    IDC_PRN_PRINT = 115,
    IDC_PRN_DEFAULT_PRINTER = 116,
    IDC_PRN_SPECIFIC_PRINTER = 117,
    IDC_PRN_PORTRAIT = 119,
    IDC_PRN_LANDSCAPE = 120,
    IDC_PRN_PAPER_SIZE = 121,
    IDC_PRN_PAPER_SOURCE = 122,
    IDC_PRN_CUSTOM_WIDTH = 123,
    IDC_PRN_CUSTOM_LENGTH = 124,
    IDC_PRN_RESOLUTION = 125,
    IDC_PRN_ORIENTATION_ICON = 126,
    IDC_PRN_TO_FILE = 127,
    IDC_PRN_COPIES = 128,
    IDC_PRN_PICTURE = 129,
    IDC_PRN_MARGIN_TOP = 131,
    IDC_PRN_MARGIN_BOTTOM = 133,
    IDC_PRN_MARGIN_LEFT = 135,
    IDC_PRN_MARGIN_RIGHT = 137,
    IDC_PRN_GAP_HORZ = 139,
    IDC_PRN_GAP_VERT = 141,
    IDC_PRN_PROPERTIES = 147,
    IDC_PRN_PREVIEW = 148,
    IDC_PRN_PRINTERS = 149,
    IDC_PRN_SETUP = 150,
    IDC_PRN_RESET = 151,
    IDC_PRN_FONT = 154,
    IDC_PRN_COPIES_SPIN = 1194,
    IDC_PRN_DEFAULT_NAME = 1401,
    IDC_PRN_PORT = 1402,
    IDC_PRN_DRIVER = 1403,
    IDC_PRN_COMMENT = 1404,
    IDC_PRN_ATTRIBUTES = 1405,
    IDC_PRN_ADVANCED = 2279,
    IDC_PRN_SKETCH = 1441,
    // the image layout
    IDC_PRN_DATA_FIELDS = 1391,
    IDC_PRN_FIELD_NAMES = 1392,
    IDC_PRN_FIELDS = 1422,
    IDC_PRN_FILE_NAME = 1426,
    IDC_PRN_HORZ_ALIGN = 1429,
    IDC_PRN_VERT_ALIGN = 1430,
    IDC_PRN_BORDER = 1439,
    IDC_PRN_ALL_FRAMES = 1577,
    IDC_PRN_USE_MARGINS = 2748,
    IDC_PRN_USE_DIMENSIONS = 2749,
    IDC_PRN_MARGIN_GROUP = 2750,
    IDC_PRN_BOTTOM_LABEL = 2751,
    IDC_PRN_RIGHT_LABEL = 2752,
    // the photo and thumbnail layouts
    IDC_PRN_ALL_PAGES = 1393,
    IDC_PRN_FROM_PAGE = 1394,
    IDC_PRN_SELECTED_ONLY = 1395,
    IDC_PRN_FROM = 1396,
    IDC_PRN_TO = 1397,
    IDC_PRN_FROM_SPIN = 1399,
    IDC_PRN_TO_SPIN = 1400,
    IDC_PRN_STYLE = 1423,
    IDC_PRN_HEADER = 1427,
    IDC_PRN_FOOTER = 1428,
    IDC_PRN_ROWS = 1508,
    IDC_PRN_COLUMNS = 1509,
    IDC_PRN_CROP = 2502,
    IDC_PRN_EDIT_FOOTER = 2506,
    IDC_PRN_EDIT_HEADER = 2507,
    IDC_PRN_BORDERLESS = 2745,
    // the header/footer editor
    IDC_HF_INSERT = 2411,
    IDC_HF_LEFT = 2508,
    IDC_HF_CENTER = 2509,
    IDC_HF_RIGHT = 2510,
    IDC_HF_TARGET = 2513,
    // the preview and its "Go to page"
    IDC_PPV_BACK = 1374,
    IDC_PPV_NEXT = 1375,
    IDC_PPV_FIRST = 1376,
    IDC_PPV_LAST = 1377,
    IDC_PPV_GOTO = 1378,
    IDC_PPV_ONE_TWO = 1379,
    IDC_PPV_STATUS = 1380,
    IDC_PPV_PAGE_NUMBER = 1386,
    IDC_PPV_PAGE_SPIN = 1387,
    IDC_PPV_AREA = 1388,
    IDC_PPV_LEFT_BOTTOM_SHADOW = 1392,
    IDC_PPV_LEFT_RIGHT_SHADOW = 1393,
    IDC_PPV_RIGHT_BOTTOM_SHADOW = 1394,
    IDC_PPV_RIGHT_RIGHT_SHADOW = 1396,
    // the progress
    IDC_PRN_PROGRESS_BAR = 1384,
    IDC_PRN_PROGRESS_TEXT = 1385,
    // "Tile with the window": the windows, and the side of the program's window (the radios
    // in the group's order: left, top, right, bottom)
    IDC_TILE_WINDOWS = 1383,
    IDC_TILE_LEFT = 1415,
    IDC_TILE_TOP = 1414,
    IDC_TILE_RIGHT = 1416,
    IDC_TILE_BOTTOM = 1417,
};

// The template of dialog id, or null when it is none of these.
const DLGTEMPLATE* FindPrintDialog(UINT id);
