// show/dx_properties_dialog.cpp
//
// The parameters dialog of an installed transition (dx_properties_dialog.h). The template is
// made at run time from the plug-in's parameters; each row's controls have the ids
// kFirstId + kIdsPerRow * row + part.
#include "show/dx_properties_dialog.h"

#include "core/dialogs/color_button.h"

#include "platform/afx/dialog.h"
#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Builds a dialog from a plug-in's parameter list and edits the caller's values with it.
// BuildTemplate turns each user parameter into a row of controls, ShowRow fills the rows when the
// dialog opens, and ReadRow stores them back on OK. Row number and part give a control's id, which
// is how these steps and the message handler find the same control. The values change only in
// ReadRow, so Cancel leaves them as they were.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr WORD kFirstId = 1000;
constexpr WORD kIdsPerRow = 4; // label, first control, second control, spare
// One step is 0.001, the same resolution as the three decimals Number prints, so the slider and
// the edit can show the same value.
constexpr int kSliderSteps = 1000;

// Layout in dialog units.
constexpr short kMargin = 7, kRowHeight = 16, kLabelWidth = 90, kDialogWidth = 270;
constexpr short kControlX = kMargin + kLabelWidth + 4;
constexpr short kButtonWidth = 50, kButtonHeight = 14;

WORD RowId(size_t row, int part)
{
    // Row 2, part 1 gives 1000 + 4 * 2 + 1 = 1009. Starting at 1000 keeps the rows clear of IDOK
    // and IDCANCEL.
    return static_cast<WORD>(kFirstId + kIdsPerRow * row + part);
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The number in the edit, clamped to 0..1; fallback when it is no number.
double ReadNumber(HWND dialog, int id, double fallback)
{
    char text[64] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // end == text means that no number was found. strtod also accepts "inf" and "nan", which
    // isfinite turns away.
    if (end == text || !std::isfinite(v))
        return fallback;
    while (*end == ' ')
        ++end;
    // Trailing spaces are allowed but other trailing text is not: "0.5 " gives 0.5, "0.5x" gives
    // the fallback, and "7" is clamped to 1.
    return *end ? fallback : std::clamp(v, 0.0, 1.0);
}

class CDxPropertiesDlg : public CDialog {
public:
    // The plug-in and the values are held by reference and must outlive the dialog. The template
    // is made here, so it is ready before DoModal.
    CDxPropertiesDlg(CWnd* parent, const Frei0rPlugin& plugin, std::vector<Frei0rValue>& values)
        : m_plugin(plugin)
        , m_values(values)
    {
        m_pParentWnd = parent;
        BuildTemplate();
    }

    INT_PTR DoModal() override
    {
        // The template and the texts it points to are members, so they last as long as the modal
        // loop.
        InitModalIndirect(&m_template, m_pParentWnd);
        return CDialog::DoModal();
    }

    BOOL OnInitDialog() override
    {
        // The base class goes first, since MFC runs the data exchange there, and ShowRow then sets
        // the colour controls.
        CDialog::OnInitDialog();
        for (size_t i = 0; i < m_rows.size(); ++i)
            ShowRow(m_rows[i]);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // Rows of other types have a null color and are skipped.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].color)
                DDX_ColorCtrl(pDX, RowId(i, 1), *m_rows[i].color);
    }

    void OnOK() override
    {
        // When the exchange fails, the dialog stays open and no value has been changed.
        if (!UpdateData(TRUE))
            return;
        // The rows are read before the base class ends the dialog, while the controls still exist.
        for (size_t i = 0; i < m_rows.size(); ++i)
            ReadRow(i, m_rows[i]);
        CDialog::OnOK();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Slider to edit: lParam is the trackbar's window, and position 250 writes "0.250". The
        // type test is needed because part 2 is an edit in a position row.
        if (message == WM_HSCROLL && lParam)
            for (size_t i = 0; i < m_rows.size(); ++i)
                if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, RowId(i, 2))
                    && m_plugin.params[m_rows[i].param].type == Frei0rParamType::Double) {
                    const LRESULT pos
                        = ::SendMessage(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0);
                    ::SetDlgItemText(m_hWnd, RowId(i, 1),
                        Number(static_cast<double>(pos) / kSliderSteps).c_str());
                }
        // Edit to slider, once the edit loses the focus: "0.25" moves the slider to 250. Text that
        // is no number puts the slider at the value still stored in m_values.
        if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS)
            for (size_t i = 0; i < m_rows.size(); ++i)
                if (LOWORD(wParam) == RowId(i, 1)
                    && m_plugin.params[m_rows[i].param].type == Frei0rParamType::Double) {
                    const double v
                        = ReadNumber(m_hWnd, RowId(i, 1), m_values[m_rows[i].param].number);
                    ::SendDlgItemMessage(m_hWnd, RowId(i, 2), TBM_SETPOS, TRUE,
                        static_cast<LPARAM>(std::lround(v * kSliderSteps)));
                }
        // Both cases above only add to the normal handling, so the message is passed on
        // regardless.
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    struct Row {
        // Differs from the row number once a parameter is skipped: if parameter 0 is not a user
        // one, row 0 holds parameter 1.
        size_t param; // index into the plug-in's parameters
        std::unique_ptr<CColorCtrl> color; // colour rows
    };

    void Add(const char* windowClass, const std::string& text, WORD id, DWORD style, short x,
        short y, short cx, short cy)
    {
        // Each string has its own allocation because the item keeps its c_str(). Strings stored
        // directly in the vector would move as it grows, and short texts with them. windowClass is
        // kept as a bare pointer and must outlive the dialog.
        m_texts.push_back(std::make_unique<std::string>(text));
        m_items.push_back(
            DLGITEMTEMPLATE { windowClass, m_texts.back()->c_str(), id, style, 0, x, y, cx, cy });
    }

    void BuildTemplate()
    {
        short y = kMargin;
        const short width = kDialogWidth - 2 * kMargin;
        if (!m_plugin.explanation.empty()) {
            Add("Static", m_plugin.explanation, 0xFFFF, WS_VISIBLE, kMargin, y, width, 16);
            // The text's height of 16 plus a gap of 6.
            y += 22;
        }
        for (size_t p = 0; p < m_plugin.params.size(); ++p) {
            if (!m_plugin.IsUserParam(p))
                continue;
            const Frei0rParam& param = m_plugin.params[p];
            const size_t row = m_rows.size();
            // Added before its controls, so the row number in their ids is settled and
            // m_rows.back() below is this row.
            m_rows.push_back(Row { p, nullptr });
            const short right = kDialogWidth - kMargin;
            switch (param.type) {
            case Frei0rParamType::Bool:
                // The check box carries the name itself, so this row has no part 0.
                Add("Button", param.name, RowId(row, 1), kTab | BS_AUTOCHECKBOX, kMargin, y, width,
                    10);
                break;
            case Frei0rParamType::Double:
                // Two units down centres the label, 8 high, beside a control 12 high.
                Add("Static", param.name + ":", RowId(row, 0), WS_VISIBLE, kMargin, y + 2,
                    kLabelWidth, 8);
                Add("Edit", "", RowId(row, 1), kEdit, kControlX, y, 40, 12);
                // Takes the rest of the line: from 145 to the right margin at 263, 118 units.
                Add(TRACKBAR_CLASS, "", RowId(row, 2), kTab | TBS_HORZ | TBS_NOTICKS,
                    kControlX + 44, y, static_cast<short>(right - kControlX - 44), 12);
                break;
            case Frei0rParamType::Color:
                Add("Static", param.name + ":", RowId(row, 0), WS_VISIBLE, kMargin, y + 2,
                    kLabelWidth, 8);
                Add("Button", "", RowId(row, 1), kTab | BS_OWNERDRAW, kControlX, y, 40, 12);
                // Also marks the row as a colour row for DoDataExchange.
                m_rows.back().color = std::make_unique<CColorCtrl>();
                break;
            case Frei0rParamType::Position:
                Add("Static", param.name + ":", RowId(row, 0), WS_VISIBLE, kMargin, y + 2,
                    kLabelWidth, 8);
                Add("Edit", "", RowId(row, 1), kEdit, kControlX, y, 40, 12);
                Add("Edit", "", RowId(row, 2), kEdit, kControlX + 44, y, 40, 12);
                break;
            case Frei0rParamType::String:
                Add("Static", param.name + ":", RowId(row, 0), WS_VISIBLE, kMargin, y + 2,
                    kLabelWidth, 8);
                Add("Edit", "", RowId(row, 1), kEdit, kControlX, y,
                    static_cast<short>(right - kControlX), 12);
                break;
            }
            y += kRowHeight;
        }
        y += 6;
        // Places both buttons against the right margin: OK at 159, Cancel at 213, ending at 263.
        const short okX = kDialogWidth - kMargin - 2 * kButtonWidth - 4;
        Add("Button", "OK", IDOK, kTab | BS_DEFPUSHBUTTON | WS_GROUP, okX, y, kButtonWidth,
            kButtonHeight);
        Add("Button", "Cancel", IDCANCEL, kTab | BS_PUSHBUTTON, okX + kButtonWidth + 4, y,
            kButtonWidth, kButtonHeight);
        m_caption = m_plugin.name + " Properties";
        // Must follow the last Add, because a growing m_items would move the array that data()
        // points to. The height follows from y: one row without an explanation gives 29 + 14 + 7 =
        // 50.
        m_template = DLGTEMPLATE { kDialogStyle, 0, m_caption.c_str(), 8, "Sans", 0, 0,
            kDialogWidth, static_cast<short>(y + kButtonHeight + kMargin), m_items.data(),
            static_cast<WORD>(m_items.size()) };
    }

    void ShowRow(Row& row)
    {
        const Frei0rValue& v = m_values[row.param];
        // The row number comes from the address, so row must be an element of m_rows and not a
        // copy.
        const size_t index = static_cast<size_t>(&row - m_rows.data());
        const WORD first = RowId(index, 1), second = RowId(index, 2);
        switch (m_plugin.params[row.param].type) {
        case Frei0rParamType::Bool:
            ::CheckDlgButton(m_hWnd, first, v.number >= 0.5 ? BST_CHECKED : BST_UNCHECKED);
            break;
        // The range is set before the position, since a trackbar limits the position to its
        // current range.
        case Frei0rParamType::Double:
            ::SetDlgItemText(m_hWnd, first, Number(v.number).c_str());
            ::SendDlgItemMessage(m_hWnd, second, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSliderSteps));
            // A key moves it by a hundredth, a click beside the thumb by a tenth.
            ::SendDlgItemMessage(m_hWnd, second, TBM_SETLINESIZE, 0, kSliderSteps / 100);
            ::SendDlgItemMessage(m_hWnd, second, TBM_SETPAGESIZE, 0, kSliderSteps / 10);
            ::SendDlgItemMessage(m_hWnd, second, TBM_SETPOS, TRUE,
                static_cast<LPARAM>(std::lround(v.number * kSliderSteps)));
            break;
        case Frei0rParamType::Color:
            row.color->SetColor(Frei0rColorRef(v));
            break;
        case Frei0rParamType::Position:
            ::SetDlgItemText(m_hWnd, first, Number(v.x).c_str());
            ::SetDlgItemText(m_hWnd, second, Number(v.y).c_str());
            break;
        case Frei0rParamType::String:
            ::SetDlgItemText(m_hWnd, first, v.text.c_str());
            break;
        }
    }

    void ReadRow(size_t index, Row& row)
    {
        Frei0rValue& v = m_values[row.param];
        const WORD first = RowId(index, 1), second = RowId(index, 2);
        switch (m_plugin.params[row.param].type) {
        case Frei0rParamType::Bool:
            v.number = ::IsDlgButtonChecked(m_hWnd, first) == BST_CHECKED ? 1.0 : 0.0;
            break;
        case Frei0rParamType::Double:
            // The old value is the fallback, so unreadable text leaves the parameter unchanged.
            v.number = ReadNumber(m_hWnd, first, v.number);
            break;
        case Frei0rParamType::Color:
            SetFrei0rColor(v, row.color->GetColor());
            break;
        case Frei0rParamType::Position:
            v.x = ReadNumber(m_hWnd, first, v.x);
            v.y = ReadNumber(m_hWnd, second, v.y);
            break;
        case Frei0rParamType::String: {
            // Holds up to 1023 characters and the terminating zero.
            char text[1024] = {};
            ::GetDlgItemText(m_hWnd, first, text, sizeof text);
            v.text = text;
            break;
        }
        }
    }

    const Frei0rPlugin& m_plugin;
    std::vector<Frei0rValue>& m_values;
    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<std::string>> m_texts; // the template's texts
    std::vector<DLGITEMTEMPLATE> m_items;
    std::string m_caption;
    DLGTEMPLATE m_template {};
};

} // namespace

INT_PTR RunDxPropertiesDialog(
    HWND owner, const Frei0rPlugin& plugin, std::vector<Frei0rValue>& values)
{
    // Rows use one index for both the parameters and the values, so the two lists must match in
    // length. Otherwise -1 is returned and no dialog appears.
    if (values.size() != plugin.params.size())
        return -1;
    CDxPropertiesDlg dialog(owner ? CWnd::FromHandle(owner) : nullptr, plugin, values);
    return dialog.DoModal();
}
