// platform/win32/user/list_box.cpp
//
// The "ListBox" class (and "ComboLBox", the list a combo box drops down): strings with
// item data, sorted or in the order given, single, multiple and extended selection, owner
// drawing with fixed item heights or (LBS_OWNERDRAWVARIABLE) a height per item asked of the
// owner as the item comes, keyboard and mouse selection, a vertical scroll bar drawn
// inside the client area when WS_VSCROLL is given and the items do not fit, and the LBN_*
// notifications of LBS_NOTIFY (never for changes made by messages). With LBS_MULTICOLUMN the
// items run down columns of LB_SETCOLUMNWIDTH pixels that scroll sideways a column at a time,
// with a horizontal bar drawn along the bottom when WS_HSCROLL is given. The owner hears of
// every item with data that goes away (WM_DELETEITEM).
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/type_ahead.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace glimmora::user {
namespace {

// One row of the list. Which fields count depends on the style: selected is read only when IsMulti
// holds (a single selection lives in ListState::selected), and text stays empty when HasStrings is
// false, where data carries what the caller passed instead.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false; // multiple and extended selection
    // Zero until MeasureItem has asked the owner, which Insert does right after the item is in
    // place; HeightOf reads that zero as one pixel.
    int height = 0; // LBS_OWNERDRAWVARIABLE: the item's own height
};

// The state of one list window, attached at WM_NCCREATE and detached at WM_NCDESTROY. The indices
// selected, caret and anchor are -1 or point into items, so whoever adds or removes an item must
// shift all three, as Insert and LB_DELETESTRING do.
struct ListState {
    std::vector<Item> items;
    int selected = -1; // single selection: the selected item
    int caret = -1; // the item with the focus cue
    int anchor = -1; // where an extended selection started
    // Written through SetTop, which keeps it in range, except when DeleteAll puts it back to 0. In
    // a multicolumn list it is the index of the first item of the leftmost column in sight, not a
    // column number.
    int top = 0; // first visible item
    // The height of every item of a list that is not variable; for a variable one it is the height
    // offered to the owner as a default and the fallback for indices outside the list.
    int itemHeight = 0;
    HFONT font = nullptr;
    bool focused = false;
    TypeAhead typeAhead; // the name typed to go to an item
    // Set on a press over the items and cleared on release. It is kept apart from scrollTracking
    // so that a drag begun on a bar never selects items.
    bool tracking = false; // the mouse button went down on an item
    int scrollTracking = -1; // SB_* held down on the scroll bar, -1 none
    bool scrollHorizontal = false; // the bar held is the horizontal one
    int columnWidth = 0; // LBS_MULTICOLUMN; 0: one column per client width
};

LONG ListBoxStyleOf(HWND hwnd)
{
    return GetWindowLong(hwnd, GWL_STYLE);
}

bool IsMulti(HWND hwnd)
{
    return (ListBoxStyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool IsOwnerDraw(HWND hwnd)
{
    return (ListBoxStyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool HasStrings(HWND hwnd)
{
    // Decides what the lParam of LB_ADDSTRING and LB_GETTEXT means: text when true, the bare item
    // data when false. Only an owner-drawn list without LBS_HASSTRINGS holds no text.
    return !IsOwnerDraw(hwnd) || (ListBoxStyleOf(hwnd) & LBS_HASSTRINGS);
}

int Count(const ListState& s)
{
    return static_cast<int>(s.items.size());
}

bool Valid(const ListState& s, WPARAM index)
{
    // The index arrives as an unsigned WPARAM. Cast to int, a caller's -1 becomes negative and is
    // refused instead of passing as a huge index.
    return static_cast<int>(index) >= 0 && static_cast<int>(index) < Count(s);
}

// The client area without the border. WM_NCCALCSIZE leaves no frame outside the client area, so
// the border pixel on each side is drawn inside it and has to be taken off here. Both bars are
// still included; ItemsRect takes those off.
RECT Inner(HWND hwnd)
{
    RECT r {};
    GetClientRect(hwnd, &r);
    if (ListBoxStyleOf(hwnd) & WS_BORDER)
        InflateRect(&r, -1, -1);
    return r;
}

bool IsVariable(HWND hwnd)
{
    return (ListBoxStyleOf(hwnd) & LBS_OWNERDRAWVARIABLE) != 0;
}

// The index may lie outside the list: it then gets the common height, which ItemAt relies on when
// it walks past the last item and ItemRect when asked for item 0 of an empty list. The result is
// at least 1, so loops that add heights move on.
int HeightOf(HWND hwnd, const ListState& s, int index)
{
    if (IsVariable(hwnd) && index >= 0 && index < Count(s))
        return std::max(1, s.items[static_cast<size_t>(index)].height);
    return std::max(1, s.itemHeight);
}

// The items that show whole from first down (at least one).
int FittingFrom(HWND hwnd, const ListState& s, int first, int space)
{
    int n = 0;
    // n counts the items before the one that overflows, since the break skips the increment.
    // Heights 20, 30 and 40 in a space of 60 add up to 20, 50, 90, which gives 2.
    for (int i = first, used = 0; i < Count(s); ++i, ++n) {
        used += HeightOf(hwnd, s, i);
        if (used > space)
            break;
    }
    // An item taller than the box still counts as one, so that page steps and scroll ranges never
    // work with a page of zero.
    return std::max(1, n);
}

bool IsMultiColumn(HWND hwnd)
{
    return (ListBoxStyleOf(hwnd) & LBS_MULTICOLUMN) != 0;
}

// Where the columns of a multicolumn list stand: rows per column, whole columns in sight,
// columns in all, and whether the horizontal bar takes the bottom of the client area.
struct ColumnLayout {
    int rows = 1;
    int visible = 1;
    int total = 0;
    int width = 1;
    bool bar = false;
};

// Worked out afresh on each call from the client size, the item count and the column width, so
// nothing has to be kept up to date when one of them changes. rows, visible and width are at least
// 1 and may be divided by.
ColumnLayout Columns(HWND hwnd, const ListState& s)
{
    const RECT r = Inner(hwnd);
    const int height = static_cast<int>(r.bottom - r.top);
    const int itemHeight = std::max(1, s.itemHeight);
    ColumnLayout c;
    c.width = s.columnWidth > 0 ? s.columnWidth : std::max(1, static_cast<int>(r.right - r.left));
    c.visible = std::max(1, static_cast<int>(r.right - r.left) / c.width);
    // Rounds up: 20 items in columns of 6 rows need (20 + 5) / 6 = 4 columns.
    auto columnsFor = [&](int rows) { return (Count(s) + rows - 1) / rows; };
    // First laid out as if there were no bar; only if the columns then do not fit is the bar's
    // height taken off and the layout done again.
    c.rows = std::max(1, height / itemHeight);
    c.total = columnsFor(c.rows);
    const LONG style = ListBoxStyleOf(hwnd);
    if ((style & WS_HSCROLL) && ((style & LBS_DISABLENOSCROLL) || c.total > c.visible)) {
        c.bar = true;
        // The bar costs rows, which can only make the number of columns equal or larger, so the
        // bar remains needed and no third round is required. With items 16 high in a height of 100
        // there are 6 rows; a bar of 17 leaves 83 / 16 = 5, and 20 items still take 4 columns.
        c.rows = std::max(1, (height - GetSystemMetrics(SM_CYHSCROLL)) / itemHeight);
        c.total = columnsFor(c.rows);
    }
    return c;
}

// How many items make a page. It measures with Inner and not with ItemsRect, because ItemsRect
// asks HasScrollBar, which asks this method. In a variable list the answer depends on the current
// top, so it changes while scrolling.
int VisibleCount(HWND hwnd, const ListState& s)
{
    if (IsMultiColumn(hwnd)) {
        const ColumnLayout c = Columns(hwnd, s);
        return c.rows * c.visible;
    }
    RECT r = Inner(hwnd);
    if (IsVariable(hwnd))
        return FittingFrom(hwnd, s, s.top, static_cast<int>(r.bottom - r.top));
    return std::max(1, static_cast<int>(r.bottom - r.top) / std::max(1, s.itemHeight));
}

// The highest top that still fills the box: the last items show whole at its bottom.
int LastTop(HWND hwnd, const ListState& s)
{
    if (!IsVariable(hwnd))
        return std::max(0, Count(s) - VisibleCount(hwnd, s));
    RECT r = Inner(hwnd);
    // Walks up from the end, adding heights until the next item would no longer fit. Heights 20,
    // 30 and 40 in a box of 75 give 40, 70, then 90, so it stops with top at 1 and the last two
    // items in sight.
    int top = Count(s);
    for (int used = 0; top > 0; --top) {
        used += HeightOf(hwnd, s, top - 1);
        if (used > r.bottom - r.top)
            break;
    }
    // When even the last item is taller than the box the loop stops at Count, which is no item;
    // the last one becomes the top then. An empty list gives 0.
    return std::min(top, std::max(0, Count(s) - 1));
}

RECT HorizontalBarRect(HWND hwnd)
{
    RECT r = Inner(hwnd);
    r.top = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYHSCROLL));
    return r;
}

// The range, page and position are counted in columns, not items, so a position read back from
// this bar has to be multiplied by the rows, as ScrollColumns does.
SCROLLINFO HorizontalBarInfo(const ColumnLayout& c, const ListState& s)
{
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_ALL, 0, std::max(0, c.total - 1),
        static_cast<UINT>(c.visible), s.top / c.rows, s.top / c.rows };
    ClampScrollInfo(si);
    return si;
}

bool HasScrollBar(HWND hwnd, const ListState& s)
{
    LONG style = ListBoxStyleOf(hwnd);
    // A multicolumn list scrolls sideways only.
    if (!(style & WS_VSCROLL) || (style & LBS_MULTICOLUMN))
        return false;
    // LBS_DISABLENOSCROLL keeps the bar in place even when everything fits. Otherwise it shows as
    // soon as one item does not show whole.
    return (style & LBS_DISABLENOSCROLL) || Count(s) > VisibleCount(hwnd, s);
}

RECT ScrollBarRect(HWND hwnd)
{
    RECT r = Inner(hwnd);
    r.left = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    return r;
}

SCROLLINFO BarInfo(HWND hwnd, const ListState& s)
{
    // Positions are item indices here. The upper end is inclusive, so 10 items with a page of 4
    // run from 0 to 9 and the furthest position that still fills the page is 6, the same as
    // LastTop.
    SCROLLINFO si { sizeof(SCROLLINFO), SIF_ALL, 0, std::max(0, Count(s) - 1),
        static_cast<UINT>(VisibleCount(hwnd, s)), s.top, s.top };
    ClampScrollInfo(si);
    return si;
}

// Where the items are drawn and hit: the inner area less the bars that show now. The painting,
// ItemRect, ItemAt and ShowItem share it, so that a click lands on the item seen there.
RECT ItemsRect(HWND hwnd, const ListState& s)
{
    RECT r = Inner(hwnd);
    if (HasScrollBar(hwnd, s))
        r.right = ScrollBarRect(hwnd).left;
    if (IsMultiColumn(hwnd) && Columns(hwnd, s).bar)
        r.bottom = HorizontalBarRect(hwnd).top;
    return r;
}

// The rectangle may lie outside the items area: one scrolled out of sight gets coordinates above,
// below or beside it. The painting loop uses this to know when to stop.
RECT ItemRect(HWND hwnd, const ListState& s, int index)
{
    RECT r = ItemsRect(hwnd, s);
    if (IsMultiColumn(hwnd)) {
        const ColumnLayout c = Columns(hwnd, s);
        // Floor division: a row before the top lies in a column left of the client area.
        auto column = [&](int i) { return i >= 0 ? i / c.rows : -((-i + c.rows - 1) / c.rows); };
        // With 5 rows and a top of 10, item 13 is in column 2, which is the first in sight (2 - 10
        // / 5 = 0), and in row 13 - 2 * 5 = 3.
        r.left += (column(index) - s.top / c.rows) * c.width;
        r.right = r.left + c.width;
        r.top += (index - column(index) * c.rows) * s.itemHeight;
        r.bottom = r.top + s.itemHeight;
        return r;
    }
    // Heights differ, so the distance from the top item has to be added up item by item, downwards
    // for an index after the top and upwards for one before it. At most one of the two loops runs.
    if (IsVariable(hwnd)) {
        for (int i = s.top; i < index; ++i)
            r.top += HeightOf(hwnd, s, i);
        for (int i = index; i < s.top; ++i)
            r.top -= HeightOf(hwnd, s, i);
    } else {
        r.top += (index - s.top) * s.itemHeight;
    }
    r.bottom = r.top + HeightOf(hwnd, s, index);
    return r;
}

// Changes the first item in sight. Callers may pass values out of range, such as -1 or Count, and
// rely on the limits here. They also pass the current top again after the item count, an item
// height or the box size changed, to pull it back if it is now too far down.
void SetTop(HWND hwnd, ListState& s, int top)
{
    if (IsMultiColumn(hwnd)) {
        // The top row is always the first of a column, and the last column stays at the
        // right edge rather than scrolling off.
        const ColumnLayout c = Columns(hwnd, s);
        // Dividing first rounds down to a column start. With 5 rows, 4 columns and 2 in sight, a
        // top of 13 becomes column 2, so 10; a top of 19 is column 3, is cut to column 2 and also
        // gives 10.
        top = std::clamp(top / c.rows, 0, std::max(0, c.total - c.visible)) * c.rows;
    } else {
        top = std::clamp(top, 0, LastTop(hwnd, s));
    }
    // Nothing is painted again when the top stays. A caller that changed something else in the
    // list has to invalidate by itself.
    if (top != s.top) {
        s.top = top;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// Scrolls as little as needed to bring an item into sight: one above becomes the first, one below
// the last. An item already in sight moves nothing, and a negative index is ignored.
void ShowItem(HWND hwnd, ListState& s, int index)
{
    if (index < 0)
        return;
    if (IsMultiColumn(hwnd)) {
        const ColumnLayout c = Columns(hwnd, s);
        const int column = index / c.rows, first = s.top / c.rows;
        if (column < first)
            SetTop(hwnd, s, column * c.rows);
        else if (column >= first + c.visible)
            SetTop(hwnd, s, (column - c.visible + 1) * c.rows);
        // The plain list arithmetic below counts single items and must not run for columns.
        return;
    }
    if (index < s.top)
        SetTop(hwnd, s, index);
    else if (IsVariable(hwnd)) {
        const RECT items = ItemsRect(hwnd, s);
        int top = s.top;
        // Looks for the lowest top from which everything down to index fits. Heights 20, 30 and 40
        // in a space of 75 need 90 from item 0 and 70 from item 1, so item 1 becomes the top. If
        // index does not fit even alone the loop ends at index itself, which then shows from its
        // upper edge.
        for (int used = 0; top < index; ++top) {
            used = 0;
            for (int i = top; i <= index; ++i)
                used += HeightOf(hwnd, s, i);
            if (used <= items.bottom - items.top)
                break;
        }
        SetTop(hwnd, s, top);
    } else if (index >= s.top + VisibleCount(hwnd, s))
        SetTop(hwnd, s, index - VisibleCount(hwnd, s) + 1);
}

// Called only from the paths a person drives (clicks, keys, typing, focus changes). The LB_*
// messages change the state directly and do not come through here, so an owner that sets the
// selection is not called back for it.
void Notify(HWND hwnd, int code)
{
    if (ListBoxStyleOf(hwnd) & LBS_NOTIFY)
        NotifyParent(hwnd, code);
}

// Case-blind: prefix (or whole, exact) match of text, searching after `after` and wrapping.
int ListBoxFind(const ListState& s, int after, const char* text, bool exact)
{
    if (!text || s.items.empty())
        return LB_ERR;
    const size_t n = std::strlen(text);
    const int count = Count(s);
    // An index out of range starts the search at the first item, just as -1 does.
    int start = (after < -1 || after >= count) ? -1 : after;
    // Tries each item once, with `after` itself last: 5 items and after 3 are tried as 4, 0, 1, 2,
    // 3. So a lone match is found again even when the search starts from it.
    for (int step = 1; step <= count; ++step) {
        const std::string& item = s.items[static_cast<size_t>((start + step) % count)].text;
        // An empty prefix fits whatever item is tried first; an empty exact text fits only an
        // empty item.
        bool match = exact ? strcasecmp(item.c_str(), text) == 0
                           : item.size() >= n && strncasecmp(item.c_str(), text, n) == 0;
        if (match)
            return (start + step) % count;
    }
    return LB_ERR;
}

// The owner gives one item of a variable list its height (1 to 255 pixels).
void MeasureItem(HWND hwnd, ListState& s, int index)
{
    MEASUREITEMSTRUCT mis {};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mis.itemID = static_cast<UINT>(index);
    // Goes out as the suggestion; an owner that does not answer leaves it, and the item gets the
    // common height.
    mis.itemHeight = static_cast<UINT>(s.itemHeight);
    // The item must already be in the list at index, since its data is sent along for the owner to
    // tell the items apart.
    mis.itemData = s.items[static_cast<size_t>(index)].data;
    RECT r {};
    GetClientRect(hwnd, &r);
    mis.itemWidth = static_cast<UINT>(r.right);
    // SendMessage returns only after the owner has handled the message, so its answer can be read
    // from the structure straight away.
    SendMessage(NotifyTarget(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    s.items[static_cast<size_t>(index)].height
        = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
}

// Adds one item and returns its index. A negative index means "where it belongs": the sorted place
// under LBS_SORT, otherwise the end. An index equal to Count appends; a larger one is refused with
// LB_ERR and leaves the list as it was.
int Insert(HWND hwnd, ListState& s, int index, LPARAM lParam)
{
    Item item;
    if (HasStrings(hwnd)) {
        auto* text = reinterpret_cast<const char*>(lParam);
        // A null pointer makes an item with empty text; std::string must not be built from null.
        item.text = text ? text : "";
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    if (index < 0) {
        index = Count(s);
        if ((ListBoxStyleOf(hwnd) & LBS_SORT) && HasStrings(hwnd)) {
            // The upper bound puts a new item after those that compare equal, so equal names keep
            // the order they came in. The comparison ignores case: adding "pear" to "apple",
            // "Pear", "plum" gives index 2. The search expects the list to be in this order
            // already.
            auto at = std::upper_bound(
                s.items.begin(), s.items.end(), item.text, [](const std::string& t, const Item& i) {
                    return strcasecmp(t.c_str(), i.text.c_str()) < 0;
                });
            index = static_cast<int>(at - s.items.begin());
        }
    }
    if (index > Count(s))
        return LB_ERR;
    s.items.insert(s.items.begin() + index, std::move(item));
    // Keeps the three indices on the items they meant. With item 2 selected, an insert at 2 moves
    // the selection to 3, while one at 3 leaves it. An index of -1 stays unset, as index is at
    // least 0 here.
    for (int* i : { &s.selected, &s.caret, &s.anchor })
        if (*i >= index)
            ++*i;
    // Must come after the insertion: the owner is asked about an item that is already in its
    // place.
    if (IsVariable(hwnd))
        MeasureItem(hwnd, s, index);
    InvalidateRect(hwnd, nullptr, FALSE);
    return index;
}

// Selection changes made by a person (mouse, keys): they notify.
bool SelectSingle(HWND hwnd, ListState& s, int index)
{
    s.caret = index;
    ShowItem(hwnd, s, index);
    if (s.selected == index)
        return false;
    s.selected = index;
    InvalidateRect(hwnd, nullptr, FALSE);
    return true;
}

// Selects from..to in either order, so an anchor of 5 and a click on 2 take 2 to 5. Items outside
// the range are cleared or left alone by clearOthers. Returns true only if some item really
// changed, which decides whether the owner hears of it.
bool SelectRange(HWND hwnd, ListState& s, int from, int to, bool clearOthers)
{
    if (from > to)
        std::swap(from, to);
    bool changed = false;
    for (int i = 0; i < Count(s); ++i) {
        bool want = i >= from && i <= to
            ? true
            : (clearOthers ? false : s.items[static_cast<size_t>(i)].selected);
        if (s.items[static_cast<size_t>(i)].selected != want) {
            s.items[static_cast<size_t>(i)].selected = want;
            changed = true;
        }
    }
    if (changed)
        InvalidateRect(hwnd, nullptr, FALSE);
    return changed;
}

// The modifier keys held for a selection: a click carries them in its key flags, a key
// press reads the keyboard state.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
};

Modifiers KeyboardModifiers()
{
    // GetKeyState sets the top bit of its SHORT while the key is down, so a pressed key reads as
    // negative.
    return Modifiers { GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0 };
}

// A click or key landing on index, with the modifier keys held.
void PersonSelects(HWND hwnd, ListState& s, int index, bool toggle, Modifiers keys)
{
    if (index < 0 || index >= Count(s) || (ListBoxStyleOf(hwnd) & LBS_NOSEL))
        return;
    bool changed = false;
    const LONG style = ListBoxStyleOf(hwnd);
    const bool shift = keys.shift;
    const bool ctrl = keys.ctrl;
    // Tested before LBS_EXTENDEDSEL, so a list with both styles acts as a multiple one. Without
    // toggle only the caret moves here.
    if (style & LBS_MULTIPLESEL) {
        s.caret = index;
        if (toggle) {
            auto& item = s.items[static_cast<size_t>(index)];
            item.selected = !item.selected;
            changed = true;
        }
        ShowItem(hwnd, s, index);
        InvalidateRect(hwnd, nullptr, FALSE);
    } else if (style & LBS_EXTENDEDSEL) {
        // The anchor is left where it is, so further shift clicks stretch or shrink the same
        // range: anchor 3, then 7, then 5 ends with 3 to 5. With ctrl held as well, items outside
        // the range keep their state.
        if (shift && s.anchor >= 0) {
            changed = SelectRange(hwnd, s, s.anchor, index, !ctrl);
        } else if (ctrl) {
            if (toggle) {
                auto& item = s.items[static_cast<size_t>(index)];
                item.selected = !item.selected;
                changed = true;
            }
            s.anchor = index;
        } else {
            // A plain click leaves just this item selected and makes it the anchor of the next
            // range. A shift click with no anchor yet, and without ctrl, comes here too.
            changed = SelectRange(hwnd, s, index, index, true);
            s.anchor = index;
        }
        s.caret = index;
        ShowItem(hwnd, s, index);
        InvalidateRect(hwnd, nullptr, FALSE);
    } else {
        changed = SelectSingle(hwnd, s, index);
    }
    if (changed)
        Notify(hwnd, LBN_SELCHANGE);
}

void DrawItem(HWND hwnd, HDC hdc, const ListState& s, int index, const RECT& r)
{
    const Item& item = s.items[static_cast<size_t>(index)];
    // Single and multiple lists keep their selection in different places; see Item and ListState.
    const bool selected = IsMulti(hwnd) ? item.selected : index == s.selected;
    const bool focus = s.focused && index == s.caret;
    // The owner draws all of it, including selection and focus, which it learns from itemState.
    // The highlight, text and frame below must not be added on top.
    if (IsOwnerDraw(hwnd)) {
        DRAWITEMSTRUCT dis {};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0)
            | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        dis.itemData = item.data;
        SendMessage(NotifyTarget(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // The text colour belongs to the DC and is shared by all items of one paint. It is put back
    // after the text; otherwise the items after a selected one would come out in the highlight
    // colour.
    COLORREF text = GetTextColor(hdc);
    if (selected) {
        FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    RECT t = r;
    t.left += 2;
    DrawText(hdc, item.text.c_str(), -1, &t,
        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS
            | ((ListBoxStyleOf(hwnd) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    SetTextColor(hdc, text);
    if (focus)
        FocusFrame(hdc, r);
}

// Draws the whole client area in one go: background, border, the items in sight clipped to their
// area, then the bars. WM_ERASEBKGND erases nothing, so the background has to be filled here.
void ListBoxPaint(HWND hwnd, ListState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT client {};
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(s.font));
    HBRUSH background = ControlColour(hwnd, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &client, background);
    if (ListBoxStyleOf(hwnd) & WS_BORDER) {
        RECT frame = client;
        FieldFrame(hdc, frame);
    }
    // Set after ControlColour, so the grey of a disabled list wins over a text colour chosen
    // there. DrawItem picks it up from the DC.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    RECT items = ItemsRect(hwnd, s);
    // The clip keeps a last item that shows only in part from running into the border or a bar.
    // RestoreDC takes it off again before the bars are drawn, since they lie outside it.
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, items.left, items.top, items.right, items.bottom);
    for (int i = s.top; i < Count(s); ++i) {
        RECT r = ItemRect(hwnd, s, i);
        // Items are placed downwards, or column by column to the right, so the first one past the
        // edge ends the loop and a long list costs only what shows.
        if (r.top >= items.bottom || r.left >= items.right)
            break;
        DrawItem(hwnd, hdc, s, i, r);
    }
    // With no item to carry the focus cue, the place of the first row shows it, so the focus can
    // still be seen in an empty list.
    if (s.focused && Count(s) == 0) {
        RECT r { items.left, items.top, items.right, items.top + s.itemHeight };
        FocusFrame(hdc, r);
    }
    RestoreDC(hdc, saved);
    if (HasScrollBar(hwnd, s))
        DrawScrollBar(
            hdc, ScrollBarRect(hwnd), true, BarInfo(hwnd, s), IsWindowEnabled(hwnd) != FALSE);
    if (IsMultiColumn(hwnd)) {
        const ColumnLayout c = Columns(hwnd, s);
        if (c.bar)
            DrawScrollBar(hdc, HorizontalBarRect(hwnd), false, HorizontalBarInfo(c, s),
                IsWindowEnabled(hwnd) != FALSE);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Turns a scroll code into a new top for an up and down list. pos matters only for the two thumb
// codes, and is an item index as in BarInfo. The sums may run past either end; SetTop cuts them.
void Scroll(HWND hwnd, ListState& s, int code, int pos)
{
    const int page = VisibleCount(hwnd, s);
    switch (code) {
    case SB_LINEUP:
        SetTop(hwnd, s, s.top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(hwnd, s, s.top + 1);
        break;
    case SB_PAGEUP:
        SetTop(hwnd, s, s.top - page);
        break;
    case SB_PAGEDOWN:
        SetTop(hwnd, s, s.top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        SetTop(hwnd, s, pos);
        break;
    case SB_TOP:
        SetTop(hwnd, s, 0);
        break;
    case SB_BOTTOM:
        // Count is one past the last item; SetTop turns it into the highest top that still fills
        // the box.
        SetTop(hwnd, s, Count(s));
        break;
    default:
        break;
    }
}

// Sideways by columns (WM_HSCROLL of a multicolumn list).
void ScrollColumns(HWND hwnd, ListState& s, int code, int pos)
{
    const ColumnLayout c = Columns(hwnd, s);
    // Everything here is reckoned in columns and multiplied back to items for SetTop. With 5 rows,
    // top 10 and 2 columns in sight, a page right goes from column 2 to 4, so to item 20, before
    // the limits are applied.
    const int first = s.top / c.rows;
    switch (code) {
    case SB_LINELEFT:
        SetTop(hwnd, s, (first - 1) * c.rows);
        break;
    case SB_LINERIGHT:
        SetTop(hwnd, s, (first + 1) * c.rows);
        break;
    case SB_PAGELEFT:
        SetTop(hwnd, s, (first - c.visible) * c.rows);
        break;
    case SB_PAGERIGHT:
        SetTop(hwnd, s, (first + c.visible) * c.rows);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position counts columns, as set up in HorizontalBarInfo.
        SetTop(hwnd, s, pos * c.rows);
        break;
    case SB_LEFT:
        SetTop(hwnd, s, 0);
        break;
    case SB_RIGHT:
        SetTop(hwnd, s, Count(s));
        break;
    default:
        break;
    }
}

// The row under a point (rows past the end: the last one), and whether the point misses
// every row.
int ItemAt(HWND hwnd, const ListState& s, POINT p, bool* outside = nullptr)
{
    RECT r = ItemsRect(hwnd, s);
    const int itemHeight = std::max(1, s.itemHeight);
    int index = 0;
    bool missed = !PtInRect(&r, p) || Count(s) == 0;
    if (IsMultiColumn(hwnd)) {
        const ColumnLayout c = Columns(hwnd, s);
        const int column = std::max(0, static_cast<int>(p.x - r.left)) / c.width;
        const int row = std::max(0, static_cast<int>(p.y - r.top)) / itemHeight;
        // A point below the last row counts as the last row of its column, not as the first of the
        // next. With 5 rows, top 10 and columns 50 wide, a point 70 to the right in row 2 is 10 +
        // 5 + 2 = 17.
        index = s.top + column * c.rows + std::min(row, c.rows - 1);
        missed = missed || row >= c.rows;
    } else if (IsVariable(hwnd)) {
        index = s.top;
        // bottom is the lower edge of the item at index. The step adds the height of the item just
        // reached, which for index equal to Count is the common height.
        for (LONG bottom = r.top + HeightOf(hwnd, s, index); p.y >= bottom && index < Count(s);
             bottom += HeightOf(hwnd, s, index))
            ++index;
    } else {
        // Points above or below the box give items out of sight: with items 16 high and top 10, a
        // point 20 above the first row gives 10 - 1 = 9. A drag past the edge so selects the next
        // item, and ShowItem scrolls it in.
        index = s.top + static_cast<int>(p.y - r.top) / itemHeight;
    }
    missed = missed || index >= Count(s);
    if (outside)
        *outside = missed;
    return std::clamp(index, 0, std::max(0, Count(s) - 1));
}

// Tells the owner that the item at index goes, when it holds data (before it goes).
void NotifyDeleted(HWND hwnd, const ListState& s, int index)
{
    const Item& item = s.items[static_cast<size_t>(index)];
    // Items with zero data are dropped without a message: there is nothing the owner could have to
    // free.
    if (!item.data)
        return;
    HWND owner = NotifyTarget(hwnd);
    if (!owner)
        return;
    DELETEITEMSTRUCT dis {};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = hwnd;
    dis.itemData = item.data;
    SendMessage(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void DeleteAll(HWND hwnd, ListState& s)
{
    // The owner hears of the items first to last while all are still in the list, so each itemID
    // matches the index the item had.
    for (int i = 0; i < Count(s); ++i)
        NotifyDeleted(hwnd, s, i);
    s.items.clear();
    s.selected = s.caret = s.anchor = -1;
    s.top = 0;
}

// Moves the caret by key and selects what it lands on, except where the style lets the caret move
// alone. Targets are worked out without limits and cut to the list afterwards.
void ListBoxOnKey(HWND hwnd, ListState& s, UINT vk)
{
    if (Count(s) == 0)
        return;
    const int page = VisibleCount(hwnd, s);
    // Across the columns of a multicolumn list, left and right move by a column's rows and
    // a page is the columns in sight.
    const bool columns = IsMultiColumn(hwnd);
    const int across = columns ? Columns(hwnd, s).rows : 1;
    // In a plain list a page step keeps one item of the old page in sight: with 8 in sight, page
    // down goes from 3 to 10. With columns the step is the full page, so the caret stays in its
    // row.
    const int pageStep = columns ? page : page - 1;
    int from = s.caret >= 0 ? s.caret : 0;
    int to = from;
    switch (vk) {
    case VK_UP:
        to = from - 1;
        break;
    case VK_LEFT:
        to = from - across;
        break;
    case VK_DOWN:
        // Without a caret the first press lands on item 0 instead of skipping it.
        to = s.caret < 0 ? 0 : from + 1;
        break;
    case VK_RIGHT:
        to = s.caret < 0 ? 0 : from + across;
        break;
    case VK_PRIOR:
        to = from - pageStep;
        break;
    case VK_NEXT:
        to = from + pageStep;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count(s) - 1;
        break;
    case VK_SPACE:
        // Space flips the item at the caret of a multiple or extended list; together with the
        // moves below that only shift the caret, this is how separate items are chosen by
        // keyboard. A single list ignores it.
        if (IsMulti(hwnd))
            PersonSelects(hwnd, s, from, true, KeyboardModifiers());
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, Count(s) - 1);
    const LONG style = ListBoxStyleOf(hwnd);
    // In a multiple list, and in an extended one with ctrl but not shift held, arrows carry only
    // the focus, so the selection built so far survives.
    if ((style & LBS_MULTIPLESEL)
        || ((style & LBS_EXTENDEDSEL) && GetKeyState(VK_CONTROL) < 0
            && GetKeyState(VK_SHIFT) >= 0)) {
        s.caret = to; // moves the focus only
        ShowItem(hwnd, s, to);
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    PersonSelects(hwnd, s, to, false, KeyboardModifiers());
}

// Without LBS_NOINTEGRALHEIGHT the box is as high as a whole number of items, as on the
// platform, so no item shows cut in half at the bottom.
void FitWholeItems(HWND hwnd, const ListState& s)
{
    const LONG style = ListBoxStyleOf(hwnd);
    if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || s.itemHeight <= 0)
        return;
    RECT r {};
    GetClientRect(hwnd, &r);
    // One border pixel at the top and one at the bottom, matching Inner.
    const int frame = (style & WS_BORDER) ? 2 : 0;
    // A bordered box 100 high with items of 16 holds (100 - 2) / 16 = 6 rows and becomes 6 * 16 +
    // 2 = 98. Doing it again gives 98 once more, so it settles. A box too low for one item grows
    // to hold one.
    const int rows = std::max(1, static_cast<int>(r.bottom - frame) / s.itemHeight);
    const int want = rows * s.itemHeight + frame;
    // The client height can be passed as the window height because WM_NCCALCSIZE makes the two
    // equal. A box with no height yet is left alone.
    if (want != r.bottom && r.bottom > 0)
        SetWindowPos(
            hwnd, nullptr, 0, 0, r.right, want, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sets the common item height when the list is created: the font's height, which an owner-drawn
// list offers to its owner to change. A variable list asks here once and then again for each item
// in MeasureItem.
void MeasureItems(HWND hwnd, ListState& s)
{
    s.itemHeight = FontHeight(s.font);
    if (!IsOwnerDraw(hwnd))
        return;
    MEASUREITEMSTRUCT mis {};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    mis.itemHeight = static_cast<UINT>(s.itemHeight);
    RECT r {};
    GetClientRect(hwnd, &r);
    mis.itemWidth = static_cast<UINT>(r.right);
    SendMessage(NotifyTarget(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    s.itemHeight = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
}

// Answers LB_GETTEXT. The message carries no buffer size, so the caller must have made room for
// LB_GETTEXTLEN characters and the closing zero, which is copied but not counted in the result. A
// list without strings hands out the item data as raw bytes.
LRESULT CopyText(HWND hwnd, const ListState& s, WPARAM index, LPARAM buffer)
{
    if (!Valid(s, index) || !buffer)
        return LB_ERR;
    const Item& item = s.items[index];
    if (!HasStrings(hwnd)) {
        std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
        return sizeof item.data;
    }
    std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
    return static_cast<LRESULT>(item.text.size());
}

} // namespace

// The window procedure of the list. Messages from programs (LB_*) change the state without
// notifying, while mouse and keyboard messages go through PersonSelects or Scroll. Whatever
// changes the items or their sizes has to see to the top, with SetTop, and to the repaint.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<ListState>(hwnd);
    // Until WM_NCCREATE has attached the state there is nothing to work on, so such messages get
    // the default treatment.
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachControlState<ListState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCCALCSIZE:
        return 0; // its border and bar are drawn inside, also as a combo box's popup list
    case WM_MOUSEACTIVATE:
        // A combo box's dropped list is a window of its own: a press on it leaves the
        // dialog active, with the focus in the combo box, which closes the list on losing it.
        if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
            return MA_NOACTIVATE;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        MeasureItems(hwnd, *s);
        FitWholeItems(hwnd, *s);
        return 0;
    case WM_DESTROY:
        // Done here and not at WM_NCDESTROY, so the owner receives its WM_DELETEITEM messages
        // while the list is still a window and its state is attached.
        DeleteAll(hwnd, *s);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        // s must not be used after this.
        DetachControlState<ListState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        // Keeps a dialog from taking the arrow keys and letters for moving between its controls;
        // Tab is not asked for and still leaves the list.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        // Claims the background as erased: ListBoxPaint fills it, and erasing first would only
        // make it flicker.
        return 1;
    case WM_PAINT:
        ListBoxPaint(hwnd, *s);
        return 0;
    case WM_SIZE:
    case WM_ENABLE:
        // A box that grew may now be scrolled too far: with 10 items, 4 in sight and top 6,
        // growing to 8 in sight brings the top back to 2.
        SetTop(hwnd, *s, s->top);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // An owner-drawn list keeps the height its owner gave, whatever the font.
        if (!IsOwnerDraw(hwnd))
            s->itemHeight = FontHeight(s->font);
        FitWholeItems(hwnd, *s);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = msg == WM_SETFOCUS;
        // The focus cue needs an item to stand on, so the caret goes to the selected item, or to
        // the first when none is selected. The selection itself is not changed.
        if (s->focused && s->caret < 0 && Count(*s) > 0)
            s->caret = std::max(0, s->selected);
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, s->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        ListBoxOnKey(hwnd, *s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        // Letters typed in quick succession make one name ("pi" goes to "Pictures", not to
        // the next name starting with "i"); the item chosen may still fit a longer name.
        if (!HasStrings(hwnd) || !s->typeAhead.Add(static_cast<UINT>(wParam)))
            return 0;
        const std::string& name = s->typeAhead.Name();
        // A name being continued may still fit the current item, so the search starts one before
        // the caret and tries that item first: with "p" at item 4, "pi" starts after 3 and can
        // stay on 4. A new name starts after the caret and moves on.
        const int after = s->typeAhead.Continued() ? s->caret - 1 : s->caret;
        int found = ListBoxFind(*s, after, name.c_str(), false);
        // One letter typed again and again steps through the items that start with it.
        if (found < 0 && name.size() > 1
            && name.find_first_not_of(name[0]) == std::string::npos)
            found = ListBoxFind(*s, s->caret, name.substr(0, 1).c_str(), false);
        if (found >= 0)
            PersonSelects(hwnd, *s, found, false, KeyboardModifiers());
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (IsMultiColumn(hwnd)) {
            const int rows = Columns(hwnd, *s).rows;
            // A notch of the wheel moves a whole column here; turning it away from the user lowers
            // the top.
            SetTop(hwnd, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * rows);
            return 0;
        }
        SetTop(hwnd, *s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        // The bars are tried before the items, so a press on one changes neither the focus nor the
        // selection.
        if (HasScrollBar(hwnd, *s)) {
            RECT bar = ScrollBarRect(hwnd);
            SCROLLINFO si = BarInfo(hwnd, *s);
            int code = ScrollBarHit(bar, true, si, p);
            if (code >= 0) {
                // Remembered until the button is released. The thumb only starts a drag that
                // WM_MOUSEMOVE follows; an arrow or the shaft scrolls once, right away.
                s->scrollTracking = code;
                s->scrollHorizontal = false;
                if (code != SB_THUMBTRACK)
                    Scroll(hwnd, *s, code, 0);
                // With the capture the moves and the release arrive here even when the pointer has
                // left the window, so the tracking state gets cleared.
                SetCapture(hwnd);
                return 0;
            }
        }
        if (IsMultiColumn(hwnd)) {
            const ColumnLayout c = Columns(hwnd, *s);
            if (c.bar) {
                // The window hears its own scrolling, as from a bar of its frame.
                int code
                    = ScrollBarHit(HorizontalBarRect(hwnd), false, HorizontalBarInfo(c, *s), p);
                if (code >= 0) {
                    s->scrollTracking = code;
                    s->scrollHorizontal = true;
                    if (code != SB_THUMBTRACK)
                        SendMessage(hwnd, WM_HSCROLL, static_cast<WPARAM>(code), 0);
                    SetCapture(hwnd);
                    return 0;
                }
            }
        }
        // Only a list that is a child takes the focus. The dropped list of a combo box must leave
        // it there, as the combo box closes the list when it loses it.
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
            SetFocus(hwnd);
        // An empty list has taken the focus by now but has nothing to select or drag over.
        if (Count(*s) == 0)
            return 0;
        s->tracking = true;
        SetCapture(hwnd);
        PersonSelects(hwnd, *s, ItemAt(hwnd, *s, p), true,
            Modifiers { (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0 });
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->scrollTracking == SB_THUMBTRACK && s->scrollHorizontal) {
            const ColumnLayout c = Columns(hwnd, *s);
            RECT bar = HorizontalBarRect(hwnd);
            const int pos = ScrollBarPosAt(
                bar, false, HorizontalBarInfo(c, *s), GET_X_LPARAM(lParam) - bar.left);
            SendMessage(hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        } else if (s->scrollTracking == SB_THUMBTRACK) {
            RECT bar = ScrollBarRect(hwnd);
            Scroll(hwnd, *s, SB_THUMBTRACK,
                ScrollBarPosAt(bar, true, BarInfo(hwnd, *s), GET_Y_LPARAM(lParam) - bar.top));
        } else if (s->tracking && Count(*s) > 0 && !(ListBoxStyleOf(hwnd) & LBS_MULTIPLESEL)) {
            int index = ItemAt(hwnd, *s, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            // Acts only when the pointer has come to another item, so small moves do not select
            // and notify again. In an extended list dragging selects nothing.
            if (index != s->caret && !(ListBoxStyleOf(hwnd) & LBS_EXTENDEDSEL))
                PersonSelects(hwnd, *s, index, false,
                    Modifiers { (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0 });
        }
        return 0;
    case WM_LBUTTONUP:
        // A press tracks either a bar or the items. The end of a bar drag returns here and does
        // not count as picking an item.
        if (s->scrollTracking >= 0) {
            s->scrollTracking = -1;
            ReleaseCapture();
            // Tells of the end of the scrolling as a real bar would; ScrollColumns itself has
            // nothing to do for this code.
            if (s->scrollHorizontal)
                SendMessage(hwnd, WM_HSCROLL, SB_ENDSCROLL, 0);
            return 0;
        }
        if (!s->tracking)
            return 0;
        s->tracking = false;
        ReleaseCapture();
        // A list dropped by a combo box carries the combo's window in this property. The choice is
        // reported on release, so a person can press, drag to another item and let go there.
        if (HANDLE combo = GetProp(hwnd, "glimmora.notify"))
            SendMessage(reinterpret_cast<HWND>(combo), kComboListPicked,
                static_cast<WPARAM>(s->selected), TRUE);
        return 0;
    case WM_LBUTTONDBLCLK:
        Notify(hwnd, LBN_DBLCLK);
        return 0;
    case WM_VSCROLL:
        Scroll(hwnd, *s, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        if (IsMultiColumn(hwnd))
            ScrollColumns(hwnd, *s, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;

    case LB_ADDSTRING:
        return Insert(hwnd, *s, -1, lParam);
    case LB_INSERTSTRING:
        // The -1 becomes Count before the call, because Insert would take a negative index as a
        // wish for the sorted place. An explicit position is used even in a sorted list.
        return Insert(hwnd, *s,
            static_cast<int>(wParam) == -1 ? Count(*s) : static_cast<int>(wParam), lParam);
    case LB_DELETESTRING: {
        if (!Valid(*s, wParam))
            return LB_ERR;
        int index = static_cast<int>(wParam);
        // Sent before the erase, while the index and the data still belong to the item.
        NotifyDeleted(hwnd, *s, index);
        s->items.erase(s->items.begin() + index);
        // An index on the deleted item becomes unset and later ones move up: after deleting 3, a
        // selection of 3 becomes -1 and a caret of 5 becomes 4.
        for (int* i : { &s->selected, &s->caret, &s->anchor }) {
            if (*i == index)
                *i = -1;
            else if (*i > index)
                --*i;
        }
        // The shorter list may no longer fill the box from the old top.
        SetTop(hwnd, *s, s->top);
        InvalidateRect(hwnd, nullptr, FALSE);
        return Count(*s);
    }
    case LB_RESETCONTENT:
        DeleteAll(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return LB_OKAY;
    case LB_GETCOUNT:
        return Count(*s);
    case LB_GETTEXT:
        return CopyText(hwnd, *s, wParam, lParam);
    case LB_GETTEXTLEN:
        if (!Valid(*s, wParam))
            return LB_ERR;
        return HasStrings(hwnd) ? static_cast<LRESULT>(s->items[wParam].text.size())
                                : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        if (!Valid(*s, wParam))
            return LB_ERR;
        return static_cast<LRESULT>(s->items[wParam].data);
    case LB_SETITEMDATA:
        if (!Valid(*s, wParam))
            return LB_ERR;
        s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_SETCURSEL: {
        if (IsMulti(hwnd))
            return LB_ERR;
        int index = static_cast<int>(wParam);
        // -1 is allowed and clears the selection, while the caret stays where it was.
        if (index != -1 && !Valid(*s, wParam))
            return LB_ERR;
        if (s->selected != index)
            InvalidateRect(hwnd, nullptr, FALSE);
        s->selected = index;
        if (index >= 0) {
            s->caret = index;
            ShowItem(hwnd, *s, index);
        }
        // Clearing also answers LB_ERR, although it succeeded, as the platform does.
        return index == -1 ? LB_ERR : index;
    }
    case LB_GETCURSEL:
        if (IsMulti(hwnd))
            return s->caret;
        return s->selected >= 0 ? s->selected : LB_ERR;
    case LB_SETSEL: {
        if (!IsMulti(hwnd))
            return LB_ERR;
        // Here the index comes in lParam and the state in wParam, the other way round from most
        // list messages. An index of -1 means all items, and then the caret does not move.
        int index = static_cast<int>(lParam);
        if (index == -1) {
            for (Item& item : s->items)
                item.selected = wParam != 0;
        } else if (Valid(*s, static_cast<WPARAM>(lParam))) {
            s->items[static_cast<size_t>(index)].selected = wParam != 0;
            s->caret = index;
        } else {
            return LB_ERR;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return LB_OKAY;
    }
    case LB_GETSEL:
        if (!Valid(*s, wParam))
            return LB_ERR;
        return IsMulti(hwnd) ? (s->items[wParam].selected ? 1 : 0)
                             : (static_cast<int>(wParam) == s->selected ? 1 : 0);
    case LB_GETSELCOUNT:
        if (!IsMulti(hwnd))
            return LB_ERR;
        // Counted on each request from the flags in the items, so no separate count has to be kept
        // in step.
        return std::count_if(
            s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
        if (!IsMulti(hwnd))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // wParam is the room in the caller's array, and the copy stops when it is full. A null
        // array ends the loop at once and gives 0. The indices come out in rising order.
        for (int i = 0; i < Count(*s) && n < static_cast<int>(wParam) && out; ++i)
            if (s->items[static_cast<size_t>(i)].selected)
                out[n++] = i;
        return n;
    }
    case LB_SELITEMRANGE:
        if (!IsMulti(hwnd))
            return LB_ERR;
        // The first and last index are packed in lParam and are cut to the list, so a last index
        // of 65535 simply means up to the end. A first index greater than the last changes
        // nothing.
        for (int i = std::max(0, static_cast<int>(LOWORD(lParam)));
             i <= std::min(Count(*s) - 1, static_cast<int>(HIWORD(lParam))); ++i)
            s->items[static_cast<size_t>(i)].selected = wParam != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        if (!HasStrings(hwnd))
            return LB_ERR;
        // The search begins after wParam, and -1 makes it begin at the first item.
        return ListBoxFind(*s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
            msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int found = HasStrings(hwnd) ? ListBoxFind(
                        *s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false)
                                     : LB_ERR;
        // Sets selection and caret directly and not through PersonSelects, so no notification goes
        // out. A multiple or extended list only gets the index found.
        if (found >= 0 && !IsMulti(hwnd)) {
            s->selected = s->caret = found;
            ShowItem(hwnd, *s, found);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return found;
    }
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list, where it is the top already.
        if (!Valid(*s, wParam) && !(wParam == 0 && Count(*s) == 0))
            return LB_ERR;
        // The item asked for need not end up first: near the end SetTop stops where the last items
        // fill the box.
        SetTop(hwnd, *s, static_cast<int>(wParam));
        return LB_OKAY;
    case LB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || (!Valid(*s, wParam) && !(wParam == 0 && Count(*s) == 0)))
            return LB_ERR;
        *out = ItemRect(hwnd, *s, static_cast<int>(wParam));
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        if (IsVariable(hwnd) && Valid(*s, wParam))
            return HeightOf(hwnd, *s, static_cast<int>(wParam));
        return s->itemHeight;
    case LB_SETITEMHEIGHT:
        // The same limits of 1 to 255 that MeasureItem and MeasureItems put on the owner's
        // answers.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        // A variable list sets the height of one item, the others that of all.
        if (IsVariable(hwnd)) {
            if (!Valid(*s, wParam))
                return LB_ERR;
            s->items[wParam].height = LOWORD(lParam);
            // Lower items let more of them fit, so the old top may be past the highest one allowed
            // now.
            SetTop(hwnd, *s, s->top);
        } else {
            s->itemHeight = LOWORD(lParam);
            SetTop(hwnd, *s, s->top);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return LB_OKAY;
    case LB_SETCOLUMNWIDTH:
        // Zero goes back to one column as wide as the client area; see Columns.
        s->columnWidth = static_cast<int>(wParam);
        // Wider or narrower columns change how many are in sight, and with that the furthest
        // column that may come first.
        SetTop(hwnd, *s, s->top);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case LB_GETCARETINDEX:
        return s->caret;
    case LB_SETCARETINDEX:
        if (!Valid(*s, wParam))
            return LB_ERR;
        // Moves the focus cue and scrolls to it; the selection and the anchor stay.
        s->caret = static_cast<int>(wParam);
        ShowItem(hwnd, *s, s->caret);
        InvalidateRect(hwnd, nullptr, FALSE);
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return s->anchor;
    case LB_SETANCHORINDEX:
        if (!Valid(*s, wParam))
            return LB_ERR;
        s->anchor = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_ITEMFROMPOINT: {
        POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        bool outside = false;
        int index = ItemAt(hwnd, *s, p, &outside);
        // The low word is the nearest item, the high word 1 when the point lies on none, so a
        // caller has to look at the high word before trusting the index.
        return MAKELRESULT(index, outside ? 1 : 0);
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user
