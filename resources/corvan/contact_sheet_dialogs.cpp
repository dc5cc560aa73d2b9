// resources/corvan/contact_sheet_dialogs.cpp
//
// The contact sheet's settings pages as tables, in dialog units with the library's 8-point
// sans font, each 274 x 186 like every step page of the batch wizard; the pages with a preview
// keep it at the top right.
#include "resources/corvan/contact_sheet_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

namespace {

using namespace corvan_dialog_styles;

// Lays out five child pages as constant tables and hands one out by its resource id. Each page is
// an array of controls followed by a template that holds a pointer to the array and its length, so
// the array has to come first and both live as long as the program. The order of the rows is also
// the tab order and decides which controls form a group, so moving a row can change keyboard
// behaviour even when its coordinates stay the same. FindContactSheetDialog is the one way out of
// the unnamed namespace for these tables.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
// SS_OWNERDRAW leaves the static control with nothing to paint by itself: the page receives
// WM_DRAWITEM with the control's id and has to draw the picture there.
constexpr DWORD kPreview = kVisible | SS_OWNERDRAW;
// UDS_AUTOBUDDY takes the control just before the spinner as its buddy, so the row of a spinner
// must directly follow the row of its edit box. UDS_SETBUDDYINT then writes the position into that
// box, and UDS_NOTHOUSANDS keeps separators out of it, so 1000 is written without a comma.
// UDS_ALIGNRIGHT moves the spinner to the buddy's right edge and narrows the buddy to make room.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// No SS_ bits are added, which means SS_LEFT: text is left aligned, wraps at word breaks, and an
// ampersand marks the access key. A static cannot take the focus, so its key goes to the next
// control that can, which is why a label stands just before its field.
constexpr DWORD kLabel = kVisible;

// Takes the array by reference so that N is deduced from its type. A pointer does not match and
// fails to compile, so a wrong length cannot slip in. With the four rows of kActionItems it gives
// 4.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // The template stores its count as a WORD, hence the narrowing from size_t. It is exact up to
    // 65535 rows, far above what a page holds.
    return static_cast<WORD>(N);
}

// ---- Output ----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kOutputItems[] = {
    { "Static", "&Destination folder:", 0xFFFF, kLabel, 0, 0, 2, 120, 8 },
    { "ComboBox", "", IDC_CS_DEST_FOLDER, kDropDown, 0, 0, 12, 250, 100 },
    { "Button", "...", IDC_CS_BROWSE, kPush, 0, 254, 11, 16, 14 },
    { "Button", "Existing files", 0xFFFF, kGroup, 0, 0, 28, 112, 48 },
    { "Button", "&Warning, no action", IDC_CS_WARN, kFirstRadio, 0, 6, 39, 100, 10 },
    { "Button", "&Overwrite", IDC_CS_OVERWRITE, kRadio, 0, 6, 51, 100, 10 },
    { "Button", "&Generate new name", IDC_CS_NEW_NAME, kRadio, 0, 6, 63, 100, 10 },
    { "Static", "Output file &name prefix:", 0xFFFF, kLabel, 0, 118, 30, 100, 8 },
    { "Edit", "", IDC_CS_PREFIX, kEdit | WS_GROUP, 0, 118, 40, 100, 12 },
    { "Button", "&First page only", IDC_CS_FIRST_ONLY, kCheck, 0, 118, 58, 90, 10 },
    { "Static", "&Measurement:", 0xFFFF, kLabel, 0, 118, 76, 50, 8 },
    { "ComboBox", "", IDC_CS_UNIT, kDropList, 0, 170, 74, 70, 60 },
    { "Button", "Page size (pixels)", IDC_CS_SIZE_GROUP, kGroup, 0, 0, 90, 270, 56 },
    { "Button", "640 x 480", IDC_CS_SIZE_640, kFirstRadio, 0, 6, 101, 70, 10 },
    { "Button", "800 x 600", IDC_CS_SIZE_800, kRadio, 0, 6, 113, 70, 10 },
    { "Button", "1024 x 768", IDC_CS_SIZE_1024, kRadio, 0, 6, 125, 70, 10 },
    { "Button", "Use printer page size", IDC_CS_SIZE_PRINTER, kRadio, 0, 82, 101, 90, 10 },
    { "Button", "&Custom", IDC_CS_SIZE_CUSTOM, kRadio, 0, 82, 113, 50, 10 },
    { "Button", "Printer setup...", IDC_CS_PRINTER_SETUP, kPush | WS_GROUP, 0, 180, 99, 84, 14 },
    { "Static", "Width:", IDC_CS_WIDTH_LABEL, kLabel, 0, 140, 118, 30, 8 },
    { "Edit", "", IDC_CS_WIDTH, kEdit, 0, 172, 116, 60, 12 },
    { "Static", "Height:", IDC_CS_HEIGHT_LABEL, kLabel, 0, 140, 132, 30, 8 },
    { "Edit", "", IDC_CS_HEIGHT, kEdit, 0, 172, 130, 60, 12 },
    { "Button", "Image map", 0xFFFF, kGroup, 0, 0, 150, 270, 24 },
    { "Button", "Gene&rate", IDC_CS_IMAGE_MAP, kCheck, 0, 6, 160, 50, 10 },
    { "Static", "File n&ame", IDC_CS_MAP_NAME_LABEL, kLabel, 0, 62, 161, 36, 8 },
    { "Edit", "", IDC_CS_MAP_NAME, kEdit, 0, 100, 159, 164, 12 },
    { "Button", "&Expand multi page image files", IDC_CS_EXPAND, kCheck, 0, 0, 176, 150, 10 },
};
// WS_GROUP on the prefix edit box ends the radio group of the existing files choices, and on the
// printer button it ends the group of page sizes; without it the arrow keys would run on into the
// controls that follow. The last check box starts at 176 and is 10 high, so it ends exactly at the
// page height of 186 and nothing more fits below it.
const DLGTEMPLATE kOutput
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kOutputItems, Count(kOutputItems) };

