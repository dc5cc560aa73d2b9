// platform/win32/comctl/list_view.cpp
//
// The list view's messages: items and sub-items, columns (kept with the header child),
// state and selection, sorting and notifications to the parent. Mouse and keyboard input and
// the label's edit box are in list_view_input.cpp, layout and painting in list_view_paint.cpp.
//
// Every notification may call back into the list (a parent deletes an item from inside
// LVN_ITEMCHANGED): after each one, indexes are checked again before they are used.
#include "platform/win32/comctl/internal/list_view_impl.h"

#include "platform/win32/comctl/header.h"
#include "platform/win32/comctl/internal/label_edit.h"

#include <algorithm>
#include <numeric>
#include <strings.h>

namespace glimmora::comctl {

namespace {

// Selection and focus have one home each, m_selected and m_focus. These two bits are masked out
// wherever Item::state is written and StateOf() puts them back, so a stored state can never
// disagree with the index ranges.
constexpr UINT kOwnStates = LVIS_SELECTED | LVIS_FOCUSED;

// Keys held while an input message is handled, as LVKF_* flags.
UINT KeyFlags()
{
    // GetKeyState sets the top bit of its SHORT while a key is down, so a held key reads as a
    // negative number; the low toggle bit alone does not.
    UINT flags = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= LVKF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= LVKF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= LVKF_ALT;
    return flags;
}

} // namespace

void ListView::OnFontChanged(WPARAM wParam, LPARAM lParam)
{
    // The header is null until OnCreate() has made it. It takes the font before Relayout() runs,
    // so the layout is worked out with header and list on the same font.
    if (m_header)
        SendMessage(m_header, WM_SETFONT, wParam, lParam);
    Relayout();
}

LRESULT ListView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        // The label edit is dropped, without committing, while the items still exist. After
        // DeleteAllItems() below there would be no item for it to refer to.
        CancelPendingEdit();
        EndEdit(false);
        // The parent frees what items' lParams point at when it hears of their deletion.
        if (!ownerData())
            DeleteAllItems(true);
        // Image lists given to the list are its own unless it was told they are shared.
        if (!(style() & LVS_SHAREIMAGELISTS)) {
            // One image list may sit in several slots. Each round takes a handle, empties every
            // slot that holds it and only then destroys it. With the same list as normal and
            // small, the first round clears both and destroys it once; the second finds null and
            // does nothing.
            for (HIMAGELIST* slot : { &m_imageNormal, &m_imageSmall, &m_imageState }) {
                HIMAGELIST list = *slot;
                m_imageNormal = m_imageNormal == list ? nullptr : m_imageNormal;
                m_imageSmall = m_imageSmall == list ? nullptr : m_imageSmall;
                m_imageState = m_imageState == list ? nullptr : m_imageState;
                if (list)
                    ImageList_Destroy(list);
            }
        }
        return 0;
    case WM_SIZE:
        Relayout();
        return 0;
    // view() and the other style tests read the window's style each time, so nothing has to be
    // copied here; only the layout made from the old style is out of date.
    case WM_STYLECHANGED:
        Relayout();
        InvalidateRect(m_hwnd, nullptr, TRUE);
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The last test matters before the header exists: a notice with a null hwndFrom would
        // otherwise match the null m_header. Notices of other children are answered with 0 and not
        // passed on.
        if (hdr && hdr->hwndFrom == m_header && m_header)
            return OnNotifyFromHeader(hdr);
        return 0;
    }

    // Items.
    case LVM_GETITEMCOUNT:
        return count();
    case LVM_INSERTITEM:
        return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEM:
        return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEM:
        return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_GETITEMTEXT:
        return GetItemText(static_cast<int>(wParam), reinterpret_cast<LVITEM*>(lParam));
    // The item number comes from wParam, and the caller's mask and iItem are not looked at. The
    // change goes through SetItem() on a copy, so the caller's structure is not written to.
    case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item)
            return FALSE;
        LVITEM copy = *item;
        copy.mask = LVIF_TEXT;
        copy.iItem = static_cast<int>(wParam);
        return SetItem(&copy);
    }
    case LVM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAllItems(true);
    case LVM_SETITEMCOUNT:
        return SetItemCount(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_SORTITEMS:
        // The last argument decides what the compare function receives: the items' lParams here,
        // their current indexes for LVM_SORTITEMSEX.
        return SortItems(
            static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam), false);
    case LVM_SORTITEMSEX:
        return SortItems(static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam), true);
    case LVM_SETCALLBACKMASK:
        m_callbackMask = static_cast<UINT>(wParam);
        return TRUE;
    case LVM_GETCALLBACKMASK:
        return m_callbackMask;

    // State.
    case LVM_SETITEMSTATE:
        return SetItemState(static_cast<int>(wParam), reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMSTATE:
        return validItem(static_cast<int>(wParam))
            ? StateOf(static_cast<int>(wParam)) & static_cast<UINT>(lParam)
            : 0;
    case LVM_GETNEXTITEM:
        return GetNextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return static_cast<LRESULT>(m_selected.Count());

    // Columns.
    case LVM_INSERTCOLUMN:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN:
        return SetColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMN:
        return GetColumn(static_cast<int>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteColumn(static_cast<int>(wParam));
    case LVM_SETCOLUMNWIDTH:
        // The low word is read as a signed short so that the special widths survive: 0xFFFF
        // becomes -1 (LVSCW_AUTOSIZE) and 0xFFFE becomes -2 (LVSCW_AUTOSIZE_USEHEADER).
        return SetColumnWidth(
            static_cast<int>(wParam), static_cast<int>(static_cast<short>(LOWORD(lParam))));
    case LVM_GETCOLUMNWIDTH:
        return ColumnWidth(static_cast<int>(wParam));
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(m_header);
    case LVM_SETCOLUMNORDERARRAY:
        // The order must name the columns one for one, so an array of another length is refused
        // before the header sees it. The header keeps the order; Relayout() then brings the list's
        // own layout in line with it.
        if (!m_header || static_cast<int>(wParam) != columnCount())
            return FALSE;
        if (!SendMessage(m_header, HDM_SETORDERARRAY, wParam, lParam))
            return FALSE;
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_GETCOLUMNORDERARRAY:
        return m_header ? SendMessage(m_header, HDM_GETORDERARRAY, wParam, lParam) : FALSE;

    // Looks.
    case LVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &m_imageNormal
            : wParam == LVSIL_SMALL               ? &m_imageSmall
            : wParam == LVSIL_STATE               ? &m_imageState
                                                  : nullptr;
        if (!slot)
            return 0;
        // The list that was in the slot is handed back, not destroyed. From here on the caller has
        // the only handle this slot held, and WM_DESTROY will no longer find it there.
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? m_imageNormal
                : wParam == LVSIL_SMALL                         ? m_imageSmall
                : wParam == LVSIL_STATE                         ? m_imageState
                                                                : nullptr);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = m_exStyle;
        // A mask of 0 means every bit, so the whole style is replaced. Otherwise only masked bits
        // change: with old style 0x01, mask 0x20 and lParam 0x22, the result is 0x21.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if (m_header) {
            // Dragging columns is done by the header, so the list's extended style bit is mirrored
            // into the header's own style; its other style bits are kept.
            DWORD hs = static_cast<DWORD>(GetWindowLongPtr(m_header, GWL_STYLE));
            hs = (m_exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~HDS_DRAGDROP);
            SetWindowLongPtr(m_header, GWL_STYLE, static_cast<LONG_PTR>(hs));
        }
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_exStyle;
    case LVM_SETBKCOLOR:
        m_bk = static_cast<COLORREF>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_GETBKCOLOR:
        // CLR_DEFAULT stays stored and is turned into a system colour only when asked for, so the
        // answer follows a later change of the system colours.
        return m_bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_bk;
    case LVM_SETTEXTCOLOR:
        m_text = static_cast<COLORREF>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return m_text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_text;
    case LVM_SETTEXTBKCOLOR:
        m_textBk = static_cast<COLORREF>(lParam);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return m_textBk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_textBk;
    case LVM_SETVIEW:
        // The view numbers from LV_VIEW_ICON to LV_VIEW_LIST equal the LVS_* type bits (0 to 3),
        // which is why the value can go straight into the style. Anything larger would spill out
        // of LVS_TYPEMASK.
        if (wParam > LV_VIEW_LIST)
            return -1;
        SetWindowLongPtr(m_hwnd, GWL_STYLE,
            static_cast<LONG_PTR>((style() & ~LVS_TYPEMASK) | static_cast<DWORD>(wParam)));
        // The scroll values change their unit with the view (rows of items or of cells, pixels or
        // cell columns), so a position from the old view means nothing in the new one.
        m_top = 0;
        m_scrollX = 0;
        Relayout();
        InvalidateRect(m_hwnd, nullptr, TRUE);
        return 1;
    case LVM_GETVIEW:
        return view();
    case LVM_GETSTRINGWIDTH: {
        auto* text = reinterpret_cast<const char*>(lParam);
        if (!text)
            return 0;
        HDC dc = GetDC(m_hwnd);
        // Widths depend on the font selected into the DC. The former font is put back before the
        // DC is released, so the list's font does not stay selected in it.
        HGDIOBJ old = SelectObject(dc, font());
        int w = TextWidth(dc, text);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        return w;
    }

    // Geometry and scrolling.
    case LVM_GETITEMRECT:
        return GetItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT:
        return GetSubItemRect(static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    case LVM_HITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), false);
    case LVM_SUBITEMHITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), true);
    case LVM_ENSUREVISIBLE:
        return EnsureVisible(static_cast<int>(wParam), lParam != 0);
    case LVM_SCROLL:
        return Scroll(static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_GETTOPINDEX:
        return TopIndex();
    case LVM_GETCOUNTPERPAGE:
        return view() == LVS_REPORT || view() == LVS_LIST
            ? RowsPerPage() * (view() == LVS_LIST ? PerRow() : 1)
            : count();
    case LVM_GETORIGIN:
        if (auto* pt = reinterpret_cast<POINT*>(lParam)) {
            *pt = POINT { view() == LVS_REPORT ? m_scrollX : 0, 0 };
            // m_top counts rows of cells in these views, while the origin is wanted in pixels:
            // three rows scrolled away with cells 75 high give y = 225.
            if (view() == LVS_ICON || view() == LVS_SMALLICON)
                pt->y = m_top * CellSize().cy;
            return TRUE;
        }
        return FALSE;
    case LVM_SETICONSPACING: {
        // The old spacing back; -1 in either half takes the default for that axis.
        SIZE old = CellSize();
        // Both halves are signed, so -1 arrives as a negative number and is stored as 0. An lParam
        // of 0xFFFF0050 sets a cell width of 80 and leaves the height to the default.
        int cx = static_cast<short>(LOWORD(lParam));
        int cy = static_cast<short>(HIWORD(lParam));
        m_iconSpacing = SIZE { cx > 0 ? cx : 0, cy > 0 ? cy : 0 };
        // A new cell size can change how many rows of cells there are and how many fit, so the
        // same row goes through SetTop() again instead of being left as it was.
        SetTop(m_top);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return MAKELONG(old.cx, old.cy);
    }
    case LVM_GETVIEWRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam)) {
            *r = Viewport();
            return TRUE;
        }
        return FALSE;
    case LVM_REDRAWITEMS: {
        // The range is cut to the items that exist; in an empty list last becomes -1 and the loop
        // does not run. Beyond a difference of 256 one repaint of the whole window replaces the
        // item by item work.
        int first = std::max(0, static_cast<int>(wParam));
        int last = std::min(count() - 1, static_cast<int>(lParam));
        if (ownerData() || last - first > 256) {
            m_hintFrom = m_hintTo = -1; // the parent's data changed: hint again
            InvalidateRect(m_hwnd, nullptr, FALSE);
        } else {
            for (int i = first; i <= last; ++i)
                InvalidateItem(i);
        }
        return TRUE;
    }
    case LVM_UPDATE:
        InvalidateItem(static_cast<int>(wParam));
        return validItem(static_cast<int>(wParam));
    case LVM_ARRANGE:
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    case LVM_EDITLABEL:
        // Item -1 asks for the current edit to end without being committed, and no edit window is
        // returned.
        if (static_cast<int>(wParam) == -1) {
            EndEdit(false);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginEdit(static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_edit);

    // Input.
    case WM_GETDLGCODE:
        // Arrows and characters come to the list, for moving the focus and for typing a name. Tab
        // and Enter are not claimed, so a dialog still uses them for moving on and for its default
        // button.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // A delayed label edit must not open once the user has gone elsewhere, so losing the focus
        // also drops the pending one.
        if (msg == WM_KILLFOCUS)
            CancelPendingEdit();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        NMHDR nm {};
        Notify(nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // WM_MOUSEACTIVATE comes ahead of the button message, before the press has moved the
        // focus. This is the moment at which it can still be told whether the list had it already.
        m_pressFocus.Announce(m_hwnd);
        return DefaultMessage(msg, wParam, lParam);
    case WM_TIMER: {
        if (wParam != kLabelEditTimer)
            return DefaultMessage(msg, wParam, lParam);
        // The index is taken before the pending edit is cancelled. Time has passed since the
        // click, so everything it relied on is checked again: the item exists, is still focused
        // and selected, and the list has the keyboard focus.
        const int i = m_editPending;
        CancelPendingEdit();
        if (validItem(i) && i == m_focus && m_selected.Contains(i) && GetFocus() == m_hwnd)
            BeginEdit(i);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(
            msg, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnButtonUp(msg, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(
            POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, static_cast<UINT>(wParam));
        if (m_drag != Drag::None) {
            POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            // The new position is worked out from the bar's position and the mouse point at the
            // start of the drag, not from the last move, so rounding cannot add up while the thumb
            // travels.
            if (m_drag == Drag::VThumb)
                OnScroll(
                    true, SB_THUMBTRACK, m_vbar.PosForDrag(m_dragFromPos, pt.y - m_dragStart.y));
            else
                OnScroll(
                    false, SB_THUMBTRACK, m_hbar.PosForDrag(m_dragFromPos, pt.x - m_dragStart.x));
        }
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. When another window takes it the button up
        // may never arrive here, so the thumb is let go now.
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
            m_drag = Drag::None;
        return 0;
    case WM_MOUSEWHEEL: {
        // A notch scrolls three rows, or one cell column in list view, where scrolling is
        // sideways. A delta of 240 is two notches: six line steps in report view, two in list
        // view. SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT, so
        // they serve both directions.
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        bool sideways = view() == LVS_LIST;
        for (int n = 0; n < std::abs(notches) * (sideways ? 1 : 3); ++n)
            OnScroll(!sideways, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam));
        return 0;
    case LVM_FINDITEM:
        return FindItem(static_cast<int>(wParam), reinterpret_cast<const LVFINDINFO*>(lParam));
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(msg == WM_VSCROLL, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    default:
        return DefaultMessage(msg, wParam, lParam);
    }
}

LRESULT ListView::OnCreate()
{
    RegisterListViewClasses();
    // The header is created with no size; its place comes from Relayout() below. Without
    // HDS_BUTTONS its items do not act as buttons, which is what LVS_NOSORTHEADER asks for.
    DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
    if (!(style() & LVS_NOSORTHEADER))
        hs |= HDS_BUTTONS;
    m_header = CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, m_hwnd, nullptr, nullptr, nullptr);
    // Answering -1 to WM_CREATE makes the creation of the list itself fail, so a list that was
    // created has a header, even in views that do not show it.
    if (!m_header)
        return -1;
    Relayout();
    return 0;
}

// A click on a header item becomes the list's own LVN_COLUMNCLICK. The other notices go on to the
// parent as the header sent them, with the header as sender, and some are followed by work of the
// list's own.
LRESULT ListView::OnNotifyFromHeader(NMHDR* hdr)
{
    HWND parent = GetParent(m_hwnd);
    auto forward = [&]() -> LRESULT {
        return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr))
                      : 0;
    };
    auto* nm = reinterpret_cast<NMHEADER*>(hdr);
    switch (hdr->code) {
    case HDN_ITEMCLICK:
        // A column click belongs to no item: the item is -1 and the column's index travels as the
        // sub-item.
        NotifyListView(LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0);
        return 0;
    case HDN_BEGINDRAG:
        // A non-zero answer to HDN_BEGINDRAG forbids the drag, and the parent is not asked.
        if (!(m_exStyle & LVS_EX_HEADERDRAGDROP))
            return 1;
        return forward();
    case HDN_ITEMCHANGED: {
        // The parent hears of the change first. Its answer is kept while the list lays itself out
        // to the new widths and order, then returned to the header.
        LRESULT answer = forward();
        Relayout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return answer;
    }
    case HDN_DIVIDERDBLCLICK:
        forward();
        // The parent has just been called and may have removed columns, so the index is checked
        // after forwarding and not before.
        if (nm->iItem >= 0 && nm->iItem < columnCount())
            SetColumnWidth(nm->iItem, LVSCW_AUTOSIZE_USEHEADER);
        return 0;
    default:
        return forward();
    }
}

// --- Items -----------------------------------------------------------------------------------

int ListView::SortedPosition(const std::string& text) const
{
    // Walks from the top past every item that belongs before the new text, ignoring case. Equal
    // texts are passed too, so a newcomer goes behind its equals: "PEAR" put into apple, Pear,
    // pear, plum in ascending order lands at 3. Texts asked of the parent are stored empty and
    // compare as empty.
    bool descending = (style() & LVS_SORTDESCENDING) != 0;
    auto before = [&](const Item& item) {
        const std::string& other = item.texts.empty() ? std::string() : item.texts[0].text;
        int c = strcasecmp(other.c_str(), text.c_str());
        return descending ? c >= 0 : c <= 0;
    };
    int pos = 0;
    while (pos < count() && before(m_items[static_cast<size_t>(pos)]))
        ++pos;
    return pos;
}

int ListView::InsertItem(const LVITEM* lv)
{
    // Only whole items are inserted; the texts of sub-items are set afterwards through SetItem().
    // A position past the end appends.
    if (!lv || lv->iItem < 0 || lv->iSubItem != 0)
        return -1;
    int pos = std::min(lv->iItem, count());
    if (ownerData()) {
        ++m_odCount;
    } else {
        Item item;
        // The first text always exists for an inserted item, so texts[0] can be used below whether
        // or not a text was given.
        item.texts.resize(1);
        if (lv->mask & LVIF_TEXT) {
            // LPSTR_TEXTCALLBACK is a marker and not an address, so it has to be recognised before
            // the pointer is read as a string.
            item.texts[0].callback = lv->pszText == LPSTR_TEXTCALLBACK;
            if (!item.texts[0].callback && lv->pszText)
                item.texts[0].text = lv->pszText;
        }
        if (lv->mask & LVIF_IMAGE)
            item.image = lv->iImage;
        if (lv->mask & LVIF_PARAM)
            item.lParam = lv->lParam;
        if (lv->mask & LVIF_INDENT)
            item.indent = std::max(0, lv->iIndent);
        if (lv->mask & LVIF_STATE)
            item.state = lv->state & lv->stateMask & ~kOwnStates;
        // In a sorted list the text decides the place and the position asked for is ignored. An
        // item whose text the parent supplies has nothing to compare here and keeps the requested
        // position.
        if ((style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item.texts[0].callback)
            pos = SortedPosition(item.texts[0].text);
        m_items.insert(m_items.begin() + pos, std::move(item));
    }
    // The selection, the focus and the anchor are indexes, so all three must make room for the new
    // item. With the focus at 4, an insertion at 2 moves it to 5 and one at 5 leaves it alone.
    m_selected.InsertAt(pos);
    if (m_focus >= pos)
        ++m_focus;
    if (m_anchor >= pos)
        ++m_anchor;
    if (lv->mask & LVIF_STATE) {
        // An item can arrive selected or focused. This is written directly, without the
        // ITEMCHANGING and ITEMCHANGED notices of ChangeState(), and only after the indexes were
        // shifted, or the new item's own entry would be moved too.
        if (lv->stateMask & lv->state & LVIS_SELECTED) {
            if (!multiSelect())
                m_selected.Clear();
            m_selected.Add(pos, pos);
        }
        if (lv->stateMask & lv->state & LVIS_FOCUSED)
            m_focus = pos;
    }
    // The notice goes out once the item and all indexes are in place, so the parent can already
    // use the new index. The layout follows it and so takes in what the parent changed meanwhile.
    NotifyListView(LVN_INSERTITEM, pos, 0, 0, 0, 0);
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return pos;
}

BOOL ListView::SetItem(const LVITEM* lv)
{
    if (!lv || !validItem(lv->iItem) || lv->iSubItem < 0)
        return FALSE;
    if (lv->iSubItem > 0 && lv->iSubItem >= std::max(columnCount(), 1))
        return FALSE; // no column shows that sub-item
    if (lv->iSubItem > 0 && (lv->mask & ~(LVIF_TEXT | LVIF_IMAGE)))
        return FALSE;
    // An owner-data list stores nothing per item: for it this call only repaints the item and,
    // below, changes its state.
    if (!ownerData()) {
        Item& item = m_items[static_cast<size_t>(lv->iItem)];
        if (lv->mask & LVIF_TEXT) {
            // The texts grow only as far as needed: setting sub-item 3 of an item with one text
            // makes four, with 1 and 2 left empty.
            if (item.texts.size() <= static_cast<size_t>(lv->iSubItem))
                item.texts.resize(static_cast<size_t>(lv->iSubItem) + 1);
            SubText& t = item.texts[static_cast<size_t>(lv->iSubItem)];
            t.callback = lv->pszText == LPSTR_TEXTCALLBACK;
            t.text = t.callback || !lv->pszText ? std::string() : std::string(lv->pszText);
        }
        if (lv->iSubItem == 0) {
            if (lv->mask & LVIF_IMAGE)
                item.image = lv->iImage;
            if (lv->mask & LVIF_PARAM)
                item.lParam = lv->lParam;
            if (lv->mask & LVIF_INDENT)
                item.indent = std::max(0, lv->iIndent);
        }
    }
    InvalidateItem(lv->iItem);
    // The state comes last because ChangeState() calls the parent, which may delete the item. If
    // the parent refuses, the answer is FALSE, though text, image, lParam and indent have already
    // been stored.
    if (lv->iSubItem == 0 && (lv->mask & LVIF_STATE))
        return ChangeState(lv->iItem, lv->state, lv->stateMask) ? TRUE : FALSE;
    return TRUE;
}

// Takes what the item holds, gathers in askMask what only the parent knows, and asks for all of
// that with a single LVN_GETDISPINFO. The index must be valid on entry; on return the parent may
// have changed the list, so callers check it again before using it.
ListView::Display ListView::DisplayOf(int i, int sub, UINT mask)
{
    Display d;
    bool ask = ownerData();
    UINT askMask = 0;
    if (!ownerData()) {
        const Item& item = m_items[static_cast<size_t>(i)];
        const SubText* t = static_cast<size_t>(sub) < item.texts.size()
            ? &item.texts[static_cast<size_t>(sub)]
            : nullptr;
        if ((mask & LVIF_TEXT) && t && t->callback)
            askMask |= LVIF_TEXT;
        else if (mask & LVIF_TEXT)
            d.text = t ? t->text : std::string();
        // Only the item itself has an image. Sub-items get -1, and the parent is not asked about
        // them.
        if ((mask & LVIF_IMAGE) && sub == 0 && item.image == I_IMAGECALLBACK)
            askMask |= LVIF_IMAGE;
        else
            d.image = sub == 0 ? item.image : -1;
        d.state = item.state;
        d.indent = item.indent;
        // The parent answers for the state bits in the callback mask, but never for selection and
        // focus, which the list always keeps itself.
        if ((mask & LVIF_STATE) && (m_callbackMask & ~kOwnStates))
            askMask |= LVIF_STATE;
        ask = askMask != 0;
    } else {
        // With owner data everything wanted is asked of the parent, except that sub-items have
        // only text. A request for just a sub-item's image leaves nothing to ask, and the parent
        // is not called.
        askMask = mask;
        if (sub != 0)
            askMask &= ~(LVIF_IMAGE | LVIF_STATE | LVIF_INDENT);
    }
    if (!ask || !askMask)
        return d;
    NMLVDISPINFO di {};
    di.item.mask = askMask;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.stateMask = ownerData() ? (LVIS_STATEIMAGEMASK | LVIS_OVERLAYMASK | LVIS_CUT)
                                    : (m_callbackMask & ~kOwnStates);
    di.item.iImage = d.image;
    di.item.iIndent = d.indent;
    // The buffer is shared by all calls and still holds the last answer. Emptied first, it gives
    // an empty text when the parent leaves it alone.
    m_dispText[0] = '\0';
    di.item.pszText = m_dispText;
    di.item.cchTextMax = sizeof m_dispText;
    // The lParam is read before the parent is called; after Notify() the item may be gone, and
    // nothing below touches it.
    di.item.lParam = ownerData() ? 0 : m_items[static_cast<size_t>(i)].lParam;
    Notify(di.hdr, LVN_GETDISPINFO);
    if (askMask & LVIF_TEXT) {
        // The parent may have written into our buffer or pointed at text of its own.
        const char* text
            = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : "";
        // The text is copied at once, since the next call reuses the buffer. The length is
        // bounded: at most 259 characters from our own buffer, even without a terminator, and at
        // most 4096 from the parent's text.
        d.text.assign(text, strnlen(text, text == m_dispText ? sizeof m_dispText - 1 : 4096));
    }
    if (askMask & LVIF_IMAGE)
        d.image = di.item.iImage;
    if (askMask & LVIF_STATE)
        d.state = (d.state & ~di.item.stateMask) | (di.item.state & di.item.stateMask);
    if (askMask & LVIF_INDENT)
        d.indent = di.item.iIndent;
    return d;
}

BOOL ListView::GetItem(LVITEM* lv)
{
    if (!lv || !validItem(lv->iItem) || lv->iSubItem < 0)
        return FALSE;
    if (lv->iSubItem > 0 && lv->iSubItem >= columnCount())
        return FALSE;
    Display d = DisplayOf(lv->iItem, lv->iSubItem, lv->mask);
    if (!validItem(lv->iItem))
        return FALSE; // the parent changed the list while answering
    if (lv->mask & LVIF_TEXT)
        CopyText(d.text, lv->pszText, lv->cchTextMax);
    if (lv->mask & LVIF_IMAGE)
        lv->iImage = d.image;
    // DisplayOf() does not look up selection and focus; StateOf() adds them, for owner-data lists
    // as well.
    if (lv->mask & LVIF_STATE)
        lv->state = (d.state | StateOf(lv->iItem)) & lv->stateMask;
    if ((lv->mask & LVIF_PARAM) && !ownerData())
        lv->lParam = m_items[static_cast<size_t>(lv->iItem)].lParam;
    if ((lv->mask & LVIF_INDENT))
        lv->iIndent = d.indent;
    return TRUE;
}

int ListView::GetItemText(int i, LVITEM* lv)
{
    // A call that fails leaves the caller's buffer as it was.
    if (!lv || !validItem(i) || lv->iSubItem < 0
        || (lv->iSubItem > 0 && lv->iSubItem >= columnCount()))
        return 0;
    std::string text = TextOf(i, lv->iSubItem);
    return CopyText(text, lv->pszText, lv->cchTextMax);
}

BOOL ListView::DeleteItem(int i)
{
    if (!validItem(i))
        return FALSE;
    CancelPendingEdit(); // the items after it change their numbers
    // The parent hears of it while the item is still there, so it can read the item and free what
    // its lParam points at.
    NotifyListView(LVN_DELETEITEM, i, 0, 0, 0, 0, {},
        ownerData() ? 0 : m_items[static_cast<size_t>(i)].lParam);
    if (!validItem(i))
        return FALSE;
    if (ownerData())
        --m_odCount;
    else
        m_items.erase(m_items.begin() + i);
    // Everything behind the deleted item moves up by one. The focus and the anchor are lost if
    // they were on it, not passed to a neighbour: with the focus at 5, deleting 3 moves it to 4
    // and deleting 5 makes it -1.
    m_selected.EraseAt(i);
    if (m_focus == i)
        m_focus = -1;
    else if (m_focus > i)
        --m_focus;
    if (m_anchor == i)
        m_anchor = -1;
    else if (m_anchor > i)
        --m_anchor;
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL ListView::DeleteAllItems(bool notify)
{
    CancelPendingEdit();
    if (notify && count() > 0 && !ownerData()) {
        // A parent that answers TRUE to LVN_DELETEALLITEMS does not want one notice per item.
        if (!NotifyListView(LVN_DELETEALLITEMS, -1, 0, 0, 0, 0)) {
            // The size is read again each round, as a notice may change the list. The items are
            // cleared only after the last notice, so indexes the parent receives still match the
            // items.
            for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
                NotifyListView(
                    LVN_DELETEITEM, i, 0, 0, 0, 0, {}, m_items[static_cast<size_t>(i)].lParam);
        }
    }
    m_items.clear();
    m_odCount = 0;
    m_selected.Clear();
    m_focus = m_anchor = -1;
    m_top = 0;
    // The next items may fill the same range of rows as the last ones. Forgetting the range makes
    // sure the parent is hinted again.
    m_hintFrom = m_hintTo = -1;
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL ListView::SetItemCount(int n, UINT flags)
{
    if (n < 0)
        return FALSE;
    if (!ownerData()) {
        // For a list that keeps its own items the count is only advice: room is set aside and no
        // items are made. The limit of 1,048,576 keeps a huge number from claiming memory up
        // front.
        m_items.reserve(static_cast<size_t>(std::min(n, 1 << 20)));
        return TRUE;
    }
    // The count is set first because count(), and what is reckoned from it, must already give the
    // new number when the scroll position is limited. Selection, focus and anchor beyond the end
    // are dropped.
    m_odCount = n;
    m_selected.Truncate(n);
    if (m_focus >= n)
        m_focus = -1;
    if (m_anchor >= n)
        m_anchor = -1;
    if (!(flags & LVSICF_NOSCROLL))
        m_top = std::min(m_top, MaxTop());
    // The rows may hold other data now even if their numbers are the same, so the last hint no
    // longer covers them.
    m_hintFrom = m_hintTo = -1;
    Relayout();
    if (!(flags & LVSICF_NOINVALIDATEALL))
        InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL ListView::SortItems(LPARAM lParamSort, PFNLVCOMPARE compare, bool byIndex)
{
    if (!compare || ownerData())
        return FALSE;
    // Indexes are sorted rather than items: order[j] is the old index of the item that ends up at
    // j. The sort is stable, so items the compare function calls equal keep their order.
    std::vector<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    // The compare function may read the list (LVM_GETITEMTEXT): the items stay where they
    // are until the order is known.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        LPARAM pa = byIndex ? a : m_items[static_cast<size_t>(a)].lParam;
        LPARAM pb = byIndex ? b : m_items[static_cast<size_t>(b)].lParam;
        return compare(pa, pb, lParamSort) < 0;
    });
    // The order holds indexes into the list as it was when sorting began. If the count is
    // different now, it no longer fits and nothing is rearranged.
    if (order.size() != m_items.size())
        return FALSE;
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    IndexRanges selected;
    int focus = -1, anchor = -1;
    // Selection, focus and anchor follow their items. With lParams 3, 1, 2 sorted ascending the
    // order is 1, 2, 0: a selected item 0 is then selected at 2, and a focus on 1 moves to 0. No
    // notice is sent, since the same items keep the same state.
    for (size_t j = 0; j < order.size(); ++j) {
        int from = order[j];
        sorted.push_back(std::move(m_items[static_cast<size_t>(from)]));
        if (m_selected.Contains(from))
            selected.Add(static_cast<int>(j), static_cast<int>(j));
        if (from == m_focus)
            focus = static_cast<int>(j);
        if (from == m_anchor)
            anchor = static_cast<int>(j);
    }
    m_items = std::move(sorted);
    m_selected = std::move(selected);
    m_focus = focus;
    m_anchor = anchor;
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

// --- Columns ---------------------------------------------------------------------------------

int ListView::InsertColumn(int index, const LVCOLUMN* col)
{
    if (!col || index < 0 || !m_header)
        return -1;
    index = std::min(index, columnCount());
    Column c;
    if (col->mask & LVCF_FMT)
        c.fmt = col->fmt;
    if (col->mask & LVCF_TEXT)
        c.text = col->pszText ? col->pszText : "";
    // A column's index shifts as others come and go, but its subItem does not. Texts are looked up
    // by subItem, so the two must not be used for one another.
    c.subItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
    if (col->mask & LVCF_IMAGE)
        c.image = col->iImage;
    HDITEM hd {};
    hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    // The header item borrows the text of c, so the message has to be sent before c is moved into
    // m_columns.
    hd.pszText = const_cast<char*>(c.text.c_str());
    hd.cxy = (col->mask & LVCF_WIDTH) ? std::max(0, col->cx) : 100;
    // The justification bits have the same values in LVCFMT_* and HDF_*, so they pass unchanged;
    // the other format bits stay with the list.
    hd.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
    if (col->mask & LVCF_ORDER) {
        hd.mask |= HDI_ORDER;
        hd.iOrder = col->iOrder;
    }
    // The header goes first: if it refuses, m_columns has not been touched and the two still agree
    // column for column.
    if (SendMessage(
            m_header, HDM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd))
        < 0)
        return -1;
    m_columns.insert(m_columns.begin() + index, std::move(c));
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return index;
}

BOOL ListView::SetColumn(int index, const LVCOLUMN* col)
{
    if (!col || index < 0 || index >= columnCount())
        return FALSE;
    Column& c = m_columns[static_cast<size_t>(index)];
    HDITEM hd {};
    if (col->mask & LVCF_FMT) {
        c.fmt = col->fmt;
        hd.mask |= HDI_FORMAT;
        hd.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
    }
    if (col->mask & LVCF_TEXT) {
        c.text = col->pszText ? col->pszText : "";
        hd.mask |= HDI_TEXT;
        hd.pszText = const_cast<char*>(c.text.c_str());
    }
    if (col->mask & LVCF_SUBITEM)
        c.subItem = col->iSubItem;
    if (col->mask & LVCF_IMAGE)
        c.image = col->iImage;
    if (col->mask & LVCF_WIDTH) {
        hd.mask |= HDI_WIDTH;
        hd.cxy = std::max(0, col->cx);
    }
    if (col->mask & LVCF_ORDER) {
        hd.mask |= HDI_ORDER;
        hd.iOrder = col->iOrder;
    }
    // Width and order are kept by the header alone, so they exist only in this message. A change
    // of just the sub-item or the image leaves the mask empty and needs no message.
    if (hd.mask)
        SendMessage(
            m_header, HDM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL ListView::GetColumn(int index, LVCOLUMN* col) const
{
    if (!col || index < 0 || index >= columnCount())
        return FALSE;
    const Column& c = m_columns[static_cast<size_t>(index)];
    if (col->mask & LVCF_FMT)
        col->fmt = c.fmt;
    if (col->mask & LVCF_TEXT)
        CopyText(c.text, col->pszText, col->cchTextMax);
    if (col->mask & LVCF_SUBITEM)
        col->iSubItem = c.subItem;
    if (col->mask & LVCF_IMAGE)
        col->iImage = c.image;
    if (col->mask & LVCF_WIDTH)
        col->cx = ColumnWidth(index);
    // The order is the column's place from left to right: with the columns shown as 2, 0, 1,
    // column 0 has order 1.
    if (col->mask & LVCF_ORDER) {
        std::vector<int> order = ColumnOrder();
        col->iOrder
            = static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    }
    return TRUE;
}

BOOL ListView::DeleteColumn(int index)
{
    if (index < 0 || index >= columnCount())
        return FALSE;
    // The header and m_columns must lose the same index to stay in step. The items keep their
    // texts, and the remaining columns keep the sub-items they show.
    SendMessage(m_header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    m_columns.erase(m_columns.begin() + index);
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

int ListView::ColumnWidth(int index) const
{
    if (index < 0 || index >= columnCount())
        return 0;
    // The width is asked of the header each time, so a width the user has just dragged is seen.
    // The cleared structure gives 0 if the header does not answer.
    HDITEM hd {};
    hd.mask = HDI_WIDTH;
    SendMessage(m_header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
    return hd.cxy;
}

// The widest text of the column (of every item, or of the visible ones in an owner-data
// list, where asking for every item would defeat the point), with its padding.
int ListView::AutoWidth(int index, bool useHeader)
{
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, font());
    int sub = m_columns[static_cast<size_t>(index)].subItem;
    int first = ownerData() ? m_top : 0;
    // One row more than the whole rows of a page, for a row cut off at the bottom: from row 100
    // with 20 rows a page, rows 100 to 120 are measured.
    int last = ownerData() ? std::min(count(), m_top + RowsPerPage() + 1) : count();
    int widest = 0;
    for (int i = first; i < last; ++i)
        widest = std::max(widest, TextWidth(dc, TextOf(i, sub).c_str()));
    widest += 12;
    // Column 0 also holds the state image and the icon, so the distance from the cell's edge to
    // the label is added to the text.
    if (index == 0) {
        RECT state, icon, label;
        ItemParts(0, 0, &state, &icon, &label);
        widest += label.left - CellRect(0, 0).left;
    }
    if (useHeader)
        widest = std::max(
            widest, TextWidth(dc, m_columns[static_cast<size_t>(index)].text.c_str()) + 16);
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);
    return widest;
}

BOOL ListView::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= columnCount() || !m_header)
        return FALSE;
    // The two automatic widths are negative numbers themselves, so they are handled before other
    // negative widths are refused.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // Last means last on the screen: after columns have been dragged that need not be the one
        // with the highest index.
        std::vector<int> order = ColumnOrder();
        // The last column sized to its header also takes what is left of the list's width.
        const bool fill
            = width == LVSCW_AUTOSIZE_USEHEADER && !order.empty() && order.back() == index;
        width = AutoWidth(index, width == LVSCW_AUTOSIZE_USEHEADER);
        if (fill) {
            RECT vp = Viewport();
            // The room left runs from the column's edge as scrolled to the right side of the view.
            // With the view ending at 500, the column at 320 and 20 scrolled, 200 is left: a
            // needed width of 120 becomes 200, while 230 stays.
            width = std::max(width, static_cast<int>(vp.right) - (ColumnLeft(index) - m_scrollX));
        }
    } else if (width < 0) {
        return FALSE;
    }
    HDITEM hd {};
    hd.mask = HDI_WIDTH;
    hd.cxy = width;
    SendMessage(m_header, HDM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
    Relayout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return TRUE;
}

// --- State and selection ---------------------------------------------------------------------

UINT ListView::StateOf(int i) const
{
    // The index is not checked here for lists that keep their items; callers do that. The parent
    // is not asked either, so this can be used between notices.
    UINT state = ownerData() ? 0 : m_items[static_cast<size_t>(i)].state;
    if (m_selected.Contains(i))
        state |= LVIS_SELECTED;
    if (m_focus == i)
        state |= LVIS_FOCUSED;
    return state;
}

LRESULT ListView::NotifyListView(UINT code, int item, int sub, UINT newState, UINT oldState,
    UINT changed, POINT pt, LPARAM lParam)
{
    NMLISTVIEW nm {};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    nm.lParam = lParam;
    // The parent's answer goes back to the caller, since for some notices it decides: non-zero
    // refuses an LVN_ITEMCHANGING and silences the single notices of DeleteAllItems().
    return Notify(nm.hdr, code);
}

LRESULT ListView::NotifyActivate(UINT code, int item, int sub, POINT pt)
{
    NMITEMACTIVATE nm {};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.uKeyFlags = KeyFlags();
    // A click beside the items is reported with item -1; state and lParam then stay 0.
    if (validItem(item)) {
        nm.uNewState = nm.uOldState = StateOf(item);
        nm.lParam = ownerData() ? 0 : m_items[static_cast<size_t>(item)].lParam;
    }
    return Notify(nm.hdr, code);
}

bool ListView::ChangeState(int i, UINT state, UINT mask)
{
    if (!validItem(i))
        return false;
    // With single selection the others are cleared before the new item is selected, and likewise
    // the old focus goes before the new one comes. These inner calls only take bits away, so they
    // do not start another round.
    if ((mask & state & LVIS_SELECTED) && !multiSelect())
        ClearSelectionExcept(i);
    if ((mask & state & LVIS_FOCUSED) && m_focus != i && validItem(m_focus))
        ChangeState(m_focus, 0, LVIS_FOCUSED);
    if (!validItem(i))
        return false;
    // The old state is read after those calls, since they may have altered this item too. Only
    // bits in the mask change: old 3 (focused and selected) with state 0 and mask 2 gives 1. When
    // nothing changes, the result is true and no notice is sent.
    UINT old = StateOf(i);
    UINT next = (old & ~mask) | (state & mask);
    if (old == next)
        return true;
    LPARAM lParam = ownerData() ? 0 : m_items[static_cast<size_t>(i)].lParam;
    if (NotifyListView(LVN_ITEMCHANGING, i, 0, next, old, LVIF_STATE, {}, lParam))
        return false;
    if (!validItem(i))
        return false;
    // Only a bit that really differs touches the ranges or the focus, so a change of, say, the
    // check box leaves both alone.
    if ((next ^ old) & LVIS_SELECTED) {
        if (next & LVIS_SELECTED)
            m_selected.Add(i, i);
        else
            m_selected.Remove(i, i);
    }
    if ((next ^ old) & LVIS_FOCUSED)
        m_focus = (next & LVIS_FOCUSED) ? i : -1;
    if (!ownerData())
        m_items[static_cast<size_t>(i)].state = next & ~kOwnStates;
    InvalidateItem(i);
    // This notice comes last, when the new state is stored everywhere. The parent may delete the
    // item in it, so nothing after it uses the index; the lParam was read before the first notice.
    NotifyListView(LVN_ITEMCHANGED, i, 0, next, old, LVIF_STATE, {}, lParam);
    return true;
}

void ListView::SetFocusItem(int i)
{
    ChangeState(i, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ListView::ClearSelectionExcept(int keep)
{
    if (m_selected.Empty())
        return;
    if (ownerData()) {
        // One notice for the lot, as the parent of 100,000 rows wants: item -1.
        bool kept = keep >= 0 && m_selected.Contains(keep);
        // The selection is already just the kept item, so there is nothing to tell the parent.
        if (kept && m_selected.Count() == 1)
            return;
        m_selected.Clear();
        if (kept)
            m_selected.Add(keep, keep);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        NotifyListView(LVN_ITEMCHANGED, -1, 0, 0, LVIS_SELECTED, LVIF_STATE);
        return;
    }
    // ChangeState() alters m_selected, so the indexes are collected before any of them is cleared.
    // Each one is checked again there, and the parent can still refuse an item.
    std::vector<int> drop;
    for (const auto& [a, b] : m_selected.Ranges())
        for (int i = a; i <= b; ++i)
            if (i != keep)
                drop.push_back(i);
    for (int i : drop)
        ChangeState(i, 0, LVIS_SELECTED);
}

void ListView::SelectRange(int a, int b)
{
    // The ends may come in either order and lie outside the list: 7 and -2 in a list of five
    // become 0 to 4. The range is added to the selection; clearing the rest is up to the caller.
    if (a > b)
        std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, count() - 1);
    if (a > b)
        return;
    if (ownerData()) {
        m_selected.Add(a, b);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        // An owner-data list reports the whole range in one notice rather than one per item.
        NMLVODSTATECHANGE nm {};
        nm.iFrom = a;
        nm.iTo = b;
        nm.uNewState = LVIS_SELECTED;
        nm.uOldState = 0;
        Notify(nm.hdr, LVN_ODSTATECHANGED);
        return;
    }
    // The count is read again each round because every change calls the parent. Items already
    // selected are passed over.
    for (int i = a; i <= b && i < count(); ++i)
        if (!m_selected.Contains(i))
            ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void ListView::SelectAll()
{
    if (multiSelect() && count() > 0)
        SelectRange(0, count() - 1);
}

BOOL ListView::SetItemState(int i, const LVITEM* lv)
{
    if (!lv)
        return FALSE;
    // Item -1 stands for all items. Selecting all does nothing in a single-selection list, and
    // since only one item can have the focus, it can be taken away here but not given.
    if (i == -1) {
        UINT mask = lv->stateMask;
        if (mask & LVIS_SELECTED) {
            if (lv->state & LVIS_SELECTED)
                SelectAll();
            else
                ClearSelectionExcept(-1);
        }
        if ((mask & LVIS_FOCUSED) && !(lv->state & LVIS_FOCUSED) && validItem(m_focus))
            ChangeState(m_focus, 0, LVIS_FOCUSED);
        // The bits left over, such as the state image, are set item by item; an owner-data list
        // has no place to keep them.
        mask &= ~kOwnStates;
        if (mask && !ownerData())
            for (int j = 0; j < count(); ++j)
                ChangeState(j, lv->state, mask);
        return TRUE;
    }
    if (!validItem(i))
        return FALSE;
    return ChangeState(i, lv->state, lv->stateMask) ? TRUE : FALSE;
}

int ListView::GetNextItem(int start, UINT flags) const
{
    int n = count();
    // The search begins after start, so -1 takes in the first item.
    if (start < -1 || start >= n)
        return -1;
    // These LVNI_* flags have the same values as the LVIS_* bits, so they compare directly with a
    // state. All of them must be set, and with none asked for every item matches.
    UINT need = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) { return (StateOf(i) & need) == need; };
    if (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) {
        // Neighbours in the layout: rows in report mode, cells in the grids.
        int step = 1;
        if (view() == LVS_REPORT)
            step = (flags & (LVNI_ABOVE | LVNI_BELOW)) ? 1 : 0;
        else if (view() == LVS_LIST)
            step = (flags & (LVNI_TOLEFT | LVNI_TORIGHT)) ? PerRow() : 1;
        else
            step = (flags & (LVNI_ABOVE | LVNI_BELOW)) ? PerRow() : 1;
        // In report view there is nothing to the left or right of a row. The zero step is turned
        // away here, as the loop below would never end with it.
        if (step == 0 || start < 0)
            return -1;
        int dir = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -step : step;
        // The search goes on in the same direction until an item matches: four cells to a row,
        // looking below item 5, tries 9, 13 and so on.
        for (int i = start + dir; i >= 0 && i < n; i += dir)
            if (matches(i))
                return i;
        return -1;
    }
    // The common question, the next selected item, is answered from the ranges without visiting
    // the items between, which matters in long lists.
    if (need == LVNI_SELECTED)
        return m_selected.Next(start + 1);
    // Only one item can have the focus, so there is a single candidate; it must lie after start
    // and have the other wanted states too.
    if (need & LVNI_FOCUSED)
        return m_focus > start && matches(m_focus) ? m_focus : -1;
    if (need & LVNI_SELECTED) {
        for (int i = m_selected.Next(start + 1); i >= 0; i = m_selected.Next(i + 1))
            if (matches(i))
                return i;
        return -1;
    }
    for (int i = start + 1; i < n; ++i)
        if (matches(i))
            return i;
    return -1;
}

bool RegisterListViewClass()
{
    return RegisterControlClass(WC_LISTVIEW, ControlProc<ListView>, -1);
}

} // namespace glimmora::comctl
