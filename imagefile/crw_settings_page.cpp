// imagefile/crw_settings_page.cpp
//
// The "Canon CRW" page: its lists come from the value tables below (the value as the entry's
// item data), "(none)" is the first entry of every list that has one and clears the
// parameter's apply bit, every other entry sets it, so an entry whose value is -1 ("Weak
// (-1)") is never mistaken for "(none)". A field whose value no entry has shows no entry and
// is kept as it is.
#include "imagefile/crw_settings_page.h"

#include "core/options.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"

#include <algorithm>
#include <iterator>

namespace {

// A value may stand twice in one table: in kContrasts -1 is both "(none)" and "Weak (-1)". Entries
// are therefore told apart by position first, and "(none)" has to stay at index 0 wherever a table
// has it.
struct ValueText {
    int value;
    const char* text;
};

constexpr ValueText kBoolValues[] = { { -1, "(none)" }, { 1, "True" }, { 0, "False" } };
constexpr ValueText kLightSources[] = { { -1, "(none)" }, { 255, "As shot value" },
    { 32768, "White point position" }, { 0, "Auto" }, { 1, "Daylight" }, { 2, "Cloudy" },
    { 3, "Tungsten" }, { 4, "Fluorescent" }, { 5, "Flash" }, { 6, "Custom" }, { 7, "BW" },
    { 8, "Shade" }, { 9, "Kelvin" }, { 10, "PC Set1" }, { 11, "PC Set2" }, { 12, "PC Set3" },
    { 14, "Fluorescent H" }, { 15, "Custom 1" }, { 16, "Custom 2" } };
constexpr ValueText kPhotoEffects[]
    = { { -1, "(none)" }, { 0, "Off" }, { 1, "Vivid" }, { 2, "Neutral" }, { 3, "Low sharpening" },
          { 4, "Sepia" }, { 5, "Black & white" }, { 6, "Custom" }, { 65535, "Unknown" } };
constexpr ValueText kContrasts[]
    = { { -1, "(none)" }, { 255, "As shot value" }, { -2, "Weak (-2)" }, { -1, "Weak (-1)" },
          { 0, "Standard" }, { 1, "Strong (+1)" }, { 2, "Strong (+2)" } };
constexpr ValueText kColorDepths[]
    = { { -1, "(none)" }, { 255, "As shot value" }, { -2, "Light (-2)" }, { -1, "Light (-1)" },
          { 0, "Standard" }, { 1, "Deep (+1)" }, { 2, "Deep (+2)" } };
constexpr ValueText kEnhancements[]
    = { { -1, "(none)" }, { 255, "As shot value" }, { 3, "Off" }, { -2, "Weak (-2)" },
          { -1, "Weak (-1)" }, { 0, "Standard" }, { 1, "Strong (+1)" }, { 2, "Strong (+2)" } };
constexpr ValueText kEdgeLevels[] = { { -1, "(none)" }, { 255, "As shot value" }, { 0, "Off" },
    { 1, "Very weak" }, { 2, "Weak" }, { 3, "Standard" }, { 4, "Strong" }, { 5, "Very strong" } };
// There is no "(none)" here, so index 0 is an ordinary value and the row in kLists carries bit 0.
// ShowRecord and TakeValues go by that bit to decide whether index 0 is special.
constexpr ValueText kEdgeFrequencies[] = { { 255, "As shot value" }, { 1, "Rough" },
    { 2, "Moderately rough" }, { 3, "Standard" }, { 4, "Moderately fine" }, { 5, "Fine" } };
constexpr ValueText kGammas[]
    = { { -1, "(none)" }, { 255, "As shot value" }, { 0, "Modified param" } };
// As shot is 0 in this table, while 255 means it in the other tables that offer it.
constexpr ValueText kColorMatrices[] = { { -1, "(none)" }, { 0, "As shot value" },
    { 1, "Color matrix 1" }, { 2, "Color matrix 2" }, { 3, "Color matrix 3" },
    { 4, "Color matrix 4" }, { 5, "Color matrix 5" }, { 65535, "Unknown" } };
constexpr ValueText kHueValues[] = { { -1, "(none)" }, { 255, "As shot value" }, { -2, "-2" },
    { -1, "-1" }, { 0, "Standard" }, { 1, "+1" }, { 2, "+2" } };
constexpr ValueText kColorSpaces[]
    = { { -1, "(none)" }, { 255, "As shot value" }, { 1, "sRGB" }, { 2, "Adobe RGB" } };

// One list: its control, values, the apply bit (0: none, the list has no "(none)") and the
// field it shows, read and written as an int (unsigned fields as 0..65535, signed ones as
// -32768..32767).
struct ListRow {
    WORD id;
    const ValueText* values;
    int count;
    DWORD bit;
    int (*get)(const CrwDevelopSettings&);
    void (*set)(CrwDevelopSettings&, int);
};

// Expands to two initialisers, get and then set, to fit the last two members of ListRow in that
// order. The cast in set narrows to the field's own type: -1 becomes 65535 in a WORD but stays -1
// in a SHORT.
#define CRW_FIELD(field, type)                                                                     \
    [](const CrwDevelopSettings& s) { return static_cast<int>(s.field); },                         \
        [](CrwDevelopSettings& s, int v) { s.field = static_cast<type>(v); }
#define CRW_VALUES(table) table, static_cast<int>(std::size(table))

// Drives filling, showing and taking alike, so a new list needs only a row here, plus a case in
// UpdateEnabling if it depends on another control. The edits and the digital gain box are handled
// by hand in ShowRecord and TakeValues.
const ListRow kLists[] = {
    { IDC_CRW_LINEAR, CRW_VALUES(kBoolValues), kCrwApplyLinear, CRW_FIELD(m_wLinear, WORD) },
    { IDC_CRW_FALSE_COLOR, CRW_VALUES(kBoolValues), kCrwApplyFalseColorFilter,
        CRW_FIELD(m_wFalseColorFilter, WORD) },
    { IDC_CRW_FALSE_RESOLUTION, CRW_VALUES(kBoolValues), kCrwApplyFalseResolutionFilter,
        CRW_FIELD(m_wFalseResolutionFilter, WORD) },
    { IDC_CRW_LIGHT_SOURCE, CRW_VALUES(kLightSources), kCrwApplyWhiteBalance,
        CRW_FIELD(m_wLightSource, WORD) },
    { IDC_CRW_PHOTO_EFFECT, CRW_VALUES(kPhotoEffects), kCrwApplyPhotoEffect,
        CRW_FIELD(m_wPhotoEffect, WORD) },
    { IDC_CRW_CONTRAST, CRW_VALUES(kContrasts), kCrwApplyContrast, CRW_FIELD(m_nContrast, SHORT) },
    { IDC_CRW_COLOR_DEPTH, CRW_VALUES(kColorDepths), kCrwApplyColorDepth,
        CRW_FIELD(m_nColorDepth, SHORT) },
    { IDC_CRW_ENHANCE, CRW_VALUES(kEnhancements), kCrwApplyEnhance, CRW_FIELD(m_nEnhance, SHORT) },
    { IDC_CRW_EDGE_LEVEL, CRW_VALUES(kEdgeLevels), kCrwApplyEdge, CRW_FIELD(m_wEdgeLevel, WORD) },
    { IDC_CRW_EDGE_FREQUENCY, CRW_VALUES(kEdgeFrequencies), 0, CRW_FIELD(m_wEdgeFrequency, WORD) },
    { IDC_CRW_GAMMA, CRW_VALUES(kGammas), kCrwApplyGamma, CRW_FIELD(m_nGamma, SHORT) },
    { IDC_CRW_COLOR_MATRIX, CRW_VALUES(kColorMatrices), kCrwApplyColorMatrix,
        CRW_FIELD(m_wColorMatrix, WORD) },
    { IDC_CRW_HUE, CRW_VALUES(kHueValues), kCrwApplyHue, CRW_FIELD(m_nHue, SHORT) },
    { IDC_CRW_COLOR_SPACE, CRW_VALUES(kColorSpaces), kCrwApplyColorSpace,
        CRW_FIELD(m_wColorSpace, WORD) },
};
#undef CRW_FIELD
#undef CRW_VALUES

// The list entry's value as the field's type keeps it (unsigned fields hold -1 as 65535).
bool SameValue(int entry, int field, bool isSigned)
{
    // Both sides are cut to 16 bits first. For an unsigned field holding 65535, entry -1 matches
    // and so does entry 65535, which is one reason why ShowRecord skips "(none)" before comparing.
    return isSigned ? static_cast<SHORT>(entry) == static_cast<SHORT>(field)
                    : static_cast<WORD>(entry) == static_cast<WORD>(field);
}

bool IsSignedField(const ListRow& row)
{
    // A signed field read back from a written -1 gives -1; an unsigned one 65535.
    CrwDevelopSettings probe;
    row.set(probe, -1);
    return row.get(probe) == -1;
}

// An empty edit, text that is no number or a number that overflows makes GetDlgItemInt report
// failure, and low is taken: an empty temperature becomes 2800. A number outside the range moves
// to the nearer end, so 12000 becomes 10000.
int ClampedInt(HWND page, WORD id, int low, int high)
{
    BOOL ok = FALSE;
    const int value = static_cast<int>(::GetDlgItemInt(page, id, &ok, TRUE));
    return ok ? std::clamp(value, low, high) : low;
}

} // namespace

