// album/thumbnails/thumbnail_format.h
//
// The "GlimmoraThumbnailFormat" clipboard block: whole item records copied or dragged out of
// a mosaic or album, read back as items of the receiving document. Layout (archive encoding):
//   DWORD   version (0x10009)
//   string  source folder (a folder mosaic's path; empty for an album)
//   DWORD   album flag
//   DWORD   item count N
//   string  item root (the root under which the source document expects its items)
//   N x     album source: the album item record, then two string arrays for the receiver
//                         (category names, custom field names)
//           folder source: the image item record, its path the bare file name
//   string  the source album's path (from 0x10002; empty for a folder)
// The block comes from another window or process: reading stops at the first damaged record
// and keeps the items read before it.
#pragma once

#include "album/album_storage.h"
#include "album/item_records.h"
#include "platform/afx/collections.h"

#include <functional>

struct ThumbnailFormatSource {
    CString folder; // a folder mosaic's path; empty for an album
    BOOL album = FALSE;
    CString itemRoot;
    CString albumPath; // an album's file path; empty for a folder
    // Album sources: the category names and custom field names that go with an item; empty:
    // the names the item carries.
    std::function<void(const CImageItem& item, CStringArray& categories, CStringArray& fields)>
        names;
};

// A movable, shareable global block of the items (CImageItem*), or NULL when memory runs out.
HGLOBAL MakeThumbnailFormatData(const CPtrArray& items, const ThumbnailFormatSource& source);

// Appends the block's items (new items of the receiver's kind, one reference each) and their
// paths: an album item keeps its path, moved to receiverRoot when it lies under the item root
// the block names; a folder item's path is the source folder (moved the same way) joined with
// its name. Returns the album flag; 0 when nothing could be read. *whole (optional) tells
// whether every record the block announces and its closing album path were read: a receiver
// that must not take half a block refuses it when not.
DWORD ReadThumbnailFormatData(HGLOBAL data, CPtrArray& items, CStringArray& paths, CString& folder,
    CString& itemRoot, const IItemCreator& receiver, LPCTSTR receiverRoot, CString& albumPath,
    BOOL* whole = nullptr);
