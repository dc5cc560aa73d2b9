// resources/corvan/batch_dialogs.cpp
//
// The batch wizards' templates as tables, in dialog units with the library's 8-point sans
// font. A step's settings dialog is a child of the page that shows it, so its template has no
// frame and no buttons of its own.
#include "resources/corvan/batch_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

namespace {

using namespace corvan_dialog_styles;

// DS_CONTROL lets the page's dialog manager treat the controls inside the child as its own, so Tab
// and mnemonics cross from the page into the step's settings. WS_VISIBLE makes the child appear as
// soon as it is created, unlike kNameChild below. DS_SETFONT must stay, because it is what makes
// the template's font size and name count.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
// Checking an auto radio button clears the others in its group. A group starts at a control with
// WS_GROUP and runs in table order up to the next control that has it. The first button of every
// set below therefore adds WS_GROUP, and reordering rows can merge or split sets.
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
// A read-only edit rather than a static, so that the text can be selected and copied, and a long
// path can be scrolled sideways.
constexpr DWORD kReadOnly = kVisible | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
// With CBS_SORT the position of an added string depends on the alphabet, not on the order of
// adding. Code that needs an entry's index has to take the one CB_ADDSTRING returns, and a later
// addition can shift it.
constexpr DWORD kSortedList = kDropList | CBS_SORT;
// UDS_AUTOBUDDY attaches the spin to the control just before it in z-order, so each
// msctls_updown32 row must directly follow the row of its edit. UDS_SETBUDDYINT then writes the
// position into that edit, and UDS_NOTHOUSANDS keeps 1200 as "1200" instead of "1,200", which
// matters when the text is read back as a plain number.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// TBS_AUTOTICKS draws a tick for each increment of the range, so the spacing of the ticks follows
// from the range set at run time.
constexpr DWORD kSlider = kTab | TBS_HORZ | TBS_AUTOTICKS;
// TVS_SHOWSELALWAYS keeps the selected item marked when the focus moves to a button, so the user
// still sees what Delete or Up will act on. TVS_DISABLEDRAGDROP stops the begin-drag
// notifications.
constexpr DWORD kTree = kTab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT
    | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
// Label editing is wanted only in the tree of the Save dialog, where new items are named in place.
// The other trees use plain kTree.
constexpr DWORD kEditableTree = kTree | TVS_EDITLABELS;

// Takes the array by reference, so N is deduced from the table and the count in a template follows
// when rows are added or removed. A pointer does not compile here, which rules out a wrong count.
// The result is a WORD, as the templates store it: kFunctionPageItems gives 1 and kResultItems
// gives 9.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return static_cast<WORD>(N);
}

// ---- The wizard's function page: the header picture at the left, the step's dialog beside it

const DLGITEMTEMPLATE kFunctionPageItems[] = {
    { "Static", "", IDC_BATCH_HEADER, kVisible | SS_OWNERDRAW, 0, 7, 7, 40, 228 },
};
// The picture covers x 7 to 47, which leaves 313 of the 360 units to its right, enough for a
// step's dialog of 274 by 186. Because the picture is owner-drawn, the page gets WM_DRAWITEM for
// it and has to paint it.
const DLGTEMPLATE kFunctionPage
    = { kPage, 0, "", 8, "Sans", 0, 0, 360, 242, kFunctionPageItems, Count(kFunctionPageItems) };

// ---- Result of a run -------------------------------------------------------------------------

const DLGITEMTEMPLATE kResultItems[] = {
    { "Static", "Files processed:", 0xFFFF, kVisible, 0, 10, 10, 70, 8 },
    { "Static", "", IDC_RESULT_PROCESSED, kVisible, 0, 84, 10, 60, 8 },
    { "Static", "Errors:", 0xFFFF, kVisible, 0, 10, 24, 70, 8 },
    { "Static", "", IDC_RESULT_ERRORS, kVisible, 0, 84, 24, 60, 8 },
    // Room for a step's note of three lines (a gallery whose browser could not start).
    { "Static", "", IDC_RESULT_MESSAGE, kVisible, 0, 10, 40, 230, 26 },
    { "Static", "Log file:", IDC_RESULT_LOG_LABEL, kVisible, 0, 10, 74, 40, 8 },
    { "Edit", "", IDC_RESULT_LOG, kReadOnly, 0, 52, 72, 188, 13 },
    { "Button", "View log...", IDC_RESULT_VIEW_LOG, kPush, 0, 10, 94, 60, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 190, 94, 50, 14 },
};
// The labels with id 0xFFFF are never looked up, while the log label has an id of its own so that
// code can reach it together with the path box. There is no IDCANCEL button, but Esc still sends
// the IDCANCEL command, so the dialog procedure has to expect it as well as IDOK.
const DLGTEMPLATE kResult = { kModal, 0, "Conversion completed", 8, "Sans", 0, 0, 250, 116,
    kResultItems, Count(kResultItems) };

