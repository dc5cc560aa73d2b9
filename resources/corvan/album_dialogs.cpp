// resources/corvan/album_dialogs.cpp
//
// The album's wizard pages, setup pages and maintenance dialogs, as tables in dialog units
// with the library's 8-point sans font. The wizard's pages share one size, the setup
// sheet's another, so that neither sheet changes shape between pages; the wizard pages keep
// a picture frame at their left.
#include "resources/corvan/album_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// An owner-drawn static paints nothing by itself. The parent gets WM_DRAWITEM with the control's
// id, so every picture frame below carries IDC_ALBUM_PICTURE, and a page that ignores the message
// shows an empty area.
constexpr DWORD kFrame = kVisible | SS_OWNERDRAW;
// Single selection gives Delete, Up and Down one row to act on, and LVS_SHOWSELALWAYS keeps that
// row marked once the focus has moved to the button. LVS_EDITLABELS lets the user rename a row in
// place; the new text stays only if the parent accepts it in LVN_ENDLABELEDIT. Report view shows
// no rows until a column has been inserted, even though the header is hidden.
constexpr DWORD kNameList = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
    | LVS_EDITLABELS | LVS_NOCOLUMNHEADER;
// The same list without LVS_EDITLABELS, so a folder's text cannot be edited in place. It needs one
// inserted column as well before rows appear.
constexpr DWORD kFolderList
    = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER;
// The usual id for controls nobody looks up. Many items of one dialog share it, so GetDlgItem
// cannot tell them apart; a label or group box that has to be found at run time needs an id of its
// own, as IDC_SYNC_MINUTES has.
constexpr WORD kStatic = 0xFFFF;

// Takes the array by reference so that N is deduced from its type. Passing a pointer does not
// compile, which keeps a template from getting a wrong count silently.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // The template's item count is a WORD, so the size_t is narrowed here once for all templates.
    // The cast would wrap above 65535 items, far beyond the tables here.
    return static_cast<WORD>(N);
}

// ---- the new-album wizard ---------------------------------------------------------------------

constexpr short kWizardW = 317;
// The size follows from the contents plus a margin of 7: the right column ends at 100 + 210 = 310,
// giving 317 with kWizardW, and the picture ends at 7 + 172 = 179, giving 186. A control that
// reaches past 310 or 179 eats into that margin.
constexpr short kWizardH = 186;

// The order of the items is the tab order, and it also ties labels to fields: the mnemonic of a
// static moves the focus to the next control that can take it, so Alt+N reaches the name only
// while its edit follows the label. The last four numbers are x, y, width and height. A combo
// box's height covers its dropped list, hence 90 beside an edit's 12. The browse button starts one
// unit higher than its field because it is two units taller, which centres the two.
const DLGITEMTEMPLATE kCreateItems[] = {
    { "Static", "", IDC_ALBUM_PICTURE, kFrame, 0, 7, 7, 82, 172 },
    { "Static", "Create a new album.", kStatic, kVisible, 0, 100, 7, 210, 8 },
    { "Static", "Album &name:", kStatic, kVisible, 0, 100, 28, 210, 8 },
    { "Edit", "", IDC_NEW_ALBUM_NAME, kEdit, 0, 100, 39, 210, 12 },
    { "Static", "&Create the album file in the folder:", kStatic, kVisible, 0, 100, 60, 210, 8 },
    { "ComboBox", "", IDC_NEW_ALBUM_FOLDER, kDropDown, 0, 100, 71, 188, 90 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 292, 70, 18, 14 },
};
// The item table and the table inside Count must be the same one. A count taken from a longer
// table would run past the end of the items, and one from a shorter table would drop the last
// controls.
const DLGTEMPLATE kCreate = { kPage, 0, "New album - create", 8, "MS Sans Serif", 0, 0, kWizardW,
    kWizardH, kCreateItems, Count(kCreateItems) };

