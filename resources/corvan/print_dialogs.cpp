// resources/corvan/print_dialogs.cpp
//
// The printing dialogs. The three print dialogs share the printer group at the top, the
// general options down the left, the page sketch on the right and the buttons at the bottom;
// each adds the options of its layout between the general options and the margins.
#include "resources/corvan/print_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Nine dialog layouts are kept here as constant tables: an array of controls (class, text, id,
// style, extended style, position and size in dialog units) and a template adding frame, title,
// font and control count. FindPrintDialog turns a dialog id into a pointer to its template, from
// which the windows can be built. The three print layouts paste the same macro rows around their
// own, so an edit in a macro changes three dialogs at once. Order within an array matters: it sets
// the tab order, the extent of the radio groups and the edit that a spin serves.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The button type is a number in the low style bits and not a separate flag; BS_PUSHBUTTON is 0.
// The default buttons in these tables therefore spell out their whole style with BS_DEFPUSHBUTTON.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The automatic kind toggles its own mark on a click, so the dialog code has just to read or set
// the state.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// WS_TABSTOP is left out on purpose of layout: the first radio of a group adds WS_GROUP |
// WS_TABSTOP, and the arrow keys reach the others. A radio clears its neighbours up to the next
// control with WS_GROUP, so a new group needs that flag on its first member and on the control
// after its last.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
// ES_NUMBER is not part of this style because margins, gaps and paper sizes are typed as fractions
// such as 0.5, whose point it would refuse. Whole-number edits (copies, page numbers) add it in
// their rows.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// A bordered edit that shows a value but takes no typing; without WS_TABSTOP the Tab key passes it
// by.
constexpr DWORD kShown = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
// Borderless and read-only, it looks like a label, yet a long port or driver name can still be
// scrolled and selected as in an edit.
constexpr DWORD kInfo = WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY;
// The user can pick but not type. The height in a combo row is that of the opened list, so the 120
// of the printers combo overlaps the rows below it just while the list is down.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// UDS_AUTOBUDDY takes the control just before the spin in the table as its buddy, so a spin row
// must directly follow its edit; a row put between them would get the numbers instead.
// UDS_SETBUDDYINT writes the position into that edit, and UDS_NOTHOUSANDS keeps 1500 from
// appearing as 1,500. The range has no place in a template and must be set at run time.
constexpr DWORD kSpin = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT
    | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// The box draws a frame and a title but does not bind the radios inside it; WS_GROUP does that.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// Plain labels mostly go with id 0xFFFF, which marks a control that no code looks up by id. A
// label that must be found, such as IDC_PRN_RIGHT_LABEL, needs an id of its own.
constexpr DWORD kText = WS_VISIBLE;

// The printer group of the print dialogs, 58 units high from the top.
#define PRINTER_GROUP                                                                              \
    { "Button", "Printer", 0xFFFF, kGroup, 0, 7, 4, 326, 60 },                                     \
        { "Button", "De&fault printer:", IDC_PRN_DEFAULT_PRINTER, kRadio | WS_GROUP | WS_TABSTOP,  \
            0, 14, 16, 70, 10 },                                                                   \
        { "Edit", "", IDC_PRN_DEFAULT_NAME, kShown, 0, 86, 15, 150, 12 },                          \
        { "Button", "&Specific printer:", IDC_PRN_SPECIFIC_PRINTER, kRadio, 0, 14, 31, 70, 10 },   \
        { "ComboBox", "", IDC_PRN_PRINTERS, kList | WS_GROUP, 0, 86, 30, 150, 120 },               \
        { "Static", "Where (port):", 0xFFFF, kText, 0, 14, 48, 60, 8 },                            \
        { "Edit", "", IDC_PRN_PORT, kInfo, 0, 86, 48, 150, 10 },                                   \
        { "Button", "&Printer properties...", IDC_PRN_PROPERTIES, kButton, 0, 244, 14, 82, 14 },   \
        { "Button", "&Advanced...", IDC_PRN_ADVANCED, kButton, 0, 244, 30, 82, 14 },               \
        { "Static", "&Copies:", 0xFFFF, kText, 0, 244, 48, 30, 8 },                                \
        { "Edit", "", IDC_PRN_COPIES, kEdit | ES_NUMBER, 0, 276, 46, 36, 12 },                     \
        { "msctls_updown32", "", IDC_PRN_COPIES_SPIN, kSpin, 0, 312, 46, 10, 12 },                 \
        { "Button", "Print to file", IDC_PRN_TO_FILE, kCheck, 0, 7, 70, 80, 10 },                  \
        { "Static", "Picture:", 0xFFFF, kText, 0, 100, 71, 30, 8 },                                \
    {                                                                                              \
        "ComboBox", "", IDC_PRN_PICTURE, kList, 0, 132, 69, 100, 80                                \
    }

