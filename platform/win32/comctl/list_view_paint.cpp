// platform/win32/comctl/list_view_paint.cpp
//
// The list view's layout, painting, hit tests and scrolling (see internal/list_view_impl.h
// for the geometry). Painting asks for exactly the items that show: the rows between the
// first and last visible row that the update area touches, one LVN_GETDISPINFO per cell of
// an owner-data or callback item, after an LVN_ODCACHEHINT naming that range.
#include "platform/win32/comctl/internal/list_view_impl.h"

#include "platform/win32/comctl/header.h"

#include <algorithm>
#include <optional>

namespace glimmora::comctl {

namespace {

constexpr int kCellPadding = 6; // before a cell's text
constexpr int kLineScroll = 16; // pixels a sideways line scroll moves
constexpr int kCheckSize = 13;

// Right and bottom are exclusive, so rectangles that merely share an edge do not meet: 0 to 10 and
// 10 to 20 are apart.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rounds up, so 10 items at 4 per row need 3 rows. A divisor of 0 or less gives 0 instead of a
// division fault.
int CeilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

// --- Layout ----------------------------------------------------------------------------------

RECT ListView::Viewport() const
{
    return m_viewport;
}

SIZE ListView::CellSize() const
{
    int fontH = fontHeight();
    if (view() == LVS_ICON) {
        int cx = 32, cy = 32;
        if (m_imageNormal)
            ImageList_GetIconSize(m_imageNormal, &cx, &cy);
        // With a 32-pixel icon and a 13-pixel font the cell is max(76, 72) = 76 wide and 32 + 10 +
        // 26 + 6 = 74 high. A positive icon spacing then replaces either measure on its own.
        SIZE cell { std::max(76, cx + 40), cy + 10 + 2 * fontH + 6 }; // labels wrap to two lines
        if (m_iconSpacing.cx > 0)
            cell.cx = m_iconSpacing.cx;
        if (m_iconSpacing.cy > 0)
            cell.cy = m_iconSpacing.cy;
        return cell;
    }
    // The other views use a fixed width and the row height, which Relayout has to set before it
    // asks for a cell.
    return SIZE { 160, m_rowHeight };
}

// Counts whole cells along the direction items flow: across the window, or down one column in list
// view. A width of 500 holds 3 cells of 160. At least 1 is returned, because callers divide by it.
int ListView::PerRow() const
{
    RECT vp = m_viewport;
    SIZE cell = CellSize();
    if (view() == LVS_LIST)
        return std::max(1, static_cast<int>(vp.bottom - vp.top) / static_cast<int>(cell.cy));
    return std::max(1, static_cast<int>(vp.right - vp.left) / static_cast<int>(cell.cx));
}

// Counts whole rows that fit, or whole columns in list view. Report view may give 0 in a very low
// window, so its callers raise the result to 1 where they need a page.
int ListView::RowsPerPage() const
{
    RECT vp = m_viewport;
    switch (view()) {
    case LVS_REPORT:
        return std::max(0, static_cast<int>(vp.bottom - vp.top) / m_rowHeight);
    case LVS_LIST:
        return std::max(1, static_cast<int>(vp.right - vp.left) / static_cast<int>(CellSize().cx));
    default:
        return std::max(1, static_cast<int>(vp.bottom - vp.top) / static_cast<int>(CellSize().cy));
    }
}

// The largest m_top that still fills the last page: 100 report rows at 10 a page give 90, and 10
// icons at 4 per row with 2 rows shown give 3 - 2 = 1. List view scrolls sideways and stays at 0.
int ListView::MaxTop() const
{
    switch (view()) {
    case LVS_REPORT:
        return std::max(0, count() - std::max(1, RowsPerPage()));
    case LVS_LIST:
        return 0;
    default:
        return std::max(0, CeilDiv(count(), PerRow()) - RowsPerPage());
    }
}

int ListView::TotalWidth() const
{
    return m_totalWidth;
}

// The index of the first item on show. In list view m_scrollX counts columns, while in report view
// it counts pixels and has no part in this.
int ListView::TopIndex() const
{
    switch (view()) {
    case LVS_REPORT:
        return m_top;
    case LVS_LIST:
        return std::min(count(), m_scrollX * PerRow());
    default:
        return std::min(count(), m_top * PerRow());
    }
}

std::vector<int> ListView::ColumnOrder() const
{
    return m_colOrder;
}

// The position is measured before sideways scrolling, so callers subtract m_scrollX. An unknown
// column gives 0.
int ListView::ColumnLeft(int index) const
{
    return index >= 0 && index < static_cast<int>(m_colLeft.size())
        ? m_colLeft[static_cast<size_t>(index)]
        : 0;
}

// Rebuilds the geometry that painting, hit tests and scrolling read. The order matters: columns
// give the total width, row height and header height give the room for rows, these decide the
// scroll bars, and the final viewport limits the scroll positions. The header window is placed
// last.
void ListView::Relayout()
{
    // Messages to the header and moving it can lead back into the list. A nested call returns here
    // and leaves the half-built state to the outer one.
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    // Columns, from the header (the keeper of widths and order).
    int n = columnCount();
    m_colOrder.assign(static_cast<size_t>(n), 0);
    if (m_header && n > 0)
        SendMessage(m_header, HDM_GETORDERARRAY, static_cast<WPARAM>(n),
            reinterpret_cast<LPARAM>(m_colOrder.data()));
    m_colWidth.assign(static_cast<size_t>(n), 0);
    m_colLeft.assign(static_cast<size_t>(n), 0);
    for (int c = 0; c < n; ++c)
        m_colWidth[static_cast<size_t>(c)] = ColumnWidth(c);
    int x = 0;
    for (int c : m_colOrder) {
        // An order entry outside the columns is skipped, so it cannot index past the arrays.
        if (c < 0 || c >= n)
            continue;
        // Positions follow the display order but are stored by column index. Widths 100, 50 and 80
        // shown in the order 2, 0, 1 give column 2 the left 0, column 0 the left 80 and column 1
        // the left 180, with a total of 230.
        m_colLeft[static_cast<size_t>(c)] = x;
        x += m_colWidth[static_cast<size_t>(c)];
    }
    m_totalWidth = x;

    // Rows.
    int rowH = fontHeight() + 6;
    // The tallest of text, images and check box decides the row. A 13-pixel font gives 19, which a
    // 16-pixel image (18) and the check box (17) leave alone, while a 24-pixel image raises it to
    // 26.
    int cx = 0, cy = 0;
    if (m_imageSmall && ImageList_GetIconSize(m_imageSmall, &cx, &cy))
        rowH = std::max(rowH, cy + 2);
    if (m_imageState && ImageList_GetIconSize(m_imageState, &cx, &cy))
        rowH = std::max(rowH, cy + 2);
    if (m_exStyle & LVS_EX_CHECKBOXES)
        rowH = std::max(rowH, kCheckSize + 4);
    m_rowHeight = rowH;

    // Header, then scroll bars: each bar takes room the other may then need.
    RECT client;
    GetClientRect(m_hwnd, &client);
    bool report = view() == LVS_REPORT;
    bool headerShown = report && !(style() & LVS_NOCOLUMNHEADER) && m_header;
    m_headerHeight = 0;
    if (headerShown) {
        RECT area = client;
        WINDOWPOS wp {};
        HDLAYOUT layout { &area, &wp };
        // The header works out its own place within the area and returns it in wp, from which the
        // height is taken.
        SendMessage(m_header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        m_headerHeight = wp.cy;
    }
    int sbW = GetSystemMetrics(SM_CXVSCROLL);
    int sbH = GetSystemMetrics(SM_CYHSCROLL);
    bool needV = false, needH = false;
    // The second pass measures again with the room taken by the bars the first one found. Five
    // rows of 19 pixels fit a height of 100, but a sideways bar of 17 leaves 83, and then the
    // vertical bar is needed too. LVS_NOSCROLL skips both passes, so no bar appears.
    for (int pass = 0; pass < 2 && !(style() & LVS_NOSCROLL); ++pass) {
        m_viewport = RECT { 0, m_headerHeight, client.right - (needV ? sbW : 0),
            client.bottom - (needH ? sbH : 0) };
        int vpW = std::max(0, static_cast<int>(m_viewport.right - m_viewport.left));
        int vpH = std::max(0, static_cast<int>(m_viewport.bottom - m_viewport.top));
        SIZE cell = CellSize();
        switch (view()) {
        case LVS_REPORT:
            // Multiplied in 64 bits, because an owner-data list can be long enough to overflow an
            // int: 200 million rows of 19 pixels make 3.8 billion.
            needV = static_cast<long long>(count()) * m_rowHeight > vpH;
            needH = m_totalWidth > vpW;
            break;
        case LVS_LIST:
            // List view fills columns from top to bottom, so the height decides how many columns
            // there are, and their combined width decides whether the bar is needed.
            needH = CeilDiv(count(), std::max(1, vpH / static_cast<int>(cell.cy))) * cell.cx > vpW;
            break;
        default:
            needV = static_cast<long long>(
                        CeilDiv(count(), std::max(1, vpW / static_cast<int>(cell.cx))))
                    * cell.cy
                > vpH;
            break;
        }
    }
    m_viewport = RECT { 0, m_headerHeight, client.right - (needV ? sbW : 0),
        client.bottom - (needH ? sbH : 0) };
    // A window smaller than its header and bars would turn the rectangle inside out. Here it
    // becomes empty instead.
    m_viewport.right = std::max(m_viewport.right, m_viewport.left);
    m_viewport.bottom = std::max(m_viewport.bottom, m_viewport.top);
    m_vbar.vertical = true;
    // The vertical bar runs from the top of the window, beside the header. When both bars show,
    // each stops short of the corner, which PaintScrollBars fills.
    m_vbar.rect = needV
        ? RECT { client.right - sbW, 0, client.right, client.bottom - (needH ? sbH : 0) }
        : RECT {};
    m_hbar.vertical = false;
    m_hbar.rect = needH
        ? RECT { 0, client.bottom - sbH, client.right - (needV ? sbW : 0), client.bottom }
        : RECT {};

    // Positions stay inside what can be shown.
    m_top = std::clamp(m_top, 0, MaxTop());
    int vpW = m_viewport.right - m_viewport.left;
    // The unit of m_scrollX depends on the view: pixels in report view, whole columns in list
    // view, and a fixed 0 in the icon views. The horizontal bar's range and page use the same
    // unit, and SetScrollX takes its limit from them.
    if (report) {
        m_scrollX = std::clamp(m_scrollX, 0, std::max(0, m_totalWidth - vpW));
        m_vbar.range = count();
        m_vbar.page = std::max(1, RowsPerPage());
        m_vbar.pos = m_top;
        m_hbar.range = m_totalWidth;
        m_hbar.page = std::max(1, vpW);
        m_hbar.pos = m_scrollX;
    } else if (view() == LVS_LIST) {
        int columns = CeilDiv(count(), PerRow());
        // The last page is kept full: 8 columns with 3 on show allow positions 0 to 5.
        m_scrollX = std::clamp(m_scrollX, 0, std::max(0, columns - RowsPerPage()));
        m_hbar.range = columns;
        m_hbar.page = RowsPerPage();
        m_hbar.pos = m_scrollX;
    } else {
        m_scrollX = 0;
        m_vbar.range = CeilDiv(count(), PerRow());
        m_vbar.page = RowsPerPage();
        m_vbar.pos = m_top;
    }

    if (m_header) {
        if (headerShown) {
            // The header window is shifted left by the scroll distance, so it needs that much
            // extra width to reach the viewport's right edge: a viewport of 300 scrolled by 50
            // takes at least 350.
            int w = std::max(vpW + m_scrollX, m_totalWidth);
            RECT now;
            GetWindowRect(m_header, &now);
            POINT at { now.left, now.top };
            ScreenToClient(m_hwnd, &at);
            // The window is moved only when something differs, which spares the header a repaint
            // at each layout.
            if (at.x != -m_scrollX || at.y != 0 || now.right - now.left != w
                || now.bottom - now.top != m_headerHeight)
                MoveWindow(m_header, -m_scrollX, 0, w, m_headerHeight, TRUE);
            if (!IsWindowVisible(m_header))
                ShowWindow(m_header, SW_SHOWNA);
        } else if (GetWindowLongPtr(m_header, GWL_STYLE) & WS_VISIBLE) {
            // The test above reads the header's own style bit, because IsWindowVisible also
            // answers no while a parent is hidden, and the header would then reappear along with
            // the list.
            ShowWindow(m_header, SW_HIDE);
        }
    }
    m_relayingOut = false;
    PublishScrollInfo();
}

void ListView::PublishScrollInfo()
{
    for (const ScrollBar* bar : { &m_vbar, &m_hbar }) {
        SCROLLINFO si {};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // The range's end is inclusive: 100 rows give 0 to 99, and with a page of 10 the last
        // position is 99 - 10 + 1 = 90, the same as MaxTop. A bar that is not shown publishes
        // zeros.
        si.nMax = bar->shown() ? std::max(0, bar->range - 1) : 0;
        si.nPage = bar->shown() ? static_cast<UINT>(bar->page) : 0;
        si.nPos = bar->shown() ? bar->pos : 0;
        SetScrollInfo(m_hwnd, bar->vertical ? SB_VERT : SB_HORZ, &si, FALSE);
    }
}

// --- Item geometry ---------------------------------------------------------------------------

RECT ListView::ItemBounds(int i) const
{
    // The index is not checked and the result is not clipped, so an item scrolled out of sight
    // gets a rectangle outside the viewport. Callers intersect it as they need.
    RECT vp = m_viewport;
    if (view() == LVS_REPORT) {
        int top = vp.top + (i - m_top) * m_rowHeight;
        return RECT { -m_scrollX, top, m_totalWidth - m_scrollX, top + m_rowHeight };
    }
    SIZE cell = CellSize();
    int per = PerRow();
    int col, row;
    if (view() == LVS_LIST) {
        // With 10 items to a column and one column scrolled away, item 23 is in column 2 - 1 = 1,
        // row 3.
        col = i / per - m_scrollX;
        row = i % per;
    } else {
        // With 4 cells across and one row scrolled away, item 10 is in column 2, row 2 - 1 = 1.
        col = i % per;
        row = i / per - m_top;
    }
    int left = vp.left + col * cell.cx;
    int top = vp.top + row * cell.cy;
    return RECT { left, top, left + cell.cx, top + cell.cy };
}

// Outside report view an item has a single cell, so the column is ignored. In report view an
// unknown column yields a cell of no width, which contains no point and is not painted.
RECT ListView::CellRect(int i, int column) const
{
    RECT row = ItemBounds(i);
    if (view() != LVS_REPORT)
        return row;
    int left = ColumnLeft(column) - m_scrollX;
    int w = column >= 0 && column < static_cast<int>(m_colWidth.size())
        ? m_colWidth[static_cast<size_t>(column)]
        : 0;
    return RECT { left, row.top, left + w, row.bottom };
}

// Splits an item into check box, icon and label. Painting and hit tests both use it, so what is
// drawn is also what can be clicked. A part that is absent gets an empty rectangle, which no point
// hits. The caller supplies the indent, because painting has it from the item's display data while
// hit tests take the stored one.
void ListView::ItemParts(int i, int indent, RECT* state, RECT* icon, RECT* label) const
{
    RECT cell = view() == LVS_REPORT ? CellRect(i, 0) : ItemBounds(i);
    int cy = cell.bottom - cell.top;
    if (view() == LVS_ICON) {
        int iw = 32, ih = 32;
        if (m_imageNormal)
            ImageList_GetIconSize(m_imageNormal, &iw, &ih);
        // The icon is centred: a 32-pixel icon in a 76-pixel cell starts 22 pixels in.
        int x = (cell.left + cell.right - iw) / 2;
        *icon = RECT { x, cell.top + 4, x + iw, cell.top + 4 + ih };
        *state = RECT { icon->left, icon->top, icon->left, icon->top };
        // The box sits to the left of the icon with a 2-pixel gap, level with its bottom edge.
        if ((m_exStyle & LVS_EX_CHECKBOXES) || m_imageState)
            *state = RECT { icon->left - 18, icon->bottom - 16, icon->left - 2, icon->bottom };
        *label = RECT { cell.left + 2, icon->bottom + 4, cell.right - 2, cell.bottom - 2 };
        return;
    }
    int x = cell.left + 2;
    int sw = 16, sh = 16;
    if (m_imageSmall)
        ImageList_GetIconSize(m_imageSmall, &sw, &sh);
    // Indent steps are one small image wide, or 16 pixels without an image list, so indent 2
    // shifts the parts by 32.
    x += indent * sw;
    if ((m_exStyle & LVS_EX_CHECKBOXES) || m_imageState) {
        int w = 16, h = 16;
        if (m_imageState)
            ImageList_GetIconSize(m_imageState, &w, &h);
        *state = RECT { x, cell.top + (cy - h) / 2, x + w, cell.top + (cy - h) / 2 + h };
        // Without indent the parts run as follows: the box from 2 to 18, a 16-pixel icon from 20
        // to 36, and the label from 38. In a narrower column the label's start is held at the
        // cell's right edge.
        x += w + 2;
    } else {
        *state = RECT { x, cell.top, x, cell.top };
    }
    if (m_imageSmall) {
        *icon = RECT { x, cell.top + (cy - sh) / 2, x + sw, cell.top + (cy - sh) / 2 + sh };
        x += sw + 2;
    } else {
        *icon = RECT { x, cell.top, x, cell.top };
    }
    *label = RECT { std::min(x, static_cast<int>(cell.right)), cell.top, cell.right, cell.bottom };
}

BOOL ListView::GetItemRect(int i, RECT* r)
{
    if (!r || !validItem(i))
        return FALSE;
    // The caller passes the wanted part in left, so it has to be read before the result overwrites
    // the rectangle.
    int code = r->left;
    if (code < LVIR_BOUNDS || code > LVIR_SELECTBOUNDS)
        return FALSE;
    RECT state, icon, label;
    // The stored indent is used, and 0 for an owner-data list, which has no stored items.
    int indent = ownerData() ? 0 : m_items[static_cast<size_t>(i)].indent;
    ItemParts(i, indent, &state, &icon, &label);
    switch (code) {
    case LVIR_BOUNDS:
        *r = ItemBounds(i);
        return TRUE;
    case LVIR_ICON:
        *r = icon;
        return TRUE;
    case LVIR_LABEL:
        *r = label;
        return TRUE;
    default:
        // The selection bounds match what gets highlighted: the whole row with
        // LVS_EX_FULLROWSELECT, and otherwise icon and label without the check box.
        if (view() == LVS_REPORT && (m_exStyle & LVS_EX_FULLROWSELECT))
            *r = ItemBounds(i);
        else
            UnionRect(r, &icon, &label);
        return TRUE;
    }
}

BOOL ListView::GetSubItemRect(int i, RECT* r)
{
    if (!r || !validItem(i))
        return FALSE;
    // On entry top holds the sub-item and left the LVIR code, so both are taken out first.
    int sub = r->top;
    int code = r->left;
    // Sub-item 0 is the item itself and works in any view, even without columns. The others exist
    // in report view alone and must be below the column count.
    if (sub < 0 || (sub > 0 && sub >= columnCount()) || view() != LVS_REPORT)
        return sub == 0 ? GetItemRect(i, r) : FALSE;
    if (sub == 0) {
        r->left = code;
        return GetItemRect(i, r);
    }
    *r = CellRect(i, sub);
    return TRUE;
}

// Fills in info and returns the item, or -1 for a miss. With subItems false, a point in a column
// other than 0 counts as a hit only under LVS_EX_FULLROWSELECT.
int ListView::HitTest(LVHITTESTINFO* info, bool subItems)
{
    if (!info)
        return -1;
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = 0;
    POINT pt = info->pt;
    RECT client;
    GetClientRect(m_hwnd, &client);
    // The outside flags can combine: a point up and to the left sets both LVHT_ABOVE and
    // LVHT_TOLEFT. The header strip counts as above, since the viewport starts below it.
    if (pt.x < 0)
        info->flags |= LVHT_TOLEFT;
    if (pt.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    if (pt.y < m_viewport.top)
        info->flags |= LVHT_ABOVE;
    if (pt.y >= m_viewport.bottom)
        info->flags |= LVHT_BELOW;
    if (info->flags)
        return -1;
    if (!PtInRect(&m_viewport, pt)) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    int i = -1;
    SIZE cell = CellSize();
    if (view() == LVS_REPORT) {
        // With item 20 on top and 19-pixel rows, a point 50 pixels down the viewport is on item
        // 22.
        i = m_top + (pt.y - m_viewport.top) / m_rowHeight;
    } else if (view() == LVS_LIST) {
        int col = (pt.x - m_viewport.left) / cell.cx + m_scrollX;
        i = col * PerRow() + (pt.y - m_viewport.top) / cell.cy;
    } else {
        int col = (pt.x - m_viewport.left) / cell.cx;
        // The strip to the right of the last whole cell belongs to no item. With 160-pixel cells
        // in a width of 400, PerRow is 2, and x = 350 gives column 2, a miss. Without the test it
        // would land on the first item of the next row.
        i = col < PerRow() ? ((pt.y - m_viewport.top) / cell.cy + m_top) * PerRow() + col : -1;
    }
    if (!validItem(i)) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    int column = 0;
    if (view() == LVS_REPORT) {
        // The column is found by its rectangle on screen, so reordering and scrolling are already
        // accounted for. A point past the last column is nowhere, even at the height of a row.
        column = -1;
        for (int c = 0; c < columnCount(); ++c) {
            RECT r = CellRect(i, c);
            if (pt.x >= r.left && pt.x < r.right)
                column = c;
        }
        if (column < 0) {
            info->flags = LVHT_NOWHERE;
            info->iSubItem = -1;
            return -1;
        }
    }
    info->iSubItem = column;
    UINT flags = 0;
    if (column == 0) {
        RECT state, icon, label;
        ItemParts(
            i, ownerData() ? 0 : m_items[static_cast<size_t>(i)].indent, &state, &icon, &label);
        // The box is tested first, then the icon. In report view the rest of column 0, indent and
        // gaps included, counts as label, so no part of that cell is dead.
        if (PtInRect(&state, pt))
            flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&icon, pt))
            flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, pt) || view() == LVS_REPORT)
            flags = LVHT_ONITEMLABEL;
    } else if (subItems || (m_exStyle & LVS_EX_FULLROWSELECT)) {
        flags = LVHT_ONITEMLABEL;
    }
    if (!flags) {
        info->flags = LVHT_NOWHERE;
        // A miss returns -1 either way, and iSubItem keeps the column that was found.
        return subItems ? (info->iItem = -1) : -1;
    }
    info->flags = flags;
    info->iItem = i;
    return i;
}

