// platform/afx/property_sheet.h
//
// CPropertySheet and CPropertyPage over the common controls' property sheets. A page is a
// CDialog made by the sheet the first time it is shown: a creation callback hooks the page's
// object to its window, so its message maps, data exchange and the PSN_* notifications reach
// it (OnSetActive, OnKillActive: the controls are read and checked, a failed check keeps
// the page; OnApply and OnOK on OK or Apply; OnReset and OnCancel on Cancel). The sheet is a
// CWnd hooked to the sheet's dialog window, so a subclass can adjust the sheet's buttons in
// OnInitDialog and remember the page in OnDestroy.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"
#include "platform/win32/comctl/comctl.h"

#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // The page's template by its id in the application's resources, or the template itself;
    // the tab shows the template's caption.
    explicit CPropertyPage(UINT nIDTemplate);
    explicit CPropertyPage(LPCDLGTEMPLATE lpTemplate);
    ~CPropertyPage() override;

    // Enables the sheet's Apply button (or disables it when no page is changed any more).
    void SetModified(BOOL bChanged = TRUE);
    CPropertySheet* GetSheet() const { return m_pSheet; }

    // The sheet's notifications. OnSetActive: FALSE refuses the page. OnKillActive: reads
    // and checks the controls; FALSE keeps the page. OnApply calls OnOK; FALSE keeps the
    // sheet open on this page. OnReset calls OnCancel. OnQueryCancel: FALSE refuses Cancel.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    // Wizard buttons. Back and Next: 0 goes to the neighbouring page, -1 stays, a page's
    // template id jumps there. Finish: FALSE keeps the wizard open.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    // A page never ends the sheet itself: these only take or drop the page's values.
    void OnOK() override;
    void OnCancel() override;

    PROPSHEETPAGE m_psp {};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertySheet;
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGE* ppsp);
    void Init();

    CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(
        LPCTSTR pszCaption = nullptr, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // Pages are owned by the caller and shown in the order added. A page may also be a
    // plain record with a dialog procedure of its own; GetPage gives null for it.
    void AddPage(CPropertyPage* pPage);
    void AddPage(const PROPSHEETPAGE& record);
    void RemovePage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CPropertyPage* pPage) const;
    // The page showing, or the one that showed last once the sheet has ended.
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    BOOL SetActivePage(int nPage);
    void SetTitle(LPCTSTR lpszText);
    CWnd* GetTabControl() const;
    void PressButton(int nButton);

    // Runs the sheet: IDOK when it ended with OK, IDCANCEL otherwise, -1 when it could not
    // be made.
    virtual INT_PTR DoModal();
    // Called when the sheet's window is made, after the pages are laid out and the start
    // page is showing.
    virtual BOOL OnInitDialog();

    PROPSHEETHEADER m_psh {};

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    friend class CPropertyPage;
    CString m_caption;
    CWnd* m_pParentWnd = nullptr;
    struct Entry {
        CPropertyPage* page; // null for a plain record
        PROPSHEETPAGE record;
    };
    std::vector<Entry> m_pages;
    int m_activeIndex = 0;
};
