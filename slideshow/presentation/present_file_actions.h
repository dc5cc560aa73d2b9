// slideshow/presentation/present_file_actions.h
//
// CPresentFileActions: the full-screen view's commands on the current item's file: turn it
// in place, mark it, delete it, and copy, move or link it (the context menu's Copy To, Move
// To and Link To popups, and the pad's buttons that open them). It owns the albums that
// "&Link To" listed when it opened last, so that the command chosen from it finds its
// album. The frame (present_frame.h) routes the commands here and keeps the show going.
#pragma once

#include "core/album_list.h"

#include "platform/win32/user/user.h"

class CPresentFrame;
class CSlideShowPlayer;

class CPresentFileActions {
public:
    explicit CPresentFileActions(CPresentFrame& frame);
    CPresentFileActions(const CPresentFileActions&) = delete;
    CPresentFileActions& operator=(const CPresentFileActions&) = delete;

    // The full-screen view's context menu, the caller's to destroy; null when it cannot be
    // made.
    static HMENU LoadViewMenu();

    // The current item's file turned by angle (90, -90, 180) in place.
    void RotateImageFile(int angle);
    void ToggleBookmark();
    void DeleteCurrentFile();
    // Copy To, Move To and Link To of the current item (the popups' command ids).
    void TransferCurrentItem(UINT id);
    // Fills the Copy To, Move To and Link To popups of the context menu's first popup.
    void FillTransferMenus(HMENU popup);
    // A pad button's popup: the context menu's submenu at position, at the cursor.
    void ShowTransferPopup(int position);

private:
    CSlideShowPlayer& Player() const;

    CPresentFrame& m_frame;
    AlbumCommandMap m_linkCommands; // the albums of "&Link To" as it opened last
};
