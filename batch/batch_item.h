// batch/batch_item.h
//
// CBatchItem: the work item of one source file in a batch run. It keeps the item record and
// document it came from (each with a reference), the working bitmap of one page, and per page
// the list of files the steps produced: index 0 is the page's current file (what the next step
// reads), indexes 1 to 6 the result slots of the steps that write files.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <memory>
#include <vector>

class CBaseItem;
class CCorvaDoc;
class CParamBag;

class CBatchItem {
public:
    // Out of line: the holders of the record and the document need their full types.
    CBatchItem();
    explicit CBatchItem(LPCTSTR sourcePath);
    ~CBatchItem();
    CBatchItem(const CBatchItem&) = delete;
    CBatchItem& operator=(const CBatchItem&) = delete;

    void SetSourcePath(LPCTSTR path) { m_sourcePath = path; }
    // With a document and an item record whose name is a bare file name: that name in the
    // document's folder; otherwise the stored path.
    CString GetSourcePath() const;

    void SetItem(CBaseItem* record); // keeps a reference
    void SetDocument(CCorvaDoc* document); // keeps a reference
    CBaseItem* GetItemRecord() const { return m_record.Get(); }
    CCorvaDoc* GetDocument() const { return m_document.Get(); }

    // The working bitmap of page; the previous one is freed.
    void SetBitmap(KitBitmapPtr bitmap, int page);
    KitBitmap* GetBitmap(int page) const { return page == m_bitmapPage ? m_bitmap.Get() : nullptr; }
    // Hands the working bitmap to the caller; the item keeps none.
    KitBitmapPtr TakeBitmap();

    void SetResultFile(LPCTSTR path, int index, int page);
    // Null when the page or the entry does not exist.
    const CString* GetResultFile(int index, int page) const;
    // Entry 0 of the page, or the source path when that is empty or missing.
    CString GetCurrentFile(int page) const;
    // Entry 3 (the name "Construct output filename" made), else the current file.
    CString GetNameSourceFile(int page) const;

    int GetPageCount() const { return m_pageCount; }
    void SetPageCount(int count) { m_pageCount = count; }
    // Whether the run found the source unreadable as a picture (logged and counted then).
    BOOL IsUnreadable() const { return m_unreadable; }
    void SetUnreadable(BOOL unreadable) { m_unreadable = unreadable; }

    DWORD GetVolumeSerial() const;
    CString GetVolumeLabel() const;

    // Loads the pixels of a page as the working bitmap (see batch_item.cpp), which the item
    // keeps. *outcome: 0,
    // 1 (the user skipped a missing disk), 2 (aborted) or 1000 (not readable).
    KitBitmap* LoadPageBitmap(int page, CParamBag* bag, int* outcome, CString* message);

    void FreeWorkData(); // the working bitmap

private:
    CString m_sourcePath;
    ComPtr<CBaseItem> m_record;
    ComPtr<CCorvaDoc> m_document;
    KitBitmapPtr m_bitmap;
    int m_bitmapPage = -1;
    std::vector<CStringArray> m_results;
    int m_pageCount = 1;
    BOOL m_unreadable = FALSE;
};

// Deletes every non-null item of the array and empties it.
void DeleteBatchItems(CPtrArray* items);
