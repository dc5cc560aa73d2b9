// resources/corvan/search_dialog_table.cpp
//
// Dialog templates of the search windows as tables, in dialog units with the library's 8-point
// sans font. The pages are child dialogs (the form and the Search dialog put them on tabs and
// place them in the tab's display area); the form is a child too (a form view).
#include "resources/corvan/search_dialog_table.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Twenty-one dialog layouts are built here as constant data: an array of controls each, and a
// template giving the window style, font, size and control count; the entry form alone has no
// array. kDialogs pairs the templates with their ids, and FindSearchDialog searches it for the
// caller. Pages meant for the same tab share one size and many control ids, so common code can
// work with several of them but must allow for controls that a variant lacks. This style has no
// WS_VISIBLE: a page is created hidden and has to be shown by code, while DS_CONTROL lets Tab move
// through its controls within the parent.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL | DS_SETFONT;
// Used alone for labels, spins and progress bars, which are seen but get no stop of the Tab key.
constexpr DWORD kVisible = WS_VISIBLE;
// The base of the styles for controls the user works with; the order of the rows in a table is
// then the order of the Tab key.
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
// BS_PUSHBUTTON is 0, which is why a row can add BS_DEFPUSHBUTTON with a plain OR and get a
// default button. The other button types are numbers too, and do not combine that way.
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
// Button types share the low four bits: BS_AUTOCHECKBOX is 3 and BS_AUTORADIOBUTTON 9, and 3 | 9 =
// 11 would be BS_OWNERDRAW. Add flags such as WS_GROUP or BS_MULTILINE to this, but not a second
// type.
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
// Radios clear one another up to the next control with WS_GROUP. The first radio of a set
// therefore adds it in its row, and so does the check box that follows the last one.
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
// Just a frame with a title; it has no effect on which radios belong together.
constexpr DWORD kGroup = kVisible | BS_GROUPBOX;
// The user can type a new value or pick an old one. CBS_SORT reorders added strings, so the place
// of an entry says nothing of when it was added, and code must use the index that the add returns.
constexpr DWORD kHistoryCombo = kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL;
// ES_AUTOHSCROLL lets the text run past the box's width. Number boxes add ES_NUMBER, and the
// rename template adds ES_READONLY.
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// Despite the name, no style here makes check boxes: in a list view they are an extended style
// that has to be set by message once the control exists. Report view also shows no rows until a
// column has been added, even with the header hidden. Sorting may put a new row elsewhere than
// asked, so use the returned index to set its mark.
constexpr DWORD kCheckList = kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS
    | LVS_SINGLESEL | LVS_SORTASCENDING;
// Shared by the labels and frames that code does not address. Looking this id up would find at
// most one of several, so a control that must change at run time needs its own id.
constexpr WORD kStatic = 0xFFFF;

// The array is taken by reference so that its length is deduced as N at compile time; a pointer,
// whose length is unknown, would not compile. Adding or removing a row thus corrects the count in
// the template by itself.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // WORD holds up to 65535; an array of 65536 rows would come out as 0. The tables here have a
    // few dozen rows at most.
    return static_cast<WORD>(N);
}

// ---- the search form ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kFormItems[] = {
    { "SysTabControl32", "", IDC_SEARCH_TAB, kTab | TCS_FOCUSNEVER | WS_CLIPSIBLINGS, 0, 4, 4, 250,
        190 },
    { "Button", "Search profile", IDC_SEARCH_PROFILE_GROUP, kGroup, 0, 260, 2, 104, 50 },
    { "ComboBox", "", IDC_SEARCH_PROFILE, kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 266,
        14, 92, 80 },
    { "Button", "Save &As...", IDC_SEARCH_SAVE_AS, kPush, 0, 266, 32, 44, 14 },
    { "Button", "&Delete", IDC_SEARCH_DELETE, kPush, 0, 314, 32, 44, 14 },
    { "Button", "&Start", IDC_SEARCH_START, kPush | BS_DEFPUSHBUTTON, 0, 260, 60, 104, 16 },
    { "Button", "S&top", IDC_SEARCH_STOP, kPush | WS_DISABLED, 0, 260, 80, 104, 16 },
    { "Button", "&Clear the results window", IDC_SEARCH_CLEAR, kPush, 0, 260, 100, 104, 16 },
    { "Button", "Add to the &results list", IDC_SEARCH_ADD_TO_RESULTS, kCheck, 0, 262, 120, 102,
        10 },
    { "Button", "Use", IDC_SEARCH_USE_GROUP, kGroup, 0, 260, 134, 104, 60 },
    { "Button", "File attributes", IDC_USE_ATTRIBUTES, kCheck, 0, 266, 146, 94, 10 },
    { "Button", "Text data", IDC_USE_TEXT, kCheck, 0, 266, 158, 94, 10 },
    { "Button", "Looks like", IDC_USE_LOOKS_LIKE, kCheck, 0, 266, 170, 94, 10 },
    { "Button", "&Categories", IDC_USE_CATEGORIES, kCheck, 0, 266, 182, 94, 10 },
};
// The tab control is 250 x 190 and the pages that fill it 242 x 176, which leaves 8 units for its
// borders and 14 for borders and tab row together; a larger page needs a larger tab control here
// and in kSearchDialog. Stop begins disabled and Start is the default button, so code has to swap
// their states when a search runs. WS_CLIPSIBLINGS keeps the tab control from painting over
// windows that overlap it.
const DLGTEMPLATE kForm = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 370, 198,
    kFormItems, Count(kFormItems) };

// ---- the where page ----------------------------------------------------------------------------

const DLGITEMTEMPLATE kWhereItems[] = {
    { "Button", "&Folder", IDC_WHERE_FOLDER, kCheck, 0, 6, 6, 60, 10 },
    { "Static", "Look in:", IDC_WHERE_FOLDERS_LABEL, kVisible, 0, 16, 20, 40, 8 },
    { "ComboBox", "", IDC_WHERE_FOLDERS, kHistoryCombo, 0, 16, 30, 176, 80 },
    { "Button", "...", IDC_BROWSE, kPush, 0, 196, 29, 18, 14 },
    { "Button", "+", IDC_ADD_NEW, kPush, 0, 218, 29, 18, 14 },
    { "Button", "&Include subfolders", IDC_WHERE_SUBFOLDERS, kCheck, 0, 16, 48, 120, 10 },
    { "Button", "&Albums", IDC_WHERE_ALBUMS, kCheck, 0, 6, 66, 60, 10 },
    { "SysListView32", "", IDC_WHERE_ALBUM_LIST, kCheckList, 0, 16, 80, 220, 90 },
};
// The ids of the small buttons, IDC_BROWSE and IDC_ADD_NEW, come back on other pages with another
// job, so a handler must know from which page the command came. Folder and Albums are check boxes
// and not radios: both places can be chosen at once.
const DLGTEMPLATE kWhere
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kWhereItems, Count(kWhereItems) };

