// tests/platform/afx/album_list_view.cpp
//
// The album list the frame tests show in their panes.
#include "tests/platform/afx/album_list_view.h"

// Turns its list control into a two-column report of four fixed albums on the initial update and
// selects one row.
IMPLEMENT_DYNCREATE(CAlbumListView, CListView)

void CAlbumListView::OnInitialUpdate()
{
    CListCtrl& list = GetListCtrl();
    // Clearing LVS_TYPEMASK first makes LVS_REPORT replace the old view type instead of mixing
    // with its bits.
    list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SHOWSELALWAYS);
    list.InsertColumn(0, "Album", LVCFMT_LEFT, 110);
    list.InsertColumn(1, "Pictures", LVCFMT_RIGHT, 60, 1);
    const char* names[] = { "Summer 2026", "Lake house", "Birthday", "Winter walk" };
    const char* counts[] = { "128", "42", "77", "19" };
    for (int i = 0; i < 4; ++i) {
        list.InsertItem(i, names[i]);
        list.SetItemText(i, 1, counts[i]);
    }
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
}