// --- Scrolling -------------------------------------------------------------------------------

void ListView::InvalidateItem(int i)
{
    if (!validItem(i))
        return;
    RECT r = ItemBounds(i);
    if (view() == LVS_REPORT) {
        // The whole width of the viewport is redrawn, because a row's highlight or background may
        // cross all its columns.
        r.left = m_viewport.left;
        r.right = m_viewport.right;
    }
    RECT shown;
    // Clipped to the viewport, so the header and the bars are left alone, and an item out of sight
    // causes no paint. Nothing is erased first, as OnPaint fills the background itself.
    if (IntersectRect(&shown, &r, &m_viewport))
        InvalidateRect(m_hwnd, &shown, FALSE);
}

// Takes a row, not an item, and brings it into range. An unchanged position returns early and
// causes no repaint. The bar's position and the published scroll data have to change along with
// m_top.
void ListView::SetTop(int top)
{
    top = std::clamp(top, 0, MaxTop());
    if (top == m_top)
        return;
    m_top = top;
    m_vbar.pos = top;
    PublishScrollInfo();
    InvalidateRect(m_hwnd, &m_viewport, FALSE);
    if (m_vbar.shown())
        InvalidateRect(m_hwnd, &m_vbar.rect, FALSE);
}

void ListView::SetScrollX(int x)
{
    // The limit comes from the bar's range and page as Relayout left them, in pixels for report
    // view and in columns for list view.
    int max = std::max(0, m_hbar.range - m_hbar.page);
    x = std::clamp(x, 0, max);
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    m_hbar.pos = x;
    PublishScrollInfo();
    InvalidateRect(m_hwnd, &m_viewport, FALSE);
    if (m_hbar.shown())
        InvalidateRect(m_hwnd, &m_hbar.rect, FALSE);
    if (view() == LVS_REPORT)
        Relayout(); // the header moves with the columns
}

