// imagewindow/image_doc.h
//
// CImageDoc: the document of the single-image window. It knows which image the window shows,
// the album it came from (if any) and, once the user steps to a neighbour, the images of that
// folder or album in their display order. It never touches pixels: it tells its views which
// item to show (kHintShowItem and kHintShowNextItem) and the view loads it.
#pragma once

#include "core/corva_doc.h"
#include "core/view_hints.h"
#include "platform/afx/collections.h"

#include <memory>

// Document commands of the image window.
constexpr UINT ID_IMAGE_CLOSE_ALL = 32773;
constexpr UINT ID_IMAGE_NEXT = 32981;
constexpr UINT ID_IMAGE_PREVIOUS = 32982;
constexpr UINT ID_IMAGE_FIRST = 36436;
constexpr UINT ID_IMAGE_LAST = 36437;
constexpr UINT ID_IMAGE_ALBUM = 36415;
constexpr UINT ID_IMAGE_TILE_HORIZONTALLY = 57651;
constexpr UINT ID_IMAGE_TILE_VERTICALLY = 57652;
constexpr UINT ID_IMAGE_OPEN_IMAGE = 32980;
constexpr UINT ID_IMAGE_SEND = 36421;

// ExecuteAction codes.
constexpr DWORD kActionPrevious = 1;
constexpr DWORD kActionNext = 2;
constexpr DWORD kActionFirst = 3;
constexpr DWORD kActionLast = 4;
constexpr DWORD kActionExplorer = 5;
constexpr DWORD kActionDropList = 6;

// Window flags copied from the open request.
constexpr DWORD kImageWindowNew = 0x1;
constexpr DWORD kImageWindowEdit = 0x2;
constexpr DWORD kImageWindowListFlag = 0x4; // handed on to GetFolderDocument

class CImageDoc : public CCorvaDoc {
    DECLARE_DYNCREATE(CImageDoc)
public:
    CImageDoc();
    ~CImageDoc() override;

    // Shows path (source: the album it belongs to, null or "" for its folder). With
    // activateIfShown and the same image already shown only the window comes forward. A call
    // made while another runs does nothing.
    void OpenImage(LPCTSTR path, LPCTSTR source, BOOL activateIfShown);
    // OpenImage unless another image window shows path already (that one comes forward).
    void OpenInThisWindow(LPCTSTR path, LPCTSTR source);
    // After a save under a new name: the path changes, nothing is shown again.
    void SetPathNameOnly(LPCTSTR path);
    void RequestEdit(BOOL on);
    void GetNavigationPosition(int* index, int* count) const;
    // Next or previous image in the direction of the last step (after a skipped failure).
    void ContinueInDirection();
    BOOL NeedsNewList(LPCTSTR path, LPCTSTR source) const;
    // "Image - name" as the window's title.
    virtual void UpdateTitle(LPCTSTR name);

    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void OnCloseDocument() override;
    BOOL IsBrowsingDocument() const { return FALSE; }
    DWORD GetDocumentKind() override { return 4; }
    void GetSourcePath(CString& out) override { out = m_sourcePath; }
    DWORD GetDefaultDropEffect(DWORD keyState) override;
    void OpenFiles(CStringArray& paths) override;
    BOOL ExecuteAction(DWORD code) override;
    BOOL HasImageList() const { return m_imageList != nullptr; }
    void CollectPaths(CStringArray* ownPaths, CPtrArray* items, CStringArray* itemPaths) override;
    void OpenWindowForKind(int kind, LPCTSTR path) override;

    // The image list's paths (for tests and the captions); null without a list.
    const CStringArray* GetImageList() const { return m_imageList.get(); }

    DWORD m_windowFlags = 0;

protected:
    void OnCloseAll();
    // The image windows side by side (vertically) or one above the other, this one first.
    void OnTile(UINT id);
    // Another picture in this window, chosen in the open dialog from this one's folder.
    void OnOpenImage();
    // The picture as an attachment of a new message in the mail program.
    void OnSend();
    void OnUpdateSend(CCmdUI* pCmdUI);
    void OnNext();
    void OnPrevious();
    void OnFirst();
    void OnLast();
    void OnAlbum();
    void OnUpdateNext(CCmdUI* pCmdUI);
    void OnUpdatePrevious(CCmdUI* pCmdUI);
    void OnUpdateAlbum(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    void BuildImageList();
    void Prefetch();
    void ShowListPosition();

    CString m_sourcePath;
    BOOL m_busyOpening = FALSE;
    DWORD m_openFlags = 0; // 4 while a navigation step opens its image
    BOOL m_forward = TRUE;
    int m_current = -1;
    int m_previous = -1;
    std::unique_ptr<CStringArray> m_imageList;
    BOOL m_listed = FALSE; // in the open-window list under the path
};