// The margin edits in a group at top y: left and right on the first row, top and bottom on
// the second.
#define MARGIN_EDITS(y)                                                                            \
    { "Static", "Left:", 0xFFFF, kText, 0, 14, (y) + 2, 30, 8 },                                   \
        { "Edit", "", IDC_PRN_MARGIN_LEFT, kEdit, 0, 46, (y), 50, 12 },                            \
        { "Static", "Right:", IDC_PRN_RIGHT_LABEL, kText, 0, 120, (y) + 2, 30, 8 },                \
        { "Edit", "", IDC_PRN_MARGIN_RIGHT, kEdit, 0, 152, (y), 50, 12 },                          \
        { "Static", "Top:", 0xFFFF, kText, 0, 14, (y) + 18, 30, 8 },                               \
        { "Edit", "", IDC_PRN_MARGIN_TOP, kEdit, 0, 46, (y) + 16, 50, 12 },                        \
        { "Static", "Bottom:", IDC_PRN_BOTTOM_LABEL, kText, 0, 120, (y) + 18, 30, 8 },             \
    {                                                                                              \
        "Edit", "", IDC_PRN_MARGIN_BOTTOM, kEdit, 0, 152, (y) + 16, 50, 12                         \
    }

// The sketch from y 66 down to bottom, and the buttons on the row at y.
#define SKETCH_AND_BUTTONS(bottom, y)                                                              \
    { "Static", "", IDC_PRN_SKETCH, WS_VISIBLE | SS_OWNERDRAW, 0, 240, 68, 93, (bottom)-68 },      \
        { "Button", "Set&up...", IDC_PRN_SETUP, kButton, 0, 7, (y), 56, 14 },                      \
        { "Button", "Pre&view...", IDC_PRN_PREVIEW, kButton, 0, 67, (y), 56, 14 },                 \
        { "Button", "Print", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 159, (y), 56,    \
            14 },                                                                                  \
        { "Button", "&Default", IDC_PRN_RESET, kButton, 0, 219, (y), 56, 14 },                     \
    {                                                                                              \
        "Button", "Close", IDCANCEL, kButton, 0, 279, (y), 54, 14                                  \
    }

// The macros expand to 15, 8 and 6 rows, which with the 14 written here make 43 controls. Margins
// and Dimensions are two radios over the same four edits, so the meaning of an edit depends on the
// chosen radio. MARGIN_EDITS(186) puts the edits at 186 and 202, the last ending at 214 inside the
// group that ends at 160 + 62 = 222.
const DLGITEMTEMPLATE kPrintImagesItems[] = {
    PRINTER_GROUP,
    { "Button", "Print data fields:", IDC_PRN_DATA_FIELDS, kCheck, 0, 7, 88, 80, 10 },
    { "Button", "F&ields...", IDC_PRN_FIELDS, kButton, 0, 100, 86, 50, 14 },
    { "Button", "Fo&nt...", IDC_PRN_FONT, kButton, 0, 156, 86, 50, 14 },
    { "Button", "Print field names", IDC_PRN_FIELD_NAMES, kCheck, 0, 7, 104, 90, 10 },
    { "Button", "Print full file name", IDC_PRN_FILE_NAME, kCheck, 0, 7, 118, 100, 10 },
    { "Button", "Print rectangle around images", IDC_PRN_BORDER, kCheck, 0, 7, 132, 130, 10 },
    { "Button", "Print all frames (for multipage images)", IDC_PRN_ALL_FRAMES, kCheck, 0, 7, 146,
        160, 10 },
    { "Static", "Horizontal:", 0xFFFF, kText, 0, 140, 106, 40, 8 },
    { "ComboBox", "", IDC_PRN_HORZ_ALIGN, kList, 0, 182, 104, 50, 60 },
    { "Static", "Vertical:", 0xFFFF, kText, 0, 140, 122, 40, 8 },
    { "ComboBox", "", IDC_PRN_VERT_ALIGN, kList, 0, 182, 120, 50, 60 },
    { "Button", "&Margins (inches)", IDC_PRN_MARGIN_GROUP, kGroup, 0, 7, 160, 226, 62 },
    { "Button", "Margins", IDC_PRN_USE_MARGINS, kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 172, 50,
        10 },
    { "Button", "Dimensions", IDC_PRN_USE_DIMENSIONS, kRadio, 0, 70, 172, 60, 10 },
    MARGIN_EDITS(186),
    SKETCH_AND_BUTTONS(222, 230),
};
// The height follows from the button row: 230 + 14 for the buttons + 6 of margin = 250. The width
// is the right edge of the printer group, 7 + 326 = 333, plus 7. Moving the row in
// SKETCH_AND_BUTTONS means changing the height here too.
const DLGTEMPLATE kPrintImages = { kDialog, 0, "Print image(s)", 8, "MS Sans Serif", 0, 0, 340, 250,
    kPrintImagesItems, static_cast<WORD>(std::size(kPrintImagesItems)) };

