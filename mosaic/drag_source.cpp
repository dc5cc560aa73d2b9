// mosaic/drag_source.cpp
//
// The drag source of the mosaic views: the selected rows offered as CF_HDROP (their files),
// "GlimmoraThumbnailFormat" (their records) and "CorvaDataSourceType" (the kind of window),
// the document marked as the drag's source while it runs, so that its other views refuse the
// data, and the rows of an album taken out after a move to somewhere else.
#include "mosaic/drag_source.h"

#include "core/clipboard_formats.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/ole_drag_drop.h"

#include <vector>

BOOL StartThumbnailDrag(CMosaicBaseView* view)
{
    CMosaicDoc* doc = view ? view->GetMosaicDoc() : nullptr;
    if (!doc)
        return FALSE;
    const std::vector<int> rows = view->GetSelectedRows();
    if (rows.empty() || static_cast<int>(rows.size()) != view->GetSelectedCount())
        return FALSE;
    CStringArray paths;
    view->GetSelectedPaths(paths);
    HGLOBAL files = paths.GetSize() > 0 ? MakeDropFilesHandle(paths) : nullptr;
    HGLOBAL records = view->MakeThumbnailFormatData(rows);
    if (!files && !records)
        return FALSE;
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, files);
    source.CacheGlobalData(static_cast<CLIPFORMAT>(g_cfThumbnailFormat), records);
    source.CacheGlobalData(
        static_cast<CLIPFORMAT>(g_cfDataSourceType), MakeDataSourceTypeData(view->GetSourceKind()));

    view->m_bDroppedHere = FALSE;
    view->m_bDragging = TRUE;
    doc->BeginUpdate();
    doc->SetDragSource(TRUE);
    const DROPEFFECT effect
        = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    doc->SetDragSource(FALSE);
    doc->EndUpdate();
    view->m_bDragging = FALSE;
    if ((effect & DROPEFFECT_MOVE) && !view->m_bDroppedHere) {
        doc->BeginUpdate();
        view->RemoveItemsFromAlbum(rows);
        doc->EndUpdate();
        view->OnSelectionChanged(TRUE);
    }
    return TRUE;
}