// ---- General ---------------------------------------------------------------------------------

const DLGITEMTEMPLATE kGeneralItems[] = {
    { "Static", "Images from:", 0xFFFF, kVisible, 0, 0, 2, 50, 8 },
    { "Static", "", IDC_GENERAL_SOURCE, kVisible | SS_PATHELLIPSIS, 0, 52, 2, 220, 8 },
    { "Button", "Source images range", 0xFFFF, kGroup, 0, 0, 14, 272, 70 },
    { "Button", "&All", IDC_GENERAL_ALL, kRadio | WS_GROUP, 0, 8, 26, 150, 10 },
    { "Button", "&Filtered in the current view", IDC_GENERAL_FILTERED, kRadio, 0, 8, 38, 150, 10 },
    { "Button", "&Selected in the current view", IDC_GENERAL_SELECTED, kRadio, 0, 8, 50, 150, 10 },
    { "Button", "&Include subfolders", IDC_GENERAL_SUBFOLDERS, kCheck | WS_GROUP, 0, 8, 66, 80,
        10 },
    { "Static", "Filter:", IDC_GENERAL_FILTER_LABEL, kVisible, 0, 100, 67, 24, 8 },
    { "Edit", "", IDC_GENERAL_FILTER, kEdit, 0, 126, 65, 80, 13 },
    { "Button", "Logging", 0xFFFF, kGroup, 0, 0, 88, 272, 58 },
    { "Button", "&Log to file", IDC_GENERAL_LOG, kCheck, 0, 8, 100, 80, 10 },
    { "Static",
        "Specify log file &name, or leave blank to use self generated file placed into the "
        "temporary folder:",
        IDC_GENERAL_LOG_LABEL, kVisible, 0, 8, 112, 256, 16 },
    { "Edit", "", IDC_GENERAL_LOG_NAME, kEdit, 0, 8, 129, 238, 13 },
    { "Button", "...", IDC_GENERAL_LOG_BROWSE, kPush, 0, 250, 129, 16, 13 },
    { "Static", "&Profile:", IDC_GENERAL_PROFILE_LABEL, kVisible, 0, 0, 154, 30, 8 },
    { "ComboBox", "", IDC_GENERAL_PROFILE, kSortedList, 0, 32, 152, 130, 80 },
    { "Button", "Add", IDC_GENERAL_PROFILE_ADD, kPush, 0, 166, 151, 34, 14 },
    { "Button", "Save", IDC_GENERAL_PROFILE_SAVE, kPush, 0, 202, 151, 34, 14 },
    { "Button", "Delete", IDC_GENERAL_PROFILE_DELETE, kPush, 0, 238, 151, 34, 14 },
    { "Button", "&Load last used scenario and profile", IDC_GENERAL_LOAD_LAST,
        WS_TABSTOP | BS_AUTOCHECKBOX | WS_DISABLED, 0, 0, 172, 200, 10 },
};
// The three range buttons form one group, which WS_GROUP on "Include subfolders" closes.
// SS_PATHELLIPSIS shortens a long source path in the middle and keeps its end readable. "Load last
// used scenario and profile" is created without WS_VISIBLE and with WS_DISABLED, so it neither
// shows nor takes input until code changes both. The combo box's height of 80 includes its dropped
// list, so reducing it shortens the list, not the field.
const DLGTEMPLATE kGeneral
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kGeneralItems, Count(kGeneralItems) };

// ---- Destination folder ------------------------------------------------------------------------

const DLGITEMTEMPLATE kDestItems[] = {
    { "Static", "&Destination folder:", 0xFFFF, kVisible, 0, 0, 2, 120, 8 },
    { "ComboBox", "", IDC_DEST_FOLDER, kDropDown, 0, 0, 13, 250, 100 },
    { "Button", "...", IDC_DEST_BROWSE, kPush, 0, 254, 12, 16, 14 },
    { "Button", "&Retain folders structure", IDC_DEST_RETAIN, kCheck, 0, 0, 32, 150, 10 },
    { "Button", "Existing files", 0xFFFF, kGroup, 0, 0, 48, 270, 52 },
    { "Button", "&Warning, no action", IDC_DEST_WARN, kRadio | WS_GROUP, 0, 8, 60, 150, 10 },
    { "Button", "&Overwrite", IDC_DEST_OVERWRITE, kRadio, 0, 8, 72, 150, 10 },
    { "Button", "&Generate new name", IDC_DEST_NEW_NAME, kRadio, 0, 8, 84, 150, 10 },
    { "Button", "&Bookmark newly added images", IDC_DEST_BOOKMARK, kCheck | WS_GROUP, 0, 0, 106,
        150, 10 },
    { "Static", "Define attached data for new album items:", IDC_DEST_VALUES_LABEL, kVisible, 0, 0,
        124, 160, 8 },
    { "Button", "Set values...", IDC_DEST_VALUES, kPush, 0, 164, 121, 60, 14 },
};
// WS_GROUP on the bookmark check box ends the "Existing files" set that starts at "Warning, no
// action". The label of the attached data has its own id, so it can be hidden or disabled along
// with its button.
const DLGTEMPLATE kDest
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kDestItems, Count(kDestItems) };

