// album/album_frame.h
//
// CAlbumFrame: the frame of an album window. Where a folder window reads its folder again on
// a notice, an album synchronises with the folders it keeps in step with (on the watch's
// notice and on the schedule's timer 300); it also follows the broadcasts about albums: a
// renamed album retitles its window, a deleted album closes it.
//
// CParkFrame: the frame of the one parking window of the process, an album frame that notes
// itself as the process's parking frame while it exists.
#pragma once

#include "album/mosaic_frame.h"

class CAlbumDoc;

constexpr UINT_PTR kAlbumSyncTimer = 300;

class CAlbumFrame : public CMosaicFrame {
    DECLARE_DYNCREATE(CAlbumFrame)
public:
    DWORD GetWindowKind() const override { return 3; }
    UINT GetResourceId() const override { return 222; }
    UINT GetTitleStringId() const override { return 59555; }

    CAlbumDoc* GetAlbumDoc();
    void OnBroadcast(DWORD code, const BroadcastRecord& record) override;

protected:
    void OnFolderNotice(BOOL fromTimer) override;
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()
};

class CParkFrame : public CAlbumFrame {
    DECLARE_DYNCREATE(CParkFrame)
public:
    DWORD GetWindowKind() const override { return 9; }
    UINT GetResourceId() const override { return 729; }
    UINT GetTitleStringId() const override { return 59963; }

protected:
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()
};
