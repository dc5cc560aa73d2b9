// player/engine/sound_player.h
//
// ISoundPlayer: one sound file at a time, opened, played, paused, stopped and closed, with
// its end, abort and failure told to the sinks advised on the player's own event hub
// (IEventHub, reached through QueryInterface) as Notify(no sender, event, the player's id, 0):
//
//   event  meaning                  MCI notice              graph event
//   7      played to its end        MCI_NOTIFY_SUCCESSFUL   EC_COMPLETE
//   8      paused                   -                       EC_PAUSED
//   9      state changed            -                       EC_STATE_CHANGE
//   10     playing was aborted      MCI_NOTIFY_ABORTED      EC_USERABORT
//   11     playing failed           MCI_NOTIFY_FAILURE      EC_ERRORABORT
//
// Two implementations: CDirectShowSoundPlayer over a filter graph and CMciSoundPlayer over an
// MCI device (platform/media). The news arrives as a window message to the notify window
// (MM_MCINOTIFY, or WM_KDX_DSSOUND for a graph); the window's owner hands every such message
// to OnMessage of each of its players until one answers TRUE. A listener that owns several
// players tells them apart by comparing param1 with GetId.
//
// States: Closed (GetId 0) --Open--> Open (stopped, playing or paused as the device says)
// --Close--> Closed. Open on an open player fails with E_FAIL and leaves its sound alone.
// Used on the thread of the notify window; no lock.
#pragma once

#include "player/engine/sound_event_hub.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

// Events the players send.
#define SOUNDEVENT_COMPLETE 7u
#define SOUNDEVENT_PAUSED 8u
#define SOUNDEVENT_STATECHANGE 9u
#define SOUNDEVENT_ABORTED 10u
#define SOUNDEVENT_FAILED 11u

// GetState results.
#define SOUNDSTATE_STOPPED 0
#define SOUNDSTATE_PAUSED 1
#define SOUNDSTATE_PLAYING 2

// The registered message "WM_KDX_DSSOUND" a graph posts to the notify window; asked for
// once per process, on first use.
UINT KdxDsSoundMessage();
#define WM_KDX_DSSOUND KdxDsSoundMessage()

struct ISoundPlayer : IUnknown {
    STDMETHOD(Open)(LPCSTR path) PURE;
    STDMETHOD(Close)() PURE;
    // 0 when nothing is open.
    STDMETHOD_(DWORD, GetId)() PURE;
    STDMETHOD(Play)() PURE;
    STDMETHOD(Pause)() PURE;
    STDMETHOD(Stop)() PURE;
    // SOUNDSTATE_*: stopped also when nothing is open.
    STDMETHOD_(int, GetState)() PURE;
    // The window the news is posted to; a graph takes it at Open. Returns the window.
    STDMETHOD_(HWND, SetNotifyWindow)(HWND window) PURE;
    // TRUE when the message was this player's news and has been handled.
    STDMETHOD_(BOOL, OnMessage)(UINT message, WPARAM wParam, LPARAM lParam) PURE;

protected:
    ~ISoundPlayer() = default;
};

// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY, else S_OK and a player (one reference).
// The DirectShow one first creates a filter graph and lets it go; when that fails its
// HRESULT comes back and no player is made (the caller then takes an MCI player).
HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player);
HRESULT CreateMciSoundPlayer(ISoundPlayer** player);
