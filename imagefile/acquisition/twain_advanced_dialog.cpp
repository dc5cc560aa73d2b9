// imagefile/acquisition/twain_advanced_dialog.cpp
//
// The advanced scanner settings dialog. The sources are listed only after the dialog has
// been painted once, because asking the scanner library for its devices can take seconds;
// the person sees the dialog at once and a wait cursor meanwhile.
#include "imagefile/acquisition/twain_advanced_dialog.h"

#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "imagefile/acquisition/twain_acquisition.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Edits the caller's scanner settings record through a modal dialog. RefreshControls loads the
// record into the controls, OnCommand enables or greys the edits as their default boxes change,
// and OnOK reads the controls back into the record. The first background erase posts a message
// whose handler fills the source list, so that list can still be empty while the other controls
// are usable. The tables below link controls, fields and values by position, so paired tables must
// keep the same order.
constexpr int kFrameEdits[4] = { IDC_TWAIN_X, IDC_TWAIN_Y, IDC_TWAIN_WIDTH, IDC_TWAIN_HEIGHT };
constexpr int kFrameBoxes[4] = { IDC_TWAIN_X_DEFAULT, IDC_TWAIN_Y_DEFAULT, IDC_TWAIN_WIDTH_DEFAULT,
    IDC_TWAIN_HEIGHT_DEFAULT };
constexpr int kBitsButtons[6] = { IDC_TWAIN_BITS_DEFAULT, IDC_TWAIN_BITS_1, IDC_TWAIN_BITS_4,
    IDC_TWAIN_BITS_8, IDC_TWAIN_BITS_24, IDC_TWAIN_BITS_CUSTOM };
// One entry fewer than the buttons: index 5 is the custom button, whose value comes from the
// number field.
constexpr int kBitsValues[5] = { -1, 1, 4, 8, 24 };
// These values also become the item data of the combo rows, with -1 behind the row "Default".
constexpr int kResolutions[] = { -1, 150, 300, 600 };
// The row is the stored value plus 1, here and for the orientations, so the order of the texts is
// part of the stored format: 3 is "True color" in row 4.
const char* const kPixelTypes[]
    = { "Default", "Halftone (LineArt)", "Gray scale", "Palettized color", "True color" };
const char* const kOrientations[] = { "Default", "Portrait (0 degrees)", "Rotate 90 degrees",
    "Rotate 180 degrees", "Landscape (270 degrees)" };
constexpr int kTwipsPerInch = 1440;

int* FrameField(TwainSettings& s, int index)
{
    // Same order as kFrameEdits and kFrameBoxes; the index must be 0..3 and is not checked.
    int* fields[4] = { &s.x, &s.y, &s.width, &s.height };
    return fields[index];
}

// A list index from a stored value of -1..3 (0 for anything else).
int ListIndexOf(int value)
{
    // -1 gives row 0 and 3 gives row 4; a stray 7 falls back to row 0, "Default".
    return value >= -1 && value <= 3 ? value + 1 : 0;
}

} // namespace

// Keeps the pointer and makes no copy, so the record must outlive the dialog.
CTwainAdvancedDlg::CTwainAdvancedDlg(CWnd* parent, TwainSettings* settings)
    : m_settings(settings)
{
    m_pParentWnd = parent;
}

