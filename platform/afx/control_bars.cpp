// platform/afx/control_bars.cpp
//
// Control bars: sharing out a frame's client area, the status bar's panes and their idle
// update, and bars made from dialog templates.
#include "platform/afx/control_bars.h"

#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/internal/dock_sides.h"
#include "platform/afx/win_thread.h"

#include <algorithm>
#include <string>

// Divides a parent's client area among its control bars and refreshes what the bars show when the
// program is idle. AfxRepositionBars sends one layout structure from child to child; OnSizeParent
// cuts the bar's strip from its free rectangle, and the window left over gets the remainder. Bars
// linked through m_pDockAfter share a strip, which the first visible bar of the row places for all
// of them, so OnDestroy must mend those links. CStatusBar keeps its panes in m_panes and pushes
// them to the control through UpdateAllPanes. CDialogBar passes its controls' commands to the
// frame. Both answer the idle message by running CCmdUI objects through the frame's routing.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_DESTROY()
END_MESSAGE_MAP()

void AfxRepositionBars(CWnd* pParent, UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver)
{
    // One structure serves the whole pass, so a bar sees the rectangle as the bars before it left
    // it. In a client area of 600 by 400, a top bar 30 high and a bottom bar 20 high leave 0,30 to
    // 600,380.
    AFX_SIZEPARENTPARAMS layout {};
    pParent->GetClientRect(&layout.rect);
    layout.bStretch = TRUE;
    HWND leftOver = nullptr;
    // The order of the child windows decides who takes space first: a top bar met before a left
    // one spans the full width, and the left one then starts below it.
    for (HWND child = ::GetWindow(pParent->m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        // The leftover window is only noted here, because the rectangle is not final until the
        // loop ends. Testing its id first also keeps it from being laid out as a bar if it falls
        // within the range. Children without a permanent CWnd object are passed over.
        if (id == nIDLeftOver)
            leftOver = child;
        else if (id >= nIDFirst && id <= nIDLast && CWnd::FromHandlePermanent(child))
            ::SendMessage(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (leftOver) {
        // Moved last, with what the bars did not take. The floor of 0 keeps a negative width or
        // height from reaching MoveWindow.
        RECT& r = layout.rect;
        ::MoveWindow(leftOver, r.left, r.top, std::max<LONG>(0, r.right - r.left),
            std::max<LONG>(0, r.bottom - r.top), TRUE);
    }
}

// ---- CControlBar ----------------------------------------------------------------------------

SIZE CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The 32767 means "as long as there is room". OnSizeParent uses just the depth of a stretched
    // size and takes the length from the free rectangle, so the large number is not used as a real
    // extent there.
    SIZE size = m_sizeDefault;
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

namespace {

CControlBar* BarOfWindow(HWND hwnd)
{
    return glimmora::afx::ControlBarOf(hwnd);
}

// Zero means the bar has no side, and OnSizeParent then leaves the layout alone.
DWORD SideOf(const CControlBar* bar)
{
    return bar->m_dwStyle & CBRS_ALIGN_ANY;
}

// The visible bar this one stands after in its row; NULL when it starts the row (the bars
// before it are hidden, float, went to another side or are gone).
CControlBar* VisiblePredecessor(const CControlBar* bar)
{
    // The limit of 256 links ends the walk even if the links were to form a ring.
    int guard = 0;
    for (CControlBar* p = bar->m_pDockAfter; p && guard < 256; p = p->m_pDockAfter, ++guard) {
        // A hidden bar is stepped over, but one that floats or changed sides ends the search. If C
        // names B and B names A, hiding B makes C follow A, while floating B makes C start a row
        // of its own although A is still there.
        if (!p->m_hWnd || p->IsFloating() || SideOf(p) != SideOf(bar)
            || ::GetParent(p->m_hWnd) != ::GetParent(bar->m_hWnd))
            return nullptr;
        if (p->GetStyle() & WS_VISIBLE)
            return p;
    }
    return nullptr;
}

// The visible bars of the row that bar starts, in order.
std::vector<CControlBar*> RowOf(CControlBar* leader)
{
    // The row grows while it is being walked: a bar is inserted right behind the one it follows
    // and later gets its own turn as row[i], which pulls in its followers. If two bars follow the
    // same one, the later in window order ends up nearer to it. The search for duplicates keeps a
    // bar from entering twice, so the loop ends.
    std::vector<CControlBar*> row { leader };
    std::vector<CControlBar*> others;
    for (HWND child = ::GetWindow(::GetParent(leader->m_hWnd), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CControlBar* bar = BarOfWindow(child);
        // A bar with no m_pDockAfter starts its own row, so it cannot belong to this one.
        if (bar && bar != leader && bar->m_pDockAfter && (bar->GetStyle() & WS_VISIBLE))
            others.push_back(bar);
    }
    for (size_t i = 0; i < row.size(); ++i)
        for (CControlBar* bar : others)
            if (VisiblePredecessor(bar) == row[i]
                && std::find(row.begin(), row.end(), bar) == row.end())
                row.insert(row.begin() + static_cast<std::ptrdiff_t>(i) + 1, bar);
    return row;
}

} // namespace

// The answer is not the return value, which is 0 on each path, but the change made to
// layout->rect. A bar that stays out of the layout leaves that rectangle as it found it.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    if (!layout || !(GetStyle() & WS_VISIBLE) || !SideOf(this))
        return 0; // a floating bar takes nothing
    if (VisiblePredecessor(this))
        return 0; // the bar that starts its row places it
    // On a horizontal side the depth of a strip is its height and the length its width; on a
    // vertical side the two swap. The final else of the side tests below stands for the right
    // side.
    const BOOL horz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    const std::vector<CControlBar*> row = RowOf(this);
    RECT& free = layout->rect;
    if (row.size() > 1) {
        // Bars share the row at their own lengths; the last takes what is left of it.
        std::vector<SIZE> sizes;
        LONG depth = 0;
        for (CControlBar* bar : row) {
            // Asked without stretching, so that each bar reports its own length. A stretched 32767
            // from the first bar would leave no room for the others.
            sizes.push_back(bar->CalcFixedLayout(FALSE, horz));
            depth = std::max(depth, horz ? sizes.back().cy : sizes.back().cx);
        }
        // The deepest bar sets the depth of the row, cut to the space that is left so that the
        // free rectangle cannot turn inside out.
        depth = std::min<LONG>(depth, horz ? free.bottom - free.top : free.right - free.left);
        RECT band = free;
        if (m_dwStyle & CBRS_ALIGN_TOP) {
            // The band's edge is computed from free.top before free.top moves on; in the other
            // order the band would come out twice as deep. The other sides follow the same
            // pattern.
            band.bottom = free.top + depth;
            free.top += depth;
        } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
            band.top = free.bottom - depth;
            free.bottom -= depth;
        } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
            band.right = free.left + depth;
            free.left += depth;
        } else {
            band.left = free.right - depth;
            free.right -= depth;
        }
        // The running position along the band. Bars of 200 by 28 and 150 by 40 on top of a client
        // area 600 wide share a band 40 high: the first gets 0 to 200, the second, being last, 200
        // to 600.
        LONG at = horz ? band.left : band.top;
        for (size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            RECT place = band;
            if (horz) {
                // Both ends are held to the band, so when the lengths add up to more than there
                // is, the bars at the end shrink, down to nothing if need be, rather than stick
                // out.
                place.left = std::min(at, band.right);
                place.right = last ? band.right : std::min(at + sizes[i].cx, band.right);
                at = place.right;
            } else {
                place.top = std::min(at, band.bottom);
                place.bottom = last ? band.bottom : std::min(at + sizes[i].cy, band.bottom);
                at = place.bottom;
            }
            row[i]->MoveWindow(place, TRUE);
        }
        return 0;
    }
    SIZE size = CalcFixedLayout(layout->bStretch, horz);
    // Starting from the whole free rectangle and moving one edge makes the bar run the full length
    // of its side, whatever length CalcFixedLayout gave.
    RECT place = free;
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        // A bar 50 high with 30 left gets 30 and leaves a free height of 0, not a negative one.
        size.cy = std::min<LONG>(size.cy, free.bottom - free.top);
        place.bottom = free.top + size.cy;
        free.top += size.cy;
    } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        size.cy = std::min<LONG>(size.cy, free.bottom - free.top);
        place.top = free.bottom - size.cy;
        free.bottom -= size.cy;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        size.cx = std::min<LONG>(size.cx, free.right - free.left);
        place.right = free.left + size.cx;
        free.left += size.cx;
    } else {
        size.cx = std::min<LONG>(size.cx, free.right - free.left);
        place.left = free.right - size.cx;
        free.right -= size.cx;
    }
    MoveWindow(place, TRUE);
    return 0;
}

