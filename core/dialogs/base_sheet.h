// core/dialogs/base_sheet.h
//
// The library's property-sheet base and the dialog and page bases, which carry the context
// help and the check-the-values flag of UpdateDataWithCheck. Every sheet of the library
// derives from CBaseSheet: its options say which of OK, Cancel, Apply and Help it shows, and
// it remembers the page that was active when it closed. F1 in a dialog or page opens its help
// page (core/dialogs/help_dialog.h); Shift+F1 on a control shows the control's pop-up text.
#pragma once

#include "platform/afx/dialog.h"
#include "platform/afx/property_sheet.h"

// CBaseSheet options.
inline constexpr DWORD kSheetNoApply = 1; // no Apply button
inline constexpr DWORD kSheetOkOnly = 2; // no Apply, no Cancel: OK stands in Cancel's place
inline constexpr DWORD kSheetHelp = 4; // the sheet's help button and context help
inline constexpr DWORD kSheetNoOk = 8; // no Apply, no OK

class CBaseSheet : public CPropertySheet {
public:
    CBaseSheet(DWORD options, UINT captionId, CWnd* parent, UINT firstPage);

    BOOL OnInitDialog() override;
    DWORD GetOptions() const { return m_options; }
    // The page active when the sheet's window went away (the first page before that).
    int GetLastPage() const { return m_lastPage; }

protected:
    void OnDestroy();
    // Help asked of the sheet itself (its tabs, its buttons): the active page's.
    LRESULT OnHelpInfo(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_options;
    int m_lastPage;
};

// The library's dialog base. Its topic is the number it sets as its help id (see
// DialogHelpTopic); a dialog without one is answered for by its template's page, else by the
// window round it. Its data exchange may skip its range checks: DoDataExchange tests
// m_checkValues before each DDV_ call.
class CContextHelpDialog : public CDialog {
public:
    using CDialog::CDialog;
    // Sets the flag and exchanges the data in the given direction; FALSE when a check
    // failed (the user has been told and the focus is on the control).
    BOOL UpdateDataWithCheck(BOOL save, BOOL check);

    BOOL m_checkValues = TRUE;

protected:
    LRESULT OnCommandHelp(WPARAM, LPARAM);
    LRESULT OnHelpInfo(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The library's property-page base, with the help of CContextHelpDialog; the sheet's Help
// button asks the page showing.
class CContextHelpPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    BOOL UpdatePageDataWithCheck(BOOL save, BOOL check);

    BOOL m_checkValues = TRUE;

protected:
    LRESULT OnCommandHelp(WPARAM, LPARAM);
    LRESULT OnHelpInfo(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
