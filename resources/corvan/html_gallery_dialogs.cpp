// resources/corvan/html_gallery_dialogs.cpp
//
// The HTML gallery generator's templates as tables, in dialog units with the library's
// 8-point sans font. The pages are children of the batch wizard's function page (no frame,
// no buttons); the Table, Frame and Slideshow pages are children of the Properties page; the
// advanced dialogs are modal with OK and Cancel. Every number box is followed by its spin
// control, which takes the box as its buddy.
#include "resources/corvan/html_gallery_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

namespace {

using namespace corvan_dialog_styles;

// Supplies constant dialog templates and looks them up by numeric id. Each dialog is an item
// array, a header that points at that array and records its length, and a row in kDialogs that
// ties the header to its IDD value. A lookup walks those rows and hands back the header's address,
// from which the caller reaches the items. Everything is constant data with static storage, so
// lookups share no changing state and need no set-up call. Array order matters as much as
// coordinates, because tab order, radio groups, label access keys and spin buddies all follow it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT;
// UDS_AUTOBUDDY picks the control created just before the spin, so an item inserted between a box
// and its spin, say between 1687 and 1688, would make the spin drive the wrong control.
// UDS_ALIGNRIGHT then places the spin at the box's right edge, which is why the spin items can all
// give 0, 0 as their position. UDS_SETBUDDYINT writes the position into the box as text, and
// UDS_NOTHOUSANDS keeps that text plain digits, 1024 and not 1,024, so that it reads back simply
// as a number.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// ES_WANTRETURN makes Enter start a new line in the box. Without it, Enter in a modal dialog such
// as kSlideshowAdvanced would press the default OK button instead. There is no ES_AUTOHSCROLL
// among the flags added here, and ES_AUTOVSCROLL lets the text grow past the visible lines.
constexpr DWORD kText = kTab | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
// Shared by group boxes and labels that are not looked up singly, since an id used many times in
// one dialog cannot pick out one control. A label that code must reach by itself needs its own id,
// as 1643 and 1644 have on the output page.
constexpr WORD kNone = 0xFFFF;

// Taking the array by reference lets the compiler deduce N, so a header's item count follows its
// array when rows are added or removed. A plain pointer does not match the parameter, so passing
// one fails to compile and cannot yield a wrong count.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // For kTypeItems N is 7, so the header records 7. The cast narrows to 16 bits without a
    // warning, so an array has to stay at or below 65535 items; 65536 would come out as 0.
    return static_cast<WORD>(N);
}

// ---- 518: the kind -------------------------------------------------------------------------

const DLGITEMTEMPLATE kTypeItems[] = {
    { "Button", "Select the type of HTML Generator", kNone, kGroup, 0, 0, 0, 274, 150 },
    { "Button", "&Table", 1627, kFirstRadio, 0, 10, 16, 120, 10 },
    { "Static", "Pages of thumbnail tables, each thumbnail linked to its image.", kNone, kVisible,
        0, 24, 28, 240, 16 },
    { "Button", "&Frame", 1628, kRadio, 0, 10, 56, 120, 10 },
    { "Static", "A frameset: the thumbnails in one frame, the chosen image in the other.", kNone,
        kVisible, 0, 24, 68, 240, 16 },
    { "Button", "&Slideshow", 1629, kRadio, 0, 10, 96, 120, 10 },
    { "Static", "One image at a time, changing by itself or through the navigation bar.", kNone,
        kVisible, 0, 24, 108, 240, 16 },
};
// The three choices 1627, 1628 and 1629 form one radio group that starts at the kFirstRadio item.
// Their description texts stand between them in the array, so giving one of those texts WS_GROUP
// would split the choices into separate groups. The size, 274 by 186, is the same for every kChild
// template here, the Properties container included, so a change to one page's size has to be
// weighed against the others.
const DLGTEMPLATE kType
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kTypeItems, Count(kTypeItems) };

// ---- 522: the output folders ---------------------------------------------------------------

