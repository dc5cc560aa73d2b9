// resources/corvan/image_file_dialogs.cpp
//
// The open image dialog's panel: the preview box (made square by the dialog), the Preview
// switch and the file's information.
#include "resources/corvan/image_file_dialogs.h"

#include <iterator>

namespace {

// Captions use the plain static style. In the tables they carry the id 0xFFFF, the usual number
// for a control that no code looks up, so several can share it in one dialog.
constexpr DWORD kLabel = WS_VISIBLE;
// Values filled in at run time stay on one line and are clipped at the right edge. With wrapping,
// a long text would break onto a second line that the height of 8 cannot show.
constexpr DWORD kValue = WS_VISIBLE | SS_LEFTNOWORDWRAP;

// An entry ends with x, y, width and height in dialog units. The information rows step by 11 (6,
// 17, 28 up to 72), with values from 150 to 150 + 138 = 288 of the panel's 290. The preview box is
// an owner-drawn button, so its parent paints it, and being disabled it takes neither clicks nor
// focus.
const DLGITEMTEMPLATE kOpenPanelItems[] = {
    { "Button", "", IDC_OPEN_PREVIEW_BOX, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 7, 4, 80,
        80 },
    { "Button", "Pre&view", IDC_OPEN_PREVIEW, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 88,
        80, 10 },
    { "Static", "Image size:", 0xFFFF, kLabel, 0, 96, 6, 52, 8 },
    { "Static", "", IDC_OPEN_IMAGE_SIZE, kValue, 0, 150, 6, 138, 8 },
    { "Static", "Colors:", 0xFFFF, kLabel, 0, 96, 17, 52, 8 },
    { "Static", "", IDC_OPEN_COLORS, kValue, 0, 150, 17, 138, 8 },
    { "Static", "Format:", 0xFFFF, kLabel, 0, 96, 28, 52, 8 },
    { "Static", "", IDC_OPEN_FORMAT, kValue, 0, 150, 28, 138, 8 },
    { "Static", "Sub-format:", 0xFFFF, kLabel, 0, 96, 39, 52, 8 },
    { "Static", "", IDC_OPEN_SUBFORMAT, kValue, 0, 150, 39, 138, 8 },
    { "Static", "Size in memory:", 0xFFFF, kLabel, 0, 96, 50, 52, 8 },
    { "Static", "", IDC_OPEN_MEMORY, kValue, 0, 150, 50, 138, 8 },
    { "Static", "Total pages:", 0xFFFF, kLabel, 0, 96, 61, 52, 8 },
    { "Static", "", IDC_OPEN_PAGES, kValue, 0, 150, 61, 138, 8 },
    { "Static", "File size:", 0xFFFF, kLabel, 0, 96, 72, 52, 8 },
    { "Static", "", IDC_OPEN_FILE_SIZE, kValue, 0, 150, 72, 138, 8 },
};
// WS_CHILD with DS_CONTROL makes this a panel inside another dialog and lets Tab run from the
// surrounding controls through its own. The item count is taken from the table, so a new row needs
// no second edit here.
const DLGTEMPLATE kOpenPanel
    = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, "MS Sans Serif", 0, 0, 290, 102,
          kOpenPanelItems, static_cast<WORD>(std::size(kOpenPanelItems)) };

