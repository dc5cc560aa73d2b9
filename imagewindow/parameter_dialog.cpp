// imagewindow/parameter_dialog.cpp
//
// The parameter dialogs: the template laid out from a layout's rows (the layouts are in
// parameter_layouts.cpp), the values moved between controls and property sets, and the
// handlers of the shared control patterns.
#include "imagewindow/parameter_dialog.h"
#include "imagewindow/image_function_dialog.h"

#include "imagewindow/internal/parameter_layouts.h"

#include "core/color_functions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/spin_control.h"
#include "core/registered_messages.h"
#include "imageedit/color_functions.h"
#include "imageedit/combine_functions.h"
#include "imageedit/drawing_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/parameter_dialog_hooks.h"
#include "imageedit/stamp_frame_functions.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/image_saving.h"
#include "imagewindow/drawing_dialogs.h"
#include "imagewindow/frame_dialog.h"
#include "imagewindow/user_filter_dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// The layout of a function without one of its own: the "no settings" text only.
constexpr ParamLayout kNoSettings = { 0, 0, 0, nullptr, 0 };

// The id of the text shown when a layout yields no controls. The row labels take 0xFFFF instead,
// as nothing looks them up.
constexpr WORD kNoSettingsText = 2108;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A value in stored units as the real edit box shows it.
CString FormatReal(const ParamRow& row, int value)
{
    // row.scale is the number of stored units in one shown unit. With scale 10, one decimal and
    // the suffix "%", the stored 25 is shown as "2.5%".
    char text[64];
    snprintf(text, sizeof text, "%.*f%s", row.decimals, static_cast<double>(value) / row.scale,
        row.suffix);
    return text;
}

// Text of a real edit box in stored units: rounded half away from zero; not a number reads 0.
int ParseReal(const ParamRow& row, const char* text)
{
    // atof stops at the first character that cannot belong to a number, so the suffix FormatReal
    // adds does no harm. At scale 10, "2.5%" reads as 2.5 and is stored as 25.
    const double shown = std::atof(text);
    return static_cast<int>(std::lround(shown * row.scale));
}

// The typed getters are tried in turn and the first that succeeds gives the value, so a row need
// not know how its property is stored. A property that none of them delivers reads 0.
int ReadValue(IPropertySet* set, const ParamRow& row)
{
    BOOL b = FALSE;
    if (set->TryGetBoolById(row.property, &b))
        return b ? 1 : 0;
    DWORD v = 0;
    if (set->TryGetUInt32ById(row.property, &v))
        return static_cast<int>(v);
    WORD w = 0;
    // Going through short keeps the sign of a 16-bit value: 0xFFFF comes back as -1, not 65535.
    // Bytes below are taken as unsigned.
    if (set->TryGetUInt16ById(row.property, &w))
        return static_cast<short>(w);
    BYTE c = 0;
    if (set->TryGetUInt8ById(row.property, &c))
        return c;
    return 0;
}

// A value goes back in the kind the function stored it in (a boolean, a 16-bit value...).
void WriteValue(IPropertySet* set, const ParamRow& row, int value)
{
    PropertyValue* stored = nullptr;
    // A property that is not stored yet has no kind to follow. It becomes a boolean for a check
    // box and a 32-bit value for the other rows.
    const WORD kind = set->GetValueById(row.property, &stored) && stored
        ? stored->kind
        : static_cast<WORD>(row.kind == kParamCheck ? PVK_BOOL : PVK_UINT32);
    switch (kind) {
    case PVK_BOOL:
        set->SetBoolById(row.property, value ? TRUE : FALSE);
        break;
    case PVK_UINT16:
        // The cast keeps the low 16 bits, so -1 is stored as 0xFFFF and ReadValue turns it back
        // into -1.
        set->SetUInt16ById(row.property, static_cast<WORD>(value));
        break;
    case PVK_UINT8:
        set->SetUInt8ById(row.property, static_cast<BYTE>(value));
        break;
    // Values of the remaining kinds, and those stored for the first time by a row that is no check
    // box, are written as 32 bits. A negative number keeps its bit pattern and reads back
    // unchanged.
    default:
        set->SetUInt32ById(row.property, static_cast<DWORD>(value));
        break;
    }
}

} // namespace

