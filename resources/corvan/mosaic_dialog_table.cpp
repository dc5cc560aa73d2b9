// resources/corvan/mosaic_dialog_table.cpp
//
// Dialog templates of the mosaic windows' customisation as tables, in dialog units with the
// library's 8-point sans font. The pictures of styles, panes and layouts are owner-drawn by the
// dialogs; the templates hold only their places.
#include "resources/corvan/mosaic_dialog_table.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// An auto radio button clears the others of its group by itself, so the group limits matter: the
// first radio of a set adds WS_GROUP, and so does the control right after the last one. In
// kPaneItems that is the "&Colors..." button, in kAppearanceItems the preview. A control put
// between them joins the group.
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
// BS_OWNERDRAW is a button type and not a free bit, so it cannot be combined with another type
// such as BS_AUTORADIOBUTTON. These buttons have empty captions; their look comes from the
// parent's WM_DRAWITEM handling.
constexpr DWORD kOwnerButton = kTab | BS_OWNERDRAW;
// UDS_AUTOBUDDY takes the control just before the spin as its buddy, so a spin row must directly
// follow its edit row. UDS_SETBUDDYINT writes the position into that edit, and UDS_NOTHOUSANDS
// keeps 1024 from being written with a separator.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// Without LBS_HASSTRINGS an owner-drawn list keeps only a value per item, not text, so code that
// fills it passes item data. LBS_NOINTEGRALHEIGHT holds the list to the height given in the
// template, and LBS_MULTICOLUMN makes it scroll sideways, hence WS_HSCROLL.
constexpr DWORD kPictureList = kTab | WS_BORDER | WS_HSCROLL | LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN
    | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
// Unlike kPictureList, the combo keeps its item strings, so text can still be read back from it
// although the parent draws the items. The height in a combo's row includes the dropped list: 120
// units in kPaneItems, though the next control starts only 19 units lower.
constexpr DWORD kPictureCombo = kDropList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
// Right alignment makes the maximum under the width slider end at x 254, the right edge of its
// 20-unit label at 234.
constexpr DWORD kRight = kVisible | SS_RIGHT;

// Taking the array by reference reads its length from the type, so a count follows the table when
// rows are added; a plain pointer does not compile here. For kColorsItems it gives 14.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // The cast narrows size_t to WORD without a check, so a table must stay under 65536 rows.
    return static_cast<WORD>(N);
}

// ---- Thumbnail size ----------------------------------------------------------------------------

const DLGITEMTEMPLATE kSizeItems[] = {
    { "Static",
        "Values in editables fields are dimensions of thumbnail image shown as hatched rectangle "
        "in Preview area.",
        0xFFFF, kVisible, 0, 7, 7, 250, 18 },
    { "Button", "Preview", 0xFFFF, kGroup, 0, 7, 28, 150, 150 },
    { "Button", "", IDC_SIZE_PREVIEW, kVisible | BS_OWNERDRAW | WS_DISABLED, 0, 13, 40, 138, 132 },
    { "Static", "&Width:", 0xFFFF, kVisible, 0, 166, 30, 40, 8 },
    { "Edit", "", IDC_SIZE_WIDTH, kNumber, 0, 166, 41, 40, 13 },
    { "msctls_updown32", "", IDC_SIZE_WIDTH_SPIN, kSpin, 0, 206, 41, 10, 13 },
    { "Button", ">>", IDC_SIZE_WIDTH_TO_HEIGHT, kPush, 0, 222, 40, 20, 14 },
    { "msctls_trackbar32", "", IDC_SIZE_WIDTH_SLIDER, kTab | TBS_HORZ, 0, 162, 58, 96, 16 },
    { "Static", "32", IDC_SIZE_WIDTH_MIN, kVisible, 0, 166, 76, 20, 8 },
    { "Static", "", IDC_SIZE_WIDTH_MAX, kRight, 0, 234, 76, 20, 8 },
    { "Static", "&Height:", 0xFFFF, kVisible, 0, 166, 96, 40, 8 },
    { "Edit", "", IDC_SIZE_HEIGHT, kNumber, 0, 166, 107, 40, 13 },
    { "msctls_updown32", "", IDC_SIZE_HEIGHT_SPIN, kSpin, 0, 206, 107, 10, 13 },
    { "Button", "<<", IDC_SIZE_HEIGHT_TO_WIDTH, kPush, 0, 222, 106, 20, 14 },
    { "Static", "32", IDC_SIZE_HEIGHT_MIN, kVisible, 0, 234, 126, 20, 8 },
    { "msctls_trackbar32", "", IDC_SIZE_HEIGHT_SLIDER, kTab | TBS_VERT, 0, 214, 124, 16, 54 },
    { "Static", "", IDC_SIZE_HEIGHT_MAX, kVisible, 0, 234, 170, 20, 8 },
    { "Button", "OK", IDOK, kDefPush, 0, 150, 186, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 206, 186, 50, 14 },
};
// The size leaves 7 units around the controls: the text ends at 7 + 250 = 257 of 264, the buttons
// at 186 + 14 = 200 of 207. The width and height labels stand right before their edits, because a
// label's mnemonic moves the focus to the next control that takes it. The up-down and trackbar
// classes must be registered before the dialog is created.
const DLGTEMPLATE kSize
    = { kModal, 0, "Thumbnail size", 8, "Sans", 0, 0, 264, 207, kSizeItems, Count(kSizeItems) };

