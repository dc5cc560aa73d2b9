// platform/afx/splitter.h
//
// CSplitterWnd, static: a frame's client window cut into a grid of panes (each a view) by
// split bars. Every column but the last keeps its ideal width, every row but the last its
// ideal height; the last takes the rest. Dragging a split bar with the mouse moves it: the
// column (or row) before it gets the new size when the button comes up.
//
// Dynamic: the splitter starts with one pane and splits into up to its maximum of rows and
// columns, each new pane a view of the first pane's class on the same document; a bar dragged
// so that a pane falls below its minimum removes that pane's row or column.
#pragma once

#include "platform/afx/view.h"

#include <vector>

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // The grid's shape; at most 16 by 16 panes.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols,
        DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
    // Dynamic: one pane of the context's view class; at most nMaxRows by nMaxCols (1 or 2)
    // panes, each at least sizeMin.
    virtual BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
        CCreateContext* pContext, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
        UINT nID = AFX_IDW_PANE_FIRST);
    // Dynamic: a new column (row) after the last, the one before it cxBefore wide.
    virtual BOOL SplitColumn(int cxBefore);
    virtual BOOL SplitRow(int cyBefore);
    // Dynamic: removes a column (row) and its views; the last one stays.
    virtual void DeleteColumn(int colDelete);
    virtual void DeleteRow(int rowDelete);
    BOOL IsDynamic() const { return m_pDynamicViewClass != nullptr; }

    // Makes the pane at (row, col) a view of the class; sizeInit is the pane's ideal size.
    virtual BOOL CreateView(
        int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;

    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    // Places the panes and bars for the window's size.
    virtual void RecalcLayout();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_cxSplitter = 6; // the width of a vertical split bar
    int m_cySplitter = 6;

protected:
    struct CRowColInfo {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    std::vector<CRowColInfo> m_rows;
    std::vector<CRowColInfo> m_cols;
    // A bar being dragged: its index, whether it splits columns, and where it started.
    int m_nTrackBar = -1;
    BOOL m_bTrackColumn = FALSE;

    // The bar under a client point: its index, and TRUE in bColumn for a column bar.
    int HitTestBar(POINT pt, BOOL& bColumn) const;
    void OnPaintBars();
    void EndTracking(POINT pt, BOOL bApply);
    // A view of the dynamic class at (row, col), on the document of the pane (0, 0).
    BOOL CreateDynamicPane(int row, int col);
    // Removes a row or column: its views go, later panes take the freed ids.
    void DeleteSlot(BOOL bColumn, int index);

    CRuntimeClass* m_pDynamicViewClass = nullptr;
    int m_nMaxRows = 1;
    int m_nMaxCols = 1;

private:
    using CWnd::Create;
};
