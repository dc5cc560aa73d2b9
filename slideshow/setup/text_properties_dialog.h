// slideshow/setup/text_properties_dialog.h
//
// CTextPropertiesDlg: the "Title" tab of the slideshow setup, the text block a show writes
// over each slide. Where the text comes from (a fixed text or a field of the item), its 3D
// style and the background that fills the letters (solid, an image or a gradient), each a
// list with check marks and a Random/Cycle order from which the show varies the title; the
// text and border colour pair, the shadow, the font, the angle, word wrap, the share of the
// slide it takes and its alignment; and a preview of the block. The image and gradient have
// the dialogs the shapes page uses.
#pragma once

#include "core/dialogs/color_button.h"
#include "core/log_font.h"
#include "platform/afx/controls.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CTextPropertiesDlg : public CSlideShowSetupPage {
public:
    // album: the document is an album (its own fields are offered). document may be null.
    CTextPropertiesDlg(CTextBlock* block, CCorvaDoc* document, BOOL album);

    BOOL OnInitDialog() override;

    // The value selected in the text style or background list; -1 for none.
    LONG GetSelected(int treeId) const;
    // The block as the controls show it now, as the preview draws it.
    CTextBlock PreviewBlock() const;
    // The text style and background chosen in the lists into b; a list with no choice leaves
    // b's value.
    void TakeStyles(CTextBlock& b) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void ApplyPageRules() override;
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void FillFields();
    void FillTrees();
    void ShowFont();
    void ApplyShadowRule();
    void ApplyBackRule();
    void ApplyAngleRule();
    void ApplySourceRule();
    void EditImage();
    void EditGradient();
    void DrawPreview(const DRAWITEMSTRUCT& draw);
    void Repaint();

    CTextBlock* m_block;
    CCorvaDoc* m_document; // not owned
    BOOL m_album;
    CImageList m_stateImages;
    CColorPairCtrl m_pair;
    CColorCtrl m_shadowColor;
    CSpinButtonCtrl m_angleSpin;
    CSpinButtonCtrl m_occupySpin;
    CSpinButtonCtrl m_xSpin;
    CSpinButtonCtrl m_ySpin;
    CDWordArray m_pairIds; // the text pairs checked for the show
    CDWordArray m_gradientPairIds;
    FontSpec m_font;
    CString m_text;
    int m_source = 0; // 0 predefined, 1 from a field
    int m_angle = 0;
    int m_wrap = 0;
    int m_fit = 0;
    UINT m_occupy = 100;
    int m_shadowX = 0;
    int m_shadowY = 0;
    int m_hAlign = 1;
    int m_vAlign = 1;
    int m_orders[3] = {}; // text style, background, text pair
    BOOL m_filling = FALSE;
};
