// explorer/categories_panel.h
//
// CCategoriesPanel: the "Categories" page of the data entry view for albums. Its checks assign
// the album's categories to the edited items, as the entry form's categories field does (the
// view keeps the two in step); its buttons add, rename, delete and reorder the categories of
// the album itself, which every window of the album then reloads (broadcast 23).
#pragma once

#include "explorer/data_entry_view.h"

class CCategoriesPanel : public CDataEntryPage {
public:
    CCategoriesPanel();

    BOOL CreatePanel(CWnd* parent, CMosaicDoc* doc);
    int GetMode() const override { return 3; }
    void ShowValues() override;
    void Rebuild(BOOL saveFirst) override;
    void RefillCategories() override { Rebuild(FALSE); }

    // The album's list of categories, edited through the buttons. A name already present (in
    // any letter case) is selected and nothing else changes. FALSE when nothing changed.
    BOOL AddCategory(LPCTSTR name);
    BOOL RenameSelected(LPCTSTR name);
    BOOL DeleteSelected();
    BOOL MoveSelected(int step);
    int GetSelectedRow() const;
    void SelectRow(int row);
    BOOL IsLocked() const;
    void UpdateButtons();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void FillRows();
    void Layout();
    // The rows as the album's new category list: stored, the views told (kHintCategoriesChanged
    // with param), every window of the album told (broadcast 23).
    void CommitCategories(DWORD param);
    // The name prompt; empty when cancelled.
    CString AskName(LPCTSTR initial);

    // The rows as (name, id) in row order while the panel edits them.
    std::vector<std::pair<CString, DWORD>> m_rows;
};