// ---- Customize pane (also the lower half of Customize) and Customize thumbnails -----------------

const DLGITEMTEMPLATE kPaneItems[] = {
    { "Static", "&Style:", IDC_PANE_STYLE_LABEL, kVisible, 0, 7, 9, 30, 8 },
    { "ComboBox", "", IDC_PANE_STYLE, kPictureCombo, 0, 40, 7, 130, 120 },
    { "Button", "&Thumbnail appearance", IDC_PANE_APPEARANCE, kGroup, 0, 7, 26, 230, 92 },
    { "ListBox", "", IDC_PANE_THUMB_STYLES, kPictureList, 0, 14, 38, 216, 24 },
    { "Button", "&File name", IDC_PANE_SHOW_NAME, kCheck, 0, 14, 68, 70, 10 },
    { "Button", "&Number", IDC_PANE_SHOW_NUMBER, kCheck, 0, 14, 80, 70, 10 },
    { "Button", "&Grid", IDC_PANE_DRAW_GRID, kCheck, 0, 14, 92, 70, 10 },
    { "Button", "S&tates", IDC_PANE_SHOW_STATES, kCheck, 0, 14, 104, 70, 10 },
    { "Button", "System colors", IDC_PANE_SCHEME_SYSTEM, kRadio | WS_GROUP, 0, 96, 68, 80, 10 },
    { "Button", "Black", IDC_PANE_SCHEME_BLACK, kRadio, 0, 96, 80, 80, 10 },
    { "Button", "Custom colors", IDC_PANE_SCHEME_CUSTOM, kRadio, 0, 96, 92, 80, 10 },
    { "Button", "&Colors...", IDC_PANE_COLORS, kPush | WS_GROUP, 0, 180, 100, 50, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 75, 126, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 131, 126, 50, 14 },
    { "Button", "&Help", IDHELP, kPush, 0, 187, 126, 50, 14 },
};
// Moving a row means adjusting the frame too: Help ends at 187 + 50 = 237 and 126 + 14 = 140,
// which with a margin of 7 gives 244 by 147. The width of 244 is also that of
// IDC_CUSTOMIZE_PANE_PLACE in kCustomizeItems.
const DLGTEMPLATE kPane
    = { kModal, 0, "Customize pane", 8, "Sans", 0, 0, 244, 147, kPaneItems, Count(kPaneItems) };

