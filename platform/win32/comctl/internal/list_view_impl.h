// platform/win32/comctl/internal/list_view_impl.h
//
// The list view's state and the split of its work: list_view.cpp answers messages and
// keeps items, columns, selection and notifications; list_view_paint.cpp lays out, paints,
// hit-tests and scrolls. Private to the layer.
//
// Report mode geometry: the header sits at the top (absent with LVS_NOCOLUMNHEADER), the
// rows below it, each m_rowHeight high, row m_top first; columns scroll sideways by
// m_scrollX pixels and the header moves with them. Scroll bars are drawn inside the client
// area (the right and bottom edges) when the rows or the columns do not fit.
//
// Icon, small-icon and list modes lay items out in a grid of same-sized cells: icon and
// small icon fill rows left to right and scroll by rows (m_top is then the first visible
// row of cells); list fills columns top to bottom and scrolls by columns (m_scrollX counts
// cell columns).
#pragma once

#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/internal/index_ranges.h"
#include "platform/win32/comctl/internal/label_edit.h"
#include "platform/win32/user/user.h"
#include "platform/win32/comctl/list_view.h"

#include <string>
#include <vector>

namespace glimmora::comctl {

class ListView final : public Control {
public:
    explicit ListView(HWND hwnd)
        : Control(hwnd)
    {
    }

