// album/mosaic_frame.h
//
// CMosaicFrame: the frame of every thumbnail collection (folder mosaic, album, parking). Over
// the frame base it docks the window to an edge of the work area (the "Layout" positions),
// tiles it beside another window, hands the folder watch's notices to the document, reacts to
// the master window's broadcasts about items and folders, and closes a mosaic document in
// order: the layout stored, the contents closed, the frame gone, then the document.
//
// Dock positions: 0 free, 1 top, 2 right, 3 bottom, 4 left (the layout's layoutWin). While
// docked the document shows one pane (layout code 0x10000) built from the docked pane record;
// the undocked pane record waits in the frame and is what the layout stores on close.
#pragma once

#include "core/frame/base_frame.h"
#include "core/frame/window_layout.h"

class CMosaicDoc;

// Commands of the mosaic frames.
constexpr UINT ID_DOCK_CUSTOM = 32814;
constexpr UINT ID_DOCK_TOP = 32815;
constexpr UINT ID_DOCK_RIGHT = 32816;
constexpr UINT ID_DOCK_LEFT = 32817;
constexpr UINT ID_DOCK_BOTTOM = 32818;
constexpr UINT ID_DOCK_CYCLE = 33435;
constexpr UINT ID_TILE_WITH = 36401;

// The view class that shows a pane in a view style (0 thumbnails vertical, 1 thumbnails
// horizontal, 2 data list, 3 file list), given by the layer of the views; null for a style
// nobody gave.
void SetMosaicViewClass(DWORD style, CRuntimeClass* viewClass);
CRuntimeClass* GetMosaicViewClass(DWORD style);

// The dock rectangle of a position (1-4) in the work area for cells of cx by cy and bars
// pixels of visible tool and status bars; FALSE for position 0 or an unknown one.
BOOL ComputeDockRect(DWORD position, const RECT& work, LONG cx, LONG cy, LONG bars, RECT* out);
// The position after one press of the Layout button: 0, 4, 1, 2, 3, 0...
DWORD NextDockPosition(DWORD position);

// The window chooser of "Tile With...": TRUE with the window picked and the side of the
// frame (0 left, 1 top, 2 right, 3 bottom). The dialog belongs to the print layer above this
// one, which installs it when the library starts; without it the command stays disabled.
using TileWithChooser = BOOL (*)(CWnd* frame, HWND* picked, DWORD* side);
void SetTileWithChooser(TileWithChooser chooser);

class CMosaicFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CMosaicFrame)
public:
    CMosaicFrame() = default;
    ~CMosaicFrame() override = default;

    DWORD GetWindowKind() const override { return 2; }
    UINT GetResourceId() const override { return 210; }
    // The kind's keys come with its menu bar: they are registered together.
    void ApplyFrameChrome(const FrameChrome& chrome) override;
    UINT GetTitleStringId() const override { return 59558; }

    CMosaicDoc* GetMosaicDoc();
    // The document's layout record: its stored place is where the window is first shown.
    CWindowLayout* GetPlacementRecord() override;
    // Docks to a position (0 free). Also called by the window threads with the stored
    // position, no repaint and keepLayout TRUE, while the window comes up.
    void SetDockPosition(DWORD position, BOOL repaint, BOOL keepLayout);
    // Gives the rest of the work area beside this frame (side 0 left, 1 top, 2 right,
    // 3 bottom) to another window after docking this one on that side.
    void TileWith(HWND other, DWORD side);

    void OnBroadcast(DWORD code, const BroadcastRecord& record) override;
    // Shows the pane of oldView in a view of the style's class instead. FALSE, with oldView
    // still in place, when the style has no class, oldView is not a pane of this frame or (in
    // a frame without splitters) the new view cannot be made. The view that now shows the pane
    // goes to made when given; null when a splitter pane let its old view go and could not
    // make the new one.
    BOOL ReplacePaneView(CView* oldView, DWORD style, CView** made = nullptr);

    // The document's panes made again after the layout changed.
    void RebuildPanes();

    // The pane record the frame keeps while docked (the undocked pane 1).
    PaneRecord m_savedPane;
    DWORD m_positioning = 0; // 1 while the frame moves itself
    DWORD m_noticeBusy = 0; // 1 while a folder notice is handled

protected:
    // The bars of the kind, then the frame; the panes come from the document's layout code.
    int OnCreate(LPCREATESTRUCT lpcs);
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // The document's first list view becomes the frame's mosaic view.
    void PickMosaicView(CDocument* doc);
    // While a long run has the frame disabled (it pumps the window's messages), the close
    // waits: it is tried again every kRetryCloseMs until the run gave the frame back.
    void OnClose();
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnMonitoringNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    void OnDockCommand(UINT nID);
    void OnUpdateDockCommand(CCmdUI* pCmdUI);
    void OnDockCycle();
    // "Tile With...": the window and the side chosen in the dialog, then TileWith.
    void OnTileWith();
    void OnUpdateTileWith(CCmdUI* pCmdUI);
    // "New Album...": the new-album wizard, then a window on the album it made.
    void OnNewAlbum();
    // A folder notice or its timer: the document refreshes (the album synchronises).
    virtual void OnFolderNotice(BOOL fromTimer);
    // The item of path, in every view, reloaded from the storage with its thumbnail made
    // again. When the file itself changed, the stored thumbnail, file information and
    // metadata describe the file as it was (a file turned without loss may even keep its
    // time and size): they are read from the file again too.
    void RefreshItem(LPCTSTR path, BOOL fileChanged);

    void EnterDocked(BOOL keepLayout, DWORD position);
    void LeaveDocked();

    DECLARE_MESSAGE_MAP()
};