const DLGITEMTEMPLATE kOutputItems[] = {
    { "Button", "Select the output folders", kNone, kGroup, 0, 0, 0, 274, 118 },
    { "Button", "&Output to:", 1635, kFirstRadio, 0, 8, 12, 120, 10 },
    { "ComboBox", "", 1632, kDropDown, 0, 20, 24, 226, 100 },
    { "Button", "...", 1639, kPush, 0, 250, 23, 16, 14 },
    { "Static", "&Images subfolder:", 1643, kVisible, 0, 20, 44, 80, 8 },
    { "ComboBox", "", 1633, kDropDown, 0, 104, 42, 162, 100 },
    { "Static", "&Thumbnails subfolder:", 1644, kVisible, 0, 20, 60, 80, 8 },
    { "ComboBox", "", 1637, kDropDown, 0, 104, 58, 162, 100 },
    { "Button", "The &same folders", 1636, kRadio, 0, 8, 78, 120, 10 },
    { "Static",
        "All source files stay at their location. HTML files will be placed into the source "
        "folder.",
        1645, kVisible, 0, 20, 92, 246, 18 },
    { "Button", "Existing files", kNone, kGroup, 0, 0, 124, 274, 52 },
    { "Button", "&Warning, no action", 2094, kFirstRadio, 0, 8, 136, 150, 10 },
    { "Button", "O&verwrite", 2095, kRadio, 0, 8, 148, 150, 10 },
    { "Button", "&Generate new name", 2096, kRadio, 0, 8, 160, 150, 10 },
};
// Two independent radio sets share this page: 1635 with 1636, and 2094 to 2096. The second
// kFirstRadio, on 2094, separates them; without a new group there, choosing an action for existing
// files would clear the folder choice. The height of 100 on the combo boxes covers the opened list
// as well as the field, so 1632, from y 24 to 124, does not cover the rows below it while closed.
const DLGTEMPLATE kOutput
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kOutputItems, Count(kOutputItems) };

// ---- 523: base properties -------------------------------------------------------------------

const DLGITEMTEMPLATE kBaseItems[] = {
    { "Button", "Files", kNone, kGroup, 0, 0, 0, 274, 34 },
    { "Static", "&Filename prefix:", kNone, kVisible, 0, 8, 15, 58, 8 },
    { "Edit", "", 1656, kEdit, 0, 68, 13, 90, 13 },
    { "Static", "&Extension:", kNone, kVisible, 0, 168, 15, 40, 8 },
    { "ComboBox", "", 1657, kDropList, 0, 210, 13, 56, 60 },
    { "Button", "HTML", kNone, kGroup, 0, 0, 38, 274, 148 },
    { "Static", "&Alignment:", kNone, kVisible, 0, 8, 53, 58, 8 },
    { "ComboBox", "", 1651, kDropList, 0, 68, 51, 70, 80 },
    { "Static", "&Navigation bar:", kNone, kVisible, 0, 146, 53, 58, 8 },
    { "ComboBox", "", 1658, kDropList, 0, 206, 51, 60, 60 },
    { "Static", "&Title tag:", kNone, kVisible, 0, 8, 71, 58, 8 },
    { "Edit", "", 1652, kEdit, 0, 68, 69, 198, 13 },
    { "Static", "&Header:", kNone, kVisible, 0, 8, 87, 58, 8 },
    { "Edit", "", 1653, kEdit, 0, 68, 85, 198, 13 },
    { "Static", "&Comment:", kNone, kVisible, 0, 8, 103, 58, 8 },
    { "Edit", "", 1654, kEdit, 0, 68, 101, 198, 13 },
    { "Static", "F&ooter:", kNone, kVisible, 0, 8, 119, 58, 8 },
    { "Edit", "", 1655, kEdit, 0, 68, 117, 198, 13 },
    { "Static", "Encod&ing:", kNone, kVisible, 0, 8, 137, 58, 8 },
    { "ComboBox", "", 2118, kDropList, 0, 68, 135, 198, 160 },
    { "Button", "&Launch browser after", 1659, kCheck, 0, 8, 160, 120, 10 },
    { "Button", "A&dvanced...", 2119, kPush, 0, 206, 158, 60, 14 },
};
const DLGTEMPLATE kBase
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kBaseItems, Count(kBaseItems) };