INT_PTR CTwainAdvancedDlg::DoModal()
{
    // The template is looked up at run time and must be set before the base class starts the modal
    // loop.
    InitModalIndirect(FindAcquisitionDialog(IDD_TWAIN_ADVANCED), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CTwainAdvancedDlg::OnInitDialog()
{
    // The spin ranges below have to be set before RefreshControls sets positions, because an
    // up-down control holds a position within its range.
    CDialog::OnInitDialog();
    ::SendDlgItemMessage(m_hWnd, IDC_TWAIN_BITS_SPIN, UDM_SETRANGE32, 1, 64);
    ::SendDlgItemMessage(
        m_hWnd, IDC_TWAIN_BRIGHTNESS_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(-1000), 1000);
    ::SendDlgItemMessage(
        m_hWnd, IDC_TWAIN_CONTRAST_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(-1000), 1000);
    HWND resolution = ::GetDlgItem(m_hWnd, IDC_TWAIN_RESOLUTION);
    for (int value : kResolutions) {
        CString text;
        if (value < 0)
            text = "Default";
        else
            text.Format("%d", value);
        // The value is attached to the row the combo reports, so text and value stay together
        // wherever the row lands.
        const LRESULT row
            = ::SendMessage(resolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(text)));
        ::SendMessage(resolution, CB_SETITEMDATA, static_cast<WPARAM>(row), value);
    }
    for (const char* text : kPixelTypes)
        ::SendDlgItemMessage(
            m_hWnd, IDC_TWAIN_PIXEL_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : kOrientations)
        ::SendDlgItemMessage(
            m_hWnd, IDC_TWAIN_ORIENTATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Comes last, because it selects among the rows added above. The source list is still empty at
    // this point; FillSources selects again once it has names.
    RefreshControls();
    return TRUE;
}

LRESULT CTwainAdvancedDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The flag is cleared so that the request goes out once. It is posted, not sent, so the
    // current painting can finish before the slow listing starts, and the erase itself still goes
    // on to the base class.
    if (message == WM_ERASEBKGND && m_erasePending) {
        m_erasePending = FALSE;
        ::PostMessage(m_hWnd, CORVA_ENUM_TWAIN_MESSAGE, 1, 0);
    } else if (message == CORVA_ENUM_TWAIN_MESSAGE && message != 0) {
        // The extra test against 0 above keeps a WM_NULL message from matching should the message
        // id be 0.
        FillSources();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CTwainAdvancedDlg::FillSources()
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    HWND list = ::GetDlgItem(m_hWnd, IDC_TWAIN_SOURCES);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    CStringList names;
    // Without any source the list stays empty, even without the default row; OnOK takes an empty
    // list as a reason to keep the stored name.
    if (EnumTwainSources(m_hWnd, &names) > 0) {
        for (POSITION at = names.GetHeadPosition(); at;) {
            const CString& name = names.GetNext(at);
            ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(name)));
        }
        // Inserted after the names and at index 0, since LB_INSERTSTRING does not sort: the
        // default entry is first even in a sorted list, and row 0 can stand for it.
        const CString first = "[" + LoadResString(59566) + "]";
        ::SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(first)));
    }
    SelectSource();
    ::SetCursor(old);
}

void CTwainAdvancedDlg::SelectSource()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_TWAIN_SOURCES);
    // Searches from the top for the whole name. An empty name, or a source that is not listed now,
    // selects row 0, and OK then stores the default source.
    LRESULT row = m_settings->sourceName[0] ? ::SendMessage(list, LB_FINDSTRINGEXACT,
                      static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_settings->sourceName))
                                            : LB_ERR;
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(row == LB_ERR ? 0 : row), 0);
}