// m_pDockAfter is a plain pointer, so a bar still naming this one would later lead
// VisiblePredecessor to a destroyed object. In a row A, B, C, destroying B makes C follow A.
void CControlBar::OnDestroy()
{
    // The bars that stood after this one stand after its predecessor now.
    CFrameWnd* site = GetDockingFrame();
    const HWND parent = site ? site->m_hWnd : ::GetParent(m_hWnd);
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (CControlBar* bar = BarOfWindow(child); bar && bar->m_pDockAfter == this)
            bar->m_pDockAfter = m_pDockAfter;
    // A floating bar is a child of its own small window, not of the frame, so the walk above does
    // not meet it. It still remembers its place in the row and needs the same mending.
    if (site)
        for (HWND floating : site->m_floatFrames)
            if (CControlBar* bar = BarOfWindow(::GetWindow(floating, GW_CHILD));
                bar && bar->m_pDockAfter == this)
                bar->m_pDockAfter = m_pDockAfter;
    m_pDockAfter = nullptr;
    CWnd::OnDestroy();
}

// wParam carries the flag that says whether to disable items nobody handles. Hidden bars are
// skipped, and a bar with no frame has nothing to route its updates through.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    CFrameWnd* target = GetDockingFrame();
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

// ---- CStatusBar -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// A pane's update: the text goes into the pane, a disabled pane shows no text, a checked
// one is drawn raised.
class CStatusCmdUI : public CCmdUI {
public:
    // The overrides find their pane through m_nIndex, which CStatusBar::OnUpdateCmdUI sets before
    // each DoUpdate.
    explicit CStatusCmdUI(CStatusBar* bar)
        : m_pBar(bar)
    {
    }
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        // Just the one bit is changed, so stretching and border settings survive. SetPaneStyle
        // returns early when the style comes out the same, which keeps repeated idle updates from
        // redrawing the pane.
        UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!bOn)
            style |= SBPS_DISABLED;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        // Any nonzero state raises the pane, the indeterminate state included.
        if (nCheck)
            style |= SBPS_POPOUT;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), style);
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        m_pBar->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }

