// mosaic/mosaic_print.h
//
// What the mosaic views hand to printing: the entries of the thumbnail and photo jobs, the
// entries of the one-image-a-page job, and the hook through which the print layer (above
// this one) starts its jobs. Without a hook the print commands stay disabled.
#pragma once

#include "platform/win32/user/user.h"

#include <vector>

class CBaseItem;
class CMosaicDoc;
class FieldMaskSet;

// One item of a thumbnail or photo page. The item holds the reference taken when the items
// were collected until the job has been started.
struct PrintEntry {
    CBaseItem* item = nullptr;
    BYTE selected = 0;
    CString path; // the item's full path
    CString albumImagePath; // an album-file item's picture when that file exists, else empty
};
using PrintEntryArray = std::vector<PrintEntry>;

// One picture printed one a page: a copy of the item carrying its full path.
struct PrintImageRequest {
    CBaseItem* item = nullptr;
    DWORD page = 0; // the page on show of a multi-page file
    CString albumImagePath;
};
using PrintImageRequestArray = std::vector<PrintImageRequest>;

enum class MosaicPrintJob { Thumbnails, Photos };

// Each start function makes the job, runs it and lets it go; the result is the job's start.
struct MosaicPrintHooks {
    HRESULT(*printItems)
    (MosaicPrintJob job, HWND owner, const PrintEntryArray* entries, CMosaicDoc* document,
        FieldMaskSet* masks, BYTE album, LPCTSTR title);
    HRESULT(*printImages)
    (HWND owner, const PrintImageRequestArray* entries, CMosaicDoc* document, FieldMaskSet* masks,
        BYTE album);
};

// The hooks are copied; null removes them.
void SetMosaicPrintHooks(const MosaicPrintHooks* hooks);
BOOL HasMosaicPrintHooks();
// The hooks installed; FALSE (out untouched) when there are none. The data window prints its
// record through them too.
BOOL GetMosaicPrintHooks(MosaicPrintHooks* out);
