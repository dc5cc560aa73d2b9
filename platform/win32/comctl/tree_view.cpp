// platform/win32/comctl/tree_view.cpp
//
// The tree view. The items form a tree under a hidden root; the rows shown are the items
// whose ancestors are all expanded, kept as a list (m_rows) that is rebuilt when the tree
// changes shape, so painting, hit tests and keys work on row numbers. Rows are all one
// height; the vertical scroll bar is drawn inside the client area as the list view's is.
//
// Expansion follows the platform: a user's expand or collapse is always announced; an
// expansion by TVM_EXPAND is announced only until the item has been expanded once
// (TVIS_EXPANDEDONCE), and TVE_COLLAPSERESET deletes the children and clears that flag,
// so the next expansion asks the parent to fill the item again.
//
// This file keeps the items, the selection and the expansion, and answers the messages; the
// rows, their geometry and painting are tree_view_paint.cpp's, the input tree_view_input.cpp's.
#include "platform/win32/comctl/internal/tree_view_impl.h"

#include <algorithm>
#include <memory>
#include <string>

namespace glimmora::comctl {

// --- Items -----------------------------------------------------------------------------------

std::string TreeView::TextOf(TreeNode* n)
{
    // Stored text is returned directly. Otherwise the parent is asked by TVN_GETDISPINFO, and n is
    // not touched after that call, since the parent may delete the item while answering.
    if (!n->textCallback)
        return n->text;
    NMTVDISPINFO di {};
    di.item = Describe(n);
    di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    // An empty buffer before the call means a parent that does not answer yields an empty text
    // instead of the previous item's.
    m_dispText[0] = '\0';
    di.item.pszText = m_dispText;
    di.item.cchTextMax = sizeof m_dispText;
    Notify(di.hdr, TVN_GETDISPINFO);
    // The parent may fill m_dispText or point pszText at a string of its own, so both are
    // accepted. A null or LPSTR_TEXTCALLBACK answer becomes an empty text.
    const char* t = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : "";
    // The length is bounded, to the buffer less one byte for m_dispText and to 4096 for the
    // parent's own string. The copy keeps the result valid when the next call reuses m_dispText.
    return std::string(t, strnlen(t, t == m_dispText ? sizeof m_dispText - 1 : 4096));
}

bool TreeView::HasChildren(TreeNode* n)
{
    // Real children outweigh cChildren. With none inserted, a cChildren of 1 still makes the item
    // count as a parent, so a folder can be filled when it is first opened.
    if (!n->children.empty())
        return true;
    // I_CHILDRENCALLBACK is -1, so it has to be told apart before the sign test, which would take
    // it for no children.
    if (n->cChildren != I_CHILDRENCALLBACK)
        return n->cChildren > 0;
    NMTVDISPINFO di {};
    di.item = Describe(n);
    di.item.mask = TVIF_CHILDREN | TVIF_HANDLE | TVIF_PARAM;
    // Cleared so that a parent that leaves the notification unanswered means no children.
    di.item.cChildren = 0;
    Notify(di.hdr, TVN_GETDISPINFO);
    return di.item.cChildren > 0;
}

void TreeView::ApplyItem(TreeNode& n, const TVITEM& item)
{
    // Only the fields named in the mask change. Insert relies on this to leave the others of a new
    // node at their defaults, SetItem to keep what the item had.
    if (item.mask & TVIF_TEXT) {
        n.textCallback = item.pszText == LPSTR_TEXTCALLBACK;
        n.text = n.textCallback || !item.pszText ? std::string() : std::string(item.pszText);
    }
    if (item.mask & TVIF_IMAGE)
        n.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        n.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_CHILDREN)
        n.cChildren = item.cChildren;
    if (item.mask & TVIF_PARAM)
        n.lParam = item.lParam;
    if (item.mask & TVIF_STATE) {
        // Selection follows the caret and is set by selecting; the rest is the item's.
        UINT mask = item.stateMask & ~TVIS_SELECTED;
        // Bits outside the mask are kept. State 0x0060 (expanded, expanded once) with stateMask
        // and state both 0x0010 (bold) becomes 0x0070.
        n.state = (n.state & ~mask) | (item.state & mask);
    }
}