HWND CreateImageFunctionParamDialog(
    IImageFunction* function, HWND parent, const POINT* pos, const KitBitmap* source)
{
    if (!parent || !function)
        return nullptr;
    // The user filter has a dialog of its own; every other function is laid out from its rows.
    CImageFunctionParamDlg* dialog = function->GetId() == kUserFilterFunction
        ? CreateUserFilterDialog(function, source)
        : CreateDrawingParamDialog(function, source);
    // Both creators may return null, and then the general dialog laid out from the rows takes
    // over.
    if (!dialog)
        dialog = new CImageFunctionParamDlg(function, source);
    if (!dialog->CreateIn(parent)) {
        delete dialog;
        return nullptr;
    }
    // Without a position the dialog stays where its template puts it. With one, only the place
    // changes, and the size and the z-order are kept.
    if (pos)
        ::SetWindowPos(dialog->m_hWnd, nullptr, pos->x, pos->y, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    // The caller gets only the window. The object belongs to it from here on and goes with it in
    // PostNcDestroy, and FromWindow finds it again from the handle.
    return dialog->m_hWnd;
}

// The template comes from the caller if one is passed, else from the layout's templateId, else it
// is built from the rows. The function is asked for its id here, so it must not be null.
CImageFunctionParamDlg::CImageFunctionParamDlg(
    IImageFunction* function, const KitBitmap* source, const DLGTEMPLATE* fixedTemplate)
    : m_function(function)
    , m_source(source)
    , m_fixedTemplate(fixedTemplate)
{
    const ParamLayout* layout = FindParamLayout(function->GetId());
    m_layout = layout ? layout : &kNoSettings;
    // A dialog whose controls stand in a template of their own is not laid out from its rows.
    if (!m_fixedTemplate && layout)
        m_fixedTemplate = FindImageFunctionDialog(layout->templateId);
    if (!m_fixedTemplate)
        BuildTemplate();
}

CImageFunctionParamDlg* CImageFunctionParamDlg::FromWindow(HWND hWnd)
{
    // FromHandlePermanent knows only windows that already have a lasting CWnd object, and the cast
    // drops those of other classes. A foreign handle therefore gives null instead of a wrong
    // object.
    return dynamic_cast<CImageFunctionParamDlg*>(CWnd::FromHandlePermanent(hWnd));
}

// Each row appends its controls at the height y and moves y on by its own height: 30 units for a
// slider, 14 for a check box, 18 for a colour or a list, 16 for a number. The y left at the end is
// the height of the dialog.
void CImageFunctionParamDlg::BuildTemplate()
{
    // Rows from the top, in dialog units of a dialog 300 wide.
    short y = 4;
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        switch (row.kind) {
        case kParamReal:
        case kParamInteger:
            m_items.push_back({ "Static", row.label, 0xFFFF, kChild, 0, 4, y, 110, 8 });
            if (row.note)
                m_items.push_back({ "Static", row.note, 0xFFFF, kChild, 0, 120, y, 176, 8 });
            // The label has a line to itself and the slider goes below it. For the first row the
            // label stands at 4, the slider at 14 and the box at 15, and the next row starts at
            // 34.
            y += 10;
            m_items.push_back({ TRACKBAR_CLASS, "", row.controlId,
                kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 4, y, 220, 15 });
            m_items.push_back({ "Edit", "", row.editId,
                kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 230, static_cast<short>(y + 1),
                row.kind == kParamReal ? short(60) : short(46), 12 });
            // UDS_AUTOBUDDY takes the control created just before as the buddy, so the up-down
            // must come right after its edit box. A real row has none in the template, as
            // OnInitDialog gives it a spin that can show decimals.
            if (row.kind == kParamInteger)
                m_items.push_back({ UPDOWN_CLASS, "", row.spinId,
                    kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS
                        | UDS_NOTHOUSANDS,
                    0, 276, static_cast<short>(y + 1), 10, 12 });
            y += 20;
            break;
        case kParamCheck:
            m_items.push_back({ "Button", row.label, row.controlId,
                kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, y, 200, 10 });
            y += 14;
            break;
        case kParamColor:
            m_items.push_back(
                { "Static", row.label, 0xFFFF, kChild, 0, 4, static_cast<short>(y + 3), 60, 8 });
            m_items.push_back({ "Button", "Color...", row.controlId,
                kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 70, y, 60, 14 });
            // In a colour row spinId is no up-down but the id of the pipette button, and zero
            // means the row has none.
            if (row.spinId)
                m_items.push_back(
                    { "Button", "", row.spinId, kChild | WS_TABSTOP | BS_ICON, 0, 134, y, 18, 14 });
            y += 18;
            break;
        case kParamNumber:
            m_items.push_back(
                { "Static", row.label, 0xFFFF, kChild, 0, 4, static_cast<short>(y + 2), 60, 8 });
            m_items.push_back({ "Edit", "", row.editId,
                kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0, 70, y, 50, 12 });
            // Here too the up-down has to follow its edit box directly, or UDS_AUTOBUDDY would tie
            // it to another control. It stands at 120, where the box ends (70 + 50).
            m_items.push_back({ UPDOWN_CLASS, "", row.spinId,
                kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS
                    | UDS_NOTHOUSANDS,
                0, 120, y, 10, 12 });
            y += 16;
            break;
        case kParamRadio: {
            // Twelve units for each choice and twelve for the frame. Three choices give 48: the
            // buttons stand at y + 11, y + 23 and y + 35, the last ends at y + 45, and the next
            // row begins at y + 52.
            const short height = static_cast<short>(12 * row.choiceCount + 12);
            m_items.push_back(
                { "Button", row.label, 0xFFFF, kChild | BS_GROUPBOX, 0, 4, y, 292, height });
            // WS_GROUP on the first button starts a new group, so checking one button does not
            // clear those of a radio row above. Only that first button is given a tab stop, and
            // the arrow keys move within the group.
            for (int c = 0; c < row.choiceCount; ++c)
                m_items.push_back({ "Button", row.choices[c].text, row.choices[c].id,
                    kChild | BS_AUTORADIOBUTTON | (c == 0 ? WS_GROUP | WS_TABSTOP : 0u), 0, 10,
                    static_cast<short>(y + 11 + 12 * c), 280, 10 });
            y = static_cast<short>(y + height + 4);
            break;
        }
        case kParamChoice:
            m_items.push_back({ "Static", row.label, 0xFFFF, kChild, 0, 4,
                static_cast<short>(y + 2), row.spinId ? short(60) : short(100), 8 });
            // In a choice row spinId names a colour swatch between the label and the list, and the
            // label is cut to 60 units to make room. The swatch starts disabled because it only
            // shows something; WM_DRAWITEM paints it.
            if (row.spinId)
                m_items.push_back({ "Button", "Gray...", row.spinId,
                    kChild | WS_DISABLED | BS_OWNERDRAW, WS_EX_STATICEDGE, 70, y, 34, 12 });
            // The height of 100 counts the dropped list as well, not just the closed box.
            m_items.push_back({ "ComboBox", "", row.controlId,
                kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 110, y, 150, 100 });
            y += 18;
            break;
        }
    }
    if (m_items.empty()) {
        m_items.push_back({ "Static", "This function does not require settings", kNoSettingsText,
            kChild, 0, 4, 6, 292, 8 });
        y = 20;
    }
    // The template keeps a pointer into m_items, so nothing may be added to m_items after this.
    // DS_CONTROL lets the tab key pass between these controls and those of the parent dialog.
    m_template = DLGTEMPLATE { WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT, 0, "", 8,
        "MS Sans Serif", 0, 0, 300, y, m_items.data(), static_cast<WORD>(m_items.size()) };
}