// Borderless, crop and selected only are independent check boxes here. IDC_PRN_SELECTED_ONLY is a
// radio in the thumbnail dialog, so shared code may read it in both, but clearing it there means
// checking another radio of the range.
const DLGITEMTEMPLATE kPrintPhotosItems[] = {
    PRINTER_GROUP,
    { "Static", "Columns:", 0xFFFF, kText, 0, 7, 90, 36, 8 },
    { "ComboBox", "", IDC_PRN_COLUMNS, kList, 0, 45, 88, 40, 120 },
    { "Static", "Rows:", 0xFFFF, kText, 0, 100, 90, 24, 8 },
    { "ComboBox", "", IDC_PRN_ROWS, kList, 0, 126, 88, 40, 120 },
    { "Button", "Crop images to fit in place", IDC_PRN_CROP, kCheck, 0, 7, 106, 140, 10 },
    { "Button", "Print selected only", IDC_PRN_SELECTED_ONLY, kCheck, 0, 7, 120, 160, 10 },
    { "Button", "Borderless (without margins)", IDC_PRN_BORDERLESS, kCheck, 0, 7, 134, 140, 10 },
    { "Button", "Margins (inches)", 0xFFFF, kGroup, 0, 7, 148, 226, 46 },
    MARGIN_EDITS(160),
    { "Button", "Space between images (inches)", 0xFFFF, kGroup, 0, 7, 196, 226, 28 },
    { "Static", "Horz:", 0xFFFF, kText, 0, 14, 209, 30, 8 },
    { "Edit", "", IDC_PRN_GAP_HORZ, kEdit, 0, 46, 207, 50, 12 },
    { "Static", "Vert:", 0xFFFF, kText, 0, 120, 209, 30, 8 },
    { "Edit", "", IDC_PRN_GAP_VERT, kEdit, 0, 152, 207, 50, 12 },
    SKETCH_AND_BUTTONS(224, 232),
};
// Two units taller than the image dialog because its groups end at 196 + 28 = 224: the sketch gets
// 224 - 68 = 156 units and the buttons start at 232.
const DLGTEMPLATE kPrintPhotos = { kDialog, 0, "Print Photos", 8, "MS Sans Serif", 0, 0, 340, 252,
    kPrintPhotosItems, static_cast<WORD>(std::size(kPrintPhotosItems)) };

