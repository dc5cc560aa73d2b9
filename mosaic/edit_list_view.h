// mosaic/edit_list_view.h
//
// CEditListView: a two-column report list ("Field" and "Data") whose data cell of the selected
// row is edited in place. One edit box (id 100) lies over that cell and follows the selection,
// scrolling, sizing and column tracking; the text moves between the cell and the box on its
// own: into the old row before the selection moves, out of the new row after it moved. Cells
// that read "<multiple values>" (items whose values differ) may be shown in the grey-text
// colour. CreateInPlaceListBox opens a popup list of choices under the box; the chosen entry
// is put into the box's text.
//
// The item properties of the album, the data-entry form with its category panel and the print
// settings pages build their field lists on it.
#pragma once

#include "platform/afx/controls.h"

// The text a cell shows for several items whose values differ.
inline constexpr const char* kMultipleValuesText = "<multiple values>";

class CEditListView;

// The in-place edit box: the up and down keys move the list's selection while the user types.
class CInPlaceEdit : public CEdit {
    DECLARE_DYNAMIC(CInPlaceEdit)
public:
    explicit CInPlaceEdit(CEditListView* list = nullptr)
        : m_list(list)
    {
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CEditListView* m_list;
};

class CEditListView : public CListCtrl {
    DECLARE_DYNCREATE(CEditListView)
public:
    CEditListView();
    ~CEditListView() override;

    static constexpr UINT kEditId = 100;

    // Makes the edit box on first use (read-only unless editable; the style stays as made),
    // with the list's font, and selects and focuses row 0; then places the box on the
    // selected row's data cell.
    void ShowEditor(BOOL editable);
    // toCell: the box's text into column 1 of the selected row; else that cell into the box.
    void TransferEditText(BOOL toCell);
    void SetGrayMultipleValues(BOOL gray);
    BOOL GetGrayMultipleValues() const { return m_grayMultiple; }
    // The current widths of the field and the data column.
    void GetColumnWidths(int& fieldWidth, int& dataWidth) const;
    // The box; NULL before ShowEditor made it.
    CEdit* GetEditBox() { return m_edit.GetSafeHwnd() ? &m_edit : nullptr; }
    // Where the box was placed last, in the list's client coordinates.
    RECT GetEditorRect() const { return m_editorRect; }
    // The colour the box's text was given last.
    COLORREF GetEditTextColor() const { return m_editTextColor; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // Column widths to start with; 0: derived from the window's width when it is made.
    int m_fieldWidth = 0;
    int m_dataWidth = 0;

private:
    void InitColumns();
    // The box's place over the selected row's data cell, with the field column fieldWidth
    // wide (-1: as wide as it is); FALSE when no row is selected or there is no box.
    BOOL CalcEditorRect(RECT& out, int fieldWidth = -1) const;
    void PlaceEditor(int fieldWidth = -1);
    void UpdateEditColor();
    void OnItemChanging(const NMLISTVIEW& nm);
    void OnItemChanged(const NMLISTVIEW& nm);
    void OnHeaderNotify(const NMHDR& hdr);

    CInPlaceEdit m_edit;
    int m_caretPos = 0; // where the caret goes when the box is filled for another row
    RECT m_editorRect {};
    BOOL m_grayMultiple = FALSE;
    COLORREF m_editTextColor;
    BOOL m_settingText = FALSE; // the list itself is filling the box
};

// A popup list of choices under the edit box (as wide as the box, 100 pixels high, the box's
// font). Return or a double click puts the selected entry into the box: appended when
// insertPos is -1, else in place of the text from insertPos to replacedEnd (-1: nothing
// replaced), and selected when a part was replaced; Escape only gives the focus back. The
// list goes when it loses the focus and deletes itself. NULL when it cannot be made.
CListBox* CreateInPlaceListBox(CWnd* parent, CEdit* edit, int insertPos, int replacedEnd);