BOOL CImageFunctionParamDlg::CreateIn(HWND parent)
{
    return CreateIndirect(
        m_fixedTemplate ? m_fixedTemplate : &m_template, CWnd::FromHandle(parent));
}

BOOL CImageFunctionParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The values need their full size before the function fills the dialog below, since ShowRow
    // and ReadRow index them by row.
    m_values.assign(m_layout->count, 0);
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        HWND control = ::GetDlgItem(m_hWnd, row.controlId);
        switch (row.kind) {
        case kParamReal: {
            ::SendMessage(control, TBM_SETRANGEMIN, FALSE, row.min);
            ::SendMessage(control, TBM_SETRANGEMAX, FALSE, row.max);
            // A page step and the distance between ticks are a twentieth of the range: -100 to 100
            // gives 10.
            const int page = (row.max - row.min) / 20;
            ::SendMessage(control, TBM_SETPAGESIZE, 0, page);
            ::SendMessage(control, TBM_SETTICFREQ, page, 0);
            // The trackbar counts in stored units and the spin in shown ones. A minimum of -500 at
            // scale 10 is -500 for the trackbar and -50.0 for the spin.
            CreateRealSpin(::GetDlgItem(m_hWnd, row.editId),
                static_cast<double>(row.min) / row.scale, static_cast<double>(row.max) / row.scale,
                1.0, row.decimals, row.suffix, nullptr);
            break;
        }
        case kParamInteger:
            ::SendMessage(control, TBM_SETRANGEMIN, FALSE, row.min);
            ::SendMessage(control, TBM_SETRANGEMAX, FALSE, row.max);
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETRANGE32, row.min, row.max);
            break;
        case kParamNumber:
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETRANGE32, row.min, row.max);
            break;
        case kParamChoice:
            for (int c = 0; c < row.choiceCount; ++c) {
                // Each entry carries its value as item data, stored at the index the list
                // returned. Reading and showing go by that value, so the order of the entries does
                // not matter.
                const LRESULT index = ::SendMessage(
                    control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.choices[c].text));
                if (index < 0)
                    break;
                ::SendMessage(control, CB_SETITEMDATA, index, row.choices[c].value);
            }
            break;
        case kParamColor:
            if (row.spinId)
                SetButtonIcon(m_hWnd, row.spinId, kIconPipette, 16, 16);
            break;
        default:
            break;
        }
    }
    if (m_function)
        m_function->ParametersToDialog(m_hWnd, m_source);
    // Set last, so that the notifications caused by filling the controls do not reach the function
    // as if the user had made them.
    m_initialized = TRUE;
    return TRUE;
}

// The window owns the object: this is the last call it gets, and it deletes itself. It must
// therefore be created with new, and nothing may use a pointer to it once the window is destroyed.
void CImageFunctionParamDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    delete this;
}

