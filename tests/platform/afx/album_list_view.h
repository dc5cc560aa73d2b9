// tests/platform/afx/album_list_view.h
//
// A report list view of four albums with their picture counts, the second one selected: the
// pane the frame tests split and draw.
#pragma once

#include "platform/afx/views.h"

class CAlbumListView : public CListView {
    DECLARE_DYNCREATE(CAlbumListView)
public:
    void OnInitialUpdate() override;
};
