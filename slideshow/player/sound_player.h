// slideshow/player/sound_player.h
//
// The main library's sound players: item sounds, background music and sounds previewed in
// dialogs, one file at a time, over the media layer. Every owner takes a DirectShow player
// first (CreateDirectShowSoundPlayer fails where no filter graph can be made) and an MCI
// player otherwise, gives it a window, and hands that window's MM_MCINOTIFY and
// WM_KDX_DSSOUND messages back to OnNotify, which says whether the message was the player's
// and what it meant (SoundNotifyCode; the codes and the message are the shared body's,
// show/sound_channel_player.h):
//
//   code  meaning            MCI notice              graph event
//   0     nothing to do      MCI_NOTIFY_SUPERSEDED   any other
//   1     played to its end  MCI_NOTIFY_SUCCESSFUL   EC_COMPLETE
//   2     paused             -                       EC_PAUSED
//   3     state changed      -                       EC_STATE_CHANGE
//   4     aborted            MCI_NOTIFY_ABORTED      EC_USERABORT
//   5     failed             MCI_NOTIFY_FAILURE      EC_ERRORABORT
//
// Owners treat 1, 4 and 5 as the end of the sound. States: closed --Open--> open (stopped,
// playing, paused) --Close--> closed; Open on an open player fails. Used on the owner's UI
// thread; no lock. The player program has sound players of its own shape
// (player/engine/sound_player.h); these live in their own namespace beside them.
#pragma once

#include "show/sound_channel_player.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

namespace slideshow_sound {

// GetState results.
enum SoundState { SOUND_STATE_STOPPED = 0, SOUND_STATE_PAUSED = 1, SOUND_STATE_PLAYING = 2 };

// QueryInterface answers E_NOTIMPL for everything; the player is held through the pointer
// its creation function returns.
struct ISoundPlayer : IUnknown {
    STDMETHOD(Open)(LPCSTR path) PURE;
    STDMETHOD(Close)() PURE;
    // The MCI device id or the filter graph's address: the value a notice carries in lParam.
    STDMETHOD_(LPARAM, GetHandle)() PURE;
    STDMETHOD(Play)() PURE;
    STDMETHOD(Pause)() PURE;
    STDMETHOD(StopPlayback)() PURE;
    STDMETHOD_(int, GetState)() PURE;
    STDMETHOD_(void, SetNotifyWindow)(HWND window) PURE;
    // TRUE when the message belongs to this player; *code is then set (the caller sets it
    // to 0 before the call, and a foreign message leaves it alone).
    STDMETHOD_(BOOL, OnNotify)(UINT message, WPARAM wParam, LPARAM lParam, int* code) PURE;

protected:
    ~ISoundPlayer() = default;
};

// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY, else S_OK with one reference. The
// DirectShow one first makes a filter graph and lets it go: its failure comes back as is.
HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player);
HRESULT CreateMciSoundPlayer(ISoundPlayer** player);
// What every owner does: a DirectShow player, else an MCI one.
HRESULT CreateSoundPlayer(ISoundPlayer** player);

} // namespace slideshow_sound
