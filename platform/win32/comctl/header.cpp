// platform/win32/comctl/header.cpp
//
// The header control. Items are kept by index; m_order lists the indexes left to right.
// Mouse states (one at a time, capture held while not Idle):
//
//   Idle --down on a divider, BEGINTRACK not refused--> Tracking --up--> Idle (ENDTRACK, change)
//   Idle --down on a title--> Pressed --up over it--> Idle (ITEMCLICK)
//   Pressed --moved > kDragSlop with HDS_DRAGDROP, BEGINDRAG not refused--> Dragging
//   Dragging --up--> Idle (ENDDRAG; the new order unless refused)
#include "platform/win32/comctl/header.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Keeps a row of column titles as a message-driven window: OnMessage decodes each request or mouse
// event and hands it to a private method. Items sit in m_items by index, while m_order holds those
// indexes left to right, and layout, hit testing and painting all find positions by walking
// m_order and summing widths. A mouse gesture starts in OnButtonDown, which fills m_mode and
// m_item, is carried on by OnMouseMove and is settled by OnButtonUp. The parent is asked or told
// through Notify along the way and may change the items during such a call, so indexes are checked
// again before they are used afterwards.
constexpr int kDivider = 4; // pixels each side of a divider that grab it
// Measured horizontally and strictly: with a press at x 50, moving to 54 is still a click, and 55
// can start a drag.
constexpr int kDragSlop = 4; // pixels a pressed title moves before it is dragged
constexpr int kPadding = 6; // before and after a title's text

class Header final : public Control {
public:
    using Control::Control;