// ---- the attributes pages and the date range page they hold -------------------------------------

const DLGITEMTEMPLATE kAttributesPathsItems[] = {
    { "Static", "&Name:", IDC_ATTR_NAMES_LABEL, kVisible, 0, 6, 8, 34, 8 },
    { "ComboBox", "", IDC_ATTR_NAMES, kHistoryCombo, 0, 42, 6, 194, 80 },
    { "Static", "Path:", IDC_ATTR_PATHS_LABEL, kVisible, 0, 6, 26, 34, 8 },
    { "ComboBox", "", IDC_ATTR_PATHS, kHistoryCombo, 0, 42, 24, 194, 80 },
    { "Button", "Size", kStatic, kGroup, 0, 6, 42, 230, 46 },
    { "Button", "&Less than", IDC_ATTR_LESS, kCheck, 0, 12, 54, 60, 10 },
    { "Edit", "", IDC_ATTR_AT_MOST, kEdit | ES_NUMBER, 0, 76, 52, 50, 12 },
    { "msctls_updown32", "", IDC_ATTR_AT_MOST_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 126, 52, 10, 12 },
    { "Static", "KB", kStatic, kVisible, 0, 140, 54, 14, 8 },
    { "Button", "&More than", IDC_ATTR_MORE, kCheck, 0, 12, 70, 60, 10 },
    { "Edit", "", IDC_ATTR_AT_LEAST, kEdit | ES_NUMBER, 0, 76, 68, 50, 12 },
    { "msctls_updown32", "", IDC_ATTR_AT_LEAST_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 126, 68, 10, 12 },
    { "Static", "KB", kStatic, kVisible, 0, 140, 70, 14, 8 },
    { "Button", "&Between", IDC_ATTR_BETWEEN, kCheck, 0, 164, 62, 66, 10 },
    { "Static", "", IDC_ATTR_DATE_PLACE, 0, 0, 6, 92, 230, 78 },
};
// IDC_ATTR_DATE_PLACE is a static with no style, hence invisible. It marks a 230 x 78 area for the
// date range page, which is 230 x 76, so its rectangle and not its look is what counts. The size
// spins lack UDS_NOTHOUSANDS, so 1500 is written into the edit as 1,500 with the locale's
// separator, and code reading the text must allow for that.
const DLGTEMPLATE kAttributesPaths = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176,
    kAttributesPathsItems, Count(kAttributesPathsItems) };

// The page without folder patterns: the same controls less the path row.
const DLGITEMTEMPLATE kAttributesItems[] = {
    { "Static", "&Name:", IDC_ATTR_NAMES_LABEL, kVisible, 0, 6, 8, 34, 8 },
    { "ComboBox", "", IDC_ATTR_NAMES, kHistoryCombo, 0, 42, 6, 194, 80 },
    { "Button", "Size", kStatic, kGroup, 0, 6, 24, 230, 46 },
    { "Button", "&Less than", IDC_ATTR_LESS, kCheck, 0, 12, 36, 60, 10 },
    { "Edit", "", IDC_ATTR_AT_MOST, kEdit | ES_NUMBER, 0, 76, 34, 50, 12 },
    { "msctls_updown32", "", IDC_ATTR_AT_MOST_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 126, 34, 10, 12 },
    { "Static", "KB", kStatic, kVisible, 0, 140, 36, 14, 8 },
    { "Button", "&More than", IDC_ATTR_MORE, kCheck, 0, 12, 52, 60, 10 },
    { "Edit", "", IDC_ATTR_AT_LEAST, kEdit | ES_NUMBER, 0, 76, 50, 50, 12 },
    { "msctls_updown32", "", IDC_ATTR_AT_LEAST_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 126, 50, 10, 12 },
    { "Static", "KB", kStatic, kVisible, 0, 140, 52, 14, 8 },
    { "Button", "&Between", IDC_ATTR_BETWEEN, kCheck, 0, 164, 44, 66, 10 },
    { "Static", "", IDC_ATTR_DATE_PLACE, 0, 0, 6, 74, 230, 78 },
};
// With the path row gone, what stood below it moves up by 18 units: the size group from 42 to 24,
// the date place from 92 to 74, the page height from 176 to 158. Ids are the same as in
// kAttributesPaths, except that looking up the path label or combo here finds nothing. A change to
// one table usually has to be repeated in the other with that shift.
const DLGTEMPLATE kAttributes
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 158, kAttributesItems, Count(kAttributesItems) };

// The time pickers have DTS_SHOWNONE, a box of their own by which a date can go without a time;
// reading such a picker then reports no value, which the caller must handle. The date pickers lack
// it and are switched by the check box in front. Before, After and Between are check boxes as
// well, so the controls themselves do not keep them consistent.
const DLGITEMTEMPLATE kDateRangeItems[] = {
    { "Button", "Date", kStatic, kGroup, 0, 0, 0, 230, 76 },
    { "Button", "&Before:", IDC_DATE_BEFORE, kCheck, 0, 6, 14, 50, 10 },
    { "SysDateTimePick32", "", IDC_DATE_BEFORE_DATE, kTab | DTS_SHORTDATEFORMAT, 0, 60, 12, 80,
        13 },
    { "SysDateTimePick32", "", IDC_DATE_BEFORE_TIME, kTab | DTS_TIMEFORMAT | DTS_SHOWNONE, 0, 144,
        12, 80, 13 },
    { "Button", "&After:", IDC_DATE_AFTER, kCheck, 0, 6, 32, 50, 10 },
    { "SysDateTimePick32", "", IDC_DATE_AFTER_DATE, kTab | DTS_SHORTDATEFORMAT, 0, 60, 30, 80, 13 },
    { "SysDateTimePick32", "", IDC_DATE_AFTER_TIME, kTab | DTS_TIMEFORMAT | DTS_SHOWNONE, 0, 144,
        30, 80, 13 },
    { "Button", "B&etween", IDC_DATE_BETWEEN, kCheck, 0, 6, 52, 60, 10 },
    { "Button", "&Reset", IDC_DATE_RESET, kPush, 0, 174, 52, 50, 14 },
};
// The frame starts at 0, 0 and fills the page, since the page itself is set into the date place of
// an attributes page. 230 x 76 has to stay within the 230 x 78 kept there.
const DLGTEMPLATE kDateRange
    = { kPage, 0, "", 8, "Sans", 0, 0, 230, 76, kDateRangeItems, Count(kDateRangeItems) };

