// resources/corvan/acquisition_dialogs.cpp
//
// The advanced scanner settings (307): source, picture kind and levels on the left, the scan
// frame, resolution and depth on the right. The camera's pictures (751): the thumbnails with
// their check boxes, the selection helpers on the right. The transfer (753).
#include "resources/corvan/acquisition_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Describes three dialogs as constant data: each has an array of control rows, and a template that
// gives caption, font and size, points at that array and takes its row count from it.
// FindAcquisitionDialog at the end is the one way out of the anonymous namespace and hands a
// template's address to the caller. Row order matters as much as position, because Windows creates
// the controls in that order and derives tab order, label shortcuts, radio groups and spin buddies
// from it. The style constants below are shared by the rows, so a change to one reaches each row
// that uses it.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Has no WS_TABSTOP: the arrow keys move within a radio group, so just the group's first button
// adds WS_GROUP and WS_TABSTOP in its own row.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// CBS_DROPDOWNLIST allows a choice from the list but no typed text. The resolution box spells out
// its own styles with CBS_DROPDOWN instead, so that a value can be typed there.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// UDS_AUTOBUDDY attaches the spin to the control created just before it, so each spin row must
// directly follow its edit; a row put between them would become the buddy. UDS_SETBUDDYINT writes
// the position into that edit, and UDS_NOTHOUSANDS keeps 1000 from appearing with a separator.
constexpr DWORD kSpin = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT
    | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

