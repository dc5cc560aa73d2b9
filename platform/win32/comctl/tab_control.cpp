// platform/win32/comctl/tab_control.cpp
//
// The tab control. Tabs are as wide as their text (or TCM_SETITEMSIZE's width with
// TCS_FIXEDWIDTH), laid left to right from the control's left edge; the display area is
// the rest of the control, framed. The selected tab is drawn joined to the display area.
#include "platform/win32/comctl/tab_control.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Shows a row of tabs and a framed page area, and keeps track of which tab is selected. Messages
// change the tab list, the selection or the sizes and invalidate the window; Paint then draws
// everything from that state. TabRect is the one source of tab positions for painting, hit testing
// and TCM_GETITEMRECT, and it builds on RowHeight and TabWidth. Clicks, keys and TCM_SETCURFOCUS
// go through Select, which consults the parent, whereas TCM_SETCURSEL changes the selection
// silently. The pages are separate windows, so after painting itself the control has overlapping
// siblings repainted.
constexpr int kTabControlPadding = 8; // either side of a tab's text
constexpr int kBorder = 2; // inside the display area's frame

class TabControl final : public Control {
public:
    using Control::Control;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case TCM_GETITEMCOUNT:
            return count();
        case TCM_INSERTITEM:
            return Insert(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
        case TCM_SETITEM:
            return Set(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
        case TCM_GETITEM:
            return Get(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
        case TCM_DELETEITEM:
            return Delete(static_cast<int>(wParam));
        case TCM_DELETEALLITEMS:
            m_tabs.clear();
            m_sel = m_focus = -1;
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return TRUE;
        case TCM_GETCURSEL:
            return m_sel;
        // Sends no TCN_SELCHANGING or TCN_SELCHANGE, so a parent may call it from its own handlers
        // without being notified again. Returns the previous selection, which is -1 if there was
        // none, or -1 for a bad index.
        case TCM_SETCURSEL: {
            int i = static_cast<int>(wParam);
            if (!valid(i))
                return -1;
            int old = m_sel;
            m_sel = m_focus = i;
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return old;
        }
        case TCM_GETCURFOCUS:
            return m_focus;
        // Unlike TCM_SETCURSEL this takes the user's path through Select: the parent is notified
        // and can refuse.
        case TCM_SETCURFOCUS:
            if (valid(static_cast<int>(wParam)))
                Select(static_cast<int>(wParam));
            return 0;
        case TCM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || !valid(static_cast<int>(wParam)))
                return FALSE;
            *r = TabRect(static_cast<int>(wParam));
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* ht = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!ht)
                return -1;
            int i = HitTest(ht->pt);
            ht->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return i;
        }
        case TCM_ADJUSTRECT:
            if (auto* r = reinterpret_cast<RECT*>(lParam))
                Adjust(wParam != 0, r);
            return 0;
        case TCM_SETITEMSIZE: {
            // Read before the fields are overwritten. The width is 0 if none was set, but the
            // height is the one in effect, which may come from the font.
            LRESULT old = MAKELONG(static_cast<WORD>(m_fixedWidth), static_cast<WORD>(RowHeight()));
            m_fixedWidth = LOWORD(lParam);
            m_fixedHeight = HIWORD(lParam);
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return old;
        }
        case TCM_SETMINTABWIDTH: {
            int old = m_minWidth;
            // A negative lParam becomes 0, which TabWidth takes as the default minimum of 40.
            m_minWidth = std::max(0, static_cast<int>(lParam));
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return old;
        }
        // Tabs are laid out in a single line and do not wrap.
        case TCM_GETROWCOUNT:
            return 1;
        case TCM_SETIMAGELIST: {
            // The list is not owned, so the old handle goes back to the caller, who can then
            // destroy it.
            HIMAGELIST old = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(old);
        }
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        // Without this a dialog would use the arrow keys to move between its controls, and OnKey
        // would not see them.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_NCHITTEST: {
            // Only the tabs are the control's: its pages lie over the display area below it
            // in the order, and the mouse goes through to them.
            POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            // Hit-test messages carry screen coordinates and HitTest expects client ones. Mouse
            // button messages below are in client coordinates already and need no conversion.
            ScreenToClient(m_hwnd, &p);
            return HitTest(p) < 0 ? HTTRANSPARENT : HTCLIENT;
        }
        case WM_LBUTTONDOWN: {
            int i = HitTest(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            if (!(style() & TCS_FOCUSNEVER))
                SetFocus(m_hwnd);
            if (i >= 0)
                Select(i);
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Paint draws a focus frame around the selected tab's text when the control has the
            // focus, so gaining or losing it changes the picture.
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return 0;
        // Reports the background as erased: Paint fills the whole client area itself, and erasing
        // first would only flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            // Has to follow Paint, which may have drawn over the siblings.
            RepaintSiblingsAbove();
            return 0;
        default:
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        }
    }