HTREEITEM TreeView::Insert(const TVINSERTSTRUCT* ins)
{
    if (!ins)
        return nullptr;
    // TVI_ROOT and null stand for the hidden root here. When no parent comes back, the insertion
    // fails before anything is allocated.
    TreeNode* parent = ParentOf(ins->hParent);
    if (!parent)
        return nullptr;
    auto& siblings = parent->children;
    size_t at = siblings.size();
    // Held by a unique_ptr until its place is known, so the early return for a bad hInsertAfter
    // frees it.
    auto node = std::make_unique<TreeNode>();
    ApplyItem(*node, ins->item);
    node->parent = parent;
    // Top-level items have depth 0, and each level below adds one. The hidden root is not counted.
    node->depth = parent == &m_root ? 0 : parent->depth + 1;
    HTREEITEM after = ins->hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        at = 0;
        // Walks past every sibling that sorts before or equal, ignoring case, so equal texts stay
        // in insertion order: "c" put among "a", "C", "d" lands at index 2. The siblings must
        // already be in order for this to find the right place.
        while (
            at < siblings.size() && strcasecmp(siblings[at]->text.c_str(), node->text.c_str()) <= 0)
            ++at;
    } else if (after && after != TVI_LAST) {
        // The handle is only compared with the siblings and not followed, so a stale one simply
        // isn't found.
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it == siblings.end())
            return nullptr; // not a child of that parent
        at = static_cast<size_t>(it - siblings.begin()) + 1;
    }
    TreeNode* raw = node.release();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), raw);
    // From here on the handle passes Live, which the message handlers ask before they follow one.
    m_live.insert(raw);
    m_rowsDirty = true;
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return raw;
}

