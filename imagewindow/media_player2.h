// imagewindow/media_player2.h
//
// CMediaPlayer2: the window object over the media-player control of the media layer. The
// control is made as a child of a window and tells that window of its play state
// (WM_CORVA_MP_PLAYSTATECHANGE, lParam the state: 0 stopped, 1 paused, 2 playing, 6 closed)
// and of its own size changing with a new movie (WM_CORVA_MP_WINDOWSIZECHANGE). Positions are
// in seconds.
#pragma once

#include "platform/afx/wnd.h"

class CMediaPlayer2 : public CWnd {
public:
    CMediaPlayer2() = default;
    ~CMediaPlayer2() override;

    // The control over rect of pParent with id nID; FALSE when it cannot be made.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The window's own Create stays callable beside it.
    using CWnd::Create;
    // flags: 1 = a file given starts playing by itself; 0 = it waits for Play on its first
    // picture.
    void Configure(DWORD flags);
    // The file to show, or null to close it; FALSE when the file cannot be played.
    BOOL SetFileName(LPCTSTR path);
    BOOL Play();
    BOOL Pause();
    // Stops where it is (SetCurrentPosition(0) rewinds).
    BOOL Stop();
    BOOL SetCurrentPosition(double seconds);
    double GetCurrentPosition();
    double GetDuration(); // -1 when unknown
    long GetPlayState();
    // Centred in its parent's client rectangle, at the top left where that is smaller.
    void CenterInParent();
};
