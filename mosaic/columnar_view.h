// mosaic/columnar_view.h
//
// CColumnarView: the thumbnail view over an owner-drawn list box instead of a list view. The
// list box keeps one row per item (the row's data is the item, with one reference held by the
// view) and the selection; every row is painted by the thumbnail cell painter. The view adds
// what a list box lacks: the right-button selection rules, the context menu and the click on
// a row of a selection.
//
// CMosaicColumnar: the columnar view of a mosaic document. The list box shows the cells in
// columns one cell wide and as many cells high as fit, scrolling sideways a column at a time.
#pragma once

#include "mosaic/thumbnail_view.h"

class CColumnarView : public CThumbnailView {
    DECLARE_DYNAMIC(CColumnarView)
public:
    CColumnarView(LPCTSTR lpszClass, DWORD dwStyle);

    // ---- the list abstraction over the list box ----------------------------------------------
    int GetTopIndex() override;
    void ScrollIntoView(int index) override;
    void FocusItem(CImageItem* item) override;
    int GetItemCount() override;
    int InsertItem(CImageItem* item) override;
    int InsertItemAt(int index, CImageItem* item) override;
    CImageItem* GetItemData(int index) override;
    int SetItemData(int index, CImageItem* item) override;
    int GetFocusedItem() override;
    int GetCaretIndex() override { return GetFocusedItem(); }
    int SelectOnly(int index) override;
    int SetFocusedItem(int index, BOOL flag) override;
    BOOL GetItemRect(int index, RECT* rect) override;
    int GetSelectedCount() override;
    int GetSelectedItems(int max, int* indexes) override;
    int DeleteItem(int index) override;
    BOOL IsItemSelected(int index) override;
    BOOL SetItemSelected(int index, BOOL select) override;
    BOOL DeleteAllItems() override;
    int EnsureVisible(int index) override;
    void RedrawItem(int index, BOOL notifyOthers) override;
    CImageItem* ItemFromPoint(POINT pt, int* index) override;
    int FindItemIndex(const CImageItem* item) override;
    int SetItemHeight(int index, int height);
    virtual void SetColumnWidth(int width);
    // The last row that shows (wholly or in part), from the top row on; count - 1 when every
    // row from the top on shows.
    int GetLastVisibleIndex();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The list box's notices to its owner, taken by the view: painting a row, a row going
    // away, the selection changed by a person, the background brush.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnLButtonDown(WPARAM keys, POINT pt);
    void OnRButtonDown(WPARAM keys, POINT pt);
    LRESULT OnGetCtlColor(WPARAM, LPARAM);
    HBRUSH BackgroundBrush();

    DECLARE_MESSAGE_MAP()
};

class CMosaicColumnar : public CColumnarView {
    DECLARE_DYNCREATE(CMosaicColumnar)
public:
    CMosaicColumnar();

    DWORD GetViewStyle() override { return 1; }
    // A list box has no insert position: rows are appended.
    void BeginFill(int) override { }
    void EndFill() override { }
    void SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid) override;
    void ComputeMargins() override { ComputeCaptionedMargins(); }
    void DrawPicture(HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected) override
    {
        DrawCaptionedPicture(hdc, box, item, index, selected);
    }
    void DrawPictureRaised(
        HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected) override
    {
        DrawCaptionedPictureRaised(hdc, box, item, index, selected);
    }

    // Where a drop lands: the row under the point (the row count past the last), moved on by
    // the columns scrolled while dragging out of this view; the drop goes before that row.
    void HitTestDropPosition(BOOL dragSource, int x, int y) override;
    // While a drag is over the view: within 2 pixels of the left or right edge the view
    // scrolls one column that way, and the columns scrolled are counted. TRUE when it scrolled.
    BOOL DragScroll(DWORD keyState, POINT pt);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