BOOL TreeView::SetItem(const TVITEM* item)
{
    if (!item || !Live(item->hItem))
        return FALSE;
    TreeNode* n = item->hItem;
    // TVIS_EXPANDED can be flipped through the state field. That changes which rows are shown, so
    // the rows are rebuilt, but unlike Expand this sends no expansion notifications.
    bool wasExpanded = (n->state & TVIS_EXPANDED) != 0;
    ApplyItem(*n, *item);
    if (wasExpanded != ((n->state & TVIS_EXPANDED) != 0)) {
        m_rowsDirty = true;
        Relayout();
    }
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL TreeView::GetItem(TVITEM* item)
{
    if (!item || !Live(item->hItem))
        return FALSE;
    TreeNode* n = item->hItem;
    // May ask the parent for the text, and so run its code in the middle of this call.
    if (item->mask & TVIF_TEXT)
        CopyText(TextOf(n), item->pszText, item->cchTextMax);
    if (!Live(n))
        return FALSE; // the parent deleted it while answering
    if (item->mask & TVIF_IMAGE)
        item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = n->selectedImage;
    // The callback value is handed back as it is, without asking the parent. Any other answer is
    // reduced to 1 or 0, and inserted children count even if cChildren is 0.
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = n->cChildren == I_CHILDRENCALLBACK
            ? I_CHILDRENCALLBACK
            : (!n->children.empty() || n->cChildren > 0 ? 1 : 0);
    if (item->mask & TVIF_PARAM)
        item->lParam = n->lParam;
    // TVIS_SELECTED is not kept in the node: ApplyItem drops it, and it is worked out from m_caret
    // whenever the state is read.
    if (item->mask & TVIF_STATE)
        item->state = (n->state | (n == m_caret ? TVIS_SELECTED : 0u)) & item->stateMask;
    return TRUE;
}

TVITEM TreeView::Describe(TreeNode* n) const
{
    TVITEM item {};
    // No item gives an all-zero description, which is how Select tells the parent that nothing was
    // or will be selected.
    if (!n)
        return item;
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    item.hItem = n;
    item.state = n->state | (n == m_caret ? TVIS_SELECTED : 0u);
    item.stateMask = 0xFFFFu;
    item.lParam = n->lParam;
    item.iImage = n->image;
    item.iSelectedImage = n->selectedImage;
    return item;
}

// Children first, then the item: each hears TVN_DELETEITEM while its data is still there.
void TreeView::DeleteNode(TreeNode* n, bool notify)
{
    // Each call removes the last child from this list, which is what ends the loop. Going from the
    // back spares moving the remaining siblings.
    while (!n->children.empty())
        DeleteNode(n->children.back(), notify);
    // The root is a member of the tree view and not allocated, so only its children are deleted.
    if (n == &m_root)
        return;
    if (notify) {
        NMTREEVIEW nm {};
        nm.itemOld = Describe(n);
        Notify(nm.hdr, TVN_DELETEITEM);
    }
    // Every member that may point at the node is let go before the memory is freed. A new member
    // holding a TreeNode* needs a line here too.
    if (m_caret == n)
        m_caret = nullptr;
    if (m_dropHilite == n)
        m_dropHilite = nullptr;
    // False abandons the edit and its text, as a cancelling TVM_ENDEDITLABELNOW does.
    if (m_editNode == n)
        EndEdit(false);
    if (m_clicked == n)
        m_clicked = nullptr;
    if (m_editPending == n)
        CancelPendingEdit();
    auto& siblings = n->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
    // Taken out of the live set before it is freed, so that handles still held by the parent fail
    // the Live check.
    m_live.erase(n);
    delete n;
    // m_rows may still name the freed node, so it must be rebuilt before a row is read again.
    m_rowsDirty = true;
}

BOOL TreeView::Delete(HTREEITEM h)
{
    // A null handle means the same as TVI_ROOT: the whole tree is emptied.
    if (h == TVI_ROOT || !h) {
        DeleteNode(&m_root, true);
    } else {
        if (!Live(h))
            return FALSE;
        // The selection moves off a deleted item: to a sibling after it, before it, or its parent.
        bool caretInside = false;
        // Walks up from the caret, starting with the caret itself, so deleting either the selected
        // item or one of its ancestors counts.
        for (TreeNode* p = m_caret; p; p = p->parent)
            caretInside = caretInside || p == h;
        // Chosen before the deletion, while h and its place among its siblings still exist. Of A,
        // B, C, deleting B picks C and deleting C picks B. A lone top-level item leaves no
        // selection.
        TreeNode* next = nullptr;
        if (caretInside) {
            auto& sib = h->parent->children;
            auto it = std::find(sib.begin(), sib.end(), h);
            if (it + 1 != sib.end())
                next = *(it + 1);
            else if (it != sib.begin())
                next = *(it - 1);
            else if (h->parent != &m_root)
                next = h->parent;
        }
        DeleteNode(h, true);
        // The parent runs during TVN_DELETEITEM and may have deleted next as well. The caret is
        // already null here, so if the parent refuses the new selection, nothing stays selected.
        if (next && Live(next))
            Select(next, TVC_UNKNOWN);
    }
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

HTREEITEM TreeView::NextItem(UINT code, HTREEITEM h)
{
    // The visible codes read m_rows, which may be out of date after an insertion, deletion or
    // sort.
    Rebuild();
    auto sibling = [&](TreeNode* n, int dir) -> TreeNode* {
        auto& sib = n->parent->children;
        auto it = std::find(sib.begin(), sib.end(), n);
        if (dir > 0)
            return it + 1 != sib.end() ? *(it + 1) : nullptr;
        return it != sib.begin() ? *(it - 1) : nullptr;
    };
    // These codes need no live item: they either ignore h or, for TVGN_CHILD, accept the root
    // through ParentOf. The second switch follows h, so the Live check stands between the two.
    switch (code) {
    case TVGN_ROOT:
        return m_root.children.empty() ? nullptr : m_root.children.front();
    case TVGN_CARET:
        return m_caret;
    case TVGN_DROPHILITE:
        return m_dropHilite;
    case TVGN_FIRSTVISIBLE:
        return m_top < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(m_top)]
                                                       : nullptr;
    case TVGN_LASTVISIBLE:
        // The last row of the whole list, even when it is scrolled out of view.
        return m_rows.empty() ? nullptr : m_rows.back();
    case TVGN_CHILD: {
        TreeNode* p = ParentOf(h);
        return p && !p->children.empty() ? p->children.front() : nullptr;
    }
    default:
        break;
    }
    if (!Live(h))
        return nullptr;
    switch (code) {
    case TVGN_NEXT:
        return sibling(h, 1);
    case TVGN_PREVIOUS:
        return sibling(h, -1);
    case TVGN_PARENT:
        // The hidden root is not given out as a handle, so a top-level item has no parent.
        return h->parent == &m_root ? nullptr : h->parent;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        int row = RowOf(h);
        // An item under a collapsed ancestor has no row. Without this check, stepping forward from
        // -1 would give row 0.
        if (row < 0)
            return nullptr;
        row += code == TVGN_NEXTVISIBLE ? 1 : -1;
        return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)]
                                                                 : nullptr;
    }
    default:
        return nullptr;
    }
}