// ---- the text page of the search form ----------------------------------------------------------

const DLGITEMTEMPLATE kTextFormItems[] = {
    { "Static", "&Find what:", IDC_TEXT_FIND_LABEL, kVisible, 0, 6, 8, 40, 8 },
    { "ComboBox", "", IDC_TEXT_FIND, kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 48, 6,
        188, 80 },
    { "Button", "Exac&t phrase", IDC_TEXT_EXACT_PHRASE, kRadio | WS_GROUP, 0, 6, 24, 62, 10 },
    { "Button", "A&LL words", IDC_TEXT_ALL_WORDS, kRadio, 0, 6, 36, 62, 10 },
    { "Button", "AN&Y word", IDC_TEXT_ANY_WORD, kRadio, 0, 6, 48, 62, 10 },
    { "Button", "Exact wo&rds", IDC_TEXT_EXACT_WORDS, kCheck | WS_GROUP, 0, 74, 24, 70, 10 },
    { "Button", "&Without", IDC_TEXT_WITHOUT, kCheck, 0, 74, 36, 70, 10 },
    { "Button", "Case sens&itive", IDC_TEXT_CASE, kCheck, 0, 74, 48, 70, 10 },
    { "Button", "Not em&pty (any content)", IDC_TEXT_NOT_EMPTY, kCheck, 0, 148, 24, 90, 10 },
    { "Button", "Fields", kStatic, kGroup, 0, 6, 62, 230, 110 },
    { "Button", "&Keywords", IDC_TEXT_KEYWORDS, kCheck, 0, 12, 74, 54, 10 },
    { "Button", "&Comments", IDC_TEXT_COMMENTS, kCheck, 0, 12, 86, 54, 10 },
    { "Button", "&URL", IDC_TEXT_URL, kCheck, 0, 12, 98, 54, 10 },
    { "Button", "&Sound", IDC_TEXT_SOUND, kCheck, 0, 12, 110, 54, 10 },
    { "Button", "La&bel", IDC_TEXT_LABEL, kCheck, 0, 70, 74, 58, 10 },
    { "Button", "&Name", IDC_TEXT_NAME, kCheck, 0, 70, 86, 58, 10 },
    { "Button", "&Volume label", IDC_TEXT_VOLUME_LABEL, kCheck, 0, 70, 98, 58, 10 },
    { "Button", "V&olume ID", IDC_TEXT_VOLUME_ID, kCheck, 0, 70, 110, 58, 10 },
    { "Button", "&Exif fields", IDC_TEXT_EXIF, kCheck, 0, 12, 126, 54, 10 },
    { "Button", "All E&xif fields", IDC_TEXT_ALL_EXIF, kCheck, 0, 12, 138, 56, 10 },
    { "SysListView32", "", IDC_TEXT_EXIF_LIST, kCheckList, 0, 70, 124, 58, 44 },
    { "Button", "Custo&m fields", IDC_TEXT_CUSTOM, kCheck, 0, 134, 74, 96, 10 },
    { "Button", "&All custom fields", IDC_TEXT_ALL_CUSTOM, kCheck, 0, 134, 86, 96, 10 },
    { "SysListView32", "", IDC_TEXT_CUSTOM_LIST,
        kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL
            | LVS_SORTASCENDING | LVS_EDITLABELS,
        0, 134, 98, 96, 38 },
    { "Button", "Add new", IDC_ADD_NEW, kPush, 0, 134, 139, 47, 14 },
    { "Button", "Delete", IDC_LIST_DELETE, kPush, 0, 183, 139, 47, 14 },
    { "Button", "From album", IDC_FROM_ALBUM, kPush | WS_DISABLED, 0, 134, 155, 96, 14 },
};
// The find combo spells its style out to leave CBS_SORT off, so its entries keep the order in
// which they were put in, unlike those of the two other text pages. The custom field list also
// differs: LVS_EDITLABELS lets names be edited in place, and it is 38 units high to make room for
// the buttons at 139 and 155. From album begins disabled and needs code to enable it.
const DLGTEMPLATE kTextForm
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kTextFormItems, Count(kTextFormItems) };

// ---- the text pages of an album and of other documents --------------------------------------

