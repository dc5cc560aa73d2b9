// platform/win32/comctl/list_view_input.cpp
//
// The list view's input (list_view.h): clicks, drags and double clicks on items and their
// check boxes, the mouse's hover, type-ahead search, the keyboard's movement of the focus and
// the selection, and the edit box of an item's label. The messages that reach here and the
// state they change are list_view.cpp's; layout and painting list_view_paint.cpp's.
#include "platform/win32/comctl/internal/list_view_impl.h"

#include "platform/win32/comctl/internal/label_edit.h"

#include <algorithm>
#include <strings.h>

namespace glimmora::comctl {

// --- Input -----------------------------------------------------------------------------------

void ListView::ToggleCheck(int i)
{
    // An index outside the list is ignored, so callers may pass the result of a failed hit test.
    if (!validItem(i))
        return;
    UINT image = (DisplayOf(i, 0, LVIF_STATE).state | StateOf(i)) & LVIS_STATEIMAGEMASK;
    // State image 2 is the ticked box, as PaintCheckBox draws it. Image 2 goes back to 1, and
    // anything else goes to 2, including 0 for an item that has no state image yet: 0x2000 becomes
    // 0x1000, while 0 and 0x1000 become 0x2000.
    UINT next
        = image == INDEXTOSTATEIMAGEMASK(2) ? INDEXTOSTATEIMAGEMASK(1) : INDEXTOSTATEIMAGEMASK(2);
    ChangeState(i, next, LVIS_STATEIMAGEMASK);
}

// Takes a press in a fixed order: scroll bars, then the record of the click, then the right
// button, the check box, empty space and the selection. The early returns after the record leave
// m_clickPending set, so OnButtonUp still reports a click on a check box or on empty space.
void ListView::OnButtonDown(UINT msg, POINT pt, UINT keys)
{
    // A second press inside the double-click time lands here and stops the timer OnButtonUp
    // started, so a double click does not open the label's edit box.
    CancelPendingEdit();
    // A click that only brings the focus to the list edits nothing, even on the selected item.
    const bool hadFocus = m_pressFocus.HadFocus(m_hwnd);
    if (!hadFocus)
        SetFocus(m_hwnd);
    // The bars lie inside the client area, so they are tested before the items. A left press on
    // one returns without touching the selection or the pending click.
    if (msg == WM_LBUTTONDOWN) {
        for (ScrollBar* bar : { &m_vbar, &m_hbar }) {
            int code = bar->HitTest(pt);
            if (code < 0)
                continue;
            // The thumb's starting position and the mouse's starting point are kept together so
            // that later movement can be measured from both. The capture keeps mouse messages
            // coming once the pointer leaves the window, and OnButtonUp releases it.
            if (code == SB_THUMBTRACK) {
                m_drag = bar == &m_vbar ? Drag::VThumb : Drag::HThumb;
                m_dragFromPos = bar->pos;
                m_dragStart = pt;
                SetCapture(m_hwnd);
            } else {
                OnScroll(bar == &m_vbar, code, 0);
            }
            return;
        }
    }
    LVHITTESTINFO hit {};
    hit.pt = pt;
    // This first test decides what the press selects: in report view without LVS_EX_FULLROWSELECT,
    // a press in any column but 0 gives -1. The second test accepts sub-items, and its column goes
    // into the click notification.
    int i = HitTest(&hit, false);
    LVHITTESTINFO subHit {};
    subHit.pt = pt;
    HitTest(&subHit, true);
    m_clickItem = i;
    m_clickSub = subHit.iSubItem;
    m_clickPending = true;
    m_downAt = pt;
    m_rightDown = msg == WM_RBUTTONDOWN;
    bool ctrl = (keys & MK_CONTROL) != 0;
    bool shift = (keys & MK_SHIFT) != 0;
    if (msg == WM_RBUTTONDOWN) {
        // A right click acts on what is under it: an unselected item becomes the selection.
        if (i < 0)
            ClearSelectionExcept(-1);
        else if (!m_selected.Contains(i)) {
            // A right press on an item that is already selected skips this, so a multiple
            // selection survives it.
            ClearSelectionExcept(i);
            ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_anchor = i;
        }
        return;
    }
    if (i >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && (m_exStyle & LVS_EX_CHECKBOXES)) {
        ToggleCheck(i);
        return;
    }
    if (i < 0) {
        // Ctrl or Shift held over empty space keeps the selection, so a missed click while
        // extending it loses nothing.
        if (!ctrl && !shift)
            ClearSelectionExcept(-1);
        return;
    }
    // Worked out before the selection changes below, because afterwards the item would be focused
    // and selected whatever it was before the press. The edit itself waits for OnButtonUp and the
    // timer.
    m_editOnUp = (style() & LVS_EDITLABELS) && !ctrl && !shift && i == m_focus
        && m_selected.Contains(i) && (hit.flags & LVHT_ONITEMLABEL) && hadFocus;
    // A single-selection list treats a press with Ctrl or Shift as a plain one.
    if (!multiSelect() || (!ctrl && !shift)) {
        ClearSelectionExcept(i);
        ChangeState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_anchor = i;
    } else if (ctrl && !shift) {
        UINT sel = m_selected.Contains(i) ? 0u : LVIS_SELECTED;
        ChangeState(i, sel | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_anchor = i;
    } else {
        // Shift extends from the anchor, which stays where it was: with the anchor at 3, Shift on
        // 7 selects 3 to 7, and Shift on 5 then selects 3 to 5. Without a valid anchor the range
        // is the clicked item alone. Ctrl held as well keeps what was selected before.
        int from = validItem(m_anchor) ? m_anchor : i;
        if (!ctrl)
            ClearSelectionExcept(-1);
        SelectRange(from, i);
        SetFocusItem(i);
        m_anchor = from;
    }
}

void ListView::OnButtonUp(UINT msg, POINT pt)
{
    if (m_drag != Drag::None) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so code run by
        // that message already sees the drag as over.
        m_drag = Drag::None;
        ReleaseCapture();
        return;
    }
    if (!m_clickPending)
        return;
    // Cleared before the parent is told, and the item is copied, because the parent's handler may
    // change the list. That is also why the item is checked again before an edit is armed.
    m_clickPending = false;
    int item = m_clickItem;
    NotifyActivate(msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, item, m_clickSub, pt);
    if (msg == WM_LBUTTONUP && m_editOnUp && validItem(item)) {
        m_editOnUp = false;
        m_editPending = item;
        // The edit waits for the double-click time, so that a second press can still cancel it.
        SetTimer(m_hwnd, kLabelEditTimer, GetDoubleClickTime(), nullptr);
    }
}

void ListView::CancelPendingEdit()
{
    // -1 means no edit is waiting, so the call may be repeated freely.
    if (m_editPending < 0)
        return;
    m_editPending = -1;
    KillTimer(m_hwnd, kLabelEditTimer);
}

// A button held on an item and moved a few pixels starts a drag the parent carries out:
// the click it began is then no click.
void ListView::OnMouseMove(POINT pt, UINT keys)
{
    constexpr int kDragSlop = 4;
    if (!m_clickPending || !validItem(m_clickItem) || m_drag != Drag::None)
        return;
    // A press on an item takes no capture, so its release outside the window can go unseen. Asking
    // for the button in the keys keeps such a stale press from starting a drag.
    if (!(keys & (m_rightDown ? MK_RBUTTON : MK_LBUTTON)))
        return;
    // Movement on either axis must exceed 4 pixels: from x = 100, 104 is still a click and 105
    // starts a drag.
    if (std::abs(pt.x - m_downAt.x) <= kDragSlop && std::abs(pt.y - m_downAt.y) <= kDragSlop)
        return;
    m_clickPending = false;
    m_editOnUp = false;
    // The parent gets the point of the press, not the present one. Owner-data lists store no
    // items, so their lParam is 0.
    NotifyListView(m_rightDown ? LVN_BEGINRDRAG : LVN_BEGINDRAG, m_clickItem, 0, 0, 0, 0, m_downAt,
        ownerData() ? 0 : m_items[static_cast<size_t>(m_clickItem)].lParam);
}

// Looks from the item after start, so -1 begins at item 0. Returns -1 when nothing matches, the
// list is empty or start is out of range.
int ListView::FindItem(int start, const LVFINDINFO* find)
{
    if (!find || start < -1 || start >= count() || count() == 0)
        return -1;
    // The parent holds the items of an owner-data list, so it does the search, and an answer that
    // is no valid index becomes -1.
    if (ownerData()) {
        NMLVFINDITEM nm {};
        nm.iStart = start;
        nm.lvfi = *find;
        LRESULT found = Notify(nm.hdr, LVN_ODFINDITEM);
        return validItem(static_cast<int>(found)) ? static_cast<int>(found) : -1;
    }
    std::string wanted = (find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && find->psz
        ? find->psz
        : "";
    bool partial = (find->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) != 0;
    // LVFI_PARAM takes precedence over the text flags. Both partial flags compare the beginning of
    // the label without regard to case, so "re" finds "Readme", and an empty string matches the
    // first item tried.
    auto matches = [&](int i) {
        if (find->flags & LVFI_PARAM)
            return m_items[static_cast<size_t>(i)].lParam == find->lParam;
        std::string label = TextOf(i, 0);
        if (partial)
            return strncasecmp(label.c_str(), wanted.c_str(), wanted.size()) == 0;
        return strcasecmp(label.c_str(), wanted.c_str()) == 0;
    };
    int n = count();
    // With 5 items, start 3 and LVFI_WRAP, the order is 4, 0, 1, 2, 3: the starting item is tried
    // last. Without the flag the search stops after 4.
    for (int k = 1; k <= n; ++k) {
        int i = start + k;
        if (i >= n) {
            if (!(find->flags & LVFI_WRAP))
                return -1;
            i -= n;
        }
        // n was read before the loop, so the present count is checked again in case the list
        // shrank while labels were fetched.
        if (i < 0 || i >= count())
            return -1;
        if (matches(i))
            return i;
    }
    return -1;
}

// Typing a name moves to the next item whose label starts with it.
void ListView::OnChar(UINT ch)
{
    if (count() == 0 || !m_typeAhead.Add(ch))
        return;
    LVFINDINFO find {};
    find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    find.psz = m_typeAhead.Name().c_str();
    int from = validItem(m_focus) ? m_focus : -1;
    // A longer name tests the focused item first, so the focus stays while that item still
    // matches. With the focus at 4, a new name starts looking at 5 and a continued one at 4.
    if (m_typeAhead.Continued() && from >= 0)
        from -= 1;
    int found = FindItem(std::max(-1, from), &find);
    if (found >= 0)
        MoveFocusTo(found, false, false);
}

void ListView::OnDoubleClick(POINT pt)
{
    // Drops both stages of a label edit: the one a button release would arm and the one already on
    // the timer.
    m_editOnUp = false;
    CancelPendingEdit();
    LVHITTESTINFO hit {};
    hit.pt = pt;
    int i = HitTest(&hit, true);
    NotifyActivate(NM_DBLCLK, i, hit.iSubItem, pt);
    if (validItem(i))
        NotifyActivate(LVN_ITEMACTIVATE, i, hit.iSubItem, pt);
}

// Shared by the arrow keys and type-ahead. Ctrl alone moves the focus and leaves selection and
// anchor as they are, Shift selects from the anchor to the target, and otherwise the target
// becomes the whole selection and the new anchor.
void ListView::MoveFocusTo(int target, bool shift, bool ctrl)
{
    if (!validItem(target))
        return;
    if (ctrl && !shift && multiSelect()) {
        SetFocusItem(target);
    } else if (shift && multiSelect()) {
        int from = validItem(m_anchor) ? m_anchor : target;
        ClearSelectionExcept(-1);
        SelectRange(from, target);
        SetFocusItem(target);
        m_anchor = from;
    } else {
        ClearSelectionExcept(target);
        ChangeState(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_anchor = target;
    }
    EnsureVisible(target, false);
}

void ListView::OnKeyDown(UINT vk)
{
    NMLVKEYDOWN nm {};
    nm.wVKey = static_cast<WORD>(vk);
    Notify(nm.hdr, LVN_KEYDOWN);
    // Read after LVN_KEYDOWN, whose handler may add or remove items. The parent hears of the key
    // even when the list is empty.
    int n = count();
    if (n == 0)
        return;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int cur = validItem(m_focus) ? m_focus : -1;
    int page = std::max(1, RowsPerPage());
    bool grid = view() != LVS_REPORT;
    int across = grid ? PerRow() : 1; // the step of Up/Down in the grid layouts
    int target = -1;
    switch (vk) {
    case VK_UP:
        // List view runs down its columns, so Up and Down step by 1 there and Left and Right by a
        // column. In icon view with 4 across, Down from 6 goes to 10, and Up from 2 stops at 0.
        target = cur < 0 ? 0 : std::max(0, cur - (view() == LVS_LIST ? 1 : across));
        break;
    case VK_DOWN:
        target = cur < 0 ? 0 : std::min(n - 1, cur + (view() == LVS_LIST ? 1 : across));
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!grid) {
            // Report view has no item to the side, so these keys scroll the columns and leave the
            // focus alone.
            OnScroll(false, vk == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
            return;
        }
        {
            int step = view() == LVS_LIST ? across : 1;
            target = cur < 0 ? 0 : std::clamp(cur + (vk == VK_LEFT ? -step : step), 0, n - 1);
        }
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = n - 1;
        break;
    case VK_PRIOR: {
        // First to the top of the page, then a page further.
        int top = TopIndex();
        // In report view with 10 rows shown and item 20 on top, 25 goes to 20, and 20 goes to 11,
        // which keeps one row in common between the pages.
        target = cur > top ? top : std::max(0, cur - (page - 1) * (grid ? across : 1));
        break;
    }
    case VK_NEXT: {
        // The mirror of Page Up: with item 20 on top and 10 rows, 25 goes to 29 and then to 38.
        int bottom
            = std::min(n - 1, TopIndex() + page * (grid && view() != LVS_LIST ? across : 1) - 1);
        // In list view a page counts columns and across counts the items in one, so the page's
        // last item is found by multiplying them.
        if (view() == LVS_LIST)
            bottom = std::min(n - 1, TopIndex() + page * across - 1);
        target = cur < bottom ? bottom : std::min(n - 1, cur + (page - 1) * (grid ? across : 1));
        break;
    }
    case 'A':
        if (ctrl)
            SelectAll();
        return;
    case VK_SPACE:
        if (cur < 0)
            return;
        if ((m_exStyle & LVS_EX_CHECKBOXES) && !ctrl)
            ToggleCheck(cur);
        else if (ctrl)
            ChangeState(cur, m_selected.Contains(cur) ? 0u : LVIS_SELECTED, LVIS_SELECTED);
        else
            MoveFocusTo(cur, shift, false);
        return;
    case VK_RETURN: {
        NMHDR ret {};
        Notify(ret, NM_RETURN);
        // The focus is read afresh because the NM_RETURN handler may have changed the list.
        if (validItem(m_focus))
            NotifyActivate(LVN_ITEMACTIVATE, m_focus, 0, POINT {});
        return;
    }
    default:
        return;
    }
    MoveFocusTo(target, shift, ctrl);
}

// --- Label editing ---------------------------------------------------------------------------

namespace {
constexpr const char* kEditOwner = "glimmora.listview.edit"; // the list an edit belongs to
}

HWND ListView::BeginEdit(int i)
{
    CancelPendingEdit();
    // One edit box exists at a time, so an open one is committed first. The index is checked after
    // that, since its notifications may have removed the item.
    EndEdit(true);
    if (!validItem(i))
        return nullptr;
    std::string text = TextOf(i, 0);
    NMLVDISPINFO di {};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    di.item.pszText = const_cast<char*>(text.c_str());
    di.item.lParam = ownerData() ? 0 : m_items[static_cast<size_t>(i)].lParam;
    di.item.state = StateOf(i);
    // A nonzero answer forbids the edit. The item is also checked again, as the handler may have
    // deleted it.
    if (Notify(di.hdr, LVN_BEGINLABELEDIT) || !validItem(i))
        return nullptr; // the parent refused
    // Scrolling moves the item, so it comes before the rectangle is measured. GetItemRect reads
    // LVIR_LABEL from the rectangle's left.
    EnsureVisible(i, false);
    RECT label { LVIR_LABEL, 0, 0, 0 };
    GetItemRect(i, &label);
    if (view() == LVS_REPORT)
        label.right = std::min(label.right, m_viewport.right);
    // A narrow column still leaves the edit box 60 pixels wide.
    label.right = std::max(label.right, label.left + 60);
    HWND edit = CreateLabelEdit(m_hwnd, text, label);
    if (!edit)
        return nullptr;
    // Set before the edit is attached, because EditProc passes messages straight on unless their
    // window is m_edit.
    m_edit = edit;
    m_editItem = i;
    AttachLabelEdit(edit, m_hwnd, kEditOwner, font(), EditProc, &m_editProc);
    return edit;
}

// Ends an open edit, and does nothing without one. The box is hidden but still exists while the
// parent is asked, and it is destroyed afterwards. An owner-data list stores no text here, so an
// accepted label is left to the parent.
void ListView::EndEdit(bool commit)
{
    HWND edit = m_edit;
    if (!edit)
        return;
    int i = m_editItem;
    m_edit = nullptr; // from here on, the edit's focus loss and destruction end nothing
    m_editItem = -1;
    char text[260] {};
    GetWindowText(edit, text, sizeof text);
    NMLVDISPINFO di {};
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = i;
    // A null text tells the parent that the edit was cancelled.
    di.item.pszText = commit ? text : nullptr;
    di.item.cchTextMax = sizeof text;
    di.item.lParam = (!ownerData() && validItem(i)) ? m_items[static_cast<size_t>(i)].lParam : 0;
    // Asked before the box is hidden, since hiding it can take the focus away.
    bool hadFocus = GetFocus() == edit;
    ShowWindow(edit, SW_HIDE);
    LRESULT accepted = validItem(i) ? Notify(di.hdr, LVN_ENDLABELEDIT) : 0;
    if (commit && accepted && validItem(i) && !ownerData()) {
        LVITEM lvi {};
        lvi.mask = LVIF_TEXT;
        lvi.iItem = i;
        lvi.pszText = text;
        SetItem(&lvi);
    }
    DestroyLabelEdit(edit, m_hwnd, kEditOwner, m_editProc, hadFocus);
    InvalidateItem(i);
}

LRESULT ListView::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto list = reinterpret_cast<HWND>(GetProp(hwnd, kEditOwner));
    auto* self = list ? ControlOf<ListView>(list, WC_LISTVIEW) : nullptr;
    WNDPROC next = self && self->m_editProc ? self->m_editProc : DefWindowProc;
    // Once EndEdit has cleared m_edit, what the dying box still receives goes to its former
    // procedure and cannot end the edit a second time.
    if (!self || self->m_edit != hwnd)
        return CallWindowProc(next, hwnd, msg, wParam, lParam);
    return LabelEditMessage(
        hwnd, msg, wParam, lParam, next, [self](bool commit) { self->EndEdit(commit); });
}

} // namespace glimmora::comctl
