// mosaic/thumbnail_size_dialog.h
//
// CThumbnailSizeDlg, dialog "Thumbnail size": the width and height of a document's
// thumbnails, each with an edit, a spin and a slider kept in step, two buttons that copy one
// value into the other, and a preview of one thumbnail cell with the chosen picture size
// hatched. The Customize dialog runs it with the current size and takes the new one on OK.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"
#include "platform/win32/gdi/gdi.h"

class CThumbnailSizeDlg : public CContextHelpDialog {
public:
    explicit CThumbnailSizeDlg(CWnd* parent = nullptr);
    ~CThumbnailSizeDlg() override;

    // The smallest width or height taken.
    static constexpr UINT kMinimum = 32;
    // The largest: what is left of a 234-pixel cell after the caption band and the number.
    UINT GetMaximum() const { return m_maximum; }
    int GetTextHeight() const { return m_textHeight; }

    // Set before DoModal, read after IDOK.
    UINT m_width = 0;
    UINT m_height = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A slider moved: its position into its edit.
    void OnSliderScroll(HWND slider, UINT code, int position);
    // An edit changed: its value onto its slider, and the preview drawn again.
    void OnEditChange(int editId);
    void DrawPreview(const DRAWITEMSTRUCT* dis);

    HPEN m_lightPen = nullptr;
    HPEN m_shadowPen = nullptr;
    int m_textHeight = 0;
    HBRUSH m_windowBrush = nullptr;
    BOOL m_initializing = TRUE;
    HPEN m_highlightPen = nullptr;
    HBRUSH m_hatchBrush = nullptr;
    RECT m_margins {};
    UINT m_maximum = 0;
};