void CImageFunctionParamDlg::ShowRow(size_t index, int value)
{
    const ParamRow& row = m_layout->rows[index];
    // Remembered before the control is touched, because the button of a colour row has no value of
    // its own and is painted from m_values.
    m_values[index] = value;
    HWND control = ::GetDlgItem(m_hWnd, row.controlId);
    switch (row.kind) {
    case kParamReal: {
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
        HWND edit = ::GetDlgItem(m_hWnd, row.editId);
        ::SetWindowText(edit, FormatReal(row, value));
        ValidateSpinEdit(edit);
        break;
    }
    // Only the slider and the up-down are set. The up-down writes the number into the edit box
    // itself, through UDS_SETBUDDYINT.
    case kParamInteger:
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
        ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, value);
        break;
    case kParamNumber:
        ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, value);
        break;
    // A value that matches no choice leaves every button unchecked, and ReadRow then answers with
    // the remembered value.
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            ::CheckDlgButton(m_hWnd, row.choices[c].id,
                row.choices[c].value == value ? BST_CHECKED : BST_UNCHECKED);
        break;
    case kParamCheck:
        ::CheckDlgButton(m_hWnd, row.controlId, value ? BST_CHECKED : BST_UNCHECKED);
        break;
    case kParamColor:
        ::InvalidateRect(control, nullptr, TRUE);
        break;
    case kParamChoice: {
        const int count = static_cast<int>(::SendMessage(control, CB_GETCOUNT, 0, 0));
        // The entry is found by its item data. If none has the value, the selection stays as it
        // was.
        for (int c = 0; c < count; ++c) {
            if (static_cast<int>(::SendMessage(control, CB_GETITEMDATA, c, 0)) == value) {
                ::SendMessage(control, CB_SETCURSEL, c, 0);
                break;
            }
        }
        break;
    }
    }
}

// Takes the value from the control as it stands now, in stored units. Where the control has no
// readable answer, the last value in m_values stands in.
int CImageFunctionParamDlg::ReadRow(size_t index) const
{
    const ParamRow& row = m_layout->rows[index];
    HWND control = ::GetDlgItem(m_hWnd, row.controlId);
    switch (row.kind) {
    case kParamReal: {
        char text[32] = "";
        ::GetWindowText(::GetDlgItem(m_hWnd, row.editId), text, sizeof text);
        // The box keeps to the trackbar's range, as its spin does.
        return std::clamp(ParseReal(row, text), row.min, row.max);
    }
    case kParamInteger: {
        BOOL ok = FALSE;
        // An empty box, or text that is no whole number, clears ok. The row then keeps its last
        // value instead of dropping to 0 while the user is typing.
        const int v = static_cast<int>(::GetDlgItemInt(m_hWnd, row.editId, &ok, TRUE));
        return ok ? v : m_values[index];
    }
    case kParamNumber: {
        BOOL ok = FALSE;
        // The text is read as signed only if the range goes below zero. With a minimum of 0, "-5"
        // does not count as a number and the last value stays.
        const UINT v = ::GetDlgItemInt(m_hWnd, row.editId, &ok, row.min < 0);
        return ok ? static_cast<int>(v) : m_values[index];
    }
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            if (::IsDlgButtonChecked(m_hWnd, row.choices[c].id) == BST_CHECKED)
                return row.choices[c].value;
        return m_values[index];
    case kParamCheck:
        return ::IsDlgButtonChecked(m_hWnd, row.controlId) == BST_CHECKED ? 1 : 0;
    case kParamColor:
        // The colour lives only in m_values, where ShowRow and the click handler put it.
        return m_values[index];
    case kParamChoice: {
        const LRESULT selection = ::SendMessage(control, CB_GETCURSEL, 0, 0);
        return selection < 0
            ? m_values[index]
            : static_cast<int>(::SendMessage(control, CB_GETITEMDATA, selection, 0));
    }
    }
    return 0;
}

std::vector<int> CImageFunctionParamDlg::ReadControls() const
{
    std::vector<int> values(m_layout->count);
    for (size_t i = 0; i < m_layout->count; ++i)
        values[i] = ReadRow(i);
    return values;
}

// Loads every row without telling the function, then lets the rule settle the dependent controls.
// The former state of m_initialized is restored, not set to TRUE, because this may run before
// OnInitDialog has finished.
void CImageFunctionParamDlg::ValuesToControls(IPropertySet* set)
{
    if (m_values.size() != m_layout->count)
        m_values.assign(m_layout->count, 0);
    const BOOL initialized = m_initialized;
    m_initialized = FALSE; // the controls' echoes are not the user's
    for (size_t i = 0; i < m_layout->count; ++i)
        ShowRow(i, ReadValue(set, m_layout->rows[i]));
    m_initialized = initialized;
    // Id 0 says that no particular control changed. It can never be a row's control, since RowOf
    // skips ids of zero.
    RunRule(0);
    // The controls may hold something other than what was loaded, after clamping or after the
    // rule. A real value of 600 in a range up to 500 reads back as 500. Remembering what is shown
    // keeps the next Commit from taking the difference for a change by the user.
    for (size_t i = 0; i < m_layout->count; ++i)
        m_values[i] = ReadRow(i);
}