// The album's: its custom fields as a check list and the keyword list button.
const DLGITEMTEMPLATE kTextAlbumItems[] = {
    { "Static", "&Find what:", IDC_TEXT_FIND_LABEL, kVisible, 0, 6, 8, 40, 8 },
    { "ComboBox", "", IDC_TEXT_FIND, kHistoryCombo, 0, 48, 6, 144, 80 },
    { "Button", "Keywords", IDC_TEXT_KEYWORD_LIST, kPush, 0, 196, 5, 40, 14 },
    { "Button", "Exac&t phrase", IDC_TEXT_EXACT_PHRASE, kRadio | WS_GROUP, 0, 6, 24, 62, 10 },
    { "Button", "A&LL words", IDC_TEXT_ALL_WORDS, kRadio, 0, 6, 36, 62, 10 },
    { "Button", "AN&Y word", IDC_TEXT_ANY_WORD, kRadio, 0, 6, 48, 62, 10 },
    { "Button", "Exact wo&rds", IDC_TEXT_EXACT_WORDS, kCheck | WS_GROUP, 0, 74, 24, 70, 10 },
    { "Button", "&Without", IDC_TEXT_WITHOUT, kCheck, 0, 74, 36, 70, 10 },
    { "Button", "Case sens&itive", IDC_TEXT_CASE, kCheck, 0, 74, 48, 70, 10 },
    { "Button", "Not em&pty (any content)", IDC_TEXT_NOT_EMPTY, kCheck, 0, 148, 24, 90, 10 },
    { "Button", "Fields", kStatic, kGroup, 0, 6, 62, 230, 110 },
    { "Button", "&Keywords", IDC_TEXT_KEYWORDS, kCheck, 0, 12, 74, 54, 10 },
    { "Button", "&Comments", IDC_TEXT_COMMENTS, kCheck, 0, 12, 86, 54, 10 },
    { "Button", "&URL", IDC_TEXT_URL, kCheck, 0, 12, 98, 54, 10 },
    { "Button", "&Sound", IDC_TEXT_SOUND, kCheck, 0, 12, 110, 54, 10 },
    { "Button", "La&bel", IDC_TEXT_LABEL, kCheck, 0, 70, 74, 58, 10 },
    { "Button", "&Name", IDC_TEXT_NAME, kCheck, 0, 70, 86, 58, 10 },
    { "Button", "&Volume label", IDC_TEXT_VOLUME_LABEL, kCheck, 0, 70, 98, 58, 10 },
    { "Button", "V&olume ID", IDC_TEXT_VOLUME_ID, kCheck, 0, 70, 110, 58, 10 },
    { "Button", "&Exif fields", IDC_TEXT_EXIF, kCheck, 0, 12, 126, 54, 10 },
    { "Button", "All E&xif fields", IDC_TEXT_ALL_EXIF, kCheck, 0, 12, 138, 56, 10 },
    { "SysListView32", "", IDC_TEXT_EXIF_LIST, kCheckList, 0, 70, 124, 58, 44 },
    { "Button", "Custo&m fields", IDC_TEXT_CUSTOM, kCheck, 0, 134, 74, 96, 10 },
    { "Button", "&All custom fields", IDC_TEXT_ALL_CUSTOM, kCheck, 0, 134, 86, 96, 10 },
    { "SysListView32", "", IDC_TEXT_CUSTOM_LIST, kCheckList, 0, 134, 98, 96, 70 },
};
// The Keywords button costs the find combo 44 units: it is 144 wide instead of 188, ending at 192,
// and the button runs from 196 to 236. Without the add and delete buttons the custom list can
// reach down to 98 + 70 = 168, just inside the Fields frame that ends at 172.
const DLGTEMPLATE kTextAlbum
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kTextAlbumItems, Count(kTextAlbumItems) };

// Other documents': the file's own fields only.
const DLGITEMTEMPLATE kTextOtherItems[] = {
    { "Static", "&Find what:", IDC_TEXT_FIND_LABEL, kVisible, 0, 6, 8, 40, 8 },
    { "ComboBox", "", IDC_TEXT_FIND, kHistoryCombo, 0, 48, 6, 188, 80 },
    { "Button", "Exac&t phrase", IDC_TEXT_EXACT_PHRASE, kRadio | WS_GROUP, 0, 6, 24, 62, 10 },
    { "Button", "A&LL words", IDC_TEXT_ALL_WORDS, kRadio, 0, 6, 36, 62, 10 },
    { "Button", "AN&Y word", IDC_TEXT_ANY_WORD, kRadio, 0, 6, 48, 62, 10 },
    { "Button", "Exact wo&rds", IDC_TEXT_EXACT_WORDS, kCheck | WS_GROUP, 0, 74, 24, 70, 10 },
    { "Button", "&Without", IDC_TEXT_WITHOUT, kCheck, 0, 74, 36, 70, 10 },
    { "Button", "Case sens&itive", IDC_TEXT_CASE, kCheck, 0, 74, 48, 70, 10 },
    { "Button", "&Not empty (any content)", IDC_TEXT_NOT_EMPTY, kCheck, 0, 148, 24, 90, 10 },
    { "Button", "Fields", kStatic, kGroup, 0, 6, 62, 230, 110 },
    { "Button", "&Comments", IDC_TEXT_COMMENTS, kCheck, 0, 12, 74, 54, 10 },
    { "Button", "&URL", IDC_TEXT_URL, kCheck, 0, 12, 86, 54, 10 },
    { "Button", "&Sound", IDC_TEXT_SOUND, kCheck, 0, 12, 98, 54, 10 },
    { "Button", "&Exif fields", IDC_TEXT_EXIF, kCheck, 0, 12, 118, 54, 10 },
    { "Button", "All E&xif fields", IDC_TEXT_ALL_EXIF, kCheck, 0, 12, 130, 56, 10 },
    { "SysListView32", "", IDC_TEXT_EXIF_LIST, kCheckList, 0, 70, 74, 160, 94 },
};
// Keyword, label, name, volume and custom field controls do not exist here, so code shared with
// the other text pages must cope with a failed lookup of their ids. The Exif list takes the freed
// space, 160 x 94 instead of 58 x 44.
const DLGTEMPLATE kTextOther
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kTextOtherItems, Count(kTextOtherItems) };

// ---- the looks-like page -----------------------------------------------------------------------

const DLGITEMTEMPLATE kLooksLikeItems[] = {
    { "Static", "Sample image:", kStatic, kVisible, 0, 6, 8, 60, 8 },
    { "ComboBox", "", IDC_LOOKS_SAMPLE, kHistoryCombo, 0, 6, 18, 170, 80 },
    { "Button", "...", IDC_BROWSE, kPush, 0, 180, 17, 18, 14 },
    { "Button", "&Clear", IDC_LOOKS_CLEAR, kPush, 0, 202, 17, 34, 14 },
    { "Button", "", IDC_LOOKS_PREVIEW, kTab | BS_OWNERDRAW, 0, 6, 36, 110, 92 },
    { "Static", "Similarity", kStatic, kVisible, 0, 124, 38, 100, 8 },
    { "msctls_trackbar32", "", IDC_LOOKS_SLIDER, kTab | TBS_AUTOTICKS, 0, 124, 50, 112, 18 },
    { "Static", "Exact", kStatic, kVisible, 0, 124, 70, 30, 8 },
    { "Static", "Much the same", kStatic, kVisible | SS_CENTER, 0, 150, 70, 50, 8 },
    { "Static", "Looks like", kStatic, kVisible | SS_RIGHT, 0, 200, 70, 36, 8 },
    { "Button", "&More careful (slower)", IDC_LOOKS_CAREFUL, kCheck, 0, 124, 90, 112, 10 },
    { "Button", "&Find horizontally flipped images", IDC_LOOKS_FLIPPED, kCheck | BS_MULTILINE, 0,
        124, 104, 112, 18 },
};
// The preview is an owner-drawn button rather than a static, so it can take focus and be clicked,
// and its parent must paint it. The three captions are aligned left, centre and right under the
// slider, which spans 124 to 236: its low end means an exact match and its high end a loose one.
// Reversing the slider's range would make them wrong.
const DLGTEMPLATE kLooksLike
    = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kLooksLikeItems, Count(kLooksLikeItems) };