// This kind of combo box takes no typed text, just a choice from its entries. The height given to
// it in the tables covers the opened list, so it may reach over the rows beneath.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// Order matters here. Tab follows the table, and a radio group runs from one WS_GROUP control to
// the next, so Don't rotate image carries that style to keep the rotation choices apart from
// Overwrite to Replace. An auto-buddy up-down attaches to the control before it, so the two spins
// must directly follow their edits. The bytes C2 B0 are the degree sign in UTF-8.
const DLGITEMTEMPLATE kSavePanelItems[] = {
    { "Static", "Sub-format:", 0xFFFF, kLabel, 0, 7, 6, 60, 8 },
    { "ComboBox", "", IDC_SAVE_SUBFORMAT, kList, 0, 70, 4, 210, 100 },
    { "Static", "Color depth:", 0xFFFF, kLabel, 0, 7, 22, 60, 8 },
    { "ComboBox", "", IDC_SAVE_DEPTH, kList, 0, 70, 20, 210, 100 },
    { "Static", "Palette:", 0xFFFF, kLabel, 0, 7, 38, 60, 8 },
    { "ComboBox", "", IDC_SAVE_PALETTE, kList, 0, 70, 36, 210, 100 },
    { "Static", "Dithering:", 0xFFFF, kLabel, 0, 7, 54, 60, 8 },
    { "ComboBox", "", IDC_SAVE_DITHERING, kList, 0, 70, 52, 210, 100 },
    // The factor runs from 2 (best, at the slider's left) to 255 (smallest file); what it
    // writes is shown beside it as the JPEG quality.
    { "Static", "Q factor:", 0xFFFF, kLabel, 0, 7, 71, 60, 8 },
    { "msctls_trackbar32", "", IDC_SAVE_QUALITY, WS_VISIBLE | WS_TABSTOP, 0, 70, 68, 110, 14 },
    { "Edit", "", IDC_SAVE_QUALITY_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 182,
        69, 28, 12 },
    { "msctls_updown32", "", IDC_SAVE_QUALITY_SPIN,
        WS_VISIBLE | 0x0002 /* buddy int */ | 0x0004 /* right */ | 0x0010 /* auto buddy */
            | 0x0020 /* arrow keys */,
        0, 210, 69, 10, 12 },
    { "Static", "", IDC_SAVE_QUALITY_SHOWN, kValue, 0, 224, 71, 64, 8 },
    { "Button", "Keep original modif. date", IDC_SAVE_KEEP_DATE,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 88, 150, 10 },
    { "Button", "&Reset all options", IDC_SAVE_RESET, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
        200, 86, 80, 14 },
    // Where the page goes in a multi-page file.
    { "Button", "Multi-page", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 7, 102, 136, 72 },
    { "Button", "Overwrite", IDC_SAVE_OVERWRITE,
        WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 13, 113, 60, 10 },
    { "Button", "Append", IDC_SAVE_APPEND, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 13, 125, 60, 10 },
    { "Button", "Insert", IDC_SAVE_INSERT, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 13, 137, 60, 10 },
    { "Button", "Replace", IDC_SAVE_REPLACE, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 13, 149, 60, 10 },
    { "Static", "Page:", 0xFFFF, kLabel, 0, 76, 125, 24, 8 },
    { "Edit", "1", IDC_SAVE_PAGE_NUMBER, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 100,
        123, 30, 12 },
    { "msctls_updown32", "", IDC_SAVE_PAGE_SPIN,
        WS_VISIBLE | 0x0002 /* buddy int */ | 0x0004 /* right */ | 0x0010 /* auto buddy */
            | 0x0020 /* arrow keys */,
        0, 130, 123, 10, 12 },
    { "Button", "Save all pages", IDC_SAVE_ALL_PAGES, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
        13, 161, 126, 10 },
    // What is done to the picture on its way into the file.
    { "Button", "Rotate and flip", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 148, 102, 136, 84 },
    { "Button", "Don't rotate image", IDC_SAVE_NO_ROTATION,
        WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 154, 113, 126, 10 },
    { "Button", "Rotate 90\xC2\xB0 clockwise", IDC_SAVE_ROTATE_CW, WS_VISIBLE | BS_AUTORADIOBUTTON,
        0, 154, 125, 126, 10 },
    { "Button", "Rotate 90\xC2\xB0 counter-clockwise", IDC_SAVE_ROTATE_CCW,
        WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 154, 137, 126, 10 },
    { "Button", "Rotate 180\xC2\xB0", IDC_SAVE_ROTATE_180, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 154,
        149, 126, 10 },
    { "Button", "Flip vertically", IDC_SAVE_FLIP_VERTICAL,
        WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 154, 161, 126, 10 },
    { "Button", "Flip horizontally", IDC_SAVE_FLIP_HORIZONTAL,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 154, 173, 126, 10 },
    { "Static", "Resolution (dpi):", 0xFFFF, kLabel, 0, 7, 192, 60, 8 },
    { "Edit", "", IDC_SAVE_RESOLUTION_X, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 70,
        190, 36, 12 },
    { "Static", "x", 0xFFFF, kLabel, 0, 109, 192, 6, 8 },
    { "Edit", "", IDC_SAVE_RESOLUTION_Y, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 117,
        190, 36, 12 },
    { "Button", "Pre&view...", IDC_SAVE_PREVIEW, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 200,
        189, 80, 14 },
};
// The lowest control, the Preview button, ends at 189 + 14 = 203 of 208. Rows added below it need
// a greater height here, as a panel clips what lies outside it.
const DLGTEMPLATE kSavePanel
    = { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8, "MS Sans Serif", 0, 0, 290, 208,
          kSavePanelItems, static_cast<WORD>(std::size(kSavePanelItems)) };