// Reads the controls themselves and not m_values, so it also picks up what has been entered since
// the last Commit.
void CImageFunctionParamDlg::ControlsToValues(IPropertySet* set)
{
    for (size_t i = 0; i < m_layout->count; ++i)
        WriteValue(set, m_layout->rows[i], ReadRow(i));
}

int CImageFunctionParamDlg::GetNumber(WORD edit) const
{
    BOOL ok = FALSE;
    const UINT v = ::GetDlgItemInt(m_hWnd, edit, &ok, FALSE);
    // The box is read as unsigned, so an empty box, other text and a negative number all give 0.
    return ok ? static_cast<int>(v) : 0;
}

// Written as unsigned, to match GetNumber, so the value must not be negative: -1 would appear as
// 4294967295.
void CImageFunctionParamDlg::SetNumber(WORD edit, int value)
{
    ::SetDlgItemInt(m_hWnd, edit, static_cast<UINT>(value), FALSE);
}

int CImageFunctionParamDlg::GetChoice(WORD list) const
{
    HWND combo = ::GetDlgItem(m_hWnd, list);
    const LRESULT selection = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    // -1 tells the caller that nothing is selected, unless an entry has -1 as its own value.
    return selection < 0 ? -1
                         : static_cast<int>(::SendMessage(combo, CB_GETITEMDATA, selection, 0));
}

// Gives the remembered value, not what the control holds now. The handlers run the rule before
// Commit, so a rule that calls this for the control just changed still sees the value from before
// the change.
int CImageFunctionParamDlg::GetRowValue(WORD controlId) const
{
    const int index = RowOf(controlId);
    return index < 0 || static_cast<size_t>(index) >= m_values.size()
        ? 0
        : m_values[static_cast<size_t>(index)];
}

HWND CImageFunctionParamDlg::GetControl(WORD id) const
{
    return ::GetDlgItem(m_hWnd, id);
}

// An empty box counts as 0 for GetNumber, while ReadRow goes on with the row's last value.
void CImageFunctionParamDlg::ClearNumber(WORD edit)
{
    ::SetDlgItemText(m_hWnd, edit, "");
}

void CImageFunctionParamDlg::SetNumberRange(WORD spin, int lo, int hi)
{
    ::SendDlgItemMessage(m_hWnd, spin, UDM_SETRANGE32, lo, hi);
}

BOOL CImageFunctionParamDlg::IsChecked(WORD button) const
{
    return ::IsDlgButtonChecked(m_hWnd, button) == BST_CHECKED;
}

void CImageFunctionParamDlg::EnableControl(WORD id, BOOL enable)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

// The id is that of the control that changed, or 0 after loading. Two flags are needed:
// m_initialized holds back EN_CHANGE and Commit, and m_inRule stops a second run, as EN_KILLFOCUS
// reaches this method even while m_initialized is off.
void CImageFunctionParamDlg::RunRule(WORD id)
{
    if (!m_layout->rule || m_inRule)
        return;
    // The rule's own changes to the boxes are not the user's.
    const BOOL initialized = m_initialized;
    m_inRule = TRUE;
    m_initialized = FALSE;
    m_layout->rule(*this, id);
    m_initialized = initialized;
    m_inRule = FALSE;
}

// Finds the row that any of its controls belongs to: slider, box, up-down, second button or radio
// button. An id of zero marks a control the row does not have and is never matched. The result is
// -1 if no row has the id.
int CImageFunctionParamDlg::RowOf(WORD controlId) const
{
    for (size_t i = 0; i < m_layout->count; ++i) {
        const ParamRow& row = m_layout->rows[i];
        if ((row.controlId && row.controlId == controlId) || (row.editId && row.editId == controlId)
            || (row.spinId && row.spinId == controlId))
            return static_cast<int>(i);
        for (int c = 0; c < row.choiceCount; ++c)
            if (row.kind == kParamRadio && row.choices[c].id == controlId)
                return static_cast<int>(i);
    }
    return -1;
}

namespace {

// A row's label as words in a sentence: without its colon, the first letter small unless the
// word is an abbreviation (RGB).
CString LabelWords(const ParamRow& row)
{
    CString words = row.label ? row.label : "";
    words.TrimRight(": ");
    // "Radius:" becomes "radius", while "RGB:" stays "RGB" because its second letter is a capital
    // too. The casts are needed because isupper and tolower are undefined for negative char
    // values.
    if (words.GetLength() > 1 && std::isupper(static_cast<unsigned char>(words[0]))
        && !std::isupper(static_cast<unsigned char>(words[1])))
        words.SetAt(0, static_cast<char>(std::tolower(static_cast<unsigned char>(words[0]))));
    return words;
}

} // namespace

