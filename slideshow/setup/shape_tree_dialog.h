// slideshow/setup/shape_tree_dialog.h
//
// CShapeTreeDlg: the "Shapes" tab of the slideshow setup, the frame a slide is shown in: its
// outline, the area behind it (transparent, opaque, translucent, pictures or a gradient),
// that area's fill style and colours, a drop shadow, the share of the screen it takes and a
// border line with its 3D edges. Each list has its check marks and Random/Cycle order, from
// which the show varies the frame; the pictures, the gradient and the 3D edges have dialogs
// of their own.
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/controls.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CShapeTreeDlg : public CSlideShowSetupPage {
public:
    explicit CShapeTreeDlg(CSlideShapes* shapes);

    BOOL OnInitDialog() override;

    // The value selected in a list (shapes, background styles, fill styles, borders); -1
    // for none or a group.
    LONG GetSelected(int treeId) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void ApplyPageRules() override;
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void FillTrees();
    void ApplyShapeRule();
    void ApplyBackRule();
    void ApplyBorderRule(BOOL leavingSolid);
    void EditImage();
    void EditGradient();
    void EditBorder3D();

    CSlideShapes* m_shapes;
    CImageList m_stateImages;
    CColorPairCtrl m_fillPair;
    CColorPairCtrl m_borderPair;
    CColorCtrl m_shadowColor;
    CSpinButtonCtrl m_widthSpin;
    CSpinButtonCtrl m_xSpin;
    CSpinButtonCtrl m_ySpin;
    CSpinButtonCtrl m_occupySpin;
    CDWordArray m_fillPairIds;
    CDWordArray m_borderPairIds;
    CDWordArray m_gradientPairIds;
    LONG m_borderStyle = -1; // the border style shown, to remember a solid border's width
    DWORD m_solidWidth = 2; // the width of a solid border, kept while another style is shown
    int m_orders[6] = {}; // fill pair, border pair, shape, background, fill, border
    int m_fit = 0;
    int m_shadowX = 0;
    int m_shadowY = 0;
    UINT m_occupy = 100;
    BOOL m_filling = FALSE;
};