void ListView::OnScroll(bool vertical, int code, int thumbPos)
{
    bool byRows = vertical ? view() != LVS_LIST : view() == LVS_LIST;
    // The icon views do not move sideways, so a horizontal request is dropped there.
    if (!byRows && !vertical && view() != LVS_REPORT)
        return;
    int pos = vertical ? m_top : m_scrollX;
    // A line is one row, or one column in list view. Report view moves sideways by pixels and uses
    // kLineScroll.
    int line = vertical || view() == LVS_LIST ? 1 : kLineScroll;
    int page = vertical      ? std::max(1, RowsPerPage())
        : view() == LVS_LIST ? std::max(1, RowsPerPage())
                             : std::max(1, static_cast<int>(m_viewport.right - m_viewport.left));
    int max = vertical ? MaxTop() : std::max(0, m_hbar.range - m_hbar.page);
    // An empty result means the code calls for no movement. SetTop and SetScrollX clamp the
    // position again.
    std::optional<int> to = ScrolledPos(code, pos, line, page, thumbPos, max);
    if (!to)
        return;
    if (vertical)
        SetTop(*to);
    else
        SetScrollX(*to);
}

// Scrolls by the least amount that brings the item into view, and not at all if it already is.
// Returns FALSE for an invalid index alone.
BOOL ListView::EnsureVisible(int i, bool partialOK)
{
    if (!validItem(i))
        return FALSE;
    switch (view()) {
    case LVS_REPORT: {
        int page = std::max(1, RowsPerPage());
        if (i < m_top) {
            SetTop(i);
        } else if (i >= m_top + page) {
            // True for the one row that the viewport's bottom edge cuts through. With a height of
            // 200 and 19-pixel rows, 10 rows take 190, and the next shows 10 pixels. With
            // partialOK that is enough.
            bool partlyShown = i == m_top + page
                && m_viewport.top + (page + 1) * m_rowHeight > m_viewport.bottom
                && m_viewport.top + page * m_rowHeight < m_viewport.bottom;
            if (!(partialOK && partlyShown))
                SetTop(i - page + 1);
        }
        return TRUE;
    }
    case LVS_LIST: {
        // List view scrolls by columns, so the item's column is brought into view, not its row.
        int col = i / PerRow();
        int visible = std::max(1, RowsPerPage());
        if (col < m_scrollX)
            SetScrollX(col);
        else if (col >= m_scrollX + visible)
            SetScrollX(col - visible + 1);
        return TRUE;
    }
    default: {
        int row = i / PerRow();
        int visible = std::max(1, RowsPerPage());
        if (row < m_top)
            SetTop(row);
        else if (row >= m_top + visible)
            SetTop(row - visible + 1);
        return TRUE;
    }
    }
}