// ---- Save format -------------------------------------------------------------------------------

const DLGITEMTEMPLATE kFormatItems[] = {
    { "Static", "Format:", 0xFFFF, kVisible, 0, 0, 4, 60, 8 },
    { "ComboBox", "", IDC_FORMAT_GROUP, kDropList, 0, 64, 2, 206, 120 },
    { "Static", "Sub&format:", 0xFFFF, kVisible, 0, 0, 22, 60, 8 },
    { "ComboBox", "", IDC_FORMAT_SUBFORMAT, kDropList, 0, 64, 20, 206, 100 },
    { "Static", "&Color depth:", 0xFFFF, kVisible, 0, 0, 40, 60, 8 },
    { "ComboBox", "", IDC_FORMAT_DEPTH, kDropList, 0, 64, 38, 206, 100 },
    { "Static", "&Palette type:", 0xFFFF, kVisible, 0, 0, 58, 60, 8 },
    { "ComboBox", "", IDC_FORMAT_PALETTE, kDropList, 0, 64, 56, 206, 100 },
    { "Static", "&Dithering method:", 0xFFFF, kVisible, 0, 0, 76, 62, 8 },
    { "ComboBox", "", IDC_FORMAT_DITHERING, kDropList, 0, 64, 74, 206, 100 },
    { "Button", "&Quality factor for JPEG, FPX, CMP formats", 0xFFFF, kGroup, 0, 0, 92, 270, 44 },
    { "msctls_trackbar32", "", IDC_FORMAT_QUALITY_SLIDER, kSlider, 0, 8, 102, 200, 16 },
    { "Edit", "", IDC_FORMAT_QUALITY, kNumber, 0, 214, 102, 36, 13 },
    { "msctls_updown32", "", IDC_FORMAT_QUALITY_SPIN, kSpin, 0, 250, 102, 10, 13 },
    { "Static", "High quality && Large size", 0xFFFF, kVisible, 0, 8, 122, 90, 8 },
    { "Static", "--->", 0xFFFF, kVisible, 0, 100, 122, 20, 8 },
    { "Static", "Low quality && Small size", 0xFFFF, kVisible, 0, 122, 122, 90, 8 },
    { "Static", "Pro&gressive JPEG:", 0xFFFF, kVisible, 0, 0, 144, 62, 8 },
    { "ComboBox", "", IDC_FORMAT_PROGRESSIVE, kDropList, 0, 64, 142, 100, 100 },
    { "Button", "Save &with stamp", IDC_FORMAT_STAMP, kCheck, 0, 176, 143, 94, 10 },
    { "Button", "Save multipage", IDC_FORMAT_MULTIPAGE, kCheck, 0, 0, 160, 120, 10 },
};
// A mnemonic in a static label moves the focus to the next control that can take it, so each label
// must stay directly before its combo box. In the size captions "&&" shows one ampersand; a single
// one would underline the next character instead. The quality edit ends at 214 + 36 = 250, exactly
// where its spin starts, and the spin follows it in the table as UDS_AUTOBUDDY needs.
const DLGTEMPLATE kFormat
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kFormatItems, Count(kFormatItems) };

// ---- Output name and its children
// ----------------------------------------------------------------

