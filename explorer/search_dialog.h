// explorer/search_dialog.h
//
// CSearchDlg: the modal "Search" dialog with which an album, a folder mosaic, the explorer or
// the data window edits the criteria it searches its own items with. The criteria pages sit on
// a tab control; use boxes say which kinds of criteria count (following the tab shown unless
// the user set them); profiles are the saved searches, and a persistent set the caller names
// stands beside them as a profile of its own. The caller copies m_criteria back out.
#pragma once

#include "explorer/search_pages.h"
#include "explorer/search_params.h"
#include "platform/afx/dialog.h"

#include <memory>
#include <vector>

// DoModal's answers besides IDCANCEL: "Save" is IDOK, "OK" this.
inline constexpr INT_PTR kSearchDialogOk = 36901;

class CSearchDlg : public CDialog {
public:
    // A persistent set name counts only when useFlagsExplicit is 0.
    CSearchDlg(BOOL useFlagsExplicit, const CSearchParams& criteria,
        const CStringArray* documentCustomNames, BOOL albumContext, LPCTSTR persistentSet,
        const CStringArray* documentCategoryNames, CWnd* parent);
    ~CSearchDlg() override;

    INT_PTR DoModal() override;
    static BOOL IsPersistentSetName(LPCTSTR text);
    // The profile the dialog selects next time it opens (kept for the program's run).
    static CString& RememberedProfile();

    int GetTabCount() const;
    int GetCurrentTab() const;
    void SelectTab(int tab);
    DWORD GetExplicitUse(int tab) const { return m_explicitUse[static_cast<size_t>(tab)]; }

    CSearchParams m_criteria;
    CSearchParams m_persistentBackup;
    int m_toFound = 0; // "To Fo&und", set by the caller and read back

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void StoreAndEnd(INT_PTR result);
    void OnProfileChosen();
    void RefillPages();
    void ApplyUseRule();
    void RefreshTabImage(int tab);
    int UseBoxOfTab(int tab) const;
    DWORD* UseFlagOfTab(int tab);
    LPCTSTR TabSetting() const;
    CString ProfileText() const;
    void ShowFirstUsedTabIfClear();

    BOOL m_useFlagsExplicit;
    BOOL m_albumContext;
    BOOL m_persistentGiven = FALSE;
    BOOL m_firstNewSearch = TRUE;
    CString m_profileName;
    const CStringArray* m_pCustomNames;
    const CStringArray* m_pCategoryNames;
    std::vector<std::unique_ptr<CSearchPageBase>> m_pages; // in tab order
    std::vector<DWORD> m_explicitUse; // one per tab
    CSearchPageBase* m_pCurrentPage = nullptr;
    HIMAGELIST m_tabImages = nullptr;
};