// ---- Layout ----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kLayoutItems[] = {
    { "Button", "Grid", 0xFFFF, kGroup, 0, 0, 0, 150, 34 },
    { "Static", "Columns:", 0xFFFF, kLabel, 0, 6, 14, 34, 8 },
    { "Edit", "", IDC_CS_COLUMNS, kNumber, 0, 40, 12, 32, 12 },
    { "Static", "Rows:", 0xFFFF, kLabel, 0, 80, 14, 24, 8 },
    { "Edit", "", IDC_CS_ROWS, kNumber, 0, 106, 12, 32, 12 },
    { "Button", "Margins", 0xFFFF, kGroup, 0, 0, 38, 150, 48 },
    { "Static", "Left:", 0xFFFF, kLabel, 0, 6, 52, 28, 8 },
    { "Edit", "", IDC_CS_MARGIN_LEFT, kEdit, 0, 34, 50, 38, 12 },
    { "Static", "Top:", 0xFFFF, kLabel, 0, 76, 52, 32, 8 },
    { "Edit", "", IDC_CS_MARGIN_TOP, kEdit, 0, 108, 50, 38, 12 },
    { "Static", "Right:", 0xFFFF, kLabel, 0, 6, 68, 28, 8 },
    { "Edit", "", IDC_CS_MARGIN_RIGHT, kEdit, 0, 34, 66, 38, 12 },
    { "Static", "Bottom:", 0xFFFF, kLabel, 0, 76, 68, 32, 8 },
    { "Edit", "", IDC_CS_MARGIN_BOTTOM, kEdit, 0, 108, 66, 38, 12 },
    { "Button", "Spacing", 0xFFFF, kGroup, 0, 0, 90, 150, 32 },
    { "Static", "Horizontal:", 0xFFFF, kLabel, 0, 6, 104, 40, 8 },
    { "Edit", "", IDC_CS_SPACING_X, kEdit, 0, 46, 102, 36, 12 },
    { "Static", "Vertical:", 0xFFFF, kLabel, 0, 86, 104, 28, 8 },
    { "Edit", "", IDC_CS_SPACING_Y, kEdit, 0, 114, 102, 34, 12 },
    { "Button", "Draw lines of color:", IDC_CS_DRAW_LINES, kCheck, 0, 0, 130, 86, 10 },
    { "Button", "", IDC_CS_LINE_COLOR, kColorButton, 0, 90, 128, 30, 14 },
    { "Button", "Thumbnail appearance...", IDC_CS_APPEARANCE, kPush, 0, 0, 148, 100, 14 },
    { "Static", "", IDC_CS_PREVIEW, kPreview, 0, 158, 2, 112, 84 },
};
// The settings keep to the left 150 units and the preview takes 158 to 270, as 158 + 112 = 270, so
// a wider group has only 8 units before it touches the picture.
const DLGTEMPLATE kLayout
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kLayoutItems, Count(kLayoutItems) };