// The record given wins, then the global settings, then whatever a default-made record holds.
// m_psp carries this object's address to PageProc, so the object has to stay alive and in place
// until the sheet has closed.
CCrwSettingsPage::CCrwSettingsPage(const CrwDevelopSettings* record, BOOL optionsMode)
    : m_optionsMode(optionsMode)
    , m_allByDefault(!record && !optionsMode)
{
    if (record)
        m_settings = *record;
    else if (g_CanonLoadParam)
        m_settings = *g_CanonLoadParam;
    // Reset goes back to this state, so it is taken after the source has been chosen and is not
    // changed later.
    m_opened = m_settings;
    m_allByDefaultOpened = m_allByDefault;
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_DLGINDIRECT;
    m_psp.pResource = FindImageFileDialog(IDD_CRW_SETTINGS);
    m_psp.pfnDlgProc = &CCrwSettingsPage::PageProc;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
}

// Runs once per page window; a second run would append each entry again. ShowRecord selects by
// table index and TakeValues treats list index 0 as "(none)", so the lists must keep the order of
// insertion and must not sort.
void CCrwSettingsPage::FillLists(HWND page)
{
    for (const ListRow& row : kLists) {
        HWND list = ::GetDlgItem(page, row.id);
        for (int i = 0; i < row.count; ++i) {
            const LRESULT at = ::SendMessage(
                list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.values[i].text));
            ::SendMessage(list, CB_SETITEMDATA, at, row.values[i].value);
        }
    }
}