private:
    CStatusBar* m_pBar;
};

} // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!pParentWnd || m_hWnd)
        return FALSE;
    InitCommonControls();
    // Only the alignment bits are kept, so GetBarStyle does not report other CBRS_ flags given
    // here.
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    const DWORD align = (m_dwStyle & CBRS_ALIGN_TOP) ? CCS_TOP : CCS_BOTTOM;
    // The CBRS_ flags in the low word would be read by the control as styles of its own, so just
    // the high word, which holds the WS_ styles, is passed on. CBRS_BOTTOM, 0x8000, is dropped
    // here and comes back as CCS_BOTTOM in align.
    const DWORD style = (dwStyle & ~CBRS_ALIGN_ANY & 0xFFFF0000u) | WS_CHILD | align;
    const RECT none { 0, 0, 0, 0 };
    // The control places itself once, which tells its natural height; the frame's layout
    // places it from then on.
    if (!CWnd::Create(STATUSCLASSNAME, nullptr, style, none, pParentWnd, nID))
        return FALSE;
    RECT r {};
    GetWindowRect(&r);
    m_nHeight = r.bottom - r.top;
    m_sizeDefault = SIZE { r.right - r.left, m_nHeight };
    // These styles are added only after measuring: with CCS_NORESIZE from the start the control
    // would have kept the empty rectangle it was created with, and m_nHeight would not be its
    // natural height.
    ModifyStyle(0, CCS_NORESIZE | CCS_NOPARENTALIGN);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // The pane index shares the wParam of SB_SETTEXT with the drawing flags and has to fit in its
    // low byte.
    if (nIDCount < 0 || nIDCount > 255 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    // Replaces the former panes whole; their texts, styles and widths are lost.
    m_panes.assign(static_cast<size_t>(nIDCount), Pane {});
    for (int i = 0; i < nIDCount; ++i) {
        m_panes[static_cast<size_t>(i)].nID = lpIDArray[i];
        // Without string resources a pane starts as wide as a short word.
        m_panes[static_cast<size_t>(i)].cxText = lpIDArray[i] == ID_SEPARATOR ? 0 : 40;
    }
    if (!m_panes.empty())
        m_panes[0].nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
    UpdateAllPanes(TRUE, TRUE);
    return TRUE;
}

