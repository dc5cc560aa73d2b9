// core/dialogs/mrw_settings_page.cpp
//
// The "Minolta MRW" page (mrw_settings_page.h). The page keeps its values in members while it
// shows them; the OK step compares them with what it opened with and writes them where they
// came from: the options, or the file's record.
#include "core/dialogs/mrw_settings_page.h"

#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/options_dialog.h"
#include "core/options.h"
#include "resources/corvan/options_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <cstdio>

namespace {

// The mode number doubles as the row in the white balance list, so the strings added in
// OnInitDialog must keep "Custom" at exactly this position.
constexpr int kCustom = static_cast<int>(kMrwWhiteBalanceCustom);
// Indexed by m_colorMode, 0 to 2. DDX_Radio counts the buttons from IDC_MRW_AS_SHOT, so this order
// and the order of the radio group in the dialog have to agree.
constexpr int kModeIds[3] = { IDC_MRW_AS_SHOT, IDC_MRW_FULL_COLOR, IDC_MRW_BLACK_WHITE };

// The settings the page stands for: a file that follows the program's settings starts from
// them, so that ticking "Use custom settings" begins with what the file shows now.
MrwSettings OpenedSettings(const MrwSettings* record)
{
    if (!record)
        return GetMrwOptionSettings();
    // The option settings bring an own-settings flag of their own, so the record's flag is put
    // back over it, and the changed flag starts at 0 whatever the record held.
    MrwSettings opened = record->HasOwnSettings() ? *record : GetMrwOptionSettings();
    opened.ownSettings = record->ownSettings;
    opened.changed = 0;
    return opened;
}

// Reads a stored DWORD as a signed number. A value outside the limits becomes 0, not the nearest
// limit: 0xFFFFFFF6 with limit 10 is -10 and stays, while 150 with limit 100 gives 0.
int ClampSigned(LPCTSTR name, DWORD stored, int limit)
{
    const int value = static_cast<int>(stored);
    if (value >= -limit && value <= limit)
        return value;
    std::fprintf(stderr, "glimmora: the MRW setting %s holds %d, outside %d..%d; showing 0\n", name,
        value, -limit, limit);
    return 0;
}

// Only BST_CHECKED counts; an indeterminate box or a missing control reads as FALSE.
BOOL IsButtonChecked(HWND page, int id)
{
    return ::IsDlgButtonChecked(page, id) == BST_CHECKED ? TRUE : FALSE;
}

} // namespace

CMrwSettingsPage::CMrwSettingsPage(MrwSettings* record)
    : CContextHelpPage(FindOptionsDialog(IDD_OPTIONS_MRW))
    , m_record(record)
    , m_opened(OpenedSettings(record))
{
    m_interpolation = static_cast<int>(m_opened.interpolation);
    m_whiteBalance = static_cast<int>(m_opened.whiteBalanceMode);
    m_red = m_opened.whiteBalance[0];
    m_green = m_opened.whiteBalance[1];
    // The record holds four gains in the order red, green, green, blue, so blue is at index 3. The
    // page has one green field, filled from index 1, and OnOK writes it to both greens.
    m_blue = m_opened.whiteBalance[3];
    m_colorMode = static_cast<int>(m_opened.colorMode);
    m_brightness = static_cast<int>(m_opened.brightness);
    m_contrast = static_cast<int>(m_opened.contrast);
}