// ---- the categories page of the search form ----------------------------------------------------

const DLGITEMTEMPLATE kCategoriesFormItems[] = {
    { "ListBox", "", IDC_CATEGORY_LIST,
        kTab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
        0, 6, 6, 140, 164 },
    { "Button", "Add new", IDC_ADD_NEW, kPush, 0, 152, 6, 84, 14 },
    { "Button", "Delete", IDC_LIST_DELETE, kPush | WS_DISABLED, 0, 152, 24, 84, 14 },
    { "Button", "From album", IDC_FROM_ALBUM, kPush, 0, 152, 42, 84, 14 },
    { "Button", "Image must have", IDC_CATEGORY_GROUP, kGroup, 0, 152, 64, 84, 50 },
    { "Button", "&All categories found in album", IDC_CATEGORY_ALL,
        kRadio | WS_GROUP | BS_MULTILINE, 0, 156, 74, 78, 16 },
    { "Button", "A&t least one category", IDC_CATEGORY_ANY, kRadio | BS_MULTILINE, 0, 156, 92, 78,
        16 },
    { "Button", "Without specified categories", IDC_CATEGORY_WITHOUT,
        kCheck | WS_GROUP | BS_MULTILINE, 0, 152, 120, 84, 18 },
};
// IDC_CATEGORY_LIST is a ListBox here but a SysListView32 on the album's page, and the two take
// different messages, so code must know which page it has. LBS_NOTIFY makes the box report a
// change of selection, which is what Delete, disabled at first, can follow. The horizontal scroll
// bar appears once code has set a horizontal extent wider than the box.
const DLGTEMPLATE kCategoriesForm = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176, kCategoriesFormItems,
    Count(kCategoriesFormItems) };

// ---- the categories page of an album ------------------------------------------------------

const DLGITEMTEMPLATE kCategoriesAlbumItems[] = {
    { "SysListView32", "", IDC_CATEGORY_LIST,
        kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 0,
        6, 6, 140, 164 },
    { "Button", "Check all", IDC_CATEGORY_CHECK_ALL, kPush, 0, 152, 6, 84, 14 },
    { "Button", "Clear all checkmarks", IDC_CATEGORY_CLEAR_ALL, kPush, 0, 152, 24, 84, 14 },
    { "Button", "Image must have", IDC_CATEGORY_GROUP, kGroup, 0, 152, 46, 84, 44 },
    { "Button", "A&ll checked categories", IDC_CATEGORY_ALL, kRadio | WS_GROUP | BS_MULTILINE, 0,
        156, 56, 78, 16 },
    { "Button", "A&t least one of checked", IDC_CATEGORY_ANY, kRadio | BS_MULTILINE, 0, 156, 72, 78,
        16 },
    { "Button", "Without checked categories", IDC_CATEGORY_WITHOUT,
        kCheck | WS_GROUP | BS_MULTILINE, 0, 152, 96, 84, 18 },
};
// LVS_SORTASCENDING is absent, so rows stay in the order in which they are inserted. The radios
// speak of checked rows, and the marks need the list view's extended style set at run time. The
// WS_GROUP on the last check box ends the pair of radios before it.
const DLGTEMPLATE kCategoriesAlbum = { kPage, 0, "", 8, "Sans", 0, 0, 242, 176,
    kCategoriesAlbumItems, Count(kCategoriesAlbumItems) };

// ---- the Search dialog -------------------------------------------------------------------------

const DLGITEMTEMPLATE kSearchDialogItems[] = {
    { "SysTabControl32", "", IDC_SEARCH_TAB, kTab | TCS_FOCUSNEVER | WS_CLIPSIBLINGS, 0, 7, 7, 250,
        190 },
    { "Button", "Search profile", IDC_SEARCH_PROFILE_GROUP, kGroup, 0, 263, 5, 104, 50 },
    { "ComboBox", "", IDC_SEARCH_PROFILE, kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 269,
        17, 92, 80 },
    { "Button", "Save &As...", IDC_SEARCH_SAVE_AS, kPush, 0, 269, 35, 44, 14 },
    { "Button", "&Delete", IDC_SEARCH_DELETE, kPush, 0, 317, 35, 44, 14 },
    { "Button", "Use", IDC_SEARCH_USE_GROUP, kGroup, 0, 263, 60, 104, 62 },
    { "Button", "&File attributes", IDC_USE_ATTRIBUTES, kCheck, 0, 269, 72, 94, 10 },
    { "Button", "&Text data", IDC_USE_TEXT, kCheck, 0, 269, 84, 94, 10 },
    { "Button", "&Looks like", IDC_USE_LOOKS_LIKE, kCheck, 0, 269, 96, 94, 10 },
    { "Button", "&Categories", IDC_USE_CATEGORIES, kCheck, 0, 269, 108, 94, 10 },
    { "Button", "To Fo&und", IDC_SEARCH_TO_FOUND, kCheck, 0, 265, 128, 100, 10 },
    { "Button", "Save", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 263, 145, 104, 14 },
    { "Button", "OK", IDC_SEARCH_OK, kPush, 0, 263, 163, 104, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 263, 181, 104, 14 },
};
// The default button, Save, is IDOK, while the button labelled OK is IDC_SEARCH_OK: Enter in a
// text box leads to Save, and a handler that takes IDOK for OK would mix them up. The tab control
// has the form's 250 x 190, so the same pages fit both windows, and the profile and Use controls
// have the form's ids. Start, Stop and Clear have no counterpart here.
const DLGTEMPLATE kSearchDialog = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0, "Search", 8, "Sans", 0, 0, 374, 204, kSearchDialogItems, Count(kSearchDialogItems) };

