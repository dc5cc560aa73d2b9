// resources/corvan/image_file_dialogs.h
//
// The panels the image file choosers add below the system's own controls: the open dialog's
// preview and file information, and the save dialog's format options; the pages of the
// EXIF editor; and the page of the Canon CRW development settings.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_OPEN_IMAGE_PANEL = 338,
    IDD_SAVE_IMAGE_PANEL = 343,
    IDD_EXIF_ORIENTATION = 768,
    IDD_CRW_SETTINGS = 769,
    IDD_EXIF_MISC = 770,
    IDD_EXIF_DATES = 771,
    IDD_EXIF_WARNING = 772,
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
    // EXIF editor
    IDC_EXIF_PREVIEW = 2864,
    IDC_EXIF_ORIENTATION_APPLY = 2903,
    IDC_EXIF_ARTIST = 2652,
    IDC_EXIF_COMMENTS = 2653,
    IDC_EXIF_ARTIST_APPLY = 2914,
    IDC_EXIF_COMMENTS_APPLY = 2916,
    IDC_EXIF_COPYRIGHT_APPLY = 2917,
    IDC_EXIF_COPYRIGHT = 2918,
    IDC_EXIF_TAKEN_TIME = 2929,
    IDC_EXIF_TAKEN_DATE = 2930,
    IDC_EXIF_TAKEN_LEAVE = 2931, // then Apply, Delete
    IDC_EXIF_APPLY_TO_ALL = 2934,
    IDC_EXIF_MODIFIED_DATE = 2935,
    IDC_EXIF_MODIFIED_TIME = 2936,
    IDC_EXIF_MODIFIED_LEAVE = 2937,
    IDC_EXIF_DIGITIZED_DATE = 2940,
    IDC_EXIF_DIGITIZED_TIME = 2941,
    IDC_EXIF_DIGITIZED_LEAVE = 2942,
    IDC_EXIF_MODIFIED_GROUP = 2945,
    IDC_EXIF_DIGITIZED_GROUP = 2946,
    IDC_EXIF_BACKUP = 2947,
    IDC_EXIF_HIDE_WARNING = 2948,
    IDC_EXIF_BACKUP_FOLDER = 2703,
    // Canon CRW development settings
    IDC_CRW_RESET = 99,
    IDC_CRW_ALL_BY_DEFAULT = 151,
    IDC_CRW_CLEAR = 152,
    IDC_CRW_APPLY = 1616,
    IDC_CRW_GAMMA_TABLE = 2926,
    IDC_CRW_LINEAR = 2950,
    IDC_CRW_FALSE_COLOR = 2951,
    IDC_CRW_FALSE_RESOLUTION = 2952,
    IDC_CRW_LIGHT_SOURCE = 2953,
    IDC_CRW_PHOTO_EFFECT = 2954,
    IDC_CRW_CONTRAST = 2955,
    IDC_CRW_COLOR_DEPTH = 2956,
    IDC_CRW_ENHANCE = 2957,
    IDC_CRW_EDGE_LEVEL = 2958,
    IDC_CRW_EDGE_FREQUENCY = 2959,
    IDC_CRW_GAMMA = 2960,
    IDC_CRW_COLOR_MATRIX = 2961,
    IDC_CRW_HUE = 2962,
    IDC_CRW_COLOR_SPACE = 2963,
    IDC_CRW_POSITION_X = 2964,
    IDC_CRW_POSITION_Y = 2965,
    IDC_CRW_TEMPERATURE = 2966,
    IDC_CRW_DIGITAL_GAIN_BOX = 2967,
    IDC_CRW_DIGITAL_GAIN = 2968,
};

// The orientation page's radio buttons in order, and the orientation each stands for.
inline constexpr WORD kExifOrientationIds[9]
    = { 2905, 2906, 2907, 2908, 2909, 2910, 2911, 2912, 2913 };
inline constexpr int kExifOrientationValues[9] = { 0, 1, 3, 6, 8, 2, 4, 7, 5 };

// The template of id, or null.
const DLGTEMPLATE* FindImageFileDialog(UINT id);