const DLGITEMTEMPLATE kOutputNameItems[] = {
    { "Button", "Add prefix and/or suffix", IDC_NAME_PREFIX_SUFFIX, kRadio | WS_GROUP, 0, 0, 2, 110,
        10 },
    { "Button", "Renumbering", IDC_NAME_RENUMBER, kRadio, 0, 116, 2, 70, 10 },
    { "Button", "Find and Replace", IDC_NAME_REPLACE, kRadio, 0, 190, 2, 80, 10 },
    { "Static", "Source", 0xFFFF, kVisible, 0, 0, 122, 100, 8 },
    { "Edit", "", IDC_NAME_SAMPLE, kEdit | WS_GROUP, 0, 0, 132, 110, 13 },
    { "Static", "Result", 0xFFFF, kVisible, 0, 140, 122, 100, 8 },
    { "Edit", "", IDC_NAME_RESULT, kReadOnly, 0, 140, 132, 110, 13 },
    { "Button", "Test...", IDC_NAME_TEST, kPush, 0, 0, 150, 50, 14 },
};
// The radio buttons end at y 12 and the Source label starts at y 122. The gap of 110 units is the
// room for one of the three 250 by 90 dialogs below. WS_GROUP on the sample edit ends the radio
// set; without it the set would run on to the end of the dialog.
const DLGTEMPLATE kOutputName
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kOutputNameItems, Count(kOutputNameItems) };

// Leaves out WS_VISIBLE, so each of the three naming dialogs is created hidden and has to be shown
// explicitly. They have the same size and share one place on the page, so visible ones would cover
// each other.
constexpr DWORD kNameChild = WS_CHILD | DS_CONTROL | DS_SETFONT;

// The columns stand in the order of the resulting name: prefix at 0 to 80, the name at 84 to 154,
// suffix at 158 to 238. The middle label has a real id, unlike the other two, so code can address
// it.
const DLGITEMTEMPLATE kPrefixItems[] = {
    { "Static", "Prefix", 0xFFFF, kVisible, 0, 0, 0, 80, 8 },
    { "Edit", "", IDC_NAME_PREFIX, kEdit, 0, 0, 10, 80, 13 },
    { "Static", "FILENAME", IDC_NAME_FILENAME_LABEL, kVisible | SS_CENTER, 0, 84, 12, 70, 8 },
    { "Static", "Suffix", 0xFFFF, kVisible, 0, 158, 0, 80, 8 },
    { "Edit", "", IDC_NAME_SUFFIX, kEdit, 0, 158, 10, 80, 13 },
};
// The same 250 by 90 as kRenumber and kReplace, so the three can replace each other in the output
// name dialog without any layout work. A taller one would run into the Source and Result row.
const DLGTEMPLATE kPrefix
    = { kNameChild, 0, "", 8, "Sans", 0, 0, 250, 90, kPrefixItems, Count(kPrefixItems) };

// The length edit ends at 130 + 36 = 166, where its spin begins, and the spin must stay the next
// row to find it as its buddy. The start number has no spin and is only typed.
const DLGITEMTEMPLATE kRenumberItems[] = {
    { "Static", "Root", IDC_NAME_ROOT_LABEL, kVisible, 0, 0, 0, 80, 8 },
    { "Edit", "", IDC_NAME_ROOT, kEdit, 0, 0, 10, 110, 13 },
    { "Static", "Length", IDC_NAME_LENGTH_LABEL, kVisible, 0, 130, 0, 40, 8 },
    { "Edit", "", IDC_NAME_LENGTH, kNumber, 0, 130, 10, 36, 13 },
    { "msctls_updown32", "", IDC_NAME_LENGTH_SPIN, kSpin, 0, 166, 10, 10, 13 },
    { "Button", "Zeroes", IDC_NAME_ZEROES, kCheck, 0, 0, 30, 60, 10 },
    { "Button", "Swap", IDC_NAME_SWAP, kCheck, 0, 70, 30, 60, 10 },
    { "Static", "Start number", 0xFFFF, kVisible, 0, 0, 46, 80, 8 },
    { "Edit", "", IDC_NAME_START, kNumber, 0, 0, 56, 50, 13 },
};
const DLGTEMPLATE kRenumber
    = { kNameChild, 0, "", 8, "Sans", 0, 0, 250, 90, kRenumberItems, Count(kRenumberItems) };

// The Date button ends at 214 + 30 = 244, within the 250 units of the dialog, so the replacement
// box cannot grow without moving it.
const DLGITEMTEMPLATE kReplaceItems[] = {
    { "Static", "Wildcard: * or ? allowed", 0xFFFF, kVisible, 0, 0, 0, 110, 8 },
    { "Edit", "", IDC_NAME_WILDCARD, kEdit, 0, 0, 10, 110, 13 },
    { "Static", "Replace", 0xFFFF, kVisible, 0, 120, 0, 80, 8 },
    { "Edit", "", IDC_NAME_REPLACEMENT, kEdit, 0, 120, 10, 90, 13 },
    { "Button", "Date", IDC_NAME_DATE, kPush, 0, 214, 9, 30, 14 },
};
const DLGTEMPLATE kReplace
    = { kNameChild, 0, "", 8, "Sans", 0, 0, 250, 90, kReplaceItems, Count(kReplaceItems) };