// Three browse buttons look alike but have separate ids, one for each folder field, so a handler
// can tell which field to fill. The group box comes before the controls it surrounds and spans 74
// to 74 + 84 = 158, leaving the thumbnails check box at 165 outside the scan options. The category
// check box is indented from 106 to 118 to show that it belongs to the subfolders one above it.
const DLGITEMTEMPLATE kNewGeneralItems[] = {
    { "Static", "", IDC_ALBUM_PICTURE, kFrame, 0, 7, 7, 82, 172 },
    { "Static",
        "The folder where the images will be placed on drag-and-drop into this album (if empty "
        "then album's folder will be used)",
        kStatic, kVisible, 0, 100, 7, 210, 18 },
    { "Edit", "", IDC_NEW_ALBUM_DROP_FOLDER, kEdit, 0, 100, 27, 188, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 292, 26, 18, 14 },
    { "Static", "&Folder to place newly recorded sound files:", kStatic, kVisible, 0, 100, 45, 210,
        8 },
    { "Edit", "", IDC_NEW_ALBUM_SOUND_FOLDER, kEdit, 0, 100, 56, 188, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE_SOUND, kPush, 0, 292, 55, 18, 14 },
    { "Button", "", kStatic, kGroup, 0, 100, 74, 210, 84 },
    { "Static", "Scan the folder for images:", kStatic, kVisible, 0, 106, 84, 198, 8 },
    { "ComboBox", "", IDC_NEW_ALBUM_SCAN_FOLDER, kDropDown, 0, 106, 95, 176, 90 },
    { "Button", "...", IDC_NEW_ALBUM_SCAN_BROWSE, kPush, 0, 286, 94, 18, 14 },
    { "Static", "&Filter", kStatic, kVisible, 0, 106, 114, 30, 8 },
    { "ComboBox", "", IDC_NEW_ALBUM_FILTER, kDropDown, 0, 138, 112, 80, 90 },
    { "Button", "&Include subfolders", IDC_NEW_ALBUM_SUBFOLDERS, kCheck, 0, 106, 130, 198, 10 },
    { "Button", "&Create new category for each subfolder", IDC_NEW_ALBUM_CATEGORY_PER_FOLDER,
        kCheck, 0, 118, 143, 186, 10 },
    { "Button", "&Save thumbnails into album file", IDC_NEW_ALBUM_SAVE_THUMBS, kCheck, 0, 100, 165,
        210, 10 },
};
const DLGTEMPLATE kNewGeneral = { kPage, 0, "New album - general properties", 8, "MS Sans Serif", 0,
    0, kWizardW, kWizardH, kNewGeneralItems, Count(kNewGeneralItems) };

// The categories and custom fields list pages: the list at the left of a column of small
// buttons; the wizard's forms put the picture frame before them.
#define NAME_LIST_BUTTONS(x, extra)                                                                \
    { "Button", "&New", IDC_ALBUM_ADD, kPush, 0, x, 18, 44, 14 },                                  \
        { "Button", "&Delete", extra, kPush, 0, x, 36, 44, 14 },                                   \
        { "Button", "&Up", IDC_ALBUM_UP, kPush, 0, x, 54, 44, 14 },                                \
    {                                                                                              \
        "Button", "Do&wn", IDC_ALBUM_DOWN, kPush, 0, x, 72, 44, 14                                 \
    }

// NAME_LIST_BUTTONS expands to four items, so this table has nine entries although fewer are
// written; Count sees the expanded array. Its first argument is the column's x, here 266, so the
// buttons end at 266 + 44 = 310. The second is the id of Delete. The macro's last button is at y
// 72, and Copy starts at 96 rather than 90 to set the clipboard pair apart.
const DLGITEMTEMPLATE kNewCategoriesItems[] = {
    { "Static", "", IDC_ALBUM_PICTURE, kFrame, 0, 7, 7, 82, 172 },
    { "Static", "Categories of the album's items:", kStatic, kVisible, 0, 100, 7, 180, 8 },
    { "SysListView32", "", IDC_ALBUM_CATEGORY_LIST, kNameList, 0, 100, 18, 160, 161 },
    NAME_LIST_BUTTONS(266, IDC_ALBUM_DELETE),
    { "Button", "&Copy", IDC_ALBUM_CATEGORY_COPY, kPush, 0, 266, 96, 44, 14 },
    { "Button", "&Paste", IDC_ALBUM_CATEGORY_PASTE, kPush, 0, 266, 114, 44, 14 },
};
const DLGTEMPLATE kNewCategories = { kPage, 0, "New album - Categories", 8, "MS Sans Serif", 0, 0,
    kWizardW, kWizardH, kNewCategoriesItems, Count(kNewCategoriesItems) };

// The fields list passes its own Delete id, IDC_ALBUM_FIELD_DELETE, while New, Up and Down keep
// the ids used for categories. Code serving both lists can therefore share the handling of those
// three, but has to treat Delete separately.
const DLGITEMTEMPLATE kNewFieldsItems[] = {
    { "Static", "", IDC_ALBUM_PICTURE, kFrame, 0, 7, 7, 82, 172 },
    { "Static", "Custom fields of the album's items:", kStatic, kVisible, 0, 100, 7, 180, 8 },
    { "SysListView32", "", IDC_ALBUM_FIELD_LIST, kNameList, 0, 100, 18, 160, 161 },
    NAME_LIST_BUTTONS(266, IDC_ALBUM_FIELD_DELETE),
    { "Button", "&Load...", IDC_ALBUM_FIELD_LOAD, kPush, 0, 266, 96, 44, 14 },
    { "Button", "&Save...", IDC_ALBUM_FIELD_SAVE, kPush, 0, 266, 114, 44, 14 },
    { "Button", "Initial values...", IDC_ALBUM_INITIAL_VALUES, kPush, 0, 246, 165, 64, 14 },
};
const DLGTEMPLATE kNewFields = { kPage, 0, "New album - Custom fields", 8, "MS Sans Serif", 0, 0,
    kWizardW, kWizardH, kNewFieldsItems, Count(kNewFieldsItems) };

