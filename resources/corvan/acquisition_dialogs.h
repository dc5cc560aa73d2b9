// resources/corvan/acquisition_dialogs.h
//
// The templates of the acquisition dialogs: the advanced scanner settings asked before an
// acquisition, the camera's pictures to import and the progress of their transfer.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_TWAIN_ADVANCED = 307,
    IDD_WIA_SELECT = 751,
    IDD_WIA_TRANSFER = 753,
};

enum : WORD {
    IDC_TWAIN_DEFAULTS = 151,
    IDC_TWAIN_X = 1045,
    IDC_TWAIN_WIDTH = 1062,
    IDC_TWAIN_SOURCES = 1080,
    IDC_TWAIN_Y = 1200,
    IDC_TWAIN_HEIGHT = 1201,
    IDC_TWAIN_RESOLUTION = 1206,
    IDC_TWAIN_BITS_SPIN = 1207,
    IDC_TWAIN_BITS_DEFAULT = 1213,
    IDC_TWAIN_BITS_1 = 1214,
    IDC_TWAIN_BITS_4 = 1215,
    IDC_TWAIN_BITS_8 = 1216,
    IDC_TWAIN_BITS_24 = 1217,
    IDC_TWAIN_BITS_CUSTOM = 1218,
    IDC_TWAIN_BITS = 1219,
    IDC_TWAIN_X_DEFAULT = 1432,
    IDC_TWAIN_Y_DEFAULT = 1433,
    IDC_TWAIN_WIDTH_DEFAULT = 1434,
    IDC_TWAIN_HEIGHT_DEFAULT = 1435,
    IDC_TWAIN_PIXEL_TYPE = 1442,
    IDC_TWAIN_ORIENTATION = 1443,
    IDC_TWAIN_BRIGHTNESS_DEFAULT = 1444,
    IDC_TWAIN_BRIGHTNESS = 1445,
    IDC_TWAIN_BRIGHTNESS_SPIN = 1446,
    IDC_TWAIN_CONTRAST_DEFAULT = 1447,
    IDC_TWAIN_CONTRAST = 1448,
    IDC_TWAIN_CONTRAST_SPIN = 1449,
    // the camera's pictures
    IDC_WIA_ITEMS = 2701,
    IDC_WIA_ITEM_INFO = 2652,
    IDC_WIA_DELETE_AFTER = 2802,
    IDC_WIA_CHECK_ALL = 2805,
    IDC_WIA_CLEAR_ALL = 2806,
    IDC_WIA_PROTECTED = 2812,
    IDC_WIA_SELECTED_COUNT = 2814,
    IDC_WIA_DEVICE = 2816,
    IDC_WIA_FROM_SELECTED = 2825,
    IDC_WIA_NEW_FILES = 2864,
    IDC_WIA_AUTO_ROTATE = 2949,
    // the transfer
    IDC_WIA_OVERALL = 1384,
    IDC_WIA_COUNT = 2551,
    IDC_WIA_FILE_NAME = 2604,
    IDC_WIA_THUMBNAIL = 2823,
    IDC_WIA_FILE_PROGRESS = 2824,
};

// The template of id, or null.
const DLGTEMPLATE* FindAcquisitionDialog(UINT id);
