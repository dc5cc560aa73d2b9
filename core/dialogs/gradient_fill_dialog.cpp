// core/dialogs/gradient_fill_dialog.cpp
//
// The gradient fill dialog: the tree of gradient kinds (with check marks in the show's
// form), the colour pair, the steps, and the preview painted by the kit's gradient fill.
#include "core/dialogs/gradient_fill_dialog.h"

#include "core/dialogs/check_tree.h"
#include "core/dialogs/dialog_functions.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "platform/imaging/kit_fills.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include <cstring>
#include <iterator>

namespace {

// These limits bound both spin buttons and the validation of the typed numbers. DrawPreview
// applies the upper one alone, so a 1 still being typed is previewed as one step.
constexpr UINT kMinSteps = 2, kMaxSteps = 256;

// Rows of one group must stay adjacent, since FillTree opens a new group node whenever the group
// text differs from the row before. Values must stay below 0x10000, the bit that kKindMark adds to
// them in the tree's item data.
const GradientKindRow kGradientKinds[] = {
    { "Linear gradients", 1000, "Left to Right" },
    { "Linear gradients", 1001, "Right to Left" },
    { "Linear gradients", 1002, "Top to Bottom" },
    { "Linear gradients", 1003, "Bottom to Top" },
    { "Linear gradients", 1004, "Left-Top to Right-Bottom" },
    { "Linear gradients", 1005, "Left-Bottom to Right-Top" },
    { "Linear gradients", 1006, "Right-Top to Left-Bottom" },
    { "Linear gradients", 1007, "Right-Bottom to Left-Top" },
    { "Linear gradients", 1008, "Left & Right In to Center" },
    { "Linear gradients", 1009, "Center Out to Left & Right" },
    { "Linear gradients", 1010, "Top & Bottom In to Center" },
    { "Linear gradients", 1011, "Center Out to Top & Bottom" },
    { "Linear gradients", 1012, "L-Top & R-Bottom In to Center" },
    { "Linear gradients", 1013, "Center Out to L-Top & R-Bottom" },
    { "Linear gradients", 1014, "R-Top & L-Bottom In to Center" },
    { "Linear gradients", 1015, "Center Out to R-Top & L-Bottom" },
    { "Angular gradients", 2000, "To Left-Top" },
    { "Angular gradients", 2001, "To Left-Bottom" },
    { "Angular gradients", 2002, "To Right-Top" },
    { "Angular gradients", 2003, "To Right-Bottom" },
    { "Angular gradients", 2004, "From Left-Top" },
    { "Angular gradients", 2005, "From Left-Bottom" },
    { "Angular gradients", 2006, "From Right-Top" },
    { "Angular gradients", 2007, "From Right-Bottom" },
    { "Rectangular gradients", 3000, "To Center" },
    { "Rectangular gradients", 3001, "From Center" },
    { "Elliptical gradients", 4000, "To Center" },
    { "Elliptical gradients", 4001, "From Center" },
    { "Conical gradients", 5000, "From Left" },
    { "Conical gradients", 5001, "From Right" },
    { "Conical gradients", 5002, "From Top" },
    { "Conical gradients", 5003, "From Bottom" },
    { "Conical gradients", 5004, "From Left-Top" },
    { "Conical gradients", 5005, "From Left-Bottom" },
    { "Conical gradients", 5006, "From Right-Top" },
    { "Conical gradients", 5007, "From Right-Bottom" },
};

// Group items carry no kind; kinds are told from them by this mark in their item data.
constexpr LPARAM kKindMark = 0x10000;

// The kind of a kind item; FALSE for a group.
BOOL ItemKind(HWND tree, HTREEITEM item, DWORD* kind)
{
    const LPARAM data = GetTreeItemData(tree, item);
    // Kind 2003 (0x7D3) is stored as 0x107D3 and comes back as 2003 once the mark is removed,
    // while groups are stored as 0. On FALSE *kind is not written, so callers keep the kind they
    // had.
    if (!item || !(data & kKindMark))
        return FALSE;
    *kind = static_cast<DWORD>(data & ~kKindMark);
    return TRUE;
}

} // namespace

