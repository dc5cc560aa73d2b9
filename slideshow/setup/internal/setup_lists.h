// slideshow/setup/internal/setup_lists.h
//
// What the setup pages with check lists share: reading the marks of a list back into a
// part's choices, the colour-pair id lists the pair dialogs edit as arrays, and the
// Gradient dialog over the gradient fields that the shapes and the title both carry.
#pragma once

#include "core/color_pairs.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "slideshow/model/slideshow_profile.h"

#include <map>
#include <memory>

// Every value item of a tree (its item data holds valueMark | value; group items lack the
// mark) with 1 when it is checked, 0 when not.
SelectionMap TreeChoices(HWND tree, LPARAM valueMark);

void DwordListToArray(const DwordList& list, CDWordArray& array);
DwordList DwordListFromArray(const CDWordArray& array);

// Where a part keeps the orders of its gradient, and which colour-pair list its gradient's
// pairs come from.
struct GradientPlaces {
    int pairFlag; // index in the part's orderFlags: the pairs' order
    int gradientFlag; // index in the part's orderFlags: the kinds' order
    int pairList; // the colour-pair list
};

// Runs the Gradient dialog over part's gradient (Part: CSlideShapes or CTextBlock). In item
// mode an item has one gradient; a show also checks the kinds and pairs it deals from, the
// pairs in pairIds. On OK the part takes what was chosen (true); otherwise it is unchanged.
template <class Part>
bool EditPartGradient(
    Part& part, const GradientPlaces& places, CDWordArray& pairIds, bool itemMode, CWnd* parent)
{
    GradientFillValues values;
    values.steps = part.stepsFrom;
    values.stepsTo = part.stepsTo;
    values.randomSteps = part.randomSteps;
    values.kind = part.gradientId;
    values.pairIndex = part.gradientPairIndex;
    values.color1 = part.gradientColor1;
    values.color2 = part.gradientColor2;
    values.pairOrder = part.orderFlags[places.pairFlag];
    values.gradientOrder = part.orderFlags[places.gradientFlag];
    values.states
        = std::map<DWORD, DWORD>(part.gradientChoices.begin(), part.gradientChoices.end());
    ColorPairList empty;
    ColorPairList* pairs = GetColorPairList(places.pairList);
    std::unique_ptr<CGradientFillDlg> dialog = itemMode
        ? std::make_unique<CGradientFillDlg>(&values, pairs ? pairs : &empty, parent)
        : std::make_unique<CGradientFillDlg>(&values, pairs ? pairs : &empty, &pairIds, parent);
    if (dialog->DoModal() != IDOK)
        return false;
    part.stepsFrom = values.steps;
    part.stepsTo = values.stepsTo;
    part.randomSteps = values.randomSteps;
    part.gradientId = values.kind;
    part.gradientPairIndex = values.pairIndex;
    part.gradientColor1 = values.color1;
    part.gradientColor2 = values.color2;
    part.orderFlags[places.pairFlag] = values.pairOrder;
    part.orderFlags[places.gradientFlag] = values.gradientOrder;
    part.gradientChoices = SelectionMap(values.states.begin(), values.states.end());
    part.gradientPairIds = DwordListFromArray(pairIds);
    return true;
}
