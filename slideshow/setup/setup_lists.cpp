// slideshow/setup/setup_lists.cpp
//
// The check-list and pair-list helpers the setup pages share (internal/setup_lists.h).
#include "slideshow/setup/internal/setup_lists.h"

#include "core/dialogs/check_tree.h"

// Converts between what the setup pages' controls hold and what the profile stores: tree check
// marks become a map from value to 1 or 0, and id lists are copied to and from MFC arrays in
// order.
SelectionMap TreeChoices(HWND tree, LPARAM valueMark)
{
    SelectionMap choices;
    ForEachTreeItem(tree, [&](HTREEITEM item, int) {
        const LPARAM data = GetTreeItemData(tree, item);
        // Group items lack the mark and are skipped.
        if (data & valueMark)
            choices[static_cast<DWORD>(data & ~valueMark)]
                = GetTreeCheck(tree, item) == kTreeChecked ? 1 : 0;
    });
    return choices;
}

void DwordListToArray(const DwordList& list, CDWordArray& array)
{
    array.RemoveAll();
    for (DWORD id : list)
        array.Add(id);
}

DwordList DwordListFromArray(const CDWordArray& array)
{
    DwordList list;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        list.push_back(array.GetAt(i));
    return list;
}