const GradientKindRow* GetGradientKinds(size_t* count)
{
    // The count is optional. The table is static, so the returned pointer stays good for the whole
    // run and must not be freed.
    if (count)
        *count = std::size(kGradientKinds);
    return kGradientKinds;
}

// Copies the caller's values, so edits stay in m_values until DoDataExchange saves them. With null
// values the defaults stand and DoModal declines to open.
CGradientFillDlg::CGradientFillDlg(GradientFillValues* values, ColorPairList* pairs, CWnd* parent)
    : m_target(values)
    , m_pairs(pairs)
    , m_checkedPairIds(nullptr)
    , m_show(FALSE)
{
    m_pParentWnd = parent;
    if (values)
        m_values = *values;
}

CGradientFillDlg::CGradientFillDlg(
    GradientFillValues* values, ColorPairList* pairs, CDWordArray* checkedPairIds, CWnd* parent)
    : CGradientFillDlg(values, pairs, parent)
{
    // The delegated constructor has set the single-gradient form. These two must change before
    // DoModal, because m_show picks the template there and later decides which controls are
    // exchanged.
    m_checkedPairIds = checkedPairIds;
    m_show = TRUE;
}

CGradientFillDlg::~CGradientFillDlg() = default;

INT_PTR CGradientFillDlg::DoModal()
{
    // DoDataExchange writes through m_target without a test of its own, so a dialog without a
    // target must never open.
    if (!m_target)
        return -1;
    InitModalIndirect(
        FindSlideshowPageDialog(m_show ? IDD_GRADIENT_FILL_SHOW : IDD_GRADIENT_FILL), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CGradientFillDlg::OnInitDialog()
{
    // The base call comes first: it runs DoDataExchange, which attaches the tree, pair and spin
    // members used below and loads the check box that ApplyRandomSteps reads.
    CDialog::OnInitDialog();
    const int count = m_pairs ? static_cast<int>(m_pairs->size()) : 0;
    // An index outside the list falls back to the first pair: the default of -1 becomes 0, and so
    // does 7 in a list of five.
    m_pair.SetPairs(m_pairs, m_checkedPairIds,
        m_values.pairIndex >= 0 && m_values.pairIndex < count ? m_values.pairIndex : 0);
    m_pair.SetCheckMode(m_show);
    // The tree view refers to its state images without owning them, which is why the list is a
    // member and not a local.
    if (m_show && CreateCheckStateImages(m_stateImages))
        m_tree.SetImageList(&m_stateImages, TVSIL_STATE);
    FillTree();
    m_stepsSpin.SetRange(kMinSteps, kMaxSteps);
    // The range is set before the position, which an up-down control holds within it. The mask
    // keeps the low 16 bits, so 65636 would give 100.
    m_stepsSpin.SetPos(static_cast<int>(m_values.steps & 0xFFFF));
    if (m_show) {
        m_stepsToSpin.SetRange(kMinSteps, kMaxSteps);
        m_stepsToSpin.SetPos(static_cast<int>(m_values.stepsTo & 0xFFFF));
    }
    ApplyRandomSteps();
    // Comes after FillTree and SetPairs because it reads their selections. It also covers a kind
    // that is not in the table, for which FillTree selects nothing.
    RefreshPreview();
    // The item dialog has neither the check buttons nor the orders: those tips go unused.
    const CString checkAll = LoadResString(59687), clearAll = LoadResString(59688),
                  random = LoadResString(59689), cycle = LoadResString(59690);
    // The table holds bare pointers into the strings loaded above, so those must be named locals
    // that outlive the AddControlTips call.
    const ControlTip kTips[] = {
        { IDC_GRAD_CHECK_ALL, checkAll },
        { IDC_GRAD_CLEAR_ALL, clearAll },
        { IDC_GRAD_PAIR, "Select color pair" },
        { IDC_GRAD_PAIR_RANDOM, random },
        { IDC_GRAD_RANDOM, random },
        { IDC_GRAD_PAIR_CYCLE, cycle },
        { IDC_GRAD_CYCLE, cycle },
    };
    AddControlTips(m_hWnd, kTips);
    return TRUE;
}

void CGradientFillDlg::FillTree()
{
    // While this is set, OnNotify ignores selection changes, so emptying and refilling the tree
    // does not refresh the preview from a half-built state.
    m_filling = TRUE;
    HWND tree = m_tree.m_hWnd;
    m_tree.DeleteAllItems();
    const char* group = nullptr;
    HTREEITEM node = nullptr, current = nullptr;
    for (const GradientKindRow& row : kGradientKinds) {
        // The step from 1015 to 2000 changes the text from "Linear gradients" to "Angular
        // gradients" and so starts the second root node.
        if (!group || std::strcmp(group, row.group) != 0) {
            group = row.group;
            node = InsertTreeItem(tree, TVI_ROOT, row.group, 0);
            if (m_show)
                SetTreeCheck(tree, node, kTreeUnchecked);
        }
        HTREEITEM item
            = InsertTreeItem(tree, node, row.text, kKindMark | static_cast<LPARAM>(row.value));
        if (m_show) {
            // An empty map, as in fresh GradientFillValues, therefore shows each kind checked;
            // only a stored 0 clears one.
            const auto state = m_values.states.find(row.value);
            const int check
                = state == m_values.states.end() || state->second ? kTreeChecked : kTreeUnchecked;
            SetTreeCheck(tree, item, check);
            UpdateTreeChecks(tree, item, check, FALSE);
        }
        if (row.value == m_values.kind)
            current = item;
    }
    // Cleared before the selection below, so that choosing the current kind can refresh the
    // preview.
    m_filling = FALSE;
    if (current) {
        m_tree.Expand(m_tree.GetParentItem(current), TVE_EXPAND);
        m_tree.SelectItem(current);
    }
}

void CGradientFillDlg::ApplyRandomSteps()
{
    // The single-gradient form has no random range, so the check box is hidden if the template
    // contains it.
    if (!m_show) {
        if (HWND random = ::GetDlgItem(m_hWnd, IDC_GRAD_RANDOM_STEPS)) {
            ::EnableWindow(random, FALSE);
            ::ShowWindow(random, SW_HIDE);
        }
        return;
    }
    // Read from the control, since m_randomSteps changes only during a data exchange and would be
    // out of date right after a click.
    const BOOL random = ::IsDlgButtonChecked(m_hWnd, IDC_GRAD_RANDOM_STEPS) == BST_CHECKED;
    for (int id : { IDC_GRAD_TO_LABEL, IDC_GRAD_STEPS_TO, IDC_GRAD_STEPS_TO_SPIN }) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        ::EnableWindow(control, random);
        ::ShowWindow(control, random ? SW_SHOW : SW_HIDE);
    }
    ::SetDlgItemText(m_hWnd, IDC_GRAD_STEPS_LABEL, random ? "From:" : "Steps:");
}

// Takes a snapshot of the controls into the m_preview members; painting happens later, when
// WM_DRAWITEM reaches DrawPreview. The caller's values are not touched here.
void CGradientFillDlg::RefreshPreview()
{
    DWORD kind = 0;
    // With a group or nothing selected, the last kind remains and the preview goes on showing it.
    if (ItemKind(m_tree.m_hWnd, m_tree.GetSelectedItem(), &kind))
        m_values.kind = kind;
    m_previewValid = TRUE;
    m_previewKind = m_values.kind;
    BOOL read = FALSE;
    const UINT steps = ::GetDlgItemInt(m_hWnd, IDC_GRAD_STEPS, &read, FALSE);
    // An empty or unreadable field counts as 0, which DrawPreview shows as a plain colour. The cap
    // comes before the cast because 4000000000 would turn negative as an int; it becomes 65535
    // here and 256 when painted.
    m_previewSteps = read ? static_cast<int>(std::min(steps, 0xFFFFu)) : 0;
    const int index = m_pair.GetCurSel();
    // Without a valid selection in the list, the colours held in m_values are used.
    if (m_pairs && index >= 0 && index < static_cast<int>(m_pairs->size())) {
        m_previewFirst = (*m_pairs)[static_cast<size_t>(index)].crFirst;
        m_previewSecond = (*m_pairs)[static_cast<size_t>(index)].crSecond;
    } else {
        m_previewFirst = m_values.color1;
        m_previewSecond = m_values.color2;
    }
    if (HWND preview = ::GetDlgItem(m_hWnd, IDC_GRAD_PREVIEW))
        ::InvalidateRect(preview, nullptr, FALSE);
}

// Tries the kit's gradient first; a result of 0 or less falls through to a solid fill. Before the
// first refresh there is no colour to show, so the button face is used.
void CGradientFillDlg::DrawPreview(const DRAWITEMSTRUCT& draw) const
{
    // No steps is no gradient: the first colour alone.
    if (m_previewValid && m_previewSteps > 0
        && KitPaintGradient(draw.hDC, &draw.rcItem, static_cast<int>(m_previewKind), m_previewFirst,
               m_previewSecond, std::min(m_previewSteps, static_cast<int>(kMaxSteps)))
            > 0)
        return;
    HBRUSH brush
        = m_previewValid ? ::CreateSolidBrush(m_previewFirst) : ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(draw.hDC, &draw.rcItem, brush);
    // Only the solid brush was created here; the system colour brush belongs to the system and
    // must not be deleted.
    if (m_previewValid)
        ::DeleteObject(brush);
}

// Loads the controls from m_values, or on saving gathers them into m_values and copies that to the
// caller last. As usual in MFC, a failed range check throws, so the caller's values then stay
// unchanged.
void CGradientFillDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRAD_TREE, m_tree);
    DDX_Control(pDX, IDC_GRAD_PAIR, m_pair);
    DDX_Control(pDX, IDC_GRAD_STEPS_SPIN, m_stepsSpin);
    if (m_show)
        DDX_Control(pDX, IDC_GRAD_STEPS_TO_SPIN, m_stepsToSpin);
    // The radio members are button positions within their group. Any stored order other than 1
    // becomes 0, so one button is always chosen.
    if (!pDX->m_bSaveAndValidate) {
        m_randomSteps = m_values.randomSteps ? 1 : 0;
        m_pairOrder = m_values.pairOrder == 1 ? 1 : 0;
        m_gradientOrder = m_values.gradientOrder == 1 ? 1 : 0;
    }
    // Locals carry the numbers in both directions, so a rejected entry does not reach m_values.
    UINT steps = m_values.steps, stepsTo = m_values.stepsTo;
    DDX_Text(pDX, IDC_GRAD_STEPS, steps);
    DDV_MinMaxUInt(pDX, steps, kMinSteps, kMaxSteps);
    if (m_show) {
        DDX_Check(pDX, IDC_GRAD_RANDOM_STEPS, m_randomSteps);
        DDX_Text(pDX, IDC_GRAD_STEPS_TO, stepsTo);
        // The upper bound is checked only when random steps are on; otherwise its field is hidden,
        // and a bad number in it would block OK out of sight. DDX_Check must run earlier to bring
        // m_randomSteps up to date.
        if (m_randomSteps)
            DDV_MinMaxUInt(pDX, stepsTo, kMinSteps, kMaxSteps);
        DDX_Radio(pDX, IDC_GRAD_PAIR_RANDOM, m_pairOrder);
        DDX_Radio(pDX, IDC_GRAD_RANDOM, m_gradientOrder);
    }
    if (!pDX->m_bSaveAndValidate)
        return;
    m_values.steps = steps;
    DWORD kind = 0;
    if (ItemKind(m_tree.m_hWnd, m_tree.GetSelectedItem(), &kind))
        m_values.kind = kind;
    const int index = m_pair.GetCurSel();
    // Stored even when nothing is selected; the colours below then keep their earlier values.
    m_values.pairIndex = index;
    if (m_pairs && index >= 0 && index < static_cast<int>(m_pairs->size())) {
        m_values.color1 = (*m_pairs)[static_cast<size_t>(index)].crFirst;
        m_values.color2 = (*m_pairs)[static_cast<size_t>(index)].crSecond;
    }
    if (m_show) {
        m_values.stepsTo = stepsTo;
        m_values.randomSteps = m_randomSteps ? 1 : 0;
        m_values.pairOrder = m_pairOrder == 1 ? 1 : 0;
        m_values.gradientOrder = m_gradientOrder == 1 ? 1 : 0;
        // Rebuilt from the tree, so old entries vanish and each kind gets an explicit 0 or 1.
        // Unchecking 1003 stores states[1003] = 0, which FillTree reads back as unchecked. Group
        // items fail ItemKind and are left out.
        m_values.states.clear();
        HWND tree = m_tree.m_hWnd;
        ForEachTreeItem(tree, [&](HTREEITEM item, int) {
            DWORD value = 0;
            if (ItemKind(tree, item, &value))
                m_values.states[value] = GetTreeCheck(tree, item) == kTreeChecked ? 1 : 0;
        });
    }
    *m_target = m_values;
}