BOOL TreeView::SortChildren(TreeNode* parent, bool recurse, PFNTVCOMPARE compare, LPARAM lParamSort)
{
    if (!parent)
        return FALSE;
    auto& c = parent->children;
    if (compare) {
        // Stable, so items that compare equal keep their order. The callback gets the items'
        // lParam values, not their handles, and must order them consistently.
        std::stable_sort(c.begin(), c.end(), [&](TreeNode* a, TreeNode* b) {
            return compare(a->lParam, b->lParam, lParamSort) < 0;
        });
    } else {
        std::stable_sort(c.begin(), c.end(), [](TreeNode* a, TreeNode* b) {
            return strcasecmp(a->text.c_str(), b->text.c_str()) < 0;
        });
    }
    if (recurse)
        for (TreeNode* child : c)
            SortChildren(child, true, compare, lParamSort);
    // Only the order changes. Handles are node pointers, so the caret and the other remembered
    // items stay right.
    m_rowsDirty = true;
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

// --- Selection and expansion -----------------------------------------------------------------

bool TreeView::Select(TreeNode* n, UINT action)
{
    // Selecting the current item again succeeds with no notification. A null n clears the
    // selection and takes the same path as any other change.
    if (n == m_caret)
        return true;
    NMTREEVIEW nm {};
    nm.action = action;
    nm.itemOld = Describe(m_caret);
    nm.itemNew = Describe(n);
    if (Notify(nm.hdr, TVN_SELCHANGING))
        return false;
    // The parent may have deleted the new item while answering TVN_SELCHANGING.
    if (n && !Live(n))
        return false;
    TreeNode* old = m_caret;
    m_caret = n;
    if (n)
        EnsureVisible(n);
    InvalidateRect(m_hwnd, nullptr, FALSE);
    // Described afresh, because the old item may have been deleted by the parent during the
    // notifications since, including those sent as ancestors are opened.
    nm.itemOld = Describe(Live(old) ? old : nullptr);
    nm.itemNew = Describe(n);
    Notify(nm.hdr, TVN_SELCHANGED);
    return true;
}

bool TreeView::Expand(TreeNode* n, UINT code, bool byUser)
{
    if (!Live(n))
        return false;
    // Keeps the two action bits and drops modifiers: TVE_COLLAPSE with TVE_COLLAPSERESET is 0x8001
    // and gives 1. TVE_COLLAPSERESET alone gives 0 and is refused below.
    UINT kind = code & TVE_TOGGLE;
    bool expanded = (n->state & TVIS_EXPANDED) != 0;
    if (kind == TVE_TOGGLE)
        kind = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (kind == TVE_EXPAND && expanded)
        return true;
    // A reset still goes ahead on a collapsed item, since its children have to be deleted.
    if (kind == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET))
        return true;
    if (kind != TVE_EXPAND && kind != TVE_COLLAPSE)
        return false;
    bool announce = byUser || kind == TVE_COLLAPSE || !(n->state & TVIS_EXPANDEDONCE);
    NMTREEVIEW nm {};
    // The resolved action, so a toggle reaches the parent as an expand or a collapse.
    nm.action = kind;
    nm.itemNew = Describe(n);
    if (announce && (Notify(nm.hdr, TVN_ITEMEXPANDING) || !Live(n)))
        return false;
    if (kind == TVE_EXPAND) {
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        n->state &= ~TVIS_EXPANDED;
        // A selection inside what folds away moves up to the folded item.
        for (TreeNode* p = m_caret ? m_caret->parent : nullptr; p; p = p->parent)
            if (p == n) {
                // Select opens only the ancestors of n, not n itself, so the fold just made stays
                // closed.
                Select(n, TVC_UNKNOWN);
                break;
            }
        if (code & TVE_COLLAPSERESET) {
            while (!n->children.empty())
                DeleteNode(n->children.back(), true);
            n->state &= ~TVIS_EXPANDEDONCE;
        }
    }
    m_rowsDirty = true;
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    // Checked again because the parent may have deleted n during the selection or deletion
    // notifications above.
    if (announce && Live(n)) {
        nm.itemNew = Describe(n);
        Notify(nm.hdr, TVN_ITEMEXPANDED);
    }
    return true;
}