// ---- the album setup sheet --------------------------------------------------------------------

constexpr short kSetupW = 270;
// Found the same way as the wizard's size: the button column ends at 219 + 44 = 263 and the lists
// end at 18 + 175 = 193, each with a margin of 7, giving 270 by 200.
constexpr short kSetupH = 200;

// The three label-sorting radio buttons must stay next to each other with the kFirstRadio one
// first. Automatic radio buttons clear each other within a group, and a group runs from one
// WS_GROUP control to the next, so a control with WS_GROUP put between them would let two be
// checked at once. The group box around them only draws the frame and does no grouping.
const DLGITEMTEMPLATE kGeneralItems[] = {
    { "Static", "File:", kStatic, kVisible, 0, 7, 9, 56, 8 },
    { "Edit", "", IDC_ALBUM_FILE, kShown, 0, 64, 7, 199, 12 },
    { "Static", "&Album name:", kStatic, kVisible, 0, 7, 27, 56, 8 },
    { "Edit", "", IDC_ALBUM_NAME, kEdit, 0, 64, 25, 199, 12 },
    { "Static",
        "The folder where the images will be placed on &drag-and-drop into this album (if empty "
        "then album's folder will be used)",
        kStatic, kVisible, 0, 7, 45, 256, 18 },
    { "Edit", "", IDC_ALBUM_DROP_FOLDER, kEdit, 0, 7, 65, 234, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 245, 64, 18, 14 },
    { "Static", "&Folder to place newly recorded sound files:", kStatic, kVisible, 0, 7, 84, 256,
        8 },
    { "Edit", "", IDC_ALBUM_SOUND_FOLDER, kEdit, 0, 7, 95, 234, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE_SOUND, kPush, 0, 245, 94, 18, 14 },
    { "Button", "Create &new categories on drag-and-drop files into album",
        IDC_ALBUM_DROP_CATEGORIES, kCheck, 0, 7, 114, 256, 10 },
    { "Button", "&Save thumbnails into album file", IDC_ALBUM_SAVE_THUMBS, kCheck, 0, 7, 127, 256,
        10 },
    { "Button", "Use Labels for sort", kStatic, kGroup, 0, 7, 142, 256, 50 },
    { "Button", "Don't use", IDC_ALBUM_LABELS_NONE, kFirstRadio, 0, 14, 154, 240, 10 },
    { "Button", "Instead of filenames", IDC_ALBUM_LABELS_NAMES, kRadio, 0, 14, 166, 240, 10 },
    { "Button", "Group labeled items", IDC_ALBUM_LABELS_GROUP, kRadio, 0, 14, 178, 240, 10 },
};
// A property sheet uses the caption of a page's template as its tab text unless the page supplies
// another title, so the captions of the setup pages are short while those of the wizard pages name
// the wizard too.
const DLGTEMPLATE kGeneral = { kPage, 0, "General", 8, "MS Sans Serif", 0, 0, kSetupW, kSetupH,
    kGeneralItems, Count(kGeneralItems) };