// The three range radios stand next to each other in the table, ahead of the page edits they
// overlap on screen. The From edit carries WS_GROUP and closes their group; moving a radio behind
// it would leave two ranges checked together. Both page edits are directly followed by their
// spins, with the To label before the second pair.
const DLGITEMTEMPLATE kPrintThumbnailsItems[] = {
    PRINTER_GROUP,
    { "Static", "St&yle:", 0xFFFF, kText, 0, 7, 90, 30, 8 },
    { "ComboBox", "", IDC_PRN_STYLE, kList, 0, 40, 88, 70, 60 },
    { "Button", "F&ields...", IDC_PRN_FIELDS, kButton, 0, 116, 87, 54, 14 },
    { "Button", "Fo&nt...", IDC_PRN_FONT, kButton, 0, 176, 87, 54, 14 },
    { "Button", "Print field names", IDC_PRN_FIELD_NAMES, kCheck, 0, 7, 106, 90, 10 },
    { "Button", "Print file name", IDC_PRN_FILE_NAME, kCheck, 0, 116, 106, 90, 10 },
    { "Button", "Print header", IDC_PRN_HEADER, kCheck, 0, 7, 122, 60, 10 },
    { "Button", "H", IDC_PRN_EDIT_HEADER, kButton, 0, 70, 120, 18, 14 },
    { "Button", "Print footer", IDC_PRN_FOOTER, kCheck, 0, 116, 122, 60, 10 },
    { "Button", "F", IDC_PRN_EDIT_FOOTER, kButton, 0, 179, 120, 18, 14 },
    { "Static", "Columns:", 0xFFFF, kText, 0, 7, 140, 36, 8 },
    { "ComboBox", "", IDC_PRN_COLUMNS, kList, 0, 45, 138, 44, 120 },
    { "Static", "Rows:", 0xFFFF, kText, 0, 116, 140, 24, 8 },
    { "ComboBox", "", IDC_PRN_ROWS, kList, 0, 142, 138, 44, 120 },
    { "Button", "Print rectangle around images", IDC_PRN_BORDER, kCheck, 0, 7, 156, 140, 10 },
    { "Button", "Print range", 0xFFFF, kGroup, 0, 7, 170, 226, 44 },
    { "Button", "All pages", IDC_PRN_ALL_PAGES, kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 183, 46,
        10 },
    { "Button", "From:", IDC_PRN_FROM_PAGE, kRadio, 0, 64, 183, 32, 10 },
    { "Button", "Print selected only", IDC_PRN_SELECTED_ONLY, kRadio, 0, 14, 198, 160, 10 },
    { "Edit", "", IDC_PRN_FROM, kEdit | ES_NUMBER | WS_GROUP, 0, 98, 182, 34, 12 },
    { "msctls_updown32", "", IDC_PRN_FROM_SPIN, kSpin, 0, 132, 182, 10, 12 },
    { "Static", "To:", 0xFFFF, kText, 0, 150, 184, 14, 8 },
    { "Edit", "", IDC_PRN_TO, kEdit | ES_NUMBER, 0, 166, 182, 34, 12 },
    { "msctls_updown32", "", IDC_PRN_TO_SPIN, kSpin, 0, 200, 182, 10, 12 },
    { "Button", "Margins (inches)", 0xFFFF, kGroup, 0, 7, 216, 226, 46 },
    MARGIN_EDITS(228),
    SKETCH_AND_BUTTONS(262, 270),
};
// The tallest of the three print layouts: margins end at 216 + 46 = 262, the buttons stand at 270
// and 270 + 14 + 6 gives 290.
const DLGTEMPLATE kPrintThumbnails
    = { kDialog, 0, "Print thumbnails (Multiple images per page)", 8, "MS Sans Serif", 0, 0, 340,
          290, kPrintThumbnailsItems, static_cast<WORD>(std::size(kPrintThumbnailsItems)) };

