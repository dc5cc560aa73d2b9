// album/album_item_removal.cpp
//
// Removing records from an album file that another window may have open: after items were
// cut from an album and pasted into another one, their records leave the source album
// through a document made for this alone, which borrows the album's one shared storage.
#include "album/album_document.h"
#include "platform/ole/com_ptr.h"

BOOL RemoveItemsFromAlbumFile(LPCTSTR albumPath, const CStringArray& paths)
{
    if (!albumPath || !*albumPath || paths.GetSize() == 0)
        return FALSE;
    const auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->SetPathName(albumPath, FALSE);
    const BOOL opened = doc->OpenStorage(albumPath, FALSE);
    if (opened) {
        doc->LoadDocData();
        doc->LoadStoredItems();
        // Each removal saves the item order: the stored directory then lists the rest.
        for (INT_PTR i = 0; i < paths.GetSize(); ++i)
            doc->RemoveItem(paths[i]);
        doc->ReleaseStorage();
    }
    return opened;
}