BOOL ListView::Scroll(int dx, int dy)
{
    if (view() == LVS_REPORT) {
        // Pixels become whole rows, rounded toward zero, but a nonzero distance moves at least
        // one: with 19-pixel rows, 5 moves one row down and -40 moves two up.
        int rows = dy / m_rowHeight;
        if (dy != 0 && rows == 0)
            rows = dy > 0 ? 1 : -1;
        SetTop(m_top + rows);
        SetScrollX(m_scrollX + dx);
        return TRUE;
    }
    SIZE cell = CellSize();
    if (view() == LVS_LIST) {
        int cols = dx / cell.cx;
        if (dx != 0 && cols == 0)
            cols = dx > 0 ? 1 : -1;
        // Only the sideways distance counts here, while the icon views below use only the vertical
        // one.
        SetScrollX(m_scrollX + cols);
        return TRUE;
    }
    int rows = dy / cell.cy;
    if (dy != 0 && rows == 0)
        rows = dy > 0 ? 1 : -1;
    SetTop(m_top + rows);
    return TRUE;
}

// --- Painting --------------------------------------------------------------------------------

LRESULT ListView::CustomDraw(DWORD stage, HDC dc, const RECT& rc, int item, int sub, UINT itemState,
    COLORREF* text, COLORREF* back)
{
    // Asks the parent about one stage of drawing. Its answer carries the CDRF bits that decide
    // what the caller does next, and the colours it sets come back through text and back. The
    // handler may also change the list, so callers check the item again before using it.
    NMLVCUSTOMDRAW cd {};
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = rc;
    // The stages for the whole control pass -1 as the item, which is sent as 0 with an lParam of
    // 0.
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item < 0 ? 0 : item);
    cd.nmcd.uItemState = itemState;
    cd.nmcd.lItemlParam
        = (!ownerData() && validItem(item)) ? m_items[static_cast<size_t>(item)].lParam : 0;
    cd.clrText = text ? *text : CLR_DEFAULT;
    cd.clrTextBk = back ? *back : CLR_DEFAULT;
    cd.iSubItem = sub;
    LRESULT answer = Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
    // With a null pointer the parent sees CLR_DEFAULT, and a colour it sets is dropped.
    if (text)
        *text = cd.clrText;
    if (back)
        *back = cd.clrTextBk;
    return answer;
}