CString CImageFunctionParamDlg::GetControlHelpText(WORD id) const
{
    const int index = RowOf(id);
    // An empty text means there is no help here, and WM_HELP then looks further.
    if (index < 0)
        return CString();
    const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
    const CString words = LabelWords(row);
    // The note brings its own leading space, so the sentences below read well with it and without
    // it.
    const CString range = row.note ? CString(" ") + row.note : CString();
    CString text;
    switch (row.kind) {
    case kParamReal:
    case kParamInteger:
        if (id == row.controlId)
            text.Format("Drag to set the %s%s; the number beside follows.", words.GetString(),
                range.GetString());
        else if (id == row.editId)
            text.Format("The %s as a number%s; the slider follows what you type.",
                words.GetString(), range.GetString());
        break;
    case kParamNumber:
        if (id == row.editId)
            text.Format("The %s in pixels, from %d to %d.", words.GetString(), row.min, row.max);
        break;
    case kParamCheck:
        text.Format("When checked, the function works with \"%s\"; the preview shows the "
                    "difference.",
            words.GetString());
        break;
    case kParamColor:
        // The main button is described first, and the other id of a colour row is the pipette. A
        // label that is just "Color" gets a sentence of its own, to avoid "The color colour".
        if (id == row.controlId)
            text = words.CompareNoCase("color") == 0
                ? CString("The colour the function uses. Click it to choose another.")
                : "The " + words + " colour. Click it to choose another.";
        else
            text = "Takes the colour from the screen: click this, then the point whose colour "
                   "you want.";
        break;
    case kParamChoice:
        if (id == row.controlId)
            text.Format("Chooses the %s; the preview shows the result.", words.GetString());
        break;
    case kParamRadio:
        for (int c = 0; c < row.choiceCount; ++c)
            if (row.choices[c].id == id)
                text.Format("Chooses \"%s\" for the %s.", row.choices[c].text, words.GetString());
        break;
    }
    return text;
}

void CImageFunctionParamDlg::Commit()
{
    if (!m_initialized || !m_function)
        return;
    std::vector<int> now = ReadControls();
    // The same values can arrive twice, for instance when a box loses the focus after its last
    // change was already taken. Without this test each of those would start another preview.
    if (now == m_values)
        return;
    m_values = std::move(now);
    // A quiet layout only remembers the values here. The function is not told and no preview is
    // asked for.
    if (m_layout->quiet)
        return; // read on OK
    // The function must have the new parameters before the parent hears of them, or the preview
    // could be made from the old ones.
    m_function->ParametersFromDialog(m_hWnd);
    NotifyParametersChanged();
}

// Posted, not sent, so the handler that reports the change finishes before the parent acts on it.
void CImageFunctionParamDlg::NotifyParametersChanged()
{
    ::PostMessage(::GetParent(m_hWnd), WM_CORVA_IMGFUNCDLG, 72, 0);
}

BOOL CImageFunctionParamDlg::BrowseForPicture(WORD box, const CString& current)
{
    char path[MAX_PATH] = "";
    // The buffer starts as all zeros and its last byte is never written, so the path stays
    // terminated even when it is cut.
    strncpy(path, current, sizeof path - 1);
    // Cancelling and choosing the same file again both count as no change. TRUE means the box has
    // a new path.
    if (ShowOpenImageDialog(m_hWnd, path) <= 0 || current == path)
        return FALSE;
    ::SetDlgItemText(m_hWnd, box, path);
    return TRUE;
}

CString CImageFunctionParamDlg::GetComboText(WORD id, BOOL selected) const
{
    HWND combo = ::GetDlgItem(m_hWnd, id);
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    CString text;
    // While CBN_SELCHANGE is handled, the edit part of a combo box still shows the old text. A
    // caller in that place passes selected, to get the text of the new entry from the list.
    if (selected && index >= 0) {
        const LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
        ::SendMessage(combo, CB_GETLBTEXT, index,
            reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
    } else {
        const int length = ::GetWindowTextLength(combo);
        ::GetWindowText(combo, text.GetBuffer(length + 1), length + 1);
    }
    // The text was written straight into the buffer, so the string has to work out its length
    // again before it is used.
    text.ReleaseBuffer();
    return text;
}

void CImageFunctionParamDlg::ComplainOutOfRange(WORD box, int lo, int hi)
{
    if (m_complaining)
        return; // the message box itself took the focus from the box
    // The flag stays up until the focus is back in the box and its text is selected, so focus
    // changes on the way cannot bring up a second message.
    m_complaining = TRUE;
    CString prompt;
    prompt.Format("Please enter an integer between %d and %d.", lo, hi);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, box));
    ::SendDlgItemMessage(m_hWnd, box, EM_SETSEL, 0, -1);
    m_complaining = FALSE;
}

