// core/dialogs/check_tree.cpp
//
// The check marks of the setup pages' trees (check_tree.h) and their state images.
#include "core/dialogs/check_tree.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

namespace {

// A tree item keeps the number of its state image in bits 12 to 15 of its state. Number 0 means no
// image, hence the marks are stored one higher: kTreePartly (2) becomes image 3, state 0x3000.
constexpr UINT kStateShift = 12;

HTREEITEM Parent(HWND tree, HTREEITEM item)
{
    return TreeNext(tree, item, TVGN_PARENT);
}

HTREEITEM FirstChild(HWND tree, HTREEITEM item)
{
    return TreeNext(tree, item, TVGN_CHILD);
}

} // namespace

// Gives 0 for a null item and when the tree does not answer, so a caller that stores 0 as data
// cannot tell these cases apart.
LPARAM GetTreeItemData(HWND tree, HTREEITEM item)
{
    TVITEM data {};
    data.mask = TVIF_HANDLE | TVIF_PARAM;
    data.hItem = item;
    if (!item || !::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data)))
        return 0;
    return data.lParam;
}

// Sets text and data but no mark. Until SetTreeCheck gives the item a state image, GetTreeCheck
// reads it as unchecked if the tree itself assigned none. The cast is harmless because the tree
// only reads the text on insertion.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, LPCTSTR text, LPARAM data, HTREEITEM after)
{
    TVINSERTSTRUCT insert {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

void SetTreeCheck(HWND tree, HTREEITEM item, int state)
{
    if (!item)
        return;
    TVITEM data {};
    data.mask = TVIF_HANDLE | TVIF_STATE;
    data.hItem = item;
    // The mask limits the change to the state image bits, so selection, expansion and the other
    // state bits of the item survive.
    data.stateMask = TVIS_STATEIMAGEMASK;
    data.state = static_cast<UINT>(state + 1) << kStateShift;
    ::SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&data));
}

int GetTreeCheck(HWND tree, HTREEITEM item)
{
    if (!item)
        return kTreeUnchecked;
    const UINT state = static_cast<UINT>(
        ::SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
    const int image = static_cast<int>((state & TVIS_STATEIMAGEMASK) >> kStateShift);
    // Undoes the shift by one: image 3 gives 2, kTreePartly. An item without a state image gives 0
    // and counts as unchecked instead of becoming -1.
    return image > 0 ? image - 1 : kTreeUnchecked;
}

// Leaves item itself alone; callers mark it separately. Each child is marked before its own
// children, and the recursion goes as deep as the tree.
void SetSubtreeCheck(HWND tree, HTREEITEM item, BOOL checked)
{
    for (HTREEITEM child = FirstChild(tree, item); child;
         child = TreeNext(tree, child, TVGN_NEXT)) {
        SetTreeCheck(tree, child, checked ? kTreeChecked : kTreeUnchecked);
        SetSubtreeCheck(tree, child, checked);
    }
}

// Looks at the direct children only and relies on their marks being up to date, which is why
// UpdateTreeChecks works from the bottom up.
int GetChildrenCheck(HWND tree, HTREEITEM item)
{
    HTREEITEM child = FirstChild(tree, item);
    if (!child)
        return kTreeUnchecked;
    bool any = false, all = true;
    for (; child; child = TreeNext(tree, child, TVGN_NEXT)) {
        const int state = GetTreeCheck(tree, child);
        // One partly checked child settles the result, whatever its siblings show.
        if (state == kTreePartly)
            return kTreePartly;
        any = any || state == kTreeChecked;
        all = all && state == kTreeChecked;
    }
    // One checked and one unchecked child leave all false and any true, giving kTreePartly. Two
    // unchecked ones leave both false, giving kTreeUnchecked.
    return all ? kTreeChecked : any ? kTreePartly : kTreeUnchecked;
}

// Does not mark item itself: the caller must have done so, because the parent's sum reads that
// mark. With descendants, any state other than kTreeChecked unchecks them, kTreePartly included.
void UpdateTreeChecks(HWND tree, HTREEITEM item, int state, BOOL withDescendants)
{
    if (withDescendants)
        SetSubtreeCheck(tree, item, state == kTreeChecked);
    // Nearest ancestor first, since each level sums up marks the previous step has just brought up
    // to date.
    for (HTREEITEM up = Parent(tree, item); up; up = Parent(tree, up))
        SetTreeCheck(tree, up, GetChildrenCheck(tree, up));
}

void ToggleTreeCheck(HWND tree, HTREEITEM item)
{
    if (!item)
        return;
    // A partly checked group is cleared by the first toggle and fully checked by the second.
    const int state = GetTreeCheck(tree, item) == kTreeUnchecked ? kTreeChecked : kTreeUnchecked;
    SetTreeCheck(tree, item, state);
    UpdateTreeChecks(tree, item, state, TRUE);
}

// No ancestor needs summing up, as the walk reaches every item from the roots down. Meant for
// checked or unchecked: kTreePartly would mark the roots so and uncheck everything below them.
void SetAllTreeChecks(HWND tree, int state)
{
    for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root;
         root = TreeNext(tree, root, TVGN_NEXT)) {
        SetTreeCheck(tree, root, state);
        SetSubtreeCheck(tree, root, state == kTreeChecked);
    }
}

