// resources/corvan/image_file_dialogs.h
//
// The panels the image file choosers add below the system's own controls: the open dialog's
// preview and file information, and the save dialog's format options.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_OPEN_IMAGE_PANEL = 338,
    IDD_SAVE_IMAGE_PANEL = 343,
};

enum : WORD {
    IDC_OPEN_PREVIEW_BOX = 148,
    IDC_OPEN_IMAGE_SIZE = 1045,
    IDC_OPEN_FORMAT = 1062,
    IDC_OPEN_PREVIEW = 1273,
    IDC_OPEN_COLORS = 1278,
    IDC_OPEN_SUBFORMAT = 1279,
    IDC_OPEN_MEMORY = 1280,
    IDC_OPEN_FILE_SIZE = 1308,
    IDC_OPEN_PAGES = 1578,
    // save
    IDC_SAVE_RESET = 99,
    IDC_SAVE_QUALITY_EDIT = 1045,
    IDC_SAVE_SUBFORMAT = 1285,
    IDC_SAVE_DEPTH = 1286,
    IDC_SAVE_QUALITY = 1287,
    IDC_SAVE_QUALITY_SPIN = 1289,
    IDC_SAVE_PALETTE = 1292,
    IDC_SAVE_DITHERING = 1294,
    IDC_SAVE_KEEP_DATE = 2784,
};

// The template of id, or null.
const DLGTEMPLATE* FindImageFileDialog(UINT id);