// A message that is fully handled returns from its case. Those that break out go on to CDialog,
// which also keeps controls outside the rows working.
LRESULT CImageFunctionParamDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP: {
        // Shift+F1 on a control of the rows: what it sets. Others go by the dialog's template
        // (the texts of the dialogs of their own), and what has no text goes to the host.
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        const HWND control = info && info->iContextType == HELPINFO_WINDOW
            ? static_cast<HWND>(info->hItemHandle)
            : nullptr;
        if (control && ::GetParent(control) == m_hWnd) {
            const CString text = GetControlHelpText(static_cast<WORD>(::GetDlgCtrlID(control)));
            if (!text.IsEmpty()) {
                RECT place {};
                ::GetWindowRect(control, &place);
                ShowHelpPopup(m_hWnd, text, POINT { place.left + 8, place.bottom + 2 });
                return TRUE;
            }
            if (m_fixedTemplate && ShowControlHelp(m_hWnd, info, m_fixedTemplate))
                return TRUE;
        }
        break;
    }
    case WM_HSCROLL: {
        // A trackbar moved: its box follows, the parameter with it.
        const int index = RowOf(static_cast<WORD>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        // TB_ENDTRACK only marks the end of a movement whose position has already been taken.
        if (index < 0 || LOWORD(wParam) == TB_ENDTRACK)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        // The position is asked for because the message carries one only for some scroll codes,
        // and then in just 16 bits.
        const int pos
            = static_cast<int>(::SendMessage(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        if (row.kind == kParamReal) {
            HWND edit = ::GetDlgItem(m_hWnd, row.editId);
            // Writing the box raises EN_CHANGE, which would run the typing branch in the middle of
            // this one. The flag must be back before Commit, which does nothing while it is off.
            const BOOL initialized = m_initialized;
            m_initialized = FALSE;
            ::SetWindowText(edit, FormatReal(row, pos));
            ValidateSpinEdit(edit);
            m_initialized = initialized;
        } else if (row.kind == kParamInteger) {
            ::SendMessage(::GetDlgItem(m_hWnd, row.spinId), UDM_SETPOS32, 0, pos);
        }
        // In an integer row the up-down may already have changed the box and caused a commit
        // through EN_CHANGE. This call then finds nothing new and returns.
        Commit();
        return 0;
    }
    case WM_VSCROLL: {
        // An up-down stepped: the trackbar follows.
        const int index = RowOf(static_cast<WORD>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        if (index < 0 || LOWORD(wParam) == SB_ENDSCROLL)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        const int pos
            = static_cast<int>(::SendMessage(reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0));
        // Rows without a slider have no controlId, and for them only the commit below remains.
        if (row.controlId)
            ::SendMessage(::GetDlgItem(m_hWnd, row.controlId), TBM_SETPOS, TRUE, pos);
        Commit();
        return 0;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        const int index = RowOf(id);
        if (index < 0)
            break;
        const ParamRow& row = m_layout->rows[static_cast<size_t>(index)];
        if (id == row.editId && (code == EN_KILLFOCUS || (code == EN_CHANGE && m_initialized))) {
            // Typed: the trackbar follows, within its range.
            if (!m_initialized && code == EN_CHANGE)
                break;
            // The rule goes first because it may rewrite this very box, and the value read next
            // has to be the final one.
            RunRule(id);
            // If the box is empty or unreadable for the moment, an integer or number row gives its
            // last value here, so the slider does not jump while the user types.
            const int value = ReadRow(static_cast<size_t>(index));
            if (row.controlId)
                ::SendMessage(::GetDlgItem(m_hWnd, row.controlId), TBM_SETPOS, TRUE,
                    std::clamp(value, row.min, row.max));
            Commit();
            return 0;
        }
        if (row.kind == kParamRadio && code == BN_CLICKED) {
            // With the rule run before the commit, the click and whatever the rule changes reach
            // the function together, as one change and one preview.
            RunRule(id);
            Commit();
            return 0;
        }
        if (row.kind == kParamColor && code == BN_CLICKED) {
            COLORREF color = static_cast<COLORREF>(m_values[static_cast<size_t>(index)]);
            BOOL chosen = FALSE;
            if (id == row.controlId) {
                chosen = PickColor(m_hWnd, &color);
            } else {
                // The pipette: a click anywhere on the screen, starting from black.
                color = RGB(0, 0, 0);
                chosen = PickScreenColor(m_hWnd,
                    ::LoadCursor(::GetModuleHandle(nullptr), MAKEINTRESOURCE(kCursorPipette)),
                    &color);
            }
            if (chosen && color != static_cast<COLORREF>(m_values[static_cast<size_t>(index)])) {
                // The new colour goes straight into m_values, and ReadRow answers from there.
                // Commit would find no difference, so the function is told directly below.
                m_values[static_cast<size_t>(index)] = static_cast<int>(color);
                ::InvalidateRect(::GetDlgItem(m_hWnd, row.controlId), nullptr, TRUE);
                // The gray point's swatch shows the colour's gray unless it balances intensity.
                if (m_layout->rule == GrayPointRule && !IsChecked(kBalanceIntensityCheck))
                    ::InvalidateRect(::GetDlgItem(m_hWnd, kGraySwatch), nullptr, TRUE);
                if (m_initialized && m_function) {
                    m_function->ParametersFromDialog(m_hWnd);
                    // A colour marked unseen is still handed to the function, but no new preview
                    // is asked for.
                    if (!row.unseen)
                        NotifyParametersChanged(); // a new preview
                }
            }
            return 0;
        }
        if ((row.kind == kParamCheck && code == BN_CLICKED)
            || (row.kind == kParamChoice && code == CBN_SELCHANGE)) {
            RunRule(id);
            Commit();
            return 0;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Tested ahead of the rows, because the swatch's id can be the spinId of a choice row, and
        // the check below would then leave it unpainted.
        if (item && item->CtlID == kGraySwatch && m_layout->rule == GrayPointRule) {
            // With nothing selected in the list, the remembered value of its row is used instead.
            const int chosen = GetChoice(kGrayLevelList);
            const int gray = GrayPointTarget(IsChecked(kBalanceIntensityCheck),
                chosen < 0 ? GetRowValue(kGrayLevelList) : chosen,
                static_cast<COLORREF>(GetRowValue(1926)));
            HBRUSH brush = CreateSolidBrush(RGB(gray, gray, gray));
            ::FillRect(item->hDC, &item->rcItem, brush);
            DeleteObject(brush);
            return TRUE;
        }
        const int index = item ? RowOf(static_cast<WORD>(item->CtlID)) : -1;
        if (index < 0 || m_layout->rows[static_cast<size_t>(index)].kind != kParamColor)
            break;
        // The colour itself, framed, on the button.
        HBRUSH frame = GetSysColorBrush(COLOR_BTNTEXT);
        ::FillRect(item->hDC, &item->rcItem, frame);
        RECT inner = item->rcItem;
        // Two pixels on each side stay in the frame colour: a button of 60 by 20 pixels shows a
        // field of 56 by 16.
        InflateRect(&inner, -2, -2);
        HBRUSH brush
            = CreateSolidBrush(static_cast<COLORREF>(m_values[static_cast<size_t>(index)]));
        ::FillRect(item->hDC, &inner, brush);
        // This brush was made for the one painting and has to be freed. The frame brush belongs to
        // the system and must not be.
        DeleteObject(brush);
        return TRUE;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the functions' way to their dialogs --------------------------------------------------------

namespace {

HWND CreateParameterDialogOf(IImageFunction* function, HWND parent)
{
    return CreateImageFunctionParamDialog(function, parent, nullptr, nullptr);
}

INT_PTR ShowSettingsDialogOf(IImageFunction* function, HWND owner, ISelectionRegion* region,
    BOOL showPreview, KitBitmap* source, KitBitmap** result, CBatchItem* item, CParamBag* bag,
    int* lastKitResult, HRESULT* lastResult)
{
    // The interface hands the holder in and out as a raw record; in between it has an owner.
    KitBitmapPtr held = KitBitmapPtr::Adopt(std::exchange(*result, nullptr));
    INT_PTR answer = IDCANCEL;
    {
        // The dialog works on held by address, so its block ends before held is detached. Both
        // result codes are read inside the block, while the dialog still exists.
        CImageFunctionDlg host(owner, function, region, showPreview, source, &held, item, bag);
        answer = host.DoModal();
        *lastKitResult = host.GetLastKitResult();
        *lastResult = host.GetLastResult();
    }
    *result = held.Detach();
    return answer;
}

// Lets a function fill its dialog knowing only the window handle. If the handle is not one of
// these dialogs, the answer is FALSE and no control is touched.
BOOL ValuesToControlsOf(HWND dialog, IPropertySet* values)
{
    CImageFunctionParamDlg* owner = CImageFunctionParamDlg::FromWindow(dialog);
    if (!owner)
        return FALSE;
    owner->ValuesToControls(values);
    return TRUE;
}

// The way back, from the controls to the property set. On FALSE the set is left as it was.
BOOL ControlsToValuesOf(HWND dialog, IPropertySet* values)
{
    CImageFunctionParamDlg* owner = CImageFunctionParamDlg::FromWindow(dialog);
    if (!owner)
        return FALSE;
    owner->ControlsToValues(values);
    return TRUE;
}

} // namespace

void InstallImageFunctionDialogs()
{
    // Static, because the address is handed over and has to stay valid after this function
    // returns. A repeated call passes the same table again.
    static const ImageFunctionDialogHooks hooks = { &CreateParameterDialogOf, &ShowSettingsDialogOf,
        &ValuesToControlsOf, &ControlsToValuesOf };
    SetImageFunctionDialogHooks(&hooks);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole), and in every
// program that links the image view, which names this file's layouts.
const bool functionDialogsInstalled = (InstallImageFunctionDialogs(), true);

} // namespace