// Loads the whole record into the controls, at the start and again after a reset. Each box or
// button is set before the Enable call that depends on it, because those calls read the control's
// state.
void CTwainAdvancedDlg::RefreshControls()
{
    TwainSettings& s = *m_settings;
    for (int i = 0; i < 4; ++i) {
        const int value = *FrameField(s, i);
        m_frameDefault[i] = value == -1;
        // 12240 shows as 8.50. OnOK reads this text back, so the two decimals limit the precision:
        // 1000 shows as 0.69 and returns as 994.
        m_frameText[i].Format("%.2f", value == -1 ? 0.0 : value / double(kTwipsPerInch));
        ::SetDlgItemText(m_hWnd, kFrameEdits[i], m_frameText[i]);
        ::CheckDlgButton(m_hWnd, kFrameBoxes[i], m_frameDefault[i] ? BST_CHECKED : BST_UNCHECKED);
        EnableFrameEdit(i);
    }
    // A level equal to kTwainDefaultLevel means the device's own setting; the edit then shows 0
    // while it is greyed.
    m_brightnessDefault = s.brightness == kTwainDefaultLevel;
    m_contrastDefault = s.contrast == kTwainDefaultLevel;
    m_brightness = m_brightnessDefault ? 0 : s.brightness;
    m_contrast = m_contrastDefault ? 0 : s.contrast;
    struct Level {
        BOOL isDefault;
        int value, box, edit, spin;
    };
    // Brightness and contrast go through the same steps, with only their ids and values differing.
    for (const Level& level :
        { Level { m_brightnessDefault, m_brightness, IDC_TWAIN_BRIGHTNESS_DEFAULT,
              IDC_TWAIN_BRIGHTNESS, IDC_TWAIN_BRIGHTNESS_SPIN },
            Level { m_contrastDefault, m_contrast, IDC_TWAIN_CONTRAST_DEFAULT, IDC_TWAIN_CONTRAST,
                IDC_TWAIN_CONTRAST_SPIN } }) {
        ::CheckDlgButton(m_hWnd, level.box, level.isDefault ? BST_CHECKED : BST_UNCHECKED);
        ::SendDlgItemMessage(m_hWnd, level.spin, UDM_SETPOS32, 0, level.value);
        ::SetDlgItemInt(m_hWnd, level.edit, static_cast<UINT>(level.value), TRUE);
        EnableLevel(level.box, level.edit, level.spin);
    }
    // Resolution: the matching item, else the number as text.
    const int resolution = s.resolution < 1 ? -1 : s.resolution;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TWAIN_RESOLUTION);
    int found = -1;
    // Compares item data, not text, so a stored -1 finds the row "Default".
    for (int row = 0; row < static_cast<int>(std::size(kResolutions)); ++row)
        if (::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0) == resolution)
            found = row;
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    // Selecting row -1 above clears the combo's text, so the number must be written after it, as
    // for a stored 200.
    if (found < 0) {
        m_resolutionText.Format("%d", resolution);
        ::SetWindowText(combo, m_resolutionText);
    }
    // Bits: a radio button, or "Custom" with the number.
    m_bitsIndex = 5;
    // The index stays 5 unless a fixed value matches: 24 gives button 4, while 12 stays custom.
    for (int i = 0; i < 5; ++i)
        if (kBitsValues[i] == s.bits)
            m_bitsIndex = i;
    // With a fixed choice the greyed number shows 8, which is then the starting value when the
    // user switches to custom.
    m_customBits = m_bitsIndex == 5 ? s.bits : 8;
    for (int i = 0; i < 6; ++i)
        ::CheckDlgButton(m_hWnd, kBitsButtons[i], i == m_bitsIndex ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemInt(m_hWnd, IDC_TWAIN_BITS, static_cast<UINT>(m_customBits), TRUE);
    EnableCustomBits();
    m_pixelTypeIndex = ListIndexOf(s.pixelType);
    m_orientationIndex = ListIndexOf(s.orientation);
    ::SendDlgItemMessage(
        m_hWnd, IDC_TWAIN_PIXEL_TYPE, CB_SETCURSEL, static_cast<WPARAM>(m_pixelTypeIndex), 0);
    ::SendDlgItemMessage(
        m_hWnd, IDC_TWAIN_ORIENTATION, CB_SETCURSEL, static_cast<WPARAM>(m_orientationIndex), 0);
    SelectSource();
}

void CTwainAdvancedDlg::EnableFrameEdit(int index)
{
    // Asks the box itself, because on a click m_frameDefault still holds the state from the last
    // refresh.
    const BOOL isDefault = ::IsDlgButtonChecked(m_hWnd, kFrameBoxes[index]) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, kFrameEdits[index]), !isDefault);
}