// ---- Background ------------------------------------------------------------------------------

const DLGITEMTEMPLATE kBackgroundItems[] = {
    { "Button", "Background", 0xFFFF, kGroup, 0, 0, 0, 154, 48 },
    { "ComboBox", "", IDC_CS_PAGE_KIND, kDropList, 0, 6, 12, 70, 60 },
    { "Button", "", IDC_CS_PAGE_COLOR, kColorButton, 0, 80, 11, 30, 14 },
    { "Button", "G", IDC_CS_PAGE_GRADIENT, kPush, 0, 114, 11, 16, 14 },
    { "ComboBox", "", IDC_CS_PAGE_IMAGE, kDropDown, 0, 6, 30, 124, 100 },
    { "Button", "...", IDC_CS_BROWSE, kPush, 0, 132, 29, 16, 14 },
    { "Button", "Thumbnail border and frame", 0xFFFF, kGroup, 0, 0, 52, 270, 130 },
    { "Button", "&Frame", IDC_CS_FRAME, kCheck, 0, 6, 64, 40, 10 },
    { "Static", "Width:", IDC_CS_WIDTH_LABEL, kLabel, 0, 50, 65, 24, 8 },
    { "Edit", "", IDC_CS_WIDTH, kEdit, 0, 76, 63, 54, 12 },
    { "Static", "Fill:", IDC_CS_HEIGHT_LABEL, kLabel, 0, 6, 82, 20, 8 },
    { "ComboBox", "", IDC_CS_FRAME_KIND, kDropList, 0, 28, 80, 60, 60 },
    { "Button", "", IDC_CS_FRAME_COLOR, kColorButton, 0, 92, 79, 30, 14 },
    { "Button", "G", IDC_CS_FRAME_GRADIENT, kPush, 0, 126, 79, 16, 14 },
    { "ComboBox", "", IDC_CS_FRAME_IMAGE, kDropDown, 0, 6, 98, 124, 100 },
    { "Button", "...", IDC_CS_FRAME_BROWSE, kPush, 0, 132, 97, 16, 14 },
    { "Button", "&Equal size", IDC_CS_EQUAL_SIZE, kCheck, 0, 6, 118, 60, 10 },
    { "Button", "Text &within", IDC_CS_TEXT_WITHIN, kCheck, 0, 70, 118, 60, 10 },
    { "Button", "&Border", IDC_CS_BORDER, kCheck, 0, 6, 138, 40, 10 },
    { "Button", "Properties...", IDC_CS_BEVELS, kPush, 0, 50, 136, 60, 14 },
    { "Static", "Width:", IDC_CS_BORDER_WIDTH_LABEL, kLabel, 0, 6, 160, 24, 8 },
    { "Edit", "", IDC_CS_BORDER_WIDTH, kEdit, 0, 32, 158, 54, 12 },
    { "Static", "Color:", IDC_CS_BORDER_COLOR_LABEL, kLabel, 0, 92, 160, 24, 8 },
    { "Button", "", IDC_CS_BORDER_COLOR, kColorButton, 0, 118, 157, 30, 14 },
    { "Static", "", IDC_CS_PREVIEW, kPreview, 0, 158, 62, 108, 110 },
};
// Ids need to be unique only within one dialog, and this page reuses some from the Output page
// with another meaning: IDC_CS_WIDTH is the frame width here, and IDC_CS_HEIGHT_LABEL is the label
// "Fill:". Code that handles these ids must know which page it is on. The preview lies inside the
// lower group: it ends at 62 + 110 = 172, and the group at 52 + 130 = 182.
const DLGTEMPLATE kBackground
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kBackgroundItems, Count(kBackgroundItems) };

// ---- Text ------------------------------------------------------------------------------------