// Puts the record into the controls, after the lists are filled and again on Reset and Clear. A
// list whose apply bit is off shows index 0 without looking at its field, so a value left from
// earlier does not appear.
void CCrwSettingsPage::ShowRecord(HWND page)
{
    for (const ListRow& row : kLists) {
        int index = 0; // "(none)"
        if (!row.bit || (m_settings.m_dwApplyMask & row.bit)) {
            // A value the list lacks (a custom white balance, say) selects nothing, and
            // taking the values then leaves it as it is.
            index = -1;
            const bool isSigned = IsSignedField(row);
            // Starts after "(none)" when there is one. A contrast of -1 with its bit set thus
            // passes over index 0 and stops at index 3, "Weak (-1)"; from index 0 it would show as
            // not applied, and the next TakeValues would clear the bit.
            for (int i = row.bit ? 1 : 0; i < row.count; ++i) {
                if (SameValue(row.values[i].value, row.get(m_settings), isSigned)) {
                    index = i;
                    break;
                }
            }
        }
        ::SendDlgItemMessage(page, row.id, CB_SETCURSEL, index, 0);
    }
    ::SetDlgItemInt(
        page, IDC_CRW_POSITION_X, std::min<DWORD>(m_settings.m_dwPositionX, 9999), FALSE);
    ::SetDlgItemInt(
        page, IDC_CRW_POSITION_Y, std::min<DWORD>(m_settings.m_dwPositionY, 9999), FALSE);
    ::SetDlgItemInt(page, IDC_CRW_TEMPERATURE, m_settings.m_dwColorTemperature, FALSE);
    ::SetDlgItemInt(page, IDC_CRW_DIGITAL_GAIN, static_cast<UINT>(m_settings.m_nDigitalGain), TRUE);
    ::CheckDlgButton(page, IDC_CRW_DIGITAL_GAIN_BOX,
        (m_settings.m_dwApplyMask & kCrwApplyDigitalGain) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page, IDC_CRW_ALL_BY_DEFAULT, m_allByDefault ? BST_CHECKED : BST_UNCHECKED);
    // Setting a selection or a check from code sends no CBN_SELCHANGE or BN_CLICKED, so the
    // enabling has to be brought up to date here.
    UpdateEnabling(page);
}

