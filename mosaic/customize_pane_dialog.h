// mosaic/customize_pane_dialog.h
//
// How one pane of a mosaic-type window looks: CCustomizePaneDlg (dialog "Customize pane" with
// its view-kind combo, "Customize thumbnails" without it, or the pane dialog embedded in the
// Customize dialog) and CThumbnailColorsDlg ("Thumbnail colors"). Also the pane-kind table that
// says, per kind of window, which view kinds its panes may show, and the pictures of the
// thumbnail styles and view kinds that these dialogs and the Customize dialog draw.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "platform/afx/dialog.h"
#include "platform/win32/gdi/gdi.h"

#include <initializer_list>

// ---- view kinds and the pane-kind table ------------------------------------------------------

constexpr int kViewKinds = 10; // 0 "Thumbnails Vert" ... 9 "Wallpaper changer form"
constexpr int kThumbStyles = 8;

// The name of a view kind as the style combos show it; "" for another value.
LPCTSTR GetViewKindName(int kind);
// The view kinds in the order the combos list them.
extern const int kViewKindOrder[kViewKinds];

// What a kind of window allows its panes. Flags per view kind: -1 not offered, 0 offered
// freely, bit 0 at most one pane, bits 0 and 1 exactly one pane, bit 2 only while another
// pane shows a list (kinds 0-3).
struct PaneKindRow {
    int windowKind; // 1 explorer ... 9 parking
    int minPanes, maxPanes;
    int defaultKind;
    int flags[kViewKinds];
};
constexpr int kKindOnce = 1;
constexpr int kKindRequired = 3;
constexpr int kKindNeedsList = 4;

// The row of a window kind, null for one outside the table.
const PaneKindRow* FindPaneKindRow(int windowKind);
// The first kind of the row that must exist, -1 when none.
int RequiredViewKind(const PaneKindRow& row);
inline BOOL IsListKind(int kind)
{
    return kind >= 0 && kind <= 3;
}

// ---- pictures -----------------------------------------------------------------------------------

// A line through the points with the pen.
void DrawPolyline(HDC hdc, HPEN pen, std::initializer_list<POINT> points);
// One thumbnail style (0-7) as a small cell filling rect.
void DrawThumbStylePicture(HDC hdc, const RECT& rect, int style);
// Shape families of the view-kind pictures: the pane's shape in its window.
enum class PaneShape { Square, WideBand, TallBand, Cell };
// One view kind as a picture of its shape, in the selected or unselected version.
void DrawViewKindPicture(HDC hdc, const RECT& rect, int kind, PaneShape shape, BOOL selected);
// The side of the pictures of both kinds.
constexpr int kPictureSide = 32;

// Draws one entry of the owner-drawn view-kind combos: the kind's picture and its name, in the
// selection colours when selected, with the focus rectangle when focused.
void DrawViewKindComboItem(const DRAWITEMSTRUCT* dis);
// Draws one entry of a picture list (thumbnail styles) on the face colour, the highlight when
// selected.
void DrawThumbStyleListItem(const DRAWITEMSTRUCT* dis);
// Sizes a picture list to one row of count pictures (room for its scroll bar when they do not
// fit its width) and sets its row height and column width to the picture side.
void SizePictureList(HWND list, int count);

// ---- the colour dialog -------------------------------------------------------------------------

// The five colours of the thumbnail views, in the dialogs' order; -1 (0xFFFFFFFF) is a
// colour not set (the system colour).
enum ThumbColor { kColorBackground, kColorText, kColorNumbers, kColorGrid, kColorSelectedText };
constexpr int kThumbColors = 5;
constexpr COLORREF kColorNotSet = 0xFFFFFFFF;

class CThumbnailColorsDlg : public CContextHelpDialog {
public:
    CThumbnailColorsDlg(CWnd* parent, BOOL listMode);

    COLORREF m_colors[kThumbColors] {};
    BOOL m_changed = FALSE; // after OK: the user changed a colour

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    // "Default" and "Black": text, background, numbers, grid; selected text is the highlight.
    void SetScheme(COLORREF text, COLORREF background, COLORREF numbers, COLORREF grid);

    BOOL m_listMode;
    CColorCtrl m_buttons[kThumbColors];
};

// ---- the pane dialog ---------------------------------------------------------------------------

class CCustomizePaneDlg : public CContextHelpDialog {
public:
    // templateId: "Customize pane" (224) or "Customize thumbnails" (391). windowKind selects
    // the row of the pane-kind table, -1 none (the embedding dialog supplies the view kind).
    CCustomizePaneDlg(CWnd* parent, UINT templateId, BOOL album, int windowKind);

    // Made as a child of owner over the rectangle place (in owner's client coordinates),
    // without the buttons and the style combo. FALSE when it could not be made.
    BOOL CreateEmbedded(CWnd* owner, const RECT& place);
    // The embedding dialog's view kind changed: the controls follow it.
    void SetViewKind(int kind);
    // Controls to values (TRUE) or values to controls.
    BOOL Exchange(BOOL save) { return UpdateData(save); }

    int m_viewKind = 0;
    int m_showName = 1;
    int m_showNumber = 1;
    int m_thumbStyle = 5;
    int m_drawGrid = 1;
    int m_scheme = 0; // file list: 0 system colours, 1 black, 2 custom
    int m_showStates = 1;
    COLORREF m_colors[kThumbColors]
        = { kColorNotSet, kColorNotSet, kColorNotSet, kColorNotSet, kColorNotSet };
    BOOL m_colorsChanged = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Cancel gives back the kind and colours the dialog started with.
    void OnCancel() override;

    // Shows, hides, enables and disables the controls for the view kind and the style.
    void ApplyViewKind();
    void OnColors();
    BOOL HasStyleCombo() const;

    BOOL m_embedded = FALSE;
    BOOL m_album;
    int m_windowKind;
    HBRUSH m_faceBrush = nullptr;
    DLGTEMPLATE m_childTemplate {};
    int m_startKind = 0;
    COLORREF m_startColors[kThumbColors] {};
    BOOL m_startColorsChanged = FALSE;
};
