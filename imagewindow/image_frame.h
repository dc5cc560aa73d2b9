// imagewindow/image_frame.h
//
// CImageFrame: the frame of the single-image window. Besides the frame work every window
// shares, it is the way other windows reuse an image window (an image to open, edit mode, a
// skip after a failed load) and it refuses to close under its own open dialogs.
#pragma once

#include "core/base_frame.h"

class CImageDoc;

class CImageFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CImageFrame)
public:
    DWORD GetWindowKind() const { return 4; }
    UINT GetResourceId() const { return 6; }
    UINT GetTitleStringId() const { return 59554; }

    void OnClose();
    BOOL OnQueryEndSession();
    void OnSetFocus(CWnd* pOldWnd);
    // lParam: a CString[2] {path, source} made with array new by the sender; freed here.
    LRESULT OnOpenImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditImage(WPARAM wParam, LPARAM lParam);
    LRESULT OnImageContinue(WPARAM wParam, LPARAM lParam);

protected:
    CImageDoc* GetImageDoc();
    // TRUE when no modal dialog of this window is open (a modal dialog disables its owner).
    BOOL IsOwnLastPopup();
    DECLARE_MESSAGE_MAP()
};