void CTwainAdvancedDlg::EnableLevel(int box, int edit, int spin)
{
    // The edit and its spin button change together; otherwise the arrows could still alter a
    // greyed number.
    const BOOL enable = ::IsDlgButtonChecked(m_hWnd, box) != BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, edit), enable);
    ::EnableWindow(::GetDlgItem(m_hWnd, spin), enable);
}

void CTwainAdvancedDlg::EnableCustomBits()
{
    const BOOL custom = ::IsDlgButtonChecked(m_hWnd, IDC_TWAIN_BITS_CUSTOM) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TWAIN_BITS), custom);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TWAIN_BITS_SPIN), custom);
}

BOOL CTwainAdvancedDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // A box's position in its table is also the position of its edit, so the index is all
    // EnableFrameEdit needs.
    for (int i = 0; i < 4; ++i)
        if (id == kFrameBoxes[i]) {
            EnableFrameEdit(i);
            return TRUE;
        }
    switch (id) {
    case IDC_TWAIN_BRIGHTNESS_DEFAULT:
        EnableLevel(id, IDC_TWAIN_BRIGHTNESS, IDC_TWAIN_BRIGHTNESS_SPIN);
        return TRUE;
    case IDC_TWAIN_CONTRAST_DEFAULT:
        EnableLevel(id, IDC_TWAIN_CONTRAST, IDC_TWAIN_CONTRAST_SPIN);
        return TRUE;
    // The fixed choices are handled as well as the custom one, since leaving custom has to grey
    // the number field again.
    case IDC_TWAIN_BITS_DEFAULT:
    case IDC_TWAIN_BITS_1:
    case IDC_TWAIN_BITS_4:
    case IDC_TWAIN_BITS_8:
    case IDC_TWAIN_BITS_24:
    case IDC_TWAIN_BITS_CUSTOM:
        EnableCustomBits();
        return TRUE;
    case IDC_TWAIN_DEFAULTS:
        // Resets the caller's record at once, and Cancel does not bring the old values back.
        // AcquireFromTwain passes a local copy that it saves only after OK.
        m_settings->Reset();
        RefreshControls();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Reads a whole number from -1000 to 1000. On bad input it shows a message, puts the focus on the
// edit and leaves *value unchanged.
BOOL CTwainAdvancedDlg::ReadLevel(int edit, int* value)
{
    char text[32] = {};
    ::GetDlgItemText(m_hWnd, edit, text, sizeof text);
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    while (end && *end == ' ')
        ++end;
    // end == text means no digits were found. Trailing spaces were skipped, so "250 " passes and
    // "12a" does not; a number too large for long is held at the limit by strtol and fails the
    // range test.
    if (end == text || (end && *end) || number < -1000 || number > 1000) {
        ::MessageBox(m_hWnd, "Please enter an integer between -1000 and 1000.", "Glimmora",
            MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, edit));
        return FALSE;
    }
    *value = static_cast<int>(number);
    return TRUE;
}