void TreeView::EnsureVisible(TreeNode* n)
{
    // The ancestors are gathered first because each expansion may call the parent, which can
    // delete items. Following parent pointers between expansions could then lead through freed
    // nodes.
    std::vector<TreeNode*> chain;
    for (TreeNode* p = n->parent; p && p != &m_root; p = p->parent)
        chain.push_back(p);
    // From the outermost ancestor inward, each checked to be still alive.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (Live(*it) && !((*it)->state & TVIS_EXPANDED))
            Expand(*it, TVE_EXPAND, false);
    if (!Live(n))
        return;
    Rebuild();
    int row = RowOf(n);
    // Scrolls no further than needed. With m_top 5 and a page of 10, row 17 sets the top to 17 -
    // 10 + 1 = 8, making it the last full row.
    int page = std::max(1, RowsPerPage());
    if (row < m_top)
        SetTop(row);
    else if (row >= m_top + page)
        SetTop(row - page + 1);
}

// --- Messages --------------------------------------------------------------------------------

LRESULT TreeView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
    case WM_DESTROY:
        // Editing ends first, while the item being edited still exists. The items then go one by
        // one, with their notifications.
        CancelPendingEdit();
        EndEdit(false);
        DeleteNode(&m_root, true); // the parent frees every item's data
        return 0;
    case WM_SIZE:
        Relayout();
        return 0;
    case TVM_INSERTITEM:
        return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
    case TVM_DELETEITEM:
        return Delete(item);
    case TVM_EXPAND:
        return Live(item) && Expand(item, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // On entry the start of the RECT holds the item's handle, so it must be read before the
        // rectangle is written over it.
        HTREEITEM h = *reinterpret_cast<HTREEITEM*>(r);
        Rebuild();
        int row = Live(h) ? RowOf(h) : -1;
        if (row < 0)
            return FALSE;
        if (wParam) {
            RECT button, state, icon, label;
            Parts(h, row, &button, &state, &icon, &label);
            *r = label;
        } else {
            *r = RowRect(row);
        }
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Every item counts, those under collapsed ancestors too.
        return static_cast<LRESULT>(m_live.size());
    case TVM_GETVISIBLECOUNT:
        return RowsPerPage();
    case TVM_GETINDENT:
        return m_indent;
    case TVM_SETINDENT:
        m_indent = std::max(8, static_cast<int>(wParam));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case TVM_SETIMAGELIST: {
        // The previous list goes back to the caller and is not destroyed here. Row height depends
        // on the normal images, hence the new layout.
        HIMAGELIST* slot = wParam == TVSIL_NORMAL ? &m_images
            : wParam == TVSIL_STATE               ? &m_stateImages
                                                  : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_NORMAL ? m_images
                : wParam == TVSIL_STATE                         ? m_stateImages
                                                                : nullptr);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(static_cast<UINT>(wParam), item));
    case TVM_SELECTITEM:
        switch (wParam) {
        case TVGN_CARET:
            // Null is let through and clears the selection, or the drop highlight in the next
            // case. Only a stale handle is refused.
            if (item && !Live(item))
                return FALSE;
            return Select(item, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
            if (item && !Live(item))
                return FALSE;
            m_dropHilite = item;
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!Live(item))
                return FALSE;
            // Opens the ancestors first so that the item has a row, then that row is moved to the
            // top.
            EnsureVisible(item);
            SetTop(RowOf(item));
            return TRUE;
        default:
            return FALSE;
        }
    case TVM_GETITEM:
        return GetItem(reinterpret_cast<TVITEM*>(lParam));
    case TVM_SETITEM:
        return SetItem(reinterpret_cast<const TVITEM*>(lParam));
    case TVM_GETITEMSTATE: {
        auto h = reinterpret_cast<HTREEITEM>(wParam);
        if (!Live(h))
            return 0;
        return (h->state | (h == m_caret ? TVIS_SELECTED : 0u)) & static_cast<UINT>(lParam);
    }
    case TVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(BeginEdit(Live(item) ? item : nullptr));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_edit);
    case TVM_ENDEDITLABELNOW: {
        // Noted beforehand, since the result says whether an edit was under way when the message
        // came.
        bool editing = m_edit != nullptr;
        EndEdit(wParam == 0);
        return editing ? TRUE : FALSE;
    }
    case TVM_HITTEST: {
        auto* ht = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!ht)
            return 0;
        ht->hItem = HitTest(ht->pt, &ht->flags);
        return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_SORTCHILDREN:
        return SortChildren(ParentOf(item), wParam != 0, nullptr, 0);
    case TVM_SORTCHILDRENCB: {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!cb || !cb->lpfnCompare)
            return FALSE;
        return SortChildren(ParentOf(cb->hParent), false, cb->lpfnCompare, cb->lParam);
    }
    case TVM_ENSUREVISIBLE:
        if (!Live(item))
            return FALSE;
        EnsureVisible(item);
        return TRUE;
    case TVM_SETITEMHEIGHT: {
        // The height in use, taken before the change, because the message returns the previous
        // one.
        int old = RowHeightFor(font(), m_images, m_itemHeight);
        // A height that is zero or negative as a 16-bit value is stored as 0, so -1 drops the
        // fixed height and leaves it to RowHeightFor.
        m_itemHeight
            = static_cast<int>(static_cast<short>(wParam)) > 0 ? static_cast<int>(wParam) : 0;
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return RowHeightFor(font(), m_images, m_itemHeight);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        COLORREF* slot = msg == TVM_SETBKCOLOR ? &m_bk : &m_text;
        COLORREF old = *slot;
        *slot = static_cast<COLORREF>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        // An unset colour is reported as -1, not as the CLR_DEFAULT value kept inside.
        return old == CLR_DEFAULT ? static_cast<LRESULT>(-1) : old;
    }
    case TVM_GETBKCOLOR:
        return m_bk == CLR_DEFAULT ? static_cast<LRESULT>(-1) : m_bk;
    case TVM_GETTEXTCOLOR:
        return m_text == CLR_DEFAULT ? static_cast<LRESULT>(-1) : m_text;
    case WM_GETDLGCODE:
        // In a dialog, this keeps arrow keys and characters coming here instead of moving between
        // the controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        if (msg == WM_KILLFOCUS)
            CancelPendingEdit();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        NMHDR nm {};
        Notify(nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        m_pressFocus.Announce(m_hwnd);
        return DefaultMessage(msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(msg, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_MOUSEMOVE: {
        POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        if (m_thumb) {
            // Measured from where the drag began and not from the last move, so rounding does not
            // add up along the way.
            SetTop(m_vbar.PosForDrag(m_thumbFrom, pt.y - m_thumbAt.y));
        } else if (Live(m_clicked) && (wParam & MK_LBUTTON) && !m_dragged
            && !(style() & TVS_DISABLEDRAGDROP)
            && (std::abs(pt.x - m_downAt.x) > 4 || std::abs(pt.y - m_downAt.y) > 4)) {
            // Held and moved: the parent carries out the drag (a folder onto another).
            m_dragged = true;
            // A press that became a drag must not start a label edit on release. m_dragged
            // likewise keeps TVN_BEGINDRAG to one per press.
            m_editOnUp = false;
            NMTREEVIEW nm {};
            nm.itemNew = Describe(m_clicked);
            // The point of the press, not the one the mouse has reached by now.
            nm.ptDrag = m_downAt;
            Notify(nm.hdr, TVN_BEGINDRAG);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_thumb) {
            m_thumb = false;
            ReleaseCapture();
            return 0;
        }
        // Copied and cleared before NM_CLICK is sent, because the parent's handler may change the
        // tree or bring in new messages. The copy is checked with Live afterwards.
        TreeNode* clicked = m_clicked;
        bool edit = m_editOnUp;
        m_clicked = nullptr;
        m_editOnUp = false;
        if (m_dragged) {
            m_dragged = false;
            return 0;
        }
        NMHDR nm {};
        if (Notify(nm, NM_CLICK) == 0 && edit && Live(clicked) && clicked == m_caret) {
            // The edit waits for the double-click time. If a second click comes, WM_LBUTTONDBLCLK
            // cancels it, and the item opens or closes instead of being renamed.
            m_editPending = clicked;
            SetTimer(m_hwnd, kLabelEditTimer, GetDoubleClickTime(), nullptr);
        }
        return 0;
    }
    case WM_TIMER: {
        if (wParam != kLabelEditTimer)
            return DefaultMessage(msg, wParam, lParam);
        // Read before CancelPendingEdit lets go of it. The timer would keep firing, so it is
        // stopped, and the edit begins only if the item is still alive and selected and the tree
        // has the focus.
        TreeNode* n = m_editPending;
        CancelPendingEdit();
        KillTimer(m_hwnd, kLabelEditTimer);
        if (Live(n) && n == m_caret && GetFocus() == m_hwnd)
            BeginEdit(n);
        return 0;
    }
    case WM_RBUTTONUP: {
        NMHDR nm {};
        Notify(nm, NM_RCLICK);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        CancelPendingEdit();
        UINT flags = 0;
        // The item may be deleted while the parent handles NM_DBLCLK. Expand checks it with Live
        // before using it.
        TreeNode* n = HitTest(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, &flags);
        NMHDR nm {};
        // A double click on an item opens or closes it, unless the parent took it.
        if (Notify(nm, NM_DBLCLK) == 0 && n && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
            Expand(n, TVE_TOGGLE, true);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. When it goes elsewhere, the scroll thumb is
        // dropped, as no button release may arrive here.
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
            m_thumb = false;
        return 0;
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Three rows a notch. Turning the wheel away from the user is positive and scrolls up:
        // from row 10, one notch gives 7.
        SetTop(m_top - 3 * notches);
        return 0;
    }
    case WM_VSCROLL:
        OnScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
        OnKey(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam));
        return 0;
    default:
        return DefaultMessage(msg, wParam, lParam);
    }
}

bool RegisterTreeViewClass()
{
    return RegisterControlClass(WC_TREEVIEW, ControlProc<TreeView>, -1);
}

} // namespace glimmora::comctl