HTREEITEM TreeStateIconUnderCursor(HWND tree)
{
    // The click notifications carry no position, so the cursor is asked for it and converted to
    // the tree's client coordinates, which the hit test expects.
    TVHITTESTINFO hit {};
    ::GetCursorPos(&hit.pt);
    ::ScreenToClient(tree, &hit.pt);
    const auto item = reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return item && (hit.flags & TVHT_ONITEMSTATEICON) ? item : nullptr;
}

void OnCheckTreeClick(HWND tree)
{
    if (HTREEITEM item = TreeStateIconUnderCursor(tree))
        ToggleTreeCheck(tree, item);
}

BOOL IsOnTreeStateIcon(HWND tree)
{
    return TreeStateIconUnderCursor(tree) != nullptr;
}

BOOL OnCheckTreeKeyDown(HWND tree, const NMTVKEYDOWN* key)
{
    if (!key || key->wVKey != VK_SPACE)
        return FALSE;
    // The caret item is the one the keyboard acts on. Without one the key is left to the tree.
    HTREEITEM selected = TreeNext(tree, nullptr, TVGN_CARET);
    if (!selected)
        return FALSE;
    ToggleTreeCheck(tree, selected);
    return TRUE;
}

// The return value says whether the notification was one of the three; what the tree is to be told
// goes to *result, which may be null. A key other than space therefore still returns TRUE, with
// answer 0.
BOOL OnCheckTreeNotify(const NMHDR* header, LRESULT* result)
{
    LRESULT answer = 0;
    switch (header->code) {
    case NM_CLICK:
        OnCheckTreeClick(header->hwndFrom);
        break;
    case NM_DBLCLK:
        // A nonzero answer stops the tree from expanding or collapsing the item, and the double
        // click itself toggles nothing.
        answer = IsOnTreeStateIcon(header->hwndFrom);
        break;
    case TVN_KEYDOWN:
        // A nonzero answer keeps the space out of the tree's search by typed letters.
        answer = OnCheckTreeKeyDown(header->hwndFrom, reinterpret_cast<const NMTVKEYDOWN*>(header));
        break;
    default:
        return FALSE;
    }
    if (result)
        *result = answer;
    return TRUE;
}

// The images are added in the order of TreeCheck, so an image's place in the list equals its
// value. Returns FALSE only when the list cannot be created.
BOOL CreateCheckStateImages(CImageList& images)
{
    constexpr int kSize = 16;
    // Pixels of this colour become transparent when the image is added. Box and tick must not use
    // it.
    constexpr COLORREF kMask = RGB(255, 0, 255);
    if (!images.Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 3, 1))
        return FALSE;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (int state = kTreeUnchecked; state <= kTreePartly; ++state) {
        // Made from the screen DC, not from dc: a fresh memory DC holds a monochrome bitmap, and
        // one compatible with it would have no colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSize, kSize);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        RECT all { 0, 0, kSize, kSize };
        HBRUSH mask = ::CreateSolidBrush(kMask);
        ::FillRect(dc, &all, mask);
        ::DeleteObject(mask);
        // A white box with a dark frame; a tick when checked, a grey tick when partly.
        RECT box { 2, 2, 15, 15 };
        HBRUSH frame = ::CreateSolidBrush(RGB(64, 64, 64));
        ::FillRect(dc, &box, frame);
        ::DeleteObject(frame);
        // FillRect leaves out the right and bottom edges, so the frame covers pixels 2 to 14 and
        // the inside 3 to 13, which leaves a border one pixel wide.
        RECT inside { 3, 3, 14, 14 };
        HBRUSH white
            = ::CreateSolidBrush(state == kTreePartly ? RGB(224, 224, 224) : RGB(255, 255, 255));
        ::FillRect(dc, &inside, white);
        ::DeleteObject(white);
        if (state != kTreeUnchecked) {
            HPEN pen = ::CreatePen(
                PS_SOLID, 2, state == kTreeChecked ? RGB(0, 0, 0) : RGB(128, 128, 128));
            HGDIOBJ oldPen = ::SelectObject(dc, pen);
            ::MoveToEx(dc, 5, 8, nullptr);
            ::LineTo(dc, 7, 11);
            ::LineTo(dc, 12, 5);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(pen);
        }
        ::SelectObject(dc, old);
        // The bitmap has been taken out of dc just before, as the image list cannot work with one
        // that is still selected there.
        ImageList_AddMasked(images.m_hImageList, bitmap, kMask);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return TRUE;
}