private:
    struct Tab {
        std::string text;
        int image = -1;
        LPARAM lParam = 0;
        DWORD state = 0;
    };

    int count() const { return static_cast<int>(m_tabs.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }

    // Only the members named in the mask are taken, so TCM_SETITEM can change one and leave the
    // rest, and a new tab keeps its defaults. A null text becomes empty.
    static void Apply(Tab& tab, const TCITEM& item)
    {
        if (item.mask & TCIF_TEXT)
            tab.text = item.pszText ? item.pszText : "";
        if (item.mask & TCIF_IMAGE)
            tab.image = item.iImage;
        if (item.mask & TCIF_PARAM)
            tab.lParam = item.lParam;
        // Bits outside dwStateMask survive: state 1 with mask 2 and value 2 becomes 3.
        if (item.mask & TCIF_STATE)
            tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
    }

    LRESULT Insert(int index, const TCITEM* item)
    {
        if (!item || index < 0)
            return -1;
        // An index past the end appends: inserting at 10 among 3 tabs puts the new one at 3, which
        // is also the value returned.
        index = std::min(index, count());
        Tab tab;
        Apply(tab, *item);
        m_tabs.insert(m_tabs.begin() + index, std::move(tab));
        if (m_sel < 0)
            m_sel = m_focus = 0; // the first tab is selected
        else if (m_sel >= index) {
            // The selected tab moved one place right, so its index follows it. With tab 2
            // selected, inserting at 1 or 2 makes it 3, while inserting at 3 leaves it at 2.
            ++m_sel;
            m_focus = m_sel;
        }
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return index;
    }

    BOOL Set(int i, const TCITEM* item)
    {
        if (!item || !valid(i))
            return FALSE;
        Apply(m_tabs[static_cast<size_t>(i)], *item);
        // The whole control is repainted because a new text or image can change the tab's width
        // and shift those after it.
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    }

    // The caller's mask chooses what is filled in. Text is copied into the caller's buffer, with
    // cchTextMax as its size, and the state is limited to the bits in dwStateMask.
    BOOL Get(int i, TCITEM* item) const
    {
        if (!item || !valid(i))
            return FALSE;
        const Tab& tab = m_tabs[static_cast<size_t>(i)];
        if (item->mask & TCIF_TEXT)
            CopyText(tab.text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_IMAGE)
            item->iImage = tab.image;
        if (item->mask & TCIF_PARAM)
            item->lParam = tab.lParam;
        if (item->mask & TCIF_STATE)
            item->dwState = tab.state & item->dwStateMask;
        return TRUE;
    }

    // With tab 3 selected, deleting tab 1 makes the selection 2, and deleting tab 3 itself makes
    // it -1. The parent is not notified; picking a successor is left to it.
    BOOL Delete(int i)
    {
        if (!valid(i))
            return FALSE;
        m_tabs.erase(m_tabs.begin() + i);
        // The selection stays on its tab; with the selected tab gone there is none.
        if (m_sel == i)
            m_sel = -1;
        else if (m_sel > i)
            --m_sel;
        m_focus = m_sel;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    }

    // What the user picks: asked of the parent, then made and reported.
    void Select(int i)
    {
        if (!valid(i) || i == m_sel)
            return;
        NMHDR nm {};
        // A nonzero answer from the parent refuses the change, and the selection stays as it was.
        if (Notify(nm, TCN_SELCHANGING))
            return;
        // Checked again because the parent's handler has just run and may have deleted tabs
        // through messages to this control.
        if (!valid(i))
            return;
        m_sel = m_focus = i;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        // Sent after m_sel is updated, so a handler that asks TCM_GETCURSEL gets the new tab and
        // can show its page.
        Notify(nm, TCN_SELCHANGE);
    }

    // The parent hears of each key first, even when there are no tabs. The count and selection are
    // read afterwards, since its handler may have changed them.
    void OnKey(UINT vk)
    {
        NMTCKEYDOWN nm {};
        nm.wVKey = static_cast<WORD>(vk);
        Notify(nm.hdr, TCN_KEYDOWN);
        if (count() == 0)
            return;
        // With nothing selected, movement starts from tab 0, so the right arrow picks tab 1 if
        // there is one. The arrows stop at the ends rather than wrapping: on the last tab the
        // right arrow yields the same index and Select does nothing.
        int from = m_sel < 0 ? 0 : m_sel;
        switch (vk) {
        case VK_LEFT:
            Select(std::max(0, from - 1));
            break;
        case VK_RIGHT:
            Select(std::min(count() - 1, from + 1));
            break;
        case VK_HOME:
            Select(0);
            break;
        case VK_END:
            Select(count() - 1);
            break;
        default:
            break;
        }
    }

    // --- Geometry ----------------------------------------------------------------------------
    int RowHeight() const { return m_fixedHeight > 0 ? m_fixedHeight : fontHeight() + 10; }

    // The callers select the control's font into dc first, so the measurement matches the drawing.
    // A text 50 wide gives 50 + 2 * 8 = 66, and a 16 pixel image adds 16 + 4 for 86. A text 10
    // wide gives 26 and is raised to the default minimum of 40.
    int TabWidth(HDC dc, const Tab& tab) const
    {
        if ((style() & TCS_FIXEDWIDTH) && m_fixedWidth > 0)
            return m_fixedWidth;
        int w = TextWidth(dc, tab.text.c_str()) + 2 * kTabControlPadding;
        int cx = 0, cy = 0;
        if (m_images && tab.image >= 0 && ImageList_GetIconSize(m_images, &cx, &cy))
            w += cx + 4;
        return std::max(w, m_minWidth > 0 ? m_minWidth : 40);
    }

    // Widths are summed from the first tab, as each tab starts where the one before ends: widths
    // 66 and 40 give 2..68 and 68..108. Callers pass a valid index. With TCS_BOTTOM the horizontal
    // extent is kept and only top and bottom are replaced.
    RECT TabRect(int i) const
    {
        HDC dc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(dc, font());
        int x = 2;
        RECT r {};
        for (int k = 0; k <= i && k < count(); ++k) {
            int w = TabWidth(dc, m_tabs[static_cast<size_t>(k)]);
            r = RECT { x, 2, x + w, RowHeight() };
            x += w;
        }
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        if (style() & TCS_BOTTOM) {
            RECT c;
            GetClientRect(m_hwnd, &c);
            r = RECT { r.left, c.bottom - RowHeight(), r.right, c.bottom - 2 };
        }
        return r;
    }

    // Takes client coordinates. PtInRect leaves out the right edge, so neighbouring tabs share no
    // pixel: with tabs at 2..68 and 68..108, x = 68 belongs to the second.
    int HitTest(POINT pt) const
    {
        for (int i = 0; i < count(); ++i) {
            RECT r = TabRect(i);
            if (PtInRect(&r, pt))
                return i;
        }
        return -1;
    }

    // The display area from the window's (larger false), or the window from a display area.
    void Adjust(bool larger, RECT* r) const
    {
        // With rows of 23, a window of 0, 0, 300, 200 gives the display area 2, 25, 298, 198, or
        // 2, 2, 298, 175 with TCS_BOTTOM. The sign reverses each step, so the two directions undo
        // each other exactly.
        int row = RowHeight();
        bool bottom = (style() & TCS_BOTTOM) != 0;
        int sign = larger ? -1 : 1;
        r->left += sign * kBorder;
        r->right -= sign * kBorder;
        r->top += sign * (bottom ? kBorder : row + kBorder);
        r->bottom -= sign * (bottom ? row + kBorder : kBorder);
    }

    // Windows laid over the tab control after it in the parent's order (a property sheet's
    // pages) are painted again: controls share their parent's surface, so what the tab
    // control painted under them would otherwise show through.
    void RepaintSiblingsAbove()
    {
        RECT mine;
        GetWindowRect(m_hwnd, &mine);
        for (HWND s = GetWindow(m_hwnd, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
            RECT theirs, both;
            // Both rectangles are in screen coordinates and so comparable; the overlap itself is
            // not used, only whether there is one. RDW_UPDATENOW repaints the sibling before this
            // returns, so the tab control's background does not stay visible over it.
            if (IsWindowVisible(s) && GetWindowRect(s, &theirs)
                && IntersectRect(&both, &mine, &theirs))
                RedrawWindow(s, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        HGDIOBJ oldFont = SelectObject(dc, font());
        RECT c;
        GetClientRect(m_hwnd, &c);
        bool bottom = (style() & TCS_BOTTOM) != 0;
        int row = RowHeight();
        FillSys(dc, c, COLOR_BTNFACE);
        // The page overlaps the tab row slightly so that its frame line runs along the tabs' edge:
        // with rows of 23, page.top is 22 while the tab rectangles end at 23.
        RECT page = c;
        if (bottom)
            page.bottom -= row - 2;
        else
            page.top += row - 1;
        FillSys(dc, page, COLOR_WINDOW);
        FrameSys(dc, page, COLOR_BTNSHADOW);
        for (int i = 0; i < count(); ++i) {
            RECT r = TabRect(i);
            // Tabs run left to right, so once one starts beyond the right edge the rest do too.
            if (r.left >= c.right)
                break;
            bool selected = i == m_sel;
            RECT face = r;
            if (selected) {
                // Joined to the page: one pixel taller over the page's frame.
                if (bottom)
                    face.top -= 1;
                else
                    face.bottom += 1;
            } else {
                // Unselected tabs are drawn smaller than their rectangle. With rows of 23 the face
                // goes from 2..23 to 5..22 and stops just short of the frame line at 22, which
                // stays visible; the selected face reaches 24 and covers it.
                InflateRect(&face, 0, -1);
                if (bottom)
                    face.top += 1;
                else
                    face.top += 2;
            }
            FillSys(dc, face, selected ? COLOR_WINDOW : COLOR_BTNFACE);
            COLORREF edge = GetSysColor(COLOR_BTNSHADOW);
            VLine(dc, face.left, face.top, face.bottom, edge);
            VLine(dc, face.right - 1, face.top, face.bottom, edge);
            if (bottom)
                HLine(dc, face.left, face.right, face.bottom - 1, edge);
            else
                HLine(dc, face.left, face.right, face.top, edge);
            if (selected)
                HLine(dc, face.left, face.right, face.top, GetSysColor(COLOR_HIGHLIGHT));
            RECT text { face.left + kTabControlPadding, face.top, face.right - kTabControlPadding,
                face.bottom };
            const Tab& tab = m_tabs[static_cast<size_t>(i)];
            int cx = 0, cy = 0;
            if (m_images && tab.image >= 0 && ImageList_GetIconSize(m_images, &cx, &cy)) {
                ImageList_Draw(m_images, tab.image, dc, text.left,
                    (face.top + face.bottom - cy) / 2, ILD_TRANSPARENT);
                // The same cx + 4 that TabWidth added for the image, so the text still has its
                // full width.
                text.left += cx + 4;
            }
            DrawCellText(dc, text, tab.text.c_str(), Align::Center, GetSysColor(COLOR_BTNTEXT));
            if (selected && GetFocus() == m_hwnd)
                FrameSys(dc, RECT { text.left - 3, text.top + 3, text.right + 3, text.bottom - 2 },
                    COLOR_HIGHLIGHT);
        }
        SelectObject(dc, oldFont);
        EndPaint(m_hwnd, &ps);
    }

    std::vector<Tab> m_tabs;
    // Kept below count(): insertion and deletion shift it so that it stays on the same tab.
    int m_sel = -1; // the selected tab, or -1
    // Set along with m_sel wherever that changes, so the two are equal between messages.
    int m_focus = -1;
    HIMAGELIST m_images = nullptr; // not owned
    int m_fixedWidth = 0; // TCM_SETITEMSIZE
    int m_fixedHeight = 0;
    int m_minWidth = 0; // TCM_SETMINTABWIDTH
};

} // namespace

bool RegisterTabControlClass()
{
    return RegisterControlClass(WC_TABCONTROL, ControlProc<TabControl>, -1);
}

} // namespace glimmora::comctl
