// explorer/customize_entry_dialog.cpp
//
// The Customize dialog of the entry form and the program-wide look it edits.
#include "explorer/customize_entry_dialog.h"

#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <cstdlib>

namespace {

constexpr LPCTSTR kSection = "General";

// A value out of range gives the fallback, not the nearest bound: with limits of 1 and 100, a
// stored 500 for the category lines becomes 10.
int Clamped(DWORD value, int fallback)
{
    const int lines = static_cast<int>(value);
    return lines >= kEntryLinesMin && lines <= kEntryLinesMax ? lines : fallback;
}

} // namespace

EntryFormLook EntryFormLook::Load()
{
    EntryFormLook look;
    look.categoryLines = Clamped(ReadSettingDword(kSection, "DECatLines", 10), 10);
    // The value names must be spelled the same here and in Save, or a saved setting is not found
    // again.
    look.commentsLines = Clamped(ReadSettingDword(kSection, "DECommntsLines", 4), 4);
    // The system's text colour applies only until the first Save, which stores whatever colour is
    // then in use.
    look.labelColor = ReadSettingDword(kSection, "DELabelColor", GetSysColor(COLOR_WINDOWTEXT));
    return look;
}

void EntryFormLook::Save() const
{
    WriteSettingDword(kSection, "DECatLines", static_cast<DWORD>(categoryLines));
    WriteSettingDword(kSection, "DECommntsLines", static_cast<DWORD>(commentsLines));
    WriteSettingDword(kSection, "DELabelColor", labelColor);
}

CCustomizeEntryDialog::CCustomizeEntryDialog(CWnd* parent)
{
    InitModalIndirect(FindSearchDialog(IDD_CUSTOMIZE_ENTRY), parent);
    m_look = EntryFormLook::Load();
}

void CCustomizeEntryDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_ColorCtrl(pDX, IDC_CUSTOMIZE_LABEL_COLOR, m_color);
}

BOOL CCustomizeEntryDialog::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange, which connects m_color with its
    // control.
    CDialog::OnInitDialog();
    m_color.SetColor(m_look.labelColor);
    ::SetDlgItemInt(
        m_hWnd, IDC_CUSTOMIZE_CATEGORY_LINES, static_cast<UINT>(m_look.categoryLines), FALSE);
    ::SetDlgItemInt(
        m_hWnd, IDC_CUSTOMIZE_COMMENT_LINES, static_cast<UINT>(m_look.commentsLines), FALSE);
    // The range binds only the spin arrows; typed numbers are checked by ReadLines.
    for (int spin : { IDC_CUSTOMIZE_CATEGORY_SPIN, IDC_CUSTOMIZE_COMMENT_SPIN })
        ::SendDlgItemMessage(m_hWnd, spin, UDM_SETRANGE32, kEntryLinesMin, kEntryLinesMax);
    return TRUE;
}

BOOL CCustomizeEntryDialog::ReadLines(int id, int& out)
{
    HWND edit = ::GetDlgItem(m_hWnd, id);
    char text[32] = {};
    ::GetWindowText(edit, text, sizeof(text));
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text without a leading number leaves end at text and is refused. A refusal shows the limits,
    // puts the focus back on the field and leaves out unchanged.
    if (end != text && value >= kEntryLinesMin && value <= kEntryLinesMax) {
        out = static_cast<int>(value);
        return TRUE;
    }
    const CString message = FormatResString(59958, "1", "100");
    ::MessageBox(m_hWnd, message, "Glimmora", MB_OK | MB_ICONSTOP);
    ::SetFocus(edit);
    return FALSE;
}

void CCustomizeEntryDialog::OnOK()
{
    // The fields are read into a copy, so a refused second field leaves m_look whole. The first
    // refusal ends the reading, giving one message at a time, and the dialog stays open.
    EntryFormLook look = m_look;
    if (!ReadLines(IDC_CUSTOMIZE_CATEGORY_LINES, look.categoryLines)
        || !ReadLines(IDC_CUSTOMIZE_COMMENT_LINES, look.commentsLines))
        return;
    look.labelColor = m_color.GetColor();
    // The comparison needs the old m_look, so it comes before the assignment. A new colour alone
    // does not set m_linesChanged.
    m_linesChanged
        = look.categoryLines != m_look.categoryLines || look.commentsLines != m_look.commentsLines;
    m_look = look;
    m_look.Save();
    CDialog::OnOK();
}