// The save preview: the file as it was written, and its size.
const DLGITEMTEMPLATE kPreviewItems[] = {
    { "Button", "", IDC_PREVIEW_BOX, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 7, 7, 246, 180 },
    { "Static", "File size:", 0xFFFF, kLabel, 0, 7, 195, 40, 8 },
    { "Static", "", IDC_PREVIEW_FILE_SIZE, kValue, 0, 50, 195, 90, 8 },
    { "Button", "&Save", IDOK, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, 145, 192,
        50, 14 },
    { "Button", "Close", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 203, 192, 50,
        14 },
};
// A captioned window of its own, unlike the panels. Save is created disabled and stays so until
// the dialog's code enables it; Close is the default button, the one Enter presses when no other
// button has the focus.
const DLGTEMPLATE kPreviewDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
          "Preview: Save image file", 8, "MS Sans Serif", 0, 0, 260, 214, kPreviewItems,
          static_cast<WORD>(std::size(kPreviewItems)) };

// A page is a child created without WS_VISIBLE, so its host has to show it. The caption style goes
// with the title in the template, such as Dates, in the form property sheets use to name their
// tabs.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT;
// Leaves out WS_GROUP and WS_TABSTOP. The first button of a set adds both, so Tab enters the set
// once and the arrow keys move inside it.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;

// Builds radio button i with the id at that index of kExifOrientationIds, at y = 20 + 12 * i:
// button 0 lies at 20 and button 8 at 116. Button 0 alone starts the group and takes the tab stop.
#define ORIENTATION_RADIO(i, text)                                                                 \
    {                                                                                              \
        "Button", text, kExifOrientationIds[i], kRadio | ((i) == 0 ? WS_GROUP | WS_TABSTOP : 0u),  \
            0, 140, static_cast<short>(20 + 12 * (i)), 150, 10                                     \
    }
// The texts must keep the order of kExifOrientationIds and kExifOrientationValues, which share one
// index. Rotated +90 is entry 3, so it gets id 2908 and stands for orientation 6; swapping two
// texts alone would make a button promise the wrong turn.
const DLGITEMTEMPLATE kOrientationItems[] = {
    { "Button", "Apply", IDC_EXIF_ORIENTATION_APPLY, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
        140, 6, 60, 10 },
    ORIENTATION_RADIO(0, "Undefined"),
    ORIENTATION_RADIO(1, "Normal"),
    ORIENTATION_RADIO(2, "Rotated 180"),
    ORIENTATION_RADIO(3, "Rotated +90"),
    ORIENTATION_RADIO(4, "Rotated -90"),
    ORIENTATION_RADIO(5, "Flipped horizontally"),
    ORIENTATION_RADIO(6, "Flipped vertically"),
    ORIENTATION_RADIO(7, "Rotated +90, flipped vertically"),
    ORIENTATION_RADIO(8, "Rotated -90, flipped vertically"),
    { "Button", "", IDC_EXIF_PREVIEW, WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, 0, 7, 7, 124, 124 },
};
#undef ORIENTATION_RADIO
// The three EXIF pages share one size, 300 by 140, so changing between them needs no new layout.
const DLGTEMPLATE kOrientationPage = { kPage, 0, "Orientation", 8, "MS Sans Serif", 0, 0, 300, 140,
    kOrientationItems, static_cast<WORD>(std::size(kOrientationItems)) };

constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Each check box is paired with the edit after it. The comments edit is multi-line but keeps
// ES_AUTOHSCROLL from kEdit, so a long line scrolls sideways and is not wrapped.
const DLGITEMTEMPLATE kMiscItems[] = {
    { "Button", "Artist", IDC_EXIF_ARTIST_APPLY, kCheck, 0, 7, 8, 70, 10 },
    { "Edit", "", IDC_EXIF_ARTIST, kEdit, 0, 80, 6, 210, 12 },
    { "Button", "Copyright", IDC_EXIF_COPYRIGHT_APPLY, kCheck, 0, 7, 26, 70, 10 },
    { "Edit", "", IDC_EXIF_COPYRIGHT, kEdit, 0, 80, 24, 210, 12 },
    { "Button", "User comments", IDC_EXIF_COMMENTS_APPLY, kCheck, 0, 7, 44, 70, 10 },
    { "Edit", "", IDC_EXIF_COMMENTS, kEdit | ES_MULTILINE | ES_AUTOVSCROLL, 0, 80, 42, 210, 60 },
};
const DLGTEMPLATE kMiscPage = { kPage, 0, "Miscellaneous", 8, "MS Sans Serif", 0, 0, 300, 140,
    kMiscItems, static_cast<WORD>(std::size(kMiscItems)) };

// Expands to six entries: a frame, three radio buttons and the date and time pickers. Apply and
// Delete get the ids leave + 1 and leave + 2, so those numbers must stay free in the header:
// IDC_EXIF_TAKEN_LEAVE is 2931, which takes 2932 and 2933, and 2934 is the next one defined. y is
// used without brackets, so pass a plain number; with 4, Leave lies at 16 and Apply at 28.
#define DATE_ROW(y, group, groupText, leave, date, time)                                           \
    { "Button", groupText, group, WS_VISIBLE | BS_GROUPBOX, 0, 4, y, 292, 40 },                    \
        { "Button", "Leave", leave, kRadio | WS_GROUP | WS_TABSTOP, 0, 10, y + 12, 50, 10 },       \
        { "Button", "Apply", static_cast<WORD>((leave) + 1), kRadio, 0, 10, y + 24, 50, 10 },      \
        { "Button", "Delete", static_cast<WORD>((leave) + 2), kRadio, 0, 64, y + 12, 50, 10 },     \
        { "SysDateTimePick32", "", date, WS_VISIBLE | WS_TABSTOP, 0, 120, y + 11, 80, 13 },        \
    {                                                                                              \
        "SysDateTimePick32", "", time, WS_VISIBLE | WS_TABSTOP | 0x0009 /* time format */, 0, 206, \
            y + 11, 80, 13                                                                         \
    }
// The frames start 44 units apart and are 40 tall. The check box at y 29 belongs to the first
// frame, under its pickers, and follows that row in the table so that Tab reaches it next. The
// other two frames have ids of their own, which lets code address them.
const DLGITEMTEMPLATE kDatesItems[] = {
    DATE_ROW(
        4, 0xFFFF, "Date taken", IDC_EXIF_TAKEN_LEAVE, IDC_EXIF_TAKEN_DATE, IDC_EXIF_TAKEN_TIME),
    { "Button", "Apply to Modified and Digitized", IDC_EXIF_APPLY_TO_ALL, kCheck, 0, 120, 29, 170,
        10 },
    DATE_ROW(48, IDC_EXIF_MODIFIED_GROUP, "Date modified", IDC_EXIF_MODIFIED_LEAVE,
        IDC_EXIF_MODIFIED_DATE, IDC_EXIF_MODIFIED_TIME),
    DATE_ROW(92, IDC_EXIF_DIGITIZED_GROUP, "Date digitized", IDC_EXIF_DIGITIZED_LEAVE,
        IDC_EXIF_DIGITIZED_DATE, IDC_EXIF_DIGITIZED_TIME),
};
#undef DATE_ROW
const DLGTEMPLATE kDatesPage = { kPage, 0, "Dates", 8, "MS Sans Serif", 0, 0, 300, 140, kDatesItems,
    static_cast<WORD>(std::size(kDatesItems)) };

