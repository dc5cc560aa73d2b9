// explorer/explorer_doc.h
//
// CExplorerDoc: the document of the explorer window, a folder mosaic whose items are those of
// the folder chosen in the window's folder tree. What the explorer adds to the folder mosaic:
// its settings section "Explorer" with the rule that one visible pane is always the folder
// tree, navigation by path through the views (kHintNavigate, which the tree answers), the last
// visited folder, and an empty folder's mosaic file let go when the document saves.
#pragma once

#include "album/mosaic_document.h"
#include "core/frame/ui_threads.h"
#include "core/view_hints.h"

// The view style of the folder tree.
inline constexpr DWORD kViewStyleFolderTree = 6;
inline constexpr UINT kCommandMosaicOfFolder = 32772;

class CExplorerDoc : public CMosaicDoc {
    DECLARE_DYNCREATE(CExplorerDoc)
public:
    CExplorerDoc();

    BOOL OnNewDocument() override;
    // Writes "LVDir" (empty while the tree's root is chosen), then closes.
    void OnCloseDocument() override;
    void GetSourcePath(CString& out) override { out.Empty(); }
    // Kind 2 (an explorer for a folder) navigates this window; any other kind opens a window.
    void OpenWindowForKind(int kind, LPCTSTR path) override;
    void LoadSettings() override;
    void SaveSettings() override;
    // The settings; then an empty folder's mosaic file is marked to go with its last user, a
    // folder with items keeps its order.
    void SaveContents() override;

    // Hands the folder (empty when the option RestoreDir is off) to the views until one takes
    // it (the folder tree).
    void NavigateToFolder(LPCTSTR path);
    // The folder the tree chose (kHintFolderChosen): the one shown is saved and let go, then this
    // one is read and shown; an empty or missing folder leaves the grid empty.
    // place: the tree's name of what is shown, which the title gives for a place that is no
    // folder (the desktop, the computer).
    void ShowFolder(LPCTSTR path, LPCTSTR place = nullptr);
    // "&Mosaic": a mosaic window for the document's folder.
    void OnMosaicOfFolder();
    void OnUpdateMosaicOfFolder(CCmdUI* pCmdUI);

    // The folder history of a tree that goes while the window stays (its panes are built
    // anew), for the tree that takes its place; position -1 while none is kept.
    CStringArray m_keptHistory;
    INT_PTR m_keptHistoryPosition = -1;
    BOOL m_keptHistoryRecording = FALSE;

protected:
    const KindSettings& GetKindSettings() const override;

    DECLARE_MESSAGE_MAP()
};

// The layout and view styles with the folder tree in a visible pane: a layout code and the
// four panes' view styles, changed in place.
void ApplyFolderTreeRule(DWORD& layoutCode, DWORD viewStyles[4]);
// "LVDir" of section "Explorer" when that folder exists, else empty.
CString GetLastExplorerFolder();
// The explorer frame's placement when none is stored: three quarters of the work area of
// width x height, centred (SW_SHOWNA). TRUE, also for a null record (left untouched).
BOOL GetExplorerDefaultPlacement(WINDOWPLACEMENT* out, LONG workWidth, LONG workHeight);
// The explorer window's classes and start steps (template 2, explorer_frame.cpp): the frame
// comes up with the tree, then the folder is chosen in the tree.
WindowKindClasses ExplorerWindowKind();