// The first match wins, and -1 means no pane has the id.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

// An index out of range gives 0, which is also ID_SEPARATOR, so the result alone does not tell the
// two apart.
UINT CStatusBar::GetItemID(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    return m_panes[static_cast<size_t>(nIndex)].nID;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = RECT {};
    SendMessage(SB_GETRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // The outputs are cleared on a bad index, so the caller does not read stale values.
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

// Replaces the whole style rather than adding to it and keeps the pane's text. A change of one
// width shifts the edges of its neighbours, hence the full update.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = std::max(0, cxWidth);
    UpdateAllPanes(TRUE, TRUE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    return m_panes[static_cast<size_t>(nIndex)].nStyle;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_panes[static_cast<size_t>(nIndex)].nStyle == nStyle)
        return;
    // The exclusive or leaves the bits that differ. Turning on SBPS_STRETCH changes how the width
    // is shared and needs new edges; turning on SBPS_DISABLED only needs the texts sent again.
    const bool stretchChanged
        = ((m_panes[static_cast<size_t>(nIndex)].nStyle ^ nStyle) & SBPS_STRETCH) != 0;
    m_panes[static_cast<size_t>(nIndex)].nStyle = nStyle;
    UpdateAllPanes(stretchChanged, TRUE);
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return m_panes[static_cast<size_t>(nIndex)].strText;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    const CString text(lpszNewText);
    // Equal text counts as success but sends nothing to the control, so handlers may set the same
    // text at each idle turn without flicker.
    if (pane.strText == text)
        return TRUE;
    pane.strText = text;
    if (bUpdate)
        UpdateAllPanes(FALSE, TRUE);
    return TRUE;
}

// Sends the state in m_panes to the control. It does nothing before the window exists or while
// there are no panes, so size messages during creation do no harm.
void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText)
{
    if (!m_hWnd || m_panes.empty())
        return;
    if (bUpdateRects) {
        // Fixed panes keep their widths from the right edge; stretching panes share the rest.
        RECT client {};
        GetClientRect(&client);
        const int width = client.right - client.left;
        int fixed = 0;
        int stretching = 0;
        for (const Pane& pane : m_panes) {
            if (pane.nStyle & SBPS_STRETCH)
                ++stretching;
            else
                fixed += pane.cxText;
        }
        // When the fixed panes alone are wider than the bar, the stretching ones get 0 rather than
        // a negative width.
        const int spare = std::max(0, width - fixed);
        std::vector<int> edges;
        int x = 0;
        int given = 0;
        int seen = 0;
        for (const Pane& pane : m_panes) {
            if (pane.nStyle & SBPS_STRETCH) {
                ++seen;
                // The last stretching pane takes what division left over: 400 shared by three
                // gives 133, 133 and 134. The divisor cannot be 0, as this branch runs for a
                // stretching pane that was counted above.
                const int share = seen == stretching ? spare - given : spare / stretching;
                given += share;
                x += share;
            } else {
                x += pane.cxText;
            }
            // SB_SETPARTS wants right edges, not widths. With a width of 500 and panes of stretch,
            // 40 and 40, the edges are 420, 460 and 500, the last then replaced by -1.
            edges.push_back(x);
        }
        edges.back() = -1; // the last pane runs to the end
        SendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    }
    if (bUpdateText) {
        for (size_t i = 0; i < m_panes.size(); ++i) {
            const Pane& pane = m_panes[i];
            // Only the two drawing flags the control is meant to see go along; SBPS_STRETCH and
            // SBPS_DISABLED are this class's own.
            const UINT type = pane.nStyle & (SBT_NOBORDERS | SBT_POPOUT);
            // A disabled pane keeps its strText, so enabling it brings the text back without
            // anyone setting it again.
            LPCTSTR text = (pane.nStyle & SBPS_DISABLED) ? "" : pane.strText.GetString();
            SendMessage(SB_SETTEXT, i | type, reinterpret_cast<LPARAM>(text));
        }
    }
}

