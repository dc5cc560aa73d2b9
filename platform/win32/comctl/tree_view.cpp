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
#include "platform/win32/comctl/tree_view.h"

#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/internal/label_edit.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace glimmora::comctl {

struct TreeNode {
    TreeNode* parent = nullptr;
    std::vector<TreeNode*> children; // owned by the tree, freed in DeleteNode
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int cChildren = 0; // 0, 1 or I_CHILDRENCALLBACK: the button shows before children exist
    LPARAM lParam = 0;
    UINT state = 0; // TVIS_*; TVIS_SELECTED follows the caret
    int depth = 0; // 0 for a top-level item
};

namespace {

const char* const kEditProp = "glimmora.treeview.edit";

class TreeView final : public Control {
public:
    using Control::Control;
    ~TreeView() override { FreeAll(&m_root); }

    void OnFontChanged(WPARAM, LPARAM) override { Relayout(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool Live(HTREEITEM h) const { return h && m_live.count(h); }
    // A handle of a message: TVI_ROOT and null name the hidden root where a parent is meant.
    TreeNode* ParentOf(HTREEITEM h)
    {
        return (!h || h == TVI_ROOT) ? &m_root : (Live(h) ? h : nullptr);
    }

    static void FreeAll(TreeNode* node)
    {
        for (TreeNode* c : node->children) {
            FreeAll(c);
            delete c;
        }
        node->children.clear();
    }

    // --- Items -------------------------------------------------------------------------------
    HTREEITEM Insert(const TVINSERTSTRUCT* ins);
    void ApplyItem(TreeNode& n, const TVITEM& item);
    BOOL SetItem(const TVITEM* item);
    BOOL GetItem(TVITEM* item);
    BOOL Delete(HTREEITEM h);
    void DeleteNode(TreeNode* n, bool notify);
    HTREEITEM NextItem(UINT code, HTREEITEM h);
    BOOL SortChildren(TreeNode* parent, bool recurse, PFNTVCOMPARE compare, LPARAM lParamSort);
    bool HasChildren(TreeNode* n);
    std::string TextOf(TreeNode* n);

    // --- Selection and expansion -------------------------------------------------------------
    TVITEM Describe(TreeNode* n) const;
    bool Select(TreeNode* n, UINT action);
    bool Expand(TreeNode* n, UINT code, bool byUser);
    void EnsureVisible(TreeNode* n);

    // --- Rows, geometry, painting --------------------------------------------------------------
    void Rebuild();
    int RowOf(TreeNode* n) const;
    int RowsPerPage() const;
    void SetTop(int top);
    // A scroll code (SB_*) of the vertical bar; thumbPos for the thumb's codes.
    void OnScroll(int code, int thumbPos);
    void Relayout();
    RECT RowRect(int row) const;
    void Parts(TreeNode* n, int row, RECT* button, RECT* state, RECT* icon, RECT* label);
    TreeNode* HitTest(POINT pt, UINT* flags);
    void OnPaint() override;
    void PaintRow(HDC dc, int row);

    // --- Input and editing ---------------------------------------------------------------------
    void OnButtonDown(UINT msg, POINT pt);
    void OnKey(UINT vk);
    void OnChar(UINT ch);
    HWND BeginEdit(TreeNode* n);
    void EndEdit(bool commit);
    void CancelPendingEdit();
    static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    TreeNode m_root; // hidden; its children are the top-level items
    std::unordered_set<TreeNode*> m_live; // every item, for checking handles
    std::vector<TreeNode*> m_rows; // the items shown, top to bottom
    bool m_rowsDirty = true;
    TreeNode* m_caret = nullptr; // the selected item
    TreeNode* m_dropHilite = nullptr;
    int m_top = 0; // the first row shown
    int m_indent = 19;
    int m_itemHeight = 0; // 0: from the font and images
    HIMAGELIST m_images = nullptr; // not owned
    HIMAGELIST m_stateImages = nullptr;
    COLORREF m_bk = CLR_DEFAULT;
    COLORREF m_text = CLR_DEFAULT;
    ScrollBar m_vbar;
    bool m_thumb = false; // the scroll bar's thumb is held
    int m_thumbFrom = 0;
    POINT m_thumbAt {};
    TreeNode* m_clicked = nullptr; // the item the left button went down on
    POINT m_downAt {}; // where it went down: a drag starts from there
    bool m_dragged = false; // the press became a drag (TVN_BEGINDRAG): no click follows
    bool m_editOnUp = false; // the click was on the selected item's label, the tree focused
    TreeNode* m_editPending = nullptr; // edited when kLabelEditTimer fires
    PressFocus m_pressFocus; // whether the tree had the focus before a press
    glimmora::user::TypeAhead m_typeAhead; // the name typed to go to an item
    HWND m_edit = nullptr;
    TreeNode* m_editNode = nullptr;
    WNDPROC m_editProc = nullptr;
    char m_dispText[260] {};
};

// --- Items -----------------------------------------------------------------------------------

std::string TreeView::TextOf(TreeNode* n)
{
    if (!n->textCallback)
        return n->text;
    NMTVDISPINFO di {};
    di.item = Describe(n);
    di.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    m_dispText[0] = '\0';
    di.item.pszText = m_dispText;
    di.item.cchTextMax = sizeof m_dispText;
    Notify(di.hdr, TVN_GETDISPINFO);
    const char* t = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : "";
    return std::string(t, strnlen(t, t == m_dispText ? sizeof m_dispText - 1 : 4096));
}

bool TreeView::HasChildren(TreeNode* n)
{
    if (!n->children.empty())
        return true;
    if (n->cChildren != I_CHILDRENCALLBACK)
        return n->cChildren > 0;
    NMTVDISPINFO di {};
    di.item = Describe(n);
    di.item.mask = TVIF_CHILDREN | TVIF_HANDLE | TVIF_PARAM;
    di.item.cChildren = 0;
    Notify(di.hdr, TVN_GETDISPINFO);
    return di.item.cChildren > 0;
}

void TreeView::ApplyItem(TreeNode& n, const TVITEM& item)
{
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
        n.state = (n.state & ~mask) | (item.state & mask);
    }
}

HTREEITEM TreeView::Insert(const TVINSERTSTRUCT* ins)
{
    if (!ins)
        return nullptr;
    TreeNode* parent = ParentOf(ins->hParent);
    if (!parent)
        return nullptr;
    auto& siblings = parent->children;
    size_t at = siblings.size();
    auto node = std::make_unique<TreeNode>();
    ApplyItem(*node, ins->item);
    node->parent = parent;
    node->depth = parent == &m_root ? 0 : parent->depth + 1;
    HTREEITEM after = ins->hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        at = 0;
        while (
            at < siblings.size() && strcasecmp(siblings[at]->text.c_str(), node->text.c_str()) <= 0)
            ++at;
    } else if (after && after != TVI_LAST) {
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it == siblings.end())
            return nullptr; // not a child of that parent
        at = static_cast<size_t>(it - siblings.begin()) + 1;
    }
    TreeNode* raw = node.release();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), raw);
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
    if (item->mask & TVIF_TEXT)
        CopyText(TextOf(n), item->pszText, item->cchTextMax);
    if (!Live(n))
        return FALSE; // the parent deleted it while answering
    if (item->mask & TVIF_IMAGE)
        item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = n->selectedImage;
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = n->cChildren == I_CHILDRENCALLBACK
            ? I_CHILDRENCALLBACK
            : (!n->children.empty() || n->cChildren > 0 ? 1 : 0);
    if (item->mask & TVIF_PARAM)
        item->lParam = n->lParam;
    if (item->mask & TVIF_STATE)
        item->state = (n->state | (n == m_caret ? TVIS_SELECTED : 0u)) & item->stateMask;
    return TRUE;
}