// ---- 524: advanced HTML parameters ----------------------------------------------------------

const DLGITEMTEMPLATE kAdvancedItems[] = {
    { "Button", "Navigation bar", kNone, kGroup, 0, 7, 4, 290, 90 },
    { "Button", "Incl&ude Home/End", 1659, kCheck, 0, 15, 16, 100, 10 },
    { "Button", "&Page numbering", 1661, kCheck, 0, 140, 16, 100, 10 },
    { "Static", "&Home:", kNone, kVisible, 0, 15, 32, 30, 8 },
    { "ComboBox", "", 1662, kDropDown, 0, 48, 30, 224, 100 },
    { "Button", "...", 1666, kPush, 0, 276, 29, 16, 14 },
    { "Static", "P&rev:", kNone, kVisible, 0, 15, 48, 30, 8 },
    { "ComboBox", "", 1663, kDropDown, 0, 48, 46, 224, 100 },
    { "Button", "...", 1667, kPush, 0, 276, 45, 16, 14 },
    { "Static", "&Next:", kNone, kVisible, 0, 15, 64, 30, 8 },
    { "ComboBox", "", 1664, kDropDown, 0, 48, 62, 224, 100 },
    { "Button", "...", 1668, kPush, 0, 276, 61, 16, 14 },
    { "Static", "&End:", kNone, kVisible, 0, 15, 80, 30, 8 },
    { "ComboBox", "", 1665, kDropDown, 0, 48, 78, 224, 100 },
    { "Button", "...", 1669, kPush, 0, 276, 77, 16, 14 },
    { "Button", "Background", kNone, kGroup, 0, 7, 98, 290, 44 },
    { "Button", "&Color:", 1674, kCheck, 0, 15, 111, 40, 10 },
    { "Button", "", 1675, kColorButton, 0, 58, 109, 30, 14 },
    { "Static", "", 1682, 0, 0, 0, 0, 1, 1 },
    { "Button", "&Fixed", 1673, kCheck, 0, 140, 111, 60, 10 },
    { "Static", "&Image:", kNone, kVisible, 0, 15, 127, 30, 8 },
    { "ComboBox", "", 1671, kDropDown, 0, 48, 125, 224, 100 },
    { "Button", "...", 1672, kPush, 0, 276, 124, 16, 14 },
    { "Button", "Font", kNone, kGroup, 0, 7, 146, 290, 44 },
    { "Static", "F&ace:", kNone, kVisible, 0, 15, 160, 30, 8 },
    { "ComboBox", "", 1676, kDropDown, 0, 48, 158, 140, 120 },
    { "Static", "&Size:", kNone, kVisible, 0, 196, 160, 24, 8 },
    { "ComboBox", "", 1677, kDropList, 0, 222, 158, 50, 120 },
    { "Button", "Co&lor:", 1683, kCheck, 0, 15, 176, 40, 10 },
    { "Button", "", 1684, kColorButton, 0, 58, 174, 30, 14 },
    { "Static", "", 1685, 0, 0, 0, 0, 1, 1 },
    { "Button", "Include the following files", kNone, kGroup, 0, 7, 194, 290, 44 },
    { "Static", "Hea&der file:", kNone, kVisible, 0, 15, 207, 44, 8 },
    { "ComboBox", "", 1678, kDropDown, 0, 62, 205, 210, 100 },
    { "Button", "...", 1679, kPush, 0, 276, 204, 16, 14 },
    { "Static", "F&ooter file:", kNone, kVisible, 0, 15, 223, 44, 8 },
    { "ComboBox", "", 1680, kDropDown, 0, 62, 221, 210, 100 },
    { "Button", "...", 1681, kPush, 0, 276, 220, 16, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 186, 244, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 242, 244, 50, 14 },
};
// DS_CENTER places the dialog, so the 0, 0 position has no effect. Statics 1682 and 1685 have
// style 0 and a size of 1 by 1: lacking WS_VISIBLE they do not show, yet they can still be reached
// by id. Ids are only unique within one dialog: 1659 is the Home/End check box here but the
// browser check box in kBase, and 1685 is a number box in kTable. Code handling an id must
// therefore know which dialog it came from.
const DLGTEMPLATE kAdvanced = { kModal | DS_CENTER, 0, "Advanced HTML parameters", 8, "Sans", 0, 0,
    304, 264, kAdvancedItems, Count(kAdvancedItems) };

