// slideshow/exporter/show_export_dialogs.h
//
// Dialogs of the slideshow export: CShowTitleDlg, the title, author and password of a show as
// a child of the slideshow creator's page (which sets m_validate while it takes the page's
// values, so that the password rules are checked only then), and CShowPlayerMissingDlg, the
// notice the export shows when the player program it copies is not installed.
#pragma once

#include "platform/afx/dialog.h"

class CShowTitleDlg : public CDialog {
public:
    CShowTitleDlg() = default;

    // Makes the dialog as a child of the page.
    BOOL Create(CWnd* parent);

    CString m_title; // titleText
    CString m_author; // authorText
    int m_protected = 0; // "Password protected"
    CString m_password;
    CString m_confirm;
    BOOL m_validate = FALSE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnProtectedClicked();
    DECLARE_MESSAGE_MAP()
};

class CShowPlayerMissingDlg : public CDialog {
public:
    // link: what the notice shows and its button opens (the folder the player belongs in).
    CShowPlayerMissingDlg(CWnd* parent, LPCTSTR link);

    CString m_link;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOpenLink();
    DECLARE_MESSAGE_MAP()
};
