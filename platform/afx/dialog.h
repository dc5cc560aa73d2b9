// platform/afx/dialog.h
//
// CDialog and dialog data exchange. A CDialog is attached to its dialog window by the
// creation hook, so WM_INITDIALOG, the controls' WM_COMMAND and WM_NOTIFY all go through its
// message maps; OK reads and checks the controls (UpdateData) before it ends the dialog.
//
// Data exchange: DoDataExchange lists, for each control, one DDX_ call that moves a value
// between the control and a member and any DDV_ calls that check it. A check that fails
// shows the framework's message box, puts the focus back on the control it was about and
// throws CUserException, which UpdateData turns into FALSE, so the dialog stays open.
#pragma once

#include "platform/afx/exceptions.h"
#include "platform/afx/wnd.h"
#include "platform/win32/comctl/comctl.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modal: runs the template named at construction (or set by InitModalIndirect) until
    // EndDialog and returns its result; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // Modeless: the dialog is made and stays until DestroyWindow.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Called by WM_INITDIALOG: fills the controls (UpdateData(FALSE)); TRUE gives the focus
    // to the first tab stop.
    virtual BOOL OnInitDialog();
    // OK: reads and checks the controls and ends with IDOK; a failed check keeps the dialog.
    virtual void OnOK();
    // Cancel: ends with IDCANCEL without reading the controls.
    virtual void OnCancel();

    // The focus to the next/previous tab stop, or to a control.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;

    LRESULT HandleInitDialog(WPARAM, LPARAM);

    // Help (ID_HELP, F1): WM_COMMANDHELP asked of this dialog, then of the windows round it
    // (a child's parent, a top-level window's owner), until one shows its topic; the
    // application's contents when none does.
    void OnHelp();
    // WM_COMMANDHELP: the topic lParam, else HID_BASE_RESOURCE + m_nIDHelp, through the
    // application's WinHelp; FALSE when the dialog has neither.
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    // WM_HELP: the help command.
    LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);

    UINT m_nIDHelp = 0; // the template id for a dialog made from one by id
    UINT m_nIDTemplate = 0;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL CreateFromTemplate(LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd);
    HWND ParentHandle(CWnd* pParentWnd) const;

    DECLARE_MESSAGE_MAP()

private:
    using CWnd::Create; // a dialog is made from its template, not as a plain child
};

// The procedure the framework hands the dialog manager: the CDialog's message maps do the
// work, so it answers nothing itself.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- data exchange -----------------------------------------------------------------------------

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate; // TRUE: controls to members, checked
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr; // the control the last DDX_ call was about
    BOOL m_bEditLastControl = FALSE;

    // The control with the id (remembered for a failing check); throws CNotSupportedException
    // when the dialog has none, as that is a fault of the program, not of the user.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focus on the last control (its text selected for an edit), then CUserException.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value); // DWORD is the same type here
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first button of a group (WS_GROUP starts the next); value: the index of the
// checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// Attaches rControl to the control (once) so the dialog can drive it through its class.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// The framework's message box: owned by the active window (else the main window), titled
// with the application's name.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
