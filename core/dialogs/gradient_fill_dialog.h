// core/dialogs/gradient_fill_dialog.h
//
// CGradientFillDlg: "Gradient fill preferences", a gradient's kind, colour pair and number
// of steps with a preview. One form edits a single gradient (the frame image function, a
// slide item); the show's form adds check marks on the kinds and the pairs, a random number
// of steps, and the Random/Cycle orders, so that a show can vary its gradients. The dialog
// works on a copy of the values and hands them back on OK; the colour-pair list and the
// checked pair ids are the caller's, edited in place.
#pragma once

#include "core/color_pairs.h"
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"

#include <map>

// The gradient kinds of the effects library, in the groups the trees show them.
struct GradientKindRow {
    const char* group;
    DWORD value;
    const char* text;
};
const GradientKindRow* GetGradientKinds(size_t* count);

struct GradientFillValues {
    DWORD steps = 100;
    DWORD stepsTo = 255; // the upper bound of random steps
    DWORD randomSteps = 0;
    DWORD kind = 1000;
    LONG pairIndex = -1;
    COLORREF color1 = 0x0000FF;
    COLORREF color2 = 0xFF0000;
    DWORD pairOrder = 0; // 0 random, 1 cycle
    DWORD gradientOrder = 0;
    std::map<DWORD, DWORD> states; // kind -> checked; a kind not held is checked
};

class CGradientFillDlg : public CContextHelpDialog {
public:
    // One gradient.
    CGradientFillDlg(GradientFillValues* values, ColorPairList* pairs, CWnd* parent);
    // A show's gradients: check marks on the kinds and on the pairs (checkedPairIds).
    CGradientFillDlg(GradientFillValues* values, ColorPairList* pairs, CDWordArray* checkedPairIds,
        CWnd* parent);
    ~CGradientFillDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // The preview's values after the last refresh.
    BOOL m_previewValid = FALSE;
    DWORD m_previewKind = 0;
    COLORREF m_previewFirst = 0;
    COLORREF m_previewSecond = 0;
    int m_previewSteps = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void FillTree();
    void ApplyRandomSteps();
    void RefreshPreview();
    void DrawPreview(const DRAWITEMSTRUCT& draw) const;

    GradientFillValues* m_target;
    GradientFillValues m_values;
    ColorPairList* m_pairs;
    CDWordArray* m_checkedPairIds;
    BOOL m_show; // the show's form
    BOOL m_filling = FALSE;
    int m_randomSteps = 0;
    int m_pairOrder = 0;
    int m_gradientOrder = 0;
    CTreeCtrl m_tree;
    CImageList m_stateImages;
    CColorPairCtrl m_pair;
    CSpinButtonCtrl m_stepsSpin;
    CSpinButtonCtrl m_stepsToSpin;
};