int CStatusBar::GetWidthForText(LPCTSTR text) const
{
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return 0;
    auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    if (!font)
        font = reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // A fresh device context holds another font, and measuring without this selection would give
    // the wrong widths. The old font is put back before the context is released.
    HGDIOBJ old = ::SelectObject(dc, font);
    int width = 0;
    const std::string whole = text ? text : "";
    size_t from = 0;
    for (;;) {
        const size_t tab = whole.find('\t', from);
        // Each round measures the piece up to the next tab, or to the end when there is none. For
        // "A\tB" the sum is the width of A, one space and B.
        const std::string piece = whole.substr(from, tab == std::string::npos ? tab : tab - from);
        SIZE size {};
        ::GetTextExtentPoint32(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
        width += size.cx;
        if (tab == std::string::npos)
            break;
        SIZE space {};
        ::GetTextExtentPoint32(dc, " ", 1, &space);
        // An empty piece adds no space, so a leading tab or the second of two tabs in a row costs
        // no width.
        width += piece.empty() ? 0 : space.cx;
        from = tab + 1;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return width + 2 * glimmora::comctl::kStatusBarPadding + glimmora::comctl::kStatusBarGap;
}

SIZE CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    (void)bHorz;
    SIZE size { bStretch ? 32767 : m_sizeDefault.cx, m_nHeight };
    return size;
}

void CStatusBar::OnSize(UINT, int, int)
{
    // The control handles its new size first; then the edges are recomputed, as the stretching
    // panes depend on the width. The texts have not changed and are not sent.
    Default();
    UpdateAllPanes(TRUE, FALSE);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One object serves all panes in turn; the id chooses the handler and the index tells the
    // overrides where the answer goes.
    CStatusCmdUI state(this);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        state.m_nID = m_panes[i].nID;
        state.m_nIndex = static_cast<UINT>(i);
        if (state.m_nID == ID_SEPARATOR)
            continue;
        // A pane is a display, not a command: nobody answering leaves it as it is.
        state.DoUpdate(pTarget, FALSE);
        (void)bDisableIfNoHndler;
    }
}

// ---- CDialogBar ---------------------------------------------------------------------------

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    // A template that is not found arrives as null at the other overload, which refuses it.
    CWinApp* app = AfxGetApp();
    return Create(pParentWnd,
        glimmora::user::FindDialogResource(
            app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(nIDTemplate)),
        nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCDLGTEMPLATE lpTemplate, UINT nStyle, UINT nID)
{
    if (!pParentWnd || !lpTemplate || m_hWnd)
        return FALSE;
    m_dwStyle = nStyle & CBRS_ALIGN_ANY;
    // The bar is a child of the frame whatever the template says.
    DLGTEMPLATE tmpl = *lpTemplate;
    // Without WS_VISIBLE the window stays hidden while its id is set and its size measured; nStyle
    // alone decides below whether it is shown.
    tmpl.style = (tmpl.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    InitCommonControls();
    // The hook ties the next window created to this object, so it must enclose the creation and
    // nothing else. It is removed before the result is checked, so that a failure does not leave
    // it in place.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(nullptr, &tmpl, pParentWnd->m_hWnd, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd)
        return FALSE;
    ::SetWindowLong(hWnd, GWL_ID, static_cast<LONG>(nID));
    RECT r {};
    GetWindowRect(&r);
    m_sizeDefault = SIZE { r.right - r.left, r.bottom - r.top };
    // SW_SHOWNA shows the bar without activating it.
    if (nStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNA);
    return TRUE;
}

SIZE CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    return CControlBar::CalcFixedLayout(bStretch, bHorz);
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The parameters pass through unchanged, so the frame sees the control's own id and
    // notification. TRUE is returned whatever the frame made of it; the base class is used only
    // when there is no frame.
    if (CFrameWnd* frame = GetParentFrame()) {
        ::SendMessage(frame->m_hWnd, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CControlBar::OnCommand(wParam, lParam);
}

namespace {

// Carries the handler's answers to the control behind m_pOther, which CDialogBar::OnUpdateCmdUI
// points at a new window object for each child.
class CDialogBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        if (m_pOther)
            m_pOther->EnableWindow(bOn);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        if (m_pOther)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        if (m_pOther)
            m_pOther->SetWindowText(lpszText);
    }
};

} // namespace

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CDialogBarCmdUI state;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        if (id <= 0 || id == 0xFFFF)
            continue; // labels
        // A CWnd that merely borrows the handle for the length of one update.
        CWnd tmp;
        tmp.m_hWnd = child;
        state.m_nID = static_cast<UINT>(id);
        state.m_pOther = &tmp;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
        // The handle is taken out before tmp goes out of scope, because the CWnd destructor
        // destroys a window it still holds.
        tmp.m_hWnd = nullptr;
    }
}