const DLGITEMTEMPLATE kTextItems[] = {
    { "Button", "Header", IDC_CS_SHOW_HEADER, kCheck, 0, 0, 4, 60, 10 },
    { "ComboBox", "", IDC_CS_HEADER_ALIGN, kDropList, 0, 62, 2, 44, 60 },
    { "Button", "Properties...", IDC_CS_HEADER_STYLE, kPush, 0, 108, 1, 50, 14 },
    { "Button", "Text...", IDC_CS_HEADER_TEXT, kPush, 0, 108, 17, 50, 14 },
    { "Button", "Footer", IDC_CS_SHOW_FOOTER, kCheck, 0, 0, 38, 60, 10 },
    { "ComboBox", "", IDC_CS_FOOTER_ALIGN, kDropList, 0, 62, 36, 44, 60 },
    { "Button", "Properties...", IDC_CS_FOOTER_STYLE, kPush, 0, 108, 35, 50, 14 },
    { "Button", "Text...", IDC_CS_FOOTER_TEXT, kPush, 0, 108, 51, 50, 14 },
    { "Button", "Folder name", IDC_CS_FOLDER_NAME, kCheck, 0, 0, 72, 60, 10 },
    { "ComboBox", "", IDC_CS_FOLDER_ALIGN, kDropList, 0, 62, 70, 44, 60 },
    { "Button", "Properties...", IDC_CS_FOLDER_STYLE, kPush, 0, 108, 69, 50, 14 },
    { "Button", "Thumbnail text", 0xFFFF, kGroup, 0, 0, 92, 270, 90 },
    { "Button", "Thumbnail text", IDC_CS_SHOW_CAPTION, kCheck, 0, 6, 104, 70, 10 },
    { "Static", "Align:", 0xFFFF, kLabel, 0, 6, 122, 30, 8 },
    { "ComboBox", "", IDC_CS_CAPTION_ALIGN, kDropList, 0, 40, 120, 50, 60 },
    { "Static", "Position:", 0xFFFF, kLabel, 0, 96, 122, 32, 8 },
    { "ComboBox", "", IDC_CS_CAPTION_POS, kDropList, 0, 130, 120, 50, 60 },
    { "Static", "Use lines:", IDC_CS_LINES_LABEL, kLabel, 0, 6, 142, 36, 8 },
    { "Edit", "", IDC_CS_PREFIX, kNumber, 0, 44, 140, 36, 12 },
    { "msctls_updown32", "", IDC_CS_LINES_SPIN, kSpin, 0, 80, 140, 10, 12 },
    { "Button", "Properties...", IDC_CS_CAPTION_STYLE, kPush, 0, 6, 160, 60, 14 },
    { "Button", "Text...", IDC_CS_CAPTION_TEXT, kPush, 0, 70, 160, 60, 14 },
    { "Static", "", IDC_CS_PREVIEW, kPreview, 0, 164, 2, 106, 86 },
};
// IDC_CS_PREFIX is the number of caption lines on this page, not the file name prefix of the
// Output page. Its row stands directly before IDC_CS_LINES_SPIN, which makes it the spinner's
// buddy; a row put between them would take its place. The preview ends at 2 + 86 = 88, 4 units
// above the group below.
const DLGTEMPLATE kText
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kTextItems, Count(kTextItems) };

// ---- Actions ---------------------------------------------------------------------------------

const DLGITEMTEMPLATE kActionItems[] = {
    { "Static",
        "The following action may be performed when all the Contact Sheet pages are generated.",
        0xFFFF, kLabel, 0, 0, 2, 270, 18 },
    { "Button", "&Show first page", IDC_CS_SHOW_FIRST, kCheck, 0, 6, 26, 150, 10 },
    { "Button", "&Open HTML map", IDC_CS_OPEN_MAP, kCheck, 0, 6, 40, 150, 10 },
    { "Button", "&Print Contact Sheet", IDC_CS_PRINT_SHEETS, kCheck, 0, 6, 54, 150, 10 },
};
// The controls end at 54 + 10 = 64, but the template keeps the full 274 x 186. The sentence at the
// top is given 18 units of height so that it can wrap onto a second line.
const DLGTEMPLATE kAction
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kActionItems, Count(kActionItems) };

} // namespace

// The result points to a constant table, so the caller neither frees nor changes it and may keep
// it for the whole run.
const DLGTEMPLATE* FindContactSheetDialog(UINT id)
{
    // A new page needs a case here besides its table; without one its id falls through to the null
    // result.
    switch (id) {
    case IDD_CS_OUTPUT:
        return &kOutput;
    case IDD_CS_BACKGROUND:
        return &kBackground;
    case IDD_CS_TEXT:
        return &kText;
    case IDD_CS_LAYOUT:
        return &kLayout;
    case IDD_CS_ACTION:
        return &kAction;
    default:
        // Null is the only sign of an id that is not one of these five pages, so callers have to
        // test for it before they read the template.
        return nullptr;
    }
}
