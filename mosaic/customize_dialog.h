// mosaic/customize_dialog.h
//
// CCustomizeDlg, dialog "Customize": the thumbnails' size and compression, the number of panes
// of a mosaic-type window and their splitter arrangement, the view kind and look of each pane
// (the pane dialog embedded in its lower half), the thumbnail colours and synchronised
// selection. The caller fills the public values from the document and its window layout and
// applies them after OK. Also the pane-button rectangles of each layout code, which the
// dialog's buttons and its splitter pictures share.
#pragma once

#include "mosaic/customize_pane_dialog.h"

struct CustomizeValues;

#include <memory>

// The rectangle of pane slot index (0-3) of a layout code inside a square of side s, relative
// to its top left; FALSE when the layout has no such pane or the code is unknown.
BOOL GetPaneButtonRect(DWORD layoutCode, int index, int s, RECT* out);
// The arrangement variants of a pane count (1-4); 0 for another count.
int GetLayoutVariantCount(int panes);

// What the dialog edits of one pane.
struct CustomizePane {
    int viewKind = 0;
    int showName = 1;
    int showNumber = 1;
    int thumbStyle = 5;
    int drawGrid = 1;
    int showStates = 1;
};

class CCustomizeDlg : public CContextHelpDialog {
public:
    explicit CCustomizeDlg(CWnd* parent);
    ~CCustomizeDlg() override;

    // ---- filled by the caller, read after OK
    // ------------------------------------------------------
    int m_windowKind = 2; // row of the pane-kind table
    DWORD m_activePane = 1; // pane bit whose button starts selected
    DWORD m_layoutCode = 0x10000; // panes << 16 | variant
    UINT m_thumbWidth = 80;
    UINT m_thumbHeight = 80;
    int m_compression = 0; // 0 "JPEG", 1 "No compression"
    int m_default = 0;
    int m_sync = 0;
    COLORREF m_colors[kThumbColors]
        = { kColorNotSet, kColorNotSet, kColorNotSet, kColorNotSet, kColorNotSet };
    BOOL m_colorsChanged = FALSE;
    CustomizePane m_panes[4];

    // The state while the dialog runs (for tests and the drawing).
    int GetPaneCount() const { return m_paneCount; }
    int GetVariant() const { return m_variant; }
    int GetSelectedPane() const { return m_selected; }

    // Gives the selected pane the view kind: the rules of the window kind decide; with messages
    // a refusal is explained. TRUE when the pane took it.
    BOOL SetPaneKind(int kind, BOOL withMessages);
    // A pane count from the spin; counts outside the row's range are refused.
    BOOL SetPaneCount(int count);
    // A splitter picture chosen.
    void SetVariant(int variant);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Cancel gives back what the dialog changed as it ran.
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const PaneKindRow& Row() const;
    DWORD LayoutCode() const
    {
        return (static_cast<DWORD>(m_paneCount) << 16) | static_cast<DWORD>(m_variant);
    }
    BOOL IsPaneShown(int index) const;
    void ArrangePaneButtons();
    void FillSplitterList();
    void FillStyleCombo();
    void ShowKindInCombo();
    void RepairKinds();
    void SelectPane(int index);
    void OnPaneButton(int index);
    void SavePane();
    void LoadPane();
    void OnSize();
    void ShowSize();
    void DrawPaneButton(const DRAWITEMSTRUCT* dis, int index);
    void DrawSplitterItem(const DRAWITEMSTRUCT* dis);
    void RepaintPaneButton(int index);
    // Index 0-3 of a pane bit 1, 2, 4 or 8; -1 for another value.
    static int PaneSlotOf(DWORD paneBit);

    int m_paneCount = 1;
    int m_variant = 0;
    int m_selected = 0;
    POINT m_paneCorner {}; // the top left of the first pane button, client coordinates
    int m_square = 0; // side of the square the pane buttons share
    std::unique_ptr<CCustomizePaneDlg> m_pane;
    CustomizePane m_startPanes[4];
    UINT m_startWidth = 0, m_startHeight = 0;
    COLORREF m_startColors[kThumbColors] {};
    BOOL m_startColorsChanged = FALSE;
};

// The documents' Customize command runs the dialog through this: it is filled from the values,
// run modally over parent and, on OK, the values take what the user chose.
INT_PTR RunCustomizeDialog(CWnd* parent, CustomizeValues& values);