TVITEM TreeView::Describe(TreeNode* n) const
{
    TVITEM item {};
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
    while (!n->children.empty())
        DeleteNode(n->children.back(), notify);
    if (n == &m_root)
        return;
    if (notify) {
        NMTREEVIEW nm {};
        nm.itemOld = Describe(n);
        Notify(nm.hdr, TVN_DELETEITEM);
    }
    if (m_caret == n)
        m_caret = nullptr;
    if (m_dropHilite == n)
        m_dropHilite = nullptr;
    if (m_editNode == n)
        EndEdit(false);
    if (m_clicked == n)
        m_clicked = nullptr;
    if (m_editPending == n)
        CancelPendingEdit();
    auto& siblings = n->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
    m_live.erase(n);
    delete n;
    m_rowsDirty = true;
}

BOOL TreeView::Delete(HTREEITEM h)
{
    if (h == TVI_ROOT || !h) {
        DeleteNode(&m_root, true);
    } else {
        if (!Live(h))
            return FALSE;
        // The selection moves off a deleted item: to a sibling after it, before it, or its parent.
        bool caretInside = false;
        for (TreeNode* p = m_caret; p; p = p->parent)
            caretInside = caretInside || p == h;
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
        if (next && Live(next))
            Select(next, TVC_UNKNOWN);
    }
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

HTREEITEM TreeView::NextItem(UINT code, HTREEITEM h)
{
    Rebuild();
    auto sibling = [&](TreeNode* n, int dir) -> TreeNode* {
        auto& sib = n->parent->children;
        auto it = std::find(sib.begin(), sib.end(), n);
        if (dir > 0)
            return it + 1 != sib.end() ? *(it + 1) : nullptr;
        return it != sib.begin() ? *(it - 1) : nullptr;
    };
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
        return h->parent == &m_root ? nullptr : h->parent;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        int row = RowOf(h);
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
    m_rowsDirty = true;
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

// --- Selection and expansion -----------------------------------------------------------------

bool TreeView::Select(TreeNode* n, UINT action)
{
    if (n == m_caret)
        return true;
    NMTREEVIEW nm {};
    nm.action = action;
    nm.itemOld = Describe(m_caret);
    nm.itemNew = Describe(n);
    if (Notify(nm.hdr, TVN_SELCHANGING))
        return false;
    if (n && !Live(n))
        return false;
    TreeNode* old = m_caret;
    m_caret = n;
    if (n)
        EnsureVisible(n);
    InvalidateRect(m_hwnd, nullptr, FALSE);
    nm.itemOld = Describe(Live(old) ? old : nullptr);
    nm.itemNew = Describe(n);
    Notify(nm.hdr, TVN_SELCHANGED);
    return true;
}

bool TreeView::Expand(TreeNode* n, UINT code, bool byUser)
{
    if (!Live(n))
        return false;
    UINT kind = code & TVE_TOGGLE;
    bool expanded = (n->state & TVIS_EXPANDED) != 0;
    if (kind == TVE_TOGGLE)
        kind = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (kind == TVE_EXPAND && expanded)
        return true;
    if (kind == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET))
        return true;
    if (kind != TVE_EXPAND && kind != TVE_COLLAPSE)
        return false;
    bool announce = byUser || kind == TVE_COLLAPSE || !(n->state & TVIS_EXPANDEDONCE);
    NMTREEVIEW nm {};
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
    if (announce && Live(n)) {
        nm.itemNew = Describe(n);
        Notify(nm.hdr, TVN_ITEMEXPANDED);
    }
    return true;
}

void TreeView::EnsureVisible(TreeNode* n)
{
    std::vector<TreeNode*> chain;
    for (TreeNode* p = n->parent; p && p != &m_root; p = p->parent)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (Live(*it) && !((*it)->state & TVIS_EXPANDED))
            Expand(*it, TVE_EXPAND, false);
    if (!Live(n))
        return;
    Rebuild();
    int row = RowOf(n);
    int page = std::max(1, RowsPerPage());
    if (row < m_top)
        SetTop(row);
    else if (row >= m_top + page)
        SetTop(row - page + 1);
}

// --- Rows and geometry -----------------------------------------------------------------------

void TreeView::Rebuild()
{
    if (!m_rowsDirty)
        return;
    m_rowsDirty = false;
    m_rows.clear();
    std::vector<TreeNode*> stack(m_root.children.rbegin(), m_root.children.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        m_rows.push_back(n);
        if (n->state & TVIS_EXPANDED)
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

int TreeView::RowOf(TreeNode* n) const
{
    auto it = std::find(m_rows.begin(), m_rows.end(), n);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

int RowHeightFor(HFONT font, HIMAGELIST images, int fixed)
{
    if (fixed > 0)
        return fixed;
    int h = FontHeight(font) + 4;
    int cx = 0, cy = 0;
    if (images && ImageList_GetIconSize(images, &cx, &cy))
        h = std::max(h, cy + 2);
    return std::max(h, 16);
}

int TreeView::RowsPerPage() const
{
    RECT c;
    GetClientRect(m_hwnd, &c);
    return std::max(0, static_cast<int>(c.bottom) / RowHeightFor(font(), m_images, m_itemHeight));
}

void TreeView::Relayout()
{
    Rebuild();
    RECT c;
    GetClientRect(m_hwnd, &c);
    int rows = static_cast<int>(m_rows.size());
    int page = std::max(1, RowsPerPage());
    bool need = rows > page && !(style() & TVS_NOSCROLL);
    int sbW = GetSystemMetrics(SM_CXVSCROLL);
    m_vbar.vertical = true;
    m_vbar.rect = need ? RECT { c.right - sbW, 0, c.right, c.bottom } : RECT {};
    m_vbar.range = rows;
    m_vbar.page = page;
    m_top = std::clamp(m_top, 0, std::max(0, rows - page));
    m_vbar.pos = m_top;
    SCROLLINFO si { sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, need ? rows - 1 : 0,
        need ? static_cast<UINT>(page) : 0u, need ? m_top : 0, 0 };
    SetScrollInfo(m_hwnd, SB_VERT, &si, FALSE);
}

void TreeView::SetTop(int top)
{
    Rebuild();
    int page = std::max(1, RowsPerPage());
    top = std::clamp(top, 0, std::max(0, static_cast<int>(m_rows.size()) - page));
    if (top == m_top)
        return;
    m_top = top;
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

RECT TreeView::RowRect(int row) const
{
    RECT c;
    GetClientRect(m_hwnd, &c);
    int h = RowHeightFor(font(), m_images, m_itemHeight);
    int top = (row - m_top) * h;
    int right = m_vbar.shown() ? m_vbar.rect.left : c.right;
    return RECT { 0, top, right, top + h };
}

void TreeView::Parts(TreeNode* n, int row, RECT* button, RECT* state, RECT* icon, RECT* label)
{
    RECT r = RowRect(row);
    bool rootLines = (style() & TVS_LINESATROOT) != 0;
    int level = n->depth + (rootLines ? 1 : 0);
    int x = level * m_indent;
    // The button sits in the indent left of the item (at the root only with TVS_LINESATROOT).
    int bx = x - m_indent / 2;
    *button = (level > 0)
        ? RECT { bx - 5, (r.top + r.bottom) / 2 - 5, bx + 4, (r.top + r.bottom) / 2 + 4 }
        : RECT {};
    x += 2;
    if ((style() & TVS_CHECKBOXES) || m_stateImages) {
        int w = 16, h = 16;
        if (m_stateImages)
            ImageList_GetIconSize(m_stateImages, &w, &h);
        *state = RECT { x, r.top + (r.bottom - r.top - h) / 2, x + w,
            r.top + (r.bottom - r.top - h) / 2 + h };
        x += w + 2;
    } else {
        *state = RECT { x, r.top, x, r.top };
    }
    int cx = 0, cy = 0;
    if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) {
        *icon = RECT { x, r.top + (r.bottom - r.top - cy) / 2, x + cx,
            r.top + (r.bottom - r.top - cy) / 2 + cy };
        x += cx + 2;
    } else {
        *icon = RECT { x, r.top, x, r.top };
    }
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, font());
    int w = TextWidth(dc, TextOf(n).c_str()) + 6;
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);
    *label = RECT { x, r.top, x + w, r.bottom };
}

TreeNode* TreeView::HitTest(POINT pt, UINT* flags)
{
    Rebuild();
    RECT c;
    GetClientRect(m_hwnd, &c);
    UINT f = 0;
    if (pt.y < 0)
        f |= TVHT_ABOVE;
    if (pt.y >= c.bottom)
        f |= TVHT_BELOW;
    if (pt.x < 0)
        f |= TVHT_TOLEFT;
    if (pt.x >= c.right)
        f |= TVHT_TORIGHT;
    if (f) {
        *flags = f;
        return nullptr;
    }
    int h = RowHeightFor(font(), m_images, m_itemHeight);
    int row = m_top + pt.y / h;
    if (row >= static_cast<int>(m_rows.size()) || (m_vbar.shown() && pt.x >= m_vbar.rect.left)) {
        *flags = TVHT_NOWHERE;
        return nullptr;
    }
    TreeNode* n = m_rows[static_cast<size_t>(row)];
    RECT button, state, icon, label;
    Parts(n, row, &button, &state, &icon, &label);
    if (PtInRect(&button, pt) && HasChildren(n))
        *flags = TVHT_ONITEMBUTTON;
    else if (PtInRect(&state, pt))
        *flags = TVHT_ONITEMSTATEICON;
    else if (PtInRect(&icon, pt))
        *flags = TVHT_ONITEMICON;
    else if (PtInRect(&label, pt))
        *flags = TVHT_ONITEMLABEL;
    else
        *flags = pt.x < label.left ? TVHT_ONITEMINDENT : TVHT_ONITEMRIGHT;
    return n;
}

// --- Painting --------------------------------------------------------------------------------

void TreeView::PaintRow(HDC dc, int row)
{
    TreeNode* n = m_rows[static_cast<size_t>(row)];
    RECT r = RowRect(row);
    RECT button, state, icon, label;
    Parts(n, row, &button, &state, &icon, &label);
    bool hasFocus = GetFocus() == m_hwnd || (m_edit && GetFocus() == m_edit);
    bool selected = n == m_caret || n == m_dropHilite;
    bool showSel = selected && (hasFocus || (style() & TVS_SHOWSELALWAYS) || n == m_dropHilite);
    int mid = (r.top + r.bottom) / 2;
    COLORREF line = GetSysColor(COLOR_BTNSHADOW);
    if (style() & TVS_HASLINES) {
        // From the parent's button down to this row, and across to the item.
        bool rootLines = (style() & TVS_LINESATROOT) != 0;
        int level = n->depth + (rootLines ? 1 : 0);
        if (level > 0) {
            int x = level * m_indent - m_indent / 2 - 1;
            bool last = n->parent->children.back() == n;
            VLine(dc, x, r.top, last ? mid + 1 : r.bottom, line);
            HLine(dc, x, level * m_indent, mid, line);
        }
        // Lines of ancestors that have siblings still to come pass through this row.
        for (TreeNode* a = n->parent; a && a != &m_root; a = a->parent) {
            int alevel = a->depth + (rootLines ? 1 : 0);
            if (alevel > 0 && a->parent->children.back() != a)
                VLine(dc, alevel * m_indent - m_indent / 2 - 1, r.top, r.bottom, line);
        }
    }
    if ((style() & TVS_HASBUTTONS) && button.right > button.left && HasChildren(n)) {
        FillSys(dc, button, COLOR_WINDOW);
        FrameSys(dc, button, COLOR_BTNSHADOW);
        int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
        COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        HLine(dc, cx - 2, cx + 3, cy, ink);
        if (!(n->state & TVIS_EXPANDED))
            VLine(dc, cx, cy - 2, cy + 3, ink);
    }
    int stateImage = static_cast<int>((n->state & TVIS_STATEIMAGEMASK) >> 12);
    if (m_stateImages && stateImage > 0)
        ImageList_Draw(m_stateImages, stateImage - 1, dc, state.left, state.top, ILD_TRANSPARENT);
    else if (style() & TVS_CHECKBOXES)
        DrawCheckBox(dc, state, stateImage == 2);
    if (m_images) {
        int image = n == m_caret ? n->selectedImage : n->image;
        if (image >= 0)
            ImageList_Draw(m_images, image, dc, icon.left, icon.top, ILD_TRANSPARENT);
    }
    RECT mark = label;
    if (style() & TVS_FULLROWSELECT)
        mark = RECT { label.left, r.top, r.right, r.bottom };
    COLORREF ink = m_text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_text;
    if (showSel) {
        FillSys(dc, mark, hasFocus || n == m_dropHilite ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        ink = GetSysColor(hasFocus || n == m_dropHilite ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    }
    if (n->state & TVIS_CUT)
        ink = GetSysColor(COLOR_GRAYTEXT);
    RECT text { label.left + 3, r.top, label.right + 40, r.bottom };
    DrawCellText(dc, text, TextOf(n).c_str(), Align::Left, ink);
    if (hasFocus && n == m_caret && !showSel)
        FrameSys(dc, mark, COLOR_HIGHLIGHT);
}

void TreeView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    HGDIOBJ oldFont = SelectObject(dc, font());
    Rebuild();
    RECT c;
    GetClientRect(m_hwnd, &c);
    FillSolid(dc, c, m_bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_bk);
    int h = RowHeightFor(font(), m_images, m_itemHeight);
    int first = m_top + ps.rcPaint.top / h;
    int last = std::min(static_cast<int>(m_rows.size()) - 1, m_top + (ps.rcPaint.bottom - 1) / h);
    for (int row = first; row <= last; ++row)
        PaintRow(dc, row);
    m_vbar.Paint(dc);
    SelectObject(dc, oldFont);
    EndPaint(m_hwnd, &ps);
}

// --- Input -----------------------------------------------------------------------------------

void TreeView::OnScroll(int code, int thumbPos)
{
    int page = std::max(1, RowsPerPage());
    if (auto top = ScrolledPos(code, m_top, 1, page, thumbPos, static_cast<int>(m_rows.size())))
        SetTop(*top);
}

void TreeView::OnButtonDown(UINT msg, POINT pt)
{
    CancelPendingEdit();
    // A click that only brings the focus to the tree edits nothing, even on the selected item.
    const bool hadFocus = m_pressFocus.HadFocus(m_hwnd);
    if (!hadFocus)
        SetFocus(m_hwnd);
    int code = m_vbar.HitTest(pt);
    if (msg == WM_LBUTTONDOWN && code >= 0) {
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
        UINT image = n->state & TVIS_STATEIMAGEMASK;
        n->state
            = (n->state & ~TVIS_STATEIMAGEMASK) | (image == (2u << 12) ? (1u << 12) : (2u << 12));
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    if (flags
        & (TVHT_ONITEMLABEL | TVHT_ONITEMICON
            | ((style() & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0u))) {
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
    Rebuild();
    if (m_rows.empty())
        return;
    int row = m_caret ? RowOf(m_caret) : -1;
    int last = static_cast<int>(m_rows.size()) - 1;
    int page = std::max(1, RowsPerPage());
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
    int right = std::max(static_cast<int>(label.right) + 40, static_cast<int>(label.left) + 80);
    RECT box { label.left, r.top, std::min(right, static_cast<int>(r.right)), r.bottom };
    HWND edit = CreateLabelEdit(m_hwnd, text, box);
    if (!edit)
        return nullptr;
    m_edit = edit;
    m_editNode = n;
    AttachLabelEdit(edit, m_hwnd, kEditProp, font(), EditProc, &m_editProc);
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
    bool hadFocus = GetFocus() == edit;
    ShowWindow(edit, SW_HIDE);
    if (Live(n)) {
        NMTVDISPINFO di {};
        di.item = Describe(n);
        di.item.mask |= TVIF_TEXT;
        di.item.pszText = commit ? text : nullptr;
        di.item.cchTextMax = sizeof text;
        if (Notify(di.hdr, TVN_ENDLABELEDIT) && commit && Live(n)) {
            n->text = text;
            n->textCallback = false;
        }
    }
    DestroyLabelEdit(edit, m_hwnd, kEditProp, m_editProc, hadFocus);
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

LRESULT TreeView::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto tree = reinterpret_cast<HWND>(GetProp(hwnd, kEditProp));
    auto* self = tree ? ControlOf<TreeView>(tree, WC_TREEVIEW) : nullptr;
    WNDPROC next = self && self->m_editProc ? self->m_editProc : DefWindowProc;
    if (!self || self->m_edit != hwnd)
        return CallWindowProc(next, hwnd, msg, wParam, lParam);
    return LabelEditMessage(
        hwnd, msg, wParam, lParam, next, [self](bool commit) { self->EndEdit(commit); });
}

// --- Messages --------------------------------------------------------------------------------

LRESULT TreeView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
    case WM_DESTROY:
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
        int old = RowHeightFor(font(), m_images, m_itemHeight);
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
        return old == CLR_DEFAULT ? static_cast<LRESULT>(-1) : old;
    }
    case TVM_GETBKCOLOR:
        return m_bk == CLR_DEFAULT ? static_cast<LRESULT>(-1) : m_bk;
    case TVM_GETTEXTCOLOR:
        return m_text == CLR_DEFAULT ? static_cast<LRESULT>(-1) : m_text;
    case WM_GETDLGCODE:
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
            SetTop(m_vbar.PosForDrag(m_thumbFrom, pt.y - m_thumbAt.y));
        } else if (Live(m_clicked) && (wParam & MK_LBUTTON) && !m_dragged
            && !(style() & TVS_DISABLEDRAGDROP)
            && (std::abs(pt.x - m_downAt.x) > 4 || std::abs(pt.y - m_downAt.y) > 4)) {
            // Held and moved: the parent carries out the drag (a folder onto another).
            m_dragged = true;
            m_editOnUp = false;
            NMTREEVIEW nm {};
            nm.itemNew = Describe(m_clicked);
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
            m_editPending = clicked;
            SetTimer(m_hwnd, kLabelEditTimer, GetDoubleClickTime(), nullptr);
        }
        return 0;
    }
    case WM_TIMER: {
        if (wParam != kLabelEditTimer)
            return DefaultMessage(msg, wParam, lParam);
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
        TreeNode* n = HitTest(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, &flags);
        NMHDR nm {};
        // A double click on an item opens or closes it, unless the parent took it.
        if (Notify(nm, NM_DBLCLK) == 0 && n && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
            Expand(n, TVE_TOGGLE, true);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
            m_thumb = false;
        return 0;
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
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

} // namespace

bool RegisterTreeViewClass()
{
    return RegisterControlClass(WC_TREEVIEW, ControlProc<TreeView>, -1);
}

} // namespace glimmora::comctl
