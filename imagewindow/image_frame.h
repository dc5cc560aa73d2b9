// imagewindow/image_frame.h
//
// CImageFrame: the frame of the single-image window. Besides the frame work every window
// shares, it is the way other windows reuse an image window (an image to open, edit mode, a
// skip after a failed load) and it refuses to close under its own open dialogs. It carries
// the window's menu bar and keys (the viewer's, or the editor's in edit mode), the Image bar
// and the status bar with the panes the view and the document fill:
//   4 position in the folder "%lu/%lu"   5 file size   6 "%lux%lu", with frames "[i/n]"
//   7 zoom "%lu%%"                       8 (an icon pane, kept empty)
#pragma once

#include "core/frame/base_frame.h"
#include "platform/afx/tool_bar.h"

class CImageDoc;

// Commands of the frame.
constexpr UINT ID_FRAME_EXPLORER = 32917;
constexpr UINT ID_FRAME_CLOSE = 33446;

class CImageFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CImageFrame)
public:
    DWORD GetWindowKind() const override { return 4; }
    // The viewer's menu and keys, or the editor's in edit mode.
    UINT GetResourceId() const override { return m_editing ? 530 : 6; }
    UINT GetTitleStringId() const override { return 59554; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnClose();
    BOOL OnQueryEndSession();
    void OnSetFocus(CWnd* pOldWnd);
    // lParam: a CString[2] {path, source} made with array new by the sender; freed here.
    LRESULT OnOpenImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageContinue(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The editor's menu, keys and bar, or the viewer's.
    void SetEditorResources(BOOL editing);
    BOOL HasEditorResources() const { return m_editing; }
    // Pane texts as the pane table formats them; nothing for a pane the bar does not have.
    void SetStatusPane(UINT pane, DWORD_PTR a, DWORD_PTR b);
    void ClearStatusPane(UINT pane);
    CString GetStatusPaneText(UINT pane) const;
    CToolBar& GetImageBar() { return m_imageBar; }

protected:
    CImageDoc* GetImageDoc();
    // TRUE when no modal dialog of this window is open (a modal dialog disables its owner).
    BOOL IsOwnLastPopup();
    void OnExplorer();
    void OnCloseCommand();
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBars();
    BOOL LoadImageBar(UINT id);
    int PaneIndex(UINT pane) const;

    CStatusBar m_statusBar;
    CToolBar m_imageBar;
    HACCEL m_accel = nullptr; // shared resource tables: never destroyed
    BOOL m_editing = FALSE;
};
