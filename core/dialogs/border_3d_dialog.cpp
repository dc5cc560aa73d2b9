// core/dialogs/border_3d_dialog.cpp
//
// The 3D border dialog: the two edges' styles and colours, and their widths converted
// between pixels and the caller's unit.
#include "core/dialogs/border_3d_dialog.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include <cmath>
#include <cstdlib>

namespace {

// Edits the caller's record in place: the data exchange fills the controls from it and, on saving,
// writes it back. The record holds whole pixels while the width members and edit boxes hold the
// chosen unit, so widths are converted on the way in and out. One table row per unit drives the
// formatting, the spin step and the suffix accepted when typing. The style boxes get their entries
// before the first exchange, and the enabling is worked out from their selection afterwards.
constexpr double kPixelsPerInch = 96.0;
constexpr double kCentimetresPerInch = 2.54;

const char* const kStyles[] = { "None", "Inset", "Raised" };

struct UnitRow {
    int decimals;
    double step; // what one spin click adds
    const char* suffix;
};
// Indexed by BorderUnit.
const UnitRow kUnits[] = { { 0, 1.0, " px" }, { 2, 0.05, " in" }, { 2, 0.1, " cm" } };

const UnitRow& Unit(int unit)
{
    // A number outside the table falls back to the pixel row, so the index stays within the array.
    return kUnits[unit >= 0 && unit <= kBorderUnitCentimetres ? unit : 0];
}

// The controls of one edge that follow its style box.
const int kInnerControls[] = { IDC_B3D_INNER_SPIN, IDC_B3D_INNER_SHADOW, IDC_B3D_INNER_HIGHLIGHT,
    IDC_B3D_INNER_WIDTH, IDC_B3D_INNER_LABEL1, IDC_B3D_INNER_LABEL2 };
const int kOuterControls[] = { IDC_B3D_OUTER_SPIN, IDC_B3D_OUTER_SHADOW, IDC_B3D_OUTER_HIGHLIGHT,
    IDC_B3D_OUTER_WIDTH, IDC_B3D_OUTER_LABEL1, IDC_B3D_OUTER_LABEL2 };

} // namespace

// Keeps the pointer, not a copy, so the record must outlive the dialog.
C3DBorderDlg::C3DBorderDlg(Border3DValues* values, int unit, BOOL suffix, CWnd* parent)
    : m_values(values)
    , m_unit(unit >= kBorderUnitPixels && unit <= kBorderUnitCentimetres ? unit : 0)
    , m_suffix(suffix)
{
    m_pParentWnd = parent;
}

INT_PTR C3DBorderDlg::DoModal()
{
    // Without a record there is nothing to exchange, so no window is opened.
    if (!m_values)
        return -1;
    InitModalIndirect(FindSlideshowPageDialog(IDD_BORDER_3D), m_pParentWnd);
    return CDialog::DoModal();
}

// For example, 48 pixels are 0.5 inches or 1.27 centimetres. Unknown units pass through as pixels.
double C3DBorderDlg::PixelsToUnit(DWORD pixels, int unit)
{
    switch (unit) {
    case kBorderUnitInches:
        return pixels / kPixelsPerInch;
    case kBorderUnitCentimetres:
        return pixels / kPixelsPerInch * kCentimetresPerInch;
    default:
        return pixels;
    }
}

DWORD C3DBorderDlg::UnitToPixels(double value, int unit)
{
    double pixels = value;
    if (unit == kBorderUnitInches)
        pixels = value * kPixelsPerInch;
    else if (unit == kBorderUnitCentimetres)
        pixels = value / kCentimetresPerInch * kPixelsPerInch;
    // Adding 0.5 before the cast rounds to the nearest pixel: 0.05 inches are 4.8 pixels and
    // become 5. Two decimals still bring small widths back: 2 pixels show as 0.02 inches, which is
    // 1.92 pixels and rounds to 2. Negative values are caught first because they do not fit a
    // DWORD.
    return pixels <= 0 ? 0 : static_cast<DWORD>(pixels + 0.5);
}

BOOL C3DBorderDlg::OnInitDialog()
{
    // The boxes are filled before the base call, whose data exchange selects an entry by index.
    // The order of kStyles must match the style numbers 0 to 2 in the record.
    for (int id : { IDC_B3D_INNER_STYLE, IDC_B3D_OUTER_STYLE })
        for (const char* text : kStyles)
            ::SendDlgItemMessage(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    CDialog::OnInitDialog();
    // Needs the selections made by the exchange above.
    ApplyEnabling();
    return TRUE;
}

CString C3DBorderDlg::FormatWidth(double value) const
{
    const UnitRow& unit = Unit(m_unit);
    CString text;
    // The precision comes from the table: a half is written "0.50 in" for inches, while pixels
    // show no decimals.
    text.Format("%.*f%s", unit.decimals, value, m_suffix ? unit.suffix : "");
    return text;
}

void C3DBorderDlg::ExchangeWidth(CDataExchange* pDX, int id, double& value)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        ::SetWindowText(edit, FormatWidth(value));
        return;
    }
    char text[64] = {};
    ::GetWindowText(edit, text, sizeof text);
    // After the call, end points at the first character that is not part of the number; when it
    // still equals text, no number was found.
    char* end = nullptr;
    const double typed = std::strtod(text, &end);
    // The unit's name may follow the number; nothing else may.
    CString rest(end ? end : "");
    rest.Trim();
    // With inches, "2", "2in" and "2 IN" pass, while "2 cm" and an empty field are refused. NaN
    // needs its own test because strtod accepts the word "nan" and comparisons with NaN are false,
    // so a range check could let it through.
    if (end == text
        || (!rest.IsEmpty() && rest.CompareNoCase(CString(Unit(m_unit).suffix).Trim()) != 0)
        || std::isnan(typed)) {
        AfxMessageBox("Please enter a number.", MB_ICONEXCLAMATION);
        // Fail leaves by an exception, so the lines below run only for a proper number.
        pDX->Fail();
    }
    // The limit is in the shown unit: 99 inches are 9504 pixels.
    DDV_MinMaxDouble(pDX, typed, 0, kMaxWidth);
    value = typed;
}