// ---- the name picker ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kNamePickerItems[] = {
    { "SysListView32", "", IDC_PICKER_LIST,
        kTab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SORTASCENDING, 0, 7, 7, 226, 120 },
    { "Button", "OK", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 129, 134, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 183, 134, 50, 14 },
};
// LVS_SINGLESEL is left out, so several names can be picked and the caller must walk the whole
// selection. The column header is shown, unlike in the check lists of the pages.
const DLGTEMPLATE kNamePicker = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0, "", 8, "Sans", 0, 0, 240, 155, kNamePickerItems, Count(kNamePickerItems) };

// ---- file attributes ------------------------------------------------------------------------

constexpr DWORD kThreeState = kTab | BS_AUTO3STATE;
// A three-state box can be on, off or undetermined. The last reads as 2, so code that tests for
// non-zero would take it for on; it has to be compared with the state meant. Compressed has two
// states. Each half has its own Apply with its own id, so attributes can be set without touching
// the times. The pickers have no empty state: the check box in front is what says whether a time
// counts.
const DLGITEMTEMPLATE kFileAttributesItems[] = {
    { "Button", "Attributes", kStatic, kGroup, 0, 7, 7, 236, 60 },
    { "Button", "&Read only", IDC_ATTRIB_READ_ONLY, kThreeState, 0, 14, 20, 70, 10 },
    { "Button", "&Hidden", IDC_ATTRIB_HIDDEN, kThreeState, 0, 14, 34, 70, 10 },
    { "Button", "&Archive", IDC_ATTRIB_ARCHIVE, kThreeState, 0, 90, 20, 70, 10 },
    { "Button", "Sys&tem", IDC_ATTRIB_SYSTEM, kThreeState, 0, 90, 34, 70, 10 },
    { "Button", "C&ompressed", IDC_ATTRIB_COMPRESSED, kCheck, 0, 14, 48, 70, 10 },
    { "Button", "Apply", IDC_ATTRIB_APPLY, kPush, 0, 186, 46, 50, 14 },
    { "Button", "Date/time", kStatic, kGroup, 0, 7, 72, 236, 92 },
    { "Button", "&Modified", IDC_ATTRIB_MODIFIED, kCheck, 0, 14, 87, 52, 10 },
    { "SysDateTimePick32", "", IDC_ATTRIB_MODIFIED_DATE, kTab | DTS_LONGDATEFORMAT, 0, 68, 85, 110,
        13 },
    { "SysDateTimePick32", "", IDC_ATTRIB_MODIFIED_TIME, kTab | DTS_TIMEFORMAT, 0, 182, 85, 54,
        13 },
    { "Button", "&Created", IDC_ATTRIB_CREATED, kCheck, 0, 14, 105, 52, 10 },
    { "SysDateTimePick32", "", IDC_ATTRIB_CREATED_DATE, kTab | DTS_LONGDATEFORMAT, 0, 68, 103, 110,
        13 },
    { "SysDateTimePick32", "", IDC_ATTRIB_CREATED_TIME, kTab | DTS_TIMEFORMAT, 0, 182, 103, 54,
        13 },
    { "Button", "Accesse&d", IDC_ATTRIB_ACCESSED, kCheck, 0, 14, 123, 52, 10 },
    { "SysDateTimePick32", "", IDC_ATTRIB_ACCESSED_DATE, kTab | DTS_LONGDATEFORMAT, 0, 68, 121, 110,
        13 },
    { "SysDateTimePick32", "", IDC_ATTRIB_ACCESSED_TIME, kTab | DTS_TIMEFORMAT, 0, 182, 121, 54,
        13 },
    { "Button", "C&urrent", IDC_ATTRIB_CURRENT, kPush, 0, 130, 143, 50, 14 },
    { "Button", "Apply", IDC_ATTRIB_APPLY_TIMES, kPush, 0, 186, 143, 50, 14 },
    { "Button", "Close", IDCANCEL, kPush | BS_DEFPUSHBUTTON, 0, 193, 170, 50, 14 },
};
// Close is both IDCANCEL and the default button, so Esc, and Enter outside another button, end the
// dialog without applying. The height is 170 + 14 + 7 = 191.
const DLGTEMPLATE kFileAttributes
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "File Attributes For",
          8, "Sans", 0, 0, 250, 191, kFileAttributesItems, Count(kFileAttributesItems) };

// ---- file conflicts ---------------------------------------------------------------------------

