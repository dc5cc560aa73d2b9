// album/export_filter.h
//
// Export of a document's items through the export filter components: the filters of the
// settings' export list, the filter created by class identifier, and the traffic that hands it
// the document's field names and the items' field values record by record. The filter asks for
// its own file and options when its data source is made.
#pragma once

#include "album/mosaic_document.h"

struct IKdxExport;
struct IKdxDataSource;

// The class ids of "Plugins\ExportFilters"; while it holds fewer than two, the built-in text
// and XML filters are added (their subkeys made).
void GetExportFilterList(CStringArray& classIds);

// Where the file-name option of the export is kept ("FullPath", default 1).
BOOL ReadExportFullPath();
void WriteExportFullPath(BOOL fullPath);

enum ExportFilterOutcome {
    kExportNothing = 0, // no items, or the filter was not created or declined: no message
    kExportDone = 1, // every record was handed over: "Operation complete."
    kExportInvalidId = -1, // "Invalid Plug-in class ID!"
    kExportSaveFailed = -2, // a record was refused: "Cannot save record during export operation!"
    kExportStopped = 2, // the user stopped it between two items: "Stopped by user."
};

// The progress shown while the records go over: Begin once the filter has its file, ItemDone
// after each item (FALSE stops the export there), End after the filter was stopped.
class IExportProgress {
public:
    virtual void Begin() = 0;
    virtual BOOL ItemDone(LPCTSTR path) = 0;
    virtual void End() = 0;

protected:
    ~IExportProgress() = default;
};

// Exports items (CImageItem*, in order) of doc through the filter of classId. The file-name
// field holds the full path when fullPath is set, else the file name with its extension.
// message receives the text to show (empty for kExportNothing); MB_ICON flag in icon.
int ExportItemsThroughFilter(CMosaicDoc& doc, const CPtrArray& items, LPCTSTR classId, HWND owner,
    BOOL fullPath, CString& message, UINT* icon = nullptr, IExportProgress* progress = nullptr);

// The same with a filter already created: its data source is made (with owner for its
// dialogs) and given the items. Never kExportInvalidId.
int ExportItemsToFilter(CMosaicDoc& doc, const CPtrArray& items, IKdxExport* filter, HWND owner,
    BOOL fullPath, CString& message, UINT* icon = nullptr, IExportProgress* progress = nullptr);

// The items handed to a data source the filter has already made (its file chosen): Start,
// the fields, a record an item, then Stop and Close.
int ExportItemsToSource(CMosaicDoc& doc, const CPtrArray& items, IKdxDataSource* source,
    BOOL fullPath, CString& message, UINT* icon = nullptr, IExportProgress* progress = nullptr);
