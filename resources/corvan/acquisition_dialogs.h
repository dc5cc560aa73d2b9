// resources/corvan/acquisition_dialogs.h
//
// The templates of the acquisition dialogs: the advanced scanner settings asked before an
// acquisition.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_TWAIN_ADVANCED = 307,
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
};

// The template of id, or null.
const DLGTEMPLATE* FindAcquisitionDialog(UINT id);
