// mosaic/report_list.h
//
// CMosaicList: the report list of a mosaic document, one row per item with one column per
// information field of the document's report-list field list, in details or list mode. The
// control paints the rows; the texts are asked for only when a row shows (text callbacks).
// A column click sorts by its field; the column widths are kept in the settings.
#pragma once

#include "mosaic/mosaic_base_view.h"

class CMosaicList : public CMosaicBaseView {
    DECLARE_DYNCREATE(CMosaicList)
public:
    CMosaicList();

    // The field id a column shows, -1 for no such column.
    int GetColumnFieldId(int column) const;
    int GetColumnCount() const { return static_cast<int>(m_columnFields.GetSize()); }
    // The text a cell shows.
    CString GetCellText(int row, int column);
    // The sort key of a field (name 2, size 3, date 4, type 5, others the id + 6).
    static DWORD SortKeyOfField(int fieldId);
    void RebuildColumns();
    int GetTipMode() const override { return 2; }

    // ---- overrides ---------------------------------------------------------------------------
    void ApplyColors() override;
    void ItemChanged(CImageItem* item) override;
    void ReloadColumns() override { RebuildColumns(); }
    void BeginFill(int count) override;
    void EndFill() override { m_nInsertIndex = -1; }
    DWORD GetViewStyle() override { return 3; }
    void ScrollIntoView(int index) override { EnsureVisible(index); }
    int InsertItemAt(int index, CImageItem* item) override;
    void InvalidateItem(int index) override;
    WorkChoice ChooseItemWork(CImageItem* item, int index) override;
    void SaveScrollPosition() override;
    void RestoreScrollPosition() override;
    void OnInitialUpdate() override;
    // The arrow of the pane's sort direction in the header of the column it sorts by.
    void UpdateSortMark() override;
    void ClearCutMarks() override;
    void MarkSelectedAsCut() override;
    void CreateStateImages() override;
    // The columns' display order after a header drag becomes the document's report-list field
    // list.
    void StoreColumnOrder();

protected:
    void InsertColumns();
    void DeleteAllColumns();
    void SaveColumnWidths();
    void OnGetDispInfo(NMHDR* pNotify, LRESULT* pResult);
    void OnColumnClick(NMHDR* pNotify, LRESULT* pResult);
    void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult);
    void OnDestroy();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT OnColumnOrderChanged(WPARAM wParam, LPARAM lParam);

    HIMAGELIST m_ilStateIcons = nullptr; // 15 pictures: state bits 1 to 15, drawn at creation
    CDWordArray m_columnFields; // field id of each column; column 0 is the name
    int m_nSavedScrollX = 0;
    BOOL m_bHighlightOddRows = TRUE;
    CString m_dispText; // the text handed to the control for the last callback

    DECLARE_MESSAGE_MAP()
};
