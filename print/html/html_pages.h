// print/html/html_pages.h
//
// The settings pages of the HTML gallery and the modal dialogs they open. Every page and
// dialog is a CHtmlPageDlg: it holds the generator and the run's parameter bag, relays its
// commands and its value check to the generator's ExchangePage (keyed by its dialog id), and
// tells the wizard which buttons it wants (Back and Finish on Properties for a slideshow, whose
// thumbnail pages do not apply; Back and Next otherwise). The Properties page is an empty container
// that holds the page of the gallery's kind.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/ole/com_ptr.h"

class CHtmlGenerator;
class CParamBag;

class CHtmlPageDlg : public CContextHelpDialog {
public:
    CHtmlPageDlg(UINT dialogId, int helpId);
    ~CHtmlPageDlg() override;

    // Replaces the generator and the bag, referencing the new ones.
    void SetObjects(CHtmlGenerator* generator, CParamBag* bag);
    CHtmlGenerator* GetGenerator() const { return m_generator.Get(); }
    CParamBag* GetParamBag() const { return m_bag.Get(); }
    UINT GetDialogId() const { return m_dialogId; }

    // The page's window as a child of parent; FALSE when it cannot be made.
    BOOL CreatePage(HWND parent);
    BOOL IsLive() const;
    // Phase 0 into the controls.
    HRESULT FillControls(LPARAM selector = 0);
    // The data exchange (checked with check), then phase 1; E_FAIL when a check failed
    // (the user has been told and the focus is on the control).
    HRESULT TakeValues(BOOL check, LPARAM selector = 0);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A command of the page's own (the kind buttons, the Advanced buttons); TRUE if taken.
    virtual BOOL OnPageCommand(WORD id, WORD code) { return FALSE; }
    // Opens one of the modal dialogs with this page's generator and bag.
    INT_PTR RunModal(UINT dialogId, int helpId, LPARAM selector);

    UINT m_dialogId;
    ComPtr<CHtmlGenerator> m_generator;
    ComPtr<CParamBag> m_bag;
};

// Makes the page object for a dialog id (518, 522, 523, 542, 526, 527 or 532); null for
// any other id.
CHtmlPageDlg* NewHtmlPage(UINT dialogId);

// The buttons a gallery page asks the wizard for: Back and Finish on Properties for a
// slideshow, Back and Next otherwise.
DWORD HtmlPageWizardButtons(CHtmlGenerator* generator, UINT dialogId);
