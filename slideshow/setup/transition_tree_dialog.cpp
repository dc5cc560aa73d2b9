// slideshow/setup/transition_tree_dialog.cpp
//
// The transitions page: the effect part is the effects page's; here are the fill styles,
// the gradient kinds, the colour pair and the steps, and their exchange with the profile's
// transition.
#include "slideshow/setup/transition_tree_dialog.h"

#include "core/color_pairs.h"
#include "core/dialogs/check_tree.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "core/registered_messages.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/setup/internal/setup_lists.h"

#include <cstring>

namespace {

// Adds to the effect tree page the choice of how a transition is filled, and edits one
// CSlideTransition in place. FillTrees loads the two trees and the colour pair, DoDataExchange
// carries the steps and order buttons and writes everything back on save. The selected fill drives
// the rest: the gradient controls are enabled for the gradient fill, and the random steps box then
// decides whether a second step field appears. The base class handles the effect tree, so each
// override passes on what it does not handle itself.
constexpr UINT kTransitionsTabText = 59663;
constexpr DWORD kTransitionsHelp = 7950;
// Stored as a fill style like the small numbers in the table below, so choosing it is an ordinary
// selection that ApplyFillRule looks for.
constexpr DWORD kGradientFill = 1000;
// The same limits feed the spin buttons and the checks in DoDataExchange, so arrows and typing
// accept the same range.
constexpr UINT kMinSteps = 2, kMaxSteps = 256;
constexpr int kTransitionPairList = 1; // "colorpair"
// Group items of the gradient tree carry no kind; kinds are told from them by this mark.
constexpr LPARAM kTransitionTreeDialogValueMark = 0x10000;

// The value is both what the transition stores and the key into its fill choices.
struct FillRow {
    DWORD value;
    const char* text;
};
const FillRow kTransitionTreeDialogFillStyles[] = {
    { 0, "Solid" },
    { 1, "Horizontal lines" },
    { 2, "Vertical lines" },
    { 3, "Forward diagonal lines" },
    { 4, "Backward diagonal lines" },
    { 5, "Cross lines" },
    { 6, "Diagonal cross lines" },
    { kGradientFill, "Gradient" },
};

// The gradient's controls, which count only for the gradient fill.
const int kGradientControls[] = { IDC_TRN_GRADIENT_GROUP, IDC_TRN_GRADIENT_TREE,
    IDC_TRN_GRADIENT_CHECK_ALL, IDC_TRN_GRADIENT_CLEAR_ALL, IDC_TRN_STEPS_LABEL, IDC_TRN_STEPS,
    IDC_TRN_STEPS_SPIN, IDC_TRN_RANDOM_STEPS, IDC_TRN_GRADIENT_RANDOM, IDC_TRN_GRADIENT_CYCLE };
// Kept apart from the list above because these also depend on the random steps box.
const int kStepsToControls[] = { IDC_TRN_TO_LABEL, IDC_TRN_STEPS_TO, IDC_TRN_STEPS_TO_SPIN };

// A value with no stored entry counts as checked, so a new fill style or gradient starts out
// included.
int StateOf(const SelectionMap& choices, DWORD value)
{
    const auto found = choices.find(value);
    return found == choices.end() || found->second ? kTreeChecked : kTreeUnchecked;
}

// Group headings are inserted with data 0, so selecting one gives -1, the same as no selection.
// The mark also keeps value 0, Solid, distinct from both.
LONG SelectedValue(HWND tree)
{
    HTREEITEM selected = TreeNext(tree, nullptr, TVGN_CARET);
    const LPARAM data = GetTreeItemData(tree, selected);
    return selected && (data & kTransitionTreeDialogValueMark)
        ? static_cast<LONG>(data & ~kTransitionTreeDialogValueMark)
        : -1;
}

// Click, double click and space on a check tree; FALSE when the notice is none of these.
BOOL CheckTreeNotice(HWND tree, const NMHDR& header, LRESULT* result)
{
    switch (header.code) {
    case NM_CLICK:
        // The mark is handled here, and the zero result lets the tree go on with its normal click,
        // so the selection still moves.
        OnCheckTreeClick(tree);
        *result = 0;
        return TRUE;
    // A nonzero result stops the tree's own double click action, so a group does not open or close
    // when its mark is double clicked.
    case NM_DBLCLK:
        *result = IsOnTreeStateIcon(tree);
        return TRUE;
    // The cast is valid for this code alone, where the notice is an NMTVKEYDOWN that starts with
    // the header.
    case TVN_KEYDOWN:
        *result = OnCheckTreeKeyDown(tree, reinterpret_cast<const NMTVKEYDOWN*>(&header));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// This entry takes the place of any base class handler for the same message, which is why
// OnReloadTransition calls OnReloadProfile itself.
BEGIN_MESSAGE_MAP(CTransitionTreeDlg, CEffectTreeDlg)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadTransition)
END_MESSAGE_MAP()

CTransitionTreeDlg::CTransitionTreeDlg(CSlideTransition* transition, EffectTable* table)
    : CEffectTreeDlg(IDD_SLIDESHOW_TRANSITIONS, kTransitionsTabText, kEffectKindTransform,
        &transition->effect, nullptr, table, IDC_TRN_CHECK_ALL, IDC_TRN_CLEAR_ALL, kTransitionsHelp)
    , m_transition(transition)
{
}

BOOL CTransitionTreeDlg::OnInitDialog()
{
    // The base class goes first: the members used below must be attached to their controls, and
    // FillTrees borrows the effect tree's images.
    CEffectTreeDlg::OnInitDialog();
    // An item has one colour pair; a show checks the pairs it deals from.
    m_pair.SetCheckMode(!IsItemMode());
    // The ranges are set before the positions, because a position is held to the range in force at
    // that moment.
    m_stepsSpin.SetRange(kMinSteps, kMaxSteps);
    m_stepsToSpin.SetRange(kMinSteps, kMaxSteps);
    m_stepsSpin.SetPos(static_cast<int>(m_transition->stepsFrom & 0xFFFF));
    m_stepsToSpin.SetPos(static_cast<int>(m_transition->stepsTo & 0xFFFF));
    FillTrees();
    ApplyItemEnabling();
    return TRUE;
}

// The base rules run first, so the fill rule has the last word on the gradient controls.
void CTransitionTreeDlg::ApplyPageRules()
{
    CEffectTreeDlg::ApplyPageRules();
    ApplyFillRule();
}

void CTransitionTreeDlg::FillTrees()
{
    // Selecting a fill below sends TVN_SELCHANGED; this flag keeps the rule from running until
    // both trees are complete.
    m_fillingTrees = TRUE;
    HWND fills = m_fills.m_hWnd, gradients = m_gradients.m_hWnd;
    // The effect tree's check images serve all three trees.
    const LRESULT images = ::SendMessage(m_tree.m_hWnd, TVM_GETIMAGELIST, TVSIL_STATE, 0);
    ::SendMessage(fills, TVM_SETIMAGELIST, TVSIL_STATE, images);
    ::SendMessage(gradients, TVM_SETIMAGELIST, TVSIL_STATE, images);
    m_fills.DeleteAllItems();
    m_gradients.DeleteAllItems();

    m_pairIds.RemoveAll();
    for (DWORD id : m_transition->pairIds)
        m_pairIds.Add(id);
    // The control is given the address of m_pairIds and the save reads that array, so it is filled
    // before this call.
    m_pair.SetPairs(GetColorPairList(kTransitionPairList), &m_pairIds, m_transition->pairIndex);

    // The item is only remembered here and selected after both loops; it stays null when the
    // stored style is not in the table.
    HTREEITEM currentFill = nullptr;
    for (const FillRow& row : kTransitionTreeDialogFillStyles) {
        HTREEITEM item = InsertTreeItem(fills, TVI_ROOT, row.text,
            kTransitionTreeDialogValueMark | static_cast<LPARAM>(row.value));
        SetTreeCheck(fills, item, StateOf(m_transition->fillChoices, row.value));
        if (row.value == m_transition->fillStyle)
            currentFill = item;
    }
    size_t count = 0;
    const GradientKindRow* kinds = GetGradientKinds(&count);
    const char* group = nullptr;
    HTREEITEM node = nullptr, currentGradient = nullptr;
    for (size_t i = 0; i < count; ++i) {
        // A heading is made whenever the group name changes, so rows of one group must stand
        // together. Groups A, A, B give two headings, while A, B, A would give three.
        if (!group || std::strcmp(group, kinds[i].group) != 0) {
            group = kinds[i].group;
            node = InsertTreeItem(gradients, TVI_ROOT, group, 0);
        }
        HTREEITEM item = InsertTreeItem(gradients, node, kinds[i].text,
            kTransitionTreeDialogValueMark | static_cast<LPARAM>(kinds[i].value));
        const int state = StateOf(m_transition->gradientChoices, kinds[i].value);
        SetTreeCheck(gradients, item, state);
        UpdateTreeChecks(gradients, item, state, FALSE);
        if (kinds[i].value == m_transition->gradientId)
            currentGradient = item;
    }
    if (currentFill)
        m_fills.SelectItem(currentFill);
    // A stored gradient that is not in the table leaves the tree without a selection made here,
    // and saving then keeps the old id.
    if (currentGradient) {
        m_gradients.Expand(m_gradients.GetParentItem(currentGradient), TVE_EXPAND);
        m_gradients.SelectItem(currentGradient);
    }
    m_fillingTrees = FALSE;
    // Called directly because the notices that would have triggered it were ignored during the
    // fill.
    ApplyFillRule();
}

LONG CTransitionTreeDlg::GetSelectedFill() const
{
    return SelectedValue(m_fills.m_hWnd);
}

LONG CTransitionTreeDlg::GetSelectedGradient() const
{
    return SelectedValue(m_gradients.m_hWnd);
}

void CTransitionTreeDlg::ApplyFillRule()
{
    // No selection gives -1, which disables the gradient controls as any line style does.
    const BOOL gradient = GetSelectedFill() == static_cast<LONG>(kGradientFill);
    for (int id : kGradientControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), gradient);
    if (gradient) {
        // The upper step field must not simply be enabled with the rest; it depends on the box as
        // well.
        ApplyRandomSteps();
        return;
    }
    for (int id : kStepsToControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
}

// With the box checked, the two fields read as a range, From and To. Otherwise the second is
// hidden and the first is a fixed number, but the hidden value is still exchanged and saved.
void CTransitionTreeDlg::ApplyRandomSteps()
{
    const BOOL random = ::IsDlgButtonChecked(m_hWnd, IDC_TRN_RANDOM_STEPS) == BST_CHECKED;
    for (int id : kStepsToControls) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        ::EnableWindow(control, random);
        ::ShowWindow(control, random ? SW_SHOW : SW_HIDE);
    }
    ::SetDlgItemText(m_hWnd, IDC_TRN_STEPS_LABEL, random ? "From:" : "Steps:");
}

BOOL CTransitionTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam)) {
        case IDC_TRN_FILL_CHECK_ALL:
        case IDC_TRN_FILL_CLEAR_ALL:
            SetAllTreeChecks(m_fills.m_hWnd,
                LOWORD(wParam) == IDC_TRN_FILL_CHECK_ALL ? kTreeChecked : kTreeUnchecked);
            return TRUE;
        case IDC_TRN_GRADIENT_CHECK_ALL:
        case IDC_TRN_GRADIENT_CLEAR_ALL:
            SetAllTreeChecks(m_gradients.m_hWnd,
                LOWORD(wParam) == IDC_TRN_GRADIENT_CHECK_ALL ? kTreeChecked : kTreeUnchecked);
            return TRUE;
        // The box has already changed state when this notice arrives, so the rule reads the new
        // setting.
        case IDC_TRN_RANDOM_STEPS:
            ApplyRandomSteps();
            return TRUE;
        default:
            break;
        }
    return CEffectTreeDlg::OnCommand(wParam, lParam);
}