// A label's & letter moves the focus to the next control that can take it, so each label stays
// right before its field. Labels and group boxes share the id 0xFFFF and cannot be told apart by
// id. The bits radios form one group from Default to Custom; WS_GROUP on the edit after them ends
// it. A combo box's height, 80 here, includes its dropped list.
const DLGITEMTEMPLATE kTwainAdvancedItems[] = {
    // left: the source, the picture kind and the levels
    { "Static", "&Source:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 150, 8 },
    { "ListBox", "", IDC_TWAIN_SOURCES, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL, 0, 7, 18,
        150, 52 },
    { "Static", "&Pixel type:", 0xFFFF, WS_VISIBLE, 0, 7, 78, 50, 8 },
    { "ComboBox", "", IDC_TWAIN_PIXEL_TYPE, kList, 0, 60, 76, 97, 80 },
    { "Static", "&Orientation:", 0xFFFF, WS_VISIBLE, 0, 7, 96, 50, 8 },
    { "ComboBox", "", IDC_TWAIN_ORIENTATION, kList, 0, 60, 94, 97, 80 },
    { "Static", "&Brightness:", 0xFFFF, WS_VISIBLE, 0, 7, 116, 50, 8 },
    { "Edit", "", IDC_TWAIN_BRIGHTNESS, kEdit, 0, 60, 114, 44, 12 },
    { "msctls_updown32", "", IDC_TWAIN_BRIGHTNESS_SPIN, kSpin, 0, 104, 114, 10, 12 },
    { "Button", "Default", IDC_TWAIN_BRIGHTNESS_DEFAULT, kCheck, 0, 118, 115, 40, 10 },
    { "Static", "&Contrast:", 0xFFFF, WS_VISIBLE, 0, 7, 134, 50, 8 },
    { "Edit", "", IDC_TWAIN_CONTRAST, kEdit, 0, 60, 132, 44, 12 },
    { "msctls_updown32", "", IDC_TWAIN_CONTRAST_SPIN, kSpin, 0, 104, 132, 10, 12 },
    { "Button", "Default", IDC_TWAIN_CONTRAST_DEFAULT, kCheck, 0, 118, 133, 40, 10 },
    // right: the frame in inches, resolution and bits
    { "Button", "Frame (inches)", 0xFFFF, kGroup, 0, 167, 4, 150, 74 },
    { "Static", "&Left:", 0xFFFF, WS_VISIBLE, 0, 174, 18, 40, 8 },
    { "Edit", "", IDC_TWAIN_X, kEdit, 0, 216, 16, 44, 12 },
    { "Button", "Default", IDC_TWAIN_X_DEFAULT, kCheck, 0, 268, 17, 44, 10 },
    { "Static", "&Top:", 0xFFFF, WS_VISIBLE, 0, 174, 33, 40, 8 },
    { "Edit", "", IDC_TWAIN_Y, kEdit, 0, 216, 31, 44, 12 },
    { "Button", "Default", IDC_TWAIN_Y_DEFAULT, kCheck, 0, 268, 32, 44, 10 },
    { "Static", "&Width:", 0xFFFF, WS_VISIBLE, 0, 174, 48, 40, 8 },
    { "Edit", "", IDC_TWAIN_WIDTH, kEdit, 0, 216, 46, 44, 12 },
    { "Button", "Default", IDC_TWAIN_WIDTH_DEFAULT, kCheck, 0, 268, 47, 44, 10 },
    { "Static", "&Height:", 0xFFFF, WS_VISIBLE, 0, 174, 63, 40, 8 },
    { "Edit", "", IDC_TWAIN_HEIGHT, kEdit, 0, 216, 61, 44, 12 },
    { "Button", "Default", IDC_TWAIN_HEIGHT_DEFAULT, kCheck, 0, 268, 62, 44, 10 },
    { "Static", "&Resolution (dpi):", 0xFFFF, WS_VISIBLE, 0, 167, 86, 60, 8 },
    { "ComboBox", "", IDC_TWAIN_RESOLUTION, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0,
        230, 84, 87, 80 },
    { "Button", "Bits per pixel", 0xFFFF, kGroup, 0, 167, 100, 150, 50 },
    { "Button", "Default", IDC_TWAIN_BITS_DEFAULT, kRadio | WS_GROUP | WS_TABSTOP, 0, 174, 112, 44,
        10 },
    { "Button", "1 bit", IDC_TWAIN_BITS_1, kRadio, 0, 222, 112, 40, 10 },
    { "Button", "4 bits", IDC_TWAIN_BITS_4, kRadio, 0, 268, 112, 44, 10 },
    { "Button", "8 bits", IDC_TWAIN_BITS_8, kRadio, 0, 174, 124, 44, 10 },
    { "Button", "24 bits", IDC_TWAIN_BITS_24, kRadio, 0, 222, 124, 44, 10 },
    { "Button", "Custom (bpp):", IDC_TWAIN_BITS_CUSTOM, kRadio, 0, 174, 136, 60, 10 },
    { "Edit", "", IDC_TWAIN_BITS, kEdit | ES_NUMBER | WS_GROUP, 0, 236, 134, 34, 12 },
    { "msctls_updown32", "", IDC_TWAIN_BITS_SPIN, kSpin, 0, 270, 134, 10, 12 },
    // the buttons
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 155, 158, 50, 14 },
    { "Button", "&Default", IDC_TWAIN_DEFAULTS, kButton, 0, 211, 158, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 267, 158, 50, 14 },
};
// The size is in dialog units, which scale with the font. It leaves a margin of 7 past the
// outermost controls: Cancel ends at 267 + 50 = 317 across and 158 + 14 = 172 down, giving 324 by
// 179.
const DLGTEMPLATE kTwainAdvanced = { kDialog, 0, "Acquire image advanced", 8, "MS Sans Serif", 0, 0,
    324, 179, kTwainAdvancedItems, static_cast<WORD>(std::size(kTwainAdvancedItems)) };