    // Index arguments are cast from wParam to int and checked by the methods they go to, so -1 or
    // a stale index is answered with a failure value rather than reaching the vectors.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case HDM_GETITEMCOUNT:
            return count();
        case HDM_INSERTITEM:
            return Insert(static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
        case HDM_DELETEITEM:
            return Delete(static_cast<int>(wParam));
        case HDM_GETITEM:
            return Get(static_cast<int>(wParam), reinterpret_cast<HDITEM*>(lParam));
        case HDM_SETITEM:
            return Set(static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
        case HDM_LAYOUT:
            return Layout(reinterpret_cast<HDLAYOUT*>(lParam));
        case HDM_HITTEST: {
            auto* ht = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (!ht)
                return -1;
            ht->iItem = HitTest(ht->pt, &ht->flags);
            return ht->iItem;
        }
        case HDM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || !valid(static_cast<int>(wParam)))
                return FALSE;
            *r = ItemRect(static_cast<int>(wParam));
            return TRUE;
        }
        case HDM_SETIMAGELIST: {
            // The previous list goes back to the caller, since the control keeps a plain handle
            // and destroys neither the old list nor the new one.
            HIMAGELIST old = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(old);
        }
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case HDM_ORDERTOINDEX:
            // wParam is unsigned, so a negative order arrives as a huge number and fails this same
            // comparison.
            return wParam < m_order.size() ? m_order[wParam] : -1;
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam is the room in the caller's array. When it is smaller than the item count
            // nothing is written, so there is no partial order to mistake for a whole one.
            if (!out || wParam < m_order.size())
                return FALSE;
            std::copy(m_order.begin(), m_order.end(), out);
            return TRUE;
        }
        case HDM_SETORDERARRAY:
            return SetOrder(static_cast<int>(wParam), reinterpret_cast<const int*>(lParam));
        case WM_LBUTTONDOWN:
            OnButtonDown(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_LBUTTONDBLCLK:
            OnDoubleClick(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_CAPTURECHANGED:
            // Capture went to another window in mid-gesture, so the gesture is dropped and its
            // pending width or order is not applied. OnButtonUp sets Idle before it releases
            // capture, which keeps an ordinary release from being handled here as a loss.
            if (m_mode != Mode::Idle && reinterpret_cast<HWND>(lParam) != m_hwnd) {
                m_mode = Mode::Idle;
                InvalidateRect(m_hwnd, nullptr, FALSE);
            }
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    // What an item stores. Its position is deliberately absent: that lives in m_order, so moving a
    // title does not touch its item.
    struct Item {
        int width = 0;
        std::string text;
        int fmt = HDF_LEFT | HDF_STRING;
        LPARAM lParam = 0;
        int image = -1;
    };
    // The gesture in progress. m_item has a meaning in the three modes other than Idle;
    // m_trackLeft and m_trackWidth belong to Tracking.
    enum class Mode { Idle, Tracking, Pressed, Dragging };

    int count() const { return static_cast<int>(m_items.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    // Searches m_order for the position of an index. An index that is not there yields the size of
    // m_order, which must not be erased, so the callers that erase at this position check valid
    // first.
    int OrderOf(int index) const
    {
        return static_cast<int>(std::find(m_order.begin(), m_order.end(), index) - m_order.begin());
    }

    // Copies the fields mask names from a record into an item.
    static void Apply(Item& item, const HDITEM& hd)
    {
        // Negative widths become 0. The running sums in ItemRect, HitTest and OnPaint rely on this
        // to move rightwards only.
        if (hd.mask & HDI_WIDTH)
            item.width = std::max(0, hd.cxy);
        // A null text pointer with HDI_TEXT set clears the title; without the flag the old text
        // stays.
        if (hd.mask & HDI_TEXT)
            item.text = hd.pszText ? hd.pszText : "";
        if (hd.mask & HDI_FORMAT)
            item.fmt = hd.fmt;
        if (hd.mask & HDI_LPARAM)
            item.lParam = hd.lParam;
        if (hd.mask & HDI_IMAGE)
            item.image = hd.iImage;
    }

    // Adds an item and gives it a place in the order. An index past the end appends, and the index
    // really used is returned. Without HDI_ORDER the new title is placed at the order position
    // equal to its index.
    LRESULT Insert(int index, const HDITEM* hd)
    {
        if (!hd || index < 0)
            return -1;
        index = std::min(index, count());
        Item item;
        Apply(item, *hd);
        m_items.insert(m_items.begin() + index, std::move(item));
        // Items at or after the new index have moved up by one, so their entries must follow
        // before the new index goes in. With m_order {2, 0, 1}, inserting at index 1 first gives
        // {3, 0, 2}, then {3, 1, 0, 2} when the order is 1 as well.
        for (int& i : m_order)
            if (i >= index)
                ++i;
        // count() already includes the new item, so the highest order accepted is the old count,
        // which means after the last title.
        int at = (hd->mask & HDI_ORDER) ? std::clamp(hd->iOrder, 0, count() - 1) : index;
        at = std::min(at, static_cast<int>(m_order.size()));
        m_order.insert(m_order.begin() + at, index);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return index;
    }

    // Removes the item and its order entry, then closes the gap in the numbering. With m_order {2,
    // 0, 1}, deleting index 1 leaves {2, 0}, which becomes {1, 0}, again a permutation.
    BOOL Delete(int index)
    {
        if (!valid(index))
            return FALSE;
        m_items.erase(m_items.begin() + index);
        m_order.erase(m_order.begin() + OrderOf(index));
        for (int& i : m_order)
            if (i > index)
                --i;
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    }

    // Fills just the fields the caller's mask names and leaves the others as they were. Text is
    // copied into the caller's own buffer, with cchTextMax passed as its size; the order is looked
    // up, as items do not store it.
    BOOL Get(int index, HDITEM* hd) const
    {
        if (!hd || !valid(index))
            return FALSE;
        const Item& item = m_items[static_cast<size_t>(index)];
        if (hd->mask & HDI_WIDTH)
            hd->cxy = item.width;
        if (hd->mask & HDI_TEXT)
            CopyText(item.text, hd->pszText, hd->cchTextMax);
        if (hd->mask & HDI_FORMAT)
            hd->fmt = item.fmt;
        if (hd->mask & HDI_LPARAM)
            hd->lParam = item.lParam;
        if (hd->mask & HDI_IMAGE)
            hd->iImage = item.image;
        if (hd->mask & HDI_ORDER)
            hd->iOrder = OrderOf(index);
        return TRUE;
    }

    // Announces, applies and reports a change; FALSE when refused or the item is gone.
    BOOL Set(int index, const HDITEM* hd)
    {
        if (!hd || !valid(index))
            return FALSE;
        // The parent is shown a copy, so anything it writes there during HDN_ITEMCHANGING does not
        // alter what is applied: Apply reads the caller's record.
        HDITEM copy = *hd;
        NMHEADER nm {};
        nm.iItem = index;
        nm.pitem = &copy;
        if (Notify(nm.hdr, HDN_ITEMCHANGING))
            return FALSE;
        if (!valid(index)) // the parent removed it meanwhile
            return FALSE;
        Apply(m_items[static_cast<size_t>(index)], *hd);
        // iOrder is the final position, counted with the item already taken out. Moving index 0 to
        // order 2 in {0, 1, 2} gives {1, 2} and then {1, 2, 0}. An order out of range is skipped,
        // while the other fields are still applied and TRUE is returned.
        if ((hd->mask & HDI_ORDER) && hd->iOrder >= 0 && hd->iOrder < count()) {
            m_order.erase(m_order.begin() + OrderOf(index));
            m_order.insert(m_order.begin() + hd->iOrder, index);
        }
        InvalidateRect(m_hwnd, nullptr, FALSE);
        // Undoes edits the parent made to the copy, so HDN_ITEMCHANGED reports the values that
        // were applied.
        copy = *hd;
        Notify(nm.hdr, HDN_ITEMCHANGED);
        return TRUE;
    }

    // Replaces the whole order, or nothing if the array is refused. The count has to match
    // exactly, and no notification is sent.
    BOOL SetOrder(int n, const int* order)
    {
        if (!order || n != count())
            return FALSE;
        std::vector<int> next(order, order + n);
        // Sorting a copy exposes duplicates and strays: {2, 0, 1} sorts to 0, 1, 2 and passes,
        // while {0, 2, 2} has 2 where 1 is expected. A bad entry let through would index outside
        // m_items later.
        std::vector<int> sorted = next;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            if (sorted[static_cast<size_t>(i)] != i)
                return FALSE; // not a permutation of the indexes
        m_order = std::move(next);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return TRUE;
    }

    int Height() const { return (style() & HDS_HIDDEN) ? 0 : fontHeight() + 10; }

    // Computes where the parent should put the header and shrinks the parent's rectangle to what
    // remains; the window itself is not moved here. With a font height of 13 and an area from top
    // 0 to 200, the header gets 23 pixels and the area then starts at 23. With HDS_HIDDEN the
    // height is 0 and the area is unchanged.
    BOOL Layout(HDLAYOUT* layout)
    {
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        RECT& r = *layout->prc;
        int h = Height();
        *layout->pwpos = WINDOWPOS { m_hwnd, nullptr, r.left, r.top, r.right - r.left, h,
            SWP_NOZORDER | SWP_NOACTIVATE };
        r.top += h;
        return TRUE;
    }

    // Sums the widths of the titles to the left in display order. For widths 100, 50 and 80 the
    // third title spans 150 to 230. An index not in m_order gives an empty rectangle.
    RECT ItemRect(int index) const
    {
        RECT c;
        GetClientRect(m_hwnd, &c);
        int x = 0;
        for (int i : m_order) {
            int w = m_items[static_cast<size_t>(i)].width;
            if (i == index)
                return RECT { x, 0, x + w, c.bottom };
            x += w;
        }
        return RECT {};
    }

    // The item under pt (-1: none) and HHT_* flags. A divider belongs to the item on its
    // left; the last one reaching past it wins, so a zero-width item can be widened again.
    int HitTest(POINT pt, UINT* flags) const
    {
        RECT c;
        GetClientRect(m_hwnd, &c);
        UINT f = 0;
        if (pt.y < 0)
            f |= HHT_ABOVE;
        if (pt.y >= c.bottom)
            f |= HHT_BELOW;
        if (pt.x < 0)
            f |= HHT_TOLEFT;
        int x = 0;
        int onDivider = -1, onItem = -1;
        for (int i : m_order) {
            int w = m_items[static_cast<size_t>(i)].width;
            int right = x + w;
            // The zone is half open and reaches into both neighbours: a divider at 100 takes x
            // from 96 to 103. With widths 100, 0 and 50 the first two dividers share x 100, and
            // the later assignment picks the zero-width item.
            if (pt.x >= right - kDivider && pt.x < right + kDivider)
                onDivider = i;
            if (pt.x >= x && pt.x < right)
                onItem = i;
            x = right;
        }
        if (pt.x >= x + kDivider && onDivider < 0)
            f |= HHT_TORIGHT;
        int found = -1;
        // A point outside the client area above, below or to the left belongs to no item, even
        // when its x falls within a title or divider.
        if (f & (HHT_ABOVE | HHT_BELOW | HHT_TOLEFT)) {
            found = -1;
        } else if (onDivider >= 0) {
            // Dividers are tested before titles, as their zones overlap the title area on both
            // sides.
            f |= HHT_ONDIVIDER;
            found = onDivider;
        } else if (onItem >= 0) {
            f |= HHT_ONHEADER;
            found = onItem;
        } else if (!(f & HHT_TORIGHT)) {
            // Reached, for instance, in a header without items for x from 0 to 3, which is neither
            // on a divider nor far enough right for HHT_TORIGHT.
            f |= HHT_NOWHERE;
        }
        if (flags)
            *flags = f ? f : HHT_NOWHERE;
        return found;
    }

    // --- Mouse -------------------------------------------------------------------------------
    LRESULT NotifyItem(UINT code, int index, HDITEM* item)
    {
        // Wraps an item record in the notification and returns the parent's answer. The record is
        // passed by pointer, so the parent can edit it and callers read the result back, for
        // example the width in hd.cxy.
        NMHEADER nm {};
        nm.iItem = index;
        nm.iButton = 0;
        nm.pitem = item;
        return Notify(nm.hdr, code);
    }

    void OnButtonDown(POINT pt)
    {
        UINT flags = 0;
        int index = HitTest(pt, &flags);
        if (index < 0)
            return;
        if (flags & HHT_ONDIVIDER) {
            // The current width is offered with HDN_BEGINTRACK, and the value found in hd.cxy
            // afterwards is the one tracking starts from. The index is checked again because the
            // parent may delete items while handling the notification.
            HDITEM hd {};
            hd.mask = HDI_WIDTH;
            hd.cxy = m_items[static_cast<size_t>(index)].width;
            if (NotifyItem(HDN_BEGINTRACK, index, &hd) || !valid(index))
                return;
            m_mode = Mode::Tracking;
            m_item = index;
            // Widths are measured from this fixed left edge, so it is taken once, before any
            // resizing.
            m_trackLeft = ItemRect(index).left;
            m_trackWidth = hd.cxy;
            SetCapture(m_hwnd);
            return;
        }
        // A header that neither reports clicks nor allows dragging has no use for a press, so it
        // takes no capture and shows no pressed title.
        if (!(style() & HDS_BUTTONS) && !(style() & HDS_DRAGDROP))
            return;
        m_mode = Mode::Pressed;
        m_item = index;
        m_downAt = pt;
        m_dragAt = pt;
        SetCapture(m_hwnd);
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }

    // Reports the double click and leaves the mode alone. The button-up that follows finds Idle
    // and does nothing but repaint.
    void OnDoubleClick(POINT pt)
    {
        UINT flags = 0;
        int index = HitTest(pt, &flags);
        if (index < 0)
            return;
        NotifyItem(
            (flags & HHT_ONDIVIDER) ? HDN_DIVIDERDBLCLICK : HDN_ITEMDBLCLICK, index, nullptr);
    }

    void OnMouseMove(POINT pt)
    {
        switch (m_mode) {
        case Mode::Tracking: {
            HDITEM hd {};
            hd.mask = HDI_WIDTH;
            // The new width is the distance from the item's left edge to the pointer, at least 0.
            // With the edge at 100, x 175 gives 75 and x 90 gives 0.
            hd.cxy = std::max(0, static_cast<int>(pt.x) - m_trackLeft);
            // A non-zero answer keeps the last accepted width; otherwise the width in hd.cxy is
            // used, including a change made by the parent.
            if (NotifyItem(HDN_TRACK, m_item, &hd))
                return;
            m_trackWidth = hd.cxy;
            // With HDS_FULLDRAG the item is resized on each accepted move, through the usual
            // ITEMCHANGING and ITEMCHANGED pair. Without it, just the guide line drawn by OnPaint
            // moves.
            if (style() & HDS_FULLDRAG)
                Set(m_item, &hd);
            else
                InvalidateRect(m_hwnd, nullptr, FALSE);
            return;
        }
        case Mode::Pressed:
            if ((style() & HDS_DRAGDROP) && std::abs(pt.x - m_downAt.x) > kDragSlop) {
                HDITEM hd {};
                hd.mask = HDI_ORDER;
                hd.iOrder = OrderOf(m_item);
                // When the parent refuses, the mode stays Pressed, so a release over the title can
                // still count as a click, and further moves past the slop ask again.
                if (NotifyItem(HDN_BEGINDRAG, m_item, &hd) == 0 && valid(m_item)) {
                    m_mode = Mode::Dragging;
                    m_dragAt = pt;
                    InvalidateRect(m_hwnd, nullptr, FALSE);
                }
            }
            return;
        case Mode::Dragging:
            m_dragAt = pt;
            InvalidateRect(m_hwnd, nullptr, FALSE);
            return;
        case Mode::Idle:
            return;
        }
    }

    // The order position a title dropped at x lands on: before the first title whose
    // middle is right of x.
    int DropOrder(int x) const
    {
        // The walk still counts the dragged title itself. Once it is taken out, positions to its
        // right drop by one, hence the subtraction. With three titles of width 100, dropping the
        // first at x 160 stops at 2 and returns 1: it lands between the other two.
        int from = OrderOf(m_item);
        int left = 0, at = 0;
        for (int i : m_order) {
            int w = m_items[static_cast<size_t>(i)].width;
            if (x < left + w / 2)
                break;
            left += w;
            ++at;
        }
        return at > from ? at - 1 : at;
    }

    void OnButtonUp(POINT pt)
    {
        // The gesture is copied and the mode cleared before ReleaseCapture, because releasing
        // sends WM_CAPTURECHANGED and the parent's handlers may call back into this control.
        Mode mode = m_mode;
        int index = m_item;
        m_mode = Mode::Idle;
        if (mode != Mode::Idle)
            ReleaseCapture();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        switch (mode) {
        case Mode::Tracking: {
            HDITEM hd {};
            hd.mask = HDI_WIDTH;
            hd.cxy = m_trackWidth;
            NotifyItem(HDN_ENDTRACK, index, &hd);
            // After a full drag the item usually has this width already, and the comparison avoids
            // a second pair of change notifications. Otherwise Set applies the width and may still
            // be refused by HDN_ITEMCHANGING.
            if (valid(index) && m_items[static_cast<size_t>(index)].width != hd.cxy)
                Set(index, &hd);
            return;
        }
        case Mode::Pressed: {
            UINT flags = 0;
            // The release must hit the same item as the press; moving off the title before letting
            // go cancels the click.
            if (HitTest(pt, &flags) == index && (style() & HDS_BUTTONS))
                NotifyItem(HDN_ITEMCLICK, index, nullptr);
            return;
        }
        case Mode::Dragging: {
            HDITEM hd {};
            hd.mask = HDI_ORDER;
            hd.iOrder = DropOrder(pt.x);
            // The parent can refuse the drop or edit hd.iOrder. The edited value is compared with
            // the current order and clamped before the insertion, and a drop in the same place
            // sends no HDN_ITEMCHANGED.
            if (NotifyItem(HDN_ENDDRAG, index, &hd) == 0 && valid(index)
                && hd.iOrder != OrderOf(index)) {
                m_order.erase(m_order.begin() + OrderOf(index));
                m_order.insert(m_order.begin() + std::clamp(hd.iOrder, 0, count() - 1), index);
                InvalidateRect(m_hwnd, nullptr, FALSE);
                // The parent repaints what hangs on the order (a list view's columns).
                NotifyItem(HDN_ITEMCHANGED, index, &hd);
            }
            return;
        }
        case Mode::Idle:
            return;
        }
    }

    // --- Painting ----------------------------------------------------------------------------
    void PaintItem(HDC dc, int index, RECT r)
    {
        // Draws background, separator, image, sort arrow and text in that order, narrowing the
        // text rectangle as the image and arrow take their room. A 100-pixel title at x 0 has text
        // from 6 to 94; a 16-pixel image moves the start to 26 and an arrow moves the end to 80.
        const Item& item = m_items[static_cast<size_t>(index)];
        bool pressed = (m_mode == Mode::Pressed || m_mode == Mode::Dragging) && m_item == index;
        FillSys(dc, r, pressed ? COLOR_3DLIGHT : COLOR_WINDOW);
        VLine(dc, r.right - 1, r.top + 3, r.bottom - 3, GetSysColor(COLOR_3DLIGHT));
        RECT text { r.left + kPadding, r.top, r.right - kPadding, r.bottom - 1 };
        if ((item.fmt & HDF_IMAGE) && m_images && item.image >= 0) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(m_images, &cx, &cy);
            // An image that does not fit is left out and the text keeps the space.
            if (text.right - text.left > cx) {
                ImageList_Draw(m_images, item.image, dc, text.left,
                    r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
                text.left += cx + 4;
            }
        }
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            RECT arrow { text.right - 10, r.top, text.right, r.bottom };
            // The arrow is drawn when more than 10 pixels remain to its left, so a narrow column
            // shows its text instead. If both sort flags are set, the up arrow is drawn.
            if (arrow.left > text.left + 10) {
                DrawArrow(dc, arrow, (item.fmt & HDF_SORTUP) ? Arrow::Up : Arrow::Down,
                    GetSysColor(COLOR_BTNSHADOW));
                text.right = arrow.left - 4;
            }
        }
        int just = item.fmt & HDF_JUSTIFYMASK;
        DrawCellText(dc, text, item.text.c_str(),
            just == HDF_RIGHT        ? Align::Right
                : just == HDF_CENTER ? Align::Center
                                     : Align::Left,
            GetSysColor(COLOR_BTNTEXT));
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT c;
        GetClientRect(m_hwnd, &c);
        HGDIOBJ oldFont = SelectObject(dc, font());
        int x = 0;
        for (int i : m_order) {
            RECT r { x, 0, x + m_items[static_cast<size_t>(i)].width, c.bottom };
            // Titles outside the dirty area are not drawn, but x must still advance past them to
            // place the ones that follow.
            if (r.right > ps.rcPaint.left && r.left < ps.rcPaint.right)
                PaintItem(dc, i, r);
            x = r.right;
        }
        FillSys(dc, RECT { x, 0, c.right, c.bottom }, COLOR_WINDOW);
        HLine(dc, 0, c.right, c.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        if (m_mode == Mode::Tracking && !(style() & HDS_FULLDRAG))
            VLine(dc, m_trackLeft + m_trackWidth, 0, c.bottom, GetSysColor(COLOR_BTNTEXT));
        if (m_mode == Mode::Dragging) {
            // Where the title would land: a bar at the gap it would drop into.
            int at = 0;
            // Uses the same midpoint rule as DropOrder but keeps the position uncorrected, as the
            // dragged title is still drawn in its place. With three titles of width 100 and the
            // pointer at 160, the bar is at x 200, the gap after the second title.
            for (int left = 0, o = 0; o < count(); ++o) {
                int w = m_items[static_cast<size_t>(m_order[static_cast<size_t>(o)])].width;
                if (m_dragAt.x < left + w / 2)
                    break;
                left += w;
                at = o + 1;
            }
            int bx = 0;
            for (int o = 0; o < at && o < count(); ++o)
                bx += m_items[static_cast<size_t>(m_order[static_cast<size_t>(o)])].width;
            FillSys(dc, RECT { bx - 1, 0, bx + 1, c.bottom }, COLOR_HIGHLIGHT);
        }
        // The previous font goes back into the device context before EndPaint, so the control's
        // font is not left selected there.
        SelectObject(dc, oldFont);
        EndPaint(m_hwnd, &ps);
    }

    std::vector<Item> m_items; // by index
    std::vector<int> m_order; // indexes, left to right; a permutation of 0 .. count - 1
    HIMAGELIST m_images = nullptr; // not owned
    Mode m_mode = Mode::Idle;
    int m_item = -1; // the item being tracked, pressed or dragged
    int m_trackLeft = 0; // Tracking: the item's left edge
    int m_trackWidth = 0; // Tracking: the width the divider is at
    POINT m_downAt {}; // Pressed: where the button went down
    POINT m_dragAt {}; // Dragging: where the pointer is
};

} // namespace

bool RegisterHeaderClass()
{
    return RegisterControlClass(WC_HEADER, ControlProc<Header>, -1);
}

} // namespace glimmora::comctl