// The rows reuse the control ids of kPaneItems without the style label and style box, so code
// written against those ids must cope with the two being absent. An id changed in one table has to
// change in the other.
const DLGITEMTEMPLATE kThumbnailsItems[] = {
    { "Button", "&Thumbnail appearance", IDC_PANE_APPEARANCE, kGroup, 0, 7, 7, 230, 92 },
    { "ListBox", "", IDC_PANE_THUMB_STYLES, kPictureList, 0, 14, 19, 216, 24 },
    { "Button", "Show &file name", IDC_PANE_SHOW_NAME, kCheck, 0, 14, 49, 76, 10 },
    { "Button", "Show &number", IDC_PANE_SHOW_NUMBER, kCheck, 0, 14, 61, 76, 10 },
    { "Button", "&Draw grid", IDC_PANE_DRAW_GRID, kCheck, 0, 14, 73, 76, 10 },
    { "Button", "Sho&w states", IDC_PANE_SHOW_STATES, kCheck, 0, 14, 85, 76, 10 },
    { "Button", "System colors", IDC_PANE_SCHEME_SYSTEM, kRadio | WS_GROUP, 0, 96, 49, 84, 10 },
    { "Button", "DOS nostalgia colors", IDC_PANE_SCHEME_BLACK, kRadio, 0, 96, 61, 84, 10 },
    { "Button", "Custom colors", IDC_PANE_SCHEME_CUSTOM, kRadio, 0, 96, 73, 84, 10 },
    { "Button", "&Colors...", IDC_PANE_COLORS, kPush | WS_GROUP, 0, 180, 81, 50, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 75, 107, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 131, 107, 50, 14 },
    { "Button", "&Help", IDHELP, kPush, 0, 187, 107, 50, 14 },
};
// Without the style row everything sits 19 units higher than in kPane: the group moves from 26 to
// 7, the buttons from 126 to 107, and the height from 147 to 128.
const DLGTEMPLATE kThumbnails = { kModal, 0, "Customize thumbnails", 8, "Sans", 0, 0, 244, 128,
    kThumbnailsItems, Count(kThumbnailsItems) };

// ---- Thumbnail colors --------------------------------------------------------------------------

const DLGITEMTEMPLATE kColorsItems[] = {
    { "Static", "Background:", IDC_COLORS_BACKGROUND_LABEL, kVisible, 0, 7, 10, 60, 8 },
    { "Button", "", IDC_COLORS_BACKGROUND, kOwnerButton, 0, 70, 7, 40, 14 },
    { "Static", "Text:", IDC_COLORS_TEXT_LABEL, kVisible, 0, 7, 28, 60, 8 },
    { "Button", "", IDC_COLORS_TEXT, kOwnerButton, 0, 70, 25, 40, 14 },
    { "Static", "Selected Text:", IDC_COLORS_SELECTED_TEXT_LABEL, kVisible, 0, 7, 46, 60, 8 },
    { "Button", "", IDC_COLORS_SELECTED_TEXT, kOwnerButton, 0, 70, 43, 40, 14 },
    { "Static", "Numbers:", IDC_COLORS_NUMBERS_LABEL, kVisible, 0, 7, 64, 60, 8 },
    { "Button", "", IDC_COLORS_NUMBERS, kOwnerButton, 0, 70, 61, 40, 14 },
    { "Static", "Grid:", IDC_COLORS_GRID_LABEL, kVisible, 0, 7, 82, 60, 8 },
    { "Button", "", IDC_COLORS_GRID, kOwnerButton, 0, 70, 79, 40, 14 },
    { "Button", "Default", IDC_COLORS_DEFAULT, kPush, 0, 124, 61, 50, 14 },
    { "Button", "Black", IDC_COLORS_BLACK, kPush, 0, 124, 79, 50, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 124, 7, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 124, 25, 50, 14 },
};
// Table order is tab order, so the focus runs through the color buttons, then Default and Black,
// and reaches OK last although OK is drawn at the top. The rows are 18 units apart, with a label 3
// units below the top of its button, as 10 against 7.
const DLGTEMPLATE kColors = { kModal, 0, "Thumbnail colors", 8, "Sans", 0, 0, 181, 100,
    kColorsItems, Count(kColorsItems) };

