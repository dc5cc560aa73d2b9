// album/clipboard_acquisition.cpp
//
// "From Clipboard" of the mosaic and album documents: the clipboard's picture goes to the save
// dialog, which starts in the folder the document's pictures live in. The taking and the
// dialog belong to the image-file layer, which this layer cannot name; it installs them.
#include "album/mosaic_document.h"

#include "core/dialogs/dialog_functions.h"
#include "core/path_functions.h"

void CMosaicDoc::OnAcquireClipboard()
{
    const MosaicAcquireHooks* hooks = GetMosaicAcquireHooks();
    if (!hooks || !hooks->acquireClipboard)
        return;
    // An album's pictures go beside the album file; a folder mosaic's into its folder, where
    // the folder watch finds the saved file.
    hooks->acquireClipboard(FirstViewFrame(*this),
        IsAlbumDocument() ? GetFileFolder(m_strPathName) : GetDocumentFolder());
}

void CMosaicDoc::OnUpdateAcquireClipboard(CCmdUI* pCmdUI)
{
    const MosaicAcquireHooks* hooks = GetMosaicAcquireHooks();
    pCmdUI->Enable(
        hooks && hooks->acquireClipboard && hooks->clipboardReady && hooks->clipboardReady());
}