// An empty range and the range announced last are not sent, so repainting the same rows does not
// ask the parent to load them again.
void ListView::SendCacheHint(int from, int to)
{
    if (from > to || (from == m_hintFrom && to == m_hintTo))
        return;
    // Stored before the parent is told, so a paint that its handler causes for the same range
    // sends no second hint.
    m_hintFrom = from;
    m_hintTo = to;
    NMLVCACHEHINT nm {};
    nm.iFrom = from;
    nm.iTo = to;
    Notify(nm.hdr, LVN_ODCACHEHINT);
}

void ListView::PaintCheckBox(HDC dc, const RECT& r, int stateImage)
{
    if (m_imageState) {
        // State images count from 1 and the image list from 0, so state 2 draws picture 1. State 0
        // means no image.
        if (stateImage > 0)
            ImageList_Draw(m_imageState, stateImage - 1, dc, r.left, r.top, ILD_TRANSPARENT);
        return;
    }
    DrawCheckBox(dc, r, stateImage == 2);
}

// Paints one row in a fixed order: item data, the parent's say, the row's background, the cells in
// display order, then the focus frame. Each call that may reach the parent is followed by a check
// that the item still exists, since i may have gone out of range.
void ListView::PaintReportRow(HDC dc, int i, const RECT& paint, UINT cdAnswer)
{
    RECT row = ItemBounds(i);
    Display d0 = DisplayOf(i, 0, LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT);
    if (!validItem(i))
        return; // the parent changed the list while answering
    // Selection and focus come from the list's own record, whatever the display data says. The
    // other bits, such as the state image, are merged from both.
    UINT state = StateOf(i) | (d0.state & ~(LVIS_SELECTED | LVIS_FOCUSED));
    bool hasFocus = GetFocus() == m_hwnd;
    bool selected = (state & LVIS_SELECTED) != 0;
    // Without the focus the selection is drawn only under LVS_SHOWSELALWAYS, and then in the grey
    // of a button face. The parent is still told CDIS_SELECTED when nothing is highlighted.
    bool showSel = selected && (hasFocus || (style() & LVS_SHOWSELALWAYS));
    bool fullRow = (m_exStyle & LVS_EX_FULLROWSELECT) != 0;
    UINT cdis = (selected ? CDIS_SELECTED : 0u) | (i == m_focus ? CDIS_FOCUS : 0u);
    COLORREF text = m_text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_text;
    COLORREF back = m_textBk;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (cdAnswer & CDRF_NOTIFYITEMDRAW) {
        itemAnswer = CustomDraw(CDDS_ITEMPREPAINT, dc, row, i, 0, cdis, &text, &back);
        if (!validItem(i))
            return;
        if (itemAnswer & CDRF_SKIPDEFAULT)
            return;
    }
    COLORREF selBack = GetSysColor(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    COLORREF selText = GetSysColor(hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    // The full-row highlight is laid down once, beneath the cells, and takes precedence over a
    // background colour set by the parent.
    if (fullRow && showSel)
        FillSolid(
            dc, RECT { row.left, row.top, std::max(row.right, row.left), row.bottom }, selBack);
    else if (back != CLR_DEFAULT && back != CLR_NONE)
        FillSolid(dc, row, back);

    RECT labelMark {}; // where the focus frame goes without full-row selection
    for (int c : m_colOrder) {
        RECT cell = CellRect(i, c);
        // Cells outside the update area and columns of no width are skipped, which also saves the
        // parent the request for their text.
        if (cell.right <= paint.left || cell.left >= paint.right || cell.right <= cell.left)
            continue;
        const Column& col = m_columns[static_cast<size_t>(c)];
        // Each cell starts again from the item's colour, so a colour the parent sets for one
        // sub-item does not spill into the next.
        COLORREF cellText = text;
        COLORREF cellBack = CLR_DEFAULT;
        if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
            LRESULT a = CustomDraw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, i, col.subItem, cdis,
                &cellText, &cellBack);
            if (!validItem(i))
                return;
            if (a & CDRF_SKIPDEFAULT)
                continue;
            // A cell's own background must not cut a hole into the full-row highlight.
            if (cellBack != CLR_DEFAULT && cellBack != CLR_NONE && !(fullRow && showSel))
                FillSolid(dc, cell, cellBack);
        }
        // The clip keeps text and images inside the column. Any way out of the loop from here on
        // has to restore the DC first, or the clip would stay on for the rows that follow.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        if (c == 0) {
            RECT stateR, iconR, labelR;
            ItemParts(i, d0.indent, &stateR, &iconR, &labelR);
            // The state image number sits in bits 12 to 15, so 0x2000 gives 2.
            int stateImage = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
            // An item that has had no state image yet shows an empty box under LVS_EX_CHECKBOXES.
            // This agrees with ToggleCheck, which turns 0 into the ticked state.
            if ((m_exStyle & LVS_EX_CHECKBOXES) || m_imageState)
                PaintCheckBox(dc, stateR,
                    (m_exStyle & LVS_EX_CHECKBOXES) && stateImage == 0 ? 1 : stateImage);
            if (m_imageSmall && d0.image >= 0)
                ImageList_Draw(m_imageSmall, d0.image, dc, iconR.left, iconR.top, ILD_TRANSPARENT);
            COLORREF ink = showSel ? selText : cellText;
            if (!fullRow) {
                // The highlight is 10 pixels wider than the text: 50 pixels of text make a mark of
                // 60, cut off at the label's edge. The text starts 4 pixels in, which leaves 6
                // after it.
                int w = TextWidth(dc, d0.text.c_str()) + 2 * kCellPadding - 2;
                labelMark = RECT { labelR.left, row.top,
                    std::min(labelR.left + w, static_cast<int>(labelR.right)), row.bottom };
                if (showSel)
                    FillSolid(dc, labelMark, selBack);
            }
            RECT textR { labelR.left + kCellPadding - 2, row.top, labelR.right - kCellPadding + 2,
                row.bottom };
            DrawCellText(dc, textR, d0.text.c_str(), Align::Left, ink);
        } else {
            // The text of the other columns is asked for as each cell is drawn, so hidden cells
            // cost nothing.
            Display d = DisplayOf(i, col.subItem, LVIF_TEXT);
            if (!validItem(i)) {
                RestoreDC(dc, saved);
                return;
            }
            int just = col.fmt & LVCFMT_JUSTIFYMASK;
            RECT textR { cell.left + kCellPadding, row.top, cell.right - kCellPadding, row.bottom };
            DrawCellText(dc, textR, d.text.c_str(),
                just == LVCFMT_RIGHT        ? Align::Right
                    : just == LVCFMT_CENTER ? Align::Center
                                            : Align::Left,
                fullRow && showSel ? selText : cellText);
        }
        RestoreDC(dc, saved);
    }
    // The frame marks a focused item that is not selected, as moving with Ctrl and an arrow key
    // leaves it. A selected one is already marked by its highlight.
    if (hasFocus && i == m_focus && !selected) {
        RECT mark = fullRow ? row : labelMark;
        FrameSys(dc, mark, COLOR_HIGHLIGHT);
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(CDDS_ITEMPOSTPAINT, dc, row, i, 0, cdis, nullptr, nullptr);
}