// ---- File operation, no settings, external command ---------------------------------------------

const DLGITEMTEMPLATE kFileOperationItems[] = {
    { "Button", "Operation", 0xFFFF, kGroup, 0, 0, 0, 200, 52 },
    { "Button", "&Copy", IDC_FILEOP_COPY, kRadio | WS_GROUP, 0, 8, 12, 150, 10 },
    { "Button", "&Move", IDC_FILEOP_MOVE, kRadio, 0, 8, 24, 150, 10 },
    { "Button", "&Overwrite source", IDC_FILEOP_OVERWRITE, kRadio, 0, 8, 36, 150, 10 },
};
// "Copy" opens the radio set, and with no later WS_GROUP the set runs to the end of the table. A
// control added after "Overwrite source" needs WS_GROUP if it is not part of the choice.
const DLGTEMPLATE kFileOperation
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kFileOperationItems, Count(kFileOperationItems) };

// Each size edit is followed at once by its spin, which is how UDS_AUTOBUDDY pairs width with
// width and height with height. ES_NUMBER restricts typing to digits, but the box can still be
// empty or hold pasted text, so a reader has to cope with both. The fit, width and height buttons
// form one set, closed by WS_GROUP on the fill check box. The color button is owner-drawn and
// stays blank unless the dialog handles WM_DRAWITEM.
const DLGITEMTEMPLATE kResizeItems[] = {
    { "Button", "Size", IDC_RESIZE_SIZE_GROUP, kGroup, 0, 0, 0, 272, 44 },
    { "Static", "&Width:", IDC_RESIZE_WIDTH_LABEL, kVisible, 0, 8, 14, 40, 8 },
    { "Edit", "", IDC_RESIZE_WIDTH, kEdit | ES_NUMBER, 0, 50, 12, 50, 13 },
    { "msctls_updown32", "", IDC_RESIZE_WIDTH_SPIN, kSpin, 0, 100, 12, 10, 13 },
    { "Static", "&Height:", IDC_RESIZE_HEIGHT_LABEL, kVisible, 0, 130, 14, 40, 8 },
    { "Edit", "", IDC_RESIZE_HEIGHT, kEdit | ES_NUMBER, 0, 172, 12, 50, 13 },
    { "msctls_updown32", "", IDC_RESIZE_HEIGHT_SPIN, kSpin, 0, 222, 12, 10, 13 },
    { "Button", "&Keep aspect ratio", IDC_RESIZE_KEEP_ASPECT, kCheck, 0, 8, 30, 200, 10 },
    { "Button", "&Fit in specified dimensions", IDC_RESIZE_FIT, kRadio | WS_GROUP, 0, 16, 50, 200,
        10 },
    { "Button", "Wi&dth is preferable", IDC_RESIZE_BY_WIDTH, kRadio, 0, 16, 62, 200, 10 },
    { "Button", "Heigh&t is preferable", IDC_RESIZE_BY_HEIGHT, kRadio, 0, 16, 74, 200, 10 },
    { "Button", "Fill &rest of the rectangle by color:", IDC_RESIZE_FILL, kCheck | WS_GROUP, 0, 16,
        90, 150, 10 },
    { "Button", "", IDC_RESIZE_COLOR, kTab | BS_OWNERDRAW, 0, 170, 88, 40, 14 },
    { "Button", "&Grow small images till specified dimensions", IDC_RESIZE_GROW, kCheck, 0, 0, 110,
        250, 10 },
    { "Button", "High quality &images", IDC_RESIZE_HQ, kCheck, 0, 0, 124, 250, 10 },
    { "Button", "Thu&mbnail appearance...", IDC_RESIZE_APPEARANCE, kPush, 0, 0, 142, 100, 14 },
};
const DLGTEMPLATE kResize
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kResizeItems, Count(kResizeItems) };

// The introduction is 18 units high, room for two lines of the 8-unit text, and the first check
// box starts at y 26. A longer text would be cut off rather than push the boxes down.
const DLGITEMTEMPLATE kTwainOptionsItems[] = {
    { "Static",
        "You can specify some advanced scanner options. If it is not necessary you can skip this "
        "page.",
        0xFFFF, kVisible, 0, 0, 2, 270, 18 },
    { "Button", "Show &user interface if it is supported", IDC_TWAINOPT_UI, kCheck, 0, 0, 26, 250,
        10 },
    { "Button", "&Show status indicator if it is supported", IDC_TWAINOPT_STATUS, kCheck, 0, 0, 40,
        250, 10 },
    { "Button", "Use &native transfer", IDC_TWAINOPT_NATIVE, kCheck, 0, 0, 54, 250, 10 },
    { "Button", "&Keep the scanner open after scanning", IDC_TWAINOPT_KEEP_OPEN, kCheck, 0, 0, 68,
        250, 10 },
    { "Button", "Keep the scanner's driver in &memory", IDC_TWAINOPT_MEMORY, kCheck, 0, 0, 82, 250,
        10 },
    { "Button", "&Advanced options...", IDC_TWAINOPT_ADVANCED, kPush, 0, 0, 102, 90, 14 },
};
const DLGTEMPLATE kTwainOptions
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kTwainOptionsItems, Count(kTwainOptionsItems) };

