// mosaic/item_marks.cpp
//
// The marks a view shows for its items' states: the cut marks of items put on the clipboard to
// be moved, and the state bits (bookmark, adjustments, the album's cover, a sound) the report
// list shows as state pictures and the grid as badges.
#include "mosaic/mosaic_base_view.h"

#include <mutex>

BOOL CMosaicBaseView::IsCoverItem(const CImageItem* item)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !item || !doc->IsAlbum() || doc->IsWallpaperChangerDocument()
        || doc->IsParkingDocument())
        return FALSE;
    return item->m_id != 0 && item->m_id == doc->GetSettings().pictureItem;
}

DWORD CMosaicBaseView::GetItemStateFlags(CImageItem* item)
{
    if (!item)
        return 0;
    DWORD flags = item->m_bookmark ? 1 : 0;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (!item->m_adjust.IsEmpty())
            flags |= 2;
        if (!item->m_fields.sound.IsEmpty())
            flags |= 8;
    }
    if (IsCoverItem(item))
        flags |= 4;
    return flags;
}

void CMosaicBaseView::ClearCutMarks()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item || !item->m_cut)
            continue;
        item->m_cut = 0;
        RedrawItem(i, FALSE);
    }
}

void CMosaicBaseView::MarkSelectedAsCut()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        const DWORD cut = IsItemSelected(i) ? 1 : 0;
        if (item->m_cut == cut)
            continue;
        item->m_cut = cut;
        RedrawItem(i, FALSE);
    }
}
