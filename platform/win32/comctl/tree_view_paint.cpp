// platform/win32/comctl/tree_view_paint.cpp
//
// The tree view's rows (internal/tree_view_impl.h): the list of items shown, rebuilt when the
// tree changes shape, their geometry (row rectangles, the parts of a row, hit tests, the
// scroll position) and their painting.
#include "platform/win32/comctl/internal/tree_view_impl.h"

#include <algorithm>

namespace glimmora::comctl {

// --- Rows and geometry -----------------------------------------------------------------------

void TreeView::Rebuild()
{
    if (!m_rowsDirty)
        return;
    m_rowsDirty = false;
    m_rows.clear();
    // Children are pushed in reverse so that the first is popped first, which lists the tree from
    // top to bottom. With A open over B and C, and D after A, the stack holds D, A; A is popped
    // and C, B are pushed; the rows come out as A, B, C, D.
    std::vector<TreeNode*> stack(m_root.children.rbegin(), m_root.children.rend());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        m_rows.push_back(n);
        if (n->state & TVIS_EXPANDED)
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

// Searches the list as it stands, without rebuilding it, so the list has to be current when this
// is called. An item under a collapsed parent has no row and gives -1.
int TreeView::RowOf(TreeNode* n) const
{
    auto it = std::find(m_rows.begin(), m_rows.end(), n);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// A fixed height wins; otherwise the largest of text plus 4, icon plus 2 and 16 is taken: a text
// height of 13 with 16-pixel icons gives max(17, 18), so 18. The result is at least 1, so callers
// can divide by it.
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

// Counts whole rows, so a window lower than one row gives 0; callers that scroll or lay out by
// pages raise it to 1.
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
    // A tree that shrank or a window that grew can leave m_top too far down; with 30 rows and a
    // page of 10 it is held to 20, and to 0 when all rows fit.
    m_top = std::clamp(m_top, 0, std::max(0, rows - page));
    m_vbar.pos = m_top;
    // The maximum names the last row, not the count, hence rows - 1.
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
    // Rows above m_top get negative coordinates. With m_top 5 and a height of 18, row 7 spans 36
    // to 54.
    int top = (row - m_top) * h;
    int right = m_vbar.shown() ? m_vbar.rect.left : c.right;
    return RECT { 0, top, right, top + h };
}

// x moves rightward through the row, past each part in turn, and both PaintRow and HitTest take
// their geometry from here. A state image or icon that is absent gets a zero-width rectangle,
// which PtInRect can't hit.
void TreeView::Parts(TreeNode* n, int row, RECT* button, RECT* state, RECT* icon, RECT* label)
{
    RECT r = RowRect(row);
    bool rootLines = (style() & TVS_LINESATROOT) != 0;
    int level = n->depth + (rootLines ? 1 : 0);
    // With lines at the root, depth 1 and an indent of 19, level is 2, x is 38, bx is 29 and the
    // button spans 24 to 33.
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
    // The extra 6 leaves 3 pixels on each side of the text, which PaintRow starts at label.left +
    // 3.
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
    // A point outside the window may carry two flags, such as above and to the left; it hits no
    // item.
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
    // Without children there is no button to hit, so a click at that place falls through to the
    // indent.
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
    // The label's edit box counts as the tree's own focus, so the selection keeps its colours
    // while a label is edited.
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
            // This is the centre of the button from Parts: level 2 and an indent of 19 give 38 - 9
            // - 1 = 28.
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
    // Drawn after the lines, so the fill hides the part of them that runs beneath the button.
    if ((style() & TVS_HASBUTTONS) && button.right > button.left && HasChildren(n)) {
        FillSys(dc, button, COLOR_WINDOW);
        FrameSys(dc, button, COLOR_BTNSHADOW);
        int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
        COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        HLine(dc, cx - 2, cx + 3, cy, ink);
        if (!(n->state & TVIS_EXPANDED))
            VLine(dc, cx, cy - 2, cy + 3, ink);
    }
    // State images count from 1, with 0 for none, while the image list counts from 0.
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
    // Comes after the selection's colour, so a cut item's text is grey even when it is selected.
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
    // Only rows touching the invalid area are drawn. rcPaint.bottom is exclusive, hence the - 1
    // below: with m_top 5, a height of 18 and an area from 20 to 54, rows 6 and 7 are painted.
    int first = m_top + ps.rcPaint.top / h;
    int last = std::min(static_cast<int>(m_rows.size()) - 1, m_top + (ps.rcPaint.bottom - 1) / h);
    for (int row = first; row <= last; ++row)
        PaintRow(dc, row);
    m_vbar.Paint(dc);
    // The old font has to go back before EndPaint gives up the dc.
    SelectObject(dc, oldFont);
    EndPaint(m_hwnd, &ps);
}

} // namespace glimmora::comctl
