// core/dialogs/check_tree.h
//
// Check marks on tree controls (the slideshow setup's pages, the gradient fill dialog):
// every item shows one of three state images (unchecked, checked, partly checked: some
// descendants checked), kept as the item's state image index state + 1. Toggling an item
// carries its state down to its descendants and recomputes its ancestors, so a group always
// sums up its children. The owners call the click, double-click and key handlers from their
// tree's notifications. Below them, the item helpers every tree owner shares (walking,
// inserting, an item's data), checked or not.
#pragma once

#include "platform/afx/controls.h"
#include "platform/win32/comctl/comctl.h"

enum TreeCheck : int {
    kTreeUnchecked = 0,
    kTreeChecked = 1,
    kTreePartly = 2,
};

void SetTreeCheck(HWND tree, HTREEITEM item, int state);
int GetTreeCheck(HWND tree, HTREEITEM item);
// Every descendant of item, depth first, checked or unchecked.
void SetSubtreeCheck(HWND tree, HTREEITEM item, BOOL checked);
// 0 no child checked, 1 every child checked, 2 mixed or a child partly checked; 0 without
// children.
int GetChildrenCheck(HWND tree, HTREEITEM item);
// With descendants set, they first take state; then every ancestor sums up its children.
void UpdateTreeChecks(HWND tree, HTREEITEM item, int state, BOOL withDescendants);
// Unchecked becomes checked, checked or partly checked becomes unchecked, with the subtree.
void ToggleTreeCheck(HWND tree, HTREEITEM item);
// Every item of the tree.
void SetAllTreeChecks(HWND tree, int state);

// The item whose state icon lies under the cursor, or null.
HTREEITEM TreeStateIconUnderCursor(HWND tree);
// NM_CLICK: a click on a check mark toggles it.
void OnCheckTreeClick(HWND tree);
// NM_DBLCLK: TRUE (swallow it) when the cursor is on a check mark.
BOOL IsOnTreeStateIcon(HWND tree);
// TVN_KEYDOWN: the space bar toggles the selected item; TRUE when it did.
BOOL OnCheckTreeKeyDown(HWND tree, const NMTVKEYDOWN* key);
// The three above by the notification's code: TRUE when header is a click, double click or
// key of the tree, with *result what the owner answers for it.
BOOL OnCheckTreeNotify(const NMHDR* header, LRESULT* result);

// The three state images (unchecked, checked, partly checked), 16 pixels square, drawn.
BOOL CreateCheckStateImages(CImageList& images);

// The item next to item in the direction code (TVGN_*), or null.
inline HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT code)
{
    return reinterpret_cast<HTREEITEM>(
        ::SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
LPARAM GetTreeItemData(HWND tree, HTREEITEM item);
// A text item holding data under parent (TVI_ROOT for a top-level one), after the sibling
// after; null when the tree refused it.
HTREEITEM InsertTreeItem(
    HWND tree, HTREEITEM parent, LPCTSTR text, LPARAM data, HTREEITEM after = TVI_LAST);

// Walks the tree depth first, calling visit(item, depth) for each item (roots at depth 0).
template <class Visit> void ForEachTreeItem(HWND tree, Visit visit)
{
    struct Walker {
        HWND tree;
        Visit& visit;
        void Walk(HTREEITEM item, int depth)
        {
            for (; item; item = TreeNext(tree, item, TVGN_NEXT)) {
                visit(item, depth);
                Walk(TreeNext(tree, item, TVGN_CHILD), depth + 1);
            }
        }
    };
    Walker { tree, visit }.Walk(TreeNext(tree, nullptr, TVGN_ROOT), 0);
}