BOOL CMrwSettingsPage::OnInitDialog()
{
    HWND interpolation = ::GetDlgItem(m_hWnd, IDC_MRW_INTERPOLATION);
    for (const char* text : { "fine", "quick", "none" })
        ::SendMessage(interpolation, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    HWND wb = ::GetDlgItem(m_hWnd, IDC_MRW_WB);
    for (const char* text :
        { "as Camera", "Day light", "Cloudy", "Tungsten", "Fluorescent", "Custom" })
        ::SendMessage(wb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The stored numbers are the rows of the lists filled above. They are checked before use
    // because m_colorMode indexes kModeIds further down: a stored 7 would read past its three
    // entries, and becomes 0 here.
    m_interpolation = static_cast<int>(
        CheckOptionRange("General\\MrwInterpol", static_cast<DWORD>(m_interpolation), 0, 2, 0));
    m_whiteBalance = static_cast<int>(
        CheckOptionRange("General\\MrwWB", static_cast<DWORD>(m_whiteBalance), 0, kCustom, 0));
    m_colorMode = static_cast<int>(
        CheckOptionRange("General\\MrwColorMode", static_cast<DWORD>(m_colorMode), 0, 2, 0));
    m_brightness = ClampSigned("MrwBrightness", static_cast<DWORD>(m_brightness), 100);
    m_contrast = ClampSigned("MrwContrast", static_cast<DWORD>(m_contrast), 10);
    SetupSlider(IDC_MRW_BRIGHTNESS, -100, 100, 10, m_brightness);
    SetupSlider(IDC_MRW_CONTRAST, -10, 10, 1, m_contrast);
    ::SendMessage(interpolation, CB_SETCURSEL, m_interpolation, 0);
    ::SendMessage(wb, CB_SETCURSEL, m_whiteBalance, 0);
    ::CheckDlgButton(m_hWnd, kModeIds[m_colorMode], BST_CHECKED);
    // Only a page opened for a file brings up the tick box and the Apply button; with the
    // program's settings there is nothing to follow or to apply to.
    if (m_record) {
        for (int id : { IDC_MRW_CUSTOM, IDC_MRW_APPLY })
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
        ::CheckDlgButton(
            m_hWnd, IDC_MRW_CUSTOM, m_record->HasOwnSettings() ? BST_CHECKED : BST_UNCHECKED);
    }
    // Both calls read the controls, not the members, so they have to come after the sliders,
    // selections and buttons are set.
    ShowSliderTexts();
    ApplyEnablingRules();
    return TRUE;
}

// Works from the members, which DoDataExchange must have filled from the controls before. Starting
// from a copy of m_opened keeps what the page does not edit, including the stored gains when a
// preset is chosen.
void CMrwSettingsPage::OnOK()
{
    MrwSettings values = m_opened;
    values.interpolation = static_cast<DWORD>(m_interpolation);
    values.whiteBalanceMode = static_cast<DWORD>(m_whiteBalance);
    values.colorMode = static_cast<DWORD>(m_colorMode);
    // A negative value wraps into the DWORD, -10 becoming 0xFFFFFFF6, and ClampSigned turns it
    // back when the page is next opened.
    values.brightness = static_cast<DWORD>(m_brightness);
    values.contrast = static_cast<DWORD>(m_contrast);
    // The gains are the page's own only with "Custom"; otherwise the fields showed a preset's.
    if (m_whiteBalance == kCustom) {
        values.whiteBalance[0] = m_red;
        values.whiteBalance[1] = m_green;
        values.whiteBalance[2] = m_green;
        values.whiteBalance[3] = m_blue;
    }
    // Compared with what the page opened with, not with the options or the record as they stand
    // now.
    BOOL changed = !values.SameDevelopment(m_opened);
    if (!m_record) {
        g_MrwInterpol = values.interpolation;
        g_MrwWB = values.whiteBalanceMode;
        g_MrwColorMode = values.colorMode;
        g_MrwBrightness = values.brightness;
        g_MrwContrast = values.contrast;
        g_MrwWBRed = values.whiteBalance[0];
        g_MrwWBGreenR = values.whiteBalance[1];
        g_MrwWBGreenB = values.whiteBalance[2];
        g_MrwWBBlue = values.whiteBalance[3];
        m_changed = changed;
        return;
    }
    // For a file the tick box counts as a change by itself: ticking it without touching a value
    // still turns the followed settings into the file's own.
    const BOOL custom = IsCustomChecked();
    changed = changed || custom != m_record->HasOwnSettings();
    // A file whose page changed nothing keeps its own-settings flag as it was.
    values.ownSettings = changed ? (custom ? 1 : 0) : m_record->ownSettings;
    // The flag is set on the copy before the whole copy replaces the record, so the record gets
    // the values and the flag together.
    values.SetChanged(changed);
    *m_record = values;
    m_changed = changed;
}

void CMrwSettingsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBIndex(pDX, IDC_MRW_INTERPOLATION, m_interpolation);
    DDX_CBIndex(pDX, IDC_MRW_WB, m_whiteBalance);
    // DDX_Radio gives -1 when no button of the group is checked. The local variable keeps that out
    // of m_colorMode, which must stay a valid index of kModeIds.
    int mode = m_colorMode;
    DDX_Radio(pDX, IDC_MRW_AS_SHOT, mode);
    if (pDX->m_bSaveAndValidate && mode >= 0)
        m_colorMode = mode;
    DDX_Slider(pDX, IDC_MRW_BRIGHTNESS, m_brightness);
    DDX_Slider(pDX, IDC_MRW_CONTRAST, m_contrast);
    // The gains are the page's own only with "Custom"; otherwise the fields show a preset's or
    // nothing.
    if (!pDX->m_bSaveAndValidate || m_whiteBalance != kCustom)
        return;
    // The two list exchanges above must run first, as the test on m_whiteBalance needs the mode
    // just chosen, not the one from before.
    const struct {
        int id;
        double* value;
    } gains[] = { { IDC_MRW_RED, &m_red }, { IDC_MRW_GREEN, &m_green }, { IDC_MRW_BLUE, &m_blue } };
    // The text is always read, but the range 0.0 to 5.0 is enforced only while m_checkValues is
    // set. Each range check directly follows its own exchange, so that a failure points at the
    // right field.
    for (const auto& gain : gains) {
        DDX_Text(pDX, gain.id, *gain.value);
        if (m_checkValues)
            DDV_MinMaxDouble(pDX, *gain.value, 0.0, 5.0);
    }
}

BOOL CMrwSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_MRW_WB && HIWORD(wParam) == CBN_SELCHANGE) {
        ApplyEnablingRules();
        ShowGains();
        return TRUE;
    }
    // The mode buttons decide whether the white balance is open for input, and the tick box
    // decides it for the whole page, so a message from either recomputes all the rules.
    if (id == IDC_MRW_AS_SHOT || id == IDC_MRW_FULL_COLOR || id == IDC_MRW_BLACK_WHITE
        || (id == IDC_MRW_CUSTOM && m_record)) {
        ApplyEnablingRules();
        return TRUE;
    }
    if (id == IDC_MRW_APPLY && m_record && HIWORD(wParam) == BN_CLICKED) {
        // The sheet's OK step takes every page's values, this one's among them.
        ::SendMessage(::GetParent(m_hWnd), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return TRUE;
    }
    return CContextHelpPage::OnCommand(wParam, lParam);
}

