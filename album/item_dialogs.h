// album/item_dialogs.h
//
// The dialogs on one item or a few that the grid windows and the image window open but that
// live in the layers above them: the item properties sheet, the lossless JPEG
// transformations, the EXIF editor, the file attributes dialog and the save dialog. Each of those
// layers installs its entry when the main library loads; a command whose entry is missing stays
// disabled.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

class CBaseItem;
class CMosaicDoc;
class CImageFileInfo;

struct ItemDialogHooks {
    // The item's properties sheet; page is the page on show of a multi-page file (0: the
    // first). TRUE when the item was changed, written back and announced.
    BOOL(*showItemProperties)
    (HWND parent, CBaseItem* item, CMosaicDoc* document, DWORD page) = nullptr;
    // The lossless JPEG transformations of one file, with their dialogs: 0 done, 1 not a JPEG,
    // cancelled or nothing chosen, a failure code after the message.
    HRESULT (*transformJpegFile)(HWND owner, LPCTSTR path) = nullptr;
    // 0 when the file that info describes can take a lossless transformation in place.
    HRESULT (*checkJpegTransform)(const CImageFileInfo* info) = nullptr;
    // The EXIF editor over the items (CBaseItem*, the caller's) of document.
    void (*editExifFields)(HWND owner, CMosaicDoc* document, CPtrArray* items) = nullptr;
    // "File Attributes For" over the items' files; document may be null.
    void (*showFileAttributes)(HWND parent, CPtrArray* items, CMosaicDoc* document) = nullptr;
    // The save dialog over page (1-based, 0 the first) of the item's picture, in another
    // format or place; item carries its full path. 1 saved, 0 cancelled, -1 failed (after the
    // message), -2 the picture could not be read.
    int (*saveItemAs)(HWND owner, CBaseItem* item, DWORD page) = nullptr;
};

// The non-null members replace the installed ones; null removes them all.
void InstallItemDialogHooks(const ItemDialogHooks* hooks);
ItemDialogHooks GetItemDialogHooks();