BOOL CGradientFillDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_GRAD_STEPS && code == EN_CHANGE) {
        // The edit box can report a change before the exchange has attached the tree. Skipping it
        // loses nothing, as OnInitDialog ends with a refresh of its own.
        if (m_tree.m_hWnd)
            RefreshPreview();
        return TRUE;
    }
    if (code == BN_CLICKED && m_show)
        switch (id) {
        case IDC_GRAD_CHECK_ALL:
            SetAllTreeChecks(m_tree.m_hWnd, kTreeChecked);
            return TRUE;
        case IDC_GRAD_CLEAR_ALL:
            SetAllTreeChecks(m_tree.m_hWnd, kTreeUnchecked);
            return TRUE;
        // No refresh is needed, because the preview uses the first steps field whether or not the
        // range is shown.
        case IDC_GRAD_RANDOM_STEPS:
            ApplyRandomSteps();
            return TRUE;
        default:
            break;
        }
    return CDialog::OnCommand(wParam, lParam);
}

// Handles the tree's notices. The return value says the notice was dealt with, while *pResult
// carries the answer to the tree, where nonzero suppresses its default action.
BOOL CGradientFillDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != IDC_GRAD_TREE)
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT result = 0;
    HWND tree = m_tree.m_hWnd;
    switch (header->code) {
    case TVN_SELCHANGED:
        if (!m_filling)
            RefreshPreview();
        break;
    case NM_CLICK:
        if (m_show)
            OnCheckTreeClick(tree);
        break;
    case NM_DBLCLK:
        // A double click on a check mark is answered with nonzero, so the tree does not also
        // expand or collapse the node.
        result = m_show && IsOnTreeStateIcon(tree);
        break;
    case TVN_KEYDOWN:
        // A key used for the check marks is answered with nonzero, which keeps it out of the
        // tree's incremental search.
        result = m_show && OnCheckTreeKeyDown(tree, reinterpret_cast<const NMTVKEYDOWN*>(lParam));
        break;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CGradientFillDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM && wParam == IDC_GRAD_PREVIEW && lParam) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    // The sender is not examined: any such notice rereads the kind, steps and colours together.
    if (message == CORVA_COLORCTRL_CHANGED) {
        RefreshPreview();
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}