// ---- Show fields -------------------------------------------------------------------------------

const DLGITEMTEMPLATE kFieldsItems[] = {
    { "SysListView32", "", IDC_FIELDS_LIST,
        kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
        7, 7, 150, 150 },
    { "Button", "All", IDC_FIELDS_CHECK_ALL, kPush, 0, 162, 7, 36, 14 },
    { "Button", "None", IDC_FIELDS_CLEAR_ALL, kPush, 0, 162, 25, 36, 14 },
    { "Button", "Up", IDC_FIELDS_UP, kPush, 0, 162, 51, 36, 14 },
    { "Button", "Down", IDC_FIELDS_DOWN, kPush, 0, 162, 69, 36, 14 },
    { "Button", "Show &Exif fields", IDC_FIELDS_SHOW_EXIF, kCheck, 0, 7, 163, 80, 10 },
    { "ComboBox", "", IDC_FIELDS_SUBSET, kDropList, 0, 90, 161, 108, 60 },
    { "Button", "Show Exif fields in &List", IDC_FIELDS_EXIF_IN_LIST, kCheck, 0, 7, 177, 120, 10 },
    { "Button", "OK", IDOK, kDefPush, 0, 92, 194, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 148, 194, 50, 14 },
};
// LVS_SINGLESEL gives Up and Down one row to act on, and LVS_SHOWSELALWAYS keeps that row marked
// while the focus is on those buttons. The 60 units of the subset box include its dropped list,
// which is why it may reach past the rows below. The list view class must be registered before
// creation.
const DLGTEMPLATE kFields
    = { kModal, 0, "Show fields", 8, "Sans", 0, 0, 205, 215, kFieldsItems, Count(kFieldsItems) };

// ---- Customize ---------------------------------------------------------------------------------

const DLGITEMTEMPLATE kCustomizeItems[] = {
    { "Button", "Thumbnails", 0xFFFF, kGroup, 0, 7, 4, 244, 42 },
    { "Button", "", IDC_CUSTOMIZE_SIZE, kPush, 0, 14, 16, 60, 14 },
    { "Static", "Compression:", 0xFFFF, kVisible, 0, 84, 19, 48, 8 },
    { "ComboBox", "", IDC_CUSTOMIZE_COMPRESSION, kDropList, 0, 134, 16, 80, 40 },
    { "Button", "Set this settings as default for new windows", IDC_CUSTOMIZE_DEFAULT, kCheck, 0,
        14, 33, 200, 10 },
    { "Button", "Panes", 0xFFFF, kGroup, 0, 7, 50, 244, 104 },
    { "Button", "", IDC_CUSTOMIZE_PANE1, kOwnerButton, 0, 14, 62, 20, 20 },
    { "Button", "", IDC_CUSTOMIZE_PANE2, kOwnerButton, 0, 14, 72, 20, 10 },
    { "Button", "", IDC_CUSTOMIZE_PANE3, kOwnerButton, 0, 24, 62, 10, 20 },
    { "Button", "", IDC_CUSTOMIZE_PANE4, kOwnerButton, 0, 24, 72, 10, 10 },
    { "Static", "&Panes:", 0xFFFF, kVisible, 0, 84, 64, 30, 8 },
    { "Edit", "", IDC_CUSTOMIZE_PANES, kNumber | ES_READONLY, 0, 116, 62, 30, 13 },
    { "msctls_updown32", "", IDC_CUSTOMIZE_PANES_SPIN, kSpin, 0, 146, 62, 10, 13 },
    { "Static", "&Style:", 0xFFFF, kVisible, 0, 84, 83, 30, 8 },
    { "ComboBox", "", IDC_CUSTOMIZE_STYLE, kPictureCombo, 0, 116, 81, 128, 120 },
    { "Static", "Splitters:", IDC_CUSTOMIZE_SPLITTERS_LABEL, kVisible, 0, 14, 100, 60, 8 },
    { "ListBox", "", IDC_CUSTOMIZE_SPLITTERS, kPictureList, 0, 14, 110, 230, 28 },
    { "Button", "Synchronize selection between panes", IDC_CUSTOMIZE_SYNC, kCheck, 0, 14, 141, 200,
        10 },
    { "Static", "", IDC_CUSTOMIZE_PANE_PLACE, 0, 0, 7, 156, 244, 106 },
    { "Button", "OK", IDOK, kDefPush, 0, 89, 268, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 145, 268, 50, 14 },
    { "Button", "&Help", IDHELP, kPush, 0, 201, 268, 50, 14 },
};
// The four pane buttons overlap on purpose of the layout: the first fills a 20-unit square at (14,
// 62), the others its lower half, right half and lower right quarter, so they must be moved
// together. IDC_CUSTOMIZE_PANE_PLACE has style 0 and therefore stays hidden; it only marks a
// rectangle from y 156 to 262, above the buttons at 268. The pane count is read-only, so a user
// changes it through the spin.
const DLGTEMPLATE kCustomize = { kModal, 0, "Customize", 8, "Sans", 0, 0, 258, 289, kCustomizeItems,
    Count(kCustomizeItems) };

