// slideshow/setup/slideshow_setup_dialog.h
//
// CSlideShowSetupDlg: the modal "Slideshow setup" dialog of a document's show. It edits a
// working copy of the caller's profile through a tab control whose tabs are child dialogs
// (the pages), and copies the copy back on OK or Start. A page exists for the whole life of
// the dialog whether or not its tab is shown, so a page without a tab still takes its values
// back and is still checked; the general page's "Show" and "Play" boxes add and remove the
// tabs (WM_CORVA_TAB_STATUS), in page order. CSlideShowSetupPage is what every page offers
// the dialog.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "slideshow/model/slideshow_profile.h"

#include <memory>
#include <vector>

class CCorvaDoc;

// A page of the setup dialog: a child dialog made on its template, with the tab text it
// shows. Data exchange with checks is the dialog's UpdateDataWithCheck.
class CSlideShowSetupPage : public CContextHelpDialog {
public:
    CSlideShowSetupPage(UINT templateId, UINT tabTextId)
        : m_templateId(templateId)
        , m_tabTextId(tabTextId)
    {
    }
    BOOL CreatePage(CWnd* parent);
    UINT GetTabTextId() const { return m_tabTextId; }

protected:
    void SetTemplateId(UINT templateId) { m_templateId = templateId; }

private:
    UINT m_templateId;
    UINT m_tabTextId;
};

// The page indexes of the dialog, also the wParam of WM_CORVA_TAB_STATUS.
enum SlideShowSetupPageIndex : int {
    kSetupPageGeneral = 0,
    kSetupPageMusic = 1,
    kSetupPageTransitions = 2,
    kSetupPageEffects = 3,
    kSetupPageShapes = 4,
    kSetupPageTitle = 5,
    kSetupPageCaptions = 6,
    kSetupPageCount = 7,
};

class CSlideShowSetupDlg : public CContextHelpDialog {
public:
    // Show mode: the document's settings (the album screen saver's when screenSaver is set).
    // oldMusic: the music list of an old album, moved into the profile's list on confirming.
    CSlideShowSetupDlg(CSlideShowProfile* target, CStringArray* oldMusic, BOOL album,
        CCorvaDoc* document, BOOL screenSaver, CWnd* parent);
    ~CSlideShowSetupDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    BOOL IsStartRequested() const { return m_startRequested; }
    CSlideShowProfile& GetWorkingProfile() { return m_working; }
    // The page of an index; null for a page this build does not have.
    CSlideShowSetupPage* GetPage(int index) const;
    // The tab position that shows the page, -1 when it has none.
    int FindTab(const CSlideShowSetupPage* page) const;

    BOOL m_wholeFrame = TRUE; // the working effectWholeFrame
    BOOL m_canStart = TRUE; // FALSE hides Start, as for the screen saver

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnStart();
    void OnShowPreview();
    void OnTabSelChanging(NMHDR* header, LRESULT* result);
    void OnTabSelChange(NMHDR* header, LRESULT* result);
    LRESULT OnTabStatus(WPARAM page, LPARAM add);
    LRESULT OnSaveProfile(WPARAM, LPARAM);
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    void OnDestroy();
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()

private:
    void CreatePages();
    void ShowCurrentPage();
    void AddTab(int pageIndex, int position);
    int InsertPosition(int pageIndex) const;
    void AddTabsBySwitches();
    // Every page takes its values back with its checks; the failing page's tab is shown.
    BOOL ValidatePages();
    void DrawPreview(const DRAWITEMSTRUCT& draw);

    std::vector<std::unique_ptr<CSlideShowSetupPage>> m_pages; // by page index; null: none
    int m_shownTab = -1;
    CSlideShowProfile m_working;
    CSlideShowProfile* m_target;
    CStringArray* m_oldMusic;
    BOOL m_animating = FALSE;
    BOOL m_startRequested = FALSE;
    BOOL m_screenSaver;
    BOOL m_album;
    CCorvaDoc* m_document; // not owned
    CStatic m_message;
    CTabCtrl m_tabs;
};