// Two columns of labelled lists, the edits that belong to some of them, and the buttons.
#define CRW_LABEL(x, y, text)                                                                      \
    {                                                                                              \
        "Static", text, 0xFFFF, kLabel, 0, x, static_cast<short>((y) + 2), 68, 8                   \
    }
#define CRW_LIST(x, y, id)                                                                         \
    {                                                                                              \
        "ComboBox", "", id, kList, 0, x, y, 84, 120                                                \
    }
// Both columns leave room for lists 84 wide: the left ones end at 78 + 84 = 162, before the right
// captions at 170, and the right ones at 236 + 84 = 320 of the page's 328.
constexpr short kCrwLeft = 7, kCrwLeftValue = 78, kCrwRight = 170, kCrwRightValue = 236;
// The table goes down the left column, then the right, then along the buttons, and Tab follows it.
// The two position edits share the width of one list: the second starts at 78 + 44 = 122 and ends
// at 162. Digital gain leaves out ES_NUMBER, which accepts digits only, so a decimal point can be
// typed.
const DLGITEMTEMPLATE kCrwItems[] = {
    CRW_LABEL(kCrwLeft, 7, "Linearization:"),
    CRW_LIST(kCrwLeftValue, 7, IDC_CRW_LINEAR),
    CRW_LABEL(kCrwLeft, 23, "False color:"),
    CRW_LIST(kCrwLeftValue, 23, IDC_CRW_FALSE_COLOR),
    CRW_LABEL(kCrwLeft, 39, "False resolution:"),
    CRW_LIST(kCrwLeftValue, 39, IDC_CRW_FALSE_RESOLUTION),
    CRW_LABEL(kCrwLeft, 55, "Light source:"),
    CRW_LIST(kCrwLeftValue, 55, IDC_CRW_LIGHT_SOURCE),
    CRW_LABEL(kCrwLeft, 71, "Position X, Y:"),
    { "Edit", "", IDC_CRW_POSITION_X, kEdit | ES_NUMBER, 0, kCrwLeftValue, 71, 40, 12 },
    { "Edit", "", IDC_CRW_POSITION_Y, kEdit | ES_NUMBER, 0, kCrwLeftValue + 44, 71, 40, 12 },
    CRW_LABEL(kCrwLeft, 87, "Temperature (K):"),
    { "Edit", "", IDC_CRW_TEMPERATURE, kEdit | ES_NUMBER, 0, kCrwLeftValue, 87, 40, 12 },
    { "Button", "Digital gain:", IDC_CRW_DIGITAL_GAIN_BOX, kCheck, 0, kCrwLeft, 104, 68, 10 },
    { "Edit", "", IDC_CRW_DIGITAL_GAIN, kEdit, 0, kCrwLeftValue, 103, 40, 12 },
    { "Button", "Gamma table...", IDC_CRW_GAMMA_TABLE, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
        kCrwLeftValue, 119, 84, 14 },
    CRW_LABEL(kCrwRight, 7, "Photo effect:"),
    CRW_LIST(kCrwRightValue, 7, IDC_CRW_PHOTO_EFFECT),
    CRW_LABEL(kCrwRight, 23, "Contrast:"),
    CRW_LIST(kCrwRightValue, 23, IDC_CRW_CONTRAST),
    CRW_LABEL(kCrwRight, 39, "Color depth:"),
    CRW_LIST(kCrwRightValue, 39, IDC_CRW_COLOR_DEPTH),
    CRW_LABEL(kCrwRight, 55, "Enhancement:"),
    CRW_LIST(kCrwRightValue, 55, IDC_CRW_ENHANCE),
    CRW_LABEL(kCrwRight, 71, "Edge level:"),
    CRW_LIST(kCrwRightValue, 71, IDC_CRW_EDGE_LEVEL),
    CRW_LABEL(kCrwRight, 87, "Edge freq.:"),
    CRW_LIST(kCrwRightValue, 87, IDC_CRW_EDGE_FREQUENCY),
    CRW_LABEL(kCrwRight, 103, "Gamma:"),
    CRW_LIST(kCrwRightValue, 103, IDC_CRW_GAMMA),
    CRW_LABEL(kCrwRight, 119, "Color matrix:"),
    CRW_LIST(kCrwRightValue, 119, IDC_CRW_COLOR_MATRIX),
    CRW_LABEL(kCrwRight, 135, "Hue:"),
    CRW_LIST(kCrwRightValue, 135, IDC_CRW_HUE),
    CRW_LABEL(kCrwRight, 151, "Color space:"),
    CRW_LIST(kCrwRightValue, 151, IDC_CRW_COLOR_SPACE),
    { "Button", "All by default", IDC_CRW_ALL_BY_DEFAULT, kCheck, 0, kCrwLeft, 174, 80, 10 },
    { "Button", "Reset", IDC_CRW_RESET, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 170, 172, 46,
        14 },
    { "Button", "Clear", IDC_CRW_CLEAR, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 220, 172, 46,
        14 },
    { "Button", "Apply", IDC_CRW_APPLY, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 274, 172, 46,
        14 },
};
#undef CRW_LABEL
#undef CRW_LIST
const DLGTEMPLATE kCrwPage = { kPage, 0, "Canon CRW", 8, "MS Sans Serif", 0, 0, 328, 192, kCrwItems,
    static_cast<WORD>(std::size(kCrwItems)) };

