// resources/corvan/item_dialogs.h
//
// The dialogs on one item: the lossless JPEG transformations and the crop question they may
// ask, and the pages of the item properties sheet (image, album, movie, file comments).
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_JPEG_TRANSFORM = 642,
    IDD_JPEG_CROP = 667,
    IDD_ITEM_IMAGE = 280,
    IDD_ITEM_IMAGE_VOLUME = 627,
    IDD_ITEM_ALBUM = 417,
    IDD_ITEM_MOVIE = 454,
    IDD_ITEM_COMMENTS = 418,
};

enum : WORD {
    // Lossless JPEG Transformations
    IDC_JPEG_NONE = 2308,
    IDC_JPEG_FLIP_HORZ = 2309,
    IDC_JPEG_FLIP_VERT = 2313,
    IDC_JPEG_ROTATE_90 = 2315,
    IDC_JPEG_ROTATE_180 = 2317,
    IDC_JPEG_ROTATE_270 = 2319,
    IDC_JPEG_TRANSPOSE = 2320,
    IDC_JPEG_TRANSVERSE = 2321,
    IDC_JPEG_GRAYSCALE = 2322,
    IDC_JPEG_PREVIEW = 1179,
    // JPEG Transform (the crop question)
    IDC_CROP_ICON = 2500,
    IDC_CROP_NO = 2501,
    IDC_CROP_YES = 2502,
    IDC_CROP_RECOMPRESS = 2503,
    IDC_CROP_RECOMPRESS_TEXT = 2504,
    // the item pages
    IDC_ITEM_NAME = 1045,
    IDC_ITEM_FILE_SIZE = 1032,
    IDC_ITEM_MODIFIED = 1125,
    IDC_ITEM_WIDTH = 1123,
    IDC_ITEM_HEIGHT = 1124,
    IDC_ITEM_COLORS = 1131,
    IDC_ITEM_FORMAT = 1126,
    IDC_ITEM_SUBFORMAT = 1062,
    IDC_ITEM_RESOLUTION = 1127,
    IDC_ITEM_SIZE = 1281,
    IDC_ITEM_PAGES = 1562,
    IDC_ITEM_PAGE = 1565,
    IDC_ITEM_PAGE_SPIN = 1566,
    IDC_ITEM_PAGE_LABEL = 1564,
    IDC_ITEM_GROUP = 1563,
    IDC_ITEM_VOLUME_SERIAL = 2269,
    IDC_ITEM_VOLUME_LABEL = 2270,
    IDC_ITEM_ALBUM_NAME = 1381,
    IDC_ITEM_MOVIE_TYPE = 1505,
    IDC_ITEM_MOVIE_DEVICE = 1507,
    IDC_ITEM_MOVIE_SIZE = 1502,
    IDC_ITEM_MOVIE_LENGTH = 1503,
    IDC_ITEM_COMMENTS_LIST = 1383,
    IDC_ITEM_COPY_ALL = 1389,
};

// The transformation radio buttons in the order of their codes (0 none .. 7 -90).
inline constexpr WORD kJpegTransformIds[8]
    = { IDC_JPEG_NONE, IDC_JPEG_FLIP_HORZ, IDC_JPEG_FLIP_VERT, IDC_JPEG_TRANSPOSE,
          IDC_JPEG_TRANSVERSE, IDC_JPEG_ROTATE_90, IDC_JPEG_ROTATE_180, IDC_JPEG_ROTATE_270 };

// The template of id, or null.
const DLGTEMPLATE* FindItemDialog(UINT id);