void CCrwSettingsPage::UpdateEnabling(HWND page)
{
    const BOOL all = !m_optionsMode && ::IsDlgButtonChecked(page, IDC_CRW_ALL_BY_DEFAULT);
    auto selected = [page](WORD id) {
        HWND list = ::GetDlgItem(page, id);
        const LRESULT index = ::SendMessage(list, CB_GETCURSEL, 0, 0);
        return index < 0 ? -1 : static_cast<int>(::SendMessage(list, CB_GETITEMDATA, index, 0));
    };
    const LRESULT edgeIndex = ::SendDlgItemMessage(page, IDC_CRW_EDGE_LEVEL, CB_GETCURSEL, 0, 0);
    // Index 0 is "(none)" and -1 is no selection; both give -1, which matches neither 32768 nor 9,
    // so position and temperature stay off.
    const int light = ::SendDlgItemMessage(page, IDC_CRW_LIGHT_SOURCE, CB_GETCURSEL, 0, 0) > 0
        ? selected(IDC_CRW_LIGHT_SOURCE)
        : -1;
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        BOOL on = !all;
        switch (id) {
        case IDC_CRW_ALL_BY_DEFAULT:
            on = !m_optionsMode;
            break;
        case IDC_CRW_POSITION_X:
        case IDC_CRW_POSITION_Y:
            on = on && light == 32768;
            break;
        case IDC_CRW_TEMPERATURE:
            on = on && light == 9;
            break;
        case IDC_CRW_EDGE_FREQUENCY:
            // Only "(none)" turns the frequency off here. An edge level that matches no entry
            // gives -1 and leaves it on.
            on = on && edgeIndex != 0;
            break;
        case IDC_CRW_DIGITAL_GAIN:
            on = on && ::IsDlgButtonChecked(page, IDC_CRW_DIGITAL_GAIN_BOX);
            break;
        case IDC_CRW_APPLY:
            // In the item's properties Apply is the only way to confirm the page (the sheet
            // shows no OK), also when the picture goes back to the program's settings.
            on = !m_optionsMode;
            break;
        default:
            break;
        }
        ::EnableWindow(child, on);
    }
}

