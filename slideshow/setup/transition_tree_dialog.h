// slideshow/setup/transition_tree_dialog.h
//
// CTransitionTreeDlg: the "Transitions" tab of the slideshow setup, how one slide changes
// into the next. It is the effects page over the transition's effect set and its own effect
// table ("teffects.dat"), with the fill painted during the change beside it: the fill
// styles, the colour pair and, for the gradient style, the gradient kinds and their steps.
// Each list has its check marks and its Random/Cycle order, from which the show varies the
// transition from slide to slide.
#pragma once

#include "core/dialogs/color_button.h"
#include "slideshow/setup/effect_tree_dialog.h"

class CTransitionTreeDlg : public CEffectTreeDlg {
public:
    CTransitionTreeDlg(CSlideTransition* transition, EffectTable* table);

    BOOL OnInitDialog() override;

    // The fill style and gradient the trees have selected; -1 for none.
    LONG GetSelectedFill() const;
    LONG GetSelectedGradient() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void ApplyPageRules() override;
    LRESULT OnReloadTransition(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void FillTrees();
    void ApplyFillRule();
    void ApplyRandomSteps();

    CSlideTransition* m_transition;
    CTreeCtrl m_fills;
    CTreeCtrl m_gradients;
    CColorPairCtrl m_pair;
    CDWordArray m_pairIds; // the pairs checked for the show, edited by the pair button
    CSpinButtonCtrl m_stepsSpin;
    CSpinButtonCtrl m_stepsToSpin;
    int m_fillOrder = 0;
    int m_pairOrder = 0;
    int m_gradientOrder = 0;
    int m_randomSteps = 0;
    BOOL m_fillingTrees = FALSE;
};