const DLGITEMTEMPLATE kFileConflictItems[] = {
    { "Static", "", IDC_CONFLICT_NAME, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 7, 316, 8 },
    { "Static", "From:", kStatic, kVisible, 0, 7, 20, 22, 8 },
    { "Static", "", IDC_CONFLICT_FROM, kVisible | SS_LEFTNOWORDWRAP, 0, 30, 20, 122, 8 },
    { "Static", "To:", kStatic, kVisible, 0, 178, 20, 16, 8 },
    { "Static", "", IDC_CONFLICT_TO, kVisible | SS_LEFTNOWORDWRAP, 0, 196, 20, 127, 8 },
    { "Static", "", IDC_CONFLICT_SOURCE_PREVIEW, kVisible | SS_OWNERDRAW, 0, 7, 32, 145, 90 },
    { "Button", "", IDC_CONFLICT_ARROW, kVisible | BS_OWNERDRAW, 0, 155, 67, 20, 20 },
    { "Static", "", IDC_CONFLICT_TARGET_PREVIEW, kVisible | SS_OWNERDRAW, 0, 178, 32, 145, 90 },
    { "Static", "", IDC_CONFLICT_SOURCE_SIZE, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 126, 145, 8 },
    { "Static", "", IDC_CONFLICT_TARGET_SIZE, kVisible | SS_LEFTNOWORDWRAP, 0, 178, 126, 145, 8 },
    { "Static", "", IDC_CONFLICT_SOURCE_PROPERTIES, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 136, 145,
        8 },
    { "Static", "", IDC_CONFLICT_TARGET_PROPERTIES, kVisible | SS_LEFTNOWORDWRAP, 0, 178, 136, 145,
        8 },
    { "Static", "Read only", IDC_CONFLICT_SOURCE_READ_ONLY, kVisible, 0, 7, 149, 60, 8 },
    { "Static", "Newer", IDC_CONFLICT_SOURCE_NEWER, kVisible, 0, 68, 149, 40, 8 },
    { "Button", "Delete", IDC_CONFLICT_SOURCE_DELETE, kPush, 0, 112, 146, 40, 14 },
    { "Static", "Read only", IDC_CONFLICT_TARGET_READ_ONLY, kVisible, 0, 178, 149, 60, 8 },
    { "Static", "Newer", IDC_CONFLICT_TARGET_NEWER, kVisible, 0, 239, 149, 40, 8 },
    { "Button", "Delete", IDC_CONFLICT_TARGET_DELETE, kPush, 0, 283, 146, 40, 14 },
    { "Button", "&Rename", IDC_CONFLICT_RENAME, kPush, 0, 7, 168, 50, 14 },
    { "Static", "to:", IDC_CONFLICT_RENAME_TO, kVisible, 0, 61, 171, 12, 8 },
    { "Edit", "", IDC_CONFLICT_RENAME_EDIT, kEdit, 0, 75, 168, 130, 12 },
    { "Button", "&Fit in box", IDC_CONFLICT_FIT, kCheck, 0, 214, 166, 60, 10 },
    { "Button", "S&ync views", IDC_CONFLICT_SYNC, kCheck, 0, 214, 178, 60, 10 },
    { "Button", "R&ename All", IDC_CONFLICT_RENAME_ALL, kPush, 0, 7, 186, 50, 14 },
    { "Static", "by template:", kStatic, kVisible, 0, 61, 189, 44, 8 },
    { "Edit", "", IDC_CONFLICT_TEMPLATE, kEdit | ES_READONLY, 0, 105, 186, 100, 12 },
    { "Button", "&Change...", IDC_CONFLICT_CHANGE, kPush, 0, 214, 186, 50, 14 },
    { "Button", "&Overwrite", IDC_CONFLICT_OVERWRITE, kPush, 0, 7, 208, 58, 14 },
    { "Button", "Overwrite &All", IDC_CONFLICT_OVERWRITE_ALL, kPush, 0, 69, 208, 58, 14 },
    { "Button", "&Skip", IDC_CONFLICT_SKIP, kPush | BS_DEFPUSHBUTTON, 0, 131, 208, 58, 14 },
    { "Button", "Skip A&ll", IDC_CONFLICT_SKIP_ALL, kPush, 0, 193, 208, 58, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 265, 208, 58, 14 },
};
// Source and target form two equal columns 171 units apart: 7 and 178 for the previews, 112 and
// 283 for Delete; move a control in both or they no longer line up. The Read only and Newer marks
// start visible, so code must hide those that do not hold for the file. Skip is the default
// button, so Enter leaves the existing file alone, and there is no IDOK control: the answers come
// back under their own ids.
const DLGTEMPLATE kFileConflict
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "File already exists",
          8, "Sans", 0, 0, 330, 229, kFileConflictItems, Count(kFileConflictItems) };

// The preview, Skip and Skip All reuse ids of the conflict dialog, so handling can be shared.
// Here, however, Overwrite is IDOK and the default, so a plain Enter agrees to replace the file,
// the opposite of the conflict dialog.
const DLGITEMTEMPLATE kReadOnlyConfirmItems[] = {
    { "Static", "", IDC_CONFLICT_SOURCE_PREVIEW, kVisible | SS_OWNERDRAW, 0, 7, 7, 80, 64 },
    { "Static", "", IDC_CONFIRM_TEXT, kVisible, 0, 94, 7, 160, 40 },
    { "Button", "&Overwrite", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 7, 78, 46, 14 },
    { "Button", "&All", IDC_CONFIRM_ALL, kPush, 0, 57, 78, 46, 14 },
    { "Button", "&Skip", IDC_CONFLICT_SKIP, kPush, 0, 107, 78, 46, 14 },
    { "Button", "Skip A&ll", IDC_CONFLICT_SKIP_ALL, kPush, 0, 157, 78, 46, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 207, 78, 46, 14 },
};
// Five buttons of 46 units stand 50 apart from x = 7, the last ending at 207 + 46 = 253; 7 more
// make the width of 260. A sixth button would need a wider window.
const DLGTEMPLATE kReadOnlyConfirm
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "Confirm", 8, "Sans", 0,
          0, 260, 99, kReadOnlyConfirmItems, Count(kReadOnlyConfirmItems) };

// ---- file operation progress ------------------------------------------------------------------

const DLGITEMTEMPLATE kFileProgressItems[] = {
    { "Static", "", IDC_PROGRESS_FILES, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 7, 246, 8 },
    { "msctls_progress32", "", IDC_PROGRESS_FILE_BAR, kVisible | WS_BORDER, 0, 7, 18, 246, 9 },
    { "Static", "", IDC_PROGRESS_SOURCE, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 33, 246, 8 },
    { "Static", "To:", kStatic, kVisible, 0, 7, 44, 14, 8 },
    { "Static", "", IDC_PROGRESS_TARGET, kVisible | SS_LEFTNOWORDWRAP, 0, 23, 44, 230, 8 },
    { "msctls_progress32", "", IDC_PROGRESS_BYTE_BAR, kVisible | WS_BORDER, 0, 7, 56, 246, 9 },
    { "Static", "", IDC_PROGRESS_BYTES, kVisible | SS_LEFTNOWORDWRAP, 0, 7, 70, 180, 8 },
    { "Button", "Cancel", IDCANCEL, kPush | BS_DEFPUSHBUTTON, 0, 203, 80, 50, 14 },
};
// There is no WS_SYSMENU and thus no close box, which leaves Cancel and Esc as the user's ways
// out, both arriving as IDCANCEL. Cancel is also the one control with a tab stop and so holds the
// focus: Enter or Space during the work asks to stop it. One bar is for files and the other for
// bytes, and their ranges have to be set at run time.
const DLGTEMPLATE kFileProgress = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
    0, "", 8, "Sans", 0, 0, 260, 101, kFileProgressItems, Count(kFileProgressItems) };

// ---- the data entry view and its entry form --------------------------------------------------

// The view's placeholder and its tab strip; the pages are made at run time.
const DLGITEMTEMPLATE kDataEntryItems[] = {
    { "Static", "", IDC_DATA_ENTRY_PLACEHOLDER, 0, 0, 0, 0, 10, 10 },
    { "SysTabControl32", "", IDC_DATA_ENTRY_TAB, kTab | TCS_BOTTOM | TCS_FOCUSNEVER, 0, 0, 0, 200,
        14 },
};
// The placeholder has no WS_VISIBLE and is there for its id and not to be seen. TCS_BOTTOM puts
// the tabs on the lower edge, though the strip starts at 0, 0: the sizes here are starting values
// that the view's layout has to replace.
const DLGTEMPLATE kDataEntry = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 200,
    150, kDataEntryItems, Count(kDataEntryItems) };
