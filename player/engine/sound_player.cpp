// player/engine/sound_player.cpp
//
// The two sound players: CMciSoundPlayer plays through an MCI device and is told of the end
// by MM_MCINOTIFY; CDirectShowSoundPlayer plays through a filter graph whose events arrive
// with WM_KDX_DSSOUND. The media layer's sound channel does the playing; the players turn its
// notices into events on their own hub.
#include "player/engine/sound_player.h"

#include "platform/media/media.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include <new>

UINT KdxDsSoundMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_DSSOUND");
    return message;
}

namespace {

using glimmora::SoundChannel;
using glimmora::SoundNotice;

// The events the players send for the channel's notices.
DWORD EventOf(SoundNotice notice)
{
    switch (notice) {
    case SoundNotice::Complete:
        return SOUNDEVENT_COMPLETE;
    case SoundNotice::Paused:
        return SOUNDEVENT_PAUSED;
    case SoundNotice::StateChange:
        return SOUNDEVENT_STATECHANGE;
    case SoundNotice::Aborted:
        return SOUNDEVENT_ABORTED;
    case SoundNotice::Failed:
        return SOUNDEVENT_FAILED;
    case SoundNotice::None:
        break;
    }
    return 0;
}

// Both players: a sound channel of their kind, the hub part, and the answer to
// QueryInterface (IUnknown, IEventHub; E_INVALIDARG for a null out pointer). The id is the
// channel's handle: the device id, or the graph's address truncated to 32 bits.
class CSoundPlayer
    : public CRefCounted<Implements<ISoundPlayer>, Implements<CEventHub, IID_IEventHub>> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_INVALIDARG;
        return CRefCounted::QueryInterface(riid, ppvObject);
    }
    STDMETHODIMP Open(LPCSTR path) override { return m_channel.Open(path); }
    STDMETHODIMP Close() override
    {
        m_channel.Close();
        return S_OK;
    }
    STDMETHODIMP_(DWORD) GetId() override { return static_cast<DWORD>(m_channel.Handle()); }
    STDMETHODIMP Play() override { return m_channel.Play(); }
    STDMETHODIMP Pause() override { return m_channel.Pause(); }
    STDMETHODIMP Stop() override { return m_channel.Stop(); }
    STDMETHODIMP_(int) GetState() override { return m_channel.State(); }
    STDMETHODIMP_(HWND) SetNotifyWindow(HWND window) override
    {
        m_channel.SetNotifyWindow(window, WM_KDX_DSSOUND);
        return window;
    }
    STDMETHODIMP_(BOOL) OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const ComPtr<ISoundPlayer> alive(this); // a sink told may release the player
        const DWORD id = GetId();
        return m_channel.TakeNotices(message, wParam, lParam, [this, id](SoundNotice notice) {
            if (const DWORD event = EventOf(notice))
                Notify(nullptr, event, id, 0);
        });
    }

protected:
    explicit CSoundPlayer(SoundChannel::Kind kind)
        : m_channel(kind)
    {
    }
    ~CSoundPlayer() override
    {
        m_channel.Close();
        UnadviseAll();
    }

private:
    SoundChannel m_channel;
};

class CMciSoundPlayer final : public CSoundPlayer {
public:
    CMciSoundPlayer()
        : CSoundPlayer(SoundChannel::Kind::Mci)
    {
    }
};

class CDirectShowSoundPlayer final : public CSoundPlayer {
public:
    CDirectShowSoundPlayer()
        : CSoundPlayer(SoundChannel::Kind::Graph)
    {
    }
};

template <class T> HRESULT MakePlayer(ISoundPlayer** player)
{
    if (!player)
        return E_INVALIDARG;
    *player = new (std::nothrow) T;
    return *player ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player)
{
    if (!player)
        return E_INVALIDARG;
    // The probe: where no graph can be made, the caller falls back to MCI.
    const HRESULT hr = SoundChannel::ProbeGraph();
    if (FAILED(hr))
        return hr;
    return MakePlayer<CDirectShowSoundPlayer>(player);
}

HRESULT CreateMciSoundPlayer(ISoundPlayer** player)
{
    return MakePlayer<CMciSoundPlayer>(player);
}
