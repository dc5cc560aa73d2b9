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
#include "slideshow/model/texture_brushes.h"

#include <memory>
#include <vector>

class CCorvaDoc;

// A page of the setup dialog: a child dialog made on its template, with the tab text it
// shows. Data exchange with checks is the dialog's UpdateDataWithCheck.
//
// In item mode the page edits the part of the settings one item overrides, on the item's
// template: box 2100 says the item has its own settings for the part, box 1844 (where the
// page has it) switches the part off for the item. Without its own settings every other
// control of the page is disabled; with the part switched off every control but the two
// boxes; otherwise the page's own enabling rules apply.
class CSlideShowSetupPage : public CContextHelpDialog {
public:
    CSlideShowSetupPage(UINT templateId, UINT tabTextId)
        : m_templateId(templateId)
        , m_tabTextId(tabTextId)
    {
    }
    BOOL CreatePage(CWnd* parent);
    UINT GetTabTextId() const { return m_tabTextId; }
    UINT GetTemplateId() const { return m_templateId; }

    // Item mode on the item's template; useOwn and enabled are the edited part's flags (the
    // box shows enabled inverted), or null where the page keeps its flags itself.
    void SetItemMode(UINT templateId, BOOL* useOwn, BOOL* enabled);
    BOOL IsItemMode() const { return m_itemMode; }

protected:
    void SetTemplateId(UINT templateId) { m_templateId = templateId; }
    // The item's two boxes with the part's flags; nothing in show mode.
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Enables the controls by the item's boxes (item mode only); a page runs it at the end
    // of its opening.
    void ApplyItemEnabling();
    // The page's own enabling rules, run when the item's boxes leave the controls on.
    virtual void ApplyPageRules() { }
    // A radio group the item's template may lack (the show's Random/Cycle orders): exchanged
    // when it is there, the value left as it is otherwise.
    static void DDX_OptionalRadio(CDataExchange* pDX, int nIDC, int& value);

private:
    UINT m_templateId;
    UINT m_tabTextId;
    BOOL m_itemMode = FALSE;
    BOOL* m_useOwn = nullptr; // the edited part's flags, item mode only
    BOOL* m_itemEnabled = nullptr;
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
// The page indexes in item mode, where every page has its tab.
enum SlideShowItemPageIndex : int {
    kItemPageGeneral = 0,
    kItemPageTransitions = 1,
    kItemPageEffects = 2,
    kItemPageShapes = 3,
    kItemPageTitle = 4,
    kItemPageCount = 5,
};

class CSlideShowSetupDlg : public CContextHelpDialog {
public:
    // Show mode: the document's settings (the album screen saver's when screenSaver is set).
    // oldMusic: the music list of an old album, moved into the profile's list on confirming.
    CSlideShowSetupDlg(CSlideShowProfile* target, CStringArray* oldMusic, BOOL album,
        CCorvaDoc* document, BOOL screenSaver, CWnd* parent);
    // Item mode: the settings one item overrides (its own settings record), on five pages
    // that are always there; no music, no captions, no Start.
    CSlideShowSetupDlg(CSlideShowProfile* target, BOOL album, CCorvaDoc* document, CWnd* parent);
    ~CSlideShowSetupDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    BOOL IsStartRequested() const { return m_startRequested; }
    BOOL IsShowMode() const { return m_showMode; }
    CSlideShowProfile& GetWorkingProfile() { return m_working; }
    // The page of an index (of the dialog's mode); null for a page this build does not have.
    CSlideShowSetupPage* GetPage(int index) const;
    // The tab position that shows the page, -1 when it has none.
    int FindTab(const CSlideShowSetupPage* page) const;
    // The page a tab shows; null for no such tab.
    CSlideShowSetupPage* TabPage(int tab) const;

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
    void CreateItemPages();
    // Creates the pages of m_pages inside the tab area, hidden; a page that fails is dropped.
    void PlacePages();
    // The setting that remembers the tab shown last in this mode.
    const char* TabSetting() const;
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
    BOOL m_showMode = TRUE; // FALSE: item mode
    BOOL m_animating = FALSE;
    BOOL m_startRequested = FALSE;
    BOOL m_screenSaver;
    BOOL m_album;
    CCorvaDoc* m_document; // not owned
    CStatic m_message;
    CTabCtrl m_tabs;
    CTextureBrushes m_textures; // the preview's background, filled as the show fills it
};