// Copies the controls into m_settings; called on each list change, for Apply and for PSN_APPLY.
// The edits' texts are not rewritten, so a number out of range stays visible while the record
// already holds the clamped one.
void CCrwSettingsPage::TakeValues(HWND page)
{
    for (const ListRow& row : kLists) {
        const LRESULT index = ::SendDlgItemMessage(page, row.id, CB_GETCURSEL, 0, 0);
        if (row.bit && index == 0) {
            m_settings.m_dwApplyMask &= ~row.bit;
            continue;
        }
        if (index < 0)
            continue;
        row.set(m_settings,
            static_cast<int>(::SendDlgItemMessage(page, row.id, CB_GETITEMDATA, index, 0)));
        m_settings.m_dwApplyMask |= row.bit;
    }
    m_settings.m_dwPositionX = static_cast<DWORD>(ClampedInt(page, IDC_CRW_POSITION_X, 0, 9999));
    m_settings.m_dwPositionY = static_cast<DWORD>(ClampedInt(page, IDC_CRW_POSITION_Y, 0, 9999));
    // Kelvin in steps of 100.
    const int kelvin = ClampedInt(page, IDC_CRW_TEMPERATURE, 2800, 10000);
    // Rounds to the nearest hundred: 5249 gives 5299 / 100 * 100 = 5200, and 5250 gives 5300. The
    // limits are hundreds themselves, so rounding does not leave the range; 10000 stays 10000.
    m_settings.m_dwColorTemperature = static_cast<DWORD>((kelvin + 50) / 100 * 100);
    m_settings.m_nDigitalGain = static_cast<SHORT>(ClampedInt(page, IDC_CRW_DIGITAL_GAIN, -20, 20));
    if (::IsDlgButtonChecked(page, IDC_CRW_DIGITAL_GAIN_BOX))
        m_settings.m_dwApplyMask |= kCrwApplyDigitalGain;
    else
        m_settings.m_dwApplyMask &= ~kCrwApplyDigitalGain;
    // In options mode the box is hidden, and the flag keeps the FALSE given by the constructor.
    if (!m_optionsMode)
        m_allByDefault = ::IsDlgButtonChecked(page, IDC_CRW_ALL_BY_DEFAULT) == BST_CHECKED;
}

INT_PTR CALLBACK CCrwSettingsPage::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; a dialog gets messages such as WM_SETFONT
    // before that, so the later cases test it.
    auto* self = reinterpret_cast<CCrwSettingsPage*>(::GetWindowLongPtr(page, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        self
            = reinterpret_cast<CCrwSettingsPage*>(reinterpret_cast<PROPSHEETPAGE*>(lParam)->lParam);
        ::SetWindowLongPtr(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->FillLists(page);
        // The edits take no more digits than their ranges have.
        ::SendDlgItemMessage(page, IDC_CRW_POSITION_X, EM_LIMITTEXT, 4, 0);
        ::SendDlgItemMessage(page, IDC_CRW_POSITION_Y, EM_LIMITTEXT, 4, 0);
        ::SendDlgItemMessage(page, IDC_CRW_TEMPERATURE, EM_LIMITTEXT, 5, 0);
        ::SendDlgItemMessage(page, IDC_CRW_DIGITAL_GAIN, EM_LIMITTEXT, 3, 0);
        if (self->m_optionsMode) {
            for (WORD id : { IDC_CRW_ALL_BY_DEFAULT, IDC_CRW_APPLY })
                ::ShowWindow(::GetDlgItem(page, id), SW_HIDE);
        }
        self->ShowRecord(page);
        return TRUE;
    case WM_COMMAND: {
        if (!self)
            break;
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (code == CBN_SELCHANGE) {
            self->TakeValues(page);
            self->UpdateEnabling(page);
            return TRUE;
        }
        if (code != BN_CLICKED)
            break;
        switch (id) {
        case IDC_CRW_ALL_BY_DEFAULT:
        case IDC_CRW_DIGITAL_GAIN_BOX:
            self->UpdateEnabling(page);
            return TRUE;
        case IDC_CRW_RESET:
            self->m_settings = self->m_opened;
            self->m_allByDefault = self->m_allByDefaultOpened;
            self->ShowRecord(page);
            return TRUE;
        case IDC_CRW_CLEAR:
            SetCrwDevelopDefaults(&self->m_settings);
            self->ShowRecord(page);
            return TRUE;
        case IDC_CRW_APPLY:
            // Pressing OK sends PSN_APPLY, which takes the values again; the second run gives the
            // same record.
            self->TakeValues(page);
            ::SendMessage(::GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
            return TRUE;
        default:
            break; // "Gamma table..." has nothing behind it
        }
        break;
    }
    case WM_NOTIFY:
        // Sent only to pages that have been created. A page never opened keeps the settings copied
        // by the constructor, so the caller can read GetSettings either way.
        if (self && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
            self->TakeValues(page);
            ::SetWindowLongPtr(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}