// ---- Thumbnail appearance ----------------------------------------------------------------------

const DLGITEMTEMPLATE kAppearanceItems[] = {
    { "Static", "&Style", 0xFFFF, kVisible, 0, 7, 7, 60, 8 },
    { "ListBox", "", IDC_APPEAR_STYLES, kPictureList, 0, 7, 17, 150, 40 },
    { "Static", "&3D border width:", 0xFFFF, kVisible, 0, 7, 64, 64, 8 },
    { "Edit", "", IDC_APPEAR_WIDTH, kEdit, 0, 72, 62, 34, 13 },
    { "msctls_updown32", "", IDC_APPEAR_WIDTH_SPIN, kSpin, 0, 106, 62, 10, 13 },
    { "Static", "% of image", 0xFFFF, kVisible, 0, 120, 64, 40, 8 },
    { "Static", "&Background color:", IDC_APPEAR_COLOR_LABEL, kVisible, 0, 7, 82, 64, 8 },
    { "Button", "", IDC_APPEAR_COLOR, kOwnerButton, 0, 72, 79, 40, 14 },
    { "Button", "Light source", IDC_APPEAR_LIGHT_GROUP, kGroup, 0, 7, 98, 150, 36 },
    { "Button", "Top left", IDC_APPEAR_LIGHT_FIRST, kRadio | WS_GROUP, 0, 14, 109, 64, 10 },
    { "Button", "Top right", IDC_APPEAR_LIGHT_FIRST + 1, kRadio, 0, 82, 109, 64, 10 },
    { "Button", "Bottom right", IDC_APPEAR_LIGHT_FIRST + 2, kRadio, 0, 14, 121, 64, 10 },
    { "Button", "Bottom left", IDC_APPEAR_LIGHT_FIRST + 3, kRadio, 0, 82, 121, 64, 10 },
    { "Button", "", IDC_APPEAR_PREVIEW, kVisible | BS_OWNERDRAW | WS_GROUP, 0, 166, 7, 110, 90 },
    { "Button", "Intensity difference", IDC_APPEAR_INTENSITY_GROUP, kGroup, 0, 7, 138, 270, 42 },
    { "Static", "&Light:", IDC_APPEAR_LIGHT_LABEL, kVisible, 0, 14, 151, 40, 8 },
    { "Edit", "", IDC_APPEAR_LIGHT, kEdit, 0, 62, 149, 40, 13 },
    { "msctls_updown32", "", IDC_APPEAR_LIGHT_SPIN, kSpin, 0, 102, 149, 10, 13 },
    { "Static", "&Half light:", IDC_APPEAR_HALF_LIGHT_LABEL, kVisible, 0, 14, 166, 44, 8 },
    { "Edit", "", IDC_APPEAR_HALF_LIGHT, kEdit, 0, 62, 164, 40, 13 },
    { "msctls_updown32", "", IDC_APPEAR_HALF_LIGHT_SPIN, kSpin, 0, 102, 164, 10, 13 },
    { "Static", "Shado&w:", IDC_APPEAR_SHADOW_LABEL, kVisible, 0, 146, 151, 44, 8 },
    { "Edit", "", IDC_APPEAR_SHADOW, kEdit, 0, 194, 149, 40, 13 },
    { "msctls_updown32", "", IDC_APPEAR_SHADOW_SPIN, kSpin, 0, 234, 149, 10, 13 },
    { "Static", "Hal&f shadow:", IDC_APPEAR_HALF_SHADOW_LABEL, kVisible, 0, 146, 166, 46, 8 },
    { "Edit", "", IDC_APPEAR_HALF_SHADOW, kEdit, 0, 194, 164, 40, 13 },
    { "msctls_updown32", "", IDC_APPEAR_HALF_SHADOW_SPIN, kSpin, 0, 234, 164, 10, 13 },
    { "Button", "OK", IDOK, kDefPush, 0, 171, 186, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 227, 186, 50, 14 },
};
// The light source radios have consecutive ids from IDC_APPEAR_LIGHT_FIRST and run clockwise from
// the top left, so id minus first gives the corner: 2 is bottom right. On screen they stand in two
// rows of two, with bottom right under top left. Keep the ids in step with the order of the
// captions.
const DLGTEMPLATE kAppearance = { kModal, 0, "Thumbnail appearance", 8, "Sans", 0, 0, 284, 207,
    kAppearanceItems, Count(kAppearanceItems) };

