// explorer/record_list.h
//
// CDataList: the data list, the thumbnail view of pane view style 2 that any mosaic-family
// window can show. One row per item: the thumbnail at the left and beside it the item's data
// as lines of text made from a text template with field placeholders ("Name: <Name>"). Rows
// are as high as their text needs, up to 255 pixels. The view is the columnar view's list box
// with rows of variable heights in one column: the rows, their references, the selection and
// the mouse are the columnar view's; what is its own is the text, the measuring and drawing
// of rows, the scrolling by rows of several heights and the selection reports a burst at a
// time (the entry form beside it loads once for a burst).
#pragma once

#include "core/text_template.h"
#include "mosaic/columnar_view.h"
#include "platform/ole/com_ptr.h"

// Gives the mosaic frames the data list as the view of pane view style 2.
void RegisterDataListView();

class CDataList : public CColumnarView {
    DECLARE_DYNCREATE(CDataList)
public:
    CDataList();
    ~CDataList() override;

    // The cell layout values of a pane view style; numberWidth is the width of the
    // row-number column when the pane shows numbers, else 0.
    struct CellLayout {
        int separator;
        BOOL flag;
        int left;
        int textOffset;
        int top;
        int bottom;
    };
    static CellLayout CellLayoutOfStyle(DWORD viewStyle, int numberWidth);
    // A row's height from its text's height and the thumbnail row height.
    static int RowHeightFor(int textHeight, int thumbRowHeight);

    // The template the rows are made from (taken at the initial update).
    const CString& GetTemplateText() const { return m_template; }
    // The text of a row: the template expanded for its item, the row number and row count.
    CString GetRowText(int row);
    // The height a row of item (at row) takes: the text's measure against the thumbnail row.
    int MeasureRow(HDC hdc, CImageItem* item, int row);
    // The item's row measured again and the list repainted.
    void RefreshItem(CImageItem* item);
    void RemeasureAll();
    int GetThumbRowHeight() const { return m_rowHeight; }

    // ---- where the data list's rows differ from the columnar view's --------------------------
    // A chosen record that goes leaves the other views told what is still chosen.
    int DeleteItem(int index) override;
    // Rows are of several heights: the top moves until the row's bottom shows.
    int EnsureVisible(int index) override;

    // ---- the thumbnail view's operations ------------------------------------------------------
    void ComputeMargins() override;
    void SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid) override;
    void GetCellBox(RECT* box, const RECT& item, BOOL pressed) override;
    void DrawGrid(HDC, const RECT&) override { }
    void DrawCaption(HDC, const RECT&, HBRUSH, LPCTSTR, COLORREF) override { }
    void DrawCaptionBand(HDC, const RECT&, HBRUSH, LPCTSTR, COLORREF) override { }
    void ItemChanged(CImageItem* item) override { RefreshItem(item); }
    void BeginFill(int count) override;
    void EndFill() override;
    DWORD GetViewStyle() override { return 2; }
    void ScrollIntoView(int index) override { EnsureVisible(index); }
    void OnInitialUpdate() override;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawRow(const DRAWITEMSTRUCT& dis);
    // The row's text in its area beside the thumbnail cell, centred from top to bottom.
    void DrawCellText(HDC hdc, BOOL selected, const RECT& cell, int row);
    // The selection a person changed: the focus first, then one report for a burst.
    void OnListSelChange();
    // The row number and the row count as the template's special values.
    void SetRowValues(int row);
    CString ExpandFor(CImageItem* item);
    // The left edge of the text: 3 pixels right of the thumbnail cell.
    LONG TextLeft(const RECT& row) const;
    // "Fields...": here the template the rows are made from, written in the text-template
    // dialog; on OK it becomes the program's template for the document's kind.
    void OnTemplateFields();
    DECLARE_MESSAGE_MAP()

    ComPtr<ITextTemplate> m_engine;
    TemplateValueList m_values;
    CString m_template;
    int m_separator = 2;
    int m_numberWidth = 0;
    int m_rowHeight = 0; // the thumbnail row height, the cell's height with the separator
};
