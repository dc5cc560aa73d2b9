// show/sound_channel_player.h
//
// The body every sound player of the product shares, whichever interface its owners call it
// through (the main library's slideshow_sound::ISoundPlayer, slideshow/player/sound_player.h,
// and the player program's ISoundPlayer, player/engine/sound_player.h): one sound channel of
// the media layer, the calls that pass straight to it, the two kinds (MCI device, filter
// graph) and their creation, the graph's kind probed first, the codes of the notices and the
// message a graph posts (KdxDsSoundMessage). An interface's own player adds only what its
// owners name differently: the handle, stopping, the notify window, how a notice is told and
// what QueryInterface answers.
#pragma once

#include "platform/media/media.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/kernel.h"

namespace slideshow_sound {

// The codes of the notices, as the main library's players' OnNotify gives them
// (slideshow/player/sound_player.h); the player program's players number their events in the
// same order.
enum SoundNotifyCode {
    SOUND_NOTIFY_NONE = 0,
    SOUND_NOTIFY_COMPLETE = 1,
    SOUND_NOTIFY_PAUSED = 2,
    SOUND_NOTIFY_STATECHANGE = 3,
    SOUND_NOTIFY_ABORTED = 4,
    SOUND_NOTIFY_FAILED = 5,
};

// The registered message "WM_KDX_DSSOUND" a graph posts to the notify window (the same
// number in every module and process); asked for once, on first use.
UINT KdxDsSoundMessage();

// The OnNotify code of a notice; the other shape numbers its events in the same order.
inline int SoundNotifyCodeOf(glimmora::SoundNotice notice)
{
    using glimmora::SoundNotice;
    switch (notice) {
    case SoundNotice::Complete:
        return SOUND_NOTIFY_COMPLETE;
    case SoundNotice::Paused:
        return SOUND_NOTIFY_PAUSED;
    case SoundNotice::StateChange:
        return SOUND_NOTIFY_STATECHANGE;
    case SoundNotice::Aborted:
        return SOUND_NOTIFY_ABORTED;
    case SoundNotice::Failed:
        return SOUND_NOTIFY_FAILED;
    case SoundNotice::None:
        break;
    }
    return SOUND_NOTIFY_NONE;
}

// Base is the reference-counted base over the interface, which declares Open, Close, Play,
// Pause and GetState as both shapes do.
template <class Base> class TSoundChannelPlayer : public Base {
public:
    STDMETHODIMP Open(LPCSTR path) override { return m_channel.Open(path); }
    STDMETHODIMP Close() override
    {
        m_channel.Close();
        return S_OK;
    }
    STDMETHODIMP Play() override { return m_channel.Play(); }
    STDMETHODIMP Pause() override { return m_channel.Pause(); }
    STDMETHODIMP_(int) GetState() override { return m_channel.State(); }

protected:
    explicit TSoundChannelPlayer(glimmora::SoundChannel::Kind kind)
        : m_channel(kind)
    {
    }

    glimmora::SoundChannel m_channel;
};

// Player is an interface's own player, made from a TSoundChannelPlayer with a constructor
// taking the kind.
template <class Player> class TMciSoundPlayer final : public Player {
public:
    TMciSoundPlayer()
        : Player(glimmora::SoundChannel::Kind::Mci)
    {
    }
};

template <class Player> class TDirectShowSoundPlayer final : public Player {
public:
    TDirectShowSoundPlayer()
        : Player(glimmora::SoundChannel::Kind::Graph)
    {
    }
};

// Made is TDirectShowSoundPlayer of an interface's player (an MCI one is made with NewObject).
// A DirectShow player first makes a filter graph and lets it go: where none can be made its
// failure comes back as is and no player is made (the caller then takes an MCI one).
// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY, else S_OK with one reference.
template <class Made, class Interface> HRESULT NewProbedSoundPlayer(Interface** player)
{
    if (!player)
        return E_INVALIDARG;
    const HRESULT hr = glimmora::SoundChannel::ProbeGraph();
    if (FAILED(hr))
        return hr;
    return NewObject<Made>(player);
}

} // namespace slideshow_sound