BOOL CTransitionTreeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || (header->idFrom != IDC_TRN_FILL_TREE && header->idFrom != IDC_TRN_GRADIENT_TREE))
        return CEffectTreeDlg::OnNotify(wParam, lParam, pResult);
    LRESULT result = 0;
    HWND tree = header->hwndFrom;
    // Item mode skips the check handling, since its trees take no marks. Whatever is not a mark
    // notice falls through to the selection test.
    if (IsItemMode() || !CheckTreeNotice(tree, *header, &result)) {
        // A selection change in the gradient tree, or one during a fill, needs no action and is
        // answered with 0; other notices go to the base class.
        if (header->code == TVN_SELCHANGED && header->idFrom == IDC_TRN_FILL_TREE
            && !m_fillingTrees)
            ApplyFillRule();
        else if (header->code != TVN_SELCHANGED)
            return CEffectTreeDlg::OnNotify(wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

LRESULT CTransitionTreeDlg::OnReloadTransition(WPARAM wParam, LPARAM lParam)
{
    // The effect tree is reloaded before the two trees of this page are filled again.
    OnReloadProfile(wParam, lParam);
    FillTrees();
    return 0;
}

// The controls of this page are attached before the base class exchanges its part. On save, the
// writes to the transition below come after all checks of this page, so a bad step count changes
// none of these values.
void CTransitionTreeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TRN_FILL_TREE, m_fills);
    DDX_Control(pDX, IDC_TRN_GRADIENT_TREE, m_gradients);
    DDX_Control(pDX, IDC_TRN_PAIR, m_pair);
    DDX_Control(pDX, IDC_TRN_STEPS_SPIN, m_stepsSpin);
    DDX_Control(pDX, IDC_TRN_STEPS_TO_SPIN, m_stepsToSpin);
    CEffectTreeDlg::DoDataExchange(pDX);
    CSlideTransition& t = *m_transition;
    if (!pDX->m_bSaveAndValidate) {
        m_fillOrder = t.fillCycle == 1 ? 1 : 0;
        m_pairOrder = t.pairCycle == 1 ? 1 : 0;
        m_gradientOrder = t.gradientCycle == 1 ? 1 : 0;
        m_randomSteps = t.randomSteps ? 1 : 0;
    }
    // Locals hold the steps: on load they carry the stored numbers to the fields, on save they are
    // overwritten with what was typed.
    UINT steps = t.stepsFrom, stepsTo = t.stepsTo;
    DDX_Text(pDX, IDC_TRN_STEPS, steps);
    // The check has to follow its own field's exchange directly, so that a failure puts the focus
    // there.
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, steps, kMinSteps, kMaxSteps);
    DDX_Text(pDX, IDC_TRN_STEPS_TO, stepsTo);
    if (m_checkValues)
        DDV_MinMaxUInt(pDX, stepsTo, kMinSteps, kMaxSteps);
    DDX_Check(pDX, IDC_TRN_RANDOM_STEPS, m_randomSteps);
    DDX_OptionalRadio(pDX, IDC_TRN_FILL_RANDOM, m_fillOrder);
    DDX_OptionalRadio(pDX, IDC_TRN_PAIR_RANDOM, m_pairOrder);
    DDX_OptionalRadio(pDX, IDC_TRN_GRADIENT_RANDOM, m_gradientOrder);
    if (!pDX->m_bSaveAndValidate)
        return;
    t.stepsFrom = steps;
    t.stepsTo = stepsTo;
    t.randomSteps = m_randomSteps ? 1 : 0;
    t.fillCycle = m_fillOrder == 1 ? 1 : 0;
    t.pairCycle = m_pairOrder == 1 ? 1 : 0;
    t.gradientCycle = m_gradientOrder == 1 ? 1 : 0;
    // The pair list may be empty before the options are loaded: the stored index then stays.
    const ColorPairList* pairs = GetColorPairList(kTransitionPairList);
    const int index = m_pair.GetCurSel();
    // The index and the two colours change together or not at all.
    if (pairs && index >= 0 && index < static_cast<int>(pairs->size())) {
        t.pairIndex = index;
        t.color1 = (*pairs)[static_cast<size_t>(index)].crFirst;
        t.color2 = (*pairs)[static_cast<size_t>(index)].crSecond;
    }
    if (!IsItemMode()) {
        // A show's check marks; an item's trees have none.
        t.pairIds.clear();
        for (INT_PTR i = 0; i < m_pairIds.GetSize(); ++i)
            t.pairIds.push_back(m_pairIds.GetAt(i));
        t.fillChoices = TreeChoices(m_fills.m_hWnd, kTransitionTreeDialogValueMark);
        t.gradientChoices = TreeChoices(m_gradients.m_hWnd, kTransitionTreeDialogValueMark);
    }
    // With no fill selected the stored style stays; the test admits 0 because Solid is a real
    // choice.
    const LONG fill = GetSelectedFill();
    if (fill >= 0)
        t.fillStyle = static_cast<DWORD>(fill);
    // A selected group heading also gives -1 here, so browsing the groups does not lose the stored
    // gradient.
    const LONG gradient = GetSelectedGradient();
    if (gradient >= 0)
        t.gradientId = static_cast<DWORD>(gradient);
}