// The printer controls keep the ids of PRINTER_GROUP, so the same code can fill them, but the rows
// are written out because they are narrower and add driver, comment and attributes. Here Print is
// IDC_PRN_PRINT and IDOK is the OK button, while in the three print dialogs IDOK is Print; a
// shared handler must tell the two apart. The resolution combo's WS_GROUP ends the orientation
// radios.
const DLGITEMTEMPLATE kPrintSetupItems[] = {
    { "Button", "Printer", 0xFFFF, kGroup, 0, 7, 4, 300, 100 },
    { "Button", "De&fault printer:", IDC_PRN_DEFAULT_PRINTER, kRadio | WS_GROUP | WS_TABSTOP, 0, 14,
        16, 70, 10 },
    { "Edit", "", IDC_PRN_DEFAULT_NAME, kShown, 0, 86, 15, 140, 12 },
    { "Button", "&Specific printer:", IDC_PRN_SPECIFIC_PRINTER, kRadio, 0, 14, 31, 70, 10 },
    { "ComboBox", "", IDC_PRN_PRINTERS, kList | WS_GROUP, 0, 86, 30, 140, 120 },
    { "Static", "Where (port):", 0xFFFF, kText, 0, 14, 50, 66, 8 },
    { "Edit", "", IDC_PRN_PORT, kInfo, 0, 86, 50, 214, 10 },
    { "Static", "Type (driver):", 0xFFFF, kText, 0, 14, 62, 66, 8 },
    { "Edit", "", IDC_PRN_DRIVER, kInfo, 0, 86, 62, 214, 10 },
    { "Static", "Comment:", 0xFFFF, kText, 0, 14, 74, 66, 8 },
    { "Edit", "", IDC_PRN_COMMENT, kInfo, 0, 86, 74, 214, 10 },
    { "Static", "Attributes:", 0xFFFF, kText, 0, 14, 86, 66, 8 },
    { "Edit", "", IDC_PRN_ATTRIBUTES, kInfo, 0, 86, 86, 214, 10 },
    { "Button", "&Printer properties...", IDC_PRN_PROPERTIES, kButton, 0, 232, 14, 68, 14 },
    { "Button", "&Advanced...", IDC_PRN_ADVANCED, kButton, 0, 232, 30, 68, 14 },
    { "Button", "Paper", 0xFFFF, kGroup, 0, 7, 108, 196, 62 },
    { "Static", "Si&ze:", 0xFFFF, kText, 0, 14, 122, 34, 8 },
    { "ComboBox", "", IDC_PRN_PAPER_SIZE, kList, 0, 50, 120, 146, 120 },
    { "Static", "Width:", 0xFFFF, kText, 0, 14, 138, 34, 8 },
    { "Edit", "", IDC_PRN_CUSTOM_WIDTH, kEdit, 0, 50, 136, 50, 12 },
    { "Static", "Length:", 0xFFFF, kText, 0, 110, 138, 30, 8 },
    { "Edit", "", IDC_PRN_CUSTOM_LENGTH, kEdit, 0, 142, 136, 50, 12 },
    { "Static", "&Source:", 0xFFFF, kText, 0, 14, 154, 34, 8 },
    { "ComboBox", "", IDC_PRN_PAPER_SOURCE, kList, 0, 50, 152, 146, 120 },
    { "Button", "Orientation", 0xFFFF, kGroup, 0, 207, 108, 100, 62 },
    { "Static", "", IDC_PRN_ORIENTATION_ICON, WS_VISIBLE | SS_ICON, 0, 214, 124, 20, 20 },
    { "Button", "P&ortrait", IDC_PRN_PORTRAIT, kRadio | WS_GROUP | WS_TABSTOP, 0, 242, 124, 60,
        10 },
    { "Button", "&Landscape", IDC_PRN_LANDSCAPE, kRadio, 0, 242, 140, 60, 10 },
    { "Static", "&Resolution:", 0xFFFF, kText, 0, 7, 178, 40, 8 },
    { "ComboBox", "", IDC_PRN_RESOLUTION, kList | WS_GROUP, 0, 50, 176, 110, 120 },
    { "Button", "Print", IDC_PRN_PRINT, kButton, 0, 7, 196, 56, 14 },
    { "Button", "Pre&view...", IDC_PRN_PREVIEW, kButton, 0, 67, 196, 56, 14 },
    { "Button", "&Default", IDC_PRN_RESET, kButton, 0, 131, 196, 56, 14 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 191, 196, 56, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 251, 196, 56, 14 },
};
// Sized from its contents: 307 + 7 = 314 wide, and 196 + 14 + 6 = 216 high.
const DLGTEMPLATE kPrintSetup = { kDialog, 0, "Print setup", 8, "MS Sans Serif", 0, 0, 314, 216,
    kPrintSetupItems, static_cast<WORD>(std::size(kPrintSetupItems)) };

