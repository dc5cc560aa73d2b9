// platform/afx/common_dialogs.h
//
// The framework's wrappers of the common dialogs: CFileDialog over the open and save
// choosers (filters written with '|', the explorer-style notices turned into virtual
// functions, a custom child template subclassed so its controls reach the message maps),
// CColorDialog and CFontDialog.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

#include <string>

// The base of the common dialogs: the platform runs the dialog, so OK and Cancel are its.
class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd);
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter pairs descriptions and patterns with '|' and ends with "||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr,
        LPCSTR lpszFileName = nullptr, DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        LPCSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
        BOOL bVistaStyle = TRUE);

    // IDOK, IDCANCEL, or 0 when the chooser failed (CommDlgExtendedError says why).
    INT_PTR DoModal() override;

    CString GetPathName() const; // the (first) chosen path
    CString GetFileName() const; // its name
    CString GetFileExt() const; // its extension, without the dot
    CString GetFileTitle() const; // its name without the extension
    CString GetFolderPath() const; // while running: the folder shown
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // The chosen paths, one by one (a single choice is one path).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // The child template (a dialog resource id of the module) placed in the chooser.
    void SetTemplate(UINT nWin3ID, UINT nWin4ID);
    // While running: hides or retitles one of the chooser's own controls.
    void HideControl(int nID);
    void SetControlText(int nID, LPCSTR lpsz);

    OPENFILENAME& GetOFN() { return m_ofn; }
    const OPENFILENAME& GetOFN() const { return m_ofn; }

    OPENFILENAME m_ofn {};
    BOOL m_bOpenFileDialog;

protected:
    // TRUE refuses the chosen name (the chooser stays open).
    virtual BOOL OnFileNameOK();
    virtual void OnInitDone();
    virtual void OnFileNameChange();
    virtual void OnFolderChange();
    virtual void OnTypeChange();

private:
    static UINT_PTR Hook(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND Chooser() const;

    std::string m_filter; // NUL-separated
    std::string m_defExt;
    char m_fileBuffer[16 * MAX_PATH] {};
    char m_fileTitle[MAX_PATH] {};
};

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // The sixteen custom colours shared by every colour dialog of the process.
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLOR m_cc {};
};

class CFontDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(const LOGFONT* lplfInitial = nullptr,
        DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS, HDC hdcPrinter = nullptr,
        CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    void GetCurrentFont(LPLOGFONT lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }

    CHOOSEFONT m_cf {};
    LOGFONT m_lf {};
};