void CTwainAdvancedDlg::OnOK()
{
    // Both levels are checked before the record is touched, so a refused number keeps the dialog
    // open with the record as it was. A level left at default is not read, whatever its greyed
    // edit holds.
    m_brightnessDefault = ::IsDlgButtonChecked(m_hWnd, IDC_TWAIN_BRIGHTNESS_DEFAULT) == BST_CHECKED;
    m_contrastDefault = ::IsDlgButtonChecked(m_hWnd, IDC_TWAIN_CONTRAST_DEFAULT) == BST_CHECKED;
    if (!m_brightnessDefault && !ReadLevel(IDC_TWAIN_BRIGHTNESS, &m_brightness))
        return;
    if (!m_contrastDefault && !ReadLevel(IDC_TWAIN_CONTRAST, &m_contrast))
        return;
    TwainSettings& s = *m_settings;
    // The source: the selected row. The bracketed first row stands for the default source,
    // which the record keeps as an empty name; an empty list (no source, or not listed yet)
    // leaves the name as it was.
    HWND list = ::GetDlgItem(m_hWnd, IDC_TWAIN_SOURCES);
    if (::SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
        const LRESULT row = ::SendMessage(list, LB_GETCURSEL, 0, 0);
        // Clearing the whole field first gives the empty name of the default source, and supplies
        // the terminator for the shortened copy below.
        std::memset(s.sourceName, 0, sizeof s.sourceName);
        // Row 0 and "nothing selected" (-1) both give length 0, so the name stays empty.
        const LRESULT length
            = row > 0 ? ::SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) : 0;
        if (length > 0) {
            // LB_GETTEXTLEN does not count the terminator, but LB_GETTEXT writes one, hence the
            // extra character.
            std::string name(static_cast<size_t>(length) + 1, '\0');
            ::SendMessage(
                list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name.data()));
            // Goes through a buffer of the full length because LB_GETTEXT takes no size limit; a
            // name longer than the field is cut here.
            std::strncpy(s.sourceName, name.c_str(), sizeof s.sourceName - 1);
        }
    }
    for (int i = 0; i < 4; ++i) {
        m_frameDefault[i] = ::IsDlgButtonChecked(m_hWnd, kFrameBoxes[i]) == BST_CHECKED;
        char text[32] = {};
        ::GetDlgItemText(m_hWnd, kFrameEdits[i], text, sizeof text);
        // Inches become 1/1440 inch units, rounded to the nearest: 8.27 gives 11908.8 and is
        // stored as 11909. Text that does not start with a number counts as 0, and a checked box
        // stores -1 whatever the text says.
        m_frameText[i] = text;
        *FrameField(s, i) = m_frameDefault[i]
            ? -1
            : static_cast<int>(std::lround(std::atof(text) * kTwipsPerInch));
    }
    // The default is stored as its own marker value, so it stays distinct from a chosen level of
    // 0.
    s.brightness = m_brightnessDefault ? kTwainDefaultLevel : m_brightness;
    s.contrast = m_contrastDefault ? kTwainDefaultLevel : m_contrast;
    // Resolution: an item's value when the text is one of the items, else the typed number.
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TWAIN_RESOLUTION);
    char text[32] = {};
    ::GetWindowText(combo, text, sizeof text);
    m_resolutionText = text;
    const LRESULT item = ::SendMessage(
        combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    // Picking or typing "300" finds its row and "Default" yields -1; typing 200 finds no row and
    // is parsed below.
    if (item != CB_ERR) {
        s.resolution
            = static_cast<int>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    } else {
        const int typed = std::atoi(text);
        // Text without a leading number parses as 0 and, like a negative number, becomes the
        // default -1.
        s.resolution = typed > 0 ? typed : -1;
    }
    for (int i = 0; i < 6; ++i)
        if (::IsDlgButtonChecked(m_hWnd, kBitsButtons[i]) == BST_CHECKED)
            m_bitsIndex = i;
    if (m_bitsIndex < 5) {
        s.bits = kBitsValues[m_bitsIndex];
    } else {
        // GetDlgItemInt returns 0 for an empty or unreadable number, which the next line stores as
        // -1, the default.
        m_customBits = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_TWAIN_BITS, nullptr, TRUE));
        s.bits = m_customBits == 0 ? -1 : m_customBits;
    }
    m_orientationIndex
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_TWAIN_ORIENTATION, CB_GETCURSEL, 0, 0));
    m_pixelTypeIndex
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_TWAIN_PIXEL_TYPE, CB_GETCURSEL, 0, 0));
    // Reverses ListIndexOf: row 0 becomes -1 and row 4 becomes 3.
    s.orientation = m_orientationIndex - 1;
    s.pixelType = m_pixelTypeIndex - 1;
    // Ends the dialog with IDOK, so the record must be complete by now: AcquireFromTwain saves and
    // applies it as soon as DoModal returns.
    CDialog::OnOK();
}
