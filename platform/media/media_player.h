// platform/media/media_player.h
//
// The media-player control: a child window that shows and plays one media file through the
// layer's GStreamer playback. It is made by its class id, as a control is, and driven by the
// messages below from the thread that owns it. Given a file it takes the movie's size (a file
// without pictures keeps the size it was made with), shows the first picture and waits for
// Play unless told to start by itself. At the end of the media it goes back to the start.
//
// The control tells a window of its choice (MPM_SETNOTIFY) of each change of its play state
// (the state message, lParam the new state) and of each change of its own size (the size
// message); both are posted.
#pragma once

#include "platform/ole/guid.h"
#include "platform/win32/user/user.h"

extern const CLSID CLSID_MediaPlayer; // {22D6F312-B0F6-11D0-94AB-0080C74C7E95}

// Play states.
enum MPPlayStateConstants {
    mpStopped = 0,
    mpPaused = 1,
    mpPlaying = 2,
    mpWaiting = 3,
    mpScanForward = 4,
    mpScanReverse = 5,
    mpClosed = 6,
};

// The control's messages.
// lParam: the path (LPCSTR), or null to close the file. TRUE when the file opened.
#define MPM_SETFILENAME (WM_USER + 0x301)
#define MPM_PLAY (WM_USER + 0x302) // TRUE when playing
#define MPM_PAUSE (WM_USER + 0x303)
#define MPM_STOP (WM_USER + 0x304) // stays where it is
// wParam: milliseconds from the start; a playing control goes on playing from there.
#define MPM_SETCURRENTPOSITION (WM_USER + 0x305)
#define MPM_GETCURRENTPOSITION (WM_USER + 0x306) // milliseconds
#define MPM_GETPLAYSTATE (WM_USER + 0x307)
#define MPM_SETAUTOSTART (WM_USER + 0x308) // wParam: start playing when a file is given
// wParam: the window told; lParam: MAKELPARAM(state message, size message). 0 stops it.
#define MPM_SETNOTIFY (WM_USER + 0x309)
#define MPM_GETDURATION (WM_USER + 0x30A) // milliseconds, -1 unknown

// The control of class id clsid as a child of parent (WS_CHILD is added); null for another
// class id or when the window cannot be made.
HWND CreateMediaPlayerControl(REFCLSID clsid, DWORD style, const RECT& rect, HWND parent, UINT id);