// The entry form has no controls of its own: they follow the document's field list.
const DLGTEMPLATE kEntryForm
    = { kPage | WS_VSCROLL | WS_HSCROLL, 0, "", 8, "Sans", 0, 0, 200, 150, nullptr, 0 };

// The categories panel: the album's categories as a check list, the lock and the list's buttons.
const DLGITEMTEMPLATE kCategoriesPanelItems[] = {
    { "SysListView32", "", IDC_PANEL_LIST,
        kTab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS
            | WS_HSCROLL | WS_VSCROLL,
        0, 7, 7, 175, 134 },
    { "Button", "Lock", IDC_PANEL_LOCK, kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 7, 143, 24, 14 },
    { "Button", "Up", IDC_PANEL_UP, kPush, 0, 33, 143, 24, 14 },
    { "Button", "Down", IDC_PANEL_DOWN, kPush, 0, 59, 143, 24, 14 },
    { "Button", "Add", IDC_PANEL_ADD, kPush, 0, 87, 143, 24, 14 },
    { "Button", "Rename", IDC_PANEL_RENAME, kPush, 0, 115, 143, 32, 14 },
    { "Button", "Delete", IDC_PANEL_DELETE, kPush, 0, 151, 143, 30, 14 },
};
// The list has no sorting style because Up and Down give its rows an order of their own, which
// sorting would undo. Lock is a check box drawn as a button (BS_PUSHLIKE): it stays pressed while
// checked, so its state is read as a check mark and not counted from clicks.
const DLGTEMPLATE kCategoriesPanel = { kPage, 0, "", 8, "Sans", 0, 0, 189, 160,
    kCategoriesPanelItems, Count(kCategoriesPanelItems) };

// The entry form's Customize dialog: the label colour and the heights of two boxes in lines.
const DLGITEMTEMPLATE kCustomizeEntryItems[] = {
    { "Static", "Label color:", kStatic, kVisible, 0, 7, 9, 50, 8 },
    { "Button", "", IDC_CUSTOMIZE_LABEL_COLOR, kPush, 0, 60, 6, 40, 14 },
    { "Button", "Sizes", kStatic, kGroup, 0, 7, 26, 150, 50 },
    { "Static", "Categories box: ", kStatic, kVisible, 0, 14, 40, 60, 8 },
    { "Edit", "", IDC_CUSTOMIZE_CATEGORY_LINES, kEdit | ES_NUMBER, 0, 76, 38, 30, 12 },
    { "msctls_updown32", "", IDC_CUSTOMIZE_CATEGORY_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 106, 38, 10,
        12 },
    { "Static", "lines", kStatic, kVisible, 0, 120, 40, 30, 8 },
    { "Static", "Comments box:", kStatic, kVisible, 0, 14, 58, 60, 8 },
    { "Edit", "", IDC_CUSTOMIZE_COMMENT_LINES, kEdit | ES_NUMBER, 0, 76, 56, 30, 12 },
    { "msctls_updown32", "", IDC_CUSTOMIZE_COMMENT_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 106, 56, 10,
        12 },
    { "Static", "lines", kStatic, kVisible, 0, 120, 58, 30, 8 },
    { "Button", "OK", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 164, 6, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 164, 24, 50, 14 },
};
// Both spins find their edit through UDS_AUTOBUDDY, as the control just before them, so the
// "lines" labels must stay behind the spins. UDS_ARROWKEYS lets the up and down keys change the
// number, which the size spins of the attributes pages do not do. ES_NUMBER still lets an empty
// box through to OK.
const DLGTEMPLATE kCustomizeEntry
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, "Customize", 8, "Sans",
          0, 0, 221, 84, kCustomizeEntryItems, Count(kCustomizeEntryItems) };

// A new template can be found from outside once it has a row here, since the tables are private to
// the file. The rows hold addresses and not copies, and their order has no meaning as long as the
// ids differ. If two rows had the same id, the later one would not be reached and the compiler
// would not object, unlike with the cases of FindPrintDialog.
const glimmora::user::DialogResource kDialogs[] = {
    { IDD_CUSTOMIZE_ENTRY, &kCustomizeEntry },
    { IDD_CATEGORIES_PANEL, &kCategoriesPanel },
    { IDD_DATA_ENTRY_VIEW, &kDataEntry },
    { IDD_ENTRY_FORM, &kEntryForm },
    { IDD_SEARCH_FORM, &kForm },
    { IDD_SEARCH_WHERE, &kWhere },
    { IDD_SEARCH_ATTRIBUTES, &kAttributes },
    { IDD_SEARCH_DATE_RANGE, &kDateRange },
    { IDD_SEARCH_TEXT_FORM, &kTextForm },
    { IDD_SEARCH_LOOKS_LIKE, &kLooksLike },
    { IDD_SEARCH_ATTRIBUTES_PATHS, &kAttributesPaths },
    { IDD_NAME_PICKER, &kNamePicker },
    { IDD_SEARCH_CATEGORIES_ALBUM, &kCategoriesAlbum },
    { IDD_SEARCH_TEXT_ALBUM, &kTextAlbum },
    { IDD_SEARCH_TEXT_OTHER, &kTextOther },
    { IDD_SEARCH_DIALOG, &kSearchDialog },
    { IDD_FILE_ATTRIBUTES, &kFileAttributes },
    { IDD_FILE_CONFLICT, &kFileConflict },
    { IDD_FILE_PROGRESS, &kFileProgress },
    { IDD_READ_ONLY_CONFIRM, &kReadOnlyConfirm },
    { IDD_SEARCH_CATEGORIES_FORM, &kCategoriesForm },
};

} // namespace

// The result points into constant tables that last as long as the program; the caller must not
// free it. An id that has no row gives null, which has to be checked before a dialog is made from
// it.
const DLGTEMPLATE* FindSearchDialog(UINT id)
{
    // A plain walk from the top is enough for 21 rows and needs no sorted ids, so rows can be
    // added at either end.
    for (const auto& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // Reached when the rows are exhausted, as for an id that belongs to the print dialogs' table.
    return nullptr;
}