// The message breaks at its \n, and a height of 20 has room for the two lines. SS_PATHELLIPSIS
// shortens a folder too long for its 234 units by putting dots in the middle, so the end of the
// path stays readable.
const DLGITEMTEMPLATE kWarningItems[] = {
    { "Static",
        "This program feature does not guarantee correct results in all cases.\nWe recommend you "
        "to make a backup copy of image files.",
        0xFFFF, WS_VISIBLE, 0, 7, 7, 246, 20 },
    { "Button", "Make backup copy to:", IDC_EXIF_BACKUP, kCheck, 0, 7, 32, 246, 10 },
    { "Static", "", IDC_EXIF_BACKUP_FOLDER, WS_VISIBLE | SS_PATHELLIPSIS, 0, 19, 44, 234, 8 },
    { "Button", "Don't show this warning again in this session", IDC_EXIF_HIDE_WARNING, kCheck, 0,
        7, 58, 246, 10 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 149, 76, 50, 14 },
    { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 203, 76, 50, 14 },
};
// DS_CENTER places the window, so the zero position has no effect. Its close box arrives as
// IDCANCEL, the same as the Cancel button.
const DLGTEMPLATE kWarning
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "Warning",
          8, "MS Sans Serif", 0, 0, 260, 96, kWarningItems,
          static_cast<WORD>(std::size(kWarningItems)) };

} // namespace

// Maps a dialog id to its template. The templates are local to this source, so a new one needs a
// case here before other code can reach it. The pointer refers to constant data that lasts for the
// program's run: callers neither free nor change it, and must expect null for an id with no case.
const DLGTEMPLATE* FindImageFileDialog(UINT id)
{
    switch (id) {
    case IDD_OPEN_IMAGE_PANEL:
        return &kOpenPanel;
    case IDD_SAVE_IMAGE_PANEL:
        return &kSavePanel;
    case IDD_SAVE_PREVIEW:
        return &kPreviewDialog;
    case IDD_EXIF_ORIENTATION:
        return &kOrientationPage;
    case IDD_EXIF_MISC:
        return &kMiscPage;
    case IDD_CRW_SETTINGS:
        return &kCrwPage;
    case IDD_EXIF_DATES:
        return &kDatesPage;
    case IDD_EXIF_WARNING:
        return &kWarning;
    default:
        return nullptr;
    }
}
