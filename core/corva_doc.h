// core/corva_doc.h
//
// CCorvaDoc: the base of every document of the library. Adds to the framework's document a
// reference count (documents are shared between windows and threads), the two-word hint
// record its views answer, a busy flag, the window layout of its window kind with its registry
// form, and the library's own virtual operations with their base behaviour.
#pragma once

#include "core/frame/window_layout.h"
#include "core/view_hints.h"
#include "platform/afx/document.h"
#include "platform/afx/view.h"
#include "platform/win32/kernel/counted.h"

// The hint record a view receives as the lHint of OnUpdate; a query writes its answer into
// param. param is pointer-sized: some hints carry the address of a name.
struct ViewHint {
    DWORD code;
    DWORD_PTR param;
};

// The item records and field masks belong to the album layer above; documents pass them on.
class CBaseItem;
class CImageItem;
class FieldMaskSet;

// Shared documents are counted (AddRef, Release, GetRefCount): the Release that reaches 0
// deletes the document.
class CCorvaDoc : public CDocument, public CCounted<CCorvaDoc> {
    DECLARE_DYNCREATE(CCorvaDoc)
public:
    CCorvaDoc();
    ~CCorvaDoc() override;

    // ---- sharing ------------------------------------------------------------------------
    // The template belonged to a thread that has ended: forget it.
    void DetachTemplate();

    // ---- views --------------------------------------------------------------------------
    // Every view but pSender gets {code, param}.
    void Notify(CView* pSender, DWORD code, DWORD_PTR param);
    // One view's answer to {code, param}; -1 without a view.
    DWORD_PTR QueryView(CView* pView, DWORD code, DWORD_PTR param);
    void SendHintToEachView(DWORD_PTR param);
    CFrameWnd* GetFrame();
    CView* FindViewByKind(DWORD kind, DWORD_PTR* pInfo = nullptr);
    void ReinitViews();
    void EnableViewToolTips(BOOL bEnable);

    // ---- layout and state -----------------------------------------------------------------
    DWORD GetViewStyle(DWORD paneBit) const; // pane bits 1, 2, 4, 8; 0 for any other
    DWORD GetLayoutMosaic() const { return m_layout.layoutMosaic; }
    void SetBusy(DWORD busy) { m_busy = busy; }
    DWORD IsBusy() const { return m_busy; }
    void LoadWindowLayout(LPCTSTR section);
    void SaveWindowLayout(LPCTSTR section);

    // ---- the library's operations ---------------------------------------------------------
    // An item changed outside its own document: the change is written back where the item
    // lives (the owning document's UpdateItem, through the router the album layer installs).
    virtual void UpdateItem(CBaseItem* item, LPCTSTR albumPath, DWORD flags);
    virtual void ReleaseStorage() { }
    virtual void OnOptionsChanged(DWORD ignored);
    virtual BOOL IsAlbum() { return FALSE; }
    virtual BOOL IsDataDocument() { return FALSE; }
    virtual BOOL IsWallpaperChangerDocument() { return FALSE; }
    virtual BOOL IsParkingDocument() { return FALSE; }
    virtual void SaveThumbnailSettings() { }
    virtual void GetFieldMasks(FieldMaskSet** out) { (void)out; }
    virtual CImageItem* CreateItem() { return nullptr; }
    virtual DWORD GetKindFamily() { return 0; }
    virtual BOOL GetImageViewFlag() { return TRUE; }
    virtual DWORD GetDocumentKind() { return 0; }
    virtual void GetSourcePath(CString& out) { out.Empty(); }
    virtual DWORD GetDefaultDropEffect(DWORD keyState) { return keyState; }
    virtual void OpenFiles(CStringArray& paths) { (void)paths; }
    virtual void Paste() { }
    virtual void CloseContents() { }
    virtual BOOL ExecuteAction(DWORD code)
    {
        (void)code;
        return FALSE;
    }
    virtual BOOL GetImageStateFlag() { return FALSE; }
    // Appends the document's own paths, the items chosen in its views (AddRef'ed) and their
    // paths; each argument may be null.
    virtual void CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths)
    {
        (void)ownPaths;
        (void)items;
        (void)itemPaths;
    }
    // kind 1 an image window, 2 an explorer window, 4 an album window; others nothing.
    virtual void OpenWindowForKind(int kind, LPCTSTR path);
    virtual DWORD IsBrowser() { return 0; }
    virtual void ResolveItemPath(CString& out, LPCTSTR path) { out = path; }
    virtual BOOL IsEditField(DWORD fieldId)
    {
        (void)fieldId;
        return FALSE;
    }
    virtual void LoadSettings() { }
    virtual void SaveSettings() { }
    // The popups the frame fills as they open: the fields to sort by, the saved search results
    // and the saved item orders. A document without them leaves the popup as it is.
    virtual void BuildSortMenu(HMENU menu) { (void)menu; }
    virtual void BuildSavedResultsMenu(HMENU menu) { (void)menu; }
    virtual void BuildSavedOrdersMenu(HMENU menu) { (void)menu; }
    // The item of the path, AddRef'ed (the caller releases it), or null.
    virtual CBaseItem* FindItem(LPCTSTR path)
    {
        (void)path;
        return nullptr;
    }

    // ---- framework ----------------------------------------------------------------------
    // The frame's window text becomes the product's prefix and the name; the framework's own
    // title stays as it was.
    void SetTitle(LPCTSTR lpszTitle) override;
    BOOL OnNewDocument() override;
    // kHintClosing to the views, the framework's closing; a document that is not auto-deleted (a
    // shared one) is then released once.
    void OnCloseDocument() override;

    CWindowLayout m_layout;

protected:
    DWORD m_busy = 0;
    BYTE m_playerBound = FALSE;
};

// Where a changed item is written back (the owning album or folder document); the album layer
// installs it. Without one, CCorvaDoc::UpdateItem does nothing.
using ItemUpdateRouter = void (*)(CBaseItem* item, LPCTSTR albumPath, DWORD flags);
void SetItemUpdateRouter(ItemUpdateRouter router);