// Three equal columns of 80 units, 85 apart (7, 92, 177). The line beside the insert button has an
// id, unlike the labels, because its text names one section and has to change when another becomes
// the target.
const DLGITEMTEMPLATE kHeaderFooterItems[] = {
    { "Static", "&Left section:", 0xFFFF, kText, 0, 7, 7, 80, 8 },
    { "Edit", "", IDC_HF_LEFT, kEdit, 0, 7, 18, 80, 12 },
    { "Static", "&Center section:", 0xFFFF, kText, 0, 92, 7, 80, 8 },
    { "Edit", "", IDC_HF_CENTER, kEdit, 0, 92, 18, 80, 12 },
    { "Static", "&Right section:", 0xFFFF, kText, 0, 177, 7, 80, 8 },
    { "Edit", "", IDC_HF_RIGHT, kEdit, 0, 177, 18, 80, 12 },
    { "Static", "&Insert field template:", 0xFFFF, kText, 0, 7, 42, 80, 8 },
    { "Button", ">>", IDC_HF_INSERT, kButton, 0, 92, 39, 24, 14 },
    { "Static", "into left section", IDC_HF_TARGET, kText, 0, 122, 42, 120, 8 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 147, 66, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 205, 66, 52, 14 },
};
// The third column ends at 177 + 80 = 257, and the same 7 units as on the left make 264.
const DLGTEMPLATE kHeaderFooter = { kDialog, 0, "Header/Footer", 8, "MS Sans Serif", 0, 0, 264, 86,
    kHeaderFooterItems, static_cast<WORD>(std::size(kHeaderFooterItems)) };

// Cancel is the sole button, and Esc sends the same IDCANCEL, so one handler serves both.
const DLGITEMTEMPLATE kPrintProgressItems[] = {
    { "Static", "Status", IDC_PRN_PROGRESS_TEXT, kText, 0, 7, 7, 206, 10 },
    { "msctls_progress32", "", IDC_PRN_PROGRESS_BAR, WS_VISIBLE | WS_BORDER, 0, 7, 22, 206, 12 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 85, 42, 50, 14 },
};
// Cancel is centred by hand, (220 - 50) / 2 = 85, so a new width needs a new x for it.
const DLGTEMPLATE kPrintProgress = { kDialog, 0, "Glimmora printing...", 8, "MS Sans Serif", 0, 0,
    220, 62, kPrintProgressItems, static_cast<WORD>(std::size(kPrintProgressItems)) };

// The preview: the buttons along the top, the page area under them, the status at the bottom;
// the page windows and their shadows are placed over the area at run time.
const DLGITEMTEMPLATE kPrintPreviewItems[] = {
    { "Button", "&Print", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 4, 50, 14 },
    { "Button", "&<<", IDC_PPV_BACK, kButton, 0, 60, 4, 56, 14 },
    { "Button", ">&>", IDC_PPV_NEXT, kButton, 0, 120, 4, 56, 14 },
    { "Button", "&First", IDC_PPV_FIRST, kButton, 0, 182, 4, 42, 14 },
    { "Button", "&Last", IDC_PPV_LAST, kButton, 0, 228, 4, 42, 14 },
    { "Button", "&Goto...", IDC_PPV_GOTO, kButton, 0, 274, 4, 44, 14 },
    { "Button", "&One/Two", IDC_PPV_ONE_TWO, kButton, 0, 322, 4, 46, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 374, 4, 46, 14 },
    { "Static", "", IDC_PPV_AREA, WS_VISIBLE | SS_GRAYRECT, 0, 4, 22, 416, 258 },
    { "Static", "", IDC_PPV_LEFT_BOTTOM_SHADOW, SS_BLACKRECT, 0, 0, 0, 1, 1 },
    { "Static", "", IDC_PPV_LEFT_RIGHT_SHADOW, SS_BLACKRECT, 0, 0, 0, 1, 1 },
    { "Static", "", IDC_PPV_RIGHT_BOTTOM_SHADOW, SS_BLACKRECT, 0, 0, 0, 1, 1 },
    { "Static", "", IDC_PPV_RIGHT_RIGHT_SHADOW, SS_BLACKRECT, 0, 0, 0, 1, 1 },
    { "Static", "", IDC_PPV_STATUS, kText, 0, 4, 286, 416, 10 },
};
// Spelled out instead of using kDialog, since this window can be resized and maximised; the
// positions in the table fit just its opening size. Some shadow ids equal those of print dialog
// controls (1392 is also IDC_PRN_FIELD_NAMES), which works because an id must be unique within one
// dialog and not across them.
const DLGTEMPLATE kPrintPreview
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_SETFONT, 0,
          "Print Preview", 8, "MS Sans Serif", 0, 0, 424, 300, kPrintPreviewItems,
          static_cast<WORD>(std::size(kPrintPreviewItems)) };