// Paints an item of the icon, small icon or list view, which differ in image list, label layout
// and indent. The item is checked again after each answer from the parent, and the DC is saved
// only after those early returns.
void ListView::PaintGridItem(HDC dc, int i, UINT cdAnswer)
{
    RECT cell = ItemBounds(i);
    Display d = DisplayOf(i, 0, LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT);
    if (!validItem(i))
        return;
    UINT state = StateOf(i) | (d.state & ~(LVIS_SELECTED | LVIS_FOCUSED));
    bool hasFocus = GetFocus() == m_hwnd;
    bool selected = (state & LVIS_SELECTED) != 0;
    bool showSel = selected && (hasFocus || (style() & LVS_SHOWSELALWAYS));
    UINT cdis = (selected ? CDIS_SELECTED : 0u) | (i == m_focus ? CDIS_FOCUS : 0u);
    COLORREF text = m_text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_text;
    COLORREF back = m_textBk;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (cdAnswer & CDRF_NOTIFYITEMDRAW) {
        itemAnswer = CustomDraw(CDDS_ITEMPREPAINT, dc, cell, i, 0, cdis, &text, &back);
        if (!validItem(i) || (itemAnswer & CDRF_SKIPDEFAULT))
            return;
    }
    RECT stateR, iconR, labelR;
    // Icon view centres its icon and has no indent.
    ItemParts(i, view() == LVS_ICON ? 0 : d.indent, &stateR, &iconR, &labelR);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    int stateImage = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
    if ((m_exStyle & LVS_EX_CHECKBOXES) || m_imageState)
        PaintCheckBox(
            dc, stateR, (m_exStyle & LVS_EX_CHECKBOXES) && stateImage == 0 ? 1 : stateImage);
    HIMAGELIST images = view() == LVS_ICON ? m_imageNormal : m_imageSmall;
    // A negative image index means no picture. The picture is tinted only while the list has the
    // focus, although the label may be highlighted without it.
    if (images && d.image >= 0)
        ImageList_Draw(images, d.image, dc, iconR.left, iconR.top,
            ILD_TRANSPARENT | (showSel && hasFocus ? ILD_SELECTED : 0u));
    int w = TextWidth(dc, d.text.c_str()) + 2 * kCellPadding - 2;
    RECT mark = labelR;
    UINT format = DT_NOPREFIX | DT_END_ELLIPSIS;
    if (view() == LVS_ICON) {
        // Up to two lines under the icon, centred, the highlight as wide as the text.
        int lineH = fontHeight();
        // The measuring width leaves out 4 pixels, the 2 on either side by which the text is inset
        // below, so that lines break at the same places when drawn.
        RECT calc { 0, 0, labelR.right - labelR.left - 4, 0 };
        // DT_CALCRECT measures without drawing and changes the rectangle's right and bottom.
        DrawText(dc, d.text.c_str(), -1, &calc,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        int width = std::min(
            static_cast<int>(calc.right) + 6, static_cast<int>(labelR.right - labelR.left));
        // A long label is cut after two lines: with a 13-pixel font the mark is at most 28 high,
        // however many lines were measured.
        int height = std::min(static_cast<int>(calc.bottom), 2 * lineH) + 2;
        mark
            = RECT { (labelR.left + labelR.right - width) / 2, labelR.top, 0, labelR.top + height };
        // Set after the left edge, which centres the mark under the icon.
        mark.right = mark.left + width;
        format |= DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL;
    } else {
        mark.right = std::min(static_cast<int>(labelR.left) + w, static_cast<int>(labelR.right));
        format |= DT_SINGLELINE | DT_VCENTER;
    }
    if (showSel)
        FillSolid(dc, mark, GetSysColor(hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    else if (back != CLR_DEFAULT && back != CLR_NONE)
        FillSolid(dc, mark, back);
    COLORREF ink = showSel ? GetSysColor(hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT) : text;
    RECT textR { mark.left + kCellPadding - 2, mark.top, mark.right - kCellPadding + 2,
        mark.bottom };
    // The icon label uses smaller insets than the single-line one, to match the width it was
    // measured with.
    if (view() == LVS_ICON)
        textR = RECT { mark.left + 2, mark.top + 1, mark.right - 2, mark.bottom };
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    DrawText(dc, d.text.c_str(), -1, &textR, format);
    if (hasFocus && i == m_focus && !selected)
        FrameSys(dc, mark, COLOR_HIGHLIGHT);
    RestoreDC(dc, saved);
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(CDDS_ITEMPOSTPAINT, dc, cell, i, 0, cdis, nullptr, nullptr);
}

void ListView::PaintScrollBars(HDC dc)
{
    m_vbar.Paint(dc);
    m_hbar.Paint(dc);
    // With both bars on show neither covers the corner between them, so it is filled here.
    if (m_vbar.shown() && m_hbar.shown())
        FillSys(dc,
            RECT { m_vbar.rect.left, m_hbar.rect.top, m_vbar.rect.right, m_hbar.rect.bottom },
            COLOR_BTNFACE);
}

void ListView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    HGDIOBJ oldFont = SelectObject(dc, font());
    RECT client;
    GetClientRect(m_hwnd, &client);
    // A copy, so the background and the clip use the same rectangle even if a notification lays
    // the list out again during the paint.
    RECT vp = m_viewport;
    RECT paint = ps.rcPaint;
    LRESULT cd = CustomDraw(CDDS_PREPAINT, dc, client, -1, 0, 0, nullptr, nullptr);
    COLORREF bk = m_bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_bk;
    RECT area;
    if (IntersectRect(&area, &vp, &paint))
        FillSolid(dc, area, bk);
    // Below the header when it is hidden or shorter than the strip above the rows.
    if (vp.top > 0 && !(m_header && IsWindowVisible(m_header)))
        FillSolid(dc, RECT { 0, 0, vp.right, vp.top }, bk);
    // The background is already filled at this point, so a parent that answers CDRF_SKIPDEFAULT
    // still gets a cleared area without items. The scroll bars are painted in either case.
    if (!(cd & CDRF_SKIPDEFAULT) && count() > 0 && IntersectRect(&area, &vp, &paint)) {
        int saved = SaveDC(dc);
        IntersectClipRect(dc, vp.left, vp.top, vp.right, vp.bottom);
        int first = 0, last = -1;
        if (view() == LVS_REPORT) {
            // With the viewport at 20 and 19-pixel rows, an area from 58 to 77 covers one row: (58
            // - 20) / 19 = 2, and (76 - 20) / 19 = 2. The bottom is exclusive, and without the - 1
            // the next row would be asked for as well.
            first = m_top + (area.top - vp.top) / m_rowHeight;
            last = std::min(count() - 1, m_top + (area.bottom - 1 - vp.top) / m_rowHeight);
        } else {
            first = TopIndex();
            // One row or column more than fits is included, for the one that the edge cuts. Meets
            // then drops the items that the update area does not touch.
            int shown = (view() == LVS_LIST ? RowsPerPage() + 1 : RowsPerPage() + 1) * PerRow();
            last = std::min(count() - 1, first + shown - 1);
        }
        // Sent before the first item is drawn, so the parent can load the range in one go.
        if (ownerData())
            SendCacheHint(first, last);
        // The count is read again at each step, because a handler called for one item may have
        // shortened the list.
        for (int i = first; i <= last && i < count(); ++i) {
            if (view() == LVS_REPORT)
                PaintReportRow(dc, i, area, static_cast<UINT>(cd));
            else if (Meets(ItemBounds(i), area))
                PaintGridItem(dc, i, static_cast<UINT>(cd));
        }
        if (view() == LVS_REPORT && (m_exStyle & LVS_EX_GRIDLINES)) {
            COLORREF line = GetSysColor(COLOR_3DLIGHT);
            for (int c : m_colOrder) {
                // The line takes the last pixel of its column, at the right edge in display order.
                int x = ColumnLeft(c) + m_colWidth[static_cast<size_t>(c)] - m_scrollX - 1;
                VLine(dc, x, vp.top, vp.bottom, line);
            }
            // The rows' lines end at the last column if that comes before the edge of the
            // viewport. They do continue below the last item, down to the viewport's bottom.
            int right = std::min(static_cast<int>(vp.right), m_totalWidth - m_scrollX);
            for (int y = vp.top + m_rowHeight - 1; y < vp.bottom; y += m_rowHeight)
                HLine(dc, vp.left, right, y, line);
        }
        RestoreDC(dc, saved);
    }
    // Painted after the clip is restored, since the bars lie outside the viewport and would be cut
    // away.
    PaintScrollBars(dc);
    if (cd & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(CDDS_POSTPAINT, dc, client, -1, 0, 0, nullptr, nullptr);
    // The font chosen at the start is taken out again before EndPaint gives up the DC.
    SelectObject(dc, oldFont);
    EndPaint(m_hwnd, &ps);
}

} // namespace glimmora::comctl