// LVS_OWNERDATA means the list stores no items: the dialog code must set the count and answer each
// request for an item's text or image. LVS_SINGLESEL limits the highlight to one picture, and
// LVS_SHOWSELALWAYS keeps it visible while a button has the focus. The shortcut letters are
// unique: C belongs to Clear All and D to the delete box, so Check All uses H and Device uses E.
const DLGITEMTEMPLATE kWiaSelectItems[] = {
    { "SysListView32", "", IDC_WIA_ITEMS,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_ICON | LVS_OWNERDATA | LVS_SINGLESEL
            | LVS_AUTOARRANGE | LVS_SHOWSELALWAYS,
        0, 7, 7, 300, 190 },
    { "Edit", "", IDC_WIA_ITEM_INFO, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, 7,
        201, 300, 12 },
    { "Static", "", IDC_WIA_SELECTED_COUNT, WS_VISIBLE, 0, 7, 217, 200, 8 },
    { "Button", "D&evice...", IDC_WIA_DEVICE, kButton, 0, 314, 7, 72, 14 },
    { "Button", "C&heck All", IDC_WIA_CHECK_ALL, kButton, 0, 314, 31, 72, 14 },
    { "Button", "&New Files", IDC_WIA_NEW_FILES, kButton, 0, 314, 48, 72, 14 },
    { "Button", "&From Selected", IDC_WIA_FROM_SELECTED, kButton, 0, 314, 65, 72, 14 },
    { "Button", "&Protected", IDC_WIA_PROTECTED, kButton, 0, 314, 82, 72, 14 },
    { "Button", "&Clear All", IDC_WIA_CLEAR_ALL, kButton, 0, 314, 99, 72, 14 },
    { "Button", "&Auto rotate images using Exif orientation tag", IDC_WIA_AUTO_ROTATE, kCheck, 0, 7,
        230, 300, 10 },
    { "Button", "&Delete files from camera after transfer", IDC_WIA_DELETE_AFTER, kCheck, 0, 7, 243,
        300, 10 },
    { "Button", "&Get", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 314, 222, 72, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 314, 240, 72, 14 },
};
// WS_THICKFRAME lets the user resize this dialog, but the rows give only starting positions;
// moving controls to fit a new size is up to the dialog code.
const DLGTEMPLATE kWiaSelect
    = { kDialog | WS_THICKFRAME, 0, "Get Pictures from Camera", 8, "MS Sans Serif", 0, 0, 393, 260,
          kWiaSelectItems, static_cast<WORD>(std::size(kWiaSelectItems)) };

// SS_OWNERDRAW leaves the thumbnail's painting to the dialog's WM_DRAWITEM handling. SS_NOPREFIX
// shows an & in a file name as it is instead of underlining the next letter. Stop carries
// IDCANCEL, so Esc and the caption's close button send the same command as a click on it.
const DLGITEMTEMPLATE kWiaTransferItems[] = {
    { "Static", "", IDC_WIA_THUMBNAIL, WS_VISIBLE | SS_OWNERDRAW, 0, 7, 7, 80, 60 },
    { "Static", "", IDC_WIA_FILE_NAME, WS_VISIBLE | SS_NOPREFIX, 0, 94, 9, 150, 8 },
    { "msctls_progress32", "", IDC_WIA_FILE_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 94, 22, 150, 10 },
    { "Static", "", IDC_WIA_COUNT, WS_VISIBLE, 0, 94, 41, 150, 8 },
    { "msctls_progress32", "", IDC_WIA_OVERALL, WS_VISIBLE | WS_BORDER, 0, 94, 54, 150, 10 },
    { "Button", "Stop", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 194, 72, 50, 14 },
};
const DLGTEMPLATE kWiaTransfer = { kDialog, 0, "Transferring...", 8, "MS Sans Serif", 0, 0, 251, 93,
    kWiaTransferItems, static_cast<WORD>(std::size(kWiaTransferItems)) };

} // namespace

// The result points at static constant data: it stays valid for the whole run and must not be
// freed. An id other than these three gives null, which the caller must check for. A new dialog
// needs its own case here to be found.
const DLGTEMPLATE* FindAcquisitionDialog(UINT id)
{
    switch (id) {
    case IDD_TWAIN_ADVANCED:
        return &kTwainAdvanced;
    case IDD_WIA_SELECT:
        return &kWiaSelect;
    case IDD_WIA_TRANSFER:
        return &kWiaTransfer;
    default:
        return nullptr;
    }
}
