// resources/corvan/item_dialogs.cpp
//
// The JPEG transformation dialog with its preview box, the crop question, and the item
// property pages: labels on the left, the values read-only on the right.
#include "resources/corvan/item_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// DS_CENTER places the dialog, so the zero position in the templates is not where it appears.
// DS_SETFONT makes the point size and face name in the template count.
constexpr DWORD kPopup
    = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Pages are child windows that the property sheet places, so they have no DS_CENTER. A Win32 sheet
// takes the text of a tab from the template's title unless the page overrides it.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT;
// Has neither WS_GROUP nor WS_TABSTOP; only the first button of a set adds them. In the
// transformation dialog the group runs from "None" up to the GrayScale check box, whose own
// WS_GROUP ends it, so choosing one of the eight clears the other seven and leaves the check box
// alone.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
// BS_PUSHBUTTON is 0, so adding BS_DEFPUSHBUTTON with an or gives a proper default button.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// With no SS_ style a static is SS_LEFT, which is 0 and wraps its text. The long explanations in
// the crop question rely on this to fill their 182 by 26 boxes.
constexpr DWORD kLabel = WS_VISIBLE;
// Values do not wrap. A row is 8 units high, one line, so a long file name is cut at the right
// edge; with wrapping, the words moved to a second line would be lost below the row.
constexpr DWORD kValue = WS_VISIBLE | SS_LEFTNOWORDWRAP;

// ---- Lossless JPEG Transformations ----------------------------------------------------------