// ES_NUMBER stops letters but lets an empty box or too large a page through, so the reader of the
// edit still has to check the range.
const DLGITEMTEMPLATE kGotoPageItems[] = {
    { "Static", "Page &number:", 0xFFFF, kText, 0, 7, 9, 50, 8 },
    { "Edit", "", IDC_PPV_PAGE_NUMBER, kEdit | ES_NUMBER, 0, 60, 7, 44, 12 },
    { "msctls_updown32", "", IDC_PPV_PAGE_SPIN, kSpin, 0, 104, 7, 10, 12 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 28, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 64, 28, 50, 14 },
};
// As narrow as its controls permit: Cancel ends at 64 + 50 = 114, plus 8.
const DLGTEMPLATE kGotoPage = { kDialog, 0, "Go to page", 8, "MS Sans Serif", 0, 0, 122, 48,
    kGotoPageItems, static_cast<WORD>(std::size(kGotoPageItems)) };

// The other programs' windows in a list, the side for this program's window under it.
const DLGITEMTEMPLATE kTileWithItems[] = {
    { "Static", "Window you selected in the list", 0xFFFF, kText, 0, 7, 7, 236, 8 },
    { "SysListView32", "", IDC_TILE_WINDOWS,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
            | LVS_NOCOLUMNHEADER,
        0, 7, 18, 236, 110 },
    { "Button", "Where to put the program's window", 0xFFFF, kGroup, 0, 7, 132, 236, 28 },
    { "Button", "&Left", IDC_TILE_LEFT, kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 144, 50, 10 },
    { "Button", "&Top", IDC_TILE_TOP, kRadio, 0, 70, 144, 50, 10 },
    { "Button", "&Right", IDC_TILE_RIGHT, kRadio, 0, 126, 144, 50, 10 },
    { "Button", "&Bottom", IDC_TILE_BOTTOM, kRadio, 0, 182, 144, 54, 10 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 131, 166, 52,
        14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 191, 166, 52, 14 },
};
// In the control table the side radios run left, top, right, bottom while their ids run 1415,
// 1414, 1416, 1417. Subtracting the first id would thus not give the order on screen, and an id
// range covering the four must start at IDC_TILE_TOP. LVS_SHOWSELALWAYS keeps the chosen window
// marked when the focus moves on to these radios.
const DLGTEMPLATE kTileWith = { kDialog, 0, "Tile with the window", 8, "MS Sans Serif", 0, 0, 250,
    188, kTileWithItems, static_cast<WORD>(std::size(kTileWithItems)) };

} // namespace

// The pointer leads to constant data that lives as long as the program, so the caller neither
// frees nor copies it.
const DLGTEMPLATE* FindPrintDialog(UINT id)
{
    // A template becomes reachable by its case here, since the tables are private to the file. Two
    // equal dialog ids would not compile as cases.
    switch (id) {
    case IDD_PRINT_SETUP:
        return &kPrintSetup;
    case IDD_PRINT_IMAGES:
        return &kPrintImages;
    case IDD_PRINT_PREVIEW:
        return &kPrintPreview;
    case IDD_PRINT_PROGRESS:
        return &kPrintProgress;
    case IDD_GOTO_PAGE:
        return &kGotoPage;
    case IDD_PRINT_THUMBNAILS:
        return &kPrintThumbnails;
    case IDD_HEADER_FOOTER:
        return &kHeaderFooter;
    case IDD_PRINT_PHOTOS:
        return &kPrintPhotos;
    case IDD_TILE_WITH:
        return &kTileWith;
    // An unknown id is an ordinary answer and not an error, so a caller can go on to ask another
    // table.
    default:
        return nullptr;
    }
}
