// album/document_helpers.h
//
// Working on items and documents outside any one window: the document (open in a window, or
// made for the call) that holds a file, the item record of any file, writing a changed item
// back where it lives, listing an album's or folder's files, and sorting item lists.
#pragma once

#include "album/album_document.h"

// The document that holds path: one a window already shows (asked of the master window, with
// kindFlags bit 0 the explorer flag wanted) -> FALSE; else a background album or folder
// mosaic document with its stored items loaded -> TRUE (out null when the storage could not be
// borrowed). The caller releases the document, and a new one's storage first.
BOOL GetFolderDocument(CMosaicDoc*& out, LPCTSTR path, BOOL album, BOOL readOnly, DWORD kindFlags);
// Writes a changed item back to the document of its album (albumPath names an album or
// wallpaper-changer file) or of its folder. CCorvaDoc::UpdateItem routes here.
void UpdateItemWhereItLives(CBaseItem* item, LPCTSTR albumPath, DWORD flags);
// The item record of a file: a copy of the record of the album (or folder) that lists it, with
// the resolved path; else a fresh item with the file's information. The caller releases it.
// target (optional) takes the descriptors of the document that was asked.
CImageItem* GetItemForFile(LPCTSTR filePath, LPCTSTR albumPath, CMosaicDoc* target);
// Album flag, current root, custom field names, categories and field masks.
void CopyDocumentDescriptors(CMosaicDoc* target, CMosaicDoc* source);
// Appends the resolved path of every item of the album (or folder mosaic), read-only.
void ListDocumentFiles(BOOL album, LPCTSTR path, CStringArray& out);
// Copies the field masks into the document of the album or of the file's folder and saves it.
void StoreFieldMasksInDocument(LPCTSTR filePath, LPCTSTR albumPath, const FieldMaskSet& masks);
void ReleaseItems(CPtrArray& items);

// Sort keys: 1 sequence number, 2 name, 3 size, 4 modification time, 5 type; from 6 on the
// information field key - 6.
constexpr DWORD kSortSequence = 1;
constexpr DWORD kSortName = 2;
constexpr DWORD kSortSize = 3;
constexpr DWORD kSortTime = 4;
constexpr DWORD kSortType = 5;
inline int SortKeyToFieldId(DWORD key)
{
    return static_cast<int>(key) - 6;
}
inline DWORD FieldIdToSortKey(int fieldId)
{
    return static_cast<DWORD>(fieldId + 6);
}
// Sorts CImageItem pointers by the key (a descending sort leaves key 1 ascending); with
// number, each item's sequence number becomes its 1-based place first. Names follow the
// setting LabelUsageInSort of section "General".
void SortItems(CPtrArray& items, DWORD key, BOOL number, BOOL descending, CMosaicDoc* doc);
// Restricts the items to the ids of the list (when restrict is set and a list is given,
// releasing the others), then sorts them. The search of the filter is the search engine's.
BOOL FilterAndSortItems(CPtrArray& items, DWORD key, BOOL number, BOOL descending, BOOL restrict,
    const CDWordArray* ids, CMosaicDoc* doc);