void C3DBorderDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_ColorCtrl(pDX, IDC_B3D_INNER_HIGHLIGHT, m_innerHighlight);
    DDX_ColorCtrl(pDX, IDC_B3D_INNER_SHADOW, m_innerShadow);
    DDX_ColorCtrl(pDX, IDC_B3D_OUTER_HIGHLIGHT, m_outerHighlight);
    DDX_ColorCtrl(pDX, IDC_B3D_OUTER_SHADOW, m_outerShadow);
    if (!pDX->m_bSaveAndValidate) {
        // A style the box does not have is shown as none chosen and kept as "None".
        m_innerStyle = m_values->innerStyle <= 2 ? static_cast<int>(m_values->innerStyle) : -1;
        m_outerStyle = m_values->outerStyle <= 2 ? static_cast<int>(m_values->outerStyle) : -1;
        // Stored widths are capped for display after conversion: 120 pixels open as 99 in pixels
        // but as 1.25 in inches.
        m_innerWidth = std::min(PixelsToUnit(m_values->innerWidth, m_unit), kMaxWidth);
        m_outerWidth = std::min(PixelsToUnit(m_values->outerWidth, m_unit), kMaxWidth);
        m_innerHighlight.SetColor(m_values->innerHighlight);
        m_innerShadow.SetColor(m_values->innerShadow);
        m_outerHighlight.SetColor(m_values->outerHighlight);
        m_outerShadow.SetColor(m_values->outerShadow);
    }
    DDX_CBIndex(pDX, IDC_B3D_INNER_STYLE, m_innerStyle);
    DDX_CBIndex(pDX, IDC_B3D_OUTER_STYLE, m_outerStyle);
    ExchangeWidth(pDX, IDC_B3D_INNER_WIDTH, m_innerWidth);
    ExchangeWidth(pDX, IDC_B3D_OUTER_WIDTH, m_outerWidth);
    if (!pDX->m_bSaveAndValidate)
        return;
    // The record is written only from here on, after both widths were accepted, so a failed check
    // leaves it as it was. No selection (-1) is stored as 0.
    m_values->innerStyle = m_innerStyle > 0 ? static_cast<DWORD>(m_innerStyle) : 0;
    m_values->outerStyle = m_outerStyle > 0 ? static_cast<DWORD>(m_outerStyle) : 0;
    m_values->innerWidth = UnitToPixels(m_innerWidth, m_unit);
    m_values->outerWidth = UnitToPixels(m_outerWidth, m_unit);
    m_values->innerHighlight = m_innerHighlight.GetColor();
    m_values->innerShadow = m_innerShadow.GetColor();
    m_values->outerHighlight = m_outerHighlight.GetColor();
    m_values->outerShadow = m_outerShadow.GetColor();
}

void C3DBorderDlg::ApplyEnabling()
{
    const auto styled = [&](int id) {
        const LRESULT at = ::SendDlgItemMessage(m_hWnd, id, CB_GETCURSEL, 0, 0);
        // Entry 0 is "None"; with that or no selection the edge's other controls are disabled.
        return at != CB_ERR && at != 0;
    };
    const BOOL inner = styled(IDC_B3D_INNER_STYLE);
    const BOOL outer = styled(IDC_B3D_OUTER_STYLE);
    for (int id : kInnerControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), inner);
    for (int id : kOuterControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), outer);
}

BOOL C3DBorderDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE
        && (id == IDC_B3D_INNER_STYLE || id == IDC_B3D_OUTER_STYLE)) {
        ApplyEnabling();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL C3DBorderDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == UDN_DELTAPOS
        && (header->idFrom == IDC_B3D_INNER_SPIN || header->idFrom == IDC_B3D_OUTER_SPIN)) {
        // The spins step the width by the unit's step, not by whole numbers.
        const int edit
            = header->idFrom == IDC_B3D_INNER_SPIN ? IDC_B3D_INNER_WIDTH : IDC_B3D_OUTER_WIDTH;
        char text[64] = {};
        ::GetDlgItemText(m_hWnd, edit, text, sizeof text);
        const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        // strtod stops at the suffix, so "0.50 in" and one step up give 0.55. Text without a
        // number counts as 0. The sign of delta sets the direction, and the next line keeps the
        // result within 0 and kMaxWidth.
        double value = std::strtod(text, nullptr) + delta * Unit(m_unit).step;
        value = std::max(0.0, std::min(value, kMaxWidth));
        ::SetDlgItemText(m_hWnd, edit, FormatWidth(value));
        if (pResult)
            *pResult = 1; // the spin keeps no position of its own
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}
