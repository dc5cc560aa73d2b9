// mosaic/item_marks.cpp
//
// The marks a view shows for its items' states: the state bits (bookmark, adjustments, the
// album's cover, a sound) that the report list shows as state pictures and the grid as badges.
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
    DWORD flags = item->m_bookmark ? kItemStateBookmark : 0;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        if (!item->m_adjust.IsEmpty())
            flags |= kItemStateAdjusted;
        if (!item->m_fields.sound.IsEmpty())
            flags |= kItemStateSound;
    }
    if (IsCoverItem(item))
        flags |= kItemStateCover;
    return flags;
}