// The window layer gives a click to the first control under it, so no frame lies over the
// radio buttons: their caption stands above them.
const DLGITEMTEMPLATE kTransformItems[] = {
    { "Static", "Transform:", 0xFFFF, kLabel, 0, 7, 8, 120, 8 },
    { "Button", "None", IDC_JPEG_NONE, kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 20, 100, 10 },
    { "Button", "Flip Horz", IDC_JPEG_FLIP_HORZ, kRadio, 0, 14, 32, 100, 10 },
    { "Button", "Flip Vert", IDC_JPEG_FLIP_VERT, kRadio, 0, 14, 44, 100, 10 },
    { "Button", "+90", IDC_JPEG_ROTATE_90, kRadio, 0, 14, 56, 100, 10 },
    { "Button", "180", IDC_JPEG_ROTATE_180, kRadio, 0, 14, 68, 100, 10 },
    { "Button", "-90", IDC_JPEG_ROTATE_270, kRadio, 0, 14, 80, 100, 10 },
    { "Button", "Transpose", IDC_JPEG_TRANSPOSE, kRadio, 0, 14, 92, 100, 10 },
    { "Button", "Transverse", IDC_JPEG_TRANSVERSE, kRadio, 0, 14, 104, 100, 10 },
    { "Button", "GrayScale (cannot be undone!)", IDC_JPEG_GRAYSCALE,
        WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 7, 128, 150, 10 },
    { "Button", "", IDC_JPEG_PREVIEW, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 134, 7, 150,
        114 },
    { "Button", "OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 180, 128, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 234, 128, 50, 14 },
};
// The size leaves a margin of 7 units: the preview ends at 134 + 150 = 284 of 291, and the buttons
// end at 128 + 14 = 142 of 149. The item count is taken from the array, so it follows when
// controls are added.
const DLGTEMPLATE kTransform = { kPopup, 0, "Lossless JPEG Transformations", 8, "MS Sans Serif", 0,
    0, 291, 149, kTransformItems, static_cast<WORD>(std::size(kTransformItems)) };

// ---- JPEG Transform (crop question) ------------------------------------------------------------

const DLGITEMTEMPLATE kCropItems[] = {
    { "Static", "", IDC_CROP_ICON, WS_VISIBLE | SS_ICON, 0, 7, 7, 20, 20 },
    { "Static", "This operation may crop several pixels from right/bottom borders of the image!",
        0xFFFF, kLabel, 0, 34, 9, 226, 18 },
    { "Button", "&Do not crop", IDC_CROP_NO, kButton | BS_DEFPUSHBUTTON, 0, 7, 34, 64, 14 },
    { "Static",
        "Apply the operation without cropping. Note that the resulting image may have junk data "
        "at its borders.",
        0xFFFF, kLabel, 0, 78, 34, 182, 26 },
    { "Button", "&Crop", IDC_CROP_YES, kButton, 0, 7, 64, 64, 14 },
    { "Static",
        "Apply the operation with cropping. Several pixels may be removed from the right/bottom "
        "borders of the image.",
        0xFFFF, kLabel, 0, 78, 64, 182, 26 },
    { "Button", "&Recompress", IDC_CROP_RECOMPRESS, kButton, 0, 7, 94, 64, 14 },
    { "Static",
        "Apply the operation and then recompress the image. Note that it will not be a lossless "
        "operation.",
        IDC_CROP_RECOMPRESS_TEXT, kLabel, 0, 78, 94, 182, 26 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 210, 124, 50, 14 },
};
// "&Do not crop" is the default button, so Enter picks it. Of the explanations only the one on
// recompressing has an id, which lets code address it along with its button; the others are
// 0xFFFF.
const DLGTEMPLATE kCrop = { kPopup, 0, "JPEG Transform", 8, "MS Sans Serif", 0, 0, 267, 145,
    kCropItems, static_cast<WORD>(std::size(kCropItems)) };

// ---- item pages ---------------------------------------------------------------------------------

#define ROW(y, text, id)                                                                           \
    { "Static", text, 0xFFFF, kLabel, 0, 14, y, 60, 8 },                                           \
    {                                                                                              \
        "Static", "", id, kValue, 0, 78, y, 180, 8                                                 \
    }

// A frame is made before what it holds (it is painted first); the page edit and its spin lie
// outside it, since the window layer gives a click to the first control under it.
#define IMAGE_ROWS                                                                                 \
    ROW(8, "Name:", IDC_ITEM_NAME), ROW(20, "File size:", IDC_ITEM_FILE_SIZE),                     \
        ROW(32, "Modified:", IDC_ITEM_MODIFIED),                                                   \
        { "Button", "Image", IDC_ITEM_GROUP, WS_VISIBLE | BS_GROUPBOX, 0, 7, 46, 256, 112 },       \
        ROW(60, "Format:", IDC_ITEM_FORMAT), ROW(72, "Sub-format:", IDC_ITEM_SUBFORMAT),           \
        ROW(84, "Width:", IDC_ITEM_WIDTH), ROW(96, "Height:", IDC_ITEM_HEIGHT),                    \
        ROW(108, "Colors:", IDC_ITEM_COLORS), ROW(120, "Resolution:", IDC_ITEM_RESOLUTION),        \
        ROW(132, "Size:", IDC_ITEM_SIZE), ROW(144, "Total pages:", IDC_ITEM_PAGES),                \
        { "Static", "Page:", IDC_ITEM_PAGE_LABEL, kLabel, 0, 14, 166, 60, 8 },                     \
        { "Edit", "", IDC_ITEM_PAGE, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 78, 164,  \
            40, 12 },                                                                              \
    {                                                                                              \
        "msctls_updown32", "", IDC_ITEM_PAGE_SPIN,                                                 \
            WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_AUTOBUDDY, 0, 118, \
            164, 10, 12                                                                            \
    }

// 26 controls: eleven rows of a label and a value, the frame, and the page label, edit and spin.
// UDS_AUTOBUDDY pairs the spin with the control made just before it, so the spin must stay
// directly behind the page edit.
const DLGITEMTEMPLATE kImageItems[] = { IMAGE_ROWS };
// The item pages all measure 270 by 218. Here the controls end at 176, and the space below is what
// kImageVolumePage uses for its frame.
const DLGTEMPLATE kImagePage = { kPage, 0, "Image", 8, "MS Sans Serif", 0, 0, 270, 218, kImageItems,
    static_cast<WORD>(std::size(kImageItems)) };

// The volume frame spans 182 to 216, just inside the page height of 218. Its rows are 10 units
// apart, not 12 as above, so that the second ends at 212, within the frame. The frame comes before
// its rows for the same reason as the "Image" one.
const DLGITEMTEMPLATE kImageVolumeItems[] = {
    IMAGE_ROWS,
    { "Button", "Volume", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 7, 182, 256, 34 },
    ROW(194, "Serial number:", IDC_ITEM_VOLUME_SERIAL),
    ROW(204, "Label:", IDC_ITEM_VOLUME_LABEL),
};
const DLGTEMPLATE kImageVolumePage = { kPage, 0, "Image", 8, "MS Sans Serif", 0, 0, 270, 218,
    kImageVolumeItems, static_cast<WORD>(std::size(kImageVolumeItems)) };

// Control ids are unique only within one page, and this one reuses those of the image page. What
// is written to IDC_ITEM_MODIFIED appears here beside "Created:", and IDC_ITEM_NAME is the file
// name, apart from the album's own name.
const DLGITEMTEMPLATE kAlbumItems[] = {
    ROW(8, "Album name:", IDC_ITEM_ALBUM_NAME),
    ROW(20, "File name:", IDC_ITEM_NAME),
    ROW(32, "File size:", IDC_ITEM_FILE_SIZE),
    ROW(44, "Created:", IDC_ITEM_MODIFIED),
};
const DLGTEMPLATE kAlbumPage = { kPage, 0, "Album", 8, "MS Sans Serif", 0, 0, 270, 218, kAlbumItems,
    static_cast<WORD>(std::size(kAlbumItems)) };

// The first three rows have the ids and places they have on the image page. "Size:" is
// IDC_ITEM_MOVIE_SIZE, distinct from both IDC_ITEM_FILE_SIZE above it and the image page's
// IDC_ITEM_SIZE.
const DLGITEMTEMPLATE kMovieItems[] = {
    ROW(8, "Name:", IDC_ITEM_NAME),
    ROW(20, "File size:", IDC_ITEM_FILE_SIZE),
    ROW(32, "Modified:", IDC_ITEM_MODIFIED),
    ROW(50, "Type:", IDC_ITEM_MOVIE_TYPE),
    ROW(62, "Device:", IDC_ITEM_MOVIE_DEVICE),
    ROW(74, "Size:", IDC_ITEM_MOVIE_SIZE),
    ROW(86, "Length:", IDC_ITEM_MOVIE_LENGTH),
};
const DLGTEMPLATE kMoviePage = { kPage, 0, "Movie", 8, "MS Sans Serif", 0, 0, 270, 218, kMovieItems,
    static_cast<WORD>(std::size(kMovieItems)) };

#undef IMAGE_ROWS
#undef ROW

// A template cannot describe columns, so a list in LVS_REPORT style needs them inserted at run
// time before it shows its rows. The list view class must be registered before the page is
// created, as must the up-down class for the image pages.
const DLGITEMTEMPLATE kCommentsItems[] = {
    { "SysListView32", "", IDC_ITEM_COMMENTS_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, 7, 7, 256, 184 },
    { "Button", "&Copy All", IDC_ITEM_COPY_ALL, kButton, 0, 195, 196, 50, 14 },
};
const DLGTEMPLATE kCommentsPage = { kPage, 0, "File comments", 8, "MS Sans Serif", 0, 0, 270, 218,
    kCommentsItems, static_cast<WORD>(std::size(kCommentsItems)) };

struct Row {
    UINT id;
    const DLGTEMPLATE* dialog;
};
// The templates are local to this source, so a dialog can be reached from elsewhere only through a
// row here. Order is free, but each id may appear once, since the first match wins.
const Row kRows[] = {
    { IDD_JPEG_TRANSFORM, &kTransform },
    { IDD_JPEG_CROP, &kCrop },
    { IDD_ITEM_IMAGE, &kImagePage },
    { IDD_ITEM_IMAGE_VOLUME, &kImageVolumePage },
    { IDD_ITEM_ALBUM, &kAlbumPage },
    { IDD_ITEM_MOVIE, &kMoviePage },
    { IDD_ITEM_COMMENTS, &kCommentsPage },
};

} // namespace

// Walks the rows until the id matches: 417 passes the first four and returns the album page from
// the fifth. The template is static, so callers neither free it nor need to copy it.
const DLGTEMPLATE* FindItemDialog(UINT id)
{
    for (const Row& row : kRows)
        if (row.id == id)
            return row.dialog;
    // An id without a row gives null, which callers have to check before they create a dialog from
    // the result.
    return nullptr;
}