// The explanation between the two radio buttons deliberately has no WS_GROUP. With it, the buttons
// would fall into different sets and both could be checked at once. The group box, 120 units high,
// encloses the last text, which ends at 72 + 34 = 106.
const DLGITEMTEMPLATE kThumbExportItems[] = {
    { "Button", "Select the way how to generate thumbnails", 0xFFFF, kGroup, 0, 0, 0, 272, 120 },
    { "Button", "&Export cached thumbnails (fast)", IDC_THUMBEXPORT_CACHED, kRadio | WS_GROUP, 0, 8,
        14, 250, 10 },
    { "Static",
        "Thumbnails will be extracted from the program cache. Note, that 3D effects are not "
        "applied to the resulting images.",
        0xFFFF, kVisible, 0, 20, 26, 244, 26 },
    { "Button", "Use &custom parameters", IDC_THUMBEXPORT_CUSTOM, kRadio, 0, 8, 60, 250, 10 },
    { "Static",
        "User can customize thumbnails properties. All thumbs will be creating using source "
        "image files and properties, specified in the following wizard pages.",
        0xFFFF, kVisible, 0, 20, 72, 244, 34 },
};
const DLGTEMPLATE kThumbExport
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kThumbExportItems, Count(kThumbExportItems) };

// Control ids are unique only within one dialog: the browse button is 1014 and "Overwrite" is
// 1647, the same values as in the destination folder dialog. Look controls up through the handle
// of the dialog that owns them, never through the page.
const DLGITEMTEMPLATE kMultiPageOutputItems[] = {
    { "Static", "Output file name:", 0xFFFF, kVisible, 0, 0, 2, 200, 8 },
    { "Edit", "", IDC_MULTIPAGE_FILE, kEdit, 0, 0, 12, 250, 13 },
    { "Button", "...", IDC_MULTIPAGE_BROWSE, kPush, 0, 254, 12, 16, 13 },
    { "Button", "If the file is already exists", 0xFFFF, kGroup, 0, 0, 34, 272, 54 },
    { "Button", "Overwrite, remove existing pages", IDC_MULTIPAGE_OVERWRITE, kRadio | WS_GROUP, 0,
        8, 46, 250, 10 },
    { "Button", "Add pages", IDC_MULTIPAGE_ADD, kRadio, 0, 8, 58, 250, 10 },
    { "Button", "Do nothing, stop processing", IDC_MULTIPAGE_STOP, kRadio, 0, 8, 70, 250, 10 },
};
const DLGTEMPLATE kMultiPageOutput = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186,
    kMultiPageOutputItems, Count(kMultiPageOutputItems) };

// Gives a step without settings a template of the usual size, so the page can show it the same way
// as any other step.
const DLGITEMTEMPLATE kNoSettingsItems[] = {
    { "Static", "This function does not require settings", 0xFFFF, kVisible, 0, 0, 2, 200, 8 },
};
const DLGTEMPLATE kNoSettings
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kNoSettingsItems, Count(kNoSettingsItems) };

// Three parameter rows repeat every 30 units, each label 10 above its edit. Only the program's
// edit is 250 wide instead of 270, to leave room for the browse button at x 254.
const DLGITEMTEMPLATE kCommandItems[] = {
    { "Static", "Command:", 0xFFFF, kVisible, 0, 0, 2, 120, 8 },
    { "Edit", "", IDC_COMMAND_PROGRAM, kEdit, 0, 0, 12, 250, 13 },
    { "Button", "...", IDC_COMMAND_BROWSE, kPush, 0, 254, 12, 16, 13 },
    { "Static", "Input file name as parameter:", 0xFFFF, kVisible, 0, 0, 32, 200, 8 },
    { "Edit", "", IDC_COMMAND_INPUT, kEdit, 0, 0, 42, 270, 13 },
    { "Static", "Output file name as parameter:", 0xFFFF, kVisible, 0, 0, 62, 200, 8 },
    { "Edit", "", IDC_COMMAND_OUTPUT, kEdit, 0, 0, 72, 270, 13 },
    { "Static", "Image page number as parameter:", 0xFFFF, kVisible, 0, 0, 92, 200, 8 },
    { "Edit", "", IDC_COMMAND_PAGE, kEdit, 0, 0, 102, 270, 13 },
};
const DLGTEMPLATE kCommand
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kCommandItems, Count(kCommandItems) };