LRESULT CMrwSettingsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both sliders report here and both labels are refreshed without asking which one moved. The
    // members are left alone until the next data exchange.
    if (message == WM_HSCROLL) {
        ShowSliderTexts();
        return 0;
    }
    return CContextHelpPage::WindowProc(message, wParam, lParam);
}

// The range goes in before the position, because the slider limits a position to the range it has
// at that moment. The step serves as both tick distance and page size.
void CMrwSettingsPage::SetupSlider(int id, int minimum, int maximum, int step, int position)
{
    HWND slider = ::GetDlgItem(m_hWnd, id);
    ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELONG(minimum, maximum));
    ::SendMessage(slider, TBM_SETTICFREQ, step, 0);
    ::SendMessage(slider, TBM_SETPAGESIZE, 0, step);
    ::SendMessage(slider, TBM_SETPOS, TRUE, position);
}

// Takes the positions from the sliders, since m_brightness and m_contrast lag behind while the
// user drags.
void CMrwSettingsPage::ShowSliderTexts()
{
    const int brightness
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_MRW_BRIGHTNESS, TBM_GETPOS, 0, 0));
    const int contrast
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_MRW_CONTRAST, TBM_GETPOS, 0, 0));
    CString text;
    text.Format("Brightness: %d", brightness);
    ::SetDlgItemText(m_hWnd, IDC_MRW_BRIGHTNESS_TEXT, text);
    text.Format("Contrast: %d", contrast);
    ::SetDlgItemText(m_hWnd, IDC_MRW_CONTRAST_TEXT, text);
}

BOOL CMrwSettingsPage::IsCustomChecked() const
{
    return IsButtonChecked(m_hWnd, IDC_MRW_CUSTOM);
}

void CMrwSettingsPage::ApplyEnablingRules()
{
    // A file without settings of its own shows the ones it follows, unchangeable.
    const BOOL editable = !m_record || IsCustomChecked();
    EnableDlgItems(m_hWnd, editable, IDC_MRW_INTERPOLATION, IDC_MRW_AS_SHOT, IDC_MRW_FULL_COLOR,
        IDC_MRW_BLACK_WHITE, IDC_MRW_BRIGHTNESS, IDC_MRW_BRIGHTNESS_TEXT, IDC_MRW_CONTRAST,
        IDC_MRW_CONTRAST_TEXT, 0);
    const BOOL blackWhite = IsButtonChecked(m_hWnd, IDC_MRW_BLACK_WHITE);
    // Each rule narrows the one before: the list needs an editable page without black and white,
    // and the gain fields need "Custom" in the list on top of that.
    EnableDlgItems(m_hWnd, editable && !blackWhite, IDC_MRW_WB, 0);
    const int preset
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_MRW_WB, CB_GETCURSEL, 0, 0));
    EnableGains(editable && !blackWhite && preset == kCustom);
    // In black and white the gain fields are disabled but keep the text they had.
    if (!blackWhite)
        ShowGains();
}

void CMrwSettingsPage::EnableGains(BOOL on)
{
    EnableDlgItems(m_hWnd, on, IDC_MRW_WB_GROUP, IDC_MRW_RED, IDC_MRW_GREEN, IDC_MRW_BLUE,
        IDC_MRW_RED_LABEL, IDC_MRW_GREEN_LABEL, IDC_MRW_BLUE_LABEL, 0);
}

// "Custom" shows the page's own gains, a preset its gains, "as Camera" nothing.
void CMrwSettingsPage::ShowGains()
{
    // With no row selected this is CB_ERR, -1, which matches neither branch below and leaves the
    // fields empty, as row 0 does.
    const int preset
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_MRW_WB, CB_GETCURSEL, 0, 0));
    const int ids[] = { IDC_MRW_RED, IDC_MRW_GREEN, IDC_MRW_BLUE };
    const double custom[] = { m_red, m_green, m_blue };
    // The channel counts the page's fields, 0 red, 1 green, 2 blue, and goes to the hook in that
    // form. It is not the index into the record's four gains, where blue is 3.
    for (int channel = 0; channel < 3; ++channel) {
        CString text;
        if (preset == kCustom) {
            text.Format("%f", custom[channel]);
        } else if (preset >= 1 && preset <= 4) {
            // Without the hook a preset shows 1.000000 in all three fields.
            const auto gain = GetOptionsDialogHooks().mrwPresetGain;
            text.Format("%f", gain ? gain(channel, preset) : 1.0);
        }
        ::SetDlgItemText(m_hWnd, ids[channel], text);
    }
}