// ---- Name chooser (saved orders, saved search results) -----------------------------------------

const DLGITEMTEMPLATE kNameChooserItems[] = {
    { "Static", "&Name:", 0xFFFF, kVisible, 0, 7, 9, 30, 8 },
    { "Edit", "", IDC_CHOOSER_NAME, kEdit, 0, 40, 7, 142, 13 },
    { "ListBox", "", IDC_CHOOSER_LIST, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 25, 175,
        90 },
    { "Button", "&New", IDC_CHOOSER_NEW, kPush, 0, 188, 25, 50, 14 },
    { "Button", "&Delete", IDC_CHOOSER_DELETE, kPush, 0, 188, 43, 50, 14 },
    { "Button", "OK", IDC_CHOOSER_OK, kDefPush, 0, 132, 121, 50, 14 },
    { "Button", "Cancel", IDC_CHOOSER_CANCEL, kPush, 0, 188, 121, 50, 14 },
};
// The title is empty in the template. OK and Cancel are declared with IDC_CHOOSER_OK and
// IDC_CHOOSER_CANCEL instead of the IDOK and IDCANCEL of the other tables, so the dialog's handler
// has to match those names.
const DLGTEMPLATE kNameChooser
    = { kModal, 0, "", 8, "Sans", 0, 0, 245, 142, kNameChooserItems, Count(kNameChooserItems) };

// The order of rows is free because the lookup compares ids one by one; with a repeated id the
// earlier row would win. A new template can be found only once it has a row here.
const glimmora::user::DialogResource kDialogs[] = {
    { IDD_NAME_CHOOSER, &kNameChooser },
    { IDD_CUSTOMIZE, &kCustomize },
    { IDD_CUSTOMIZE_PANE, &kPane },
    { IDD_SHOW_FIELDS, &kFields },
    { IDD_CUSTOMIZE_THUMBNAILS, &kThumbnails },
    { IDD_THUMBNAIL_APPEARANCE, &kAppearance },
    { IDD_THUMBNAIL_SIZE, &kSize },
    { IDD_THUMBNAIL_COLORS, &kColors },
};

} // namespace

// The pointer leads to a constant table of static storage, so it stays valid for the program's run
// and the caller must not free it.
const DLGTEMPLATE* FindMosaicDialog(UINT id)
{
    // A linear scan is enough for eight rows and needs no sorting by id.
    for (const auto& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // An id without a row gives null, which the caller has to test before using the template.
    return nullptr;
}