// ---- Scenario editor page
// ------------------------------------------------------------------------

const DLGITEMTEMPLATE kEditorItems[] = {
    { "Static", "Scenario operations:", 0xFFFF, kVisible, 0, 4, 4, 120, 8 },
    { "SysTreeView32", "", IDC_EDITOR_TREE, kTree, 0, 4, 14, 140, 196 },
    { "Button", "Add", IDC_EDITOR_ADD, kPush, 0, 4, 214, 34, 14 },
    { "Button", "Delete", IDC_EDITOR_DELETE, kPush, 0, 40, 214, 34, 14 },
    { "Button", "Up", IDC_EDITOR_UP, kPush, 0, 76, 214, 32, 14 },
    { "Button", "Down", IDC_EDITOR_DOWN, kPush, 0, 110, 214, 34, 14 },
    { "Button", "New", IDC_EDITOR_NEW, kPush, 0, 4, 232, 34, 14 },
    { "Button", "Manage", IDC_EDITOR_MANAGE, kPush, 0, 40, 232, 34, 14 },
    { "Button", "Load", IDC_EDITOR_LOAD, kPush, 0, 76, 232, 32, 14 },
    { "Button", "Save", IDC_EDITOR_SAVE, kPush, 0, 110, 232, 34, 14 },
    { "Static", "Scenario name:", 0xFFFF, kVisible, 0, 152, 4, 56, 8 },
    { "Edit", "", IDC_EDITOR_NAME, kEdit, 0, 210, 2, 116, 13 },
    { "Static", "Profile:", 0xFFFF, kVisible, 0, 152, 20, 56, 8 },
    { "Edit", "", IDC_EDITOR_PROFILE, kEdit, 0, 210, 18, 116, 13 },
    { "Button", "Operation property", IDC_EDITOR_PROPERTY, kGroup, 0, 150, 34, 476, 214 },
    { "Static", "Operation is not selected", IDC_EDITOR_NOT_SELECTED, kVisible | SS_CENTER, 0, 300,
        135, 180, 8 },
    { "SysTabControl32", "", IDC_EDITOR_TABS, WS_TABSTOP, 0, 160, 44, 456, 14 },
};
// The property frame spans y 34 to 248 and the tabs end at y 58, which leaves 190 units for a
// step's dialog of 186. The tab control lacks WS_VISIBLE, so at first only the "Operation is not
// selected" text shows in the frame. Once a step is selected, code has to hide the text and show
// the tabs. Add and Delete reuse ids 1017 and 1018 of the General step's profile buttons, which do
// not clash because that child receives its own commands.
const DLGTEMPLATE kEditor
    = { kPage, 0, "", 8, "Sans", 0, 0, 630, 252, kEditorItems, Count(kEditorItems) };

// ---- Available functions, loading, saving and managing scenarios ------------------------------

const DLGITEMTEMPLATE kFunctionsItems[] = {
    { "Static", "Available functions:", 0xFFFF, kVisible, 0, 7, 7, 120, 8 },
    { "SysTreeView32", "", IDC_FUNCTIONS_TREE, kTree, 0, 7, 17, 170, 150 },
    { "Static", "", IDC_FUNCTIONS_DESCRIPTION, kVisible, 0, 184, 17, 110, 120 },
    { "Button", "OK", IDOK, kDefPush | WS_GROUP, 0, 184, 153, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 240, 153, 50, 14 },
};
// IDOK is the default button, so Enter accepts the selected function, and Esc has the same effect
// as Cancel. The description starts empty and has to be filled whenever the selection in the tree
// changes.
const DLGTEMPLATE kFunctions = { kModal, 0, "Available functions", 8, "Sans", 0, 0, 300, 174,
    kFunctionsItems, Count(kFunctionsItems) };

// "Load" carries IDOK, so Enter loads the selected scenario and a dialog procedure sees it as an
// ordinary OK. The tree has the same id as the manager's, which lets the same code fill both.
const DLGITEMTEMPLATE kLoadItems[] = {
    { "Static", "Available scenarios:", 0xFFFF, kVisible, 0, 7, 7, 120, 8 },
    { "SysTreeView32", "", IDC_SCENARIOS_TREE, kTree, 0, 7, 17, 180, 150 },
    { "Button", "&Load", IDOK, kDefPush | WS_GROUP, 0, 194, 17, 60, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 194, 35, 60, 14 },
};
const DLGTEMPLATE kLoad
    = { kModal, 0, "Load scenario", 8, "Sans", 0, 0, 262, 174, kLoadItems, Count(kLoadItems) };