    void OnFontChanged(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct SubText {
        std::string text;
        bool callback = false; // LPSTR_TEXTCALLBACK: asked of the parent each time
    };
    struct Item {
        std::vector<SubText> texts; // by sub-item; may be shorter than the columns
        int image = 0; // or I_IMAGECALLBACK
        LPARAM lParam = 0;
        UINT state = 0; // LVIS_* except SELECTED and FOCUSED, which live in m_selected / m_focus
        int indent = 0;
    };
    struct Column {
        int fmt = LVCFMT_LEFT;
        std::string text;
        int subItem = 0;
        int image = -1;
    };
    // What painting needs of one cell, from the item or from the parent.
    struct Display {
        std::string text;
        int image = -1;
        UINT state = 0;
        int indent = 0;
    };
    enum class Drag { None, VThumb, HThumb };

    // --- list_view.cpp: items, columns, state, notifications, input -------------------------
    bool ownerData() const { return (style() & LVS_OWNERDATA) != 0; }
    int view() const { return static_cast<int>(style() & LVS_TYPEMASK); }
    int count() const { return ownerData() ? m_odCount : static_cast<int>(m_items.size()); }
    bool validItem(int i) const { return i >= 0 && i < count(); }
    bool multiSelect() const { return !(style() & LVS_SINGLESEL); }

    LRESULT OnCreate();
    LRESULT OnNotifyFromHeader(NMHDR* hdr);

    int InsertItem(const LVITEM* item);
    BOOL SetItem(const LVITEM* item);
    BOOL GetItem(LVITEM* item);
    int GetItemText(int i, LVITEM* item);
    BOOL DeleteItem(int i);
    BOOL DeleteAllItems(bool notify);
    BOOL SetItemCount(int n, UINT flags);
    BOOL SortItems(LPARAM lParamSort, PFNLVCOMPARE compare, bool byIndex);
    int SortedPosition(const std::string& text) const;

    int InsertColumn(int index, const LVCOLUMN* col);
    BOOL SetColumn(int index, const LVCOLUMN* col);
    BOOL GetColumn(int index, LVCOLUMN* col) const;
    BOOL DeleteColumn(int index);
    BOOL SetColumnWidth(int index, int width);
    int ColumnWidth(int index) const;
    int AutoWidth(int index, bool useHeader);
    int columnCount() const { return static_cast<int>(m_columns.size()); }

    UINT StateOf(int i) const;
    // One item's state: ITEMCHANGING (refusable), the change, ITEMCHANGED. False when
    // refused or the item is gone.
    bool ChangeState(int i, UINT state, UINT mask);
    void SetFocusItem(int i);
    void ClearSelectionExcept(int keep);
    void SelectRange(int a, int b);
    void SelectAll();
    BOOL SetItemState(int i, const LVITEM* item);
    int GetNextItem(int start, UINT flags) const;

    LRESULT NotifyListView(UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed,
        POINT pt = {}, LPARAM lParam = 0);
    LRESULT NotifyActivate(UINT code, int item, int sub, POINT pt);
    // The cell's text, image, state and indent, from the item or asked of the parent.
    Display DisplayOf(int i, int sub, UINT mask);
    std::string TextOf(int i, int sub) { return DisplayOf(i, sub, LVIF_TEXT).text; }

    void OnButtonDown(UINT msg, POINT pt, UINT keys);
    void OnButtonUp(UINT msg, POINT pt);
    void OnDoubleClick(POINT pt);
    void OnKeyDown(UINT vk);
    void MoveFocusTo(int target, bool shift, bool ctrl);
    void ToggleCheck(int i);
    void OnMouseMove(POINT pt, UINT keys);
    void OnChar(UINT ch);
    int FindItem(int start, const LVFINDINFO* find);

    // Label editing through an "Edit" child over the item's label.
    HWND BeginEdit(int i);
    void CancelPendingEdit();
    void EndEdit(bool commit);
    static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // --- list_view_paint.cpp: layout, painting, hit tests, scrolling -------------------------
    void Relayout();
    RECT Viewport() const; // where items are drawn: below the header, inside the bars
    int RowsPerPage() const; // whole rows (report, list column height) or cell rows
    int PerRow() const; // grid modes: cells across one row (list: rows in one column)
    SIZE CellSize() const; // grid modes
    int MaxTop() const;
    int TotalWidth() const; // report: the columns' widths added up
    void SetTop(int top);
    void SetScrollX(int x);
    void OnScroll(bool vertical, int code, int thumbPos);
    BOOL EnsureVisible(int i, bool partialOK);
    BOOL Scroll(int dx, int dy);
    int TopIndex() const;
    void InvalidateItem(int i);

    // The column's left edge (unscrolled) and width, by column index.
    int ColumnLeft(int index) const;
    std::vector<int> ColumnOrder() const;
    RECT ItemBounds(int i) const; // the whole item, client coordinates
    RECT CellRect(int i, int column) const;
    // Column 0's parts: state image, icon, label.
    void ItemParts(int i, int indent, RECT* state, RECT* icon, RECT* label) const;
    BOOL GetItemRect(int i, RECT* r);
    BOOL GetSubItemRect(int i, RECT* r);
    int HitTest(LVHITTESTINFO* info, bool subItems);

    void OnPaint() override;
    void PaintReportRow(HDC dc, int i, const RECT& paint, UINT cdAnswer);
    void PaintGridItem(HDC dc, int i, UINT cdAnswer);
    void PaintCheckBox(HDC dc, const RECT& r, int stateImage);
    void PaintScrollBars(HDC dc);
    LRESULT CustomDraw(DWORD stage, HDC dc, const RECT& rc, int item, int sub, UINT itemState,
        COLORREF* text, COLORREF* back);
    void SendCacheHint(int from, int to);
    // Keeps the window's scroll values (GetScrollInfo) in step with the bars drawn.
    void PublishScrollInfo();

    // --- State -------------------------------------------------------------------------------
    std::vector<Item> m_items; // by index; empty with LVS_OWNERDATA
    int m_odCount = 0; // LVS_OWNERDATA: the item count; nothing else is kept per item
    std::vector<Column> m_columns; // by column index; widths and order live in the header
    IndexRanges m_selected; // selected item indexes
    int m_focus = -1; // the focused item, or -1
    int m_anchor = -1; // where a Shift selection starts
    HWND m_header = nullptr;
    HIMAGELIST m_imageNormal = nullptr; // destroyed with the list unless LVS_SHAREIMAGELISTS
    HIMAGELIST m_imageSmall = nullptr;
    HIMAGELIST m_imageState = nullptr;
    DWORD m_exStyle = 0; // LVS_EX_*
    UINT m_callbackMask = 0;
    COLORREF m_bk = CLR_DEFAULT;
    COLORREF m_text = CLR_DEFAULT;
    COLORREF m_textBk = CLR_DEFAULT;
    int m_top = 0; // the first visible row (report, icon, small icon)
    int m_scrollX = 0; // report: pixels; list: cell columns
    int m_rowHeight = 18;
    SIZE m_iconSpacing { 0, 0 }; // icon mode cell size set by the parent; 0 x 0: from the icons
    RECT m_viewport {}; // Viewport(), kept by Relayout()
    std::vector<int> m_colOrder; // column indexes left to right, from the header
    std::vector<int> m_colLeft; // by column index: the left edge, unscrolled
    std::vector<int> m_colWidth; // by column index
    int m_totalWidth = 0; // report: the columns' widths added up
    int m_headerHeight = 0;
    ScrollBar m_vbar;
    ScrollBar m_hbar;
    Drag m_drag = Drag::None;
    int m_dragFromPos = 0; // the bar's position when its thumb was taken
    POINT m_dragStart {};
    int m_clickItem = -1; // the item the button went down on
    int m_clickSub = 0;
    bool m_clickPending = false; // NM_CLICK / NM_RCLICK due on button up
    int m_hintFrom = -1; // the last LVN_ODCACHEHINT range sent
    int m_hintTo = -1;
    bool m_relayingOut = false; // inside Relayout(): moving the header resizes nothing else
    HWND m_edit = nullptr; // the label being edited, or null
    int m_editItem = -1;
    WNDPROC m_editProc = nullptr; // the edit control's own procedure, called after ours
    bool m_editOnUp = false; // a click on the focused, selected label of a focused list
    int m_editPending = -1; // the item edited when kLabelEditTimer fires
    PressFocus m_pressFocus; // whether the list had the focus before a press
    POINT m_downAt {}; // where the button went down on m_clickItem (a drag starts from it)
    bool m_rightDown = false; // the pending click is the right button's
    glimmora::user::TypeAhead m_typeAhead; // the name typed to go to an item
    char m_dispText[260] {}; // the buffer LVN_GETDISPINFO's parent writes text into
};

} // namespace glimmora::comctl
