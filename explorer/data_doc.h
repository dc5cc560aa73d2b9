// explorer/data_doc.h
//
// CDataDoc: the document of the data window, one image file shown as a record. It holds the
// item record of the file taken from its source document (the album or folder mosaic in which
// the user chose the file) and writes edits back to that source. Its panes are chosen by the
// mosaic family's layout codes; five layouts put the entry form and the picture alone, side by
// side or one above the other.
#pragma once

#include "album/mosaic_document.h"
#include "core/frame/window_layout.h"
#include "core/view_hints.h"

// Pane view styles of the data window.
inline constexpr DWORD kViewStyleImage = 4;
inline constexpr DWORD kViewStyleDataEntry = 5;

// Layout codes beside the one of one pane (kLayoutOnePane): two panes side by side (panes 1
// and 2); one above the other (panes 1 and 3).
inline constexpr DWORD kLayoutSideBySide = 0x20001;
inline constexpr DWORD kLayoutStacked = 0x20000;

// The layout number 1 to 5 of a layout code and the first pane's view style.
int GetDataLayoutNumber(DWORD layoutCode, DWORD firstPaneStyle);
// Layout number n (1 to 5; another number counts as 1) into the code and the pane styles.
void ApplyDataLayoutNumber(int number, DWORD& layoutCode, DWORD viewStyles[4]);

class CDataDoc : public CMosaicDoc {
    DECLARE_DYNCREATE(CDataDoc)
public:
    CDataDoc();
    ~CDataDoc() override;

    // The first record of a new window: the item of the file as its source document keeps it.
    void AttachItem(LPCTSTR filePath);
    // Hands the current item to the views: layout (kHintLayout), the items (kHintSetItems),
    // the picture (kHintShowItem).
    void RefreshViews();
    // Another file in the same window: the edits of the current record go to its source first.
    void SwitchItem(LPCTSTR filePath, LPCTSTR sourcePath);
    void SetSourcePath(LPCTSTR path) { m_sourcePath = path ? path : ""; }
    const CString& GetSource() const { return m_sourcePath; }
    BOOL IsReadOnly() const { return m_readOnly; }
    // The album source takes the new category list; this record's copy follows it. Nothing
    // for a record without an album.
    void SetSourceCategories(const CStringArray& names, const CDWordArray& ids);
    int GetLayoutNumber();
    // Layout n and the panes rebuilt by the frame.
    void SetLayoutNumber(int number);

    // ---- the mosaic document's operations as a single record answers them ----------------
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void OnCloseDocument() override;
    BOOL IsAlbum() override { return m_album; }
    BOOL IsAlbumDocument() const override { return m_album; }
    BOOL IsDataDocument() override { return TRUE; }
    void GetSourcePath(CString& out) override { out = m_sourcePath; }
    void CloseContents() override { }
    void ResolveItemPath(CString& out, LPCTSTR path) override;
    CImageItem* FindItem(LPCTSTR path) override;
    BOOL StoreItem(CBaseItem* item) override;
    BOOL GetStoragePath(CString& out) override;
    void UpdateTitle(LPCTSTR name) override;
    void ReloadItem(CImageItem* item) override;
    // The category list as the source album keeps it now; the views refill
    // (kHintCategoriesChanged).
    void ReloadCategories() override;
    CString GetTitleName() override { return m_strPathName; }

protected:
    const KindSettings& GetKindSettings() const override;
    // The item of the file from the source, with the source's descriptors and flags.
    CImageItem* LookUpItem(LPCTSTR filePath);

    CString m_sourcePath;
    BOOL m_readOnly = FALSE;
    BOOL m_album = FALSE;
    ComPtr<CImageItem> m_heldItem; // the reference behind the current item
};
