// explorer/explorer_frame.h
//
// CExplorerFrame: the explorer window's frame, a mosaic frame whose panes are built from the
// explorer document's layout (the folder tree beside the folder's grid, by default with an
// image pane and a data entry pane). Its own commands open an image window or the wallpaper
// changer and go to a recent folder; the explorer window kind's start steps are here too.
#pragma once

#include "album/mosaic_frame.h"

inline constexpr UINT ID_EXPLORER_OPEN_IMAGE = 32980;
inline constexpr UINT ID_EXPLORER_WALLPAPER_CHANGER = 36639;

class CExplorerFrame : public CMosaicFrame {
    DECLARE_DYNCREATE(CExplorerFrame)
public:
    CExplorerFrame() = default;

    DWORD GetWindowKind() const override { return 1; }
    UINT GetResourceId() const override { return 2; }
    UINT GetTitleStringId() const override { return 59557; }

    void OnOpenImage();
    void OnWallpaperChanger();
    void OnRecentFolder(UINT id);
    // The tree's and the entry form's commands reach their panes whichever pane is active;
    // "F&ile Attributes..." acts on the thumbnails' chosen files (window_commands.cpp).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    DECLARE_MESSAGE_MAP()
};
