// platform/afx/splitter.h
//
// CSplitterWnd, static: a frame's client window cut into a grid of panes (each a view) by
// split bars. Every column but the last keeps its ideal width, every row but the last its
// ideal height; the last takes the rest. Dragging a split bar with the mouse moves it: the
// column (or row) before it gets the new size when the button comes up.
#pragma once

#include "platform/afx/view.h"

#include <vector>

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // The grid's shape; at most 16 by 16 panes.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols,
        DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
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

private:
    using CWnd::Create;
};