// Uses the same control ids as the wizard's categories page, without the picture frame, so the
// same list handling can serve both. Only the geometry differs: the list ends at 7 + 208 = 215 and
// the buttons start four units later at 219.
const DLGITEMTEMPLATE kCategoriesItems[] = {
    { "Static", "Categories of the album's items:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_ALBUM_CATEGORY_LIST, kNameList, 0, 7, 18, 208, 175 },
    NAME_LIST_BUTTONS(219, IDC_ALBUM_DELETE),
    { "Button", "&Copy", IDC_ALBUM_CATEGORY_COPY, kPush, 0, 219, 96, 44, 14 },
    { "Button", "&Paste", IDC_ALBUM_CATEGORY_PASTE, kPush, 0, 219, 114, 44, 14 },
};
const DLGTEMPLATE kCategories = { kPage, 0, "Categories", 8, "MS Sans Serif", 0, 0, kSetupW,
    kSetupH, kCategoriesItems, Count(kCategoriesItems) };

// Matches the wizard's custom fields page in its ids but has neither the picture nor the initial
// values button. Code shared by the two pages must expect GetDlgItem to return null for those.
const DLGITEMTEMPLATE kFieldsItems[] = {
    { "Static", "Custom fields of the album's items:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_ALBUM_FIELD_LIST, kNameList, 0, 7, 18, 208, 175 },
    NAME_LIST_BUTTONS(219, IDC_ALBUM_FIELD_DELETE),
    { "Button", "&Load...", IDC_ALBUM_FIELD_LOAD, kPush, 0, 219, 96, 44, 14 },
    { "Button", "&Save...", IDC_ALBUM_FIELD_SAVE, kPush, 0, 219, 114, 44, 14 },
};
const DLGTEMPLATE kFields = { kPage, 0, "Custom fields", 8, "MS Sans Serif", 0, 0, kSetupW, kSetupH,
    kFieldsItems, Count(kFieldsItems) };

// The same list as a dialog of its own, with OK and Cancel of its own ids.
const DLGITEMTEMPLATE kFieldsDialogItems[] = {
    { "Static", "Custom fields of the new albums' items:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_ALBUM_FIELD_LIST, kNameList, 0, 7, 18, 208, 140 },
    NAME_LIST_BUTTONS(219, IDC_ALBUM_FIELD_DELETE),
    { "Button", "&Load...", IDC_ALBUM_FIELD_LOAD, kPush, 0, 219, 96, 44, 14 },
    { "Button", "&Save...", IDC_ALBUM_FIELD_SAVE, kPush, 0, 219, 114, 44, 14 },
    { "Button", "OK", IDC_ALBUM_FIELD_OK, kPush | BS_DEFPUSHBUTTON, 0, 157, 166, 50, 14 },
    { "Button", "Cancel", IDC_ALBUM_FIELD_CANCEL, kPush, 0, 213, 166, 50, 14 },
};
// Because its buttons do not use IDOK and IDCANCEL, closing needs care: Escape and the close box
// still send IDCANCEL, for which no button exists here, so the dialog procedure has to answer that
// id as well as IDC_ALBUM_FIELD_CANCEL. The size is its own, not the sheet's: the buttons end at
// 166 + 14 = 180, and the margin makes 187.
const DLGTEMPLATE kFieldsDialog = { kModal, 0, "Custom fields", 8, "MS Sans Serif", 0, 0, 270, 187,
    kFieldsDialogItems, Count(kFieldsDialogItems) };

#undef NAME_LIST_BUTTONS

// The up-down control has UDS_SETBUDDYINT but not UDS_AUTOBUDDY, so following the edit in the
// table does not connect them. Until UDM_SETBUDDY names the edit, the arrows change no text and
// UDS_ALIGNRIGHT has nothing to align to. Its range also has to be set, since a new up-down counts
// from 100 to 0, which reverses the arrows. ES_NUMBER rejects typed letters but sets no limits and
// does not check pasted text, so the period still needs a range check when read.
const DLGITEMTEMPLATE kSyncPageItems[] = {
    { "Static", "Folders:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_SYNC_FOLDERS, kFolderList, 0, 7, 18, 208, 80 },
    { "Button", "&Add...", IDC_ALBUM_ADD, kPush, 0, 219, 18, 44, 14 },
    { "Button", "&Remove", IDC_ALBUM_DELETE, kPush, 0, 219, 36, 44, 14 },
    { "Static", "&Filter:", kStatic, kVisible, 0, 7, 106, 30, 8 },
    { "ComboBox", "", IDC_SYNC_FILTER, kDropDown, 0, 40, 104, 100, 90 },
    { "Button", "Initial values...", IDC_ALBUM_INITIAL_VALUES, kPush, 0, 150, 103, 64, 14 },
    { "Button", "Mark B&roken links", IDC_SYNC_MARK_BROKEN, kCheck, 0, 7, 124, 125, 10 },
    { "Button", "&Bookmark new images", IDC_SYNC_BOOKMARK, kCheck, 0, 7, 137, 125, 10 },
    { "Button", "&Include subfolders", IDC_SYNC_SUBFOLDERS, kCheck, 0, 7, 150, 125, 10 },
    { "Button", "On Album &Start", IDC_SYNC_ON_START, kCheck, 0, 140, 124, 123, 10 },
    { "Button", "&Monitoring", IDC_SYNC_MONITORING, kCheck, 0, 140, 137, 123, 10 },
    { "Button", "&Every:", IDC_SYNC_PERIODIC, kCheck, 0, 140, 152, 40, 10 },
    { "Edit", "", IDC_SYNC_PERIOD, kEdit | ES_NUMBER, 0, 182, 150, 30, 12 },
    { "msctls_updown32", "", IDC_SYNC_PERIOD_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 212, 150, 10, 12 },
    { "Static", "minutes", IDC_SYNC_MINUTES, kVisible, 0, 225, 152, 38, 8 },
};
// The controls end near 162, yet the page keeps the full kSetupH, because the pages of the sheet
// share one size.
const DLGTEMPLATE kSyncPage = { kPage, 0, "Synchronize", 8, "MS Sans Serif", 0, 0, kSetupW, kSetupH,
    kSyncPageItems, Count(kSyncPageItems) };

// The reduced form for a single run: the folder list takes the full 256 units because Add and
// Remove are absent, and so are the start, monitoring and period controls. The remaining controls
// keep the page's ids, so shared code can load and save both, provided it copes with the missing
// ones.
const DLGITEMTEMPLATE kSyncItems[] = {
    { "Static", "Folders:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_SYNC_FOLDERS, kFolderList, 0, 7, 18, 256, 80 },
    { "Static", "&Filter:", kStatic, kVisible, 0, 7, 106, 30, 8 },
    { "ComboBox", "", IDC_SYNC_FILTER, kDropDown, 0, 40, 104, 100, 90 },
    { "Button", "Initial values...", IDC_ALBUM_INITIAL_VALUES, kPush, 0, 150, 103, 64, 14 },
    { "Button", "Mark B&roken links", IDC_SYNC_MARK_BROKEN, kCheck, 0, 7, 124, 256, 10 },
    { "Button", "&Bookmark new images", IDC_SYNC_BOOKMARK, kCheck, 0, 7, 137, 256, 10 },
    { "Button", "&Include subfolders", IDC_SYNC_SUBFOLDERS, kCheck, 0, 7, 150, 256, 10 },
    { "Button", "OK", IDOK, kDefPush, 0, 153, 168, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 211, 168, 52, 14 },
};
// Its height is the button row plus the margin, 168 + 14 + 7 = 189, and its width 211 + 52 + 7 =
// 270. Moving the buttons means changing these numbers by hand, since nothing computes them.
const DLGTEMPLATE kSync = { kModal, 0, "Synchronize", 8, "MS Sans Serif", 0, 0, 270, 189,
    kSyncItems, Count(kSyncItems) };

// ---- maintenance ------------------------------------------------------------------------------

const DLGITEMTEMPLATE kBackupItems[] = {
    { "Static", "&Backup file name:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "ComboBox", "", IDC_MAINT_FILE, kDropDown, 0, 7, 18, 232, 90 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 243, 17, 18, 14 },
    { "Button", "&Selected Items Only", IDC_MAINT_SELECTED_ONLY, kCheck, 0, 7, 38, 254, 10 },
    { "Button", "Include", kStatic, kGroup, 0, 7, 52, 254, 62 },
    { "Button", "Original &Images", IDC_MAINT_IMAGES, kCheck, 0, 14, 64, 240, 10 },
    { "Button", "&Thumbnails", IDC_MAINT_THUMBNAILS, kCheck, 0, 14, 76, 240, 10 },
    { "Button", "&Categories", IDC_MAINT_CATEGORIES, kCheck, 0, 14, 88, 240, 10 },
    { "Button", "Sound &Files", IDC_MAINT_SOUNDS, kCheck, 0, 14, 100, 240, 10 },
    { "Button", "OK", IDOK, kDefPush, 0, 151, 122, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 209, 122, 52, 14 },
};
// The IDC_MAINT_ ids recur in the maintenance dialogs below, so they are unique only within one
// dialog. IDC_MAINT_FILE in particular is a backup file here, a destination folder in
// kPrepareCDItems and the external album in kMergeItems; the meaning comes from the dialog, not
// the id.
const DLGTEMPLATE kBackup = { kModal, 0, "Backup album", 8, "MS Sans Serif", 0, 0, 268, 143,
    kBackupItems, Count(kBackupItems) };

// Each duplicates field is indented under the check box it belongs to, and its label has a real id
// so that it can be enabled or disabled together with the edit. The sounds' field is
// IDC_MAINT_CD_SOUND_DUP, whereas the restore dialog uses IDC_MAINT_SOUND_DUP; code common to both
// has to pick the right one, although the images' field is the same in each.
const DLGITEMTEMPLATE kPrepareCDItems[] = {
    { "Static", "Create file package in folder:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "ComboBox", "", IDC_MAINT_FILE, kDropDown, 0, 7, 18, 232, 90 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 243, 17, 18, 14 },
    { "Button", "&Selected Items Only", IDC_MAINT_SELECTED_ONLY, kCheck, 0, 7, 38, 254, 10 },
    { "Button", "&Thumbnails", IDC_MAINT_THUMBNAILS, kCheck, 0, 7, 51, 254, 10 },
    { "Button", "Original &Images", IDC_MAINT_IMAGES, kCheck, 0, 7, 64, 254, 10 },
    { "Static", "Subfolder name for duplicate images:", IDC_MAINT_IMAGE_DUP_LABEL, kVisible, 0, 19,
        78, 150, 8 },
    { "Edit", "", IDC_MAINT_IMAGE_DUP, kEdit, 0, 172, 76, 89, 12 },
    { "Button", "&Categories", IDC_MAINT_CATEGORIES, kCheck, 0, 7, 93, 254, 10 },
    { "Button", "Sound &Files", IDC_MAINT_SOUNDS, kCheck, 0, 7, 106, 254, 10 },
    { "Static", "Subfolder name for duplicate files:", IDC_MAINT_SOUND_DUP_LABEL, kVisible, 0, 19,
        120, 150, 8 },
    { "Edit", "", IDC_MAINT_CD_SOUND_DUP, kEdit, 0, 172, 118, 89, 12 },
    { "Button", "OK", IDOK, kDefPush, 0, 151, 138, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 209, 138, 52, 14 },
};
const DLGTEMPLATE kPrepareCD = { kModal, 0, "Prepare album for save on CD", 8, "MS Sans Serif", 0,
    0, 268, 159, kPrepareCDItems, Count(kPrepareCDItems) };

// Images and sounds each form a block of a check box, then a folder with its browse button, then a
// duplicates name, all with separate ids. The labels stand directly before their fields so that
// their mnemonics land there. The first three check boxes share one row and end at 87, 172 and
// 261, so a longer caption in the first two would be cut off.
const DLGITEMTEMPLATE kRestoreItems[] = {
    { "Static", "&Restore from file:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "ComboBox", "", IDC_MAINT_FILE, kDropDown, 0, 7, 18, 232, 90 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 243, 17, 18, 14 },
    { "Button", "&Data fields", IDC_MAINT_DATA, kCheck, 0, 7, 38, 80, 10 },
    { "Button", "&Thumbnails", IDC_MAINT_THUMBNAILS, kCheck, 0, 92, 38, 80, 10 },
    { "Button", "&Categories", IDC_MAINT_CATEGORIES, kCheck, 0, 177, 38, 84, 10 },
    { "Button", "&Images", IDC_MAINT_IMAGES, kCheck, 0, 7, 54, 254, 10 },
    { "Static", "Restore ima&ges into folder:", IDC_MAINT_IMAGE_FOLDER_LABEL, kVisible, 0, 19, 67,
        200, 8 },
    { "ComboBox", "", IDC_MAINT_IMAGE_FOLDER, kDropDown, 0, 19, 78, 220, 90 },
    { "Button", "...", IDC_MAINT_IMAGE_BROWSE, kPush, 0, 243, 77, 18, 14 },
    { "Static", "&Subfolder name for duplicate images:", IDC_MAINT_IMAGE_DUP_LABEL, kVisible, 0, 19,
        97, 150, 8 },
    { "Edit", "", IDC_MAINT_IMAGE_DUP, kEdit, 0, 172, 95, 89, 12 },
    { "Button", "Sound &Files", IDC_MAINT_SOUNDS, kCheck, 0, 7, 114, 254, 10 },
    { "Static", "Restore so&und files into folder:", IDC_MAINT_SOUND_FOLDER_LABEL, kVisible, 0, 19,
        127, 200, 8 },
    { "ComboBox", "", IDC_MAINT_SOUND_FOLDER, kDropDown, 0, 19, 138, 220, 90 },
    { "Button", "...", IDC_MAINT_SOUND_BROWSE, kPush, 0, 243, 137, 18, 14 },
    { "Static", "Subfolder name for duplicate sound files:", IDC_MAINT_SOUND_DUP_LABEL, kVisible, 0,
        19, 157, 150, 8 },
    { "Edit", "", IDC_MAINT_SOUND_DUP, kEdit, 0, 172, 155, 89, 12 },
    { "Button", "OK", IDOK, kDefPush, 0, 151, 175, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 209, 175, 52, 14 },
};
const DLGTEMPLATE kRestore = { kModal, 0, "Album restore", 8, "MS Sans Serif", 0, 0, 268, 196,
    kRestoreItems, Count(kRestoreItems) };

// The two radio buttons form one group although the list box stands between them, since a group
// ends only at a control with WS_GROUP. That is why the list box lacks the style and the combo box
// after the second button has it: the former would split the pair and let both be checked, the
// latter closes the group. LBS_NOINTEGRALHEIGHT keeps the list at its full 60 units instead of
// shrinking it to whole rows.
const DLGITEMTEMPLATE kMergeItems[] = {
    { "Button", "From &Album Manager", IDC_MERGE_FROM_MANAGER, kFirstRadio, 0, 7, 7, 254, 10 },
    { "ListBox", "", IDC_MERGE_ALBUMS,
        kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 19, 20, 242, 60 },
    { "Button", "&External album", IDC_MERGE_EXTERNAL, kRadio, 0, 7, 86, 254, 10 },
    { "ComboBox", "", IDC_MAINT_FILE, kDropDown | WS_GROUP, 0, 19, 99, 220, 90 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 243, 98, 18, 14 },
    { "Button", "&Categories", IDC_MERGE_CATEGORIES, kCheck, 0, 7, 120, 120, 10 },
    { "Button", "&Thumbnails", IDC_MAINT_THUMBNAILS, kCheck, 0, 132, 120, 120, 10 },
    { "Button", "OK", IDOK, kDefPush, 0, 151, 138, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 209, 138, 52, 14 },
};
const DLGTEMPLATE kMerge = { kModal, 0, "Merge album", 8, "MS Sans Serif", 0, 0, 268, 159,
    kMergeItems, Count(kMergeItems) };

// The button marked Start has the id IDOK, so pressing Enter in the folder field starts the work
// and the procedure sees an ordinary OK.
const DLGITEMTEMPLATE kSelectDirectoryItems[] = {
    { "Static", "&Folder:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "Edit", "", IDC_SELECT_DIR_FOLDER, kEdit, 0, 7, 18, 232, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 243, 17, 18, 14 },
    { "Button", "Include subfolders", IDC_SELECT_DIR_SUBFOLDERS, kCheck, 0, 7, 38, 254, 10 },
    { "Button", "&Start", IDOK, kDefPush, 0, 151, 56, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 209, 56, 52, 14 },
};
const DLGTEMPLATE kSelectDirectory = { kModal, 0, "Select directory", 8, "MS Sans Serif", 0, 0, 268,
    77, kSelectDirectoryItems, Count(kSelectDirectoryItems) };

// The item text, both captions and the three edits begin empty and have ids of their own so that
// the procedure can fill them for each conflict. The two kShown edits present the competing
// values, and the button beside each has its own id to tell which value to take into the field to
// save. The three radio buttons must stay consecutive; WS_GROUP on Set ends their group, so arrow
// keys do not run on into the buttons.
const DLGITEMTEMPLATE kConflictItems[] = {
    { "Static", "", IDC_CONFLICT_ITEM, kVisible, 0, 7, 7, 286, 26 },
    { "Static", "", IDC_CONFLICT_CURRENT_LABEL, kVisible, 0, 7, 38, 250, 8 },
    { "Edit", "", IDC_CONFLICT_CURRENT, kShown, 0, 7, 49, 262, 12 },
    { "Button", "\xE2\x86\x93", IDC_CONFLICT_TAKE_CURRENT, kPush, 0, 275, 48, 18, 14 },
    { "Static", "", IDC_CONFLICT_NEW_LABEL, kVisible, 0, 7, 66, 250, 8 },
    { "Edit", "", IDC_CONFLICT_NEW, kShown, 0, 7, 77, 262, 12 },
    { "Button", "\xE2\x86\x93", IDC_CONFLICT_TAKE_NEW, kPush, 0, 275, 76, 18, 14 },
    { "Static", "&Data to save:", kStatic, kVisible, 0, 7, 96, 250, 8 },
    { "Edit", "", IDC_CONFLICT_TO_SAVE, kEdit, 0, 7, 107, 286, 12 },
    { "Button", "Show this dialog &again if conflict detected", IDC_CONFLICT_ASK, kFirstRadio, 0, 7,
        126, 286, 10 },
    { "Button", "&Overwrite by new data for next conflicts", IDC_CONFLICT_OVERWRITE, kRadio, 0, 7,
        139, 286, 10 },
    { "Button", "&Leave current data for next conflicts", IDC_CONFLICT_KEEP, kRadio, 0, 7, 152, 286,
        10 },
    { "Button", "&Set", IDOK, kDefPush | WS_GROUP, 0, 127, 170, 52, 14 },
    { "Button", "&Leave", IDC_CONFLICT_LEAVE, kPush, 0, 184, 170, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 241, 170, 52, 14 },
};
const DLGTEMPLATE kConflict = { kModal, 0, "Data conflict", 8, "MS Sans Serif", 0, 0, 300, 191,
    kConflictItems, Count(kConflictItems) };

// Unlike the two list styles above, this one keeps the column header and allows no label editing.
// Its rows have several meanings side by side, so columns with titles must be inserted before use.
constexpr DWORD kReportList = kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;

// The buttons sit between the lists with six units on either side: the left list ends at 227, the
// buttons run from 233 to 284, and the right list starts at 290. In the Link caption the space
// after the hex escape matters: an escape takes in every hex digit that follows, so a caption
// starting with a letter from A to F directly behind it would be read as part of the byte.
const DLGITEMTEMPLATE kMappingItems[] = {
    { "Static", "Mapping", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "SysListView32", "", IDC_MAPPING_LIST, kReportList, 0, 7, 18, 220, 170 },
    { "Static", "Fields in external file", kStatic, kVisible, 0, 290, 7, 120, 8 },
    { "SysListView32", "", IDC_MAPPING_SOURCES, kReportList, 0, 290, 18, 120, 170 },
    { "Button", "\xE2\x86\x90 &Link", IDC_MAPPING_LINK, kPush, 0, 233, 18, 51, 14 },
    { "Button", "&Remove link", IDC_MAPPING_REMOVE, kPush, 0, 233, 36, 51, 14 },
    { "Button", "&Clear all links", IDC_MAPPING_CLEAR, kPush, 0, 233, 54, 51, 14 },
    { "Button", "&Auto", IDC_MAPPING_AUTO, kPush, 0, 233, 80, 51, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 300, 196, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 358, 196, 52, 14 },
};
// The files of items that were moved or renamed, found again under the folders chosen.
const DLGITEMTEMPLATE kFindMissingItems[] = {
    { "Static", "Items whose files are missing, and the files found for them:", kStatic, kVisible,
        0, 7, 7, 366, 8 },
    { "SysListView32", "", IDC_FIND_MISSING_LIST, kReportList, 0, 7, 18, 366, 110 },
    { "Static", "&Look in:", kStatic, kVisible, 0, 7, 134, 200, 8 },
    { "Edit", "", IDC_FIND_MISSING_FOLDER, kEdit, 0, 7, 145, 250, 12 },
    { "Button", "...", IDC_ALBUM_BROWSE, kPush, 0, 261, 144, 18, 14 },
    { "Button", "&Add", IDC_FIND_MISSING_ADD, kPush, 0, 283, 144, 52, 14 },
    { "ListBox", "", IDC_FIND_MISSING_FOLDERS,
        kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7, 162, 272, 40 },
    { "Button", "Re&move", IDC_FIND_MISSING_REMOVE, kPush, 0, 283, 162, 52, 14 },
    { "Button", "Include &subfolders", IDC_FIND_MISSING_SUBFOLDERS, kCheck, 0, 7, 207, 200, 10 },
    { "Static", "", IDC_FIND_MISSING_STATUS, kVisible, 0, 7, 221, 366, 8 },
    { "Button", "&Find", IDC_FIND_MISSING_SEARCH, kPush, 0, 205, 233, 52, 14 },
    { "Button", "&Relink", IDOK, kDefPush, 0, 263, 233, 52, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 321, 233, 52, 14 },
};
// Relink is IDOK and the default button, so Enter in the folder field relinks and neither adds the
// folder nor searches. Add and Find have ids of their own and have to be pressed.
const DLGTEMPLATE kFindMissing = { kModal, 0, "Find Missing Files", 8, "MS Sans Serif", 0, 0, 380,
    254, kFindMissingItems, Count(kFindMissingItems) };

// The margin arithmetic holds here too: 410 + 7 = 417 wide and 196 + 14 + 7 = 217 high.
const DLGTEMPLATE kMapping = { kModal, 0, "Fields Mapping", 8, "MS Sans Serif", 0, 0, 417, 217,
    kMappingItems, Count(kMappingItems) };

// Ties a dialog's resource id to its template, so that a lookup needs no resource section in the
// executable.
struct Row {
    UINT id;
    // Points to one of the constants above and owns nothing. They have static storage, so the
    // pointer stays valid for the whole run.
    const DLGTEMPLATE* dialog;
};
// A new dialog needs a row here besides its template; without one FindAlbumDialog returns null for
// its id. The order of the rows does not affect the result as long as each id occurs once, because
// the first match wins.
const Row kDialogs[] = {
    { IDD_NEW_ALBUM_CREATE, &kCreate },
    { IDD_NEW_ALBUM_GENERAL, &kNewGeneral },
    { IDD_NEW_ALBUM_CATEGORIES, &kNewCategories },
    { IDD_NEW_ALBUM_FIELDS, &kNewFields },
    { IDD_ALBUM_GENERAL, &kGeneral },
    { IDD_ALBUM_CATEGORIES, &kCategories },
    { IDD_ALBUM_FIELDS, &kFields },
    { IDD_CUSTOM_FIELDS, &kFieldsDialog },
    { IDD_ALBUM_SYNC_PAGE, &kSyncPage },
    { IDD_ALBUM_SYNC, &kSync },
    { IDD_BACKUP_ALBUM, &kBackup },
    { IDD_PREPARE_CD, &kPrepareCD },
    { IDD_RESTORE_ALBUM, &kRestore },
    { IDD_MERGE_ALBUM, &kMerge },
    { IDD_DATA_CONFLICT, &kConflict },
    { IDD_FIELDS_MAPPING, &kMapping },
    { IDD_SELECT_DIRECTORY, &kSelectDirectory },
    { IDD_FIND_MISSING_FILES, &kFindMissing },
};

} // namespace

// Searches kDialogs from the top, which is cheap enough for its 18 rows: IDD_ALBUM_SYNC, for
// example, matches in the tenth and yields kSync. The caller gets a pointer to a shared constant
// and must not free or change it.
const DLGTEMPLATE* FindAlbumDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // An unknown id is an ordinary outcome, so a caller can go on to ask another table; it has to
    // test for null before creating a dialog.
    return nullptr;
}
