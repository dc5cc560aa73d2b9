// mosaic/thumbnail_appearance_dialog.h
//
// CThumbnailAppearanceDlg, dialog "Thumbnail appearance": the 3D border drawn round a picture
// (kind, width as a share of the picture, direction of the light, four intensities and, for
// the framed kind, a background colour) with a preview on a sample picture. Run modally by
// the settings dialogs that copy the values in and out, or embedded as the parameter page of
// the image function that draws such a border, where it tells its host of every change.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "platform/afx/dialog.h"
#include "platform/imaging/kit.h"

// The smaller of a * p / 100 and b * p / 100 (integer division).
int MinPercentOf(int a, int b, int p);
// TRUE when the control's text, read as a decimal integer, lies in [min, max]; a missing
// control counts as valid. With alert, an invalid field takes the focus with its text selected,
// and the error beep sounds.
BOOL ValidateIntField(HWND dialog, int id, int min, int max, BOOL alert);

class CThumbnailAppearanceDlg : public CContextHelpDialog {
public:
    CThumbnailAppearanceDlg(BOOL embedded, CWnd* parent, UINT helpId);
    ~CThumbnailAppearanceDlg() override;

    // Set before DoModal, read after IDOK.
    int m_borderWidth = 0; // per cent of the picture's smaller side, 0-50
    int m_halfLight = 0, m_halfShadow = 0, m_light = 0, m_shadow = 0; // -1000 to 1000
    int m_borderKind = -1; // 0 none, 4, 5 or 6
    int m_lightSource = -1; // 0-3
    COLORREF m_background = 0; // kind 6

    // The preview's picture with the border as set (null without a sample); for tests and
    // the preview button.
    KitBitmapPtr RenderPreview(int width, int height) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

    // Enables the controls by the selected border kind, then refreshes and tells the host.
    void ApplyKind();
    void Refresh();
    void TellHost();
    void DrawPreview(const DRAWITEMSTRUCT* dis);

    KitBitmapPtr m_sample;
    BOOL m_initializing = TRUE;
    HBRUSH m_faceBrush = nullptr;
    BOOL m_embedded;
    UINT m_helpId;
    CColorCtrl m_colorButton;
    struct Values {
        int width, halfLight, halfShadow, light, shadow, kind, source;
        COLORREF background;
    } m_start {};
};