// ---- 526: Table kind ------------------------------------------------------------------------

const DLGITEMTEMPLATE kTableItems[] = {
    { "Button", "Table", kNone, kGroup, 0, 0, 0, 274, 62 },
    { "Static", "&Rows:", kNone, kVisible, 0, 8, 14, 40, 8 },
    { "Edit", "", 1687, kNumber, 0, 56, 12, 34, 13 },
    { "msctls_updown32", "", 1688, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "&Columns:", kNone, kVisible, 0, 8, 30, 40, 8 },
    { "Edit", "", 1689, kNumber, 0, 56, 28, 34, 13 },
    { "msctls_updown32", "", 1690, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "B&order:", kNone, kVisible, 0, 8, 46, 40, 8 },
    { "Edit", "", 1691, kNumber, 0, 56, 44, 34, 13 },
    { "msctls_updown32", "", 1692, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "C&ell padding:", 1697, kCheck, 0, 130, 14, 70, 10 },
    { "Edit", "", 1693, kNumber, 0, 206, 12, 34, 13 },
    { "msctls_updown32", "", 1694, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Cell &spacing:", 1698, kCheck, 0, 130, 30, 70, 10 },
    { "Edit", "", 1695, kNumber, 0, 206, 28, 34, 13 },
    { "msctls_updown32", "", 1696, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Thumbnail text template", kNone, kGroup, 0, 0, 66, 274, 56 },
    { "Edit", "", 2594, kText, 0, 8, 78, 230, 38 },
    { "Button", ">>", 1699, kPush, 0, 244, 78, 22, 14 },
    { "Button", "Thumbnails", kNone, kGroup, 0, 0, 126, 274, 34 },
    { "Static", "&Border:", kNone, kVisible, 0, 8, 141, 40, 8 },
    { "Edit", "", 1685, kNumber, 0, 56, 139, 34, 13 },
    { "msctls_updown32", "", 1686, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "&Link to images", 1659, kCheck, 0, 130, 141, 100, 10 },
};
// Cell padding and cell spacing have a check box where the other numbers have a label, so their
// access keys switch the option and do not move to the number. The check box comes before the box
// and the spin after it, for example 1697, 1693, 1694, which keeps box and spin adjacent for the
// automatic buddy.
const DLGTEMPLATE kTable
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kTableItems, Count(kTableItems) };

// ---- 527: Frame kind ------------------------------------------------------------------------

const DLGITEMTEMPLATE kFramesItems[] = {
    { "Button", "Frameset layout", kNone, kGroup, 0, 0, 0, 274, 50 },
    { "Static", "&Thumbnails:", kNone, kVisible, 0, 8, 14, 50, 8 },
    { "ComboBox", "", 1700, kDropList, 0, 60, 12, 60, 80 },
    { "Static", "&Frame spacing:", kNone, kVisible, 0, 136, 14, 56, 8 },
    { "Edit", "", 1701, kNumber, 0, 196, 12, 34, 13 },
    { "msctls_updown32", "", 1702, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "&Size of thumbnails frame:", kNone, kVisible, 0, 8, 32, 90, 8 },
    { "Edit", "", 1703, kNumber, 0, 100, 30, 34, 13 },
    { "msctls_updown32", "", 1704, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Percent", 1715, kFirstRadio, 0, 150, 32, 44, 10 },
    { "Button", "Pixels", 1716, kRadio, 0, 196, 32, 40, 10 },
    { "Button", "&Border", 1659, kCheck | WS_GROUP, 0, 238, 14, 34, 10 },
    { "Button", "Thumbnails frame", kNone, kGroup, 0, 0, 54, 274, 62 },
    { "Static", "&Per page:", kNone, kVisible, 0, 8, 68, 40, 8 },
    { "Edit", "", 1705, kNumber, 0, 50, 66, 34, 13 },
    { "msctls_updown32", "", 1706, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "Page pr&efix:", kNone, kVisible, 0, 104, 68, 44, 8 },
    { "Edit", "", 1707, kEdit, 0, 150, 66, 60, 13 },
    { "Button", "&Advanced...", 1717, kPush, 0, 214, 65, 52, 14 },
    { "Static", "Text:", kNone, kVisible, 0, 8, 86, 40, 8 },
    { "Edit", "", 2595, kText, 0, 50, 84, 188, 26 },
    { "Button", ">>", 1699, kPush, 0, 244, 84, 22, 14 },
    { "Button", "Image pages", kNone, kGroup, 0, 0, 120, 274, 64 },
    { "Button", "&Generate HTML page for every image", 2091, kCheck, 0, 8, 132, 200, 10 },
    { "Static", "Text:", 2597, kVisible, 0, 8, 148, 40, 8 },
    { "Edit", "", 2596, kText, 0, 50, 146, 188, 18 },
    { "Button", ">>", 1709, kPush, 0, 244, 146, 22, 14 },
    { "Static", "Page prefi&x:", 2092, kVisible, 0, 8, 168, 44, 8 },
    { "Edit", "", 1708, kEdit, 0, 54, 166, 60, 13 },
    { "Button", "Ad&vanced...", 1718, kPush, 0, 214, 165, 52, 14 },
};
// The added WS_GROUP on check box 1659 closes the radio group that 1715 opens; without it the
// arrow keys would run on from Pixels into Border. That check box is drawn on the first row, at y
// 14, but comes after the radio buttons in tab order because of its place in the array. The two
// text boxes have separate insert buttons, 1699 for 2595 and 1709 for 2596, and the two Advanced
// buttons are likewise told apart by 1717 and 1718.
const DLGTEMPLATE kFrames
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kFramesItems, Count(kFramesItems) };

// ---- 529: settings of one frame --------------------------------------------------------------

const DLGITEMTEMPLATE kFrameSettingsItems[] = {
    { "Button", "Frame", kNone, kGroup, 0, 7, 4, 200, 48 },
    { "Static", "&Scrolling:", kNone, kVisible, 0, 15, 18, 44, 8 },
    { "ComboBox", "", 1723, kDropList, 0, 62, 16, 50, 60 },
    { "Button", "&No resize", 1659, kCheck, 0, 126, 18, 70, 10 },
    { "Static", "Margin &width:", kNone, kVisible, 0, 15, 35, 46, 8 },
    { "Edit", "", 1724, kNumber, 0, 62, 33, 34, 13 },
    { "msctls_updown32", "", 1725, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "&height:", kNone, kVisible, 0, 114, 35, 30, 8 },
    { "Edit", "", 1726, kNumber, 0, 146, 33, 34, 13 },
    { "msctls_updown32", "", 1727, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Table", kNone, kGroup, 0, 7, 56, 200, 64 },
    { "Static", "&Border:", kNone, kVisible, 0, 15, 70, 60, 8 },
    { "Edit", "", 1730, kNumber, 0, 80, 68, 34, 13 },
    { "msctls_updown32", "", 1731, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "&Cell padding:", 1736, kCheck, 0, 15, 86, 62, 10 },
    { "Edit", "", 1728, kNumber, 0, 80, 84, 34, 13 },
    { "msctls_updown32", "", 1729, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "C&ell spacing:", 1737, kCheck, 0, 15, 102, 62, 10 },
    { "Edit", "", 1732, kNumber, 0, 80, 100, 34, 13 },
    { "msctls_updown32", "", 1733, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Image", kNone, kGroup, 0, 7, 124, 200, 32 },
    { "Static", "B&order:", kNone, kVisible, 0, 15, 138, 60, 8 },
    { "Edit", "", 1734, kNumber, 0, 80, 136, 34, 13 },
    { "msctls_updown32", "", 1735, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "OK", IDOK, kDefPush, 0, 214, 8, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 214, 26, 50, 14 },
};
// Box and spin are paired by array order and not by number: Border uses 1730 and 1731 yet stands
// before Cell padding with 1728 and 1729. Sorting the items by id would change the tab order and
// separate labels from their fields. The lowest group ends at 124 + 32 = 156, leaving 6 units
// below it in the height of 162, so another row needs a taller dialog.
const DLGTEMPLATE kFrameSettings = { kModal | DS_CENTER, 0, "Frame settings", 8, "Sans", 0, 0, 272,
    162, kFrameSettingsItems, Count(kFrameSettingsItems) };

// ---- 532: Slideshow kind --------------------------------------------------------------------

const DLGITEMTEMPLATE kSlideshowItems[] = {
    { "Button", "Slideshow properties", kNone, kGroup, 0, 0, 0, 274, 62 },
    { "Button", "&Automatically change images every:", 1659, kCheck, 0, 8, 12, 134, 10 },
    { "Edit", "", 1773, kNumber, 0, 146, 10, 34, 13 },
    { "msctls_updown32", "", 1775, kSpin, 0, 0, 0, 10, 13 },
    { "Static", "seconds", kNone, kVisible, 0, 184, 12, 30, 8 },
    { "Button", "&Loop", 1753, kCheck, 0, 220, 12, 46, 10 },
    { "Button", "&Force image width to:", 1755, kCheck, 0, 8, 28, 90, 10 },
    { "Edit", "", 1756, kNumber, 0, 100, 26, 40, 13 },
    { "msctls_updown32", "", 1757, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "&height to:", 1758, kCheck, 0, 150, 28, 50, 10 },
    { "Edit", "", 1759, kNumber, 0, 202, 26, 40, 13 },
    { "msctls_updown32", "", 1760, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Ad&vanced...", 1754, kPush, 0, 214, 43, 52, 14 },
    { "Button", "Dynamic HTML", kNone, kGroup, 0, 0, 66, 274, 118 },
    { "Button", "&Use DHTML (works under MS Internet Explorer 4.0 or higher)", 1774, kCheck, 0, 8,
        78, 250, 10 },
    { "Static", "&Transition:", kNone, kVisible, 0, 8, 94, 40, 8 },
    { "ComboBox", "", 1761, kDropList, 0, 50, 92, 50, 60 },
    { "ComboBox", "", 1762, kDropList, 0, 104, 92, 96, 160 },
    { "Static", "&Duration:", kNone, kVisible, 0, 206, 94, 30, 8 },
    { "Edit", "", 1763, kNumber, 0, 236, 92, 22, 13 },
    { "msctls_updown32", "", 1764, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Add Pause/Resume to the &navigation bar", 1765, kCheck, 0, 8, 110, 180, 10 },
    { "Static", "&Pause image:", kNone, kVisible, 0, 8, 126, 70, 8 },
    { "ComboBox", "", 1766, kDropDown, 0, 80, 124, 166, 100 },
    { "Button", "...", 1767, kPush, 0, 250, 123, 16, 14 },
    { "Static", "&Resume image:", kNone, kVisible, 0, 8, 144, 70, 8 },
    { "ComboBox", "", 1768, kDropDown, 0, 80, 142, 166, 100 },
    { "Button", "...", 1769, kPush, 0, 250, 141, 16, 14 },
    { "Static", "&Background music:", kNone, kVisible, 0, 8, 162, 70, 8 },
    { "ComboBox", "", 1770, kDropDown, 0, 80, 160, 166, 100 },
    { "Button", "...", 1771, kPush, 0, 250, 159, 16, 14 },
};
// A spin's id is not always its box's id plus one: the interval box 1773 pairs with spin 1775,
// while 1774 is the DHTML check box. Code that derives one id from the other would hit the wrong
// control here. The lower group ends at 66 + 118 = 184 of 186 units, so the page has no room for
// another row without moving others.
const DLGTEMPLATE kSlideshow
    = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, kSlideshowItems, Count(kSlideshowItems) };

// ---- 541: advanced slideshow properties -------------------------------------------------------

const DLGITEMTEMPLATE kSlideshowAdvancedItems[] = {
    { "Button", "Table", kNone, kGroup, 0, 7, 4, 200, 64 },
    { "Static", "&Border:", kNone, kVisible, 0, 15, 18, 60, 8 },
    { "Edit", "", 1808, kNumber, 0, 80, 16, 34, 13 },
    { "msctls_updown32", "", 1813, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "&Cell padding:", 1809, kCheck, 0, 15, 34, 62, 10 },
    { "Edit", "", 1811, kNumber, 0, 80, 32, 34, 13 },
    { "msctls_updown32", "", 1814, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "C&ell spacing:", 1810, kCheck, 0, 15, 50, 62, 10 },
    { "Edit", "", 1812, kNumber, 0, 80, 48, 34, 13 },
    { "msctls_updown32", "", 1815, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "Image", kNone, kGroup, 0, 7, 72, 200, 80 },
    { "Static", "Text:", kNone, kVisible, 0, 15, 86, 30, 8 },
    { "Edit", "", 2594, kText, 0, 48, 84, 124, 40 },
    { "Button", ">>", 1699, kPush, 0, 176, 84, 22, 14 },
    { "Static", "B&order:", kNone, kVisible, 0, 15, 134, 60, 8 },
    { "Edit", "", 1816, kNumber, 0, 80, 132, 34, 13 },
    { "msctls_updown32", "", 1817, kSpin, 0, 0, 0, 10, 13 },
    { "Button", "OK", IDOK, kDefPush, 0, 214, 8, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 214, 26, 50, 14 },
};
// Text box 2594 and its button 1699 carry the same ids as the pair in kTable, although they belong
// to a different dialog. The spins are numbered apart from their boxes, 1808 with 1813, 1811 with
// 1814 and 1812 with 1815, so again only adjacency in the array joins them.
const DLGTEMPLATE kSlideshowAdvanced = { kModal | DS_CENTER, 0, "Advanced properties", 8, "Sans", 0,
    0, 272, 158, kSlideshowAdvancedItems, Count(kSlideshowAdvancedItems) };

// ---- 542: the Properties page, which holds the kind's page ------------------------------------

const DLGTEMPLATE kProperties = { kChild, 0, "", 8, "Sans", 0, 0, 274, 186, nullptr, 0 };

// The row borrows the template's address and owns nothing; it stays valid because the templates
// are namespace constants that live as long as the program. Adding a dialog takes both an IDD
// value in the header and a row here, or the lookup will not find it.
struct DialogRow {
    UINT id;
    const DLGTEMPLATE* dialog;
};

// id, template
const DialogRow kDialogs[] = {
    { IDD_HTML_TYPE, &kType },
    { IDD_HTML_OUTPUT, &kOutput },
    { IDD_HTML_BASE, &kBase },
    { IDD_HTML_ADVANCED, &kAdvanced },
    { IDD_HTML_TABLE, &kTable },
    { IDD_HTML_FRAMES, &kFrames },
    { IDD_HTML_FRAME_SETTINGS, &kFrameSettings },
    { IDD_HTML_SLIDESHOW, &kSlideshow },
    { IDD_HTML_SLIDESHOW_ADVANCED, &kSlideshowAdvanced },
    { IDD_HTML_PROPERTIES, &kProperties },
};

} // namespace

// The returned pointer refers to shared constant data, so callers must neither free nor alter it,
// and may keep it for the life of the program. An id of 526 matches the fifth row and gives
// kTable.
const DLGTEMPLATE* FindHtmlGalleryDialog(UINT id)
{
    // The ids have gaps, such as 518 followed by 522, so they cannot index the table directly and
    // the rows are searched in turn. Row order does not affect the result while the ids differ; if
    // two rows shared an id, the first would win and the second could never be returned.
    for (const auto& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // Reached for an id in a gap, such as 519, after all ten rows have failed to match. This
    // differs from the result for 542, which is a real template whose item pointer is null and
    // whose count is 0, so callers should test the returned pointer and not the item list to learn
    // whether a dialog exists.
    return nullptr;
}
