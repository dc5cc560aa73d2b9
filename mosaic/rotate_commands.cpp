// mosaic/rotate_commands.cpp
//
// Rotating the selected items' files from a mosaic. JPEG files turn without loss, on their
// coefficients, in place (the file is written beside itself and renamed over, so a failure
// leaves it as it was); other kinds of file need the image-file layer's rotation and are left
// alone here. An album's items then show what their files hold now, and other windows
// showing a file are told.
#include "album/album_document.h"
#include "core/path_functions.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/imaging/kit_jpeg_transform.h"
#include "platform/win32/user/user.h"

#include <mutex>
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
    doc->BeginUpdate();
    for (int row : GetSelectedRows()) {
        CImageItem* item = GetItemData(row);
        if (!item || item->m_albumFile)
            continue;
        CString path;
        doc->ResolveItemPath(path, item->m_path);
        if (!IsJpegPath(path)
            || kdxJpegTransform(GetOwnerWindow(), code, 2, FALSE, TRUE, path, path) != 0)
            continue;
        // The item shows the turned picture: its thumbnail and file facts are made anew.
        {
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->ForgetThumbnail();
            item->m_fileInfo = CImageFileInfo();
        }
        InvalidateItem(row);
        doc->Notify(nullptr, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(item));
        if (auto* album = dynamic_cast<CAlbumDoc*>(doc))
            album->PostBroadcast(kBroadcastFileChanged, path);
    }
    doc->EndUpdate();
    StartThumbnailWorker();
}
