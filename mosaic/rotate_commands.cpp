// mosaic/rotate_commands.cpp
//
// Rotating the selected items' files from a mosaic. JPEG files turn without loss, on their
// coefficients, in place (the file is written beside itself and renamed over, so a failure
// leaves it as it was); other kinds of file need the image-file layer's rotation and are left
// alone here. The items then show what their files hold now, and other windows showing a file
// are told.
#include "core/path_functions.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/imaging/kit_jpeg_transform.h"
#include "platform/win32/user/user.h"

#include <strings.h>

namespace {

BOOL IsJpegPath(LPCTSTR path)
{
    const CString extension = GetFileExtension(path);
    return strcasecmp(extension, ".jpg") == 0 || strcasecmp(extension, ".jpeg") == 0
        || strcasecmp(extension, ".jpe") == 0;
}

int TransformOfCommand(UINT id)
{
    switch (id) {
    case ID_ROTATE_RIGHT:
        return KDX_JPEG_ROTATE_90;
    case ID_ROTATE_LEFT:
        return KDX_JPEG_ROTATE_270;
    default:
        return KDX_JPEG_ROTATE_180;
    }
}

} // namespace

void CMosaicBaseView::OnUpdateRotate(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const int n = GetSelectedCount();
    BOOL enable = doc && n > 0;
    if (enable && n == 1) {
        CStringArray paths;
        GetSelectedPaths(paths);
        enable = paths.GetSize() == 1 && IsJpegPath(paths[0]);
    }
    pCmdUI->Enable(enable);
}

void CMosaicBaseView::OnRotate(UINT nID)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || GetSelectedCount() == 0)
        return;
    CWaitCursor wait;
    const int code = TransformOfCommand(nID);
    for (int row : GetSelectedRows()) {
        CImageItem* item = GetItemData(row);
        if (!item || item->m_albumFile)
            continue;
        CString path;
        doc->ResolveItemPath(path, item->m_path);
        if (!IsJpegPath(path)
            || kdxJpegTransform(GetOwnerWindow(), code, 2, FALSE, TRUE, path, path) != 0)
            continue;
        RefreshChangedItem(item, path);
    }
    StartThumbnailWorker();
}
