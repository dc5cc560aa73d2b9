// platform/win32/comctl/tree_view_input.cpp
//
// The tree view's input (internal/tree_view_impl.h): the scroll bar, clicks on buttons,
// check boxes and labels, drags, keys, type-ahead and the edit box of an item's label.
#include "platform/win32/comctl/internal/tree_view_impl.h"

#include <algorithm>

namespace glimmora::comctl {

// --- Input -----------------------------------------------------------------------------------

void TreeView::OnScroll(int code, int thumbPos)
{
    int page = std::max(1, RowsPerPage());
    if (auto top = ScrolledPos(code, m_top, 1, page, thumbPos, static_cast<int>(m_rows.size())))
        SetTop(*top);
}

// The scroll bar is tried first, then the row's button, check box and label. A press on the bar
// returns before m_clicked, m_downAt and m_editOnUp are touched.
void TreeView::OnButtonDown(UINT msg, POINT pt)
{
    CancelPendingEdit();
    // A click that only brings the focus to the tree edits nothing, even on the selected item.
    const bool hadFocus = m_pressFocus.HadFocus(m_hwnd);
    if (!hadFocus)
        SetFocus(m_hwnd);
    int code = m_vbar.HitTest(pt);
    if (msg == WM_LBUTTONDOWN && code >= 0) {
        // A thumb drag is measured from where it began, so the top row and the point are kept; the
        // capture keeps mouse messages coming when the pointer leaves the window.
        if (code == SB_THUMBTRACK) {
            m_thumb = true;
            m_thumbFrom = m_top;
            m_thumbAt = pt;
            SetCapture(m_hwnd);
        } else {
            OnScroll(code, 0);
        }
        return;
    }
    UINT flags = 0;
    TreeNode* n = HitTest(pt, &flags);
    m_clicked = msg == WM_LBUTTONDOWN ? n : nullptr;
    m_downAt = pt;
    m_dragged = false;
    m_editOnUp = false;
    if (!n || msg != WM_LBUTTONDOWN)
        return;
    if (flags & TVHT_ONITEMBUTTON) {
        Expand(n, TVE_TOGGLE, true);
        m_clicked = nullptr;
        return;
    }
    if ((flags & TVHT_ONITEMSTATEICON) && (style() & TVS_CHECKBOXES)) {
        // The state image index sits in bits 12 to 15, with 2 for checked. 0x2000 becomes 0x1000;
        // anything else, 0 included, becomes 0x2000. The other state bits are kept.
        UINT image = n->state & TVIS_STATEIMAGEMASK;
        n->state
            = (n->state & ~TVIS_STATEIMAGEMASK) | (image == (2u << 12) ? (1u << 12) : (2u << 12));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    if (flags
        & (TVHT_ONITEMLABEL | TVHT_ONITEMICON
            | ((style() & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0u))) {
        // Worked out before Select, because n == m_caret has to compare with the selection as it
        // stood before this click; afterwards the clicked item could already be the caret, and a
        // first click would ask for an edit.
        m_editOnUp
            = hadFocus && (style() & TVS_EDITLABELS) && n == m_caret && (flags & TVHT_ONITEMLABEL);
        Select(n, TVC_BYMOUSE);
    }
}

void TreeView::OnKey(UINT vk)
{
    NMTVKEYDOWN nm {};
    nm.wVKey = static_cast<WORD>(vk);
    if (Notify(nm.hdr, TVN_KEYDOWN))
        return; // the parent took the key
    // The parent's handler may have changed the tree, so the rows are brought up to date after it
    // returns; row and last below index this list.
    Rebuild();
    if (m_rows.empty())
        return;
    int row = m_caret ? RowOf(m_caret) : -1;
    int last = static_cast<int>(m_rows.size()) - 1;
    int page = std::max(1, RowsPerPage());
    // The clamp lets the cases below pass rows off either end: Up on row 0 asks for -1 and stays
    // at 0, and Down with no caret asks for -1 + 1, the first row.
    auto go = [&](int r) {
        Select(m_rows[static_cast<size_t>(std::clamp(r, 0, last))], TVC_BYKEYBOARD);
    };
    switch (vk) {
    case VK_UP:
        go(row < 0 ? 0 : row - 1);
        break;
    case VK_DOWN:
        go(row + 1);
        break;
    case VK_HOME:
        go(0);
        break;
    case VK_END:
        go(last);
        break;
    case VK_PRIOR:
        go(row - (page - 1));
        break;
    case VK_NEXT:
        go(row + (page - 1));
        break;
    case VK_LEFT:
        // Left closes an open item first, and moves to the parent on the next press. A top-level
        // item goes no further, since m_root has no row.
        if (m_caret && (m_caret->state & TVIS_EXPANDED))
            Expand(m_caret, TVE_COLLAPSE, true);
        else if (m_caret && m_caret->parent != &m_root)
            Select(m_caret->parent, TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        if (m_caret && !(m_caret->state & TVIS_EXPANDED) && HasChildren(m_caret))
            Expand(m_caret, TVE_EXPAND, true);
        else if (m_caret && !m_caret->children.empty())
            Select(m_caret->children.front(), TVC_BYKEYBOARD);
        break;
    case VK_ADD:
        if (m_caret)
            Expand(m_caret, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (m_caret)
            Expand(m_caret, TVE_COLLAPSE, true);
        break;
    case VK_SPACE:
        if (m_caret && (style() & TVS_CHECKBOXES)) {
            UINT image = m_caret->state & TVIS_STATEIMAGEMASK;
            m_caret->state = (m_caret->state & ~TVIS_STATEIMAGEMASK)
                | (image == (2u << 12) ? (1u << 12) : (2u << 12));
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        break;
    default:
        break;
    }
}

// Typing a name selects the next row shown whose label starts with it, as the keys that walk
// the rows do: only the rows of expanded items are looked at.
void TreeView::OnChar(UINT ch)
{
    Rebuild();
    if (m_rows.empty() || !m_typeAhead.Add(ch))
        return;
    const std::string& name = m_typeAhead.Name();
    const int count = static_cast<int>(m_rows.size());
    const int caret = m_caret ? RowOf(m_caret) : -1;
    // A name still being typed tests the caret's own row first, so a longer prefix can keep the
    // selection; a new name starts one row below. With 5 rows and the caret on row 4, from is 5
    // and the remainder wraps it to row 0, so the caret's row is tested last.
    const int from = caret < 0 ? 0 : m_typeAhead.Continued() ? caret : caret + 1;
    for (int k = 0; k < count; ++k) {
        TreeNode* n = m_rows[static_cast<size_t>((from + k) % count)];
        if (strncasecmp(TextOf(n).c_str(), name.c_str(), name.size()) == 0) {
            Select(n, TVC_BYKEYBOARD);
            return;
        }
    }
}

void TreeView::CancelPendingEdit()
{
    if (!m_editPending)
        return;
    m_editPending = nullptr;
    KillTimer(m_hwnd, kLabelEditTimer);
}

HWND TreeView::BeginEdit(TreeNode* n)
{
    CancelPendingEdit();
    // Closing an edit already open notifies the parent, whose handler may delete n, hence the Live
    // test after it and again after TVN_BEGINLABELEDIT.
    EndEdit(true);
    if (!Live(n))
        return nullptr;
    NMTVDISPINFO di {};
    di.item = Describe(n);
    std::string text = TextOf(n);
    di.item.mask |= TVIF_TEXT;
    di.item.pszText = const_cast<char*>(text.c_str());
    if (Notify(di.hdr, TVN_BEGINLABELEDIT) || !Live(n))
        return nullptr;
    EnsureVisible(n);
    int row = RowOf(n);
    if (row < 0)
        return nullptr;
    RECT button, state, icon, label;
    Parts(n, row, &button, &state, &icon, &label);
    RECT r = RowRect(row);
    // The box leaves 40 pixels to type in and asks for at least 80, cut at the row's right edge: a
    // label from 20 to 50 gives max(90, 100), so 100.
    int right = std::max(static_cast<int>(label.right) + 40, static_cast<int>(label.left) + 80);
    RECT box { label.left, r.top, std::min(right, static_cast<int>(r.right)), r.bottom };
    HWND edit = CreateLabelEdit(m_hwnd, text, box);
    if (!edit)
        return nullptr;
    // Set before the procedure is attached, since EditProc passes messages straight on for a
    // window that is not m_edit.
    m_edit = edit;
    m_editNode = n;
    AttachLabelEdit(edit, m_hwnd, kTreeEditProp, font(), EditProc, &m_editProc);
    return edit;
}

void TreeView::EndEdit(bool commit)
{
    HWND edit = m_edit;
    if (!edit)
        return;
    TreeNode* n = m_editNode;
    m_edit = nullptr; // the edit's focus loss and destruction end nothing more
    m_editNode = nullptr;
    char text[260] {};
    GetWindowText(edit, text, sizeof text);
    // Asked before the edit is hidden, as hiding a window can take the focus from it.
    bool hadFocus = GetFocus() == edit;
    ShowWindow(edit, SW_HIDE);
    if (Live(n)) {
        NMTVDISPINFO di {};
        di.item = Describe(n);
        di.item.mask |= TVIF_TEXT;
        di.item.pszText = commit ? text : nullptr;
        di.item.cchTextMax = sizeof text;
        // A nonzero answer accepts the new text. The handler may also have deleted the item, so n
        // is tested again before it is written to.
        if (Notify(di.hdr, TVN_ENDLABELEDIT) && commit && Live(n)) {
            n->text = text;
            n->textCallback = false;
        }
    }
    DestroyLabelEdit(edit, m_hwnd, kTreeEditProp, m_editProc, hadFocus);
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

LRESULT TreeView::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto tree = reinterpret_cast<HWND>(GetProp(hwnd, kTreeEditProp));
    auto* self = tree ? ControlOf<TreeView>(tree, WC_TREEVIEW) : nullptr;
    WNDPROC next = self && self->m_editProc ? self->m_editProc : DefWindowProc;
    if (!self || self->m_edit != hwnd)
        return CallWindowProc(next, hwnd, msg, wParam, lParam);
    return LabelEditMessage(
        hwnd, msg, wParam, lParam, next, [self](bool commit) { self->EndEdit(commit); });
}

} // namespace glimmora::comctl
