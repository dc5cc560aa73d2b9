// explorer/search_view.h
//
// CSearchView: the search form of the search window. It keeps the criteria record the
// document searches, edits it on criteria pages shown on a tab control, keeps the search
// profiles (the saved searches), and starts, stops and clears the search. Which kinds of
// criteria are used follows the tab shown unless the user set a use box by hand.
#pragma once

#include "explorer/search_pages.h"
#include "explorer/search_params.h"
#include "platform/afx/views.h"

class CSearchDoc;

// The use boxes in tab order after the where tab: attributes, text, looks like, categories.
inline constexpr int kSearchUseCount = 4;

class CSearchView : public CFormView {
    DECLARE_DYNCREATE(CSearchView)
public:
    CSearchView();
    ~CSearchView() override;

    CSearchDoc* GetSearchDoc() const;
    CSearchParams& GetCriteria() { return m_criteria; }
    // Every page and the view store their controls into the criteria.
    void StoreAll();
    // The pages and the use boxes refilled from the criteria.
    void RefillAll();
    // Shows the tab (its page on top and focused) and applies the automatic use rule.
    void SelectTab(int tab);
    int GetTabCount() const;
    int GetCurrentTab() const;
    CSearchPageBase* GetPageOfTab(int tab) const;
    DWORD GetExplicitUse(int index) const { return m_explicitUse[index]; }
    BOOL IsSearching() const { return m_searching; }

    // Commands of the form.
    void OnStart();
    void OnStop();
    void OnClear();
    void OnSaveAs();
    void OnDeleteProfile();
    void OnProfileChosen();

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PlacePages();
    void ShowAlbumsSearched(BOOL searched);
    void ApplyUseRule();
    void RefreshTabImage(int useIndex);
    void SetSearching(BOOL searching);
    CString ProfileText() const;
    void SelectProfile(LPCTSTR name);
    void LeaveTab();
    void PrepareSimilarSearch(const CStringArray& pair);

    CSearchParams m_criteria;
    CWhereCriteriaPage m_wherePage;
    CAttributesCriteriaPage m_attributesPage;
    CTextCriteriaPage m_textPage;
    CLooksLikeCriteriaPage m_looksLikePage;
    CCategoriesCriteriaPage m_categoriesPage;
    CSearchPageBase* m_pCurrentPage = nullptr;
    DWORD m_explicitUse[kSearchUseCount] = {};
    HIMAGELIST m_tabImages = nullptr;
    BOOL m_categoriesTab = FALSE;
    BOOL m_searching = FALSE;
    DWORD m_viewValue = 0;
    BOOL m_filling = FALSE;
};

// The range of pane layouts for a number of panes: 1, 2, 3 or 4 panes give 0 and 0, 1, 5 or
// 13; any other count leaves the low 16 bits of each output.
void GetLayoutIndexRange(DWORD panes, DWORD* first, DWORD* last);
