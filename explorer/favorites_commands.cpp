// explorer/favorites_commands.cpp
//
// The frames' favourites commands: the paths of the active document become favourites of the
// kind the user picks, and a favourite picked in the dialog is resolved for the frame to open.
#include "explorer/favorites_commands.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/item_records.h"
#include "core/corva_doc.h"
#include "explorer/favorites.h"
#include "explorer/favorites_dialogs.h"
#include "platform/ole/com_ptr.h"

// Turns a document's paths into favourites, and a picked favourite into a path to open. Adding
// sorts the document's own paths into albums or folders by its type, offers the kinds that have
// paths to the dialog and builds one NewFavorite for each path of the kind that comes back.
// Running takes the entry and its row from the dialog through ResolveFavorite, and uses the row to
// store a changed link back.
void AddFavoritesFromDocument(HWND owner, CCorvaDoc* doc)
{
    if (!doc)
        return;
    CStringArray own;
    CStringArray files;
    doc->CollectPaths(&own, nullptr, &files);
    const BOOL album = doc->IsAlbum();
    // One of the two references is bound to this empty array, so the album and folder bits are
    // never set together: an album document with files gives kFavoriteAlbum | kFavoriteFile.
    const CStringArray empty;
    const CStringArray& albums = album ? own : empty;
    const CStringArray& folders = album ? empty : own;
    DWORD kinds = 0;
    if (albums.GetSize())
        kinds |= kFavoriteAlbum;
    if (folders.GetSize())
        kinds |= kFavoriteFolder;
    if (files.GetSize())
        kinds |= kFavoriteFile;
    BYTE comment = 1;
    const DWORD kind = RunAddToFavoritesDialog(owner, kinds, &comment);
    if (!kind)
        return;
    const CStringArray& paths = kind == kFavoriteAlbum ? albums
        : kind == kFavoriteFolder                      ? folders
                                                       : files;
    CString source;
    doc->GetSourcePath(source);
    CArray<NewFavorite> added;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        NewFavorite favorite { kind, paths[i], CString() };
        if (kind == kFavoriteAlbum) {
            CAlbumDoc::GetAlbumNameFromFile(paths[i], favorite.description);
        } else if (kind == kFavoriteFile && comment) {
            // A file for which no item is found is still added, with an empty description.
            if (const auto item = ComPtr<CImageItem>::Adopt(
                    GetItemForFile(paths[i], album ? own[0] : source, nullptr)))
                favorite.description = item->m_fields.comments;
        }
        added.Add(favorite);
    }
    if (added.GetSize())
        AddFavorites(added);
}

HRESULT ChooseFavoriteToRun(HWND owner, DWORD* kind, CString* path)
{
    FavoriteEntry entry;
    int index = -1;
    // Without a choice, *kind and *path are left as the caller had them.
    if (RunFavoritesDialog(owner, &entry, &index) != 0)
        return S_FALSE;
    BYTE changed = 0;
    const HRESULT hr = ResolveFavorite(owner, &entry, path, &changed);
    // The row still names the right entry because the dialog keeps its rows in the order of the
    // loaded list.
    if (SUCCEEDED(hr) && changed)
        UpdateFavorite(index, &entry);
    *kind = entry.kind;
    return hr;
}

void OrganizeFavorites(HWND owner)
{
    RunOrganizeFavoritesDialog(owner);
}