// The one table that uses kEditableTree. TVS_EDITLABELS only permits editing: the dialog still has
// to answer TVN_ENDLABELEDIT with TRUE for a new text to be kept.
const DLGITEMTEMPLATE kSaveItems[] = {
    { "Static", "Available scenarios:", 0xFFFF, kVisible, 0, 7, 7, 120, 8 },
    { "SysTreeView32", "", IDC_SAVE_TREE, kEditableTree, 0, 7, 17, 180, 150 },
    { "Button", "New scenario", IDC_SAVE_NEW_SCENARIO, kPush, 0, 194, 17, 20, 16 },
    { "Button", "New profile", IDC_SAVE_NEW_PROFILE, kPush, 0, 216, 17, 20, 16 },
    { "Button", "Delete", IDC_SAVE_DELETE, kPush, 0, 238, 17, 20, 16 },
    { "Button", "&Save", IDOK, kDefPush | WS_GROUP, 0, 194, 135, 64, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 194, 153, 64, 14 },
};
const DLGTEMPLATE kSave
    = { kModal, 0, "Save scenario", 8, "Sans", 0, 0, 266, 174, kSaveItems, Count(kSaveItems) };

// "Close" is IDOK and there is no Cancel button. Esc still arrives as IDCANCEL, so both commands
// have to end the dialog.
const DLGITEMTEMPLATE kManagerItems[] = {
    { "SysTreeView32", "", IDC_SCENARIOS_TREE, kTree, 0, 7, 7, 180, 150 },
    { "Button", "&Import...", IDC_SCENARIOS_IMPORT, kPush, 0, 194, 7, 60, 14 },
    { "Button", "&Export...", IDC_SCENARIOS_EXPORT, kPush, 0, 194, 25, 60, 14 },
    { "Button", "&Delete", IDC_SCENARIOS_DELETE, kPush, 0, 194, 43, 60, 14 },
    { "Button", "&Close", IDOK, kDefPush, 0, 194, 143, 60, 14 },
};
const DLGTEMPLATE kManager = { kModal, 0, "Available scenarios", 8, "Sans", 0, 0, 262, 164,
    kManagerItems, Count(kManagerItems) };

// Pairs each dialog id with its template. A new template needs a row here, or FindBatchDialog
// cannot return it and the dialog cannot be created by id. The ids must differ, since the first
// match wins and a later duplicate would never be reached; the order has no other meaning.
const glimmora::user::DialogResource kDialogs[] = {
    { IDD_BATCH_FUNCTION_PAGE, &kFunctionPage },
    { IDD_BATCH_EDITOR_PAGE, &kEditor },
    { IDD_BATCH_RESULT, &kResult },
    { IDD_BATCH_GENERAL, &kGeneral },
    { IDD_BATCH_DEST_FOLDER, &kDest },
    { IDD_BATCH_SAVE_FORMAT, &kFormat },
    { IDD_BATCH_OUTPUT_NAME, &kOutputName },
    { IDD_BATCH_NAME_PREFIX, &kPrefix },
    { IDD_BATCH_NAME_RENUMBER, &kRenumber },
    { IDD_BATCH_NAME_REPLACE, &kReplace },
    { IDD_BATCH_FILE_OPERATION, &kFileOperation },
    { IDD_BATCH_NO_SETTINGS, &kNoSettings },
    { IDD_BATCH_TWAIN_OPTIONS, &kTwainOptions },
    { IDD_BATCH_RESIZE, &kResize },
    { IDD_BATCH_THUMB_EXPORT, &kThumbExport },
    { IDD_BATCH_MULTIPAGE_OUTPUT, &kMultiPageOutput },
    { IDD_BATCH_COMMAND, &kCommand },
    { IDD_BATCH_FUNCTIONS, &kFunctions },
    { IDD_BATCH_LOAD_SCENARIO, &kLoad },
    { IDD_BATCH_SAVE_SCENARIO, &kSave },
    { IDD_BATCH_SCENARIO_MANAGER, &kManager },
};

} // namespace

// Compares id with each row in turn. For example, 583 matches the twelfth row and returns
// &kNoSettings. The template is a constant with static storage, so the pointer stays valid for the
// whole run and the caller must not free or change it.
const DLGTEMPLATE* FindBatchDialog(UINT id)
{
    for (const auto& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // Reached for any id without a row, such as 640, which belongs to the album manager's
    // resources. A caller has to test for null before using the template.
    return nullptr;
}
